// The engine package's particle emitters, materials and texture atlases.
#include "tools/EngineScript.h"

#include "core/XnPackage.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvReplicationInfo.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tools/SampleDisc.h"
#include "script/XnStack.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/GamePackages.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"

namespace EngineScript
{
// The particle emitter with its designer settings (the run-time state is
// native only), and the emitter actor that owns a list of them.
void WriteEffects(const FCoreScript& Core)
{
    using E = UParticleEmitter;
    // The base emitter goes first because the Range and RangeVector types made through this writer
    // are used again by the spark, actor and beam classes further down.
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UParticleEmitter));
    // Short names for types used many times below. Vector wraps the struct that WriteCore built,
    // so the emitter's vectors and the Object class's natives share one script type.
    const FScriptType Vector = T::Struct(Core.Vector), Float = T::Float(), Int = T::Int(), Byte = T::Byte();
    // Unlike the math structs, these mirror native ones, so the caller passes the native size and
    // an offset for each member. Script and native code read the same bytes, and a wrong offset
    // would make them disagree. The result is already wrapped as a type, which lets one struct
    // become a member of the next.
    auto Struct = [&](const char* Name, INT Size, std::initializer_list<std::pair<const char*, std::pair<INT, FScriptType>>> Members) {
        UStruct* S = W.NewStruct(Name);
        FScriptStructWriter SW(S, Size);
        // Member is the script name; Place.first is the native offset and Place.second the type.
        for (const auto& [Member, Place] : Members)
            SW.Prop(Member, Place.first, Place.second);
        SW.Finish();
        return T::Struct(S);
    };
    // Has to precede RangeVector and ParticleSound, which hold Ranges. With two 4-byte floats, Min
    // lies at 0 and Max at 4, and Y in a RangeVector then starts at 8.
    const FScriptType Range = Struct("Range", (INT)sizeof(FRange),
                                     {{"Min", {STRUCT_OFFSET(FRange, Min), Float}}, {"Max", {STRUCT_OFFSET(FRange, Max), Float}}});
    const FScriptType RangeVector =
        Struct("RangeVector", (INT)sizeof(FRangeVector),
               {{"X", {STRUCT_OFFSET(FRangeVector, X), Range}},
                {"Y", {STRUCT_OFFSET(FRangeVector, Y), Range}},
                {"Z", {STRUCT_OFFSET(FRangeVector, Z), Range}}});
    // Used for the CollisionPlanes array and also for the two fade factors, which simply need four
    // floats.
    const FScriptType Plane = Struct("Plane", (INT)sizeof(FPlane),
                                     {{"X", {STRUCT_OFFSET(FPlane, X), Float}},
                                      {"Y", {STRUCT_OFFSET(FPlane, Y), Float}},
                                      {"Z", {STRUCT_OFFSET(FPlane, Z), Float}},
                                      {"W", {STRUCT_OFFSET(FPlane, W), Float}}});
    // A colour key: a moment paired with the colour at that moment. The colour is the shared Core
    // struct, placed at its native offset.
    const FScriptType ColorScale =
        Struct("ParticleColorScale", (INT)sizeof(FParticleColorScale),
               {{"RelativeTime", {STRUCT_OFFSET(FParticleColorScale, RelativeTime), Float}},
                {"Color", {STRUCT_OFFSET(FParticleColorScale, Color), T::Struct(Core.Color)}}});
    const FScriptType TimeScale =
        Struct("ParticleTimeScale", (INT)sizeof(FParticleTimeScale),
               {{"RelativeTime", {STRUCT_OFFSET(FParticleTimeScale, RelativeTime), Float}},
                {"RelativeSize", {STRUCT_OFFSET(FParticleTimeScale, RelativeSize), Float}}});
    // The local name Sound stands for this struct, while the member called Sound inside it is the
    // USound reference. The Sounds array below takes the struct.
    const FScriptType Sound =
        Struct("ParticleSound", (INT)sizeof(FParticleSound),
               {{"Sound", {STRUCT_OFFSET(FParticleSound, Sound), T::Object(USound::StaticClass())}},
                {"Probability", {STRUCT_OFFSET(FParticleSound, Probability), Range}}});
    // From here on, the one name given serves as both the native member and the script property,
    // so renaming a field in UParticleEmitter also renames what scripts and stored packages see.
    XN_SCRIPT_MEMBER(W, E, CollisionSound, Byte);
    XN_SCRIPT_MEMBER(W, E, CoordinateSystem, Byte);
    XN_SCRIPT_MEMBER(W, E, NormalAxis, Byte);
    XN_SCRIPT_MEMBER(W, E, StartShape, Byte);
    XN_SCRIPT_MEMBER(W, E, OrientationSource, Byte);
    XN_SCRIPT_MEMBER(W, E, DrawStyle, Byte);
    XN_SCRIPT_MEMBER(W, E, VelocityDirection, Byte);
    // The number of another emitter, not a reference to it, as are LocationSourceEmitter and
    // VelocitySourceEmitter. EmitterDefaults sets the three to -1 for none.
    XN_SCRIPT_MEMBER(W, E, CollisionSpawnEmitter, Int);
    XN_SCRIPT_MEMBER(W, E, CollisionSpawnCount, Int);
    XN_SCRIPT_MEMBER(W, E, MaxParticles, Int);
    XN_SCRIPT_MEMBER(W, E, LocationSourceEmitter, Int);
    XN_SCRIPT_MEMBER(W, E, AlphaRef, Int);
    XN_SCRIPT_MEMBER(W, E, USubdivisions, Int);
    XN_SCRIPT_MEMBER(W, E, VSubdivisions, Int);
    XN_SCRIPT_MEMBER(W, E, SubdivisionStart, Int);
    XN_SCRIPT_MEMBER(W, E, SubdivisionEnd, Int);
    XN_SCRIPT_MEMBER(W, E, VelocitySourceEmitter, Int);
    XN_SCRIPT_MEMBER(W, E, PredictFloor, Int);
    XN_SCRIPT_MEMBER(W, E, SpawningDisabled, Int);
    // Flags have a macro of their own because a single bit has no byte offset to give. UMaterial's
    // flags further down show the two parts a flag needs: the place of its word and a mask.
    XN_SCRIPT_BOOL(W, E, bCollideWorld);
    XN_SCRIPT_BOOL(W, E, bCollidePlanes);
    XN_SCRIPT_BOOL(W, E, bLimitBounces);
    XN_SCRIPT_BOOL(W, E, bScaleSpawnedVelocity);
    XN_SCRIPT_BOOL(W, E, bColorScale);
    XN_SCRIPT_BOOL(W, E, bFadeOut);
    XN_SCRIPT_BOOL(W, E, bFadeIn);
    XN_SCRIPT_BOOL(W, E, bActorForces);
    XN_SCRIPT_BOOL(W, E, bResetOnEdit);
    XN_SCRIPT_BOOL(W, E, bRespawnDead);
    XN_SCRIPT_BOOL(W, E, bDisableWhenDead);
    XN_SCRIPT_BOOL(W, E, bAutoReset);
    XN_SCRIPT_BOOL(W, E, bDisabled);
    XN_SCRIPT_BOOL(W, E, bAlphaTest);
    XN_SCRIPT_BOOL(W, E, bAcceptsProjectors);
    XN_SCRIPT_BOOL(W, E, bZTest);
    XN_SCRIPT_BOOL(W, E, bZWrite);
    XN_SCRIPT_BOOL(W, E, bSpin);
    XN_SCRIPT_BOOL(W, E, bDampSpinOnBounce);
    XN_SCRIPT_BOOL(W, E, bSizeScale);
    XN_SCRIPT_BOOL(W, E, bSizeByAge);
    XN_SCRIPT_BOOL(W, E, bUniformSize);
    XN_SCRIPT_BOOL(W, E, bAutoInitialRate);
    XN_SCRIPT_BOOL(W, E, bBlendSubdivisions);
    XN_SCRIPT_BOOL(W, E, bSubdivisionScale);
    XN_SCRIPT_BOOL(W, E, bRandomSubdivision);
    XN_SCRIPT_BOOL(W, E, bNoStencilMark);
    XN_SCRIPT_MEMBER(W, E, ColorScaleRepeats, Float);
    XN_SCRIPT_MEMBER(W, E, FadeOutStart, Float);
    XN_SCRIPT_MEMBER(W, E, FadeInEnd, Float);
    XN_SCRIPT_MEMBER(W, E, SizeScaleRepeats, Float);
    XN_SCRIPT_MEMBER(W, E, SpawnRate, Float);
    XN_SCRIPT_MEMBER(W, E, InitialSpawnRate, Float);
    XN_SCRIPT_MEMBER(W, E, InactiveTimeout, Float);
    XN_SCRIPT_MEMBER(W, E, RestSpeedSquared, Float);
    XN_SCRIPT_MEMBER(W, E, MaxUpdateTime, Float);
    XN_SCRIPT_MEMBER(W, E, WarmupRate, Float);
    XN_SCRIPT_MEMBER(W, E, WarmupLifetimes, Float);
    // Typed as UMaterial in spite of its name, so materials other than textures can be assigned
    // too.
    XN_SCRIPT_MEMBER(W, E, Texture, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, E, GlowMaterial, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_ARRAY(W, E, CollisionPlanes, Plane);
    XN_SCRIPT_ARRAY(W, E, Sounds, Sound);
    // The first ColorScale is the emitter's member and the second is the local struct type built
    // above. The array holds colour keys, not bare colours.
    XN_SCRIPT_ARRAY(W, E, ColorScale, ColorScale);
    // Holds time and size pairs, whereas SubdivisionScale on the next line is a list of bare
    // floats with no times attached.
    XN_SCRIPT_ARRAY(W, E, SizeScale, TimeScale);
    XN_SCRIPT_ARRAY(W, E, SubdivisionScale, Float);
    XN_SCRIPT_MEMBER(W, E, Acceleration, Vector);
    XN_SCRIPT_MEMBER(W, E, CollisionExtent, Vector);
    XN_SCRIPT_MEMBER(W, E, BounceDamping, RangeVector);
    // A Range even though it counts bounces, so the limit is a pair of floats rather than one int.
    XN_SCRIPT_MEMBER(W, E, MaxBounces, Range);
    XN_SCRIPT_MEMBER(W, E, SpawnedVelocityScale, RangeVector);
    XN_SCRIPT_MEMBER(W, E, CollisionSoundIndex, Range);
    XN_SCRIPT_MEMBER(W, E, CollisionSoundChance, Range);
    XN_SCRIPT_MEMBER(W, E, ColorMultiplierRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, FadeOutFactor, Plane);
    XN_SCRIPT_MEMBER(W, E, FadeInFactor, Plane);
    XN_SCRIPT_MEMBER(W, E, AutoResetDelay, Range);
    XN_SCRIPT_MEMBER(W, E, StartOffset, Vector);
    XN_SCRIPT_MEMBER(W, E, StartBoxRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, StartSphereRadius, Range);
    XN_SCRIPT_MEMBER(W, E, StartPolarRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, MassRange, Range);
    XN_SCRIPT_MEMBER(W, E, OrientationOffset, T::Struct(Core.Rotator));
    XN_SCRIPT_MEMBER(W, E, SpinDirectionChance, Vector);
    XN_SCRIPT_MEMBER(W, E, SpinRateRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, StartSpinRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, SpinDamping, RangeVector);
    XN_SCRIPT_MEMBER(W, E, OrientationNormal, Vector);
    XN_SCRIPT_MEMBER(W, E, StartSizeRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, StartAge, Range);
    XN_SCRIPT_MEMBER(W, E, Lifetime, Range);
    XN_SCRIPT_MEMBER(W, E, StartDelay, Range);
    XN_SCRIPT_MEMBER(W, E, StartVelocityRange, RangeVector);
    XN_SCRIPT_MEMBER(W, E, StartRadialSpeed, Range);
    XN_SCRIPT_MEMBER(W, E, MaxVelocity, Vector);
    XN_SCRIPT_MEMBER(W, E, VelocityLoss, RangeVector);
    XN_SCRIPT_MEMBER(W, E, InheritedVelocityScale, RangeVector);
    XN_SCRIPT_MEMBER(W, E, EmitterName, T::Str());
    // Declared without a native number, unlike the atlas natives below, which pass theirs as the
    // last argument.
    W.Function("SpawnParticle", {{"Amount", Int}}, nullptr, FUNC_Native);
    // The defaults: no source emitters, plain colour, undamped bounces, fades
    // to nothing, particles that never freeze; every kind of emitter starts
    // from them.
    auto EmitterDefaults = [](UParticleEmitter& D) {
        // -1 stands for no emitter, because 0 would already be a usable number. The parameter is a
        // reference to the base class, so the default objects of the sprite, spark, mesh and beam
        // emitters can go through the same function.
        D.CollisionSpawnEmitter = D.LocationSourceEmitter = D.VelocitySourceEmitter = -1;
        D.MaxParticles = 10;
        // Equal ends turn a range into a fixed value: whatever is picked between 4 and 4 is 4.
        D.Lifetime = {4.0f, 4.0f};
        // The limit is always compared as a number, so "never" is written as a value far beyond
        // what a running game reaches.
        D.MaxUpdateTime = 1e9f;
        D.bZTest = 1;
        // The neutral multiplier: a pick between 1 and 1 is 1, so a speed of 200 scaled by it
        // stays 200.
        const FRange One{1.0f, 1.0f};
        // One value is copied into five members, with the neutral range on each axis. Left at
        // zero, these would wipe out what they multiply: colour, bounce, spin and passed-on
        // velocity.
        D.ColorMultiplierRange = D.BounceDamping = D.SpinDamping = D.SpawnedVelocityScale =
            D.InheritedVelocityScale = FRangeVector{One, One, One};
        // Both ends are 10 on each axis, so particles start at one size until a designer widens a
        // range.
        D.StartSizeRange = FRangeVector{{10.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, 10.0f}};
        D.CollisionSoundChance = One;
        // Full strength in all four components, which makes a fade reach nothing; a smaller
        // component would leave part of that channel behind.
        D.FadeOutFactor = D.FadeInFactor = FPlane(1, 1, 1, 1);
    };
    // Writes straight into the class's default object before Finish. Each emitter class has its
    // own default object, which is why the call is repeated for every kind below.
    EmitterDefaults(W.Defaults<UParticleEmitter>());
    W.Finish();

    // The sprite and spark emitters: their designer settings over the
    // emitter's (what Initialize derives from them is native only).
    FScriptClassWriter Sprite(XN_NATIVE_SCRIPT(USpriteEmitter));
    XN_SCRIPT_MEMBER(Sprite, USpriteEmitter, Facing, Byte);
    XN_SCRIPT_MEMBER(Sprite, USpriteEmitter, FacingNormal, Vector);
    // This compiles because USpriteEmitter derives from UParticleEmitter. The two members above
    // get no value of their own here.
    EmitterDefaults(Sprite.Defaults<USpriteEmitter>());
    Sprite.Finish();
    FScriptClassWriter Spark(XN_NATIVE_SCRIPT(USparkEmitter));
    // The segment count is a pair of floats like the delay and the interval, using the Range
    // struct declared on the base emitter.
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, SegmentCountRange, Range);
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, VisibleDelayRange, Range);
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, SegmentIntervalRange, Range);
    EmitterDefaults(Spark.Defaults<USparkEmitter>());
    Spark.Finish();

    FScriptClassWriter A(XN_NATIVE_SCRIPT(AEmitter));
    XN_SCRIPT_BOOL(A, AEmitter, bAutoDestroy);
    XN_SCRIPT_BOOL(A, AEmitter, bAutoReset);
    XN_SCRIPT_MEMBER(A, AEmitter, SpawnDuration, Float);
    // References are typed as the base emitter, so one list can mix sprite, spark, mesh and beam
    // emitters.
    XN_SCRIPT_ARRAY(A, AEmitter, Emitters, T::Object(UParticleEmitter::StaticClass()));
    // Reuses the struct types made for UParticleEmitter, so the actor's ranges and the emitters'
    // ranges are the same script type.
    XN_SCRIPT_MEMBER(A, AEmitter, GlobalOffsetRange, RangeVector);
    XN_SCRIPT_MEMBER(A, AEmitter, ResetDelayRange, Range);
    // Never stored; the reference keeps the shared material through collections.
    XN_SCRIPT_MEMBER(A, AEmitter, ParticleMaterial, T::Object(UParticleMaterial::StaticClass()), 1, PF_Transient);
    A.Function("Kill", {}, nullptr, FUNC_Native);
    ActorDefaults(A.Defaults<AEmitter>());
    // Set after ActorDefaults so that the particle draw type stands whatever that call wrote. Both
    // work on the same default object, so the two lines must not be swapped.
    A.Defaults<AEmitter>().DrawType = DT_Particle;
    A.Finish();

    // The mesh and beam emitters' settings (their run-time state is native
    // only).
    FScriptClassWriter MW(XN_NATIVE_SCRIPT(UMeshEmitter));
    // These flags and the mesh reference are what the mesh emitter adds; the remaining settings
    // come from the base class and get the common defaults below.
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bUseMeshMaterials);
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bParticleSwitch);
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bModulateMaterial);
    XN_SCRIPT_MEMBER(MW, UMeshEmitter, StaticMesh, T::Object(UStaticMesh::StaticClass()));
    EmitterDefaults(MW.Defaults<UMeshEmitter>());
    MW.Finish();

    using B = UBeamEmitter;
    FScriptClassWriter BW(XN_NATIVE_SCRIPT(UBeamEmitter));
    // The same job as Struct above, but the new struct belongs to the beam class. Struct captures
    // the base emitter's writer, which has already been finished by now, so it cannot be used
    // here.
    auto BeamStruct = [&](const char* Name, INT Size,
                          std::initializer_list<std::pair<const char*, std::pair<INT, FScriptType>>> Members) {
        FScriptStructWriter SW(BW.NewStruct(Name), Size);
        for (const auto& [Member, Place] : Members)
            SW.Prop(Member, Place.first, Place.second);
        SW.Finish();
        // The struct is read back from its writer, because no separate pointer to it was kept.
        return T::Struct(SW.Struct);
    };
    // An end of the beam: a name to look for, a per-axis range of offsets and a weight. EndPoints
    // is an array of these, so a beam can list several.
    const FScriptType EndPoint =
        BeamStruct("ParticleBeamEndPoint", (INT)sizeof(FParticleBeamEndPoint),
                   {{"TargetTag", {STRUCT_OFFSET(FParticleBeamEndPoint, TargetTag), T::Name()}},
                    {"OffsetRange", {STRUCT_OFFSET(FParticleBeamEndPoint, OffsetRange), RangeVector}},
                    {"Weight", {STRUCT_OFFSET(FParticleBeamEndPoint, Weight), Float}}});
    // A noise strength for each axis at a relative position. Both the coarse and the fine scale
    // lists below use this one type.
    const FScriptType BeamScale =
        BeamStruct("ParticleBeamScale", (INT)sizeof(FParticleBeamScale),
                   {{"NoiseScale", {STRUCT_OFFSET(FParticleBeamScale, NoiseScale), Vector}},
                    {"RelativePosition", {STRUCT_OFFSET(FParticleBeamScale, RelativePosition), Float}}});
    XN_SCRIPT_MEMBER(BW, B, EndMode, Byte);
    XN_SCRIPT_MEMBER(BW, B, SheetCount, Int);
    XN_SCRIPT_MEMBER(BW, B, CoarsePointCount, Int);
    XN_SCRIPT_MEMBER(BW, B, FinePointCount, Int);
    XN_SCRIPT_MEMBER(BW, B, BranchEmitter, Int);
    // The two noise flags are listed fine first, while the repeats and lists below go coarse
    // first; the names, not the order, tell them apart.
    XN_SCRIPT_BOOL(BW, B, bFineNoiseScale);
    XN_SCRIPT_BOOL(BW, B, bCoarseNoiseScale);
    XN_SCRIPT_BOOL(BW, B, bFreeEnd);
    XN_SCRIPT_BOOL(BW, B, bBranch);
    XN_SCRIPT_BOOL(BW, B, bBranchKeepsAge);
    XN_SCRIPT_MEMBER(BW, B, UTiling, Float);
    XN_SCRIPT_MEMBER(BW, B, VTiling, Float);
    XN_SCRIPT_MEMBER(BW, B, CoarseScaleRepeats, Float);
    XN_SCRIPT_MEMBER(BW, B, FineScaleRepeats, Float);
    XN_SCRIPT_ARRAY(BW, B, EndPoints, EndPoint);
    XN_SCRIPT_ARRAY(BW, B, CoarseNoiseScales, BeamScale);
    XN_SCRIPT_ARRAY(BW, B, FineNoiseScales, BeamScale);
    // A Range and not a fixed length, so its two ends can differ. The noise members that follow
    // are per-axis ranges.
    XN_SCRIPT_MEMBER(BW, B, BeamDistance, Range);
    XN_SCRIPT_MEMBER(BW, B, CoarseNoise, RangeVector);
    XN_SCRIPT_MEMBER(BW, B, FineNoise, RangeVector);
    XN_SCRIPT_MEMBER(BW, B, BranchChance, Range);
    XN_SCRIPT_MEMBER(BW, B, BranchCount, Range);
    // The common defaults cover the inherited settings and leave the beam's own members untouched.
    EmitterDefaults(BW.Defaults<UBeamEmitter>());
    BW.Finish();
}

// The material classes with the fields stored packages set: sizes and
// format of a bitmap, a texture's palette, flags and animation, the faces of
// a cube map, the wrapped material of a modifier; and the canvas's event.
void WriteMaterials(const FCoreScript& Core)
{
    // The class pointers are fetched up front because the classes refer to one another: UMaterial
    // has a texture member although the UTexture writer runs later. Only the pointer is needed for
    // a reference type.
    UClass* Material = UMaterial::StaticClass();
    UClass* Texture = UTexture::StaticClass();
    {
        // The block ends this writer's life before the next begins and lets each class reuse the
        // name W.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UMaterial));
        XN_SCRIPT_MEMBER(W, UMaterial, FallbackMaterial, T::Object(Material));
        XN_SCRIPT_MEMBER(W, UMaterial, DefaultMaterial, T::Object(Material));
        // The class is abstract (its default object is a plain object): the
        // flag word's place is given, not probed.
        const INT Flags = STRUCT_OFFSET(UMaterial, DefaultMaterial) + (INT)sizeof(UMaterial*);
        // Flags is the byte just past the DefaultMaterial pointer: with that pointer at 64 and 8
        // bytes long, the word is at 72. The masks 1, 2 and 4 pick its three lowest bits. This
        // holds only while the flags directly follow DefaultMaterial in UMaterial and keep this
        // order; a member put between them would shift all three.
        W.Bool("bUseFallback", Flags, 1);
        W.Bool("bValidated", Flags, 2);
        W.Bool("bNoSorting", Flags, 4);
        // What bullets and footsteps meet on the surface.
        XN_SCRIPT_MEMBER(W, UMaterial, m_iPenetrationResistance, T::Int());
        XN_SCRIPT_MEMBER(W, UMaterial, m_iPenetrationDensity, T::Int());
        // Holds a class, not an object: script names the kind of actor to use, and AActor is the
        // base it must derive from.
        XN_SCRIPT_MEMBER(W, UMaterial, m_pHitEffectClass, T::ClassOf(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, UMaterial, m_fBulletHoleSize, T::Float());
        XN_SCRIPT_MEMBER(W, UMaterial, m_eBulletHoleType, T::Byte());
        XN_SCRIPT_MEMBER(W, UMaterial, m_pBulletHoleTexture, T::Object(Texture));
        XN_SCRIPT_MEMBER(W, UMaterial, SurfaceType, T::Byte());
        // Narrower than the hit effect above: the class must derive from AKvFootStep.
        XN_SCRIPT_MEMBER(W, UMaterial, m_pFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
        W.Finish();
    }
    // A class without script fields still gets declared. The writer is a temporary that is
    // finished in the same statement, as for UPalette and UFont below.
    FScriptClassWriter(XN_NATIVE_SCRIPT(URenderedMaterial)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UBitmapMaterial));
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, Format, T::Byte());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, UClampMode, T::Byte());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, VClampMode, T::Byte());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, UBits, T::Byte());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, VBits, T::Byte());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, USize, T::Int());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, VSize, T::Int());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, UClamp, T::Int());
        XN_SCRIPT_MEMBER(W, UBitmapMaterial, VClamp, T::Int());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UTexture));
        XN_SCRIPT_MEMBER(W, UTexture, LODBias, T::Int());
        // Names UPalette before that class's own writer has run, which works because StaticClass
        // supplies the pointer on its own.
        XN_SCRIPT_MEMBER(W, UTexture, Palette, T::Object(UPalette::StaticClass()));
        XN_SCRIPT_MEMBER(W, UTexture, MipZero, T::Struct(Core.Color));
        XN_SCRIPT_MEMBER(W, UTexture, MaxColor, T::Struct(Core.Color));
        XN_SCRIPT_MEMBER(W, UTexture, Diffuse, T::Float());
        XN_SCRIPT_BOOL(W, UTexture, bMaskedAlpha);
        XN_SCRIPT_BOOL(W, UTexture, bBlendedAlpha);
        XN_SCRIPT_BOOL(W, UTexture, bAlphaTexture);
        XN_SCRIPT_BOOL(W, UTexture, bKeepAllMips);
        XN_SCRIPT_BOOL(W, UTexture, bRealtime);
        XN_SCRIPT_BOOL(W, UTexture, bProcedural);
        XN_SCRIPT_BOOL(W, UTexture, bLoadMipsAtOnce);
        XN_SCRIPT_MEMBER(W, UTexture, LODSet, T::Byte());
        // A texture that points to another texture, so the frames of an animation can form a
        // chain. The class may refer to itself while it is still being written.
        XN_SCRIPT_MEMBER(W, UTexture, AnimNext, T::Object(Texture));
        XN_SCRIPT_MEMBER(W, UTexture, PrimeCount, T::Byte());
        XN_SCRIPT_MEMBER(W, UTexture, MinFrameRate, T::Float());
        XN_SCRIPT_MEMBER(W, UTexture, MaxFrameRate, T::Float());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UCubemap));
        // The dimension is taken from the native array, so the script property keeps the same
        // number of faces if that declaration changes.
        XN_SCRIPT_MEMBER(W, UCubemap, Faces, T::Object(Texture), XN_SCRIPT_DIM(UCubemap, Faces));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(UPalette)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UModifier));
        // Typed as the base UMaterial, so the wrapped material need not be a texture.
        XN_SCRIPT_MEMBER(W, UModifier, Material, T::Object(Material));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UEGlow));
        XN_SCRIPT_MEMBER(W, UEGlow, GlowMaterial, T::Object(Material));
        XN_SCRIPT_MEMBER(W, UEGlow, GlowColor, T::Struct(Core.Color));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UFinalBlend));
        XN_SCRIPT_MEMBER(W, UFinalBlend, FrameBufferBlending, T::Byte());
        // A byte here, while the particle emitter's member of the same name is an int.
        XN_SCRIPT_MEMBER(W, UFinalBlend, AlphaRef, T::Byte());
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(UFont)).Finish();
    // The last writer needs no block of its own; the earlier ones named W ended with theirs.
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UCanvas));
    W.Event("Reset");
    // The pen and text natives the sample command rose's labels use.
    W.Function("SetPos", {{"X", T::Float()}, {"Y", T::Float()}}, nullptr, FUNC_Native);
    // Gives back two numbers, so they go through Out parameters and no ReturnValue is declared.
    W.Function("StrLen", {{"Text", T::Str()}, {"XL", T::Float(), P::Out}, {"YL", T::Float(), P::Out}}, nullptr,
               FUNC_Native);
    W.Function("DrawText", {{"Text", T::Str()}, {"bCR", T::Bool(), P::Optional}}, nullptr, FUNC_Native);
    W.Finish();
}

// The texture atlases: the region table and the natives on the manager; the
// HUD's and the training atlas's regions and key-icon bytes as their
// defaults.
void WriteTextureAtlases()
{
    using M = UKvTexturesManager;
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(M));
        // The struct is created on the manager and finished in the inner block, before Regions
        // uses it as its element type.
        UStruct* Region = W.NewStruct("STextureInfo");
        {
            // The native size matters because Regions is an array of these: the distance from one
            // element to the next must match what native code steps over.
            FScriptStructWriter S(Region, (INT)sizeof(FSTextureInfo));
            XN_SCRIPT_MEMBER(S, FSTextureInfo, Name, T::Str());
            XN_SCRIPT_MEMBER(S, FSTextureInfo, OriginX, T::Float());
            XN_SCRIPT_MEMBER(S, FSTextureInfo, OriginY, T::Float());
            XN_SCRIPT_MEMBER(S, FSTextureInfo, Width, T::Float());
            XN_SCRIPT_MEMBER(S, FSTextureInfo, Height, T::Float());
            S.Finish();
        }
        XN_SCRIPT_MEMBER(W, M, Texture, T::Object(UTexture::StaticClass()));
        XN_SCRIPT_ARRAY(W, M, Regions, T::Struct(Region));
        // Parameters shared by several declarations below, kept in one place so that the natives
        // name and type the region number alike.
        const FScriptParm Index{"Index", T::Int()};
        const FScriptParm ReturnsInt{"ReturnValue", T::Int(), P::Return};
        // Four getters of one shape, each name paired with its own number because the numbers do
        // not run in the order of the names. They return ints although the table stores floats, so
        // a width of 31.9 cannot come back whole; GetTextureInfo passes floats out instead.
        for (const auto& [Name, Number] : {std::pair{"GetOriginX", 3520}, std::pair{"GetOriginY", 3521},
                                           std::pair{"GetWidth", 3518}, std::pair{"GetHeight", 3519}})
            W.Function(Name, {Index, ReturnsInt}, nullptr, FUNC_Native, Number);
        W.Function("GetTextureInfo",
                   {Index, {"X", T::Float(), P::Out}, {"Y", T::Float(), P::Out}, {"Width", T::Float(), P::Out},
                    {"Height", T::Float(), P::Out}},
                   nullptr, FUNC_Native, 3517);
        const FScriptParm Canvas{"Canvas", T::Object(UCanvas::StaticClass())};
        // Everything after Y is optional, so a plain draw needs just the canvas, a region number
        // and a position.
        W.Function("DrawTileEx",
                   {Canvas, Index, {"X", T::Float()}, {"Y", T::Float()}, {"ScaleX", T::Float(), P::Optional},
                    {"ScaleY", T::Float(), P::Optional}, {"Rotation", T::Float(), P::Optional},
                    {"bFlipU", T::Bool(), P::Optional}, {"bFlipV", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, 3523);
        // Starts with the two shared parameters, and the loop appends nine floats, eleven in
        // total. The order of the names is the order of the arguments, and Rotation is required
        // here, unlike in DrawTileEx.
        std::vector<FScriptParm> TileParms = {Canvas, Index};
        for (const char* Name : {"X", "Y", "XL", "YL", "U", "V", "UL", "VL", "Rotation"})
            TileParms.push_back({Name, T::Float()});
        W.Function("DrawTile", TileParms, nullptr, FUNC_Native, 3516);
        W.Finish();
    }
    // A row of the tables below, filled by position: name, left, top, width, height. Floats allow
    // sizes such as 31.9.
    struct FRegion
    {
        const char* Name;
        FLOAT X, Y, W, H;
    };
    // Appends one region from the sample lists. A caller that needs its number must read
    // Regions.Num() before the call, since the new entry lands at that index.
    const auto AddRegion = [](UKvTexturesManager& Defaults, const FSampleRegion& R) {
        // Constructs the entry inside the array itself. The reference is good until the next
        // append, which may move the storage, so the fields are filled at once.
        FSTextureInfo& Region = *new (Defaults.Regions) FSTextureInfo();
        Region.Name = R.Name;
        Region.OriginX = R.X;
        Region.OriginY = R.Y;
        Region.Width = R.W;
        Region.Height = R.H;
    };
    const auto Regions = [](UKvTexturesManager& Defaults, std::initializer_list<FRegion> Table) {
        // Starts from an empty table so that the first row gets index 0; the numbers worked out
        // below depend on that.
        Defaults.Regions.Empty();
        for (const FRegion& R : Table)
        {
            FSTextureInfo& Region = *new (Defaults.Regions) FSTextureInfo();
            Region.Name = R.Name;
            Region.OriginX = R.X;
            Region.OriginY = R.Y;
            Region.Width = R.W;
            Region.Height = R.H;
        }
    };
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvHudTextures));
        // One byte for each key. Like the icon fields below, these bytes are region numbers, which
        // can reach 255 at most.
        XN_SCRIPT_MEMBER(W, UKvHudTextures, KeyIcons, T::Byte(), KV_KEY_ICON_COUNT);
        XN_SCRIPT_MEMBER(W, UKvHudTextures, Icons, T::Byte(), KV_HUD_ICON_COUNT);
        using H = UKvHudTextures;
        // Pointers to members, so that one table can drive both the declaration of the properties
        // and the clearing of their defaults. A new byte field needs an entry here and, at the
        // same position, in NamedNames.
        BYTE H::*const Named[] = {
            &H::TalkIcon, &H::HealthPanel, &H::HealthBar, &H::HealthSegment, &H::HealthSegmentEmpty, &H::SquadPanel,
            &H::StanceStand, &H::StanceCrouch, &H::AmmoBarFrame, &H::AmmoBarFill, &H::TimerPlate, &H::CountdownBox,
            &H::SpectatorModeGlyph1, &H::SpectatorModeGlyph2, &H::CornerUp, &H::CornerDown, &H::TileSide, &H::TileUp,
            &H::TileDown, &H::TileCenter, &H::RadarFrame, &H::RadarArrow, &H::RadarObjective, &H::RadarDead,
            &H::RadarAbove, &H::RadarLevel, &H::RadarBelow, &H::RadarRimCentre, &H::RadarRimSide, &H::RadarRimCorner,
            &H::PromptBar, &H::DeadCaption, &H::ObserverCaption, &H::ObserverCentre, &H::SplitFrame,
            &H::RoseTile, &H::RoseHighlight};
        const char* const NamedNames[] = {
            "TalkIcon", "HealthPanel", "HealthBar", "HealthSegment", "HealthSegmentEmpty", "SquadPanel",
            "StanceStand", "StanceCrouch", "AmmoBarFrame", "AmmoBarFill", "TimerPlate", "CountdownBox",
            "SpectatorModeGlyph1", "SpectatorModeGlyph2", "CornerUp", "CornerDown", "TileSide", "TileUp",
            "TileDown", "TileCenter", "RadarFrame", "RadarArrow", "RadarObjective", "RadarDead",
            "RadarAbove", "RadarLevel", "RadarBelow", "RadarRimCentre", "RadarRimSide", "RadarRimCorner",
            "PromptBar", "DeadCaption", "ObserverCaption", "ObserverCentre", "SplitFrame",
            "RoseTile", "RoseHighlight"};
        // Compares only the lengths. The order is up to the maintainer: two swapped names would
        // still compile, and each property would then be bound to the other's byte.
        static_assert(sizeof(Named) / sizeof(Named[0]) == sizeof(NamedNames) / sizeof(NamedNames[0]));
        // Applying a member pointer to a base address of zero gives an address equal to the
        // field's offset: a field 40 bytes into the object yields 40. The field comes from the
        // table, so there is no member name to hand to STRUCT_OFFSET.
        for (INT i = 0; i < (INT)(sizeof(Named) / sizeof(Named[0])); i++)
            W.Prop(NamedNames[i], (INT)(size_t) & (((H*)nullptr)->*Named[i]), T::Byte());
        // The atlas "KvHUD.KvHudTextures" is 512 x 512; the message box's
        // pieces follow the first four pictures, then the rose's two, then
        // the panels' own (AddSampleHudPanels) and the overlays'
        // (AddSampleHudOverlays).
        H& Hud = W.Defaults<H>();
        // These rows take indices 0 to 3, so the first region appended afterwards is number 4. A
        // row added here moves every later number up by one.
        Regions(Hud, {{"Frame", 0, 0, 64, 16},
                      {"Reticule", 64, 0, 31.9f, 32},
                      {"Button", 0, 64, 32, 32},
                      {"Bar", 32, 96, 96, 8}});
        // Clears the named icons before the steps below give them numbers. Zero is also the index
        // of Frame, so a field that no step sets refers to that region.
        for (BYTE H::*Field : Named)
            Hud.*Field = 0;
        // The order has to match the first six entries of SampleHudRegions, since the loop pairs
        // them by position. It differs from the order of the fields in Named.
        BYTE H::*const Box[] = {&H::CornerUp, &H::TileUp, &H::TileSide, &H::CornerDown, &H::TileDown, &H::TileCenter};
        for (INT i = 0; i < 6; i++)
        {
            const FSampleRegion& Piece = SampleHudRegions()[i];
            // The number is read before the region is appended, so it is the index the piece is
            // about to get: CornerUp becomes 4, TileUp 5 and so on to TileCenter at 9. Read
            // afterwards, it would be one too high. The cast keeps eight bits, so an index of 256
            // would wrap to 0.
            Hud.*Box[i] = (BYTE)Hud.Regions.Num();
            AddRegion(Hud, Piece);
        }
        // Ten regions exist by now, so the tile gets 10 and the highlight 11. This relies on
        // SampleRoseRegions listing the tile first and the highlight right after it.
        Hud.RoseTile = (BYTE)Hud.Regions.Num();
        Hud.RoseHighlight = (BYTE)(Hud.RoseTile + 1);
        for (const FSampleRegion& Piece : SampleRoseRegions())
            AddRegion(Hud, Piece);
        // Run once the box and the rose have their places, so whatever these two calls append
        // cannot shift the numbers given above. Both must come before Finish.
        AddSampleHudPanels(Hud);
        AddSampleHudOverlays(Hud);
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvTrainingTextures));
        XN_SCRIPT_MEMBER(W, UKvTrainingTextures, KeyIcons, T::Byte(), KV_KEY_ICON_COUNT);
        using R = UKvTrainingTextures;
        // Works like the HUD's table, with the names matched by position. There is no clearing
        // loop here, because the assignments below reach all twenty fields.
        BYTE R::*const Named[] = {&R::ControllerPicture, &R::Key200Mark, &R::Key201Mark, &R::Key202Mark,
                                  &R::Key203Mark, &R::Key204Mark, &R::Key205Mark, &R::Key212Mark, &R::Key214Mark,
                                  &R::ClearMark, &R::ZuluMark, &R::RoseUpMark, &R::RoseDownMark, &R::RoseLeftMark,
                                  &R::RoseRightMark, &R::ArrowLeft, &R::ArrowRight, &R::ArrowUp, &R::ArrowDown,
                                  &R::PromptLead};
        const char* const NamedNames[] = {"ControllerPicture", "Key200Mark", "Key201Mark", "Key202Mark",
                                          "Key203Mark", "Key204Mark", "Key205Mark", "Key212Mark", "Key214Mark",
                                          "ClearMark", "ZuluMark", "RoseUpMark", "RoseDownMark", "RoseLeftMark",
                                          "RoseRightMark", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
                                          "PromptLead"};
        static_assert(sizeof(Named) / sizeof(Named[0]) == sizeof(NamedNames) / sizeof(NamedNames[0]));
        for (INT i = 0; i < (INT)(sizeof(Named) / sizeof(Named[0])); i++)
            W.Prop(NamedNames[i], (INT)(size_t) & (((R*)nullptr)->*Named[i]), T::Byte());
        // The atlas "KvHUD.KvTrainingTextures" is 64 x 64: the training
        // box's regions follow the first three; the key marks take the
        // first mark, the command marks the second, the arrows theirs.
        R& Training = W.Defaults<R>();
        // These three rows take indices 0 to 2 and together cover the full 64 x 64 picture, so
        // regions added later within it share pixels with them.
        Regions(Training, {{"PadCross", 0, 0, 32, 32},
                           {"PadCircle", 32, 0, 32, 32},
                           {"Stick", 0, 32, 64, 32}});
        // Taken before the loop appends anything, so it is 3. The numbers below count on from it
        // and need SampleTrainingRegions to supply at least six regions in a fixed order: picture,
        // key mark, command mark, two arrows, prompt lead.
        const BYTE First = (BYTE)Training.Regions.Num();
        for (const FSampleRegion& Region : SampleTrainingRegions())
            AddRegion(Training, Region);
        Training.ControllerPicture = First;
        // All eight key marks share region 4, so the keys look alike in this atlas; the six
        // command marks below share region 5.
        for (BYTE R::*Mark : {&R::Key200Mark, &R::Key201Mark, &R::Key202Mark, &R::Key203Mark, &R::Key204Mark,
                              &R::Key205Mark, &R::Key212Mark, &R::Key214Mark})
            Training.*Mark = (BYTE)(First + 1);
        for (BYTE R::*Mark : {&R::ClearMark, &R::ZuluMark, &R::RoseUpMark, &R::RoseDownMark, &R::RoseLeftMark,
                              &R::RoseRightMark})
            Training.*Mark = (BYTE)(First + 2);
        // Four arrows share two regions: left and up use 6, right and down use 7.
        Training.ArrowLeft = Training.ArrowUp = (BYTE)(First + 3);
        Training.ArrowRight = Training.ArrowDown = (BYTE)(First + 4);
        // The sixth appended region, number 8. A region inserted earlier in the sample list would
        // need each of these offsets changed.
        Training.PromptLead = (BYTE)(First + 5);
        W.Finish();
    }
}
} // namespace EngineScript
