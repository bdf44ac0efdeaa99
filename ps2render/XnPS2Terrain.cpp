/*
 * Keeps one heap block per terrain sector and logs the sectors precached and drawn. The block
 * travels as an untyped pointer in the sector's DeviceData, which a draw hands back unchanged.
 */
#include "ps2render/XnPS2Terrain.h"

#include "mesh/XnTerrainInfo.h"

std::vector<FPS2TerrainDraw> GPS2TerrainDraws;
std::vector<UTerrainSector*> GPS2TerrainPrecaches;

void PreCachePS2Terrain(UTerrainSector* Sector)
{
    FreePS2Terrain(Sector->DeviceData);
    FPS2TerrainData* Data = (FPS2TerrainData*)appMalloc(sizeof(FPS2TerrainData), "TerrainDataPS2");
    Data->Counter = 0;
    Data->Sector = Sector;
    Sector->DeviceData = Data;
    GPS2TerrainPrecaches.push_back(Sector);
    Sector->SectorIndices.Indices.Empty();
    ATerrainInfo* Terrain = Sector->OwnerTerrain;
    // These arrays belong to the whole terrain, so they go with the sector that ends its list,
    // whichever order the sectors come in.
    if (Terrain && Terrain->TerrainSectors.Num() && Terrain->TerrainSectors.Last() == Sector)
    {
        Terrain->QuadNormals.Empty();
        Terrain->SectorVertexStreams.Empty();
        Terrain->GridVertexColors.Empty();
        Terrain->LegacyHeights.Empty();
        Terrain->SecondVertexColors.Empty();
    }
}

// The sector's pointer is not cleared here; the caller has to replace or drop it.
void FreePS2Terrain(void* DeviceData)
{
    if (DeviceData)
        appFree(DeviceData);
}

void PSX2Render_RenderTerrainSector(void* DeviceData, INT Layer, INT VerticesX, INT VerticesY, INT FirstColumn,
                                    INT FirstRow, INT First, INT)
{
    GPS2TerrainDraws.push_back({DeviceData, Layer, VerticesX, VerticesY, FirstColumn, FirstRow, First});
}
