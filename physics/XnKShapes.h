// The shape lists of a mesh's physics properties: spheres, cylinders, boxes
// and convex hulls, each placed by its transform.
#pragma once

#include "core/XnMathArchive.h"

struct FKSphereElem
{
    FMatrix TM = FMatrix::Identity;
    FLOAT Radius = 0.0f;
};

struct FKCylinderElem
{
    FMatrix TM = FMatrix::Identity;
    FLOAT Radius = 0.0f;
    FLOAT Height = 0.0f;
};

struct FKBoxElem
{
    FMatrix TM = FMatrix::Identity;
    FLOAT X = 0.0f, Y = 0.0f, Z = 0.0f;
};

struct FKConvexElem
{
    FMatrix TM = FMatrix::Identity;
    TArray<FVector> VertexData;
    TArray<FPlane> PlaneData; // built from the vertices, never stored
};

FArchive& operator<<(FArchive& Ar, FKSphereElem& E);
FArchive& operator<<(FArchive& Ar, FKCylinderElem& E);
FArchive& operator<<(FArchive& Ar, FKBoxElem& E);
FArchive& operator<<(FArchive& Ar, FKConvexElem& E);

template <> struct TArchiveTag<FKSphereElem> { static constexpr const char* Name = "FKSphereElem"; };
template <> struct TArchiveTag<FKCylinderElem> { static constexpr const char* Name = "FKCylinderElem"; };
template <> struct TArchiveTag<FKBoxElem> { static constexpr const char* Name = "FKBoxElem"; };
template <> struct TArchiveTag<FKConvexElem> { static constexpr const char* Name = "FKConvexElem"; };
