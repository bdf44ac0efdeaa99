// Walking on analytic planes: steps, floor distance, slopes, zone pushes,
// ledges, the velocity update and stepping up; and a walk over the real
// moves.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestPawn.h"
#include "core/XnStandIns.h"

namespace
{
constexpr FLOAT StandZ = 42.15f;

void Walk(FWalkFixture& F, FVector Velocity, FLOAT DeltaTime = 0.05f)
{
    // Full speed and accelerating along it: the speed stays.
    F.Pawn->GroundSpeed = Velocity.Size();
    F.Pawn->Velocity = Velocity;
    F.Pawn->Acceleration = Velocity.SafeNormal() * F.Pawn->AccelRate;
    F.Pawn->physWalking(DeltaTime, 0);
}
} // namespace

TEST(Walking, AStepIsClimbedAndTheProbeReachesTwiceAsFar)
{
    FWalkFixture F;
    // A 30-unit step 10 units ahead of the pawn's front.
    F.Planes->AddBox(FBox(FVector(30, -1000, -100), FVector(1000, 1000, 30)));
    Walk(F, FVector(400, 0, 0));
    auto Moves = F.Planes->CallsOf("MoveActorPS2");
    ASSERT_GE(Moves.size(), 3u);
    EXPECT_EQ(Moves[0].Delta, FVector(20, 0, 0));
    EXPECT_EQ(Moves[1].Delta, FVector(0, 0, 35)); // the checked raise
    auto Probes = F.Planes->CallsOf("SingleLineCheck");
    ASSERT_EQ(Probes.size(), 1u);
    EXPECT_EQ(Probes[0].Delta, FVector(0, 0, -70));
    EXPECT_EQ(Probes[0].Flags, 0x8000DFu);
    // The whole move again above the step, then snapped down onto it.
    EXPECT_NEAR(F.Pawn->Location.Z, 30 + 40, 0.01f);
    EXPECT_NEAR(F.Pawn->Location.X, 30.0f, 0.01f);
    EXPECT_EQ(F.Pawn->Physics, PHYS_Walking);
    EXPECT_EQ(F.Planes->CallsOf("MoveActorStart").size(), 1u);
    EXPECT_EQ(F.Planes->CallsOf("MoveAttachedEnd").size(), 1u);
}

TEST(Walking, ALowCeilingStopsTheRaise)
{
    FWalkFixture F;
    F.Planes->AddBox(FBox(FVector(30, -1000, -100), FVector(1000, 1000, 30)));
    // A ceiling 20 units above the pawn's head.
    F.Planes->AddBox(FBox(FVector(-1000, -1000, StandZ + 40 + 20), FVector(1000, 1000, 500)));
    Walk(F, FVector(400, 0, 0));
    EXPECT_FALSE(F.Planes->Overlaps(F.Pawn->Location, FVector(20, 20, 40)));
    EXPECT_LE(F.Pawn->Location.Z, StandZ + 20 + 0.01f);
    EXPECT_NEAR(F.Pawn->Location.X, 10.0f, 0.01f);
}

TEST(Walking, FloorDistanceIsKeptNearTwoUnits)
{
    struct FCase
    {
        FLOAT Above;
        FLOAT Expected;
    };
    for (const FCase& Case : {FCase{1.5f, 2.15f}, FCase{2.0f, 2.0f}, FCase{3.0f, 0.0f}})
    {
        FWalkFixture F;
        F.Pawn->Location.Z = 40 + Case.Above;
        Walk(F, FVector(100, 0, 0));
        EXPECT_NEAR(F.Pawn->Location.Z - 40, Case.Expected, 1e-3f) << Case.Above;
        EXPECT_EQ(F.Pawn->Velocity.Z, 0.0f);
        EXPECT_NEAR(F.Pawn->Velocity.X, 100.0f, 0.01f);
    }
}

TEST(Walking, LowFrictionSlopesSlide)
{
    for (FLOAT Friction : {4.0f, 5.0f})
    {
        FWalkFixture F;
        F.Planes->Solids.clear();
        // A floor whose normal Z is 0.8, rising toward +X through the origin.
        F.Planes->AddRamp(FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)), FVector(0, 0, 0),
                          FVector(-0.6f, 0, 0.8f));
        F.Volume->GroundFriction = Friction;
        // Standing on it: the box's lowest corner toward the slope.
        const FLOAT Touching = (0.6f * 20 + 0.8f * 40) / 0.8f;
        F.Pawn->Location = FVector(0, 0, Touching + 2.15f / 0.8f);
        F.Pawn->Velocity = FVector(0, 0, 0);
        F.Pawn->Acceleration = FVector(0, 0, 0);
        F.Pawn->Base = nullptr;
        F.Pawn->physWalking(0.05f, 0);
        const UBOOL bSlid = F.Pawn->Location.X < -1e-3f;
        EXPECT_EQ(bSlid, Friction == 4.0f) << Friction << " " << F.Pawn->Location.X;
    }
}

TEST(Walking, ZoneVelocityPushesPlayersAndStrongZonesPushEveryone)
{
    struct FCase
    {
        UBOOL bPlayer;
        FLOAT Zone;
        FLOAT Expected;
    };
    for (const FCase& Case : {FCase{1, 200, 2.0f}, FCase{0, 200, 0.0f}, FCase{0, 400, 4.0f}})
    {
        FWalkFixture F(Case.bPlayer);
        F.Volume->ZoneVelocity = FVector(Case.Zone, 0, 0);
        F.Pawn->Base = nullptr;
        F.Pawn->physWalking(0.02f, 0);
        EXPECT_NEAR(F.Pawn->Location.X, Case.Expected, 1e-4f) << Case.bPlayer << " " << Case.Zone;
    }
}

TEST(Walking, LedgesStopSlowPawnsAndDropRunningOnes)
{
    for (INT Kind = 0; Kind < 4; Kind++)
    {
        // 0 walking pace, 1 crouched, 2 running, 3 walking pace allowed off.
        FWalkFixture F;
        F.Planes->Solids.clear();
        F.Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(-25, 1000, 0)));
        // One step takes the pawn's box off the floor's edge.
        F.Pawn->Location = FVector(-6, 0, StandZ);
        F.Pawn->bIsWalking = Kind == 0 || Kind == 3;
        F.Pawn->bIsCrouched = Kind == 1;
        F.Pawn->bCanWalkOffLedges = Kind == 3;
        F.Controller->MoveTimer = 2.0f;
        const FVector Start = F.Pawn->Location;
        Walk(F, FVector(100, 0, 0));
        if (Kind <= 1)
        {
            EXPECT_EQ(F.Pawn->Location, Start) << Kind;
            EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, 0));
            EXPECT_EQ(F.Pawn->Acceleration, FVector(0, 0, 0));
            EXPECT_EQ(F.Controller->MoveTimer, -1.0f);
            EXPECT_EQ(F.Pawn->Base, nullptr);
            EXPECT_EQ(F.Pawn->Physics, PHYS_Walking);
            EXPECT_TRUE(F.Planes->CallsOf("MoveAttachedEnd").empty());
        }
        else
        {
            EXPECT_EQ(F.Pawn->Physics, PHYS_Falling) << Kind;
            EXPECT_EQ(F.Pawn->Velocity.Z, 0.0f);
            EXPECT_GT(F.Pawn->Velocity.X, 0.0f);
            EXPECT_EQ(LevelEventsWith("Falling").size(), 1u);
            EXPECT_EQ(F.Planes->CallsOf("MoveAttachedEnd").size(), 1u);
        }
    }
}

TEST(Walking, SpeedLimitsAndBraking)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    P->DesiredSpeed = 0.5f;
    P->Velocity = FVector(1000, 0, 0);
    P->Acceleration = FVector(2000, 0, 0);
    P->calcVelocity(FVector(1, 0, 0), 0.05f, 400, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(P->Velocity.X, 200.0f);
    P->bIsWalking = 1;
    P->Velocity = FVector(1000, 0, 0);
    P->calcVelocity(FVector(1, 0, 0), 0.05f, 400, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(P->Velocity.X, 60.0f);
    // A human-controlled pawn ignores DesiredSpeed.
    FWalkFixture G(1);
    G.Pawn->DesiredSpeed = 0.5f;
    G.Pawn->Velocity = FVector(1000, 0, 0);
    G.Pawn->Acceleration = FVector(2000, 0, 0);
    G.Pawn->calcVelocity(FVector(1, 0, 0), 0.05f, 400, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(G.Pawn->Velocity.X, 400.0f);

    // Braking over one 0.03 slice: the average speed left is V (1 - 0.06 F);
    // below 10 the pawn stops, at 11 it keeps that.
    P->bIsWalking = 0;
    P->DesiredSpeed = 1;
    P->Acceleration = FVector(0, 0, 0);
    for (const auto& [Speed, Expected] : {std::pair<FLOAT, FLOAT>{9.9f / 0.94f, 0.0f}, {11.0f / 0.94f, 11.0f}})
    {
        P->Velocity = FVector(Speed, 0, 0);
        P->calcVelocity(FVector(0, 0, 0), 0.03f, 400, 1.0f, 0, 1, 0);
        EXPECT_NEAR(P->Velocity.X, Expected, 1e-3f) << Speed;
    }
}

TEST(Walking, StepUpClimbsAWall)
{
    FWalkFixture F;
    // A wall the pawn stands against.
    F.Planes->AddBox(FBox(FVector(20, -1000, 0), FVector(1000, 1000, 20)));
    F.Pawn->Location = FVector(0, 0, StandZ);
    FCheckResult Hit(0.0f);
    Hit.Normal = FVector(-1, 0, 0);
    F.Pawn->Physics = PHYS_Flying;
    F.ClearCalls();
    F.Pawn->stepUp(FVector(0, 0, -1), FVector(1, 0, 0), FVector(10, 0, 0), Hit);
    auto Moves = F.Planes->CallsOf("MoveActor");
    ASSERT_EQ(Moves.size(), 3u);
    EXPECT_EQ(Moves[0].Delta, FVector(0, 0, 33));
    EXPECT_EQ(Moves[1].Delta, FVector(10, 0, 0));
    EXPECT_EQ(Moves[2].Delta, FVector(0, 0, -33));
    EXPECT_NEAR(F.Pawn->Location.X, 10.0f, 1e-3f);
}

TEST(Walking, OneStepMakesOneProbeAndOneFiling)
{
    FWalkFixture F;
    Walk(F, FVector(100, 0, 0));
    EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), 1u);
    EXPECT_EQ(F.Planes->CallsOf("MoveActorStart").size(), 1u);
    EXPECT_EQ(F.Planes->CallsOf("MoveAttachedEnd").size(), 1u);
    EXPECT_EQ(F.Planes->CallsOf("MoveActorPS2").size(), 1u);
    EXPECT_NEAR(F.Pawn->Location.X, 5.0f, 1e-4f);
    EXPECT_NEAR(F.Pawn->Velocity.X, 100.0f, 0.01f);

    // A zero move with a base: no level call at all.
    F.ClearCalls();
    F.Pawn->Velocity = F.Pawn->Acceleration = FVector(0, 0, 0);
    F.Pawn->physWalking(0.05f, 0);
    EXPECT_TRUE(F.Planes->Calls.empty());
    // Without a controller nothing happens.
    F.Pawn->Controller = nullptr;
    F.Pawn->Velocity = FVector(100, 0, 0);
    F.Pawn->physWalking(0.05f, 0);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_EQ(F.Pawn->Velocity, FVector(100, 0, 0));
}

TEST(Walking, UnderUpwardGravityTheFloorIsAbove)
{
    FWalkFixture F;
    F.Planes->Solids.clear();
    F.Volume->Gravity = FVector(0, 0, 950);
    // Standing on a ceiling 1.5 units away: kept 2.15 away.
    F.Planes->AddBox(FBox(FVector(-1000, -1000, 0), FVector(1000, 1000, 100)));
    F.Pawn->Location = FVector(0, 0, -41.5f);
    Walk(F, FVector(100, 0, 0));
    EXPECT_NEAR(F.Pawn->Location.Z, -42.15f, 1e-3f);
    // With nothing above, the miss moves nothing.
    FWalkFixture G;
    G.Planes->Solids.clear();
    G.Volume->Gravity = FVector(0, 0, 950);
    G.Pawn->bCanWalkOffLedges = 1;
    const FLOAT Z = G.Pawn->Location.Z;
    Walk(G, FVector(100, 0, 0));
    EXPECT_EQ(G.Pawn->Location.Z, Z);
}

TEST(Walking, OverTheLevelsOwnMoves)
{
    FCollisionFixture F;
    AddWalkPawnEvents();
    F.AddSolid(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
    F.AddZone(1, FBox(FVector(-1000, -1000, 0), FVector(1000, 1000, 1000)));
    APhysicsVolume* Volume = F.Spawn<APhysicsVolume>();
    Volume->Gravity = FVector(0, 0, -950);
    Volume->GroundFriction = 8;
    AWalkPawn* P = F.Spawn<AWalkPawn>(FVector(0, 0, StandZ));
    P->PhysicsVolume = Volume;
    P->Region.ZoneNumber = 1;
    P->bCollideWorld = P->bMovable = 1;
    P->SetCollisionSize(20, 40);
    P->SetCollision(1, 1, 1);
    P->Physics = PHYS_Walking;
    P->GroundSpeed = 200;
    P->AccelRate = 2000;
    P->DesiredSpeed = 1;
    P->Controller = F.Spawn<ALevelTestAI>();
    P->Velocity = FVector(200, 0, 0);
    P->Acceleration = FVector(2000, 0, 0);
    FLOAT Heights[10];
    for (INT Step = 0; Step < 10; Step++)
    {
        P->performPhysics(0.05f);
        Heights[Step] = P->Location.Z;
    }
    EXPECT_NEAR(P->Location.X, 100.0f, 0.5f);
    // Kept a steady height above the floor: the floor probe through the BSP
    // stops short of the surface (its back-off), so the pawn settles a few
    // units higher than on exact planes, and stays there.
    EXPECT_GT(P->Location.Z, 40.0f);
    EXPECT_LT(P->Location.Z, 40.0f + 2.4f + 4.0f);
    EXPECT_EQ(Heights[9], Heights[5]);
    EXPECT_EQ(P->Physics, PHYS_Walking);
    EXPECT_EQ(P->Base, F.Info);
    EXPECT_NEAR(P->Velocity.X, 200.0f, 1.0f);
}
