// The game manager that is made: GGameManager, created by
// KvGameCreateGameManager during the engine's start-up.
#pragma once

#include "game/campaign/UKvAbstractGameManager.h"
#include "menu/interaction/XnKvMessageBox.h"

class UKvGameManager : public UKvAbstractGameManager
{
    DECLARE_ENGINE_CLASS(UKvGameManager, UKvAbstractGameManager, CLASS_Config, KvGame)

public:
    UKvGameManager() {}
    ~UKvGameManager() override { ConditionalDestroy(); }

    // The rating table, the controller schemes, the server's map list, the
    // campaign state kept over a level change, the profile defaults and the
    // options applied.
    void Init() override;
    // A new start: no campaign progress or current mission, the profile
    // defaults under the profile "DEMO USER".
    void InitProfiles() override;
    // The menu interaction the engine's client (a dedicated server's when
    // there is one) has loaded; null at any missing link.
    UKvZolvaInteraction* GetBaseMenu() override;
    // Whether the loaded menus are the front end's.
    UBOOL IsInMainMenu() override;

    // Mission texts and pictures. The mission file of a map is "X.ini" in
    // the maps folder; a mission's texts lie in the section named after it
    // in the file its "LocalizationFile" names.
    // The objectives: the generic hunt text in a terrorist hunt, else the
    // running game's current objective (outside the front end), else the
    // mission's "ID_OBJECTIVE" (or its name without localisation file).
    FString GetCurrentMissionObjectives() override;
    FString GetCurrentMissionLocation() override;
    FString GetCurrentMissionBriefing() override;
    // A failed mission: "MISSION_FAILED" and the reason the objectives give;
    // else the description's debriefing, or the generic hunt text.
    FString GetCurrentMissionDebriefing() override;
    // The pictures: the mission file's "BriefingTexture" or
    // "PreviewTexture" (section "MENU") loaded, else the default picture,
    // else null; their names are the paths' last parts ("B_Default",
    // "P_Default" when unset; "CAMPAIGNSTART" and "CAMPAIGNEND" preview as
    // "P_None" and "P_Finish").
    UTexture* GetMissionBriefingTexture(const FString& Map) override;
    FString GetBriefingTextureName(const FString& Map) override;
    UTexture* GetMissionPreviewTexture(const FString& Map) override;
    FString GetPreviewTextureName(const FString& Map) override;
    // A campaign map's position in the campaign while the mission is a story
    // or practice one; -1 otherwise.
    INT GetSoundIndex(const FString& Map) override;
    // "ID_NAME" of the map's localisation file; the map's own name without
    // one; empty for an empty name.
    FString GetLocalizedMissionName(const FString& Map) override;

    // Missions and the campaign. Mission names compare without regard to
    // letter case.
    // The campaign, then the other maps of the maps folder its mission file
    // offers for the game type (practice and terrorist hunt by their keys,
    // any other type by any of the three single-player keys).
    void GetAvailableMissions(TArray<FString>& Missions, EKvGameType GameType) override;
    // One more mission done at the difficulty; the profile saved; then the
    // campaign page when the campaign is completed, else the next mission
    // set up and its briefing.
    void AcceptMissionOutcome() override;
    FString GetMissionByCampaignIndex(INT Index, INT bTraining) override;
    INT GetCampaignMissionIndex(EMissionDifficulty Difficulty) override;
    UBOOL IsCampaignCompleted(EMissionDifficulty Difficulty) override;
    void ResetCampaign(EMissionDifficulty Difficulty) override;
    UBOOL IsLastCampaignMission() override;
    UBOOL IsMissionATraining(const FString& Mission) override;
    // A standalone story or practice mission whose description is a recon.
    UBOOL IsCurrentMissionRecon() override;

    // Game types and map lists.
    FString GetLocalizedDifficulty(EMissionDifficulty Difficulty) override;
    FString GetLocalizedGameType(EKvGameType GameType) override;
    // In capitals.
    FString GetLocalizedGameTypeFilter(EGameTypeSearchFilter Filter) override;
    // The local replication info's, else the running game's; 12 (0 for the
    // difficulty) without either.
    EKvGameType GetCurrentGameType() const override;
    EKvGameType GetGameTypeFromClassName(const FString& ClassName) const override;
    // The level's script's class, else the class of the table of game types.
    FString GetGameTypeClassName(EKvGameType GameType) const override;
    void SetCurrentGameType(EKvGameType GameType) override;
    EGameModeInfo GetCurrentGameMode() const override;
    INT GetCurrentDifficulty() const override;
    // The last travel address's map, without extension.
    FString GetCurrentMap() const override;
    // The rotation of the server options, the local replication info and
    // the options: the first 32 maps with the type's class (more are not
    // stored); the rotation starts again at its first map.
    void SaveMapList(const TArray<FString>& Maps, EKvGameType GameType) override;

    // The player's equipment: in a standalone level the mission
    // description's (unless the options' are asked for), else the options'.
    // A recon mission's primary weapon reads "Gear_None".
    FString GetCurrentEquipment(EWeapon_Slot Slot, INT bFromOptions) override;
    void SetCurrentEquipment(EWeapon_Slot Slot, FString& Name, INT bToOptions) override;
    // Loads the current mission's description and sets its suppressed kit
    // flag by the primary weapon (the hunt flag for a recon mission).
    void SetUpPlayerEquipment() override;
    // Grenade-launcher ammunition in the options becomes the hand grenade.
    void ReplaceCurrentEquipment(EWeapon_Slot Slot) override;

    // Launch. Every launch empties the quick saves and sends "start " with
    // the mission's map (its name and "_b") to the engine.
    // The mission's game-info class from the level's script, a terrorist
    // voice drawn at random (1 to 4 for mixed languages, else 5 to 8).
    void LaunchCurrentMision() override;
    // The split-screen class of a hunt or a practice game; the voice kept.
    void LaunchSplitScreenMision() override;
    // The first training mission as a veteran practice game; nothing without
    // a training list.
    void LaunchTraining() override;
    // The map of the engine's last travel address again.
    void RetryMission() override;
    // A training mission launches the next one (outside a practice game),
    // or the last returns to the main menu; any other mission tells the
    // loaded menus, the campaign completed when it was its last.
    void EndMissonReached() override;
    // Appends the squad's three roster entries (only the operatives the
    // mission has, except in a terrorist hunt).
    void GetMissionOperatives(TArray<FMenuOperative>& Operatives) override;

    // Saving, loading and in-game notices.
    // Saves happen within a mission; each one's mission time is kept as
    // minutes + seconds / 100, and the save goes to the next slot.
    void SaveGame() override;
    void LoadGame(INT Slot) override;
    void NotifyGameSaved() override;
    // Ends the quick load: the fade stopped, the game unpaused, box 47 closed.
    void NotifyGameLoaded() override;
    void NotifyMenuReload() override;
    INT GetTotalSaveSlots() override;
    INT GetSaveCount() override { return m_afSaveMissionTimes.Num(); }
    // 0.0 outside the list.
    FLOAT GetSaveMissionTime(INT Index) override;
    // Seconds since the running game's mission started; 0.0 without a game.
    FLOAT GetMissionElapsedTime() override;
    // The running game's, else the local replication info's; 0.0 without.
    FLOAT GetRemainingTime() override;
    INT GetDisplayCountdown() override;
    void SetDisplayCountdown(INT) override {}
    void LockOnCurrentController(INT) override {}
    INT GetLockedController() const override { return 0; }
    INT IsCurrentControllerInserted() override { return 1; }
    INT IsVibrationActive() const override;
    void SetVibration(INT bOn) override;
    void SetRumbleDuration(FLOAT, FLOAT, FLOAT, INT) override {}
    // Stores the pad and, in play, pauses the game and shows box 35 (once).
    void DisplayLostControllerMsgBox(BYTE Port) override;
    void NotifyInGamePauseMenuDisplayed() override;

    // Multiplayer sessions (the replication info of the local player is the
    // client source, the running game's the server source).
    // Copies the chosen session (the options' map list of its game type and
    // its settings) into the server options and the menus' last choice, and
    // names the player in the travel address.
    void InitializeMultiplayerSettings() override;
    // The voice chat's state, sound and the in-play flag by the state, and
    // the lobby told.
    void NewServerState(EServerState Old, EServerState New) override;
    FString GetLastMatchResult() const override;
    EServerState GetServerState() const override;
    UBOOL JoinLiveServer(const FString& A, const FString& B, const FString& C, const FString& D, const FString& E,
                         const FString& F, FLOAT EloC, FLOAT EloM, FLOAT EloW, INT bWasInvited) override;
    UBOOL CreateLiveServer(const FString&, const FString&, const FString&, const FString&, FLOAT, FLOAT, FLOAT,
                           INT) override
    {
        return 1;
    }
    UBOOL JoinSysLinkServer(const FString& A, const FString& B, const FString& C, const FString& D,
                            const FString& E) override;
    UBOOL CreateSysLinkServer(const FString&, const FString&, const FString&) override { return 1; }
    UBOOL IsSLinkSessionOversized(EKvGameType GameType, INT A, INT B, INT Requested, INT* MaxPlayers) override;
    UBOOL IsXLiveSessionOversized(EKvGameType GameType, INT A, INT B, INT Requested, INT* MaxPlayers) override;
    void OnNetworkDisconnected() override { m_bfManagerFlags |= MANAGERFLAG_NetworkDisconnected; }
    UBOOL IsNetworkDisconnectionOccured() override { return (m_bfManagerFlags & MANAGERFLAG_NetworkDisconnected) != 0; }
    void DisplayNetworkDisconnectionMsgBox(INT bClearOnly) override;
    // Moves the hosting server to entry Index of its rotation (-1: the next
    // one), skipping empty entries; nothing outside the lobby or without a
    // map in the rotation.
    void ServerSwitchToNextMap(INT Index) override;
    UBOOL BanPlayer(const FString& Name) override;
    FString GetServerName() const override;
    void ServerTravel(const FString& URL, INT bItems) override;
    FString GetCurrentReplicatedMap() const override;
    FString GetCurrentReplicatedGameType() const override;
    FString GetLocalPlayerName() const override { return m_szCurrentProfile; }
    UBOOL IsLocalPlayerVoiceBanned() const override { return m_szCurrentProfile.Len() != 0; }
    FString GetHostName() const override;
    UBOOL IsLocalPlayerHosting() const override;
    UBOOL IsLocalPlayerInSession() const override;
    UBOOL IsDedicatedServer() const override;
    UBOOL AreTeamsLocked() const override;
    void NotifyChatterStartedTalking(BYTE Index, INT A, INT B) override;
    void NotifyChatterStoppedTalking(BYTE Index) override;
    void SetLobbyServerState() override;

    // The operations this class adds after the inherited ones.
    using UKvAbstractGameManager::IsCommunicatorInserted;
    using UKvAbstractGameManager::PlayerJoined;
    using UKvAbstractGameManager::PlayerLeft;
    virtual void PlayerJoined(const FString&, const FString&, const FString&, const BYTE&, INT, INT) {}
    virtual void PlayerLeft(const FString&, const FString&, const FString&, const BYTE&, INT, INT) {}
    virtual UBOOL IsCommunicatorInserted() const { return 0; }
};

// The game manager's answers to its message boxes: the lost controller's
// (box 35) and the network disconnection's (box 33).
class CGameManagerMsgBoxHandler : public KvZolvaMessageBoxHandler
{
public:
    // Set while box 35 is up after pausing the game itself.
    INT m_bPausedGame = 0;

    void MsgBoxAccept(int) override {}
    // Box 33: the disconnection forgotten, the menus told.
    void MsgBoxCancel(int Id) override;
    // Box 35 and Start: the game unpaused if the box paused it, the pad
    // forgotten, the box closed.
    void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) override;
};

extern CGameManagerMsgBoxHandler g_GameManagerMsgBoxHandler;

// Creates the game manager when there is none, and runs its Init.
void KvGameCreateGameManager();

// A level change restarts the program and makes the manager again: the
// travel request keeps the campaign progress, the current mission, its
// difficulty and game type, the game-info class of the map it travels to,
// the terrorist voice and the profile's name, and the next manager's
// Init takes them back (once; a full start has none).
void KvKeepCampaignState();

// The manager; null until created.
extern UKvGameManager* GGameManager;
