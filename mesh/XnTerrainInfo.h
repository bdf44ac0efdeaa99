// The terrain actor in the least form the level's collision queries need
// until the terrain code lands: a flat terrain, its surface the horizontal
// plane through the actor's Location, facing up, everywhere.
#pragma once

#include "world/XnEngineClasses.h"

struct FCheckResult;

class ATerrainInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(ATerrainInfo, AInfo, 0, Engine)

public:
    ATerrainInfo() {}

    // A line or swept box moving down through the surface (raised by
    // Extent.Z) hits it: 0, with the exact Time, the Location and the
    // normal (0, 0, 1).
    UBOOL LineCheck(FCheckResult& Result, FVector End, FVector Start, FVector Extent, INT ExtraNodeFlags);
    // The box as a vertical sweep from Location + (0, 0, Extent.Z) down to
    // Location - (0, 0, Extent.Z); the hit's Location raised by Extent.Z.
    UBOOL PointCheck(FCheckResult& Result, FVector Location, FVector Extent, INT ExtraNodeFlags);
};
