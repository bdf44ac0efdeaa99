#include "console/KeptState.h"

#include <cstdint>

// The linker marks both ends of a section whose name is an identifier; weak,
// so that an executable that keeps nothing still links.
extern "C" char __start_xn_kept[] __attribute__((weak));
extern "C" char __stop_xn_kept[] __attribute__((weak));

const void* KeptStateBegin()
{
    return __start_xn_kept;
}

size_t KeptStateSize()
{
    return __start_xn_kept ? (size_t)(__stop_xn_kept - __start_xn_kept) : 0;
}

bool IsKeptState(const void* Address, size_t Size)
{
    const uintptr_t Begin = (uintptr_t)__start_xn_kept, End = (uintptr_t)__stop_xn_kept;
    const uintptr_t A = (uintptr_t)Address;
    return Begin && A >= Begin && A <= End && Size <= End - A;
}
