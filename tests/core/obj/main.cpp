// Entry of the object-system tests: the heap and allocator, the name table,
// localised texts from the repository's system/ folder, a fatal-error device
// that throws the message, then the object system itself.
#include <gtest/gtest.h>

#include <new>

#include "ObjTestSupport.h"
#include "core/FConfigCacheIni.h"
#include "core/XnMem.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"

int main(int argc, char** argv)
{
    // Never destroyed: the object tables still hold blocks when the
    // process ends.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);

    static FThrowingError Error;
    GError = &Error;
    static FFileManagerHost Files(XN_SOURCE_DIR "/system");
    GFileManager = &Files;
    static FConfigCacheIni Config;
    GConfig = &Config;
    GIsStarted = 1;

    FName::StaticInit();
    // Built before the object system runs: waits on the auto-registration list.
    UTestQueued::StaticClass();
    UObject::StaticInit();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
