// The constant tables of the 3D sound space.
#pragma once

#include "sound/core/SndTypes.h"

// Distance to volume: sub-table k covers distance ratios r (distance over
// the saturation distance) from L(k-1) to L(k), L(-1) = 1; its entry i is
// -20 log10(r) at the r where A(k) r + B(k) = i.
extern const SndReal LocalisedVolume_table[4][128];
extern const SndReal g_rLimitTab[4];
extern const SndReal g_rCoefA[4];
extern const SndReal g_rCoefB[4];
// Beyond the last limit: LinA r + LinB, continuing the law from -48 dB.
extern const SndReal g_rCoefLinA;
extern const SndReal g_rCoefLinB;

// dB of the right side at each pan: 20 log10(p / 64) below 64, 0 from 64,
// -100 at 0 (the left side reads it at 128 - pan).
extern const SndReal gs_arPanToRVol_dB[129];

// Matrix-surround coefficients of an angle a (degrees, 0..359):
// cos(a / 2 + 45) and sin(a / 2 + 45).
extern const FLOAT g_fDolbyLtCoef[360];
extern const FLOAT g_fDolbyRtCoef[360];
