// Records of the static mesh: vertices, texture-coordinate streams, render
// sections, lighting and the source triangles, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "render/XnRenderInterface.h"

class UObject;
class UMaterial;

inline constexpr INT STATICMESH_MAX_UVS = 8;

struct FStaticMeshVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
};

// Positions and normals of a static mesh's vertices.
class FStaticMeshVertexStream : public TArrayVertexStream<FStaticMeshVertex>
{
public:
    // Position and normal, three floats each.
    INT GetComponents(FVertexComponent* Components) override;
};

// One material slot of a static mesh.
struct FStaticMeshMaterial
{
    UMaterial* Material = nullptr;
    UBOOL EnableCollision = 1;
};

struct FStaticMeshUV
{
    FLOAT U = 0.0f, V = 0.0f;
};

class FStaticMeshUVStream : public TArrayVertexStream<FStaticMeshUV>
{
public:
    INT CoordinateIndex = 0;

    // One pair of floats in texture coordinate CoordinateIndex.
    INT GetComponents(FVertexComponent* Components) override;
};

struct FStaticMeshSection
{
    void* PS2Data = nullptr; // the device's packet block; never stored
    INT IsStrip = 0;
    _WORD FirstIndex = 0;
    _WORD MinVertexIndex = 0xFFFF;
    _WORD MaxVertexIndex = 0xFFFF;
    _WORD NumTriangles = 0;
    _WORD NumPrimitives = 0;
};

struct FStaticMeshLightInfo
{
    UObject* LightActor = nullptr;
    TArray<BYTE> VisibilityBits;
    INT Value = 0;
};

// A source triangle: up to eight texture-coordinate channels per corner.
struct FStaticMeshTriangle
{
    FVector Vertices[3];
    FStaticMeshUV UVs[3][STATICMESH_MAX_UVS];
    FColor Colors[3];
    INT MaterialIndex = 0;
    DWORD SmoothingMask = 0;
    INT NumUVs = 0;
};

FArchive& operator<<(FArchive& Ar, FStaticMeshVertex& V);
FArchive& operator<<(FArchive& Ar, FStaticMeshUV& UV);
FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S);
FArchive& operator<<(FArchive& Ar, FStaticMeshSection& S);
FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L);
// Positions, the channel count, each channel's three corners, the colours,
// the material index and the smoothing mask. A stored channel count outside
// 0 to 8 fails the load (both error flags).
FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T);

template <> struct TArchiveTag<FStaticMeshVertex> { static constexpr const char* Name = "FStaticMeshVertex"; };
template <> struct TArchiveTag<FStaticMeshUV> { static constexpr const char* Name = "FStaticMeshUV"; };
template <> struct TArchiveTag<FStaticMeshUVStream> { static constexpr const char* Name = "FStaticMeshUVStream"; };
template <> struct TArchiveTag<FStaticMeshSection> { static constexpr const char* Name = "FStaticMeshSection"; };
template <> struct TArchiveTag<FStaticMeshLightInfo> { static constexpr const char* Name = "FStaticMeshLightInfo"; };
template <> struct TArchiveTag<FStaticMeshTriangle> { static constexpr const char* Name = "FStaticMeshTriangle"; };
template <> constexpr INT ArchiveStoredSize<FStaticMeshTriangle>() { return 60; }
