/*
 * Pins down the array's memory policy as well as its contents: when the buffer grows or shrinks,
 * and by how much. The exact capacities matter here, so a change to a growth or shrink rule shows
 * up as a changed number. Lifetimes are checked with a counting element type, and aliasing by
 * passing an array its own elements. Death tests cover sizes that overflow 32 bits and, in checked
 * builds, bad indices.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/XnArray.h"
#include "core/XnString.h"

namespace
{
// Counts live instances, so element construction and destruction can be
// checked to balance through every array operation.
struct FCounted
{
    // Shared by all instances, so a test must set it to zero first. Assignment leaves it alone
    // because it neither creates nor ends an instance.
    static INT Live;
    INT Value;
    FCounted(INT InValue = 0) : Value(InValue) { Live++; }
    FCounted(const FCounted& Other) : Value(Other.Value) { Live++; }
    FCounted& operator=(const FCounted&) = default;
    ~FCounted() { Live--; }
    bool operator==(const FCounted& Other) const { return Value == Other.Value; }
};
INT FCounted::Live = 0;

std::vector<INT> Values(const TArray<INT>& Array)
{
    return std::vector<INT>(Array.begin(), Array.end());
}
} // namespace

TEST(Array, AppendGrowsByAtMostEightSpare)
{
    TArray<INT> Array;
    for (INT i = 1; i <= 36; i++)
    {
        Array.AddItem(i);
        // Up to eight elements the fit is exact. The ninth gives 17, which lasts until the
        // eighteenth gives 17 + 9 / 9 * 9 = 26. The integer division makes the steps.
        const INT Expected = i <= 8 ? i : 17 + (i - 9) / 9 * 9; // 17, 26, 35, 44
        ASSERT_EQ(Array.Capacity, Expected) << "after " << i << " appends";
    }
    EXPECT_EQ(Array.Num(), 36);
    EXPECT_EQ(Array(35), 36);
}

TEST(Array, PlacementAppendFollowsTheAddRule)
{
    TArray<FString> Array;
    for (INT i = 0; i < 9; i++)
        new (Array) FString(appItoa(i));
    EXPECT_EQ(Array.Num(), 9);
    EXPECT_EQ(Array.Capacity, 17);
    EXPECT_STREQ(*Array(8), "8");
}

TEST(Array, InsertGrowsToCountPlusSixteen)
{
    TArray<INT> Array;
    for (INT i = 0; i < 3; i++)
        Array.AddItem(i);
    ASSERT_EQ(Array.Capacity, 3);
    Array.InsertItem(9, 1);
    // The new count of 4 plus 16 spare. Appending would have left far less room.
    EXPECT_EQ(Array.Capacity, 20);
    EXPECT_EQ(Values(Array), (std::vector<INT>{0, 9, 1, 2}));
    // With room to spare no reallocation happens.
    const void* Before = Array.Elements;
    Array.InsertZeroed(0, 2);
    EXPECT_EQ(Array.Elements, Before);
    EXPECT_EQ(Values(Array), (std::vector<INT>{0, 0, 0, 9, 1, 2}));
}

TEST(Array, RemovingEverythingFreesTheBuffer)
{
    TArray<INT> Array;
    Array.AddItem(5);
    Array.Remove(0);
    EXPECT_EQ(Array.Capacity, 0);
    EXPECT_EQ(Array.Elements, nullptr);
}

TEST(Array, RemoveShrinksOnlyPastSixtyFourSpare)
{
    TArray<INT> Array(100);
    ASSERT_EQ(Array.Capacity, 100);
    while (Array.Num() > 36)
    {
        Array.Remove(Array.Num() - 1);
        ASSERT_EQ(Array.Capacity, 100) << "at " << Array.Num();
    }
    // At 36 elements the slack is 64 and the buffer stays; at 35 it is 65 and the buffer is cut to
    // the exact count. One further removal leaves a slack of 1, so nothing moves.
    Array.Remove(35);
    EXPECT_EQ(Array.Capacity, 35);
    Array.Remove(34);
    EXPECT_EQ(Array.Capacity, 35);
}

TEST(Array, RemoveShrinksWhenSlackReachesSixteenKilobytes)
{
    // (element size, capacity) -> the count at which the first shrink happens.
    struct FCase
    {
        // A shrink needs more than 64 spare, and also either a count under two thirds of the
        // capacity or 16384 spare bytes. For {4, 300}, 200 is exactly two thirds and 199 is the
        // first below it. For {1024, 100}, 16 spare elements already make 16384 bytes, but the
        // slack passes 64 at 35.
        INT ElementSize, Capacity, ShrinksAt;
    };
    const FCase Cases[] = {
        {4, 300, 199},   // two-thirds rule only
        {256, 300, 235}, // 65 spare x 256 bytes >= 16384
        {1024, 100, 35}, // byte rule holds earlier, but slack must pass 64
    };
    for (const FCase& Case : Cases)
    {
        FArray Array(Case.Capacity, Case.ElementSize);
        // Removes from the end until the first reallocation; the untyped array must be told the
        // element size on each call.
        while (Array.Capacity == Case.Capacity)
            Array.Remove(Array.Num() - 1, 1, Case.ElementSize);
        EXPECT_EQ(Array.Num(), Case.ShrinksAt) << "element size " << Case.ElementSize;
        EXPECT_EQ(Array.Capacity, Case.ShrinksAt);
    }
}

TEST(Array, RemoveClosesTheGap)
{
    TArray<INT> Array;
    for (INT i = 0; i < 6; i++)
        Array.AddItem(i);
    Array.Remove(1, 2);
    EXPECT_EQ(Values(Array), (std::vector<INT>{0, 3, 4, 5}));
    Array.Remove(0, 0);
    EXPECT_EQ(Array.Num(), 4);
}

TEST(Array, RemoveItemRemovesEveryMatch)
{
    TArray<INT> Array;
    for (INT Value : {7, 1, 7, 7, 2, 7})
        Array.AddItem(Value);
    EXPECT_EQ(Array.RemoveItem(7), 4);
    EXPECT_EQ(Values(Array), (std::vector<INT>{1, 2}));
    EXPECT_EQ(Array.RemoveItem(9), 0);
    EXPECT_EQ(Array.FindItem(2), 1);
    EXPECT_EQ(Array.FindItem(7), INDEX_NONE);
}

TEST(Array, EmptyKeepsTheGivenSlack)
{
    TArray<INT> Array(10);
    Array.Empty(4);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Capacity, 4);
    EXPECT_NE(Array.Elements, nullptr);
    Array.Empty();
    EXPECT_EQ(Array.Elements, nullptr);
}

TEST(Array, CopiesAreExactAndIndependent)
{
    TArray<FString> Source;
    for (INT i = 0; i < 9; i++)
        Source.AddItem(FString::Printf("item %i", i));
    ASSERT_EQ(Source.Capacity, 17);

    TArray<FString> Copy(Source);
    EXPECT_EQ(Copy.Num(), 9);
    EXPECT_EQ(Copy.Capacity, 9);
    // Different buffers show that the strings were copied deeply, not shared.
    EXPECT_NE(Copy(3).Elements, Source(3).Elements);
    EXPECT_STREQ(*Copy(3), "item 3");

    TArray<FString> Assigned;
    Assigned.AddItem("old");
    Assigned = Source;
    EXPECT_EQ(Assigned.Capacity, 9);
    EXPECT_STREQ(*Assigned(8), "item 8");

    const TArray<FString>& Self = Assigned;
    // Source and target are the same array, so freeing the target's elements before copying would
    // lose them.
    Assigned = Self;
    EXPECT_EQ(Assigned.Num(), 9);
    EXPECT_STREQ(*Assigned(0), "item 0");
}

TEST(Array, ShrinkFitsTheCount)
{
    TArray<INT> Array;
    for (INT i = 0; i < 9; i++)
        Array.AddItem(i);
    Array.Shrink();
    EXPECT_EQ(Array.Capacity, 9);
    EXPECT_EQ(Array.Last(), 8);
}

TEST(Array, ElementLifetimesBalance)
{
    FCounted::Live = 0;
    {
        TArray<FCounted> Array;
        for (INT i = 0; i < 20; i++)
            Array.AddItem(FCounted(i));
        EXPECT_EQ(FCounted::Live, 20);
        Array.Remove(3, 5);
        EXPECT_EQ(FCounted::Live, 15);
        // The temporary used for the comparison is gone by the next line, so it does not disturb
        // the count.
        EXPECT_EQ(Array.RemoveItem(FCounted(10)), 1);
        EXPECT_EQ(FCounted::Live, 14);
        TArray<FCounted> Copy(Array);
        EXPECT_EQ(FCounted::Live, 28);
        Copy = TArray<FCounted>(3);
        // The 14 elements of Array plus 3 in Copy: the old 14 of Copy and the temporary's own
        // elements have been destroyed.
        EXPECT_EQ(FCounted::Live, 17);
        Array.Empty(5);
        EXPECT_EQ(FCounted::Live, 3);
    }
    EXPECT_EQ(FCounted::Live, 0);
}

TEST(Array, AppendingAnOwnElementSurvivesReallocation)
{
    TArray<FString> Array;
    for (INT i = 0; i < 8; i++)
        Array.AddItem(FString::Printf("text %i", i));
    ASSERT_EQ(Array.Num(), Array.Capacity);
    // The array is full, so the append moves the buffer while the argument still refers into the
    // old one.
    Array.AddItem(Array(0));
    // There is room this time, but the elements shift up by one. Read after the shift, slot 1
    // would hold "text 0" instead of "text 1".
    Array.InsertItem(Array(1), 0);
    EXPECT_STREQ(*Array(9), "text 0");
    EXPECT_STREQ(*Array(0), "text 1");
}

TEST(ArrayDeathTest, SizesPastThirtyTwoBitsAreFatal)
{
    EXPECT_DEATH(
        {
            TArray<INT> Array;
            Array.Add(0x40000000);
        },
        "exceeds 32-bit");
    // Count and Capacity are set by hand with no buffer behind them, so the check has to fire
    // before any memory is touched. 0x7FFFFFF0 + 0x10 is 2^31, one past INT_MAX.
    EXPECT_DEATH(
        {
            FArray Array;
            Array.Count = Array.Capacity = 0x7FFFFFF0;
            Array.Add(0x10, 1);
        },
        "cannot take");
    // The new count 0x7FFFFFF1 still fits an INT; the 16 spare elements that an insert adds are
    // what overflow.
    EXPECT_DEATH(
        {
            FArray Array;
            Array.Count = Array.Capacity = 0x7FFFFFF0;
            Array.Insert(0, 1, 1);
        },
        "cannot take");
    EXPECT_DEATH(FArray(-1, 4), "cannot take");
}

// Checked builds stop at an index outside the array; release builds leave
// the check out.
TEST(ArrayDeathTest, IndexOutsideTheArrayIsFatalInCheckedBuilds)
{
#if XN_CHECKS
    TArray<INT> Array;
    Array.AddItem(1);
    EXPECT_DEATH(Array(1), "Check failed: IsValidIndex\\(Index\\)");
    EXPECT_DEATH(Array(-1), "Check failed");
    EXPECT_DEATH(Array.Last(1), "Check failed");
    EXPECT_DEATH(Array.Remove(0, 2), "Check failed");
    // With one element, positions 0 and 1 are valid for an insert, as 1 means the end; 2 would
    // leave a gap.
    EXPECT_DEATH(Array.Insert(2), "Check failed");
    TArray<INT> Empty;
    EXPECT_DEATH(Empty.Last(), "Check failed");
#else
    GTEST_SKIP() << "release build: checks compiled away";
#endif
}

// An empty array has no data: adding, inserting or copying nothing must not
// hand a null address to the C library (the sanitizer build checks this).
TEST(Array, NothingAddedToAnEmptyArrayTouchesNoMemory)
{
    TArray<BYTE> Empty;
    // Returns the index of the first added element, which is the old count even when nothing is
    // added.
    EXPECT_EQ(Empty.AddZeroed(0), 0);
    Empty.InsertZeroed(0, 0);
    TArray<BYTE> Copy(Empty);
    EXPECT_EQ(Copy.Num(), 0);
    EXPECT_EQ(appMemcmp(Empty.GetData(), Copy.GetData(), 0), 0);
}
