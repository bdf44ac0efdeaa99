/*
 * Works the count out on demand from the value last written and the time of that write, so nothing
 * has to tick; a timer that is not counting returns its stored value.
 */
#include "console/Timer.h"

#include "console/host/ClockControl.h"

namespace
{
DWORD GTimerMode = 0;
DWORD GTimerCount = 0;       // the count when it was written, or the virtual clock's count
QWORD GTimerCycles = 0; // the console's time then

bool TimerCounting()
{
    return (GTimerMode & TIMER_MODE_CUE) && (GTimerMode & 3) == TIMER_MODE_HBLANK;
}
} // namespace

void TimerPutReg(ETimerReg Reg, DWORD Value)
{
    if (Reg == T0_MODE)
        GTimerMode = Value;
    else if (Reg == T0_COUNT)
    {
        GTimerCount = Value & 0xFFFF;
        GTimerCycles = ClockCycles();
    }
}

DWORD TimerGetReg(ETimerReg Reg)
{
    if (Reg == T0_MODE)
        return GTimerMode;
    if (!TimerCounting())
        return GTimerCount;
    if (ClockGetMode() == CLOCK_Virtual)
        return GTimerCount = (GTimerCount + 1) & 0xFFFF;
    // Multiplying before dividing keeps the precision; half a second gives 7812 blanks, the
    // fraction dropped.
    const QWORD Blanks = (ClockCycles() - GTimerCycles) * TIMER_HBLANKS_PER_SECOND / CLOCK_CYCLES_PER_SECOND;
    return (DWORD)(GTimerCount + Blanks) & 0xFFFF;
}
