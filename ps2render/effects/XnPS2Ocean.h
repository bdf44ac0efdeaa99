// The ocean: one environment block per ocean and frame for the VU1 ocean
// program, which lays a grid of cells over the ocean's area and shifts each
// corner's texture coordinate by the wave height of its entry in a 28 x 28
// field. The heights come from a small ripple simulation kept going by one
// random drop a frame.
#pragma once

#include "core/XnAnsi.h"

class AEOceanInfo;
class FLevelSceneNode;

enum
{
    OCEAN_GRID = 28,
    OCEAN_CELLS = OCEAN_GRID * OCEAN_GRID,
    VU1_OCEAN_ENV_BYTES = 3376,
    // Byte offsets of the block's fields.
    OCEAN_ENV_LOCAL_TO_CAMERA = 0x010,
    OCEAN_ENV_SIZES = 0x050,
    OCEAN_ENV_CENTRE = 0x060, // V (x, y, z), then the word Q
    OCEAN_ENV_CELLS = 0x070,
    OCEAN_ENV_VIEW = 0x080,
    OCEAN_ENV_FRAME = 0x090,
    OCEAN_ENV_COLOUR = 0x0A0,
    OCEAN_ENV_TEXTURE = 0x0B0,
    OCEAN_ENV_FIRST_TAG = 0x0C0,
    OCEAN_ENV_TEMPLATE = 0x0D0,
    OCEAN_ENV_HEIGHTS = 0x0E0,
    OCEAN_ENV_LAST_QWORD = 0xD20,
};

// The wave heights and velocities, 28 x 28 floats each, row-major (allocated
// "OceanBumpMap0" and "OceanBumpMap1" by the first ocean drawn, shared by
// every ocean for the rest of the run); the block.
extern FLOAT* g_pEnvBump0;
extern FLOAT* g_pEnvBump1;
alignas(16) extern BYTE VU1OceanEnv[VU1_OCEAN_ENV_BYTES];

// One step of the ripples on the wrapping grid: every velocity pulled
// towards the weighted mean of its neighbours (diagonals 1/12, edges 1/6) by
// TimeStep / 20, then every height moved by its velocity and written into
// the block. Nothing before the first ocean is drawn.
void UpdateOceanPattern(FLOAT TimeStep);

// Draws one ocean on the one render interface.
void PSX2Render_RenderOcean(AEOceanInfo* Ocean, FLevelSceneNode* SceneNode);
