#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/XnName.h"
#include "core/XnParse.h"
#include "core/XnString.h"

TEST(Parse, KeyValues)
{
    const struct
    {
        const char* Stream;
        const char* Match;
        INT MaxLen;
        UBOOL Found;
        const char* Value;
    } Cases[] = {
        // A key inside a longer word is no match.
        {"game USERINI=user.ini", "INI=", 64, 0, "untouched"},
        {"game USERINI=user.ini INI=sys.ini", "INI=", 64, 1, "sys.ini"},
        {"game INI=sys.ini USERINI=user.ini", "USERINI=", 64, 1, "user.ini"},
        {"game ini=sys.ini", "INI=", 64, 1, "sys.ini"},
        {"-INI=sys.ini", "INI=", 64, 1, "sys.ini"},
        // Quoted values keep blanks and commas and end at the next quote.
        {"Name=\"a b, c\" next", "Name=", 64, 1, "a b, c"},
        {"Name=\"open to the end", "Name=", 64, 1, "open to the end"},
        // Unquoted values end at a blank, a line end or a comma.
        {"Name=a,b", "Name=", 64, 1, "a"},
        {"Name=a\tb", "Name=", 64, 1, "a"},
        {"Name=a\r\nb", "Name=", 64, 1, "a"},
        {"Name= b", "Name=", 64, 1, ""},
        {"Name=", "Name=", 64, 1, ""},
        // Cut to MaxLen - 1 characters, still found.
        {"Name=abcdefgh", "Name=", 4, 1, "abc"},
        {"Name=\"abcdefgh\"", "Name=", 4, 1, "abc"},
        {"Name=abc", "Name=", 1, 1, ""},
        {"nothing here", "Name=", 64, 0, "untouched"},
        {"anything", "", 64, 0, "untouched"},
    };
    for (const auto& Case : Cases)
    {
        char Value[64] = "untouched";
        ASSERT_LE(Case.MaxLen, 64);
        EXPECT_EQ(Parse(Case.Stream, Case.Match, Value, Case.MaxLen), Case.Found) << Case.Stream;
        EXPECT_STREQ(Value, Case.Value) << Case.Stream;
    }

    // A buffer of no size receives nothing.
    char Guard[2] = {'x', 'y'};
    EXPECT_EQ(Parse("Name=abc", "Name=", Guard, 0), 1u);
    EXPECT_EQ(Guard[0], 'x');
}

TEST(Parse, IntoStringsAndNumbers)
{
    FString S("old");
    EXPECT_FALSE(Parse("X=1", "Name=", S));
    EXPECT_STREQ(*S, "old");
    EXPECT_TRUE(Parse("Name=\"two words\"", "Name=", S));
    EXPECT_STREQ(*S, "two words");
    const std::string Long = "Name=" + std::string(5000, 'q');
    EXPECT_TRUE(Parse(Long.c_str(), "Name=", S));
    EXPECT_EQ(S.Len(), 4095);

    INT I = 5;
    EXPECT_FALSE(Parse("X=1", "N=", I));
    EXPECT_EQ(I, 5);
    const struct
    {
        const char* Stream;
        INT Value;
    } Ints[] = {{"N=42", 42}, {"N=-17x", -17}, {"N=abc", 0}, {"N= 8", 8},
                {"N=99999999999", 2147483647}, {"N=-99999999999", -2147483647 - 1}};
    for (const auto& Case : Ints)
    {
        EXPECT_TRUE(Parse(Case.Stream, "N=", I));
        EXPECT_EQ(I, Case.Value) << Case.Stream;
    }

    DWORD U = 0;
    EXPECT_TRUE(Parse("N=4000000000", "N=", U));
    EXPECT_EQ(U, 4000000000u);
    EXPECT_TRUE(Parse("N=junk", "N=", U));
    EXPECT_EQ(U, 0u);

    FLOAT F = 0;
    EXPECT_TRUE(Parse("Rate=2.5e1", "Rate=", F));
    EXPECT_FLOAT_EQ(F, 25.0f);
    EXPECT_TRUE(Parse("Rate=x", "Rate=", F));
    EXPECT_EQ(F, 0.0f);
}

TEST(Parse, IntoNames)
{
    FName::StaticInit();
    FName Name(NAME_Log);
    EXPECT_FALSE(Parse("X=1", "Map=", Name));
    EXPECT_EQ(Name, FName(NAME_Log));
    EXPECT_TRUE(Parse("-Map=Entry", "Map=", Name));
    EXPECT_STREQ(*Name, "Entry");
    EXPECT_TRUE(Parse("Map= ", "Map=", Name));
    EXPECT_EQ(Name, FName(NAME_None));
    FName::StaticExit();
}

TEST(Parse, Switches)
{
    const struct
    {
        const char* Stream;
        UBOOL Found;
    } Cases[] = {
        {"game -nosound", 1},
        {"game /nosound", 1},
        {"game -NOSOUND", 1},
        {"game -nosoundfx", 1}, // only the start of the switch is compared
        {"game nosound", 0},
        {"-nosound", 1}, // the search starts at the second character
        {"/", 0},
        {"game x-nosound", 1},
        {"game nosound -nosound", 1}, // a match without lead character is skipped
        {"game -sound", 0},
        {"", 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseParam(Case.Stream, "nosound"), Case.Found) << Case.Stream;
    EXPECT_FALSE(ParseParam(nullptr, "nosound"));
    EXPECT_FALSE(ParseParam("game -x", ""));
}

TEST(Parse, Commands)
{
    const char* Stream = "  obj list";
    EXPECT_TRUE(ParseCommand(&Stream, "OBJ"));
    EXPECT_STREQ(Stream, "list");

    Stream = " \tOBJECTS all";
    EXPECT_FALSE(ParseCommand(&Stream, "OBJ"));
    EXPECT_STREQ(Stream, "OBJECTS all");

    Stream = "  GET x";
    EXPECT_FALSE(ParseCommand(&Stream, "SET"));
    EXPECT_STREQ(Stream, "GET x");

    Stream = "obj";
    EXPECT_TRUE(ParseCommand(&Stream, "OBJ"));
    EXPECT_STREQ(Stream, "");

    Stream = "obj.x";
    EXPECT_TRUE(ParseCommand(&Stream, "OBJ"));
    EXPECT_STREQ(Stream, ".x");

    Stream = "ob";
    EXPECT_FALSE(ParseCommand(&Stream, "OBJ"));
    EXPECT_STREQ(Stream, "ob");
}

TEST(Parse, Tokens)
{
    const struct
    {
        const char* Stream;
        INT MaxLen;
        UBOOL UseEscape;
        UBOOL Got;
        const char* Token;
        const char* Rest;
    } Cases[] = {
        {"  one two", 64, 0, 1, "one", " two"},
        {"\t\"a b\" c", 64, 0, 1, "a b", " c"},
        // An escaped quote belongs to the token; without escapes it ends it.
        {"\"ab\\\"cd\" e", 64, 1, 1, "ab\"cd", " e"},
        {"\"ab\\\"cd\" e", 64, 0, 1, "ab\\", "cd\" e"},
        {"\"a\\\\b\"", 64, 1, 1, "a\\b", ""},
        {"\"ab\\", 64, 1, 1, "ab", ""}, // a backslash at the end ends the token
        {"\"\" x", 64, 0, 0, "", " x"}, // empty quoted token: false, quotes consumed
        {"", 64, 0, 0, "", ""},
        {"   ", 64, 0, 0, "", ""},
        // Cut: a quoted token leaves the rest in the stream, a plain one drops it.
        {"\"abcdef\" x", 4, 0, 1, "abc", "def\" x"},
        {"abcdef x", 4, 0, 1, "abc", " x"},
    };
    for (const auto& Case : Cases)
    {
        const char* Str = Case.Stream;
        char Token[64];
        std::memset(Token, 'z', sizeof(Token));
        EXPECT_EQ(ParseToken(Str, Token, Case.MaxLen, Case.UseEscape), Case.Got) << Case.Stream;
        EXPECT_STREQ(Token, Case.Token) << Case.Stream;
        EXPECT_STREQ(Str, Case.Rest) << Case.Stream;
    }
}

namespace
{
std::vector<std::string> AllLines(const char* Text, UBOOL Exact, INT MaxLen = 256)
{
    std::vector<std::string> Lines;
    const char* Stream = Text;
    char Line[256];
    while (ParseLine(&Stream, Line, MaxLen, Exact))
    {
        Lines.push_back(Line);
        if (Lines.size() > 100)
            break;
    }
    return Lines;
}
} // namespace

TEST(Parse, Lines)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(AllLines("one\r\ntwo\nthree", 0), (L{"one", "two", "three"}));
    // Comments and command chaining outside exact mode only.
    EXPECT_EQ(AllLines("set a 1 // note | x\nb|c", 0), (L{"set a 1 ", "b", "c"}));
    EXPECT_EQ(AllLines("set a 1 // note | x\nb|c", 1), (L{"set a 1 // note | x", "b|c"}));
    // Inside double quotes both stay in the line.
    EXPECT_EQ(AllLines("say \"a // b | c\" d // e", 0), (L{"say \"a // b | c\" d "}));
    EXPECT_EQ(AllLines("say \"a|b\"|c", 0), (L{"say \"a|b\"", "c"}));
    // An empty line inside the text counts; the end of the text does not.
    EXPECT_EQ(AllLines("a\r\n\r\nb", 1), (L{"a", "", "b"}));
    EXPECT_EQ(AllLines("a\r\n\r\nb", 0), (L{"a", "b"}));
    EXPECT_EQ(AllLines("", 0), L{});
    // A comment-only line was read.
    EXPECT_EQ(AllLines("// only", 0), (L{""}));
    // Long lines come in pieces of MaxLen - 1.
    EXPECT_EQ(AllLines("abcdefg\nh", 1, 4), (L{"abc", "def", "g", "h"}));
    // A full buffer ends the line before a comment is looked at: the comment
    // is the next line's.
    EXPECT_EQ(AllLines("abc// x\nd", 0, 4), (L{"abc", "", "d"}));
    EXPECT_EQ(AllLines("ab// x\nd", 0, 4), (L{"ab", "d"}));

    FString Line;
    const char* Stream = "first\nsecond";
    EXPECT_TRUE(ParseLine(&Stream, Line));
    EXPECT_STREQ(*Line, "first");
    EXPECT_TRUE(ParseLine(&Stream, Line));
    EXPECT_STREQ(*Line, "second");
    EXPECT_FALSE(ParseLine(&Stream, Line));
    EXPECT_STREQ(*Line, "");

    char Guard = 'x';
    Stream = "abc";
    EXPECT_FALSE(ParseLine(&Stream, &Guard, 0, 0));
    EXPECT_EQ(Guard, 'x');
}

TEST(Parse, Next)
{
    const char* Stream = " \t\r\n; comment\n  ;another\r\nvalue ; x";
    ParseNext(&Stream);
    EXPECT_STREQ(Stream, "value ; x");
    Stream = "  ; to the end";
    ParseNext(&Stream);
    EXPECT_STREQ(Stream, "");
}
