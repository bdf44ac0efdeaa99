// Host control of the console's clock (console/Clock.h): its mode, moving
// the virtual clock on, and the blanks delivered. Tests and the host entry.
#pragma once

#include "console/Clock.h"

enum EClockMode
{
    CLOCK_Real,
    CLOCK_Virtual,
};

// Starts the clock at time 0 with Count 0, no handlers and every cause
// disabled. Called once when the executable starts (and by tests); a restart
// in place keeps the clock running. Until it is called the real clock runs,
// started by the first access.
void ClockStart(EClockMode Mode);
EClockMode ClockGetMode();
// Virtual clock: Count blanks fall now, one after another, each advancing
// time by 1/50 s and running the handlers. The real clock is not moved.
void ClockVblanks(INT Count);
// Real clock: delivers the blanks that fell due.
void ClockPoll();
// Host work to do at every blank, after the program's handlers, whether or
// not interrupts are on (the window shows the picture and takes its input);
// null for none. ClockStart leaves it.
void ClockSetBlankHook(void (*Hook)());
// Blanks delivered since the clock started.
QWORD ClockVblankCount();
// The console's time: processor cycles since the clock started (the cycles of
// the blank being delivered, while its handlers run).
QWORD ClockCycles();
