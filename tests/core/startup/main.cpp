// Entry of the start-up tests: the engine heap only; each case starts the
// core itself, in a child process.
#include <gtest/gtest.h>

#include "core/ps2malloc.h"

int main(int argc, char** argv)
{
    malloc_init();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
