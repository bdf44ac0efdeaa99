// Records of the BSP model: nodes, surfaces, vertex references, leaves, zone
// masks and the vertex sections the renderer draws, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnSArray.h"
#include "render/FProjectorRenderInfo.h"
#include "render/XnRenderInterface.h"

class UObject;

// A 128-bit zone mask: zone n is bit (n mod 32) of word n / 32.
struct FZoneBits
{
    DWORD Words[4] = {0, 0, 0, 0};

    UBOOL Contains(INT Zone) const { return (Words[Zone >> 5] >> (Zone & 31)) & 1u; }
    void Set(INT Zone) { Words[Zone >> 5] |= 1u << (Zone & 31); }
    BYTE GetByte(INT Index) const { return (BYTE)(Words[Index >> 2] >> ((Index & 3) * 8)); }
    void SetByte(INT Index, BYTE Value)
    {
        const DWORD Shift = (DWORD)(Index & 3) * 8;
        Words[Index >> 2] = (Words[Index >> 2] & ~(0xFFu << Shift)) | ((DWORD)Value << Shift);
    }
    bool operator==(const FZoneBits& Other) const
    {
        return Words[0] == Other.Words[0] && Words[1] == Other.Words[1] && Words[2] == Other.Words[2] &&
               Words[3] == Other.Words[3];
    }
};

// One projection attached to a node, with the node polygon clipped to it.
struct FBspNodeProjectorInfo
{
    FProjectorRenderInfo* RenderInfo = nullptr;
    TSArray<FVector> Vertices;
};

struct FBspNode
{
    FPlane Plane{0, 0, 0, 0};
    FZoneBits ZoneMask;
    INT iVertPool = 0;
    INT iSurf = 0;
    INT iBack = -1;
    INT iFront = -1;
    INT iPlane = -1;
    INT iCollisionBound = -1;
    INT iRenderBound = -1;
    INT iSection = -1;
    INT iFirstVertex = -1;
    INT iLightMap = -1;
    INT iLeaf[2] = {-1, -1};
    FSphere ExclusiveSphereBound;
    BYTE iZone[2] = {0, 0};
    BYTE NumVertices = 0;
    BYTE NodeFlags = 0;
    TSArray<FBspNodeProjectorInfo> Projectors; // run time only
    void* RenderPacket = nullptr;              // run time only
};

struct FBspSurf
{
    UObject* Material = nullptr;
    DWORD PolyFlags = 0;
    INT pBase = 0;
    INT vNormal = 0;
    INT vTextureU = 0;
    INT vTextureV = 0;
    INT iBrushPoly = -1;
    UObject* Actor = nullptr;
    TSArray<INT> Nodes; // rebuilt after loading, never stored
    FPlane Plane{0, 0, 0, 0};
    FLOAT LightMapScale = 0.0f;
    SBYTE FloorIndexDown = -1;
    SBYTE FloorIndexUp = -1;
    BYTE CircumstantialType = 0;
    BYTE bCircumstantial = 0;
    void* ReflectInfo = nullptr; // run time only
};

struct FVert
{
    INT pVertex = 0;
    INT iSide = -1;
};

struct FLeaf
{
    INT iZone = 0;
    INT iPermeating = -1;
};

// In memory as the renderer takes it (48 bytes); stored with the normal last.
struct FBspVertex
{
    FVector Position;
    FVector Normal;
    FLOAT U, V;
    FLOAT U2, V2;
};
static_assert(sizeof(FBspVertex) == 48);

class FBspVertexStream : public TArrayVertexStream<FBspVertex>
{
public:
    // Position, normal and both texture-coordinate pairs.
    INT GetComponents(FVertexComponent* Components) override;
};

struct FBspSection
{
    FBspVertexStream Vertices;
    INT NumNodes = 0;
    UObject* Material = nullptr;
    DWORD PolyFlags = 0;
    INT iLightMapTexture = -1;
};

// Below licensee version 9 one 64-bit word (zones 0 to 63); from 9 on a raw
// byte count (16 when written) and that many bytes, bit b of byte j being
// zone 8j + b. Stored bytes beyond the sixteenth are read and ignored.
FArchive& operator<<(FArchive& Ar, FZoneBits& Bits);
// Archives that neither load nor save see a live projection's references and
// its clipped polygon; an expired entry passes nothing.
FArchive& operator<<(FArchive& Ar, FBspNodeProjectorInfo& Info);
FArchive& operator<<(FArchive& Ar, FBspNode& Node);
FArchive& operator<<(FArchive& Ar, FBspSurf& Surf);
FArchive& operator<<(FArchive& Ar, FVert& Vert);
FArchive& operator<<(FArchive& Ar, FLeaf& Leaf);
FArchive& operator<<(FArchive& Ar, FBspVertex& Vertex);
FArchive& operator<<(FArchive& Ar, FBspSection& Section);

template <> struct TArchiveTag<FBspNode> { static constexpr const char* Name = "FBspNode"; };
template <> struct TArchiveTag<FBspSurf> { static constexpr const char* Name = "FBspSurf"; };
template <> struct TArchiveTag<FVert> { static constexpr const char* Name = "FVert"; };
template <> struct TArchiveTag<FLeaf> { static constexpr const char* Name = "FLeaf"; };
template <> struct TArchiveTag<FBspVertex> { static constexpr const char* Name = "FBspVertex"; };
template <> struct TArchiveTag<FBspSection> { static constexpr const char* Name = "FBspSection"; };
template <> constexpr INT ArchiveStoredSize<FBspNode>() { return 71; }
template <> constexpr INT ArchiveStoredSize<FBspSurf>() { return 25; }
template <> constexpr INT ArchiveStoredSize<FBspSection>() { return 17; }
template <> constexpr INT ArchiveStoredSize<FLeaf>() { return 11; }
template <> constexpr INT ArchiveStoredSize<FBspVertex>() { return 40; }
