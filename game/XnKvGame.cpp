#include "game/XnKvGame.h"

#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UKvTexturesManager)
IMPLEMENT_CLASS(UKvHudTextures)
IMPLEMENT_CLASS(UKvTrainingTextures)
IMPLEMENT_CLASS(UKvPreloadClass)

UKvWeaponsManager* GWeaponsManager = nullptr;
UKvHudTextures* GHudTextures = nullptr;
UKvTrainingTextures* GTrainingTextures = nullptr;
INT GSignedInLive = 0;
INT Engine_IndexofVoice = 0;
UClass* GPreloadClass = nullptr;

void UKvTexturesManager::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    SerializeRecordRef(Ar, Texture);
}
