// Runs the program's start-up over the sample disc with one file of its main
// archive ("psx2game.omd") damaged: the first byte of the input picks the
// file (its index, modulo their count, among the archive's files sorted by
// name: "Maps\Entry.vqm", ..., "System\Core.int", "System\Core.u", ...),
// the rest is that file's new content. Each run is a pass of the main job after a restart in place: the
// engine heap emptied and the engine layers' globals put back, the file
// chain over the disc, the classes, the core, the game engine (whose start
// loads every native class's script and browses to the entry map), the
// first command and a few ticks, then the normal end; or a fatal error,
// which must leave a message. The client is the headless one and the sound
// is off: the picture and the sound have targets of their own. The seeds
// are the archive's files as the build writes them (but the large texture
// package), each after its index byte.
//
// The disc is written once, by a child process (this one's native classes
// stay as the program starts with them), and its archive is built in memory.
// The engine allocator is installed only while a run lasts, so that what
// the fuzzer itself allocates between runs stays in the C library's heap,
// which a run's heap reset never touches.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "console/host/ClockControl.h"
#include "console/host/HostFileIoControl.h"
#include "core/FConfigCacheIni.h"
#include "core/XnCore.h"
#include "core/XnMem.h"
#include "core/XnLazyArray.h"
#include "core/XnPSX2.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "mesh/XnTerrainInfo.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FFileManagerArc.h"
#include "platform/FFileManagerHost.h"
#include "platform/FFileManagerLinear.h"
#include "platform/FFileManagerPSX2.h"
#include "platform/FMallocAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/FOutputDevicePSX2Log.h"
#include "platform/PSX2Main.h"
#include "program/ClassList.h"
#include "program/LevelChange.h"
#include "program/Startup.h"
#include "program/XnHeadlessClient.h"
#include "tools/OmdPack.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

#ifndef XN_SOURCE_DIR
#define XN_SOURCE_DIR "."
#endif

namespace
{
enum { TICKS = 3 };

std::string GDisc;                 // the disc's directory: configuration files and the archive
std::vector<FOmdEntry> GArchive;   // the archive's files as written, sorted by name

// The engine's allocator and devices: outside the restored data, made once
// or at every run as the program's entry makes them.
alignas(FMallocAnsi) unsigned char MallocStorage[sizeof(FMallocAnsi)];
alignas(FOutputDevicePSX2Log) unsigned char LogStorage[sizeof(FOutputDevicePSX2Log)];
alignas(FFileManagerPSX2) unsigned char BaseStorage[sizeof(FFileManagerPSX2)];
alignas(FFileManagerArc) unsigned char ArcStorage[3][sizeof(FFileManagerArc)];
alignas(FFileManagerLinear) unsigned char LinearStorage[sizeof(FFileManagerLinear)];
alignas(FOutputDeviceAnsiError) unsigned char ErrorStorage[sizeof(FOutputDeviceAnsiError)];
alignas(FFeedbackContextAnsi) unsigned char WarnStorage[sizeof(FFeedbackContextAnsi)];

[[noreturn]] void Fail(const std::string& Why)
{
    std::fprintf(stderr, "fuzz_startup: %s\n", Why.c_str());
    std::abort();
}

std::string ReadText(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        Fail("can't read " + Path);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

void WriteBytes(const std::string& Path, const void* Data, size_t Size)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write((const char*)Data, (std::streamsize)Size);
    if (!Out)
        Fail("can't write " + Path);
}

std::string Replaced(std::string Text, const std::string& From, const std::string& To)
{
    const size_t At = Text.find(From);
    if (At == std::string::npos)
        Fail("the configuration template has no " + From);
    return Text.replace(At, From.size(), To);
}

// The disc's packages and maps, written by the package writer in a child
// process into Folder, and its profile and mission files into Disc, as the
// build's makedisc writes them.
void WritePackages(const std::string& Folder, const std::string& Disc)
{
    std::fflush(nullptr);
    const pid_t Child = fork();
    if (Child == 0)
    {
        appInitHeap(new (MallocStorage) FMallocAnsi);
        static FOutputDevicePSX2Log Log;
        static FOutputDeviceAnsiError Error;
        static FFileManagerHost Files(Folder.c_str());
        GLog = &Log;
        GError = &Error;
        GFileManager = &Files;
        static FConfigCacheIni Config;
        Config.Init("makedisc.ini", "makedisc.ini", 0);
        Config.Detach("makedisc.ini");
        GConfig = &Config;
        GIsStarted = 1;
        FName::StaticInit();
        InstallGameHooks();
        InstallEngineNativeLookups();
        UObject::StaticInit();
        WriteDisc(FDiscOptions());
        static FFileManagerHost DiscFiles(Disc.c_str());
        GFileManager = &DiscFiles;
        if (!WriteProfileFiles() || !WriteMissionFiles() || !WriteSampleTemplates())
            _exit(1);
        std::fflush(nullptr);
        _exit(0);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        Fail("the disc's packages could not be written");
}

// One pass of the main job, as the program's entry runs it after the restart
// point, over the archive now on the disc.
void RunPass()
{
    appStrncpy(GCmdLine, " -map=menu -ll -nosound INI=psx2game.ini USERINI=psx2user.ini", COMMAND_LINE_SIZE);
    char SavedCmdLine[COMMAND_LINE_SIZE];
    appStrncpy(SavedCmdLine, GCmdLine, COMMAND_LINE_SIZE);
    appStrncpy(GMapURL, "menu", MAP_URL_SIZE);
    GLinearLoad = ParseParam(GCmdLine, "ll");

    FFileManagerPSX2* Base = new (BaseStorage) FFileManagerPSX2;
    FOutputDeviceAnsiError* ErrorDevice = new (ErrorStorage) FOutputDeviceAnsiError;
    FFeedbackContextAnsi* Warn = new (WarnStorage) FFeedbackContextAnsi;
    FFileManagerArc* Static = new (ArcStorage[0]) FFileManagerArc(Base, "psx2game.omd");
    FFileManagerArc* Dynamic = new (ArcStorage[1]) FFileManagerArc(Static, "psx2ship.omd");
    FFileManagerArc* Lins = new (ArcStorage[2]) FFileManagerArc(Dynamic, "psx2lins.omd");
    FFileManagerLinear* Files = new (LinearStorage) FFileManagerLinear(Lins, "psx2game.omd", "commonoff.lin");
    g_pFileManagerBase = Base;
    g_pFileManagerStatic = Static;
    g_pFileManagerDynamic = Dynamic;
    g_pFileManagerLins = Lins;
    g_pFileManagerLinear = Files;
    try
    {
        GIsStarted = 1;
        GIsClient = 1;
        GExec = nullptr;
        GLazyLoad = 0;
        GIsGuarded = 1;
        GIsServer = 1;
        GIsScriptable = 1;
        RegisterNativeClasses();
        RegisterEngineClasses();
        UHeadlessClient::StaticClass();
        RegisterEngineNatives();
        RegisterGameNatives();
        appInit(appPackage(), GCmdLine, GMalloc, GLog, ErrorDevice, Warn, Files, &FConfigCacheIni::Factory, 1);
        CheckTerrainInfoLayout(ATerrainInfo::StaticClass());
        UClass* EngineClass = UObject::StaticLoadClass(UGameEngine::StaticClass(), nullptr,
                                                       "ini:Engine.Engine.GameEngine", nullptr, 1, nullptr);
        UEngine* Engine = ConstructObject<UEngine>(EngineClass);
        appStrncpy(GCmdLine, SavedCmdLine, COMMAND_LINE_SIZE);
        Engine->Init();
        InitScriptEventNames();
        KvGameInit();
        ReloadClassConfigs();
        if (Engine->Client && Engine->Client->Viewports.Num())
        {
            char Command[COMMAND_LINE_SIZE + 8], Value[COMMAND_LINE_SIZE];
            StartupFirstCommand(GCmdLine, Command, sizeof(Command), Value, sizeof(Value));
            Engine->Client->Viewports(0)->Exec(Command, *GLog);
            if (Value[0] && Engine->IsA(UGameEngine::StaticClass()))
            {
                FString MapValue(Value);
                ((UGameEngine*)Engine)->InitializeMissionDescription(MapValue);
            }
        }
        GIsRunning = 1;
        for (INT i = 0; i < TICKS && !GIsRequestingExit; i++)
            Engine->Tick(0.02f);
        GIsRunning = 0;
        Engine->Exit();
        delete Engine;
        appPreExit();
        appExit();
        GIsStarted = 0;
    }
    catch (...)
    {
        // A fatal error: it must have said what it was.
        if (!GErrorHist[0])
            Fail("a fatal error without a message");
    }
    Files->~FFileManagerLinear();
    Lins->~FFileManagerArc();
    Dynamic->~FFileManagerArc();
    Static->~FFileManagerArc();
    Base->~FFileManagerPSX2();
    Warn->~FFeedbackContextAnsi();
    ErrorDevice->~FOutputDeviceAnsiError();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char Template[] = "/tmp/xnfuzzstartupXXXXXX";
    if (!mkdtemp(Template))
        Fail("can't make a scratch directory");
    GDisc = Template;
    const std::string Staging = GDisc + "/archive", System = Staging + "/System", Maps = Staging + "/Maps";
    if (mkdir(Staging.c_str(), 0700) != 0 || mkdir(System.c_str(), 0700) != 0 || mkdir(Maps.c_str(), 0700) != 0)
        Fail("can't make " + System);
    WritePackages(System, GDisc);
    // The archive, as the build packs it: the packages and the localised
    // texts under "System", the maps under "Maps".
    for (const auto& Entry : std::filesystem::directory_iterator(System))
        if (Entry.path().extension() == ".vqm")
            std::filesystem::rename(Entry.path(), Maps + "/" + Entry.path().filename().string());
    for (const auto& Entry : std::filesystem::directory_iterator(std::string(XN_SOURCE_DIR) + "/system"))
        if (Entry.path().extension() == ".int")
        {
            const std::string Bytes = ReadText(Entry.path().string());
            WriteBytes(System + "/" + Entry.path().filename().string(), Bytes.data(), Bytes.size());
        }
    std::string Error;
    if (!OmdCollect(Staging.c_str(), GArchive, Error))
        Fail(Error);
    // The configuration on the disc, as the build makes it from the templates,
    // with the headless client and no sound.
    std::string Game = ReadText(std::string(XN_SOURCE_DIR) + "/disc/Default.ini");
    Game = Replaced(Game, "CurrentServerFile=DefServer.ini", "CurrentServerFile=Server.ini");
    Game = Replaced(Game, "ViewportManager=PSX2Drv.PSX2Client", "ViewportManager=HostDrv.HeadlessClient");
    Game = Replaced(Game, "UseSound=True", "UseSound=False");
    WriteBytes(GDisc + "/psx2game.ini", Game.data(), Game.size());
    const std::string User = ReadText(std::string(XN_SOURCE_DIR) + "/disc/DefUser.ini");
    WriteBytes(GDisc + "/psx2user.ini", User.data(), User.size());
    const std::string Server = ReadText(std::string(XN_SOURCE_DIR) + "/disc/DefServer.ini");
    WriteBytes(GDisc + "/Server.ini", Server.data(), Server.size());
    HostFileIoSetRoot("cdrom0:", GDisc.c_str());
    HostFileIoSetRoot("host0:", GDisc.c_str());

    // What the program's entry sets up once, then the first restart point,
    // which takes the globals' snapshot every run goes back to.
    ClockStart(CLOCK_Virtual);
    appInitHeap(new (MallocStorage) FMallocAnsi);
    GLog = new (LogStorage) FOutputDevicePSX2Log;
    for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
        UPackage::GNativeLookupFuncs[i] = nullptr;
    InstallGameHooks();
    InstallEngineNativeLookups();
    ReadStartupOptions(" -map=menu -ll -nosound");
    PrepareConsole();
    EnterRestartPoint();
    GMalloc = GMallocError;
    // The process ends as after start-up: the globals the static destructors
    // meet back as they were, with the allocator their blocks came from.
    std::atexit([] {
        EnterRestartPoint();
        std::filesystem::remove_all(GDisc);
    });
    // The engine's own lines go nowhere; the fuzzer reports on the error
    // output.
    const int Null = open("/dev/null", O_WRONLY);
    if (Null < 0 || dup2(Null, STDOUT_FILENO) < 0)
        Fail("can't silence the standard output");
    close(Null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > (1u << 20))
        return 0;
    // A restart in place: the heap emptied, the globals back, the allocator
    // installed for the run only.
    EnterRestartPoint();
    {
        std::vector<FOmdEntry> Files = GArchive;
        Files[Data[0] % Files.size()].Data.assign(Data + 1, Data + Size);
        const std::vector<BYTE> Archive = OmdBuild(Files);
        WriteBytes(GDisc + "/psx2game.omd", Archive.data(), Archive.size());
    }
    RunPass();
    GMalloc = GMallocError;
    return 0;
}
