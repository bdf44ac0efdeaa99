// The game tests: a scratch disc root whose system configuration file is
// "psx2game.ini", the engine's classes, and the game layer's records built
// before the object system starts, as the program's class list builds them;
// the engine's natives after. The child of the record-linking test starts
// from no game records.
#include <cstring>

#include "core/XnFile.h"
#include "engine/XnEventNames.h"
#include "game/campaign/UKvAbstractGameManager.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

namespace
{
void Before(int argc, char** argv)
{
    bool FreshRecords = false;
    for (int i = 1; i < argc; i++)
        FreshRecords |= strstr(argv[i], "gtest_internal_run_death_test") && strstr(argv[i], "FreshRecords");
    InstallScratchSystem("gametest", "psx2game.ini", "psx2user.ini");
    static TArray<FString> Paths;
    Paths.AddItem(FString("*.u"));
    Paths.AddItem(FString("*.vqm"));
    GPackageSearch.Paths = &Paths;
    RegisterEngineClasses();
    if (!FreshRecords)
    {
        // The engine's actor script returns the game manager, as on the
        // engine's test disc.
        RegisterGameClasses();
        UKvAbstractGameManager::StaticClass();
    }
}

// The script-event names natives raise, as start-up makes them.
void After()
{
    StartEngineDiscAfter();
    InitScriptEventNames();
}
} // namespace

const FTestBringUp GTestBringUp = {.Before = Before, .After = After, .Scriptable = true};
