// Handles of the sound engine: every handle or id kept in a 32-bit word
// (files, streams, timers, micros, voices, sound objects) is the address of
// its record. Records come from the sound heap, that is the engine heap below
// 2^28, and fixed tables are statics of the image, so -1, -2 and 0 never name
// a record. An address at or above 2^28 cannot be a sound record: fatal.
#pragma once

#include "console/Addr32.h"
#include "core/CoreTypes.h"

[[noreturn]] void SndHandleFailed(const void* Record);

inline INT SndHandleOf(const void* Record)
{
    const uintptr_t Value = reinterpret_cast<uintptr_t>(Record);
    if (Value >= (uintptr_t(1) << 28))
        SndHandleFailed(Record);
    return (INT)PtrToAddr32(Record);
}

// The record a handle names; the caller has ruled out -1, -2 and 0.
template <typename T>
inline T* SndFromHandle(INT Handle)
{
    return Addr32ToPtr<T>((DWORD)Handle);
}

// Whether a handle can name a record at all.
inline bool SndIsRecordHandle(INT Handle)
{
    return Handle > 0 && Handle < (1 << 28);
}
