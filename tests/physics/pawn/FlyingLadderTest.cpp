// Flying pawns and the default ladder climb, over the plane level (its
// ladder boxes keep the pawn's OnLadder current).
#include <gtest/gtest.h>

#include "PhysicsTestPawn.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
std::vector<FVector> MoveDeltas(const UPlaneLevel* Planes)
{
    std::vector<FVector> Deltas;
    for (const FPlaneCall& Call : Planes->CallsOf("MoveActor"))
        Deltas.push_back(Call.Delta);
    return Deltas;
}

void ExpectNear(const FVector& Got, const FVector& Want, const char* What)
{
    EXPECT_NEAR((Got - Want).Size(), 0.0f, 1e-3f) << What << ": " << Got.X << " " << Got.Y << " " << Got.Z;
}

// A flying pawn 500 above the floor, at rest, in a frictionless volume.
struct FFlyFixture : FWalkFixture
{
    explicit FFlyFixture(UBOOL bPlayer = 0) : FWalkFixture(bPlayer)
    {
        Pawn->Physics = PHYS_Flying;
        Pawn->Base = nullptr;
        Pawn->Location = FVector(0, 0, 500);
        Pawn->Floor = FVector(0, 0, 0);
    }
};
} // namespace

TEST(Flying, ZoneVelocityCarriesPlayersAlwaysOthersAbove300)
{
    const struct
    {
        UBOOL bPlayer;
        FLOAT Zone;
        FLOAT Moved;
    } Cases[] = {{0, 300.0f, 0.0f}, {0, 300.1f, 30.01f}, {1, 300.0f, 30.0f}, {1, 10.0f, 1.0f}};
    for (const auto& Case : Cases)
    {
        FFlyFixture F(Case.bPlayer);
        F.Volume->ZoneVelocity = FVector(Case.Zone, 0, 0);
        F.Pawn->physFlying(0.1f, 0);
        const std::vector<FVector> Deltas = MoveDeltas(F.Planes);
        ASSERT_EQ(Deltas.size(), 1u);
        EXPECT_NEAR(Deltas[0].X, Case.Moved, 1e-3f) << Case.bPlayer << " " << Case.Zone;
        EXPECT_EQ(F.Pawn->Floor, FVector(0, 0, 1));
        EXPECT_NEAR(F.Pawn->Velocity.X, Case.Moved * 10.0f, 1e-2f);
    }
}

TEST(Flying, BlockedMovesStepUpOrSlide)
{
    // A 10-unit step ahead: climbed, and the climb is left out of the velocity.
    FFlyFixture F;
    F.Planes->AddBox(FBox(FVector(30, -500, -100), FVector(300, 500, 470)));
    F.Pawn->Velocity = FVector(600, 0, 0);
    F.Pawn->physFlying(0.1f, 0);
    ExpectNear(F.Pawn->Location, FVector(60, 0, 510), "stepped");
    ExpectNear(F.Pawn->Velocity, FVector(600, 0, 0), "velocity");
    EXPECT_EQ(F.Pawn->Floor, FVector(-1, 0, 0));

    // Diving into a wall: a slide along it, the wall as Floor.
    FFlyFixture G;
    G.Planes->AddBox(FBox(FVector(30, -500, -100), FVector(300, 500, 2000)));
    G.Pawn->Velocity = FVector(600, 0, -600);
    G.Pawn->physFlying(0.1f, 0);
    EXPECT_EQ(G.Pawn->Floor, FVector(-1, 0, 0));
    EXPECT_NEAR(G.Pawn->Location.X, 10.0f, 1e-3f);
    EXPECT_LT(G.Pawn->Location.Z, 500.0f - 30.0f);
    EXPECT_EQ(MoveDeltas(G.Planes).size(), 2u);
}

TEST(Flying, OutOfTheWorldAPlayerWaitsOthersAreRemoved)
{
    for (UBOOL bPlayer : {0, 1})
    {
        FFlyFixture F(bPlayer);
        F.Controller->bIsPlayer = bPlayer;
        F.Pawn->Region.ZoneNumber = 0;
        F.Pawn->Velocity = FVector(100, 0, 0);
        F.Pawn->physFlying(0.1f, 0);
        EXPECT_EQ(F.Pawn->bDeleteMe, !bPlayer);
        EXPECT_TRUE(F.Planes->CallsOf("MoveActor").empty());
        EXPECT_EQ(F.Pawn->Location, FVector(0, 0, 500));
    }
}

namespace
{
// A ladder against a wall (X 20 to 40, up to Z 180), its volume X -30 to
// 20 and up to Z 200; the climber faces +X and climbs +Z.
struct FLadderFixture : FWalkFixture
{
    ALadderVolume* Ladder;
    FLadderFixture()
    {
        Planes->AddBox(FBox(FVector(20, -100, 0), FVector(40, 100, 180)));
        Ladder = (ALadderVolume*)UObject::StaticConstructObject(ALadderVolume::StaticClass());
        Ladder->FaceDir = FVector(1, 0, 0);
        Ladder->ClimbDir = FVector(0, 0, 1);
        Planes->Ladders.push_back({FBox(FVector(-30, -50, 0), FVector(20, 50, 200)), Ladder});
        Pawn->Physics = PHYS_Ladder;
        Pawn->Base = nullptr;
        Pawn->LadderSpeed = 200;
        Pawn->OnLadder = Ladder;
    }
    void Climb(FLOAT Z, FLOAT Up)
    {
        Pawn->Location = FVector(0, 0, Z);
        Pawn->Acceleration = FVector(0, 0, Up);
        ClearCalls();
        Pawn->physLadder(0.1f, 0);
    }
};
} // namespace

TEST(Ladder, ClimbingOutOfTheTopGoesOverItAndWalks)
{
    FLadderFixture F;
    F.Climb(195, 1);
    // The face move (blocked by the wall), the climb out, then over the top.
    const std::vector<FVector> Want = {FVector(40, 0, 0),  FVector(0, 0, 20),  FVector(0, 0, 44),
                                       FVector(10, 0, 0), FVector(0, 0, -64), FVector(-7, 0, 0)};
    const std::vector<FVector> Got = MoveDeltas(F.Planes);
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Want.size(); i++)
        ExpectNear(Got[i], Want[i], "over the top");
    EXPECT_EQ(F.Pawn->Physics, PHYS_Walking);
    EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, 0));

    // Climbing out at the bottom falls.
    FLadderFixture G;
    G.Planes->Solids.erase(G.Planes->Solids.begin()); // no floor
    G.Climb(5, -1);
    EXPECT_EQ(G.Pawn->Physics, PHYS_Falling);
}

TEST(Ladder, AFaceMoveOffTheLadderHandsTheRestToWalking)
{
    FLadderFixture F;
    // No wall: the face move leaves the volume, stopped by a post at X 45.
    F.Planes->Solids.erase(F.Planes->Solids.begin() + 1);
    F.Planes->AddBox(FBox(FVector(45, -100, 0), FVector(60, 100, 300)));
    F.Pawn->Acceleration = FVector(0, 0, 1);
    F.Pawn->Location = FVector(0, 0, 42.15f);
    F.ClearCalls();
    F.Pawn->physLadder(0.1f, 0);
    EXPECT_EQ(F.Pawn->Physics, PHYS_Walking);
    // The walk made moves of its own in the same step.
    EXPECT_FALSE(F.Planes->CallsOf("MoveActorPS2").empty());
}

TEST(Ladder, AtTheBottom)
{
    // Feet on the floor while climbing down: a step away from the ladder,
    // measured over the time the climb left.
    FLadderFixture F;
    F.Climb(45, -1);
    const std::vector<FVector> Moves = MoveDeltas(F.Planes);
    ASSERT_EQ(Moves.size(), 2u);
    ExpectNear(Moves[1], FVector(-30, 0, 0), "step away");
    ExpectNear(F.Pawn->Velocity, FVector(-400, 0, 0), "velocity");

    // The step-off probe: blocked halfway, no face move and back up 16.5;
    // free, a face move first.
    const struct
    {
        FLOAT Z;
        std::vector<FVector> Want;
    } Probes[] = {
        {76.5f, {FVector(0, 0, -20), FVector(0, 0, -33), FVector(0, 0, 16.5f)}},
        {150.0f, {FVector(0, 0, -20), FVector(0, 0, -33), FVector(40, 0, 0), FVector(0, 0, 33)}},
    };
    for (const auto& Probe : Probes)
    {
        FLadderFixture G;
        G.Climb(Probe.Z, -1);
        const std::vector<FVector> Got = MoveDeltas(G.Planes);
        ASSERT_EQ(Got.size(), Probe.Want.size()) << Probe.Z;
        for (size_t i = 0; i < Got.size(); i++)
            ExpectNear(Got[i], Probe.Want[i], "step-off");
        EXPECT_EQ(G.Pawn->Physics, PHYS_Ladder);
    }
}

TEST(Ladder, StillNoFaceMovesOrNoController)
{
    // No acceleration: zero velocity, no move.
    FLadderFixture F;
    F.Pawn->Velocity = FVector(5, 5, 5);
    F.Climb(100, 0);
    EXPECT_TRUE(F.Planes->Calls.empty());
    EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, 0));
    EXPECT_EQ(F.Pawn->Physics, PHYS_Ladder);

    // A ladder without face moves: only along ClimbDir, both ways.
    for (FLOAT Up : {1.0f, -1.0f})
    {
        FLadderFixture G;
        G.Ladder->bNoFaceMoves = 1;
        G.Climb(100, Up);
        const std::vector<FVector> Got = MoveDeltas(G.Planes);
        ASSERT_EQ(Got.size(), 1u);
        ExpectNear(Got[0], FVector(0, 0, 20 * Up), "climb only");
        ExpectNear(G.Pawn->Velocity, FVector(0, 0, 200 * Up), "velocity");
    }

    // No controller: falling, without a move.
    FLadderFixture H;
    H.Pawn->Controller = nullptr;
    H.Climb(100, 1);
    EXPECT_TRUE(H.Planes->Calls.empty());
    EXPECT_EQ(H.Pawn->Physics, PHYS_Falling);
}
