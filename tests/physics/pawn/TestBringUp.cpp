// The pawn and movement tests: the engine's classes before the object system
// starts, its natives after, and script allowed to run.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
    .After =
        [] {
            RegisterEngineNatives();
            InstallEngineNativeLookups();
        },
    .Scriptable = true,
};
