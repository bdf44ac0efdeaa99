/*
 * Checks the platform layer's clock, its fixed answers and stubs, and the conversion of ASCII to
 * Shift-JIS. Time is the sum of GCycAcc, to which the blank handler adds, and the cycles still in
 * the Count register. The fixture uses a virtual clock that moves by whole blanks, so times can be
 * compared exactly. The order of setup matters: start the clock, install the handler, then call
 * appPlatformInit, which enables the cause.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "console/host/ClockControl.h"
#include "core/XnPSX2.h"
#include "core/XnString.h"

namespace
{
// Runs on through the whole program and is not reset, so tests must compare differences.
INT GBlanksSeen = 0;
void CountBlank()
{
    GBlanksSeen++;
}

// The program entry's clock: the core's handler on the blank, the cause
// enabled by the platform's start, time under test control.
class PlatformClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClockStart(CLOCK_Virtual);
        GCycAcc = 0;
        AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
        appPlatformInit();
        GBlankCallback = CountBlank;
    }
    void TearDown() override
    {
        ClockStart(CLOCK_Real);
        GCycAcc = 0;
        GBlankCallback = nullptr;
    }
};
} // namespace

TEST_F(PlatformClockTest, BlanksAdvanceSecondsByAFiftiethEach)
{
    EXPECT_EQ(appSeconds(), 0.0);
    EXPECT_EQ(appCycles(), 0u);
    const INT FramesBefore = GBlanksSeen;
    for (INT N : {1, 7, 50, 1000})
    {
        // Starting over gives each round a clock at zero, after which handler and cause are set up
        // again. The callback is not, yet it must see the blanks of all rounds.
        ClockStart(CLOCK_Virtual);
        AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
        appPlatformInit();
        GCycAcc = 0;
        ClockVblanks(N);
        // A blank is 6000000 cycles and a fiftieth of a second, so 7 blanks give 42000000 cycles
        // and 0.14 seconds.
        EXPECT_EQ(appSeconds(), N / 50.0) << N;
        EXPECT_EQ(GCycAcc, (QWORD)N * 6000000u) << N; // the handler moved Count over
        EXPECT_EQ(GetCop0Count(), 0u);
    }
    EXPECT_EQ(GBlanksSeen - FramesBefore, 1 + 7 + 50 + 1000); // the installed callback saw each blank
}

TEST_F(PlatformClockTest, CyclesAreTheLow32BitsOfTheCount)
{
    ClockVblanks(716); // 4,296,000,000 cycles
    // The count has passed 2^32 = 4294967296, so the low 32 bits are 1032704.
    EXPECT_EQ(appCycles(), (DWORD)(716ull * 6000000u));
    // The part still in Count counts too.
    DisableIntc(INTC_VBLANK_S);
    // With the cause off the handler does not run, and 12000000 cycles stay in Count. Both
    // functions must add them to GCycAcc.
    ClockVblanks(2);
    EXPECT_EQ(appCycles(), (DWORD)(718ull * 6000000u));
    EXPECT_EQ(appSeconds(), 718 / 50.0);
}

TEST_F(PlatformClockTest, SecondsKeepFrameResolutionAfterALongRun)
{
    // 2592000 seconds, computed in 64 bits. A FLOAT of that size moves in steps of 0.25, so it
    // would lose the 0.02 of a single blank.
    GCycAcc = 30ull * 24 * 3600 * CLOCK_CYCLES_PER_SECOND; // thirty days
    const DOUBLE Before = appSeconds();
    ClockVblanks(1);
    EXPECT_NEAR(appSeconds() - Before, 0.02, 1e-9);
}

TEST_F(PlatformClockTest, SleepWaitsAtLeastTheTimeGiven)
{
    // Zero and negative times return at once, without waiting for a blank.
    appSleep(0.0f);
    EXPECT_EQ(ClockVblankCount(), 0u);
    appSleep(-1.0f);
    EXPECT_EQ(ClockVblankCount(), 0u);
    appSleep(0.5f);
    EXPECT_EQ(ClockVblankCount(), 25u);
    appSleep(0.01f); // less than a blank still waits for one
    EXPECT_EQ(ClockVblankCount(), 26u);
}

TEST(Platform, RealClockNeverGoesBack)
{
    ClockStart(CLOCK_Real);
    GCycAcc = 0;
    AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
    appPlatformInit();
    DOUBLE Last = appSeconds();
    const DOUBLE Start = Last;
    // At 50 blanks a second this loop spans at least two. A reading taken while the handler moves
    // Count into GCycAcc could miss those cycles and seem to go back.
    while (Last - Start < 0.05)
    {
        const DOUBLE Now = appSeconds();
        ASSERT_GE(Now, Last);
        Last = Now;
    }
    appSleep(0.03f);
    EXPECT_GE(appSeconds() - Last, 0.03);
    // This test runs outside the fixture, so it has to reset the clock and the count itself.
    ClockStart(CLOCK_Real);
    GCycAcc = 0;
}

TEST(Platform, IdentityAndStubs)
{
    std::strcpy(GModule, "psx2game");
    EXPECT_STREQ(appPackage(), "psx2game");
    EXPECT_STREQ(appUserName(), "User");
    EXPECT_STREQ(appComputerName(), "Computer");
    EXPECT_STREQ(appBaseDir(), "");
    EXPECT_NE(appGetDllHandle("anything"), nullptr);

    // The values differ so that the check shows each of the eight arguments left untouched.
    INT T[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    appSystemTime(T[0], T[1], T[2], T[3], T[4], T[5], T[6], T[7]);
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(T[i], i + 1);

    FString Error("kept");
    appLaunchURL("http://example", "", &Error);
    EXPECT_STREQ(*Error, "kept");

    GIsRequestingExit = 0;
    appRequestExit(0);
    // The request only sets the flag and returns. The flag is cleared afterwards so that no later
    // code sees it.
    EXPECT_EQ(GIsRequestingExit, 1u);
    GIsRequestingExit = 0;
}

TEST(Platform, Ascii2SjisMapsEveryPrintableCharacterToItsOwnCode)
{
    // Letters and digits lie in unbroken runs: 'A' is 0x8260 and 'Z', 25 further on, 0x8279.
    // Punctuation follows no such order and is checked by single cases.
    const struct
    {
        unsigned char C;
        _WORD Code;
    } Cases[] = {
        {'A', 0x8260}, {'Z', 0x8279}, {'a', 0x8281}, {'z', 0x829A}, {'0', 0x824F}, {'9', 0x8258},
        {'\\', 0x818F}, {' ', 0x8140}, {'~', 0x8150}, {'@', 0x8197}, {'/', 0x815E}, {':', 0x8146},
        {'[', 0x816D}, {'`', 0x8165}, {'{', 0x816F}, {'"', 0x8168}, {'?', 0x8148}, {'_', 0x8151},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(appAscii2Sjis(Case.C), Case.Code) << Case.C;

    ::testing::internal::CaptureStdout();
    std::set<_WORD> Codes;
    for (int C = 0x20; C < 0x7F; C++)
        Codes.insert(appAscii2Sjis((unsigned char)C));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // 0x20 to 0x7E makes 95 characters. As a set drops duplicates, 95 codes mean that no two
    // characters share one, and 0 stays free to mark an invalid character.
    EXPECT_EQ(Codes.size(), 95u);
    EXPECT_EQ(Codes.count(0), 0u);
}

TEST(Platform, Ascii2SjisReportsInvalidCharacters)
{
    // Takes the neighbours of the printable range and both ends of the byte. Values from 0x80 up
    // must print as 0x80 and 0xff, without sign extension.
    for (int C : {0x7F, 0x00, 0x1F, 0x80, 0xFF})
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(appAscii2Sjis((unsigned char)C), 0);
        char Expected[32];
        std::snprintf(Expected, sizeof(Expected), "bad ASCII code 0x%x\n", C);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), Expected);
    }
}

TEST(Platform, AsciiString2SjisGivesLeadBytesFirstAndStaysInItsBuffer)
{
    _WORD Dst[8];
    std::memset(Dst, 0xAB, sizeof(Dst));
    // 'A' is 0x8260 but is stored as 0x6082, so that on a little-endian machine the lead byte 0x82
    // comes first in memory.
    appAsciiString2Sjis((const unsigned char*)"A9\\", Dst, 8);
    const BYTE Expected[] = {0x82, 0x60, 0x82, 0x58, 0x81, 0x8F, 0, 0};
    BYTE Bytes[8];
    for (int i = 0; i < 4; i++)
    {
        Bytes[i * 2] = (BYTE)(Dst[i] & 0xFF); // as the element lies in memory
        Bytes[i * 2 + 1] = (BYTE)(Dst[i] >> 8);
    }
    EXPECT_EQ(std::memcmp(Bytes, Expected, 8), 0);
    EXPECT_EQ(Dst[4], 0xABAB);

    // Cut to the buffer, always terminated.
    std::memset(Dst, 0xAB, sizeof(Dst));
    // The size counts elements and includes the terminator, so 4 leaves room for three characters.
    appAsciiString2Sjis((const unsigned char*)"ABCDEFGHIJ", Dst, 4);
    EXPECT_EQ(Dst[0], 0x6082);
    EXPECT_EQ(Dst[2], 0x6282);
    EXPECT_EQ(Dst[3], 0);
    EXPECT_EQ(Dst[4], 0xABAB);
    // With size 0 not even a terminator is written, so Dst[0] keeps its value.
    appAsciiString2Sjis((const unsigned char*)"A", Dst, 0);
    EXPECT_EQ(Dst[0], 0x6082);

    // An invalid character leaves a zero and the rest goes on.
    ::testing::internal::CaptureStdout();
    appAsciiString2Sjis((const unsigned char*)"A\tB", Dst, 8);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "bad ASCII code 0x9\n");
    EXPECT_EQ(Dst[0], 0x6082);
    // This zero looks like a terminator, so a reader that stops at the first zero sees only the
    // 'A'. The real end is at Dst[3].
    EXPECT_EQ(Dst[1], 0);
    EXPECT_EQ(Dst[2], 0x6182);
    EXPECT_EQ(Dst[3], 0);
}
