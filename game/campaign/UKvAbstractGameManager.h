// The game manager: the one object the menus, the game engine and script ask
// about the profile, the campaign, the mission about to be played, saving
// within a mission and multiplayer sessions. The menus call it through its
// virtual interface by slot, so the order of the operations below is fixed.
// This class gives every operation a default; UKvGameManager is the one
// that is made (GGameManager).
#pragma once

#include "core/XnMap.h"
#include "world/XnActor.h"

class USound;
class UTexture;
class UKvZolvaInteraction;

enum EMissionDifficulty : BYTE
{
    MISSION_None = 0,
    MISSION_Recruit = 1,
    MISSION_Veteran = 2,
    MISSION_Elite = 3,
};

enum EWeapon_Slot : BYTE
{
    WEAPONSLOT_Primary = 0,
    WEAPONSLOT_Secondary = 1,
    WEAPONSLOT_FirstGadget = 2,
    WEAPONSLOT_SecondGadget = 3,
};

// A multiplayer server's state: a byte whose values the game's script names.
typedef BYTE EServerState;
// A game-type filter of the server search: 0 all game types, 1 all
// cooperative types, 2 all adversarial types, 3 to 7 game types 3, 5, 6, 7
// and 8.
typedef BYTE EGameTypeSearchFilter;
// A game mode: 2 cooperative, 3 adversarial (0, 1 and 4 have no text); as a
// filter, 0 is any mode.
typedef BYTE EGameModeInfo;
enum
{
    GAMEMODE_Cooperative = 2,
    GAMEMODE_Adversarial = 3,
};
// Servers searched: 0 non-dedicated, 1 dedicated, 2 all.
typedef BYTE EServerSearchFilter;
// The voice's audio output: 0 headset only, 1 speakers only, 2 both.
typedef INT EGameOptionsAudioOutput; // as the audio subsystem takes it

// The game types (EKvGameType).
enum
{
    GAMETYPE_None = 0,
    GAMETYPE_StoryMode = 1,
    GAMETYPE_PracticeMode = 2,
    GAMETYPE_CoopStoryMode = 3,
    GAMETYPE_TerroristHunt = 4,
    GAMETYPE_CoopTerroristHunt = 5,
    GAMETYPE_Survival = 6,
    GAMETYPE_TeamSurvival = 7,
    GAMETYPE_SharpShooter = 8,
    GAMETYPE_SharpShooterSplitScreen = 9,
    GAMETYPE_TerroristHuntSplitScreen = 10,
    GAMETYPE_PracticeModeSplitScreen = 11,
    GAMETYPE_NoRules = 12,
};

// The map rotation's slots in each of its holders.
enum { MAP_ROTATION_SLOTS = 32 };

// One roster entry of the planning menus: the four equipment class paths in
// slot order, then the operative's name.
struct FMenuOperative
{
    FStringNoInit Equipment[4];
    FStringNoInit Name;
};

// One player of the live statistics.
struct FLivePlayerStats
{
    FStringNoInit PlayerName;
    FStringNoInit Stats;
};

// One player's ratings.
struct stELOs
{
    FLOAT fRating1;
    FLOAT fRating2;
    FLOAT fRating3;
};

// The manager's flags (m_bfManagerFlags).
enum
{
    MANAGERFLAG_Profile = 1 << 1,             // cleared by a new or changed profile
    MANAGERFLAG_NetworkDisconnected = 1 << 2, // a network session was lost
};

class UKvAbstractGameManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAbstractGameManager, UObject, CLASS_Config, Engine)

public:
    // The controller schemes "controllerconfig.ini" holds, and the ones last
    // applied (0-based, stored as the caller gives them).
    BYTE m_byNumAnalogSchemes;
    BYTE m_byNumButtonSchemes;
    BYTE m_byAnalogScheme;
    BYTE m_byButtonScheme;
    BYTE m_eMissionDifficulty;      // EMissionDifficulty
    BYTE m_eCurrentMissionGameType; // EKvGameType
    // Campaign missions completed, at difficulties 1, 2 and 3.
    BYTE m_aCampaignProgress[3];
    // The pad whose loss is being reported; 255: none.
    BYTE m_byLostController;
    BYTE m_bfManagerFlags;
    USound* m_MenuStopSound;
    USound* m_HandcuffStopSound;
    // The mission times of the quick saves of the current mission.
    TArrayNoInit<FLOAT> m_afSaveMissionTimes;
    // Map names, in campaign order and in training order (configuration).
    TArrayNoInit<FString> m_aCampaignMissions;
    TArrayNoInit<FString> m_aTrainingMissions;
    TArrayNoInit<FLivePlayerStats> m_aLivePlayerStats;
    FStringNoInit m_szCurrentMission;
    // The game-info class of the mission being launched; the engine's map
    // loading reads it.
    FStringNoInit m_szGameTypeClassName;
    FStringNoInit m_szCurrentProfile;

    UKvAbstractGameManager() {}
    ~UKvAbstractGameManager() override { ConditionalDestroy(); }

    // The virtual interface, in slot order. Where this class answers, its
    // answer is the default: nothing done, false, 0, null or empty, unless
    // the line says otherwise.
    virtual void Init();
    virtual void InitProfiles() {}
    virtual UKvZolvaInteraction* GetBaseMenu() { return nullptr; }
    // Maps replaces Maps by the maps that offer GameType for at least
    // MinPlayers players, in the file manager's order; their limits are
    // appended to MaxPlayers.
    virtual void GetMapList(EKvGameType GameType, INT MinPlayers, TArray<FString>& Maps, TArray<INT>& MaxPlayers,
                            INT bDedicated);
    // The most players of a map in a game type: the mission file's
    // team-adversarial or adversarial limit (dedicated or listen server), 4
    // for a cooperative type, else 0.
    virtual INT GetMapMaxPlayers(EKvGameType GameType, const FString& Map, INT bDedicated);
    virtual FString GetCurrentMissionObjectives() { return FString(); }
    virtual FString GetCurrentMissionLocation() { return FString(); }
    virtual FString GetCurrentMissionBriefing() { return FString("No briefing: no mission is loaded."); }
    virtual FString GetCurrentMissionDebriefing() { return FString("No debriefing: no mission is loaded."); }
    virtual void GetAvailableMissions(TArray<FString>&, EKvGameType) {}
    virtual void GetMissionOperatives(TArray<FMenuOperative>&) {}
    virtual UTexture* GetMissionBriefingTexture(const FString&) { return nullptr; }
    virtual FString GetBriefingTextureName(const FString& Map) { return Map; }
    virtual INT GetSoundIndex(const FString&) { return -1; }
    virtual UTexture* GetMissionPreviewTexture(const FString&) { return nullptr; }
    virtual FString GetPreviewTextureName(const FString& Map) { return Map; }
    virtual void LaunchTraining() {}
    virtual void LaunchCurrentMision() {}
    virtual void LaunchSplitScreenMision() {}
    virtual void RetryMission() {}
    virtual void AcceptMissionOutcome() {}
    virtual FString GetMissionByCampaignIndex(INT, INT) { return FString("No mission"); }
    virtual INT GetCampaignMissionIndex(EMissionDifficulty) { return -1; }
    virtual UBOOL IsCampaignCompleted(EMissionDifficulty) { return 0; }
    virtual void ResetCampaign(EMissionDifficulty) {}
    virtual UBOOL IsLastCampaignMission() { return 0; }
    virtual UBOOL IsMissionATraining(const FString&) { return 0; }
    virtual UBOOL IsCurrentMissionRecon() { return 0; }
    virtual FString GetLocalizedMissionName(const FString&) { return FString(); }
    virtual FString GetLocalizedDifficulty(EMissionDifficulty) { return FString(); }
    virtual FString GetLocalizedGameType(EKvGameType) { return FString(); }
    virtual FString GetLocalizedGameTypeFilter(EGameTypeSearchFilter) { return FString(); }
    // "GameMode_Cooperative" or "GameMode_Adversarial" by the mode of the
    // level's first entry for the type; empty otherwise.
    virtual FString GetLocalizedGameMode(EKvGameType GameType);
    virtual FString GetCurrentEquipment(EWeapon_Slot, INT) { return FString("Gear_None"); }
    virtual void SetCurrentEquipment(EWeapon_Slot, FString&, INT) {}
    virtual void SetUpPlayerEquipment() {}
    virtual void ReplaceCurrentEquipment(EWeapon_Slot) {}
    virtual void EndMissonReached() {}
    virtual void InitializeMultiplayerSettings() {}
    virtual void NewServerState(EServerState, EServerState) {}
    virtual void PlayerJoined(const FString&, const FString&, const FString&, INT, INT) {}
    virtual void PlayerLeft(const FString&, const FString&, const FString&, INT, INT) {}
    virtual FString GetLastMatchResult() const { return FString(); }
    virtual EServerState GetServerState() const { return 1; }
    virtual UBOOL JoinLiveServer(const FString&, const FString&, const FString&, const FString&, const FString&,
                                 const FString&, FLOAT, FLOAT, FLOAT, INT)
    {
        return 0;
    }
    virtual UBOOL CreateLiveServer(const FString&, const FString&, const FString&, const FString&, FLOAT, FLOAT,
                                   FLOAT, INT)
    {
        return 0;
    }
    virtual UBOOL JoinSysLinkServer(const FString&, const FString&, const FString&, const FString&, const FString&)
    {
        return 0;
    }
    virtual UBOOL CreateSysLinkServer(const FString&, const FString&, const FString&) { return 0; }
    // The players a session's bandwidth carries: A chooses the first
    // formula, the caps are 16 (4 cooperative) with A, else 8 (2); Oversized
    // is 1 when fewer than Requested fit.
    virtual void GetServerMaxPlayers(INT A, INT bCooperative, INT B, INT Bandwidth, INT Requested, INT* MaxPlayers,
                                     INT* Oversized);
    virtual UBOOL IsSLinkSessionOversized(EKvGameType, INT, INT, INT, INT*) { return 0; }
    virtual UBOOL IsXLiveSessionOversized(EKvGameType, INT, INT, INT, INT*) { return 0; }
    virtual void OnNetworkDisconnected() {}
    virtual UBOOL IsNetworkDisconnectionOccured() { return 0; }
    virtual void DisplayNetworkDisconnectionMsgBox(INT) {}
    virtual void ServerSwitchToNextMap(INT) {}
    virtual UBOOL BanPlayer(const FString&) { return 0; }
    virtual EKvGameType GetCurrentGameType() const { return 12; }
    virtual EKvGameType GetGameTypeFromClassName(const FString&) const { return 12; }
    virtual FString GetGameTypeClassName(EKvGameType) const { return FString(); }
    virtual void SetCurrentGameType(EKvGameType) {}
    virtual EGameModeInfo GetCurrentGameMode() const { return 0; }
    // Appends the game types of the level's table (named entries of Mode, or
    // of any mode for 0), in table order.
    virtual void GetGameTypeList(TArray<EKvGameType>& List, EGameModeInfo Mode);
    virtual INT GetCurrentDifficulty() const { return 0; }
    // What the level's script says of a game type; without a current level
    // false, except that types 3 and 5 are cooperative.
    virtual UBOOL IsGameTypeMultiplayer(EKvGameType GameType);
    virtual UBOOL IsGameTypeAdversarial(EKvGameType GameType);
    virtual UBOOL IsGameTypeTeamAdversarial(EKvGameType GameType);
    virtual UBOOL IsGameTypeCooperative(EKvGameType GameType);
    virtual UBOOL IsGameTypeSquad(EKvGameType GameType);
    virtual FString GetServerName() const { return FString(); }
    virtual FString GetCurrentMap() const { return FString(); }
    virtual void ServerTravel(const FString&, INT) {}
    virtual FString GetCurrentReplicatedMap() const { return FString(); }
    virtual FString GetCurrentReplicatedGameType() const { return FString(); }
    virtual void SaveMapList(const TArray<FString>&, EKvGameType) {}
    virtual FString GetLocalXUID() const { return FString(); }
    virtual FString GetLocalXNADDR() const { return FString(); }
    virtual UBOOL IsCommunicatorInserted() { return 0; }
    virtual FString GetLocalPlayerName() const { return FString(); }
    virtual UBOOL IsLocalPlayerVoiceBanned() const { return 0; }
    virtual FString GetHostName() const { return FString(); }
    virtual UBOOL IsLocalPlayerHosting() const { return 0; }
    virtual UBOOL IsLocalPlayerInSession() const { return 0; }
    virtual UBOOL IsDedicatedServer() const { return 0; }
    virtual UBOOL AreTeamsLocked() const { return 0; }
    virtual void AddLocalPlayerToRemoteMuteList(BYTE, const FString&) {}
    virtual void RemoteMuteLocalPlayer(BYTE) {}
    virtual void RemoteUnMuteLocalPlayer(BYTE) {}
    virtual void NotifyRemoteChatterHasMutedUs(BYTE) {}
    virtual void NotifyRemoteChatterHasUnMutedUs(BYTE) {}
    virtual void NotifyChatterStartedTalking(BYTE, INT, INT) {}
    virtual void NotifyChatterStoppedTalking(BYTE) {}
    virtual UBOOL IsRemoteChatterTalking(BYTE) { return 0; }
    virtual UBOOL IsPlayerInFriendsList(const FString&) { return 0; }
    virtual void LockOnCurrentController(INT) {}
    virtual INT GetLockedController() const { return 0; }
    virtual INT IsCurrentControllerInserted() { return 0; }
    virtual INT IsVibrationActive() const { return 0; }
    virtual void SetVibration(INT) {}
    virtual void SetRumbleDuration(FLOAT, FLOAT, FLOAT, INT) {}
    virtual FLOAT GetRemainingTime() { return 0.0f; }
    virtual void SetDisplayCountdown(INT) {}
    virtual INT GetDisplayCountdown() { return 0; }
    virtual UBOOL IsInMainMenu() { return 0; }
    virtual void DisplayLostControllerMsgBox(BYTE) {}
    virtual void NotifyInGamePauseMenuDisplayed() {}
    virtual FLOAT GetMissionElapsedTime() { return 0.0f; }
    virtual void NotifyMenuReload() {}
    virtual void NotifyGameSaved() {}
    virtual void NotifyGameLoaded() {}
    virtual INT GetTotalSaveSlots() { return 3; }
    virtual INT GetSaveCount() { return 0; }
    virtual FLOAT GetSaveMissionTime(INT) { return 1.0f; }
    virtual void SaveGame() {}
    virtual void LoadGame(INT) {}
    virtual void SetLobbyServerState() {}

    // One player of the lobby's list, as GetPlayerList reads it from the
    // player's replication info.
    struct STPlayerInfo
    {
        BYTE bStatusA = 0; // status bit 5: ready
        INT iPing = 0;     // -1: not measured
        INT iState = 0;
        INT iKills = 0;
        INT iSecondCount = 0;
        INT iTeam = 0; // 3 for the second team, else 2
        FString szName;
        FString szSecondName;
        FString szThirdName;
        FString szPlayerID;
        BYTE byFlag = 0;
        BYTE bStatusB = 0; // status bit 1
        BYTE bStatusC = 0; // status bit 2
    };
    // Appends a new record (the caller deletes it) for each named player of
    // the current level, in the level's order; List is not emptied first.
    virtual void GetPlayerList(TArray<STPlayerInfo*>& List);

    // The current mission, its difficulty and game type.
    EMissionDifficulty GetMissionDifficulty() const { return (EMissionDifficulty)m_eMissionDifficulty; }
    void SetMissionDifficulty(EMissionDifficulty Difficulty) { m_eMissionDifficulty = Difficulty; }
    EKvGameType GetCurrentMissionGameType() const { return m_eCurrentMissionGameType; }
    void SetCurrentMissionGameType(EKvGameType GameType) { m_eCurrentMissionGameType = (BYTE)GameType; }
    FString GetCurrentMission() const { return m_szCurrentMission; }
    void SetCurrentMission(const FString& Mission) { m_szCurrentMission = Mission; }

    // The text of value Value of the script enumeration EnumName (any
    // package); null when there is no such enumeration or value.
    static const char* GetEnumValueName(const char* EnumName, BYTE Value);
    // The localised texts of the yes/no/all option, the server search and
    // the audio output (values 0 to 2; empty for others), and the audio
    // outputs in order.
    static FString GetLocalizedBooleanOptions(INT Value);
    static FString GetLocalizedServerSearchMode(EServerSearchFilter Value);
    static void GetAudioModeList(TArray<EGameOptionsAudioOutput>& List);
    static FString GetLocalizedAudioMode(EGameOptionsAudioOutput Value);

    // Profiles: a name, and the configuration the profile defaults
    // ("ProfileDefaults.ini") reset.
    void LoadProfileDefaults();
    // Loads the defaults, then takes the name; always true.
    virtual UBOOL CreateProfile(const FString& Name);
    // Takes the name only.
    void ChangeProfile(const FString& Name);
    FString GetCurrentProfile() const { return m_szCurrentProfile; }
    // Appends the one profile of this system, "PC USER".
    virtual void GetProfileList(TArray<FString>& List);
    virtual UBOOL IsProfileValid(const FString&) { return 1; }
    virtual UBOOL DeleteProfile(const FString&) { return 1; }
    virtual UBOOL SaveCurrentProfile() { return 1; }

    // Controller schemes: the sections "AnalogConfig<n>" and "ButtonConfig<n>"
    // (n from 1) of "controllerconfig.ini". Counts them without a gap.
    void InitializeControllerSchemes();
    // Applies scheme Scheme (0-based) of one family: its lines in file order,
    // analog ones to the first viewport, button ones to its key bindings. A
    // missing section changes nothing.
    void LoadControllerScheme(INT Scheme, INT bAnalog, INT);
    // The scheme's localised name (section "ControllerScheme" of "KvMenu").
    FString GetControllerSchemeLocName(INT Scheme, INT bAnalog);

    // The player ratings of the live statistics, by player name.
    // A map's rating: 1000 + Base x the level's factor x the player count's
    // factor x the no-friendly-fire factor (the gameplay settings'); exactly
    // 1000 for a level outside 1 to 3 or a count outside 1 to 4.
    FLOAT LiveStats_ComputeMapELO(FLOAT BaseRating, BYTE Level);
    void LiveStats_SetPlayerELO(const FString& Name, FLOAT R1, FLOAT R2, FLOAT R3);
    void LiveStats_RemovePlayerELO(const FString& Name);
    void LiveStats_ClearAllPlayerELOs();
    // Removes the players m_aLivePlayerStats does not list.
    void LiveStats_ClearAllUnusedPlayerELOs();

    // The numbered natives: each reads its parameters and forwards to the
    // operation of its name.
    DECLARE_FUNCTION(execNewServerState)
    DECLARE_FUNCTION(execSetDisplayCountdown)
    DECLARE_FUNCTION(execEndMissionReached)
    DECLARE_FUNCTION(execPlayerJoined)
    DECLARE_FUNCTION(execPlayerLeft)
    DECLARE_FUNCTION(execGetLocalXUID)
    DECLARE_FUNCTION(execGetLocalXNADDR)
    DECLARE_FUNCTION(execGetLocalPlayerName)
    DECLARE_FUNCTION(execIsPlayerInFriendsList)
    DECLARE_FUNCTION(execLiveStats_ClearAllPlayerELOs)
    DECLARE_FUNCTION(execLiveStats_RemovePlayerELO)
    DECLARE_FUNCTION(execLiveStats_SubmitLocalPlayerStats)
    DECLARE_FUNCTION(execLiveStats_SendOnePlayerStats)
    DECLARE_FUNCTION(execIsLocalPlayerVoiceBanned)
    DECLARE_FUNCTION(execLiveStats_GetPlayersELO)
    DECLARE_FUNCTION(execLiveStats_GetPlayerELO)
    DECLARE_FUNCTION(execLiveStats_SendPlayersStats)
    DECLARE_FUNCTION(execLiveStats_ComputeMapELO)
    DECLARE_FUNCTION(execLiveStats_SetPlayerELO)
    DECLARE_FUNCTION(execLiveStats_ClearAllUnusedPlayerELOs)
    // Script's way to the mission names and lists (the sample mission's
    // game shows both), numbered beside the others.
    DECLARE_FUNCTION(execGetLocalizedMissionName)
    DECLARE_FUNCTION(execGetAvailableMissions)
};

// Registers the manager's numbered natives (RegisterGameNatives calls it).
void RegisterGameManagerNatives();

// The player ratings by player name (letter case ignored); made empty by
// the manager's Init.
extern TMap<FString, stELOs>* g_pmapPlayerELOs;
