// The level's frame tick and tick groups, and the frame ticks of actors,
// controllers, player controllers and pawns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/XnStandIns.h"
#include "engine/XnGameplaySettings.h"
#include "world/XnBulletTracer.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ObjectCleanup.h"
#include "tests/fixtures/ProfileCounts.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "game/XnKvReplicationInfo.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

// A player controller class whose aTurn is a script input variable.
class ATickPlayer : public APlayerController
{
    DECLARE_CLASS(ATickPlayer, APlayerController, 0, WorldTest)
public:
    ATickPlayer() {}
};
IMPLEMENT_CLASS(ATickPlayer)

// A skeletal mesh that hands out its instance without storing it anywhere.
class UTickSkelMesh : public USkeletalMesh
{
    DECLARE_CLASS(UTickSkelMesh, USkeletalMesh, 0, WorldTest)
public:
    UMeshInstance* Instance = nullptr;
    UTickSkelMesh() {}
    UMeshInstance* MeshGetInstance(const AActor*) override { return Instance; }
};
IMPLEMENT_CLASS(UTickSkelMesh)

// A level that counts its clean-ups and answers line checks as the test
// sets, keeping the last check's arguments.
class UTickLevel : public ULevel
{
    DECLARE_CLASS(UTickLevel, ULevel, 0, WorldTest)
public:
    INT Cleanups = 0;
    INT ForcedCleanups = 0;
    UBOOL bLineBlocked = 0;
    INT LineChecks = 0;
    AActor* LineSource = nullptr;
    FVector LineStart{0, 0, 0}, LineEnd{0, 0, 0}, LineExtent{1, 1, 1};
    DWORD LineFlags = 0;

    UTickLevel() {}
    void CleanupDestroyed(UBOOL bForce) override
    {
        Cleanups++;
        ForcedCleanups += bForce ? 1 : 0;
        ULevel::CleanupDestroyed(bForce);
    }
    UBOOL SingleLineCheck(FCheckResult&, AActor* Source, const FVector& End, const FVector& Start, DWORD Flags,
                          FVector Extent) override
    {
        LineChecks++;
        LineSource = Source;
        LineStart = Start;
        LineEnd = End;
        LineFlags = Flags;
        LineExtent = Extent;
        return !bLineBlocked;
    }
};
IMPLEMENT_CLASS(UTickLevel)

namespace
{
// The events the ticks sent, as "event:object delta".
std::vector<std::string> GSent;

std::string Line(const char* Event, UObject* Object, FLOAT Delta = -1.0f)
{
    char Text[32] = "";
    if (Delta >= 0.0f)
        snprintf(Text, sizeof(Text), " %.4f", Delta);
    return std::string(Event) + ":" + Object->GetName() + Text;
}

// Runs inside an actor's script "Tick" (after it is recorded), as its
// script would: spawning, for one.
std::function<void(UObject*)> GOnTick;

void OnTick(UObject* Context, FFrame& Stack, void*)
{
    GSent.push_back(Line("Tick", Context, EventParms<FLOAT>(Stack)));
    if (GOnTick)
        GOnTick(Context);
}
void OnTimer(UObject* Context, FFrame&, void*)
{
    GSent.push_back(Line("Timer", Context));
}
void OnDestroyed(UObject* Context, FFrame&, void*)
{
    GSent.push_back(Line("Destroyed", Context));
}
void OnResetRoundTime(UObject* Context, FFrame&, void*)
{
    GSent.push_back(Line("ResetRoundTime", Context));
}
void OnPlayerInput(UObject* Context, FFrame& Stack, void*)
{
    GSent.push_back(Line("PlayerInput", Context, EventParms<FLOAT>(Stack)));
}
void OnInitInputSystem(UObject* Context, FFrame&, void*)
{
    GSent.push_back(Line("InitInputSystem", Context));
}

class LevelTickTest : public ::testing::Test
{
protected:
    UTickLevel* Level = nullptr;
    ALevelInfo* Info = nullptr;
    INT Serial = 0;
    UBOOL SavedScriptable = 0;
    // Every object a test makes lives here; all of it goes at the end.
    static inline UPackage* Package = nullptr;

    template <class T>
    static T* NewTestObject(const char* Name = nullptr)
    {
        return ConstructObject<T>(T::StaticClass(), Package, Name ? FName(Name) : NAME_None);
    }

    // A viewport of a client of its own, as the player's.
    static UNullViewport* NewViewport()
    {
        UNullClient* Client = NewTestObject<UNullClient>();
        return ConstructObject<UNullViewport>(UNullViewport::StaticClass(), Client);
    }

    static void SetUpTestSuite()
    {
        static bool Done = false;
        if (Done)
            return;
        Done = true;
        EnsureInputClasses();
        AddEventStandIn(AActor::StaticClass(), "Tick", sizeof(FLOAT), &OnTick);
        AddEventStandIn(AActor::StaticClass(), "Timer", 0, &OnTimer);
        AddEventStandIn(AActor::StaticClass(), "Destroyed", 0, &OnDestroyed);
        AddEventStandIn(AGameInfo::StaticClass(), "ResetRoundTime", 0, &OnResetRoundTime);
        AddEventStandIn(UPlayerInput::StaticClass(), "PlayerInput", sizeof(FLOAT), &OnPlayerInput);
        AddEventStandIn(APlayerController::StaticClass(), "InitInputSystem", 0, &OnInitInputSystem);
        AddEventStandIn(APlayerController::StaticClass(), "InitMultiPlayerOptions", 0, &OnInitInputSystem);
        UFloatProperty* Turn = AddProp<UFloatProperty>(ATickPlayer::StaticClass(), "aTurn");
        Turn->Offset = STRUCT_OFFSET(APlayerController, aTurn);
        Turn->PropertyFlags |= 0x4;
        UFloatProperty* Zoom = AddProp<UFloatProperty>(ATickPlayer::StaticClass(), "ViewZoom");
        Zoom->Offset = STRUCT_OFFSET(APlayerController, ViewZoom);
    }

    void TearDown() override
    {
        GIsScriptable = SavedScriptable;
        GOnTick = nullptr;
        // The level first, as a collection takes it with its actors, then its
        // actors, then the rest; the level, which their destruction reads,
        // is deleted last.
        std::vector<std::pair<INT, UObject*>> Made = ObjectsIn(Package);
        std::erase_if(Made, [this](const auto& E) { return E.second == Level; });
        Level->ConditionalDestroy();
        const std::vector<AActor*> Actors(Level->Actors.begin(), Level->Actors.end());
        for (AActor* Actor : Actors)
            delete Actor;
        DeleteObjects(Made);
        delete Level;
        delete Package;
        Package = nullptr;
    }

    void SetUp() override
    {
        Package = UObject::CreatePackage(nullptr, "LevelTickTest");
        SavedScriptable = GIsScriptable;
        GIsScriptable = 1;
        GSent.clear();
        ClearStandInCalls();
        Level = NewTestObject<UTickLevel>();
        Info = NewTestObject<ALevelInfo>();
        Info->bBegunPlay = 1;
        Info->TimeDilation = 1.0f;
        Info->Level = Info;
        Info->XLevel = Level;
        Info->bNeverTick = 1;
        Level->Actors.AddItem(Info);
    }

    // A new authoritative actor in a group, not yet ticked in its pass.
    template <class T = AActor>
    T* Add(INT Group, const char* Name = nullptr)
    {
        char Buffer[16];
        if (!Name)
        {
            snprintf(Buffer, sizeof(Buffer), "A%d", Serial++);
            Name = Buffer;
        }
        T* Actor = NewTestObject<T>(Name);
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Role = ROLE_Authority;
        Actor->TickGroupIndex = Group;
        Actor->bTicked = Level->TickGroups[Group].Parity ? 0 : 1;
        const INT Index = Level->Actors.AddItem(Actor);
        Level->TickGroups[Group].GroupActors.AddItem(Index);
        return Actor;
    }

    std::vector<std::string> Ticks() const
    {
        std::vector<std::string> Out;
        for (const std::string& S : GSent)
            if (S.rfind("Tick:", 0) == 0)
                Out.push_back(S);
        return Out;
    }
};
} // namespace

TEST_F(LevelTickTest, TheFrameDeltaIsDilatedAndClampedForActorsButNotForTheClock)
{
    struct FCase
    {
        FLOAT Dilation, Delta;
        const char* ActorDelta;
        FLOAT TimeGain;
    };
    const FCase Cases[] = {
        {1.0f, 0.0001f, "0.0005", 0.0001f},
        {1.0f, 1.0f, "0.4000", 1.0f},
        {2.0f, 1.0f, "0.4000", 2.0f},
        {0.5f, 0.1f, "0.0500", 0.05f},
        {1.0f, std::numeric_limits<FLOAT>::quiet_NaN(), "0.4000", 0.0f},
        {-1.0f, 0.1f, "0.0005", 0.0f},
        {1.0f, std::numeric_limits<FLOAT>::infinity(), "0.4000", 0.0f},
    };
    AActor* Actor = Add(2, "Act");
    FBulletTracerManager Tracers;
    Tracers.Level = Level;
    Level->BulletTracers = &Tracers;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Delta);
        // A tracer that outlives every tick here ages by the delta it gets.
        Tracers.Tracers.Empty();
        Tracers.Tracers.AddItem(FBulletTracerVertex{FVector(0, 0, 0), FVector(1, 0, 0), 0.0f, 1e30f, 0.0f, 0});
        GSent.clear();
        ClearStandInCalls();
        Level->Cleanups = 0;
        Info->TimeDilation = Case.Dilation;
        const FLOAT Before = Level->TimeSeconds;
        Level->Tick(LEVELTICK_All, Case.Delta);
        EXPECT_EQ(Ticks(), (std::vector<std::string>{std::string("Tick:Act ") + Case.ActorDelta}));
        EXPECT_NEAR(Level->TimeSeconds - Before, Case.TimeGain, 1e-6f);
        EXPECT_EQ(Info->TimeSeconds, Level->TimeSeconds);
        EXPECT_NEAR(Info->FrameDeltaTime, atof(Case.ActorDelta), 1e-6f);
        // The tracers get the frame's delta as it came.
        if (std::isfinite(Case.Delta))
        {
            ASSERT_EQ(Tracers.Tracers.Num(), 1);
            EXPECT_FLOAT_EQ(Tracers.Tracers(0).Age, Case.Delta);
        }
        EXPECT_EQ(Level->Cleanups, 1);
        EXPECT_EQ(Level->ForcedCleanups, 0);
        EXPECT_EQ(Level->InTick, 0);
    }
    Level->BulletTracers = nullptr;
    (void)Actor;
}

TEST_F(LevelTickTest, AIGroupsAlternateWithTheDeltaTheyAccumulated)
{
    Add(2, "Every");
    Add(1, "One");
    Add(0, "Zero");
    const std::vector<std::vector<std::string>> Expected = {
        {"Tick:Every 0.0300", "Tick:One 0.0300"},
        {"Tick:Every 0.0300", "Tick:Zero 0.0600"},
        {"Tick:Every 0.0300", "Tick:One 0.0600"},
    };
    for (const auto& Frame : Expected)
    {
        GSent.clear();
        Level->Tick(LEVELTICK_All, 0.03f);
        EXPECT_EQ(Ticks(), Frame);
        EXPECT_FLOAT_EQ(Info->FrameDeltaTime, 0.03f);
    }
    EXPECT_EQ(Level->FrameParity, 1);
}

TEST_F(LevelTickTest, ActorsWaitForTheirOwners)
{
    // An owner later in the group: the actor ticks in the retry after it.
    AActor* Child = Add(2, "Child");
    AActor* Owner = Add(2, "Owner");
    Child->Owner = Owner;
    // Mutual owners: both defer, neither ticks, both stay.
    AActor* P = Add(2, "P");
    AActor* Q = Add(2, "Q");
    P->Owner = Q;
    Q->Owner = P;
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:Owner 0.0300", "Tick:Child 0.0300"}));
    EXPECT_EQ(Level->TickGroups[2].GroupActors.Num(), 4);
    EXPECT_EQ(Level->DeferredTicks, nullptr);

    // An owner in the AI group of the coming frame: the actor moves there
    // at its first deferral and ticks there in the same frame.
    GSent.clear();
    AActor* AIOwner = Add(1, "AIOwner");
    AActor* Follower = Add(2, "Follower");
    Follower->Owner = AIOwner;
    Level->TickGroups[1].Parity = 1;
    AIOwner->bTicked = 0;
    Level->CurrentAIGroup = 0; // group 1 ticks next
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Follower->TickGroupIndex, 1);
    const std::vector<std::string> Sent = Ticks();
    EXPECT_NE(std::find(Sent.begin(), Sent.end(), "Tick:Follower 0.0300"), Sent.end());
    EXPECT_EQ(Level->TickGroups[2].GroupActors.FindItem(Level->Actors.FindItem(Follower)), INDEX_NONE);
}

TEST_F(LevelTickTest, EmptiedAndDeletedMembersLeaveAtTheNextPass)
{
    AActor* Gone = Add(2, "Gone");
    AActor* Dying = Add(2, "Dying");
    Add(2, "Stays");
    Level->Actors(Level->Actors.FindItem(Gone)) = nullptr;
    Dying->bDeleteMe = 1;
    Level->TickGroups[2].GroupActors.AddItem(1000); // past the list
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:Stays 0.0300"}));
    EXPECT_EQ(Level->TickGroups[2].GroupActors.Num(), 1);
}

TEST_F(LevelTickTest, ActorsSpawnedDuringARetryStayInTheGroup)
{
    // A stale member leaves the group in this pass; the weapon waits for
    // its holder and, ticking in the retry, spawns a shot into the group.
    AActor* Gone = Add(2, "Gone");
    Level->Actors(Level->Actors.FindItem(Gone)) = nullptr;
    AActor* Weapon = Add(2, "Weapon");
    AActor* Holder = Add(2, "Holder");
    Weapon->Owner = Holder;
    AActor* Shot = nullptr;
    GOnTick = [&](UObject* Ticked) {
        if (Ticked == Weapon && !Shot)
            Shot = Add(2, "Shot");
    };
    Level->Tick(LEVELTICK_All, 0.03f);
    ASSERT_NE(Shot, nullptr);
    const TArray<INT>& Members = Level->TickGroups[2].GroupActors;
    EXPECT_EQ(Members.Num(), 3);
    EXPECT_NE(Members.FindItem(Level->Actors.FindItem(Shot)), INDEX_NONE);
    GSent.clear();
    Level->Tick(LEVELTICK_All, 0.03f);
    const std::vector<std::string> Sent = Ticks();
    EXPECT_NE(std::find(Sent.begin(), Sent.end(), "Tick:Shot 0.0300"), Sent.end());
}

TEST_F(LevelTickTest, DeferredMembersKeepIndicesPastSixteenBits)
{
    Level->Actors.AddZeroed(70000);
    AActor* Child = Add(2, "Far");
    AActor* Owner = Add(2, "FarOwner");
    Child->Owner = Owner;
    ASSERT_GT(Level->Actors.FindItem(Child), 65535);
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:FarOwner 0.0300", "Tick:Far 0.0300"}));
}

TEST_F(LevelTickTest, MarkerAndStrayGroupValuesOfADeferredActorResolve)
{
    struct FCase
    {
        INT OwnerGroup;
        INT Expected;
    };
    // The marker goes to the emptier AI group (a tie to group 1); a value
    // outside the groups to group 2 (where the actor already is: it stays).
    for (const FCase& Case : {FCase{3, 1}, FCase{7, 2}, FCase{-1, 2}})
    {
        TearDown();
        SetUp();
        AActor* Owner = NewTestObject<AActor>();
        Owner->TickGroupIndex = Case.OwnerGroup;
        Owner->bTicked = 1;
        AActor* Actor = Add(2, "Moved");
        Actor->Owner = Owner;
        // The owner counts as ticked in group 1's coming pass.
        Level->TickGroups[1].Parity = 1;
        Level->Tick(LEVELTICK_All, 0.03f);
        EXPECT_EQ(Actor->TickGroupIndex, Case.Expected) << Case.OwnerGroup;
        EXPECT_EQ(Ticks().size(), Case.Expected == 1 ? 1u : 0u);
    }
}

TEST_F(LevelTickTest, ADedicatedServerEvaluatesTheSkeletonOfTheMeshsInstance)
{
    UTickSkelMesh* Mesh = NewTestObject<UTickSkelMesh>();
    new (Mesh->RefBones) FMeshBone();
    USkeletalMeshInstance* Instance = NewTestObject<USkeletalMeshInstance>();
    Instance->SetMesh(Mesh);
    Mesh->Instance = Instance;
    AActor* Actor = Add(2, "Skinned");
    Actor->Mesh = Mesh;
    Instance->SetActor(Actor);
    Info->NetMode = 1;
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Instance->CachedBoneCoords.Num(), 1);
    Instance->CachedBoneCoords.Empty();
    Info->NetMode = 0;
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Instance->CachedBoneCoords.Num(), 0);
}

TEST_F(LevelTickTest, TimersCountWholePeriodsAndSendOneEvent)
{
    struct FCase
    {
        FLOAT Rate, Counter, Delta;
        bool bLoop;
        FLOAT ExpectCounter, ExpectRate;
        INT Events;
    };
    const FCase Cases[] = {
        {0.5f, 0.0f, 1.2f, false, 0.2f, 0.0f, 1},
        {0.5f, 0.0f, 1.2f, true, 0.2f, 0.5f, 1},
        {0.5f, 0.0f, 0.3f, false, 0.3f, 0.5f, 0},
        {-1.0f, 0.0f, 5.0f, true, 0.0f, -1.0f, 0},
        {1e-30f, 0.0f, 1.0f, false, 0.0f, 0.0f, 1}, // a huge count, no overflow
        {1e-40f, 0.0f, 1.0f, true, 0.0f, 1e-40f, 1},  // a count past the float range keeps counting
    };
    AActor* Actor = Add(2, "Timed");
    for (const FCase& Case : Cases)
    {
        GSent.clear();
        Actor->TimerRate = Case.Rate;
        Actor->TimerCounter = Case.Counter;
        Actor->bTimerLoop = Case.bLoop;
        Actor->UpdateTimers(Case.Delta);
        EXPECT_NEAR(Actor->TimerCounter, Case.ExpectCounter, 1e-5f) << Case.Rate;
        EXPECT_EQ(Actor->TimerRate, Case.ExpectRate);
        EXPECT_EQ((INT)GSent.size(), Case.Events);
    }
}

TEST_F(LevelTickTest, LifeSpanRunsOutWithinTheTolerance)
{
    AActor* Short = Add(2, "Short");
    Short->LifeSpan = 0.05f;
    AActor* Forever = Add(2, "Forever");
    // Root motion without a mesh stops the actor: it shows the step ran.
    for (AActor* Actor : {Short, Forever})
    {
        Actor->Physics = PHYS_RootMotion;
        Actor->Velocity = FVector(1, 0, 0);
    }
    Level->Tick(LEVELTICK_All, 0.05f);
    // Destroyed by the level: out of Actors and waiting on the destroyed
    // list, as one destroyed actor is too few for the frame's clean-up.
    EXPECT_TRUE(Short->bDeleteMe);
    EXPECT_EQ(std::count(GSent.begin(), GSent.end(), "Destroyed:Short"), 1);
    EXPECT_EQ(Level->Actors.FindItem(Short), INDEX_NONE);
    EXPECT_EQ(Level->FirstDeleted, Short);
    EXPECT_EQ(Short->Velocity, FVector(1, 0, 0));
    EXPECT_FALSE(Forever->bDeleteMe);
    EXPECT_NE(Level->Actors.FindItem(Forever), INDEX_NONE);
    EXPECT_EQ(Forever->Velocity, FVector(0, 0, 0));
}

TEST_F(LevelTickTest, TheFramesCleanUpTearsDownAFullBatchOfRunOutActors)
{
    AActor* Kept = Add(2, "Kept");
    const INT First = Level->Actors.Num();
    for (INT i = 0; i < ULevel::DESTROY_BATCH; i++)
        Add(2)->LifeSpan = 0.01f;
    Level->Tick(LEVELTICK_All, 0.05f);
    EXPECT_EQ(Level->FirstDeleted, nullptr);
    for (INT i = First; i < Level->Actors.Num(); i++)
        EXPECT_EQ(Level->Actors(i), nullptr) << i;
    EXPECT_FALSE(Kept->bDeleteMe);
    EXPECT_EQ(Level->Actors.FindItem(Kept), First - 1);

    // The slots stay (no compaction this small): the next frame passes over them.
    GSent.clear();
    Level->Tick(LEVELTICK_All, 0.05f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:Kept 0.0500"}));
}

TEST_F(LevelTickTest, APausedLevelReadsInputButStandsStill)
{
    Info->Pauser = Info;
    Info->PauseDelay = 0.0f;
    UNullViewport* Viewport = NewViewport();
    ATickPlayer* Player = Add<ATickPlayer>(2, "Player");
    Player->Player = Viewport;
    Player->PlayerInput = NewTestObject<UPlayerInput>("Input");
    Player->aTurn = 5.0f;
    Player->ViewZoom = 2.0f;
    Add(2, "Frozen");
    AActor* Awake = Add(2, "Awake");
    Awake->bTickWhilePaused = 1;
    Level->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:Awake 0.1000"}));
    EXPECT_NE(std::find(GSent.begin(), GSent.end(), "PlayerInput:Input 0.1000"), GSent.end());
    EXPECT_EQ(Viewport->Polls, 1);
    EXPECT_EQ(Player->aTurn, 0.0f);
    EXPECT_EQ(Player->ViewZoom, 2.0f);
    EXPECT_EQ(Level->TimeSeconds, 0.0f);
    EXPECT_TRUE(Level->IsPaused());
    Info->PauseDelay = 1.0f;
    EXPECT_FALSE(Level->IsPaused());
}

TEST_F(LevelTickTest, TheGameHearsResetRoundTimeOnlyInStandaloneGames)
{
    AGameInfo* Game = NewTestObject<AGameInfo>("Game");
    Game->Level = Info;
    Info->Game = Game;
    for (BYTE NetMode : {0, 1, 2})
    {
        GSent.clear();
        Info->NetMode = NetMode;
        Level->Tick(LEVELTICK_All, 0.03f);
        Info->Pauser = Info;
        Level->Tick(LEVELTICK_All, 0.03f);
        Info->Pauser = nullptr;
        EXPECT_EQ(std::count(GSent.begin(), GSent.end(), "ResetRoundTime:Game"), NetMode == 0 ? 2 : 0);
    }
}

TEST_F(LevelTickTest, PawnsSteppedBetweenAIFramesKeepTheListsStorage)
{
    APawn* Live = NewTestObject<APawn>();
    APawn* Dead = NewTestObject<APawn>();
    Dead->bDeleteMe = 1;
    Level->TickNextPawns.AddItem(Live);
    Level->TickNextPawns.AddItem(Dead);
    const INT Capacity = Level->TickNextPawns.Capacity;
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Level->TickNextPawns.Num(), 0);
    EXPECT_EQ(Level->TickNextPawns.Capacity, Capacity);
}

TEST_F(LevelTickTest, ControllersCountAsTickedWithoutHearingAndCycleTheirSight)
{
    AAIController* Deaf = Add<AAIController>(2, "Deaf");
    Deaf->SightCounter = -1.0f;
    AAIController* Hunter = Add<AAIController>(2, "Hunter");
    Hunter->bHearNoises = 1;
    Hunter->Enemy = NewTestObject<APawn>();
    Hunter->SightCounter = -0.05f;
    ATickPlayer* Player = Add<ATickPlayer>(2, "Player");
    Player->SightCounter = -0.05f;
    Player->Enemy = Hunter->Enemy;
    Level->Tick(LEVELTICK_All, 0.1f);

    EXPECT_EQ(Deaf->bTicked, Level->TickGroups[2].Parity ? 0 : 1); // ticked in the pass just ended
    EXPECT_EQ(Deaf->SightCounter, -1.0f);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:Hunter 0.1000", "Tick:Player 0.1000"}));
    // The enemy check's step (0.1) for the hunter, the plain one (0.2) for
    // the player.
    EXPECT_NEAR(Hunter->SightCounter, -0.05f, 1e-6f);
    EXPECT_NEAR(Player->SightCounter, 0.05f, 1e-6f);
    EXPECT_EQ(Player->bFirstTickDone, 1u);
}

TEST_F(LevelTickTest, AnAutonomousProxyInAnOwnerCycleTakesTheRemotePath)
{
    AActor* A = Add(2, "ProxyA");
    AActor* B = Add(2, "ProxyB");
    A->Owner = B;
    B->Owner = A;
    A->RemoteRole = ROLE_AutonomousProxy;
    A->TimerRate = 0.01f;
    const BYTE Parity = Level->TickGroups[2].Parity;
    B->bTicked = Parity;
    EXPECT_TRUE(A->Tick(0.1f, LEVELTICK_All));
    EXPECT_TRUE(Ticks().empty());
    EXPECT_EQ(GSent, (std::vector<std::string>{"Timer:ProxyA"}));

    // Owned by a local player: the authoritative path.
    ATickPlayer* Player = Add<ATickPlayer>(2, "Local");
    Player->Player = NewViewport();
    Player->bTicked = Parity;
    A->Owner = Player;
    GSent.clear();
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"Tick:ProxyA 0.1000"}));
}

TEST_F(LevelTickTest, TheTicksStepsAreCountedAsTheyRun)
{
    // An authoritative actor: its tick, animation, "Tick" event, state code
    // and timers.
    AActor* A = Add(2, "Counted");
    const auto ActorSlots = {KVPROF_ActorTick, KVPROF_ActorUpdateAnimation, KVPROF_ActorEventTick,
                             KVPROF_ActorProcessState, KVPROF_ActorUpdateTimers};
    FProfileCounts Counts;
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Counts.Added(ActorSlots), (std::vector<INT>{1, 1, 1, 1, 1}));
    // An autonomous proxy of no local player: state code and timers alone.
    A->RemoteRole = ROLE_AutonomousProxy;
    Counts.Restart();
    A->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Counts.Added(ActorSlots), (std::vector<INT>{1, 1, 0, 1, 1}));

    // A pawn's own step: its movement animation and its carried weapon.
    APawn* Pawn = Add<APawn>(2, "CountedPawn");
    Pawn->bAnimateMovement = 1;
    Pawn->Mesh = NewTestObject<UTickSkelMesh>();
    Pawn->EngineWeapon = Add(2, "CountedWeapon");
    Counts.Restart();
    Pawn->TickSpecial(0.1f);
    EXPECT_EQ(Counts.Added({KVPROF_PawnTickSpecial, KVPROF_PawnUpdateMovementAnimation, KVPROF_PawnWeaponFarMoveActor}),
              (std::vector<INT>{1, 1, 1}));
    Pawn->bAnimateMovement = 0;
    Pawn->EngineWeapon = nullptr;
    Counts.Restart();
    Pawn->TickSpecial(0.1f);
    EXPECT_EQ(Counts.Added({KVPROF_PawnTickSpecial, KVPROF_PawnUpdateMovementAnimation, KVPROF_PawnWeaponFarMoveActor}),
              (std::vector<INT>{1, 0, 0}));

    // A player controller: its tick and its "Tick" event.
    ATickPlayer* Player = Add<ATickPlayer>(2, "CountedPlayer");
    Counts.Restart();
    Player->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Counts.Added({KVPROF_PlayerControllerTick, KVPROF_PlayerControllerEventTick}), (std::vector<INT>{1, 1}));
}

TEST_F(LevelTickTest, HitMarksStopAtThreeAndStartOldForSomeKinds)
{
    UKvGameplaySettings* Settings = NewTestObject<UKvGameplaySettings>();
    Settings->HitMarkMaxAge = 1.0f;
    UKvGameplaySettings* Saved = GGameplaySettings;
    GGameplaySettings = Settings;
    APawn* Pawn = Add<APawn>(2, "Hit");
    USkeletalMeshInstance* Instance = NewTestObject<USkeletalMeshInstance>();
    Pawn->MeshInstance = Instance;
    Pawn->LastHitDirection = FVector(0, 0, 1);
    Pawn->LastHitLocation = FVector(1, 2, 3);
    const INT Kinds[] = {0, 5, 9, 2};
    for (INT Kind : Kinds)
    {
        Pawn->HitCount++;
        Pawn->LastHitKind = Kind;
        Pawn->TickSpecial(0.25f);
        EXPECT_EQ(Pawn->HitMarksShown, Pawn->HitCount);
    }
    EXPECT_EQ(Instance->SavedInt, 3);
    // The first mark grew each frame after its own (three more) and is capped.
    EXPECT_FLOAT_EQ(Instance->BloodStains[0].Age, 0.75f);
    EXPECT_EQ(Instance->BloodStains[1].Age, 65536.0f);
    EXPECT_EQ(Instance->BloodStains[2].Age, 65536.0f);
    Pawn->TickSpecial(1.0f);
    EXPECT_FLOAT_EQ(Instance->BloodStains[0].Age, 1.0f);
    // The placement's frame: origin at the hit, Z along its direction.
    for (const USkeletalMeshInstance::BloodStain& Mark : Instance->BloodStains)
    {
        const FVector Origin = Mark.Placement.TransformFVector(Pawn->LastHitLocation);
        const FVector Up = Mark.Placement.TransformFVector(Pawn->LastHitLocation + Pawn->LastHitDirection);
        EXPECT_NEAR(Origin.Size(), 0.0f, 1e-4f);
        EXPECT_NEAR(Up.Z, 1.0f, 1e-4f);
        EXPECT_NEAR(Up.X * Up.X + Up.Y * Up.Y, 0.0f, 1e-4f);
    }
    GGameplaySettings = Saved;
}

TEST_F(LevelTickTest, RadarNeedsAGameInfo)
{
    UKvGameplaySettings* Saved = GGameplaySettings;
    GGameplaySettings = NewTestObject<UKvGameplaySettings>();
    Info->bRadarActive = 1;
    AAIController* C = Add<AAIController>(2, "Radar");
    C->bHearNoises = 1;
    C->Pawn = NewTestObject<APawn>();
    C->Pawn->Location = FVector(5, 6, 7);
    AKvPawnReplicationInfo* Rep = NewTestObject<AKvPawnReplicationInfo>();
    Rep->PawnState = AKvPawnReplicationInfo::PAWN_Alive;
    Rep->LastRadarUpdateTime = -10.0f;
    C->PawnReplicationInfo = Rep;
    Level->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Rep->RadarUpdateCount, 0);

    AGameInfo* Game = NewTestObject<AGameInfo>();
    Game->RadarRule = 1;
    Info->Game = Game;
    Level->Tick(LEVELTICK_All, 0.1f);
    EXPECT_EQ(Rep->RadarUpdateCount, 1);
    EXPECT_EQ(Rep->RadarLocation, FVector(5, 6, 7));
    EXPECT_TRUE(Rep->bNetUpdatePending);
    GGameplaySettings = Saved;
}

TEST_F(LevelTickTest, AChainThatDefeatsEachRetryOrderTicksOneLinkPerPass)
{
    // Links zigzag out from the middle, the root last: every retry pass,
    // whichever way it runs, finds just the next link ready.
    constexpr INT Count = 8;
    AActor* Chain[Count];
    for (INT i = 0; i < Count; i++)
    {
        char Name[8];
        snprintf(Name, sizeof(Name), "S%d", i);
        Chain[i] = Add(2, Name);
    }
    AActor* Previous = Chain[Count - 1];
    std::vector<std::string> Expected = {"Tick:S7 0.0300"};
    for (INT i = 1; i < Count; i++)
    {
        const INT Slot = (i & 1) ? (Count / 2 - 1) - (i - 1) / 2 : (Count / 2 - 1) + i / 2;
        Chain[Slot]->Owner = Previous;
        Previous = Chain[Slot];
        Expected.push_back("Tick:S" + std::to_string(Slot) + " 0.0300");
    }
    for (INT Frame = 0; Frame < 2; Frame++)
    {
        GSent.clear();
        Level->Tick(LEVELTICK_All, 0.03f);
        EXPECT_EQ(Ticks(), Expected);
    }
}

TEST_F(LevelTickTest, APausedChainThatDefeatsEachRetryOrderStillTicksEveryLink)
{
    // The same zigzag chain of actors that tick while paused: each pass
    // readies one link, and a waiting link is listed once per pass.
    Info->Pauser = Info;
    constexpr INT Count = 40;
    AActor* Chain[Count];
    for (INT i = 0; i < Count; i++)
    {
        char Name[8];
        snprintf(Name, sizeof(Name), "S%d", i);
        Chain[i] = Add(2, Name);
        Chain[i]->bTickWhilePaused = 1;
    }
    AActor* Previous = Chain[Count - 1];
    for (INT i = 1; i < Count; i++)
    {
        const INT Slot = (i & 1) ? (Count / 2 - 1) - (i - 1) / 2 : (Count / 2 - 1) + i / 2;
        Chain[Slot]->Owner = Previous;
        Previous = Chain[Slot];
    }
    Level->Tick(LEVELTICK_All, 0.03f);
    EXPECT_EQ(Ticks().size(), (size_t)Count);
}

namespace
{
void OnPlayerSeesMe(UObject* Context, FFrame& Stack, void*)
{
    GSent.push_back(Line("PlayerSeesMe", Context) + "/" + EventParms<UObject*>(Stack)->GetName());
}
} // namespace

TEST_F(LevelTickTest, ALineOfSightTriggerFiresForTheFirstLocalPlayerInViewAndRange)
{
    static bool Added = false;
    if (!Added)
    {
        Added = true;
        AddEventStandIn(ALineOfSightTrigger::StaticClass(), "PlayerSeesMe", sizeof(UObject*), &OnPlayerSeesMe);
    }
    ALineOfSightTrigger* Trigger = Add<ALineOfSightTrigger>(2, "Trigger");
    AActor* Watched = Add(2, "Watched");
    Watched->Location = FVector(1000, 0, 0);
    Watched->LastRenderTime = 1.0f;
    Trigger->Location = FVector(100, 0, 0);
    Trigger->bTriggerActive = 1;
    Trigger->WatchedActor = Watched;
    Trigger->MaxSightDistance = 500.0f;
    Trigger->MinViewDot = 0.9f;
    // Far away: passed over. Looking away: ends the walk. In view: fires.
    ATickPlayer* Far = Add<ATickPlayer>(2, "Far");
    ATickPlayer* Near = Add<ATickPlayer>(2, "Near");
    for (ATickPlayer* P : {Far, Near})
    {
        P->Player = NewViewport();
        P->ViewTarget = P;
        P->Rotation = FRotator(0, 0, 0);
    }
    Far->Location = FVector(-5000, 0, 0);
    Near->Location = FVector(0, 0, 0);
    Info->ControllerList = Far;
    Far->nextController = Near;
    Trigger->Tick(0.1f, LEVELTICK_All);
    EXPECT_NE(std::find(GSent.begin(), GSent.end(), "PlayerSeesMe:Trigger/Near"), GSent.end());
    // The line runs from the player's view target to the watched actor:
    // world geometry, level and movers, zero extent, first hit.
    EXPECT_EQ(Level->LineChecks, 1);
    EXPECT_EQ(Level->LineSource, Trigger);
    EXPECT_EQ(Level->LineStart, Near->Location);
    EXPECT_EQ(Level->LineEnd, Watched->Location);
    EXPECT_EQ(Level->LineFlags, 0x286u);
    EXPECT_EQ(Level->LineExtent, FVector(0, 0, 0));

    // Looking away ends the walk before the line check.
    GSent.clear();
    Near->Rotation = FRotator(0, 32768, 0);
    Trigger->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(std::count_if(GSent.begin(), GSent.end(), [](const std::string& S) { return S.rfind("PlayerSeesMe", 0) == 0; }),
              0);
    EXPECT_EQ(Level->LineChecks, 1);

    // Not drawn since the last check: no player is tested.
    Near->Rotation = FRotator(0, 0, 0);
    Trigger->LastCheckTime = 2.0f;
    Trigger->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Level->LineChecks, 1);

    // In view but the line is blocked: checked, and nothing fires.
    GSent.clear();
    Trigger->LastCheckTime = 0.0f;
    Level->bLineBlocked = 1;
    Trigger->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Level->LineChecks, 2);
    EXPECT_EQ(std::count_if(GSent.begin(), GSent.end(), [](const std::string& S) { return S.rfind("PlayerSeesMe", 0) == 0; }),
              0);
}
