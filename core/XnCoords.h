// Coordinate systems, scales, 4x4 matrices and the global math object GMath
// with its sine table for rotator angles.
#pragma once

#include "core/XnVector.h"

struct FMatrix;

// A per-axis scale with an optional shear. ShearAxis 0 is none; 1 to 6 pick
// the element of the shear system that takes the rate: 1 XAxis.Y, 2 XAxis.Z,
// 3 YAxis.X, 4 YAxis.Z, 5 ZAxis.X, 6 ZAxis.Y.
struct alignas(16) FScale
{
    FVector Scale;
    FLOAT ShearRate;
    BYTE ShearAxis;

    FScale() = default;
    constexpr FScale(const FVector& InScale, FLOAT InShearRate, BYTE InShearAxis)
        : Scale(InScale), ShearRate(InShearRate), ShearAxis(InShearAxis)
    {
    }
};

static_assert(sizeof(FScale) == 32 && alignof(FScale) == 16);

// A coordinate system. It stands for the transform that takes a world point P
// to ((P - Origin)|XAxis, (P - Origin)|YAxis, (P - Origin)|ZAxis); the axes
// are the rows of its 3x3 part and need not be orthonormal.
struct alignas(16) FCoords
{
    FVector Origin;
    FVector XAxis;
    FVector YAxis;
    FVector ZAxis;

    FCoords() = default;
    constexpr FCoords(const FVector& InOrigin, const FVector& InX, const FVector& InY, const FVector& InZ)
        : Origin(InOrigin), XAxis(InX), YAxis(InY), ZAxis(InZ)
    {
    }

    // Composes with T: the origin and the axes expressed in T's frame.
    FCoords& operator*=(const FCoords& T);
    // Composes with the yaw, then the pitch, then the roll system of R.
    FCoords& operator*=(const FRotator& R);
    // The inverse of *= R: roll, then pitch, then yaw, as plane rotations of
    // the origin and the three axes.
    FCoords& operator/=(const FRotator& R);
    FCoords operator/(const FRotator& R) const { return FCoords(*this) /= R; }
    // Shear (snapped rate), then scale the axes and divide the origin.
    FCoords& operator*=(const FScale& S);

    // The matrix of the same transform.
    FMatrix Matrix() const;
    // The inverse by the adjoint; a determinant of exactly 0 is taken as 1.
    FCoords Inverse() const;
    // The inverse axes as Inverse, with the origin mapped through the new axes;
    // a determinant of exactly 0 is taken as 1, as in Inverse.
    FCoords PivotInverse() const;
    // This system placed in B: origin B.Origin + Origin in B's frame, each axis
    // B's axis in this frame.
    FCoords ApplyPivot(const FCoords& B) const;
    // The rotator whose rotation best matches the axes.
    FRotator OrthoRotation() const;
    // Turns the system about the unit Axis by Angle radians.
    FCoords& RotateAroundAxis(const FVector& Axis, FLOAT Angle);
};

static_assert(sizeof(FCoords) == 64 && alignof(FCoords) == 16);

// A 4x4 matrix of rows M[row][column]. Points are row vectors multiplied on
// the left (P' = P x M), so row 3 holds the translation and in a product the
// left factor applies first.
struct alignas(16) FMatrix
{
    FLOAT M[4][4];

    static const FMatrix Identity;

    FMatrix() = default;
    constexpr FMatrix(const FPlane& Row0, const FPlane& Row1, const FPlane& Row2, const FPlane& Row3)
        : M{{Row0.X, Row0.Y, Row0.Z, Row0.W},
            {Row1.X, Row1.Y, Row1.Z, Row1.W},
            {Row2.X, Row2.Y, Row2.Z, Row2.W},
            {Row3.X, Row3.Y, Row3.Z, Row3.W}}
    {
    }

    // Row i of the result is the sum over k of M[i][k] times row k of Other.
    FMatrix operator*(const FMatrix& Other) const;

    // V.X*Row0 + V.Y*Row1 + V.Z*Row2 + Row3 (a point).
    FVector TransformFVector(const FVector& V) const
    {
        return FVector(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0] + M[3][0],
                       V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1] + M[3][1],
                       V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2] + M[3][2]);
    }
    // P.X*Row0 + P.Y*Row1 + P.Z*Row2 + P.W*Row3, all four components.
    FPlane TransformFPlane(const FPlane& P) const
    {
        return FPlane(P.X * M[0][0] + P.Y * M[1][0] + P.Z * M[2][0] + P.W * M[3][0],
                      P.X * M[0][1] + P.Y * M[1][1] + P.Z * M[2][1] + P.W * M[3][1],
                      P.X * M[0][2] + P.Y * M[1][2] + P.Z * M[2][2] + P.W * M[3][2],
                      P.X * M[0][3] + P.Y * M[1][3] + P.Z * M[2][3] + P.W * M[3][3]);
    }
    // V.X*Row0 + V.Y*Row1 + V.Z*Row2 (a direction), fourth word 0.
    FVector TransformNormal(const FVector& V) const
    {
        return FVector(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0],
                       V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
                       V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]);
    }

    FMatrix Transpose() const;
    // The inverse by cofactors; the identity when the determinant is exactly 0.
    FMatrix Inverse() const;
    // The determinant of all 16 entries.
    FLOAT Determinant() const;
    // The transposed adjoint of the upper 3x3 part (which carries normals),
    // zero fourth column, last row (0, 0, 0, 1).
    FMatrix TransposeAdjoint() const;
};

static_assert(sizeof(FMatrix) == 64 && alignof(FMatrix) == 16);

// The rotation matrix of a rotator (roll, then pitch, then yaw), from the
// sine table.
struct FRotationMatrix : public FMatrix
{
    explicit FRotationMatrix(const FRotator& Rot);
};

// The inverse of FRotationMatrix: its transpose, from the same table entries.
struct FInverseRotationMatrix : public FMatrix
{
    explicit FInverseRotationMatrix(const FRotator& Rot);
};

// The identity with the translation Delta in row 3.
struct FTranslationMatrix : public FMatrix
{
    explicit FTranslationMatrix(const FVector& Delta)
        : FMatrix(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(Delta.X, Delta.Y, Delta.Z, 1))
    {
    }
};

// The diagonal matrix (S.X, S.Y, S.Z, 1).
struct FScaleMatrix : public FMatrix
{
    explicit FScaleMatrix(const FVector& S)
        : FMatrix(FPlane(S.X, 0, 0, 0), FPlane(0, S.Y, 0, 0), FPlane(0, 0, S.Z, 0), FPlane(0, 0, 0, 1))
    {
    }
};

// The global math object: identity coordinates and scale, and the sine table
// through which every rotator angle becomes a sine or cosine.
class FGlobalMath
{
public:
    enum { NUM_ANGLES = 16384 };

    FCoords IdentityCoords;
    FScale IdentityScale;
    FLOAT SineTable[NUM_ANGLES]; // entry i = sin(2 pi i / 16384)

    FGlobalMath();

    // Four rotator units share one entry; angles wrap freely (only bits 2 to
    // 15 select the entry).
    FLOAT SinLookup(INT Angle) const { return SineTable[(static_cast<DWORD>(Angle) >> 2) & (NUM_ANGLES - 1)]; }
    FLOAT CosLookup(INT Angle) const
    {
        return SineTable[((static_cast<DWORD>(Angle) + 16384u) >> 2) & (NUM_ANGLES - 1)];
    }
};

extern FGlobalMath GMath;

inline FVector FVector::TransformVectorBy(const FCoords& Coords) const
{
    return FVector(*this | Coords.XAxis, *this | Coords.YAxis, *this | Coords.ZAxis);
}

inline FVector FRotator::Vector() const
{
    const FLOAT CP = GMath.CosLookup(Pitch);
    return FVector(CP * GMath.CosLookup(Yaw), CP * GMath.SinLookup(Yaw), GMath.SinLookup(Pitch));
}
