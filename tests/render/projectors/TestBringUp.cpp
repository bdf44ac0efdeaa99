// The engine's classes: projectors are actors and their materials objects.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
};
