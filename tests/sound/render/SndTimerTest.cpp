/*
 * Checks the sound timers, the random numbers and the fast arctangent against a virtual clock that
 * the tests advance by hand, which makes exact results possible. Times are fixed point, with
 * 65,536 to the second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/Clock.h"
#include "fixtures/MediaTree.h"
#include "sound/core/SndError.h"
#include "sound/render/SndTimer.h"

namespace
{

class SndTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualClock();
        SndReportsClear();
    }
    void TearDown() override { StopVirtualClock(); }
    // The added 0.5 rounds to the nearest tick; without it a product just under a whole number
    // would lose one in the cast.
    static void Seconds(double Value) { ClockVblanks((INT)(Value * (double)CLOCK_VBLANKS_PER_SECOND + 0.5)); }
};

TEST_F(SndTimerTest, PausedTimeIsNotCounted)
{
    const INT Timer = SND_fn_lCreateTimer();
    ASSERT_GT(Timer, 0);
    Seconds(2.5);
    SND_fn_vPauseTimer(Timer);
    Seconds(1.0);
    SND_fn_vPauseTimer(Timer); // the first pause time is kept
    Seconds(2.5);
    // 2.5 x 65,536 = 163,840: the 3.5 seconds after the first pause are left out. Had the second
    // pause moved the mark, this would read 229,376.
    EXPECT_EQ(SND_fn_rGetCurrentTime(Timer), 163840);
    SND_fn_vResumeTimer(Timer);
    EXPECT_EQ(SND_fn_rGetCurrentTime(Timer), 163840);
    Seconds(1.0);
    SND_fn_vResumeTimer(Timer); // running: nothing changes
    EXPECT_EQ(SND_fn_rGetCurrentTime(Timer), 229376);
    SND_fn_vResetTimer(Timer);
    Seconds(0.02);
    // 0.02 x 65,536 = 1,310.72, cut to a whole number.
    EXPECT_EQ(SND_fn_rGetCurrentTime(Timer), 1310);
    SND_fn_vDestroyTimer(Timer);
    EXPECT_EQ(SndReportCount(), 0);
}

TEST_F(SndTimerTest, InvalidTimers)
{
    for (INT Handle : {0, (INT)SND_C_INVALID_VALUE})
    {
        EXPECT_EQ(SND_fn_rGetCurrentTime(Handle), 0);
        SND_fn_vPauseTimer(Handle);
        SND_fn_vResumeTimer(Handle);
        SND_fn_vResetTimer(Handle);
        SND_fn_vDestroyTimer(Handle);
    }
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid timer."));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid Timer handel"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "The timer handel is invalid"));
}

TEST_F(SndTimerTest, RandomNumbers)
{
    // Restarted, the generator seeds from the clock as in a fresh run, and
    // the same clock gives the same numbers again.
    fn_vSndRandRestart();
    Seconds(0.5);
    const DWORD Count = GetCop0Count();
    EXPECT_EQ(fn_iSndGetTime(), (INT)Count);
    // The unsigned arithmetic wraps at 32 bits before the remainder is taken: a count of 1 gives
    // 1,015,568,748 and so 38,388.
    EXPECT_EQ(fn_iSndRand(), (INT)((Count * 1664525u + 1013904223u) % 65535u));
    const std::vector<INT> First = {fn_iSndRand(), fn_iSndRand(), fn_iSndRand()};
    StopVirtualClock();
    StartVirtualClock();
    fn_vSndRandRestart();
    Seconds(0.5);
    ASSERT_EQ(GetCop0Count(), Count);
    // Drops the first number, which was checked on its own above, so that the next three line up
    // with First.
    fn_iSndRand();
    EXPECT_EQ((std::vector<INT>{fn_iSndRand(), fn_iSndRand(), fn_iSndRand()}), First);
    for (INT i = 0; i < 200000; i++)
    {
        const INT Value = fn_iSndRand();
        ASSERT_GE(Value, 0);
        ASSERT_LT(Value, 65535);
    }
    for (INT i = 0; i < 1000; i++)
    {
        const SndReal Value = SND_fn_rGetRandomSnd(10 * 65536);
        ASSERT_GE(Value, 0);
        ASSERT_LT(Value, 10 * 65536);
    }
}

TEST(SndFastAtanTest, WholeDegreesInTurns)
{
    // Angles are cut to whole degrees, then given in turns to four decimals: 0.5 is 26.57 degrees,
    // so 26 / 360 = 0.0722. At -1 the answer is 44 degrees, not 45.
    struct FCase
    {
        FLOAT x, Turns;
    } const Cases[] = {
        {0.0f, 0.0f}, {0.0175f, 0.0028f}, {0.5f, 0.0722f}, {2.0f, 0.175f}, {-1.0f, -0.1222f}, {1e20f, 0.25f},
        {-1e20f, -0.25f}, {0.01f, 0.0f},
    };
    for (const FCase& C : Cases)
        EXPECT_FLOAT_EQ(SND_fn_fFastAtan(C.x), C.Turns) << C.x;
}

} // namespace
