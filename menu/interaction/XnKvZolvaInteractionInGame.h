// UKvZolvaInteractionInGame: the menu interaction of a single-player
// mission. It builds the pause, debriefing, save/load and demo-end pages and
// the mission's options screens, opens the pause page on the start key or a
// pulled pad, swallows every key while a page shows, and returns to the
// demo disc's menu when the demo mission ends.
#pragma once

#include "menu/interaction/XnKvZolvaInteraction.h"

class MNU_CTextScroller;
class KvZolvaIGMBoxHandler;

extern MNU_CPage* g_pSingleEsc;               // the pause page
extern MNU_CPage* g_pDebrief;                 // the debriefing page
extern MNU_CTextScroller* g_pTextScroller;    // of the debriefing text
extern KvZolvaIGMBoxHandler* g_pIGMBoxHandler; // the in-game boxes' handler
extern INT iTickCount;                        // ticks of the pad check

class UKvZolvaInteractionInGame : public UKvZolvaInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteractionInGame, UKvZolvaInteraction, 0, KvGame)

public:
    enum
    {
        PACKAGE_Shared = 0,
        PACKAGE_InGame = 2,
        PACKAGE_Options = 3,
    };

    UKvZolvaInteractionInGame() {}

    // Event 0 (the demo mission's end): back to the demo disc's menu.
    void ThrowMenuEvent(EMenuEvent Event) override;
    UBOOL OnLiveDisconnected() override;
    UBOOL OnNetworkDisconnected() override { return 1; }
    UBOOL ExitLiveMenuContext() override;
    UBOOL ExitSystemLinkMenuContext() override { return 0; }
    UBOOL ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta) override;
    void NativeTick(FLOAT DeltaTime) override;
    void InitPages() override;
    void UnInitPages() override;

    void InitESC();
    void InitDebrief();
    void InitLoad();
    // Pauses the level and opens the pause page on both stacks.
    void DisplayEsc();
    // Opens the save/load list with the game's saves.
    void DisplayLoad();

    // The mission's status in the current level's game: 0 while it runs
    // (or without a game), 1 after success, 2 after failure.
    static INT GetMissionStatus();
    // Whether the engine's current level is paused.
    static UBOOL IsLevelPaused();
    // Raises the script event "AbortMission" on the current level's game;
    // nothing without a game or where its script has no such event.
    static void AbortMission();
};
