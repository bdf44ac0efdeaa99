// The GS's 4 MB of local memory and the hardware's layout of buffers in it.
//
// Memory is 16384 blocks of 256 bytes; 32 blocks make an 8 KB page. A buffer
// of base block Base and width Bw (64-pixel units) lies in pages laid out row
// by row, ceil(Bw * 64 / page width) pages to a row; inside a page, blocks
// are numbered by interleaving the bits of their column and row, and inside a
// block, pixels lie in four 64-byte columns. Page and block sizes (pixels):
//   32-bit (PSMCT32/24, PSMZ32/24)  page 64 x 32,   block 8 x 8
//   16-bit (PSMCT16/16S, PSMZ16/16S) page 64 x 64,  block 16 x 8
//   PSMT8                           page 128 x 64,  block 16 x 16
//   PSMT4                           page 128 x 128, block 32 x 16
// A Z format is laid out as its colour twin with the block number XOR 24.
// 8- and 4-bit blocks hold their pixels in raster order (low nibble first).
//
// Addresses are counted in units of the format's pixel size: 32-bit words,
// 16-bit halves, bytes or nibbles, from the start of memory. Coordinates wrap
// at 2048 and addresses at 4 MB, as the hardware's do. One address function
// per format serves every reader and writer; it splits into a part of x and
// a part of y that add up, so hot loops keep a row's part.
#pragma once

#include "console/Gs.h"

enum
{
    GS_COORD_MASK = 2047,
    GS_BLOCK_COUNT = GS_MEMORY_SIZE / GS_BLOCK_BYTES,
};

// Layout classes of the pixel formats.
enum EGsLayout
{
    GS_LAYOUT_CT32,
    GS_LAYOUT_CT16,
    GS_LAYOUT_CT16S,
    GS_LAYOUT_T8,
    GS_LAYOUT_T4,
    GS_LAYOUT_Z32,
    GS_LAYOUT_Z16,
    GS_LAYOUT_Z16S,
    GS_LAYOUT_COUNT,
};

struct FGsLayout
{
    INT Bits;              // bits per pixel as stored: 32, 16, 8 or 4
    INT PageShiftX, PageShiftY;
    DWORD UnitMask;        // units in memory - 1
    INT BlockUnitsShift;   // log2 of the units in a block (2048 / Bits)
    DWORD X[GS_COORD_MASK + 1]; // x's part of the address (page column, block and column bits)
    DWORD YInPage[128];    // y's part inside a page row (block and column bits)
};

// The layout of a format; null for a format the GS stand-in does not store.
const FGsLayout* GsLayoutOf(INT Psm);
// Whether Psm is one of the stored formats (PSMCT32/24/16/16S, PSMT8/4, PSMZ*).
bool GsIsKnownFormat(INT Psm);
// Bits per pixel of a transfer in format Psm (24 for PSMCT24 and PSMZ24).
INT GsTransferBits(INT Psm);

// The parts of a buffer's row addresses, made once for many rows: the units
// of its base block and of a row of its pages.
struct FGsRowParts
{
    DWORD Base, PageRow;
};
inline FGsRowParts GsRowParts(const FGsLayout& L, DWORD Base, DWORD Bw)
{
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    return {Base << L.BlockUnitsShift, PagesPerRow * GS_PAGE_BLOCKS << L.BlockUnitsShift};
}

// The unit address of y's row of a buffer: add Layout.X[x & 2047] and mask
// with UnitMask.
inline DWORD GsRowAddress(const FGsLayout& L, const FGsRowParts& P, DWORD Y)
{
    Y &= GS_COORD_MASK;
    return P.Base + (Y >> L.PageShiftY) * P.PageRow + L.YInPage[Y & ((1u << L.PageShiftY) - 1)];
}
// The same from the buffer's base block and width, for a row now and then.
inline DWORD GsRowAddress(const FGsLayout& L, DWORD Base, DWORD Bw, DWORD Y)
{
    Y &= GS_COORD_MASK;
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    return ((Base + (Y >> L.PageShiftY) * PagesPerRow * GS_PAGE_BLOCKS) << L.BlockUnitsShift) +
           L.YInPage[Y & ((1u << L.PageShiftY) - 1)];
}

inline DWORD GsUnitAddress(const FGsLayout& L, DWORD Base, DWORD Bw, DWORD X, DWORD Y)
{
    return (GsRowAddress(L, Base, Bw, Y) + L.X[X & GS_COORD_MASK]) & L.UnitMask;
}

// The address function: unit address of pixel (X, Y) of the buffer of format
// Psm at base block Base, width Bw. Psm must be a known format.
DWORD GsPixelAddress(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y);

// The memory itself.
alignas(64) extern BYTE GGsLocalMemory[GS_MEMORY_SIZE];
inline BYTE* GsLocalMemory()
{
    return GGsLocalMemory;
}

// Units of memory, by size.
inline DWORD GsLoad32(DWORD Unit)
{
    DWORD V;
    __builtin_memcpy(&V, GsLocalMemory() + (size_t)Unit * 4, 4);
    return V;
}
inline void GsStore32(DWORD Unit, DWORD V)
{
    __builtin_memcpy(GsLocalMemory() + (size_t)Unit * 4, &V, 4);
}
inline DWORD GsLoad16(DWORD Unit)
{
    _WORD V;
    __builtin_memcpy(&V, GsLocalMemory() + (size_t)Unit * 2, 2);
    return V;
}
inline void GsStore16(DWORD Unit, DWORD V)
{
    const _WORD H = (_WORD)V;
    __builtin_memcpy(GsLocalMemory() + (size_t)Unit * 2, &H, 2);
}
inline DWORD GsLoad4(DWORD Unit)
{
    return (GsLocalMemory()[Unit >> 1] >> ((Unit & 1) * 4)) & 15;
}
inline void GsStore4(DWORD Unit, DWORD V)
{
    BYTE& B = GsLocalMemory()[Unit >> 1];
    const INT Shift = (INT)(Unit & 1) * 4;
    B = (BYTE)((B & ~(15 << Shift)) | (V & 15) << Shift);
}

// A pixel's stored value: the 32-bit word (PSMCT24/PSMZ24: its low 24 bits),
// the 16-bit half, the 8- or 4-bit index.
DWORD GsReadPixel(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y);
// Stores a pixel's value; the 24-bit formats keep the word's top byte.
void GsWritePixel(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y, DWORD Value);
