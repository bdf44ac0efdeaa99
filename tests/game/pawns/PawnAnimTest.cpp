// Movement animation: the classes' movement sets, the special pending
// actions, the turn thresholds and the update of a pawn without a skeleton.
#include <gtest/gtest.h>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "tests/fixtures/EventStandIns.h"

namespace
{
void RecordPending(UObject*, FFrame& Stack, void*)
{
    GLevelEvents.push_back("PlaySpecialPendingAction(" + std::to_string(EventParms<BYTE>(Stack)) + ")");
}

void AddAnimEvents()
{
    static const UBOOL Ready = [] {
        AddEventStandIn(AKvPawn::StaticClass(), "PlaySpecialPendingAction", 1, &RecordPending);
        AddEventStandIn(AKvPawn::StaticClass(), "AttenuateEffect", (INT)sizeof(INT),
                        [](UObject*, FFrame&, void*) { GLevelEvents.push_back("AttenuateEffect"); });
        return 1;
    }();
    (void)Ready;
}

std::string SetText(const APawn* P)
{
    std::string Text;
    for (INT i = 0; i < 4; i++)
        Text += std::string(*P->MovementAnims[i]) + (P->MovementAnimReversed[i] ? "<" : "") + ",";
    return Text + *P->TurnLeftAnim + "," + *P->TurnRightAnim;
}
} // namespace

TEST(PawnMovementAnim, MovementSetsByClassAndStance)
{
    TPawnFixture<AKvTalvern> Member(EPawnController::None);
    TPawnFixture<AKvTerrorist> Terrorist(EPawnController::None);
    AddAimEvents();
    AKvEngineWeapon* Handgun = Terrorist.Spawn<AKvEngineWeapon>();
    Handgun->m_eWeaponCategory = 0;
    struct
    {
        AKvPawn* Pawn;
        BYTE Physics;
        UBOOL bCrouched, bWalking, bKneeling;
        AKvEngineWeapon* Weapon;
        const char* Set;
    } const Cases[] = {
        {Member.Pawn, 1, 0, 0, 0, nullptr,
         "StandRunForward,StandRunLeft,StandRunBack,StandRunRight,StandTurnLeft,StandTurnRight"},
        {Member.Pawn, 1, 1, 1, 0, nullptr,
         "CrouchWalkForward,CrouchWalkLeft,CrouchWalkBack,CrouchWalkRight,CrouchTurnLeft,CrouchTurnRight"},
        {Member.Pawn, 1, 0, 0, 1, nullptr,
         "CrouchWalkForward,CrouchWalkLeft,CrouchWalkBack,CrouchWalkRight,KneelTurnLeft,KneelTurnRight"},
        // Down a ladder: the climb backwards, or running, a slide.
        {Member.Pawn, 9, 0, 1, 0, nullptr,
         "StandLadderUp_c,StandLadderUp_c,StandLadderUp_c<,StandLadderUp_c,StandLadderUp_c,StandLadderUp_c"},
        {Member.Pawn, 9, 0, 0, 0, nullptr,
         "StandLadderUp_c,StandLadderUp_c,StandLadderSlide_nt,StandLadderUp_c,StandLadderUp_c,StandLadderUp_c"},
        // A terrorist runs with its handgun and backs up walking.
        {Terrorist.Pawn, 1, 0, 0, 0, Handgun,
         "StandRunHandGun,StandRunLeft,StandWalkBack,StandRunRight,StandTurnLeft,StandTurnRight"},
        {Terrorist.Pawn, 1, 0, 1, 0, nullptr,
         "RelaxWalkForward,StandWalkLeft,RelaxWalkForward,StandWalkRight,RelaxTurnLeft,RelaxTurnRight"},
        {Terrorist.Pawn, 1, 0, 1, 0, Handgun,
         "StandWalkForward,StandWalkLeft,StandWalkBack,StandWalkRight,StandTurnLeft,StandTurnRight"},
        {Terrorist.Pawn, 1, 1, 0, 0, nullptr,
         "CrouchRunForward,StandRunLeft,StandWalkBack,StandRunRight,CrouchTurnLeft,CrouchTurnRight"},
    };
    for (const auto& Case : Cases)
    {
        AKvPawn* P = Case.Pawn;
        P->Physics = Case.Physics;
        P->bIsCrouched = Case.bCrouched;
        P->bIsWalking = Case.bWalking;
        P->m_bIsKneeling = Case.bKneeling;
        P->EngineWeapon = Case.Weapon;
        P->PawnType = P == Member.Pawn ? PAWN_TeamMember : PAWN_Terrorist;
        P->PlayMoving();
        EXPECT_EQ(SetText(P), Case.Set);
    }
    // Crouched running switches a terrorist's arm channels off.
    EXPECT_EQ(Terrorist.Pawn->m_eWeaponAnimArms, 3);
}

TEST(PawnMovementAnim, HostageSetsComeFromItsOwnNames)
{
    TPawnFixture<AKvHostage> F(EPawnController::None);
    const char* Walks[] = {"WF", "WB", "WL", "WR"};
    for (INT i = 0; i < 4; i++)
        F.Pawn->m_aWalkAnims[i] = FName(Walks[i]);
    F.Pawn->m_aTurnAnims[0] = FName("TL");
    F.Pawn->m_aTurnAnims[1] = FName("TR");
    F.Pawn->MovementAnimReversed[2] = 1;
    F.Pawn->bIsWalking = 1;
    F.Pawn->PlayMoving();
    EXPECT_EQ(SetText(F.Pawn), "WF,WL,WB,WR,TL,TR");
}

TEST(PawnMovementAnim, PendingActionsAndTheEffectTimerWithoutASkeleton)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    AddAnimEvents();
    F.Pawn->m_eSpecialPendingAction[0] = 7;
    F.Pawn->m_eSpecialPendingAction[1] = 40;
    F.Pawn->m_eSpecialPendingAction[4] = 9;
    // Out 255: the ring is not read.
    F.Pawn->m_iPendingActionOut = 255;
    F.Pawn->m_iPendingActionIn = 1;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_TRUE(GLevelEvents.empty());
    // From 3 to 1: slots 4, 0, 1; a dead pawn hears only action 40.
    F.Pawn->m_iPendingActionOut = 3;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, (std::vector<std::string>{"PlaySpecialPendingAction(9)", "PlaySpecialPendingAction(7)",
                                                      "PlaySpecialPendingAction(40)"}));
    F.ClearCalls();
    F.Pawn->HealthState = 4;
    F.Pawn->m_iPendingActionOut = 4;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"PlaySpecialPendingAction(40)"});
    // An index outside the ring is never met: one lap, then the update goes on.
    F.ClearCalls();
    F.Pawn->m_iPendingActionIn = 9;
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents.size(), 1u);

    // The effect timer runs out once; without a skeleton nothing else runs.
    F.ClearCalls();
    F.Pawn->m_iPendingActionOut = 255;
    F.Pawn->m_fEffectTime = 0.03f;
    F.Pawn->Acceleration = FVector(1, 0, 0);
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_TRUE(GLevelEvents.empty());
    F.Pawn->UpdateMovementAnimation(0.02f);
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{"AttenuateEffect"});
    EXPECT_EQ(F.Pawn->OldAcceleration, FVector(0, 0, 0));
    EXPECT_FALSE(F.Pawn->bMovementAnimsReady);
}

TEST(PawnMovementAnim, TurningInPlaceNeedsTheStanceThreshold)
{
    struct
    {
        BYTE PawnType;
        UBOOL bCrouched;
        FLOAT Rate;
        UBOOL bRight, bLeft;
    } const Cases[] = {
        {PAWN_TeamMember, 1, 8001, 1, 0}, {PAWN_TeamMember, 1, 7999, 0, 0}, {PAWN_TeamMember, 1, -8001, 0, 1},
        {PAWN_TeamMember, 0, 1001, 1, 0}, {PAWN_TeamMember, 0, 999, 0, 0},  {PAWN_Terrorist, 1, 1001, 1, 0},
        {PAWN_Terrorist, 0, -1001, 0, 1},
    };
    for (const auto& Case : Cases)
    {
        TPawnFixture<AKvTalvern> F(EPawnController::None);
        AddAnimEvents();
        GiveLookSkeleton(F.Pawn);
        F.Pawn->PawnType = Case.PawnType;
        F.Pawn->bIsCrouched = F.Pawn->bWasCrouched = Case.bCrouched;
        F.Pawn->OldPhysics = F.Pawn->Physics;
        F.Pawn->bMovementAnimsReady = 1;
        F.Pawn->m_iPendingActionOut = 255;
        F.Pawn->Rotation.Yaw = 20000;
        F.Pawn->OldRotYaw = 20000 - Case.Rate;
        F.Pawn->UpdateMovementAnimation(1.0f);
        EXPECT_EQ(F.Pawn->bTurningRight, Case.bRight) << Case.Rate << " " << Case.bCrouched;
        EXPECT_EQ(F.Pawn->bTurningLeft, Case.bLeft) << Case.Rate << " " << Case.bCrouched;
        EXPECT_EQ(F.Pawn->OldRotYaw, 20000.0f);
    }
}
