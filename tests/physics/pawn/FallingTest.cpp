// Falling, landing, wall hits, the smooth move and the slope rotation, on
// analytic planes.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestPawn.h"
#include "core/XnStandIns.h"

namespace
{
// A falling test actor in the volume, in the world, away from the floor.
ALevelTestActor* Faller(FWalkFixture& F, FVector Location)
{
    ALevelTestActor* A = F.Spawn(Location);
    F.Enter(A);
    A->CollisionRadius = A->CollisionHeight = 10;
    A->Physics = PHYS_Falling;
    return A;
}
} // namespace

TEST(Falling, SubStepsIntegrateAtTheirMiddle)
{
    FWalkFixture F;
    F.Volume->Gravity = FVector(0, 0, -1000);
    ALevelTestActor* A = Faller(F, FVector(0, 0, 500));
    F.ClearCalls();
    A->physFalling(0.12f, 0);
    auto Moves = F.Planes->CallsOf("MoveActor");
    ASSERT_EQ(Moves.size(), 3u);
    // Sub-steps 0.05, 0.035, 0.035 (to float precision).
    EXPECT_NEAR(Moves[0].Delta.Z, -1.25f, 1e-4f);
    EXPECT_NEAR(Moves[1].Delta.Z, -2.3625f, 1e-4f);
    EXPECT_NEAR(Moves[2].Delta.Z, -3.5875f, 1e-4f);
    EXPECT_NEAR(A->Velocity.Z, -120.0f, 2e-3f);

    // The volume's terminal velocity caps it.
    F.Volume->TerminalVelocity = 100;
    A->Velocity = FVector(0, 0, 0);
    A->physFalling(0.12f, 0);
    EXPECT_NEAR(A->Velocity.Z, -100.0f, 1e-3f);

    // Eight sub-steps used already: no move.
    F.ClearCalls();
    A->physFalling(0.12f, 8);
    EXPECT_TRUE(F.Planes->Calls.empty());

    // Outside every zone: "FellOutOfWorld", or moved unchecked when ignored.
    A->Region.ZoneNumber = 0;
    A->physFalling(0.05f, 0);
    EXPECT_EQ(LevelEventsWith("FellOutOfWorld").size(), 1u);
    A->bIgnoreOutOfWorld = 1;
    const FVector Before = A->Location;
    A->physFalling(0.05f, 0);
    EXPECT_EQ(F.Planes->CallsOf("FarMoveActor").size(), 1u);
    EXPECT_LT(A->Location.Z, Before.Z);
}

TEST(Falling, UpwardSlidesAreHalvedForActorsOnly)
{
    // The slide up a steep slope (normal Z 0.6: a wall, not a floor) after
    // the same hit: a plain actor moves half of it, a pawn all of it.
    FVector Slides[2];
    for (UBOOL bPawn : {0, 1})
    {
        FWalkFixture F;
        F.Volume->Gravity = FVector(0, 0, 0);
        F.Planes->AddRamp(FBox(FVector(0, -1000, -1000), FVector(2000, 1000, 1000)), FVector(50, 0, 300),
                          FVector(-0.8f, 0, 0.6f));
        AActor* A = bPawn ? (AActor*)F.Pawn : Faller(F, FVector(0, 0, 300));
        if (bPawn)
        {
            F.Pawn->Controller = nullptr;
            F.Pawn->CollisionRadius = F.Pawn->CollisionHeight = 10;
            A->Location = FVector(0, 0, 300);
            A->Physics = PHYS_Falling;
        }
        A->Velocity = FVector(2000, 0, 0);
        F.ClearCalls();
        A->physFalling(0.05f, 0);
        auto Moves = F.Planes->CallsOf("MoveActor");
        ASSERT_GE(Moves.size(), 2u) << bPawn;
        Slides[bPawn] = Moves[1].Delta;
        EXPECT_GT(Slides[bPawn].Z, 0.0f);
        EXPECT_EQ(LevelEventsWith("HitWall").size(), 1u);
    }
    EXPECT_NEAR(Slides[0].X * 2.0f, Slides[1].X, 1e-3f);
    EXPECT_NEAR(Slides[0].Z * 2.0f, Slides[1].Z, 1e-3f);
}

TEST(Falling, PawnLandsAndWalksOnInTheSameStep)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    P->Physics = PHYS_Falling;
    P->Location = FVector(0, 0, 45);
    P->Velocity = FVector(100, 0, -200);
    P->Acceleration = FVector(300, 0, 0);
    P->AirControl = 0.5f;
    P->Base = nullptr;
    F.ClearCalls();
    P->physFalling(0.05f, 0);
    // The air-control probe, then the support probe.
    auto Probes = F.Planes->CallsOf("SingleLineCheck");
    ASSERT_GE(Probes.size(), 2u);
    EXPECT_EQ(Probes[0].Flags, 0x286u);
    EXPECT_EQ(Probes[1].Flags, 0x297u);
    EXPECT_FLOAT_EQ(Probes[1].Delta.Z, -(8.0f + 0.2f * 40.0f));
    EXPECT_EQ(P->Physics, PHYS_Walking);
    EXPECT_EQ(P->Acceleration, FVector(1, 0, 0));
    EXPECT_EQ(P->Floor, FVector(0, 0, 1));
    EXPECT_EQ(LevelEventsWith("NotifyLanded").size(), 1u);
    EXPECT_EQ(LevelEventsWith(".Landed").size(), 1u);
    // Walking took the rest of the step: a walking probe 35 down.
    EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").back().Delta, FVector(0, 0, -35));

    // A controller that handles the landing: no "Landed".
    FWalkFixture G;
    G.Pawn->Physics = PHYS_Falling;
    G.Pawn->Location = FVector(0, 0, 45);
    G.Pawn->Velocity = FVector(0, 0, -200);
    GNotifyAnswer = 1;
    G.ClearCalls();
    G.Pawn->physFalling(0.05f, 0);
    GNotifyAnswer = 0;
    EXPECT_EQ(LevelEventsWith("NotifyLanded").size(), 1u);
    EXPECT_TRUE(LevelEventsWith(".Landed").empty());
}

TEST(Falling, APawnWithoutGroundUnderItIsNudgedAside)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    F.Planes->Solids.clear();
    // A narrow post under the rim: a floor, but not under most of the
    // cylinder.
    F.Planes->AddBox(FBox(FVector(19, -2, -100), FVector(21, 2, 0)));
    P->Physics = PHYS_Falling;
    P->Location = FVector(0, 0, 45);
    P->Velocity = FVector(0, 0, -100);
    F.Planes->SpotMove = FVector(30, 0, 0);
    appSRand();
    F.ClearCalls();
    P->processLanded(FVector(0, 0, 1), F.Info, 0.02f, 1);
    EXPECT_EQ(P->Physics, PHYS_Falling);
    EXPECT_EQ(P->Location, FVector(30, 0, 45));
    EXPECT_LE(std::fabs(P->Velocity.X), 30.0f);
    EXPECT_LE(std::fabs(P->Velocity.Y), 30.0f);
    EXPECT_TRUE(LevelEventsWith("Landed").empty());
}

TEST(Falling, ActorsLandOrAreThrownByTheirVolume)
{
    FWalkFixture F;
    ALevelTestActor* A = Faller(F, FVector(0, 0, 20));
    F.Volume->bBounceVelocity = 1;
    F.Volume->ZoneVelocity = FVector(100, 0, 0);
    A->processLanded(FVector(0, 0, 1), F.Info, 0, 1);
    EXPECT_EQ(A->Velocity, FVector(100, 0, 80));
    EXPECT_EQ(A->Physics, PHYS_Falling);
    F.Volume->bBounceVelocity = 0;
    A->processLanded(FVector(0, 0, 1), F.Info, 0, 1);
    EXPECT_EQ(A->Physics, PHYS_None);
    EXPECT_EQ(A->Velocity, FVector(0, 0, 0));
    EXPECT_EQ(A->Base, F.Info);
    EXPECT_EQ(LevelEventsWith(".Landed").size(), 1u);
}

TEST(Falling, WallHitsOfPawns)
{
    FWalkFixture F;
    APawn* P = F.Pawn;
    P->Acceleration = FVector(100, 0, 0);
    F.Controller->Destination = P->Location + FVector(100, 0, 0);
    // Dir . normal -0.4 against MinHitWall -0.5: nothing.
    F.Controller->MinHitWall = -0.5f;
    P->processHitWall(FVector(-0.4f, 0.916515f, 0), F.Info);
    EXPECT_TRUE(GLevelEvents.empty());
    // A pawn or no actor: nothing.
    F.Controller->MinHitWall = 1.0f;
    P->processHitWall(FVector(-1, 0, 0), nullptr);
    P->processHitWall(FVector(-1, 0, 0), P);
    EXPECT_TRUE(GLevelEvents.empty());

    // A walking AI pawn that fits crouched: a lapsing crouch request only.
    P->bCanCrouch = 1;
    P->CrouchHeight = 20;
    P->CrouchRadius = 20;
    // An overhang the pawn passes only crouched.
    F.Planes->AddBox(FBox(FVector(20, -1000, 45), FVector(1000, 1000, 500)));
    P->processHitWall(FVector(-1, 0, 0), F.Info);
    EXPECT_TRUE(P->bWantsToCrouch);
    EXPECT_TRUE(P->bTryToUncrouch);
    EXPECT_EQ(P->UncrouchTime, 0.5f);
    EXPECT_TRUE(LevelEventsWith(".HitWall").empty());
    EXPECT_EQ(LevelEventsWith("NotifyHitWall").size(), 1u);

    // An AI pawn falling with no acceleration past a wall steers along its
    // fall, and that wall is not reported; falling straight down it stays.
    for (FLOAT Speed : {300.0f, 0.0f})
    {
        FWalkFixture G;
        G.Volume->Gravity = FVector(0, 0, 0);
        G.Planes->Solids.clear();
        G.Planes->AddBox(FBox(FVector(25, -1000, -1000), FVector(1000, 1000, 1000)));
        G.Pawn->Physics = PHYS_Falling;
        G.Pawn->Location = FVector(0, 0, 300);
        G.Pawn->Velocity = FVector(Speed, 0, -100);
        G.Pawn->Acceleration = FVector(0, 0, 0);
        G.Pawn->GroundSpeed = 1000;
        G.ClearCalls();
        G.Pawn->physFalling(0.05f, 0);
        EXPECT_EQ(G.Pawn->Acceleration, FVector(Speed ? 2000.0f : 0.0f, 0, 0)) << Speed;
        EXPECT_TRUE(LevelEventsWith("HitWall").empty()) << Speed;
    }
}

TEST(Falling, SlopeRotation)
{
    struct FCase
    {
        FVector Normal;
        INT Yaw;
        FRotator Expected;
    };
    const FCase Cases[] = {
        {FVector(0, 0, 1), 1000, FRotator(0, 1000, 0)},
        {FVector(0.31225f, 0, 0.95f), 1000, FRotator(0, 1000, 0)},
        {FVector(0, 0, 0), 500, FRotator(0, 500, 0)},
        {FVector(0.6f, 0, 0.8f), 0, FRotator(-6711, 0, 0)},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(AActor::FindSlopeRotation(Case.Normal, FRotator(123, Case.Yaw, 456)), Case.Expected)
            << Case.Normal.X;
}

TEST(Falling, SmoothMovesStepUpAndSlide)
{
    FWalkFixture F;
    ALevelTestActor* A = F.Spawn(FVector(0, 0, 12));
    F.Enter(A);
    A->CollisionRadius = A->CollisionHeight = 10;
    // A low wall ahead: stepped over.
    F.Planes->AddBox(FBox(FVector(20, -1000, 0), FVector(1000, 1000, 20)));
    F.ClearCalls();
    EXPECT_TRUE(A->moveSmooth(FVector(30, 0, 0)));
    auto Moves = F.Planes->CallsOf("MoveActor");
    ASSERT_EQ(Moves.size(), 4u);
    EXPECT_EQ(Moves[1].Delta, FVector(0, 0, 33));
    EXPECT_EQ(Moves[3].Delta, FVector(0, 0, -33));
    EXPECT_NEAR(A->Location.X, 30.0f, 1e-3f);

    // A slanted wall: slid along it, the first move's result returned.
    FWalkFixture G;
    ALevelTestActor* B = G.Spawn(FVector(0, 0, 300));
    G.Enter(B);
    B->CollisionRadius = B->CollisionHeight = 10;
    G.Planes->AddBox(FBox(FVector(-1000, 20, -1000), FVector(1000, 1000, 1000)));
    G.ClearCalls();
    B->moveSmooth(FVector(20, 20, 0));
    EXPECT_NEAR(B->Location.X, 20.0f, 1e-3f);
    EXPECT_NEAR(B->Location.Y, 10.0f, 1e-3f);
}
