// The HUD tests: the game's classes before the object system starts, the
// engine's natives and names after, and script allowed to run.
#include "tests/fixtures/GameClasses.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {
    .Before = RegisterEngineAndGameClasses,
    .After = RegisterEngineNativesAndNames,
    .Scriptable = true,
};
