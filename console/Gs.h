// The Graphics Synthesizer on the host: its 4 MB of local memory, the image
// transfers between main memory and it, the privileged display registers,
// the double buffer of the graphics library and the resets and syncs the
// program calls.
//
// Behind this face (console/gs/, private to the console): local memory in
// the hardware's layout of pages, blocks and columns (GsMemory.h: every
// reader and writer goes through one address function, so buffers keep
// their contents as the program sees them), the general registers with the
// vertex queue, transfers and CLUT (GsRegisters.h), the rasteriser
// (GsRaster.h) and the GIF (Gif.h), which DMA channel 1 reaches through VIF1
// and VU1 (console/Dma.h, console/vu1/).
#pragma once

#include "console/BaseTypes.h"

enum
{
    GS_MEMORY_SIZE = 4 * 1024 * 1024,
    GS_BLOCK_BYTES = 256,   // transfer base unit (DBP)
    GS_PAGE_BLOCKS = 32,    // a frame base (FBP) counts pages of 32 blocks
};

// Pixel formats.
enum
{
    SCE_GS_PSMCT32 = 0x00,  // 32-bit: R, G, B, A bytes
    SCE_GS_PSMCT24 = 0x01,  // 32-bit words, the top byte unused
    SCE_GS_PSMCT16 = 0x02,  // 16-bit: R bits 0-4, G 5-9, B 10-14, A bit 15
    SCE_GS_PSMCT16S = 0x0A, // as PSMCT16, blocks laid out otherwise
    SCE_GS_PSMT8 = 0x13,    // 8-bit palette indices
    SCE_GS_PSMT4 = 0x14,    // 4-bit palette indices
    SCE_GS_PSMZ32 = 0x30,   // depth formats
    SCE_GS_PSMZ24 = 0x31,
    SCE_GS_PSMZ16 = 0x32,
    SCE_GS_PSMZ16S = 0x3A,
};

// General registers, by the address that A+D qwords carry (the GIF writes
// them: console/gs/GsRegisters.h).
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

// Privileged registers.
enum EGsPrivReg
{
    GS_PMODE,
    GS_SMODE2,
    GS_DISPFB1,
    GS_DISPLAY1,
    GS_DISPFB2,
    GS_DISPLAY2,
    GS_BGCOLOR,
    GS_PRIV_COUNT,
};

// Register values, field by field as the GS lays them out.
constexpr QWORD GsPMODE(QWORD En1, QWORD En2, QWORD Crtmd, QWORD Mmod, QWORD Amod, QWORD Slbg, QWORD Alp)
{
    return En1 | En2 << 1 | Crtmd << 2 | Mmod << 5 | Amod << 6 | Slbg << 7 | Alp << 8;
}
constexpr QWORD GsSMODE2(QWORD Int, QWORD Ffmd, QWORD Dpms)
{
    return Int | Ffmd << 1 | Dpms << 2;
}
constexpr QWORD GsDISPFB(QWORD Fbp, QWORD Fbw, QWORD Psm, QWORD Dbx, QWORD Dby)
{
    return Fbp | Fbw << 9 | Psm << 15 | Dbx << 32 | Dby << 43;
}
constexpr QWORD GsDISPLAY(QWORD Dx, QWORD Dy, QWORD Magh, QWORD Magv, QWORD Dw, QWORD Dh)
{
    return Dx | Dy << 12 | Magh << 23 | Magv << 27 | Dw << 32 | Dh << 44;
}
constexpr QWORD GsBGCOLOR(QWORD R, QWORD G, QWORD B)
{
    return R | G << 8 | B << 16;
}

// Writes and reads a privileged register (the DPUT/DGET of the library).
void GsPutPrivReg(EGsPrivReg Reg, QWORD Value);
QWORD GsGetPrivReg(EGsPrivReg Reg);

// Resets the GS: Mode 0 is a full reset, which sets the display registers
// to their defaults (nothing displayed); Inter, Omode and Ffmode select
// interlace, video mode (3: PAL) and field or frame mode.
void sceGsResetGraph(short Mode, short Inter, short Omode, short Ffmode);
void sceGsResetPath();
// Waits for the GS paths to finish: transfers complete at once, so 0.
INT sceGsSyncPath(INT Mode, _WORD Timeout);
// Waits for the next vertical blank; answers the field (0 or 1).
INT sceGsSyncV(INT Mode);

/*-----------------------------------------------------------------------------
	Image transfers.
-----------------------------------------------------------------------------*/

struct sceGsLoadImage
{
    short Dbp;  // destination base, in 256-byte blocks
    short Dbw;  // destination width, in 64-pixel units
    short Dpsm; // pixel format of the data and the destination
    short X, Y, W, H;
};

void sceGsSetDefLoadImage(sceGsLoadImage* Lp, short Dbp, short Dbw, short Dpsm, short X, short Y, short W, short H);
// Copies W x H pixels, row after row, from Src into local memory (as a
// host-to-local transfer would). Answers 0.
INT sceGsExecLoadImage(sceGsLoadImage* Lp, const void* Src);

struct sceGsStoreImage
{
    short Sbp;  // source base, in 256-byte blocks
    short Sbw;  // source width, in 64-pixel units
    short Spsm; // pixel format of the source and the data
    short X, Y, W, H;
};

void sceGsSetDefStoreImage(sceGsStoreImage* Sp, short Sbp, short Sbw, short Spsm, short X, short Y, short W,
                           short H);
// Copies W x H pixels of local memory, row after row, to Dst (a local-to-host
// transfer; 4-bit pixels two to a byte, low nibble first). Answers 0.
INT sceGsExecStoreImage(sceGsStoreImage* Sp, void* Dst);

/*-----------------------------------------------------------------------------
	Double buffer.
-----------------------------------------------------------------------------*/

// What a display environment sets when it is put on screen.
struct sceGsDispEnv
{
    QWORD pmode;
    QWORD smode2;
    QWORD dispfb;
    QWORD display;
    QWORD bgcolor;
};

// The drawing environment: its frame buffer and the clear made when it is
// installed.
struct sceGsDrawEnv
{
    short Fbp; // frame base, in 8192-byte pages
    short Fbw; // width, in 64-pixel units
    short Psm;
    short W, H;
    short Zbp; // Z buffer base, in pages
    short Zpsm;
    short Clear; // clear the frame when installed
    BYTE ClearR, ClearG, ClearB, ClearA;
};

struct sceGsDBuff
{
    sceGsDispEnv disp[2];
    sceGsDrawEnv draw[2];
};

// Two W x H frame buffers of format Psm one after the other from page 0, the
// Z buffer after them. Display environment i shows buffer i; drawing
// environment i draws into the other one.
void sceGsSetDefDBuff(sceGsDBuff* Db, short Psm, short W, short H, short Ztest, short Zpsm, short Clear);
// Shows buffer Id (its display environment goes to the registers) and
// installs drawing environment Id, clearing its frame when asked.
void sceGsSwapDBuff(sceGsDBuff* Db, INT Id);
