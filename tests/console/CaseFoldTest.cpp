#include <gtest/gtest.h>

#include "console/CaseFold.h"

// One folding for every comparison: only ASCII letters fold, comparisons
// order by the lower-cased unsigned characters.
TEST(CaseFold, FoldsAsciiLettersOnlyAndOrdersLowerCased)
{
    EXPECT_EQ(appToUpper('a'), 'A');
    EXPECT_EQ(appToUpper('z'), 'Z');
    EXPECT_EQ(appToUpper('{'), '{');
    EXPECT_EQ(appToLower('@'), '@');
    EXPECT_EQ(appToLower((char)0xC4), (char)0xC4); // no locale folding

    struct FCase
    {
        const char* A;
        const char* B;
        int Sign;
    } Cases[] = {
        {"Texture", "tEXTURE", 0},
        {"ab_", "ABa", -1},      // '_' sorts below 'a' once lower-cased (above 'A')
        {"a\xC4", "A\xE4", -1},  // high characters unfolded, compared unsigned
        {"a\x80", "A", 1},
        {"abc", "abcd", -1},
        {"", "", 0},
    };
    for (const FCase& C : Cases)
    {
        const INT R = appStricmp(C.A, C.B);
        EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " / " << C.B;
    }
    EXPECT_EQ(appStrncasecmp("abcX", "ABCy", 3), 0);
    EXPECT_EQ(appStrncasecmp("abc", "xyz", 0), 0);
}
