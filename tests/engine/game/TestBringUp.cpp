// A scratch disc root with the engine's classes, natives and lookups, the
// recorder of script events, and a recording in-memory file manager (where
// hub levels are saved).
#include "GameTestSupport.h"
#include "console/host/IopService.h"
#include "platform/SndRpc.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/support/TestBringUp.h"

namespace
{
void Before(int argc, char** argv)
{
    StartEngineDiscBefore(argc, argv);
    GGetMemFileManager = [] { return (FFileManager*)&GMemFiles; };
    // The IOP side, where saved games live.
    IopServiceStart();
    SND_fn_eInitRPC();
    RegisterGameTestClasses();
}

void After()
{
    StartEngineDiscAfter();
    InstallEventRecorder();
}
} // namespace

const FTestBringUp GTestBringUp = {.Before = Before, .After = After, .Scriptable = true};
