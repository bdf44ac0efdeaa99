// The GS's general registers, as the GIF writes them (A+D qwords, packed
// descriptors, register lists), with what a write sets going:
// - the vertex queue: XYZ2 / XYZF2 add a vertex and draw the primitive that
//   PRIM names once it has its vertices (console/gs/GsRaster.h); XYZ3 / XYZF3
//   add a vertex without drawing; a PRIM write empties the queue;
// - transfers: TRXDIR starts one of BITBLTBUF / TRXPOS / TRXREG's rectangle,
//   host to local (its pixels follow as IMAGE data or HWREG writes), local to
//   host (read with GsReadImage) or local to local (done at once);
// - the CLUT buffer: TEX0 / TEX2 load it from local memory as CLD asks.
// Register values keep the hardware's bit layout.
#pragma once

#include "console/Gs.h"

// A vertex as the registers hand it to the rasteriser: X and Y in 12.4
// fixed point of the 4096 x 4096 primitive space (before XYOFFSET), Z, fog,
// colour, ST and Q as floats, UV in 10.4 texels.
struct FGsVertex
{
    INT X, Y;
    DWORD Z;
    BYTE R, G, B, A;
    BYTE F;
    FLOAT S, T, Q;
    INT U, V;
};

// Bits [Shift, Shift + Bits) of a register value.
namespace GsBits
{
inline QWORD Field(QWORD Value, INT Shift, INT Bits)
{
    return (Value >> Shift) & ((1ull << Bits) - 1);
}
} // namespace GsBits

// Writes a general register (bits 64-71 of an A+D qword: Addr; 0-63: Value).
// Addresses without a register are ignored.
void GsWriteRegister(DWORD Addr, QWORD Value);
// Writes Count A+D qwords in order, as GsWriteRegister would.
void GsWriteRegisters(const BYTE* Qwords, size_t Count);
// Writes a vertex register (RGBAQ, ST, UV, FOG, XYZ2/3, XYZF2/3) as
// GsWriteRegister would, without looking up what the address is.
void GsWriteVertexRegister(DWORD Addr, QWORD Value);
// The value last written to a register (0 for addresses without one).
QWORD GsRegister(DWORD Addr);
// Host-to-local transfer data: Bytes of pixels in the transfer's format,
// packed (24-bit pixels take 3 bytes, 4-bit pixels a nibble each, low
// first), continuing where the previous data stopped. Data past the
// rectangle, or without a transfer started, is dropped.
void GsWriteImage(const BYTE* Data, size_t Bytes);
// Local-to-host transfer data: the next Bytes of the rectangle of the
// transfer started (zeros past it or without one).
void GsReadImage(BYTE* Data, size_t Bytes);
// Entry i of the CLUT buffer: a 32-bit colour, or for a 16-bit CLUT the
// 16-bit value (the buffer holds 512 of those).
DWORD GsClutEntry(INT i);
// The CLUT buffer's 512 entries, for reading.
const DWORD* GsClutBuffer();
// The CLUT buffer's loads and resets so far: its entries change only with
// them.
QWORD GsClutLoads();
// Empties the vertex queue and forgets every register, the CLUT buffer and
// any transfer (the state of a GS reset).
void GsResetRegisters();
