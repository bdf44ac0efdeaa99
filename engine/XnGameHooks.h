// The game's entry points the engine calls. The game layer (game/,
// menu/interaction/, menu/screens/) sits above the engine and is never
// included from it: where the engine needs the game, it calls through this
// table, which the game fills at start-up (InstallGameHooks, before the
// engine's native lookups are installed), or through what the engine
// already offers every layer above it: the classes and numbered natives the
// game registers and the virtual operations its classes override (the
// actor's sound questions, the menu interaction's, the scripted
// sequence's). An empty entry (a program without the game: tools, tests of
// the engine alone) is skipped: the engine goes on as if the game had
// nothing to do there, and a question gets the answer given there.
#pragma once

#include "core/XnPackage.h"
#include "core/XnString.h"

class FArchive;
class ULevel;
class UObject;

struct FGameHooks
{
    // UEngine::Init, once the native classes' scripts are loaded: the game's
    // singletons that start with the engine (the weapons catalogue).
    void (*StartSingletons)();
    // UGameEngine::Init, once the templates and texts are preloaded: the
    // game manager, before the first map.
    void (*StartGameManager)();
    // UEngine::Serialize: the game's singletons (the weapons catalogue, the
    // game manager, the preload object) are kept with the engine object.
    void (*SerializeSingletons)(FArchive& Ar);
    // UEngine::Destroy: the game manager and the preload object go with it.
    void (*DestroySingletons)();
    // The top of every game tick: the voice engine polls the speech kit.
    void (*TickStart)();

    // Map loading, for a map that names no game class: the game manager's
    // class of the mission being launched, set first for a split-screen
    // mode (1 practice, 2 hunt; 0 leaves it). Null or empty: none (a fatal
    // error).
    const char* (*MissionGameClass)(INT SplitScreenMode);
    // A level's in-game menus are loaded: the lobby takes the server's
    // state.
    void (*InGameMenusLoaded)();
    // A travel request is made: the campaign state is kept for the next
    // level.
    void (*KeepCampaignState)();
    // The engine's quick save or load is done: the game manager tells the
    // menus.
    void (*GameSaved)();
    void (*GameLoaded)();
    // The impact effects' pools (a pooled effect and sparks per surface
    // kind): filled for a loaded level, emptied when the level goes.
    void (*StartImpactPools)(ULevel* Level);
    void (*EmptyImpactPools)();

    // Every input event: the demo disc's inactivity watchdog notes the
    // activity; true while the menus show a page (every key then goes to the
    // interactions first).
    UBOOL (*MenusTakeInput)();
    // A client's player logs in locally: its name and network addresses
    // from the game manager; false (they stay empty) without one.
    UBOOL (*LocalPlayerIdentity)(FString& Name, FString& XNADDR, FString& XUID);
    // Script's SwitchController: the game manager's next button scheme.
    void (*NextButtonScheme)();
    // What script's GetGameManager and GetWeaponsManager answer.
    UObject* (*GameManager)();
    UObject* (*WeaponsManager)();
    // The natives found by name in slot 24 of the packages' lookup list:
    // the menu interaction's, which its script classes bind by name.
    FNativeLookup MenuNativeLookup;
};

// Empty until the game fills it; start-up's state, restored as such by a
// restart in place.
extern FGameHooks GGameHooks;
