// Entry of the world tests: the heap, a fatal-error device that throws the
// message, the engine's class records registered before the object system
// starts (as the program does), and script allowed to run.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "platform/FMallocAnsi.h"
#include "tests/fixtures/ThrowingError.h"
#include "WorldTestSupport.h"

int main(int argc, char** argv)
{
    // Never destroyed: the object tables still hold blocks when the
    // process ends.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);

    static FThrowingError Error;
    GError = &Error;
    GIsStarted = 1;

    FName::StaticInit();
    // The child of the record-linking test starts from no engine records.
    bool FreshRecords = false;
    for (int i = 1; i < argc; i++)
        FreshRecords |= strstr(argv[i], "gtest_internal_run_death_test") && strstr(argv[i], "FreshRecords");
    if (FreshRecords)
        UObject::StaticInit();
    else
        StartWorldTests();
    GIsScriptable = 1;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
