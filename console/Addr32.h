// Checked conversions between host pointers and the 32-bit addresses that
// the console's data layouts hold (DMA tags, IOP parameter blocks, handles).
// Every such address lies below 4 GB on the host because the program is
// linked non-position-independent and the engine heap is mapped low; a
// pointer that does not fit is a fatal error, never a silent truncation.
#pragma once

#include "console/BaseTypes.h"

[[noreturn]] void appAddr32Failed(const void* Ptr);

inline DWORD PtrToAddr32(const void* Ptr)
{
    const uintptr_t Value = reinterpret_cast<uintptr_t>(Ptr);
    if (Value > 0xFFFFFFFFu)
        appAddr32Failed(Ptr);
    return static_cast<DWORD>(Value);
}

template <typename T = void>
inline T* Addr32ToPtr(DWORD Addr)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(Addr));
}
