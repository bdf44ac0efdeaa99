#include "tools/GamePackages.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/XnPackage.h"
#include "game/XnKvFileManager.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvInterface.h"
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
#include "materials/XnEmitter.h"
#include "script/XnStack.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"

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
            {"AKvPawn", "AttenuateEffect", {}},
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
            {"AKvPawn", "SetWoundedHealthState", {}},
            {"AKvPawn", "StartPeeking", {{"bPeek", T::Bool()}}},
            {"AKvPawn", "WhichBodyPartWasHit", {{"HitLocation", Vector}, {"Momentum", Vector}, Returns(T::Byte())}},
            {"AKvTerrorist", "FinishInitialization", {}},
            {"AKvPlayerController", "ClientPlaySoundFizz", {{"Start", Vector}, {"End", Vector}}},
            {"AKvPlayerController", "ClientPlayVoices", {}},
            {"AKvPlayerController", "PlayerIsFiring", {Returns(T::Bool())}},
            {"AKvPlayerController", "ResetPeeking", {}},
            {"AKvPlayerController", "ServerStartClosingDoor", {}},
            {"AKvPlayerController", "ServerStartOpeningDoor", {}},
            {"AKvPlayerController", "ServerStopControllingDoor", {}},
            {"AKvPlayerController", "ShouldDrawWeapon", {Returns(T::Bool())}},
            {"AKvAIController", "CanOpenDoor", {{"RotatingDoor", Actor}, Returns(T::Bool())}},
            {"AKvAIController", "KvSetMovement", {{"Pace", T::Byte()}}},
            {"AKvAIController", "OpenDoorFailed", {}},
            {"AKvTalvernAI", "AttackTimer", {}},
            {"AKvTalvernAI", "StopAttack", {}},
            {"AKvTerroristAI", "GotoPointAndSearch", {}},
            {"AKvTerroristAI", "GotoPointToAttack", {}},
            {"AKvTerroristAI", "GotoStateAttackActionSpot", {}},
            {"AKvTerroristAI", "GotoStateEngageByThreat", {}},
            {"AKvTerroristAI", "IsReadyToFire", {{"Target", Pawn}, Returns(T::Bool())}},
            {"AKvTalvernTeam", "RequestFormationChange", {{"Formation", T::Byte()}}},
            {"AKvTalvernTeam", "UpdateTeamStatus", {{"Member", Pawn}}},
            {"AKvDeploymentZone", "TriggerNoTerroristsLeft", {}},
            {"AKvInteractiveObject", "PlayNextAnimation", {}},
            {"AKvIORotatingDoor", "DoorOpenTowardsActor", {{"Other", Actor}, {"bCheck", T::Bool()}, Returns(T::Bool())}},
            // KvAbstract.
            {"UKvAbstractNoiseMgr", "KvMakeNoise", {{"Type", T::Byte()}, {"Source", Actor}}},
            {"AKvMissionObjectiveMgr", "GetCurrentObjectiveDesc", {Returns(T::Str())}},
            {"AKvMissionObjectiveMgr", "GetDescriptionFailure", {Returns(T::Str())}},
            // KvGameplay.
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

// The least forms' fields, as their script declares them.
void PawnReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, PawnState, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarUpdateCount, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, LastRadarUpdateTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarLocation, T::Struct(CoreStruct("Vector")));
}

void SoundReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, SpeakingPawn, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, Pawn, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, SoundSwitchA, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, SoundSwitchB, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, SoundSwitchC, T::Byte());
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
    XN_SCRIPT_ARRAY(W, AKvInteractiveObject, DamageStates, T::Struct(State));
    XN_SCRIPT_MEMBER(W, AKvInteractiveObject, CurrentDamageState, T::Int());
    W.Defaults<AKvInteractiveObject>().CurrentDamageState = -1;
}

void IOObjectMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvIOObject, bAmbienceCandidate);
}

void RotatingDoorMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvIORotatingDoor, DoorSound, T::Object(USound::StaticClass()));
}

void SoundVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbience, T::Object(USound::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbienceAlternate, T::Object(USound::StaticClass()));
}

void WallHitMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_SparksClass, T::ClassOf(AEmitter::StaticClass()));
}

void ScriptedSequenceMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawnTag, T::Name());
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawn, T::Object(APawn::StaticClass()));
}

// The game options: every option a configuration value, so the profile
// defaults reset them.
void GameOptionsMembers(FScriptClassWriter& W)
{
    using O = UKvGameOptions;
    // A member, with the element count of an array member.
#define XN_OPTION(Member, Type)                                                                                    \
    W.Prop(#Member, STRUCT_OFFSET(O, Member), Type, std::max<INT>(1, std::extent_v<decltype(O::Member)>), PF_Config)
    XN_OPTION(m_eCustomGameType, T::Byte());
    XN_OPTION(m_eCustomDifficulty, T::Byte());
    XN_OPTION(m_eCampaignDifficulty, T::Byte());
    XN_OPTION(m_byTurnSensitivity, T::Byte());
    XN_OPTION(m_byLookUpSensitivity, T::Byte());
    XN_OPTION(m_aSplitScreenBytes, T::Byte());
    XN_OPTION(m_bySoundVolume, T::Byte());
    XN_OPTION(m_byScriptByte10, T::Byte());
    XN_OPTION(m_byVoiceVolume, T::Byte());
    XN_OPTION(m_byMusicVolume, T::Byte());
    XN_OPTION(m_eAudioOutput, T::Byte());
    XN_OPTION(m_eServerSearchFilter, T::Byte());
    XN_OPTION(m_aScriptBytes, T::Byte());
    XN_OPTION(m_eActorGameType, T::Byte());
    XN_OPTION(m_byGamma, T::Byte());
    XN_OPTION(m_byAppearance, T::Byte());
    XN_OPTION(m_byHead, T::Byte());
    XN_OPTION(m_eMapRotationGameType, T::Byte());
    XN_OPTION(m_eCoopMapListGameType, T::Byte());
    XN_OPTION(m_eAdvMapListGameType, T::Byte());
    XN_OPTION(m_aSplitScreenValues, T::Int());
    XN_OPTION(m_iMaxPlayers, T::Int());
    XN_OPTION(m_iSessionValue, T::Int());
    XN_OPTION(m_iLanguage, T::Int());
    XN_OPTION(m_iRoundTime, T::Int());
    XN_OPTION(m_iRoundsPerMatch, T::Int());
    XN_OPTION(m_iTimeBetweenRounds, T::Int());
    XN_OPTION(m_iSessionDifficulty, T::Int());
    const struct
    {
        const char* Name;
        INT Flag;
    } Flags[] = {
        {"bInvertLookUp", GOFLAG_InvertLookUp},
        {"bVibration", GOFLAG_Vibration},
        {"bSplitScreenFlag4", GOFLAG_SplitScreenFirst},
        {"bSplitScreenFlag5", GOFLAG_SplitScreenFirst + 1},
        {"bSplitScreenFlag6", GOFLAG_SplitScreenFirst + 2},
        {"bSplitScreenFlag7", GOFLAG_SplitScreenFirst + 3},
        {"bHudRadar", GOFLAG_HudRadar},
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
    XN_OPTION(m_szLastCustomMission, T::Str());
    XN_OPTION(m_aPlayerSetup, T::Str());
    XN_OPTION(m_aAdvMapList, T::Str());
    XN_OPTION(m_aCoopMapList, T::Str());
    XN_OPTION(m_szServerName, T::Str());
#undef XN_OPTION
}

// The game manager's campaign and training lists come from the
// configuration; its natives found by name.
void GameManagerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aCampaignMissions, T::Str(), PF_Config);
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aTrainingMissions, T::Str(), PF_Config);
    W.Function("GetLocalizedMissionName", {{"Map", T::Str()}, {"ReturnValue", T::Str(), P::Return}}, nullptr,
               FUNC_Native);
    W.Function("GetAvailableMissions", {{"Missions", T::StrArray(), P::Out}, {"GameType", T::Byte()}}, nullptr,
               FUNC_Native);
}

// The least forms' game state, as their scripts declare it.
void GameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_eDifficulty, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_pMissionObjectiveMgr, T::Object(AKvMissionObjectiveMgr::StaticClass()));
}

void MissionObjectiveMgrMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvMissionObjectiveMgr, m_eMissionStatus, T::Byte());
}

void GameReplicationInfoMembers(FScriptClassWriter& W)
{
    using R = AKvGameReplicationInfo;
    XN_SCRIPT_MEMBER(W, R, m_eGameType, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_iDifficulty, T::Int());
    XN_SCRIPT_MEMBER(W, R, m_bfFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_aMapList, T::Str(), XN_SCRIPT_DIM(R, m_aMapList));
    XN_SCRIPT_MEMBER(W, R, m_aGameTypeList, T::Str(), XN_SCRIPT_DIM(R, m_aGameTypeList));
}

void WriteAbstract()
{
    WriteClass<AKvAbstractBullet>();
    WriteClass<AKvAbstractExtractionZone>();
    WriteClass<AKvAbstractFirstPersonWeapon>();
    WriteClass<AKvAbstractGadget>();
    WriteClass<AKvAbstractGameInfo>();
    WriteClass<AKvAbstractHUD>();
    WriteClass<AKvAbstractInsertionZone>();
    WriteClass<AKvAbstractWeapon>();
    WriteClass<AKvMissionObjectiveMgr>(&MissionObjectiveMgrMembers);
    WriteClass<UKvAbstractNoiseMgr>();
}

void WriteKvEngine()
{
    WriteClass<AKvPawn>();
    WriteClass<AKvTalvern>();
    WriteClass<AKvTerrorist>();
    WriteClass<AKvHostage>();
    WriteClass<AKvAIController>();
    WriteClass<AKvTalvernAI>();
    WriteClass<AKvTerroristAI>();
    WriteClass<AKvHostageAI>();
    WriteClass<AKvTalvernTeam>();
    WriteClass<AKvEnvironmentNode>();
    WriteClass<AKvPlayerController>();
    WriteClass<AKvDeploymentZone>();
    WriteClass<AKvDZoneCircle>();
    WriteClass<AKvDZonePath>();
    WriteClass<AKvDZonePoint>();
    WriteClass<AKvDZoneRandomPoints>();
    WriteClass<AKvDZoneRectangle>();
    WriteClass<AKvDZoneWave>();
    WriteClass<AKvDZonePathNode>();
    WriteClass<AKvDZoneRandomPointNode>();
    WriteClass<AKvInteractiveObject>(&InteractiveObjectMembers);
    WriteClass<AKvIActionObject>();
    WriteClass<AKvIOObject>(&IOObjectMembers);
    WriteClass<AKvIORotatingDoor>(&RotatingDoorMembers);
    WriteClass<AKvIOSound>();
    WriteClass<AKvDoor>();
    WriteClass<AKvLadder>();
    WriteClass<AKvLadderVolume>();
    WriteClass<AKvStairs>();
    WriteClass<AKvStairVolume>();
    WriteClass<AKvStairOrientation>();
    WriteClass<AKvBlockingVolume>();
    WriteClass<AKvGrenadeDecal>();
    WriteClass<AKvBulletFizz>();
    WriteClass<AKvHostageMgr>();
    WriteClass<AKvSoundReplicationInfo>(&SoundReplicationInfoMembers);
    WriteClass<AKvTeamMemberReplicationInfo>();
    WriteClass<AKvGameReplicationInfo>(&GameReplicationInfoMembers);
    WriteClass<APSX2VoiceChatManagerInterface2>();
    WriteClass<AKvVoiceChatGameplayManager>();
    WriteClass<UKvInteractionMiniMap>();
    WriteClass<UKvInteractionRoseDesVents>();
    WriteClass<UKvTerroristMgr>();
}

// "SampleMissionGame": the sample mission's game. Its "Login" keeps a note
// in its class default "LoginNote" (script cannot write to the log): that
// it ran, the mission's name as the game manager localises it and how many
// story missions the manager offers; then it returns what the engine's
// game's "Login" returns.
void WriteSampleMissionGame(UPackage* Game)
{
    FScriptClassWriter W(Game, "SampleMissionGame", AKvGameInfo::StaticClass());
    UProperty* Note = W.Prop("LoginNote", -1, T::Str());
    UFunction* Login = W.Function("Login", {{"Portal", T::Str()},
                                            {"Options", T::Str()},
                                            {"Error", T::Str(), P::Out},
                                            {"ReturnValue", T::Object(APlayerController::StaticClass()), P::Return},
                                            {"Missions", T::StrArray(), P::Local}});
    W.Finish();
    UClass* Actor = AActor::StaticClass();
    UClass* Manager = UKvAbstractGameManager::StaticClass();
    UFunction* EngineLogin = FindField<UFunction>(AGameInfo::StaticClass(), "Login");
    UFunction* GetGameManager = FindField<UFunction>(Actor, "GetGameManager");
    UFunction* MissionName = FindField<UFunction>(Manager, "GetLocalizedMissionName");
    UFunction* AvailableMissions = FindField<UFunction>(Manager, "GetAvailableMissions");
    UFunction* Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    if (!EngineLogin || !GetGameManager || !MissionName || !AvailableMissions || !Concat || !Itoa)
        appErrorf("Write the engine's and the manager's scripts before the sample mission's game");
    UProperty* Missions = FindField<UProperty>(Login, "Missions");

    FScriptAssembler Body;
    // A call of the manager's function: the context, the call's size and
    // its result's size, the call.
    auto OnManager = [&](BYTE ResultSize, auto Call) {
        Body.Token(EX_Context).Native(GetGameManager->NativeIndex).EndParms();
        const INT Skip = Body.Hole();
        Body.Byte(ResultSize);
        const INT Start = Body.Here();
        Call();
        Body.Patch(Skip, Body.Here() - Start);
    };
    auto Text = [&](const char* S) { Body.Token(EX_StringConst).Str(S); };
    OnManager(0, [&] {
        Body.Token(EX_FinalFunction).Object(AvailableMissions).Local(Missions).Token(EX_ByteConst).Byte(1).EndParms();
    });
    Body.Let().Token(EX_DefaultVariable).Object(Note);
    for (INT i = 0; i < 4; i++)
        Body.Native(Concat->NativeIndex);
    Text("SampleMission: login, ");
    OnManager((BYTE)sizeof(FString), [&] {
        Body.Token(EX_FinalFunction).Object(MissionName);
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
    Body.Return().Token(EX_FinalFunction).Object(EngineLogin);
    for (const char* Parm : {"Portal", "Options", "Error"})
        Body.Local(FindField<UProperty>(Login, Parm));
    Body.EndParms();
    Body.Return().Nothing(); // the closing return the compiler adds
    Body.WriteTo(Login);
}

void WriteKvGame(UBOOL bTestClasses)
{
    WriteClass<AKvGameInfo>(&GameInfoMembers);
    WriteClass<AKvMultiPlayerGameInfo>();
    WriteClass<AKvSoundVolume>(&SoundVolumeMembers);
    WriteClass<UKvFileManager>();
    WriteClass<UKvMObjWaitForEvent>();
    WriteClass<UKvNoiseMgr>();
    WriteClass<UKvPreloadClass>();
    WriteClass<UKvGameManager>();
    UPackage* Game = (UPackage*)AKvGameInfo::StaticClass()->GetOuter();
    WriteSampleMissionGame(Game);
    if (bTestClasses)
        for (const char* Name : {"KvPracticeModeGameForSplitScreen", "KvTerroristHuntGameForSplitScreen"})
            FScriptClassWriter(Game, Name, AGameInfo::StaticClass()).Finish();
}

void WriteKvWeapons()
{
    WriteClass<AKvWeapons>();
    WriteClass<AKvGadget>();
    WriteClass<AKvGrenadeWeapon>();
    WriteClass<AKvDemolitionsGadget>();
    WriteClass<AKvGrenade>();
    WriteClass<AKvSmokeCloud>();
}

void WriteKvGameplay()
{
    WriteClass<AKvScriptedSequence>(&ScriptedSequenceMembers);
    WriteClass<AKvScriptedController>();
    WriteClass<AKvBlackHawk>();
    WriteClass<UKvScriptedAction>();
    WriteClass<UKvLatentScriptedAction>();
    WriteClass<UKvACTION_GotoActionSpot>();
    WriteClass<UKvACTION_MoveToPoint>();
    WriteClass<UKvScriptedEvent>();
}
} // namespace

void DeclareGameNatives(FScriptClassWriter& Writer)
{
    for (const FGameNative& Native : GGameNatives)
        if (IsNativeName(Writer.Class(), Native.Class))
            Writer.Function(Native.Name, {}, nullptr, FUNC_Native, Native.Number);
}

void WriteGameEngineClasses()
{
    // The engine's classes below which the game's lie: a record whose
    // script is not written keeps its whole size, which the game's class
    // may not begin inside.
    WriteClass<AKvEngineWeapon>();
    WriteClass<AKvEngineFirstPersonWeapon>();
    WriteClass<AKvAbstractSoundReplicationInfo>();
    WriteClass<AKvAbstractHostageMgr>();
    WriteClass<UKvAbstractTerroristMgr>();
    WriteClass<UKvMissionObjectiveBase>();
    WriteClass<AHUD>();
    WriteClass<AReplicationInfo>();
    WriteClass<AGameReplicationInfo>();
    WriteClass<ABlockingVolume>();
    WriteClass<ALadderVolume>();
    WriteClass<AProjector>();
    WriteClass<AKvDecalsBase>();
    WriteClass<AKvWallHit>(&WallHitMembers);
    WriteClass<AKvDecal>();
    WriteClass<AKvDecalManager>();
    WriteClass<AKvDecalGroup>();
    WriteClass<AKvMultiPurposeVolume>();
    WriteClass<AKvPawnReplicationInfo>(&PawnReplicationInfoMembers);
    WriteClass<UKvPackageWeaponsList>();
    WriteClass<UKvWeaponsManager>();
    WriteClass<AKvColBox>();
    WriteClass<AKvActionSpot>();
    WriteClass<UKvGameOptions>(&GameOptionsMembers);
    WriteClass<UKvAbstractGameManager>(&GameManagerMembers);
}

void WriteGamePackages(UBOOL bTestClasses)
{
    WriteAbstract();
    WriteKvEngine();
    WriteKvGame(bTestClasses);
    WriteKvWeapons();
    WriteKvGameplay();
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
}
