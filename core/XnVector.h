// Vectors, planes, spheres, rotators and quaternions.
//
// Every vector type is four floats wide and 16-byte aligned, as the vector
// unit loads and stores whole quadwords. The fourth word of an FVector has no
// meaning: copies carry it along, results of vector arithmetic set it to 0,
// and archives never store it. FPlane, FSphere and FQuat give it a meaning.
// Members that need FCoords or GMath are defined in core/XnCoords.h; code
// includes core/XnMath.h.
#pragma once

#include "core/XnMathBase.h"

struct FCoords;
struct FRotator;

struct alignas(16) FVector
{
    FLOAT X, Y, Z;
    FLOAT W; // fills the quadword; no meaning for a vector

    static const FVector FVector0; // (0, 0, 0) with its fourth word 0

    FVector() = default;
    constexpr FVector(FLOAT InX, FLOAT InY, FLOAT InZ) : X(InX), Y(InY), Z(InZ), W(0.0f) {}

    FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
    FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
    FVector operator-() const { return FVector(-X, -Y, -Z); }
    FVector operator*(FLOAT Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
    friend FVector operator*(FLOAT Scale, const FVector& V) { return V * Scale; }
    FVector operator/(FLOAT Scale) const { return FVector(X / Scale, Y / Scale, Z / Scale); }
    // Component-wise product.
    FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }

    FVector& operator+=(const FVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
    FVector& operator-=(const FVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
    FVector& operator*=(FLOAT Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }
    FVector& operator/=(FLOAT Scale) { X /= Scale; Y /= Scale; Z /= Scale; return *this; }

    // Equality compares X, Y and Z only.
    bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    bool operator!=(const FVector& V) const { return !(*this == V); }

    // Dot product; the fourth word never takes part.
    FLOAT operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
    // Cross product.
    FVector operator^(const FVector& V) const
    {
        return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
    }

    // 0 is X, 1 is Y, any other index Z.
    FLOAT& operator[](INT i) { return i == 0 ? X : i == 1 ? Y : Z; }
    FLOAT operator[](INT i) const { return i == 0 ? X : i == 1 ? Y : Z; }

    FLOAT SizeSquared() const { return X * X + Y * Y + Z * Z; }
    FLOAT Size() const;

    // The unit vector, or the zero vector when the squared length is below 1e-7.
    FVector SafeNormal() const;
    // As SafeNormal, and also stores the result in this vector (a short vector
    // is left unchanged).
    FVector GetNormalized();
    // Scales to unit length and returns 1; returns 0 and leaves the vector
    // unchanged when the length is below 1e-7.
    UBOOL Normalize();

    // (V|XAxis, V|YAxis, V|ZAxis): the direction in the system's frame.
    FVector TransformVectorBy(const FCoords& Coords) const;
    // Turned by a rotator angle about the unit Axis (right-handed).
    FVector RotateAngleAxis(INT Angle, const FVector& Axis) const;
    // The rotator that points along the vector; roll 0.
    FRotator Rotation() const;
    // Two unit vectors completing this unit normal to a frame.
    void FindBestAxisVectors(FVector& Axis1, FVector& Axis2) const;
};

static_assert(sizeof(FVector) == 16 && alignof(FVector) == 16);

// A plane: the points P with (X, Y, Z)|P = W; the positive side is the side
// the normal points to.
struct FPlane : public FVector
{
    FPlane() = default;
    constexpr FPlane(FLOAT InX, FLOAT InY, FLOAT InZ, FLOAT InW) : FVector(InX, InY, InZ) { W = InW; }
    constexpr FPlane(const FVector& V, FLOAT InW) : FVector(V.X, V.Y, V.Z) { W = InW; }
    // Through Base with the given normal.
    FPlane(const FVector& Base, const FVector& Normal) : FVector(Normal.X, Normal.Y, Normal.Z) { W = Base | Normal; }
    // Through the triangle A, B, C; a degenerate triangle gives the zero
    // normal and W 0.
    FPlane(const FVector& A, const FVector& B, const FVector& C);

    // Signed distance of P for a unit normal.
    FLOAT PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
};

static_assert(sizeof(FPlane) == 16 && alignof(FPlane) == 16);

// A sphere: centre X, Y, Z and radius W.
struct FSphere : public FPlane
{
    FSphere() = default;
    constexpr FSphere(const FVector& Centre, FLOAT Radius) : FPlane(Centre, Radius) {}
    // Centred on the points' bounding box, radius 1.001 times the distance to
    // the farthest point; Count 0 gives centre 0 and radius 0.
    FSphere(const FVector* Points, INT Count);
};

// An orientation in rotator units: 65536 to a turn. Arithmetic wraps modulo
// 2^32, as the console's 32-bit registers do.
struct FRotator
{
    INT Pitch, Yaw, Roll;

    FRotator() = default;
    constexpr FRotator(INT InPitch, INT InYaw, INT InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}

    FRotator operator+(const FRotator& R) const
    {
        return FRotator(WrapAdd(Pitch, R.Pitch), WrapAdd(Yaw, R.Yaw), WrapAdd(Roll, R.Roll));
    }
    FRotator operator-(const FRotator& R) const
    {
        return FRotator(WrapSub(Pitch, R.Pitch), WrapSub(Yaw, R.Yaw), WrapSub(Roll, R.Roll));
    }
    // Each component as a float times Scale, truncated towards zero.
    FRotator operator*(FLOAT Scale) const
    {
        return FRotator(appTrunc(static_cast<FLOAT>(Pitch) * Scale), appTrunc(static_cast<FLOAT>(Yaw) * Scale),
                        appTrunc(static_cast<FLOAT>(Roll) * Scale));
    }
    friend FRotator operator*(FLOAT Scale, const FRotator& R) { return R * Scale; }
    FRotator& operator+=(const FRotator& R) { return *this = *this + R; }
    FRotator& operator-=(const FRotator& R) { return *this = *this - R; }
    FRotator& operator*=(FLOAT Scale) { return *this = *this * Scale; }

    bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    bool operator!=(const FRotator& R) const { return !(*this == R); }

    // The direction the rotator faces: (cos P cos Y, cos P sin Y, sin P).
    FVector Vector() const;

private:
    static INT WrapAdd(INT A, INT B) { return static_cast<INT>(static_cast<DWORD>(A) + static_cast<DWORD>(B)); }
    static INT WrapSub(INT A, INT B) { return static_cast<INT>(static_cast<DWORD>(A) - static_cast<DWORD>(B)); }
};

static_assert(sizeof(FRotator) == 12);

// A quaternion; W is the scalar part.
struct alignas(16) FQuat
{
    FLOAT X, Y, Z, W;

    FQuat() = default;
    constexpr FQuat(FLOAT InX, FLOAT InY, FLOAT InZ, FLOAT InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
};

static_assert(sizeof(FQuat) == 16);

inline FLOAT FVector::Size() const
{
    return appSqrt(SizeSquared());
}
