// Entry of the render tests: the heap and allocator, the name table, a
// fatal-error device that throws, the engine's class records, then the object
// system (the heat-vision proxy reads materials and builds its light actor in
// the transient package).
#include <gtest/gtest.h>

#include <new>

#include "core/FConfigCacheIni.h"
#include "core/XnMem.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerHost.h"
#include "platform/FMallocAnsi.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/XnEngineClasses.h"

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
    RegisterEngineClasses();
    UObject::StaticInit();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
