#include "program/MainLoop.h"

#include <cstdio>

#include "console/Clock.h"
#include "console/Gs.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/SmallMalloc.h"
#include "core/XnPSX2.h"
#include "core/ps2malloc.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/PSX2Main.h"
#include "program/PSX2Movie.h"

namespace
{
void WaitVblank()
{
    sceGsSyncV(0);
}

// Now, in seconds as 32.32 fixed point, straight from the 64-bit cycle count.
QWORD PlatformTime()
{
    const QWORD Cycles = appCycles64();
    return (Cycles / CLOCK_CYCLES_PER_SECOND << 32) + (Cycles % CLOCK_CYCLES_PER_SECOND << 32) / CLOCK_CYCLES_PER_SECOND;
}

const QWORD ONE_SECOND = (QWORD)1 << 32;

DOUBLE ToSeconds(QWORD Fixed)
{
    return (DOUBLE)Fixed / (DOUBLE)ONE_SECOND;
}

UViewport* FirstViewport(UEngine* Engine)
{
    return Engine->Client && Engine->Client->Viewports.Num() > 0 ? Engine->Client->Viewports(0) : nullptr;
}

// The heap's report of the thirtieth frame.
void ReportHeap()
{
    GMalloc->DumpAllocs(0);
    dlmalloc_stats();
    malloc_stats_fixed();
    const int Free = GetMemFree(0);
    std::printf("total free mem: %d\n", Free);
}

// The memory dump that ends a recording run: the object lists, through the
// first viewport, into "host0:" + the map name + "_mem.txt".
void DumpMemory(UEngine* Engine)
{
    static const char* const Commands[] = {
        "obj list", "obj list class=actor", "obj list class=StaticMesh", "obj list class=SkeletalMesh",
        "obj list class=Texture",
    };
    char Name[LINEAR_URL_SIZE + 16];
    appSnprintf(Name, (INT)sizeof(Name), "host0:%s_mem.txt", GLinearURL);
    FPSX2HostOutput Dump(Name, 65536);
    GIsRunning = 0;
    FOutputDevice* Log = GLog;
    GLog = &Dump;
    GMalloc->DumpAllocs(0);
    UViewport* Viewport = FirstViewport(Engine);
    // Each line the device takes while it is the log ends with "\r\n": one
    // "\r\n" line makes the two that come before each list.
    for (const char* Command : Commands)
    {
        Dump.Log("\r\n");
        if (Viewport)
            Viewport->Exec(Command, Dump);
    }
    Dump.Log("\r\n");
    GLog = Log;
    GIsRequestingExit = 1;
}
} // namespace

FMainLoopWait GMainLoopWait = WaitVblank;

void MainLoop(UEngine* Engine)
{
    GIsRunning = 1;
    QWORD LastFrame = PlatformTime();
    QWORD LastMeasure = LastFrame;
    INT Frames = 0;
    std::printf("Final Free Mem before entering Main Loop\n");
    GetMemFree(0);

    while (GIsRunning && !GIsRequestingExit)
    {
        movSkipAll(false);
        loop_count++;
        if (loop_count == 30)
        {
            ReportHeap();
            if (GLinearSave || GLinearLoad)
                CloseLinearFile();
            if (GLinearSave)
            {
                DumpMemory(Engine);
                break;
            }
        }

        appCycles();
        const QWORD Now = PlatformTime();
        const FLOAT DeltaSeconds = (FLOAT)ToSeconds(Now - LastFrame);
        // A zero frame time has no reciprocal: the rate shows 0.
        const FLOAT Rate = DeltaSeconds > 0.0f ? 1.0f / DeltaSeconds : 0.0f;
        gFrameRate = Rate < 2147483648.0f ? (INT)Rate : 0x7FFFFFFF;
        Engine->Tick(DeltaSeconds);

        if (TravelRequested())
        {
            if (GLinearLoad || GLinearSave)
                CloseLinearFile();
            Engine->Flush(0);
            break;
        }

        LastFrame = Now;
        Frames++;
        if (Now - LastMeasure > ONE_SECOND)
        {
            Engine->MeasuredTickRate = (FLOAT)(Frames / ToSeconds(Now - LastMeasure));
            Frames = 0;
            LastMeasure = Now;
        }

        const FLOAT MaxTickRate = Engine->GetMaxTickRate();
        if (MaxTickRate > 0.0f)
        {
            const DOUBLE Spare = 1.0 / MaxTickRate - ToSeconds(PlatformTime() - Now);
            if (Spare > 0.0)
                appSleep((FLOAT)Spare);
        }
        if (GMainLoopWait)
            GMainLoopWait();
    }
    GIsRunning = 0;
}
