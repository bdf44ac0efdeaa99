// Per-vertex records of the stored vertex-stream objects, and the projector
// references of actors.
#pragma once

#include "core/XnMathArchive.h"
#include "render/projectors/FProjectorRenderInfo.h"

// Position, normal and four words of texture data (40 bytes stored).
struct FPosNormTexData
{
    FVector Position;
    FVector Normal;
    FLOAT TexData[4];
};

// A second texture-coordinate pair (8 bytes stored).
struct FUV2Data
{
    FLOAT U, V;
};

// One entry of a colour stream: four bytes stored in their memory order.
struct FColorHack
{
    BYTE Bytes[4];
};

// Two vectors and five 32-bit values (44 bytes stored).
struct FUntransformedVertex
{
    FVector Position;
    FVector Normal;
    DWORD Values[5];
};

// Two vectors and ten 32-bit values (64 bytes stored).
struct FSkinVertex
{
    FVector Position;
    FVector Normal;
    DWORD Values[10];
};

// A reference from an actor, terrain or model element to a shared projection.
// Only the element count is ever stored; archives that neither load nor save
// see the references of each live projection.
struct FProjectorRelativeRenderInfo
{
    FProjectorRenderInfo* RenderInfo = nullptr;
    FVector RelativeLocation{0, 0, 0};
    FRotator RelativeRotation{0, 0, 0};
};

FArchive& operator<<(FArchive& Ar, FPosNormTexData& V);
FArchive& operator<<(FArchive& Ar, FUV2Data& V);
FArchive& operator<<(FArchive& Ar, FColorHack& V);
FArchive& operator<<(FArchive& Ar, FUntransformedVertex& V);
FArchive& operator<<(FArchive& Ar, FSkinVertex& V);
FArchive& operator<<(FArchive& Ar, FProjectorRelativeRenderInfo& P);

template <> struct TArchiveTag<FPosNormTexData> { static constexpr const char* Name = "FPosNormTexData"; };
template <> struct TArchiveTag<FUV2Data> { static constexpr const char* Name = "FUV2Data"; };
template <> struct TArchiveTag<FColorHack> { static constexpr const char* Name = "FColorHack"; };
template <> struct TArchiveTag<FUntransformedVertex> { static constexpr const char* Name = "FUntransformedVertex"; };
template <> struct TArchiveTag<FSkinVertex> { static constexpr const char* Name = "FSkinVertex"; };
template <> struct TArchiveTag<FProjectorRelativeRenderInfo> { static constexpr const char* Name = "FProjectorRelativeRenderInfo"; };
// Stored sizes: a loaded count needing more bytes than are left is refused.
template <> constexpr INT ArchiveStoredSize<FPosNormTexData>() { return 40; }
template <> constexpr INT ArchiveStoredSize<FUV2Data>() { return 8; }
template <> constexpr INT ArchiveStoredSize<FColorHack>() { return 4; }
template <> constexpr INT ArchiveStoredSize<FUntransformedVertex>() { return 44; }
template <> constexpr INT ArchiveStoredSize<FSkinVertex>() { return 64; }
