// The engine's classes over an empty scratch directory.
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallScratchSystem("xnmeshobj", "MeshSystem.ini", "MeshUser.ini");
        RegisterEngineClasses();
    },
};
