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

enum
{
    VU1_DATA_QWORDS = 1024,
    VU1_MICRO_BYTES = 16384,
};

// A program: runs from Entry and answers the instruction where it stopped.
typedef DWORD (*FVu1Program)(DWORD Entry);

BYTE* Vu1DataMemory();
BYTE* Vu1MicroMemory();

// Field F (0 x, 1 y, 2 z, 3 w) of qword Addr, as an integer or a float.
DWORD Vu1GetI(DWORD Addr, INT F);
FLOAT Vu1GetF(DWORD Addr, INT F);
void Vu1SetI(DWORD Addr, INT F, DWORD Value);
void Vu1SetF(DWORD Addr, INT F, FLOAT Value);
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
};
FVu1Stats& Vu1Stats();
