// Test entry: brings the engine heap and allocator up as the program's
// start-up does, then runs the tests.
#include <gtest/gtest.h>

#include "core/ps2malloc.h"
#include "platform/FMallocAnsi.h"

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    malloc_init();
    GMalloc = &Malloc;
    GMalloc->Init();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
