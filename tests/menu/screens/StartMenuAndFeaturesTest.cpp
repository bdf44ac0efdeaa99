// The start-menu overlay (where it may open, its buttons, closing, the way
// back to the main menu) and the special features (their lists, choices
// and ways back).
#include "core/XnLocalize.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/SpecialFeatureMenuManager.h"
#include "menu/screens/StartMenuManager.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

using screens::Said;

namespace
{
// What DisplayStartMenu returns when it refuses to open; otherwise the tests expect 0. The literal
// is too large for a signed 32-bit integer, hence the cast.
constexpr INT Fail = (INT)0x80004005;
} // namespace

TEST_F(FrontEndScreensTest, TheStartMenuOpensOnlyWhereItMay)
{
    Load(FrontEnd());
    CStartMenuManager* M = g_pStartMenuManager;
    // An empty stack and the pages it may not cover: refused, the context
    // noted ("" for none).
    for (MNU_CPageStack* Stack : {g_pDisplayPageStack, g_pInputPageStack})
        while (Stack->Peek(false))
            Stack->Pop(false);
    // With both stacks empty there is no page to draw over, so the request is refused and the
    // context is noted as an empty string.
    EXPECT_EQ(M->DisplayStartMenu(1), Fail);
    EXPECT_STREQ(*M->m_strContextPage, "");
    for (const char* Context : {"P_PressStart", "P_MsgBox", "P_OptionPopup", "P_SigningIn", "P_SignIn", "P_Passcode"})
    {
        // The page goes on the display stack alone while the input stack is still empty. The right
        // context is noted all the same, so it is taken from what is drawn.
        g_pDisplayPageStack->Push(Page(Context), true);
        EXPECT_EQ(M->DisplayStartMenu(1), Fail) << Context;
        // The context is noted even though the menu is refused, so m_strContextPage alone does not
        // tell that the menu is open; m_bShown does.
        EXPECT_STREQ(*M->m_strContextPage, Context);
        EXPECT_FALSE(M->m_bShown);
        EXPECT_EQ(Names(g_pDisplayPageStack).back(), Context) << "nothing pushed";
        // Taken off again so that the next context is judged as the top page by itself.
        g_pDisplayPageStack->Pop(false);
    }

    struct
    {
        const char* Context;
        // Whether "B_MainMenu" and "B_Options" should be enabled over that page. The main page
        // turns off the way to itself, an options page turns off the options, and a page that is
        // neither leaves both on.
        bool MainMenu, Options;
    } Cases[] = {{"P_Main", false, true}, {"P_OptionsVideo", true, false}, {"P_OptionsLive_AppearanceSelect", true, false},
                 {"P_Deep1", true, true}};
    for (const auto& Case : Cases)
    {
        Show(Case.Context, true);
        ASSERT_EQ(M->DisplayStartMenu(1), 0) << Case.Context;
        EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_StartMenu");
        EXPECT_EQ(Names(g_pInputPageStack).back(), "P_StartMenu");
        // Peek(true) passes over the start menu and gives the page beneath it, which is still
        // there to be drawn.
        EXPECT_EQ(g_pDisplayPageStack->Peek(true), Page(Case.Context)) << "drawn over its context";
        EXPECT_EQ(Focusable("P_StartMenu", "B_MainMenu")->IsEnabled(), Case.MainMenu) << Case.Context;
        EXPECT_EQ(Focusable("P_StartMenu", "B_Options")->IsEnabled(), Case.Options) << Case.Context;
        EXPECT_FALSE(Focusable("P_StartMenu", "B_Friends")->IsEnabled());
        EXPECT_FALSE(Focusable("P_StartMenu", "B_Players")->IsEnabled());
        // The button is named for signing out, but here, with system link off, it carries the
        // sign-in text.
        EXPECT_EQ(Label("P_StartMenu", "B_SignOutLive"), Localize("P_StartMenu", "B_SignInLive", "PregameMenus"));
        EXPECT_EQ(Page("P_StartMenu")->m_pFocusedElement, Focusable("P_StartMenu", "B_Resume"));
        EXPECT_STREQ(*Menus->NavigationFormat, "A,SPStart_A,B,SPStart_B");
        // The second request closes it and gives the bar back.
        Menus->SetNavigationBar(Page(Case.Context), FString("A,Main_A"), FString());
        // The same request with the same argument closes the menu when it is already shown, and
        // returns 0 for that too.
        EXPECT_EQ(M->DisplayStartMenu(1), 0);
        EXPECT_EQ(Names(g_pDisplayPageStack).back(), Case.Context);
        EXPECT_FALSE(M->m_bShown);
    }
}

TEST_F(FrontEndScreensTest, TheStartMenusButtonsFollowTheModesAndItsKeysCloseIt)
{
    Load(FrontEnd());
    CStartMenuManager* M = g_pStartMenuManager;
    ToMainMenu();
    Show("P_Deep1", true);
    // The bar is set before the menu opens, so that there is a known text to find again after
    // closing.
    Menus->SetNavigationBar(Page("P_Deep1"), FString("A,Main_A"), FString());
    ASSERT_EQ(M->DisplayStartMenu(1), 0);

    // The focused sign-in button goes off when system link starts: the next
    // tick gives the focus to "B_Resume" and relabels it.
    ASSERT_TRUE(CMenuScreenLookup::FocusElement(Page("P_StartMenu"), "B_SignOutLive"));
    // The flag is global, so it is put back to 0 below before the menu is opened again. The
    // buttons are not changed at once: the tick of the display stack makes them follow the new
    // mode.
    GSystemLinkGame = 1;
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_FALSE(Focusable("P_StartMenu", "B_SignOutLive")->IsEnabled());
    EXPECT_EQ(Label("P_StartMenu", "B_SignOutLive"), Localize("P_StartMenu", "B_SignOutLive", "PregameMenus"));
    // The focus has to leave a button that has just been disabled, or the player would be left on
    // one that cannot be used.
    EXPECT_EQ(Page("P_StartMenu")->m_pFocusedElement, Focusable("P_StartMenu", "B_Resume"));
    GSystemLinkGame = 0;

    // Escape and Start close it, the saved bar back.
    Key(1);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_Deep1");
    EXPECT_STREQ(*Menus->NavigationFormat, "A,Main_A");
    ASSERT_EQ(M->DisplayStartMenu(1), 0);
    // The menu was opened afresh for this second key, and this time the input stack is checked:
    // closing takes the menu off both stacks.
    Key(8);
    EXPECT_EQ(Names(g_pInputPageStack).back(), "P_Deep1");
    // A close request under a box does nothing; the shown flag stays.
    ASSERT_EQ(M->DisplayStartMenu(1), 0);
    Show("P_MsgBox", false);
    // The box is now the top page and the menu lies beneath it. The request still returns 0, so
    // that result alone does not mean the menu was closed.
    EXPECT_EQ(M->DisplayStartMenu(0), 0);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_MsgBox");
    EXPECT_TRUE(M->m_bShown);
}

TEST_F(FrontEndScreensTest, TheStartMenusMainMenuButtonUnwindsToTheMainPage)
{
    Load(FrontEnd());
    ToMainMenu();
    // Three pages deep: one on both stacks, one drawn only, one taking the
    // keys only.
    Show("P_Deep1", true);
    Show("P_Deep2", false, false);
    // Before the menu opens, the display stack is Main, Deep1, Deep2 and the input stack is Main,
    // Deep1, Deep3. The two differ above Deep1, which is what this test is about.
    Menus->PushPageForInput(Page("P_Deep3"), 0);
    ASSERT_EQ(g_pStartMenuManager->DisplayStartMenu(1), 0);
    // Emptied so that only the sounds of the button itself are compared.
    Said.clear();
    Focusable("P_StartMenu", "B_MainMenu")->Click();
    EXPECT_EQ(Said, std::vector<std::string>{"stop all sounds"});
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    // Neither display page was the input stack's top when popped.
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Deep1", "P_Deep3"}));

    // Sign-in notes the page on top to come back to.
    ASSERT_EQ(g_pStartMenuManager->DisplayStartMenu(1), 0);
    Focusable("P_StartMenu", "B_SignOutLive")->Click();
    // The menu itself is the top page when its button is clicked, so that is the page noted, not
    // the main page under it.
    EXPECT_STREQ(*Menus->PendingLivePage, "P_StartMenu");
}

TEST_F(FrontEndScreensTest, TheMoviesListTheMissionsReachedAndAChoiceSetsTheMission)
{
    Load(FrontEnd());
    // Placement new on the array appends an element and builds the string in it, so the missions
    // get indices 0 to 3 in this order.
    for (const char* Mission : {"MapA", "MapB", "MapC", "MapD"})
        new (Manager->m_aCampaignMissions) FString(Mission);
    ToMainMenu();
    Focusable("P_Main", "B_Movies")->Enable(true);
    Focusable("P_Main", "B_Movies")->Click();
    // The credits are drawn over the features page but take no keys, which is why they are missing
    // from the input stack.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_SpecialFeatures", "P_Credits"}));
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_SpecialFeatures"}));
    EXPECT_EQ(Text("P_SpecialFeatures", "L_MovieName"), Localize("P_SpecialFeatures", "MAINTITLE", "PregameMenus"));
    EXPECT_STREQ(*Menus->NavigationFormat, "A,SF_A,B,SF_B");

    // The movies and the previews share this one list on the sub page, so each section has to fill
    // it anew.
    MNU_CList* List = CMenuScreenLookup::FindList(Page("P_SpecialSubPage"), "SL_Features");
    struct
    {
        BYTE Progress[3];
        std::vector<std::string> Items;
    } Cases[] = {{{0, 0, 0}, {"NAME MapA"}}, {{2, 0, 1}, {"NAME MapA", "NAME MapB", "NAME MapC"}}};
    for (const auto& Case : Cases)
    {
        // A progress of 0 lists the first mission alone. A progress of 2 in one of the three
        // entries lists missions 0 to 2, and MapD, not yet reached, stays out.
        appMemcpy(Manager->m_aCampaignProgress, Case.Progress, 3);
        Focusable("P_SpecialFeatures", "B_cinematics")->Click();
        std::vector<std::string> Items;
        for (const MNU_CList::Item& Item : List->m_lstItems)
            Items.push_back(Item.m_strName);
        // The second round would also show items left over from the first, since the same list is
        // filled again.
        EXPECT_EQ(Items, Case.Items);
        EXPECT_EQ(List->m_nSelection, 0);
        EXPECT_EQ(Text("P_SpecialFeatures", "L_MovieName"), Localize("P_SpecialFeatures", "MOVIESTITLE", "PregameMenus"));
        // Now the sub page takes the keys, above the features page, until Escape on the list takes
        // it off again.
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_SpecialFeatures", "P_SpecialSubPage"}));
        // Escape on the list: the credits again.
        Focusable("P_SpecialSubPage", "SL_Features")->Escape();
        EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_SpecialFeatures", "P_Credits"}));
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_SpecialFeatures"}));
    }

    // Choosing item 1 among the movies sets its mission, nothing else.
    Focusable("P_SpecialFeatures", "B_cinematics")->Click();
    List->m_nSelection = 1;
    const std::vector<std::string> Before = Names(g_pDisplayPageStack);
    Focusable("P_SpecialSubPage", "SL_Features")->Click();
    // Item 1 is MapB because the list keeps the order of the missions. The choice starts nothing:
    // the pages drawn are the same before and after.
    EXPECT_STREQ(*Manager->GetCurrentMission(), "MapB");
    EXPECT_EQ(Names(g_pDisplayPageStack), Before);
    Focusable("P_SpecialSubPage", "SL_Features")->Escape();

    // Among the previews a choice does nothing.
    Manager->SetCurrentMission(FString("Kept"));
    Focusable("P_SpecialFeatures", "B_previews")->Click();
    ASSERT_EQ(List->m_lstItems.size(), (size_t)PreviewCount);
    // Each preview item carries a pointer to its file name as user data, and the first item must
    // carry the first entry of the table.
    EXPECT_STREQ((const char*)List->m_lstItems[0].m_pUser, PreviewFileNames[0].File);
    Focusable("P_SpecialSubPage", "SL_Features")->Click();
    EXPECT_STREQ(*Manager->GetCurrentMission(), "Kept");
    Focusable("P_SpecialSubPage", "SL_Features")->Escape();

    // Escape on the main page uncovers the main menu.
    Focusable("P_SpecialFeatures", "B_previews")->Escape();
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
}

TEST_F(FrontEndScreensTest, TheFeaturesWayBackStopsWhereTheirPageIsNot)
{
    Load(FrontEnd());
    ToMainMenu();
    Show("P_Deep1", true);
    // Neither stack holds the main page: nothing is popped.
    g_pSFMenuManager->ListBoxCancel();
    g_pSFMenuManager->Exit();
    // Had either call popped without looking for the features page first, "P_Deep1" would be gone.
    // The credits added by the cancel also stay, since Exit finds no page of its own to go back
    // from.
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Deep1"}));
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_Deep1", "P_Credits"}))
        << "the cancel's main section shows its credits";
}

TEST_F(FrontEndScreensTest, APackageWithoutTheFeaturesPagesLogsThemAndTheScreenDoesNothing)
{
    // The pages are renamed before the package is loaded, so the managers look for their names and
    // find nothing. "P_SpecialSubPage" keeps its name and can still be shown.
    MNU_CPackage* P = FrontEnd();
    for (const char* Name : {"P_SpecialFeatures", "P_StartMenu"})
        static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(P, Name))->SetName("P_Gone");
    Load(P);
    ToMainMenu();
    g_pSFMenuManager->Display();
    g_pSFMenuManager->DisplaySection(SF_Movies);
    g_pSFMenuManager->ListBoxAccept();
    g_pSFMenuManager->Exit();
    EXPECT_EQ(g_pStartMenuManager->DisplayStartMenu(1), Fail);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_SpecialSubPage"}));
    // Each missing page is logged once, and none of the five calls above adds a line of its own.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Menu package 2 has no page \"P_StartMenu\"",
                                                   "Menu package 2 has no page \"P_SpecialFeatures\""}));
}
