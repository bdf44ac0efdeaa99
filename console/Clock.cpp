#include "console/host/ClockControl.h"

#include "console/KeptState.h"

#include <ctime>

namespace
{
enum
{
    NUM_CAUSES = 16,
    MAX_HANDLERS = 8,
};

struct FIntcHandler
{
    int (*Handler)(int);
    int Id;
};

XN_KEPT EClockMode Mode = CLOCK_Real;
XN_KEPT UBOOL Started = 0;
// Real clock: the host's monotonic time at start, in nanoseconds.
XN_KEPT QWORD StartNs = 0;
// Virtual clock: cycles since start.
XN_KEPT QWORD VirtualNow = 0;
// The time, in cycles since start, at which Count was 0.
XN_KEPT QWORD CountBase = 0;
// When the next blank falls, in cycles since start.
XN_KEPT QWORD NextVblank = CLOCK_CYCLES_PER_VBLANK;
XN_KEPT QWORD Vblanks = 0;
// While handlers run, time stands at the blank being delivered.
XN_KEPT UBOOL Delivering = 0;
XN_KEPT QWORD DeliveryTime = 0;

XN_KEPT DWORD EnabledCauses = 0;
// DIntr: no handler runs until EIntr.
XN_KEPT UBOOL Masked = 0;
XN_KEPT FIntcHandler Handlers[NUM_CAUSES][MAX_HANDLERS];
XN_KEPT int NextHandlerId = 1;
// The host's own work at every blank (the window's).
XN_KEPT void (*BlankHook)() = nullptr;

QWORD HostNs()
{
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return (QWORD)Now.tv_sec * 1000000000u + (QWORD)Now.tv_nsec;
}

void Start(EClockMode InMode)
{
    Mode = InMode;
    Started = 1;
    StartNs = HostNs();
    VirtualNow = 0;
    CountBase = 0;
    NextVblank = CLOCK_CYCLES_PER_VBLANK;
    Vblanks = 0;
    Delivering = 0;
    DeliveryTime = 0;
    EnabledCauses = 0;
    Masked = 0;
    for (auto& Cause : Handlers)
        for (auto& Entry : Cause)
            Entry = FIntcHandler{nullptr, 0};
}

// Cycles since start.
QWORD Now()
{
    if (!Started)
        Start(CLOCK_Real);
    if (Delivering)
        return DeliveryTime;
    if (Mode == CLOCK_Virtual)
        return VirtualNow;
    const QWORD Ns = HostNs() - StartNs;
    return Ns / 1000000000u * CLOCK_CYCLES_PER_SECOND + Ns % 1000000000u * 3u / 10u;
}

void RunHandlers(int Cause)
{
    if (Masked || !(EnabledCauses & (1u << Cause)))
        return;
    // A handler may add or remove handlers: run the list as it stood.
    FIntcHandler List[MAX_HANDLERS];
    for (int i = 0; i < MAX_HANDLERS; i++)
        List[i] = Handlers[Cause][i];
    for (const FIntcHandler& Entry : List)
        if (Entry.Handler)
            Entry.Handler(Cause);
}

// One blank at time At: the handlers of its start, then of its end.
void Deliver(QWORD At)
{
    Delivering = 1;
    DeliveryTime = At;
    Vblanks++;
    RunHandlers(INTC_VBLANK_S);
    RunHandlers(INTC_VBLANK_E);
    Delivering = 0;
    if (BlankHook)
        BlankHook();
}

// Real clock: every blank that fell due, each at its own time, so that no
// handler sees more than one blank's cycles in Count.
void DeliverDue()
{
    if (!Started)
        Start(CLOCK_Real);
    if (Mode != CLOCK_Real || Delivering)
        return;
    const QWORD Time = Now();
    while (NextVblank <= Time)
    {
        const QWORD At = NextVblank;
        NextVblank += CLOCK_CYCLES_PER_VBLANK;
        Deliver(At);
    }
}

// The time now, after every blank that fell due before it: a blank that
// falls due while the earlier ones are delivered is delivered too, so no
// read sees more than one blank's cycles past the last blank.
QWORD DueNow()
{
    for (;;)
    {
        DeliverDue();
        const QWORD Time = Now();
        if (Mode != CLOCK_Real || Delivering || Time < NextVblank)
            return Time;
    }
}

bool ValidCause(int Cause)
{
    return Cause >= 0 && Cause < NUM_CAUSES;
}
} // namespace

int AddIntcHandler(int Cause, int (*Handler)(int), int /*Next*/)
{
    if (!ValidCause(Cause) || !Handler)
        return -1;
    if (!Started)
        Start(CLOCK_Real);
    for (const FIntcHandler& Entry : Handlers[Cause])
        if (Entry.Handler == Handler)
            return Entry.Id;
    for (FIntcHandler& Entry : Handlers[Cause])
    {
        if (!Entry.Handler)
        {
            Entry.Handler = Handler;
            Entry.Id = NextHandlerId++;
            return Entry.Id;
        }
    }
    return -1;
}

int RemoveIntcHandler(int Cause, int HandlerId)
{
    if (!ValidCause(Cause))
        return -1;
    FIntcHandler* List = Handlers[Cause];
    for (int i = 0; i < MAX_HANDLERS; i++)
    {
        if (List[i].Handler && List[i].Id == HandlerId)
        {
            // Keep the rest in the order they were added.
            for (int j = i; j + 1 < MAX_HANDLERS; j++)
                List[j] = List[j + 1];
            List[MAX_HANDLERS - 1] = FIntcHandler{nullptr, 0};
            return 0;
        }
    }
    return -1;
}

int EnableIntc(int Cause)
{
    if (!ValidCause(Cause))
        return -1;
    if (!Started)
        Start(CLOCK_Real);
    const DWORD Bit = 1u << Cause;
    const int Changed = (EnabledCauses & Bit) ? 0 : 1;
    EnabledCauses |= Bit;
    return Changed;
}

int DisableIntc(int Cause)
{
    if (!ValidCause(Cause))
        return -1;
    const DWORD Bit = 1u << Cause;
    const int Changed = (EnabledCauses & Bit) ? 1 : 0;
    EnabledCauses &= ~Bit;
    return Changed;
}

int DIntr()
{
    const int Was = Masked ? 0 : 1;
    Masked = 1;
    return Was;
}

int EIntr()
{
    const int Was = Masked ? 0 : 1;
    Masked = 0;
    return Was;
}

DWORD GetCop0Count()
{
    // A blank that fell due interrupts before the read.
    return (DWORD)(DueNow() - CountBase);
}

void SetCop0Count(DWORD Value)
{
    CountBase = DueNow() - Value;
}

void ClockStart(EClockMode InMode)
{
    Start(InMode);
}

EClockMode ClockGetMode()
{
    return Mode;
}

void ClockVblanks(INT Count)
{
    if (!Started)
        Start(CLOCK_Real);
    if (Mode != CLOCK_Virtual || Delivering)
        return;
    for (INT i = 0; i < Count; i++)
    {
        const QWORD At = NextVblank;
        NextVblank += CLOCK_CYCLES_PER_VBLANK;
        VirtualNow = At;
        Deliver(At);
    }
}

void ClockIdle()
{
    if (!Started)
        Start(CLOCK_Real);
    if (Mode == CLOCK_Virtual)
        ClockVblanks(1);
    else
        DeliverDue();
}

void ClockPoll()
{
    DeliverDue();
}

void ClockSetBlankHook(void (*Hook)())
{
    BlankHook = Hook;
}

QWORD ClockVblankCount()
{
    return Vblanks;
}

QWORD ClockCycles()
{
    DeliverDue();
    return Now();
}
