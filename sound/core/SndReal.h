// 16.16 arithmetic of the sound engine and the cheap vector measures of its
// 3D space. Products and quotients keep the engine's own rounding: volumes,
// fades, distances and pitches depend on it.
#pragma once

#include "sound/core/SndTypes.h"

SndReal SND_fn_rAbsRealSnd(SndReal a);
// The exact product, from the 16-bit halves of both magnitudes.
SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b);
// (a >> 8) * (b >> 8): cheap, with 8 bits of each operand lost.
SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b);
// Through single precision; a zero divisor is asserted and saturates.
SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b);
// Integer division in four ranges that keep the intermediate in 32 bits.
SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b);
// The two signed 8.8 halves of a twin word, each as a SndReal; either
// output may be null.
void SND_fn_vSndRealTwinToSndReal(INT lTwin, SndReal* pFirst, SndReal* pSecond);

// A float truncated toward zero into an INT; out of range saturates, NaN is 0.
INT SndFloatToInt(FLOAT Value);

// A float truncated toward zero into 16.16, and back.
inline SndReal M_OruFloatToRealSnd(FLOAT Value)
{
    return SndFloatToInt(Value * 65536.0f);
}
inline FLOAT M_RealToOruFloatSnd(SndReal Value)
{
    return (FLOAT)Value / 65536.0f;
}

// max(|a|, |b|) + min(|a|, |b|) / 2.
SndReal calcul_pseudo_d(SndReal a, SndReal b);
// The engine's distance measure instead of the Euclidean length.
SndReal SND_fn_rPseudoNormeVectorSnd(const _SndVector* pV);
SndReal SND_fn_rScalaireVectorSnd(const _SndVector* pU, const _SndVector* pV);
SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const _SndVector* pU, const _SndVector* pV);
void fn_vSndVectorFloatToSndVector(_SndVector* pOut, const _SND_tdstVectorFloat* pIn);
// Out = Origin + Rel.x * A + Rel.y * B + Rel.z * C.
void fn_vComputeRelToAbsCoord(const _SND_tdstVectorFloat* pOrigin, const _SND_tdstVectorFloat* pRel,
                              const _SND_tdstVectorFloat* pAxisA, const _SND_tdstVectorFloat* pAxisB,
                              const _SND_tdstVectorFloat* pAxisC, _SND_tdstVectorFloat* pOut);
