/*
 * Checks that heap pointers survive the trip through a 32-bit address and that a stack address
 * stops the program.
 */
#include <gtest/gtest.h>

#include "core/FMalloc.h"
#include "core/XnAddr.h"

TEST(XnAddr, HeapPointerRoundTrips)
{
    void* Block = appMalloc(64, "Test");
    const DWORD Addr = PtrToAddr32(Block);
    EXPECT_EQ(Addr32ToPtr(Addr), Block);
    EXPECT_EQ(PtrToAddr32(nullptr), 0u);
    appFree(Block);
}

TEST(XnAddrDeathTest, StackAddressIsRefused)
{
    int Local = 0;
    EXPECT_DEATH(PtrToAddr32(&Local), "does not fit in 32 bits");
}
