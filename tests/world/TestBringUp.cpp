// The world tests: the engine's class records registered before the object
// system starts (as the program does), the engine's natives after, and
// script allowed to run. The child of the record-linking test starts from no
// engine records.
#include <cstring>

#include "WorldTestSupport.h"
#include "tests/support/TestBringUp.h"

namespace
{
bool GFreshRecords = false;
}

const FTestBringUp GTestBringUp = {
    .Before =
        [](int argc, char** argv) {
            for (int i = 1; i < argc; i++)
                GFreshRecords |= strstr(argv[i], "gtest_internal_run_death_test") && strstr(argv[i], "FreshRecords");
            if (!GFreshRecords)
                RegisterWorldTestClasses();
        },
    .After =
        [] {
            if (!GFreshRecords)
                StartWorldTestNatives();
        },
    .Scriptable = true,
};
