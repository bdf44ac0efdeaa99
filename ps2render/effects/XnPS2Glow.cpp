/*
 * Gathers glowing objects in a 16-bit target laid over the effect memory, then spreads their light
 * over the frame in four ever coarser passes. SetRenderTargetGlowTexture takes that memory and
 * redirects drawing; GlowPostProcessing sends the passes, points drawing back at the frame and
 * releases the memory, so the two calls form a pair. A pass shrinks the current image into the
 * work image, blurs it back to the start of the effect area and adds that to the frame; the next
 * pass starts from the blurred result. The same three methods fill a prebuilt chain or the frame's
 * list, as bGlowPrecaching and the Packet reference decide.
 */
#include "ps2render/effects/XnPS2Glow.h"

#include <algorithm>
#include <cstring>

#include "console/Addr32.h"
#include "console/Fatal.h"
#include "console/Gs.h"
#include "core/FOutputDevice.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FullScreen.h"
#include "ps2render/vu1/XnVU1Programs.h"

alignas(16) BYTE GlowBuffer[2 * GLOW_BUFFER_HALF_BYTES];

namespace
{
// The glow's GS memory, in pages from the effect area: the work image.
constexpr INT GlowWorkPages = 70, GlowEndPages = 102;
// TEX0's decal function with the texture-alpha bit left clear: colour comes from the texel alone,
// alpha from the vertex. The blur depends on this, because each tap passes its weight as vertex
// alpha.
constexpr QWORD GlowDecal = (QWORD)1 << 35;

// The seven blur taps (offsets, weight).
constexpr INT GlowTaps[7][3] = {{0, 16, 32}, {0, -16, 32}, {14, 8, 36}, {-14, -8, 36},
                                {-14, 8, 36}, {14, -8, 36}, {0, 0, 32}};

// Per level: size, texture buffer width (64-pixel units), exponent, additive
// factor.
struct FGlowLevel
{
    INT Size, Units, Exp, Factor;
};
// Units is Size / 64 but at least 1, 2 to the power Exp equals Size, and Factor counts in 128ths:
// 32 adds a quarter of the blurred image to the frame, 48 three eighths.
constexpr FGlowLevel GlowLevels[4] = {{256, 4, 8, 32}, {128, 2, 7, 48}, {64, 1, 6, 32}, {32, 1, 5, 32}};

// The register number goes in the upper 64 bits and the value in the lower, as the GIF's A+D
// format wants. Packet is a reference, so passing dmaPtr appends straight to the frame's open
// packet.
void PutAD(BYTE*& Packet, DWORD Reg, QWORD Value)
{
    PutQword(Packet, Value, Reg);
    Packet += 16;
}

// The end of the half being written.
BYTE* GlowLimit = nullptr;

// Leaves room for three header qwords (DMA tag, VIF codes, GIF tag), which CloseSegment can write
// only once the number of A+D writes is known.
void OpenSegment(BYTE*& Packet)
{
    dmaHeaderPtr = Packet;
    gifHeaderPtr2 = Packet + 16;
    gifHeaderPtr = Packet + 32;
    Packet += 48;
}

// Fills the open segment's headers in; one without A+D writes is dropped.
void CloseSegment(BYTE*& Packet)
{
    if (!dmaHeaderPtr)
        return;
    if (gifHeaderPtr - gifHeaderPtr2 != 16)
        ConsoleFatalf("Glow chain: the segment's headers are not adjacent");
    // Nothing follows the GIF tag, so the three reserved qwords are given back and the next data
    // overwrites them. This happens between the blur's successive taps.
    if (Packet == gifHeaderPtr + 16)
        Packet = dmaHeaderPtr;
    else
    {
        // N counts the qwords after the DMA tag. Seven A+D writes give N = 9: DIRECT then covers 8
        // qwords (the GIF tag and the writes) and the GIF tag loops 7 times.
        const DWORD N = (DWORD)((Packet - gifHeaderPtr2) / 16);
        PutQword(dmaHeaderPtr, DmaTag(DMATAG_CNT, N), 0);
        // DIRECT sits in the last word so that its data starts on the next qword. FLUSHA before it
        // holds the register writes back until the preceding strip's VU1 program and its drawing
        // are done.
        PutQword(gifHeaderPtr2, 0, VifCodes(VIFCODE_FLUSHA, 0x50000000 | (N - 1)));
        PutQword(gifHeaderPtr, (QWORD)(N - 2) | (QWORD)1 << 15 | (QWORD)1 << 60, 0xE);
    }
    dmaHeaderPtr = gifHeaderPtr = gifHeaderPtr2 = nullptr;
}

// A strip: placed whole between segments while pre-caching, else submitted.
template <class TStrip>
void PutStrip(BYTE*& Packet, const TStrip& Strip)
{
    // Outside pre-caching Packet is dmaPtr itself, so the caller goes on writing at whatever
    // position the submission leaves it.
    if (!PSX2RenderInterface->bGlowPrecaching)
    {
        SubmitStrip(Strip);
        return;
    }
    CloseSegment(Packet);
    // The 64 spare bytes hold the next segment's 48 bytes of headers and one more qword.
    if (Packet + sizeof(Strip) + 64 > GlowLimit)
        ConsoleFatalf("Glow chain: more than %d bytes", (INT)GLOW_BUFFER_HALF_BYTES);
    std::memcpy(Packet, &Strip, sizeof(Strip));
    Packet += sizeof(Strip);
    OpenSegment(Packet);
}

void GlowClearStrip(BYTE*& Packet, QWORD Prim, QWORD Colour, INT Width, INT Height, INT Depth)
{
    FVU1BufferClearStrip Strip;
    BufferClearStripSetup(Strip, Prim, Colour, Width, Height, Depth);
    PutStrip(Packet, Strip);
}

void GlowCopyStrip(BYTE*& Packet, QWORD Prim, QWORD Colour, INT SrcWidth, INT SrcHeight, INT DstWidth,
                   INT DstHeight, INT UOffset16, INT VOffset16)
{
    FVU1BufferCopyStrip Strip;
    BufferCopyStripSetup(Strip, Prim, Colour, SrcWidth, SrcHeight, DstWidth, DstHeight, 0xFFFF, UOffset16,
                         VOffset16);
    PutStrip(Packet, Strip);
}

// SCISSOR's fields are 11 bits wide and its right and bottom edges are inclusive, hence the size -
// 1 passed for the square images: 256 x 256 gives 0x00FF000000FF0000.
QWORD GlowScissor(INT X0, INT X1, INT Y0, INT Y1)
{
    return (QWORD)(X0 & 0x7FF) | (QWORD)(X1 & 0x7FF) << 16 | (QWORD)(Y0 & 0x7FF) << 32 | (QWORD)(Y1 & 0x7FF) << 48;
}
} // namespace

void FPSX2RenderInterface::SetRenderTargetGlowTexture(INT, INT)
{
    if (SfxCounter != 0)
        ConsoleFatalf("SetRenderTargetGlowTexture: the effect memory is already held (%d)", SfxCounter);
    LockShadowBuffer();
    const INT P = EffectAreaBase / 32;
    // Counted in blocks, 32 to a page. The 1024 are the largest work image, 256 x 256 at 32 bits,
    // which is 32 pages; 16384 blocks are the whole 4 MB of GS memory. Without a flash P may
    // therefore be at most 410, with one 394.
    const INT Needed = (P + GlowWorkPages) * 32 + 1024 + (FlashDuration > 0.0f ? 512 : 0);
    if (Needed > 16384)
        ConsoleFatalf("Glow texture overflow %d\n", Needed);
    bGlowTargetActive = 1;
    // The scene's depth is tested, never written, until the glow is added:
    // the glowing draws would set depth writes again, and the strips of the
    // blur (drawn nearest) would then cover the scene's depth, hiding what
    // is drawn after the glow.
    EffectNoZWrite = 1;
    // Set before the clear below, because the strip's origin is worked out from the override's
    // size.
    RenderTargetOverride[0] = (_WORD)P;
    RenderTargetOverride[1] = SCE_GS_PSMCT16S;
    RenderTargetOverride[2] = (_WORD)Width;
    RenderTargetOverride[3] = (_WORD)Height;
    RenderTargetOverride[4] = DepthBase;
    RenderTargetOverride[5] = DepthPsm;
    FlushDMA(0, 10);
    DmaAddAD(GS_REG_FRAME_1, (QWORD)P | (QWORD)(Width / 64) << 16 | (QWORD)SCE_GS_PSMCT16S << 24);
    // Bit 32 masks depth writes; the test against the scene's depth still works.
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)(DepthPsm & 0xF) << 24 | (QWORD)1 << 32);
    EffectScissor(0, Width - 1, 0, Height - 1);
    // Depth test on but passing everywhere, so the clear reaches each pixel whatever the scene's
    // depth.
    DmaAddAD(GS_REG_TEST_1, 0x30002);
    SubmitClearStrip(6, 0x80000000, Width, Height, 0xFFFF);
    FlushDMA(0, 1);
    // Back to greater-or-equal: glowing surfaces hidden behind the scene stay out of the target
    // and shed no light.
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    DmaAddAD(GS_REG_DTHE, 1);
    ViewScissor();
}

// Draws the source, stretched or shrunk to the destination's size, without blending. SrcBase and
// DstBase are block addresses; the exponents are passed separately because the source's size need
// not be a power of two.
void FPSX2RenderInterface::CopyGlowTexture(BYTE*& Packet, INT SrcBase, INT SrcFormat, INT SrcWidth, INT SrcHeight,
                                           INT SrcWidthExp, INT SrcHeightExp, INT DstBase, INT DstFormat,
                                           INT DstWidth, INT DstHeight)
{
    // While pre-caching the writes go to GlowBuffer, so the frame's list is left alone.
    if (!bGlowPrecaching)
        FlushDMA(0, 10);
    // The buffer width is in units of 64 pixels, and 32 / 64 would give 0, so the smallest level
    // is raised to 1.
    PutAD(Packet, GS_REG_FRAME_1,
          (QWORD)(DstBase / 32) | (QWORD)std::max(1, DstWidth / 64) << 16 | (QWORD)DstFormat << 24);
    PutAD(Packet, GS_REG_TEST_1, 0x30002);
    PutAD(Packet, GS_REG_SCISSOR_1, GlowScissor(0, DstWidth - 1, 0, DstHeight - 1));
    PutAD(Packet, GS_REG_TEX0_1,
          (QWORD)SrcBase | (QWORD)(SrcWidth / 64) << 14 | (QWORD)SrcFormat << 20 | (QWORD)SrcWidthExp << 26 |
              (QWORD)SrcHeightExp << 30 | GlowDecal);
    // Region clamp on both axes, with the last real texel as limit, so filtering at the edge does
    // not pull in memory beyond an image smaller than its power-of-two size.
    PutAD(Packet, GS_REG_CLAMP_1, (QWORD)(SrcWidth - 1) << 14 | (QWORD)(SrcHeight - 1) << 34 | 10);
    PutAD(Packet, GS_REG_TEX1_1, 0x60);
    // The source has just been drawn to, so texels still held in the GS's texture buffer could be
    // stale.
    PutAD(Packet, GS_REG_TEXFLUSH, 0);
    GlowCopyStrip(Packet, 0x116, 0x80808080, SrcWidth, SrcHeight, DstWidth, DstHeight, 0, 0);
}

// Expects CopyGlowTexture to have run just before: the depth test that passes everywhere is the
// one set there. DstPage is a page number, unlike SrcBase, which is a block.
void FPSX2RenderInterface::BuildGlowTexture(BYTE*& Packet, INT SrcBase, INT SrcFormat, DWORD SrcWidth, INT SrcHeight,
                                            INT DstPage, INT DstFormat, INT DstWidth, INT DstHeight)
{
    if (!bGlowPrecaching)
        FlushDMA(0, 4);
    PutAD(Packet, GS_REG_FRAME_1,
          (QWORD)DstPage | (QWORD)std::max(1, DstWidth / 64) << 16 | (QWORD)DstFormat << 24);
    PutAD(Packet, GS_REG_SCISSOR_1, GlowScissor(0, DstWidth - 1, 0, DstHeight - 1));
    // The taps are added to what the destination holds, so it has to start black or the earlier
    // image would show through.
    GlowClearStrip(Packet, 6, 0x80000000, DstWidth, DstHeight, 0xFFFF);
    if (!bGlowPrecaching)
        FlushDMA(0, 7);
    PutAD(Packet, GS_REG_TEX0_1,
          (QWORD)SrcBase | (QWORD)(SrcWidth / 64) << 14 | (QWORD)SrcFormat << 20 | (QWORD)LOG2((INT)SrcWidth) << 26 |
              (QWORD)LOG2(SrcHeight) << 30 | GlowDecal);
    // The low bits select plain clamping on both axes, under which the region fields are not used.
    // A shifted tap then repeats the edge texels instead of wrapping to the far side.
    PutAD(Packet, GS_REG_CLAMP_1, 0x1FC001FC005ull);
    PutAD(Packet, GS_REG_TEX1_1, 0x60);
    // Texel x vertex alpha / 128 + destination. The seven weights add up to 240, so an evenly lit
    // area comes out 1.875 times as bright, up to saturation.
    PutAD(Packet, GS_REG_ALPHA_1, 0x8000000048ull);
    PutAD(Packet, GS_REG_PRIM, 0x156);
    // Doubled, the offsets are sixteenths of a destination pixel: 16 becomes 2 pixels, (14, 8)
    // becomes (1.75, 1). That is a ring about 2 pixels wide around the centre tap at each level,
    // so the blur widens on screen as the levels shrink.
    for (const auto& Tap : GlowTaps)
        GlowCopyStrip(Packet, 0x156, (QWORD)(DWORD)Tap[2] << 24, (INT)SrcWidth, SrcHeight, DstWidth, DstHeight,
                      2 * Tap[0], 2 * Tap[1]);
}

void FPSX2RenderInterface::ApplyGlowTexture(BYTE*& Packet, INT Level)
{
    if (Level < 0 || Level > 3)
        return;
    const FGlowLevel& L = GlowLevels[Level];
    if (!bGlowPrecaching)
        FlushDMA(0, 10);
    const QWORD P = EffectAreaBase / 32;
    PutAD(Packet, GS_REG_FRAME_1, DrawnBase() | (QWORD)(Width / 64) << 16 | (QWORD)FramePsm << 24);
    PutAD(Packet, GS_REG_SCISSOR_1,
          GlowScissor(SavedViewX, SavedViewX + SavedViewW, SavedViewY, SavedViewY + SavedViewH));
    PutAD(Packet, GS_REG_TEX0_1,
          P * 32 | (QWORD)L.Units << 14 | (QWORD)L.Exp << 26 | (QWORD)L.Exp << 30 | GlowDecal);
    PutAD(Packet, GS_REG_CLAMP_1, (QWORD)L.Size << 34 | (QWORD)L.Size << 14 | 5);
    PutAD(Packet, GS_REG_TEX1_1, 0x60);
    // Texel x Factor / 128 + frame. With a fixed factor and decal texturing the vertex colour
    // plays no part, so none is written.
    PutAD(Packet, GS_REG_ALPHA_1, (QWORD)L.Factor << 32 | 0x68);
    PutAD(Packet, GS_REG_TEST_1, 0x30002);
    PutAD(Packet, GS_REG_PRIM, 0x156);
    // Texels covered by one 8-pixel column: 4 for the 256 level across a 512-pixel view, 0.5 for
    // the 32 level.
    const FLOAT Step = 8.0f * (FLOAT)L.Size / (FLOAT)SavedViewW;
    const INT Ox = PixelOriginX(), Oy = PixelOriginY();
    auto Uv = [](INT U, INT V) { return (QWORD)(U & 0x3FFF) | (QWORD)(V & 0x3FFF) << 16; };
    auto Xyz = [](INT X, INT Y) { return (QWORD)(X & 0xFFFF) | (QWORD)(Y & 0xFFFF) << 16 | (QWORD)0xFFFF << 32; };
    for (INT i = 0; i < Width / 8; i++)
    {
        FlushDMA(0, 4);
        if (bGlowPrecaching && Packet + 64 > GlowLimit)
            ConsoleFatalf("Glow chain: more than %d bytes", (INT)GLOW_BUFFER_HALF_BYTES);
        // UV and XYZ2 are 12.4 fixed point, and the 8 is half a texel. With Step 4, column 1 runs
        // from u = 72 to 136, texels 4.5 to 8.5. UV must precede its XYZ2, which takes it over;
        // the second XYZ2 draws the sprite.
        PutAD(Packet, GS_REG_UV, Uv((INT)(16.0f * (FLOAT)i * Step) + 8, 8));
        PutAD(Packet, GS_REG_XYZ2, Xyz(16 * (8 * i + Ox), 16 * Oy));
        PutAD(Packet, GS_REG_UV, Uv((INT)(16.0f * (FLOAT)(i + 1) * Step) + 8, 16 * L.Size + 8));
        PutAD(Packet, GS_REG_XYZ2, Xyz(16 * (8 * (i + 1) + Ox), 16 * (Height + Oy)));
    }
}

// The screen size, view rectangle, frame address and effect area are written into the chain as
// they stand now, so a change to them needs a new chain.
void* GlowPreCache(INT, INT, INT Index)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const INT P = RI.EffectAreaBase / 32;
    GLog->Logf("Glow buf %d tex %d end %d", P * 32, (P + GlowWorkPages) * 32, (P + GlowEndPages) * 32);
    // FRAME_1 takes whole pages, so a base within a page would be rounded down by the division
    // above.
    if ((P + GlowEndPages) * 32 > RI.GsMemoryLimit || RI.EffectAreaBase % 32)
        ConsoleFatalf("GlowPreCache: the glow area at block %d does not fit below block %d or is not a whole page",
                      (INT)RI.EffectAreaBase, (INT)RI.GsMemoryLimit);
    RI.bGlowPrecaching = 1;
    BYTE* const Start = GlowBuffer + (Index ? GLOW_BUFFER_HALF_BYTES : 0);
    GlowLimit = Start + GLOW_BUFFER_HALF_BYTES;
    GlowPtr = Start;
    OpenSegment(GlowPtr);
    INT Src = RI.Width, SrcH = RI.Height, Format = SCE_GS_PSMCT16S, Wexp = RI.TexWidthLog, Hexp = RI.TexHeightLog;
    for (INT Level = 0; Level < 4; Level++)
    {
        const INT Size = GlowLevels[Level].Size;
        RI.CopyGlowTexture(GlowPtr, P * 32, Format, Src, SrcH, Wexp, Hexp, (P + GlowWorkPages) * 32, SCE_GS_PSMCT32,
                           Size, Size);
        // Overwrites the level's own source at P, which is no longer needed once it has been
        // copied to the work image.
        RI.BuildGlowTexture(GlowPtr, (P + GlowWorkPages) * 32, SCE_GS_PSMCT32, (DWORD)Size, Size, P, SCE_GS_PSMCT32,
                            Size, Size);
        RI.ApplyGlowTexture(GlowPtr, Level);
        Src = SrcH = Size;
        Format = SCE_GS_PSMCT32;
        Wexp = Hexp = GlowLevels[Level].Exp;
    }
    CloseSegment(GlowPtr);
    PutQword(GlowPtr, DmaTag(DMATAG_RET, 0), 0);
    GlowPtr += 16;
    // At a width of 512 the chain comes to 1468 qwords, 23488 bytes.
    GlowDmaSize = (INT)((GlowPtr - Start) / 16);
    GLog->Logf("Glow precache, DMA size = %d", GlowDmaSize);
    RI.bGlowPrecaching = 0;
    return Start;
}

void FPSX2RenderInterface::SendGlowLevels()
{
    if (FlashDuration <= 0.0f && LockedGlowBuffer)
    {
        // The prebuilt chain, called from the immediate list.
        const DWORD Addr = PtrToAddr32(LockedGlowBuffer);
        if (Addr & 0xF0000000)
            ConsoleFatalf("GlowPostProcessing: the glow chain at 0x%08X is outside main memory", Addr);
        // The call tag must stand between packets, not inside an open one's data. The chain's ret
        // tag resumes at the packet opened right after it.
        CloseDmaPacket();
        PutQword(dmaPtr, DmaTag(DMATAG_CALL, 0, Addr & 0x0FFFFFFF), 0);
        dmaPtr += 16;
        OpenDmaPacket();
    }
    else
    {
        // A flash-bang's GS layout differs, and a viewport without a chain
        // has none to call: the four levels go into the frame.
        FlushDMA(0, 1);
        const INT P = EffectAreaBase / 32;
        INT Src = Width, SrcH = Height, Format = SCE_GS_PSMCT16S, Wexp = TexWidthLog, Hexp = TexHeightLog;
        // Must keep the same steps and arguments as the loop in GlowPreCache, or the glow would
        // look different during a flash.
        for (INT Level = 0; Level < 4; Level++)
        {
            const INT Size = GlowLevels[Level].Size;
            CopyGlowTexture(dmaPtr, P * 32, Format, Src, SrcH, Wexp, Hexp, (P + GlowWorkPages) * 32, SCE_GS_PSMCT32,
                            Size, Size);
            BuildGlowTexture(dmaPtr, (P + GlowWorkPages) * 32, SCE_GS_PSMCT32, (DWORD)Size, Size, P,
                             SCE_GS_PSMCT32, Size, Size);
            ApplyGlowTexture(dmaPtr, Level);
            Src = SrcH = Size;
            Format = SCE_GS_PSMCT32;
            Wexp = Hexp = GlowLevels[Level].Exp;
        }
    }
}

void FPSX2RenderInterface::GlowPostProcessing(INT, INT)
{
    // The strips only start the sprite program and the prebuilt chain does not upload it, so it
    // has to be resident before the levels are sent.
    if (CurrentProgram != VU1_PROGRAM_SPRITE)
    {
        CurrentProgram = VU1_PROGRAM_SPRITE;
        CurrentDeferredRenderer().AddStaticData((void*)VU1SpriteCode.Packet);
    }
    DmaAddAD(GS_REG_DTHE, 0);
    SendGlowLevels();
    // The levels leave FRAME_1, the scissor and the depth test at their own values, and depth
    // writes have been masked since the target was set; all four are put back for the drawing that
    // follows.
    DmaAddAD(GS_REG_FRAME_1, DrawnBase() | (QWORD)(Width / 64) << 16 | (QWORD)FramePsm << 24);
    DmaAddAD(GS_REG_ZBUF_1, DepthBase | (QWORD)DepthPsm << 24);
    ViewScissor();
    DmaAddAD(GS_REG_TEST_1, 0x50002);
    FlushDMA(1, 0);
    bGlowTargetActive = 0;
    EffectNoZWrite = 0;
    RenderTargetOverride[0] = RenderTargetOverride[1] = RenderTargetOverride[4] = RenderTargetOverride[5] = 0;
    RenderTargetOverride[2] = (_WORD)Width;
    RenderTargetOverride[3] = (_WORD)Height;
    UnlockShadowBuffer();
}
