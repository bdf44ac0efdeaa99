// Interactions: the base record, an interaction (console, menus) and the
// player console.
#pragma once

#include "core/XnClass.h"
#include "script/XnStack.h"

class UViewport;
class UInteractionMaster;

class UInteractions : public UObject
{
    DECLARE_ENGINE_CLASS(UInteractions, UObject, 0, Engine)

public:
    DWORD InteractionsWord;

    UInteractions() {}
};

class UInteraction : public UInteractions
{
    DECLARE_ENGINE_CLASS(UInteraction, UInteractions, 0, Engine)

public:
    DWORD bFocusEnabled : 1;
    DWORD bFocusShown : 1;
    DWORD : 1;
    DWORD bKeepsPlace : 1;
    DWORD : 28;
    UViewport* ViewportOwner;
    UInteractionMaster* Master;

    UInteraction() {}

    // Runs a console command through the master; false without one.
    UBOOL ConsoleCommand(FString Cmd);

    // The menu system an interaction hosts, which the engine drives on its
    // master's menu interaction (the game's menu interaction answers; this
    // one has none): built when the engine makes it the menu interaction,
    // torn down before a travel removes it.
    virtual void LoadMenus() {}
    virtual void UnloadMenus() {}
    // Opens the page of that name (a travel address's "page="); false: no
    // such page.
    virtual UBOOL ForceMenuPage(const FString& /*Page*/) { return 0; }
    // Shows the engine's error (a failed travel's message) in the menus.
    virtual void DisplayEngineError(const FString& /*Text*/) {}

    // Natives.
    DECLARE_FUNCTION(execScreenToWorld)
    DECLARE_FUNCTION(execWorldToScreen)
    DECLARE_FUNCTION(execConsoleCommand)
    DECLARE_FUNCTION(execInitialize)
};

class UConsole : public UInteraction
{
    DECLARE_ENGINE_CLASS(UConsole, UInteraction, 0x4, Engine)

public:
    FStringNoInit ConsoleText;
    FStringNoInit ConsoleLines[16];
    FStringNoInit ProgressMessage;

    UConsole() {}
    ~UConsole() override { ConditionalDestroy(); }
};
