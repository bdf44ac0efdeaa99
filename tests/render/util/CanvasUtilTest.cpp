/*
 * Checks FCanvasUtil, which collects 2D tiles, lines, rotated tiles and quads into packets and
 * hands them to the render interface in batches. A batch goes out when the packet is full, when
 * the kind of primitive or the material changes, on Flush, and when the drawer is destroyed. The
 * ortho recorder keeps each batch as raw quadwords and as decoded vertices, so the tests can check
 * both the bit layout and the resulting positions, texels and colours. Several tests put the
 * drawer in an inner scope and read the recorder only after it has closed, since pending work is
 * not visible before then.
 */
#include <gtest/gtest.h>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "render/util/FSolidColorTexture.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"

namespace
{
// Gives each test a fresh recorder and a 640 by 480 viewport, the size from which the expected
// pixel centres are worked out.
class CanvasUtilTest : public ::testing::Test
{
protected:
    FOrthoRecorder RI;
    UNullViewport* Viewport = nullptr;

    void SetUp() override
    {
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        Viewport = NewBareObject<UNullViewport>("UtilViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
    }
    void TearDown() override { appFree(Viewport); }
    template <class T>
    T* Make()
    {
        return ConstructObject<T>(T::StaticClass());
    }
    // Sets the size only. The tiles pass their texels explicitly, and DrawQuad's 0 to 1
    // coordinates are expected to scale by this size.
    UTexture* Texture(INT USize, INT VSize)
    {
        UTexture* T = Make<UTexture>();
        T->USize = USize;
        T->VSize = VSize;
        return T;
    }
};

// A packet is an array of 64-bit words, two to a quadword, so quadword 4 is Packet[8] and
// Packet[9].
QWORD Low(const FOrthoBatch& B, INT Quadword) { return B.Packet[2 * Quadword]; }
QWORD High(const FOrthoBatch& B, INT Quadword) { return B.Packet[2 * Quadword + 1]; }
} // namespace

TEST_F(CanvasUtilTest, EmptyDrawerMakesNoCallAndMatricesMapPixelCentres)
{
    {
        // The scope ends before the checks, so they cover the destructor's flush as well as the
        // explicit one: neither may make a call when nothing is pending.
        FCanvasUtil Util(Viewport, &RI);
        Util.Flush();
    }
    EXPECT_TRUE(RI.Batches.empty());
    EXPECT_EQ(RI.MaterialCalls, 0);

    FCanvasUtil Util(Viewport, &RI);
    // The drawer must be 16-byte aligned even as a local variable.
    EXPECT_EQ((uintptr_t)&Util % 16, 0u);
    // Clip (0, 0) is the centre, 320 + 0.5 and 240 + 0.5. Clip (1, 1) is the top right: X is 320.5
    // + 320, while Y runs downward and gives 240.5 - 240. Each point is also taken back through
    // PixelToClip, so the two matrices must be inverses.
    struct FCase
    {
        FPlane Clip;
        FVector Pixel;
    } Cases[] = {{FPlane(0, 0, 0, 1), FVector(320.5f, 240.5f, -1)}, {FPlane(1, 1, 0, 1), FVector(640.5f, 0.5f, -1)}};
    for (const FCase& C : Cases)
    {
        const FPlane P = Util.ClipToPixel.TransformFPlane(C.Clip);
        EXPECT_NEAR(P.X, C.Pixel.X, 1e-3);
        EXPECT_NEAR(P.Y, C.Pixel.Y, 1e-3);
        EXPECT_NEAR(P.Z, C.Pixel.Z, 1e-5);
        const FPlane Back = Util.PixelToClip.TransformFPlane(FPlane(P.X, P.Y, P.Z, 1));
        EXPECT_NEAR(Back.X, C.Clip.X, 1e-5);
        EXPECT_NEAR(Back.Y, C.Clip.Y, 1e-5);
        EXPECT_NEAR(Back.Z, C.Clip.Z, 1e-5);
    }
}

TEST_F(CanvasUtilTest, SixtyThreeTilesFillOnePacket)
{
    UTexture* T = Texture(64, 32);
    FCanvasUtil Util(Viewport, &RI);
    // 62 tiles stay pending; the 63rd fills the packet and is sent from within DrawTile, without a
    // Flush.
    for (INT i = 0; i < 62; i++)
        Util.DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, T, FColor(255, 128, 1, 255));
    EXPECT_TRUE(RI.Batches.empty());
    Util.DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, T, FColor(255, 128, 1, 255));
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(RI.OrthoFlagDuringDraw, 1);
    EXPECT_EQ(GOrthoTiles, 0);
    const FOrthoBatch& B = RI.Batches[0];
    // Four quadwords of header and six for each tile: 4 + 63 x 6 = 382. The counts in the header
    // follow from it: 0x17D is the 381 quadwords after the first, 0x17C the 380 after the second.
    EXPECT_EQ(B.Length, 382);
    EXPECT_EQ(B.Material, T);
    EXPECT_EQ(Low(B, 0), 0x1000017Du);
    EXPECT_EQ(High(B, 0), 0x5100017Dull << 32);
    EXPECT_EQ(Low(B, 1), 0x100000000000817Cull);
    EXPECT_EQ(High(B, 1), 0xEu);
    EXPECT_EQ(Low(B, 2), 0u);
    EXPECT_EQ(High(B, 2), 0x14u);
    EXPECT_EQ(Low(B, 3), 0x15Eu);
    EXPECT_EQ(High(B, 3), 0u);
    // The first tile's two vertices: halved colour, Q 1.0, UV, XYZF2.
    EXPECT_EQ(Low(B, 4), 0x3F8000007F00407Full);
    // The colour word above holds 255, 128, 1, 255 halved and truncated to 7F, 40, 00, 7F from the
    // low byte up, with 1.0f in its upper half. The high words name what each low word is.
    EXPECT_EQ(High(B, 4), 0x01u);
    EXPECT_EQ(Low(B, 5), 0u);
    EXPECT_EQ(High(B, 5), 0x03u);
    // Positions are in sixteenths of a pixel with 28672 (0x7000) added: X 10 gives 160 + 28672 =
    // 0x70A0, Y 20 gives 0x7140 in the next 16 bits.
    EXPECT_EQ(Low(B, 6), 0xFFFFFFFF714070A0ull);
    EXPECT_EQ(High(B, 6), 0x04u);
    // Texels are in sixteenths too, without an offset: U 64 is 0x400 and V 32 is 0x200.
    EXPECT_EQ(Low(B, 8), 0x02000400u);
    EXPECT_EQ(Low(B, 9), 0xFFFFFFFF746076E0ull);

    // The 64th starts a new batch; the material is not set again.
    Util.DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, T, FColor(255, 128, 1, 255));
    Util.Flush();
    ASSERT_EQ(RI.Batches.size(), 2u);
    // One tile after the header, 4 + 6, which shows that the full packet was reset and not sent
    // again.
    EXPECT_EQ(RI.Batches[1].Length, 10);
    EXPECT_EQ(RI.MaterialCalls, 1);
}

TEST_F(CanvasUtilTest, PositionsAndTexelsAreHeldWithinTheirFields)
{
    FCanvasUtil Util(Viewport, &RI);
    // X -2000 would be -32000 + 28672, below 0, and X 3000 would be 76672, above 0xFFFF. Without
    // the limits such values would spill into the Y bits beside them or wrap to another place.
    Util.DrawTile(-2000, 5, 3000, 6, -1, 0, 5000, 0, 0, nullptr, FColor(0, 0, 0, 0));
    Util.Flush();
    ASSERT_EQ(RI.Batches.size(), 1u);
    const FOrthoBatch& B = RI.Batches[0];
    EXPECT_EQ(Low(B, 6), 0xFFFFFFFF00000000ull | (QWORD)(28672 + 80) << 16);
    EXPECT_EQ(Low(B, 9), 0xFFFFFFFF0000FFFFull | (QWORD)(28672 + 96) << 16);
    EXPECT_EQ(Low(B, 5), 0u) << "negative texel held at 0";
    EXPECT_EQ(Low(B, 8), 0xFFFFu) << "large texel held at 0xFFFF";
}

TEST_F(CanvasUtilTest, KindsAndMaterialsBreakBatches)
{
    UTexture* A = Texture(8, 8);
    UTexture* B = Texture(8, 8);
    {
        // No Flush is called: the fourth batch is sent when the drawer goes out of scope. The
        // other three are sent by a change from tile to line, line to tile and material A to B.
        FCanvasUtil Util(Viewport, &RI);
        Util.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, A, FColor(255, 128, 1, 255));
        Util.DrawLine(0, 0, 5, 5, FColor(255, 128, 1, 255));
        Util.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, A, FColor(255, 128, 1, 255));
        Util.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, B, FColor(255, 128, 1, 255));
    }
    ASSERT_EQ(RI.Batches.size(), 4u);
    // The word that tells the primitive, in the fourth quadword: the same for the tiles whatever
    // their material, and another for the line.
    const QWORD Prims[] = {0x15E, 0x149, 0x15E, 0x15E};
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(Low(RI.Batches[i], 3), Prims[i]) << i;
    EXPECT_EQ(RI.Batches[3].Material, B);
    // A line keeps its colour; its material is the line blend over white.
    EXPECT_EQ(RI.Batches[1].Vertices[0].Color, FColor(255, 128, 1, 255));
    UFinalBlend* Line = Cast<UFinalBlend>(RI.Batches[1].Material);
    ASSERT_NE(Line, nullptr);
    EXPECT_EQ(Line->FrameBufferBlending, 2);
    EXPECT_TRUE(Line->bRunTime);
    // The material chain is blend, then proxy, then a 1 by 1 texture. The texture is reached
    // through the proxy's interface pointer.
    UProxyBitmapMaterial* Proxy = Cast<UProxyBitmapMaterial>(Line->Material);
    ASSERT_NE(Proxy, nullptr);
    EXPECT_EQ(Proxy->TextureInterface->GetWidth(), 1);
    EXPECT_EQ(Proxy->USize, 1);
    EXPECT_EQ(Proxy->UBits, 0);
    EXPECT_EQ(Proxy->Format, TEXF_RGBA8);

    // After a collection the next line makes new materials; the white
    // texture keeps its cache id.
    const QWORD WhiteId = Proxy->TextureInterface->GetCacheId();
    // The index is read before the collection because Line points to a destroyed object
    // afterwards; only the table slot can then be asked.
    const INT LineIndex = Line->GetIndex();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(LineIndex), nullptr);
    // The recorded batches still hold pointers to the collected materials, so they are dropped
    // before anything can read them.
    RI.Batches.clear();
    {
        FCanvasUtil Util(Viewport, &RI);
        Util.DrawLine(0, 0, 5, 5, FColor(1, 2, 3, 4));
    }
    ASSERT_EQ(RI.Batches.size(), 1u);
    UFinalBlend* Again = Cast<UFinalBlend>(RI.Batches[0].Material);
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(((UProxyBitmapMaterial*)Again->Material)->TextureInterface->GetCacheId(), WhiteId);
}

// A texture kept over two batches is set once, as the 63-tile test shows. Null is not remembered
// in that way, so two flushes make two calls.
TEST_F(CanvasUtilTest, NullMaterialIsSetAtEveryFlush)
{
    FCanvasUtil Util(Viewport, &RI);
    for (INT i = 0; i < 2; i++)
    {
        Util.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, nullptr, FColor(0, 0, 0, 0));
        Util.Flush();
    }
    EXPECT_EQ(RI.MaterialCalls, 2);
}

TEST_F(CanvasUtilTest, RotatedTilesAndQuads)
{
    UTexture* T = Texture(256, 64);
    FCanvasUtil Util(Viewport, &RI);
    // A rotated tile is two triangles, six vertices, so 21 of them reach 126 vertices, the same
    // number as 63 plain tiles of two vertices each.
    for (INT i = 0; i < 20; i++)
        Util.DrawTileRotated(10.7f, 20, 30, 40, 0, 0, 8, 8, 0, T, FColor(255, 255, 255, 255), 0.0f, 2.0f, 2.0f);
    EXPECT_TRUE(RI.Batches.empty());
    Util.DrawTileRotated(10.7f, 20, 30, 40, 0, 0, 8, 8, 0, T, FColor(255, 255, 255, 255), 0.0f, 2.0f, 2.0f);
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(RI.Batches[0].Vertices.size(), 126u);
    EXPECT_EQ(Low(RI.Batches[0], 3), 0x15Bu);
    // Angle 0: whole pixels, no scale; corners TL, TR, BR, TL, BR, BL.
    const std::vector<FOrthoVertex>& V = RI.Batches[0].Vertices;
    // The X of 10.7 is cut to 10, and the scale of 2 has no effect at angle 0.
    const FLOAT Want[6][4] = {{10, 20, 0, 0}, {30, 20, 8, 0}, {30, 40, 8, 8},
                              {10, 20, 0, 0}, {30, 40, 8, 8}, {10, 40, 0, 8}};
    for (INT i = 0; i < 6; i++)
    {
        EXPECT_FLOAT_EQ(V[i].X, Want[i][0]) << i;
        EXPECT_FLOAT_EQ(V[i].Y, Want[i][1]) << i;
        EXPECT_FLOAT_EQ(V[i].U, Want[i][2]) << i;
        EXPECT_FLOAT_EQ(V[i].V, Want[i][3]) << i;
    }
    // A quarter turn about the centre (20, 30), then scaled by 2.
    RI.Batches.clear();
    // The top left corner (10, 20) lies at (-10, -10) from the centre. The turn takes it to (10,
    // -10), which is the point (30, 20), and the scale gives (60, 40). The tolerance is one step
    // of the packed position.
    Util.DrawTileRotated(10, 20, 30, 40, 0, 0, 8, 8, 0, T, FColor(255, 255, 255, 255), 1.5707964f, 2.0f, 2.0f);
    Util.Flush();
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_NEAR(RI.Batches[0].Vertices[0].X, 2 * 30.0f, 1.0 / 16);
    EXPECT_NEAR(RI.Batches[0].Vertices[0].Y, 2 * 20.0f, 1.0 / 16);

    // Quad texels: the high-U side loses one texel; mirrored swaps the sides.
    struct FCase
    {
        FLOAT U0, U1, U2, U3;
        FLOAT Want[4];
    } Cases[] = {{0, 1, 1, 0, {0, 255, 255, 0}}, {1, 0, 0, 1, {255, 0, 0, 255}}};
    for (const FCase& C : Cases)
    {
        RI.Batches.clear();
        const FColor W(255, 255, 255, 255);
        Util.DrawQuad(0, 0, C.U0, 0, W, 10, 0, C.U1, 0, W, 10, 10, C.U2, 1, W, 0, 10, C.U3, 1, W, 0, T, 0.0f);
        Util.Flush();
        ASSERT_EQ(RI.Batches.size(), 1u);
        const std::vector<FOrthoVertex>& Q = RI.Batches[0].Vertices;
        // The quad is split along the diagonal from corner 0 to corner 2, which both triangles
        // repeat.
        const INT Corner[6] = {0, 1, 2, 0, 2, 3};
        for (INT i = 0; i < 6; i++)
            EXPECT_FLOAT_EQ(Q[i].U, C.Want[Corner[i]]) << i;
        // V loses no texel: 1 x 64 stays 64.
        EXPECT_FLOAT_EQ(Q[2].V, 64);
    }
}

TEST_F(CanvasUtilTest, SolidTextureWritesFourBytes)
{
    FSolidColorTexture White(FColor(1, 2, 3, 4));
    // The 9s are guards. Only the first four bytes may change, to blue, green, red, alpha,
    // although the call passes another mip, a pitch of 100 and a compressed format.
    BYTE Out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    White.GetTextureData(3, Out, 100, TEXF_DXT1, 1);
    const BYTE Want[8] = {3, 2, 1, 4, 9, 9, 9, 9};
    EXPECT_EQ(0, memcmp(Out, Want, 8));
    // A mip index other than 0 still returns the address of the one colour.
    EXPECT_EQ(White.GetRawTextureData(5), &White.Color);
    EXPECT_EQ(White.GetCacheId() & 0xFF, 0xE0u);
    EXPECT_EQ(White.GetTextureInterface(), &White);
}

TEST_F(CanvasUtilTest, HalvingDropsTheRemainderForEveryByte)
{
    {
        FCanvasUtil Util(Viewport, &RI);
        // Alpha runs opposite to the other three, so a mix-up between it and a colour byte shows.
        // The 256 tiles make four full batches of 63 and a last one of 4, sent at the end of the
        // scope.
        for (INT c = 0; c < 256; c++)
            Util.DrawTile(0, 0, 1, 1, 0, 0, 1, 1, 0, nullptr, FColor((BYTE)c, (BYTE)c, (BYTE)c, (BYTE)(255 - c)));
    }
    const auto Tiles = RI.Tiles();
    ASSERT_EQ(Tiles.size(), 256u);
    for (INT c = 0; c < 256; c++)
    {
        // The single-precision form: min(255, trunc(255 x (c / 255 x 0.5))).
        auto Half = [](INT v) { return (BYTE)std::min(255, (INT)(255.0f * (((FLOAT)v / 255.0f) * 0.5f))); };
        // Odd values lose their half: 255 gives 127.5 and so 127, and 1 gives 0.5 and so 0. The
        // expected value repeats the float steps and not an integer division, since rounding could
        // put a product just below a whole number.
        EXPECT_EQ(Tiles[c].first.Color, FColor(Half(c), Half(c), Half(c), Half(255 - c))) << c;
    }
}
