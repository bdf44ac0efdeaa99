// The headless boot: the game engine the configuration names starts on the
// headless client and enters the entry level of a written sample disc.
#include <gtest/gtest.h>

#include <filesystem>

#include <vector>

#include "console/Gs.h"
#include "console/host/ClockControl.h"
#include "console/host/PadHost.h"
#include "core/FConfigCache.h"
#include "core/XnPSX2.h"
#include "engine/XnGame.h"
#include "engine/XnInteractionMaster.h"
#include "game/XnKvGame.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "platform/PSX2Main.h"
#include "engine/XnInput.h"
#include "platform/UPSX2McManager.h"
#include "program/MainLoop.h"
#include "program/Startup.h"
#include "program/XnHeadlessClient.h"
#include "program/XnPSX2Client.h"
#include "program/XnPSX2Input.h"
#include "tests/fixtures/EngineDisc.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ThrowingError.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "tests/support/SourceDir.h"

// A game engine whose first browses fail (with no error text) as often as
// told, and that records where each went.
class UFailingBrowseEngine : public UGameEngine
{
    DECLARE_CLASS(UFailingBrowseEngine, UGameEngine, 0, BootTest)
public:
    static inline INT Failures = 0;
    static inline std::vector<std::string> Browsed;
    UFailingBrowseEngine() {}
    UBOOL Browse(FURL URL, const TMap<FString, FString>* TravelInfo, FString& Error) override
    {
        Browsed.push_back(*URL.Map);
        if (Failures > 0)
        {
            Failures--;
            Error = "";
            return 0;
        }
        return UGameEngine::Browse(URL, TravelInfo, Error);
    }
};
IMPLEMENT_CLASS(UFailingBrowseEngine)

namespace
{
class BootTest : public ::testing::Test
{
protected:
    UGameEngine* Engine = nullptr;

    static void SetUpTestSuite()
    {
        static const bool Written = [] {
            std::filesystem::copy_file(TestSourceDir() + "/system/Engine.int", ScratchRoot() + "/Engine.int",
                                       std::filesystem::copy_options::overwrite_existing);
            if (!WriteDiscInChild(FDiscOptions()))
                return false;
            UEngine::LoadNativeClassScripts();
            return true;
        }();
        ASSERT_TRUE(Written);
    }
    void TearDown() override
    {
        if (Engine)
        {
            Engine->Exit();
            delete Engine;
        }
        for (UObject* Object : UObject::GObjObjects)
            if (Object && Object->IsA(ULevel::StaticClass()))
                UObject::ResetLoaders(Object->GetOuter(), 0, 1);
        // Singletons the engine made and its destruction leaves behind go
        // with the collection.
        GKvMissionDescription = nullptr;
        GWeaponsManager = nullptr;
        UObject::CollectGarbage(OF_Native);
        GSplitScreenMenu = 0;
        GIsLoading = 0;
    }
    // Starts an engine of Class (the configured one when null) with the
    // command line given.
    UGameEngine* Boot(const char* CmdLine, UClass* Class = nullptr)
    {
        appStrncpy(GCmdLine, CmdLine, COMMAND_LINE_SIZE);
        if (!Class)
            Class = UObject::StaticLoadClass(UGameEngine::StaticClass(), nullptr, "ini:Engine.Engine.GameEngine",
                                             nullptr, 1, nullptr);
        Engine = ConstructObject<UGameEngine>(Class);
        const std::string Message = FatalMessage([&] { Engine->Init(); });
        if (!Message.empty())
            throw Message;
        return Engine;
    }
    TArray<UViewport*>& Viewports() { return Engine->Client->Viewports; }
};
} // namespace

TEST_F(BootTest, TheSampleDiscBootsIntoTheEntryLevel)
{
    Boot("");
    ASSERT_NE(Engine->GLevel, nullptr);
    EXPECT_EQ(Engine->GEntry, Engine->GLevel);
    EXPECT_STREQ(Engine->GLevel->GetOuter()->GetName(), "Entry");
    ASSERT_NE(Engine->Client, nullptr);
    EXPECT_TRUE(Engine->Client->IsA(UHeadlessClient::StaticClass()));
    ASSERT_EQ(Viewports().Num(), 1);
    UHeadlessViewport* Viewport = (UHeadlessViewport*)Viewports()(0);
    EXPECT_EQ(Viewport->ViewportType, VIEWPORT_Full);
    EXPECT_TRUE(Viewport->bWindowOpen);
    ASSERT_NE(Viewport->Canvas, nullptr);
    // The disc's default font and HUD atlas.
    ASSERT_NE(Viewport->Canvas->DefaultFont, nullptr);
    EXPECT_STREQ(Viewport->Canvas->DefaultFont->GetPathName(), "KvFont.Talvern8_15pt_PAL");
    EXPECT_EQ(Viewport->Canvas->SystemFont, Viewport->Canvas->DefaultFont);
    ASSERT_NE(GHudTextures, nullptr);
    ASSERT_NE(GHudTextures->Texture, nullptr);
    EXPECT_EQ(GHudTextures->Texture->USize, 512);
    EXPECT_EQ(Viewport->RenderDevice, nullptr);
    // Its player controller, in the entry level.
    ASSERT_NE(Viewport->Actor, nullptr);
    EXPECT_EQ(Viewport->Actor->Player, Viewport);
    EXPECT_EQ(Viewport->Actor->XLevel, Engine->GLevel);
    UInteractionMaster* Master = Engine->Client->InteractionMaster;
    ASSERT_NE(Master, nullptr);
    ASSERT_NE(Master->Console, nullptr);
    EXPECT_EQ(Master->Console->GetClass(), UConsole::StaticClass());
    EXPECT_EQ(Viewport->Console, Master->Console);
    // Made by the master's "AddInteraction": its master, no viewport.
    EXPECT_EQ(Master->Console->Master, Master);
    EXPECT_EQ(Master->Console->ViewportOwner, nullptr);
    EXPECT_EQ(Master->GlobalInteractions.Num(), 1);
    EXPECT_EQ(Engine->Client->WindowedViewportX, 640);
    EXPECT_EQ(Engine->Client->FullscreenViewportY, 480);
    EXPECT_EQ(Engine->Audio, nullptr);
    EXPECT_EQ(g_pEngine, Engine);
    EXPECT_NE(GGameManager, nullptr);

    Engine->Exit();
    EXPECT_EQ(Engine->RenderDevice, nullptr);
    Engine->ConditionalDestroy();
    EXPECT_EQ(Engine->GLevel, nullptr);
    EXPECT_EQ(g_pEngine, nullptr);
    delete Engine;
    Engine = nullptr;
}

// The master's script routing offers each interaction of its lists the
// tick, the draw and the keys: the console ignores them, the menus take them.
TEST_F(BootTest, TheMasterOffersTheMenusTicksDrawsAndKeys)
{
    Boot("");
    UInteractionMaster* Master = Engine->Client->InteractionMaster;
    GConfig->SetString("Engine.Engine", "MenuInteraction", "Engine.KvZolvaInteraction");
    Engine->LoadMenu(MENU_FrontEnd, 1);
    UKvZolvaInteraction* Menus = Cast<UKvZolvaInteraction>(Master->MenuInteraction);
    ASSERT_NE(Menus, nullptr);
    ASSERT_EQ(Master->GlobalInteractions.Num(), 2);
    EXPECT_EQ(Master->GlobalInteractions(0), Master->Console);
    EXPECT_EQ(Master->GlobalInteractions(1), Menus);

    // The first menu tick is skipped; the next counts idle time.
    EXPECT_EQ(g_bIgnoreFirstTick, 1);
    Master->MasterProcessTick(0.5f);
    EXPECT_EQ(g_bIgnoreFirstTick, 0);
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.0f);
    Master->MasterProcessTick(0.5f);
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.5f);

    // A key resets it; without a page on the input stack the menus leave it
    // to the bindings.
    UViewport* Viewport = Viewports()(0);
    EXPECT_FALSE(Master->MasterProcessKeyEvent(Viewport, (EInputKey)'A', IST_Press, 0.0f));
    EXPECT_FLOAT_EQ(Menus->IdleTime, 0.0f);

    // The draw sets the menus' drawing style on the canvas.
    UCanvas* Canvas = Viewport->Canvas;
    Canvas->Style = 0;
    Master->MasterProcessPostRender(Canvas);
    EXPECT_EQ(Canvas->Style, 1);
    Menus->Unload();
    Master->MenuInteraction = nullptr;
}

TEST_F(BootTest, SplitScreenMakesTwoViewports)
{
    const struct
    {
        const char* CmdLine;
        INT Mode;
    } Cases[] = {{"-SSC", 1}, {"-SST", 2}, {"-SSC -SST", 1}};
    for (const auto& Case : Cases)
    {
        const std::string Message = FatalMessage([&] { Boot(Case.CmdLine); });
        ASSERT_EQ(Message, "") << Case.CmdLine;
        EXPECT_EQ(Engine->SplitScreenMode, Case.Mode) << Case.CmdLine;
        ASSERT_EQ(Viewports().Num(), 2) << Case.CmdLine;
        EXPECT_EQ(((UHeadlessViewport*)Viewports()(0))->ViewportType, VIEWPORT_SplitUpper);
        EXPECT_EQ(((UHeadlessViewport*)Viewports()(1))->ViewportType, VIEWPORT_SplitLower);
        for (UViewport* Viewport : Viewports())
            EXPECT_NE(Viewport->Actor, nullptr) << Case.CmdLine;
        TearDown();
        Engine = nullptr;
    }
}

TEST_F(BootTest, LiveJoinsThePlayersOptions)
{
    GConfig->SetString("DefaultPlayer", "Name", "Ann", "User");
    Boot("-LIVE");
    EXPECT_TRUE(Engine->CurrentURL.HasOption("live"));
    EXPECT_TRUE(Engine->CurrentURL.HasOption("Name=Ann"));
}

TEST_F(BootTest, AFailedFirstBrowseGoesToTheEntryMapOnce)
{
    UFailingBrowseEngine::Browsed.clear();
    UFailingBrowseEngine::Failures = 1;
    Boot("", UFailingBrowseEngine::StaticClass());
    EXPECT_EQ(UFailingBrowseEngine::Browsed, (std::vector<std::string>{"Entry.vqm", "Entry.vqm"}));
    // The entry level is known after the second browse too.
    ASSERT_NE(Engine->GEntry, nullptr);
    EXPECT_EQ(Engine->GEntry, Engine->GLevel);
    TearDown();

    UFailingBrowseEngine::Failures = 2;
    const std::string Message = FatalMessage([&] { Boot("", UFailingBrowseEngine::StaticClass()); });
    EXPECT_EQ(Message.rfind("Failed to enter", 0), 0u) << Message;
    Engine = nullptr;
}

namespace
{
struct FSeenEvent
{
    INT Key;
    INT Action;
    QWORD Blank;
};
std::vector<FSeenEvent> GSeenEvents;
} // namespace

// The sample disc's engine, noting every input event with the blank it came in.
class UInputNotingEngine : public UGameEngine
{
    DECLARE_CLASS(UInputNotingEngine, UGameEngine, 0, BootTest)
public:
    UInputNotingEngine() {}
    INT InputEvent(UViewport* Viewport, INT Key, INT Action, FLOAT Delta) override
    {
        GSeenEvents.push_back({Key, Action, ClockVblankCount()});
        return UGameEngine::InputEvent(Viewport, Key, Action, Delta);
    }
};
IMPLEMENT_CLASS(UInputNotingEngine)

TEST_F(BootTest, AScriptedStartPressReachesTheEngineInItsFrame)
{
    ClockStart(CLOCK_Virtual);
    PadHostReset();
    PadHostPlug(0, 0);
    static const char Script[] = "5 pad 0 press Start\n7 pad 0 release Start\n";
    char Error[256];
    ASSERT_TRUE(PadScriptParse(Script, sizeof(Script) - 1, "start.txt", Error, sizeof(Error))) << Error;

    // The pad library as start-up opens it; the console client, without a
    // render device.
    padInit();
    UPSX2Client::StaticClass();
    GConfig->SetString("Engine.Engine", "ViewportManager", "PSX2Drv.PSX2Client");
    Boot("-nohard", UInputNotingEngine::StaticClass());
    GConfig->SetString("Engine.Engine", "ViewportManager", "HostDrv.HeadlessClient");
    ASSERT_TRUE(Engine->Client && Engine->Client->IsA(UPSX2Client::StaticClass()));

    // Frames until blank 8, one blank each.
    GSeenEvents.clear();
    GMainLoopWait = [] {
        sceGsSyncV(0);
        if (ClockVblankCount() >= 8)
            GIsRequestingExit = 1;
    };
    MainLoop(Engine);
    GMainLoopWait = nullptr;
    GIsRequestingExit = 0;

    std::vector<FSeenEvent> Start;
    for (const FSeenEvent& Event : GSeenEvents)
        if (Event.Key == 0xD7)
            Start.push_back(Event);
    ASSERT_FALSE(Start.empty()) << GSeenEvents.size() << " events";
    EXPECT_EQ(Start[0].Action, 1);
    EXPECT_EQ(Start[0].Blank, 5u);
    EXPECT_EQ(Start.back().Action, 3);
    EXPECT_EQ(Start.back().Blank, 7u);
    PadHostReset();
}

TEST_F(BootTest, AReadUserFileChangesTheUserClassesDefaults)
{
    Boot("");
    // The first key binding the input class declares, as the card's user
    // file would set it.
    UStrProperty* Key = nullptr;
    for (TFieldIterator<UStrProperty> It(UInput::StaticClass()); It && !Key; ++It)
        if (It->PropertyFlags & PF_Config)
            Key = *It;
    ASSERT_NE(Key, nullptr);
    GConfig->SetString("Engine.Input", Key->GetName(), "ReloadedBinding", "User");
    UObject* Defaults = UInput::StaticClass()->GetDefaultObject();
    GMcReloadUserConfig = ReloadUserConfig;
    GMcReloadUserConfig();
    GMcReloadUserConfig = nullptr;
    EXPECT_STREQ(*(*(FString*)((BYTE*)Defaults + Key->Offset)), "ReloadedBinding");
}

TEST_F(BootTest, TheEntryLevelsDoorOpensAlongItsPaths)
{
    Boot("");
    AMover* Door = FindObject<AMover>(Engine->GLevel->GetOuter(), "SampleDoor");
    ASSERT_NE(Door, nullptr);
    ASSERT_NE(Door->MyMarker, nullptr);
    EXPECT_EQ(Door->MyMarker->GetReachSpecTo(Door->PathNodeA)->ReachFlags, (DWORD)(REACH_Walk | REACH_Door));
    const FVector Closed = Door->BasePos + Door->KeyPos[0], Open = Door->BasePos + Door->KeyPos[1];
    EXPECT_EQ(Door->Location, Closed);
    // Two seconds of play at 50 frames a second, eased in and out: half way
    // after one, open after two.
    for (INT Frame = 0; Frame < 50; Frame++)
        Engine->Tick(0.02f);
    EXPECT_NEAR(Door->Location.Z, (Closed.Z + Open.Z) / 2, 0.5f);
    EXPECT_TRUE(Door->bInterpolating);
    for (INT Frame = 0; Frame < 51; Frame++)
        Engine->Tick(0.02f);
    EXPECT_EQ(Door->Location, Open);
    EXPECT_FALSE(Door->bInterpolating);
}

TEST_F(BootTest, TheEntryLevelsEmittersRunTheirParticles)
{
    Boot("");
    AEmitter* Effect = FindObject<AEmitter>(Engine->GLevel->GetOuter(), "SampleEmitter");
    ASSERT_NE(Effect, nullptr);
    ASSERT_EQ(Effect->Emitters.Num(), 3);
    // A sprite and a spark emitter over the sample textures; what the map
    // left at the class defaults loads as the defaults (every particle's
    // colour multiplier 1, not 0).
    USpriteEmitter* Sprites = Cast<USpriteEmitter>(Effect->Emitters(0));
    USparkEmitter* Sparks = Cast<USparkEmitter>(Effect->Emitters(1));
    ASSERT_NE(Sprites, nullptr);
    ASSERT_NE(Sparks, nullptr);
    ASSERT_NE(Sprites->Texture, nullptr);
    EXPECT_STREQ(Sprites->Texture->GetFullName(), "Texture SampleTextures.Sparkle");
    EXPECT_EQ(Sprites->USubdivisions * Sprites->VSubdivisions, 8);
    EXPECT_EQ(Sparks->SegmentCount, 3);
    for (const UParticleEmitter* E : Effect->Emitters)
        EXPECT_EQ(E->ColorMultiplierRange.Z.Max, 1.0f) << E->GetName();
    // The run's generator, seeded: the counts are the same on every run.
    appRandInit(116);
    SRandSeed = 0;
    auto Live = [](const UParticleEmitter* E) {
        INT Count = 0;
        for (INT i = 0; i < E->ActiveParticles; i++)
            Count += (E->Particles(i).Flags & PTF_Active) != 0;
        return Count;
    };
    std::vector<INT> Counts;
    for (INT Frame = 1; Frame <= 100; Frame++)
    {
        Engine->Tick(0.02f);
        if (Frame % 25 == 0)
        {
            for (const UParticleEmitter* E : Effect->Emitters)
                Counts.push_back(Live(E));
        }
    }
    // Every half second: the sprites' pool full from the start (warmed up
    // over a lifetime), sparks of random lives and bounces (and the beams'
    // branches), the beams, four a second while the pool fills at forty.
    EXPECT_EQ(Counts, (std::vector<INT>{40, 14, 4, 40, 11, 4, 40, 7, 4, 40, 7, 4}));
    // The beams: two sheets of sixteen points, pinned to their end along Y.
    const UBeamEmitter* Beam = Cast<UBeamEmitter>(Effect->Emitters(2));
    ASSERT_NE(Beam, nullptr);
    EXPECT_EQ(Beam->VerticesPerBeam, 64);
    const FVector Start = Beam->BeamPoints(0).Location, End = Beam->BeamPoints(15).Location;
    EXPECT_NEAR(End.Y - Start.Y, 160.0f, 10.5f);
    // The crate emitter keeps its three crates, sized from the crate mesh.
    AEmitter* Crates = FindObject<AEmitter>(Engine->GLevel->GetOuter(), "SampleCrateEmitter");
    ASSERT_NE(Crates, nullptr);
    ASSERT_EQ(Crates->Emitters.Num(), 1);
    EXPECT_EQ(Live(Crates->Emitters(0)), 3);
    EXPECT_EQ(((UMeshEmitter*)Crates->Emitters(0))->MeshExtent, FVector(32, 32, 32));
}

TEST_F(BootTest, TheEntryLevelsOceanRunsWithTheLevelAndGetsItsSurfaceFromACollection)
{
    Boot("");
    AEOceanInfo* Ocean = FindObject<AEOceanInfo>(Engine->GLevel->GetOuter(), "SampleOcean");
    ASSERT_NE(Ocean, nullptr);
    EXPECT_NE(Engine->GLevel->Actors.FindItem(Ocean), INDEX_NONE) << "it stays in the actor list";
    const FLOAT Time = Ocean->Time;
    for (INT Frame = 0; Frame < 10; Frame++)
        Engine->Tick(0.02f);
    EXPECT_NEAR(Ocean->Time - Time, 0.2f, 1e-5f);
    // Loading the entry level collects nothing: no surface until the next
    // collection.
    EXPECT_EQ(Ocean->OceanPrimitive, nullptr);
    UObject::CollectGarbage(OF_Native);
    ASSERT_NE(Ocean->OceanPrimitive, nullptr);
    EXPECT_EQ(Ocean->OceanPrimitive->GetOuter(), Ocean);
    EXPECT_EQ(Ocean->OceanPrimitive->VertexStream.Vertices(8).Position, FVector(512, 512, 0));
}

TEST_F(BootTest, ACollectionKeepsTheMeshInstancesItsActorsHold)
{
    Boot("");
    Engine->Tick(0.02f);
    AActor* Chain = FindObject<AActor>(Engine->GLevel->GetOuter(), "SampleChain");
    ASSERT_NE(Chain, nullptr);
    ASSERT_NE(Chain->Mesh, nullptr);
    UMeshInstance* Instance = Chain->Mesh->MeshGetInstance(Chain);
    const INT Index = Instance->GetIndex();
    // The actor's reference keeps the instance: the next frames use it.
    UObject::CollectGarbage(OF_Native);
    ASSERT_EQ(UObject::GObjObjects(Index), Instance);
    EXPECT_EQ(Chain->MeshInstance, Instance);
    for (INT Frame = 0; Frame < 3; Frame++)
        Engine->Tick(0.02f);
    EXPECT_EQ(Chain->Mesh->MeshGetInstance(Chain), Instance);
}

TEST_F(BootTest, StartMenuTravelsToTheFrontEndOnTheEntryLevel)
{
    GConfig->SetString("Engine.Engine", "MenuInteraction", "Engine.KvZolvaInteraction");
    Boot("");
    UViewport* Viewport = Viewports()(0);
    UInteractionMaster* Master = Engine->Client->InteractionMaster;
    const INT Interactions = Master->GlobalInteractions.Num();
    EXPECT_TRUE(Engine->Exec("start menu", *GLog));
    EXPECT_EQ(Viewport->PendingTravelURL, FString("menu"));
    EXPECT_EQ(Viewport->PendingTravelType, (INT)TRAVEL_Absolute);

    FString Error;
    ASSERT_TRUE(Engine->Browse(FURL(&Engine->CurrentURL, *Viewport->PendingTravelURL, TRAVEL_Absolute), nullptr, Error))
        << *Error;
    EXPECT_EQ(Engine->GLevel, Engine->GEntry);
    ASSERT_NE(Master->MenuInteraction, nullptr);
    EXPECT_EQ(Master->GlobalInteractions.Num(), Interactions + 1);
    EXPECT_EQ(Master->GlobalInteractions.Last(), Master->MenuInteraction);
}

