// Vectors, rotators, coordinate systems, matrices and the global math object.
#include "core/XnMath.h"

// Both constants are constinit, so they hold their values before any run-time initialiser runs and
// static constructors may use them in any order.
constinit const FVector FVector::FVector0(0.0f, 0.0f, 0.0f);

constinit const FMatrix FMatrix::Identity(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0),
                                          FPlane(0, 0, 0, 1));

// Built before the static initialisers of every other file, which may already
// turn rotators into vectors.
FGlobalMath GMath __attribute__((init_priority(101)));

// Entry i holds the sine of 2 * pi * i / 16384, so entry 4096 is the sine of a quarter turn, 1.
FGlobalMath::FGlobalMath()
    : IdentityCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)),
      IdentityScale(FVector(1, 1, 1), 0.0f, 5)
{
    // (pi * (2 i)) / 16384, each step in single precision.
    for (INT i = 0; i < NUM_ANGLES; i++)
        SineTable[i] = appSin(PI * static_cast<FLOAT>(2 * i) / 16384.0f);
}

/*-----------------------------------------------------------------------------
    FVector, FPlane.
-----------------------------------------------------------------------------*/

FVector FVector::SafeNormal() const
{
    const FLOAT SquareSum = SizeSquared();
    // The limit applies to the squared length, so vectors shorter than about 0.000316 give the
    // zero vector. A length of 0.0003 squares to 9e-8 and is refused.
    if (SquareSum < 1e-7f)
        return FVector(0, 0, 0);
    const FLOAT Scale = 1.0f / appSqrt(SquareSum);
    return FVector(X * Scale, Y * Scale, Z * Scale);
}

// Unlike SafeNormal this scales the vector itself as well as returning it. Below the limit it
// returns zero but leaves the vector as it was, so the two then differ.
FVector FVector::GetNormalized()
{
    const FLOAT SquareSum = SizeSquared();
    if (SquareSum < 1e-7f)
        return FVector(0, 0, 0);
    const FLOAT Scale = 1.0f / appSqrt(SquareSum);
    X *= Scale;
    Y *= Scale;
    Z *= Scale;
    return FVector(X, Y, Z);
}

UBOOL FVector::Normalize()
{
    const FLOAT Length = Size();
    // The limit is on the length, not its square: a vector of length 0.0003 is normalised here
    // although SafeNormal turns it into zero. On a 0 return the vector is unchanged.
    if (Length < 1e-7f)
        return 0;
    X /= Length;
    Y /= Length;
    Z /= Length;
    return 1;
}

// Applies the axis-angle rotation matrix row by row. Axis must have unit length, since nothing
// here normalises it. For Axis (0,0,1), the vector (1,0,0) becomes (C,S,0), which is (0,1,0) after
// a quarter turn.
FVector FVector::RotateAngleAxis(INT Angle, const FVector& Axis) const
{
    const FLOAT S = GMath.SinLookup(Angle);
    const FLOAT C = GMath.CosLookup(Angle);
    const FLOAT XX = Axis.X * Axis.X, YY = Axis.Y * Axis.Y, ZZ = Axis.Z * Axis.Z;
    const FLOAT XY = Axis.X * Axis.Y, YZ = Axis.Y * Axis.Z, ZX = Axis.Z * Axis.X;
    const FLOAT XS = Axis.X * S, YS = Axis.Y * S, ZS = Axis.Z * S;
    const FLOAT OMC = 1.0f - C;
    return FVector((OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
                   (OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
                   (OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z);
}

// The scale is 65535 (not 65536) over 2 pi, so this differs from
// FCoords::OrthoRotation by one part in 65536.
FRotator FVector::Rotation() const
{
    FRotator R;
    // The truncation is towards zero: for (0,1,0) the yaw is 65535 / 4 = 16383.75, stored as
    // 16383. A direction says nothing about roll, so that stays 0.
    R.Yaw = appTrunc(appAtan2(Y, X) * 65535.0f / TWO_PI);
    R.Pitch = appTrunc(appAtan2(Z, appSqrt(X * X + Y * Y)) * 65535.0f / TWO_PI);
    R.Roll = 0;
    return R;
}

void FVector::FindBestAxisVectors(FVector& Axis1, FVector& Axis2) const
{
    const FLOAT NX = fabsf(X), NY = fabsf(Y), NZ = fabsf(Z);
    // Starts from Z unless Z is strictly the largest component, in which case X is used. That
    // keeps the starting axis from being parallel to this vector, which would leave nothing after
    // the projection below.
    if (NZ <= NX || NZ <= NY)
        Axis1 = FVector(0, 0, 1);
    else
        Axis1 = FVector(1, 0, 0);
    // Removes the part of Axis1 that lies along this vector, which is only right if this vector
    // has unit length. For (0,0,1) the results are Axis1 (1,0,0) and Axis2 (0,-1,0).
    Axis1 = (Axis1 - *this * (Axis1 | *this)).SafeNormal();
    Axis2 = Axis1 ^ *this;
}

// The order of the points sets which way the normal faces: swapping B and C negates both normal
// and W. Points on one line give a zero normal and W 0.
FPlane::FPlane(const FVector& A, const FVector& B, const FVector& C) : FVector(((B - A) ^ (C - A)).SafeNormal())
{
    // W is the dot product of the normal with a point on the plane. The cast limits the product to
    // the vector part, as W is not set yet.
    W = A | static_cast<const FVector&>(*this);
}

/*-----------------------------------------------------------------------------
    FCoords.
-----------------------------------------------------------------------------*/

FCoords& FCoords::operator*=(const FCoords& T)
{
    // The origin is a position, so T's origin is subtracted before it is turned into T's axes. The
    // axes are directions and are only turned.
    Origin = (Origin - T.Origin).TransformVectorBy(T);
    XAxis = XAxis.TransformVectorBy(T);
    YAxis = YAxis.TransformVectorBy(T);
    ZAxis = ZAxis.TransformVectorBy(T);
    return *this;
}

FCoords& FCoords::operator*=(const FRotator& R)
{
    const FVector Zero(0, 0, 0);
    // Yaw is applied first, then pitch, then roll. The operator /= below must undo them in the
    // opposite order, so a change to a sign or the order here has to be matched there.
    const FLOAT SY = GMath.SinLookup(R.Yaw), CY = GMath.CosLookup(R.Yaw);
    const FLOAT SP = GMath.SinLookup(R.Pitch), CP = GMath.CosLookup(R.Pitch);
    const FLOAT SR = GMath.SinLookup(R.Roll), CR = GMath.CosLookup(R.Roll);
    *this *= FCoords(Zero, FVector(CY, SY, 0), FVector(-SY, CY, 0), FVector(0, 0, 1));
    *this *= FCoords(Zero, FVector(CP, 0, SP), FVector(0, 1, 0), FVector(-SP, 0, CP));
    *this *= FCoords(Zero, FVector(1, 0, 0), FVector(0, CR, -SR), FVector(0, SR, CR));
    return *this;
}

FCoords& FCoords::operator/=(const FRotator& R)
{
    const FLOAT SY = GMath.SinLookup(R.Yaw), CY = GMath.CosLookup(R.Yaw);
    const FLOAT SP = GMath.SinLookup(R.Pitch), CP = GMath.CosLookup(R.Pitch);
    const FLOAT SR = GMath.SinLookup(R.Roll), CR = GMath.CosLookup(R.Roll);
    FVector* const Vectors[4] = {&Origin, &XAxis, &YAxis, &ZAxis};
    for (FVector* V : Vectors)
    {
        // A and B keep the old pair of components, because the first assignment of each step
        // overwrites a value the second still needs. The steps undo roll, pitch and yaw in turn;
        // dividing the identity by a quarter turn of yaw takes XAxis to (0,1,0).
        FLOAT A = V->Y, B = V->Z;
        V->Y = A * CR + B * SR;
        V->Z = -A * SR + B * CR;
        A = V->X;
        B = V->Z;
        V->X = A * CP - B * SP;
        V->Z = A * SP + B * CP;
        A = V->X;
        B = V->Y;
        V->X = A * CY - B * SY;
        V->Y = A * SY + B * CY;
    }
    return *this;
}

FCoords& FCoords::operator*=(const FScale& S)
{
    // Snap the shear rate towards the few values the tools produce.
    FLOAT Rate = S.ShearRate;
    // The outermost ranges are tested first, as the wider tests further down would also accept
    // their values. For example 0.7 becomes 0.55, 0.6 becomes 0.5, 0.3 becomes 0.25 and 0.03
    // becomes 0.
    if (Rate < -0.65f)
        Rate += 0.15f;
    else if (Rate > 0.65f)
        Rate -= 0.15f;
    else if (Rate < -0.55f)
        Rate = -0.5f;
    else if (Rate > 0.55f)
        Rate = 0.5f;
    else if (Rate < -0.05f)
        Rate += 0.05f;
    else if (Rate > 0.05f)
        Rate -= 0.05f;
    else
        Rate = 0.0f;

    FCoords Shear = GMath.IdentityCoords;
    // Each axis number from 1 to 6 picks one off-diagonal element; any other number leaves the
    // identity, so no shear is applied.
    switch (S.ShearAxis)
    {
    case 1: Shear.XAxis.Y = Rate; break;
    case 2: Shear.XAxis.Z = Rate; break;
    case 3: Shear.YAxis.X = Rate; break;
    case 4: Shear.YAxis.Z = Rate; break;
    case 5: Shear.ZAxis.X = Rate; break;
    case 6: Shear.ZAxis.Y = Rate; break;
    default: break;
    }
    *this *= Shear;

    // Axes are multiplied and the origin divided so that a point is in effect scaled before the
    // earlier transform. With X scale 2, origin 10 becomes 5 and point 7 gives (7 - 5) * 2 = 4,
    // the same as 7 * 2 - 10. No component of Scale may be zero.
    XAxis = XAxis * S.Scale;
    YAxis = YAxis * S.Scale;
    ZAxis = ZAxis * S.Scale;
    Origin = FVector(Origin.X / S.Scale.X, Origin.Y / S.Scale.Y, Origin.Z / S.Scale.Z);
    return *this;
}

FMatrix FCoords::Matrix() const
{
    // The axes go into the columns, so a row vector times this matrix yields its dot product with
    // each axis. The last row carries the origin already turned into those axes and negated, which
    // amounts to subtracting it first.
    return FMatrix(FPlane(XAxis.X, YAxis.X, ZAxis.X, 0.0f), FPlane(XAxis.Y, YAxis.Y, ZAxis.Y, 0.0f),
                   FPlane(XAxis.Z, YAxis.Z, ZAxis.Z, 0.0f),
                   FPlane(-(Origin | XAxis), -(Origin | YAxis), -(Origin | ZAxis), 1.0f));
}

// The axes of the inverse: the adjoint of the axis matrix over its
// determinant. A determinant of exactly 0 is taken as 1, which keeps the
// result finite (the adjoint itself).
static void InverseAxes(const FCoords& C, FCoords& Result)
{
    const FVector YZ = C.YAxis ^ C.ZAxis;
    const FVector ZX = C.ZAxis ^ C.XAxis;
    const FVector XY = C.XAxis ^ C.YAxis;
    FLOAT Det = C.XAxis | YZ;
    if (Det == 0.0f)
        Det = 1.0f;
    const FLOAT RDet = 1.0f / Det;
    // Each result axis gathers one component from all three cross products, which is the transpose
    // the adjoint needs. An XAxis of (2,0,0) with unit Y and Z has determinant 2 and inverts to
    // (0.5,0,0).
    Result.XAxis = FVector(YZ.X, ZX.X, XY.X) * RDet;
    Result.YAxis = FVector(YZ.Y, ZX.Y, XY.Y) * RDet;
    Result.ZAxis = FVector(YZ.Z, ZX.Z, XY.Z) * RDet;
}

FCoords FCoords::Inverse() const
{
    FCoords Result;
    InverseAxes(*this, Result);
    // This form subtracts the origin before turning, so the inverse's origin is the old one turned
    // by the forward axes and negated.
    Result.Origin = -Origin.TransformVectorBy(*this);
    return Result;
}

FCoords FCoords::PivotInverse() const
{
    FCoords Result;
    InverseAxes(*this, Result);
    // In the pivot form the origin is added after turning, so it must go through the inverted axes
    // instead. InverseAxes therefore has to fill Result first.
    Result.Origin = (-Origin).TransformVectorBy(Result);
    return Result;
}

FCoords FCoords::ApplyPivot(const FCoords& B) const
{
    // The origin is turned by B and then offset by B's origin, while B's axes are turned by this
    // system. The two operands are not interchangeable.
    return FCoords(B.Origin + Origin.TransformVectorBy(B), B.XAxis.TransformVectorBy(*this),
                   B.YAxis.TransformVectorBy(*this), B.ZAxis.TransformVectorBy(*this));
}

FRotator FCoords::OrthoRotation() const
{
    FRotator R;
    R.Yaw = appTrunc(32768.0f * appAtan2(XAxis.Y, XAxis.X) / PI);
    R.Pitch = appTrunc(32768.0f * appAtan2(XAxis.Z, appSqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y)) / PI);
    R.Roll = 0;
    // Roll must still be 0 here: S is the frame with the same yaw and pitch but no roll. The dot
    // products of the real Z and Y axes with its Y axis are then the sine and cosine of the roll,
    // provided the axes are orthonormal.
    const FCoords S = GMath.IdentityCoords / R;
    R.Roll = appTrunc(32768.0f * appAtan2(ZAxis | S.YAxis, YAxis | S.YAxis) / PI);
    return R;
}

// Angle is in radians, unlike the integer angle of RotateAngleAxis, and A must have unit length.
// For A (0,0,1), T equals the yaw factor of the rotator product. The origin is turned along with
// the axes.
FCoords& FCoords::RotateAroundAxis(const FVector& A, FLOAT Angle)
{
    const FLOAT C = appCos(Angle);
    const FLOAT S = appSin(Angle);
    const FLOAT K = 1.0f - C;
    const FLOAT XX = A.X * A.X, YY = A.Y * A.Y, ZZ = A.Z * A.Z;
    const FCoords T(FVector(0, 0, 0),
                    FVector(XX + C * (1.0f - XX), K * A.X * A.Y + A.Z * S, K * A.X * A.Z - A.Y * S),
                    FVector(K * A.X * A.Y - A.Z * S, YY + C * (1.0f - YY), K * A.Y * A.Z + A.X * S),
                    FVector(K * A.X * A.Z + A.Y * S, K * A.Y * A.Z - A.X * S, ZZ + C * (1.0f - ZZ)));
    return *this *= T;
}

/*-----------------------------------------------------------------------------
    FMatrix.
-----------------------------------------------------------------------------*/

FMatrix FMatrix::operator*(const FMatrix& Other) const
{
    FMatrix Result;
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
            Result.M[i][j] =
                M[i][0] * Other.M[0][j] + M[i][1] * Other.M[1][j] + M[i][2] * Other.M[2][j] + M[i][3] * Other.M[3][j];
    return Result;
}

FMatrix FMatrix::Transpose() const
{
    FMatrix Result;
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
            Result.M[i][j] = M[j][i];
    return Result;
}

FLOAT FMatrix::Determinant() const
{
    // Laplace expansion along row 0, minors from 2x2 determinants of rows 2
    // and 3.
    const FLOAT A01 = M[2][0] * M[3][1] - M[2][1] * M[3][0], A02 = M[2][0] * M[3][2] - M[2][2] * M[3][0],
                A03 = M[2][0] * M[3][3] - M[2][3] * M[3][0], A12 = M[2][1] * M[3][2] - M[2][2] * M[3][1],
                A13 = M[2][1] * M[3][3] - M[2][3] * M[3][1], A23 = M[2][2] * M[3][3] - M[2][3] * M[3][2];
    // Each A names its two columns and serves two of the four minors; the signs alternate along
    // the row.
    return M[0][0] * (M[1][1] * A23 - M[1][2] * A13 + M[1][3] * A12) -
           M[0][1] * (M[1][0] * A23 - M[1][2] * A03 + M[1][3] * A02) +
           M[0][2] * (M[1][0] * A13 - M[1][1] * A03 + M[1][3] * A01) -
           M[0][3] * (M[1][0] * A12 - M[1][1] * A02 + M[1][2] * A01);
}

FMatrix FMatrix::Inverse() const
{
    // 2x2 determinants of the row pairs (p, q): A over columns 2 and 3,
    // B over columns 0 and 1.
    FLOAT A[4][4], B[4][4];
    // Only entries with p < q are filled; the others stay uninitialised and must not be read.
    for (INT p = 0; p < 4; p++)
        for (INT q = p + 1; q < 4; q++)
        {
            A[p][q] = M[p][2] * M[q][3] - M[p][3] * M[q][2];
            B[p][q] = M[p][0] * M[q][1] - M[p][1] * M[q][0];
        }

    // Minor[i][j]: the determinant without row i and column j, expanded along
    // column 1 (j = 0), column 0 (j = 1), column 3 (j = 2) or column 2 (j = 3).
    FLOAT Minor[4][4];
    for (INT i = 0; i < 4; i++)
    {
        // Collects the three remaining rows in ascending order, which keeps every lookup in A and
        // B within the filled half. For i = 1 they are 0, 2 and 3, so A12 reads A[2][3].
        INT r[3], n = 0;
        for (INT k = 0; k < 4; k++)
            if (k != i)
                r[n++] = k;
        const FLOAT A12 = A[r[1]][r[2]], A02 = A[r[0]][r[2]], A01 = A[r[0]][r[1]];
        const FLOAT B12 = B[r[1]][r[2]], B02 = B[r[0]][r[2]], B01 = B[r[0]][r[1]];
        Minor[i][0] = M[r[0]][1] * A12 - M[r[1]][1] * A02 + M[r[2]][1] * A01;
        Minor[i][1] = M[r[0]][0] * A12 - M[r[1]][0] * A02 + M[r[2]][0] * A01;
        Minor[i][2] = M[r[0]][3] * B12 - M[r[1]][3] * B02 + M[r[2]][3] * B01;
        Minor[i][3] = M[r[0]][2] * B12 - M[r[1]][2] * B02 + M[r[2]][2] * B01;
    }

    // Expands along column 0, reusing the minors. Only an exact 0 counts as singular, and the
    // identity returned then looks the same as a real result.
    const FLOAT Det = M[0][0] * Minor[0][0] - M[1][0] * Minor[1][0] + M[2][0] * Minor[2][0] - M[3][0] * Minor[3][0];
    if (Det == 0.0f)
        return Identity;

    const FLOAT RDet = 1.0f / Det;
    FMatrix Result;
    // The swapped indices transpose the cofactors: Minor[0][1] is negated and lands in M[1][0].
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
            Result.M[j][i] = ((i + j) & 1 ? -Minor[i][j] : Minor[i][j]) * RDet;
    return Result;
}

// Cofactors of the upper 3x3 part, not divided by the determinant; translation is dropped. This
// equals the determinant times the inverse transpose, so normals keep their direction under uneven
// scale: a diagonal of 2, 1, 1 gives 1, 2, 2.
FMatrix FMatrix::TransposeAdjoint() const
{
    FMatrix Result;
    Result.M[0][0] = M[1][1] * M[2][2] - M[1][2] * M[2][1];
    Result.M[0][1] = M[1][2] * M[2][0] - M[1][0] * M[2][2];
    Result.M[0][2] = M[1][0] * M[2][1] - M[1][1] * M[2][0];
    Result.M[0][3] = 0.0f;
    Result.M[1][0] = M[2][1] * M[0][2] - M[2][2] * M[0][1];
    Result.M[1][1] = M[2][2] * M[0][0] - M[2][0] * M[0][2];
    Result.M[1][2] = M[2][0] * M[0][1] - M[2][1] * M[0][0];
    Result.M[1][3] = 0.0f;
    Result.M[2][0] = M[0][1] * M[1][2] - M[0][2] * M[1][1];
    Result.M[2][1] = M[0][2] * M[1][0] - M[0][0] * M[1][2];
    Result.M[2][2] = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    Result.M[2][3] = 0.0f;
    Result.M[3][0] = 0.0f;
    Result.M[3][1] = 0.0f;
    Result.M[3][2] = 0.0f;
    Result.M[3][3] = 1.0f;
    return Result;
}

// The rows are the axes that dividing the identity system by Rot gives, so a row vector (1,0,0)
// maps to the facing direction in row 0. Any sign change must be kept in step with that operator.
static FMatrix RotationRows(const FRotator& Rot)
{
    const FLOAT SR = GMath.SinLookup(Rot.Roll), CR = GMath.CosLookup(Rot.Roll);
    const FLOAT SP = GMath.SinLookup(Rot.Pitch), CP = GMath.CosLookup(Rot.Pitch);
    const FLOAT SY = GMath.SinLookup(Rot.Yaw), CY = GMath.CosLookup(Rot.Yaw);
    return FMatrix(FPlane(CP * CY, CP * SY, SP, 0.0f),
                   FPlane(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP, 0.0f),
                   FPlane(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP, 0.0f), FPlane(0, 0, 0, 1));
}

FRotationMatrix::FRotationMatrix(const FRotator& Rot) : FMatrix(RotationRows(Rot)) {}

// The transpose serves as the inverse only because the rows are orthonormal and there is no
// translation.
FInverseRotationMatrix::FInverseRotationMatrix(const FRotator& Rot) : FMatrix(RotationRows(Rot).Transpose()) {}
