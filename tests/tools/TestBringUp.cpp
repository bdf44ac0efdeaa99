// A scratch disc root with the engine's classes, natives and lookups.
#include "tests/fixtures/EngineDisc.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {.Before = StartEngineDiscBefore, .After = StartEngineDiscAfter, .Scriptable = true};
