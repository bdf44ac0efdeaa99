/*
 * Draws small scenes on a model of the PlayStation 2's Graphics Synthesizer and compares the
 * pixels left in its memory with values worked out by hand. Tests either feed register writes
 * straight to the GIF as one packet, or build a DMA chain that loads a vector unit program and
 * lets it make the primitives. The usual path is to seed frame, texture and depth memory with
 * GsWritePixel, draw, then read back with GsReadPixel; the projection and clipping test looks at
 * traced vertices instead. Seeding and drawing sit together inside the callable given to DrawBoth,
 * so a run of it does not lean on what an earlier draw left behind. Later register writes override
 * earlier ones, which is how a case changes the common frame setup.
 */
#include <cmath>
#include <vector>

#include "GraphicsFixture.h"

namespace
{
using FWrites = std::vector<std::pair<DWORD, QWORD>>;

// Sends the writes in order as one PATH2 packet in A+D form, where a qword holds the 64-bit value
// in its low half and the register's address above it. Order matters, as an XYZ2 write draws with
// whatever the registers hold at that moment.
void Write(const FWrites& Writes)
{
    // One qword for the GIFtag and one for each write.
    FQwords Packet(Writes.size() + 1);
    // NLOOP is the number of writes with a single register descriptor per loop, 0xE (A+D), and EOP
    // is set so that the packet closes here.
    Packet.Put(GifTag((DWORD)Writes.size(), true, 0, 1), 0xE);
    for (const auto& W : Writes)
        Packet.Put(W.second, W.first);
    GifFeed(GIF_PATH2, Packet.At(), Packet.Size());
}

// A 64 x 64 32-bit frame at page 0, no depth writes, pixel (x, y) at
// primitive (16x, 16y).
FWrites SmallFrame(QWORD FbMask = 0)
{
    // FRAME has to stay the first entry, because the 24-bit frame test replaces W[0]. ZBUF is page
    // 60 in 24-bit format with ZMSK set; TEST 0x30000 is ZTE with ZTST ALWAYS, so depth rejects
    // nothing. PRMODECONT 1 takes the attributes from PRIM, and COLCLAMP 1 saturates colours
    // instead of wrapping them.
    return {{GS_REG_FRAME_1, GsFrame(0, 1, SCE_GS_PSMCT32, (DWORD)FbMask)},
            {GS_REG_ZBUF_1, 60 | (QWORD)1 << 24 | (QWORD)1 << 32},
            {GS_REG_XYOFFSET_1, 0},
            {GS_REG_SCISSOR_1, GsScissor(0, 63, 0, 63)},
            {GS_REG_PRMODECONT, 1},
            {GS_REG_TEST_1, 0x30000},
            {GS_REG_COLCLAMP, 1}};
}

class GsRasterTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGraphics(); }
    // A hook left in place would still be called in the next test, so it is removed even when a
    // test ends early on a failed assertion.
    void TearDown() override { GsRasterSetHook(nullptr); }
};
} // namespace

// A table of one-pixel sprites, each isolating one step of the pixel pipeline: texture function,
// blending, alpha test, frame mask, PABE or FBA. The colour products are shifted right by 7, so
// 0x80 stands for 1.0: 200 x 64 >> 7 = 100.
TEST_F(GsRasterTest, PixelArithmetic)
{
    struct FCase
    {
        const char* Name;
        DWORD Prim;       // sprite with these attributes
        FWrites Regs;     // set after the frame's
        DWORD Colour;     // vertex RGBA
        DWORD Texel;      // the texture's one texel (block 1000)
        DWORD Dest;       // the frame pixel before
        DWORD Expected;
    };
    // A texture of 1 x 1 texel (TW and TH 0), so the coordinates cannot change which texel is
    // read. TCC and TFX start at 0; cases OR in bit 34 for TCC and bits 35-36 for TFX.
    const QWORD Tex = GsTex0(1000, 1, SCE_GS_PSMCT32, 0, 0, 0, 0);
    // ATE, then ATST 6 (GREATER), AREF 0x79 at bit 4 and the always-passing depth test. AFAIL
    // stays 0, KEEP, until a case ORs 3 << 12 into it.
    const QWORD Greater79 = 1 | 6 << 1 | 0x79 << 4 | 0x30000;
    // ALPHA packs A, B, C and D in two bits each for (A - B) x C / 128 + D. 0x68 is A = Cs, B = 0,
    // C = FIX, D = Cd: 255 x 0x40 >> 7 = 127, plus 200 gives 327, which clamps to 255 or wraps to
    // 327 - 256 = 71. PRIM 6 is a sprite, 0x10 adds texturing and 0x40 blending.
    const FCase Cases[] = {
        {"modulate: 200 x 64", 0x16, {{GS_REG_TEX0_1, Tex}}, Rgba32(64, 64, 64, 0x80), Rgba32(200, 200, 200, 0), 0,
         Rgba32(100, 100, 100, 0x80)},
        {"decal keeps 200", 0x16, {{GS_REG_TEX0_1, Tex | (QWORD)1 << 35}}, Rgba32(64, 64, 64, 0x80),
         Rgba32(200, 200, 200, 0), 0, Rgba32(200, 200, 200, 0x80)},
        {"highlight: 100 x 64 + 0x40, alpha At + Af", 0x16, {{GS_REG_TEX0_1, Tex | (QWORD)1 << 34 | (QWORD)2 << 35}},
         Rgba32(64, 64, 64, 0x40), Rgba32(100, 100, 100, 0x30), 0, Rgba32(114, 114, 114, 0x70)},
        {"highlight2: alpha At", 0x16, {{GS_REG_TEX0_1, Tex | (QWORD)1 << 34 | (QWORD)3 << 35}},
         Rgba32(64, 64, 64, 0x40), Rgba32(100, 100, 100, 0x30), 0, Rgba32(114, 114, 114, 0x30)},
        {"ALPHA 0x44, As 0x40: 255 over 0", 0x46, {{GS_REG_ALPHA_1, 0x44}}, Rgba32(255, 255, 255, 0x40), 0, 0,
         Rgba32(127, 127, 127, 0x40)},
        {"0x68 FIX 0x40: 200 over 100", 0x46, {{GS_REG_ALPHA_1, 0x68 | (QWORD)0x40 << 32}}, Rgba32(200, 200, 200, 0),
         0, Rgba32(100, 100, 100, 0), Rgba32(200, 200, 200, 0)},
        {"0x68 FIX 0x40: 255 over 200 saturates", 0x46, {{GS_REG_ALPHA_1, 0x68 | (QWORD)0x40 << 32}},
         Rgba32(255, 255, 255, 0), 0, Rgba32(200, 200, 200, 0), Rgba32(255, 255, 255, 0)},
        {"0x68 FIX 0x40: 255 over 200 wraps without COLCLAMP", 0x46,
         {{GS_REG_ALPHA_1, 0x68 | (QWORD)0x40 << 32}, {GS_REG_COLCLAMP, 0}}, Rgba32(255, 255, 255, 0), 0,
         Rgba32(200, 200, 200, 0), Rgba32(71, 71, 71, 0)},
        {"reserved A 3 reads as 0: (0 - Cd 100) FIX 0x40 / 128 + Cd", 0x46, {{GS_REG_ALPHA_1, 0x67 | (QWORD)0x40 << 32}},
         Rgba32(200, 200, 200, 0), 0, Rgba32(100, 100, 100, 0), Rgba32(50, 50, 50, 0)},
        {"reserved B and D 3 read as 0: Cs 200 x FIX 0x40 / 128", 0x46, {{GS_REG_ALPHA_1, 0xEC | (QWORD)0x40 << 32}},
         Rgba32(200, 200, 200, 0), 0, Rgba32(100, 100, 100, 0), Rgba32(100, 100, 100, 0)},
        {"0x89: Cd 200 x As 0x40", 0x46, {{GS_REG_ALPHA_1, 0x89}}, Rgba32(9, 9, 9, 0x40), 0, Rgba32(200, 200, 200, 0),
         Rgba32(100, 100, 100, 0x40)},
        {"ATST GREATER 0x79: alpha 0x79 keeps the pixel", 6, {{GS_REG_TEST_1, Greater79}}, Rgba32(1, 2, 3, 0x79), 0,
         Rgba32(7, 7, 7, 7), Rgba32(7, 7, 7, 7)},
        {"ATST GREATER 0x79: alpha 0x7A draws", 6, {{GS_REG_TEST_1, Greater79}}, Rgba32(1, 2, 3, 0x7A), 0,
         Rgba32(7, 7, 7, 7), Rgba32(1, 2, 3, 0x7A)},
        {"FBMSK 0xFFFF00FF writes green only", 6, {{GS_REG_FRAME_1, GsFrame(0, 1, 0, 0xFFFF00FF)}},
         Rgba32(1, 2, 3, 4), 0, Rgba32(9, 9, 9, 9), Rgba32(9, 2, 9, 9)},
        {"PABE: no blending below alpha 0x80", 0x46, {{GS_REG_ALPHA_1, 0x44}, {GS_REG_PABE, 1}},
         Rgba32(200, 200, 200, 0x40), 0, Rgba32(100, 100, 100, 0), Rgba32(200, 200, 200, 0x40)},
        {"FBA sets the alpha's top bit", 6, {{GS_REG_FBA_1, 1}}, Rgba32(1, 2, 3, 4), 0, 0, Rgba32(1, 2, 3, 0x84)},
        {"AFAIL RGB_ONLY keeps the alpha", 6, {{GS_REG_TEST_1, Greater79 | 3 << 12}}, Rgba32(1, 2, 3, 0x10), 0,
         Rgba32(7, 7, 7, 7), Rgba32(1, 2, 3, 7)},
    };
    for (const FCase& C : Cases)
    {
        DrawBoth([&] {
            GsWritePixel(SCE_GS_PSMCT32, 0, 1, 0, 0, C.Dest);
            GsWritePixel(SCE_GS_PSMCT32, 1000, 1, 0, 0, C.Texel);
            FWrites W = SmallFrame();
            // The case's registers go after the frame's so that they win, and before PRIM and the
            // vertices so that they are in force when the sprite is drawn.
            W.insert(W.end(), C.Regs.begin(), C.Regs.end());
            // 0x3F800000 in the upper half of RGBAQ is Q = 1.0. Corners (0, 0) and (16, 16) in
            // sixteenths cover pixel (0, 0) alone, the one that was seeded.
            W.insert(W.end(), {{GS_REG_PRIM, C.Prim},
                               {GS_REG_RGBAQ, C.Colour | (QWORD)0x3F800000 << 32},
                               {GS_REG_UV, GsUv(8, 8)},
                               {GS_REG_XYZ2, GsXyz(0, 0)},
                               {GS_REG_UV, GsUv(8, 8)},
                               {GS_REG_XYZ2, GsXyz(16, 16)}});
            Write(W);
        });
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 0, 0), C.Expected) << C.Name;
    }
}

// Checks the fill rule: which pixels a primitive owns when its edges fall between pixel positions,
// for triangles sharing an edge and for sprites.
TEST_F(GsRasterTest, CoverageWritesEveryPixelOnce)
{
    // A quad of fractional corners split into two triangles, blended
    // additively: no pixel gets both, none inside is missed.
    const DWORD X[4] = {53, 641, 606, 106}, Y[4] = {43, 88, 483, 461};
    DrawBoth([&] {
        FWrites W = SmallFrame();
        // ALPHA 0x68 with FIX 0x80 is Cs + Cd and the colour is 1, so the red channel counts how
        // often a pixel was drawn.
        W.insert(W.end(), {{GS_REG_ALPHA_1, 0x68 | (QWORD)0x80 << 32}, {GS_REG_PRIM, 0x43}, {GS_REG_RGBAQ, GsRgbaq(1, 1, 1, 1)}});
        // Both triangles use the diagonal from corner 0 to corner 2; a rule that gave its pixels
        // to both would leave 2 there, one that gave them to neither would leave 0.
        for (INT i : {0, 1, 2, 0, 2, 3})
            W.push_back({GS_REG_XYZ2, GsXyz(X[i], Y[i])});
        Write(W);
    });
    // Inside all four edges by half a pixel: drawn once; outside one by half a
    // pixel: not drawn.
    auto Side = [&](INT i, double Px, double Py) {
        const INT j = (i + 1) % 4;
        const double Ex = X[j] - (double)X[i], Ey = Y[j] - (double)Y[i];
        // The cross product over the edge's length is the signed distance from the edge in
        // sixteenths, positive inside because the corners run clockwise with y downwards.
        return (Ex * (Py - Y[i]) - Ey * (Px - X[i])) / std::sqrt(Ex * Ex + Ey * Ey);
    };
    INT Twice = 0, Missed = 0, Stray = 0;
    for (INT y = 0; y < 40; y++)
        for (INT x = 0; x < 48; x++)
        {
            const DWORD P = GsReadPixel(SCE_GS_PSMCT32, 0, 1, (DWORD)x, (DWORD)y) & 0xFF;
            // The smallest of the four distances decides: the point is inside only if it is inside
            // the nearest edge too.
            double Least = 1e9;
            for (INT i = 0; i < 4; i++)
                Least = std::min(Least, Side(i, 16.0 * x, 16.0 * y));
            // Double drawing is an error anywhere, whereas missed and stray pixels count only
            // beyond 8 sixteenths from an edge. Nearer than that a pixel may be 0 or 1, so the
            // exact rounding of edges is left open.
            Twice += P > 1;
            Missed += Least > 8 && P != 1;
            Stray += Least < -8 && P != 0;
        }
    EXPECT_EQ(Twice, 0);
    EXPECT_EQ(Missed, 0);
    EXPECT_EQ(Stray, 0);

    // A sprite covers ceil(X0) <= x < ceil(X1): corners (2.5, 1) and (5, 3.25).
    DrawBoth([&] {
        FWrites W = SmallFrame();
        // In sixteenths, 40 and 80 are x = 2.5 and 5, and 16 and 52 are y = 1 and 3.25. That gives
        // columns 3 to 4 and rows 1 to 3; the right and bottom edges themselves are excluded.
        W.insert(W.end(), {{GS_REG_PRIM, 6}, {GS_REG_RGBAQ, GsRgbaq(9, 9, 9, 9)}, {GS_REG_XYZ2, GsXyz(40, 16)}, {GS_REG_XYZ2, GsXyz(80, 52)}});
        Write(W);
    });
    // The area read goes beyond the sprite on all sides, so a column or row too many fails as well
    // as one too few.
    for (DWORD y = 0; y < 6; y++)
        for (DWORD x = 0; x < 7; x++)
            EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, x, y) != 0, x >= 3 && x <= 4 && y >= 1 && y <= 3) << x << ", " << y;

    // A textured sprite under black draws black whatever the texels, with the
    // colour's alpha (TCC 0), or the texels' alpha scaled (TCC 1), as the
    // plain rasteriser does.
    for (DWORD Tcc : {0u, 1u})
        for (DWORD Alpha : {0u, 0x80u})
        {
            SCOPED_TRACE(testing::Message() << "TCC " << Tcc << ", alpha " << Alpha);
            DrawBoth([&] {
                // Static keeps the 16 KB of texels off the stack.
                static DWORD Texels[64 * 64];
                // Multiplying by a large odd constant spreads the bits, so neighbouring texels
                // differ in colour and alpha alike.
                for (DWORD i = 0; i < 64 * 64; i++)
                    Texels[i] = i * 2654435761u;
                sceGsLoadImage Load;
                sceGsSetDefLoadImage(&Load, 0x100, 1, SCE_GS_PSMCT32, 0, 0, 64, 64);
                sceGsExecLoadImage(&Load, Texels);
                FWrites W = SmallFrame();
                // Block 0x100 lies past the frame's 64 blocks, so drawing cannot overwrite the
                // texture. PRIM 0x116 is a textured sprite with FST, which makes it use UV; 512
                // sixteenths are 32 pixels mapped 1:1 onto 32 texels.
                W.insert(W.end(), {{GS_REG_TEX0_1, GsTex0(0x100, 1, SCE_GS_PSMCT32, 6, 6, Tcc, 0)},
                                   {GS_REG_PRIM, 0x116}, {GS_REG_RGBAQ, GsRgbaq(0, 0, 0, Alpha)},
                                   {GS_REG_UV, GsUv(0, 0)}, {GS_REG_XYZ2, GsXyz(0, 0)},
                                   {GS_REG_UV, GsUv(512, 512)}, {GS_REG_XYZ2, GsXyz(512, 512)}});
                Write(W);
            });
        }
}

// Runs program 12 through a DMA chain and checks the strips of sprites it makes, first as a clear,
// then as copies at 1:1, shifted and halved.
TEST_F(GsRasterTest, SpriteProgramStrips)
{
    // Places a 512 x 512 window in the middle of the GS's 4096 x 4096 space: (4096 - 512) / 2 =
    // 1792 pixels, times 16 = 28672. XYOFFSET takes it off again, so vertices made around 2048
    // land in the window.
    const INT Origin = (4096 - 512) * 8;
    // Begins a chain with the frame registers and then the program, which must be loaded before
    // any strip packet starts it. Fbw counts units of 64 pixels, so 8 means 512 and the scissor
    // ends at 511.
    auto Target = [&](FQwords& Chain, INT Fbw) {
        PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(0, (DWORD)Fbw, SCE_GS_PSMCT32)},
                             {GS_REG_ZBUF_1, 200 | (QWORD)1 << 32},
                             {GS_REG_XYOFFSET_1, (QWORD)Origin | (QWORD)Origin << 32},
                             {GS_REG_SCISSOR_1, GsScissor(0, (DWORD)Fbw * 64 - 1, 0, 511)},
                             {GS_REG_PRMODECONT, 1},
                             {GS_REG_TEST_1, 0x30000}});
        PutProgram(Chain, 12);
    };
    // A 260-pixel clear strip: 32 sprites, columns 256-259 untouched.
    DrawBoth([&] {
        FQwords Chain(64);
        Target(Chain, 8);
        PutClearStrip(Chain, 6, Rgba32(10, 20, 30, 40), 260, 4, 0, 512, 512);
        Chain.Tag(TAG_END, 0);
        RunChain(Chain);
    });
    // Thirty-two sprites over columns 0 to 255 are 8 pixels each; the 4 columns left of 260 belong
    // to none of them, hence the zeros expected at 256 and 259.
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_SPRITE], 32u);
    for (DWORD x : {0u, 100u, 255u, 256u, 259u})
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 8, x, 3), x < 256 ? Rgba32(10, 20, 30, 40) : 0u) << x;
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 8, 5, 4), 0u);

    // Copies from a 512-wide source at block 6000 (a pattern of every pixel's
    // own colour) with bilinear filtering.
    auto SourcePixel = [](DWORD x, DWORD y) { return Rgba32(x & 255, y, (x >> 8) * 100 + 7, 0x80); };
    auto Copy = [&](INT SrcW, INT DstW, INT U16) {
        DrawBoth([&] {
            // A 512 x 512 frame fills blocks 0 to 4095, and the depth buffer's page 200 starts at
            // block 6400, so a source of 8 rows at 6000 overlaps neither.
            for (DWORD y = 0; y < 8; y++)
                for (DWORD x = 0; x < (DWORD)SrcW; x++)
                    GsWritePixel(SCE_GS_PSMCT32, 6000, 8, x, y, SourcePixel(x, y));
            FQwords Chain(64);
            Target(Chain, 8);
            // A 512 x 8 texture with TCC and DECAL, so texels reach the frame unscaled by the
            // vertex colour. TEX1 0x60 turns on bilinear filtering for both magnifying and
            // minifying, and CLAMP holds both axes at the edge.
            PutRegisters(Chain, {{GS_REG_TEX0_1, GsTex0(6000, 8, SCE_GS_PSMCT32, 9, 3, 1, 1)},
                                 {GS_REG_TEX1_1, 0x60},
                                 {GS_REG_CLAMP_1, 1 | 1 << 2}});
            PutCopyStrip(Chain, 0x116, Rgba32(0x80, 0x80, 0x80, 0x80), SrcW, 8, DstW, 8, 0, U16, 0, 512, 512);
            Chain.Tag(TAG_END, 0);
            RunChain(Chain);
        });
    };
    // 1:1 reproduces the source byte for byte.
    Copy(64, 64, 0);
    // Comparisons are folded into one flag, so a wrong picture gives one failure and not hundreds.
    bool Same = true;
    for (DWORD y = 0; y < 8; y++)
        for (DWORD x = 0; x < 64; x++)
            Same &= GsReadPixel(SCE_GS_PSMCT32, 0, 8, x, y) == SourcePixel(x, y);
    EXPECT_TRUE(Same);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 8, 64, 0), 0u);
    // Offsets (16, 0) move the picture a pixel right and leave column 0.
    Copy(64, 64, 16);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 8, 0, 3), 0u);
    Same = true;
    for (DWORD y = 0; y < 8; y++)
        for (DWORD x = 0; x < 64; x++)
            Same &= GsReadPixel(SCE_GS_PSMCT32, 0, 8, x + 1, y) == SourcePixel(x, y);
    EXPECT_TRUE(Same);
    // 512 onto 256 takes every other texel.
    Copy(512, 256, 0);
    Same = true;
    for (DWORD y = 0; y < 8; y++)
        for (DWORD x = 0; x < 256; x++)
            Same &= GsReadPixel(SCE_GS_PSMCT32, 0, 8, x, y) == SourcePixel(2 * x, y);
    EXPECT_TRUE(Same);

    // No packet calls another entry.
    FQwords Bad(8);
    PutProgram(Bad, 12);
    // 0x14 is MSCAL, carried in the tag itself, with 7 as the start address. The death test runs
    // the chain in a child process, so the abort does not end this one, and matches the message as
    // well.
    Bad.Tag(TAG_END, 0, 0, 0, VifCode(0x14, 0, 7));
    EXPECT_DEATH(RunChain(Bad), "sprite program: no entry at instruction 7");
}

// Covers 8-bit and 4-bit textures whose palettes are laid out in memory as CSM1 expects, with each
// index of the format used at least once.
TEST_F(GsRasterTest, PalettesInCsm1OrderDrawTheirColours)
{
    // The device's palettes: entry j at position j with bits 3 and 4
    // exchanged, alpha halved so that 255 becomes the GS's opaque 0x80.
    auto Colour = [](DWORD j) { return Rgba32(j, 255 - j, (j * 3) & 255, 255); };
    // Adding 1 before halving makes 255 give 0x80 and not 0x7F; 0 stays 0.
    auto Halved = [](DWORD C) { return (C & 0xFFFFFF) | (((C >> 24) + 1) / 2) << 24; };
    for (const INT Psm : {SCE_GS_PSMT8, SCE_GS_PSMT4})
    {
        const DWORD Count = Psm == SCE_GS_PSMT8 ? 256 : 16;
        // For 8 bits the 256 pixels hold the indices 0 to 255 once each; for 4 bits the index is
        // simply x.
        auto Index = [&](DWORD x, DWORD y) { return (y * 16 + x) % Count; };
        DrawBoth([&] {
            for (DWORD j = 0; j < Count; j++)
            {
                // Entry 8 goes to position 16, the start of the second row, and entry 16 to
                // position 8. A 16-entry palette keeps its plain order and is 8 wide by 2 high.
                const DWORD P = Count == 256 ? (j & 0xE7) | (j & 0x10) >> 1 | (j & 0x08) << 1 : j;
                const DWORD W = Count == 256 ? 16 : 8;
                GsWritePixel(SCE_GS_PSMCT32, 9000, 1, P % W, P / W, Halved(Colour(j)));
            }
            for (DWORD y = 0; y < 16; y++)
                for (DWORD x = 0; x < 16; x++)
                {
                    GsWritePixel(Psm, 8000, 1, x, y, Index(x, y));
                    // A background different from the palette, so that a pixel left undrawn or
                    // wrongly blended shows.
                    GsWritePixel(SCE_GS_PSMCT32, 0, 1, x, y, Rgba32(50, 60, 70, 0));
                }
            FWrites W = SmallFrame();
            // The last argument is CLD 1, which loads the palette at this write, so the entries
            // have to be in memory by then. With everything at 0x80, modulation leaves the texel
            // as it is, and ALPHA 0x44 gives (Cs - Cd) x 128 / 128 + Cd = Cs.
            W.insert(W.end(), {{GS_REG_TEX0_1, GsTex0(8000, 1, (DWORD)Psm, 4, 4, 1, 0, 9000, 0, 0, 0, 1)},
                               {GS_REG_ALPHA_1, 0x44},
                               {GS_REG_PRIM, 0x156},
                               {GS_REG_RGBAQ, GsRgbaq(0x80, 0x80, 0x80, 0x80)},
                               {GS_REG_UV, GsUv(8, 8)},
                               {GS_REG_XYZ2, GsXyz(0, 0)},
                               {GS_REG_UV, GsUv(16 * 16 + 8, 16 * 16 + 8)},
                               {GS_REG_XYZ2, GsXyz(256, 256)}});
            Write(W);
        });
        bool Same = true;
        for (DWORD y = 0; y < 16; y++)
            for (DWORD x = 0; x < 16; x++)
                Same &= GsReadPixel(SCE_GS_PSMCT32, 0, 1, x, y) == Halved(Colour(Index(x, y)));
        EXPECT_TRUE(Same) << "format 0x" << std::hex << Psm;
    }
}

// Between primitives: the CLUT reloaded from changed memory by TEX0
// written again with the same value, then TEX2 giving another CLUT
// (16-bit) and the same TEX0 again, then 4-bit textures reading the buffer
// from two offsets (CSA) without a load: each primitive draws with the
// palette and state written before it, on the fast paths as on the plain
// one.
TEST_F(GsRasterTest, PalettesReloadedBetweenPrimitivesDrawTheirColours)
{
    const QWORD Tex0 = GsTex0(8000, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 9000, 0, 0, 0, 1);
    // TEX2 changes only the texel format and the CLUT fields, leaving the texture's address,
    // width, size and function as TEX0 set them.
    const QWORD Tex2 = GsTex0(8000, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 9100, SCE_GS_PSMCT16, 0, 0, 1);
    // Rewrites both palettes in memory, which does not touch what the CLUT buffer already holds.
    // Entries are stored in plain order, since the test only needs palettes that differ. 0x0421 is
    // 1 in each 5-bit channel, and 0x8000 sets the alpha bit.
    auto Palette = [](DWORD Shift) {
        for (DWORD j = 0; j < 256; j++)
        {
            GsWritePixel(SCE_GS_PSMCT32, 9000, 1, j % 16, j / 16, Rgba32((BYTE)(j + Shift), (BYTE)(3 * j), 90, 0x80));
            GsWritePixel(SCE_GS_PSMCT16, 9100, 1, j % 16, j / 16, (j * 0x0421u + Shift) | 0x8000);
        }
    };
    // A sprite and a triangle at row Y.
    auto Draw = [](FWrites& W, DWORD Y) {
        W.insert(W.end(), {{GS_REG_PRIM, 0x116},
                           {GS_REG_UV, GsUv(8, 8)},
                           {GS_REG_XYZ2, GsXyz(0, 16 * Y)},
                           {GS_REG_UV, GsUv(16 * 16 + 8, 8 * 16 + 8)},
                           {GS_REG_XYZ2, GsXyz(16 * 16, 16 * (Y + 8))},
                           {GS_REG_PRIM, 0x113},
                           {GS_REG_UV, GsUv(8, 8)},
                           {GS_REG_XYZ2, GsXyz(20 * 16, 16 * Y)},
                           {GS_REG_UV, GsUv(16 * 16, 8)},
                           {GS_REG_XYZ2, GsXyz(60 * 16, 16 * Y)},
                           {GS_REG_UV, GsUv(8, 8 * 16)},
                           {GS_REG_XYZ2, GsXyz(20 * 16, 16 * (Y + 8))}});
    };
    DrawBoth([&] {
        for (DWORD y = 0; y < 16; y++)
            for (DWORD x = 0; x < 16; x++)
                GsWritePixel(SCE_GS_PSMT8, 8000, 1, x, y, y * 16 + x);
        Palette(0);
        FWrites W = SmallFrame();
        W.insert(W.end(), {{GS_REG_TEX0_1, Tex0}, {GS_REG_RGBAQ, GsRgbaq(0x80, 0x80, 0x80, 0x80)}});
        Draw(W, 0);
        // Must be sent before the palette changes in memory, or both draws would load the new one.
        Write(W);
        Palette(7);
        // The frame setup stays in the registers from the first packet. TEX0 has the value it
        // already had, but CLD 1 still asks for a load, so dropping the write as unchanged would
        // leave the old palette in use.
        W = {{GS_REG_TEX0_1, Tex0}};
        Draw(W, 10);
        W.insert(W.end(), {{GS_REG_TEX2_1, Tex2}});
        Draw(W, 20);
        // Again the same TEX0 value as before, this time to undo what TEX2 changed.
        W.insert(W.end(), {{GS_REG_TEX0_1, Tex0}});
        Draw(W, 30);
        // CSA counts in steps of 16 entries, so 1 selects entries 16-31 and 2 selects 32-47. CLD 0
        // loads nothing; the entries come from the TEX0 load made for row 30.
        for (DWORD Csa = 1; Csa <= 2; Csa++)
        {
            W.insert(W.end(), {{GS_REG_TEX0_1, GsTex0(8000, 1, SCE_GS_PSMT4, 4, 4, 1, 0, 9000, 0, 0, Csa, 0)}});
            Draw(W, 30 + 10 * Csa);
        }
        Write(W);
    });
    // The rows drawn after the reload show the palette moved on.
    EXPECT_NE(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 3, 0), GsReadPixel(SCE_GS_PSMCT32, 0, 1, 3, 10));
    EXPECT_NE(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 3, 10), GsReadPixel(SCE_GS_PSMCT32, 0, 1, 3, 20));
    EXPECT_NE(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 30, 41), GsReadPixel(SCE_GS_PSMCT32, 0, 1, 30, 51));
}

namespace
{
// The render device's helper environment for the identity local-to-world
// and world-to-camera, a 512 x 512 viewport and a projection scale of s.
struct FHelperScene
{
    // With the point as a row vector, (x, y, z, 1) becomes (x, y, 2z - 3, z), so w is the depth by
    // which the projection divides. Inverse must remain the exact inverse of Screen if either is
    // changed.
    FLOAT Screen[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 1}, {0, 0, -3, 0}};
    FLOAT Inverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, -1.0f / 3}, {0, 0, 1, 2.0f / 3}};
    FLOAT S = 443.405f;
    FLOAT ScaleZ = 33553920.0f;

    // The centre in sixteenths: 256.5 + 1792 = 2048.5 pixels, times 16 = 32776.
    FLOAT CentreX() const { return 16.0f * ((512 + 1.000001f) / 2 + (4096 - 512) / 2); }

    // A 14-qword helper packet: cnt, STCYCL + UNPACK of 11 qwords, the
    // data, FLUSH + MSCALF at Entry.
    void Packet(FQwords& Chain, const DWORD (*Data)[4], DWORD Entry) const
    {
        // The tag's count of 13 leaves itself out: the VIF codes, 11 of data and the closing
        // codes. It has to change together with the 0B in the UNPACK code if the data grows.
        Chain.Put(DmaTag(TAG_CNT, 13));
        Chain.Words(0, 0, 0x01000101, 0x6C0B0000);
        for (INT i = 0; i < 11; i++)
            Chain.Words(Data[i][0], Data[i][1], Data[i][2], Data[i][3]);
        // FLUSH waits for the running program and its transfers to end before MSCALF starts the
        // next at Entry.
        Chain.Words(0, 0, 0x11000000, 0x15000000 + Entry);
    }
    void Environment(FQwords& Chain) const
    {
        // Qwords 0-3 hold Screen, 4 the scales, 5 the centre, 6-9 Inverse and 10 the S factors.
        // Triangle's data unpacks to the same address 0, so this packet has to be run, at its own
        // entry 85, before any triangle.
        DWORD D[11][4] = {};
        for (INT r = 0; r < 4; r++)
            for (INT c = 0; c < 4; c++)
                D[r][c] = FloatBits(Screen[r][c]), D[6 + r][c] = FloatBits(Inverse[r][c]);
        // X and Y scales carry a factor of 16 for the GS's fixed point, while Q is scaled by S
        // alone; the Q expected of a traced vertex is therefore S / z.
        const FLOAT P[4] = {16 * S, 16 * S, ScaleZ / 16, 1}, C[4] = {CentreX(), CentreX(), 0, 0}, Q[4] = {S, S, S, 0};
        for (INT c = 0; c < 4; c++)
            D[4][c] = FloatBits(P[c]), D[5][c] = FloatBits(C[c]), D[10][c] = FloatBits(Q[c]);
        Packet(Chain, D, 85);
    }
    void Triangle(FQwords& Chain, const FLOAT (*Pos)[3], const FLOAT (*Uv)[2]) const
    {
        DWORD D[11][4] = {};
        // Two tags for the program's output: a plain triangle of 9 registers, and a fan for a
        // clipped polygon, whose NLOOP is 0 here because the vertex count is not known yet. The
        // descriptors 0x521 read from the low digit up: RGBAQ, ST, XYZ2, for each vertex.
        const QWORD List = GifTag(1, true, 0, 9, true, 0x5B), Fan = GifTag(0, true, 0, 3, true, 0x5D);
        D[0][0] = (DWORD)List, D[0][1] = (DWORD)(List >> 32), D[0][2] = 0x21521521, D[0][3] = 5;
        D[1][0] = (DWORD)Fan, D[1][1] = (DWORD)(Fan >> 32), D[1][2] = 0x521;
        for (INT v = 0; v < 3; v++)
        {
            // Each vertex takes three qwords, colour, position and texture coordinates, filling 2
            // to 10. The colour is in integers, the other two in floats with 1 as position w and
            // as the third texture component.
            const DWORD C[4] = {100, 50, 25, 64};
            for (INT c = 0; c < 4; c++)
                D[2 + 3 * v][c] = C[c];
            for (INT c = 0; c < 3; c++)
                D[3 + 3 * v][c] = FloatBits(Pos[v][c]);
            D[3 + 3 * v][3] = FloatBits(1.0f);
            D[4 + 3 * v][0] = FloatBits(Uv[v][0]), D[4 + 3 * v][1] = FloatBits(Uv[v][1]);
            D[4 + 3 * v][2] = FloatBits(1.0f);
        }
        Packet(Chain, D, 158);
    }
    // Draws the triangles, each with its three positions.
    void Draw(std::initializer_list<const FLOAT (*)[3]> Triangles, const FLOAT (*Uv)[2]) const
    {
        FQwords Chain(256);
        const INT Origin = (4096 - 512) * 8;
        PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(0, 8, SCE_GS_PSMCT32)},
                             {GS_REG_ZBUF_1, 200 | (QWORD)1 << 32},
                             {GS_REG_XYOFFSET_1, (QWORD)Origin | (QWORD)Origin << 32},
                             {GS_REG_SCISSOR_1, GsScissor(0, 511, 0, 511)},
                             {GS_REG_PRMODECONT, 1},
                             {GS_REG_TEST_1, 0x30000},
                             {GS_REG_TEX0_1, GsTex0(9000, 1, SCE_GS_PSMCT32, 6, 6, 1, 0)}});
        // The program and then its environment must precede the triangles; one environment serves
        // all of them.
        PutProgram(Chain, 9);
        Environment(Chain);
        for (const FLOAT(*T)[3] : Triangles)
            Triangle(Chain, T, Uv);
        Chain.Tag(TAG_END, 0);
        RunChain(Chain);
    }
};
} // namespace

// Compares the program's vertices with a projection done here in doubles, then moves vertices
// behind the eye to check the clipping.
TEST_F(GsRasterTest, HelperProgramProjectsAndClipsTriangles)
{
    const FHelperScene Scene;
    const FLOAT Uv[3][2] = {{0.25f, 0.5f}, {1, 0}, {0.5f, 1}};
    // On screen: the direct path's projection, vertex by vertex.
    const FLOAT OnScreen[3][3] = {{-40, -30, 100}, {60, -10, 150}, {10, 50, 200}};
    DrawBoth([&] {
        // The counts below, 1, 2 and 0, are for one draw each, so every draw needs a
        // GsHostTrace(true) before it to start from an empty trace.
        GsHostTrace(true);
        Scene.Draw({OnScreen}, Uv);
    });
    // ASSERT and not EXPECT, because the loop indexes the first entry.
    ASSERT_EQ(GsHostTraced().size(), 1u);
    for (INT v = 0; v < 3; v++)
    {
        const FGsVertex& G = GsHostTraced()[0].V[v];
        // Vertex 0 has z = 100, so Q = 4.43405 and Sx = 256.5 - 40 x 4.43405 = 79.138. That is
        // 1266 sixteenths, and with the origin X = 28672 + 1266 = 29938, give or take one.
        const double W = 1.0 / OnScreen[v][2], Q = Scene.S * W;
        const double Sx = (512 + 1.000001) / 2 + OnScreen[v][0] * Q, Sy = (512 + 1.000001) / 2 + OnScreen[v][1] * Q;
        EXPECT_NEAR(G.X, (4096 - 512) * 8 + (INT)(16 * Sx + 0.5), 1) << v;
        EXPECT_NEAR(G.Y, (4096 - 512) * 8 + (INT)(16 * Sy + 0.5), 1) << v;
        // For z = 100 the scaled depth is 335539, shifted right by 4 to 20971.
        EXPECT_NEAR((double)G.Z, (double)(((INT)(Scene.ScaleZ * W - 32768 + 0.5) + 32768) >> 4), 1) << v;
        EXPECT_NEAR(G.Q, Q, Q * 1e-5) << v;
        // S and T are multiplied by Q because the GS divides them by it at each pixel.
        EXPECT_NEAR(G.S, Uv[v][0] * Q, Q * 1e-5) << v;
        EXPECT_NEAR(G.T, Uv[v][1] * Q, Q * 1e-5) << v;
        EXPECT_EQ(G.R, 100);
        EXPECT_EQ(G.A, 64);
    }
    EXPECT_GT(GsRasterStats().Pixels, 100u);

    // One vertex behind the eye: a fan of four vertices, all in front.
    const FLOAT Behind[3][3] = {{0, 0, -2}, {60, -10, 150}, {-40, 20, 120}};
    GsHostTrace(true);
    Scene.Draw({Behind}, Uv);
    ASSERT_EQ(GsHostTraced().size(), 2u);
    for (const FGsTraceEntry& E : GsHostTraced())
        for (INT v = 0; v < 3; v++)
        {
            // A vertex still behind the eye would have a negative Q, and X has to fit the 16 bits
            // of the GS's coordinate.
            EXPECT_GT(E.V[v].Q, 0.0f);
            EXPECT_GT(E.V[v].X, 0);
            EXPECT_LT(E.V[v].X, 65535);
        }
    // The triangles of a fan share its first vertex.
    EXPECT_EQ(GsHostTraced()[0].V[0].X, GsHostTraced()[1].V[0].X);

    // A vertex far behind: the near plane's cut leaves the screen, and the
    // guard band (64 pixels inside the 4096) keeps the fan in the GS's range.
    const FLOAT FarBehind[3][3] = {{0, 0, -50}, {60, -10, 150}, {-40, 20, 120}};
    GsHostTrace(true);
    Scene.Draw({FarBehind}, Uv);
    // The guard band cuts more corners off than the near plane alone, so the fan has more than two
    // triangles.
    EXPECT_GT(GsHostTraced().size(), 2u);
    for (const FGsTraceEntry& E : GsHostTraced())
        for (INT v = 0; v < 3; v++)
        {
            // The bounds are 64 and 4032 pixels in sixteenths, 1024 and 64512, with one unit of
            // slack for rounding.
            EXPECT_GE(E.V[v].X, 64 * 16 - 1);
            EXPECT_LE(E.V[v].X, (4096 - 64) * 16 + 1);
        }

    // All behind: nothing.
    const FLOAT AllBehind[3][3] = {{0, 0, -50}, {60, -10, -150}, {-40, 20, -1}};
    GsHostTrace(true);
    Scene.Draw({AllBehind}, Uv);
    EXPECT_EQ(GsHostTraced().size(), 0u);
    GsHostTrace(false);

    FQwords Bad(8);
    PutProgram(Bad, 9);
    Bad.Tag(TAG_END, 0, 0, 0, VifCode(0x14, 0, 14));
    EXPECT_DEATH(RunChain(Bad), "helper program: no entry at instruction 14");
}

// Reads past the end of a strip of 8 texels to check the wrap modes, and reads 16-bit formats to
// check how colour and alpha are expanded.
TEST_F(GsRasterTest, TexelAddressingAndFormats)
{
    // An 8 x 1 strip of texels 0..7 (their red channel); one pixel per texel
    // coordinate u = 0 .. 15 in a single row, nearest.
    struct FCase
    {
        const char* Name;
        INT Psm;
        QWORD Clamp;
        INT Expected[16]; // texel index read at u = 0 .. 15
    };
    // CLAMP holds the horizontal mode in bits 0-1, MINU from bit 4 and MAXU from bit 14. In
    // REGION_REPEAT these two are a mask and a fixed part: u = 3 gives (3 & 1) | 4 = 5.
    const FCase Cases[] = {
        {"REPEAT", SCE_GS_PSMCT32, 0, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"CLAMP", SCE_GS_PSMCT32, 1, {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {"REGION_CLAMP 2..5", SCE_GS_PSMCT32, 2 | (QWORD)2 << 4 | (QWORD)5 << 14,
         {2, 2, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"REGION_REPEAT (u & 1) | 4", SCE_GS_PSMCT32, 3 | (QWORD)1 << 4 | (QWORD)4 << 14,
         {4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5}},
        {"PSMCT16 read as a texture", SCE_GS_PSMCT16, 0, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"PSMCT16S read as a texture", SCE_GS_PSMCT16S, 1, {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const FCase& C : Cases)
    {
        DrawBoth([&] {
            for (DWORD i = 0; i < 8; i++)
            {
                // In 16 bits the index is the 5-bit red and its lowest bit doubles as the alpha
                // bit; in 32 bits red is 8 times the index. Both read back as index x 8.
                const DWORD V = GsTransferBits(C.Psm) == 16 ? i | (i & 1) << 15 : Rgba32(i * 8, 0, 0, 0x80);
                GsWritePixel(C.Psm, 1000, 1, i, 0, V);
            }
            FWrites W = SmallFrame();
            // TW 3 and TH 0 make the 8 x 1 strip. TEXA gives alpha 0x30 to 16-bit texels with the
            // alpha bit clear and 0x70 to those with it set, and DECAL with TCC passes that alpha
            // on.
            W.insert(W.end(), {{GS_REG_TEX0_1, GsTex0(1000, 1, (DWORD)C.Psm, 3, 0, 1, 1)},
                               {GS_REG_CLAMP_1, C.Clamp},
                               {GS_REG_TEXA, 0x30 | (QWORD)0x70 << 32},
                               {GS_REG_PRIM, 0x116},
                               {GS_REG_RGBAQ, GsRgbaq(128, 128, 128, 128)}});
            // Pixel x samples u = x (texel centres).
            W.push_back({GS_REG_UV, GsUv(8, 8)});
            // XYZ2 completes a vertex with the UV written last, so each UV has to come before its
            // XYZ2.
            W.push_back({GS_REG_XYZ2, GsXyz(0, 0)});
            W.push_back({GS_REG_UV, GsUv(16 * 16 + 8, 8)});
            W.push_back({GS_REG_XYZ2, GsXyz(16 * 16, 16)});
            Write(W);
        });
        for (INT x = 0; x < 16; x++)
        {
            const DWORD P = GsReadPixel(SCE_GS_PSMCT32, 0, 1, (DWORD)x, 0);
            const DWORD Red = GsTransferBits(C.Psm) == 16 ? (P & 0xFF) >> 3 : (P & 0xFF) / 8;
            EXPECT_EQ((INT)Red, C.Expected[x]) << C.Name << " at u " << x;
            if (GsTransferBits(C.Psm) == 16)
            {
                // Texel 3 has its alpha bit set, so 0x70 is expected; texel 4 gives 0x30.
                EXPECT_EQ(P >> 24, (C.Expected[x] & 1) ? 0x70u : 0x30u) << C.Name << ": TEXA's alpha";
            }
        }
    }
}

// The colour that arrives names the level chosen, so one pixel per case is enough.
TEST_F(GsRasterTest, MipLevelsFollowTheLod)
{
    // Four levels of one colour each (red = 10 x level); a 1-pixel STQ sprite
    // per Q. LOD = log2(1 / Q) << L + K.
    struct FCase
    {
        FLOAT Q;
        QWORD Tex1;
        INT Level;
    };
    const QWORD Nearest = 3 << 2 | 2 << 6;      // MXL 3, MMIN nearest-mip-nearest
    // Q 0.5 gives log2(2) = 1, and L = 1 shifts that to 2. Q 0.01 gives about 6.6, held to MXL 3.
    // K is signed with 4 fraction bits, so 2 x 16 means 2.0 and 4096 - 16 means -1.0. With LCM set
    // Q is ignored: K 1 selects level 1 where Q 0.125 would give 3.
    const FCase Cases[] = {
        {1.0f, Nearest, 0},   {0.5f, Nearest, 1},  {0.25f, Nearest, 2},       {0.125f, Nearest, 3},
        {0.01f, Nearest, 3}, // MXL caps it
        {0.5f, Nearest | 1 << 19, 2},                                            // L 1 doubles the log
        {1.0f, Nearest | (QWORD)(2 * 16) << 32, 2},                               // K 2
        {0.125f, Nearest | 1 | (QWORD)(1 * 16) << 32, 1},                         // LCM: K alone
        {1.0f, Nearest | (QWORD)((4096 - 16) & 0xFFF) << 32, 0},                  // negative K magnifies
    };
    const DWORD Base[4] = {1000, 1016, 1020, 1021};
    for (const FCase& C : Cases)
    {
        DrawBoth([&] {
            // Each level is half the size of the one before: 16, 8, 4 and 2 texels square. The
            // bases leave room for that, so no level overwrites another.
            for (INT m = 0; m < 4; m++)
                for (DWORD y = 0; y < (16u >> m); y++)
                    for (DWORD x = 0; x < (16u >> m); x++)
                        GsWritePixel(SCE_GS_PSMCT32, Base[m], 1, x, y, Rgba32(10 * m, 0, 0, 0x80));
            FWrites W = SmallFrame();
            // TEX0 gives the address of level 0 only; MIPTBP1 holds address and buffer width for
            // levels 1 to 3. S and T are 0.5 x Q, so after the division the sample stays at the
            // middle of the texture whatever Q is.
            W.insert(W.end(), {{GS_REG_TEX0_1, GsTex0(Base[0], 1, SCE_GS_PSMCT32, 4, 4, 1, 1)},
                               {GS_REG_MIPTBP1_1, Base[1] | (QWORD)1 << 14 | (QWORD)Base[2] << 20 | (QWORD)1 << 34 |
                                                      (QWORD)Base[3] << 40 | (QWORD)1 << 54},
                               {GS_REG_TEX1_1, C.Tex1},
                               {GS_REG_PRIM, 0x16},
                               {GS_REG_ST, FloatBits(0.5f * C.Q) | (QWORD)FloatBits(0.5f * C.Q) << 32},
                               {GS_REG_RGBAQ, GsRgbaq(128, 128, 128, 128, FloatBits(C.Q))},
                               {GS_REG_XYZ2, GsXyz(0, 0)},
                               {GS_REG_XYZ2, GsXyz(16, 16)}});
            Write(W);
        });
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 0, 0) & 0xFF, 10u * (DWORD)C.Level)
            << "Q " << C.Q << ", TEX1 0x" << std::hex << C.Tex1;
    }
}

// Seeds one depth value, draws one pixel with another, and checks both whether the colour was
// written and what the depth buffer then holds.
TEST_F(GsRasterTest, DepthTestsAndFormats)
{
    struct FCase
    {
        const char* Name;
        DWORD Zpsm; // ZBUF's format field
        DWORD Ztst;
        DWORD Old, New;
        bool Drawn;
        DWORD Stored;
    };
    // ZTST 0 to 3 are NEVER, ALWAYS, GEQUAL and GREATER. Depths too large for the format become
    // its maximum: 0x12345 is stored as 0xFFFF, not as its low bits 0x2345. The last case needs
    // full 32-bit compares, as both values would round to the same float.
    const FCase Cases[] = {
        {"NEVER", 1, 0, 5, 9, false, 5},
        {"ALWAYS, a smaller Z", 1, 1, 5, 2, true, 2},
        {"GEQUAL, equal", 1, 2, 5, 5, true, 5},
        {"GEQUAL, smaller", 1, 2, 5, 4, false, 5},
        {"GREATER, equal", 1, 3, 5, 5, false, 5},
        {"GREATER, larger", 1, 3, 5, 6, true, 6},
        {"PSMZ16S saturates", 0xA, 1, 0, 0x12345, true, 0xFFFF},
        {"PSMZ24 saturates", 1, 1, 0, 0x1234567, true, 0xFFFFFF},
        {"PSMZ32 keeps 32 bits", 0, 3, 0xFFFFFFF0, 0xFFFFFFF1, true, 0xFFFFFFF1},
    };
    for (const FCase& C : Cases)
    {
        // ZBUF holds only the low four bits of the format; pixel access needs the whole number,
        // such as 0x31 for field 1 or 0x3A for 0xA.
        const INT Zpsm = 0x30 | (INT)C.Zpsm;
        DrawBoth([&] {
            // ZBUF counts pages and GsWritePixel blocks, 32 to a page, so page 60 is block 1920.
            GsWritePixel(Zpsm, 60 * 32, 1, 0, 0, C.Old);
            FWrites W = SmallFrame();
            // Replaces the common ZBUF without the ZMSK bit, so depth is written here. A sprite
            // takes its depth from the second vertex, which is why only that one carries C.New.
            W.insert(W.end(), {{GS_REG_ZBUF_1, 60 | (QWORD)C.Zpsm << 24},
                               {GS_REG_TEST_1, 1 << 16 | (QWORD)C.Ztst << 17},
                               {GS_REG_PRIM, 6},
                               {GS_REG_RGBAQ, GsRgbaq(1, 1, 1, 1)},
                               {GS_REG_XYZF2, GsXyz(0, 0)},
                               {GS_REG_XYZ2, GsXyz(16, 16, C.New)}});
            Write(W);
        });
        EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 0, 0) != 0, C.Drawn) << C.Name;
        EXPECT_EQ(GsReadPixel(Zpsm, 60 * 32, 1, 0, 0), C.Stored) << C.Name;
    }
}

// Draws one triangle flat and Gouraud shaded, fogged, into a format that leaves the top byte of
// each 32-bit word alone.
TEST_F(GsRasterTest, ShadingFogAndTwentyFourBitFrames)
{
    // A triangle over a 24-bit frame: flat takes the last vertex's colour,
    // Gouraud mixes; fog 0x80 takes half of FOGCOL; the frame's top byte stays.
    for (const bool Gouraud : {false, true})
    {
        DrawBoth([&] {
            // The marker 0xAB in the top byte must survive the drawing.
            for (DWORD y = 0; y < 16; y++)
                for (DWORD x = 0; x < 16; x++)
                    GsWritePixel(SCE_GS_PSMCT32, 0, 1, x, y, 0xAB000000);
            FWrites W = SmallFrame();
            // Replaces the first entry of SmallFrame, its FRAME write, rather than adding a second
            // one.
            W[0].second = GsFrame(0, 1, SCE_GS_PSMCT24);
            // In PRIM 0x20 turns on fog and 0x08 Gouraud shading. FOGCOL 200 is red only.
            W.insert(W.end(), {{GS_REG_FOGCOL, 200}, {GS_REG_PRIM, GS_PRIM_TRIANGLE | 0x20 | (Gouraud ? 0x08u : 0u)}});
            const DWORD Red[3] = {0, 100, 200};
            const DWORD Pos[3][2] = {{0, 0}, {256, 0}, {0, 256}};
            for (INT v = 0; v < 3; v++)
            {
                W.push_back({GS_REG_RGBAQ, GsRgbaq(Red[v], 0, 0, 0)});
                // XYZF2 keeps the fog coefficient in its top byte, above the depth.
                W.push_back({GS_REG_XYZF2, GsXyz(Pos[v][0], Pos[v][1]) | (QWORD)0x80 << 56});
            }
            Write(W);
        });
        const DWORD P = GsReadPixel(SCE_GS_PSMCT32, 0, 1, 4, 4);
        EXPECT_EQ(P >> 24, 0xABu);
        // At (4, 4): w = (8, 4, 4) / 16, red = (0 x 8 + 100 x 4 + 200 x 4) / 16 = 75 Gouraud, 200 flat;
        // fogged: (0x80 red + 0x7F x 200) / 256.
        const DWORD Red = Gouraud ? 75 : 200;
        // Gouraud: (128 x 75 + 127 x 200) / 256 = 136. Flat gives 199 and not 200, although colour
        // and fog are both 200, because the weights add up to 255.
        EXPECT_EQ(P & 0xFF, (0x80 * Red + 0x7F * 200) / 256) << (Gouraud ? "Gouraud" : "flat");
    }
}
