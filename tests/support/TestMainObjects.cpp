// Test entry of the binaries that bring the object system up: the steps
// every one shares, with each binary's own additions (GTestBringUp) between
// them.
#include <gtest/gtest.h>

#include <new>

#include "core/XnMem.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "platform/FMallocAnsi.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/support/TestBringUp.h"

int main(int argc, char** argv)
{
    // Never destroyed: the object tables still hold blocks when the process
    // ends.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);

    static FThrowingError Error;
    GError = &Error;
    GIsStarted = 1;

    FName::StaticInit();
    if (GTestBringUp.Before)
        GTestBringUp.Before(argc, argv);
    UObject::StaticInit();
    if (GTestBringUp.After)
        GTestBringUp.After();
    if (GTestBringUp.Scriptable)
        GIsScriptable = 1;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
