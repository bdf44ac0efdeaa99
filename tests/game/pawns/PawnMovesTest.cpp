// The native moves the AI controllers make with a game pawn: the direct
// walk to a point and the side-step around an actor in the way; and the
// family's records: flags at their bits, the kind of pawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PawnFixture.h"

namespace
{
using FTerroristFixture = TPawnFixture<AKvTerrorist>;
} // namespace

TEST(PawnMoveToPosition, ArrivesWithinTenUnitsInThePlane)
{
    struct FCase
    {
        const char* What;
        FVector Dest;
        UBOOL bOver;
        BYTE MoveResult;
    } Cases[] = {
        {"9.99 away", FVector(9.99f, 0, 42.15f), 1, 1},
        {"9.99 away, far above", FVector(0, 9.99f, 900), 1, 1},
        {"on the spot", FVector(0, 0, 42.15f), 1, 1},
        {"10 away", FVector(10, 0, 42.15f), 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FTerroristFixture F;
        F.Controller->MoveTimer = 1.0f;
        F.Controller->MoveResult = 0;
        F.Pawn->Acceleration = FVector(1, 1, 1);
        EXPECT_EQ(F.Pawn->moveToPosition(Case.Dest), Case.bOver);
        EXPECT_EQ(F.Controller->MoveResult, Case.MoveResult);
        if (Case.bOver)
            EXPECT_EQ(F.Pawn->Acceleration, FVector(0, 0, 0));
        else
            EXPECT_EQ(F.Pawn->Acceleration, FVector(2000, 0, 0));
    }
}

TEST(PawnMoveToPosition, TimesOutAndWaitsNoLongerForAStillPawn)
{
    FTerroristFixture F;
    const FVector Dest(500, 0, 42.15f);
    F.Controller->MoveTimer = -0.01f;
    EXPECT_TRUE(F.Pawn->moveToPosition(Dest));
    EXPECT_EQ(F.Controller->MoveResult, 2);

    // Standing still costs a quarter second of the timer per step.
    F.Controller->MoveTimer = 1.0f;
    F.Controller->MoveResult = 0;
    EXPECT_FALSE(F.Pawn->moveToPosition(Dest));
    EXPECT_FALSE(F.Pawn->moveToPosition(Dest));
    EXPECT_EQ(F.Controller->MoveTimer, 0.5f);
    EXPECT_EQ(F.Controller->MoveResult, 0);

    // Falling, or without a controller: no move to make.
    F.Pawn->Physics = PHYS_Falling;
    EXPECT_FALSE(F.Pawn->moveToPosition(Dest));
    FTerroristFixture G(EPawnController::None);
    EXPECT_FALSE(G.Pawn->moveToPosition(Dest));
}

TEST(PawnMoveToPosition, SlowsForTheFinalApproach)
{
    FTerroristFixture F;
    AKvTerrorist* P = F.Pawn;
    F.Controller->MoveTimer = 5.0f;
    P->AvgPhysicsTime = 0.1f;
    P->Velocity = FVector(400, 0, 0);
    // 1.4 x 0.1 x 400 = 56: at 50 units the first slowing halves the speed.
    EXPECT_FALSE(P->moveToPosition(FVector(50, 0, 42.15f)));
    EXPECT_TRUE(P->bSlowedForArrival);
    EXPECT_EQ(P->DesiredSpeed, 0.5f);
    // Later ones cap it at 200 / speed, never raising it.
    P->DesiredSpeed = 1.0f;
    EXPECT_FALSE(P->moveToPosition(FVector(50, 0, 42.15f)));
    EXPECT_EQ(P->DesiredSpeed, 0.5f);
    // Farther out, nothing changes.
    P->bSlowedForArrival = 0;
    P->DesiredSpeed = 1.0f;
    EXPECT_FALSE(P->moveToPosition(FVector(60, 0, 42.15f)));
    EXPECT_FALSE(P->bSlowedForArrival);
    EXPECT_EQ(P->DesiredSpeed, 1.0f);
}

TEST(PawnMoveToPosition, SteersAgainstTheDrift)
{
    FTerroristFixture F;
    F.Controller->MoveTimer = 5.0f;
    F.Pawn->Velocity = FVector(0, 200, 0);
    EXPECT_FALSE(F.Pawn->moveToPosition(FVector(500, 0, 42.15f)));
    // u = (1, 0, 0), v = (0, 1, 0): minus (v - u) x 0.2 x 200.
    EXPECT_EQ(F.Pawn->Acceleration, FVector(2040, -40, 0));
}

namespace
{
// A pawn heading for (500, 0) with a blocker of radius 20 at (60, Lateral);
// walls the test adds block the side steps.
struct FAdjustFixture : FTerroristFixture
{
    ALevelTestActor* Blocker;
    explicit FAdjustFixture(FLOAT Lateral, FVector BlockerVelocity = FVector(0, 0, 0))
    {
        Controller->Destination = FVector(500, 0, 42.15f);
        Blocker = Spawn(FVector(60, Lateral, 42.15f));
        Blocker->CollisionRadius = 20;
        Blocker->Velocity = BlockerVelocity;
    }
};
} // namespace

TEST(PawnSideStep, StepsAroundABlockerOnTheSideWithRoom)
{
    struct FCase
    {
        const char* What;
        FLOAT Lateral;
        FVector BlockerVelocity;
        FLOAT WallY; // a wall across the way beyond this side's step (0: none)
        FLOAT AdjustY;
    } Cases[] = {
        // On the line: the left step (R + 0 = 40) first.
        {"on the line", 0, FVector(0, 0, 0), 0, 40},
        // Right of the line by 10: left by 40 - 10.
        {"to the right", -10, FVector(0, 0, 0), 0, 30},
        // Left of the line and still: right by 40 - 10.
        {"to the left, still", 10, FVector(0, 0, 0), 0, -30},
        // Left of the line and moving: left anyway, by 40 + 10.
        {"to the left, moving", 10, FVector(100, 0, 0), 0, 50},
        // The left side walled off: the right step.
        {"on the line, left walled", 0, FVector(0, 0, 0), 10, -40},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FAdjustFixture F(Case.Lateral, Case.BlockerVelocity);
        if (Case.WallY)
            F.Planes->AddBox(FBox(FVector(300, Case.WallY, 0), FVector(310, 400, 200)));
        EXPECT_TRUE(F.Pawn->PickActorAdjust(F.Blocker));
        EXPECT_TRUE(F.Controller->bAdjusting);
        EXPECT_NEAR(F.Controller->AdjustLoc.X, 0.0f, 1e-4f);
        EXPECT_NEAR(F.Controller->AdjustLoc.Y, Case.AdjustY, 1e-4f);
        EXPECT_EQ(F.Controller->AdjustLoc.Z, 42.15f);
        // The line and the cylinder for a good side; the line alone for a
        // walled one.
        EXPECT_EQ(F.Planes->CallsOf("SingleLineCheck").size(), Case.WallY ? 3u : 2u);
        for (const FPlaneCall& Call : F.Planes->CallsOf("SingleLineCheck"))
            EXPECT_EQ(Call.Flags, 0x286u);
    }
}

TEST(PawnSideStep, NothingToDoOrNoWayRound)
{
    // Farther aside than the two radii: not in the way.
    FAdjustFixture Aside(40.5f);
    EXPECT_TRUE(Aside.Pawn->PickActorAdjust(Aside.Blocker));
    EXPECT_FALSE(Aside.Controller->bAdjusting);
    EXPECT_TRUE(Aside.Planes->CallsOf("SingleLineCheck").empty());

    // Both sides walled close by: no step.
    FAdjustFixture Walled(0);
    Walled.Planes->AddBox(FBox(FVector(100, -400, 0), FVector(110, 400, 200)));
    EXPECT_FALSE(Walled.Pawn->PickActorAdjust(Walled.Blocker));
    EXPECT_FALSE(Walled.Controller->bAdjusting);

    // A wall more than four radii off stops only the cylinder: still good.
    FAdjustFixture Far(0);
    Far.Planes->AddBox(FBox(FVector(300, 30, 0), FVector(310, 400, 200)));
    EXPECT_TRUE(Far.Pawn->PickActorAdjust(Far.Blocker));
    EXPECT_EQ(Far.Controller->AdjustLoc.Y, 40.0f);

    // Falling, without a controller, or already at the destination: 0.
    FAdjustFixture Falling(0);
    Falling.Pawn->Physics = PHYS_Falling;
    EXPECT_FALSE(Falling.Pawn->PickActorAdjust(Falling.Blocker));
    FAdjustFixture There(0);
    There.Controller->Destination = There.Pawn->Location + FVector(0, 0, 100);
    EXPECT_FALSE(There.Pawn->PickActorAdjust(There.Blocker));
    EXPECT_FALSE(There.Controller->bAdjusting);
    There.Pawn->Controller = nullptr;
    EXPECT_FALSE(There.Pawn->PickActorAdjust(There.Blocker));
}

TEST(PawnMoveToward, NeedsAController)
{
    TPawnFixture<AKvTerrorist> F(EPawnController::None);
    EXPECT_EQ(F.Pawn->moveToward(FVector(500, 0, 42.15f), nullptr), 0);
    // With one it steers as the engine pawn does.
    TPawnFixture<AKvTerrorist> G;
    EXPECT_EQ(G.Pawn->moveToward(FVector(500, 0, 42.15f), nullptr), 0);
    EXPECT_EQ(G.Pawn->Acceleration, FVector(2000, 0, 0));
}

namespace
{
// The flag word and bit a flag setter sets, relative to the record's first
// flag word at FirstWord bytes into it.
struct FFlagBit
{
    INT Word;
    INT Bit;
    bool operator==(const FFlagBit& Other) const { return Word == Other.Word && Bit == Other.Bit; }
};

template <class T>
FFlagBit FlagBit(INT FirstWord, void (*Set)(T*))
{
    alignas(T) static BYTE Zero[sizeof(T)];
    memset(Zero, 0, sizeof(Zero));
    Set((T*)Zero);
    for (INT At = FirstWord; At + 4 <= (INT)sizeof(T); At += 4)
    {
        DWORD Word;
        memcpy(&Word, Zero + At, 4);
        if (Word)
            for (INT Bit = 0; Bit < 32; Bit++)
                if (Word == (1u << Bit))
                    return {(At - FirstWord) / 4, Bit};
    }
    return {-1, -1};
}
} // namespace

TEST(PawnRecords, FlagsLieAtTheirBits)
{
    // The game pawn's words follow its eye-bone index.
    const INT PawnWords = STRUCT_OFFSET(AKvPawn, m_iEyeBone) + 4;
    struct FCase
    {
        const char* Name;
        FFlagBit Got, Want;
    } Cases[] = {
        {"m_bIsClimbingStairs", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bIsClimbingStairs = 1; }), {0, 0}},
        {"m_bIsKneeling", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bIsKneeling = 1; }), {0, 7}},
        {"m_bSeenReloading", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bSeenReloading = 1; }), {0, 20}},
        {"m_bTrackActorAim", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bTrackActorAim = 1; }), {0, 28}},
        {"m_bPawnSpecificAnimOn", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bPawnSpecificAnimOn = 1; }),
         {0, 31}},
        {"m_bKeepChannel1", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bKeepChannel1 = 1; }), {1, 0}},
        {"m_bWaitAfterStop", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bWaitAfterStop = 1; }), {1, 3}},
        {"m_bSideLook", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bSideLook = 1; }), {1, 14}},
        {"m_bHearPlayerEventFlag", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bHearPlayerEventFlag = 1; }),
         {1, 19}},
        {"m_bArmored", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bArmored = 1; }), {1, 21}},
        {"m_bHostageGrabWaiting", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bHostageGrabWaiting = 1; }),
         {1, 28}},
        {"m_bNoHitBlur", FlagBit<AKvPawn>(PawnWords, [](AKvPawn* P) { P->m_bNoHitBlur = 1; }), {2, 3}},
        {"m_bChangeAnimBackward",
         FlagBit<AKvTalvern>(STRUCT_OFFSET(AKvTalvern, m_iRoundsHit) + 4,
                             [](AKvTalvern* P) { P->m_bChangeAnimBackward = 1; }),
         {0, 7}},
        {"m_bLeftBlindFireEnded",
         FlagBit<AKvTerrorist>(STRUCT_OFFSET(AKvTerrorist, m_iCurrentAimYaw) + 4,
                               [](AKvTerrorist* P) { P->m_bLeftBlindFireEnded = 1; }),
         {0, 16}},
        {"m_bHostageFlag13",
         FlagBit<AKvHostage>((STRUCT_OFFSET(AKvHostage, m_iPositionAnim) + 4) & ~3,
                             [](AKvHostage* P) { P->m_bHostageFlag13 = 1; }),
         {0, 13}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Case.Got, Case.Want) << Case.Name << ": word " << Case.Got.Word << " bit " << Case.Got.Bit;
}

TEST(PawnRecords, SetRotationTakesAnyRotation)
{
    FTerroristFixture F;
    // Even one that would turn the cylinder into the floor.
    F.Pawn->Location = FVector(0, 0, 1);
    EXPECT_TRUE(F.Pawn->SetRotation(FRotator(16384, 70000, -5)));
    EXPECT_EQ(F.Pawn->Rotation, FRotator(16384, 70000, -5));
    EXPECT_TRUE(F.Planes->Calls.empty());
}
