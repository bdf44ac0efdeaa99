// Terrain sectors on VU1: each sector packed once into a block of per-vertex
// heights, colours and layer alphas with a short DMA chain per layer; the
// terrain program rebuilds the grid from them. The terrain environment
// block's fields.
#pragma once

#include "core/XnAnsi.h"

class UTerrainSector;

// Byte offsets of the terrain block's fields (VU1TerrainEnv, 352 bytes: a cnt
// tag unpacking qwords 1-20 to VU1 0-19, the last qword setting the layers'
// double buffer and running the program).
enum EVU1TerrainEnv
{
    TERRAIN_ENV_LOCAL_TO_CAMERA = 0x10,
    TERRAIN_ENV_TEXTURE_MATRIX = 0x50,
    TERRAIN_ENV_CENTRE = 0x90,
    TERRAIN_ENV_SCALE = 0xA0,  // 16 x the projection scale, twice; the depth scale; 1.0
    TERRAIN_ENV_TEXTURE_SCALE = 0xB0, // U, V; 1.0; the projection scale
    TERRAIN_ENV_STRIP_TAG = 0xC0,
    TERRAIN_ENV_FAN_TAG = 0xD0,
    TERRAIN_ENV_PAN = 0xE0,
    TERRAIN_ENV_PLANES = 0xF0,
    TERRAIN_ENV_LAST_QWORD = 0x150,
    // The packed sector: a layer's header and chain sizes; the qwords a
    // layer's chain reserves.
    TERRAIN_LAYER_HEADER_BYTES = 48,
    TERRAIN_LAYER_CHAIN_BYTES = 112,
    TERRAIN_HEIGHT_BYTES = 176,
    TERRAIN_COLOUR_BYTES = 336,
    TERRAIN_LAYER_ALPHA_BYTES = 96,
    // The most vertices a sector's layer may take in VU1 memory (its heights
    // from 3 meet its colours at 84).
    TERRAIN_MAX_SECTOR_VERTICES = 81,
};

// While set, terrain draws nothing.
extern INT HideTerrain;

// Packs the sector into its DeviceData (freeing an earlier block; the
// allocator's tag "TerrainDataPS2", 256 x L + 512 bytes for L layers, L one
// more than the highest layer with an alpha map): per layer a header (rows,
// 0, 2 x columns | 0x8000, -, offset x and y as floats, columns, L, the
// texture origin u and v as floats) and a chain (ref tags unpacking the
// header to 0, the heights as unsigned 16-bit to 3, the colours as bytes to
// 84 and the layer's alphas through the write mask to 84, each relative to
// the top, then a ret with MSCNT), the heights, the colours (R, G, B halved,
// 255), the alphas halved. A layer without an alpha map has header words
// 0-7 only. No height map: no block. A sector of more than 81 vertices gets
// none, with a log line naming the terrain. Then the sector's indices are
// emptied; after the terrain's last sector its CPU-side vertex data too.
void PreCachePS2Terrain(UTerrainSector* Sector);
// Frees a block PreCachePS2Terrain made; null is ignored.
void FreePS2Terrain(void* DeviceData);
// Clears word 1 of the block (the terrain does before each draw of it).
inline void ResetPS2TerrainCounter(void* DeviceData)
{
    static_cast<DWORD*>(DeviceData)[1] = 0;
}

// Draws one layer of a packed sector through the render interface.
void PSX2Render_RenderTerrainSector(void* DeviceData, INT Layer, INT Columns, INT Rows, INT OffsetX, INT OffsetY,
                                    INT SetUp, INT FullTextureMatrix);
