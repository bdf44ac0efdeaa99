// Host control of the real-time clock (console/Rtc.h), for tests.
#pragma once

#include "console/BaseTypes.h"

// The date and time sceCdReadClock reports from now on (Year 2000 to 2099),
// whatever the clock's mode.
void RtcHostSet(INT Year, INT Month, INT Day, INT Hour, INT Minute, INT Second);
// Back to the host's local time, or the fixed date under the virtual clock.
void RtcHostClear();

// The fixed date of the virtual clock.
enum
{
    RTC_VIRTUAL_YEAR = 2001,
    RTC_VIRTUAL_MONTH = 1,
    RTC_VIRTUAL_DAY = 1,
    RTC_VIRTUAL_HOUR = 12,
};
