/*
 * Tests the splash, the progress bar and the loading screens by drawing into the host GS and
 * comparing the displayed picture byte by byte. The fixture resets the GS and console hosts,
 * brings up the log device's console on a virtual clock and installs a static file manager with an
 * open reader. A test draws, and FPicture takes the display through a PNG for pixel checks. The
 * progress values and file managers are globals, so SetUp sets them for each test. The last test
 * is separate and checks how host file output is buffered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/host/DevConsoleHost.h"
#include "console/host/GsHost.h"
#include "console/host/HostPng.h"
#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "core/XnNames.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "fixtures/MediaTree.h"

namespace
{
struct FRgb
{
    BYTE R, G, B;
    bool operator==(const FRgb&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const FRgb& C)
{
    return Out << "(" << (int)C.R << ", " << (int)C.G << ", " << (int)C.B << ")";
}

// The displayed picture, through a PNG file as a viewer would see it.
class FPicture
{
public:
    explicit FPicture(const fs::path& Png)
    {
        EXPECT_TRUE(GsHostWritePicturePng(Png.c_str()));
        EXPECT_TRUE(HostPngRead(Png.c_str(), Width, Height, Rgb));
    }
    FRgb At(INT X, INT Y) const
    {
        // Three bytes a pixel, row after row, without a bounds check: in a picture 640 wide, (204,
        // 354) starts at byte (354 * 640 + 204) * 3 = 680292.
        const BYTE* P = Rgb.data() + (Y * Width + X) * 3;
        return {P[0], P[1], P[2]};
    }
    INT Width = 0, Height = 0;
    std::vector<BYTE> Rgb;
};

// The display shows 511 lines (DH 510): the image's rows above its last, each
// colour byte masked by Mask, then a black line.
bool ShowsImageRows(const FPicture& Picture, const BYTE* Image, BYTE Mask)
{
    // 640 * 511 * 3 = 981120 bytes come from the image; in a 640 x 512 picture the last 1920 must
    // be zero.
    const size_t Shown = (size_t)SCREEN_WIDTH * (SCREEN_HEIGHT - 1) * 3;
    for (size_t i = 0; i < Picture.Rgb.size(); i++)
        if (Picture.Rgb[i] != (i < Shown ? Image[i] & Mask : 0))
            return false;
    return true;
}

// A 640 x 512 image whose every pixel differs from its neighbours.
TArray<BYTE> TestImage()
{
    TArray<BYTE> Image;
    Image.Add(SCREEN_IMAGE_BYTES);
    BYTE* P = (BYTE*)Image.GetData();
    for (INT y = 0; y < SCREEN_HEIGHT; y++)
        for (INT x = 0; x < SCREEN_WIDTH; x++, P += 3)
        {
            // Going right changes red by 3 and going down changes it by 1, both modulo 256, so a
            // picture shifted by one pixel or one row fails the comparison.
            P[0] = (BYTE)(x * 3 + y);
            P[1] = (BYTE)(y * 5 + x / 2);
            P[2] = (BYTE)(x ^ y);
        }
    return Image;
}

class LoadingScreenTest : public MediaTest
{
protected:
    FOutputDevicePSX2Log Log;
    FFileManagerArc Static{nullptr, "psx2game.omd"};
    TArray<BYTE> ArchiveBytes;

    void SetUp() override
    {
        MediaTest::SetUp();
        GsHostReset();
        DevConsHostReset();
        StartVirtualClock();
        Log.InitConsole();
        SetDisplayRegs();
        SplashVisible = 1;
        ProgressCount = 0.0f;
        ProgressBegin = 0.0f;
        ProgressEnd = 1.0f;
        ArchiveBytes.Add(1000);
        Static.Reader = new FBufferReader(ArchiveBytes);
        g_pFileManagerStatic = &Static;
    }
    void TearDown() override
    {
        // Static goes away with the fixture and a test's linear reader is already destroyed here,
        // so neither global may keep its pointer.
        g_pFileManagerStatic = nullptr;
        FArchiveFileReaderLoadLinear::Global = nullptr;
        SplashVisible = 0;
        StopVirtualClock();
        MediaTest::TearDown();
    }
};

} // namespace

TEST_F(LoadingScreenTest, InitConsoleShowsBufferZeroAndOpensTheConsole)
{
    EXPECT_EQ(Log.ConsoleReady, 1);
    EXPECT_EQ(frameCount, 1);
    DWORD X, Y, Columns, Rows;
    ASSERT_TRUE(DevConsHostGeometry(Log.Console, X, Y, Columns, Rows));
    EXPECT_EQ(X, 0x6D00u);
    EXPECT_EQ(Y, 0x7180u);
    EXPECT_EQ(Columns, 75u);
    EXPECT_EQ(Rows, 30u);
    INT Fbp, Fbw, Psm;
    Log.DisplayedBuffer(Fbp, Fbw, Psm);
    EXPECT_EQ(Fbp, 0);
    EXPECT_EQ(Fbw, 10);
    EXPECT_EQ(Psm, SCE_GS_PSMCT32);
    // The splash goes where the display registers look.
    const TArray<BYTE> Image = TestImage();
    Log.DrawSplash(Image);
    const FPicture Picture(Top / "splash.png");
    ASSERT_EQ(Picture.Width, 640);
    ASSERT_EQ(Picture.Height, 512);
    EXPECT_TRUE(ShowsImageRows(Picture, (const BYTE*)Image.GetData(), 0xFF));
}

TEST_F(LoadingScreenTest, TheBarFollowsTheReplayedLinearFile)
{
    ProgressBegin = 0.5f;
    ProgressEnd = 1.0f;
    TArray<BYTE> Recorded;
    Recorded.Add(400);
    FArchiveFileReaderLoadLinear Replay(new FBufferReader(Recorded));
    // The position will be 200 + 50 = 250, a quarter of this size; the range 0.5 to 1.0 then gives
    // 0.5 + 0.25 * 0.5 = 0.625.
    Replay.KeySize = 1000;
    Replay.Seek(200);
    BYTE Some[50];
    Replay.Serialize(Some, 50);
    FArchiveFileReaderLoadLinear::Global = &Replay;

    // Not before 0.05 s have passed since the console came up.
    Log.Progress();
    EXPECT_EQ(ProgressCount, 0.0f);
    ClockVblanks(3);
    // The global Progress works through GLog, so the device under test takes its place during the
    // call.
    FOutputDevice* const SavedLog = GLog;
    GLog = &Log;
    Progress();
    GLog = SavedLog;
    EXPECT_FLOAT_EQ(ProgressCount, 0.625f);

    const FPicture Picture(Top / "bar.png");
    // At 0.625 the bar covers 235 * 0.625 = 146.875 pixels, cut to 146: columns 204 to 349, in
    // rows 354 to 356.
    const FRgb Bar{130, 15, 15}, Black{0, 0, 0};
    for (INT y = 354; y < 357; y++)
    {
        EXPECT_EQ(Picture.At(204, y), Bar);
        EXPECT_EQ(Picture.At(349, y), Bar);
        EXPECT_EQ(Picture.At(350, y), Black);
        EXPECT_EQ(Picture.At(203, y), Black);
    }
    EXPECT_EQ(Picture.At(204, 353), Black);
    EXPECT_EQ(Picture.At(204, 357), Black);
}

TEST_F(LoadingScreenTest, WithoutALinearFileTheBarGrowsInSteps)
{
    // The bar needs 500 timed steps: after 499 it must be short of 1.0, which would fail if the
    // second call of a pair also counted.
    for (INT Step = 0; Step < 499; Step++)
    {
        ClockVblanks(3);
        Log.Progress();
        Log.Progress(); // too soon: no step
    }
    EXPECT_LT(ProgressCount, 1.0f);
    ClockVblanks(3);
    Log.Progress();
    EXPECT_EQ(ProgressCount, 1.0f);
    const FPicture Picture(Top / "full.png");
    EXPECT_EQ(Picture.At(204 + 234, 356), (FRgb{130, 15, 15}));
    EXPECT_EQ(Picture.At(204 + 235, 356), (FRgb{0, 0, 0}));

    // Nothing is drawn without a splash or an open main archive.
    ProgressCount = 0.0f;
    SplashVisible = 0;
    ClockVblanks(3);
    Log.Progress();
    SplashVisible = 1;
    Static.CloseReader();
    Log.Progress();
    EXPECT_EQ(ProgressCount, 0.0f);
}

TEST_F(LoadingScreenTest, TheSecondLoadingScreenShowsAt16Bits)
{
    LoadingScreenCount = 0; // as after a restart
    TArray<BYTE> Image = TestImage();
    // A mark in the last byte of GS memory: a loading screen that is really drawn clears it, so
    // its survival shows that a call drew nothing.
    GsHostMemory()[GS_MEMORY_SIZE - 1] = 0x5A;
    DrawLoadingScreen(Image);
    EXPECT_EQ(GsHostMemory()[GS_MEMORY_SIZE - 1], 0x5A); // the first only counts

    // A picture of the wrong size is refused, leaving the screen as it is.
    TArray<BYTE> Small;
    Small.Add(100);
    FStringOutputDevice Messages;
    FOutputDevice* const SavedLog = GLog;
    GLog = &Messages;
    DrawLoadingScreen(Small);
    GLog = SavedLog;
    EXPECT_EQ(GsHostMemory()[GS_MEMORY_SIZE - 1], 0x5A);
    EXPECT_EQ(std::string(*Messages), "Loading screen: an image of 100 bytes is not 640 x 512 x 3; nothing shown");

    ProgressCount = 0.7f;
    ProgressBegin = 0.5f;
    DrawLoadingScreen(Image);
    EXPECT_EQ(GsHostMemory()[GS_MEMORY_SIZE - 1], 0);
    EXPECT_EQ(ProgressCount, 0.0f);
    EXPECT_EQ(ProgressBegin, 0.0f);
    EXPECT_EQ(ProgressEnd, 1.0f);

    // Shown as the render device will show it: buffer 0 in PSMCT16S on both
    // read circuits.
    GsPutPrivReg(GS_DISPFB1, GsDISPFB(0, 10, SCE_GS_PSMCT16S, 0, 0));
    GsPutPrivReg(GS_DISPFB2, GsDISPFB(0, 10, SCE_GS_PSMCT16S, 0, 0));
    const FPicture Picture(Top / "loading.png");
    // A 16-bit pixel keeps the top five bits of each colour, so 0x4D comes back as 0x48; the mask
    // drops the lower three.
    EXPECT_TRUE(ShowsImageRows(Picture, (const BYTE*)Image.GetData(), 0xF8));
    EXPECT_EQ(GsHostReadPixel(0, 10, SCE_GS_PSMCT16S, 1, 0) >> 24, 0u); // bit 15 clear
}

TEST_F(LoadingScreenTest, HostOutputWritesWholeBuffers)
{
    std::string Line(1000, ' ');
    for (size_t i = 0; i < Line.size(); i++)
        Line[i] = (char)('a' + i % 26);
    {
        FPSX2HostOutput Out("host0:dump_mem.txt", 65536);
        std::string Expected;
        // 65 messages make 65000 bytes and fit; the 66th makes 66000, so one full buffer of 65536
        // is written and 464 bytes stay behind.
        for (INT i = 0; i < 70; i++)
        {
            Out.Serialize(Line.c_str(), NAME_Log);
            Expected += Line;
            // The 66th message overflows the buffer.
            EXPECT_EQ(fs::exists(Host / "dump_mem.txt"), i >= 65) << i;
        }
        EXPECT_EQ(fs::file_size(Host / "dump_mem.txt"), 65536u);
        EXPECT_EQ(ReadFile(Host / "dump_mem.txt"), Expected.substr(0, 65536));
    }
    // Destroying the device writes the remaining 70000 - 65536 = 4464 bytes.
    EXPECT_EQ(fs::file_size(Host / "dump_mem.txt"), 70000u);

    // A file that cannot be made is reported once; the device goes quiet.
    FStringOutputDevice Messages;
    FOutputDevice* const SavedLog = GLog;
    GLog = &Messages;
    {
        // The buffer holds one message, so the second already forces a write; the third must not
        // report the failure again.
        FPSX2HostOutput Out("host0:nodir\\dump.txt", 1024);
        for (INT i = 0; i < 3; i++)
            Out.Serialize(Line.c_str(), NAME_Log);
    }
    GLog = SavedLog;
    EXPECT_EQ(std::string(*Messages), "Host output host0:nodir\\dump.txt: cannot be created; output dropped");
}
