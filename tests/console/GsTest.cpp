/*
 * Checks the console host through its memory and text: pixels uploaded and read back, the picture
 * the display registers select, buffer swapping, and a text console's wrapping and scrolling.
 * State lives in the host and outlasts a test, so each one starts with a reset. Within a test the
 * steps build on each other, as the picture checks rely on the pixels uploaded first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/DevConsole.h"
#include "console/Gs.h"
#include "console/host/DevConsoleHost.h"
#include "console/host/GsHost.h"
#include "console/host/HostPng.h"
#include "fixtures/HostTree.h"

TEST(GsTest, TransfersLandWhereTheDisplayReadsThem)
{
    GsHostReset();
    // A 32-bit buffer at page 20, 128 pixels wide, and a 16-bit one at page 0.
    const DWORD Pixels[2] = {0x00332211, 0x80665544};
    sceGsLoadImage Image;
    sceGsSetDefLoadImage(&Image, 20 * GS_PAGE_BLOCKS, 2, SCE_GS_PSMCT32, 5, 7, 2, 1);
    EXPECT_EQ(sceGsExecLoadImage(&Image, Pixels), 0);
    EXPECT_EQ(GsHostReadPixel(20, 2, SCE_GS_PSMCT32, 5, 7), 0x00332211u);
    EXPECT_EQ(GsHostReadPixel(20, 2, SCE_GS_PSMCT32, 6, 7), 0x80665544u);
    const _WORD Half = (_WORD)(31 | 1 << 5 | 16 << 10);
    sceGsSetDefLoadImage(&Image, 0, 10, SCE_GS_PSMCT16S, 639, 511, 1, 1);
    sceGsExecLoadImage(&Image, &Half);
    // The five-bit channels come back times 8: red 31 is F8, green 1 is 08, blue 16 is 80, and the
    // clear top bit gives alpha 0.
    EXPECT_EQ(GsHostReadPixel(0, 10, SCE_GS_PSMCT16S, 639, 511), 0x008008F8u);

    // No circuit on: the background colour.
    GsPutPrivReg(GS_BGCOLOR, GsBGCOLOR(1, 2, 3));
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    GsHostReadPicture(Rgb.data());
    EXPECT_EQ(Rgb[0], 1);
    EXPECT_EQ(Rgb[Rgb.size() - 1], 3);

    // Circuit 2 on the 32-bit buffer from (4, 7), 320 wide (MAGH 7, each
    // pixel two picture pixels), 100 high: the rest shows the background.
    GsPutPrivReg(GS_PMODE, GsPMODE(0, 1, 1, 0, 0, 0, 0));
    GsPutPrivReg(GS_SMODE2, GsSMODE2(0, 1, 0));
    GsPutPrivReg(GS_DISPFB2, GsDISPFB(20, 2, SCE_GS_PSMCT32, 4, 7));
    GsPutPrivReg(GS_DISPLAY2, GsDISPLAY(652, 66, 7, 0, 2559, 99));
    GsHostReadPicture(Rgb.data());
    // Picture columns 2 and 3 both show buffer column 4 + 1, the first uploaded pixel; column 4
    // moves on to the second.
    EXPECT_EQ(Rgb[3 * 3 + 0], 0x11);
    EXPECT_EQ(Rgb[3 * 3 + 2], 0x33);
    EXPECT_EQ(Rgb[4 * 3 + 1], 0x55);
    // The last pixel inside the circuit shows cleared memory, not the background's red of 1, which
    // begins on row 100.
    EXPECT_EQ(Rgb[(99 * 640 + 639) * 3], 0);
    EXPECT_EQ(Rgb[(100 * 640) * 3], 1);

    // The picture survives a PNG round trip.
    const fs::path Top = MakeTempDir("gs");
    const std::string Png = (Top / "frame.png").string();
    ASSERT_TRUE(GsHostWritePicturePng(Png.c_str()));
    INT W = 0, H = 0;
    std::vector<BYTE> Back;
    ASSERT_TRUE(HostPngRead(Png.c_str(), W, H, Back));
    EXPECT_EQ(W, 640);
    EXPECT_EQ(H, 512);
    EXPECT_TRUE(Back == Rgb);
    WriteFile(Top / "bad.png", "not a png");
    EXPECT_FALSE(HostPngRead((Top / "bad.png").c_str(), W, H, Back));
    // The folder does not exist, so the write has to report failure.
    EXPECT_FALSE(GsHostWritePicturePng((Top / "none" / "x.png").c_str()));
    fs::remove_all(Top);
}

TEST(GsTest, DoubleBufferShowsOneAndClearsTheOther)
{
    GsHostReset();
    sceGsDBuff Db;
    sceGsSetDefDBuff(&Db, SCE_GS_PSMCT32, 640, 512, 3, SCE_GS_PSMZ24, 1);
    Db.draw[0].ClearR = 9;
    // A fill that differs from both zero and the clear colour shows which buffer was written.
    std::fill(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE, 0xEE);
    sceGsSwapDBuff(&Db, 0);
    EXPECT_EQ(GsGetPrivReg(GS_DISPFB1), Db.disp[0].dispfb);
    // Buffer 1 (page 160) cleared, buffer 0 shown untouched.
    EXPECT_EQ(GsHostReadPixel(160, 10, SCE_GS_PSMCT32, 639, 511), 9u);
    EXPECT_EQ(GsHostReadPixel(0, 10, SCE_GS_PSMCT32, 0, 0), 0xEEEEEEEEu);
}

TEST(DevConsoleTest, TextWrapsAndScrolls)
{
    DevConsHostReset();
    const INT Console = sceDevConsOpen(0x6D00, 0x7180, 5, 2);
    ASSERT_GT(Console, 0);
    // The second row is now exactly full, but nothing scrolls until another character arrives.
    sceDevConsPrintf(Console, "ab\ncdefg");
    EXPECT_EQ(DevConsHostRow(Console, 0), "ab   ");
    EXPECT_EQ(DevConsHostRow(Console, 1), "cdefg");
    // The h no longer fits, so it wraps, pushes the first row out and lands on a blank row.
    sceDevConsPrintf(Console, "h%d", 42);
    EXPECT_EQ(DevConsHostRow(Console, 0), "cdefg");
    EXPECT_EQ(DevConsHostRow(Console, 1), "h42  ");
    sceDevConsClear(Console);
    // Column first, then row, both counted from zero.
    sceDevConsLocate(Console, 3, 1);
    sceDevConsPrintf(Console, "x");
    EXPECT_EQ(DevConsHostRow(Console, 1), "   x ");
    // A row beyond the console's height reads as empty, not as spaces.
    EXPECT_EQ(DevConsHostRow(Console, 2), "");
    // A console without columns is refused with handle 0.
    EXPECT_EQ(sceDevConsOpen(0, 0, 0, 5), 0);
    sceDevConsClose(Console);
    EXPECT_EQ(DevConsHostRow(Console, 0), "");
}
