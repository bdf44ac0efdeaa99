// VIF1 on the host: it decodes the stream of 32-bit VIF codes and their data
// that DMA channel 1 sends (console/Dma.h), and feeds VU1 (console/vu1/Vu1.h)
// and GIF path 2 (console/gs/Gif.h).
//
// Codes (bits 24-30 the command, 16-23 NUM, 0-15 the immediate; bit 31,
// the interrupt request, is ignored):
//   NOP; STCYCL (CL bits 0-7, WL 8-15); OFFSET; BASE; STMOD 0; STMASK (the
//   mask word follows); STROW, STCOL (four words follow); FLUSHE, FLUSH,
//   FLUSHA (nothing to wait for); MSCAL, MSCALF, MSCNT; MPG (NUM
//   instructions to micro memory at the immediate, from a 64-bit boundary);
//   DIRECT, DIRECTHL (immediate qwords to GIF path 2, from a qword
//   boundary; 0 means 65536); UNPACK.
// UNPACK (command 0x60 | m << 4 | vn << 2 | vl): NUM vectors of vn + 1
// components of 32 >> vl bits (V4-5: 16-bit 5:5:5:1 colours) to VU1
// address immediate & 0x3FF, plus TOPS with FLG (bit 15); 16- and 8-bit
// components are sign-extended unless USN (bit 14). Vectors are written WL
// at a time, then CL - WL qwords are skipped. A masked unpack (m) takes
// each component's two bits of the mask row of its write cycle: 0 the data,
// 1 the row register, 2 the column register of the cycle, 3 leaves it.
// Double buffering: OFFSET clears the toggle and sets TOPS = BASE; each
// MSCAL, MSCALF and MSCNT hands TOPS to the program as ITOPS, flips the
// toggle and sets TOPS = BASE (+ OFFSET while the toggle is set).
// Any other code, STMOD other than 0, an unpack with WL above CL and data
// that breaks the alignment its code needs are fatal.
#pragma once

#include "console/BaseTypes.h"

// Feeds Words 32-bit words of the stream at Data (little-endian, 4-byte
// aligned; the stream's qword alignment is taken from the address). A code's
// data may continue in a later call.
void Vif1Feed(const BYTE* Data, size_t Words);
// Resets VIF1: registers and the decoding place.
void Vif1Reset();

// VIF1's registers, for the host's control.
struct FVif1State
{
    DWORD Cl, Wl;
    DWORD Mask;
    DWORD Row[4], Col[4];
    DWORD Base, Offset, Tops;
    bool Toggle;
    QWORD Codes; // codes decoded
};
const FVif1State& Vif1State();
