// The engine's classes.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

// The tests construct resource objects, so their classes must be registered first.
const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) { RegisterEngineClasses(); },
};
