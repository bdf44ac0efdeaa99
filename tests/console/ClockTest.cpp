/*
 * Checks the vertical-blank clock with its interrupt handlers, then the real-time clock. The
 * handlers are plain functions without a context, so they leave their traces in two shared vectors
 * that the fixture empties before each test. The fixture also starts the virtual clock, which
 * moves only when told to, and the tests count on that start to drop earlier handlers and counts.
 * The real clock is put back afterwards.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "console/Rtc.h"
#include "console/host/ClockControl.h"
#include "console/host/RtcHost.h"

namespace
{
std::vector<int> Calls;
std::vector<DWORD> CountsSeen;

// Packs cause and handler into one number: 21 is cause 2 seen by A, 22 the same cause seen by B,
// and 31 is cause 3 seen by A.
int RecordA(int Cause)
{
    Calls.push_back(Cause * 10 + 1);
    return 0;
}

int RecordB(int Cause)
{
    Calls.push_back(Cause * 10 + 2);
    return 0;
}

// Like the core's handler: takes Count and sets it back to 0.
int TakeCount(int)
{
    // With Count set back each time, an entry holds just the cycles since the handler last ran.
    CountsSeen.push_back(GetCop0Count());
    SetCop0Count(0);
    return 0;
}

// A handler that waits on the clock must not re-enter it.
int IdleInside(int)
{
    // Either call would deliver blanks and so run this handler again; 99 must appear once for each
    // blank asked for from outside.
    ClockIdle();
    ClockVblanks(3);
    Calls.push_back(99);
    return 0;
}

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls.clear();
        CountsSeen.clear();
        ClockStart(CLOCK_Virtual);
    }
    void TearDown() override { ClockStart(CLOCK_Real); }
};
} // namespace

TEST_F(ClockTest, VirtualCountAdvancesOneBlankOfCyclesPerBlank)
{
    EXPECT_EQ(ClockGetMode(), CLOCK_Virtual);
    EXPECT_EQ(GetCop0Count(), 0u);
    EXPECT_EQ(GetCop0Count(), 0u); // time stands still between blanks
    ClockVblanks(3);
    EXPECT_EQ(GetCop0Count(), 3u * CLOCK_CYCLES_PER_VBLANK);
    EXPECT_EQ(ClockVblankCount(), 3u);
    // Blanks add to whatever Count holds, not to a total of their own.
    SetCop0Count(5);
    ClockVblanks(1);
    EXPECT_EQ(GetCop0Count(), 5u + CLOCK_CYCLES_PER_VBLANK);
    // Count wraps at 32 bits: 716 blanks are 4,296,000,000 cycles.
    SetCop0Count(0);
    ClockVblanks(716);
    // The cast drops 2^32, leaving 1,032,704. One blank fewer, 4,290,000,000 cycles, would still
    // have fitted.
    EXPECT_EQ(GetCop0Count(), (DWORD)(716ull * CLOCK_CYCLES_PER_VBLANK));
}

TEST_F(ClockTest, HandlersRunForEnabledCausesInOrderAdded)
{
    const int IdA = AddIntcHandler(INTC_VBLANK_S, RecordA, 0);
    const int IdB = AddIntcHandler(INTC_VBLANK_S, RecordB, 0);
    ASSERT_GT(IdA, 0);
    ASSERT_GT(IdB, 0);
    EXPECT_NE(IdA, IdB);
    ASSERT_GT(AddIntcHandler(INTC_VBLANK_E, RecordA, 0), 0);

    ClockVblanks(1); // nothing enabled yet
    EXPECT_TRUE(Calls.empty());

    // The result tells whether the call changed anything: 1 when the cause was off, 0 when it was
    // on already.
    EXPECT_EQ(EnableIntc(INTC_VBLANK_S), 1);
    EXPECT_EQ(EnableIntc(INTC_VBLANK_S), 0);
    ClockVblanks(2);
    EXPECT_EQ(Calls, (std::vector<int>{21, 22, 21, 22}));

    Calls.clear();
    EnableIntc(INTC_VBLANK_E);
    ClockVblanks(1);
    // Within one blank the start cause runs all its handlers before the end cause runs its own.
    EXPECT_EQ(Calls, (std::vector<int>{21, 22, 31}));

    Calls.clear();
    EXPECT_EQ(RemoveIntcHandler(INTC_VBLANK_S, IdA), 0);
    // An id is spent once its handler is removed.
    EXPECT_EQ(RemoveIntcHandler(INTC_VBLANK_S, IdA), -1);
    // The handler for this cause stays installed but no longer runs, so only B's 22 is left below.
    EXPECT_EQ(DisableIntc(INTC_VBLANK_E), 1);
    ClockVblanks(1);
    EXPECT_EQ(Calls, (std::vector<int>{22}));
}

TEST_F(ClockTest, InstallingAHandlerTwiceRunsItOnce)
{
    const int Id = AddIntcHandler(INTC_VBLANK_S, RecordA, 0);
    // The same function on the same cause gets its first id back instead of a second entry.
    EXPECT_EQ(AddIntcHandler(INTC_VBLANK_S, RecordA, 0), Id);
    EnableIntc(INTC_VBLANK_S);
    ClockVblanks(1);
    EXPECT_EQ(Calls, (std::vector<int>{21}));
}

TEST_F(ClockTest, RefusesBadCausesAndAFullList)
{
    // Both sides of the range are tried: one below 0, and 16.
    EXPECT_EQ(AddIntcHandler(-1, RecordA, 0), -1);
    EXPECT_EQ(AddIntcHandler(16, RecordA, 0), -1);
    EXPECT_EQ(AddIntcHandler(INTC_VBLANK_S, nullptr, 0), -1);
    EXPECT_EQ(EnableIntc(16), -1);
    EXPECT_EQ(DisableIntc(-1), -1);

    // Eight different functions are needed, because a repeated one would return its old id and not
    // fill the list. The lambdas return different values, so no two of them are alike.
    int (*const Distinct[])(int) = {RecordA, RecordB, TakeCount, IdleInside,
                                    [](int) { return 0; }, [](int) { return 1; },
                                    [](int) { return 2; }, [](int) { return 3; }};
    for (auto Handler : Distinct)
        EXPECT_GT(AddIntcHandler(5, Handler, 0), 0);
    // The ninth is refused while the eight before it are kept.
    EXPECT_EQ(AddIntcHandler(5, [](int) { return 4; }, 0), -1);
}

TEST_F(ClockTest, HandlerSeesExactlyOneBlankInCount)
{
    AddIntcHandler(INTC_VBLANK_S, TakeCount, 0);
    EnableIntc(INTC_VBLANK_S);
    ClockVblanks(3);
    // Count is advanced before the handler runs, and by one blank at a time even when three are
    // asked for at once.
    EXPECT_EQ(CountsSeen, (std::vector<DWORD>(3, CLOCK_CYCLES_PER_VBLANK)));
    EXPECT_EQ(GetCop0Count(), 0u);
}

TEST_F(ClockTest, IdleMovesTheVirtualClockOneBlank)
{
    // A loop that waits on the virtual clock would never end if idling did not move it.
    ClockIdle();
    ClockIdle();
    EXPECT_EQ(ClockVblankCount(), 2u);
    EXPECT_EQ(GetCop0Count(), 2u * CLOCK_CYCLES_PER_VBLANK);
}

TEST_F(ClockTest, HandlerWaitingOnTheClockDoesNotReenterIt)
{
    AddIntcHandler(INTC_VBLANK_S, IdleInside, 0);
    EnableIntc(INTC_VBLANK_S);
    // Each handler run asks for four more blanks, one by idling and three directly; none of them
    // may count.
    ClockVblanks(2);
    EXPECT_EQ(Calls, (std::vector<int>{99, 99}));
    EXPECT_EQ(ClockVblankCount(), 2u);
}

TEST_F(ClockTest, RealClockDeliversDueBlanksEachWithAtMostOneBlankOfCycles)
{
    ClockStart(CLOCK_Real);
    AddIntcHandler(INTC_VBLANK_S, TakeCount, 0);
    EnableIntc(INTC_VBLANK_S);
    ClockVblanks(5); // only the virtual clock is moved by hand
    EXPECT_TRUE(CountsSeen.empty());

    // A sleep may last longer than asked, so the checks below set lower bounds rather than exact
    // numbers of blanks.
    const timespec Wait{0, 70 * 1000 * 1000};
    nanosleep(&Wait, nullptr);
    const DWORD Count = GetCop0Count(); // delivers the blanks that fell due first
    ASSERT_GE(CountsSeen.size(), 3u);
    // Each blank delivered ran the handler once, even though several fell due together.
    EXPECT_EQ(ClockVblankCount(), CountsSeen.size());
    for (DWORD Seen : CountsSeen)
        EXPECT_LE(Seen, (DWORD)CLOCK_CYCLES_PER_VBLANK);
    // The due blanks have already been taken out, so what remains is part of one blank.
    EXPECT_LT(Count, (DWORD)CLOCK_CYCLES_PER_VBLANK);
    // Nothing was lost: the counts seen plus Count are the time since start.
    QWORD Total = Count;
    for (DWORD Seen : CountsSeen)
        Total += Seen;
    EXPECT_GE(Total, 70ull * CLOCK_CYCLES_PER_SECOND / 1000);
}

namespace
{
// The real-time clock in each of its sources: a set date, the virtual
// clock's fixed date, the host's local time; all in binary-coded decimal.
TEST(RealTimeClock, ReadsTheSetDateTheVirtualDateOrTheHostsLocalTime)
{
    sceCdCLOCK Clock = {};
    EXPECT_EQ(sceCdReadClock(nullptr), 0);

    RtcHostSet(2026, 3, 7, 9, 5, 59);
    ClockStart(CLOCK_Real);
    ASSERT_EQ(sceCdReadClock(&Clock), 1);
    EXPECT_EQ(Clock.stat, 0);
    // Two decimal digits per byte, the century left out: 2026 is stored as 0x26. Read as a plain
    // number, the second 0x59 would be 89, hence BcdToInt.
    EXPECT_EQ(Clock.year, 0x26);
    EXPECT_EQ(Clock.month, 0x03);
    EXPECT_EQ(Clock.day, 0x07);
    EXPECT_EQ(Clock.hour, 0x09);
    EXPECT_EQ(Clock.minute, 0x05);
    EXPECT_EQ(Clock.second, 0x59);
    EXPECT_EQ(BcdToInt(Clock.second), 59);
    // Ends the set date before the other two sources are read.
    RtcHostClear();

    ClockStart(CLOCK_Virtual);
    // Blanks do not move the virtual date: minute and second are still 0 after 500 of them.
    ClockVblanks(500);
    ASSERT_EQ(sceCdReadClock(&Clock), 1);
    EXPECT_EQ(2000 + BcdToInt(Clock.year), RTC_VIRTUAL_YEAR);
    EXPECT_EQ(BcdToInt(Clock.month), RTC_VIRTUAL_MONTH);
    EXPECT_EQ(BcdToInt(Clock.day), RTC_VIRTUAL_DAY);
    EXPECT_EQ(BcdToInt(Clock.hour), RTC_VIRTUAL_HOUR);
    EXPECT_EQ(Clock.minute, 0);
    EXPECT_EQ(Clock.second, 0);

    ClockStart(CLOCK_Real);
    const time_t Now = time(nullptr);
    struct tm Local = {};
    localtime_r(&Now, &Local);
    ASSERT_EQ(sceCdReadClock(&Clock), 1);
    // tm_year counts from 1900 and tm_mon from 0, so March 2026 arrives as 126 and 2 and is
    // compared as 26 and 3.
    EXPECT_EQ(BcdToInt(Clock.year), Local.tm_year - 100);
    EXPECT_EQ(BcdToInt(Clock.month), Local.tm_mon + 1);
    // Only ranges are checked for the time of day, which may move on between the two readings.
    EXPECT_LT(BcdToInt(Clock.hour), 24);
    EXPECT_LT(BcdToInt(Clock.second), 60);
}
} // namespace
