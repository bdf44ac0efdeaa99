// The game's replication infos: a pawn's sound state, a team member's and a
// pawn's state for the radar, and the game's state (configurable). Least
// forms until their code lands: the fields the audio bridge and the frame
// tick read.
#pragma once

#include "world/XnEngineClasses.h"

class AKvPawn;

// The sound state of a pawn: its speaker and three switch values the
// sound engine asks for.
class AKvSoundReplicationInfo : public AKvAbstractSoundReplicationInfo
{
    DECLARE_ENGINE_CLASS(AKvSoundReplicationInfo, AKvAbstractSoundReplicationInfo, 0, KvEngine)
public:
    AKvPawn* SpeakingPawn;
    APawn* Pawn;
    BYTE SoundSwitchA;
    BYTE SoundSwitchB;
    BYTE SoundSwitchC;
    AKvSoundReplicationInfo() {}
};

class AKvTeamMemberReplicationInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTeamMemberReplicationInfo, AActor, 0, KvEngine)
public:
    AKvTeamMemberReplicationInfo() {}
};

// A pawn's state as the radar shows it.
class AKvPawnReplicationInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AKvPawnReplicationInfo, AActor, 0, Engine)
public:
    enum { PAWN_Alive = 2 };

    BYTE PawnState;
    BYTE RadarUpdateCount;
    FLOAT LastRadarUpdateTime;
    FVector RadarLocation;
    // Bit i set while hit-direction indicator i shows, for the seconds left
    // in its time; hits scored (network games).
    BYTE m_bHitDirections;
    FLOAT m_fHitDirectionTime[8];
    INT m_iRoundsHit;

    AKvPawnReplicationInfo() {}
};

// The game's state as it is replicated. Least form: the game type and
// difficulty, the flags, the session's state and names, the remaining time,
// the last result and the server's map rotation.
class AKvGameReplicationInfo : public AGameReplicationInfo
{
    DECLARE_ENGINE_CLASS(AKvGameReplicationInfo, AGameReplicationInfo, CLASS_Config, KvEngine)
public:
    enum
    {
        GRIFLAG_TeamsLocked = 1 << 2,
        GRIFLAG_CountdownHidden = 1 << 4,
        GRIFLAG_MapListChanged = 1 << 7,
    };

    BYTE m_eGameType; // EKvGameType; practice mode is 2
    INT m_iDifficulty;
    BYTE m_bfFlags;
    // The server's state, the round's seconds left, who hosts and the
    // server's name, and the last match's result: a text, then a key of
    // section "Game" of "KvGameInfo".
    BYTE m_eServerState;
    FLOAT m_fRemainingTime;
    FStringNoInit m_szHostName;
    FStringNoInit m_szServerName;
    FStringNoInit m_aszLastMatchResult[2];
    // The rotation: map names and game-info class paths, entry by entry.
    FStringNoInit m_aMapList[32];
    FStringNoInit m_aGameTypeList[32];
    AKvGameReplicationInfo() {}
    ~AKvGameReplicationInfo() override { ConditionalDestroy(); }
    // Nothing follows a replicated update of the game's state.
    virtual void PostNetReceive() {}
};
