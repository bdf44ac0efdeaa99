#include "game/XnKvGame.h"

#include "core/XnStandIns.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UKvGameOptions)
IMPLEMENT_CLASS(UKvMissionDescription)
IMPLEMENT_CLASS(UKvTexturesManager)
IMPLEMENT_CLASS(UKvHudTextures)
IMPLEMENT_CLASS(UKvTrainingTextures)
IMPLEMENT_CLASS(UKvAbstractGameManager)
IMPLEMENT_CLASS(UKvGameManager)
IMPLEMENT_CLASS(UKvPreloadClass)

UKvGameOptions* GGameOptions = nullptr;
UKvMissionDescription* GKvMissionDescription = nullptr;
UKvWeaponsManager* GWeaponsManager = nullptr;
UKvHudTextures* GHudTextures = nullptr;
UKvTrainingTextures* GTrainingTextures = nullptr;
UKvGameManager* GGameManager = nullptr;
INT GSignedInLive = 0;
INT Engine_IndexofVoice = 0;
UClass* GPreloadClass = nullptr;

FArchive& operator<<(FArchive& Ar, UKvGameOptions& Options)
{
    for (FStringNoInit& Text : Options.OptionTexts)
        Ar << Text;
    for (FStringNoInit& Text : Options.FirstOptionList)
        Ar << Text;
    for (FStringNoInit& Text : Options.SecondOptionList)
        Ar << Text;
    return Ar << Options.LastOptionText << Options.m_bInvertLook << Options.m_HorizontalSensitivity
              << Options.m_VerticalSensitivity;
}

void UKvGameManager::NotifyGameSaved()
{
    RecordStandInCall("UKvGameManager::NotifyGameSaved", this);
}

void UKvGameManager::NotifyGameLoaded()
{
    RecordStandInCall("UKvGameManager::NotifyGameLoaded", this);
}

void UKvTexturesManager::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    SerializeRecordRef(Ar, Texture);
}

void KvGameCreateGameManager()
{
    if (!GGameManager)
        GGameManager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
}
