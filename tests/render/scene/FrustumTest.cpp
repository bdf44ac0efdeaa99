#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "render/XnSceneHooks.h"

namespace
{
UBOOL Sees(const FConvexVolume& V, FVector P)
{
    return V.SphereCheck(FSphere(P, 0.0f)) == CV_Inside;
}

// The far plane: (1, 0, 0) at Distance ahead of an eye on the X axis.
void ExpectFarPlane(const FConvexVolume& V, FLOAT EyeX, FLOAT Distance)
{
    ASSERT_EQ(V.NumPlanes, 5);
    EXPECT_NEAR(V.Planes[4].X, 1.0f, 1e-5f);
    EXPECT_NEAR(V.Planes[4].Y, 0.0f, 1e-5f);
    EXPECT_NEAR(V.Planes[4].W, EyeX + Distance, 0.01f);
}

class FrustumTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    // A level with a room: a model without nodes shows only wireframe.
    void SetUp() override { F.SetRoom(FBox(FVector(-30000, -30000, -30000), FVector(30000, 30000, 30000))); }
    void TearDown() override { F.RI.bHeatVision = F.RI.bNightVision = 0; }
};
} // namespace

TEST_F(FrustumTest, APerspectiveViewSeesItsScreenUpToTheFarPlane)
{
    // 90 degrees across 640 x 448: 45 degrees to each side, a rise of 0.7
    // up and down.
    FCameraSceneNode Node = F.Camera(FVector(100, 0, 0));
    const FConvexVolume V = Node.GetViewFrustum();
    ExpectFarPlane(V, 100, 12800);
    EXPECT_EQ(V.AntiPortalVolume, nullptr);
    struct FCase
    {
        FVector P;
        UBOOL bSeen;
    } Cases[] = {
        {{200, 0, 0}, 1},     {{0, 0, 0}, 0},        {{200, 99, 0}, 1},  {{200, 101, 0}, 0},
        {{200, -99, 0}, 1},   {{200, -101, 0}, 0},   {{200, 0, 69}, 1},  {{200, 0, 71}, 0},
        {{200, 0, -71}, 0},   {{12899, 0, 0}, 1},    {{12901, 0, 0}, 0},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(Sees(V, C.P), C.bSeen) << C.P.X << " " << C.P.Y << " " << C.P.Z;

    // Turned a quarter to the left (yaw 90 degrees) the view looks along +Y.
    FCameraSceneNode Turned = F.Camera(FVector(0, 0, 0), FRotator(0, 16384, 0));
    const FConvexVolume T = Turned.GetViewFrustum();
    EXPECT_TRUE(Sees(T, FVector(0, 500, 0)));
    EXPECT_FALSE(Sees(T, FVector(500, 0, 0)));
    EXPECT_NEAR(T.Planes[4].Y, 1.0f, 1e-5f);
    EXPECT_NEAR(T.Planes[4].W, 12800.0f, 0.01f);
}

TEST_F(FrustumTest, TheFarPlaneStandsWhereShownFogEnds)
{
    F.Info->bDistanceFog = 1;
    F.Info->DistanceFogEnd = 3000.0f;
    struct FCase
    {
        const char* What;
        UBOOL bShown, bHeat, bNight;
        FLOAT Far;
    } Cases[] = {
        {"fog shown", 1, 0, 0, 3000},
        {"fog not shown", 0, 0, 0, 12800},
        {"heat vision", 1, 1, 0, 12800},
        {"night vision", 1, 0, 1, 12800},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        F.Viewer->ShowFlags = C.bShown ? F.Viewer->ShowFlags | SHOW_DistanceFog : F.Viewer->ShowFlags & ~SHOW_DistanceFog;
        F.RI.bHeatVision = C.bHeat;
        F.RI.bNightVision = C.bNight;
        FCameraSceneNode Node = F.Camera();
        ExpectFarPlane(Node.GetViewFrustum(), 0, C.Far);
    }
    // Farther than the default too; a zone without its own actor takes the
    // level info's fog.
    F.RI.bNightVision = 0;
    F.Info->DistanceFogEnd = 20000.0f;
    F.AddZone(1, FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)));
    F.Model->Zones[1].ZoneActor = nullptr;
    FCameraSceneNode Zoned = F.Camera();
    ASSERT_EQ(Zoned.ViewZone, 1);
    ExpectFarPlane(Zoned.GetViewFrustum(), 0, 20000);
}

TEST_F(FrustumTest, WireframeAndOrthographicViewsHaveNoFarPlane)
{
    F.Viewer->RenderMode = 1;
    EXPECT_EQ(F.Camera().GetViewFrustum().NumPlanes, 4) << "wireframe";
    EXPECT_EQ(F.Camera().GetOverflowFrustum().NumPlanes, 4);

    // From above (render mode 13): the screen's rectangle in X and Y,
    // whatever the height; no widening for the overflow volume.
    F.Viewer->RenderMode = 13;
    F.Viewer->ViewZoom = 15.0f * 640.0f;
    FCameraSceneNode Top = F.Camera(FVector(50, 0, 1000));
    const FConvexVolume V = Top.GetViewFrustum();
    const FConvexVolume O = Top.GetOverflowFrustum();
    ASSERT_EQ(V.NumPlanes, 4);
    ASSERT_EQ(O.NumPlanes, 4);
    for (INT i = 0; i < 4; i++)
        EXPECT_EQ(O.Planes[i], V.Planes[i]) << i;
    const FPlane Edge = Top.Project(FVector(0, 0, 0));
    ASSERT_GT(Edge.X, -1.0f);
    for (FLOAT Z : {-1e5f, 0.0f, 1e5f})
    {
        EXPECT_TRUE(Sees(V, FVector(50, 0, Z)));
        EXPECT_FALSE(Sees(V, FVector(50 + 1e5f, 0, Z)));
        EXPECT_FALSE(Sees(V, FVector(50, -1e5f, Z)));
    }
}

TEST_F(FrustumTest, AMirroredViewKeepsItsNormalsOutward)
{
    FCameraSceneNode Parent = F.Camera(FVector(10, 0, 0));
    // Reflected in the plane X = 100.
    const FMatrix Mirror(FPlane(-1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(200, 0, 0, 1));
    FLevelSceneNode Child(&Parent, 0, Mirror);
    ASSERT_LT(Child.WorldToScreen.Determinant(), 0.0f);
    const FConvexVolume V = Child.GetViewFrustum();
    ASSERT_EQ(V.NumPlanes, 5);
    // The child's eye is at X = 190 looking down -X.
    EXPECT_TRUE(Sees(V, FVector(150, 0, 0)));
    EXPECT_TRUE(Sees(V, FVector(150, 30, 20)));
    EXPECT_FALSE(Sees(V, FVector(250, 0, 0)));
    EXPECT_FALSE(Sees(V, FVector(150, 50, 0)));
    EXPECT_FALSE(Sees(V, FVector(190 - 12801, 0, 0)));
}

TEST_F(FrustumTest, TheOverflowVolumeIsWiderAndBuiltOncePerNode)
{
    FCameraSceneNode Node = F.Camera();
    EXPECT_EQ(Node.OverflowFrustumStamp, -1);
    const FConvexVolume O = Node.GetOverflowFrustum();
    ASSERT_EQ(O.NumPlanes, 4);
    EXPECT_EQ(Node.OverflowFrustumStamp, g_frameTick);
    EXPECT_TRUE(Sees(O, FVector(100, 139, 0)));
    EXPECT_FALSE(Sees(O, FVector(100, 141, 0)));
    EXPECT_TRUE(Sees(O, FVector(1e6f, 0, 0))) << "no far plane";
    EXPECT_FALSE(Sees(Node.GetViewFrustum(), FVector(100, 139, 0)));

    // Later calls return the first volume, even after the matrices change.
    Node.ViewOrigin = FVector(5000, 0, 0);
    Node.ScreenToWorld = FMatrix::Identity;
    const FConvexVolume Again = Node.GetOverflowFrustum();
    ASSERT_EQ(Again.NumPlanes, 4);
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_EQ(Again.Planes[i], O.Planes[i]);
        EXPECT_EQ(Again.Planes[i].W, O.Planes[i].W);
    }
}

TEST_F(FrustumTest, CollinearCornersGiveAZeroPlane)
{
    FCameraSceneNode Node = F.Camera();
    // Every screen point lands on the eye.
    Node.ScreenToWorld = FMatrix(FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 1));
    const FConvexVolume V = Node.GetViewFrustum();
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_EQ(V.Planes[i], FVector(0, 0, 0)) << i;
        EXPECT_EQ(V.Planes[i].W, 0.0f) << i;
    }
}
