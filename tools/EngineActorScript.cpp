// The engine package's actor class.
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
// Builds the script-side description of the engine's actor class, so that scripts and native code
// agree on its fields, functions, events and starting values. One class writer is carried through
// the whole body: properties go in first, then the natives scripts may call, then the events
// native code sends, then the default values, and closing the writer ends the work. The vector and
// rotator types come from the core package's description, which must be ready beforehand. The
// controller code later looks up some of these properties by name, so they have to be declared
// before it runs.
void WriteActor(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AActor));
    // The struct is created ahead of the properties because Region, further down, is typed by this
    // very object.
    UStruct* PointRegion = W.NewStruct("PointRegion");
    {
        // The size comes from the native struct itself, so the script layout follows FPointRegion
        // if that grows. The inner scope ends this writer before the struct is used as a property
        // type.
        FScriptStructWriter R(PointRegion, (INT)sizeof(FPointRegion));
        XN_SCRIPT_MEMBER(R, FPointRegion, Zone, T::Object(AZoneInfo::StaticClass()));
        XN_SCRIPT_MEMBER(R, FPointRegion, iLeaf, T::Int());
        // A script byte holds 0 to 255, so zone numbers above that cannot be expressed through
        // this member.
        XN_SCRIPT_MEMBER(R, FPointRegion, ZoneNumber, T::Byte());
        R.Finish();
    }
    XN_SCRIPT_MEMBER(W, AActor, Physics, T::Byte());
    // The value is one of the ROLE constants; script sees it as a plain byte, and the default
    // given near the end is ROLE_Authority.
    XN_SCRIPT_MEMBER(W, AActor, Role, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, RemoteRole, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, DrawType, T::Byte());
    XN_SCRIPT_BOOL(W, AActor, bStatic);
    XN_SCRIPT_BOOL(W, AActor, bHidden);
    XN_SCRIPT_BOOL(W, AActor, bNoDelete);
    // Transient, because pending deletion is a state of the running game and must not come back
    // from a saved actor.
    XN_SCRIPT_BOOL(W, AActor, bDeleteMe, PF_Transient);
    XN_SCRIPT_BOOL(W, AActor, bTimerLoop);
    XN_SCRIPT_BOOL(W, AActor, bWorldGeometry);
    XN_SCRIPT_BOOL(W, AActor, bAcceptsProjectors);
    XN_SCRIPT_BOOL(W, AActor, bLateStatic);
    XN_SCRIPT_BOOL(W, AActor, bIgnoreSpawnTag);
    XN_SCRIPT_BOOL(W, AActor, bMovable);
    XN_SCRIPT_BOOL(W, AActor, bShouldBaseAtStartup);
    XN_SCRIPT_BOOL(W, AActor, bCollideActors);
    XN_SCRIPT_BOOL(W, AActor, bCollideWorld);
    XN_SCRIPT_BOOL(W, AActor, bBlockActors);
    XN_SCRIPT_BOOL(W, AActor, bBlockPlayers);
    XN_SCRIPT_BOOL(W, AActor, bStaticProjTarget);
    XN_SCRIPT_BOOL(W, AActor, bProjTarget);
    XN_SCRIPT_BOOL(W, AActor, bSeeThrough);
    XN_SCRIPT_BOOL(W, AActor, bShootThrough);
    XN_SCRIPT_BOOL(W, AActor, bCorona);
    XN_SCRIPT_BOOL(W, AActor, bDrawWithOwner);
    XN_SCRIPT_BOOL(W, AActor, bHiddenFromOwner);
    XN_SCRIPT_BOOL(W, AActor, bRenderable);
    XN_SCRIPT_BOOL(W, AActor, m_bNoBulletDamageEvent);
    XN_SCRIPT_BOOL(W, AActor, bTurnToFocus);
    XN_SCRIPT_BOOL(W, AActor, bInterpolating);
    XN_SCRIPT_BOOL(W, AActor, bIgnoreOutOfWorld);
    XN_SCRIPT_BOOL(W, AActor, bRotateToDesired);
    XN_SCRIPT_BOOL(W, AActor, bSkipBeginPlay);
    XN_SCRIPT_BOOL(W, AActor, bTurningToDesired);
    XN_SCRIPT_BOOL(W, AActor, bDestroyOnTick);
    XN_SCRIPT_BOOL(W, AActor, bQuietDestroy);
    XN_SCRIPT_BOOL(W, AActor, bKeepInActorList);
    XN_SCRIPT_BOOL(W, AActor, bHiddenUnavailable);
    XN_SCRIPT_BOOL(W, AActor, bDestroyWhenUnavailable);
    XN_SCRIPT_BOOL(W, AActor, bHasSoftBody);
    XN_SCRIPT_MEMBER(W, AActor, LastRenderTime, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, TimerRate, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, TimerCounter, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, LifeSpan, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, DrawScale, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, CollisionRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, CollisionHeight, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, LightBrightness, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, LightRadius, T::Float());
    // The class refers to itself here. That works while it is still being written, because
    // StaticClass gives the class object and does not need its property list to be complete.
    XN_SCRIPT_MEMBER(W, AActor, Owner, T::Object(AActor::StaticClass()));
    // This is the level's info actor, while XLevel below is the level object itself; the two have
    // unrelated classes and cannot stand in for each other.
    XN_SCRIPT_MEMBER(W, AActor, Level, T::Object(ALevelInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Instigator, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Base, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, PhysicsVolume, T::Object(APhysicsVolume::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Mesh, T::Object(UMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, StaticMesh, T::Object(UStaticMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Brush, T::Object(UModel::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, AntiPortal, T::Object(UConvexVolume::StaticClass()));
    // Typed as a material, not a texture, so script may assign any kind of material despite the
    // member's name. Skins follows the same rule for its elements.
    XN_SCRIPT_MEMBER(W, AActor, Texture, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Tag, T::Name());
    XN_SCRIPT_MEMBER(W, AActor, AttachTag, T::Name());
    XN_SCRIPT_MEMBER(W, AActor, AttachmentBone, T::Name());
    // The three array members give the type of one element; the number of elements varies at run
    // time, unlike LightGroups, whose count of 2 is fixed in its declaration.
    XN_SCRIPT_ARRAY(W, AActor, Touching, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, AActor, Attached, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, AActor, Skins, T::Object(UMaterial::StaticClass()));
    // Uses the struct finished at the top of the function; moving this above that block would
    // leave it without a type.
    XN_SCRIPT_MEMBER(W, AActor, Region, T::Struct(PointRegion));
    // PlayerCalcView finds Location and Rotation by these exact names in this class and copies 12
    // bytes for each, that is three 4-byte components. Renaming either one, or changing its type,
    // breaks the player's camera script.
    XN_SCRIPT_MEMBER(W, AActor, Location, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, AActor, Rotation, T::Struct(Core.Rotator));
    XN_SCRIPT_MEMBER(W, AActor, Velocity, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, AActor, Acceleration, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, AActor, DrawScale3D, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, AActor, RotationRate, T::Struct(Core.Rotator));
    XN_SCRIPT_MEMBER(W, AActor, DesiredRotation, T::Struct(Core.Rotator));
    XN_SCRIPT_MEMBER(W, AActor, MaxLights, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightType, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightEffect, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightHue, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightSaturation, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightPeriod, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightPhase, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, LightCone, T::Byte());
    XN_SCRIPT_BOOL(W, AActor, bLightIsDynamic);
    XN_SCRIPT_BOOL(W, AActor, bLightNotBaked);
    // Sixteen bits, stored as their two bytes (the low first).
    W.Prop("LightGroups", STRUCT_OFFSET(AActor, LightGroups), T::Byte(), 2);
    // Never stored; the reference keeps the actor's instance through collections.
    XN_SCRIPT_MEMBER(W, AActor, MeshInstance, T::Object(UMeshInstance::StaticClass()), 1, PF_Transient);
    XN_SCRIPT_MEMBER(W, AActor, SavedAnimInfo, T::Object(UKvAnimInfo::StaticClass()));
    // Transient because it points at the level the actor is living in now, which is a fact of the
    // running game and not of the stored actor.
    XN_SCRIPT_MEMBER(W, AActor, XLevel, T::Object(ULevel::StaticClass()), 1, PF_Transient);
    XN_SCRIPT_BOOL(W, AActor, bActorLight);
    XN_SCRIPT_BOOL(W, AActor, bDirectional);
    // Declared with the collision parameters' class, so an object of that class or of one derived
    // from it fits.
    XN_SCRIPT_MEMBER(W, AActor, KarmaParams, T::Object(UKarmaParamsCollision::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, AudibleRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, RollOffSaturation, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, RollOffTransition, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, RollOffInaudible, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, CoronaBrightness, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, MinCoronaSize, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, MaxCoronaSize, T::Float());
    XN_SCRIPT_BOOL(W, AActor, bDirectionalCorona);
    XN_SCRIPT_MEMBER(W, AActor, ForceType, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, ForceRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, ForceScale, T::Float());
    XN_SCRIPT_MEMBER(W, AActor, m_iPlanningFloor, T::Int());
    XN_SCRIPT_MEMBER(W, AActor, m_iPlanningFloor2, T::Int());
    XN_SCRIPT_MEMBER(W, AActor, m_u8PlanningYaw, T::Byte());

    // Short names for the two classes that the parameter lists and the event table below use
    // repeatedly.
    UClass* Actor = AActor::StaticClass();
    UClass* Pawn = APawn::StaticClass();
    // Only the class is required, and it is limited to actor classes. A call such as
    // Spawn(SomeClass) leaves the other five arguments out, so the native has to cope with each of
    // them missing. The parameter order is the order in which the native reads its arguments from
    // the script, so it must match the native's own.
    W.Function("Spawn",
               {{"SpawnClass", T::ClassOf(Actor)},
                {"SpawnOwner", T::Object(Actor), P::Optional},
                {"SpawnTag", T::Name(), P::Optional},
                {"SpawnLocation", T::Struct(Core.Vector), P::Optional},
                {"SpawnRotation", T::Struct(Core.Rotator), P::Optional},
                {"bNoCollisionFail", T::Bool(), P::Optional},
                {"ReturnValue", T::Object(Actor), P::Return}},
               nullptr, FUNC_Native, NativeSpawn);
    // The animation natives the sample pawns' scripts call.
    W.Function("PlayAnim",
               {{"Sequence", T::Name()}, {"Rate", T::Float(), P::Optional}, {"TweenTime", T::Float(), P::Optional},
                {"Channel", T::Int(), P::Optional}},
               nullptr, FUNC_Native, 259);
    // No native number is given, unlike PlayAnim with its 259, so this one takes the writer's
    // default. Everything after the stage may be omitted.
    W.Function("AnimBlendParams",
               {{"Stage", T::Int()}, {"BlendAlpha", T::Float(), P::Optional}, {"InTime", T::Float(), P::Optional},
                {"OutTime", T::Float(), P::Optional}, {"BoneName", T::Name(), P::Optional}},
               nullptr, FUNC_Native);
    // The actor iterator the sample mission's game walks its zones with.
    W.Function("AllActors",
               {{"BaseClass", T::ClassOf(Actor)}, {"Actor", T::Object(Actor), P::Out},
                {"MatchTag", T::Name(), P::Optional}},
               nullptr, FUNC_Native, NativeAllActors);
    // The sound natives the sample script calls.
    UClass* Sound = USound::StaticClass();
    // Both arguments are required and nothing is returned, so a script that wants to know whether
    // the sound runs has to ask IsPlayingSound.
    W.Function("PlaySound", {{"Sound", T::Object(Sound)}, {"Slot", T::Byte()}}, nullptr, FUNC_Native, NativePlaySound);
    W.Function("AddSoundBank", {{"BankName", T::Str()}, {"Mode", T::Byte()}}, nullptr, FUNC_Native,
               NativeAddSoundBank);
    // The actor is passed explicitly, so a script can ask about a sound on an actor other than
    // itself.
    W.Function("IsPlayingSound",
               {{"Actor", T::Object(Actor)}, {"Sound", T::Object(Sound)}, {"ReturnValue", T::Bool(), P::Return}},
               nullptr, FUNC_Native, NativeIsPlayingSound);
    // The flag is declared as an int although its name reads like a bool; a caller must pass an
    // int, and the result is an int as well.
    W.Function("PlayMusic",
               {{"Music", T::Object(Sound)}, {"bForce", T::Int()}, {"ReturnValue", T::Int(), P::Return}}, nullptr,
               FUNC_Native);
    // The latent wait.
    W.Function("Sleep", {{"Seconds", T::Float()}}, nullptr, FUNC_Native, 256);
    // The game's singletons.
    W.Function("GetMissionDescription",
               {{"ReturnValue", T::Object(UKvMissionDescription::StaticClass()), P::Return}}, nullptr, FUNC_Native,
               NativeGetMissionDescription);
    // Typed by the abstract manager class, so scripts needing a particular game's manager have to
    // cast the result.
    W.Function("GetGameManager", {{"ReturnValue", T::Object(UKvAbstractGameManager::StaticClass()), P::Return}},
               nullptr, FUNC_Native, NativeGetGameManager);
    // The animation a channel of the actor's mesh plays: sequence, frame and
    // rate.
    W.Function("GetAnimParams",
               {{"Channel", T::Int()},
                {"OutSeqName", T::Name(), P::Out},
                {"OutAnimFrame", T::Float(), P::Out},
                {"OutAnimRate", T::Float(), P::Out}},
               nullptr, FUNC_Native);

    // What native code sends every actor, with one object or no parameter.
    FEvents Event{W, Options.bNativeEvents};
    // Pairs each event's name with the class of its single argument, so that events differing only
    // in these two things share one declaration.
    const std::pair<const char*, UClass*> ObjectEvents[] = {
        {"ZoneChange", AZoneInfo::StaticClass()},
        {"PhysicsVolumeChange", APhysicsVolume::StaticClass()},
        {"ActorEntered", Actor},
        {"ActorLeaving", Actor},
        {"ActorEnteredVolume", Actor},
        {"ActorLeavingVolume", Actor},
        {"PawnEnteredVolume", Pawn},
        {"PawnLeavingVolume", Pawn},
        {"Touch", Actor},
        {"UnTouch", Actor},
        {"Bump", Actor},
        {"LostChild", Actor},
        {"GainedChild", Actor},
        {"Attach", Actor},
        {"Detach", Actor},
    };
    // The argument is called Other in each case. The first row, for example, becomes
    // ZoneChange(Other), with Other a zone info, and the ninth becomes Touch(Other), with Other an
    // actor.
    for (const auto& E : ObjectEvents)
        Event(E.first, {{"Other", T::Object(E.second)}});
    // These carry no arguments. When native events are off, the controller class gives
    // PreBeginPlay and Destroyed bodies of its own, which add it to and remove it from the level's
    // list, so the two names must stay the same in both places.
    for (const char* Name : {"BaseChange", "Destroyed", "PreBeginPlay", "BeginPlay", "PostBeginPlay",
                             "PostNetBeginPlay", "SaveAndResetData", "SetInitialState", "EndState", "Timer",
                             "PostLoadGame", "Reset"})
        Event(Name);
    Event("Tick", {{"DeltaTime", T::Float()}});
    Event("AnimEnd", {{"Channel", T::Int()}});
    // The movement steps'.
    for (const char* Name : {"Falling", "FellOutOfWorld", "EndedRotation"})
        Event(Name);
    Event("PostTouch", {{"Other", T::Object(Actor)}});
    // The normal comes before the actor that was hit. The controller's NotifyHitWall starts with
    // the same two arguments in the same order, but also returns a bool.
    Event("HitWall", {{"HitNormal", T::Struct(Core.Vector)}, {"Wall", T::Object(Actor)}});
    Event("Landed", {{"HitNormal", T::Struct(Core.Vector)}});

    // Adds further functions to the same class through the same writer, so it has to run before
    // the writer is finished.
    DeclareGameNatives(W);
    // Starting values for every actor class that does not set its own. Flags such as bMovable and
    // bCollideWorld are not set here, which is why the scout's class turns both on for itself.
    W.Defaults<AActor>().Role = ROLE_Authority;
    // The uniform scale and the per-axis scale multiply, so both must be one for an actor to
    // appear at its natural size; a zero in either would flatten or hide it.
    W.Defaults<AActor>().DrawScale = 1.0f;
    W.Defaults<AActor>().DrawScale3D = FVector(1, 1, 1);
    W.Defaults<AActor>().bKeepInActorList = 1;
    // Every actor and light in the first light group, lit by up to four
    // lights (as many as the device takes).
    W.Defaults<AActor>().LightGroups = 1;
    // Stored in a byte, so the limit must stay within 0 to 255. The light group value of 1 set
    // just above lies in its two bytes as 1 and 0.
    W.Defaults<AActor>().MaxLights = 4;
    // Must stay last: the properties, functions and defaults above all go through this writer, and
    // this call completes the class.
    W.Finish();
}
} // namespace EngineScript
