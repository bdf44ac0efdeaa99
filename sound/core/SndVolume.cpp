/*
 * Converts between dB volumes and linear gains and evaluates fades, all in fixed point. Each
 * conversion finds the table interval of its input and applies that interval's line, a * x + b. A
 * fade between two levels joins both directions: the levels and the curve's attenuation become
 * gains, the blend is made on gains, and the result goes back to dB.
 */
#include "sound/core/SndVolume.h"

#include "sound/core/SndError.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndVolumeTables.h"

namespace
{
// The interval of a dB volume: the last start at or above it, as a binary
// search between 0 and 127 finds it (so index 127 is never chosen and the
// gain below -92.53125 dB is that of interval 126: 0). The starts are evenly
// spaced, so the search comes down to one division.
INT Db2VolInterval(SndReal rdB)
{
    if (rdB >= 0)
        return 0;
    // -6 dB is 393216 / 48128 = 8, and -96 dB gives 130, cut to 126. Widening before the negation
    // keeps the lowest 32-bit value valid.
    const QWORD Steps = (QWORD)(-(SQWORD)rdB) / (QWORD)-db2vol_value_dB_start_interval[1];
    return Steps > SND_VOLUME_INTERVALS - 2 ? SND_VOLUME_INTERVALS - 2 : (INT)Steps;
}

INT Vol2DbInterval(SndReal rPercent)
{
    // The starts fall as the index rises, so a smaller percentage moves Low up. 50% lies between
    // start 8 (about 50.8) and start 9 (about 46.7) and gives 8.
    INT Low = 0, High = SND_VOLUME_INTERVALS;
    while (High - Low >= 2)
    {
        const INT Mid = Low + (High - Low) / 2;
        if (rPercent < vol2db_value_start_interval[Mid])
            Low = Mid;
        else
            High = Mid;
    }
    return Low;
}

// The gain of a dB volume with 0 dB = 2^24.
INT Db2Vol24(SndReal rdB)
{
    const INT k = Db2VolInterval(rdB);
    // Added unsigned, so that an overflow wraps instead of being undefined.
    return (INT)((DWORD)SND_fn_rMulRealRealSnd(db2vol_coefs_a[k], rdB) + (DWORD)db2vol_coefs_b[k]);
}

bool IsDbVolume(SndReal rdB)
{
    return rdB >= C_SOUNDVOL_MINI_DB && rdB <= C_SOUNDVOL_MAXI_DB;
}
} // namespace

INT SND_fn_lConvertDb2LinearVolume(SndReal rdB, INT lBits)
{
    SND_ASSERT_MSG(IsDbVolume(rdB), "Volume is out of range for SND_fn_lConvertDb2LinearVolume");
    // Bits 17 shifts 2^24 by 8 to 65536; bits 8 shifts it by 17 to 128.
    return Db2Vol24(rdB) >> ((25 - lBits) & 31);
}

SndReal SND_fn_rConvertdB2LinearFractionnal(SndReal rdB)
{
    SND_ASSERT_MSG(IsDbVolume(rdB), "Volume is out of range for SND_fn_rConvertdB2LinearFractionnal");
    return Db2Vol24(rdB) >> 8;
}

SndReal SND_fn_rConvertLinearVolume2dB(SndReal rPercent)
{
    SND_ASSERT_MSG(rPercent >= 0 && rPercent <= 100 * C_SNDREAL_1,
                   "Volume is out of range for SND_fn_rConvertLinearVolume2dB");
    const INT k = Vol2DbInterval(rPercent);
    const SndReal rdB =
        (SndReal)((DWORD)SND_fn_rMulRealRealSnd(vol2db_coefs_a[k], rPercent) + (DWORD)vol2db_coefs_b[k]);
    return rdB < C_SOUNDVOL_MINI_DB ? C_SOUNDVOL_MINI_DB : rdB;
}

SndReal fn_rGetVolFadeAttenuation(SndReal rPosition, INT eFadeType)
{
    if (eFadeType < 0 || eFadeType >= SND_E_FADE_COUNT)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Invalid type of fade");
        return C_SOUNDVOL_MINI_DB;
    }
    if (rPosition < 0)
    {
        _snd_assert_message("rPosition >= 0", __FILE__, __LINE__, "Invalide Fade Position");
        rPosition = 0;
    }
    // 1.0 is 128 steps of 512, so half way gives entry 64; 1.0 itself gives 128 and is cut to 127.
    INT Index = rPosition >> 9;
    if (Index > SND_FADE_STEPS - 1)
        Index = SND_FADE_STEPS - 1;
    return g_aFadeTables[eFadeType][Index];
}

SndReal fn_rGetVolFadeAttenuationFromTo(SndReal rPosition, INT eFadeType, SndReal rVolFrom, SndReal rVolTo)
{
    SND_ASSERT_MSG(rPosition >= 0 && rPosition <= C_SNDREAL_1, "Invalid position for fn_rGetVolFadeAttenuationFromTo");
    SND_ASSERT_MSG(IsDbVolume(rVolFrom), "Invalid value for rVolFrom in fn_rGetVolFadeAttenuationFromTo");
    SND_ASSERT_MSG(IsDbVolume(rVolTo), "Invalid value for rVolTo in fn_rGetVolFadeAttenuationFromTo");
    if (rVolFrom == rVolTo)
        return rVolTo;
    const SndReal From = SND_fn_lConvertDb2LinearVolume(rVolFrom, 17);
    const SndReal To = SND_fn_lConvertDb2LinearVolume(rVolTo, 17);
    SndReal Gain, Value;
    if (rVolFrom < rVolTo)
    {
        Gain = SND_fn_lConvertDb2LinearVolume(fn_rGetVolFadeAttenuation(rPosition, eFadeType), 17);
        Value = From + SND_fn_rMulRealRealSnd(Gain, To - From);
    }
    else
    {
        // A falling fade reads the curve from its far end, which makes it the rising fade between
        // the same levels played backwards.
        Gain = SND_fn_lConvertDb2LinearVolume(fn_rGetVolFadeAttenuation(C_SNDREAL_1 - rPosition, eFadeType), 17);
        Value = To + SND_fn_rMulRealRealSnd(Gain, From - To);
    }
    if (Value < 0)
        Value = 0;
    if (Value > C_SNDREAL_1)
        Value = C_SNDREAL_1;
    // A gain of 0.5 becomes 50 percent, about -6 dB; the limits above keep the argument within 0
    // to 100 percent.
    return SND_fn_rConvertLinearVolume2dB(Value * 100);
}
