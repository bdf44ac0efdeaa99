// The restart point and the soft restart: the globals go back to their
// start-up values, the kept ones and the console carry on, nothing of the
// host leaks across.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <cstring>

#include "ProgramTestSupport.h"
#include "console/Addr32.h"
#include "console/Pad.h"
#include "console/host/ClockControl.h"
#include "console/host/DevConsoleHost.h"
#include "console/host/PadHost.h"
#include "console/HostFileIo.h"
#include "console/IopMemory.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/IopMemoryControl.h"
#include "core/XnClass.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "program/ClassList.h"
#include "program/LevelChange.h"
#include "program/Startup.h"

namespace
{
// What a case saw, kept in the test's own globals across restarts.
struct FSeen
{
    INT LoopCount;
    INT DemoMovieID;
    UBOOL WantLoadItems;
    UBOOL RequestingExit;
    UBOOL ObjectsUp;
    char CmdLine[64];
    QWORD Vblanks[2];
    DOUBLE Seconds[2];
    BYTE IopByte;
    INT OpenFiles;
    INT Payload[3];
    INT MemFileSize;
    size_t HostHeap[2];
    INT HostFds[2];
    INT StandInFiles[2];
};
FSeen GSeen;

INT CountHostFds()
{
    INT Count = 0;
    if (DIR* Dir = opendir("/proc/self/fd"))
    {
        while (readdir(Dir))
            Count++;
        closedir(Dir);
    }
    return Count;
}

// What a level leaves behind: a host file open, an in-memory file being
// written (its zlib stream started), blocks on the engine heap.
void LeaveALevelBehind()
{
    sceOpen("host0:left-open.txt", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
    FArchive* Writer = FMemFileManagerPSX2::Get()->CreateFileWriter("", 0, nullptr);
    static BYTE Bytes[MEMFILE_BLOCK_SIZE + 100];
    Writer->Serialize(Bytes, sizeof(Bytes));
    for (INT i = 0; i < 100; i++)
        appMalloc(1000, "Level");
}
} // namespace

TEST(SoftRestart, RestoresTheLevelsGlobalsAndKeepsTheKeptOnes)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu -loadgvs", [] {
        EnterRestartPoint();
        StartCore();
        // The level changes plain and kept globals, and the IOP's memory.
        loop_count = 77;
        GIsRequestingExit = 1;
        GDemoMovieID = 2;
        TArray<BYTE> Payload;
        for (BYTE B : {7, 8, 9})
            Payload.AddItem(B);
        SaveRestartInfo(&Payload);
        appStrcpy(GCmdLine, "-map=next -loadgvs");
        const DWORD Iop = sceSifAllocIopHeap(16);
        IopMemoryWrite(Iop, "\x5A", 1);
        FArchive* Mem = FMemFileManagerPSX2::Get()->CreateFileWriter("", 0, nullptr);
        Mem->Serialize(Payload.GetData(), 3);
        delete Mem;
        GSeen.Vblanks[0] = ClockVblankCount();
        GSeen.Seconds[0] = appSeconds();

        RestartLevel();
        GSeen.LoopCount = loop_count;
        GSeen.RequestingExit = GIsRequestingExit;
        GSeen.DemoMovieID = GDemoMovieID;
        GSeen.WantLoadItems = GWantLoadItems;
        GSeen.ObjectsUp = UObject::GetInitialized();
        appStrncpy(GSeen.CmdLine, GCmdLine, sizeof(GSeen.CmdLine));
        GSeen.Vblanks[1] = ClockVblankCount();
        GSeen.Seconds[1] = appSeconds();
        IopMemoryRead(Iop, &GSeen.IopByte, 1);
        GSeen.MemFileSize = FMemFileManagerPSX2::Get()->FileSize("");

        // The next pass starts the core again and reads the travel data.
        StartCore();
        TArray<BYTE> Back;
        LoadRestartInfo(&Back);
        ASSERT_EQ(Back.Num(), 3);
        EXPECT_EQ(Back(0) + Back(1) + Back(2), 24);
        EXPECT_EQ(GSeen.LoopCount, 0);
        EXPECT_EQ(GSeen.RequestingExit, 0u);
        EXPECT_FALSE(GSeen.ObjectsUp);
        EXPECT_EQ(GSeen.DemoMovieID, 2);
        EXPECT_EQ(GSeen.WantLoadItems, 1u);
        EXPECT_STREQ(GSeen.CmdLine, "-map=next -loadgvs");
        // Two blanks of the level's clean-up; the clock runs on.
        EXPECT_EQ(GSeen.Vblanks[1], GSeen.Vblanks[0] + 2);
        EXPECT_GT(GSeen.Seconds[1], GSeen.Seconds[0]);
        EXPECT_EQ(GSeen.IopByte, 0x5A);
        EXPECT_EQ(GSeen.MemFileSize, 3);
    }, "can't open GVSOFF.DAT.\n");
}

// The host heap is compared from the second restart on: the first two fill
// the C library's caches of freed blocks, which count as in use.
TEST(SoftRestart, TenRestartsLeaveHostFilesAndHeapAsOneDid)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        EnterRestartPoint();
        for (INT Pass = 1; Pass <= 10; Pass++)
        {
            StartCore();
            LeaveALevelBehind();
            RestartLevel();
            if (Pass == 2 || Pass == 10)
            {
                const INT At = Pass == 2 ? 0 : 1;
                GSeen.HostHeap[At] = mallinfo2().uordblks;
                GSeen.HostFds[At] = CountHostFds();
                GSeen.StandInFiles[At] = HostFileIoOpenCount();
            }
        }
        EXPECT_EQ(GSeen.HostHeap[1], GSeen.HostHeap[0]);
        EXPECT_EQ(GSeen.HostFds[1], GSeen.HostFds[0]);
        EXPECT_EQ(GSeen.StandInFiles[0], 0);
        EXPECT_EQ(GSeen.StandInFiles[1], 0);
    });
}

// The log device lives in the host entry's frame, outside the restored
// globals: the splash of every pass reuses its console, so ten level
// changes leave one console open (the stand-in has four).
TEST(SoftRestart, TenSplashesLeaveOneConsoleOpen)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        static FOutputDevicePSX2Log Log;
        DevConsHostReset();
        EnterRestartPoint();
        for (INT Pass = 0; Pass < 10; Pass++)
        {
            StartCore();
            ShowSplash(Log, *GFileManager, "Raw\\menu_pal.raw");
            RestartLevel();
        }
        DWORD X, Y, Columns, Rows;
        INT Open = 0;
        for (INT Console = 1; Console <= 4; Console++)
            Open += DevConsHostGeometry(Console, X, Y, Columns, Rows);
        EXPECT_EQ(Open, 1);
    }, "Displaying splash Raw.menu_pal.raw: 0");
}

// A global the restart restores must not hold an engine heap block when the
// snapshot is taken: after the heap's reset it would point at whatever comes
// there next.
TEST(SoftRestart, ASnapshotHoldingAHeapBlockIsFatal)
{
    FProgramRoot Root;
    DieInProgram(Root, "-map=menu", [] {
        g_pFileManagerLinear = (FFileManagerLinear*)appMalloc(64, "Test");
        EnterRestartPoint();
    }, "1 restored global\\(s\\) point into the engine heap at the restart point: g_pFileManagerLinear");
}

// The pads are the console's: what is plugged in and held carries over a
// restart, and the pad library opens its ports again after it.
TEST(SoftRestart, PadsCarryOver)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        alignas(64) static BYTE Dma[SCE_PAD_DMA_SIZE];
        EnterRestartPoint();
        PadHostPlug(0, 0);
        PadHostPress(0, 0, PAD_Cross);
        scePadInit(0);
        ASSERT_EQ(scePadPortOpen(0, 0, PtrToAddr32(Dma)), 1);
        RestartLevel();
        scePadInit(0);
        ASSERT_EQ(scePadPortOpen(0, 0, PtrToAddr32(Dma)), 1);
        BYTE Data[SCE_PAD_READ_SIZE];
        ASSERT_EQ(scePadRead(0, 0, Data), SCE_PAD_READ_SIZE);
        EXPECT_EQ(Data[3], 0xBF);
    });
}

TEST(SoftRestart, EveryListedClassRegistersOncePerPass)
{
    FProgramRoot Root;
    RunProgram(Root, "-map=menu", [] {
        // Each pass registers the list after the core's own classes; the
        // records of the last pass went with the heap, so every class
        // registers again, once.
        for (INT Pass = 0; Pass < 2; Pass++)
        {
            EnterRestartPoint();
            RegisterNativeClasses();
            StartCore();
            for (const FNativeClassEntry& Entry : GNativeClassList)
            {
                if (!Entry.Register)
                    continue;
                INT Records = 0;
                for (UObject* Object : UObject::GObjObjects)
                    Records += Object && Object->IsA(UClass::StaticClass()) &&
                               !appStrcmp(Object->GetName(), Entry.Name + 1);
                EXPECT_EQ(Records, 1) << Entry.Name << " in pass " << Pass;
            }
            EndPass();
        }
    });
}
