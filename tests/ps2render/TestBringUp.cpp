// The render device's tests lock viewports of the engine's client.
#include "tests/fixtures/ViewportFixture.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {.Before = StartClientTests};
