// The engine's classes: the drawers make their line materials as objects.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
};
