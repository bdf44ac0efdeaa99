#include "console/HostMemory.h"

#include "console/KeptState.h"

#include <sys/mman.h>

// Both ends of the executable's image, from the linker.
extern "C" char __executable_start[];
extern "C" char _end[];

namespace
{
struct FRegion
{
    uint64_t Begin, End;
};
XN_KEPT FRegion GRegions[8];
XN_KEPT int GRegionCount;

bool Inside(uint64_t Begin, uint64_t End, uint64_t Addr, uint64_t Size)
{
    return Addr >= Begin && Addr <= End && Size <= End - Addr;
}
} // namespace

void HostProtectReadOnly(void* Addr, size_t Size)
{
    mprotect(Addr, Size, PROT_READ);
}

void HostAddMainMemory(const void* Base, size_t Size)
{
    const uint64_t Begin = (uint64_t)(uintptr_t)Base;
    for (int i = 0; i < GRegionCount; i++)
        if (GRegions[i].Begin == Begin)
        {
            GRegions[i].End = Begin + Size;
            return;
        }
    if (GRegionCount < (int)(sizeof(GRegions) / sizeof(GRegions[0])))
        GRegions[GRegionCount++] = {Begin, Begin + Size};
}

bool HostIsMainMemory(uint64_t Addr, uint64_t Size)
{
    if (Inside((uint64_t)(uintptr_t)__executable_start, (uint64_t)(uintptr_t)_end, Addr, Size))
        return true;
    for (int i = 0; i < GRegionCount; i++)
        if (Inside(GRegions[i].Begin, GRegions[i].End, Addr, Size))
            return true;
    return false;
}
