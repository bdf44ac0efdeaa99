#include "game/XnKvGame.h"

#include "sound/XnSound.h"

IMPLEMENT_CLASS(UKvPreloadClass)

UKvWeaponsManager* GWeaponsManager = nullptr;
INT GSignedInLive = 0;
INT Engine_IndexofVoice = 0;
UKvPreloadClass* GPreloadClass = nullptr;

namespace
{
// Sounds the menus and the handcuffs stop with: loaded quietly, null when
// missing or not a sound.
constexpr DWORD StopSoundLoadFlags = 0x4000002;

void FillStopSound(USound*& Field, const char* Path)
{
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
