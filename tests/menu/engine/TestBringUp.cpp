// The engine's classes over an empty scratch directory, where the menu tests
// write their packages and fonts.
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallScratchSystem("xnmenuengine", "MenuSystem.ini", "MenuUser.ini");
        RegisterEngineClasses();
    },
};
