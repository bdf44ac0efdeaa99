#include "game/objects/XnKvVolumes.h"

IMPLEMENT_CLASS(AKvBlockingVolume)
IMPLEMENT_CLASS(AKvMultiPurposeVolume)
IMPLEMENT_CLASS(AKvSoundVolume)

void AKvSoundVolume::Destroy()
{
    VolumeAmbience.Empty();
    VolumeAmbienceAlternate.Empty();
    AVolume::Destroy();
}
