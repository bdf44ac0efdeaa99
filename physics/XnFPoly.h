// The editable convex polygon and the named coordinate frame stored beside
// it, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnName.h"
#include "core/XnString.h"

class UObject;

inline constexpr INT FPOLY_MAX_VERTICES = 16;

struct FPoly
{
    FVector Base{0, 0, 0};
    FVector Normal{0, 0, 0};
    FVector TextureU{0, 0, 0};
    FVector TextureV{0, 0, 0};
    FVector Vertex[FPOLY_MAX_VERTICES];
    DWORD PolyFlags = 0;
    UObject* Actor = nullptr;
    UObject* Material = nullptr;
    FName ItemName;
    INT NumVertices = 0;
    INT iLink = -1;
    INT iBrushPoly = -1;
    FLOAT LightMapScale = 32.0f;
    SBYTE FloorIndexDown = -1;
    SBYTE FloorIndexUp = -1;
    BYTE CircumstantialType = 0;
    BYTE bCircumstantial = 0;
};

// A named coordinate frame of a static mesh.
struct FTags
{
    FCoords Coords;
    FString Name;
};

// A stored vertex count outside 0 to 16 fails the load (both error flags)
// and leaves the polygon's vertices untouched.
FArchive& operator<<(FArchive& Ar, FPoly& Poly);
FArchive& operator<<(FArchive& Ar, FTags& Tags);

template <> struct TArchiveTag<FPoly> { static constexpr const char* Name = "FPoly"; };
// Vertex count, four vectors, flags and two indices at the least (names and
// references may take nothing).
template <> constexpr INT ArchiveStoredSize<FPoly>() { return 55; }
template <> constexpr INT ArchiveStoredSize<FTags>() { return 49; }
template <> struct TArchiveTag<FTags> { static constexpr const char* Name = "FTags"; };
