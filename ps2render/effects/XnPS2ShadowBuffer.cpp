/*
 * Draws a projector's pattern or casters into effect memory, blurs them and supplies the registers
 * that project the result. SetRenderTargetShadowTexture locks that memory, turns drawing towards
 * it and keeps the projector; the casters are drawn; ShadowPostProcessing then finishes the image,
 * returns to the back buffer, runs BlurShadowBuffer and unlocks. The two calls must come as a
 * pair, since the lock, RenderTargetOverride and ShadowProjector span them.
 * SetShadowBufferTextureRegs serves the later projector pass and goes by SavedProjector instead.
 */
#include "ps2render/effects/XnPS2ShadowBuffer.h"

#include "console/Gs.h"
#include "console/Kernel.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/projectors/AKvLightProjector.h"

namespace
{
constexpr QWORD ColourWithAlpha = (QWORD)1 << 34; // TEX0's TCC
constexpr QWORD NoDepthWrites = (QWORD)1 << 32;   // ZBUF's ZMSK

// The blur's taps (offset, weight), as the glow's.
constexpr INT ShadowTaps[7][3] = {{0, 16, 32}, {0, -16, 32}, {14, 8, 36}, {-14, -8, 36},
                                  {-14, 8, 36}, {14, -8, 36}, {0, 0, 32}};

// Answers null both for no projector and for one of another class, so the two queries below need
// no check of their own.
const AKvLightProjector* LightProjectorOf(const AProjector* Projector)
{
    return Projector && Projector->IsA(AKvLightProjector::StaticClass()) ? (const AKvLightProjector*)Projector
                                                                            : nullptr;
}

INT FloorOf(FLOAT F)
{
    // The cast cuts towards zero, so a negative fraction lands one too high: -2.5 becomes -2 and
    // is then lowered to -3.
    const INT I = (INT)F;
    return (FLOAT)I > F ? I - 1 : I;
}

QWORD SceneZ(const FPSX2RenderInterface& RI)
{
    // ZBUF has four bits for the format, hence the mask. The write mask bit is left clear, and
    // callers that must keep the scene's depth add NoDepthWrites.
    return RI.DepthBase | (QWORD)(RI.DepthPsm & 0xF) << 24;
}

QWORD BackBufferFrame(const FPSX2RenderInterface& RI)
{
    // FRAME counts its base in pages and its width in units of 64 pixels, so 640 becomes 10. TEX0
    // counts its base in blocks, 32 to a page, which is why page numbers are multiplied by 32
    // wherever the same memory is read as a texture.
    return RI.DrawnBase() | (QWORD)(RI.Width / 64) << 16 | (QWORD)RI.FramePsm << 24;
}

// Sets Material and writes its texture registers; answers its size.
void BindMaterial(FPSX2RenderInterface& RI, UMaterial* Material, INT& USize, INT& VSize)
{
    RI.SetMaterial(Material, nullptr, nullptr);
    SetTextureRegs(SavedTextureInfo[0], 0, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    USize = Material->MaterialUSize();
    VSize = Material->MaterialVSize();
}
} // namespace

bool ProjectorCastsShadow(const AProjector* Projector)
{
    const AKvLightProjector* Light = LightProjectorOf(Projector);
    return Light && (Light->LightFlags & AKvLightProjector::LIGHT_Shadow);
}

UTexture* ProjectorCasterTexture(const AProjector* Projector)
{
    const AKvLightProjector* Light = LightProjectorOf(Projector);
    return Light ? Light->CasterTexture : nullptr;
}

void PSX2Render_SetTextureMatrix(const FMatrix& Matrix)
{
    SavedTextureMatrix = Matrix;
}

void PSX2Render_RenderBspNodesShadow(UModel* Model, INT* Nodes, INT NumNodes)
{
    if (PSX2RenderInterface)
        PSX2RenderInterface->RenderBspNodesShadow(Model, Nodes, NumNodes);
}

void FPSX2RenderInterface::SetRenderTargetShadowTexture(AProjector* Projector)
{
    // Held until the end of ShadowPostProcessing, as the casters are drawn into this memory
    // between the two calls.
    LockShadowBuffer();
    const INT P = EffectAreaBase / 32, W = Width, H = Height;
    // A first word other than zero marks the override as active; SetShadowBufferTextureRegs then
    // takes its depth buffer from words 4 and 5.
    RenderTargetOverride[0] = (_WORD)P;
    RenderTargetOverride[1] = SCE_GS_PSMCT16S;
    RenderTargetOverride[2] = (_WORD)W;
    RenderTargetOverride[3] = (_WORD)H;
    RenderTargetOverride[4] = DepthBase;
    RenderTargetOverride[5] = DepthPsm;
    FlushDMA(0, 10);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)P | (QWORD)(W / 64) << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
    DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this) | NoDepthWrites);
    EffectScissor(0, W - 1, 0, H - 1);
    // 0x30002 passes every depth, so the strips cover the whole target. 0x50002, put back later,
    // is the scene's greater-or-equal test.
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    UMaterial* const Material = Projector ? Projector->ProjectedMaterial : nullptr;
    if (ProjectorCastsShadow(Projector))
    {
        // Mid grey where no caster lies.
        SubmitClearStrip(6, 0x80808080, W, H, 0);
        UTexture* const Caster = ProjectorCasterTexture(Projector);
        // Without a caster texture the casters are drawn black, so they still stand out against
        // the grey.
        ShadowCasterTexture = Caster ? Caster : PureBlackTexture;
    }
    else if (!Material)
        SubmitClearStrip(6, 0x80808080, W, H, 0);
    else
    {
        // The light's pattern stretched over the target.
        SubmitClearStrip(6, 0, W, H, 0);
        INT USize = 0, VSize = 0;
        BindMaterial(*this, Material, USize, VSize);
        FlushDMA(0, 2);
        // Written again so that nothing BindMaterial's registers leave in ZBUF or TEST reaches the
        // strip.
        DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this) | NoDepthWrites);
        DmaAddAD(GS_REG_TEST_1, 0x30002);
        SubmitCopyStrip(0x116, 0x80808080, USize, VSize, W, H, 0);
    }
    bShadowTargetActive = 1;
    // Kept for ShadowPostProcessing, which is given no projector.
    ShadowProjector = Projector;
    SetViewport(0, 0, W, H);
}

void FPSX2RenderInterface::ShadowPostProcessing()
{
    // The strips below need the sprite program, while the casters may have been drawn with another
    // one.
    if (CurrentProgram != VU1_PROGRAM_SPRITE)
    {
        CurrentProgram = VU1_PROGRAM_SPRITE;
        FlushDMA(1, 0);
        CurrentDeferredRenderer().AddStaticData((void*)VU1SpriteCode.Packet);
    }
    FlushDMA(0, 20);
    AProjector* const Projector = ShadowProjector;
    // Worked out now because ShadowProjector is cleared further down, and the answer is needed
    // again after the blur.
    const bool bShadow = ProjectorCastsShadow(Projector);
    UMaterial* const Material = Projector ? Projector->ProjectedMaterial : nullptr;
    const INT P = EffectAreaBase / 32, W = Width, H = Height;
    if (bShadow && Material)
    {
        // The shadow's pattern, at half brightness, over the casters.
        INT USize = 0, VSize = 0;
        BindMaterial(*this, Material, USize, VSize);
        FlushDMA(0, 3);
        DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this) | NoDepthWrites);
        DmaAddAD(GS_REG_TEST_1, 0x30002);
        // 0x44 blends by source alpha: Cd + (Cs - Cd) x As / 128. The strip's own alpha of 0x80
        // leaves an alpha from the texture unscaled.
        DmaAddAD(GS_REG_ALPHA_1, 0x44);
        SubmitCopyStrip(0x156, 0x80404040, USize, VSize, W, H, 0);
    }
    // Ends the override, so depth and frame choices made from here on are the back buffer's again.
    for (_WORD& Word : RenderTargetOverride)
        Word = 0;
    FlushDMA(0, 3);
    DmaAddAD(GS_REG_FRAME_1, BackBufferFrame(*this));
    DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this));
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    FlushDMA(1, 0);
    bShadowTargetActive = 0;
    ShadowProjector = nullptr;
    SetViewport(0, 0, W, H);
    BlurShadowBuffer();
    if (bShadow)
    {
        // The buffer at a quarter of its size at P, its green into the alpha
        // of the image at P + 70 that the projector pass multiplies by.
        FlushDMA(0, 8);
        // Four units of 64 make the 256 wide, 32-bit image. It overwrites the shadow target at P,
        // which is possible only because the blur has already read it.
        DmaAddAD(GS_REG_FRAME_1, (QWORD)P | 4 << 16);
        EffectScissor(0, 255, 0, 255);
        DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this) | NoDepthWrites);
        DmaAddAD(GS_REG_TEST_1, 0x30002);
        DmaAddAD(GS_REG_TEX0_1, (QWORD)(P + SHADOW_BUFFER_PAGES) * 32 | 8 << 14 | (QWORD)SCE_GS_PSMCT16S << 20 |
                                    (QWORD)LOG2(512) << 26 | (QWORD)LOG2(256) << 30 | ColourWithAlpha);
        DmaAddAD(GS_REG_CLAMP_1, 0x3FC007FC005ull);
        DmaAddAD(GS_REG_TEX1_1, 0x60);
        SubmitCopyStrip(0x116, 0x80808080, 512, 256, 256, 256, 0xFFFF);
        // Overwrites the buffer that the strip above has just read, so the two steps cannot change
        // places. The target is given in pages and the source in blocks.
        CopyG2A(P + SHADOW_BUFFER_PAGES, P * 32, 256, 256);
        FlushDMA(0, 4);
        DmaAddAD(GS_REG_FRAME_1, BackBufferFrame(*this));
        EffectScissor(0, W - 1, 0, H - 1);
        DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this));
        DmaAddAD(GS_REG_TEST_1, 0x50002);
    }
    SetViewport(ViewportRecord[1], ViewportRecord[2], ViewportRecord[3], ViewportRecord[4]);
    // The effect memory is given back once the buffer is made (the projector
    // pass's own lock keeps the layout).
    UnlockShadowBuffer();
}

// Reads the screen-sized target at P and writes the 512 x 256 buffer at P + 70, then puts back the
// back buffer's frame, scissor, depth and test registers. It switches no program and takes no
// lock: ShadowPostProcessing has seen to both.
void FPSX2RenderInterface::BlurShadowBuffer()
{
    const INT P = EffectAreaBase / 32, W = Width, H = Height;
    FlushDMA(0, 12);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)(P + SHADOW_BUFFER_PAGES) | 8 << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
    EffectScissor(0, 511, 0, 255);
    DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this) | NoDepthWrites);
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    // The target was written as a frame until now, so texels held in the texture cache may be
    // stale.
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    DmaAddAD(GS_REG_MIPTBP1_1, 0x0040000400004000ull);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)P * 32 | (QWORD)(W / 64) << 14 | (QWORD)SCE_GS_PSMCT16S << 20 | (QWORD)10 << 26 |
                                (QWORD)9 << 30 | ColourWithAlpha);
    DmaAddAD(GS_REG_CLAMP_1, (QWORD)(W - 1) << 14 | (QWORD)(H - 1) << 34 | 5);
    DmaAddAD(GS_REG_TEX1_1, 0x60);
    // The target at half its height, then each tap moves it towards its
    // sample by weight / 128.
    SubmitCopyStrip(0x116, 0x80808080, W, H, 512, 256, 0xFFFF);
    FlushDMA(0, 1);
    // Set after the first strip, which is drawn unblended and gives the taps a full image to work
    // on.
    DmaAddAD(GS_REG_ALPHA_1, 0x44);
    // The taps are blended one after another, so later ones weigh more: weight 32 keeps 96 / 128
    // of what was there and 36 keeps 92 / 128, leaving about 11 % of the first strip after all
    // seven. An offset of 14 becomes 21 and one of -16 becomes -24.
    for (const auto& Tap : ShadowTaps)
        SubmitCopyStrip(0x156, 0x808080 | (QWORD)(DWORD)Tap[2] << 24, W, H, 512, 256, 0xFFFF,
                        FloorOf(1.5f * (FLOAT)Tap[0]), FloorOf(1.5f * (FLOAT)Tap[1]));
    FlushDMA(0, 4);
    DmaAddAD(GS_REG_FRAME_1, BackBufferFrame(*this));
    EffectScissor(0, W - 1, 0, H - 1);
    DmaAddAD(GS_REG_ZBUF_1, SceneZ(*this));
    DmaAddAD(GS_REG_TEST_1, 0x50002);
}

INT SetShadowBufferTextureRegs(FTexItem*, INT LodK, INT PolyFlags, INT, BYTE*& Packet, ETextureRegsTarget Target)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const bool Immediate = Target == TEXREGS_Immediate;
    BYTE* const Start = Packet;
    BYTE* P = Start;
    auto Put = [&P](DWORD Reg, QWORD Value) {
        PutQword(P, Value, Reg);
        P += 16;
    };
    FlushCache(0);
    const QWORD Page = RI.EffectAreaBase / 32;
    Put(GS_REG_MIPTBP1_1, 0x0040000400004000ull);
    // Asks SavedProjector because ShadowProjector is already null once the buffer has been made.
    if (!ProjectorCastsShadow(SavedProjector))
    {
        Put(GS_REG_TEX0_1, (Page + SHADOW_BUFFER_PAGES) * 32 | 8 << 14 | (QWORD)SCE_GS_PSMCT16S << 20 |
                               (QWORD)LOG2(512) << 26 | (QWORD)LOG2(256) << 30 | ColourWithAlpha);
        Put(GS_REG_CLAMP_1, 0x3FC007FC005ull);
        Put(GS_REG_TEX1_1, 0x60 | (QWORD)(DWORD)LodK << 32);
        // The fixed factor is 48 / 128, so a light value of 128 adds 48 to the frame.
        Put(GS_REG_ALPHA_1, 0x3000000068ull);
    }
    else
    {
        Put(GS_REG_TEX0_1, (Page + SHADOW_BUFFER_PAGES) * 32 | 4 << 14 | (QWORD)LOG2(256) << 26 |
                               (QWORD)LOG2(256) << 30 | ColourWithAlpha);
        Put(GS_REG_CLAMP_1, 0x3FC003FC005ull);
        Put(GS_REG_TEX1_1, 0x60 | (QWORD)(DWORD)LodK << 32);
        // An alpha of 128 leaves the frame as it is and 64 halves it. The grey of 0x80 the target
        // is cleared to therefore casts no shadow.
        Put(GS_REG_ALPHA_1, 0x89);
    }
    Put(GS_REG_TEST_1, 0x5901A);
    const _WORD* Override = RI.RenderTargetOverride;
    const QWORD ZBase = Override[0] ? Override[4] : RI.DepthBase;
    const QWORD ZPsm = Override[0] ? Override[5] : RI.DepthPsm;
    Put(GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | NoDepthWrites);
    Put(GS_REG_DIMX, (PolyFlags & 0x1046) ? 0x0303212103032121ull : 0x1706534206174253ull);
    // The BSP shadow pass reads these scales after this call to fill its environment.
    RI.UScale = RI.VScale = 1.0f;
    if (!Immediate)
        Put(GS_REG_FRAME_1, BackBufferFrame(RI));
    // The texture registers are not the cached ones any more.
    ClearTextureRegsCache();
    // Packet is the caller's own pointer. When that is dmaPtr it must move on before the flush, or
    // the registers just written would be left out.
    Packet = P;
    const INT Written = (INT)((P - Start) / 16);
    if (Immediate)
        FlushDMA(1, 0);
    // Eight qwords for the immediate buffer and nine for a register block, which exactly fill the
    // nine base slots of the BSP register area.
    return Written;
}
