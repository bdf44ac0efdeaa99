// The game's rules: the game infos (configurable) with the noise routing and
// the player binding, the mission objectives, the insertion and extraction
// zones, the hostage manager and the noise managers that route noises to
// the AI. Most of their behaviour is the game packages' script; this is
// what native code does with them.
#pragma once

#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

class UKvAbstractNoiseMgr;
class AKvTerrorist;

class AKvAbstractGameInfo : public AGameInfo
{
    DECLARE_ENGINE_CLASS(AKvAbstractGameInfo, AGameInfo, CLASS_Config, KvAbstract)
public:
    // The level's noise manager, made at its first noise (a subobject of
    // this game info).
    UKvAbstractNoiseMgr* m_pNoiseMgr;
    // Texts the script gives meaning to.
    FStringNoInit m_aszAbstractTexts[2];
    // Level time at which the round ended.
    FLOAT m_fGameEndTime;

    AKvAbstractGameInfo() {}
    void Destroy() override;
};

class AKvMissionObjectiveMgr;

class AKvGameInfo : public AKvAbstractGameInfo
{
    DECLARE_ENGINE_CLASS(AKvGameInfo, AKvAbstractGameInfo, CLASS_Config, KvGame)
public:
    // The session's rules (m_bfGameFlags).
    enum
    {
        GAMEFLAG_FriendlyFire = 1 << 0,
        GAMEFLAG_TeamsLocked = 1 << 1,
        GAMEFLAG_AutoBalanceTeams = 1 << 2,
        GAMEFLAG_PunishTeamKiller = 1 << 3,
        GAMEFLAG_AllowThermalVision = 1 << 4,
        GAMEFLAG_AllowGrenadeLaunchers = 1 << 5,
    };

    // The hostages' voice sets and the level's terrorists, two lists of
    // texts and two texts, all filled by script.
    TArrayNoInit<UObject*> m_aHostageVoices;
    TArrayNoInit<AKvTerrorist*> m_aTerrorists;
    TArrayNoInit<FString> m_aszGameLists[2];
    FStringNoInit m_aszGameTexts[2];
    // What the mission texts and the game manager read (the game type is
    // AGameInfo's). The difficulty is an EMissionDifficulty.
    BYTE m_eDifficulty;
    AKvMissionObjectiveMgr* m_pMissionObjectiveMgr;
    // The level time the mission started at; the session's flags. The
    // game's replication info is AGameInfo's.
    FLOAT m_fMissionStartTime;
    BYTE m_bfGameFlags;
    // A multiplayer session's rounds per match and seconds between rounds.
    INT m_iRoundsPerMatch;
    FLOAT m_fTimeBetweenRounds;

    AKvGameInfo() {}
    void Destroy() override;
    // Hands a noise of Type (0: none) made by Source to the level's noise
    // manager, made (and its Init sent) at the first noise.
    void KvGameInfoMakeNoise(INT Type, AActor* Source) override;

    // Natives.
    DECLARE_FUNCTION(execGetSystemUserName)
    DECLARE_FUNCTION(execSetController)
};

class AKvMultiPlayerGameInfo : public AKvGameInfo
{
    DECLARE_ENGINE_CLASS(AKvMultiPlayerGameInfo, AKvGameInfo, CLASS_Config, KvGame)
public:
    enum
    {
        BETWEENROUND_Timed = 1 << 0, // the break between rounds has a time
        BETWEENROUND_Second = 1 << 1,
        BETWEENROUND_Third = 1 << 2,
    };

    FStringNoInit m_szMultiPlayerText;
    // The between-round flags (BETWEENROUND_*).
    BYTE m_bfBetweenRoundFlags;

    AKvMultiPlayerGameInfo() {}
    void Destroy() override;

    // Natives.
    DECLARE_FUNCTION(execServerSwitchToNextMap)
    DECLARE_FUNCTION(execEnableLobbyLaunchGame)
};

// The map check of both zones: after the navigation point's own, a warning
// for a zone on no planning floor (-1).
class AKvAbstractExtractionZone : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvAbstractExtractionZone, ANavigationPoint, 0, KvAbstract)
public:
    AKvAbstractExtractionZone() {}
    void CheckForErrors() override;
};

class AKvAbstractInsertionZone : public APlayerStart
{
    DECLARE_ENGINE_CLASS(AKvAbstractInsertionZone, APlayerStart, 0, KvAbstract)
public:
    AKvAbstractInsertionZone() {}
    void CheckForErrors() override;
};

// The mission's objectives. Least form: the mission's status, and its
// script events naming the current objective and the reason of a failure.
class AKvMissionObjectiveMgr : public AActor
{
    DECLARE_ENGINE_CLASS(AKvMissionObjectiveMgr, AActor, 0, KvAbstract)
public:
    enum { MISSION_Accomplished = 1 };

    // The mission's objectives and two texts, kept by script.
    TArrayNoInit<UKvMissionObjectiveBase*> m_aMissionObjectives;
    FStringNoInit m_aszObjectiveTexts[2];
    BYTE m_eMissionStatus;

    AKvMissionObjectiveMgr() {}
    void Destroy() override;
    // The current objective's text.
    FString eventGetCurrentObjectiveDesc();
    // The localisation key (section "Game" of "KvMissionObjectives") of the
    // reason the mission failed; empty for none.
    FString eventGetDescriptionFailure();
};

// An objective met by an event: either of its two tags.
class UKvMObjWaitForEvent : public UKvMissionObjectiveBase
{
    DECLARE_ENGINE_CLASS(UKvMObjWaitForEvent, UKvMissionObjectiveBase, 0, KvGame)
public:
    FName m_EventTag;
    FName m_AltEventTag;

    UKvMObjWaitForEvent() {}
    // Whether Tag is the alternative tag or the tag.
    UBOOL CheckForTag(FName Tag) override;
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

// A threat the hostages react to: a text among plain words, which script
// reads and writes.
struct FThreatDefinition
{
    INT m_iThreatWord;
    FStringNoInit m_szThreatText;
    INT m_aiThreatWords[4];
};

// The hostages' animation table, threats and reaction tables, and the
// entries each idle plays; what fills them is the game info's.
class AKvHostageMgr : public AKvAbstractHostageMgr
{
    DECLARE_ENGINE_CLASS(AKvHostageMgr, AKvAbstractHostageMgr, 0, KvEngine)
public:
    static constexpr INT AnimInfoCount = 36;
    static constexpr INT ThreatCount = 18;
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
    FThreatDefinition m_aThreatDefinitions[ThreatCount];
    // Records of four and of seven words that script gives meaning to.
    INT m_aReactionWords[12][4];
    INT m_aReactionTable[32][7];

    // The threats' texts start empty.
    AKvHostageMgr();
    void Destroy() override;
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
