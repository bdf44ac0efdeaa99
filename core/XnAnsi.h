// TEMPORARY: replaced by the real wrappers at merge
#pragma once

#include <cmath>

inline float appSqrt(float Value) { return sqrtf(Value); }
inline float appSin(float Value) { return sinf(Value); }
inline float appCos(float Value) { return cosf(Value); }
inline float appAtan2(float Y, float X) { return atan2f(Y, X); }
