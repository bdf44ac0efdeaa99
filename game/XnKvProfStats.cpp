/*
 * Adds up the cycles and the runs between each Start and its Stop.
 */
#include "game/XnKvProfStats.h"

#include "core/XnPSX2.h"
#include "core/XnStandIns.h"

stProfileStats stKvProfStats;

void stProfileStatsTimer::Start()
{
    StartCycles = appCycles();
}

void stProfileStatsTimer::Stop()
{
    // The DWORD cast keeps the difference right when the counter wraps once.
    Cycles += (DWORD)(appCycles() - StartCycles);
    Runs++;
}

void stProfileStats::Init()
{
    RecordStandInCall("stProfileStats::Init", nullptr);
}
