// Convex volumes: primitives holding a convex set of faces, loaded from
// packages, that answer their render box and whether a point is inside
// them under a transform.
#pragma once

#include "core/XnMathArchive.h"
#include "physics/XnPrim.h"

// A face: its plane in the volume's own space (a point with positive
// PlaneDot is outside) and its polygon.
struct FConvexVolumeFace
{
    FPlane Plane{0, 0, 0, 0};
    TArray<FVector> Vertices;
};

// An edge of the shape: the two faces it joins, then for each of them the
// index of the edge's vertex in that face's vertex list.
struct FConvexVolumeEdge
{
    DWORD Words[4] = {0, 0, 0, 0};

    DWORD Face(INT k) const { return Words[k]; }
    DWORD Vertex(INT k) const { return Words[2 + k]; }
};

FArchive& operator<<(FArchive& Ar, FConvexVolumeFace& F);
FArchive& operator<<(FArchive& Ar, FConvexVolumeEdge& E);

template <> struct TArchiveTag<FConvexVolumeFace> { static constexpr const char* Name = "FConvexVolumeFace"; };
template <> struct TArchiveTag<FConvexVolumeEdge> { static constexpr const char* Name = "FConvexVolumeEdge"; };
// A plane and an empty vertex count; four words.
template <> constexpr INT ArchiveStoredSize<FConvexVolumeFace>() { return 17; }
template <> constexpr INT ArchiveStoredSize<FConvexVolumeEdge>() { return 16; }

class UConvexVolume : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UConvexVolume, UPrimitive, 0, Engine)
public:
    TArray<FConvexVolumeFace> Faces;
    TArray<FConvexVolumeEdge> Edges;
    // The volume's bounds in its own space.
    FBox LocalBox{0};

    UConvexVolume() {}
    ~UConvexVolume() override { ConditionalDestroy(); }

    // The primitive part, the faces, the edges and the local box.
    void Serialize(FArchive& Ar) override;
    // The local box, whatever the owner.
    FBox GetRenderBoundingBox(const AActor*) override { return LocalBox; }

    // Whether Point lies on the inner side of every face placed by
    // LocalToWorld (on a face counts as inside; no faces: everywhere).
    UBOOL IsPointInside(FVector Point, const FMatrix& LocalToWorld) const;
};
