// The game's rules: the game infos (configurable), the mission objectives,
// the insertion and extraction zones, the hostage manager and the noise
// managers that route noises to the AI. Records only until the game info's
// code lands.
#pragma once

#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

class AKvAbstractGameInfo : public AGameInfo
{
    DECLARE_ENGINE_CLASS(AKvAbstractGameInfo, AGameInfo, CLASS_Config, KvAbstract)
public:
    // Level time at which the round ended.
    FLOAT m_fGameEndTime;

    AKvAbstractGameInfo() {}
};

class AKvMissionObjectiveMgr;

class AKvGameInfo : public AKvAbstractGameInfo
{
    DECLARE_ENGINE_CLASS(AKvGameInfo, AKvAbstractGameInfo, CLASS_Config, KvGame)
public:
    enum { GAMEFLAG_FriendlyFire = 1 << 0 };

    // Least form: what the mission texts and the game manager read (the
    // game type is AGameInfo's). The difficulty is an EMissionDifficulty.
    BYTE m_eDifficulty;
    AKvMissionObjectiveMgr* m_pMissionObjectiveMgr;
    // The level time the mission started at; the session's flags; the
    // game's replication info (null until the game makes one).
    FLOAT m_fMissionStartTime;
    BYTE m_bfGameFlags;
    AGameReplicationInfo* GameReplicationInfo;
    AKvGameInfo() {}
};

class AKvMultiPlayerGameInfo : public AKvGameInfo
{
    DECLARE_ENGINE_CLASS(AKvMultiPlayerGameInfo, AKvGameInfo, CLASS_Config, KvGame)
public:
    AKvMultiPlayerGameInfo() {}
};

class AKvAbstractExtractionZone : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvAbstractExtractionZone, ANavigationPoint, 0, KvAbstract)
public:
    AKvAbstractExtractionZone() {}
};

class AKvAbstractInsertionZone : public APlayerStart
{
    DECLARE_ENGINE_CLASS(AKvAbstractInsertionZone, APlayerStart, 0, KvAbstract)
public:
    AKvAbstractInsertionZone() {}
};

// The mission's objectives. Least form: the mission's status, and its
// script events naming the current objective and the reason of a failure.
class AKvMissionObjectiveMgr : public AActor
{
    DECLARE_ENGINE_CLASS(AKvMissionObjectiveMgr, AActor, 0, KvAbstract)
public:
    enum { MISSION_Accomplished = 1 };

    BYTE m_eMissionStatus;

    AKvMissionObjectiveMgr() {}
    // The current objective's text.
    FString eventGetCurrentObjectiveDesc();
    // The localisation key (section "Game" of "KvMissionObjectives") of the
    // reason the mission failed; empty for none.
    FString eventGetDescriptionFailure();
};

class UKvMObjWaitForEvent : public UKvMissionObjectiveBase
{
    DECLARE_ENGINE_CLASS(UKvMObjWaitForEvent, UKvMissionObjectiveBase, 0, KvGame)
public:
    UKvMObjWaitForEvent() {}
};

// One animation of the hostages' table: played once (type 1, or 3 which
// the hostage remembers), a looped position (2), or a looped idle.
struct FHostageAnimInfo
{
    FName m_AnimName;
    BYTE m_iParam;
    BYTE m_eAnimType;
    // Leaves what the object system filled (a member of the manager).
    FHostageAnimInfo() : m_AnimName(E_NoInit) {}
    FHostageAnimInfo(const FName& Name, BYTE Param, BYTE Type) : m_AnimName(Name), m_iParam(Param), m_eAnimType(Type)
    {
    }
};

// The hostages' animation table and the entries each idle plays; what fills
// them is the game info's.
class AKvHostageMgr : public AKvAbstractHostageMgr
{
    DECLARE_ENGINE_CLASS(AKvHostageMgr, AKvAbstractHostageMgr, 0, KvEngine)
public:
    static constexpr INT AnimInfoCount = 36;
    INT m_iCrouchIdle;
    INT m_iCrouchIdleRare;
    INT m_iFlag0IdleA;
    INT m_iFlag0IdleB;
    INT m_iFlag8Idle;
    INT m_iKneelFlag1Idle;
    INT m_iKneelIdleA;
    INT m_iKneelIdleB;
    INT m_iKneelIdleC;
    INT m_iEscortTransition;
    INT m_iEscortTransitionRare;
    INT m_iFlag1Idle;
    INT m_iFlag4Transition;
    INT m_iStandTransition;
    INT m_iTransitionedIdle;
    INT m_iFlag4IdleRare;
    INT m_iFlag4Idle;
    FHostageAnimInfo m_aAnimInfo[AnimInfoCount];

    AKvHostageMgr() {}
};

class UKvAbstractNoiseMgr : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAbstractNoiseMgr, UObject, 0, KvAbstract)
public:
    UKvAbstractNoiseMgr() {}
};

class UKvNoiseMgr : public UKvAbstractNoiseMgr
{
    DECLARE_ENGINE_CLASS(UKvNoiseMgr, UKvAbstractNoiseMgr, CLASS_Config, KvGame)
public:
    UKvNoiseMgr() {}
};
