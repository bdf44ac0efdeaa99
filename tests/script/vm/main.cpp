// Entry of the script-machine tests: the heap and allocator, the name table,
// a fatal-error device that throws the message, the object system, and
// script allowed to run.
#include <gtest/gtest.h>

#include <new>

#include "ScriptTestSupport.h"
#include "core/XnPSX2.h"
#include "core/XnMem.h"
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
    UScriptTestObj::StaticClass();
    UObject::ProcessRegistrants();
    RegisterTestNatives();
    GIsScriptable = 1;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
