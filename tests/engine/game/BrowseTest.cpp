// Browsing to travel addresses (link files, the entry level, hub pops,
// restarts, saved games, remote and external addresses), the travel request
// for the restart in place, and the game engine's console commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameTestSupport.h"
#include "console/IopMemory.h"
#include "core/FBufferArchive.h"
#include "core/FConfigCache.h"
#include "core/XnPSX2.h"
#include "engine/XnInteractionMaster.h"
#include "game/XnKvGame.h"
#include "game/objects/XnKvWallHit.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerLinear.h"
#include "platform/PSX2Main.h"
#include "physics/XnModel.h"
#include "platform/RestartInfo.h"
#include "render/util/XnStats.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "tests/support/SourceDir.h"

namespace fs = std::filesystem;

// A viewport that records the commands it is sent and its window changes.
class UBrowseViewport : public UNullViewport
{
    DECLARE_CLASS(UBrowseViewport, UNullViewport, 0, GameTest)
public:
    std::vector<std::string> Calls;
    UBrowseViewport() {}
    // Returning 1 reports the command as handled, so whoever sent it has no reason to pass it on.
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        Calls.push_back(Cmd);
        return 1;
    }
    void Minimize() override { Calls.push_back("Minimize"); }
    void Maximize() override { Calls.push_back("Maximize"); }
};
IMPLEMENT_CLASS(UBrowseViewport)

namespace
{
// Name is relative to the scratch directory, and missing parent directories are made first because
// an ofstream does not create them. Binary mode keeps the bytes as given.
void WriteText(const std::string& Name, const std::string& Text)
{
    fs::create_directories((fs::path(ScratchRoot()) / Name).parent_path());
    std::ofstream(fs::path(ScratchRoot()) / Name, std::ios::binary) << Text;
}

// A file that is missing reads as an empty string, so comparing the result with known text also
// fails when the file was never made.
std::string ReadText(const std::string& Name)
{
    std::ifstream In(fs::path(ScratchRoot()) / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

bool Exists(const std::string& Name)
{
    return fs::exists(fs::path(ScratchRoot()) / Name);
}

// A client with one recording viewport and a console; the recording audio.
class BrowseTest : public GameEngineTest
{
protected:
    UNullClient* Client = nullptr;
    UBrowseViewport* Viewport = nullptr;
    UConsole* Console = nullptr;
    URecordingAudio* Audio = nullptr;

    // Static, so it hides the base version instead of overriding it. The base has to be called by
    // name, and first, since the files go into the scratch directory.
    static void SetUpTestSuite()
    {
        GameEngineTest::SetUpTestSuite();
        fs::copy_file(TestSourceDir() + "/system/Engine.int", ScratchRoot() + "/Engine.int",
                      fs::copy_options::overwrite_existing);
        // Link files, through the configuration cache that reads them.
        // Never written back: the death tests' children would write them at
        // their exit.
        for (const char* File : {"a.ostral", "b.ostral", "x.ostral.ostral"})
        {
            // a.ostral gets the key Server under [Link], while b.ostral gets Other. The second
            // therefore exists but names no server, which is what makes it an invalid link.
            GConfig->SetString("Link", appStricmp(File, "b.ostral") == 0 ? "Other" : "Server", "TestMap", File);
            GConfig->Detach(File);
        }
        UBrowseViewport::StaticClass();
    }
    void SetUp() override
    {
        GameEngineTest::SetUp();
        Audio = ConstructObject<URecordingAudio>(URecordingAudio::StaticClass());
        Engine->Audio = Audio;
    }
    // Undoes what a test may have set up before the base tears the engine down. The viewport list
    // is emptied, the console leaves the root set so it can be collected, and the Save directory
    // is deleted so hub files cannot reach the next test. Tests without a client leave Client and
    // Console null, hence the checks.
    void TearDown() override
    {
        if (Client)
            Client->Viewports.Empty();
        if (Console)
            Console->RemoveFromRoot();
        Client = nullptr;
        Console = nullptr;
        Engine->Client = nullptr;
        Engine->Audio = nullptr;
        GMemFiles.Target = nullptr;
        fs::remove_all(fs::path(ScratchRoot()) / "Save");
        GameEngineTest::TearDown();
    }
    // Called by the tests that need a viewport. Without it Engine->Client stays null, and travel
    // commands take their other route, browsing directly or leaving the address on the level.
    void AddClient()
    {
        Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
        Viewport = NewBareObject<UBrowseViewport>("BrowseViewport");
        Client->Viewports.AddItem(Viewport);
        Console = ConstructObject<UConsole>(UConsole::StaticClass());
        // The bare viewport is no object the collector sees.
        Console->AddToRoot();
        Viewport->Console = Console;
        Engine->Client = Client;
    }
    // The entry level loaded and kept as the entry level.
    void LoadEntry()
    {
        // A failed ASSERT returns from this helper, not from the test. On success GEntry and
        // GLevel are the same level, so a test that needs them apart has to load another map
        // afterwards.
        ASSERT_NE(LoadOrFail("Entry"), nullptr);
        Engine->GEntry = Engine->GLevel;
    }
    // With no base address and absolute travel, the text stands on its own and takes nothing from
    // the current address. Error receives the reason for a failure.
    UBOOL Browse(const char* Address)
    {
        return Engine->Browse(FURL(nullptr, Address, TRAVEL_Absolute), nullptr, Error);
    }
    // A link file's name is a map name (as text it would read as a host).
    UBOOL BrowseFile(const char* Filename) { return Engine->Browse(FURL(Filename), nullptr, Error); }
    // A level's outer is its package, which is named after the map; the level object's own name
    // would not tell maps apart.
    std::string LevelName() { return Engine->GLevel ? Engine->GLevel->GetOuter()->GetName() : "None"; }
    // Hub files come from a "push" load: saved into the save directory on
    // the disc.
    void SaveHubFiles()
    {
        // The directory has to exist on the disc before a push writes into it. Pointing the memory
        // files at the file manager is undone in TearDown.
        fs::create_directories(fs::path(ScratchRoot()) / "Save");
        GMemFiles.Target = GFileManager;
    }
    // Loads the map to be pushed. Its BSP keeps no drawn sections: after a
    // load their vertices live only in the render packets, so a saved copy
    // would not load again.
    void LoadHubLevel(const char* Map)
    {
        ASSERT_NE(LoadOrFail(Map), nullptr);
        UModel* Model = Engine->GLevel->Model;
        // The nodes let go of their section numbers before the array is emptied; otherwise they
        // would index into sections that are no longer there.
        for (INT i = 0; i < Model->Nodes.Num(); i++)
            Model->Nodes(i).iSection = INDEX_NONE;
        Model->Sections.Empty();
    }
};
} // namespace

TEST_F(BrowseTest, EveryBrowseStopsTheSoundsFirst)
{
    // The four addresses end differently: an invalid one, a pop without a level, another protocol
    // and a map that loads. The sounds must stop in all of them, so the call has to come before
    // the address is sorted out.
    for (const char* Address : {"Mission/Door/x", "TestMap?pop", "other://h/Map", "TestMap"})
    {
        Audio->Calls.clear();
        Browse(Address);
        // An ASSERT, because taking begin() + 3 of a shorter vector is undefined. Calls after the
        // third are left unchecked, as loading a map may add its own.
        ASSERT_GE(Audio->Calls.size(), 3u) << Address;
        EXPECT_EQ(std::vector<std::string>(Audio->Calls.begin(), Audio->Calls.begin() + 3),
                  (std::vector<std::string>{"StopAllSounds", "SetBankInfo 1", "CleanUp"}))
            << Address;
    }
}

TEST_F(BrowseTest, LinkFilesNameTheAddress)
{
    EXPECT_TRUE(BrowseFile("a.ostral"));
    EXPECT_EQ(LevelName(), "TestMap");
    EXPECT_EQ(Error, FString(""));

    // Cleared so that the check below can show that the invalid link loaded nothing; TestMap would
    // otherwise still be there.
    Engine->GLevel = nullptr;
    EXPECT_FALSE(BrowseFile("b.ostral"));
    EXPECT_EQ(Error, FString("Invalid link: b.ostral"));
    EXPECT_EQ(Engine->GLevel, nullptr);

    // ".ostral" first found before the end: a map name, loaded as a map.
    const std::string Message = FatalMessage([&] { BrowseFile("x.ostral.ostral"); });
    EXPECT_NE(Message.find("x.ostral.ostral"), std::string::npos) << Message;
    EXPECT_NE(LevelName(), "TestMap");
}

TEST_F(BrowseTest, AnInvalidAddressNamesItself)
{
    EXPECT_FALSE(Browse("Mission/Door/x"));
    // The expected text is built from the same parsed address, so the test does not depend on how
    // FURL writes it out.
    EXPECT_EQ(Error, FString("Invalid URL: ") + *FURL(nullptr, "Mission/Door/x", TRAVEL_Absolute).String());
}

TEST_F(BrowseTest, TheStatsMapNameIsTheLastAddressTravelledTo)
{
    EXPECT_TRUE(Browse("TestMap"));
    EXPECT_EQ(slMapName, FString("TestMap"));
    // An address that is not travelled to leaves it.
    EXPECT_FALSE(Browse("Mission/Door/x"));
    EXPECT_EQ(slMapName, FString("TestMap"));
    // An address without a map empties it.
    FURL Empty(nullptr, "TestMap?failed", TRAVEL_Absolute);
    // The map is blanked by hand because parsing text could fill in a default. The failed option
    // asks for the entry level, and none is set, so no map is loaded; the result is ignored and
    // the name alone is checked.
    Empty.Map = "";
    Engine->Browse(Empty, nullptr, Error);
    EXPECT_EQ(slMapName, FString(""));
}

TEST_F(BrowseTest, FailedAndEntryReturnToTheEntryLevel)
{
    AddClient();
    LoadEntry();
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    ULevel* Left = Engine->GLevel;
    // Remembered now, since Left may not be dereferenced once the level is collected. Later the
    // object table's slot is compared with the old pointer value, which needs no access to the
    // object.
    const INT LeftIndex = Left->GetIndex();
    APlayerController* OldController = Viewport->Actor;
    // Shows that the pool was filled while TestMap was loaded; without this the null checks after
    // the return would prove nothing.
    EXPECT_NE(AllWallHit[0], nullptr);
    // Set to a value other than 0 so that the reset on returning to the entry level can be seen.
    Engine->GEntry->GetLevelInfo()->ActionState = 1;
    GEvents.clear();

    // The map named is not touched.
    EXPECT_TRUE(Browse("NoSuchMap?failed"));
    EXPECT_EQ(Engine->GLevel, Engine->GEntry);
    EXPECT_EQ(Engine->GEntry->GetLevelInfo()->ActionState, 0);
    ASSERT_NE(Viewport->Actor, nullptr);
    EXPECT_NE(Viewport->Actor, OldController);
    EXPECT_EQ(Viewport->Actor->XLevel, Engine->GEntry);
    EXPECT_EQ(EventsWith("NotifyLevelChange"),
              std::vector<std::string>{std::string(Console->GetName()) + ".NotifyLevelChange"});
    EXPECT_NE(UObject::GObjObjects(LeftIndex), (UObject*)Left) << "the level left is collected";
    for (AKvWallHit* Pooled : AllWallHit)
        EXPECT_EQ(Pooled, nullptr);
    EXPECT_EQ(Error, FString(""));

    // Already there: the same again.
    for (const char* Option : {"entry", "userdisconnect", "serverquit"})
    {
        GEvents.clear();
        APlayerController* Before = Viewport->Actor;
        EXPECT_TRUE(Browse((std::string("Entry?") + Option).c_str())) << Option;
        EXPECT_EQ(Engine->GLevel, Engine->GEntry);
        // Even with no change of level the viewport gets a new player controller, and the console
        // hears of it exactly once.
        EXPECT_NE(Viewport->Actor, Before) << Option;
        EXPECT_EQ(EventsWith("NotifyLevelChange").size(), 1u) << Option;
    }
}

TEST_F(BrowseTest, WithoutAnEntryLevelTheCurrentOneStays)
{
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    ULevel* Level = Engine->GLevel;
    GEvents.clear();
    // The failed option does not fall back to loading the map it names: the call returns false,
    // the level stays and the console is not notified.
    EXPECT_FALSE(Browse("TestMap?failed"));
    EXPECT_EQ(Engine->GLevel, Level);
    EXPECT_TRUE(EventsWith("NotifyLevelChange").empty());
}

TEST_F(BrowseTest, PopLoadsTheHubLevelBelowKeepingThePortal)
{
    SaveHubFiles();
    LoadHubLevel("TestMap");
    // Push saves the level being left under its own depth and adds one for the new level: TestMap
    // at depth 0 becomes Game0.osa, and TestMap2 starts at depth 1.
    ASSERT_NE(LoadOrFail("TestMap2?push"), nullptr);
    ASSERT_TRUE(Exists("Save/Game0.osa"));
    ASSERT_EQ(Engine->GLevel->GetLevelInfo()->HubStackDepth, 1);

    // From depth 1 the pop loads Game0.osa. The map in the address is replaced by that file, while
    // the portal Door and the option are carried over.
    EXPECT_TRUE(Browse("TestMap2?pop#Door"));
    EXPECT_EQ(Error, FString(""));
    EXPECT_EQ(Engine->GLevel->LevelURL.Map, FString("Save/Game0.osa"));
    EXPECT_EQ(Engine->GLevel->LevelURL.Portal, FString("Door"));
    EXPECT_TRUE(Engine->GLevel->LevelURL.HasOption("pop"));
    EXPECT_EQ(Engine->GLevel->GetLevelInfo()->HubStackDepth, 0);

    // At depth 0, and without a level: nothing, no reason.
    ULevel* Level = Engine->GLevel;
    // The popped level is at depth 0, so there is no hub file below it. The call fails without an
    // error text and leaves the level in place.
    EXPECT_FALSE(Browse("TestMap2?pop"));
    EXPECT_EQ(Error, FString(""));
    EXPECT_EQ(Engine->GLevel, Level);
    Engine->GLevel = nullptr;
    EXPECT_FALSE(Browse("TestMap2?pop"));
}

TEST_F(BrowseTest, RestartTravelsToTheCurrentAddress)
{
    // Set by hand to a map other than the one in the address, so that landing in TestMap2 shows
    // that restart ignores the name before the question mark.
    Engine->CurrentURL = FURL(nullptr, "TestMap2?Name=Ann", TRAVEL_Absolute);
    EXPECT_TRUE(Browse("TestMap?restart"));
    EXPECT_EQ(LevelName(), "TestMap2");
    EXPECT_TRUE(Engine->CurrentURL.HasOption("Name=Ann"));
}

TEST_F(BrowseTest, ASavedGameBringsItsHubLevelsBack)
{
    SaveHubFiles();
    // Slot 2: a level saved at depth 0.
    LoadHubLevel("TestMap");
    ASSERT_NE(LoadOrFail("TestMap2?push"), nullptr);
    // A pushed hub file serves as the saved game: Game0.osa is renamed to the name that slot 2 is
    // read from.
    fs::rename(fs::path(ScratchRoot()) / "Save/Game0.osa", fs::path(ScratchRoot()) / "Save/Save2.osa");
    // Slot 5: a level saved at depth 2, with its two hub files.
    LoadHubLevel("TestMap2");
    // Raising the depth by hand makes the push write Game2.osa and stores depth 2 inside it,
    // without needing two real pushes.
    Engine->GLevel->GetLevelInfo()->HubStackDepth = 2;
    ASSERT_NE(LoadOrFail("TestMap?push"), nullptr);
    fs::rename(fs::path(ScratchRoot()) / "Save/Game2.osa", fs::path(ScratchRoot()) / "Save/Save5.osa");
    // Hub files of a slot carry the slot number and then the hub index, so 50 and 51 are hubs 0
    // and 1 of slot 5. Plain text will do, since the load copies them without opening them as
    // levels.
    WriteText("Save/Save50.osa", "hub 0");
    WriteText("Save/Save51.osa", "hub 1");

    // Depth 0: nothing copied; the live hub files go up to the first gap.
    for (const char* Name : {"Save/Game0.osa", "Save/Game1.osa", "Save/Game3.osa"})
        WriteText(Name, "live");
    // An address unrelated to the saved level, so the check on CurrentURL below can tell that the
    // load replaced it.
    Engine->CurrentURL = FURL(nullptr, "Elsewhere", TRAVEL_Absolute);
    EXPECT_TRUE(Browse("TestMap?load=2"));
    EXPECT_EQ(Engine->GLevel->GetLevelInfo()->HubStackDepth, 0);
    EXPECT_FALSE(Exists("Save/Game0.osa"));
    EXPECT_FALSE(Exists("Save/Game1.osa"));
    // Game2.osa was missing, since it had been renamed for slot 5, so the deletion ran through 0
    // and 1 and stopped there.
    EXPECT_TRUE(Exists("Save/Game3.osa"));
    // The address the saved level was loaded from.
    EXPECT_EQ(Engine->CurrentURL.Map, FString("TestMap"));

    // Depth 2: the slot's hub files become the live ones; the next goes.
    WriteText("Save/Game2.osa", "live");
    // Upper case on purpose: the option is recognised in either case.
    EXPECT_TRUE(Browse("TestMap?LOAD=5"));
    EXPECT_EQ(Engine->GLevel->GetLevelInfo()->HubStackDepth, 2);
    EXPECT_EQ(ReadText("Save/Game0.osa"), "hub 0");
    EXPECT_EQ(ReadText("Save/Game1.osa"), "hub 1");
    // The saved depth is 2, so hubs 0 and 1 are copied over the live files and Game2.osa, the
    // first one past them, is deleted.
    EXPECT_FALSE(Exists("Save/Game2.osa"));
    EXPECT_EQ(Engine->CurrentURL.Map, FString("TestMap2"));

    // Slots without a file or past 9 load nothing.
    ULevel* Level = Engine->GLevel;
    // Slot 7 has no file, 11 is above the range and -1 below it. All three fail with an empty
    // error and leave the level alone.
    for (const char* Address : {"TestMap?load=7", "TestMap?load=11", "TestMap?load=-1"})
    {
        EXPECT_FALSE(Browse(Address)) << Address;
        EXPECT_EQ(Error, FString("")) << Address;
        EXPECT_EQ(Engine->GLevel, Level) << Address;
    }
}

TEST_F(BrowseTest, RemoteAndExternalAddresses)
{
    ASSERT_NE(LoadOrFail("TestMap"), nullptr);
    ULevel* Level = Engine->GLevel;
    const UBOOL WasClient = GIsClient;

    // For a client a remote address counts as accepted, yet the level does not change. With the
    // flag off the same address is refused with a reason.
    GIsClient = 1;
    EXPECT_TRUE(Browse("//1.2.3.4/Map"));
    EXPECT_EQ(Engine->GLevel, Level);
    GIsClient = 0;
    EXPECT_FALSE(Browse("//1.2.3.4/Map"));
    EXPECT_EQ(Error, FString("Servers can't open network URLs"));
    GIsClient = WasClient;

    // Another protocol: out of full screen, and to the launcher (nothing).
    EXPECT_FALSE(Browse("other://1.2.3.4/Map"));
    AddClient();
    // The same address once more, now with a viewport to receive the command. The call before it
    // shows that a missing client is tolerated.
    EXPECT_FALSE(Browse("other://1.2.3.4/Map"));
    EXPECT_EQ(Viewport->Calls, std::vector<std::string>{"ENDFULLSCREEN"});
    EXPECT_EQ(Engine->GLevel, Level);
}

namespace
{
// The restart block's payload read back: the address and the options.
void ReadPayload(FURL& URL, UKvGameOptions& Options)
{
    // Reads in the order in which the payload was written, the address and then the options. AtEnd
    // confirms that nothing is left over, which would point to a mismatch between writing and
    // reading.
    TArray<BYTE> Bytes;
    LoadRestartInfo(&Bytes);
    FBufferReader Reader(Bytes);
    SerializeTravelPayload(Reader, URL, &Options);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_TRUE(Reader.AtEnd());
}

// The travel globals a request writes, kept and put back.
struct FTravelGlobals
{
    // The values are copied when the object is made, so it has to be declared before the test
    // changes them. The destructor also runs when an ASSERT leaves the test early.
    UBOOL Host = PSX2Host, NoSound = GNoSound, Linear = GLinearLoad, Menu = GSplitScreenMenu;
    UKvGameOptions* Options = GGameOptions;
    ~FTravelGlobals()
    {
        PSX2Host = Host;
        GNoSound = NoSound;
        GLinearLoad = Linear;
        GSplitScreenMenu = Menu;
        GGameOptions = Options;
        // The request flags and the command line are cleared instead of restored, so the next test
        // starts with no travel pending.
        g_bRequestedTravel = 0;
        GWantLoadItems = 0;
        GCmdLine[0] = 0;
    }
};
} // namespace

TEST_F(BrowseTest, TravelRequestsNameTheDestinationAndWriteTheBlock)
{
    FTravelGlobals Kept;
    // The buffer is allocated once and kept for the tests that follow; a request writes its
    // restart block there.
    if (!g_dwIOPRestartBuf)
        g_dwIOPRestartBuf = sceSifAllocIopHeap(RESTART_BLOCK_SIZE);
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    PSX2Host = GNoSound = GLinearLoad = 0;

    // With Listen the destination is the map in lower case plus "?listen", and the host is
    // ignored. Without it a host replaces the map: Mission on h gives "h". The split-screen menu
    // flag is cleared in one case, the plain menu map without Listen or host.
    const struct
    {
        const char* Map;
        const char* Host;
        const char* Option;
        const char* Destination;
        UBOOL MenuAfter;
    } Cases[] = {
        {"Mission", "h", "Listen", "mission?listen", 1},
        {"Mission", "h", nullptr, "h", 1},
        {"MENU", "", nullptr, "menu", 0},
        {"menu", "", "Listen", "menu?listen", 1},
    };
    for (const auto& Case : Cases)
    {
        FURL URL;
        URL.Map = Case.Map;
        URL.Host = Case.Host;
        if (Case.Option)
            URL.AddOption(Case.Option);
        // Raised again for each case, because the plain menu case clears it and the next one
        // expects it to be set.
        GSplitScreenMenu = 1;
        g_bRequestedTravel = 0;
        EXPECT_TRUE(RequestTravel(URL, nullptr)) << Case.Destination;
        EXPECT_TRUE(TravelRequested());
        // The spaces belong to the format. Switches that are off leave their separators behind:
        // three spaces where -host and -nosound would stand, and two where -ll would.
        EXPECT_EQ(std::string(GCmdLine), std::string("-map=") + Case.Destination +
                                             "   -loadgvs  INI=psx2game.ini USERINI=psx2user.ini");
        EXPECT_EQ(GSplitScreenMenu, Case.MenuAfter) << Case.Destination;
    }

    // All three switches; the block holds the address, then the options.
    PSX2Host = GNoSound = GLinearLoad = 1;
    // Values picked to differ from a fresh options object, so finding them after the read shows
    // that they came through the block.
    GGameOptions->m_aPlayerSetup[1] = "Kit";
    GGameOptions->m_byLookUpSensitivity = 7;
    FURL URL(nullptr, "Mission?Name=Ann#Door", TRAVEL_Absolute);
    ASSERT_TRUE(RequestTravel(URL, nullptr));
    EXPECT_STREQ(GCmdLine, "-map=mission -host -nosound -loadgvs -ll INI=psx2game.ini USERINI=psx2user.ini");
    // Starts out as another address, so the match with URL cannot be left over from its
    // construction.
    FURL Back(nullptr, "Other", TRAVEL_Absolute);
    UKvGameOptions* Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    ReadPayload(Back, *Options);
    EXPECT_EQ(Back.String(), URL.String());
    EXPECT_EQ(Back.Portal, FString("Door"));
    EXPECT_EQ(Options->m_aPlayerSetup[1], FString("Kit"));
    EXPECT_EQ(Options->m_byLookUpSensitivity, 7);
}

TEST_F(BrowseTest, ATravelTheRestartCannotCarryIsRefused)
{
    FTravelGlobals Kept;
    if (!g_dwIOPRestartBuf)
        g_dwIOPRestartBuf = sceSifAllocIopHeap(RESTART_BLOCK_SIZE);
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    // A marker: a refused request has to leave the command line as it found it.
    appStrncpy(GCmdLine, "before", COMMAND_LINE_SIZE);
    // Lowers both flags and then checks that a refusal leaves no trace: no travel requested, no
    // items wanted and the command line untouched. The checks must therefore be made before
    // anything is written.
    auto Refused = [&](FURL& URL, const char* What) {
        g_bRequestedTravel = 0;
        GWantLoadItems = 0;
        EXPECT_FALSE(RequestTravel(URL, nullptr)) << What;
        EXPECT_FALSE(TravelRequested()) << What;
        EXPECT_FALSE(GWantLoadItems) << What;
        EXPECT_STREQ(GCmdLine, "before") << What;
    };
    // The map name becomes part of a command line whose switches are parted by spaces. A space or
    // tab would split it and a leading dash would look like a switch; a name of 256 characters and
    // an empty one are refused too.
    for (const std::string& Map : {std::string("two words"), std::string("tab\tbed"), std::string("-nosound"),
                                   std::string(256, 'm'), std::string()})
    {
        FURL URL;
        URL.Map = Map.c_str();
        Refused(URL, Map.c_str());
    }

    // A payload one byte over the block; one that fills it goes.
    FURL URL(nullptr, "Mission", TRAVEL_Absolute);
    // Measures the payload with an empty server name. What remains up to the limit is the room
    // that name can fill.
    FBufferArchive Empty;
    SerializeTravelPayload(Empty, URL, GGameOptions);
    // The text's length takes three bytes at this size.
    const INT Room = RESTART_PAYLOAD_MAX - Empty.Bytes.Num();
    // An empty name costs one byte, its length. A long one costs three length bytes, its
    // characters and a terminating null, so n characters add n + 3 bytes. Room - 2 therefore adds
    // Room + 1, one too many, and Room - 3 adds exactly Room.
    GGameOptions->m_szServerName = std::string(Room - 2, 'x').c_str();
    FBufferArchive Full;
    SerializeTravelPayload(Full, URL, GGameOptions);
    ASSERT_EQ(Full.Bytes.Num(), RESTART_PAYLOAD_MAX + 1);
    Refused(URL, "16,377 bytes");
    GGameOptions->m_szServerName = std::string(Room - 3, 'x').c_str();
    EXPECT_TRUE(RequestTravel(URL, nullptr));

    // 65 map names of 255 characters: 16,770 bytes of strings alone.
    GGameOptions->m_szServerName = "";
    // Each name takes 255 characters, a terminating null and two length bytes, 258 in all, and 65
    // of them make 16,770. The limit is 16,376, so the total is too large although no single
    // string is.
    for (INT i = 0; i < 65; i++)
        (i < 32 ? GGameOptions->m_aAdvMapList[i] : GGameOptions->m_aCoopMapList[i - 32]) =
            std::string(255, (char)('a' + i % 26)).c_str();
    // The successful request just above rewrote the command line, so the marker has to be set
    // again before the next refusal.
    appStrncpy(GCmdLine, "before", COMMAND_LINE_SIZE);
    Refused(URL, "65 long strings");
}

TEST_F(BrowseTest, OpenAndStartWithAViewportSetItsPendingTravel)
{
    // Shared between tests and therefore made once. Adding it to the root set keeps it alive when
    // a level change collects garbage.
    if (!GKvMissionDescription)
    {
        GKvMissionDescription = ConstructObject<UKvMissionDescription>(UKvMissionDescription::StaticClass());
        GKvMissionDescription->AddToRoot();
    }
    AddClient();
    LoadEntry();
    GEvents.clear();
    // With a viewport the command stores the address for later and returns as handled. The level
    // check further down confirms that the travel itself has not happened.
    EXPECT_TRUE(Engine->Exec("OPEN TestMap.vqm?Name=Ann", *GLog));
    EXPECT_EQ(Viewport->PendingTravelURL, FString("TestMap.vqm?Name=Ann"));
    EXPECT_EQ(Viewport->PendingTravelType, (INT)TRAVEL_Partial);
    EXPECT_FALSE(Viewport->bPendingTravelItems);
    // The command initialises two objects, and the first is given the map's own settings file:
    // TestMap.vqm loses its extension and becomes TestMap_a.INI.
    EXPECT_EQ(EventsWith(".Init(").size(), 2u);
    EXPECT_NE(EventsWith(".Init(").at(0).find(",TestMap_a.INI)"), std::string::npos);
    EXPECT_EQ(Engine->GLevel, Engine->GEntry) << "nothing loads yet";

    // "reloadmap" on the entry level starts its map again.
    EXPECT_TRUE(Engine->Exec("reloadmap", *GLog));
    EXPECT_EQ(Viewport->PendingTravelURL, FString("Entry"));
    EXPECT_EQ(Viewport->PendingTravelType, (INT)TRAVEL_Absolute);

    EXPECT_TRUE(Engine->Exec("STARTMINIMIZED TestMap2", *GLog));
    EXPECT_EQ(Viewport->PendingTravelURL, FString("TestMap2"));
    EXPECT_TRUE(Engine->Exec("MAXIMIZEAPP", *GLog));
    EXPECT_TRUE(Engine->Exec("MINIMIZEAPP", *GLog));
    // The first Minimize comes from STARTMINIMIZED itself; the other two calls answer MAXIMIZEAPP
    // and MINIMIZEAPP in turn.
    EXPECT_EQ(Viewport->Calls, (std::vector<std::string>{"Minimize", "Maximize", "Minimize"}));
}

TEST_F(BrowseTest, WithoutAViewportTravelCommandsBrowseOrWait)
{
    FStringOutputDevice Reply;
    // A failed browse with a reason is replied.
    EXPECT_TRUE(Engine->Exec("OPEN /Mission", Reply));
    // Exec still returns true: the command was handled even though the browse failed, and the
    // reason reaches the caller through the output device.
    EXPECT_EQ(Reply, FString("Open failed: Invalid URL: ") + *FURL(nullptr, "/Mission", TRAVEL_Absolute).String());
    Reply = "";
    EXPECT_TRUE(Engine->Exec("STARTMINIMIZED /Mission", Reply));
    EXPECT_EQ(Reply, FString("Start failed: Invalid URL: ") + *FURL(nullptr, "/Mission", TRAVEL_Absolute).String());
    // No level: START and reloadmap do nothing, and are handled.
    EXPECT_TRUE(Engine->Exec("START TestMap", Reply));
    EXPECT_TRUE(Engine->Exec("reloadmap", Reply));
    EXPECT_EQ(Engine->GLevel, nullptr);

    // With no viewport to hold a pending address, OPEN browses at once and the level is there when
    // the call returns.
    EXPECT_TRUE(Engine->Exec("OPEN TestMap", Reply));
    ULevel* Level = Engine->GLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_TRUE(Engine->Exec("START x", Reply));
    // START leaves the address on the level as its next travel instead of loading it, so even the
    // meaningless "x" is accepted here.
    EXPECT_EQ(Level->GetLevelInfo()->NextTravelURL, FString("x"));
    EXPECT_EQ(Engine->GLevel, Level);
}

TEST_F(BrowseTest, QuickSavesExitAndTheCommandChain)
{
    const struct
    {
        // The number after the command picks the file: "SAVEGAME 3" gives quicksave3.vqs. A
        // missing number, or text such as "x", falls back to 0.
        const char* Command;
        const char* File;
        UBOOL Save;
    } Cases[] = {{"SAVEGAME 3", "quicksave3.vqs", 1}, {"LOADGAME", "quicksave0.vqs", 0}, {"savegame x", "quicksave0.vqs", 1}};
    for (const auto& Case : Cases)
    {
        // All three flags are lowered first, so the checks see what this command raised and
        // nothing from the case before.
        Engine->bPendingSave = Engine->bPendingLoad = Engine->bDelaySaveLoad = 0;
        EXPECT_TRUE(Engine->Exec(Case.Command, *GLog)) << Case.Command;
        EXPECT_EQ(Engine->SaveGameName, FString(Case.File)) << Case.Command;
        EXPECT_EQ(Engine->bPendingSave, Case.Save) << Case.Command;
        EXPECT_EQ(Engine->bPendingLoad, !Case.Save) << Case.Command;
        EXPECT_TRUE(Engine->bDelaySaveLoad) << Case.Command;
    }

    FStringOutputDevice Reply;
    EXPECT_TRUE(Engine->Exec("EXIT now", Reply));
    EXPECT_EQ(Reply, FString("Closing by request"));
    EXPECT_TRUE(GIsRequestingExit);
    // A global that outlives the test, so it is lowered again at once.
    GIsRequestingExit = 0;
    EXPECT_FALSE(Engine->Exec("SERVER x", Reply));

    // A command the level takes goes no further; others reach the engine
    // base ("STAT FPS").
    ASSERT_NE(LoadOrFail("CommandMap"), nullptr);
    EXPECT_TRUE(Engine->Exec("LEVELCMD", Reply));
    // Static, so it applies to the loaded level without a pointer to it, and it has to be reset by
    // hand below. While it is set the level takes "STAT FPS" itself, and the frame rate flag stays
    // down.
    UCommandLevel::bTakeAll = 1;
    EXPECT_TRUE(Engine->Exec("STAT FPS", Reply));
    EXPECT_FALSE(Engine->bShowFrameRate);
    UCommandLevel::bTakeAll = 0;
    EXPECT_TRUE(Engine->Exec("STAT FPS", Reply));
    EXPECT_TRUE(Engine->bShowFrameRate);
}
