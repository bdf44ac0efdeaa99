// The render interface's frame: the GS set-up of the first Lock, the
// frame's registers, Clear, Present with its back-buffer copy and motion
// blur, skipped frames and the effect-memory counter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "console/Addr32.h"
#include "console/Clock.h"
#include "console/Gs.h"
#include "console/host/ClockControl.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "core/XnObj.h"
#include "core/XnStandIns.h"
#include "materials/XnTexture.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "platform/MovieHooks.h"
#include "ps2render/XnPS2Present.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/XnPSX2RenderDevice.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/XnRenderInterface.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/fixtures/ViewportFixture.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tools/SampleDisc.h"
#include "world/XnController.h"

namespace
{
using ::testing::HasSubstr;

// Runs Lock, draw and Present cycles against host models of the GS, DMA and clock, then checks
// queued registers, traced primitives, counters and pixels. Lock queues the frame registers and
// the clear, draws append to the same chain, and ChainRegisters reads that chain, so it has to be
// called before Present. Present copies the back buffer to the front before it sends the chain,
// which is why a frame's pixels can be read only after the following Present. Skip counters, blur
// ratios, the screen type and movie hooks are globals shared by these steps.
class RenderFrameTest : public FDeviceFrameTest
{
};

TEST_F(RenderFrameTest, InitKeepsTheEffectTexturesAndClampsTheHeatOnes)
{
    UTexture* const Loaded[] = {RI->NoiseTexture,       RI->WhiteTexture,      RI->HeatReferenceTexture,
                                RI->ActorHeatTexture,   RI->HandHeatTexture,   RI->BulletTraceTexture,
                                RI->PureWhiteTexture,   RI->PureBlackTexture};
    for (UTexture* Texture : Loaded)
    {
        // A null here must stop the test, because the following line and the name checks
        // dereference the texture.
        ASSERT_NE(Texture, nullptr);
        EXPECT_TRUE(Texture->GetFlags() & OF_Native) << Texture->GetName();
    }
    EXPECT_STREQ(RI->HeatReferenceTexture->GetName(), "colorful_2d_4");
    // UClampMode 1 and a VClamp equal to the texture's full height are expected of the hand heat
    // texture, while the noise texture keeps mode 0 so that it can still repeat.
    EXPECT_EQ(RI->HandHeatTexture->UClampMode, 1);
    EXPECT_EQ(RI->HandHeatTexture->VClamp, RI->HandHeatTexture->VSize);
    EXPECT_EQ(RI->NoiseTexture->UClampMode, 0);
}

TEST_F(RenderFrameTest, FirstLockSetsTheGsUpAndQueuesTheFrameRegisters)
{
    RI->Lock(F.Viewport);
    EXPECT_EQ(GsGetPrivReg(GS_PMODE), 0x7F63u);
    EXPECT_EQ(GsGetPrivReg(GS_SMODE2), 1u);
    EXPECT_EQ(GsGetPrivReg(GS_DISPLAY1), 0x001FE9FF0204228Cull);
    EXPECT_EQ(GsGetPrivReg(GS_DISPLAY2), 0x001FE9FF0204228Cull);
    // Both read circuits show the same buffer, but bit 43 makes the first start one line lower.
    // The display rectangles checked above are equal, so the two outputs overlap with that
    // one-line shift.
    EXPECT_EQ(GsGetPrivReg(GS_DISPFB1), 0x80000051000ull);
    EXPECT_EQ(GsGetPrivReg(GS_DISPFB2), 0x51000ull);
    EXPECT_EQ(RI->CurrentProgram, 0);
    EXPECT_EQ(std::memcmp(Vu1MicroMemory(), "VU1P\0\0\0\0", 8), 0);
    EXPECT_EQ(F.Viewport->SizeX, 512);
    EXPECT_EQ(F.Viewport->SizeY, 512);
    // The GS stores a 256-entry palette with entries 8 to 15 and 16 to 23 exchanged, so logical
    // entry 8 lives at position 16.
    EXPECT_EQ(RI->ClutIndex[8], 16);
    EXPECT_EQ(RI->AlphaRamp[16], 8u << 24);

    // The order matters as much as the values, since the vectors are compared whole. Positions are
    // in sixteenths of a pixel: 28672 is 1792 * 16, the window offset, and 8192 is 512 * 16, the
    // frame's extent. The clear switches the depth test to always pass (0x30000) for its sprite,
    // then puts back greater-or-equal (0x50000) and the frame register; without that, later draws
    // would ignore depth.
    const std::vector<std::pair<DWORD, QWORD>> Expected = {
        {0x40, 0x01FF000001FF0000ull}, {0x4C, 0x80040}, {0x18, 28672 | (QWORD)28672 << 32}, {0x1A, 1}, {0x46, 1},
        {0x4E, 0x0A0000C0}, {0x47, 0x50000}, {0x49, 0}, {0x3B, 0xFF00008000ull}, {0x4A, 0}, {0x45, 0},
        {0x44, 0x7340241751620635ull}, {0x08, 0},
        // Clear's sprite.
        {0x4E, 0x0A0000C0}, {0x4C, 0x80040}, {0x47, 0x30000}, {0x00, 6}, {0x01, 128 | 128 << 8 | 128 << 16},
        {0x05, 28672 | 28672 << 16}, {0x05, (28672 + 8192) | (QWORD)(28672 + 8192) << 16}, {0x47, 0x50000},
        {0x4C, 0x80040}};
    EXPECT_EQ(ChainRegisters(), Expected);

    // In heat vision the clear colour is (110, 140, 230).
    RI->bHeatVision = 1;
    // The clear colour is queued by Lock, so the switch set above can show only in a new frame.
    // This Present finishes the grey one first.
    RI->Present(F.Viewport);
    RI->Lock(F.Viewport);
    bool Heat = false;
    for (const auto& [Reg, Value] : ChainRegisters())
        Heat |= Reg == 0x01 && Value == (QWORD)(110 | 140 << 8 | 230 << 16);
    EXPECT_TRUE(Heat);
}

TEST_F(RenderFrameTest, TheDrawersTilesFollowTheirTextureRegisters)
{
    RI->Lock(F.Viewport);
    GsHostTrace(true);
    {
        FCanvasUtil Util(F.Viewport, RI);
        // Two identical tiles with the same state should share one set of registers: the checks
        // below find the state once, followed by four vertices.
        Util.DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, nullptr, FColor(255, 255, 255, 255));
        Util.DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, nullptr, FColor(255, 255, 255, 255));
    }
    const INT N = 4; // vertices
    const auto Regs = ChainRegisters();
    ASSERT_GE(Regs.size(), 2u + 2 + 3 * N);
    // Counts back from the chain's end: two state registers, two that open the primitive, then
    // three for each of the four vertices, 16 entries in all. The third register of a vertex is
    // its position, hence the offsets 6 and 9 below.
    const size_t At = Regs.size() - 2 - 2 - 3 * N;
    EXPECT_EQ(Regs[At], (std::pair<DWORD, QWORD>{0x42, 0x44}));
    EXPECT_EQ(Regs[At + 1], (std::pair<DWORD, QWORD>{0x4C, 0x80040}));
    EXPECT_EQ(Regs[At + 2], (std::pair<DWORD, QWORD>{0x14, 0}));
    EXPECT_EQ(Regs[At + 3], (std::pair<DWORD, QWORD>{0x00, 0x15E}));
    // The low half holds y and x in sixteenths of a pixel on top of the 0x7000 offset: 10 * 16 =
    // 0xA0 gives x 0x70A0, and 20 * 16 = 0x140 gives y 0x7140. The opposite corner (110, 70) gives
    // 0x76E0 and 0x7460 in the same way.
    EXPECT_EQ(Regs[At + 6], (std::pair<DWORD, QWORD>{0x04, 0xFFFFFFFF714070A0ull}));
    EXPECT_EQ(Regs[At + 9], (std::pair<DWORD, QWORD>{0x04, 0xFFFFFFFF746076E0ull}));

    // The tiles are still only queued here, so the count is taken before Present runs the chain. A
    // sprite uses two vertices, which makes N / 2 the number of tiles.
    const QWORD Sprites = GsRasterStats().Primitives[GS_PRIM_SPRITE];
    RI->Present(F.Viewport);
    // The copy, Clear's sprite and the two tiles.
    EXPECT_EQ(GsRasterStats().Primitives[GS_PRIM_SPRITE], Sprites + 1 + 1 + N / 2);
    EXPECT_EQ(GsRegister(0x14), 0u);
    bool Tile = false;
    // The trace also holds the copy and the clear, so the tile is searched for by its two corners
    // instead of by its place in the list.
    for (const FGsTraceEntry& E : GsHostTraced())
        Tile |= E.Type == GS_PRIM_SPRITE && E.V[0].X == 0x70A0 && E.V[0].Y == 0x7140 && E.V[1].X == 0x76E0 &&
                E.V[1].Y == 0x7460;
    EXPECT_TRUE(Tile);
    GsHostTrace(false);
}

TEST_F(RenderFrameTest, ALowerHalfViewportKeepsTheFrameOffset)
{
    // The screen type has to be set before Lock, which derives the viewport's offset and size from
    // it.
    GType = 2;
    RI->Lock(F.Viewport);
    EXPECT_EQ(F.Viewport->ScreenOffsetY, 256);
    EXPECT_EQ(F.Viewport->SizeX, 512);
    EXPECT_EQ(F.Viewport->SizeY, 256);
    EXPECT_EQ(RI->ViewportRecord[6], 8);
    const auto Regs = ChainRegisters();
    ASSERT_GE(Regs.size(), 3u);
    // The scissor's upper half runs from row 256 (0x0100) to row 511 (0x01FF), so drawing is
    // confined to the lower half of the screen. The window offset checked next is the full-screen
    // one; shifting it as well would move the picture a second time.
    EXPECT_EQ(Regs[0], (std::pair<DWORD, QWORD>{0x40, 0x01FF010001FF0000ull}));
    EXPECT_EQ(Regs[2], (std::pair<DWORD, QWORD>{0x18, 28672 | (QWORD)28672 << 32}));
}

TEST_F(RenderFrameTest, PresentWaitsABlankCopiesAndSendsTheFrame)
{
    RI->Lock(F.Viewport);
    // Read after Lock, so that only the blank that Present itself waits for is counted.
    const QWORD Blanks = ClockVblankCount();
    RI->Present(F.Viewport);
    EXPECT_EQ(ClockVblankCount(), Blanks + 1);
    EXPECT_EQ(DmaHostStats().Chains, 3u); // the program upload, the copy, the frame
    // The next frame shows this one's clear: grey dithered into 16 bits.
    RI->Lock(F.Viewport);
    RI->Present(F.Viewport);
    const QWORD Dimx = 0x7340241751620635ull;
    for (INT y = 0; y < 8; y++)
        for (INT x = 0; x < 8; x++)
        {
            // Picks the 4-bit dither entry for this pixel; the matrix repeats every four pixels,
            // and 100 and 200 are multiples of 4, so x and y keep their phase. Entries 4 to 7
            // stand for -4 to -1. At (0, 0) the entry is 5, or -3: 128 - 3 = 125 is cut to five
            // bits and reads as 120. At (1, 0) it is 3, and 131 is cut to 128.
            const INT Entry = (INT)((Dimx >> ((y & 3) * 16 + (x & 3) * 4)) & 7);
            const DWORD Red = GsHostReadPixel(0, 8, SCE_GS_PSMCT16S, x + 100, y + 200) & 0xFF;
            EXPECT_EQ(Red, Entry < 4 ? 128u : 120u) << x << "," << y;
        }

    // A frame with nothing in its chain still waits and copies, but sends
    // only the copy.
    CurrentDeferredRenderer().InitializeFrame();
    NeedToInitializeDeferredRenderer = 0;
    const QWORD Chains = DmaHostStats().Chains;
    RI->Present(F.Viewport);
    EXPECT_EQ(DmaHostStats().Chains, Chains + 1);
}

TEST_F(RenderFrameTest, SkippedFramesShowNothingNew)
{
    // Each Present uses up one skip, so two frames are dropped and the third goes out.
    g_need_skip_ps2buffer = 2;
    for (INT i = 0; i < 2; i++)
    {
        RI->Lock(F.Viewport);
        // Taken after Lock because the first Lock uploads the VU1 program as a chain of its own,
        // which is not part of what Present sends.
        const QWORD Chains = DmaHostStats().Chains, Blanks = ClockVblankCount();
        RI->Present(F.Viewport);
        EXPECT_EQ(DmaHostStats().Chains, Chains);
        EXPECT_EQ(ClockVblankCount(), Blanks);
    }
    EXPECT_EQ(g_need_skip_ps2buffer, 0);
    RI->Lock(F.Viewport);
    const QWORD Chains = DmaHostStats().Chains;
    RI->Present(F.Viewport);
    // The copy and the frame's own chain, with no program upload, since the set-up is done once.
    EXPECT_EQ(DmaHostStats().Chains, Chains + 2);
}

TEST_F(RenderFrameTest, EffectMemoryLevelsMustPair)
{
    RI->Lock(F.Viewport);
    EXPECT_EQ(RI->SfxCounter, 0);
    // Leaves one level open on purpose; Present requires the counter to be back at zero and raises
    // the fatal error otherwise.
    PSX2Render_LockShadowBuffer();
    EXPECT_THAT(FatalMessage([&] { RI->Present(F.Viewport); }), HasSubstr("SFX stack error"));
    // Closes the open level and brings the counter to zero, so the next unlock is the one too many
    // that must fail.
    PSX2Render_UnlockShadowBuffer();
    EXPECT_THAT(FatalMessage([] { PSX2Render_UnlockShadowBuffer(); }), HasSubstr("SFX counter error"));
}

TEST_F(RenderFrameTest, MotionBlurFadesOverItsDuration)
{
    // The copy alone, at the moments given (a present adds its blank).
    auto CopyAlpha = [this] {
        // Calls the copy directly because a whole Present would wait for a blank and move the
        // clock between samples. Tracing starts just before it, so entry 0 is the copy's sprite,
        // whose second vertex carries the alpha. An empty trace yields 0, which matches none of
        // the expected values.
        GsHostTrace(true);
        RI->PresentBackBuffer();
        const DWORD A = GsHostTraced().empty() ? 0u : GsHostTraced()[0].V[1].A;
        GsHostTrace(false);
        return A;
    };
    RI->Lock(F.Viewport);
    // Starts at ratio 1 and fades to 0 in two seconds. The copy's alpha follows 128 - 112 * ratio:
    // 16 at the start, 72 after one second at ratio 0.5, and 128, a full copy, at the end. A lower
    // alpha leaves more of the earlier picture visible.
    PSX2Render_StartMotionBlur(1.0f, 2.0f);
    EXPECT_EQ(CopyAlpha(), 16u);
    ClockVblanks(CLOCK_VBLANKS_PER_SECOND);
    EXPECT_EQ(CopyAlpha(), 72u);
    ClockVblanks(CLOCK_VBLANKS_PER_SECOND);
    EXPECT_EQ(CopyAlpha(), 128u);
    // Once the fade has run out, both the ratio and its rate must be zero, or the ratio would go
    // on falling below zero.
    EXPECT_EQ(G_MotionBlurRatio, 0.0f);
    EXPECT_EQ(G_MotionBlurRatioDecreaseRate, 0.0f);

    // A ratio set this way has no decrease rate, so two successive frames give the same alpha, 128
    // - 112 * 0.5 = 72.
    PSX2Render_SetMotionBlurRatio(0.5f);
    for (INT i = 0; i < 2; i++)
    {
        RI->Lock(F.Viewport);
        EXPECT_EQ(PresentCopyAlpha(), 72u);
    }
    // A split-screen viewport never blurs.
    GType = 1;
    RI->Lock(F.Viewport);
    EXPECT_EQ(PresentCopyAlpha(), 128u);
}

// A draw in a device just started records the same whichever draw ran in
// the device before: the start-up puts the frame state back (here the
// motion blur a draw starts).
TEST_F(RenderFrameTest, DrawsAfterTheStartUpRecordTheSameInEitherOrder)
{
    struct FRecord
    {
        std::vector<std::pair<DWORD, QWORD>> Registers;
        DWORD CopyAlpha = 0;
        // The defaulted comparison covers both members, so two records match only if registers,
        // their order and the copy's alpha all agree.
        bool operator==(const FRecord&) const = default;
    };
    auto Blurred = [this] {
        // The long duration keeps the ratio close to 0.5 for the single frame recorded.
        PSX2Render_StartMotionBlur(0.5f, 100.0f);
        FCanvasUtil(F.Viewport, RI).DrawTile(0, 0, 64, 64, 0, 0, 64, 64, 0, nullptr, FColor(255, 0, 0, 255));
    };
    auto Plain = [this] {
        FCanvasUtil(F.Viewport, RI).DrawTile(10, 20, 110, 70, 0, 0, 64, 32, 0, nullptr, FColor(255, 255, 255, 255));
    };
    auto Frame = [this](auto Draw) {
        // The test framework has already run SetUp once, so each frame tears down before setting
        // up again, and the framework's own TearDown pairs with the last SetUp. The draw lambdas
        // hold the fixture pointer and therefore use the interface that is current when they run.
        TearDown();
        SetUp();
        RI->Lock(F.Viewport);
        Draw();
        FRecord Record;
        // Read before the present below, which consumes the chain.
        Record.Registers = ChainRegisters();
        Record.CopyAlpha = PresentCopyAlpha();
        return Record;
    };
    const FRecord BlurredFirst = Frame(Blurred);
    const FRecord PlainSecond = Frame(Plain);
    // This plain frame follows another plain one, whereas the one above follows a blurred one.
    // Comparing them exposes blur state that survived a start-up; the last frame repeats the check
    // in the other direction.
    const FRecord PlainFirst = Frame(Plain);
    const FRecord BlurredSecond = Frame(Blurred);
    EXPECT_EQ(PlainFirst.CopyAlpha, 128u);
    EXPECT_TRUE(PlainSecond == PlainFirst);
    EXPECT_TRUE(BlurredSecond == BlurredFirst);
}
} // namespace

namespace
{
TEST(PSX2RenderDevice, RegistersItsClassAndForwardsToTheOneInterface)
{
    FViewportFixture F;
    // This test does not use the frame fixture, so it starts the clock, resets the hosts and
    // registers the package and effect textures itself before it builds the device.
    ClockStart(CLOCK_Virtual);
    GsHostReset();
    DmaHostReset();
    InitPSX2RenderPackage();
    EnsureEffectTextures();
    UClass* Class = UPSX2RenderDevice::StaticClass();
    EXPECT_STREQ(Class->GetName(), "PSX2RenderDevice");
    EXPECT_STREQ(Class->GetOuter()->GetName(), "PSX2Render");
    EXPECT_TRUE(Class->ClassFlags & CLASS_Config);
    EXPECT_EQ(Class->GetSuperClass(), URenderDevice::StaticClass());

    UPSX2RenderDevice* Device = ConstructObject<UPSX2RenderDevice>(Class);
    EXPECT_EQ(Device->GetRenderCaps()->Caps, 1);
    ASSERT_EQ(Device->Init(), 1);
    EXPECT_EQ(Device->UseCompressedLightmaps, 1);
    // Init creates the single global interface, Lock hands it out, and Exit at the end must set
    // the pointer back to null.
    ASSERT_NE(PSX2RenderInterface, nullptr);
    EXPECT_EQ(Device->Lock(F.Viewport, nullptr, nullptr), PSX2RenderInterface);
    EXPECT_EQ(PSX2RenderInterface->LockedViewport, F.Viewport);
    // A non-zero value is planted so that the check after Unlock shows the fade being cleared, not
    // merely having been zero from the start.
    MovieFade = 40;
    Device->Unlock(PSX2RenderInterface);
    EXPECT_EQ(MovieFade, 0);
    Device->Present(F.Viewport);
    EXPECT_EQ(*Device->GetStats(0, 0.0f), std::string("Thrases: 0, Surfs: 0"));
    // The interrupt handlers come off before the interface is destroyed, and their slots go to -1
    // so that no id of a removed handler remains.
    RemoveIntcHandler(INTC_VBLANK_S, G_IntcHandler[INTC_HANDLER_RenderVblank]);
    RemoveDmacHandler(1, G_IntcHandler[INTC_HANDLER_DmaEnd]);
    G_IntcHandler[INTC_HANDLER_DmaEnd] = G_IntcHandler[INTC_HANDLER_RenderVblank] = -1;
    Device->Exit(F.Viewport);
    EXPECT_EQ(PSX2RenderInterface, nullptr);
}

TEST(PSX2RenderDevice, ConsoleCommandsSetTheSwitchesAndMipSettings)
{
    FPSX2RenderInterface RI;
    // The switches are globals, so their values are kept here and put back at the end for the
    // tests that follow.
    const INT Tiles = HideTiles, Bsp = BSPMip, Mesh = SMMip;
    const struct
    {
        // The rows run in order and each lists the state after its command, so changes accumulate.
        // "am 2" sets both mip values, "bm" without a number sets only the BSP one to 0, and "sm
        // 5" sets only the mesh one. Case does not matter. An unknown name after PS2Toggle is
        // still answered with 1, while an unknown command gives 0 and changes nothing.
        const char* Cmd;
        INT Answer;
        INT Tiles, BspMip, MeshMip;
    } Steps[] = {
        {"PS2Toggle tiles", 1, 1, 0, 0}, {"ps2toggle TILES", 1, 0, 0, 0}, {"PS2Toggle Nothing", 1, 0, 0, 0},
        {"am 2", 1, 0, 2, 2},            {"bm", 1, 0, 0, 2},              {"sm 5", 1, 0, 0, 5},
        {"BM 3", 1, 0, 3, 5},            {"Unknown 4", 0, 0, 3, 5},       {"tt some text", 1, 0, 3, 5},
    };
    HideTiles = BSPMip = SMMip = 0;
    for (const auto& S : Steps)
    {
        EXPECT_EQ(RI.Exec(S.Cmd, *GNull), S.Answer) << S.Cmd;
        EXPECT_EQ(HideTiles, S.Tiles) << S.Cmd;
        EXPECT_EQ(BSPMip, S.BspMip) << S.Cmd;
        EXPECT_EQ(SMMip, S.MeshMip) << S.Cmd;
    }
    EXPECT_EQ(*RI.DebugText, std::string("some text"));
    HideTiles = Tiles;
    BSPMip = Bsp;
    SMMip = Mesh;
}

TEST(PSX2RenderDevice, OpensFactMoviesSmallAndOthersLarge)
{
    // Static because the hook below is a lambda without captures and can reach only such
    // variables. It outlives the test, so it is cleared for repeated runs.
    static std::vector<std::string> Opened;
    Opened.clear();
    const FMovieHooks Saved = GMovieHooks;
    GMovieHooks.OpenInGame = [](const char* Name, INT W, INT H)
    {
        Opened.push_back(std::string(Name) + " " + std::to_string(W) + "x" + std::to_string(H));
        return 1;
    };
    UPSX2RenderDevice* Device = ConstructObject<UPSX2RenderDevice>(UPSX2RenderDevice::StaticClass());
    // Writable arrays, not literals, because OpenVideo changes the extension in place; .bik and
    // .pss have the same length, so the buffer need not grow.
    char Fact[] = "Movies\\f01.bik", Intro[] = "Movies\\intro.bik", Short[] = "ab";
    EXPECT_EQ(Device->OpenVideo(nullptr, Fact, 0), 1);
    EXPECT_STREQ(Fact, "Movies\\f01.pss");
    EXPECT_EQ(Device->OpenVideo(nullptr, Intro, 0), 1);
    // A name without room for the extension opens nothing.
    EXPECT_EQ(Device->OpenVideo(nullptr, Short, 0), 0);
    EXPECT_STREQ(Short, "ab");
    // Two entries only: the short name was refused before it reached the hook. The directory is
    // dropped from both names, and the fact movie gets its language folder and the smaller size.
    EXPECT_EQ(Opened, (std::vector<std::string>{"facts\\eng_f01.pss 352x288", "intro.pss 512x512"}));
    GMovieHooks = Saved;
}
} // namespace

namespace
{
// The front buffer as ReadPixels gives it back.
std::vector<FColor> ReadBack(UViewport* Viewport)
{
    // ReadPixels fills the whole viewport through a bare pointer, so the vector must have its full
    // size beforehand.
    std::vector<FColor> Pixels((size_t)(Viewport->SizeX * Viewport->SizeY));
    PSX2RenderInterface->ReadPixels(Viewport, Pixels.data());
    return Pixels;
}
} // namespace

TEST_F(RenderFrameTest, ReadPixelsWidensTheFrontBuffersFiveBitChannels)
{
    // Each 5-bit channel is multiplied by 8, so 31 becomes 248, not 255, and 0x0421, with 1 in
    // each channel, becomes (8, 8, 8). The top bit belongs to no colour, so 0x8000 reads as black,
    // and alpha is always 255 in these cases.
    const struct
    {
        _WORD Pixel;
        FColor Read;
    } Cases[] = {
        {0x7FFF, FColor(248, 248, 248, 255)}, {0x001F, FColor(248, 0, 0, 255)}, {0x7C00, FColor(0, 0, 248, 255)},
        {0x0421, FColor(8, 8, 8, 255)},       {0x8000, FColor(0, 0, 0, 255)},
    };
    const INT W = F.Viewport->SizeX, H = F.Viewport->SizeY;
    std::vector<_WORD> Words((size_t)(W * H));
    for (const auto& C : Cases)
    {
        std::fill(Words.begin(), Words.end(), C.Pixel);
        sceGsLoadImage Load;
        // Writes straight to address 0, where the front buffer lies, so no frame has to be drawn.
        // The buffer width is given in units of 64 pixels.
        sceGsSetDefLoadImage(&Load, 0, (short)(W / 64), SCE_GS_PSMCT16, 0, 0, (short)W, (short)H);
        sceGsExecLoadImage(&Load, Words.data());
        const std::vector<FColor> Pixels = ReadBack(F.Viewport);
        EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), C.Read), W * H) << std::hex << C.Pixel;
    }
}

TEST_F(RenderFrameTest, AMovieFadeDarkensTheNextFrameOnly)
{
    // A movie whose own packets only return, at fade 64.
    alignas(16) static QWORD Chain[2] = {(QWORD)6 << 28, 0};
    // Static so that the lambda without captures can hand out their addresses, and so that those
    // stay valid while the device uses them.
    static BYTE Repeat, Playing;
    static INT Fade;
    const FMovieHooks Saved = GMovieHooks;
    GMovieHooks.Current = [](FMoviePlayerView& Out)
    {
        Out = {&Repeat, &Playing, &Fade, PtrToAddr32(Chain)};
        return true;
    };
    Fade = 64;
    UPSX2RenderDevice* Device = ConstructObject<UPSX2RenderDevice>(UPSX2RenderDevice::StaticClass());
    // A frame is shown by the present after its own; the grey clear reads
    // back as 120 or 128 where nothing darkens it.
    const auto Frame = [&](bool bMovie)
    {
        Device->Lock(F.Viewport, nullptr, nullptr);
        if (bMovie)
            Device->DisplayVideo(nullptr, nullptr, 1);
        Device->Unlock(RI);
        Device->Present(F.Viewport);
    };
    const auto Brightness = [&]
    {
        INT Sum = 0, Count = 0;
        for (const FColor& Pixel : ReadBack(F.Viewport))
        {
            // The mean is needed because dithering mixes two levels: half of the matrix entries
            // give 128 and half 120, so an undarkened frame averages about 124.
            Sum += Pixel.R;
            Count++;
        }
        return Sum / Count;
    };
    Frame(true);
    // The device wrote this through the pointer in the view the hook returned, so the movie's own
    // flag changes.
    EXPECT_EQ(Repeat, 1);
    EXPECT_EQ(MovieFade, 0);
    Frame(false);
    // The second Present has just shown the first frame, the one with the movie. One more frame is
    // needed before the second, without a movie, becomes readable.
    const INT Faded = Brightness();
    Frame(false);
    const INT Plain = Brightness();
    EXPECT_GE(Plain, 120);
    // A fade of 64 out of 128 halves the picture, so about 62 is expected from 124. The tolerance
    // leaves room for the steps of 8 between 5-bit levels.
    EXPECT_NEAR(Faded, Plain / 2, 4);
    GMovieHooks = Saved;
}

TEST_F(RenderFrameTest, ProgramsStayResidentAcrossFramesButNotAcrossADiscardedOne)
{
    // Counts the chain's calls of the static-mesh program's packet.
    auto MeshUploads = [] {
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        const DWORD Addr = PtrToAddr32(VU1StaticMeshCode.Packet);
        INT N = 0;
        // Looks at each quadword of the chain in turn. A tag keeps its id in bits 28 to 30 and its
        // address in the upper 32 bits, so both must match for a call of this packet to count.
        for (INT q = 0; q < R.Used(); q++)
        {
            QWORD Lo;
            std::memcpy(&Lo, R.FirstBlock() + 16 * q, 8);
            N += ((Lo >> 28) & 7) == DMATAG_CALL && (DWORD)(Lo >> 32) == Addr;
        }
        return N;
    };
    RI->Lock(F.Viewport);
    RI->UseVU1Program(VU1_PROGRAM_STATIC_MESH); // uploaded directly by SetRes
    EXPECT_EQ(MeshUploads(), 0);
    // Makes terrain the resident program at the end of the frame. Without it, the static-mesh
    // request in the next frame would find its program already loaded and queue nothing.
    RI->UseVU1Program(VU1_PROGRAM_TERRAIN);
    RI->Present(F.Viewport);
    RI->Lock(F.Viewport);
    RI->UseVU1Program(VU1_PROGRAM_STATIC_MESH); // the last frame left terrain
    EXPECT_EQ(MeshUploads(), 1);

    // A discarded frame's uploads never reach VU1: the next frame uploads.
    g_need_skip_ps2buffer = 1;
    RI->Present(F.Viewport);
    // -1 matches no program, so the request below uploads again although the same program was the
    // last one asked for.
    EXPECT_EQ(RI->CurrentProgram, -1);
    RI->Lock(F.Viewport);
    RI->UseVU1Program(VU1_PROGRAM_STATIC_MESH);
    EXPECT_EQ(MeshUploads(), 1);
}

TEST_F(RenderFrameTest, TheViewportActorsFieldOfViewSetsTheProjectionScale)
{
    RI->Lock(F.Viewport);
    // The viewport belongs to the fixture, so its actor is put back at the end.
    APlayerController* const Saved = F.Viewport->Actor;
    APlayerController* Player = ConstructObject<APlayerController>(APlayerController::StaticClass());
    F.Viewport->Actor = Player;
    struct FCase
    {
        // The scale is half the width divided by the tangent of half the angle: 256 / tan 45 =
        // 256, 256 / tan 30 = 443.405, and 128 for a width of 256. Angles of 0 and 180 have no
        // usable tangent and give the result for 90 degrees. The 0 case follows a scale of 128, so
        // its 256 must be newly computed.
        FLOAT Fov;
        INT Width;
        FLOAT Scale;
    } Cases[] = {{90.0f, 512, 256.0f}, {60.0f, 512, 443.405f}, {90.0f, 256, 128.0f}, {0.0f, 512, 256.0f},
                 {180.0f, 512, 256.0f}};
    for (const FCase& C : Cases)
    {
        Player->FieldOfView = C.Fov;
        RI->SetViewport(0, 0, C.Width, 512);
        EXPECT_NEAR(RI->ProjectionScale, C.Scale, 0.01f) << C.Fov;
    }
    // Without an actor the scale stays.
    F.Viewport->Actor = nullptr;
    RI->SetViewport(0, 0, 512, 512);
    EXPECT_NEAR(RI->ProjectionScale, 256.0f, 0.01f);
    F.Viewport->Actor = Saved;
}

namespace
{
// A two-bone mesh of three sections (a face each) and an instance with its
// copy of the mesh's chain.
USkeletalMeshInstance* SkinnedInstance()
{
    FSkinnedMeshBuilder B(2);
    for (INT f = 0; f < 3; f++)
    {
        // The weights cover a vertex on bone 0 alone, one shared equally and one on bone 1 alone,
        // so each face needs both bones.
        const INT A = B.Vertex(FVector(0, 0, 0), {{0, 1.0f}}, 0, 0);
        const INT C = B.Vertex(FVector(10, 0, 0), {{0, 0.5f}, {1, 0.5f}}, 1, 0);
        const INT D = B.Vertex(FVector(10, 10, 0), {{1, 1.0f}}, 1, 1);
        B.Face(A, C, D);
        B.Section(f, 1);
    }
    USkeletalMesh* Mesh = B.Finish();
    // The mesh has to be cached before its instance, since the instance's data is a copy of the
    // chain built here.
    PreCachePS2SkeletalMesh(*Mesh);
    USkeletalMeshInstance* Instance = FSkinnedMeshBuilder::Instance(Mesh);
    PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
    return Instance;
}

DWORD ChainWord(USkeletalMeshInstance* Instance, INT Index)
{
    DWORD W;
    // Index counts 4-byte words while the array is addressed in bytes; copying avoids reading a
    // word through a byte pointer.
    std::memcpy(&W, &Instance->InstanceVU1Data(Index * 4), 4);
    return W;
}

// Bone b's four rows in the live (Half 0) or staging (Half 1) area.
std::vector<FLOAT> BoneRows(USkeletalMeshInstance* Instance, INT Half, INT Bone)
{
    // Word 0 is the 32-bit address of the bone area, so subtracting the array's own address turns
    // it into an index. This holds only while the chain still points into its own array. Each half
    // has two bones of 64 bytes: bone 1 of the staging half starts at 128 + 64 = 192.
    const BYTE* Area = &Instance->InstanceVU1Data(ChainWord(Instance, 0) - PtrToAddr32(&Instance->InstanceVU1Data(0)));
    std::vector<FLOAT> Rows(16);
    std::memcpy(Rows.data(), Area + Half * 2 * 64 + Bone * 64, 64);
    return Rows;
}
} // namespace

TEST_F(RenderFrameTest, StagedBoneMatricesGoLiveAtPresent)
{
    USkeletalMeshInstance* Instance = SkinnedInstance();
    TArray<FCoords> Bones;
    Bones.AddItem(FCoords(FVector(1, 2, 3), FVector(1, 0, 0), FVector(0, 0, 1), FVector(0, -1, 0)));
    Bones.AddItem(FCoords(FVector(4, 5, 6), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)));
    // The rows are the axes transposed: row 1 collects the y parts of X, Y and Z, which are 0, 0
    // and -1. The fourth row is the origin with 1 added.
    const std::vector<FLOAT> First = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 1, 2, 3, 1};

    // Drawn twice in one frame (mirrored, then as it is): the staging half
    // takes the last, the live half waits for the present.
    RI->Lock(F.Viewport);
    TArray<FCoords> Mirrored = Bones;
    // The different height tells the two draws apart: if the first one had stayed in the staging
    // half, the last row would hold -3 instead of 3.
    Mirrored(0).Origin.Z = -3;
    RI->RenderSkeletalMeshReflect(Instance, 0, Mirrored, 0, nullptr, 0.0f);
    PSX2Render_RenderSkeletalMesh(Instance, 1, Bones, 0);
    EXPECT_EQ(BoneRows(Instance, 1, 0), First);
    EXPECT_EQ(BoneRows(Instance, 1, 1), (std::vector<FLOAT>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
    EXPECT_EQ(BoneRows(Instance, 0, 0), std::vector<FLOAT>(16, 0.0f));
    // One entry for each draw, even though both name the same instance.
    EXPECT_EQ(RI->SkeletalInstances.Num(), 2);
    RI->Present(F.Viewport);
    EXPECT_EQ(BoneRows(Instance, 0, 0), First);
    EXPECT_EQ(BoneRows(Instance, 0, 1), BoneRows(Instance, 1, 1));
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);

    // A discarded frame empties the list and leaves the live half.
    Bones(0).Origin = FVector(7, 8, 9);
    RI->Lock(F.Viewport);
    PSX2Render_RenderSkeletalMesh(Instance, 0, Bones, 0);
    g_need_skip_ps2buffer = 1;
    RI->Present(F.Viewport);
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);
    EXPECT_EQ(BoneRows(Instance, 0, 0), First);

    // A destroyed instance leaves the list before the present.
    RI->Lock(F.Viewport);
    PSX2Render_RenderSkeletalMesh(Instance, 0, Bones, 0);
    Instance->ConditionalDestroy();
    // A remaining entry would leave Present copying matrices through a destroyed object.
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);
    RI->Present(F.Viewport);
}

TEST_F(RenderFrameTest, AChainCopiedElsewhereStagesNothing)
{
    USkeletalMeshInstance* Instance = SkinnedInstance();
    USkeletalMeshInstance* Copy = SkinnedInstance();
    // The other instance's chain, relocated for where it lay: its words
    // point into the first instance's copy.
    Copy->InstanceVU1Data = Instance->InstanceVU1Data;
    TArray<FCoords> Bones;
    Bones.AddItem(FCoords(FVector(1, 2, 3), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)));
    RI->Lock(F.Viewport);
    PSX2Render_RenderSkeletalMesh(Copy, 0, Bones, 0);
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);
    // Had the draw followed the copied words, the matrices would have landed in the first
    // instance's staging half; it must still be all zero.
    EXPECT_EQ(BoneRows(Instance, 1, 0), std::vector<FLOAT>(16, 0.0f));

    // Without a chain, nothing either.
    Copy->InstanceVU1Data.Empty();
    PSX2Render_RenderSkeletalMesh(Copy, 0, Bones, 0);
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);
    RI->Present(F.Viewport);
}
