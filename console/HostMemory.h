// Host memory: protection for regions the program lays out itself, and the
// extent of the console's main memory as the hardware stand-ins see it.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes Size bytes at Addr (page-aligned) read-only: a write there faults.
void HostProtectReadOnly(void* Addr, size_t Size);

// Main memory is the executable's image (code and static data) and the
// regions added here (the engine heap's reserve adds itself when it is
// mapped). The DMA stand-ins read only there.
void HostAddMainMemory(const void* Base, size_t Size);
// Whether [Addr, Addr + Size) lies wholly inside one part of main memory;
// when it does, [Begin, End) is that part.
bool HostIsMainMemory(uint64_t Addr, uint64_t Size, uint64_t& Begin, uint64_t& End);
