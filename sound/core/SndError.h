// Error and assertion hooks of the sound engine. They show nothing in this
// build and every caller carries on with its fallback; each report is kept
// (code, text, severity) in a small ring so that tests can see what the
// engine said.
#pragma once

#include "core/XnAnsi.h"
#include "sound/core/SndTypes.h"

struct _SND_tdstInitStruct;

void SND_fn_vInitErrorSnd(const _SND_tdstInitStruct* pInit = nullptr);
void SND_fn_vDesInitErrorSnd();
void SND_fn_vDisplayError(INT lCode, const char* szText);
void SND_fn_vDisplayErrorEx(INT lCode, const char* szText, INT lSeverity);
void _snd_assert(const char* szExpression, const char* szFile, INT lLine);
void _snd_assert_message(const char* szExpression, const char* szFile, INT lLine, const char* szMessage);

// The same with a printf-style text.
void SND_fn_vDisplayErrorf(INT lCode, INT lSeverity, const char* Fmt, ...) XN_PRINTF(3, 4);

#define SND_ASSERT(Expr) ((Expr) ? (void)0 : _snd_assert(#Expr, __FILE__, __LINE__))
#define SND_ASSERT_MSG(Expr, Message) ((Expr) ? (void)0 : _snd_assert_message(#Expr, __FILE__, __LINE__, Message))

/*-----------------------------------------------------------------------------
	What was reported, for tests.
-----------------------------------------------------------------------------*/

enum
{
    SND_REPORT_TEXT = 1024,
    SND_REPORTS_KEPT = 64,
    // The code of an assertion, which has none of its own.
    SND_REPORT_ASSERT = -1000,
};

struct FSndReport
{
    INT Code;     // SND_REPORT_ASSERT for assertions
    INT Severity; // 0 when none was given
    char Text[SND_REPORT_TEXT]; // the text, or the assertion's message (its expression when none)
};

// Reports kept since the last clear: the latest SND_REPORTS_KEPT.
INT SndReportCount();
// Report Index of the kept ones, oldest first.
const FSndReport& SndReport(INT Index);
void SndReportsClear();
// Whether a kept report has that code and its text contains Text.
bool SndReported(INT Code, const char* Text = "");
