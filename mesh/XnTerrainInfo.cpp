/*
 * Builds a terrain's grid of world vertices, quad normals and sectors from its heightmap texture,
 * along with the layer matrices, quad bitmaps and item codes that go with it. PostEditChange runs
 * the full rebuild: SetupSectors takes the sizes from TerrainMap, UpdateCoords sets the two
 * transforms, and Update uses both to compute layer matrices, vertices and sector triangles, in
 * that order. On loading, Serialize refuses arrays that do not fit the grid size, and PostLoad
 * then brings Location, bitmaps and item codes in line with what was stored. Heights and alphas
 * are read through FirstMip, and a position outside the texture's data reads as 0.
 */
#include "mesh/XnTerrainInfo.h"

#include <algorithm>
#include <cmath>

#include "core/FOutputDevice.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UTerrainSector)
IMPLEMENT_CLASS(UTerrainPrimitive)
IMPLEMENT_CLASS(ATerrainInfo)

namespace
{
// Item codes of a heightmap of W x H texels: a nibble each, one word spare.
INT ItemCodeWords(const UTexture* Map)
{
    // Works in 64 bits so that the product cannot overflow on a large map. A 64 x 64 map needs
    // 16384 bits, which is 512 words, plus the spare one; the spare also takes the remainder the
    // division drops.
    return (INT)(((SQWORD)Map->USize * Map->VSize * 4) / 32 + 1);
}

// Resizes a quad bitmap to Words words, keeping what it holds; new words
// are Fill.
void SizeBitmap(TArray<DWORD>& Bits, INT Words, DWORD Fill)
{
    if (Bits.Num() > Words)
        Bits.Remove(Words, Bits.Num() - Words);
    while (Bits.Num() < Words)
        Bits.AddItem(Fill);
}

// One object reference of a derived type; a stored object of another class
// reads as none.
template <typename T>
void Reference(FArchive& Ar, T*& Object)
{
    UObject* Seen = Object;
    Ar << Seen;
    // The cast result is written back whatever the archive does; when saving, that leaves the
    // reference as it was.
    Object = Cast<T>(Seen);
}

// An array of object references: a compact count, then each reference.
template <typename T>
void ReferenceArray(FArchive& Ar, TArray<T*>& Array)
{
    INT Num = Array.Num();
    Ar << AR_INDEX(Num);
    if (Ar.IsLoading())
    {
        // A refused count returns before any memory is taken for it, and the array stays as it
        // was.
        if (!Ar.CheckStoredCount(Num, 1, (INT)sizeof(T*)))
            return;
        Array.Empty(Num);
        // Zeroed because Reference hands the old pointer to the archive before it is replaced, so
        // an unset slot would pass on garbage.
        Array.AddZeroed(Num);
    }
    for (INT i = 0; i < Array.Num() && !Ar.ErrorFlag; i++)
        Reference(Ar, Array(i));
}
} // namespace

/*-----------------------------------------------------------------------------
	ATerrainInfo: data, stored form and life cycle.
-----------------------------------------------------------------------------*/

ATerrainInfo::ATerrainInfo()
{
    UpdateCoords();
}

void ATerrainInfo::UpdateCoords()
{
    // The halves are whole numbers, so the map's middle texel (W / 2, H / 2) lands on Location.
    // With W = 64, a scale of 128 and Location.X = 1000, Origin.X is -7.8125 + 32 = 24.1875, and
    // texel 32 maps to (32 - 24.1875) * 128 = 1000. Height 32767 maps to Location.Z in the same
    // way.
    const INT W = TerrainMap ? TerrainMap->USize : 0;
    const INT H = TerrainMap ? TerrainMap->VSize : 0;
    const FVector S = TerrainScale;
    // Stands in for a zero scale in the divisions of Origin; the axes below still take the scale
    // as set.
    const FLOAT SX = S.X != 0.0f ? S.X : 1.0f, SY = S.Y != 0.0f ? S.Y : 1.0f, SZ = S.Z != 0.0f ? S.Z : 1.0f;
    HeightmapToWorld.Origin = FVector(-Location.X / SX + (FLOAT)(W / 2), -Location.Y / SY + (FLOAT)(H / 2),
                                      -256.0f * Location.Z / SZ + (TerrainMap ? 32767.0f : 0.0f));
    HeightmapToWorld.XAxis = FVector(S.X, 0, 0);
    HeightmapToWorld.YAxis = FVector(0, S.Y, 0);
    HeightmapToWorld.ZAxis = FVector(0, 0, S.Z / 256.0f);
    WorldToHeightmap = HeightmapToWorld.Inverse();
}

void ATerrainInfo::Serialize(FArchive& Ar)
{
    AInfo::Serialize(Ar);
    ReferenceArray(Ar, TerrainSectors);
    // This order is the stored layout, so moving or inserting a member here makes existing data
    // unreadable.
    Ar << GridVertices << SectorColumns << SectorRows << QuadNormals << HeightmapToWorld
       << WorldToHeightmap << HeightmapWidth << HeightmapHeight;
    if (Ar.IsLoading())
        LoadedTerrainMap = TerrainMap;
    Ar << GridVertexColors;
    // Streams are stored in saved games alone; otherwise the sectors' GenerateTriangles has to
    // place the vertices again.
    if (GIsSavegame && (Ar.IsLoading() || Ar.IsSaving()))
        Ar << SectorVertexStreams;
    // Data from before version 10 has no item codes. The emptied array is refilled with neutral
    // codes by SizeItemCodes in PostLoad.
    if (Ar.LicenseeVersion >= 10)
        Ar << QuadItemCodes;
    else if (Ar.IsLoading())
        QuadItemCodes.Empty();
    bSerialized = 1;
    // An archive that neither loads nor saves, such as the collector, also has to see the
    // references that the stored part leaves out. A new member that holds objects must be added
    // here, or its objects could be collected while still in use.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        Ar << EditorSelection << DecorationData << EditorValue;
        Reference(Ar, LoadedTerrainMap);
        for (FProjectorRelativeRenderInfo& Projector : Projectors)
            SerializeActiveProjector(Ar, Projector.RenderInfo);
        Reference(Ar, CollisionPrimitive);
        Ar << SectorVertexStreams << SecondVertexColors << LayerCombinations;
        // The collector sees the native references as well.
        Reference(Ar, TerrainMap);
        for (TerrainLayer& Layer : TerrainLayers)
        {
            Reference(Ar, Layer.LayerMaterial);
            Reference(Ar, Layer.AlphaTexture);
        }
    }
    // The readers take texels straight from the first mip level.
    if (TerrainMap)
        TerrainMap->bLoadMipsAtOnce = 1;
    for (TerrainLayer& Layer : TerrainLayers)
        if (Layer.AlphaTexture)
            Layer.AlphaTexture->bLoadMipsAtOnce = 1;

    if (Ar.IsLoading())
    {
        const char* Fault = nullptr;
        // Later code indexes these arrays by width and height, so a short array has to be refused
        // here. Empty normals and colours pass, because UpdateVertices grows them to size.
        const SQWORD Vertices = (SQWORD)HeightmapWidth * HeightmapHeight;
        if (Ar.ErrorFlag)
            Fault = "the stored data is damaged";
        else if (HeightmapWidth < 0 || HeightmapHeight < 0 || GridVertices.Num() < Vertices)
            Fault = "GridVertices do not cover the heightmap";
        else if (QuadNormals.Num() && QuadNormals.Num() < Vertices)
            Fault = "QuadNormals do not cover the heightmap";
        else if (GridVertexColors.Num() && GridVertexColors.Num() < Vertices)
            Fault = "GridVertexColors do not cover the heightmap";
        for (INT i = 0; i < TerrainSectors.Num() && !Fault; i++)
        {
            UTerrainSector* Sector = TerrainSectors(i);
            if (!Sector)
                continue;
            // The sector's own fields must be read before they can be checked.
            Ar.Preload(Sector);
            // N quads need N + 1 vertices, which is why the tests below use >=. In a grid 64 wide,
            // a sector starting at column 56 may have 7 quads, ending at vertex 63, but not 8.
            const INT Columns = Sector->QuadColumns, Rows = Sector->QuadRows;
            if (Sector->OwnerTerrain != this)
                Fault = "TerrainSectors belong to another terrain";
            else if (Sector->FirstColumn < 0 || Sector->FirstRow < 0 || Columns < 0 || Rows < 0 ||
                (SQWORD)Sector->FirstColumn + Columns >= HeightmapWidth ||
                (SQWORD)Sector->FirstRow + Rows >= HeightmapHeight ||
                (SQWORD)(Columns + 1) * (Rows + 1) > TERRAIN_STREAM_VERTICES)
                Fault = "TerrainSectors lie outside the grid";
            else if (Sector->StreamIndex != -1 &&
                     (Sector->StreamIndex < 0 || Sector->StreamIndex >= SectorVertexStreams.Num() ||
                      Sector->StreamOffset + (Columns + 1) * (Rows + 1) >
                          SectorVertexStreams(Sector->StreamIndex).Vertices.Num()))
                Fault = "TerrainSectors lie outside their vertex streams";
        }
        if (Fault)
        {
            // Emptied before the throw, so that whatever still holds this object finds an empty
            // terrain whose counts agree with its arrays.
            TerrainSectors.Empty();
            GridVertices.Empty();
            QuadNormals.Empty();
            GridVertexColors.Empty();
            SectorVertexStreams.Empty();
            HeightmapWidth = HeightmapHeight = SectorColumns = SectorRows = 0;
            appThrowf("%s: %s", GetFullName(), Fault);
        }
    }
}

void ATerrainInfo::PostLoad()
{
    AActor::PostLoad();
    // Kept where the stored grid was built.
    const FCoords& C = HeightmapToWorld;
    // Runs UpdateCoords backwards: the centre texel at height 32767, put through the stored
    // transform, gives the Location the grid was built for. Without this the next UpdateCoords
    // would move the grid away from where it was stored. Differences up to the square root of 5,
    // about 2.2 units, are left alone.
    const FVector P((FLOAT)(HeightmapWidth / 2) - C.Origin.X, (FLOAT)(HeightmapHeight / 2) - C.Origin.Y,
                    32767.0f - C.Origin.Z);
    const FVector Q(P | C.XAxis, P | C.YAxis, P | C.ZAxis);
    if ((Location - Q).SizeSquared() > 5.0f)
        Location = Q;

    // Heights kept in an array are turned into a 16-bit heightmap texture, so that the rest of the
    // code has one source of heights. The array is emptied afterwards, which keeps a second pass
    // from converting it again.
    if (LegacyHeights.Num())
    {
        UObject* Outer = Level ? Level->GetOuter() : GetOuter();
        UTexture* Map = CastChecked<UTexture>(
            StaticConstructObject(UTexture::StaticClass(), Outer, FName(*FString::Printf("%sHeightMap", GetName()))));
        Map->Format = TEXF_G16;
        Map->Init(HeightmapWidth, HeightmapHeight);
        Map->PostLoad();
        if (Map->Mips.Num())
        {
            TLazyArray<BYTE>& Data = Map->Mips(0).DataArray;
            // Takes the smaller of the two sizes, so neither the texture nor the array is overrun
            // when they disagree.
            const INT Bytes = std::min(Data.Num(), LegacyHeights.Num() * (INT)sizeof(_WORD));
            if (Bytes > 0)
                appMemcpy(Data.GetData(), LegacyHeights.GetData(), Bytes);
        }
        TerrainMap = Map;
        LegacyHeights.Empty();
    }
    SizeQuadBitmaps();
    // Must follow the conversion above, since it does nothing without a TerrainMap.
    SizeItemCodes();
    JustLoaded = 1;
}

void ATerrainInfo::SizeQuadBitmaps()
{
    // New quads start out visible and with the unturned diagonal.
    SizeBitmap(QuadVisibilityBits, QuadBitmapWords(), 0xFFFFFFFFu);
    SizeBitmap(EdgeTurnBits, QuadBitmapWords(), 0);
}

void ATerrainInfo::SizeItemCodes()
{
    if (!TerrainMap)
        return;
    const INT Words = ItemCodeWords(TerrainMap);
    // Codes are not carried over to another size, because a texel's word depends on the map's
    // width. Each fill word is eight nibbles of 8, the code that adds nothing to a hit's Item.
    if (QuadItemCodes.Num() != Words)
    {
        QuadItemCodes.Empty(Words);
        for (INT i = 0; i < Words; i++)
            QuadItemCodes.AddItem(0x88888888u);
    }
}

void ATerrainInfo::InitExecution()
{
    const INT Vertices = HeightmapWidth * HeightmapHeight;
    // The colours are set aside because the rebuild in PostEditChange may replace them. They are
    // kept only when they cover the whole grid.
    const UBOOL bKeepColors = Vertices > 0 && GridVertexColors.Num() >= Vertices;
    TArray<FColor> Saved;
    if (bKeepColors)
    {
        Saved.Add(Vertices);
        for (INT i = 0; i < Vertices; i++)
            Saved(i) = FColor(255, 255, 255, 255);
        // Copies the colours of vertices that belong to a sector; vertices outside the sectors
        // stay white. Neighbouring sectors share their border vertices, which are simply copied
        // twice.
        for (UTerrainSector* Sector : TerrainSectors)
            if (Sector)
                for (INT y = 0; y <= Sector->QuadRows; y++)
                    for (INT x = 0; x <= Sector->QuadColumns; x++)
                    {
                        const INT g = Sector->GetGlobalVertex(x, y);
                        Saved(g) = GridVertexColors(g);
                    }
    }
    PostEditChange();
    if (bKeepColors && GridVertexColors.Num() >= Vertices)
        for (INT i = 0; i < Vertices; i++)
            GridVertexColors(i) = Saved(i);
    // Comes after the rebuild and the restored colours, so the sectors are complete when they are
    // handed over.
    for (UTerrainSector* Sector : TerrainSectors)
        if (Sector)
            PreCachePS2Terrain(Sector);
    AActor::InitExecution();
}

void ATerrainInfo::PostEditChange()
{
    AActor::PostEditChange();
    if (XLevel)
        XLevel->UpdateTerrainArrays();
    LayerCombinations.Empty();
    // The order matters: Update needs the sizes and sectors from SetupSectors and the transform
    // from UpdateCoords. The zero ends ask for the whole grid.
    SetupSectors();
    UpdateCoords();
    Update(0.0f, 0, 0, 0, 0, 0);
}

void ATerrainInfo::SetupSectors()
{
    if (!TerrainMap)
        HeightmapWidth = HeightmapHeight = SectorColumns = SectorRows = 0;
    else
    {
        const UBOOL bFirst = HeightmapWidth == 0 && HeightmapHeight == 0;
        HeightmapWidth = std::max(TerrainMap->USize, 0);
        HeightmapHeight = std::max(TerrainMap->VSize, 0);
        // A map 64 wide gives 8 sector columns, and one with fewer than 8 texels on a side gives
        // no sectors.
        SectorColumns = HeightmapWidth / TERRAIN_SECTOR_QUADS;
        SectorRows = HeightmapHeight / TERRAIN_SECTOR_QUADS;
        if (bFirst)
        {
            // Grown only: stored words stay.
            if (QuadVisibilityBits.Num() < QuadBitmapWords())
                SizeBitmap(QuadVisibilityBits, QuadBitmapWords(), 0xFFFFFFFFu);
            if (EdgeTurnBits.Num() < QuadBitmapWords())
                SizeBitmap(EdgeTurnBits, QuadBitmapWords(), 0);
        }
    }
    // An unchanged count keeps the existing sectors together with their streams and lights.
    if (SectorColumns * SectorRows == TerrainSectors.Num())
        return;
    SizeQuadBitmaps();
    TerrainSectors.Empty();
    SectorVertexStreams.Empty();
    LayerCombinations.Empty();
    for (INT r = 0; r < SectorRows; r++)
        for (INT c = 0; c < SectorColumns; c++)
        {
            UTerrainSector* Sector = (UTerrainSector*)StaticConstructObject(UTerrainSector::StaticClass(), this);
            // 64 vertices make 63 quads, so seven sectors take 8 and the last takes 7. Neighbours
            // share the vertices on their common border.
            Sector->Place(this, c * TERRAIN_SECTOR_QUADS, r * TERRAIN_SECTOR_QUADS,
                          c == SectorColumns - 1 ? TERRAIN_SECTOR_QUADS - 1 : TERRAIN_SECTOR_QUADS,
                          r == SectorRows - 1 ? TERRAIN_SECTOR_QUADS - 1 : TERRAIN_SECTOR_QUADS);
            TerrainSectors.AddItem(Sector);
        }
}

UPrimitive* ATerrainInfo::GetPrimitive() const
{
    if (!TerrainSectors.Num())
        return AActor::GetPrimitive();
    // Made on first use and then kept. OwnerTerrain has to be set at once, as a primitive without
    // a terrain reports no hit.
    if (!CollisionPrimitive)
    {
        ATerrainInfo* Self = const_cast<ATerrainInfo*>(this);
        Self->CollisionPrimitive =
            (UTerrainPrimitive*)StaticConstructObject(UTerrainPrimitive::StaticClass(), Self);
        Self->CollisionPrimitive->OwnerTerrain = Self;
    }
    return CollisionPrimitive;
}

void ATerrainInfo::Destroy()
{
    // A level being collected with its actors keeps no lists worth
    // rebuilding, and its actor list may hold actors already gone.
    if (Level && Level->XLevel && !(Level->XLevel->GetFlags() & (OF_Unreachable | OF_Destroyed)))
        Level->XLevel->UpdateTerrainArrays();
    AActor::Destroy();
}

void ATerrainInfo::PostLoadGame()
{
    // PostLoad sets JustLoaded, so the derived data is rebuilt once per load and further calls do
    // nothing.
    if (!JustLoaded)
        return;
    Update(0.0f, 0, 0, 0, 0, 0);
    JustLoaded = 0;
}

/*-----------------------------------------------------------------------------
	Grid: heights, vertices and normals.
-----------------------------------------------------------------------------*/

namespace
{
// The first mip level of a texture, loaded; Bytes is its size (0 and null
// when there is none).
const BYTE* FirstMip(UTexture* Texture, INT& Bytes)
{
    // Set before the early return, so that callers may compare against Bytes even when they get
    // null.
    Bytes = 0;
    if (!Texture || !Texture->Mips.Num())
        return nullptr;
    TLazyArray<BYTE>& Data = Texture->Mips(0).DataArray;
    if (!Texture->bProcedural)
        Data.Load();
    Bytes = Data.Num();
    return Bytes ? (const BYTE*)Data.GetData() : nullptr;
}

// The height of texel (X, Y) of a heightmap of Width texels per row in the
// format; 0 outside the data or in a format without heights. A 4-bit
// texel (low nibble for even X) becomes its value times 4096.
_WORD HeightAt(const BYTE* Data, INT Bytes, BYTE Format, INT Width, INT X, INT Y)
{
    // There is no upper limit for Y here; a row past the end is caught by the comparisons with
    // Bytes below.
    if (!Data || X < 0 || Y < 0 || X >= Width)
        return 0;
    const SQWORD n = (SQWORD)X + (SQWORD)Y * Width;
    switch (Format)
    {
    case TEXF_G16:
        if (2 * n + 2 > Bytes)
            return 0;
        // The low byte comes first: 0x34, 0x12 reads as 0x1234.
        return (_WORD)(Data[2 * n] | Data[2 * n + 1] << 8);
    case TEXF_P8:
        return n < Bytes ? (_WORD)(Data[n] << 8) : 0;
    case TEXF_P4:
    {
        // Two texels share a byte. Texel (5, 1) of a map 8 wide is in byte 2 + 4 = 6, and as X is
        // odd it takes the high nibble; a nibble of 15 becomes 61440.
        const SQWORD b = X / 2 + (SQWORD)Y * (Width / 2);
        if (b >= Bytes)
            return 0;
        return (_WORD)(((X & 1) ? Data[b] >> 4 : Data[b] & 15) << 12);
    }
    default:
        return 0;
    }
}
} // namespace

_WORD ATerrainInfo::GetHeightmap(INT X, INT Y)
{
    if (!TerrainMap)
        return 0;
    INT Bytes;
    const BYTE* Data = FirstMip(TerrainMap, Bytes);
    return HeightAt(Data, Bytes, TerrainMap->Format, TerrainMap->USize, X, Y);
}

void ATerrainInfo::UpdateVertices(FLOAT, INT StartX, INT StartY, INT EndX, INT EndY)
{
    if (!TerrainMap)
        return;
    const INT W = HeightmapWidth, H = HeightmapHeight;
    const INT Vertices = W * H;
    if (GridVertices.Num() < Vertices)
        GridVertices.AddZeroed(Vertices - GridVertices.Num());
    if (QuadNormals.Num() < Vertices)
        QuadNormals.AddZeroed(Vertices - QuadNormals.Num());
    if (GridVertexColors.Num() < Vertices)
    {
        // Too few colours means that the whole array starts again as white, not just the missing
        // part.
        GridVertexColors.Empty(Vertices);
        for (INT i = 0; i < Vertices; i++)
            GridVertexColors.AddItem(FColor(255, 255, 255, 255));
    }
    INT Bytes;
    const BYTE* Data = FirstMip(TerrainMap, Bytes);
    const BYTE Format = TerrainMap->Format;
    const INT Width = TerrainMap->USize;
    // The start is included and the end is not; clamping lets callers pass a range that reaches
    // over the border.
    StartX = std::max(StartX, 0), StartY = std::max(StartY, 0);
    EndX = std::min(EndX, W), EndY = std::min(EndY, H);
    FVector* Grid = GridVertices.GetTypedData();
    const FCoords& C = HeightmapToWorld;
    for (INT Y = StartY; Y < EndY; Y++)
        for (INT X = StartX; X < EndX; X++)
        {
            const FLOAT h = (FLOAT)HeightAt(Data, Bytes, Format, Width, X, Y);
            Grid[X + Y * W] = ThroughTerrainCoords(FVector((FLOAT)X, (FLOAT)Y, h), C);
            if (X == 0 || Y == 0)
                continue;
            // Vertex (X, Y) completes the quad up and to the left of it: vertex (3, 2) closes quad
            // (2, 1). Walking row by row means that the other three corners are already in place.
            const INT q = (X - 1) + (Y - 1) * W;
            const FVector& P00 = Grid[q];
            const FVector& P10 = Grid[q + 1];
            const FVector& P01 = Grid[q + W];
            const FVector& P11 = Grid[q + W + 1];
            FTerrainNormalPair& N = QuadNormals(q);
            // The two splits must match the corner tables in LineCheckWithQuad, or lighting
            // normals and collision would follow different diagonals. The normals ignore
            // bUpsideDown; GetVertexNormal flips its sum instead.
            if (QuadBit(EdgeTurnBits, q))
            {
                N.FirstNormal = ((P10 - P00) ^ (P01 - P00)).SafeNormal();
                N.SecondNormal = ((P10 - P01) ^ (P11 - P01)).SafeNormal();
            }
            else
            {
                N.FirstNormal = ((P10 - P00) ^ (P11 - P00)).SafeNormal();
                N.SecondNormal = ((P11 - P00) ^ (P01 - P00)).SafeNormal();
            }
        }
    // Called for its loading alone: the alpha maps are brought in now and the returned data is not
    // used. The loop ends at the first layer without a material or an alpha map.
    for (INT i = 0; i < TERRAIN_LAYERS && TerrainLayers[i].LayerMaterial && TerrainLayers[i].AlphaTexture; i++)
        FirstMip(TerrainLayers[i].AlphaTexture, Bytes);
}

FVector ATerrainInfo::GetVertexNormal(INT X, INT Y)
{
    const INT W = HeightmapWidth, H = HeightmapHeight;
    const FTerrainNormalPair* Normals = QuadNormals.GetTypedData();
    FVector Sum(0, 0, 0);
    // The four quads around the vertex. Up to eight triangle normals are summed, so a vertex
    // inside the grid blends all four quads while corner (0, 0) has just one.
    const INT Quads[4][2] = {{X, Y}, {X - 1, Y}, {X, Y - 1}, {X - 1, Y - 1}};
    for (const auto& Q : Quads)
    {
        const INT q = Q[0] + Q[1] * W;
        // The column test is needed besides the index test: X = -1 would otherwise land on the end
        // of the row before.
        if (Q[0] >= 0 && Q[0] <= W - 2 && Q[1] >= 0 && Q[1] <= H - 2 && q < QuadNormals.Num())
            Sum += Normals[q].FirstNormal + Normals[q].SecondNormal;
    }
    const FVector Normal = Sum.SafeNormal();
    return bUpsideDown ? -Normal : Normal;
}

void ATerrainInfo::Update(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY, INT UpdateLighting)
{
    if (EndX == 0)
        EndX = HeightmapWidth;
    if (EndY == 0)
        EndY = HeightmapHeight;
    CalcLayerTexCoords();
    // During a saved game the vertices stay as they were read instead of being computed from the
    // heightmap again.
    if (!GIsSavegame)
        UpdateVertices(Time, StartX, StartY, EndX, EndY);
    // The comparisons include the borders, because sectors share border vertices. A sector with
    // first column 8 and 8 quads uses vertices 8 to 16, so a change starting at 16 still rebuilds
    // it.
    for (UTerrainSector* Sector : TerrainSectors)
        if (Sector && Sector->FirstColumn <= EndX && Sector->FirstRow <= EndY &&
            Sector->FirstColumn + Sector->QuadColumns >= StartX && Sector->FirstRow + Sector->QuadRows >= StartY)
        {
            if (UpdateLighting)
                Sector->StaticLight(1);
            Sector->GenerateTriangles();
        }
    SizeItemCodes();
}

/*-----------------------------------------------------------------------------
	Layers.
-----------------------------------------------------------------------------*/

FMatrix ATerrainInfo::LayerTextureMatrix(INT Index) const
{
    const TerrainLayer& Layer = TerrainLayers[Index];
    // Leaves before the divisions by the scales further down.
    if (Layer.ScaleU == 0.0f || Layer.ScaleV == 0.0f)
        return Layer.LayerMatrix;
    FCoords L = GMath.IdentityCoords / FRotator(0, appTrunc(Layer.TextureYaw), 0);
    const FCoords& WH = WorldToHeightmap;
    // WorldToHeightmap with its axes transposed and its origin put through those axes and negated.
    const FCoords T(-FVector(WH.Origin | WH.XAxis, WH.Origin | WH.YAxis, WH.Origin | WH.ZAxis),
                    FVector(WH.XAxis.X, WH.YAxis.X, WH.ZAxis.X), FVector(WH.XAxis.Y, WH.YAxis.Y, WH.ZAxis.Y),
                    FVector(WH.XAxis.Z, WH.YAxis.Z, WH.ZAxis.Z));
    L *= T;
    L.XAxis *= 1.0f / Layer.ScaleU;
    L.YAxis *= 1.0f / Layer.ScaleV;
    // The pan is multiplied by the scale because the axes were just divided by it.
    const FVector Pan(Layer.PanU * Layer.ScaleU, Layer.PanV * Layer.ScaleV, 0);
    L.Origin += Pan.TransformVectorBy(HeightmapToWorld);
    // The exchange works on the finished scale, yaw and pan, and LayerOrientation is applied after
    // it, so it turns the axes already exchanged.
    switch (Layer.ProjectionAxis)
    {
    case 1:
        L.Origin = FVector(L.Origin.Y, L.Origin.Z, L.Origin.X);
        std::swap(L.XAxis.X, L.XAxis.Z);
        std::swap(L.YAxis.X, L.YAxis.Y);
        std::swap(L.ZAxis.Y, L.ZAxis.Z);
        break;
    case 2:
        std::swap(L.Origin.X, L.Origin.Z);
        std::swap(L.XAxis.X, L.XAxis.Z);
        std::swap(L.ZAxis.X, L.ZAxis.Z);
        break;
    default:
        break;
    }
    L *= GMath.IdentityCoords / Layer.LayerOrientation;
    return L.Matrix();
}

void ATerrainInfo::CalcLayerTexCoords()
{
    for (INT i = 0; i < TERRAIN_LAYERS; i++)
    {
        TerrainLayer& Layer = TerrainLayers[i];
        // Skips the layer but goes on, so a gap does not stop later layers from getting their
        // matrix.
        if (!Layer.LayerMaterial || !Layer.AlphaTexture)
            continue;
        UTexture* Alpha = Layer.AlphaTexture;
        // Paletted alpha maps hold their strength in the palette's red, which is also what
        // GetLayerAlpha reads. Copying it to A gives the palette the same value as alpha, and
        // repeating the copy changes nothing.
        if ((Alpha->Format == TEXF_P8 || Alpha->Format == TEXF_P4) && Alpha->Palette)
            for (INT c = 0; c < 256 && c < Alpha->Palette->Colors.Num(); c++)
                Alpha->Palette->Colors(c).A = Alpha->Palette->Colors(c).R;
        Layer.LayerMatrix = LayerTextureMatrix(i);
    }
}

BYTE ATerrainInfo::GetLayerAlpha(INT X, INT Y, INT Layer, UTexture* Texture)
{
    // A texture passed in wins over the one Layer would choose; Layer then decides only whether X
    // and Y are scaled.
    if (!Texture)
    {
        if (Layer == -1)
            Texture = TerrainMap;
        else if (Layer >= 0 && Layer < TERRAIN_LAYERS)
            Texture = TerrainLayers[Layer].AlphaTexture;
    }
    if (!Texture)
        return 0;
    const INT Tw = Texture->USize, Th = Texture->VSize;
    if (Layer != -2)
    {
        if (HeightmapWidth <= 0 || HeightmapHeight <= 0)
            return 0;
        // Scales a grid position to the texture's own size: with a grid 64 wide and an alpha map
        // 256 wide, X = 10 reads texel 40. Layer -2 skips this, as its X and Y are texels already.
        X = (INT)((SQWORD)X * Tw / HeightmapWidth);
        Y = (INT)((SQWORD)Y * Th / HeightmapHeight);
    }
    INT Bytes;
    const BYTE* Data = FirstMip(Texture, Bytes);
    if (!Data || X < 0 || Y < 0 || X >= Tw)
        return 0;
    const SQWORD n = (SQWORD)X + (SQWORD)Y * Tw;
    // The red of palette entry Index; 0 past the palette.
    auto PaletteRed = [Texture](INT Index) -> BYTE {
        const UPalette* Palette = Texture->Palette;
        return Palette && Index < Palette->Colors.Num() ? Palette->Colors(Index).R : 0;
    };
    switch (Texture->Format)
    {
    case TEXF_P8:
        return n < Bytes ? PaletteRed(Data[n]) : 0;
    case TEXF_P4:
    {
        const SQWORD b = X / 2 + (SQWORD)Y * (Tw / 2);
        if (b >= Bytes)
            return 0;
        return PaletteRed((X & 1) ? Data[b] >> 4 : Data[b] & 15);
    }
    case TEXF_RGBA8:
        // Alpha is the last of the texel's four bytes.
        return 4 * n + 4 <= Bytes ? Data[4 * n + 3] : 0;
    case TEXF_L8:
        return n < Bytes ? Data[n] : 0;
    // A 16-bit heightmap ends up here, so Layer -1 gives 0 for it; GetHeightmap reads its heights.
    default:
        return 0;
    }
}
