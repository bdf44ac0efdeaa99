#include "console/Gs.h"

#include "console/gs/Gif.h"
#include "console/gs/GsMemory.h"
#include "console/gs/GsRaster.h"
#include "console/gs/GsRegisters.h"
#include "console/gs/GsWorkers.h"
#include "console/KeptState.h"
#include "console/host/ClockControl.h"
#include "console/host/GsHost.h"
#include "console/host/HostPng.h"

#include <algorithm>
#include <sched.h>
#include <thread>
#include <cstring>
#include <vector>

namespace
{
XN_KEPT QWORD GPriv[GS_PRIV_COUNT];

QWORD Field(QWORD Value, INT Shift, INT Bits)
{
    return (Value >> Shift) & ((1ull << Bits) - 1);
}

// Bytes of W x H pixels of format Psm as transfers pack them.
size_t TransferBytes(INT Psm, INT W, INT H)
{
    const size_t Pixels = (size_t)(W > 0 ? W : 0) * (size_t)(H > 0 ? H : 0);
    return (Pixels * (size_t)GsTransferBits(Psm) + 7) / 8;
}

// A 32-bit colour of a 16-bit pixel, as the display and the blender read it.
DWORD Widen16(DWORD V)
{
    const DWORD R = (V & 0x1F) << 3, G = ((V >> 5) & 0x1F) << 3, B = ((V >> 10) & 0x1F) << 3;
    return R | G << 8 | B << 16 | (V & 0x8000 ? 0x80u << 24 : 0);
}

// The picture's top-left corner on the screen, in the display's units (DX in
// video clocks, four to a picture pixel; DY in lines): where the program's
// own display registers put it.
constexpr INT PictureDx = 652, PictureDy = 66, ClocksPerPixel = 4;

// One read circuit of the display: its frame buffer, and for each picture
// column the frame-buffer column it shows (-1 outside its picture), and the
// picture lines it covers and their magnification.
struct FCircuit
{
    bool On;
    INT Fbp, Fbw, Psm, Dbx, Dby;
    INT Column[GS_PICTURE_WIDTH];
    INT Top, Lines, Magv;
    // The picture columns it shows, First to Last (none when Last < First),
    // and for each the unit its frame-buffer column is at within a row.
    INT First, Last;
    DWORD Unit[GS_PICTURE_WIDTH];
};

FCircuit CircuitOf(INT i)
{
    FCircuit C{};
    C.On = (GPriv[GS_PMODE] >> i) & 1;
    const QWORD Dispfb = GPriv[i == 0 ? GS_DISPFB1 : GS_DISPFB2];
    const QWORD Display = GPriv[i == 0 ? GS_DISPLAY1 : GS_DISPLAY2];
    C.Fbp = (INT)Field(Dispfb, 0, 9);
    C.Fbw = (INT)Field(Dispfb, 9, 6);
    C.Psm = (INT)Field(Dispfb, 15, 5);
    C.Dbx = (INT)Field(Dispfb, 32, 11);
    C.Dby = (INT)Field(Dispfb, 43, 11);
    const INT Dx = (INT)Field(Display, 0, 12), Dy = (INT)Field(Display, 12, 11);
    const INT Magh = (INT)Field(Display, 23, 4) + 1;
    const INT Dw = (INT)Field(Display, 32, 12) + 1, Dh = (INT)Field(Display, 44, 11) + 1;
    // Each frame-buffer pixel lasts MAGH + 1 video clocks, DW + 1 clocks from
    // DX on; a picture pixel shows the one under its first clock.
    for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
    {
        const INT Clock = PictureDx + x * ClocksPerPixel - Dx;
        C.Column[x] = Clock >= 0 && Clock < Dw ? Clock / Magh : -1;
    }
    // DH + 1 lines from DY on, interlaced or not (the device shows 511 so that
    // its circuit read a line lower ends on its buffer's last row), each
    // frame-buffer row MAGV + 1 of them.
    C.Top = Dy - PictureDy;
    C.Lines = Dh;
    C.Magv = (INT)Field(Display, 27, 2) + 1;
    // A format the GS does not store shows the background.
    if (!GsIsKnownFormat(C.Psm))
        C.Lines = 0;
    // (The columns shown are one run: the clock moves on with the column.)
    C.First = 0, C.Last = -1;
    while (C.First < GS_PICTURE_WIDTH && C.Column[C.First] < 0)
        C.First++;
    for (INT x = C.First; x < GS_PICTURE_WIDTH && C.Column[x] >= 0; x++)
        C.Last = x;
    if (C.Lines > 0)
    {
        const FGsLayout& L = *GsLayoutOf(C.Psm);
        for (INT x = C.First; x <= C.Last; x++)
            C.Unit[x] = L.X[(DWORD)(C.Dbx + C.Column[x]) & GS_COORD_MASK];
    }
    return C;
}

// The circuit's colours of picture row Y, as GsHostReadPixel reads them, and
// Background outside its picture.
void CircuitRow(const FCircuit& C, INT Y, DWORD Background, DWORD* Out)
{
    const INT Line = Y - C.Top;
    if (Line < 0 || Line >= C.Lines)
    {
        std::fill(Out, Out + GS_PICTURE_WIDTH, Background);
        return;
    }
    const FGsLayout& L = *GsLayoutOf(C.Psm);
    const DWORD Row = GsRowAddress(L, (DWORD)C.Fbp * GS_PAGE_BLOCKS, (DWORD)C.Fbw, (DWORD)(C.Dby + Line / C.Magv));
    std::fill(Out, Out + C.First, Background);
    std::fill(Out + std::max(C.First, C.Last + 1), Out + GS_PICTURE_WIDTH, Background);
    auto Each = [&](auto Read) {
        for (INT x = C.First; x <= C.Last; x++)
            Out[x] = Read((Row + C.Unit[x]) & L.UnitMask);
    };
    switch (GsTransferBits(C.Psm))
    {
    case 32: Each([](DWORD A) { return GsLoad32(A); }); break;
    case 24: Each([](DWORD A) { return (GsLoad32(A) & 0xFFFFFF) | 0x80u << 24; }); break;
    case 16: Each([](DWORD A) { return Widen16(GsLoad16(A)); }); break;
    case 8: Each([](DWORD A) { return (DWORD)GsLocalMemory()[A]; }); break;
    default: Each([](DWORD A) { return (DWORD)GsLoad4(A); }); break;
    }
}

// Queued drawing done with the pages a circuit shows.
void WaitForCircuit(const FCircuit& C)
{
    // The picture's rows show lines Top to Bottom of the circuit (its
    // columns, shown First to Last, only move on along a row).
    const INT Top = std::max(0, -C.Top), Bottom = std::min(C.Lines, GS_PICTURE_HEIGHT - C.Top) - 1;
    if (!C.On || C.Lines <= 0 || !GsWorkersOn() || C.Last < C.First || Bottom < Top)
        return;
    GsWorkersWaitRect(false, C.Psm, (DWORD)C.Fbp * GS_PAGE_BLOCKS, (DWORD)C.Fbw, C.Dbx + C.Column[C.First],
                      C.Dby + Top / C.Magv, C.Dbx + C.Column[C.Last], C.Dby + Bottom / C.Magv);
}

} // namespace

void GsPutPrivReg(EGsPrivReg Reg, QWORD Value)
{
    if (Reg >= 0 && Reg < GS_PRIV_COUNT)
        GPriv[Reg] = Value;
}

QWORD GsGetPrivReg(EGsPrivReg Reg)
{
    GsWorkersDrain();
    return Reg >= 0 && Reg < GS_PRIV_COUNT ? GPriv[Reg] : 0;
}

void sceGsResetGraph(short Mode, short Inter, short, short Ffmode)
{
    if (Mode != 0)
        return;
    std::memset(GPriv, 0, sizeof(GPriv));
    GsResetRegisters();
    GifReset();
    // FFMD: 0 reads a field per blank, 1 a whole frame.
    GPriv[GS_SMODE2] = GsSMODE2((QWORD)Inter & 1, Ffmode ? 1 : 0, 0);
}

void sceGsResetPath() {}

INT sceGsSyncPath(INT, _WORD)
{
    GsWorkersSync(false);
    return 0;
}

INT sceGsSyncV(INT)
{
    GsWorkersSync(true);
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
    GsWriteRegister(GS_REG_BITBLTBUF, (QWORD)(_WORD)Lp->Dbp << 32 | (QWORD)(Lp->Dbw & 0x3F) << 48 |
                                          (QWORD)(Lp->Dpsm & 0x3F) << 56);
    GsWriteRegister(GS_REG_TRXPOS, (QWORD)(Lp->X & 0x7FF) << 32 | (QWORD)(Lp->Y & 0x7FF) << 48);
    GsWriteRegister(GS_REG_TRXREG, (QWORD)(Lp->W & 0xFFF) | (QWORD)(Lp->H & 0xFFF) << 32);
    GsWriteRegister(GS_REG_TRXDIR, 0);
    GsWriteImage((const BYTE*)Src, TransferBytes(Lp->Dpsm, Lp->W, Lp->H));
    return 0;
}

void sceGsSetDefStoreImage(sceGsStoreImage* Sp, short Sbp, short Sbw, short Spsm, short X, short Y, short W,
                           short H)
{
    *Sp = {Sbp, Sbw, Spsm, X, Y, W, H};
}

INT sceGsExecStoreImage(sceGsStoreImage* Sp, void* Dst)
{
    GsWriteRegister(GS_REG_BITBLTBUF,
                    (QWORD)(_WORD)Sp->Sbp | (QWORD)(Sp->Sbw & 0x3F) << 16 | (QWORD)(Sp->Spsm & 0x3F) << 24);
    GsWriteRegister(GS_REG_TRXPOS, (QWORD)(Sp->X & 0x7FF) | (QWORD)(Sp->Y & 0x7FF) << 16);
    GsWriteRegister(GS_REG_TRXREG, (QWORD)(Sp->W & 0xFFF) | (QWORD)(Sp->H & 0xFFF) << 32);
    GsWriteRegister(GS_REG_TRXDIR, 1);
    GsReadImage((BYTE*)Dst, TransferBytes(Sp->Spsm, Sp->W, Sp->H));
    return 0;
}

void sceGsSetDefDBuff(sceGsDBuff* Db, short Psm, short W, short H, short, short Zpsm, short Clear)
{
    const short Fbw = (short)((W + 63) / 64);
    const INT PageBytes = GS_PAGE_BLOCKS * GS_BLOCK_BYTES;
    const INT Bits = GsTransferBits(Psm) == 16 ? 16 : 32;
    const short Pages = (short)((Fbw * 64 * H * Bits / 8 + PageBytes - 1) / PageBytes);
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
    if (!E.Clear || !GsIsKnownFormat(E.Psm))
        return;
    const DWORD C32 = E.ClearR | E.ClearG << 8 | E.ClearB << 16 | (DWORD)E.ClearA << 24;
    const DWORD C16 = (DWORD)((E.ClearR >> 3) | (E.ClearG >> 3) << 5 | (E.ClearB >> 3) << 10 | (E.ClearA ? 0x8000 : 0));
    const DWORD Value = GsTransferBits(E.Psm) == 16 ? C16 : C32;
    GsWorkersWaitRect(true, E.Psm, (DWORD)E.Fbp * GS_PAGE_BLOCKS, (DWORD)E.Fbw, 0, 0, E.W - 1, E.H - 1);
    for (INT y = 0; y < E.H; y++)
        for (INT x = 0; x < E.W; x++)
            GsWritePixel(E.Psm, (DWORD)E.Fbp * GS_PAGE_BLOCKS, (DWORD)E.Fbw, (DWORD)x, (DWORD)y, Value);
}

/*-----------------------------------------------------------------------------
	Host control.
-----------------------------------------------------------------------------*/

void GsHostReset()
{
    GsWorkersDrain();
    std::memset(GsLocalMemory(), 0, GS_MEMORY_SIZE);
    std::memset(GPriv, 0, sizeof(GPriv));
    GsResetRegisters();
    GifReset();
    GsRasterStats() = {};
}

BYTE* GsHostMemory()
{
    GsWorkersDrain();
    return GsLocalMemory();
}

DWORD GsHostReadPixel(INT Fbp, INT Fbw, INT Psm, INT X, INT Y)
{
    if (!GsIsKnownFormat(Psm))
        return 0;
    GsWorkersWaitRect(false, Psm, (DWORD)Fbp * GS_PAGE_BLOCKS, (DWORD)Fbw, X, Y, X, Y);
    const DWORD V = GsReadPixel(Psm, (DWORD)Fbp * GS_PAGE_BLOCKS, (DWORD)Fbw, (DWORD)X, (DWORD)Y);
    switch (GsTransferBits(Psm))
    {
    case 16: return Widen16(V);
    case 24: return V | 0x80u << 24;
    default: return V;
    }
}

namespace
{
// The display's read-out: its circuits, waited for, and how they merge.
struct FPictureRead
{
    FCircuit C1, C2;
    bool Merge, FixedAlpha;
    DWORD Alp, Background;
};

void StartPictureRead(FPictureRead& P)
{
    P.Background = (DWORD)(GPriv[GS_BGCOLOR] & 0xFFFFFF);
    P.C1 = CircuitOf(0), P.C2 = CircuitOf(1);
    WaitForCircuit(P.C1);
    WaitForCircuit(P.C2);
    P.Merge = P.C1.On && P.C2.On;
    P.FixedAlpha = Field(GPriv[GS_PMODE], 5, 1);
    P.Alp = (DWORD)Field(GPriv[GS_PMODE], 8, 8);
}

// Picture row Y as 0x00BBGGRR pixels.
void PictureRow(const FPictureRead& P, INT Y, DWORD* Out)
{
    if (P.Merge)
    {
        DWORD Line2[GS_PICTURE_WIDTH];
        CircuitRow(P.C1, Y, P.Background, Out);
        CircuitRow(P.C2, Y, P.Background, Line2);
        // Each channel's (C1 x A + C2 x (255 - A)) / 255, red and blue side
        // by side in 16-bit halves (a sum is at most 255 x 255), the
        // division as (Sum + 1 + Sum / 256) / 256, exact for such sums.
        auto Merge = [&](auto AlphaOf) {
            for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
            {
                const DWORD P1 = Out[x], P2 = Line2[x], A = AlphaOf(P1);
                const DWORD Rb = (P1 & 0xFF00FF) * A + (P2 & 0xFF00FF) * (255 - A);
                const DWORD G = ((P1 >> 8) & 0xFF) * A + ((P2 >> 8) & 0xFF) * (255 - A);
                Out[x] = ((Rb + 0x10001 + ((Rb >> 8) & 0xFF00FF)) >> 8 & 0xFF00FF) | ((G + 1 + (G >> 8)) & 0xFF00);
            }
        };
        if (P.FixedAlpha)
            Merge([A = P.Alp](DWORD) { return A; });
        else
            Merge([](DWORD P1) { return P1 >> 24; });
        return;
    }
    if (P.C1.On || P.C2.On)
        CircuitRow(P.C1.On ? P.C1 : P.C2, Y, P.Background, Out);
    else
        std::fill(Out, Out + GS_PICTURE_WIDTH, P.Background);
    for (INT x = 0; x < GS_PICTURE_WIDTH; x++)
        Out[x] &= 0xFFFFFF;
}
} // namespace

void GsHostReadPicture(BYTE* Rgb)
{
    FPictureRead P;
    StartPictureRead(P);
    DWORD Line[GS_PICTURE_WIDTH];
    for (INT y = 0; y < GS_PICTURE_HEIGHT; y++)
    {
        PictureRow(P, y, Line);
        BYTE* Out = Rgb + y * GS_PICTURE_WIDTH * 3;
        for (INT x = 0; x < GS_PICTURE_WIDTH; x++, Out += 3)
        {
            Out[0] = (BYTE)Line[x];
            Out[1] = (BYTE)(Line[x] >> 8);
            Out[2] = (BYTE)(Line[x] >> 16);
        }
    }
}

void GsHostReadPicturePixels(DWORD* Pixels)
{
    FPictureRead P;
    StartPictureRead(P);
    for (INT y = 0; y < GS_PICTURE_HEIGHT; y++)
        PictureRow(P, y, Pixels + y * GS_PICTURE_WIDTH);
}

void GsHostSetThreads(INT Count)
{
    GsWorkersStart(Count);
}

INT GsHostThreads()
{
    return GsWorkersCount();
}

void GsHostDrain()
{
    GsWorkersDrain();
}

const FGsWorkerStats& GsHostWorkerStats()
{
    return GsWorkerStats();
}

INT GsHostDefaultThreads()
{
    cpu_set_t Set;
    INT Threads = sched_getaffinity(0, sizeof(Set), &Set) == 0 ? CPU_COUNT(&Set) : 0;
    if (Threads <= 0)
        Threads = (INT)std::thread::hardware_concurrency();
    return std::clamp(Threads - 1, 0, (INT)GS_WORKERS_MAX);
}

bool GsHostWritePicturePng(const char* HostPath)
{
    std::vector<BYTE> Rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3);
    GsHostReadPicture(Rgb.data());
    return HostPngWrite(HostPath, GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT, Rgb.data());
}
