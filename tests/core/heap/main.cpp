// Heap test entry: the tests bring the heap up themselves (malloc_init
// discards every block), so no allocator is installed here and the host's
// own allocations stay with the C library.
//
// Started as "heap_test --map-heap" it only brings the heap up, takes a
// block from it and checks that the host's program break lies above the
// heap's room: the start-up probe the tests run many times.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/ps2malloc.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--map-heap") == 0)
    {
        malloc_init();
        const bool Mapped = dlmalloc(16) && reinterpret_cast<uintptr_t>(PS2_HeapRegionBase()) == 0x08000000;
        return Mapped && reinterpret_cast<uintptr_t>(sbrk(0)) >= 0x10000000 ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
