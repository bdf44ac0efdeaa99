// The engine's classes: emitters are objects and actors of a test level; the
// sprite emitter's tests draw through the render device on a viewport of
// the engine's client.
#include "tests/fixtures/ViewportFixture.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {.Before = StartClientTests};
