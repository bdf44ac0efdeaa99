// Records of terrain: vertices and their stream, quad normals, editor
// selection, sector lighting, render passes and projectors, and decoration
// placements, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/FRawIndexBuffer.h"

class UObject;

struct FTerrainVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
    FColor Color{0, 0, 0, 0};
    FLOAT U = 0.0f, V = 0.0f;
};
// The fields carry 36 bytes: two vectors of 12, a colour of 4 and two floats of 4. The remaining
// 12 of the 48 are padding, so the array in memory does not match its stored form byte for byte.
static_assert(sizeof(FTerrainVertex) == 48);

class FTerrainVertexStream : public TArrayVertexStream<FTerrainVertex>
{
public:
    // Position, normal, colour, one texture-coordinate pair.
    INT GetComponents(FVertexComponent* Components) override;
};

struct FTerrainNormalPair
{
    FVector FirstNormal{0, 0, 0};
    FVector SecondNormal{0, 0, 0};
};

// Five values of the editor's selection tools; the file swaps the third and
// fourth.
struct FSelectedTerrainVertex
{
    INT Values[5] = {0, 0, 0, 0, 0};
};

struct FTerrainSectorLightInfo
{
    UObject* LightActor = nullptr;
    TArray<BYTE> VisibilityBits;
};

struct FTerrainRenderCombination
{
    TArray<INT> Layers;
    BYTE RenderMethod = 0;
    UObject* Shader = nullptr;
};

struct FTerrainSectorRenderPass
{
    DWORD LeadingWord;        // never stored; left as it is
    // Starts at -1, which is no valid array index, until a combination is assigned or loaded.
    INT RenderCombinationIndex = -1;
    // Entries are 16 bits wide, so none can go above 65535.
    TArray<_WORD> Indices;
    INT Values[4] = {0, 0, 0, 0};

    // Because this constructor is written out, even FTerrainSectorRenderPass() does not zero
    // LeadingWord; set it before reading it.
    FTerrainSectorRenderPass() {}
};

// The struct declares no destructor or copy operations, so it neither counts nor releases what
// RenderInfo points to. Code that fills or drops a record has to manage that reference itself.
struct FTerrainSectorProjectorInfo
{
    FProjectorRenderInfo* RenderInfo = nullptr; // never stored
    FRawIndexBuffer ProjectorIndices;
    INT Values[3] = {0, 0, 0};
};

struct FDecoInfo
{
    FVector Location{0, 0, 0};
    FRotator Rotation{0, 0, 0};
    // Starts at zero, not one, so a new placement has no size until a scale is set or loaded.
    FVector Scale{0, 0, 0};
    // Stored with the rest despite its name; leaving it out would shift the fields after it.
    FVector TempScale{0, 0, 0};
    FColor Color{0, 0, 0, 0};
    INT Distance = 0;
};

struct FDecoSectorInfo
{
    TArray<FDecoInfo> DecoInfo;
    FVector Location{0, 0, 0};
    FLOAT Radius = 0.0f;
};

// Top of a three-level nest: layer, sectors, placements. Storing the layer stores all of them.
struct FDecorationLayerData
{
    TArray<FDecoSectorInfo> Sectors;
};

// The records are taken by non-const reference because the same operator fills them on load and
// reads them on save. Reordering, adding or dropping a field in one changes the format of existing
// data.
FArchive& operator<<(FArchive& Ar, FTerrainVertex& V);
FArchive& operator<<(FArchive& Ar, FTerrainVertexStream& S);
FArchive& operator<<(FArchive& Ar, FTerrainNormalPair& P);
FArchive& operator<<(FArchive& Ar, FSelectedTerrainVertex& V);
FArchive& operator<<(FArchive& Ar, FTerrainSectorLightInfo& L);
FArchive& operator<<(FArchive& Ar, FTerrainRenderCombination& C);
FArchive& operator<<(FArchive& Ar, FTerrainSectorRenderPass& P);
// A live projection's references first, then the indices and values.
FArchive& operator<<(FArchive& Ar, FTerrainSectorProjectorInfo& P);
FArchive& operator<<(FArchive& Ar, FDecoInfo& D);
FArchive& operator<<(FArchive& Ar, FDecoSectorInfo& D);
FArchive& operator<<(FArchive& Ar, FDecorationLayerData& D);

template <> struct TArchiveTag<FTerrainVertex> { static constexpr const char* Name = "FTerrainVertex"; };
template <> struct TArchiveTag<FTerrainVertexStream> { static constexpr const char* Name = "FTerrainVertexStream"; };
template <> struct TArchiveTag<FTerrainNormalPair> { static constexpr const char* Name = "FTerrainNormalPair"; };
template <> struct TArchiveTag<FSelectedTerrainVertex> { static constexpr const char* Name = "FSelectedTerrainVertex"; };
template <> struct TArchiveTag<FTerrainSectorLightInfo> { static constexpr const char* Name = "FTerrainSectorLightInfo"; };
template <> struct TArchiveTag<FTerrainRenderCombination> { static constexpr const char* Name = "FTerrainRenderCombination"; };
template <> struct TArchiveTag<FTerrainSectorRenderPass> { static constexpr const char* Name = "FTerrainSectorRenderPass"; };
template <> struct TArchiveTag<FTerrainSectorProjectorInfo> { static constexpr const char* Name = "FTerrainSectorProjectorInfo"; };
template <> struct TArchiveTag<FDecoInfo> { static constexpr const char* Name = "FDecoInfo"; };
template <> struct TArchiveTag<FDecoSectorInfo> { static constexpr const char* Name = "FDecoSectorInfo"; };
template <> struct TArchiveTag<FDecorationLayerData> { static constexpr const char* Name = "FDecorationLayerData"; };
// Four three-part fields of 12 bytes (Location, Rotation, Scale, TempScale) make 48; Color and
// Distance add 4 each, giving 56. Change this number together with the record's operator.
template <> constexpr INT ArchiveStoredSize<FDecoInfo>() { return 56; }
// Stored bytes, not sizeof: 12 + 12 + 4 + 4 + 4 = 36, without the padding that makes it 48 in
// memory.
template <> constexpr INT ArchiveStoredSize<FTerrainVertex>() { return 36; }
template <> constexpr INT ArchiveStoredSize<FSelectedTerrainVertex>() { return 20; }
