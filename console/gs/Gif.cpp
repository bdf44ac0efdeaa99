#include "console/gs/Gif.h"

#include "console/gs/GsRegisters.h"
#include "console/gs/GsWorkers.h"
#include "console/KeptState.h"

#include <cstring>

namespace
{
struct FGifPath
{
    DWORD Loops;   // loops left of the current tag; 0 between tags
    INT Reg;       // next descriptor of the loop
    INT Nreg;
    QWORD Regs;
    INT Flg;
    bool Eop;      // the current tag ends its packet
    bool InPacket; // a tag of an unfinished packet has been read
    bool VertexOnly; // PACKED, its list writing vertex registers alone
};

XN_KEPT FGifPath GPaths[4];
// The Q of the last packed ST, which packed RGBAQ writes take.
XN_KEPT DWORD GPackedQ;
FGifStats GGifStats;

inline QWORD Lo(const BYTE* Q)
{
    QWORD V;
    std::memcpy(&V, Q, 8);
    return V;
}
inline QWORD Hi(const BYTE* Q)
{
    QWORD V;
    std::memcpy(&V, Q + 8, 8);
    return V;
}
inline DWORD Word(const BYTE* Q, INT i)
{
    DWORD V;
    std::memcpy(&V, Q + i * 4, 4);
    return V;
}

// The register write of a packed qword; false when the descriptor writes
// nothing.
inline bool Unpacked(INT Desc, const BYTE* Q, DWORD& Reg, QWORD& Value)
{
    switch (Desc)
    {
    case 0x0: Reg = GS_REG_PRIM, Value = Lo(Q) & 0x7FF; break;
    case 0x1:
        Reg = GS_REG_RGBAQ;
        Value = (Word(Q, 0) & 0xFF) | (Word(Q, 1) & 0xFF) << 8 | (Word(Q, 2) & 0xFF) << 16 |
                (QWORD)(Word(Q, 3) & 0xFF) << 24 | (QWORD)GPackedQ << 32;
        break;
    case 0x2:
        GPackedQ = Word(Q, 2);
        Reg = GS_REG_ST, Value = Lo(Q);
        break;
    case 0x3: Reg = GS_REG_UV, Value = (Word(Q, 0) & 0x3FFF) | (QWORD)(Word(Q, 1) & 0x3FFF) << 16; break;
    case 0x4:
    {
        const DWORD W3 = Word(Q, 3);
        Reg = (W3 & 0x8000) ? GS_REG_XYZF3 : GS_REG_XYZF2;
        Value = (Word(Q, 0) & 0xFFFF) | (QWORD)(Word(Q, 1) & 0xFFFF) << 16 | (QWORD)((Word(Q, 2) >> 4) & 0xFFFFFF) << 32 |
                (QWORD)((W3 >> 4) & 0xFF) << 56;
        break;
    }
    case 0x5:
        Reg = (Word(Q, 3) & 0x8000) ? GS_REG_XYZ3 : GS_REG_XYZ2;
        Value = (Word(Q, 0) & 0xFFFF) | (QWORD)(Word(Q, 1) & 0xFFFF) << 16 | (QWORD)Word(Q, 2) << 32;
        break;
    case 0xA: Reg = GS_REG_FOG, Value = (QWORD)((Word(Q, 3) >> 4) & 0xFF) << 56; break;
    case 0xB:
    case 0xF: return false;
    case 0xE: Reg = (DWORD)(Hi(Q) & 0xFF), Value = Lo(Q); break;
    default: Reg = (DWORD)Desc, Value = Lo(Q); break; // TEX0, CLAMP, XYZF3, XYZ3
    }
    return true;
}

// The same as an A+D qword at Out.
bool ToAd(INT Desc, const BYTE* Q, BYTE* Out)
{
    DWORD Reg;
    QWORD Value;
    if (!Unpacked(Desc, Q, Reg, Value))
        return false;
    std::memcpy(Out, &Value, 8);
    const QWORD High = Reg;
    std::memcpy(Out + 8, &High, 8);
    return true;
}

// Whether every descriptor of a tag's list writes a vertex register (ST,
// RGBAQ, UV, XYZF2/XYZ2 and their ADC forms, FOG) or nothing: such lists
// (the strips' and fans') change no drawing state, and their writes go
// straight to the registers.
bool VertexOnly(QWORD Regs, INT Nreg)
{
    for (INT i = 0; i < Nreg; i++)
    {
        const QWORD Desc = (Regs >> (i * 4)) & 15;
        if (!(Desc >= 0x1 && Desc <= 0x5) && Desc != 0xA && Desc != 0xB && Desc != 0xF)
            return false;
    }
    return true;
}

void ReadTag(FGifPath& P, const BYTE* Q)
{
    const QWORD L = Lo(Q);
    GGifStats.Tags++;
    P.Loops = (DWORD)(L & 0x7FFF);
    P.Eop = (L >> 15) & 1;
    P.Flg = (INT)((L >> 58) & 3);
    P.Nreg = (INT)((L >> 60) & 15);
    if (P.Nreg == 0)
        P.Nreg = 16;
    P.Regs = Hi(Q);
    P.Reg = 0;
    P.InPacket = true;
    P.VertexOnly = P.Flg == 0 && VertexOnly(P.Regs, P.Nreg);
    if (P.Flg == 0 && ((L >> 46) & 1))
        GsWriteRegister(GS_REG_PRIM, (L >> 47) & 0x7FF);
}

// The data of the current tag from Q, at most Count qwords; answers the
// qwords taken.
size_t TakeData(FGifPath& P, const BYTE* Q, size_t Count)
{
    if (P.Flg >= 2)
    {
        const size_t N = Count < P.Loops ? Count : P.Loops;
        GsWriteImage(Q, N * 16);
        P.Loops -= (DWORD)N;
        return N;
    }
    size_t Taken = 0;
    if (P.Flg == 0)
    {
        if (P.Nreg == 1 && (P.Regs & 15) == 0xE)
        {
            // The common A+D list.
            const size_t N = Count < P.Loops ? Count : P.Loops;
            GsWriteRegisters(Q, N);
            P.Loops -= (DWORD)N;
            return N;
        }
        if (P.VertexOnly)
        {
            const QWORD Regs = P.Regs;
            const INT Nreg = P.Nreg;
            INT Reg = P.Reg;
            DWORD Loops = P.Loops;
            for (; Taken < Count && Loops; Q += 16, Taken++)
            {
                DWORD Addr;
                QWORD Value;
                if (Unpacked((INT)((Regs >> (Reg * 4)) & 15), Q, Addr, Value))
                    GsWriteVertexRegister(Addr, Value);
                if (++Reg == Nreg)
                    Reg = 0, Loops--;
            }
            P.Reg = Reg, P.Loops = Loops;
            return Taken;
        }
        // Converted to A+D qwords, written a batch at a time, in order. The
        // tag's cursor is kept in locals while a batch fills (the batch's
        // byte stores could alias it).
        alignas(16) BYTE Batch[64 * 16];
        size_t Batched = 0;
        const QWORD Regs = P.Regs;
        const INT Nreg = P.Nreg;
        INT Reg = P.Reg;
        DWORD Loops = P.Loops;
        while (Taken < Count && Loops)
        {
            Batched += ToAd((INT)((Regs >> (Reg * 4)) & 15), Q, Batch + Batched * 16);
            Q += 16, Taken++;
            if (++Reg == Nreg)
                Reg = 0, Loops--;
            if (Batched == 64)
            {
                P.Reg = Reg, P.Loops = Loops;
                GsWriteRegisters(Batch, Batched), Batched = 0;
            }
        }
        P.Reg = Reg, P.Loops = Loops;
        GsWriteRegisters(Batch, Batched);
        return Taken;
    }
    // REGLIST: two values a qword; the loop count runs over Nreg values.
    while (Taken < Count && P.Loops)
    {
        for (INT Half = 0; Half < 2 && P.Loops; Half++)
        {
            const INT Desc = (INT)((P.Regs >> (P.Reg * 4)) & 15);
            if (Desc < 0xE)
                GsWriteRegister((DWORD)Desc, Half ? Hi(Q) : Lo(Q));
            if (++P.Reg == P.Nreg)
                P.Reg = 0, P.Loops--;
        }
        Q += 16, Taken++;
    }
    return Taken;
}

} // namespace

size_t GifFeed(INT Path, const BYTE* Qwords, size_t Count)
{
    FGifPath& P = GPaths[Path & 3];
    size_t Taken = 0;
    while (Taken < Count)
    {
        if (!P.Loops)
        {
            if (P.InPacket && P.Eop)
            {
                P.InPacket = false;
                if (Path == GIF_PATH1)
                    break;
            }
            ReadTag(P, Qwords + Taken * 16);
            Taken++;
            continue;
        }
        Taken += TakeData(P, Qwords + Taken * 16, Count - Taken);
    }
    // A tag whose data is all there ends its packet at once.
    if (!P.Loops && P.InPacket && P.Eop)
        P.InPacket = false;
    GGifStats.Qwords += Taken;
    // What the packets queued goes to the workers now.
    GsWorkersPublish(false);
    return Taken;
}

bool GifPathIdle(INT Path)
{
    return !GPaths[Path & 3].InPacket;
}

void GifChainEnded()
{
    GsWorkersPublish(true);
}

void GifReset()
{
    std::memset(GPaths, 0, sizeof(GPaths));
    GPackedQ = 0;
}

FGifStats& GifStats()
{
    return GGifStats;
}
