// Navigation points: what a new or moved point tells the level.
#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

void ANavigationPoint::Destroy()
{
    AActor::Destroy();
}

// The point's paths, and so the level's network, are out of date.
void ANavigationPoint::Spawned()
{
    if (Level)
        Level->bPathsRebuilt = 0;
    bPathsDirty = 1;
}

void ANavigationPoint::PostEditMove()
{
    Spawned();
}
