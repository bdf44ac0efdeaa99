/*
 * Builds the frame's DMA chain in two stages. GS register writes and image transfers first collect
 * in one half of a double buffer, behind a DMA tag and a GIF tag that stay open until their
 * lengths are known. When room runs short or a caller forces it, the half is closed and copied
 * into the current deferred renderer, whose linked blocks form the chain, and writing moves to the
 * other half. The buffer must be reset before the first write and the renderer initialized before
 * data reaches it. Kicking ends the chain and starts the transfer, so anything still in a half by
 * then is not part of it.
 */
#include "ps2render/XnPS2Dma.h"

#include <cstring>
#include <emmintrin.h>

#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Gs.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnMem.h"

alignas(16) BYTE dmaBuf[DMA_BUFFER_BYTES];
INT dmaFlip = 0;
// The next free byte; it moves in steps of 16, since the closing code derives its counts from
// whole qwords.
BYTE* dmaPtr = dmaBuf;
BYTE* dmaDmaTop = dmaBuf;
BYTE* dmaGifTop = dmaBuf + 16;

FDeferredRenderer DeferredRenderers[2];

namespace
{
constexpr INT BlockBytes = DEFERRED_BLOCK_NUM_QWORDS * 16 + 16; // the chain, then the link word
constexpr DWORD GifPackedAD = 0xE;                              // REGS: A+D
constexpr QWORD GifNreg1 = (QWORD)1 << 60;
constexpr QWORD GifEop = (QWORD)1 << 15;
constexpr QWORD GifImage = (QWORD)2 << 58;

BYTE* HalfStart()
{
    return dmaBuf + (dmaFlip & 1) * DMA_HALF_QWORDS * 16;
}

void CheckOverflow(INT Used)
{
    // A half filled to its last qword still passes; the test comes after the writes, so it reports
    // an overrun and cannot prevent one.
    if (Used >= DMA_HALF_QWORDS + 1)
        appErrorf("dma overflow");
}

// Copies Qwords of a closed half into the current renderer. A half that
// fits a block goes in one piece; a longer one in pieces of whole packets,
// and a DIRECT packet longer than a block is cut into cnt + DIRECT pieces
// (the GIF sees the same qwords in the same order).
void HandOver(BYTE* Data, INT Qwords)
{
    FDeferredRenderer& R = CurrentDeferredRenderer();
    constexpr INT Most = DEFERRED_BLOCK_LIMIT - 1;
    if (Qwords <= Most)
    {
        R.AddUniqueData(Data, Qwords * 16, 0);
        return;
    }
    BYTE* const End = Data + (size_t)Qwords * 16;
    BYTE* Piece = Data;
    INT PieceQwords = 0;
    for (BYTE* P = Data; P < End;)
    {
        QWORD Lo, Hi;
        std::memcpy(&Lo, P, 8);
        std::memcpy(&Hi, P + 8, 8);
        const DWORD Qwc = (DWORD)(Lo & 0xFFFF), Id = (DWORD)(Lo >> 28) & 7;
        // A ref tag sends its data from elsewhere; the others carry it.
        const INT Packet = 1 + (Id == DMATAG_REF ? 0 : (INT)Qwc);
        if (PieceQwords + Packet <= Most)
        {
            PieceQwords += Packet;
            P += (size_t)Packet * 16;
            continue;
        }
        // The packet does not fit behind the gathered ones: send those and look at the same packet
        // again with an empty piece, P unmoved.
        if (PieceQwords)
        {
            R.AddUniqueData(Piece, PieceQwords * 16, 0);
            Piece = P;
            PieceQwords = 0;
            continue;
        }
        // Only a cnt tag with DIRECT can be split by rewriting counts. For anything else the rest
        // of the half is dropped.
        if (Id != DMATAG_CNT || (DWORD)(Hi >> 32) >> 24 != VIFCODE_DIRECT >> 24)
        {
            R.AddUniqueData(P, Packet * 16, 0); // refused with its message
            return;
        }
        // Cut: each piece's tag is written over the qword before it, which
        // the previous piece has already copied.
        BYTE* Tag = P;
        // With Most at 9, a packet of 20 data qwords goes as 8, 8 and 4, each behind its own tag.
        // The second tag lands on data qword 8, the last one the first piece copied.
        for (DWORD Left = Qwc; Left;)
        {
            const DWORD N = Left < (DWORD)(Most - 1) ? Left : (DWORD)(Most - 1);
            PutQword(Tag, DmaTag(DMATAG_CNT, N), VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | N));
            R.AddUniqueData(Tag, (INT)(N + 1) * 16, 0);
            Tag += (size_t)N * 16;
            Left -= N;
        }
        P += (size_t)Packet * 16;
        Piece = P;
    }
    if (PieceQwords)
        R.AddUniqueData(Piece, PieceQwords * 16, 0);
}

// A block with its link word cleared, under the blocks' memory tag.
BYTE* NewBlock()
{
    GMalloc->MemDebugPush(DEFERRED_MEMORY_TAG);
    BYTE* B = (BYTE*)appMalloc(BlockBytes, "DeferredRenderBlock");
    GMalloc->MemDebugPop();
    if (!B)
        appErrorf("Failed to allocate space for a DeferredRenderBlock");
    std::memset(B + DEFERRED_BLOCK_NUM_QWORDS * 16, 0, 16);
    return B;
}

void CloseDmaTag()
{
    // Nothing follows the tag, so its qword is given back. This works only after CloseGifTag,
    // which first gives back an empty GIF tag.
    if (dmaPtr == dmaDmaTop + 16)
    {
        dmaPtr -= 16;
        return;
    }
    const DWORD Qwc = (DWORD)((dmaPtr - dmaDmaTop) / 16 - 1);
    PutQword(dmaDmaTop, DmaTag(DMATAG_CNT, Qwc), VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | Qwc));
}

// Closes the half, hands it over and opens the other one.
void FlipHalf()
{
    CloseDmaPacket();
    // The count is taken after closing, when unused tags are already withdrawn. The data is
    // copied, so the half can be refilled as soon as its turn comes.
    HandOver(HalfStart(), DmaHalfUsed());
    dmaFlip = 1 - dmaFlip;
    dmaPtr = HalfStart();
    OpenDmaPacket();
}
} // namespace

void ResetDmaBuffer()
{
    std::memset(dmaBuf, 0, sizeof(dmaBuf));
    dmaFlip = 0;
    dmaPtr = dmaBuf;
    OpenDmaPacket();
}

void OpenDmaPacket()
{
    dmaDmaTop = dmaPtr;
    dmaPtr += 16;
    OpenGifTag();
}

void OpenGifTag()
{
    dmaGifTop = dmaPtr;
    dmaPtr += 16;
}

void CloseGifTag()
{
    if (dmaPtr == dmaGifTop + 16)
    {
        dmaPtr -= 16;
        return;
    }
    // The tag itself is not counted: with three register writes dmaPtr is 4 qwords past the tag,
    // giving Nloop 3, and the enclosing DMA tag then counts 4.
    const QWORD Nloop = (QWORD)((dmaPtr - dmaGifTop) / 16 - 1);
    PutQword(dmaGifTop, Nloop | GifEop | GifNreg1, GifPackedAD);
}

void CloseDmaPacket()
{
    CloseGifTag();
    CloseDmaTag();
}

INT DmaHalfUsed()
{
    return (INT)((dmaPtr - HalfStart()) / 16);
}

INT FlushDMA(INT Force, INT Reserve)
{
    const INT Used = DmaHalfUsed();
    CheckOverflow(Used);
    // Reserve is the number of qwords the caller is about to write; asking for more makes the half
    // go over earlier.
    if (!Force && Used <= DMA_WORK_QWORDS - Reserve)
        return 0;
    if (DmaHalfEmpty())
        return 0;
    FlipHalf();
    return 1;
}

void WaitDma1()
{
    FlushCache(0);
    sceGsSyncPath(0, 0);
    sceDmaSync(sceDmaGetChan(DMA_CHANNEL_VIF1), 0, 0);
}

INT SendImage(SWORD DBP, SWORD DBW, SWORD PSM, SWORD Width, SWORD Height, SWORD BitsPerPixel, void* Data)
{
    const INT Qwords = (Width * Height * BitsPerPixel / 8 + 15) / 16;
    if (!Data)
    {
        const INT Used = DmaHalfUsed();
        CheckOverflow(Used);
        if (Used > DMA_WORK_QWORDS - Qwords && !DmaHalfEmpty())
            FlipHalf();
    }
    DmaAddAD(GS_REG_BITBLTBUF, (QWORD)(_WORD)DBP << 32 | (QWORD)(_WORD)DBW << 48 | (QWORD)(_WORD)PSM << 56);
    DmaAddAD(GS_REG_TRXPOS, 0);
    DmaAddAD(GS_REG_TRXREG, (QWORD)(_WORD)Width | (QWORD)(_WORD)Height << 32);
    DmaAddAD(GS_REG_TRXDIR, 0);
    CloseGifTag();
    // The image needs its own GIF tag, as the register tag describes A+D pairs. With null Data the
    // packet stays open here: the caller writes the returned number of qwords, then opens a new
    // GIF tag, because dmaGifTop still points at the closed one.
    PutQword(dmaPtr, (QWORD)(DWORD)Qwords | GifImage, 0);
    dmaPtr += 16;
    if (!Data)
        return Qwords;
    CloseDmaTag();
    // The chain holds only the address of the pixels, so Data must stay unchanged until the
    // transfer has read it.
    PutQword(dmaPtr, DmaTag(DMATAG_REF, (DWORD)Qwords, PtrToAddr32(Data)),
             VifCodes(VIFCODE_NOP, VIFCODE_DIRECT | (DWORD)Qwords));
    dmaPtr += 16;
    OpenDmaPacket();
    DmaAddAD(GS_REG_TEXFLUSH, 0);
    return Qwords;
}

/*-----------------------------------------------------------------------------
	FDeferredRenderer.
-----------------------------------------------------------------------------*/

FDeferredRenderer::~FDeferredRenderer()
{
    for (BYTE*& B : Block)
    {
        // The renderers are globals, destroyed at program exit, when the allocator may already be
        // gone.
        if (B && appIsMallocInstalled())
            appFree(B);
        B = nullptr;
    }
}

void FDeferredRenderer::Put(QWORD Lo, QWORD Hi)
{
    PutQword(Current + (size_t)UsedQwords * 16, Lo, Hi);
}

bool FDeferredRenderer::FitsABlock(INT Qwords)
{
    if (Qwords < DEFERRED_BLOCK_LIMIT)
        return true;
    GError->Logf("Trying to upload too much stuff! Change DEFERRED_BLOCK_NUM_QWORDS to at least %d!", Qwords + 17);
    return false;
}

void FDeferredRenderer::InitializeFrame()
{
    // Blocks are kept from frame to frame; only the counters start over.
    if (!Block[0])
        Block[0] = NewBlock();
    First = Current = Block[0];
    Blocks = 1;
    UsedQwords = 0;
    Spare = 0;
    TotalQwords = 0;
}

INT FDeferredRenderer::AddStaticData(void* Packet)
{
    if (UsedQwords + 1 >= DEFERRED_BLOCK_LIMIT)
        CreateNewBlock();
    Put(DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP));
    UsedQwords++;
    // The call resumes at the qword after this tag, so Packet must be a DMA chain that ends with a
    // return tag.
    Put(DmaTag(DMATAG_CALL, 0, PtrToAddr32(Packet)), VifCodes(VIFCODE_NOP, VIFCODE_NOP));
    UsedQwords++;
    Put(DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP));
    UsedQwords++;
    TotalQwords += 3;
    return 1;
}

INT FDeferredRenderer::AddUniqueData(const void* Data, INT Bytes, INT PatchIndex)
{
    const INT Qwords = (Bytes + 15) / 16;
    if (!FitsABlock(Qwords))
        return 0;
    // The data also needs a tag qword: with a limit of 100, 60 used and 39 new end exactly at 100.
    if (UsedQwords + Qwords >= DEFERRED_BLOCK_LIMIT)
        CreateNewBlock();
    // This tag carries no data, so the DMA controller reads the first copied qword as the next
    // tag; Data must therefore begin with one.
    Put(DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP));
    UsedQwords++;
    TotalQwords++;
    BYTE* To = Current + (size_t)UsedQwords * 16;
    const BYTE* From = (const BYTE*)Data;
    // 64 bytes a step, then the remaining qwords; a last partial qword is
    // zero-filled.
    INT Q = 0;
    for (; Q + 4 <= Bytes / 16; Q += 4)
    {
        // The source may have any alignment, but the stores need blocks that start on a 16-byte
        // boundary.
        const __m128i A = _mm_loadu_si128((const __m128i*)(From + Q * 16));
        const __m128i B = _mm_loadu_si128((const __m128i*)(From + Q * 16 + 16));
        const __m128i C = _mm_loadu_si128((const __m128i*)(From + Q * 16 + 32));
        const __m128i D = _mm_loadu_si128((const __m128i*)(From + Q * 16 + 48));
        _mm_store_si128((__m128i*)(To + Q * 16), A);
        _mm_store_si128((__m128i*)(To + Q * 16 + 16), B);
        _mm_store_si128((__m128i*)(To + Q * 16 + 32), C);
        _mm_store_si128((__m128i*)(To + Q * 16 + 48), D);
    }
    for (; Q < Bytes / 16; Q++)
        _mm_store_si128((__m128i*)(To + Q * 16), _mm_loadu_si128((const __m128i*)(From + Q * 16)));
    if (Bytes % 16)
    {
        std::memset(To + Q * 16, 0, 16);
        std::memcpy(To + Q * 16, From + Q * 16, (size_t)(Bytes % 16));
    }
    if (PatchIndex)
    {
        // Bytes 4 to 7 of a DMA tag are its address field: the first copied tag is pointed at
        // qword PatchIndex of the copy, whose place is known only now. Index 0 means no patch.
        const DWORD Addr = PtrToAddr32(To + (size_t)PatchIndex * 16);
        std::memcpy(To + 4, &Addr, 4);
    }
    UsedQwords += Qwords;
    TotalQwords += Qwords;
    return 1;
}

void* FDeferredRenderer::ReserveSpace(INT Bytes, INT* Qwords)
{
    const INT N = (Bytes + 15) / 16;
    if (!FitsABlock(N))
        return nullptr;
    if (UsedQwords + N >= DEFERRED_BLOCK_LIMIT)
        CreateNewBlock();
    BYTE* Space = Current + (size_t)(UsedQwords + 1) * 16;
    // The chain jumps over the reserved space, so its contents are sent only if another tag refers
    // to them. With 10 qwords used, 100 bytes take 7: the tag is qword 10, the space 11 to 17, and
    // the chain goes on at 18.
    Put(DmaTag(DMATAG_NEXT, 0, PtrToAddr32(Space + (size_t)N * 16)), VifCodes(VIFCODE_FLUSHA, VIFCODE_NOP));
    UsedQwords += 1 + N;
    TotalQwords++;
    if (Qwords)
        *Qwords = N;
    return Space;
}

void FDeferredRenderer::CreateNewBlock()
{
    if (Blocks >= DEFERRED_MAX_BLOCKS)
        appErrorf("DeferredRenderBlock Overflow!");
    BYTE*& New = Block[Blocks];
    if (!New)
        New = NewBlock();
    Blocks++;
    // Written at UsedQwords in the old block, so it must come before Current and UsedQwords
    // change.
    Put(DmaTag(DMATAG_NEXT, 0, PtrToAddr32(New)), 0);
    BYTE* const Link = Current + DEFERRED_BLOCK_NUM_QWORDS * 16;
    std::memcpy(Link, &New, sizeof(New));
    Current = New;
    UsedQwords = 0;
}

void FDeferredRenderer::KickFrame()
{
    if (!First || (UsedQwords == 0 && Current == First))
        return;
    Put(DmaTag(DMATAG_END, 0), 0);
    FlushCache(0);
    // The previous transfer must finish before the channel registers are touched, and the start in
    // D1_CHCR comes last, once D1_TADR holds the chain's address.
    sceGsSyncPath(0, 0);
    DmaPutReg(D_PCR, 2);
    DmaPutReg(D1_TADR, PtrToAddr32(First));
    DmaPutReg(D_STAT, 2);
    DmaPutReg(D1_CHCR, 0x145);
    sentDMA = 1;
}
