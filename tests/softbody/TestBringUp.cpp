// The engine's classes (soft bodies hang on actors in a level); script runs
// (the bodies send events).
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
    .Scriptable = true,
};
