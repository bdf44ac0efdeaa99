/*
 * Checks the IOP heap and byte access to IOP memory by address. The fixture resets the memory
 * before each of its tests, so each begins with the whole heap in one free block and block
 * addresses can be predicted. The death tests stand outside the fixture and expect an access past
 * the end to stop the process.
 */
#include <gtest/gtest.h>

#include "console/host/IopMemoryControl.h"

namespace
{

class IopMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { IopMemoryReset(); }
};

} // namespace

TEST_F(IopMemoryTest, HeapGivesAlignedBlocksAndCoalescesOnFree)
{
    const DWORD Initial = sceSifQueryMaxFreeMemSize();
    EXPECT_EQ(Initial, (DWORD)(IOP_MEMORY_SIZE - IOP_HEAP_BASE));

    const DWORD A = sceSifAllocIopHeap(100);
    const DWORD B = sceSifAllocIopHeap(16384);
    const DWORD C = sceSifAllocIopHeap(1);
    ASSERT_NE(A, 0u);
    ASSERT_NE(B, 0u);
    ASSERT_NE(C, 0u);
    for (DWORD Addr : { A, B, C })
    {
        EXPECT_EQ(Addr % IOP_HEAP_ALIGN, 0u);
        EXPECT_GE(Addr, (DWORD)IOP_HEAP_BASE);
    }
    EXPECT_EQ(B, A + 112); // 100 rounded up to 16
    EXPECT_EQ(C, B + 16384);

    // A hole between live blocks is reused, and freeing neighbours merges them.
    EXPECT_EQ(sceSifFreeIopHeap(A), 0);
    EXPECT_EQ(sceSifAllocIopHeap(112), A);
    EXPECT_EQ(sceSifFreeIopHeap(A), 0);
    EXPECT_EQ(sceSifFreeIopHeap(B), 0);
    // C is still live above the hole, so this size fits at A only if the two freed blocks became
    // one.
    EXPECT_EQ(sceSifAllocIopHeap(112 + 16384), A);
    EXPECT_EQ(sceSifFreeIopHeap(A), 0);
    EXPECT_EQ(sceSifFreeIopHeap(C), 0);
    EXPECT_EQ(sceSifQueryMaxFreeMemSize(), Initial);
    EXPECT_EQ(IopHeapTotalFree(), Initial);
}

TEST_F(IopMemoryTest, HeapFailuresAnswerZeroOrMinusOne)
{
    EXPECT_EQ(sceSifAllocIopHeap(0), 0u);
    EXPECT_EQ(sceSifAllocIopHeap(IOP_MEMORY_SIZE), 0u);
    // Rounded up to 16 in 32 bits this size would wrap to 0, so it must not pass for a small
    // request.
    EXPECT_EQ(sceSifAllocIopHeap(0xFFFFFFFFu), 0u);

    const DWORD A = sceSifAllocIopHeap(64);
    EXPECT_EQ(sceSifFreeIopHeap(A + 16), -1); // not the start of a block
    EXPECT_EQ(sceSifFreeIopHeap(0), -1);
    EXPECT_EQ(sceSifFreeIopHeap(A), 0);
    EXPECT_EQ(sceSifFreeIopHeap(A), -1); // already free

    // Exhausting the heap: the largest block fits exactly once.
    const DWORD All = sceSifAllocIopHeap(sceSifQueryMaxFreeMemSize());
    EXPECT_NE(All, 0u);
    EXPECT_EQ(sceSifQueryMaxFreeMemSize(), 0u);
    EXPECT_EQ(sceSifAllocIopHeap(16), 0u);
}

TEST_F(IopMemoryTest, ReadWriteByIopAddressAndResetClears)
{
    const DWORD Addr = sceSifAllocIopHeap(32);
    const BYTE Data[5] = { 1, 2, 3, 4, 5 };
    IopMemoryWrite(Addr + 3, Data, sizeof(Data));
    BYTE Back[8] = {};
    // Starts one byte before the written data and ends two past it, so stray bytes on either side
    // show.
    IopMemoryRead(Addr + 2, Back, sizeof(Back));
    const BYTE Expected[8] = { 0, 1, 2, 3, 4, 5, 0, 0 };
    EXPECT_EQ(0, memcmp(Back, Expected, sizeof(Back)));

    // The last byte of IOP memory is reachable; one past it is not.
    EXPECT_TRUE(IopMemoryRangeValid(IOP_MEMORY_SIZE - 1, 1));
    EXPECT_FALSE(IopMemoryRangeValid(IOP_MEMORY_SIZE - 1, 2));
    // In 32 bits the end would be 0x10, which looks like a low valid address.
    EXPECT_FALSE(IopMemoryRangeValid(0xFFFFFFF0u, 0x20)); // no wrap-around

    IopMemoryReset();
    IopMemoryRead(Addr + 2, Back, sizeof(Back));
    EXPECT_EQ(Back[1], 0);
    // The block was not freed, so getting the same address shows that the reset empties the heap
    // too.
    EXPECT_EQ(sceSifAllocIopHeap(32), Addr);
}

TEST(IopMemoryDeathTest, AccessOutsideIopMemoryIsFatal)
{
    BYTE Byte = 0;
    EXPECT_DEATH(IopMemoryRead(IOP_MEMORY_SIZE, &Byte, 1), "outside IOP memory");
    EXPECT_DEATH(IopMemoryWrite(IOP_MEMORY_SIZE - 4, "12345678", 8), "outside IOP memory");
}
