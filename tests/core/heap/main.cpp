// Heap test entry: the tests bring the heap up themselves (malloc_init
// discards every block), so no allocator is installed here and the host's
// own allocations stay with the C library.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
