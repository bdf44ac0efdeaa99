// The game's replication infos: a pawn's sound state, a team member's state
// for the radar, and the game's state (configurable); a pawn's state for the
// radar is the engine's (AKvPawnReplicationInfo, world/XnController.h), which
// the frame tick refreshes. Least forms until their code lands (the game's):
// the fields the HUD and the audio bridge read.
#pragma once

#include "world/XnController.h"
#include "world/XnEngineClasses.h"

class AKvPawn;

class AKvTalvernTeam;

// The sound actor of a pawn: it follows the pawn and plays its weapon's
// sounds. The variant of every sound group to play (0-3); the last weapon
// sound as replicated (bits 5-7 a counter, bit 4 the full-auto loop, bits
// 0-3 the sound); the pawn's audio state for network clients (zone code x
// 16 + movement code); the three sound switches (surface, movement, zone);
// the last weapon sound (6: the full-auto loop runs); whether a sound
// played, and whether the loop's stop fires a single shot; the period and
// timer of the replicated location; the pawn followed, its weapon's sound
// set (a script object: see PlayWeaponSound) and the location published.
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
    // The flags start a word of their own, as script lays them out.
    DWORD : 0;
    DWORD m_bSoundPlayed : 1;
    DWORD m_bShotOnAutoStop : 1;
    DWORD : 30;
    FLOAT m_fLocationPeriod;
    FLOAT m_fLocationTimer;
    AKvPawn* m_PawnOwner;
    UObject* m_WeaponSoundSet;
    FVector m_vReplicatedLocation;
    AKvSoundReplicationInfo() {}

    // The sound set's script fields: "m_bAutoFireStopped" (bool),
    // "m_Controller" (the controller owning the sounds) and "m_aSounds",
    // 15 groups of four variants (group x 4 + variant); a set without them
    // plays nothing.
    static constexpr INT SoundGroups = 15;
    static constexpr INT SoundVariants = 4;

    // Plays a weapon sound's layers (EWeaponSound) in variant Variant and
    // keeps it as the last.
    void PlayWeaponSound(BYTE Sound, BYTE Variant);
    // Silences the weapon layers (the tails ring on) and marks the set
    // stopped.
    void StopWeaponSound();

    void Destroy() override;
    void TickSpecial(FLOAT DeltaTime) override;
    // The audio switches of the pawn's sounds: surface (0), movement (1),
    // zone (2), whether a local player controls the pawn (6); 0 for the
    // others.
    UBOOL GetAudioSwitch(INT Switch, INT& Value) override;
    // A voice on the pawn's sound actor moves the pawn's lips.
    void VoiceStarted(USound* Sound) override;

    DECLARE_FUNCTION(execPlayWeaponSound)
    DECLARE_FUNCTION(execStopWeaponSound)

private:
    // The last sound set whose variant outside 0-3 was reported (compared
    // only: a set is reported once).
    UObject* BadVariantSet;
};

// A team member's state as published to the other players of a network
// game: its health state, team, team object (None until known), the
// update period and timer, its location and name.
class AKvTeamMemberReplicationInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTeamMemberReplicationInfo, AActor, 0, KvEngine)
public:
    BYTE m_eHealthState;
    INT m_iTeamID;
    AKvTalvernTeam* m_TeamManagerRef;
    FLOAT m_fUpdatePeriod;
    FLOAT m_fUpdateTimer;
    FVector m_vLocation;
    FStringNoInit m_szName;
    AKvTeamMemberReplicationInfo() {}
    ~AKvTeamMemberReplicationInfo() override { ConditionalDestroy(); }

    // On a server, every period: the Instigator team member's state.
    void TickSpecial(FLOAT DeltaTime) override;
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
        GRIFLAG_AllowGrenadeLaunchers = 1 << 3,
        GRIFLAG_CountdownHidden = 1 << 4,
        GRIFLAG_MapListChanged = 1 << 7,
    };
    // The session's other rules (m_bfRuleFlags).
    enum
    {
        GRIRULE_AutoBalanceTeams = 1 << 0,
        GRIRULE_PunishTeamKiller = 1 << 1,
        GRIRULE_FriendlyFire = 1 << 2,
        GRIRULE_AllowThermalVision = 1 << 3,
        GRIRULE_UnlimitedBreak = 1 << 4, // no time between rounds
    };

    BYTE m_eGameType; // EKvGameType; practice mode is 2
    INT m_iDifficulty;
    BYTE m_bfFlags;
    // The server's state, the round's seconds left, who hosts and the
    // server's name, and the last match's result: a text, then a key of
    // section "Game" of "KvGameInfo".
    BYTE m_eServerState;
    FLOAT m_fRemainingTime;
    // The match as the HUD's timer shows it: 2 the countdown before it, 3
    // running, 6 waiting for the other players; its limit in seconds (0:
    // none).
    BYTE m_eGameState;
    INT m_iMatchTimeLimit;
    // Where the current objective lies (the radar's objective marker).
    FVector m_vObjectiveLocation;
    FStringNoInit m_szHostName;
    FStringNoInit m_szServerName;
    FStringNoInit m_aszLastMatchResult[2];
    // The rotation: map names and game-info class paths, entry by entry.
    FStringNoInit m_aMapList[32];
    FStringNoInit m_aGameTypeList[32];
    // The HUD shows no death captions or prompts; dead players may respawn
    // (in game type 8).
    DWORD bNoDeathPrompts : 1;
    DWORD bRespawnAllowed : 1;
    // The countdown beside the radar runs; its seconds left and its start.
    DWORD m_bCountdown : 1;
    FLOAT m_fCountdownTime;
    FLOAT m_fCountdownStart;
    // The session's rules: the flags above, the rounds per match, and the
    // time between rounds in seconds with the two times derived from it.
    BYTE m_bfRuleFlags;
    INT m_iRoundsPerMatch;
    FLOAT m_fTimeBetweenRounds;
    FLOAT m_fBetweenRoundTimes[2];
    AKvGameReplicationInfo() {}
    ~AKvGameReplicationInfo() override { ConditionalDestroy(); }
    // Nothing follows a replicated update of the game's state.
    virtual void PostNetReceive() {}
};
