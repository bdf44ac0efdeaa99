// The object-system tests read localised texts from the repository's
// system/ folder; one test class is built before the object system runs, so
// it waits on the auto-registration list.
#include "ObjTestSupport.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {
    .Before = [](int, char**) {
        InstallSystemFiles();
        UTestQueued::StaticClass();
    },
};
