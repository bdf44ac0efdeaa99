/*
 * Checks the GS end to end, from register writes through drawn pixels to the displayed picture.
 * Drawing tests send register lists, one as a whole DMA chain that clears and presents a frame,
 * then read colour and depth back pixel by pixel. Display tests fill memory directly, set the
 * privileged display registers and compare the picture the host reads with one worked out here.
 * Registers keep their values between writes, so a later list or table case relies on what was set
 * before it, and the fixture resets the graphics state ahead of each test.
 */
#include <vector>

#include "GraphicsFixture.h"

namespace
{
// The render device's frame: a 512 x 512 PSMCT16S front buffer at page 0, a
// PSMCT32 back buffer at page 64 and a PSMZ16S depth buffer at page 192,
// centred in the primitive space.
constexpr DWORD Origin = (4096 - 512) * 8;
// Sixteen 4-bit entries, row y in bits 16y to 16y + 15 and column x in nibble x of that row. The
// low three bits are a signed offset, so row 0 (0x0635) reads 5, 3, 6, 0, which means -3, 3, -2,
// 0.
constexpr QWORD Dimx = 0x7340241751620635;

// What the device's Lock writes, its Clear's sprite, and its present copy
// of the back buffer into the front buffer.
void PutFrame(FQwords& Chain)
{
    // Drawing state that the two sprites below inherit. Frame and depth bases count pages: 512 x
    // 512 takes 128 pages at 32 bits and 64 at 16 bits, so pages 0, 64 and 192 leave the three
    // buffers adjacent without overlapping. Scissor bounds are inclusive, hence 511.
    PutRegisters(Chain, {{GS_REG_FRAME_1, GsFrame(64, 8, SCE_GS_PSMCT32)},
                         {GS_REG_XYOFFSET_1, Origin | (QWORD)Origin << 32},
                         {GS_REG_PRMODECONT, 1},
                         {GS_REG_COLCLAMP, 1},
                         {GS_REG_ZBUF_1, 192 | (QWORD)0xA << 24},
                         {GS_REG_TEST_1, 0x50000},
                         {GS_REG_PABE, 0},
                         {GS_REG_TEXA, (QWORD)1 << 15 | (QWORD)0xFF << 32},
                         {GS_REG_FBA_1, 0},
                         {GS_REG_DTHE, 0},
                         {GS_REG_DIMX, Dimx},
                         {GS_REG_CLAMP_1, 0},
                         {GS_REG_SCISSOR_1, GsScissor(0, 511, 0, 511)}});
    // The clear is an untextured sprite with the depth test set to ALWAYS (0x30000), so old depth
    // values can't reject it. Coordinates are in sixteenths of a pixel, so 8192 spans 512 pixels.
    // GEQUAL (0x50000) is put back afterwards for normal drawing.
    PutRegisters(Chain, {{GS_REG_ZBUF_1, 192 | (QWORD)0xA << 24},
                         {GS_REG_FRAME_1, GsFrame(64, 8, SCE_GS_PSMCT32)},
                         {GS_REG_TEST_1, 0x30000},
                         {GS_REG_PRIM, 6},
                         {GS_REG_RGBAQ, GsRgbaq(128, 128, 128, 0)},
                         {GS_REG_XYZ2, GsXyz(Origin, Origin)},
                         {GS_REG_XYZ2, GsXyz(Origin + 8192, Origin + 8192)},
                         {GS_REG_TEST_1, 0x50000},
                         {GS_REG_FRAME_1, GsFrame(64, 8, SCE_GS_PSMCT32)}});
    // The copy draws the back buffer as a texture, whose base counts blocks, 32 to a page, hence
    // 64 * 32. PRIM 0x156 is a sprite with texturing, blending and UV coordinates. Blending with
    // alpha 128 is a factor of one, so the source replaces the old pixel. Dithering is on for this
    // sprite alone, and the frame returns to the back buffer at the end.
    PutRegisters(Chain, {{GS_REG_SCISSOR_1, GsScissor(0, 511, 0, 511)},
                         {GS_REG_FRAME_1, GsFrame(0, 8, SCE_GS_PSMCT16S)},
                         {GS_REG_TEX0_1, GsTex0(64 * 32, 8, SCE_GS_PSMCT32, 9, 9, 0, 1)},
                         {GS_REG_CLAMP_1, 1 | 1 << 2 | (QWORD)511 << 14 | (QWORD)511 << 34},
                         {GS_REG_TEX1_1, 0},
                         {GS_REG_DTHE, 1},
                         {GS_REG_DIMX, Dimx},
                         {GS_REG_ALPHA_1, 0x44},
                         {GS_REG_TEST_1, 0x30002},
                         {GS_REG_PRIM, 0x156},
                         {GS_REG_RGBAQ, GsRgbaq(0x80, 0x80, 0x80, 128, 0x0000FFFF)},
                         {GS_REG_UV, GsUv(0, 0)},
                         {GS_REG_XYZ2, GsXyz(Origin, Origin)},
                         {GS_REG_RGBAQ, GsRgbaq(0x80, 0x80, 0x80, 128, 0x0000FFFF)},
                         {GS_REG_UV, GsUv(512 * 16, 512 * 16)},
                         {GS_REG_XYZ2, GsXyz(Origin + 8192, Origin + 8192)},
                         {GS_REG_FRAME_1, GsFrame(64, 8, SCE_GS_PSMCT32)},
                         {GS_REG_TEST_1, 0x50002},
                         {GS_REG_DTHE, 0}});
}

// The device's display registers: both read circuits on the front buffer,
// circuit 1 a line lower, blended half and half.
void SetDisplay()
{
    // Both circuits are on and mixed by the fixed alpha 0x7F: circuit 1 weighs 127/255 and circuit
    // 2 the remaining 128/255, so the halves are not quite equal.
    GsPutPrivReg(GS_PMODE, GsPMODE(1, 1, 0, 1, 1, 0, 0x7F));
    GsPutPrivReg(GS_SMODE2, 1);
    GsPutPrivReg(GS_DISPLAY1, GsDISPLAY(652, 66, 4, 0, 2559, 510));
    GsPutPrivReg(GS_DISPLAY2, GsDISPLAY(652, 66, 4, 0, 2559, 510));
    GsPutPrivReg(GS_BGCOLOR, 0);
    GsPutPrivReg(GS_DISPFB1, GsDISPFB(0, 8, SCE_GS_PSMCT16S, 0, 1));
    GsPutPrivReg(GS_DISPFB2, GsDISPFB(0, 8, SCE_GS_PSMCT16S, 0, 0));
}

// The tests count sprites exactly and expect zero in pixels they didn't draw, so none may inherit
// state from the one before.
class GsFrameTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGraphics(); }
};
} // namespace

TEST_F(GsFrameTest, ClearAndPresentDitherTheBackBufferIntoTheFrontBuffer)
{
    FQwords Chain(128);
    PutFrame(Chain);
    // The end tag has to follow the last register list, as it is what stops the DMA transfer.
    Chain.Tag(TAG_END, 0);
    RunChain(Chain);

    // The back buffer is cleared to (128, 128, 128), depth to 0; the front
    // buffer gets 128 where the dither entry is not negative, else 120.
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 64 * 32, 8, 511, 511), 0x00808080u);
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMZ16S, 192 * 32, 8, 7, 9), 0u);
    bool Same = true;
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
        {
            // Picks the entry for the pixel's place in the repeating 4 x 4 matrix. Entries 4 to 7
            // stand for -4 to -1. At (0, 0) the entry is 5, so 128 - 3 = 125 and 125 >> 3 = 15; at
            // (1, 0) it is 3, so 131 >> 3 = 16.
            const INT Entry = (INT)((Dimx >> (16 * (y & 3) + 4 * (x & 3))) & 7);
            const DWORD C = Entry < 4 ? 16 : 15;
            // The set top bit comes from the copying sprite's alpha of 128, as the back buffer was
            // cleared with alpha 0.
            Same &= GsReadPixel(SCE_GS_PSMCT16S, 0, 8, x, y) == (C | C << 5 | C << 10 | 0x8000);
        }
    EXPECT_TRUE(Same);
    // One sprite for the clear and one for the copy.
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_SPRITE], 2u);
    EXPECT_EQ(GsRasterStats().Undrawn, 0u);

    // Read back as the device's read-back does (16-bit, the front buffer's
    // pages), a white front buffer stays white.
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
            GsWritePixel(SCE_GS_PSMCT16S, 0, 8, x, y, 0x7FFF);
    std::vector<_WORD> Pixels(512 * 512);
    sceGsStoreImage Store;
    // The read uses PSMCT16 although the pixels were written as PSMCT16S. The two formats place
    // blocks differently inside a page but cover the same 64 pages, so only a uniform fill such as
    // this one can be compared without regard to position.
    sceGsSetDefStoreImage(&Store, 0, 8, SCE_GS_PSMCT16, 0, 0, 512, 512);
    sceGsExecStoreImage(&Store, Pixels.data());
    EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), 0x7FFF), 512 * 512);
}

TEST_F(GsFrameTest, TheDisplayBlendsItsTwoCircuitsALineApart)
{
    SetDisplay();
    for (DWORD x = 0; x < 512; x++)
        GsWritePixel(SCE_GS_PSMCT16S, 0, 8, x, 100, 0x7FFF);
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    GsHostReadPicture(Rgb.data());
    bool Rest = true;
    for (INT y = 0; y < GS_PICTURE_HEIGHT; y++)
        for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
            for (INT c = 0; c < 3; c++)
            {
                const BYTE V = Rgb[(y * GS_PICTURE_WIDTH + x) * 3 + c];
                if (y == 99)
                    EXPECT_EQ(V, 123) << x;
                else if (y == 100)
                    EXPECT_EQ(V, 124) << x;
                else
                    Rest &= V == 0;
            }
    EXPECT_TRUE(Rest);
}

TEST_F(GsFrameTest, SpritesCoverTheirHalfOpenRectangleAndTestDepth)
{
    // The vertices are in sixteenths of a pixel, so the sprite runs from (0.5, 0.5) to (2.5, 1.5).
    // Depth goes to page 100 as PSMZ24.
    WriteRegisters({{GS_REG_FRAME_1, GsFrame(0, 1, SCE_GS_PSMCT32)},
                    {GS_REG_ZBUF_1, 100 | (QWORD)0x1 << 24},
                    {GS_REG_SCISSOR_1, GsScissor(0, 63, 0, 63)},
                    {GS_REG_PRMODECONT, 1},
                    {GS_REG_TEST_1, 0x50000}, // depth GEQUAL
                    {GS_REG_PRIM, GS_PRIM_SPRITE},
                    {GS_REG_RGBAQ, GsRgbaq(1, 2, 3, 4)},
                    {GS_REG_XYZ2, GsXyz(8, 8)},
                    {GS_REG_XYZ2, GsXyz(40, 24, 5)}});
    // 8 <= 16x < 40 and 8 <= 16y < 24: x 1 and 2, y 1.
    for (DWORD y = 0; y < 3; y++)
        for (DWORD x = 0; x < 4; x++)
            EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, x, y), (y == 1 && (x == 1 || x == 2)) ? 0x04030201u : 0u)
                << x << ", " << y;
    // A sprite takes its depth from its second vertex, the one given Z 5.
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMZ24, 100 * 32, 1, 1, 1), 5u);
    // A farther sprite (smaller Z) fails GEQUAL; an equal one passes.
    WriteRegisters({{GS_REG_RGBAQ, GsRgbaq(9, 9, 9, 9)},
                    {GS_REG_XYZ2, GsXyz(16, 16)},
                    {GS_REG_XYZ2, GsXyz(32, 32, 4)},
                    {GS_REG_RGBAQ, GsRgbaq(7, 7, 7, 7)},
                    {GS_REG_XYZ2, GsXyz(32, 16)},
                    {GS_REG_XYZ2, GsXyz(48, 32, 5)}});
    // The sprite at Z 4 covered just this pixel, where 5 is stored, so the first colour remains.
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 1, 1), 0x04030201u);
    // The sprite at Z 5 covered just this pixel and ties with the stored depth, which GEQUAL
    // accepts.
    EXPECT_EQ(GsReadPixel(SCE_GS_PSMCT32, 0, 1, 2, 1), 0x07070707u);
}

TEST_F(GsFrameTest, ThePictureShowsEachCircuitsPixelsAsTheyRead)
{
    // Over memory full of noise, each display set-up's picture against its
    // pixels read one by one.
    struct FCircuitCase
    {
        // A circuit initialised with {} is off and has zero in its other fields. Dw and Dh hold
        // the size less one, as the display register does.
        bool On;
        DWORD Psm, Dbx, Dby, Magh, Dw, Dh;
    };
    struct FCase
    {
        const char* Name;
        FCircuitCase C1, C2;
        bool FixedAlpha, Interlaced;
        DWORD Alp;
    };
    const FCase Cases[] = {
        {"PSMCT32 from x 2000 (x wraps at 2048)", {true, SCE_GS_PSMCT32, 2000, 5, 3, 2559, 511}, {}, false, false, 0},
        {"PSMCT24, 300 wide, background past it", {}, {true, SCE_GS_PSMCT24, 7, 0, 3, 1199, 299}, false, false, 0},
        {"16-bit over 32-bit, fixed alpha", {true, SCE_GS_PSMCT16S, 0, 1, 3, 2559, 510},
         {true, SCE_GS_PSMCT32, 64, 0, 4, 2559, 400}, true, false, 0x40},
        {"the first circuit's alpha, PSMT8 under it", {true, SCE_GS_PSMCT32, 0, 0, 3, 2559, 479},
         {true, SCE_GS_PSMT8, 3, 9, 3, 2559, 511}, false, false, 0},
        {"interlaced, an odd height", {true, SCE_GS_PSMCT16, 16, 2, 7, 2559, 200}, {}, false, true, 0},
        {"interlaced, the device's 511 lines, one circuit a line lower", {true, SCE_GS_PSMCT32, 0, 1, 4, 2559, 510},
         {true, SCE_GS_PSMCT32, 0, 0, 4, 2559, 510}, true, true, 0x7F},
        {"neither circuit on", {}, {}, false, false, 0},
    };
    DWORD H = 99;
    // A fixed seed makes the noise the same on each run. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    for (size_t i = 0; i < GS_MEMORY_SIZE; i++)
        GsHostMemory()[i] = (BYTE)((H = H * 1664525u + 1013904223u) >> 24);
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    std::vector<DWORD> Pixels(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT);
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // Each case rewrites all the display registers it depends on, including those of a circuit
        // that is off, so nothing carries over from the case before.
        GsPutPrivReg(GS_PMODE, GsPMODE(C.C1.On, C.C2.On, 0, C.FixedAlpha, 0, 0, C.Alp));
        GsPutPrivReg(GS_SMODE2, C.Interlaced);
        GsPutPrivReg(GS_BGCOLOR, 0x123456);
        const FCircuitCase* Circuits[2] = {&C.C1, &C.C2};
        for (INT i = 0; i < 2; i++)
        {
            const FCircuitCase& Ci = *Circuits[i];
            GsPutPrivReg(i ? GS_DISPFB2 : GS_DISPFB1, GsDISPFB(40, 10, Ci.Psm, Ci.Dbx, Ci.Dby));
            GsPutPrivReg(i ? GS_DISPLAY2 : GS_DISPLAY1, GsDISPLAY(652, 66, Ci.Magh, 0, Ci.Dw, Ci.Dh));
        }
        GsHostReadPicture(Rgb.data());
        // (And as 32-bit pixels, the window's.)
        GsHostReadPicturePixels(Pixels.data());
        // A circuit's pixel, or the background's past its picture.
        auto Pixel = [&](const FCircuitCase& Ci, INT X, INT Y) -> DWORD {
            // A picture pixel lasts 4 clocks, so X starts at clock 4X, and Dw is the last clock
            // shown. With Dw 1199, X 299 starts at 1196 and is inside, while X 300 starts at 1200
            // and gets the background.
            const INT Hh = (INT)Ci.Dh + 1;
            if (X * 4 > (INT)Ci.Dw || Y >= Hh)
                return 0x123456;
            // The column is not wrapped here: a start of 2000 asks for columns up to 2639.
            return GsHostReadPixel(40, 10, (INT)Ci.Psm, (INT)Ci.Dbx + X * 4 / (INT)(Ci.Magh + 1), (INT)Ci.Dby + Y);
        };
        INT Wrong = 0;
        for (INT y = 0; y < GS_PICTURE_HEIGHT; y++)
            for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
            {
                DWORD P = 0x123456;
                if (C.C1.On && C.C2.On)
                {
                    const DWORD P1 = Pixel(C.C1, x, y), P2 = Pixel(C.C2, x, y);
                    // Past circuit 1's picture P1 is the background, whose top byte is 0. Without
                    // a fixed alpha, circuit 2 then shows through unmixed.
                    const DWORD A = C.FixedAlpha ? C.Alp : P1 >> 24;
                    P = 0;
                    for (INT c = 0; c < 3; c++)
                        P |= ((((P1 >> (c * 8)) & 0xFF) * A + ((P2 >> (c * 8)) & 0xFF) * (255 - A)) / 255) << (c * 8);
                }
                else if (C.C1.On || C.C2.On)
                    P = Pixel(C.C1.On ? C.C1 : C.C2, x, y);
                const BYTE* Got = &Rgb[(size_t)(y * GS_PICTURE_WIDTH + x) * 3];
                // Red is the lowest byte of P. The top byte may hold a pixel's alpha, so it is
                // masked off before comparing with the 32-bit picture.
                Wrong += Got[0] != (BYTE)P || Got[1] != (BYTE)(P >> 8) || Got[2] != (BYTE)(P >> 16) ||
                         Pixels[(size_t)(y * GS_PICTURE_WIDTH + x)] != (P & 0xFFFFFF);
            }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST_F(GsFrameTest, TheCircuitSpreadsItsFrameOverThePictureByItsMagnification)
{
    // Each pixel of a 640 x 512 PSMCT32 buffer holds its column (R, G) and its
    // row (B), so the picture tells which one each of its pixels shows.
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 640; x++)
            GsWritePixel(SCE_GS_PSMCT32, 0, 10, x, y, x | (y & 0xFF) << 16);
    struct FCase
    {
        const char* Name;
        DWORD Dx, Dy, Magh, Magv, Dw, Dh;
        // Left and Top are the first picture column and line shown; FirstColumn and Columns say
        // which buffer columns appear there.
        INT Left, Top, FirstColumn, Columns, Right, Bottom; // Right, Bottom: the last picture column, line shown
    };
    // DX 652 and DY 66 put the buffer's corner at the picture's corner. At DX 636, 16 clocks are
    // cut off, so the first column is 16 / 5 = 3, and the last clock, 3195, falls in picture
    // column (3195 - 652) / 4 = 635.
    const FCase Cases[] = {
        {"640 wide, MAGH 3", 652, 66, 3, 0, 2559, 511, 0, 0, 0, 640, 639, 511},
        {"512 wide, MAGH 4", 652, 66, 4, 0, 2559, 510, 0, 0, 0, 512, 639, 510},
        {"320 wide, MAGH 7", 652, 66, 7, 0, 2559, 511, 0, 0, 0, 320, 639, 511},
        {"256 wide, MAGH 9", 652, 66, 9, 0, 2559, 511, 0, 0, 0, 256, 639, 511},
        {"half the display width", 652, 66, 3, 0, 1279, 299, 0, 0, 0, 320, 319, 299},
        {"four pixels right, eight lines down", 668, 74, 4, 0, 2559, 510, 4, 8, 0, 509, 639, 511},
        {"sixteen clocks left", 636, 66, 4, 0, 2559, 510, 0, 0, 3, 509, 635, 510},
        {"MAGV 1", 652, 66, 3, 1, 2559, 511, 0, 0, 0, 640, 639, 511},
    };
    GsPutPrivReg(GS_PMODE, GsPMODE(1, 0, 0, 0, 0, 0, 0));
    GsPutPrivReg(GS_SMODE2, 0);
    GsPutPrivReg(GS_BGCOLOR, 0x123456);
    GsPutPrivReg(GS_DISPFB1, GsDISPFB(0, 10, SCE_GS_PSMCT32, 0, 0));
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    std::vector<DWORD> Pixels(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT);
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        GsPutPrivReg(GS_DISPLAY1, GsDISPLAY(C.Dx, C.Dy, C.Magh, C.Magv, C.Dw, C.Dh));
        GsHostReadPicture(Rgb.data());
        auto At = [&](INT X, INT Y) {
            const BYTE* P = &Rgb[(size_t)(Y * GS_PICTURE_WIDTH + X) * 3];
            return (INT)(P[0] | P[1] << 8 | P[2] << 16);
        };
        // Its low 16 bits are 0x3456, or 13398, far above the buffer's last column, 639, so
        // background can't pass for a column number.
        constexpr INT Background = 0x123456;
        // Across a shown line: the background, then every column from the
        // first on, each over MAGH + 1 clocks, then the background again.
        const INT Y = C.Top;
        INT Wrong = 0, Last = C.FirstColumn - 1;
        for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
        {
            const INT P = At(x, Y);
            if (x < C.Left || x > C.Right)
                Wrong += P != Background;
            else
            {
                const INT Column = P & 0xFFFF, Clocks = (INT)C.Magh + 1;
                // Every case holds a column for at least the 4 clocks of a picture pixel, so a
                // column may repeat but none may be skipped.
                Wrong += Column != Last && Column != Last + 1;
                // The picture pixel's first clock lies in its column's clocks.
                const INT Clock = 652 + 4 * x - (INT)C.Dx;
                // With DX 636 and MAGH 4, x 0 is at clock 16, which lies in column 3's clocks, 15
                // to 19.
                Wrong += Clock < Column * Clocks || Clock >= (Column + 1) * Clocks;
                Last = Column;
            }
        }
        EXPECT_EQ(Wrong, 0);
        // Together with the no-skip check, ending on the right column proves that each expected
        // column appeared.
        EXPECT_EQ(Last, C.FirstColumn + C.Columns - 1);
        // Down the first shown column: the background, each row over MAGV + 1
        // lines, the background below.
        Wrong = 0;
        for (INT y = 0; y < GS_PICTURE_HEIGHT; y++)
        {
            const INT P = At(C.Left, y);
            if (y < C.Top || y > C.Bottom)
                Wrong += P != Background;
            else
                Wrong += P >> 16 != ((y - C.Top) / (INT)(C.Magv + 1) & 0xFF);
        }
        EXPECT_EQ(Wrong, 0);
    }
}
