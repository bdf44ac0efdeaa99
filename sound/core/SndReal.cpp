/*
 * Fixed-point arithmetic where 65536 stands for 1.0, with cheap vector measures built on it. Sign
 * handling, wrapping and float conversion sit in small helpers that the products, quotients and
 * vector functions call. Float conversions saturate, whereas integer results that outgrow 32 bits
 * wrap. Nothing here keeps state between calls.
 */
#include "sound/core/SndReal.h"

#include "sound/core/SndError.h"

#include <cmath>

namespace
{
// 32-bit two's complement wrap of a wider value.
INT Wrap(SQWORD Value)
{
    return (INT)(DWORD)(QWORD)Value;
}

// Shifting as unsigned keeps negative and overflowing values defined: the high bits just drop out.
INT ShiftLeft(INT Value, INT Bits)
{
    return (INT)((DWORD)Value << Bits);
}

// Unsigned, so that 0x80000000, which has no positive INT, still gives 2147483648.
DWORD Magnitude(INT Value)
{
    return Value < 0 ? 0u - (DWORD)Value : (DWORD)Value;
}

// What a zero divisor gives: the largest value of the dividend's sign.
SndReal DivideByZero(SndReal a)
{
    _snd_assert_message("r2!=0", __FILE__, __LINE__, "Division by zero");
    return a > 0 ? 0x7FFFFFFF : a < 0 ? (SndReal)0x80000000u : 0;
}
} // namespace

INT SndFloatToInt(FLOAT Value)
{
    if (std::isnan(Value))
        return 0;
    // The bounds are exact powers of two in single precision; casting a float outside them to INT
    // would be undefined.
    if (Value >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (Value <= -2147483648.0f)
        return (INT)0x80000000u;
    return (INT)Value;
}

SndReal SND_fn_rAbsRealSnd(SndReal a)
{
    return (SndReal)Magnitude(a);
}

SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b)
{
    // (ah*bh << 16) + ah*bl + al*bh + (al*bl >> 16) over the 16-bit halves of
    // the magnitudes is the 64-bit product shifted down by 16, kept to 32 bits.
    const DWORD Sum = (DWORD)(((QWORD)Magnitude(a) * Magnitude(b)) >> 16);
    // The sign returns after the shift, so products round toward zero: -1 times 0x8000 gives 0,
    // not -1.
    return (a < 0) != (b < 0) ? (SndReal)(0u - Sum) : (SndReal)Sum;
}

SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b)
{
    // The shifts round down, so a = -1 with b = 0x10000 gives -256, where the exact product gives
    // -1.
    return Wrap((SQWORD)(a >> 8) * (b >> 8));
}

SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b)
{
    if (b == 0)
        return DivideByZero(a);
    return SndFloatToInt((FLOAT)a / (FLOAT)b * 65536.0f);
}

SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b)
{
    if (b == 0)
        return DivideByZero(a);
    const DWORD A = Magnitude(a);
    if (A < 0x8000)
        return Wrap((SQWORD)ShiftLeft(a, 16) / b);
    // Below 128.0, a << 8 still fits: 3.0 / 2.0 is 0x3000000 / 0x200 = 0x18000, or 1.5.
    if (A < 0x800000)
    {
        // A divisor below 1/256 shifts to nothing: divide exactly instead.
        if ((b >> 8) == 0)
            return Wrap(((SQWORD)a * 65536) / b);
        return Wrap((SQWORD)ShiftLeft(a, 8) / (b >> 8));
    }
    // For divisors up to 0.5 the quotient is cut to whole units before the shift.
    if (Magnitude(b) < 0x8001)
        return ShiftLeft(Wrap((SQWORD)a / b), 16);
    // Here b >> 8 cannot be zero, and results are multiples of 1/256.
    return ShiftLeft(Wrap((SQWORD)a / (b >> 8)), 8);
}

void SND_fn_vSndRealTwinToSndReal(INT lTwin, SndReal* pFirst, SndReal* pSecond)
{
    // The SWORD cast restores each half's sign: 0x0180FF00 gives 1.5 and -1.0.
    if (pFirst)
        *pFirst = (SndReal)(SWORD)((DWORD)lTwin >> 16) * 256;
    if (pSecond)
        *pSecond = (SndReal)(SWORD)((DWORD)lTwin & 0xFFFF) * 256;
}

SndReal calcul_pseudo_d(SndReal a, SndReal b)
{
    const SndReal A = SND_fn_rAbsRealSnd(a), B = SND_fn_rAbsRealSnd(b);
    // Sides of 3 and 4 measure 5.5 instead of 5.
    return A > B ? A + (B >> 1) : B + (A >> 1);
}

SndReal SND_fn_rPseudoNormeVectorSnd(const _SndVector* pV)
{
    return calcul_pseudo_d(calcul_pseudo_d(pV->x, pV->y), pV->z);
}

SndReal SND_fn_rScalaireVectorSnd(const _SndVector* pU, const _SndVector* pV)
{
    // Summed as unsigned so that an overflow wraps.
    return (SndReal)((DWORD)SND_fn_rMulRealRealSnd(pU->x, pV->x) + (DWORD)SND_fn_rMulRealRealSnd(pU->y, pV->y) +
                     (DWORD)SND_fn_rMulRealRealSnd(pU->z, pV->z));
}

SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const _SndVector* pU, const _SndVector* pV)
{
    return (SndReal)((DWORD)SND_fn_rMulRealRealQuickSnd(pU->x, pV->x) + (DWORD)SND_fn_rMulRealRealQuickSnd(pU->y, pV->y) +
                     (DWORD)SND_fn_rMulRealRealQuickSnd(pU->z, pV->z));
}

void fn_vSndVectorFloatToSndVector(_SndVector* pOut, const _SND_tdstVectorFloat* pIn)
{
    pOut->x = M_OruFloatToRealSnd(pIn->x);
    pOut->y = M_OruFloatToRealSnd(pIn->y);
    pOut->z = M_OruFloatToRealSnd(pIn->z);
}

void fn_vComputeRelToAbsCoord(const _SND_tdstVectorFloat* pOrigin, const _SND_tdstVectorFloat* pRel,
                              const _SND_tdstVectorFloat* pAxisA, const _SND_tdstVectorFloat* pAxisB,
                              const _SND_tdstVectorFloat* pAxisC, _SND_tdstVectorFloat* pOut)
{
    // The copies let pOut be pOrigin or pRel; it must not be an axis, since those are read between
    // the writes.
    const _SND_tdstVectorFloat O = *pOrigin, R = *pRel;
    pOut->x = O.x + R.x * pAxisA->x + R.y * pAxisB->x + R.z * pAxisC->x;
    pOut->y = O.y + R.x * pAxisA->y + R.y * pAxisB->y + R.z * pAxisC->y;
    pOut->z = O.z + R.x * pAxisA->z + R.y * pAxisB->z + R.z * pAxisC->z;
}
