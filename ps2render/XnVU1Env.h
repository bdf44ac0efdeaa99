// The VU1 environment blocks: per-draw constants that travel to VU1 data
// memory ahead of the geometry packets. This file holds the blocks and the
// words the frame and the render state write: distance fog (scale, start,
// end), the depth scale, the BSP block's fog colour.
#pragma once

#include "core/XnAnsi.h"

enum
{
    VU1_STATIC_MESH_ENV_BYTES = 816,
    VU1_BSP_ENV_BYTES = 816,
    VU1_TERRAIN_ENV_BYTES = 352,
    VU1_PARTICLES_ENV_BYTES = 176,
    // Byte offsets of the fog words (scale, start, end follow each other).
    ENV_FOG_STATIC_MESH = 0x110,
    ENV_FOG_TERRAIN = 0x140,
    ENV_FOG_PARTICLES = 0x90,
    // Byte offsets of the depth scale.
    ENV_DEPTH_STATIC_MESH = 0x138,
    ENV_DEPTH_TERRAIN = 0xA8,
    ENV_DEPTH_PARTICLES = 0x78,
    // The BSP block's fog colour: R, G, B as integers.
    ENV_BSP_FOG_COLOUR = 0x2A0,
};

// The static-mesh block's layout, also the BSP block's
// (ps2render/geometry/XnVU1StaticMeshEnv.h).
using FVU1StaticMeshEnv = BYTE[VU1_STATIC_MESH_ENV_BYTES];

alignas(16) extern BYTE VU1StaticMeshEnv[VU1_STATIC_MESH_ENV_BYTES];
alignas(16) extern BYTE VU1BSPEnv[VU1_BSP_ENV_BYTES];
alignas(16) extern BYTE VU1TerrainEnv[VU1_TERRAIN_ENV_BYTES];
alignas(16) extern BYTE VU1ParticlesEnv[VU1_PARTICLES_ENV_BYTES];

// A float or integer word of a block.
inline void SetEnvFloat(BYTE* Block, INT Offset, FLOAT Value)
{
    __builtin_memcpy(Block + Offset, &Value, 4);
}
inline FLOAT GetEnvFloat(const BYTE* Block, INT Offset)
{
    FLOAT Value;
    __builtin_memcpy(&Value, Block + Offset, 4);
    return Value;
}
inline void SetEnvInt(BYTE* Block, INT Offset, INT Value)
{
    __builtin_memcpy(Block + Offset, &Value, 4);
}
inline INT GetEnvInt(const BYTE* Block, INT Offset)
{
    INT Value;
    __builtin_memcpy(&Value, Block + Offset, 4);
    return Value;
}

// The fog scale into the four blocks' fog-scale words.
void SetEnvFogScale(FLOAT Scale);
// Scale, start and end into the four blocks' fog words.
void SetEnvFog(FLOAT Scale, FLOAT Start, FLOAT End);
// The depth scale into the static-mesh, BSP, terrain and particle blocks.
void SetEnvDepthScale(FLOAT Scale);
