// The engine's classes: sprites make their blend as an object and draw
// actors.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
};
