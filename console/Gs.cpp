#include "console/Gs.h"

#include "console/host/ClockControl.h"
#include "console/KeptState.h"
#include "console/host/GsHost.h"
#include "console/host/HostPng.h"

#include <cstring>
#include <vector>

namespace
{
// Outside the engine heap and kept across the restart in place, like the
// hardware's memory.
alignas(16) BYTE GMemory[GS_MEMORY_SIZE];
XN_KEPT QWORD GPriv[GS_PRIV_COUNT];

INT BytesPerPixel(INT Psm)
{
    switch (Psm)
    {
    case SCE_GS_PSMCT16:
    case SCE_GS_PSMCT16S: return 2;
    default: return 4;
    }
}

// Byte offset of pixel (X, Y) in a buffer starting at byte Base, Width pixels
// per row.
DWORD PixelOffset(DWORD Base, INT Width, INT Psm, INT X, INT Y)
{
    const DWORD Index = (DWORD)Y * (DWORD)Width + (DWORD)X;
    return (Base + Index * (DWORD)BytesPerPixel(Psm)) & (GS_MEMORY_SIZE - 1);
}

BYTE& At(DWORD Offset)
{
    return GMemory[Offset & (GS_MEMORY_SIZE - 1)];
}

// Stores one pixel from Src (its bytes in the format's own layout).
void StorePixel(DWORD Offset, INT Psm, const BYTE* Src)
{
    switch (Psm)
    {
    case SCE_GS_PSMCT16:
    case SCE_GS_PSMCT16S:
        At(Offset) = Src[0];
        At(Offset + 1) = Src[1];
        break;
    case SCE_GS_PSMCT24:
        for (DWORD i = 0; i < 3; i++)
            At(Offset + i) = Src[i];
        break;
    default:
        for (DWORD i = 0; i < 4; i++)
            At(Offset + i) = Src[i];
        break;
    }
}

// Source bytes per pixel of a transfer.
INT SourceBytes(INT Psm)
{
    return Psm == SCE_GS_PSMCT24 ? 3 : BytesPerPixel(Psm);
}

QWORD Field(QWORD Value, INT Shift, INT Bits)
{
    return (Value >> Shift) & ((1ull << Bits) - 1);
}

} // namespace

void GsPutPrivReg(EGsPrivReg Reg, QWORD Value)
{
    if (Reg >= 0 && Reg < GS_PRIV_COUNT)
        GPriv[Reg] = Value;
}

QWORD GsGetPrivReg(EGsPrivReg Reg)
{
    return Reg >= 0 && Reg < GS_PRIV_COUNT ? GPriv[Reg] : 0;
}

void sceGsResetGraph(short Mode, short Inter, short, short Ffmode)
{
    if (Mode != 0)
        return;
    std::memset(GPriv, 0, sizeof(GPriv));
    // FFMD: 0 reads a field per blank, 1 a whole frame.
    GPriv[GS_SMODE2] = GsSMODE2((QWORD)Inter & 1, Ffmode ? 1 : 0, 0);
}

void sceGsResetPath() {}

INT sceGsSyncPath(INT, _WORD)
{
    return 0;
}

INT sceGsSyncV(INT)
{
    const QWORD Start = ClockVblankCount();
    while (ClockVblankCount() == Start)
        ClockIdle();
    return (INT)(ClockVblankCount() & 1);
}

void sceGsSetDefLoadImage(sceGsLoadImage* Lp, short Dbp, short Dbw, short Dpsm, short X, short Y, short W, short H)
{
    *Lp = {Dbp, Dbw, Dpsm, X, Y, W, H};
}

INT sceGsExecLoadImage(sceGsLoadImage* Lp, const void* Src)
{
    const BYTE* P = (const BYTE*)Src;
    const DWORD Base = (DWORD)(_WORD)Lp->Dbp * GS_BLOCK_BYTES;
    const INT Width = Lp->Dbw * 64;
    const INT Step = SourceBytes(Lp->Dpsm);
    for (INT y = 0; y < Lp->H; y++)
        for (INT x = 0; x < Lp->W; x++, P += Step)
            StorePixel(PixelOffset(Base, Width, Lp->Dpsm, Lp->X + x, Lp->Y + y), Lp->Dpsm, P);
    return 0;
}

void sceGsSetDefDBuff(sceGsDBuff* Db, short Psm, short W, short H, short, short Zpsm, short Clear)
{
    const short Fbw = (short)((W + 63) / 64);
    const INT PageBytes = GS_PAGE_BLOCKS * GS_BLOCK_BYTES;
    const short Pages = (short)((Fbw * 64 * H * BytesPerPixel(Psm) + PageBytes - 1) / PageBytes);
    const QWORD Magh = W > 0 && W <= 2560 ? 2560 / W - 1 : 0;
    for (INT i = 0; i < 2; i++)
    {
        sceGsDispEnv& D = Db->disp[i];
        D.pmode = GsPMODE(1, 0, 1, 0, 0, 0, 0xFF);
        D.smode2 = GsSMODE2(1, 1, 0);
        D.dispfb = GsDISPFB((QWORD)(i * Pages), (QWORD)Fbw, (QWORD)Psm, 0, 0);
        D.display = GsDISPLAY(652, 66, Magh, 0, (QWORD)W * (Magh + 1) - 1, (QWORD)H - 1);
        D.bgcolor = 0;
        sceGsDrawEnv& E = Db->draw[i];
        E = {};
        E.Fbp = (short)((1 - i) * Pages);
        E.Fbw = Fbw;
        E.Psm = Psm;
        E.W = W;
        E.H = H;
        E.Zbp = (short)(2 * Pages);
        E.Zpsm = Zpsm;
        E.Clear = Clear;
    }
}

void sceGsSwapDBuff(sceGsDBuff* Db, INT Id)
{
    const sceGsDispEnv& D = Db->disp[Id & 1];
    GPriv[GS_PMODE] = D.pmode;
    GPriv[GS_SMODE2] = D.smode2;
    GPriv[GS_DISPFB1] = GPriv[GS_DISPFB2] = D.dispfb;
    GPriv[GS_DISPLAY1] = GPriv[GS_DISPLAY2] = D.display;
    GPriv[GS_BGCOLOR] = D.bgcolor;
    const sceGsDrawEnv& E = Db->draw[Id & 1];
    if (!E.Clear)
        return;
    const BYTE C32[4] = {E.ClearR, E.ClearG, E.ClearB, E.ClearA};
    const _WORD C16 = (_WORD)((E.ClearR >> 3) | (E.ClearG >> 3) << 5 | (E.ClearB >> 3) << 10 | (E.ClearA ? 0x8000 : 0));
    const BYTE C16Bytes[2] = {(BYTE)C16, (BYTE)(C16 >> 8)};
    const DWORD Base = (DWORD)E.Fbp * GS_PAGE_BLOCKS * GS_BLOCK_BYTES;
    for (INT y = 0; y < E.H; y++)
        for (INT x = 0; x < E.W; x++)
            StorePixel(PixelOffset(Base, E.Fbw * 64, E.Psm, x, y), E.Psm, BytesPerPixel(E.Psm) == 2 ? C16Bytes : C32);
}

/*-----------------------------------------------------------------------------
	Host control.
-----------------------------------------------------------------------------*/

void GsHostReset()
{
    std::memset(GMemory, 0, sizeof(GMemory));
    std::memset(GPriv, 0, sizeof(GPriv));
}

BYTE* GsHostMemory()
{
    return GMemory;
}

DWORD GsHostReadPixel(INT Fbp, INT Fbw, INT Psm, INT X, INT Y)
{
    const DWORD Offset =
        PixelOffset((DWORD)Fbp * GS_PAGE_BLOCKS * GS_BLOCK_BYTES, Fbw * 64, Psm, X, Y);
    if (BytesPerPixel(Psm) == 2)
    {
        const DWORD V = At(Offset) | (DWORD)At(Offset + 1) << 8;
        const DWORD R = (V & 0x1F) << 3, G = ((V >> 5) & 0x1F) << 3, B = ((V >> 10) & 0x1F) << 3;
        return R | G << 8 | B << 16 | (V & 0x8000 ? 0x80u << 24 : 0);
    }
    const DWORD A = Psm == SCE_GS_PSMCT24 ? 0x80 : At(Offset + 3);
    return At(Offset) | (DWORD)At(Offset + 1) << 8 | (DWORD)At(Offset + 2) << 16 | A << 24;
}

void GsHostReadPicture(BYTE* Rgb)
{
    const QWORD Bg = GPriv[GS_BGCOLOR];
    for (INT i = 0; i < GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT; i++)
    {
        Rgb[i * 3 + 0] = (BYTE)Field(Bg, 0, 8);
        Rgb[i * 3 + 1] = (BYTE)Field(Bg, 8, 8);
        Rgb[i * 3 + 2] = (BYTE)Field(Bg, 16, 8);
    }
    const QWORD Pmode = GPriv[GS_PMODE];
    if (!(Pmode & 3))
        return;
    const QWORD Dispfb = GPriv[(Pmode & 1) ? GS_DISPFB1 : GS_DISPFB2];
    const QWORD Display = GPriv[(Pmode & 1) ? GS_DISPLAY1 : GS_DISPLAY2];
    const INT Fbp = (INT)Field(Dispfb, 0, 9), Fbw = (INT)Field(Dispfb, 9, 6), Psm = (INT)Field(Dispfb, 15, 5);
    const INT Dbx = (INT)Field(Dispfb, 32, 11), Dby = (INT)Field(Dispfb, 43, 11);
    const INT Magh = (INT)Field(Display, 23, 4), Magv = (INT)Field(Display, 27, 2);
    const INT Dw = (INT)Field(Display, 32, 12), Dh = (INT)Field(Display, 44, 11);
    INT Width = (Dw + 1) / (Magh + 1);
    INT Height = (Dh + 1) / (Magv + 1);
    if (GPriv[GS_SMODE2] & 1)
        Height = (Height + 1) & ~1;
    Width = Width < GS_PICTURE_WIDTH ? Width : GS_PICTURE_WIDTH;
    Height = Height < GS_PICTURE_HEIGHT ? Height : GS_PICTURE_HEIGHT;
    for (INT y = 0; y < Height; y++)
        for (INT x = 0; x < Width; x++)
        {
            const DWORD P = GsHostReadPixel(Fbp, Fbw, Psm, Dbx + x, Dby + y);
            BYTE* Out = Rgb + (y * GS_PICTURE_WIDTH + x) * 3;
            Out[0] = (BYTE)P;
            Out[1] = (BYTE)(P >> 8);
            Out[2] = (BYTE)(P >> 16);
        }
}

bool GsHostWritePicturePng(const char* HostPath)
{
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    GsHostReadPicture(Rgb.data());
    return HostPngWrite(HostPath, GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT, Rgb.data());
}
