#include "tools/EnginePackage.h"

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
#include "menu/XnKvZolvaInteraction.h"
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

namespace
{
using T = FScriptType;
using P = FScriptParm;

// Native numbers the script bodies call.
constexpr INT NativeSpawn = 278;
constexpr INT NativeAllActors = 304;
constexpr INT NativeNotEqualObject = 119, NativeEqualObject = 114;
constexpr INT NativeGotoState = 113;
constexpr INT NativeEqualInts = 154;
constexpr INT NativeNotEqualInts = 155, NativeLessEqualInts = 152, NativeSubtractInts = 147;
constexpr INT NativeMoveTo = 500, NativeMoveToward = 502;
constexpr INT NativeUpdateMoverPath = 2230;
constexpr INT NativePlaySound = 264;
constexpr INT NativeAddSoundBank = 2716, NativeIsPlayingSound = 2703;
constexpr INT NativeAddController = 529;
constexpr INT NativeRemoveController = 530;
constexpr INT NativeConcat = 112;
constexpr INT NativeComplementEqualStr = 124;
constexpr INT NativeInStr = 126;
constexpr INT NativeLeft = 128;
constexpr INT NativeLessInt = 150;
constexpr INT NativeAddInts = 146;
constexpr INT NativeLoadConfig = 1010;
constexpr INT NativeGetMissionDescription = 1302;
constexpr INT NativeGetGameManager = 2632;
constexpr INT NativeItoa = 1227;
constexpr INT NativeScaleVector = 213, NativeAddVectors = 215, NativeAddRotators = 316;
constexpr INT NativeVectorSize = 225;
constexpr INT NativeSubtractVectors = 216, NativeDotVectors = 219, NativeCrossVectors = 220;
constexpr INT NativeGreaterFloats = 177, NativeXorBools = 131;
constexpr INT NativeMultiplyFloats = 171, NativeAddFloats = 174, NativeSubtractFloats = 175;
constexpr INT NativePawnPossessedBy = 1882;

struct FCoreScript
{
    UStruct* Vector;
    UStruct* Rotator;
    UStruct* Color;
    UFunction* DynamicLoadObject;
};

// Object: the object header (native bytes), the math structs and the
// natives the engine's bodies call (numbered ones declared, as the check of
// loaded code wants every number called declared by its native class).
FCoreScript WriteCore()
{
    FCoreScript Core;
    FScriptClassWriter Object(XN_NATIVE_SCRIPT(UObject));
    // The header: native, never stored; its references give every object
    // its host alignment.
    XN_SCRIPT_MEMBER(Object, UObject, Outer, T::Object(UObject::StaticClass()), 1, PF_Native);
    XN_SCRIPT_MEMBER(Object, UObject, ObjectFlags, T::Int(), 1, PF_Native);
    XN_SCRIPT_MEMBER(Object, UObject, Name, T::Name(), 1, PF_Native);
    XN_SCRIPT_MEMBER(Object, UObject, Class, T::Object(UClass::StaticClass()), 1, PF_Native);
    auto Struct = [&](const char* Name, std::initializer_list<const char*> Members, FScriptType Type) {
        UStruct* S = Object.NewStruct(Name);
        FScriptStructWriter W(S, 0);
        for (const char* Member : Members)
            W.Prop(Member, -1, Type);
        W.Finish();
        return S;
    };
    Core.Vector = Struct("Vector", {"X", "Y", "Z"}, T::Float());
    Core.Rotator = Struct("Rotator", {"Pitch", "Yaw", "Roll"}, T::Int());
    Core.Color = Struct("Color", {"B", "G", "R", "A"}, T::Byte());
    Core.DynamicLoadObject = Object.Function(
        "DynamicLoadObject",
        {{"ObjectName", T::Str()}, {"ObjectClass", T::ClassOf(UObject::StaticClass())},
         {"MayFail", T::Bool(), P::Optional}, {"ReturnValue", T::Object(UObject::StaticClass()), P::Return}},
        nullptr, FUNC_Native);
    Object.Function("NotEqual_ObjectObject",
                    {{"A", T::Object(UObject::StaticClass())},
                     {"B", T::Object(UObject::StaticClass())},
                     {"ReturnValue", T::Bool(), P::Return}},
                    nullptr, FUNC_Native, NativeNotEqualObject);
    Object.Function("EqualEqual_ObjectObject",
                    {{"A", T::Object(UObject::StaticClass())},
                     {"B", T::Object(UObject::StaticClass())},
                     {"ReturnValue", T::Bool(), P::Return}},
                    nullptr, FUNC_Native, NativeEqualObject);
    // The string, comparison and configuration natives of the mission
    // description's, the sample game's and the mission controller's bodies.
    auto Binary = [&](const char* Name, FScriptType Operand, FScriptType Result, INT Number) {
        Object.Function(Name, {{"A", Operand}, {"B", Operand}, {"ReturnValue", Result, P::Return}}, nullptr,
                        FUNC_Native, Number);
    };
    Binary("Concat_StringString", T::Str(), T::Str(), NativeConcat);
    Binary("ComplementEqual_StringString", T::Str(), T::Bool(), NativeComplementEqualStr);
    Binary("InStr", T::Str(), T::Int(), NativeInStr);
    Binary("Less_IntInt", T::Int(), T::Bool(), NativeLessInt);
    Object.Function("Left", {{"S", T::Str()}, {"I", T::Int()}, {"ReturnValue", T::Str(), P::Return}}, nullptr,
                    FUNC_Native, NativeLeft);
    Object.Function("LoadConfig", {{"File", T::Str(), P::Optional}}, nullptr, FUNC_Native, NativeLoadConfig);
    Object.Function("Itoa", {{"I", T::Int()}, {"ReturnValue", T::Str(), P::Return}}, nullptr, FUNC_Native,
                    NativeItoa);
    Binary("EqualEqual_IntInt", T::Int(), T::Bool(), NativeEqualInts);
    // The sample mission's shots and wounds.
    Binary("NotEqual_IntInt", T::Int(), T::Bool(), NativeNotEqualInts);
    Binary("LessEqual_IntInt", T::Int(), T::Bool(), NativeLessEqualInts);
    Binary("Subtract_IntInt", T::Int(), T::Int(), NativeSubtractInts);
    Binary("Add_IntInt", T::Int(), T::Int(), NativeAddInts);
    // The vector, rotator and float arithmetic of the sample player's move.
    const FScriptType Vector = T::Struct(Core.Vector), Rotator = T::Struct(Core.Rotator);
    Binary("Add_VectorVector", Vector, Vector, NativeAddVectors);
    Binary("Add_RotatorRotator", Rotator, Rotator, NativeAddRotators);
    Binary("Add_FloatFloat", T::Float(), T::Float(), NativeAddFloats);
    Binary("Multiply_FloatFloat", T::Float(), T::Float(), NativeMultiplyFloats);
    // The swing test of the sample door's answer.
    Binary("Subtract_VectorVector", Vector, Vector, NativeSubtractVectors);
    Binary("Dot_VectorVector", Vector, T::Float(), NativeDotVectors);
    Binary("Cross_VectorVector", Vector, Vector, NativeCrossVectors);
    Binary("Greater_FloatFloat", T::Float(), T::Bool(), NativeGreaterFloats);
    // The sample command rose's label boxes.
    Binary("Subtract_FloatFloat", T::Float(), T::Float(), NativeSubtractFloats);
    Binary("XorXor_BoolBool", T::Bool(), T::Bool(), NativeXorBools);
    Object.Function("Multiply_FloatVector",
                    {{"A", T::Float()}, {"B", Vector}, {"ReturnValue", Vector, P::Return}}, nullptr, FUNC_Native,
                    NativeScaleVector);
    // The sample grenade's speed.
    Object.Function("VSize", {{"A", Vector}, {"ReturnValue", T::Float(), P::Return}}, nullptr, FUNC_Native,
                    NativeVectorSize);
    Object.Function("GotoState", {{"NewState", T::Name(), P::Optional}, {"Label", T::Name(), P::Optional}}, nullptr,
                    FUNC_Native, NativeGotoState);
    Object.Finish();
    return Core;
}

// Declares events, either as empty script bodies or as natives bound by name.
struct FEvents
{
    FScriptClassWriter& W;
    UBOOL bNative;
    void operator()(const char* Name, const std::vector<FScriptParm>& Parms = {}) const
    {
        W.Function(Name, Parms, nullptr, bNative ? (DWORD)FUNC_Native : 0u);
    }
};

void WriteActor(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AActor));
    UStruct* PointRegion = W.NewStruct("PointRegion");
    {
        FScriptStructWriter R(PointRegion, (INT)sizeof(FPointRegion));
        XN_SCRIPT_MEMBER(R, FPointRegion, Zone, T::Object(AZoneInfo::StaticClass()));
        XN_SCRIPT_MEMBER(R, FPointRegion, iLeaf, T::Int());
        XN_SCRIPT_MEMBER(R, FPointRegion, ZoneNumber, T::Byte());
        R.Finish();
    }
    XN_SCRIPT_MEMBER(W, AActor, Physics, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, Role, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, RemoteRole, T::Byte());
    XN_SCRIPT_MEMBER(W, AActor, DrawType, T::Byte());
    XN_SCRIPT_BOOL(W, AActor, bStatic);
    XN_SCRIPT_BOOL(W, AActor, bHidden);
    XN_SCRIPT_BOOL(W, AActor, bNoDelete);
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
    XN_SCRIPT_MEMBER(W, AActor, Owner, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Level, T::Object(ALevelInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Instigator, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Base, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, PhysicsVolume, T::Object(APhysicsVolume::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Mesh, T::Object(UMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, StaticMesh, T::Object(UStaticMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Brush, T::Object(UModel::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, AntiPortal, T::Object(UConvexVolume::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Texture, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Tag, T::Name());
    XN_SCRIPT_MEMBER(W, AActor, AttachTag, T::Name());
    XN_SCRIPT_MEMBER(W, AActor, AttachmentBone, T::Name());
    XN_SCRIPT_ARRAY(W, AActor, Touching, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, AActor, Attached, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, AActor, Skins, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AActor, Region, T::Struct(PointRegion));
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
    XN_SCRIPT_MEMBER(W, AActor, XLevel, T::Object(ULevel::StaticClass()), 1, PF_Transient);
    XN_SCRIPT_BOOL(W, AActor, bActorLight);
    XN_SCRIPT_BOOL(W, AActor, bDirectional);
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

    UClass* Actor = AActor::StaticClass();
    UClass* Pawn = APawn::StaticClass();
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
    W.Function("PlaySound", {{"Sound", T::Object(Sound)}, {"Slot", T::Byte()}}, nullptr, FUNC_Native, NativePlaySound);
    W.Function("AddSoundBank", {{"BankName", T::Str()}, {"Mode", T::Byte()}}, nullptr, FUNC_Native,
               NativeAddSoundBank);
    W.Function("IsPlayingSound",
               {{"Actor", T::Object(Actor)}, {"Sound", T::Object(Sound)}, {"ReturnValue", T::Bool(), P::Return}},
               nullptr, FUNC_Native, NativeIsPlayingSound);
    W.Function("PlayMusic",
               {{"Music", T::Object(Sound)}, {"bForce", T::Int()}, {"ReturnValue", T::Int(), P::Return}}, nullptr,
               FUNC_Native);
    // The latent wait.
    W.Function("Sleep", {{"Seconds", T::Float()}}, nullptr, FUNC_Native, 256);
    // The game's singletons.
    W.Function("GetMissionDescription",
               {{"ReturnValue", T::Object(UKvMissionDescription::StaticClass()), P::Return}}, nullptr, FUNC_Native,
               NativeGetMissionDescription);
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
    for (const auto& E : ObjectEvents)
        Event(E.first, {{"Other", T::Object(E.second)}});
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
    Event("HitWall", {{"HitNormal", T::Struct(Core.Vector)}, {"Wall", T::Object(Actor)}});
    Event("Landed", {{"HitNormal", T::Struct(Core.Vector)}});

    DeclareGameNatives(W);
    W.Defaults<AActor>().Role = ROLE_Authority;
    W.Defaults<AActor>().DrawScale = 1.0f;
    W.Defaults<AActor>().DrawScale3D = FVector(1, 1, 1);
    W.Defaults<AActor>().bKeepInActorList = 1;
    // Every actor and light in the first light group, lit by up to four
    // lights (as many as the device takes).
    W.Defaults<AActor>().LightGroups = 1;
    W.Defaults<AActor>().MaxLights = 4;
    W.Finish();
}

// The game types as the level info's script knows them: type, class, mode
// in the level's table (0: not listed), name, and what kind of game it is.
enum
{
    KIND_Squad = 1,
    KIND_Cooperative = 2,
    KIND_Adversarial = 4,
    KIND_TeamAdversarial = 8,
    KIND_Multiplayer = 16,
};
struct FSampleGameType
{
    BYTE Type;
    const char* Class;
    BYTE Mode;
    const char* Name;
    INT Kinds;
};
const FSampleGameType SampleGameTypes[] = {
    {1, "KvGame.KvStoryModeGame", 1, "Story", KIND_Squad},
    {2, "KvGame.KvPracticeModeGame", 1, "Practice", KIND_Squad},
    {3, "KvGame.KvCoopStoryModeGame", 2, "Co-op story", KIND_Squad | KIND_Cooperative | KIND_Multiplayer},
    {4, "KvGame.KvTerroristHuntGame", 1, "Terrorist hunt", 0},
    {5, "KvGame.KvCoopTerroristHuntGame", 2, "Co-op terrorist hunt", KIND_Cooperative | KIND_Multiplayer},
    {6, "KvGame.KvDeathMatch", 3, "Survival", KIND_Adversarial | KIND_Multiplayer},
    {7, "KvGame.KvTeamDeathMatchGame", 3, "Team survival", KIND_Adversarial | KIND_TeamAdversarial | KIND_Multiplayer},
    {8, "KvGame.KvSharpShooterGame", 3, "Sharpshooter", KIND_Adversarial | KIND_Multiplayer},
    {9, "KvGame.KvSharpShooterGameForSplitScreen", 0, "Split-screen sharpshooter", KIND_Adversarial},
    {10, "KvGame.KvTerroristHuntGameForSplitScreen", 0, "Split-screen terrorist hunt", 0},
    {11, "KvGame.KvPracticeModeGameForSplitScreen", 0, "Split-screen practice", KIND_Squad},
    {12, "KvGame.KvNoRules", 3, "No rules", KIND_Adversarial | KIND_Multiplayer},
};
const std::pair<const char*, INT> GameTypePredicates[] = {
    {"IsGameTypeSquad", KIND_Squad},
    {"IsGameTypeCooperative", KIND_Cooperative},
    {"IsGameTypeAdversarial", KIND_Adversarial},
    {"IsGameTypeTeamAdversarial", KIND_TeamAdversarial},
    {"IsGameTypeMultiplayer", KIND_Multiplayer},
};

// The level info's game-type events, bodies to come (WriteGameTypeEvents):
// the class, the game type of a class, the name, then the predicates.
std::vector<UFunction*> DeclareGameTypeEvents(FScriptClassWriter& W)
{
    const FScriptParm Type{"GameType", T::Byte()};
    std::vector<UFunction*> Events;
    Events.push_back(W.Function("GetGameTypeClassName", {Type, {"ReturnValue", T::Str(), P::Return}}));
    Events.push_back(W.Function("GetEKvGameTypeFromClassName",
                                {{"ClassName", T::Str()}, {"ReturnValue", T::Byte(), P::Return}}));
    Events.push_back(W.Function("GetGameNameLocalization", {Type, {"ReturnValue", T::Str(), P::Return}}));
    for (const auto& Predicate : GameTypePredicates)
    {
        std::vector<FScriptParm> Parms{Type};
        if (appStricmp(Predicate.first, "IsGameTypeMultiplayer") == 0)
            Parms.push_back({"Extra", T::Int()});
        Parms.push_back({"ReturnValue", T::Bool(), P::Return});
        Events.push_back(W.Function(Predicate.first, Parms));
    }
    return Events;
}

// A switch on the function's parameter (the byte "GameType", or the string
// "ClassName" for a value size of 0): Cases writes the cases (each with
// WriteCase), then the default returns what Default writes.
template <class FCases, class FDefault>
void WriteSwitchBody(UFunction* Function, BYTE ValueSize, FCases Cases, FDefault Default)
{
    FScriptAssembler A;
    A.Token(EX_Switch).Byte(ValueSize).Local(FindField<UProperty>(Function, ValueSize ? "GameType" : "ClassName"));
    Cases(A);
    A.Token(EX_Case).Word(0xFFFF);
    A.Return();
    Default(A);
    A.Return().Nothing(); // the closing return the compiler adds
    A.WriteTo(Function);
}

// One case: its value, then (unless it falls through) the answer returned.
template <class FValue, class FAnswer>
void WriteCase(FScriptAssembler& A, FValue Value, FAnswer Answer, bool bFallThrough = false)
{
    A.Token(EX_Case);
    const INT Next = A.Hole();
    Value(A);
    if (!bFallThrough)
    {
        A.Return();
        Answer(A);
    }
    A.Patch(Next, A.Here());
}

// The stand-in's answers: the class, type and name of each game type, and
// the predicates by the kinds (false, empty or 0 past the table).
void WriteGameTypeEvents(const std::vector<UFunction*>& Events)
{
    auto ByteValue = [](BYTE V) { return [V](FScriptAssembler& A) { A.Token(EX_ByteConst).Byte(V); }; };
    auto StrValue = [](const char* S) { return [S](FScriptAssembler& A) { A.Token(EX_StringConst).Str(S); }; };
    auto Empty = [](FScriptAssembler& A) { A.Token(EX_StringConst).Str(""); };
    WriteSwitchBody(
        Events[0], 1,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, ByteValue(Type.Type), StrValue(Type.Class));
        },
        Empty);
    WriteSwitchBody(
        Events[1], 0,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, StrValue(Type.Class), ByteValue(Type.Type));
        },
        ByteValue(0));
    WriteSwitchBody(
        Events[2], 1,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, ByteValue(Type.Type), StrValue(Type.Name));
        },
        Empty);
    for (size_t i = 0; i < std::size(GameTypePredicates); i++)
    {
        const INT Kind = GameTypePredicates[i].second;
        std::vector<BYTE> Types;
        for (const FSampleGameType& Type : SampleGameTypes)
            if (Type.Kinds & Kind)
                Types.push_back(Type.Type);
        WriteSwitchBody(
            Events[3 + i], 1,
            [&](FScriptAssembler& A) {
                for (size_t t = 0; t < Types.size(); t++)
                    WriteCase(A, ByteValue(Types[t]), [](FScriptAssembler& B) { B.Token(EX_True); },
                              t + 1 < Types.size());
            },
            [](FScriptAssembler& A) { A.Token(EX_False); });
    }
}

void WriteLevelInfo(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    FScriptClassWriter(XN_NATIVE_SCRIPT(AInfo)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(ABrush));
        XN_SCRIPT_MEMBER(W, ABrush, PortalActor, T::Object(AActor::StaticClass()));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(AVolume)).Finish();
    {
        // A level's physics: gravity and the limits of falling and walking.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(APhysicsVolume));
        XN_SCRIPT_MEMBER(W, APhysicsVolume, Priority, T::Int());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, GroundFriction, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, TerminalVelocity, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, FluidFriction, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, Gravity, T::Struct(Core.Vector));
        APhysicsVolume& Defaults = W.Defaults<APhysicsVolume>();
        Defaults.GroundFriction = 8.0f;
        Defaults.TerminalVelocity = 2500.0f;
        Defaults.FluidFriction = 0.3f;
        Defaults.Gravity = FVector(0, 0, -950);
        FEvents{W, Options.bNativeEvents}("PhysicsChangedFor", {{"Other", T::Object(AActor::StaticClass())}});
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(ADefaultPhysicsVolume)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AZoneInfo));
        XN_SCRIPT_BOOL(W, AZoneInfo, bTerrainZone);
        XN_SCRIPT_BOOL(W, AZoneInfo, bAltSoundZone);
        XN_SCRIPT_ARRAY(W, AZoneInfo, Oceans, T::Object(AEOceanInfo::StaticClass()));
        XN_SCRIPT_ARRAY(W, AZoneInfo, LightProjectors, T::Object(AKvLightProjector::StaticClass()));
        XN_SCRIPT_MEMBER(W, AZoneInfo, SkyZone, T::Object(AZoneInfo::StaticClass()));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(ASkyZoneInfo)).Finish();
    WriteWarpZoneScript();
    FScriptClassWriter(XN_NATIVE_SCRIPT(AAntiPortalActor)).Finish();
    // The game's scripted sequences derive from these.
    FScriptClassWriter(XN_NATIVE_SCRIPT(AKeypoint)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(AAIScript)).Finish();
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ALevelInfo));
    XN_SCRIPT_MEMBER(W, ALevelInfo, NetMode, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, HubStackDepth, T::Int());
    XN_SCRIPT_BOOL(W, ALevelInfo, bPathsRebuilt);
    XN_SCRIPT_BOOL(W, ALevelInfo, bBegunPlay);
    XN_SCRIPT_BOOL(W, ALevelInfo, bHighDetailMode);
    XN_SCRIPT_BOOL(W, ALevelInfo, bStartup);
    XN_SCRIPT_BOOL(W, ALevelInfo, bUseTrainingTextures);
    // The vision byte as one number (bit 6 bAllowPostRender), so that "SET
    // LevelInfo VisionFlags" switches vision.
    XN_SCRIPT_MEMBER(W, ALevelInfo, VisionFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TimeDilation, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, Brightness, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TimeSeconds, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, VoiceChatManager, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, Pauser, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, Game, T::Object(AGameInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, NavigationPointList, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_ActionSpotList, T::Object(AKvActionSpot::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, TerroristClasses, T::ClassOf(AActor::StaticClass()),
                     XN_SCRIPT_DIM(ALevelInfo, TerroristClasses));
    XN_SCRIPT_ARRAY(W, ALevelInfo, DeploymentZones, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, ALevelInfo, ScriptedControllers, T::Object(AController::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_DecalManager, T::Object(AActor::StaticClass()));
    // 64 masks of 64 bits: two script integers each.
    W.Prop("LinkedZones", STRUCT_OFFSET(ALevelInfo, LinkedZones), T::Int(), 2 * XN_SCRIPT_DIM(ALevelInfo, LinkedZones));
    XN_SCRIPT_MEMBER(W, ALevelInfo, SoundFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, ComputerName, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, EngineVersion, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, MinCompatibleVersion, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, DefaultGameClass, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, NextTravelURL, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TerroristClassNames, T::Str(), XN_SCRIPT_DIM(ALevelInfo, TerroristClassNames));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ActionState, T::Byte());
    XN_SCRIPT_BOOL(W, ALevelInfo, bLowFrameRate);
    XN_SCRIPT_BOOL(W, ALevelInfo, bVeryLowFrameRate);
    XN_SCRIPT_BOOL(W, ALevelInfo, bTravelItems);
    XN_SCRIPT_BOOL(W, ALevelInfo, bNoPrecachePass);
    // Set by a map whose player may give orders by voice.
    XN_SCRIPT_MEMBER(W, ALevelInfo, bTalkEnabled, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, ActivityState, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, SwitchCountdown, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, RenderFlags, T::Byte());
    using FGameTypeEntry = ALevelInfo::FGameTypeEntry;
    UStruct* Entry = W.NewStruct("GameTypeEntry");
    {
        FScriptStructWriter S(Entry, (INT)sizeof(FGameTypeEntry));
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, GameType, T::Byte());
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, GameMode, T::Byte());
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, Name, T::Str());
        S.Finish();
    }
    XN_SCRIPT_MEMBER(W, ALevelInfo, GameTypeTable, T::Struct(Entry), XN_SCRIPT_DIM(ALevelInfo, GameTypeTable));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ScopeBlurMask, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ScopeBlurAdd, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, MotionBlurIntensity, T::Int());
    XN_SCRIPT_MEMBER(W, ALevelInfo, EffectAmount, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, FloorTagLow, T::Int());
    XN_SCRIPT_MEMBER(W, ALevelInfo, FloorTagHigh, T::Int());
    HudLevelMembers(W);
    FEvents Event{W, Options.bNativeEvents};
    Event("ResetLevel", {{"bClearDynamic", T::Int()}, {"bResetOnly", T::Int()}});
    const std::vector<UFunction*> GameTypeEvents = DeclareGameTypeEvents(W);
    W.Defaults<ALevelInfo>().TimeDilation = 1.0f;
    // Zone ambient and light colours at their own strength.
    W.Defaults<ALevelInfo>().Brightness = 1.0f;
    // The world is drawn (the menus clear it while their pages are up).
    W.Defaults<ALevelInfo>().bAllowPostRender = 1;
    // The level's BSP model collides as the level info.
    W.Defaults<ALevelInfo>().bWorldGeometry = 1;
    // The game types the levels offer: the single-player ones (mode 1),
    // the cooperative and the adversarial ones.
    INT Row = 0;
    for (const FSampleGameType& Type : SampleGameTypes)
        if (Type.Mode)
        {
            FGameTypeEntry& Defaults = W.Defaults<ALevelInfo>().GameTypeTable[Row++];
            Defaults.GameType = Type.Type;
            Defaults.GameMode = Type.Mode;
            Defaults.Name = Type.Name;
        }
    W.Finish();
    WriteGameTypeEvents(GameTypeEvents);
}

void WriteGameInfo(const FEnginePackageOptions& Options)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AGameInfo));
    XN_SCRIPT_MEMBER(W, AGameInfo, GameType, T::Byte());
    XN_SCRIPT_MEMBER(W, AGameInfo, RadarRule, T::Byte());
    XN_SCRIPT_MEMBER(W, AGameInfo, GameReplicationInfo, T::Object(AGameReplicationInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AGameInfo, NumPlayers, T::Int());
    XN_SCRIPT_MEMBER(W, AGameInfo, MaxPlayers, T::Int());
    HudGameInfoMembers(W);
    FEvents Event{W, Options.bNativeEvents};
    UClass* PlayerController = APlayerController::StaticClass();
    Event("InitGame", {{"Options", T::Str()}, {"Error", T::Str(), P::Out}});
    Event("PostLogin", {{"NewPlayer", T::Object(PlayerController)}});
    Event("PreLogOut", {{"Exiting", T::Object(AController::StaticClass())}});
    Event("ResetRoundTime");
    Event("DetailChange");
    // Login spawns the player's controller and hands it back.
    FScriptAssembler Login;
    Login.Return().Native(NativeSpawn);
    Login.Token(EX_ObjectConst).Object(PlayerController);
    for (INT i = 0; i < 5; i++)
        Login.Nothing();
    Login.EndParms();
    Login.Return().Nothing(); // the closing return the compiler adds
    W.Function("Login",
               {{"Portal", T::Str()}, {"Options", T::Str()}, {"Error", T::Str(), P::Out},
                {"ReturnValue", T::Object(PlayerController), P::Return}},
               &Login);
    W.Finish();
}

// PlayerCalcView(out ViewActor, out CameraLocation, out CameraRotation): the
// camera is the view target's place and rotation, when there is one (the
// draw starts from the controller's own); viewing its own pawn, the
// controller looks out of the pawn's eyes (the place the game keeps for
// them) along the look: its own rotation turned by the pawn's look offset
// (the pawn's body turns only as it walks).
void WritePlayerCalcView(const FCoreScript& Core, FScriptClassWriter& W, const FEnginePackageOptions& Options)
{
    const std::vector<FScriptParm> Parms = {{"ViewActor", T::Object(AActor::StaticClass()), FScriptParm::Out},
                                            {"CameraLocation", T::Struct(Core.Vector), FScriptParm::Out},
                                            {"CameraRotation", T::Struct(Core.Rotator), FScriptParm::Out}};
    if (Options.bNativeEvents)
    {
        W.Function("PlayerCalcView", Parms, nullptr, FUNC_Native);
        return;
    }
    UFunction* Function = W.Function("PlayerCalcView", Parms, nullptr, 0);
    UProperty* ViewTarget = FindField<UProperty>(W.Class(), "ViewTarget");
    UProperty* Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    UProperty* LookOffset = FindField<UProperty>(APawn::StaticClass(), "RotationOffset");
    UProperty* EyeLocation = FindField<UProperty>(APawn::StaticClass(), "EyeLocation");
    UProperty* CameraRotation = FindField<UProperty>(Function, "CameraRotation");
    FScriptAssembler A;
    // if (ViewTarget != None)
    A.Token(EX_JumpIfNot);
    const INT NoTarget = A.Hole();
    A.Native(NativeNotEqualObject).Instance(ViewTarget).Token(EX_NoObject).EndParms();
    // ViewActor = ViewTarget; CameraLocation = ViewTarget.Location; CameraRotation = ViewTarget.Rotation;
    A.Let().Local(FindField<UProperty>(Function, "ViewActor")).Instance(ViewTarget);
    for (const char* Member : {"Location", "Rotation"})
    {
        A.Let().Local(FindField<UProperty>(Function, *(FString("Camera") + Member))).Token(EX_Context);
        A.Instance(ViewTarget).ContextMember(12, [&] { A.Instance(FindField<UProperty>(AActor::StaticClass(), Member)); });
    }
    // if (ViewTarget == Pawn)
    // {
    //     CameraLocation = Pawn.EyeLocation;
    //     CameraRotation = Rotation + Pawn.RotationOffset;
    // }
    A.Token(EX_JumpIfNot);
    const INT NotOwnPawn = A.Hole();
    A.Native(NativeEqualObject).Instance(ViewTarget).Instance(Pawn).EndParms();
    auto PawnMember = [&](UProperty* Member, BYTE Size) {
        A.Token(EX_Context).Instance(Pawn).ContextMember(Size, [&] { A.Instance(Member); });
    };
    A.Let().Local(FindField<UProperty>(Function, "CameraLocation"));
    PawnMember(EyeLocation, 12);
    A.Let().Local(CameraRotation).Native(NativeAddRotators).Instance(Rotation);
    PawnMember(LookOffset, 12);
    A.EndParms();
    A.Patch(NotOwnPawn, A.Here());
    A.Patch(NoTarget, A.Here());
    A.Return().Nothing();
    A.WriteTo(Function);
}

void WriteControllers(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(APawn));
        const FScriptType Vector = T::Struct(Core.Vector);
        XN_SCRIPT_MEMBER(W, APawn, PawnType, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, HealthState, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, bIsFiring, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, GrenadeThrowPhase, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, AnalogWalkRate, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, OldPhysics, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, MovementAnimReversed, T::Byte(), XN_SCRIPT_DIM(APawn, MovementAnimReversed));
        XN_SCRIPT_MEMBER(W, APawn, Team, T::Int());
        XN_SCRIPT_MEMBER(W, APawn, FriendTeamMask, T::Int());
        XN_SCRIPT_MEMBER(W, APawn, EnemyTeamMask, T::Int());
        XN_SCRIPT_BOOL(W, APawn, bIsWalking);
        XN_SCRIPT_BOOL(W, APawn, bWantsToCrouch);
        XN_SCRIPT_BOOL(W, APawn, bIsCrouched);
        XN_SCRIPT_BOOL(W, APawn, bTryToUncrouch);
        XN_SCRIPT_BOOL(W, APawn, bCanCrouch);
        XN_SCRIPT_BOOL(W, APawn, bSlowedForArrival);
        XN_SCRIPT_BOOL(W, APawn, bCanJump);
        XN_SCRIPT_BOOL(W, APawn, bCanWalk);
        XN_SCRIPT_BOOL(W, APawn, bCanFly);
        XN_SCRIPT_BOOL(W, APawn, bCanClimbLadders);
        XN_SCRIPT_BOOL(W, APawn, bFreeFlight);
        XN_SCRIPT_BOOL(W, APawn, bSimulateGravity);
        XN_SCRIPT_BOOL(W, APawn, bKeepVelocity);
        XN_SCRIPT_BOOL(W, APawn, bCanWalkOffLedges);
        XN_SCRIPT_BOOL(W, APawn, bIsPeeking);
        XN_SCRIPT_BOOL(W, APawn, bPeekLeft);
        XN_SCRIPT_BOOL(W, APawn, bIsPlayer);
        XN_SCRIPT_BOOL(W, APawn, bPawnTickEnabled);
        XN_SCRIPT_BOOL(W, APawn, bAnchorSearchFailed);
        XN_SCRIPT_MEMBER(W, APawn, DesiredSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MaxDesiredSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AvgPhysicsTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, UncrouchTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, GroundSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, OldRotYaw, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MovementBlendTime, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AirSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, LadderSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AccelRate, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, JumpSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, AirControl, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, WalkSpeedFactor, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, MaxFallSpeed, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, SightRadius, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, PeripheralVision, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, CrouchHeight, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, CrouchRadius, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, StandPrePivotZ, T::Float());
        XN_SCRIPT_MEMBER(W, APawn, Controller, T::Object(AController::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, PawnReplicationInfo, T::Object(AKvPawnReplicationInfo::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, OnLadder, T::Object(ALadderVolume::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, MovementAnims, T::Name(), XN_SCRIPT_DIM(APawn, MovementAnims));
        XN_SCRIPT_MEMBER(W, APawn, TurnLeftAnim, T::Name());
        XN_SCRIPT_MEMBER(W, APawn, TurnRightAnim, T::Name());
        XN_SCRIPT_MEMBER(W, APawn, OldAcceleration, Vector);
        XN_SCRIPT_BOOL(W, APawn, bAnimateMovement);
        XN_SCRIPT_BOOL(W, APawn, bWeaponSlung);
        XN_SCRIPT_BOOL(W, APawn, bWeaponRaised);
        XN_SCRIPT_BOOL(W, APawn, bCheckWeaponBlocked);
        XN_SCRIPT_BOOL(W, APawn, bTurningRight);
        XN_SCRIPT_BOOL(W, APawn, bTurningLeft);
        XN_SCRIPT_BOOL(W, APawn, bWasCrouched);
        XN_SCRIPT_BOOL(W, APawn, bWasWalking);
        XN_SCRIPT_BOOL(W, APawn, bWasOnGround);
        XN_SCRIPT_BOOL(W, APawn, bMovementAnimsReady);
        XN_SCRIPT_BOOL(W, APawn, bMoveWhileSpecialAnim);
        XN_SCRIPT_MEMBER(W, APawn, EngineWeapon, T::Object(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, PendingWeapon, T::Object(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, APawn, EyeLocation, Vector);
        XN_SCRIPT_MEMBER(W, APawn, RotationOffset, T::Struct(Core.Rotator));
        // The team member's name (the HUD's panels).
        XN_SCRIPT_MEMBER(W, APawn, CharacterName, T::Str());
        XN_SCRIPT_MEMBER(W, APawn, Visibility, T::Byte());
        XN_SCRIPT_BOOL(W, APawn, bLOSHearing);
        XN_SCRIPT_BOOL(W, APawn, bSameZoneHearing);
        XN_SCRIPT_BOOL(W, APawn, bAdjacentZoneHearing);
        XN_SCRIPT_BOOL(W, APawn, bMuffledHearing);
        XN_SCRIPT_MEMBER(W, APawn, TravellingActors, T::Object(AActor::StaticClass()),
                         XN_SCRIPT_DIM(APawn, TravellingActors));
        XN_SCRIPT_MEMBER(W, APawn, GrenadeEffectType, T::Byte());
        XN_SCRIPT_MEMBER(W, APawn, GrenadeEffectTime, T::Float());
        XN_SCRIPT_BOOL(W, APawn, bFlashPending);
        XN_SCRIPT_MEMBER(W, APawn, FootStepMaterial, T::Object(UMaterial::StaticClass()));
        // A pawn ticks unless its script switches it off; it may go at the
        // speed it is asked for.
        W.Defaults<APawn>().bPawnTickEnabled = 1;
        W.Defaults<APawn>().MaxDesiredSpeed = 1.0f;
        W.Defaults<APawn>().DesiredSpeed = 1.0f;
        W.Defaults<APawn>().WalkSpeedFactor = 1.0f;
        // Others see it as they see any pawn.
        W.Defaults<APawn>().Visibility = 128;
        FEvents Event{W, Options.bNativeEvents};
        // Possession by a controller.
        W.Function("PawnPossessedBy", {{"NewController", T::Object(AController::StaticClass())}}, nullptr,
                   FUNC_Native, NativePawnPossessedBy);
        Event("StartCrouch", {{"HeightAdjust", T::Float()}});
        Event("EndCrouch", {{"HeightAdjust", T::Float()}});
        Event("EndClimbLadder", {{"Ladder", T::Object(ALadderVolume::StaticClass())}});
        W.Finish();
    }
    {
        // Path building's scout: placed and moved about the level.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AScout));
        W.Defaults<AScout>().bMovable = 1;
        W.Defaults<AScout>().bCollideWorld = 1;
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AController));
        XN_SCRIPT_MEMBER(W, AController, MoveResult, T::Byte());
        // The fire button, held by the player's key bindings.
        XN_SCRIPT_MEMBER(W, AController, bFire, T::Byte(), 1, PF_Input);
        XN_SCRIPT_BOOL(W, AController, bIsPlayer);
        XN_SCRIPT_BOOL(W, AController, bHearNoises);
        XN_SCRIPT_MEMBER(W, AController, FieldOfView, T::Float());
        XN_SCRIPT_MEMBER(W, AController, Pawn, T::Object(APawn::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, nextController, T::Object(AController::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, Enemy, T::Object(APawn::StaticClass()));
        XN_SCRIPT_MEMBER(W, AController, Target, T::Object(AActor::StaticClass()));
        W.Function("AddController", {}, nullptr, FUNC_Native, NativeAddController);
        W.Function("RemoveController", {}, nullptr, FUNC_Native, NativeRemoveController);
        // The latent move to a point.
        W.Function("MoveTo",
                   {{"NewDestination", T::Struct(Core.Vector)},
                    {"ViewFocus", T::Object(AActor::StaticClass()), P::Optional},
                    {"Speed", T::Float(), P::Optional},
                    {"bShouldWalk", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, NativeMoveTo);
        // The latent move to an actor.
        W.Function("MoveToward",
                   {{"NewTarget", T::Object(AActor::StaticClass())},
                    {"ViewFocus", T::Object(AActor::StaticClass()), P::Optional},
                    {"Speed", T::Float(), P::Optional},
                    {"DestinationOffset", T::Float(), P::Optional},
                    {"bUseStrafing", T::Bool(), P::Optional},
                    {"bShouldWalk", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, NativeMoveToward);
        FEvents MoveEvent{W, Options.bNativeEvents};
        MoveEvent("NotifyLanded", {{"HitNormal", T::Struct(Core.Vector)}, {"ReturnValue", T::Bool(), P::Return}});
        MoveEvent("NotifyHitWall", {{"HitNormal", T::Struct(Core.Vector)},
                                    {"Wall", T::Object(AActor::StaticClass())},
                                    {"ReturnValue", T::Bool(), P::Return}});
        if (!Options.bNativeEvents)
        {
            // A controller is in the level's list from before play begins
            // until it is destroyed.
            for (auto [Event, Native] : {std::pair("PreBeginPlay", NativeAddController),
                                         std::pair("Destroyed", NativeRemoveController)})
            {
                FScriptAssembler Body;
                Body.Native(Native).EndParms();
                Body.Return().Nothing();
                W.Function(Event, {}, &Body);
            }
        }
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AAIController));
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UPlayerInput));
        FEvents Event{W, Options.bNativeEvents};
        Event("PlayerInput", {{"DeltaTime", T::Float()}});
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(APlayerController));
    XN_SCRIPT_MEMBER(W, APlayerController, ShowFlags, T::Int());
    XN_SCRIPT_MEMBER(W, APlayerController, RenderMode, T::Int());
    // The turn and look rates the pad's right stick writes and the mouse
    // adds to; the move inputs the pads fill (found by name) and the move
    // reads. The sideways one is also the key bindings' strafe axis, so it is
    // an input: read as a rate and cleared after every player tick.
    XN_SCRIPT_MEMBER(W, APlayerController, aTurn, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aLookUp, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aForward, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, aStrafe, T::Float(), 1, PF_Input);
    // The key bindings' other inputs (the fire button is the controller's):
    // the keyboard's forward axis, the mouse's axes and the counts of their
    // moves, and the run button.
    XN_SCRIPT_MEMBER(W, APlayerController, aBaseY, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, aMouseX, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, aMouseY, T::Float(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, bXAxis, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, bYAxis, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, m_bPlayerRun, T::Byte(), 1, PF_Input);
    XN_SCRIPT_MEMBER(W, APlayerController, DefaultFOV, T::Float());
    XN_SCRIPT_MEMBER(W, APlayerController, DesiredFOV, T::Float());
    // The broken variant declares "Player" where the next member lies and
    // leaves that member out.
    if (Options.bMovedPlayer)
        W.Prop("Player", STRUCT_OFFSET(APlayerController, AimTarget), T::Object(UPlayer::StaticClass()));
    else
    {
        XN_SCRIPT_MEMBER(W, APlayerController, Player, T::Object(UPlayer::StaticClass()));
        XN_SCRIPT_MEMBER(W, APlayerController, AimTarget, T::Object(APawn::StaticClass()));
    }
    XN_SCRIPT_MEMBER(W, APlayerController, ViewTarget, T::Object(AActor::StaticClass()));
    // The player's HUD, which the game's script spawns for it.
    XN_SCRIPT_MEMBER(W, APlayerController, PlayerHUD, T::Object(AHUD::StaticClass()));
    // The game's replicated state as this player sees it.
    XN_SCRIPT_MEMBER(W, APlayerController, GameReplicationInfo, T::Object(AGameReplicationInfo::StaticClass()));
    UProperty* PlayerInput =
        XN_SCRIPT_MEMBER(W, APlayerController, PlayerInput, T::Object(UPlayerInput::StaticClass()));
    FEvents Event{W, Options.bNativeEvents};
    if (Options.bNativeEvents)
        Event("InitInputSystem");
    else
    {
        // InitInputSystem makes the player's input object, so that the
        // level reads the player's input every frame.
        FScriptAssembler Init;
        Init.Let().Instance(PlayerInput).Token(EX_New).Nothing().Nothing().Nothing();
        Init.Token(EX_ObjectConst).Object(UPlayerInput::StaticClass());
        Init.Return().Nothing();
        W.Function("InitInputSystem", {}, &Init);
    }
    Event("InitMultiPlayerOptions");
    Event("RefreshPlayerEquipment");
    WritePlayerCalcView(Core, W, Options);
    Event("PlayerTick", {{"DeltaTime", T::Float()}});
    Event("PlayerMove", {{"DeltaTime", T::Float()}});
    // Native code offers every sound a player may hear through this.
    W.Function("ClientHearSound",
               {{"Actor", T::Object(AActor::StaticClass())},
                {"S", T::Object(USound::StaticClass())},
                {"Slot", T::Byte()}},
               nullptr, FUNC_Native);
    W.Defaults<APlayerController>().bIsPlayer = 1;
    // A view 90 degrees wide, not zoomed.
    W.Defaults<APlayerController>().FieldOfView = W.Defaults<APlayerController>().DefaultFOV =
        W.Defaults<APlayerController>().DesiredFOV = 90.0f;
    // The lit view of actors, static meshes, terrain, coronas (those of the
    // leaves seen too) and the BSP.
    W.Defaults<APlayerController>().RenderMode = 5;
    W.Defaults<APlayerController>().ShowFlags = 0x4 | 0x8 | 0x4000 | 0x8000 | 0x40000 | 0x400000 | 0x2000000;
    W.Finish();
}

// AddInteraction(ClassKey, optional AttachTo): loads the class the key
// names, makes an interaction of it, attaches it to the viewport given,
// makes this master its master, appends it to the global interactions and
// returns it; None when the class does not load.
FScriptAssembler AddInteractionBody(const FCoreScript& Core, UFunction* Function, UClass* Master)
{
    UProperty* Name = FindField<UProperty>(Function, "InteractionName");
    UProperty* AttachTo = FindField<UProperty>(Function, "AttachTo");
    UProperty* NewClass = FindField<UProperty>(Function, "NewClass");
    UProperty* NewInteraction = FindField<UProperty>(Function, "NewInteraction");
    UProperty* Globals = FindField<UProperty>(Master, "GlobalInteractions");
    UClass* Interaction = UInteraction::StaticClass();

    FScriptAssembler A;
    A.Let().Local(NewClass).Token(EX_MetaCast).Object(Interaction);
    A.Token(EX_FinalFunction).Object(Core.DynamicLoadObject).Local(Name);
    A.Token(EX_ObjectConst).Object(UClass::StaticClass()).Nothing().EndParms();

    A.Token(EX_JumpIfNot);
    const INT Fail = A.Hole();
    A.Native(NativeNotEqualObject).Local(NewClass).Token(EX_NoObject).EndParms();

    A.Let().Local(NewInteraction).Token(EX_New).Nothing().Nothing().Nothing().Local(NewClass);
    auto SetMember = [&](const char* Member) -> FScriptAssembler& {
        return A.Let().Token(EX_Context).Local(NewInteraction).ContextMember(
            8, [&] { A.Instance(FindField<UProperty>(Interaction, Member)); });
    };
    SetMember("ViewportOwner").Local(AttachTo);
    SetMember("Master").Token(EX_Self);
    A.Let().Token(EX_DynArrayElement).Token(EX_DynArrayLength).Instance(Globals).Instance(Globals).Local(NewInteraction);
    A.Return().Local(NewInteraction);
    A.Patch(Fail, A.Here());
    A.Return().Token(EX_NoObject);
    return A;
}

// A routing event's body: calls the interaction function Call with the
// event's parameters Args on each interaction of the offered list in order.
// With a result (the key event), the first true result is returned at once.
FScriptAssembler OfferEachBody(const FCoreScript&, UFunction* Event, const char* Call, std::initializer_list<const char*> Args)
{
    UProperty* List = FindField<UProperty>(Event, "Interactions");
    UProperty* Index = FindField<UProperty>(Event, "i");
    const UBOOL bResult = FindField<UProperty>(Event, "ReturnValue") != nullptr;

    FScriptAssembler A;
    A.Let().Local(Index).IntConst(0);
    const INT Loop = A.Here();
    A.Token(EX_JumpIfNot);
    const INT Done = A.Hole();
    A.Native(NativeLessInt).Local(Index).Token(EX_DynArrayLength).Local(List).EndParms();
    INT Next = 0;
    if (bResult)
    {
        A.Token(EX_JumpIfNot);
        Next = A.Hole();
    }
    // The call's result is 4 bytes, or none.
    A.Token(EX_Context).Token(EX_DynArrayElement).Local(Index).Local(List).ContextMember(bResult ? 4 : 0, [&] {
        A.Token(EX_VirtualFunction).Name(FName(Call));
        for (const char* Arg : Args)
            A.Local(FindField<UProperty>(Event, Arg));
        A.EndParms();
    });
    if (bResult)
    {
        A.Return().Token(EX_True);
        A.Patch(Next, A.Here());
    }
    A.Let().Local(Index).Native(NativeAddInts).Local(Index).IntConst(1).EndParms();
    A.Jump(Loop);
    A.Patch(Done, A.Here());
    if (bResult)
        A.Return().Token(EX_False);
    else
        A.Return().Nothing();
    return A;
}

// The names of the input keys, "IK_" and the key's name: the keyboard's
// letters, digits and editing keys, the pad's buttons and sticks, and a
// numbered name for every other code.
std::vector<FName> InputKeyNames()
{
    std::vector<FName> Names;
    for (INT Code = 0; Code < 255; Code++)
    {
        char Name[32];
        const char* Special = nullptr;
        switch (Code)
        {
        case 0x00: Special = "None"; break;
        case 0x01: Special = "LeftMouse"; break;
        case 0x02: Special = "RightMouse"; break;
        case 0x08: Special = "Backspace"; break;
        case 0x09: Special = "Tab"; break;
        case 0x0D: Special = "Enter"; break;
        case 0x10: Special = "Shift"; break;
        case 0x11: Special = "Ctrl"; break;
        case 0x14: Special = "CapsLock"; break;
        case 0x1B: Special = "Escape"; break;
        case 0x20: Special = "Space"; break;
        case 0x25: Special = "Left"; break;
        case 0x26: Special = "Up"; break;
        case 0x27: Special = "Right"; break;
        case 0x28: Special = "Down"; break;
        case 0xE0: Special = "JoyX"; break;
        case 0xE1: Special = "JoyY"; break;
        case 0xE2: Special = "JoyZ"; break;
        case 0xE3: Special = "JoyR"; break;
        case 0xE4: Special = "MouseX"; break;
        case 0xE5: Special = "MouseY"; break;
        case 0xE8: Special = "JoyU"; break;
        case 0xE9: Special = "JoyV"; break;
        default: break;
        }
        if (Special)
            appSnprintf(Name, sizeof(Name), "IK_%s", Special);
        else if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z'))
            appSnprintf(Name, sizeof(Name), "IK_%c", (char)Code);
        else if (Code >= 0xC1 && Code <= 0xD7 && Code != 0xC7)
            appSnprintf(Name, sizeof(Name), "IK_Joy%i", Code - 0xC0);
        else
            appSnprintf(Name, sizeof(Name), "IK_Key%02X", Code);
        Names.push_back(FName(Name));
    }
    return Names;
}

void WriteInteractions(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteractions));
        W.Enum("EInputKey", InputKeyNames());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteraction));
        XN_SCRIPT_BOOL(W, UInteraction, bFocusEnabled);
        XN_SCRIPT_BOOL(W, UInteraction, bFocusShown);
        XN_SCRIPT_MEMBER(W, UInteraction, ViewportOwner, T::Object(UViewport::StaticClass()));
        XN_SCRIPT_MEMBER(W, UInteraction, Master, T::Object(UInteractionMaster::StaticClass()));
        FEvents Event{W, Options.bNativeEvents};
        Event("Initialized");
        // What the master offers every interaction of a list; an interaction
        // that does not override them ignores the event.
        W.Function("KeyEvent", {{"Key", T::Byte()}, {"Action", T::Byte()}, {"Delta", T::Float()},
                                {"ReturnValue", T::Bool(), P::Return}});
        W.Function("Tick", {{"DeltaTime", T::Float()}});
        W.Function("PostRender", {{"Canvas", T::Object(UCanvas::StaticClass())}});
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UConsole));
        XN_SCRIPT_MEMBER(W, UConsole, ConsoleText, T::Str());
        XN_SCRIPT_MEMBER(W, UConsole, ConsoleLines, T::Str(), XN_SCRIPT_DIM(UConsole, ConsoleLines));
        XN_SCRIPT_MEMBER(W, UConsole, ProgressMessage, T::Str());
        FEvents Event{W, Options.bNativeEvents};
        Event("NotifyLevelChange");
        Event("NotifyBeforeLevelChange");
        Event("NotifyAfterLevelChange");
        W.Finish();
    }
    {
        // The menus: their packages and sounds, and the natives the master's
        // routing reaches them through.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvZolvaInteraction));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, AcceptSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, BackSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, FocusSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_ARRAY(W, UKvZolvaInteraction, MenuPackages, T::Str());
        W.Function("KeyEvent",
                   {{"Key", T::Byte()}, {"Action", T::Byte()}, {"Delta", T::Float()}, {"ReturnValue", T::Bool(), P::Return}},
                   nullptr, FUNC_Native);
        W.Function("Tick", {{"DeltaTime", T::Float()}}, nullptr, FUNC_Native);
        W.Function("PostRender", {{"Canvas", T::Object(UCanvas::StaticClass())}}, nullptr, FUNC_Native);
        W.Function("DisplayEngineError", {{"Message", T::Str()}}, nullptr, FUNC_Native);
        for (const char* Package : SampleMenuPackages)
            new (W.Defaults<UKvZolvaInteraction>().MenuPackages) FString(Package);
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteractionMaster));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, Client, T::Object(UClient::StaticClass()));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, MenuInteraction, T::Object(UInteraction::StaticClass()));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, Console, T::Object(UInteraction::StaticClass()));
    XN_SCRIPT_ARRAY(W, UInteractionMaster, GlobalInteractions, T::Object(UInteraction::StaticClass()));
    // The routing events take the offered list as an array of interactions.
    FEvents Event{W, Options.bNativeEvents};
    const FScriptParm List{"Interactions", T::ObjectArray(UInteraction::StaticClass())};
    const FScriptParm Index{"i", T::Int(), P::Local};
    const std::vector<FScriptParm> KeyEventParms{List, {"Key", T::Byte(), P::Out}, {"Action", T::Byte(), P::Out},
                                                 {"Delta", T::Float()}, {"ReturnValue", T::Bool(), P::Return}, Index};
    const std::vector<FScriptParm> TickParms{List, {"DeltaTime", T::Float()}, Index};
    const std::vector<FScriptParm> PostRenderParms{List, {"Canvas", T::Object(UCanvas::StaticClass())}, Index};
    if (Options.bNativeEvents)
    {
        Event("Process_KeyEvent", KeyEventParms);
        Event("Process_Tick", TickParms);
        Event("Process_PostRender", PostRenderParms);
    }
    else
    {
        // Each interaction of the list in turn; a key event ends with the
        // first that takes it.
        UFunction* KeyEvent = W.Function("Process_KeyEvent", KeyEventParms);
        OfferEachBody(Core, KeyEvent, "KeyEvent", {"Key", "Action", "Delta"}).WriteTo(KeyEvent);
        UFunction* Tick = W.Function("Process_Tick", TickParms);
        OfferEachBody(Core, Tick, "Tick", {"DeltaTime"}).WriteTo(Tick);
        UFunction* PostRender = W.Function("Process_PostRender", PostRenderParms);
        OfferEachBody(Core, PostRender, "PostRender", {"Canvas"}).WriteTo(PostRender);
    }
    Event("Process_KeyType", {List, {"Key", T::Byte(), P::Out}, {"ReturnValue", T::Bool(), P::Return}});
    Event("Process_Message", {{"Msg", T::Str()}, {"MsgLife", T::Float()}, List});
    Event("Process_PreRender", {List, {"Canvas", T::Object(UCanvas::StaticClass())}});
    Event("RemoveInteraction", {{"RemoveMe", T::Object(UInteraction::StaticClass())}});
    // AddInteraction's body refers to its own parameters and locals: the
    // function is made first, then given its body.
    UFunction* Add = W.Function("AddInteraction",
                                {{"InteractionName", T::Str()},
                                 {"AttachTo", T::Object(UPlayer::StaticClass()), P::Optional},
                                 {"ReturnValue", T::Object(UInteraction::StaticClass()), P::Return},
                                 {"NewClass", T::ClassOf(UInteraction::StaticClass()), P::Local},
                                 {"NewInteraction", T::Object(UInteraction::StaticClass()), P::Local}});
    W.Finish();
    AddInteractionBody(Core, Add, W.Class()).WriteTo(Add);
}

void ActorDefaults(AActor& Defaults);

// The particle emitter with its designer settings (the run-time state is
// native only), and the emitter actor that owns a list of them.
void WriteEffects(const FCoreScript& Core)
{
    using E = UParticleEmitter;
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UParticleEmitter));
    const FScriptType Vector = T::Struct(Core.Vector), Float = T::Float(), Int = T::Int(), Byte = T::Byte();
    auto Struct = [&](const char* Name, INT Size, std::initializer_list<std::pair<const char*, std::pair<INT, FScriptType>>> Members) {
        UStruct* S = W.NewStruct(Name);
        FScriptStructWriter SW(S, Size);
        for (const auto& [Member, Place] : Members)
            SW.Prop(Member, Place.first, Place.second);
        SW.Finish();
        return T::Struct(S);
    };
    const FScriptType Range = Struct("Range", (INT)sizeof(FRange),
                                     {{"Min", {STRUCT_OFFSET(FRange, Min), Float}}, {"Max", {STRUCT_OFFSET(FRange, Max), Float}}});
    const FScriptType RangeVector =
        Struct("RangeVector", (INT)sizeof(FRangeVector),
               {{"X", {STRUCT_OFFSET(FRangeVector, X), Range}},
                {"Y", {STRUCT_OFFSET(FRangeVector, Y), Range}},
                {"Z", {STRUCT_OFFSET(FRangeVector, Z), Range}}});
    const FScriptType Plane = Struct("Plane", (INT)sizeof(FPlane),
                                     {{"X", {STRUCT_OFFSET(FPlane, X), Float}},
                                      {"Y", {STRUCT_OFFSET(FPlane, Y), Float}},
                                      {"Z", {STRUCT_OFFSET(FPlane, Z), Float}},
                                      {"W", {STRUCT_OFFSET(FPlane, W), Float}}});
    const FScriptType ColorScale =
        Struct("ParticleColorScale", (INT)sizeof(FParticleColorScale),
               {{"RelativeTime", {STRUCT_OFFSET(FParticleColorScale, RelativeTime), Float}},
                {"Color", {STRUCT_OFFSET(FParticleColorScale, Color), T::Struct(Core.Color)}}});
    const FScriptType TimeScale =
        Struct("ParticleTimeScale", (INT)sizeof(FParticleTimeScale),
               {{"RelativeTime", {STRUCT_OFFSET(FParticleTimeScale, RelativeTime), Float}},
                {"RelativeSize", {STRUCT_OFFSET(FParticleTimeScale, RelativeSize), Float}}});
    const FScriptType Sound =
        Struct("ParticleSound", (INT)sizeof(FParticleSound),
               {{"Sound", {STRUCT_OFFSET(FParticleSound, Sound), T::Object(USound::StaticClass())}},
                {"Probability", {STRUCT_OFFSET(FParticleSound, Probability), Range}}});
    XN_SCRIPT_MEMBER(W, E, CollisionSound, Byte);
    XN_SCRIPT_MEMBER(W, E, CoordinateSystem, Byte);
    XN_SCRIPT_MEMBER(W, E, NormalAxis, Byte);
    XN_SCRIPT_MEMBER(W, E, StartShape, Byte);
    XN_SCRIPT_MEMBER(W, E, OrientationSource, Byte);
    XN_SCRIPT_MEMBER(W, E, DrawStyle, Byte);
    XN_SCRIPT_MEMBER(W, E, VelocityDirection, Byte);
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
    XN_SCRIPT_MEMBER(W, E, Texture, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, E, GlowMaterial, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_ARRAY(W, E, CollisionPlanes, Plane);
    XN_SCRIPT_ARRAY(W, E, Sounds, Sound);
    XN_SCRIPT_ARRAY(W, E, ColorScale, ColorScale);
    XN_SCRIPT_ARRAY(W, E, SizeScale, TimeScale);
    XN_SCRIPT_ARRAY(W, E, SubdivisionScale, Float);
    XN_SCRIPT_MEMBER(W, E, Acceleration, Vector);
    XN_SCRIPT_MEMBER(W, E, CollisionExtent, Vector);
    XN_SCRIPT_MEMBER(W, E, BounceDamping, RangeVector);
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
    W.Function("SpawnParticle", {{"Amount", Int}}, nullptr, FUNC_Native);
    // The defaults: no source emitters, plain colour, undamped bounces, fades
    // to nothing, particles that never freeze; every kind of emitter starts
    // from them.
    auto EmitterDefaults = [](UParticleEmitter& D) {
        D.CollisionSpawnEmitter = D.LocationSourceEmitter = D.VelocitySourceEmitter = -1;
        D.MaxParticles = 10;
        D.Lifetime = {4.0f, 4.0f};
        D.MaxUpdateTime = 1e9f;
        D.bZTest = 1;
        const FRange One{1.0f, 1.0f};
        D.ColorMultiplierRange = D.BounceDamping = D.SpinDamping = D.SpawnedVelocityScale =
            D.InheritedVelocityScale = FRangeVector{One, One, One};
        D.StartSizeRange = FRangeVector{{10.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, 10.0f}};
        D.CollisionSoundChance = One;
        D.FadeOutFactor = D.FadeInFactor = FPlane(1, 1, 1, 1);
    };
    EmitterDefaults(W.Defaults<UParticleEmitter>());
    W.Finish();

    // The sprite and spark emitters: their designer settings over the
    // emitter's (what Initialize derives from them is native only).
    FScriptClassWriter Sprite(XN_NATIVE_SCRIPT(USpriteEmitter));
    XN_SCRIPT_MEMBER(Sprite, USpriteEmitter, Facing, Byte);
    XN_SCRIPT_MEMBER(Sprite, USpriteEmitter, FacingNormal, Vector);
    EmitterDefaults(Sprite.Defaults<USpriteEmitter>());
    Sprite.Finish();
    FScriptClassWriter Spark(XN_NATIVE_SCRIPT(USparkEmitter));
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, SegmentCountRange, Range);
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, VisibleDelayRange, Range);
    XN_SCRIPT_MEMBER(Spark, USparkEmitter, SegmentIntervalRange, Range);
    EmitterDefaults(Spark.Defaults<USparkEmitter>());
    Spark.Finish();

    FScriptClassWriter A(XN_NATIVE_SCRIPT(AEmitter));
    XN_SCRIPT_BOOL(A, AEmitter, bAutoDestroy);
    XN_SCRIPT_BOOL(A, AEmitter, bAutoReset);
    XN_SCRIPT_MEMBER(A, AEmitter, SpawnDuration, Float);
    XN_SCRIPT_ARRAY(A, AEmitter, Emitters, T::Object(UParticleEmitter::StaticClass()));
    XN_SCRIPT_MEMBER(A, AEmitter, GlobalOffsetRange, RangeVector);
    XN_SCRIPT_MEMBER(A, AEmitter, ResetDelayRange, Range);
    // Never stored; the reference keeps the shared material through collections.
    XN_SCRIPT_MEMBER(A, AEmitter, ParticleMaterial, T::Object(UParticleMaterial::StaticClass()), 1, PF_Transient);
    A.Function("Kill", {}, nullptr, FUNC_Native);
    ActorDefaults(A.Defaults<AEmitter>());
    A.Defaults<AEmitter>().DrawType = DT_Particle;
    A.Finish();

    // The mesh and beam emitters' settings (their run-time state is native
    // only).
    FScriptClassWriter MW(XN_NATIVE_SCRIPT(UMeshEmitter));
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bUseMeshMaterials);
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bParticleSwitch);
    XN_SCRIPT_BOOL(MW, UMeshEmitter, bModulateMaterial);
    XN_SCRIPT_MEMBER(MW, UMeshEmitter, StaticMesh, T::Object(UStaticMesh::StaticClass()));
    EmitterDefaults(MW.Defaults<UMeshEmitter>());
    MW.Finish();

    using B = UBeamEmitter;
    FScriptClassWriter BW(XN_NATIVE_SCRIPT(UBeamEmitter));
    auto BeamStruct = [&](const char* Name, INT Size,
                          std::initializer_list<std::pair<const char*, std::pair<INT, FScriptType>>> Members) {
        FScriptStructWriter SW(BW.NewStruct(Name), Size);
        for (const auto& [Member, Place] : Members)
            SW.Prop(Member, Place.first, Place.second);
        SW.Finish();
        return T::Struct(SW.Struct);
    };
    const FScriptType EndPoint =
        BeamStruct("ParticleBeamEndPoint", (INT)sizeof(FParticleBeamEndPoint),
                   {{"TargetTag", {STRUCT_OFFSET(FParticleBeamEndPoint, TargetTag), T::Name()}},
                    {"OffsetRange", {STRUCT_OFFSET(FParticleBeamEndPoint, OffsetRange), RangeVector}},
                    {"Weight", {STRUCT_OFFSET(FParticleBeamEndPoint, Weight), Float}}});
    const FScriptType BeamScale =
        BeamStruct("ParticleBeamScale", (INT)sizeof(FParticleBeamScale),
                   {{"NoiseScale", {STRUCT_OFFSET(FParticleBeamScale, NoiseScale), Vector}},
                    {"RelativePosition", {STRUCT_OFFSET(FParticleBeamScale, RelativePosition), Float}}});
    XN_SCRIPT_MEMBER(BW, B, EndMode, Byte);
    XN_SCRIPT_MEMBER(BW, B, SheetCount, Int);
    XN_SCRIPT_MEMBER(BW, B, CoarsePointCount, Int);
    XN_SCRIPT_MEMBER(BW, B, FinePointCount, Int);
    XN_SCRIPT_MEMBER(BW, B, BranchEmitter, Int);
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
    XN_SCRIPT_MEMBER(BW, B, BeamDistance, Range);
    XN_SCRIPT_MEMBER(BW, B, CoarseNoise, RangeVector);
    XN_SCRIPT_MEMBER(BW, B, FineNoise, RangeVector);
    XN_SCRIPT_MEMBER(BW, B, BranchChance, Range);
    XN_SCRIPT_MEMBER(BW, B, BranchCount, Range);
    EmitterDefaults(BW.Defaults<UBeamEmitter>());
    BW.Finish();
}

// The material classes with the fields stored packages set: sizes and
// format of a bitmap, a texture's palette, flags and animation, the faces of
// a cube map, the wrapped material of a modifier; and the canvas's event.
void WriteMaterials(const FCoreScript& Core)
{
    UClass* Material = UMaterial::StaticClass();
    UClass* Texture = UTexture::StaticClass();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UMaterial));
        XN_SCRIPT_MEMBER(W, UMaterial, FallbackMaterial, T::Object(Material));
        XN_SCRIPT_MEMBER(W, UMaterial, DefaultMaterial, T::Object(Material));
        // The class is abstract (its default object is a plain object): the
        // flag word's place is given, not probed.
        const INT Flags = STRUCT_OFFSET(UMaterial, DefaultMaterial) + (INT)sizeof(UMaterial*);
        W.Bool("bUseFallback", Flags, 1);
        W.Bool("bValidated", Flags, 2);
        W.Bool("bNoSorting", Flags, 4);
        // What bullets and footsteps meet on the surface.
        XN_SCRIPT_MEMBER(W, UMaterial, m_iPenetrationResistance, T::Int());
        XN_SCRIPT_MEMBER(W, UMaterial, m_iPenetrationDensity, T::Int());
        XN_SCRIPT_MEMBER(W, UMaterial, m_pHitEffectClass, T::ClassOf(AActor::StaticClass()));
        XN_SCRIPT_MEMBER(W, UMaterial, m_fBulletHoleSize, T::Float());
        XN_SCRIPT_MEMBER(W, UMaterial, m_eBulletHoleType, T::Byte());
        XN_SCRIPT_MEMBER(W, UMaterial, m_pBulletHoleTexture, T::Object(Texture));
        XN_SCRIPT_MEMBER(W, UMaterial, SurfaceType, T::Byte());
        XN_SCRIPT_MEMBER(W, UMaterial, m_pFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
        W.Finish();
    }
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
        XN_SCRIPT_MEMBER(W, UTexture, AnimNext, T::Object(Texture));
        XN_SCRIPT_MEMBER(W, UTexture, PrimeCount, T::Byte());
        XN_SCRIPT_MEMBER(W, UTexture, MinFrameRate, T::Float());
        XN_SCRIPT_MEMBER(W, UTexture, MaxFrameRate, T::Float());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UCubemap));
        XN_SCRIPT_MEMBER(W, UCubemap, Faces, T::Object(Texture), XN_SCRIPT_DIM(UCubemap, Faces));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(UPalette)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UModifier));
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
        XN_SCRIPT_MEMBER(W, UFinalBlend, AlphaRef, T::Byte());
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(UFont)).Finish();
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UCanvas));
    W.Event("Reset");
    // The pen and text natives the sample command rose's labels use.
    W.Function("SetPos", {{"X", T::Float()}, {"Y", T::Float()}}, nullptr, FUNC_Native);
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
        UStruct* Region = W.NewStruct("STextureInfo");
        {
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
        const FScriptParm Index{"Index", T::Int()};
        const FScriptParm ReturnsInt{"ReturnValue", T::Int(), P::Return};
        for (const auto& [Name, Number] : {std::pair{"GetOriginX", 3520}, std::pair{"GetOriginY", 3521},
                                           std::pair{"GetWidth", 3518}, std::pair{"GetHeight", 3519}})
            W.Function(Name, {Index, ReturnsInt}, nullptr, FUNC_Native, Number);
        W.Function("GetTextureInfo",
                   {Index, {"X", T::Float(), P::Out}, {"Y", T::Float(), P::Out}, {"Width", T::Float(), P::Out},
                    {"Height", T::Float(), P::Out}},
                   nullptr, FUNC_Native, 3517);
        const FScriptParm Canvas{"Canvas", T::Object(UCanvas::StaticClass())};
        W.Function("DrawTileEx",
                   {Canvas, Index, {"X", T::Float()}, {"Y", T::Float()}, {"ScaleX", T::Float(), P::Optional},
                    {"ScaleY", T::Float(), P::Optional}, {"Rotation", T::Float(), P::Optional},
                    {"bFlipU", T::Bool(), P::Optional}, {"bFlipV", T::Bool(), P::Optional}},
                   nullptr, FUNC_Native, 3523);
        std::vector<FScriptParm> TileParms = {Canvas, Index};
        for (const char* Name : {"X", "Y", "XL", "YL", "U", "V", "UL", "VL", "Rotation"})
            TileParms.push_back({Name, T::Float()});
        W.Function("DrawTile", TileParms, nullptr, FUNC_Native, 3516);
        W.Finish();
    }
    struct FRegion
    {
        const char* Name;
        FLOAT X, Y, W, H;
    };
    const auto AddRegion = [](UKvTexturesManager& Defaults, const FSampleRegion& R) {
        FSTextureInfo& Region = *new (Defaults.Regions) FSTextureInfo();
        Region.Name = R.Name;
        Region.OriginX = R.X;
        Region.OriginY = R.Y;
        Region.Width = R.W;
        Region.Height = R.H;
    };
    const auto Regions = [](UKvTexturesManager& Defaults, std::initializer_list<FRegion> Table) {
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
        XN_SCRIPT_MEMBER(W, UKvHudTextures, KeyIcons, T::Byte(), KV_KEY_ICON_COUNT);
        XN_SCRIPT_MEMBER(W, UKvHudTextures, Icons, T::Byte(), KV_HUD_ICON_COUNT);
        using H = UKvHudTextures;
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
        static_assert(sizeof(Named) / sizeof(Named[0]) == sizeof(NamedNames) / sizeof(NamedNames[0]));
        for (INT i = 0; i < (INT)(sizeof(Named) / sizeof(Named[0])); i++)
            W.Prop(NamedNames[i], (INT)(size_t) & (((H*)nullptr)->*Named[i]), T::Byte());
        // The atlas "KvHUD.KvHudTextures" is 512 x 512; the message box's
        // pieces follow the first four pictures, then the rose's two, then
        // the panels' own (AddSampleHudPanels) and the overlays'
        // (AddSampleHudOverlays).
        H& Hud = W.Defaults<H>();
        Regions(Hud, {{"Frame", 0, 0, 64, 16},
                      {"Reticule", 64, 0, 31.9f, 32},
                      {"Button", 0, 64, 32, 32},
                      {"Bar", 32, 96, 96, 8}});
        for (BYTE H::*Field : Named)
            Hud.*Field = 0;
        BYTE H::*const Box[] = {&H::CornerUp, &H::TileUp, &H::TileSide, &H::CornerDown, &H::TileDown, &H::TileCenter};
        for (INT i = 0; i < 6; i++)
        {
            const FSampleRegion& Piece = SampleHudRegions()[i];
            Hud.*Box[i] = (BYTE)Hud.Regions.Num();
            AddRegion(Hud, Piece);
        }
        Hud.RoseTile = (BYTE)Hud.Regions.Num();
        Hud.RoseHighlight = (BYTE)(Hud.RoseTile + 1);
        for (const FSampleRegion& Piece : SampleRoseRegions())
            AddRegion(Hud, Piece);
        AddSampleHudPanels(Hud);
        AddSampleHudOverlays(Hud);
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvTrainingTextures));
        XN_SCRIPT_MEMBER(W, UKvTrainingTextures, KeyIcons, T::Byte(), KV_KEY_ICON_COUNT);
        using R = UKvTrainingTextures;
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
        Regions(Training, {{"PadCross", 0, 0, 32, 32},
                           {"PadCircle", 32, 0, 32, 32},
                           {"Stick", 0, 32, 64, 32}});
        const BYTE First = (BYTE)Training.Regions.Num();
        for (const FSampleRegion& Region : SampleTrainingRegions())
            AddRegion(Training, Region);
        Training.ControllerPicture = First;
        for (BYTE R::*Mark : {&R::Key200Mark, &R::Key201Mark, &R::Key202Mark, &R::Key203Mark, &R::Key204Mark,
                              &R::Key205Mark, &R::Key212Mark, &R::Key214Mark})
            Training.*Mark = (BYTE)(First + 1);
        for (BYTE R::*Mark : {&R::ClearMark, &R::ZuluMark, &R::RoseUpMark, &R::RoseDownMark, &R::RoseLeftMark,
                              &R::RoseRightMark})
            Training.*Mark = (BYTE)(First + 2);
        Training.ArrowLeft = Training.ArrowUp = (BYTE)(First + 3);
        Training.ArrowRight = Training.ArrowDown = (BYTE)(First + 4);
        Training.PromptLead = (BYTE)(First + 5);
        W.Finish();
    }
}

// The terrain actor's settings: heightmap, scale, the layer records and the
// flags stored maps set.
void WriteTerrainInfo(const FCoreScript& Core)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ATerrainInfo));
    UStruct* Layer = W.NewStruct("TerrainLayer");
    {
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
    XN_SCRIPT_MEMBER(W, ATerrainInfo, TerrainLayers, T::Struct(Layer), TERRAIN_LAYERS);
    XN_SCRIPT_BOOL(W, ATerrainInfo, bUpsideDown);
    XN_SCRIPT_MEMBER(W, ATerrainInfo, JustLoaded, T::Int());
    W.Finish();
}

// The actor script's defaults on a native actor class's defaults (the native
// default objects were made before it set them).
void ActorDefaults(AActor& Defaults)
{
    const AActor& Actor = *(AActor*)AActor::StaticClass()->GetDefaultObject();
    Defaults.Role = Actor.Role;
    Defaults.DrawScale = Actor.DrawScale;
    Defaults.DrawScale3D = Actor.DrawScale3D;
    Defaults.bKeepInActorList = Actor.bKeepInActorList;
    Defaults.LightGroups = Actor.LightGroups;
    Defaults.MaxLights = Actor.MaxLights;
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
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CellsX, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CellsY, T::Float());
    XN_SCRIPT_MEMBER(W, AEOceanInfo, CircleCentre, T::Struct(Core.Vector));
    XN_SCRIPT_MEMBER(W, AEOceanInfo, bCircular, T::Int());
    ActorDefaults(W.Defaults<AEOceanInfo>());
    W.Finish();
}

// The projector's settings and natives, and a light projector's flags, size,
// flicker, caster texture, pass actors and colour; both hidden.
void WriteProjectors(const FCoreScript& Core)
{
    {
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
        W.Function("AttachProjector", {}, nullptr, FUNC_Native);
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
    XN_SCRIPT_MEMBER(W, AKvGlowLight, CarrierPawn, T::Object(AActor::StaticClass()));
    ActorDefaults(W.Defaults<AKvGlowLight>());
    W.Finish();
}

// The animation notifies, with what stored notifies set.
void WriteNotifies(const FCoreScript& Core)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UAnimNotify));
        XN_SCRIPT_MEMBER(W, UAnimNotify, Revision, T::Int());
        W.Finish();
    }
    {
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
    XN_SCRIPT_MEMBER(W, UAnimNotify_Effect, EffectClass, T::ClassOf(AActor::StaticClass()));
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
        UClass* Nav = ANavigationPoint::StaticClass();
        XN_SCRIPT_MEMBER(W, ANavigationPoint, NextNavigationPoint, T::Object(Nav));
        XN_SCRIPT_MEMBER(W, ANavigationPoint, NextInSearch, T::Object(Nav), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, PrevInSearch, T::Object(Nav), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, SearchParent, T::Object(Nav), 1, PF_Transient);
        XN_SCRIPT_MEMBER(W, ANavigationPoint, ProscribedPaths, T::Name(), XN_SCRIPT_DIM(ANavigationPoint, ProscribedPaths));
        XN_SCRIPT_MEMBER(W, ANavigationPoint, ForcedPaths, T::Name(), XN_SCRIPT_DIM(ANavigationPoint, ForcedPaths));
        XN_SCRIPT_ARRAY(W, ANavigationPoint, ReachSpecs, T::Object(UReachSpec::StaticClass()));
        XN_SCRIPT_BOOL(W, ANavigationPoint, bSearchGoal, PF_Transient);
        W.Finish();
    }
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
        W.Function("UpdateMoverPath", {{"bBlock", T::Bool(), P::Optional}}, nullptr, FUNC_Native, NativeUpdateMoverPath);
        FEvents Event{W, Options.bNativeEvents};
        Event("KeyFrameReached");
        // Ticked, and moved by its own physics with the authority to run it
        // (a native class's defaults start from its native record, not from
        // Actor's).
        W.Defaults<AMover>().bKeepInActorList = 1;
        W.Defaults<AMover>().bMovable = 1;
        W.Defaults<AMover>().Role = ROLE_Authority;
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ADoor));
    XN_SCRIPT_BOOL(W, ADoor, bDoorCollisionSuspended, PF_Transient);
    XN_SCRIPT_MEMBER(W, ADoor, MyDoor, T::Object(AMover::StaticClass()));
    XN_SCRIPT_MEMBER(W, ADoor, DoorTag, T::Name());
    W.Finish();
}

void WriteReachSpec()
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UReachSpec));
    XN_SCRIPT_MEMBER(W, UReachSpec, bPruned, T::Byte());
    XN_SCRIPT_MEMBER(W, UReachSpec, Distance, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, CollisionRadius, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, CollisionHeight, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, ReachFlags, T::Int());
    XN_SCRIPT_MEMBER(W, UReachSpec, MaxLandingVelocity, T::Int());
    XN_SCRIPT_BOOL(W, UReachSpec, bForced);
    XN_SCRIPT_MEMBER(W, UReachSpec, Start, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, UReachSpec, End, T::Object(ANavigationPoint::StaticClass()));
    W.Finish();
}

// The mission description: its mission file's values as configuration
// properties; "Reset" empties them, "Init" loads the mission file of the
// map the file name it is given names ("X_a.INI" or "X.INI": the maps
// folder's "X.ini"; the front end's "menu" runs on the entry level, whose
// file it reads).
void WriteMissionDescription(const FEnginePackageOptions& Options)
{
    using M = UKvMissionDescription;
    FScriptClassWriter W(XN_NATIVE_SCRIPT(M));
    UStruct* Kit = W.NewStruct("OperativeEquipment");
    {
        FScriptStructWriter S(Kit, (INT)sizeof(FOperativeEquipment));
        XN_SCRIPT_MEMBER(S, FOperativeEquipment, Items, T::Str(), XN_SCRIPT_DIM(FOperativeEquipment, Items));
        S.Finish();
    }
    UStruct* Sounds = W.NewStruct("weaponsound");
    {
        FScriptStructWriter S(Sounds, (INT)sizeof(Fweaponsound));
        S.Bool("bUsed", 0, 1);
        XN_SCRIPT_MEMBER(S, Fweaponsound, ClassName, T::Str());
        XN_SCRIPT_MEMBER(S, Fweaponsound, SoundBanks, T::Str(), XN_SCRIPT_DIM(Fweaponsound, SoundBanks));
        S.Finish();
    }
    XN_SCRIPT_MEMBER(W, M, m_aNbOfSaves, T::Int(), XN_SCRIPT_DIM(M, m_aNbOfSaves), PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bReconMission, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeA, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeB, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeC, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bSuppressedTeamKit, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bHuntSuppressed, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bMixedTerroristVoices, PF_Config);
    XN_SCRIPT_MEMBER(W, M, m_aTeamEquipment, T::Struct(Kit), XN_SCRIPT_DIM(M, m_aTeamEquipment));
    XN_SCRIPT_MEMBER(W, M, m_aWeaponSounds, T::Struct(Sounds), XN_SCRIPT_DIM(M, m_aWeaponSounds));
    UProperty* MapName = XN_SCRIPT_MEMBER(W, M, m_szMapName, T::Str(), 1, PF_Config);
    UProperty* LocalizationFile = XN_SCRIPT_MEMBER(W, M, LocalizationFile, T::Str(), 1, PF_Config);
    W.Prop("m_PlayerEquipment", STRUCT_OFFSET(M, m_PlayerEquipment), T::Str(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, M, SplitFaceIndex1, T::Int());
    XN_SCRIPT_MEMBER(W, M, SplitFaceIndex2, T::Int());
    W.Prop("SplitPlayer1Equipment", STRUCT_OFFSET(M, SplitPlayer1Equipment), T::Str(), 4);
    W.Prop("SplitPlayer2Equipment", STRUCT_OFFSET(M, SplitPlayer2Equipment), T::Str(), 4);
    for (const auto& [Name, Number] : {std::pair{"GetMissionBriefing", 2020}, std::pair{"GetMissionDebriefing", 2021},
                                       std::pair{"GetMissionName", 2022}, std::pair{"GetMissionLocation", 2023}})
        W.Function(Name, {{"ReturnValue", T::Str(), P::Return}}, nullptr, FUNC_Native, Number);
    const std::vector<FScriptParm> InitParms = {
        {"Info", T::Object(ALevelInfo::StaticClass())},
        {"MissionFile", T::Str()},
        {"Cut", T::Int(), P::Local},
        {"Mission", T::Str(), P::Local},
    };
    if (Options.bNativeEvents)
    {
        FEvents Event{W, 1};
        Event("Reset");
        Event("Init", {InitParms[0], InitParms[1]});
        W.Finish();
        return;
    }
    UFunction* Reset = W.Function("Reset");
    UFunction* Init = W.Function("Init", InitParms);
    W.Finish();

    FScriptAssembler R;
    for (UProperty* Text : {MapName, LocalizationFile})
        R.Let().Instance(Text).Token(EX_StringConst).Str("");
    R.Return().Nothing();
    R.WriteTo(Reset);

    UProperty* File = FindField<UProperty>(Init, "MissionFile");
    UProperty* Cut = FindField<UProperty>(Init, "Cut");
    UProperty* Mission = FindField<UProperty>(Init, "Mission");
    FScriptAssembler A;
    auto CutAt = [&](const char* Tail) {
        A.Let().Local(Cut).Native(NativeInStr).Local(File).Token(EX_StringConst).Str(Tail).EndParms();
    };
    CutAt("_a.INI");
    A.Token(EX_JumpIfNot);
    const INT Found = A.Hole();
    A.Native(NativeLessInt).Local(Cut).Token(EX_IntZero).EndParms();
    CutAt(".INI");
    A.Patch(Found, A.Here());
    A.Let().Local(Mission).Native(NativeLeft).Local(File).Local(Cut).EndParms();
    A.Token(EX_JumpIfNot);
    const INT NotMenu = A.Hole();
    A.Native(NativeComplementEqualStr).Local(Mission).Token(EX_StringConst).Str("menu").EndParms();
    A.Let().Local(Mission).Token(EX_StringConst).Str("Entry");
    A.Patch(NotMenu, A.Here());
    A.Native(NativeLoadConfig).Native(NativeConcat);
    A.Native(NativeConcat).Token(EX_StringConst).Str("..\\Maps\\").Local(Mission).EndParms();
    A.Token(EX_StringConst).Str(".ini").EndParms().EndParms();
    A.Return().Nothing();
    A.WriteTo(Init);
}

// "SoundSampleActor": every second asks for its music (which plays on once
// started) and plays its footstep (the sound map of the level being played
// holds both).
void WriteSoundSample()
{
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    UClass* Actor = AActor::StaticClass();
    FScriptClassWriter W(Engine, "SoundSampleActor", Actor);
    UProperty* Music = W.Prop("Music", -1, T::Object(USound::StaticClass()));
    UProperty* Footstep = W.Prop("Footstep", -1, T::Object(USound::StaticClass()));

    FScriptAssembler Timer;
    Timer.Token(EX_FinalFunction).Object(FindField<UFunction>(Actor, "PlayMusic"));
    Timer.Instance(Music).Token(EX_IntZero).EndParms();
    Timer.Native(NativePlaySound).Instance(Footstep).Token(EX_ByteConst).Byte(3).EndParms();
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);

    W.Defaults<AActor>().TimerRate = 1.0f;
    W.Defaults<AActor>().bTimerLoop = 1;
    // Full volume within 300 units, fading out to 2,900 (in hundredths of
    // the sound engine's distances).
    W.Defaults<AActor>().RollOffSaturation = 300.0f;
    W.Defaults<AActor>().RollOffTransition = 1000.0f;
    W.Defaults<AActor>().RollOffInaudible = 2900.0f;
    W.Finish();
}

// The soft-body actor with its natives and the
// events its body sends, the static rope's actor and the actor meant to
// hang on a body. The soft-body actors carry bHasSoftBody in their
// defaults, the rope actor bHasRope.
void WriteSoftBodies(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        using A = AKvSoftBodyActor;
        FScriptClassWriter W(XN_NATIVE_SCRIPT(A));
        UStruct* Attachment = W.NewStruct("SBAttachment");
        {
            FScriptStructWriter S(Attachment, (INT)sizeof(FSBAttachment));
            XN_SCRIPT_MEMBER(S, FSBAttachment, Actor, T::Object(AActor::StaticClass()));
            XN_SCRIPT_MEMBER(S, FSBAttachment, Vertex, T::Int());
            XN_SCRIPT_MEMBER(S, FSBAttachment, XVertex, T::Int());
            XN_SCRIPT_MEMBER(S, FSBAttachment, ZVertex, T::Int());
            S.Finish();
        }
        XN_SCRIPT_MEMBER(W, A, ExplosionHitID, T::Byte());
        XN_SCRIPT_MEMBER(W, A, HitResponse, T::Float());
        XN_SCRIPT_MEMBER(W, A, SoftBody, T::Object(UKvSoftBody::StaticClass()));
        XN_SCRIPT_ARRAY(W, A, Attachments, T::Struct(Attachment));
        XN_SCRIPT_MEMBER(W, A, ExplosionLocation, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, A, ExplosionMomentum, T::Struct(Core.Vector));
        UClass* Actor = AActor::StaticClass();
        W.Function("SBBulletHit", {{"HitLocation", T::Struct(Core.Vector)}}, nullptr, FUNC_Native, 1137);
        W.Function("SBExplosionHit", {{"Location", T::Struct(Core.Vector)}, {"Momentum", T::Struct(Core.Vector)}},
                   nullptr, FUNC_Native, 1138);
        W.Function("RemoveAttach", {{"Actor", T::Object(Actor)}}, nullptr, FUNC_Native, 1164);
        FEvents Event{W, Options.bNativeEvents};
        Event("CollidedBy", {{"Other", T::Object(Actor)}});
        Event("ReplicateExplosionHit", {{"Location", T::Struct(Core.Vector)}, {"Momentum", T::Struct(Core.Vector)}});
        ActorDefaults(W.Defaults<AActor>());
        W.Defaults<AActor>().bHasSoftBody = 1;
        W.Finish();
    }
    {
        // The static rope's actor: its primitive and the tube's sizes.
        using A = AKvRopeActor;
        FScriptClassWriter W(XN_NATIVE_SCRIPT(A));
        XN_SCRIPT_MEMBER(W, A, NumSegments, T::Int());
        XN_SCRIPT_MEMBER(W, A, RopeRadius, T::Float());
        XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
        XN_SCRIPT_MEMBER(W, A, TexVLength, T::Float());
        XN_SCRIPT_MEMBER(W, A, Rope, T::Object(UKvRope::StaticClass()));
        ActorDefaults(W.Defaults<AActor>());
        W.Defaults<AActor>().bHasRope = 1;
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AKvSBAttachment));
    // The body moves it onto its vertex every step.
    ActorDefaults(W.Defaults<AActor>());
    W.Defaults<AActor>().bMovable = 1;
    W.Function("CheckSBOwner",
               {{"Dir", T::Struct(Core.Vector)},
                {"Scale", T::Float()},
                {"ReturnValue", T::Struct(Core.Vector), P::Return}},
               nullptr, FUNC_Native, 3525);
    W.Finish();
}

// "SampleProjector" and "SampleLightProjector": a projector and a light
// projector that attach themselves as play begins.
void WriteSampleProjector()
{
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    for (auto [Name, Base] : {std::pair{"SampleProjector", AProjector::StaticClass()},
                              std::pair{"SampleLightProjector", AKvLightProjector::StaticClass()}})
    {
        FScriptClassWriter W(Engine, Name, Base);
        FScriptAssembler Begin;
        Begin.Token(EX_FinalFunction).Object(FindField<UFunction>(Base, "AttachProjector")).EndParms();
        Begin.Return().Nothing();
        W.Function("PostBeginPlay", {}, &Begin);
        W.Finish();
    }
}

// Script-only classes the tests use.
void WriteTestClasses()
{
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    FScriptClassWriter Game(Engine, "TestGame", AGameInfo::StaticClass());
    Game.Finish();
}
} // namespace

void WriteEnginePackages(const FEnginePackageOptions& Options)
{
    UPackage* CorePackage = UObject::CreatePackage(nullptr, "Core");
    UPackage* EnginePackage = UObject::CreatePackage(nullptr, "Engine");
    const FCoreScript Core = WriteCore();
    WriteActor(Core, Options);
    WriteLevelInfo(Core, Options);
    WriteGameInfo(Options);
    WriteControllers(Core, Options);
    WriteInteractions(Core, Options);
    WriteMissionDescription(Options);
    WriteEffects(Core);
    WriteMaterials(Core);
    WriteTextureAtlases();
    WriteNotifies(Core);
    WriteStaticMesh();
    WriteReachSpec();
    WriteNavigation(Core, Options);
    WriteTerrainInfo(Core);
    WriteOceanInfo(Core);
    WriteProjectors(Core);
    WriteLights(Core);
    WriteSoundSample();
    WriteSoftBodies(Core, Options);
    WriteGameEngineClasses();
    WriteSampleProjector();
    if (Options.bTestClasses)
        WriteTestClasses();
    SavePackageFile(CorePackage, "Core.u");
    // The damage is saved only: what is written next keeps the whole class.
    UProperty* Palette = FindField<UProperty>(UTexture::StaticClass(), "Palette");
    UField* const AfterPalette = Palette->Next;
    if (Options.TextureDamage == 1)
        Palette->Next = nullptr;
    if (Options.TextureDamage == 2)
        Palette->ArrayDim = 3;
    SavePackageFile(EnginePackage, "Engine.u");
    Palette->Next = AfterPalette;
    Palette->ArrayDim = 1;
}
