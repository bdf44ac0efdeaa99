// UKvZolvaInteraction: the menu interactions' base, which binds a menu
// system of the in-house menu library to the engine. Least form until the
// menus land: starting, stopping and the engine-error display are recorded
// (the stand-in recorder), the last error text is kept, and the queries the
// game manager makes answer as the base menus do.
#pragma once

#include "engine/XnInteraction.h"

// The menu the menu system shows; none between levels. Least form until the
// menus land.
extern UObject* g_CurrentMenu;

// A menu event: 0 asks the in-game menus for their own console command.
typedef INT EMenuEvent;

class UKvZolvaInteraction : public UInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteraction, UInteraction, 0, Engine)

public:
    // The text of the last engine error shown.
    FStringNoInit EngineError;

    UKvZolvaInteraction() {}
    ~UKvZolvaInteraction() override { ConditionalDestroy(); }

    // Starts and stops the menu system.
    virtual void Load();
    virtual void Unload();
    // Shows an error the engine reports (a failed travel).
    virtual void DisplayEngineError(const FString& Text);
    // Opens the page of that name; the base menu system has none.
    virtual UBOOL ForceMenuPage(const FString& Page);
    // An event the game hands the menus; the base menus take none.
    virtual void ThrowMenuEvent(EMenuEvent /*Event*/) {}
    // Whether these are the front end's menus (the main menu interaction).
    virtual UBOOL IsInPregameMenus() { return 0; }
    // The network session was lost; the base menus show nothing.
    virtual void OnNetworkDisconnected() {}
};

// The front end's menus. Least form until the menus land: the base menus
// that know they are the front end.
class UKvZolvaInteractionMain : public UKvZolvaInteraction
{
    DECLARE_ENGINE_CLASS(UKvZolvaInteractionMain, UKvZolvaInteraction, 0, KvGame)

public:
    UKvZolvaInteractionMain() {}
    UBOOL IsInPregameMenus() override { return 1; }
};
