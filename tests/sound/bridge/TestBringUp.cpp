// The audio bridge's tests: the engine's class records registered before
// the object system starts, as the program does.
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {.Before = [](int, char**) { RegisterEngineClasses(); }};
