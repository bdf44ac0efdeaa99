// The collision data of a static mesh: its triangles with their edge planes
// and the tree over them.
#pragma once

#include "core/XnMathArchive.h"

struct FStaticMeshCollisionTriangle
{
    FPlane Planes[4];
    _WORD VertexIndices[3] = {0, 0, 0};
    BYTE MaterialIndex = 0;
};

struct FStaticMeshCollisionNode
{
    _WORD TriangleIndex = 0;
    _WORD CoplanarIndex = 0;
    _WORD ChildIndices[2] = {0, 0};
    FBox BoundingBox{0};
};

// The indices are stored as compact indices; values too wide for their
// fields keep their low bits (material index 256 loads as 0).
FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionTriangle& T);
FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionNode& N);

template <> struct TArchiveTag<FStaticMeshCollisionTriangle> { static constexpr const char* Name = "FStaticMeshCollisionTriangle"; };
template <> struct TArchiveTag<FStaticMeshCollisionNode> { static constexpr const char* Name = "FStaticMeshCollisionNode"; };
