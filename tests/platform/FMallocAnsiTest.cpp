/*
 * Checks that the runtime-backed allocator keeps realloc's edge cases, and that destroying an
 * allocator while it is installed as GMalloc leaves GMallocError in its place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/XnMem.h"
#include "platform/FMallocAnsi.h"

TEST(FMallocAnsi, ReallocFollowsTheRuntimeContract)
{
    FMallocAnsi Malloc;
    // A null block allocates.
    char* Block = static_cast<char*>(Malloc.Realloc(nullptr, 16, "Test"));
    ASSERT_NE(Block, nullptr);
    std::memcpy(Block, "0123456789abcdef", 16);
    // Growing keeps the contents.
    Block = static_cast<char*>(Malloc.Realloc(Block, 4000, "Test"));
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(std::memcmp(Block, "0123456789abcdef", 16), 0);
    // Size 0 frees and answers null, with or without a block.
    EXPECT_EQ(Malloc.Realloc(Block, 0, "Test"), nullptr);
    EXPECT_EQ(Malloc.Realloc(nullptr, 0, "Test"), nullptr);
    Malloc.Free(nullptr);
    EXPECT_EQ(Malloc.MemDebugInfo(0), 0);
    EXPECT_EQ(Malloc.FreeExtraMem(), 0);
}

TEST(FMallocAnsi, DestroyedAllocatorIsUninstalled)
{
    FMalloc* Saved = GMalloc;
    {
        FMallocAnsi Local;
        GMalloc = &Local;
    }
    EXPECT_EQ(GMalloc, GMallocError);
    {
        // Other is never installed, so it is built and destroyed while GMalloc holds GMallocError.
        FMallocAnsi Other;
    }
    // GMallocError is still installed here, so the saved allocator must return before the check.
    GMalloc = Saved;
    EXPECT_TRUE(appIsMallocInstalled());
}
