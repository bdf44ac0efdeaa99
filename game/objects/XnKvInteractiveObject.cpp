#include "game/objects/XnKvInteractiveObject.h"

IMPLEMENT_CLASS(AKvInteractiveObject)
IMPLEMENT_CLASS(AKvIActionObject)
IMPLEMENT_CLASS(AKvIOObject)
IMPLEMENT_CLASS(AKvIORotatingDoor)
IMPLEMENT_CLASS(AKvIOSound)
IMPLEMENT_CLASS(AKvDoor)

void AKvInteractiveObject::Destroy()
{
    DamageStates.Empty();
    AActor::Destroy();
}

FstDamageState* AKvInteractiveObject::CurrentState()
{
    return CurrentDamageState >= 0 && CurrentDamageState < DamageStates.Num() ? &DamageStates(CurrentDamageState)
                                                                             : nullptr;
}
