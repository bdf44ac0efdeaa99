#include "game/objects/XnKvDeploymentZone.h"

#include "game/pawns/XnKvPawn.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvDeploymentZone)
IMPLEMENT_CLASS(AKvDZoneCircle)
IMPLEMENT_CLASS(AKvDZonePath)
IMPLEMENT_CLASS(AKvDZonePoint)
IMPLEMENT_CLASS(AKvDZoneRandomPoints)
IMPLEMENT_CLASS(AKvDZoneRectangle)
IMPLEMENT_CLASS(AKvDZoneWave)
IMPLEMENT_CLASS(AKvDZonePathNode)
IMPLEMENT_CLASS(AKvDZoneRandomPointNode)

UBOOL AKvDeploymentZone::HavePlaceForPawnAt(FVector& Location)
{
    // The box of a terrorist as its class makes it.
    const AKvTerrorist* Terrorist = (const AKvTerrorist*)AKvTerrorist::StaticClass()->GetDefaultObject();
    const FVector Extent(Terrorist->CollisionRadius, Terrorist->CollisionRadius, Terrorist->CollisionHeight);
    return XLevel->FindSpot(Extent, Location, 0, nullptr);
}
