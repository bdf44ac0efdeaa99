/*
 * Defines the four VU1 environment blocks and writes the frame-wide fog and depth words into each
 * one, at the offset that block's layout gives them.
 */
#include "ps2render/XnVU1Env.h"

#include <cstring>

alignas(16) BYTE VU1StaticMeshEnv[VU1_STATIC_MESH_ENV_BYTES];
alignas(16) BYTE VU1BSPEnv[VU1_BSP_ENV_BYTES];
alignas(16) BYTE VU1TerrainEnv[VU1_TERRAIN_ENV_BYTES];
alignas(16) BYTE VU1ParticlesEnv[VU1_PARTICLES_ENV_BYTES];

namespace
{
struct FFogPlace
{
    BYTE* Block;
    INT Offset;
};
// The BSP block takes the static-mesh offset because the two share a layout. Both fog setters walk
// this table, so one entry serves both.
const FFogPlace FogPlaces[] = {{VU1StaticMeshEnv, ENV_FOG_STATIC_MESH},
                               {VU1BSPEnv, ENV_FOG_STATIC_MESH},
                               {VU1TerrainEnv, ENV_FOG_TERRAIN},
                               {VU1ParticlesEnv, ENV_FOG_PARTICLES}};
} // namespace

void SetEnvFogScale(FLOAT Scale)
{
    for (const FFogPlace& P : FogPlaces)
        SetEnvFloat(P.Block, P.Offset, Scale);
}

void SetEnvFog(FLOAT Scale, FLOAT Start, FLOAT End)
{
    for (const FFogPlace& P : FogPlaces)
    {
        SetEnvFloat(P.Block, P.Offset, Scale);
        // Start and end follow the scale as consecutive floats: in the terrain block they lie at
        // 0x140, 0x144 and 0x148.
        SetEnvFloat(P.Block, P.Offset + 4, Start);
        SetEnvFloat(P.Block, P.Offset + 8, End);
    }
}

void SetEnvDepthScale(FLOAT Scale)
{
    SetEnvFloat(VU1StaticMeshEnv, ENV_DEPTH_STATIC_MESH, Scale);
    SetEnvFloat(VU1BSPEnv, ENV_DEPTH_STATIC_MESH, Scale);
    SetEnvFloat(VU1TerrainEnv, ENV_DEPTH_TERRAIN, Scale);
    SetEnvFloat(VU1ParticlesEnv, ENV_DEPTH_PARTICLES, Scale);
}
