// The multiplayer lobby's screen flow in its least form (until the menu
// screens land): the one object the in-game multiplayer menus keep while the
// lobby is up, and the launch button the game enables through it.
#pragma once

#include "core/CoreTypes.h"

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
    // Set while the player is not signed in to the online service, that is
    // while the lobby runs over system link (nothing signs in here); the
    // lobby's buttons are configured again once that changes.
    int m_bReconfigure = 1;
    CLobbyUIPlayerListManager m_PlayerListManager;

    virtual ~CLobbyUIFlowManager() {}
    // Refreshes the lobby for the server's new state; nothing yet (virtual
    // here only so that a test lobby can see the calls).
    virtual void NewServerState(unsigned char /*Old*/, unsigned char /*New*/) {}
    // Enables (nonzero) or disables the lobby's launch button; nothing yet.
    virtual void EnableLaunchButton(int /*bEnable*/) {}
};

// The lobby's flow manager; null outside the lobby.
extern CLobbyUIFlowManager* g_pLobbyUIFlowManager;
