// The game layer's singletons that the engine creates, serialises and
// releases through the game's hooks: the weapons catalogue (its class is the
// weapons code's), the game manager (game/campaign/) and the preload
// object; the game layer's start-up, and the hooks it installs in the engine
// (engine/XnGameHooks.h). The game options, the mission description and the
// profiling timers are the engine's records, which the game reads.
#pragma once

#include "core/XnClass.h"
#include "engine/KvTimers.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "engine/XnGame.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "materials/UKvTexturesManager.h"

// The object the game layer preloads at start-up; its script class says what
// it carries.
class UKvPreloadClass : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPreloadClass, UObject, 0, KvGame)
public:
    UKvPreloadClass() {}
};

extern UKvWeaponsManager* GWeaponsManager;
// The object the game layer preloads at start-up (KvGameInit).
extern UKvPreloadClass* GPreloadClass;

// Fills the engine's game hooks (GGameHooks) with the game's entry points,
// and the collector's visit of the impact-effect pools. Start-up calls it
// once per executable, before the engine's native lookups are installed
// (slot 24 is the game's); a restart in place keeps the table.
void InstallGameHooks();

// Completes the game layer once the engine is up, before the classes reload
// their configuration: the game manager's two stop sounds (only into empty
// fields), its configuration file "KvGameSettings.ini", and the preload
// object. Without a game manager only the preload object is made.
void KvGameInit();
