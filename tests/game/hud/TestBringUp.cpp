// The HUD tests: the engine's and the game's classes before the
// object system starts, the engine's natives and the script-event names
// after, and script allowed to run. No disc: the tests give the classes
// their events.
#include "core/XnNativeNames.h"
#include "engine/XnEngine.h"
#include "engine/XnEventNames.h"
#include "tests/fixtures/GameClasses.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

const FTestBringUp GTestBringUp = {
    .Before =
        [](int, char**) {
            RegisterEngineClasses();
            RegisterGameClasses();
        },
    .After =
        [] {
            RegisterEngineNatives();
            InstallEngineNativeLookups();
            InitScriptEventNames();
            // The game's fixed animation and bone names, as start-up binds
            // them.
            appBindNativeNames();
        },
    .Scriptable = true,
};
