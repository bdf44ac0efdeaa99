// The terrorist's controller: clear shots (fog, what stands in the line),
// better shot spots, the attack spot, the patrol's next node, the backup
// list and calls, and the call to terrorists that see this one.
#include <gtest/gtest.h>

#include "AIFixture.h"
#include "engine/XnGameplaySettings.h"
#include "game/XnKvTerroristMgr.h"
#include "game/objects/XnKvDeploymentZone.h"

namespace
{
void Link(ANavigationPoint* From, ANavigationPoint* To)
{
    UReachSpec* Spec = ConstructObject<UReachSpec>(UReachSpec::StaticClass());
    Spec->Init();
    Spec->Start = From;
    Spec->End = To;
    Spec->Distance = appTrunc((To->Location - From->Location).Size());
    Spec->ReachFlags = REACH_Walk;
    From->ReachSpecs.AddItem(Spec);
}

std::string Events()
{
    std::string All;
    for (const std::string& Event : GLevelEvents)
        All += (All.empty() ? "" : "; ") + Event;
    return All;
}
} // namespace

TEST(TerroristClearShot, FogAndWhatStandsInTheLine)
{
    const FVector Start(0, 0, 60);
    const struct
    {
        const char* What;
        INT Blocker; // 0 none, 1 a wall, 2 a friend, 3 a hostage, 4 another enemy
        FLOAT FogFraction; // the target's distance over the fog's end; 0 no fog
        UBOOL bClear;
    } Cases[] = {
        {"open line", 0, 0, 1},      {"a wall", 1, 0, 0},         {"a friend", 2, 0, 0},
        {"a hostage", 3, 0, 1},      {"an enemy", 4, 0, 1},       {"at 89% of the fog", 0, 0.89f, 1},
        {"at 95% of the fog", 0, 0.95f, 0},
    };
    for (const auto& Case : Cases)
    {
        FAIFixture F;
        AKvTalvern* Target = F.Spawn<AKvTalvern>(FVector(500, 0, 60));
        Target->Team = 0;
        F.AI->Enemy = Target;
        F.AI->LastSeenOffset = FVector(0, 0, 10);
        if (Case.FogFraction > 0)
        {
            AZoneInfo* Zone = F.AddZone(1, FBox(FVector(-2000, -2000, -2000), FVector(2000, 2000, 2000)));
            Zone->bDistanceFog = 1;
            Zone->DistanceFogStart = 0.0f;
            Zone->DistanceFogEnd = 500.0f / Case.FogFraction;
            F.Pawn->Region.Zone = Zone;
        }
        APawn* InLine = nullptr;
        if (Case.Blocker >= 2)
        {
            InLine = Case.Blocker == 3 ? (APawn*)F.Spawn<AKvHostage>(FVector(250, 0, 60))
                                       : (APawn*)F.Spawn<AKvTalvern>(FVector(250, 0, 60));
            InLine->Team = Case.Blocker == 2 ? 1 : Case.Blocker == 3 ? 2 : 0;
        }
        if (Case.Blocker)
            F.Planes->AddBox(FBox(FVector(240, -20, 0), FVector(260, 20, 200)), InLine);
        EXPECT_EQ(F.AI->HaveAClearShot(Start, Target), Case.bClear) << Case.What;
        // The enemy in the line becomes the target.
        APawn* Expected = Case.Blocker == 4 ? InLine : Target;
        EXPECT_EQ(F.AI->Enemy, Expected) << Case.What;
        if (Case.Blocker == 4)
        {
            EXPECT_EQ(F.AI->Focus, InLine);
            EXPECT_EQ(F.AI->Target, InLine);
            EXPECT_EQ(F.AI->LastSeenPos, FVector(500, 0, 70));
            EXPECT_EQ(F.AI->LastSeenOffset, FVector(-250, 0, -10));
        }
    }
}

TEST(TerroristClearShot, AimsAtTheEnemyWhereItWasSeen)
{
    FAIFixture F;
    AKvTalvern* Target = F.Spawn<AKvTalvern>(FVector(500, 0, 60));
    F.AI->LastSeenOffset = FVector(0, 0, 500);
    // The wall only blocks the line to where the enemy was seen.
    F.Planes->AddBox(FBox(FVector(240, -20, 250), FVector(260, 20, 400)));
    EXPECT_TRUE(F.AI->HaveAClearShot(FVector(0, 0, 60), Target));
    F.AI->Enemy = Target;
    EXPECT_FALSE(F.AI->HaveAClearShot(FVector(0, 0, 60), Target));
}

TEST(TerroristBetterShot, StepsAsideOrTowardTheRoute)
{
    FAIFixture F;
    AKvTalvern* Target = F.Spawn<AKvTalvern>(FVector(600, 0, 42.15f));
    Target->Team = 0;
    // A pillar in front of the firing point; stepping right (-Y) clears it.
    F.Planes->AddBox(FBox(FVector(200, -20, 0), FVector(220, 150, 300)));
    F.Pawn->EyeLocation = FVector(0, 0, 70);
    F.Pawn->m_fFiringPointTime = -1.0f;
    const FVector Fire = F.Pawn->GetFiringStartPoint();
    const FVector Spot = F.AI->FindBetterShotLocation(Target);
    EXPECT_NEAR(Spot.X, Fire.X, 1e-3f);
    EXPECT_NEAR(Spot.Y, Fire.Y - 100.0f, 1e-3f);
    // Both sides blocked: toward the route's first node, which lies 50 or
    // more above: none.
    F.Planes->AddBox(FBox(FVector(200, -300, 0), FVector(220, -20, 300)));
    APathNode* High = F.Node(100, 400);
    High->Location.Z = 160;
    APathNode* Far = F.Node(600, 400);
    Link(High, Far);
    F.Info->NavigationPointList = High;
    High->NextNavigationPoint = Far;
    EXPECT_EQ(F.AI->FindBetterShotLocation(Target), FVector(0, 0, 0));
}

TEST(TerroristAttackSpot, ValidOnThePawnsSideOfTheEnemy)
{
    FAIFixture F;
    AKvActionSpot* Spot = F.Spawn<AKvActionSpot>(FVector(-200, 0, 42.15f));
    AKvTalvern* Enemy = F.Spawn<AKvTalvern>(FVector(400, 0, 42.15f));
    F.AI->m_pAttackSpot = Spot;
    Spot->m_pCurrentUser = F.Pawn;
    // Not a fire spot: released.
    F.AI->Enemy = Enemy;
    EXPECT_FALSE(F.AI->IsAttackSpotStillValid());
    EXPECT_EQ(F.AI->m_pAttackSpot, nullptr);
    EXPECT_EQ(Spot->m_pCurrentUser, nullptr);
    // A fire spot behind the pawn, walked to straight: kept.
    Spot->m_eFire = 1;
    F.AI->m_pAttackSpot = Spot;
    Spot->m_pCurrentUser = F.Pawn;
    EXPECT_TRUE(F.AI->IsAttackSpotStillValid());
    EXPECT_EQ(Spot->m_pCurrentUser, F.Pawn);
    // Nearer the enemy than half the pawn's distance: released.
    Spot->Location = FVector(300, 0, 42.15f);
    EXPECT_FALSE(F.AI->IsAttackSpotStillValid());
    EXPECT_EQ(F.AI->m_pAttackSpot, nullptr);
    // No enemy.
    F.AI->m_pAttackSpot = Spot;
    Spot->Location = FVector(-200, 0, 42.15f);
    F.AI->Enemy = nullptr;
    EXPECT_FALSE(F.AI->IsAttackSpotStillValid());
}

TEST(TerroristPatrol, PrefersNodesNotVisitedLately)
{
    FAIFixture F;
    APathNode* Here = F.Node(0, 0, "Here");
    APathNode* N[3] = {F.Node(300, 0, "N0"), F.Node(0, 300, "N1"), F.Node(-300, 0, "N2")};
    for (APathNode* Node : N)
        Link(Here, Node);
    // All neighbours among the last eight: the one visited longest ago.
    F.AI->m_aVisitedNodes[0] = Here;
    F.AI->m_aVisitedNodes[1] = N[2];
    F.AI->m_aVisitedNodes[2] = N[0];
    F.AI->m_aVisitedNodes[3] = N[1];
    F.AI->m_aVisitedNodes[7] = N[2];
    EXPECT_EQ(F.AI->GetNextRandomNode(), N[1]);
    EXPECT_EQ(F.AI->m_aVisitedNodes[0], N[1]);
    EXPECT_EQ(F.AI->m_aVisitedNodes[1], Here);
    EXPECT_EQ(F.AI->m_aVisitedNodes[4], N[1]);
    // One neighbour not visited lately: always that one.
    F.AI->m_aVisitedNodes[0] = Here;
    for (INT i = 1; i < 8; i++)
        F.AI->m_aVisitedNodes[i] = i == 1 ? N[0] : i == 2 ? N[1] : nullptr;
    EXPECT_EQ(F.AI->GetNextRandomNode(), N[2]);
    // No paths from the current node: None, the history kept.
    F.AI->m_aVisitedNodes[0] = N[2];
    EXPECT_EQ(F.AI->GetNextRandomNode(), nullptr);
    EXPECT_EQ(F.AI->m_aVisitedNodes[0], N[2]);
    EXPECT_EQ(F.AI->m_aVisitedNodes[1], Here);
    // No current node and none near: None, the history shifted.
    F.AI->m_aVisitedNodes[0] = nullptr;
    F.Info->NavigationPointList = nullptr;
    EXPECT_EQ(F.AI->GetNextRandomNode(), nullptr);
    EXPECT_EQ(F.AI->m_aVisitedNodes[1], nullptr);
    EXPECT_EQ(F.AI->m_aVisitedNodes[2], Here);
}

TEST(TerroristPatrol, StartsFromTheNearestNodeInSight)
{
    FAIFixture F;
    APathNode* Near = F.Node(200, 0, "Near");
    APathNode* Next = F.Node(600, 0, "Next");
    F.BuildNetwork();
    EXPECT_EQ(F.AI->GetNextRandomNode(), Next);
    EXPECT_EQ(F.AI->m_aVisitedNodes[0], Next);
    EXPECT_EQ(F.AI->m_aVisitedNodes[1], nullptr);
    // From there the only way is back.
    EXPECT_EQ(F.AI->GetNextRandomNode(), Near);
}

TEST(TerroristBackup, ListsTheGroupAndTheZonesBackupGroups)
{
    FAIFixture F;
    UKvTerroristMgr* Manager = ConstructObject<UKvTerroristMgr>(UKvTerroristMgr::StaticClass());
    Manager->m_iBackupCallCount = 4;
    F.AI->m_pTerroristMgr = Manager;
    AKvDeploymentZone* Zone = F.Spawn<AKvDeploymentZone>();
    F.Pawn->m_DZone = Zone;
    AKvTerroristAI* Same = F.AddTerrorist(FVector(300, 0, 42.15f));
    AKvTerroristAI* Other = F.AddTerrorist(FVector(-300, 0, 42.15f));
    AKvTerroristAI* Dead = F.AddTerrorist(FVector(0, 300, 42.15f));
    AKvTerroristAI* Loner = F.AddTerrorist(FVector(0, -300, 42.15f));
    ((AKvTerrorist*)Same->Pawn)->m_iGroupID = 3;
    ((AKvTerrorist*)Other->Pawn)->m_iGroupID = 5;
    ((AKvTerrorist*)Dead->Pawn)->m_iGroupID = 3;
    Dead->Pawn->HealthState = 4;
    // Group 0 and a zone without groups: no list, the call still counted.
    EXPECT_FALSE(F.AI->MakeBackupList());
    EXPECT_EQ(Manager->m_iBackupCallCount, 5);
    EXPECT_EQ(F.AI->m_iBackupCallID, 5);
    // The zone lists group 5 twice: that terrorist is called twice.
    Zone->m_aiBackupGroups.AddItem(5);
    Zone->m_aiBackupGroups.AddItem(5);
    EXPECT_TRUE(F.AI->MakeBackupList());
    EXPECT_EQ(F.AI->m_iBackupCount, 2);
    EXPECT_EQ(F.AI->m_BackupList(0), Other);
    EXPECT_EQ(F.AI->m_BackupList(1), Other);
    // Its own group once; another group only through the zone.
    F.Pawn->m_iGroupID = 3;
    Zone->m_aiBackupGroups.Empty();
    EXPECT_TRUE(F.AI->MakeBackupList());
    EXPECT_EQ(F.AI->m_iBackupCount, 1);
    EXPECT_EQ(F.AI->m_BackupList(0), Same);
    (void)Loner;
    // Without a manager the call keeps its number; the list is built.
    F.AI->m_pTerroristMgr = nullptr;
    EXPECT_TRUE(F.AI->MakeBackupList());
    EXPECT_EQ(F.AI->m_iBackupCallID, 7);
    // Answering another's call: its count, no list.
    Same->m_pBackupCaller = F.AI;
    EXPECT_FALSE(Same->MakeBackupList());
    EXPECT_EQ(Same->m_iBackupCount, 1);
    EXPECT_EQ(Same->m_BackupList.Num(), 0);
}

TEST(TerroristBackup, CallsSendTheGroupToSearchOrAttack)
{
    FAIFixture F;
    AKvTalvern* Enemy = F.Spawn<AKvTalvern>(FVector(600, 0, 42.15f));
    F.AI->Enemy = Enemy;
    F.AI->m_iBackupCallID = 9;
    AKvTerroristAI* A = F.AddTerrorist(FVector(-300, 0, 42.15f));
    AKvTerroristAI* Deaf = F.AddTerrorist(FVector(-300, 300, 42.15f));
    Deaf->m_bNoBackupCalls = 1;
    F.AI->m_BackupList.AddItem(A);
    F.AI->m_BackupList.AddItem(nullptr);
    F.AI->m_BackupList.AddItem(Deaf);
    // The count never reads past the list.
    F.AI->m_iBackupCount = 5;
    UKvGameplaySettings* Kept = GGameplaySettings;
    GGameplaySettings = NewBareObject<UKvGameplaySettings>("BackupSettings");
    GGameplaySettings->m_iBackupSearchValue = 40;
    F.ClearCalls();
    F.AI->CallBackupForInvestigation(FVector(100, 200, 50), 2);
    GGameplaySettings = Kept;
    EXPECT_EQ(Events(), std::string(A->GetName()) + ".GotoPointAndSearch(100,200,50 2 0 40 2)");
    EXPECT_EQ(A->m_pBackupCaller, F.AI);
    EXPECT_EQ(A->m_iBackupCallID, 9);
    EXPECT_EQ(Deaf->m_pBackupCaller, nullptr);
    // No zone to stand in at either flank: everyone to the enemy's place.
    F.ClearCalls();
    F.AI->CallBackupForAttack(Enemy->Location);
    EXPECT_EQ(Events(), std::string(A->GetName()) + ".GotoPointToAttack(600,0,42 " + Enemy->GetName() + ")");
    // Nobody listed: nothing.
    F.AI->m_iBackupCount = 0;
    F.ClearCalls();
    F.AI->CallBackupForAttack(Enemy->Location);
    EXPECT_TRUE(GLevelEvents.empty());
}

TEST(TerroristBackup, FlanksAre400UnitsAsideAtTheEnemysHeight)
{
    FAIFixture F;
    AKvDeploymentZone* Zone = F.Spawn<AKvDeploymentZone>();
    F.Pawn->m_DZone = Zone;
    AKvTalvern* Enemy = F.Spawn<AKvTalvern>(FVector(900, 0, 42.15f));
    F.AI->Enemy = Enemy;
    AKvTerroristAI* A = F.AddTerrorist(FVector(-300, 0, 42.15f));
    for (INT i = 0; i < 40; i++)
        F.AI->m_BackupList.AddItem(A);
    F.AI->m_iBackupCount = 40;
    // The left flank (+Y) is walled off from the enemy.
    F.Planes->AddBox(FBox(FVector(880, 100, 0), FVector(920, 120, 300)));
    F.ClearCalls();
    appRandInit(1);
    F.AI->CallBackupForAttack(Enemy->Location);
    const std::string Here = std::string(A->GetName()) + ".GotoPointToAttack(900,0,42 " + Enemy->GetName() + ")";
    const std::string Flank = std::string(A->GetName()) + ".GotoPointToAttack(900,-400,42 " + Enemy->GetName() + ")";
    INT Flanked = 0;
    for (const std::string& Event : GLevelEvents)
    {
        EXPECT_TRUE(Event == Here || Event == Flank) << Event;
        Flanked += Event == Flank;
    }
    // About a third to the usable flank.
    EXPECT_GT(Flanked, 4);
    EXPECT_LT(Flanked, 28);
}

TEST(TerroristVisibility, CallsThoseThatSeeOrHearNearby)
{
    const struct
    {
        const char* What;
        FLOAT Distance;
        UBOOL bWall;
        const char* Event; // "" none
    } Cases[] = {
        {"seen at 1500", 1500, 0, "GotoPointToAttack"},
        {"behind a wall at 1500", 1500, 1, ""},
        {"behind a wall at 800", 800, 1, "GotoStateEngageByThreat"},
        {"too far", 2000, 0, ""},
    };
    for (const auto& Case : Cases)
    {
        FAIFixture F;
        F.Pawn->Location = FVector(-900, 0, 42.15f);
        AKvTerroristAI* Other = F.AddTerrorist(FVector(-900 + Case.Distance, 0, 42.15f));
        F.AI->AddController();
        Other->AddController();
        if (Case.bWall)
            F.Planes->AddBox(FBox(FVector(-700, -500, 0), FVector(-680, 500, 500)));
        F.ClearCalls();
        F.AI->CallVisibleTerrorist();
        if (!*Case.Event)
        {
            EXPECT_TRUE(GLevelEvents.empty()) << Case.What << ": " << Events();
            continue;
        }
        ASSERT_EQ(GLevelEvents.size(), 1u) << Case.What;
        EXPECT_EQ(GLevelEvents[0].find(std::string(Other->GetName()) + "." + Case.Event), 0u) << GLevelEvents[0];
    }
}
