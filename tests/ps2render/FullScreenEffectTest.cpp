// The full-screen effects: the sprite program's strips and their packets,
// the full-screen draw mode, the fade, the green-to-alpha copy, the grain,
// the scope overlay, night vision, depth blur and glow, each drawn through
// DMA, VIF1, the sprite program and the GS over a test picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/Addr32.h"
#include "core/FOutputDevice.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/effects/XnPS2Glow.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/util/FSolidColorTexture.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/EffectChainFixture.h"
#include "world/XnController.h"

namespace
{
class FullScreenEffectTest : public FEffectChainTest
{
};

TEST(FullScreenLog2, AnswersTheExponentOfTheNextPowerOfTwo)
{
    // An exact power keeps its own exponent (256 gives 8) and one more moves up (257 gives 9). The
    // low end is the exception: 1 answers 1, not 0.
    const INT Cases[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}, {512, 9}, {513, 10}, {1024, 10}};
    for (const auto& C : Cases)
        EXPECT_EQ(LOG2(C[0]), C[1]) << C[0];
    FStringOutputDevice Log;
    FOutputDevice* const Saved = GLog;
    // GLog points at a local here, so it is put back straight after the call, before anything else
    // can log.
    GLog = &Log;
    // One past the largest case above: the answer is still rounded up, to 11, and the message is
    // the only sign of the unexpected size.
    const INT Big = LOG2(1025);
    GLog = Saved;
    EXPECT_EQ(Big, 11);
    EXPECT_EQ(std::string(*Log), "log2: Unknown Value 1025");
}

TEST_F(FullScreenEffectTest, AClearStripsPacketAndItsSprites)
{
    FVU1BufferClearStrip Strip;
    // Colour, width, height and depth follow the PRIM value. The width of 260 is deliberately no
    // multiple of 8, which the drawing half of the test relies on.
    BufferClearStripSetup(Strip, 0x46, 0x3F80000080402010ull, 260, 200, 0);
    const DWORD* W = Strip.Words;
    // The low 16 bits of the first word count the qwords after the tag: 6, so the packet is 7
    // qwords or 28 words, ending with the four words of Tail.
    const DWORD Head[8] = {0x10000006, 0, 0, 0, 0x01000101, 0x13000000, 0, 0x6C040000};
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(W[i], Head[i]) << i;
    // Words 8 and 9 are the low half of the GIF tag: the loop count in bits 0 to 14, end of packet
    // in bit 15, PRIM enabled by bit 46 and held from bit 47, and the register count from bit 60.
    // The three registers, 0x551 read from the low digit, are a colour and two positions: one
    // sprite.
    const QWORD Tag = W[8] | (QWORD)W[9] << 32;
    EXPECT_EQ(Tag & 0x7FFF, 1u);
    EXPECT_EQ(Tag >> 15 & 1, 1u);
    EXPECT_EQ(Tag >> 46 & 1, 1u);
    EXPECT_EQ(Tag >> 47 & 0x7FF, 0x46u);
    EXPECT_EQ(Tag >> 60, 3u);
    EXPECT_EQ(W[10], 0x551u);
    // The packed colour's low four bytes are spread one to a word, red first: 0x80402010 becomes
    // 0x10, 0x20, 0x40, 0x80.
    const DWORD Colour[4] = {0x10, 0x20, 0x40, 0x80};
    // Width, height and depth, then the number of whole 8-pixel columns: 260 / 8 is 32.5, so 32.
    // The 1792 pair is the GS position of the screen's top-left corner, 2048 less half of 512.
    const FLOAT Floats[8] = {260.0f, 200.0f, 0.0f, 32.0f, 1792.0f, 1792.0f, 0.0f, 0.0f};
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(W[12 + i], Colour[i]);
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(std::bit_cast<FLOAT>(W[16 + i]), Floats[i]) << i;
    const DWORD Tail[4] = {0x11000000, 0x15000000, 0x10000000, 0};
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(W[24 + i], Tail[i]);

    // Through the program: 32 sprites of 8 pixels, the last 4 columns kept.
    for (INT x = 0; x < 264; x++)
        SetPixel(x, 10, Rgb(1, 2, 3));
    // Depth test set to pass always; the strip lies at depth 0 and would lose to anything nearer
    // already in the buffer.
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    // The strip reaches the GS only when Run kicks the chain, so tracing has to be on by then.
    GsHostTrace(true);
    SubmitStrip(Strip);
    Run();
    EXPECT_EQ(GsHostTraced().size(), 32u);
    GsHostTrace(false);
    // Columns 0 and 255 are the outer edges of the 32 sprites; 32 x 8 = 256 is the first column
    // left alone.
    EXPECT_EQ(Pixel(0, 10) & 0xFFFFFF, Rgb(0x10, 0x20, 0x40) & 0xFFFFFF);
    EXPECT_EQ(Pixel(255, 10) & 0xFFFFFF, Rgb(0x10, 0x20, 0x40) & 0xFFFFFF);
    for (INT x = 256; x < 260; x++)
        EXPECT_EQ(Pixel(x, 10) & 0xFFFFFF, Rgb(1, 2, 3) & 0xFFFFFF) << x;
}

TEST_F(FullScreenEffectTest, ACopyStripMovesThePictureByItsOffsets)
{
    FVU1BufferCopyStrip Strip;
    // The offsets are in sixteenths of a pixel: 16 across arrives in word 24 as 1.0, and 0 down in
    // word 25 as 0.0.
    BufferCopyStripSetup(Strip, 0x116, 0x80808080, 512, 300, 256, 256, 0, 16, 0);
    const DWORD* W = Strip.Words;
    // A count of 8 makes 9 qwords, or 36 words; FEffectOp::IsCopy tells copies from clears by that
    // size.
    EXPECT_EQ(W[0], 0x10000008u);
    EXPECT_EQ(W[7], 0x6C060000u);
    // Read from the low digit: a colour, then a texture coordinate and a position for each of the
    // sprite's two corners, five registers in all.
    EXPECT_EQ(W[10], 0x53531u);
    EXPECT_EQ((W[8] | (QWORD)W[9] << 32) >> 60, 5u);
    const FLOAT Floats[8] = {1.0f, 0.0f, 0.0f, 0.0f, 16.0f, 300.0f, 1.0f, 0.0f};
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(std::bit_cast<FLOAT>(W[24 + i]), Floats[i]) << i;
    // The low part is the address the program starts from; a clear strip has 0 there, so the two
    // kinds share one upload with separate entries.
    EXPECT_EQ(W[33], 0x15000022u);

    // The same size onto itself, one pixel right: the texture is a copy of
    // the frame in the effect area.
    for (INT x = 0; x < 64; x++)
    {
        SetPixel(x, 0, Rgb(x * 2, 100, 7));
        // The texture differs from the frame in every channel's formula, red rising by 3 a column
        // against 2 and green 50 against 100, so a pixel tells which of the two it came from.
        GsWritePixel(SCE_GS_PSMCT32, RI->EffectAreaBase, 1, x, 0, Rgb(x * 3, 50, 9));
    }
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    // A 64 x 2 texel, 32-bit texture (size exponents 6 and 1) one 64-pixel unit wide, in decal
    // mode so that texels arrive unchanged. Nearest filtering and clamping, set below, keep
    // neighbouring texels from mixing in.
    DmaAddAD(GS_REG_TEX0_1, RI->EffectAreaBase | 1 << 14 | (QWORD)6 << 26 | (QWORD)1 << 30 | (QWORD)1 << 35);
    DmaAddAD(GS_REG_TEX1_1, 0);
    DmaAddAD(GS_REG_CLAMP_1, 5);
    SubmitCopyStrip(0x116, 0x80808080, 64, 1, 64, 1, 0, 16, 0);
    Run();
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, Rgb(0, 100, 7) & 0xFFFFFF) << "the leftmost column keeps its contents";
    // Column x shows texel x - 1: column 1 has red 0 and column 63 has 62 x 3 = 186.
    for (INT x = 1; x < 64; x++)
        ASSERT_EQ(Pixel(x, 0) & 0xFFFFFF, Rgb((x - 1) * 3, 50, 9) & 0xFFFFFF) << x;
}

TEST_F(FullScreenEffectTest, StripsInARowUploadTheSpriteProgramOnce)
{
    Mark();
    SubmitClearStrip(6, 0, 64, 64, 0);
    SubmitClearStrip(6, 0, 64, 64, 0);
    const std::vector<FEffectOp> Ops = this->Ops();
    // The second strip finds the sprite program still current and goes out without an upload. The
    // upload must also come first in the chain, or the first strip would start whatever program
    // was there before.
    EXPECT_EQ(Only(Ops, FEffectOp::Program).size(), 1u);
    EXPECT_EQ(Only(Ops, FEffectOp::Strip).size(), 2u);
    EXPECT_EQ(Ops[0].Kind, FEffectOp::Program);
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_SPRITE);
}

TEST_F(FullScreenEffectTest, FullScreenPushesNestAndTheLastPopRestoresTheView)
{
    ASSERT_TRUE(F.Viewport->Actor);
    F.Viewport->Actor->FieldOfView = 70.0f;
    // A view smaller than the screen and away from its corner, so that every restored value
    // differs from its full-screen one.
    RI->SetViewport(16, 256, 480, 256);
    const FLOAT Scale = RI->ProjectionScale;
    Mark();
    // Two pushes and one pop leave the mode on. If the inner push saved the view again, it would
    // store the full-screen one and the last pop could not bring this view back.
    RI->PushFullScreenDrawMode();
    RI->PushFullScreenDrawMode();
    RI->PopFullScreenDrawMode();
    EXPECT_EQ(SavedViewX, 0);
    EXPECT_EQ(SavedViewW, 512);
    EXPECT_EQ(RI->ViewHalfPlus[0], 0.5f * (512.0f + 1.000001f));
    // Half the width over the tangent of half the field of view; dividing by 360 rather than 180
    // does the halving. For 70 degrees that is 256 / tan(35), about 366.
    EXPECT_EQ(RI->ProjectionScale, 0.5f * 512.0f / std::tan(70.0f * 3.1415925f / 360.0f));
    EXPECT_EQ(RI->ViewportRecord[6], 9);
    // SCISSOR_1 holds left, right, top and bottom 16 bits apart, with inclusive ends: 0 to 511
    // both ways.
    EXPECT_EQ(LastReg(Ops(), GS_REG_SCISSOR_1), (QWORD)511 << 16 | (QWORD)511 << 48);
    Mark();
    RI->PopFullScreenDrawMode();
    EXPECT_EQ(SavedViewX, 16);
    EXPECT_EQ(SavedViewY, 256);
    EXPECT_EQ(SavedViewW, 480);
    EXPECT_EQ(RI->ViewOrigin[1], 256.0f);
    EXPECT_EQ(RI->ProjectionScale, Scale);
    // Back to the small view: 16 to 16 + 480 - 1 = 495 across and 256 to 511 down.
    EXPECT_EQ(LastReg(Ops(), GS_REG_SCISSOR_1), 16 | (QWORD)495 << 16 | (QWORD)256 << 32 | (QWORD)511 << 48);
    // An unbalanced pop changes nothing; the next push saves again.
    RI->PopFullScreenDrawMode();
    RI->PushFullScreenDrawMode();
    RI->PopFullScreenDrawMode();
    EXPECT_EQ(SavedViewX, 16);
}

TEST_F(FullScreenEffectTest, AFadeBlendsByItsAlphaWithDepthWritesMasked)
{
    struct
    {
        BYTE Alpha;
        DWORD Expected;
    } Cases[] = {{0, Rgb(10, 20, 30)}, {0x80, Rgb(200, 100, 50)}, {0x40, Rgb(105, 60, 40)}};
    // An alpha of 0x80 counts as one, so 0 keeps the picture, 0x80 replaces it and 0x40 goes
    // halfway: red (10 + 200) / 2 = 105, green 60, blue 40.
    for (const auto& C : Cases)
    {
        SetPixel(5, 5, Rgb(10, 20, 30));
        Mark();
        PSX2Render_DoFade(FColor(200, 100, 50, C.Alpha));
        const std::vector<FEffectOp> Ops = this->Ops();
        // ZBUF_1 before the strip masks depth writes, after it unmasks them.
        QWORD Before = Missing;
        // Stopping at the first strip leaves the last ZBUF_1 value in force when the fade is
        // drawn; LastReg would give the one written after it.
        for (const FEffectOp& Op : Ops)
        {
            if (Op.Kind == FEffectOp::Strip)
                break;
            if (Op.Kind == FEffectOp::AD && Op.Reg == GS_REG_ZBUF_1)
                Before = Op.Value;
        }
        // Bit 32 of ZBUF_1 is the depth write mask: 1 blocks writes.
        EXPECT_EQ(Before >> 32 & 1, 1u);
        EXPECT_EQ(LastReg(Ops, GS_REG_ZBUF_1) >> 32 & 1, 0u);
        Run();
        const DWORD P = Pixel(5, 5);
        for (INT c = 0; c < 3; c++)
            EXPECT_NEAR((INT)(P >> (8 * c) & 0xFF), (INT)(C.Expected >> (8 * c) & 0xFF), 1) << (INT)C.Alpha;
    }
}

TEST_F(FullScreenEffectTest, GreenToAlphaCopiesWholeRunsOnly)
{
    // Memory bases here are in blocks, 32 to a page. CopyG2A takes its target as a page and its
    // source as a block, and 70 pages between them keep this one-row copy from overlapping itself.
    const INT Page = RI->EffectAreaBase / 32;
    for (INT x = 0; x < 24; x++)
        GsWritePixel(SCE_GS_PSMCT32, (Page + 70) * 32, 1, x, 0, Rgb(0x11, 0x40, 0x22, 0x33));
    Mark();
    GsHostTrace(true);
    // Of the 20 columns only the two whole runs of 8 are copied; the last 4 are dropped.
    CopyG2A(Page, (Page + 70) * 32, 20, 1);
    EXPECT_EQ(Only(Ops(), FEffectOp::Strip).size(), 1u) << "the clear";
    Run();
    INT Sprites = 0;
    // Bit 0x10 marks a textured primitive, which leaves the clear's plain sprites out of the
    // count.
    for (const FGsTraceEntry& E : GsHostTraced())
        Sprites += E.Type == GS_PRIM_SPRITE && (E.Attr & 0x10);
    GsHostTrace(false);
    EXPECT_EQ(Sprites, 2);
    // The first run's 32-bit pixels: the source's red and green in blue and
    // alpha, red and green those of the clear.
    for (INT x = 0; x < 8; x++)
    {
        const DWORD P = GsReadPixel(SCE_GS_PSMCT32, Page * 32, 1, x, 0);
        // From the high byte down: alpha 0x40 and blue 0x11 are the source's green and red, while
        // green 0x80 and red 0 are the clear's.
        EXPECT_EQ(P, 0x40118000u) << x;
    }
}

TEST_F(FullScreenEffectTest, TheHeatGrainCyclesItsWindowsFromEntryOne)
{
    RI->bHeatVision = 1;
    // Each row is U, V of the first corner, then of the second. All are 96 units a side; swapped
    // corners mirror the grain, first across, then down, then both ways, then not at all.
    const INT Windows[4][4] = {{128, 32, 32, 128}, {0, 96, 96, 0}, {128, 128, 32, 32}, {0, 0, 96, 96}};
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        Mark();
        GsHostTrace(true);
        RI->HandleFullScreenEffects(nullptr, 0, 0);
        const std::vector<FEffectOp> Ops = this->Ops();
        // This blend multiplies the frame by the grain's alpha and adds nothing, so the grain's
        // colour does not count.
        EXPECT_EQ(LastReg(Ops, GS_REG_ALPHA_1), 0x8000000089ull);
        Run();
        ASSERT_EQ(GsHostTraced().size(), 1u);
        const FGsTraceEntry& E = GsHostTraced()[0];
        GsHostTrace(false);
        const INT Got[4] = {E.V[0].U, E.V[0].V, E.V[1].U, E.V[1].V};
        for (INT i = 0; i < 4; i++)
            EXPECT_EQ(Got[i], Windows[Frame][i]) << Frame << " " << i;
        EXPECT_EQ(E.V[0].X, 1792 * 16);
        EXPECT_EQ(E.V[1].X, (1792 + 512) * 16);
    }

    // Under a 256-wide override the origin is the override's, the far
    // corner still the screen's size away.
    RI->RenderTargetOverride[0] = 1;
    RI->RenderTargetOverride[2] = RI->RenderTargetOverride[3] = 256;
    Mark();
    DrawNoiseGrain(NoiseFrame);
    RI->RenderTargetOverride[0] = 0;
    RI->RenderTargetOverride[2] = RI->RenderTargetOverride[3] = 512;
    std::vector<QWORD> Corners;
    for (const FEffectOp& Op : Ops())
        if (Op.Kind == FEffectOp::AD && Op.Reg == GS_REG_XYZ2)
            Corners.push_back(Op.Value);
    ASSERT_EQ(Corners.size(), 2u);
    // 1920 is 2048 less half of the override's 256, where the full screen starts at 1792.
    EXPECT_EQ(Corners[0] & 0xFFFF, 1920u * 16);
    EXPECT_EQ(Corners[1] & 0xFFFF, (1920u + 512) * 16);
    EXPECT_EQ(Corners[1] >> 16 & 0xFFFF, (1920u + 512) * 16);
    EXPECT_EQ(Corners[1] >> 32, 0xFFFFu);
}

TEST_F(FullScreenEffectTest, NightAndHeatVisionApplyTwoGrainsWithTheirOwnIndices)
{
    RI->bNightVision = RI->bHeatVision = 1;
    RI->HandleFullScreenEffects(nullptr, 0, 0);
    RI->HandleFullScreenEffects(nullptr, 0, 0);
    // Each grain advances its own index once a frame; a single shared index would stand at 4 after
    // these two frames.
    EXPECT_EQ(NightNoiseFrame, 2);
    EXPECT_EQ(NoiseFrame, 2);
    EXPECT_EQ(RI->SfxCounter, 0);
}

TEST_F(FullScreenEffectTest, NightVisionBoostsGreenAndHalvesRedAndBlue)
{
    // The grain multiplies by an alpha of 0x80: the colours before it.
    UTexture* const Noise = RI->NoiseTexture;
    // With alpha 0x80 the grain multiplies by one and drops out of the result.
    RI->NoiseTexture = EffectTexture("OpaqueNoise", 8, [](INT, INT) { return FColor(255, 255, 255, 0x80); });
    struct
    {
        // Green is doubled and stops at 255; red and blue are halved, so 64 grey becomes 32, 128,
        // 32 and a red of 255 becomes 127.
        DWORD In, Out;
    } Cases[] = {{Rgb(64, 64, 64), Rgb(32, 128, 32)}, {Rgb(255, 0, 0), Rgb(127, 0, 0)}, {Rgb(0, 255, 0), Rgb(0, 255, 0)}};
    for (INT i = 0; i < 3; i++)
        for (INT y = 99; y < 102; y++)
            for (INT x = 8 * i; x < 8 * i + 8; x++)
                SetPixel(x, y, Cases[i].In);
    Mark();
    const INT Counter = RI->SfxCounter;
    RI->RenderFullScreenNightVision();
    RI->NoiseTexture = Noise;
    EXPECT_EQ(RI->SfxCounter, Counter);
    const std::vector<FEffectOp> Ops = this->Ops();
    // The depth test is back to greater-or-equal, which later scene draws need.
    EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x50002u);
    EXPECT_EQ(LastReg(Ops, GS_REG_ZBUF_1) >> 32, 0u) << "depth writes on";
    EXPECT_EQ(Only(Ops, FEffectOp::Strip).size(), 4u);
    Run();
    for (INT i = 0; i < 3; i++)
    {
        const DWORD P = Pixel(8 * i + 4, 100);
        for (INT c = 0; c < 3; c++)
            EXPECT_NEAR((INT)(P >> (8 * c) & 0xFF), (INT)(Cases[i].Out >> (8 * c) & 0xFF), 2) << i << " " << c;
    }
}

TEST_F(FullScreenEffectTest, AnUnbalancedEffectUnlockStops)
{
    EXPECT_EQ(RI->SfxCounter, 0);
    // No lock is held at this point, so there is nothing for the unlock to take back.
    EXPECT_EQ(FatalMessage([] { PSX2Render_UnlockShadowBuffer(); }), "SFX counter error\n");
}


// The clear strips' depths and colours (PRIM 0x146: the layers) and the
// copy strips' offsets (PRIM 0x156 onto 256 x 256 at depth 0xFFFF: the taps).
struct FBlurStack
{
    // Depths and Weights grow together, one entry a layer, in drawing order; Taps is filled
    // independently of them.
    std::vector<INT> Depths;
    std::vector<DWORD> Weights;
    std::vector<std::pair<INT, INT>> Taps;
};
FBlurStack BlurStack(const std::vector<FEffectOp>& Ops)
{
    FBlurStack Out;
    for (const FEffectOp& Op : Only(Ops, FEffectOp::Strip))
    {
        const DWORD Prim = (DWORD)((Op.Words[8] | (QWORD)Op.Words[9] << 32) >> 47) & 0x7FF;
        // The width test keeps out clears of other sizes that use the same PRIM value.
        if (!Op.IsCopy() && Prim == 0x146 && Op.F(16) == 512.0f)
        {
            Out.Depths.push_back((INT)Op.F(18));
            Out.Weights.push_back(Op.Words[12]);
        }
        // Words 24 and 25 hold offsets in pixels; times 16 they are whole sixteenths again, so
        // taps can be compared exactly.
        if (Op.IsCopy() && Prim == 0x156 && Op.F(16) == 256.0f && Op.F(18) == 65535.0f)
            Out.Taps.push_back({(INT)(Op.F(24) * 16), (INT)(Op.F(25) * 16)});
    }
    return Out;
}

TEST_F(FullScreenEffectTest, DepthBlurStacksItsLayersPerVisionMode)
{
    for (const bool Heat : {false, true})
    {
        RI->bHeatVision = Heat;
        Mark();
        RI->DoDepthBlur();
        EXPECT_EQ(RI->SfxCounter, 0);
        const std::vector<FEffectOp> Ops = this->Ops();
        const FBlurStack Stack = BlurStack(Ops);
        ASSERT_EQ(Stack.Depths.size(), Heat ? 32u : 16u);
        // The layers are evenly spaced and cut to whole depths. Steps of 487.5 from 200 give 687,
        // 1175 and, at the 16th, 7512; with heat vision, steps of 1888.75 from 1000 give 2888,
        // 4777 and, at the 32nd, 59551.
        const INT First[3] = {Heat ? 1000 : 200, Heat ? 2888 : 687, Heat ? 4777 : 1175};
        for (INT i = 0; i < 3; i++)
            EXPECT_EQ(Stack.Depths[i], First[i]) << Heat;
        EXPECT_EQ(Stack.Depths.back(), Heat ? 59551 : 7512);
        // Twice the layers at half the weight: 16 x 16 and 32 x 8 both come to 256.
        for (DWORD W : Stack.Weights)
            EXPECT_EQ(W, Heat ? 8u : 16u);
        // Four taps 2.5 pixels out and four diagonal ones 1.25 out each way. Every tap has its
        // opposite, so the blur does not shift the picture.
        const std::vector<std::pair<INT, INT>> Taps = {{0, 40},  {0, -40},  {-40, 0},  {40, 0},
                                                      {20, 20}, {20, -20}, {-20, 20}, {-20, -20}};
        EXPECT_EQ(Stack.Taps, Taps);
        EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x50002u);
        EXPECT_EQ(LastReg(Ops, GS_REG_ZBUF_1) >> 32, 0u);
        // Drawing is aimed at the frame again, 8 units of 64 pixels wide.
        EXPECT_EQ(LastReg(Ops, GS_REG_FRAME_1), (QWORD)RI->DrawnBase() | 8 << 16);
        Run();
    }
    // A split-screen viewport, or one before the resolution's set-up, gets
    // none.
    for (const INT Type : {1, 2})
    {
        RI->ViewportRecord[0] = Type;
        Mark();
        RI->DoDepthBlur();
        EXPECT_TRUE(Ops().empty()) << Type;
    }
    // The viewport type goes back to 0 first, so the switch alone accounts for the empty chain.
    RI->ViewportRecord[0] = 0;
    RI->bDepthBlurEnabled = 0;
    Mark();
    PSX2Render_DoDepthBlur();
    EXPECT_TRUE(Ops().empty());
}

TEST_F(FullScreenEffectTest, DepthBlurSoftensOnlyWhatLiesBeyondItsLayers)
{
    // Two flat blocks beside bright lines: one nearer than every layer, one
    // where nothing was drawn.
    for (INT y = 0; y < 512; y++)
        for (INT x = 0; x < 512; x++)
        {
            SetPixel(x, y, x % 16 < 2 ? Rgb(250, 250, 250) : Rgb(20, 40, 60));
            // Larger depths are nearer: the left half lies in front of the nearest layer and the
            // right half behind the farthest.
            SetDepth(x, y, x < 256 ? 0xFFFF : 0);
        }
    RI->DoDepthBlur();
    Run();
    INT SharpChanged = 0, BlurredChanged = 0;
    // Both counted spans stay 64 pixels clear of the halves' border and of the screen's sides, so
    // neither is affected by blur from across the middle.
    for (INT x = 64; x < 192; x++)
        SharpChanged += (Pixel(x, 200) & 0xFFFFFF) != ((x % 16 < 2 ? Rgb(250, 250, 250) : Rgb(20, 40, 60)) & 0xFFFFFF);
    for (INT x = 320; x < 448; x++)
        BlurredChanged += (Pixel(x, 200) & 0xFFFFFF) != ((x % 16 < 2 ? Rgb(250, 250, 250) : Rgb(20, 40, 60)) & 0xFFFFFF);
    EXPECT_EQ(SharpChanged, 0);
    EXPECT_GT(BlurredChanged, 100);
    // The lines spread into their neighbours.
    EXPECT_GT(Pixel(324, 200) & 0xFF, 40u);
}

TEST_F(FullScreenEffectTest, TheGlowChainBlursFourLevels)
{
    // The chain was built by the Lock in the fixture's SetUp.
    ASSERT_EQ(LockedGlowBuffer, (void*)GlowBuffer);
    ASSERT_EQ(GGlow, (void*)GlowBuffer);
    const std::vector<FEffectOp> Ops = ReadOps(GlowBuffer, GlowBuffer + GLOW_BUFFER_HALF_BYTES);
    std::vector<INT> CopySizes, Factors;
    std::vector<DWORD> Weights;
    std::vector<std::pair<INT, INT>> Offsets;
    for (const FEffectOp& Op : Ops)
    {
        // Red 0x80 picks out the copies that halve the picture from level to level. The other
        // copies are blur taps, of which the first seven are kept.
        if (Op.IsCopy() && Op.Words[12] == 0x80)
            CopySizes.push_back((INT)Op.F(16));
        else if (Op.IsCopy() && Offsets.size() < 7)
        {
            Weights.push_back(Op.Words[15]);
            Offsets.push_back({(INT)(Op.F(24) * 16), (INT)(Op.F(25) * 16)});
        }
        // Blend 0x68 adds the source, scaled by the fixed factor in the high word, to what is
        // there; 128 counts as one, so 32 adds a quarter and 48 three eighths.
        if (Op.Kind == FEffectOp::AD && Op.Reg == GS_REG_ALPHA_1 && (Op.Value & 0xFF) == 0x68)
            Factors.push_back((INT)(Op.Value >> 32));
    }
    EXPECT_EQ(CopySizes, (std::vector<INT>{256, 128, 64, 32}));
    EXPECT_EQ(Factors, (std::vector<INT>{32, 48, 32, 32}));
    EXPECT_EQ(Weights, (std::vector<DWORD>{32, 32, 36, 36, 36, 36, 32}));
    // A centre tap and six around it, each about 2 pixels away: 32 straight up or down, or 28 by
    // 16 on the slant.
    const std::vector<std::pair<INT, INT>> Doubled = {{0, 32}, {0, -32}, {28, 16}, {-28, -16},
                                                      {-28, 16}, {28, -16}, {0, 0}};
    EXPECT_EQ(Offsets, Doubled);
    EXPECT_EQ(Only(Ops, FEffectOp::Strip).size(), 36u);
    EXPECT_EQ(Only(Ops, FEffectOp::AD).size(), 4u * (22 + 64 * 4));
    EXPECT_GT(GlowDmaSize, 0);

    // A level past the last writes nothing.
    BYTE* const Before = dmaPtr;
    // Levels count from 0, so 4 is the first one out of range.
    RI->ApplyGlowTexture(dmaPtr, 4);
    EXPECT_EQ(dmaPtr, Before);

    // A viewport in split-screen mode 2 builds into the second half.
    GType = 2;
    // Cleared so that the check below sees what this Lock stores, not the pointer left by the
    // first one.
    GGlow = nullptr;
    RI->Lock(F.Viewport);
    EXPECT_EQ(GGlow, (void*)(GlowBuffer + GLOW_BUFFER_HALF_BYTES));
    GType = 0;
}

TEST_F(FullScreenEffectTest, GlowPostProcessingCallsTheChainUnlessItMustBuildIt)
{
    struct
    {
        const char* What;
        FLOAT Flash;
        void* Chain;
        // A flash-bang rebuilds the levels in place even though a chain is ready. The third case
        // shows that the ready chain is called again once the flash is over.
        bool bCalls;
    } Cases[] = {{"chain", 0.0f, GlowBuffer, true},
                 {"flash-bang", 1.0f, GlowBuffer, false},
                 {"chain again", 0.0f, GlowBuffer, true},
                 {"no chain", 0.0f, nullptr, false}};
    for (const auto& C : Cases)
    {
        RI->FlashDuration = C.Flash;
        LockedGlowBuffer = C.Chain;
        Mark();
        RI->SetRenderTargetGlowTexture(0, 0);
        EXPECT_EQ(RI->bGlowTargetActive, 1);
        EXPECT_EQ(RI->RenderTargetOverride[0], RI->EffectAreaBase / 32);
        RI->GlowPostProcessing(0, 0);
        EXPECT_EQ(RI->bGlowTargetActive, 0);
        EXPECT_EQ(RI->RenderTargetOverride[0], 0);
        EXPECT_EQ(RI->SfxCounter, 0);
        const std::vector<FEffectOp> Ops = this->Ops();
        const std::vector<FEffectOp> Calls = Only(Ops, FEffectOp::Call);
        EXPECT_EQ(Calls.size(), C.bCalls ? 1u : 0u) << C.What;
        if (C.bCalls && !Calls.empty())
        {
            EXPECT_EQ(Calls[0].Addr, PtrToAddr32(GlowBuffer));
        }
        // The clear of the target, and the 36 strips of the levels when built.
        EXPECT_EQ(Only(Ops, FEffectOp::Strip).size(), C.bCalls ? 1u : 37u) << C.What;
        Run();
    }
    RI->FlashDuration = 0.0f;
    LockedGlowBuffer = GlowBuffer;

    // The target needs the effect memory free.
    PSX2Render_LockShadowBuffer();
    // The shadow buffer's lock holds the same effect memory, so setting up the glow target must
    // stop with an error instead of drawing over it.
    EXPECT_NE(FatalMessage([&] { RI->SetRenderTargetGlowTexture(0, 0); }), "");
    PSX2Render_UnlockShadowBuffer();
}

// The glow pass keeps the scene's depth: a glowing opaque draw sets its
// texture registers (which would turn depth writes on) and the blur's strips,
// drawn nearest, must not reach the depth buffer, or whatever the level
// draws after its glow (a child view's parent, the first-person weapon) is
// hidden. Depth writes come back once the glow is added.
TEST_F(FullScreenEffectTest, TheGlowPassLeavesTheScenesDepth)
{
    TestPicture();
    // Static: the uploads send texels from where they lie, in the console's
    // 32-bit address space.
    static FSolidColorTexture Bright(FColor(255, 230, 120, 255)), Plain(FColor(1, 2, 3, 255));
    RI->SetRenderTargetGlowTexture(0, 0);
    SetTextureRegs(UploadTexture(&Bright, 0, 0, 0), 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate);
    // PRIM 6 is a plain sprite, given by two corners: pixels 100 to 140 both ways at the nearest
    // depth. The sample at 120, 120 lies inside it and must still read 120 x 256 = 30720.
    DmaAddAD(GS_REG_PRIM, 6);
    DmaAddAD(GS_REG_RGBAQ, Rgb(255, 230, 120));
    DmaAddAD(GS_REG_XYZ2, (1792 + 100) * 16 | (QWORD)(1792 + 100) * 16 << 16 | (QWORD)0xFFFF << 32);
    DmaAddAD(GS_REG_XYZ2, (1792 + 140) * 16 | (QWORD)(1792 + 140) * 16 << 16 | (QWORD)0xFFFF << 32);
    RI->GlowPostProcessing(0, 0);
    Run();
    for (const INT y : {0, 40, 120, 300, 511})
        for (const INT x : {0, 120, 400})
            EXPECT_EQ(GsReadPixel(SCE_GS_PSMZ16S, RI->DepthBase * 32u, (DWORD)RI->Width / 64, x, y), (DWORD)std::min(y * 256, 0xFFFF))
                << x << ", " << y;
    Mark();
    SetTextureRegs(UploadTexture(&Plain, 0, 0, 0), 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate);
    // The expected value has bit 32 clear, so this draw after the pass writes depth again.
    EXPECT_EQ(LastReg(Ops(), GS_REG_ZBUF_1), RI->DepthBase | (QWORD)(RI->DepthPsm & 0xF) << 24);
}

TEST_F(FullScreenEffectTest, AClipRectangleBoundsDrawingAndTheEffectsScissor)
{
    TestPicture();
    RI->SetViewport(0, 0, 512, 512);
    // The top middle of the view, as the draws place it (from half a pixel
    // in) with the edge pixels: 128 to 385 across, 0 to 257 down.
    RI->SetClipRect(-0.5f, 0.0f, 0.5f, 1.0f);
    const QWORD Clip = 128 | (QWORD)385 << 16 | (QWORD)257 << 48;
    EXPECT_EQ(LastReg(Ops(), GS_REG_SCISSOR_1), Clip);
    // An effect's own scissor comes back to it.
    Mark();
    RI->PushFullScreenDrawMode();
    RI->PopFullScreenDrawMode();
    EXPECT_EQ(LastReg(Ops(), GS_REG_SCISSOR_1), Clip);
    // A clear reaches its pixels only.
    RI->Clear(0, FColor(0, 0, 0, 255), 1, 1.0f, 0, 0);
    Run();
    const auto Depth = [this](INT X, INT Y) {
        return GsReadPixel(SCE_GS_PSMZ16S, RI->DepthBase * 32u, (DWORD)RI->Width / 64, X, Y);
    };
    // The clear leaves the farthest depth, 0. The samples straddle the bound: 385, 257 is the last
    // pixel inside, while columns 127 and 386 and row 258 are just outside and keep the test
    // picture's depth.
    EXPECT_EQ(Depth(200, 100), 0u);
    EXPECT_EQ(Depth(385, 257), 0u);
    EXPECT_EQ(Depth(127, 100), 100u * 256);
    EXPECT_EQ(Depth(386, 100), 100u * 256);
    EXPECT_EQ(Depth(200, 258), 0xFFFFu);
    // The viewport set again lifts the bound.
    Mark();
    RI->SetViewport(0, 0, 512, 512);
    EXPECT_EQ(LastReg(Ops(), GS_REG_SCISSOR_1), (QWORD)511 << 16 | (QWORD)511 << 48);
}

TEST_F(FullScreenEffectTest, GoldenScenes)
{
    UTexture* const Noise = RI->NoiseTexture;
    UTexture* Mask = EffectTexture("ScopeMask", 64, [](INT x, INT y) {
        // Squared distance from the centre texel: opaque within 20 texels, half out to about 24.5,
        // then clear. Texel 52, 32 gives exactly 400 and so is already half.
        const INT D = (x - 32) * (x - 32) + (y - 32) * (y - 32);
        return FColor(255, 255, 255, D < 400 ? 0x80 : D < 600 ? 0x40 : 0);
    });
    UTexture* Add = EffectTexture("ScopeAdd", 64, [](INT x, INT y) {
        return FColor(x == 32 || y == 32 ? 60 : 0, x == 32 || y == 32 ? 60 : 0, 0, 0x80);
    });
    struct
    {
        const char* Name;
        std::function<void()> Effect;
    } Scenes[] = {
        {"effect_night_vision", [&] { RI->bNightVision = 1; RI->HandleFullScreenEffects(nullptr, 0, 0); }},
        {"effect_heat_grain", [&] { RI->bHeatVision = 1; RI->HandleFullScreenEffects(nullptr, 0, 0); }},
        {"effect_scope",
         [&] {
             RI->bScopeOverlay = 1;
             PSX2Render_SetScopeBlurMask(Mask);
             PSX2Render_SetScopeBlurAdd(Add);
             PSX2Render_HandleFullScreenEffects(nullptr, 0, 0);
         }},
        {"effect_half_fade", [&] { PSX2Render_DoFade(FColor(0, 0, 0, 0x40)); }},
        {"effect_depth_blur", [&] { PSX2Render_DoDepthBlur(); }},
        {"effect_depth_blur_heat", [&] { RI->bHeatVision = 1; PSX2Render_DoDepthBlur(); }},
        {"effect_glow",
         [&] {
             // A bright square drawn into the glow target.
             RI->SetRenderTargetGlowTexture(0, 0);
             DmaAddAD(GS_REG_PRIM, 6);
             DmaAddAD(GS_REG_RGBAQ, Rgb(255, 230, 120));
             DmaAddAD(GS_REG_XYZ2, (1792 + 100) * 16 | (QWORD)(1792 + 100) * 16 << 16 | (QWORD)0xFFFF << 32);
             DmaAddAD(GS_REG_XYZ2, (1792 + 140) * 16 | (QWORD)(1792 + 140) * 16 << 16 | (QWORD)0xFFFF << 32);
             RI->GlowPostProcessing(0, 0);
         }},
    };
    for (const auto& Scene : Scenes)
    {
        SCOPED_TRACE(Scene.Name);
        // Redrawn for every scene, colour and depth, since each effect works on what the one
        // before left in the frame.
        TestPicture();
        // The grain's window depends on these counters, so they start from 0 to make each picture
        // independent of the scenes and tests before it.
        NoiseFrame = NightNoiseFrame = 0;
        Scene.Effect();
        // The scenes switch these on and leave them on; cleared here, one scene's effect cannot
        // show up in the next picture.
        RI->bNightVision = RI->bHeatVision = RI->bScopeOverlay = 0;
        // The pixels exist only once the chain has been kicked, so this must come before the
        // comparison.
        Run();
        EXPECT_EQ(RI->SfxCounter, 0);
        ExpectGolden(Scene.Name);
    }
    RI->NoiseTexture = Noise;
}

} // namespace
