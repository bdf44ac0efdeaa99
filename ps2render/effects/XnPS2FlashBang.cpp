/*
 * Freezes the last presented frame into an off-screen buffer and blends it over later frames with
 * a falling alpha. PSX2Render_FlashBangExploded starts the clock, has the texture cache laid out
 * again and then captures; RenderFlashBang reads the same clock and, when the time is up, zeroes
 * the duration and redoes the layout. A duration of 0 means that no effect runs. Both GS passes
 * mask depth writes while they draw and unmask them afterwards.
 */
#include "ps2render/effects/XnPS2FlashBang.h"

#include "console/Gs.h"
#include "core/XnPSX2.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FullScreen.h"

namespace
{
// With colour only, a pixel's alpha is the vertex alpha, so RenderFlashBang can fade the whole
// picture through one number.
constexpr QWORD FlashModulate = 0; // TEX0's function: modulate, colour only
constexpr INT FlashSize = 256;

// The cache emptied and laid out again for the flash buffer's new state.
void RelayoutForFlash(const FPSX2RenderInterface& RI)
{
    RemoveAllTextureCache();
    ResetTextureAddress(RI.SfxCounter != 0);
}
} // namespace

void PSX2Render_FlashBangExploded(FLOAT Duration, bool bGreenTint)
{
    if (!PSX2RenderInterface || !(Duration > 0.0f))
        return;
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    RI.FlashStartTime = (FLOAT)appSeconds();
    RI.FlashDuration = Duration;
    // This must come before the capture, which overwrites the flash buffer's memory.
    RelayoutForFlash(RI);
    RI.CaptureScreenToFlashBuffer(bGreenTint);
}

void PSX2Render_FlashBangPause(bool bPause)
{
    if (!PSX2RenderInterface)
        return;
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    if (bPause == (RI.bFlashPaused != 0))
        return;
    if (bPause)
    {
        RI.bFlashPaused = 1;
        RI.FlashPauseTime = (FLOAT)appSeconds();
    }
    else
    {
        RI.bFlashPaused = 0;
        // Paused at 12 s with a start of 10 and resumed at 15, the start becomes 13, so the
        // elapsed time is still 2 s.
        RI.FlashStartTime += (FLOAT)appSeconds() - RI.FlashPauseTime;
        RI.FlashPauseTime = 0.0f;
    }
}

void FPSX2RenderInterface::CaptureScreenToFlashBuffer(bool bGreenTint)
{
    const QWORD ZBuf = DepthBase | (QWORD)DepthPsm << 24;
    FlushDMA(0, 20);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)FLASH_BUFFER_PAGE | (QWORD)(FlashSize / 64) << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
    DmaAddAD(GS_REG_ZBUF_1, ZBuf | (QWORD)1 << 32);
    EffectScissor(0, FlashSize - 1, 0, FlashSize - 1);
    DmaAddAD(GS_REG_DTHE, 1);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    // The last presented frame, read from the displayed buffer.
    DmaAddAD(GS_REG_TEX0_1, (QWORD)FrontBase * 32 | (QWORD)(Width / 64) << 14 | (QWORD)DisplayPsm << 20 |
                                (QWORD)TexWidthLog << 26 | (QWORD)TexHeightLog << 30 | FlashModulate);
    DmaAddAD(GS_REG_CLAMP_1, (QWORD)(Width - 1) << 14 | (QWORD)(Height - 1) << 34 | 5);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    // Modulated by 255 / 128: the picture doubled, then added once more.
    SubmitCopyStrip(0x116, 0x80FFFFFF, Width, Height, FlashSize, FlashSize, 0xFFFF);
    // Adds source to destination at full weight and stays in force for the tint: a channel of 40
    // becomes about 80, then 160, then 232 with the plain tint's 0x48.
    DmaAddAD(GS_REG_ALPHA_1, 0x8000000068ull);
    SubmitCopyStrip(0x156, 0x80FFFFFF, Width, Height, FlashSize, FlashSize, 0xFFFF);
    // The tint added over it.
    SubmitClearStrip(0x46, bGreenTint ? 0x80205C20 : 0x80484848, FlashSize, FlashSize, 0xFFFF);
    FlushDMA(0, 6);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)DrawnBase() | (QWORD)(Width / 64) << 16 | (QWORD)FramePsm << 24);
    DmaAddAD(GS_REG_ZBUF_1, ZBuf);
    ViewScissor();
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    DmaAddAD(GS_REG_DTHE, 0);
}

void FPSX2RenderInterface::RenderFlashBang()
{
    if (!(FlashDuration > 0.0f))
        return;
    // While paused, the pause time stands in for the present, so the fade holds still and cannot
    // expire.
    const FLOAT Elapsed = (bFlashPaused ? FlashPauseTime : (FLOAT)appSeconds()) - FlashStartTime;
    if (!bFlashPaused && Elapsed > FlashDuration)
    {
        FlashStartTime = FlashDuration = 0.0f;
        RelayoutForFlash(*this);
        return;
    }
    // Full strength for the first 3/13 of the time, then a linear fade.
    FLOAT Strength = 1.3f * (1.0f - Elapsed / FlashDuration);
    if (Strength > 1.0f)
        Strength = 1.0f;
    // Halfway through, 1.3 * 0.5 = 0.65 gives alpha 83, where 128 hides the frame completely. The
    // test keeps a negative strength out of the unsigned conversion.
    const DWORD Alpha = Strength > 0.0f ? (DWORD)(128.0f * Strength) : 0;
    const QWORD ZBuf = DepthBase | (QWORD)DepthPsm << 24;
    FlushDMA(0, 10);
    DmaAddAD(GS_REG_ZBUF_1, ZBuf | (QWORD)1 << 32);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)FLASH_BUFFER_BLOCK | (QWORD)(FlashSize / 64) << 14 | (QWORD)SCE_GS_PSMCT16S << 20 |
                                (QWORD)LOG2(FlashSize) << 26 | (QWORD)LOG2(FlashSize) << 30 | FlashModulate);
    DmaAddAD(GS_REG_CLAMP_1, 0x3FC003FC005ull);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    SubmitCopyStrip(0x156, 0x808080 | (QWORD)Alpha << 24, FlashSize, FlashSize, Width, Height, 0xFFFF);
    FlushDMA(0, 2);
    DmaAddAD(GS_REG_ZBUF_1, ZBuf);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
}

void FPSX2RenderInterface::ResetEffects()
{
    // The bullet hole slots keep their contents; a count of 0 is enough to stop them being drawn.
    FlashStartTime = FlashDuration = FlashPauseTime = 0.0f;
    bFlashPaused = 0;
    BulletHoleCount = BulletHoleNext = 0;
}
