// The vision modes on the device: the heat-vision proxy's calls (declared
// beside the proxy in render/PSX2RenderHeat.h), which set the interface's
// heat state and bind the heat reference material and without a device do
// nothing, and the night-vision pass over the finished frame.
#include "console/Gs.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/PSX2RenderHeat.h"

void PSX2Render_SetHeatTableActive(bool bActive)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->bHeatTableActive = bActive;
}

void PSX2Render_SetHeatIntensity(INT Intensity)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->HeatIntensity = (BYTE)Intensity;
}

INT PSX2Render_SetHeatReferenceMaterial(UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial)
{
    FPSX2RenderInterface* RI = PSX2RenderInterface;
    if (!RI)
        return 0;
    return RI->SetMaterial(Material ? Material : RI->HeatReferenceTexture, ErrorString, ErrorMaterial);
}

/*-----------------------------------------------------------------------------
	Night vision.
-----------------------------------------------------------------------------*/

void FPSX2RenderInterface::RenderFullScreenNightVision()
{
    FlushDMA(1, 0);
    LockShadowBuffer();
    const QWORD Units = (QWORD)(Width / 64);
    const QWORD Frame = DrawnBase() | Units << 16 | (QWORD)FramePsm << 24;
    const QWORD Texture = Units << 14 | (QWORD)FramePsm << 20 | (QWORD)TexWidthLog << 26 | (QWORD)TexHeightLog << 30;
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)DepthPsm << 24 | (QWORD)1 << 32);
    // The frame copied into the scratch image.
    DmaAddAD(GS_REG_FRAME_1, EffectAreaBase / 32 | Units << 16 | (QWORD)FramePsm << 24);
    ViewScissor();
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)DrawnBase() * 32 | Texture | (QWORD)1 << 35);
    DmaAddAD(GS_REG_CLAMP_1, (QWORD)(Width - 1) << 14 | 5 | (QWORD)(Height - 1) << 34);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    SubmitCopyStrip(0x116, 0x80808080, Width, Height, Width, Height, 0);
    // Green gains the copy twice at half weight.
    DmaAddAD(GS_REG_FRAME_1, Frame | (QWORD)0xFFFF00FF << 32);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, EffectAreaBase | Texture);
    DmaAddAD(GS_REG_ALPHA_1, 0x4000000068ull);
    SubmitCopyStrip(0x156, 0x80808080, Width, Height, Width, Height, 0);
    SubmitCopyStrip(0x156, 0x80808080, Width, Height, Width, Height, 0);
    // Red and blue are halved.
    DmaAddAD(GS_REG_FRAME_1, Frame | (QWORD)0xFF00FF00 << 32);
    DmaAddAD(GS_REG_ALPHA_1, 0x40000000A9ull);
    SubmitCopyStrip(0x156, 0x80808080, Width, Height, Width, Height, 0);
    DmaAddAD(GS_REG_FRAME_1, Frame);
    ViewScissor();
    DrawNoiseGrain(NightNoiseFrame);
    DmaAddAD(GS_REG_FRAME_1, Frame);
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)DepthPsm << 24);
    UnlockShadowBuffer();
}
