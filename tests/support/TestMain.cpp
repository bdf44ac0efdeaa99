// Test entry of the platform layer and above: the engine heap and the
// platform's allocator come up as the program's start-up brings them up.
#include <gtest/gtest.h>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    appInitHeap(&Malloc);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
