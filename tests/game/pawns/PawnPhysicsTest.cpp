// The game pawn's physics step: the grenade-effect timer, movement noise,
// falling out of the world, crouching for a while, the turn step's skip;
// the stance speeds; turning and banking; ladders; the stairs' mesh drop.
#include <gtest/gtest.h>

#include <cmath>

#include "PawnFixture.h"
#include "engine/XnGameplaySettings.h"
#include "tests/fixtures/ProfileCounts.h"

namespace
{
using FTerroristFixture = TPawnFixture<AKvTerrorist>;
using FTalvernFixture = TPawnFixture<AKvTalvern>;
} // namespace

TEST(PawnPhysics, AGrenadeEffectEndsOnceWithTheEffectThatRanOut)
{
    FTerroristFixture F;
    F.Pawn->GrenadeEffectType = 3;
    F.Pawn->GrenadeEffectTime = 0.05f;
    const std::string End = std::string(F.Pawn->GetName()) + ".EndOfGrenadeEffect(3)";
    for (INT Step = 0; Step < 5; Step++)
        F.Pawn->performPhysics(0.02f);
    EXPECT_EQ(LevelEventsWith("EndOfGrenadeEffect"), std::vector<std::string>{End});
    EXPECT_EQ(F.Pawn->GrenadeEffectType, 0);
    EXPECT_EQ(F.Pawn->GrenadeEffectTime, 0.0f);
}

TEST(PawnPhysics, MovementNoiseAtMostEveryThirdOfASecondAndOnlyWhenFast)
{
    FTerroristFixture F;
    F.Pawn->Physics = PHYS_None;
    struct FStep
    {
        FLOAT Time;
        FVector Velocity;
        UBOOL bNoise;
    } Steps[] = {
        {0.10f, FVector(20, 25, 4), 1},  // squared speed 1041
        {0.30f, FVector(20, 25, 4), 0},  // within 0.33 s of the last check
        {0.44f, FVector(10, 30, 0), 0},  // checked at 1000: not fast enough, and the next check waits
        {0.60f, FVector(20, 60, 0), 0},
        {0.78f, FVector(20, 60, 0), 1},
    };
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Time);
        F.Info->TimeSeconds = Step.Time;
        F.Pawn->Velocity = Step.Velocity;
        GLevelEvents.clear();
        F.Pawn->performPhysics(0.02f);
        EXPECT_EQ(LevelEventsWith("KvMakeMovementNoise").size(), Step.bNoise ? 1u : 0u);
    }
}

TEST(PawnPhysics, AnAIPawnOutsideEveryZoneFallsOutOfTheWorld)
{
    struct FCase
    {
        const char* What;
        EPawnController Kind;
        void (*Set)(AKvPawn*);
        UBOOL bFalls;
    } Cases[] = {
        {"an AI pawn", EPawnController::AI, [](AKvPawn*) {}, 1},
        {"a pawn without a controller", EPawnController::None, [](AKvPawn*) {}, 1},
        {"a local player's pawn", EPawnController::LocalPlayer, [](AKvPawn*) {}, 0},
        {"an exempt pawn", EPawnController::AI, [](AKvPawn* P) { P->bIgnoreOutOfWorld = 1; }, 0},
        {"in root motion", EPawnController::AI, [](AKvPawn* P) { P->Physics = PHYS_RootMotion; }, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FTerroristFixture F(Case.Kind);
        F.Pawn->Region.ZoneNumber = 0;
        Case.Set(F.Pawn);
        if (F.Controller)
            F.Controller->MoveTimer = 1.0f;
        F.Pawn->performPhysics(0.1f);
        EXPECT_EQ(LevelEventsWith("FellOutOfWorld").size(), Case.bFalls ? 1u : 0u);
        // Reported, the step ends there.
        if (F.Controller)
        {
            EXPECT_EQ(F.Controller->MoveTimer, Case.bFalls ? 1.0f : 0.9f);
        }
    }
}

TEST(PawnPhysics, ATimedCrouchEndsWhenItsTimerRunsOutAndThePawnStandsUpAfter)
{
    FTerroristFixture F;
    AKvTerrorist* P = F.Pawn;
    P->bWantsToCrouch = 1;
    P->bTryToUncrouch = 1;
    P->UncrouchTime = 0.5f;
    // The first step crouches; the timer does not run on it.
    P->performPhysics(0.25f);
    ASSERT_TRUE(P->bIsCrouched);
    EXPECT_EQ(P->CollisionHeight, 25.0f);
    EXPECT_EQ(P->UncrouchTime, 0.5f);
    P->performPhysics(0.25f);
    EXPECT_TRUE(P->bWantsToCrouch);
    EXPECT_TRUE(P->bIsCrouched);
    // The second crouched step runs the timer out: the request ends, and
    // the step stands the pawn up once it has moved.
    GLevelEvents.clear();
    P->performPhysics(0.25f);
    EXPECT_FALSE(P->bWantsToCrouch);
    EXPECT_FALSE(P->bTryToUncrouch);
    EXPECT_FALSE(P->bIsCrouched);
    EXPECT_EQ(P->CollisionHeight, 40.0f);
    EXPECT_EQ(LevelEventsWith("EndCrouch").size(), 1u);
}

TEST(PawnPhysics, APlayerAlreadyFacingItsViewGetsNoTurnStep)
{
    struct FCase
    {
        const char* What;
        EPawnController Kind;
        INT Roll;
        INT DesiredYaw;
        UBOOL bTurns;
    } Cases[] = {
        {"a player facing its view", EPawnController::LocalPlayer, 0, 0, 0},
        {"a player with banking", EPawnController::LocalPlayer, 100, 0, 1},
        {"a player turning", EPawnController::LocalPlayer, 0, 1000, 1},
        {"an AI pawn facing its goal", EPawnController::AI, 0, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TPawnFixture<ASpyTerrorist> F(Case.Kind);
        F.Pawn->Physics = PHYS_None;
        F.Pawn->RotationRate = FRotator(0, 0, Case.Roll);
        F.Pawn->DesiredRotation = FRotator(0, Case.DesiredYaw, 0);
        F.Pawn->Rotation = FRotator(0, 0, 0);
        FProfileCounts Counts;
        F.Pawn->performPhysics(0.05f);
        const UBOOL bTurned = !F.Pawn->Steps.empty() && F.Pawn->Steps.back() == "physicsRotation";
        EXPECT_EQ(bTurned, Case.bTurns);
        // The step, its movement and (when it turns) its turn are counted.
        EXPECT_EQ(Counts.Added({KVPROF_KvPawnPhysics, KVPROF_KvPawnStartNewPhysics, KVPROF_TickProbe4}),
                  (std::vector<INT>{1, 1, Case.bTurns ? 1 : 0}));
    }
}

TEST(PawnPhysics, PostTouchServesTheQueueInOrder)
{
    FTerroristFixture F;
    ALevelTestActor* A = F.Spawn(FVector(100, 0, 300));
    ALevelTestActor* B = F.Spawn(FVector(200, 0, 300));
    F.Pawn->PendingTouch = A;
    A->PendingTouch = B;
    for (INT Step = 0; Step < 3; Step++)
        F.Pawn->performPhysics(0.05f);
    EXPECT_EQ(LevelEventsWith("PostTouch"),
              (std::vector<std::string>{Named(A, "PostTouch", F.Pawn), Named(B, "PostTouch", F.Pawn)}));
    EXPECT_EQ(F.Pawn->PendingTouch, nullptr);
    EXPECT_EQ(A->PendingTouch, nullptr);
}

TEST(PawnSpeed, TeamMembersAndHostagesTakeTheirStanceSpeeds)
{
    struct FCase
    {
        const char* What;
        EPawnController Kind;
        BYTE Physics;
        UBOOL bWalking, bCrouched, bStairs;
        BYTE AnalogWalkRate;
        FLOAT Limit;
    } Cases[] = {
        // ceil(10 x 128 / 255) / 10 = 0.6 of the walking speed.
        {"a player walking at half stick", EPawnController::LocalPlayer, PHYS_Walking, 1, 0, 0, 128, 90},
        {"a player walking at full stick", EPawnController::LocalPlayer, PHYS_Walking, 1, 0, 0, 255, 150},
        {"an AI pawn walking", EPawnController::AI, PHYS_Walking, 1, 0, 0, 0, 150},
        {"running", EPawnController::AI, PHYS_Walking, 0, 0, 0, 0, 300},
        {"crouch walking", EPawnController::AI, PHYS_Walking, 1, 1, 0, 0, 70},
        // No crouched running speed: the caller's.
        {"crouch running", EPawnController::AI, PHYS_Walking, 0, 1, 0, 0, 500},
        {"falling", EPawnController::AI, PHYS_Falling, 0, 0, 0, 0, 500},
        {"running on stairs", EPawnController::AI, PHYS_Walking, 0, 0, 1, 0, 300 * 0.894427f},
        {"falling on stairs", EPawnController::AI, PHYS_Falling, 0, 0, 1, 0, 500 * 0.894427f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FTalvernFixture F(Case.Kind);
        AKvTalvern* P = F.Pawn;
        P->m_fWalkingSpeed = 150;
        P->m_fRunningSpeed = 300;
        P->m_fCrouchWalkingSpeed = 70;
        P->m_fCrouchRunningSpeed = 0;
        P->Physics = Case.Physics;
        P->bIsWalking = Case.bWalking;
        P->bIsCrouched = Case.bCrouched;
        P->m_bIsClimbingStairs = Case.bStairs;
        P->AnalogWalkRate = Case.AnalogWalkRate;
        P->Velocity = FVector(2000, 0, 0);
        P->Acceleration = FVector(2000, 0, 0);
        P->calcVelocity(FVector(1, 0, 0), 0.1f, 500, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(P->GroundSpeed, Case.Limit);
        EXPECT_FLOAT_EQ(P->Velocity.Size(), Case.Limit);
    }
}

TEST(PawnSpeed, TerroristsTakeTheGameplaySettings)
{
    UKvGameplaySettings* Settings = ConstructObject<UKvGameplaySettings>(UKvGameplaySettings::StaticClass());
    Settings->m_fTerroristWalkRelaxed = 110;
    Settings->m_fTerroristWalkAlert = 120;
    Settings->m_fTerroristRun = 330;
    Settings->m_fTerroristCrouchRun = 140;
    Settings->m_fTerroristCrouchWalk = 60;
    UKvGameplaySettings* Before = GGameplaySettings;
    GGameplaySettings = Settings;
    struct FCase
    {
        const char* What;
        UBOOL bWalking, bCrouched, bWeapon, bSlung;
        BYTE Alert;
        FLOAT Limit;
    } Cases[] = {
        {"walking, weapon ready, alert 2", 1, 0, 1, 0, 2, 120},
        {"walking, weapon ready, alert 4", 1, 0, 1, 0, 4, 110},
        {"walking without a weapon", 1, 0, 0, 0, 2, 110},
        {"walking, weapon slung", 1, 0, 1, 1, 2, 110},
        {"running", 0, 0, 1, 0, 2, 330},
        {"crouch running", 0, 1, 1, 0, 2, 140},
        {"crouch walking", 1, 1, 1, 0, 2, 60},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TPawnFixture<AKvTerrorist> F(EPawnController::LocalPlayer);
        AKvTerrorist* P = F.Pawn;
        P->bIsWalking = Case.bWalking;
        P->bIsCrouched = Case.bCrouched;
        P->EngineWeapon = Case.bWeapon ? F.Info : nullptr;
        P->bWeaponSlung = Case.bSlung;
        P->m_eAlertLevel = Case.Alert;
        // A player's terrorist walks at its speed whatever the stick.
        P->AnalogWalkRate = 10;
        P->calcVelocity(FVector(1, 0, 0), 0.1f, 500, 0, 0, 0, 0);
        EXPECT_EQ(P->GroundSpeed, Case.Limit);
    }
    GGameplaySettings = Before;
}

namespace
{
// One turn step of an AI pawn at rest.
FRotator TurnOnce(FTerroristFixture& F, FRotator Desired, FLOAT DeltaTime = 0.1f)
{
    F.Pawn->DesiredRotation = Desired;
    F.Pawn->physicsRotation(DeltaTime, F.Pawn->Velocity);
    return F.Pawn->Rotation;
}
} // namespace

TEST(PawnTurn, TurnsByItsRateAndKeepsItsPitchLevelWhileWalking)
{
    FTerroristFixture F;
    F.Pawn->RotationRate = FRotator(0, 10000, 0);
    // Step: the whole part of 0.5 + 0.1 x 10000.
    EXPECT_EQ(TurnOnce(F, FRotator(3000, 5000, 0)), FRotator(0, 1000, 0));
    EXPECT_EQ(F.Pawn->DesiredRotation.Pitch, 0);
    // Flying, the pitch turns too; the short way round.
    F.Pawn->Physics = PHYS_Flying;
    EXPECT_EQ(TurnOnce(F, FRotator(500, 65000, 0)), FRotator(500, 0, 0));
    // Facing its enemy, the controller's faster rate counts.
    APawn* Enemy = F.Spawn<ALevelTestPawn>(FVector(500, 0, 42.15f));
    F.Controller->Enemy = Enemy;
    F.Controller->Focus = Enemy;
    F.Controller->RotationRate = FRotator(0, 30000, 0);
    EXPECT_EQ(TurnOnce(F, FRotator(500, 10000, 0)), FRotator(500, 3000, 0));
}

TEST(PawnTurn, APlayersPawnTurnsTowardItsControllersView)
{
    TPawnFixture<AKvTerrorist> F(EPawnController::LocalPlayer);
    APlayerController* Player = (APlayerController*)F.Controller;
    Player->PlayerTurnRate = 5000;
    Player->bTurningToDesired = 1;
    Player->DesiredRotation = FRotator(0, 4000, 0);
    F.Pawn->RotationRate = FRotator(0, 1, 0);
    // Step: the whole part of 0.5 + 0.1 x 2 x 5000.
    EXPECT_EQ(TurnOnce(F, FRotator(0, 0, 0)), FRotator(0, 1000, 0));
    EXPECT_EQ(F.Pawn->DesiredRotation.Yaw, 4000);
    EXPECT_EQ(Player->Rotation.Yaw, 1000);
    // The controller not turning: nor does the pawn.
    Player->bTurningToDesired = 0;
    EXPECT_EQ(TurnOnce(F, FRotator(0, 0, 0)), FRotator(0, 1000, 0));
}

TEST(PawnTurn, BanksIntoSidewaysAccelerationAndLevelsOff)
{
    struct FCase
    {
        const char* What;
        BYTE Physics;
        FLOAT AccelY; // the velocity's gain over the step, sideways
        FLOAT DeltaTime;
        FLOAT AccelRate;
        INT StartRoll;
        INT Roll;
    } Cases[] = {
        // a.Y = 1000 / 0.1 = 10000; target min(4000, 10000 x 28000 / 2000);
        // a fifth of a second's easing: 0.5 of the way.
        {"flying, to the right", PHYS_Flying, 1000, 0.1f, 2000, 0, 2000},
        // target max(65536 - 4000, 65536 - 140000): from 0, the short way.
        {"flying, to the left", PHYS_Flying, -1000, 0.1f, 2000, 0, 65536 - 2000},
        // Walking leans less: 10000 x 4096 / 2000 = 20480, capped at 4000.
        {"walking fast, to the right", PHYS_Walking, 1000, 0.1f, 2000, 1000, 2500},
        // Too little acceleration: the roll eases back (8 x 0.05 of the way).
        {"flying steadily", PHYS_Flying, 2.5f, 0.05f, 2000, 1000, 600},
        {"flying steadily, rolled left", PHYS_Flying, 2.5f, 0.05f, 2000, 64536, 64936},
        // No time or no acceleration rate: eased, never a non-finite roll.
        {"no time passed", PHYS_Flying, 1000, 0.0f, 2000, 1000, 1000},
        {"no acceleration rate", PHYS_Flying, 1000, 0.05f, 0, 1000, 600},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FTerroristFixture F;
        AKvTerrorist* P = F.Pawn;
        P->Physics = Case.Physics;
        P->AccelRate = Case.AccelRate;
        P->RotationRate = FRotator(0, 0, 4000);
        P->Rotation = P->DesiredRotation = FRotator(0, 0, Case.StartRoll);
        P->Velocity = FVector(300, Case.AccelY, 0);
        P->physicsRotation(Case.DeltaTime, FVector(300, 0, 0));
        EXPECT_EQ(P->Rotation.Roll, Case.Roll);
    }
    // Without a bank limit the roll is levelled at once.
    FTerroristFixture F;
    F.Pawn->Rotation = F.Pawn->DesiredRotation = FRotator(0, 0, 3000);
    F.Pawn->physicsRotation(0.1f, FVector(0, 0, 0));
    EXPECT_EQ(F.Pawn->Rotation.Roll, 0);
}

namespace
{
// A ladder in the middle of the floor: its volume X -30 to 20, Z 0 to 200
// (a brush, so that it encompasses points); the climber faces +X, climbs
// +Z; no wall behind it, so the pawn is pressed toward +X.
template <class T>
struct TLadderFixture : TPawnFixture<T>
{
    ALadderVolume* Ladder;
    explicit TLadderFixture(EPawnController Kind = EPawnController::AI) : TPawnFixture<T>(Kind)
    {
        const FBox Box(FVector(-30, -50, 0), FVector(20, 50, 200));
        Ladder = (ALadderVolume*)UObject::StaticConstructObject(ALadderVolume::StaticClass());
        Ladder->Location = (Box.Min + Box.Max) * 0.5f;
        Ladder->Brush = BuildBrushBox(FBuilderBox(FBox(Box.Min - Ladder->Location, Box.Max - Ladder->Location)));
        Ladder->DrawScale = 1.0f;
        Ladder->DrawScale3D = FVector(1, 1, 1);
        Ladder->FaceDir = FVector(1, 0, 0);
        Ladder->ClimbDir = FVector(0, 0, 1);
        this->Planes->Ladders.push_back({Box, Ladder});
        this->Pawn->Physics = PHYS_Ladder;
        this->Pawn->Base = nullptr;
        this->Pawn->LadderSpeed = 50;
        this->Pawn->OnLadder = Ladder;
    }
    // One step from (0, 0, Z) with that acceleration; the moves it made.
    std::vector<FVector> Climb(FLOAT Z, FVector Acceleration)
    {
        this->Pawn->Location = FVector(0, 0, Z);
        this->Pawn->Acceleration = Acceleration;
        this->ClearCalls();
        this->Pawn->physLadder(0.1f, 0);
        std::vector<FVector> Moves;
        for (const FPlaneCall& Call : this->Planes->CallsOf("MoveActor"))
            Moves.push_back(Call.Delta);
        return Moves;
    }
};
} // namespace

TEST(PawnLadder, ClimbSpeedsByStance)
{
    struct FCase
    {
        const char* What;
        UBOOL bTeamMember;
        UBOOL bWalking;
        FLOAT AccelZ;
        FLOAT Climb; // the climb move of a 0.1 s step at a ladder speed of 50
    } Cases[] = {
        {"walking up", 1, 1, 1, 5},
        {"walking down", 1, 1, -1, -5},
        {"a running team member sliding down", 1, 0, -1, -50},
        {"a running team member going up", 1, 0, 1, 10},
        {"a running terrorist going down", 0, 0, -1, -10},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TLadderFixture<AKvTalvern> F;
        F.Pawn->PawnType = Case.bTeamMember ? PAWN_TeamMember : PAWN_Terrorist;
        F.Pawn->bIsWalking = Case.bWalking;
        const std::vector<FVector> Moves = F.Climb(100, FVector(0, 0, Case.AccelZ));
        ASSERT_EQ(Moves.size(), 2u);
        EXPECT_EQ(Moves[0], FVector(0, 0, Case.Climb));
        // Then pressed against the ladder at the same speed.
        EXPECT_FLOAT_EQ(Moves[1].X, std::fabs(Case.Climb));
        EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, Case.Climb * 10));
    }
}

TEST(PawnLadder, LatentMovesClimbDownBySumOfTheirAcceleration)
{
    TLadderFixture<AKvTerrorist> F;
    F.Pawn->bIsWalking = 1;
    // Input against the climb direction goes down...
    EXPECT_EQ(F.Climb(100, FVector(5, 0, -1))[0], FVector(0, 0, -5));
    // ...but a latent move's steering goes down only when its components
    // sum below zero.
    F.Controller->GetStateFrame()->LatentAction = 501;
    EXPECT_EQ(F.Climb(100, FVector(5, 0, -1))[0], FVector(0, 0, 5));
    EXPECT_EQ(F.Climb(100, FVector(-5, 0, 1))[0], FVector(0, 0, -5));
}

TEST(PawnLadder, LeavingTheTopStepsOffOverIt)
{
    TLadderFixture<AKvTerrorist> F;
    F.Pawn->bIsWalking = 1;
    const std::vector<FVector> Moves = F.Climb(195, FVector(0, 0, 1));
    // The climb out, then up 1.1 H, along the wall 0.5 R, down 1.5 H, back 0.4 R.
    const std::vector<FVector> Want = {FVector(0, 0, 5), FVector(0, 0, 44), FVector(10, 0, 0), FVector(0, 0, -60),
                                       FVector(-8, 0, 0)};
    ASSERT_EQ(Moves.size(), Want.size());
    for (size_t i = 0; i < Want.size(); i++)
    {
        EXPECT_NEAR(Moves[i].X, Want[i].X, 1e-4f) << i;
        EXPECT_NEAR(Moves[i].Z, Want[i].Z, 1e-4f) << i;
    }
    EXPECT_EQ(F.Pawn->Velocity, FVector(0, 0, 0));
}

TEST(PawnLadder, TheFloorEndsTheClimbAndAPawnWithoutAControllerFalls)
{
    TLadderFixture<AKvTerrorist> F;
    F.Pawn->bIsWalking = 1;
    // Going down onto the floor (the pawn's feet 2 above it).
    const std::vector<FVector> Moves = F.Climb(42, FVector(0, 0, -1));
    EXPECT_EQ(Moves.size(), 1u);
    EXPECT_EQ(LevelEventsWith("EndClimbLadder"),
              std::vector<std::string>{Named(F.Pawn, "EndClimbLadder", F.Ladder)});
    EXPECT_EQ(F.Pawn->Physics, PHYS_Ladder);

    TLadderFixture<AKvTerrorist> G(EPawnController::None);
    EXPECT_TRUE(G.Climb(100, FVector(0, 0, 1)).empty());
    EXPECT_EQ(G.Pawn->Physics, PHYS_Falling);
    EXPECT_EQ(G.Pawn->Velocity, FVector(0, 0, 0));
}

TEST(PawnStairs, TheStandingMeshDropsOnStairs)
{
    FTerroristFixture F;
    F.Pawn->StandPrePivotZ = 3;
    struct FCase
    {
        UBOOL bStairs;
        FLOAT Z, Want;
    } Cases[] = {{1, 3, -2}, {1, 10, 10}, {0, 3, 3}};
    for (const FCase& Case : Cases)
    {
        F.Pawn->m_bIsClimbingStairs = Case.bStairs;
        F.Pawn->SetPrePivot(FVector(1, 2, Case.Z));
        EXPECT_EQ(F.Pawn->PrePivot, FVector(1, 2, Case.Want)) << Case.bStairs << " " << Case.Z;
    }
}
