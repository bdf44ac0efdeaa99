// Memory services of the sound engine over the sound heap (the bridge's
// hooks, SndMallocHooks.h): plain and aligned blocks, copy, move and fill.
// Every failed allocation reports error 10 with an empty text.
#pragma once

#include "core/CoreTypes.h"

#include <new>

UBOOL SND_fn_bInitMallocSnd();
void SND_fn_vDesInitMallocSnd();

void* SND_fn_pvMallocSnd(unsigned int ulSize);
void* SND_fn_pvReAllocSnd(void* pvBlock, unsigned int ulSize);
void SND_fn_vFreeSnd(void* pvBlock);

// A block of ulSize bytes whose address is a multiple of ulAlignment (a power
// of two). The eight bytes before it hold, most significant byte first, the
// block's size and the address of the underlying block.
void* SND_fn_pvMallocSndAligned(unsigned int ulSize, unsigned int ulAlignment);
void SND_fn_vFreeSndAligned(void* pvBlock);
// A new aligned block with the old one's contents (as far as both reach);
// the old block is freed. Null when the new block can't be had: the old one
// is then kept as it was.
void* SND_fn_pvReAllocSndAligned(void* pvBlock, unsigned int ulSize, unsigned int ulAlignment);

void SND_fn_vMemCopySnd(void* pvDest, const void* pvSrc, unsigned int ulCount);
// Copies correctly when the ranges overlap.
void SND_fn_vMemMoveSnd(void* pvDest, const void* pvSrc, unsigned int ulCount);
// Fills with the low 8 bits of lValue.
void SND_fn_vMemsetSnd(void* pvDest, INT lValue, unsigned int ulCount);

// Allocates a record of T from the sound heap, zero-filled and constructed.
// Null (after the report) when the heap is exhausted.
template <typename T>
T* SndNewRecord()
{
    void* Block = SND_fn_pvMallocSnd(sizeof(T));
    return Block ? new (Block) T() : nullptr;
}

// Blocks of one size kept for reuse: the records that every sound played
// makes and drops (its association, its voices) come from a short free list
// rather than from the heap each time. Kept blocks stay the sound heap's
// (up to SND_KEPT_BLOCKS of a size); SND_fn_vDesInitMallocSnd gives them
// back.
enum { SND_KEPT_BLOCKS = 32 };
struct FSndKeptBlocks
{
    unsigned int ulSize;
    void* pFirst;
    INT lCount;
    UBOOL bListed;             // among the lists given back at the end
    FSndKeptBlocks* pNextList;
};
void* SND_fn_pvMallocSndKept(FSndKeptBlocks& Kept);
void SND_fn_vFreeSndKept(FSndKeptBlocks& Kept, void* pvBlock);

template <typename T>
FSndKeptBlocks& SndKeptBlocksOf()
{
    static_assert(sizeof(T) >= sizeof(void*), "a kept block holds the next one's address");
    static FSndKeptBlocks Kept = {sizeof(T), nullptr, 0, 0, nullptr};
    return Kept;
}

// SndNewRecord's record from T's kept blocks, and given back to them.
template <typename T>
T* SndNewKeptRecord()
{
    void* Block = SND_fn_pvMallocSndKept(SndKeptBlocksOf<T>());
    return Block ? new (Block) T() : nullptr;
}
template <typename T>
void SndFreeKeptRecord(T* pRecord)
{
    if (pRecord)
        SND_fn_vFreeSndKept(SndKeptBlocksOf<T>(), pRecord);
}
