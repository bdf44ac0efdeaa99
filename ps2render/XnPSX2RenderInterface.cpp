/*
 * Turns the engine's render calls into GS register writes and VIF1 chains, drawing in a 32-bit
 * back buffer that is copied to a 16-bit displayed one. After Init, the first Lock sets the video
 * mode; a frame then runs from Lock through state setters and draws to Present. Many setters only
 * store what later draws read. Two deferred renderers alternate: WhichDeferredRenderer names the
 * one being filled, and NeedToInitializeDeferredRenderer makes the next Lock start it afresh.
 * Effect memory is counted in SfxCounter, which must be back at zero by Present.
 */
#include "ps2render/XnPSX2RenderInterface.h"

#include "materials/XnTexture.h"

#include <algorithm>
#include <cmath>

#include "console/Addr32.h"
#include "console/Clock.h"
#include "console/Dma.h"
#include "console/Fatal.h"
#include "console/Gs.h"
#include "console/Kernel.h"
#include "core/XnObj.h"
#include "engine/XnViewport.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2Present.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnVU1Env.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/effects/XnPS2Glow.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "render/XnRenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "world/XnController.h"

// An optional hook answering where a viewport's glow chain is kept. While it is null, or answers
// null, Lock builds no chain for the viewport.
void** (*GPSX2ViewportGlowBuffer)(UViewport* Viewport) = nullptr;

FPSX2RenderInterface* PSX2RenderInterface = nullptr;

namespace
{
// The GS dither matrix. It takes effect only while DTHE is 1, which here is during the copy to the
// 16-bit front buffer.
constexpr QWORD DimxFrame = 0x7340241751620635ull;

enum
{
    REG_PRIM = 0x00,
    REG_RGBAQ = 0x01,
    REG_UV = 0x03,
    REG_XYZF2 = 0x04,
    REG_XYZ2 = 0x05,
    REG_TEX0_1 = 0x06,
    REG_CLAMP_1 = 0x08,
    REG_TEX1_1 = 0x14,
    REG_XYOFFSET_1 = 0x18,
    REG_PRMODECONT = 0x1A,
    REG_TEXA = 0x3B,
    REG_SCISSOR_1 = 0x40,
    REG_ALPHA_1 = 0x42,
    REG_DIMX = 0x44,
    REG_DTHE = 0x45,
    REG_COLCLAMP = 0x46,
    REG_TEST_1 = 0x47,
    REG_PABE = 0x49,
    REG_FBA_1 = 0x4A,
    REG_FRAME_1 = 0x4C,
    REG_ZBUF_1 = 0x4E,
};

// Packs a FRAME register: Base counts 8192-byte pages, the width is stored in units of 64 pixels
// (512 gives 8), and a bit set in Mask protects that bit of the pixel from writing.
QWORD FrameReg(DWORD Base, INT Width, DWORD Psm, DWORD Mask = 0)
{
    return Base | (QWORD)(Width / 64) << 16 | (QWORD)Psm << 24 | (QWORD)Mask << 32;
}

QWORD Rgbaq(DWORD R, DWORD G, DWORD B, DWORD A, DWORD Q = 0)
{
    return R | G << 8 | B << 16 | (QWORD)A << 24 | (QWORD)Q << 32;
}

// X and Y are in sixteenths of a pixel and are cut to 16 bits, so a carry out of X cannot spill
// into Y.
QWORD Xyz(DWORD X, DWORD Y, DWORD Z = 0)
{
    return (X & 0xFFFF) | (QWORD)(Y & 0xFFFF) << 16 | (QWORD)Z << 32;
}

INT ViewportType(UViewport* Viewport)
{
    return GPSX2ViewportType ? GPSX2ViewportType(Viewport) : 0;
}

// The texture cache's layout changes with the effect-memory level; every
// texture is uploaded again afterwards.
void RelayTextureCache(bool ForEffects)
{
    // The slots are freed before the table is laid out again, so that no cache id keeps pointing
    // at a slot of the old layout.
    RemoveAllTextureCache();
    ResetTextureAddress(ForEffects);
}
} // namespace

namespace
{
// The effect textures: member, name, clamped in both axes.
struct FEffectTexture
{
    UTexture* FPSX2RenderInterface::*Member;
    const char* Name;
    bool bClamped;
};
constexpr FEffectTexture EffectTextures[] = {
    {&FPSX2RenderInterface::NoiseTexture, "noise_in_alpha", false},
    {&FPSX2RenderInterface::WhiteTexture, "White", false},
    {&FPSX2RenderInterface::HeatReferenceTexture, "colorful_2d_4", true},
    {&FPSX2RenderInterface::ActorHeatTexture, "actor_heat_map", true},
    {&FPSX2RenderInterface::HandHeatTexture, "HandHeatTex", true},
    {&FPSX2RenderInterface::BulletTraceTexture, "bullet_trace", false},
    {&FPSX2RenderInterface::PureWhiteTexture, "pure_white", false},
    {&FPSX2RenderInterface::PureBlackTexture, "pure_black", false},
};
} // namespace

void FPSX2RenderInterface::LoadEffectTextures()
{
    for (const FEffectTexture& Effect : EffectTextures)
    {
        char Path[64];
        // Path takes the ten-character prefix, the name and the terminator, so a name added to the
        // table may have at most 53 characters.
        appSprintf(Path, "VODazudod.%s", Effect.Name);
        UTexture* Texture =
            Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, Path, nullptr, 2, nullptr));
        if (!Texture)
            appErrorf("UD3DRenderDevice::HandleFullScreenEffects->StaticFindObject(VODazudod.Misc.%s) failed.",
                      Effect.Name);
        Texture->SetFlags(OF_Native);
        if (Texture->Palette)
            Texture->Palette->SetFlags(OF_Native);
        if (Effect.bClamped)
        {
            // The clamp range is the texture's full size, so coordinates past an edge repeat the
            // edge texels instead of wrapping round.
            Texture->UClampMode = Texture->VClampMode = 1;
            Texture->UClamp = Texture->USize;
            Texture->VClamp = Texture->VSize;
        }
        this->*Effect.Member = Texture;
    }
}

INT FPSX2RenderInterface::Init()
{
    ResetDeviceFrameState();
    // A null viewport is what makes the first Lock call SetRes.
    LockedViewport = nullptr;
    INT& Blank = G_IntcHandler[INTC_HANDLER_RenderVblank];
    Blank = AddIntcHandler(INTC_VBLANK_S, VSyncHandler, 0);
    EnableIntc(INTC_VBLANK_S);
    ResetDmaBuffer();
    InitVU1StaticMeshEnv();
    SetEnvDepthScale(SCALEZ);
    LoadEffectTextures();
    for (INT& R : RandomTable)
        R = appRand();
    RandomCursor = 0;
    return 1;
}

_WORD FPSX2RenderInterface::DrawnBase() const
{
    // SetRes starts frameCount at 1, which selects the back buffer; an even count would draw
    // straight into the displayed one.
    return (frameCount & 1) ? BackBase : FrontBase;
}

void FPSX2RenderInterface::LockShadowBuffer()
{
    // Calls nest: only the step from 0 to 1 changes the layout, and only the matching step back to
    // 0 in UnlockShadowBuffer restores it. Inner pairs cost no texture uploads.
    if (SfxCounter++ == 0)
        RelayTextureCache(true);
}

void FPSX2RenderInterface::UnlockShadowBuffer()
{
    if (SfxCounter <= 0)
        ConsoleFatalf("%s", SfxCounterErrorText);
    if (--SfxCounter == 0)
        RelayTextureCache(false);
}

void PSX2Render_LockShadowBuffer()
{
    PSX2RenderInterface->LockShadowBuffer();
}

void PSX2Render_UnlockShadowBuffer()
{
    PSX2RenderInterface->UnlockShadowBuffer();
}

INT FPSX2RenderInterface::SetRes(UViewport* Viewport)
{
    frameCount = 1;
    Interlace = 1;
    Width = Height = 512;
    TexWidthLog = TexHeightLog = 9;

    const INT Type = ViewportType(Viewport);
    Viewport->ScreenOffsetX = 0;
    Viewport->ScreenOffsetY = Type == 2 ? 256 : 0;
    Viewport->SizeX = 512;
    Viewport->SizeY = Type == 0 ? 512 : 256;

    FramePsm = SCE_GS_PSMCT32;
    DisplayPsm = SCE_GS_PSMCT16S;
    DepthPsm = SCE_GS_PSMZ16S;
    FrontBase = 0;
    // Bases are in 8192-byte pages. The 16-bit front buffer takes 512 * 512 / 4096 = 64 pages and
    // the 32-bit back buffer 512 * 512 / 2048 = 128, so the back buffer starts at 64 and the depth
    // buffer at 192.
    BackBase = (_WORD)(FrontBase + Width * Height / 4096);
    DepthBase = (_WORD)(BackBase + Width * Height / 2048);
    ClearOnLock = 1;

    // Setting the count to 1 and unlocking once forces the normal texture layout whatever the
    // count was before, and leaves it at 0.
    SfxCounter = 1;
    UnlockShadowBuffer();

    sceGsResetPath();
    sceDmaReset(1);
    sceGsResetGraph(0, (short)Interlace, 3, 1);

    INT& DmaEnd = G_IntcHandler[INTC_HANDLER_DmaEnd];
    // A repeated SetRes takes out the handler it installed earlier, so that the channel never has
    // two from here.
    if (DmaEnd != -1)
        RemoveDmacHandler(DMA_CHANNEL_VIF1, DmaEnd);
    DmaEnd = AddDmacHandler(DMA_CHANNEL_VIF1, DmaHandler, 0);
    EnableDmac(DMA_CHANNEL_VIF1);

    // The static-mesh program goes up directly.
    CurrentProgram = VU1_PROGRAM_STATIC_MESH;
    DmaPutReg(D1_QWC, 0);
    DmaPutReg(D1_TADR, PtrToAddr32(VU1StaticMeshCode.Packet));
    DmaPutReg(D_STAT, 2);
    // DMA reads main memory and not the data cache, so the cache is written back before the
    // transfer starts.
    FlushCache(0);
    DmaPutReg(D1_CHCR, 0x145);
    sceGsSyncPath(0, 0);

    WhichDeferredRenderer = 0;
    NeedToInitializeDeferredRenderer = 1;

    for (INT i = 0; i < 256; i++)
    {
        // Swaps bits 3 and 4 of the index, the order in which the GS keeps a 256-colour palette: 8
        // goes to 16, 16 to 8, and 24 stays. The swap undoes itself, so the ramp's entry for index
        // n, stored at ClutIndex[n], has alpha n.
        ClutIndex[i] = (BYTE)((i & 0xE7) + ((i & 0x10) >> 1) + ((i & 0x08) << 1));
        AlphaRamp[i] = (DWORD)ClutIndex[i] << 24;
    }
    // The GS's whole 4 MB in blocks of 256 bytes.
    GsMemoryLimit = 16384;
    RenderTargetOverride[0] = RenderTargetOverride[1] = 0;
    RenderTargetOverride[2] = (_WORD)Width;
    RenderTargetOverride[3] = (_WORD)Height;

    GsPutPrivReg(GS_PMODE, GsPMODE(1, 1, 0, 1, 1, 0, 0x7F));
    GsPutPrivReg(GS_SMODE2, GsSMODE2(1, 0, 0));
    // The horizontal magnification is stored less one: (2559 + 512) / 512 - 1 = 4, so each pixel
    // lasts 5 clocks and 512 pixels fill the 2560 of the display width.
    const QWORD Display = GsDISPLAY(652, 66, (2559 + Width) / Width - 1, 0, 2559, Height - 2);
    GsPutPrivReg(GS_DISPLAY1, Display);
    GsPutPrivReg(GS_DISPLAY2, Display);
    GsPutPrivReg(GS_BGCOLOR, 0);
    frameShow = FrontBase;
    // Both read circuits show the same buffer, the first starting one line lower, so the merged
    // output mixes each line with its neighbour.
    dispfb1 = GsDISPFB(frameShow, Width / 64, DisplayPsm, 0, 1);
    dispfb2 = GsDISPFB(frameShow, Width / 64, DisplayPsm, 0, 0);
    GsPutPrivReg(GS_DISPFB1, dispfb1);
    GsPutPrivReg(GS_DISPFB2, dispfb2);

    ZeroVideoMemory();
    ResetEffects();
    Width2 = Width;
    Height2 = Height;
    bDepthBlurEnabled = 1;
    HotAir.Init();
    return 1;
}

void FPSX2RenderInterface::Lock(UViewport* Viewport)
{
    StatTextures = StatSurfaces = 0;
    FlushCache(0);
    // Later locks keep the mode, as LockedViewport stays set from here on.
    if (!LockedViewport)
        SetRes(Viewport);
    // Stored before SetViewport, which takes the field of view from the locked viewport's actor.
    LockedViewport = Viewport;

    const INT Type = ViewportType(Viewport);
    SetViewport(Viewport->ScreenOffsetX, Viewport->ScreenOffsetY, Viewport->SizeX, Viewport->SizeY);
    // PresentBackBuffer reads the first entry, the viewport type, to decide whether motion blur is
    // allowed.
    const INT Record[7] = {Type, Viewport->ScreenOffsetX, Viewport->ScreenOffsetY, Viewport->SizeX, Viewport->SizeY, 10,
                           Type ? 8 : 9};
    for (INT i = 0; i < 7; i++)
        ViewportRecord[i] = Record[i];

    // A viewport's glow chain is built on its first lock (one without a slot
    // for it has none: its glow is built into each frame).
    void** Glow = GPSX2ViewportGlowBuffer ? GPSX2ViewportGlowBuffer(Viewport) : nullptr;
    if (Glow && !*Glow)
    {
        // The chain is built under the effect layout. Both the lock and the unlock can drop every
        // cached texture, which is why the result is kept for later frames.
        LockShadowBuffer();
        *Glow = GlowPreCache(Width, Height, Type == 2);
        UnlockShadowBuffer();
    }
    LockedGlowBuffer = Glow ? *Glow : nullptr;
    ClearTextureStateCaches();

    if (NeedToInitializeDeferredRenderer)
    {
        CurrentDeferredRenderer().InitializeFrame();
        NeedToInitializeDeferredRenderer = 0;
    }

    FlushCache(0);
    const INT W = TargetWidth(), H = TargetHeight();
    DmaAddAD(REG_FRAME_1, FrameReg(DrawnBase(), Width, FramePsm));
    // Centres the target in the GS's 4096 x 4096 drawing space. For a width of 512 the offset is
    // 3584 * 8 = 28672, which is 1792 pixels in sixteenths, so coordinate 2048 falls on the middle
    // of the target.
    DmaAddAD(REG_XYOFFSET_1, (QWORD)((4096 - W) * 16 / 2) | (QWORD)((4096 - H) * 16 / 2) << 32);
    DmaAddAD(REG_PRMODECONT, 1);
    DmaAddAD(REG_COLCLAMP, 1);
    // The register holds only the low four bits of the depth format.
    DmaAddAD(REG_ZBUF_1, DepthBase | (QWORD)(DepthPsm & 0xF) << 24);
    // Depth test on, passing when the new depth is greater or equal: larger values are nearer, and
    // the 0 written by Clear is the farthest.
    DmaAddAD(REG_TEST_1, 0x50000);
    DmaAddAD(REG_PABE, 0);
    DmaAddAD(REG_TEXA, (QWORD)1 << 15 | (QWORD)0xFF << 32);
    DmaAddAD(REG_FBA_1, 0);
    DmaAddAD(REG_DTHE, 0);
    DmaAddAD(REG_DIMX, DimxFrame);
    DmaAddAD(REG_CLAMP_1, 0);

    if (ClearOnLock)
        Clear(1, FColor(0, 0, 0, 255), 0, 0.0f, 0, 0);

    FlushDMA(1, 0);
    for (INT i = 0; i < 4; i++)
        SetLight(i, nullptr);
    EnableLighting(0, 0, 0, nullptr, 0, FSphere());
}

INT FPSX2RenderInterface::SetRenderTarget(FRenderTarget* Target)
{
    SavedRenderTarget = Target;
    return 0;
}

void FPSX2RenderInterface::SetViewport(INT X, INT Y, INT InWidth, INT InHeight)
{
    // Scissor bounds are inclusive, hence the - 1: a view of 512 from 0 ends at 511.
    DmaAddAD(REG_SCISSOR_1, (QWORD)X | (QWORD)(X + InWidth - 1) << 16 | (QWORD)Y << 32 |
                                (QWORD)(Y + InHeight - 1) << 48);
    SavedViewX = X;
    SavedViewY = Y;
    SavedViewW = InWidth;
    SavedViewH = InHeight;
    SavedClipX0 = X;
    SavedClipY0 = Y;
    SavedClipX1 = X + InWidth - 1;
    SavedClipY1 = Y + InHeight - 1;
    ViewSize[0] = (FLOAT)InWidth;
    ViewSize[1] = (FLOAT)InHeight;
    for (INT i = 0; i < 2; i++)
    {
        ViewHalf[i] = ViewSize[i] * 0.5f;
        ViewHalfPlus[i] = (ViewSize[i] + 1.000001f) * 0.5f;
    }
    ViewOrigin[0] = (FLOAT)X;
    ViewOrigin[1] = (FLOAT)Y;
    // The locked viewport's field of view; one outside (0, 180) degrees has
    // no projection and counts as 90.
    if (LockedViewport && LockedViewport->Actor)
    {
        FLOAT Fov = LockedViewport->Actor->FieldOfView;
        if (!(Fov > 0.0f && Fov < 180.0f))
            Fov = 90.0f;
        // The distance in pixels at which the view's half width fills half the angle. At 90
        // degrees the tangent is 1, so a 512-wide view gives 256. Without a locked actor the
        // previous scale stays.
        ProjectionScale = 0.5f * (FLOAT)InWidth / std::tan(PI * Fov / 360.0f);
    }
    for (INT& Changed : ViewportChanged)
        Changed = 1;
}

void FPSX2RenderInterface::SetClipRect(FLOAT MinX, FLOAT MinY, FLOAT MaxX, FLOAT MaxY)
{
    // Screen X runs right and Y up across the viewport, placed as the draws
    // place it (from half a pixel in); the pixels on the rectangle's edges
    // are kept as well (a nearer surface drawn after covers them).
    const auto Edge = [](FLOAT S, INT Origin, INT Size) {
        // Maps -1..1 to pixels. For Size 512 and Origin 0, -1 gives 0.5, 0 gives 256.5 and 1 gives
        // 512.5; rounding outwards and the limits below then give 0 to 511 for the full range.
        return (FLOAT)Origin + ((FLOAT)Size + 1.000001f) * 0.5f + std::clamp(S, -1.0f, 1.0f) * 0.5f * (FLOAT)Size;
    };
    const INT X0 = (INT)std::floor(Edge(MinX, SavedViewX, SavedViewW));
    const INT X1 = (INT)std::ceil(Edge(MaxX, SavedViewX, SavedViewW));
    // Y is negated because pixel rows run downwards, so the rectangle's MaxY becomes the top row.
    const INT Y0 = (INT)std::floor(Edge(-MaxY, SavedViewY, SavedViewH));
    const INT Y1 = (INT)std::ceil(Edge(-MinY, SavedViewY, SavedViewH));
    SavedClipX0 = std::max(X0, SavedViewX);
    SavedClipX1 = std::min(X1, SavedViewX + SavedViewW - 1);
    SavedClipY0 = std::max(Y0, SavedViewY);
    SavedClipY1 = std::min(Y1, SavedViewY + SavedViewH - 1);
    DmaAddAD(REG_SCISSOR_1, (QWORD)(SavedClipX0 & 0x7FF) | (QWORD)(SavedClipX1 & 0x7FF) << 16 |
                                (QWORD)(SavedClipY0 & 0x7FF) << 32 | (QWORD)(SavedClipY1 & 0x7FF) << 48);
}

void FPSX2RenderInterface::DrawPrimitiveOrtho(EPrimitiveType, INT, INT NumPrimitives, INT, INT, INT, INT)
{
    // A layout change since SetMaterial freed the slot: resident again.
    if (!SavedTextureInfo[0] && SavedMaterial)
        SetMaterial(SavedMaterial, nullptr, nullptr);
    SavedZTest = 1;
    void* Data = nullptr;
    if (SavedVertexStreams[0])
        SavedVertexStreams[0]->GetRawStreamData(&Data, 0);
    SetTextureRegs(SavedTextureInfo[0], 0, (INT)SavedPolyFlags, 0, dmaPtr, 0, TEXREGS_Immediate);
    // A tile's own alpha scales its texels' before the masked test, so a
    // dimmed tile over a masked page would lose every texel. Where the page
    // blends (a font's), the test only keeps out what the mask makes
    // transparent, and the blend dims the rest.
    if ((SavedPolyFlags & 0x1002) == 0x1002 && SetsTexture(SavedTextureInfo[0]))
    {
        // This has to follow SetTextureRegs, which writes its own test value. Clearing the
        // register cache at the end makes the next draw write the test again, so the zero
        // reference does not outlast this tile.
        DmaAddAD(REG_TEST_1, TestRegisterValue((INT)SavedPolyFlags, 0));
        FlushDMA(1, 0);
    }
    if (Data)
        CurrentDeferredRenderer().AddUniqueData(Data, NumPrimitives * 16, 0);
    // The fragment sets TEX1_1 itself: the next draw writes its registers.
    ClearTextureRegsCache();
}

void FPSX2RenderInterface::UseVU1Program(INT Id)
{
    if (!DmaHalfEmpty())
        FlushDMA(1, 0);
    // CurrentProgram names the last program queued, so draws in a row with the same one upload it
    // once. Anything that throws a chain away must reset it, as Present does.
    if (CurrentProgram == Id)
        return;
    const FVU1ProgramPacket& Program = VU1ProgramPacket(Id);
    if (!Program.Packet)
        appErrorf("UseVU1Program: no VU1 program %d", Id);
    CurrentProgram = Id;
    CurrentDeferredRenderer().AddStaticData((void*)Program.Packet);
}

void FPSX2RenderInterface::PushState()
{
    if (StateDepth >= RENDER_STATE_STACK)
        appErrorf("PushState: the render state stack is full (%d records)", RENDER_STATE_STACK);
    FSavedState& S = SavedStates[StateDepth++];
    S.LocalToWorld = SavedLocalToWorld;
    S.WorldToCamera = SavedWorldToCamera;
    S.CameraToScreen = SavedCameraToScreen;
    S.LightingEnabled = LightingEnabled;
    S.FogScale = FogScale;
}

void FPSX2RenderInterface::PopState()
{
    if (StateDepth <= 0)
        appErrorf("PopState: the render state stack is empty");
    const FSavedState& S = SavedStates[--StateDepth];
    SavedLocalToWorld = S.LocalToWorld;
    SavedWorldToCamera = S.WorldToCamera;
    SavedCameraToScreen = S.CameraToScreen;
    LightingEnabled = S.LightingEnabled;
    // The microprogram environment holds its own copy of the fog scale, so it is written again
    // only when the popped value differs.
    if (S.FogScale != FogScale)
    {
        FogScale = S.FogScale;
        SetEnvFogScale(FogScale);
    }
}

void FPSX2RenderInterface::SetCullMode(ECullMode CullMode)
{
    SavedCullMode = CullMode;
}

void FPSX2RenderInterface::SetAmbientLight(FColor Color)
{
    AmbientColor = Color;
}

void FPSX2RenderInterface::EnableLighting(INT UseDynamic, INT, INT Modulate2X, FBaseTexture* Lightmap, INT, FSphere)
{
    LightingEnabled = UseDynamic;
    // A light-map page is replaced by its static texture here, so draws see an ordinary texture;
    // null, as Lock passes, leaves no lightmap.
    SavedLightmap = CatchLightmapTexture(Lightmap);
    SavedLightModulate = Modulate2X ? 2.0f : 1.0f;
}

void FPSX2RenderInterface::SetLight(INT LightIndex, FDynamicLight* Light)
{
    if (LightIndex >= 0 && LightIndex < 4)
        Lights[LightIndex] = Light;
}

void FPSX2RenderInterface::SetDistanceFog(INT Enable, FLOAT Start, FLOAT End, FColor Color)
{
    // Heat vision turns fog off whatever the caller asks. A scale of zero is the off state, and
    // the old colour and distances are left as they were.
    if (!Enable || bHeatVision)
    {
        FogScale = 0.0f;
        SetEnvFogScale(0.0f);
        return;
    }
    FogStart = Start;
    FogEnd = End;
    // Spreads the fog range over 0 to 255: from 1000 to 2000 the scale is 0.255 per unit. End must
    // differ from Start.
    FogScale = 255.0f / (End - Start);
    DmaAddAD(0x3D, (QWORD)Color.R | (QWORD)Color.G << 8 | (QWORD)Color.B << 16);
    FlushDMA(1, 0);
    SetEnvFog(FogScale, FogStart, FogEnd);
    SetEnvInt(VU1BSPEnv, ENV_BSP_FOG_COLOUR, Color.R);
    SetEnvInt(VU1BSPEnv, ENV_BSP_FOG_COLOUR + 4, Color.G);
    SetEnvInt(VU1BSPEnv, ENV_BSP_FOG_COLOUR + 8, Color.B);
}

void FPSX2RenderInterface::SetTransform(ETransformType Type, FMatrix& Matrix)
{
    FMatrix* To = Type == TT_LocalToWorld    ? &SavedLocalToWorld
                  : Type == TT_WorldToCamera ? &SavedWorldToCamera
                  : Type == TT_CameraToScreen ? &SavedCameraToScreen
                                              : nullptr;
    if (!To)
        return;
    *To = Matrix;
    // The camera's Y axis points down the screen, as the GS's does.
    if (Type != TT_LocalToWorld)
        for (INT Row = 0; Row < 4; Row++)
            To->M[Row][1] = -To->M[Row][1];
}

INT FPSX2RenderInterface::SetVertexStreams(EVertexShader, FVertexStream** Streams, INT NumStreams)
{
    if (NumStreams > RENDER_VERTEX_STREAMS)
        appErrorf("Too many vertex streams!");
    // Entries from NumStreams up keep the streams of an earlier call.
    for (INT i = 0; i < NumStreams; i++)
        SavedVertexStreams[i] = Streams[i];
    return 0;
}

INT FPSX2RenderInterface::SetDynamicStream(EVertexShader, FVertexStream* Stream)
{
    // Replaces entry 0 alone, the stream DrawPrimitiveOrtho reads its data from.
    SavedVertexStreams[0] = Stream;
    return 0;
}

INT FPSX2RenderInterface::SetIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex)
{
    SavedIndexBuffer = IndexBuffer;
    SavedBaseIndex = BaseIndex;
    return 0;
}

INT FPSX2RenderInterface::SetDynamicIndexBuffer(FIndexBuffer* IndexBuffer, INT BaseIndex)
{
    SetIndexBuffer(IndexBuffer, BaseIndex);
    return 0;
}

void FPSX2RenderInterface::SetSkinningInfo(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance)
{
    SkinningMesh = Mesh;
    SkinningInstance = Instance;
}

void FPSX2RenderInterface::Clear(INT UseColor, FColor, INT, FLOAT, INT, DWORD Stencil)
{
    const INT W = TargetWidth(), H = TargetHeight();
    // The view's corner in the drawing space that Lock centred, in sixteenths of a pixel: at view
    // X 0 and width 512 it is (2048 - 256) * 16 = 28672, equal to the offset set there.
    const DWORD X0 = (DWORD)((2048 - W / 2 + SavedViewX) * 16), Y0 = (DWORD)((2048 - H / 2 + SavedViewY) * 16);
    DmaAddAD(REG_ZBUF_1, DepthBase | (QWORD)(DepthPsm & 0xF) << 24);
    // Without UseColor the full write mask leaves the picture alone and only the depth is cleared.
    DmaAddAD(REG_FRAME_1, FrameReg(DrawnBase(), Width, FramePsm, UseColor ? 0 : 0xFFFFFFFFu));
    // The depth test passes always while the sprite is drawn; otherwise its depth of 0 would fail
    // against nearly everything already there.
    DmaAddAD(REG_TEST_1, 0x30000);
    DmaAddAD(REG_PRIM, 6);
    // The fill is a fixed grey, or a fixed blue under heat vision; the caller's colour plays no
    // part.
    DmaAddAD(REG_RGBAQ, bHeatVision ? Rgbaq(110, 140, 230, 0) : Rgbaq(128, 128, 128, 0));
    DmaAddAD(REG_XYZ2, Xyz(X0, Y0));
    DmaAddAD(REG_XYZ2, Xyz(X0 + (DWORD)SavedViewW * 16, Y0 + (DWORD)SavedViewH * 16));
    DmaAddAD(REG_TEST_1, 0x50000);
    DmaAddAD(REG_FRAME_1, FrameReg(DrawnBase(), Width, FramePsm));
    ClearTextureStateCaches();
    // A nonzero Stencil selects a depth scale 32 times smaller (33553920 / 1048560). The choice
    // holds for the draws that follow, until the next Clear.
    SCALEZ = Stencil ? 1048560.0f : 33553920.0f;
    SetEnvDepthScale(SCALEZ);
}

void FPSX2RenderInterface::Present(UViewport*)
{
    // A count other than 0 means an effect did not pair its lock and unlock, and the texture cache
    // would still have the effect layout.
    if (SfxCounter != 0)
        appErrorf("SFX stack error");
    FlushDMA(1, 0);
    // The chain kicked by the previous Present must finish drawing before the back buffer is
    // copied or its renderer is reused.
    WaitDma1();
    if (g_temp_load || g_need_skip_ps2buffer)
    {
        // The discarded chain held this frame's program uploads.
        CurrentProgram = -1;
        // Starting the renderer afresh drops what was gathered this frame. Nothing is copied or
        // kicked, so the front buffer keeps showing the last picture.
        CurrentDeferredRenderer().InitializeFrame();
        NeedToInitializeDeferredRenderer = 1;
        WhichDeferredRenderer ^= 1;
        SkeletalInstances.Reset();
        if (g_need_skip_ps2buffer > 0)
            g_need_skip_ps2buffer--;
        return;
    }
    // Paced by the next vertical blank.
    PSX2Render::frameVSync = 0;
    // VSyncHandler raises the counter from the interrupt. It is zeroed just before, so blanks that
    // passed during the frame do not count.
    while (!PSX2Render::frameVSync)
        ClockIdle();
    // The copy runs before this frame's chain is kicked, so what appears is the picture of the
    // chain kicked before it.
    PresentBackBuffer();
    // Only the low nine bits, the buffer's base page, are replaced; width, format and line offset
    // stay.
    dispfb1 = (dispfb1 & ~(QWORD)0x1FF) | FrontBase;
    dispfb2 = (dispfb2 & ~(QWORD)0x1FF) | FrontBase;
    GsPutPrivReg(GS_DISPFB1, dispfb1);
    GsPutPrivReg(GS_DISPFB2, dispfb2);
    // This frame's bone matrices become the ones the next frame's chain reads.
    for (USkeletalMeshInstance* Instance : SkeletalInstances)
        CopyStagedBoneMatrices(Instance);
    // The list's storage is kept for the next frame's.
    SkeletalInstances.Reset();
    // PresentBackBuffer has switched renderers twice, so this is again the one filled during the
    // frame. The next frame fills the other, whose copy chain has already finished.
    CurrentDeferredRenderer().KickFrame();
    NeedToInitializeDeferredRenderer = 1;
    WhichDeferredRenderer ^= 1;
}

void FPSX2RenderInterface::PresentBackBuffer()
{
    if (G_MotionBlurRatioDecreaseRate > 0.0f)
    {
        const FLOAT Now = (FLOAT)appSeconds();
        // The start time moves up at every present, so each step takes off only the time since the
        // last one.
        G_MotionBlurRatio -= G_MotionBlurRatioDecreaseRate * (Now - G_MotionBlurStartTime);
        G_MotionBlurStartTime = Now;
        if (G_MotionBlurRatio <= 0.0f)
            G_MotionBlurRatio = G_MotionBlurRatioDecreaseRate = 0.0f;
    }
    // Blur mixes in the whole displayed picture, so it is dropped unless the viewport has the full
    // screen.
    if (ViewportRecord[0] != 0)
        G_MotionBlurRatio = 0.0f;

    // The copy travels in a chain of its own: the idle renderer's.
    FlushDMA(0, 20);
    NeedToInitializeDeferredRenderer = 1;
    WhichDeferredRenderer ^= 1;
    CurrentDeferredRenderer().InitializeFrame();
    NeedToInitializeDeferredRenderer = 0;

    const DWORD X0 = (DWORD)((4096 - Width) * 8), Y0 = (DWORD)((4096 - Height) * 8);
    // The weight of the new picture, with 128 as one: a ratio of 0 gives 128, a plain copy; 0.5
    // gives 72, so 56 percent is new and the rest stays from the displayed picture; 1 gives 16.
    const DWORD Alpha = (DWORD)(INT)(128.0f - 112.0f * G_MotionBlurRatio);
    DmaAddAD(REG_SCISSOR_1, (QWORD)(Width - 1) << 16 | (QWORD)(Height - 1) << 48);
    DmaAddAD(REG_FRAME_1, FrameReg(FrontBase, Width, DisplayPsm));
    // Texture bases count 256-byte blocks, 32 to a page, so page 64 becomes block 2048. The
    // texture supplies colour only, and alpha comes from the sprite's own value.
    DmaAddAD(REG_TEX0_1, (QWORD)BackBase * 32 | (QWORD)(Width / 64) << 14 | (QWORD)FramePsm << 20 |
                             (QWORD)TexWidthLog << 26 | (QWORD)TexHeightLog << 30 | (QWORD)1 << 35);
    DmaAddAD(REG_CLAMP_1, 1 | 1 << 2 | (QWORD)(Width - 1) << 14 | (QWORD)(Height - 1) << 34);
    DmaAddAD(REG_TEX1_1, 0);
    // Dithering hides the banding of going from 32-bit to 16-bit colour. It is turned off again
    // below, as the back buffer needs none.
    DmaAddAD(REG_DTHE, 1);
    DmaAddAD(REG_DIMX, DimxFrame);
    // Blends as (new - displayed) * alpha + displayed.
    DmaAddAD(REG_ALPHA_1, 0x44);
    DmaAddAD(REG_TEST_1, 0x30002);
    // A textured, blended sprite with texel coordinates, given by two opposite corners.
    DmaAddAD(REG_PRIM, 0x156);
    DmaAddAD(REG_RGBAQ, Rgbaq(0x80, 0x80, 0x80, Alpha, 0x0000FFFF));
    DmaAddAD(REG_UV, 0);
    DmaAddAD(REG_XYZF2, Xyz(X0, Y0));
    DmaAddAD(REG_RGBAQ, Rgbaq(0x80, 0x80, 0x80, Alpha, 0x0000FFFF));
    DmaAddAD(REG_UV, (QWORD)(Width * 16) | (QWORD)(Height * 16) << 16);
    DmaAddAD(REG_XYZF2, Xyz(X0 + (DWORD)Width * 16, Y0 + (DWORD)Height * 16));
    // Points drawing back at the back buffer, since the frame's own chain runs next on the same GS
    // registers.
    DmaAddAD(REG_FRAME_1, FrameReg(BackBase, Width, FramePsm));
    DmaAddAD(REG_TEST_1, 0x50002);
    DmaAddAD(REG_DTHE, 0);

    FlushDMA(1, 0);
    CurrentDeferredRenderer().KickFrame();
    WaitDma1();
    WhichDeferredRenderer ^= 1;
}

void PSX2Render_StartMotionBlur(FLOAT Ratio, FLOAT Duration)
{
    G_MotionBlurRatio = Ratio;
    // The ratio falls evenly to zero over Duration seconds, which must be above zero: 0.5 over 2
    // seconds loses 0.25 a second.
    G_MotionBlurRatioDecreaseRate = Ratio / Duration;
    G_MotionBlurStartTime = (FLOAT)appSeconds();
}

void PSX2Render_SetMotionBlurRatio(FLOAT Ratio)
{
    G_MotionBlurRatio = Ratio;
    // A rate of zero skips the decay in PresentBackBuffer, so the ratio holds until it is set
    // again or a split screen clears it.
    G_MotionBlurRatioDecreaseRate = 0.0f;
}

INT VSyncHandler(INT)
{
    // Runs in interrupt context, so it does no more than raise the counter Present waits on.
    PSX2Render::frameVSync++;
    return 0;
}

INT DmaHandler(INT)
{
    return 0;
}
