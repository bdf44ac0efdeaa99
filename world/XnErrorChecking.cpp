// The editor's error checks. The game keeps one: a zone forgets the light
// projectors that are gone.
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

void AActor::CheckForErrors() {}
void ABrush::CheckForErrors() {}
void ANote::CheckForErrors() {}
void AKvActionSpot::CheckForErrors() {}
void ANavigationPoint::CheckForErrors() {}
void ALevelInfo::CheckForErrors() {}

void AZoneInfo::CheckForErrors()
{
    // A light projector is an actor: its entry is read as one.
    for (INT i = 0; i < LightProjectors.Num();)
    {
        const AActor* Projector = reinterpret_cast<const AActor*>(LightProjectors(i));
        if (!Projector || Projector->bDeleteMe)
            LightProjectors.Remove(i);
        else
            i++;
    }
}
