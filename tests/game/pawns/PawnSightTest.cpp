// Sight: a terrorist looking over the plane level at pawns, with boxes as
// blockers (the level records every trace), the sight factors and ranges,
// the seen-once and team rules, the eye and firing points, the weapon
// lowering in front of a teammate and reachability from a location.
#include <gtest/gtest.h>

#include "AimFixture.h"
#include "PawnFixture.h"
#include "engine/XnGameplaySettings.h"
#include "game/pawns/XnKvAIController.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"

namespace
{
// Eyes 60 above the location, as the pawns' script places them.
constexpr FLOAT EyeHeight = 60.0f;

void RecordSeeActor(UObject* Context, FFrame& Stack, void*)
{
    UObject* Blocker = EventParms<UObject*>(Stack);
    GLevelEvents.push_back(std::string(Context->GetName()) + ".SeeActor(" + (Blocker ? Blocker->GetName() : "None") +
                           ")");
}

// What spawning the tests' actors raises (once).
void AddSightSpawnEvents()
{
    static const UBOOL Ready = [] {
        for (UClass* Class : {AKvTalvernAI::StaticClass(), AKvTalvernTeam::StaticClass(),
                              AKvEngineWeapon::StaticClass(), ALevelTestActor::StaticClass()})
            AddLevelEvents(Class);
        return 1;
    }();
    (void)Ready;
}

struct FSightFixture : TPawnFixture<AKvTerrorist>
{
    FSightFixture()
    {
        AddSightSpawnEvents();
        // The view is worked out afresh at the first look.
        Pawn->m_fViewRotationTime = -1.0f;
        AddEventStandIn(AKvPawn::StaticClass(), "EyePosition", {{"ReturnValue", FStandInParm::Vector, true}},
                        [](UObject*, FFrame& Stack, void*) {
                            EventParm<FVector>(Stack, "ReturnValue") = FVector(0, 0, EyeHeight);
                        });
        AddEventStandIn(AController::StaticClass(), "SeeActor", (INT)sizeof(UObject*), &RecordSeeActor);
        Controller = Pawn->Controller;
        Pawn->PawnType = PAWN_Terrorist;
        Pawn->Team = 2;
        Pawn->SightRadius = 1e9f;
        Pawn->PeripheralVision = 0.0f;
        Pawn->bCanWalk = 1;
    }
    ~FSightFixture()
    {
        // The other tests' pawns have no eye position.
        for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
            if (UClass* Class = Cast<UClass>(UObject::GObjObjects(i)))
            {
                if (Class->IsChildOf(AKvPawn::StaticClass()))
                    ForgetScriptField(Class, FName("EyePosition"));
                if (Class->IsChildOf(AController::StaticClass()))
                    ForgetScriptField(Class, FName("SeeActor"));
            }
    }
    // A team member standing on the floor at (X, Y), lit and visible.
    AKvTalvern* Member(FLOAT X, FLOAT Y)
    {
        AKvTalvern* P = Spawn<AKvTalvern>(FVector(X, Y, 42.15f));
        P->SetCollisionSize(20, 40);
        P->PawnType = PAWN_TeamMember;
        P->Team = 1;
        P->Visibility = 128;
        P->LightLevel = 255;
        return P;
    }
    // A box actor standing between, reported when it hides the enemy.
    AActor* Blocker(const FBox& Box, UBOOL bNotify)
    {
        AActor* Wall = Spawn<ALevelTestActor>();
        Wall->bNotifySightBlocked = bNotify;
        Planes->AddBox(Box, Wall);
        return Wall;
    }
    std::vector<FPlaneCall> Traces() const { return Planes->CallsOf("SingleLineCheck"); }
};

TEST(PawnSight, AnEnemyBehindANotifyingBlockerIsSeenWithin500)
{
    for (const FLOAT Distance : {499.0f, 501.0f})
    {
        FSightFixture F;
        AKvTalvern* Enemy = F.Member(Distance, 0);
        F.Controller->Enemy = Enemy;
        AActor* Wall = F.Blocker(FBox(FVector(200, -100, 0), FVector(220, 100, 500)), 1);
        F.ClearCalls();
        const UBOOL bSeen = F.Pawn->KvLineOfSightTo(Enemy, 0);
        // The head, then the location; both flags 0x20286 from the eyes.
        const std::vector<FPlaneCall> Traces = F.Traces();
        ASSERT_EQ(Traces.size(), 2u);
        EXPECT_EQ(Traces[0].Delta, FVector(Distance, 0, 0));
        EXPECT_EQ(Traces[1].Delta, FVector(Distance, 0, -EyeHeight));
        EXPECT_EQ(Traces[0].Flags, 0x20286u);
        if (Distance < 500)
        {
            EXPECT_TRUE(bSeen);
            EXPECT_TRUE(GLevelEvents.empty());
        }
        else
        {
            EXPECT_FALSE(bSeen);
            EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(F.Controller->GetName()) + ".SeeActor(" +
                                                             Wall->GetName() + ")"});
        }
    }

    // A clear line to the enemy's head is remembered where it was seen.
    FSightFixture F;
    AKvTalvern* Enemy = F.Member(300, 100);
    F.Controller->Enemy = Enemy;
    F.Info->TimeSeconds = 4.5f;
    ASSERT_TRUE(F.Pawn->KvLineOfSightTo(Enemy, 0));
    EXPECT_EQ(F.Controller->LastSeenPos, Enemy->Location + FVector(0, 0, EyeHeight));
    EXPECT_EQ(F.Controller->LastSeenOffset, FVector(0, 0, EyeHeight));
    EXPECT_EQ(F.Controller->LastSeeingPos, F.Pawn->Location);
    EXPECT_EQ(F.Controller->LastSeenTime, 4.5f);
}

TEST(PawnSight, OtherPawnsAreTracedAtTheLocationHeadCornersAndFeet)
{
    // A wall hides everything; the non-enemy's points in their order.
    FSightFixture F;
    AKvTalvern* Other = F.Member(1000, 0);
    AActor* Wall = F.Blocker(FBox(FVector(500, -500, -100), FVector(520, 500, 1000)), 1);
    F.ClearCalls();
    FVector Eye = F.Pawn->Location + FVector(0, 0, EyeHeight), Target = Other->Location, Seen;
    EXPECT_FALSE(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 0, Other, Target, nullptr, Seen));
    const FVector ToLocation = Target - Eye;
    const std::vector<FPlaneCall> Traces = F.Traces();
    ASSERT_EQ(Traces.size(), 5u);
    EXPECT_EQ(Traces[0].Delta, ToLocation);
    EXPECT_EQ(Traces[1].Delta, ToLocation + FVector(0, 0, EyeHeight));
    // The nearest corner (-r, +r) and the farthest (+r, +r) are skipped.
    EXPECT_EQ(Traces[2].Delta, ToLocation + FVector(-20, -20, 0));
    EXPECT_EQ(Traces[3].Delta, ToLocation + FVector(20, -20, 0));
    EXPECT_EQ(Traces[4].Delta, ToLocation - FVector(0, 0, 35));
    EXPECT_EQ(Seen, Target - FVector(0, 0, 35));
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(F.Controller->GetName()) + ".SeeActor(" +
                                                     Wall->GetName() + ")"});

    // Alternating: the head alone, or the body alone.
    for (const UBOOL bPhase : {0, 1})
    {
        F.ClearCalls();
        F.Controller->bSightCheckPhase = bPhase;
        EXPECT_FALSE(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 1, Other, Target, nullptr, Seen));
        const std::vector<FPlaneCall> Alternate = F.Traces();
        ASSERT_EQ(Alternate.size(), bPhase ? 4u : 2u);
        EXPECT_EQ(Alternate[1].Delta, bPhase ? ToLocation + FVector(-20, -20, 0) : ToLocation + FVector(0, 0, 60));
    }

    // A hit of the accepted actor counts as clear; its radius replaces the
    // target's.
    F.ClearCalls();
    EXPECT_TRUE(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 0, Other, Target, Wall, Seen));
    EXPECT_EQ(F.Traces().size(), 1u);
}

TEST(PawnSight, RangeAndSizeLimitOtherPawnsBodies)
{
    FSightFixture F;
    // A low wall before the pawn hides its location, not its head, up to
    // 8000.
    for (const FLOAT Distance : {8000.0f, 8000.5f})
    {
        F.Planes->AddBox(FBox(FVector(Distance - 110, -500, -100), FVector(Distance - 90, 500, 60)));
        AKvTalvern* Other = F.Member(Distance, 0);
        F.ClearCalls();
        FVector Eye = F.Pawn->Location + FVector(0, 0, EyeHeight), Target = Other->Location, Seen;
        EXPECT_EQ(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 0, Other, Target, nullptr, Seen), Distance == 8000.0f);
        EXPECT_EQ(F.Traces().size(), Distance == 8000.0f ? 2u : 1u);
    }

    // Radius over distance below 0.01: no body traces (radius 20).
    F.Planes->AddBox(FBox(FVector(100, -500, -100), FVector(120, 500, 1000)));
    for (const FLOAT Distance : {1990.0f, 2010.0f})
    {
        AKvTalvern* Other = F.Member(Distance, 0);
        F.ClearCalls();
        FVector Eye = F.Pawn->Location + FVector(0, 0, EyeHeight), Target = Other->Location, Seen;
        EXPECT_FALSE(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 0, Other, Target, nullptr, Seen));
        EXPECT_EQ(F.Traces().size(), Distance < 2000 ? 5u : 2u);
    }

    // A target at the viewer's own location is seen, with no trace and no
    // division by its zero distance.
    AKvTalvern* There = F.Member(300, 0);
    F.ClearCalls();
    FVector Eye = F.Pawn->Location + FVector(0, 0, EyeHeight), Target = F.Pawn->Location, Seen;
    EXPECT_TRUE(F.Pawn->CheckLineOfSight(F.Pawn, Eye, 0, There, Target, nullptr, Seen));
    EXPECT_TRUE(F.Traces().empty());
}

TEST(PawnSight, SeeingRangesDependOnTheScopeOnly)
{
    struct
    {
        FLOAT Zoom;
        UBOOL bZoomedView, bScoped;
        FLOAT Limit;
    } const Cases[] = {
        {0, 0, 1, 11200}, {0, 1, 0, 11200}, {0, 1, 1, 22400}, {9.9f, 0, 0, 11200}, {10, 0, 0, 33600},
    };
    for (const auto& Case : Cases)
        for (const FLOAT Distance : {Case.Limit - 1, Case.Limit + 1})
        {
            FSightFixture F;
            AKvEngineWeapon* Weapon = F.Spawn<AKvEngineWeapon>();
            Weapon->m_fZoomLevel = Case.Zoom;
            Weapon->m_bScopedWeapon = Case.bScoped;
            F.Pawn->EngineWeapon = Weapon;
            F.Pawn->m_bZoomedView = Case.bZoomedView;
            AKvTalvern* Other = F.Member(Distance, 0);
            // Dark and barely visible: the huge sight radius still covers it.
            Other->LightLevel = 0;
            Other->Visibility = 1;
            FVector Where = Other->Location;
            EXPECT_EQ(F.Pawn->CheckSeePawn(Other, Where, 0), Distance < Case.Limit)
                << Case.Zoom << " " << Case.bZoomedView << " " << Case.bScoped << " " << Distance;
        }
}

TEST(PawnSight, TheSeenRangeIsTheSightRadiusByItsFactors)
{
    FSightFixture F;
    UKvGameplaySettings* Saved = GGameplaySettings;
    UKvGameplaySettings* S = (UKvGameplaySettings*)UObject::StaticConstructObject(UKvGameplaySettings::StaticClass());
    GGameplaySettings = S;
    S->m_fSightBase = 1.0f;
    S->m_fSightObservationScale = 0.5f;
    S->m_fSightMovingWalk = 0.9f;
    S->m_fSightMovingRun = 0.8f;
    S->m_fSeenMovingWalk = 0.7f;
    S->m_fSeenMovingRun = 0.6f;
    S->m_fSeenDark = 0.25f;
    S->m_fSeenDim = 0.5f;
    F.Pawn->m_fSkillObservation = 2.0f;
    F.Pawn->SightRadius = 1000.0f;
    // s = (1 + 0.5 x 2) x Visibility 64 / 128 x dim 0.5 = 0.5.
    struct
    {
        BYTE Light;
        UBOOL bLookerRuns, bSeenWalks;
        FLOAT Range;
    } const Cases[] = {
        {100, 0, 0, 500}, {76, 0, 0, 250}, {77, 0, 0, 500}, {179, 0, 0, 1000}, {179, 1, 0, 800}, {179, 0, 1, 700},
    };
    for (const auto& Case : Cases)
        for (const FLOAT Distance : {Case.Range - 1, Case.Range + 1})
        {
            AKvTalvern* Other = F.Member(Distance, 0);
            Other->Visibility = 64;
            Other->LightLevel = Case.Light;
            Other->PawnType = PAWN_Hostage;
            F.Pawn->Acceleration = Case.bLookerRuns ? FVector(1, 0, 0) : FVector(0, 0, 0);
            Other->Acceleration = Case.bSeenWalks ? FVector(0, 1, 0) : FVector(0, 0, 0);
            Other->bIsWalking = 1;
            FVector Where = Other->Location;
            EXPECT_EQ(F.Pawn->CheckSeePawn(Other, Where, 0), Distance < Case.Range)
                << (INT)Case.Light << " " << Case.bLookerRuns << " " << Case.bSeenWalks << " " << Distance;
            F.Level->DestroyActor(Other);
        }

    // Behind the view cone: the margin is negative and nothing is traced.
    AKvTalvern* Behind = F.Member(-100, 0);
    F.ClearCalls();
    FVector Where = Behind->Location;
    EXPECT_FALSE(F.Pawn->CheckSeePawn(Behind, Where, 0));
    EXPECT_FLOAT_EQ(F.Controller->SightMargin, -1.0f);
    EXPECT_TRUE(F.Traces().empty());
    GGameplaySettings = Saved;
}

TEST(PawnSight, TheDeadAndKneelingAreSeenOnceAndTeammatesNever)
{
    FSightFixture F;
    ALevelTestAI* OtherAI = F.Spawn<ALevelTestAI>();
    AKvTerrorist* Second = F.Spawn<AKvTerrorist>(FVector(0, 200, 42.15f));
    Second->Team = F.Pawn->Team;
    Second->Controller = OtherAI;
    OtherAI->Pawn = Second;

    // A live pawn of the team is never seen.
    AKvTerrorist* Mate = F.Spawn<AKvTerrorist>(FVector(300, 0, 42.15f));
    Mate->Team = F.Pawn->Team;
    Mate->Visibility = 128;
    Mate->LightLevel = 255;
    EXPECT_FALSE(F.Pawn->KvSeePawn(Mate, 0));
    // Dead or kneeling, it is seen once, by the first who sees it.
    for (const UBOOL bKneel : {0, 1})
    {
        Mate->m_bSeenOnce = 0;
        Mate->HealthState = bKneel ? 0 : 4;
        Mate->m_bIsKneeling = bKneel;
        EXPECT_TRUE(F.Pawn->KvSeePawn(Mate, 0)) << bKneel;
        EXPECT_TRUE(Mate->m_bSeenOnce);
        EXPECT_FALSE(F.Pawn->KvSeePawn(Mate, 0)) << bKneel;
        EXPECT_FALSE(Second->KvSeePawn(Mate, 0)) << bKneel;
    }

    // Each look at a pawn that is not the enemy flips the sight phase.
    AKvTalvern* Other = F.Member(300, 50);
    const UBOOL bPhase = F.Controller->bSightCheckPhase;
    F.Pawn->KvSeePawn(Other, 0);
    EXPECT_NE(F.Controller->bSightCheckPhase, bPhase);
    F.Controller->Enemy = Other;
    F.Pawn->KvSeePawn(Other, 0);
    EXPECT_NE(F.Controller->bSightCheckPhase, bPhase);
}

TEST(PawnSight, TheFiringPointIsKeptForALevelTime)
{
    TPawnFixture<AKvTalvern> F;
    F.Info->TimeSeconds = 2.0f;
    const FVector First = F.Pawn->GetFiringStartPoint();
    EXPECT_EQ(First, F.Pawn->Location + FVector(0, 0, 70));
    F.Pawn->Location.X += 100;
    EXPECT_EQ(F.Pawn->GetFiringStartPoint(), First);
    F.Info->TimeSeconds = 2.1f;
    EXPECT_EQ(F.Pawn->GetFiringStartPoint(), First + FVector(100, 0, 0));

    // Stance heights; peeking right moves it 30 to the right.
    struct
    {
        UBOOL bCrouched, bKneeling, bPeeking;
        FVector Offset;
    } const Cases[] = {
        {1, 1, 0, {0, 0, 40}}, {0, 1, 0, {0, 0, 20}}, {0, 0, 1, {0, 30, 70}},
    };
    for (const auto& Case : Cases)
    {
        F.Info->TimeSeconds += 0.1f;
        F.Pawn->bIsCrouched = Case.bCrouched;
        F.Pawn->m_bIsKneeling = Case.bKneeling;
        F.Pawn->bIsPeeking = Case.bPeeking;
        const FVector D = F.Pawn->GetFiringStartPoint() - F.Pawn->Location;
        EXPECT_NEAR(D.X, Case.Offset.X, 1e-3f);
        EXPECT_NEAR(D.Y, Case.Offset.Y, 1e-3f);
        EXPECT_NEAR(D.Z, Case.Offset.Z, 1e-3f);
    }
}

TEST(PawnSight, TheEyesAreTheEyeBoneOrTheStanceHeight)
{
    TPawnFixture<AKvTalvern> F(EPawnController::None);
    // No skeleton: the stance height.
    F.Pawn->m_iEyeBone = -1;
    EXPECT_EQ(F.Pawn->GetEyePosition(), F.Pawn->Location + FVector(0, 0, 70));
    F.Pawn->m_bIsKneeling = 1;
    EXPECT_EQ(F.Pawn->GetEyePosition(), F.Pawn->Location + FVector(0, 0, 20));
    F.Pawn->m_bIsKneeling = 0;

    // A skeleton without the eye bone: bone 0; with it: that bone.
    FSkinnedMeshBuilder Skeleton(2);
    Skeleton.Mesh->RefBones(1).Name = NativeStyleName("Kv_PonyTail1");
    F.Pawn->Mesh = Skeleton.Mesh;
    USkeletalMeshInstance* Instance = F.Pawn->SkeletalInstance();
    ASSERT_TRUE(Instance);
    EXPECT_EQ(F.Pawn->GetEyePosition(), Instance->GetBoneCoords(1, 0).Origin);
    EXPECT_EQ(F.Pawn->m_iEyeBone, 1);
    F.Pawn->m_iEyeBone = -1;
    Skeleton.Mesh->RefBones(1).Name = NAME_None;
    EXPECT_EQ(F.Pawn->GetEyePosition(), Instance->GetBoneCoords(0, 0).Origin);
    EXPECT_EQ(F.Pawn->m_iEyeBone, -1);

    // A skeleton without bones has no bone 0.
    FSkinnedMeshBuilder Empty(0);
    F.Pawn->Mesh = Empty.Mesh;
    EXPECT_EQ(F.Pawn->GetEyePosition(), F.Pawn->Location + FVector(0, 0, 70));

    // A network game: the stance height, also with a skeleton.
    F.Pawn->Mesh = Skeleton.Mesh;
    F.Info->NetMode = 2;
    F.Pawn->bIsCrouched = 1;
    EXPECT_EQ(F.Pawn->GetEyePosition(), F.Pawn->Location + FVector(0, 0, 40));
    F.Info->NetMode = 0;
}

TEST(PawnSight, AStillMemberLowersItsWeaponBeforeACloseTeammate)
{
    for (const FLOAT Distance : {149.0f, 151.0f})
    {
        TPawnFixture<AKvTalvern> F(EPawnController::None);
        AddSightSpawnEvents();
        AKvTalvernAI* AI = F.Spawn<AKvTalvernAI>();
        AKvTalvernTeam* Team = F.Spawn<AKvTalvernTeam>();
        AI->m_TeamManager = Team;
        F.Pawn->Controller = AI;
        F.Pawn->PawnType = PAWN_TeamMember;
        F.Pawn->m_iTeamPosition = 1;
        AKvTalvern* Mate = F.Spawn<AKvTalvern>(F.Pawn->Location + FVector(Distance * 0.8660254f, Distance * 0.5f, 0));
        Team->m_iMemberCount = 2;
        Team->m_Team[0] = Mate;
        Team->m_Team[1] = F.Pawn;
        F.Pawn->bWeaponRaised = 1;
        EXPECT_TRUE(F.Pawn->LowerWeaponIfFacingATeammate());
        EXPECT_EQ(F.Pawn->bWeaponRaised, Distance > 150 ? 1u : 0u) << Distance;
        // An order to keep it lowered answers false.
        AI->m_bLowerWeapon = 1;
        EXPECT_FALSE(F.Pawn->LowerWeaponIfFacingATeammate());
    }
}

TEST(PawnSight, AGoalBeyond1200IsNotReachableAndNotTraced)
{
    FSightFixture F;
    AKvTalvern* Near = F.Member(1199, 0);
    AKvTalvern* Far = F.Member(1201, 0);
    F.ClearCalls();
    EXPECT_FALSE(F.Pawn->actorReachableFromLocation(Far, F.Pawn->Location));
    EXPECT_TRUE(F.Traces().empty());
    EXPECT_FALSE(F.Pawn->actorReachableFromLocation(nullptr, F.Pawn->Location));
    // Nearer, behind a wall: one trace, from the eyes at From.
    F.Planes->AddBox(FBox(FVector(500, -500, -100), FVector(520, 500, 1000)));
    EXPECT_FALSE(F.Pawn->actorReachableFromLocation(Near, F.Pawn->Location));
    ASSERT_EQ(F.Traces().size(), 1u);
    EXPECT_EQ(F.Traces()[0].Flags, 0x86u);
    EXPECT_EQ(F.Traces()[0].Delta, Near->Location - F.Pawn->Location - FVector(0, 0, EyeHeight));
}
} // namespace
