// The engine's classes over an empty scratch directory, where the screens'
// tests write their texts.
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallScratchSystem("xnmenuscreens", "MenuSystem.ini", "MenuUser.ini");
        RegisterEngineClasses();
    },
};
