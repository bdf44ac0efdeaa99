#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_EQ(Counting.Allowed, 999);
    EXPECT_GT(SndHandleOf(Block), 0);
    SND_fn_vFreeSnd(Block);
    SND_fn_vFreeSnd(nullptr);
}

TEST(SndMemoryTest, AllocationFailuresAreReported)
{
    FFailingSoundMalloc Failing(0);
    SndReportsClear();
    EXPECT_EQ(SND_fn_pvMallocSnd(16), nullptr);
    EXPECT_EQ(SND_fn_pvMallocSndAligned(16, 16), nullptr);
    EXPECT_EQ(SndReportCount(), 2);
    EXPECT_TRUE(SndReported(SND_ERR_OUT_OF_MEMORY, ""));
}

TEST(SndMemoryTest, AlignedBlocks)
{
    for (unsigned int Alignment : {4u, 16u, 64u, 128u})
    {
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
    SND_fn_vMemMoveSnd(Buffer + 1, Buffer, 10);
    const BYTE Moved[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
    EXPECT_EQ(std::memcmp(Buffer, Moved, sizeof(Moved)), 0);
    SND_fn_vMemMoveSnd(Buffer, Buffer + 2, 4);
    EXPECT_EQ(Buffer[0], 2);
    EXPECT_EQ(Buffer[3], 5);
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
