/*
 * Registers the game's sound-related actor classes, empties their lists when they are destroyed,
 * and gives an interactive object's current damage state.
 */
#include "world/XnKvSoundActors.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(AKvPawn)
IMPLEMENT_CLASS(AKvSoundReplicationInfo)
IMPLEMENT_CLASS(AKvInteractiveObject)
IMPLEMENT_CLASS(AKvIOObject)
IMPLEMENT_CLASS(AKvIORotatingDoor)
IMPLEMENT_CLASS(AKvIOSound)
IMPLEMENT_CLASS(AKvSoundVolume)

void AKvPawn::StartLipSynch(USound* /*Sound*/)
{
    RecordStandInCall("StartLipSynch", this);
}

void AKvInteractiveObject::Destroy()
{
    DamageStates.Empty();
    AActor::Destroy();
}

FstDamageState* AKvInteractiveObject::CurrentState()
{
    // An index of -1 or past the end of the list gives null, so callers must test the answer.
    return CurrentDamageState >= 0 && CurrentDamageState < DamageStates.Num() ? &DamageStates(CurrentDamageState)
                                                                             : nullptr;
}

void AKvSoundVolume::Destroy()
{
    VolumeAmbience.Empty();
    VolumeAmbienceAlternate.Empty();
    AVolume::Destroy();
}
