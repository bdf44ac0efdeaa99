// Host access to IOP memory (console/IopMemory.h): the stand-ins' services
// and tests read and write it directly, as the IOP itself does.
#pragma once

#include "console/IopMemory.h"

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

// Sum of all free blocks.
DWORD IopHeapTotalFree();
