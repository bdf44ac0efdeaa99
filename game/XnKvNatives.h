// The game layer's numbered natives: the vocabulary by which the game
// packages' script calls native code. One list, in number order, of
// X(Number, Class, Native, State); the handler of a row is the member
// Class::exec<Native>, reached through the handler object int<Class>exec<Native>.
// State says who registers the row:
//   ENGINE  the engine, with its own natives (engine/XnEngine.cpp);
//   BUILT   RegisterGameNatives: the class's code defines the handler object
//           with XN_GAME_NATIVE;
//   LATER   nobody yet: the class's code is not built, so the number stays on
//           the default handler (UObject::execUndefined).
// A class's code, when it lands, defines its handlers and turns its rows from
// LATER to BUILT: the AI controller's code its latent polls 601 to 603, the
// weapons' code AKvWeapons' natives, the game's start-up code those of the
// file manager and the game infos, each class's code the rest.
#pragma once

#include "script/XnNative.h"

#define XN_GAME_NATIVES(X) \
    X(601, AKvAIController, PollMoveToPosition, BUILT) \
    X(602, AKvAIController, PollFollowPath, BUILT) \
    X(603, AKvAIController, PollFollowPathBlocked, BUILT) \
    X(1001, UKvFileManager, GetNbFile, BUILT) \
    X(1002, UKvFileManager, GetFileName, BUILT) \
    X(1008, UKvFileManager, DeleteFile, BUILT) \
    X(1011, UKvFileManager, FindFile, BUILT) \
    X(1224, AKvPlayerController, FindPlayer, BUILT) \
    X(1251, AKvMultiPlayerGameInfo, ServerSwitchToNextMap, BUILT) \
    X(1503, AKvColBox, EnableCollision, ENGINE) \
    X(1504, AKvGameInfo, GetSystemUserName, BUILT) \
    X(1509, AKvAIController, NeedToOpenDoor, BUILT) \
    X(1510, AKvAIController, GotoOpenDoorState, BUILT) \
    X(1511, AKvIORotatingDoor, WillOpenOnTouch, BUILT) \
    X(1605, AKvHUD, DrawNativeHUD, BUILT) \
    X(1807, AActor, GetWeaponsManager, ENGINE) \
    X(1810, AKvAIController, MakePathToRun, BUILT) \
    X(1811, AKvAIController, FindPlaceToTakeCover, BUILT) \
    X(1812, AKvAIController, FollowPath, BUILT) \
    X(1813, AKvAIController, PickActorAdjust, BUILT) \
    X(1814, AKvAIController, FollowPathTo, BUILT) \
    X(1815, AKvAIController, CanWalkTo, BUILT) \
    X(1816, AKvAIController, FindGrenadeDirectionToHitActor, BUILT) \
    X(1817, AKvAIController, FindPlaceToFire, BUILT) \
    X(1818, AKvAIController, FindInvestigationPoint, BUILT) \
    X(1820, AKvTerroristAI, GetNextRandomNode, BUILT) \
    X(1821, AKvTerroristAI, CallBackupForAttack, BUILT) \
    X(1822, AKvTerroristAI, MakeBackupList, BUILT) \
    X(1823, AKvTerroristAI, CallBackupForInvestigation, BUILT) \
    X(1824, AKvTerroristAI, FindBetterShotLocation, BUILT) \
    X(1825, UKvTerroristMgr, Init, BUILT) \
    X(1826, UKvTerroristMgr, FindNearestZoneForHostage, BUILT) \
    X(1827, AKvTerroristAI, HaveAClearShot, BUILT) \
    X(1828, AKvTerroristAI, CallVisibleTerrorist, BUILT) \
    X(1829, AKvTerroristAI, IsAttackSpotStillValid, BUILT) \
    X(1830, AKvDeploymentZone, FirstInit, BUILT) \
    X(1831, AKvDeploymentZone, FindRandomPointInArea, BUILT) \
    X(1832, AKvDeploymentZone, IsPointInZone, BUILT) \
    X(1833, AKvDeploymentZone, FindClosestPointTo, BUILT) \
    X(1834, AKvDeploymentZone, HaveTerrorist, BUILT) \
    X(1835, AKvDeploymentZone, HaveHostage, BUILT) \
    X(1836, AKvDeploymentZone, AddHostage, BUILT) \
    X(1837, AKvDeploymentZone, OrderTerroListFromDistanceTo, BUILT) \
    X(1838, AKvDeploymentZone, GetClosestHostage, BUILT) \
    X(1839, AKvDeploymentZone, SpawnATerrorist, BUILT) \
    X(1840, AKvPlayerController, DebugFunction, BUILT) \
    X(1841, AKvPawn, KvGetViewRotation, BUILT) \
    X(1842, AKvPawn, GetRotationOffset, BUILT) \
    X(1843, AKvPlayerController, UpdateReticule, BUILT) \
    X(1844, AKvPawn, FootStep, BUILT) \
    X(1845, AKvPawn, PawnCanBeHurtFrom, BUILT) \
    X(1846, AKvPawn, MoveHitBone, BUILT) \
    X(1860, AKvPawn, GetFiringStartPoint, BUILT) \
    X(1861, AKvWeapons, NativeInitialization, BUILT) \
    X(1862, AKvWeapons, NativeServerFireBullet, BUILT) \
    X(1863, AKvTalvernTeam, TeamHearNoise, BUILT) \
    X(1870, UKvWeaponsManager, GetNextWeaponClass, BUILT) \
    X(1871, UKvWeaponsManager, GetNextGadgetClass, BUILT) \
    X(1872, UKvWeaponsManager, GetWeaponInfo, BUILT) \
    X(1880, AKvActionSpot, IsNotInUse, ENGINE) \
    X(1881, AKvPawn, ChangeAnimation, BUILT) \
    X(1890, AKvHostageAI, UpdateReference, BUILT) \
    X(1975, AKvPawn, TearGasAffected, BUILT) \
    X(1976, AKvPawn, TearGasAffectedFade, BUILT) \
    X(1977, AKvHUD, deathmotionblur, BUILT) \
    X(1982, AKvPlayerController, UpdateSettings, BUILT) \
    X(2002, AKvPawn, GetWoundResult, BUILT) \
    X(2003, AKvPawn, GetStunResult, BUILT) \
    X(2004, AKvPawn, ToggleHeatProperties, BUILT) \
    X(2006, AKvPawn, GetThroughResult, BUILT) \
    X(2010, AKvGameInfo, SetController, BUILT) \
    X(2017, AKvIORotatingDoor, SetDoorState, BUILT) \
    X(2018, AKvIORotatingDoor, AddBreach, BUILT) \
    X(2019, AKvIORotatingDoor, RemoveBreach, BUILT) \
    X(2201, AKvAIController, MoveToPosition, BUILT) \
    X(2202, AKvTalvernAI, GetTargetPosition, BUILT) \
    X(2203, AKvTalvernAI, GetLadderPosition, BUILT) \
    X(2204, AKvTalvernAI, GetGuardPosition, BUILT) \
    X(2205, AKvTalvernAI, GetEntryPosition, BUILT) \
    X(2206, AKvTalvernAI, CheckEnvironment, BUILT) \
    X(2207, AKvTalvernAI, SetOrientation, BUILT) \
    X(2209, AKvAIController, FindNearbyWaitSpot, BUILT) \
    X(2211, AKvPlayerController, UpdateCircumstantialAction, BUILT) \
    X(2214, AKvPawn, PawnLook, BUILT) \
    X(2215, AKvPawn, PawnLookAbsolute, BUILT) \
    X(2216, AKvPawn, PawnLookAt, BUILT) \
    X(2217, AKvPawn, PawnTrackActor, BUILT) \
    X(2218, AKvPawn, UpdatePawnTrackActor, BUILT) \
    X(2219, AKvTalvernAI, LookAroundRoom, BUILT) \
    X(2220, AKvAIController, ActorReachableFromLocation, BUILT) \
    X(2221, AKvTalvernAI, FindSafeSpot, BUILT) \
    X(2222, AKvTalvernAI, AClearShotIsAvailable, BUILT) \
    X(2224, AKvPawn, StartLipSynch, BUILT) \
    X(2225, AKvPawn, StopLipSynch, BUILT) \
    X(2226, AKvPawn, GetWoundMultipliers, BUILT) \
    X(2229, AKvPawn, ImmediateCrouch, BUILT) \
    X(2231, AKvTalvernAI, TalvernPickActorAdjust, BUILT) \
    X(2232, AKvIORotatingDoor, SetDoorTexturePenetration, BUILT) \
    X(2300, APSX2VoiceChatManagerInterface2, StartVoiceChatEngine, BUILT) \
    X(2301, APSX2VoiceChatManagerInterface2, StopVoiceChatEngine, BUILT) \
    X(2302, APSX2VoiceChatManagerInterface2, SetLocalChatter, BUILT) \
    X(2303, APSX2VoiceChatManagerInterface2, AddChatter, BUILT) \
    X(2304, APSX2VoiceChatManagerInterface2, RemoveChatter, BUILT) \
    X(2305, APSX2VoiceChatManagerInterface2, MuteChatter, BUILT) \
    X(2306, APSX2VoiceChatManagerInterface2, UnMuteChatter, BUILT) \
    X(2307, APSX2VoiceChatManagerInterface2, ActivateChatter, BUILT) \
    X(2308, APSX2VoiceChatManagerInterface2, DeactivateChatter, BUILT) \
    X(2309, APSX2VoiceChatManagerInterface2, AddToRemoteMuteList, BUILT) \
    X(2310, APSX2VoiceChatManagerInterface2, ChatterShouldHearUs, BUILT) \
    X(2311, APSX2VoiceChatManagerInterface2, ChatterShouldNotHearUs, BUILT) \
    X(2312, APSX2VoiceChatManagerInterface2, AllChattersShouldHearUs, BUILT) \
    X(2313, APSX2VoiceChatManagerInterface2, NoChatterShouldHearUs, BUILT) \
    X(2314, APSX2VoiceChatManagerInterface2, SetRemoteChatterHasVoicePeripheral, BUILT) \
    X(2600, AKvPawn, ToggleNightProperties, BUILT) \
    X(2605, AKvPawn, ToggleScopeProperties, BUILT) \
    X(2726, AKvPlayerController, PlayVoicesPriority, BUILT) \
    X(2727, AKvSoundReplicationInfo, PlayWeaponSound, BUILT) \
    X(2728, AKvSoundReplicationInfo, StopWeaponSound, BUILT) \
    X(2729, AKvPawn, SendPlaySound, BUILT) \
    X(2730, AKvPawn, PlayVoices, BUILT) \
    X(2731, AKvPawn, SetAudioInfo, BUILT) \
    X(2732, AKvPlayerController, StopAllVoicesPriority, BUILT) \
    X(2800, AKvPawn, TransformVectorNormalFromBoneToLocal, BUILT) \
    X(2801, AKvPawn, SetupRagDoll, BUILT) \
    X(2802, AKvPawn, NativeKvTakeDamage, BUILT) \
    X(2900, AKvDecalManager, AddDecal, BUILT) \
    X(2901, AKvDecalManager, ResetDecals, BUILT) \
    X(2902, AKvDecalGroup, AddDecal, BUILT) \
    X(2904, AKvDecalGroup, ActivateGroup, BUILT) \
    X(2905, AKvDecalGroup, DeActivateGroup, BUILT) \
    X(3500, AKvDeploymentZone, MoveZone, BUILT) \
    X(3501, AKvBlockingVolume, EnableCollision, BUILT) \
    X(3505, AKvPlayerController, StartVoiceRecord, BUILT) \
    X(3506, AKvPlayerController, StopVoiceRecord, BUILT) \
    X(3507, AKvPlayerController, GetVoiceNbWords, BUILT) \
    X(3508, AKvPlayerController, GetVoiceWord, BUILT) \
    X(3509, AKvPlayerController, RegisterCallback, BUILT) \
    X(3510, AKvPlayerController, SetVoiceVocabulary, BUILT) \
    X(3511, AKvPlayerController, GetCurrentVoiceVocabulary, BUILT) \
    X(3522, UKvInteractionRoseDesVents, DrawRoseDesVents, BUILT) \
    X(3526, AKvPlayerController, IsTalking, BUILT) \
    X(3527, AKvPlayerController, IsCommunicatorInserted, BUILT) \
    X(3529, AKvHUD, UpdateMessageBoxHeight, BUILT) \
    X(3532, AKvHUD, PostFadeDrawNativeHUD, BUILT) \
    X(3537, AKvPlayerController, ClientStopVoices, BUILT) \
    X(3540, UKvWeaponsManager, StripPackageName, BUILT) \
    X(3542, AKvPlayerController, GetVoiceInfo, BUILT) \
    X(3543, AKvPlayerController, GetInGameControllerID, BUILT) \
    X(3544, AKvPlayerController, IsRecordingVoice, BUILT) \
    X(3545, AKvHUD, UpdateChatBoxHeight, BUILT) \
    X(3550, AKvHUD, TruncString, BUILT) \
    X(3551, AKvMultiPlayerGameInfo, EnableLobbyLaunchGame, BUILT) \
    X(4000, AKvPlayerController, SetRumble, BUILT) \
    X(4001, AKvPlayerController, SetRumbleDuration, BUILT) \
    X(4002, AKvPlayerController, SetAnalogJoystickAsDigital, BUILT) \
    X(4003, AKvPlayerController, NativeProcessMove, BUILT) \
    X(4080, AKvPlayerController, SubUpdateRotation, BUILT)

// Defines the handler object of a native of the game layer.
#define XN_GAME_NATIVE(Class, Func) Native int##Class##exec##Func = &NativeThunk<Class, &Class::exec##Func>;

enum EGameNativeState
{
    GAMENATIVE_ENGINE,
    GAMENATIVE_BUILT,
    GAMENATIVE_LATER,
};

struct FGameNative
{
    INT Number;
    const char* Class;
    const char* Name;
    EGameNativeState State;
    // The handler object of a built row; null otherwise.
    const Native* Handler;
};

enum { GAME_NATIVE_COUNT = 157 };
extern const FGameNative GGameNatives[GAME_NATIVE_COUNT];

// Registers the handler of every built row (GRegisterNative), and the game
// manager's numbered natives (its class is the engine package's, so its
// natives are not in this list: RegisterGameManagerNatives); start-up calls
// it once per pass, with the engine's natives, before any package loads.
void RegisterGameNatives();
