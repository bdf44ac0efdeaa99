/*
 * Pins down the string class and the C-string helpers next to it. An empty string has no buffer
 * and a Count of zero; any other Count includes the terminator, so Len is one less. Appending,
 * slicing, replacing and formatting all have to keep that rule. The last test swaps GMalloc for a
 * counting allocator to see when assignment resizes the buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/FMalloc.h"
#include "core/XnString.h"

TEST(String, EmptyTextHasNoBuffer)
{
    for (const char* Text : {"", (const char*)nullptr})
    {
        FString Str(Text);
        EXPECT_EQ(Str.Count, 0);
        EXPECT_EQ(Str.Elements, nullptr);
        // Dereferencing must give readable empty text even without a buffer, so the result can go
        // straight to C functions.
        ASSERT_NE(*Str, nullptr);
        EXPECT_STREQ(*Str, "");
        EXPECT_EQ(Str.Len(), 0);
    }
    FString Text("abc");
    EXPECT_EQ(Text.Count, 4);
    EXPECT_EQ(Text.Capacity, 4);
    EXPECT_EQ(Text.Len(), 3);
}

TEST(String, AppendCountsOneTerminator)
{
    FString One("a");
    // Count stays at 2, the letter and its terminator; an empty operand adds nothing.
    One += "";
    EXPECT_EQ(One.Count, 2);

    FString Empty;
    Empty += "";
    EXPECT_EQ((Empty + FString()).Count, 0);

    Empty += "ab";
    EXPECT_EQ(Empty.Count, 3);
    // Both texts count 3 with their terminators, but the joined one keeps a single terminator: 3 +
    // 3 - 1 = 5.
    Empty += "cd";
    EXPECT_STREQ(*Empty, "abcd");
    EXPECT_EQ(Empty.Count, 5);
    EXPECT_STREQ(*(FString("x") + FString("y") + "z"), "xyz");
}

TEST(String, AppendingItselfSurvivesReallocation)
{
    FString Str("abcdefgh");
    // The source is the string's own buffer, which may move as it grows. The later steps read from
    // inside it too: offset 12 of 16 characters appends the last four, and offset 16 of 20 leaves
    // just those four.
    Str += Str;
    EXPECT_STREQ(*Str, "abcdefghabcdefgh");
    Str += *Str + 12;
    EXPECT_STREQ(*Str, "abcdefghabcdefghefgh");
    Str = *Str + 16;
    EXPECT_STREQ(*Str, "efgh");
}

TEST(String, PathJoinAddsOneSeparator)
{
    const struct
    {
        const char *Left, *Right, *Joined;
    } Cases[] = {{"A", "B", "A/B"}, {"A/", "B", "A/B"}, {"", "B", "B"}, {"A", "", "A/"}, {"", "", ""}};
    for (const auto& Case : Cases)
    {
        // A separator goes in only when the left side has text that does not already end in one.
        // An empty left side gives the right side alone, while an empty right side still leaves
        // "A/".
        EXPECT_STREQ(*(FString(Case.Left) * Case.Right), Case.Joined) << Case.Left << " * " << Case.Right;
        EXPECT_STREQ(*(FString(Case.Left) * FString(Case.Right)), Case.Joined);
    }
}

TEST(String, SubstringsClampTheirCounts)
{
    // Negative counts act as zero and large ones stop at the end of the text. A negative start for
    // Mid gives an empty result, even where the count would reach into the text: Mid(-1, 3) is not
    // "ab".
    const FString Str("abcdef");
    const struct
    {
        FString Result;
        const char* Expected;
    } Cases[] = {
        {Str.Left(2), "ab"},         {Str.Left(-1), ""},          {Str.Left(99), "abcdef"},
        {Str.LeftChop(2), "abcd"},   {Str.LeftChop(-1), "abcdef"}, {Str.LeftChop(99), ""},
        {Str.Right(2), "ef"},        {Str.Right(-3), ""},         {Str.Right(99), "abcdef"},
        {Str.Mid(1, 2), "bc"},       {Str.Mid(2), "cdef"},        {Str.Mid(-1, 3), ""},
        {Str.Mid(-1), ""},           {Str.Mid(4, 99), "ef"},      {Str.Mid(9, 1), ""},
        {Str.Mid(3, -1), ""},        {FString().Mid(0, 5), ""},   {FString().Left(3), ""},
    };
    for (size_t i = 0; i < std::size(Cases); i++)
    {
        EXPECT_STREQ(*Cases[i].Result, Cases[i].Expected) << "case " << i;
        // An empty slice must have Count 0, not a lone terminator; "ab" has Count 3.
        EXPECT_EQ(Cases[i].Result.Count, Cases[i].Expected[0] ? (INT)strlen(Cases[i].Expected) + 1 : 0);
    }
}

TEST(String, InStrSearchesCaseSensitively)
{
    const FString Str("abcabc");
    EXPECT_EQ(Str.InStr("bc"), 1);
    // With 1 as the second argument the match at index 1 is passed over and the one at 4 returned,
    // so it is no plain start index.
    EXPECT_EQ(Str.InStr("bc", 1), 4);
    EXPECT_EQ(Str.InStr("abc", 1), 3);
    EXPECT_EQ(Str.InStr("BC"), INDEX_NONE);
    EXPECT_EQ(Str.InStr("x", 1), INDEX_NONE);
    EXPECT_EQ(FString().InStr("a"), INDEX_NONE);
}

TEST(String, CapsUpperCasesACopy)
{
    const FString Str("abC1-z");
    EXPECT_STREQ(*Str.Caps(), "ABC1-Z");
    EXPECT_STREQ(*Str, "abC1-z");
    EXPECT_EQ(FString().Caps().Count, 0);
}

TEST(String, ReplaceDoesNotRescanInsertedText)
{
    const struct
    {
        const char *Text, *From, *To, *Expected;
    } Cases[] = {
        {"aaa", "a", "bb", "bbbbbb"},
        {"aa", "a", "aa", "aaaa"},
        {"one two one", "one", "1", "1 two 1"},
        {"abc", "B", "x", "abc"},
        {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    // Each match is replaced once and the search goes on behind the inserted text; otherwise "a"
    // to "aa" would never end. Case matters, and an empty search text changes nothing.
    for (const auto& Case : Cases)
        EXPECT_STREQ(*FString(Case.Text).Replace(Case.From, Case.To), Case.Expected) << Case.Text;
}

TEST(String, PrintfIsBounded)
{
    FString Str = FString::Printf("%d-%s", 7, "x");
    EXPECT_STREQ(*Str, "7-x");
    // Three characters and the terminator, with no spare room kept.
    EXPECT_EQ(Str.Capacity, 4);
    EXPECT_EQ(FString::Printf("%s", "").Count, 0);

    const std::string Long(5000, 'q');
    // The 5000 characters are cut to 4095, which with the terminator makes 4096.
    const FString Truncated = FString::Printf("%s", Long.c_str());
    EXPECT_EQ(Truncated.Len(), 4095);
    EXPECT_EQ(Truncated.Count, 4096);
}

TEST(String, EqualityIgnoresCase)
{
    EXPECT_TRUE(FString("Abc") == "aBC");
    EXPECT_TRUE(FString("Abc") == FString("ABC"));
    EXPECT_TRUE(FString("Abc") != "abd");
    EXPECT_TRUE(FString() == "");
}

TEST(String, CopiesNeverShareBuffers)
{
    FString Source("hello");
    FString Copy(Source);
    FString Assigned;
    Assigned = Source;
    EXPECT_NE(Copy.Elements, Source.Elements);
    EXPECT_NE(Assigned.Elements, Source.Elements);
    ((char*)Copy.Elements)[0] = 'j';
    EXPECT_STREQ(*Source, "hello");
    const FString& Self = Assigned;
    // Self-assignment must not release the text before it has been read.
    Assigned = Self;
    EXPECT_STREQ(*Assigned, "hello");
    Assigned = FString();
    EXPECT_EQ(Assigned.Elements, nullptr);
}

TEST(StringHelpers, StaticStringsRotateThroughSixtyFour)
{
    char* First = appStaticString1024();
    appStrcpy(First, "kept");
    // The 63 calls use up the other buffers of the ring, so the next one comes back to First and
    // clears its first byte. A returned buffer therefore keeps its text for 63 further calls.
    for (INT i = 0; i < 63; i++)
        EXPECT_NE(appStaticString1024(), First);
    EXPECT_STREQ(First, "kept");
    EXPECT_EQ(appStaticString1024(), First);
    EXPECT_EQ(First[0], 0);
}

TEST(StringHelpers, ItoaFormatsTheFullRange)
{
    EXPECT_STREQ(appItoa(-2147483647 - 1), "-2147483648");
    const char* Buffer = appItoa(42);
    EXPECT_STREQ(Buffer, "42");
    // Both results use the same buffer, so the second call overwrites "42".
    EXPECT_EQ(appItoa(7), Buffer);
}

TEST(StringHelpers, StrfindMatchesWordStarts)
{
    // A match counts only where no letter or digit stands before it: "1bar" fails, but "_" and "="
    // let it through. In "xbar bar" the first candidate is skipped and offset 5 found. Case is
    // ignored, and an empty word is never found.
    const struct
    {
        const char *Text, *Word;
        INT Offset; // INDEX_NONE: not found
    } Cases[] = {
        {"foobar", "bar", INDEX_NONE}, {"1bar", "bar", INDEX_NONE}, {"foo bar", "BAR", 4},
        {"x=Bar", "bar", 2},           {"x_bar", "bAr", 2},         {"bar", "bar", 0},
        {"xbar bar", "bar", 5},        {"", "a", INDEX_NONE},       {"abc", "", INDEX_NONE},
        {"ba", "bar", INDEX_NONE},
    };
    for (const auto& Case : Cases)
    {
        const char* Found = appStrfind(Case.Text, Case.Word);
        EXPECT_EQ(Found ? (INT)(Found - Case.Text) : INDEX_NONE, Case.Offset) << Case.Text << " / " << Case.Word;
    }
}

// A string set every frame to a text of its own length (a page's name)
// keeps its buffer without a heap call; other lengths still fit exactly.
TEST(String, AssigningATextOfTheSameLengthKeepsTheBuffer)
{
    struct FCountingReallocs : FMalloc
    {
        FMalloc* Inner = GMalloc;
        INT Calls = 0;
        void* Malloc(unsigned int Size, const char* Tag) override { return Inner->Malloc(Size, Tag); }
        void* Realloc(void* Block, unsigned int Size, const char* Tag) override
        {
            // Only resizing is counted; the other calls are just passed on.
            Calls++;
            return Inner->Realloc(Block, Size, Tag);
        }
        void Free(void* Block) override { Inner->Free(Block); }
    } Counting;
    FString Name("P_Main");
    const FString Other("B_Back");
    const void* Buffer = Name.Elements;
    // Installed after both strings are built, so their first allocations stay out of the count.
    // The three texts used next have six characters each.
    GMalloc = &Counting;
    Name = "P_Opts";
    EXPECT_STREQ(*Name, "P_Opts");
    Name = Other;
    EXPECT_STREQ(*Name, "B_Back");
    EXPECT_EQ(Counting.Calls, 0);
    EXPECT_EQ(Name.Elements, Buffer);
    // Nine characters and a terminator need 10 bytes instead of 7, hence a single resize.
    Name = "P_Options";
    EXPECT_EQ(Counting.Calls, 1);
    EXPECT_EQ(Name.Capacity, 10);
    EXPECT_STREQ(*Name, "P_Options");
    Name = "";
    EXPECT_EQ(Name.Elements, nullptr);
    // GMalloc must not keep pointing at a local object once the test returns.
    GMalloc = Counting.Inner;
}
