#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "physics/XnConvexVolume.h"
#include "render/FDynamicActor.h"
#include "render/scene/FZoneInfo.h"
#include "render/scene/RenderLevel.h"

namespace
{
template <class T>
void Push(TList<T>*& List, T Element)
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

// A cube of half-side Half about its origin: faces +X, -X, +Y, -Y, +Z, -Z
// with their corners, and its twelve edges.
UConvexVolume* Cube(FLOAT Half)
{
    UConvexVolume* Shape = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    for (INT Face = 0; Face < 6; Face++)
    {
        FConvexVolumeFace& F = *new (Shape->Faces) FConvexVolumeFace();
        FVector N(0, 0, 0);
        N[Face / 2] = Face & 1 ? -1.0f : 1.0f;
        F.Plane = FPlane(N, Half);
        for (INT a = -1; a <= 1; a += 2)
            for (INT b = -1; b <= 1; b += 2)
            {
                FVector V = N * Half;
                V[(Face / 2 + 1) % 3] = a * Half;
                V[(Face / 2 + 2) % 3] = b * Half;
                F.Vertices.AddItem(V);
            }
    }
    // Each pair of adjacent faces and their shared corners, ordered so that
    // the plane through an eye in front of the second face and the corners
    // faces out of the first one.
    for (INT f0 = 0; f0 < 6; f0++)
        for (INT f1 = f0 + 1; f1 < 6; f1++)
        {
            if (f0 / 2 == f1 / 2)
                continue;
            const FConvexVolumeFace &A = Shape->Faces(f0), &B = Shape->Faces(f1);
            INT Shared[2][2], Count = 0;
            for (INT i = 0; i < A.Vertices.Num(); i++)
                for (INT j = 0; j < B.Vertices.Num(); j++)
                    if (A.Vertices(i) == B.Vertices(j) && Count < 2)
                        Shared[Count][0] = i, Shared[Count][1] = j, Count++;
            const FVector Eye = FVector(B.Plane) * (Half * 10.0f);
            const FVector P = A.Vertices(Shared[0][0]), Q = B.Vertices(Shared[1][1]);
            const INT k = (((P - Eye) ^ (Q - Eye)) | FVector(A.Plane)) > 0.0f ? 0 : 1;
            FConvexVolumeEdge& E = *new (Shape->Edges) FConvexVolumeEdge();
            E.Words[0] = (DWORD)f0;
            E.Words[1] = (DWORD)f1;
            E.Words[2] = (DWORD)Shared[k][0];
            E.Words[3] = (DWORD)Shared[1 - k][1];
        }
    Shape->LocalBox = BoxAt(FVector(0, 0, 0), Half);
    return Shape;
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
    Push(Zone.AntiPortals, NewVolume({FPlane(1, 0, 0, -1000)}));
    EXPECT_FALSE(Zone.Visible(BoxAt(FVector(0, 0, 0), 1), nullptr, nullptr, nullptr)) << "no frustum";
    EXPECT_FALSE(Zone.Visible(FSphere(FVector(0, 0, 0), 1), nullptr, nullptr, nullptr));

    // Two frustums: X < 0 or X > 100.
    Push(Zone.Frustums, NewVolume({FPlane(1, 0, 0, 0)}));
    Push(Zone.Frustums, NewVolume({FPlane(-1, 0, 0, -100)}));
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
    Push(Zone.Frustums, NewVolume({}));
    // A BSP anti-portal's volume: X > 100.
    Push(Zone.AntiPortals, NewVolume({FPlane(-1, 0, 0, -100)}));
    EXPECT_FALSE(Zone.Visible(BoxAt(FVector(200, 0, 0), 10), nullptr, nullptr, nullptr)) << "wholly inside";
    EXPECT_TRUE(Zone.Visible(BoxAt(FVector(105, 0, 0), 10), nullptr, nullptr, nullptr)) << "crossing its boundary";
    EXPECT_FALSE(Zone.Visible(FSphere(FVector(200, 0, 0), 10), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Zone.Visible(FSphere(FVector(105, 0, 0), 10), nullptr, nullptr, nullptr));

    // An anti-portal actor's volume does not hide a shape whose centre lies
    // in the actor's own shape (a cube of half-side 50 at X = 300).
    FConvexVolume* Actor = NewVolume({FPlane(-1, 0, 0, -100)});
    Actor->AntiPortalVolume = Cube(50);
    Actor->AntiPortalToWorld = FTranslationMatrix(FVector(300, 0, 0));
    FZoneInfo ActorZone;
    Push(ActorZone.Frustums, NewVolume({}));
    Push(ActorZone.AntiPortals, Actor);
    EXPECT_TRUE(ActorZone.Visible(BoxAt(FVector(300, 0, 0), 10), nullptr, nullptr, nullptr));
    EXPECT_FALSE(ActorZone.Visible(BoxAt(FVector(500, 0, 0), 10), nullptr, nullptr, nullptr));

    // The first wholly containing volume decides the box; for the sphere the
    // last one does: a BSP volume, then the actor's holding the centre.
    FZoneInfo Both;
    Push(Both.Frustums, NewVolume({}));
    Push(Both.AntiPortals, Actor);
    Push(Both.AntiPortals, NewVolume({FPlane(-1, 0, 0, -100)}));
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
    Actor->AntiPortal = Cube(10);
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
