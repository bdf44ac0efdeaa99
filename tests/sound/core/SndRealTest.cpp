/*
 * Pins the fixed-point arithmetic, vector measures and string helpers to exact results, including
 * where they round, wrap or saturate. Values are 16.16, so 65536 is 1.0. Most checks are tables of
 * inputs with the result expected, and the failure text prints the inputs. Error paths clear the
 * reports first and then look for the message.
 */
#include <gtest/gtest.h>

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndString.h"

namespace
{

TEST(SndRealTest, ProductsAndQuotientsKeepTheEnginesRounding)
{
    // The first case is -1.0 times 0.5, giving -32768. In the wrapping case 32767 * 3 = 98301,
    // less 65536 is 32765, or 0x7FFD. The quick product of 1 and 65536 gives 0 where the exact
    // answer would be 1, and 65536 / 3 = 21845.33 is cut to 21845.
    struct FCase
    {
        SndReal (*Op)(SndReal, SndReal);
        SndReal a, b, Expected;
    } const Cases[] = {
        {SND_fn_rMulRealRealSnd, -65536, 32768, -32768},
        {SND_fn_rMulRealRealSnd, 3 * 65536 + 1, 2 * 65536, 6 * 65536 + 2},
        {SND_fn_rMulRealRealSnd, -1, -1, 0},                     // 1/65536 squared is lost
        {SND_fn_rMulRealRealSnd, 0x7FFF0000, 0x30000, 0x7FFD0000}, // 32767 * 3 wraps at 32 bits
        {SND_fn_rMulRealRealQuickSnd, -65536, 32768, -32768},
        {SND_fn_rMulRealRealQuickSnd, 1, 65536, 0},
        {SND_fn_rDivRealRealSnd, 65536, 3 * 65536, 21845},
        {SND_fn_rDivRealRealSnd, -65536, 4 * 65536, -16384},
        {SND_fn_rDivRealRealQuickSnd, 0x4000, 0x20000, 0x2000},         // step 1
        {SND_fn_rDivRealRealQuickSnd, 3 * 65536, 2 * 65536, 98304},     // step 2
        {SND_fn_rDivRealRealQuickSnd, 200 * 65536, 0x4000, 800 * 65536}, // step 3
        {SND_fn_rDivRealRealQuickSnd, 200 * 65536, 8 * 65536, 25 * 65536}, // step 4
        // A divisor below 1/256 in step 2 is divided exactly, not by zero.
        {SND_fn_rDivRealRealQuickSnd, 65536, 128, 512 * 65536},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(C.Op(C.a, C.b), C.Expected) << C.a << ", " << C.b;
}

TEST(SndRealTest, DivisionByZeroIsReportedAndSaturates)
{
    SndReportsClear();
    // The dividend's sign picks the limit: positive gives the largest value, negative the
    // smallest, and 0 / 0 gives 0. The three calls are reported alike.
    EXPECT_EQ(SND_fn_rDivRealRealSnd(65536, 0), 0x7FFFFFFF);
    EXPECT_EQ(SND_fn_rDivRealRealQuickSnd(-65536, 0), (SndReal)0x80000000u);
    EXPECT_EQ(SND_fn_rDivRealRealQuickSnd(0, 0), 0);
    EXPECT_EQ(SndReportCount(), 3);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Division by zero"));
}

TEST(SndRealTest, TwinsAndVectorMeasures)
{
    SndReal First = 0, Second = 0;
    // The high half goes to First and the low half to Second. 0xFF80 is -128 and 0x0180 is 384;
    // going from 8.8 to 16.16 multiplies by 256, giving -32768 and 98304.
    SND_fn_vSndRealTwinToSndReal((INT)0xFF800180u, &First, &Second); // -0.5, 1.5 in 8.8
    EXPECT_EQ(First, -32768);
    EXPECT_EQ(Second, 98304);
    // A null output is skipped; the low half is 0, which replaces the 98304 left in Second.
    SND_fn_vSndRealTwinToSndReal(0x01000000, nullptr, &Second);
    EXPECT_EQ(Second, 0);

    // The larger magnitude plus half the smaller: 4 + 2 / 2 = 5, with the sign dropped.
    EXPECT_EQ(calcul_pseudo_d(-4 * 65536, 2 * 65536), 5 * 65536);
    // The norm applies that rule twice, first to 3 and 4 for 5.5, then to 5.5 and 12. Half of 5.5
    // is 2.75, which is 180224 in 16.16.
    const _SndVector V = {3 * 65536, -4 * 65536, 12 * 65536};
    // max(max(3,4) + 3/2, 12) + min(...) / 2 = 12 + 5.5 / 2
    EXPECT_EQ(SND_fn_rPseudoNormeVectorSnd(&V), 12 * 65536 + 180224);
    const _SndVector U = {65536, 2 * 65536, -65536};
    EXPECT_EQ(SND_fn_rScalaireVectorSnd(&U, &V), (3 - 8 - 12) * 65536);
    EXPECT_EQ(SND_fn_rPseudoScalaireNormeVectorSnd(&U, &V), (3 - 8 - 12) * 65536);

    // The last component is far beyond 16.16 and must stop at the largest value.
    const _SND_tdstVectorFloat F = {1.5f, -0.25f, 1e20f};
    _SndVector Out;
    fn_vSndVectorFloatToSndVector(&Out, &F);
    EXPECT_EQ(Out.x, 98304);
    EXPECT_EQ(Out.y, -16384);
    EXPECT_EQ(Out.z, 0x7FFFFFFF);
}

TEST(SndStringTest, CompareCopyAndNumbers)
{
    EXPECT_EQ(SND_fn_lStriCmp("Quellbar.SB1", "quellbar.sb1"), 0);
    EXPECT_LT(SND_fn_lStriCmp("abc", "abd"), 0);
    // A string that is a prefix of the other must differ whichever side it is on.
    EXPECT_NE(SND_fn_lStriCmp("ab", "abc"), 0);
    EXPECT_NE(SND_fn_lStriCmp("abc", "ab"), 0);
    char Lower[] = "MiXeD_9";
    EXPECT_STREQ(SND_fn_lStrLwr(Lower), "mixed_9");

    SndReportsClear();
    char Dest[4];
    // The size includes the terminator: "abc" just fits in 4 and is not reported, while "abcdef"
    // is cut to "abc", still terminated, and reported.
    SND_fn_vStrncpy(Dest, "abc", 4);
    EXPECT_STREQ(Dest, "abc");
    EXPECT_EQ(SndReportCount(), 0);
    SND_fn_vStrncpy(Dest, "abcdef", 4);
    EXPECT_STREQ(Dest, "abc");
    EXPECT_TRUE(SndReported(SND_ERR_REQUEST, "Could not copy entirely source into destination string."));
    EXPECT_EQ(SndReport(0).Severity, SND_SEVERITY_ERROR);

    // Reading stops at the first character that is not a digit, so the 4 after the x is ignored.
    EXPECT_EQ(SND_fn_lStringToLong("-123x4"), -123);
    EXPECT_EQ(SND_fn_lStringToLong(""), 0);
    EXPECT_EQ(SND_fn_lStringToLong("4294967297"), 1); // no overflow check: wraps
}

TEST(SndStringTest, VersionTexts)
{
    // One leading letter is skipped, and absent parts count as 0. In "MM1.2.3" the second M is
    // still there when the major number is read, so it comes out as 0 while the minor and patch
    // are read normally.
    struct FCase
    {
        const char* Text;
        INT Major, Minor, Patch;
    } const Cases[] = {
        {"10.7.2", 10, 7, 2}, {"M10.7.2", 10, 7, 2}, {"10", 10, 0, 0}, {"3.4", 3, 4, 0}, {"MM1.2.3", 0, 2, 3},
    };
    for (const FCase& C : Cases)
    {
        // Starting at -1 shows a part that was left unwritten, since absent parts must be set to
        // 0.
        INT Major = -1, Minor = -1, Patch = -1;
        fn_vGetSoundEngineVersionFromString(&Major, &Minor, &Patch, C.Text);
        EXPECT_EQ(Major, C.Major) << C.Text;
        EXPECT_EQ(Minor, C.Minor) << C.Text;
        EXPECT_EQ(Patch, C.Patch) << C.Text;
    }
    INT Major, Minor, Patch;
    SND_fn_vGetSoundEngineVersion(&Major, &Minor, &Patch);
    EXPECT_EQ((Major << 16) + Minor, SND_C_VERSION_WORD);
    EXPECT_EQ(Patch, 2);
}

} // namespace
