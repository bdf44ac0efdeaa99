/*
 * Runs a test body in a child process made by a gtest death test and takes it through the
 * program's passes. RunProgram and DieInProgram fill GRoot before the child begins, and BringUp
 * then sets up once what lasts for the whole child. The body itself calls EnterRestartPoint, then
 * StartCore, and ends a pass with EndPass or RestartLevel. The devices of a pass lie in static
 * storage, not on the engine heap, which a restart resets.
 */
#include "ProgramTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <new>

#include "console/Clock.h"
#include "console/IopMemory.h"
#include "console/host/ClockControl.h"
#include "console/host/HostFileIoControl.h"
#include "console/host/IopService.h"
#include "core/FConfigCacheIni.h"
#include "core/FConfigCache.h"
#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "materials/XnCanvas.h"
#include "core/XnCore.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "platform/FFeedbackContextAnsi.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "platform/FOutputDeviceAnsiError.h"
#include "platform/RestartInfo.h"
#include "platform/SndRpc.h"
#include "program/LevelChange.h"
#include "ps2render/XnPS2Present.h"
#include "tests/fixtures/HostTree.h"
#include "world/XnEngineClasses.h"

namespace
{
char GRoot[512];

// The log: every line to the error output.
class FErrorOutputLog : public FOutputDevice
{
public:
    void Serialize(const char* V, EName) override { std::fprintf(stderr, "%s\n", V); }
};

// The objects of the host entry's frame, made again at every pass.
alignas(FErrorOutputLog) unsigned char LogStorage[sizeof(FErrorOutputLog)];
alignas(FOutputDeviceAnsiError) unsigned char ErrorStorage[sizeof(FOutputDeviceAnsiError)];
alignas(FFeedbackContextAnsi) unsigned char WarnStorage[sizeof(FFeedbackContextAnsi)];
alignas(FFileManagerHost) unsigned char FilesStorage[sizeof(FFileManagerHost)];
bool GPassStarted = false;

void BringUp(const char* CmdLine)
{
    // A death test's pattern is matched against the error output alone, so what the program prints
    // to standard output has to go there too.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    ClockStart(CLOCK_Virtual);
    G_IntcHandler[INTC_HANDLER_MainVblank] = AddIntcHandler(INTC_VBLANK_S, BlankHandler, 0);
    EnableIntc(INTC_VBLANK_S);
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);
    HostFileIoSetRoot("host0:", GRoot);
    HostFileIoSetRoot("cdrom0:", GRoot);
    IopServiceStart();
    SND_fn_eInitRPC();
    // Allocated once for the child, not for each pass: IOP memory keeps its contents over a
    // restart.
    g_dwIOPRestartBuf = sceSifAllocIopHeap(RESTART_BLOCK_SIZE);
    appStrncpy(GModule, "xntest", MODULE_NAME_SIZE);
    appStrncpy(GCmdLine, CmdLine, COMMAND_LINE_SIZE);
}
} // namespace

FProgramRoot::FProgramRoot() : Path(MakeTempDir("xn-program").string()) {}

FProgramRoot::~FProgramRoot()
{
    fs::remove_all(Path);
}

// A failed check in the child does not reach the parent by itself. The reporter gathers the body's
// results, which are then printed to the error output and turned into exit code 1. _Exit runs no
// destructors, so the streams are flushed first and the directory of Root is left for the parent
// to remove.
void RunProgram(const FProgramRoot& Root, const char* CmdLine, const std::function<void()>& Body, const char* Pattern,
                int ExitCode)
{
    appStrncpy(GRoot, Root.Path.c_str(), sizeof(GRoot));
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray Results;
            {
                ::testing::ScopedFakeTestPartResultReporter Reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Results);
                BringUp(CmdLine);
                Body();
            }
            for (int i = 0; i < Results.size(); i++)
                std::fprintf(stderr, "%s:%d: %s\n", Results.GetTestPartResult(i).file_name(),
                             Results.GetTestPartResult(i).line_number(), Results.GetTestPartResult(i).message());
            std::fflush(nullptr);
            std::_Exit(Results.size() ? 1 : 0);
        },
        ::testing::ExitedWithCode(ExitCode), Pattern);
}

// If Body returns, the case fails: EXPECT_DEATH wants the child to end by a signal or a nonzero
// exit code.
void DieInProgram(const FProgramRoot& Root, const char* CmdLine, const std::function<void()>& Body,
                  const char* Pattern)
{
    appStrncpy(GRoot, Root.Path.c_str(), sizeof(GRoot));
    EXPECT_DEATH(
        {
            BringUp(CmdLine);
            Body();
        },
        Pattern);
}

const char* GRootPath()
{
    return GRoot;
}

// Call it after the restart point with no pass still open, since it builds into the storages
// without destroying what they hold. GCmdLine is read here, so a line written there during the
// last pass starts this one.
void StartCore()
{
    FOutputDevice* Log = new (LogStorage) FErrorOutputLog;
    FOutputDeviceError* Error = new (ErrorStorage) FOutputDeviceAnsiError;
    FFeedbackContext* Warn = new (WarnStorage) FFeedbackContextAnsi;
    FFileManager* Files = new (FilesStorage) FFileManagerHost(GRoot);
    GPassStarted = true;
    GIsStarted = 1;
    appInit(appPackage(), GCmdLine, GMalloc, Log, Error, Warn, Files, &FConfigCacheIni::Factory, 0);
    RegisterEngineClasses();
}

// The level is cleaned up while its devices still exist, then these go in the reverse order of
// their making. Without a StartCore before it, or on a second call, only CleanUpLevel runs.
void EndPass()
{
    CleanUpLevel();
    if (!GPassStarted)
        return;
    GPassStarted = false;
    reinterpret_cast<FFileManagerHost*>(FilesStorage)->~FFileManagerHost();
    reinterpret_cast<FFeedbackContextAnsi*>(WarnStorage)->~FFeedbackContextAnsi();
    reinterpret_cast<FOutputDeviceAnsiError*>(ErrorStorage)->~FOutputDeviceAnsiError();
    reinterpret_cast<FErrorOutputLog*>(LogStorage)->~FErrorOutputLog();
}

void RestartLevel()
{
    EndPass();
    EnterRestartPoint();
}

IMPLEMENT_CLASS(UProgramTestEngine)
IMPLEMENT_CLASS(UProgramTestAudio)
IMPLEMENT_CLASS(UProgramTestViewport)

UProgramTestEngine* MakeTestEngine()
{
    // GConfig and the class system must be up by now, so StartCore comes first.
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
    UCanvas::StaticClass();
    UInput::StaticClass();
    // The input object reads the key enumeration: its names are all it needs.
    UEnum* Keys = new (UInteractions::StaticClass(), FName("EInputKey"), OF_Public) UEnum(nullptr);
    for (INT i = 0; i < IK_MAX; i++)
    {
        // A name's index is its key's number: key 27 is IK_Key1B at index 27.
        char Name[16];
        appSnprintf(Name, sizeof(Name), "IK_Key%02X", i);
        Keys->Names.AddItem(FName(Name));
    }
    UProgramTestEngine* Engine = ConstructObject<UProgramTestEngine>(UProgramTestEngine::StaticClass());
    Engine->Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    Engine->Client->Viewports.AddItem(
        ConstructObject<UProgramTestViewport>(UProgramTestViewport::StaticClass(), Engine->Client));
    g_pEngine = Engine;
    return Engine;
}
