// The client's surroundings: a scratch host root with in-memory
// configuration, the memory cache and the engine's classes.
#include "tests/fixtures/ViewportFixture.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {.Before = StartClientTests};
