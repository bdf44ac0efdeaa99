// The reflective surface below a point: the plan-view test of its outline
// polygons, the nearest one strictly below within the distance.
#include <gtest/gtest.h>

#include "physics/XnModel.h"
#include "world/XnEngineClasses.h"

namespace
{
// A 10 x 10 square in plan view at height Z, its edges' lines positive
// inside (or outside, when Reversed).
struct FReflectSquare
{
    FVector Vertices[4];
    FLOAT Lines[4][3];
    FReflectPoly Poly;
    FReflectInfo Info;

    FReflectSquare(FLOAT Z, UBOOL bReversed = 0)
    {
        const FLOAT S = bReversed ? -1.0f : 1.0f;
        const FLOAT L[4][3] = {{0, 1, 0}, {-1, 0, 10}, {0, -1, 10}, {1, 0, 0}};
        for (INT e = 0; e < 4; e++)
            for (INT k = 0; k < 3; k++)
                Lines[e][k] = S * L[e][k];
        Vertices[0] = FVector(0, 0, Z), Vertices[1] = FVector(10, 0, Z);
        Vertices[2] = FVector(10, 10, Z), Vertices[3] = FVector(0, 10, Z);
        Poly = FReflectPoly{4, Vertices, Lines};
        Info = FReflectInfo{1, &Poly};
    }
};
} // namespace

TEST(ReflectionSurface, TheNearestOutlineStrictlyBelowWithinTheDistance)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    FReflectSquare First(0.0f), Second(0.0f), Higher(5.0f), Reversed(15.0f, 1);
    FReflectSquare* Squares[] = {&First, &Second, &Higher, &Reversed};
    for (INT i = 0; i < 4; i++)
    {
        FBspSurf& Surf = *new (Model->Surfs) FBspSurf;
        Surf.ReflectInfo = &Squares[i]->Info;
        Model->ReflectSurfs.AddItem(i);
    }
    Model->ReflectSurfs.AddItem(99); // no such surface
    struct FCase
    {
        FVector Point;
        FLOAT MaxDistance;
        INT Surf; // -1: none
        FLOAT Height;
    } Cases[] = {
        {FVector(5, 5, 20), 300.0f, 2, 5.0f},  // the higher one is nearer
        {FVector(5, 5, 5), 300.0f, 0, 0.0f},   // exactly on it: not below; equal distances keep the first
        {FVector(5, 5, 20), 10.0f, -1, 0.0f},  // beyond the distance
        {FVector(5, 5, 20), 0.0f, 2, 5.0f},    // 0: no limit
        {FVector(5, 5, 200000), 0.0f, -1, 0.0f}, // beyond 100000 all the same
        {FVector(50, 5, 20), 300.0f, -1, 0.0f}, // beside them
        {FVector(10, 10, 20), 300.0f, 2, 5.0f}, // on an edge: inside
    };
    for (const FCase& C : Cases)
    {
        FBspSurf* Found = (FBspSurf*)1;
        const FLOAT Height = FindReflectionSurface(Model, C.Point, Found, C.MaxDistance);
        EXPECT_EQ(Found, C.Surf < 0 ? nullptr : &Model->Surfs(C.Surf)) << C.Point.Z << " " << C.MaxDistance;
        EXPECT_EQ(Height, C.Height);
    }
    for (FBspSurf& Surf : Model->Surfs)
        Surf.ReflectInfo = nullptr;
}
