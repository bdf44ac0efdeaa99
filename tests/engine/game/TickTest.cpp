// The game engine's tick: the frame's order, the frame-rate flags, server
// and client travel (in place, by restart, after a restart), pending saves
// and loads, and the loading frames.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "console/IopMemory.h"
#include "console/host/GsapiHost.h"
#include "core/FBufferArchive.h"
#include "core/FConfigCache.h"
#include "core/FOutputDevice.h"
#include "core/XnCache.h"
#include "core/XnNativeNames.h"
#include "core/XnPSX2.h"
#include "core/XnStandIns.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "game/XnKvGame.h"
#include "game/XnVoiceEngine.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "physics/XnPawn.h"
#include "render/scene/FSceneNode.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/PSX2Main.h"
#include "platform/RestartInfo.h"
#include "script/XnLinker.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// What the tick did, in order.
std::vector<std::string> GOrder;
// The 2D drawer's packets of the locked viewports.
FOrthoRecorder GOrtho;
// Batches pile up from frame to frame and are cleared only in SetUp, so the tests compare running
// totals: an unchanged count means that the last frame drew no tile.
INT TileCount() { return (INT)GOrtho.Tiles().size(); }

// "%g" keeps six significant digits, which hides the rounding of a FLOAT: 0.1f comes out as "0.1",
// so the expected texts can be written by hand.
std::string Delta(FLOAT D)
{
    char Text[32];
    appSnprintf(Text, sizeof(Text), "%g", D);
    return Text;
}
} // namespace

// A level that records its ticks.
class UTickLevel : public UScriptedLevel
{
    DECLARE_CLASS(UTickLevel, UScriptedLevel, 0, LevelTest)
public:
    UTickLevel() {}
    // The base tick is not called, so nothing in the level moves and the entry in GOrder is the
    // only effect. The tick type is written as a number, which is the "2" in the expected texts.
    void Tick(ELevelTick TickType, FLOAT DeltaSeconds) override
    {
        GOrder.push_back(std::string("Tick ") + GetName() + " " + std::to_string((INT)TickType) + " " +
                         Delta(DeltaSeconds));
    }
};
IMPLEMENT_CLASS(UTickLevel)

// A client that records its ticks.
class UTickClient : public UNullClient
{
    DECLARE_CLASS(UTickClient, UNullClient, 0, LevelTest)
public:
    UTickClient() {}
    void Tick() override { GOrder.push_back("Client.Tick"); }
};
IMPLEMENT_CLASS(UTickClient)

// A viewport that locks when told to and records its frame calls.
class UTickViewport : public UNullViewport
{
    DECLARE_CLASS(UTickViewport, UNullViewport, 0, LevelTest)
public:
    UBOOL bCanLock = 1;
    UTickViewport() {}
    UBOOL Lock(BYTE*, INT*) override
    {
        // Recorded before the outcome is known, so a refused lock still leaves a "Lock" entry. RI
        // is set to null in that case, and no drawer from an earlier frame stays behind.
        GOrder.push_back("Lock");
        RI = bCanLock ? &GOrtho : nullptr;
        return bCanLock;
    }
    void Unlock() override { GOrder.push_back("Unlock"); }
    void Present() override { GOrder.push_back("Present"); }
};
IMPLEMENT_CLASS(UTickViewport)

// An audio subsystem that records its updates.
class UTickAudio : public URecordingAudio
{
    DECLARE_CLASS(UTickAudio, URecordingAudio, 0, LevelTest)
public:
    UTickAudio() {}
    void TickUpdate(FLOAT DeltaSeconds, ALevelInfo* Info) override
    {
        GOrder.push_back("TickUpdate " + Delta(DeltaSeconds) + " " + (Info ? Info->GetName() : "None"));
    }
    // The frame's update: with a scene or not, and the camera it was given.
    void Update(FSceneNode* Scene) override
    {
        const FVector Camera = Scene ? Scene->Viewport->CameraLocation : FVector(0, 0, 0);
        GOrder.push_back(Scene ? "Update " + std::to_string((int)Camera.X) + " " + std::to_string((int)Camera.Y) + " " +
                                     std::to_string((int)Camera.Z)
                               : std::string("Update None"));
    }
};
IMPLEMENT_CLASS(UTickAudio)

// A game engine whose travels, clean-ups, saves and loads are recorded, not
// carried out.
class UTickEngine : public UGameEngine
{
    DECLARE_CLASS(UTickEngine, UGameEngine, 0, LevelTest)
public:
    // The travel map of the last browse.
    TMap<FString, FString> LastItems;
    UTickEngine() {}
    // Reports success without loading anything, so GLevel stays the same and a test can travel
    // several times in a row. A null Items is kept as an empty map, which makes a browse without
    // items look the same as one with none in it.
    UBOOL Browse(FURL URL, const TMap<FString, FString>* Items, FString& Error) override
    {
        GOrder.push_back(std::string("Browse ") + *URL.String());
        LastItems = Items ? *Items : TMap<FString, FString>();
        Error = "";
        return 1;
    }
    void CleanupBeforeTravel() override { GOrder.push_back("CleanupBeforeTravel"); }
    UBOOL SaveGame(const char* Filename) override
    {
        // The flag is written out as it stands during the call, which shows that the engine raises
        // it before saving and not afterwards.
        GOrder.push_back(std::string("SaveGame ") + Filename + " save=" + std::to_string(g_temp_save));
        return 1;
    }
    UBOOL LoadGame(const char* Filename) override
    {
        // Both flags are captured at the moment of the call. A test that read them after the tick
        // could not tell whether they were set while the load ran.
        GOrder.push_back(std::string("LoadGame ") + Filename + " load=" + std::to_string(g_temp_load) +
                         " link=" + std::to_string(UObject::GForbidLinkFlag));
        // The loaded level brings its own render flags.
        GLevel->GetLevelInfo()->RenderFlags = 0x01;
        return 1;
    }
};
IMPLEMENT_CLASS(UTickEngine)

// A game manager that records the engine's notices of saves and loads.
class UTickGameManager : public UKvGameManager
{
    DECLARE_CLASS(UTickGameManager, UKvGameManager, 0, LevelTest)
public:
    UTickGameManager() {}
    void NotifyGameSaved() override { GOrder.push_back("NotifyGameSaved"); }
    void NotifyGameLoaded() override { GOrder.push_back("NotifyGameLoaded"); }
};
IMPLEMENT_CLASS(UTickGameManager)

namespace
{
// The travel globals the tick reads and writes, kept and put back.
struct FTickGlobals
{
    // These initialisers run when the fixture is constructed, before SetUp changes anything. The
    // destructor runs after TearDown, so the values also go back when a test ends early on a
    // failed ASSERT.
    UBOOL LoadGVs = GLoadGVs, WantLoadItems = GWantLoadItems, Host = PSX2Host;
    INT Travels = g_bNeedToRequestedTravel;
    DWORD ForbidLink = UObject::GForbidLinkFlag;
    UKvGameOptions* Options = GGameOptions;
    ~FTickGlobals()
    {
        GLoadGVs = LoadGVs;
        GWantLoadItems = WantLoadItems;
        PSX2Host = Host;
        g_bNeedToRequestedTravel = Travels;
        UObject::GForbidLinkFlag = ForbidLink;
        GGameOptions = Options;
        // From here on the globals get fixed values instead of saved ones, so whatever a test left
        // in them, such as a requested travel or a restart command line, does not reach the next
        // test.
        g_bRequestedTravel = 0;
        g_temp_load = g_temp_save = 0;
        bSetDeltaNextTime = 0;
        bPendingLevelFirstFrame = 1;
        GCmdLine[0] = 0;
        // The frame-order test raises this by emptying the client's viewports; left set, it would
        // carry over into the tests that follow.
        GIsRequestingExit = 0;
    }
};

class TickTest : public GameEngineTest
{
protected:
    UTickEngine* Tick = nullptr;
    UTickClient* Client = nullptr;
    UTickViewport* Viewport = nullptr;
    FTickGlobals Kept;
    std::unique_ptr<FLevelFixture> Current;

    void SetUp() override
    {
        GameEngineTest::SetUp();
        // The plain engine goes now: its destruction closes the memory
        // cache, which the tick advances.
        Engine->RemoveFromRoot();
        Engine->ConditionalDestroy();
        // Opened again only if it is closed now, as it is once the plain engine has been
        // destroyed.
        if (!GCache.IsInitialized)
            GCache.Init(1 << 20, 256, nullptr, 0);
        GGameManager = ConstructObject<UTickGameManager>(UTickGameManager::StaticClass());
        Tick = ConstructObject<UTickEngine>(UTickEngine::StaticClass());
        Tick->AddToRoot();
        // Engine and Tick are the same object from here on. The base fixture works through Engine,
        // while Tick keeps the derived type that gives access to LastItems.
        Engine = Tick;
        // Cleared after the objects are built, so a test's list starts with its own first tick.
        GOrder.clear();
        GOrtho.Batches.clear();
        g_bNeedToRequestedTravel = 0;
        GLoadGVs = 0;
        GWantLoadItems = 0;
    }
    void TearDown() override
    {
        // Client is null in a test that never called AddClient, such as the quick save one.
        if (Client)
            Client->Viewports.Empty();
        Engine->Client = nullptr;
        Engine->Audio = nullptr;
        Current.reset();
        GameEngineTest::TearDown();
    }
    void AddClient()
    {
        Client = ConstructObject<UTickClient>(UTickClient::StaticClass());
        Viewport = NewBareObject<UTickViewport>("TickViewport");
        Viewport->bCanLock = 1;
        // This size is what the grey tile of the loading frames has to cover.
        Viewport->SizeX = 320;
        Viewport->SizeY = 240;
        Client->Viewports.AddItem(Viewport);
        Engine->Client = Client;
    }
    // A current level of its own (a recording level).
    ALevelInfo* UseLevel()
    {
        Current = std::make_unique<FLevelFixture>(UTickLevel::StaticClass());
        Engine->GLevel = Current->Level;
        // Relative travels are resolved against this address, so the expected addresses in the
        // tests are built from CurrentURL too.
        Engine->CurrentURL = FURL(nullptr, "Here?Name=Ann", TRAVEL_Absolute);
        return Current->Info;
    }
    void Run(FLOAT D = 0.1f) { Engine->Tick(D); }
};
} // namespace

TEST_F(TickTest, AFrameTicksEverythingInOrder)
{
    AddClient();
    UTickAudio* Audio = ConstructObject<UTickAudio>(UTickAudio::StaticClass());
    Engine->Audio = Audio;
    // Three separate levels, so the names in GOrder tell the current, the entry and the viewed
    // level apart.
    FLevelFixture Entry(UTickLevel::StaticClass()), Viewed(UTickLevel::StaticClass());
    ALevelInfo* Info = UseLevel();
    Engine->GEntry = Entry.Level;
    APlayerController* Player = ConstructObject<APlayerController>(APlayerController::StaticClass(),
                                                                   Viewed.Level->GetOuter());
    // The viewed level is found through the player on the viewport. Pointing XLevel elsewhere is
    // all it takes to change what the tick treats as viewed.
    Player->XLevel = Viewed.Level;
    Viewport->Actor = Player;
    UInteractionMaster* Master = ConstructObject<UInteractionMaster>(UInteractionMaster::StaticClass());
    Master->Client = Client;
    Client->InteractionMaster = Master;
    // The master offers the tick to its globals, then to each viewport's
    // locals.
    GEventHook = [](UObject*, const std::string& Event) { GOrder.push_back(Event); };
    // A listening voice engine steps its recogniser once a tick.
    const CVoiceEngine SavedVoice = g_voiceEngine;
    // The engine object is changed in place, so a copy was taken first. It is put back only after
    // the tick's effect on the host count has been read.
    g_voiceEngine.m_bInitialized = g_voiceEngine.m_bRecording = 1;
    const INT Updates = GsapiHostExecCount();
    const QWORD Ticks = GTicks;
    Engine->EngineTime = 1.0f;

    Run(0.25f);
    auto Level = [](FLevelFixture& F) { return std::string("Tick ") + F.Level->GetName() + " 2 0.25"; };
    // Sound goes first, with the current level's info, then the current, entry and viewed levels,
    // then the interactions, and the client last. "Process_Tick" appears twice, once for the
    // globals and once for the single viewport's locals.
    EXPECT_EQ(GOrder, (std::vector<std::string>{"TickUpdate 0.25 " + std::string(Info->GetName()), Level(*Current),
                                                Level(Entry), Level(Viewed), "Process_Tick", "Process_Tick",
                                                "Client.Tick"}));
    EXPECT_EQ(GsapiHostExecCount(), Updates + 1);
    g_voiceEngine = SavedVoice;
    EXPECT_FLOAT_EQ(Engine->LastDeltaSeconds, 0.25f);
    EXPECT_FLOAT_EQ(Engine->EngineTime, 1.25f);
    EXPECT_EQ(GTicks, Ticks + 1);

    // The viewer in the entry level: that level ticks once.
    Player->XLevel = Entry.Level;
    GOrder.clear();
    Run(0.25f);
    // The entry level is now reached both as GEntry and as the viewed level. Ticking it for each
    // role would run its time twice as fast.
    EXPECT_EQ(std::count(GOrder.begin(), GOrder.end(), Level(Entry)), 1);

    // A client whose viewports are gone asks to exit, and ticks nothing.
    Client->Viewports.Empty();
    GOrder.clear();
    Run(0.25f);
    EXPECT_TRUE(GIsRequestingExit);
    EXPECT_TRUE(GOrder.empty());
    // Two full frames were counted. The one that asked to exit stopped before the counter.
    EXPECT_EQ(GTicks, Ticks + 2);
    // The fixtures' levels go with this test; nothing may point to them.
    Viewport->Actor = nullptr;
    Player->XLevel = nullptr;
    Engine->GEntry = nullptr;
}

TEST_F(TickTest, FrameRateFlagsFollowTheClientsLowestRate)
{
    AddClient();
    ALevelInfo* Info = UseLevel();
    // The rows fit a limit of 1/rate for low and 1/(rate - 5) for very low, with both rates held
    // between 1 and 100. At 30 the limits are 0.0333 and 0.04, so 0.035 is only low and 0.041 is
    // both. At 6 they are 0.167 and 1. At 0 both rates become 1, and at 200 both become 100, so
    // the two flags change together.
    const struct
    {
        FLOAT MinRate;
        FLOAT D;
        UBOOL Low, VeryLow;
    } Cases[] = {
        {30, 0.035f, 1, 0}, {30, 0.03f, 0, 0}, {30, 0.041f, 1, 1}, {0, 0.99f, 0, 0}, {0, 1.01f, 1, 1},
        {6, 0.5f, 1, 0},    {6, 1.01f, 1, 1},  {200, 0.011f, 1, 1}, {200, 0.009f, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        Client->MinDesiredFrameRate = Case.MinRate;
        Run(Case.D);
        EXPECT_EQ(Info->bLowFrameRate, Case.Low) << Case.MinRate << " " << Case.D;
        EXPECT_EQ(Info->bVeryLowFrameRate, Case.VeryLow) << Case.MinRate << " " << Case.D;
    }
}

TEST_F(TickTest, TheNextLevelTravelsWhenItsCountdownEnds)
{
    AddClient();
    ALevelInfo* Info = UseLevel();
    Info->NextTravelURL = "Mission";
    Info->SwitchCountdown = 2.0f;
    // A client travel waits while the countdown runs.
    Viewport->PendingTravelURL = "Elsewhere";
    // Three ticks of 0.5 leave 0.5 of the 2.0 seconds, so the travel falls on the fourth. Each of
    // these three frames still runs to its end, which the three client ticks show.
    for (INT i = 0; i < 3; i++)
        Run(0.5f);
    EXPECT_EQ(std::count(GOrder.begin(), GOrder.end(), "Client.Tick"), 3);
    EXPECT_EQ(std::count(GOrder.begin(), GOrder.end(), "CleanupBeforeTravel"), 0);

    GOrder.clear();
    const QWORD Ticks = GTicks;
    Run(0.5f);
    // The level gets its tick before the travel, then the clean-up comes before the browse. There
    // is no "Client.Tick" because the travel ends the frame early, and for the same reason GTicks
    // stands still.
    EXPECT_EQ(GOrder, (std::vector<std::string>{"Tick " + std::string(Current->Level->GetName()) +
                                                    " 2 0.5",
                                                "CleanupBeforeTravel",
                                                std::string("Browse ") +
                                                    *FURL(&Engine->CurrentURL, "Mission", TRAVEL_Relative).String()}));
    EXPECT_EQ(g_bNeedToRequestedTravel, 1);
    EXPECT_EQ(Info->NextTravelURL, FString(""));
    EXPECT_EQ(Engine->ServerTravelURL, FString(""));
    EXPECT_EQ(GTicks, Ticks);
    // The server's travel won this frame. The client's request was neither used nor dropped, and
    // stays pending.
    EXPECT_EQ(Viewport->PendingTravelURL, FString("Elsewhere"));

    // A second travel in a run with the snapshot restarts the program with
    // the whole text as the map.
    GLoadGVs = 1;
    PSX2Host = 0;
    // The countdown has already run out, so this address is taken up in the very next tick.
    Info->NextTravelURL = "Mission?Name=Bob";
    GOrder.clear();
    Run(0.5f);
    EXPECT_TRUE(TravelRequested());
    // rfind with position 0 only tests the start of the text. The map argument is lower-cased and
    // keeps its options, and the space after it shows that it ends there.
    EXPECT_EQ(std::string(GCmdLine).rfind("-map=mission?name=bob ", 0), 0u) << GCmdLine;
    EXPECT_TRUE(std::find(GOrder.begin(), GOrder.end(), "CleanupBeforeTravel") == GOrder.end());
    // Nothing was browsed, so the address is not cleared as it was by the travel in place. The
    // next part relies on this: it is the travel still waiting to be held back.
    EXPECT_EQ(Engine->ServerTravelURL, FString("Mission?Name=Bob"));

    // A delayed save or load holds travels back.
    g_bRequestedTravel = 0;
    GLoadGVs = 0;
    Engine->bDelaySaveLoad = 1;
    GOrder.clear();
    Run(0.5f);
    EXPECT_FALSE(TravelRequested());
    // The flag holds travels back for one tick and is cleared within it, and the frame still runs
    // through to the client's tick.
    EXPECT_FALSE(Engine->bDelaySaveLoad);
    EXPECT_EQ(GOrder.back(), "Client.Tick");
}

TEST_F(TickTest, ServerTravelsCarryTheTravelItems)
{
    AddClient();
    ALevelInfo* Info = UseLevel();
    ULevel* Level = Current->Level;
    Level->TravelInfo.Set("Kept", "old text");
    Level->TravelInfo.Set("ANN", "stale");
    // A standalone player with a pawn and a travelling kit, on the viewport.
    APlayerController* Controller =
        ConstructObject<APlayerController>(APlayerController::StaticClass(), Level->GetOuter());
    APawn* Pawn = ConstructObject<APawn>(APawn::StaticClass(), Level->GetOuter());
    AActor* Kit = ConstructObject<AActor>(AActor::StaticClass(), Level->GetOuter());
    APlayerReplicationInfo* Replication =
        ConstructObject<APlayerReplicationInfo>(APlayerReplicationInfo::StaticClass(), Level->GetOuter());
    Replication->PlayerName = "Ann";
    // The three actors that may travel are marked, but no single case exports them all: the pawn
    // and the kit go together, the replication info goes by itself.
    Pawn->bTravel = Kit->bTravel = Replication->bTravel = 1;
    // The kit sits in slot 2 with nothing put in the slots before it, so an export that stopped at
    // the first empty slot would miss it.
    Pawn->TravellingActors[2] = Kit;
    Controller->Pawn = Pawn;
    Controller->Player = Viewport;
    Controller->PlayerReplicationInfo = Replication;
    Level->Actors.AddItem(Controller);
    // The expected texts come from ExportTravel itself. The test therefore checks who is exported,
    // and that the pawn comes before its kit, but not the format of the text.
    FStringOutputDevice PawnText, ReplicationText;
    ExportTravel(PawnText, Pawn);
    ExportTravel(PawnText, Kit);
    ExportTravel(ReplicationText, Replication);

    // Keys compare without regard to case: the player's entry replaces
    // "ANN".
    const struct
    {
        const char* Next;
        BYTE NetMode;
        UBOOL bItems;
        std::vector<std::pair<std::string, std::string>> Items;
        UBOOL bClearsClientTravel;
    } Cases[] = {
        {"?RESTART", 0, 1, {{"ANN", "stale"}, {"KEPT", "old text"}}, 0},
        {"?restart", 0, 0, {{"ANN", "stale"}, {"KEPT", "old text"}}, 0},
        {"Mission", 0, 0, {}, 0},
        {"Mission", 0, 1, {{"ANN", *PawnText}, {"KEPT", "old text"}}, 1},
        {"Mission", 1, 1, {{"ANN", *ReplicationText}, {"KEPT", "old text"}}, 0},
        {"?RESTART", 2, 0, {}, 0},
    };
    for (const auto& Case : Cases)
    {
        Info->NextTravelURL = Case.Next;
        Info->NetMode = Case.NetMode;
        Info->bTravelItems = Case.bItems;
        Viewport->PendingTravelURL = "Asked";
        // GLoadGVs is 0 from SetUp, so travel after travel is browsed in place here instead of
        // asking for a restart.
        Run();
        std::vector<std::pair<std::string, std::string>> Items;
        // The keys are upper-cased and the pairs sorted, so neither the map's own order nor the
        // spelling of "Ann" affects the comparison.
        for (TMap<FString, FString>::TIterator It(Tick->LastItems); It; ++It)
            Items.push_back({*It.Key().Caps(), *It.Value()});
        std::sort(Items.begin(), Items.end());
        EXPECT_EQ(Items, Case.Items) << Case.Next << " " << (INT)Case.NetMode << " " << Case.bItems;
        // The standalone export clears its player's client travel.
        EXPECT_EQ(Viewport->PendingTravelURL == "", Case.bClearsClientTravel) << Case.Next;
    }
}

TEST_F(TickTest, AClientTravelIsBrowsedRelativeToTheCurrentAddress)
{
    AddClient();
    UseLevel();
    Viewport->PendingTravelURL = "Mission";
    Viewport->PendingTravelType = TRAVEL_Partial;
    Run();
    // The same path as a server travel: level tick, clean-up, browse, and no client tick. The
    // address is resolved with the request's own travel type, partial in this case.
    EXPECT_EQ(GOrder, (std::vector<std::string>{"Tick " + std::string(Current->Level->GetName()) +
                                                    " 2 0.1",
                                                "CleanupBeforeTravel",
                                                std::string("Browse ") +
                                                    *FURL(&Engine->CurrentURL, "Mission", TRAVEL_Partial).String()}));
    EXPECT_EQ(Viewport->PendingTravelURL, FString(""));
    EXPECT_EQ(g_bNeedToRequestedTravel, 1);
}

TEST_F(TickTest, AfterARestartTheFirstTravelGoesWhereTheBlockSays)
{
    // Allocated once and left in place, as the pointer is a global that later code may already
    // find set.
    if (!g_dwIOPRestartBuf)
        g_dwIOPRestartBuf = sceSifAllocIopHeap(RESTART_BLOCK_SIZE);
    AddClient();
    UseLevel();
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    auto Store = [](const char* Address, const char* Option) {
        // Uses an options object of its own, so the text later found in GGameOptions can only have
        // come through the stored block.
        UKvGameOptions* Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
        Options->LastCustomMission = Option;
        FURL URL(nullptr, Address, TRAVEL_Absolute);
        FBufferArchive Payload;
        SerializeTravelPayload(Payload, URL, Options);
        ASSERT_TRUE(SaveRestartInfo(&Payload.Bytes));
    };
    Store("Stored?Name=Cy", "From the block");
    GLoadGVs = 1;
    // The request only sets the travel off. Its address is dropped in favour of the stored one,
    // which is resolved without a base, so nothing of the current address gets into it.
    Viewport->PendingTravelURL = "Asked";
    Run();
    EXPECT_EQ(GOrder.back(), "Browse " + std::string(*FURL(nullptr, "Stored?Name=Cy", TRAVEL_Absolute).String()));
    EXPECT_TRUE(Tick->LastItems.Num() == 0);
    EXPECT_EQ(GGameOptions->LastCustomMission, FString("From the block"));
    EXPECT_FALSE(GWantLoadItems);
    EXPECT_EQ(Viewport->PendingTravelURL, FString(""));
    EXPECT_EQ(g_bNeedToRequestedTravel, 1);

    // The second travel of the run restarts the program.
    PSX2Host = 0;
    Viewport->PendingTravelURL = "Next";
    GOrder.clear();
    Run();
    // The first travel left the counter at 1, and that is what makes this one a restart although
    // the request looks just the same.
    EXPECT_TRUE(TravelRequested());
    EXPECT_EQ(std::string(GCmdLine).rfind("-map=next ", 0), 0u) << GCmdLine;
    EXPECT_TRUE(std::find(GOrder.begin(), GOrder.end(), "CleanupBeforeTravel") == GOrder.end());

    // A block that does not read back whole holds no address: the request
    // is browsed and the options stay. So does one whose address is whole
    // but whose options are cut short.
    std::vector<BYTE> CutOptions;
    {
        UKvGameOptions* Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
        Options->LastCustomMission = "From a cut block";
        FURL URL(nullptr, "Cut", TRAVEL_Absolute);
        FBufferArchive Payload;
        SerializeTravelPayload(Payload, URL, Options);
        // Cutting ten bytes off the end leaves the address whole and the options incomplete, which
        // is the case where half a block would look usable.
        CutOptions.assign(&Payload.Bytes(0), &Payload.Bytes(0) + Payload.Bytes.Num() - 10);
    }
    for (const std::vector<BYTE>& Bytes : {std::vector<BYTE>{1, 2, 3}, std::vector<BYTE>{}, CutOptions})
    {
        g_bRequestedTravel = 0;
        // Back to zero, so each pass counts as the first travel of a run and looks at the block
        // again instead of restarting.
        g_bNeedToRequestedTravel = 0;
        TArray<BYTE> Block;
        for (BYTE B : Bytes)
            Block.AddItem(B);
        SaveRestartInfo(&Block);
        // Raised on purpose, so the check below shows that the flag is cleared even when the block
        // gives nothing.
        GWantLoadItems = 1;
        Viewport->PendingTravelURL = "Asked";
        GOrder.clear();
        Run();
        EXPECT_EQ(GOrder.back(), "Browse " + std::string(*FURL(&Engine->CurrentURL, "Asked", TRAVEL_Absolute).String()))
            << Bytes.size();
        // Still the text from the good block. "From a cut block" here would mean that options were
        // applied before the whole block had been read.
        EXPECT_EQ(GGameOptions->LastCustomMission, FString("From the block"));
        EXPECT_FALSE(GWantLoadItems);
    }
}

TEST_F(TickTest, QuickSavesAndLoadsWaitATick)
{
    UseLevel();
    GConfig->SetString("Engine.User", "SaveGamePath", "Save");
    ClearStandInCalls();
    // The command only notes the request. The first tick uses up the delay flag and leaves the
    // save pending, and the second one carries it out.
    ASSERT_TRUE(Engine->Exec("SAVEGAME 3", *GLog));
    Run();
    EXPECT_TRUE(GOrder.empty() || GOrder.back().rfind("SaveGame", 0) != 0);
    EXPECT_FALSE(Engine->bDelaySaveLoad);
    EXPECT_TRUE(Engine->bPendingSave);
    Run();
    EXPECT_EQ(GOrder.back(), "NotifyGameSaved");
    // The name is built from the path, a slash, "quicksave", the slot number and the extension.
    // The notice to the game manager comes after the save, so the save is the last entry but one.
    EXPECT_EQ(GOrder[GOrder.size() - 2], "SaveGame Save/quicksave3.vqs save=1");
    EXPECT_FALSE(Engine->bPendingSave);
    Run();
    // The flag stays up beyond the save and is lowered by the tick that follows.
    EXPECT_FALSE(g_temp_save);

    // The load: the tick that asks adds its delta; the load runs with 0,
    // and so does the tick after it.
    ALevelInfo* Info = Engine->GLevel->GetLevelInfo();
    Info->RenderFlags = 0x40;
    GOrder.clear();
    ASSERT_TRUE(Engine->Exec("LOADGAME 3", *GLog));
    const FLOAT Deltas[] = {0.1f, 0.0f, 0.0f, 0.4f};
    for (INT i = 0; i < 4; i++)
    {
        // The ticks are given 0.1, 1.1, 2.1 and 0.4. The middle two are large on purpose: a load
        // tick that failed to replace its delta with 0 would stand out at once.
        Run(i == 3 ? 0.4f : 0.1f + i);
        EXPECT_FLOAT_EQ(Engine->LastDeltaSeconds, Deltas[i]) << i;
        if (i == 0)
        {
            EXPECT_TRUE(std::find(GOrder.begin(), GOrder.end(), "LoadGame Save/quicksave3.vqs load=1 link=1") ==
                        GOrder.end());
        }
        if (i == 1)
        {
            EXPECT_EQ(GOrder.back(), "NotifyGameLoaded");
            EXPECT_EQ(GOrder[GOrder.size() - 2], "LoadGame Save/quicksave3.vqs load=1 link=1");
            // The flags from before the load are merged into those the loaded level brought: 0x40
            // with 0x01 gives 0x41. Keeping just one side would give 0x40 or 0x01.
            EXPECT_EQ(Info->RenderFlags, 0x41);
        }
    }

    // No path: the name starts with "/".
    GConfig->SetString("Engine.User", "SaveGamePath", "");
    Engine->Exec("SAVEGAME 3", *GLog);
    Run();
    Run();
    EXPECT_EQ(GOrder[GOrder.size() - 2], "SaveGame /quicksave3.vqs save=1");
}

TEST_F(TickTest, LoadingFramesGreyTheLastPictureOnce)
{
    AddClient();
    UseLevel();
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    // This object and the others made here are rooted because the test collects garbage further
    // down, and they must outlive that. Each is taken off the root at the end.
    Canvas->AddToRoot();
    UFont* Default = ConstructObject<UFont>(UFont::StaticClass());
    Default->AddToRoot();
    Canvas->DefaultFont = Default;
    Viewport->Canvas = Canvas;
    // Start-up binds the native names.
    appBindNativeNames();
    // The engine knows a loading frame by the name of the player's state, so an otherwise empty
    // state with this native name is enough to start one.
    UState* Waiting = ConstructObject<UState>(UState::StaticClass(), UObject::GetTransientPackage(),
                                              NativeNameWaitForGameRepInfo);
    Waiting->AddToRoot();
    ASSERT_STREQ(*NativeNameWaitForGameRepInfo, "WaitForGameRepInfo");
    APlayerController* Player = ConstructObject<APlayerController>(APlayerController::StaticClass());
    Player->AddToRoot();
    // Must come before GetStateFrame() is used, since this creates the state frame that the next
    // line writes to.
    Player->InitExecution();
    Player->GetStateFrame()->StateNode = Waiting;
    Viewport->Actor = Player;
    if (!GGlobalTempObjects)
        GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    // Set so that the first loading frame can be seen to clear it. The two pointers below are
    // emptied so that the same frame has to build both objects.
    GUsingZolvaTexturesInShadowBuffer = 1;
    WhiteTexture = nullptr;
    FinalBlend = nullptr;
    const std::string Level = "Tick " + std::string(Current->Level->GetName()) + " 2 0.1";

    Run();
    // While loading, the frame draws and presents by itself and does not reach the client's tick.
    EXPECT_EQ(GOrder, (std::vector<std::string>{Level, "Lock", "Unlock", "Present"}));
    EXPECT_FALSE(GUsingZolvaTexturesInShadowBuffer);
    ASSERT_EQ(TileCount(), 1);
    const auto [From, To] = GOrtho.Tiles()[0];
    // The tile runs from corner to corner of the 320 by 240 viewport.
    EXPECT_EQ(std::vector<FLOAT>({From.X, From.Y, To.X, To.Y, From.U, From.V, To.U, To.V}),
              std::vector<FLOAT>({0, 0, 320, 240, 0, 0, 8, 8}));
    EXPECT_EQ(From.Color, FColor(64, 64, 64, 127)) << "grey 128, halved for the GS";
    ASSERT_NE(FinalBlend, nullptr);
    EXPECT_EQ(GOrtho.Batches[0].Material, FinalBlend);
    EXPECT_EQ(FinalBlend->FrameBufferBlending, 8);
    EXPECT_EQ(FinalBlend->Material, WhiteTexture);
    EXPECT_FALSE(FinalBlend->bZWrite || FinalBlend->bZTest);
    ASSERT_NE(WhiteTexture, nullptr);
    EXPECT_TRUE(WhiteTexture->bRunTime);
    EXPECT_EQ(WhiteTexture->TextureInterface->GetWidth(), 1);
    EXPECT_EQ(Canvas->Font, Default);
    // The canvas is laid out as 640 by 480 although the viewport is only 320 by 240, so its clip
    // size does not follow the viewport.
    EXPECT_EQ(std::vector<FLOAT>({Canvas->OriginX, Canvas->OriginY, Canvas->ClipX, Canvas->ClipY}),
              std::vector<FLOAT>({0, 0, 640, 480}));

    // Later loading frames draw no tile; a frame not loading ends the period.
    Canvas->Font = nullptr;
    GOrder.clear();
    Run();
    EXPECT_EQ(GOrder, (std::vector<std::string>{Level, "Lock", "Unlock", "Present"}));
    EXPECT_EQ(TileCount(), 1);
    // The canvas is set up again in every loading frame, even in those that draw no tile, so the
    // font removed above is back.
    EXPECT_EQ(Canvas->Font, Default);
    // Without a state node the player is no longer waiting, and the next frame is an ordinary one
    // that ends with the client's tick.
    Player->GetStateFrame()->StateNode = nullptr;
    GOrder.clear();
    Run();
    EXPECT_EQ(GOrder, (std::vector<std::string>{Level, "Client.Tick"}));

    // A viewport that cannot lock draws nothing, not even later.
    Player->GetStateFrame()->StateNode = Waiting;
    Viewport->bCanLock = 0;
    GOrder.clear();
    Run();
    // A refused lock is not followed by Unlock or Present; those belong only to a frame that got
    // its drawer.
    EXPECT_EQ(GOrder, (std::vector<std::string>{Level, "Lock"}));
    EXPECT_EQ(TileCount(), 1);

    // A collection takes both objects; the next period builds them again.
    Viewport->bCanLock = 1;
    UObject::CollectGarbage(OF_Native);
    // The collection must clear the globals as well as the objects. A pointer left behind would be
    // taken for a finished texture and used after its memory was gone.
    EXPECT_EQ(WhiteTexture, nullptr);
    EXPECT_EQ(FinalBlend, nullptr);
    Run();
    // One tile from the first loading frame and one from this, drawn with newly built objects.
    EXPECT_EQ(TileCount(), 2);
    EXPECT_NE(FinalBlend, nullptr);

    // The viewport lets go of the player and the canvas before they lose their root, so it holds
    // no pointer to something a later collection may take.
    Viewport->Actor = nullptr;
    Viewport->Canvas = nullptr;
    Player->RemoveFromRoot();
    Waiting->RemoveFromRoot();
    Canvas->RemoveFromRoot();
    Default->RemoveFromRoot();
}
