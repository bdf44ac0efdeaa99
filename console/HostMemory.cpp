#include "console/HostMemory.h"

#include <sys/mman.h>

#include <cstdio>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace
{
char* TryMap(uintptr_t Base, size_t Size)
{
    void* Want = reinterpret_cast<void*>(Base);
    void* Got = mmap(Want, Size, PROT_READ | PROT_WRITE, MAP_FIXED_NOREPLACE | MAP_NORESERVE | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Got == MAP_FAILED)
        return nullptr;
    if (Got != Want)
    {
        // A kernel without MAP_FIXED_NOREPLACE took the address as a hint.
        munmap(Got, Size);
        return nullptr;
    }
    return static_cast<char*>(Got);
}

// The highest free stretch of Size bytes below Ceiling, 1 MB aligned, or 0.
// The host's own allocator places its break at a random low address, which
// may lie where the caller would prefer to be.
uintptr_t FindLowGap(uintptr_t Ceiling, size_t Size)
{
    std::FILE* Maps = std::fopen("/proc/self/maps", "r");
    if (!Maps)
        return 0;
    constexpr uintptr_t Floor = 0x00100000;
    uintptr_t Best = 0;
    uintptr_t GapStart = Floor;
    char Line[512];
    auto Consider = [&](uintptr_t GapEnd) {
        GapEnd = (GapEnd < Ceiling ? GapEnd : Ceiling) & ~uintptr_t(0xFFFFF);
        if (GapEnd > GapStart && GapEnd - GapStart >= Size)
        {
            const uintptr_t Base = (GapEnd - Size) & ~uintptr_t(0xFFFFF);
            if (Base >= GapStart && Base > Best)
                Best = Base;
        }
    };
    while (std::fgets(Line, sizeof(Line), Maps))
    {
        unsigned long Start = 0, End = 0;
        if (std::sscanf(Line, "%lx-%lx", &Start, &End) != 2)
            continue;
        if (Start >= Ceiling)
            break;
        Consider(Start);
        if (End > GapStart)
            GapStart = End;
    }
    Consider(Ceiling);
    std::fclose(Maps);
    return Best;
}
} // namespace

char* HostMapLow(uintptr_t Preferred, uintptr_t Ceiling, size_t Size)
{
    if (char* Base = TryMap(Preferred, Size))
        return Base;
    if (const uintptr_t Gap = FindLowGap(Ceiling, Size))
        return TryMap(Gap, Size);
    return nullptr;
}

void HostProtectNone(void* Addr, size_t Size)
{
    mprotect(Addr, Size, PROT_NONE);
}
