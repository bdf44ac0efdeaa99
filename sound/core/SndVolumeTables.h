// The constant tables behind the dB conversions and the fade curves.
#pragma once

#include "sound/core/SndVolume.h"

enum { SND_VOLUME_INTERVALS = 128, SND_FADE_STEPS = 128 };

// dB to linear: interval k starts at -k * 0.734375 dB; gain = a * dB + b with
// 0 dB = 2^24, the chord of 2^24 * 10^(dB / 20) over the interval (the last
// two intervals give 0).
extern const SndReal db2vol_value_dB_start_interval[SND_VOLUME_INTERVALS];
extern const INT db2vol_coefs_a[SND_VOLUME_INTERVALS];
extern const INT db2vol_coefs_b[SND_VOLUME_INTERVALS];

// Linear to dB: interval k starts at 100 * 10^(-k * 0.734375 / 20) percent;
// dB = a * percent + b, the chord of 20 * log10(percent / 100).
extern const SndReal vol2db_value_start_interval[SND_VOLUME_INTERVALS];
extern const SndReal vol2db_coefs_a[SND_VOLUME_INTERVALS];
extern const SndReal vol2db_coefs_b[SND_VOLUME_INTERVALS];

// The fade curves in their type order, attenuations for positions k / 128.
extern const SndReal* const g_aFadeTables[SND_E_FADE_COUNT];
