// The multiplayer lobby: the frame page "P_MultiplayerLobby" with its server
// header (name and player counts, game mode, map, countdown, last result),
// a column of buttons taken from one of three button pages, and one content
// section at a time (player list, server information, server set-up, level
// set-up, or the gear pages of pre-game planning). It follows the server's
// state, refreshes its header twice a second and turns button presses into
// console commands, script calls and game-manager calls.
#pragma once

#include "core/CoreTypes.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/LobbyUILevelSetupManager.h"
#include "menu/screens/LobbyUIPlayerListManager.h"
#include "menu/screens/LobbyUIServerInfoManager.h"
#include "menu/screens/LobbyUIServerSetupManager.h"
#include "menu/screens/SessionOption.h"
#include "menu/screens/XLZolvaPageHandler.h"

class MNU_CFocusable;
class MNU_CPage;
class MNU_CText;
class UKvZolvaInteraction;

enum ELOBBYSECTION : INT
{
    LOBBYSECTION_EQUIPMENT = 0,
    LOBBYSECTION_SERVERSETUP = 1,
    LOBBYSECTION_SERVERINFO = 2,
    LOBBYSECTION_PLAYERLIST = 3,
    LOBBYSECTION_LEVELSETUP = 4,
};

enum ELOBBY_BUTTON_CONFIG : INT
{
    // The in-round menu of a player.
    LOBBY_BUTTON_CONFIG_START = 0,
    // The lobby of a dedicated server.
    LOBBY_BUTTON_CONFIG_DEDICATED = 1,
    // The between-round lobby of a hosting or joined player.
    LOBBY_BUTTON_CONFIG_MAIN = 2,
};

// The lobby's buttons, its pages' focusables: clicks, escapes and keys go
// to g_pLobbyUIFlowManager; no event is consumed.
class KvZolvaLobbyEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnClick(MNU_CFocusable& Focusable) override;
    bool OnEscape(MNU_CFocusable& Focusable) override;
    bool OnKeyDown(MNU_CFocusable& Focusable, MNU_CWidget::TKey Key) override;
};

class CLobbyUIFlowManager : public KvZolvaMessageBoxHandler
{
public:
    // The eleven buttons, in the order of m_apButtons.
    enum
    {
        BTN_PlayersList,
        BTN_FriendsList,
        BTN_Launch,
        BTN_ServerSetup,
        BTN_Level,
        BTN_Equipment,
        BTN_Options,
        BTN_Disconnect,
        BTN_MainMenu,
        BTN_Resume,
        BTN_Statistics,
        BTN_Count,
    };
    // The boxes it raises.
    enum
    {
        MSGBOX_QuitLobby = 100,
        MSGBOX_SignOutLobby = 105,
    };
    // The button names, in the order of m_apButtons.
    static const char* const ButtonNames[BTN_Count];

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPage* m_pLobbyPage = nullptr;      // "P_MultiplayerLobby"
    MNU_CPage* m_pMainPage = nullptr;       // "P_LobbyOptions_Main"
    MNU_CPage* m_pDedicatedPage = nullptr;  // "P_LobbyOptions_Dedicated"
    MNU_CPage* m_pStartPage = nullptr;      // "P_LobbyOptions_Start"
    // The current button page's buttons; null where it has none.
    MNU_CFocusable* m_apButtons[BTN_Count] = {};
    MNU_CText* m_pCountdown = nullptr;
    MNU_CText* m_pMatchResult = nullptr;
    MNU_CText* m_pServerName = nullptr;
    MNU_CText* m_pModeName = nullptr; // in "A_LobbyServerInfo"
    MNU_CText* m_pMapName = nullptr;  // in "A_LobbyServerInfo"
    ELOBBYSECTION m_eSection = LOBBYSECTION_PLAYERLIST;
    // Set while the player is not signed in to the online service: the
    // buttons are configured again once he is.
    INT m_bReconfigure = 1;
    ELOBBY_BUTTON_CONFIG m_eButtonConfig = LOBBY_BUTTON_CONFIG_MAIN;
    FLOAT m_fHeaderTimer = 0.0f;
    FLOAT m_fCountdownTimer = 0.0f;
    INT m_bShown = 0;
    // The replicated time between rounds: unlimited (0) while the host is
    // in the server or level set-up.
    CSessionOptionTimeBetnRounds m_TimeBetweenRounds;
    CLobbyUIServerSetupManager m_ServerSetupManager;
    CLobbyUIPlayerListManager m_PlayerListManager;
    CLobbyUIServerInfoManager m_ServerInfoManager;
    CLobbyUILevelSetupManager m_LevelSetupManager;

    CLobbyUIFlowManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                        UKvZolvaInteraction* Interaction);
    ~CLobbyUIFlowManager() override;
    CLobbyUIFlowManager(const CLobbyUIFlowManager&) = delete;
    CLobbyUIFlowManager& operator=(const CLobbyUIFlowManager&) = delete;

    // Boxes 100 and 105: cancelling clears the button states.
    void MsgBoxAccept(int) override {}
    void MsgBoxCancel(int Id) override;

    // Once, after construction: the pages, buttons, texts and handlers.
    virtual void InitializePages();
    // Opens (nonzero; closing first when shown) or closes the lobby.
    virtual void DisplayLobby(INT bShow);
    // Leaves the current section and enters Section; Flag (nonzero: the
    // section rebuilds its data) goes to the section's Display.
    virtual void DisplaySection(ELOBBYSECTION Section, INT Flag);
    virtual void SendMainMenuCommand();
    virtual void SendLaunchCommand();
    virtual void SendSignOutCommand();
    // Every frame while the lobby page shows.
    virtual void Update(FLOAT DeltaTime);
    // The launch button, for the hosting player only.
    virtual void EnableLaunchButton(INT bEnable);
    virtual void CacheWidgets();
    virtual void UpdateSelectionNav() {}
    virtual void ConfigureLobbyButtons();

    // Virtual only so that a test lobby can see the calls.
    virtual void SetLobbyButtonConfig(ELOBBY_BUTTON_CONFIG Config);
    // The game manager's report of a new server state; only New is read.
    virtual void NewServerState(EServerState Old, EServerState New);
    // The lobby page's navigation bar.
    void SetNavigationBar(const FString& Format);
    void UpdateCountdown(FLOAT DeltaTime);
    void UpdateServerHeader(FLOAT DeltaTime);
    void DisplayLobbyFrame();
    void ClearLobbyButtonStates();

    // The button page of a configuration; null outside 0 to 2.
    MNU_CPage* ButtonPage(ELOBBY_BUTTON_CONFIG Config) const;
    // Whether the focusable is one of the eleven lobby buttons.
    bool IsLobbyButton(const MNU_CFocusable* Focusable) const;

private:
    void LeaveSection(ELOBBYSECTION Section);
    void EnterSection(ELOBBYSECTION Section, INT Flag);
    // The replicated time between rounds set to Seconds.
    void ReplicateTimeBetweenRounds(INT Seconds);
    void EnableButton(INT Button, bool bEnable);
    // Moves the focus of the button page to the named button.
    void FocusButton(MNU_CPage* Page, const char* Name);
};

// The lobby; null outside a multiplayer map's menus.
extern CLobbyUIFlowManager* g_pLobbyUIFlowManager;
