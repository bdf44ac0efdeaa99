/*
 * Checks the global name table: fixed names at set indices, lookup without regard to case, reuse
 * of freed indices, purging, pruning against a list, and storing entries in an archive. The
 * fixture builds the table before a test and takes it down after, so a test can state outright
 * that the first new name gets index 841. Prune puts its text where the loader finds it and then
 * asks DeleteEntry for index -1, which starts the prune. The death tests stay outside the fixture,
 * since they need a table that is not yet started or one filled until its pool runs out.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "core/XnMap.h"
#include "core/XnName.h"

namespace
{
// The list the prune reads in place of "names.ini".
const char* GListText = nullptr;

// Returns 0 for a null GListText, which means there is no list at all; an empty text still returns
// 1 with no bytes. The bytes go in without a terminating zero, so the prune has to work from their
// count.
UBOOL LoadTestList(TArray<BYTE>& Result, const char* Filename)
{
    EXPECT_STREQ(Filename, "names.ini");
    if (!GListText)
        return 0;
    for (const char* P = GListText; *P; P++)
        Result.AddItem((BYTE)*P);
    return 1;
}

class NameTable : public ::testing::Test
{
protected:
    void SetUp() override { FName::StaticInit(); }
    void TearDown() override
    {
        // The table goes first, then the globals. A GIsRunning left at 1 would make the next
        // test's names print to standard output.
        FName::StaticExit();
        GNameListLoader = nullptr;
        GListText = nullptr;
        GIsRunning = 0;
        GIsLoading = 0;
    }

    // Counts slots in use. Names.Num() is larger, because unused and deleted indices stay in the
    // array as null.
    static INT LiveNames()
    {
        INT Count = 0;
        for (FNameEntry* Entry : FName::Names)
            Count += Entry != nullptr;
        return Count;
    }

    // Index -1 stands for the prune, not for a name. Only the pointer to List is kept, so the text
    // must live until this returns; the c_str() of a temporary in the call does.
    static void Prune(const char* List)
    {
        GListText = List;
        GNameListLoader = LoadTestList;
        FName::DeleteEntry(-1);
    }
};
} // namespace

TEST_F(NameTable, StartsWithTheFixedNamesAtTheirIndices)
{
    // The highest fixed index is 840, so the array has 841 slots. 272 of them are filled and 569
    // are null.
    EXPECT_EQ(FName::Names.Num(), 841);
    EXPECT_EQ(LiveNames(), 272);
    EXPECT_EQ(GFixedNameCount, 272);
    // Every fixed name is found again by its text, in any letter case.
    for (INT i = 0; i < GFixedNameCount; i++)
    {
        std::string Upper = GFixedNames[i].Text;
        for (char& C : Upper)
            C = (char)toupper((unsigned char)C);
        // FNAME_Find adds nothing, so a fixed name that was missing would come back as index 0
        // instead of being created by the check itself.
        EXPECT_EQ(FName(Upper.c_str(), FNAME_Find).GetIndex(), GFixedNames[i].Index) << Upper;
        EXPECT_STREQ(*FName((EName)GFixedNames[i].Index), GFixedNames[i].Text);
    }
    EXPECT_EQ(FName::GetEntry(NAME_Vect)->Flags, 0x04000400u);
    EXPECT_EQ(FName::GetEntry(NAME_Log)->Flags, 0x04000000u);
    EXPECT_EQ(FName::GetEntry(NAME_None)->Flags, 0x04000400u);
}

TEST_F(NameTable, TextLookupIgnoresCase)
{
    // The empty text counts as None. All three modes must give the existing index, and the
    // unchanged count at the end shows that no mode added a second entry.
    const struct
    {
        const char* Text;
        INT Index;
    } Cases[] = {{"none", 0}, {"NONE", 0}, {"", 0}, {"LOG", 760}, {"log", 760}, {"fixedarrayproperty", 15},
                 {"DEFAULTCOLOR", 808}, {"remove", 840}};
    for (const auto& Case : Cases)
        for (EFindName Mode : {FNAME_Find, FNAME_Add, FNAME_Intrinsic})
            EXPECT_EQ(FName(Case.Text, Mode).GetIndex(), Case.Index) << Case.Text;
    EXPECT_STREQ(*FName("LOG"), "Log");
    EXPECT_EQ(FName::Names.Num(), 841);
}

TEST_F(NameTable, NewNamesKeepTheirFirstSpelling)
{
    // A failed search answers None and leaves the table as it was.
    EXPECT_EQ(FName("MyActor", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName::Names.Num(), 841);

    const FName First("MyActor");
    // New names go after the last fixed one; the null slots between the fixed names are not handed
    // out.
    EXPECT_EQ(First.GetIndex(), 841);
    EXPECT_EQ(FName("MYACTOR"), First);
    EXPECT_EQ(FName("myactor", FNAME_Find), First);
    EXPECT_STREQ(*First, "MyActor");
    EXPECT_EQ(FName::GetEntry(First.GetIndex())->Flags, 0u);

    const FName Native("NativeThing", FNAME_Intrinsic);
    EXPECT_EQ(Native.GetIndex(), 842);
    // FNAME_Intrinsic is what marks an entry as native, which later protects it from purge and
    // prune. The default mode leaves the flags at 0.
    EXPECT_EQ(FName::GetEntry(Native.GetIndex())->Flags, (DWORD)NAMEF_Native);

    // The table keeps long texts whole.
    const std::string Long(100, 'q');
    EXPECT_EQ(std::string(*FName(Long.c_str())), Long);
}

TEST_F(NameTable, DeletedIndicesAreReusedLastFirst)
{
    const FName A("Alpha"), B("Beta"), C("Gamma");
    FName::DeleteEntry(A.GetIndex());
    FName::DeleteEntry(C.GetIndex());
    // A still holds its index after the entry is gone. Its text then falls back to the number,
    // here NAME_841, just as for an index beyond the table.
    EXPECT_EQ(std::string(*A), "NAME_" + std::to_string(A.GetIndex()));
    EXPECT_EQ(FName("Alpha", FNAME_Find), FName(NAME_None));

    // Alpha, Beta and Gamma took 841, 842 and 843. Freed indices work as a stack: 841 went in
    // first and 843 last, so Delta gets 843 and Epsilon 841. With the stack empty, Zeta extends
    // the table at 844.
    EXPECT_EQ(FName("Delta").GetIndex(), C.GetIndex());
    EXPECT_EQ(FName("Epsilon").GetIndex(), A.GetIndex());
    EXPECT_EQ(FName("Zeta").GetIndex(), 844);
    EXPECT_STREQ(*B, "Beta");
    EXPECT_EQ(std::string(*FName((EName)99999)), "NAME_99999");
}

TEST_F(NameTable, NamesHashAsTheirIndex)
{
    TMap<FName, INT> Map;
    Map.Set(FName(NAME_Log), 1);
    Map.Set(FName("Custom"), 2);
    // As the hash is the index, letter case plays no part in map lookups: "log" and Log are both
    // 760 before the map sees them.
    EXPECT_EQ(GetTypeHash(FName(NAME_Log)), 760u);
    EXPECT_EQ(*Map.Find(FName("log")), 1);
    EXPECT_EQ(*Map.Find(FName("CUSTOM")), 2);
    EXPECT_EQ(Map.Find(FName(NAME_Tick)), nullptr);
}

TEST_F(NameTable, RunningGameReportsEachNameOnce)
{
    // Made before GIsRunning is set, so its creation prints nothing; the first read afterwards
    // does, and the second read does not.
    const FName Quiet("BeforeRunning");
    GIsRunning = 1;
    ::testing::internal::CaptureStdout();
    // Creation is already reported here, so neither the second construction nor the read below
    // prints the name again.
    const FName Fresh("FreshName");
    FName("freshname");
    (void)*Fresh;
    (void)*Quiet;
    (void)*Quiet;
    // While loading, nothing is reported, whether the name is new or an old one read for the first
    // time.
    GIsLoading = 1;
    FName("LoadedName");
    (void)*FName(NAME_Tick);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "accessed name: FreshName\naccessed name: BeforeRunning\n");
}

TEST_F(NameTable, SuppressionNeedsTheFlag)
{
    EXPECT_FALSE(FName::SafeSuppressed(NAME_Log));
    FName::GetEntry(NAME_DevLoad)->Flags |= NAMEF_Suppressed;
    EXPECT_TRUE(FName::SafeSuppressed(NAME_DevLoad));
    // Index 850 lies past the 841 slots and must answer false, not read beyond the array.
    EXPECT_FALSE(FName::SafeSuppressed((EName)850));
    FName::StaticExit();
    EXPECT_FALSE(FName::SafeSuppressed(NAME_DevLoad));
    // The table was taken down above to try the query without one. It is started again so that
    // TearDown has a table to take down.
    FName::StaticInit();
}

TEST_F(NameTable, PurgeDeletesUnreachedNamesOnly)
{
    const FName Reached("Reached"), Unreached("Unreached"), Native("NativeName", FNAME_Intrinsic);
    // Marks everything as unreachable, then clears the mark on Reached alone. What survives
    // besides Reached does so because it is native or fixed.
    for (FNameEntry* Entry : FName::Names)
        if (Entry)
            Entry->Flags |= NAMEF_Unreachable;
    FName::GetEntry(Reached.GetIndex())->Flags &= ~(DWORD)NAMEF_Unreachable;
    // A fixed name without its native bit is still never purged.
    FName::GetEntry(NAME_Tag)->Flags = NAMEF_Unreachable;

    FName::PurgeUnreachable();
    EXPECT_STREQ(*Reached, "Reached");
    EXPECT_STREQ(*Native, "NativeName");
    EXPECT_STREQ(*FName(NAME_Tag), "Tag");
    EXPECT_EQ(std::string(*Unreached), "NAME_" + std::to_string(Unreached.GetIndex()));
    // The 272 fixed names plus Reached and NativeName.
    EXPECT_EQ(LiveNames(), 272 + 2);
    // Purged indices go back for reuse, unlike those dropped by a prune.
    EXPECT_EQ(FName("Another").GetIndex(), Unreached.GetIndex());
}

TEST_F(NameTable, PruneKeepsListedAndNativeNames)
{
    const FName Listed("ListedName"), Dropped("DroppedName"), Native("NativeName", FNAME_Intrinsic);
    // A newer name of the same bucket, listed before ListedName.
    const DWORD Bucket = appStrihash("ListedName") & (NAME_HASH_SIZE - 1);
    std::string Collider;
    // Tries Collider0, Collider1 and so on until one falls into ListedName's bucket. Searching
    // keeps the test valid if the hash or the table size changes.
    for (INT i = 0; (appStrihash(Collider.c_str()) & (NAME_HASH_SIZE - 1)) != Bucket; i++)
        Collider = "Collider" + std::to_string(i);
    const FName Newer(Collider.c_str());
    // New entries go in at the head of their bucket. This must hold before the prune, or the order
    // checked after it would prove nothing.
    ASSERT_EQ(FName::NameHash[Bucket], FName::GetEntry(Newer.GetIndex()));
    FName::GetEntry(NAME_Vect)->Flags |= NAMEF_Suppressed;
    const INT Count = FName::Names.Num();

    // Line breaks of either kind; no break after the last piece.
    Prune(("log\r\n\r\nTick\nUnknownName\n" + Collider + "\nlistedname").c_str());
    // Each listed name comes back at the head of its bucket, in list order.
    EXPECT_EQ(FName::NameHash[Bucket], FName::GetEntry(Listed.GetIndex()));
    // Before the prune Newer was the head. The list names it before ListedName, so the swapped
    // order shows that the chain was built anew.
    EXPECT_EQ(FName::NameHash[Bucket]->HashNext, FName::GetEntry(Newer.GetIndex()));
    // Whatever reuses the pool's memory must not disturb the kept names.
    void* const Reuse = appMalloc(NAME_POOL_SIZE, "PoolReuse");
    // A block of the pool's size is likely to get the same memory back, so a kept entry still
    // pointing into the pool would now read 0xAB bytes.
    appMemset(Reuse, 0xAB, NAME_POOL_SIZE);

    EXPECT_EQ(FName("LOG", FNAME_Find).GetIndex(), 760);
    EXPECT_STREQ(*FName(NAME_Tick), "Tick");
    EXPECT_EQ(FName("listedNAME", FNAME_Find), Listed);
    EXPECT_STREQ(*Listed, "ListedName");
    EXPECT_EQ(std::string(*Dropped), "NAME_" + std::to_string(Dropped.GetIndex()));
    EXPECT_EQ(FName("UnknownName", FNAME_Find), FName(NAME_None));

    // Native entries stay, with their flags.
    EXPECT_EQ(FName("nativename", FNAME_Find), Native);
    EXPECT_EQ(FName("VECT", FNAME_Find), FName(NAME_Vect));
    EXPECT_EQ(FName::GetEntry(NAME_Vect)->Flags, 0x04000400u | NAMEF_Suppressed);
    EXPECT_EQ(FName::GetEntry(NAME_Log)->Flags & NAMEF_Reported, (DWORD)NAMEF_Reported);
    // ListedName, the collider and NativeName stay beside the fixed names, of which only Log and
    // Tick were listed.
    EXPECT_EQ(LiveNames(), 272 + 3);

    // The pool is gone and no pruned index comes back.
    EXPECT_EQ(g_NamePool, nullptr);
    EXPECT_EQ(g_pNamePoolPos, nullptr);
    EXPECT_EQ(g_UseNamePool, 0);
    EXPECT_EQ(FName::Available.Num(), 0);
    // DroppedName's index is not reused: the name goes to the end of the table, at the count taken
    // before the prune.
    EXPECT_EQ(FName("AfterPrune").GetIndex(), Count);
    appFree(Reuse);

    // Heap entries are freed when deleted, and a second prune works alike.
    FName::DeleteEntry(FName("AfterPrune").GetIndex());
    Prune("Tick");
    EXPECT_EQ(FName("ListedName", FNAME_Find), FName(NAME_None));
    // Log is not on the second list and stays all the same, while ListedName, now unlisted, is
    // gone.
    EXPECT_STREQ(*FName(NAME_Log), "Log");
}

TEST_F(NameTable, PruneWithoutAListLeavesTheTable)
{
    const FName Kept("KeptName");
    FName::DeleteEntry(FName("Freed").GetIndex());
    BYTE* const Pool = g_NamePool;
    // Three ways to have no names: the loader fails, gives no bytes, or gives only line breaks.
    // Each must cancel the prune, which would otherwise drop KeptName.
    for (const char* List : {(const char*)nullptr, "", "\r\n\n\r"})
    {
        Prune(List);
        EXPECT_STREQ(*Kept, "KeptName");
        EXPECT_EQ(g_NamePool, Pool);
        EXPECT_EQ(g_UseNamePool, 1);
        // The index of Freed still waits for reuse. A prune that went through would have emptied
        // this list.
        EXPECT_EQ(FName::Available.Num(), 1);
    }
    GNameListLoader = nullptr;
    FName::DeleteEntry(-1);
    EXPECT_STREQ(*Kept, "KeptName");
}

TEST_F(NameTable, ManyNamesStayFindableThroughDeletions)
{
    // Moves the table off the pool first. Its 870400 bytes would leave about 12 for each of 70000
    // entries, too few for text, flags and hash link.
    Prune("None");
    constexpr INT Count = 70000;
    char Text[32];
    for (INT i = 0; i < Count; i++)
    {
        appSnprintf(Text, sizeof(Text), "Many%i", i);
        ASSERT_EQ(FName(Text).GetIndex(), NAME_FixedLimit + i);
    }
    // Deletes 23334 names, from i = 0 to 69999. The others must stay reachable in buckets that
    // lost some of their entries.
    for (INT i = 0; i < Count; i += 3)
        FName::DeleteEntry(NAME_FixedLimit + i);
    for (INT i = 0; i < Count; i++)
    {
        appSnprintf(Text, sizeof(Text), "MANY%i", i);
        EXPECT_EQ(FName(Text, FNAME_Find).GetIndex(), i % 3 ? NAME_FixedLimit + i : NAME_None) << Text;
    }
    // Deleted names come back at the freed indices, last freed first.
    const INT LastFreed = NAME_FixedLimit + (Count - 1) / 3 * 3;
    // (70000 - 1) / 3 * 3 is 69999, so Many0 returns at the highest index, not at its old one.
    EXPECT_EQ(FName("Many0").GetIndex(), LastFreed);
    EXPECT_EQ(FName("many0", FNAME_Find).GetIndex(), LastFreed);
    EXPECT_STREQ(*FName(NAME_Log), "Log");
}

TEST(NameTableDeathTest, ExhaustedPoolIsFatal)
{
    EXPECT_DEATH(
        {
            FName::StaticInit();
            char Text[32];
            for (INT i = 0; i < 100000; i++)
            {
                // Each text takes 17 bytes with its terminator, so 100000 of them need 1700000 and
                // must overrun the pool.
                appSnprintf(Text, sizeof(Text), "PoolFiller%06i", i);
                FName Name(Text);
            }
        },
        "Name pool exhausted: [0-9]+ of 870400 bytes used, no room for the name 'PoolFiller[0-9]+'");
}

TEST(NameTableDeathTest, NameBeforeStartIsFatal)
{
    // Needs a process without a table. The death test above starts its own in a child process, so
    // nothing of it remains here.
    EXPECT_DEATH(FName("Early"), "FName constructed before FName::StaticInit");
}

TEST_F(NameTable, StoredEntryKeepsFlagsAndLoadsAtMost63Characters)
{
    const std::string Long(70, 'n');
    FNameEntry* Entry = FName::GetEntry(FName(Long.c_str()).GetIndex());
    Entry->Flags = 0x04080010;
    TArray<BYTE> Bytes;
    FBufferWriter Saver(Bytes);
    Saver << *Entry;
    // Compact count 71 (two bytes), the text and terminator, 4 flag bytes.
    ASSERT_EQ(Bytes.Num(), 2 + 71 + 4);
    // 71 is 64 + 7. The first byte holds the low six bits, 7, with 0x40 set because another byte
    // follows; the second holds 1 for the 64.
    EXPECT_EQ(Bytes(0), 0x47);
    EXPECT_EQ(Bytes(1), 0x01);
    // The flags start at 2 + 71 = 73, lowest byte first.
    EXPECT_EQ(Bytes(73), 0x10);
    EXPECT_EQ(Bytes(76), 0x04);

    FNameEntry Loaded;
    FBufferReader Loader(Bytes);
    Loader << Loaded;
    EXPECT_EQ(std::string(Loaded.Name), std::string(63, 'n'));
    EXPECT_EQ(Loaded.Flags, 0x04080010u);
    // The characters beyond 63 must be read and dropped. Left in the stream, they would be taken
    // for the flags.
    EXPECT_TRUE(Loader.AtEnd());
    EXPECT_FALSE(Loader.GetError());

    // A stored text holding a zero loads up to it.
    const BYTE Raw[] = {6, 'a', 'b', 0, 'c', 'd', 0, 1, 0, 0, 0};
    TArray<BYTE> Zeroed;
    for (BYTE Byte : Raw)
        Zeroed.AddItem(Byte);
    FBufferReader ZeroLoader(Zeroed);
    ZeroLoader << Loaded;
    EXPECT_STREQ(Loaded.Name, "ab");
    // The count of 6 covers both zeros, so all six bytes are consumed and the flags start at the
    // 1, not at 'c'.
    EXPECT_EQ(Loaded.Flags, 1u);
}
