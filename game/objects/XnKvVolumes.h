// The game's special volumes: the switchable blocking volume, the
// multi-purpose volume (its fields are script's; the volume's destructor
// frees its string) and the sound volume. Least form until its code lands:
// the sound volume's ambience lists, which the audio bridge plays.
#pragma once

#include "world/XnEngineClasses.h"

class USound;

// A blocking volume script switches on and off; switched on it blocks
// actors and players as its two flags say.
class AKvBlockingVolume : public ABlockingVolume
{
    DECLARE_ENGINE_CLASS(AKvBlockingVolume, ABlockingVolume, 0, KvEngine)
public:
    DWORD m_bEnabledBlockActors : 1;
    DWORD m_bEnabledBlockPlayers : 1;
    DWORD : 30;
    AKvBlockingVolume() {}

    // Writes the flags only: the collision hash is not touched.
    void EnableCollision(UBOOL bEnable);
    DECLARE_FUNCTION(execEnableCollision)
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
    const TArray<USound*>* GetVolumeAmbience(UBOOL bAlternate) override
    {
        return bAlternate ? &VolumeAmbienceAlternate : &VolumeAmbience;
    }
};
