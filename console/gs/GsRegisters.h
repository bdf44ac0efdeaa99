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
// A transfer between main memory and local memory, and where it has got to.
struct FGsTransfer
{
    INT Dir; // 0 host to local, 1 local to host, -1 none
    INT Psm;
    DWORD Base, Bw;
    DWORD X0, Y0, W, H;
    DWORD X, Y;      // next pixel, relative to (X0, Y0)
    BYTE Carry[4];   // bytes of a pixel split between two pieces of data
    INT CarryBytes;
    bool HighNibble; // 4-bit data: the next pixel is the high nibble of Carry[0]
};
// Starts T in direction Dir (0 host to local, 1 local to host) as TRXDIR
// does with BITBLTBUF, TRXPOS and TRXREG's values Blt, Pos and Reg.
void GsStartTransfer(FGsTransfer& T, INT Dir, QWORD Blt, QWORD Pos, QWORD Reg);
// Host-to-local data into T's rectangle, as GsWriteImage takes it.
void GsTransferWrite(FGsTransfer& T, const BYTE* Data, size_t Bytes);
// The local-to-local copy TRXDIR 2 makes with those registers' values.
void GsCopyLocal(QWORD Blt, QWORD Pos, QWORD Reg);
// Loads a CLUT buffer's entries from local memory as a load of TEX0 value
// Tex0 does (its format, CBP, CPSM, CSM and CSA, with TEXCLUT's value).
void GsLoadClut(DWORD* Clut, QWORD Tex0, QWORD TexClut);
// The picture such a load reads: format, base block, width and rectangle.
void GsClutPicture(QWORD Tex0, QWORD TexClut, INT& Psm, DWORD& Base, DWORD& Bw, INT& X0, INT& Y0, INT& X1, INT& Y1);
// Entry i of the CLUT buffer: a 32-bit colour, or for a 16-bit CLUT the
// 16-bit value (the buffer holds 512 of those).
DWORD GsClutEntry(INT i);
// The CLUT buffer's 512 entries, for reading (by the EE: with workers
// drawing, theirs are the queue's; GsClutEntry reads those).
const DWORD* GsClutBuffer();
// Sets them (the workers' back to the EE when they stop).
void GsSetClutBuffer(const DWORD* Entries);
// The CLUT buffer's loads and resets so far: its entries change only with
// them.
QWORD GsClutLoads();
// Empties the vertex queue and forgets every register, the CLUT buffer and
// any transfer (the state of a GS reset).
void GsResetRegisters();
