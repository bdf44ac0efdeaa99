// The data of a particle patch: what an emitter's vertex stream writes and
// the VU1 particle program reads. A patch is 195 qwords: a DMA tag qword
// whose VIF codes unpack the next 193 qwords to the double-buffer top, the
// 193 data qwords, and a closing qword that runs the program on them.
//
// Data qword 0 holds the vertex count (1-64) in its word 0; vertex i takes
// the three data qwords from 1 + 3i: its position (x, y, z, 1.0 as floats,
// in the emitter's local space), its texture coordinates (S, T, 0, 0 as
// floats) and its colour (R, G, B, A as integers, halved: 128 full). A
// sprite is four vertices drawn as a triangle strip, a line particle two.
#pragma once

#include <cstring>

#include "console/BaseTypes.h"

enum
{
    VU1_PARTICLE_PATCH_QWORDS = 195,
    VU1_PARTICLE_PATCH_BYTES = VU1_PARTICLE_PATCH_QWORDS * 16,
    VU1_PARTICLE_DATA_QWORDS = 193,
    VU1_PARTICLE_PATCH_VERTICES = 64,
    VU1_PARTICLE_VERTEX_QWORDS = 3,
    // The patch tag's ids: go on with the next patch, or end the call.
    VU1_PARTICLE_TAG_CNT = 1,
    VU1_PARTICLE_TAG_RET = 6,
};

// One vertex as it lies in the data (48 bytes).
struct FVU1ParticleVertex
{
    FLOAT X, Y, Z, W;
    FLOAT S, T, Unused0, Unused1;
    INT R, G, B, A;
};
static_assert(sizeof(FVU1ParticleVertex) == VU1_PARTICLE_VERTEX_QWORDS * 16);

// The data of the patch at Patch (its tag qword): the count word, the
// vertices.
inline BYTE* Vu1ParticleData(BYTE* Patch)
{
    return Patch + 16;
}
inline void Vu1SetParticleCount(BYTE* Patch, INT Count)
{
    std::memcpy(Vu1ParticleData(Patch), &Count, 4);
}
inline FVU1ParticleVertex* Vu1ParticleVertices(BYTE* Patch)
{
    return reinterpret_cast<FVU1ParticleVertex*>(Vu1ParticleData(Patch) + 16);
}

// Vertex Index of the patch, written word by word (little-endian, as the
// unit reads it): the position, the texture coordinates and the four colour
// integers; the fourth word of the first two qwords is left as it is.
inline void Vu1SetParticleVertex(BYTE* Patch, INT Index, FLOAT X, FLOAT Y, FLOAT Z, FLOAT S, FLOAT T,
                                 const INT Colour[4])
{
    BYTE* const At = Vu1ParticleData(Patch) + 16 + (size_t)Index * VU1_PARTICLE_VERTEX_QWORDS * 16;
    const FLOAT Position[3] = {X, Y, Z}, Texture[2] = {S, T};
    std::memcpy(At, Position, 12);
    std::memcpy(At + 16, Texture, 8);
    std::memcpy(At + 32, Colour, 16);
}

// The DMA tag id of the patch (bits 28-30 of its tag): 1 continues with the
// next patch, 6 returns from the call.
inline void Vu1SetParticleTagId(BYTE* Patch, DWORD Id)
{
    DWORD Word;
    std::memcpy(&Word, Patch, 4);
    Word = (Word & ~(7u << 28)) | (Id & 7u) << 28;
    std::memcpy(Patch, &Word, 4);
}
