// UKvZolvaInteractionInGameMP: the menu interaction of a multiplayer map. It
// builds the lobby, the gear pages in lobby mode, the server's map list and
// the options screens over the running game. While no page shows the game
// keeps the pad, but Start or Escape opens the lobby and a spectating
// player's back, confirm and shoulder keys steer the spectator camera; a
// pulled pad opens the lobby under its message box; a lost network
// connection sends the player back to the front end.
#pragma once

#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/screens/XLZolvaPageHandler.h"

class UKvZolvaInteractionInGameMP : public UKvZolvaInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteractionInGameMP, UKvZolvaInteraction, 0, KvGame)

public:
    enum
    {
        PACKAGE_Shared = 0,
        PACKAGE_Multiplayer = 2,
        PACKAGE_Options = 4,
    };

    UKvZolvaInteractionInGameMP() {}

    // Engine errors are not shown during a multiplayer game.
    void DisplayEngineError(const FString&) override {}
    UBOOL OnLiveDisconnected() override { return 1; }
    // Back to the front end's main page.
    UBOOL OnNetworkDisconnected() override;
    UBOOL ExitLiveMenuContext() override;
    UBOOL ExitSystemLinkMenuContext() override;
    UBOOL ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta) override;
    void NativeTick(FLOAT DeltaTime) override;
    void InitPages() override;
    void UnInitPages() override;

    // Opens the lobby with the disconnect, main-menu and resume buttons and
    // tells the game manager the pause menu shows.
    void DisplayLobby();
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

// Back from one of the gear room's four weapon and gadget slots shows the
// lobby's player list; the key goes on to the other handlers.
class KvZolvaGearRoomEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnEscape(MNU_CFocusable& Focusable) override;
};
