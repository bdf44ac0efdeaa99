// The terrain actor in the least form the level's collision queries and a
// saved game's reload need until the terrain code lands: a flat terrain, its
// surface the horizontal plane through the actor's Location, facing up,
// everywhere; its sectors and texture layers, which the render device caches.
#pragma once

#include "mesh/XnTerrain.h"
#include "world/XnEngineClasses.h"

struct FCheckResult;

// One sector of a terrain: the render device caches its vertices by their
// cache id.
class UTerrainSector : public UObject
{
    DECLARE_ENGINE_CLASS(UTerrainSector, UObject, 0, Engine)

public:
    FTerrainVertexStream Vertices;
    UTerrainSector() {}
};

// A texture layer of a terrain.
struct FTerrainLayer
{
    UTexture* Texture;
};

enum
{
    TERRAIN_LAYERS = 32,
};

class ATerrainInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(ATerrainInfo, AInfo, 0, Engine)

public:
    // Script code reaches these members by offset (start-up checks them).
    INT TerrainSectorSize;
    UTexture* TerrainMap;
    FVector TerrainScale;
    TArrayNoInit<UTerrainSector*> Sectors;
    FTerrainLayer Layers[TERRAIN_LAYERS];
    DWORD JustLoaded; // bit 0 (a script boolean)

    ATerrainInfo() {}
    // The sectors and layer textures are held natively: reported to the
    // collector.
    void Serialize(FArchive& Ar) override;

    // A line or swept box moving down through the surface (raised by
    // Extent.Z) hits it: 0, with the exact Time, the Location and the
    // normal (0, 0, 1).
    UBOOL LineCheck(FCheckResult& Result, FVector End, FVector Start, FVector Extent, INT ExtraNodeFlags);
    // The box as a vertical sweep from Location + (0, 0, Extent.Z) down to
    // Location - (0, 0, Extent.Z); the hit's Location raised by Extent.Z.
    UBOOL PointCheck(FCheckResult& Result, FVector Location, FVector Extent, INT ExtraNodeFlags);
};
