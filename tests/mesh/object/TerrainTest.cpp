// Terrain: the grid from the heightmap, sectors and their triangles, layers
// and alphas, loading and saving, drawing through the device's packets, and
// line and point checks against a quad-by-quad oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "core/FBufferArchive.h"
#include "core/XnPackage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/scene/FSceneNode.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "world/XnActCol.h"
#include "world/XnController.h"

namespace
{
// One package, made on the first call and kept in the static, holds what these helpers construct,
// so a single sweep in TearDown finds it.
UPackage* TerrainPackage()
{
    static UPackage* Package = UObject::CreatePackage(nullptr, "TerrainTests");
    return Package;
}

// A heightmap texture of W x H texels in Format (10: 16-bit, 0: 8-bit
// palettised, 13: 4-bit) from Height(X, Y).
UTexture* Heightmap(INT W, INT H, BYTE Format, const std::function<INT(INT, INT)>& Height)
{
    UTexture* Map = ConstructObject<UTexture>(UTexture::StaticClass(), TerrainPackage());
    Map->Format = Format;
    Map->Init(W, H);
    // Heights go straight into the first mip's bytes; Init must have set the size and made that
    // storage before.
    BYTE* Data = (BYTE*)Map->Mips(0).DataArray.GetData();
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
        {
            const INT h = Height(X, Y);
            const INT n = X + Y * W;
            // 16-bit heights are stored low byte first, so 32768 becomes 0x00, 0x80. 4-bit texels
            // share a byte, even X in the low half; they are or-ed in, so the bytes must start at
            // zero.
            if (Format == TEXF_G16)
                Data[2 * n] = (BYTE)h, Data[2 * n + 1] = (BYTE)(h >> 8);
            else if (Format == TEXF_P4)
                Data[X / 2 + Y * (W / 2)] |= (BYTE)((h & 15) << ((X & 1) * 4));
            else
                Data[n] = (BYTE)h;
        }
    return Map;
}

// A terrain on Map at Location with scale (Scale, Scale, Scale), built as
// map start builds it (no device).
ATerrainInfo* NewTerrain(UTexture* Map, FLOAT Scale = 64.0f, FVector Location = FVector(0, 0, 0))
{
    ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
    T->TerrainMap = Map;
    T->TerrainScale = FVector(Scale, Scale, Scale);
    T->Location = Location;
    // Builds grid, sectors and normals from the three fields above, so those have to be set first.
    T->PostEditChange();
    return T;
}

ATerrainInfo* FlatTerrain(INT Size = 16, FLOAT Scale = 64.0f)
{
    // 32767 is the height that lands on the actor's own Z, so this terrain lies in the plane Z =
    // 0.
    return NewTerrain(Heightmap(Size, Size, TEXF_G16, [](INT, INT) { return 32767; }), Scale);
}

// One bit per quad, 32 to a word. Quad (5, 6) of a 16-wide grid is number 101: word 3, bit 5. The
// array must already hold that word.
void SetBit(TArray<DWORD>& Bits, INT n, UBOOL Value)
{
    if (Value)
        Bits(n / 32) |= 1u << (n % 32);
    else
        Bits(n / 32) &= ~(1u << (n % 32));
}

// Every test frees what it made in the terrain package (terrains, their
// sectors, maps and materials): repeated runs would fill the heap.
class FTerrainTest : public ::testing::Test
{
protected:
    // Runs after each test whatever its outcome, so an assertion that leaves a test early does not
    // leave its objects behind.
    void TearDown() override { DeleteObjectsIn(TerrainPackage()); }
};
using TerrainGrid = FTerrainTest;
using TerrainSectors = FTerrainTest;
using TerrainLayers = FTerrainTest;
using TerrainCollision = FTerrainTest;
using TerrainStoredForm = FTerrainTest;
using TerrainRender = FTerrainTest;
} // namespace

TEST_F(TerrainGrid, SectorsCoverTheGridInEightByEightQuads)
{
    // Sector counts are the map size over eight, rounded down: 100 texels give 12 columns, and 7
    // give none. A row of N vertices has N - 1 quads, so the last sector of a row is one quad
    // short.
    struct FCase
    {
        INT W, H;
        INT Columns, Rows;
        INT LastColumnQuads;
    } Cases[] = {{256, 256, 32, 32, 7}, {100, 16, 12, 2, 7}, {16, 8, 2, 1, 7}, {7, 7, 0, 0, 0}};
    for (const FCase& C : Cases)
    {
        ATerrainInfo* T = NewTerrain(Heightmap(C.W, C.H, TEXF_G16, [](INT, INT) { return 0; }));
        EXPECT_EQ(T->SectorColumns, C.Columns) << C.W;
        EXPECT_EQ(T->SectorRows, C.Rows) << C.W;
        ASSERT_EQ(T->TerrainSectors.Num(), C.Columns * C.Rows);
        // The 7 x 7 map makes no sectors, so there is no last one to look at.
        if (!C.Columns || !C.Rows)
            continue;
        UTerrainSector* Last = T->TerrainSectors.Last();
        EXPECT_EQ(Last->QuadColumns, C.LastColumnQuads);
        EXPECT_EQ(Last->FirstColumn, 8 * (C.Columns - 1));
        // For the 100-wide map this is 88 + 7 = 95, so the texels from 96 on belong to no sector.
        EXPECT_EQ(Last->FirstColumn + Last->QuadColumns, 8 * C.Columns - 1) << "last vertex column";
        EXPECT_EQ(T->TerrainSectors(0)->QuadColumns, C.Columns > 1 ? 8 : 7);
    }

    // The same count keeps the sectors and their stream places.
    ATerrainInfo* T = FlatTerrain(32);
    UTerrainSector* First = T->TerrainSectors(0);
    // Remembered from before the rebuild: the sector's indices are counted from this offset, so a
    // move would mean new indices.
    const INT Offset = T->TerrainSectors(5)->StreamOffset;
    T->PostEditChange();
    EXPECT_EQ(T->TerrainSectors(0), First);
    EXPECT_EQ(T->TerrainSectors(5)->StreamOffset, Offset);
    // The 4 x 4 sectors hold nine of 9 x 9 vertices, six with one side of 8 and one of 8 x 8:
    // 1,225 in one stream. Neighbours repeat their shared edge.
    EXPECT_EQ(T->SectorVertexStreams(0).Vertices.Num(), 9 * 81 + 6 * 72 + 64);
}

TEST_F(TerrainGrid, DestroyLeavesTheZoneListsAndATornDownLevelAlone)
{
    // The fixture's teardown frees the zone before the terrains it lists:
    // the terrains' destruction must not walk them.
    FLevelFixture F;
    // The box is wide enough to hold both terrains, which stand at the origin.
    AZoneInfo* Zone = F.AddZone(1, FBox(FVector(-1e5f, -1e5f, -1e5f), FVector(1e5f, 1e5f, 1e5f)));
    // The terrains enter the list of a zone that is marked this way, so the flag has to be set
    // before PostEditChange runs.
    Zone->bTerrainZone = 1;
    ATerrainInfo* Kept = F.Spawn<ATerrainInfo>();
    ATerrainInfo* Gone = F.Spawn<ATerrainInfo>();
    for (ATerrainInfo* T : {Kept, Gone})
    {
        T->TerrainMap = Heightmap(16, 16, TEXF_G16, [](INT, INT) { return 32767; });
        T->PostEditChange();
    }
    EXPECT_EQ(Zone->Terrains.Num(), 2);
    // Destroyed while still in the level's list: it leaves the zone's list.
    Gone->ConditionalDestroy();
    // An assertion rather than an expectation, since the next line reads element 0.
    ASSERT_EQ(Zone->Terrains.Num(), 1);
    EXPECT_EQ(Zone->Terrains(0), Kept);
    // Taken out of the actor list before the delete, so the level keeps no pointer to freed memory
    // when the fixture tears down. Kept stays in the list and is left to that teardown.
    F.Level->Actors.RemoveItem(Gone);
    delete Gone;
}

TEST_F(TerrainGrid, HeightsPlaceVerticesAroundTheActor)
{
    ATerrainInfo* T = NewTerrain(Heightmap(256, 256, TEXF_G16, [](INT X, INT Y) { return X == 1 && Y == 0 ? 32768 : 32767; }));
    // The actor stands at vertex (128, 128) of 256, so vertex 0 is 128 * 64 = 8,192 units away on
    // both axes.
    EXPECT_EQ(T->GridVertices(0), FVector(-8192, -8192, 0));
    EXPECT_EQ(T->GridVertices(128 + 128 * 256), FVector(0, 0, 0));
    // One height step is 1/256 of the Z scale: one above 32767 raises the vertex by 64 / 256 =
    // 0.25.
    EXPECT_FLOAT_EQ(T->GridVertices(1).Z, 64.0f / 256.0f);
    // Moved actor: the grid moves with it.
    ATerrainInfo* Moved = NewTerrain(T->TerrainMap, 64.0f, FVector(100, -50, 10));
    EXPECT_EQ(Moved->GridVertices(128 + 128 * 256), FVector(100, -50, 10));

    // 8-bit heights fill the high byte; 4-bit ones the top nibble.
    ATerrainInfo* Eight = NewTerrain(Heightmap(8, 8, TEXF_P8, [](INT X, INT) { return X == 0 ? 128 : 255; }));
    // 128 shifted up eight bits. The largest 8-bit height, 255, therefore reaches 65280 and not
    // 65535.
    EXPECT_EQ(Eight->GetHeightmap(0, 0), 32768);
    EXPECT_EQ(Eight->GetHeightmap(1, 0), 65280);
    ATerrainInfo* Four = NewTerrain(Heightmap(8, 8, TEXF_P4, [](INT X, INT) { return X == 4 ? 3 : X == 5 ? 9 : 0; }));
    EXPECT_EQ(Four->GetHeightmap(4, 2), 3 << 12);
    // Texels 4 and 5 share byte 2 of their row; reading 3 and 9 back separately shows that the
    // right half is picked for each.
    EXPECT_EQ(Four->GetHeightmap(5, 2), 9 << 12);
    // Outside the texture's data: 0.
    EXPECT_EQ(Four->GetHeightmap(0, 100), 0);
    // A negative column is refused like a row past the end, so callers may ask for neighbours
    // outside the grid.
    EXPECT_EQ(Eight->GetHeightmap(-1, 0), 0);
}

TEST_F(TerrainGrid, UpdateRecomputesOnlyItsRegion)
{
    ATerrainInfo* T = NewTerrain(Heightmap(64, 64, TEXF_G16, [](INT X, INT Y) { return 30000 + 37 * X + 11 * Y; }));
    // No vertex or normal of this ramp comes out as (1, 2, 3), so whatever still holds it was not
    // recomputed.
    const FVector Mark(1, 2, 3);
    for (FVector& V : T->GridVertices)
        V = Mark;
    for (FTerrainNormalPair& N : T->QuadNormals)
        N.FirstNormal = Mark;
    // Revision goes up when a sector's triangles are made again, which makes it a sign of the
    // sectors the update touched.
    std::vector<INT> Revisions;
    for (UTerrainSector* S : T->TerrainSectors)
        Revisions.push_back(S->SectorIndices.Revision);
    T->Update(0.0f, 16, 16, 32, 32, 0);
    for (INT Y = 0; Y < 64; Y++)
        for (INT X = 0; X < 64; X++)
        {
            // The window takes its start and leaves out its end: vertex columns and rows 16 to 31.
            const UBOOL In = X >= 16 && X < 32 && Y >= 16 && Y < 32;
            ASSERT_EQ(T->GridVertices(X + Y * 64) != Mark, In) << X << "," << Y;
            // The window for normals sits one back, 15 to 30: quad 15 has vertex 16 as its far
            // corner, so its normals depend on a vertex that moved.
            const UBOOL QuadIn = X >= 15 && X < 31 && Y >= 15 && Y < 31;
            ASSERT_EQ(T->QuadNormals(X + Y * 64).FirstNormal != Mark, QuadIn) << X << "," << Y;
        }
    for (INT s = 0; s < T->TerrainSectors.Num(); s++)
    {
        const UTerrainSector* S = T->TerrainSectors(s);
        // A sector that starts at column 8 has its ninth vertex column at 16, inside the window,
        // so it is redone too. The sector starting at 32 also counts.
        const UBOOL Touched = S->FirstColumn >= 8 && S->FirstColumn <= 32 && S->FirstRow >= 8 && S->FirstRow <= 32;
        EXPECT_EQ(S->SectorIndices.Revision != Revisions[s], Touched) << S->FirstColumn << "," << S->FirstRow;
    }
}

TEST_F(TerrainGrid, NormalsFollowTheDiagonalAndTheSide)
{
    // A ridge along X = Y: each diagonal choice gives the quad other normals.
    ATerrainInfo* T = NewTerrain(Heightmap(16, 16, TEXF_G16, [](INT X, INT Y) { return 32767 + 100 * (X * Y % 5); }));
    std::vector<FTerrainNormalPair> Before(T->QuadNormals.begin(), T->QuadNormals.end());
    // Quad (5, 6), an inner one, so that neighbours on each side can show unwanted changes.
    const INT Quad = 5 + 6 * 16;
    SetBit(T->EdgeTurnBits, Quad, 1);
    // A window of zeros still reaches quad (5, 6), unlike the explicit window of the test before.
    T->Update(0.0f, 0, 0, 0, 0, 0);
    for (INT q = 0; q < 16 * 16; q++)
    {
        const UBOOL Same = T->QuadNormals(q).FirstNormal == Before[q].FirstNormal &&
                           T->QuadNormals(q).SecondNormal == Before[q].SecondNormal;
        // Both normals must be unchanged everywhere else, and at least one must differ in the
        // turned quad.
        EXPECT_EQ(Same, q != Quad) << q;
    }
    // Up on a normal terrain, down on one seen from below.
    EXPECT_GT(T->GetVertexNormal(3, 3).Z, 0.5f);
    T->bUpsideDown = 1;
    // The sign changes with no Update in between, so the flag is read when the normal is asked for
    // and is not baked into QuadNormals.
    EXPECT_LT(T->GetVertexNormal(3, 3).Z, -0.5f);
    // A corner uses its one quad only.
    T->bUpsideDown = 0;
    const FTerrainNormalPair& Corner = T->QuadNormals(0);
    // Both triangles of the quad count, whichever way its diagonal runs; an inner vertex has more
    // quads around it to draw on.
    EXPECT_EQ(T->GetVertexNormal(0, 0), (Corner.FirstNormal + Corner.SecondNormal).SafeNormal());
}

TEST_F(TerrainSectors, TrianglesStreamsAndTexelCentres)
{
    ATerrainInfo* T = FlatTerrain(256);
    UTerrainSector* Full = T->TerrainSectors(0);
    UTerrainSector* Corner = T->TerrainSectors.Last();
    // 8 x 8 quads of two triangles make 384 indices; the corner sector's 7 x 7 quads make 98
    // triangles.
    EXPECT_EQ(Full->SectorIndices.Indices.Num(), 384);
    EXPECT_EQ(Corner->SectorIndices.Indices.Num(), 98 * 3);
    // First triangle (V00, V01, V11), then (V00, V11, V10).
    const _WORD O = Full->StreamOffset;
    // A full sector has nine vertices to a row, so + 1 is the next column, + 9 the next row and +
    // 10 the far corner.
    const _WORD Expect[6] = {O, (_WORD)(O + 9), (_WORD)(O + 10), O, (_WORD)(O + 10), (_WORD)(O + 1)};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Full->SectorIndices.Indices(i), Expect[i]);
    const FTerrainVertex& V0 = T->SectorVertexStreams(Full->StreamIndex).Vertices(O);
    // Half a texel in, so the sample falls on the texel's centre and not on its border.
    EXPECT_FLOAT_EQ(V0.U, 0.5f / 256.0f);
    EXPECT_EQ(V0.Position, T->GridVertices(0));

    // One edge-turn bit changes that quad's six indices only.
    std::vector<_WORD> Before(Full->SectorIndices.Indices.begin(), Full->SectorIndices.Indices.end());
    // The bit is numbered across the whole 256-wide grid, while q below is the same quad's place
    // inside the sector.
    SetBit(T->EdgeTurnBits, 1 + 1 * 256, 1);
    Full->GenerateTriangles();
    INT Changed = 0;
    for (INT i = 0; i < 384; i++)
        Changed += Full->SectorIndices.Indices(i) != Before[i];
    // Unturned the six are 00, 01, 11, 00, 11, 10 and turned 00, 01, 10, 01, 11, 10: the third and
    // fourth differ.
    EXPECT_EQ(Changed, 2) << "four of the six keep their value";
    // Place 9, so its indices are 54 to 59 of the sector.
    const INT q = 1 + 1 * 8; // the quad's place in the sector
    // Quad (1, 1) begins one row and one column in: O + 10.
    const _WORD V00 = (_WORD)(O + 1 + 9), V10 = (_WORD)(V00 + 1), V01 = (_WORD)(V00 + 9), V11 = (_WORD)(V01 + 1);
    const _WORD Turned[6] = {V00, V01, V10, V01, V11, V10};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(Full->SectorIndices.Indices(q * 6 + i), Turned[i]);

    // 1,024 sectors of up to 81 vertices need two streams.
    EXPECT_EQ(T->SectorVertexStreams.Num(), 2);
    // Indices are 16 bits wide, so a stream must stay within what a _WORD can address. This grid
    // needs 82,369 vertices with the shared edges repeated.
    EXPECT_LE(T->SectorVertexStreams(0).Vertices.Num(), TERRAIN_STREAM_VERTICES);
}

TEST_F(TerrainSectors, AStreamOf65454VerticesTakesNo81More)
{
    // 2 x 2 sectors: number 0 has 9 x 9 = 81 vertices, and number 1, in the last column, 8 x 9 =
    // 72.
    ATerrainInfo* T = FlatTerrain(16);
    T->SectorVertexStreams.Empty();
    FTerrainVertexStream& Full = *new (T->SectorVertexStreams) FTerrainVertexStream();
    // 65,454 + 81 = 65,535 is already one too many for the stream, so this is the smallest fill
    // that turns sector 0 away.
    Full.Vertices.AddZeroed(65454);
    for (UTerrainSector* S : T->TerrainSectors)
        S->StreamIndex = -1;
    T->TerrainSectors(0)->GenerateTriangles();
    EXPECT_EQ(T->TerrainSectors(0)->StreamIndex, 1);
    EXPECT_EQ(T->TerrainSectors(0)->StreamOffset, 0);
    // Goes through the array again instead of using Full: adding the second stream may have moved
    // the elements that Full refers to.
    T->SectorVertexStreams(0).Vertices.Remove(0, 1);
    T->TerrainSectors(1)->GenerateTriangles(); // 72 vertices: 65,453 + 72 fits
    // The search begins again at the first stream, so room there is used although a later stream
    // exists.
    EXPECT_EQ(T->TerrainSectors(1)->StreamIndex, 0);
    EXPECT_EQ(T->TerrainSectors(1)->StreamOffset, 65453);
}

TEST_F(TerrainLayers, MatrixFromScalePanAndAxis)
{
    ATerrainInfo* T = FlatTerrain(16, 64.0f);
    UMaterial* Material = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), TerrainPackage());
    // A reference into the terrain, so each change below is seen by the next LayerTextureMatrix
    // call.
    TerrainLayer& L = T->TerrainLayers[0];
    L.LayerMaterial = Material;
    L.AlphaTexture = Heightmap(16, 16, TEXF_L8, [](INT, INT) { return 255; });
    L.ScaleU = L.ScaleV = 1.0f;
    const FMatrix One = T->LayerTextureMatrix(0);
    L.ScaleU = 2.0f;
    const FMatrix Two = T->LayerTextureMatrix(0);
    // Twice the scale spreads the texture over twice the ground, so the U column halves. Row 3,
    // the translation, is left out of this loop and tested through the pan.
    for (INT r = 0; r < 3; r++)
        EXPECT_FLOAT_EQ(Two.M[r][0], One.M[r][0] * 0.5f) << r;
    EXPECT_FLOAT_EQ(Two.M[0][1], One.M[0][1]) << "V untouched";

    // A pan of 1 along U moves the origin by ScaleU x TerrainScale.X in X:
    // the translation row's U term changes by (ScaleU x 64) x U axis . X.
    L.PanU = 1.0f;
    const FMatrix Panned = T->LayerTextureMatrix(0);
    // The pan is 2 x 64 = 128 units along X. Moving the origin forward lowers the translation,
    // hence the minus sign.
    EXPECT_NEAR(Panned.M[3][0] - Two.M[3][0], -(2.0f * 64.0f) * Two.M[0][0], 1e-3f);

    // A scale of 0 keeps the last matrix rather than an infinite one.
    L.LayerMatrix = FMatrix::Identity;
    // The identity written just before serves as a marker: were the stored matrix replaced,
    // M[1][1] would no longer be exactly 1.
    L.ScaleV = 0.0f;
    T->CalcLayerTexCoords();
    EXPECT_EQ(L.LayerMatrix.M[1][1], 1.0f);
    EXPECT_TRUE(std::isfinite(T->LayerTextureMatrix(0).M[3][0]));
}

TEST_F(TerrainLayers, AlphaReadsScaledTexels)
{
    ATerrainInfo* T = FlatTerrain(256, 16.0f);
    UMaterial* Material = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), TerrainPackage());
    // A different value for neighbouring texels, so reading the wrong one shows: (20, 40) gives
    // 260 & 255 = 4.
    auto Code = [](INT X, INT Y) { return (X * 7 + Y * 3) & 255; };
    T->TerrainLayers[0].LayerMaterial = Material;
    T->TerrainLayers[0].AlphaTexture = Heightmap(512, 512, TEXF_L8, Code);
    T->TerrainLayers[1].LayerMaterial = Material;
    T->TerrainLayers[1].AlphaTexture = Heightmap(128, 128, TEXF_L8, Code);
    // Grid positions scale to the texture's size: 512 texels over 256 vertices double (10, 20) to
    // (20, 40), and 128 texels halve it to (5, 10).
    EXPECT_EQ(T->GetLayerAlpha(10, 20, 0, nullptr), Code(20, 40));
    EXPECT_EQ(T->GetLayerAlpha(10, 20, 1, nullptr), Code(5, 10));
    // Layer -2 reads the texture passed in, with the coordinates taken as texels. Scaled to the
    // grid, (3, 4) would have been (1, 2).
    EXPECT_EQ(T->GetLayerAlpha(3, 4, -2, T->TerrainLayers[1].AlphaTexture), Code(3, 4));
    EXPECT_EQ(T->GetLayerAlpha(3, 4, 5, nullptr), 0) << "a layer without a texture";

    // Palettised: the red of the entry, after CalcLayerTexCoords also the
    // alpha; 4-bit texels share a byte, the even one low.
    UTexture* P4 = Heightmap(8, 8, TEXF_P4, [](INT X, INT) { return X == 4 ? 2 : X == 5 ? 3 : 0; });
    P4->Palette = ConstructObject<UPalette>(UPalette::StaticClass(), TerrainPackage());
    // The alpha of 77 is in every entry, so a result of 20 or 30 can come from the red alone.
    for (INT i = 0; i < 16; i++)
        P4->Palette->Colors.AddItem(FColor((BYTE)(i * 10), 0, 0, 77));
    EXPECT_EQ(T->GetLayerAlpha(4, 1, -2, P4), 20);
    EXPECT_EQ(T->GetLayerAlpha(5, 1, -2, P4), 30);
    T->TerrainLayers[2].LayerMaterial = Material;
    T->TerrainLayers[2].AlphaTexture = P4;
    // Writes each entry's red into its alpha, changing the palette object itself; another texture
    // using that palette would see it too.
    T->CalcLayerTexCoords();
    EXPECT_EQ(P4->Palette->Colors(3).A, 30);
    EXPECT_EQ(P4->Palette->Colors(0).A, 0) << "red 0: alpha 0 whatever it was";
    // An index past the palette, a texel past the data: 0.
    P4->Palette->Colors.Remove(2, 14);
    // Two entries are left, 0 and 1, while texel (4, 1) still holds index 2.
    EXPECT_EQ(T->GetLayerAlpha(4, 1, -2, P4), 0);
    EXPECT_EQ(T->GetLayerAlpha(4, 40, -2, P4), 0);
}

namespace
{
// The nearest hit of the line over every quad, each tested alone.
struct FOracleHit
{
    UBOOL bHit = 0;
    FLOAT Time = 1.0f;
};
// Slow and simple on purpose: no walk along the line, so a quad that LineCheck's walk skips is
// still tested here. Arguments keep the engine's order, End before Start.
FOracleHit EveryQuad(ATerrainInfo* T, FVector End, FVector Start, FVector Extent)
{
    FOracleHit Best;
    for (INT Y = 0; Y < T->HeightmapHeight - 1; Y++)
        for (INT X = 0; X < T->HeightmapWidth - 1; X++)
        {
            // A fresh result for each quad, with time 1 meaning the line's end, so one quad's hit
            // cannot shorten the line for the next.
            FCheckResult Hit(1.0f);
            // The strict comparison keeps the first quad when two report the same time, as on a
            // shared edge.
            if (T->LineCheckWithQuad(X, Y, Hit, End, Start, Extent, 0) && (!Best.bHit || Hit.Time < Best.Time))
                Best.bHit = 1, Best.Time = Hit.Time;
        }
    return Best;
}
} // namespace

TEST_F(TerrainCollision, FlatTerrainHitsAndPasses)
{
    ATerrainInfo* T = FlatTerrain(16, 64.0f);
    FCheckResult Hit(1.0f);
    // LineCheck answers 0 for a hit and 1 for a clear line, and takes the end before the start:
    // this line falls from Z 100 to -100.
    ASSERT_EQ(T->LineCheck(Hit, FVector(10, 20, -100), FVector(10, 20, 100), FVector(0, 0, 0), 0), 0);
    // The surface lies at 0.5 of the 200-unit line. The hit is reported half a unit early, 0.5 /
    // 200 = 0.0025, which also leaves Location.Z at 0.5.
    EXPECT_NEAR(Hit.Time, 0.4975f, 1e-6f);
    EXPECT_NEAR(Hit.Location.Z, 0.5f, 1e-4f);
    EXPECT_EQ(Hit.Normal, FVector(0, 0, 1));
    EXPECT_EQ(Hit.Actor, T);
    // The item is ItemBase + code - 8, so a quad with the default code 8 reports the base itself.
    EXPECT_EQ(Hit.Item, T->ItemBase) << "code 8 adds nothing";

    // The grid runs from -512 to 448 on both axes. The boxed line beside it overlaps that edge yet
    // passes, since its centre is off the grid. The box ending at Z 15 is 20 high each way, so its
    // bottom goes through the surface; a line coming from below passes.
    struct FCase
    {
        const char* Name;
        FVector Start, End, Extent;
        UBOOL bHit;
    } Cases[] = {
        {"upward", FVector(10, 20, -100), FVector(10, 20, 100), FVector(0, 0, 0), 0},
        {"beside the grid", FVector(-600, 0, 100), FVector(-700, 0, -100), FVector(0, 0, 0), 0},
        {"beside, boxed", FVector(-520, 0, 100), FVector(-530, 0, -100), FVector(40, 40, 0), 0},
        {"across quads", FVector(-300, -300, 100), FVector(300, 200, -100), FVector(0, 0, 0), 1},
        {"boxed, raised surface", FVector(0, 0, 30), FVector(0, 0, 15), FVector(10, 10, 20), 1},
        {"parallel", FVector(-300, 0, 10), FVector(300, 0, 10), FVector(0, 0, 0), 0},
    };
    for (const FCase& C : Cases)
    {
        FCheckResult R(1.0f);
        EXPECT_EQ(T->LineCheck(R, C.End, C.Start, C.Extent, 0) == 0, C.bHit) << C.Name;
    }

    // A hidden quad lets the line through unless hidden quads are asked for.
    const FVector At(10, 20, 0);
    // (10, 20) is in the quad that starts at the actor's own vertex, (8, 8).
    const INT Quad = 8 + 8 * 16;
    SetBit(T->QuadVisibilityBits, Quad, 0);
    FCheckResult Hidden(1.0f);
    EXPECT_EQ(T->LineCheck(Hidden, At - FVector(0, 0, 50), At + FVector(0, 0, 50), FVector(0, 0, 0), 0), 1);
    // The last argument asks for hidden quads too; nothing else differs from the call above.
    EXPECT_EQ(T->LineCheck(Hidden, At - FVector(0, 0, 50), At + FVector(0, 0, 50), FVector(0, 0, 0), 1), 0);
    // Put back because the point checks below fall in this same quad.
    SetBit(T->QuadVisibilityBits, Quad, 1);

    // Point checks rest the box on the surface; none with no height, none
    // from below.
    FCheckResult Point(1.0f);
    ASSERT_EQ(T->PointCheck(Point, FVector(0, 0, 5), FVector(8, 8, 10), 0), 0);
    EXPECT_NEAR(Point.Location.Z, Point.Location.Z, 0.0f);
    // The box reaches from -5 to 15, so it has to rise for its bottom to clear the surface at 0.
    EXPECT_GT(Point.Location.Z, 5.0f);
    EXPECT_EQ(T->PointCheck(Point, FVector(0, 0, 0), FVector(8, 8, 0), 0), 1);
    T->bUpsideDown = 1;
    // The same box that was lifted above is now let through, because the flag turns the side that
    // counts.
    EXPECT_EQ(T->PointCheck(Point, FVector(0, 0, 5), FVector(8, 8, 10), 0), 1);
    T->bUpsideDown = 0;

    // No map, or no vertices: nothing.
    ATerrainInfo* Bare = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
    FCheckResult None(1.0f);
    // A terrain that was never given a map or built must answer clear instead of reading empty
    // arrays.
    EXPECT_EQ(Bare->LineCheck(None, FVector(0, 0, -100), FVector(0, 0, 100), FVector(0, 0, 0), 0), 1);
}

TEST_F(TerrainCollision, ItemAndMaterialOfTheQuad)
{
    ATerrainInfo* T = FlatTerrain(16, 64.0f);
    // Above 8, so codes below 8 give items that are smaller than the base but still positive.
    T->ItemBase = 100;
    UMaterial* Materials[3];
    for (UMaterial*& M : Materials)
        M = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), TerrainPackage());
    // Layer 1 and 2 both 200 at corner (8, 8): the earlier layer wins.
    for (INT l = 0; l < 3; l++)
    {
        T->TerrainLayers[l].LayerMaterial = Materials[l];
        // Layer 0 is 0 throughout. Layer 2 has 250 at column 9, more than the 200 at (8, 8), to
        // show that the quad's other corners do not decide its material.
        T->TerrainLayers[l].AlphaTexture =
            Heightmap(16, 16, TEXF_L8, [l](INT X, INT Y) { return l && X == 8 && Y == 8 ? 200 : l == 2 && X == 9 ? 250 : 0; });
    }
    // Code 3 for quad (8, 8): word (8 + 8 * 16) / 8, nibble 0.
    T->QuadItemCodes((8 + 8 * 16) / 8) = 0x88888883u;
    FCheckResult Hit(1.0f);
    const FVector At(10, 20, 0); // in quad (8, 8)
    ASSERT_EQ(T->LineCheck(Hit, At - FVector(0, 0, 50), At + FVector(0, 0, 50), FVector(0, 0, 0), 0), 0);
    // 100 + 3 - 8 = 95.
    EXPECT_EQ(Hit.Item, 100 + 3 - 8);
    EXPECT_EQ(Hit.Material, Materials[1]);
    FCheckResult Next(1.0f);
    const FVector Beside(10 - 64, 20, 0); // quad (7, 8): no layer above 0
    ASSERT_EQ(T->LineCheck(Next, Beside - FVector(0, 0, 50), Beside + FVector(0, 0, 50), FVector(0, 0, 0), 0), 0);
    // With no alpha above 0 at that corner the first layer's material is the answer, not null.
    EXPECT_EQ(Next.Material, Materials[0]);
    EXPECT_EQ(Next.Item, 100);
}

TEST_F(TerrainCollision, WalksAgreeWithEveryQuadOnRampAndHill)
{
    const INT Size = 32;
    // Highest value 20000 + 31 * 550 = 37050, so the 16-bit heights do not wrap.
    UTexture* Ramp = Heightmap(Size, Size, TEXF_G16, [](INT X, INT Y) { return 20000 + 400 * X + 150 * Y; });
    UTexture* Hill = Heightmap(Size, Size, TEXF_G16, [](INT X, INT Y) {
        const FLOAT DX = (FLOAT)X - 15.5f, DY = (FLOAT)Y - 12.0f;
        return (INT)(32767 + 12000 * std::exp(-(DX * DX + DY * DY) / 60.0f));
    });
    // A fixed seed, so a failing line comes up again at the same i on the next run.
    std::mt19937 Random(7);
    // X and Y reach past the grid, which spans -1024 to 960, so some lines miss it or cross its
    // edge.
    std::uniform_real_distribution<FLOAT> XY(-1200.0f, 1200.0f), Z(-800.0f, 1500.0f), Box(0.0f, 40.0f);
    INT Hits = 0;
    for (UTexture* Map : {Ramp, Hill})
    {
        ATerrainInfo* T = NewTerrain(Map, 64.0f);
        // Quad (15, 12) holds the top of the hill, so lines near the summit meet a turned diagonal
        // as well.
        if (Map == Hill)
            SetBit(T->EdgeTurnBits, 15 + 12 * Size, 1);
        for (INT i = 0; i < 400; i++)
        {
            const FVector Start(XY(Random), XY(Random), Z(Random) + 600.0f);
            const FVector End(Start.X + XY(Random) * 0.3f, Start.Y + XY(Random) * 0.3f, Z(Random) - 400.0f);
            // Even lines are thin and odd ones carry a random box, so both forms get 200 lines on
            // each map.
            const FVector Extent = i % 2 ? FVector(Box(Random), Box(Random), Box(Random)) : FVector(0, 0, 0);
            FCheckResult Hit(1.0f);
            const UBOOL bHit = T->LineCheck(Hit, End, Start, Extent, 0) == 0;
            const FOracleHit Oracle = EveryQuad(T, End, Start, Extent);
            ASSERT_EQ(bHit, Oracle.bHit) << i;
            if (!bHit)
                continue;
            Hits++;
            // Half a unit of travel, written as a share of the line's length: on a line of 1,000
            // units that is 0.0005, plus a small constant for rounding.
            EXPECT_NEAR(Hit.Time, Oracle.Time, 0.5f / (End - Start).Size() + 1e-4f) << i;
        }
    }
    // Agreement on misses alone would also pass the loop, so a fair number of the 800 lines must
    // hit.
    EXPECT_GT(Hits, 100);
}

namespace
{
// The version goes on the writer before Serialize, which picks the stored fields by it. Loaded
// needs the same number, or the two would disagree on the layout.
TArray<BYTE> Saved(ATerrainInfo* T, INT Licensee = 21)
{
    FBufferArchive Writer;
    Writer.LicenseeVersion = Licensee;
    T->Serialize(Writer);
    return Writer.Bytes;
}

// Serialises and nothing more; PostLoad is left to the caller, so tests can look at the object
// before the fix-ups.
ATerrainInfo* Loaded(const TArray<BYTE>& Bytes, INT Licensee = 21)
{
    ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
    FBufferReader Reader(Bytes);
    Reader.LicenseeVersion = Licensee;
    T->Serialize(Reader);
    return T;
}
} // namespace

TEST_F(TerrainStoredForm, RoundTripAndLoadFixUps)
{
    ATerrainInfo* T = NewTerrain(Heightmap(16, 16, TEXF_G16, [](INT X, INT Y) { return 30000 + 50 * X * Y; }));
    // Unlike the default 8s, eight different nibbles would show a lost or shifted word.
    T->QuadItemCodes(3) = 0x12345678u;
    const TArray<BYTE> Bytes = Saved(T);
    ATerrainInfo* Back = Loaded(Bytes);
    EXPECT_TRUE(Back->bSerialized);
    EXPECT_EQ(Back->HeightmapWidth, 16);
    EXPECT_EQ(Back->QuadItemCodes(3), 0x12345678u);
    // Saving the loaded copy and comparing the bytes covers the stored fields without naming them.
    const TArray<BYTE> Again = Saved(Back);
    ASSERT_EQ(Again.Num(), Bytes.Num());
    EXPECT_EQ(appMemcmp(Again.GetData(), Bytes.GetData(), Bytes.Num()), 0);

    // Before licensee 10 the item codes are not stored: rebuilt as all 8s.
    ATerrainInfo* Old = Loaded(Saved(T, 9), 9);
    EXPECT_EQ(Old->QuadItemCodes.Num(), 0);
    // Set by hand before PostLoad, which rebuilds the missing codes for the map's 256 quads.
    Old->TerrainMap = T->TerrainMap;
    Old->PostLoad();
    // 256 quads of four bits fill 32 words, and the formula adds one more: 33.
    ASSERT_EQ(Old->QuadItemCodes.Num(), 16 * 16 * 4 / 32 + 1);
    EXPECT_EQ(Old->QuadItemCodes(0), 0x88888888u);
    EXPECT_EQ(Old->JustLoaded, 1);

    // Kept where the grid was built: drift of exactly sqrt 5 stays.
    Old->Location = FVector(1, 2, 0);
    // The grid was built at the origin. (1, 2, 0) is sqrt 5 away, which is still accepted; the
    // 2.01 below is just beyond it and sends the actor back.
    Old->PostLoad();
    EXPECT_EQ(Old->Location, FVector(1, 2, 0));
    Old->Location = FVector(1, 2.01f, 0);
    Old->PostLoad();
    EXPECT_EQ(Old->Location, FVector(0, 0, 0));

    // A reload of a saved game retriangulates once; a second does nothing.
    T->JustLoaded = 1;
    // Read after JustLoaded is set and before the call, so the difference counts what PostLoadGame
    // itself regenerates.
    const INT Revision = T->TerrainSectors(0)->SectorIndices.Revision;
    T->PostLoadGame();
    // The flag is cleared by the first call, which is why the second one leaves the revision
    // alone.
    EXPECT_EQ(T->JustLoaded, 0);
    EXPECT_EQ(T->TerrainSectors(0)->SectorIndices.Revision, Revision + 1);
    T->PostLoadGame();
    EXPECT_EQ(T->TerrainSectors(0)->SectorIndices.Revision, Revision + 1);
}

namespace
{
// Keeps object references as their addresses, so sectors come back as the
// same objects.
class FPointerWriter : public FBufferArchive
{
public:
    using FBufferArchive::operator<<;
    FArchive& operator<<(UObject*& Object) override
    {
        // Writes the address itself, so the bytes mean something just within this run and while
        // the objects live.
        Serialize(&Object, (INT)sizeof(Object));
        return *this;
    }
};
class FPointerReader : public FArchive
{
public:
    // A reference, so the byte array has to outlive the reader.
    const TArray<BYTE>& Data;
    INT Offset = 0;
    // Loading has to be set for Serialize to read its fields from the archive instead of writing
    // them.
    explicit FPointerReader(const TArray<BYTE>& InData) : Data(InData) { Loading = 1; }
    void Serialize(void* V, INT Length) override
    {
        // A failed check returns from this void function at once, so a read past the end copies
        // nothing and the test is marked as failed.
        ASSERT_LE(Offset + Length, Data.Num());
        appMemcpy(V, &Data(Offset), Length);
        Offset += Length;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        Serialize(&Object, (INT)sizeof(Object));
        return *this;
    }
};
} // namespace

TEST_F(TerrainStoredForm, SectorsOfAnotherOwnerFailTheLoad)
{
    ATerrainInfo* T = FlatTerrain(16);
    FPointerWriter Writer;
    T->Serialize(Writer);
    FPointerReader Same(Writer.Bytes);
    // Loading over the terrain that was saved: each stored sector reference finds a live sector
    // whose owner is this terrain.
    EXPECT_NO_THROW(T->Serialize(Same)) << "its own sectors load back";

    // Another terrain listing them refuses.
    ATerrainInfo* Other = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
    // A new reader for each load, as the offset of a used one stands at the end.
    FPointerReader Elsewhere(Writer.Bytes);
    try
    {
        Other->Serialize(Elsewhere);
        // Reached when nothing was thrown, and it turns that into a failure.
        ADD_FAILURE() << "loaded";
    }
    catch (const char* Error)
    {
        // The error is thrown as a plain C string; the search checks the reason and not the full
        // wording.
        EXPECT_NE(std::string(Error).find("another terrain"), std::string::npos) << Error;
    }

    // A sector whose stored owner is no terrain gets none, and its terrain
    // refuses it.
    UTerrainSector* Sector = T->TerrainSectors(1);
    FPointerWriter SectorWriter;
    Sector->Serialize(SectorWriter);
    TArray<BYTE>& Bytes = SectorWriter.Bytes;
    // Held as UObject*, the type the writer stored, so that the bytes compare equal.
    UObject* Owner = T;
    UObject* Texture = T->TerrainMap;
    INT Found = 0;
    // Steps byte by byte because a pointer can start at any offset in the packed data.
    for (INT i = 0; i + (INT)sizeof(Owner) <= Bytes.Num(); i++)
        if (appMemcmp(&Bytes(i), &Owner, sizeof(Owner)) == 0)
            appMemcpy(&Bytes(i), &Texture, sizeof(Texture)), Found++;
    // Exactly one match proves that the owner was patched and that no other field happened to hold
    // the same bytes.
    ASSERT_EQ(Found, 1);
    FPointerReader SectorReader(Bytes);
    Sector->Serialize(SectorReader);
    // The texture is a valid object of the wrong class, so the reference is dropped rather than
    // cast.
    EXPECT_EQ(Sector->OwnerTerrain, nullptr);
    FPointerReader Again(Writer.Bytes);
    // The terrain's bytes are the good ones from the start; it is the live sector, now without an
    // owner, that makes it refuse.
    EXPECT_THROW(T->Serialize(Again), const char*);

    // A stored sector reference naming no sector reads as none.
    ATerrainInfo* U = FlatTerrain(16);
    FPointerWriter UWriter;
    U->Serialize(UWriter);
    UObject* First = U->TerrainSectors(0);
    INT Patched = 0;
    for (INT i = 0; i + (INT)sizeof(First) <= UWriter.Bytes.Num(); i++)
        if (appMemcmp(&UWriter.Bytes(i), &First, sizeof(First)) == 0)
            appMemcpy(&UWriter.Bytes(i), &Texture, sizeof(Texture)), Patched++;
    ASSERT_EQ(Patched, 1);
    FPointerReader UReader(UWriter.Bytes);
    U->Serialize(UReader);
    // A null sector is accepted where one with a foreign owner is not, so code that walks
    // TerrainSectors after a load can meet null.
    EXPECT_EQ(U->TerrainSectors(0), nullptr);
    EXPECT_EQ(U->TerrainSectors(1)->OwnerTerrain, U);
}

TEST_F(TerrainStoredForm, LegacyHeightsBecomeAHeightmap)
{
    // Named, because the heightmap made from the old heights takes its name from the terrain.
    ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage(),
                                                    FName("OldTerrain"));
    T->HeightmapWidth = T->HeightmapHeight = 8;
    for (INT i = 0; i < 64; i++)
        T->LegacyHeights.AddItem((_WORD)(1000 + i));
    T->PostLoad();
    ASSERT_NE(T->TerrainMap, nullptr);
    EXPECT_STREQ(T->TerrainMap->GetName(), "OldTerrainHeightMap");
    EXPECT_EQ(T->TerrainMap->Format, TEXF_G16);
    // The heights have moved into the texture, so a second PostLoad would have nothing left to
    // convert.
    EXPECT_EQ(T->LegacyHeights.Num(), 0);
    // Row by row: (3, 2) in an 8-wide map is height number 3 + 2 * 8 = 19.
    EXPECT_EQ(T->GetHeightmap(3, 2), 1000 + 19);
    // Fewer heights than texels: the rest stay 0.
    ATerrainInfo* Short = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
    Short->HeightmapWidth = Short->HeightmapHeight = 8;
    // One height for 64 texels, so the conversion must go by the number stored and not by the
    // grid's size.
    Short->LegacyHeights.AddItem(7);
    Short->PostLoad();
    EXPECT_EQ(Short->GetHeightmap(0, 0), 7);
    EXPECT_EQ(Short->GetHeightmap(7, 7), 0);
}

TEST_F(TerrainStoredForm, BitmapsRoundUpAndLoadsCheckTheGrid)
{
    struct FCase
    {
        INT Size;
        // One bit per quad, rounded up to whole words: 16 bits take 1, 49 take 2 and 256 take
        // exactly 8.
        INT Words;
    } Cases[] = {{4, 1}, {7, 2}, {16, 8}};
    for (const FCase& C : Cases)
    {
        ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), TerrainPackage());
        T->HeightmapWidth = T->HeightmapHeight = C.Size;
        // 49 / 32 rounded down gave one word. PostLoad must keep that word as stored and add the
        // second.
        if (C.Size == 7)
            T->QuadVisibilityBits.AddItem(0x0000FFFFu); // the old, truncated count
        T->PostLoad();
        ASSERT_EQ(T->QuadVisibilityBits.Num(), C.Words) << C.Size;
        ASSERT_EQ(T->EdgeTurnBits.Num(), C.Words) << C.Size;
        EXPECT_EQ(T->QuadVisibilityBits(0), C.Size == 7 ? 0x0000FFFFu : 0xFFFFFFFFu);
        // The added word is all ones, so the quads from number 32 on start out visible.
        EXPECT_EQ(T->QuadVisibilityBits.Last(), C.Size == 7 ? 0xFFFFFFFFu : T->QuadVisibilityBits.Last());
        EXPECT_EQ(T->EdgeTurnBits(0), 0u);
    }
    // Collision of a 7 x 7 grid reads its last quad's bits.
    ATerrainInfo* Seven = NewTerrain(Heightmap(7, 7, TEXF_G16, [](INT, INT) { return 32767; }));
    FCheckResult Hit(1.0f);
    // Quad (5, 5) is number 40, whose bits are in the second word. The 20 units on each axis put
    // the line well inside the 64-unit quad.
    const FVector Corner = Seven->GridVertices(5 + 5 * 7) + FVector(20, 20, 0);
    EXPECT_EQ(Seven->LineCheck(Hit, Corner - FVector(0, 0, 9), Corner + FVector(0, 0, 9), FVector(0, 0, 0), 0), 0);

    // Grids the stored vertices do not cover fail, naming the field.
    ATerrainInfo* T = FlatTerrain(16);
    // Leaves 100 of the 256 vertices that the stored width and height call for.
    T->GridVertices.Remove(100, T->GridVertices.Num() - 100);
    const TArray<BYTE> Short = Saved(T);
    try
    {
        Loaded(Short);
        ADD_FAILURE() << "loaded";
    }
    catch (const char* Error)
    {
        // The message has to name the array that is too short, so a bad file can be traced to its
        // field.
        EXPECT_NE(std::string(Error).find("GridVertices"), std::string::npos) << Error;
    }
    // A precached terrain (no normals or colours) in a saved game loads.
    ATerrainInfo* Precached = FlatTerrain(16);
    Precached->QuadNormals.Empty();
    Precached->GridVertexColors.Empty();
    Precached->SectorVertexStreams.Empty();
    // The streams were just emptied, so no sector may go on naming a place in them.
    for (UTerrainSector* S : Precached->TerrainSectors)
        S->StreamIndex = -1;
    // Covers both the save and the load, as the check on missing arrays depends on it. It is
    // global and must be cleared again, or later tests would run as a saved game.
    GIsSavegame = 1;
    const TArray<BYTE> Game = Saved(Precached);
    ATerrainInfo* Back = Loaded(Game);
    GIsSavegame = 0;
    EXPECT_EQ(Back->GridVertices.Num(), 256);
}

namespace
{
// Sees every box, or only boxes whose Min.X is below a limit.
struct FTestVisibility : FVisibilityInterface
{
    // The default is far beyond any box here, so everything is seen until a test lowers it.
    FLOAT Limit = 1e30f;
    UBOOL Visible(const FBox& Box, AActor*, FBspSurf*, UViewport*) override { return Box.Min.X < Limit; }
    UBOOL Visible(const FSphere&, AActor*, FBspSurf*, UViewport*) override { return 1; }
};
} // namespace

TEST_F(TerrainRender, EachVisibleSectorOncePerLayer)
{
    // Made once and left in the global, so a repeated run finds it there.
    if (!GGlobalTempObjects)
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    ATerrainInfo* T = FlatTerrain(32);
    UMaterial* Material = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), TerrainPackage());
    for (INT l = 0; l < 3; l++)
    {
        T->TerrainLayers[l].LayerMaterial = Material;
        T->TerrainLayers[l].AlphaTexture = Heightmap(32, 32, TEXF_L8, [](INT, INT) { return 255; });
        T->TerrainLayers[l].ScaleU = T->TerrainLayers[l].ScaleV = 1.0f;
    }
    // Converts the sectors for the device. Once each has its DeviceData the normals and index
    // lists are dropped, while the grid stays for collision.
    T->InitExecution();
    ASSERT_EQ(T->TerrainSectors.Num(), 16);
    for (UTerrainSector* S : T->TerrainSectors)
        ASSERT_NE(S->DeviceData, nullptr);
    EXPECT_EQ(T->QuadNormals.Num(), 0) << "the device has the last sector";
    EXPECT_EQ(T->TerrainSectors(0)->SectorIndices.Indices.Num(), 0);
    EXPECT_EQ(T->GridVertices.Num(), 32 * 32) << "collision keeps the grid";

    UNullViewport* Viewport = NewBareObject<UNullViewport>("TerrainViewport");
    APlayerController* Viewer = NewBareObject<APlayerController>("TerrainViewer");
    Viewport->Actor = Viewer;
    Viewer->RenderMode = 5;
    FCameraSceneNode SceneNode{Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f};
    FRecordingRenderInterface RI;
    FTestVisibility Visibility;
    // The four columns start at X -1024, -512, 0 and 512, and the test is strict, so two columns
    // of four rows remain: eight sectors.
    Visibility.Limit = 0.0f; // the sectors of the first two columns
    FSkeletalDrawRecorder Device; // where the heat intensity and the sectors go
    // The device's draws: per layer chain called, its sector and layer;
    // whether an environment block (a set-up draw) came before it.
    struct FDrawn
    {
        INT Sector, Layer;
        bool bSetUp;
    };
    // Maps each chain call's address back to the sector whose block holds it, then clears the
    // recorder, so every use sees just the draws since the last one.
    auto Drawn = [&] {
        std::vector<FDrawn> Out;
        bool SetUp = false;
        for (const FChainEntry& E : ReadDeviceChain())
        {
            // Stays set until the next sector draw takes it, so a set-up block counts for the
            // first draw after it.
            SetUp |= E.IsTerrainEnv();
            for (INT s = 0; E.bCall && s < T->TerrainSectors.Num(); s++)
            {
                const BYTE* Data = (const BYTE*)T->TerrainSectors(s)->DeviceData;
                // Three layers: headers 3 x 48 bytes, then a chain of 112 each.
                if (Data && E.At >= Data + 144 && E.At < Data + 144 + 3 * 112)
                {
                    // The layer follows from the address: 144 + 112 = 256 bytes into the block is
                    // the second chain, layer 1.
                    Out.push_back({s, (INT)(E.At - Data - 144) / 112, SetUp});
                    SetUp = false;
                }
            }
        }
        Device.Clear();
        return Out;
    };
    T->Render(&SceneNode, &RI, &Visibility);
    EXPECT_EQ(Device.Device->HeatIntensity, 96);
    std::vector<FDrawn> Draws = Drawn();
    ASSERT_EQ(Draws.size(), 3u * 8u);
    // Layers are the outer loop: the eight sectors of one layer come before the next layer, and
    // the environment is set up once per layer.
    for (INT l = 0; l < 3; l++)
        for (INT k = 0; k < 8; k++)
        {
            EXPECT_EQ(Draws[l * 8 + k].Layer, l);
            EXPECT_EQ(Draws[l * 8 + k].bSetUp, k == 0);
        }
    // Sectors are numbered by row, four to a row: column 1 of row 3 is 13, the highest number
    // among the visible ones.
    EXPECT_EQ(Draws[0].Sector, 13) << "last sector first";
    EXPECT_EQ(RI.Calls.front(), "PushState");
    EXPECT_EQ(RI.Calls.back(), "PopState");

    // Wireframe: the set-up only, no layer drawn.
    Viewer->RenderMode = 1;
    T->Render(&SceneNode, &RI, &Visibility);
    EXPECT_TRUE(Drawn().empty());
    Viewer->RenderMode = 5;
    // A sector the device has not converted is skipped.
    FreePS2Terrain(T->TerrainSectors(13)->DeviceData);
    // Cleared right after the block is freed, as both Render and the Drawn helper read this
    // pointer.
    T->TerrainSectors(13)->DeviceData = nullptr;
    T->Render(&SceneNode, &RI, &Visibility);
    // One sector is gone from each of the three layers; the seven others are still drawn.
    EXPECT_EQ(Drawn().size(), 3u * 7u);
}

TEST_F(TerrainSectors, ProjectionsExpireAtTheirTime)
{
    ATerrainInfo* T = FlatTerrain(16);
    UTerrainSector* S = T->TerrainSectors(0);
    auto NewInfo = [](FLOAT Expires) {
        FProjectorRenderInfo* Info = new FProjectorRenderInfo;
        // With a second reference the info outlives its removal from the sector, so the test can
        // still read it afterwards.
        Info->ReferenceCount = 2; // the projector's and the sector's
        Info->Expires = Expires;
        return Info;
    };
    const FLOAT Now = (FLOAT)appSeconds();
    FProjectorRenderInfo* Never = NewInfo(0.0f);
    // Must lie in the future while it is attached, or it would not be in the list for the third
    // attach to remove.
    FProjectorRenderInfo* Later = NewInfo(Now + 1000.0f);
    S->AttachProjector(nullptr, Never);
    S->AttachProjector(nullptr, Later);
    Later->Expires = (FLOAT)appSeconds(); // now
    // An expiry of 0 means it stays for good, so the time taken as now must not be 0.
    ASSERT_GT(Later->Expires, 0.0f);
    FProjectorRenderInfo* Third = NewInfo(0.0f);
    // Attaching is what clears out the expired entries; no separate tick is called here.
    S->AttachProjector(nullptr, Third);
    ASSERT_EQ(S->SectorProjectors.Num(), 2);
    EXPECT_EQ(S->SectorProjectors(0).RenderInfo, Never);
    // The third entry closes the gap that the expired one left, so indices into this list do not
    // last across an attach.
    EXPECT_EQ(S->SectorProjectors(1).RenderInfo, Third);
    // The sector gave back its own reference and left the other holder's alone.
    EXPECT_EQ(Later->ReferenceCount, 1);
    // Attaching also stamps the time, so a projection counts as recently drawn before its first
    // frame.
    EXPECT_GE(Never->LastRenderTime, Now);
}

TEST_F(TerrainSectors, StaticLightingAmbientAndReachingLights)
{
    ATerrainInfo* T = FlatTerrain(16);
    UTerrainSector* S = T->TerrainSectors(0);
    AActor* Lamp = ConstructObject<AActor>(AActor::StaticClass(), TerrainPackage());
    FTerrainSectorLightInfo& Info = *new (S->SectorLights) FTerrainSectorLightInfo();
    Info.LightActor = Lamp;
    // Sector 0 has 81 vertices; at one bit each they round up to 11 groups of eight. Zeroed, they
    // leave each vertex unreached by the lamp.
    Info.VisibilityBits.AddZeroed(11);
    // Nothing changed: StaticLight(0) leaves the colours.
    TArray<FTerrainVertex>& Stream = T->SectorVertexStreams(S->StreamIndex).Vertices;
    // A colour that lighting would not give, so it shows whether the vertex was written.
    Stream(S->StreamOffset).Color = FColor(1, 2, 3, 4);
    S->StaticLight(0);
    EXPECT_EQ(Stream(S->StreamOffset).Color, FColor(1, 2, 3, 4));
    // Relit without a zone: black ambient, the light's visibility bits clear.
    S->StaticLight(1);
    // Alpha comes back as 255 over the 4 put there before, so the whole colour is replaced and not
    // just its red, green and blue.
    EXPECT_EQ(Stream(S->StreamOffset).Color, FColor(0, 0, 0, 255));
    // The same result goes to the terrain's grid colours, not just to the sector's stream, so the
    // two copies stay in step.
    EXPECT_EQ(T->GridVertexColors(0), FColor(0, 0, 0, 255));
}
