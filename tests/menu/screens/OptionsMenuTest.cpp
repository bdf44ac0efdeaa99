// The options menu: the sections each menu system offers, opening and
// leaving the menu and its sections, the opening page's hints, the
// controller page's views and scheme list.
#include <algorithm>
#include <memory>

#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "tests/menu/screens/OptionsMenuFixture.h"

namespace
{
using Lookup = CMenuScreenLookup;

// The names run from the bottom of the stack to the top, so the last one is the page in front.
std::vector<std::string> OptionsStack(const MNU_CPageStack* Stack)
{
    std::vector<std::string> Out;
    for (const auto& M : Stack->m_lstPages)
        Out.push_back(M.m_pPage->m_szName);
    return Out;
}
} // namespace

// Creates one menu for each combination of front end and split screen and reads the state of its
// section buttons. The first loop works on these extra menus, the checks after it on the menu the
// interaction made.
TEST_F(OptionsMenuTest, EachMenuSystemOffersItsSections)
{
    LoadFrontEnd();
    // Enabled and drawn, input to voice.
    const struct
    {
        const char* Context;
        bool bFrontEnd, bSplitScreen;
        const char* Offered; // per button: E enabled and drawn, D disabled but drawn, H hidden and disabled
    } Cases[] = {
        {"front end", true, false, "EEEDDE"},
        {"in game or lobby", false, false, "EHEDHE"},
        {"split-screen front end", true, true, "EEEDHE"},
        {"split-screen game", false, true, "EHEDHE"},
    };
    for (const auto& Case : Cases)
    {
        // Set before the menu is created, because the buttons are settled while its pages are
        // initialized.
        GSplitScreenMenu = Case.bSplitScreen;
        std::unique_ptr<COptionsMenuManager> Other(OtherMenu(Case.bFrontEnd));
        std::string Offered;
        for (const char* Name : COptionsMenuManager::SectionButtons)
        {
            MNU_CFocusable* Button = Lookup::FindFocusable(Other->m_pOptionsPage, Name);
            // One letter per button, in the order of SectionButtons. The "?" stands for a button
            // that is enabled but not drawn; no case expects it, so that state fails the
            // comparison.
            Offered += Button->IsEnabled() ? (Button->m_bVisible ? 'E' : '?') : (Button->m_bVisible ? 'D' : 'H');
        }
        EXPECT_EQ(Offered, Case.Offered) << Case.Context;
        // Only the front end shows the pad pictures.
        MNU_CElement* Pad = Lookup::FindElement(Other->m_pControllerPage, "I_buttons");
        EXPECT_EQ(static_cast<MNU_CImage*>(Pad->m_pWidget)->m_pMaterial != nullptr, Case.bFrontEnd) << Case.Context;
    }
    // The front end's own menu: texts of the main page, the frame and the rows.
    EXPECT_EQ(Label("P_Main", "B_Options"), "OPTIONS");
    EXPECT_EQ(Lookup::FindButton(OptionsPage("P_Options"), "B_Input")->m_strDefaultLabel, "INPUT");
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Title"), "OPTIONS");
    EXPECT_EQ(ElementText("P_OptionsController", "L_start"), "PAUSE");
    // An option row keeps its name in the label "L_OptionName", next to its value, while plain
    // buttons use their default label.
    EXPECT_EQ(Lookup::FindButton(OptionsPage("P_OptionsInput"), "InvertMouse")->m_mapLabels["L_OptionName"],
              "INVERT LOOK");
    EXPECT_EQ(Lookup::FindButton(OptionsPage("P_OptionsLive"), "B_ChangeAppearance")->m_strDefaultLabel,
              "APPEARANCE");
}

// Follows both page stacks through opening, switching and leaving. The display stack holds what is
// drawn and the input stack what takes keys, so the two differ once a section is open.
TEST_F(OptionsMenuTest, SectionsOpenOverTheFramePageAndTheBackKeyLeavesThemOneByOne)
{
    LoadFrontEnd();
    ToMainMenu();
    Lookup::FocusElement(Page("P_Main"), "B_Options");
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    EXPECT_EQ(OptionsStack(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    EXPECT_EQ(Hints(OptionsPage("P_Options")), "A:CHOOSE B:BACK ");

    // "P_Options" on top of both: the main section pushes nothing more.
    Menu->DisplaySection(OPTION_SECTION_MAIN);
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    EXPECT_EQ(OptionsStack(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));

    // Checks a button other than the one about to be clicked, so that the check can only go away
    // if opening a section clears them all.
    static_cast<MNU_CCheckable*>(Row("P_Options", "B_Video"))->SetChecked(true);
    Key(MNU_CWidget::KEY_Confirm); // "B_Input" has the focus
    EXPECT_EQ(Menu->m_eSection, OPTION_SECTION_INPUT);
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_Options", "P_OptionsSubPage", "P_OptionsInput"}));
    // The frame page "P_OptionsSubPage" is missing here on purpose: it is drawn around the section
    // but takes no keys.
    EXPECT_EQ(OptionsStack(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Options", "P_OptionsInput"}));
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Section"), "INPUT SETTINGS");
    EXPECT_FALSE(static_cast<MNU_CCheckable*>(Row("P_Options", "B_Video"))->m_bChecked) << "checks cleared";

    // A page over the section (a pop-up) keeps it when the section changes.
    Menus->PushPageForDisplay(Page("P_OptionPopup"), 0);
    Menu->DisplaySection(OPTION_SECTION_VIDEO);
    // With the pop-up in front nothing is taken off. The frame and the new section go on top,
    // which makes seven pages.
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_Options", "P_OptionsSubPage", "P_OptionsInput", "P_OptionPopup",
                                        "P_OptionsSubPage", "P_OptionsVideo"}));
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Section"), "VIDEO SETTINGS");
    // Seven pages less five leaves "P_Main" and "P_Options" for the back key checks that follow.
    for (INT i = 0; i < 5; i++)
        g_pDisplayPageStack->Pop(false);
    g_pInputPageStack->Pop(false);
    Menu->DisplaySection(OPTION_SECTION_INPUT);

    // The first back closes the section and takes the frame page with it; the second closes the
    // menu itself.
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Menu->m_eSection, OPTION_SECTION_MAIN);
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    EXPECT_EQ(OptionsStack(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(OptionsStack(g_pInputPageStack), std::vector<std::string>{"P_Main"});
    // The main page sets its hints during a tick, so they are not back until the stack has run
    // once.
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_EQ(Menus->NavigationPage, Page("P_Main")) << "the main page's own hints";
    EXPECT_EQ(Menus->NavigationFormat, FString("A,Main_A"));
}

// The menu remembers the hints of the page that opened it and puts them back on leaving. That page
// is handed to Display; a null page means there is nothing to restore.
TEST_F(OptionsMenuTest, LeavingGivesTheOpeningPageItsHintsBack)
{
    LoadFrontEnd();
    MNU_CPage* Lobby = OptionsPage("P_Lobby");
    Menus->SetNavigationBar(Lobby, FString("A,LOBBY_A"), FString());
    Menu->Display(Lobby);
    EXPECT_EQ(Menus->NavigationPage, OptionsPage("P_Options"));
    // Changes the bar while the menu is open. The A hint expected afterwards can then only come
    // from what was remembered at the opening.
    Menus->SetNavigationBar(Lobby, FString("B,PG_B"), FString());
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Menus->NavigationPage, Lobby);
    EXPECT_EQ(Menus->NavigationFormat, FString("A,LOBBY_A"));
    EXPECT_EQ(Hints(Lobby), "A:READY B: ");

    // Opened with no page, leaving touches no bar.
    Menu->Display(nullptr);
    // This time the change has to last: no page was handed over, so even the "P_Lobby" of the
    // earlier opening must not be restored.
    Menus->SetNavigationBar(Lobby, FString("B,PG_B"), FString());
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Hints(Lobby), "A: B:CANCEL ");
}

// One page serves two views, buttons and sticks. Each has its own labels, section title, hints and
// scheme names, and a confirm switches between them.
TEST_F(OptionsMenuTest, TheControllerPageShowsTheButtonSchemeOrTheSticks)
{
    LoadFrontEnd();
    Menu->Display(nullptr);
    // The four labels that follow the button scheme; 5 keeps the last texts.
    const struct
    {
        INT Scheme;
        const char* L2;
        const char* L1;
        const char* Square;
        const char* Circle;
    } Cases[] = {
        {0, "NIGHT VISION", "SWITCH WEAPON", "TEAM HOLD", "ZULU"},
        {1, "TEAM HOLD", "ZULU", "SWITCH WEAPON", "NIGHT VISION"},
        {2, "TEAM HOLD", "SWITCH WEAPON", "NIGHT VISION", "ZULU"},
        {5, "TEAM HOLD", "SWITCH WEAPON", "NIGHT VISION", "ZULU"},
    };
    for (const auto& Case : Cases)
    {
        // The labels are filled when the section opens, so the scheme has to be set first. Going
        // back to the main section at the end of the pass makes the next one open the page afresh.
        Options->m_byButtonScheme = (BYTE)Case.Scheme;
        Menu->DisplaySection(OPTION_SECTION_CONTROLLER);
        EXPECT_EQ(ElementText("P_OptionsController", "L_L2"), Case.L2) << Case.Scheme;
        EXPECT_EQ(ElementText("P_OptionsController", "L_L1"), Case.L1) << Case.Scheme;
        EXPECT_EQ(ElementText("P_OptionsController", "L_but_square"), Case.Square) << Case.Scheme;
        EXPECT_EQ(ElementText("P_OptionsController", "L_but_circle"), Case.Circle) << Case.Scheme;
        Menu->DisplaySection(OPTION_SECTION_MAIN);
    }
    // Leaves the unknown scheme 5 behind, so the checks below run on a scheme that the list can
    // select.
    Options->m_byButtonScheme = 0;
    Menu->DisplaySection(OPTION_SECTION_CONTROLLER);
    EXPECT_EQ(ElementText("P_OptionsController", "L_R2"), "RELOAD");
    EXPECT_EQ(ElementText("P_OptionsController", "L_start"), "PAUSE");
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Section"), "BUTTONS");
    EXPECT_EQ(Hints(OptionsPage("P_OptionsSubPage")), "A:TO STICKS B:BACK ");
    EXPECT_EQ(Menu->m_aButtonWidgets.Num(), 18);
    EXPECT_EQ(Menu->m_aAnalogWidgets.Num(), 5);
    // Both sets of labels lie on the same page, so the view in use depends on hiding the other
    // set.
    EXPECT_TRUE(Lookup::FindElement(OptionsPage("P_OptionsController"), "L_L1")->m_bVisible);
    EXPECT_FALSE(Lookup::FindElement(OptionsPage("P_OptionsController"), "L_analogL2")->m_bVisible);
    MNU_CList* Schemes = Lookup::FindList(OptionsPage("P_OptionsController"), "LST_Schemes");
    // The texts name only "ButtonConfig1" and "AnalogConfig1", so either view lists a single
    // scheme.
    ASSERT_EQ(Schemes->m_lstItems.size(), 1u);
    EXPECT_EQ(Schemes->m_lstItems[0].m_strName, "BUTTONS ONE");
    EXPECT_EQ(Schemes->m_nSelection, 0);

    // A click anywhere on the page switches to the sticks; the view stays
    // when the menu is left and opened again.
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Section"), "STICKS");
    EXPECT_EQ(ElementText("P_OptionsController", "L_analogL2"), "MOVE");
    EXPECT_EQ(Hints(OptionsPage("P_OptionsSubPage")), "A:TO BUTTONS B:BACK ");
    EXPECT_TRUE(Lookup::FindElement(OptionsPage("P_OptionsController"), "I_tumbstick")->m_bVisible);
    EXPECT_FALSE(Lookup::FindElement(OptionsPage("P_OptionsController"), "I_buttons")->m_bVisible);
    // The list was filled again for the sticks. The pointer taken earlier still holds, as the list
    // itself stays.
    EXPECT_EQ(Schemes->m_lstItems[0].m_strName, "STICKS ONE");
    // Two steps: from the section to the main page, then out of the menu.
    Key(MNU_CWidget::KEY_Back);
    Key(MNU_CWidget::KEY_Back);
    Menu->Display(nullptr);
    Menu->DisplaySection(OPTION_SECTION_CONTROLLER);
    EXPECT_EQ(ElementText("P_OptionsSubPage", "L_Section"), "STICKS");
    EXPECT_TRUE(Lookup::FindElement(OptionsPage("P_OptionsController"), "L_analogL2")->m_bVisible);

    // The focus on the list loads the selected scheme: its index is kept.
    Options->m_byAnalogScheme = 3;
    // 3 lies outside the list of one row. Taking the focus writes the index of the selected row,
    // so the scheme goes from 3 to 0.
    Row("P_OptionsController", "LST_Schemes")->SetFocus();
    EXPECT_EQ(Options->m_byAnalogScheme, 0);
    EXPECT_EQ(Schemes->m_lstItems.size(), 1u);
}

// Runs the whole menu on a package with one page and two elements. Each gap must end in a log line
// or a skipped step.
TEST_F(OptionsMenuTest, AMissingPageOrElementIsReportedAndSkipped)
{
    MNU_CPackage* Thin = new MNU_CPackage("Options");
    menupages::AddPageOf(*Thin, "P_Options", {"B_Input", "L_Title"});
    // Loaded by hand here, because LoadFrontEnd would put the full package in the slot.
    Slot6 = Thin;
    Load(FrontEnd());
    Menu = g_pOptionsManager;
    EXPECT_NE(Log.Lines.end(), std::find(Log.Lines.begin(), Log.Lines.end(),
                                         "Menu package 6 has no page \"P_OptionsController\""));
    EXPECT_NE(Log.Lines.end(), std::find(Log.Lines.begin(), Log.Lines.end(),
                                         "Menu package 6: page \"P_Options\" has no element \"B_Voice\""));
    // Every section asks for pages that are not there: nothing is pushed.
    Menu->Display(nullptr);
    // "P_Options" exists and was pushed by Display, so two pages are the most the stack can hold
    // while each section fails to find its own.
    for (INT s = OPTION_SECTION_INPUT; s <= OPTION_SECTION_VOICE; s++)
    {
        Menu->DisplaySection((EOPTION_SECTION)s);
        EXPECT_EQ(OptionsStack(g_pDisplayPageStack), (std::vector<std::string>{"P_PressStart", "P_Options"})) << s;
    }
    // Called directly, since the rows that would lead to them are not there. Each has to cope with
    // its missing page or list and leave the stack as it was.
    Menu->OnControllerSwitch();
    Menu->OnSchemeChange();
    Menu->m_LiveOptions.DisplayAppearanceOption(1);
    Menu->m_LiveOptions.SelectAppearance();
    EXPECT_EQ(OptionsStack(g_pDisplayPageStack), (std::vector<std::string>{"P_PressStart", "P_Options"}));
}
