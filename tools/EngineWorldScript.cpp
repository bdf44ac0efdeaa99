// The engine package's terrain, ocean, projectors, lights, notifies, static
// meshes and navigation classes.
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
// The terrain actor's settings: heightmap, scale, the layer records and the
// flags stored maps set.
void WriteTerrainInfo(const FCoreScript& Core)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ATerrainInfo));
    UStruct* Layer = W.NewStruct("TerrainLayer");
    {
        // Sized to the native TerrainLayer so that script and native code step through the layer
        // array at the same stride.
        FScriptStructWriter L(Layer, (INT)sizeof(TerrainLayer));
        XN_SCRIPT_MEMBER(L, TerrainLayer, LayerMaterial, T::Object(UMaterial::StaticClass()));
        XN_SCRIPT_MEMBER(L, TerrainLayer, AlphaTexture, T::Object(UTexture::StaticClass()));
        XN_SCRIPT_MEMBER(L, TerrainLayer, ScaleU, T::Float());
        XN_SCRIPT_MEMBER(L, TerrainLayer, ScaleV, T::Float());
        XN_SCRIPT_MEMBER(L, TerrainLayer, PanU, T::Float());
        XN_SCRIPT_MEMBER(L, TerrainLayer, PanV, T::Float());
        XN_SCRIPT_MEMBER(L, TerrainLayer, ProjectionAxis, T::Byte());
        XN_SCRIPT_MEMBER(L, TerrainLayer, TextureYaw, T::Float());
        XN_SCRIPT_MEMBER(L, TerrainLayer, LayerOrientation, T::Struct(Core.Rotator));
        L.Finish();
    }
    XN_SCRIPT_MEMBER(W, ATerrainInfo, TerrainSectorSize, T::Int());
    XN_SCRIPT_MEMBER(W, ATerrainInfo, TerrainMap, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, ATerrainInfo, TerrainScale, T::Struct(Core.Vector));
    // A fixed array of TERRAIN_LAYERS records stored inline in the actor, so a change of that
    // constant or of TerrainLayer changes the class's size and the place of the members after it.
    XN_SCRIPT_MEMBER(W, ATerrainInfo, TerrainLayers, T::Struct(Layer), TERRAIN_LAYERS);
    XN_SCRIPT_BOOL(W, ATerrainInfo, bUpsideDown);
    XN_SCRIPT_MEMBER(W, ATerrainInfo, JustLoaded, T::Int());
    // ActorDefaults is not called for this class, so its defaults stay those of the native record.
    W.Finish();
}


// The ocean actor's settings. Its primitive is native only (never stored).
void WriteOceanInfo(const FCoreScript& Core)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AEOceanInfo));
    XN_SCRIPT_MEMBER(W, AEOceanInfo, OceanTexture, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AEOceanInfo, SizeX, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, SizeY, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, DropHeightLimit, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, WaveTimeStep, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, OceanColor, T::Struct(Core.Color));
    XN_SCRIPT_MEMBER(W, AEOceanInfo, Time, T::Float());
    // CellsX and CellsY are floats, not integers: the script type has to agree with the native
    // member's type, as both sides read the same bytes.
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CellsX, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CellsY, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CircleCentre, T::Struct(Core.Vector));
    // A whole integer rather than a one-bit flag, so T::Int is used and not the XN_SCRIPT_BOOL
    // form, which describes a bit within a word.
    XN_SCRIPT_MEMBER(W, AEOceanInfo, bCircular, T::Int());
    // The ocean's default object holds native values until now; this lays the actor script's role,
    // draw scale and light limits over them.
    ActorDefaults(W.Defaults<AEOceanInfo>());
    W.Finish();
}

// The projector's settings and natives, and a light projector's flags, size,
// flicker, caster texture, pass actors and colour; both hidden.
void WriteProjectors(const FCoreScript& Core)
{
    {
        // The projector is finished inside its own block before the light projector starts, since
        // the second class builds on the functions and properties of the first.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AProjector));
        XN_SCRIPT_MEMBER(W, AProjector, MaterialBlendOp, T::Byte());
        XN_SCRIPT_MEMBER(W, AProjector, FrameBlendOp, T::Byte());
        XN_SCRIPT_MEMBER(W, AProjector, ProjectionFov, T::Int());
        XN_SCRIPT_MEMBER(W, AProjector, ProjectionRange, T::Int());
        XN_SCRIPT_MEMBER(W, AProjector, ProjectorFlags, T::Int());
        XN_SCRIPT_MEMBER(W, AProjector, ProjectionAspect, T::Float());
        XN_SCRIPT_MEMBER(W, AProjector, ReceiverAngleLimit, T::Float());
        XN_SCRIPT_MEMBER(W, AProjector, ProjectedMaterial, T::Object(UMaterial::StaticClass()));
        XN_SCRIPT_MEMBER(W, AProjector, GradientRamp, T::Object(UTexture::StaticClass()));
        XN_SCRIPT_MEMBER(W, AProjector, ReceiverTag, T::Name());
        // The natives, found by name.
        const P Actor{"Actor", T::Object(AActor::StaticClass()), P::Optional};
        // No native number is passed, so the link to native code rests on the function's name;
        // renaming one of these six breaks it. The sample projectors' scripts also look up
        // AttachProjector by this name.
        W.Function("AttachProjector", {}, nullptr, FUNC_Native);
        // The parameter is optional, so script may call DetachProjector() with nothing between the
        // parentheses; bClearRenderTime is an integer here, not a T::Bool.
        W.Function("DetachProjector", {{"bClearRenderTime", T::Int(), P::Optional}}, nullptr, FUNC_Native);
        W.Function("AbandonProjector", {{"Lifetime", T::Float(), P::Optional}}, nullptr, FUNC_Native);
        W.Function("AttachActor", {Actor}, nullptr, FUNC_Native);
        W.Function("DetachActor", {Actor}, nullptr, FUNC_Native);
        W.Function("CalcMatrix", {}, nullptr, FUNC_Native);
        ActorDefaults(W.Defaults<AProjector>());
        W.Defaults<AProjector>().bHidden = 1;
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AKvLightProjector));
    XN_SCRIPT_MEMBER(W, AKvLightProjector, LightFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvLightProjector, LightSize, T::Float());
    XN_SCRIPT_MEMBER(W, AKvLightProjector, FlickerPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, AKvLightProjector, FlickerClock, T::Float());
    XN_SCRIPT_MEMBER(W, AKvLightProjector, CasterTexture, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvLightProjector, PassActors, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvLightProjector, LightColor, T::Struct(Core.Color));
    ActorDefaults(W.Defaults<AKvLightProjector>());
    // bHidden has to be set again: a native class's defaults start from its own native record, so
    // the value given to the projector does not carry over.
    W.Defaults<AKvLightProjector>().bHidden = 1;
    W.Finish();
}

// The lights: a light's lens flare, a glow light's fade, cone and carrier.
void WriteLights(const FCoreScript& Core)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(ALight));
        UStruct* Declare = W.NewStruct("LensflareDeclare");
        {
            // The flare record is finished first because the Lensflare array below takes it as its
            // element type; its size is the native struct's, so elements line up with the native
            // array.
            FScriptStructWriter S(Declare, (INT)sizeof(FLensflareDeclare));
            XN_SCRIPT_MEMBER(S, FLensflareDeclare, Position, T::Float());
            XN_SCRIPT_MEMBER(S, FLensflareDeclare, Size, T::Float());
            XN_SCRIPT_MEMBER(S, FLensflareDeclare, Color, T::Struct(Core.Color));
            S.Finish();
        }
        XN_SCRIPT_MEMBER(W, ALight, LensflareMaterial, T::Object(UMaterial::StaticClass()));
        XN_SCRIPT_ARRAY(W, ALight, Lensflare, T::Struct(Declare));
        ActorDefaults(W.Defaults<ALight>());
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AKvGlowLight));
    XN_SCRIPT_BOOL(W, AKvGlowLight, bFadeWithDistance);
    XN_SCRIPT_BOOL(W, AKvGlowLight, bFixedSize);
    XN_SCRIPT_MEMBER(W, AKvGlowLight, ConeAngle, T::Float());
    XN_SCRIPT_MEMBER(W, AKvGlowLight, FadeRate, T::Float());
    XN_SCRIPT_MEMBER(W, AKvGlowLight, FadeDistance, T::Float());
    // Declared as a reference to any actor, so script may store one that is not a pawn here.
    XN_SCRIPT_MEMBER(W, AKvGlowLight, CarrierPawn, T::Object(AActor::StaticClass()));
    ActorDefaults(W.Defaults<AKvGlowLight>());
    W.Finish();
}

// The animation notifies, with what stored notifies set.
void WriteNotifies(const FCoreScript& Core)
{
    {
        // The base notify is written before the kinds derived from it, so that its Revision
        // property is there for them to inherit.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify));
        XN_SCRIPT_MEMBER(W, UAnimNotify, Revision, T::Int());
        W.Finish();
    }
    {
        // Adds no property of its own, but still needs a script class in the package so that
        // stored objects and derived classes can name it.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify_Scripted));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify_Script));
        XN_SCRIPT_MEMBER(W, UAnimNotify_Script, NotifyName, T::Name());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify_Sound));
        XN_SCRIPT_MEMBER(W, UAnimNotify_Sound, Sound, T::Object(USound::StaticClass()));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify_DestroyEffect));
        XN_SCRIPT_BOOL(W, UAnimNotify_DestroyEffect, bExpireParticles);
        XN_SCRIPT_MEMBER(W, UAnimNotify_DestroyEffect, DestroyTag, T::Name());
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify_Effect));
    XN_SCRIPT_BOOL(W, UAnimNotify_Effect, bAttach);
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, DrawScale, T::Float());
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, Bone, T::Name());
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, Tag, T::Name());
    // Holds a class rather than an object, limited to AActor and what derives from it.
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, EffectClass, T::ClassOf(AActor::StaticClass()));
    // The offsets and the three-axis scale use the Vector and Rotator structs from WriteCore,
    // which is why this writer takes Core.
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, OffsetLocation, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, OffsetRotation, T::Struct(Core.Rotator));
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, DrawScale3D, T::Struct(Core.Vector));
    W.Finish();
}

// The static mesh's switches and material slots, and the static-mesh actors'
// switches, stored as their properties.
void WriteStaticMesh()
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UStaticMesh));
    UStruct* Material = W.NewStruct("StaticMeshMaterial");
    {
        FScriptStructWriter S(Material, (INT)sizeof(FStaticMeshMaterial));
        XN_SCRIPT_MEMBER(S, FStaticMeshMaterial, Material, T::Object(UMaterial::StaticClass()));
        // The flag is given by offset and mask: bit 0 of the word at EnableCollision, so other
        // bits of the word are left out of the property's value.
        S.Bool("EnableCollision", STRUCT_OFFSET(FStaticMeshMaterial, EnableCollision), 0x1);
        S.Finish();
    }
    XN_SCRIPT_ARRAY(W, UStaticMesh, Materials, T::Struct(Material));
    XN_SCRIPT_BOOL(W, UStaticMesh, UseSimpleLineCollision);
    XN_SCRIPT_BOOL(W, UStaticMesh, UseSimpleBoxCollision);
    XN_SCRIPT_BOOL(W, UStaticMesh, UseVertexColor);
    XN_SCRIPT_BOOL(W, UStaticMesh, UseStrips);
    XN_SCRIPT_BOOL(W, UStaticMesh, OnlyForCollision);
    XN_SCRIPT_BOOL(W, UStaticMesh, OnlyForRender);
    XN_SCRIPT_BOOL(W, UStaticMesh, IsStairMesh);
    W.Finish();

    // The actors take the shared defaults, the mesh above does not: it is a resource, not an
    // actor, so there is no actor role or scale to set.
    FScriptClassWriter Actor(XN_NATIVE_SCRIPT(AStaticMeshActor));
    XN_SCRIPT_BOOL(Actor, AStaticMeshActor, bTraceable);
    XN_SCRIPT_BOOL(Actor, AStaticMeshActor, bStaticLit);
    ActorDefaults(Actor.Defaults<AStaticMeshActor>());
    Actor.Finish();
    FScriptClassWriter CollisionActor(XN_NATIVE_SCRIPT(ACollisionMeshActor));
    ActorDefaults(CollisionActor.Defaults<ACollisionMeshActor>());
    CollisionActor.Finish();
}

// The navigation network as a level stores it: the points' flags, chain,
// named paths and reach specs (the route search's state is transient), the
// door points' movers, and the movers' keys, movement and path nodes.
void WriteNavigation(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(ANavigationPoint));
        // Transient properties exist in the class but are left out when an object is saved, so a
        // loaded point starts its search state from the defaults. SearchWeight and TraversalCost
        // are such working values, while BaseCost is stored with the level.
        XN_SCRIPT_MEMBER(W, ANavigationPoint, SearchWeight, T::Int(), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, TraversalCost, T::Int(), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, BaseCost, T::Int());
        XN_SCRIPT_BOOL(W, ANavigationPoint, bSpecialMove);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bPathBlocked);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bSpecialForced);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bForwardPathsOnly);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bMustReachCentre);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bNoArrivalOffset);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bExcludedFromPaths);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bNoBaseRequired);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bPathsDirty);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bNoAutoPaths);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bPathSourceOnly);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bScriptedPathCost);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bReachableFromAll);
        XN_SCRIPT_BOOL(W, ANavigationPoint, bReachPrecisely);
        // StaticClass gives the native class, which exists before its script is finished, so the
        // class can hold references to itself.
        UClass* Nav = ANavigationPoint::StaticClass();
        // This chain is stored with the level; the three links below it belong to a route search
        // and are transient, as pointers into a past search would mean nothing after loading.
        XN_SCRIPT_MEMBER(W, ANavigationPoint, NextNavigationPoint, T::Object(Nav));
        XN_SCRIPT_MEMBER(W, ANavigationPoint, NextInSearch, T::Object(Nav), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, PrevInSearch, T::Object(Nav), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, SearchParent, T::Object(Nav), 1, PF_Transient);
        // Fixed arrays whose length is taken from the native member by XN_SCRIPT_DIM, so changing
        // the native array's size changes the script with it.
        XN_SCRIPT_MEMBER(W, ANavigationPoint, ProscribedPaths, T::Name(), XN_SCRIPT_DIM(ANavigationPoint, ProscribedPaths));
        XN_SCRIPT_MEMBER(W, ANavigationPoint, ForcedPaths, T::Name(), XN_SCRIPT_DIM(ANavigationPoint, ForcedPaths));
        XN_SCRIPT_ARRAY(W, ANavigationPoint, ReachSpecs, T::Object(UReachSpec::StaticClass()));
        XN_SCRIPT_BOOL(W, ANavigationPoint, bSearchGoal, PF_Transient);
        W.Finish();
    }
    // These classes add no property. Each is opened and finished in one statement, after
    // ANavigationPoint, and gets a script class so that stored levels can name it.
    FScriptClassWriter(XN_NATIVE_SCRIPT(ASmallNavigationPoint)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(APathNode)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(APlayerStart)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(ALadder)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(AAutoLadder)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AAIMarker));
        XN_SCRIPT_MEMBER(W, AAIMarker, MarkedScript, T::Object(AAIScript::StaticClass()));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(AWarpZoneMarker)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AMover));
        UClass* Nav = ANavigationPoint::StaticClass();
        UClass* Mover = AMover::StaticClass();
        XN_SCRIPT_MEMBER(W, AMover, GlideType, T::Byte());
        XN_SCRIPT_MEMBER(W, AMover, KeyNum, T::Byte());
        XN_SCRIPT_MEMBER(W, AMover, WorldRaytraceKey, T::Byte());
        XN_SCRIPT_MEMBER(W, AMover, BrushRaytraceKey, T::Byte());
        XN_SCRIPT_MEMBER(W, AMover, PhysAlpha, T::Float());
        XN_SCRIPT_MEMBER(W, AMover, PhysRate, T::Float());
        XN_SCRIPT_MEMBER(W, AMover, PathNodeA, T::Object(Nav));
        XN_SCRIPT_MEMBER(W, AMover, PathNodeB, T::Object(Nav));
        // Keys are fixed arrays stored inline in the mover. KeyPos and KeyRot have the same
        // length, NUM_KEYS, so one key number picks a position and its rotation.
        XN_SCRIPT_MEMBER(W, AMover, KeyPos, T::Struct(Core.Vector), AMover::NUM_KEYS);
        XN_SCRIPT_MEMBER(W, AMover, KeyRot, T::Struct(Core.Rotator), AMover::NUM_KEYS);
        XN_SCRIPT_MEMBER(W, AMover, BasePos, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, AMover, OldPos, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, AMover, CurrentKeyPos, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, AMover, SavedPos, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, AMover, BaseRot, T::Struct(Core.Rotator));
        XN_SCRIPT_MEMBER(W, AMover, OldRot, T::Struct(Core.Rotator));
        XN_SCRIPT_MEMBER(W, AMover, CurrentKeyRot, T::Struct(Core.Rotator));
        XN_SCRIPT_MEMBER(W, AMover, SavedRot, T::Struct(Core.Rotator));
        XN_SCRIPT_MEMBER(W, AMover, Leader, T::Object(Mover));
        XN_SCRIPT_MEMBER(W, AMover, Follower, T::Object(Mover));
        XN_SCRIPT_MEMBER(W, AMover, MyMarker, T::Object(Nav));
        XN_SCRIPT_MEMBER(W, AMover, GroupTag, T::Name());
        // Declared with the shared constant, 2230, rather than a literal, so script bodies that
        // call it by number cannot drift apart from the declaration.
        W.Function("UpdateMoverPath", {{"bBlock", T::Bool(), P::Optional}}, nullptr, FUNC_Native, NativeUpdateMoverPath);
        FEvents Event{W, Options.bNativeEvents};
        Event("KeyFrameReached");
        // Ticked, and moved by its own physics with the authority to run it
        // (a native class's defaults start from its native record, not from
        // Actor's).
        W.Defaults<AMover>().bKeepInActorList = 1;
        W.Defaults<AMover>().bMovable = 1;
        // Given outright instead of through ActorDefaults, so a change to the actor script's role
        // does not reach movers.
        W.Defaults<AMover>().Role = ROLE_Authority;
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ADoor));
    // The suspended state is a passing one, so it is not stored: a loaded door starts from the
    // default, while MyDoor and DoorTag are kept with the level.
    XN_SCRIPT_BOOL(W, ADoor, bDoorCollisionSuspended, PF_Transient);
    XN_SCRIPT_MEMBER(W, ADoor, MyDoor, T::Object(AMover::StaticClass()));
    XN_SCRIPT_MEMBER(W, ADoor, DoorTag, T::Name());
    W.Finish();
}

// Writes the class that describes one path between two navigation points. WriteEnginePackages
// calls this before WriteNavigation, although each of the two names the other's class; that works
// because StaticClass yields the native classes, which do not wait for their script to be written.
void WriteReachSpec()
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UReachSpec));
    // bPruned occupies a whole byte, unlike bForced below, which is a bit flag, so the two are
    // declared differently despite their similar names.
    XN_SCRIPT_MEMBER(W, UReachSpec, bPruned, T::Byte());
    XN_SCRIPT_MEMBER(W, UReachSpec, Distance, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, CollisionRadius, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, CollisionHeight, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, ReachFlags, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, MaxLandingVelocity, T::Int());
    XN_SCRIPT_BOOL(W, UReachSpec, bForced);
    // Start and End refer back to the points, which in turn list specs in their ReachSpecs arrays,
    // so the stored objects form cycles and are linked by reference.
    XN_SCRIPT_MEMBER(W, UReachSpec, Start, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, UReachSpec, End, T::Object(ANavigationPoint::StaticClass()));
    W.Finish();
}
} // namespace EngineScript
