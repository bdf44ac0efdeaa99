// The collision octree: filing by the single-node and many-node rules,
// splits, the world cube's faces, removal, the five queries and a
// randomised comparison with the list hash that tests every actor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/XnAddr.h"
#include "physics/KScript.h"
#include "physics/XnOctree.h"
#include "tests/fixtures/CollisionHashList.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ThrowingError.h"

// The owner's collision cylinder, recording the actors it reports hit in
// the order the checks ran.
class URecordingCylinder : public UPrimitive
{
    DECLARE_ENGINE_CLASS(URecordingCylinder, UPrimitive, 0, OctreeTest)
public:
    std::vector<AActor*> Hits;
    INT Checks = 0;
    // Runs inside every check when set.
    std::function<void()> During;

    URecordingCylinder() {}
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD Flags) override
    {
        Checks++;
        if (During)
            During();
        const UBOOL Missed = UPrimitive::PointCheck(Result, Owner, Location, Extent, Flags);
        if (!Missed)
            Hits.push_back(Owner);
        return Missed;
    }
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD NodeFlags,
                    DWORD TraceFlags) override
    {
        Checks++;
        if (During)
            During();
        const UBOOL Missed = UPrimitive::LineCheck(Result, Owner, End, Start, Extent, NodeFlags, TraceFlags);
        if (!Missed)
            Hits.push_back(Owner);
        return Missed;
    }
};
IMPLEMENT_CLASS(URecordingCylinder)

namespace
{
const FVector NoExtent(0, 0, 0);
constexpr DWORD Flags = TRACE_Others;

std::vector<AActor*> ActorsOf(const FCheckResult* List)
{
    std::vector<AActor*> Result;
    for (; List; List = List->Next)
        Result.push_back(List->Actor);
    return Result;
}

// The lines logged.
struct FLines : FOutputDevice
{
    std::vector<std::string> Lines;
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

FOctreeNode* NodeAt(INT Address)
{
    return Addr32ToPtr<FOctreeNode>((DWORD)Address);
}

// A level whose actors collide as recorded cylinders, with an octree of the
// test's own beside the level's hash (the actors here are filed only in it).
struct FOctreeScene : FCollisionFixture
{
    URecordingCylinder* Cylinder;
    FCollisionOctree* Octree;
    std::vector<AActor*> Placed;

    FOctreeScene()
    {
        delete Engine->DefaultPrimitive;
        Cylinder = (URecordingCylinder*)UObject::StaticConstructObject(URecordingCylinder::StaticClass());
        Engine->DefaultPrimitive = Cylinder;
        Octree = new FCollisionOctree;
    }
    ~FOctreeScene() { delete Octree; }

    // An actor of the level with a cylinder of that radius and half height
    // (its collision box is one unit larger), not yet filed.
    AActor* Make(FVector Location, FLOAT Radius = 9.0f, FLOAT Height = 9.0f)
    {
        AActor* Actor = (AActor*)UObject::StaticConstructObject(ALevelTestActor::StaticClass(), Level->GetOuter());
        Actor->XLevel = Level;
        Actor->Level = Info;
        Actor->Location = Location;
        Actor->CollisionRadius = Radius;
        Actor->CollisionHeight = Height;
        Level->Actors.AddItem(Actor);
        Placed.push_back(Actor);
        return Actor;
    }
    AActor* Put(FVector Location, FLOAT Radius = 9.0f, FLOAT Height = 9.0f)
    {
        AActor* Actor = Make(Location, Radius, Height);
        Octree->AddActor(Actor);
        return Actor;
    }
    void Loading(UBOOL bLoading) { Info->bBegunPlay = !bLoading; }
};

// Every filed actor is listed exactly once in each node it names and in no
// other, the nodes naming it are those the filing rules give its box, and
// every listed actor names its node.
void ExpectFiledConsistently(FCollisionOctree& Octree, const std::vector<AActor*>& Actors)
{
    std::map<AActor*, std::multiset<INT>> Listed;
    std::function<void(FOctreeNode*)> Walk = [&](FOctreeNode* Node) {
        for (INT i = 0; i < Node->Actors.Num(); i++)
            Listed[Node->Actors(i)].insert((INT)PtrToAddr32(Node));
        if (Node->Children)
            for (INT i = 0; i < 8; i++)
                Walk(&Node->Children[i]);
    };
    Walk(Octree.RootNode);
    for (AActor* Actor : Actors)
    {
        std::multiset<INT> Named(Actor->OctreeNodes.begin(), Actor->OctreeNodes.end());
        EXPECT_EQ(Listed[Actor], Named) << Actor->GetName();
        EXPECT_EQ(std::set<INT>(Named.begin(), Named.end()).size(), Named.size()) << Actor->GetName();
        Listed.erase(Actor);
        if (!Actor->OctreeNodes.Num())
            continue;
        TArray<FOctreeNode*> Rule;
        FBox Box = Actor->HashBox;
        Octree.RootNode->FilterTest(&Box, !Actor->bHashSingleNode, &Rule, &RootNodeBox);
        EXPECT_TRUE(CompareArray(&Rule, &Actor->OctreeNodes)) << Actor->GetName();
        EXPECT_EQ(Rule.Num(), Actor->OctreeNodes.Num()) << Actor->GetName();
    }
    EXPECT_TRUE(Listed.empty());
}

// The slot of a virtual member in the vtable (Itanium C++ ABI: a pointer to
// a virtual member holds one plus its byte offset).
template <class F>
ptrdiff_t SlotOf(F Member)
{
    static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t));
    ptrdiff_t Words[2];
    memcpy(Words, &Member, sizeof(Words));
    return (Words[0] - 1) / (ptrdiff_t)sizeof(void*);
}
} // namespace

TEST(CollisionOctree, InterfaceSlotsInOrder)
{
    using B = FCollisionHashBase;
    // Slots 0 and 1 hold the destructor's two entries.
    EXPECT_EQ(SlotOf(&B::Tick), 2);
    EXPECT_EQ(SlotOf(&B::AddActor), 3);
    EXPECT_EQ(SlotOf(&B::RemoveActor), 4);
    EXPECT_EQ(SlotOf(&B::ActorLineCheck), 5);
    EXPECT_EQ(SlotOf(&B::ActorPointCheck), 6);
    EXPECT_EQ(SlotOf(&B::ActorRadiusCheck), 7);
    EXPECT_EQ(SlotOf(&B::ActorEncroachmentCheck), 8);
    EXPECT_EQ(SlotOf(&B::ActorOverlapCheck), 9);
    EXPECT_EQ(SlotOf(&B::CheckActorNotReferenced), 10);
    EXPECT_EQ(SlotOf(&B::CheckIsEmpty), 11);
    EXPECT_EQ(SlotOf(&B::CheckActorLocations), 12);
}

TEST(CollisionOctree, NodeBoxTests)
{
    const FPlane Cube(0, 0, 0, 256);
    INT List[8];
    struct FCase
    {
        FBox Box;
        INT Child;
        std::vector<INT> Children;
    } Cases[] = {
        {FBox(FVector(1, 1, 1), FVector(5, 5, 5)), 7, {7}},
        {FBox(FVector(-5, -5, -5), FVector(-1, -1, -1)), 0, {0}},
        // Min on the centre plane straddles; Max on it takes the - side.
        {FBox(FVector(0, 1, 1), FVector(5, 5, 5)), -1, {7}},
        {FBox(FVector(-5, 1, 1), FVector(0, 5, 5)), 3, {3}},
        {FBox(FVector(-5, -5, 1), FVector(5, 5, 5)), -1, {7, 5, 3, 1}},
        // Flat on a centre plane: no child for filing.
        {FBox(FVector(0, 1, 1), FVector(0, 5, 5)), 3, {}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FindChild(&Cube, &Case.Box), Case.Child);
        const INT Count = FindChildren(&Cube, &Case.Box, List);
        EXPECT_EQ(std::vector<INT>(List, List + Count), Case.Children);
    }
    // The queries reach both sides of a plane the box lies on or touches.
    const FBox Flat(FVector(0, 1, 1), FVector(0, 5, 5));
    EXPECT_EQ(FindTouchedChildren(&Cube, &Flat, List), 2);
    EXPECT_EQ(List[0], 7);
    EXPECT_EQ(List[1], 3);
    const FBox Covering(FVector(-256, -256, -256), FVector(256, 256, 256));
    EXPECT_TRUE(NodeIsInside(&Cube, &Covering));
    const FBox Short(FVector(-256, -256, -256), FVector(255.9f, 256, 256));
    EXPECT_FALSE(NodeIsInside(&Cube, &Short));
    // Touching counts for the slab test; the direction is never zero.
    const FVector Dir(10, 0.00001f, 0.00001f);
    const FVector Inv(0.1f, 100000.0f, 100000.0f);
    EXPECT_TRUE(LineBoxIntersect(FVector(15, 0, 0), FVector(5, 1, 1), NoExtent, Dir, Inv));
    EXPECT_FALSE(LineBoxIntersect(FVector(15.01f, 0, 0), FVector(5, 1, 1), NoExtent, Dir, Inv));
}

TEST(OctreeFiling, ThreeActorsLandInTheRootAndTheFourthSplitsIt)
{
    FOctreeScene F;
    FCollisionOctree& O = *F.Octree;
    EXPECT_EQ(O.QueryStamp, 0x1FFFFFFFu);
    EXPECT_EQ(O.RootNode->Children, nullptr);
    EXPECT_EQ(GOctreeBytesUsed, (INT)(sizeof(FCollisionOctree) + sizeof(FOctreeNode)));
    // In play: whatever their size, three stay in the root.
    AActor* CrossX = F.Put(FVector(0, 100, 100));
    AActor* Huge = F.Put(FVector(5000, 5000, 5000), 100000, 100000);
    AActor* CrossZ = F.Put(FVector(100, 100, 0));
    EXPECT_EQ(O.RootNode->Actors.Num(), 3);
    EXPECT_EQ(O.RootNode->Children, nullptr);
    AActor* Plus = F.Put(FVector(1000, 1000, 1000));
    ASSERT_NE(O.RootNode->Children, nullptr);
    EXPECT_EQ(GOctreeBytesUsed, (INT)(sizeof(FCollisionOctree) + 9 * sizeof(FOctreeNode)));
    EXPECT_EQ(std::vector<AActor*>(O.RootNode->Actors.begin(), O.RootNode->Actors.end()),
              (std::vector<AActor*>{CrossX, Huge, CrossZ}));
    ASSERT_EQ(Plus->OctreeNodes.Num(), 1);
    EXPECT_EQ(NodeAt(Plus->OctreeNodes(0)), &O.RootNode->Children[7]);
    EXPECT_TRUE(Plus->bHashSingleNode);
    EXPECT_EQ(Plus->HashLocation, FVector(1000, 1000, 1000));
    // Grown by 4.2 from the collision box (radius + 1).
    EXPECT_EQ(Plus->HashBox.Max.X, 1000.0f + 10.0f + 4.2f);
    EXPECT_EQ(Plus->HashBoxCenter, Plus->HashBox.Min + Plus->HashBoxExtent);
    ExpectFiledConsistently(O, F.Placed);
}

TEST(OctreeFiling, LeavesSplitDownToHalfSize128)
{
    FOctreeScene F;
    FCollisionOctree& O = *F.Octree;
    // Fourteen small actors at one spot far from every plane at multiples
    // of 256: the fourth splits every level down to the finest leaf.
    std::vector<AActor*> Actors;
    for (INT i = 0; i < 14; i++)
        Actors.push_back(F.Put(FVector(1000, 1000, 1000), 1, 1));
    FOctreeNode* Node = O.RootNode;
    FPlane Cube = RootNodeBox;
    INT Depth = 0;
    while (Node->Children)
    {
        const INT Child = FindChild(&Cube, &Actors[0]->HashBox);
        ASSERT_GE(Child, 0);
        EXPECT_EQ(Node->Actors.Num(), 0);
        const FLOAT H = Cube.W * 0.5f;
        Cube = FPlane(Cube.X + ((Child & 4) ? H : -H), Cube.Y + ((Child & 2) ? H : -H), Cube.Z + ((Child & 1) ? H : -H),
                      H);
        Node = &Node->Children[Child];
        Depth++;
    }
    EXPECT_EQ(Depth, 11);
    EXPECT_EQ(Cube.W, 128.0f);
    EXPECT_EQ(Node->Actors.Num(), 14);
    ExpectFiledConsistently(O, F.Placed);
}

TEST(OctreeFiling, TheWorldCubesFaceKeepsBoxesThatTouchIt)
{
    FOctreeScene F;
    // Collision box Max.X -262148.1875, grown -262143.984375: filed.
    AActor* Touching = F.Put(FVector(-262158.1875f, 0, 0));
    EXPECT_EQ(Touching->HashBox.Max.X, -262143.984375f);
    EXPECT_EQ(Touching->OctreeNodes.Num(), 1);
    // -262148.21875 grows to -262144.03125: outside, HashLocation kept,
    // taken out of where it was, logged once.
    AActor* Outside = F.Put(FVector(100, 0, 0));
    Outside->Location = FVector(-262158.21875f, 0, 0);
    FLines Log;
    FOutputDevice* const Saved = GLog;
    GLog = &Log;
    F.Octree->AddActor(Outside);
    F.Octree->AddActor(Outside);
    GLog = Saved;
    EXPECT_EQ(Outside->HashBox.Max.X, -262144.03125f);
    EXPECT_EQ(Outside->OctreeNodes.Num(), 0);
    EXPECT_EQ(Outside->HashLocation, FVector(100, 0, 0));
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_NE(Log.Lines[0].find(Outside->GetName()), std::string::npos);
    // Null and destroyed actors are ignored.
    F.Octree->AddActor(nullptr);
    F.Octree->RemoveActor(nullptr);
    AActor* Dying = F.Make(FVector(0, 0, 0));
    Dying->bPendingDelete = 1;
    F.Octree->AddActor(Dying);
    EXPECT_EQ(Dying->OctreeNodes.Num(), 0);
    ExpectFiledConsistently(*F.Octree, F.Placed);
}

TEST(OctreeFiling, LoadingFilesIntoEveryLeafOrTheCoveredNode)
{
    FOctreeScene F;
    FCollisionOctree& O = *F.Octree;
    F.Loading(1);
    // One actor in each of four octants splits the root; four in child 7's
    // sub-octants split child 7.
    const FLOAT Q = 65536.0f, E = 131072.0f;
    for (FVector At : {FVector(-Q, -Q, -Q), FVector(-Q, Q, -Q), FVector(Q, -Q, Q), FVector(Q, Q, Q)})
        F.Put(At);
    for (FVector At : {FVector(Q, Q, Q), FVector(E + Q, Q, Q), FVector(Q, E + Q, Q)})
        F.Put(At);
    ASSERT_NE(O.RootNode->Children, nullptr);
    ASSERT_NE(O.RootNode->Children[7].Children, nullptr);
    // A box covering child 7's whole cube is stored there, not below, and
    // in every other child it reaches.
    AActor* Cover = F.Put(FVector(131072, 131072, 131072), 131080, 131080);
    EXPECT_FALSE(Cover->bHashSingleNode);
    EXPECT_EQ(Cover->OctreeNodes.Num(), 8);
    EXPECT_EQ(NodeAt(Cover->OctreeNodes(0)), &O.RootNode->Children[7]);
    // One over two leaves is in both.
    AActor* Across = F.Put(FVector(-Q, 0, Q));
    ASSERT_EQ(Across->OctreeNodes.Num(), 2);
    EXPECT_EQ(NodeAt(Across->OctreeNodes(0)), &O.RootNode->Children[3]);
    EXPECT_EQ(NodeAt(Across->OctreeNodes(1)), &O.RootNode->Children[1]);
    ExpectFiledConsistently(O, F.Placed);
    // Added again in play, it is filed by the single-node rule: the root.
    F.Loading(0);
    O.AddActor(Across);
    EXPECT_TRUE(Across->bHashSingleNode);
    ASSERT_EQ(Across->OctreeNodes.Num(), 1);
    EXPECT_EQ(NodeAt(Across->OctreeNodes(0)), O.RootNode);
    ExpectFiledConsistently(O, F.Placed);
}

TEST(OctreeFiling, ReaddingRemovingAndDeleting)
{
    FOctreeScene F;
    F.Loading(1);
    std::mt19937 Random(7);
    std::uniform_real_distribution<FLOAT> Coord(-3000, 3000), Size(1, 600);
    for (INT i = 0; i < 60; i++)
        F.Put(FVector(Coord(Random), Coord(Random), Coord(Random)), Size(Random), Size(Random));
    ExpectFiledConsistently(*F.Octree, F.Placed);
    // Moves (remove and add), some during play; removals; a second removal.
    for (INT i = 0; i < 60; i++)
    {
        AActor* Actor = F.Placed[Random() % F.Placed.size()];
        F.Loading(i % 2);
        Actor->Location = FVector(Coord(Random), Coord(Random), Coord(Random));
        F.Octree->AddActor(Actor);
        if (i % 7 == 0)
        {
            F.Octree->RemoveActor(Actor);
            EXPECT_EQ(Actor->OctreeNodes.Num(), 0);
            F.Octree->RemoveActor(Actor);
        }
        ExpectFiledConsistently(*F.Octree, F.Placed);
    }
    // Deleting a non-empty octree leaves every actor out.
    delete F.Octree;
    F.Octree = nullptr;
    for (AActor* Actor : F.Placed)
        EXPECT_EQ(Actor->OctreeNodes.Num(), 0);
}

TEST(OctreeQueries, ANewOctreeExaminesActorsStampedByAnOldOne)
{
    FOctreeScene F;
    AActor* Actor = F.Put(FVector(0, 0, 0));
    FMemStackMark Mark(GMem);
    EXPECT_EQ(ActorsOf(F.Octree->ActorRadiusCheck(GMem, NoExtent, 50, 0)), std::vector<AActor*>{Actor});
    EXPECT_EQ(Actor->HashQueryStamp, 0x20000000u);
    // Collision off and on, as restoring a saved game does.
    delete F.Octree;
    F.Octree = new FCollisionOctree;
    F.Octree->AddActor(Actor);
    EXPECT_EQ(ActorsOf(F.Octree->ActorRadiusCheck(GMem, NoExtent, 50, 0)), std::vector<AActor*>{Actor});
}

TEST(OctreeQueries, NestedUseDuringAQueryIsFatal)
{
    FOctreeScene F;
    AActor* Actor = F.Put(FVector(0, 0, 0));
    FMemStackMark Mark(GMem);
    const std::vector<std::function<void()>> Nested = {
        [&] { F.Octree->ActorRadiusCheck(GMem, NoExtent, 50, 0); },
        [&] { F.Octree->AddActor(Actor); },
        [&] { F.Octree->RemoveActor(Actor); },
    };
    for (const auto& Inner : Nested)
    {
        F.Cylinder->During = Inner;
        EXPECT_NE(FatalMessage([&] { F.Octree->ActorLineCheck(GMem, FVector(0, 0, 100), FVector(0, 0, -100), NoExtent,
                                                              Flags, 0, nullptr); }),
                  "");
        F.Cylinder->During = nullptr;
        // The octree is usable again and the actor still filed.
        EXPECT_EQ(ActorsOf(F.Octree->ActorPointCheck(GMem, NoExtent, NoExtent, Flags, 0, 0, nullptr)),
                  std::vector<AActor*>{Actor});
    }
}

TEST(OctreeQueries, LineHitsComeNewestFirstAndTheNearestAlone)
{
    FOctreeScene F;
    // Three straddlers filed in play stay in the root; a near actor filed
    // while loading splits it and lands in the leaves it crosses: the far
    // root actor is found before the near one.
    AActor* Far = F.Put(FVector(300, 0, 0));
    F.Put(FVector(0, 5000, 0));
    F.Put(FVector(0, -5000, 0));
    F.Loading(1);
    AActor* Near = F.Put(FVector(100, 0, 0), 19, 19);
    ASSERT_EQ(NodeAt(Far->OctreeNodes(0)), F.Octree->RootNode);
    ASSERT_EQ(Near->OctreeNodes.Num(), 4);
    FMemStackMark Mark(GMem);
    // Along the x axis: y and z of the direction are replaced, the line still
    // finds the actors filed across the axis.
    const FVector Start(0, 0, 0), End(500, 0, 0);
    F.Cylinder->Hits.clear();
    FCheckResult* All = F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Flags, 0, nullptr);
    EXPECT_EQ(F.Cylinder->Hits, (std::vector<AActor*>{Far, Near}));
    EXPECT_EQ(ActorsOf(All), (std::vector<AActor*>{Near, Far}));
    for (const FVector Extent : {NoExtent, FVector(5, 5, 5)})
    {
        FCheckResult* Nearest =
            F.Octree->ActorLineCheck(GMem, End, Start, Extent, Flags | TRACE_SingleResult, 0, nullptr);
        ASSERT_NE(Nearest, nullptr);
        EXPECT_EQ(Nearest->Actor, Near);
        EXPECT_EQ(Nearest->Next, nullptr);
    }
    // The source and its owner chain never come back; what it owns can.
    AActor* Source = F.Make(FVector(0, 0, 0));
    Far->Owner = Near;
    Near->Owner = Source;
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Flags, 0, Far)), std::vector<AActor*>{});
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Flags, 0, Near)), std::vector<AActor*>{Far});
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Flags, 0, Source)),
              (std::vector<AActor*>{Near, Far}));
}

TEST(OctreeQueries, StopAtFirstHitEndsASweepButOnlyTheNodeOfALine)
{
    FOctreeScene F;
    // Three straddlers in the root; one leaf actor in child 3, two in 7.
    F.Put(FVector(0, 0, 100));
    F.Put(FVector(0, 100, 0));
    F.Put(FVector(0, 8000, 0));
    AActor* Leaf7 = F.Put(FVector(200, 200, 200));
    AActor* Leaf7b = F.Put(FVector(300, 200, 200));
    AActor* Leaf3 = F.Put(FVector(-200, 200, 200));
    ASSERT_EQ(NodeAt(Leaf7->OctreeNodes(0)), &F.Octree->RootNode->Children[7]);
    ASSERT_EQ(NodeAt(Leaf7b->OctreeNodes(0)), &F.Octree->RootNode->Children[7]);
    ASSERT_EQ(NodeAt(Leaf3->OctreeNodes(0)), &F.Octree->RootNode->Children[3]);
    FMemStackMark Mark(GMem);
    const FVector Start(-400, 200, 200), End(400, 200, 200);
    const DWORD Stop = Flags | TRACE_StopAtFirstHit;
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Flags, 0, nullptr)),
              (std::vector<AActor*>{Leaf7b, Leaf7, Leaf3}));
    // NoExtent extent: a hit ends the work of its node; the next node is walked.
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, NoExtent, Stop, 0, nullptr)),
              (std::vector<AActor*>{Leaf7, Leaf3}));
    // Swept: the first hit ends the walk (child 7 is visited first).
    EXPECT_EQ(ActorsOf(F.Octree->ActorLineCheck(GMem, End, Start, FVector(2, 2, 2), Stop, 0, nullptr)),
              std::vector<AActor*>{Leaf7});
}

TEST(OctreeQueries, PointChecks)
{
    FOctreeScene F;
    F.Loading(1);
    for (FVector At : {FVector(-5000, -5000, -5000), FVector(5000, 5000, 5000), FVector(-5000, 5000, 5000),
                       FVector(5000, -5000, -5000)})
        F.Put(At);
    // Across x = 0: filed in children 3 and 7, not in the root.
    AActor* Across = F.Put(FVector(0, 100, 100), 20, 20);
    ASSERT_EQ(Across->OctreeNodes.Num(), 2);
    FMemStackMark Mark(GMem);
    // A point flat on the plane still reaches both sides.
    EXPECT_EQ(ActorsOf(F.Octree->ActorPointCheck(GMem, FVector(0, 100, 100), NoExtent, Flags, 0, 0, nullptr)),
              std::vector<AActor*>{Across});
    // Single result: at most one hit per node; a sibling's can follow.
    AActor* Twin = F.Put(FVector(5010, 5000, 5000));
    AActor* Other = F.Put(FVector(-4990, 5000, 5000));
    (void)Twin;
    (void)Other;
    FCheckResult* Hits = F.Octree->ActorPointCheck(GMem, FVector(10, 5000, 5000), FVector(5010, 30, 30), Flags, 0, 1,
                                                   nullptr);
    std::vector<AActor*> Found = ActorsOf(Hits);
    std::set<INT> Nodes;
    for (AActor* Actor : Found)
        Nodes.insert(Actor->OctreeNodes(0));
    EXPECT_EQ(Found.size(), 2u);
    EXPECT_EQ(Nodes.size(), 2u);
    // The extra node flags are never passed on, the hit record is whole.
    FCheckResult* One = F.Octree->ActorPointCheck(GMem, FVector(0, 100, 100), NoExtent, Flags, 0x1234, 0, nullptr);
    ASSERT_NE(One, nullptr);
    EXPECT_EQ(One->Actor, Across);
}

TEST(OctreeQueries, RadiusOverlapAndEncroachment)
{
    FOctreeScene F;
    AActor* Centre = F.Put(FVector(0, 0, 0));
    ASSERT_EQ(Centre->HashBox.Min + Centre->HashBox.Max, NoExtent);
    FMemStackMark Mark(GMem);
    // Strictly within the radius of the filed box's centre.
    EXPECT_EQ(ActorsOf(F.Octree->ActorRadiusCheck(GMem, FVector(99.9f, 0, 0), 100, 0)),
              std::vector<AActor*>{Centre});
    EXPECT_EQ(ActorsOf(F.Octree->ActorRadiusCheck(GMem, FVector(100, 0, 0), 100, 0)), std::vector<AActor*>{});

    // Overlap: touching counts, the excluded actor never, Karma-only keeps
    // the Karma blockers with parameters.
    AActor* Karma = F.Put(FVector(300, 0, 0));
    Karma->bBlockKarma = 1;
    Karma->KarmaParams = (UKarmaParamsCollision*)UObject::StaticConstructObject(UKarmaParamsCollision::StaticClass());
    AActor* NoParams = F.Put(FVector(-300, 0, 0));
    NoParams->bBlockKarma = 1;
    FBox Touch(FVector(Centre->HashBox.Max.X, -1, -1), FVector(50, 1, 1));
    EXPECT_EQ(ActorsOf(F.Octree->ActorOverlapCheck(GMem, nullptr, &Touch, 0)), std::vector<AActor*>{Centre});
    EXPECT_EQ(ActorsOf(F.Octree->ActorOverlapCheck(GMem, Centre, &Touch, 0)), std::vector<AActor*>{});
    FBox All(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000));
    EXPECT_EQ(ActorsOf(F.Octree->ActorOverlapCheck(GMem, nullptr, &All, 1)), std::vector<AActor*>{Karma});
    FBox Invalid(0);
    EXPECT_EQ(F.Octree->ActorOverlapCheck(GMem, nullptr, &Invalid, 0), nullptr);

    // Encroachment: tested where the actor would be, put back bit for bit;
    // never itself nor what it is joined to.
    AActor* Mover = F.Put(FVector(0.1f, 0.2f, 0.3f));
    Mover->Rotation = FRotator(1, 2, 3);
    AActor* Rider = F.Put(FVector(300, 20, 0));
    Rider->Base = Mover;
    FCheckResult* Hits =
        F.Octree->ActorEncroachmentCheck(GMem, Mover, FVector(300, 0, 0), FRotator(7, 8, 9), TRACE_AllColliding, 0);
    EXPECT_EQ(ActorsOf(Hits), std::vector<AActor*>{Karma});
    ASSERT_NE(Hits, nullptr);
    EXPECT_EQ(Hits->Primitive, nullptr);
    const FVector Was(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(memcmp(&Mover->Location, &Was, 3 * sizeof(FLOAT)), 0);
    EXPECT_EQ(Mover->Rotation, FRotator(1, 2, 3));
    delete Karma->KarmaParams;
    Karma->KarmaParams = nullptr;
}

// Random actors filed while loading and in play, moved, removed, collision
// off and on; every query's answer checked against the list hash.
TEST(OctreeQueries, AgreeWithTheListHash)
{
    FOctreeScene F;
    FCollisionHashList Oracle;
    std::mt19937 Random(51);
    auto Pick = [&](FLOAT Range) {
        // Often on the centre planes (multiples of 256 and 0).
        switch (Random() % 4)
        {
        case 0:
            return 0.0f;
        case 1:
            return 256.0f * (FLOAT)((INT)(Random() % 9) - 4);
        default:
            return std::uniform_real_distribution<FLOAT>(-Range, Range)(Random);
        }
    };
    auto RandomPoint = [&](FLOAT Range) { return FVector(Pick(Range), Pick(Range), Pick(Range)); };
    auto File = [&](AActor* Actor) {
        F.Octree->AddActor(Actor);
        Oracle.AddActor(Actor);
    };
    F.Loading(1);
    for (INT i = 0; i < 150; i++)
    {
        const FLOAT Radius = (Random() % 3 == 0) ? 0.0f : std::uniform_real_distribution<FLOAT>(1, 300)(Random);
        AActor* Actor = F.Make(RandomPoint(1500), Radius, std::uniform_real_distribution<FLOAT>(0, 300)(Random));
        Actor->bWorldGeometry = Random() % 10 == 0;
        if (i % 13 == 0)
            Actor->Owner = F.Placed[Random() % F.Placed.size()];
        File(Actor);
    }
    F.Loading(0);

    INT Checked = 0;
    auto Compare = [&](FCheckResult* Got, FCheckResult* Want, const char* What, INT Round, UBOOL bFields) {
        std::vector<FCheckResult*> G, W;
        for (; Got; Got = Got->Next)
            G.push_back(Got);
        for (; Want; Want = Want->Next)
            W.push_back(Want);
        auto ByActor = [](FCheckResult* A, FCheckResult* B) { return A->Actor < B->Actor; };
        std::sort(G.begin(), G.end(), ByActor);
        std::sort(W.begin(), W.end(), ByActor);
        ASSERT_EQ(G.size(), W.size()) << What << " round " << Round;
        for (size_t i = 0; i < G.size(); i++)
        {
            EXPECT_EQ(G[i]->Actor, W[i]->Actor) << What << " round " << Round;
            if (bFields)
            {
                EXPECT_EQ(G[i]->Time, W[i]->Time);
                EXPECT_EQ(G[i]->Location, W[i]->Location);
                EXPECT_EQ(G[i]->Normal, W[i]->Normal);
                EXPECT_EQ(G[i]->Primitive, W[i]->Primitive);
                EXPECT_EQ(G[i]->Item, W[i]->Item);
            }
        }
        Checked += (INT)G.size();
    };

    for (INT Round = 0; Round < 400; Round++)
    {
        FMemStackMark Mark(GMem);
        // Change the scene now and then.
        if (Round % 5 == 0)
        {
            AActor* Actor = F.Placed[Random() % F.Placed.size()];
            switch (Random() % 4)
            {
            case 0:
                F.Octree->RemoveActor(Actor);
                Oracle.RemoveActor(Actor);
                break;
            default:
                Actor->Location = RandomPoint(1500);
                File(Actor);
                break;
            }
        }
        if (Round == 200)
        {
            // Collision off and on while restoring: every actor refiled by
            // the many-node rule.
            delete F.Octree;
            F.Octree = new FCollisionOctree;
            F.Loading(1);
            for (const auto& Member : Oracle.Members)
                F.Octree->AddActor(Member.Actor);
            F.Loading(0);
        }

        // Lines: starts inside actors, along axes, zero extent components.
        FVector Start = RandomPoint(1800);
        if (Random() % 4 == 0)
            Start = F.Placed[Random() % F.Placed.size()]->Location;
        FVector End = Start;
        const INT Along = Random() % 4;
        for (INT Axis = 0; Axis < 3; Axis++)
            if (Along == 3 || Along == Axis)
                (Axis == 0 ? End.X : Axis == 1 ? End.Y : End.Z) += Pick(2000);
        FVector Extent = NoExtent;
        if (Random() % 2)
            Extent = FVector(Random() % 3 ? 0.0f : 20.0f, Random() % 3 ? 20.0f : 0.0f, (FLOAT)(Random() % 40));
        AActor* Source = Random() % 3 == 0 ? F.Placed[Random() % F.Placed.size()] : nullptr;
        const UBOOL bZero = Extent == NoExtent;

        F.Cylinder->Hits.clear();
        FCheckResult* Got = F.Octree->ActorLineCheck(GMem, End, Start, Extent, Flags, 0, Source);
        // Newest first: the reverse of the order the primitive saw.
        std::vector<AActor*> Seen = F.Cylinder->Hits;
        std::reverse(Seen.begin(), Seen.end());
        EXPECT_EQ(ActorsOf(Got), Seen) << "line order round " << Round;
        FCheckResult* Want = Oracle.ActorLineCheck(GMem, End, Start, Extent, Flags, 0, Source);
        Compare(Got, Want, "line", Round, 1);

        // Nearest only: one hit of the smallest time.
        FCheckResult* Nearest = F.Octree->ActorLineCheck(GMem, End, Start, Extent, Flags | TRACE_SingleResult, 0, Source);
        if (!Want)
            EXPECT_EQ(Nearest, nullptr);
        else
        {
            ASSERT_NE(Nearest, nullptr);
            EXPECT_EQ(Nearest->Next, nullptr);
            FLOAT Best = 1.0f;
            std::vector<AActor*> Ties;
            for (FCheckResult* Hit = Want; Hit; Hit = Hit->Next)
                Best = std::min(Best, Hit->Time);
            for (FCheckResult* Hit = Want; Hit; Hit = Hit->Next)
                if (Hit->Time == Best)
                    Ties.push_back(Hit->Actor);
            EXPECT_EQ(Nearest->Time, Best) << "round " << Round;
            // Ties: the first found for a line, the last for a sweep.
            std::vector<AActor*> Order = F.Cylinder->Hits;
            std::vector<AActor*> TiedInOrder;
            for (AActor* A : Order)
                if (std::find(Ties.begin(), Ties.end(), A) != Ties.end())
                    TiedInOrder.push_back(A);
            ASSERT_FALSE(TiedInOrder.empty());
            EXPECT_EQ(Nearest->Actor, bZero ? TiedInOrder.front() : TiedInOrder.back()) << "round " << Round;
        }
        // Stop at first hit: some of the hits, none only when there are none.
        std::vector<AActor*> Stopped = ActorsOf(
            F.Octree->ActorLineCheck(GMem, End, Start, Extent, Flags | TRACE_StopAtFirstHit, 0, Source));
        std::vector<AActor*> All = ActorsOf(Want);
        EXPECT_EQ(Stopped.empty(), All.empty());
        for (AActor* A : Stopped)
            EXPECT_NE(std::find(All.begin(), All.end(), A), All.end());

        // Points and boxes.
        const FVector Location = Random() % 3 == 0 ? F.Placed[Random() % F.Placed.size()]->Location : RandomPoint(1600);
        const FVector Box(Random() % 2 ? 0.0f : 30.0f, Random() % 2 ? 0.0f : 30.0f, (FLOAT)(Random() % 50));
        F.Cylinder->Hits.clear();
        Got = F.Octree->ActorPointCheck(GMem, Location, Box, Flags, 0, 0, Source);
        Seen = F.Cylinder->Hits;
        std::reverse(Seen.begin(), Seen.end());
        EXPECT_EQ(ActorsOf(Got), Seen);
        Want = Oracle.ActorPointCheck(GMem, Location, Box, Flags, 0, 0, Source);
        Compare(Got, Want, "point", Round, 1);
        std::vector<AActor*> Single = ActorsOf(F.Octree->ActorPointCheck(GMem, Location, Box, Flags, 0, 1, Source));
        All = ActorsOf(Want);
        EXPECT_EQ(Single.empty(), All.empty());
        for (AActor* A : Single)
            EXPECT_NE(std::find(All.begin(), All.end(), A), All.end());

        // Radius, overlap, encroachment: the same actors, once each.
        const FLOAT Radius = Random() % 4 == 0 ? 0.0f : (FLOAT)(Random() % 800);
        Compare(F.Octree->ActorRadiusCheck(GMem, Location, Radius, 0), Oracle.ActorRadiusCheck(GMem, Location, Radius, 0),
                "radius", Round, 0);
        FBox Region(Location, Location + FVector(Pick(300), 0, Pick(300)));
        Region.Min = FVector(std::min(Region.Min.X, Region.Max.X), Location.Y, std::min(Region.Min.Z, Region.Max.Z));
        Region.Max = FVector(std::max(Location.X, Region.Max.X), Location.Y, std::max(Location.Z, Region.Max.Z));
        Compare(F.Octree->ActorOverlapCheck(GMem, Source, &Region, 0), Oracle.ActorOverlapCheck(GMem, Source, &Region, 0),
                "overlap", Round, 0);
        AActor* Mover = F.Placed[Random() % F.Placed.size()];
        const FVector Before = Mover->Location;
        Compare(F.Octree->ActorEncroachmentCheck(GMem, Mover, Location, FRotator(0, 0, 0), TRACE_AllColliding, 0),
                Oracle.ActorEncroachmentCheck(GMem, Mover, Location, FRotator(0, 0, 0), TRACE_AllColliding, 0),
                "encroachment", Round, 1);
        EXPECT_EQ(Mover->Location, Before);
    }
    // The comparison saw many hits.
    EXPECT_GT(Checked, 2000);
    ExpectFiledConsistently(*F.Octree, F.Placed);
}
