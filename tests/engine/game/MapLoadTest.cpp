// Map loading: the entry map, linear-file names, hub depths and saves, the
// game class, begin play and bases, the level info's texts and the player
// console's notices, the purge of the old level, and the layout check.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnStandIns.h"
#include "engine/XnInteractionMaster.h"
#include "game/XnKvGame.h"
#include "platform/FFileManagerHost.h"
#include "platform/FFileManagerLinear.h"
#include "platform/PSX2Main.h"
#include "render/util/XnStatGraph.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

using MapLoadTest = GameEngineTest;

TEST_F(MapLoadTest, EntryMapsAreThoseNamedEntryFirst)
{
    const struct
    {
        const char* Map;
        UBOOL Entry;
    } Cases[] = {{"entry", 1}, {"ENTRY", 1}, {"EntryX", 1}, {"Entr", 0}, {"MyEntry", 0}, {"Menu", 0}};
    for (const auto& Case : Cases)
        EXPECT_EQ(UGameEngine::IsEntryMap(FURL(nullptr, Case.Map, TRAVEL_Absolute)), Case.Entry) << Case.Map;
}

TEST_F(MapLoadTest, TheEntryLevelLoadsWithItsGameInfoAndVersions)
{
    ULevel* Level = LoadOrFail("Entry");
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Engine->GLevel, Level);
    ALevelInfo* Info = Level->GetLevelInfo();
    ASSERT_NE(Info->Game, nullptr);
    EXPECT_EQ(Info->Game->GetClass(), AGameInfo::StaticClass());
    EXPECT_EQ(Info->EngineVersion, FString("927"));
    EXPECT_EQ(Info->MinCompatibleVersion, FString("600"));
    EXPECT_EQ(Info->ComputerName, FString("Computer"));
    EXPECT_TRUE(Info->bBegunPlay);
    EXPECT_FALSE(Info->bStartup);
    EXPECT_EQ(Level->Engine, Engine);
    EXPECT_EQ(Engine->CurrentURL.Map, FString("Entry"));
    EXPECT_FALSE(GIsLoading);
    EXPECT_EQ(Error, FString(""));
    // The entry map opens no linear file and has no in-game menus.
    EXPECT_EQ(CountStandInCalls("UGameEngine::LoadMenu"), 0);
}

TEST_F(MapLoadTest, LinearFileNamesFollowListeningAndSplitScreen)
{
    const struct
    {
        const char* Address;
        UBOOL SplitScreen;
        const char* Linear;
    } Cases[] = {
        {"TestMap", 0, "TestMapoff"},
        {"TestMap?Listen", 0, "TestMap_Soff"},
        {"TestMap", 1, "TestMap_ss"},
    };
    for (const auto& Case : Cases)
    {
        GSplitScreen = Case.SplitScreen;
        ASSERT_NE(LoadOrFail(Case.Address), nullptr) << Case.Address;
        EXPECT_STREQ(GLinearURL, Case.Linear) << Case.Address;
        TearDown();
        SetUp();
    }
    GSplitScreen = 0;
}

TEST_F(MapLoadTest, HubDepthFollowsTheTravelOptions)
{
    const struct
    {
        const char* Options;
        INT OldDepth;
        INT NewDepth; // -1: the level's own
        const char* Saved;
    } Cases[] = {
        {"?push", 2, 3, "Save/Game2.osa"},
        {"?pop", 2, 1, nullptr},
        {"?pop", 0, 0, nullptr},
        {"?peer", 2, 2, nullptr},
        {"", 2, 0, nullptr},
        {"?load?push", 2, -1, "Save/Game2.osa"},
    };
    for (const auto& Case : Cases)
    {
        ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
        Engine->GLevel->GetLevelInfo()->HubStackDepth = Case.OldDepth;
        GMemFiles.Written.clear();
        ASSERT_NE(LoadOrFail((std::string("TestMap") + Case.Options).c_str()), nullptr) << Case.Options;
        // A level loaded with "load" keeps the depth it was saved with (0).
        EXPECT_EQ(Engine->GLevel->GetLevelInfo()->HubStackDepth, Case.NewDepth < 0 ? 0 : Case.NewDepth)
            << Case.Options;
        EXPECT_EQ(GMemFiles.Written, Case.Saved ? std::vector<std::string>{Case.Saved} : std::vector<std::string>{})
            << Case.Options;
        TearDown();
        SetUp();
    }
}

TEST_F(MapLoadTest, GameClassFromTheOptionsTheLevelOrTheGameManager)
{
    // The options up to the first GAME= one go to "InitGame".
    ASSERT_NE(LoadOrFail("TestMap?Name=Ann?GAME=Engine.TestGame?Team=1"), nullptr);
    AGameInfo* Game = Engine->GLevel->GetLevelInfo()->Game;
    ASSERT_NE(Game, nullptr);
    EXPECT_STREQ(Game->GetClass()->GetName(), "TestGame");
    EXPECT_EQ(EventsWith("InitGame"),
              std::vector<std::string>{std::string(Game->GetName()) + ".InitGame(?Name=Ann?GAME=Engine.TestGame)"});

    // No option: the level's default game class.
    TearDown();
    SetUp();
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    EXPECT_STREQ(Engine->GLevel->GetLevelInfo()->Game->GetClass()->GetName(), "TestGame");

    // Neither: the game manager's next class, set for split screen unless
    // the split-screen menu runs.
    const struct
    {
        INT Mode;
        UBOOL Menu;
        const char* Class;
    } Cases[] = {
        {0, 0, "TestGame"},
        {1, 0, "KvPracticeModeGameForSplitScreen"},
        {2, 0, "KvTerroristHuntGameForSplitScreen"},
        {1, 1, "TestGame"},
    };
    for (const auto& Case : Cases)
    {
        TearDown();
        SetUp();
        GGameManager->m_szGameTypeClassName = "Engine.TestGame";
        Engine->SplitScreenMode = Case.Mode;
        GSplitScreenMenu = Case.Menu;
        ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
        EXPECT_STREQ(Engine->GLevel->GetLevelInfo()->Game->GetClass()->GetName(), Case.Class) << Case.Mode;
    }
    GSplitScreenMenu = 0;

    // No class at all is fatal, naming the map.
    TearDown();
    SetUp();
    GGameManager = nullptr;
    EXPECT_NE(FatalMessage([&] { Load("TestMap2"); }).find("TestMap2"), std::string::npos);
}

TEST_F(MapLoadTest, BeginPlayVisitsEveryActorPassByPass)
{
    // The load starts the extra profiling timers afresh.
    stKvProfStats.Init();
    stKvProfStats.ExtraTimers->Set(7, new stUnknownTimer());
    // An actor spawned in another's PreBeginPlay joins the pass.
    GEventHook = [](UObject* Receiver, const std::string& Event) {
        if (Event == "PreBeginPlay" && appStricmp(Receiver->GetName(), "Alpha") == 0)
            ((AActor*)Receiver)->XLevel->SpawnActor(AActor::StaticClass(), FName("Spawned"));
    };
    // The stat graph's lines go with the map load.
    FStatGraph Graph;
    FStatGraph* const OldGraph = GStatGraph;
    GStatGraph = &Graph;
    new (Graph.Lines) FStatGraphLine();
    Graph.LineIndex.Set("Old", 0);
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    GStatGraph = OldGraph;
    EXPECT_EQ(Graph.Lines.Num() + Graph.LineIndex.Num(), 0);
    ALevelInfo* Info = Engine->GLevel->GetLevelInfo();
    auto Pre = [](UObject* Actor) { return std::string(Actor->GetName()) + ".PreBeginPlay"; };
    // Spawning sends the first PreBeginPlay itself, the pass the second; the
    // game info and the default physics volume are the level's before the
    // passes begin.
    std::vector<std::string> Passes;
    for (const std::string& Event : EventsWith(".PreBeginPlay"))
        if (Event.rfind("Kv", 0) != 0) // the pools and controllers spawned after
            Passes.push_back(Event);
    EXPECT_EQ(Passes,
              (std::vector<std::string>{Pre(Info), Pre(Engine->GLevel->Actors(1)), "Alpha.PreBeginPlay",
                                        "Spawned.PreBeginPlay", "Rider.PreBeginPlay", "Lost.PreBeginPlay",
                                        "Faller.PreBeginPlay", Pre(Info->Game), Pre(Info->GetDefaultPhysicsVolume()),
                                        "Spawned.PreBeginPlay"}));
    // Each pass in order, Skipper in none.
    EXPECT_EQ(EventsWith("Rider."), (std::vector<std::string>{"Rider.PreBeginPlay", "Rider.BeginPlay", "Rider.PostBeginPlay",
                                                "Rider.PostNetBeginPlay", "Rider.SaveAndResetData",
                                                "Rider.SetInitialState"}));
    EXPECT_TRUE(EventsWith("Skipper.").empty());
    EXPECT_EQ(EventsWith("InitGame").size(), 1u);
    ASSERT_TRUE(stKvProfStats.ExtraTimers);
    EXPECT_EQ(stKvProfStats.ExtraTimers->Num(), 0);
    EXPECT_EQ(Actor("Rider")->Base, Actor("Alpha"));
}

TEST_F(MapLoadTest, BasesAtStartup)
{
    ASSERT_NE(LoadOrFail("BaseMap"), nullptr);
    // Only the actors with no attach tag, colliding with the world, meant to
    // base at start-up and neither walking nor falling look for a floor.
    EXPECT_EQ(((UScriptedLevel*)Engine->GLevel)->LineChecks, 2);
    EXPECT_EQ(Actor("Lost")->Base, nullptr);
}

TEST_F(MapLoadTest, ALevelThatHasBegunPlayKeepsItsTime)
{
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    ULevel* Entry = Engine->GLevel;
    ALevelInfo* Info = Entry->GetLevelInfo();
    Info->TimeSeconds = 12.5f;
    GEvents.clear();
    // Loading the same level again finds it begun.
    Engine->GLevel = nullptr;
    ASSERT_EQ(LoadOrFail("Entry"), Entry);
    EXPECT_FLOAT_EQ(Entry->TimeSeconds, 12.5f);
    EXPECT_TRUE(EventsWith(std::string(Info->GetName()) + ".").empty());
}

TEST_F(MapLoadTest, TheNextMapCollectsTheOldOneAndKeepsTheEntryLevel)
{
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    Engine->GEntry = Engine->GLevel;
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    UObject* Old = Engine->GLevel;
    const FString OldName = Old->GetPathName();
    ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
    EXPECT_EQ(FindObject<ULevel>(ANY_PACKAGE, "TestMap.MyLevel"), nullptr) << *OldName;
    EXPECT_NE(FindObject<ULevel>(ANY_PACKAGE, "Entry.MyLevel"), nullptr);
    EXPECT_EQ(Engine->CurrentURL.Map, FString("TestMap2"));
    EXPECT_EQ(Engine->GLevel->LevelURL.Map, FString("TestMap2"));
}

TEST_F(MapLoadTest, TheTrainingAtlasLivesWhileATrainingLevelIsLoaded)
{
    ASSERT_NE(LoadOrFail("TrainingMap"), nullptr);
    ASSERT_NE(GTrainingTextures, nullptr);
    UKvTrainingTextures* First = GTrainingTextures;
    ASSERT_NE(LoadOrFail("TrainingMap"), nullptr);
    EXPECT_EQ(GTrainingTextures, First) << "kept from one training level to the next";
    // Leaving for a level without the flag destroys it with linear-file
    // reading paused around it.
    static std::vector<INT> Pauses;
    Pauses.clear();
    void (*const SavedPause)(INT) = pPauseLinear;
    pPauseLinear = [](INT Pause) { Pauses.push_back(Pause); };
    ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
    pPauseLinear = SavedPause;
    EXPECT_EQ(GTrainingTextures, nullptr);
    EXPECT_EQ(Pauses, (std::vector<INT>{1, 0}));
    FScriptAssembler A;
    A.EndParms().Token(EX_Nothing); // the look past the end of the arguments
    FFrame Stack(Engine->GLevel->GetLevelInfo());
    Stack.Code = A.Code.data();
    UObject* Answer = First;
    Engine->GLevel->GetLevelInfo()->execGetTrainingTextures(Stack, &Answer);
    EXPECT_EQ(Answer, nullptr);
}

TEST_F(MapLoadTest, ActorsDestroyedInTheEntryLevelAreGoneBeforeTheNextMapCollects)
{
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    ULevel* Entry = Engine->GEntry = Engine->GLevel;
    // Three on the destroyed list: only its head is a reference the
    // collector follows, the rest hang on the actors' own links.
    std::vector<std::string> Names;
    for (const char* Name : {"GoneA", "GoneB", "GoneC"})
    {
        AActor* Gone = Entry->SpawnActor(AActor::StaticClass(), FName(Name));
        ASSERT_NE(Gone, nullptr);
        Names.push_back(Gone->GetPathName());
        ASSERT_TRUE(Entry->DestroyActor(Gone));
    }
    ASSERT_NE(Entry->FirstDeleted, nullptr);
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    EXPECT_EQ(Entry->FirstDeleted, nullptr);
    for (const std::string& Name : Names)
        EXPECT_EQ(FindObject<AActor>(ANY_PACKAGE, Name.c_str()), nullptr) << Name;
    // The entry level goes on ticking and cleaning up.
    AActor* Later = Entry->SpawnActor(AActor::StaticClass(), FName("Later"));
    ASSERT_NE(Later, nullptr);
    EXPECT_TRUE(Entry->DestroyActor(Later));
    Entry->CleanupDestroyed(1);
    EXPECT_EQ(Entry->FirstDeleted, nullptr);
}

TEST_F(MapLoadTest, PlayerOptionsAreSavedWithoutControlCharacters)
{
    ASSERT_NE(LoadOrFail("TestMap?Name=Ann?Team=1"), nullptr);
    FString Value;
    EXPECT_TRUE(GConfig->GetString("DefaultPlayer", "Name", Value, "User"));
    EXPECT_EQ(Value, FString("Ann"));
    EXPECT_TRUE(GConfig->GetString("DefaultPlayer", "Team", Value, "User"));
    EXPECT_EQ(Value, FString("1"));

    TearDown();
    SetUp();
    FURL URL(nullptr, "TestMap", TRAVEL_Absolute);
    URL.AddOption("Name=Bob\r\nTeam=9");
    ASSERT_NE(Engine->LoadMap(URL, nullptr, nullptr, Error), nullptr);
    EXPECT_TRUE(GConfig->GetString("DefaultPlayer", "Name", Value, "User"));
    EXPECT_EQ(Value, FString("Ann"));
}

TEST_F(MapLoadTest, TheConsoleHearsOfTheLevelChange)
{
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    UNullViewport* Viewport = NewBareObject<UNullViewport>("Viewport");
    Client->Viewports.AddItem(Viewport);
    UConsole* Console = ConstructObject<UConsole>(UConsole::StaticClass());
    // The bare viewport is no object the collector sees.
    Console->AddToRoot();
    Viewport->Console = Console;
    Engine->Client = Client;
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    // No level before: only the notice after it.
    EXPECT_EQ(EventsWith("LevelChange"), std::vector<std::string>{std::string(Console->GetName()) +
                                                                    ".NotifyAfterLevelChange"});
    // A player controller per viewport; the old one leaves with its level.
    ASSERT_NE(Viewport->Actor, nullptr);
    EXPECT_EQ(Viewport->Actor->Player, Viewport);
    const std::string First = Viewport->Actor->GetPathName();
    GEvents.clear();
    ASSERT_NE(LoadOrFail("TestMap2"), nullptr);
    ASSERT_NE(Viewport->Actor, nullptr);
    EXPECT_EQ(Viewport->Actor->XLevel, Engine->GLevel);
    EXPECT_EQ(FindObject<APlayerController>(ANY_PACKAGE, First.c_str()), nullptr);
    EXPECT_EQ(EventsWith("LevelChange"),
              (std::vector<std::string>{std::string(Console->GetName()) + ".NotifyLevelChange",
                                        std::string(Console->GetName()) + ".NotifyAfterLevelChange"}));
    Client->Viewports.Empty();
    Console->RemoveFromRoot();
    Engine->Client = nullptr;
}

TEST_F(MapLoadTest, AScriptLayoutThatMovedAMemberStopsTheLoad)
{
    char Expected[128];
    appSnprintf(Expected, sizeof(Expected), "Class PlayerController Member Player problem: Script=%i C++=%i",
                STRUCT_OFFSET(APlayerController, AimTarget), STRUCT_OFFSET(APlayerController, Player));
    // In a child of its own: its classes take the broken layout.
    EXPECT_EXIT(
        {
            const fs::path Root = MakeTempDir("movedplayer");
            static FFileManagerHost Files(Root.c_str());
            GFileManager = &Files;
            FDiscOptions Options;
            Options.bTestContent = 1;
            Options.Engine.bNativeEvents = 1;
            Options.Engine.bMovedPlayer = 1;
            const bool Written = WriteDiscInChild(Options);
            UObject::ResetLoaders(nullptr, 0, 1);
            UEngine::LoadNativeClassScripts();
            const std::string Message = FatalMessage([&] { Load("TestMap"); });
            fs::remove_all(Root);
            std::exit(Written && Message == Expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MapLoadTest, ANativeClassScriptThatDoesNotEndWithItsRecordStopsTheStartUp)
{
    // Texture's script cut after its second property (its defaults block
    // could not hold the native texture its constructor builds), or with a
    // reference widened (every member after it moved).
    for (INT Damage : {1, 2})
        EXPECT_EXIT(
            {
                const fs::path Root = MakeTempDir("damagedtexture");
                static FFileManagerHost Files(Root.c_str());
                GFileManager = &Files;
                FDiscOptions Options;
                Options.Engine.TextureDamage = Damage;
                const bool Written = WriteDiscInChild(Options);
                UObject::ResetLoaders(nullptr, 0, 1);
                const std::string Message = FatalMessage([] { UEngine::LoadNativeClassScripts(); });
                fs::remove_all(Root);
                std::fprintf(stderr, "%s\n", Message.c_str());
                std::exit(Written ? 0 : 1);
            },
            ::testing::ExitedWithCode(0),
            "Class Engine\\.Texture: its script's data ends at [0-9]+, its native record's at [0-9]+; package "
            "Engine is damaged")
            << Damage;
}

TEST_F(MapLoadTest, TheGameInfosLoginSpawnsAPlayerController)
{
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    AGameInfo* Game = Engine->GLevel->GetLevelInfo()->Game;
    struct
    {
        FString Portal;
        FString Options;
        FString Error;
        APlayerController* ReturnValue;
    } Parms{FString(), FString("?Name=Ann"), FString(), nullptr};
    Game->ProcessEvent(Game->FindFunctionChecked(FName("Login")), &Parms);
    ASSERT_NE(Parms.ReturnValue, nullptr);
    EXPECT_EQ(Parms.ReturnValue->GetClass(), APlayerController::StaticClass());
    EXPECT_EQ(Parms.ReturnValue->XLevel, Engine->GLevel);
    EXPECT_TRUE(Parms.ReturnValue->bIsPlayer);
    EXPECT_TRUE(Engine->GLevel->Actors.ContainsItem(Parms.ReturnValue));
}

// A level built in code by the level fixture leaves nothing behind: its
// package goes with it, and a map loaded after it finds its level.
TEST_F(MapLoadTest, AMapLoadAfterALevelFixtureFindsItsLevel)
{
    FString PackageName;
    {
        FLevelFixture F;
        F.AddZone(1, FBox(FVector(-100, -100, -100), FVector(100, 100, 100)));
        F.Spawn();
        F.Spawn<ALevelTestPawn>(FVector(10, 0, 0));
        PackageName = F.Package->GetName();
    }
    EXPECT_EQ(FindObject<UPackage>(nullptr, *PackageName), nullptr);
    ULevel* Level = LoadOrFail("TestMap");
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Engine->GLevel, Level);
    EXPECT_STREQ(Level->GetName(), "MyLevel");
}
