// Particles and soft bodies on VU1. Particles are not precached: an emitter
// carves a run of patches (console/Vu1ParticlePatch.h) out of the frame's
// DMA memory, fills them and draws them with the particle program under its
// draw style's blend. A soft body's render mesh is converted again in place
// before each draw.
#pragma once

#include "core/XnAnsi.h"

class UKvSoftBody;

// A run of particle patches: how many, the deferred renderer's block that
// holds them and the first.
struct FVU1ParticleData
{
    INT NumPatches;
    INT Block;
    BYTE* FirstPatch;
};

// Byte offsets of the particle block's fields (VU1ParticlesEnv, 176 bytes:
// a cnt tag unpacking qwords 1-9 to VU1 0-8, the last qword setting the
// patches' double buffer and running the program).
enum EVU1ParticlesEnv
{
    PARTICLE_ENV_LOCAL_TO_CAMERA = 0x10,
    PARTICLE_ENV_TAG = 0x50,
    PARTICLE_ENV_CENTRE = 0x60,
    PARTICLE_ENV_ITEM = 0x6C,     // 5 sprites, 3 lines
    PARTICLE_ENV_SCALE = 0x70,    // 16 x the projection scale, twice
    PARTICLE_ENV_ADDITIVE = 0x7C, // 1 for styles 3, 5 and 6
    PARTICLE_ENV_TEXTURE_SCALE = 0x80, // U, V; 1.0; the projection scale
    PARTICLE_ENV_LAST_QWORD = 0xA0,
};

// Reserves ceil(Count x VerticesPerItem / 64) patches in the current
// deferred renderer, writes each one's tag qword (cnt, QWC 194, unpacking
// its 193 data qwords to the top; the last one a ret) and closing qword
// (MSCNT), and fills Out (may be null). Answers the first patch; null, with
// nothing reserved, when the count or the vertices per item are 0 or below
// or the renderer has no room.
BYTE* AllocatePS2ParticlePatches(INT Count, INT VerticesPerItem, FVU1ParticleData* Out);

// Converts the soft body's render mesh again in place (the static-mesh
// precache reusing its blocks); nothing without a render mesh.
void PreCachePS2SoftBody(UKvSoftBody* SoftBody);
