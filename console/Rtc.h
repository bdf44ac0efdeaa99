// The console's real-time clock, read as the CD/DVD library reads it: the
// date and time in binary-coded decimal, the year as years since 2000.
//
// On the host it is the host's local time; under the virtual clock
// (console/host/ClockControl.h) a fixed date, so that runs stay the same.
// Tests may set the date (console/host/RtcHost.h).
#pragma once

#include "console/BaseTypes.h"

struct sceCdCLOCK
{
    BYTE stat; // 0: read
    BYTE second;
    BYTE minute;
    BYTE hour;
    BYTE pad;
    BYTE day;   // 1 to 31
    BYTE month; // 1 to 12
    BYTE year;  // years since 2000
};

// Fills Clock; answers 1 when read, 0 (Clock untouched) for a null Clock.
INT sceCdReadClock(sceCdCLOCK* Clock);

// The decimal value of a binary-coded decimal byte.
inline INT BcdToInt(BYTE Value)
{
    return (Value >> 4) * 10 + (Value & 15);
}
