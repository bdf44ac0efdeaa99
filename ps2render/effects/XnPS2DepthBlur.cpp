// The depth blur: constant-depth layers stacked against the depth buffer
// measure how far the scene is per pixel; the measure becomes the alpha of
// a blurred quarter-size copy of the frame, which is blended back over it.
#include "console/Gs.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FullScreen.h"

namespace
{
// The heat-vision layer stack: first and last depth, layers.
INT heat_zstart = 1000, heat_zend = 61440, heat_slides = 32;

// The blur's eight taps, in sixteenths of a pixel of the quarter-size copy.
constexpr INT BlurTaps[8][2] = {{0, 40}, {0, -40}, {-40, 0}, {40, 0}, {20, 20}, {20, -20}, {-20, 20}, {-20, -20}};
} // namespace

void PSX2Render_DoDepthBlur()
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->DoDepthBlur();
}

void FPSX2RenderInterface::DoDepthBlur()
{
    if (ViewportRecord[0] != 0 || !bDepthBlurEnabled)
        return;
    const INT W = Width, H = Height;
    LockShadowBuffer();
    FlushDMA(1, 0);
    const INT Z0 = bHeatVision ? heat_zstart : 200, Z1 = bHeatVision ? heat_zend : 8000;
    const INT N = bHeatVision ? heat_slides : 16;
    const DWORD A = (DWORD)(256 / N);
    const FLOAT Step = (FLOAT)(Z1 - Z0) / (FLOAT)N;
    const QWORD P = EffectAreaBase / 32;
    const QWORD Units = (QWORD)(W / 64);
    const QWORD Decal = (QWORD)1 << 35;
    const QWORD ScreenClamp = (QWORD)(W - 1) << 14 | (QWORD)(H - 1) << 34 | 5;
    const QWORD ZTested = DepthBase | (QWORD)(DepthPsm & 0xF) << 24 | (QWORD)1 << 32;
    const QWORD Frame = DrawnBase() | Units << 16 | (QWORD)FramePsm << 24;

    // The measure: a layer adds A wherever it lies in front of the scene.
    DmaAddAD(GS_REG_FRAME_1, P | Units << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)DepthPsm << 24 | (QWORD)1 << 32);
    EffectScissor(0, W - 1, 0, H - 1);
    DmaAddAD(GS_REG_DTHE, 0);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    SubmitClearStrip(0x106, 0, W, H, 0xFFFF);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    DmaAddAD(GS_REG_FBA_1, 0);
    DmaAddAD(GS_REG_ALPHA_1, 0x8000000068ull);
    for (INT i = 0; i < N; i++)
        SubmitClearStrip(0x146, A | A << 8 | A << 16 | A << 24, W, H, (INT)((FLOAT)Z0 + (FLOAT)i * Step));

    // The measure at quarter size, halved, its green into the alpha at P.
    DmaAddAD(GS_REG_FRAME_1, (P + 70) | 4 << 16);
    EffectScissor(0, 255, 0, 255);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, P * 32 | Units << 14 | (QWORD)SCE_GS_PSMCT16S << 20 | (QWORD)TexWidthLog << 26 |
                                (QWORD)TexHeightLog << 30 | Decal);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    DmaAddAD(GS_REG_CLAMP_1, ScreenClamp);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    SubmitCopyStrip(0x116, 0x80808080, W, H, 256, 256, 0xFFFF);
    DmaAddAD(GS_REG_ALPHA_1, 0x40000000A9ull);
    SubmitClearStrip(0x146, 0x80808080, 256, 256, 0xFFFF);
    CopyG2A((INT)P, (INT)(P + 70) * 32, 256, 256);

    // The frame at quarter size beside that alpha, blurred by eight taps.
    DmaAddAD(GS_REG_FRAME_1, P | 4 << 16 | (QWORD)FramePsm << 24 | (QWORD)0xFF000000 << 32);
    EffectScissor(0, 255, 0, 255);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)DrawnBase() * 32 | Units << 14 | (QWORD)FramePsm << 20 |
                                (QWORD)TexWidthLog << 26 | (QWORD)TexHeightLog << 30 | Decal);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    DmaAddAD(GS_REG_CLAMP_1, ScreenClamp);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_ZBUF_1, ZTested);
    DmaAddAD(GS_REG_ALPHA_1, 0);
    SubmitCopyStrip(0x156, 0x80808080, W, H, 256, 256, 0);
    DmaAddAD(GS_REG_ALPHA_1, 0x2000000064ull);
    for (const auto& Tap : BlurTaps)
        SubmitCopyStrip(0x156, 0x80808080, W, H, 256, 256, 0xFFFF, Tap[0], Tap[1]);

    // Blended back over the frame by its alpha.
    DmaAddAD(GS_REG_FRAME_1, Frame);
    EffectScissor(0, W - 1, 0, H - 1);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, P * 32 | 4 << 14 | (QWORD)(TexWidthLog - 1) << 26 | (QWORD)(TexHeightLog - 1) << 30 |
                                (QWORD)1 << 34 | Decal);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    DmaAddAD(GS_REG_CLAMP_1, 0x3FC003FC005ull);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    SubmitCopyStrip(0x156, 0x80808080, 256, 256, W, H, 0xFFFF);

    DmaAddAD(GS_REG_FRAME_1, Frame);
    EffectScissor(0, W - 1, 0, H - 1);
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)(DepthPsm & 0xF) << 24);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    UnlockShadowBuffer();
}
