// Pawn steering: the move timer, the steering step toward a destination,
// turning toward a focus, and the ways around a wall.
#include <gtest/gtest.h>

#include "PhysicsTestPawn.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
// Adds to the walking fixture what these tests count on: an average physics time of 0.05, from
// which the braking distance follows, and a jump speed of 420, which the wall jump shows as its
// rise.
struct FSteerFixture : FWalkFixture
{
    FSteerFixture()
    {
        static const UBOOL Ready = [] {
            if (!((UObject*)AWalkPawn::StaticClass()->GetDefaultObject())->FindFunction(FName("EyePosition")))
                AddEventStandIn(AWalkPawn::StaticClass(), "EyePosition", (INT)sizeof(FVector),
                                [](UObject*, FFrame& Stack, void*) { EventParms<FVector>(Stack) = FVector(0, 0, 30); });
            return 1;
        }();
        (void)Ready;
        Pawn->AvgPhysicsTime = 0.05f;
        Pawn->JumpSpeed = 420.0f;
        Pawn->bCanJump = 1;
    }
};
} // namespace

// Each move is 300 units long. The plain row fits 1 + 2 x 300 / 400 = 2.5, and a pawn with no
// speed to go by gets a flat 0.5. A walk factor of 0.25 puts 1 / 0.25 = 4 in place of the 2, which
// gives 4.0, while 1 / 0.8 = 1.25 is below 2 and changes nothing.
TEST(Steering, MoveTimerTable)
{
    struct FCase
    {
        const char* What;
        FLOAT DesiredSpeed, GroundSpeed;
        BYTE Physics;
        UBOOL bWalking;
        FLOAT WalkFactor;
        UBOOL bAwaitingMover;
        FLOAT Timer;
    };
    const FCase Cases[] = {
        {"plain", 1, 400, PHYS_Walking, 0, 0.3f, 0, 2.5f},
        {"standing still", 0, 400, PHYS_Walking, 0, 0.3f, 0, 0.5f},
        {"standing still, awaiting a mover", 0, 400, PHYS_Walking, 0, 0.3f, 1, 2.5f},
        {"no ground speed", 1, 0, PHYS_Walking, 0, 0.3f, 0, 0.5f},
        {"walking slowly", 1, 400, PHYS_Walking, 1, 0.25f, 0, 4.0f},
        {"walking, small factor", 1, 400, PHYS_Walking, 1, 0.8f, 0, 2.5f},
        {"walking, no factor", 1, 400, PHYS_Walking, 1, 0.0f, 0, 2.5f},
        {"flying at air speed", 1, 400, PHYS_Flying, 0, 0.3f, 0, 2.0f},
    };
    for (const FCase& C : Cases)
    {
        FSteerFixture F;
        F.Pawn->DesiredSpeed = C.DesiredSpeed;
        F.Pawn->GroundSpeed = C.GroundSpeed;
        F.Pawn->Physics = C.Physics;
        F.Pawn->bIsWalking = C.bWalking;
        F.Pawn->WalkSpeedFactor = C.WalkFactor;
        F.Controller->bPreparingMove = C.bAwaitingMover;
        F.Controller->PendingMoveActor = C.bAwaitingMover ? F.Info : nullptr;
        F.Pawn->setMoveTimer(300.0f);
        EXPECT_FLOAT_EQ(F.Controller->MoveTimer, C.Timer) << C.What;
    }
}

TEST(Steering, WalkingTowardAPointSteersAndBrakesOnce)
{
    FSteerFixture F;
    APawn* P = F.Pawn;
    const FVector Start = P->Location;
    // Straight ahead: full acceleration along the floor.
    EXPECT_EQ(P->moveToward(Start + FVector(500, 0, 300), nullptr), 0);
    EXPECT_EQ(P->Acceleration, FVector(2000, 0, 0));
    // Drifting sideways: steered against the drift.
    P->Velocity = FVector(0, 400, 0);
    // The correction of 80 is a fifth of the speed of 400. It is taken off along the drift and
    // added toward the destination: 0 - 80 in Y and 2000 + 80 in X.
    P->moveToward(Start + FVector(500, 0, 0), nullptr);
    EXPECT_NEAR(P->Acceleration.X, 2080.0f, 1e-2f);
    EXPECT_NEAR(P->Acceleration.Y, -80.0f, 1e-2f);
    // Close enough to brake (within 1.4 x 0.05 x 400 = 28): x 0.51 once,
    // then capped at 200 / speed.
    P->Velocity = FVector(400, 0, 0);
    EXPECT_EQ(P->moveToward(Start + FVector(25, 0, 0), nullptr), 0);
    EXPECT_FLOAT_EQ(P->DesiredSpeed, 0.5f);
    EXPECT_TRUE(P->bSlowedForArrival);
    // Were the factor 0.51 applied again, 0.9 would become 0.459. The 0.5 shows that only the cap
    // of 200 / 400 still acts once bSlowedForArrival is set.
    P->DesiredSpeed = 0.9f;
    P->moveToward(Start + FVector(25, 0, 0), nullptr);
    EXPECT_FLOAT_EQ(P->DesiredSpeed, 0.5f);
    // Reached: stopped, the point becomes the anchor.
    APathNode* Node = F.Spawn<APathNode>(Start + FVector(5, 0, 0));
    EXPECT_EQ(P->moveToward(Node->Location, Node), 1);
    EXPECT_EQ(P->Acceleration, FVector(0, 0, 0));
    EXPECT_EQ(P->Anchor, Node);
    EXPECT_EQ(F.Controller->MoveResult, 1);
    // Without a controller nothing happens.
    P->Controller = nullptr;
    P->Acceleration = FVector(1, 2, 3);
    EXPECT_EQ(P->moveToward(Start + FVector(500, 0, 0), nullptr), 0);
    EXPECT_EQ(P->Acceleration, FVector(1, 2, 3));
}

TEST(Steering, TowardAPawnEndsWithinBothRadiiWithoutBraking)
{
    FSteerFixture F;
    APawn* P = F.Pawn;
    AWalkPawn* Other = F.Spawn<AWalkPawn>(P->Location + FVector(100, 0, 0));
    Other->CollisionRadius = 30.0f;
    F.Controller->MoveTarget = Other;
    // At this speed the braking distance is 1.4 x 0.05 x 2000 = 140, more than the 100 left, so a
    // plain point would slow the pawn here.
    P->Velocity = FVector(2000, 0, 0);
    EXPECT_EQ(P->moveToward(Other->Location, Other), 0);
    EXPECT_EQ(P->DesiredSpeed, 1.0f);
    Other->Location = P->Location + FVector(49, 0, 0);
    // 49 is just under the two radii, 20 + 30. No actor is passed, so the wider reach comes from
    // the controller's MoveTarget.
    EXPECT_EQ(P->moveToward(Other->Location, nullptr), 1);
    EXPECT_EQ(F.Controller->MoveResult, 1);
    EXPECT_EQ(P->DesiredSpeed, 1.0f);
    EXPECT_FALSE(P->bSlowedForArrival);
}

TEST(Steering, FallingPawnsSteerOnlyUnderWeakGravity)
{
    FSteerFixture F;
    APawn* P = F.Pawn;
    // The default volume's gravity is the measure for what counts as weak. The object is shared
    // with other tests, so the old value goes back at the end, which the EXPECT checks between
    // cannot skip.
    APhysicsVolume* Default = (APhysicsVolume*)APhysicsVolume::StaticClass()->GetDefaultObject();
    const FVector OldGravity = Default->Gravity;
    Default->Gravity = FVector(0, 0, -950);
    P->Physics = PHYS_Falling;
    P->Acceleration = FVector(1, 2, 3);
    EXPECT_EQ(P->moveToward(P->Location + FVector(300, 400, 0), nullptr), 0);
    EXPECT_EQ(P->Acceleration, FVector(1, 2, 3));

    // 400 is weaker than the default 950, so steering is allowed. The level part (300, 400) is 500
    // long, which splits 2000 into 1200 and 1600; the height of 500 adds nothing.
    F.Volume->Gravity = FVector(0, 0, -400);
    EXPECT_EQ(P->moveToward(P->Location + FVector(300, 400, 500), nullptr), 0);
    EXPECT_NEAR(P->Acceleration.X, 1200.0f, 1e-2f);
    EXPECT_NEAR(P->Acceleration.Y, 1600.0f, 1e-2f);
    EXPECT_EQ(P->Acceleration.Z, 0.0f);
    // Sinking away from a point far above: the move is abandoned.
    P->Velocity = FVector(0, 0, -10);
    // The return is 1 as for an arrival, so MoveResult has to tell them apart: 2 for abandoned, 1
    // for reached.
    EXPECT_EQ(P->moveToward(P->Location + FVector(0, 0, 34), nullptr), 1);
    EXPECT_EQ(F.Controller->MoveResult, 2);
    Default->Gravity = OldGravity;
}

// A full turn is 65536 units, so -X is 32768, -Y is 49152 and 45 degrees up is 8192.
TEST(Steering, RotateTowardLooksLevelWhileWalking)
{
    FSteerFixture F;
    APawn* P = F.Pawn;
    P->rotateToward(nullptr, P->Location + FVector(-100, 0, 100));
    EXPECT_EQ(P->DesiredRotation.Pitch, 0);
    EXPECT_NEAR(P->DesiredRotation.Yaw, 32768, 1);
    P->rotateToward(nullptr, P->Location + FVector(0, -100, 0));
    EXPECT_NEAR(P->DesiredRotation.Yaw, 49152, 1);
    // Not walking: the pitch follows the point.
    P->Physics = PHYS_Flying;
    P->bFreeFlight = 1;
    P->rotateToward(nullptr, P->Location + FVector(100, 0, 100));
    EXPECT_NEAR(P->DesiredRotation.Pitch, 8192, 1);

    // Moving toward the path's end: look along the path.
    P->Physics = PHYS_Walking;
    APathNode* From = F.Spawn<APathNode>(FVector(0, 500, 0));
    APathNode* To = F.Spawn<APathNode>(FVector(100, 500, 0));
    UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
    Spec->Start = From;
    Spec->End = To;
    F.Controller->CurrentPath = Spec;
    F.Controller->MoveTarget = To;
    // The pawn stands at X 0 and Y 0, so even a speed of 1 along +Y takes it toward To, and it
    // looks along the path's own direction, +X, which is yaw 0. At rest it looks straight at To
    // instead, about 79 degrees round.
    P->Velocity = FVector(0, 1, 0);
    P->rotateToward(To, FVector(0, 0, 0));
    EXPECT_EQ(P->DesiredRotation.Yaw, 0);
    P->Velocity = FVector(0, 0, 0);
    P->rotateToward(To, FVector(0, 0, 0));
    EXPECT_NE(P->DesiredRotation.Yaw, 0);
}

TEST(WallAdjust, JumpsStepsAsideOrGivesUp)
{
    const FVector HitNormal(-1, 0, 0);
    {
        // Neither side sees the destination: no box trace at all.
        FSteerFixture F;
        // The wall reaches 1000 units to either side, far beyond a step aside, so no place next to
        // the pawn has a view past it.
        F.Planes->AddBox(FBox(FVector(100, -1000, 0), FVector(120, 1000, 1000)));
        F.Controller->Destination = F.Pawn->Location + FVector(400, 0, 0);
        F.ClearCalls();
        EXPECT_FALSE(F.Pawn->PickWallAdjust(HitNormal));
        EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), 3u);
        EXPECT_FALSE(F.Controller->bAdjusting);
    }
    {
        // Room above: a jump away from the wall.
        FSteerFixture F;
        F.Controller->Destination = F.Pawn->Location + FVector(400, 0, 0);
        EXPECT_TRUE(F.Pawn->PickWallAdjust(HitNormal));
        EXPECT_EQ(F.Pawn->Physics, PHYS_Falling);
        EXPECT_EQ(F.Pawn->Velocity, FVector(400, 0, 420));
        EXPECT_EQ(F.Pawn->Acceleration, FVector(2000, 0, 0));
    }
    {
        // A ceiling 10 above the head: no jump, a step aside to the right
        // (16 + 1.5 x 20 units).
        FSteerFixture F;
        const FVector At = F.Pawn->Location;
        F.Planes->AddBox(FBox(FVector(-1000, -1000, At.Z + 50), FVector(1000, 1000, At.Z + 100)));
        F.Controller->Destination = At + FVector(400, 0, 0);
        EXPECT_TRUE(F.Pawn->PickWallAdjust(HitNormal));
        EXPECT_EQ(F.Pawn->Physics, PHYS_Walking);
        EXPECT_TRUE(F.Controller->bAdjusting);
        EXPECT_EQ(F.Controller->AdjustLoc, At + FVector(0, -46, 0));
    }
    {
        // Already there, or falling: nothing.
        FSteerFixture F;
        F.Controller->Destination = F.Pawn->Location + FVector(10, 0, 0);
        EXPECT_FALSE(F.Pawn->PickWallAdjust(HitNormal));
        F.Controller->Destination = F.Pawn->Location + FVector(400, 0, 0);
        // The same destination led to a jump from walking above, so the physics mode alone makes
        // the difference here.
        F.Pawn->Physics = PHYS_Falling;
        EXPECT_FALSE(F.Pawn->PickWallAdjust(HitNormal));
    }
    {
        // A flier close below its destination's height rises by its half-height.
        FSteerFixture F;
        F.Pawn->Physics = PHYS_Flying;
        const FVector At = F.Pawn->Location + FVector(0, 0, 200);
        // At 200 units up the floor plays no part. The adjustment is straight up by 40, with
        // nothing sideways although the destination is 60 ahead.
        F.Pawn->Location = At;
        F.Controller->Destination = At + FVector(60, 0, -5);
        EXPECT_TRUE(F.Pawn->PickWallAdjust(HitNormal));
        EXPECT_EQ(F.Controller->AdjustLoc, At + FVector(0, 0, 40));
    }
}
