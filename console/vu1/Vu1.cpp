/*
 * Runs VU1 programs as host C++ functions. A call looks up the id held in micro memory, trying the
 * registered host programs before the built-in ones, and keeps the instruction where the program
 * stopped so that a continue resumes there. Programs share one data memory and kick GS packets
 * from it, either fed to GIF path 1 or only measured. Micro memory has to be filled before a call:
 * without its signature the call just raises a counter.
 */
#include "console/vu1/Vu1.h"

#include "console/Fatal.h"
#include "console/gs/Gif.h"
#include "console/KeptState.h"
#include "console/host/Vu1Host.h"
#include "console/vu1/Vu1Programs.h"

#include <cstdio>
#include <cstring>

namespace
{
alignas(16) XN_KEPT BYTE GMicro[VU1_MICRO_BYTES];
XN_KEPT DWORD GStop;
XN_KEPT DWORD GItops;

struct FProgramEntry
{
    DWORD Id;
    FVu1Program Program;
};
FProgramEntry GHostPrograms[8];
// Set: XGKICK only counts the packet's qwords (the host measuring programs).
bool GCountKicks;
DWORD GReported[16];
INT GReportedCount;
FVu1Stats GStats;

FVu1Program ProgramOf(DWORD Id)
{
    for (const FProgramEntry& E : GHostPrograms)
        if (E.Program && E.Id == Id)
            return E.Program;
    return Vu1BuiltInProgram(Id);
}

// Runs the resident program from Entry; what it answers is where MSCNT goes on.
void Run(DWORD Entry, DWORD Itops)
{
    // Set before the program starts, because it reads this through Vu1Itops while running.
    GItops = Itops;
    if (std::memcmp(GMicro, "VU1P", 4) != 0)
    {
        GStats.UnknownPrograms++;
        return;
    }
    const DWORD Id = GMicro[4] | GMicro[5] << 8 | GMicro[6] << 16 | (DWORD)GMicro[7] << 24;
    const FVu1Program Program = ProgramOf(Id);
    if (!Program)
    {
        GStats.UnknownPrograms++;
        bool Known = false;
        for (INT i = 0; i < GReportedCount; i++)
            Known |= GReported[i] == Id;
        // Once the table holds 16 ids, further unknown ones are still counted but no longer
        // printed.
        if (!Known && GReportedCount < (INT)(sizeof(GReported) / sizeof(GReported[0])))
        {
            GReported[GReportedCount++] = Id;
            std::fprintf(stderr, "VU1: no program with id %u; its calls do nothing\n", Id);
        }
        return;
    }
    GStats.Calls++;
    // Calls that return early leave GStop alone, so a later continue still uses the last real
    // stop.
    GStop = Program(Entry);
}

} // namespace

alignas(16) XN_KEPT BYTE GVu1Data[VU1_DATA_QWORDS * 16];

BYTE* Vu1MicroMemory()
{
    return GMicro;
}

DWORD Vu1Itops()
{
    return GItops;
}

namespace
{
// The qwords of the GIF packet at Addr, up to its EOP tag.
QWORD PacketQwords(DWORD Addr)
{
    QWORD Qwords = 0;
    for (INT Tags = 0; Tags < VU1_DATA_QWORDS; Tags++)
    {
        const QWORD Tag = (QWORD)Vu1GetI(Addr, 0) | (QWORD)Vu1GetI(Addr, 1) << 32;
        const QWORD Loops = Tag & 0x7FFF, Flg = (Tag >> 58) & 3, NReg = (Tag >> 60) ? (Tag >> 60) : 16;
        // PACKED (0) takes a qword per register, REGLIST (1) packs two and rounds up, IMAGE takes
        // NLOOP qwords. REGLIST with 3 loops of 3 registers: (9 + 1) / 2 = 5, plus the tag makes
        // 6. An NREG of 0 stands for 16.
        const QWORD Data = Flg == 0 ? Loops * NReg : Flg == 1 ? (Loops * NReg + 1) / 2 : Loops;
        Qwords += 1 + Data;
        if ((Tag >> 15) & 1)
            return Qwords;
        Addr = (DWORD)(Addr + 1 + Data) & (VU1_DATA_QWORDS - 1);
    }
    ConsoleFatalf("VU1: the GS packet kicked from qword %u does not end", Addr);
}
} // namespace

void Vu1XgKick(DWORD Addr)
{
    GStats.Kicks++;
    Addr &= VU1_DATA_QWORDS - 1;
    if (GCountKicks)
    {
        GStats.KickedQwords += PacketQwords(Addr);
        return;
    }
    const DWORD Start = Addr;
    // A packet may run past the end of data memory and on from its start;
    // one that never ends is a broken program.
    size_t Sent = 0;
    do
    {
        // Offers only the qwords up to the end of data memory; the mask below then wraps to 0, so
        // a packet at 1020 continues at qword 0.
        const size_t N = GifFeed(GIF_PATH1, GVu1Data + Addr * 16, VU1_DATA_QWORDS - Addr);
        Addr = (DWORD)((Addr + N) & (VU1_DATA_QWORDS - 1));
        Sent += N;
        if (Sent > 64 * VU1_DATA_QWORDS)
            ConsoleFatalf("VU1: the GS packet kicked from qword %u does not end", Start);
    } while (!GifPathIdle(GIF_PATH1));
}

void Vu1Call(DWORD Entry, DWORD Itops)
{
    Run(Entry, Itops);
}

void Vu1Continue(DWORD Itops)
{
    Run(GStop, Itops);
}

void Vu1Reset()
{
    std::memset(GVu1Data, 0, sizeof(GVu1Data));
    std::memset(GMicro, 0, sizeof(GMicro));
    // Statistics, host programs and the kick-counting switch survive a reset.
    GStop = GItops = 0;
}

FVu1Stats& Vu1Stats()
{
    return GStats;
}

void Vu1HostSetProgram(DWORD Id, FVu1Program Program)
{
    for (FProgramEntry& E : GHostPrograms)
        if (E.Program && E.Id == Id)
        {
            // A null Program frees the slot, and the id falls back to its built-in program.
            E.Program = Program;
            return;
        }
    for (FProgramEntry& E : GHostPrograms)
        if (!E.Program)
        {
            E = {Id, Program};
            return;
        }
    ConsoleFatalf("VU1: no room for test program %u", Id);
}

void Vu1HostCountKicks(bool On)
{
    GCountKicks = On;
}

void Vu1HostClearPrograms()
{
    std::memset(GHostPrograms, 0, sizeof(GHostPrograms));
}
