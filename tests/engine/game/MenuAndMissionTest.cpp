// The progress message, menu loading, the mission description, and the
// character templates and localisation files start-up reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "core/FConfigCache.h"
#include "core/XnStandIns.h"
#include "engine/XnInteractionMaster.h"
#include "game/XnKvGame.h"
#include "engine/FTextFile.h"
#include "game/objects/XnKvWallHit.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "platform/FFileManagerHost.h"
#include "tests/fixtures/FakeConfig.h"
#include "tests/fixtures/HostTree.h"
#include "tests/fixtures/ScratchSystem.h"

// One menu interaction class per kind, so a test sees which was added; each
// counts the pages its Load built and keeps the engine error shown last.
namespace
{
// The table test sets this to 0 before each load, so the 1 it expects afterwards means that single
// load ran InitPages exactly once.
INT GPagesBuilt = 0;
INT GErrorsShown = 0;
FString GShownError;
} // namespace
// The three classes differ in name alone, so the name from GetClass() tells which config entry
// LoadMenu followed. They share the counters above, which means a test must reset a counter before
// it can tie a count to one load.
#define XN_TEST_MENUS(Name)                                                                                          \
    class Name : public UKvZolvaInteraction                                                                          \
    {                                                                                                                \
        DECLARE_CLASS(Name, UKvZolvaInteraction, 0, GameTest)                                                        \
    public:                                                                                                          \
        Name() {}                                                                                                    \
        void InitPages() override { GPagesBuilt++; }                                                                 \
        void DisplayEngineError(const FString& Text) override                                                        \
        {                                                                                                            \
            GShownError = Text;                                                                                      \
            GErrorsShown++;                                                                                          \
        }                                                                                                            \
    };
XN_TEST_MENUS(UTestFrontEndMenus)
XN_TEST_MENUS(UTestInGameMenus)
XN_TEST_MENUS(UTestInGameMPMenus)
#undef XN_TEST_MENUS
IMPLEMENT_CLASS(UTestFrontEndMenus)
IMPLEMENT_CLASS(UTestInGameMenus)
IMPLEMENT_CLASS(UTestInGameMPMenus)

namespace
{
// A client with one viewport whose console and interaction master are the
// engine's.
class MenuTest : public GameEngineTest
{
protected:
    UNullClient* Client = nullptr;
    UNullViewport* Viewport = nullptr;
    UInteractionMaster* Master = nullptr;
    UConsole* Console = nullptr;

    void SetUp() override
    {
        GameEngineTest::SetUp();
        // Only the StaticClass() calls matter and their results are dropped. The engine gets these
        // classes as text from the config entries below, written as package and class name without
        // the C++ prefix U.
        for (UClass* Class : {UTestFrontEndMenus::StaticClass(), UTestInGameMenus::StaticClass(),
                              UTestInGameMPMenus::StaticClass()})
            (void)Class;
        GConfig->SetString("Engine.Engine", "MenuInteraction", "GameTest.TestFrontEndMenus");
        GConfig->SetString("Engine.Engine", "InGameMenuInteraction", "GameTest.TestInGameMenus");
        GConfig->SetString("Engine.Engine", "InGameMPMenuInteraction", "GameTest.TestInGameMPMenus");
        Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
        Master = ConstructObject<UInteractionMaster>(UInteractionMaster::StaticClass());
        Master->Client = Client;
        Client->InteractionMaster = Master;
        Viewport = NewBareObject<UNullViewport>("MenuViewport");
        Client->Viewports.AddItem(Viewport);
        Console = ConstructObject<UConsole>(UConsole::StaticClass());
        // The console can be reached by two routes, through the viewport and through the master.
        // Tests that want "no console" clear the viewport's pointer alone, and keep this fixture's
        // Console to look at the detached object afterwards.
        Viewport->Console = Console;
        Master->Console = Console;
        Engine->Client = Client;
    }
    // The menus are unloaded first, while the master that holds them is still wired up. The client
    // is then emptied and taken off the engine, so the base class tears down an engine without a
    // client.
    void TearDown() override
    {
        UnloadMenus();
        Client->Viewports.Empty();
        Engine->Client = nullptr;
        GameEngineTest::TearDown();
    }
    // The menu system of the last LoadMenu goes, as before a travel.
    void UnloadMenus()
    {
        // The cast gives null when nothing is loaded, so this can run before the first load and
        // again after a load that failed.
        if (UKvZolvaInteraction* Menus = Cast<UKvZolvaInteraction>(Master->MenuInteraction))
            Menus->Unload();
        Master->MenuInteraction = nullptr;
    }
    // Passes on the engine's answer, which the tests expect to be true for the front end and false
    // for the in-game menus. As the old menus go first, a MenuInteraction found afterwards must
    // come from this call.
    UBOOL LoadMenu(const char* Address, INT bMultiplayer = 0, INT bActive = 1)
    {
        UnloadMenus();
        return Engine->LoadMenu(FURL(nullptr, Address, TRAVEL_Absolute), bMultiplayer, bActive);
    }
};
} // namespace

TEST_F(MenuTest, ProgressShowsTheSecondTextUnlessItIsEmpty)
{
    const struct
    {
        const char* First;
        const char* Second;
        const char* Shown;
    } Cases[] = {{"A", "", "A"}, {"A", "B", "B"}, {"", "B", "B"}};
    for (const auto& Case : Cases)
    {
        Engine->SetProgress(Case.First, Case.Second, 0.0f);
        EXPECT_EQ(Engine->ProgressText, FString(Case.Shown));
        EXPECT_EQ(Console->ProgressMessage, FString(Case.Shown));
    }
    // Without a console only the text is kept.
    Viewport->Console = nullptr;
    Engine->SetProgress("C", "", 0.0f);
    EXPECT_EQ(Engine->ProgressText, FString("C"));
    // Console still points to the detached object, which keeps the "B" of the last table row. A
    // "C" here would mean that SetProgress had found it by another route, such as Master->Console,
    // which is still set.
    EXPECT_EQ(Console->ProgressMessage, FString("B"));
}

TEST_F(MenuTest, TheMenuMapGetsTheFrontEndOtherMapsTheInGameMenus)
{
    // "MENU" shows that the map name is compared without regard to case and outranks the
    // multiplayer flag. "Menus" shows that the whole name must match, not just its start. The flag
    // picks between the two in-game classes only for other maps.
    const struct
    {
        const char* Map;
        INT bMultiplayer;
        UBOOL FrontEnd;
        const char* Class;
    } Cases[] = {
        {"menu", 0, 1, "TestFrontEndMenus"},
        {"MENU", 1, 1, "TestFrontEndMenus"},
        {"Menus", 0, 0, "TestInGameMenus"},
        {"TestMap", 1, 0, "TestInGameMPMenus"},
    };
    for (const auto& Case : Cases)
    {
        GPagesBuilt = 0;
        // Emptied for each case, so the count of 1 checked below is what this load added and not a
        // sum over earlier rows.
        Master->GlobalInteractions.Empty();
        EXPECT_EQ(LoadMenu(Case.Map, Case.bMultiplayer), Case.FrontEnd) << Case.Map;
        ASSERT_NE(Master->MenuInteraction, nullptr) << Case.Map;
        EXPECT_STREQ(Master->MenuInteraction->GetClass()->GetName(), Case.Class) << Case.Map;
        EXPECT_EQ(Master->GlobalInteractions.Num(), 1) << Case.Map;
        EXPECT_EQ(Master->MenuInteraction->Master, Master);
        EXPECT_EQ(GPagesBuilt, 1) << Case.Map;
        EXPECT_NE(g_pDisplayPageStack, nullptr) << Case.Map;
        EXPECT_TRUE(Master->MenuInteraction->bFocusEnabled && Master->MenuInteraction->bFocusShown);
    }
    // An inactive menu system takes no focus.
    LoadMenu("TestMap", 0, 0);
    EXPECT_FALSE(Master->MenuInteraction->bFocusEnabled || Master->MenuInteraction->bFocusShown);
}

TEST_F(MenuTest, AnErrorOptionShowsTheConsolesLastText)
{
    Console->ProgressMessage = "Connection lost";
    LoadMenu("menu?error=x");
    UKvZolvaInteraction* Menus = Cast<UKvZolvaInteraction>(Master->MenuInteraction);
    ASSERT_NE(Menus, nullptr);
    // The text shown is the console's message and not the option's value: "error=x" displays
    // "Connection lost". The option only has to be non-empty.
    EXPECT_EQ(GShownError, FString("Connection lost"));
    // An empty option, or no console, shows nothing.
    GErrorsShown = 0;
    LoadMenu("menu?error=");
    Viewport->Console = nullptr;
    LoadMenu("menu?error=y");
    // One count covers both loads: "error=" has a console but no value, "error=y" has a value but
    // no console to take a message from.
    EXPECT_EQ(GErrorsShown, 0);
}

TEST_F(MenuTest, WithoutAClientNoMenuLoads)
{
    // Only the engine's pointer is cleared. The fixture's own Client stays valid, so TearDown can
    // still empty its viewports.
    Engine->Client = nullptr;
    EXPECT_FALSE(LoadMenu("menu"));
    EXPECT_EQ(Master->MenuInteraction, nullptr);
}

TEST_F(GameEngineTest, TheMissionDescriptionReadsTheMissionFile)
{
    // The description is a global that outlives this test, so it is made only when there is none
    // yet, and rooted so that a garbage collection does not take it.
    if (!GKvMissionDescription)
    {
        GKvMissionDescription = ConstructObject<UKvMissionDescription>(UKvMissionDescription::StaticClass());
        GKvMissionDescription->AddToRoot();
    }
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    // The next load puts another level in GLevel, so the entry level has to be parked here first.
    // Both are needed because the description is initialised once for each.
    Engine->GEntry = Engine->GLevel;
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    const std::string Current = Engine->GLevel->GetLevelInfo()->GetName();
    const std::string Entry = Engine->GEntry->GetLevelInfo()->GetName();
    const std::string Description = GKvMissionDescription->GetName();
    // The description's script fills its map-name text.
    GEventHook = [](UObject* Receiver, const std::string& Event) {
        // Any non-empty text will do. The engine is expected to replace "FilledIn" with the map's
        // name, while the part without a hook shows that it leaves an empty text alone.
        if (Event == "Init")
            ((UKvMissionDescription*)Receiver)->m_szMapName = "FilledIn";
    };
    // A bare "Mission" looks for the "_a" file. A one-letter suffix stays in the file name but is
    // cut from the shown name, so "Mission_b" gives "Mission_b.INI" and "Mission". The longer
    // ending of "TRAINING_BASICS" is not a suffix and stays in both.
    const struct
    {
        const char* Map;
        const char* File;
        const char* MapName;
    } Cases[] = {
        {"Mission", "Mission_a.INI", "Mission"},       {"MissionMP", "MissionMP.INI", "MissionMP"},
        {"Mission_b", "Mission_b.INI", "Mission"},     {"Mission_A", "Mission_A.INI", "Mission"},
        {"TRAINING_BASICS", "TRAINING_BASICS.INI", "TRAINING_BASICS"},
    };
    for (const auto& Case : Cases)
    {
        GEvents.clear();
        GKvMissionDescription->m_szMapName = "";
        FString MapName = Case.Map;
        Engine->InitializeMissionDescription(MapName);
        // One Reset comes before both Init events, the current level goes before the entry level,
        // and both receive the same file name.
        EXPECT_EQ(EventsWith(Description + "."),
                  (std::vector<std::string>{Description + ".Reset",
                                            Description + ".Init(" + Current + "," + Case.File + ")",
                                            Description + ".Init(" + Entry + "," + Case.File + ")"}))
            << Case.Map;
        EXPECT_EQ(GKvMissionDescription->m_szMapName, FString(Case.MapName)) << Case.Map;
    }
    // An empty text stays empty.
    GEventHook = nullptr;
    GKvMissionDescription->m_szMapName = "";
    FString MapName = "Mission";
    Engine->InitializeMissionDescription(MapName);
    EXPECT_EQ(GKvMissionDescription->m_szMapName, FString(""));

    // Without a current level ("OPEN" may ask so) nothing is sent.
    Engine->GLevel = nullptr;
    GEvents.clear();
    Engine->InitializeMissionDescription(MapName);
    EXPECT_TRUE(GEvents.empty());
}

TEST(StartupFilesTest, TemplatesLoadInListOrderAndMissingOnesAreSkipped)
{
    // The templates are asked for as "..\template\a.tpt", which would lie outside the scratch
    // root. Dropping the first three characters turns that into "template\a.tpt" below the root;
    // other names pass unchanged. The temporary string lives until the call has returned, so its
    // c_str() stays valid for it.
    struct FDotDotFiles : FFileManagerHost
    {
        using FFileManagerHost::FFileManagerHost;
        FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
        {
            const std::string S(Name);
            return FFileManagerHost::CreateFileReader(S.rfind("..\\", 0) == 0 ? S.substr(3).c_str() : Name, Flags,
                                                      Error);
        }
    } Files(ScratchRoot().c_str());
    WriteFile(fs::path(ScratchRoot()) / "template" / "a.tpt", "alpha");
    WriteFile(fs::path(ScratchRoot()) / "template" / "b.tpt", "");
    // The list holds plain pointers, so emptying it alone would leak the files. Starting from
    // nothing makes the later count of 3 this test's own.
    for (FTextFile* File : tptfile)
        delete File;
    tptfile.Empty();
    EXPECT_EQ(readkao().Num(), 0);

    // Four names give three files: "missing" has none on disc and leaves no gap, and the second
    // "a" is loaded again as a separate object.
    static const char* const Names[] = {"a", "b", "missing", "a"};
    const char* const* SavedNames = GTemplateNames;
    const INT SavedCount = GTemplateNameCount;
    GTemplateNames = Names;
    GTemplateNameCount = 4;
    FFileManager* Saved = GFileManager;
    GFileManager = &Files;
    UGameEngine::PreloadTemplates();
    // The globals go back before the first assertion, because a failing ASSERT returns at once and
    // would leave GFileManager pointing at the local Files.
    GFileManager = Saved;
    GTemplateNames = SavedNames;
    GTemplateNameCount = SavedCount;

    ASSERT_EQ(tptfile.Num(), 3);
    const char* Expected[] = {"..\\template\\a.tpt", "..\\template\\b.tpt", "..\\template\\a.tpt"};
    for (INT i = 0; i < 3; i++)
    {
        FTextFile* File = tptfile(i);
        EXPECT_EQ(File->FileName, FString(Expected[i]));
        EXPECT_TRUE(File->bLoaded);
        EXPECT_FALSE(File->bDirty);
        // An empty text has no buffer to point into: reading starts at an end.
        if (File->Text.Len())
            EXPECT_EQ(File->ReadPos, *File->Text);
        else
            EXPECT_STREQ(File->ReadPos, "");
        EXPECT_EQ(File->Directory, FString("..\\template\\"));
        EXPECT_EQ(File->Extension, FString(".tpt"));
    }
    EXPECT_EQ(tptfile(0)->Text, FString("alpha"));
    EXPECT_NE(tptfile(0), tptfile(2));
    TArray<FTextFile*> Copy = readkao();
    EXPECT_EQ(Copy.Num(), 3);
    // The copy has its own storage, cut to exactly the three entries, but its pointers are those
    // of tptfile.
    EXPECT_EQ(Copy.Capacity, 3);
    EXPECT_EQ(Copy(2), tptfile(2));
    fs::remove_all(fs::path(ScratchRoot()) / "template");
}

TEST(StartupFilesTest, EveryLocalisationPackageIsLookedUpInOrder)
{
    FFakeConfig Fake;
    FConfigCache* Saved = GConfig;
    GConfig = &Fake;
    UGameEngine::PreloadLocalisation();
    GConfig = Saved;
    std::vector<std::string> Packages;
    for (const std::string& File : Fake.Asked)
    {
        // The package is the text before the first dot. Only neighbouring repeats are merged, so
        // several requests in a row for one package count once, while coming back to it later
        // would add an entry and break the count of 49.
        const std::string Package = File.substr(0, File.find('.'));
        if (Packages.empty() || Packages.back() != Package)
            Packages.push_back(Package);
    }
    ASSERT_EQ(Packages.size(), 49u);
    EXPECT_EQ(Packages.front(), "ALAudio");
    EXPECT_EQ(Packages[4], "Engine");
    EXPECT_EQ(Packages.back(), "XboxStatic");
}

TEST_F(MenuTest, TheMenuMapRunsTheFrontEndOnTheEntryLevel)
{
    ASSERT_NE(LoadOrFail("Entry"), nullptr);
    Engine->GEntry = Engine->GLevel;
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    ULevel* Current = Engine->GLevel;
    // Makes sure that loading the map filled the pool; otherwise finding it null after the menu
    // load would prove nothing.
    ASSERT_NE(AllWallHit[0], nullptr);
    for (const char* Map : {"Menu", "MENU"})
    {
        // A marker text: opening the menu map must leave it alone. The call hands back the entry
        // level, while GLevel stays on the map loaded before.
        Error = "kept";
        EXPECT_EQ(LoadOrFail(Map), Engine->GEntry) << Map;
        EXPECT_EQ(Engine->GLevel, Current);
        EXPECT_EQ(Error, FString("kept"));
        EXPECT_FALSE(GIsLoading);
        EXPECT_STREQ(Master->MenuInteraction->GetClass()->GetName(), "TestFrontEndMenus");
        // Nothing of the level keeps the pools.
        EXPECT_EQ(AllWallHit[0], nullptr);
    }
}
