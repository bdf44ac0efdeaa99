// Scalar conversions, vectors, rotators, the sine table, coordinate systems
// and matrices.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "MathExpect.h"
#include "core/XnMath.h"

namespace
{

// The local point of P in the system C.
FVector ToLocal(const FCoords& C, const FVector& P)
{
    // TransformVectorBy projects onto the three axes and takes no account of Origin, so the origin
    // has to be subtracted first. Without that step only systems placed at zero would give the
    // right local point.
    return (P - C.Origin).TransformVectorBy(C);
}

} // namespace

TEST(MathConversion, TruncFloorRoundAreDefinedForEveryInput)
{
    // A plain C++ cast from float to int is undefined for NaN and for values outside the int
    // range, so each row fixes a result for such input too.
    struct Case
    {
        FLOAT In;
        INT Trunc, Floor, Round;
    };
    // Rounding acts like the floor of the value plus one half: -1.9 becomes -1.4 and then -2,
    // while -1.5 becomes -1.0 and stays -1. The row 0.49999997 guards against doing that sum in
    // single precision, where adding 0.5 rounds up to 1.0 and would give 1. Values out of range
    // saturate at the nearer limit, and for NaN the sign picks the limit.
    const Case Cases[] = {
        {0.0f, 0, 0, 0},
        {1.9f, 1, 1, 2},
        {-1.9f, -1, -2, -2},
        {-1.5f, -1, -2, -1}, // halves round up
        {2.5f, 2, 2, 3},
        {0.49999997f, 0, 0, 0},
        {2147483520.0f, 2147483520, 2147483520, 2147483520}, // largest float below 2^31
        {-2147483648.0f, INT_MIN, INT_MIN, INT_MIN},
        {3e9f, INT_MAX, INT_MAX, INT_MAX},
        {-3e9f, INT_MIN, INT_MIN, INT_MIN},
        {std::numeric_limits<FLOAT>::infinity(), INT_MAX, INT_MAX, INT_MAX},
        {-std::numeric_limits<FLOAT>::infinity(), INT_MIN, INT_MIN, INT_MIN},
        {NaN, INT_MAX, INT_MAX, INT_MAX},
        {-NaN, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const Case& C : Cases)
    {
        EXPECT_EQ(appTrunc(C.In), C.Trunc) << C.In;
        EXPECT_EQ(appFloor(C.In), C.Floor) << C.In;
        EXPECT_EQ(appRound(C.In), C.Round) << C.In;
    }
}

TEST(MathConversion, LerpInstances)
{
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    ExpectNear(Lerp(FVector(0, 0, 0), FVector(2, 4, -8), 0.5f), 1, 2, -4);
    const BYTE A = 10, B = 20, Full = 255, Zero = 0;
    // Byte results drop the fraction of the final sum: 0.999 * 255 is 254.745, giving 254. The
    // falling case 20 - 5.5 = 14.5 gives 14; truncating the step -5.5 to -5 before adding it would
    // give 15, and an unsigned difference would go wrong altogether.
    EXPECT_EQ(Lerp(A, B, 0.5f), 15);
    EXPECT_EQ(Lerp(Zero, Full, 0.999f), 254); // truncated, not rounded
    EXPECT_EQ(Lerp(B, A, 0.55f), 14);
}

TEST(MathGlobal, PiConstantsHaveTheEngineBits)
{
    // The bits are compared because a tolerant float check would also accept 0x40490FDB, the float
    // nearest to pi, which is one step higher. TWO_PI keeps the same mantissa with the exponent
    // raised by one, so it is exactly twice PI.
    EXPECT_EQ(std::bit_cast<DWORD>(PI), 0x40490FDAu);
    EXPECT_EQ(std::bit_cast<DWORD>(TWO_PI), 0x40C90FDAu);
}

TEST(MathGlobal, IdentityMembers)
{
    ExpectNear(GMath.IdentityCoords.Origin, 0, 0, 0, 0);
    ExpectNear(GMath.IdentityCoords.XAxis, 1, 0, 0, 0);
    ExpectNear(GMath.IdentityCoords.YAxis, 0, 1, 0, 0);
    ExpectNear(GMath.IdentityCoords.ZAxis, 0, 0, 1, 0);
    ExpectNear(GMath.IdentityScale.Scale, 1, 1, 1, 0);
    EXPECT_EQ(GMath.IdentityScale.ShearRate, 0.0f);
    EXPECT_EQ(GMath.IdentityScale.ShearAxis, 5);
    ExpectNear(FVector::FVector0, 0, 0, 0, 0);
    // The vector check above takes three components only, so the fourth word needs its own line.
    EXPECT_EQ(FVector::FVector0.W, 0.0f);
}

TEST(MathGlobal, SineTableEntriesFollowTheSinglePrecisionFormula)
{
    // Exact equality holds only if the table is filled with the same operations in the same order
    // and precision; computing in double could change the last bit. The indices cover both ends,
    // the quarter points and the entry just before the half turn.
    for (INT i : {0, 1, 1000, 4096, 8191, 12288, 16383})
        EXPECT_EQ(GMath.SineTable[i], sinf(PI * static_cast<FLOAT>(2 * i) / 16384.0f)) << i;
    EXPECT_EQ(GMath.SineTable[0], 0.0f);
    EXPECT_FLOAT_EQ(GMath.SineTable[4096], 1.0f);
}

TEST(MathGlobal, RotatorAngleLookups)
{
    struct Case
    {
        INT Angle;
        FLOAT Sin, Cos;
    };
    // A full turn is 65536 units, and bits 2 to 15 of the angle select the entry. 16384 >> 2 is
    // 4096, the peak of the sine, and five extra turns only set higher bits that are masked off.
    // INT_MAX has all the selecting bits set, so its sine is entry 16383; a quarter turn more
    // wraps to entry 4095 for the cosine.
    const Case Cases[] = {
        {0, 0.0f, 1.0f},           {16384, 1.0f, 0.0f},        {32768, 0.0f, -1.0f},
        {-16384, -1.0f, 0.0f},     {65536, 0.0f, 1.0f},        {65536 * 5 + 16384, 1.0f, 0.0f},
        {3, 0.0f, 1.0f},           {8192, 0.70710677f, 0.70710677f},
        {INT_MIN, 0.0f, 1.0f},     // bits 2 to 15 all clear
        {INT_MAX, GMath.SineTable[16383], GMath.SineTable[4095]},
    };
    for (const Case& C : Cases)
    {
        // A tolerance is needed because entries such as the one for the half turn come from a
        // rounded pi and are not exactly zero.
        EXPECT_NEAR(GMath.SinLookup(C.Angle), C.Sin, 1e-6f) << C.Angle;
        EXPECT_NEAR(GMath.CosLookup(C.Angle), C.Cos, 1e-6f) << C.Angle;
    }
    // The arithmetic shift wraps negative angles onto the table exactly.
    EXPECT_EQ(GMath.SinLookup(-16384), -1.0f);
    // The cosine is the sine a quarter turn ahead, so -16384 lands on entry 0, which is exactly
    // zero.
    EXPECT_EQ(GMath.CosLookup(-16384), 0.0f);
    // Four units share one entry; the lookup does not interpolate.
    EXPECT_EQ(GMath.SinLookup(100), GMath.SinLookup(103));
    // 100 to 103 shift down to entry 25, and 104 is the first angle of entry 26. In the next
    // check, -1 stays -1 after the shift and masks to the last entry.
    EXPECT_NE(GMath.SinLookup(103), GMath.SinLookup(104));
    EXPECT_EQ(GMath.SinLookup(-1), GMath.SineTable[16383]);
}

TEST(MathVector, ArithmeticAndProducts)
{
    const FVector A(1, 2, 3), B(4, -5, 6);
    ExpectNear(A + B, 5, -3, 9, 0);
    ExpectNear(A - B, -3, 7, -3, 0);
    ExpectNear(-A, -1, -2, -3, 0);
    ExpectNear(A * 2.0f, 2, 4, 6, 0);
    ExpectNear(2.0f * A, 2, 4, 6, 0);
    // Between two vectors, * multiplies component by component, | is the dot product and ^ the
    // cross product, here (27, 6, -13).
    ExpectNear(A * B, 4, -10, 18, 0);
    EXPECT_EQ(A | B, 4 - 10 + 18);
    ExpectNear(A ^ B, 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4, 0);
    FVector C = A;
    // Comparing addresses shows that indexing returns the member itself and not a copy. Both 7 and
    // -1 resolve to Z, so these indices do not reach memory outside the vector.
    EXPECT_EQ(&C[0], &C.X);
    EXPECT_EQ(&C[1], &C.Y);
    EXPECT_EQ(&C[2], &C.Z);
    EXPECT_EQ(&C[7], &C.Z);
    EXPECT_EQ(&C[-1], &C.Z);
}

TEST(MathVector, DotProductIgnoresTheFourthWord)
{
    FVector A(1, 1, 1), B(1, 1, 1);
    // If the fourth word took part, the dot product would be 10003 instead of 3.
    A.W = 100.0f;
    B.W = 100.0f;
    EXPECT_EQ(A | B, 3.0f);
    EXPECT_EQ(A.SizeSquared(), 3.0f);
}

TEST(MathVector, NormalisationTolerances)
{
    const FVector N = FVector(3, 4, 0).SafeNormal();
    ExpectNear(N, 0.6f, 0.8f, 0.0f, 1e-7f);

    // Squared length 1e-8: below the squared tolerance, but the length 1e-4
    // is above Normalize's length tolerance.
    FVector Short(1e-4f, 0, 0);
    // A nonzero fourth word shows that SafeNormal clears it when it returns the zero vector,
    // instead of passing it through.
    Short.W = 7.0f;
    const FVector Zero = Short.SafeNormal();
    ExpectNear(Zero, 0, 0, 0, 0);
    EXPECT_EQ(Zero.W, 0.0f);
    // GetNormalized judges by squared length as SafeNormal does, so it returns zero for this
    // vector, while Normalize accepts the same vector below. The two are not interchangeable for
    // short input.
    FVector G = Short;
    ExpectNear(G.GetNormalized(), 0, 0, 0, 0);
    ExpectNear(G, 1e-4f, 0, 0, 0); // left unchanged
    EXPECT_EQ(G.Normalize(), 1u);
    ExpectNear(G, 1, 0, 0, 1e-6f);

    // A length of 5e-8 is below Normalize's own tolerance too. It reports 0 and leaves the vector
    // as it was, so a caller has to look at the result before relying on unit length.
    FVector Tiny(5e-8f, 0, 0);
    EXPECT_EQ(Tiny.Normalize(), 0u);
    ExpectNear(Tiny, 5e-8f, 0, 0, 0);

    FVector W(0, 0, -2);
    ExpectNear(W.GetNormalized(), 0, 0, -1, 0);
    ExpectNear(W, 0, 0, -1, 0); // written back
}

TEST(MathVector, RotationOfDirections)
{
    struct Case
    {
        FVector V;
        INT Pitch, Yaw;
    };
    // The scale is 65535 units per turn, truncated towards zero: a quarter is 16383.75 and gives
    // 16383, a half 32767.5 gives 32767, an eighth 8191.875 gives 8191. Truncation also makes
    // opposite yaws mirror each other. The zero vector has no direction and yields the zero
    // rotator.
    const Case Cases[] = {
        {FVector(1, 0, 0), 0, 0},
        {FVector(0, 1, 0), 0, 16383}, // 65535/4, truncated
        {FVector(0, -1, 0), 0, -16383},
        {FVector(-1, 0, 0), 0, 32767},
        {FVector(0, 0, 1), 16383, 0},
        {FVector(0, 0, -1), -16383, 0},
        {FVector(0, 0, 0), 0, 0},
        {FVector(1, 1, 0), 0, 8191},
    };
    for (const Case& C : Cases)
    {
        const FRotator R = C.V.Rotation();
        EXPECT_EQ(R.Pitch, C.Pitch) << C.V.X << "," << C.V.Y << "," << C.V.Z;
        EXPECT_EQ(R.Yaw, C.Yaw) << C.V.X << "," << C.V.Y << "," << C.V.Z;
        EXPECT_EQ(R.Roll, 0);
    }
    // A NaN direction converts deterministically.
    EXPECT_EQ(FVector(NaN, 0, 0).Rotation().Roll, 0);
}

TEST(MathVector, RotateAngleAxisIsRightHanded)
{
    // A positive quarter turn about Z takes X to Y, and about X it takes Y to Z. The part along
    // the axis is kept, as the 3 in the half turn shows.
    const FVector Z(0, 0, 1);
    ExpectNear(FVector(1, 0, 0).RotateAngleAxis(16384, Z), 0, 1, 0);
    ExpectNear(FVector(1, 0, 0).RotateAngleAxis(-16384, Z), 0, -1, 0);
    ExpectNear(FVector(1, 2, 3).RotateAngleAxis(32768, Z), -1, -2, 3);
    ExpectNear(FVector(0, 1, 0).RotateAngleAxis(16384, FVector(1, 0, 0)), 0, 0, 1);
    ExpectNear(FVector(5, 0, 0).RotateAngleAxis(65536, Z), 5, 0, 0);
}

TEST(MathVector, FindBestAxisVectorsCompleteAFrame)
{
    FVector A1, A2;
    // The second vector is the first one crossed with the normal: (1, 0, 0) ^ (0, 0, 1) = (0, -1,
    // 0). A change of operand order would flip its sign.
    FVector(0, 0, 1).FindBestAxisVectors(A1, A2);
    ExpectNear(A1, 1, 0, 0, 0);
    ExpectNear(A2, 0, -1, 0, 0);
    FVector(1, 0, 0).FindBestAxisVectors(A1, A2);
    ExpectNear(A1, 0, 0, 1, 0);

    // For general normals only the frame property is checked, not which directions are picked. The
    // inputs have unit length, and they include a tie between components and a normal pointing
    // down.
    const FVector Normals[] = {FVector(0.6f, 0.8f, 0), FVector(0, 0, -1), FVector(1, 1, 1).SafeNormal(),
                               FVector(0.1f, -0.2f, 0.97467943f)};
    for (const FVector& N : Normals)
    {
        N.FindBestAxisVectors(A1, A2);
        EXPECT_NEAR(A1.Size(), 1.0f, 1e-5f);
        EXPECT_NEAR(A2.Size(), 1.0f, 1e-5f);
        EXPECT_NEAR(A1 | N, 0.0f, 1e-6f);
        EXPECT_NEAR(A2 | N, 0.0f, 1e-6f);
        EXPECT_NEAR(A1 | A2, 0.0f, 1e-6f);
    }
}

TEST(MathPlane, Constructors)
{
    // The normal is the cross product of the edges from the first point, (1, 0, 0) ^ (0, 1, 0) =
    // (0, 0, 1), and W is that normal dotted with the point, 1. PlaneDot subtracts W, so a point
    // at height 3 gives 2 and one at height 0 gives -1.
    const FPlane P(FVector(0, 0, 1), FVector(1, 0, 1), FVector(0, 1, 1));
    ExpectNear(P, 0, 0, 1, 0);
    EXPECT_EQ(P.W, 1.0f);
    EXPECT_EQ(P.PlaneDot(FVector(5, 5, 3)), 2.0f);
    EXPECT_EQ(P.PlaneDot(FVector(5, 5, 0)), -1.0f);

    // Points on one line have parallel edges, whose cross product is zero. The plane then comes
    // out as all zeros rather than NaN from a division by zero length.
    const FPlane Degenerate(FVector(1, 1, 1), FVector(2, 2, 2), FVector(3, 3, 3));
    ExpectNear(Degenerate, 0, 0, 0, 0);
    EXPECT_EQ(Degenerate.W, 0.0f);

    const FPlane Q(FVector(0, 0, 4), FVector(0, 0, 1));
    EXPECT_EQ(Q.W, 4.0f);
    EXPECT_EQ(FPlane(FVector(1, 2, 3), 9.0f).W, 9.0f);
}

TEST(MathRotator, ArithmeticWrapsAt32Bits)
{
    // Signed overflow is undefined in C++ for plain integers, so wrapping has to be built into the
    // operators. It does not disturb the direction: 2^32 is a whole number of 65536-unit turns.
    const FRotator Max(INT_MAX, INT_MIN, 0);
    EXPECT_EQ(Max + FRotator(1, -1, 5), FRotator(INT_MIN, INT_MAX, 5));
    EXPECT_EQ(FRotator(INT_MIN, 0, 0) - FRotator(1, 0, 0), FRotator(INT_MAX, 0, 0));
    FRotator R(1, 2, 3);
    R += FRotator(10, 20, 30);
    R -= FRotator(1, 1, 1);
    EXPECT_EQ(R, FRotator(10, 21, 32));

    EXPECT_EQ(FRotator(100, -100, 3) * 0.5f, FRotator(50, -50, 1)); // truncated towards zero
    EXPECT_EQ(0.5f * FRotator(7, -7, 0), FRotator(3, -3, 0));
    // Scaling saturates where addition wraps, because the product passes through a float and is
    // converted back.
    EXPECT_EQ(FRotator(INT_MAX, INT_MIN, 1) * 4.0f, FRotator(INT_MAX, INT_MIN, 4)); // saturated
}

TEST(MathRotator, VectorFromTheSineTable)
{
    ExpectNear(FRotator(0, 16384, 0).Vector(), 0, 1, 0, 1e-6f);
    ExpectNear(FRotator(16384, 0, 0).Vector(), 0, 0, 1, 1e-6f);
    // Roll turns about the forward axis and so cannot change the forward vector.
    ExpectNear(FRotator(0, 0, 12345).Vector(), 1, 0, 0, 0);
    const FRotator R(3000, -7000, 1234);
    // Zero tolerance ties Vector to the X axis of the divided identity: both must use the same
    // table entries and the same products.
    ExpectNear(R.Vector(), (GMath.IdentityCoords / R).XAxis, 0);
}

TEST(MathCoords, RotatorRoundTripAndDirections)
{
    const FRotator R(1000, 5000, -3000);
    // The axes are neither unit length nor perpendicular, so the round trip cannot pass by relying
    // on an orthonormal system.
    const FCoords C(FVector(1, 2, 3), FVector(1, 0.5f, 0), FVector(0, 2, 0.25f), FVector(0.1f, 0, 1));
    FCoords D = C;
    // Turns about different axes do not commute, so /= has to undo the turns of *= in the opposite
    // order.
    D *= R;
    D /= R;
    ExpectNear(D.Origin, C.Origin);
    ExpectNear(D.XAxis, C.XAxis);
    ExpectNear(D.YAxis, C.YAxis);
    ExpectNear(D.ZAxis, C.ZAxis);

    // Identity / R holds the rows of the rotation matrix.
    const FCoords U = GMath.IdentityCoords / R;
    const FRotationMatrix M(R);
    ExpectNear(U.XAxis, FVector(M.M[0][0], M.M[0][1], M.M[0][2]), 1e-6f);
    ExpectNear(U.YAxis, FVector(M.M[1][0], M.M[1][1], M.M[1][2]), 1e-6f);
    ExpectNear(U.ZAxis, FVector(M.M[2][0], M.M[2][1], M.M[2][2]), 1e-6f);

    // *= R is the transpose: it takes the rotated axes back to the identity.
    FCoords Back = U;
    Back *= R;
    ExpectNear(Back.XAxis, 1, 0, 0);
    ExpectNear(Back.YAxis, 0, 1, 0);
    ExpectNear(Back.ZAxis, 0, 0, 1);
}

TEST(MathCoords, OrthoRotation)
{
    const FCoords Y(FVector(0, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    const FRotator R = Y.OrthoRotation();
    // OrthoRotation counts 65536 units per turn, which makes a quarter exactly 16384; Rotation
    // uses 65535 and truncates.
    EXPECT_EQ(R, FRotator(0, 16384, 0)); // while FVector(0, 1, 0).Rotation().Yaw is 16383

    // Pitch stays within a quarter turn and yaw and roll within a half turn either way. Outside
    // those ranges the same axes have another, equivalent set of angles, and a comparison number
    // by number would fail.
    const FRotator Cases[] = {FRotator(0, 0, 0), FRotator(2000, -12000, 8000), FRotator(-8000, 30000, -16000)};
    for (const FRotator& In : Cases)
    {
        const FRotator Out = (GMath.IdentityCoords / In).OrthoRotation();
        // Four units is one step of the sine table, the finest difference the axes can carry.
        EXPECT_NEAR(Out.Pitch, In.Pitch, 4);
        EXPECT_NEAR(Out.Yaw, In.Yaw, 4);
        EXPECT_NEAR(Out.Roll, In.Roll, 4);
    }
}

TEST(MathCoords, ComposeAndMatrixAgree)
{
    const FCoords C = [] {
        FCoords T = GMath.IdentityCoords / FRotator(1500, -4000, 700);
        // The origin is set after the division because the rotator operators turn the origin as
        // well as the axes.
        T.Origin = FVector(10, -20, 30);
        return T;
    }();
    const FCoords T(FVector(1, 1, 1), FVector(2, 0, 0), FVector(0, 0.5f, 0), FVector(0, 0, 1));
    FCoords CT = C;
    // Composition expresses C in the system T: its origin is converted as a point and its axes as
    // directions. For the origin, (10, -20, 30) less (1, 1, 1) is (9, -21, 29), which the axes of
    // T turn into (18, -10.5, 29).
    CT *= T;
    const FMatrix M = C.Matrix();
    for (const FVector& P : {FVector(0, 0, 0), FVector(3, -7, 11), FVector(-100, 50, 2)})
        ExpectNear(M.TransformFVector(P), ToLocal(C, P), 1e-4f);
    ExpectNear(CT.Origin, ToLocal(T, C.Origin));
    ExpectNear(CT.XAxis, C.XAxis.TransformVectorBy(T));
    ExpectNear(CT.ZAxis, C.ZAxis.TransformVectorBy(T));
}

TEST(MathCoords, InverseUndoesTheTransform)
{
    FCoords C = GMath.IdentityCoords / FRotator(2500, 9000, -1200);
    C.Origin = FVector(5, -6, 7);
    const FCoords I = C.Inverse();
    for (const FVector& P : {FVector(0, 0, 0), FVector(1, 2, 3), FVector(-40, 10, 0.5f)})
        ExpectNear(ToLocal(I, ToLocal(C, P)), P, 1e-4f);

    // A scaled system: the axes invert through the determinant.
    const FCoords S(FVector(0, 0, 0), FVector(2, 0, 0), FVector(0, 4, 0), FVector(0, 0, 0.5f));
    const FCoords SI = S.Inverse();
    ExpectNear(SI.XAxis, 0.5f, 0, 0);
    ExpectNear(SI.YAxis, 0, 0.25f, 0);
    ExpectNear(SI.ZAxis, 0, 0, 2);
}

TEST(MathCoords, PivotInverse)
{
    FCoords C = GMath.IdentityCoords / FRotator(-700, 4000, 300);
    C.Origin = FVector(4, 5, 6);
    // The pivot inverse has the axes of Inverse but a different origin: the negated origin is
    // carried through the inverse axes, whereas ToLocal with Inverse needs it carried through the
    // axes of C. Each result therefore belongs with its own operation, ApplyPivot for this one and
    // ToLocal for the other.
    const FCoords P = C.PivotInverse();
    const FCoords I = C.Inverse();
    ExpectNear(P.XAxis, I.XAxis, 0);
    ExpectNear(P.YAxis, I.YAxis, 0);
    ExpectNear(P.ZAxis, I.ZAxis, 0);
    ExpectNear(P.Origin, (-C.Origin).TransformVectorBy(P), 0);
    // Placing the system in its pivot inverse brings the origin home.
    ExpectNear(C.ApplyPivot(P).Origin, 0, 0, 0, 1e-5f);

    const FCoords T(FVector(1, 2, 3), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
    ExpectNear(T.PivotInverse().Origin, -1, -2, -3, 0);
}

TEST(MathCoords, SingularSystemsInvertToFiniteValues)
{
    // Two equal axes: determinant exactly 0, taken as 1.
    const FCoords C(FVector(1, 2, 3), FVector(1, 0, 0), FVector(1, 0, 0), FVector(0, 0, 1));
    // A singular system has no true inverse, so only finiteness is required. Dividing by the zero
    // determinant would spread infinities or NaN into everything transformed afterwards.
    for (const FCoords& R : {C.Inverse(), C.PivotInverse()})
        for (const FVector* V : {&R.Origin, &R.XAxis, &R.YAxis, &R.ZAxis})
            for (INT k = 0; k < 3; k++)
                EXPECT_TRUE(std::isfinite((*V)[k]));
    // With all axes zero the cross products are zero as well, and dividing them by 1 leaves zero.
    const FCoords Zero(FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0));
    ExpectNear(Zero.PivotInverse().XAxis, 0, 0, 0, 0);
}

TEST(MathCoords, ApplyPivot)
{
    const FCoords A(FVector(1, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    const FCoords B(FVector(10, 20, 30), FVector(1, 0, 0), FVector(0, 0, 1), FVector(0, -1, 0));
    // The two roles cross over: the origin of A goes through B and is added to the origin of B,
    // giving (11, 20, 30), while the axes of B go through A. A turns about Z and B about X, so
    // swapping the operands would show in the axes.
    const FCoords R = A.ApplyPivot(B);
    ExpectNear(R.Origin, FVector(10, 20, 30) + A.Origin.TransformVectorBy(B), 0);
    ExpectNear(R.XAxis, B.XAxis.TransformVectorBy(A), 0);
    ExpectNear(R.YAxis, B.YAxis.TransformVectorBy(A), 0);
    ExpectNear(R.ZAxis, B.ZAxis.TransformVectorBy(A), 0);
}

TEST(MathCoords, RotateAroundAxis)
{
    FCoords C = GMath.IdentityCoords;
    C.Origin = FVector(1, 0, 0);
    // The angle is in radians here, not rotator units, and the call changes C in place and returns
    // a reference to it for chaining.
    FCoords& Same = C.RotateAroundAxis(FVector(0, 0, 1), 1.5707964f);
    EXPECT_EQ(&Same, &C);
    // Matches the rotator system of the same quarter turn.
    FCoords R = GMath.IdentityCoords;
    R.Origin = FVector(1, 0, 0);
    // This is the *= sense, the opposite of RotateAngleAxis: the X axis of the identity ends at
    // (0, -1, 0).
    R *= FRotator(0, 16384, 0);
    ExpectNear(C.Origin, R.Origin, 1e-6f);
    ExpectNear(C.XAxis, R.XAxis, 1e-6f);
    ExpectNear(C.YAxis, R.YAxis, 1e-6f);
    ExpectNear(C.ZAxis, R.ZAxis, 1e-6f);
}

TEST(MathCoords, ScaleSnapsTheShearRate)
{
    struct Case
    {
        FLOAT Rate, Snapped;
    };
    // Snapping lowers the magnitude in uneven steps and keeps the sign: 0.7 loses 0.15, both 0.6
    // and 0.65 land on 0.5, 0.3 loses 0.05 and 0.04 drops to zero. NaN gives zero, so a bad rate
    // does not spread into the axes.
    const Case Cases[] = {
        {0.7f, 0.55f},  {-0.7f, -0.55f}, {0.6f, 0.5f}, {-0.6f, -0.5f}, {0.3f, 0.25f},
        {-0.3f, -0.25f}, {0.04f, 0.0f},   {0.0f, 0.0f}, {0.65f, 0.5f},  {-0.55f, -0.5f},
        {NaN, 0.0f},
    };
    for (const Case& K : Cases)
    {
        FCoords C = GMath.IdentityCoords;
        C *= FScale(FVector(1, 1, 1), K.Rate, 1);
        // Shear system for axis 1 has the rate in XAxis.Y; composing the
        // identity with it moves it to YAxis.X of the result.
        EXPECT_NEAR(C.YAxis.X, K.Snapped, 1e-6f) << K.Rate;
    }
}

TEST(MathCoords, ScaleShearAxesAndFactors)
{
    // Composition with the shear system S gives the transpose of S's axes.
    struct Case
    {
        BYTE Axis;
        INT Row, Col; // element of the result that takes the rate
    };
    // Axis 5 puts the rate in column 2 of row 0, so XAxis.Z becomes 0.25. Axes 0 and 7 select no
    // shear; their -1 positions match no element, and the loop then expects the plain identity.
    const Case Cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 0, 1}, {4, 2, 1}, {5, 0, 2}, {6, 1, 2}, {0, -1, -1}, {7, -1, -1}};
    for (const Case& K : Cases)
    {
        FCoords C = GMath.IdentityCoords;
        C *= FScale(FVector(1, 1, 1), 0.3f, K.Axis);
        const FVector* Axes[3] = {&C.XAxis, &C.YAxis, &C.ZAxis};
        for (INT r = 0; r < 3; r++)
            for (INT c = 0; c < 3; c++)
            {
                const FLOAT Expect = r == c ? 1.0f : (r == K.Row && c == K.Col) ? 0.25f : 0.0f;
                // The axis is widened to INT because a byte would be streamed as a character.
                EXPECT_NEAR((*Axes[r])[c], Expect, 1e-6f) << "axis " << INT(K.Axis) << " at " << r << c;
            }
    }

    FCoords C(FVector(2, 6, -8), FVector(1, 1, 1), FVector(1, 0, 0), FVector(0, 0, 1));
    // Axes are multiplied by the factors and the origin is divided by them: (2, 6, -8) becomes (1,
    // 2, -2). That way a point gets the local position that the point times the factors had
    // before.
    C *= FScale(FVector(2, 3, 4), 0.0f, 0);
    ExpectNear(C.XAxis, 2, 3, 4, 0);
    ExpectNear(C.YAxis, 2, 0, 0, 0);
    ExpectNear(C.Origin, 1, 2, -2, 0);
}

TEST(MathMatrix, TransformsAndProduct)
{
    const FMatrix M(FPlane(1, 2, 3, 4), FPlane(5, 6, 7, 8), FPlane(9, 10, 11, 12), FPlane(13, 14, 15, 16));
    // Vectors are rows multiplied from the left, so translation sits in the last row. A point
    // counts as having a fourth component of 1 and picks up 13, 14 and 15; a normal has 0 there
    // and does not.
    ExpectNear(M.TransformFVector(FVector(1, 0, 0)), 1 + 13, 2 + 14, 3 + 15, 0);
    ExpectNear(M.TransformNormal(FVector(1, 0, 0)), 1, 2, 3, 0);
    EXPECT_EQ(M.TransformNormal(FVector(1, 1, 1)).W, 0.0f);
    // Only the last row contributes, doubled: 2 * 13 = 26 and 2 * 16 = 32.
    const FPlane P = M.TransformFPlane(FPlane(0, 0, 0, 2));
    EXPECT_EQ(P.X, 26.0f);
    EXPECT_EQ(P.W, 32.0f);

    const FMatrix T = M.Transpose();
    EXPECT_EQ(T.M[0][3], 13.0f);
    EXPECT_EQ(M.M[0][3], 4.0f); // the operand is unchanged

    // The left factor applies first.
    const FMatrix A = FTranslationMatrix(FVector(1, 0, 0)) * FScaleMatrix(FVector(2, 2, 2));
    ExpectNear(A.TransformFVector(FVector(1, 1, 1)), 4, 2, 2, 0);
    ExpectNear(FMatrix::Identity * M, M, 0);
    ExpectNear(M * FMatrix::Identity, M, 0);
}

TEST(MathMatrix, Inverse)
{
    const FMatrix Zero(FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0));
    ExpectNear(Zero.Inverse(), FMatrix::Identity, 0);
    // The second row is twice the first, so the determinant is zero. Such a matrix inverts to the
    // identity with no error reported, and a caller that needs to tell the cases apart has to test
    // for it.
    const FMatrix Singular(FPlane(1, 2, 3, 0), FPlane(2, 4, 6, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
    ExpectNear(Singular.Inverse(), FMatrix::Identity, 0);
    ExpectNear(FMatrix::Identity.Inverse(), FMatrix::Identity, 0);
    ExpectNear(FTranslationMatrix(FVector(3, -4, 5)).Inverse(), FTranslationMatrix(FVector(-3, 4, -5)), 0);

    const FMatrix M = FScaleMatrix(FVector(2, 3, 0.5f)) * FRotationMatrix(FRotator(1200, -300, 9000)) *
                      FTranslationMatrix(FVector(7, 8, 9));
    ExpectNear(M * M.Inverse(), FMatrix::Identity, 1e-5f);
    ExpectNear(M.Inverse() * M, FMatrix::Identity, 1e-5f);
    // The last column is not (0, 0, 0, 1), so an inverse that handles only affine matrices would
    // fail here.
    const FMatrix G(FPlane(2, 1, 0, 3), FPlane(0, 1, 4, 1), FPlane(1, 0, 1, 2), FPlane(3, 2, 1, 1));
    ExpectNear(G * G.Inverse(), FMatrix::Identity, 1e-5f);
}

TEST(MathMatrix, TransposeAdjointCarriesNormals)
{
    const FMatrix S = FScaleMatrix(FVector(2, 3, 4)) * FTranslationMatrix(FVector(9, 9, 9));
    const FMatrix TA = S.TransposeAdjoint();
    // Each diagonal entry is the product of the other two scales, 3 * 4, 2 * 4 and 2 * 3, and the
    // translation is dropped. The result is not divided by the determinant 24, so transformed
    // normals keep their direction but not their length.
    const FMatrix Expect(FPlane(12, 0, 0, 0), FPlane(0, 8, 0, 0), FPlane(0, 0, 6, 0), FPlane(0, 0, 0, 1));
    ExpectNear(TA, Expect, 0);
    // A rotation is its own transposed adjoint.
    const FRotationMatrix R(FRotator(3000, 2000, 1000));
    ExpectNear(R.TransposeAdjoint(), R, 1e-6f);
}

TEST(MathMatrix, RotationMatricesInvertEachOther)
{
    const FRotator R(-4000, 12345, 777);
    ExpectNear(FRotationMatrix(R) * FInverseRotationMatrix(R), FMatrix::Identity, 1e-6f);
    ExpectNear(FRotationMatrix(FRotator(0, 16384, 0)).TransformFVector(FVector(1, 0, 0)), 0, 1, 0, 1e-6f);
    // The coordinate system's matrix of the rotated unit system is the
    // inverse rotation.
    ExpectNear((GMath.IdentityCoords / R).Matrix(), FInverseRotationMatrix(R), 1e-6f);
}

TEST(MathColor, LayoutAndConversions)
{
    const FColor C(10, 20, 30, 40);
    const BYTE* Bytes = reinterpret_cast<const BYTE*>(&C);
    EXPECT_EQ(Bytes[0], 30); // blue, green, red, alpha in memory
    EXPECT_EQ(Bytes[1], 20);
    EXPECT_EQ(Bytes[2], 10);
    EXPECT_EQ(Bytes[3], 40);
    EXPECT_EQ(FColor(1, 2, 3).A, 255);

    const FPlane P = FColor(255, 0, 51, 255).Plane();
    EXPECT_FLOAT_EQ(P.X, 1.0f);
    EXPECT_FLOAT_EQ(P.Y, 0.0f);
    EXPECT_FLOAT_EQ(P.Z, 0.2f);
    EXPECT_FLOAT_EQ(P.W, 1.0f);

    // Channels are scaled by 255 and truncated, so 76.5 gives 76 and 127.5 gives 127, and 1.2 is
    // held at 255.
    EXPECT_EQ(FColor(FPlane(0.3f, 1.2f, 0.5f, 1.0f)), FColor(76, 255, 127, 255));
    // Negative input ends at 0. NaN and a product far above the int range both end at 255, in line
    // with the saturating conversion of appTrunc.
    EXPECT_EQ(FColor(FPlane(-0.5f, NaN, 2e9f, 0.0f)), FColor(0, 255, 255, 0));
}

TEST(MathLayout, VectorTypesAreQuadwordAligned)
{
    EXPECT_EQ(alignof(FVector), 16u);
    EXPECT_EQ(sizeof(FPlane), 16u);
    EXPECT_EQ(sizeof(FSphere), 16u);
    EXPECT_EQ(alignof(FCoords), 16u);
    EXPECT_EQ(alignof(FMatrix), 16u);
    // Two 16-byte vectors put IsValid at offset 32, and the 16-byte alignment pads the whole to
    // 48.
    EXPECT_EQ(sizeof(FBox), 48u);
    EXPECT_EQ(offsetof(FBox, IsValid), 32u);
    EXPECT_EQ(offsetof(FScale, ShearAxis), 20u);
    EXPECT_EQ(offsetof(FFrustum, Planes), 128u);
    EXPECT_EQ(offsetof(FGlobalMath, SineTable), 96u);
}
