// The AI controller's moves: route walks and their polls, the blocked
// destination, the move to a point with its wall bumps, the walkable test,
// the wait spot beside a ladder marker and the route away from the enemy.
#include <gtest/gtest.h>

#include "AIFixture.h"
#include "game/objects/XnKvLadder.h"

namespace
{
// The route of the given nodes (None after them).
void SetRoute(AController* AI, std::initializer_list<AActor*> Nodes)
{
    for (AActor*& Entry : AI->RouteCache)
        Entry = nullptr;
    INT i = 0;
    for (AActor* Node : Nodes)
        AI->RouteCache[i++] = Node;
}
} // namespace

TEST(AIFollowPath, WalksTheRouteAndEndsReached)
{
    FAIFixture F;
    APathNode* A = F.Node(300, 0, "A");
    SetRoute(F.AI, {A});
    F.ClearCalls();
    F.AI->FollowPath(2, FName("Done"), 0);
    EXPECT_EQ(F.Latent(), KVLATENT_FollowPath);
    EXPECT_EQ(F.AI->MoveTarget, A);
    EXPECT_EQ(F.AI->Destination, A->Location);
    EXPECT_EQ(F.AI->FocalPoint, A->Location);
    EXPECT_EQ(F.AI->PathEndLabel, FName("Done"));
    EXPECT_EQ(F.AI->m_iRouteCacheIndex, 0);
    // The pace goes to script; the pawn starts moving at once.
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(F.AI->GetName()) + ".KvSetMovement(2)"});
    ASSERT_EQ(F.Pawn->Sent.size(), 1u);
    F.Poll();
    EXPECT_EQ(F.Latent(), KVLATENT_FollowPath);
    EXPECT_EQ(F.AI->MoveResult, 0);
    F.Pawn->Arrival = 1;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 1);
    EXPECT_EQ(F.Pawn->Anchor, A);
}

TEST(AIFollowPath, ContinuedWalkResumesAfterTheAnchor)
{
    const struct
    {
        INT Index;       // the current entry
        INT Anchor;      // the anchor's entry
        INT WalksTo;     // the entry walked to; -1 none
    } Cases[] = {
        {0, 0, 1},  // the anchor is the current entry
        {0, 1, 2},  // further along the route
        {0, 2, -1}, // the route's last node: nothing starts
        {-1, 1, 2}, // before the first step
    };
    for (const auto& Case : Cases)
    {
        FAIFixture F;
        APathNode* Nodes[3] = {F.Node(100, 0), F.Node(200, 0), F.Node(300, 0)};
        SetRoute(F.AI, {Nodes[0], Nodes[1], Nodes[2]});
        F.AI->m_iRouteCacheIndex = Case.Index;
        F.Pawn->Anchor = Nodes[Case.Anchor];
        F.AI->MoveTarget = nullptr;
        F.ClearCalls();
        F.AI->FollowPath(3, NAME_None, 1);
        if (Case.WalksTo < 0)
        {
            EXPECT_EQ(F.Latent(), 0) << Case.Anchor;
            EXPECT_TRUE(F.Pawn->Sent.empty());
            EXPECT_TRUE(GLevelEvents.empty());
            continue;
        }
        EXPECT_EQ(F.Latent(), KVLATENT_FollowPath) << Case.Anchor;
        EXPECT_EQ(F.AI->MoveTarget, Nodes[Case.WalksTo]) << Case.Anchor;
    }
}

TEST(AIFollowPath, WithoutPawnOrOnFailureNothingGoesOn)
{
    FAIFixture F;
    APathNode* A = F.Node(300, 0);
    SetRoute(F.AI, {A});
    // No pawn: nothing starts and MoveResult stays.
    F.AI->Pawn = nullptr;
    F.AI->MoveResult = 7;
    F.AI->FollowPath(3, NAME_None, 0);
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 7);
    F.AI->Pawn = F.Pawn;
    // The move timer ran out; the pawn gave up.
    F.AI->FollowPath(3, NAME_None, 0);
    F.AI->MoveTimer = -1.0f;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
    F.AI->FollowPath(3, NAME_None, 0);
    F.Pawn->Arrival = 2;
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
}

TEST(AIFollowPath, FollowPathToEndsAtTheControllersMarker)
{
    FAIFixture F;
    APathNode* A = F.Node(300, 0, "A");
    APathNode* B = F.Node(300, 400, "B");
    // A wall keeps the pawn from going straight to B or the destination.
    F.Planes->AddBox(FBox(FVector(100, 100, 0), FVector(120, 1000, 300)));
    F.BuildNetwork();
    F.Pawn->Location = FVector(0, 0, 42.15f);
    const FVector Dest(300, 500, 42.15f);
    FScriptAssembler Args;
    VectorArg(Args, Dest);
    F.Run(F.AI, &AKvAIController::execFollowPathTo, Args);
    EXPECT_EQ(F.AI->Location, Dest);
    ASSERT_EQ(F.Latent(), KVLATENT_FollowPath);
    // Through both nodes, then to the marker; the pace left out is 3.
    EXPECT_EQ(F.AI->RouteCache[0], A);
    EXPECT_EQ(F.AI->RouteCache[1], B);
    EXPECT_EQ(F.AI->RouteCache[2], F.AI);
    EXPECT_EQ(F.AI->RouteCache[3], nullptr);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(F.AI->GetName()) + ".KvSetMovement(3)"});
    F.Pawn->Arrival = 1;
    for (INT i = 0; i < 3; i++)
        F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 1);
    // Each poll checks the arrival, then sets off to the next.
    ASSERT_EQ(F.Pawn->Sent.size(), 6u);
    EXPECT_EQ(F.Pawn->Sent[2], B->Location);
    EXPECT_EQ(F.Pawn->Sent[4], Dest);

    // No route (a goal off the network and out of sight): an immediate
    // failure.
    F.Planes->AddBox(FBox(FVector(500, -1000, 0), FVector(520, 1000, 400)));
    FScriptAssembler Off;
    VectorArg(Off, FVector(900, 0, 42.15f));
    F.AI->MoveResult = 0;
    F.Run(F.AI, &AKvAIController::execFollowPathTo, Off);
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
}

TEST(AIPickActorAdjust, BlockerOnTheDestinationSkipsIt)
{
    FAIFixture F;
    APathNode* Nodes[3] = {F.Node(100, 0), F.Node(200, 0), F.Node(300, 0)};
    SetRoute(F.AI, {Nodes[0], Nodes[1], Nodes[2]});
    AActor* Blocker = F.Spawn<ALevelTestActor>(FVector(100, 30, 500));
    Blocker->CollisionRadius = 20.0f;
    // Within twice its radius of the destination, heights ignored: the walk
    // skips that node, whatever the latent move.
    const struct
    {
        INT Before;
        INT After;
    } Cases[] = {{KVLATENT_FollowPath, KVLATENT_FollowPathBlocked},
                 {KVLATENT_FollowPathBlocked, KVLATENT_FollowPathBlocked},
                 {KVLATENT_MoveToPosition, 0}};
    for (const auto& Case : Cases)
    {
        F.AI->FollowPath(3, NAME_None, 0);
        F.SetLatent(Case.Before);
        EXPECT_FALSE(F.AI->PickActorAdjust(Blocker));
        EXPECT_EQ(F.Latent(), Case.After) << Case.Before;
    }
    // The blocked poll steps over one node and walks on.
    F.AI->FollowPath(3, NAME_None, 0);
    F.AI->PickActorAdjust(Blocker);
    F.Poll();
    EXPECT_EQ(F.Latent(), KVLATENT_FollowPath);
    EXPECT_EQ(F.AI->MoveTarget, Nodes[1]);
    // At the route's end it ends.
    F.AI->m_iRouteCacheIndex = 2;
    F.SetLatent(KVLATENT_FollowPathBlocked);
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);

    // Farther away: the pawn's side-step.
    F.AI->FollowPath(3, NAME_None, 0);
    Blocker->Location = FVector(50, 0, 42.15f);
    EXPECT_TRUE(F.AI->PickActorAdjust(Blocker));
    EXPECT_EQ(F.Latent(), KVLATENT_FollowPath);
    EXPECT_TRUE(F.AI->bAdjusting);
}

TEST(AIMoveToPosition, StartsTheMoveFacingTheWayAsked)
{
    FAIFixture F;
    FScriptAssembler Args;
    VectorArg(Args, FVector(300, 0, 42.15f)).Token(EX_RotationConst).Int(0).Int(16384).Int(0);
    F.AI->Focus = F.AI;
    F.Run(F.AI, &AKvAIController::execMoveToPosition, Args);
    EXPECT_EQ(F.Latent(), KVLATENT_MoveToPosition);
    EXPECT_EQ(F.AI->MoveResult, 0);
    EXPECT_EQ(F.AI->Focus, nullptr);
    EXPECT_EQ(F.AI->MoveTarget, nullptr);
    EXPECT_NEAR(F.AI->FocalPoint.X, 300.0f, 1e-3f);
    EXPECT_NEAR(F.AI->FocalPoint.Y, 200.0f, 1e-3f);
    EXPECT_GT(F.AI->MoveTimer, 0.0f);
    // The walk: the pawn is pushed toward the point until it is there.
    EXPECT_GT(F.Pawn->Acceleration.X, 0.0f);
    F.Pawn->Location = FVector(295, 0, 42.15f);
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 1);

    // Without a pawn: failed at once, nothing runs.
    F.AI->Pawn = nullptr;
    F.Run(F.AI, &AKvAIController::execMoveToPosition, Args);
    EXPECT_EQ(F.AI->MoveResult, 2);
    EXPECT_EQ(F.Latent(), 0);
}

TEST(AIAdjustFromWall, ASecondBumpFailsTheWalk)
{
    FAIFixture F;
    SetRoute(F.AI, {F.Node(300, 0)});
    F.AI->FollowPath(3, NAME_None, 0);
    F.AI->AdjustFromWall(FVector(-1, 0, 0), F.Info);
    EXPECT_TRUE(F.AI->bAdjusting);
    F.AI->AdjustFromWall(FVector(-1, 0, 0), F.Info);
    EXPECT_EQ(F.AI->MoveTimer, -1.0f);
    F.Poll();
    EXPECT_EQ(F.Latent(), 0);
    EXPECT_EQ(F.AI->MoveResult, 2);
    // Other moves are not adjusted.
    F.AI->bAdjusting = 0;
    F.AI->MoveTimer = 1.0f;
    F.SetLatent(KVLATENT_MoveToPosition);
    F.AI->AdjustFromWall(FVector(-1, 0, 0), F.Info);
    EXPECT_FALSE(F.AI->bAdjusting);
}

TEST(AICanWalkTo, SameFloorLevelAndAClearSweep)
{
    const struct
    {
        const char* What;
        FVector Dest;
        UBOOL bWalkable;
        size_t Traces; // the floor trace, then the sweep
    } Cases[] = {
        {"open floor", FVector(300, 0, 60), 1, 2},
        {"a step 32 up", FVector(-300, 300, 120), 1, 2},
        {"a step 33 up", FVector(-300, -300, 120), 0, 1},
        {"through the wall", FVector(300, 300, 60), 0, 2},
        {"over nothing", FVector(1500, 0, 60), 0, 1},
        {"inside a solid", FVector(150, 150, 100), 0, 1},
    };
    for (const auto& Case : Cases)
    {
        FAIFixture F;
        F.Planes->AddBox(FBox(FVector(-400, 200, 0), FVector(-200, 400, 32)));
        F.Planes->AddBox(FBox(FVector(-400, -400, 0), FVector(-200, -200, 33)));
        F.Planes->AddBox(FBox(FVector(140, 140, 0), FVector(160, 160, 300)));
        EXPECT_EQ(F.AI->CanWalkTo(Case.Dest), Case.bWalkable) << Case.What;
        EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), Case.Traces) << Case.What;
    }
}

TEST(AIFindNearbyWaitSpot, ProbesInFrontOrBehindThenAside)
{
    FAIFixture F;
    AKvLadder* Top = F.Spawn<AKvLadder>(FVector(0, 0, 300));
    Top->Rotation = FRotator(0, 16384, 0);
    Top->m_bIsTopOfLadder = 1;
    F.Pawn->m_pLadder = Top;
    // The probes' box (60 high) clears the floor.
    F.Pawn->Location.Z = 62.0f;
    // On the ladder whose top this is: 500 ahead, at the pawn's height.
    FVector Spot = F.AI->FindNearbyWaitSpot(Top);
    EXPECT_NEAR(Spot.X, 0.0f, 1e-3f);
    EXPECT_NEAR(Spot.Y, 500.0f, 1e-3f);
    EXPECT_EQ(Spot.Z, F.Pawn->Location.Z);
    // Another marker: behind it.
    F.Pawn->m_pLadder = nullptr;
    Spot = F.AI->FindNearbyWaitSpot(Top);
    EXPECT_NEAR(Spot.Y, -500.0f, 1e-3f);
    // Blocked behind: the farthest hit of the three probes.
    F.Planes->AddBox(FBox(FVector(-100, -400, 0), FVector(100, -300, 300)));
    F.Planes->AddBox(FBox(FVector(-1000, -200, 0), FVector(-250, 0, 300)));
    F.Planes->AddBox(FBox(FVector(300, -200, 0), FVector(1000, 0, 300)));
    Spot = F.AI->FindNearbyWaitSpot(Top);
    EXPECT_NEAR(Spot.X, 260.0f, 1e-2f);
    // Clear probes over nothing: no spot.
    FAIFixture G;
    AKvLadder* Far = G.Spawn<AKvLadder>(FVector(3000, 3000, 300));
    EXPECT_EQ(G.AI->FindNearbyWaitSpot(Far), FVector(0, 0, 0));
    EXPECT_EQ(G.AI->FindNearbyWaitSpot(nullptr), FVector(0, 0, 0));
}

TEST(AIMakePathToRun, RoutesAwayUnlessTheFirstLegsPassTheEnemy)
{
    // The enemy east of the pawn behind a wall that hides the west from it;
    // the start node by the pawn, a node beyond the enemy and one west.
    for (const UBOOL bDirect : {1, 0})
    {
        FAIFixture F;
        F.Planes->AddBox(FBox(FVector(200, -300, 0), FVector(220, 300, 300)));
        APathNode* Start = F.Node(-50, 0, "Start");
        APathNode* Beyond = F.Node(600, 100, "Beyond");
        APathNode* West = F.Node(-400, 0, "West");
        Start->NextNavigationPoint = Beyond;
        Beyond->NextNavigationPoint = West;
        F.Info->NavigationPointList = Start;
        auto Link = [](ANavigationPoint* From, ANavigationPoint* To) {
            UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
            Spec->Init();
            Spec->Start = From;
            Spec->End = To;
            Spec->Distance = appTrunc((To->Location - From->Location).Size());
            Spec->CollisionRadius = 40;
            Spec->CollisionHeight = 85;
            Spec->ReachFlags = REACH_Walk;
            From->ReachSpecs.AddItem(Spec);
        };
        Link(Start, Beyond);
        Link(Beyond, West);
        if (bDirect)
            Link(Start, West);
        AKvTalvern* Enemy = F.Spawn<AKvTalvern>(FVector(300, 0, 100));
        F.AI->Enemy = Enemy;
        // West is the only node the enemy cannot see but the anchor: the
        // way there past the enemy is refused.
        EXPECT_EQ(F.AI->MakePathToRun(), bDirect);
        EXPECT_EQ(F.AI->RouteGoal, West);
        EXPECT_EQ(Beyond->TraversalCost, 10000 - 316);
        EXPECT_EQ(West->TraversalCost, 0);
        // Nobody to run from.
        F.AI->Enemy = nullptr;
        EXPECT_FALSE(F.AI->MakePathToRun());
    }
}
