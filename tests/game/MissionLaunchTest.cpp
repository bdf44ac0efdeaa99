// Launching missions and their end, quick saves and loads, and the in-game
// notices, over a level and player of the mission fixture, a menu
// interaction that records what the manager tells it and the menus'
// message-box manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/framework/MNU_Util.h"
#include "platform/PSX2Main.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/MenuPages.h"
#include "tests/game/MissionFixture.h"

namespace
{
// Stands in for the loaded menus and writes down what the manager tells them, in call order. A
// test compares the whole list, so an extra or missing call shows as well as a wrong one.
class ULaunchTestMenu : public UKvZolvaInteraction
{
    DECLARE_CLASS(ULaunchTestMenu, UKvZolvaInteraction, 0, CampaignTest)
public:
    std::vector<std::string> Calls;
    // The answer of IsInPregameMenus: 0 places the player in a running game, 1 in the front end.
    UBOOL bMainMenu = 0;
    ULaunchTestMenu() {}
    // The event is written as its number, so "event 0" in a test stands for the enumerator whose
    // value is 0.
    void ThrowMenuEvent(EMenuEvent Event) override { Calls.push_back("event " + std::to_string(Event)); }
    UBOOL IsInPregameMenus() override { return bMainMenu; }
    UBOOL OnNetworkDisconnected() override
    {
        Calls.push_back("disconnected");
        return 1;
    }
};
IMPLEMENT_CLASS(ULaunchTestMenu)

// Counts its two script events.
class ALaunchTestHUD : public AHUD
{
    DECLARE_CLASS(ALaunchTestHUD, AHUD, 0, CampaignTest)
public:
    std::vector<std::string> Events;
    ALaunchTestHUD() {}
};
IMPLEMENT_CLASS(ALaunchTestHUD)

void RegisterHUDEvents()
{
    static const bool Done = [] {
        // The handler captures nothing, so it can't use Name. It takes the event's name from the
        // script node being run, which lets one handler serve both events.
        for (const char* Name : {"StopFadeToBlack", "CloseFriendsInvNotication"})
            AddEventStandIn(ALaunchTestHUD::StaticClass(), Name, 0, [](UObject* Self, FFrame& Stack, void*) {
                ((ALaunchTestHUD*)Self)->Events.push_back(*Stack.Node->GetFName());
            });
        // Adds 100 to the counter that equipment refreshes also use, so one total tells the two
        // apart: exactly 100 means one CloseInteractions and no refresh.
        AddEventStandIn(AMissionTestPlayer::StaticClass(), "CloseInteractions", 0,
                        [](UObject* Self, FFrame&, void*) { ((AMissionTestPlayer*)Self)->Refreshes += 100; });
        return true;
    }();
    (void)Done;
}
} // namespace

// Adds message boxes, a recording menu and a recording HUD to the mission fixture. The engine
// underneath only records its commands, so "Pause" or "start X" changes nothing by itself; a test
// that needs the effect, such as a paused level, sets it by hand.
class MissionLaunchTest : public MissionTest
{
protected:
    MNU_CPackage BoxPackage{"Shared"};
    KvZolvaMessageBoxManager Boxes;
    // These initialisers copy the globals while the fixture is being constructed, before SetUp or
    // a test changes them. TearDown writes the copies back.
    KvZolvaMessageBoxManager* KeptBoxes = g_pMsgBoxManager;
    const UBOOL KeptSplitScreen = GSplitScreenMenu;
    const INT KeptVoice = Engine_IndexofVoice;
    ULaunchTestMenu* Menu = nullptr;
    AMissionTestPlayer* Player = nullptr;
    ALaunchTestHUD* HUD = nullptr;

    void SetUp() override
    {
        // The base comes first because it makes Manager, which is null until then and is used
        // below.
        MissionTest::SetUp();
        RegisterHUDEvents();
        // The boxes are set up before the global points at them. A failed assertion leaves SetUp
        // at once, with the global unchanged.
        ASSERT_TRUE(menupages::InitMsgBoxes(Boxes, BoxPackage));
        g_pMsgBoxManager = &Boxes;
        // Both lists start empty, so a test knows exactly which missions count as training or
        // campaign.
        Manager->m_aTrainingMissions.Empty();
        Manager->m_aCampaignMissions.Empty();
    }
    void TearDown() override
    {
        // Boxes is a member and dies with the fixture, so the global must stop pointing at it
        // here. The base's clean-up runs last, in the reverse of SetUp.
        g_pMsgBoxManager = KeptBoxes;
        menupages::DropMenuHandlers();
        GSplitScreenMenu = KeptSplitScreen;
        Engine_IndexofVoice = KeptVoice;
        MissionTest::TearDown();
    }
    // A level (with a game when bGame), the player with a HUD, and the
    // loaded menus.
    void InPlay(UBOOL bGame, UBOOL bMenu = 1)
    {
        AddLevel(0, bGame);
        // The player gets no replication infos, so GameReplicationInfo stays unset until a test
        // assigns one. The level must exist already, because the HUD takes its Level from this
        // player.
        Player = AddPlayer(0);
        HUD = ConstructObject<ALaunchTestHUD>(ALaunchTestHUD::StaticClass());
        HUD->Level = Player->Level;
        Player->PlayerHUD = HUD;
        Game->Client->InteractionMaster->Client = Game->Client;
        // With bMenu 0 the Menu member stays null and the test installs an interaction of its own,
        // as the pause page test does.
        if (bMenu)
        {
            Menu = ConstructObject<ULaunchTestMenu>(ULaunchTestMenu::StaticClass());
            Menu->Master = Game->Client->InteractionMaster;
            Game->Client->InteractionMaster->MenuInteraction = Menu;
        }
    }
    // Sets the level's pauser directly, since the recorded "Pause" command never reaches the
    // level.
    void Pause(UBOOL bPaused) { Game->GLevel->GetLevelInfo()->Pauser = bPaused ? Player : nullptr; }
    ALevelInfo* Info() { return Game->GLevel->GetLevelInfo(); }
};

TEST_F(MissionLaunchTest, ALaunchSendsTheMissionsMapWithItsClassAndAVoiceOfItsKind)
{
    AddLevel();
    Manager->SetCurrentMission(FString("Story"));
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    // A leftover save time and a set split-screen flag go in before the launch. The zeros checked
    // afterwards therefore prove that the launch cleared them.
    Manager->m_afSaveMissionTimes.AddItem(1.0f);
    GSplitScreenMenu = 1;
    Manager->LaunchCurrentMision();
    // The map's name is the mission's name with "_b" appended.
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"start Story_b"});
    EXPECT_STREQ(*Manager->m_szGameTypeClassName, "Script.Game1");
    EXPECT_EQ(Manager->GetSaveCount(), 0);
    EXPECT_EQ(GSplitScreenMenu, 0);

    // Each of the four voices of a kind takes a quarter of the draws.
    std::srand(7);
    for (UBOOL bMixed : {0, 1})
    {
        // The flag chooses the range of voices: 1 to 4 when mixed, 5 to 8 otherwise.
        Description->m_bMixedTerroristVoices = bMixed;
        INT Counts[9] = {};
        for (INT i = 0; i < 10000; i++)
        {
            Manager->LaunchCurrentMision();
            // The range is asserted, not just expected, because the voice indexes Counts next and
            // that array ends at 8. A failure leaves the test before a bad write.
            ASSERT_GE(Engine_IndexofVoice, bMixed ? 1 : 5);
            ASSERT_LE(Engine_IndexofVoice, bMixed ? 4 : 8);
            Counts[Engine_IndexofVoice]++;
        }
        // 10000 draws over four voices give 2500 each on average. The standard deviation is about
        // 43 (the root of 10000 * 0.25 * 0.75), so a margin of 300 is nearly seven deviations and
        // still catches a skewed choice.
        for (INT Voice = bMixed ? 1 : 5; Voice < (bMixed ? 5 : 9); Voice++)
            EXPECT_NEAR(Counts[Voice], 2500, 300) << Voice;
    }
}

TEST_F(MissionLaunchTest, SplitScreenPicksItsTypeAndClassAndKeepsTheVoice)
{
    const struct
    {
        EKvGameType Type, Expected;
        const char* Class;
    } Cases[] = {
        {GAMETYPE_TerroristHunt, GAMETYPE_TerroristHuntSplitScreen, "KvGame.KvTerroristHuntGameForSplitScreen"},
        {GAMETYPE_StoryMode, GAMETYPE_PracticeModeSplitScreen, "KvGame.KvPracticeModeGameForSplitScreen"},
    };
    for (const auto& Case : Cases)
    {
        // Voice 6 is set beforehand and must survive, whereas an ordinary launch draws a new one.
        // The split-screen flag starts at 0 so that the launch has to raise it.
        Engine_IndexofVoice = 6;
        GSplitScreenMenu = 0;
        Manager->m_afSaveMissionTimes.AddItem(1.0f);
        Manager->SetCurrentMission(FString("Room"));
        // The launch replaces the chosen type with a split-screen one: the hunt keeps its kind,
        // while story mode becomes split-screen practice.
        Manager->SetCurrentMissionGameType(Case.Type);
        Manager->LaunchSplitScreenMision();
        EXPECT_EQ(Manager->GetCurrentMissionGameType(), Case.Expected);
        EXPECT_STREQ(*Manager->m_szGameTypeClassName, Case.Class);
        EXPECT_EQ(GSplitScreenMenu, 1);
        EXPECT_EQ(Engine_IndexofVoice, 6);
        EXPECT_EQ(Manager->GetSaveCount(), 0);
        EXPECT_EQ(Game->Commands.back(), "start Room_b");
    }
}

TEST_F(MissionLaunchTest, TrainingStartsTheFirstTrainingMissionAndRetryTheLastMap)
{
    // Without a training list nothing starts.
    AddLevel();
    Manager->SetCurrentMission(FString("Story"));
    // With an empty list the call also leaves the current mission alone, so "Story" is still
    // selected.
    Manager->LaunchTraining();
    EXPECT_TRUE(Game->Commands.empty());
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Story");

    Manager->m_aTrainingMissions.AddItem(FString("Drill"));
    Manager->m_aTrainingMissions.AddItem(FString("Range"));
    Manager->LaunchTraining();
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Drill");
    EXPECT_EQ(Manager->GetCurrentMissionGameType(), GAMETYPE_PracticeMode);
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Veteran);
    ASSERT_FALSE(Description->Loads.empty());
    // One mission name yields two file names: "Drill_a.INI" for the description and "Drill_b" for
    // the map.
    EXPECT_EQ(Description->Loads.back(), "Drill_a.INI");
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"start Drill_b"});

    // The current mission is still "Drill" here. Getting "Story_b" back shows that a retry takes
    // the map from the engine's URL and not from the mission's name.
    Game->CurrentURL.Map = "Story_b";
    Manager->RetryMission();
    EXPECT_EQ(Game->Commands.back(), "start Story_b");
}

TEST_F(MissionLaunchTest, TheEndOfAMissionLaunchesTheNextTrainingOrReturnsToTheMenus)
{
    InPlay(0);
    Manager->m_aTrainingMissions.AddItem(FString("Drill"));
    Manager->m_aTrainingMissions.AddItem(FString("Range"));
    Manager->m_aCampaignMissions.AddItem(FString("First"));
    Manager->m_aCampaignMissions.AddItem(FString("Last"));

    // A training mission leads to the next one, but not in a practice game.
    Manager->SetCurrentMission(FString("DRILL"));
    // The mission was set as "DRILL" and the list holds "Drill", so the search for the next entry
    // must ignore case.
    Manager->EndMissonReached();
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Range");
    EXPECT_EQ(Game->Commands.back(), "start Range_b");
    // "Range" is the last training entry and has no successor, so the game travels to the menu
    // map.
    Manager->EndMissonReached();
    EXPECT_EQ(Game->Commands.back(), "start menu?page=Main");
    // The practice type is given through the player's replication info. "Drill" does have a
    // successor, so the return to the menus below can come only from that type.
    Player->GameReplicationInfo = ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    ((AKvGameReplicationInfo*)Player->GameReplicationInfo)->m_eGameType = GAMETYPE_PracticeMode;
    Manager->SetCurrentMission(FString("Drill"));
    Game->Commands.clear();
    Manager->EndMissonReached();
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"start menu?page=Main"});
    // Up to here the end of a mission was handled by travelling, and the menu interaction heard
    // nothing.
    EXPECT_TRUE(Menu->Calls.empty());

    // Any other mission tells the menus; the campaign's last completes it.
    UCanvas* Canvas = Game->Client->Viewports(0)->Canvas;
    // The replication info still says practice mode, but neither mission below is in the training
    // list, so that doesn't send them to the menu map.
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    Manager->SetCurrentMission(FString("First"));
    Manager->EndMissonReached();
    EXPECT_FALSE(Canvas->bCampaignComplete);
    Manager->SetCurrentMission(FString("Last"));
    Manager->EndMissonReached();
    EXPECT_TRUE(Canvas->bCampaignComplete);
    EXPECT_EQ(Menu->Calls, (std::vector<std::string>{"event 0", "event 0"}));
    // The one command is the travel left from the practice case: ending a campaign mission starts
    // no map.
    EXPECT_EQ(Game->Commands.size(), 1u);

    // No menus: nothing.
    Canvas->bCampaignComplete = 0;
    // The test keeps its own pointer to the menu, so it can still check that the unhooked menu
    // received no third event.
    Game->Client->InteractionMaster->MenuInteraction = nullptr;
    Manager->EndMissonReached();
    EXPECT_FALSE(Canvas->bCampaignComplete);
    EXPECT_EQ(Menu->Calls.size(), 2u);
}

TEST_F(MissionLaunchTest, TheRosterTakesTheModesSquadSecondFirstThird)
{
    for (INT Record = 0; Record < 14; Record++)
        Description->m_aTeamEquipment[Record].Items[0] = FString::Printf("Kit%i", Record);
    // A and C are chosen and B is not. Story mode lists just the chosen two, while the hunt lists
    // all three whatever these flags say.
    Description->m_bOperativeA = 1;
    Description->m_bOperativeC = 1;
    // A hunt reads three records in a row, the first for B, the second for A and the third for C.
    // From record 8 that gives B Kit8, A Kit9 and C Kit10; suppressed, the row starts at 11. The
    // story cases fit the same pattern with rows from 2 and 5, where B's record goes unused.
    const struct
    {
        EKvGameType Type;
        UBOOL bSuppressed;
        std::vector<std::string> Expected;
    } Cases[] = {
        {GAMETYPE_StoryMode, 0, {"Kit3 Operative A", "Kit4 Operative C"}},
        {GAMETYPE_StoryMode, 1, {"Kit6 Operative A", "Kit7 Operative C"}},
        {GAMETYPE_TerroristHunt, 0, {"Kit9 Operative A", "Kit8 Operative B", "Kit10 Operative C"}},
        {GAMETYPE_TerroristHunt, 1, {"Kit12 Operative A", "Kit11 Operative B", "Kit13 Operative C"}},
    };
    for (const auto& Case : Cases)
    {
        Manager->SetCurrentMissionGameType(Case.Type);
        // Each mode has its own suppression flag. Both are cleared first so that the previous
        // case's flag can't affect this one.
        Description->m_bSuppressedTeamKit = Description->m_bHuntSuppressed = 0;
        if (Case.Type == GAMETYPE_TerroristHunt)
            Description->m_bHuntSuppressed = Case.bSuppressed;
        else
            Description->m_bSuppressedTeamKit = Case.bSuppressed;
        // Appended after what the list holds.
        TArray<FMenuOperative> Roster;
        // A blank entry is already in the list, and the loop below starts at 1. If the call
        // emptied the list first, the first operative would be missing from Got.
        Roster.AddZeroed();
        Manager->GetMissionOperatives(Roster);
        std::vector<std::string> Got;
        for (INT i = 1; i < Roster.Num(); i++)
            Got.push_back(std::string(*Roster(i).Equipment[0]) + " " + *Roster(i).Name);
        EXPECT_EQ(Got, Case.Expected) << (INT)Case.Type << " " << Case.bSuppressed;
    }
}

TEST_F(MissionLaunchTest, SavesKeepTheirMissionTimesAndTakeTheNextSlot)
{
    InPlay(1);
    const struct
    {
        // A stored time is minutes plus seconds as hundredths, with fractions of a second dropped.
        // 125.9 becomes 125 seconds, 2 minutes 5, so 2.05. 59.99 gives 0.59, not a rounded 1.00,
        // and 3600 gives 60.0 because minutes don't roll over into hours.
        FLOAT Elapsed, Stored;
    } Cases[] = {{125.9f, 2.05f}, {59.99f, 0.59f}, {3600.0f, 60.0f}};
    // The mission starts at 10 seconds of level time, so a result that forgot to subtract the
    // start would be 10 seconds too high.
    GameInfo()->m_fMissionStartTime = 10.0f;
    for (const auto& Case : Cases)
    {
        Info()->TimeSeconds = 10.0f + Case.Elapsed;
        Manager->SaveGame();
        EXPECT_FLOAT_EQ(Manager->GetSaveMissionTime(Manager->GetSaveCount() - 1), Case.Stored) << Case.Elapsed;
    }
    EXPECT_EQ(Game->Commands, (std::vector<std::string>{"SAVEGAME 0", "SAVEGAME 1", "SAVEGAME 2"}));
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 48);
    // One notice a save; each save's end closes one.
    Manager->NotifyGameSaved();
    Manager->NotifyGameSaved();
    EXPECT_TRUE(Boxes.IsMsgBoxDisplayed(48));
    Manager->NotifyGameSaved();
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(48));
    // With three saves the valid indices are 0 to 2. One below and one above both answer 0.
    EXPECT_FLOAT_EQ(Manager->GetSaveMissionTime(-1), 0.0f);
    EXPECT_FLOAT_EQ(Manager->GetSaveMissionTime(3), 0.0f);

    // A launch starts the list again; a level without a game saves at 0.00.
    Manager->SetCurrentMission(FString("Story"));
    Manager->LaunchCurrentMision();
    // The level clock still reads 3610 seconds, so the zero times below come from the missing game
    // and not from the clock.
    Info()->Game = nullptr;
    Manager->SaveGame();
    EXPECT_EQ(Game->Commands.back(), "SAVEGAME 0");
    EXPECT_FLOAT_EQ(Manager->GetSaveMissionTime(0), 0.0f);
    EXPECT_FLOAT_EQ(Manager->GetMissionElapsedTime(), 0.0f);

    Description->m_aNbOfSaves[0] = 3;
    Description->m_aNbOfSaves[1] = 2;
    Description->m_aNbOfSaves[2] = 1;
    // Difficulties 1, 2 and 3 read entries 0, 1 and 2 of the description. The values 0 and 4 on
    // either side have no entry and give no slots.
    const INT Slots[] = {0, 3, 2, 1, 0};
    for (INT Difficulty = 0; Difficulty < 5; Difficulty++)
    {
        Manager->SetMissionDifficulty((EMissionDifficulty)Difficulty);
        EXPECT_EQ(Manager->GetTotalSaveSlots(), Slots[Difficulty]) << Difficulty;
    }
}

TEST_F(MissionLaunchTest, ALoadFadesTheMusicAndItsEndUnpausesAndClosesTheBox)
{
    InPlay(1);
    Game->Audio = Audio;
    // Cleared first, so the in-play flag checked below must have been set by the load.
    Info()->RenderFlags = 0;
    Manager->LoadGame(1);
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"LOADGAME 1"});
    EXPECT_EQ(Audio->Events, std::vector<std::string>{"fade 5 5.0"});
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 47);
    EXPECT_TRUE(Info()->RenderFlags & ALevelInfo::RENDERFLAG_InPlay);
    EXPECT_EQ(Manager->GetSaveCount(), 0);

    // Loaded into a paused level: the fade stops, the pause toggles.
    Pause(1);
    Manager->NotifyGameLoaded();
    EXPECT_EQ(HUD->Events, std::vector<std::string>{"StopFadeToBlack"});
    EXPECT_EQ(Game->Commands.back(), "Pause");
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(47));
    // "Pause" is a toggle, so sending it to a level that is already running would pause it. The
    // count must therefore stay at two: the load and the one unpause.
    Pause(0);
    Manager->NotifyGameLoaded();
    EXPECT_EQ(Game->Commands.size(), 2u);

    // No message-box manager: nothing shown, the rest goes on.
    g_pMsgBoxManager = nullptr;
    Manager->NotifyMenuReload();
    Manager->SaveGame();
    EXPECT_EQ(Game->Commands.back(), "SAVEGAME 0");
    g_pMsgBoxManager = &Boxes;
    Manager->NotifyMenuReload();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 49);
}

TEST_F(MissionLaunchTest, ThePausePageShowsTheMissionsOutcome)
{
    InPlay(1, 0);
    UKvZolvaInteractionInGame* Pause =
        ConstructObject<UKvZolvaInteractionInGame>(UKvZolvaInteractionInGame::StaticClass());
    Pause->Master = Game->Client->InteractionMaster;
    Game->Client->InteractionMaster->MenuInteraction = Pause;
    MNU_CPackage InGame{"InGame"};
    // The page is built with the element names that the lookups below search for. The two stacks
    // must exist as well, since the page is expected on top of the display stack after DisplayEsc.
    g_pSingleEsc = menupages::AddPageOf(InGame, "P_SingleEsc", {"B_Resume", "B_Save", "B_Load", "B_Briefing",
                                                                "B_Abort", "L_CurrentObjective"});
    g_pDisplayPageStack = new MNU_CPageStack(true, true);
    g_pInputPageStack = new MNU_CPageStack(false, false);
    auto Objective = [] {
        return static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(g_pSingleEsc, "L_CurrentObjective")->m_pWidget)
            ->m_strText;
    };
    auto Abort = [] {
        return static_cast<MNU_CFocusable*>(MNU_CUtil::FindElementInArea(g_pSingleEsc, "B_Abort"))->IsEnabled();
    };
    const struct
    {
        BYTE Status;
        const char* Key;
        bool Abort;
    } Cases[] = {{1, "MISSIONSUCCESS", false}, {2, "MISSIONFAILED", false}};
    for (const auto& Case : Cases)
    {
        Objectives()->m_eMissionStatus = Case.Status;
        // The label is overwritten before each call, so text left by the previous case can't pass
        // for a fresh result.
        static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(g_pSingleEsc, "L_CurrentObjective")->m_pWidget)
            ->m_strText = "before";
        Pause->DisplayEsc();
        // The label is compared with what Localize itself returns, so the check doesn't depend on
        // the wording of the texts.
        EXPECT_EQ(Objective(), Localize("P_Debriefing", Case.Key, "InGameMenus")) << Case.Key;
        EXPECT_EQ(Abort(), Case.Abort);
        EXPECT_EQ(g_pDisplayPageStack->Peek(false), g_pSingleEsc);
    }
    // The running level is paused by the console command (the running
    // mission's objective line and Abort: MenuInteractionsTest).
    EXPECT_EQ(Game->Commands, (std::vector<std::string>{"PauseESC", "PauseESC"}));
    // The page belongs to a package local to this test, and the stacks were allocated here.
    // Everything global that refers to them is reset before the test ends, or later tests would
    // find dangling pointers.
    delete g_pDisplayPageStack;
    delete g_pInputPageStack;
    g_pDisplayPageStack = g_pInputPageStack = nullptr;
    g_pSingleEsc = nullptr;
    Game->Client->InteractionMaster->MenuInteraction = nullptr;
}

TEST_F(MissionLaunchTest, TheLostControllerBoxPausesOnlyARunningGameAndStartUnpausesOnlyThat)
{
    InPlay(1);
    // The message is the first text, the pad's number and the second text, put together and then
    // upper-cased: "Pad ", 2 and " is out" become "PAD 2 IS OUT". The spaces around the number
    // come from the texts, so they must be kept when the file is read.
    AddFile("InGameMenus.int", "[MSGBOX]\nCONTROLLERLOSTTITLE=Controller\nCONTROLLERLOSTMSG1=Pad \n"
                               "CONTROLLERLOSTMSG2= is out\n");
    Manager->DisplayLostControllerMsgBox(2);
    const KvZolvaMessageBoxManager::STMsgBoxParams* Box = Boxes.CurrentMsgBox();
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->Id, 35);
    EXPECT_STREQ(*Box->Title, "CONTROLLER");
    EXPECT_STREQ(*Box->Text, "PAD 2 IS OUT");
    EXPECT_EQ(Box->Priority, 3u);
    EXPECT_EQ(Box->Handler, &g_GameManagerMsgBoxHandler);
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"Pause"});
    Pause(1);

    // A second call only stores the pad; other keys and boxes do nothing.
    Manager->DisplayLostControllerMsgBox(3);
    EXPECT_EQ(Manager->m_byLostController, 3);
    EXPECT_EQ(Game->Commands.size(), 1u);
    // Three near misses: the right box with another key, another box with the right key, and an
    // accept. None of them may close the box.
    g_GameManagerMsgBoxHandler.MsgBoxKeyInput(35, MNU_CWidget::KEY_Confirm);
    g_GameManagerMsgBoxHandler.MsgBoxKeyInput(33, (MNU_CWidget::TKey)8);
    g_GameManagerMsgBoxHandler.MsgBoxAccept(35);
    EXPECT_TRUE(Boxes.IsMsgBoxDisplayed(35));
    g_GameManagerMsgBoxHandler.MsgBoxKeyInput(35, (MNU_CWidget::TKey)8);
    EXPECT_EQ(Game->Commands, (std::vector<std::string>{"Pause", "Pause"}));
    // 255 means that no controller is lost; Start puts it back.
    EXPECT_EQ(Manager->m_byLostController, 255);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(35));

    // Already paused: Start leaves it paused.
    Manager->DisplayLostControllerMsgBox(1);
    // The level's pauser is still set, because the second "Pause" was only recorded. The box
    // therefore finds the level paused and notes that the pause isn't its own, which is why Start
    // sends no further command.
    EXPECT_EQ(g_GameManagerMsgBoxHandler.m_bPausedGame, 0);
    g_GameManagerMsgBoxHandler.MsgBoxKeyInput(35, (MNU_CWidget::TKey)8);
    EXPECT_EQ(Game->Commands.size(), 2u);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(35));

    // In the front end, or without menus: only the pad.
    Menu->bMainMenu = 1;
    Manager->DisplayLostControllerMsgBox(0);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(35));
    EXPECT_EQ(Manager->m_byLostController, 0);
}

TEST_F(MissionLaunchTest, SmallNoticesAnswerFromOptionsAndReplicationInfo)
{
    InPlay(1);
    GGameOptions->m_Flags = 0;
    // 3 turns vibration on and 2 turns it off. Since 2 is not zero, a plain test for non-zero
    // would give the wrong answer.
    Manager->SetVibration(3);
    EXPECT_TRUE(Manager->IsVibrationActive());
    Manager->SetVibration(2);
    EXPECT_FALSE(Manager->IsVibrationActive());
    EXPECT_EQ(Manager->IsCurrentControllerInserted(), 1);
    EXPECT_EQ(Manager->GetLockedController(), 0);

    // The pause menu closes the HUD's notice and the controller's
    // interactions.
    Manager->NotifyInGamePauseMenuDisplayed();
    EXPECT_EQ(HUD->Events, std::vector<std::string>{"CloseFriendsInvNotication"});
    EXPECT_EQ(Player->Refreshes, 100);

    // Remaining time and countdown: a game without a replication info
    // answers 0 and hides the countdown; then the game's; the local
    // player's comes first for the countdown.
    EXPECT_FLOAT_EQ(Manager->GetRemainingTime(), 0.0f);
    EXPECT_FALSE(Manager->GetDisplayCountdown());
    AKvGameReplicationInfo* Server = ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    Server->m_fRemainingTime = 42.0f;
    GameInfo()->GameReplicationInfo = Server;
    EXPECT_FLOAT_EQ(Manager->GetRemainingTime(), 42.0f);
    EXPECT_TRUE(Manager->GetDisplayCountdown());
    AKvGameReplicationInfo* Local = ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    Local->m_fRemainingTime = 7.0f;
    // The two infos disagree on purpose: the game's has 42 seconds and a visible countdown, the
    // player's has 7 seconds and a hidden one. Each answer below then shows which info it came
    // from.
    Local->m_bfFlags = AKvGameReplicationInfo::GRIFLAG_CountdownHidden;
    Player->GameReplicationInfo = Local;
    EXPECT_FALSE(Manager->GetDisplayCountdown());
    // The remaining time prefers the game's info, the opposite of the countdown. It falls back to
    // the player's 7 once the game is gone.
    EXPECT_FLOAT_EQ(Manager->GetRemainingTime(), 42.0f);
    Info()->Game = nullptr;
    EXPECT_FLOAT_EQ(Manager->GetRemainingTime(), 7.0f);
}

TEST_F(MissionLaunchTest, MessageBoxesWaitBehindABoxOfEqualOrHigherPriority)
{
    AddFile("System.int", "[MsgBox]\nDefaultAccept=OK\nDefaultCancel=Back\n");
    const FString None;
    // An empty label takes the default from System.int, so accept reads "OK", while the cancel
    // label passed here, "Go", replaces "Back".
    Boxes.DisplayMsgBox(47, None, None, 1, 3, nullptr, None, FString("Go"), 0, 0);
    Boxes.DisplayMsgBox(49, None, None, 1, 0, nullptr, None, None, 0, 0);
    Boxes.DisplayMsgBox(35, None, None, 1, 3, nullptr, None, None, 0, 0);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 47);
    EXPECT_STREQ(*Boxes.CurrentMsgBox()->AcceptLabel, "OK");
    EXPECT_STREQ(*Boxes.CurrentMsgBox()->CancelLabel, "Go");
    // Priority 4 beats the 3 on display, so this box shows at once and 47 goes back to waiting
    // without being lost.
    Boxes.DisplayMsgBox(33, None, None, 4, 4, nullptr, None, None, 0, 0);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 33);
    // Closing 33 brings back 47. Box 35 has the same priority 3 but came later, so it follows, and
    // 49 with priority 0 comes last although it was asked for before 35. -1 means no box is left.
    const INT Order[] = {47, 35, 49, -1};
    for (INT Next : Order)
    {
        Boxes.CloseMsgBox(Boxes.GetCurrentMsgBox());
        EXPECT_EQ(Boxes.GetCurrentMsgBox(), Next);
    }
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(47));
}

TEST_F(MissionLaunchTest, TrainingRunsThroughItsLevelChangesKeepingTheCampaignState)
{
    // Each level change makes the manager again; its lists come from the
    // configuration, the rest from the kept state.
    auto Configure = [](UKvGameManager* Next) {
        Next->m_aTrainingMissions.Empty();
        Next->m_aTrainingMissions.AddItem(FString("SampleDrill"));
        Next->m_aTrainingMissions.AddItem(FString("SampleRange"));
    };
    auto ChangeLevel = [&] {
        // The state must be kept while the old manager still exists. The voice is zeroed and the
        // manager pointer cleared afterwards, so whatever the new manager shows was restored and
        // not simply left over.
        KvKeepCampaignState();
        Engine_IndexofVoice = 0;
        GGameManager = nullptr;
        KvGameCreateGameManager();
        Configure(GGameManager);
        return GGameManager;
    };
    AddLevel();
    Configure(Manager);
    Manager->m_szCurrentProfile = "Player One";
    Manager->m_aCampaignProgress[0] = 2;
    Manager->m_aCampaignProgress[2] = 1;

    Manager->LaunchTraining();
    const INT Voice = Engine_IndexofVoice;
    UKvGameManager* Next = ChangeLevel();
    EXPECT_STREQ(*Next->m_szGameTypeClassName, "KvGame.KvPracticeModeGame");
    EXPECT_EQ(Engine_IndexofVoice, Voice);
    EXPECT_STREQ(*Next->GetCurrentMission(), "SampleDrill");
    // This level has no player and so no replication info naming a practice game. The training
    // list is followed to the next mission, even though LaunchTraining chose the practice type.
    Next->EndMissonReached();
    Next = ChangeLevel();
    EXPECT_STREQ(*Next->GetCurrentMission(), "SampleRange");
    EXPECT_STREQ(*Next->m_szGameTypeClassName, "KvGame.KvPracticeModeGame");
    Next->EndMissonReached();
    Next = ChangeLevel();
    // The travels, among the options' gamma that each new manager applies.
    std::vector<std::string> Travels;
    for (const std::string& Command : Game->Commands)
        if (Command.rfind("start ", 0) == 0)
            Travels.push_back(Command);
    EXPECT_EQ(Travels, (std::vector<std::string>{"start SampleDrill_b", "start SampleRange_b", "start menu?page=Main"}));
    EXPECT_STREQ(*Next->m_szCurrentProfile, "Player One");
    EXPECT_EQ(Next->m_aCampaignProgress[0], 2);
    EXPECT_EQ(Next->m_aCampaignProgress[2], 1);
    // LaunchTraining set this difficulty before the first level change, so it has been carried
    // through three managers.
    EXPECT_EQ(Next->GetMissionDifficulty(), MISSION_Veteran);
}
