// The flash-bang's after-image: the capture of the presented frame into the
// flash buffer, its fade over the frame, the pause of its clock and the
// texture cache's layout around its buffer.
#include <gtest/gtest.h>

#include <vector>

#include "console/host/ClockControl.h"
#include "core/XnPSX2.h"
#include "ps2render/effects/XnPS2FlashBang.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "tests/ps2render/EffectChainFixture.h"

namespace
{
class AfterImageTest : public FEffectChainTest
{
protected:
    void TearDown() override
    {
        RI->FlashStartTime = RI->FlashPauseTime = 0.0f;
        RI->bFlashPaused = 0;
        FEffectChainTest::TearDown();
    }
    static FLOAT Now() { return (FLOAT)appSeconds(); }
    // The strips of Ops: (PRIM, colour word as R | G << 8 | B << 16 | A << 24).
    static std::vector<std::pair<DWORD, DWORD>> Strips(const std::vector<FEffectOp>& Ops)
    {
        std::vector<std::pair<DWORD, DWORD>> Out;
        for (const FEffectOp& Op : Only(Ops, FEffectOp::Strip))
            Out.push_back({(DWORD)((Op.Words[8] | (QWORD)Op.Words[9] << 32) >> 47) & 0x7FF,
                           Op.Words[12] | Op.Words[13] << 8 | Op.Words[14] << 16 | Op.Words[15] << 24});
        return Out;
    }
    // A 16-bit pixel of the displayed buffer from a 32-bit colour.
    static DWORD Rgb16(DWORD C)
    {
        return (C >> 3 & 0x1F) | (C >> 11 & 0x1F) << 5 | (C >> 19 & 0x1F) << 10 | 0x8000;
    }
    void PresentedPixel(INT X, INT Y, DWORD Colour) const
    {
        GsWritePixel(RI->DisplayPsm, RI->FrontBase * 32u, 8, X, Y, Rgb16(Colour));
    }
    // The presented frame: Colour everywhere in the displayed buffer.
    void Present(DWORD Colour) const
    {
        for (INT y = 0; y < 512; y++)
            for (INT x = 0; x < 512; x++)
                PresentedPixel(x, y, Colour);
    }
    DWORD FlashPixel(INT X, INT Y) const { return GsHostReadPixel(FLASH_BUFFER_PAGE, 4, SCE_GS_PSMCT16S, X, Y); }
};

TEST_F(AfterImageTest, ABlastCapturesTheFrameBrightenedAndTinted)
{
    ClockVblanks(500);
    struct
    {
        bool bGreen;
        DWORD Tint;
        INT R, G, B; // the flash buffer over a black frame
    } Cases[] = {{false, 0x80484848, 0x48, 0x48, 0x48}, {true, 0x80205C20, 0x20, 0x5C, 0x20}};
    for (const auto& C : Cases)
    {
        Present(0);
        Mark();
        PSX2Render_FlashBangExploded(5.0f, C.bGreen);
        EXPECT_EQ(RI->FlashStartTime, 10.0f);
        EXPECT_EQ(RI->FlashDuration, 5.0f);
        EXPECT_EQ(TextureAreaTop, 16384 - 512) << "the cache makes room for the buffer";
        const std::vector<FEffectOp> Ops = this->Ops();
        ASSERT_FALSE(Ops.empty());
        EXPECT_EQ(Ops[0].Reg, (DWORD)GS_REG_FRAME_1);
        EXPECT_EQ(Ops[0].Value, 0x0A0401F0u);
        const std::vector<std::pair<DWORD, DWORD>> Expected = {{0x116, 0x80FFFFFF}, {0x156, 0x80FFFFFF}, {0x46, C.Tint}};
        EXPECT_EQ(Strips(Ops), Expected);
        EXPECT_EQ(LastReg(Ops, GS_REG_FRAME_1), (QWORD)RI->DrawnBase() | 8 << 16);
        EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x50002u);
        EXPECT_EQ(LastReg(Ops, GS_REG_DTHE), 0u);
        Run();
        const DWORD P = FlashPixel(100, 100);
        EXPECT_NEAR((INT)(P & 0xFF), C.R, 8);
        EXPECT_NEAR((INT)(P >> 8 & 0xFF), C.G, 8);
        EXPECT_NEAR((INT)(P >> 16 & 0xFF), C.B, 8);
    }
    // The frame doubled twice over the tint: a dark grey comes out bright
    // (less up to a step of the 16-bit buffer at each of its three writes).
    Present(0x80202020);
    PSX2Render_FlashBangExploded(5.0f, false);
    Run();
    EXPECT_NEAR((INT)(FlashPixel(10, 200) & 0xFF), 0x20 * 255 / 128 * 2 + 0x48, 24);
}

TEST_F(AfterImageTest, NoBlastWithoutADuration)
{
    for (const FLOAT Duration : {0.0f, -1.0f})
    {
        Mark();
        PSX2Render_FlashBangExploded(Duration, false);
        RI->RenderFlashBang();
        EXPECT_EQ(RI->FlashDuration, 0.0f);
        EXPECT_TRUE(Ops().empty()) << Duration;
    }
}

TEST_F(AfterImageTest, TheImageFadesAfterItsFullStrengthAndEnds)
{
    PSX2Render_FlashBangExploded(5.0f, false);
    Run();
    struct
    {
        FLOAT T;
        DWORD Alpha;
    } Cases[] = {{0.0f, 128}, {1.15f, 128}, {2.5f, 83}, {4.99f, 0}};
    for (const auto& C : Cases)
    {
        RI->FlashStartTime = Now() - C.T;
        Mark();
        RI->RenderFlashBang();
        const std::vector<FEffectOp> Ops = this->Ops();
        const std::vector<FEffectOp> Copies = Only(Ops, FEffectOp::Strip);
        ASSERT_EQ(Copies.size(), 1u) << C.T;
        EXPECT_EQ(Copies[0].Words[15], C.Alpha) << C.T;
        EXPECT_EQ(Copies[0].F(16), 512.0f);
        EXPECT_EQ(Copies[0].F(28), 8.0f * 256.0f / 512.0f);
        EXPECT_EQ(LastReg(Ops, GS_REG_TEX0_1), 0x220A13E00ull);
        EXPECT_EQ(LastReg(Ops, GS_REG_CLAMP_1), 0x3FC003FC005ull);
        EXPECT_EQ(LastReg(Ops, GS_REG_ALPHA_1), 0x44u);
        EXPECT_EQ(LastReg(Ops, GS_REG_ZBUF_1) >> 32, 0u) << "depth writes back on";
        EXPECT_EQ(LastReg(Ops, GS_REG_TEST_1), 0x50002u);
        Run();
    }
    // Past its time: nothing drawn, the effect over, the cache laid out anew.
    RI->FlashStartTime = Now() - 5.01f;
    Mark();
    RI->RenderFlashBang();
    EXPECT_TRUE(Ops().empty());
    EXPECT_EQ(RI->FlashDuration, 0.0f);
    EXPECT_EQ(TextureAreaTop, 16384);
    RI->RenderFlashBang();
    EXPECT_TRUE(Ops().empty());
}

TEST_F(AfterImageTest, APauseMovesTheEndByTheTimePaused)
{
    PSX2Render_FlashBangExploded(5.0f, false);
    const FLOAT Start = RI->FlashStartTime;
    ClockVblanks(50); // 1 s in
    PSX2Render_FlashBangPause(true);
    const FLOAT Paused = RI->FlashPauseTime;
    ClockVblanks(50);
    // A second pause keeps the first's time; while paused the fade stands.
    PSX2Render_FlashBangPause(true);
    EXPECT_EQ(RI->FlashPauseTime, Paused);
    ClockVblanks(50); // 2 s paused
    PSX2Render_FlashBangPause(false);
    EXPECT_NEAR(RI->FlashStartTime, Start + 2.0f, 1e-4f);
    EXPECT_EQ(RI->FlashPauseTime, 0.0f);
    // A resume while running moves nothing.
    PSX2Render_FlashBangPause(false);
    EXPECT_NEAR(RI->FlashStartTime, Start + 2.0f, 1e-4f);
    Run();

    ClockVblanks(199); // 6.98 s after the blast
    Mark();
    RI->RenderFlashBang();
    EXPECT_EQ(Only(Ops(), FEffectOp::Strip).size(), 1u);
    EXPECT_GT(RI->FlashDuration, 0.0f);
    ClockVblanks(2); // 7.02 s
    RI->RenderFlashBang();
    EXPECT_EQ(RI->FlashDuration, 0.0f);

    // The clock pauses without an effect too.
    PSX2Render_FlashBangPause(true);
    EXPECT_EQ(RI->bFlashPaused, 1);
    PSX2Render_FlashBangPause(false);
}

TEST_F(AfterImageTest, TheResolutionsSetUpEndsTheEffect)
{
    PSX2Render_FlashBangExploded(5.0f, true);
    PSX2Render_FlashBangPause(true);
    RI->SetRes(F.Viewport);
    EXPECT_EQ(RI->FlashDuration, 0.0f);
    EXPECT_EQ(RI->FlashStartTime, 0.0f);
    EXPECT_EQ(RI->bFlashPaused, 0);
    EXPECT_EQ(RI->FlashPauseTime, 0.0f);
}

TEST_F(AfterImageTest, GoldenScenes)
{
    struct
    {
        const char* Name;
        FLOAT T;
    } Scenes[] = {{"effect_flash_start", 0.0f}, {"effect_flash_half", 2.5f}};
    for (const auto& Scene : Scenes)
    {
        SCOPED_TRACE(Scene.Name);
        // The moment of the blast: a checker of two greys with a dark bar.
        for (INT y = 0; y < 512; y++)
            for (INT x = 0; x < 512; x++)
                PresentedPixel(x, y,
                               y >= 96 && y < 128     ? Rgb(10, 10, 60)
                               : ((x / 64 + y / 64) & 1) ? Rgb(90, 90, 90)
                                                         : Rgb(40, 50, 40));
        PSX2Render_FlashBangExploded(5.0f, false);
        Run();
        TestPicture();
        RI->FlashStartTime = Now() - Scene.T;
        RI->RenderFlashBang();
        Run();
        ExpectGolden(Scene.Name);
    }
}
} // namespace
