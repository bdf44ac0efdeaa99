#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "render/scene/FDynamicActor.h"
#include "render/lighting/FDynamicLight.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FChildSceneNodes.h"
#include "render/scene/RenderLevel.h"

namespace
{
template <class T>
void Push(TList<T>*& List, T Element)
{
    List = new (New<TList<T>>(GSceneMem)) TList<T>(Element, List);
}

template <class T>
std::vector<T> Items(const TList<T>* List)
{
    std::vector<T> Out;
    for (; List; List = List->Next)
        Out.push_back(List->Element);
    return Out;
}

// A square of side 2 Half about Centre in the plane X = Centre.X facing
// +X, wound as a brush's polygon is: its normal along (V0 - V1) x (V2 - V0).
FPoly FacingPlusX(FVector Centre, FLOAT Half)
{
    FPoly P;
    P.Normal = FVector(1, 0, 0);
    P.NumVertices = 4;
    const FLOAT Y[4] = {-Half, Half, Half, -Half}, Z[4] = {Half, Half, -Half, -Half};
    for (INT i = 0; i < 4; i++)
        P.Vertex[i] = Centre + FVector(0, Y[i], Z[i]);
    P.Base = P.Vertex[0];
    return P;
}

// A BSP model built node by node: one render section, surfaces, leaves.
struct FTinyModel
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());

    FTinyModel()
    {
        new (Model->Sections) FBspSection;
        Model->NumZones = 3;
    }
    INT Surf(DWORD Flags, UObject* Actor = nullptr, UObject* Material = nullptr)
    {
        FBspSurf* S = new (Model->Surfs) FBspSurf;
        S->PolyFlags = Flags;
        S->Actor = Actor;
        S->Material = Material;
        S->iBrushPoly = Actor ? 0 : INDEX_NONE;
        return Model->Surfs.Num() - 1;
    }
    INT Leaf(INT Zone)
    {
        FLeaf L;
        L.iZone = Zone;
        return Model->Leaves.AddItem(L);
    }
    // A node with a polygon of section 0 (Section -1: nothing to draw)
    // whose bounding sphere is Bound; zones behind and in front.
    INT Node(FPlane Plane, INT iSurf, FSphere Bound, BYTE BackZone, BYTE FrontZone, INT Section = 0)
    {
        FBspNode* N = new (Model->Nodes) FBspNode;
        N->Plane = Plane;
        N->iSurf = iSurf;
        N->ExclusiveSphereBound = Bound;
        N->iZone[0] = BackZone;
        N->iZone[1] = FrontZone;
        N->NumVertices = 4;
        N->iSection = Section;
        N->iFirstVertex = Section == INDEX_NONE ? INDEX_NONE : 0;
        if (Section != INDEX_NONE)
            Model->Sections(Section).NumNodes++;
        return Model->Nodes.Num() - 1;
    }
    void Children(INT iNode, INT Back, INT Front)
    {
        Model->Nodes(iNode).iBack = Back;
        Model->Nodes(iNode).iFront = Front;
    }
    void Leaves(INT iNode, INT Back, INT Front)
    {
        Model->Nodes(iNode).iLeaf[0] = Back;
        Model->Nodes(iNode).iLeaf[1] = Front;
    }
    // Every node's zone mask from its subtree's leaves.
    FZoneBits Masks(INT iNode = 0)
    {
        FZoneBits Mask;
        FBspNode& N = Model->Nodes(iNode);
        for (INT Side = 0; Side < 2; Side++)
        {
            const INT Child = Side ? N.iFront : N.iBack;
            if (Child != INDEX_NONE)
            {
                const FZoneBits Below = Masks(Child);
                for (INT w = 0; w < 4; w++)
                    Mask.Words[w] |= Below.Words[w];
            }
            else if (N.iLeaf[Side] != INDEX_NONE)
                Mask.Set(Model->Leaves(N.iLeaf[Side]).iZone);
        }
        for (INT i = iNode; i != INDEX_NONE; i = Model->Nodes(i).iPlane)
            Model->Nodes(i).ZoneMask = Mask;
        return Mask;
    }
};

class BspWalkTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FTinyModel Tiny;
    FMemStackMark* Mark = nullptr;
    FRenderState* State = nullptr;
    UStaticMesh* Glass = nullptr;

    void SetUp() override
    {
        F.Viewer->ShowFlags |= SHOW_Bsp;
        F.Level->Model = Tiny.Model;
        Mark = new FMemStackMark(GSceneMem);
    }
    void TearDown() override
    {
        DeleteChildViews();
        delete State;
        Mark->Pop();
        delete Mark;
    }
    // An actor called Name at Location in Leaves.
    AActor* Actor(const char* Name, FVector Location, std::initializer_list<INT> Leaves)
    {
        AActor* A = (AActor*)F.Level->SpawnActor(ALevelTestActor::StaticClass(), FName(Name), Location);
        A->DrawType = DT_Sprite;
        // Those named "Glass..." are drawn in the sorted pass.
        if (std::strncmp(Name, "Glass", 5) == 0)
        {
            if (!Glass)
                Glass = TranslucentMesh(F.Package);
            A->DrawType = DT_StaticMesh;
            A->StaticMesh = Glass;
        }
        A->Leaves.Empty();
        for (INT Leaf : Leaves)
            A->Leaves.AddItem(Leaf);
        return A;
    }
    // The portal model: zone 1 (X < 0) and zone 2 (X > 0), joined by a
    // square portal 100 each way about the origin on node 0, each half
    // split by a floor at Y = 0 (nodes 1 and 2, drawn). Leaves 0 and 1 are
    // zone 1's (below and above the floor), 2 and 3 zone 2's.
    ABrush* PortalModel(DWORD PortalFlags = PF_Portal | PF_Invisible, INT PortalSection = INDEX_NONE)
    {
        ABrush* Brush = PortalBrush({FacingPlusX(FVector(0, 0, 0), 100)});
        const INT Portal = Tiny.Surf(PortalFlags, Brush);
        const INT Floor = Tiny.Surf(0);
        const INT L[4] = {Tiny.Leaf(1), Tiny.Leaf(1), Tiny.Leaf(2), Tiny.Leaf(2)};
        Tiny.Node(FPlane(1, 0, 0, 0), Portal, FSphere(FVector(0, 0, 0), 150), 1, 2, PortalSection);
        Tiny.Node(FPlane(0, 1, 0, 0), Floor, FSphere(FVector(-500, 0, 0), 600), 1, 1);
        Tiny.Node(FPlane(0, 1, 0, 0), Floor, FSphere(FVector(500, 0, 0), 600), 2, 2);
        Tiny.Children(0, 1, 2);
        Tiny.Leaves(1, L[0], L[1]);
        Tiny.Leaves(2, L[2], L[3]);
        Tiny.Masks();
        return Brush;
    }
    // A brush at the origin whose polygon list holds Polys.
    ABrush* PortalBrush(std::initializer_list<FPoly> Polys)
    {
        ABrush* Brush = F.Spawn<ABrush>();
        Brush->DrawScale = 1.0f;
        Brush->DrawScale3D = FVector(1, 1, 1);
        Brush->Brush = ConstructObject<UModel>(UModel::StaticClass());
        Brush->Brush->Polys = ConstructObject<UPolys>(UPolys::StaticClass());
        for (const FPoly& P : Polys)
            Brush->Brush->Polys->Element.AddItem(P);
        return Brush;
    }
    // The walk from Node: the level's actors filed under their leaves, the
    // view zone seen through the view frustum, the lights given.
    // The child views the last walk made (the pass ends them).
    void DeleteChildViews()
    {
        if (State)
            ReleaseChildViews(*State);
    }
    FRenderState& Walk(FLevelSceneNode& Node, std::initializer_list<FDynamicLight*> Lights = {})
    {
        DeleteChildViews();
        delete State;
        State = new FRenderState;
        FRenderState& S = *State;
        S.VisibleZones.ClearAll();
        S.SceneNode = &Node;
        S.RI = &F.RI;
        S.Level = F.Level;
        S.Model = Tiny.Model;
        S.ActorRecords = NewZeroed<FDynamicActor*>(GSceneMem, F.Level->Actors.Num());
        S.LeafActors = NewZeroed<TList<INT>*>(GSceneMem, Tiny.Model->Leaves.Num());
        for (INT i = 2; i < F.Level->Actors.Num(); i++)
            if (AActor* A = F.Level->Actors(i))
                for (INT Leaf : A->Leaves)
                    Push(S.LeafActors[Leaf], i);
        for (FDynamicLight* Light : Lights)
            Push(S.DynamicLights, Light);
        Push(S.ZoneList, Node.ViewZone);
        S.VisibleZones.Set(Node.ViewZone);
        Push(S.ZoneInfo(Node.ViewZone).Frustums, new (New<FConvexVolume>(GSceneMem)) FConvexVolume(Node.GetViewFrustum()));
        WalkBsp(S);
        return S;
    }
    std::vector<std::string> Queued(const FRenderState& S)
    {
        std::vector<std::string> Names;
        for (FDynamicActor* R : Items(S.OpaqueActors))
            Names.push_back(R->Actor->GetName());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // The nodes filed in section 0, in the order they came.
    std::vector<INT> Filed(const FRenderState& S)
    {
        const FBspDrawList* List = S.SectionDrawLists[0];
        return List ? std::vector<INT>(List->Nodes, List->Nodes + List->NumNodes) : std::vector<INT>();
    }
};
} // namespace

TEST_F(BspWalkTest, AZonePortalInViewOpensTheZoneBehindIt)
{
    PortalModel();
    Actor("Near", FVector(-200, 50, 0), {1});
    Actor("Through", FVector(300, 50, 0), {3});
    Actor("Aside", FVector(300, 900, 0), {3});
    Actor("Back", FVector(-800, 50, 0), {1});
    FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
    ASSERT_EQ(Node.ViewZone, 1);
    FRenderState& S = Walk(Node);
    EXPECT_EQ(Items(S.ZoneList), (std::vector<INT>{2, 1}));
    EXPECT_EQ(Items(S.ZoneInfo(2).Frustums).size(), 1u);
    EXPECT_EQ(Queued(S), (std::vector<std::string>{"Near", "Through"})) << "only what the portal lets through";
    EXPECT_EQ(Filed(S), (std::vector<INT>{1, 2})) << "the invisible portal is opened, not drawn";
    EXPECT_EQ(Items(S.UsedSections), (std::vector<INT>{0}));

    // Turned away, the portal is out of view: zone 2 stays unseen.
    FCameraSceneNode Away = F.Camera(FVector(-500, 10, 0), FRotator(0, 32768, 0));
    FRenderState& T = Walk(Away);
    EXPECT_EQ(Items(T.ZoneList), (std::vector<INT>{1}));
    EXPECT_EQ(Queued(T), (std::vector<std::string>{"Back"}));
    EXPECT_EQ(Filed(T), (std::vector<INT>{1}));
}

TEST_F(BspWalkTest, AVisiblePortalIsDrawnAndOpenedAndAClosedOneNeither)
{
    ABrush* Brush = PortalModel(PF_Portal, 0);
    Actor("Through", FVector(300, 50, 0), {3});
    FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
    FRenderState& S = Walk(Node);
    EXPECT_EQ(Filed(S), (std::vector<INT>{1, 0, 2}));
    EXPECT_EQ(Queued(S), (std::vector<std::string>{"Through"}));

    AActor* Door = F.Spawn<AActor>();
    Brush->PortalActor = Door;
    Door->bClosesPortal = 1;
    FRenderState& T = Walk(Node);
    EXPECT_EQ(Filed(T), (std::vector<INT>{1}));
    EXPECT_TRUE(Queued(T).empty());
}

TEST_F(BspWalkTest, APortalSurfaceIsOpenedOncePerPassAZoneListedOnce)
{
    // The portal split in two coplanar nodes of one surface, and a second
    // portal surface into the same zone.
    ABrush* Brush = PortalModel();
    const INT Piece = Tiny.Node(FPlane(1, 0, 0, 0), 0, FSphere(FVector(0, 0, 0), 150), 1, 2, INDEX_NONE);
    Tiny.Model->Nodes(0).iPlane = Piece;
    Tiny.Masks();
    FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
    EXPECT_EQ(Items(Walk(Node).ZoneInfo(2).Frustums).size(), 1u);

    Brush->Brush->Polys->Element.AddItem(FacingPlusX(FVector(0, 0, 40), 30));
    Tiny.Model->Nodes(Piece).iSurf = Tiny.Surf(PF_Portal | PF_Invisible, Brush);
    Tiny.Model->Surfs(Tiny.Model->Nodes(Piece).iSurf).iBrushPoly = 1;
    FRenderState& S = Walk(Node);
    EXPECT_EQ(Items(S.ZoneInfo(2).Frustums).size(), 2u);
    EXPECT_EQ(Items(S.ZoneList), (std::vector<INT>{2, 1}));
}

TEST_F(BspWalkTest, ANodeSeenFromBehindIsSkippedButItsCoplanarChainIsNot)
{
    // Two coplanar nodes at Y = 0: the first faces down, away from an eye
    // above it, the second up.
    const INT L0 = Tiny.Leaf(1), L1 = Tiny.Leaf(1);
    const INT Plain = Tiny.Surf(0), TwoSided = Tiny.Surf(PF_TwoSided);
    Tiny.Node(FPlane(0, -1, 0, 0), Plain, FSphere(FVector(100, 0, 0), 50), 1, 1);
    Tiny.Node(FPlane(0, 1, 0, 0), Plain, FSphere(FVector(100, 0, 0), 50), 1, 1);
    Tiny.Model->Nodes(0).iPlane = 1;
    Tiny.Leaves(0, L1, L0);
    Tiny.Masks();
    struct FCase
    {
        const char* What;
        INT Surf, ViewZone;
        std::vector<INT> Filed;
    } Cases[] = {
        {"culled", Plain, 1, {1}},
        {"two-sided", TwoSided, 1, {0, 1}},
        {"no zone culling", Plain, 0, {0, 1}},
    };
    for (const FCase& C : Cases)
    {
        Tiny.Model->Nodes(0).iSurf = C.Surf;
        FCameraSceneNode Node = F.Camera(FVector(0, 10, 0));
        Node.ViewZone = C.ViewZone;
        EXPECT_EQ(Filed(Walk(Node)), C.Filed) << C.What;
    }
}

TEST_F(BspWalkTest, SurfacesAreFiledByTheirKind)
{
    UTexture* Glass = ConstructObject<UTexture>(UTexture::StaticClass());
    Glass->bBlendedAlpha = 1;
    const INT L0 = Tiny.Leaf(1), L1 = Tiny.Leaf(1);
    Tiny.Node(FPlane(-1, 0, 0, -100), Tiny.Surf(0), FSphere(FVector(100, 0, 0), 50), 1, 1);
    Tiny.Leaves(0, L1, L0);
    Tiny.Masks();
    struct FCase
    {
        const char* What;
        DWORD Flags;
        UObject* Material;
        DWORD ShowFlags; // besides the BSP's
        UBOOL bFiled, bSorted;
    } Cases[] = {
        {"plain", 0, nullptr, 0, 1, 0},
        {"invisible", PF_Invisible, nullptr, 0, 1, 0},
        {"invisible, invisible surfaces shown", PF_Invisible, nullptr, SHOW_InvisibleSurfaces, 0, 0},
        {"sky without a sky zone", PF_FakeBackdrop, nullptr, SHOW_SkyZones, 1, 0},
        {"visible mirror", PF_Mirrored, nullptr, 0, 1, 0},
        {"invisible mirror", PF_Mirrored | PF_Invisible, nullptr, 0, 0, 0},
        {"sorted material", 0, Glass, 0, 0, 1},
        {"BSP not shown", 0, nullptr, 0, 0, 0},
    };
    const DWORD Shown = F.Viewer->ShowFlags;
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FBspSurf& Surf = Tiny.Model->Surfs(0);
        Surf.PolyFlags = C.Flags;
        Surf.Material = C.Material;
        F.Viewer->ShowFlags = (std::strcmp(C.What, "BSP not shown") ? Shown : Shown & ~SHOW_Bsp) | C.ShowFlags;
        FCameraSceneNode Node = F.Camera();
        FRenderState& S = Walk(Node);
        EXPECT_EQ(Filed(S).size(), C.bFiled ? 1u : 0u);
        EXPECT_EQ(Items(S.SortedItems), C.bSorted ? std::vector<INT>{-1} : std::vector<INT>());
    }
}

TEST_F(BspWalkTest, AnActorInSeveralLeavesIsQueuedOnceAndLightsGoWhereTheyReach)
{
    PortalModel();
    AActor* Wide = Actor("Wide", FVector(-50, 0, 0), {0, 1, 3});
    AActor* Sun = F.Spawn<AActor>();
    Sun->LightEffect = 20;
    FDynamicLight Directional(Sun), Lamp(F.Spawn<AActor>());
    Directional.Position = FVector(-1e5f, 0, 0);
    Directional.Radius = 1.0f;
    Lamp.Position = FVector(-300, 50, 0);
    Lamp.Radius = 100.0f;
    // A light actor permeating leaf 1.
    AActor* Permeating = F.Spawn<AActor>();
    FDynamicLight Kept(Permeating);
    Permeating->DynamicLight = &Kept;
    Permeating->bActorLight = 1;
    Tiny.Model->Lights.AddItem(Permeating);
    Tiny.Model->Lights.AddItem(nullptr);
    Tiny.Model->Leaves(1).iPermeating = 0;

    FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
    FRenderState& S = Walk(Node, {&Lamp, &Directional});
    Permeating->DynamicLight = nullptr;
    const std::vector<FDynamicActor*> Opaque = Items(S.OpaqueActors);
    ASSERT_EQ(Opaque.size(), 1u) << "queued once from its three leaves";
    EXPECT_EQ(Opaque[0]->Actor, Wide);
    const std::vector<FDynamicLight*> Expected[4] = {
        {&Lamp, &Directional}, {&Kept, &Lamp, &Directional}, {&Directional}, {&Directional}};
    for (INT Leaf = 0; Leaf < 4; Leaf++)
    {
        std::vector<FDynamicLight*> Got = Items(S.LeafLights[Leaf]);
        std::vector<FDynamicLight*> Want = Expected[Leaf];
        std::sort(Got.begin(), Got.end());
        std::sort(Want.begin(), Want.end());
        EXPECT_EQ(Got, Want) << "leaf " << Leaf;
    }
}

TEST_F(BspWalkTest, TranslucentItemsRunFromTheFarthest)
{
    // A translucent wall at X = 100 facing the eye at the origin; leaf 0
    // behind it, leaf 1 on the eye's side.
    UTexture* Glass = ConstructObject<UTexture>(UTexture::StaticClass());
    Glass->bBlendedAlpha = 1;
    const INT Behind = Tiny.Leaf(1), Before = Tiny.Leaf(1);
    Tiny.Node(FPlane(-1, 0, 0, -100), Tiny.Surf(0, nullptr, Glass), FSphere(FVector(100, 0, 0), 50), 1, 1);
    Tiny.Leaves(0, Behind, Before);
    Tiny.Masks();
    // Equally far: the later one met goes first. Sort-first actors gather
    // ahead of the farther ones, the latest met first. (A leaf's actors are
    // met newest first.)
    Actor("GlassNear", FVector(50, 0, 0), {Before});
    Actor("GlassLeft", FVector(50, 20, 0), {Before});
    Actor("GlassRight", FVector(50, -20, 0), {Before});
    Actor("GlassFar", FVector(200, 0, 0), {Behind});
    Actor("GlassFirst", FVector(150, 0, 0), {Behind})->bSortFirst = 1;
    Actor("GlassFirstToo", FVector(400, 0, 0), {Behind})->bSortFirst = 1;
    FCameraSceneNode Node = F.Camera();
    FRenderState& S = Walk(Node);
    std::vector<std::string> Order;
    for (INT Item : Items(S.SortedItems))
        Order.push_back(Item < 0 ? "wall " + std::to_string(-1 - Item) : S.ActorRecords[Item]->Actor->GetName());
    EXPECT_EQ(Order, (std::vector<std::string>{"GlassFirst", "GlassFirstToo", "GlassFar", "wall 0", "GlassLeft",
                                               "GlassRight", "GlassNear"}));
}

TEST_F(BspWalkTest, ADeepModelIsWalkedAndOneWithALoopEnds)
{
    // A chain of 3000 nodes, each the front child of the one before and
    // facing the eye, each with a leaf behind it.
    constexpr INT Depth = 3000;
    const INT Leaf = Tiny.Leaf(1);
    const INT Surf = Tiny.Surf(0);
    for (INT i = 0; i < Depth; i++)
    {
        Tiny.Node(FPlane(1, 0, 0, (FLOAT)i), Surf, FSphere(FVector((FLOAT)i, 0, 0), 1e6f), 1, 1);
        Tiny.Leaves(i, Leaf, INDEX_NONE);
        if (i)
            Tiny.Model->Nodes(i - 1).iFront = i;
    }
    Tiny.Masks(Depth - 1);
    for (INT i = 0; i < Depth; i++)
        Tiny.Model->Nodes(i).ZoneMask = Tiny.Model->Nodes(Depth - 1).ZoneMask;
    FCameraSceneNode Node = F.Camera(FVector(1e5f, 0, 0), FRotator(0, 32768, 0));
    Node.ViewZone = 0;
    const std::vector<INT> Walked = Filed(Walk(Node));
    ASSERT_EQ(Walked.size(), (size_t)Depth);
    EXPECT_EQ(Walked.front(), Depth - 1) << "the nearest first";
    EXPECT_EQ(Walked.back(), 0);

    // The last node's front child back at the second: the walk still ends,
    // listing no node more often than its section holds.
    Tiny.Model->Nodes(Depth - 1).iFront = 1;
    EXPECT_EQ(Filed(Walk(Node)).size(), (size_t)Depth);
}

TEST_F(BspWalkTest, IndicesOutsideTheModelLeaveTheirPartOut)
{
    Actor("Near", FVector(-200, 50, 0), {1});
    struct FCase
    {
        const char* What;
        void (*Break)(FBspNode&);
        std::vector<INT> Filed;
    } Cases[] = {
        {"child", [](FBspNode& N) { N.iBack = 12345; }, {1, 2}},
        {"leaf", [](FBspNode& N) { N.iLeaf[1] = 9999; }, {1, 2}},
        {"surface", [](FBspNode& N) { N.iSurf = -7; }, {2}},
        {"section", [](FBspNode& N) { N.iSection = 64; }, {2}},
        {"zone", [](FBspNode& N) { N.iZone[1] = 200; }, {2}},
        {"bound", [](FBspNode& N) { N.iRenderBound = 3; }, {2}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        Tiny = FTinyModel();
        F.Level->Model = Tiny.Model;
        PortalModel();
        C.Break(Tiny.Model->Nodes(1));
        FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
        Node.ViewZone = 1;
        EXPECT_EQ(Filed(Walk(Node)), C.Filed);
    }
}

TEST_F(BspWalkTest, AntiPortalsHideWhatLiesBehindThem)
{
    // An anti-portal surface at X = 200 facing the eye, 50 each way, with a
    // leaf on each side of it; actors behind it and beside it.
    ABrush* Brush = PortalBrush({FacingPlusX(FVector(200, 0, 0), 50)});
    const INT Behind = Tiny.Leaf(1), Before = Tiny.Leaf(1);
    Tiny.Node(FPlane(-1, 0, 0, -200), Tiny.Surf(PF_AntiPortal, Brush), FSphere(FVector(200, 0, 0), 80), 1, 1);
    Tiny.Leaves(0, Behind, Before);
    Tiny.Masks();
    Actor("Hidden", FVector(400, 10, 0), {Behind});
    Actor("Beside", FVector(400, 300, 0), {Behind});
    Actor("Near", FVector(100, 10, 0), {Before});
    FCameraSceneNode Node = F.Camera(FVector(0, 0, 0), FRotator(0, 0, 0));
    FRenderState& S = Walk(Node);
    EXPECT_EQ(Queued(S), (std::vector<std::string>{"Beside", "Near"}));
    EXPECT_EQ(Filed(S), (std::vector<INT>{0})) << "a visible anti-portal is drawn";
    EXPECT_EQ(Items(S.ZoneInfo(1).AntiPortals).size(), 1u);

    // Seen edge-on (the eye in its plane, in a view of the whole level) it
    // hides nothing, not the whole side of its plane.
    FCameraSceneNode EdgeOn = F.Camera(FVector(200, -300, 0), FRotator(0, 16384, 0));
    EdgeOn.ViewZone = 0;
    FRenderState& T = Walk(EdgeOn);
    EXPECT_EQ(Queued(T), (std::vector<std::string>{"Beside", "Hidden", "Near"}));
    EXPECT_EQ(T.ZoneInfo(0).AntiPortals, nullptr);
}

TEST_F(BspWalkTest, AnAntiPortalActorHidesWhatIsBehindItUnlessTheEyeIsInIt)
{
    // One plane at X = 300 between the leaf of the anti-portal actor (a
    // cube of half-side 50 at X = 200) and the leaf behind it.
    const INT Behind = Tiny.Leaf(1), Before = Tiny.Leaf(1);
    Tiny.Node(FPlane(-1, 0, 0, -300), Tiny.Surf(0), FSphere(FVector(300, 0, 0), 1e4f), 1, 1);
    Tiny.Leaves(0, Behind, Before);
    Tiny.Masks();
    AActor* Occluder = Actor("Occluder", FVector(200, 0, 0), {Before});
    Occluder->DrawType = DT_AntiPortal;
    Occluder->AntiPortal = ConvexCube(1);
    Occluder->DrawScale = 50.0f;
    Occluder->DrawScale3D = FVector(1, 1, 1);
    Actor("Hidden", FVector(500, 10, 0), {Behind});
    Actor("Beside", FVector(500, 0, 200), {Behind});
    FCameraSceneNode Node = F.Camera();
    FRenderState& S = Walk(Node);
    EXPECT_EQ(Queued(S), (std::vector<std::string>{"Beside"}));
    ASSERT_EQ(Items(S.SortedItems).size(), 1u) << "an anti-portal actor is queued in the sorted pass";
    EXPECT_STREQ(S.ActorRecords[Items(S.SortedItems)[0]]->Actor->GetName(), "Occluder");
    EXPECT_EQ(Items(S.ZoneInfo(1).AntiPortals).size(), 1u);

    // From inside its volume it hides nothing.
    FCameraSceneNode Inside = F.Camera(FVector(200, 0, 0));
    FRenderState& T = Walk(Inside);
    EXPECT_EQ(Queued(T), (std::vector<std::string>{"Beside", "Hidden"}));
    EXPECT_EQ(T.ZoneInfo(1).AntiPortals, nullptr);
}

TEST_F(BspWalkTest, SkyAndMirrorSurfacesOpenOneChildViewEach)
{
    // Two coplanar pieces of one surface facing the eye at the origin.
    const INT L0 = Tiny.Leaf(0), L1 = Tiny.Leaf(0);
    const INT Surf = Tiny.Surf(0);
    Tiny.Node(FPlane(-1, 0, 0, -100), Surf, FSphere(FVector(100, 0, 0), 50), 0, 0);
    Tiny.Node(FPlane(-1, 0, 0, -100), Surf, FSphere(FVector(100, 20, 0), 50), 0, 0);
    Tiny.Model->Nodes(0).iPlane = 1;
    Tiny.Leaves(0, L1, L0);
    Tiny.Masks();
    ASkyZoneInfo* Sky = F.Spawn<ASkyZoneInfo>(FVector(0, 0, 5000));
    Sky->Region.ZoneNumber = 2;
    F.Info->SkyZone = Sky;
    F.Viewer->ShowFlags |= SHOW_SkyZones;

    // The sky: one view of the sky zone for both pieces, neither filed.
    Tiny.Model->Surfs(Surf).PolyFlags = PF_FakeBackdrop;
    FCameraSceneNode Node = F.Camera();
    FRenderState* S = &Walk(Node);
    std::vector<FLevelSceneNode*> Children = Items(S->ChildNodes);
    ASSERT_EQ(Children.size(), 1u);
    ASSERT_NE(Children[0]->GetSkySceneNode(), nullptr);
    EXPECT_EQ(Children[0]->ViewZone, 2);
    EXPECT_EQ(Children[0]->Parent, &Node);
    EXPECT_TRUE(Filed(*S).empty());
    // Three views deep no further view is made: the sky surface is drawn.
    FLevelSceneNode Deep1(&Node, 0, FMatrix::Identity), Deep2(&Deep1, 0, FMatrix::Identity),
        Deep3(&Deep2, 0, FMatrix::Identity);
    S = &Walk(Deep3);
    EXPECT_EQ(S->ChildNodes, nullptr);
    EXPECT_EQ(Filed(*S).size(), 2u);

    // A mirror: one view for the surface, its stencil bit marking both
    // pieces, which are drawn as well; none once the viewport has no stencil
    // bit left.
    Tiny.Model->Surfs(Surf).PolyFlags = PF_Mirrored;
    F.Viewport->NextStencilBit = 4;
    S = &Walk(Node);
    Children = Items(S->ChildNodes);
    ASSERT_EQ(Children.size(), 1u);
    FMirrorSceneNode* Mirror = Children[0]->GetMirrorSceneNode();
    ASSERT_NE(Mirror, nullptr);
    EXPECT_EQ(Mirror->SurfIndex, Surf);
    EXPECT_EQ(Mirror->ViewZone, 0);
    EXPECT_EQ(Mirror->StencilBit, 4);
    EXPECT_LT(Mirror->Determinant * Node.Determinant, 0.0f);
    const std::vector<FBspStencilDrawList*> Marks = Items(S->StencilDrawLists);
    ASSERT_EQ(Marks.size(), 1u);
    EXPECT_EQ(Marks[0]->StencilMask, 4u);
    EXPECT_EQ(Filed(*S).size(), 2u);
    F.Viewport->NextStencilBit = 0;
    S = &Walk(Node);
    EXPECT_EQ(S->ChildNodes, nullptr);
    EXPECT_EQ(S->StencilDrawLists, nullptr);
    EXPECT_EQ(Filed(*S).size(), 2u);
}

TEST_F(BspWalkTest, AWarpZoneWithItsOtherSideIsSeenThroughItsView)
{
    PortalModel(PF_Portal | PF_Invisible, 0); // drawn only when no view opens
    AWarpZoneInfo* Here = F.Spawn<AWarpZoneInfo>(FVector(500, 0, 0));
    AWarpZoneInfo* There = F.Spawn<AWarpZoneInfo>(FVector(9000, 0, 0));
    There->Region.ZoneNumber = 1;
    Here->OtherSide = There;
    Here->OtherSideLevel = F.Level;
    for (AWarpZoneInfo* W : {Here, There})
        W->WarpCoords = FCoords(W->Location, FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
    Tiny.Model->Zones[2].ZoneActor = Here;
    FCameraSceneNode Node = F.Camera(FVector(-500, 10, 0));
    Node.ViewZone = 1;
    FRenderState* S = &Walk(Node);
    std::vector<FLevelSceneNode*> Children = Items(S->ChildNodes);
    ASSERT_EQ(Children.size(), 1u);
    FWarpZoneSceneNode* Warp = Children[0]->GetWarpZoneSceneNode();
    ASSERT_NE(Warp, nullptr);
    EXPECT_EQ(Warp->ViewZone, 1);
    EXPECT_EQ(Warp->InvisibleZone, 1);
    EXPECT_EQ(Filed(*S), (std::vector<INT>{1})) << "the portal is not drawn, nor the far zone";

    // Without room for another view the portal is drawn as it is.
    F.Viewport->NextStencilBit = 0;
    S = &Walk(Node);
    EXPECT_EQ(S->ChildNodes, nullptr);
    EXPECT_EQ(Filed(*S).size(), 2u);
}

TEST_F(BspWalkTest, AMirrorViewLeavesOutWhatLiesBehindItsMirror)
{
    // Three squares across X facing the eye at the origin, in front of,
    // across and behind a mirror in the plane X = 300 (the square in the
    // plane counts as behind).
    const INT Surf = Tiny.Surf(0);
    const FLOAT Xs[4][2] = {{100, 100}, {200, 400}, {300, 300}, {400, 500}};
    for (INT n = 0; n < 4; n++)
    {
        const INT iNode = Tiny.Node(FPlane(-1, 0, 0, -Xs[n][0]), Surf, FSphere(FVector(Xs[n][0], 0, 0), 5000), 0, 0);
        FBspNode& Node = Tiny.Model->Nodes(iNode);
        Node.iVertPool = Tiny.Model->Verts.Num();
        for (INT i = 0; i < 4; i++)
        {
            FVert V;
            const FLOAT Y = i < 2 ? -50.0f : 50.0f, Z = i == 1 || i == 2 ? 50.0f : -50.0f;
            V.pVertex = Tiny.Model->Points.AddItem(FVector(Xs[n][i & 1], Y, Z));
            Tiny.Model->Verts.AddItem(V);
        }
        if (n > 0)
            Tiny.Model->Nodes(n - 1).iFront = iNode;
    }
    Tiny.Leaves(3, Tiny.Leaf(0), Tiny.Leaf(0));
    Tiny.Masks();
    FCameraSceneNode Node = F.Camera();
    EXPECT_EQ(Filed(Walk(Node)).size(), 4u) << "the camera's view files all four";
    FMirrorSceneNode Mirror(&Node, FPlane(-1, 0, 0, -300), 0, Surf);
    Mirror.ClipRect = FScreenRect();
    std::vector<INT> Reflected = Filed(Walk(Mirror));
    std::sort(Reflected.begin(), Reflected.end());
    EXPECT_EQ(Reflected, (std::vector<INT>{0, 1}));
}

TEST_F(BspWalkTest, SkyViewsAreRenderedBeforeViewsBoundedByTheirMirrors)
{
    FCameraSceneNode Node = F.Camera();
    FRenderState& S = Walk(Node);
    const auto Make = [](auto* View) { return (FLevelSceneNode*)View; };
    // In scene memory, as the walk makes them: the render ends them there.
    FSkySceneNode* Sky = new (New<FSkySceneNode>(GSceneMem, 1, alignof(FSkySceneNode))) FSkySceneNode(&Node, 0);
    FMirrorSceneNode* Mirror = new (New<FMirrorSceneNode>(GSceneMem, 1, alignof(FMirrorSceneNode)))
        FMirrorSceneNode(&Node, FPlane(-1, 0, 0, -500), 0, 0);
    const FVector Square[4] = {FVector(500, -100, -50), FVector(500, 100, -50), FVector(500, 100, 150),
                               FVector(500, -100, 150)};
    Mirror->AddMirrorPolygon(Square, 4);
    // The mirror made last: at the head of the list.
    Push(S.ChildNodes, Make(Sky));
    Push(S.ChildNodes, Make(Mirror));
    F.RI.Reset();
    EXPECT_TRUE(RenderChildNodes(S));
    EXPECT_EQ(S.ChildNodes, nullptr);
    const std::vector<std::string>& Calls = F.RI.Done();
    const auto SkyEnd = std::find(Calls.begin(), Calls.end(), "Clear(0, (0, 0, 0, 255), 1, 1, 1, 0)");
    const auto MirrorStart = std::find_if(Calls.begin(), Calls.end(), [](const std::string& Call) {
        return Call.rfind("SetClipRect(", 0) == 0 && Call != "SetClipRect(-1, -1, 1, 1)";
    });
    ASSERT_NE(SkyEnd, Calls.end());
    ASSERT_NE(MirrorStart, Calls.end());
    EXPECT_LT(SkyEnd, MirrorStart);
}
