// Calls into code that is not built yet. Each stand-in records its name,
// the object it was called for and the time delta it was given, in a fixed
// ring (no heap), so that a frame's requests stay visible.
#pragma once

#include "core/XnPSX2.h"

class UObject;

// Stops the program naming a native or operation whose body belongs to code
// not built yet; never returns.
[[noreturn]] void appNotBuiltYet(const char* What);

struct FStandInCall
{
    const char* What;
    const UObject* Who;
    FLOAT Delta;
};

enum { STANDIN_CALLS = 256 };
// The most recent calls; entry i of GStandInCallCount calls is at
// i % STANDIN_CALLS.
extern FStandInCall GStandInCalls[STANDIN_CALLS];
extern INT GStandInCallCount;

void RecordStandInCall(const char* What, const UObject* Who, FLOAT Delta = 0.0f);
void ClearStandInCalls();
// How many of the kept calls have that name (and that object, unless null).
INT CountStandInCalls(const char* What, const UObject* Who = nullptr);
// The delta of the latest kept call of that name and object; -1 when none.
FLOAT LastStandInDelta(const char* What, const UObject* Who = nullptr);
