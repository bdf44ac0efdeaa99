// The multiplayer lobby's screen flow in its least form (until the menu
// screens land): the lobby page shown over the running game with its button
// set and section, the page handler that drives it while it is visible, and
// the launch button the game enables through it.
#pragma once

#include "core/CoreTypes.h"
#include "menu/screens/XLZolvaPageHandler.h"

class MNU_CPage;
class UKvZolvaInteraction;

// The lobby's button sets: 0 disconnect, main menu and resume.
typedef INT ELOBBY_BUTTON_CONFIG;
// The lobby's sections: 3 the player list.
typedef INT ELOBBYSECTION;

// The lobby's player list; who talks is not shown in this system.
class CLobbyUIPlayerListManager
{
public:
    virtual ~CLobbyUIPlayerListManager() {}
    void PlayerStartedTalking(unsigned char /*Player*/, int /*Team*/) {}
    void PlayerStoppedTalking(unsigned char /*Player*/) {}
};

class CLobbyUIFlowManager
{
public:
    enum
    {
        SECTION_PlayerList = 3,
    };

    // Set while the player is not signed in to the online service, that is
    // while the lobby runs over system link (nothing signs in here); the
    // lobby's buttons are configured again once that changes.
    int m_bReconfigure = 1;
    CLobbyUIPlayerListManager m_PlayerListManager;

    MNU_CPageStack* m_pDisplayStack = nullptr;
    MNU_CPageStack* m_pInputStack = nullptr;
    MNU_CPackage* m_pPackage = nullptr;
    UKvZolvaInteraction* m_pInteraction = nullptr;
    // "P_MultiplayerLobby" of the package, found by InitializePages; null
    // while the package lacks it.
    MNU_CPage* m_pLobbyPage = nullptr;
    // The button set and section shown last (-1: none yet), and the seconds
    // the lobby was driven for.
    ELOBBY_BUTTON_CONFIG m_eButtonConfig = -1;
    ELOBBYSECTION m_eSection = -1;
    FLOAT m_fUpdatedTime = 0.0f;

    CLobbyUIFlowManager() {}
    CLobbyUIFlowManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                        UKvZolvaInteraction* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
    {
    }
    virtual ~CLobbyUIFlowManager() {}
    CLobbyUIFlowManager(const CLobbyUIFlowManager&) = delete;
    CLobbyUIFlowManager& operator=(const CLobbyUIFlowManager&) = delete;

    // Finds the lobby page and gives it its page handler (once; the handler
    // goes to g_pMenuHandlers).
    virtual void InitializePages();
    virtual void SetLobbyButtonConfig(ELOBBY_BUTTON_CONFIG Config) { m_eButtonConfig = Config; }
    // Nonzero focuses the lobby page's default button and pushes the page on
    // the display and input stacks (below open message boxes); nothing
    // without the page.
    virtual void DisplayLobby(INT bShow);
    virtual void DisplaySection(ELOBBYSECTION Section, INT /*bShow*/) { m_eSection = Section; }
    // The lobby's frame while its page is visible.
    virtual void Update(FLOAT DeltaTime) { m_fUpdatedTime += DeltaTime; }
    // Refreshes the lobby for the server's new state; nothing yet (virtual
    // here only so that a test lobby can see the calls).
    virtual void NewServerState(unsigned char /*Old*/, unsigned char /*New*/) {}
    // Enables (nonzero) or disables the lobby's launch button; nothing yet.
    virtual void EnableLaunchButton(int /*bEnable*/) {}

private:
    bool m_bPageHandlerPushed = false;
};

// Drives the lobby while its page, "P_MultiplayerLobby", is visible; the
// page's enter, exit and tick stop here.
class KvZolvaLobbyPageHandler : public XLZolvaPageHandler
{
public:
    using XLZolvaPageHandler::XLZolvaPageHandler;
    bool OnEnter(MNU_CPage&) override { return true; }
    bool OnExit(MNU_CPage&) override { return true; }
    bool OnTick(MNU_CPage& Page, FLOAT DeltaTime) override;
};

// The lobby's flow manager; null outside the lobby.
extern CLobbyUIFlowManager* g_pLobbyUIFlowManager;
