// The game's special volumes: the switchable blocking volume, the
// multi-purpose volume and the sound volume. Least forms until their code
// lands: the sound volume's ambience lists, which the audio bridge plays.
#pragma once

#include "world/XnEngineClasses.h"

class USound;

class AKvBlockingVolume : public ABlockingVolume
{
    DECLARE_ENGINE_CLASS(AKvBlockingVolume, ABlockingVolume, 0, KvEngine)
public:
    AKvBlockingVolume() {}
};

class AKvMultiPurposeVolume : public AVolume
{
    DECLARE_ENGINE_CLASS(AKvMultiPurposeVolume, AVolume, 0, Engine)
public:
    AKvMultiPurposeVolume() {}
};

// A volume with its own ambience lists (plain and alternate).
class AKvSoundVolume : public AVolume
{
    DECLARE_ENGINE_CLASS(AKvSoundVolume, AVolume, 0, KvGame)
public:
    TArrayNoInit<USound*> VolumeAmbience;
    TArrayNoInit<USound*> VolumeAmbienceAlternate;
    AKvSoundVolume() {}
    void Destroy() override;
};
