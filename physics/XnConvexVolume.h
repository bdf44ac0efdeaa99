// The stored faces and edges of convex volumes.
#pragma once

#include "core/XnMathArchive.h"

struct FConvexVolumeFace
{
    FPlane Plane{0, 0, 0, 0};
    TArray<FVector> Vertices;
};

// Four words that only the volume's own code gives meaning.
struct FConvexVolumeEdge
{
    DWORD Words[4] = {0, 0, 0, 0};
};

FArchive& operator<<(FArchive& Ar, FConvexVolumeFace& F);
FArchive& operator<<(FArchive& Ar, FConvexVolumeEdge& E);

template <> struct TArchiveTag<FConvexVolumeFace> { static constexpr const char* Name = "FConvexVolumeFace"; };
template <> struct TArchiveTag<FConvexVolumeEdge> { static constexpr const char* Name = "FConvexVolumeEdge"; };
