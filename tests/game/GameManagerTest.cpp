// The game manager: its creation and initialisation, the base menu, the
// profiles, the controller schemes and its numbered natives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FConfigCacheIni.h"
#include "core/XnFile.h"
#include "engine/XnInteractionMaster.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "script/XnNative.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/game/CampaignFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
// A manager recording what its natives forward.
class UNativeTestManager : public UKvGameManager
{
    DECLARE_CLASS(UNativeTestManager, UKvGameManager, 0, CampaignTest)
public:
    // One line for each forwarded call, with its arguments, in call order.
    std::vector<std::string> Calls;
    UNativeTestManager() {}
    using UKvGameManager::PlayerJoined;
    void NewServerState(EServerState Old, EServerState New) override
    {
        Calls.push_back("NewServerState " + std::to_string(Old) + " " + std::to_string(New));
    }
    void SetDisplayCountdown(INT bDisplay) override
    {
        Calls.push_back("SetDisplayCountdown " + std::to_string(bDisplay));
    }
    void EndMissonReached() override { Calls.push_back("EndMissonReached"); }
    void PlayerJoined(const FString& A, const FString& B, const FString& C, INT D, INT E) override
    {
        Calls.push_back(std::string("PlayerJoined ") + *A + " " + *B + " " + *C + " " + std::to_string(D) + " " +
                        std::to_string(E));
    }
    UBOOL IsPlayerInFriendsList(const FString& Name) override { return Name == FString("Friend"); }
    FString GetLocalPlayerName() const override { return FString("Local"); }
};
IMPLEMENT_CLASS(UNativeTestManager)

// Runs a native on Self with the arguments A holds; checks it read them all
// and stepped over the end of the list.
template <class R>
R RunNative(UObject* Self, void (UKvAbstractGameManager::*Exec)(FFrame&, void*), FScriptAssembler& A, R Result = R())
{
    // Appends to the caller's assembler, so each one serves for a single run. The EX_Nothing after
    // the end token is a guard byte that the native must leave unread.
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(Self);
    Stack.Code = A.Code.data();
    (((UKvAbstractGameManager*)Self)->*Exec)(Stack, &Result);
    // A native that reads too few arguments stops before the guard byte, and one that reads too
    // many runs past it.
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    return Result;
}

FScriptAssembler& Str(FScriptAssembler& A, const char* S)
{
    // Returning the assembler lets calls nest; the innermost call writes its string first.
    return A.Token(EX_StringConst).Str(S);
}

// Adds the lines of a section of a file (repeated keys kept, in order).
void WriteSection(const char* File, const char* Section, const std::vector<std::pair<const char*, const char*>>& Lines)
{
    // The pointer is used without a null check, so this call has to make the section when it does
    // not exist yet.
    FConfigSection* Sec = GConfig->GetSectionPrivate(Section, 1, 0, File);
    // Add keeps repeated keys, so lines left by an earlier test would otherwise stay beside the
    // new ones.
    Sec->Empty();
    for (const auto& Line : Lines)
        Sec->Add(Line.first, FString(Line.second));
}

// Analog schemes 1 to 3, button schemes 1, 2 and 5; button scheme 1 binds
// Joy1 twice.
void WriteControllerConfig()
{
    // The gap before ButtonConfig5 tells a count that stops at the first absent section from one
    // that takes them all: the tests expect 2 button schemes, not 3.
    const char* File = "controllerconfig.ini";
    WriteSection(File, "AnalogConfig1", {{"JoyX", "aStrafe"}});
    WriteSection(File, "AnalogConfig2", {{"JoyX", "aTurn"}, {"JoyU", "aStrafe"}});
    WriteSection(File, "AnalogConfig3", {{"JoyV", "aLookUp"}});
    WriteSection(File, "ButtonConfig1", {{"Joy1", "Fire"}, {"Joy2", "Crouch"}, {"Joy1", "Reload"}});
    WriteSection(File, "ButtonConfig2", {{"Joy2", "Fire"}});
    WriteSection(File, "ButtonConfig5", {{"Joy5", "Use"}});
}

UCampaignTestViewport* ViewportOf(UClient* Client)
{
    // An unchecked cast: it holds only for a client whose first viewport is a
    // UCampaignTestViewport.
    return (UCampaignTestViewport*)Client->Viewports(0);
}
UCampaignTestInput* InputOf(UClient* Client)
{
    return (UCampaignTestInput*)ViewportOf(Client)->Input;
}
} // namespace

class GameManagerTest : public CampaignTest
{
};

TEST_F(GameManagerTest, IsCreatedOnceAndInitialised)
{
    // Both option objects must exist before the manager is made, because its initialisation stores
    // the map list in the server options and applies the game options.
    GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    KvGameCreateGameManager();
    UKvGameManager* First = GGameManager;
    ASSERT_TRUE(First);
    EXPECT_EQ(First->GetClass(), UKvGameManager::StaticClass());
    EXPECT_STREQ(First->GetClass()->GetOuter()->GetName(), "KvGame");
    EXPECT_TRUE(GServerOptions->MapList && GServerOptions->MapList->IsA(AKvMapList::StaticClass()));
    EXPECT_EQ(Engine->Commands.size(), 1u);
    // The second call must neither replace the manager nor initialise it again. The command count
    // is the witness: applying the options once more would send another command and make it 2.
    KvGameCreateGameManager();
    EXPECT_EQ(GGameManager, First);
    EXPECT_EQ(Engine->Commands.size(), 1u);
}

TEST_F(GameManagerTest, InitCountsSchemesMakesTheMapListAndAppliesTheProfileDefaults)
{
    WriteProfileDefaults();
    WriteControllerConfig();
    g_pmapPlayerELOs = new TMap<FString, stELOs>;
    // An entry from before, so that the empty map checked below proves Init discards old ratings
    // instead of keeping a map that is already there.
    g_pmapPlayerELOs->Set(FString("Old"), stELOs{1, 2, 3});
    GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    GGameOptions = ConstructObject<UProfileTestOptions>(UProfileTestOptions::StaticClass());
    Engine->Audio = Audio;
    UProfileTestManager* Manager = ConstructObject<UProfileTestManager>(UProfileTestManager::StaticClass());
    // With every one of these bits set, the check below shows both that the network bit is cleared
    // and that the other seven are left alone.
    Manager->m_bfManagerFlags = 0xFF;
    Manager->Init();

    ASSERT_TRUE(g_pmapPlayerELOs);
    EXPECT_EQ(g_pmapPlayerELOs->Num(), 0);
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 8);
    EXPECT_EQ(Manager->m_byNumAnalogSchemes, 3);
    EXPECT_EQ(Manager->m_byNumButtonSchemes, 2);
    AKvMapList* MapList = GServerOptions->MapList;
    ASSERT_TRUE(MapList && MapList->IsA(AKvMapList::StaticClass()));
    EXPECT_EQ(MapList->GetOuter(), UObject::GetTransientPackage());
    EXPECT_EQ(Manager->m_bfManagerFlags, 0xFF & ~MANAGERFLAG_NetworkDisconnected);
    // The profile defaults, then the options applied from them.
    EXPECT_EQ(GGameOptions->m_byMusicVolume, 7);
    EXPECT_EQ(GGameOptions->m_szServerName, FString("Profile server"));
    ASSERT_EQ(Manager->m_aCampaignMissions.Num(), 2);
    EXPECT_EQ(Manager->m_aCampaignMissions(1), FString("M2"));
    // Four lies past the three analog schemes counted above: the profile's number is taken as it
    // is, not limited to the count.
    EXPECT_EQ(Manager->m_byAnalogScheme, 4);
    // The gamma option is sent as a fifth of its value, so 2.000000 comes from an option of 10. A
    // single entry also shows that the options are applied only once.
    EXPECT_EQ(Engine->Commands, std::vector<std::string>{"GAMMA 2.000000"});
    // Index 1 is the second audio call, the music volume: option 7 times 10 gives 70.
    EXPECT_EQ(Audio->Calls[1], (std::pair<INT, INT>{5, 70}));

    // A map list the server options hold already stays.
    Manager->Init();
    EXPECT_EQ(GServerOptions->MapList, MapList);
}

TEST_F(GameManagerTest, TheBaseMenuFollowsTheDedicatedClientAndEveryLink)
{
    UKvGameManager* Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    UKvZolvaInteraction* InGame = ConstructObject<UKvZolvaInteraction>(UKvZolvaInteraction::StaticClass());
    // Held as the base type, like the in-game menu, so only the object's class can tell
    // IsInMainMenu that this is the front end.
    UKvZolvaInteraction* Main = ConstructObject<UKvZolvaInteractionMain>(UKvZolvaInteractionMain::StaticClass());
    UNullClient* WithMain = NewClient(Main);
    UNullClient* WithInGame = NewClient(InGame);
    UNullClient* NoMenu = NewClient(nullptr);
    UNullClient* NoMaster = NewClient(nullptr);
    NoMaster->InteractionMaster = nullptr;
    // In the last case the dedicated client has no master while the ordinary one has a menu, and
    // the answer is still null: the client is chosen first, and a broken link further on does not
    // fall back to the other one.
    const struct
    {
        const char* What;
        UClient* Client;
        UClient* Dedicated;
        UKvZolvaInteraction* Menu;
    } Cases[] = {
        {"no client", nullptr, nullptr, nullptr},
        {"no master", NoMaster, nullptr, nullptr},
        {"no menu", NoMenu, nullptr, nullptr},
        {"in-game menus", WithInGame, nullptr, InGame},
        {"front end", WithMain, nullptr, Main},
        {"dedicated first", WithInGame, WithMain, Main},
        {"dedicated without master", WithMain, NoMaster, nullptr},
    };
    for (const auto& Case : Cases)
    {
        Engine->Client = Case.Client;
        Engine->DedicatedClient = Case.Dedicated;
        EXPECT_EQ(Manager->GetBaseMenu(), Case.Menu) << Case.What;
        // Main is never null, so the cases without a menu expect false here.
        EXPECT_EQ(Manager->IsInMainMenu(), Case.Menu == Main) << Case.What;
    }
    // The engine is the first link of the chain, so without it the answer has to be null and
    // nothing may be followed.
    g_pEngine = nullptr;
    EXPECT_EQ(Manager->GetBaseMenu(), nullptr);
    EXPECT_FALSE(Manager->IsInMainMenu());
    // The abstract manager answers no menu at all.
    g_pEngine = Engine;
    UKvAbstractGameManager* Abstract =
        ConstructObject<UKvAbstractGameManager>(UKvAbstractGameManager::StaticClass());
    EXPECT_EQ(Abstract->GetBaseMenu(), nullptr);
    EXPECT_FALSE(Abstract->IsInMainMenu());
}

TEST_F(GameManagerTest, ProfilesLoadTheDefaultsOnlyWhenMadeAndListOneUser)
{
    WriteProfileDefaults();
    GGameOptions = ConstructObject<UProfileTestOptions>(UProfileTestOptions::StaticClass());
    UProfileTestManager* Manager = ConstructObject<UProfileTestManager>(UProfileTestManager::StaticClass());
    Manager->InitProfiles();
    EXPECT_EQ(Manager->GetCurrentProfile(), FString("DEMO USER"));
    EXPECT_EQ(GGameOptions->m_byMusicVolume, 7);

    // Made: the defaults of both, then the name; bit 1 cleared, no other.
    GGameOptions->m_byMusicVolume = 1;
    // Together with the music volume of 1 this moves both objects off their defaults, so a reload
    // shows as 7 and as 2 missions.
    Manager->m_aCampaignMissions.Empty();
    Manager->m_bfManagerFlags = 0xFF;
    EXPECT_TRUE(Manager->CreateProfile(FString("A")));
    EXPECT_EQ(Manager->GetCurrentProfile(), FString("A"));
    EXPECT_EQ(GGameOptions->m_byMusicVolume, 7);
    EXPECT_EQ(Manager->m_aCampaignMissions.Num(), 2);
    EXPECT_EQ(Manager->m_bfManagerFlags, 0xFF & ~MANAGERFLAG_Profile);
    // The argument is the very field that receives the name, so this covers assigning the string
    // to itself: the name must survive it.
    EXPECT_TRUE(Manager->CreateProfile(Manager->m_szCurrentProfile));
    EXPECT_EQ(Manager->GetCurrentProfile(), FString("A"));

    // Changed: the name and the bit only.
    GGameOptions->m_byMusicVolume = 1;
    Manager->m_bfManagerFlags = 0xFF;
    Manager->ChangeProfile(FString("B"));
    EXPECT_EQ(Manager->GetCurrentProfile(), FString("B"));
    // Still 1, where CreateProfile would have loaded the default of 7 again.
    EXPECT_EQ(GGameOptions->m_byMusicVolume, 1);
    EXPECT_EQ(Manager->m_bfManagerFlags, 0xFF & ~MANAGERFLAG_Profile);

    TArray<FString> List;
    // An entry already in the list shows that GetProfileList appends: X plus one entry from each
    // of two calls makes 3. It neither empties the list nor looks for duplicates.
    List.AddItem(FString("X"));
    Manager->GetProfileList(List);
    Manager->GetProfileList(List);
    ASSERT_EQ(List.Num(), 3);
    EXPECT_EQ(List(1), FString("PC USER"));
    EXPECT_EQ(List(2), FString("PC USER"));
    EXPECT_TRUE(Manager->IsProfileValid(FString("Nobody")));
    // B is the current profile. Deleting it reports success yet leaves the current name as it was,
    // which the last check confirms.
    EXPECT_TRUE(Manager->DeleteProfile(FString("B")));
    EXPECT_TRUE(Manager->SaveCurrentProfile());
    EXPECT_EQ(Manager->GetCurrentProfile(), FString("B"));
}

TEST_F(GameManagerTest, ControllerSchemesAreCountedAppliedInFileOrderAndNamed)
{
    WriteControllerConfig();
    UKvGameManager* Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    Manager->InitializeControllerSchemes();
    EXPECT_EQ(Manager->m_byNumAnalogSchemes, 3);
    EXPECT_EQ(Manager->m_byNumButtonSchemes, 2);

    UNullClient* Client = NewClient(nullptr);
    Engine->Client = Client;
    // A number that is not loaded below, so the 0 checked afterwards must have come from the call.
    Manager->m_byButtonScheme = 3;
    // Scheme numbers start at 0 and section names at 1, so 0 reads ButtonConfig1. The second
    // argument selects button lines with 0 and analog lines with 1.
    Manager->LoadControllerScheme(0, 0, 7);
    EXPECT_EQ(Manager->m_byButtonScheme, 0);
    // Both Joy1 lines have to arrive, in file order. Going by distinct key would lose one of them
    // and change which binding comes last.
    EXPECT_EQ(InputOf(Client)->Keys, (std::vector<std::string>{"Joy1 Fire", "Joy2 Crouch", "Joy1 Reload"}));

    // No section: nothing changes; a section past the count applies.
    Manager->LoadControllerScheme(5, 0, 0);
    // Scheme 5 would be ButtonConfig6, which was not written, so the stored number stays 0 and the
    // three keys stay as they were.
    EXPECT_EQ(Manager->m_byButtonScheme, 0);
    EXPECT_EQ(InputOf(Client)->Keys.size(), 3u);
    // Scheme 4 is ButtonConfig5, although only 2 button schemes were counted: loading depends on
    // the section being there, not on the count.
    Manager->LoadControllerScheme(4, 0, 0);
    EXPECT_EQ(Manager->m_byButtonScheme, 4);
    EXPECT_EQ(InputOf(Client)->Keys.back(), "Joy5 Use");

    // Analog lines go to the viewport, which binds nothing.
    InputOf(Client)->Keys.clear();
    // With the second argument 1, scheme 1 reads AnalogConfig2 and sets the analog number; the
    // button number is a separate field.
    Manager->LoadControllerScheme(1, 1, 0);
    EXPECT_EQ(Manager->m_byAnalogScheme, 1);
    EXPECT_EQ(ViewportOf(Client)->AnalogKeys, (std::vector<std::string>{"JoyX=aTurn", "JoyU=aStrafe"}));
    EXPECT_TRUE(InputOf(Client)->Keys.empty());

    // Without a client the dedicated one's viewport takes them.
    Engine->Client = nullptr;
    Engine->DedicatedClient = Client;
    Manager->LoadControllerScheme(1, 0, 0);
    // The keys were cleared before the analog load, which added none, so this one line comes from
    // the dedicated client's load alone.
    EXPECT_EQ(InputOf(Client)->Keys, std::vector<std::string>{"Joy2 Fire"});

    // The names: section "ControllerScheme" of "KvMenu", scheme + 1.
    EXPECT_NE(std::string(*Manager->GetControllerSchemeLocName(1, 1)).find("KvMenu.ControllerScheme.AnalogConfig2"),
              std::string::npos);
    // Searched for instead of compared whole, so text around the key path does not matter. Scheme
    // 1 with 0 for buttons gives ButtonConfig2.
    EXPECT_NE(std::string(*Manager->GetControllerSchemeLocName(1, 0)).find("KvMenu.ControllerScheme.ButtonConfig2"),
              std::string::npos);
}

TEST_F(GameManagerTest, NumberedNativesReadTheirArgumentsAndForward)
{
    // Registered by the game with its own natives, the mission texts and
    // lists among them.
    using M = UKvAbstractGameManager;
    // Taken into variables because the comma between the template arguments would split the
    // arguments of EXPECT_EQ. The last two checks use extra parentheses for the same reason.
    const Native NewServerState = &NativeThunk<M, &M::execNewServerState>;
    const Native EndMissionReached = &NativeThunk<M, &M::execEndMissionReached>;
    const Native SubmitStats = &NativeThunk<M, &M::execLiveStats_SubmitLocalPlayerStats>;
    // Compiled script calls a numbered native by its index in GNatives, so a thunk under another
    // number would make scripts run the wrong function.
    EXPECT_EQ(GNatives[2892], NewServerState);
    EXPECT_EQ(GNatives[2894], EndMissionReached);
    EXPECT_EQ(GNatives[2910], SubmitStats);
    EXPECT_EQ(GNatives[2897], (&NativeThunk<M, &M::execGetLocalizedMissionName>));
    EXPECT_EQ(GNatives[2903], (&NativeThunk<M, &M::execGetAvailableMissions>));

    UNativeTestManager* Manager = ConstructObject<UNativeTestManager>(UNativeTestManager::StaticClass());
    {
        FScriptAssembler A;
        // Two different values, so swapped old and new states would show in the recorded line.
        A.Token(EX_ByteConst).Byte(2).Token(EX_ByteConst).Byte(5);
        RunNative<INT>(Manager, &UKvAbstractGameManager::execNewServerState, A);
    }
    {
        FScriptAssembler A;
        A.IntConst(1);
        RunNative<INT>(Manager, &UKvAbstractGameManager::execSetDisplayCountdown, A);
    }
    {
        FScriptAssembler A;
        RunNative<INT>(Manager, &UKvAbstractGameManager::execEndMissionReached, A);
    }
    {
        FScriptAssembler A;
        // Written from the inside out: Ann, B, C, then 3 and 4, the order in which the native
        // reads them.
        Str(Str(Str(A, "Ann"), "B"), "C").IntConst(3).IntConst(4);
        RunNative<INT>(Manager, &UKvAbstractGameManager::execPlayerJoined, A);
    }
    // Compared as a whole list, so each of the four natives must have forwarded exactly once and
    // in this order.
    EXPECT_EQ(Manager->Calls, (std::vector<std::string>{"NewServerState 2 5", "SetDisplayCountdown 1",
                                                        "EndMissonReached", "PlayerJoined Ann B C 3 4"}));
    {
        FScriptAssembler A;
        Str(A, "Friend");
        EXPECT_TRUE(RunNative<UBOOL>(Manager, &UKvAbstractGameManager::execIsPlayerInFriendsList, A));
    }
    {
        FScriptAssembler A;
        // The result slot is a default-constructed FString, so the native assigns to a live string
        // and not to raw memory.
        EXPECT_EQ(RunNative<FString>(Manager, &UKvAbstractGameManager::execGetLocalPlayerName, A), FString("Local"));
    }
    // The reporting natives only read their parameters.
    {
        FScriptAssembler A;
        // Eight integers, as many as the native reads. Nothing is forwarded, so the check is the
        // one in RunNative on where the code pointer stops.
        for (INT i = 0; i < 8; i++)
            A.IntConst(i);
        RunNative<INT>(Manager, &UKvAbstractGameManager::execLiveStats_SubmitLocalPlayerStats, A);
    }
    {
        FScriptAssembler A;
        // One string and then three floats; again only the final code position is checked.
        Str(A, "P").Token(EX_FloatConst).Float(1.f).Token(EX_FloatConst).Float(2.f).Token(EX_FloatConst).Float(3.f);
        RunNative<INT>(Manager, &UKvAbstractGameManager::execLiveStats_SetPlayerELO, A);
    }
}

namespace
{
// The preload object KvGameInit made, deleted.
void DeletePreloadObject()
{
    delete GPreloadClass;
    // Cleared so that a later non-null check can be met only by a new object from the next
    // KvGameInit.
    GPreloadClass = nullptr;
}
} // namespace

TEST_F(GameManagerTest, GameInitFillsOnlyEmptyStopSoundsAndMakesThePreloadObject)
{
    UKvGameManager* Manager = ConstructObject<UKvGameManager>(UKvGameManager::StaticClass());
    GGameManager = Manager;
    // KvGameInit changes the config name on the class record, which outlives this test, so it is
    // saved here and put back at the end.
    const FName KeptConfig = UKvGameManager::StaticClass()->ConfigName;
    USound* Menu = ConstructObject<USound>(USound::StaticClass());
    USound* Cuffs = ConstructObject<USound>(USound::StaticClass());
    Manager->m_MenuStopSound = Menu;
    Manager->m_HandcuffStopSound = Cuffs;
    KvGameInit();
    // The fields were filled before the call, so the same pointers afterwards show that KvGameInit
    // does not overwrite a sound that is already set.
    EXPECT_EQ(Manager->m_MenuStopSound, Menu);
    EXPECT_EQ(Manager->m_HandcuffStopSound, Cuffs);
    // An assertion, not an expectation, because the next lines follow the pointer.
    ASSERT_NE(GPreloadClass, nullptr);
    EXPECT_EQ(GPreloadClass->GetClass(), UKvPreloadClass::StaticClass());
    EXPECT_EQ(GPreloadClass->GetOuter(), UObject::GetTransientPackage());
    DeletePreloadObject();
    // Empty fields: no package holds the sounds, so they stay empty.
    Manager->m_MenuStopSound = nullptr;
    Manager->m_HandcuffStopSound = nullptr;
    KvGameInit();
    EXPECT_EQ(Manager->m_MenuStopSound, nullptr);
    EXPECT_EQ(Manager->m_HandcuffStopSound, nullptr);
    DeletePreloadObject();
    // Without a manager only the preload object is made.
    GGameManager = nullptr;
    KvGameInit();
    EXPECT_NE(GPreloadClass, nullptr);
    DeletePreloadObject();
    UKvGameManager::StaticClass()->ConfigName = KeptConfig;
}

TEST_F(GameManagerTest, GameInitPointsTheManagerAtTheGameSettingsFile)
{
    UProfileTestManager* Manager = ConstructObject<UProfileTestManager>(UProfileTestManager::StaticClass());
    GGameManager = Manager;
    UClass* Class = Manager->GetClass();
    const FName KeptConfig = Class->ConfigName;
    // The file holds the manager's section; the system file another list.
    ASSERT_TRUE(appSaveStringToFile(FString("[CampaignTest.ProfileTestManager]\nm_aCampaignMissions=FromSettings\n"),
                                    "KvGameSettings.ini", GFileManager));
    // The same section and key with a different value, so the mission loaded below tells which of
    // the two files was read.
    GConfig->SetString("CampaignTest.ProfileTestManager", "m_aCampaignMissions", "FromSystem", "System");
    // The name has to exist before KvGameInit, which only looks it up; the next test shows that
    // without it the config name becomes none.
    const FName Settings("KvGameSettings", FNAME_Add);
    KvGameInit();
    EXPECT_EQ(Class->ConfigName, Settings);
    // Reads through the class's config name just set, so it takes FromSettings from the file and
    // not FromSystem.
    Manager->LoadConfig(0, nullptr, nullptr);
    ASSERT_EQ(Manager->m_aCampaignMissions.Num(), 1);
    EXPECT_STREQ(*Manager->m_aCampaignMissions(0), "FromSettings");
    // The player controller's spelling of the file names the same one.
    const char* Section = "CampaignTest.ProfileTestManager";
    // Equal section pointers mean that both spellings reach one cached file, so its name is
    // matched without regard to case.
    EXPECT_EQ(GConfig->GetSectionPrivate(Section, 0, 1, "KvGAMESETTINGS.ini"),
              GConfig->GetSectionPrivate(Section, 0, 1, "KvGameSettings.ini"));
    // Flushed before the file is deleted, so that no pending write of the cached copy brings it
    // back afterwards.
    GConfig->Flush(1, "KvGameSettings.ini");
    GFileManager->Delete("KvGameSettings.ini", 0, 0);
    // The class record is shared by later tests, which would otherwise load their config from the
    // settings file.
    Class->ConfigName = KeptConfig;
    DeletePreloadObject();
}

// Alone in its process: no earlier test has made the name.
TEST_F(GameManagerTest, GameInitWithoutTheSettingsNameGivesNone)
{
    UProfileTestManager* Manager = ConstructObject<UProfileTestManager>(UProfileTestManager::StaticClass());
    // Set outside the death statement, so the manager is in place when the child reaches
    // KvGameInit.
    GGameManager = Manager;
    // Names are never taken back, and an earlier test may have made this
    // one: a child process deletes it and checks there.
    EXPECT_EXIT(
        {
            if (const FName Known("KvGameSettings", FNAME_Find); Known != NAME_None)
                FName::DeleteEntry(Known.GetIndex());
            KvGameInit();
            const bool bNone = Manager->GetClass()->ConfigName == NAME_None;
            const bool bNotMade = FName("KvGameSettings", FNAME_Find) == NAME_None;
            fprintf(stderr, "config name none %d, name not made %d\n", bNone, bNotMade);
            std::_Exit(bNone && bNotMade ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "config name none 1, name not made 1");
}
