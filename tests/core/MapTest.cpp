/*
 * Checks TMap and TMultiMap through their public calls and also through their internals: PairList,
 * which holds the pairs in the order they were added, and Buckets, the hash table over it. Many
 * tests assert BucketCount as well as the contents, because growing and shrinking rebuild the
 * table and a faulty rebuild would show up as failed lookups. The last test pins the hash
 * functions that choose the bucket.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/XnMap.h"

TEST(Map, TableDoublesPastThreePairsPerBucket)
{
    TMap<INT, INT> Map;
    EXPECT_EQ(Map.BucketCount, 8);
    EXPECT_EQ(Map.Num(), 0);
    for (INT i = 1; i <= 41; i++)
    {
        Map.Set(i * 7, i);
        // The limits are 24 pairs for 8 buckets and 40 for 16, which fits 2 * BucketCount + 8. The
        // 25th and the 41st pair each double the table.
        const INT Expected = i <= 24 ? 8 : i <= 40 ? 16 : 32;
        ASSERT_EQ(Map.BucketCount, Expected) << "after " << i << " pairs";
    }
    for (INT i = 1; i <= 41; i++)
        ASSERT_EQ(Map.FindRef(i * 7), i);
    EXPECT_EQ(Map.Find(3), nullptr);
}

TEST(Map, RemovingEveryPairRelaxesToEight)
{
    TMap<INT, INT> Map;
    for (INT i = 0; i < 41; i++)
        Map.Set(i, i);
    ASSERT_EQ(Map.BucketCount, 32);

    // An absent key changes nothing, not even the table.
    const INT* Table = Map.Buckets;
    EXPECT_EQ(Map.Remove(100), 0);
    EXPECT_EQ(Map.Buckets, Table);
    EXPECT_EQ(Map.BucketCount, 32);

    for (INT i = 0; i < 41; i++)
        ASSERT_EQ(Map.Remove(i), 1);
    EXPECT_EQ(Map.Num(), 0);
    EXPECT_EQ(Map.BucketCount, 8);
}

TEST(Map, RelaxingKeepsLookupsWorking)
{
    TMap<INT, INT> Map;
    for (INT i = 0; i < 200; i++)
        Map.Set(i, i * 2);
    for (INT i = 0; i < 200; i += 3)
        Map.Remove(i);
    // Removing the 67 multiples of 3 leaves 133 pairs, still too many for the table to shrink.
    EXPECT_EQ(Map.BucketCount, 128);
    for (INT i = 0; i < 200; i++)
    {
        const INT* Value = Map.Find(i);
        if (i % 3 == 0)
            ASSERT_EQ(Value, nullptr) << i;
        else
            ASSERT_TRUE(Value && *Value == i * 2) << i;
    }
}

TEST(Map, StringKeysIgnoreCaseAndKeepTheFirstSpelling)
{
    TMap<FString, INT> Map;
    Map.Set("Key", 1);
    Map.Set(FString("KEY"), 2);
    Map.Set("other", 3);
    EXPECT_EQ(Map.Num(), 2);
    ASSERT_NE(Map.Find("kEy"), nullptr);
    EXPECT_EQ(*Map.Find("kEy"), 2);
    EXPECT_EQ(*Map.Find(FString("OTHER")), 3);
    TMap<FString, INT>::TIterator It(Map);
    // Setting "KEY" replaced the value but not the key, so the first pair keeps the spelling it
    // was added with.
    EXPECT_STREQ(*It.Key(), "Key");
    EXPECT_EQ(Map.Remove("KEY"), 1);
    EXPECT_EQ(Map.Find("key"), nullptr);
}

TEST(Map, MultiMapFindsTheLastAndIteratesInOrder)
{
    TMultiMap<FString, INT> Map;
    Map.Add("Paths", 1);
    Map.Add("Other", 5);
    Map.Add("paths", 2);
    EXPECT_EQ(*Map.Find("PATHS"), 2);

    std::vector<INT> Visited;
    for (TMultiMap<FString, INT>::TConstIterator It(Map); It; ++It)
        Visited.push_back(It.Value());
    EXPECT_EQ(Visited, (std::vector<INT>{1, 5, 2}));

    TArray<INT> Values;
    Map.MultiFind("paths", Values);
    ASSERT_EQ(Values.Num(), 2);
    EXPECT_EQ(Values(0), 1);
    EXPECT_EQ(Values(1), 2);

    // Set replaces the pair found first in its chain: the latest.
    Map.Set("Paths", 9);
    EXPECT_EQ(Map.Num(), 3);
    // Index 2 is the pair added third, "paths" with value 2. The older "Paths" pair at index 0
    // keeps its 1, and Remove then takes out both.
    EXPECT_EQ(Map.PairList(2).Value, 9);
    EXPECT_EQ(Map.Remove("PATHS"), 2);
    EXPECT_EQ(Map.Num(), 1);
}

TEST(Map, IteratorRemovalRelaxesWhenDone)
{
    TMap<INT, INT> Map;
    for (INT i = 0; i < 41; i++)
        Map.Set(i, i);
    ASSERT_EQ(Map.BucketCount, 32);
    {
        TMap<INT, INT>::TIterator It(Map);
        for (; It; ++It)
            if (It.Key() % 4 != 0)
                It.RemoveCurrent();
        // Removal through the iterator leaves the table size alone while the walk goes on. The
        // table shrinks when the iterator is destroyed, so the inner scope has to end before the
        // next checks: 11 keys remain, 0 to 40 in steps of 4, and 32 buckets become 16.
        EXPECT_EQ(Map.BucketCount, 32);
    }
    EXPECT_EQ(Map.Num(), 11);
    EXPECT_EQ(Map.BucketCount, 16);
    for (INT i = 0; i < 41; i++)
        ASSERT_EQ(Map.Find(i) != nullptr, i % 4 == 0) << i;
}

TEST(Map, CopiesRehashTheirOwnTable)
{
    TMap<FString, INT> Source;
    for (INT i = 0; i < 30; i++)
        Source.Set(FString::Printf("key%i", i), i);
    ASSERT_EQ(Source.BucketCount, 16);

    TMap<FString, INT> Copy(Source);
    EXPECT_EQ(Copy.BucketCount, 16);
    EXPECT_NE(Copy.Buckets, Source.Buckets);
    EXPECT_EQ(Copy.PairList.Capacity, 30);

    TMap<FString, INT> Assigned;
    Assigned.Set("stale", 1);
    Assigned = Source;
    // Emptying the source before the lookups shows that neither copy depends on its pairs or its
    // table.
    Source.Empty();
    EXPECT_EQ(Source.BucketCount, 8);
    EXPECT_EQ(Source.Find("key3"), nullptr);
    for (INT i = 0; i < 30; i++)
    {
        const FString Key = FString::Printf("KEY%i", i);
        ASSERT_EQ(Copy.FindRef(Key), i);
        ASSERT_EQ(Assigned.FindRef(Key), i);
    }
    EXPECT_EQ(Assigned.Find("stale"), nullptr);
    // Assigning through this reference is a self-assignment. An operator that emptied its target
    // before copying would lose every pair here.
    const TMap<FString, INT>& Self = Assigned;
    Assigned = Self;
    EXPECT_EQ(Assigned.FindRef("key29"), 29);
}

TEST(Map, AddingAValueHeldByTheMapSurvivesGrowth)
{
    TMap<INT, FString> Map;
    for (INT i = 0; i < 8; i++)
        Map.Set(i, FString::Printf("value %i", i));
    // The array must be exactly full, so that the next Set has to reallocate it. The value passed
    // in lives in that same array, and reading it after the old storage was freed would be a use
    // of dead memory.
    ASSERT_EQ(Map.PairList.Num(), Map.PairList.Capacity);
    Map.Set(8, *Map.Find(0));
    EXPECT_STREQ(**Map.Find(8), "value 0");
}

TEST(Map, KeyHashes)
{
    EXPECT_EQ(appStrihash(""), 0u);
    EXPECT_EQ(appStrihash("a"), GCRCTable['A']);
    // Golden values over several characters pin the table and the direction
    // of the shift; a string key lands in bucket hash & (BucketCount - 1).
    EXPECT_EQ(appStrihash("AB"), 0x60BE9CEDu);
    EXPECT_EQ(appStrihash("engine"), 0x5B9001B7u);
    TMap<FString, INT> Map;
    Map.Set("Engine", 1);
    // 0x5B9001B7 & 7 is 7, and that bucket holds 0, the index of the first pair in PairList.
    EXPECT_EQ(Map.Buckets[0x5B9001B7u & 7], 0);
    EXPECT_EQ(appStrihash("MixedCase_1"), appStrihash("mIXEDcASE_1"));
    EXPECT_NE(appStrihash("\xE9"), appStrihash("\xC9")); // only a-z fold
    EXPECT_EQ(GetTypeHash(FString("Abc")), appStrihash("aBC"));
    // The low half is 1 and the high half 2; a hash that dropped the high half would give 1.
    EXPECT_EQ(GetTypeHash((QWORD)0x0000000200000001ull), 47u);
    EXPECT_EQ(GetTypeHash((INT)-1), 0xFFFFFFFFu);
}
