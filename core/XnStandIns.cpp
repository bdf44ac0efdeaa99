/*
 * Stops the program at unbuilt operations, and keeps the latest recorded calls in a ring that the
 * two queries scan by name and optional object.
 */
#include "core/XnStandIns.h"

#include <cstring>

#include "core/XnAnsi.h"

void appNotBuiltYet(const char* What)
{
    appErrorf("%s: not built yet", What);
}

FStandInCall GStandInCalls[STANDIN_CALLS];
INT GStandInCallCount = 0;

void RecordStandInCall(const char* What, const UObject* Who, FLOAT Delta)
{
    // Only the pointer to the name is stored, so the text must outlive the entry.
    GStandInCalls[(DWORD)GStandInCallCount % STANDIN_CALLS] = {What, Who, Delta};
    // Wraps rather than overflowing in a long run.
    GStandInCallCount = (INT)(((DWORD)GStandInCallCount + 1) & 0x3FFFFFFF);
}

void ClearStandInCalls()
{
    // Old entries stay in the ring but are no longer visited.
    GStandInCallCount = 0;
}

namespace
{
template <class F>
void ForEachKept(F&& Visit)
{
    // After 300 calls, 256 are kept: calls 44 to 299, oldest first.
    const INT Kept = GStandInCallCount < STANDIN_CALLS ? GStandInCallCount : STANDIN_CALLS;
    for (INT i = GStandInCallCount - Kept; i < GStandInCallCount; i++)
        Visit(GStandInCalls[i % STANDIN_CALLS]);
}
} // namespace

INT CountStandInCalls(const char* What, const UObject* Who)
{
    INT Count = 0;
    ForEachKept([&](const FStandInCall& Call) {
        if (strcmp(Call.What, What) == 0 && (!Who || Call.Who == Who))
            Count++;
    });
    return Count;
}

FLOAT LastStandInDelta(const char* What, const UObject* Who)
{
    FLOAT Delta = -1.0f;
    ForEachKept([&](const FStandInCall& Call) {
        // Later matches overwrite earlier ones, leaving the newest.
        if (strcmp(Call.What, What) == 0 && (!Who || Call.Who == Who))
            Delta = Call.Delta;
    });
    return Delta;
}
