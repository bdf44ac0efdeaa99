// The game's replication infos: a pawn's sound state, a team member's and a
// pawn's state for the radar, and the game's state (configurable). Least
// forms until their code lands: the fields the audio bridge and the frame
// tick read.
#pragma once

#include "world/XnEngineClasses.h"

class AKvPawn;

// The sound actor of a pawn: it follows the pawn and plays its sounds.
// Least form until its own code lands: the fields the pawn writes and the
// audio bridge reads. The last weapon sound as replicated (bits 5-7 a
// counter, bit 4 the full-auto loop, bits 0-3 the sound); the pawn's audio
// state for network clients (zone code x 16 + movement code); the three
// sound switches (surface, movement, zone); the last weapon sound (6: the
// full-auto loop runs); the pawn followed and its weapon's sound set.
class AKvSoundReplicationInfo : public AKvAbstractSoundReplicationInfo
{
    DECLARE_ENGINE_CLASS(AKvSoundReplicationInfo, AKvAbstractSoundReplicationInfo, 0, KvEngine)
public:
    BYTE m_iSoundVariant;
    BYTE m_u8ReplicatedSound;
    BYTE m_u8ReplicatedSwitches;
    BYTE m_eSurfaceSwitch;
    BYTE m_eMovementSwitch;
    BYTE m_eZoneSwitch;
    BYTE m_eLastWeaponSound;
    AKvPawn* m_PawnOwner;
    UObject* m_WeaponSoundSet;
    AKvSoundReplicationInfo() {}

    // Plays a weapon sound's layers (EWeaponSound) in variant Variant.
    // Until its code lands: recorded, and the sound kept as the last.
    void PlayWeaponSound(BYTE Sound, BYTE Variant);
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
