// The I/O processor's memory on the host: 2 MB of its own address space with
// its own heap, addressed by 32-bit IOP addresses. It lives outside the engine
// heap and is never released, so it survives the engine's restart in place;
// only an IOP reboot clears it. The host reaches into it through
// console/host/IopMemoryControl.h.
#pragma once

#include "console/BaseTypes.h"

enum
{
    IOP_MEMORY_SIZE = 2 * 1024 * 1024,
    // The low area belongs to the IOP kernel: no heap block starts below it,
    // so the IOP address 0 always means "no memory".
    IOP_HEAP_BASE = 0x10000,
    IOP_HEAP_ALIGN = 16,
};

// The IOP heap. Blocks are 16-byte aligned; an address of 0 means failure.
int sceSifInitIopHeap();
DWORD sceSifAllocIopHeap(DWORD Size);
// 0 when Addr was the start of an allocated block, -1 otherwise.
int sceSifFreeIopHeap(DWORD Addr);
// Size of the largest free block.
DWORD sceSifQueryMaxFreeMemSize();
