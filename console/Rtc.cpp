/*
 * Answers the console's clock read from one of three sources, in this order: a date set through
 * RtcHostSet, the fixed date while the clock mode is virtual, else the host's local time.
 */
#include "console/Rtc.h"

#include "console/KeptState.h"
#include "console/host/ClockControl.h"
#include "console/host/RtcHost.h"

#include <ctime>

namespace
{
struct FRtcDate
{
    INT Year, Month, Day, Hour, Minute, Second;
};

XN_KEPT UBOOL GSet = 0;
XN_KEPT FRtcDate GDate = {};

// Packs the two low decimal digits, tens in the high four bits: 37 gives 0x37. Negative values
// give 0.
BYTE ToBcd(INT Value)
{
    Value = Value < 0 ? 0 : Value % 100;
    return (BYTE)((Value / 10) << 4 | Value % 10);
}
} // namespace

void RtcHostSet(INT Year, INT Month, INT Day, INT Hour, INT Minute, INT Second)
{
    GDate = {Year, Month, Day, Hour, Minute, Second};
    GSet = 1;
}

void RtcHostClear()
{
    GSet = 0;
}

INT sceCdReadClock(sceCdCLOCK* Clock)
{
    if (!Clock)
        return 0;
    FRtcDate Date = GDate;
    if (!GSet && ClockGetMode() == CLOCK_Virtual)
        Date = {RTC_VIRTUAL_YEAR, RTC_VIRTUAL_MONTH, RTC_VIRTUAL_DAY, RTC_VIRTUAL_HOUR, 0, 0};
    else if (!GSet)
    {
        const time_t Now = time(nullptr);
        struct tm Local = {};
        localtime_r(&Now, &Local);
        Date = {Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec};
    }
    Clock->stat = 0;
    Clock->second = ToBcd(Date.Second);
    Clock->minute = ToBcd(Date.Minute);
    Clock->hour = ToBcd(Date.Hour);
    Clock->pad = 0;
    Clock->day = ToBcd(Date.Day);
    Clock->month = ToBcd(Date.Month);
    // 2024 gives 24, stored as 0x24; a year before 2000 is stored as 0.
    Clock->year = ToBcd(Date.Year - 2000);
    return 1;
}
