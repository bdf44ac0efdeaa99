// What terrain asks of the render device: its sector packets and their
// drawing. Least forms until the device's terrain packets land: a sector's
// block holds only its counter word; the calls are recorded.
#pragma once

#include <vector>

#include "core/CoreTypes.h"

class UTerrainSector;

// The block the device keeps for a sector.
struct FPS2TerrainData
{
    DWORD Counter; // reset before each draw of the sector
    UTerrainSector* Sector;
};

// Builds the sector's block into its DeviceData (freeing an earlier one),
// then empties the sector's indices; after the terrain's last sector it
// empties the terrain's render data the device no longer needs (quad
// normals, vertex streams, both vertex colour lists, legacy heights).
void PreCachePS2Terrain(UTerrainSector* Sector);
// Frees a block PreCachePS2Terrain made; null is ignored.
void FreePS2Terrain(void* DeviceData);
inline void ResetPS2TerrainCounter(void* DeviceData) { ((FPS2TerrainData*)DeviceData)->Counter = 0; }

// Draws one precached sector for one layer.
void PSX2Render_RenderTerrainSector(void* DeviceData, INT Layer, INT VerticesX, INT VerticesY, INT FirstColumn,
                                    INT FirstRow, INT First, INT Unused);

// One recorded draw.
struct FPS2TerrainDraw
{
    void* DeviceData;
    INT Layer, VerticesX, VerticesY, FirstColumn, FirstRow, First;
};
// The draws of the frame being built (emptied when the device locks the
// next) or since a test last cleared it; the sectors precached since a test
// last cleared it.
extern std::vector<FPS2TerrainDraw> GPS2TerrainDraws;
extern std::vector<UTerrainSector*> GPS2TerrainPrecaches;
