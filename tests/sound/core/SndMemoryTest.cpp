/*
 * Exercises the sound heap from plain blocks up to kept records, aligned blocks and the byte
 * helpers. Fixture heaps with an allowance stand in for the engine heap while they are in scope:
 * the allowance drops with an allocation, and at zero allocations fail. The kept-record test
 * depends on its order, since what an earlier step keeps or frees decides the next count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fixtures/SoundFixture.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMallocHooks.h"

namespace
{

TEST(SndMemoryTest, TheSoundHeapIsTheEngineHeapUnderItsTag)
{
    FFailingSoundMalloc Counting(1000);
    void* Block = SND_fn_pvMallocSnd(100);
    ASSERT_NE(Block, nullptr);
    EXPECT_TRUE(Counting.Pushed.empty()); // the tag was pushed and popped
    // One allocation takes the allowance from 1000 to 999.
    EXPECT_EQ(Counting.Allowed, 999);
    EXPECT_GT(SndHandleOf(Block), 0);
    SND_fn_vFreeSnd(Block);
    SND_fn_vFreeSnd(nullptr);
}

// A record given back is kept for the next one of its type (no heap call,
// made zero again); past SND_KEPT_BLOCKS of a type the heap takes them
// back, and the sound heap's end gives back those kept.
TEST(SndMemoryTest, KeptRecordsAreReusedUpToTheirLimitAndGivenBackAtTheEnd)
{
    struct FRecord
    {
        QWORD Words[5];
    };
    // Counts the frees of the records made here.
    struct FCountingFrees : FFailingSoundMalloc
    {
        using FFailingSoundMalloc::FFailingSoundMalloc;
        std::vector<void*> Made;
        INT Frees = 0;
        void* Malloc(unsigned int Size, const char* Tag) override
        {
            void* Block = FFailingSoundMalloc::Malloc(Size, Tag);
            // Records just the blocks asked for under this tag, so frees of other blocks do not
            // disturb the count. Tag can be null and is tested before strcmp reads it.
            if (Tag && std::strcmp(Tag, "OvixAudio") == 0)
                Made.push_back(Block);
            return Block;
        }
        void Free(void* Block) override
        {
            // The comparison adds 0 or 1. Made keeps addresses after they are freed, so an address
            // handed out twice is listed twice, and testing for more than zero still counts one
            // free.
            Frees += std::count(Made.begin(), Made.end(), Block) > 0;
            FFailingSoundMalloc::Free(Block);
        }
    };
    SND_fn_vDesInitMallocSnd(); // what earlier tests kept
    FCountingFrees Heap(1000);
    // Room is set aside so that recording a block within it does not allocate while Malloc is
    // running.
    Heap.Made.reserve(100);
    FRecord* First = SndNewKeptRecord<FRecord>();
    ASSERT_NE(First, nullptr);
    // Dirties the record, so the zero check further down shows that reuse clears it.
    std::memset(First, 0xAB, sizeof(*First));
    SndFreeKeptRecord(First);
    FRecord* Again = SndNewKeptRecord<FRecord>();
    EXPECT_EQ(Again, First);
    EXPECT_EQ(Heap.Allowed, 999);
    EXPECT_EQ(Heap.Frees, 0);
    for (QWORD Word : Again->Words)
        EXPECT_EQ(Word, 0u);

    std::vector<FRecord*> Records;
    Records.reserve(SND_KEPT_BLOCKS + 5);
    Records.push_back(Again);
    // Starts at 1 because Again is already in the list. With SND_KEPT_BLOCKS + 5 records live at
    // once, giving them back fills the store and sends the remaining 5 to the heap.
    for (INT i = 1; i < SND_KEPT_BLOCKS + 5; i++)
        Records.push_back(SndNewKeptRecord<FRecord>());
    for (FRecord* Record : Records)
        SndFreeKeptRecord(Record);
    EXPECT_EQ(Heap.Frees, 5);
    SND_fn_vDesInitMallocSnd();
    EXPECT_EQ(Heap.Frees, 5 + SND_KEPT_BLOCKS);
    // A record outliving the end goes straight back to the heap.
    FRecord* Late = SndNewKeptRecord<FRecord>();
    // The store is empty when Late is made, so it comes from the heap. Ending the sound heap while
    // Late is live frees nothing more; giving it back then adds the sixth free beyond the kept
    // ones.
    SND_fn_vDesInitMallocSnd();
    SndFreeKeptRecord(Late);
    EXPECT_EQ(Heap.Frees, 6 + SND_KEPT_BLOCKS);
}

TEST(SndMemoryTest, AllocationFailuresAreReported)
{
    FFailingSoundMalloc Failing(0);
    SndReportsClear();
    EXPECT_EQ(SND_fn_pvMallocSnd(16), nullptr);
    EXPECT_EQ(SND_fn_pvMallocSndAligned(16, 16), nullptr);
    // The plain and the aligned request fail with one report each.
    EXPECT_EQ(SndReportCount(), 2);
    EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, ""));
}

TEST(SndMemoryTest, AlignedBlocks)
{
    for (unsigned int Alignment : {4u, 16u, 64u, 128u})
    {
        // The four bytes before an aligned block hold the address of the block it was cut from.
        // Bytes 00 12 34 50, for instance, read as 0x00123450, and at least 8 bytes must separate
        // the two addresses.
        BYTE* Block = static_cast<BYTE*>(SND_fn_pvMallocSndAligned(100, Alignment));
        ASSERT_NE(Block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % Alignment, 0u);
        // The underlying block's address, most significant byte first.
        const DWORD Raw = (DWORD)Block[-4] << 24 | (DWORD)Block[-3] << 16 | (DWORD)Block[-2] << 8 | Block[-1];
        EXPECT_LE(Raw + 8, PtrToAddr32(Block));
        std::memset(Block, 0x5A, 100);
        SND_fn_vFreeSndAligned(Block);
    }
    SND_fn_vFreeSndAligned(nullptr);
}

TEST(SndMemoryTest, AlignedGrowKeepsTheContentsOrTheOldBlock)
{
    BYTE* Block = static_cast<BYTE*>(SND_fn_pvMallocSndAligned(40, 16));
    for (INT i = 0; i < 40; i++)
        Block[i] = (BYTE)i;
    BYTE* Grown = static_cast<BYTE*>(SND_fn_pvReAllocSndAligned(Block, 4000, 16));
    ASSERT_NE(Grown, nullptr);
    for (INT i = 0; i < 40; i++)
        EXPECT_EQ(Grown[i], i);
    {
        FFailingSoundMalloc Failing(0);
        // A failed grow returns null without freeing the old block, so a caller must keep the old
        // pointer until the result is known.
        EXPECT_EQ(SND_fn_pvReAllocSndAligned(Grown, 8000, 16), nullptr);
    }
    // The old block is still whole and still ours to free.
    for (INT i = 0; i < 40; i++)
        EXPECT_EQ(Grown[i], i);
    SND_fn_vFreeSndAligned(Grown);
}

TEST(SndMemoryTest, CopyMoveAndFill)
{
    BYTE Buffer[16];
    for (INT i = 0; i < 16; i++)
        Buffer[i] = (BYTE)(i + 1);
    // The ranges overlap with the destination ahead: copying upwards byte by byte would spread the
    // first 1 over the range. Bytes 0 and 11 lie outside it and keep 1 and 12.
    SND_fn_vMemMoveSnd(Buffer + 1, Buffer, 10);
    const BYTE Moved[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
    EXPECT_EQ(std::memcmp(Buffer, Moved, sizeof(Moved)), 0);
    // Overlap the other way: the 2, 3, 4, 5 at index 2 land at index 0.
    SND_fn_vMemMoveSnd(Buffer, Buffer + 2, 4);
    EXPECT_EQ(Buffer[0], 2);
    EXPECT_EQ(Buffer[3], 5);
    // The low byte of 0x1AB, 0xAB, is what gets written, and a length of 3 leaves index 3 at 5.
    SND_fn_vMemsetSnd(Buffer, 0x1AB, 3);
    EXPECT_EQ(Buffer[2], 0xAB);
    EXPECT_EQ(Buffer[3], 5);
    SND_fn_vMemCopySnd(Buffer + 8, Buffer, 2);
    EXPECT_EQ(Buffer[9], 0xAB);
}

TEST(SndMemoryDeathTest, ARecordOutsideTheEngineHeapHasNoHandle)
{
    int OnTheStack = 0;
    EXPECT_DEATH(SndHandleOf(&OnTheStack), "outside the engine heap");
}

} // namespace
