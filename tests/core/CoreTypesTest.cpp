/*
 * Checks that Align rounds up to a multiple and that appMalloc returns a non-null block for
 * appFree.
 */
#include <gtest/gtest.h>

#include "core/CoreTypes.h"
#include "core/FMalloc.h"

TEST(CoreTypes, AlignRoundsUpToPowerOfTwo)
{
    EXPECT_EQ(Align(0, 16), 0);
    EXPECT_EQ(Align(1, 16), 16);
    EXPECT_EQ(Align(16, 16), 16);
    EXPECT_EQ(Align(17, 4), 20);
}

TEST(CoreTypes, AllocatorIsInstalledForTests)
{
    void* Block = appMalloc(32, "Test");
    ASSERT_NE(Block, nullptr);
    appFree(Block);
}
