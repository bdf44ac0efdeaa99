// The host entry: brings up the allocator, the output devices and the file
// manager over the sample disc, starts the IOP's service and sound module and
// the sound link, starts the core with the program's configuration files,
// starts the game engine the configuration names (which enters the entry
// level with a headless client), logs its start-up, runs the frames asked
// for and shuts down again. Host switches (console/host/HostSwitches.h) come
// off the command line first.
#include <new>

#include "console/Clock.h"
#include "console/host/ClockControl.h"
#include "console/host/HostSwitches.h"
#include "console/host/IopModules.h"
#include "console/host/SpuHost.h"
#include "core/FConfigCacheIni.h"
#include "core/XnCore.h"
#include "core/XnLocalize.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "core/XnParse.h"
#include "core/XnSystem.h"
#include "core/ps2malloc.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/SndRpc.h"
#include "program/XnHeadlessClient.h"
#include "sound/render/SndIOPLink.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnLevel.h"

#ifndef XN_DISC_DIR
#define XN_DISC_DIR "disc"
#endif

namespace
{
// The name the program answers to: the last part of its first argument.
void SetModuleName(const char* Argv0)
{
    const char* Name = Argv0 ? Argv0 : "";
    for (const char* P = Name; *P; P++)
        if (*P == '/' || *P == '\\')
            Name = P + 1;
    appStrncpy(GModule, *Name ? Name : "psx2game", MODULE_NAME_SIZE);
}

// The arguments after the program's name, separated by blanks, followed by
// the configuration files every run uses. False when they do not fit: a cut
// line would lose those files and start on others.
bool BuildCommandLine(int argc, char** argv, char* CmdLine)
{
    static const char Files[] = "INI=psx2game.ini USERINI=psx2user.ini";
    size_t Length = sizeof(Files) - 1;
    for (int i = 1; i < argc; i++)
        Length += appStrlen(argv[i]) + 1;
    if (Length >= COMMAND_LINE_SIZE)
        return false;
    CmdLine[0] = 0;
    for (int i = 1; i < argc; i++)
    {
        appStrncat(CmdLine, argv[i], COMMAND_LINE_SIZE);
        appStrncat(CmdLine, " ", COMMAND_LINE_SIZE);
    }
    appStrncat(CmdLine, Files, COMMAND_LINE_SIZE);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Never destroyed: the engine's tables hold blocks until the process ends.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    malloc_init();
    FMalloc* Malloc = new (MallocStorage) FMallocAnsi;

    static FOutputDevicePSX2Log Log;
    static FOutputDeviceAnsiError Error;
    static FFeedbackContextAnsi Warn;
    static FFileManagerHost Files(XN_DISC_DIR);
    if (!Files.HasRoot())
    {
        Log.Logf("Can't open the disc directory %s", XN_DISC_DIR);
        return 1;
    }

    SetModuleName(argc > 0 ? argv[0] : nullptr);
    FHostSwitches Switches;
    char SwitchError[256];
    if (!HostSwitchesParse(argc, argv, Switches, SwitchError, sizeof(SwitchError)))
    {
        Log.Logf("%s", SwitchError);
        Log.Logf("Host switches:\n%s", HostSwitchesUsage);
        return 1;
    }
    static char CmdLine[COMMAND_LINE_SIZE];
    if (!BuildCommandLine(argc, argv, CmdLine))
    {
        Log.Logf("Command line too long: at most %i characters", COMMAND_LINE_SIZE - 1);
        return 1;
    }

    ClockStart(Switches.VirtualClock ? CLOCK_Virtual : CLOCK_Real);
    AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
    if (Switches.DumpSound && !SpuHostOpenSink(Switches.DumpSound))
    {
        Log.Logf("Can't write the sound to %s", Switches.DumpSound);
        return 1;
    }

    // The IOP's modules: the program's own service, then the sound engine's,
    // whose link starts once they are there. Files come from the host.
    IopHostLoadModule("psx2cda.irx");
    IopHostLoadModule("ovix_re.irx");
    sndSetCDMode(0);
    rpcInitialize();

    GIsStarted = 1;
    // The load context: a client (unless "SERVER"), able to serve.
    GIsClient = !ParseParam(CmdLine, "SERVER");
    GIsServer = 1;
    GIsScriptable = 1;
    appInit(appPackage(), CmdLine, Malloc, &Log, &Error, &Warn, &Files, &FConfigCacheIni::Factory, 1);
    // The engine's class records (made after the heap is up, they register
    // at once), native numbers and lookups by name.
    RegisterEngineClasses();
    RegisterEngineNatives();
    InstallEngineNativeLookups();
    GLog->Logf("Init: Command line: %s", appCmdLine());
    GLog->Logf("Init: Language: %s", UObject::GetLanguage());
    GLog->Logf("Init: System object: %s", GSys ? GSys->GetFullName() : "None");
    for (INT i = 0; GSys && i < GSys->Paths.Num(); i++)
        GLog->Logf("Init: Package path: %s", *GSys->Paths(i));
    GLog->Logf("Init: Core started");

    // The game engine the configuration names, on the headless client.
    UHeadlessClient::StaticClass();
    UClass* EngineClass = UObject::StaticLoadClass(UGameEngine::StaticClass(), nullptr,
                                                   "ini:Engine.Engine.GameEngine", nullptr, 1, nullptr);
    UGameEngine* Engine = ConstructObject<UGameEngine>(EngineClass);
    Engine->Init();
    GLog->Logf("Init: Entered %s", Engine->GLevel ? Engine->GLevel->GetPathName() : "no level");

    // Frames: a blank each.
    for (INT Frame = 0; Frame < Switches.Frames; Frame++)
    {
        const QWORD Next = ClockVblankCount() + 1;
        while (ClockVblankCount() < Next)
            ClockIdle();
    }

    Engine->Exit();
    delete Engine;

    appPreExit();
    appExit();
    GIsStarted = 0;
    if (Switches.DumpSound && !SpuHostCloseSink())
    {
        Log.Logf("Can't write the sound to %s", Switches.DumpSound);
        return 1;
    }
    Log.Logf("Exiting.");
    return 0;
}
