// The game layer's singletons that the engine creates, serialises and
// releases: the game options, the mission description, the weapons
// catalogue (its class is the weapons code's), the HUD and training
// textures, the game manager and the preload object. Least
// forms: the records with their strings; their behaviour comes with the
// game code.
#pragma once

#include "core/XnClass.h"
#include "game/campaign/KvTimers.h"
#include "game/pawns/XnKvWeaponsManager.h"

class UTexture;

// A weapon's sound names.
struct Fweaponsound
{
    FStringNoInit Sounds[5];
};

// One operative's equipment names.
struct FOperativeEquipment
{
    FStringNoInit Items[4];
};

// The options carried across a level change.
class UKvGameOptions : public UObject
{
    DECLARE_ENGINE_CLASS(UKvGameOptions, UObject, 0, Engine)

public:
    FStringNoInit OptionTexts[6];
    FStringNoInit FirstOptionList[32];
    FStringNoInit SecondOptionList[32];
    FStringNoInit LastOptionText;
    // The look settings the pads read: the right stick's vertical axis
    // inverted, and the horizontal and vertical sensitivities.
    BYTE m_bInvertLook;
    BYTE m_HorizontalSensitivity;
    BYTE m_VerticalSensitivity;
    // Sound volumes 0 to 10 (effects, music, voices) and the audio output
    // mode.
    BYTE m_EffectsVolume;
    BYTE m_MusicVolume;
    BYTE m_VoiceVolume;
    BYTE m_AudioOutput;

    UKvGameOptions() : m_EffectsVolume(10), m_MusicVolume(10), m_VoiceVolume(10) {}
};

// The options as the restart block carries them across a level change.
// Least form until the options' own payload lands: the fields above in
// their order.
FArchive& operator<<(FArchive& Ar, UKvGameOptions& Options);

class UKvMissionDescription : public UObject
{
    DECLARE_ENGINE_CLASS(UKvMissionDescription, UObject, 0, Engine)

public:
    // The map the description was read for (its script "Init" fills it).
    FStringNoInit MapName;
    FStringNoInit Texts[70];
    Fweaponsound WeaponSounds[44];

    UKvMissionDescription() {}
};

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

// A player's live statistics.
struct FKvPlayerStats
{
    FStringNoInit PlayerName;
    FStringNoInit Stats;
};

class UKvAbstractGameManager : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAbstractGameManager, UObject, 0, Engine)

public:
    UKvAbstractGameManager() {}
    virtual void NotifyGameSaved() {}
    virtual void NotifyGameLoaded() {}
    // Tells the lobby screen the server state, when the lobby exists.
    virtual void SetLobbyServerState();
    // The local player's identity; empty here.
    virtual FString GetLocalPlayerName() { return FString(); }
    virtual FString GetLocalXNADDR() { return FString(); }
    virtual FString GetLocalXUID() { return FString(); }
};

class UKvGameManager : public UKvAbstractGameManager
{
    DECLARE_ENGINE_CLASS(UKvGameManager, UKvAbstractGameManager, 0, Engine)

public:
    TArrayNoInit<FLOAT> Values;
    TArrayNoInit<FString> FirstNames;
    TArrayNoInit<FString> SecondNames;
    TArrayNoInit<FKvPlayerStats> PlayerStats;
    FStringNoInit Texts[3];
    // 0, 1 or 2: which codes the pad's face and shoulder buttons give.
    BYTE ButtonConfiguration;
    // The controller scheme, 0 to 2.
    BYTE ControllerSetup;
    // The class path of the game info of the next map.
    FStringNoInit NextGameClass;

    UKvGameManager() {}
    ~UKvGameManager() override { ConditionalDestroy(); }

    // The game's answers to a saved and a loaded game. Least forms until the
    // game manager's code lands: each call is recorded.
    void NotifyGameSaved() override;
    void NotifyGameLoaded() override;
};

// The object the game layer preloads at start-up; its script class says what
// it carries.
class UKvPreloadClass : public UObject
{
    DECLARE_ENGINE_CLASS(UKvPreloadClass, UObject, 0, KvGame)
public:
    UKvPreloadClass() {}
};

// Creates the game manager singleton when there is none. Least form until the
// game layer's start-up lands: the manager with its fields empty.
void KvGameCreateGameManager();

extern UKvGameOptions* GGameOptions;
extern UKvMissionDescription* GKvMissionDescription;
extern UKvWeaponsManager* GWeaponsManager;
extern UKvHudTextures* GHudTextures;
extern UKvTrainingTextures* GTrainingTextures;
extern UKvGameManager* GGameManager;
// The player is signed in to the online service (set by the menus).
extern INT GSignedInLive;
// The voice chosen for the mission being played (set when it launches).
extern INT Engine_IndexofVoice;
// The class the game layer preloads at start-up.
extern UClass* GPreloadClass;
