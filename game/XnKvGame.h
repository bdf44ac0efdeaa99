// The game layer's singletons that the engine creates, serialises and
// releases: the weapons catalogue (its class is the weapons code's), the HUD
// and training atlases (materials/) and the preload object; with them, from
// game/campaign/, the game options, the mission description, the game
// manager and the profiling timers. Least forms: the records with their
// strings; their behaviour comes with the game code.
#pragma once

#include "core/XnClass.h"
#include "game/campaign/KvTimers.h"
#include "game/campaign/UKvGameManager.h"
#include "game/campaign/UKvGameOptions.h"
#include "game/campaign/UKvMissionDescription.h"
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
// The player is signed in to the online service (set by the menus).
extern INT GSignedInLive;
// The voice chosen for the mission being played (set when it launches).
extern INT Engine_IndexofVoice;
// The object the game layer preloads at start-up (KvGameInit).
extern UKvPreloadClass* GPreloadClass;

// Completes the game layer once the engine is up, before the classes reload
// their configuration: the game manager's two stop sounds (only into empty
// fields), its configuration file "KvGameSettings.ini", and the preload
// object. Without a game manager only the preload object is made.
void KvGameInit();
