// The host entry: the program's start-up, its passes through the restart
// point and its end. Host switches (console/host/HostSwitches.h) come off
// the command line first and set up the stand-ins: the directories of the
// disc, the development host and the memory card, the pads' script, the
// window, the clock, the frame and sound dumps and the launcher's play mode.
// Then start-up runs in its fixed order: once per executable the command
// line, the console and the IOP; at every pass the restart point, the map,
// the splash, pads and card, the file manager and devices, the classes, the
// core and the game engine, the first commands and tick, and the main loop.
// A level change returns from the main loop to the restart point.
//
// Exit codes: 0 after a normal end, 1 after a fatal error, 2 for a bad
// command line or host switch or a host file that cannot be read or written
// (the card, the pads' script, the frames, the sound), 3 when the IOP could
// not be brought up;
// handing the console to another executable or back to the demo disc's
// menu ends with the stand-ins' own codes (console/Kernel.h,
// console/DemoDisc.h).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "console/Clock.h"
#include "console/DemoDisc.h"
#include "console/Gs.h"
#include "console/host/ClockControl.h"
#include "console/host/DemoDiscHost.h"
#include "console/host/GsHost.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/HostFiles.h"
#include "console/host/HostSwitches.h"
#include "console/host/HostWindow.h"
#include "console/host/IopDiscImage.h"
#include "console/host/MemoryCardHost.h"
#include "console/host/PadHost.h"
#include "console/host/SpuHost.h"
#include "core/FConfigCacheIni.h"
#include "core/FMalloc.h"
#include "core/SmallMalloc.h"
#include "core/XnCore.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "core/ps2malloc.h"
#include "engine/XnClient.h"
#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "game/XnVoiceEngine.h"
#include "menu/screens/MemoryCardManager.h"
#include "mesh/XnTerrainInfo.h"
#include "core/XnLazyArray.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FFileManagerArc.h"
#include "platform/FFileManagerHost.h"
#include "platform/FFileManagerPSX2.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FMallocAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/IopLink.h"
#include "platform/IopLinkDisc.h"
#include "platform/PSX2Main.h"
#include "platform/UPSX2McManager.h"
#include "program/ClassList.h"
#include "program/LevelChange.h"
#include "program/MainLoop.h"
#include "program/PSX2Movie.h"
#include "program/Startup.h"
#include "program/XnPSX2Input.h"
#include "ps2render/XnPS2Present.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

#ifndef XN_DISC_DIR
#define XN_DISC_DIR "disc"
#endif

namespace
{
enum
{
    EXIT_Fatal = 1,
    EXIT_BadCommandLine = 2, // also a host file that cannot be read or written
    EXIT_IopFailed = 3,
};

FHostSwitches GSwitches;
// Set when a frame's picture asked for could not be written.
bool GFrameLost = false;
// Main-loop passes since the executable started, across level changes.
INT GHostFrames = 0;
// The main loop's frames as the host sees them: the blank and the host's
// time when the last ended (the first of a run of the main loop, after
// start-up or a level change, none), the vertical blanks that went by
// without a new frame, and where each frame's wall time goes.
struct FHostFrameClock
{
    bool Running;
    QWORD LastBlank;
    double LastSeconds;
    QWORD Missed;
    std::FILE* Times;
};
FHostFrameClock GFrameClock;
UEngine* GRunningEngine = nullptr;

UViewport* FirstViewport(UEngine* Engine)
{
    return Engine && Engine->Client && Engine->Client->Viewports.Num() ? Engine->Client->Viewports(0) : nullptr;
}

// The host's monotonic time in seconds.
double HostSeconds()
{
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return (double)Now.tv_sec + (double)Now.tv_nsec * 1e-9;
}

// The end of every pass of the main loop: the host's commands of this
// frame, the picture's dump, the frame limit, then the vertical blank.
void EndHostFrame()
{
    GHostFrames++;
    for (INT i = 0; i < GSwitches.CommandCount; i++)
        if (GSwitches.Commands[i].Frame == GHostFrames)
            if (UViewport* Viewport = FirstViewport(GRunningEngine))
                Viewport->Exec(GSwitches.Commands[i].Text, *GLog);
    if (GSwitches.DumpFrames)
    {
        char Name[1024];
        std::snprintf(Name, sizeof(Name), "%s/frame-%06d.png", GSwitches.DumpFrames, (int)GHostFrames);
        if (!GsHostWritePicturePng(Name))
        {
            GLog->Logf("Can't write the frame %s", Name);
            GSwitches.DumpFrames = nullptr;
            GFrameLost = true;
            appRequestExit(0);
        }
    }
    if (GSwitches.Frames >= 0 && GHostFrames >= GSwitches.Frames)
        GIsRequestingExit = 1;
    // Closing the window ends the run as an exit request does.
    if (HostWindowClosed())
        GIsRequestingExit = 1;
    // A frame lasts a blank at least: presenting waits for it, else here.
    static QWORD LastBlank = 0;
    if (ClockVblankCount() == LastBlank)
        sceGsSyncV(0);
    LastBlank = ClockVblankCount();
    // Each blank past the first since the last frame showed no new one.
    FHostFrameClock& C = GFrameClock;
    const double Now = HostSeconds();
    if (C.Running && LastBlank > C.LastBlank + 1)
        C.Missed += LastBlank - C.LastBlank - 1;
    if (C.Times)
        std::fprintf(C.Times, "%d %.3f %s\n", (int)GHostFrames, (Now - C.LastSeconds) * 1000.0, C.Running ? "play" : "load");
    // The drawing threads may run behind the EE by up to their whole queue:
    // after a timed run's last frame, the time they take to draw the rest,
    // so that the times add up to the run's.
    if (C.Times && GIsRequestingExit)
    {
        GsHostDrain();
        std::fprintf(C.Times, "# drawing drained %.3f ms after the last frame\n", (HostSeconds() - Now) * 1000.0);
    }
    C.Running = true;
    C.LastBlank = LastBlank;
    C.LastSeconds = HostSeconds();
}

// The main loop starts (again): its first frame follows start-up or a
// level change.
void StartHostFrames()
{
    GFrameClock.Running = false;
    GFrameClock.LastSeconds = HostSeconds();
}

// At exit, the frame times' end: how the GS's workers went (stopped first,
// their queue drawn).
void CloseFrameTimes()
{
    const INT Workers = GsHostThreads();
    GsHostSetThreads(0);
    const FGsWorkerStats& S = GsHostWorkerStats();
    std::fprintf(GFrameClock.Times,
                 "# workers %d: batches queued %llu, alone %llu; singles %llu; commands waiting %llu; EE waits %llu "
                 "(%.1f ms); workers waiting %.1f ms, idle %.1f ms\n",
                 (int)Workers, (unsigned long long)S.Queued, (unsigned long long)S.Alone, (unsigned long long)S.Singles,
                 (unsigned long long)S.Waiting, (unsigned long long)S.EeWaits, (double)S.EeWaitNs * 1e-6,
                 (double)S.WorkerWaitNs * 1e-6, (double)S.WorkerIdleNs * 1e-6);
    std::fclose(GFrameClock.Times);
    GFrameClock.Times = nullptr;
}

// At exit, with the window: the blanks that showed no new frame.
void ReportMissedBlanks()
{
    std::printf("Missed vertical blanks: %llu\n", (unsigned long long)GFrameClock.Missed);
    std::fflush(stdout);
}

// Finishes the sound's file, when one is written: false when it cannot be.
bool CloseSoundDump()
{
    if (!GSwitches.DumpSound)
        return true;
    const char* Name = GSwitches.DumpSound;
    GSwitches.DumpSound = nullptr;
    if (SpuHostCloseSink())
        return true;
    std::printf("Can't write the sound to %s\n", Name);
    return false;
}

// The 32.32 fixed-point seconds of now.
QWORD FixedSeconds()
{
    return (QWORD)(appSeconds() * 4294967296.0);
}

// Sets the stand-ins up as the switches say; false with a message when one
// cannot be.
bool SetUpHost(const char* DiscRoot, const char* HostRoot)
{
    if (!HostFileIoSetRoot("cdrom0:", DiscRoot))
    {
        std::printf("Can't use the disc directory %s\n", DiscRoot);
        return false;
    }
    if (!HostFileIoSetRoot("host0:", HostRoot))
    {
        std::printf("Can't use the host directory %s\n", HostRoot);
        return false;
    }
    // The disc image (its files: the movies) is the disc's own directory.
    if (!IopDiscImageSetRoot(DiscRoot))
    {
        std::printf("Can't use the disc directory %s as the disc image\n", DiscRoot);
        return false;
    }
    char Error[PATH_MAX + 512];
    if (GSwitches.DumpFrames && !HostMakeDirectories(GSwitches.DumpFrames, Error, sizeof(Error)))
    {
        std::printf("Can't write the frames to %s: %s\n", GSwitches.DumpFrames, Error);
        return false;
    }
    if (GSwitches.CardDir && !McHostInsert(0, GSwitches.CardDir, Error, sizeof(Error)))
    {
        std::printf("Can't use the memory-card directory %s: %s\n", GSwitches.CardDir, Error);
        return false;
    }
    if (GSwitches.PadScript && !PadScriptLoad(GSwitches.PadScript, Error, sizeof(Error)))
    {
        std::printf("%s\n", Error);
        return false;
    }
    HostWindowSetFullScreen(GSwitches.FullScreen);
    if (GSwitches.Window && !HostWindowStart(Error, sizeof(Error)))
    {
        std::printf("Can't open the window: %s\n", Error);
        return false;
    }
    if (GSwitches.DumpSound && !SpuHostOpenSink(GSwitches.DumpSound))
    {
        std::printf("Can't write the sound to %s\n", GSwitches.DumpSound);
        return false;
    }
    if (GSwitches.FrameTimes && !(GFrameClock.Times = std::fopen(GSwitches.FrameTimes, "w")))
    {
        std::printf("Can't write the frame times to %s\n", GSwitches.FrameTimes);
        return false;
    }
    if (GSwitches.Attract)
        DemoDiscHostSetPlayMode(1);
    GsHostSetThreads(GSwitches.GsThreads >= 0 ? GSwitches.GsThreads : GsHostDefaultThreads());
    if (GFrameClock.Times)
        std::atexit(CloseFrameTimes);
    if (GSwitches.Window)
    {
        // (Leaving for another executable ends the process without exit's
        // handlers.)
        std::atexit(ReportMissedBlanks);
        DemoDiscHostSetLeaveHook(ReportMissedBlanks);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    char SwitchError[256];
    if (!HostSwitchesParse(argc, argv, GSwitches, SwitchError, sizeof(SwitchError)) || GSwitches.Help)
    {
        if (!GSwitches.Help)
            std::printf("%s\n", SwitchError);
        std::printf("Usage: xn [host switches] [program arguments]\nHost switches:\n%s", HostSwitchesUsage);
        if (GSwitches.Help)
            std::printf("Keys in the window:\n%s", HostKeysUsage);
        return GSwitches.Help ? 0 : EXIT_BadCommandLine;
    }
    const char* DiscRoot = GSwitches.DiscRoot ? GSwitches.DiscRoot : XN_DISC_DIR;
    const char* HostRoot = GSwitches.HostRoot ? GSwitches.HostRoot : DiscRoot;
    if (!SetUpHost(DiscRoot, HostRoot))
        return EXIT_BadCommandLine;

    // Once per executable: the launcher's values, the allocator, the clock,
    // the native lookups, the command line, the console and the IOP.
    _WORD Language = 0, Aspect = 0;
    if (argc > 1 && appStrstr(argv[1], "map="))
        playmode = 0;
    else
        sceeDemoStart(argc, argv, &Language, &Aspect, &playmode, &to_inactive, &to_total);
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    malloc_init();
    GMalloc = new (MallocStorage) FMallocAnsi;
    ClockStart(GSwitches.VirtualClock ? CLOCK_Virtual : CLOCK_Real);
    static FOutputDevicePSX2Log Log;
    GLog = &Log;
    appStrncpy(gargv0, argc > 0 && argv[0] ? argv[0] : "", ARGV0_SIZE);
    const QWORD StartTime = FixedSeconds();

    for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
        UPackage::GNativeLookupFuncs[i] = nullptr;
    // The game's hooks first: lookup slot 24 is the game's.
    InstallGameHooks();
    InstallEngineNativeLookups();

    const char* Error = nullptr;
    if (!BuildStartupCommandLine(argc, argv, GCmdLine, &Error))
    {
        std::printf("Can't start: %s\n", Error);
        return EXIT_BadCommandLine;
    }
    ReadStartupOptions(GCmdLine);
    diInitialize();
    G_IntcHandler[INTC_HANDLER_MainVblank] = AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
    EnableIntc(INTC_VBLANK_S);
    PrepareConsole();
    if (StartIop() != IOPSTART_Done)
        return EXIT_IopFailed;

    bool LeaveDemo = false;
    bool FirstPass = true;
    alignas(FFileManagerPSX2) static unsigned char BaseStorage[sizeof(FFileManagerPSX2)];
    alignas(FFileManagerArc) static unsigned char ArcStorage[3][sizeof(FFileManagerArc)];
    alignas(FFileManagerLinear) static unsigned char LinearStorage[sizeof(FFileManagerLinear)];
    alignas(FOutputDeviceAnsiError) static unsigned char ErrorStorage[sizeof(FOutputDeviceAnsiError)];
    alignas(FFeedbackContextAnsi) static unsigned char WarnStorage[sizeof(FFeedbackContextAnsi)];
    static char SavedCmdLine[COMMAND_LINE_SIZE];

    // The restart point: every pass starts here, a level change included.
    for (;;)
    {
        EnterRestartPoint();
        InstallMoviePlayer();
        GMainLoopWait = EndHostFrame;
        GMcReloadUserConfig = ReloadUserConfig;
        char Map[MAP_NAME_SIZE];
        if (!StartupMapName(GCmdLine, Map, &Error))
        {
            std::printf("Can't start: %s\n", Error);
            return EXIT_BadCommandLine;
        }
        appStrncpy(GMapURL, Map, MAP_URL_SIZE);
        g_LoadingTime = (FLOAT)appSeconds();
        char Splash[SPLASH_NAME_SIZE];
        StartupSplashName(Map, Splash, sizeof(Splash));
        static const char ConfigFiles[] = " INI=psx2game.ini USERINI=psx2user.ini";
        if (appStrlen(GCmdLine) + (INT)sizeof(ConfigFiles) > COMMAND_LINE_SIZE)
        {
            std::printf("Can't start: the command line is longer than 4,095 characters\n");
            return EXIT_BadCommandLine;
        }
        appStrcat(GCmdLine, ConfigFiles);
        GLinearSave = ParseParam(GCmdLine, "sle");
        appStrncpy(GLinearURL, "Entry", LINEAR_URL_SIZE);
        GLinearLoad = ParseParam(GCmdLine, "ll");

        if (GUseDiskImage)
            gMovieSetting = diLoadImage(PSX2Host ? "host0:quirn.img" : "\\QUIRN_DM\\QUIRN.IMG;1") < 0 && PSX2Host;
        else
            gMovieSetting = 1;
        ssMovInit();
        ssSndInitMVol(1.0f);
        padInit();
        if (!GLinearSave)
        {
            MemoryCardManager::Create()->state = 0;
            ssSndChangeMVol(1.0f, 0.0f);
        }

        // The demo movies: the intro in the launcher's attract mode, the
        // ending when the menus asked for it.
        const bool MoviesPlay = diIsImageLoaded() || gMovieSetting;
        if (!appStrstr(GCmdLine, "map=oldcity_b"))
        {
            if (playmode == 1)
                GDemoMovieID = 1;
            GMovieSkipped = 0;
            const char* DemoMovie = GDemoMovieID == 1   ? "intro_PAL.pss"
                                    : GDemoMovieID == 2 ? "Ending_screen_pal.pss"
                                                        : nullptr;
            if (DemoMovie && MoviesPlay)
                MovieLoop32(DemoMovie, false, false, true);
            if (GDemoMovieID == 1)
            {
                if (GMovieSkipped)
                {
                    RestartPS2(true, "menu");
                    return 0;
                }
                LeaveDemo = true;
                FirstPass = false;
            }
            GDemoMovieID = 0;
        }
        // The logos, once per executable.
        if (FirstPass && !GIsRestart && !appStrstr(GCmdLine, "nomovie") && MoviesPlay)
        {
            MovieLoop32("oru_logo_PAL.pss", false, false, false);
            MovieLoop32("VRQ_Logo_PAL.pss", false, false, false);
        }
        if (LeaveDemo)
        {
            sceGsSyncV(0);
            CleanUpLevel();
            DIntr();
            RestartPS2(true, "sonymenu");
            return 0;
        }
        playmode = 0;
        ssSndInitMVol(1.0f);
        FirstPass = false;
        ssSetVolSimpleSound(0x3FFF);
        if (diIsImageLoaded())
            ssPlaySimpleSound("sounds\\LoadingL", "sounds\\LoadingR", 0, 0x800);
        else
            ssPlaySimpleSound("host0:sounds\\LoadingL", "host0:sounds\\LoadingR", 0, 0x800);

        FFileManagerPSX2* Base = new (BaseStorage) FFileManagerPSX2;
        ProgressCount = 0.0f;
        ProgressBegin = 0.05f;
        ProgressEnd = 0.5f;
        if (!ParseParam(GCmdLine, "sl"))
            ShowSplash(Log, *Base, Splash);
        if (!GSplitScreenMenu)
        {
            g_VR_pFileManager = Base;
            g_voiceEngine.Initialize();
        }

        FOutputDeviceAnsiError* ErrorDevice = new (ErrorStorage) FOutputDeviceAnsiError;
        FFeedbackContextAnsi* Warn = new (WarnStorage) FFeedbackContextAnsi;
        // The file chain: the three disc archives over the media, the linear
        // files on top.
        FFileManagerArc* Static = new (ArcStorage[0]) FFileManagerArc(Base, "psx2game.omd");
        FFileManagerArc* Dynamic = new (ArcStorage[1]) FFileManagerArc(Static, "psx2ship.omd");
        FFileManagerArc* Lins = new (ArcStorage[2]) FFileManagerArc(Dynamic, "psx2lins.omd");
        GSplitScreen = GSplitScreenMenu || appStrstr(GCmdLine, "-sst") || appStrstr(GCmdLine, "-ssc");
        FFileManagerLinear* Files = new (LinearStorage)
            FFileManagerLinear(Lins, "psx2game.omd", GSplitScreen ? "common_ss.lin" : "commonoff.lin");
        g_pFileManagerBase = Base;
        g_pFileManagerStatic = Static;
        g_pFileManagerDynamic = Dynamic;
        g_pFileManagerLins = Lins;
        g_pFileManagerLinear = Files;
        const auto DestroyFiles = [&] {
            Files->~FFileManagerLinear();
            Lins->~FFileManagerArc();
            Dynamic->~FFileManagerArc();
            Static->~FFileManagerArc();
            Base->~FFileManagerPSX2();
        };
        appStrncpy(SavedCmdLine, GCmdLine, COMMAND_LINE_SIZE);
        UEngine* Engine = nullptr;
        try
        {
            appStrncpy(GModule, gargv0, MODULE_NAME_SIZE);
            GIsStarted = 1;
            GIsClient = !ParseParam(GCmdLine, "SERVER");
            GExec = nullptr;
            GLazyLoad = 0;
            GIsGuarded = 1;
            GIsServer = 1;
            GIsScriptable = 1;
            RegisterNativeClasses();
            // The engine's helper classes outside the list, and the engine's
            // and the game's native functions' numbers.
            RegisterEngineClasses();
            RegisterEngineNatives();
            RegisterGameNatives();
            GetMemFree(0);
            appInit(appPackage(), GCmdLine, GMalloc, GLog, ErrorDevice, Warn, Files, &FConfigCacheIni::Factory, 1);
            GetMemFree(0);
            CheckTerrainInfoLayout(ATerrainInfo::StaticClass());
            appRandInit((INT)appCycles());

            GMalloc->MemDebugPush(5);
            UClass* EngineClass = UObject::StaticLoadClass(UGameEngine::StaticClass(), nullptr,
                                                           "ini:Engine.Engine.GameEngine", nullptr, 1, nullptr);
            GMalloc->MemDebugPop();
            GMalloc->MemDebugPush(15);
            Engine = ConstructObject<UEngine>(EngineClass);
            GMalloc->MemDebugPop();
            GRunningEngine = Engine;
            GLinearSave = ParseParam(SavedCmdLine, "sl");
            appStrncpy(GLinearURL, GMapURL, LINEAR_URL_SIZE);
            GetMemFree(0);
            appStrncpy(GCmdLine, SavedCmdLine, COMMAND_LINE_SIZE);
            Engine->Init();
            InitScriptEventNames();
            KvGameInit();

            GetMemFree(0);
            GLog->Logf("Starting Engine");
            ReloadClassConfigs();
            std::printf("Startup time %f\n", (DOUBLE)(FixedSeconds() - StartTime) / 4294967296.0);
            dlmalloc_stats();

            if (UViewport* Viewport = FirstViewport(Engine))
            {
                char Value[COMMAND_LINE_SIZE];
                char Command[COMMAND_LINE_SIZE + 8];
                if (Parse(GCmdLine, "EXEC=", Value, sizeof(Value)))
                {
                    appSnprintf(Command, (INT)sizeof(Command), "exec %s", Value);
                    Viewport->Exec(Command, *GLog);
                }
                StartupFirstCommand(GCmdLine, Command, sizeof(Command), Value, sizeof(Value));
                Viewport->Exec(Command, *GLog);
                if (Value[0] && Engine->IsA(UGameEngine::StaticClass()))
                {
                    FString MapValue(Value);
                    ((UGameEngine*)Engine)->InitializeMissionDescription(MapValue);
                }
            }

            ProgressBegin = 0.5f;
            ProgressEnd = 1.0f;
            GIsRunning = 1;
            Engine->Tick(0.01f);
            GIsRunning = 0;
            ssSndInitMVol(1.0f);
            GetMemFree(0);
            g_LoadingTime = (FLOAT)appSeconds() - g_LoadingTime;
            if (GLinearLoad || GLinearSave)
                CloseLinearFile();
            appStrncpy(GCmdLine, SavedCmdLine, COMMAND_LINE_SIZE);
            StartHostFrames();
            if (!GIsRequestingExit)
                MainLoop(Engine);

            for (char* P = GCmdLine; *P; P++)
                *P = appToLower(*P);
            if (!appStrstr(GCmdLine, "map=menu") && !appStrstr(GCmdLine, "map=oldcity_b"))
                LeaveDemo = true;
        }
        catch (...)
        {
            // The error's history and the objects' shut-down after an error.
            // A half-built object graph is not torn down any further.
            ErrorDevice->HandleError();
            GRunningEngine = nullptr;
            CloseSoundDump();
            return EXIT_Fatal;
        }

        // A recording run ends here; with the snapshot in use a pending level
        // change restarts in place. An exit request ends the run.
        if (GLinearSave)
        {
            DestroyFiles();
            return CloseSoundDump() && !GFrameLost ? 0 : EXIT_BadCommandLine;
        }
        if (GLoadGVs && !GIsRequestingExit)
        {
            CleanUpLevel();
            DestroyFiles();
            Warn->~FFeedbackContextAnsi();
            ErrorDevice->~FOutputDeviceAnsiError();
            GRunningEngine = nullptr;
            continue;
        }
        Engine->Exit();
        delete Engine;
        GRunningEngine = nullptr;
        appPreExit();
        appExit();
        GIsStarted = 0;
        DestroyFiles();
        Warn->~FFeedbackContextAnsi();
        ErrorDevice->~FOutputDeviceAnsiError();
        // A host output asked for and not written is bad host output.
        if (!CloseSoundDump() || GFrameLost)
            return EXIT_BadCommandLine;
        std::printf("Exiting.\n");
        std::fflush(nullptr);
        return 0;
    }
}
