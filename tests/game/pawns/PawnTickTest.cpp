// The game pawn's frame tick and its catch-up tick: what stops a tick early,
// the AI groups' alternate frames through the level's own tick, the quiet
// self-destruction, and the hit-direction indicators of the special tick.
#include <gtest/gtest.h>

#include "PawnFixture.h"
#include "core/XnNames.h"
#include "game/XnKvReplicationInfo.h"
#include "script/XnStack.h"

namespace
{
using FSpyFixture = TPawnFixture<ASpyTerrorist>;

// Sets the pawn ticking for the group it is in: a frame's delta of the
// every-frame group, the group's parity ahead of the pawn's mark.
void PrepareGroupTick(FSpyFixture& F, FLOAT FrameDelta)
{
    ULevel* L = F.Level;
    L->CurrentTickGroup = F.Pawn->TickGroupIndex;
    L->TickGroups[2].PendingDelta = FrameDelta;
    F.Pawn->bTicked = L->TickGroups[L->CurrentTickGroup].Parity ? 0 : 1;
    F.Controller->bTicked = L->TickGroups[L->CurrentTickGroup].Parity;
}

// The level's own tick runs the pawn and its controller alone.
void RunLevelFrames(FLevelFixture& F, AActor* Pawn)
{
    F.Info->TimeDilation = 1.0f;
    for (INT i = 0; i < F.Level->Actors.Num(); i++)
        if (AActor* Actor = F.Level->Actors(i); Actor && Actor != Pawn && !Actor->IsController())
            Actor->bNeverTick = 1;
}
} // namespace

TEST(PawnTick, StopsBeforeAnyWork)
{
    struct FCase
    {
        const char* What;
        void (*Set)(FSpyFixture&);
        ELevelTick TickType;
        UBOOL Result;
    } Cases[] = {
        {"ticking switched off", [](FSpyFixture& F) { F.Pawn->bPawnTickEnabled = 0; }, LEVELTICK_All, 1},
        {"viewports only, an AI pawn", [](FSpyFixture&) {}, LEVELTICK_ViewportsOnly, 1},
        // Retried in the frame once the controller has ticked.
        {"controller not ticked yet",
         [](FSpyFixture& F) { F.Controller->bTicked = F.Pawn->bTicked; }, LEVELTICK_All, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FSpyFixture F;
        PrepareGroupTick(F, 0.02f);
        F.Pawn->Velocity = FVector(100, 0, 0);
        F.Pawn->GrenadeEffectType = 3;
        F.Pawn->GrenadeEffectTime = 0.001f;
        Case.Set(F);
        EXPECT_EQ(F.Pawn->Tick(0.04f, Case.TickType), Case.Result);
        EXPECT_EQ(F.Pawn->Steps, std::vector<std::string>());
        EXPECT_EQ(GLevelEvents, std::vector<std::string>());
        EXPECT_EQ(F.Level->TickNextPawns.Num(), 0);
        EXPECT_EQ(F.Pawn->Location, FVector(0, 0, 42.15f));
    }
}

TEST(PawnTick, AnAIPawnTicksOnAlternateFramesAndCatchesUpBetween)
{
    FSpyFixture F;
    ASSERT_NE(F.Pawn->TickGroupIndex, 2);
    // Script's "Tick" is heard.
    F.Pawn->GetStateFrame()->ProbeMask |= (QWORD)1 << (NAME_Tick - 300);
    const FString Name = F.Pawn->GetName();
    RunLevelFrames(F, F.Pawn);
    // Until the pawn's group has had a frame of two deltas.
    auto RunFrame = [&] { F.Level->Tick(LEVELTICK_All, 0.02f); };
    for (INT i = 0; i < 3 && F.Pawn->Steps.empty(); i++)
        RunFrame();
    RunFrame();
    F.ClearCalls();

    // Frame A: the group's tick, with the delta of both frames for script.
    RunFrame();
    if (F.Pawn->Steps.empty())
    {
        // This was the resting frame: one more makes frame A.
        F.ClearCalls();
        RunFrame();
    }
    EXPECT_EQ(F.Pawn->Steps,
              (std::vector<std::string>{StepText("UpdateAnimation", 0.02f), StepText("performPhysics", 0.02f),
                                        "physicsRotation"}));
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(*Name) + ".Tick(0.04)"});
    ASSERT_EQ(F.Level->TickNextPawns.Num(), 1);
    EXPECT_EQ(F.Level->TickNextPawns(0), F.Pawn);

    // Frame B: only the catch-up step, one frame's delta; the list empties.
    F.ClearCalls();
    RunFrame();
    EXPECT_EQ(F.Pawn->Steps,
              (std::vector<std::string>{StepText("UpdateAnimation", 0.02f), StepText("performPhysics", 0.02f),
                                        "physicsRotation"}));
    EXPECT_EQ(GLevelEvents, std::vector<std::string>());
    EXPECT_EQ(F.Level->TickNextPawns.Num(), 0);
}

TEST(PawnTick, APlayerPawnTicksEveryFrameWithoutCatchUp)
{
    TPawnFixture<ASpyTerrorist> F(EPawnController::None);
    F.Pawn->Physics = PHYS_None;
    ASSERT_EQ(F.Pawn->TickGroupIndex, 2);
    RunLevelFrames(F, F.Pawn);
    for (INT i = 0; i < 2; i++)
    {
        F.ClearCalls();
        F.Level->Tick(LEVELTICK_All, 0.02f);
        EXPECT_EQ(F.Pawn->Steps, std::vector<std::string>{StepText("UpdateAnimation", 0.02f)});
        EXPECT_EQ(F.Level->TickNextPawns.Num(), 0);
    }
}

TEST(PawnTick, AQuietDestructionSendsNoDestroyedEvent)
{
    for (INT Flags = 1; Flags <= 3; Flags++)
    {
        SCOPED_TRACE(Flags);
        FSpyFixture F;
        PrepareGroupTick(F, 0.02f);
        F.Pawn->GetStateFrame()->ProbeMask |= (QWORD)1 << (NAME_Destroyed - 300);
        F.Pawn->bDestroyOnTick = Flags & 1;
        F.Pawn->bQuietDestroy = (Flags >> 1) & 1;
        EXPECT_EQ(F.Pawn->Tick(0.02f, LEVELTICK_All), 1);
        EXPECT_EQ(F.Pawn->bDeleteMe, Flags == 3);
        EXPECT_TRUE(LevelEventsWith("Destroyed").empty());
        // Only a pawn left standing goes on with its tick.
        EXPECT_EQ(F.Pawn->Steps.empty(), Flags == 3);
    }
}

TEST(PawnTick, HitIndicatorsOfAPlayersTeamMemberRunOut)
{
    struct FCase
    {
        const char* What;
        BYTE PawnType;
        EPawnController Kind;
        UBOOL bCounts;
    } Cases[] = {
        {"a local player's team member", PAWN_TeamMember, EPawnController::LocalPlayer, 1},
        {"an AI team member", PAWN_TeamMember, EPawnController::AI, 0},
        {"a local player's terrorist", PAWN_Terrorist, EPawnController::LocalPlayer, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TPawnFixture<AKvTalvern> F(Case.Kind);
        AKvPawnReplicationInfo* Info =
            (AKvPawnReplicationInfo*)UObject::StaticConstructObject(AKvPawnReplicationInfo::StaticClass());
        F.Pawn->PawnType = Case.PawnType;
        F.Pawn->PawnReplicationInfo = Info;
        Info->m_bHitDirections = 0x85;
        Info->m_fHitDirectionTime[0] = 0.05f;
        Info->m_fHitDirectionTime[2] = 0.5f;
        Info->m_fHitDirectionTime[7] = 0.1f;
        Info->bNetUpdatePending = 0;
        F.Pawn->TickSpecial(0.05f);
        F.Pawn->TickSpecial(0.05f);
        if (!Case.bCounts)
        {
            EXPECT_EQ(Info->m_bHitDirections, 0x85);
            EXPECT_EQ(Info->m_fHitDirectionTime[2], 0.5f);
            continue;
        }
        // Indicator 0 ran out on the first step, 7 on the second; 2 runs on.
        EXPECT_EQ(Info->m_bHitDirections, 0x04);
        EXPECT_FLOAT_EQ(Info->m_fHitDirectionTime[2], 0.4f);
        EXPECT_LE(Info->m_fHitDirectionTime[0], 0.0f);
        EXPECT_TRUE(Info->bNetUpdatePending);
    }
}
