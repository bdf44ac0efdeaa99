// Static meshes on VU1: the conversion of a loaded mesh's strip sections
// into VU1 patches, and an instance's colour chain that carries its baked
// lighting into them.
#pragma once

#include "core/XnAnsi.h"

class UStaticMesh;
class UStaticMeshInstance;

// While set, a precache rewrites the section blocks that already exist and
// frees nothing of the mesh (meshes rebuilt at run time).
extern BYTE g_bNeedReusePS2Data;

// Converts every strip section with primitives into one block (tagged
// "StaticMesh PS2Data": the patch count in its first word, the patches from
// qword 1): the strip is cut into patches of at most 32 vertices and 46
// positions (each starting at an even position, three or four positions
// before the previous one ended); positions that belong to no triangle are
// left out. A section that already has its block keeps it (unless reusing);
// one whose strip leaves the index buffer or indexes past the vertices gets
// none, with a warning naming the mesh and the section. Then the copies the
// device keeps are dropped from main memory: the source triangles and the
// wireframe; unless reusing, the indices and UVs; an OnlyForRender mesh also
// its collision data, second colours and (unless reusing) vertices. The
// vertex stream's revision becomes the vertex count.
void PreCachePS2StaticMesh(UStaticMesh* Mesh);

// (Re)builds the instance's colour chain (PS2LightingData): a table of one
// 32-bit address per section (rounded up to whole qwords), then per section
// its patches' colour calls (a call tag into the patch whose data are one
// RGBA word per vertex slot: the mesh's colour when UseVertexColor is set,
// plus the instance's lit colour while it has one, each channel at most
// 240, alpha 255) and a ret qword. A section without PS2 data has its ret
// qword alone.
void PreCachePS2StaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance);
