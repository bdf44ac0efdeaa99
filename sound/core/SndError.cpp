/*
 * Stores what the sound engine reports in a fixed array used as a ring. The display and assertion
 * hooks all end in Keep, and the query functions read the kept entries back by age, worked out
 * from one running count.
 */
#include "sound/core/SndError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

FSndReport GReports[SND_REPORTS_KEPT];
INT GReportCount = 0;

void Keep(INT Code, INT Severity, const char* Text)
{
    // The count keeps growing and the remainder picks the slot, so once the ring is full a new
    // report overwrites the oldest.
    FSndReport& R = GReports[GReportCount % SND_REPORTS_KEPT];
    GReportCount++;
    R.Code = Code;
    R.Severity = Severity;
    std::snprintf(R.Text, sizeof(R.Text), "%s", Text ? Text : "");
}

} // namespace

void SND_fn_vInitErrorSnd(const _SND_tdstInitStruct*) {}

void SND_fn_vDesInitErrorSnd() {}

void SND_fn_vDisplayError(INT lCode, const char* szText)
{
    Keep(lCode, 0, szText);
}

void SND_fn_vDisplayErrorEx(INT lCode, const char* szText, INT lSeverity)
{
    Keep(lCode, lSeverity, szText);
}

void SND_fn_vDisplayErrorf(INT lCode, INT lSeverity, const char* Fmt, ...)
{
    // Text longer than this buffer is cut by vsnprintf, which still terminates it.
    char Text[SND_REPORT_TEXT];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    SND_fn_vDisplayErrorEx(lCode, Text, lSeverity);
}

void _snd_assert(const char* szExpression, const char*, INT)
{
    Keep(SND_REPORT_ASSERT, 0, szExpression);
}

void _snd_assert_message(const char* szExpression, const char*, INT, const char* szMessage)
{
    Keep(SND_REPORT_ASSERT, 0, szMessage && *szMessage ? szMessage : szExpression);
}

INT SndReportCount()
{
    return GReportCount < SND_REPORTS_KEPT ? GReportCount : SND_REPORTS_KEPT;
}

const FSndReport& SndReport(INT Index)
{
    XN_CHECK(Index >= 0 && Index < SndReportCount());
    // After 70 reports 64 are kept, so Index 0 reads slot (70 - 64 + 0) % 64 = 6, the oldest one
    // left.
    return GReports[(GReportCount - SndReportCount() + Index) % SND_REPORTS_KEPT];
}

void SndReportsClear()
{
    GReportCount = 0;
}

bool SndReported(INT Code, const char* Text)
{
    for (INT i = 0; i < SndReportCount(); i++)
    {
        const FSndReport& R = SndReport(i);
        if (R.Code == Code && std::strstr(R.Text, Text ? Text : ""))
            return true;
    }
    return false;
}
