// VU1 on the host: its 16 KB of data memory (1024 qwords, which VIF1's
// UNPACK fills), its 16 KB of micro memory (which MPG fills) and the
// microprograms, written in C++.
//
// The program in micro memory names itself: its code opens with the bytes
// "VU1P" and a 32-bit little-endian program id. MSCAL runs that id's C++
// program from the entry point it gives (an instruction index); the program
// answers where it stopped, and MSCNT runs it again from there. An id with
// no program is counted and reported once, and the call does nothing.
//
// A program reads and writes data memory through the accessors below and
// sends GS packets with Vu1XgKick. Addresses are qword indices, wrapping at
// 1024.
#pragma once

#include "console/BaseTypes.h"

#include <immintrin.h>

enum
{
    VU1_DATA_QWORDS = 1024,
    VU1_MICRO_BYTES = 16384,
};

// A program: runs from Entry and answers the instruction where it stopped.
typedef DWORD (*FVu1Program)(DWORD Entry);

alignas(16) extern BYTE GVu1Data[VU1_DATA_QWORDS * 16];

inline BYTE* Vu1DataMemory()
{
    return GVu1Data;
}
BYTE* Vu1MicroMemory();

// Field F (0 x, 1 y, 2 z, 3 w) of qword Addr, as an integer or a float.
inline DWORD Vu1GetI(DWORD Addr, INT F)
{
    DWORD V;
    __builtin_memcpy(&V, GVu1Data + (Addr & (VU1_DATA_QWORDS - 1)) * 16 + (F & 3) * 4, 4);
    return V;
}
inline FLOAT Vu1GetF(DWORD Addr, INT F)
{
    FLOAT V;
    __builtin_memcpy(&V, GVu1Data + (Addr & (VU1_DATA_QWORDS - 1)) * 16 + (F & 3) * 4, 4);
    return V;
}
inline void Vu1SetI(DWORD Addr, INT F, DWORD Value)
{
    __builtin_memcpy(GVu1Data + (Addr & (VU1_DATA_QWORDS - 1)) * 16 + (F & 3) * 4, &Value, 4);
}
inline void Vu1SetF(DWORD Addr, INT F, FLOAT Value)
{
    __builtin_memcpy(GVu1Data + (Addr & (VU1_DATA_QWORDS - 1)) * 16 + (F & 3) * 4, &Value, 4);
}
// All four fields of qword Addr.
inline void Vu1SetQ(DWORD Addr, DWORD X, DWORD Y, DWORD Z, DWORD W)
{
    const DWORD Q[4] = {X, Y, Z, W};
    __builtin_memcpy(GVu1Data + (Addr & (VU1_DATA_QWORDS - 1)) * 16, Q, 16);
}
// A float to an integer as the VU's FTOI0 does: truncated, saturated to the
// 32-bit range (0 for not a number).
inline INT Vu1Ftoi0(FLOAT F)
{
    // The processor's truncation gives INT32_MIN for every value out of
    // range and for not a number: only those take the second look.
    const INT R = _mm_cvttss_si32(_mm_set_ss(F));
    if (__builtin_expect(R != INT32_MIN, 1))
        return R;
    return F > 0.0f ? 0x7FFFFFFF : F == F ? INT32_MIN : 0;
}
// The double-buffer top that VIF1 handed the running program at its call.
DWORD Vu1Itops();
// Sends the GS packet at Addr through GIF path 1 (up to its EOP tag).
void Vu1XgKick(DWORD Addr);

// VIF1's calls: MSCAL / MSCALF (Entry) and MSCNT, with the top they hand over.
void Vu1Call(DWORD Entry, DWORD Itops);
void Vu1Continue(DWORD Itops);
// Clears both memories and the program's place.
void Vu1Reset();

// Counts of VU1, for the host's control.
struct FVu1Stats
{
    QWORD Calls;           // programs run
    QWORD UnknownPrograms; // calls of a program id without a program
    QWORD Kicks;           // XGKICKs
    QWORD KickedQwords;    // qwords of the packets counted instead of sent
};
FVu1Stats& Vu1Stats();
