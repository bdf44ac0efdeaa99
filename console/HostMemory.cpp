/*
 * Keeps the address ranges that count as main memory and answers whether a range lies in one of
 * them. HostIsMainMemory looks through the image and the added regions, unless HostLimitMainMemory
 * has put a single range in their place.
 */
#include "console/HostMemory.h"

#include "console/KeptState.h"
#include "console/host/HostMemoryControl.h"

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
// An End of 0 means that no limit is set.
FRegion GLimit;

bool Inside(uint64_t Begin, uint64_t End, uint64_t Addr, uint64_t Size)
{
    // Subtracting avoids the overflow Addr + Size could have. In [0x1000, 0x2000), 0x100 bytes at
    // 0x1F00 fit and 0x101 don't.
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
    // Adding a known base again only updates its end, so it takes no second slot.
    for (int i = 0; i < GRegionCount; i++)
        if (GRegions[i].Begin == Begin)
        {
            GRegions[i].End = Begin + Size;
            return;
        }
    if (GRegionCount < (int)(sizeof(GRegions) / sizeof(GRegions[0])))
        GRegions[GRegionCount++] = {Begin, Begin + Size};
}

// Begin and End are left untouched when the answer is false.
bool HostIsMainMemory(uint64_t Addr, uint64_t Size, uint64_t& Begin, uint64_t& End)
{
    FRegion Parts[1 + sizeof(GRegions) / sizeof(GRegions[0])];
    int Count = 1;
    Parts[0] = GLimit;
    if (!GLimit.End)
    {
        Parts[0] = {(uint64_t)(uintptr_t)__executable_start, (uint64_t)(uintptr_t)_end};
        for (int i = 0; i < GRegionCount; i++)
            Parts[Count++] = GRegions[i];
    }
    for (int i = 0; i < Count; i++)
        if (Inside(Parts[i].Begin, Parts[i].End, Addr, Size))
        {
            Begin = Parts[i].Begin;
            End = Parts[i].End;
            return true;
        }
    return false;
}

void HostLimitMainMemory(const void* Base, size_t Size)
{
    // A null Base lifts the limit.
    GLimit = Base ? FRegion{(uint64_t)(uintptr_t)Base, (uint64_t)(uintptr_t)Base + Size} : FRegion{};
}
