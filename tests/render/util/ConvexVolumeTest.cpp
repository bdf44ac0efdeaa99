/*
 * Exercises FConvexVolume, a list of planes whose normals point outwards, so a point is inside
 * where N . P - W is negative. Volume builds a volume from planes and Square builds a polygon to
 * cut. The tests classify spheres and boxes as inside, crossing or outside, then clip squares and
 * look at what is left. A case works on its own volume, with no state shared between tests.
 */
#include <gtest/gtest.h>

#include "render/util/FConvexVolume.h"

namespace
{
FConvexVolume Volume(std::initializer_list<FPlane> Planes)
{
    FConvexVolume V;
    // Planes land in slots 0, 1 and so on in list order, which lets TheFirstSeparatingPlaneDecides
    // compare both orders of one pair.
    for (const FPlane& P : Planes)
        V.Planes[V.NumPlanes++] = P;
    return V;
}

// A square of side 2 about Centre in the plane Z = Centre.Z.
FPoly Square(FVector Centre)
{
    FPoly P;
    P.Normal = FVector(0, 0, 1);
    P.NumVertices = 4;
    P.Vertex[0] = Centre + FVector(-1, -1, 0);
    P.Vertex[1] = Centre + FVector(1, -1, 0);
    P.Vertex[2] = Centre + FVector(1, 1, 0);
    P.Vertex[3] = Centre + FVector(-1, 1, 0);
    P.Base = P.Vertex[0];
    return P;
}
} // namespace

TEST(ConvexVolume, AFreshVolumeContainsEverything)
{
    const FConvexVolume V;
    EXPECT_EQ(V.NumPlanes, 0);
    EXPECT_EQ(V.AntiPortalVolume, nullptr);
    // With no planes nothing can reject a shape, however far out or large it is.
    EXPECT_EQ(V.SphereCheck(FSphere(FVector(1e6f, -3, 7), 1e5f)), CV_Inside);
    EXPECT_EQ(V.BoxCheck(FVector(-4, 5, 6), FVector(1e6f, 1, 1)), CV_Inside);
    const FPoly Clipped = V.ClipPolygonPrecise(Square(FVector(5, 5, 5)));
    ASSERT_EQ(Clipped.NumVertices, 4);
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(Clipped.Vertex[i], Square(FVector(5, 5, 5)).Vertex[i]);
}

TEST(ConvexVolume, SpheresAndBoxesAgainstOnePlaneInclusiveAtTheEdges)
{
    // Inside is below Z = 0.
    const FConvexVolume V = Volume({FPlane(0, 0, 1, 0)});
    // The signed distance here is simply Z. Inside needs Z <= -Radius, so -5 with radius 5 counts;
    // outside needs Z > Radius, so 5 with radius 5 still crosses and 6 does not.
    struct FCase
    {
        const char* What;
        FLOAT Z, Radius;
        BYTE Result;
    } Spheres[] = {
        {"wholly below", -10, 5, CV_Inside}, {"touching from inside", -5, 5, CV_Inside},
        {"on the plane", 0, 5, CV_Crossing}, {"touching from outside", 5, 5, CV_Crossing},
        {"wholly above", 6, 5, CV_Outside},
    };
    for (const FCase& C : Spheres)
        EXPECT_EQ(V.SphereCheck(FSphere(FVector(3, -4, C.Z), C.Radius)), C.Result) << C.What;
    // The second vector is a half size: the three boxes span Z 5 to 15, -2 to 8 and -10 to 0.
    EXPECT_EQ(V.BoxCheck(FVector(0, 0, 10), FVector(5, 5, 5)), CV_Outside);
    EXPECT_EQ(V.BoxCheck(FVector(0, 0, 3), FVector(5, 5, 5)), CV_Crossing);
    EXPECT_EQ(V.BoxCheck(FVector(0, 0, -5), FVector(5, 5, 5)), CV_Inside) << "touching from inside";
    // A slanted plane: the box reaches along the normal by |E . N| per axis.
    const FLOAT H = 0.70710678f;
    const FConvexVolume Slant = Volume({FPlane(H, H, 0, 0)});
    // The reach is 0.7071 * (1 + 2) = 2.12, and the Z size of 100 adds nothing because the normal
    // has no Z. The centre lies 0.7071 * 4.2 = 2.97 behind the plane, so the box is inside; in the
    // next case it is 0.7071 * 2.9 = 2.05, less than the reach, so it crosses.
    EXPECT_EQ(Slant.BoxCheck(FVector(-2.1f, -2.1f, 0), FVector(1, 2, 100)), CV_Inside);
    EXPECT_EQ(Slant.BoxCheck(FVector(-1.5f, -1.4f, 0), FVector(1, 2, 100)), CV_Crossing);
}

TEST(ConvexVolume, TheFirstSeparatingPlaneDecides)
{
    // Crossing the first plane, outside the second: outside; the order of
    // the planes does not change that.
    const FSphere Sphere(FVector(0, 0, 0), 1);
    // The second plane keeps Y < -5. The sphere's centre is 5 in front of it, more than the radius
    // of 1.
    EXPECT_EQ(Volume({FPlane(1, 0, 0, 0), FPlane(0, 1, 0, -5)}).SphereCheck(Sphere), CV_Outside);
    EXPECT_EQ(Volume({FPlane(0, 1, 0, -5), FPlane(1, 0, 0, 0)}).SphereCheck(Sphere), CV_Outside);
    EXPECT_EQ(Volume({FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0)}).BoxCheck(FVector(0, 0, 0), FVector(1, 1, 1)),
              CV_Crossing);
    EXPECT_EQ(Volume({FPlane(1, 0, 0, 5), FPlane(0, 1, 0, 5)}).BoxCheck(FVector(0, 0, 0), FVector(1, 1, 1)),
              CV_Inside);
}

TEST(ConvexVolume, ClipKeepsThePartInsideEveryPlane)
{
    // Inside X < 0.5 and Y > -0.5.
    const FConvexVolume V = Volume({FPlane(1, 0, 0, 0.5f), FPlane(0, -1, 0, 0.5f)});
    EXPECT_EQ(V.ClipPolygonPrecise(Square(FVector(5, 0, 0))).NumVertices, 0) << "wholly outside one plane";
    EXPECT_EQ(V.ClipPolygonPrecise(Square(FVector(-5, 5, 0))).NumVertices, 4) << "wholly inside";
    const FPoly Cut = V.ClipPolygonPrecise(Square(FVector(0, 0, 0)));
    ASSERT_EQ(Cut.NumVertices, 4);
    // Comparing bounds leaves open which corner the clip puts first. The square spans -1 to 1 both
    // ways, so the cuts at X = 0.5 and Y = -0.5 move one side each.
    const FBox Bounds(Cut.Vertex, Cut.NumVertices);
    EXPECT_EQ(Bounds.Min, FVector(-1, -0.5f, 0));
    EXPECT_EQ(Bounds.Max, FVector(0.5f, 1, 0));
}
