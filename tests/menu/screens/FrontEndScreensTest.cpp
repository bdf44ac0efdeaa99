// The press-start page and the main menu: Start, the music, the main page's
// bar and profile label, its buttons and the answers to its boxes.
#include "core/XnLocalize.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/StartMenuManager.h"
#include "tests/menu/screens/FrontEndScreensFixture.h"

using screens::Said;

namespace
{
std::vector<std::string> Music()
{
    std::vector<std::string> Out;
    for (const std::string& S : Said)
        if (S.rfind("music", 0) == 0)
            Out.push_back(S);
    return Out;
}
} // namespace

TEST_F(FrontEndScreensTest, StartLeavesThePressStartPageForTheMainMenuOnce)
{
    Load(FrontEnd());
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_PressStart"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_PressStart"});
    EXPECT_TRUE(Menus->bInPressStart);
    EXPECT_STREQ(*Manager->GetCurrentProfile(), "DEMO USER") << "entering the page made the demo profile current";

    // The load starts the music; the page's first tick asks again without
    // force, so one copy plays; no later tick asks.
    EXPECT_EQ(Music(), std::vector<std::string>{"music ScreensMusic 1"});
    for (int i = 0; i < 3; i++)
        g_pDisplayPageStack->Tick(0.02f);
    EXPECT_EQ(Music(), (std::vector<std::string>{"music ScreensMusic 1", "music ScreensMusic 0"}));
    EXPECT_EQ(((UScreensTestAudio*)Engine->Audio)->MusicStarts, 1);

    // A and B change nothing.
    Key(0);
    Key(1);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_PressStart"});
    EXPECT_FALSE(Menus->bMusicFadePending);

    ToMainMenu();
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
    EXPECT_TRUE(Menus->bMusicFadePending) << "the music fades to the options' volume";
    EXPECT_FALSE(Menus->bInPressStart);

    // Back on the press-start page later: no music on its ticks.
    Show("P_PressStart", true);
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_EQ(Music().size(), 2u);
    EXPECT_TRUE(Menus->bInPressStart);

    // "P_Main" already on top of the input stack below the press-start
    // page: each stack ends with one "P_Main".
    for (MNU_CPageStack* Stack : {g_pDisplayPageStack, g_pInputPageStack})
        while (Stack->Peek(false))
            Stack->Pop(false);
    Menus->PushPageForInput(Page("P_Main"), 1);
    Show("P_PressStart", true);
    ToMainMenu();
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
}

TEST_F(FrontEndScreensTest, TheMainPageClearsTheModesAndKeepsItsBarAndProfile)
{
    Load(FrontEnd());
    GSystemLinkGame = GBrowsingInLiveMenus = 1;
    ToMainMenu();
    EXPECT_FALSE(GSystemLinkGame);
    EXPECT_FALSE(GBrowsingInLiveMenus);

    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "A,Main_A");
    EXPECT_EQ(Text("P_Main", "L_Profile"), "DEMO USER");

    // Set only when it differs, letter case ignored.
    Menus->NavigationFormat = FString("a,MAIN_a");
    Menus->NavigationPage = nullptr;
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_EQ(Menus->NavigationPage, nullptr);

    // No hints while the pad is out or its box is up.
    Player->SetPadErrValue(1);
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "");
    Player->SetPadErrValue(0);
    bIsPadErrMsgDisplayed = 1;
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "");
    bIsPadErrMsgDisplayed = 0;
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "A,Main_A");

    // An empty profile name leaves the label.
    Manager->m_szCurrentProfile = FString();
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_EQ(Text("P_Main", "L_Profile"), "DEMO USER");
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(FrontEndScreensTest, MainMenuButtonsOpenWhatExists)
{
    Load(FrontEnd());
    ToMainMenu();
    Said.clear();
    EXPECT_EQ(Label("P_Main", "B_Campaign"), "START GAME");

    // The campaign screen accepts the veteran campaign and opens planning
    // over itself; back to the main page for the other buttons.
    if (!Manager->m_aCampaignMissions.Num())
        Manager->m_aCampaignMissions.AddItem(FString("Story"));
    Focusable("P_Main", "B_Campaign")->Click();
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_Campaign", "P_PreGame", "P_PreGameBriefing"}));
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Veteran);
    for (MNU_CPageStack* Stack : {g_pDisplayPageStack, g_pInputPageStack})
        while (!CMenuScreenLookup::IsTop(Stack, "P_Main"))
            Stack->Pop(false);
    EXPECT_EQ(Said, std::vector<std::string>{"close video"});

    // Without their managers these do nothing.
    for (const char* Name : {"B_Live", "B_Profiles", "B_SystemLink"})
    {
        Focusable("P_Main", Name)->Enable(true);
        Focusable("P_Main", Name)->Click();
        EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Main"}) << Name;
        EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1) << Name;
    }
    Focusable("P_Main", "B_Options")->Click();
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_Options"}));
    Key(MNU_CWidget::KEY_Back);
    // Both open the custom missions menu, which takes the game type kept in
    // the options.
    for (const char* Name : {"B_Custom", "B_splitscreen"})
    {
        Focusable("P_Main", Name)->Enable(true);
        GGameOptions->CustomMissionGameType = Name[2] == 's' ? 4 : 2;
        Focusable("P_Main", Name)->Click();
        EXPECT_EQ(g_pCustomMenuManager->m_bSplitScreen, Name[2] == 's') << Name;
        EXPECT_EQ(Manager->GetCurrentMissionGameType(), GGameOptions->CustomMissionGameType) << Name;
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_CustomMission"})) << Name;
        g_pDisplayPageStack->Pop(true);
        g_pInputPageStack->Pop(true);
    }

    // Key X keeps the page to come back to after signing in.
    Key(2);
    EXPECT_STREQ(*Menus->PendingLivePage, "P_Main");

    // Training: disabled, then box 50; accepting launches and locks.
    Focusable("P_Main", "B_Training")->Click();
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1) << "a disabled button";
    Focusable("P_Main", "B_Training")->Enable(true);
    Focusable("P_Main", "B_Training")->Click();
    ASSERT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 50);
    const KvZolvaMessageBoxManager::STMsgBoxParams* Box = g_pMsgBoxManager->CurrentMsgBox();
    EXPECT_EQ(Box->Buttons, (unsigned)KvZolvaMessageBoxManager::MSGBOX_AcceptCancel);
    EXPECT_EQ(Box->Title, FString(Localize("P_Main", "MSGBOXTRAINING_T", "PregameMenus")));
    Said.clear();
    Box->Handler->MsgBoxAccept(50);
    Box->Handler->MsgBoxAccept(49);
    EXPECT_EQ(Said, (std::vector<std::string>{"launch training", "lock 0"}));
}

TEST_F(FrontEndScreensTest, OnlyStartClosesThePulledPadBoxAndTheHintsComeBack)
{
    Load(FrontEnd());
    ToMainMenu();
    g_pDisplayPageStack->Tick(0.02f);
    Player->SetPadErrValue(1);
    Menus->NativeTick(0.02f);
    ASSERT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 55);
    EXPECT_TRUE(bIsPadErrMsgDisplayed);
    g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "");

    // Accepting and key A leave it up.
    KvZolvaMessageBoxHandler* Answer = g_pMsgBoxManager->CurrentMsgBox()->Handler;
    Answer->MsgBoxAccept(55);
    Key(0);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 55);
    Player->SetPadErrValue(1);
    Key(8);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    EXPECT_FALSE(bIsPadErrMsgDisplayed);
    EXPECT_EQ(Player->GetPadErrValue(), 0);
    EXPECT_STREQ(*Menus->NavigationFormat, "A,Main_A") << "the bar saved when the box opened";
    EXPECT_EQ(Menus->NavigationPage, Page("P_Main"));
}

TEST_F(FrontEndScreensTest, APackageWithoutTheProfileLabelLogsItOnceAndTheMainPageWorks)
{
    Load(FrontEnd("L_Profile"));
    ToMainMenu();
    for (int i = 0; i < 3; i++)
        g_pDisplayPageStack->Tick(0.02f);
    EXPECT_STREQ(*Menus->NavigationFormat, "A,Main_A");
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Menu package 2: page \"P_Main\" has no element \"L_Profile\""});
}

TEST_F(FrontEndScreensTest, WithoutTheMainPageStartOnlyEmptiesTheStacks)
{
    MNU_CPackage* P = FrontEnd();
    MNU_CPage* Main = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(P, "P_Main"));
    Main->SetName("P_Elsewhere");
    Load(P);
    Key(8);
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    EXPECT_TRUE(Names(g_pInputPageStack).empty());
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Menu package 2 has no page \"P_Main\""});
}
