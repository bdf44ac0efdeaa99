/*
 * Checks the conversions between decibels and linear volume, then the fade curves built on them.
 * Decibels are 16.16 fixed point with a floor of -96 dB. Results are compared with the
 * mathematical law within a tolerance, or exactly where the tables decide the value. The last
 * tests read a curve at a position from 0 to 65536, first by itself and then stretched between two
 * levels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndVolume.h"
#include "sound/core/SndVolumeTables.h"

namespace
{

constexpr SndReal dB(double Value)
{
    return (SndReal)(Value * 65536.0);
}

double ToDb(SndReal Value)
{
    return Value / 65536.0;
}

TEST(SndVolumeTest, DbToLinear)
{
    // The second argument sets the scale: 0 dB gives 2 to the power of one less, so 17 gives
    // 65536, 15 gives 16384 and 8 gives 128.
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(0, 17), 65536);
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(0, 8), 128);
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(0, 15), 16384);
    EXPECT_NEAR(SND_fn_rConvertdB2LinearFractionnal(dB(-6.0206)), 32768, 32);
    // This level and those below it are silent; one step of 1/65536 dB higher is already above
    // zero.
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(dB(-92.53125), 17), 0);
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(dB(-96), 17), 0);
    EXPECT_GT(SND_fn_lConvertDb2LinearVolume(dB(-92.53125) + 1, 17), 0);
    // Within the chord's error of the law over the whole range.
    for (double v = 0; v > -92.5; v -= 0.37)
        EXPECT_NEAR(SND_fn_lConvertDb2LinearVolume(dB(v), 17) / 65536.0, std::pow(10.0, v / 20), 0.002) << v;

    SndReportsClear();
    // A volume above 0 dB is reported, yet still converted to a gain above one.
    EXPECT_GT(SND_fn_lConvertDb2LinearVolume(dB(1), 17), 65536);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Volume is out of range for SND_fn_lConvertDb2LinearVolume"));
}

TEST(SndVolumeTest, EachVolumeTakesTheChordTheBinarySearchFinds)
{
    // The search over the interval starts: the last one at or above the
    // volume, between 0 and 127 (127 never chosen).
    auto Search = [](SndReal v) {
        INT Low = 0, High = SND_VOLUME_INTERVALS - 1;
        // The starts fall as the index rises. Low moves up while its start is at or above v and
        // High moves down otherwise, so the answer stays between them until they are neighbours.
        while (High - Low >= 2)
        {
            const INT Mid = Low + (High - Low) / 2;
            (v <= db2vol_value_dB_start_interval[Mid] ? Low : High) = Mid;
        }
        return Low;
    };
    // One raw unit to either side of a start is where a wrong comparison would pick the
    // neighbouring chord.
    for (INT k = 0; k < SND_VOLUME_INTERVALS; k++)
        for (SndReal Offset : {-1, 0, 1})
        {
            const SndReal v = db2vol_value_dB_start_interval[k] + Offset;
            const INT i = Search(v);
            // The sum is made unsigned so that an overflow wraps and is not undefined. With a
            // scale of 25 the chord's value comes back unshifted, so it can be compared exactly.
            const INT Expected = (INT)((DWORD)SND_fn_rMulRealRealSnd(db2vol_coefs_a[i], v) + (DWORD)db2vol_coefs_b[i]);
            EXPECT_EQ(SND_fn_lConvertDb2LinearVolume(v, 25), Expected) << v;
        }
    EXPECT_EQ(SND_fn_lConvertDb2LinearVolume((SndReal)0x80000000u, 17), 0);
}

TEST(SndVolumeTest, LinearToDb)
{
    // The linear volume is a percentage in 16.16: 100 is 0 dB, 50 about -6 dB, 10 is -20 dB, and 0
    // gives the floor because it has no logarithm.
    EXPECT_EQ(SND_fn_rConvertLinearVolume2dB(0), C_SOUNDVOL_MINI_DB);
    EXPECT_EQ(SND_fn_rConvertLinearVolume2dB(100 * 65536), 0);
    EXPECT_NEAR(ToDb(SND_fn_rConvertLinearVolume2dB(50 * 65536)), -6.0206, 0.01);
    EXPECT_NEAR(ToDb(SND_fn_rConvertLinearVolume2dB(10 * 65536)), -20.0, 0.01);
    EXPECT_NEAR(ToDb(SND_fn_rConvertLinearVolume2dB(65536)), -40.0, 0.01);
    // Both ways round to the same volume.
    for (double v = 0; v > -60; v -= 1.7)
    {
        // The gain has 65536 for one, so multiplying by 100 turns it into the percentage the way
        // back expects.
        const SndReal Gain = SND_fn_rConvertdB2LinearFractionnal(dB(v));
        EXPECT_NEAR(ToDb(SND_fn_rConvertLinearVolume2dB(Gain * 100)), v, 0.1) << v;
    }
}

TEST(SndVolumeTest, FadeCurves)
{
    // A position becomes a table index by dividing by 512: 32768 is 64, 16384 is 32 and 49152 is
    // 96. The logarithmic curve rises 0.75 dB a step from -95.25, so index 64 gives -95.25 + 48 =
    // -47.25.
    struct FCase
    {
        SndReal Position;
        INT Type;
        double Expected;
    } const Cases[] = {
        {65536, SND_E_FADE_LIN, 0.0},       // index 128 is read as 127
        {0, SND_E_FADE_LIN, -42.144},        // amplitude 1/128
        {0, SND_E_FADE_POW_9, -96.0},
        {32768, SND_E_FADE_LOG, -47.25},     // index 64
        {32768, SND_E_FADE_POW_3, -3.0103},
        {16384, SND_E_FADE_POW_12, -24.082},
        {8192, SND_E_FADE_SCURVE_1_5, -28.546},
        {49152, SND_E_FADE_SCURVE_0_75, -0.769},
        {16384, SND_E_FADE_INV_SCURVE_5, -7.180},
        {32768, SND_E_FADE_INV_SCURVE_5_75, -6.021},
    };
    for (const FCase& C : Cases)
        EXPECT_NEAR(ToDb(fn_rGetVolFadeAttenuation(C.Position, C.Type)), C.Expected, 0.001)
            << C.Type << " at " << C.Position;

    SndReportsClear();
    // An unknown curve gives the floor, even at the end of the fade.
    EXPECT_EQ(fn_rGetVolFadeAttenuation(65536, 12), C_SOUNDVOL_MINI_DB);
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid type of fade"));
    // A negative position is reported and read as 0, the first entry of the curve.
    EXPECT_EQ(fn_rGetVolFadeAttenuation(-5, SND_E_FADE_LOG), dB(-95.25));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalide Fade Position"));

    // Every curve rises, never below -96 dB, to about 0 dB.
    for (INT Type = 0; Type < SND_E_FADE_COUNT; Type++)
    {
        const SndReal* Table = g_aFadeTables[Type];
        for (INT k = 0; k < SND_FADE_STEPS; k++)
        {
            EXPECT_GE(Table[k], C_SOUNDVOL_MINI_DB) << Type;
            if (k)
            {
                // Equal neighbours are allowed, since a steep curve can stay on the floor for
                // several steps.
                EXPECT_GE(Table[k], Table[k - 1]) << Type << " at " << k;
            }
        }
        EXPECT_GT(Table[127], dB(-0.4)) << Type;
    }
}

TEST(SndVolumeTest, FadeFromOneLevelToAnother)
{
    // With equal levels the result is that level, whatever the position and curve.
    EXPECT_EQ(fn_rGetVolFadeAttenuationFromTo(12345, SND_E_FADE_LIN, dB(-10), dB(-10)), dB(-10));
    EXPECT_EQ(fn_rGetVolFadeAttenuationFromTo(0, SND_E_FADE_POW_18, dB(-96), 0), C_SOUNDVOL_MINI_DB);
    EXPECT_EQ(fn_rGetVolFadeAttenuationFromTo(65536, SND_E_FADE_POW_18, dB(-96), 0), 0);
    // A curve whose last step is not 0 dB stops short of the target.
    EXPECT_NEAR(ToDb(fn_rGetVolFadeAttenuationFromTo(65536, SND_E_FADE_POW_9, dB(-96), 0)), -0.103, 0.001);
    // Falling, the curve runs backwards: at the start the level is still From.
    EXPECT_NEAR(ToDb(fn_rGetVolFadeAttenuationFromTo(0, SND_E_FADE_LIN, 0, dB(-96))), 0.0, 0.001);
    EXPECT_EQ(fn_rGetVolFadeAttenuationFromTo(65536, SND_E_FADE_POW_9, 0, dB(-96)), C_SOUNDVOL_MINI_DB);
    // Half way on the linear-amplitude curve between -20 dB and 0 dB.
    const double Mid = ToDb(fn_rGetVolFadeAttenuationFromTo(32768, SND_E_FADE_LIN, dB(-20), 0));
    // Index 64 of the linear curve is an amplitude of 65/128. The fade mixes amplitudes, not
    // decibels: 0.1 + 0.9 * 0.508 = 0.557, about -5.1 dB, where a mix of decibels would give about
    // -10.
    EXPECT_NEAR(Mid, 20 * std::log10(0.1 + 0.9 * 65 / 128.0), 0.02);

    SndReportsClear();
    // The position and both levels are out of range in one call, and each gets its own report.
    fn_rGetVolFadeAttenuationFromTo(70000, SND_E_FADE_LIN, dB(-97), dB(1));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid position for fn_rGetVolFadeAttenuationFromTo"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid value for rVolFrom in fn_rGetVolFadeAttenuationFromTo"));
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Invalid value for rVolTo in fn_rGetVolFadeAttenuationFromTo"));
}

} // namespace
