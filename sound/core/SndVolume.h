// dB volumes and linear gains, and the twelve fade curves. Everything is
// integer: chords of 128 intervals for the conversions, 128-entry tables for
// the curves.
#pragma once

#include "sound/core/SndTypes.h"

// Fade curves, one table each.
enum _SND_tdeFadeType
{
    SND_E_FADE_LIN = 0,
    SND_E_FADE_LOG,
    SND_E_FADE_POW_9,
    SND_E_FADE_POW_12,
    SND_E_FADE_POW_18,
    SND_E_FADE_POW_3,
    SND_E_FADE_POW_4,
    SND_E_FADE_POW_5,
    SND_E_FADE_SCURVE_1_5,
    SND_E_FADE_SCURVE_0_75,
    SND_E_FADE_INV_SCURVE_5,
    SND_E_FADE_INV_SCURVE_5_75,
    SND_E_FADE_COUNT,
};

// The linear gain of a dB volume with 0 dB = 2^(bits - 1): bits 17 gives a
// SndReal gain, bits 8 a gain of 0..128. Everything at or below -92.53125 dB
// is 0.
INT SND_fn_lConvertDb2LinearVolume(SndReal rdB, INT lBits);
SndReal SND_fn_rConvertdB2LinearFractionnal(SndReal rdB);
// The dB volume of a gain in percent (a SndReal in [0, 100]), never below -96.
SndReal SND_fn_rConvertLinearVolume2dB(SndReal rPercent);

// The attenuation of a fade curve at a position in [0, 1.0].
SndReal fn_rGetVolFadeAttenuation(SndReal rPosition, INT eFadeType);
// The volume reached at a position of a fade from one dB level to another.
SndReal fn_rGetVolFadeAttenuationFromTo(SndReal rPosition, INT eFadeType, SndReal rVolFrom, SndReal rVolTo);

// The sum of two dB volumes, kept to [-96, 0] (offsets from the data may be
// anything; a volume above 0 dB would overflow the gains).
inline SndReal SndAddDb(SndReal a, SndReal b)
{
    const long long Sum = (long long)a + b;
    return Sum < C_SOUNDVOL_MINI_DB ? C_SOUNDVOL_MINI_DB : Sum > C_SOUNDVOL_MAXI_DB ? C_SOUNDVOL_MAXI_DB : (SndReal)Sum;
}
