/*
 * Exercises the wrappers around C library work: lookup tables, bounded copies, number parsing,
 * rounding, random numbers and text conversion. The cases sit at the edges, where a result has to
 * saturate, be cut or be terminated in a fixed way. The random tests depend on global generator
 * state, so they set a seed before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/XnAnsi.h"

TEST(Ansi, TablesMatchTheirDefinitions)
{
    // The table has to be built before its entries are read.
    InitCRCTable();
    EXPECT_EQ(GCRCTable[0], 0u);
    EXPECT_EQ(GCRCTable[1], 0x04C11DB7u);
    EXPECT_EQ(GCRCTable[2], 0x09823B6Eu);
    EXPECT_EQ(GCRCTable[255], 0xB1F740B4u);
    // An entry is the number of bits needed to write its index: 4 to 7 give 3, 8 gives 4. Index
    // 256 is checked apart because a BYTE cannot hold it.
    const BYTE Logs[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {255, 8}};
    for (const auto& Log : Logs)
        EXPECT_EQ(GLogs[Log[0]], Log[1]) << "GLogs[" << (int)Log[0] << "]";
    EXPECT_EQ(GLogs[256], 9);
}

TEST(Ansi, CeilLogTwo)
{
    // The result is the smallest power of two exponent that reaches the value: 4 gives 2, 5 gives
    // 3. Zero gives 0 like one does, and values above 0x80000000 give 32.
    const DWORD Cases[][2] = {{0, 0},      {1, 0},      {2, 1},       {3, 2},           {4, 2},          {5, 3},
                              {256, 8},    {257, 9},    {65536, 16},  {65537, 17},      {16777216, 24},  {16777217, 25},
                              {0x80000000u, 31}, {0x80000001u, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& Case : Cases)
        EXPECT_EQ(appCeilLogTwo(Case[0]), Case[1]) << Case[0];
}

TEST(Ansi, StrncpyAlwaysTerminates)
{
    char Dest[8];
    memset(Dest, 'x', sizeof(Dest));
    // The bound includes the terminator, so four characters fit and the byte at index 5 stays
    // untouched.
    appStrncpy(Dest, "abcdefg", 5);
    EXPECT_STREQ(Dest, "abcd");
    EXPECT_EQ(Dest[5], 'x');

    memset(Dest, 'x', sizeof(Dest));
    appStrncpy(Dest, "ab", 6);
    EXPECT_STREQ(Dest, "ab");
    EXPECT_EQ(Dest[5], 0); // zero-filled to the bound
    EXPECT_EQ(Dest[6], 'x');
}

TEST(Ansi, StrncatBoundsTheWholeBuffer)
{
    char Dest[8] = "abc";
    // The bound is the size of the whole buffer: 5 less three present characters and a terminator
    // leaves room for one.
    appStrncat(Dest, "xyz", 5);
    EXPECT_STREQ(Dest, "abcx");

    char Full[8] = "abcdefg";
    // Text already longer than the bound is neither extended nor cut.
    appStrncat(Full, "xyz", 5);
    EXPECT_STREQ(Full, "abcdefg");

    char Room[8] = "ab";
    appStrncat(Room, "cd", 8);
    EXPECT_STREQ(Room, "abcd");
}

TEST(Ansi, SprintfTruncatesToTheBuffer)
{
    char Small[8];
    // Returns the seven characters stored, not the ten that the full text would need.
    EXPECT_EQ(appSprintf(Small, "%s", "0123456789"), 7);
    EXPECT_STREQ(Small, "0123456");
    EXPECT_EQ(appSprintf(Small, "%d", 42), 2);
    EXPECT_STREQ(Small, "42");

    char Buffer[16];
    EXPECT_EQ(appSnprintf(Buffer, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(Buffer, "abc");
}

TEST(Ansi, Strncasecmp)
{
    EXPECT_EQ(appStrncasecmp("abc", "ABD", 2), 0);
    EXPECT_LT(appStrncasecmp("abc", "ABD", 3), 0);
    EXPECT_GT(appStrnicmp("abD", "ABc", 3), 0);
    EXPECT_EQ(appStrnicmp("abc", "xyz", 0), 0);
    EXPECT_EQ(appStrnicmp("abc", "xyz", -1), 0);
    EXPECT_EQ(appStrnicmp("abc", "ABC", 10), 0);
    EXPECT_LT(appStrnicmp("ab", "abc", 10), 0);
}

TEST(Ansi, StrtoiKeepsThirtyTwoBitPatterns)
{
    // Values are parsed as unsigned and returned with the same 32 bits, so 3000000000 comes back
    // as a negative INT. appAtoi clamps to the signed range instead.
    const struct
    {
        const char* Text;
        INT Base;
        DWORD Expected;
    } Cases[] = {
        {"123", 10, 123},
        {"4294967295", 10, 0xFFFFFFFFu},
        {"3000000000", 10, 3000000000u},
        {"-1", 10, 0xFFFFFFFFu},
        {"  -2", 10, 0xFFFFFFFEu},
        {"99999999999", 10, 0xFFFFFFFFu}, // saturates as a 32-bit strtoul
        {"ff", 16, 255},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(appStrtoi(Case.Text, nullptr, Case.Base), (INT)Case.Expected) << Case.Text;

    char* End = nullptr;
    const char* Text = "12xy";
    EXPECT_EQ(appStrtoi(Text, &End, 10), 12);
    EXPECT_EQ(End, Text + 2);
}

TEST(Ansi, AtoiSaturatesOutOfRange)
{
    EXPECT_EQ(appAtoi(" -42x"), -42);
    EXPECT_EQ(appAtoi("99999999999"), 0x7FFFFFFF);
    EXPECT_EQ(appAtoi("-99999999999"), (INT)0x80000000u);
    EXPECT_EQ(appAtoi("abc"), 0);
}

TEST(Ansi, AtofNarrowsToFloat)
{
    EXPECT_EQ(appAtof("2.5"), 2.5f);
    // 1e39 fits a double but lies above the largest float.
    EXPECT_TRUE(std::isinf(appAtof("1e39")));
    EXPECT_TRUE(std::isinf(appAtof("-1e39")));
}

TEST(Ansi, Fractional)
{
    // Negative input is measured up from the integer below it, so -2.25 gives 0.75, but a whole
    // negative number gives 1 instead of 0.
    const FLOAT Cases[][2] = {{2.25f, 0.25f}, {-2.25f, 0.75f}, {-2.0f, 1.0f}, {0.0f, 0.0f},
                              {3e9f, 0.0f},   {-1e6f, 1.0f},   {0.5f, 0.5f}};
    for (const auto& Case : Cases)
        EXPECT_EQ(appFractional(Case[0]), Case[1]) << Case[0];
    EXPECT_TRUE(std::isnan(appFractional(NAN)));
}

TEST(Ansi, FloatToIntSaturates)
{
    EXPECT_EQ(appCeil(1.2f), 2);
    EXPECT_EQ(appCeil(-1.2f), -1);
    EXPECT_EQ(appCeil(3e9f), 0x7FFFFFFF);
    EXPECT_EQ(appTrunc(-3e9f), (INT)0x80000000u);
    EXPECT_EQ(appTrunc(NAN), 0x7FFFFFFF);
}

TEST(Ansi, SRandFollowsItsRecurrence)
{
    SRandSeed = 0;
    DWORD State = 0;
    for (INT i = 0; i < 3; i++)
    {
        // The product wraps at 32 bits. From seed 0 the first state is 907633515; its low 23 bits
        // are 1663851, which gives about 0.198. A float holds 23 bits exactly, so the quotient
        // cannot round up to 1.
        State = State * 196314165u + 907633515u;
        const FLOAT Expected = (FLOAT)(State & 0x7FFFFF) / 8388608.0f;
        const FLOAT Value = appSRand();
        EXPECT_EQ(Value, Expected) << "result " << i;
        EXPECT_GE(Value, 0.0f);
        EXPECT_LT(Value, 1.0f);
    }
    EXPECT_EQ(SRandSeed, State);
    // It leaves the runtime library's sequence alone.
    appRandInit(5);
    const INT First = appRand();
    appRandInit(5);
    appSRand();
    EXPECT_EQ(appRand(), First);
}

TEST(Ansi, FrandStaysBelowOne)
{
    EXPECT_EQ(appRandToUnit(0), 0.0f);
    // As a float this rounds up to 2147483648, so a plain division would give 1. Floats are 128
    // apart here, so 2147483600 rounds the same way.
    EXPECT_LT(appRandToUnit(2147483647), 1.0f);
    EXPECT_LT(appRandToUnit(2147483600), 1.0f);
    appRandInit(1);
    for (INT i = 0; i < 10000; i++)
    {
        const FLOAT Value = appFrand();
        ASSERT_GE(Value, 0.0f);
        ASSERT_LT(Value, 1.0f);
    }
}

TEST(Ansi, FromUnicode)
{
    const UNICHAR Text[] = {'A', 0x3042, 'b', 0xFF, 0};
    // 0x3042 does not fit a byte and becomes 0x7F. The literal is split because the "b" would
    // otherwise be read as another hex digit.
    EXPECT_STREQ(appFromUnicode(Text), "A\x7F"
                                       "b\xFF");
    EXPECT_EQ(appFromUnicode(nullptr), nullptr);

    std::vector<UNICHAR> Long(2000, 'x');
    Long.push_back(0);
    const char* Result = appFromUnicode(Long.data());
    EXPECT_EQ(strlen(Result), 1023u);
}

TEST(Ansi, CharUpperWorksInPlace)
{
    char Text[] = "abC-\xE9z";
    // Only a to z change; the byte 0xE9 stays as it is.
    EXPECT_EQ(appCharUpper(Text), Text);
    EXPECT_STREQ(Text, "ABC-\xE9Z");
}

