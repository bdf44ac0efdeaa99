/*
 * Runs the compact array templates through adding with placement new, removal by range, saving,
 * counting and loading. One templated routine serves both allocators, and its element type keeps a
 * static live count, so the first run has to end at zero for the second to start right.
 */
#include <gtest/gtest.h>

#include "core/XnMathArchive.h"
#include "core/XnSArray.h"
#include "tests/fixtures/RecordArchive.h"

namespace
{
// Counts live instances, so destruction of removed elements shows.
struct FCounted
{
    static inline INT Live = 0;
    INT Value = 0;
    FCounted() { Live++; }
    ~FCounted() { Live--; }
};

template <typename TShort>
void ExpectShortArrayBasics()
{
    {
        TShort A;
        for (INT i = 0; i < 5; i++)
            (new (A) FCounted)->Value = i;
        EXPECT_EQ(A.Num, 5);
        EXPECT_EQ(FCounted::Live, 5);

        void* Before = A.Data;
        A.Remove(2, 0);
        EXPECT_EQ(A.Data, Before) << "removing nothing must not reallocate";
        EXPECT_EQ(A.Num, 5);

        // Removes values 1 and 2 from 0 to 4; the tail moves down, leaving 0, 3, 4.
        A.Remove(1, 2);
        ASSERT_EQ(A.Num, 3);
        EXPECT_EQ(FCounted::Live, 3);
        EXPECT_EQ(A(0).Value, 0);
        EXPECT_EQ(A(1).Value, 3);
        EXPECT_EQ(A(2).Value, 4);

        // Removing the last elements must release the block, and the array must still accept an
        // add afterwards.
        A.Remove(0, 3);
        EXPECT_EQ(A.Data, nullptr);
        EXPECT_EQ(A.Num, 0);
        (new (A) FCounted)->Value = 9;
    }
    EXPECT_EQ(FCounted::Live, 0) << "the destructor destroys every element";
}
} // namespace

TEST(ShortArray, AddRemoveAndDestroyOnBothAllocators)
{
    ExpectShortArrayBasics<TSArray<FCounted>>();
    ExpectShortArrayBasics<TSArray1<FCounted>>();
}

TEST(ShortArray, ThreeVectorsTake36BytesStoredAnd48InMemory)
{
    TSArray<FVector> A;
    new (A) FVector(1, 2, 3);
    new (A) FVector(4, 5, 6);
    new (A) FVector(7, 8, 9);

    FRecordWriter Writer;
    Writer << A;
    // One byte of count, then three vectors of 12 bytes. The collector instead counts 16 bytes per
    // vector in memory.
    ASSERT_EQ(Writer.Bytes.Count, 1 + 36);
    EXPECT_EQ(Writer.Bytes(0), 3);

    FReferenceCollector Counter;
    Counter << A;
    EXPECT_EQ(Counter.CountedNum, 48u);

    TSArray<FVector> B;
    // The existing element shows that loading replaces the contents rather than appending.
    new (B) FVector(0, 0, 0);
    FRecordReader Reader(Writer.Bytes);
    Reader << B;
    ASSERT_EQ(B.Num, 3);
    EXPECT_EQ(B(2).X, 7.0f);
    EXPECT_EQ(B(2).Z, 9.0f);
    EXPECT_EQ(Reader.Offset, Writer.Bytes.Count);
}

TEST(ShortArray, LoadingEmptyOrUnsoundCountsLeavesNoBlock)
{
    TSArray1<FLOAT> A;
    *(FLOAT*)A.AddUninitialized() = 1.0f;

    TArray<BYTE> Zero = ArrayOf({0x00});
    FRecordReader ZeroReader(Zero);
    ZeroReader << A;
    EXPECT_FALSE(ZeroReader.ErrorFlag);
    EXPECT_EQ(A.Data, nullptr);
    EXPECT_EQ(A.Num, 0);

    // A count of 32 with four bytes behind it.
    TArray<BYTE> Short = ArrayOf({0x20, 1, 2, 3, 4});
    FRecordReader ShortReader(Short);
    // 32 floats need 128 bytes, so the load must fail without keeping the count.
    ShortReader << A;
    EXPECT_TRUE(ShortReader.CriticalErrorFlag);
    EXPECT_EQ(A.Num, 0);
}
