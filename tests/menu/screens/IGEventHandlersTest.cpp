// The in-game menus' handlers over the mission's menu interaction with
// packages built in code, a level whose game and pause the tests set, and a
// game manager that records what it is asked.
#include <string>
#include <vector>

#include "core/XnLocalize.h"
#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "game/XnKvGameInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/IGEventHandlers.h"
#include "menu/screens/MenuScreenLookup.h"
#include "platform/PSX2Main.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

namespace
{
// What the manager and the game's abort event were asked, in order. At namespace scope because the
// event's lambda captures nothing; SetUp empties it for each test.
std::vector<std::string> Asked;

// A game manager that records saving, loading and retrying instead of doing them. Tests set Saves
// and Slots to choose how many slots are free: 3 slots with 1 save leave 2.
class UIGTestManager : public UKvGameManager
{
    DECLARE_CLASS(UIGTestManager, UKvGameManager, 0, Engine)
public:
    INT Saves = 0, Slots = 3;
    UIGTestManager() {}
    // The controller counts as inserted; a test pulls the pad through the player's error value
    // instead.
    INT IsCurrentControllerInserted() override { return 1; }
    INT GetTotalSaveSlots() override { return Slots; }
    INT GetSaveCount() override { return Saves; }
    // Each row gets its own time, 1.0 for slot 0 and 3.0 for slot 2.
    FLOAT GetSaveMissionTime(INT i) override { return 1.0f + (FLOAT)i; }
    FString GetCurrentMissionObjectives() override { return FString(); }
    void SaveGame() override
    {
        Asked.push_back("save");
        // Counted as a real save would be, so the next save box offers one slot fewer.
        Saves++;
    }
    void LoadGame(INT Slot) override { Asked.push_back("load " + std::to_string(Slot)); }
    void RetryMission() override { Asked.push_back("retry"); }
};
IMPLEMENT_CLASS(UIGTestManager)

class IGEventHandlersTest : public MenuEngineTest
{
protected:
    UIGTestManager* Manager = nullptr;
    // The initialisers run when the fixture is constructed, before SetUp overwrites the globals,
    // so TearDown can restore the old values.
    decltype(GGameManager) KeptManager = GGameManager;
    const UBOOL KeptScriptable = GIsScriptable;
    UGameEngine* Game = nullptr;
    FLevelFixture* Level = nullptr;
    AKvGameInfo* GameInfo = nullptr;
    AKvPlayerController* Player = nullptr;
    UKvZolvaInteractionInGame* Menus = nullptr;

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        InitScriptEventNames();
        // The event is added to the class, which outlives the test, so a static initialiser does
        // it once per process and not in each SetUp.
        static const bool Events = [] {
            AddEventStandIn(AKvGameInfo::StaticClass(), "AbortMission", 0,
                            [](UObject*, FFrame&, void*) { Asked.push_back("AbortMission"); });
            return true;
        }();
        (void)Events;
        Asked.clear();
        Manager = NewBareObject<UIGTestManager>("IGTestManager");
        GGameManager = Manager;
        Level = new FLevelFixture;
        GameInfo = NewBareObject<AKvGameInfo>("IGTestGame");
        GameInfo->m_pMissionObjectiveMgr = NewBareObject<AKvMissionObjectiveMgr>("IGTestObjectives");
        Level->Info->Game = GameInfo;
        // The game's script events run in a level that has begun play.
        GameInfo->Level = Level->Info;
        Level->Info->bBegunPlay = 1;
        GIsScriptable = 1;
        // The handlers reach the level through g_pEngine, so the base fixture's engine gives way
        // to a game engine that holds this level and the same client. TearDown puts Engine back.
        Game = NewBareObject<UGameEngine>("IGTestEngine");
        Game->Client = Client;
        Game->GLevel = Level->Level;
        g_pEngine = Game;
        Player = NewBareObject<AKvPlayerController>("IGTestPlayer");
        Viewport->Actor = Player;
        bIsPadErrMsgDisplayed = 0;
        GDemoMovieID = 0;

        Menus = MakeObject<UKvZolvaInteractionInGame>();
        // Rooted against garbage collection until TearDown releases it.
        Menus->AddToRoot();
        Menus->Master = Master;
        Master->MenuInteraction = Menus;
        MNU_CPackage* Shared = new MNU_CPackage("Shared");
        menupages::AddMsgBoxPage(*Shared);
        menupages::AddOptionsPage(*Shared);
        MNU_CPackage* InGame = new MNU_CPackage("InGame");
        menupages::AddPageOf(*InGame, "P_SingleEsc",
                             {"B_Resume", "B_RetryBegining", "B_Save", "B_Load", "B_Briefing", "B_Abort", "B_Options",
                              "L_GamePaused", "L_CurrentObjective", "A_Navigation"});
        // The pause page's navigation bar shows an (empty) bar area.
        MNU_CArea* Bar = new MNU_CArea;
        Bar->SetName("A_NavBar");
        InGame->m_lstAreas.push_back(Bar);
        // Index 0 is "P_SingleEsc", the first page added to the package. The bar was appended
        // after it, so adding another page ahead of the pause page would break this lookup.
        static_cast<MNU_CAreaInstance*>(MNU_CUtil::FindElementInArea(InGame->m_lstAreas[0], "A_Navigation")->m_pWidget)
            ->m_xLink.m_pArea = Bar;
        menupages::AddPageOf(*InGame, "P_Debriefing",
                             {"B_MainMenu", "B_RetryLast", "L_Debriefing", "B_AcceptOutcome", "B_Briefing", "B_Retry",
                              "L_retryfrom", "SL_OperativeStats", "L_Title"});
        menupages::AddPageOf(*InGame, "P_SaveLoad", {"L_TITLE", "LST_SAVE"});
        menupages::AddPageOf(*InGame, "P_Endingframe", {"B_Continue"});
        // Page reads slot 2, so the in-game package belongs there. The slots are filled before
        // Load runs over them.
        g_pMenuPackages.assign(4, nullptr);
        g_pMenuPackages[0] = Shared;
        g_pMenuPackages[2] = InGame;
        Menus->Load();
    }
    void TearDown() override
    {
        // Unloaded first, while the level, engine and manager that the menus were loaded with
        // still exist.
        Menus->Unload();
        Master->MenuInteraction = nullptr;
        Menus->RemoveFromRoot();
        Viewport->Actor = nullptr;
        g_pEngine = Engine;
        // Deleted only after the menus are unloaded and g_pEngine no longer leads to the game
        // engine that points at this level.
        delete Level;
        GIsScriptable = KeptScriptable;
        GGameManager = KeptManager;
        bIsPadErrMsgDisplayed = 0;
        GDemoMovieID = 0;
        MenuEngineTest::TearDown();
    }

    // The level counts as paused while it has a pauser; null means it runs.
    void Pause(bool bPaused) { Level->Info->Pauser = bPaused ? Player : nullptr; }
    void SetStatus(BYTE Status) { GameInfo->m_pMissionObjectiveMgr->m_eMissionStatus = Status; }
    static MNU_CPage* Page(const char* Name)
    {
        return static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], Name));
    }
    static MNU_CFocusable* Focusable(MNU_CPage* Page, const char* Name)
    {
        return static_cast<MNU_CFocusable*>(MNU_CUtil::FindElementInArea(Page, Name));
    }
    // Enabled (as a page set-up may have it) and clicked.
    static void Click(MNU_CPage* Page, const char* Name)
    {
        // A disabled button ignores a click, so it is enabled first, whatever the page's set-up
        // made of it.
        Focusable(Page, Name)->Enable(true);
        Focusable(Page, Name)->Click();
    }
    // Lists the pages from the bottom of the stack to the top, so the page in front is the last
    // name.
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
    // Goes on both stacks, because the display and input stacks are separate and the tests compare
    // each of them.
    static void Push(MNU_CPage* Page)
    {
        g_pDisplayPageStack->Push(Page, true);
        g_pInputPageStack->Push(Page, true);
    }
    std::vector<std::string>& Commands() { return Viewport->Commands; }
    // The id of the box that is up, or -1 for none.
    static int Box() { return g_pMsgBoxManager->GetCurrentMsgBox(); }
    // Needs a box to be up, as the current box is dereferenced unchecked; callers check Box() or
    // open one first.
    static std::string BoxText() { return *g_pMsgBoxManager->CurrentMsgBox()->Text; }
};
} // namespace

TEST_F(IGEventHandlersTest, ResumingPopsThePausePageAndUnpausesUnlessTheDebriefingLiesBeneath)
{
    // Only a click clears the pad error, while all three ways pop the page. "PauseESC" goes out
    // when the level is paused and no debriefing lies beneath: the third row is paused and clears
    // the pad error, but sends nothing because of the debriefing.
    const struct
    {
        const char* How; // "click", "start" or "escape"
        bool Paused, Debriefing;
        bool PadCleared, Unpaused;
    } Cases[] = {
        {"click", true, false, true, true},    {"click", false, false, true, false},
        {"click", true, true, true, false},    {"start", true, false, false, true},
        {"escape", true, false, false, true},  {"escape", true, true, false, false},
    };
    for (const auto& Case : Cases)
    {
        Commands().clear();
        // A case with the debriefing leaves that page on both stacks, so they are emptied before
        // the next case builds its own.
        while (g_pDisplayPageStack->Peek(false))
            g_pDisplayPageStack->Pop(false);
        while (g_pInputPageStack->Peek(false))
            g_pInputPageStack->Pop(false);
        if (Case.Debriefing)
            Push(g_pDebrief);
        Pause(Case.Paused);
        Menus->DisplayEsc();
        // Cleared again after the page opens, so that only what resuming sends is compared.
        Commands().clear();
        // Both pad marks are set in each case, so the checks below can tell a way that clears them
        // from one that leaves them.
        bIsPadErrMsgDisplayed = 1;
        Player->SetPadErrValue(1);
        MNU_CFocusable* Resume = Focusable(g_pSingleEsc, "B_Resume");
        // "click" goes through the button; the other two send a key press to the interaction,
        // chosen by the first letter of How.
        if (!std::string("click").compare(Case.How))
            Resume->Click();
        else
            Menus->ProcessKeyEvent((EInputKey)(Case.How[0] == 's' ? 0xD4 : 0xCB), IST_Press, 0.0f);
        const std::vector<std::string> Below =
            Case.Debriefing ? std::vector<std::string>{"P_Debriefing"} : std::vector<std::string>{};
        EXPECT_EQ(Names(g_pDisplayPageStack), Below) << Case.How;
        EXPECT_EQ(Names(g_pInputPageStack), Below) << Case.How;
        // Compares two truth values, so a row with PadCleared false demands that the mark is still
        // set.
        EXPECT_EQ(bIsPadErrMsgDisplayed == 0, Case.PadCleared) << Case.How;
        EXPECT_EQ(Player->GetPadErrValue() == 0, Case.PadCleared) << Case.How;
        EXPECT_EQ(Commands(), Case.Unpaused ? std::vector<std::string>{"PauseESC"} : std::vector<std::string>{})
            << Case.How << Case.Paused << Case.Debriefing;
    }
}

// The box's text starts with the number of free slots, Slots less Saves. The test counts it down
// from 3 to 1 and then looks at the page once the last slot is used.
TEST_F(IGEventHandlersTest, SavingUntilNoSlotIsFreeMovesTheFocusToResume)
{
    Manager->Slots = 3;
    Manager->Saves = 1;
    Menus->DisplayEsc();
    MNU_CFocusable* Save = Focusable(g_pSingleEsc, "B_Save");
    MNU_CFocusable* Load = Focusable(g_pSingleEsc, "B_Load");
    Save->Enable(true);
    // The save button must hold the focus beforehand, or the move to "B_Resume" at the end would
    // prove nothing.
    CMenuScreenLookup::FocusElement(g_pSingleEsc, "B_Save");
    Save->Click();
    ASSERT_EQ(Box(), IGBOX_Save);
    // 3 slots less 1 save gives the leading "2 ".
    EXPECT_EQ(BoxText(), "2 " + std::string(Localize("MSGBOX", "MBoxRETRYSAVED_M", "InGameMenus")));
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Title, Localize("MSGBOX", "MBoxRETRYSAVED_T", "InGameMenus"));
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Buttons, (unsigned)KvZolvaMessageBoxManager::MSGBOX_AcceptCancel);
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Handler, (KvZolvaMessageBoxHandler*)g_pIGMBoxHandler);
    // Cancel changes nothing.
    g_pMsgBoxManager->MsgBoxCancel();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Box(), -1);

    // Starts over with all slots free: the box says 3, and the three accepted saves below raise
    // Saves to 3.
    Manager->Saves = 0;
    Save->Click();
    EXPECT_EQ(BoxText().substr(0, 2), "3 ");
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_TRUE(Load->IsEnabled()) << "after the first save";
    EXPECT_TRUE(Save->IsEnabled());
    Save->Click();
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_TRUE(Save->IsEnabled());
    Save->Click();
    // Two saves are made by now, so one slot is left; accepting this box takes it.
    EXPECT_EQ(BoxText().substr(0, 2), "1 ");
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Asked, (std::vector<std::string>{"save", "save", "save"}));
    // Saves now equals Slots. The button is disabled, and since a disabled element should not keep
    // the focus, it loses its selection and "B_Resume" gains both.
    EXPECT_FALSE(Save->IsEnabled());
    EXPECT_FALSE(Save->IsSelected());
    EXPECT_EQ(g_pSingleEsc->m_pFocusedElement, Focusable(g_pSingleEsc, "B_Resume"));
    EXPECT_TRUE(Focusable(g_pSingleEsc, "B_Resume")->IsSelected());
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_SingleEsc"});
}

// The event is raised whether or not the level is paused; "PauseESC" follows only when it is. The
// button is clicked without its page being on a stack, as the box does not depend on that.
TEST_F(IGEventHandlersTest, AbortingRaisesTheGamesEventThenUnpauses)
{
    for (bool bPaused : {true, false})
    {
        Asked.clear();
        Commands().clear();
        Pause(bPaused);
        Click(g_pSingleEsc, "B_Abort");
        ASSERT_EQ(Box(), IGBOX_Abort);
        // Cancelling must neither raise the event nor unpause. It also closes the box, so the
        // button is clicked again for the accepted run.
        g_pMsgBoxManager->MsgBoxCancel();
        EXPECT_TRUE(Asked.empty());
        EXPECT_TRUE(Commands().empty());
        Click(g_pSingleEsc, "B_Abort");
        g_pMsgBoxManager->MsgBoxAccept();
        EXPECT_EQ(Asked, std::vector<std::string>{"AbortMission"});
        EXPECT_EQ(Commands(), bPaused ? std::vector<std::string>{"PauseESC"} : std::vector<std::string>{});
    }
}

TEST_F(IGEventHandlersTest, ASavedGameLoadsAtOnceOnlyAfterAFailureOrAWonMissionOutsideTheCampaign)
{
    MNU_CPage* SaveLoad = Page("P_SaveLoad");
    MNU_CFocusable* List = Focusable(SaveLoad, "LST_SAVE");
    // With two saves the valid rows are 0 and 1, so row 2 and row -1 do nothing, even with status
    // 2, which otherwise loads at once. Status 1 loads at once with game type 4 but asks first
    // with type 1; status 0 asks as well.
    const struct
    {
        INT Row;
        BYTE Status, GameType;
        int Box;          // -1: none
        const char* Load; // null: none
    } Cases[] = {
        {2, 0, 1, -1, nullptr},      {1, 0, 1, IGBOX_LoadGame, nullptr}, {1, 1, 1, IGBOX_LoadGame, nullptr},
        {0, 2, 1, -1, "load 0"},     {1, 1, 4, -1, "load 1"},            {-1, 2, 1, -1, nullptr},
    };
    Manager->Saves = 2;
    for (const auto& Case : Cases)
    {
        Asked.clear();
        SetStatus(Case.Status);
        Manager->SetCurrentMissionGameType((EKvGameType)Case.GameType);
        Menus->DisplayEsc();
        Menus->DisplayLoad();
        // Written straight into the list, which lets a case select a row that holds no save.
        static_cast<MNU_CList*>(List->m_pWidget)->m_nSelection = Case.Row;
        List->Click();
        EXPECT_EQ(Box(), Case.Box) << Case.Row << " " << (int)Case.Status;
        EXPECT_EQ(Asked, Case.Load ? std::vector<std::string>{Case.Load} : std::vector<std::string>{});
        if (Case.Load)
        {
            // A load that goes ahead also empties both stacks.
            EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
            EXPECT_EQ(g_pInputPageStack->Peek(false), nullptr);
        }
        // Answered so that no box is left for the next case; the load this records is dropped by
        // the clear at the top of the loop.
        if (Box() == IGBOX_LoadGame)
            g_pMsgBoxManager->MsgBoxAccept();
        while (g_pDisplayPageStack->Peek(false))
            g_pDisplayPageStack->Pop(false);
        while (g_pInputPageStack->Peek(false))
            g_pInputPageStack->Pop(false);
    }

    // Box 44's OK loads the row then selected, when it is still a save.
    Asked.clear();
    // Status 0 makes the click ask first, which gives the test time to change the saves while the
    // box is up.
    SetStatus(0);
    Menus->DisplayEsc();
    Menus->DisplayLoad();
    static_cast<MNU_CList*>(List->m_pWidget)->m_nSelection = 1;
    List->Click();
    // Row 1 was a save when the box opened, but with one save left only row 0 is. Accepting
    // therefore loads nothing and keeps both pages up.
    Manager->Saves = 1;
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_SingleEsc", "P_SaveLoad"}));
    // With the second save back, the same row loads when the box is accepted.
    Manager->Saves = 2;
    List->Click();
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Asked, std::vector<std::string>{"load 1"});
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    EXPECT_EQ(g_pInputPageStack->Peek(false), nullptr);

    // B goes back to the page below without loading.
    Asked.clear();
    Menus->DisplayEsc();
    Menus->DisplayLoad();
    Menus->ProcessKeyEvent((EInputKey)0xCB, IST_Press, 0.0f);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_SingleEsc"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_SingleEsc"});
    EXPECT_TRUE(Asked.empty());
}

TEST_F(IGEventHandlersTest, TheDebriefingsButtonsLeaveRetryOrEndTheDemo)
{
    // Each row gives a button, the box it opens with its priority and title key, and what
    // accepting does: a travel command to the viewport or a call to the manager, not both.
    const struct
    {
        const char* Button;
        int Box;
        unsigned Priority;
        const char* Title;
        std::vector<std::string> Commands, Asked;
    } Cases[] = {
        {"B_MainMenu", IGBOX_MainMenu, 1, "MBoxMAINMENU_T", {"start menu?page=Main"}, {}},
        {"B_Briefing", IGBOX_LeavingForBriefing, 0, "MBoxLeavingForBriefing_T", {"start menu?page=Briefing"}, {}},
        {"B_Retry", IGBOX_Retry, 0, "MBoxRETRY_T", {}, {"retry"}},
    };
    // The order of the rows matters: the first two leave their pages up, and "B_Retry" comes last
    // and empties both stacks before the pause page is opened below.
    for (const auto& Case : Cases)
    {
        Commands().clear();
        Asked.clear();
        Push(g_pDebrief);
        Click(g_pDebrief, Case.Button);
        ASSERT_EQ(Box(), Case.Box) << Case.Button;
        EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Priority, Case.Priority);
        EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Title, Localize("MSGBOX", Case.Title, "InGameMenus"));
        g_pMsgBoxManager->MsgBoxAccept();
        EXPECT_EQ(Commands(), Case.Commands) << Case.Button;
        EXPECT_EQ(Asked, Case.Asked) << Case.Button;
        // Retrying empties both stacks; leaving travels with the pages up.
        EXPECT_EQ(g_pDisplayPageStack->Peek(false) == nullptr, !Case.Asked.empty()) << Case.Button;
        EXPECT_EQ(g_pInputPageStack->Peek(false) == nullptr, !Case.Asked.empty()) << Case.Button;
    }
    // The pause page's retry is the same box.
    Asked.clear();
    Menus->DisplayEsc();
    Click(g_pSingleEsc, "B_RetryBegining");
    EXPECT_EQ(Box(), IGBOX_Retry);
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Asked, std::vector<std::string>{"retry"});

    // "B_RetryLast" opens the saved games over the debriefing.
    Push(g_pDebrief);
    Click(g_pDebrief, "B_RetryLast");
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Debriefing", "P_SaveLoad"}));

    // Key A on the debriefing ends the demo with the ending movie; on the
    // closing page it only goes back to the demo disc's menu.
    Commands().clear();
    // The handler is called directly, so the key passes neither the stacks nor the interaction's
    // own key handling.
    Focusable(g_pDebrief, "B_MainMenu")->m_lstEventHandlers.front()->OnKeyDown(*Focusable(g_pDebrief, "B_MainMenu"),
                                                                               (MNU_CWidget::TKey)0);
    EXPECT_EQ(GDemoMovieID, 2);
    EXPECT_EQ(Commands(), std::vector<std::string>{"start sonymenu"});
    // Reset, because the closing page is expected to leave the movie at 0 and the 2 from the
    // debriefing would hide that.
    GDemoMovieID = 0;
    Commands().clear();
    MNU_CFocusable* End = Focusable(Page("P_Endingframe"), "B_Continue");
    // Key B goes to each of the button's handlers first and must send nothing; the same loop with
    // key A then sends the one command.
    for (MNU_CEventHandler* Handler : End->m_lstEventHandlers)
        Handler->OnKeyDown(*End, (MNU_CWidget::TKey)1);
    EXPECT_TRUE(Commands().empty());
    for (MNU_CEventHandler* Handler : End->m_lstEventHandlers)
        Handler->OnKeyDown(*End, (MNU_CWidget::TKey)0);
    EXPECT_EQ(GDemoMovieID, 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"start sonymenu"});
}

TEST_F(IGEventHandlersTest, AcceptingTheOutcomeOpensTheProfileSaveOnlyWhereItExists)
{
    // This half runs before a profile menu manager is created: accepting just closes the box and
    // the debriefing stays in front.
    Push(g_pDebrief);
    Click(g_pDebrief, "B_AcceptOutcome");
    ASSERT_EQ(Box(), IGBOX_SaveProfile);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Title, Localize("MSGBOX", "MBoxSaveGame_T", "InGameMenus"));
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Box(), -1);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Debriefing"});

    // With the manager in place, the same button and answer now reach it. It works on the same two
    // stacks and interaction as the other pages.
    g_pMCProfileMenuManager = new MCProfileMenuManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
    Click(g_pDebrief, "B_AcceptOutcome");
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(g_pMCProfileMenuManager->GetOperateState(), 2) << "save mode";
    EXPECT_EQ(g_Profiles.Num(), 10) << "the slots read from the card";
    // The page teardown deletes it.
}

TEST_F(IGEventHandlersTest, OnlyStartAnswersThePulledPadBox)
{
    Menus->DisplayEsc();
    // Gives the page a known bar, which the box has to bring back when it closes.
    Menus->SetNavigationBar(g_pSingleEsc, FString("A,SPStart_A"), FString());
    Player->SetPadErrValue(1);
    // Ticking is what notices the error value and opens the box.
    for (INT i = 0; i < 4; i++)
        Menus->NativeTick(0.1f);
    ASSERT_EQ(Box(), KvZolvaMessageBoxManager::PadRemovedId);
    // Neither key may close the box or act on the pause page behind it.
    for (BYTE Key : {0xC8, 0xCB})
        Menus->ProcessKeyEvent((EInputKey)Key, IST_Press, 0.0f);
    EXPECT_EQ(Box(), KvZolvaMessageBoxManager::PadRemovedId);
    EXPECT_EQ(bIsPadErrMsgDisplayed, 1);
    // Emptied by hand, so that finding "A,SPStart_A" afterwards shows that closing the box
    // restored it.
    Menus->NavigationFormat = FString();
    Menus->ProcessKeyEvent((EInputKey)0xD4, IST_Press, 0.0f);
    EXPECT_EQ(Box(), -1);
    EXPECT_EQ(bIsPadErrMsgDisplayed, 0);
    EXPECT_STREQ(*Menus->NavigationFormat, "A,SPStart_A");
    // Start also resumes from the pause page, but here the press is used up by the box, so the
    // page stays; resuming takes another press.
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_SingleEsc"});
}
