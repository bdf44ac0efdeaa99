#include "tools/GamePackages.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/XnPackage.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "game/XnKvFileManager.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvInterface.h"
#include "menu/XnKvInteractionRoseDesVents.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/XnKvTerroristMgr.h"
#include "game/objects/XnKvDecal.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/objects/XnKvVolumes.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvVoiceChat.h"
#include "game/pawns/XnKvWeapons.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnMesh.h"
#include "mesh/XnStaticMesh.h"
#include "script/XnStack.h"
#include "softbody/XnSBPatch.h"
#include "softbody/XnSBRope.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnPlayer.h"

namespace
{
using T = FScriptType;
using P = FScriptParm;

UStruct* CoreStruct(const char* Name)
{
    UStruct* Struct = FindObject<UStruct>(UObject::StaticClass(), Name);
    if (!Struct)
        appErrorf("Write the core's script before the game's: no struct %s", Name);
    return Struct;
}

// The events the game's native code raises, on the class whose script
// declares them (native name), with the parameters the callers pass where
// their code gives them.
struct FGameEvent
{
    const char* Class;
    const char* Name;
    std::vector<FScriptParm> Parms;
};

const std::vector<FGameEvent>& GameEvents()
{
    static const std::vector<FGameEvent> Events = [] {
        const FScriptType Vector = T::Struct(CoreStruct("Vector"));
        const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
        const FScriptType Actor = T::Object(AActor::StaticClass());
        const FScriptType Pawn = T::Object(APawn::StaticClass());
        auto Returns = [](FScriptType Type) { return FScriptParm{"ReturnValue", Type, P::Return}; };
        return std::vector<FGameEvent>{
            // KvEngine.
            {"UKvInteractionRoseDesVents",
             "DrawTextCenteredInBox",
             {{"Canvas", T::Object(UCanvas::StaticClass())},
              {"Text", T::Str()},
              {"X", T::Float()},
              {"Y", T::Float()},
              {"XL", T::Float()},
              {"YL", T::Float()}}},
            {"AKvPawn", "AttenuateEffect", {}},
            {"AKvPawn", "PlayLandingAnimation", {{"ImpactVel", T::Float()}}},
            {"AKvPawn", "PlayJump", {}},
            {"AKvPawn", "PlayFalling", {}},
            {"AKvPawn", "EndOfGrenadeEffect", {{"Effect", T::Byte()}}},
            {"AKvPawn", "GetMaximumWounds", {Returns(T::Int())}},
            {"AKvPawn", "GetStanceReticuleModifier", {Returns(T::Float())}},
            {"AKvPawn", "IsBodyEffected", {Returns(T::Bool())}},
            {"AKvPawn", "IsStationary", {Returns(T::Bool())}},
            {"AKvPawn", "KvDied", {{"Killer", Pawn}, {"Momentum", Vector}}},
            {"AKvPawn", "KvMakeMovementNoise", {}},
            {"AKvPawn", "PlayPeekingAnim", {{"bPeek", T::Bool()}}},
            {"AKvPawn", "PlaySpecialPendingAction", {{"Action", T::Byte()}}},
            {"AKvPawn", "PlaySurfaceSwitch", {}},
            {"AKvPawn", "PotentialOpenDoor", {{"DoorNode", Actor}}},
            {"AKvPawn", "RemovePotentialOpenDoor", {{"DoorNode", Actor}}},
            {"AKvPawn", "SetNextPendingAction", {{"Action", T::Byte()}, {"Parameter", T::Int()}}},
            {"AKvPawn", "SetRotationOffset", {{"Offset", Rotator}}},
            {"AKvPawn", "SetWoundedHealthState", {{"Wounds", T::Int()}}},
            {"AKvPawn", "GetSkill", {{"Kind", T::Byte()}, Returns(T::Float())}},
            {"AKvPawn", "StartPeeking", {{"bPeek", T::Bool()}}},
            {"AKvPawn", "WhichBodyPartWasHit", {{"HitLocation", Vector}, {"Momentum", Vector}, Returns(T::Byte())}},
            {"AKvPawn", "FaceRotation", {{"NewRotation", Rotator}, {"DeltaTime", T::Float()}}},
            {"AKvPawn", "GunShouldFollowHead", {Returns(T::Bool())}},
            {"AKvPawn", "EyePosition", {Returns(Vector)}},
            {"AKvTerrorist", "FinishInitialization", {}},
            {"AKvPlayerController", "ClientPlaySoundFizz", {{"Start", Vector}, {"End", Vector}}},
            {"AKvPlayerController",
             "ClientPlayVoices",
             {{"Source", Actor},
              {"Line", T::Object(USound::StaticClass())},
              {"Slot", T::Byte()},
              {"Priority", T::Byte()},
              {"bWaitToFinish", T::Bool()},
              {"Delay", T::Float()}}},
            {"AKvPlayerController", "PlayerIsFiring", {Returns(T::Bool())}},
            {"AKvPlayerController", "ResetPeeking", {}},
            {"AKvPlayerController", "ServerStartClosingDoor", {}},
            {"AKvPlayerController", "ServerStartOpeningDoor", {}},
            {"AKvPlayerController", "ServerStopControllingDoor", {}},
            {"AKvPlayerController", "ShouldDrawWeapon", {Returns(T::Bool())}},
            {"AKvPlayerController", "UpdateWeatherEmitter", {}},
            {"AKvPlayerController", "UpdateRotation", {{"DeltaTime", T::Float()}, {"MaxPitch", T::Float()}}},
            {"AKvPlayerController", "HandleDiagonalStrafing", {}},
            {"AKvPlayerController", "PassedYawLimit", {{"Offset", Rotator}, Returns(T::Bool())}},
            {"AKvAIController", "CanOpenDoor", {{"RotatingDoor", Actor}, Returns(T::Bool())}},
            {"AKvAIController", "KvSetMovement", {{"Pace", T::Byte()}}},
            {"AKvAIController", "OpenDoorFailed", {}},
            {"AKvTalvernAI", "AttackTimer", {}},
            {"AKvTalvernAI", "StopAttack", {}},
            {"AKvTalvernAI", "GetGrenadeDirection", {{"Target", Actor}, {"TargetLocation", Vector}, Returns(Rotator)}},
            {"AKvTerroristAI",
             "GotoPointAndSearch",
             {{"Location", Vector},
              {"Pace", T::Byte()},
              {"Unused", T::Int()},
              {"SearchValue", T::Float()},
              {"Mode", T::Byte()}}},
            {"AKvTerroristAI", "GotoPointToAttack", {{"Destination", Vector}, {"Enemy", Pawn}}},
            {"AKvTerroristAI", "GotoStateAttackActionSpot", {}},
            {"AKvTerroristAI", "GotoStateEngageByThreat", {{"ThreatLocation", Vector}}},
            {"AKvTerroristAI", "IsReadyToFire", {{"Target", Pawn}, Returns(T::Bool())}},
            {"AKvTalvernTeam", "RequestFormationChange", {{"Formation", T::Byte()}}},
            {"AKvTalvernTeam", "UpdateTeamStatus", {{"Member", Pawn}}},
            {"AKvDeploymentZone", "TriggerNoTerroristsLeft", {}},
            {"AKvInteractiveObject", "PlayNextAnimation", {}},
            {"AKvIORotatingDoor", "DoorOpenTowardsActor", {{"Other", Actor}, {"bCheck", T::Bool()}, Returns(T::Bool())}},
            {"AKvGameInfo", "IncrementRoundsFired", {{"Shooter", Pawn}}},
            // Engine: what a human player's pawn tells its weapon as it moves.
            {"AKvEngineWeapon", "PawnIsMoving", {}},
            {"AKvEngineWeapon", "PawnStoppedMoving", {}},
            // KvAbstract.
            {"UKvAbstractNoiseMgr", "Init", {}},
            {"UKvAbstractNoiseMgr", "KvMakeNoise", {{"Type", T::Byte()}, {"Source", Actor}}},
            {"AKvMissionObjectiveMgr", "GetCurrentObjectiveDesc", {Returns(T::Str())}},
            {"AKvMissionObjectiveMgr", "GetDescriptionFailure", {Returns(T::Str())}},
            // KvGameplay.
            {"UKvScriptedAction", "ClearRefs", {}},
            {"UKvScriptedAction", "UsePathNode", {Returns(Actor)}},
            {"AKvScriptedController", "LeaveScripting", {}},
            {"AKvScriptedController", "ReloadAttack", {Returns(T::Bool())}},
            {"AKvScriptedController", "StartAttack", {}},
            {"AKvScriptedController", "StopAttack", {}},
            {"UKvScriptedAction", "ClearRefs", {}},
            {"UKvScriptedAction", "UsePathNode", {Returns(Actor)}},
        };
    }();
    return Events;
}

// The native name of a record: its registered name with its prefix.
bool IsNativeName(UClass* Class, const char* NativeName)
{
    return NativeName[0] && appStricmp(NativeName + 1, Class->GetName()) == 0;
}

// The actor script's defaults on a native actor class's defaults: the
// records were made before the actor's script set them.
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

// The script of native class C: its defaults start from its superclass's
// as their scripts left them (a record made before copied the native ones);
// Members adds its properties; then its natives, its events and, for
// actors, the actor's defaults.
template <class C>
void WriteClass(void (*Members)(FScriptClassWriter&) = nullptr)
{
    // While its script is written the record's layout ends at its super's
    // data: the defaults are made over the whole record before.
    UObject::InitClassDefaultObject(C::StaticClass()->Defaults.GetTypedData(), C::StaticClass(), 0);
    FScriptClassWriter W(XN_NATIVE_SCRIPT(C));
    if (Members)
        Members(W);
    DeclareGameNatives(W);
    for (const FGameEvent& Event : GameEvents())
        if (IsNativeName(W.Class(), Event.Class))
            W.Event(Event.Name, Event.Parms);
    if constexpr (std::is_base_of_v<AActor, C>)
        ActorDefaults(W.Defaults<AActor>());
    W.Finish();
}

// The sample disc's weapons catalogue: the sample rifle, the older
// template's MP5 and the sample grenade.
void SampleWeaponsList(TArray<FWeaponClass>& List)
{
    const struct
    {
        const char* Path;
        BYTE Category;
        BYTE Stats[WEAPON_STATS];
    } Entries[] = {
        {"KvWeapons.KvSampleRifle", WCAT_Rifle, {60, 50, 70, 0, 40}},
        {"Kv3rdWeapons.KvSampleMP5", WCAT_Rifle, {50, 40, 80, 1, 60}},
        {"KvWeapons.KvSampleGrenade", WCAT_Grenade, {90, 10, 0, 0, 20}},
    };
    for (const auto& Entry : Entries)
    {
        FWeaponClass& Record = List(List.AddZeroed());
        Record.ClassName = Entry.Path;
        Record.Category = Entry.Category;
        for (INT i = 0; i < WEAPON_STATS; i++)
            Record.Stats[i] = Entry.Stats[i];
    }
}

// The catalogue's record, declared by the weapons list.
UStruct* GWeaponClassStruct = nullptr;

void PackageWeaponsListMembers(FScriptClassWriter& W)
{
    GWeaponClassStruct = W.NewStruct("WeaponClass");
    {
        FScriptStructWriter S(GWeaponClassStruct, (INT)sizeof(FWeaponClass));
        XN_SCRIPT_MEMBER(S, FWeaponClass, ClassName, T::Str());
        XN_SCRIPT_MEMBER(S, FWeaponClass, Category, T::Byte());
        XN_SCRIPT_MEMBER(S, FWeaponClass, Stats, T::Byte(), XN_SCRIPT_DIM(FWeaponClass, Stats));
        XN_SCRIPT_MEMBER(S, FWeaponClass, Extra, T::Str());
        S.Finish();
    }
    XN_SCRIPT_ARRAY(W, UKvPackageWeaponsList, m_aWeaponClasses, T::Struct(GWeaponClassStruct));
    SampleWeaponsList(W.Defaults<UKvPackageWeaponsList>().m_aWeaponClasses);
}

// The least forms' fields, as their script declares them.
// What the lobby's player list reads of a player.
void PlayerReplicationInfoMembers(FScriptClassWriter& W)
{
    using R = APlayerReplicationInfo;
    XN_SCRIPT_MEMBER(W, R, PlayerName, T::Str());
    XN_SCRIPT_MEMBER(W, R, PlayerXUID, T::Str());
    XN_SCRIPT_MEMBER(W, R, Ping, T::Int());
    XN_SCRIPT_MEMBER(W, R, Kills, T::Int());
    XN_SCRIPT_MEMBER(W, R, Team, T::Int());
    XN_SCRIPT_MEMBER(W, R, PlayerState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, StatusFlags, T::Byte());
}

void PawnReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, PawnState, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarUpdateCount, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, LastRadarUpdateTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarLocation, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, m_szPawnName, T::Str());
}

void SoundReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_iSoundVariant, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_u8ReplicatedSound, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_u8ReplicatedSwitches, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eSurfaceSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eMovementSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eZoneSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eLastWeaponSound, T::Byte());
    XN_SCRIPT_BOOL(W, AKvSoundReplicationInfo, m_bSoundPlayed);
    XN_SCRIPT_BOOL(W, AKvSoundReplicationInfo, m_bShotOnAutoStop);
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_fLocationPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_fLocationTimer, T::Float());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_PawnOwner, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_WeaponSoundSet, T::Object(UObject::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_vReplicatedLocation, T::Struct(CoreStruct("Vector")));
}

void TeamMemberReplicationInfoMembers(FScriptClassWriter& W)
{
    using M = AKvTeamMemberReplicationInfo;
    XN_SCRIPT_MEMBER(W, M, m_eHealthState, T::Byte());
    XN_SCRIPT_MEMBER(W, M, m_iTeamID, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_TeamManagerRef, T::Object(AKvTalvernTeam::StaticClass()));
    XN_SCRIPT_MEMBER(W, M, m_fUpdatePeriod, T::Float());
    XN_SCRIPT_MEMBER(W, M, m_fUpdateTimer, T::Float());
    XN_SCRIPT_MEMBER(W, M, m_vLocation, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, M, m_szName, T::Str());
}

// The pawn family's state, as native code reads and writes it.
void PawnMembers(FScriptClassWriter& W)
{
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
    const FScriptType Actor = T::Object(AActor::StaticClass());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSpecialPendingAction, T::Byte(), XN_SCRIPT_DIM(AKvPawn, m_eSpecialPendingAction));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iPendingActionIn, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iPendingActionOut, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iTeamPosition, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eLastWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSeenWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eLastHitPart, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSideLookDir, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iRandomWaitAnim, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iBasicWaitsLeft, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_bOnFire, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iHealthPoints, T::Int());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iEyeBone, T::Int());
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsClimbingStairs);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bStairsUpward);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsClimbingLadder);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoWaitAnim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsKneeling);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bZoomedView);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoWeaponPose);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoTerroOption7);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponAnimOnce);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bResetUpperBody);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bResetUpperBodyDone);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponAnimHeld);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponPoseLocked);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bReloadingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponPoseToggle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bChangingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenReloading);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenChangingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenWeaponPoseToggle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTargetClose);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bLastWeaponRaised);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPeekPending);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPeekTransition);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTrackActorAim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPlayingSpecialAnim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPlayingWeaponAction);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPawnSpecificAnimOn);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bKeepChannel1);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoCircumstantialAction);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWaitAfterStop);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSkipMoving);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTerroOption0);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTerroOption1);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenOnce);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSideLook);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoRandomWait);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeePlayerEventFlag);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHearPlayerEventFlag);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bArmored);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bJawOpen);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bLipSynching);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabbed);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bRelaxedIdle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabFiring);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabWaiting);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoHitBlur);
    for (auto [Name, Offset] :
         {std::pair("m_fSkillAssault", STRUCT_OFFSET(AKvPawn, m_fSkillAssault)),
          std::pair("m_fSkillDemolitions", STRUCT_OFFSET(AKvPawn, m_fSkillDemolitions)),
          std::pair("m_fSkillElectronics", STRUCT_OFFSET(AKvPawn, m_fSkillElectronics)),
          std::pair("m_fSkillSniper", STRUCT_OFFSET(AKvPawn, m_fSkillSniper)),
          std::pair("m_fSkillStealth", STRUCT_OFFSET(AKvPawn, m_fSkillStealth)),
          std::pair("m_fSkillSelfControl", STRUCT_OFFSET(AKvPawn, m_fSkillSelfControl)),
          std::pair("m_fSkillLeadership", STRUCT_OFFSET(AKvPawn, m_fSkillLeadership)),
          std::pair("m_fSkillObservation", STRUCT_OFFSET(AKvPawn, m_fSkillObservation)),
          std::pair("m_fWeaponBlockTime", STRUCT_OFFSET(AKvPawn, m_fWeaponBlockTime)),
          std::pair("m_fWalkingSpeed", STRUCT_OFFSET(AKvPawn, m_fWalkingSpeed)),
          std::pair("m_fRunningSpeed", STRUCT_OFFSET(AKvPawn, m_fRunningSpeed)),
          std::pair("m_fCrouchWalkingSpeed", STRUCT_OFFSET(AKvPawn, m_fCrouchWalkingSpeed)),
          std::pair("m_fCrouchRunningSpeed", STRUCT_OFFSET(AKvPawn, m_fCrouchRunningSpeed)),
          std::pair("m_fPeekingRatio", STRUCT_OFFSET(AKvPawn, m_fPeekingRatio)),
          std::pair("m_fInvulnerableUntil", STRUCT_OFFSET(AKvPawn, m_fInvulnerableUntil)),
          std::pair("m_fNextMovementNoiseTime", STRUCT_OFFSET(AKvPawn, m_fNextMovementNoiseTime)),
          std::pair("m_fFiringPointTime", STRUCT_OFFSET(AKvPawn, m_fFiringPointTime)),
          std::pair("m_fViewRotationTime", STRUCT_OFFSET(AKvPawn, m_fViewRotationTime)),
          std::pair("m_fWeaponUpTime", STRUCT_OFFSET(AKvPawn, m_fWeaponUpTime)),
          std::pair("m_fLeftFootTrail", STRUCT_OFFSET(AKvPawn, m_fLeftFootTrail)),
          std::pair("m_fRightFootTrail", STRUCT_OFFSET(AKvPawn, m_fRightFootTrail)),
          std::pair("m_fLipSyncLastTime", STRUCT_OFFSET(AKvPawn, m_fLipSyncLastTime)),
          std::pair("m_fLipSyncInterval", STRUCT_OFFSET(AKvPawn, m_fLipSyncInterval)),
          std::pair("m_fEffectTime", STRUCT_OFFSET(AKvPawn, m_fEffectTime))})
        W.Prop(Name, Offset, T::Float());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_pLadder, Actor);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_Door, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_TrackedActor, Actor);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_LipSyncSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_SoundRepInfo, T::Object(AKvSoundReplicationInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_WeaponAnimName, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_StandWaitAnim, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_SeePlayerEvent, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_HearPlayerEvent, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_LeftFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_RightFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_vStairsDirection, Vector);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rLastHitDirection, Rotator);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rPrevRotationOffset, Rotator);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_vFiringStartPoint, Vector);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rViewRotation, Rotator);
    // Pawns turn toward where they are asked to face; the eye bone is
    // looked up on first use. The standing size (crouching and reaching a
    // point compare with it).
    W.Defaults<AKvPawn>().bRotateToDesired = 1;
    W.Defaults<AKvPawn>().CollisionRadius = 24.0f;
    W.Defaults<AKvPawn>().CollisionHeight = 48.0f;
    W.Defaults<AKvPawn>().m_iEyeBone = -1;
    // The firing point is worked out at its first use, also at level time 0.
    W.Defaults<AKvPawn>().m_fFiringPointTime = -1.0f;
}

// The AI controllers' state that native code reads and writes.
void AIControllerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvAIController, m_iRouteCacheIndex, T::Int());
    XN_SCRIPT_MEMBER(W, AKvAIController, m_pawn, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvAIController, m_OpenDoorStateData, T::Int());
    XN_SCRIPT_MEMBER(W, AKvAIController, m_OpenDoorReturnState, T::Name());
    XN_SCRIPT_BOOL(W, AKvAIController, m_bNoBackupCalls);
    // The controller marks the end of a route to a point by moving there.
    W.Defaults<AKvAIController>().m_iRouteCacheIndex = -1;
    W.Defaults<AKvAIController>().bMovable = 1;
}

void TerroristAIMembers(FScriptClassWriter& W)
{
    using A = AKvTerroristAI;
    XN_SCRIPT_MEMBER(W, A, m_eAlertState, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iBackupCallID, T::Int());
    XN_SCRIPT_MEMBER(W, A, m_iBackupCount, T::Int());
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseTypes1And4);
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseType2);
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseType3);
    XN_SCRIPT_BOOL(W, A, m_bSpawnedByWave);
    XN_SCRIPT_BOOL(W, A, m_bAimWhileGrabbing);
    XN_SCRIPT_MEMBER(W, A, m_pBackupCaller, T::Object(A::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pTerrorist, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pTerroristMgr, T::Object(UKvTerroristMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pAttackSpot, T::Object(AKvActionSpot::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_aVisitedNodes, T::Object(ANavigationPoint::StaticClass()), XN_SCRIPT_DIM(A, m_aVisitedNodes));
    XN_SCRIPT_ARRAY(W, A, m_BackupList, T::Object(A::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_szDebugState, T::Str());
}

// The team member's controller and its team, as script reads and writes them.
void TalvernAIMembers(FScriptClassWriter& W)
{
    using A = AKvTalvernAI;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, m_eFormation, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_ePawnOrientation, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_eEntryRoomLayout, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iEntryLookSlot, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iLookSide, T::Int());
    XN_SCRIPT_BOOL(W, A, m_bLowerWeapon);
    XN_SCRIPT_BOOL(W, A, m_bSweepPause);
    XN_SCRIPT_BOOL(W, A, m_bSweepBack);
    XN_SCRIPT_BOOL(W, A, m_bTurnToNoise);
    XN_SCRIPT_MEMBER(W, A, m_fLookSweep, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fAttackPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fAttackTimer, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fBurstLength, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_TalvernPawn, T::Object(AKvTalvern::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_TeamManager, T::Object(AKvTalvernTeam::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_PaceMember, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_HoldOrientationActor, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_vGrenadeTarget, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vDangerLocation, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vHeardNoiseLocation, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vPreEntryPointA, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vPreEntryPointB, Vector);
}

void TalvernTeamMembers(FScriptClassWriter& W)
{
    using M = AKvTalvernTeam;
    XN_SCRIPT_MEMBER(W, M, m_eEntryOrder, T::Byte());
    XN_SCRIPT_MEMBER(W, M, m_iMemberCount, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_iFormationDistance, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_iDiagonalDistance, T::Int());
    XN_SCRIPT_BOOL(W, M, m_bSkipLeaderSlot);
    XN_SCRIPT_BOOL(W, M, m_bTeamHoldOrder);
    XN_SCRIPT_MEMBER(W, M, m_Team, T::Object(APawn::StaticClass()), XN_SCRIPT_DIM(M, m_Team));
    XN_SCRIPT_MEMBER(W, M, m_Door, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, M, m_rTeamDirection, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, M, m_vNoiseLocation, T::Struct(CoreStruct("Vector")));
    HudTeamMembers(W);
}

void LadderMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvLadder, m_bIsTopOfLadder);
    XN_SCRIPT_BOOL(W, AKvLadder, m_bBlockedBeyond);
    XN_SCRIPT_MEMBER(W, AKvLadder, m_OtherEnd, T::Object(AKvLadder::StaticClass()));
}

void LadderVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvLadderVolume, m_TopLadder, T::Object(AKvLadder::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvLadderVolume, m_BottomLadder, T::Object(AKvLadder::StaticClass()));
}

void BlockingVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvBlockingVolume, m_bEnabledBlockActors);
    XN_SCRIPT_BOOL(W, AKvBlockingVolume, m_bEnabledBlockPlayers);
}

void DoorMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDoor, m_eRoomLayout, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvDoor, m_CorrespondingDoor, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvDoor, m_RotatingDoor, T::Object(AKvIORotatingDoor::StaticClass()));
}

void DeploymentZoneMembers(FScriptClassWriter& W)
{
    using Z = AKvDeploymentZone;
    XN_SCRIPT_MEMBER(W, Z, m_eAlertLevel, T::Byte());
    XN_SCRIPT_MEMBER(W, Z, m_iGroupID, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMinTerrorist, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxTerrorist, T::Int());
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption0);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption1);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption2);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption3);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption4);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption5);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption6);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption7);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption8);
    XN_SCRIPT_BOOL(W, Z, m_bFirstInitDone);
    XN_SCRIPT_BOOL(W, Z, m_bKeepKneelingTerrorists);
    XN_SCRIPT_BOOL(W, Z, m_bWatchTerrorists);
    XN_SCRIPT_BOOL(W, Z, m_bSeePlayerEventFlag);
    XN_SCRIPT_BOOL(W, Z, m_bHearPlayerEventFlag);
    XN_SCRIPT_MEMBER(W, Z, m_Skin0, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_Skin1, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_Mesh, T::Object(UMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_TerroristTag, T::Name());
    XN_SCRIPT_MEMBER(W, Z, m_SeePlayerEvent, T::Name());
    XN_SCRIPT_MEMBER(W, Z, m_HearPlayerEvent, T::Name());
    XN_SCRIPT_ARRAY(W, Z, m_aiBackupGroups, T::Int());
    XN_SCRIPT_ARRAY(W, Z, m_aHostages, T::Object(AKvHostage::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aHostageAI, T::Object(AKvHostageAI::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aActionSpots, T::Object(AKvActionSpot::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aTerrorists, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aAddedHostages, T::Object(AKvHostage::StaticClass()));
    UStruct* Slot = W.NewStruct("STTemplate");
    {
        FScriptStructWriter S(Slot, (INT)sizeof(FSTTemplate));
        XN_SCRIPT_MEMBER(S, FSTTemplate, m_szName, T::Str());
        XN_SCRIPT_MEMBER(S, FSTTemplate, m_iChance, T::Int());
        S.Finish();
    }
    XN_SCRIPT_MEMBER(W, Z, m_Templates, T::Struct(Slot), XN_SCRIPT_DIM(Z, m_Templates));
    XN_SCRIPT_MEMBER(W, Z, m_vPreviousLocation, T::Struct(CoreStruct("Vector")));
}

void DZoneRectangleMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZoneRectangle, m_fWidth, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDZoneRectangle, m_fDepth, T::Float());
}

void DZoneCircleMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZoneCircle, m_fRadius, T::Float());
}

void DZonePathMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bClosedPath);
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bSelectAllNodes);
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bSpawnNearFirst);
    XN_SCRIPT_ARRAY(W, AKvDZonePath, m_aNodes, T::Object(AKvDZonePathNode::StaticClass()));
}

void DZonePathNodeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZonePathNode, m_fRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDZonePathNode, m_pPath, T::Object(AKvDZonePath::StaticClass()));
}

void DZonePointMembers(FScriptClassWriter& W)
{
    using Z = AKvDZonePoint;
    XN_SCRIPT_MEMBER(W, Z, m_eStance, T::Byte());
    XN_SCRIPT_BOOL(W, Z, m_bUseArea);
    XN_SCRIPT_MEMBER(W, Z, m_fAreaWidth, T::Float());
    XN_SCRIPT_MEMBER(W, Z, m_fAreaDepth, T::Float());
    XN_SCRIPT_MEMBER(W, Z, m_pWave, T::Object(AKvDZoneWave::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_vAreaCenter, T::Struct(CoreStruct("Vector")));
}

void DZoneRandomPointsMembers(FScriptClassWriter& W)
{
    using Z = AKvDZoneRandomPoints;
    XN_SCRIPT_BOOL(W, Z, m_bSelectAllNodes);
    XN_SCRIPT_BOOL(W, Z, m_bInFirstInit);
    XN_SCRIPT_ARRAY(W, Z, m_aNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aFirstNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aOtherNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
}

void DZoneRandomPointNodeMembers(FScriptClassWriter& W)
{
    using N = AKvDZoneRandomPointNode;
    XN_SCRIPT_MEMBER(W, N, m_eStance, T::Byte());
    XN_SCRIPT_MEMBER(W, N, m_iGroupID, T::Int());
    XN_SCRIPT_BOOL(W, N, m_bSpawnFirst);
    XN_SCRIPT_MEMBER(W, N, m_pZone, T::Object(AKvDZoneRandomPoints::StaticClass()));
}

void DZoneWaveMembers(FScriptClassWriter& W)
{
    using Z = AKvDZoneWave;
    XN_SCRIPT_MEMBER(W, Z, m_iExtraVeteran, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iExtraElite, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iNbSpawned, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iNbToSpawn, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iSpawnThreshold, T::Int());
    XN_SCRIPT_ARRAY(W, Z, m_aSpawningPoints, T::Object(AKvDZonePoint::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aStartingPoints, T::Object(AKvDZonePoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_iMinBatch, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxBatch, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMinThreshold, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxThreshold, T::Int());
}

void HostageAIMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvHostageAI, m_pHostage, T::Object(AKvHostage::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostageAI, m_pReferencedPawn, T::Object(APawn::StaticClass()));
}

void TerroristMgrMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvTerroristMgr, m_iBackupCallCount, T::Int());
    XN_SCRIPT_ARRAY(W, UKvTerroristMgr, m_aHostageZones, T::Object(AKvDeploymentZone::StaticClass()));
}

void ActionSpotMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_eCover, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_eFire, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_iInvestigateLevel, T::Int());
    XN_SCRIPT_BOOL(W, AKvActionSpot, m_bInvestigate);
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_Anchor, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_pCurrentUser, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_NextSpot, T::Object(AKvActionSpot::StaticClass()));
}

void TalvernMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iTargetAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iTargetAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_bLevelAimWhenLowered, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_eGunState, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iHUDTeamPosition, T::Int());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iRoundsHit, T::Int());
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bSpecificAnimBackward);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bPeekLeftThrow);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bWeaponForcedDown);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bNoWaitAnimT);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bChangeAnimBackward);
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_rFiringRotation, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_aTalvernTexts, T::Str(), XN_SCRIPT_DIM(AKvTalvern, m_aTalvernTexts));
    HudTalvernMembers(W);
    W.Defaults<AKvTalvern>().PawnType = PAWN_TeamMember;
    // A team member walks on the level's floor.
    AKvTalvern& Defaults = W.Defaults<AKvTalvern>();
    Defaults.Physics = PHYS_Walking;
    Defaults.bCollideWorld = 1;
    Defaults.bMovable = 1;
    Defaults.GroundSpeed = 600;
    Defaults.AccelRate = 2048;
    Defaults.RotationRate = FRotator(0, 40000, 0);
    // Terrorists (team 1) are its enemies.
    Defaults.EnemyTeamMask = 1u << 1;
}

void TerroristMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eAlertLevel, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_ePersonality, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eStrategy, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eSpawnStance, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eFirePosture, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eLastFirePosture, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iRunShootYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iGroupID, T::Int());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iCurrentAimPitch, T::Int());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iCurrentAimYaw, T::Int());
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bBoltRifleAnim);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bHaveFlashlight);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bSpawnedByZone);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption3);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption4);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption2);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bSprayFire);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bRunAndShoot);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bCarriesRPG);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bNoWeaponChannels);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bPostureOnlyFire);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bArrested);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bLeftBlindFireEnded);
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_pTerroristAI, T::Object(AKvTerroristAI::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_DZone, T::Object(AKvDeploymentZone::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_SpawnSkin0, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_SpawnSkin1, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_rFiringRotation, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szTemplateName, T::Str());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szPrimaryWeapon, T::Str());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szGrenadeWeapon, T::Str());
    W.Defaults<AKvTerrorist>().PawnType = PAWN_Terrorist;
}

// The settings the damage rolls read, from the configuration.
void GameplaySettingsMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iBackupSearchValue, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceHead, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceBody, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceLimbs, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerDamageMultAlt, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTeamAIDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTerroristDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iArmoredTerroristDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerAltPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTeamAIPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTerroristPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iArmoredTerroristPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerLastClipRefill, T::Int(), 1, PF_Config);
    for (auto [Name, Offset] :
         {std::pair("m_fSightBase", STRUCT_OFFSET(UKvGameplaySettings, m_fSightBase)),
          std::pair("m_fSightObservationScale", STRUCT_OFFSET(UKvGameplaySettings, m_fSightObservationScale)),
          std::pair("m_fSightMovingWalk", STRUCT_OFFSET(UKvGameplaySettings, m_fSightMovingWalk)),
          std::pair("m_fSightMovingRun", STRUCT_OFFSET(UKvGameplaySettings, m_fSightMovingRun)),
          std::pair("m_fSeenMovingWalk", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenMovingWalk)),
          std::pair("m_fSeenMovingRun", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenMovingRun)),
          std::pair("m_fSeenDark", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenDark)),
          std::pair("m_fSeenDim", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenDim)),
          std::pair("m_fTeamReloadRate", STRUCT_OFFSET(UKvGameplaySettings, m_fTeamReloadRate))})
        W.Prop(Name, Offset, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fDamagePerWound, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fHitIndicatorTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fMapRatingFactors, T::Float(), 8, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fHUDFlickerRecoveryTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerSpeed, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerLength, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourTeamTail, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourTeamHead, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourOtherTail, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourOtherHead, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iNameScoreThreshold, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iNameScoreFull, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fNameOffsetStanding, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fNameOffsetCrouched, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_ObserverCentreColour, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fGrenadeMaxSpeed, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fWeaponSwayMove, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fWeaponSwayLook, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerMinInterval, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fRadarEdgeBlinkPeriod, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fRadarFadeTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_BOOL(W, UKvGameplaySettings, m_bAimAssistZoomed, PF_Config);
}

void EngineWeaponMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_eWeaponCategory, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_eArmsPose, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbBulletsInWeapon, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbBulletsShown, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iReserveOnEmpty, T::Int());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbOfClips, T::Int());
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bShowParticlesPending);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bScopedWeapon);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bJustFired);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bNoMuzzleLight);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bRefillLastClip);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bOneHandedPose);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bNoWeaponSway);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bHalfWeaponSway);
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_fZoomLevel, T::Float());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_vFPWeaponOffset, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_szWeaponName, T::Str());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_szWeaponShortName, T::Str());
}

void WeaponsMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_iTracerFrequency, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_iBulletCount, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_eRateOfFire, T::Byte());
    XN_SCRIPT_BOOL(W, AKvWeapons, m_bAutoSoundPlaying);
    XN_SCRIPT_BOOL(W, AKvWeapons, m_bLastClipRefilled);
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleStationary, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleMoving, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleAimed, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fEffectiveAccuracy, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fMuzzleEnergy, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fRange, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyStand, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyWalk, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyMoveTeam, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyMove, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fStabilityTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fRecoilPerShot, T::Float());
    HudWeaponMembers(W);
    // A weapon is carried, not drawn in the world.
    AKvWeapons& Defaults = W.Defaults<AKvWeapons>();
    Defaults.DrawType = 0;
    Defaults.bHidden = 1;
}

void HostageMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvHostage, m_eIdleTransition, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvHostage, m_iPositionAnim, T::Byte());
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag0);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag1);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bType3SpecialAnim);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag4);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag5);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag7);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag8);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag12);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag13);
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pHostageMgr, T::Object(AKvHostageMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pHostageAI, T::Object(AKvHostageAI::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pEscort, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aRunAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aRunAnims));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aWalkAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aWalkAnims));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aTurnAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aTurnAnims));
    W.Defaults<AKvHostage>().PawnType = PAWN_Hostage;
}

// The player controller's pawn as the game's, which script sets; the
// controller turns in place with the level's moves.
void PlayerControllerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bFirstPersonWeapon);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bUseStoredEye);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bWeaponSwayMove);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bWeaponSwayLook);
    HudPlayerControllerFlags(W);
    XN_SCRIPT_MEMBER(W, AKvPlayerController, m_pPawn, T::Object(AKvPawn::StaticClass()));
    HudPlayerControllerMembers(W);
    W.Defaults<AKvPlayerController>().bMovable = 1;
}

void InteractiveObjectMembers(FScriptClassWriter& W)
{
    UStruct* State = W.NewStruct("stDamageState");
    {
        FScriptStructWriter S(State, (INT)sizeof(FstDamageState));
        XN_SCRIPT_MEMBER(S, FstDamageState, StateSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(S, FstDamageState, StateStopSound, T::Object(USound::StaticClass()));
        S.Finish();
    }
    using O = AKvInteractiveObject;
    XN_SCRIPT_BOOL(W, O, m_bDoorPathFlagOff1);
    XN_SCRIPT_BOOL(W, O, m_bDoorPathFlagOff2);
    XN_SCRIPT_BOOL(W, O, m_bHitByTrace2000);
    XN_SCRIPT_MEMBER(W, O, m_fEditorSphereRadius, T::Float());
    XN_SCRIPT_MEMBER(W, O, m_fEditorSphereShown, T::Float());
    XN_SCRIPT_MEMBER(W, O, m_fNextAnimationTimer, T::Float());
    XN_SCRIPT_ARRAY(W, O, m_ActionList, T::Object(UObject::StaticClass()));
    XN_SCRIPT_ARRAY(W, O, m_MaterialList, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_ARRAY(W, O, m_NameList, T::Name());
    XN_SCRIPT_ARRAY(W, O, m_StateList, T::Struct(State));
    XN_SCRIPT_ARRAY(W, O, m_ActorList, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, O, CurrentDamageState, T::Int());
    W.Defaults<O>().CurrentDamageState = -1;
    // No animation timer runs until script sets one.
    W.Defaults<O>().m_fNextAnimationTimer = -1.0f;
}

void IOObjectMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvIOObject, bAmbienceCandidate);
}

void RotatingDoorMembers(FScriptClassWriter& W)
{
    using D = AKvIORotatingDoor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, D, m_iMaxOpening, T::Int());
    XN_SCRIPT_MEMBER(W, D, m_iYawInit, T::Int());
    XN_SCRIPT_BOOL(W, D, m_bNoPassage);
    XN_SCRIPT_BOOL(W, D, m_bOpenTowardNormal);
    XN_SCRIPT_BOOL(W, D, m_bIsDoorLocked);
    XN_SCRIPT_BOOL(W, D, m_bIsDoorClosed);
    XN_SCRIPT_MEMBER(W, D, m_DoorActorA, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, D, m_DoorActorB, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_ARRAY(W, D, m_BreachAttached, T::Object(AKvAbstractBullet::StaticClass()));
    XN_SCRIPT_MEMBER(W, D, m_vDoorNormal, Vector);
    XN_SCRIPT_MEMBER(W, D, m_vDoorCentre, Vector);
    XN_SCRIPT_MEMBER(W, D, DoorSound, T::Object(USound::StaticClass()));
}

void SoundVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbience, T::Object(USound::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbienceAlternate, T::Object(USound::StaticClass()));
}

void WallHitMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_eNoiseType, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_eHitType, T::Byte());
    XN_SCRIPT_BOOL(W, AKvWallHit, m_bPlaySound);
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_ImpactSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_ExitSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_RicochetSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_SparksClass, T::ClassOf(AEmitter::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvWallHit, m_DecalTextures, T::Object(UTexture::StaticClass()));
}

void GrenadeDecalMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvGrenadeDecal, m_DecalTexture, T::Object(UTexture::StaticClass()));
}

void BulletFizzMembers(FScriptClassWriter& W)
{
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_fFizzLength, T::Float());
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_fFizzTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzStart, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzEnd, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzPosition, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzDirection, Vector);
}

void FootStepMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fDuration, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fTrailDuration, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fTrailLength, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_LeftPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_RightPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_LeftTrailPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_RightTrailPrint, T::Object(UTexture::StaticClass()));
}

void DecalMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvDecal, m_bDecalInUse);
    XN_SCRIPT_BOOL(W, AKvDecal, m_bDecalScaling);
    XN_SCRIPT_MEMBER(W, AKvDecal, m_fScaleTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDecal, m_fScaleValue, T::Float());
    // A decal projects onto the level's surfaces and the meshes that take
    // projectors.
    W.Defaults<AKvDecal>().ProjectorFlags |= AProjector::bOntoBsp | AProjector::bOntoActors;
}

void DecalGroupMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_eDecalType, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_iNbDecals, T::Int());
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_iNextDecal, T::Int());
    XN_SCRIPT_BOOL(W, AKvDecalGroup, m_bActive);
    XN_SCRIPT_ARRAY(W, AKvDecalGroup, m_Decals, T::Object(AKvDecal::StaticClass()));
}

void DecalManagerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDecalManager, m_DecalGroups, T::Object(AKvDecalGroup::StaticClass()), DECAL_TypeCount);
    XN_SCRIPT_ARRAY(W, AKvDecalManager, m_WallHits, T::Object(AKvWallHit::StaticClass()));
}

void ScriptedSequenceMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawnTag, T::Name());
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawn, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, m_fLeaveScriptingRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, m_ControlledTag, T::Name());
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions2, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions3, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions4, T::Object(UKvScriptedAction::StaticClass()));
}

void ScriptedActionMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvScriptedAction, m_szActionString, T::Str());
}

void GotoActionSpotMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvACTION_GotoActionSpot, m_ActionSpot, T::Object(AActor::StaticClass()));
}

void MoveToPointMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvACTION_MoveToPoint, m_Point, T::Object(AActor::StaticClass()));
}

void ScriptedControllerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_eFireState, T::Byte());
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bScriptedAttack);
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bFireAtWill);
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bNeedClearShot);
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fLeaveCheckTimer, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fAttackTimer, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fBurstTimeMin, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fBurstTimeMax, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fPauseTimeMin, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fPauseTimeMax, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_pSequence, T::Object(AKvScriptedSequence::StaticClass()));
}

// The game options: every option a configuration value, so the profile
// defaults reset them. The options screen binds its rows to properties by
// name: those carry the rows' names ("InvertMouse", "XAxisSensitivity", ...)
// and the appearance's ("AppearanceSet", "AppearanceHead"); its pop-ups
// write enumerated values by their names.
void GameOptionsMembers(FScriptClassWriter& W)
{
    using O = UKvGameOptions;
    UEnum* AudioOutput = W.Enum("EGameOptionsAudioOutput", {FName("AUDIOOUTPUT_HeadSetOnly"),
                                                             FName("AUDIOOUTPUT_SpeakersOnly"), FName("AUDIOOUTPUT_Both")});
    UEnum* GameTypeFilter =
        W.Enum("EGameTypeSearchFilter",
               {FName("GTSEARCH_All"), FName("GTSEARCH_AllCoop"), FName("GTSEARCH_AllAdversarial"),
                FName("GTSEARCH_CoopStory"), FName("GTSEARCH_CoopTerroristHunt"), FName("GTSEARCH_DeathMatch"),
                FName("GTSEARCH_TeamDeathMatch"), FName("GTSEARCH_SharpShooter")});
    UEnum* ServerFilter = W.Enum("EServerSearchFilter", {FName("SERVERSEARCH_NonDedicated"),
                                                         FName("SERVERSEARCH_Dedicated"), FName("SERVERSEARCH_All")});
    // A member, with the element count of an array member.
#define XN_OPTION(Member, Type)                                                                                    \
    W.Prop(#Member, STRUCT_OFFSET(O, Member), Type, std::max<INT>(1, std::extent_v<decltype(O::Member)>), PF_Config)
    // A member under the options screen's name for it.
#define XN_NAMED_OPTION(Name, Member, Type) W.Prop(Name, STRUCT_OFFSET(O, Member), Type, 1, PF_Config)
    XN_OPTION(CustomMissionGameType, T::Byte());
    XN_OPTION(CustomMissionDifficulty, T::Byte());
    XN_OPTION(m_eCampaignDifficulty, T::Byte());
    XN_NAMED_OPTION("XAxisSensitivity", m_byTurnSensitivity, T::Byte());
    XN_NAMED_OPTION("YAxisSensitivity", m_byLookUpSensitivity, T::Byte());
    XN_OPTION(SplitXAxisSensitivity1, T::Byte());
    XN_OPTION(SplitYAxisSensitivity1, T::Byte());
    XN_OPTION(SplitXAxisSensitivity2, T::Byte());
    XN_OPTION(SplitYAxisSensitivity2, T::Byte());
    XN_OPTION(m_bySoundVolume, T::Byte());
    XN_OPTION(m_byScriptByte10, T::Byte());
    XN_OPTION(m_byVoiceVolume, T::Byte());
    XN_OPTION(m_byMusicVolume, T::Byte());
    XN_NAMED_OPTION("AudioOutputVoice", m_eAudioOutput, T::EnumByte(AudioOutput));
    XN_NAMED_OPTION("m_eQuickSearchGameType", m_eServerSearchFilter, T::EnumByte(GameTypeFilter));
    // The first of the script's bytes is the quick search's server filter.
    W.Prop("m_eQuickSearchServerType", STRUCT_OFFSET(O, m_aScriptBytes), T::EnumByte(ServerFilter), 1, PF_Config);
    W.Prop("m_aScriptBytes", STRUCT_OFFSET(O, m_aScriptBytes) + 1, T::Byte(), std::extent_v<decltype(O::m_aScriptBytes)> - 1,
           PF_Config);
    XN_OPTION(m_eActorGameType, T::Byte());
    XN_OPTION(m_byGamma, T::Byte());
    XN_NAMED_OPTION("AppearanceSet", m_byAppearance, T::Byte());
    XN_NAMED_OPTION("AppearanceHead", m_byHead, T::Byte());
    XN_OPTION(m_eMapRotationGameType, T::Byte());
    XN_OPTION(m_eCoopMapListGameType, T::Byte());
    XN_OPTION(m_eAdvMapListGameType, T::Byte());
    XN_OPTION(SplitControllerScheme1, T::Int());
    XN_OPTION(SplitControllerScheme2, T::Int());
    XN_OPTION(m_iMaxPlayers, T::Int());
    XN_OPTION(m_iSessionValue, T::Int());
    XN_OPTION(m_iLanguage, T::Int());
    XN_OPTION(m_iRoundTime, T::Int());
    XN_OPTION(m_iRoundsPerMatch, T::Int());
    XN_OPTION(m_iTimeBetweenRounds, T::Int());
    XN_OPTION(m_iSessionDifficulty, T::Int());
    // Flags 8 to 10 are the script's own: the voice masking and the quick
    // search's choices.
    const struct
    {
        const char* Name;
        INT Flag;
    } Flags[] = {
        {"InvertMouse", GOFLAG_InvertLookUp},
        {"ControllerVibration", GOFLAG_Vibration},
        {"SplitControllerVibration1", GOFLAG_SplitControllerVibration1},
        {"SplitControllerVibration2", GOFLAG_SplitControllerVibration2},
        {"SplitInvertMouse1", GOFLAG_SplitInvertMouse1},
        {"SplitInvertMouse2", GOFLAG_SplitInvertMouse2},
        {"VoiceMasking", 8},
        {"AppearOffline", 9},
        {"m_bQuickSearchIncludeOversized", 10},
        {"DisplayHUD", GOFLAG_HudRadar},
        {"bDedicatedServer", GOFLAG_DedicatedServer},
        {"bFriendlyFire", GOFLAG_FriendlyFire},
        {"bPunishTeamKillers", GOFLAG_PunishTeamKillers},
        {"bVoiceChat", GOFLAG_VoiceChat},
        {"bLockTeams", GOFLAG_LockTeams},
        {"bGrenadeLaunchers", GOFLAG_GrenadeLaunchers},
        {"bThermalVision", GOFLAG_ThermalVision},
        {"bAutoTeamBalance", GOFLAG_AutoTeamBalance},
        {"bFewerDecals", GOFLAG_FewerDecals},
    };
    for (const auto& Flag : Flags)
        W.Bool(Flag.Name, STRUCT_OFFSET(O, m_Flags), 1u << Flag.Flag, PF_Config);
    XN_OPTION(m_aScriptValues, T::Int());
    XN_OPTION(LastCustomMission, T::Str());
    XN_OPTION(m_aPlayerSetup, T::Str());
    XN_OPTION(m_aAdvMapList, T::Str());
    XN_OPTION(m_aCoopMapList, T::Str());
    XN_OPTION(m_szServerName, T::Str());
#undef XN_NAMED_OPTION
#undef XN_OPTION
}

// The game manager's campaign and training lists come from the
// configuration; its mission texts and lists reach script by number.
void GameManagerMembers(FScriptClassWriter& W)
{
    constexpr INT NativeGetLocalizedMissionName = 2897, NativeGetAvailableMissions = 2903;
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aCampaignMissions, T::Str(), PF_Config);
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aTrainingMissions, T::Str(), PF_Config);
    W.Function("GetLocalizedMissionName", {{"Map", T::Str()}, {"ReturnValue", T::Str(), P::Return}}, nullptr,
               FUNC_Native, NativeGetLocalizedMissionName);
    W.Function("GetAvailableMissions", {{"Missions", T::StrArray(), P::Out}, {"GameType", T::Byte()}}, nullptr,
               FUNC_Native, NativeGetAvailableMissions);
    // The end of a mission, which the practice game reports.
    W.Function("EndMissionReached", {}, nullptr, FUNC_Native, 2894);
}

// The least forms' game state, as their scripts declare it.
void AbstractGameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvAbstractGameInfo, m_pNoiseMgr, T::Object(UKvAbstractNoiseMgr::StaticClass()));
}

void GameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvGameInfo, m_aTerrorists, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_eDifficulty, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_pMissionObjectiveMgr, T::Object(AKvMissionObjectiveMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_fMissionStartTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_bfGameFlags, T::Byte());
}

void MissionObjectiveMgrMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvMissionObjectiveMgr, m_aMissionObjectives, T::Object(UKvMissionObjectiveBase::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvMissionObjectiveMgr, m_eMissionStatus, T::Byte());
}

void WaitForEventMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvMObjWaitForEvent, m_EventTag, T::Name());
    XN_SCRIPT_MEMBER(W, UKvMObjWaitForEvent, m_AltEventTag, T::Name());
}

void GameReplicationInfoMembers(FScriptClassWriter& W)
{
    using R = AKvGameReplicationInfo;
    XN_SCRIPT_MEMBER(W, R, m_eGameType, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_iDifficulty, T::Int());
    XN_SCRIPT_MEMBER(W, R, m_bfFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_eServerState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_fRemainingTime, T::Float());
    XN_SCRIPT_MEMBER(W, R, m_eGameState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_iMatchTimeLimit, T::Int());
    HudReplicationInfoMembers(W);
    XN_SCRIPT_MEMBER(W, R, m_szHostName, T::Str());
    XN_SCRIPT_MEMBER(W, R, m_szServerName, T::Str());
    XN_SCRIPT_MEMBER(W, R, m_aszLastMatchResult, T::Str(), XN_SCRIPT_DIM(R, m_aszLastMatchResult));
    XN_SCRIPT_MEMBER(W, R, m_aMapList, T::Str(), XN_SCRIPT_DIM(R, m_aMapList));
    XN_SCRIPT_MEMBER(W, R, m_aGameTypeList, T::Str(), XN_SCRIPT_DIM(R, m_aGameTypeList));
}

// The command rose's state the native draws from: the active directions,
// the highlighted one and whether it shows, the labels' font and texts.
void RoseDesVentsMembers(FScriptClassWriter& W)
{
    using R = UKvInteractionRoseDesVents;
    XN_SCRIPT_MEMBER(W, R, m_abActive, T::Byte(), XN_SCRIPT_DIM(R, m_abActive));
    XN_SCRIPT_MEMBER(W, R, m_iSelected, T::Int());
    XN_SCRIPT_BOOL(W, R, m_bShowSelected);
    XN_SCRIPT_MEMBER(W, R, m_LabelFont, T::Object(UFont::StaticClass()));
    XN_SCRIPT_MEMBER(W, R, m_aLabels, T::Str(), XN_SCRIPT_DIM(R, m_aLabels));
}

// The soft rope's replicated hit and sizes, and the event its bullet hits
// send; the chain's link mesh.
void SBRopeActorMembers(FScriptClassWriter& W)
{
    using A = AKvSBRopeActor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, BulletHitID, T::Byte());
    XN_SCRIPT_MEMBER(W, A, NumSegments, T::Int());
    XN_SCRIPT_MEMBER(W, A, BulletHitVertices, T::Int(), 2);
    XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, TexVLength, T::Float());
    XN_SCRIPT_MEMBER(W, A, SegmentLength, T::Float());
    XN_SCRIPT_MEMBER(W, A, RopeRadius, T::Float());
    XN_SCRIPT_MEMBER(W, A, BulletHitImpulse, Vector);
    W.Event("ReplicateBulletHit", {{"Impulse", Vector}, {"A", T::Int()}, {"B", T::Int()}});
}

// The patch's replicated hit, grid, pins, texture scales and spacings, and
// the event its bullet hits send (the strip door reads the same).
void SBPatchActorMembers(FScriptClassWriter& W)
{
    using A = AKvSBPatchActor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, BulletHitID, T::Byte());
    XN_SCRIPT_MEMBER(W, A, NumColumns, T::Int());
    XN_SCRIPT_MEMBER(W, A, NumRows, T::Int());
    XN_SCRIPT_MEMBER(W, A, BulletHitVertices, T::Int(), 4);
    XN_SCRIPT_BOOL(W, A, bPinTopLeft);
    XN_SCRIPT_BOOL(W, A, bPinTopRight);
    XN_SCRIPT_BOOL(W, A, bPinBottomLeft);
    XN_SCRIPT_BOOL(W, A, bPinBottomRight);
    XN_SCRIPT_BOOL(W, A, bPinTopRow);
    XN_SCRIPT_BOOL(W, A, bPinBottomRow);
    XN_SCRIPT_BOOL(W, A, bPinLeftColumn);
    XN_SCRIPT_BOOL(W, A, bPinRightColumn);
    XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, TexVScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, ColumnSpacing, T::Float());
    XN_SCRIPT_MEMBER(W, A, RowSpacing, T::Float());
    XN_SCRIPT_MEMBER(W, A, BulletHitImpulse, Vector);
    W.Event("ReplicateBulletHit", {{"Impulse", Vector},
                                   {"Count", T::Int()},
                                   {"A", T::Int()},
                                   {"B", T::Int()},
                                   {"C", T::Int()},
                                   {"D", T::Int()}});
}

void SBChainActorMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvSBChainActor, LinkMesh, T::Object(UStaticMesh::StaticClass()));
}

void WriteAbstract()
{
    WriteClass<AKvAbstractBullet>();
    WriteClass<AKvAbstractExtractionZone>();
    WriteClass<AKvAbstractFirstPersonWeapon>();
    WriteClass<AKvAbstractGadget>();
    WriteClass<AKvAbstractGameInfo>(&AbstractGameInfoMembers);
    WriteClass<AKvAbstractHUD>(&AbstractHudMembers);
    WriteClass<AKvAbstractInsertionZone>();
    WriteClass<AKvAbstractWeapon>(
        [](FScriptClassWriter& W) { XN_SCRIPT_MEMBER(W, AKvAbstractWeapon, m_FPWeapon, T::Object(AActor::StaticClass())); });
    WriteClass<AKvMissionObjectiveMgr>(&MissionObjectiveMgrMembers);
    WriteClass<UKvAbstractNoiseMgr>();
}

void WriteKvEngine()
{
    WriteClass<AKvPawn>(&PawnMembers);
    WriteClass<AKvTalvern>(&TalvernMembers);
    WriteClass<AKvTerrorist>(&TerroristMembers);
    WriteClass<AKvHostage>(&HostageMembers);
    WriteClass<AKvAIController>(&AIControllerMembers);
    WriteClass<AKvTalvernAI>(&TalvernAIMembers);
    WriteClass<AKvTerroristAI>(&TerroristAIMembers);
    WriteClass<AKvHostageAI>(&HostageAIMembers);
    WriteClass<AKvTalvernTeam>(&TalvernTeamMembers);
    WriteClass<AKvEnvironmentNode>();
    WriteClass<AKvPlayerController>(&PlayerControllerMembers);
    WriteClass<AKvDeploymentZone>(&DeploymentZoneMembers);
    WriteClass<AKvDZoneCircle>(&DZoneCircleMembers);
    WriteClass<AKvDZonePath>(&DZonePathMembers);
    WriteClass<AKvDZonePoint>(&DZonePointMembers);
    WriteClass<AKvDZoneRandomPoints>(&DZoneRandomPointsMembers);
    WriteClass<AKvDZoneRectangle>(&DZoneRectangleMembers);
    WriteClass<AKvDZoneWave>(&DZoneWaveMembers);
    WriteClass<AKvDZonePathNode>(&DZonePathNodeMembers);
    WriteClass<AKvDZoneRandomPointNode>(&DZoneRandomPointNodeMembers);
    WriteClass<AKvInteractiveObject>(&InteractiveObjectMembers);
    WriteClass<AKvIActionObject>();
    WriteClass<AKvIOObject>(&IOObjectMembers);
    WriteClass<AKvIORotatingDoor>(&RotatingDoorMembers);
    WriteClass<AKvIOSound>();
    WriteClass<AKvDoor>(&DoorMembers);
    WriteClass<AKvLadder>(&LadderMembers);
    WriteClass<AKvLadderVolume>(&LadderVolumeMembers);
    WriteClass<AKvStairs>();
    WriteClass<AKvStairVolume>();
    WriteClass<AKvStairOrientation>();
    WriteClass<AKvBlockingVolume>(&BlockingVolumeMembers);
    WriteClass<AKvGrenadeDecal>(&GrenadeDecalMembers);
    WriteClass<AKvBulletFizz>(&BulletFizzMembers);
    WriteClass<AKvHostageMgr>();
    WriteClass<AKvSoundReplicationInfo>(&SoundReplicationInfoMembers);
    WriteClass<AKvTeamMemberReplicationInfo>(&TeamMemberReplicationInfoMembers);
    WriteClass<AKvGameReplicationInfo>(&GameReplicationInfoMembers);
    WriteClass<APSX2VoiceChatManagerInterface2>();
    WriteClass<AKvVoiceChatGameplayManager>();
    WriteClass<UKvInteractionMiniMap>(&HudMiniMapMembers);
    WriteClass<UKvInteractionRoseDesVents>(&RoseDesVentsMembers);
    WriteClass<UKvTerroristMgr>(&TerroristMgrMembers);
    WriteClass<UKvSBRope>();
    WriteClass<UKvSBChain>();
    WriteClass<AKvSBRopeActor>(&SBRopeActorMembers);
    WriteClass<AKvSBChainActor>(&SBChainActorMembers);
    WriteClass<UKvSBPatch>();
    WriteClass<UKvSBStripDoor>();
    WriteClass<AKvSBPatchActor>(&SBPatchActorMembers);
    WriteClass<AKvSBStripDoorActor>();
}


// The sample player's weapons: declares on his controller's class
// ShouldDrawWeapon (always), the exec function CycleWeapon (L1) and
// ThrowGrenade; answers ThrowGrenade.
UFunction* WriteSampleWeaponChoice(FScriptClassWriter& W)
{
    FScriptAssembler Always;
    Always.Return().Token(EX_True);
    Always.Return().Nothing();
    W.Function("ShouldDrawWeapon", {{"ReturnValue", T::Bool(), P::Return}}, &Always);
    W.Function("CycleWeapon", {}, nullptr, FUNC_Exec);
    return W.Function("ThrowGrenade", {{"Shell", T::Object(AActor::StaticClass()), P::Local}});
}

// CycleWeapon: the holstered weapon and the one in hand change places,
// through the pawn's pending weapon; the controller's class default
// "WeaponNote" keeps the category and rounds of the weapon now in hand:
//     if (Holstered != None)
//     {
//         Pawn.PendingWeapon = Holstered; Holstered = Pawn.EngineWeapon;
//         Pawn.EngineWeapon = Pawn.PendingWeapon; Pawn.PendingWeapon = None;
//         default.WeaponNote = "SampleMission: player takes a weapon of category "
//             $ string(int(KvWeapons(Pawn.EngineWeapon).m_eWeaponCategory)) $ ", "
//             $ string(int(KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon)) $ " in hand";
//     }
// ThrowGrenade: a grenade in hand that is not yet thrown flies from before
// the pawn's chest along the controller's rotation at 2000 units a second
// (faster than the settings allow: the shell bounds its speed as it flies),
// and "WeaponNote" gains the speed it was thrown at:
//     if (int(KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon) != 0)
//     {
//         KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon = 0;
//         Shell = Spawn(class'KvSampleGrenadeShell', Pawn,, Pawn.Location + vect(0, 0, 24)
//             + 40 * vector(Rotation), Rotation);
//         Shell.Velocity = 2000 * vector(Rotation);
//         default.WeaponNote = default.WeaponNote $ ", thrown at " $ string(VSize(Shell.Velocity));
//     }
void WriteSampleWeaponChoiceBodies(UClass* Class)
{
    constexpr BYTE ByteToInt = 58, FloatToString = 85, RotatorToVector = 57;
    constexpr INT AddVectorVector = 215, MultiplyFloatVector = 213, VSize = 225;
    UClass* const Actor = AActor::StaticClass();
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Pending = FindField<UProperty>(APawn::StaticClass(), "PendingWeapon");
    UProperty* const Category = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_eWeaponCategory");
    UProperty* const Clip = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_iNbBulletsInWeapon");
    UProperty* const Location = FindField<UProperty>(Actor, "Location");
    UProperty* const Rotation = FindField<UProperty>(Actor, "Rotation");
    UProperty* const Velocity = FindField<UProperty>(Actor, "Velocity");
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UClass* const ShellClass = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleGrenadeShell");
    UProperty* const Holstered = FindField<UProperty>(Class, "Holstered");
    UProperty* const WeaponNote = FindField<UProperty>(Class, "WeaponNote");
    UFunction* const Cycle = FindField<UFunction>(Class, "CycleWeapon");
    UFunction* const Throw = FindField<UFunction>(Class, "ThrowGrenade");
    if (!Pawn || !Weapon || !Pending || !Category || !Clip || !Location || !Rotation || !Velocity || !Spawn ||
        !Concat || !Itoa || !NotEqualInts || !NotEqualObjects || !ShellClass || !Holstered || !WeaponNote || !Cycle ||
        !Throw)
        appErrorf("Write the engine's and the weapons' scripts before the sample player's weapons");
    UProperty* const Shell = FindField<UProperty>(Throw, "Shell");

    // Pawn.<Member>, and a member of the weapon in the pawn's hand.
    auto OfPawn = [&](FScriptAssembler& A, UProperty* Member) {
        A.Token(EX_Context).Instance(Pawn);
        A.ContextMember(8, [&] { A.Instance(Member); });
    };
    auto OfWeapon = [&](FScriptAssembler& A, UProperty* Member, BYTE Size) {
        A.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
        OfPawn(A, Weapon);
        A.ContextMember(Size, [&] { A.Instance(Member); });
    };

    FScriptAssembler Swap;
    Swap.Token(EX_JumpIfNot);
    const INT NoOther = Swap.Hole();
    Swap.Native(NotEqualObjects->NativeIndex).Instance(Holstered).Token(EX_NoObject).EndParms();
    Swap.Let();
    OfPawn(Swap, Pending);
    Swap.Instance(Holstered);
    Swap.Let().Instance(Holstered);
    OfPawn(Swap, Weapon);
    Swap.Let();
    OfPawn(Swap, Weapon);
    OfPawn(Swap, Pending);
    Swap.Let();
    OfPawn(Swap, Pending);
    Swap.Token(EX_NoObject);
    Swap.Let().Token(EX_DefaultVariable).Object(WeaponNote);
    for (INT i = 0; i < 4; i++)
        Swap.Native(Concat->NativeIndex);
    Swap.Token(EX_StringConst).Str("SampleMission: player takes a weapon of category ");
    Swap.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Swap, Category, 1);
    Swap.EndParms().EndParms();
    Swap.Token(EX_StringConst).Str(", ").EndParms();
    Swap.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Swap, Clip, 1);
    Swap.EndParms().EndParms();
    Swap.Token(EX_StringConst).Str(" in hand").EndParms();
    Swap.Patch(NoOther, Swap.Here());
    Swap.Return().Nothing();
    Swap.WriteTo(Cycle);

    FScriptAssembler Toss;
    auto Ahead = [&](FLOAT Scale) {
        Toss.Native(MultiplyFloatVector).Token(EX_FloatConst).Float(Scale);
        Toss.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation).EndParms();
    };
    Toss.Token(EX_JumpIfNot);
    const INT Spent = Toss.Hole();
    Toss.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Toss, Clip, 1);
    Toss.Token(EX_IntZero).EndParms();
    Toss.Let();
    OfWeapon(Toss, Clip, 1);
    Toss.Token(EX_ByteConst).Byte(0);
    Toss.Let().Local(Shell).Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(ShellClass).Instance(Pawn);
    Toss.Nothing();
    Toss.Native(AddVectorVector).Native(AddVectorVector);
    Toss.Token(EX_Context).Instance(Pawn);
    Toss.ContextMember(12, [&] { Toss.Instance(Location); });
    Toss.Token(EX_VectorConst).Float(0).Float(0).Float(24).EndParms();
    Ahead(40.0f);
    Toss.EndParms();
    Toss.Instance(Rotation).Nothing().EndParms();
    Toss.Let().Token(EX_Context).Local(Shell);
    Toss.ContextMember(12, [&] { Toss.Instance(Velocity); });
    Ahead(2000.0f);
    Toss.Let().Token(EX_DefaultVariable).Object(WeaponNote).Native(Concat->NativeIndex);
    Toss.Native(Concat->NativeIndex).Token(EX_DefaultVariable).Object(WeaponNote);
    Toss.Token(EX_StringConst).Str(", thrown at ").EndParms();
    Toss.Token(EX_PrimitiveCast).Byte(FloatToString).Native(VSize).Token(EX_Context).Local(Shell);
    Toss.ContextMember(12, [&] { Toss.Instance(Velocity); });
    Toss.EndParms().EndParms();
    Toss.Patch(Spent, Toss.Here());
    Toss.Return().Nothing();
    Toss.WriteTo(Throw);
}

// "SamplePlayerController": the sample mission's player. Possess takes the
// pawn (the engine's possession, a player's pawn) and reads the gameplay
// settings; PlayerMove accelerates it along the view
// by the stick's forward and sideways axes and the keys' (NativeProcessMove),
// turns the body and the look by the turn axes and the mouse's
// (SubUpdateRotation) and keeps where
// the pawn stands and where it looks in its class default
// "PawnNote" (script cannot write to the log). It carries a second weapon,
// "Holstered", which CycleWeapon swaps for the one in hand; holding fire
// fires the weapon in hand or, for a grenade, throws it (ThrowGrenade). Its
// first-person weapon is drawn and sways with both sticks.
UClass* WriteSamplePlayerController(UPackage* Game)
{
    constexpr BYTE RotatorToVector = 57, VectorToString = 88, RotatorToString = 89;
    constexpr INT AddVectorVector = 215, MultiplyFloatVector = 213, AddRotatorRotator = 316, PawnPossessedBy = 1882;
    FScriptClassWriter W(Game, "SamplePlayerController", AKvPlayerController::StaticClass());
    UProperty* Note = W.Prop("PawnNote", -1, T::Str());
    UProperty* ShotNote = W.Prop("ShotNote", -1, T::Str());
    // The pawn's eyes (where its shots start) follow it every player tick.
    W.Defaults<AKvPlayerController>().m_bUseStoredEye = 1;
    W.Defaults<AKvPlayerController>().m_bFirstPersonWeapon = 1;
    W.Defaults<AKvPlayerController>().m_bWeaponSwayMove = 1;
    W.Defaults<AKvPlayerController>().m_bWeaponSwayLook = 1;
    W.Prop("Holstered", -1, T::Object(AActor::StaticClass()));
    W.Prop("WeaponNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UFunction* Possess = W.Function("Possess", {{"aPawn", T::Object(APawn::StaticClass())}});
    UFunction* PlayerMove = W.Function("PlayerMove", {{"DeltaTime", T::Float()},
                                                      {"NewAccel", Vector, P::Local},
                                                      {"KeptTurn", T::Float(), P::Local},
                                                      {"KeptLookUp", T::Float(), P::Local}});
    UFunction* const Throw = WriteSampleWeaponChoice(W);
    SamplePlayerVoice(W);
    W.Finish();
    WriteSampleWeaponChoiceBodies(W.Class());
    UClass* Controller = AController::StaticClass();
    UClass* Player = APlayerController::StaticClass();
    UProperty* const Pawn = FindField<UProperty>(Controller, "Pawn");
    // The fire button (R1, the left mouse button) holds it.
    UProperty* const Fire = FindField<UProperty>(Controller, "bFire");
    UProperty* const Forward = FindField<UProperty>(Player, "aForward");
    UProperty* const Strafe = FindField<UProperty>(Player, "aStrafe");
    // The keyboard's forward axis and the mouse's axes.
    UProperty* const BaseY = FindField<UProperty>(Player, "aBaseY");
    UProperty* const MouseX = FindField<UProperty>(Player, "aMouseX");
    UProperty* const MouseY = FindField<UProperty>(Player, "aMouseY");
    UProperty* const Turn = FindField<UProperty>(Player, "aTurn");
    UProperty* const LookUp = FindField<UProperty>(Player, "aLookUp");
    UFunction* const AddFloats = FindField<UFunction>(UObject::StaticClass(), "Add_FloatFloat");
    UFunction* const MultiplyFloats = FindField<UFunction>(UObject::StaticClass(), "Multiply_FloatFloat");
    UProperty* const Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const IsPlayer = FindField<UProperty>(APawn::StaticClass(), "bIsPlayer");
    UProperty* const GamePawn = FindField<UProperty>(AKvPlayerController::StaticClass(), "m_pPawn");
    UFunction* const ViewRotation = FindField<UFunction>(AKvPawn::StaticClass(), "KvGetViewRotation");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Clip = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_iNbBulletsInWeapon");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Pawn || !Fire || !Forward || !Strafe || !BaseY || !MouseX || !MouseY || !Turn || !LookUp || !AddFloats ||
        !MultiplyFloats || !Rotation || !Location || !IsPlayer || !GamePawn || !ViewRotation || !Concat || !NotEqualInts ||
        !Itoa || !Weapon || !Clip || !FireBullet || !NotEqualObjects)
        appErrorf("Write the engine's and the weapons' scripts before the sample player controller");

    // Pawn = aPawn; aPawn.PawnPossessedBy(self); aPawn.bIsPlayer = true;
    FScriptAssembler Take;
    UProperty* const Taken = FindField<UProperty>(Possess, "aPawn");
    Take.Let().Instance(Pawn).Local(Taken);
    Take.Token(EX_Context).Local(Taken);
    Take.ContextMember(0, [&] { Take.Native(PawnPossessedBy).Token(EX_Self).EndParms(); });
    Take.Token(EX_LetBool).Token(EX_Context).Local(Taken);
    Take.ContextMember(4, [&] { Take.Instance(IsPlayer); });
    Take.Token(EX_True);
    // UpdateSettings(): the gameplay settings from the configuration.
    Take.Native(1982).EndParms();
    Take.Return().Nothing();
    Take.WriteTo(Possess);

    FScriptAssembler Move;
    UProperty* const DeltaTime = FindField<UProperty>(PlayerMove, "DeltaTime");
    UProperty* const NewAccel = FindField<UProperty>(PlayerMove, "NewAccel");
    // KeptTurn = aTurn; KeptLookUp = aLookUp; aTurn += aMouseX * 8; aLookUp += aMouseY * 8;
    // (a pixel of the mouse turns the look by about a quarter of a degree;
    // the rates are the pad's, which only it sets, so the mouse's part is
    // taken off again after the turn)
    const std::pair<UProperty*, UProperty*> Rates[] = {{Turn, MouseX}, {LookUp, MouseY}};
    const UProperty* Kept[] = {FindField<UProperty>(PlayerMove, "KeptTurn"), FindField<UProperty>(PlayerMove, "KeptLookUp")};
    for (INT i = 0; i < 2; i++)
    {
        Move.Let().Local(Kept[i]).Instance(Rates[i].first);
        Move.Let().Instance(Rates[i].first).Native(AddFloats->NativeIndex).Instance(Rates[i].first);
        Move.Native(MultiplyFloats->NativeIndex).Instance(Rates[i].second).Token(EX_FloatConst).Float(8.0f);
        Move.EndParms().EndParms();
    }
    // NewAccel = (aForward + aBaseY) * vector(Rotation) + aStrafe * vector(Rotation + rot(0, 16384, 0));
    Move.Let().Local(NewAccel).Native(AddVectorVector);
    Move.Native(MultiplyFloatVector).Native(AddFloats->NativeIndex).Instance(Forward).Instance(BaseY).EndParms();
    Move.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation);
    Move.EndParms();
    Move.Native(MultiplyFloatVector).Instance(Strafe).Token(EX_PrimitiveCast).Byte(RotatorToVector);
    Move.Native(AddRotatorRotator).Instance(Rotation).Token(EX_RotationConst).Int(0).Int(16384).Int(0).EndParms();
    Move.EndParms();
    Move.EndParms();
    // NativeProcessMove(DeltaTime, NewAccel, rot(0, 0, 0)); SubUpdateRotation(DeltaTime, 0);
    Move.Native(4003).Local(DeltaTime).Local(NewAccel).Token(EX_RotationConst).Int(0).Int(0).Int(0).EndParms();
    Move.Native(4080).Local(DeltaTime).Token(EX_FloatConst).Float(0).EndParms();
    // aTurn = KeptTurn; aLookUp = KeptLookUp;
    for (INT i = 0; i < 2; i++)
        Move.Let().Instance(Rates[i].first).Local(Kept[i]);
    // if (bFire != 0)
    // {
    //     if (KvGrenadeWeapon(Pawn.EngineWeapon) != None) { ThrowGrenade(); } else {
    //     KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //     default.ShotNote = "SampleMission: player fired, " $ string(int(KvWeapons(Pawn.EngineWeapon)
    //         .m_iNbBulletsInWeapon)) $ " rounds left";
    // }
    constexpr BYTE ByteToInt = 58;
    auto PawnWeapon = [&] {
        Move.Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
        Move.ContextMember(8, [&] { Move.Instance(Weapon); });
    };
    Move.Token(EX_JumpIfNot);
    const INT NotFiring = Move.Hole();
    Move.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Instance(Fire);
    Move.Token(EX_IntZero).EndParms();
    Move.Token(EX_JumpIfNot);
    const INT Firearm = Move.Hole();
    Move.Native(NotEqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvGrenadeWeapon::StaticClass());
    Move.Token(EX_Context).Instance(Pawn);
    Move.ContextMember(8, [&] { Move.Instance(Weapon); });
    Move.Token(EX_NoObject).EndParms();
    Move.Token(EX_FinalFunction).Object(Throw).EndParms();
    Move.Token(EX_Jump);
    const INT Thrown = Move.Hole();
    Move.Patch(Firearm, Move.Here());
    Move.Token(EX_Context);
    PawnWeapon();
    Move.ContextMember(0, [&] { Move.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Move.Let().Token(EX_DefaultVariable).Object(ShotNote);
    Move.Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Move.Token(EX_StringConst).Str("SampleMission: player fired, ");
    Move.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context);
    PawnWeapon();
    Move.ContextMember(1, [&] { Move.Instance(Clip); });
    Move.EndParms().EndParms();
    Move.Token(EX_StringConst).Str(" rounds left").EndParms();
    Move.Patch(NotFiring, Move.Here());
    Move.Patch(Thrown, Move.Here());
    // default.PawnNote = "SampleMission: player at " $ string(Pawn.Location) $ ", looking "
    //     $ string(m_pPawn.KvGetViewRotation());
    Move.Let().Token(EX_DefaultVariable).Object(Note);
    Move.Native(Concat->NativeIndex).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Move.Token(EX_StringConst).Str("SampleMission: player at ");
    Move.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Move.ContextMember(12, [&] { Move.Instance(Location); });
    Move.EndParms();
    Move.Token(EX_StringConst).Str(", looking ").EndParms();
    Move.Token(EX_PrimitiveCast).Byte(RotatorToString).Token(EX_Context).Instance(GamePawn);
    Move.ContextMember(12, [&] { Move.Native(ViewRotation->NativeIndex).EndParms(); });
    Move.EndParms();
    Move.Return().Nothing();
    Move.WriteTo(PlayerMove);
    return W.Class();
}

// The sample player's HUD and kit beyond his rifle, in the game's Login
// (PC the controller's and P the pawn's local):
//     PC.PlayerHUD = Spawn(class'KvHUD', PC);
//     PC.PlayerHUD.PlayerOwner = PC;
//     KvHUD(PC.PlayerHUD).m_pPlayerController = PC;
//     KvWeapons(P.EngineWeapon).m_FPWeapon = Spawn(class'KvSampleRifleModel', P.EngineWeapon);
//     PC.Holstered = Spawn(class'KvSampleGrenade', P);
//     PC.Holstered.Instigator = P;
//     KvWeapons(PC.Holstered).m_FPWeapon = Spawn(class'KvSampleGrenadeModel', PC.Holstered);
void WriteSamplePlayerKit(FScriptAssembler& Body, UProperty* PC, UProperty* P, UClass* PlayerClass)
{
    UClass* const Actor = AActor::StaticClass();
    UObject* const Weapons = AKvWeapons::StaticClass()->GetOuter();
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UProperty* const HUD = FindField<UProperty>(APlayerController::StaticClass(), "PlayerHUD");
    UProperty* const Owner = FindField<UProperty>(AHUD::StaticClass(), "PlayerOwner");
    UProperty* const GameController = FindField<UProperty>(AKvHUD::StaticClass(), "m_pPlayerController");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Instigator = FindField<UProperty>(Actor, "Instigator");
    UProperty* const Model = FindField<UProperty>(AKvAbstractWeapon::StaticClass(), "m_FPWeapon");
    UProperty* const Holstered = FindField<UProperty>(PlayerClass, "Holstered");
    UClass* const RifleModel = FindObject<UClass>(Weapons, "KvSampleRifleModel");
    UClass* const GrenadeModel = FindObject<UClass>(Weapons, "KvSampleGrenadeModel");
    UClass* const Grenade = FindObject<UClass>(Weapons, "KvSampleGrenade");
    if (!Spawn || !HUD || !Owner || !GameController || !Weapon || !Instigator || !Model || !Holstered || !RifleModel ||
        !GrenadeModel || !Grenade)
        appErrorf("Write the engine's, the HUD's and the weapons' scripts before the sample player's kit");
    // Spawn(Class, Owner), Owner written by the caller.
    auto SpawnOf = [&](UClass* Class, auto Owner) {
        Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(Class);
        Owner();
        for (INT i = 0; i < 4; i++)
            Body.Nothing();
        Body.EndParms();
    };
    auto Member = [&](UProperty* Outer, UProperty* Inner) {
        Body.Token(EX_Context).Local(Outer);
        Body.ContextMember(8, [&] { Body.Instance(Inner); });
    };
    auto ModelOf = [&](UProperty* Outer, UProperty* Inner) {
        Body.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
        Member(Outer, Inner);
        Body.ContextMember(8, [&] { Body.Instance(Model); });
    };
    Body.Let();
    Member(PC, HUD);
    SpawnOf(AKvHUD::StaticClass(), [&] { Body.Local(PC); });
    // PC.PlayerHUD.PlayerOwner = PC; KvHUD(PC.PlayerHUD).m_pPlayerController = PC;
    Body.Let().Token(EX_Context);
    Member(PC, HUD);
    Body.ContextMember(8, [&] { Body.Instance(Owner); });
    Body.Local(PC);
    Body.Let().Token(EX_Context).Token(EX_DynamicCast).Object(AKvHUD::StaticClass());
    Member(PC, HUD);
    Body.ContextMember(8, [&] { Body.Instance(GameController); });
    Body.Local(PC);
    Body.Let();
    ModelOf(P, Weapon);
    SpawnOf(RifleModel, [&] { Member(P, Weapon); });
    Body.Let();
    Member(PC, Holstered);
    SpawnOf(Grenade, [&] { Body.Local(P); });
    Body.Let().Token(EX_Context);
    Member(PC, Holstered);
    Body.ContextMember(8, [&] { Body.Instance(Instigator); });
    Body.Local(P);
    Body.Let();
    ModelOf(PC, Holstered);
    SpawnOf(GrenadeModel, [&] { Member(PC, Holstered); });
}

// "SampleMissionGame": the sample mission's game. Its "Login" starts the
// level's deployment zones (FirstInit), then keeps a note
// in its class default "LoginNote" (script cannot write to the log): that
// it ran, the mission's name as the game manager localises it and how many
// story missions the manager offers. Then it spawns the player's controller
// (PlayerClass) and a team member at the player start (the level's first
// navigation point), on the floor, has the controller possess it, sets the
// controller's game pawn and returns the controller. Its class defaults
// also keep the notes of the level's noise manager. Its exec function
// "PauseESC" toggles the level's pause (the pause menu's command).
UClass* WriteSampleMissionGame(UPackage* Game, UClass* PlayerClass)
{
    FScriptClassWriter W(Game, "SampleMissionGame", AKvGameInfo::StaticClass());
    UProperty* Note = W.Prop("LoginNote", -1, T::Str());
    W.Prop("NoiseInitNote", -1, T::Str());
    W.Prop("NoiseNote", -1, T::Str());
    UFunction* Login = W.Function("Login", {{"Portal", T::Str()},
                                            {"Options", T::Str()},
                                            {"Error", T::Str(), P::Out},
                                            {"ReturnValue", T::Object(APlayerController::StaticClass()), P::Return},
                                            {"Missions", T::StrArray(), P::Local},
                                            {"PC", T::Object(PlayerClass), P::Local},
                                            {"P", T::Object(AKvTalvern::StaticClass()), P::Local},
                                            {"Zone", T::Object(AKvDeploymentZone::StaticClass()), P::Local},
                                            {"Team", T::Object(AKvTalvernTeam::StaticClass()), P::Local}});
    UFunction* PauseESC = W.Function("PauseESC", {}, nullptr, FUNC_Exec);
    W.Finish();
    UClass* Actor = AActor::StaticClass();
    UClass* Manager = UKvAbstractGameManager::StaticClass();
    UFunction* GetGameManager = FindField<UFunction>(Actor, "GetGameManager");
    UFunction* MissionName = FindField<UFunction>(Manager, "GetLocalizedMissionName");
    UFunction* AvailableMissions = FindField<UFunction>(Manager, "GetAvailableMissions");
    UFunction* Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* Possess = FindField<UFunction>(PlayerClass, "Possess");
    UProperty* Level = FindField<UProperty>(Actor, "Level");
    UProperty* FirstPoint = FindField<UProperty>(ALevelInfo::StaticClass(), "NavigationPointList");
    UProperty* Location = FindField<UProperty>(Actor, "Location");
    UProperty* GamePawn = FindField<UProperty>(AKvPlayerController::StaticClass(), "m_pPawn");
    if (!GetGameManager || !MissionName || !AvailableMissions || !Concat || !Itoa || !Spawn || !Possess || !Level ||
        !FirstPoint || !Location || !GamePawn)
        appErrorf("Write the engine's and the manager's scripts before the sample mission's game");
    UProperty* Missions = FindField<UProperty>(Login, "Missions");
    UProperty* Zone = FindField<UProperty>(Login, "Zone");
    UFunction* AllActors = FindField<UFunction>(Actor, "AllActors");
    UFunction* FirstInit = FindField<UFunction>(AKvDeploymentZone::StaticClass(), "FirstInit");
    if (!AllActors || !FirstInit)
        appErrorf("Write the engine's and the zones' scripts before the sample mission's game");

    FScriptAssembler Body;
    // Level.m_DecalManager = Spawn(class'KvDecalManager'); (the level's
    // pools of decals: the prints among them)
    UProperty* Decals = FindField<UProperty>(ALevelInfo::StaticClass(), "m_DecalManager");
    if (!Decals)
        appErrorf("Write the level's script before the sample mission's game");
    Body.Let().Token(EX_Context).Instance(Level);
    Body.ContextMember(8, [&] { Body.Instance(Decals); });
    Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(AKvDecalManager::StaticClass());
    for (INT i = 0; i < 5; i++)
        Body.Nothing();
    Body.EndParms();
    // foreach AllActors(class'KvDeploymentZone', Zone) Zone.FirstInit();
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvDeploymentZone::StaticClass()).Local(Zone).Nothing().EndParms();
    const INT LoopEnd = Body.Hole();
    Body.Token(EX_Context).Local(Zone);
    Body.ContextMember(0, [&] { Body.Native(FirstInit->NativeIndex).EndParms(); });
    Body.Token(EX_IteratorNext);
    Body.Patch(LoopEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    // A call of the manager's function: the context, the call's size and
    // its result's size, the call.
    auto OnManager = [&](BYTE ResultSize, auto Call) {
        Body.Token(EX_Context).Native(GetGameManager->NativeIndex).EndParms().ContextMember(ResultSize, Call);
    };
    auto Text = [&](const char* S) { Body.Token(EX_StringConst).Str(S); };
    OnManager(0, [&] {
        Body.Native(AvailableMissions->NativeIndex).Local(Missions).Token(EX_ByteConst).Byte(1).EndParms();
    });
    Body.Let().Token(EX_DefaultVariable).Object(Note);
    for (INT i = 0; i < 4; i++)
        Body.Native(Concat->NativeIndex);
    Text("SampleMission: login, ");
    OnManager((BYTE)sizeof(FString), [&] {
        Body.Native(MissionName->NativeIndex);
        Text("SampleMission");
        Body.EndParms();
    });
    Body.EndParms();
    Text(", ");
    Body.EndParms();
    Body.Native(Itoa->NativeIndex).Token(EX_DynArrayLength).Local(Missions).EndParms();
    Body.EndParms();
    Text(" story missions available");
    Body.EndParms();
    UProperty* PC = FindField<UProperty>(Login, "PC");
    UProperty* P = FindField<UProperty>(Login, "P");
    // PC = SamplePlayerController(Spawn(class'SamplePlayerController'));
    Body.Let().Local(PC).Token(EX_DynamicCast).Object(PlayerClass).Native(Spawn->NativeIndex);
    Body.Token(EX_ObjectConst).Object(PlayerClass);
    for (INT i = 0; i < 5; i++)
        Body.Nothing();
    Body.EndParms();
    // P = KvTalvern(Spawn(class'SampleTalvern',,, Level.NavigationPointList.Location + vect(0, 0, -50)));
    UClass* PawnClass = FindObject<UClass>(Game, "SampleTalvern");
    if (!PawnClass)
        appErrorf("Write the sample team member before the sample mission's game");
    Body.Let().Local(P).Token(EX_DynamicCast).Object(AKvTalvern::StaticClass()).Native(Spawn->NativeIndex);
    Body.Token(EX_ObjectConst).Object(PawnClass).Nothing().Nothing();
    Body.Native(215).Token(EX_Context).Token(EX_Context).Instance(Level);
    Body.ContextMember(8, [&] { Body.Instance(FirstPoint); });
    Body.ContextMember(12, [&] { Body.Instance(Location); });
    Body.Token(EX_VectorConst).Float(0).Float(0).Float(-50).EndParms();
    Body.Nothing().Nothing().EndParms();
    // P.EngineWeapon = Spawn(class'KvSampleRifle', P); P.EngineWeapon.Instigator = P;
    UClass* Rifle = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle");
    UProperty* Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* Instigator = FindField<UProperty>(Actor, "Instigator");
    if (!Rifle || !Weapon || !Instigator)
        appErrorf("Write the weapons' script before the sample mission's game");
    Body.Let().Token(EX_Context).Local(P);
    Body.ContextMember(8, [&] { Body.Instance(Weapon); });
    Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(Rifle).Local(P);
    for (INT i = 0; i < 4; i++)
        Body.Nothing();
    Body.EndParms();
    Body.Let().Token(EX_Context).Token(EX_Context).Local(P);
    Body.ContextMember(8, [&] { Body.Instance(Weapon); });
    Body.ContextMember(8, [&] { Body.Instance(Instigator); });
    Body.Local(P);
    WriteSamplePlayerKit(Body, PC, P, PlayerClass);
    // foreach AllActors(class'KvTalvernTeam', Team) Team.m_Team[0] = P; (the player leads the team)
    UProperty* Team = FindField<UProperty>(Login, "Team");
    UProperty* Members = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_Team");
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvTalvernTeam::StaticClass()).Local(Team).Nothing().EndParms();
    const INT TeamsEnd = Body.Hole();
    Body.Let().Token(EX_Context).Local(Team);
    Body.ContextMember(8, [&] { Body.Token(EX_ArrayElement).Token(EX_IntZero).Instance(Members); });
    Body.Local(P);
    Body.Token(EX_IteratorNext);
    Body.Patch(TeamsEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    // PC.Possess(P); PC.m_pPawn = P;
    Body.Token(EX_Context).Local(PC);
    Body.ContextMember(0, [&] { Body.Token(EX_FinalFunction).Object(Possess).Local(P).EndParms(); });
    Body.Let().Token(EX_Context).Local(PC);
    Body.ContextMember(8, [&] { Body.Instance(GamePawn); });
    Body.Local(P);
    Body.Return().Local(PC);
    Body.Return().Nothing(); // the closing return the compiler adds
    Body.WriteTo(Login);

    // The pause menu's console command toggles the game's pause:
    //     exec function PauseESC()
    //     { if (Level.Pauser != None) Level.Pauser = None; else Level.Pauser = self; }
    UProperty* Pauser = FindField<UProperty>(ALevelInfo::StaticClass(), "Pauser");
    UFunction* NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Pauser || !NotEqualObjects)
        appErrorf("Write the level's script before the sample mission's game");
    FScriptAssembler Toggle;
    auto LevelPauser = [&] {
        Toggle.Token(EX_Context).Instance(Level);
        Toggle.ContextMember(8, [&] { Toggle.Instance(Pauser); });
    };
    Toggle.Token(EX_JumpIfNot);
    const INT NotPaused = Toggle.Hole();
    Toggle.Native(NotEqualObjects->NativeIndex);
    LevelPauser();
    Toggle.Token(EX_NoObject).EndParms();
    Toggle.Let();
    LevelPauser();
    Toggle.Token(EX_NoObject);
    Toggle.Token(EX_Jump);
    const INT Toggled = Toggle.Hole();
    Toggle.Patch(NotPaused, Toggle.Here());
    Toggle.Let();
    LevelPauser();
    Toggle.Token(EX_Self);
    Toggle.Patch(Toggled, Toggle.Here());
    Toggle.Return().Nothing();
    Toggle.WriteTo(PauseESC);
    return W.Class();
}

// The sample terrorists' controllers hear noises of types 1, 2 and 4, not
// 3 (their pawns' hearing, the sample terrorist's defaults: in their zone,
// in the zones connected to it, and muffled noises).
void SampleTerroristHearing(FScriptClassWriter& W)
{
    AKvTerroristAI& AI = W.Defaults<AKvTerroristAI>();
    AI.m_bHearsNoiseTypes1And4 = AI.m_bHearsNoiseType2 = 1;
    AI.m_bHearsNoiseType3 = 0;
}

// "SampleMissionController": the sample mission's terrorist controller. Its
// state code patrols: it takes the next node (GetNextRandomNode), walks the
// route there (FollowPathTo) and keeps in its class default "ArrivalNote"
// (script cannot write to the log) each node it heads for and whether it
// got there, resting a second when there is no way. The first time its
// pawn sees the player ("SeePlayer") it checks the shot from its pawn's
// firing point (HaveAClearShot), fires the rifle at him when clear, keeps
// "SampleMission: terrorist sees player, " and "clear shot, fires" or "no
// clear shot" in "SightNote", and calls its group (MakeBackupList,
// CallBackupForAttack at the player's place). Every tick it keeps the
// sequence and frame its pawn's forward movement channel (4) plays in
// "WalkAnim" and "WalkFrame".
void WriteSampleMissionController(UPackage* Game)
{
    constexpr BYTE ByteToInt = 58, VectorToString = 88;
    FScriptClassWriter W(Game, "SampleMissionController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Node = W.Prop("PatrolNode", -1, T::Object(ANavigationPoint::StaticClass()));
    UProperty* const Sightings = W.Prop("Sightings", -1, T::Int());
    UProperty* const Note = W.Prop("ArrivalNote", -1, T::Str());
    UProperty* const SightNote = W.Prop("SightNote", -1, T::Str());
    UProperty* const Walk[] = {W.Prop("WalkAnim", -1, T::Name()), W.Prop("WalkFrame", -1, T::Float()),
                               W.Prop("WalkRate", -1, T::Float())};
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    UClass* const Actor = AActor::StaticClass();
    UClass* const Controller = AController::StaticClass();
    UProperty* const Location = FindField<UProperty>(Actor, "Location");
    UProperty* const MoveResult = FindField<UProperty>(Controller, "MoveResult");
    UProperty* const Pawn = FindField<UProperty>(Controller, "Pawn");
    UProperty* const Enemy = FindField<UProperty>(Controller, "Enemy");
    UProperty* const Target = FindField<UProperty>(Controller, "Target");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const EqualInts = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_IntInt");
    UFunction* const Sleep = FindField<UFunction>(Actor, "Sleep");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    UFunction* const GetAnimParams = FindField<UFunction>(Actor, "GetAnimParams");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Location || !MoveResult || !Pawn || !Enemy || !Target || !GamePawn || !Weapon || !GotoState || !Concat ||
        !EqualInts || !Sleep || !FireBullet || !GetAnimParams || !NotEqualObjects)
        appErrorf("Write the engine's and the weapons' scripts before the sample mission's controller");
    constexpr INT GetNextRandomNode = 1820, FollowPathTo = 1814, HaveAClearShot = 1827, MakeBackupList = 1822,
                  CallBackupForAttack = 1821, GetFiringStartPoint = 1860;

    // SeePlayer(Seen):
    // if (Sightings == 0)
    // {
    //     Sightings = 1;
    //     if (HaveAClearShot(m_pawn.GetFiringStartPoint(), Seen))
    //     {
    //         Enemy = Seen; Target = Seen;
    //         KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //         default.SightNote = "SampleMission: terrorist sees player, clear shot, fires";
    //     }
    //     else
    //         default.SightNote = "SampleMission: terrorist sees player, no clear shot";
    //     if (MakeBackupList())
    //         CallBackupForAttack(Seen.Location, 0);
    // }
    FScriptAssembler Sees;
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    UProperty* const Seen = FindField<UProperty>(SeePlayer, "Seen");
    Sees.Token(EX_JumpIfNot);
    const INT SeenBefore = Sees.Hole();
    Sees.Native(EqualInts->NativeIndex).Instance(Sightings).Token(EX_IntZero).EndParms();
    Sees.Let().Instance(Sightings).Token(EX_IntOne);
    Sees.Token(EX_JumpIfNot);
    const INT NoShot = Sees.Hole();
    Sees.Native(HaveAClearShot).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(12, [&] { Sees.Native(GetFiringStartPoint).EndParms(); });
    Sees.Local(Seen).EndParms();
    Sees.Let().Instance(Enemy).Local(Seen);
    Sees.Let().Instance(Target).Local(Seen);
    Sees.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(0, [&] { Sees.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Sees.Let().Token(EX_DefaultVariable).Object(SightNote);
    Sees.Token(EX_StringConst).Str("SampleMission: terrorist sees player, clear shot, fires");
    Sees.Token(EX_Jump);
    const INT Shot = Sees.Hole();
    Sees.Patch(NoShot, Sees.Here());
    Sees.Let().Token(EX_DefaultVariable).Object(SightNote);
    Sees.Token(EX_StringConst).Str("SampleMission: terrorist sees player, no clear shot");
    Sees.Patch(Shot, Sees.Here());
    Sees.Token(EX_JumpIfNot);
    const INT NoBackup = Sees.Hole();
    Sees.Native(MakeBackupList).EndParms();
    Sees.Native(CallBackupForAttack).Token(EX_Context).Local(Seen);
    Sees.ContextMember(12, [&] { Sees.Instance(Location); });
    Sees.Token(EX_ByteConst).Byte(0).EndParms();
    Sees.Patch(NoBackup, Sees.Here());
    Sees.Patch(SeenBefore, Sees.Here());
    Sees.Return().Nothing();
    Sees.WriteTo(SeePlayer);

    // Tick: if (Pawn != None) Pawn.GetAnimParams(4, default.WalkAnim, default.WalkFrame, default.WalkRate);
    FScriptAssembler Watch;
    Watch.Token(EX_JumpIfNot);
    const INT NoPawn = Watch.Hole();
    Watch.Native(NotEqualObjects->NativeIndex).Instance(Pawn).Token(EX_NoObject).EndParms();
    Watch.Token(EX_Context).Instance(Pawn);
    Watch.ContextMember(0, [&] {
        Watch.Token(EX_FinalFunction).Object(GetAnimParams).IntConst(4);
        for (UProperty* Out : Walk)
            Watch.Token(EX_DefaultVariable).Object(Out);
        Watch.EndParms();
    });
    Watch.Patch(NoPawn, Watch.Here());
    Watch.Return().Nothing();
    W.Function("Tick", {{"DeltaTime", T::Float()}}, &Watch);

    FScriptAssembler Begin;
    Begin.Native(GotoState->NativeIndex).Token(EX_NameConst).Name(FName("Patrol")).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("SetInitialState", {}, &Begin);

    // Begin:
    //     PatrolNode = GetNextRandomNode();
    //     default.ArrivalNote = default.ArrivalNote $ ", to " $ string(PatrolNode.Location);
    //     FollowPathTo(PatrolNode.Location,, PatrolNode);
    //     if (MoveResult == 1)
    //         default.ArrivalNote = default.ArrivalNote $ " reached";
    //     else
    //         Sleep(1.0);
    //     goto Begin;
    FScriptAssembler Patrol;
    auto NodeLocation = [&] {
        Patrol.Token(EX_Context).Instance(Node);
        Patrol.ContextMember(12, [&] { Patrol.Instance(Location); });
    };
    Patrol.Let().Instance(Node).Native(GetNextRandomNode).EndParms();
    Patrol.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Patrol.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", to ").EndParms();
    Patrol.Token(EX_PrimitiveCast).Byte(VectorToString);
    NodeLocation();
    Patrol.EndParms();
    Patrol.Native(FollowPathTo);
    NodeLocation();
    Patrol.Nothing().Instance(Node).EndParms();
    Patrol.Token(EX_JumpIfNot);
    const INT NotReached = Patrol.Hole();
    Patrol.Native(EqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Instance(MoveResult);
    Patrol.Token(EX_IntOne).EndParms();
    Patrol.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Patrol.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(" reached").EndParms();
    Patrol.Jump(0);
    Patrol.Patch(NotReached, Patrol.Here());
    Patrol.Native(Sleep->NativeIndex).Token(EX_FloatConst).Float(1.0f).EndParms();
    Patrol.Jump(0);
    W.State("Patrol", Patrol);
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: terrorist patrols";
}

// "SampleBackupController": the controller of the sample mission's second
// terrorist, of the first one's group. Called to attack
// ("GotoPointToAttack") it keeps "SampleMission: backup terrorist called to
// attack at " and the place in its class default "BackupNote"; it pays no
// heed to seeing the player.
void WriteSampleBackupController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88;
    FScriptClassWriter W(Game, "SampleBackupController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Note = W.Prop("BackupNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UFunction* const Attack = W.Function("GotoPointToAttack", {{"Destination", Vector},
                                                              {"Enemy", T::Object(APawn::StaticClass())}});
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    W.Finish();
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    if (!Concat)
        appErrorf("Write the core's script before the sample mission's backup controller");
    FScriptAssembler Called;
    Called.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Called.Token(EX_StringConst).Str("SampleMission: backup terrorist called to attack at ");
    Called.Token(EX_PrimitiveCast).Byte(VectorToString).Local(FindField<UProperty>(Attack, "Destination"));
    Called.EndParms();
    Called.Return().Nothing();
    Called.WriteTo(Attack);
    FScriptAssembler Ignore;
    Ignore.Return().Nothing();
    Ignore.WriteTo(SeePlayer);
}

// "SampleTeam": the player's team on the sample mission. It keeps the
// formations its member asks for ("RequestFormationChange") in its class
// default "FormationNote".
void WriteSampleTeam(UPackage* Game)
{
    constexpr BYTE ByteToInt = 58;
    FScriptClassWriter W(Game, "SampleTeam", AKvTalvernTeam::StaticClass());
    UProperty* const Note = W.Prop("FormationNote", -1, T::Str());
    UFunction* const Request = W.Function("RequestFormationChange", {{"Formation", T::Byte()}});
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: team formation requests";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    if (!Concat || !Itoa)
        appErrorf("Write the core's script before the sample team");
    // default.FormationNote = default.FormationNote $ " " $ string(int(Formation));
    FScriptAssembler Body;
    Body.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Body.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(" ").EndParms();
    Body.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    Body.Local(FindField<UProperty>(Request, "Formation")).EndParms().EndParms();
    Body.Return().Nothing();
    Body.WriteTo(Request);
}

// The sample door unlocks itself 0.8 s into play (its timer fires once):
//     m_bIsDoorLocked = false;
void SampleDoorUnlock(FScriptClassWriter& W)
{
    UProperty* const Locked = FindField<UProperty>(AKvIORotatingDoor::StaticClass(), "m_bIsDoorLocked");
    if (!Locked)
        appErrorf("Write the doors' scripts before the sample door");
    FScriptAssembler Unlock;
    Unlock.Token(EX_LetBool).Instance(Locked).Token(EX_False);
    Unlock.Return().Nothing();
    W.Function("Timer", {}, &Unlock);
    W.Defaults<AActor>().TimerRate = 0.8f;
}

// The sample team member's door: its pawn's m_Door names the node beyond
// a door on its way (the map sets it). Answers the note's property. Every half second its timer asks
// whether that door stands shut between pawn and node, and if so sends the
// controller to "OpenDoor"; the controller may open it only once it is
// unlocked. The controller keeps what happened in its class default
// "OpenDoorNote" (script cannot write to the log):
//     function Timer()
//     {
//         if (NeedToOpenDoor(m_pawn.m_Door))
//             GotoOpenDoorState(m_pawn.m_Door);
//     }
//     function bool CanOpenDoor(Actor RotatingDoor)
//     {
//         if (KvIORotatingDoor(RotatingDoor).m_bIsDoorLocked)
//             return false;
//         return true;
//     }
//     function OpenDoorFailed()
//     {
//         default.OpenDoorNote = default.OpenDoorNote $ ", door locked";
//     }
//     state OpenDoor
//     {
//     Begin:
//         default.OpenDoorNote = default.OpenDoorNote $ ", OpenDoor";
//         m_pawn.m_Door.m_RotatingDoor.SetDoorState(false);
//         MoveToward(m_pawn.m_Door);
//         default.OpenDoorNote = default.OpenDoorNote $ ", crossed to " $ string(m_pawn.Location);
//         m_pawn.m_Door = None;
//         GotoState(m_OpenDoorReturnState);
//     }
UProperty* SampleFollowerDoor(FScriptClassWriter& W)
{
    constexpr INT NativeNeedToOpenDoor = 1509, NativeGotoOpenDoorState = 1510, NativeSetDoorState = 2017,
                  NativeMoveToward = 502;
    constexpr BYTE VectorToString = 88;
    UProperty* const Pawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const ReturnState = FindField<UProperty>(AKvAIController::StaticClass(), "m_OpenDoorReturnState");
    UProperty* const DoorNode = FindField<UProperty>(AKvPawn::StaticClass(), "m_Door");
    UProperty* const Door = FindField<UProperty>(AKvDoor::StaticClass(), "m_RotatingDoor");
    UProperty* const Locked = FindField<UProperty>(AKvIORotatingDoor::StaticClass(), "m_bIsDoorLocked");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    if (!Pawn || !ReturnState || !DoorNode || !Door || !Locked || !Location || !Concat || !GotoState)
        appErrorf("Write the engine's, the pawns' and the doors' scripts before the sample team's controller");
    UProperty* const Note = W.Prop("OpenDoorNote", -1, T::Str());
    W.Defaults<AActor>().TimerRate = 0.5f;
    W.Defaults<AActor>().bTimerLoop = 1;
    auto PawnDoor = [&](FScriptAssembler& Body) {
        Body.Token(EX_Context).Instance(Pawn);
        Body.ContextMember(8, [&] { Body.Instance(DoorNode); });
    };
    auto AddToNote = [&](FScriptAssembler& Body, const char* Text) {
        Body.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
        Body.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(Text).EndParms();
    };

    FScriptAssembler Timer;
    Timer.Token(EX_JumpIfNot);
    const INT NoDoor = Timer.Hole();
    Timer.Native(NativeNeedToOpenDoor);
    PawnDoor(Timer);
    Timer.EndParms();
    Timer.Native(NativeGotoOpenDoorState);
    PawnDoor(Timer);
    Timer.EndParms();
    Timer.Patch(NoDoor, Timer.Here());
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);

    UFunction* const CanOpen =
        W.Function("CanOpenDoor", {{"RotatingDoor", T::Object(AActor::StaticClass())}, {"ReturnValue", T::Bool(), P::Return}});
    FScriptAssembler Ask;
    Ask.Token(EX_JumpIfNot);
    const INT Unlocked = Ask.Hole();
    Ask.Token(EX_Context).Token(EX_DynamicCast).Object(AKvIORotatingDoor::StaticClass());
    Ask.Local(FindField<UProperty>(CanOpen, "RotatingDoor"));
    Ask.ContextMember(4, [&] { Ask.Instance(Locked); });
    Ask.Return().Token(EX_False);
    Ask.Patch(Unlocked, Ask.Here());
    Ask.Return().Token(EX_True);
    Ask.Return().Nothing();
    Ask.WriteTo(CanOpen);

    FScriptAssembler Failed;
    AddToNote(Failed, ", door locked");
    Failed.Return().Nothing();
    W.Function("OpenDoorFailed", {}, &Failed);

    FScriptAssembler Open;
    AddToNote(Open, ", OpenDoor");
    Open.Token(EX_Context).Token(EX_Context);
    PawnDoor(Open);
    Open.ContextMember(8, [&] { Open.Instance(Door); });
    Open.ContextMember(0, [&] { Open.Native(NativeSetDoorState).Token(EX_False).EndParms(); });
    Open.Native(NativeMoveToward);
    PawnDoor(Open);
    Open.EndParms();
    Open.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Open.Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Open.Token(EX_StringConst).Str(", crossed to ").Token(EX_PrimitiveCast).Byte(VectorToString);
    Open.Token(EX_Context).Instance(Pawn);
    Open.ContextMember(12, [&] { Open.Instance(Location); });
    Open.EndParms().EndParms();
    Open.Let();
    PawnDoor(Open);
    Open.Token(EX_NoObject);
    Open.Native(GotoState->NativeIndex).Instance(ReturnState).Nothing().EndParms();
    W.State("OpenDoor", Open);
    return Note;
}

// "SampleTeamController": the controller of the sample mission's team
// member. Its state code follows the leader (its team's first member): the
// formation's heading is the leader's, the formation is checked
// (CheckEnvironment), the member walks to its place in it
// (GetTargetPosition, MoveToPosition) and rests half a second.
void WriteSampleTeamController(UPackage* Game)
{
    FScriptClassWriter W(Game, "SampleTeamController", AKvTalvernAI::StaticClass());
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    W.Defaults<AKvTalvernAI>().m_eFormation = FORM_Open;
    UClass* const Actor = AActor::StaticClass();
    UProperty* const Rotation = FindField<UProperty>(Actor, "Rotation");
    UProperty* const Pace = FindField<UProperty>(AKvTalvernAI::StaticClass(), "m_PaceMember");
    UProperty* const TeamManager = FindField<UProperty>(AKvTalvernAI::StaticClass(), "m_TeamManager");
    UProperty* const Members = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_Team");
    UProperty* const Heading = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_rTeamDirection");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    UFunction* const Sleep = FindField<UFunction>(Actor, "Sleep");
    if (!Rotation || !Pace || !TeamManager || !Members || !Heading || !GotoState || !Sleep)
        appErrorf("Write the engine's and the team's scripts before the sample team's controller");
    constexpr INT GetTargetPosition = 2202, CheckEnvironment = 2206, MoveToPosition = 2201;

    FScriptAssembler Begin;
    Begin.Native(GotoState->NativeIndex).Token(EX_NameConst).Name(FName("Follow")).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("SetInitialState", {}, &Begin);

    // Begin:
    //     m_PaceMember = KvPawn(m_TeamManager.m_Team[0]);
    //     m_TeamManager.m_rTeamDirection = m_PaceMember.Rotation;
    //     CheckEnvironment();
    //     MoveToPosition(GetTargetPosition(), m_PaceMember.Rotation);
    //     Sleep(0.5);
    //     goto Begin;
    FScriptAssembler Follow;
    auto PaceRotation = [&] {
        Follow.Token(EX_Context).Instance(Pace);
        Follow.ContextMember(12, [&] { Follow.Instance(Rotation); });
    };
    Follow.Let().Instance(Pace).Token(EX_DynamicCast).Object(AKvPawn::StaticClass());
    Follow.Token(EX_Context).Instance(TeamManager);
    Follow.ContextMember(8, [&] { Follow.Token(EX_ArrayElement).Token(EX_IntZero).Instance(Members); });
    Follow.Let().Token(EX_Context).Instance(TeamManager);
    Follow.ContextMember(12, [&] { Follow.Instance(Heading); });
    PaceRotation();
    Follow.Native(CheckEnvironment).EndParms();
    Follow.Native(MoveToPosition).Native(GetTargetPosition).EndParms();
    PaceRotation();
    Follow.EndParms();
    Follow.Native(Sleep->NativeIndex).Token(EX_FloatConst).Float(0.5f).EndParms();
    Follow.Jump(0);
    W.State("Follow", Follow);
    UProperty* const DoorNote = SampleFollowerDoor(W);
    SampleFollowerOrders(W);
    W.Finish();
    SampleFollowerOrderBodies(W.Class(), FindObject<UClass>(Game, "SampleTalvern"));
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + DoorNote->Offset) = "SampleMission: follower";
}

// "SampleWaveController": the controller of the terrorists the sample
// mission's wave sends in. Sent to its action spot
// ("GotoStateAttackActionSpot"), it keeps where its pawn came in, in its class
// default "WaveNote" (script cannot write to the log); it lets the player it
// sees be until he has fired a shot, then fires back at him once when it has
// a clear shot and lets go of the trigger (and notes it). The console strikes one of them down: "set
// SampleWaveController Strikes 1" sets the class default, which the first of
// them to tick takes back as it wounds its pawn past death.
void WriteSampleWaveController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88, ByteToInt = 58;
    FScriptClassWriter W(Game, "SampleWaveController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Note = W.Prop("WaveNote", -1, T::Str());
    UProperty* const Strikes = W.Prop("Strikes", -1, T::Int());
    UProperty* const Fired = W.Prop("FiredBack", -1, T::Int());
    UFunction* const Sent = W.Function("GotoStateAttackActionSpot");
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    SampleWaveScripted(W);
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: wave";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const Enemy = FindField<UProperty>(AController::StaticClass(), "Enemy");
    UProperty* const Target = FindField<UProperty>(AController::StaticClass(), "Target");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Bullets = FindField<UProperty>(AKvWeapons::StaticClass(), "m_iBulletCount");
    UProperty* const Health = FindField<UProperty>(APawn::StaticClass(), "HealthState");
    UProperty* const AutoSound = FindField<UProperty>(AKvWeapons::StaticClass(), "m_bAutoSoundPlaying");
    UProperty* const SoundInfo = FindField<UProperty>(AKvPawn::StaticClass(), "m_SoundRepInfo");
    UFunction* const EqualInts = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_IntInt");
    UFunction* const LessInts = FindField<UFunction>(UObject::StaticClass(), "Less_IntInt");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    if (!Concat || !NotEqualInts || !Pawn || !GamePawn || !Location || !Enemy || !Target || !Weapon || !Bullets ||
        !Health || !AutoSound || !SoundInfo || !EqualInts || !LessInts || !NotEqualObjects || !FireBullet)
        appErrorf("Write the engine's and the weapons' scripts before the sample mission's wave controller");
    constexpr INT HaveAClearShot = 1827, GetFiringStartPoint = 1860, PlayWeaponSound = 2727;

    // default.WaveNote = default.WaveNote $ ", sends a terrorist from " $ string(Pawn.Location);
    FScriptAssembler Send;
    Send.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Send.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", sends a terrorist from ").EndParms();
    Send.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Send.ContextMember(12, [&] { Send.Instance(Location); });
    Send.EndParms();
    // FollowScript(): the first one sent in walks the scripted sequence of
    // its tag.
    Send.Token(EX_VirtualFunction).Name(FName("FollowScript")).EndParms();
    Send.Return().Nothing();
    Send.WriteTo(Sent);

    // SeePlayer(Seen):
    // if (FiredBack == 0 && Pawn.HealthState < 4 && KvWeapons(Seen.EngineWeapon) != None
    //     && KvWeapons(Seen.EngineWeapon).m_iBulletCount != 0
    //     && HaveAClearShot(m_pawn.GetFiringStartPoint(), Seen))
    // {
    //     FiredBack = 1; Enemy = Seen; Target = Seen;
    //     KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //     KvWeapons(Pawn.EngineWeapon).m_bAutoSoundPlaying = false;
    //     m_pawn.m_SoundRepInfo.PlayWeaponSound(10);
    //     default.WaveNote = default.WaveNote $ ", fires back at the player";
    // }
    // (One shot, then it lets go of the trigger: the full-auto sound its shot
    // started stops, with its distance tail.)
    FScriptAssembler Sees;
    UProperty* const Seen = FindField<UProperty>(SeePlayer, "Seen");
    auto SeenWeapon = [&] {
        Sees.Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Local(Seen);
        Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    };
    INT Skips[5];
    Sees.Token(EX_JumpIfNot);
    Skips[0] = Sees.Hole();
    Sees.Native(EqualInts->NativeIndex).Instance(Fired).Token(EX_IntZero).EndParms();
    // A pawn struck down fires no more.
    Sees.Token(EX_JumpIfNot);
    Skips[4] = Sees.Hole();
    Sees.Native(LessInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(1, [&] { Sees.Instance(Health); });
    Sees.IntConst(4).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[1] = Sees.Hole();
    Sees.Native(NotEqualObjects->NativeIndex);
    SeenWeapon();
    Sees.Token(EX_NoObject).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[2] = Sees.Hole();
    Sees.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context);
    SeenWeapon();
    Sees.ContextMember(1, [&] { Sees.Instance(Bullets); });
    Sees.Token(EX_IntZero).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[3] = Sees.Hole();
    Sees.Native(HaveAClearShot).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(12, [&] { Sees.Native(GetFiringStartPoint).EndParms(); });
    Sees.Local(Seen).EndParms();
    Sees.Let().Instance(Fired).Token(EX_IntOne);
    Sees.Let().Instance(Enemy).Local(Seen);
    Sees.Let().Instance(Target).Local(Seen);
    Sees.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(0, [&] { Sees.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Sees.Token(EX_LetBool).Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
    Sees.Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(4, [&] { Sees.Instance(AutoSound); });
    Sees.Token(EX_False);
    Sees.Token(EX_Context).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(8, [&] { Sees.Instance(SoundInfo); });
    Sees.ContextMember(0, [&] { Sees.Native(PlayWeaponSound).Token(EX_ByteConst).Byte(10).EndParms(); });
    Sees.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Sees.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", fires back at the player").EndParms();
    for (INT Skip : Skips)
        Sees.Patch(Skip, Sees.Here());
    Sees.Return().Nothing();
    Sees.WriteTo(SeePlayer);

    // if (default.Strikes != 0)
    // {
    //     default.Strikes = 0;
    //     m_pawn.SetWoundedHealthState(5);
    //     (it falls: SampleStrikeFalls)
    //     default.WaveNote = default.WaveNote $ ", one struck down";
    // }
    FScriptAssembler Strike;
    Strike.Token(EX_JumpIfNot);
    const INT Calm = Strike.Hole();
    Strike.Native(NotEqualInts->NativeIndex).Token(EX_DefaultVariable).Object(Strikes).Token(EX_IntZero).EndParms();
    Strike.Let().Token(EX_DefaultVariable).Object(Strikes).Token(EX_IntZero);
    Strike.Token(EX_Context).Instance(GamePawn);
    Strike.ContextMember(0, [&] { Strike.Token(EX_VirtualFunction).Name(FName("SetWoundedHealthState")).IntConst(5).EndParms(); });
    SampleStrikeFalls(Strike, GamePawn);
    Strike.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Strike.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", one struck down").EndParms();
    Strike.Patch(Calm, Strike.Here());
    Strike.Return().Nothing();
    Strike.WriteTo(Tick);
}

// "SampleHostageController": the sample mission's hostage's controller. Every
// tick it keeps where its hostage stands in its class default "HostageNote"
// (script cannot write to the log).
void WriteSampleHostageController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88;
    FScriptClassWriter W(Game, "SampleHostageController", AKvHostageAI::StaticClass());
    UProperty* const Note = W.Prop("HostageNote", -1, T::Str());
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    W.Finish();
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    if (!Concat || !Pawn || !Location)
        appErrorf("Write the engine's script before the sample mission's hostage controller");
    // default.HostageNote = "SampleMission: hostage stands at " $ string(Pawn.Location);
    FScriptAssembler Stands;
    Stands.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Stands.Token(EX_StringConst).Str("SampleMission: hostage stands at ");
    Stands.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Stands.ContextMember(12, [&] { Stands.Instance(Location); });
    Stands.EndParms();
    Stands.Return().Nothing();
    Stands.WriteTo(Tick);
}

UClass* SampleControllerClass(UPackage* Game, const char* Name)
{
    UClass* Class = FindObject<UClass>(Game, Name);
    if (!Class)
        appErrorf("Write the sample mission's controllers before its terrorist");
    return Class;
}

// "SampleWeaponSoundSet": a weapon's sounds as the sound replication info
// plays them: a kind byte, the stopped mark, the owning controller and 15
// groups of four variants (group x 4 + variant). "SampleRifleSounds", the
// sample rifle's, plays the sound maps' shot as the shot, the single-shot layer
// and both distance tails.
// "SampleTerroristSoundInfo": the sound actor of the mission's terrorist,
// with that set.
UClass* WriteSampleTerroristSoundInfo(UPackage* Game)
{
    FScriptClassWriter Set(Game, "SampleWeaponSoundSet", UObject::StaticClass());
    Set.Prop("m_eSoundKind", -1, T::Byte());
    Set.Prop("m_bAutoFireStopped", -1, T::Bool());
    Set.Prop("m_Controller", -1, T::Object(AController::StaticClass()));
    UProperty* const Sounds = Set.Prop("m_aSounds", -1, T::Object(USound::StaticClass()),
                                       AKvSoundReplicationInfo::SoundGroups * AKvSoundReplicationInfo::SoundVariants);
    Set.Finish();
    UObject* const Rifle = UObject::StaticConstructObject(Set.Class(), Game, FName("SampleRifleSounds"));
    USound* const Shot = ConstructObject<USound>(USound::StaticClass(), Game, FName("SampleShot"));
    Shot->TypeName = FName("OvixEvent");
    Shot->EventId = SampleShotEvent;
    USound** const Groups = (USound**)((BYTE*)Rifle + Sounds->Offset);
    for (INT Group : {0, 1, 13, 14})
        for (INT Variant = 0; Variant < AKvSoundReplicationInfo::SoundVariants; Variant++)
            Groups[Group * AKvSoundReplicationInfo::SoundVariants + Variant] = Shot;
    FScriptClassWriter Info(Game, "SampleTerroristSoundInfo", AKvSoundReplicationInfo::StaticClass());
    Info.Defaults<AKvSoundReplicationInfo>().m_WeaponSoundSet = Rifle;
    // Heard across the room.
    Info.Defaults<AKvSoundReplicationInfo>().AudibleRadius = 5000.0f;
    Info.Finish();
    return Info.Class();
}

// "SampleMissionTerrorist": the sample mission's terrorist. Every hit is on
// the chest; the wounds lower its health points, which at 0 or below leave it
// dead; each wound and its death are kept in its class default "HitNote"
// (script cannot write to the log). Spawned by a deployment zone, it takes
// a patrolling controller, its template's weapon and its sound actor, and
// keeps its template and weapon in "SpawnNote".
void WriteSampleMissionTerrorist(UPackage* Game)
{
    UClass* const SoundInfoClass = WriteSampleTerroristSoundInfo(Game);
    FScriptClassWriter W(Game, "SampleMissionTerrorist", AKvTerrorist::StaticClass());
    UProperty* const Note = W.Prop("HitNote", -1, T::Str());
    UProperty* const SpawnNote = W.Prop("SpawnNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UClass* const ControllerClass = SampleControllerClass(Game, "SampleMissionController");
    UClass* const WaveControllerClass = SampleControllerClass(Game, "SampleWaveController");
    UFunction* const Finish =
        W.Function("FinishInitialization", {{"C", T::Object(AKvTerroristAI::StaticClass()), P::Local}});
    // As a deployment zone spawns it (the zone gives the mesh): drawn as a
    // mesh animated as it moves, walking, turning to its focus; another team
    // than the player's (1), seeing 3000 ahead, 90 degrees either side;
    // bullets hit it; 5 health points.
    {
        AKvTerrorist& D = W.Defaults<AKvTerrorist>();
        D.DrawType = DT_Mesh;
        D.bAnimateMovement = 1;
        SetSampleWalkAnims(D);
        D.Physics = PHYS_Walking;
        D.bCollideWorld = D.bMovable = 1;
        D.bTurnToFocus = 1;
        D.bCanWalk = 1;
        D.RotationRate = FRotator(0, 40000, 0);
        D.GroundSpeed = 900;
        D.AccelRate = 3000;
        D.Team = 1;
        D.EnemyTeamMask = 1u << 0;
        D.SightRadius = 3000;
        D.PeripheralVision = 0.0f;
        D.bCollideActors = D.bProjTarget = 1;
        D.m_iHealthPoints = 5;
        D.bSameZoneHearing = D.bAdjacentZoneHearing = D.bLOSHearing = D.bMuffledHearing = 1;
    }
    UFunction* const Part = W.Function("WhichBodyPartWasHit", {{"HitLocation", Vector},
                                                                {"Momentum", Vector},
                                                                {"ReturnValue", T::Byte(), P::Return}});
    UFunction* const Wounded = W.Function("SetWoundedHealthState", {{"Wounds", T::Int()}});
    UFunction* const Died = W.Function("KvDied", {{"Killer", T::Object(APawn::StaticClass())}, {"Momentum", Vector}});
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: terrorist";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Subtract = FindField<UFunction>(UObject::StaticClass(), "Subtract_IntInt");
    UFunction* const LessEqual = FindField<UFunction>(UObject::StaticClass(), "LessEqual_IntInt");
    UProperty* const Health = FindField<UProperty>(AKvPawn::StaticClass(), "m_iHealthPoints");
    UProperty* const State = FindField<UProperty>(APawn::StaticClass(), "HealthState");
    if (!Concat || !Itoa || !Subtract || !LessEqual || !Health || !State)
        appErrorf("Write the engine's script before the sample mission's terrorist");

    FScriptAssembler Chest;
    Chest.Return().Token(EX_ByteConst).Byte(1);
    Chest.Return().Nothing();
    Chest.WriteTo(Part);

    // m_iHealthPoints = m_iHealthPoints - Wounds; if (m_iHealthPoints <= 0) HealthState = 4;
    // default.HitNote = default.HitNote $ ", wounded " $ string(Wounds);
    FScriptAssembler Wound;
    UProperty* const Wounds = FindField<UProperty>(Wounded, "Wounds");
    Wound.Let().Instance(Health).Native(Subtract->NativeIndex).Instance(Health).Local(Wounds).EndParms();
    Wound.Token(EX_JumpIfNot);
    const INT Alive = Wound.Hole();
    Wound.Native(LessEqual->NativeIndex).Instance(Health).Token(EX_IntZero).EndParms();
    Wound.Let().Instance(State).Token(EX_ByteConst).Byte(4);
    Wound.Patch(Alive, Wound.Here());
    Wound.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Wound.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", wounded ").EndParms();
    Wound.Native(Itoa->NativeIndex).Local(Wounds).EndParms().EndParms();
    Wound.Return().Nothing();
    Wound.WriteTo(Wounded);

    // default.HitNote = default.HitNote $ ", KvDied";
    FScriptAssembler Death;
    Death.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Death.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", KvDied").EndParms();
    Death.Return().Nothing();
    Death.WriteTo(Died);

    // FinishInitialization, once its zone has equipped it:
    //     C = SampleMissionController(Spawn(class'SampleMissionController'));
    //     Owner = C; Controller = C; m_pTerroristAI = C;
    //     C.Pawn = self; C.m_pawn = self; C.m_pTerrorist = self;
    //     EngineWeapon = Spawn(class<Actor>(DynamicLoadObject(m_szPrimaryWeapon, class'Class')), self);
    //     EngineWeapon.Instigator = self;
    //     (its sound actor, below)
    //     default.SpawnNote = "SampleMission: zone spawned a terrorist of template " $ m_szTemplateName
    //         $ " with " $ m_szPrimaryWeapon;
    UClass* const Actor = AActor::StaticClass();
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    UProperty* const Owner = FindField<UProperty>(Actor, "Owner");
    UProperty* const Instigator = FindField<UProperty>(Actor, "Instigator");
    UProperty* const Controller = FindField<UProperty>(APawn::StaticClass(), "Controller");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const AI = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_pTerroristAI");
    UProperty* const Template = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_szTemplateName");
    UProperty* const Primary = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_szPrimaryWeapon");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Terrorist = FindField<UProperty>(AKvTerroristAI::StaticClass(), "m_pTerrorist");
    UProperty* const SoundInfo = FindField<UProperty>(AKvPawn::StaticClass(), "m_SoundRepInfo");
    UProperty* const SoundPawn = FindField<UProperty>(AKvSoundReplicationInfo::StaticClass(), "m_PawnOwner");
    if (!Spawn || !Load || !Owner || !Instigator || !Controller || !Weapon || !AI || !Template || !Primary || !Pawn ||
        !GamePawn || !Terrorist || !SoundInfo || !SoundPawn)
        appErrorf("Write the engine's and the terrorists' scripts before the sample mission's terrorist");
    UProperty* const C = FindField<UProperty>(Finish, "C");
    FScriptAssembler Init;
    // A wave's spawning point (a point zone) sends its terrorist in under a
    // wave controller; any other zone's patrols.
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UFunction* const EqualObjects = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_ObjectObject");
    UProperty* const Zone = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_DZone");
    if (!NotEqualObjects || !EqualObjects || !Zone)
        appErrorf("Write the engine's and the terrorists' scripts before the sample mission's terrorist");
    auto SpawnController = [&](UClass* Class) {
        Init.Let().Local(C).Token(EX_DynamicCast).Object(AKvTerroristAI::StaticClass()).Native(Spawn->NativeIndex);
        Init.Token(EX_ObjectConst).Object(Class);
        for (INT i = 0; i < 5; i++)
            Init.Nothing();
        Init.EndParms();
    };
    Init.Token(EX_JumpIfNot);
    const INT NotWave = Init.Hole();
    Init.Native(NotEqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvDZonePoint::StaticClass());
    Init.Instance(Zone).Token(EX_NoObject).EndParms();
    SpawnController(WaveControllerClass);
    Init.Token(EX_Jump);
    const INT Spawned = Init.Hole();
    Init.Patch(NotWave, Init.Here());
    SpawnController(ControllerClass);
    Init.Patch(Spawned, Init.Here());
    for (UProperty* Own : {Owner, Controller, AI})
        Init.Let().Instance(Own).Local(C);
    for (UProperty* Back : {Pawn, GamePawn, Terrorist})
    {
        Init.Let().Token(EX_Context).Local(C);
        Init.ContextMember(8, [&] { Init.Instance(Back); });
        Init.Token(EX_Self);
    }
    Init.Let().Instance(Weapon).Native(Spawn->NativeIndex).Token(EX_MetaCast).Object(Actor);
    Init.Token(EX_FinalFunction).Object(Load).Instance(Primary);
    Init.Token(EX_ObjectConst).Object(UClass::StaticClass()).Nothing().EndParms();
    Init.Token(EX_Self);
    for (INT i = 0; i < 4; i++)
        Init.Nothing();
    Init.EndParms();
    Init.Let().Token(EX_Context).Instance(Weapon);
    Init.ContextMember(8, [&] { Init.Instance(Instigator); });
    Init.Token(EX_Self);
    //     m_SoundRepInfo = KvSoundReplicationInfo(Spawn(class'SampleTerroristSoundInfo'));
    //     m_SoundRepInfo.m_PawnOwner = self;
    Init.Let().Instance(SoundInfo).Token(EX_DynamicCast).Object(AKvSoundReplicationInfo::StaticClass());
    Init.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(SoundInfoClass);
    for (INT i = 0; i < 5; i++)
        Init.Nothing();
    Init.EndParms();
    Init.Let().Token(EX_Context).Instance(SoundInfo);
    Init.ContextMember(8, [&] { Init.Instance(SoundPawn); });
    Init.Token(EX_Self);
    // The wave keeps its own note: only another zone's terrorist writes this one.
    Init.Token(EX_JumpIfNot);
    const INT FromWave = Init.Hole();
    Init.Native(EqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvDZonePoint::StaticClass());
    Init.Instance(Zone).Token(EX_NoObject).EndParms();
    Init.Let().Token(EX_DefaultVariable).Object(SpawnNote);
    Init.Native(Concat->NativeIndex).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Init.Token(EX_StringConst).Str("SampleMission: zone spawned a terrorist of template ");
    Init.Instance(Template).EndParms();
    Init.Token(EX_StringConst).Str(" with ").EndParms();
    Init.Instance(Primary).EndParms();
    Init.Patch(FromWave, Init.Here());
    Init.Return().Nothing();
    Init.WriteTo(Finish);
}

// "KvPracticeModeGame": the training maps' game; two seconds after play
// starts it tells the game manager that the mission's end is reached.
void WritePracticeModeGame(UPackage* Game)
{
    constexpr INT NativeEndMissionReached = 2894;
    UFunction* GetGameManager = FindField<UFunction>(AActor::StaticClass(), "GetGameManager");
    if (!GetGameManager)
        appErrorf("Write the engine's script before the practice game");
    FScriptClassWriter W(Game, "KvPracticeModeGame", AKvGameInfo::StaticClass());
    FScriptAssembler Timer;
    Timer.Token(EX_Context).Native(GetGameManager->NativeIndex).EndParms().ContextMember(
        0, [&] { Timer.Native(NativeEndMissionReached).EndParms(); });
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);
    W.Defaults<AActor>().TimerRate = 2.0f;
    W.Finish();
}

// The sample door's answer to the team's question whether it swings towards
// an actor, the swing test of the door's native side on the actor's place
// (the panel's middle 64 back from the hinge along the door's heading X, the
// panel's normal X x (0, 0, 1), both kept as the native test keeps them):
//     event bool DoorOpenTowardsActor(Actor Other, bool bCheck)
//     {
//         m_vDoorCentre = Location - 64 * vector(Rotation);
//         m_vDoorNormal = vector(Rotation) cross vect(0, 0, 1);
//         return ((m_vDoorCentre - Other.Location) dot m_vDoorNormal > 0) ^^ m_bOpenTowardNormal;
//     }
void WriteSampleDoorSwing(FScriptClassWriter& W)
{
    constexpr BYTE RotatorToVector = 57;
    constexpr INT Subtract = 216, Scale = 213, Dot = 219, Cross = 220, Greater = 177, Xor = 131;
    UClass* const Door = AKvIORotatingDoor::StaticClass();
    UProperty* const Centre = FindField<UProperty>(Door, "m_vDoorCentre");
    UProperty* const Normal = FindField<UProperty>(Door, "m_vDoorNormal");
    UProperty* const Sense = FindField<UProperty>(Door, "m_bOpenTowardNormal");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    if (!Centre || !Normal || !Sense || !Location || !Rotation)
        appErrorf("Write the doors' scripts before the sample door");
    UFunction* const Answer =
        W.Function("DoorOpenTowardsActor", {{"Other", T::Object(AActor::StaticClass())}, {"bCheck", T::Bool()},
                                            {"ReturnValue", T::Bool(), P::Return}});
    auto Heading = [&](FScriptAssembler& A) { A.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation); };
    FScriptAssembler A;
    A.Let().Instance(Centre).Native(Subtract).Instance(Location);
    A.Native(Scale).Token(EX_FloatConst).Float(64.0f);
    Heading(A);
    A.EndParms().EndParms();
    A.Let().Instance(Normal).Native(Cross);
    Heading(A);
    A.Token(EX_VectorConst).Float(0).Float(0).Float(1).EndParms();
    A.Return().Native(Xor).Native(Greater).Native(Dot).Native(Subtract).Instance(Centre);
    A.Token(EX_Context).Local(FindField<UProperty>(Answer, "Other"));
    A.ContextMember(12, [&] { A.Instance(Location); });
    A.EndParms().Instance(Normal).EndParms().Token(EX_FloatConst).Float(0.0f).EndParms().Instance(Sense).EndParms();
    A.Return().Nothing();
    A.WriteTo(Answer);
}

// "SampleDoor": the sample mission's door, locked in its map. As play
// begins it shuts itself on the path network and keeps in its class
// default "DoorNote" (script cannot write to the log) the cost its first
// node then has:
//     SetDoorState(true);
//     default.DoorNote = "SampleMission: door shut and locked, node cost " $ string(m_DoorActorA.BaseCost);
void WriteSampleDoor(UPackage* Game)
{
    constexpr INT NativeSetDoorState = 2017;
    UClass* const Door = AKvIORotatingDoor::StaticClass();
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const NodeA = FindField<UProperty>(Door, "m_DoorActorA");
    UProperty* const Cost = FindField<UProperty>(ANavigationPoint::StaticClass(), "BaseCost");
    if (!Itoa || !Concat || !NodeA || !Cost)
        appErrorf("Write the engine's and the doors' scripts before the sample door");
    FScriptClassWriter W(Game, "SampleDoor", Door);
    UProperty* const Note = W.Prop("DoorNote", -1, T::Str());
    FScriptAssembler Begin;
    Begin.Native(NativeSetDoorState).Token(EX_True).EndParms();
    Begin.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Begin.Token(EX_StringConst).Str("SampleMission: door shut and locked, node cost ");
    Begin.Native(Itoa->NativeIndex).Token(EX_Context).Instance(NodeA);
    Begin.ContextMember(4, [&] { Begin.Instance(Cost); });
    Begin.EndParms().EndParms();
    Begin.Return().Nothing();
    W.Function("PostBeginPlay", {}, &Begin);
    SampleDoorUnlock(W);
    WriteSampleDoorSwing(W);
    W.Finish();
}

// The noise manager's script declares its two events; the sample mission
// fills their bodies.
void NoiseMgrMembers(FScriptClassWriter& W)
{
    W.Function("Init");
    W.Function("KvMakeNoise", {{"Type", T::Byte()}, {"Source", T::Object(AActor::StaticClass())}});
}

// The noise manager's events keep their notes in the class defaults of the
// sample mission's game, which owns the manager (script cannot write to the
// log):
//     Init: class'SampleMissionGame'.default.NoiseInitNote = "SampleMission: NoiseMgr Init";
//     KvMakeNoise: class'SampleMissionGame'.default.NoiseNote = "SampleMission: Noise " $ string(int(Type));
void WriteNoiseMgrNotes(UClass* GameClass)
{
    constexpr BYTE ByteToInt = 58;
    UClass* const Manager = UKvNoiseMgr::StaticClass();
    UFunction* const Init = FindField<UFunction>(Manager, "Init");
    UFunction* const MakeNoise = FindField<UFunction>(Manager, "KvMakeNoise");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const InitNote = FindField<UProperty>(GameClass, "NoiseInitNote");
    UProperty* const NoiseNote = FindField<UProperty>(GameClass, "NoiseNote");
    if (!Init || !MakeNoise || Init->GetOuter() != Manager || !Itoa || !Concat || !InitNote || !NoiseNote)
        appErrorf("Write the noise manager and the sample mission's game before the noise manager's notes");
    auto GameDefault = [&](FScriptAssembler& Body, UProperty* Note) {
        Body.Let().Token(EX_ClassContext).Token(EX_ObjectConst).Object(GameClass);
        Body.ContextMember((BYTE)sizeof(FString), [&] { Body.Token(EX_DefaultVariable).Object(Note); });
    };
    FScriptAssembler Started;
    GameDefault(Started, InitNote);
    Started.Token(EX_StringConst).Str("SampleMission: NoiseMgr Init");
    Started.Return().Nothing();
    Started.WriteTo(Init);
    FScriptAssembler Heard;
    GameDefault(Heard, NoiseNote);
    Heard.Native(Concat->NativeIndex).Token(EX_StringConst).Str("SampleMission: Noise ");
    Heard.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    Heard.Local(FindField<UProperty>(MakeNoise, "Type")).EndParms().EndParms();
    Heard.Return().Nothing();
    Heard.WriteTo(MakeNoise);
}

void WriteKvGame(UBOOL bTestClasses)
{
    WriteClass<AKvGameInfo>(&GameInfoMembers);
    WriteClass<AKvHUD>(&HudMembers);
    WriteHudPostFadeRender();
    WriteClass<AKvMultiPlayerGameInfo>();
    WriteClass<AKvSoundVolume>(&SoundVolumeMembers);
    WriteClass<UKvFileManager>();
    WriteClass<UKvMObjWaitForEvent>(&WaitForEventMembers);
    WriteClass<UKvNoiseMgr>(&NoiseMgrMembers);
    WriteClass<UKvPreloadClass>();
    WriteClass<UKvGameManager>();
    UPackage* Game = (UPackage*)AKvGameInfo::StaticClass()->GetOuter();
    WriteSampleTalvern(Game);
    WriteNoiseMgrNotes(WriteSampleMissionGame(Game, WriteSamplePlayerController(Game)));
    WriteSampleDoor(Game);
    WriteSampleMissionController(Game);
    WriteSampleBackupController(Game);
    WriteSampleTeam(Game);
    WriteSampleTeamController(Game);
    // The player's orders reach his team member's controller.
    SamplePlayerVoiceBodies(FindObject<UClass>(Game, "SamplePlayerController"), FindObject<UClass>(Game, "SampleTalvern"),
                            FindObject<UClass>(Game, "SampleTeamController"));
    WriteSampleWaveController(Game);
    WriteSampleHostageController(Game);
    WriteSampleMissionTerrorist(Game);
    WritePracticeModeGame(Game);
    WriteSampleHudGame(Game);
    WriteSampleLobbyGame(Game);
    WriteMenuInteractionClasses(Game);
    if (bTestClasses)
        for (const char* Name : {"KvPracticeModeGameForSplitScreen", "KvTerroristHuntGameForSplitScreen"})
            FScriptClassWriter(Game, Name, AGameInfo::StaticClass()).Finish();
}

// "KvSampleRifle": the sample disc's rifle, a script class over the
// weapons' record: a clip of 30 fired full auto, 1500 energy at the muzzle,
// 50 m of range, a tracer every third bullet.
void WriteSampleRifle()
{
    FScriptClassWriter W((UPackage*)AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle",
                         AKvWeapons::StaticClass());
    AKvWeapons& Rifle = W.Defaults<AKvWeapons>();
    Rifle.m_eWeaponCategory = 3;
    Rifle.m_iNbBulletsInWeapon = 30;
    Rifle.m_iNbOfClips = 4;
    Rifle.m_eRateOfFire = 2;
    Rifle.m_fMuzzleEnergy = 1500.0f;
    Rifle.m_fRange = 50.0f;
    Rifle.m_iTracerFrequency = 3;
    Rifle.m_fAccuracyStand = 1.0f;
    Rifle.m_fAccuracyWalk = 2.0f;
    Rifle.m_fAccuracyMoveTeam = 3.0f;
    Rifle.m_fAccuracyMove = 4.0f;
    Rifle.m_fStabilityTime = 1.0f;
    // Its first-person model: ahead of the eye, to the right and below.
    Rifle.m_vFPWeaponOffset = FVector(24.0f, 7.0f, -9.0f);
    W.Finish();
}

// "Kv3rdWeapons.KvSampleMP5": the weapon of the sample disc's older
// template, in the package of the third-person weapons: the sample rifle's
// figures.
void WriteSampleMP5()
{
    UPackage* Third = UObject::CreatePackage(nullptr, "Kv3rdWeapons");
    FScriptClassWriter W(Third, "KvSampleMP5", AKvWeapons::StaticClass());
    UClass* Rifle = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle");
    if (!Rifle)
        appErrorf("Write the sample rifle before the sample MP5");
    AKvWeapons& MP5 = W.Defaults<AKvWeapons>();
    const AKvWeapons& Same = *(AKvWeapons*)Rifle->GetDefaultObject();
    MP5.m_eWeaponCategory = Same.m_eWeaponCategory;
    MP5.m_iNbBulletsInWeapon = Same.m_iNbBulletsInWeapon;
    MP5.m_iNbOfClips = Same.m_iNbOfClips;
    MP5.m_eRateOfFire = Same.m_eRateOfFire;
    MP5.m_fMuzzleEnergy = Same.m_fMuzzleEnergy;
    MP5.m_fRange = Same.m_fRange;
    MP5.m_iTracerFrequency = Same.m_iTracerFrequency;
    MP5.m_fAccuracyStand = Same.m_fAccuracyStand;
    MP5.m_fAccuracyWalk = Same.m_fAccuracyWalk;
    MP5.m_fAccuracyMoveTeam = Same.m_fAccuracyMoveTeam;
    MP5.m_fAccuracyMove = Same.m_fAccuracyMove;
    MP5.m_fStabilityTime = Same.m_fStabilityTime;
    W.Finish();
}

// The sample weapons' models are sample meshes (by default the chain link, a
// box of side 6 standing on its base), which the game's packages cannot
// refer to (the meshes are written after them): an actor's PostBeginPlay
// loads it.
//     StaticMesh = StaticMesh(DynamicLoadObject("SampleMeshes.ChainLink", class'StaticMesh'));
void LoadSampleModelMesh(FScriptClassWriter& W, const char* Path = "SampleMeshes.ChainLink")
{
    UProperty* const Mesh = FindField<UProperty>(AActor::StaticClass(), "StaticMesh");
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    if (!Mesh || !Load)
        appErrorf("Write the engine's script before the sample weapons' models");
    FScriptAssembler Begin;
    Begin.Let().Instance(Mesh).Token(EX_DynamicCast).Object(UStaticMesh::StaticClass());
    Begin.Token(EX_FinalFunction).Object(Load).Token(EX_StringConst).Str(Path);
    Begin.Token(EX_ObjectConst).Object(UStaticMesh::StaticClass()).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("PostBeginPlay", {}, &Begin);
    AActor& Defaults = W.Defaults<AActor>();
    Defaults.DrawType = DT_StaticMesh;
    Defaults.bMovable = 1;
}

// "KvWeapons.KvSampleGrenade": the grenade the sample mission's player
// carries, thrown as "KvWeapons.KvSampleGrenadeShell"; the first-person
// models "KvSampleRifleModel" (the rifle in its owner's hands,
// "SampleMeshes.FirstPersonRifle") and "KvSampleGrenadeModel" (a small
// block) below "KvSampleWeaponModel". The shell flies as a projectile
// under gravity; every tick it keeps its speed in its class default
// "FlightNote" (script cannot write to the log):
//     default.FlightNote = "SampleMission: grenade flying at " $ string(VSize(Velocity));
void WriteSampleGrenade()
{
    UPackage* Weapons = (UPackage*)AKvWeapons::StaticClass()->GetOuter();
    {
        FScriptClassWriter W(Weapons, "KvSampleGrenade", AKvGrenadeWeapon::StaticClass());
        AKvGrenadeWeapon& Grenade = W.Defaults<AKvGrenadeWeapon>();
        Grenade.m_eWeaponCategory = WCAT_Grenade;
        Grenade.m_iNbBulletsInWeapon = 1;
        Grenade.m_iNbOfClips = 2;
        Grenade.m_vFPWeaponOffset = FVector(16.0f, 6.0f, -7.0f);
        W.Finish();
    }
    UClass* Model;
    {
        FScriptClassWriter W(Weapons, "KvSampleWeaponModel", AKvAbstractFirstPersonWeapon::StaticClass());
        LoadSampleModelMesh(W);
        // Drawn only over the view, by its weapon.
        W.Defaults<AActor>().bHidden = 1;
        W.Finish();
        Model = W.Class();
    }
    {
        // The rifle held in the owner's hands.
        FScriptClassWriter W(Weapons, "KvSampleRifleModel", Model);
        LoadSampleModelMesh(W, "SampleMeshes.FirstPersonRifle");
        W.Finish();
    }
    {
        FScriptClassWriter W(Weapons, "KvSampleGrenadeModel", Model);
        W.Defaults<AActor>().DrawScale3D = FVector(0.8f, 0.8f, 0.8f);
        W.Finish();
    }
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const Velocity = FindField<UProperty>(AActor::StaticClass(), "Velocity");
    if (!Concat || !Velocity)
        appErrorf("Write the engine's script before the sample grenade");
    constexpr BYTE FloatToString = 85;
    constexpr INT VSize = 225;
    FScriptClassWriter W(Weapons, "KvSampleGrenadeShell", AKvGrenade::StaticClass());
    UProperty* const Note = W.Prop("FlightNote", -1, T::Str());
    LoadSampleModelMesh(W);
    AActor& Shell = W.Defaults<AActor>();
    Shell.Physics = PHYS_Projectile;
    Shell.Acceleration = FVector(0.0f, 0.0f, -600.0f);
    Shell.bCollideWorld = 1;
    Shell.bIgnoreOutOfWorld = 1;
    Shell.DrawScale3D = FVector(2.0f, 2.0f, 2.0f);
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    W.Finish();
    FScriptAssembler Fly;
    Fly.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Fly.Token(EX_StringConst).Str("SampleMission: grenade flying at ");
    Fly.Token(EX_PrimitiveCast).Byte(FloatToString).Native(VSize).Instance(Velocity).EndParms();
    Fly.EndParms();
    Fly.Return().Nothing();
    Fly.WriteTo(Tick);
}

void WriteKvWeapons()
{
    WriteClass<AKvWeapons>(&WeaponsMembers);
    WriteClass<AKvGadget>();
    WriteClass<AKvGrenadeWeapon>();
    WriteClass<AKvDemolitionsGadget>();
    WriteClass<AKvGrenade>();
    WriteClass<AKvSmokeCloud>();
    WriteSampleRifle();
    WriteSampleMP5();
    WriteSampleGrenade();
}

void WriteKvGameplay()
{
    WriteClass<AKvScriptedSequence>(&ScriptedSequenceMembers);
    WriteClass<AKvScriptedController>(&ScriptedControllerMembers);
    WriteClass<AKvBlackHawk>();
    WriteClass<UKvScriptedAction>(&ScriptedActionMembers);
    WriteClass<UKvLatentScriptedAction>();
    WriteClass<UKvACTION_GotoActionSpot>(&GotoActionSpotMembers);
    WriteClass<UKvACTION_MoveToPoint>(&MoveToPointMembers);
    WriteClass<UKvScriptedEvent>();
}
} // namespace

namespace
{
// The script signatures of the built natives that take arguments or give a
// result (the check of loaded code holds calls to them); the others are
// declared bare.
std::vector<FScriptParm> GameNativeParms(INT Number)
{
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
    auto Returns = [](FScriptType Type) { return FScriptParm{"ReturnValue", Type, P::Return}; };
    switch (Number)
    {
    case 1224:
        return {{"Name", T::Str()}, {"bByNumber", T::Bool()}, Returns(T::Object(APlayerController::StaticClass()))};
    // The HUD's.
    case 1605:
    case 3532:
        return {{"Canvas", T::Object(UCanvas::StaticClass())}};
    case 1977:
        return {{"Amount", T::Float()}};
    // The command rose: the canvas, the tile, active and inactive colours.
    case 3522:
        return {{"Canvas", T::Object(UCanvas::StaticClass())},
                {"TileColour", T::Struct(CoreStruct("Color"))},
                {"ActiveColour", T::Struct(CoreStruct("Color"))},
                {"InactiveColour", T::Struct(CoreStruct("Color"))}};
    case 3529:
        return {Returns(T::Int())};
    case 3550:
        return {{"Canvas", T::Object(UCanvas::StaticClass())},
                {"Font", T::Object(UFont::StaticClass())},
                {"Text", T::Str()},
                {"MaxWidth", T::Int()},
                Returns(T::Str())};
    case 1841:
    case 1842:
        return {Returns(Rotator)};
    // The game infos'.
    case 1251:
        return {{"Index", T::Int()}};
    case 1504:
        return {{"Name", T::Str(), P::Out}};
    case 2010:
        return {{"PC", T::Object(APlayerController::StaticClass())},
                {"P", T::Object(UPlayer::StaticClass())},
                Returns(T::Int())};
    case 3551:
    case 3501:
        return {{"bEnable", T::Bool()}};
    // The sound replication info's.
    case 2727:
        return {{"Sound", T::Byte()}};
    // The doors'.
    case 1511:
        return {{"Pawn", T::Object(AKvPawn::StaticClass())}, Returns(T::Bool())};
    case 2017:
        return {{"bClosed", T::Bool(), P::Optional}};
    case 2018:
    case 2019:
        return {{"Charge", T::Object(AKvAbstractBullet::StaticClass())}};
    // The file manager's.
    case 1001:
        return {{"Path", T::Str()}, {"Extension", T::Str()}, Returns(T::Int())};
    case 1002:
        return {{"Index", T::Int()}, {"Name", T::Str(), P::Out}};
    case 1008:
    case 1011:
        return {{"Path", T::Str(), P::Out}, Returns(T::Bool())};
    case 1860:
        return {Returns(Vector)};
    case 2214:
        return {{"Look", Rotator}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2215:
        return {{"Direction", Rotator}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2216:
        return {{"Target", Vector}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2217:
        return {{"Target", T::Object(AActor::StaticClass())}, {"bAim", T::Bool()}};
    case 2218:
        return {{"bInstant", T::Bool()}};
    case 1845:
    case 1832:
        return {{"Point", Vector}, Returns(T::Bool())};
    // The deployment zones'.
    case 1831:
        return {Returns(Vector)};
    case 1833:
        return {{"Point", Vector}, Returns(Vector)};
    case 1834:
    case 1835:
        return {Returns(T::Bool())};
    case 1836:
        return {{"Hostage", T::Object(AKvHostage::StaticClass())}};
    case 1844:
        return {{"BoneName", T::Name()}, {"bLeftFoot", T::Bool()}};
    case 1837:
        return {{"Point", Vector}};
    case 1838:
        return {{"Point", Vector}, Returns(T::Object(AKvHostage::StaticClass()))};
    // The terrorist manager's and the hostage controller's.
    case 1825:
        return {{"Actor", T::Object(AActor::StaticClass())}};
    case 1826:
        return {{"Pawn", T::Object(APawn::StaticClass())}, Returns(T::Object(AKvDeploymentZone::StaticClass()))};
    case 1890:
        return {{"bRecord", T::Bool()}};
    case 3500:
        return {{"NewLocation", Vector}};
    case 1975:
        return {{"Ratio", T::Float()}};
    case 1976:
        return {{"Strength", T::Float()}, {"Time", T::Float()}};
    case 2802:
        return {{"KillValue", T::Int()},
                {"StunValue", T::Int()},
                {"InstigatedBy", T::Object(APawn::StaticClass())},
                {"HitLocation", Vector},
                {"Momentum", Vector},
                {"DamageType", T::Byte()},
                {"PreviousHits", T::Int()},
                Returns(T::Int())};
    case 1862:
        return {{"fAimCone", T::Float()}};
    // The weapons catalogue's.
    case 1807:
        return {Returns(T::Object(UKvWeaponsManager::StaticClass()))};
    case 1870:
    case 1871:
        return {{"Current", T::Str()}, {"bPrevious", T::Int()}, Returns(T::Str())};
    case 1872:
        return {{"ClassName", T::Str()}, {"Ignored", T::Int()}, Returns(T::Struct(GWeaponClassStruct))};
    case 3540:
        return {{"Path", T::Str()}, Returns(T::Str())};
    case 2004:
    case 2600:
        return {{"bOn", T::Bool()}, {"Unused", T::Int()}};
    case 2605:
        return {{"bOn", T::Bool()}, {"Mask", T::Object(UTexture::StaticClass())}};
    case 2002:
        return {{"KillValue", T::Int()}, {"BodyPart", T::Int()}, Returns(T::Int())};
    case 2003:
        return {{"StunValue", T::Int()}, {"BodyPart", T::Int()}, {"bArmored", T::Int()}, Returns(T::Byte())};
    case 2006:
        return {{"KillValue", T::Int()}, {"BodyPart", T::Int()}, {"Direction", Vector}, Returns(T::Int())};
    case 2226:
        return {{"Attacker", T::Object(APawn::StaticClass())}, {"BodyPart", T::Int()}, Returns(T::Int())};
    case 3543:
        return {Returns(T::Byte())};
    // The AI controllers'.
    case 1810:
    case 1822:
    case 1829:
        return {Returns(T::Bool())};
    case 1812:
        return {{"ePace", T::Byte(), P::Optional}, {"Label", T::Name()}, {"bContinue", T::Bool()}};
    case 1813:
        return {{"Blocker", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1814:
        return {{"Dest", Vector},
                {"ePace", T::Byte(), P::Optional},
                {"Goal", T::Object(AActor::StaticClass()), P::Optional}};
    case 1815:
        return {{"Dest", Vector}, {"Unused", T::Int(), P::Optional}, Returns(T::Bool())};
    case 2201:
        return {{"Position", Vector}, {"Facing", Rotator}};
    // Doors, hearing, grenades; action spots.
    case 1509:
        return {{"DoorNode", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1510:
        return {{"DoorNode", T::Object(AActor::StaticClass())}};
    case 1816:
        return {{"Target", T::Object(AActor::StaticClass())}, {"TargetLocation", Vector}, {"Speed", T::Float()},
                Returns(Rotator)};
    case 1817:
        return {{"Target", T::Object(AActor::StaticClass())}, {"TargetLocation", Vector}, {"MaxDistance", T::Float()},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1811:
        return {{"ThreatLocation", Vector}, {"MaxDistance", T::Float()},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1818:
        return {{"MaxLevel", T::Int()},
                {"MaxDistance", T::Float()},
                {"bFromLocation", T::Bool()},
                {"Location", Vector, P::Optional},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1880:
        return {Returns(T::Bool())};
    case 2209:
        return {{"Target", T::Object(AActor::StaticClass())}, {"Spot", Vector, P::Out}};
    case 2220:
        return {{"Goal", T::Object(AActor::StaticClass())}, {"From", Vector}, Returns(T::Bool())};
    case 1820:
        return {Returns(T::Object(ANavigationPoint::StaticClass()))};
    case 1821:
    case 1823:
        return {{"Location", Vector}, {"Pace", T::Byte()}};
    case 1824:
        return {{"Target", T::Object(APawn::StaticClass())}, Returns(Vector)};
    case 1827:
        return {{"Start", Vector}, {"Target", T::Object(APawn::StaticClass())}, Returns(T::Bool())};
    // The team member's controller's and the team's.
    case 2202:
    case 2203:
    case 2204:
        return {Returns(Vector)};
    case 2205:
        return {{"bInRoom", T::Bool()}, Returns(Vector)};
    case 2207:
        return {{"Orientation", T::Byte(), P::Optional}};
    case 2219:
        return {{"bMode", T::Int()}};
    case 2221:
        return {Returns(T::Object(ANavigationPoint::StaticClass()))};
    case 2222:
        return {{"Target", T::Object(APawn::StaticClass())}, {"Start", Vector}, Returns(T::Bool())};
    case 2231:
        return {{"Blocker", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1863:
        return {{"NoiseMaker", T::Object(AActor::StaticClass())}};
    case 4000:
        return {{"A", T::Float()}, {"B", T::Float()}};
    case 4001:
        return {{"A", T::Float()}, {"B", T::Float()}, {"C", T::Float()}, {"D", T::Int()}};
    case 4002:
        return {{"bDigital", T::Int()}};
    case 4003:
        return {{"DeltaTime", T::Float()}, {"NewAccel", Vector}, {"DeltaRot", Rotator}};
    case 4080:
        return {{"DeltaTime", T::Float()}, {"MaxPitch", T::Float()}};
    // The voice lines and the talk natives of the player controller.
    case 2730:
        return {{"Line", T::Object(USound::StaticClass())}, {"Slot", T::Byte()},   {"Priority", T::Byte()},
                {"Audience", T::Byte()},                    {"bWait", T::Bool()},  {"Delay", T::Float()}};
    case 2726:
        return {{"Source", T::Object(AKvSoundReplicationInfo::StaticClass())},
                {"Line", T::Object(USound::StaticClass())},
                {"Slot", T::Byte()},
                {"Priority", T::Byte()},
                {"bWaitToFinish", T::Bool()},
                {"Delay", T::Float()}};
    case 3537:
        return {{"Line", T::Object(USound::StaticClass())}};
    case 3507:
        return {Returns(T::Int())};
    case 3508:
        return {{"Index", T::Int()}, Returns(T::Str())};
    case 3509:
        return {{"Receiver", T::Object(UObject::StaticClass())}, {"Event", T::Name()}};
    case 3510:
        return {{"Vocabulary", T::Str()}, Returns(T::Bool())};
    case 3511:
        return {Returns(T::Str())};
    case 3526:
    case 3527:
    case 3544:
        return {Returns(T::Bool())};
    case 3542:
        return {{"A", T::Str(), P::Out}, {"B", T::Int(), P::Out}, {"C", T::Int(), P::Out}, Returns(T::Int())};
    // The hit bones and the rag doll.
    case 1846:
        return {{"HitDirection", Rotator}, {"HitBone", T::Int()}};
    case 2801:
        return {{"Center", Vector}};
    case 2800:
        return {{"Bone", T::Int()}, {"Vector", Vector, P::Out}, {"Normal", Vector, P::Out}};
    // The voice chat's: each answers True.
    case 2300:
    case 2301:
    case 2313:
        return {Returns(T::Bool())};
    case 2302:
    case 2304:
    case 2307:
    case 2308:
    case 2311:
        return {{"Chatter", T::Byte()}, Returns(T::Bool())};
    case 2303:
        return {{"Chatter", T::Byte()}, {"Name", T::Str()}, {"Address", T::Str()}, Returns(T::Bool())};
    case 2305:
    case 2306:
    case 2314:
        return {{"Chatter", T::Byte()}, {"Value", T::Int()}, Returns(T::Bool())};
    case 2309:
        return {{"Name", T::Str()}, Returns(T::Bool())};
    case 2310:
        return {{"Chatter", T::Byte()}, {"A", T::Int()}, {"B", T::Int()}, Returns(T::Bool())};
    case 2312:
        return {{"A", T::Int()}, {"B", T::Int()}, Returns(T::Bool())};
    default:
        return {};
    }
}
} // namespace

void DeclareGameNatives(FScriptClassWriter& Writer)
{
    for (const FGameNative& Native : GGameNatives)
        if (IsNativeName(Writer.Class(), Native.Class))
            Writer.Function(Native.Name, GameNativeParms(Native.Number), nullptr, FUNC_Native, Native.Number);
}

void WriteGameEngineClasses()
{
    // The engine's classes below which the game's lie: a record whose
    // script is not written keeps its whole size, which the game's class
    // may not begin inside.
    WriteClass<UKvGameplaySettings>(&GameplaySettingsMembers);
    WriteClass<AKvEngineWeapon>(&EngineWeaponMembers);
    WriteClass<AKvEngineFirstPersonWeapon>();
    WriteClass<AKvAbstractSoundReplicationInfo>();
    WriteClass<AKvAbstractHostageMgr>();
    WriteClass<UKvAbstractTerroristMgr>();
    WriteClass<UKvMissionObjectiveBase>();
    WriteClass<AHUD>(&HudBaseMembers);
    WriteClass<AReplicationInfo>();
    WriteClass<AGameReplicationInfo>();
    WriteClass<APlayerReplicationInfo>(&PlayerReplicationInfoMembers);
    WriteClass<ABlockingVolume>();
    WriteClass<ALadderVolume>();
    WriteClass<AKvFootStep>(&FootStepMembers);
    WriteClass<AKvDecalsBase>();
    WriteClass<AKvWallHit>(&WallHitMembers);
    WriteClass<AKvDecal>(&DecalMembers);
    WriteClass<AKvDecalManager>(&DecalManagerMembers);
    WriteClass<AKvDecalGroup>(&DecalGroupMembers);
    WriteClass<AKvMultiPurposeVolume>();
    WriteClass<AKvPawnReplicationInfo>(&PawnReplicationInfoMembers);
    WriteClass<UKvPackageWeaponsList>(&PackageWeaponsListMembers);
    WriteClass<UKvWeaponsManager>();
    WriteClass<AKvColBox>();
    WriteClass<AKvActionSpot>(&ActionSpotMembers);
    WriteClass<UKvGameOptions>(&GameOptionsMembers);
    WriteClass<UKvAbstractGameManager>(&GameManagerMembers);
}

void WriteGamePackages(UBOOL bTestClasses)
{
    WriteAbstract();
    WriteKvEngine();
    // The sample mission's game gives its player the sample rifle.
    WriteKvWeapons();
    WriteKvGame(bTestClasses);
    WriteKvGameplay();
    // The wave's scripted walk reads the scripted sequence's actions.
    SampleWaveScriptedBodies(FindObject<UClass>(AKvGameInfo::StaticClass()->GetOuter(), "SampleWaveController"));
    const struct
    {
        UClass* Member;
        const char* File;
    } Packages[] = {
        {AKvAbstractGameInfo::StaticClass(), "KvAbstract.u"}, {AKvPawn::StaticClass(), "KvEngine.u"},
        {AKvGameInfo::StaticClass(), "KvGame.u"},             {AKvWeapons::StaticClass(), "KvWeapons.u"},
        {AKvScriptedSequence::StaticClass(), "KvGameplay.u"},
    };
    for (const auto& Package : Packages)
        SavePackageFile((UPackage*)Package.Member->GetOuter(), Package.File);
    SavePackageFile(FindObject<UPackage>(nullptr, "Kv3rdWeapons"), "Kv3rdWeapons.u");
}

void WriteGameOptionsMembers(FScriptClassWriter& Writer)
{
    GameOptionsMembers(Writer);
}
