// Movie playback: full-screen playback with its display, pacing and skips,
// the rings, the in-game player, the DMA chains and the audio staging.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "console/Addr32.h"
#include "console/Gs.h"
#include "console/IopMemory.h"
#include "console/Pad.h"
#include "console/host/ClockControl.h"
#include "console/host/GsHost.h"
#include "console/host/IopDiscImage.h"
#include "console/host/IopService.h"
#include "console/host/PadHost.h"
#include "core/FMalloc.h"
#include "platform/IopLink.h"
#include "platform/IopLinkDisc.h"
#include "platform/MovieHooks.h"
#include "platform/PSX2Main.h"
#include "program/PSX2Movie.h"
#include "program/Startup.h"
#include "core/XnCore.h"
#include "platform/FFileManagerLinear.h"
#include "tools/MovieClip.h"

namespace
{
// Creates the file, or replaces one of the same name, in the running case's directory. The stream
// is a temporary that closes at the end of the statement, so the bytes are complete on disk before
// the next line opens the file.
void WriteFile(const char* Name, const std::vector<BYTE>& Bytes)
{
    std::ofstream(std::string(GRootPath()) + "/" + Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), (std::streamsize)Bytes.size());
}

void WriteClip(const char* Name, const FMovieClipOptions& Options)
{
    WriteFile(Name, WriteMovieClip(Options));
}

FMovieClipOptions Clip(INT Width, INT Height, INT Pictures)
{
    FMovieClipOptions Options;
    Options.Width = Width;
    Options.Height = Height;
    Options.Pictures = Pictures;
    return Options;
}

// The movie's surroundings: the blank callback, the disc image over the
// case's directory (gMovieSetting 0) or host mode (1), a pad in port 0.
void StartMovies(BYTE MovieSetting)
{
    StartCore();
    InstallMoviePlayer();
    IopDiscImageSetRoot(GRootPath());
    diLoadImage("\\QUIRN_DM\\QUIRN.IMG;1");
    gMovieSetting = MovieSetting;
    // Static because the pad library goes on writing to this area after the function has returned,
    // for as long as the port is open; 64-byte alignment is the library's requirement for it.
    alignas(64) static BYTE PadArea[SCE_PAD_DMA_SIZE];
    scePadInit(0);
    PadHostPlug(0, 0, PADKIND_Analog);
    scePadPortOpen(0, 0, PtrToAddr32(PadArea));
}

// The top of the file chain over the case's directory, for the preload.
struct FLinearTop
{
    // The destructor clears the global pointer, so the manager must outlive every use of the
    // chain: a test declares it before the preload and keeps it to the end of its body.
    FFileManagerLinear Linear{GFileManager, "psx2game.omd", "commonoff.lin"};
    FLinearTop() { g_pFileManagerLinear = &Linear; }
    ~FLinearTop() { g_pFileManagerLinear = nullptr; }
};

// Expected colour of a tile: integer YCbCr to RGB with eight fractional bits, 128 added to round,
// red in the low byte. With Cb and Cr at 128, Y 16 gives 0, and Y 235 gives (298 * 219 + 128) >> 8
// = 255 in each channel. The clamp catches chroma that pushes a channel below 0 or above 255.
DWORD Rgb(const FMovieTile& T)
{
    const auto Clamp = [](INT V) { return (DWORD)(V < 0 ? 0 : V > 255 ? 255 : V); };
    const INT C = T.Y - 16, D = T.Cb - 128, E = T.Cr - 128;
    return Clamp((298 * C + 409 * E + 128) >> 8) | Clamp((298 * C - 100 * D - 208 * E + 128) >> 8) << 8 |
           Clamp((298 * C + 516 * D + 128) >> 8) << 16;
}

// Qword i of the player's chain: its low and high halves.
QWORD ChainLo(const UPSX2Movie* Movie, INT i)
{
    QWORD V;
    std::memcpy(&V, Movie->ChainArea + i * 16, 8);
    return V;
}
QWORD ChainHi(const UPSX2Movie* Movie, INT i)
{
    QWORD V;
    std::memcpy(&V, Movie->ChainArea + i * 16 + 8, 8);
    return V;
}

// What the blank hook saw during full-screen playback.
struct FShown
{
    std::vector<QWORD> Dispfb;
    bool Captured;
    DWORD Pixels[4][3]; // inside the picture: tiles (0,0), (3,1); outside: two points
};
FShown GShown;

// Runs at each vertical blank. A value is stored only when it differs from the last one, so the
// list is the sequence of buffer flips and a picture held for several blanks appears once.
void WatchDisplay()
{
    const QWORD Dispfb = GsGetPrivReg(GS_DISPFB1);
    if (GShown.Dispfb.empty() || GShown.Dispfb.back() != Dispfb)
        GShown.Dispfb.push_back(Dispfb);
    // 0x1080 holds frame base 128 and width 8, the same two numbers passed to the pixel read
    // below. Only its first appearance is captured, because later flips show later pictures while
    // the test compares with picture 0.
    if (Dispfb == 0x1080 && !GShown.Captured)
    {
        GShown.Captured = true;
        // A 64x32 picture centred in 512x512 starts at (512 - 64) / 2 = 224 and (512 - 32) / 2 =
        // 240 and ends at 287, 271. The first two points are its corner pixels; the others lie one
        // pixel left of the first corner and one pixel beyond the last, so an offset of a single
        // pixel is caught.
        const INT Points[4][2] = {{224, 240}, {287, 271}, {223, 240}, {288, 272}};
        for (INT i = 0; i < 4; i++)
            GShown.Pixels[i][0] = GsHostReadPixel(128, 8, SCE_GS_PSMCT32, Points[i][0], Points[i][1]) & 0xFFFFFF;
    }
}
} // namespace

TEST(MovieLoop, PlaysAClipFullScreenEveryOtherBlank)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", []
    {
        StartMovies(0);
        WriteClip("logo.pss", Clip(64, 32, 12));
        // Cleared before the hook goes in, as a Captured flag left set would block the pixel
        // reads.
        GShown = {};
        ClockSetBlankHook(WatchDisplay);
        const QWORD Before = ClockVblankCount();
        EXPECT_EQ(MovieLoop32("logo.pss", false, false, false), 0);
        ClockSetBlankHook(nullptr);
        EXPECT_EQ(UPSX2Movie::inst, nullptr);
        EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x7F63u);
        EXPECT_EQ(GsGetPrivReg(GS_DISPLAY1), 0x001FE9FF0204A27Cull);
        // Buffer 0 first, then the two in turn.
        ASSERT_GE(GShown.Dispfb.size(), 12u);
        // Parity is enough to check the alternation because the hook has already dropped repeated
        // values.
        for (size_t i = 0; i < GShown.Dispfb.size(); i++)
            EXPECT_EQ(GShown.Dispfb[i], i % 2 ? 0x1080u : 0x1000u) << i;
        ASSERT_TRUE(GShown.Captured);
        EXPECT_EQ(GShown.Pixels[0][0], Rgb(DefaultMovieTile(0, 0, 0)));
        EXPECT_EQ(GShown.Pixels[1][0], Rgb(DefaultMovieTile(0, 3, 1)));
        EXPECT_EQ(GShown.Pixels[2][0], 0u);
        EXPECT_EQ(GShown.Pixels[3][0], 0u);
        // Two blanks a picture (one held twice, one pass seeing the end),
        // then the 20 after the end.
        const QWORD Blanks = ClockVblankCount() - Before;
        // In numbers, between 44 and 50 blanks.
        EXPECT_GE(Blanks, 2u * 12 + 20);
        EXPECT_LE(Blanks, 2u * 14 + 20 + 2);
        // Not on the disc image: nothing is touched.
        GsPutPrivReg(GS_PMODE, 0x1234);
        // A missing file returns 0 just as a finished clip does, so the untouched register is what
        // tells the two apart. The expected output shows it too: the second start line has no end
        // line after it.
        EXPECT_EQ(MovieLoop32("absent.pss", false, false, false), 0);
        EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x1234u);
    }, "start to play movie!\nend to play movie!\nstart to play movie!\n");
}

TEST(MovieLoop, SkipsFollowTheButtonsAndTheDemoMovie)
{
    // Result 1 means the movie was cut short. Without a demo movie, Cross skips this movie alone
    // and Start also sets skip-all. With demo movie 2, Start by itself does nothing, and both
    // together skip everything. A movie that is not skippable ignores both buttons.
    struct
    {
        bool Skippable;
        INT DemoMovie;
        _WORD Buttons;
        INT Result;
        bool SkipAll;
    } Cases[] = {
        {true, 0, PAD_Start, 1, true},          {true, 0, PAD_Cross, 1, false},
        {true, 2, PAD_Start, 0, false},         {true, 2, PAD_Cross | PAD_Start, 1, true},
        {false, 0, PAD_Start | PAD_Cross, 0, false},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "skippable " << C.Skippable << ", demo movie " << C.DemoMovie
                                        << ", buttons 0x" << std::hex << C.Buttons);
        FProgramRoot Root;
        RunProgram(Root, "-map=menu", [&C]
        {
            StartMovies(0);
            WriteClip("demo.pss", Clip(32, 32, 6));
            GDemoMovieID = C.DemoMovie;
            GMovieSkipped = 0;
            // StartMovies plugged in an analog pad; making it digital here is what gives the mode
            // check after playback its meaning.
            PadHostSetKind(0, 0, PADKIND_Digital);
            // The buttons stay down through the whole playback. The skip-all part has to release
            // them first, or the replays would be skipped by the same press and return 1.
            PadHostPress(0, 0, C.Buttons);
            EXPECT_EQ(MovieLoop32("demo.pss", false, false, C.Skippable), C.Result);
            EXPECT_EQ(GMovieSkipped, C.Result);
            EXPECT_EQ(s_bSkipAll, C.SkipAll);
            // The pad was switched to analog.
            EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurID, 0), PAD_ID_Analog);
            if (!C.SkipAll)
                return;
            // Skip-all: the next disc movie does not play, not even a reset
            // of the GS; a host one does; the main loop's clearing ends it.
            PadHostRelease(0, 0, C.Buttons);
            // The replays return 0 whether they play or not, so 0x1234 serves as a marker: it
            // survives if playback never began and becomes 0x7F63 if it did.
            GsPutPrivReg(GS_PMODE, 0x1234);
            EXPECT_EQ(MovieLoop32("demo.pss", false, false, true), 0);
            EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x1234u);
            gMovieSetting = 1;
            EXPECT_EQ(MovieLoop32("demo.pss", false, false, true), 0);
            EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x7F63u);
            gMovieSetting = 0;
            movSkipAll(false);
            GsPutPrivReg(GS_PMODE, 0x1234);
            EXPECT_EQ(MovieLoop32("demo.pss", false, false, true), 0);
            EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x7F63u);
        });
    }
}

TEST(MoviePlayer, RingsByKindAndPiecesUpToTheFileSize)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", []
    {
        StartMovies(0);
        std::vector<BYTE> Junk(100000);
        // Values run from 1 to 251 and are never 0, so the 00 00 01 prefix of an MPEG start code
        // cannot occur. The period of 251 does not divide the 16,384-byte piece size, so a
        // repeated or misplaced piece changes the data.
        for (size_t i = 0; i < Junk.size(); i++)
            Junk[i] = (BYTE)(i % 251 + 1); // no start code anywhere
        WriteFile("junk.pss", Junk);
        // The in-game player reads the preloaded menu movie, whatever name it is given. Giving
        // both files the same bytes lets one set of expectations serve all four cases.
        WriteFile("bgDemo_menu_PAL.pss", Junk);
        FLinearTop Chain;
        PreloadInGameMenuMovie();
        ASSERT_EQ(bg_movie_size, 100000u);
        struct
        {
            bool InGame;
            BYTE Host;
            // Each ring is a whole number of blocks: 64, 2, 2 and 16 in the order of the cases.
            INT Ring, Block;
        } Cases[] = {{false, 0, 3145728, 49152}, {false, 1, 3145728, 1572864}, {true, 0, 65536, 32768},
                     {true, 1, 1048576, 65536}};
        for (const auto& C : Cases)
        {
            SCOPED_TRACE(testing::Message() << "in-game " << C.InGame << ", host " << (int)C.Host);
            gMovieSetting = C.Host;
            UPSX2Movie* Movie = CreateSceMpeg("junk.pss", C.InGame, 0, 0, false, 0, 0, false);
            ASSERT_NE(Movie, nullptr);
            EXPECT_EQ(Movie->RingSize, C.Ring);
            EXPECT_EQ(Movie->BlockSize, C.Block);
            EXPECT_EQ(std::strcmp(Movie->FileName, C.Host ? "host0:junk.pss" : "junk.pss"), 0);
            // The prefill took the whole file; from the start again, the
            // pieces stop at its size.
            EXPECT_EQ(Movie->Consumed, 100000);
            // Without the rewind fileRead would have nothing left to deliver, as the prefill has
            // consumed all 100,000 bytes.
            Movie->Restart();
            alignas(64) static BYTE Piece[16384];
            std::vector<INT> Sizes;
            std::vector<BYTE> Read;
            // The count limit stops the loop if the reads never report an end.
            for (INT N; (N = Movie->fileRead(Piece)) > 0 && Sizes.size() < 10;)
            {
                Sizes.push_back(N);
                Read.insert(Read.end(), Piece, Piece + N);
            }
            // Six full pieces make 98,304 bytes, which leaves 1,696 for the last.
            EXPECT_EQ(Sizes, (std::vector<INT>{16384, 16384, 16384, 16384, 16384, 16384, 1696}));
            EXPECT_EQ(Read, Junk);
            // Only one player can exist at a time, so the next case could not create its own
            // without this.
            ReleaseMpeg();
        }
        // A name that does not fit is refused, never cut.
        gMovieSetting = 1;
        // In host mode the name gains the six characters of "host0:", making 128 before the
        // terminator.
        const std::string Long(122, 'a');
        EXPECT_EQ(CreateSceMpeg(Long.c_str(), false, 0, 0, false, 0, 0, false), nullptr);
        EXPECT_EQ(MovieLoop32(Long.c_str(), false, false, false), 0);
    });
}

TEST(MoviePlayer, InGameMovieOpensOnceAndRestartsFromItsFirstPicture)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", []
    {
        StartMovies(0);
        FLinearTop Chain;
        // The menu movie has not been preloaded yet; the failed open must leave no half-built
        // player behind.
        EXPECT_EQ(CreateSceMpeg("bgDemo_menu_PAL.pss", true, 352, 288, true, 0, 0, false), nullptr);
        EXPECT_EQ(UPSX2Movie::inst, nullptr);

        WriteClip("bgDemo_menu_PAL.pss", Clip(352, 288, 3));
        PreloadInGameMenuMovie();
        UPSX2Movie* Movie = CreateSceMpeg("bgDemo_menu_PAL.pss", true, 352, 288, true, 0, 0, false);
        ASSERT_NE(Movie, nullptr);
        // Opening again while a player exists gives null and leaves the first one in place.
        EXPECT_EQ(CreateSceMpeg("bgDemo_menu_PAL.pss", true, 352, 288, true, 0, 0, false), nullptr);
        EXPECT_EQ(UPSX2Movie::inst, Movie);

        // The canvas chain, built once the first picture is known.
        EXPECT_EQ(PlayMpeg(false), 1);
        Movie->PreRender2(64, 48, 1.0f);
        // 352 / 16 columns by 288 / 16 rows, 396 macroblocks. The chain spends four qwords on its
        // opening packet and six on each macroblock, so the sprite's tag is qword 4 + 396 * 6 =
        // 2380.
        const INT Mbs = 22 * 18;
        const INT Sprite = 4 + Mbs * 6; // the cnt tag of the sprite's packet
        EXPECT_EQ(ChainLo(Movie, Sprite) & 0xFFFF, 15u);
        // Register values begin two qwords after the tag. With 15 qwords of data, Reg(13) is the
        // packet's last and the return tag sits at Sprite + 16.
        const auto Reg = [&](INT i) { return ChainLo(Movie, Sprite + 2 + i); };
        EXPECT_EQ(Reg(3) & 0x3FFF, 0x2000u);           // TEX0 TBP0
        EXPECT_EQ(Reg(3) >> 14 & 0x3F, 6u);            // TBW
        // Texture sizes are powers of two given as exponents: 2^9 = 512 is the smallest that holds
        // either 352 or 288. The buffer width of 6 counts units of 64 pixels, 384 in all.
        EXPECT_EQ(Reg(3) >> 26 & 0xF, 9u);             // TW
        EXPECT_EQ(Reg(3) >> 30 & 0xF, 9u);             // TH
        // Vertex coordinates have four fractional bits: 0x7333 is 1843.1875 and 0x8A00 is 2208.
        EXPECT_EQ(Reg(10), 0x7333u | 0x7333u << 16);   // X1, Y1
        EXPECT_EQ(Reg(13), 0x8A00u | 0x8500u << 16);   // X2, Y2
        // Render list: DIRECT for each tag's qwords, a return at the end.
        EXPECT_EQ(ChainHi(Movie, 0) >> 32, 0x50000003u);
        // 0x40 is 64 qwords, or 1,024 bytes: one macroblock of 16x16 pixels at four bytes each.
        EXPECT_EQ(ChainHi(Movie, 9) >> 32, 0x50000040u); // the first ref tag
        EXPECT_EQ(ChainLo(Movie, Sprite + 16) >> 28 & 7, 6u);
        EXPECT_EQ(ChainHi(Movie, Sprite + 16), 0u) << "no DIRECT: the return carries no data";

        // What engine code sees through the hooks.
        FMoviePlayerView View;
        ASSERT_TRUE(GMovieHooks.Current(View));
        // The view holds the address of the player's own flag, so engine code sees later changes
        // without asking again.
        EXPECT_EQ(View.Playing, &Movie->bPlaying);
        EXPECT_EQ(View.ChainAddr, PtrToAddr32(Movie->ChainArea));
        EXPECT_EQ(GMovieHooks.OpenInGame("bgDemo_menu_PAL.pss", 352, 288), 0); // the same name again

        // Copied because later pictures are decoded into the same buffer; this is the first
        // macroblock of picture 0.
        const std::vector<BYTE> First(Movie->RgbBuffer, Movie->RgbBuffer + 1024);
        // Starts at 1 for the picture already decoded before the chain was built.
        INT Pictures = 1;
        while (PlayMpeg(true))
            Pictures++;
        EXPECT_GE(Pictures, 3);
        const INT Played = Movie->Played;
        EXPECT_EQ(RestartMpeg(), 1);
        // A restart rewinds the movie but does not reset the count of pictures played.
        EXPECT_EQ(Movie->Played, Played);
        EXPECT_EQ(PlayMpeg(true), 1);
        EXPECT_EQ(std::vector<BYTE>(Movie->RgbBuffer, Movie->RgbBuffer + 1024), First);
        EXPECT_EQ(GMovieHooks.ReleaseMpeg(), 1);
        EXPECT_EQ(UPSX2Movie::inst, nullptr);
        EXPECT_FALSE(GMovieHooks.Current(View));

        // A menu movie too large for the preload buffer is refused.
        WriteFile("bgDemo_menu_PAL.pss", std::vector<BYTE>(MOVIE_PRELOAD_SIZE + 1, 0xFF));
        // Taken before the refused preload, to show that the movie loaded earlier stays in place
        // with its size.
        BYTE* Buffer = InGameBuff;
        const DWORD Size = bg_movie_size;
        PreloadInGameMenuMovie();
        EXPECT_EQ(bg_movie_size, Size);
        EXPECT_EQ(InGameBuff, Buffer);
    }, "larger than the preload buffer");
}

TEST(MoviePlayer, DrawUploadsTheMacroblocksCentredOverABlackFrame)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", []
    {
        StartMovies(0);
        // Neither side is a multiple of 16. Only whole macroblocks are uploaded, 40 / 16 = 2
        // across and 24 / 16 = 1 down.
        WriteClip("small.pss", Clip(40, 24, 1));
        UPSX2Movie* Movie = CreateSceMpeg("small.pss", false, 0, 0, false, 0, 0, false);
        ASSERT_NE(Movie, nullptr);
        ASSERT_EQ(Movie->PlayMpeg(true), 1);
        Movie->Draw(128, 4096, 0, 0, true);
        // Each cnt tag is followed by its data, so the next tag lies at its own index plus its
        // count plus 1: 0 + 10 + 1 = 11, then 11 + 3 + 1 = 15, where the macroblocks begin.
        EXPECT_EQ(ChainLo(Movie, 0), 10u | 1u << 28); // cnt of 10
        EXPECT_EQ(ChainLo(Movie, 1) & 0x7FFF, 9u);    // NLOOP 9
        EXPECT_EQ(ChainLo(Movie, 11), 3u | 1u << 28); // the upload header
        EXPECT_EQ(ChainLo(Movie, 13) >> 48 & 0x3F, 8u); // DBW: the frame's
        // Centring uses the full picture size, not the part uploaded: (512 - 40) / 2 = 236, and
        // the second macroblock is 16 further on. The row, 244, is (512 - 24) / 2.
        const INT DsaX[2] = {236, 252};
        for (INT Mb = 0; Mb < 2; Mb++)
        {
            // Six qwords a macroblock: a cnt tag, its four qwords of setup, then a ref tag to the
            // 64 qwords of pixels.
            const INT At = 15 + Mb * 6;
            EXPECT_EQ(ChainLo(Movie, At), 4u | 1u << 28);
            EXPECT_EQ(ChainLo(Movie, At + 2) >> 32 & 0x7FF, (QWORD)DsaX[Mb]);
            EXPECT_EQ(ChainLo(Movie, At + 2) >> 48 & 0x7FF, 244u);
            EXPECT_EQ(ChainLo(Movie, At + 4) >> 15 & 1, Mb == 1 ? 1u : 0u); // EOP on the last only
            EXPECT_EQ(ChainLo(Movie, At + 5),
                      64u | 3u << 28 | (QWORD)PtrToAddr32(Movie->RgbBuffer + Mb * 1024) << 32);
            // Unlike the chain PreRender2 builds, this one carries no DIRECT codes in the upper
            // half of its tags.
            EXPECT_EQ(ChainHi(Movie, At + 5), 0u);
        }
        // Two macroblocks from qword 15 put the end tag at 15 + 2 * 6 = 27.
        EXPECT_EQ(ChainLo(Movie, 27) >> 28 & 7, 7u); // end
        ReleaseMpeg();
    });
}

TEST(MoviePlayer, PicturesLargerThanThePlayerAreCutToItsBuffer)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", []
    {
        StartMovies(0);
        WriteClip("big.pss", Clip(640, 512, 1));
        UPSX2Movie* Movie = CreateSceMpeg("big.pss", true, 0, 0, false, 0, 0, false);
        // The file exists on the disc image, but an in-game player takes its data from the preload
        // alone.
        ASSERT_EQ(Movie, nullptr); // nothing preloaded
        FLinearTop Chain;
        WriteClip("bgDemo_menu_PAL.pss", Clip(640, 512, 1));
        PreloadInGameMenuMovie();
        // A 64x64 player holds 4 x 4 = 16 macroblocks, while the 640x512 clip has 40 x 32 = 1,280.
        // Decoding still succeeds, and the count and the chain stay within the 16.
        Movie = CreateSceMpeg("bgDemo_menu_PAL.pss", true, 64, 64, false, 0, 0, false);
        ASSERT_NE(Movie, nullptr);
        ASSERT_EQ(Movie->PlayMpeg(true), 1);
        INT Columns, Rows;
        EXPECT_EQ(Movie->MacroblockCount(Columns, Rows), 16);
        Movie->PreRender2(0, 0, 1.0f);
        // The last ref tag points at the last of the 16 macroblocks held.
        EXPECT_EQ(ChainLo(Movie, 4 + 15 * 6 + 5) >> 32, (QWORD)PtrToAddr32(Movie->RgbBuffer + 15 * 1024));
        ReleaseMpeg();
    });
}

// Runs a host-mode clip with an audio body of distinct bytes through a
// full-screen player; compares what reached the IOP with the body's
// channels.
TEST(MoviePlayer, AudioReachesTheIopOnceInOrderPerChannel)
{
    // Interleaves of 0 and 384 are refused, and so is a body of 40 bytes, shorter than the 64
    // dropped from the end. The pictures play in every case; only the sound is left out.
    struct
    {
        INT Interleave;
        INT Body;
        bool Plays;
    } Cases[] = {{256, 6000, true}, {512, 8192, true}, {1024, 7000, true}, {0, 4096, false},
                 {384, 4096, false}, {512, 40, false}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "interleave " << C.Interleave << ", body " << C.Body);
        FProgramRoot Root;
        RunProgram(Root, "-map=menu", [&C]
        {
            StartMovies(1);
            FMovieClipOptions Options = Clip(32, 32, 8);
            Options.Interleave = C.Interleave;
            // i * 7 alone repeats every 256 bytes, which would make both channels identical at an
            // interleave of 256; i / 251 shifts the pattern so that swapped or repeated blocks
            // show.
            for (INT i = 0; i < C.Body; i++)
                Options.AudioBody.push_back((BYTE)(i * 7 + i / 251));
            WriteClip("sound.pss", Options);
            IopLogClear();
            UPSX2Movie* Movie = CreateSceMpeg("sound.pss", false, 0, 0, false, 0, 0, false);
            ASSERT_NE(Movie, nullptr);
            INT Pictures = 0;
            while (PlayMpeg(true))
                Pictures++;
            EXPECT_GE(Pictures, 8);
            const FIopLinkMovie Link = IopLinkMovie();
            if (!C.Plays)
            {
                EXPECT_EQ(Link.Total, 0);
                EXPECT_LT(IopLogFind(0x80040103), 0);
                ReleaseMpeg();
                return;
            }
            // The channels as the body interleaves them, less the last 64 bytes.
            std::vector<BYTE> Want[2];
            // Blocks go to the channels in turn. For interleave 1024 and body 7000, 6,936 bytes
            // remain: channel 0 gets three blocks and the last 792 bytes, 3,864 in all, and
            // channel 1 gets 3,072.
            for (INT i = 0; i < C.Body - 64; i++)
                Want[(i / C.Interleave) % 2].push_back(Options.AudioBody[i]);
            const size_t Longer = std::max(Want[0].size(), Want[1].size());
            // Transfers are rounded up to 512 bytes by the longer channel: 3,864 becomes 4,096.
            EXPECT_EQ((size_t)Link.Total, (Longer + 511) / 512 * 512);
            for (INT c = 0; c < 2; c++)
            {
                // Sized to the channel's own data, so the padding after it is not compared.
                std::vector<BYTE> Got(Want[c].size());
                IopMemoryRead(Link.IopAddr[c], Got.data(), (DWORD)Got.size());
                EXPECT_EQ(Got, Want[c]) << "channel " << c;
            }
            const INT End = IopLogFind(0x80040103);
            ASSERT_GE(End, 0);
            // The end command carries the exact length, 3,864 in that example, not the rounded
            // total.
            EXPECT_EQ(IopLogEntry(End).Word(0), (DWORD)Longer);
            // Searching on from End + 1 shows that the command was sent only once.
            EXPECT_LT(IopLogFind(0x80040103, End + 1), 0);
            ReleaseMpeg();
        });
    }
}
