// Boxes, spheres, cylinders, curves, frustums and the free geometric tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathExpect.h"
#include "core/XnMath.h"

namespace
{

// A box as a frustum: corners numbered as the clip-volume corners, planes
// facing inwards.
FFrustum BoxFrustum(const FVector& Min, const FVector& Max)
{
    FFrustum F;
    for (INT i = 0; i < 8; i++)
    {
        const FPlane& C = frustumVertices[i];
        F.Corners[i] = FVector(C.X > 0 ? Max.X : Min.X, C.Y > 0 ? Max.Y : Min.Y, C.Z > 0 ? Max.Z : Min.Z);
    }
    F.Planes[0] = FPlane(-1, 0, 0, -Max.X);
    F.Planes[1] = FPlane(1, 0, 0, Min.X);
    F.Planes[2] = FPlane(0, -1, 0, -Max.Y);
    F.Planes[3] = FPlane(0, 1, 0, Min.Y);
    F.Planes[4] = FPlane(0, 0, -1, -Max.Z);
    F.Planes[5] = FPlane(0, 0, 1, Min.Z);
    return F;
}

// A cylinder of radius 1 and half height 2 about the Z axis, centred at 0.
FCylinder UnitCylinder()
{
    FCylinder C;
    C.Origin = FVector(0, 0, 0);
    C.Axis = FVector(0, 0, 1);
    C.HalfHeight = 2.0f;
    C.Radius = 1.0f;
    return C;
}

} // namespace

TEST(MathBox, BoundsOfPoints)
{
    const FVector Points[] = {FVector(1, 2, 3), FVector(-1, 5, 0)};
    const FBox B(Points, 2);
    EXPECT_EQ(B.IsValid, 1);
    ExpectNear(B.Min, -1, 2, 0, 0);
    ExpectNear(B.Max, 1, 5, 3, 0);

    const FBox Empty(Points, 0);
    EXPECT_EQ(Empty.IsValid, 0);
    ExpectNear(Empty.Min, 0, 0, 0, 0);
    ExpectNear(Empty.Max, 0, 0, 0, 0);

    FBox Grown(0);
    Grown += FVector(4, 4, 4);
    EXPECT_EQ(Grown.IsValid, 1);
    ExpectNear(Grown.Min, 4, 4, 4, 0); // the first point, not the zero corner
    Grown += FVector(5, 3, 4);
    ExpectNear(Grown.Min, 4, 3, 4, 0);
    ExpectNear(Grown.Max, 5, 4, 4, 0);
}

TEST(MathBox, AddingBoxes)
{
    const FBox Valid(FVector(0, 0, 0), FVector(1, 1, 1));
    const FBox Other(FVector(-1, 0.5f, 0), FVector(0.5f, 3, 0.5f));
    FBox Stale(FVector(-50, -50, -50), FVector(50, 50, 50));
    Stale.IsValid = 0; // empty, whatever its corners hold

    struct Case
    {
        const char* Name;
        FBox A, B;
        BYTE Valid;
        FVector Min, Max;
    };
    const Case Cases[] = {
        {"valid + valid", Valid, Other, 1, FVector(-1, 0, 0), FVector(1, 3, 1)},
        {"valid + empty keeps the valid box", Valid, FBox(0), 1, FVector(0, 0, 0), FVector(1, 1, 1)},
        {"valid + stale empty", Valid, Stale, 1, FVector(0, 0, 0), FVector(1, 1, 1)},
        {"empty + valid copies", FBox(0), Other, 1, Other.Min, Other.Max},
        {"stale empty + valid copies", Stale, Other, 1, Other.Min, Other.Max},
        {"empty + empty", FBox(0), FBox(0), 0, FVector(0, 0, 0), FVector(0, 0, 0)},
    };
    for (const Case& C : Cases)
    {
        FBox R = C.A;
        R += C.B;
        EXPECT_EQ(R.IsValid, C.Valid) << C.Name;
        if (C.Valid)
        {
            ExpectNear(R.Min, C.Min.X, C.Min.Y, C.Min.Z, 0);
            ExpectNear(R.Max, C.Max.X, C.Max.Y, C.Max.Z, 0);
        }
        const FBox Sum = C.A + C.B;
        EXPECT_EQ(Sum.IsValid, R.IsValid) << C.Name;
    }
}

TEST(MathBox, TransformBy)
{
    const FBox B(FVector(-1, -2, -3), FVector(1, 2, 3));
    const FBox T = B.TransformBy(FRotationMatrix(FRotator(0, 16384, 0)) * FTranslationMatrix(FVector(10, 0, 0)));
    EXPECT_EQ(T.IsValid, 1);
    ExpectNear(T.Min, 8, -1, -3);
    ExpectNear(T.Max, 12, 1, 3);

    // An empty box stays empty rather than becoming a point at the translation.
    EXPECT_EQ(FBox(0).TransformBy(FTranslationMatrix(FVector(5, 5, 5))).IsValid, 0);
}

TEST(MathSphere, BoundingSphereOfPoints)
{
    const FVector Pair[] = {FVector(-1, 0, 0), FVector(1, 0, 0)};
    const FSphere S(Pair, 2);
    ExpectNear(S, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(S.W, 1.001f);

    const FVector Points[] = {FVector(0, 0, 0), FVector(2, 0, 0), FVector(0, 4, 0), FVector(2, 4, 0)};
    const FSphere T(Points, 4);
    ExpectNear(T, 1, 2, 0, 0);
    EXPECT_FLOAT_EQ(T.W, sqrtf(5.0f) * 1.001f);

    const FSphere Empty(Pair, 0);
    ExpectNear(Empty, 0, 0, 0, 0);
    EXPECT_EQ(Empty.W, 0.0f);
}

TEST(MathCurve, EvalInterpolatesBetweenKeys)
{
    FInterpCurve Curve;
    EXPECT_EQ(Curve.Eval(0.0f), 0.0f);
    Curve.Points.Add(1);
    Curve.Points(0) = FInterpCurvePoint(0, 10);
    EXPECT_EQ(Curve.Eval(0.0f), 0.0f); // one point always gives 0
    Curve.Points.Add(1);
    Curve.Points(1) = FInterpCurvePoint(2, 20);

    struct Case
    {
        FLOAT In, Out;
    };
    const Case Cases[] = {{1.0f, 15.0f}, {0.0f, 10.0f}, {2.0f, 20.0f}, {0.5f, 12.5f},
                          {2.5f, 0.0f},  {-0.1f, 0.0f}, {NaN, 0.0f}};
    for (const Case& C : Cases)
        EXPECT_FLOAT_EQ(Curve.Eval(C.In), C.Out) << C.In;

    const FInterpCurve Copy = Curve;
    EXPECT_FLOAT_EQ(Copy.Eval(1.5f), 17.5f);
}

TEST(MathCurve, RepeatedKeysGiveTheEarlierValue)
{
    FInterpCurve Curve;
    Curve.Points.Add(3);
    Curve.Points(0) = FInterpCurvePoint(1, 5);
    Curve.Points(1) = FInterpCurvePoint(1, 7);
    Curve.Points(2) = FInterpCurvePoint(3, 9);
    EXPECT_EQ(Curve.Eval(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(Curve.Eval(2.0f), 8.0f);
}

TEST(MathDistance, PointToLine)
{
    struct Case
    {
        FVector Start, End, Point;
        FLOAT Dist, T;
    };
    const Case Cases[] = {
        {FVector(-1, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), 1.0f, 0.5f},
        {FVector(-1, 0, 0), FVector(1, 0, 0), FVector(5, 0, 0), 4.0f, 1.0f},
        {FVector(-1, 0, 0), FVector(1, 0, 0), FVector(-4, 4, 0), 5.0f, 0.0f},
        {FVector(0, 0, 0), FVector(0, 0, 4), FVector(0, 3, 1), 3.0f, 0.25f},
        {FVector(2, 2, 2), FVector(2, 2, 2), FVector(2, 2, 5), 3.0f, 0.0f}, // zero-length segment
    };
    for (const Case& C : Cases)
    {
        FLOAT T = -1.0f;
        EXPECT_FLOAT_EQ(DistancePointToLine(C.Start, C.End, C.Point, T), C.Dist);
        EXPECT_FLOAT_EQ(T, C.T);
    }
}

TEST(MathDistance, LineToLineCases)
{
    struct Case
    {
        FVector A0, A1, B0, B1;
        FLOAT Dist;
    };
    const Case Cases[] = {
        // crossing at right angles one unit apart
        {FVector(-1, 0, 0), FVector(1, 0, 0), FVector(0, -1, 1), FVector(0, 1, 1), 1.0f},
        // parallel, one unit apart, overlapping
        {FVector(0, 0, 0), FVector(2, 0, 0), FVector(1, 1, 0), FVector(3, 1, 0), 1.0f},
        // parallel and opposite, overlapping
        {FVector(0, 0, 0), FVector(2, 0, 0), FVector(3, 1, 0), FVector(1, 1, 0), 1.0f},
        // collinear with a gap of 3
        {FVector(0, 0, 0), FVector(1, 0, 0), FVector(4, 0, 0), FVector(6, 0, 0), 3.0f},
        // collinear, reversed, on the other side
        {FVector(0, 0, 0), FVector(1, 0, 0), FVector(-2, 0, 0), FVector(-4, 0, 0), 2.0f},
        // endpoints nearest
        {FVector(0, 0, 0), FVector(1, 0, 0), FVector(4, 4, 0), FVector(4, 8, 0), 5.0f},
        // both segments are points
        {FVector(1, 1, 1), FVector(1, 1, 1), FVector(1, 4, 5), FVector(1, 4, 5), 5.0f},
        // one segment is a point over the other's middle
        {FVector(0, 0, 0), FVector(4, 0, 0), FVector(2, 0, 3), FVector(2, 0, 3), 3.0f},
        // intersecting
        {FVector(-1, -1, 0), FVector(1, 1, 0), FVector(-1, 1, 0), FVector(1, -1, 0), 0.0f},
    };
    for (const Case& C : Cases)
    {
        EXPECT_NEAR(DistanceLineToLine(C.A0, C.A1, C.B0, C.B1), C.Dist, 1e-5f);
        EXPECT_NEAR(DistanceLineToLine(C.B0, C.B1, C.A0, C.A1), C.Dist, 1e-5f);
    }
}

TEST(MathDistance, LineToLineAgreesWithBruteForce)
{
    // Random segment pairs at world scale and at a scale where the products
    // of squared lengths fall far below the parallel tolerance.
    DWORD Seed = 12345;
    auto Rand = [&Seed]() {
        Seed = Seed * 196314165u + 907633515u;
        return static_cast<FLOAT>(Seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    for (FLOAT Scale : {4.0f, 0.004f})
        for (INT n = 0; n < 200; n++)
        {
            const FVector A0 = FVector(Rand(), Rand(), Rand()) * Scale, A1 = FVector(Rand(), Rand(), Rand()) * Scale;
            const FVector B0 = FVector(Rand(), Rand(), Rand()) * Scale, B1 = FVector(Rand(), Rand(), Rand()) * Scale;
            FLOAT Best = 1e30f;
            const INT Steps = 100;
            for (INT i = 0; i <= Steps; i++)
            {
                const FVector PA = A0 + (A1 - A0) * (static_cast<FLOAT>(i) / Steps);
                FLOAT T;
                Best = fminf(Best, DistancePointToLine(B0, B1, PA, T));
            }
            const FLOAT D = DistanceLineToLine(A0, A1, B0, B1);
            // The sampled minimum can only lie above the true one, by at most
            // half a step along A.
            const FLOAT Slack = (A1 - A0).Size() / Steps + 1e-4f * Scale;
            EXPECT_LE(D, Best + 1e-4f * Scale) << Scale << " " << n;
            EXPECT_GE(D, Best - Slack) << Scale << " " << n;
        }
}

TEST(MathDistance, ShortCrossingSegmentsAreNotParallel)
{
    // A short segment over a long one at right angles: a * c is far below the
    // absolute parallel tolerance.
    EXPECT_NEAR(DistanceLineToLine(FVector(0, 0, 0), FVector(5e-4f, 0, 0), FVector(1, -5, 0), FVector(1, 5, 0)),
                1.0f - 5e-4f, 1e-5f);
    EXPECT_NEAR(DistanceLineToLine(FVector(-0.02f, 0, 0), FVector(0.02f, 0, 0), FVector(0, -0.02f, 1),
                                   FVector(0, 0.02f, 1)),
                1.0f, 1e-6f);
}

TEST(MathRayTriangle, HitsAndMisses)
{
    struct Case
    {
        const char* Name;
        FVector Start, Dir;
        UBOOL Hit;
        FLOAT T, U, V;
    };
    // Triangle (0,0,0) (1,0,0) (0,1,0), normal +Z; rays straight down from z = 2.
    const FVector Down(0, 0, -1);
    const Case Cases[] = {
        {"inside", FVector(0.25f, 0.25f, 2), Down, 1, 2, 0.25f, 0.25f},
        {"on edge V0-V1", FVector(0.5f, 0, 2), Down, 1, 2, 0.5f, 0},
        {"on edge V0-V2", FVector(0, 0.5f, 2), Down, 1, 2, 0, 0.5f},
        {"on the hypotenuse", FVector(0.5f, 0.5f, 2), Down, 1, 2, 0.5f, 0.5f},
        {"at a corner", FVector(1, 0, 2), Down, 1, 2, 1, 0},
        {"outside the hypotenuse", FVector(0.75f, 0.5f, 2), Down, 0, 0, 0, 0},
        {"outside V0", FVector(-0.1f, 0.5f, 2), Down, 0, 0, 0, 0},
        {"from below, either side counts", FVector(0.25f, 0.25f, -2), FVector(0, 0, 1), 1, 2, 0.25f, 0.25f},
        {"behind the start", FVector(0.25f, 0.25f, -2), Down, 0, 0, 0, 0},
        {"along the plane", FVector(-1, 0.25f, 0), FVector(1, 0, 0), 0, 0, 0, 0},
        {"unnormalised direction", FVector(0.25f, 0.25f, 2), FVector(0, 0, -4), 1, 0.5f, 0.25f, 0.25f},
    };
    for (const Case& C : Cases)
    {
        FLOAT T = -9, U = -9, V = -9;
        const UBOOL Hit = IntersectRayWithTriangle(C.Start, C.Dir, FVector(0, 0, 0), FVector(1, 0, 0),
                                                   FVector(0, 1, 0), FVector(0, 0, 1), T, U, V);
        EXPECT_EQ(Hit, C.Hit) << C.Name;
        if (C.Hit)
        {
            EXPECT_FLOAT_EQ(T, C.T) << C.Name;
            EXPECT_FLOAT_EQ(U, C.U) << C.Name;
            EXPECT_FLOAT_EQ(V, C.V) << C.Name;
        }
    }
}

TEST(MathRayTriangle, EveryProjectionPlaneAndTheDegenerateEdgeFormula)
{
    // The same triangle turned so that its normal runs along X, then Y; in
    // each case the first edge has no extent in the first projected component,
    // which takes the other formula for V.
    struct Case
    {
        FVector V0, V1, V2, Normal, Start, Dir;
        FLOAT U, V;
    };
    const Case Cases[] = {
        // normal X: components (Y, Z); e1 = (0, 1) in (Y, Z)
        {FVector(0, 0, 0), FVector(0, 0, 1), FVector(0, 1, 0), FVector(1, 0, 0), FVector(3, 0.25f, 0.5f),
         FVector(-1, 0, 0), 0.5f, 0.25f},
        // normal Y: components (Z, X); e1 = (0, 1) in (Z, X)
        {FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 0, 1), FVector(0, 1, 0), FVector(0.5f, 3, 0.25f),
         FVector(0, -1, 0), 0.5f, 0.25f},
        // normal Z with the general formula
        {FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(0.5f, 0.25f, 3),
         FVector(0, 0, -1), 0.5f, 0.25f},
    };
    for (const Case& C : Cases)
    {
        FLOAT T, U, V;
        ASSERT_EQ(IntersectRayWithTriangle(C.Start, C.Dir, C.V0, C.V1, C.V2, C.Normal, T, U, V), 1u);
        EXPECT_FLOAT_EQ(T, 3.0f);
        EXPECT_FLOAT_EQ(U, C.U);
        EXPECT_FLOAT_EQ(V, C.V);
        const FVector Hit = C.V0 + (C.V1 - C.V0) * U + (C.V2 - C.V0) * V;
        const FVector Expect = C.Start + C.Dir * T;
        ExpectNear(Hit, Expect.X, Expect.Y, Expect.Z);
    }
}

TEST(MathCylinder, LineIntersectionBranches)
{
    const FCylinder C = UnitCylinder();
    FLOAT T[2];

    // Along the axis: both caps, the (H - pz)/dz one first.
    ASSERT_EQ(C.LineIntersection(FVector(0.5f, 0, -10), FVector(0, 0, 1), T), 2);
    EXPECT_FLOAT_EQ(T[0], 12.0f);
    EXPECT_FLOAT_EQ(T[1], 8.0f);
    EXPECT_EQ(C.LineIntersection(FVector(1.5f, 0, -10), FVector(0, 0, 1), T), 0);

    // Perpendicular: the wall, or nothing above the caps; a tangent gives one.
    ASSERT_EQ(C.LineIntersection(FVector(-5, 0, 1), FVector(1, 0, 0), T), 2);
    EXPECT_FLOAT_EQ(T[0], 4.0f);
    EXPECT_FLOAT_EQ(T[1], 6.0f);
    EXPECT_EQ(C.LineIntersection(FVector(-5, 0, 2.5f), FVector(1, 0, 0), T), 0);
    EXPECT_EQ(C.LineIntersection(FVector(-5, 1, 0), FVector(1, 0, 0), T), 1);
    EXPECT_FLOAT_EQ(T[0], 5.0f);
    EXPECT_EQ(C.LineIntersection(FVector(-5, 3, 0), FVector(1, 0, 0), T), 0);
    EXPECT_EQ(C.LineIntersection(FVector(-5, 0, 0), FVector(0, 0, 0), T), 0); // no direction

    // Oblique through both caps.
    const FVector Steep = FVector(0.1f, 0, 1).SafeNormal();
    EXPECT_EQ(C.LineIntersection(FVector(0, 0, -5), Steep, T), 2);

    // Oblique through the bottom cap and out of the wall.
    const FVector Dir = FVector(1, 0, 1).SafeNormal();
    ASSERT_EQ(C.LineIntersection(FVector(-1.5f, 0, -3), Dir, T), 2);
    const FVector P0 = FVector(-1.5f, 0, -3) + Dir * T[0];
    const FVector P1 = FVector(-1.5f, 0, -3) + Dir * T[1];
    ExpectNear(P0, -0.5f, 0, -2, 1e-5f); // the cap
    ExpectNear(P1, 1, 0, -0.5f, 1e-5f);  // the far wall, between the caps

    // Oblique, missing the wall entirely.
    EXPECT_EQ(C.LineIntersection(FVector(-5, 5, -3), Dir, T), 0);
}

TEST(MathCylinder, LineCheckTakesTheFirstParameterOnTheSegment)
{
    const FCylinder C = UnitCylinder();
    FVector Hit;

    // Upwards along the axis: the top cap is reported first and lies on the
    // segment, although the bottom cap is nearer to Start.
    ASSERT_EQ(C.LineCheck(FVector(0, 0, -10), FVector(0, 0, 10), Hit), 1u);
    ExpectNear(Hit, 0, 0, 2, 0);

    // The top cap lies beyond End: the bottom cap is reported.
    ASSERT_EQ(C.LineCheck(FVector(0, 0, -10), FVector(0, 0, 0), Hit), 1u);
    ExpectNear(Hit, 0, 0, -2, 0);

    // Neither cap on the segment.
    EXPECT_EQ(C.LineCheck(FVector(0, 0, -10), FVector(0, 0, -5), Hit), 0u);

    // Across the wall.
    ASSERT_EQ(C.LineCheck(FVector(-5, 0, 0), FVector(5, 0, 0), Hit), 1u);
    ExpectNear(Hit, -1, 0, 0, 1e-6f);

    // A zero-length segment never hits, even inside the cylinder.
    EXPECT_EQ(C.LineCheck(FVector(0, 0, 0), FVector(0, 0, 0), Hit), 0u);
}

TEST(MathQuad, SeparatingAxes)
{
    const FVector Square[4] = {FVector(0, 0, 0), FVector(2, 0, 0), FVector(2, 2, 0), FVector(0, 2, 0)};
    auto Shifted = [&](FLOAT DX, FLOAT DY, FLOAT DZ, FVector* Out) {
        for (INT k = 0; k < 4; k++)
            Out[k] = Square[k] + FVector(DX, DY, DZ);
    };
    FVector Q[4];

    Shifted(1, 1, 0, Q);
    EXPECT_EQ(IntersectQuadWithQuad(Square, Q), 1u); // coplanar, overlapping
    Shifted(3, 0, 0, Q);
    EXPECT_EQ(IntersectQuadWithQuad(Square, Q), 0u); // coplanar, apart
    Shifted(2, 0, 0, Q);
    EXPECT_EQ(IntersectQuadWithQuad(Square, Q), 1u); // sharing an edge: touching counts
    Shifted(0, 0, 1, Q);
    EXPECT_EQ(IntersectQuadWithQuad(Square, Q), 0u); // parallel planes

    // A vertical quad crossing the square's middle, and one beside it.
    const FVector Cross[4] = {FVector(1, -1, -1), FVector(1, 3, -1), FVector(1, 3, 1), FVector(1, -1, 1)};
    EXPECT_EQ(IntersectQuadWithQuad(Square, Cross), 1u);
    EXPECT_EQ(IntersectQuadWithQuad(Cross, Square), 1u);
    const FVector Beside[4] = {FVector(5, -1, -1), FVector(5, 3, -1), FVector(5, 3, 1), FVector(5, -1, 1)};
    EXPECT_EQ(IntersectQuadWithQuad(Square, Beside), 0u);
    // Crossing the square's plane, but outside it.
    const FVector Outside[4] = {FVector(-1, 3, -1), FVector(3, 7, -1), FVector(3, 7, 1), FVector(-1, 3, 1)};
    EXPECT_EQ(IntersectQuadWithQuad(Square, Outside), 0u);

    FLOAT Min, Max;
    Projection4(FVector(1, 1, 0), Square, Min, Max);
    EXPECT_EQ(Min, 0.0f);
    EXPECT_EQ(Max, 4.0f);
}

TEST(MathFrustum, IntersectFrustumWithFrustum)
{
    const FFrustum A = BoxFrustum(FVector(0, 0, 0), FVector(2, 2, 2));
    struct Case
    {
        const char* Name;
        FVector Min, Max;
        UBOOL Hit;
    };
    const Case Cases[] = {
        {"corner inside", FVector(1, 1, 1), FVector(3, 3, 3), 1},
        {"contained", FVector(0.5f, 0.5f, 0.5f), FVector(1, 1, 1), 1},
        {"containing", FVector(-5, -5, -5), FVector(5, 5, 5), 1},
        {"separated along X", FVector(3, 0, 0), FVector(4, 2, 2), 0},
        {"separated along Z", FVector(0, 0, -3), FVector(2, 2, -1), 0},
        {"face on face: corners on the plane count as outside", FVector(2, 0, 0), FVector(4, 2, 2), 0},
        {"crossing bar, no corner inside", FVector(-1, 0.5f, 0.5f), FVector(3, 1.5f, 1.5f), 1},
    };
    for (const Case& C : Cases)
    {
        const FFrustum B = BoxFrustum(C.Min, C.Max);
        EXPECT_EQ(IntersectFrustumWithFrustum(A, B), C.Hit) << C.Name;
        EXPECT_EQ(IntersectFrustumWithFrustum(B, A), C.Hit) << C.Name;
    }

    // Two bars crossing like a plus sign: neither holds a corner of the other,
    // so only the face test finds the overlap.
    const FFrustum X = BoxFrustum(FVector(-3, -0.5f, -0.5f), FVector(3, 0.5f, 0.5f));
    const FFrustum Y = BoxFrustum(FVector(-0.5f, -3, -0.25f), FVector(0.5f, 3, 0.25f));
    EXPECT_EQ(IntersectFrustumWithFrustum(X, Y), 1u);
}

TEST(MathFrustum, BuildTakesTheClipBoxBackThroughTheProjection)
{
    const auto ExpectPlane = [](const FPlane& P, const FPlane& E) {
        ExpectNear(P, E);
        EXPECT_NEAR(P.W, E.W, 1e-5f);
    };
    FFrustum F;
    F.Build(FMatrix::Identity);
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(F.Corners[i], FVector(frustumVertices[i].X, frustumVertices[i].Y, frustumVertices[i].Z)) << i;
    const FPlane Planes[6] = {FPlane(-1, 0, 0, -1), FPlane(1, 0, 0, -1), FPlane(0, 1, 0, -1),
                              FPlane(0, -1, 0, -1), FPlane(0, 0, -1, -1), FPlane(0, 0, 1, 0)};
    for (INT p = 0; p < 6; p++)
    {
        SCOPED_TRACE(p);
        ExpectPlane(F.Planes[p], Planes[p]);
    }

    // A projection that doubles X, Y and Z and moves depth by 3: the box is
    // half the size and lies 1.5 units nearer; the planes keep unit normals.
    FMatrix M = FMatrix::Identity;
    M.M[0][0] = M.M[1][1] = M.M[2][2] = 2.0f;
    M.M[3][2] = 3.0f;
    F.Build(M);
    ExpectNear(F.Corners[0], FVector(0.5f, 0.5f, -1.5f));
    ExpectNear(F.Corners[1], FVector(0.5f, 0.5f, -1.0f));
    ExpectPlane(F.Planes[0], FPlane(-1, 0, 0, -0.5f));
    ExpectPlane(F.Planes[5], FPlane(0, 0, 1, -1.5f));
}
