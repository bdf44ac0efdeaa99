// The engine's classes over an empty scratch directory, where the font and
// texture tests write their packages.
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"
#include "world/XnEngineClasses.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallScratchSystem("xnmaterials", "MaterialsSystem.ini", "MaterialsUser.ini");
        RegisterEngineClasses();
    },
};
