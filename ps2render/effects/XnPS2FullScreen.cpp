// The full-screen effect pass and what every screen effect shares: the
// sprite program's strips, the immediate sprite, the green-to-alpha copy,
// the fade, the grain, the scope overlay and the full-screen draw mode.
#include "ps2render/effects/XnPS2FullScreen.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "console/Gs.h"
#include "core/FOutputDevice.h"
#include "engine/XnViewport.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "world/XnController.h"

const char* const SfxCounterErrorText = "SFX counter error\n";

namespace
{
constexpr QWORD QOne = (QWORD)0x3F800000 << 32; // Q = 1.0 in RGBAQ's upper half
constexpr INT Overlay = 0xFFFF;                  // the overlays' depth

// Packets are arrays of DWORDs, so a float goes in by its bit pattern; a plain cast would turn it
// into an integer.
DWORD FloatBits(FLOAT F)
{
    return std::bit_cast<DWORD>(F);
}

// The GIF tag of a strip's sprites: one loop, EOP, PRIM given, packed.
void PutStripGifTag(DWORD* W, QWORD Prim, DWORD Nreg, QWORD Regs)
{
    // The mask holds PRIM to its 11 bits, so a stray high bit cannot spill into the tag's format
    // field, which stays 0 for packed.
    const QWORD Tag = 1 | (QWORD)1 << 15 | (QWORD)1 << 46 | (Prim & 0x7FF) << 47 | (QWORD)Nreg << 60;
    W[0] = (DWORD)Tag;
    W[1] = (DWORD)(Tag >> 32);
    W[2] = (DWORD)Regs;
    W[3] = (DWORD)(Regs >> 32);
}

// The common head of both strips: tag, unpack, GIF tag, colour, sizes,
// origin.
void PutStripHead(DWORD* W, DWORD Qwc, DWORD UnpackQwords, QWORD Prim, DWORD Nreg, QWORD Regs, QWORD Colour,
                  INT Width, INT Height, INT Depth)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    // Qwc leaves out this tag's own quadword. A clear strip has 1 of VIF codes, 4 of unpacked data
    // and 1 of tail, which makes 6; a copy strip unpacks two more, which makes 8. Change a strip's
    // length and both Qwc and UnpackQwords must follow.
    W[0] = 0x10000000 | Qwc;
    W[1] = W[2] = W[3] = 0;
    W[4] = 0x01000101;
    // Waits for the running microprogram and the GIF transfers to end before the unpack overwrites
    // VU1 data memory from address 0.
    W[5] = VIFCODE_FLUSHA;
    W[6] = VIFCODE_NOP;
    W[7] = 0x6C000000 | UnpackQwords << 16;
    PutStripGifTag(W + 8, Prim, Nreg, Regs);
    // Packed RGBAQ takes one channel per word. The low 32 bits of Colour are all that is read, so
    // a Q in its upper half is dropped here.
    for (INT c = 0; c < 4; c++)
        W[12 + c] = (DWORD)(Colour >> (8 * c)) & 0xFF;
    W[16] = FloatBits((FLOAT)Width);
    W[17] = FloatBits((FLOAT)Height);
    W[18] = FloatBits((FLOAT)Depth);
    // The width in 8-pixel columns, 256 / 8 = 32; integer division drops a remainder.
    W[19] = FloatBits((FLOAT)(Width / 8));
    // The origin in whole pixels, centring the target in the GS's 4096-wide space: a width of 512
    // gives 1792. The saved view offset is not added, so strips start at the target's corner,
    // while sprites placed with ScreenOriginX start at the view's.
    W[20] = FloatBits((FLOAT)(16 * (4096 - RI.TargetWidth()) / 2 / 16));
    W[21] = FloatBits((FLOAT)(16 * (4096 - RI.TargetHeight()) / 2 / 16));
    W[22] = W[23] = 0;
}

void PutStripTail(DWORD* W, DWORD Entry)
{
    // Flush, start the microprogram at Entry, then wait for it to end, so that the next packet's
    // unpack cannot overwrite data still in use.
    W[0] = 0x11000000;
    W[1] = 0x15000000 | Entry;
    W[2] = 0x10000000;
    W[3] = 0;
}

void SubmitPacket(const void* Packet, INT Bytes)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    // Callers set GS registers with DmaAddAD just before a strip and do not flush themselves, so
    // this flush has to stay ahead of queueing the strip.
    FlushDMA(1, 0);
    // The sprite code is sent when another program is current. Code that loads a different program
    // must update CurrentProgram, or the strip's entry address would run into the wrong microcode.
    if (RI.CurrentProgram != VU1_PROGRAM_SPRITE)
    {
        RI.CurrentProgram = VU1_PROGRAM_SPRITE;
        CurrentDeferredRenderer().AddStaticData((void*)VU1SpriteCode.Packet);
    }
    CurrentDeferredRenderer().AddUniqueData(Packet, Bytes, 0);
}

QWORD Rgba(INT R, INT G, INT B, INT A)
{
    return (QWORD)(DWORD)(R & 0xFF) | (QWORD)(G & 0xFF) << 8 | (QWORD)(B & 0xFF) << 16 | (QWORD)(A & 0xFF) << 24;
}

QWORD XyzAt(INT X, INT Y, INT Z)
{
    // X and Y are in sixteenths of a pixel, 16 bits each; Z fills the upper word.
    return (QWORD)(X & 0xFFFF) | (QWORD)(Y & 0xFFFF) << 16 | (QWORD)(DWORD)Z << 32;
}

QWORD UvAt(INT U, INT V)
{
    // U and V are 14-bit values in sixteenths of a texel, so 1024 texels or more wraps round.
    return (QWORD)(U & 0x3FFF) | (QWORD)(V & 0x3FFF) << 16;
}

// The grain's texture windows, in texture sizes.
struct FNoiseWindow
{
    FLOAT U0, V0, U1, V1;
};
// Windows 1 to 3 run U, V or both backwards, which mirrors the grain, so four successive frames
// get four different pictures from one texture.
constexpr FNoiseWindow NoiseWindows[4] = {
    {0.0f, 0.0f, 1.5f, 1.5f},
    {2.0f, 0.5f, 0.5f, 2.0f},
    {0.0f, 1.5f, 1.5f, 0.0f},
    {2.0f, 2.0f, 0.5f, 0.5f},
};

// Makes Texture resident and writes its registers into the immediate list;
// answers its size.
void BindEffectTexture(UTexture* Texture, INT& USize, INT& VSize)
{
    // Texture must not be null, as it is dereferenced at once; the two scope textures are tested
    // before they get here.
    FBaseTexture* Render = Texture->GetRenderInterface();
    FTexItem* Item = UploadTexture(Render, 0, 0, 0);
    SetTextureRegs(Item, 0, 0, 0, dmaPtr, 0, TEXREGS_Immediate);
    USize = Texture->USize;
    VSize = Texture->VSize;
}
} // namespace

void EffectScissor(INT X0, INT X1, INT Y0, INT Y1)
{
    // The bounds are inclusive, hence the callers' Width - 1 and Height - 1.
    DmaAddAD(GS_REG_SCISSOR_1, (QWORD)(X0 & 0x7FF) | (QWORD)(X1 & 0x7FF) << 16 | (QWORD)(Y0 & 0x7FF) << 32 |
                                   (QWORD)(Y1 & 0x7FF) << 48);
}

void ViewScissor()
{
    EffectScissor(SavedClipX0, SavedClipX1, SavedClipY0, SavedClipY1);
}

/*-----------------------------------------------------------------------------
	Strips.
-----------------------------------------------------------------------------*/

void BufferClearStripSetup(FVU1BufferClearStrip& Strip, QWORD Prim, QWORD Colour, INT Width, INT Height, INT Depth)
{
    DWORD* W = Strip.Words;
    // Three registers per sprite, read from the lowest digit up: RGBAQ, then XYZ2 for the two
    // corners.
    PutStripHead(W, 6, 4, Prim, 3, 0x551, Colour, Width, Height, Depth);
    PutStripTail(W + 24, VU1_SPRITE_CLEAR_ENTRY);
}

void BufferCopyStripSetup(FVU1BufferCopyStrip& Strip, QWORD Prim, QWORD Colour, INT SrcWidth, INT SrcHeight,
                          INT DstWidth, INT DstHeight, INT Depth, INT UOffset16, INT VOffset16)
{
    DWORD* W = Strip.Words;
    // Five registers per sprite, lowest digit first: RGBAQ, then UV and XYZ2 for each corner. UV
    // comes before XYZ2 because writing XYZ2 takes the vertex with the UV current at that moment.
    PutStripHead(W, 8, 6, Prim, 5, 0x53531, Colour, DstWidth, DstHeight, Depth);
    // The offsets arrive in sixteenths of a texel: 40 becomes 2.5.
    W[24] = FloatBits((FLOAT)UOffset16 / 16.0f);
    W[25] = FloatBits((FLOAT)VOffset16 / 16.0f);
    W[26] = W[27] = 0;
    // Source texels per 8-pixel column of the target: shrinking 512 to 256 gives 16. DstWidth must
    // not be 0.
    W[28] = FloatBits(8.0f * (FLOAT)SrcWidth / (FLOAT)DstWidth);
    W[29] = FloatBits((FLOAT)SrcHeight);
    W[30] = FloatBits(1.0f);
    W[31] = 0;
    PutStripTail(W + 32, VU1_SPRITE_COPY_ENTRY);
}

void SubmitStrip(const FVU1BufferClearStrip& Strip)
{
    SubmitPacket(&Strip, sizeof(Strip));
}

void SubmitStrip(const FVU1BufferCopyStrip& Strip)
{
    SubmitPacket(&Strip, sizeof(Strip));
}

void SubmitClearStrip(QWORD Prim, QWORD Colour, INT Width, INT Height, INT Depth)
{
    FVU1BufferClearStrip Strip;
    BufferClearStripSetup(Strip, Prim, Colour, Width, Height, Depth);
    SubmitStrip(Strip);
}

void SubmitCopyStrip(QWORD Prim, QWORD Colour, INT SrcWidth, INT SrcHeight, INT DstWidth, INT DstHeight, INT Depth,
                     INT UOffset16, INT VOffset16)
{
    FVU1BufferCopyStrip Strip;
    BufferCopyStripSetup(Strip, Prim, Colour, SrcWidth, SrcHeight, DstWidth, DstHeight, Depth, UOffset16, VOffset16);
    SubmitStrip(Strip);
}

INT ScreenOriginX()
{
    // In sixteenths of a pixel and including the view's offset: a 512-wide target with the view at
    // 0 gives 28672, which is pixel 1792.
    return 16 * SavedViewX + 16 * (4096 - PSX2RenderInterface->TargetWidth()) / 2;
}

INT ScreenOriginY()
{
    return 16 * SavedViewY + 16 * (4096 - PSX2RenderInterface->TargetHeight()) / 2;
}

INT PixelOriginX()
{
    // In whole pixels and without the view's offset, unlike ScreenOriginX.
    return (4096 - PSX2RenderInterface->TargetWidth()) / 2;
}

INT PixelOriginY()
{
    return (4096 - PSX2RenderInterface->TargetHeight()) / 2;
}

INT LOG2(INT N)
{
    // Finds the smallest exponent whose power of two is at least N: 256 gives 8 and 300 gives 9.
    // Anything up to 2 gives 1, and above 1024 the value is logged and 11 returned.
    for (INT Exp = 1; Exp <= 10; Exp++)
        if (N < (1 << Exp) + 1)
            return Exp;
    GLog->Logf("log2: Unknown Value %d", N);
    return 11;
}

/*-----------------------------------------------------------------------------
	Immediate sprites, the green-to-alpha copy, the fade.
-----------------------------------------------------------------------------*/

void DrawTexturedSpriteUV(INT X, INT Y, INT W, INT H, INT R, INT G, INT B, INT A, INT U0, INT V0, INT U1, INT V1,
                          bool bKeepTest)
{
    FlushDMA(0, 16);
    if (!bKeepTest)
        DmaAddAD(GS_REG_TEST_1, 0x30002);
    const INT Ox = ScreenOriginX(), Oy = ScreenOriginY();
    DmaAddAD(GS_REG_PRIM, 0x156);
    DmaAddAD(GS_REG_RGBAQ, Rgba(R, G, B, A) | QOne);
    // The added 8 is half a texel, so sampling starts at a texel's centre. The second XYZ2 write
    // completes the sprite, so colour and UV have to be set before it.
    DmaAddAD(GS_REG_UV, UvAt(16 * U0 + 8, 16 * V0 + 8));
    DmaAddAD(GS_REG_XYZ2, XyzAt(Ox + 16 * X, Oy + 16 * Y, Overlay));
    DmaAddAD(GS_REG_UV, UvAt(16 * U1 + 8, 16 * V1 + 8));
    DmaAddAD(GS_REG_XYZ2, XyzAt(Ox + 16 * (X + W), Oy + 16 * (Y + H), Overlay));
}

// Views both 32-bit buffers as 16-bit ones of twice the width. In that view a group of pixels has
// its low halves (red, green) in one 8-pixel column and its high halves (blue, alpha) in the next,
// so copying each low column onto the high one beside it moves green into alpha and red into blue.
// DstFrameBase counts pages but SrcTextureBase counts blocks, 32 to the page. The frame, scissor,
// test and texture registers are left changed, so the caller sets its own again.
void CopyG2A(INT DstFrameBase, INT SrcTextureBase, INT Width, INT Height)
{
    const QWORD Units = (QWORD)(Width >> 5);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)DstFrameBase | Units << 16 | (QWORD)SCE_GS_PSMCT16 << 24);
    EffectScissor(0, 2 * Width - 1, 0, Height - 1);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_ALPHA_1, 0x80000000AAull);
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)SrcTextureBase | Units << 14 | 0xE24200000ull);
    DmaAddAD(GS_REG_CLAMP_1, (QWORD)Height << 34 | (QWORD)(2 * Width - 1) << 14 | 5);
    DmaAddAD(GS_REG_FBA_1, 0);
    // A 16-bit texel's top bit expands to alpha 0 or 0x80, and with FBA at 0 it is written back as
    // the same bit, so green's highest bit survives the copy.
    DmaAddAD(GS_REG_TEXA, 0x8000000000ull);
    DmaAddAD(GS_REG_TEX1_1, 1);
    FlushDMA(1, 0);
    SubmitClearStrip(0x106, 0x80000000, Width, Height, 0);
    FlushDMA(0, 2);
    DmaAddAD(GS_REG_PRIM, 0x116);
    DmaAddAD(GS_REG_RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80) | (QWORD)0x0000FFFF << 32);
    const INT Ox = ScreenOriginX(), Oy = ScreenOriginY();
    // Pass i copies the 8 pixels at x = 16i to x = 16i + 8. A Width of 256 takes 32 passes across
    // the 512 pixels of the 16-bit view.
    for (INT i = 0; i < Width / 8; i++)
    {
        FlushDMA(0, 4);
        DmaAddAD(GS_REG_UV, UvAt(256 * i + 8, 8));
        DmaAddAD(GS_REG_XYZ2, XyzAt(Ox + 256 * i + 128, Oy, Overlay));
        DmaAddAD(GS_REG_UV, UvAt(256 * i + 136, 16 * Height + 8));
        DmaAddAD(GS_REG_XYZ2, XyzAt(Ox + 256 * i + 256, Oy + 16 * Height, Overlay));
    }
}

void PSX2Render_DoFade(FColor Colour)
{
    if (!PSX2RenderInterface)
        return;
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const QWORD ZBuf = RI.DepthBase | (QWORD)(RI.DepthPsm & 0xF) << 24;
    FlushDMA(0, 10);
    // Depth writes are masked, so the fade covers the picture and leaves the scene's depth as it
    // was. The mask is lifted at the end, while TEST_1 and ALPHA_1 keep the fade's values.
    DmaAddAD(GS_REG_ZBUF_1, ZBuf | (QWORD)1 << 32);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    // Colour.A serves directly as GS alpha, where 128 already hides the frame completely.
    SubmitClearStrip(0x46, Rgba(Colour.R, Colour.G, Colour.B, Colour.A) | QOne, RI.Width, RI.Height, 0);
    FlushDMA(0, 1);
    DmaAddAD(GS_REG_ZBUF_1, ZBuf);
}

/*-----------------------------------------------------------------------------
	The grain, the scope overlay, the pass.
-----------------------------------------------------------------------------*/

void DrawNoiseGrain(INT& Frame)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    INT USize = 0, VSize = 0;
    BindEffectTexture(RI.NoiseTexture, USize, VSize);
    // Both wrap modes are 0, repeat, so coordinates beyond the texture's edge wrap round.
    DmaAddAD(GS_REG_CLAMP_1, (QWORD)(USize - 1) << 14 | (QWORD)(VSize - 1) << 34);
    // The counter moves on before it is used: 0 draws window 1, and 3 returns to window 0. Frame
    // belongs to the caller and must stay within 0..3, as it indexes the table.
    Frame = Frame + 1 == 4 ? 0 : Frame + 1;
    // Multiplies the frame by the texture's alpha, with 128 leaving it unchanged; the texture's
    // colour plays no part.
    DmaAddAD(GS_REG_ALPHA_1, 0x8000000089ull);
    const FNoiseWindow& Window = NoiseWindows[Frame];
    const INT UA = (INT)(Window.U0 * (FLOAT)USize), VA = (INT)(Window.V0 * (FLOAT)VSize);
    const INT UB = (INT)(Window.U1 * (FLOAT)USize), VB = (INT)(Window.V1 * (FLOAT)VSize);
    FlushDMA(0, 16);
    const INT Ox = ScreenOriginX(), Oy = ScreenOriginY();
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    DmaAddAD(GS_REG_PRIM, 0x156);
    DmaAddAD(GS_REG_RGBAQ, Rgba(0x80, 0x80, 0x80, 0x80) | QOne);
    DmaAddAD(GS_REG_UV, UvAt(UA, VA));
    DmaAddAD(GS_REG_XYZ2, XyzAt(Ox, Oy, Overlay));
    DmaAddAD(GS_REG_UV, UvAt(UB, VB));
    DmaAddAD(GS_REG_XYZ2, XyzAt(Ox + 16 * RI.Width, Oy + 16 * RI.Height, Overlay));
}

void FPSX2RenderInterface::DrawScopeOverlay()
{
    FlushDMA(1, 0);
    INT USize = 0, VSize = 0;
    BindEffectTexture(ScopeMaskTexture, USize, VSize);
    // The mask scales the frame by its alpha first and the second texture is added afterwards, so
    // the mask does not darken what is added.
    DmaAddAD(GS_REG_ALPHA_1, 0x8000000089ull);
    DrawTexturedSpriteUV(0, 0, Width, Height, 128, 128, 128, 128, 0, 0, USize, VSize, false);
    if (!ScopeAddTexture)
        return;
    BindEffectTexture(ScopeAddTexture, USize, VSize);
    DmaAddAD(GS_REG_ALPHA_1, 0x8000000068ull);
    DrawTexturedSpriteUV(0, 0, Width, Height, 128, 128, 128, 128, 0, 0, USize, VSize, false);
}

void FPSX2RenderInterface::HandleFullScreenEffects(FSceneNode*, INT, INT)
{
    // The order is the layering: grain goes over the night vision picture, and the scope overlay
    // goes over both.
    if (bNightVision)
        RenderFullScreenNightVision();
    if (bHeatVision)
        DrawNoiseGrain(NoiseFrame);
    if (bScopeOverlay && ScopeMaskTexture)
        DrawScopeOverlay();
}

void PSX2Render_HandleFullScreenEffects(FSceneNode* SceneNode, INT A, INT B)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->HandleFullScreenEffects(SceneNode, A, B);
}

void PSX2Render_SetScopeBlurMask(UTexture* Texture)
{
    // The pointer is kept for later frames, so the texture must stay alive while it is set. Null
    // turns the whole overlay off.
    if (PSX2RenderInterface)
        PSX2RenderInterface->ScopeMaskTexture = Texture;
}

void PSX2Render_SetScopeBlurAdd(UTexture* Texture)
{
    // Null here drops just the added layer; the mask is still drawn.
    if (PSX2RenderInterface)
        PSX2RenderInterface->ScopeAddTexture = Texture;
}

/*-----------------------------------------------------------------------------
	The full-screen draw mode.
-----------------------------------------------------------------------------*/

namespace
{
// The 16 view words after the saved view rectangle, in PushData's order.
struct FViewWords
{
    // Push and pop both go through these pointers, so the order of saving and restoring cannot
    // drift apart. PushData holds the view rectangle in 0..3, the floats in 4..12 and the integers
    // in 13..19.
    FLOAT* Floats[9];
    INT* Ints[7];
};
FViewWords ViewWordsOf(FPSX2RenderInterface& RI)
{
    return {{&RI.ViewSize[0], &RI.ViewSize[1], &RI.ViewHalf[0], &RI.ViewHalf[1], &RI.ViewHalfPlus[0],
             &RI.ViewHalfPlus[1], &RI.ViewOrigin[0], &RI.ViewOrigin[1], &RI.ProjectionScale},
            {&RI.ViewportRecord[0], &RI.ViewportRecord[1], &RI.ViewportRecord[2], &RI.ViewportRecord[3],
             &RI.ViewportRecord[4], &RI.ViewportRecord[5], &RI.ViewportRecord[6]}};
}
} // namespace

void FPSX2RenderInterface::PushFullScreenDrawMode()
{
    const FViewWords Words = ViewWordsOf(*this);
    // The outermost push alone saves; a nested one would otherwise store the full-screen values
    // over the real view.
    if (g_pushCount == 0)
    {
        INT* Saved[4] = {&SavedViewX, &SavedViewY, &SavedViewW, &SavedViewH};
        for (INT i = 0; i < 4; i++)
            PushData[i] = (DWORD)*Saved[i];
        for (INT i = 0; i < 9; i++)
            PushData[4 + i] = FloatBits(*Words.Floats[i]);
        for (INT i = 0; i < 7; i++)
            PushData[13 + i] = (DWORD)*Words.Ints[i];
    }
    SavedViewX = SavedViewY = 0;
    SavedViewW = Width;
    SavedViewH = Height;
    ViewSize[0] = (FLOAT)Width;
    ViewSize[1] = (FLOAT)Height;
    for (INT i = 0; i < 2; i++)
    {
        ViewHalf[i] = 0.5f * ViewSize[i];
        ViewHalfPlus[i] = 0.5f * (ViewSize[i] + 1.000001f);
        ViewOrigin[i] = 0.0f;
    }
    FLOAT Fov = LockedViewport && LockedViewport->Actor ? LockedViewport->Actor->FieldOfView : 90.0f;
    // Written as a negated range test so that a NaN also falls back to 90, as do 0 and 180, which
    // give no usable scale.
    if (!(Fov > 0.0f && Fov < 180.0f))
        Fov = 90.0f;
    // Fov * PI / 360 is half the angle in radians: 90 degrees at a width of 640 gives 320 /
    // tan(45) = 320.
    ProjectionScale = 0.5f * (FLOAT)Width / std::tan(Fov * PI / 360.0f);
    const INT Record[7] = {0, 0, 0, Width, Height, 10, 9};
    for (INT i = 0; i < 7; i++)
        ViewportRecord[i] = Record[i];
    // The saved clip rectangle is left alone here, which is what lets the last pop bring the
    // scissor back with ViewScissor.
    EffectScissor(0, Width - 1, 0, Height - 1);
    g_pushCount++;
}

void FPSX2RenderInterface::PopFullScreenDrawMode()
{
    // An unbalanced pop leaves the count at 0, so the next push saves again.
    if (g_pushCount <= 0 || --g_pushCount != 0)
        return;
    // Reached by the pop that brings the count to 0; inner pops just count down and leave
    // full-screen mode in force.
    const FViewWords Words = ViewWordsOf(*this);
    INT* Saved[4] = {&SavedViewX, &SavedViewY, &SavedViewW, &SavedViewH};
    for (INT i = 0; i < 4; i++)
        *Saved[i] = (INT)PushData[i];
    for (INT i = 0; i < 9; i++)
        *Words.Floats[i] = std::bit_cast<FLOAT>(PushData[4 + i]);
    for (INT i = 0; i < 7; i++)
        *Words.Ints[i] = (INT)PushData[13 + i];
    ViewScissor();
}
