// The Graphics Synthesizer on the host: its 4 MB of local memory, the image
// transfers between main memory and it, the privileged display registers,
// the double buffer of the graphics library and the resets and syncs the
// program calls. Local memory keeps the hardware's layout of pages, blocks
// and columns (console/GsMemory.h); every reader and writer goes through the
// same address function, so buffers keep their contents as the program sees
// them. The general registers, which the GIF writes, are in
// console/GsRegisters.h; drawing is console/GsRaster.h.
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
