/*
 * Allocates, frees and copies memory for the sound engine on top of the hooks. Plain blocks go
 * straight to the hooks, aligned blocks are carved out of a larger plain block, and kept blocks
 * wait on free lists for reuse. The free lists are chained from gs_pKeptLists, which shutdown
 * walks to give their blocks back.
 */
#include "sound/core/SndMalloc.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMallocHooks.h"
#include "console/Addr32.h"

#include <cstring>

namespace
{
// Size and underlying address before every aligned block.
enum { ALIGNED_HEADER = 8 };

// Writes the most significant byte first whatever the processor's order: 0x12345678 becomes 12 34
// 56 78.
void PutBE32(BYTE* P, DWORD V)
{
    P[0] = (BYTE)(V >> 24);
    P[1] = (BYTE)(V >> 16);
    P[2] = (BYTE)(V >> 8);
    P[3] = (BYTE)V;
}

DWORD GetBE32(const BYTE* P)
{
    return (DWORD)P[0] << 24 | (DWORD)P[1] << 16 | (DWORD)P[2] << 8 | (DWORD)P[3];
}

// Every list of kept blocks used since start-up.
FSndKeptBlocks* gs_pKeptLists;

// The kept block after Block (its first bytes hold the address).
void*& NextKept(void* Block)
{
    return *static_cast<void**>(Block);
}
} // namespace

UBOOL SND_fn_bInitMallocSnd()
{
    return 1;
}

void SND_fn_vDesInitMallocSnd()
{
    for (FSndKeptBlocks* K = gs_pKeptLists; K; K = K->pNextList)
    {
        while (K->pFirst)
        {
            // The next address lives inside the block, so it is read before the block is freed.
            void* Block = K->pFirst;
            K->pFirst = NextKept(Block);
            SND_fn_vFreeSnd(Block);
        }
        K->lCount = 0;
        // An unlisted list keeps nothing: later frees go to the heap until an allocation lists it
        // again.
        K->bListed = 0;
    }
    gs_pKeptLists = nullptr;
}

void* SND_fn_pvMallocSndKept(FSndKeptBlocks& Kept)
{
    if (!Kept.bListed)
    {
        Kept.pNextList = gs_pKeptLists;
        gs_pKeptLists = &Kept;
        Kept.bListed = 1;
    }
    void* Block = Kept.pFirst;
    if (!Block)
        return SND_fn_pvMallocSnd(Kept.ulSize);
    Kept.pFirst = NextKept(Block);
    Kept.lCount--;
    return Block;
}

void SND_fn_vFreeSndKept(FSndKeptBlocks& Kept, void* pvBlock)
{
    if (!pvBlock)
        return;
    if (!Kept.bListed || Kept.lCount >= SND_KEPT_BLOCKS)
    {
        SND_fn_vFreeSnd(pvBlock);
        return;
    }
    // The block's own first bytes become the link, which overwrites the record that was there.
    NextKept(pvBlock) = Kept.pFirst;
    Kept.pFirst = pvBlock;
    Kept.lCount++;
}

void* SND_fn_pvMallocSnd(unsigned int ulSize)
{
    void* Block = sndMalloc(ulSize);
    if (!Block)
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "");
    return Block;
}

void* SND_fn_pvReAllocSnd(void* pvBlock, unsigned int ulSize)
{
    void* Block = sndRealloc(pvBlock, ulSize);
    if (!Block)
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "");
    return Block;
}

void SND_fn_vFreeSnd(void* pvBlock)
{
    if (pvBlock)
        sndFree(pvBlock);
}

void* SND_fn_pvMallocSndAligned(unsigned int ulSize, unsigned int ulAlignment)
{
    if (ulAlignment == 0 || (ulAlignment & (ulAlignment - 1)))
    {
        _snd_assert_message("!(ulAlignment & (ulAlignment - 1))", __FILE__, __LINE__, "Alignment must be a power of two.");
        return nullptr;
    }
    // Summed in 64 bits, since a size near 4 GB would wrap to a small request.
    const QWORD Total = (QWORD)ulSize + ulAlignment + ALIGNED_HEADER;
    if (Total > 0xFFFFFFFFu)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "");
        return nullptr;
    }
    BYTE* Raw = static_cast<BYTE*>(SND_fn_pvMallocSnd((unsigned int)Total));
    if (!Raw)
        return nullptr;
    const uintptr_t First = reinterpret_cast<uintptr_t>(Raw) + ALIGNED_HEADER;
    // Rounds up to the next multiple: Raw 0x1004 gives First 0x100C, and alignment 16 gives
    // 0x1010. The size then sits at 0x1008 and the raw address at 0x100C, both inside the block.
    BYTE* Aligned = reinterpret_cast<BYTE*>((First + ulAlignment - 1) & ~(uintptr_t)(ulAlignment - 1));
    PutBE32(Aligned - 8, ulSize);
    PutBE32(Aligned - 4, PtrToAddr32(Raw));
    return Aligned;
}

void SND_fn_vFreeSndAligned(void* pvBlock)
{
    if (pvBlock)
        SND_fn_vFreeSnd(Addr32ToPtr<void>(GetBE32(static_cast<BYTE*>(pvBlock) - 4)));
}

void* SND_fn_pvReAllocSndAligned(void* pvBlock, unsigned int ulSize, unsigned int ulAlignment)
{
    void* New = SND_fn_pvMallocSndAligned(ulSize, ulAlignment);
    if (!New)
        return nullptr;
    if (pvBlock)
    {
        const DWORD OldSize = GetBE32(static_cast<BYTE*>(pvBlock) - 8);
        // Copies the smaller size: growing from 100 to 200 bytes copies 100 and leaves the rest
        // unset.
        std::memcpy(New, pvBlock, OldSize < ulSize ? OldSize : ulSize);
        SND_fn_vFreeSndAligned(pvBlock);
    }
    return New;
}

void SND_fn_vMemCopySnd(void* pvDest, const void* pvSrc, unsigned int ulCount)
{
    if (ulCount)
        std::memcpy(pvDest, pvSrc, ulCount);
}

void SND_fn_vMemMoveSnd(void* pvDest, const void* pvSrc, unsigned int ulCount)
{
    if (ulCount)
        std::memmove(pvDest, pvSrc, ulCount);
}

void SND_fn_vMemsetSnd(void* pvDest, INT lValue, unsigned int ulCount)
{
    if (ulCount)
        std::memset(pvDest, lValue & 0xFF, ulCount);
}
