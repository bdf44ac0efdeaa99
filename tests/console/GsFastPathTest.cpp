// The rasteriser's fast paths against its general path: each case sets a
// drawing state over local memory full of noise (frame, depth, textures and
// CLUT alike), draws the same sprites and triangles both ways and expects
// the same bytes, and the path it names taken; with the kernels of sixteen
// lanes (where the processor has them) and of eight.
#include <string>
#include <vector>

#include "GraphicsFixture.h"

namespace
{
using FWrites = std::vector<std::pair<DWORD, QWORD>>;

enum
{
    TEX_BLOCK = 4096,  // 1 MB in: textures
    CLUT_BLOCK = 6000,
    Z_PAGE = 64,       // 512 KB in
    FRAME_WIDTH = 4,   // 256 pixels
};

void Write(const FWrites& Writes)
{
    FQwords Packet(Writes.size() + 1);
    Packet.Put(GifTag((DWORD)Writes.size(), true, 0, 1), 0xE);
    for (const auto& W : Writes)
        Packet.Put(W.second, W.first);
    GifFeed(GIF_PATH2, Packet.At(), Packet.Size());
}

void Noise()
{
    BYTE* M = GsHostMemory();
    DWORD H = 0x12345678;
    for (size_t i = 0; i < GS_MEMORY_SIZE; i++)
    {
        H = H * 1664525u + 1013904223u;
        // Every 61st word black (AEM's texels).
        M[i] = (i / 4) % 61 ? (BYTE)(H >> 24) : 0;
    }
}

// A vertex with every value a primitive may read.
struct FVertex
{
    INT X, Y; // 12.4
    DWORD Rgba, Z;
    BYTE Fog;
    DWORD U, V;
    FLOAT S, T, Q;
};

void PutVertex(FWrites& W, const FVertex& V)
{
    W.push_back({GS_REG_RGBAQ, V.Rgba | (QWORD)FloatBits(V.Q) << 32});
    W.push_back({GS_REG_UV, GsUv(V.U, V.V)});
    W.push_back({GS_REG_ST, FloatBits(V.S) | (QWORD)FloatBits(V.T) << 32});
    W.push_back({GS_REG_FOG, (QWORD)V.Fog << 56});
    W.push_back({GS_REG_XYZ2, GsXyz((DWORD)V.X, (DWORD)V.Y, V.Z)});
}

// Sprites: 1:1 over the frame and past the scissor, fractional corners,
// reversed corners (U and V running backwards), minified, one pixel in the
// scissor's corner, coordinates past the texture, 1:1 between texels from
// a column that is a multiple of 8 (rows in pairs, whole groups of the
// frame), a narrow one inside a group of the frame (from an odd row), a
// strip of a group's width reading every other texel column, a strip at
// half a texel a pixel both ways (every other row and column on a texel's
// centre); effects' strips: 8 pixels from three quarters into a pixel (two
// groups of the frame) stepping a texel across and two down from an odd row,
// 16 pixels over three groups reading every other texel column, one whose
// texel columns wrap past the texture's edge (ending on an even row), one at
// a sixteenth of a texel a pixel; one of them with Q 0.5; one 128 wide 1:1
// on whole texels from a column that is a multiple of 8 (every pixel
// halfway between two texel columns and two texel rows); a strip reading
// its texel rows upwards; the 1:1 one again from a column that is a
// multiple of 64 (a 32-bit frame's groups as a page has them); the same
// stepping two texel rows a pixel, each pixel halfway between two (a row
// pair's four texel rows all different); an effects' strip modulated by a
// colour of 128 but in green.
const FVertex Sprites[][2] = {
    {{0, 0, Rgba32(0x80, 0x80, 0x80, 0x80), 0x100, 0x40, 8, 8, 0, 0, 1},
     {4096, 3300, Rgba32(0x80, 0x80, 0x80, 0x80), 0x12345, 0x40, 4096 + 8, 3300 + 8, 4, 3.2f, 1}},
    {{85, 37, Rgba32(10, 20, 30, 40), 5, 0, 37, 99, 0.1f, 0.3f, 1},
     {300, 290, Rgba32(200, 150, 100, 0x90), 0xFFFFFFF0, 0xC0, 500, 211, 0.6f, 0.9f, 1}},
    {{3000, 2500, Rgba32(1, 2, 3, 4), 7, 9, 1200, 300, 1.0f, 0.7f, 1},
     {1000, 1800, Rgba32(250, 128, 7, 0x7F), 0x00FFFF80, 0x10, 100, 900, 0.2f, 0.1f, 0.5f}},
    {{160, 2400, Rgba32(0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 1},
     {1920, 3040, Rgba32(60, 0x80, 255, 0x80), 0x8000, 0xFF, 3520, 1000, 2.0f, 0.5f, 1}},
    {{4000, 3200, Rgba32(0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 1},
     {4016, 3216, Rgba32(99, 98, 97, 0xFF), 0xFFFF, 0x33, 16, 16, 0.5f, 0.5f, 1}},
    {{700, 100, Rgba32(0, 0, 0, 0), 0, 0, 16000, 50, -1.5f, 3.0f, 1},
     {1300, 700, Rgba32(5, 250, 128, 0x81), 0x1000000, 0x80, 100, 16300, 2.5f, -0.5f, 1}},
    {{128, 40, Rgba32(0x80, 0x80, 0x80, 0x80), 0x200, 0x20, 3, 21, 0.05f, 0.1f, 1},
     {3456, 3000, Rgba32(0x80, 0x80, 0x80, 0x80), 0x200, 0x20, 3 + 208 * 16, 21 + 185 * 16, 0.9f, 0.8f, 1}},
    {{37 * 16, 51 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x300, 0x20, 40, 8, 0.3f, 0.2f, 1},
     {43 * 16, 120 * 16, Rgba32(90, 0x80, 200, 0x60), 0x300, 0x20, 40 + 6 * 16, 8 + 69 * 16, 0.35f, 0.9f, 1}},
    {{64 * 16, 10 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x400, 0x20, 100, 50, 0.5f, 0.1f, 1},
     {72 * 16, 90 * 16, Rgba32(40, 0x80, 220, 0x70), 0x400, 0x20, 100 + 16 * 16, 50 + 40 * 16, 0.75f, 0.6f, 1}},
    {{100 * 16, 20 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x500, 0x20, 8, 8, 0.125f, 0.25f, 1},
     {108 * 16, 60 * 16, Rgba32(0x80, 0x80, 0x80, 0x20), 0x500, 0x20, 8 + 4 * 16, 8 + 20 * 16, 0.5f, 0.75f, 1}},
    {{150 * 16 + 12, 30 * 16 + 4, Rgba32(0x80, 0x80, 0x80, 0x80), 0x600, 0x20, 136, 8, 0.2f, 0.1f, 1},
     {158 * 16 + 12, 70 * 16 + 4, Rgba32(0x80, 0x80, 0x80, 0x24), 0x600, 0x20, 136 + 8 * 16, 8 + 80 * 16, 0.3f, 0.6f, 1}},
    {{180 * 16 + 5, 80 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x700, 0x20, 0, 20, 0.1f, 0.1f, 1},
     {196 * 16 + 5, 120 * 16, Rgba32(30, 0x80, 240, 0x50), 0x700, 0x20, 32 * 16, 20 + 40 * 4, 0.6f, 0.2f, 1}},
    {{200 * 16, 151 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x800, 0x20, 60 * 16 + 4, 8, 0.9f, 0.1f, 1},
     {208 * 16, 181 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x800, 0x20, 68 * 16 + 4, 8 + 30 * 16, 1.1f, 0.5f, 1}},
    {{210 * 16, 5 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0x900, 0x20, 8, 8, 0.1f, 0.1f, 1},
     {218 * 16, 65 * 16, Rgba32(0x80, 0x80, 0x80, 0x20), 0x900, 0x20, 16, 68, 0.2f, 0.2f, 1}},
    {{16 * 16, 140 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xA00, 0x20, 0, 5 * 16, 0.3f, 0.3f, 1},
     {144 * 16, 190 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xA00, 0x20, 128 * 16, 55 * 16, 0.4f, 0.5f, 1}},
    {{230 * 16, 100 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xB00, 0x20, 20, 8 + 50 * 16, 0.1f, 0.9f, 1},
     {238 * 16, 170 * 16, Rgba32(0x80, 0x80, 0x80, 0x30), 0xB00, 0x20, 20 + 8 * 16, 8, 0.2f, 0.1f, 1}},
    {{64 * 16, 192 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xC00, 0x20, 0, 3 * 16, 0.3f, 0.3f, 1},
     {192 * 16, 200 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xC00, 0x20, 128 * 16, 11 * 16, 0.4f, 0.5f, 1}},
    {{64 * 16, 150 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xD00, 0x20, 0, 3 * 16, 0.3f, 0.3f, 1},
     {192 * 16, 160 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xD00, 0x20, 128 * 16, 23 * 16, 0.4f, 0.5f, 1}},
    {{240 * 16, 5 * 16, Rgba32(0x80, 0x80, 0x80, 0x80), 0xE00, 0x20, 8, 8, 0.125f, 0.25f, 1},
     {248 * 16, 45 * 16, Rgba32(0x80, 0x40, 0x80, 0x60), 0xE00, 0x20, 8 + 4 * 16, 8 + 20 * 16, 0.5f, 0.75f, 1}},
};

// Triangles: large, thin, past the scissor, wound both ways; Q varied;
// one with a depth near 2^32 at its top vertex.
// Small ones (rows of a few pixels): across the scissor's left edge, a
// sliver a pixel wide, one of a few pixels in perspective, one inside a
// pixel. Values the same at all three vertices: a large one of one colour
// (alpha below 0x80), one depth near 2^32 and one fog, and a small one in
// perspective of the unit colour and one fog.
const FVertex Triangles[][3] = {
    {{165, 85, Rgba32(255, 0, 0, 0x80), 0x100, 0, 20, 30, 0.0f, 0.0f, 1.0f},
     {4003, 487, Rgba32(0, 255, 0, 0x40), 0x1234567, 0x80, 900, 60, 1.0f, 0.0f, 0.5f},
     {641, 3390, Rgba32(0, 0, 255, 0xC0), 0xFFFFFF00, 0xFF, 300, 1000, 0.0f, 1.0f, 2.0f}},
    {{100, 100, Rgba32(10, 20, 30, 40), 50, 10, 0, 0, 0.25f, 0.25f, 1.0f},
     {3900, 150, Rgba32(200, 100, 50, 0x90), 60000, 20, 1000, 10, 1.75f, 0.3f, 1.0f},
     {120, 180, Rgba32(5, 6, 7, 8), 70000, 30, 10, 60, 0.3f, 0.35f, 1.0f}},
    {{20, 3800, Rgba32(1, 200, 3, 0x80), 0x8000, 0x40, 5, 9, 0.5f, 1.5f, 1.5f},
     {10, 10, Rgba32(100, 100, 100, 0x80), 0x9000, 0x40, 700, 800, 0.1f, 0.2f, 0.75f},
     {3000, 2000, Rgba32(255, 255, 255, 0x7F), 0xA000, 0x40, 400, 300, 1.0f, 1.2f, 1.0f}},
    {{2400, 40, Rgba32(30, 60, 90, 0x80), 0xFFFFF000, 0x20, 50, 40, 0.4f, 0.1f, 1.0f},
     {200, 2900, Rgba32(90, 60, 30, 0x80), 0x100, 0xA0, 900, 700, 0.1f, 0.8f, 1.5f},
     {3800, 3100, Rgba32(200, 220, 240, 0x80), 0x4000, 0x60, 80, 950, 0.9f, 0.9f, 0.7f}},
    {{16, 320, Rgba32(90, 30, 250, 0x70), 0x200, 0x90, 60, 70, 0.2f, 0.6f, 1.0f},
     {100, 330, Rgba32(20, 240, 60, 0x88), 0x7000, 0x20, 500, 90, 0.9f, 0.65f, 1.0f},
     {40, 400, Rgba32(200, 10, 100, 0x30), 0x30000, 0xF0, 120, 600, 0.3f, 0.95f, 1.0f}},
    {{3000, 500, Rgba32(1, 2, 3, 0x80), 0x500, 0x10, 10, 10, 0.1f, 0.1f, 1.25f},
     {3020, 500, Rgba32(250, 240, 230, 0x80), 0x600, 0x50, 30, 10, 0.12f, 0.1f, 1.0f},
     {3010, 1000, Rgba32(128, 64, 32, 0x20), 0xFFFF00, 0xE0, 20, 800, 0.11f, 0.9f, 0.8f}},
    {{2000, 1000, Rgba32(40, 80, 120, 0x80), 0x1000, 0x33, 300, 200, 0.5f, 0.3f, 1.0f},
     {2070, 1010, Rgba32(160, 200, 240, 0x60), 0x1800, 0x66, 420, 210, 0.42f, 0.18f, 0.6f},
     {2010, 1080, Rgba32(10, 250, 90, 0xA0), 0x2000, 0x99, 310, 330, 0.7f, 0.77f, 1.4f}},
    {{1608, 1608, Rgba32(7, 7, 7, 0x80), 0x10, 0x80, 5, 5, 0.5f, 0.5f, 1.0f},
     {1615, 1610, Rgba32(9, 9, 9, 0x80), 0x10, 0x80, 6, 5, 0.52f, 0.5f, 1.0f},
     {1610, 1615, Rgba32(8, 8, 8, 0x80), 0x10, 0x80, 5, 6, 0.5f, 0.52f, 1.0f}},
    {{300, 2000, Rgba32(90, 160, 30, 0x60), 0xFFFFFF00, 0x70, 40, 20, 0.1f, 0.2f, 1.0f},
     {2500, 2150, Rgba32(90, 160, 30, 0x60), 0xFFFFFF00, 0x70, 900, 40, 0.8f, 0.25f, 0.6f},
     {900, 3200, Rgba32(90, 160, 30, 0x60), 0xFFFFFF00, 0x70, 200, 700, 0.3f, 0.9f, 1.3f}},
    {{2600, 1200, Rgba32(0x80, 0x80, 0x80, 0x80), 0x3000, 0x55, 100, 100, 0.6f, 0.6f, 1.0f},
     {2680, 1230, Rgba32(0x80, 0x80, 0x80, 0x80), 0x3400, 0x55, 140, 110, 0.45f, 0.42f, 0.7f},
     {2630, 1290, Rgba32(0x80, 0x80, 0x80, 0x80), 0x5000, 0x55, 110, 150, 0.8f, 0.9f, 1.3f}},
};

struct FCase
{
    const char* Name;
    DWORD Attr;     // PRIM's bits 3-10
    FWrites Regs;   // after the common state
    bool Sprites;   // draw the sprites
    bool Triangles; // draw the triangles
    INT SpritePath; // the path the sprites take (GS_PATH_GENERAL: some at least)
};

// The common state: a 256-wide 32-bit frame at page 0 scissored to
// (3..250, 2..200), a 16-bit depth at page 64 tested ALWAYS and written,
// a 64 x 64 32-bit texture, COLCLAMP, a dither matrix, fog colour, TEXA.
FWrites CommonState()
{
    return {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT32)},
            {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0x2 << 24},
            {GS_REG_XYOFFSET_1, 0},
            {GS_REG_SCISSOR_1, GsScissor(3, 250, 2, 200)},
            {GS_REG_PRMODECONT, 1},
            {GS_REG_TEST_1, 0x30000},
            {GS_REG_COLCLAMP, 1},
            {GS_REG_DIMX, 0x1357246013572460ull ^ 0x0000444400004444ull},
            {GS_REG_FOGCOL, 0x204060},
            {GS_REG_TEXA, 0x30 | (QWORD)0x70 << 32},
            {GS_REG_ALPHA_1, 0x44},
            {GS_REG_TEX1_1, 0},
            {GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 6, 6, 1, 0)}};
}

QWORD Tex(DWORD Psm, DWORD Tcc = 1, DWORD Tfx = 0, DWORD Cpsm = 0, DWORD Csa = 0)
{
    return GsTex0(TEX_BLOCK, 1, Psm, 6, 6, Tcc, Tfx, CLUT_BLOCK, Cpsm, 0, Csa, 1);
}

// A 256 x 256 texture: sprites copy from it 1:1.
QWORD Wide(DWORD Psm, DWORD Tcc, DWORD Tfx)
{
    return GsTex0(TEX_BLOCK, 4, Psm, 8, 8, Tcc, Tfx);
}

QWORD Clamp(DWORD Wms, DWORD Wmt, DWORD MinU = 0, DWORD MaxU = 0, DWORD MinV = 0, DWORD MaxV = 0)
{
    return Wms | Wmt << 2 | (QWORD)MinU << 4 | (QWORD)MaxU << 14 | (QWORD)MinV << 24 | (QWORD)MaxV << 34;
}

// Draws the case's primitives into noise; answers the drawing counts.
FGsRasterStats Draw(const FCase& C)
{
    ResetGraphics();
    Noise();
    FWrites W = CommonState();
    W.insert(W.end(), C.Regs.begin(), C.Regs.end());
    if (C.Sprites)
    {
        W.push_back({GS_REG_PRIM, GS_PRIM_SPRITE | C.Attr});
        for (const auto& S : Sprites)
            PutVertex(W, S[0]), PutVertex(W, S[1]);
    }
    if (C.Triangles)
    {
        W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
        for (const auto& T : Triangles)
            PutVertex(W, T[0]), PutVertex(W, T[1]), PutVertex(W, T[2]);
    }
    Write(W);
    return GsRasterStats();
}

// Writes W over the same noisy memory through the general path and through
// the fast paths: memory must come out byte for byte the same, and the fast
// paths must have drawn every primitive.
void ExpectFastAsGeneral(const FWrites& W)
{
    auto Drawn = [&](bool General) {
        GsRasterSetGeneralOnly(General);
        ResetGraphics();
        Noise();
        Write(W);
        GsRasterSetGeneralOnly(false);
        return std::vector<BYTE>(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    };
    const std::vector<BYTE> General = Drawn(true), Fast = Drawn(false);
    const size_t First = (size_t)(std::mismatch(General.begin(), General.end(), Fast.begin()).first - General.begin());
    EXPECT_EQ(First, General.size()) << "first difference at byte " << First;
    EXPECT_EQ(GsRasterStats().Paths[GS_PATH_GENERAL], 0u);
}

class GsFastPathTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GsRasterSetGeneralOnly(false);
        GsRasterSetWideKernels(true);
    }
};

// Attributes.
constexpr DWORD G = 0x08, T = 0x10, F = 0x20, A = 0x40, UV = 0x100;
} // namespace

TEST_F(GsFastPathTest, EveryPathDrawsAsTheGeneralPath)
{
    const QWORD Nearest = 0, Linear = 0x60;
    const FCase Cases[] = {
        // Untextured: blocks for sprites of one function of the frame.
        {"flat", 0, {}, true, true, GS_PATH_BLOCKS},
        {"Gouraud, fog", G | F, {}, true, true, GS_PATH_BLOCKS},
        {"blended 0x44", A, {}, true, true, GS_PATH_BLOCKS},
        {"0x68 FIX, no COLCLAMP", A, {{GS_REG_ALPHA_1, 0x68 | (QWORD)0x50 << 32}, {GS_REG_COLCLAMP, 0}}, true, true,
         GS_PATH_BLOCKS},
        {"0x89 Cd x As, PABE", A, {{GS_REG_ALPHA_1, 0x89}, {GS_REG_PABE, 1}}, true, true, GS_PATH_BLOCKS},
        {"0x64 Cs - Cd by Ad", A, {{GS_REG_ALPHA_1, 0x64}}, true, true, GS_PATH_BLOCKS},
        {"reserved selectors A 3, D 3 read as 0", A, {{GS_REG_ALPHA_1, 0xE7 | (QWORD)0x50 << 32}}, true, true,
         GS_PATH_BLOCKS},
        {"0x40 keeps the frame's colour, textured, GEQUAL", T | UV | A | G, {{GS_REG_ALPHA_1, 0x40}, {GS_REG_TEST_1, 0x50000}},
         true, true, GS_PATH_SPANS},
        {"0x15 (Cd - Cd) gives the source, textured, PABE", T | UV | A | G,
         {{GS_REG_ALPHA_1, 0x15}, {GS_REG_PABE, 1}, {GS_REG_TEX1_1, Linear}}, true, true, GS_PATH_SPANS},
        {"reserved selector B 3, textured", T | UV | A, {{GS_REG_ALPHA_1, 0x4C}, {GS_REG_TEX1_1, Linear}}, true, true,
         GS_PATH_SPANS},
        {"FBMSK, FBA", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xF0F00F0F)}, {GS_REG_FBA_1, 1}}, true, true,
         GS_PATH_BLOCKS},
        {"PSMCT24", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT24)}}, true, true, GS_PATH_BLOCKS},
        // Every bit of the frame kept (the depth written alone), and the
        // alpha alone written.
        {"every frame bit kept (FBMSK)", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFFFFFFFF)}}, true, true,
         GS_PATH_BLOCKS},
        {"PSMCT24, every colour bit kept", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT24, 0x00FFFFFF)}},
         true, true, GS_PATH_BLOCKS},
        {"PSMCT16S, every bit kept", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x80F8F8F8)}}, true,
         true, GS_PATH_BLOCKS},
        {"the alpha alone written", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0x00FFFFFF)}}, true, true,
         GS_PATH_BLOCKS},
        {"PSMCT16S, the alpha alone written", A,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x00F8F8F8)}}, true, true, GS_PATH_BLOCKS},
        {"PSMCT16, dithered", A, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16)}, {GS_REG_DTHE, 1}}, true,
         true, GS_PATH_SPANS},
        {"PSMCT16S", 0, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}}, true, true, GS_PATH_BLOCKS},
        {"PSMCT16S, masked", 0, {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x80F8F8F8)}}, true, true,
         GS_PATH_BLOCKS},
        {"PSMZ32 and PSMZ24 depth", 0, {{GS_REG_ZBUF_1, Z_PAGE | (QWORD)1 << 24}}, true, true, GS_PATH_BLOCKS},
        {"PSMZ32, GEQUAL", G, {{GS_REG_ZBUF_1, Z_PAGE}, {GS_REG_TEST_1, 0x50000}}, true, true, GS_PATH_SPANS},
        {"PSMZ16S, GREATER", 0, {{GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24}, {GS_REG_TEST_1, 0x70000}}, true, true,
         GS_PATH_SPANS},
        // 16-bit frames behind a depth test: sixteen columns of a row pair
        // at a time.
        {"PSMCT16S, blended 0x68 FIX over GEQUAL on a 16-bit depth not written", A,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0x2 << 24 | (QWORD)1 << 32},
          {GS_REG_TEST_1, 0x50000},
          {GS_REG_ALPHA_1, 0x68 | (QWORD)0x50 << 32}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16, dithered, masked, blended 0x44 over GREATER on a 32-bit depth", G | A,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16, 0x00F800F8)},
          {GS_REG_DTHE, 1},
          {GS_REG_ZBUF_1, Z_PAGE},
          {GS_REG_TEST_1, 0x70000}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S, 0x89 PABE, FBA, no COLCLAMP over GEQUAL on a 24-bit depth", G | A,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)1 << 24},
          {GS_REG_TEST_1, 0x50000},
          {GS_REG_ALPHA_1, 0x89},
          {GS_REG_PABE, 1},
          {GS_REG_FBA_1, 1},
          {GS_REG_COLCLAMP, 0}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S, textured bilinear over GEQUAL on a 16-bit depth", T | UV,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)},
          {GS_REG_TEST_1, 0x50000},
          {GS_REG_TEX1_1, Linear}},
         true, true, GS_PATH_SPANS},
        {"depth NEVER", 0, {{GS_REG_TEST_1, 0x10000}}, true, true, GS_PATH_BLOCKS},
        {"depth masked", A, {{GS_REG_ZBUF_1, Z_PAGE | (QWORD)0x2 << 24 | (QWORD)1 << 32}}, true, true, GS_PATH_BLOCKS},
        {"DATE, DATM 1, no depth", A,
         {{GS_REG_TEST_1, 0x30000 | 1 << 14 | 1 << 15}, {GS_REG_ZBUF_1, Z_PAGE | (QWORD)1 << 32}}, true, true,
         GS_PATH_BLOCKS},
        {"DATE with depth", 0, {{GS_REG_TEST_1, 0x30000 | 1 << 14}}, true, true, GS_PATH_SPANS},
        {"alpha GEQUAL 0x80, FB_ONLY", G, {{GS_REG_TEST_1, 0x30000 | 1 | 5 << 1 | 0x80 << 4 | 1 << 12}}, true, true,
         GS_PATH_BLOCKS},
        {"alpha LESS 0x41, KEEP", G, {{GS_REG_TEST_1, 0x30000 | 1 | 2 << 1 | 0x41 << 4}}, true, true, GS_PATH_BLOCKS},
        {"blended 0x44, alpha GEQUAL 0x80, RGB_ONLY (failing sprites keep the frame's alpha)", A,
         {{GS_REG_TEST_1, 0x30000 | 1 | 5 << 1 | 0x80 << 4 | 3 << 12}}, true, true, GS_PATH_BLOCKS},
        // Textured, 32-bit texels, each texture function.
        {"modulate, TCC 1, nearest", T | UV, {{GS_REG_TEX1_1, Nearest}}, true, true, GS_PATH_SPANS},
        {"decal, TCC 0, bilinear", T | UV, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 0, 1)}, {GS_REG_TEX1_1, Linear}}, true,
         true, GS_PATH_SPANS},
        {"decal, TCC 0, bilinear, 0x68 FIX (the colour's alpha)", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 0, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x68 | (QWORD)0x50 << 32}},
         true, true, GS_PATH_SPANS},
        {"decal, TCC 0, bilinear, 0x48 under FBMSK", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 0, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x48},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0x00FF00F0)}},
         true, true, GS_PATH_SPANS},
        {"decal, TCC 0, bilinear, 0x58 (the frame's alpha), FBA, no COLCLAMP", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 0, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x58}, {GS_REG_FBA_1, 1},
          {GS_REG_COLCLAMP, 0}},
         true, true, GS_PATH_SPANS},
        {"highlight, blended, fog", T | UV | A | F | G, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 2)}, {GS_REG_TEX1_1, Linear}},
         true, true, GS_PATH_SPANS},
        {"highlight2, STQ", T | G, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 3)}, {GS_REG_TEX1_1, Linear}}, true, true,
         GS_PATH_SPANS},
        {"decal STQ nearest, 16-bit dithered frame", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 1)}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)},
          {GS_REG_DTHE, 1}},
         true, true, GS_PATH_SPANS},
        // Copies: 1:1 from a texture wider than the sprite, group by group.
        {"copy, decal", T | UV, {{GS_REG_TEX0_1, Wide(SCE_GS_PSMCT32, 1, 1)}}, true, false, GS_PATH_COPIES},
        {"copy into a dithered 16-bit frame, alpha from the colour", T | UV,
         {{GS_REG_TEX0_1, Wide(SCE_GS_PSMCT32, 0, 0)}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)},
          {GS_REG_DTHE, 1}},
         true, false, GS_PATH_COPIES},
        {"copy decal, TCC 0, added with the colour's alpha (0x48)", T | UV | A,
         {{GS_REG_TEX0_1, Wide(SCE_GS_PSMCT32, 0, 1)}, {GS_REG_ALPHA_1, 0x48}}, true, false, GS_PATH_COPIES},
        {"copy blended 0x44 under FBMSK", T | UV | A,
         {{GS_REG_TEX0_1, Wide(SCE_GS_PSMCT32, 1, 1)}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0x0000FF00)}},
         true, false, GS_PATH_COPIES},
        {"copy from PSMCT24, blended with FIX into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Wide(SCE_GS_PSMCT24, 1, 1)}, {GS_REG_ALPHA_1, 0x68 | (QWORD)0x30 << 32},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16)}},
         true, false, GS_PATH_COPIES},
        {"16-bit dithered without COLCLAMP, FBA", T | UV,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16)}, {GS_REG_DTHE, 1}, {GS_REG_COLCLAMP, 0},
          {GS_REG_FBA_1, 1}, {GS_REG_TEX1_1, 0x60}},
         true, true, GS_PATH_SPANS},
        {"16-bit masked, alpha from the texture", T | UV,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x80F800F8)}, {GS_REG_TEX1_1, 0x60}}, true, true,
         GS_PATH_SPANS},
        // Texel formats, CLUTs, wrap modes.
        {"PSMCT24, AEM", T | UV, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24)}, {GS_REG_TEXA, 0x30 | 1 << 15}}, true, true,
         GS_PATH_SPANS},
        // Nearest 16- and 24-bit texels whose texture function sets only
        // their alpha (from TEXA's scaled by the colour's, or the colour's).
        {"PSMCT16 modulated by grey, AEM, blended", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16)}, {GS_REG_TEXA, 0x30 | 1 << 15 | (QWORD)0xF0 << 32}}, true, true,
         GS_PATH_SPANS},
        {"PSMCT24 decal, TCC 0, AEM, blended", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24, 0, 1)}, {GS_REG_TEXA, 0x30 | 1 << 15}}, true, true, GS_PATH_SPANS},
        {"PSMCT16S decal, TCC 0, AEM, into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S, 0, 1)}, {GS_REG_TEXA, 0x30 | 1 << 15},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S, AEM, modulated, blended 0x44 into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEXA, 0x30 | 1 << 15 | (QWORD)0xF0 << 32},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S bilinear, modulated, blended 0x44 into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16 bilinear, AEM, blended 0x44 into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16)}, {GS_REG_TEX1_1, Linear}, {GS_REG_TEXA, 0x30 | 1 << 15 | (QWORD)0xF0 << 32},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S bilinear decal, CLAMP, into a dithered, masked 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S, 1, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(1, 1)},
          {GS_REG_TEXA, 0x30 | (QWORD)0xF0 << 32}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x8000F800)},
          {GS_REG_DTHE, 1}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S bilinear, REGION_CLAMP with crossed V limits, into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(0, 2, 0, 0, 40, 5)},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S bilinear, blended by the frame's alpha (0x11), into a 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x11},
          {GS_REG_TEXA, 0x30 | (QWORD)0xF0 << 32}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16S bilinear, 0x68 FIX, no COLCLAMP, PABE, FBA, into a masked 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x68 | (QWORD)0xB0 << 32},
          {GS_REG_COLCLAMP, 0}, {GS_REG_PABE, 1}, {GS_REG_FBA_1, 1},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16S, 0x00F800F8)}},
         true, true, GS_PATH_SPANS},
        {"PSMCT24 bilinear, highlight, FIX into a dithered 16-bit frame", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24, 1, 2)}, {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x68 | (QWORD)0x30 << 32},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT16)}, {GS_REG_DTHE, 1}},
         true, true, GS_PATH_SPANS},
        {"PSMCT16 bilinear, CLAMP", T | UV,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(1, 1)}}, true, true,
         GS_PATH_SPANS},
        {"PSMCT16S, REGION_CLAMP", T | UV,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_CLAMP_1, Clamp(2, 2, 5, 40, 3, 33)}}, true, true,
         GS_PATH_SPANS},
        {"STQ bilinear, REGION_CLAMP with crossed limits, REGION_REPEAT", T | G,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(2, 3, 40, 5, 7, 8)}}, true, true, GS_PATH_SPANS},
        {"PSMCT24 STQ bilinear, CLAMP, AEM", T,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(1, 1)},
          {GS_REG_TEXA, 0x30 | 1 << 15}},
         true, true, GS_PATH_SPANS},
        {"PSMT8, 32-bit CLUT, bilinear, REGION_REPEAT", T | UV,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 3, 15, 32, 7, 8)}},
         true, true, GS_PATH_SPANS},
        {"PSMT8 256 wide (two pages across), STQ bilinear, Gouraud, 0x09 Cd x As, GEQUAL", T | G | A,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 4, SCE_GS_PSMT8, 8, 8, 1, 0, CLUT_BLOCK, 0, 0, 0, 1)},
          {GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x09}, {GS_REG_TEST_1, 0x50000}},
         false, true, GS_PATH_SPANS},
        {"PSMT8 256 wide, 16-bit CLUT, STQ nearest, REGION_REPEAT", T,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 4, SCE_GS_PSMT8, 8, 8, 1, 0, CLUT_BLOCK, SCE_GS_PSMCT16, 0, 0, 1)},
          {GS_REG_CLAMP_1, Clamp(3, 3, 0xF7, 0x08, 0x7F, 0x80)}},
         false, true, GS_PATH_SPANS},
        {"PSMT8 bilinear, blended 0x44", T | UV | A, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, Linear}}, true,
         false, GS_PATH_SPANS},
        {"bilinear 0x89 Cd x As, PABE, FBMSK, no COLCLAMP", T | UV | A,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x89}, {GS_REG_PABE, 1}, {GS_REG_COLCLAMP, 0},
          {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0x00FF00F0)}},
         true, false, GS_PATH_SPANS},
        {"PSMT8 bilinear, blended 0x44, no COLCLAMP", T | UV | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, Linear}, {GS_REG_COLCLAMP, 0}}, true, false, GS_PATH_SPANS},
        {"PSMT8 bilinear decal, FBA", T | UV,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8, 1, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_FBA_1, 1}}, true, false,
         GS_PATH_SPANS},
        {"bilinear 0x68 FIX, FBA", T | UV | A,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x68 | (QWORD)0x50 << 32}, {GS_REG_FBA_1, 1}}, true, false,
         GS_PATH_SPANS},
        {"PSMT8, 16-bit CLUT", T | UV | A, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8, 1, 0, SCE_GS_PSMCT16)}}, true, true,
         GS_PATH_SPANS},
        {"PSMT4, CSA 3, bilinear", T | UV, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT4, 1, 0, 0, 3)}, {GS_REG_TEX1_1, Linear}},
         true, true, GS_PATH_SPANS},
        {"PSMT4, 16-bit CLUT, CSA 21", T, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT4, 1, 0, SCE_GS_PSMCT16, 21)}}, true, true,
         GS_PATH_SPANS},
        {"16 x 16 REGION_REPEAT texture in memory's last page, bilinear", T | G,
         {{GS_REG_TEX0_1, GsTex0(16384 - 32, 1, SCE_GS_PSMCT32, 4, 4, 1, 0)}, {GS_REG_TEX1_1, Linear},
          {GS_REG_CLAMP_1, Clamp(3, 3, 15, 0, 15, 0)}},
         true, true, GS_PATH_SPANS},
        {"PSMT8 texture filling memory's last page, bilinear", T | G,
         {{GS_REG_TEX0_1, GsTex0(16384 - 32, 2, SCE_GS_PSMT8, 7, 6, 1, 0, CLUT_BLOCK, 0, 0, 0, 1)},
          {GS_REG_TEX1_1, Linear}},
         true, true, GS_PATH_SPANS},
        {"PSMZ32 read as a texture", T | UV, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMZ32)}}, true, true, GS_PATH_SPANS},
        // Tests per pixel over textures.
        {"alpha GREATER 0x70, ZB_ONLY, GEQUAL", T | UV,
         {{GS_REG_TEST_1, 0x50000 | 1 | 6 << 1 | 0x70 << 4 | 2 << 12}}, true, true, GS_PATH_SPANS},
        {"alpha NOTEQUAL 0x80, RGB_ONLY", T | UV | A, {{GS_REG_TEST_1, 0x30000 | 1 | 7 << 1 | 0x80 << 4 | 3 << 12}},
         true, true, GS_PATH_SPANS},
        {"PSMZ24 GREATER, written, bilinear, FBA", T | G,
         {{GS_REG_ZBUF_1, Z_PAGE | (QWORD)1 << 24}, {GS_REG_TEST_1, 0x70000}, {GS_REG_TEX1_1, Linear}, {GS_REG_FBA_1, 1}},
         true, true, GS_PATH_SPANS},
        {"PSMCT24 frame, GEQUAL, blended 0x44", T | UV | A,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT24)}, {GS_REG_TEST_1, 0x50000}}, true, true,
         GS_PATH_SPANS},
        {"the one alpha failing LESS 0x10, RGB_ONLY, GEQUAL, FBMSK", 0,
         {{GS_REG_TEST_1, 0x50000 | 1 | 2 << 1 | 0x10 << 4 | 3 << 12}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0x00FF0000)}},
         true, true, GS_PATH_SPANS},
        {"every frame bit kept (FBMSK), depth GEQUAL and written, STQ, fog", T | G | F,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFFFFFFFF)}, {GS_REG_TEST_1, 0x50000}, {GS_REG_TEX1_1, Linear}},
         true, true, GS_PATH_SPANS},
        {"the same with alpha GEQUAL 0x80, FB_ONLY (failing pixels keep their depth)", T | G,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFFFFFFFF)}, {GS_REG_TEST_1, 0x50000 | 1 | 5 << 1 | 0x80 << 4 | 1 << 12}},
         true, true, GS_PATH_SPANS},
        {"DATE, PSMZ24 written", T | UV,
         {{GS_REG_TEST_1, 0x30000 | 1 << 14 | 1 << 15}, {GS_REG_ZBUF_1, Z_PAGE | (QWORD)1 << 24}}, true, true,
         GS_PATH_SPANS},
        // Mipmaps: LCM's fixed LOD between levels 1 and 2; a per-pixel LOD
        // (one for a whole sprite).
        {"mipmapped, fixed LOD", T | UV,
         {{GS_REG_TEX1_1, 1 | 2 << 2 | 1 << 5 | 5 << 6 | (QWORD)(16 + 5) << 32},
          {GS_REG_MIPTBP1_1, (TEX_BLOCK + 64) | (QWORD)1 << 14 | (QWORD)(TEX_BLOCK + 96) << 20 | (QWORD)1 << 34}},
         true, true, GS_PATH_SPANS},
        {"mipmapped, LOD from Q", T, {{GS_REG_TEX1_1, 2 << 2 | 1 << 5 | 5 << 6 | 1 << 19}}, true, false,
         GS_PATH_SPANS},
        // A texture declared over the frame's pages whose texels read lie
        // below them: spans all the same.
        {"texture from the frame's base, REGION_CLAMP to rows below it, bilinear", T | UV,
         {{GS_REG_TEX0_1, GsTex0(0, FRAME_WIDTH, SCE_GS_PSMCT32, 8, 10, 1, 0)}, {GS_REG_TEX1_1, Linear},
          {GS_REG_CLAMP_1, Clamp(2, 2, 0, 255, 300, 400)}},
         true, true, GS_PATH_SPANS},
        // Left to the general path: a texture in the frame's pages, a depth
        // buffer sharing them.
        {"texture in the frame", T | UV, {{GS_REG_TEX0_1, GsTex0(32, 1, SCE_GS_PSMCT32, 6, 6, 1, 0)}}, true, true,
         GS_PATH_GENERAL},
        {"depth in the frame", 0, {{GS_REG_ZBUF_1, 1}}, true, true, GS_PATH_GENERAL},
    };
    // The kernels of sixteen lanes, where the processor has them, and of eight.
    for (const bool Wide : {true, false})
        for (const FCase& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            GsRasterSetGeneralOnly(true);
            Draw(C);
            GsRasterSetGeneralOnly(false);
            const std::vector<BYTE> General(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
            const FGsRasterStats Stats = Draw(C);
            const size_t First =
                (size_t)(std::mismatch(General.begin(), General.end(), GsHostMemory()).first - General.begin());
            EXPECT_EQ(First, General.size()) << "first difference at byte " << First;
            if (C.SpritePath == GS_PATH_GENERAL)
                EXPECT_GT(Stats.Paths[GS_PATH_GENERAL], 0u);
            else
            {
                EXPECT_EQ(Stats.Paths[GS_PATH_GENERAL], 0u);
                EXPECT_GT(Stats.Paths[C.SpritePath], 0u);
            }
        }
}

// Triangles textured from their own frame (the texture the frame's buffer,
// texel (u, v) its pixel (u, v)) draw as the general path draws them one
// pixel after another: a pixel reading the pixel left of it in its row
// reads what the triangle drew there (a smear along the row), one reading
// the row above or the pixel right of it what is there. Each mapping moves
// the texel coordinates by (Du, Dv) sixteenths from the pixel's own point,
// or reads (Du, Dv) itself (one texel: inside the triangle's rectangle but
// not drawn by it, or drawn); nearest and bilinear, UV and STQ, with
// sixteen lanes and with eight.
TEST_F(GsFastPathTest, TrianglesReadingTheirOwnFrameDrawAsTheGeneralPath)
{
    struct FMapping
    {
        const char* Name;
        INT Du, Dv;
        bool Linear, Stq, Fixed;
    } const Mappings[] = {
        {"the pixel to the left, nearest", -8, 8, false, false, false},
        {"left, bilinear three quarters on it", -4, 8, true, false, false},
        {"left, STQ nearest", -8, 8, false, true, false},
        {"two to the left and the row above, bilinear", -28, -12, true, false, false},
        {"the pixel to the right, bilinear STQ", 20, 8, true, true, false},
        {"the pixel itself, bilinear", 0, 0, true, false, false},
        {"rows below the triangle", 8, 3300, false, false, false},
        {"one texel the triangle does not draw", 25 * 16, 170 * 16, false, true, true},
        {"one texel the triangle draws", 100 * 16, 60 * 16, false, true, true},
    };
    // Wound both ways, one reaching past the scissor.
    const INT Corners[][3][2] = {
        {{12, 10}, {230, 40}, {60, 180}},
        {{250, 190}, {20, 150}, {240, 5}},
    };
    for (const bool Wide : {true, false})
        for (const FMapping& Map : Mappings)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(Map.Name) + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.push_back({GS_REG_TEX0_1, GsTex0(0, FRAME_WIDTH, SCE_GS_PSMCT32, 8, 9, 1, 0)});
            W.push_back({GS_REG_TEX1_1, Map.Linear ? 0x60u : 0u});
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | G | T | (Map.Stq ? 0 : UV)});
            for (const auto& Tri : Corners)
                for (const auto& C : Tri)
                {
                    const INT X = C[0] * 16, Y = C[1] * 16;
                    const INT U = Map.Fixed ? Map.Du : std::max(X + Map.Du, 0), V = Map.Fixed ? Map.Dv : std::max(Y + Map.Dv, 0);
                    PutVertex(W, {X, Y, Rgba32((BYTE)C[0], (BYTE)C[1], 0x80, 0x80), 0x100, 0, (DWORD)U, (DWORD)V,
                                  (FLOAT)U / 4096.0f, (FLOAT)V / 8192.0f, 1.0f});
                }
            ExpectFastAsGeneral(W);
        }
}

// Triangles cut into columns, as the drawing threads cut the frame: each
// triangle drawn once a column stripe (the scissor's columns from 1 to 32
// wide, at edges that cut through slivers and vertices) draws as the
// general path draws it, every row of each stripe it crosses; Gouraud,
// textured by UV and fogged, the depth written.
TEST_F(GsFastPathTest, TrianglesCutIntoColumnsDrawAsTheGeneralPath)
{
    for (const INT Width : {1, 5, 16, 32})
    {
        SCOPED_TRACE("stripes " + std::to_string(Width) + " wide");
        FWrites W = CommonState();
        W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | G | T | UV | F});
        // From a column that is no multiple of the width: edges cut the
        // stripes anywhere (the narrowest at every sixth column).
        for (INT X = 3 - Width / 2; X <= 250; X += std::max(Width, 6))
        {
            W.push_back({GS_REG_SCISSOR_1, GsScissor((DWORD)std::max(X, 0), (DWORD)(X + Width - 1), 2, 200)});
            for (const auto& Tri : Triangles)
                PutVertex(W, Tri[0]), PutVertex(W, Tri[1]), PutVertex(W, Tri[2]);
        }
        ExpectFastAsGeneral(W);
    }
}

// Textures stretched over rectangles (two triangles each, their texel rows
// running along the pixel rows): four pixels a texel from left of the
// texture's edge, a texel a pixel, a texel and a half a pixel, mirrored
// (the columns running backwards), with Q halving across (STQ), four
// texels a pixel in perspective, and one texel column (S / Q exact) of one
// Q that is no power of two, small and far past the scissor (there the
// products of Q and the edge functions are rounded), one texel row of Q 1
// far out over an area near 2^31 (there the products of T may be rounded),
// and two of one Q sheared down (U moving from row to row) and tilted
// across (V moving along a row); two turned a quarter (U moving down the
// rows, V along them; the texel lines down a column): a floor in
// perspective (Q by row) and one of one Q whose V runs backwards across the
// texture's edge; each texel format and wrap mode, the
// full-screen effects' channel pass (ALPHA 0x09 under FBMSK, GEQUAL over a
// 16-bit depth), and small textures whose wrapped texels fit one table
// (64 at most: 8 x 8 repeated, 16 x 4 clamped, crossed REGION_CLAMP limits,
// REGION_REPEAT of scattered columns) or just do not (8 x 9 entries); every
// other rectangle grey 0x80 (modulating, the texels as they are).
TEST_F(GsFastPathTest, StretchedTexturesDrawAsTheGeneralPath)
{
    struct FStretch
    {
        FLOAT X0, X1, Y0, Y1;        // pixels
        FLOAT U0, U1, V0, V1, Q0, Q1; // texels; Q at the left and right
        FLOAT Du = 0, Dv = 0;         // texels added to U at the bottom, to V at the right
        FLOAT Qb = 0;                 // Q at the bottom (0: as at the top)
    } const Stretches[] = {
        {0.3125f, 2500.6875f, 0.1875f, 2499.5625f, 2.0f, 2.0f, 0.0f, 30.0f, 0.7f, 0.7f},
        {3, 200, 2, 90, -20.3f, 29.0f, 5.5f, 27.0f, 1, 1},
        {10, 250, 95, 120, 0.5f, 240.5f, 3.0f, 28.0f, 1, 1},
        {0, 256, 120, 150, 0.25f, 384.25f, 40.0f, 50.0f, 0.5f, 0.5f},
        {20, 180, 150, 175, 100.0f, 40.0f, 60.0f, 20.0f, 2, 2},
        {5, 240, 175, 205, 7.0f, 90.0f, 10.0f, 30.0f, 1, 0.5f},
        {3, 250, 60, 80, 0.25f, 1000.25f, 2.0f, 70.0f, 1, 0.5f},
        {40, 217, 80, 100, 2.0f, 2.0f, 60.0f, 5.0f, 0.16f, 0.16f},
        {0.3125f, 2875.375f, 0.1875f, 2875.25f, 0.0f, 30.0f, 600000.3125f, 600000.3125f, 1, 1},
        {3, 250, 100, 140, 10.0f, 50.0f, 5.0f, 25.0f, 1, 1, 7.5f, 0},
        {3, 250, 150, 200, 10.0f, 50.0f, 5.0f, 25.0f, 0.5f, 0.5f, 0, 6.25f},
        {3, 250, 10, 190, 20.0f, 20.0f, 3.0f, 3.0f, 0.5f, 0.5f, 30.0f, 50.0f, 2.0f},
        {3, 250, 20, 180, 40.0f, 40.0f, 120.0f, 120.0f, 1, 1, -25.0f, -90.0f},
    };
    const QWORD Linear = 0x60;
    const FCase Cases[] = {
        {"PSMCT32, REPEAT", T | G, {{GS_REG_TEX1_1, Linear}}, false, true, GS_PATH_SPANS},
        {"PSMCT24, CLAMP, AEM, UV", T | UV,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(1, 1)},
          {GS_REG_TEXA, 0x30 | 1 << 15}},
         false, true, GS_PATH_SPANS},
        {"PSMCT32, REGION_CLAMP", T, {{GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(2, 2, 5, 40, 3, 33)}}, false,
         true, GS_PATH_SPANS},
        {"PSMT8, REGION_REPEAT, 0x09 Cd x As under FBMSK, GEQUAL on PSMZ16S", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 3, 15, 32, 7, 8)},
          {GS_REG_ALPHA_1, 0x09}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFFFF00FF)},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24}, {GS_REG_TEST_1, 0x50000}},
         false, true, GS_PATH_SPANS},
        {"PSMT8 256 wide, 16-bit CLUT, UV", T | UV,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 4, SCE_GS_PSMT8, 8, 8, 1, 0, CLUT_BLOCK, SCE_GS_PSMCT16, 0, 0, 1)},
          {GS_REG_TEX1_1, Linear}},
         false, true, GS_PATH_SPANS},
        {"PSMCT16S, AEM, 0x68 FIX, GEQUAL", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear}, {GS_REG_TEXA, 0x30 | 1 << 15 | (QWORD)0xF0 << 32},
          {GS_REG_ALPHA_1, 0x68 | (QWORD)0x50 << 32}, {GS_REG_TEST_1, 0x50000}},
         false, true, GS_PATH_SPANS},
        {"PSMCT32 8 x 8, REPEAT, nearest", T | G, {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 3, 3, 1, 0)}},
         false, true, GS_PATH_SPANS},
        {"PSMCT16 8 x 4, REPEAT, bilinear", T | G, {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT16, 3, 2, 1, 0)},
         {GS_REG_TEX1_1, Linear}}, false, true, GS_PATH_SPANS},
        {"PSMCT32 REGION_REPEAT of 8 x 4 texels, decal, GEQUAL on PSMZ16S, written", T,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 1)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 3, 7, 0, 3, 4)},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24}, {GS_REG_TEST_1, 0x50000}},
         false, true, GS_PATH_SPANS},
        {"PSMT8 16 x 4, CLAMP, 0x09 Cd x As under FBMSK", T | A,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMT8, 4, 2, 1, 0, CLUT_BLOCK, 0, 0, 0, 1)}, {GS_REG_TEX1_1, Linear},
          {GS_REG_CLAMP_1, Clamp(1, 1)}, {GS_REG_ALPHA_1, 0x09}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFF00FFFF)}},
         false, true, GS_PATH_SPANS},
        {"REGION_CLAMP crossed limits, 9 > 3 across and 6 > 2 down", T | UV,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(2, 2, 9, 3, 6, 2)}}, false, true, GS_PATH_SPANS},
        {"REGION_REPEAT of columns 2, 3, 6 and 7, REGION_CLAMP of 9 rows", T | G,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 2, 5, 2, 0, 8)}}, false, true, GS_PATH_SPANS},
    };
    for (const bool Wide : {true, false})
        for (const FCase& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            const bool Uv = C.Attr & UV;
            // The level's size in texels (64 x 64 without a TEX0 of the case's own).
            const QWORD Tex0 = C.Regs[0].first == GS_REG_TEX0_1 ? C.Regs[0].second : Tex(SCE_GS_PSMCT32);
            const FLOAT Width = (FLOAT)(1 << ((Tex0 >> 26) & 15)), Height = (FLOAT)(1 << ((Tex0 >> 30) & 15));
            FWrites W = CommonState();
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
            for (const FStretch& R : Stretches)
            {
                const DWORD Colour = (&R - Stretches) % 2 ? Rgba32(0x80, 0x70, 0x80, 0x80) : Rgba32(0x80, 0x80, 0x80, 0x80);
                auto Put = [&](bool Right, bool Low) {
                    const FLOAT U = (Right ? R.U1 : R.U0) + (Low ? R.Du : 0), V = (Low ? R.V1 : R.V0) + (Right ? R.Dv : 0);
                    const FLOAT Q = Low && R.Qb ? R.Qb : Right ? R.Q1 : R.Q0;
                    PutVertex(W, {(INT)((Right ? R.X1 : R.X0) * 16), (INT)((Low ? R.Y1 : R.Y0) * 16), Colour, 0x100, 0,
                                  (DWORD)std::max(U * 16, 0.0f), (DWORD)(V * 16), U / Width * Q, V / Height * Q, Q});
                };
                if (Uv && (R.U0 < 0 || R.U1 < 0 || R.U0 > 1000))
                    continue;
                Put(false, false), Put(true, false), Put(false, true);
                Put(true, false), Put(true, true), Put(false, true);
            }
            ExpectFastAsGeneral(W);
        }
}

// Rectangles facing the view at one Q (each row of one V, each column of
// one U, as the channel passes draw), each in its own band of rows, drawn
// as two triangles (rows starting further left down the diagonal): U
// running forwards and backwards, magnified, minified (sixteen pixels over
// more texels than one window of the lines holds) and about one texel a
// pixel; Q of 1, of 1/6 and a power of two. Then Q changing down the rows
// (S, T of one value along each row: each row one V), and Q changing along
// the rows with S of one value along them (U is not). Over the bands, two
// whose T at the top and at the bottom lie many powers of two apart (T's
// products and sums not all exact, though exact T does not change along a
// row), one of Q -0.5; and one of Q changing along the rows whose first
// triangle's T does not (V 0 at the top).
TEST_F(GsFastPathTest, RectanglesFacingTheViewDrawAsTheGeneralPath)
{
    struct FRect
    {
        FLOAT X0, X1, Y0, Y1, U0, U1, V0, V1, Q;
        FLOAT Qr = 0, Qb = 0; // Q at the right, at the bottom (0: Q)
    } const Rects[] = {
        {3, 250, 2, 30, 5.0f, 60.0f, 3.0f, 20.0f, 1},
        {10, 240.5f, 32, 60, 60.0f, 10.0f, 40.0f, 25.0f, 0.16666667f},
        {3, 250, 62, 90, 300.0f, 900.0f, 10.0f, 12.0f, 2},
        {7, 201, 92, 120, 900.0f, 400.0f, 0.0f, 60.0f, 1},
        {3, 250, 122, 150, 200.0f, 466.0f, 30.0f, 31.0f, 0.5f},
        {3, 250, 152, 175, 10.0f, 50.0f, 5.0f, 25.0f, 0.16666667f, 0, 0.75f},
        {3, 250, 177, 200, 40.0f, 20.0f, 5.0f, 25.0f, 0.5f, 1.0f},
        {3, 250, 40, 75, 5.0f, 60.0f, 40.3f, 0.0001f, 1},
        {9, 244.5f, 100, 141, 61.3f, 0.0003f, 0.0001f, 50.7f, -0.5f},
        {3, 250, 150, 180, 10.0f, 50.0f, 0.0f, 25.0f, 0.5f, 1.0f},
    };
    const FCase Cases[] = {
        {"PSMT8, REGION_REPEAT, 0x09 under FBMSK, GEQUAL on PSMZ16S", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, 0x60}, {GS_REG_CLAMP_1, Clamp(3, 3, 15, 32, 7, 8)},
          {GS_REG_ALPHA_1, 0x09}, {GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, 0, 0xFFFF00FF)},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24}, {GS_REG_TEST_1, 0x50000}},
         false, true, GS_PATH_SPANS},
        {"PSMCT32, REPEAT, Gouraud, depth stepped", T | G, {{GS_REG_TEX1_1, 0x60}}, false, true, GS_PATH_SPANS},
    };
    for (const bool Wide : {true, false})
        for (const FCase& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
            for (const FRect& R : Rects)
            {
                auto Put = [&](bool Right, bool Low) {
                    const FLOAT U = Right ? R.U1 : R.U0, V = Low ? R.V1 : R.V0;
                    const FLOAT Q = Low && R.Qb ? R.Qb : Right && R.Qr ? R.Qr : R.Q;
                    const DWORD Colour = Rgba32(Right ? 0x90 : 0x70, Low ? 0x60 : 0x80, 0x80, 0x80);
                    PutVertex(W, {(INT)((Right ? R.X1 : R.X0) * 16), (INT)((Low ? R.Y1 : R.Y0) * 16), Colour,
                                  Right ? 0x300u : 0x100u, 0, 0, 0, U / 64 * Q, V / 64 * Q, Q});
                };
                Put(false, false), Put(true, false), Put(false, true);
                Put(true, false), Put(true, true), Put(false, true);
            }
            ExpectFastAsGeneral(W);
        }
}

// A rectangle drawn again over the same pixels from another texture samples
// only that texture: a PSMT8 one twice as wide with another palette (the
// texel lines, across and, turned a quarter, down), an 8 x 8 PSMCT32 one
// elsewhere (the texel table).
TEST_F(GsFastPathTest, TrianglesAfterAnotherTextureDrawAsTheGeneralPath)
{
    const QWORD Textures[2][2] = {
        {GsTex0(TEX_BLOCK, 2, SCE_GS_PSMT8, 6, 6, 1, 0, CLUT_BLOCK, 0, 0, 0, 1),
         GsTex0(TEX_BLOCK, 2, SCE_GS_PSMT8, 7, 6, 1, 0, CLUT_BLOCK + 32, 0, 0, 0, 1)},
        {GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 3, 3, 1, 0), GsTex0(TEX_BLOCK + 64, 1, SCE_GS_PSMCT32, 3, 3, 1, 0)}};
    for (const bool Wide : {true, false})
        for (const auto& Pair : Textures)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(&Pair == Textures ? "PSMT8" : "PSMCT32 8 x 8") + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.push_back({GS_REG_TEX1_1, 0x60});
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | T});
            for (const QWORD Tex0 : Pair)
            {
                W.push_back({GS_REG_TEX0_1, Tex0});
                // (One texel row, or column: the second rectangle's lines
                // are the first's.)
                for (const bool Turned : {false, true})
                {
                    const FLOAT A0 = 0.1f, A1 = 0.9f, B = Turned ? 0.0f : 0.3f;
                    const FLOAT S0 = Turned ? B : A0, S1 = Turned ? B : A1, T0 = Turned ? A0 : B, T1 = Turned ? A1 : B;
                    const DWORD Grey = Rgba32(0x80, 0x80, 0x80, 0x80);
                    const FVertex Corner[4] = {{48, 32, Grey, 0x100, 0, 0, 0, S0, T0, 1},
                                               {3900, 32, Grey, 0x100, 0, 0, 0, S1, T1, 1},
                                               {48, 3000, Grey, 0x100, 0, 0, 0, S0, T0, 1},
                                               {3900, 3000, Grey, 0x100, 0, 0, 0, S1, T1, 1}};
                    for (const INT i : {0, 1, 2, 1, 3, 2})
                        PutVertex(W, Corner[i]);
                }
            }
            ExpectFastAsGeneral(W);
        }
}

// Triangles whose S and T are 0 at every vertex read the one texel at
// (0, 0) at every pixel, whatever Q (0 at a vertex, negative, varying): each
// texel format and filter, the wraps that move (0, 0) and the texel left of
// it, texture functions and tests that read the one colour, and the states
// that keep per-pixel colours (Gouraud, fog), with sixteen lanes and eight.
TEST_F(GsFastPathTest, TrianglesReadingOneTexelDrawAsTheGeneralPath)
{
    const QWORD Linear = 0x60;
    const struct
    {
        const char* Name;
        DWORD Attr;
        FWrites Regs;
    } Cases[] = {
        {"PSMCT32 bilinear, REGION_REPEAT, modulated", T, {{GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 3, 15, 0, 7, 8)}}},
        {"PSMCT16S bilinear, CLAMP, 0x40 (the texel's alpha only), GEQUAL", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT16S)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(1, 1)},
          {GS_REG_ALPHA_1, 0x40}, {GS_REG_TEST_1, 0x50000}}},
        {"PSMT8 nearest, alpha GREATER 0x40, FB_ONLY", T,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEST_1, 0x30000 | 1 | 6 << 1 | 0x40 << 4 | 1 << 12}}},
        {"PSMCT24 decal, TCC 0, AEM, 0x68 FIX", T | A,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT24, 0, 1)}, {GS_REG_TEXA, 0x30 | 1 << 15}, {GS_REG_TEX1_1, Linear},
          {GS_REG_ALPHA_1, 0x68 | (QWORD)0x30 << 32}}},
        {"highlight, REPEAT, PABE", T | A, {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 2)}, {GS_REG_PABE, 1}}},
        {"Gouraud", T | G, {{GS_REG_TEX1_1, Linear}}},
        {"fog", T | F, {{GS_REG_TEX1_1, Linear}}},
        {"Gouraud of one colour, 0x09 Cd x As, GEQUAL on PSMZ16S", T | G | A,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_ALPHA_1, 0x09}, {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24},
          {GS_REG_TEST_1, 0x50000}}},
    };
    const FVertex Tris[][3] = {
        {{165, 85, Rgba32(200, 100, 50, 0x60), 0x100, 0x20, 0, 0, 0, 0, 1.0f},
         {4003, 487, Rgba32(10, 20, 30, 0x40), 0x1234567, 0x80, 0, 0, 0, 0, 0.25f},
         {641, 3390, Rgba32(90, 180, 60, 0x90), 0xFFFFFF00, 0xFF, 0, 0, 0, 0, 2.0f}},
        {{3000, 100, Rgba32(1, 2, 3, 4), 0x500, 0x10, 0, 0, -0.0f, 0, 0.0f},
         {200, 2900, Rgba32(250, 128, 7, 0x7F), 0x600, 0x50, 0, 0, 0, -0.0f, -1.5f},
         {3800, 3100, Rgba32(0x80, 0x80, 0x80, 0x80), 0xFFFF00, 0xE0, 0, 0, 0, 0, 0.7f}},
    };
    for (const bool Wide : {true, false})
        for (const auto& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
            // (Gouraud's second triangle of one colour.)
            for (const auto& Tri : Tris)
                for (const FVertex& V : Tri)
                    PutVertex(W, {V.X, V.Y, &Tri[0] == Tris[1] ? Tri[2].Rgba : V.Rgba, V.Z, V.Fog, 0, 0, V.S, V.T, V.Q});
            ExpectFastAsGeneral(W);
        }
}

// Small perspective triangles of one colour in a grid (legs of 3 to 9
// pixels, some across the scissor's edges and across groups of 16 columns,
// some of more than 32 pixels in a box of 64; wide and low ones of 16 to 64
// pixels and more), their depth varying (every
// fifth of one value; up to 0x1FFFF, past a 16-bit buffer's greatest), fog
// varying or of one value, alpha on both sides of 0x80.
FWrites SmallTriangles(bool OneFog)
{
    FWrites W;
    DWORD Seed = 777;
    auto Next = [&](DWORD Range) {
        Seed = Seed * 1664525u + 1013904223u;
        return (INT)((Seed >> 8) % Range);
    };
    INT n = 0;
    for (INT Y = -4; Y < 204; Y += 9)
        for (INT X = -5; X < 256; X += 7, n++)
        {
            const INT Leg = 3 + n % 7;
            const DWORD Rgba = Rgba32(40 + n % 200, 90, 200 - n % 150, n % 3 ? 0x40 + n % 0x60 : 0x80 + n % 0x70);
            auto Vertex = [&](INT x, INT y) -> FVertex {
                const FLOAT Q = (FLOAT)(1.0 - x / 4096.0 - y / 8192.0);
                const DWORD Z = n % 5 ? (DWORD)(x * 97 + y * 31 + Next(0x800)) : 0x9000;
                return {x, y, Rgba, Z, (BYTE)(OneFog ? 0x90 : Next(256)), 0, 0, (FLOAT)(x / 512.0) * Q, (FLOAT)(y / 700.0) * Q, Q};
            };
            const INT X0 = X * 16 + Next(16), Y0 = Y * 16 + Next(16), L = Leg * 16;
            const FVertex V[3] = {Vertex(X0, Y0), Vertex(X0 + L + Next(12), Y0 + Next(12)),
                                  n % 2 ? Vertex(X0 + Next(12), Y0 + L) : Vertex(X0 + L, Y0 + L + Next(8))};
            for (const FVertex& P : V)
                PutVertex(W, P);
            // A wide and low one beside it (16 to 31 columns, 2 to 5 rows:
            // up to 64 pixels sixteen at a time, some more).
            const INT Wide = (16 + n % 16) * 16, Low = (2 + n % 4) * 16, Xw = X0 + 40, Yw = Y0 + 70 + Next(16);
            const FVertex Flat[3] = {Vertex(Xw, Yw), Vertex(Xw + Wide, Yw + Next(20)),
                                     n % 3 ? Vertex(Xw + Next(Wide), Yw + Low) : Vertex(Xw + Wide, Yw + Low)};
            for (const FVertex& P : Flat)
                PutVertex(W, P);
        }
    return W;
}

TEST_F(GsFastPathTest, SmallTrianglesDrawAsTheGeneralPath)
{
    const QWORD Linear = 0x60;
    const struct
    {
        const char* Name;
        DWORD Attr;
        bool OneFog;
        FWrites Regs;
    } Cases[] = {
        {"bilinear, fog, GEQUAL on PSMZ16S, 0x44", T | F | A, false,
         {{GS_REG_TEX1_1, Linear}, {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0xA << 24}, {GS_REG_TEST_1, 0x50000}}},
        {"nearest, one fog, GREATER on PSMZ32, FBMSK", T | F, true,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT32, 0xFF00F00F)},
          {GS_REG_ZBUF_1, Z_PAGE},
          {GS_REG_TEST_1, 0x70000}}},
        {"decal, GEQUAL on PSMZ24 unwritten, FBA, 0x09", T | A, false,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 1)},
          {GS_REG_TEX1_1, Linear},
          {GS_REG_ZBUF_1, Z_PAGE | (QWORD)0x1 << 24 | (QWORD)1 << 32},
          {GS_REG_TEST_1, 0x50000},
          {GS_REG_FBA_1, 1},
          {GS_REG_ALPHA_1, 0x09}}},
        {"highlight into PSMCT24, depth ALWAYS written, 0x68 FIX", T | A | F, true,
         {{GS_REG_FRAME_1, GsFrame(0, FRAME_WIDTH, SCE_GS_PSMCT24)},
          {GS_REG_TEX0_1, Tex(SCE_GS_PSMCT32, 1, 2)},
          {GS_REG_TEX1_1, Linear},
          {GS_REG_ALPHA_1, 0x68 | (QWORD)0x30 << 32}}},
    };
    for (const bool Wide : {true, false})
        for (const auto& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
            const FWrites Tris = SmallTriangles(C.OneFog);
            W.insert(W.end(), Tris.begin(), Tris.end());
            ExpectFastAsGeneral(W);
        }
}

// Gouraud triangles with one colour channel of one value at the three
// vertices (each channel in turn, the others varying, the next one of one
// value at two vertices only), small, of rows under
// 32 pixels and of longer rows, untextured and textured.
TEST_F(GsFastPathTest, GouraudChannelsOfOneValueDrawAsTheGeneralPath)
{
    auto Colour = [](INT Channel, INT Vertex) {
        DWORD C = 0;
        for (INT c = 0; c < 4; c++)
            C |= (DWORD)(c == Channel               ? 0x37 + 0x21 * c
                         : c == ((Channel + 1) & 3) ? (Vertex < 2 ? 0x50 : 0xA0)
                                                    : (40 + 70 * Vertex + 25 * c) & 0xFF)
                 << 8 * c;
        return C;
    };
    // (Box corner and size in pixels.)
    const INT Boxes[][3] = {{10, 10, 9}, {40, 20, 28}, {90, 40, 70}};
    FWrites Tris;
    for (INT c = 0; c < 4; c++)
        for (INT b = 0; b < 3; b++)
        {
            const INT X = (Boxes[b][0] + 60 * c) * 16 + 5, Y = (Boxes[b][1] + 25 * b) * 16 + 3, L = Boxes[b][2] * 16;
            const FVertex V[3] = {{X, Y, Colour(c, 0), 0x100, 0x40, 0, 0, 0.1f, 0.2f, 1.0f},
                                  {X + L, Y + L / 4, Colour(c, 1), 0x300, 0x80, 0, 0, 0.9f, 0.3f, 0.7f},
                                  {X + L / 3, Y + L, Colour(c, 2), 0x200, 0xC0, 0, 0, 0.2f, 0.8f, 1.2f}};
            for (const FVertex& Each : V)
                PutVertex(Tris, Each);
        }
    for (const bool Wide : {true, false})
        for (const DWORD Attr : {G | F, T | G | A})
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(Attr & T ? "textured" : "untextured") + (Wide ? "" : ", eight lanes"));
            FWrites W = CommonState();
            W.push_back({GS_REG_TEX1_1, 0x60});
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | Attr});
            W.insert(W.end(), Tris.begin(), Tris.end());
            ExpectFastAsGeneral(W);
        }
}

// Rectangles at one Q (each row of one V) over textures the texel table
// holds: V between texel centres, past the texture's rows (wrapped, or
// clamped above and below), U forwards and backwards; tables of texel rows
// of 8, 16 and 32 entries (two rows lying in different pairs of the
// table's registers) and of one row of 64 entries (too long to be picked
// by the row), nearest and bilinear.
TEST_F(GsFastPathTest, RowsOfOneVFromTheTexelTableDrawAsTheGeneralPath)
{
    struct FRect
    {
        FLOAT X0, X1, Y0, Y1, U0, U1, V0, V1, Q;
    } const Rects[] = {
        {3, 250, 2, 40, 0.3f, 37.7f, 0.2f, 9.7f, 1},
        {5, 245, 42, 90, 70.1f, 2.6f, -3.3f, 21.9f, 0.5f},
        {3, 250, 92, 140, -5.4f, 130.2f, 13.1f, 1.2f, 2},
        {3, 250, 142, 199, 3.3f, 40.6f, 0.7f, 3.4f, 0.25f},
    };
    const QWORD Linear = 0x60;
    const FCase Cases[] = {
        {"PSMCT32 8 x 8, REPEAT, nearest", T, {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 3, 3, 1, 0)}}, false,
         true, GS_PATH_SPANS},
        {"PSMCT32 8 x 8, REPEAT, bilinear", T,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 3, 3, 1, 0)}, {GS_REG_TEX1_1, Linear}}, false, true,
         GS_PATH_SPANS},
        {"PSMCT16 16 x 4, CLAMP, bilinear", T,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT16, 4, 2, 1, 0)}, {GS_REG_TEX1_1, Linear},
          {GS_REG_CLAMP_1, Clamp(1, 1)}},
         false, true, GS_PATH_SPANS},
        {"PSMCT32 32 x 2, REPEAT, bilinear", T,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 5, 1, 1, 0)}, {GS_REG_TEX1_1, Linear}}, false, true,
         GS_PATH_SPANS},
        {"PSMCT32 32 x 2, REPEAT, nearest", T, {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 5, 1, 1, 0)}}, false,
         true, GS_PATH_SPANS},
        {"PSMCT32 64 x 1, REPEAT, bilinear", T,
         {{GS_REG_TEX0_1, GsTex0(TEX_BLOCK, 1, SCE_GS_PSMCT32, 6, 0, 1, 0)}, {GS_REG_TEX1_1, Linear}}, false, true,
         GS_PATH_SPANS},
        {"PSMT8 16 x 4 of 64 x 64, REGION_CLAMP of rows 1 to 3, bilinear", T,
         {{GS_REG_TEX0_1, Tex(SCE_GS_PSMT8)}, {GS_REG_TEX1_1, Linear}, {GS_REG_CLAMP_1, Clamp(3, 2, 15, 0, 1, 3)}}, false,
         true, GS_PATH_SPANS},
    };
    for (const bool Wide : {true, false})
        for (const FCase& C : Cases)
        {
            GsRasterSetWideKernels(Wide);
            SCOPED_TRACE(std::string(C.Name) + (Wide ? "" : ", eight lanes"));
            const QWORD Tex0 = C.Regs[0].second;
            const FLOAT Width = (FLOAT)(1 << ((Tex0 >> 26) & 15)), Height = (FLOAT)(1 << ((Tex0 >> 30) & 15));
            FWrites W = CommonState();
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            W.push_back({GS_REG_PRIM, GS_PRIM_TRIANGLE | C.Attr});
            for (const FRect& R : Rects)
            {
                auto Put = [&](bool Right, bool Low) {
                    const FLOAT U = Right ? R.U1 : R.U0, V = Low ? R.V1 : R.V0;
                    PutVertex(W, {(INT)((Right ? R.X1 : R.X0) * 16), (INT)((Low ? R.Y1 : R.Y0) * 16),
                                  Rgba32(0x80, 0x70, 0x90, 0x80), 0x100, 0, 0, 0, U / Width * R.Q, V / Height * R.Q, R.Q});
                };
                Put(false, false), Put(true, false), Put(false, true);
                Put(true, false), Put(true, true), Put(false, true);
            }
            ExpectFastAsGeneral(W);
        }
}
