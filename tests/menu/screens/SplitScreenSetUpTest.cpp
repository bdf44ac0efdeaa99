// The split-screen set-up: both columns after opening, the page switches of
// each player, confirming and launching, going back, leaving, the face,
// item and option steps at their ends, and a slot with one or no record.
#include "engine/UKvGameOptions.h"
#include "menu/framework/MNU_Checkable.h"
#include "tests/menu/screens/CustomMenuFixture.h"

namespace
{
using SplitTestLookup = CMenuScreenLookup;

// Every test starts with the set-up already open, reached through the start button of the mission
// page. The two players share one display stack but not their input: player 1's keys go to the
// input stack and player 2's to a second stack, so a test drives one column through Key and Choose
// and can check that the other has not moved.
class SplitScreenSetUp : public CustomMenuTest
{
protected:
    void SetUp() override
    {
        // The flag goes on before the mission page is shown and started, so the click on its start
        // button is handled with split screen on. Clearing the recorded calls afterwards lets a
        // test compare the whole list with what it caused itself.
        CustomMenuTest::SetUp();
        Menu->m_bSplitScreen = 1;
        Menu->Display();
        Focusable(2, "P_CustomMission", "B_Start")->Click();
        GPreGameCalls.clear();
    }
    // Key of player 1 (the input stack) or player 2 (its own stack).
    static void Key(INT Player, MNU_CWidget::TKey Key)
    {
        (Player == 1 ? g_pInputPageStack : g_pInputPageStack1)->KeyDown(Key);
    }
    // Puts the player's focus on a settings button and presses A.
    static void Choose(INT Player, const char* Button)
    {
        // The button is looked for on the page on top of that player's own input stack, so it must
        // belong to the page the player is on at that moment. A failed assertion returns from this
        // helper only: the key is not sent, but the calling test runs on.
        MNU_CPage* Top = (Player == 1 ? g_pInputPageStack : g_pInputPageStack1)->Peek(false);
        ASSERT_TRUE(SplitTestLookup::FocusElement(Top, Button)) << Button;
        Key(Player, MNU_CWidget::KEY_Confirm);
    }
    // For example, player 2 and "_option" give "P_splitp2_option".
    static std::string PageName(INT Player, const char* Kind)
    {
        return "P_splitp" + std::to_string(Player) + Kind;
    }
    static MNU_CFocusable* Of(INT Player, const char* Kind, const char* Name)
    {
        return Element(PageName(Player, Kind).c_str(), Name);
    }
    static std::vector<std::string> Display3()
    {
        // Takes the last three pages drawn, bottom first: the background, player 1's column,
        // player 2's column. The stack must hold at least three pages, and the list is kept in a
        // variable so that both iterators belong to the same vector.
        std::vector<std::string> All = Names(g_pDisplayPageStack);
        return std::vector<std::string>(All.end() - 3, All.end());
    }
    // The display pages that lie under the set-up, bottom first, which is also all that remains
    // once it is left.
    static std::vector<std::string> Below()
    {
        return {"P_Main", "P_CustomMission", "P_MissionMain"};
    }
};
} // namespace

TEST_F(SplitScreenSetUp, OpensBothColumnsWithEveryChoiceReset)
{
    EXPECT_EQ(Split()->m_iReadyCount, 0);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings"}));
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings"});
    for (INT Player = 1; Player <= 2; Player++)
    {
        // Face 0 has to show in three places for each player: the settings page, the waiting page
        // and the page where the face is chosen. The latter two are filled on opening, before they
        // are ever shown.
        EXPECT_EQ(*SplitScreenMenuManager::FaceIndex(Player), 0);
        for (const char* Kind : {"_settings", "_Waiting"})
            EXPECT_EQ(Picture(PageName(Player, Kind).c_str(), "I_Preview"), Material("zoom_head_0")) << Kind;
        EXPECT_EQ(Picture(PageName(Player, "_settings_appearance").c_str(), "I_BodyPartValue"), Material("zoom_head_0"));
        // The mission's kit: a name in another letter case becomes the
        // record's, a name no record bears shows the slot's first record.
        const char* const Kit[4] = {"KvTest.Carbine", "KvTest.Pistol", "KvTest.Grenade", "KvTest.Grenade"};
        for (INT Slot = 0; Slot < 4; Slot++)
            EXPECT_EQ(*SplitScreenMenuManager::Equipment(Player, Slot), FString(Kit[Slot])) << Slot;
        EXPECT_EQ(Label(PageName(Player, "_settings_equipment").c_str(), "B_PrimaryGun"), "Carbine");
        // The item pictures count from 1 and the slots from 0, so "I_item2" shows slot 1, the
        // pistol.
        EXPECT_EQ(Picture(PageName(Player, "_Waiting").c_str(), "I_item2"),
                  MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[4], "KvTest.Pistol"));
        const std::string Option = PageName(Player, "_option");
        // Each row holds a button, its caption in "Cation1" and its value in "Cation2". The values
        // are the ones the set-up starts with for both players.
        const std::vector<std::vector<std::string>> Rows = {{"B_invert", "INVERT", "NO"},
                                                            {"B_vibration", "VIBRATION", "YES"},
                                                            {"B_Xsenstivity", "HORIZONTAL", "5"},
                                                            {"B_Ysenstivity", "VERTICAL", "5"},
                                                            {"B_controller", "CONTROLLER", "SCHEME ONE"}};
        for (const auto& Row : Rows)
        {
            EXPECT_EQ(Label(Option.c_str(), Row[0].c_str(), "Cation1"), Row[1]);
            EXPECT_EQ(Label(Option.c_str(), Row[0].c_str(), "Cation2"), Row[2]) << Player << " " << Row[0];
        }
        // The sensitivities start at 5, between their ends of 1 and 10, so no arrow of either row
        // is shown pressed.
        for (const char* Arrow : {"B_arrows_left1", "B_arrows_right1", "B_arrows_left2", "B_arrows_right2"})
            EXPECT_FALSE(Element(Option.c_str(), Arrow)->IsPressed()) << Arrow;
    }
    EXPECT_FALSE(GGameOptions->GetFlag(GOFLAG_SplitInvertMouse2));
    EXPECT_TRUE(GGameOptions->GetFlag(GOFLAG_SplitControllerVibration1));
    EXPECT_EQ(GGameOptions->SplitControllerScheme2, 1);
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(SplitScreenSetUp, BothConfirmationsLaunchOnceAndTheSecondWaitsForNothing)
{
    Choose(1, "B_ok");
    // One confirmation raises the count to 1 and swaps only that player's column for its waiting
    // page. Nothing is launched until the other player has confirmed too.
    EXPECT_EQ(Split()->m_iReadyCount, 1);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_Waiting", "P_splitp2_settings"}));
    EXPECT_TRUE(GPreGameCalls.empty());
    Choose(2, "B_ok");
    // The whole list is compared, so a second launch would fail here as well as a missing one.
    EXPECT_EQ(GPreGameCalls, std::vector<std::string>{"launch split screen"});
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_Waiting", "P_splitp2_settings"}))
        << "the second column never shows its waiting page";
}

TEST_F(SplitScreenSetUp, BackFromWaitingTakesTheConfirmationBackAndLeavesTheOtherColumn)
{
    // Player 2's focus is moved off its starting place first. If player 1's page switches rebuilt
    // or refocused the second column, the check on "B_option" below would show it.
    SplitTestLookup::FocusElement(Page(2, "P_splitp2_settings"), "B_option");
    Choose(1, "B_ok");
    Key(1, MNU_CWidget::KEY_Back);
    // Going back from the waiting page lowers the count from 1 to 0. If it stayed at 1, a
    // confirmation by player 2 alone would make it 2.
    EXPECT_EQ(Split()->m_iReadyCount, 0);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings"}));
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings"});
    EXPECT_EQ(Page(2, "P_splitp2_settings")->m_pFocusedElement, Of(2, "_settings", "B_option"));

    // The second player's switches leave the first column and its focus.
    SplitTestLookup::FocusElement(Page(2, "P_splitp1_settings"), "B_equipment");
    // The same check the other way round: player 1's focus is set by hand to "B_equipment", and
    // then player 2 changes page.
    Choose(2, "B_appearance");
    EXPECT_EQ(Display3(),
              (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings_appearance"}));
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings_appearance"});
    EXPECT_EQ(Page(2, "P_splitp1_settings")->m_pFocusedElement, Of(1, "_settings", "B_equipment"));
    // The first player's switches keep the second's page on top.
    Choose(1, "B_option");
    // Player 1's column lies below player 2's on the shared display stack, so its page has to be
    // exchanged underneath. Player 2's appearance page must still be the last entry, while player
    // 1's own input stack has the option page on top.
    EXPECT_EQ(Display3(),
              (std::vector<std::string>{"P_split_bg", "P_splitp1_option", "P_splitp2_settings_appearance"}));
    EXPECT_EQ(SplitTestLookup::TopName(g_pInputPageStack), FString("P_splitp1_option"));
    // Two ways back to the settings: A on the appearance page for player 2, and back on the option
    // page for player 1.
    Key(2, MNU_CWidget::KEY_Confirm);
    Key(1, MNU_CWidget::KEY_Back);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings"}));
}

TEST_F(SplitScreenSetUp, OnlyTheFirstPlayerLeavesTheSetUp)
{
    // On the settings page the back key does nothing for player 2: both columns and the second
    // input stack stay as they were.
    Key(2, MNU_CWidget::KEY_Back);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings"}));
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings"});
    // Player 2 confirms first, so the set-up is left with a count of 1. Leaving does not reset the
    // count, and the first test shows that a fresh opening finds it at 0.
    Choose(2, "B_ok");
    Key(1, MNU_CWidget::KEY_Back);
    EXPECT_EQ(Names(g_pDisplayPageStack), Below());
    // "P_MissionMain" is among the pages drawn but not here, because it does not take keys. The
    // second input stack has to end up empty, or player 2's keys would still reach a page that is
    // gone.
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission"}));
    EXPECT_TRUE(Names(g_pInputPageStack1).empty());
    EXPECT_EQ(Split()->m_iReadyCount, 1) << "kept until the next opening";
}

TEST_F(SplitScreenSetUp, FacesStopAtTheirEndsWithoutRewritingThePicture)
{
    for (INT Player = 1; Player <= 2; Player++)
    {
        Choose(Player, "B_appearance");
        MNU_CFocusable* Left = Of(Player, "_settings_appearance", "B_arrows_left");
        MNU_CFocusable* Right = Of(Player, "_settings_appearance", "B_arrows_right");
        // An arrow at its end is shown pressed in player 1's column but selected in player 2's, so
        // the state is read differently for each. The arrows are captured by reference and read
        // again on every call.
        auto Ends = [&] { return Player == 1 ? std::pair{Left->IsPressed(), Right->IsPressed()}
                                             : std::pair{Left->IsSelected(), Right->IsSelected()}; };
        EXPECT_EQ(Ends(), std::pair(true, false)) << Player;
        // This picture belongs to the settings page, which is not the page the player is on while
        // choosing a face. A step has to update it all the same.
        auto* Preview = static_cast<MNU_CImage*>(
            SplitTestLookup::FindElement(Page(2, PageName(Player, "_settings").c_str()), "I_Preview")->m_pWidget);
        // Null serves as a marker. Any rewrite of the picture would put a material back, so a
        // picture that is still null after the key proves that nothing was written.
        Preview->m_pMaterial = nullptr;
        Key(Player, MNU_CWidget::KEY_Left);
        EXPECT_EQ(Preview->m_pMaterial, nullptr) << "face 0 and left: nothing rewritten";
        Key(Player, MNU_CWidget::KEY_Right);
        EXPECT_EQ(Preview->m_pMaterial, Material("zoom_head_1"));
        EXPECT_EQ(Ends(), std::pair(false, false)) << Player;
        // From face 1, six steps to the right reach 7, the last of the eight faces 0 to 7.
        for (INT i = 0; i < 6; i++)
            Key(Player, MNU_CWidget::KEY_Right);
        EXPECT_EQ(*SplitScreenMenuManager::FaceIndex(Player), 7);
        EXPECT_EQ(Picture(PageName(Player, "_Waiting").c_str(), "I_Preview"), Material("zoom_head_7"));
        EXPECT_EQ(Ends(), std::pair(false, true)) << Player;
        Preview->m_pMaterial = nullptr;
        Key(Player, MNU_CWidget::KEY_Right);
        EXPECT_EQ(Preview->m_pMaterial, nullptr) << "face 7 and right: nothing rewritten";
        Key(Player, MNU_CWidget::KEY_Confirm);
        // The last page drawn is player 2's for both rounds of the loop: in the first because that
        // column lies on top, in the second because player 2 has just returned to it.
        EXPECT_EQ(Display3().back(), "P_splitp2_settings");
    }
}

TEST_F(SplitScreenSetUp, SensitivitiesStayInRangeAndRewriteTheirRowAtTheEnds)
{
    Choose(1, "B_option");
    MNU_CPage* Option = Page(2, "P_splitp1_option");
    SplitTestLookup::FocusElement(Option, "B_Xsenstivity");
    // Only the focused row shows its arrows. Those ending in 1 belong to the horizontal row and
    // those ending in 2 to the vertical one.
    EXPECT_TRUE(Element("P_splitp1_option", "B_arrows_left1")->m_bVisible);
    EXPECT_FALSE(Element("P_splitp1_option", "B_arrows_left2")->m_bVisible);
    // Five steps up from the starting 5 reach the upper bound of 10.
    for (INT i = 0; i < 5; i++)
        Key(1, MNU_CWidget::KEY_Right);
    EXPECT_EQ(GGameOptions->SplitXAxisSensitivity1, 10);
    // A wrong text is planted so that a rewrite can be seen. Unlike the faces, a sensitivity
    // writes its row again even when the step cannot change the value.
    CMenuScreenLookup::FindButton(Option, "B_Xsenstivity")->SetLabel("Cation2", "stale");
    Key(1, MNU_CWidget::KEY_Right);
    EXPECT_EQ(GGameOptions->SplitXAxisSensitivity1, 10);
    EXPECT_EQ(Label("P_splitp1_option", "B_Xsenstivity", "Cation2"), "10") << "written again at the bound";
    EXPECT_TRUE(Element("P_splitp1_option", "B_arrows_right1")->IsPressed());
    EXPECT_FALSE(Element("P_splitp1_option", "B_arrows_left1")->IsPressed());

    SplitTestLookup::FocusElement(Option, "B_Ysenstivity");
    EXPECT_FALSE(Element("P_splitp1_option", "B_arrows_left1")->m_bVisible);
    // Four steps take 5 down to 1, and the last two press against the lower bound without going
    // below it.
    for (INT i = 0; i < 6; i++)
        Key(1, MNU_CWidget::KEY_Left);
    EXPECT_EQ(GGameOptions->SplitYAxisSensitivity1, 1);
    EXPECT_TRUE(Element("P_splitp1_option", "B_arrows_left2")->IsPressed());
    EXPECT_FALSE(Element("P_splitp1_option", "B_arrows_right2")->IsPressed());
    EXPECT_EQ(GGameOptions->SplitYAxisSensitivity2, 5) << "the other player's own";
}

TEST_F(SplitScreenSetUp, TogglesAndTheSchemeGoRound)
{
    Choose(2, "B_option");
    MNU_CPage* Option = Page(2, "P_splitp2_option");
    SplitTestLookup::FocusElement(Option, "B_controller");
    std::vector<std::string> Seen;
    // From scheme 1, three presses of A go to 2, 3 and back to 1, so the choice wraps where the
    // sensitivities stop.
    for (INT i = 0; i < 3; i++)
    {
        Key(2, MNU_CWidget::KEY_Confirm);
        Seen.push_back(Label("P_splitp2_option", "B_controller", "Cation2"));
    }
    EXPECT_EQ(Seen, (std::vector<std::string>{"SCHEME TWO", "SCHEME THREE", "SCHEME ONE"}));
    EXPECT_EQ(GGameOptions->SplitControllerScheme2, 1);
    // The keys cannot reach 7, so it is stored directly and the row written from it. A value above
    // the last scheme is shown as the third.
    GGameOptions->SplitControllerScheme2 = 7;
    Split()->SetOptionButtonValue(2, SPLITOPTION_Scheme);
    EXPECT_EQ(Label("P_splitp2_option", "B_controller", "Cation2"), "SCHEME THREE");

    SplitTestLookup::FocusElement(Option, "B_invert");
    Key(2, MNU_CWidget::KEY_Confirm);
    // Each player has a flag of their own: player 2's toggle must leave player 1's off.
    EXPECT_TRUE(GGameOptions->GetFlag(GOFLAG_SplitInvertMouse2));
    EXPECT_FALSE(GGameOptions->GetFlag(GOFLAG_SplitInvertMouse1));
    EXPECT_EQ(Label("P_splitp2_option", "B_invert", "Cation2"), "YES");
    Key(2, MNU_CWidget::KEY_Back);
    EXPECT_EQ(Names(g_pInputPageStack1), std::vector<std::string>{"P_splitp2_settings"});
}

TEST_F(SplitScreenSetUp, ItemsStepThroughTheirSlotAndShortListsPressTheirEnds)
{
    Choose(1, "B_equipment");
    MNU_CPage* Gear = Page(2, "P_splitp1_settings_equipment");
    // Slot 0 maps to the arrows ending in 1, and so on. The pair is (left, right), and true means
    // there is no further record on that side.
    auto Arrows = [](INT Slot) {
        const std::string N = std::to_string(Slot + 1);
        return std::pair{Element("P_splitp1_settings_equipment", ("B_arrows_left" + N).c_str())->IsPressed(),
                         Element("P_splitp1_settings_equipment", ("B_arrows_right" + N).c_str())->IsPressed()};
    };
    // Primary: rifle, carbine; the mission's carbine is the last.
    EXPECT_EQ(Arrows(0), std::pair(false, true));
    SplitTestLookup::FocusElement(Gear, "B_PrimaryGun");
    EXPECT_TRUE(Element("P_splitp1_settings_equipment", "B_arrows_left1")->m_bVisible);
    EXPECT_FALSE(Element("P_splitp1_settings_equipment", "B_arrows_left2")->m_bVisible);
    Key(1, MNU_CWidget::KEY_Left);
    // One step left from the carbine reaches the rifle, the first record. The name, the label, the
    // picture on the settings page and the arrows all have to follow that one step.
    EXPECT_EQ(*SplitScreenMenuManager::Equipment(1, 0), FString("KvTest.Rifle"));
    EXPECT_EQ(Label("P_splitp1_settings_equipment", "B_PrimaryGun"), "Rifle");
    EXPECT_EQ(Picture("P_splitp1_settings", "I_item1"),
              MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[4], "KvTest.Rifle"));
    EXPECT_EQ(Arrows(0), std::pair(true, false));
    // At the first record a further step left stays there instead of wrapping to the carbine.
    Key(1, MNU_CWidget::KEY_Left);
    EXPECT_EQ(*SplitScreenMenuManager::Equipment(1, 0), FString("KvTest.Rifle"));
    EXPECT_EQ(*SplitScreenMenuManager::Equipment(2, 0), FString("KvTest.Carbine")) << "the other player's own";

    // One record: the left arrow alone. None: the mission's name stays,
    // both ends pressed, and steps change nothing.
    Split()->m_aSlotLists[2].Remove(1, 1);
    // The step is also what works the arrows out again after the list was shortened by hand. With
    // a single record the step to the right has nowhere to go.
    Split()->DelWithGearChange(1, WEAPONSLOT_FirstGadget, 1);
    EXPECT_EQ(Arrows(2), std::pair(true, false));
    Split()->m_aSlotLists[3].Empty();
    *SplitScreenMenuManager::Equipment(1, 3) = "Gear_None";
    // Step 0 only refreshes the row, while 1 and -1 try to move in an empty list. All three must
    // keep the stored name, show "NOTHING" and leave both arrows pressed.
    for (INT Step : {0, 1, -1})
    {
        Split()->DelWithGearChange(1, WEAPONSLOT_SecondGadget, Step);
        EXPECT_EQ(*SplitScreenMenuManager::Equipment(1, 3), FString("Gear_None")) << Step;
        EXPECT_EQ(Label("P_splitp1_settings_equipment", "B_SecondaryGadget"), "NOTHING");
        EXPECT_EQ(Arrows(3), std::pair(true, true));
    }

    // A on an item returns to the settings page, its check box cleared.
    auto* Item = static_cast<MNU_CCheckable*>(Element("P_splitp1_settings_equipment", "B_PrimaryGun"));
    // The focus is still on "B_PrimaryGun" from above, so A lands on that item.
    Key(1, MNU_CWidget::KEY_Confirm);
    EXPECT_FALSE(Item->m_bChecked);
    EXPECT_EQ(Display3(), (std::vector<std::string>{"P_split_bg", "P_splitp1_settings", "P_splitp2_settings"}));
}
