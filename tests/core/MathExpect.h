// Checks of the math tests: vectors and matrices equal within a tolerance,
// and a quiet NaN to feed the operations.
#pragma once

#include <limits>

#include <gtest/gtest.h>

#include "core/XnMath.h"

inline void ExpectNear(const FVector& V, FLOAT X, FLOAT Y, FLOAT Z, FLOAT Tol = 1e-5f)
{
    EXPECT_NEAR(V.X, X, Tol);
    EXPECT_NEAR(V.Y, Y, Tol);
    EXPECT_NEAR(V.Z, Z, Tol);
}

inline void ExpectNear(const FVector& V, const FVector& E, FLOAT Tol = 1e-5f)
{
    ExpectNear(V, E.X, E.Y, E.Z, Tol);
}

inline void ExpectNear(const FMatrix& A, const FMatrix& B, FLOAT Tol = 1e-5f)
{
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
            EXPECT_NEAR(A.M[i][j], B.M[i][j], Tol) << "element " << i << "," << j;
}

inline const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
