// Terrain sectors on VU1: the packed block (headers, chains, heights,
// colours, alphas), what a layer's draw adds to the frame, and sectors drawn
// through the terrain program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "console/host/GsHost.h"
#include "core/FOutputDevice.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/ps2render/DeviceFrameFixture.h"

namespace
{
// Fills mip 0 of a transient texture row by row with Value(X, Y). Format picks the packing: G16
// takes two bytes, RGBA8 four, and the rest one byte that drops the higher bits, so other formats
// must be 8 bits a texel.
UTexture* TerrainTexels(INT W, INT H, BYTE Format, const std::function<INT(INT, INT)>& Value)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage());
    T->Format = Format;
    T->Init(W, H);
    BYTE* Data = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
        {
            const INT V = Value(X, Y), n = X + Y * W;
            // Low byte first: height 1052 (0x041C) is stored as 0x1C, 0x04.
            if (Format == TEXF_G16)
                Data[2 * n] = (BYTE)V, Data[2 * n + 1] = (BYTE)(V >> 8);
            else if (Format == TEXF_RGBA8)
                for (INT c = 0; c < 4; c++)
                    Data[4 * n + c] = (BYTE)(V >> (8 * c));
            else
                Data[n] = (BYTE)V;
        }
    return T;
}

// A terrain of Size x Size vertices (sectors of 8 x 8 quads) on a height map
// from Height, 64 units a quad; a layer with an alpha map at each index of
// Layers.
ATerrainInfo* SectorTerrain(INT Size, const std::function<INT(INT, INT)>& Height, std::initializer_list<INT> Layers)
{
    ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(),
                                                    (UObject*)UObject::GetTransientPackage());
    T->TerrainMap = TerrainTexels(Size, Size, TEXF_G16, Height);
    T->TerrainScale = FVector(64, 64, 64);
    T->PostEditChange();
    for (INT l : Layers)
    {
        // Layer 0 is opaque everywhere. The others rise by 15 a column, from 0 to 240 on a 17-wide
        // map; from column 18 on the value would pass 255 and wrap in its byte.
        T->TerrainLayers[l].AlphaTexture = TerrainTexels(Size, Size, TEXF_L8, [l](INT X, INT) { return l == 0 ? 255 : X * 15; });
        T->TerrainLayers[l].ScaleU = T->TerrainLayers[l].ScaleV = 1.0f;
    }
    return T;
}

// Byte is an offset in bytes, not in words. The copy avoids reading the byte block through a
// pointer of another type.
DWORD BlockWord(const void* Data, INT Byte)
{
    DWORD W;
    std::memcpy(&W, (const BYTE*)Data + Byte, 4);
    return W;
}
FLOAT BlockFloat(const void* Data, INT Byte)
{
    FLOAT F;
    std::memcpy(&F, (const BYTE*)Data + Byte, 4);
    return F;
}
} // namespace

TEST(TerrainPacking, AnEightByEightSectorWithItsHeaderChainColoursAndAlphas)
{
    // Within this sector Y stays below 10, so each vertex has a height of its own and swapped rows
    // and columns would show. 17 vertices make 16 quads, two sectors each way, hence the four
    // expected.
    ATerrainInfo* T = SectorTerrain(17, [](INT X, INT Y) { return 1000 + 10 * X + Y; }, {0, 1});
    ASSERT_EQ(T->TerrainSectors.Num(), 4);
    UTerrainSector* S = T->TerrainSectors(0);
    ASSERT_EQ(S->QuadColumns, 8);
    ASSERT_EQ(S->QuadRows, 8);
    T->GridVertexColors.Empty();
    T->GridVertexColors.AddZeroed(17 * 17);
    T->GridVertexColors(S->GetGlobalVertex(2, 1)) = FColor(200, 100, 50, 7); // R, G, B
    BYTE* Alpha = (BYTE*)T->TerrainLayers[1].AlphaTexture->Mips(0).DataArray.GetData();
    // Texel (3, 4) of the 17-wide map, changed before packing because the block takes its own
    // halved copy.
    Alpha[3 + 17 * 4] = 201;
    PreCachePS2Terrain(S);
    const BYTE* D = (const BYTE*)S->DeviceData;
    ASSERT_NE(D, nullptr);
    // Byte offsets into the block: L headers of 48 bytes, L chains of 112, then the shared heights
    // and colours, then 96 bytes of alphas for each layer. With two layers that gives chains at
    // 96, heights at 320, colours at 496 and alphas at 832.
    const INT L = 2, Chains = 48 * L, Heights = 160 * L, Colours = Heights + 176, Alphas = Colours + 336;

    // Layer 1's header: rows, 0, the strip with EOP, offsets, columns, L.
    const DWORD Expected[] = {9, 0, 0x8012};
    // The third word, 0x8012, is 0x8000 for EOP plus 18, two strip vertices for each of the 9
    // columns.
    for (INT w = 0; w < 3; w++)
        EXPECT_EQ(BlockWord(D, 48 + 4 * w), Expected[w]) << w;
    EXPECT_EQ(BlockFloat(D, 48 + 16), 0.0f);
    EXPECT_EQ(BlockFloat(D, 48 + 20), 0.0f);
    EXPECT_EQ(BlockWord(D, 48 + 24), 9u);
    EXPECT_EQ(BlockWord(D, 48 + 28), 2u);
    EXPECT_EQ(std::floor(BlockFloat(D, 48 + 32)), BlockFloat(D, 48 + 32)) << "a whole origin";

    // Its chain: header, heights, colours, alphas (V16 = 96), then ret.
    const BYTE* Chain = D + Chains + 112;
    // Addr counts quadwords of VU1 memory: the header fills 0 to 2, the 81 vertices start at 3 and
    // the colours at 84. The order matters. 96 heights are unpacked, reaching address 98, and the
    // colours sent afterwards overwrite that excess. The alphas go to the colours' own addresses,
    // so they must come last to replace the 255 there.
    const struct
    {
        DWORD Qwc, Addr;
        const void* To;
    } Refs[] = {{3, 0, D + 48}, {12, 3, D + Heights}, {24, 84, D + Colours}, {6, 84, D + Alphas + 96}};
    for (INT q = 0; q < 4; q++)
    {
        // The tag's low 64 bits hold the quadword count in bits 0-15, the tag id in bits 28-30 and
        // the address in the upper half. The fourth word of the same quadword carries the VIF
        // code, with its address in bits 0-9, its count in bits 16-23 and its command on top.
        const QWORD Tag = (QWORD)BlockWord(Chain, 16 * q) | (QWORD)BlockWord(Chain, 16 * q + 4) << 32;
        EXPECT_EQ(Tag & 0xFFFF, Refs[q].Qwc) << q;
        EXPECT_EQ((Tag >> 28) & 7, (QWORD)DMATAG_REF) << q;
        EXPECT_EQ(Addr32ToPtr<BYTE>((DWORD)(Tag >> 32)), Refs[q].To) << q;
        const DWORD Unpack = BlockWord(Chain, 16 * q + 12);
        EXPECT_EQ(Unpack & 0x3FF, Refs[q].Addr) << q;
        EXPECT_TRUE(Unpack & 0x8000) << "relative to the top";
        EXPECT_EQ((Unpack >> 16) & 0xFF, q == 0 ? 3u : 96u) << q;
    }
    EXPECT_EQ(BlockWord(Chain, 12) >> 24, 0x6Cu) << "V4-32";
    EXPECT_EQ(BlockWord(Chain, 28) >> 24, 0x61u) << "S-16";
    EXPECT_EQ(BlockWord(Chain, 44) >> 24, 0x6Eu) << "V4-8";
    // 0x72 is the S-8 unpack 0x62 with the mask bit 0x10 set; without the mask the one value would
    // be spread over the colour as well.
    EXPECT_EQ(BlockWord(Chain, 60) >> 24, 0x72u) << "S-8 masked";
    EXPECT_EQ(BlockWord(Chain, 60) & 0x4000, 0x4000u) << "unsigned";
    EXPECT_EQ((BlockWord(Chain, 64) >> 28) & 7, (DWORD)DMATAG_RET);
    // MSCNT sits in the closing tag, so the microprogram continues only after the four unpacks
    // before it.
    EXPECT_EQ(BlockWord(Chain, 76), 0x17000000u) << "MSCNT";

    // Heights rows first; the colour halved with alpha 255; the alpha halved.
    _WORD H;
    // Row 2, column 5 of nine columns, two bytes a height: 1000 + 10 * 5 + 2.
    std::memcpy(&H, D + Heights + 2 * (2 * 9 + 5), 2);
    EXPECT_EQ(H, 1000 + 50 + 2);
    const BYTE* C = D + Colours + 4 * (1 * 9 + 2);
    EXPECT_EQ(C[0], 100);
    EXPECT_EQ(C[1], 50);
    EXPECT_EQ(C[2], 25);
    // The source alpha was 7, so the 255 shows that the vertex colour's own alpha is not carried
    // over.
    EXPECT_EQ(C[3], 255);
    EXPECT_EQ(D[Alphas + 96 + 4 * 9 + 3], 100);
    EXPECT_EQ(D[Alphas + 4 * 9 + 3], 127) << "layer 0's alpha";

    // Until the last sector is packed the CPU-side vertex data stays; then
    // it is gone.
    EXPECT_EQ(T->GridVertexColors.Num(), 17 * 17);
    // Packing the last sector frees the data shared by the whole terrain, so anything a test wants
    // to change in the vertex colours must be changed before this point.
    for (UTerrainSector* Other : T->TerrainSectors)
        PreCachePS2Terrain(Other);
    EXPECT_EQ(T->SectorVertexStreams.Num(), 0);
    EXPECT_EQ(T->GridVertexColors.Num(), 0);
    EXPECT_EQ(S->SectorIndices.Indices.Num(), 0);
}

TEST(TerrainPacking, LayersCountToTheHighestAlphaMapAndAMissingOneHasItsHeaderOnly)
{
    // Only index 5 has an alpha map, so the count is 6 and layers 0 to 4 are the missing ones.
    // Chains therefore start at 6 * 48.
    ATerrainInfo* T = SectorTerrain(17, [](INT, INT) { return 0; }, {5});
    PreCachePS2Terrain(T->TerrainSectors(0));
    const BYTE* D = (const BYTE*)T->TerrainSectors(0)->DeviceData;
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(BlockWord(D, 28), 6u) << "L";
    // Layer 3: words 0-7, no origin, no chain, no alphas.
    EXPECT_EQ(BlockWord(D, 3 * 48), 9u);
    EXPECT_EQ(BlockWord(D, 3 * 48 + 28), 6u);
    EXPECT_EQ(BlockWord(D, 3 * 48 + 32), 0u);
    // The whole 112-byte chain slot is kept, zeroed, so a later layer's chain is still found by
    // its index.
    for (INT b = 0; b < 112; b += 4)
        EXPECT_EQ(BlockWord(D, 6 * 48 + 3 * 112 + b), 0u) << b;
    EXPECT_NE(BlockWord(D, 6 * 48 + 5 * 112), 0u) << "layer 5's chain";
}

TEST(TerrainPacking, NoHeightMapOrAnOversizedSectorGetsNoBlock)
{
    ATerrainInfo* T = SectorTerrain(17, [](INT, INT) { return 0; }, {0});
    UTerrainSector* S = T->TerrainSectors(0);
    UTexture* Map = T->TerrainMap;
    T->TerrainMap = nullptr;
    PreCachePS2Terrain(S);
    EXPECT_EQ(S->DeviceData, nullptr);
    // Put back so that the second attempt can fail for the sector's size alone.
    T->TerrainMap = Map;

    // Nine quads a side: 100 vertices would overwrite the colours in VU1
    // memory.
    FStringOutputDevice Log;
    // The log is captured only around the packing call, to check that the message names the
    // terrain.
    FOutputDevice* const Saved = GLog;
    GLog = &Log;
    S->QuadColumns = S->QuadRows = 9;
    PreCachePS2Terrain(S);
    GLog = Saved;
    EXPECT_EQ(S->DeviceData, nullptr);
    EXPECT_NE(std::string(*Log).find(T->GetName()), std::string::npos) << *Log;
    S->QuadColumns = S->QuadRows = 8;
}

namespace
{
// A camera at Eye looking at Target, Z up: camera x right, y down, z ahead.
FMatrix TerrainLookAt(const FVector& Eye, const FVector& Target)
{
    // Target must not lie straight above or below Eye: the cross product with the Z axis would be
    // zero and leave no Right or Up.
    const FVector Ahead = (Target - Eye).SafeNormal();
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    // Vectors are rows here, so the axes fill the columns and the last row moves Eye to the
    // origin.
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

// Squares of 8 texels, B at the origin and A where the square indices add up to an odd number. Red
// goes in the lowest byte, which TerrainTexels writes first.
UTexture* TerrainChecker(FColor A, FColor B)
{
    return TerrainTexels(32, 32, TEXF_RGBA8, [A, B](INT X, INT Y) {
        const FColor C = ((X / 8 + Y / 8) & 1) ? A : B;
        return (INT)(C.R | C.G << 8 | C.B << 16 | 0xFFu << 24);
    });
}

// Holds a packed two-layer terrain with its materials and camera ready. A test queues draws with
// DrawLayer, and nothing can be read from the frame buffer until Present has sent them.
class TerrainDraw : public FDeviceFrameTest
{
protected:
    ATerrainInfo* T = nullptr;
    UTexMatrix* Matrix[2] = {};
    UFinalBlend* Blend[2] = {};

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        HideTerrain = 0;
        // Rolling ground, 17 x 17 vertices (four sectors); layer 1 fades in
        // along X.
        T = SectorTerrain(17,
                          [](INT X, INT Y) { return 32767 + (INT)(160.0 * std::sin(X * 0.7) * std::cos(Y * 0.5)); },
                          {0, 1});
        UTexture* Textures[2] = {TerrainChecker(FColor(90, 150, 60), FColor(60, 110, 40)),
                                 TerrainChecker(FColor(200, 180, 120), FColor(150, 130, 90))};
        for (INT l = 0; l < 2; l++)
        {
            T->TerrainLayers[l].LayerMaterial = Textures[l];
            // Replaces the 1.0 from SectorTerrain, ahead of the LayerTextureMatrix call below.
            T->TerrainLayers[l].ScaleU = T->TerrainLayers[l].ScaleV = 4.0f;
            Matrix[l] = ConstructObject<UTexMatrix>(UTexMatrix::StaticClass());
            Matrix[l]->Material = Textures[l];
            Matrix[l]->M = T->LayerTextureMatrix(l);
            Blend[l] = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
            Blend[l]->Material = Matrix[l];
            Blend[l]->FrameBufferBlending = l == 0 ? 0 : 2;
            Blend[l]->bZWrite = Blend[l]->bZTest = 1;
        }
        // Packed last, once heights and alpha maps are final, since packing discards the CPU-side
        // vertex data.
        for (UTerrainSector* S : T->TerrainSectors)
            PreCachePS2Terrain(S);
        FMatrix LocalToWorld = T->HeightmapToWorld.Matrix();
        RI->SetTransform(TT_LocalToWorld, LocalToWorld);
        FMatrix Camera = TerrainLookAt(FVector(-100, -700, 500), FVector(0, 0, 0));
        RI->SetTransform(TT_WorldToCamera, Camera);
        FlushDMA(1, 0);
    }
    void TearDown() override
    {
        // These switches outlive a draw, so a test that sets one and stops early must not pass it
        // on.
        HideTerrain = 0;
        RI->bHeatVision = 0;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // Draws layer Layer of every sector, the first with the set-up, as the
    // terrain does.
    void DrawLayer(INT Layer)
    {
        RI->SetMaterial(Blend[Layer], nullptr, nullptr);
        // Runs from the highest index down, so the last sector in the array is the one drawn with
        // the set-up. The rest add only their chains and rely on its state.
        for (INT s = T->TerrainSectors.Num() - 1; s >= 0; s--)
        {
            UTerrainSector* S = T->TerrainSectors(s);
            PSX2Render_RenderTerrainSector(S->DeviceData, Layer, S->QuadColumns + 1, S->QuadRows + 1,
                                           S->FirstColumn, S->FirstRow, s == T->TerrainSectors.Num() - 1, 0);
        }
    }
    void Present()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        // The picture may be read only after the transfer has ended; the next frame is opened
        // after that.
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
};
} // namespace

TEST_F(TerrainDraw, ASetUpDrawAddsTheBlockAndTheChainOthersTheChainAlone)
{
    UTerrainSector* S = T->TerrainSectors(0);
    BYTE* const Data = (BYTE*)S->DeviceData;
    // Opening a new frame first leaves only this one draw in the chain that is read back.
    auto Draw = [&](INT SetUp, INT Layer = 1) {
        CurrentDeferredRenderer().InitializeFrame();
        RI->RenderTerrainSector(Data, Layer, 9, 9, 0, 0, SetUp, 0);
        return ReadDeviceChain();
    };
    std::vector<FChainEntry> Chain = Draw(1);
    ASSERT_GE(Chain.size(), 2u);
    // Counted from the end, because a program upload may come before the register block on the
    // first draw.
    const FChainEntry& Env = Chain[Chain.size() - 2];
    ASSERT_TRUE(Env.IsTerrainEnv());
    EXPECT_EQ(GetEnvInt(Env.At, 0xC0) & 0xFFFF, 0x8000 | 18) << "the strip: 2 x columns, EOP";
    EXPECT_EQ(GetEnvFloat(Env.At, 0x50 + 8), 0.0f) << "third column replaced";
    EXPECT_EQ(GetEnvFloat(Env.At, 0x80 + 8), 1.0f);
    // Past two 48-byte headers and layer 0's 112-byte chain, so 208 bytes into the block.
    EXPECT_EQ(Chain.back().At, Data + 2 * 48 + 112) << "layer 1's chain";
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_TERRAIN);

    // Without the set-up: the chain alone (the program is resident).
    Chain = Draw(0);
    ASSERT_EQ(Chain.size(), 1u);
    EXPECT_TRUE(Chain[0].bCall);
    EXPECT_EQ(Chain[0].At, Data + 2 * 48 + 112);

    // Hidden: nothing.
    HideTerrain = 1;
    EXPECT_TRUE(Draw(1).empty());
    HideTerrain = 0;

    // Heat vision: the heat-vision program and the heat parameters.
    RI->bHeatVision = 1;
    RI->HeatIntensity = 255;
    Chain = Draw(1);
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_TERRAIN_THERMAL);
    ASSERT_GE(Chain.size(), 3u);
    // Changing from the plain terrain program puts an upload in front, so the last three entries
    // are program, parameters and sector chain.
    EXPECT_EQ(Chain[Chain.size() - 3].At, VU1ProgramPacket(VU1_PROGRAM_TERRAIN_THERMAL).Packet);
    const BYTE* Heat = Chain[Chain.size() - 2].At;
    EXPECT_EQ(GetEnvFloat(Heat, 0x50), 1000.0f);
    EXPECT_EQ(GetEnvFloat(Heat, 0x74), 210.0f);
    EXPECT_FLOAT_EQ(GetEnvFloat(Heat, 0x70), 0.7f);
}

TEST_F(TerrainDraw, TwoLayersOfFourSectors)
{
    // Layer 0 must come first, as layer 1 is blended over what it left in the frame.
    DrawLayer(0);
    DrawLayer(1);
    Present();
    // The buffer width is passed in units of 64 pixels, as the GS counts it.
    ExpectGoldenPicture("tests/ps2render/golden", "terrain_two_layers", RI->DrawnBase(), RI->Width / 64, RI->FramePsm,
                        256, 256);
}

TEST_F(TerrainDraw, InHeatVision)
{
    RI->bHeatVision = 1;
    RI->HeatIntensity = 200;
    DrawLayer(0);
    Present();
    ExpectGoldenPicture("tests/ps2render/golden", "terrain_heat_vision", RI->DrawnBase(), RI->Width / 64,
                        RI->FramePsm, 256, 256);
}
