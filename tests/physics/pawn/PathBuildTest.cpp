// Path building: the paths a point records (measured, forced, proscribed,
// ladder, door and warp-zone paths), the map-check reports, pruning, the
// review of points reachable from all, ladders' and doors' set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PhysicsTestPawn.h"
#include "physics/XnMover.h"
#include "tests/fixtures/BuilderRooms.h"
#include "tools/PathBuilder.h"

namespace
{
// Keeps the map-check reports as "Type Actor: Message" while it is GWarn.
class FMapCheckLines : public FFeedbackContext
{
public:
    std::vector<std::string> Lines;
    // The destructor hands this back to GWarn, so objects of this class must go in the reverse
    // order of their making. Two at once in a test are fine as long as the inner one dies first.
    FFeedbackContext* Old;
    FMapCheckLines() : Old(GWarn) { GWarn = this; }
    ~FMapCheckLines() override { GWarn = Old; }
    // The actor arrives as a bare pointer and is read as a UObject, so the caller must pass a
    // pointer to one. The type number leads the line, which lets a test check it together with the
    // message.
    void MapCheck_Add(int Type, void* Actor, const char* Message) override
    {
        Lines.push_back(std::to_string(Type) + " " + ((UObject*)Actor)->GetName() + ": " + Message);
    }
    void Serialize(const char*, EName) override {}
    int YesNof(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, int) override {}
    void EndSlowTask() override {}
    int StatusUpdatef(int, int, const char*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
};

// The walking level with a floor wide enough for 1200-unit paths, a scout,
// and points placed on it.
struct FPathFixture : FWalkFixture
{
    AScout* Scout;
    // As a member it is in place before the constructor's body runs, so reports raised while the
    // level is being filled are kept too. It gives GWarn back before the base fixture is torn
    // down.
    FMapCheckLines Reports;

    FPathFixture()
    {
        // A static local is set up once per process, so the events are added to these classes a
        // single time however many fixtures the tests make.
        static const UBOOL Ready = [] {
            for (UClass* Class : {AScout::StaticClass(), ADoor::StaticClass(), AWarpZoneMarker::StaticClass(),
                                  APlayerStart::StaticClass(), ALadderVolume::StaticClass(),
                                  AWarpZoneInfo::StaticClass()})
                AddLevelEvents(Class);
            return 1;
        }();
        (void)Ready;
        Planes->AddBox(FBox(FVector(-3000, -3000, -100), FVector(3000, 3000, 0)));
        Scout = Spawn<AScout>(FVector(-2000, -2000, 100));
        Enter(Scout);
    }
    // Places a point directly in the level. Tests pass a name when ForcedPaths, ProscribedPaths or
    // an expected report has to refer to the point.
    template <class T = APathNode>
    T* Point(FVector Location, const char* Name = nullptr)
    {
        T* Nav = (T*)Level->SpawnActor(T::StaticClass(), Name ? FName(Name) : NAME_None, Location, FRotator(0, 0, 0));
        // The height counts from the centre, so a point placed at Z 100 has its bottom on the
        // floor at Z 0.
        Nav->CollisionHeight = 100.0f;
        // A point in zone 0 is reported as imbedded in level geometry, and one without a base is
        // reported unless bNoBaseRequired is set. Both are settled here so that only tests that
        // undo them see those reports.
        Nav->Region.ZoneNumber = 1;
        Nav->bNoBaseRequired = 1;
        return Nav;
    }
    // Links the points as the level's chain, in order.
    void Chain(std::initializer_list<ANavigationPoint*> Points)
    {
        // Link is the pointer to fill next: first the list's head, then the next-pointer of each
        // point just linked. The null written last ends the chain, and cuts off whatever the last
        // point led to before.
        ANavigationPoint** Link = &Info->NavigationPointList;
        for (ANavigationPoint* Nav : Points)
        {
            *Link = Nav;
            Link = &Nav->NextNavigationPoint;
        }
        *Link = nullptr;
    }
};

// Records a path by hand, without the scout measuring anything, so Distance need not match where
// the points stand. The path goes into Start's list alone; a way back takes a second call.
UReachSpec* Path(ANavigationPoint* Start, ANavigationPoint* End, INT Distance, DWORD Flags = REACH_Walk)
{
    UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
    Spec->Init();
    Spec->Start = Start;
    Spec->End = End;
    Spec->Distance = Distance;
    Spec->CollisionRadius = 40;
    Spec->CollisionHeight = 85;
    Spec->ReachFlags = Flags;
    Start->ReachSpecs.AddItem(Spec);
    return Spec;
}

// Gives for example "Ahead 40/85 flags 1 dist 300": the end point, radius/height, the flags as one
// decimal sum and the length. The start is left out because the list a path stands in already
// tells it.
std::string Describe(const UReachSpec* S)
{
    return std::string(S->End->GetName()) + " " + std::to_string(S->CollisionRadius) + "/" +
           std::to_string(S->CollisionHeight) + " flags " + std::to_string(S->ReachFlags) + " dist " +
           std::to_string(S->Distance) + (S->bForced ? " forced" : "");
}

// Keeps the order of the list, so comparing a whole result also checks the order in which the
// paths were recorded.
std::vector<std::string> PathsOf(const ANavigationPoint* Nav)
{
    std::vector<std::string> Result;
    for (const UReachSpec* S : Nav->ReachSpecs)
        Result.push_back(Describe(S));
    return Result;
}
} // namespace

TEST(PathBuilding, RangeAndDirectionDecideWhatIsMeasured)
{
    // Exactly 1200 units away is measured (the scout is sent out); farther
    // is not, nor proscribed.
    for (const FLOAT Distance : {1200.0f, 1200.01f})
    {
        FPathFixture F;
        APathNode* P = F.Point(FVector(0, 0, 100), "P");
        APathNode* N = F.Point(FVector(0, -Distance, 100), "N");
        // The 0 asks for every pair to be considered, whatever its points' bPathsDirty says; with
        // 1 a pair whose points are both unchanged is passed over.
        P->addReachSpecs(F.Scout, 0);
        // A jump speed of 420 is the mark that measuring leaves on the scout. It shows whether the
        // pair was tried at all, apart from what came of it: set at 1200, not at 1200.01.
        EXPECT_EQ(F.Scout->JumpSpeed == 420.0f, Distance == 1200.0f) << Distance;
        // Out of range the answer is 1 even though no name stands in ProscribedPaths, so a 1 does
        // not by itself mean that a rule forbids the path.
        EXPECT_EQ(P->ProscribedPathTo(N), Distance == 1200.0f ? 0 : 1);
        EXPECT_TRUE(P->bPathsDirty);
    }

    // Facing +X only: behind and square to the facing (dot 0) get nothing,
    // and a forced name is forced whatever the range or direction.
    FPathFixture G;
    APathNode* Q = G.Point(FVector(0, 0, 100), "Q");
    // Points are spawned with a zero rotation, which faces +X. Ahead gives a positive dot product
    // with that direction, Square gives 0 and Behind a negative one; only the positive one is
    // measured.
    Q->bForwardPathsOnly = 1;
    G.Point(FVector(-300, 0, 100), "Behind");
    G.Point(FVector(0, 300, 100), "Square");
    G.Point(FVector(300, 0, 100), "Ahead");
    G.Point(FVector(-2000, 0, 100), "FarBehind");
    // FarBehind is behind Q and 2000 away, past the 1200 limit, so nothing but its name can bring
    // it a path. Slot 2 is used while this test fills neither 0 nor 1, so the lookup may not stop
    // at an unfilled slot.
    Q->ForcedPaths[2] = FName("FarBehind");
    Q->addReachSpecs(G.Scout, 0);
    const std::vector<std::string> Expected = {"Ahead 40/85 flags 1 dist 300",
                                               "FarBehind 40/85 flags 256 dist 2000 forced"};
    EXPECT_EQ(PathsOf(Q), Expected);
}

TEST(PathBuilding, ProscribedBeatsForcedAndNoAutoPathsKeepsOnlyRulePaths)
{
    FPathFixture F;
    APathNode* P = F.Point(FVector(0, 0, 100), "P");
    F.Point(FVector(300, 0, 100), "Both");
    F.Point(FVector(0, 300, 100), "Measured");
    F.Point(FVector(-300, 0, 100), "Forced");
    F.Point(FVector(0, -300, 100), "Proscribed");
    // Both stands in the two lists at once, and the proscribed entry wins: its path has flags 128
    // and no forced mark.
    P->ProscribedPaths[0] = FName("Both");
    P->ForcedPaths[0] = FName("Both");
    P->ProscribedPaths[3] = FName("Proscribed");
    P->ForcedPaths[1] = FName("Forced");
    // Measured is only 300 away and would get a path otherwise; with this set, only the points
    // named in a list get one.
    P->bNoAutoPaths = 1;
    P->addReachSpecs(F.Scout, 0);
    // A proscribed path is recorded as a path of size 0/0 and length 0, not left out. The order is
    // that in which the points were spawned, not that of the slots.
    const std::vector<std::string> Expected = {"Both 0/0 flags 128 dist 0", "Forced 40/85 flags 256 dist 300 forced",
                                               "Proscribed 0/0 flags 128 dist 0"};
    EXPECT_EQ(PathsOf(P), Expected);
}

TEST(PathBuilding, OnlyChangedPairsAreMeasuredAndReportsNameTheirCause)
{
    FPathFixture F;
    APathNode* P = F.Point(FVector(0, 0, 100), "P");
    APathNode* Near = F.Point(FVector(5, 5, 100), "Near");
    APathNode* Far = F.Point(FVector(400, 0, 100), "Far");
    // The flag goes on the class, which P and Far share and which outlives this test, so it is
    // cleared again at the end. A check that ends the test early, such as an ASSERT, would leave
    // it set for later tests.
    Near->GetClass()->ClassFlags |= 0x200;
    for (ANavigationPoint* Nav : {(ANavigationPoint*)P, (ANavigationPoint*)Near, (ANavigationPoint*)Far})
        Nav->bPathsDirty = 0;
    P->addReachSpecs(F.Scout, 1);
    EXPECT_TRUE(P->ReachSpecs.Num() == 0);
    EXPECT_FALSE(P->bPathsDirty);

    // A dirty pair is measured; the close point is reported.
    Far->bPathsDirty = 1;
    Near->bPathsDirty = 1;
    P->addReachSpecs(F.Scout, 1);
    // Far was spawned after Near, so its path is the last one. P itself is still clean here: a
    // change at the other end is enough to have the pair measured.
    EXPECT_EQ(PathsOf(P).back(), "Far 40/85 flags 1 dist 400");
    EXPECT_EQ(F.Reports.Lines, std::vector<std::string>{"1 P: May be too close to other navigation points"});

    // Base and zone reports.
    F.Reports.Lines.clear();
    // Far gets two faults, a base that refuses navigation points and zone 0, while Near gets one,
    // no base although it now needs one. Near also still stands about 7 units from P.
    ALevelTestActor* Crate = F.Spawn(FVector(900, 900, 0));
    Crate->bNotNavigationBase = 1;
    Far->Base = Crate;
    Far->Region.ZoneNumber = 0;
    Near->Base = nullptr;
    Near->bNoBaseRequired = 0;
    Far->addReachSpecs(F.Scout, 1);
    Near->addReachSpecs(F.Scout, 1);
    const std::vector<std::string> Expected = {
        std::string("0 Far: This type of NavigationPoint cannot be based on ") + Crate->GetName(),
        "0 Far: Navigation point imbedded in level geometry",
        "0 Near: Navigation point not on valid base, or too close to steep slope",
        "1 Near: May be too close to other navigation points"};
    EXPECT_EQ(F.Reports.Lines, Expected);
    Near->GetClass()->ClassFlags &= ~0x200u;
}

TEST(PathBuilding, LaddersOfOneVolumeLinkEachOtherAndDropNoJumpPathsOffTheirFoot)
{
    FPathFixture F;
    ALadderVolume* Volume = F.Spawn<ALadderVolume>(FVector(0, 0, 500));
    // The box is relative to the volume's location, so the volume reaches from Z 0 to 1000. Foot
    // at 100 and Top at 900 have their centres inside; Edge at 1050 is outside, but its bottom at
    // 950 is not.
    Volume->Brush = BuildBrushBox(FBuilderBox(FBox(FVector(-50, -50, -500), FVector(50, 50, 500))));
    Volume->DrawScale = 1.0f;
    Volume->DrawScale3D = FVector(1, 1, 1);
    ALadder* Foot = F.Point<ALadder>(FVector(0, 0, 100), "Foot");
    ALadder* Top = F.Point<ALadder>(FVector(0, 0, 900), "Top");
    // Out of the volume by its centre, in by its bottom.
    ALadder* Edge = F.Point<ALadder>(FVector(0, 0, 1050), "Edge");
    ALadder* Stray = F.Point<ALadder>(FVector(2000, 0, 100), "Stray");
    for (ALadder* L : {Foot, Top, Edge, Stray})
        L->InitForPathFinding();
    // A second set-up must not list Foot again. Linked in twice it would break the list; the order
    // checked below shows that it also stays in its old place.
    Foot->InitForPathFinding();
    EXPECT_EQ(Foot->MyLadder, Volume);
    EXPECT_EQ(Edge->MyLadder, Volume);
    EXPECT_EQ(Stray->MyLadder, nullptr);
    EXPECT_EQ(F.Reports.Lines, std::vector<std::string>{"1 Stray: Ladder is not in a LadderVolume"});
    // Listed once each, newest first.
    std::vector<ALadder*> Listed;
    // The limit of 10 ends the walk should the list ever loop, so that a fault fails the
    // comparison instead of hanging the test.
    for (ALadder* L = Volume->LadderList; L && Listed.size() < 10; L = L->NextLadder)
        Listed.push_back(L);
    EXPECT_EQ(Listed, (std::vector<ALadder*>{Edge, Top, Foot}));

    APathNode* Below = F.Point(FVector(300, 0, -5), "Below");
    APathNode* Level = F.Point(FVector(0, 300, 100), "Level");
    // Down and Across have the same length and flags and differ in the height of their end: Z -5
    // is under Foot's bottom at Z 0, Z 100 is not. Both must exist before Foot's addReachSpecs,
    // which marks the one leading down.
    UReachSpec* Down = Path(Foot, Below, 300, REACH_Walk | REACH_Jump);
    UReachSpec* Across = Path(Foot, Level, 300, REACH_Walk | REACH_Jump);
    Foot->addReachSpecs(F.Scout, 0);
    Top->addReachSpecs(F.Scout, 0);
    // Ladder paths both ways, in the order of the actor list, and no
    // measured path between ladders of the volume.
    EXPECT_EQ(PathsOf(Top)[0], "Foot 40/85 flags 64 dist 800");
    EXPECT_EQ(PathsOf(Top)[1], "Edge 40/85 flags 64 dist 150");
    // Index 2, because Down and Across were put into Foot's list by hand before the ladder paths
    // were added.
    EXPECT_EQ(PathsOf(Foot)[2], "Top 40/85 flags 64 dist 800");
    for (ALadder* From : {Foot, Top})
        for (const UReachSpec* S : From->ReachSpecs)
        {
            if (Cast<ALadder>(S->End))
            {
                // The flags must equal REACH_Ladder exactly. A measured path between two ladders
                // would carry other flags and fail here.
                EXPECT_EQ(S->ReachFlags, (DWORD)REACH_Ladder) << Describe(S);
            }
        }
    // At this point the path is only marked and still in the list; CleanUpPruned is what takes it
    // out.
    EXPECT_TRUE(Down->bPruned);
    EXPECT_FALSE(Across->bPruned);
    Foot->CleanUpPruned();
    EXPECT_EQ(Foot->GetReachSpecTo(Below), nullptr);
    EXPECT_EQ(Foot->GetReachSpecTo(Level), Across);

    // Clearing one ladder empties the volume's whole list, although Top and Edge were on it as
    // well.
    Foot->ClearPaths();
    EXPECT_EQ(Volume->LadderList, nullptr);
    EXPECT_EQ(Foot->MyLadder, nullptr);
    EXPECT_EQ(Foot->ReachSpecs.Num(), 0);
}

TEST(PathBuilding, PruningKeepsOnlyPathsWithoutAShortEnoughDetour)
{
    struct FCase
    {
        // Length of the second leg of the detour from A over B. The direct path is 1000 and a
        // detour must stay under 1.2 times that: 600 + 500 = 1100 prunes it, 600 + 700 = 1300 does
        // not.
        INT BC;
        UBOOL bPruned;
    };
    for (const FCase& C : {FCase{500, 1}, FCase{700, 0}})
    {
        FPathFixture F;
        APathNode* A = F.Point(FVector(0, 0, 100));
        APathNode* B = F.Point(FVector(500, 100, 100));
        APathNode* D = F.Point(FVector(0, 800, 100));
        APathNode* Cn = F.Point(FVector(1000, 0, 100));
        UReachSpec* AB = Path(A, B, 600);
        UReachSpec* AC = Path(A, Cn, 1000);
        // Marked before: removed, not counted.
        UReachSpec* AD = Path(A, D, 800);
        AD->bPruned = 1;
        Path(B, Cn, C.BC);
        // The count covers only paths pruned by this call. The one to D was marked beforehand, so
        // it goes from the list without being counted.
        EXPECT_EQ(A->PrunePaths(), C.bPruned ? 1 : 0) << C.BC;
        EXPECT_EQ(A->GetReachSpecTo(Cn) == nullptr, C.bPruned) << C.BC;
        EXPECT_EQ(A->GetReachSpecTo(B), AB);
        EXPECT_EQ(A->GetReachSpecTo(D), nullptr);
        EXPECT_EQ(A->ReachSpecs.Num(), C.bPruned ? 1 : 2);
        (void)AC;
    }
    // A harder detour (a jump) never stands in for a walk.
    FPathFixture F;
    APathNode* A = F.Point(FVector(0, 0, 100));
    APathNode* B = F.Point(FVector(500, 100, 100));
    APathNode* Cn = F.Point(FVector(1000, 0, 100));
    Path(A, B, 600);
    Path(A, Cn, 1000);
    // The detour is 600 + 300 = 900, shorter even than the direct path, so length cannot be what
    // keeps the direct path; the jump it needs is.
    Path(B, Cn, 300, REACH_Walk | REACH_Jump);
    EXPECT_EQ(A->PrunePaths(), 0);
}

TEST(PathBuilding, WarpMarkersLinkZonesByNameIgnoringCase)
{
    FPathFixture F;
    AWarpZoneInfo* Here = F.Spawn<AWarpZoneInfo>(FVector(0, 0, 500));
    AWarpZoneInfo* There = F.Spawn<AWarpZoneInfo>(FVector(5000, 0, 500));
    // Each zone names the other's WarpTag, in a different case on purpose: "THERE" has to find
    // There, and "here" has to find Here.
    Here->WarpTag = FName("Here");
    Here->OtherSideName = "THERE";
    There->WarpTag = FName("There");
    There->OtherSideName = "here";
    AWarpZoneMarker* W = F.Point<AWarpZoneMarker>(FVector(0, 0, 100), "W");
    AWarpZoneMarker* M = F.Point<AWarpZoneMarker>(FVector(5000, 0, 100), "M");
    AWarpZoneMarker* Lost = F.Point<AWarpZoneMarker>(FVector(5000, 100, 100), "Lost");
    W->MarkedWarpZone = Here;
    M->MarkedWarpZone = There;
    W->addReachSpecs(F.Scout, 0);
    // The points are 5000 apart, far beyond measuring range, yet the warp path has length 100: the
    // real distance plays no part in it.
    EXPECT_EQ(PathsOf(W), std::vector<std::string>{"M 40/40 flags 32 dist 100"});
    EXPECT_TRUE(W->IsIdentifiedAs(Here->GetFName()));
    EXPECT_FALSE(M->IsIdentifiedAs(Here->GetFName()));

    // A marker of no zone neither gets nor gives a warp path.
    Lost->addReachSpecs(F.Scout, 0);
    // This is an ordinary measured path, as the two points stand 100 apart; its flags are 1 and
    // not the 32 of a warp path.
    EXPECT_EQ(PathsOf(Lost), std::vector<std::string>{"M 40/85 flags 1 dist 100"});
    // Lost is the name of a marker, not the WarpTag of a zone, so Here now leads nowhere. The old
    // path is emptied out first so that it cannot pass for a new one.
    Here->OtherSideName = "Lost";
    W->ReachSpecs.Empty();
    W->addReachSpecs(F.Scout, 0);
    EXPECT_TRUE(W->ReachSpecs.Num() == 0);
}

TEST(PathBuilding, PlayerStartsCheckThatAPawnFits)
{
    FPathFixture F;
    APlayerStart* Open = F.Point<APlayerStart>(FVector(0, 0, 100), "Open");
    // Its centre is at Z -50, inside the floor box that reaches from Z -100 to 0, so no pawn can
    // stand there.
    APlayerStart* Buried = F.Point<APlayerStart>(FVector(500, 0, -50), "Buried");
    Open->addReachSpecs(F.Scout, 0);
    EXPECT_EQ(F.Scout->CollisionRadius, 40.0f);
    EXPECT_EQ(F.Scout->CollisionHeight, 85.0f);
    EXPECT_TRUE(F.Reports.Lines.empty());
    Buried->addReachSpecs(F.Scout, 0);
    EXPECT_EQ(F.Reports.Lines, std::vector<std::string>{"0 Buried: PlayerStart is not useable"});
}

TEST(PathBuilding, DoorsGatherTheirMoversAndMarkTheirPaths)
{
    FPathFixture F;
    AMover* Lead = F.Spawn<AMover>(FVector(0, 500, 100));
    AMover* Panel = F.Spawn<AMover>(FVector(0, 520, 100));
    AMover* Other = F.Spawn<AMover>(FVector(0, 900, 100));
    // The door finds Lead by this Tag, and Panel through the GroupTag it shares with Lead. Other
    // has neither and must stay out of the chain.
    Lead->Tag = FName("Gate");
    Lead->GroupTag = FName("GateGroup");
    Panel->GroupTag = FName("GateGroup");
    ADoor* Door = F.Point<ADoor>(FVector(0, 500, 100), "Door");
    Door->DoorTag = FName("Gate");
    Door->InitForPathFinding();
    EXPECT_EQ(Door->MyDoor, Lead);
    EXPECT_EQ(Lead->Leader, Lead);
    EXPECT_EQ(Lead->Follower, Panel);
    EXPECT_EQ(Panel->Leader, Lead);
    EXPECT_EQ(Panel->MyMarker, Door);
    EXPECT_EQ(Other->MyMarker, nullptr);
    EXPECT_TRUE(Door->IsIdentifiedAs(Lead->GetFName()));
    EXPECT_EQ(Door->AssociatedLevelGeometry(), Lead);
    EXPECT_TRUE(Door->HasAssociatedLevelGeometry(Panel));
    EXPECT_FALSE(Door->HasAssociatedLevelGeometry(Other));
    EXPECT_FALSE(Door->HasAssociatedLevelGeometry(nullptr));

    // Path measuring sees the door open; only blocking movers are switched.
    Lead->SetCollision(1, 1, 1);
    // Panel collides but does not block, so PrePath has to leave it alone. Lead blocks, loses its
    // collision, and gets it back in PostPath; the two calls belong together, or the door stays
    // open.
    Panel->SetCollision(1, 0, 0);
    Door->PrePath();
    EXPECT_FALSE(Lead->bCollideActors);
    EXPECT_TRUE(Panel->bCollideActors);
    EXPECT_TRUE(Door->bDoorCollisionSuspended);
    Door->PostPath();
    EXPECT_TRUE(Lead->bCollideActors);
    EXPECT_TRUE(Lead->bBlockActors);

    // A chain that loops is walked once.
    Panel->Follower = Lead;
    // The chain now runs Lead, Panel, Lead. Other is not on it, so the search has to go all the
    // way round and stop by itself; waiting for a null Follower would never end.
    EXPECT_FALSE(Door->HasAssociatedLevelGeometry(Other));
    Door->PrePath();
    Door->PostPath();

    // Door paths both ways.
    APathNode* A = F.Point(FVector(0, 0, 100));
    UReachSpec* In = Path(A, Door, 500);
    UReachSpec* Out = Path(Door, A, 500);
    // In is held in A's list and not in the door's, so both points are put on the level's chain
    // before the door marks the paths at its ends.
    F.Chain({A, Door});
    Door->PostaddReachSpecs(F.Scout);
    EXPECT_EQ(In->ReachFlags, (DWORD)(REACH_Walk | REACH_Door));
    EXPECT_EQ(Out->ReachFlags, (DWORD)(REACH_Walk | REACH_Door));

    ADoor* Lonely = F.Point<ADoor>(FVector(900, 0, 100), "Lonely");
    // A door without a DoorTag is accepted silently; only a tag that matches no mover is reported.
    Lonely->InitForPathFinding();
    EXPECT_TRUE(F.Reports.Lines.empty());
    Lonely->DoorTag = FName("Nothing");
    Lonely->InitForPathFinding();
    EXPECT_EQ(F.Reports.Lines, std::vector<std::string>{"1 Lonely: No Mover found for this Door"});

    // Plain actors stand for themselves only as world geometry.
    EXPECT_EQ(A->AssociatedLevelGeometry(), nullptr);
    EXPECT_EQ(F.Info->AssociatedLevelGeometry(), F.Info);
    EXPECT_TRUE(F.Info->HasAssociatedLevelGeometry(F.Info));
    EXPECT_FALSE(F.Info->HasAssociatedLevelGeometry(A));
}

TEST(PathBuilding, ReviewReportsEveryPointThatCannotReach)
{
    FPathFixture F;
    APathNode* Goal = F.Point(FVector(0, 0, 100), "Goal");
    APathNode* Near = F.Point(FVector(300, 0, 100), "Near");
    APathNode* Loop1 = F.Point(FVector(600, 0, 100), "Loop1");
    APathNode* Loop2 = F.Point(FVector(900, 0, 100), "Loop2");
    Path(Near, Goal, 300);
    // A cycle of paths without length that never reaches the goal.
    Path(Loop1, Loop2, 0);
    Path(Loop2, Loop1, 0);
    F.Chain({Goal, Near, Loop1, Loop2});
    // Without bReachableFromAll the review checks nothing, and it returns 1 either way: failures
    // show in the reports, not in the result.
    EXPECT_EQ(Goal->ReviewPath(F.Scout), 1);
    EXPECT_TRUE(F.Reports.Lines.empty());

    Goal->bReachableFromAll = 1;
    EXPECT_EQ(Goal->ReviewPath(F.Scout), 1);
    const std::vector<std::string> Expected = {"0 Loop1: Cannot reach Goal from this node!",
                                               "0 Loop2: Cannot reach Goal from this node!"};
    EXPECT_EQ(F.Reports.Lines, Expected);

    // The budget: entered with no more than before, a point is not searched again.
    for (ANavigationPoint* Nav : {(ANavigationPoint*)Goal, (ANavigationPoint*)Near})
        Nav->SearchWeight = 0;
    // The only path is 300 long, so a budget of 300 is used up on arrival and does not count as
    // reaching; 301 leaves 1. The last call repeats 301 without resetting the weights and is
    // therefore refused.
    EXPECT_FALSE(Near->CanReach(Goal, 300.0f));
    Near->SearchWeight = Goal->SearchWeight = 0;
    EXPECT_TRUE(Near->CanReach(Goal, 301.0f));
    EXPECT_FALSE(Near->CanReach(Goal, 301.0f));
}

// The path builder's whole run over an open floor: markers placed, the
// chain relinked in actor order, door paths marked, a straight path with a
// short enough detour pruned, the review made; a second run gives the same
// network.
TEST(PathBuilding, TheBuilderRunsEveryStepInOrder)
{
    FPathFixture F;
    // The fixture's own list of classes lacks these two, which the marker step of the build needs.
    AddLevelEvents(AAIScript::StaticClass());
    AddLevelEvents(AAIMarker::StaticClass());
    APathNode* A = F.Point(FVector(0, 0, 100), "A");
    APathNode* B = F.Point(FVector(600, 0, 100), "B");
    APathNode* C = F.Point(FVector(1000, 0, 100), "C");
    AMover* Gate = F.Spawn<AMover>(FVector(0, 2000, 100));
    Gate->Tag = FName("Gate");
    ADoor* Door = F.Point<ADoor>(FVector(0, 600, 100), "Door");
    Door->DoorTag = FName("Gate");
    // The nearest other point, A, is almost 4000 away, well over the 1200 limit. Far therefore
    // gets no paths and is the one point the review must report.
    APathNode* Far = F.Point(FVector(-2800, -2800, 100), "Far");
    A->bReachableFromAll = 1;
    AAIScript* Script = F.Spawn<AAIScript>(FVector(600, 600, 500));
    Script->bNeedsMarker = 1;
    // A stale chain the build replaces.
    F.Chain({C});
    C->NextNavigationPoint = A;

    std::vector<std::vector<std::string>> First;
    for (INT Run = 0; Run < 2; Run++)
    {
        SCOPED_TRACE(testing::Message() << "run " << Run);
        F.Reports.Lines.clear();
        const FPathBuildStats Stats = BuildPaths(F.Level, F.Scout);
        ASSERT_NE(Script->MyMarker, nullptr);
        // Fetched anew in each run, as the build replaces the marker of the run before.
        AAIMarker* Marker = Script->MyMarker;
        std::vector<ANavigationPoint*> Chain;
        for (ANavigationPoint* Nav = F.Info->NavigationPointList; Nav && Chain.size() < 20; Nav = Nav->NextNavigationPoint)
            Chain.push_back(Nav);
        const std::vector<ANavigationPoint*> Expected = {A, B, C, Door, Far, Marker};
        ASSERT_EQ(Chain, Expected);
        EXPECT_EQ(Stats.Points, 6);
        EXPECT_TRUE(F.Info->bPathsRebuilt);

        EXPECT_NE(A->GetReachSpecTo(B), nullptr);
        EXPECT_NE(B->GetReachSpecTo(C), nullptr);
        EXPECT_EQ(A->GetReachSpecTo(C), nullptr); // 600 + 400 < 1.2 x 1000
        // A to C and C to A are separate paths, and the detour over B is short enough for both.
        EXPECT_GE(Stats.Pruned, 2);
        ASSERT_NE(A->GetReachSpecTo(Door), nullptr);
        ASSERT_NE(Door->GetReachSpecTo(A), nullptr);
        for (ANavigationPoint* Nav : Chain)
            for (const UReachSpec* S : Nav->ReachSpecs)
                EXPECT_TRUE((S->Start != Door && S->End != Door) || (S->ReachFlags & REACH_Door)) << Describe(S);
        EXPECT_FALSE(Marker->ReachSpecs.Num() == 0);
        EXPECT_EQ(Far->ReachSpecs.Num(), 0);
        INT Paths = 0;
        std::vector<std::vector<std::string>> Network;
        for (ANavigationPoint* Nav : Chain)
        {
            Paths += Nav->ReachSpecs.Num();
            // The marker is a new one each run: named by its role.
            std::vector<std::string> Lines = PathsOf(Nav);
            // A path's text begins with the name of its end point, and the rfind from position 0
            // matches only there. Without the swap the two runs would differ in the new marker's
            // name alone.
            for (std::string& Line : Lines)
                if (Line.rfind(Marker->GetName(), 0) == 0)
                    Line.replace(0, std::strlen(Marker->GetName()), "Marker");
            Network.push_back(Lines);
        }
        EXPECT_EQ(Stats.Paths, Paths);
        // Only the review's lines are compared, since the build may make other reports that do not
        // matter here.
        std::vector<std::string> Unreached;
        for (const std::string& Line : F.Reports.Lines)
            if (Line.find("Cannot reach") != std::string::npos)
                Unreached.push_back(Line);
        EXPECT_EQ(Unreached, std::vector<std::string>{"0 Far: Cannot reach A from this node!"});
        if (Run == 0)
            First = Network;
        else
            EXPECT_EQ(Network, First);
    }
    INT Markers = 0;
    // A deleted actor can still be in the list with bDeleteMe set, so those are skipped: after two
    // runs just one live marker may remain.
    for (INT i = 0; i < F.Level->Actors.Num(); i++)
        if (Cast<AAIMarker>(F.Level->Actors(i)) && !F.Level->Actors(i)->bDeleteMe)
            Markers++;
    EXPECT_EQ(Markers, 1);
}
