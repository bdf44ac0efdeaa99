// Timer 0 of the console on the host, counting horizontal blanks (15,625 a
// second on PAL) when its mode selects them (clock source 3) and enables
// counting (CUE, bit 7). On the real clock the count follows the console's
// time since the count was written; on the virtual clock, which stands still
// inside a frame, each read of the count adds one, so a wait on the timer
// always ends. The count is 16 bits wide and wraps.
#pragma once

#include "console/BaseTypes.h"

enum ETimerReg
{
    T0_COUNT,
    T0_MODE,
};

enum
{
    TIMER_HBLANKS_PER_SECOND = 15625,
    TIMER_MODE_HBLANK = 3,
    TIMER_MODE_CUE = 0x80,
};

void TimerPutReg(ETimerReg Reg, DWORD Value);
DWORD TimerGetReg(ETimerReg Reg);
