// The main loop: frame times and rates, the thirtieth frame after a load,
// travel, and the end of a recording run.
#include <gtest/gtest.h>

#include <string>

#include "ProgramTestSupport.h"
#include "console/Clock.h"
#include "core/XnFile.h"
#include "core/XnPSX2.h"
#include "engine/XnGame.h"
#include "platform/FFileManagerLinear.h"
#include "platform/PSX2Main.h"
#include "program/LevelChange.h"
#include "program/MainLoop.h"
#include "tests/fixtures/HostTree.h"

namespace
{
enum { MAX_TICKS = 64 };

// What each tick saw.
struct FTickSeen
{
    INT Ticks;
    INT StopAt; // the tick that asks to exit
    INT FrameRate[MAX_TICKS + 1];
    FLOAT Measured[MAX_TICKS + 1];
    UBOOL LinearClosed[MAX_TICKS + 1];
    INT LoadAt; // the tick that loads a map (loop_count 0)
    DWORD CyclesPerTick;
    INT TravelAt;
};
FTickSeen GTick;

void RecordTick(UProgramTestEngine* Engine, FLOAT)
{
    const INT T = Engine->Ticks;
    if (T <= MAX_TICKS)
    {
        GTick.FrameRate[T] = gFrameRate;
        GTick.Measured[T] = Engine->MeasuredTickRate;
        GTick.LinearClosed[T] = GLinearClosed;
    }
    GTick.Ticks = T;
    if (GTick.CyclesPerTick)
        SetCop0Count(GetCop0Count() + GTick.CyclesPerTick);
    if (T == GTick.LoadAt)
        loop_count = 0;
    if (T == GTick.TravelAt)
        g_bRequestedTravel = 1;
    if (T == GTick.StopAt)
        appRequestExit(0);
}

// Runs the loop on a test engine until the tick StopAt.
UProgramTestEngine* RunLoop(INT StopAt)
{
    GTick.StopAt = StopAt;
    UProgramTestEngine::OnTick = RecordTick;
    UProgramTestEngine* Engine = MakeTestEngine();
    MainLoop(Engine);
    return Engine;
}

void StartLoopTest()
{
    EnterRestartPoint();
    StartCore();
    GTick = {};
}
} // namespace

// A frame of 20 ms (one vertical blank) gives 50 frames a second, one of
// 16.9 ms 59; a zero frame time gives 0.
TEST(MainLoop, FrameRateIsTheReciprocalOfTheFrameTime)
{
    const struct
    {
        const char* What;
        bool WaitBlank;
        DWORD Cycles;
        INT Rate;
    } Cases[] = {{"20 ms", true, 0, 50}, {"16.9 ms", false, 5070000, 59}, {"0 ms", false, 0, 0}};
    for (const auto& C : Cases)
    {
        static DWORD Cycles;
        static bool WaitBlank;
        static INT Rate;
        Cycles = C.Cycles;
        WaitBlank = C.WaitBlank;
        Rate = C.Rate;
        FProgramRoot Root;
        RunProgram(Root, "-map=menu", [] {
            StartLoopTest();
            if (!WaitBlank)
                GMainLoopWait = nullptr;
            GTick.CyclesPerTick = Cycles;
            RunLoop(3);
            EXPECT_EQ(GTick.Ticks, 3);
            EXPECT_EQ(GTick.FrameRate[2], Rate);
            EXPECT_EQ(GTick.FrameRate[3], Rate);
            EXPECT_EQ(GIsRunning, 0u);
        }, "Final Free Mem before entering Main Loop\nFREE MEM: [0-9]+\n");
    }
}

// The engine's measured rate changes only once more than a second of
// frames has passed: at the 52nd frame of 20 ms, seen by the 53rd tick.
TEST(MainLoop, MeasuredRateChangesOnlyAfterMoreThanASecond)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        StartLoopTest();
        RunLoop(60);
        for (INT T = 2; T <= 52; T++)
            EXPECT_EQ(GTick.Measured[T], GTick.Measured[1]) << T;
        EXPECT_NEAR(GTick.Measured[53], 52 / 1.02, 0.01);
    });
}

// The heap report and the linear file's close come at the thirtieth pass
// after a load, not since the loop started.
TEST(MainLoop, TheThirtiethPassAfterALoadClosesTheLinearFile)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        StartLoopTest();
        FFileManagerLinear Linear(GFileManager, "psx2game.omd", "testmap.lin");
        g_pFileManagerLinear = &Linear;
        GLinearLoad = 1;
        GTick.LoadAt = 10;
        RunLoop(45);
        g_pFileManagerLinear = nullptr;
        for (INT T = 1; T < 40; T++)
            EXPECT_EQ(GTick.LinearClosed[T], 0u) << T;
        EXPECT_EQ(GTick.LinearClosed[40], 1u);
        EXPECT_EQ(*Linear.LinearName, FString());
    }, "FREE MEM: [0-9]+\ntotal free mem: [0-9]+\nLinear file testmap\\.lin closed\\.\n");
}

// A travel leaves the loop at once, in the first pass too: the linear file
// is closed and the engine flushed; an exit is not asked for.
TEST(MainLoop, ATravelInTheFirstPassClosesTheLinearFileAndFlushes)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        StartLoopTest();
        GLinearLoad = 1;
        GTick.TravelAt = 1;
        UProgramTestEngine* Engine = RunLoop(10);
        EXPECT_EQ(Engine->Ticks, 1);
        EXPECT_EQ(Engine->Flushes, 1);
        EXPECT_EQ(GLinearClosed, 1u);
        EXPECT_EQ(GIsRunning, 0u);
        EXPECT_EQ(GIsRequestingExit, 0u);
    }, "Linear file  closed\\.\n");
}

// A recording run ends at its thirtieth pass with the object lists written
// to the development host.
TEST(MainLoop, ARecordingRunEndsAtTheThirtiethPassWithAMemoryDump)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        StartLoopTest();
        GLinearSave = 1;
        appStrcpy(GLinearURL, "testmap");
        UProgramTestEngine* Engine = RunLoop(100);
        EXPECT_EQ(Engine->Ticks, 29);
        EXPECT_EQ(GIsRequestingExit, 1u);
        EXPECT_EQ(GIsRunning, 0u);
    });
    std::string Expected;
    for (const char* Command : {"obj list", "obj list class=actor", "obj list class=StaticMesh",
                                "obj list class=SkeletalMesh", "obj list class=Texture"})
        Expected += std::string("\r\n\r\nran ") + Command + "\r\n";
    Expected += "\r\n\r\n";
    EXPECT_EQ(ReadFile(fs::path(Root.Path) / "testmap_mem.txt"), Expected);
}
