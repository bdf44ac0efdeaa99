// The GS's general registers, as the GIF writes them (A+D qwords, packed
// descriptors, register lists), with what a write sets going:
// - the vertex queue: XYZ2 / XYZF2 add a vertex and draw the primitive that
//   PRIM names once it has its vertices (console/GsRaster.h); XYZ3 / XYZF3
//   add a vertex without drawing; a PRIM write empties the queue;
// - transfers: TRXDIR starts one of BITBLTBUF / TRXPOS / TRXREG's rectangle,
//   host to local (its pixels follow as IMAGE data or HWREG writes), local to
//   host (read with GsReadImage) or local to local (done at once);
// - the CLUT buffer: TEX0 / TEX2 load it from local memory as CLD asks.
// Register values keep the hardware's bit layout.
#pragma once

#include "console/BaseTypes.h"

// Register addresses.
enum EGsReg
{
    GS_REG_PRIM = 0x00,
    GS_REG_RGBAQ = 0x01,
    GS_REG_ST = 0x02,
    GS_REG_UV = 0x03,
    GS_REG_XYZF2 = 0x04,
    GS_REG_XYZ2 = 0x05,
    GS_REG_TEX0_1 = 0x06,
    GS_REG_TEX0_2 = 0x07,
    GS_REG_CLAMP_1 = 0x08,
    GS_REG_CLAMP_2 = 0x09,
    GS_REG_FOG = 0x0A,
    GS_REG_XYZF3 = 0x0C,
    GS_REG_XYZ3 = 0x0D,
    GS_REG_TEX1_1 = 0x14,
    GS_REG_TEX1_2 = 0x15,
    GS_REG_TEX2_1 = 0x16,
    GS_REG_TEX2_2 = 0x17,
    GS_REG_XYOFFSET_1 = 0x18,
    GS_REG_XYOFFSET_2 = 0x19,
    GS_REG_PRMODECONT = 0x1A,
    GS_REG_PRMODE = 0x1B,
    GS_REG_TEXCLUT = 0x1C,
    GS_REG_SCANMSK = 0x22,
    GS_REG_MIPTBP1_1 = 0x34,
    GS_REG_MIPTBP1_2 = 0x35,
    GS_REG_MIPTBP2_1 = 0x36,
    GS_REG_MIPTBP2_2 = 0x37,
    GS_REG_TEXA = 0x3B,
    GS_REG_FOGCOL = 0x3D,
    GS_REG_TEXFLUSH = 0x3F,
    GS_REG_SCISSOR_1 = 0x40,
    GS_REG_SCISSOR_2 = 0x41,
    GS_REG_ALPHA_1 = 0x42,
    GS_REG_ALPHA_2 = 0x43,
    GS_REG_DIMX = 0x44,
    GS_REG_DTHE = 0x45,
    GS_REG_COLCLAMP = 0x46,
    GS_REG_TEST_1 = 0x47,
    GS_REG_TEST_2 = 0x48,
    GS_REG_PABE = 0x49,
    GS_REG_FBA_1 = 0x4A,
    GS_REG_FBA_2 = 0x4B,
    GS_REG_FRAME_1 = 0x4C,
    GS_REG_FRAME_2 = 0x4D,
    GS_REG_ZBUF_1 = 0x4E,
    GS_REG_ZBUF_2 = 0x4F,
    GS_REG_BITBLTBUF = 0x50,
    GS_REG_TRXPOS = 0x51,
    GS_REG_TRXREG = 0x52,
    GS_REG_TRXDIR = 0x53,
    GS_REG_HWREG = 0x54,
    GS_REG_SIGNAL = 0x60,
    GS_REG_FINISH = 0x61,
    GS_REG_LABEL = 0x62,
    GS_REG_COUNT = 0x63,
};

// Primitive types of PRIM's low three bits.
enum EGsPrimType
{
    GS_PRIM_POINT,
    GS_PRIM_LINE,
    GS_PRIM_LINESTRIP,
    GS_PRIM_TRIANGLE,
    GS_PRIM_TRISTRIP,
    GS_PRIM_TRIFAN,
    GS_PRIM_SPRITE,
    GS_PRIM_INVALID,
};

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

// Writes a general register (bits 64-71 of an A+D qword: Addr; 0-63: Value).
// Addresses without a register are ignored.
void GsWriteRegister(DWORD Addr, QWORD Value);
// Writes Count A+D qwords in order, as GsWriteRegister would.
void GsWriteRegisters(const BYTE* Qwords, size_t Count);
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
// Empties the vertex queue and forgets every register, the CLUT buffer and
// any transfer (the state of a GS reset).
void GsResetRegisters();
