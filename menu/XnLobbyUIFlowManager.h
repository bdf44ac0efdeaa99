// The multiplayer lobby's screen flow in its least form (until the menu
// screens land): the one object the in-game multiplayer menus keep while the
// lobby is up, and the launch button the game enables through it.
#pragma once

#include "core/CoreTypes.h"

class CLobbyUIFlowManager
{
public:
    virtual ~CLobbyUIFlowManager() {}
    // Enables (nonzero) or disables the lobby's launch button; nothing yet.
    virtual void EnableLaunchButton(int /*bEnable*/) {}
};

// The lobby's flow manager; null outside the lobby.
extern CLobbyUIFlowManager* g_pLobbyUIFlowManager;
