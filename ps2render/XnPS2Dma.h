// The render device's DMA data: the immediate buffer that GS register
// settings are appended to, and the deferred renderer, the per-frame DMA
// chain that Present hands to channel 1 (VIF1) in one piece.
//
// The immediate buffer has two halves of 12,800 qwords. The current half
// holds packets: a DMA tag qword, a GIF tag qword, then A+D qwords (value in
// the low half, register number in the high half). A packet is closed by
// filling its tags in (cnt with VIF codes NOP and DIRECT, GIF PACKED with
// REGS A+D); a tag with nothing behind it is dropped. FlushDMA copies the
// half into the current deferred renderer and opens the other one.
//
// A deferred renderer is a chain of up to 20 blocks of 2,048 qwords, linked
// by next tags. Additions are cnt-tagged copies (AddUniqueData), calls of
// packets that stay where they lie (AddStaticData) and space that the chain
// skips (ReserveSpace); KickFrame ends the chain and starts the channel.
#pragma once

#include <cstring>

#include "core/XnAnsi.h"
#include "ps2render/XnPS2FrameState.h"

enum
{
    DMA_BUFFER_BYTES = 409600,
    DMA_HALF_QWORDS = 12800,
    // FlushDMA(0, n) hands the half over once fewer than n qwords of this
    // working limit remain.
    DMA_WORK_QWORDS = 11776,
    DEFERRED_BLOCK_NUM_QWORDS = 2048,
    // An addition that would bring a block's used qwords to this or more
    // goes to a new block (the rest takes the closing tags).
    DEFERRED_BLOCK_LIMIT = 2033,
    DEFERRED_MAX_BLOCKS = 20,
    // The allocator's memory tag of the blocks.
    DEFERRED_MEMORY_TAG = 29,
};

// DMA tag ids and the VIF codes the device writes.
enum
{
    DMATAG_CNT = 1,
    DMATAG_NEXT = 2,
    DMATAG_REF = 3,
    DMATAG_CALL = 5,
    DMATAG_RET = 6,
    DMATAG_END = 7,
    VIFCODE_NOP = 0x00000000,
    VIFCODE_FLUSHA = 0x13000000,
    VIFCODE_DIRECT = 0x51000000,
};

// A DMA tag's low 64 bits: QWC, ID and the address.
inline QWORD DmaTag(DWORD Id, DWORD Qwc, DWORD Addr = 0)
{
    return (QWORD)(Qwc & 0xFFFF) | (QWORD)Id << 28 | (QWORD)Addr << 32;
}
// Two VIF codes as a tag's high 64 bits.
inline QWORD VifCodes(DWORD First, DWORD Second)
{
    return (QWORD)First | (QWORD)Second << 32;
}
// Writes a qword (low and high halves) at P.
inline void PutQword(BYTE* P, QWORD Lo, QWORD Hi)
{
    std::memcpy(P, &Lo, 8);
    std::memcpy(P + 8, &Hi, 8);
}

/*-----------------------------------------------------------------------------
	The immediate buffer.
-----------------------------------------------------------------------------*/

alignas(16) extern BYTE dmaBuf[DMA_BUFFER_BYTES];
extern INT dmaFlip;     // the half being written, 0 or 1
extern BYTE* dmaPtr;    // its next free byte
extern BYTE* dmaDmaTop; // the open packet's DMA tag
extern BYTE* dmaGifTop; // the open packet's GIF tag

// Zeroes the buffer and opens a packet at the start of half 0.
void ResetDmaBuffer();
// Opens a packet at dmaPtr; closes the open one.
void OpenDmaPacket();
void CloseDmaPacket();
// Opens a GIF tag at dmaPtr in the open packet (after an image's pixels);
// closes it alone (dropped when nothing follows it).
void OpenGifTag();
void CloseGifTag();
// Appends one A+D qword.
inline void DmaAddAD(DWORD Reg, QWORD Value)
{
    PutQword(dmaPtr, Value, Reg);
    dmaPtr += 16;
}
// Qwords used in the current half, tags included.
INT DmaHalfUsed();
// The current half holds only its empty open packet (nothing to hand over).
inline bool DmaHalfEmpty()
{
    const BYTE* const Start = dmaBuf + (dmaFlip & 1) * DMA_HALF_QWORDS * 16;
    return dmaPtr == Start + 32 && dmaDmaTop == Start;
}

// Hands the current half to the current deferred renderer when Force is
// set or fewer than Reserve qwords of the working limit remain, and the
// half holds more than its empty packet. Answers 1 when it did. More than
// 12,800 qwords in the half: "dma overflow" (fatal).
INT FlushDMA(INT Force, INT Reserve);

// Waits for the GS paths and channel 1 to be idle.
void WaitDma1();

// Queues a host-to-local image transfer of Width x Height pixels of
// BitsPerPixel to block DBP (width DBW, format PSM): the transfer registers
// in A+D, then an IMAGE tag. With Data, the pixels are sent by reference
// from where they lie, followed by TEXFLUSH; without, the caller appends
// exactly the answered count of qwords itself (then a TEXFLUSH). Answers the
// pixels' size in qwords. The caller appending pixels opens a GIF tag after
// them (OpenGifTag) before it appends A+D qwords again.
INT SendImage(SWORD DBP, SWORD DBW, SWORD PSM, SWORD Width, SWORD Height, SWORD BitsPerPixel, void* Data);

/*-----------------------------------------------------------------------------
	The deferred renderer.
-----------------------------------------------------------------------------*/

class FDeferredRenderer
{
public:
    FDeferredRenderer() = default;
    ~FDeferredRenderer();
    FDeferredRenderer(const FDeferredRenderer&) = delete;
    FDeferredRenderer& operator=(const FDeferredRenderer&) = delete;

    // Starts an empty chain in block 0.
    void InitializeFrame();
    // A call of Packet (which ends with a ret tag and lives until the frame
    // is sent), between two FLUSHA tags. Answers 1.
    INT AddStaticData(void* Packet);
    // A copy of Bytes of chain at Data (rounded up to qwords) behind a cnt
    // tag. With PatchIndex, the copy's first tag is pointed at its own
    // qword PatchIndex. 2,033 qwords or more: a GError message naming the
    // block size needed, 0.
    INT AddUniqueData(const void* Data, INT Bytes, INT PatchIndex);
    // Space of Bytes inside the chain that the chain jumps over; its size in
    // qwords through Qwords when given. Null (and the GError message) when
    // too large.
    void* ReserveSpace(INT Bytes, INT* Qwords);
    // Moves the chain on to a further block; a 21st is fatal.
    void CreateNewBlock();
    // Ends the chain and starts channel 1 on it; an empty chain is not sent.
    void KickFrame();

    INT Total() const { return TotalQwords; }
    INT Used() const { return UsedQwords; }
    INT BlockCount() const { return Blocks; }
    BYTE* FirstBlock() const { return First; }
    // Just past the chain's last addition.
    BYTE* CurrentEnd() const { return Current ? Current + (size_t)UsedQwords * 16 : nullptr; }

private:
    // Appends a qword at the current position.
    void Put(QWORD Lo, QWORD Hi);
    // Qwords from 2,033 up: the GError message; answers whether they fit.
    static bool FitsABlock(INT Qwords);

    INT TotalQwords = 0;
    BYTE* Block[DEFERRED_MAX_BLOCKS] = {};
    INT Blocks = 0;
    BYTE* First = nullptr;
    BYTE* Current = nullptr;
    INT UsedQwords = 0;
    INT Spare = 0;
};

// The two renderers: WhichDeferredRenderer selects the one collecting the
// current frame.
extern FDeferredRenderer DeferredRenderers[2];

inline FDeferredRenderer& CurrentDeferredRenderer()
{
    return DeferredRenderers[WhichDeferredRenderer & 1];
}
