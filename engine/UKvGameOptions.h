// The game options: the player's settings and the set-up screens' last
// choices. One object, GGameOptions, holds them; its script class declares
// their names and the profile defaults fill them. A level change restarts
// the program, so the options travel in the restart block behind the
// travel address (operator<<).
#pragma once

#include <array>

#include "core/XnClass.h"

// The flags of the flag word: flag n is the bit 1 << n. Flags 0 to 23 are
// options and travel; 24 to 31 stay with the object.
enum EGameOptionsFlag
{
    GOFLAG_InvertLookUp = 2,
    GOFLAG_Vibration = 3,
    // The split-screen set-up's choices of players 1 and 2.
    GOFLAG_SplitControllerVibration1 = 4,
    GOFLAG_SplitControllerVibration2 = 5,
    GOFLAG_SplitInvertMouse1 = 6,
    GOFLAG_SplitInvertMouse2 = 7,
    GOFLAG_HudRadar = 13,
    GOFLAG_DedicatedServer = 14,
    GOFLAG_FriendlyFire = 15,
    GOFLAG_PunishTeamKillers = 16,
    GOFLAG_VoiceChat = 17,
    GOFLAG_LockTeams = 18,
    GOFLAG_GrenadeLaunchers = 19,
    GOFLAG_ThermalVision = 20,
    GOFLAG_AutoTeamBalance = 21,
    GOFLAG_FewerDecals = 23, // the decal manager spawns two of its groups less
    GOFLAG_TRAVELLING = 24,  // the flags that travel
};

enum
{
    GAME_OPTIONS_BYTES = 29,
    GAME_OPTIONS_INTS = 9,
    GAME_OPTIONS_MAP_LIST = 32,
};

class UKvGameOptions : public UObject
{
    DECLARE_ENGINE_CLASS(UKvGameOptions, UObject, CLASS_Config, Engine)

public:
    // Group 1, 29 bytes (travelling one by one, in this order).
    BYTE CustomMissionGameType;      // 0: the custom-mission screen's game type
    BYTE CustomMissionDifficulty;    // 1: and its difficulty
    BYTE m_eCampaignDifficulty;  // 2: the campaign screen's difficulty
    BYTE m_byTurnSensitivity;    // 3: multiplies the pad's turn axis
    BYTE m_byLookUpSensitivity;  // 4: multiplies the pad's look-up axis
    // 5 to 8: the split-screen players' look sensitivities, 1 to 10.
    BYTE SplitXAxisSensitivity1;
    BYTE SplitYAxisSensitivity1;
    BYTE SplitXAxisSensitivity2;
    BYTE SplitYAxisSensitivity2;
    BYTE m_bySoundVolume;        // 9: sound slot 3, 0 to 10
    BYTE m_byScriptByte10;       // 10: the script's
    BYTE m_byVoiceVolume;        // 11: sound slot 6, 0 to 10
    BYTE m_byMusicVolume;        // 12: sound slot 5 (the music), 0 to 10
    BYTE m_eAudioOutput;         // 13: EGameOptionsAudioOutput
    BYTE m_eServerSearchFilter;  // 14: the server search's game-type filter
    BYTE m_aScriptBytes[7];      // 15 to 21: the script's
    BYTE m_eActorGameType;       // 22: the game type deciding which actors a level keeps
    BYTE m_byGamma;              // 23: in fifths
    BYTE m_byAppearance;         // 24: the appearance set (0 or 1)
    BYTE m_byHead;               // 25: the appearance head (0 to 3)
    BYTE m_eMapRotationGameType; // 26: the game type of the last saved rotation
    BYTE m_eCoopMapListGameType; // 27
    BYTE m_eAdvMapListGameType;  // 28
    // Group 2, nine 32-bit integers.
    INT SplitControllerScheme1; // the split-screen players' button schemes, 1 to 3
    INT SplitControllerScheme2;
    INT m_iMaxPlayers;
    INT m_iSessionValue; // copied to the server options with the others
    INT m_iLanguage;     // 1 to 5
    INT m_iRoundTime;    // seconds, 0: unlimited
    INT m_iRoundsPerMatch;
    INT m_iTimeBetweenRounds; // seconds
    INT m_iSessionDifficulty; // 1 to 3
    // The flags (EGameOptionsFlag).
    DWORD m_Flags;
    // Group 3, the script's.
    INT m_aScriptValues[2];
    // The six strings: the last chosen custom mission, then the player's
    // set-up (a text of the script's, then the kit in EWeapon_Slot order).
    FStringNoInit LastCustomMission;
    FStringNoInit m_aPlayerSetup[5];
    FStringNoInit m_aAdvMapList[GAME_OPTIONS_MAP_LIST];
    FStringNoInit m_aCoopMapList[GAME_OPTIONS_MAP_LIST];
    FStringNoInit m_szServerName;

    UKvGameOptions() {}
    ~UKvGameOptions() override { ConditionalDestroy(); }

    // The integers of groups 2 and 3, in their order.
    std::array<INT*, GAME_OPTIONS_INTS + 2> Integers()
    {
        return {&SplitControllerScheme1,   &SplitControllerScheme2,   &m_iMaxPlayers,     &m_iSessionValue,
                &m_iLanguage,             &m_iRoundTime,            &m_iRoundsPerMatch, &m_iTimeBetweenRounds,
                &m_iSessionDifficulty,    &m_aScriptValues[0],      &m_aScriptValues[1]};
    }

    UBOOL GetFlag(INT Flag) const { return (m_Flags >> Flag) & 1; }
    void SetFlag(INT Flag, UBOOL bOn) { m_Flags = bOn ? m_Flags | (1u << Flag) : m_Flags & ~(1u << Flag); }

    // Applies the options: the display gamma (a console command to the
    // engine), the three volumes and the audio output (when there is an
    // audio subsystem), and the gameplay settings' turn and look-up speeds.
    void NotifyOptionChange();
};

// The travel payload: written when Ar saves, read when it loads. Bytes,
// integers, the six strings, the server name, the 24 travelling flags
// packed (payload bit k is flag k for k < 4, k + 4 for 4 <= k < 20 and
// k - 16 from 20), the two map lists. A read that runs out of data, or meets
// a string length that is negative, sets Ar's error flag.
FArchive& operator<<(FArchive& Ar, UKvGameOptions& Options);

// The options singleton (rooted by the engine; null until it creates it).
extern UKvGameOptions* GGameOptions;
