// UKvZolvaInteraction: the menu interactions' base, which binds a menu
// system of the in-house menu library to the engine. Least form until the
// menus land: starting, stopping and the engine-error display are recorded
// (the stand-in recorder), and the last error text is kept.
#pragma once

#include "engine/XnInteraction.h"

// The menu the menu system shows; none between levels. Least form until the
// menus land.
extern UObject* g_CurrentMenu;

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
};
