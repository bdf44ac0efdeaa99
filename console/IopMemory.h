// The I/O processor's memory on the host: 2 MB of its own address space with
// its own heap, addressed by 32-bit IOP addresses. It lives outside the engine
// heap and is never released, so it survives the engine's restart in place;
// only an IOP reboot (IopMemoryReset) clears it.
#pragma once

#include "core/CoreTypes.h"

enum
{
    IOP_MEMORY_SIZE = 2 * 1024 * 1024,
    // The low area belongs to the IOP kernel: no heap block starts below it,
    // so the IOP address 0 always means "no memory".
    IOP_HEAP_BASE = 0x10000,
    IOP_HEAP_ALIGN = 16,
};

// Reports a misuse of the IOP side that the console could not survive
// (a transfer outside IOP memory, a misaligned DMA) as a fatal error.
[[noreturn]] void IopFatal(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));

// Whether [Addr, Addr + Size) lies inside IOP memory.
bool IopMemoryRangeValid(DWORD Addr, DWORD Size);

// Host pointer to Size bytes of IOP memory at Addr; fatal when out of range.
BYTE* IopMemoryPtr(DWORD Addr, DWORD Size);

// Copies between IOP memory and host memory; fatal when out of range.
void IopMemoryRead(DWORD IopAddr, void* Dest, DWORD Size);
void IopMemoryWrite(DWORD IopAddr, const void* Src, DWORD Size);

// IOP reboot: zeroes the memory and empties the heap.
void IopMemoryReset();

// The IOP heap. Blocks are 16-byte aligned; an address of 0 means failure.
int sceSifInitIopHeap();
DWORD sceSifAllocIopHeap(DWORD Size);
// 0 when Addr was the start of an allocated block, -1 otherwise.
int sceSifFreeIopHeap(DWORD Addr);
// Size of the largest free block.
DWORD sceSifQueryMaxFreeMemSize();
// Sum of all free blocks.
DWORD IopHeapTotalFree();
