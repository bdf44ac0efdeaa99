// Spawn waves: the wave's size and thresholds, its batches over the frames
// until it is complete, the choice of spawning point, what a spawned
// terrorist is sent to do, the area questions over its points, and points
// that name no wave or another one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AIFixture.h"
#include "TemplateFiles.h"
#include "game/XnKvGameInfo.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "tests/fixtures/EventStandIns.h"

// A terrorist that takes a controller and a weapon kept out of play as its
// zone finishes it, as the game's terrorists do in their script.
class AWaveTerrorist : public AKvTerrorist
{
    DECLARE_ENGINE_CLASS(AWaveTerrorist, AKvTerrorist, 0, PawnTest)
public:
    AWaveTerrorist() {}
};
IMPLEMENT_CLASS(AWaveTerrorist)

namespace
{
// The event's name comes from the running function's node, so this one handler serves both events
// the fixture gives it and records each as "object.event" in the order they arrive.
void RecordWaveEvent(UObject* Context, FFrame& Stack, void*)
{
    GLevelEvents.push_back(std::string(Context->GetName()) + "." + Stack.Node->GetName());
}

// It returns void because the ASSERT macros leave a function with a plain return. Both are checked
// before a link is set, so a failed spawn leaves the terrorist without a half-made pair.
void TakeControllerAndWeapon(UObject* Context, FFrame&, void*)
{
    AKvTerrorist* Terrorist = (AKvTerrorist*)Context;
    AKvTerroristAI* AI = Cast<AKvTerroristAI>(
        Terrorist->XLevel->SpawnActor(AKvTerroristAI::StaticClass(), NAME_None, Terrorist->Location, FRotator(0, 0, 0)));
    AActor* Weapon =
        Terrorist->XLevel->SpawnActor(AKvEngineWeapon::StaticClass(), NAME_None, Terrorist->Location, FRotator(0, 0, 0));
    ASSERT_NE(AI, nullptr);
    ASSERT_NE(Weapon, nullptr);
    // The weapon starts with its tick off, so a test can see the wave turn it on again after the
    // terrorist is finished.
    Weapon->bSkipTick = 1;
    // Pawn and controller are linked both ways, and each side holds the other in two members; the
    // four have to agree for code that starts from either end.
    Terrorist->m_pTerroristAI = AI;
    Terrorist->Controller = AI;
    Terrorist->EngineWeapon = Weapon;
    AI->Pawn = Terrorist;
    AI->m_pTerrorist = Terrorist;
}

std::string Template()
{
    // Of the six kinds from Coward to PSniper only Normal has a figure, the full 100, and
    // RndVariation is 0, so the text itself asks for no spread between terrorists.
    return "Version=8\nType=T\nNbOfWeapon=1\n100, None.None\nNbOfGrenade=1\n100, None.None\nNbOfTag=0\n"
           "NbOfSeePlayerEvent=0\nNbOfHearPlayerEvent=0\n"
           "Coward=0\nDeskJockey=0\nNormal=100\nHardened=0\nSuicideBomber=0\nPSniper=0\n"
           "RndVariation=0\nAssault=50\nDemolitions=50\nElectronics=50\nSSniper=50\nStealth=50\nSelfControl=50\n"
           "Leadership=50\nObservation=50\nFlashlight=0\nGasMask=0\n";
}

// A wave over the plane level's floor with two spawning points (west and
// east) that name it, each spawning from template "W"; the level's
// terrorists take a controller as they are finished.
struct FWaveFixture : FPlaneFixture
{
    FTemplateFiles Templates;
    AKvDZoneWave* Wave;
    AKvDZonePoint* West;
    AKvDZonePoint* East;

    FWaveFixture()
    {
        // The static runs this registration once per process, however many fixtures are built. The
        // two handlers after it are set for every fixture instead.
        static const UBOOL Ready = [] {
            AddPawnEvents();
            AddTerroristAIEvents();
            for (UClass* Class : {AKvDZoneWave::StaticClass(), AKvDZonePoint::StaticClass(),
                                  AKvEngineWeapon::StaticClass(), AKvGameInfo::StaticClass()})
                AddLevelEvents(Class);
            AddEventStandIn(AKvTerroristAI::StaticClass(), "GotoStateAttackActionSpot", 0, &RecordWaveEvent);
            return 1;
        }();
        (void)Ready;
        // Other tests give every terrorist their own finishing event.
        AddEventStandIn(AWaveTerrorist::StaticClass(), "FinishInitialization", 0, &TakeControllerAndWeapon);
        AddEventStandIn(AKvDZoneWave::StaticClass(), "TriggerNoTerroristsLeft", 0, &RecordWaveEvent);
        Planes->AddBox(FBox(FVector(-1000, -1000, -100), FVector(1000, 1000, 0)));
        // Class 0 is the only one offered, so the terrorists the points spawn run
        // TakeControllerAndWeapon and come with a controller and a weapon.
        Info->TerroristClasses[0] = AWaveTerrorist::StaticClass();
        Info->TerroristClasses[1] = nullptr;
        // These globals outlive a fixture. They are cleared here and again in the destructor, so
        // no test starts with the class or skin that an earlier one left.
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
        Templates.Add("W", Template());
        Wave = Spawn<AKvDZoneWave>(FVector(0, 0, 100));
        Wave->m_Templates[0].m_szName = "";
        West = Point(FVector(-500, 0, 100));
        East = Point(FVector(500, 0, 100));
        // Cleared last, so that events sent while the actors above were set up do not show in what
        // a test expects.
        GLevelEvents.clear();
    }
    ~FWaveFixture()
    {
        Info->Game = nullptr;
        GLastTerroristClass = nullptr;
        GLastTerroristSkin = nullptr;
    }

    // Adds a point that names this wave to the spawning list, or to the starting list when
    // bSpawning is 0. The order of calls is the order in the list, which decides ties in
    // FindClosestPointTo.
    AKvDZonePoint* Point(FVector Where, UBOOL bSpawning = 1)
    {
        AKvDZonePoint* P = Spawn<AKvDZonePoint>(Where);
        P->m_Templates[0].m_szName = "W";
        P->m_Templates[0].m_iChance = 100;
        P->m_pWave = Wave;
        (bSpawning ? Wave->m_aSpawningPoints : Wave->m_aStartingPoints).AddItem(P);
        return P;
    }
    // Equal minimum and maximum make each figure certain. The size and threshold reach the wave
    // through FirstInit, so call this before it.
    void Sizes(INT Size, INT Batch, INT Threshold)
    {
        Wave->m_iMinTerrorist = Wave->m_iMaxTerrorist = Size;
        Wave->m_iMinBatch = Wave->m_iMaxBatch = Batch;
        Wave->m_iMinThreshold = Wave->m_iMaxThreshold = Threshold;
    }
    void Tick() { Wave->Tick(0.02f, LEVELTICK_All); }
    // The terrorists listed now, not the total: m_iNbSpawned keeps rising while this falls as the
    // dead are dropped.
    INT Counted() const { return Wave->m_aTerrorists.Num(); }
    // Marks the first Count living terrorists in list order as dead, or all of them when fewer
    // live. They stay in the list until the wave's next Tick drops them, so Counted() does not
    // change here.
    void Kill(INT Count)
    {
        for (INT i = 0; i < Wave->m_aTerrorists.Num() && Count; i++)
            if (Wave->m_aTerrorists(i)->IsAlive())
            {
                Wave->m_aTerrorists(i)->HealthState = 4;
                Count--;
            }
    }
    // Hooks a new game info to the level, which is where the wave finds the difficulty and the
    // game type; the destructor unhooks it.
    AKvGameInfo* Game(BYTE Difficulty)
    {
        AKvGameInfo* G = Spawn<AKvGameInfo>();
        G->m_eDifficulty = Difficulty;
        Info->Game = G;
        return G;
    }
    // An action spot for Point, held by a live pawn when bTaken.
    void GiveSpot(AKvDZonePoint* P, UBOOL bTaken)
    {
        AKvActionSpot* Spot = Spawn<AKvActionSpot>(P->Location + FVector(50, 0, 0));
        if (bTaken)
            Spot->m_pCurrentUser = Spawn<AKvTerrorist>(P->Location + FVector(0, 200, 0));
        // An empty entry goes in front of the real spot, so the wave's search has to pass over a
        // null before it finds anything.
        P->m_aActionSpots.AddItem(nullptr);
        P->m_aActionSpots.AddItem(Spot);
    }
};
} // namespace

TEST(SpawnWave, SpawnsABatchWheneverFewEnoughCountUntilComplete)
{
    FWaveFixture F;
    F.Sizes(6, 2, 1);
    F.Wave->m_bWatchTerrorists = 1;
    F.Wave->FirstInit();
    EXPECT_EQ(F.Counted(), 0) << "FirstInit spawns nobody";
    EXPECT_EQ(F.Wave->m_iNbToSpawn, 6);
    EXPECT_EQ(F.Wave->m_iSpawnThreshold, 1);
    F.Tick();
    EXPECT_EQ(F.Counted(), 2) << "0 counted is at most 1: a batch on the first frame";
    F.Tick();
    EXPECT_EQ(F.Counted(), 2) << "2 counted: wait";
    // One of two dies. The 1 left is at the threshold, so a batch of 2 follows: 3 counted and 4
    // spawned in all.
    F.Kill(1);
    F.Tick();
    EXPECT_EQ(F.Counted(), 3);
    EXPECT_EQ(F.Wave->m_iNbSpawned, 4);
    // A kneeling terrorist stops counting, even for a zone that keeps them.
    F.Wave->m_bKeepKneelingTerrorists = 1;
    // One of three dies. The 2 left are above the threshold of 1, so this frame drops the dead one
    // and spawns nothing.
    F.Kill(1);
    F.Tick();
    EXPECT_EQ(F.Counted(), 2) << "the dead one dropped, the others still up";
    // Only the first living one kneels. Of 2 listed 1 still counts, which is at the threshold, so
    // the last batch brings the total from 4 to 6.
    for (AKvTerrorist* T : F.Wave->m_aTerrorists)
        if (T->IsAlive())
        {
            T->m_bIsKneeling = 1;
            break;
        }
    F.Tick();
    EXPECT_EQ(F.Wave->m_iNbSpawned, 6);
    EXPECT_EQ(F.Counted(), 3) << "one standing and the last batch";
    // Complete: the zone's own watch, until none is left.
    GLevelEvents.clear();
    // All 6 are spawned and three still stand, so the frame neither spawns nor sends the event.
    F.Tick();
    EXPECT_EQ(F.Wave->m_iNbSpawned, 6) << "no more after the size";
    EXPECT_TRUE(GLevelEvents.empty());
    F.Kill(3);
    F.Tick();
    EXPECT_EQ(GLevelEvents, std::vector<std::string>{std::string(F.Wave->GetName()) + ".TriggerNoTerroristsLeft"});
}

TEST(SpawnWave, SizeAndThresholdsFollowTheRangesAndDifficulty)
{
    // The extras go on top of the drawn size by difficulty: 4 + 2 = 6 at 3, 4 + 1 = 5 at 2, and
    // nothing is added at 1 or 0.
    const struct
    {
        INT Min, Max;
        BYTE Difficulty;
        INT Expected;
    } Sizes[] = {
        {4, 4, 3, 6}, {4, 4, 2, 5}, {4, 4, 1, 4}, {4, 4, 0, 4},
        // A maximum below the minimum: the minimum, without a draw.
        {5, 3, 1, 5},
    };
    for (const auto& Case : Sizes)
    {
        FWaveFixture F;
        F.Game(Case.Difficulty);
        F.Wave->m_iMinTerrorist = Case.Min;
        F.Wave->m_iMaxTerrorist = Case.Max;
        F.Wave->m_iExtraVeteran = 1;
        F.Wave->m_iExtraElite = 2;
        F.Wave->m_iMinThreshold = 3;
        F.Wave->m_iMaxThreshold = 1;
        appRandInit(7);
        // Takes the first value of seed 7 and then seeds again. If FirstInit drew even once, the
        // appRand() after it would give the second value and differ from Draw.
        const INT Draw = appRand();
        appRandInit(7);
        F.Wave->FirstInit();
        EXPECT_EQ(F.Wave->m_iNbToSpawn, Case.Expected) << Case.Min << " " << (INT)Case.Difficulty;
        EXPECT_EQ(F.Wave->m_iSpawnThreshold, 3);
        // One value, or reversed bounds: no draw.
        EXPECT_EQ(appRand(), Draw) << Case.Min;
    }
    // A range of 1 to 3 over many draws reaches each of its values.
    FWaveFixture F;
    F.Wave->m_iMinTerrorist = 1;
    F.Wave->m_iMaxTerrorist = 3;
    // Indexed by the size itself, so entry 0 stays unused. The two ASSERTs before the increment
    // keep a wrong size from writing outside the array.
    INT Seen[4] = {};
    // FirstInit draws the size anew each time it is called, so one wave serves all 40 seeds.
    for (INT Seed = 1; Seed <= 40; Seed++)
    {
        appRandInit(Seed);
        F.Wave->FirstInit();
        ASSERT_GE(F.Wave->m_iNbToSpawn, 1);
        ASSERT_LE(F.Wave->m_iNbToSpawn, 3);
        Seen[F.Wave->m_iNbToSpawn]++;
    }
    EXPECT_TRUE(Seen[1] && Seen[2] && Seen[3]);
}

TEST(SpawnWave, AnUnavailableWaveStillSizesAndSpawns)
{
    FWaveFixture F;
    F.Sizes(1, 1, 0);
    F.Game(1)->GameType = 1;
    F.Wave->GameTypeExclusion[0] = 1;
    // Checked first, because the rest proves something only if the exclusion of game type 1 really
    // takes effect.
    ASSERT_FALSE(F.Wave->IsAvailableInGameType(1));
    F.Wave->FirstInit();
    EXPECT_EQ(F.Wave->m_iNbToSpawn, 1);
    F.Tick();
    EXPECT_EQ(F.Wave->m_iNbSpawned, 1);
}

TEST(SpawnWave, ABatchNeverExceedsWhatIsLeftAndAnEmptyOneWaitsForTheNextFrame)
{
    FWaveFixture F;
    F.Sizes(6, 3, 10);
    F.Wave->FirstInit();
    // Set by hand after FirstInit, so that 1 of 6 is left for a batch of 3: the batch is cut to 1.
    F.Wave->m_iNbSpawned = 5;
    F.Tick();
    EXPECT_EQ(F.Counted(), 1);
    EXPECT_EQ(F.Wave->m_iNbSpawned, 6);

    // A threshold above the batch spawns batch after batch in one frame.
    FWaveFixture G;
    // Counts of 0, 2 and 4 are all at most 10, so one frame spawns 2, 2 and then the 1 that is
    // left.
    G.Sizes(5, 2, 10);
    G.Wave->FirstInit();
    G.Tick();
    EXPECT_EQ(G.Wave->m_iNbSpawned, 5);

    // Batches of none, or spawns that all fail, leave the frame.
    for (const char* Missing : {"", "NoSuchTemplate"})
    {
        FWaveFixture H;
        // The first round asks for batches of 0, the second for batches of 1 whose template does
        // not exist. In both the count stays at 0, below the threshold of 10, so a loop that
        // waited only for the count would not end.
        H.Sizes(3, Missing[0] ? 1 : 0, 10);
        for (AKvDZonePoint* P : {H.West, H.East})
            P->m_Templates[0].m_szName = Missing;
        H.Wave->FirstInit();
        H.Tick();
        EXPECT_EQ(H.Wave->m_iNbSpawned, 0) << Missing;
    }
}

TEST(SpawnWave, PrefersSpawningPointsWithAFreeActionSpot)
{
    struct FChosen
    {
        INT West = 0, East = 0;
    };
    // Spawns once for each of 16 seeds and tells the point by the sign of X, as the two stand at
    // -500 and 500. It uses EXPECT with continue because an ASSERT cannot leave a lambda that
    // returns a value.
    auto Spawns = [](FWaveFixture& F) {
        FChosen Chosen;
        for (INT Seed = 1; Seed <= 16; Seed++)
        {
            appRandInit(Seed);
            AKvTerrorist* T = F.Wave->SpawnATerrorist(0);
            EXPECT_NE(T, nullptr);
            if (!T)
                continue;
            (T->Location.X < 0 ? Chosen.West : Chosen.East)++;
        }
        return Chosen;
    };
    {
        FWaveFixture F;
        F.GiveSpot(F.West, 1);
        F.GiveSpot(F.East, 0);
        const FChosen Chosen = Spawns(F);
        EXPECT_EQ(Chosen.West, 0);
        EXPECT_EQ(Chosen.East, 16);
    }
    {
        // Every spot held: any point.
        FWaveFixture F;
        F.GiveSpot(F.West, 1);
        F.GiveSpot(F.East, 1);
        const FChosen Chosen = Spawns(F);
        EXPECT_GT(Chosen.West, 0);
        EXPECT_GT(Chosen.East, 0);
    }
}

TEST(SpawnWave, ASpawnedTerroristIsSentToAttackFromAnActionSpot)
{
    FWaveFixture F;
    F.Wave->m_bTerroOption8 = 1;
    AKvTerrorist* T = F.Wave->SpawnATerrorist(0);
    ASSERT_NE(T, nullptr);
    AKvTerroristAI* AI = T->m_pTerroristAI;
    ASSERT_NE(AI, nullptr);
    EXPECT_TRUE(AI->bHearNoises);
    EXPECT_TRUE(AI->m_bSpawnedByWave);
    EXPECT_TRUE(T->bPawnTickEnabled);
    EXPECT_FALSE(T->EngineWeapon->bSkipTick);
    EXPECT_TRUE(T->bTerroOption8);
    ASSERT_FALSE(GLevelEvents.empty());
    EXPECT_EQ(GLevelEvents.back(), std::string(AI->GetName()) + ".GotoStateAttackActionSpot") << "last, once";
    // The controller's name in front of the event varies, so the count looks for the event's name
    // inside each entry.
    EXPECT_EQ(std::count_if(GLevelEvents.begin(), GLevelEvents.end(),
                            [](const std::string& E) { return E.find("GotoStateAttackActionSpot") != std::string::npos; }),
              1);
    EXPECT_EQ(F.Wave->m_iNbSpawned, 1) << "counted once, by its point";
    EXPECT_EQ(F.Counted(), 1);

    // Without spawning points the wave is complete at its first attempt.
    F.Wave->m_aSpawningPoints.Empty();
    // Set to 4 so that its fall to 0 shows. With the size at 0 nothing is left to spawn, and later
    // frames have no reason to try again.
    F.Wave->m_iNbToSpawn = 4;
    EXPECT_EQ(F.Wave->SpawnATerrorist(0), nullptr);
    EXPECT_EQ(F.Wave->m_iNbToSpawn, 0);
}

TEST(SpawnWave, CountsTerroristsFromPointsThatNameNoWaveOrAnother)
{
    for (UBOOL bOther : {0, 1})
    {
        FWaveFixture F;
        AKvDZoneWave* Other = F.Spawn<AKvDZoneWave>(FVector(0, 500, 100));
        for (AKvDZonePoint* P : {F.West, F.East})
            P->m_pWave = bOther ? Other : nullptr;
        F.Sizes(2, 1, 5);
        F.Wave->FirstInit();
        // Four frames are more than a size of 2 needs, so a wave that missed counting these
        // terrorists would go past 2.
        for (INT Frame = 0; Frame < 4; Frame++)
            F.Tick();
        EXPECT_EQ(F.Wave->m_iNbSpawned, 2) << bOther;
        EXPECT_EQ(F.Counted(), 2) << bOther;
        EXPECT_EQ(Other->m_iNbSpawned, bOther ? 2 : 0) << "the point still counts for the wave it names";
    }
}

TEST(SpawnWave, AreaQuestionsAnswerFromThePoints)
{
    FWaveFixture F;
    // No starting points: the zero vector for both questions.
    EXPECT_EQ(F.Wave->FindRandomPointInArea(), FVector(0, 0, 0));
    EXPECT_EQ(F.Wave->FindClosestPointTo(FVector(10, 0, 0)), FVector(0, 0, 0));
    EXPECT_FALSE(F.Wave->IsPointInZone(F.Wave->Location));
    EXPECT_EQ(F.Wave->GetNbOfTerroristToSpawn(), 0);

    AKvDZonePoint* Near = F.Point(FVector(100, 100, 100), 0);
    AKvDZonePoint* Far = F.Point(FVector(-300, 0, 100), 0);
    AKvDZonePoint* Tied = F.Point(FVector(100, -100, 100), 0);
    // The squared-off cases: the first query is 100 from both Near and Tied, the second 100 from
    // Far, the third 10 from Tied and 190 from Near.
    const struct
    {
        FVector Query;
        AKvDZonePoint* Expected;
    } Closest[] = {
        {FVector(100, 0, 100), Near}, // equally far from Tied: the first stays
        {FVector(-200, 0, 100), Far},
        {FVector(100, -90, 100), Tied},
    };
    for (const auto& Case : Closest)
        EXPECT_EQ(F.Wave->FindClosestPointTo(Case.Query), Case.Expected->Location) << Case.Query.Y;
    for (INT Seed = 1; Seed <= 8; Seed++)
    {
        appRandInit(Seed);
        const FVector P = F.Wave->FindRandomPointInArea();
        EXPECT_TRUE(P == Near->Location || P == Far->Location || P == Tied->Location);
    }

    // East gets a rotation and a stance that West does not share, so the checks can tell which
    // point's rotation came back and that the stance is not passed on.
    F.East->Rotation = FRotator(0, 4096, 0);
    F.East->m_eStance = 2;
    for (INT Seed = 1; Seed <= 8; Seed++)
    {
        appRandInit(Seed);
        FRotator Rotation(1, 2, 3);
        // 77 marks both as unwritten: FindSpawningPoint fills in the rotation alone, even when it
        // picks East with its stance of 2.
        INT Group = 77, Stance = 77;
        const FVector P = F.Wave->FindSpawningPoint(&Rotation, &Group, &Stance);
        ASSERT_TRUE(P == F.West->Location || P == F.East->Location);
        EXPECT_EQ(Rotation, P == F.East->Location ? F.East->Rotation : F.West->Rotation);
        EXPECT_EQ(Group, 77);
        EXPECT_EQ(Stance, 77);
    }
    F.Wave->m_aSpawningPoints.Empty();
    // With no points to choose from, null for all three outputs is accepted and the zero vector
    // comes back.
    EXPECT_EQ(F.Wave->FindSpawningPoint(nullptr, nullptr, nullptr), FVector(0, 0, 0));
}

TEST(SpawnWave, StasisStopsTheWave)
{
    FWaveFixture F;
    F.Sizes(2, 1, 5);
    F.Wave->FirstInit();
    F.Wave->bStasis = 1;
    F.Tick();
    EXPECT_EQ(F.Wave->m_iNbSpawned, 0);
    F.Wave->bStasis = 0;
    // Once out of stasis a single frame spawns both: batches of 1 repeat while the count is at
    // most 5 and the size of 2 is not reached.
    F.Tick();
    EXPECT_EQ(F.Wave->m_iNbSpawned, 2);
}
