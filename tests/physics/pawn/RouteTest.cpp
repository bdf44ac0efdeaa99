// Route finding: the candidate lists, which paths a pawn may use and what
// they cost, the insertion bound, routes through chains and the one-point
// cases, the failed start-anchor memory, and the search against a plain
// Dijkstra on random lattices.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "PhysicsTestPawn.h"
#include "core/XnPackage.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tools/NavLattice.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

namespace
{
// Centre height of a pawn standing on a floor at Z 0: its half-height of 40 plus a gap of 2.15.
constexpr FLOAT RouteStandZ = 42.15f;

// No spawn runs here, so Level and XLevel are set by hand. Each new point goes in at the head of
// the level's list, which therefore runs from newest to oldest.
ANavigationPoint* RoutePoint(FWalkFixture& F, FVector Location)
{
    ANavigationPoint* Point = (ANavigationPoint*)UObject::StaticConstructObject(APathNode::StaticClass(),
                                                                                F.Level->GetOuter());
    Point->Level = F.Info;
    Point->XLevel = F.Level;
    Point->Location = Location;
    Point->ClearSearchState();
    Point->NextNavigationPoint = F.Info->NavigationPointList;
    F.Info->NavigationPointList = Point;
    return Point;
}

// Adds a one-way path: only From holds the spec, so a two-way connection takes two calls. The
// radius is fixed at 40, which the usability cases below compare with the pawn's own.
UReachSpec* Link(ANavigationPoint* From, ANavigationPoint* To, INT Distance, DWORD Flags = REACH_Walk,
                 INT Height = 85)
{
    UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
    Spec->Init();
    Spec->Start = From;
    Spec->End = To;
    Spec->Distance = Distance;
    Spec->CollisionRadius = 40;
    Spec->CollisionHeight = Height;
    Spec->ReachFlags = Flags;
    From->ReachSpecs.AddItem(Spec);
    return Spec;
}

// Rates every point 0, so no point ends the search and it goes on through all it can reach. The
// tests then read the weights left on the points.
FLOAT NeverDone(ANavigationPoint*, APawn*, FLOAT)
{
    return 0.0f;
}
} // namespace

TEST(RouteFinding, SortedListsKeepTheNearestThirtyTwo)
{
    ANavigationPoint* Points[40];
    for (ANavigationPoint*& P : Points)
        P = (ANavigationPoint*)UObject::StaticConstructObject(APathNode::StaticClass());
    FSortedPathList Full;
    // Thirty keys run from 0 to 290 in tens, then points 30 and 31 repeat 290, which fills the 32
    // places exactly.
    for (INT i = 0; i < 32; i++)
        Full.addPath(Points[i], i < 30 ? 10 * i : 290);
    ASSERT_EQ(Full.NumPoints, 32);
    // Keys 0..290 with 290 three times at the end.
    FSortedPathList List = Full;
    List.addPath(Points[35], 300);
    EXPECT_EQ(memcmp(List.Path, Full.Path, sizeof(List.Path)), 0);
    // The equal keys went in before each other: 31, 30, 29 at the end.
    List.addPath(Points[36], 290);
    EXPECT_EQ(List.Path[29], Points[36]);
    EXPECT_EQ(List.Path[30], Points[31]);
    EXPECT_EQ(List.Path[31], Points[30]);
    EXPECT_EQ(List.NumPoints, 32);
    // Key 5 lands between 0 and 10 at index 1 and moves the rest down one place. Points[30] drops
    // off the end, which leaves Points[36] at index 30 and Points[31] at 31.
    List.addPath(Points[37], 5);
    EXPECT_EQ(List.Path[1], Points[37]);
    EXPECT_EQ(List.Path[31], Points[31]);

    FSortedPathList Short;
    Short.addPath(Points[0], 50);
    Short.addPath(Points[1], 50);
    Short.addPath(Points[2], 10);
    EXPECT_EQ(Short.NumPoints, 3);
    EXPECT_EQ(Short.Path[0], Points[2]);
    EXPECT_EQ(Short.Path[1], Points[1]);
    EXPECT_EQ(Short.Path[2], Points[0]);
}

TEST(RouteFinding, WhichPathsAPawnMayUseAndWhatTheyCost)
{
    FWalkFixture F;
    APawn* Pawn = F.Pawn;
    // Both limits carry a fraction, so the cases can show that the comparison is made in whole
    // numbers: 40.7 counts as 40 and 500.9 as 500.
    Pawn->CollisionRadius = 40.7f;
    Pawn->MaxFallSpeed = 500.9f;
    Pawn->bCanWalk = 1;
    Pawn->bCanJump = 0;
    ANavigationPoint* Start = RoutePoint(F, FVector(0, 0, 0));
    struct FCase
    {
        const char* What;
        INT Radius;
        DWORD Flags;
        INT Landing;
        UBOOL Usable;
    };
    const FCase Cases[] = {
        {"radius equal to the truncated radius", 40, REACH_Walk, 0, 1},
        {"radius below it", 39, REACH_Walk, 0, 0},
        {"landing equal to the truncated fall speed", 40, REACH_Walk, 500, 1},
        {"landing above it", 40, REACH_Walk, 501, 0},
        {"bits above 0x3FF", 40, REACH_Walk | REACH_Blocked | 0x800, 0, 1},
        {"bit 4", 40, REACH_Walk | 4, 0, 0},
        {"proscribed", 40, REACH_Walk | REACH_Proscribed, 0, 0},
        {"jumping for a pawn that cannot", 40, REACH_Jump, 0, 0},
    };
    std::vector<ANavigationPoint*> Ends;
    for (const FCase& Case : Cases)
    {
        ANavigationPoint* End = RoutePoint(F, FVector(100, 0, 0));
        UReachSpec* Spec = Link(Start, End, 100, Case.Flags);
        Spec->CollisionRadius = Case.Radius;
        Spec->MaxLandingVelocity = Case.Landing;
        Ends.push_back(End);
    }
    Pawn->clearPaths();
    // Set after clearPaths, which resets the points for a new search. From a start at 0, each
    // end's weight is simply the cost of its path.
    Start->SearchWeight = 0;
    FLOAT Weight = 0.0f;
    EXPECT_EQ(Pawn->breadthPathTo(&NeverDone, Start, Pawn->calcMoveFlags(), &Weight), nullptr);
    // Ends and Cases share their index. A usable path leaves 0 + 100 on its end, while 10000000 is
    // the weight of a point the search did not reach.
    for (size_t i = 0; i < Ends.size(); i++)
        EXPECT_EQ(Ends[i]->SearchWeight, Cases[i].Usable ? 100 : 10000000) << Cases[i].What;

    // A crouching pawn: paths down to its crouch height, the low ones at
    // TraversalCost + 1.1 / WalkSpeedFactor x Distance.
    AActor* Default = (AActor*)AWalkPawn::StaticClass()->GetDefaultObject();
    // The default object is shared by the whole class, so both heights are saved here and put back
    // at the end of the test. Only EXPECT checks lie between, and they do not return early, so the
    // restore still runs when one fails.
    const FLOAT SavedHeight = Default->CollisionHeight;
    const FLOAT SavedCrouch = ((APawn*)Default)->CrouchHeight;
    Default->CollisionHeight = 40.0f;
    ((APawn*)Default)->CrouchHeight = 25.0f;
    Pawn->CollisionRadius = 20.0f;
    Pawn->bCanCrouch = 1;
    Pawn->CrouchRadius = 20.0f;
    Pawn->CrouchHeight = 25.0f;
    // Weight is what the end must hold after the search. At factor 0.5 a low path costs 1.1 / 0.5
    // x 100 = 220, plus 7 for the point itself, so 227; a path of full standing height costs 107.
    struct FLowCase
    {
        INT Height;
        FLOAT WalkSpeedFactor;
        INT Weight;
    };
    const FLowCase LowCases[] = {
        {30, 0.5f, 220 + 7},      // between crouch and standing height
        {25, 0.5f, 220 + 7},      // at the crouch height
        {24, 0.5f, 10000000},     // below what the pawn fits through crouched
        {40, 0.5f, 100 + 7},      // standing height: Distance + TraversalCost
        {30, 0.0f, 10000000},     // no slow walk: the low path is not taken
    };
    for (const FLowCase& Case : LowCases)
    {
        Start->ReachSpecs.Empty();
        ANavigationPoint* End = RoutePoint(F, FVector(100, 0, 0));
        End->BaseCost = 7;
        Link(Start, End, 100, REACH_Walk, Case.Height);
        Pawn->WalkSpeedFactor = Case.WalkSpeedFactor;
        Pawn->clearPaths();
        Start->SearchWeight = 0;
        Weight = 0.0f;
        Pawn->breadthPathTo(&NeverDone, Start, Pawn->calcMoveFlags(), &Weight);
        EXPECT_EQ(End->SearchWeight, Case.Weight) << Case.Height << " " << Case.WalkSpeedFactor;
    }
    Default->CollisionHeight = SavedHeight;
    ((APawn*)Default)->CrouchHeight = SavedCrouch;
}

TEST(RouteFinding, ASearchNeedingA502ndInsertionStepFindsNothing)
{
    FWalkFixture F;
    F.Pawn->bCanWalk = 1;
    auto Search = [&](INT Equals) {
        F.Info->NavigationPointList = nullptr;
        ANavigationPoint* Start = RoutePoint(F, FVector(0, 0, 0));
        for (INT i = 0; i < Equals; i++)
            Link(Start, RoutePoint(F, FVector(100, 0, 0)), 1);
        // Placed after every point of weight 1: one step past each.
        Link(Start, RoutePoint(F, FVector(100, 0, 0)), 2);
        F.Pawn->clearPaths();
        Start->SearchWeight = 0;
        // The start is worth something: the abandoned search still answers
        // nothing.
        FLOAT Weight = 0.0f;
        // Only the start has weight 0, so it alone is worth 0.5, and a search that runs to its end
        // returns it. That makes null a clear sign of an abandoned search.
        return F.Pawn->breadthPathTo([](ANavigationPoint* N, APawn*, FLOAT) { return N->SearchWeight == 0 ? 0.5f : 0.0f; },
                                     Start, F.Pawn->calcMoveFlags(), &Weight);
    };
    EXPECT_NE(Search(501), nullptr);
    EXPECT_EQ(Search(502), nullptr);
}

TEST(RouteFinding, RoutesAlongAChainFillTheCache)
{
    FWalkFixture F;
    F.Pawn->bCanWalk = 1;
    std::vector<ANavigationPoint*> Chain;
    for (INT i = 0; i < 20; i++)
        Chain.push_back(RoutePoint(F, FVector(100.0f * (FLOAT)i, 0, RouteStandZ)));
    for (INT i = 0; i + 1 < 20; i++)
    {
        Link(Chain[(size_t)i], Chain[(size_t)i + 1], 100 + i);
        Link(Chain[(size_t)i + 1], Chain[(size_t)i], 100 + i);
    }
    AController* C = F.Controller;
    F.Pawn->Anchor = Chain[0];
    EXPECT_EQ(F.Pawn->findPathToward(Chain[19], FVector(0, 0, 0), nullptr, 1, 0.0f), 1.0f);
    // The anchor is skipped (the pawn stands at it); sixteen of the rest.
    for (INT i = 0; i < 16; i++)
        EXPECT_EQ(C->RouteCache[i], Chain[(size_t)i + 1]) << i;
    EXPECT_EQ(C->RouteGoal, Chain[19]);
    EXPECT_EQ(C->RouteLength, (FLOAT)Chain[19]->SearchWeight);
    EXPECT_EQ(Chain[19]->SearchWeight, 19 * 100 + 18 * 19 / 2);
    EXPECT_EQ(F.Pawn->NextPathRadius, 40.0f);

    // The anchor itself: the route is the anchor alone.
    EXPECT_EQ(F.Pawn->findPathToward(Chain[0], FVector(0, 0, 0), nullptr, 1, 0.0f), 1.0f);
    EXPECT_EQ(C->RouteCache[0], Chain[0]);
    EXPECT_EQ(C->RouteCache[1], nullptr);
    EXPECT_EQ(C->RouteLength, 0.0f);

    // A search left without clearing may hold a loop of parents: the route
    // stops where it meets a point again.
    Chain[0]->SearchParent = Chain[1];
    // Walking back from Chain[2] gives Chain[1], Chain[0] and then Chain[1] again, and would go on
    // for ever without that stop.
    Chain[1]->SearchParent = Chain[0];
    Chain[2]->SearchParent = Chain[1];
    C->SetRouteCache(Chain[2], 0.0f, 0.0f);
    EXPECT_EQ(C->RouteGoal, Chain[2]);
    EXPECT_EQ(C->RouteCache[0], Chain[1]);
    EXPECT_EQ(C->RouteCache[1], Chain[2]);
    EXPECT_EQ(C->RouteCache[2], nullptr);
}

TEST(RouteFinding, OnePointForStartAndEnd)
{
    FWalkFixture F;
    F.Pawn->bCanWalk = 1;
    AController* C = F.Controller;
    ANavigationPoint* Only = RoutePoint(F, F.Pawn->Location);
    AActor* Goal = F.Spawn(FVector(200, 0, RouteStandZ));
    AActor* Untouched = F.Spawn(FVector(0, 0, 500));
    // Fills the cache with a marker, so the checks can tell what the call wrote from what it left.
    // The goal and a closing null are written, while entries 2 and 15 keep the marker.
    for (AActor*& Entry : C->RouteCache)
        Entry = Untouched;
    const FLOAT Answer = F.Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 1, 0.0f);
    // The answer here is the distance still to go, not the 1.0 that the routes along the chain
    // give. It is measured to Z 40, not to the goal's own 42.15.
    EXPECT_NEAR(Answer, (F.Pawn->Location - FVector(200, 0, 40)).Size(), 0.01f);
    EXPECT_EQ(F.Pawn->Anchor, Only);
    EXPECT_EQ(C->RouteCache[0], Goal);
    EXPECT_EQ(C->RouteCache[1], nullptr);
    EXPECT_EQ(C->RouteCache[2], Untouched);
    EXPECT_EQ(C->RouteCache[15], Untouched);
    EXPECT_EQ(C->RouteGoal, Goal);
    // A location instead of an actor: nowhere to go.
    EXPECT_EQ(F.Pawn->findPathToward(nullptr, FVector(200, 0, RouteStandZ), nullptr, 1, 0.0f), 0.0f);
}

TEST(RouteFinding, AFailedStartAnchorSearchIsRememberedNearby)
{
    FWalkFixture F;
    F.Pawn->bCanWalk = 1;
    // The only point is behind a wall.
    F.Planes->AddBox(FBox(FVector(100, -1000, -100), FVector(120, 1000, 1000)));
    RoutePoint(F, FVector(300, 0, RouteStandZ));
    const FVector Start = F.Pawn->Location;
    EXPECT_EQ(F.Pawn->findPathToward(nullptr, FVector(300, 0, 0), nullptr, 1, 0.0f), 0.0f);
    EXPECT_TRUE(F.Pawn->bAnchorSearchFailed);
    EXPECT_EQ(F.Pawn->LastAnchorFailLocation, Start);
    // The two offsets lie close on either side of a squared distance of 10: 3.16 squared is 9.99,
    // where the failure is still remembered, and 3.2 squared is 10.24, where the pawn searches
    // again.
    struct FCase
    {
        FLOAT Away;
        UBOOL bSearches;
    };
    for (const FCase& Case : {FCase{3.16f, 0}, FCase{3.2f, 1}})
    {
        F.Pawn->Location = Start + FVector(Case.Away, 0, 0);
        F.ClearCalls();
        EXPECT_EQ(F.Pawn->findPathToward(nullptr, FVector(300, 0, 0), nullptr, 1, 0.0f), 0.0f);
        // Both cases answer 0, so only the line checks made show whether a search ran. Clearing
        // the calls just before keeps earlier traces out of it.
        EXPECT_EQ(!F.Planes->CallsOf("SingleLineCheck").empty(), Case.bSearches) << Case.Away;
    }
}

TEST(RouteFinding, TheSearchAgreesWithDijkstraOnRandomLattices)
{
    FWalkFixture F;
    F.Pawn->bCanWalk = 1;
    INT Compared = 0, Abandoned = 0;
    // The lattice goes with the test, before the level its nodes point at: a
    // later test building it again would replace nodes of a gone level.
    struct FLatticeCleanup
    {
        // Locals are destroyed in reverse order of declaration, so this one, declared after F,
        // deletes the lattice while the fixture still stands.
        UObject* Package;
        ~FLatticeCleanup() { DeleteObjectsIn(Package, true); }
    } Cleanup{UObject::CreatePackage(nullptr, "RouteLattice")};
    FNavLattice Lattice = BuildNavLattice(12, F.Info, Cleanup.Package, 1, 300);
    for (DWORD Seed = 1; Seed <= 40; Seed++)
    {
        RandomizeNavLattice(Lattice, Seed, 300);
        for (size_t i = 0; i < Lattice.Points.size(); i++)
        {
            // Costs run from 0 to 49 and one point in 17 is blocked, both worked out from index
            // and seed alone, so a failing seed can be repeated. With seed 1, point 0 costs 29 and
            // points 6, 23 and 40 are blocked.
            Lattice.Points[i]->BaseCost = (INT)((i * 7919u + Seed * 104729u) % 50u);
            Lattice.Points[i]->bPathBlocked = (i * 31u + Seed) % 17u == 0;
        }
        const INT Start = (INT)(Seed % Lattice.Points.size());
        const INT Goal = (INT)((Seed * 97u) % Lattice.Points.size());
        F.Pawn->clearPaths();
        const std::vector<INT> Expected = LatticeDistances(Lattice, Start, F.Pawn);
        Lattice.Points[(size_t)Goal]->bSearchGoal = 1;
        Lattice.Points[(size_t)Start]->SearchWeight = 0;
        FLOAT Weight = 0.0f;
        ANavigationPoint* Found =
            F.Pawn->breadthPathTo(&FindEndPoint, Lattice.At(Start % 12, Start / 12), F.Pawn->calcMoveFlags(), &Weight);
        if (Expected[(size_t)Goal] == INT_MAX)
        {
            EXPECT_EQ(Found, nullptr) << Seed;
            continue;
        }
        // The insertion bound can end a search although a route exists, so a null here is counted
        // and not failed.
        if (!Found)
        {
            Abandoned++;
            continue;
        }
        EXPECT_EQ(Found, Lattice.Points[(size_t)Goal]) << Seed;
        EXPECT_EQ(Found->SearchWeight, Expected[(size_t)Goal]) << Seed;
        Compared++;
    }
    // At least 31 of the 40 seeds must get as far as the comparison; otherwise the test could pass
    // with most searches skipped.
    EXPECT_GT(Compared, 30) << Abandoned << " abandoned";
}
