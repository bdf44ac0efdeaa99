// Entry of the native-function tests: the heap and allocator, the name
// table, a fatal-error device that throws the message, the object system
// with the test classes, and script allowed to run.
#include <gtest/gtest.h>

#include <new>

#include "NativeTestSupport.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "platform/FMallocAnsi.h"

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
    UObject::StaticInit();
    UNativeTestObj::StaticClass();
    UNativeTestChild::StaticClass();
    UNativeConfigObj::StaticClass();
    UObject::ProcessRegistrants();
    GIsScriptable = 1;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
