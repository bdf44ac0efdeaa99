// The custom missions menu: its button identifiers, opening it with the
// options' last choices, the sub-pages and their pictures, escape, and the
// start that stores the choices and opens planning or the split-screen
// set-up.
#include "menu/framework/MNU_Checkable.h"
#include "menu/screens/PGZolvaManager.h"
#include "tests/menu/screens/CustomMenuFixture.h"

namespace
{
using CustomTestLookup = CMenuScreenLookup;

// Adds helpers for reading button identifiers, sending keys and naming the pages that an opened
// menu shows.
class CustomMissionsMenu : public CustomMenuTest
{
protected:
    // Looks through the element's handlers for the one that carries an identifier. The -1 for none
    // lies outside the identifiers 0 to 9 in use, so a button without a handler fails the
    // comparison.
    static INT CustomIdOf(MNU_CFocusable* Element)
    {
        for (MNU_CEventHandler* H : Element->m_lstEventHandlers)
            if (auto* Id = dynamic_cast<KvZolvaCustomButtonIDHandler*>(H))
                return Id->m_iID;
        return -1;
    }
    // The key enters through the first player's input stack and so reaches the page on top, unlike
    // Click(), which addresses one button wherever it is.
    static void Press(INT Key) { g_pInputPageStack->KeyDown((MNU_CWidget::TKey)Key); }
    static std::vector<std::string> Summary()
    {
        return {Text(2, "P_MissionMain", "L_CurrentMission"), Text(2, "P_MissionMain", "L_CurrentDifficulty")};
    }
    // Display pages only. P_MissionMain shows the summary and takes no input, so the matching
    // input stack ends at P_CustomMission.
    static std::vector<std::string> Opened() { return {"P_Main", "P_CustomMission", "P_MissionMain"}; }
};
} // namespace

TEST_F(CustomMissionsMenu, EveryButtonCarriesItsIdentifierAndLabel)
{
    const struct
    {
        const char* Page;
        const char* Button;
        INT Id;
        const char* Label;
    } Cases[] = {
        {"P_CustomMission", "B_GameType", 0, "GAME TYPE"},     {"P_CustomMission", "B_Map", 1, "MAP"},
        {"P_CustomMission", "B_Difficulty", 2, "DIFFICULTY"},  {"P_CustomMission", "B_Start", 3, "START"},
        {"P_MissionDifficulty", "B_Recruit", 4, "RECRUIT"},    {"P_MissionDifficulty", "B_Veteran", 5, "VETERAN"},
        {"P_MissionDifficulty", "B_Elite", 6, "ELITE"},        {"P_CustomMissionGameType", "B_Practice", 7, "PRACTICE"},
        {"P_CustomMissionGameType", "B_TerroHunt", 8, "TERRORIST HUNT"},
    };
    for (const auto& C : Cases)
    {
        EXPECT_EQ(CustomIdOf(Element(C.Page, C.Button)), C.Id) << C.Button;
        EXPECT_EQ(Label(C.Page, C.Button), C.Label) << C.Button;
    }
    // The map list carries an identifier too, the next after the buttons' 0 to 8.
    EXPECT_EQ(CustomIdOf(Element("P_CustomMissionMap", "SL_Maps")), 9);
    EXPECT_EQ(Text(2, "P_CustomMission", "L_Title"), "CUSTOM MISSION");
    EXPECT_TRUE(Reports().empty()) << Reports().front();

    // The set-up is made once: building the pages again keeps it.
    SplitScreenMenuManager* First = Split();
    ASSERT_NE(First, nullptr);
    // A second set-up made here would leave the first without an owner, so the pointer has to stay
    // the same.
    Menu->InitializePages();
    EXPECT_EQ(Split(), First);
}

TEST_F(CustomMissionsMenu, OpensOnTheLastMissionWhenItsGameTypeOffersIt)
{
    // The first case matches Charlie at index 2 although the case differs, and the current mission
    // keeps the stored spelling. Charlie with type 4 falls back to Delta, because the search
    // covers only the missions of the chosen type.
    const struct
    {
        const char* Last;
        BYTE GameType;
        const char* Current;
        std::vector<std::string> Items;
        INT Selection;
    } Cases[] = {
        {"charlie", 2, "charlie", {"Alpha", "Bravo", "Charlie"}, 2}, // offered: kept as stored
        {"Zulu", 2, "Alpha", {"Alpha", "Bravo", "Charlie"}, 0},      // not offered: the first
        {"Charlie", 4, "Delta", {"Delta", "Bravo"}, 0},              // not offered for the hunt
        {"", 4, "Delta", {"Delta", "Bravo"}, 0},
    };
    for (const auto& C : Cases)
    {
        // The options are written before Display(), which copies them into the game manager and
        // fills the list from the result.
        GGameOptions->LastCustomMission = C.Last;
        GGameOptions->CustomMissionGameType = C.GameType;
        GGameOptions->CustomMissionDifficulty = MISSION_Elite;
        Menu->Display();
        EXPECT_EQ(Custom->GetCurrentMission(), FString(C.Current)) << C.Last;
        EXPECT_EQ(Custom->GetCurrentMissionGameType(), C.GameType);
        EXPECT_EQ(Custom->GetMissionDifficulty(), MISSION_Elite);
        EXPECT_EQ(MapItems(), C.Items) << C.Last;
        EXPECT_EQ(Maps()->m_nSelection, C.Selection) << C.Last;
        EXPECT_EQ(Summary(), (std::vector<std::string>{"Name of " + std::string(C.Current), "LEVEL 3"}));
        EXPECT_EQ(Text(2, "P_CustomMission", "L_CurrentGameType"), "TYPE " + std::to_string(C.GameType));
        EXPECT_EQ(Picture("P_MissionMain", "I_CurrentMission"), Material(("P_" + std::string(C.Current)).c_str()));
        EXPECT_EQ(Names(g_pDisplayPageStack), Opened());
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission"}));
        // The stacks are wound back between cases; the full page lists compared above would reveal
        // a page left over from the case before.
        g_pDisplayPageStack->Pop(true);
        g_pInputPageStack->Pop(true);
    }
}

TEST_F(CustomMissionsMenu, AGameTypeOfferingNoMissionKeepsTheCurrentOne)
{
    Custom->Offered[4].clear();
    // Set before Display(), so that a mission kept for want of an offer can be told from one newly
    // chosen.
    Custom->m_szCurrentMission = "Bravo";
    GGameOptions->CustomMissionGameType = 4;
    Menu->Display();
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Bravo"));
    EXPECT_TRUE(MapItems().empty());
    // An empty list has no valid index, so nothing is selected, and the map page then has no
    // picture to show.
    EXPECT_EQ(Maps()->m_nSelection, -1);
    EXPECT_EQ(Summary()[0], "Name of Bravo");
    // The empty list's page opens; a click on it changes no mission.
    Focusable(2, "P_CustomMission", "B_Map")->Click();
    EXPECT_EQ(Picture("P_CustomMissionMap", "I_CurrentMission"), nullptr);
    // Confirming without a selection still closes the map page, but the current mission stays
    // Bravo.
    Press(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Bravo"));
    EXPECT_EQ(Names(g_pDisplayPageStack), Opened());
}

TEST_F(CustomMissionsMenu, TheSplitScreenFlagTitlesThePageAndStartOpensTheSetUp)
{
    // Must be set before Display(), which picks the title by it; Start reads the same flag to
    // choose between the set-up and planning.
    Menu->m_bSplitScreen = 1;
    Menu->Display();
    EXPECT_EQ(Text(2, "P_CustomMission", "L_Title"), "SPLIT SCREEN");
    CustomTestLookup::FocusElement(Page(2, "P_CustomMission"), "B_Start");
    Press(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_CustomMission", "P_MissionMain", "P_split_bg",
                                        "P_splitp1_settings", "P_splitp2_settings"}));
    // The background and the first player's page go on the main input stack, while the second
    // player's page goes on a stack of its own, so each player's keys reach only that player's
    // settings.
    EXPECT_EQ(Names(g_pInputPageStack),
              (std::vector<std::string>{"P_Main", "P_CustomMission", "P_split_bg", "P_splitp1_settings"}));
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings"});

    // A plain game's title, and its start opens planning.
    Menu->m_bSplitScreen = 0;
    // Cuts both stacks back to P_Main directly, without going through the set-up's own way out.
    g_pDisplayPageStack->m_lstPages.resize(1);
    g_pInputPageStack->m_lstPages.resize(1);
    Menu->Display();
    EXPECT_EQ(Text(2, "P_CustomMission", "L_Title"), "CUSTOM MISSION");
    Focusable(2, "P_CustomMission", "B_Start")->Click();
    EXPECT_EQ(CustomTestLookup::TopName(g_pInputPageStack), FString("P_PreGame"));
}

TEST_F(CustomMissionsMenu, ChoosingTheHuntRefillsTheListAndKeepsTheCurrentMission)
{
    Menu->Display();
    MNU_CFocusable* GameType = Focusable(2, "P_CustomMission", "B_GameType");
    // Click() alone does not tick the box, so the tick is set by hand; the check further down
    // shows that returning from the sub-page clears it.
    static_cast<MNU_CCheckable*>(GameType)->SetChecked(true);
    GameType->Click();
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission", "P_CustomMissionGameType"}));
    // The page opens with the focus on the button of the current type, here practice for the
    // fixture's type 2.
    EXPECT_EQ(Page(2, "P_CustomMissionGameType")->m_pFocusedElement, Element("P_CustomMissionGameType", "B_Practice"));
    EXPECT_EQ(Picture("P_CustomMissionGameType", "I_CurrentGameType_b"), Material("GT_Practice_b"));
    // The focus is set by name right after the key, so the rest of the test does not depend on
    // where Down leads on this page.
    Press(MNU_CWidget::KEY_Down);
    CustomTestLookup::FocusElement(Page(2, "P_CustomMissionGameType"), "B_TerroHunt");
    EXPECT_EQ(Picture("P_CustomMissionGameType", "I_CurrentGameType_a"), Material("GT_TerroHunt_a"));
    Press(MNU_CWidget::KEY_Confirm);

    // Confirming changes the game manager at once, whereas the stored options stay as they were
    // until Start.
    EXPECT_EQ(Custom->GetCurrentMissionGameType(), GAMETYPE_TerroristHunt);
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Alpha")) << "until a mission is clicked";
    EXPECT_EQ(MapItems(), (std::vector<std::string>{"Delta", "Bravo"}));
    EXPECT_EQ(Maps()->m_nSelection, 0) << "Alpha is not offered: the first item";
    EXPECT_FALSE(static_cast<MNU_CCheckable*>(GameType)->m_bChecked);
    EXPECT_EQ(Names(g_pDisplayPageStack), Opened());
    EXPECT_EQ(GGameOptions->CustomMissionGameType, 2) << "written only by start";

    // With Bravo current, the hunt's list highlights it.
    Custom->m_szCurrentMission = "BRAVO";
    Menu->RefreshData();
    EXPECT_EQ(Maps()->m_nSelection, 1);
}

TEST_F(CustomMissionsMenu, TheMissionPictureFollowsTheHighlightAndTheSummaryTheClick)
{
    Menu->Display();
    Focusable(2, "P_CustomMission", "B_Map")->Click();
    EXPECT_EQ(CustomTestLookup::TopName(g_pInputPageStack), FString("P_CustomMissionMap"));
    EXPECT_EQ(Picture("P_CustomMissionMap", "I_CurrentMission"), Material("P_Alpha"));
    // Two steps down take the highlight from index 0, Alpha, to index 2, Charlie. Only the
    // sub-page's picture follows.
    Press(MNU_CWidget::KEY_Down);
    Press(MNU_CWidget::KEY_Down);
    EXPECT_EQ(Picture("P_CustomMissionMap", "I_CurrentMission"), Material("P_Charlie"));
    EXPECT_EQ(Picture("P_MissionMain", "I_CurrentMission"), Material("P_Alpha")) << "not before the click";
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Alpha"));
    // The confirm makes the highlighted mission current, renews the summary's name and picture,
    // and returns to the main page.
    Press(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Charlie"));
    EXPECT_EQ(Picture("P_MissionMain", "I_CurrentMission"), Material("P_Charlie"));
    EXPECT_EQ(Summary()[0], "Name of Charlie");
    EXPECT_EQ(Names(g_pDisplayPageStack), Opened());
}

TEST_F(CustomMissionsMenu, EscapeOnASubPageChangesNothingAndOnAMainButtonLeaves)
{
    Menu->Display();
    for (const char* Button : {"B_GameType", "B_Map", "B_Difficulty"})
    {
        Focusable(2, "P_CustomMission", Button)->Click();
        // Moves away from the current choice first, so that going back would reveal a value taken
        // over from the mere highlight.
        Press(MNU_CWidget::KEY_Down);
        Press(MNU_CWidget::KEY_Back);
        EXPECT_EQ(Names(g_pDisplayPageStack), Opened()) << Button;
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission"})) << Button;
    }
    // These are the values Display() started with: the first mission offered for type 2, and
    // difficulty 2, which is veteran.
    EXPECT_EQ(Custom->GetCurrentMission(), FString("Alpha"));
    EXPECT_EQ(Custom->GetCurrentMissionGameType(), 2);
    EXPECT_EQ(Custom->GetMissionDifficulty(), MISSION_Veteran);

    // On the main page one key removes two display pages, P_MissionMain and P_CustomMission, but
    // only one input page.
    Press(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(GGameOptions->LastCustomMission, FString()) << "leaving writes nothing";
}

TEST_F(CustomMissionsMenu, StartStoresTheChoicesThenSetsUpTheEquipment)
{
    Menu->Display();
    Focusable(2, "P_CustomMission", "B_Difficulty")->Click();
    // The fixture stores difficulty 2, so the veteran button has the focus when the page opens.
    EXPECT_EQ(Page(2, "P_MissionDifficulty")->m_pFocusedElement, Element("P_MissionDifficulty", "B_Veteran"));
    EXPECT_EQ(Picture("P_MissionDifficulty", "I_CurrentDifficulty_a"), Material("D_Veteran_a"));
    CustomTestLookup::FocusElement(Page(2, "P_MissionDifficulty"), "B_Elite");
    EXPECT_EQ(Picture("P_MissionDifficulty", "I_CurrentDifficulty_b"), Material("D_Elite_b"));
    Press(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(Summary()[1], "LEVEL 3");
    EXPECT_EQ(GGameOptions->CustomMissionDifficulty, 2) << "not before start";
    // Emptied here so that the front entry below is the first call made by Start and not one from
    // opening the menu.
    GPreGameCalls.clear();

    Focusable(2, "P_CustomMission", "B_Start")->Click();
    // Elite was chosen on the sub-page and reaches the options only now, together with the game
    // type and the mission.
    EXPECT_EQ(GGameOptions->CustomMissionDifficulty, MISSION_Elite);
    EXPECT_EQ(GGameOptions->CustomMissionGameType, 2);
    EXPECT_EQ(GGameOptions->LastCustomMission, FString("Alpha"));
    ASSERT_FALSE(GPreGameCalls.empty());
    // The equipment comes before any other recorded call, and by the end planning is on top of the
    // input stack.
    EXPECT_EQ(GPreGameCalls.front(), "set up equipment");
    EXPECT_EQ(CustomTestLookup::TopName(g_pInputPageStack), FString("P_PreGame"));
}

TEST_F(CustomMissionsMenu, AValueWithoutAButtonLeavesTheSubPagesFocus)
{
    Menu->Display();
    MNU_CPage* Difficulties = Page(2, "P_MissionDifficulty");
    MNU_CPage* GameTypes = Page(2, "P_CustomMissionGameType");
    // Both pages get a known focus first. Neither button matches the fixture's veteran and
    // practice, so a focus reset to those values would be noticed.
    CustomTestLookup::FocusElement(Difficulties, "B_Recruit");
    CustomTestLookup::FocusElement(GameTypes, "B_TerroHunt");
    // Neither this difficulty nor the story mode has a button on its page, so there is nothing to
    // move the focus to.
    Custom->SetMissionDifficulty(MISSION_None);
    Custom->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    Menu->DisplayDifficulty();
    EXPECT_EQ(Difficulties->m_pFocusedElement, Element("P_MissionDifficulty", "B_Recruit"));
    // The page still opens; only the change of focus is left out.
    EXPECT_EQ(CustomTestLookup::TopName(g_pInputPageStack), FString("P_MissionDifficulty"));
    Menu->DisplayGameType();
    EXPECT_EQ(GameTypes->m_pFocusedElement, Element("P_CustomMissionGameType", "B_TerroHunt"));
    // Opening the second sub-page replaced the first: P_MissionDifficulty is gone, and
    // P_MissionMain stays off the stack while a sub-page is up.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission", "P_CustomMissionGameType"}));
}
