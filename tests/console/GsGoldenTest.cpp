// Small scenes as the render device, the canvas, the HUD and the menus will
// send them, kept as golden pictures (tests/console/golden/; run with
// XN_UPDATE_GOLDEN=1 to write them afresh). Each is also drawn by the plain
// rasteriser: local memory must be the same.
#include <cmath>
#include <vector>

#include "GraphicsFixture.h"

namespace
{
constexpr DWORD CanvasOrigin = 1792 * 16;

// A canvas fragment as the engine's 2D drawer builds one: a cnt tag whose
// DIRECT carries one A+D packet: TEX1_1 = 0, PRIM, then RGBAQ, UV and XYZF2
// for each vertex.
class FCanvas
{
public:
    FCanvas(FQwords& InChain, DWORD InPrim) : Chain(InChain), Prim(InPrim) {}

    // Colours as the drawer packs them for textured primitives: halved.
    void Vertex(FLOAT X, FLOAT Y, FLOAT U, FLOAT V, DWORD R, DWORD G, DWORD B, DWORD A, bool Halve = true)
    {
        auto Half = [Halve](DWORD C) { return Halve ? C / 2 : C; };
        Vertices.push_back({GsRgbaq(Half(R), Half(G), Half(B), Half(A)),
                            (QWORD)(DWORD)(INT)(U * 16) | (QWORD)(DWORD)(INT)(V * 16) << 16,
                            ((DWORD)(INT)(CanvasOrigin + 16 * X) & 0xFFFF) | ((QWORD)(DWORD)(INT)(CanvasOrigin + 16 * Y) & 0xFFFF) << 16 |
                                0xFFFFFFFFull << 32});
    }
    void Tile(FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT U1, FLOAT V1, FLOAT U2, FLOAT V2, DWORD R, DWORD G, DWORD B,
              DWORD A)
    {
        Vertex(X1, Y1, U1, V1, R, G, B, A);
        Vertex(X2, Y2, U2, V2, R, G, B, A);
    }
    // The packet's length in qwords.
    size_t Flush()
    {
        const DWORD N = (DWORD)Vertices.size();
        Chain.Tag(TAG_CNT, 3 * N + 3, 0, 0, VifCode(0x51, 0, 3 * N + 3));
        Chain.Put(GifTag(3 * N + 2, true, 0, 1), 0xE);
        Chain.Put(0, GS_REG_TEX1_1);
        Chain.Put(Prim, GS_REG_PRIM);
        for (const FVertexQwords& V : Vertices)
        {
            Chain.Put(V.Rgbaq, GS_REG_RGBAQ);
            Chain.Put(V.Uv, GS_REG_UV);
            Chain.Put(V.Xyzf, GS_REG_XYZF2);
        }
        Vertices.clear();
        return 3 * N + 4;
    }

private:
    struct FVertexQwords
    {
        QWORD Rgbaq, Uv, Xyzf;
    };
    FQwords& Chain;
    DWORD Prim;
    std::vector<FVertexQwords> Vertices;
};

// A CT32 frame at page 0, Fbw wide, with the canvas's origin at pixel (0, 0).
void PutCanvasFrame(FQwords& Chain, DWORD Fbw, DWORD Psm = SCE_GS_PSMCT32)
{
    PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(0, Fbw, Psm)},
                         {GS_REG_ZBUF_1, 300 | (QWORD)1 << 32},
                         {GS_REG_XYOFFSET_1, CanvasOrigin | (QWORD)CanvasOrigin << 32},
                         {GS_REG_SCISSOR_1, GsScissor(0, Fbw * 64 - 1, 0, 127)},
                         {GS_REG_PRMODECONT, 1},
                         {GS_REG_COLCLAMP, 1},
                         {GS_REG_TEST_1, 0x30000},
                         {GS_REG_TEXA, (QWORD)1 << 15 | (QWORD)0xFF << 32},
                         {GS_REG_DIMX, 0x7340241751620635}});
}

// A palette of 256 colours stored as the device stores one: CSM1 order,
// alpha halved; Colour(j) gives entry j.
template <typename FColour>
void PutPalette(DWORD Cbp, DWORD Count, FColour Colour)
{
    for (DWORD j = 0; j < Count; j++)
    {
        const DWORD P = Count == 256 ? (j & 0xE7) | (j & 0x10) >> 1 | (j & 0x08) << 1 : j;
        const DWORD W = Count == 256 ? 16 : 8;
        const DWORD C = Colour(j);
        GsWritePixel(SCE_GS_PSMCT32, Cbp, 1, P % W, P / W, (C & 0xFFFFFF) | (((C >> 24) + 1) / 2) << 24);
    }
}

void FillBackground(DWORD Fbw, INT Psm)
{
    for (DWORD y = 0; y < 128; y++)
        for (DWORD x = 0; x < Fbw * 64; x++)
        {
            const DWORD C = (x * 2) | (y * 2) << 8 | ((x ^ y) & 0x3F) << 16;
            GsWritePixel(Psm, 0, Fbw, x, y,
                         GsTransferBits(Psm) == 16 ? ((C & 0xF8) >> 3) | ((C >> 11) & 0x1F) << 5 | ((C >> 19) & 0x1F) << 10 : C);
        }
}

// A 64 x 64 glyph sheet of palette indices: rings and bars.
DWORD Glyph(DWORD x, DWORD y)
{
    const INT Cx = (INT)(x % 8) * 2 - 7, Cy = (INT)(y % 8) * 2 - 7;
    const INT R = Cx * Cx + Cy * Cy;
    const DWORD Cell = (x / 8) + (y / 8) * 8;
    const bool On = (Cell % 3 == 0) ? (R > 12 && R < 40) : (Cell % 3 == 1) ? (x % 8 == (Cell / 3) % 8) : (R < 30);
    return On ? 255 - (x + y) % 64 : (x * y) % 24;
}

// The 63-tile canvas scene: tiles of glyphs over a gradient.
size_t DrawCanvasScene()
{
    FillBackground(2, SCE_GS_PSMCT32);
    for (DWORD y = 0; y < 64; y++)
        for (DWORD x = 0; x < 64; x++)
            GsWritePixel(SCE_GS_PSMT8, 8192, 1, x, y, Glyph(x, y));
    PutPalette(9000, 256, [](DWORD j) { return j | j << 8 | (255 - j / 2) << 16 | j << 24; });
    FQwords Chain(512);
    PutCanvasFrame(Chain, 2);
    PutRegisters(Chain, {{GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT8, 6, 6, 1, 0, 9000, 0, 0, 0, 2)},
                         {GS_REG_CLAMP_1, 3 | 3 << 2 | (QWORD)63 << 4 | (QWORD)63 << 24},
                         {GS_REG_ALPHA_1, 0x44}});
    FCanvas Canvas(Chain, 0x15E);
    for (INT i = 0; i < 63; i++)
    {
        const INT c = i % 9, r = i / 9;
        const FLOAT X = 1.5f + 13.7f * c, Y = 2.25f + 17.5f * r;
        const FLOAT U = (FLOAT)((i * 8) % 64), V = (FLOAT)(((i * 8) / 64) * 8 % 64);
        Canvas.Tile(X, Y, X + 12.3f + (i % 4), Y + 15.1f, U, V, U + 8, V + 8, 255 - 3 * i, 128 + i, 64 + 2 * i, 255 - i);
    }
    const size_t Qwords = Canvas.Flush();
    Chain.Tag(TAG_END, 0);
    RunChain(Chain);
    return Qwords;
}

// A textured, fogged, mipmapped floor: a strip of six triangles receding
// from Q 1 to 1/8, as the VU1 renderers send strips (ST, RGBAQ, XYZF2).
void DrawStripScene()
{
    // Four levels of a 64 x 64 checkerboard, each tinted its own way.
    const DWORD Base[4] = {8192, 8256, 8272, 8276};
    for (INT m = 0; m < 4; m++)
    {
        const DWORD Size = 64u >> m;
        for (DWORD y = 0; y < Size; y++)
            for (DWORD x = 0; x < Size; x++)
            {
                const bool Light = ((x << m) / 8 + (y << m) / 8) % 2;
                const DWORD C = Light ? 0xF0F0F0 : 0x303030;
                GsWritePixel(SCE_GS_PSMCT32, Base[m], 1, x, y, (C ^ (0x30u << (8 * (m % 3)))) | 0x80u << 24);
            }
    }
    FQwords Chain(128);
    PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(0, 2, SCE_GS_PSMCT32)},
                         {GS_REG_ZBUF_1, 100 | (QWORD)1 << 24},
                         {GS_REG_XYOFFSET_1, (QWORD)(4096 - 128) * 8 | (QWORD)(4096 - 96) * 8 << 32},
                         {GS_REG_SCISSOR_1, GsScissor(0, 127, 0, 95)},
                         {GS_REG_PRMODECONT, 1},
                         {GS_REG_COLCLAMP, 1},
                         {GS_REG_TEST_1, 0x50000},
                         {GS_REG_ALPHA_1, 0x44},
                         {GS_REG_FOGCOL, 90 | 110 << 8 | 140 << 16},
                         {GS_REG_TEX0_1, GsTex0(Base[0], 1, SCE_GS_PSMCT32, 6, 6, 1, 0)},
                         {GS_REG_MIPTBP1_1, Base[1] | (QWORD)1 << 14 | (QWORD)Base[2] << 20 | (QWORD)1 << 34 |
                                                (QWORD)Base[3] << 40 | (QWORD)1 << 54},
                         {GS_REG_TEX1_1, 3 << 2 | 1 << 5 | 5 << 6},
                         {GS_REG_CLAMP_1, 0}});
    const INT N = 8;
    Chain.Tag(TAG_CNT, 1 + 3 * N, 0, 0, VifCode(0x50, 0, 1 + 3 * N));
    Chain.Put(GifTag(N, true, 0, 3, true, 0x7C), 0x412);
    const DWORD Left = (4096 - 128) * 8, Top = (4096 - 96) * 8;
    for (INT i = 0; i < N; i++)
    {
        const INT Row = i / 2, Side = i % 2;
        const FLOAT Q = 1.0f / (1.0f + 7.0f * Row / 3.0f); // 1 down to 1/8
        const FLOAT Depth = 1.0f - Q;                      // 0 near, 7/8 far
        const FLOAT Half = 60.0f * Q + 4.0f;
        const FLOAT X = 64.0f + (Side ? Half : -Half), Y = 92.0f - 88.0f * Depth;
        const FLOAT U = Side ? 1.0f : 0.0f, V = (FLOAT)Row;
        Chain.Words(FloatBits(U * Q), FloatBits(V * Q), FloatBits(Q), 0);
        Chain.Words(200 - 20 * Row, 180 + 10 * Side, 160, 0x80);
        Chain.Words(Left + (DWORD)(X * 16), Top + (DWORD)(Y * 16), (DWORD)(Q * 0xFFFFF) << 4, (DWORD)(255 - 60 * Row) << 4);
    }
    Chain.Tag(TAG_END, 0);
    RunChain(Chain);
}

// Menu-grade drawing into a dithered 16-bit frame: turned tiles as
// triangles, lines, a masked (AREF 0x79) tile, light-map passes per channel
// and the blends the HUD and menus use.
void DrawMenuScene()
{
    FillBackground(2, SCE_GS_PSMCT16S);
    for (DWORD y = 0; y < 16; y++)
        for (DWORD x = 0; x < 16; x++)
        {
            GsWritePixel(SCE_GS_PSMT4, 8192, 1, x, y, (x / 2 + y) & 15);
            GsWritePixel(SCE_GS_PSMT8, 8200, 1, x, y, x * 16 + y);
        }
    PutPalette(9000, 16, [](DWORD j) { return Rgba32(j * 17, 255 - j * 17, 128, j < 4 ? 0 : 255); });
    PutPalette(9100, 256, [](DWORD j) { return Rgba32(0, 0, 0, j); }); // the alpha ramp of light maps
    FQwords Chain(1024);
    PutCanvasFrame(Chain, 2, SCE_GS_PSMCT16S);
    PutRegisters(Chain, {{GS_REG_DTHE, 1},
                         {GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT4, 4, 4, 1, 0, 8800, 0, 0, 1, 1)},
                         {GS_REG_CLAMP_1, 3 | 3 << 2 | (QWORD)15 << 4 | (QWORD)15 << 24},
                         {GS_REG_ALPHA_1, 0x44}});
    // The 16-colour palette at CSA 1: load it there through another base.
    PutRegisters(Chain, {{GS_REG_TEX0_1, GsTex0(8192, 1, SCE_GS_PSMT4, 4, 4, 1, 0, 9000, 0, 0, 1, 1)}});
    {
        // Turned tiles: two triangles each (0x15B).
        FCanvas Tiles(Chain, 0x15B);
        for (INT i = 0; i < 6; i++)
        {
            const FLOAT Cx = 20.0f + 18.0f * i, Cy = 20.0f + (i % 2) * 6.0f, A = 0.3f * i, R = 12.0f;
            FLOAT X[4], Y[4];
            for (INT k = 0; k < 4; k++)
            {
                const FLOAT Ax = (k == 1 || k == 2) ? R : -R, Ay = k >= 2 ? R : -R;
                X[k] = Cx + std::cos(A) * Ax - std::sin(A) * Ay;
                Y[k] = Cy + std::sin(A) * Ax + std::cos(A) * Ay;
            }
            const FLOAT U[4] = {0, 16, 16, 0}, V[4] = {0, 0, 16, 16};
            for (INT k : {0, 1, 2, 0, 2, 3})
                Tiles.Vertex(X[k], Y[k], U[k], V[k], 255, 200 - 20 * i, 150, 255);
        }
        Tiles.Flush();
    }
    {
        // Lines, untextured, colours as given.
        FCanvas Lines(Chain, 0x149);
        for (INT i = 0; i < 12; i++)
        {
            Lines.Vertex(4.0f + 10 * i, 44.0f, 0, 0, 255, 40 * (i % 6), 0, 128, false);
            Lines.Vertex(120.0f - 7 * i, 60.0f + 3 * i, 0, 0, 0, 255, 40 * (i % 6), 64, false);
        }
        Lines.Flush();
    }
    // A masked tile: alpha test GREATER 0x79 (transparent palette entries
    // drop out), then blends: subtractive half (0x62), additive by alpha
    // (0x48), multiply by alpha (0x89).
    const QWORD Blends[4] = {0x44, 0x62 | (QWORD)0x40 << 32, 0x48, 0x89};
    for (INT b = 0; b < 4; b++)
    {
        PutRegisters(Chain, {{GS_REG_TEST_1, (b == 0 ? 1 | 6 << 1 | 0x79 << 4 : 0) | 0x30000}, {GS_REG_ALPHA_1, Blends[b]}});
        FCanvas Tile(Chain, 0x15E);
        Tile.Tile(4.0f + 30 * b, 70.0f, 30.0f + 30 * b, 96.0f, 0, 0, 16, 16, 255, 255, 255, 128 + 40 * b);
        Tile.Flush();
    }
    // Light-map passes: the 8-bit alpha ramp multiplies one channel at a
    // time (FBMSK keeps the others), ALPHA 0x09: Cd x As + Cs.
    PutRegisters(Chain, {{GS_REG_TEST_1, 0x30000},
                         {GS_REG_TEX0_1, GsTex0(8200, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 9100, 0, 0, 0, 1)},
                         {GS_REG_ALPHA_1, 0x09}});
    const DWORD Masks[3] = {0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};
    for (INT c = 0; c < 3; c++)
    {
        PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(0, 2, SCE_GS_PSMCT16S, Masks[c])}});
        FCanvas Pass(Chain, 0x15E);
        Pass.Tile(10.0f + 8 * c, 100.0f, 110.0f - 8 * c, 126.0f, 0, 0, 16, 16, 255, 255, 255, 255);
        Pass.Flush();
    }
    Chain.Tag(TAG_END, 0);
    RunChain(Chain);
}

class GsGoldenTest : public ::testing::Test
{
protected:
    void TearDown() override { GsRasterSetHook(nullptr); }
};
} // namespace

TEST_F(GsGoldenTest, CanvasFragmentOf63Tiles)
{
    size_t Qwords = 0;
    DrawBoth([&] { Qwords = DrawCanvasScene(); });
    EXPECT_EQ(Qwords, 382u);
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_SPRITE], 63u);
    ExpectGolden("canvas_tiles", 0, 2, SCE_GS_PSMCT32, 128, 128);
    // A second run draws the same memory.
    const std::vector<BYTE> First(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    ResetGraphics();
    DrawCanvasScene();
    EXPECT_TRUE(std::equal(First.begin(), First.end(), GsHostMemory()));
}

TEST_F(GsGoldenTest, TexturedFoggedMipmappedStrip)
{
    DrawBoth(DrawStripScene);
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_TRIANGLE], 6u);
    ExpectGolden("fogged_strip", 0, 2, SCE_GS_PSMCT32, 128, 96);
    const std::vector<BYTE> First(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    ResetGraphics();
    DrawStripScene();
    EXPECT_TRUE(std::equal(First.begin(), First.end(), GsHostMemory()));
}

TEST_F(GsGoldenTest, MenuDrawingIntoADitheredSixteenBitFrame)
{
    DrawBoth(DrawMenuScene);
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_LINE], 12u);
    ExpectGolden("menu_16bit", 0, 2, SCE_GS_PSMCT16S, 128, 128);
}
