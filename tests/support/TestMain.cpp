// Test entry of the platform layer and above: the engine heap and the
// platform's allocator come up as the program's start-up brings them up.
#include <gtest/gtest.h>

#include <new>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

int main(int argc, char** argv)
{
    // Never destroyed: tests that bring the object system up leave blocks in
    // its tables, which are freed after main returns.
    alignas(FMallocAnsi) static unsigned char MallocStorage[sizeof(FMallocAnsi)];
    appInitHeap(new (MallocStorage) FMallocAnsi);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
