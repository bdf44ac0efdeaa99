// The console's clock on the host: the processor's cycle counter (the Count
// register, 300 MHz) and the interrupt controller's vertical-blank causes
// (50 blanks a second), with the kernel calls that install and enable the
// handlers. How the host runs the clock: console/host/ClockControl.h.
//
// Two modes. The real clock follows the host's monotonic clock; blanks that
// fell due are delivered at the next access to the clock (a read of Count,
// ClockPoll, ClockIdle), each at the time it fell due. The virtual clock
// stands still until ClockVblanks or ClockIdle moves it on by whole blanks of
// exactly 1/50 s, so a run is the same frame by frame.
//
// Handlers run on the calling thread, inside the access that delivers them;
// the clock's time stands still while they run. All state is plain statics.
#pragma once

#include "console/BaseTypes.h"

enum
{
    CLOCK_CYCLES_PER_SECOND = 300000000,
    CLOCK_VBLANKS_PER_SECOND = 50,
    CLOCK_CYCLES_PER_VBLANK = CLOCK_CYCLES_PER_SECOND / CLOCK_VBLANKS_PER_SECOND,
};

// Interrupt causes the host raises: start and end of the vertical blank.
enum
{
    INTC_VBLANK_S = 2,
    INTC_VBLANK_E = 3,
};

/*-----------------------------------------------------------------------------
	Kernel calls.
-----------------------------------------------------------------------------*/

// Adds a handler for Cause (0 to 15); handlers of a cause run in the order
// they were added. Next is accepted and ignored. Adding a handler that is
// already installed for the cause answers its id again, so a restart in
// place that installs it once more does not run it twice. Answers the id
// (above 0), or -1 for a bad cause, a null handler or a full list.
int AddIntcHandler(int Cause, int (*Handler)(int), int Next);
// Removes the handler with that id; 0 when removed, -1 when there is none.
int RemoveIntcHandler(int Cause, int HandlerId);
// Enable or disable delivery of a cause; 1 when the call changed its state,
// 0 when it already was so, -1 for a bad cause.
int EnableIntc(int Cause);
int DisableIntc(int Cause);

// Interrupts off (DIntr) and on again (EIntr): while off, no handler runs
// (the blanks still fall). Each answers 1 when interrupts were on before.
int DIntr();
int EIntr();

// The Count register: cycles since it was last set, wrapping at 32 bits.
DWORD GetCop0Count();
void SetCop0Count(DWORD Value);

// A busy wait's step, called while the program waits for time to pass: the
// virtual clock moves on to its next blank; the real clock delivers any blank
// that fell due.
void ClockIdle();
