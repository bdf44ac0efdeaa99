// The game's named profiling timers: they only measure and never change
// behaviour.
#pragma once

#include "core/XnAnsi.h"

class stProfileStatsTimer
{
public:
    explicit stProfileStatsTimer(const char* InName) : Name(InName) {}
    void Start();
    void Stop();
    const char* Name;
    QWORD Cycles = 0;
    INT Runs = 0;

private:
    DWORD StartCycles = 0;
};

// The timers of the global block, one per statistic.
struct stProfileStats
{
    stProfileStatsTimer BoxLeaves{"BoxLeaves"};
    stProfileStatsTimer AIHearCheck{"AIHearCheck"};
    stProfileStatsTimer PathReachable{"PathReachable"};
    stProfileStatsTimer ActorPhysics{"  AActor::performPhysics"};
    stProfileStatsTimer MoverPhysics{"  AMover::performPhysics"};
    stProfileStatsTimer PawnPhysics{"  APawn::performPhysics"};

    // Resets every timer; recorded until the timers land.
    void Init();
};
extern stProfileStats stKvProfStats;
