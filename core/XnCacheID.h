// Render cache ids: 64-bit keys of the render device's caches. The low byte
// tells the resource's kind; the rest is one running counter shared by every
// kind, so no two resources of a run share an id.
#pragma once

#include "core/CoreTypes.h"

enum ECacheIDBase : BYTE
{
    CID_RenderTexture = 0xE0, // light-map and other plain textures
    CID_RenderVertices = 0xE1, // vertex streams
    CID_RenderIndices = 0xE2, // index buffers
};

// The counter behind MakeCacheID; 0 at start-up (the global-variable snapshot
// puts it back on a restart in place).
extern DWORD GCacheIndex;

// (counter << 8) + Base, then the counter moves on: the first id after
// start-up is Base itself.
inline QWORD MakeCacheID(ECacheIDBase Base)
{
    return ((QWORD)GCacheIndex++ << 8) + (QWORD)Base;
}
