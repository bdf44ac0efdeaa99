// The game layer's singletons that the engine creates, serialises and
// releases: the weapons catalogue (its class is the weapons code's), the HUD
// and training textures and the preload object; with them, from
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

class UTexture;

// One region of a texture sheet.
struct FKvTextureInfo
{
    FStringNoInit Name;
};

class UKvTexturesManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvTexturesManager, UObject, 0, Engine)

public:
    UTexture* Texture;
    TArrayNoInit<FKvTextureInfo> TextureInfo;

    UKvTexturesManager() {}
    // The sheet stays reachable while its manager is.
    void Serialize(FArchive& Ar) override;
};

// Pad key codes 200 to 233 have at most one icon each in a sheet.
enum { KV_KEY_ICON_FIRST = 200, KV_KEY_ICON_COUNT = 34 };

class UKvHudTextures : public UKvTexturesManager
{
    DECLARE_ENGINE_CLASS(UKvHudTextures, UKvTexturesManager, 0, Engine)

public:
    // The icon index of each pad key code from KV_KEY_ICON_FIRST.
    BYTE KeyIcons[KV_KEY_ICON_COUNT];

    UKvHudTextures() {}
};

class UKvTrainingTextures : public UKvTexturesManager
{
    DECLARE_ENGINE_CLASS(UKvTrainingTextures, UKvTexturesManager, 0, Engine)

public:
    // The training view's icon index of each pad key code from
    // KV_KEY_ICON_FIRST.
    BYTE KeyIcons[KV_KEY_ICON_COUNT];

    UKvTrainingTextures() {}
};

// The object the game layer preloads at start-up; its script class says what
// it carries.
class UKvPreloadClass : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPreloadClass, UObject, 0, KvGame)
public:
    UKvPreloadClass() {}
};

extern UKvWeaponsManager* GWeaponsManager;
extern UKvHudTextures* GHudTextures;
extern UKvTrainingTextures* GTrainingTextures;
// The player is signed in to the online service (set by the menus).
extern INT GSignedInLive;
// The voice chosen for the mission being played (set when it launches).
extern INT Engine_IndexofVoice;
// The class the game layer preloads at start-up.
extern UClass* GPreloadClass;
