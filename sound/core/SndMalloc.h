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
