// The profiling timers: their table, what start and stop do, and the map of
// extra timers a map load renews.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/KvTimers.h"

TEST(KvTimers, StartWithTheirLabelsCategoriesAndNoCounts)
{
    stProfileStats Stats;
    EXPECT_EQ(Stats.Lead, 0);
    EXPECT_EQ(Stats.ExtraTimers, nullptr);
    const struct
    {
        INT Slot;
        const char* Label;
        INT Category;
    } Spots[] = {{0, "DynamicLightProjector", 0},   {7, "Add/Remove from hash", 3},
                 {11, "  AttachProjectorCalcMatrix", 0}, {19, "SetupCortonas", 0},
                 {24, "OvixAudio", 4},                {27, "  SendRequestSound", 4},
                 {31, "PathReachable", 5},            {35, "GetKey", 3},
                 {42, "    APawn::UpdateMovementAnimation", 6}, {53, "TickProbe4", 6},
                 {54, "Karma physics", 1}};
    for (const auto& Spot : Spots)
    {
        EXPECT_STREQ(Stats.Timers[Spot.Slot].Name, Spot.Label) << Spot.Slot;
        EXPECT_EQ(Stats.Timers[Spot.Slot].Category, Spot.Category) << Spot.Slot;
    }
    INT PerCategory[7] = {};
    for (const stProfileStatsTimer& Timer : Stats.Timers)
    {
        EXPECT_EQ(Timer.StopCount, 0) << Timer.Name;
        EXPECT_EQ(Timer.Enabled[0], 1) << Timer.Name;
        EXPECT_EQ(Timer.Enabled[1], 1) << Timer.Name;
        EXPECT_EQ(Timer.bRunning, 0) << Timer.Name;
        // Category indexes the seven counters on the next line, so a value out of range has to
        // stop the test here.
        ASSERT_TRUE(Timer.Category >= 0 && Timer.Category < 7);
        PerCategory[Timer.Category]++;
    }
    // Rendering 22, Karma 1, queries 6, sound 7, reachability 1, ticks 18.
    const INT Expected[7] = {22, 1, 0, 6, 7, 1, 18};
    for (INT c = 0; c < 7; c++)
        EXPECT_EQ(PerCategory[c], Expected[c]) << c;
}

TEST(KvTimers, StopCountsAndAMapLoadRenewsOnlyTheExtraTimers)
{
    stProfileStats Stats;
    stProfileStatsTimer& Timer = Stats[KVPROF_BoxLeaves];
    Timer.start();
    // Starting counts nothing. The count goes up with each stop, and the second stop below counts
    // although no new start came before it.
    EXPECT_EQ(Timer.StopCount, 0);
    Timer.stop();
    Timer.stop();
    EXPECT_EQ(Timer.StopCount, 2);
    {
        // The scope stops the timer when the block ends, so the count is 1 without a call to stop.
        FKvTimerScope Scope(Stats[KVPROF_ActorTick]);
    }
    EXPECT_EQ(Stats[KVPROF_ActorTick].StopCount, 1);

    // The first load makes the map, each later one an empty new one.
    Stats.Init();
    ASSERT_TRUE(Stats.ExtraTimers);
    // One entry goes in, so that the empty map found after the next loads proves it was renewed.
    Stats.ExtraTimers->Set(3, new stUnknownTimer());
    Stats.Init();
    Stats.Init();
    ASSERT_TRUE(Stats.ExtraTimers);
    EXPECT_EQ(Stats.ExtraTimers->Num(), 0);
    EXPECT_EQ(Stats.ExtraTimers->BucketCount, 8);
    // The fixed timers are left alone: both stops from above are still counted after three loads.
    EXPECT_EQ(Timer.StopCount, 2);
}
