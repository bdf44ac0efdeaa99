/*
 * Connects the engine to the game layer through a table of function pointers. InstallGameHooks
 * fills GGameHooks, and the functions it enters create, serialise and destroy the singletons,
 * update the voice engine and pass menu, save and mission events on to the game manager. They
 * share global pointers that may be null, so a hook that reaches into the game manager tests it
 * first. KvGameInit is not in the table; it completes a game manager that already exists.
 */
#include "game/XnKvGame.h"

#include "engine/XnGameHooks.h"
#include "game/XnVoiceEngine.h"
#include "game/objects/XnKvWallHit.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "sound/XnSound.h"

IMPLEMENT_CLASS(UKvPreloadClass)

UKvWeaponsManager* GWeaponsManager = nullptr;
UKvPreloadClass* GPreloadClass = nullptr;

namespace
{
// Sounds the menus and the handcuffs stop with: loaded quietly, null when
// missing or not a sound.
constexpr DWORD StopSoundLoadFlags = 0x4000002;

void FillStopSound(USound*& Field, const char* Path)
{
    // A field left null by a failed load is tried again on the next call.
    if (!Field)
        Field = Cast<USound>(UObject::StaticLoadObject(USound::StaticClass(), ANY_PACKAGE, Path, nullptr,
                                                       StopSoundLoadFlags, nullptr));
}
} // namespace

void KvGameInit()
{
    if (GGameManager)
    {
        FillStopSound(GGameManager->m_MenuStopSound, "Ambiences_Menus.StopGo_Menus");
        FillStopSound(GGameManager->m_HandcuffStopSound, "CommonWeapons.Stop_HandCuffEnd_Go");
        // Found, not added: None when no package named it yet.
        GGameManager->GetClass()->ConfigName = FName("KvGameSettings", FNAME_Find);
    }
    GPreloadClass = ConstructObject<UKvPreloadClass>(UKvPreloadClass::StaticClass());
    if (!GPreloadClass)
        GLog->Logf("KvGameInit: the preload object could not be made");
}

/*-----------------------------------------------------------------------------
	The hooks.
-----------------------------------------------------------------------------*/

namespace
{
void StartGameSingletons()
{
    // An existing catalogue is kept, so repeated calls do not build a second one. With GIsUCC set
    // none is made.
    if (GWeaponsManager || GIsUCC)
        return;
    GWeaponsManager = ConstructObject<UKvWeaponsManager>(UKvWeaponsManager::StaticClass());
    if (GWeaponsManager)
        GWeaponsManager->GetWeaponClasses();
}

void SerializeGameSingletons(FArchive& Ar)
{
    // These pointers are globals and not fields of an object, so the archive is handed each one
    // here; a further singleton would need its own line.
    SerializeRecordRef(Ar, GWeaponsManager);
    SerializeRecordRef(Ar, GGameManager);
    SerializeRecordRef(Ar, GPreloadClass);
}

// Takes the pointer by reference so that the global itself is cleared and later null tests hold.
// Deleting null does nothing, so a singleton that was never made needs no special case.
template <class T>
void DeleteGameSingleton(T*& Global)
{
    delete Global;
    Global = nullptr;
}

void DestroyGameSingletons()
{
    DeleteGameSingleton(GGameManager);
    DeleteGameSingleton(GPreloadClass);
}

void TickVoiceEngine()
{
    g_voiceEngine.UpdateEngine();
}

const char* MissionGameClass(INT SplitScreenMode)
{
    if (!GGameManager)
        return nullptr;
    // Modes 1 and 2 overwrite the stored name, and it stays: a call with 1 followed by a call with
    // 0 still answers the practice class.
    if (SplitScreenMode == 1)
        GGameManager->m_szGameTypeClassName = "KvGame.KvPracticeModeGameForSplitScreen";
    else if (SplitScreenMode == 2)
        GGameManager->m_szGameTypeClassName = "KvGame.KvTerroristHuntGameForSplitScreen";
    // The answer points into the manager's own string, so it must be used or copied before that
    // string changes. An empty name is answered as null.
    return GGameManager->m_szGameTypeClassName.Len() ? *GGameManager->m_szGameTypeClassName : nullptr;
}

void InGameMenusLoaded()
{
    if (GGameManager)
        GGameManager->SetLobbyServerState();
}

void GameSaved()
{
    if (GGameManager)
        GGameManager->NotifyGameSaved();
}

void GameLoaded()
{
    if (GGameManager)
        GGameManager->NotifyGameLoaded();
}

UBOOL MenusTakeInput()
{
    // The flag is raised on every call, whatever the answer turns out to be.
    g_bSonyDemoControl = 1;
    return g_pDisplayPageStack && g_pDisplayPageStack->Peek(false);
}

UBOOL LocalPlayerIdentity(FString& Name, FString& XNADDR, FString& XUID)
{
    // On 0 the three strings are left as they were, so the caller has to check the answer before
    // using them.
    if (!GGameManager)
        return 0;
    Name = GGameManager->GetLocalPlayerName();
    XNADDR = GGameManager->GetLocalXNADDR();
    XUID = GGameManager->GetLocalXUID();
    return 1;
}

void NextButtonScheme()
{
    // Steps through 0, 1 and 2 and wraps: from 2, (2 + 1) % 3 gives 0. The sum is an int, so even
    // a stored 255 becomes 256 % 3 = 1.
    if (GGameManager)
        GGameManager->m_byButtonScheme = (BYTE)((GGameManager->m_byButtonScheme + 1) % 3);
}

UObject* GameManagerObject()
{
    return GGameManager;
}

UObject* WeaponsManagerObject()
{
    return GWeaponsManager;
}

// The lookup is a template argument, so each use yields a plain function whose address fits the
// untyped slot. The const is cast away only for that; the entry must not be written through the
// result.
template <const Native* (*Find)(const char*)>
void* AsNativeLookup(const char* Name)
{
    return const_cast<Native*>(Find(Name));
}
} // namespace

void InstallGameHooks()
{
    FGameHooks& Hooks = GGameHooks;
    Hooks.StartSingletons = &StartGameSingletons;
    Hooks.StartGameManager = &KvGameCreateGameManager;
    Hooks.SerializeSingletons = &SerializeGameSingletons;
    Hooks.DestroySingletons = &DestroyGameSingletons;
    Hooks.TickStart = &TickVoiceEngine;
    Hooks.MissionGameClass = &MissionGameClass;
    Hooks.InGameMenusLoaded = &InGameMenusLoaded;
    Hooks.KeepCampaignState = &KvKeepCampaignState;
    Hooks.GameSaved = &GameSaved;
    Hooks.GameLoaded = &GameLoaded;
    Hooks.StartImpactPools = &InitAllWallHit;
    Hooks.EmptyImpactPools = &EmptyWallHitPools;
    Hooks.MenusTakeInput = &MenusTakeInput;
    Hooks.LocalPlayerIdentity = &LocalPlayerIdentity;
    Hooks.NextButtonScheme = &NextButtonScheme;
    Hooks.GameManager = &GameManagerObject;
    Hooks.WeaponsManager = &WeaponsManagerObject;
    Hooks.MenuNativeLookup = &AsNativeLookup<&FindEngineUKvZolvaInteractionNative>;
    // The collector visits the pools from the first collection on.
    GSerializeAllHit = &SerializeAllHit;
}
