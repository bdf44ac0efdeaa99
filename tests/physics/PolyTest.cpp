// Polygons: classification against a plane, the split into pieces, the
// front part kept in place, and reversal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/XnFPoly.h"

namespace
{
FPoly MakePoly(const std::vector<FVector>& Vertices)
{
    FPoly Poly;
    Poly.NumVertices = (INT)Vertices.size();
    for (size_t i = 0; i < Vertices.size(); i++)
        Poly.Vertex[i] = Vertices[i];
    Poly.Normal = FVector(0, 1, 0);
    Poly.Base = FVector(7, 7, 7);
    Poly.PolyFlags = 0x44;
    return Poly;
}

std::vector<FVector> VerticesOf(const FPoly& Poly)
{
    return std::vector<FVector>(Poly.Vertex, Poly.Vertex + Poly.NumVertices);
}

// A convex polygon of Count vertices on a circle in the X/Z plane.
FPoly Circle(INT Count)
{
    std::vector<FVector> Vertices;
    for (INT i = 0; i < Count; i++)
    {
        const FLOAT A = 6.2831853f * (FLOAT)i / (FLOAT)Count;
        Vertices.push_back(FVector(100.0f * cosf(A), 0, 100.0f * sinf(A)));
    }
    return MakePoly(Vertices);
}

const FPlane ZPlane(FVector(0, 0, 1), 0.0f);
} // namespace

TEST(Poly, ClassificationAndSplitPrecise)
{
    struct FCase
    {
        const char* Name;
        std::vector<FLOAT> Heights; // Z of each vertex, X running 0, 10, 20...
        INT Split;
        INT Kept;
    };
    const FCase Cases[] = {
        {"straddling quad", {5, 5, -5, -5}, SP_Split, 4},
        {"behind but for a vertex inside the band", {0.005f, -3, -3}, SP_Back, 0},
        {"within the band", {0.01f, -0.01f, 0.0f, 0.005f}, SP_Coplanar, 4},
        {"in front with a vertex on the plane", {0, 2, 3}, SP_Front, 3},
        {"crossing inside the band only", {0.009f, -0.009f, 2}, SP_Front, 3},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FVector> Vertices;
        for (size_t i = 0; i < Case.Heights.size(); i++)
            Vertices.push_back(FVector(10.0f * (FLOAT)i, (FLOAT)(i % 2), Case.Heights[i]));
        FPoly Poly = MakePoly(Vertices);
        EXPECT_EQ(Poly.SplitWithPlaneFastPrecise(ZPlane, nullptr, nullptr), Case.Split) << Case.Name;
        EXPECT_EQ(Poly.SplitPrecise(FVector(0, 0, 1), FVector(5, 5, 0), 0), Case.Kept) << Case.Name;
        if (Case.Split != SP_Split)
        {
            EXPECT_EQ(VerticesOf(Poly), Vertices) << Case.Name << ": kept whole";
        }
    }
}

TEST(Poly, PiecesTakeTheCrossingsInWalkOrder)
{
    const FPoly Quad = MakePoly({{0, 0, 5}, {10, 0, 5}, {10, 0, -5}, {0, 0, -5}});
    FPoly Front, Back;
    ASSERT_EQ(Quad.SplitWithPlaneFastPrecise(ZPlane, &Front, &Back), SP_Split);
    EXPECT_EQ(VerticesOf(Front), (std::vector<FVector>{{0, 0, 0}, {0, 0, 5}, {10, 0, 5}, {10, 0, 0}}));
    EXPECT_EQ(VerticesOf(Back), (std::vector<FVector>{{0, 0, 0}, {10, 0, 0}, {10, 0, -5}, {0, 0, -5}}));
    for (const FPoly* Piece : {&Front, &Back})
    {
        EXPECT_EQ(Piece->Normal, Quad.Normal);
        EXPECT_EQ(Piece->Base, Quad.Base);
        EXPECT_EQ(Piece->PolyFlags, Quad.PolyFlags);
    }

    // SplitPrecise keeps the front piece in place.
    FPoly Kept = Quad;
    EXPECT_EQ(Kept.SplitPrecise(FVector(0, 0, 1), FVector(0, 0, 0), 0), 4);
    EXPECT_EQ(VerticesOf(Kept), VerticesOf(Front));
}

TEST(Poly, NoPieceGrowsPastSixteenVertices)
{
    // With NoOverflow a polygon of 14 or more vertices is only classified.
    FPoly Fourteen = Circle(14);
    const std::vector<FVector> Before = VerticesOf(Fourteen);
    EXPECT_EQ(Fourteen.SplitPrecise(FVector(0, 0, 1), FVector(0, 0, 10), 1), 14);
    EXPECT_EQ(VerticesOf(Fourteen), Before);
    FPoly Below = Circle(14);
    EXPECT_EQ(Below.SplitPrecise(FVector(0, 0, 1), FVector(0, 0, 200), 1), 0);

    // Without it, a split whose front piece would take 17 vertices (15 of
    // the 16, two crossings) keeps the polygon whole and writes no piece.
    FPoly Sixteen = Circle(16);
    const std::vector<FVector> Whole = VerticesOf(Sixteen);
    const FPlane Low(FVector(0, 0, 1), -95.0f);
    FPoly Front, Back;
    Front.NumVertices = Back.NumVertices = 0;
    EXPECT_EQ(Sixteen.SplitWithPlaneFastPrecise(Low, &Front, &Back), SP_Split);
    EXPECT_EQ(Front.NumVertices + Back.NumVertices, 0);
    EXPECT_EQ(Sixteen.SplitPrecise(FVector(0, 0, 1), FVector(0, 0, -95), 0), 16);
    EXPECT_EQ(VerticesOf(Sixteen), Whole);
    // A cut whose pieces fit splits as usual: five vertices above Z = 50,
    // two crossings.
    EXPECT_EQ(Sixteen.SplitPrecise(FVector(0, 0, 1), FVector(0, 0, 50), 0), 7);
}

TEST(Poly, ReverseTurnsNormalAndOrder)
{
    const FVector A(1, 0, 0), B(0, 1, 0), C(0, 0, 1), D(1, 1, 1);
    FPoly Triangle = MakePoly({A, B, C});
    Triangle.Reverse();
    EXPECT_EQ(VerticesOf(Triangle), (std::vector<FVector>{C, B, A}));
    EXPECT_EQ(Triangle.Normal, FVector(0, -1, 0));
    FPoly Quad = MakePoly({A, B, C, D});
    Quad.Reverse();
    EXPECT_EQ(VerticesOf(Quad), (std::vector<FVector>{D, C, B, A}));
}
