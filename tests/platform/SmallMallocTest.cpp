/*
 * Checks the small-block allocator and the heap's free-memory report. The fixture puts a counting
 * allocator in front of GMalloc, so a test can tell blocks served from the free lists from
 * requests that went through to the heap. Sizes up to 128 are handled by class, and the caller
 * passes the size again when freeing, because it selects the list or the heap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "core/FMalloc.h"
#include "core/ps2malloc.h"
#include "platform/SmallMalloc.h"

namespace
{
// Counts calls and forwards to the allocator it replaces.
class FCountingMalloc : public FMalloc
{
public:
    FMalloc* Inner = nullptr;
    int Mallocs = 0;
    int Frees = 0;
    unsigned int LastSize = 0;
    const char* LastTag = nullptr;

    void* Malloc(unsigned int Size, const char* Tag) override
    {
        Mallocs++;
        LastSize = Size;
        LastTag = Tag;
        return Inner->Malloc(Size, Tag);
    }
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override { return Inner->Realloc(Block, Size, Tag); }
    void Free(void* Block) override
    {
        Frees++;
        Inner->Free(Block);
    }
};

class SmallMallocTest : public ::testing::Test
{
protected:
    FCountingMalloc Counting;
    FMalloc* Saved = nullptr;
    void SetUp() override
    {
        Saved = GMalloc;
        // Taken from Saved before GMalloc is replaced; were Inner the counting allocator itself,
        // Malloc would recurse without end.
        Counting.Inner = Saved;
        GMalloc = &Counting;
    }
    void TearDown() override { GMalloc = Saved; }
};
} // namespace

TEST_F(SmallMallocTest, FreedBlockIsReusedWithinItsClass)
{
    // 17 to 24 bytes share a class.
    void* First = SmallMalloc(20);
    SmallFree(First, 20);
    EXPECT_EQ(SmallMalloc(17), First);
    void* Other = SmallMalloc(25);
    EXPECT_NE(Other, First);
    // Any size of the class may be given back: this block was last asked for with 17, and 24 still
    // finds its list.
    SmallFree(First, 24);
    SmallFree(Other, 25);
    EXPECT_EQ(SmallMalloc(24), First);
    SmallFree(First, 24);
}

TEST_F(SmallMallocTest, EveryClassGivesDistinctAlignedBlocks)
{
    for (unsigned int Size : {0u, 1u, 8u, 9u, 16u, 63u, 64u, 100u, 127u, 128u})
    {
        std::set<void*> Seen;
        void* Blocks[40];
        for (void*& Block : Blocks)
        {
            Block = SmallMalloc(Size);
            ASSERT_NE(Block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 8, 0u);
            EXPECT_TRUE(Seen.insert(Block).second) << Size;
            std::memset(Block, 0xCD, Size);
        }
        for (void* Block : Blocks)
            SmallFree(Block, Size);
    }
}

TEST_F(SmallMallocTest, ListsRefillInBulk)
{
    void* Blocks[16];
    Blocks[0] = SmallMalloc(96);
    // Counting starts after the first request, since that one may have to fill the list.
    const int AfterFirst = Counting.Mallocs;
    for (int Index = 1; Index < 16; Index++)
        Blocks[Index] = SmallMalloc(96);
    // 2048 bytes of 96-byte nodes last for 21 blocks.
    EXPECT_EQ(Counting.Mallocs, AfterFirst);
    for (void* Block : Blocks)
        SmallFree(Block, 96);
    EXPECT_EQ(Counting.Frees, 0);
}

TEST_F(SmallMallocTest, LargerBlocksComeFromGMalloc)
{
    // 129 is the first size past the classes.
    void* Block = SmallMalloc(129);
    EXPECT_EQ(Counting.Mallocs, 1);
    EXPECT_EQ(Counting.LastSize, 129u);
    EXPECT_STREQ(Counting.LastTag, "EatMem");
    SmallFree(Block, 129);
    EXPECT_EQ(Counting.Frees, 1);
    // A null block is ignored and does not reach GMalloc either.
    SmallFree(nullptr, 8);
    EXPECT_EQ(Counting.Frees, 1);
}

/*-----------------------------------------------------------------------------
    GetMemFree.
-----------------------------------------------------------------------------*/

TEST(GetMemFree, ReportsTheHeapsFreeBytes)
{
    ::testing::internal::CaptureStdout();
    // Read right before the call so that no allocation comes between the two figures.
    const int Free = static_cast<int>(dlmallinfo().fordblks);
    const int Reported = GetMemFree(0);
    const int InUse = slMemoryInfo;
    EXPECT_EQ(Reported, Free);
    // The call leaves the rest of 33554432 in slMemoryInfo: 1000000 free bytes would give
    // 32554432.
    EXPECT_EQ(InUse, 33554432 - Free);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "FREE MEM: " + std::to_string(Free) + "\n");

    ::testing::internal::CaptureStdout();
    const int SilentFree = static_cast<int>(dlmallinfo().fordblks);
    EXPECT_EQ(GetMemFree(1), SilentFree);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
