// Constants and scalar helpers of the math types: the single-precision
// values of pi the engine uses, float-to-integer conversions that are defined
// for every input, and Lerp.
#pragma once

#include <bit>
#include <climits>
#include <cmath>

#include "core/CoreTypes.h"
#include "core/XnAnsi.h"

// Pi as the engine has it: one unit in the last place below the nearest
// float, and twice that. Rotator angles and the sine table depend on these
// exact bits.
inline constexpr FLOAT PI = 3.1415925f;
inline constexpr FLOAT TWO_PI = 6.283185f;
static_assert(std::bit_cast<DWORD>(PI) == 0x40490FDAu);
static_assert(std::bit_cast<DWORD>(TWO_PI) == 0x40C90FDAu);

// Largest integer not above F, saturating as appTrunc.
inline INT appFloor(FLOAT F)
{
    return appTrunc(floorf(F));
}

// Nearest integer, halves rounded up (towards +infinity), saturating as
// appTrunc. Computed in double so that 0.49999997 does not round to 1.
inline INT appRound(FLOAT F)
{
    if (std::isnan(F))
        return appTrunc(F);
    const double R = std::floor(static_cast<double>(F) + 0.5);
    if (R >= 2147483648.0)
        return INT_MAX;
    if (R < -2147483648.0)
        return INT_MIN;
    return static_cast<INT>(R);
}

// Linear interpolation A + Alpha * (B - A), for floats and vectors.
template <class T>
inline T Lerp(const T& A, const T& B, FLOAT Alpha)
{
    return A + Alpha * (B - A);
}

// The byte instance computes in float and truncates; the result keeps the
// low eight bits of the saturated integer, as the console's conversion does.
inline BYTE Lerp(const BYTE& A, const BYTE& B, FLOAT Alpha)
{
    return static_cast<BYTE>(appTrunc(A + Alpha * (static_cast<FLOAT>(B) - static_cast<FLOAT>(A))));
}
