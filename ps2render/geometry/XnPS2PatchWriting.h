// The small writers the geometry builders and draws share: words, floats,
// vectors, planes and matrices into packets and environment blocks, and the
// stored form of a normal's components.
#pragma once

#include <cstring>

#include "core/XnMath.h"

inline void PutWords(BYTE* At, DWORD A, DWORD B, DWORD C, DWORD D)
{
    const DWORD Q[4] = {A, B, C, D};
    std::memcpy(At, Q, 16);
}

inline void PutFloat(BYTE* At, FLOAT F)
{
    std::memcpy(At, &F, 4);
}

inline void PutVector(BYTE* At, const FVector& V, FLOAT W)
{
    const FLOAT Q[4] = {V.X, V.Y, V.Z, W};
    std::memcpy(At, Q, 16);
}

inline void PutPlane(BYTE* At, const FPlane& P)
{
    const FLOAT Q[4] = {P.X, P.Y, P.Z, P.W};
    std::memcpy(At, Q, 16);
}

inline void PutMatrix(BYTE* At, const FMatrix& M)
{
    std::memcpy(At, M.M, 64);
}

inline INT RoundUp(INT Value, INT To)
{
    return (Value + To - 1) / To * To;
}

// 127 times a normal's component, truncated, as a signed byte (saturated;
// 0 for what is not a number).
inline BYTE NormalByte(FLOAT Component)
{
    const FLOAT F = 127.0f * Component;
    if (!(F == F))
        return 0;
    return (BYTE)(SBYTE)(F >= 127.0f ? 127 : F <= -128.0f ? -128 : (INT)F);
}
