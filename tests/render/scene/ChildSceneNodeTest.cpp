#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "render/scene/FChildSceneNodes.h"

namespace
{
// A child maps a point p of its world to the parent's p x LocalToParent:
// both project it to the same screen spot.
void ExpectSeenAt(const FSceneNode& Child, const FSceneNode& Parent, FVector P, FVector Q, const char* What)
{
    const FPlane A = Child.Project(P), B = Parent.Project(Q);
    EXPECT_NEAR(A.X, B.X, 1e-4f) << What;
    EXPECT_NEAR(A.Y, B.Y, 1e-4f) << What;
    EXPECT_NEAR(A.W, B.W, 1e-2f) << What;
}

class ChildSceneNodeTest : public ::testing::Test
{
protected:
    FSceneFixture F;
};
} // namespace

TEST_F(ChildSceneNodeTest, MirrorMatrixReflectsInThePlane)
{
    const FMatrix M = MirrorMatrix(FPlane(0, 0, 1, 100));
    for (const FVector& P : {FVector(1, 2, 3), FVector(-50, 7, 100), FVector(0, 0, 250)})
    {
        const FVector R = M.TransformFVector(P);
        EXPECT_NEAR(R.X, P.X, 1e-4f);
        EXPECT_NEAR(R.Y, P.Y, 1e-4f);
        EXPECT_NEAR(R.Z, 200.0f - P.Z, 1e-4f);
    }
    // A slanted unit normal: the image lies as far behind the plane.
    const FVector N = FVector(1, 1, 0).SafeNormal();
    const FVector P(30, -10, 5), R = MirrorMatrix(FPlane(N, 20)).TransformFVector(P);
    EXPECT_NEAR((R | N) - 20.0f, -((P | N) - 20.0f), 1e-4f);
    // A zero normal is the identity.
    const FMatrix Z = MirrorMatrix(FPlane(0, 0, 0, 100));
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_EQ(Z.M[r][c], FMatrix::Identity.M[r][c]) << r << "," << c;

    // The mirror view: the eye's image, a flipped determinant, the world
    // seen reflected.
    FCameraSceneNode Parent = F.Camera(FVector(0, 0, 40), FRotator(-4000, 0, 0));
    FMirrorSceneNode Mirror(&Parent, FPlane(0, 0, 1, 100), 0, 7);
    EXPECT_EQ(Mirror.SurfIndex, 7);
    EXPECT_NEAR(Mirror.ViewOrigin.Z, 160.0f, 1e-3f);
    EXPECT_LT(Mirror.Determinant * Parent.Determinant, 0.0f);
    ExpectSeenAt(Mirror, Parent, FVector(300, 20, 30), FVector(300, 20, 170), "reflected");
}

TEST_F(ChildSceneNodeTest, TheSkyZoneIsLaidAroundTheEye)
{
    FCameraSceneNode Parent = F.Camera(FVector(10, 20, 30), FRotator(1000, 3000, 0));
    AZoneInfo* Zone = F.AddZone(2, FBox(FVector(5000, 5000, 5000), FVector(6000, 6000, 6000)));
    Zone->Location = FVector(5500, 5500, 5500);
    F.Model->Zones[2].ZoneActor = Zone;
    Parent.Model = F.Model;
    const FVector D(300, -40, 60);
    {
        FSkySceneNode Sky(&Parent, 2);
        EXPECT_EQ(Sky.ViewZone, 2);
        EXPECT_NEAR(Sky.ViewOrigin.X, 5500.0f, 1e-2f);
        ExpectSeenAt(Sky, Parent, Zone->Location + D, Parent.ViewOrigin + D, "unturned");
    }
    // A turned zone actor: the offset turned back.
    Zone->Rotation = FRotator(0, 16384, 0);
    FSkySceneNode Turned(&Parent, 2);
    const FVector Back = FInverseRotationMatrix(Zone->Rotation).TransformNormal(D);
    EXPECT_NEAR(Back.X, -40.0f, 1e-3f) << "a quarter turn of yaw undone";
    ExpectSeenAt(Turned, Parent, Zone->Location + D, Parent.ViewOrigin + Back, "turned");

    // A zone without an actor: the level info's place.
    F.Info->Location = FVector(-800, 0, 0);
    FSkySceneNode Bare(&Parent, 5);
    ExpectSeenAt(Bare, Parent, F.Info->Location + D, Parent.ViewOrigin + D, "level info");

    // Its render ends by clearing depth and stencil, never colour.
    F.RI.Reset();
    Turned.Render(&F.RI);
    const std::vector<std::string>& Calls = F.RI.Done();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back(), "Clear(0, (0, 0, 0, 255), 1, 1, 1, 0)");
    EXPECT_EQ(F.RI.Count("Clear(1"), 0);
}

TEST_F(ChildSceneNodeTest, AWarpZoneShowsTheOtherSideInPlace)
{
    FCameraSceneNode Parent = F.Camera();
    AWarpZoneInfo* Here = F.Spawn<AWarpZoneInfo>(FVector(100, 0, 0));
    AWarpZoneInfo* There = F.Spawn<AWarpZoneInfo>(FVector(4100, 300, 0));
    There->Region.ZoneNumber = 3;
    Here->OtherSide = There;
    const FVector Axes[3] = {FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1)};
    const FVector D(4000, 300, -50);
    Here->WarpCoords = FCoords(FVector(100, 0, 0), Axes[0], Axes[1], Axes[2]);
    There->WarpCoords = FCoords(FVector(100, 0, 0) + D, Axes[0], Axes[1], Axes[2]);
    FWarpZoneSceneNode Warp(&Parent, Here);
    EXPECT_EQ(Warp.ViewZone, 3);
    EXPECT_EQ(Warp.InvisibleZone, 3);
    EXPECT_EQ(Warp.ViewActor, nullptr);
    const FVector P(4400, 250, 10);
    ExpectSeenAt(Warp, Parent, P, P - D, "carried back by D");
    EXPECT_NEAR(Warp.ViewOrigin.X, D.X, 1e-2f);
}

TEST_F(ChildSceneNodeTest, KindsAndTheOwnerFilterOfChildViews)
{
    FCameraSceneNode Parent = F.Camera();
    AWarpZoneInfo* Here = F.Spawn<AWarpZoneInfo>();
    Here->OtherSide = Here;
    FSkySceneNode Sky(&Parent, 0);
    FMirrorSceneNode Mirror(&Parent, FPlane(1, 0, 0, 50), 0, 0);
    FWarpZoneSceneNode Warp(&Parent, Here);
    struct FCase
    {
        FSceneNode* Node;
        bool bSky, bMirror, bWarp;
    } Cases[] = {{&Sky, true, false, false}, {&Mirror, false, true, false}, {&Warp, false, false, true}};
    // The viewer's own actors: one hidden from its owner, one seen only by it.
    AActor* Hidden = F.Spawn(FVector(0, 0, 0), F.Viewer);
    Hidden->DrawType = DT_Sprite;
    Hidden->bHiddenFromOwner = 1;
    AActor* Private = F.Spawn(FVector(0, 0, 0), F.Viewer);
    Private->DrawType = DT_Sprite;
    Private->bVisibleToOwnerOnly = 1;
    EXPECT_FALSE(Parent.FilterActor(Hidden));
    EXPECT_TRUE(Parent.FilterActor(Private));
    for (const FCase& C : Cases)
    {
        FLevelSceneNode* Level = C.Node->GetLevelSceneNode();
        ASSERT_EQ(Level, C.Node);
        EXPECT_EQ(C.Node->GetCameraSceneNode(), nullptr);
        EXPECT_EQ(C.Node->GetActorSceneNode(), nullptr);
        EXPECT_EQ(C.Node->GetSkySceneNode() != nullptr, C.bSky);
        EXPECT_EQ(C.Node->GetMirrorSceneNode() != nullptr, C.bMirror);
        EXPECT_EQ(C.Node->GetWarpZoneSceneNode() != nullptr, C.bWarp);
        EXPECT_EQ(Level->ViewActor, nullptr);
        EXPECT_TRUE(Level->FilterActor(Hidden));
        EXPECT_FALSE(Level->FilterActor(Private));
    }
}

TEST_F(ChildSceneNodeTest, AMirrorViewIsBoundedByItsMirror)
{
    FCameraSceneNode Parent = F.Camera();
    // A square mirror 500 ahead, facing the eye.
    const FPlane Plane(-1, 0, 0, -500);
    const FVector Square[4] = {FVector(500, -100, -50), FVector(500, 100, -50), FVector(500, 100, 150),
                               FVector(500, -100, 150)};
    FMirrorSceneNode Mirror(&Parent, Plane, 0, 3);
    // Nothing added: an empty rectangle, and the view draws nothing.
    EXPECT_TRUE(Mirror.ClipRect.IsEmpty());
    F.RI.Reset();
    Mirror.Render(&F.RI);
    EXPECT_TRUE(F.RI.Done().empty());

    // The bounds of the square as the parent sees it, grown by a second
    // polygon beside it.
    Mirror.AddMirrorPolygon(Square, 4);
    const FPlane Low = Parent.Project(Square[0]), High = Parent.Project(Square[2]);
    EXPECT_NEAR(Mirror.ClipRect.MinX, Low.X, 1e-5f);
    EXPECT_NEAR(Mirror.ClipRect.MinY, Low.Y, 1e-5f);
    EXPECT_NEAR(Mirror.ClipRect.MaxX, High.X, 1e-5f);
    EXPECT_NEAR(Mirror.ClipRect.MaxY, High.Y, 1e-5f);
    const FVector Beside[3] = {FVector(500, 100, -50), FVector(500, 300, -50), FVector(500, 100, 0)};
    Mirror.AddMirrorPolygon(Beside, 3);
    EXPECT_NEAR(Mirror.ClipRect.MaxX, Parent.Project(Beside[1]).X, 1e-5f);
    EXPECT_NEAR(Mirror.ClipRect.MinY, Low.Y, 1e-5f);

    // Its render draws inside the rectangle, then lifts the bound.
    F.RI.Reset();
    Mirror.Render(&F.RI);
    const std::vector<std::string>& Calls = F.RI.Done();
    ASSERT_GE(Calls.size(), 2u);
    EXPECT_EQ(Calls.front().rfind("SetClipRect(", 0), 0u);
    EXPECT_NE(Calls.front(), "SetClipRect(-1, -1, 1, 1)");
    EXPECT_EQ(Calls.back(), "SetClipRect(-1, -1, 1, 1)");

    // Its frustum holds what is seen through the rectangle on the mirror's
    // front: the mirror's image of a point ahead of it, not a point behind
    // the mirror or one seen beside the rectangle.
    const FConvexVolume Volume = Mirror.GetViewFrustum();
    const auto Inside = [&Volume](const FVector& P) { return Volume.SphereCheck(FSphere(P, 1.0f)) == 1; };
    EXPECT_TRUE(Inside(FVector(200, 100, 20))) << "in front, through the mirror";
    EXPECT_FALSE(Inside(FVector(600, 0, 20))) << "behind the mirror";
    EXPECT_FALSE(Inside(FVector(200, -600, 20))) << "beside the mirror";

    // A mirror seen in it is bounded within it; a polygon reaching behind
    // the eye takes all of the parent's bounds.
    FMirrorSceneNode Inner(&Mirror, FPlane(1, 0, 0, 100), 0, 4);
    const FVector Wide[4] = {FVector(100, -5000, -5000), FVector(100, 5000, -5000), FVector(100, 5000, 5000),
                             FVector(100, -5000, 5000)};
    Inner.AddMirrorPolygon(Wide, 4);
    EXPECT_NEAR(Inner.ClipRect.MinX, Mirror.ClipRect.MinX, 1e-6f);
    EXPECT_NEAR(Inner.ClipRect.MaxY, Mirror.ClipRect.MaxY, 1e-6f);
    FMirrorSceneNode Near(&Parent, Plane, 0, 5);
    const FVector Behind[3] = {FVector(500, 0, 0), FVector(-10, 50, 0), FVector(500, 0, 50)};
    Near.AddMirrorPolygon(Behind, 3);
    EXPECT_EQ(Near.ClipRect.MinX, -1.0f);
    EXPECT_EQ(Near.ClipRect.MaxY, 1.0f);
}
