#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FZoneInfo.h"
#include "render/scene/RenderLevel.h"

namespace
{
template <class T>
void PushOnScene(TList<T>*& List, T Element)
{
    List = new (New<TList<T>>(GSceneMem)) TList<T>(Element, List);
}

FConvexVolume* NewVolume(std::initializer_list<FPlane> Planes)
{
    FConvexVolume* V = new (New<FConvexVolume>(GSceneMem)) FConvexVolume;
    for (const FPlane& P : Planes)
        V->Planes[V->NumPlanes++] = P;
    return V;
}

FBox BoxAt(FVector Centre, FLOAT Half)
{
    return FBox(Centre - FVector(Half, Half, Half), Centre + FVector(Half, Half, Half));
}

// A square of side 2 Half in the plane X = At, its normal toward -X, wound
// so that an eye on that side gets its edge planes (or the other way).
FPoly Square(FLOAT At, FLOAT Half, UBOOL bWoundForTheEye = 1)
{
    FPoly P;
    P.Normal = FVector(-1, 0, 0);
    P.NumVertices = 4;
    const FLOAT Y[4] = {-Half, Half, Half, -Half}, Z[4] = {-Half, -Half, Half, Half};
    for (INT i = 0; i < 4; i++)
        P.Vertex[bWoundForTheEye ? i : 3 - i] = FVector(At, Y[i], Z[i]);
    P.Base = P.Vertex[0];
    return P;
}

class ZoneVisibilityTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FMemStackMark* Mark = nullptr;
    void SetUp() override
    {
        F.SetRoom(FBox(FVector(-30000, -30000, -30000), FVector(30000, 30000, 30000)));
        Mark = new FMemStackMark(GSceneMem);
    }
    void TearDown() override
    {
        Mark->Pop();
        delete Mark;
    }
};
} // namespace

TEST_F(ZoneVisibilityTest, AZoneIsSeenOnlyThroughItsFrustums)
{
    FZoneInfo Zone;
    AActor* Actor = F.Spawn<AActor>();
    EXPECT_EQ(Actor->bVisibleInZones, 1) << "every actor made";
    PushOnScene(Zone.AntiPortals, NewVolume({FPlane(1, 0, 0, -1000)}));
    EXPECT_FALSE(Zone.Visible(BoxAt(FVector(0, 0, 0), 1), nullptr, nullptr, nullptr)) << "no frustum";
    EXPECT_FALSE(Zone.Visible(FSphere(FVector(0, 0, 0), 1), nullptr, nullptr, nullptr));

    // Two frustums: X < 0 or X > 100.
    PushOnScene(Zone.Frustums, NewVolume({FPlane(1, 0, 0, 0)}));
    PushOnScene(Zone.Frustums, NewVolume({FPlane(-1, 0, 0, -100)}));
    Zone.AntiPortals = nullptr;
    struct FCase
    {
        FLOAT X;
        UBOOL bSeen;
    } Cases[] = {{-50, 1}, {150, 1}, {50, 0}, {1, 1}, {99, 1}};
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Zone.Visible(BoxAt(FVector(C.X, 0, 0), 2), nullptr, nullptr, nullptr), C.bSeen) << C.X;
        EXPECT_EQ(Zone.Visible(FSphere(FVector(C.X, 0, 0), 2), Actor, nullptr, nullptr), C.bSeen) << C.X;
    }
    // An actor not visible in zones never is; without an actor the test is
    // not made.
    Actor->bVisibleInZones = 0;
    EXPECT_FALSE(Zone.Visible(BoxAt(FVector(-50, 0, 0), 2), Actor, nullptr, nullptr));
    EXPECT_FALSE(Zone.Visible(FSphere(FVector(-50, 0, 0), 2), Actor, nullptr, nullptr));
    EXPECT_TRUE(Zone.Visible(BoxAt(FVector(-50, 0, 0), 2), nullptr, nullptr, nullptr));
}

TEST_F(ZoneVisibilityTest, AnAntiPortalHidesWhatLiesWhollyInsideItsVolume)
{
    FZoneInfo Zone;
    PushOnScene(Zone.Frustums, NewVolume({}));
    // A BSP anti-portal's volume: X > 100.
    PushOnScene(Zone.AntiPortals, NewVolume({FPlane(-1, 0, 0, -100)}));
    EXPECT_FALSE(Zone.Visible(BoxAt(FVector(200, 0, 0), 10), nullptr, nullptr, nullptr)) << "wholly inside";
    EXPECT_TRUE(Zone.Visible(BoxAt(FVector(105, 0, 0), 10), nullptr, nullptr, nullptr)) << "crossing its boundary";
    EXPECT_FALSE(Zone.Visible(FSphere(FVector(200, 0, 0), 10), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Zone.Visible(FSphere(FVector(105, 0, 0), 10), nullptr, nullptr, nullptr));

    // An anti-portal actor's volume does not hide a shape whose centre lies
    // in the actor's own shape (a cube of half-side 50 at X = 300).
    FConvexVolume* Actor = NewVolume({FPlane(-1, 0, 0, -100)});
    Actor->AntiPortalVolume = ConvexCube(50);
    Actor->AntiPortalToWorld = FTranslationMatrix(FVector(300, 0, 0));
    FZoneInfo ActorZone;
    PushOnScene(ActorZone.Frustums, NewVolume({}));
    PushOnScene(ActorZone.AntiPortals, Actor);
    EXPECT_TRUE(ActorZone.Visible(BoxAt(FVector(300, 0, 0), 10), nullptr, nullptr, nullptr));
    EXPECT_FALSE(ActorZone.Visible(BoxAt(FVector(500, 0, 0), 10), nullptr, nullptr, nullptr));

    // The first wholly containing volume decides the box; for the sphere the
    // last one does: a BSP volume, then the actor's holding the centre.
    FZoneInfo Both;
    PushOnScene(Both.Frustums, NewVolume({}));
    PushOnScene(Both.AntiPortals, Actor);
    PushOnScene(Both.AntiPortals, NewVolume({FPlane(-1, 0, 0, -100)}));
    EXPECT_FALSE(Both.Visible(BoxAt(FVector(300, 0, 0), 10), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Both.Visible(FSphere(FVector(300, 0, 0), 10), nullptr, nullptr, nullptr));
}

TEST_F(ZoneVisibilityTest, APolygonExtrudesAwayFromTheEye)
{
    FCameraSceneNode Node = F.Camera(FVector(0, 0, 0));
    FRenderState State;
    State.SceneNode = &Node;
    State.Level = F.Level;
    State.Model = F.Level->Model;
    const auto Sees = [](const FConvexVolume* V, FVector P) { return V->SphereCheck(FSphere(P, 0)) == CV_Inside; };

    // A square 100 ahead, 10 to each side: what lies behind it within the
    // lines from the eye through its edges.
    FPoly Portal = Square(100, 10);
    const FConvexVolume* V = ExtrudePolygon(State, Portal, 0);
    ASSERT_EQ(V->NumPlanes, 5);
    EXPECT_EQ(V->AntiPortalVolume, nullptr);
    EXPECT_TRUE(Sees(V, FVector(200, 19, -19)));
    EXPECT_FALSE(Sees(V, FVector(200, 21, 0)));
    EXPECT_FALSE(Sees(V, FVector(200, 0, -21)));
    EXPECT_FALSE(Sees(V, FVector(50, 0, 0))) << "before the polygon";

    // Wound the other way as the eye sees it: only the polygon's plane.
    FPoly Other = Square(100, 10, 0);
    EXPECT_EQ(ExtrudePolygon(State, Other, 0)->NumPlanes, 1);

    // Through a portal, nothing beyond where the view zone's shown fog ends.
    F.Info->bDistanceFog = 1;
    F.Info->DistanceFogEnd = 3000.0f;
    EXPECT_EQ(ExtrudePolygon(State, Portal, 0)->NumPlanes, 5) << "no fog plane for an anti-portal";
    EXPECT_EQ(ExtrudePolygon(State, Portal, 1)->NumPlanes, 5) << "fog not shown";
    F.Viewer->ShowFlags |= SHOW_DistanceFog;
    const FConvexVolume* Fogged = ExtrudePolygon(State, Portal, 1);
    ASSERT_EQ(Fogged->NumPlanes, 6);
    EXPECT_TRUE(Sees(Fogged, FVector(2999, 0, 0)));
    EXPECT_FALSE(Sees(Fogged, FVector(3001, 0, 0)));
}

TEST_F(ZoneVisibilityTest, AnAntiPortalActorHidesWhatLiesBehindItsShape)
{
    // A cube of half-side 10 at X = 500, seen from the origin: its -X face
    // and the four edges around it.
    AActor* Actor = F.Spawn<AActor>(FVector(500, 0, 0));
    Actor->DrawType = DT_AntiPortal;
    Actor->AntiPortal = ConvexCube(10);
    Actor->DrawScale = 1.0f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    FDynamicActor Record(Actor);
    const FConvexVolume* V = ExtrudeAntiPortal(FVector(0, 0, 0), &Record);
    ASSERT_EQ(V->NumPlanes, 5);
    EXPECT_EQ(V->AntiPortalVolume, Actor->AntiPortal);
    EXPECT_EQ(V->AntiPortalToWorld.M[3][0], 500.0f);
    const auto Sees = [V](FVector P) { return V->SphereCheck(FSphere(P, 0)) == CV_Inside; };
    EXPECT_TRUE(Sees(FVector(1000, 19, 19)));
    EXPECT_FALSE(Sees(FVector(1000, 21, 0)));
    EXPECT_FALSE(Sees(FVector(1000, 0, -21)));
    EXPECT_FALSE(Sees(FVector(480, 0, 0))) << "before the shape";

    // An edge naming a vertex its face lacks, or a face the shape lacks, is
    // skipped.
    INT Silhouette = 0;
    for (FConvexVolumeEdge& Edge : Actor->AntiPortal->Edges)
        if (Edge.Face(0) == 1 && Silhouette++ < 2)
            Edge.Words[2] = 4;
        else if (Edge.Face(0) == 1)
            Edge.Words[0] = 6;
    EXPECT_EQ(ExtrudeAntiPortal(FVector(0, 0, 0), &Record)->NumPlanes, 1);
}
