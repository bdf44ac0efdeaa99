/*
 * Switches a blocking volume's collision flags for script, and releases a sound volume's ambience
 * lists when that volume is destroyed.
 */
#include "game/objects/XnKvVolumes.h"

#include "game/XnKvNatives.h"

IMPLEMENT_CLASS(AKvBlockingVolume)
IMPLEMENT_CLASS(AKvMultiPurposeVolume)
IMPLEMENT_CLASS(AKvSoundVolume)

XN_GAME_NATIVE(AKvBlockingVolume, EnableCollision)

void AKvBlockingVolume::EnableCollision(UBOOL bEnable)
{
    bWorldGeometry = bEnable ? 1 : 0;
    bBlockActors = bEnable ? m_bEnabledBlockActors : 0;
    bBlockPlayers = bEnable ? m_bEnabledBlockPlayers : 0;
}

void AKvBlockingVolume::execEnableCollision(FFrame& Stack, void*)
{
    // The argument has to be read off the script stack before P_FINISH closes the list.
    P_GET_UBOOL(bEnable);
    P_FINISH;
    EnableCollision(bEnable);
}

void AKvSoundVolume::Destroy()
{
    VolumeAmbience.Empty();
    VolumeAmbienceAlternate.Empty();
    AVolume::Destroy();
}
