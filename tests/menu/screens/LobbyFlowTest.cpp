// The lobby's flow: opening and closing, the button sets, the server states,
// the header and countdown, the buttons' commands and boxes.
#include "tests/menu/screens/LobbyFixture.h"

// Calls DisplayLobby(1) on a lobby that is already open and has been moved to another section. The
// page stacks must come out the same as after the first opening, with no page twice, and the
// section must go back to the player list.
TEST_F(LobbyTest, OpeningTwiceClosesAndReopensInThePlayerList)
{
    TwoTeams();
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    const std::vector<std::string> Shown = {"P_MultiplayerLobby", "P_LobbyOptions_Main", "P_LobbyPlayerListAdv"};
    EXPECT_EQ(Names(g_pDisplayPageStack), Shown);
    // The player list is displayed but takes no input, so the input stack is one page shorter than
    // the display stack.
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_MultiplayerLobby", "P_LobbyOptions_Main"}));
    Lobby->DisplaySection(LOBBYSECTION_EQUIPMENT, 1);
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_EQUIPMENT);
    // HeaderReads goes up by one for each GetServerName call. Taking it just before the reopening
    // makes the exact +1 below count that reopening alone.
    const INT Reads = Manager->HeaderReads;
    Lobby->DisplayLobby(1);
    EXPECT_EQ(Names(g_pDisplayPageStack), Shown);
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Manager->HeaderReads, Reads + 1) << "a fresh header";
    Lobby->DisplayLobby(0);
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    EXPECT_TRUE(Names(g_pInputPageStack).empty());
    EXPECT_EQ(Lobby->m_bShown, 0);
}

// Walks one lobby through each button set while GSignedInLive is still 0 from SetUp. The last two
// cases share a configuration and differ only in hosting: the host starts on B_Level, the others
// on B_Server_Setup.
TEST_F(LobbyTest, NotSignedInTheOnlineButtonsAreOffAndTheFocusStartsByConfiguration)
{
    struct Case
    {
        ELOBBY_BUTTON_CONFIG Config;
        UBOOL bHosting;
        const char* Page;
        const char* Focused;
    };
    const Case Cases[] = {{LOBBY_BUTTON_CONFIG_START, 1, "P_LobbyOptions_Start", "B_Resume"},
                          {LOBBY_BUTTON_CONFIG_DEDICATED, 1, "P_LobbyOptions_Dedicated", "B_Server_Setup"},
                          {LOBBY_BUTTON_CONFIG_MAIN, 1, "P_LobbyOptions_Main", "B_Level"},
                          {LOBBY_BUTTON_CONFIG_MAIN, 0, "P_LobbyOptions_Main", "B_Server_Setup"}};
    MakeLobby();
    for (const Case& C : Cases)
    {
        // Hosting and configuration are set before the lobby opens, because the focus expected
        // below depends on both.
        Manager->bHosting = C.bHosting;
        Lobby->SetLobbyButtonConfig(C.Config);
        Lobby->DisplayLobby(1);
        MNU_CPage* Buttons = Page(C.Page);
        ASSERT_NE(Buttons->m_pFocusedElement, nullptr);
        EXPECT_STREQ(Buttons->m_pFocusedElement->m_szName, C.Focused) << C.Page << " " << C.bHosting;
        // The button sets differ, so a name may be absent: B_Disconnect is only on the start page.
        // The null result is skipped and not counted as a failure.
        for (const char* Name : {"B_PlayersList", "B_FriendsList", "B_Statistics", "B_Disconnect"})
            if (MNU_CFocusable* B = MNU_CUtil::FindFocusableInArea(Buttons, Name))
            {
                EXPECT_FALSE(B->IsEnabled()) << C.Page << " " << Name;
            }
        // Stays set while nobody is signed in; the next test sees it drop to 0 on the first update
        // after signing in.
        EXPECT_EQ(Lobby->m_bReconfigure, 1);
        // Closed after each case, so the next one opens from a hidden lobby and not by way of a
        // reopening.
        Lobby->DisplayLobby(0);
    }
}

// Follows one lobby from signed out to signed in, then through the sign-out question. The same
// sign-out request that does nothing at first must bring up the box once GSignedInLive is set.
TEST_F(LobbyTest, SignedInTheButtonsComeOnAndSigningOutAsksFirst)
{
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_START);
    Lobby->DisplayLobby(1);
    Lobby->SendSignOutCommand();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1) << "no box while not signed in";
    // Signing in is seen on the next frame.
    GSignedInLive = 1;
    // A step of zero seconds is enough, so noticing the sign-in does not wait for time to pass as
    // the header refresh does.
    Lobby->Update(0.0f);
    EXPECT_EQ(Lobby->m_bReconfigure, 0);
    for (const char* Name : {"B_PlayersList", "B_FriendsList", "B_Statistics", "B_Disconnect"})
        EXPECT_TRUE(Button("P_LobbyOptions_Start", Name)->IsEnabled()) << Name;
    Button("P_LobbyOptions_Start", "B_Disconnect")->Click();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 105);
    EXPECT_STREQ(*Boxes.CurrentMsgBox()->Text, "Sign out?");
    // Cancelling unchecks the buttons.
    auto* Disconnect = static_cast<MNU_CCheckable*>(Button("P_LobbyOptions_Start", "B_Disconnect"));
    // Checked by hand, so that the 0 expected after cancelling can only come from the cancel and
    // not from the button having been unchecked already.
    Disconnect->SetChecked(true);
    Boxes.MsgBoxCancel();
    EXPECT_EQ(Disconnect->m_bChecked, 0);
}

// Hosting is turned off before the lobby is made. B_Server_Setup keeps its name but takes the text
// of B_Server_SetupClient and leads to the information section, where a host's click leads to the
// set-up section.
TEST_F(LobbyTest, ANonHostSeesTheServerInformationInPlaceOfTheSetUp)
{
    Manager->bHosting = 0;
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    EXPECT_FALSE(Button("P_LobbyOptions_Main", "B_Launch")->IsEnabled());
    EXPECT_FALSE(Button("P_LobbyOptions_Main", "B_Level")->IsEnabled());
    EXPECT_EQ(Label("P_LobbyOptions_Main", "B_Server_Setup"), "SERVER INFO");
    Button("P_LobbyOptions_Main", "B_Server_Setup")->Click();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_SERVERINFO);
    // The launch button stays the host's.
    Lobby->EnableLaunchButton(1);
    EXPECT_FALSE(Button("P_LobbyOptions_Main", "B_Launch")->IsEnabled());
    // Back, main-menu key: the client's quit box.
    Button("P_LobbyOptions_Main", "B_Options")->KeyDown((MNU_CWidget::TKey)9);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 100);
    EXPECT_STREQ(*Boxes.CurrentMsgBox()->Text, "Leave the session?");
}

// Drives the lobby only through NewServerState, whose first argument is the state left and the
// second the state entered. The manager's own ServerState field stays at 1 throughout, so what
// changes here follows from the arguments and bDedicated.
TEST_F(LobbyTest, ServerStatesOpenAndCloseTheLobbyByMachine)
{
    MakeLobby();
    // A player's machine: 1 and 5 open the between-round lobby, others close.
    Lobby->NewServerState(0, 1);
    EXPECT_EQ(Lobby->m_eButtonConfig, LOBBY_BUTTON_CONFIG_MAIN);
    EXPECT_EQ(Lobby->m_bShown, 1);
    Lobby->NewServerState(1, 4);
    EXPECT_EQ(Lobby->m_bShown, 0);
    Lobby->NewServerState(4, 5);
    EXPECT_EQ(Lobby->m_bShown, 1);
    Lobby->NewServerState(5, 2);
    EXPECT_EQ(Lobby->m_bShown, 0);

    // A dedicated server: 1 opens its own set; 5 changes nothing; 2 and 3
    // reopen with the launch controls off and the options focused.
    Manager->bDedicated = 1;
    // The same call as at the start of the test, on the same lobby. Only bDedicated has changed,
    // so the different button set is due to it.
    Lobby->NewServerState(0, 1);
    EXPECT_EQ(Lobby->m_eButtonConfig, LOBBY_BUTTON_CONFIG_DEDICATED);
    EXPECT_EQ(Label("P_LobbyOptions_Dedicated", "B_Level"), "MAP ROTATION");
    const std::vector<std::string> Before = Names(g_pDisplayPageStack);
    Lobby->NewServerState(1, 5);
    EXPECT_EQ(Names(g_pDisplayPageStack), Before);
    // The lobby is already open when each state arrives, so both passes also cover reopening over
    // a shown lobby.
    for (EServerState State : {2, 3})
    {
        Lobby->NewServerState(1, State);
        EXPECT_EQ(Lobby->m_bShown, 1) << (INT)State;
        for (const char* Name : {"B_Server_Setup", "B_Level", "B_Launch"})
            EXPECT_FALSE(Button("P_LobbyOptions_Dedicated", Name)->IsEnabled()) << Name;
        EXPECT_STREQ(Page("P_LobbyOptions_Dedicated")->m_pFocusedElement->m_szName, "B_Options");
    }
    Lobby->NewServerState(3, 6);
    EXPECT_EQ(Lobby->m_bShown, 1) << "a dedicated server keeps its lobby";
}

// Time is fed in by hand through Update, so the refresh can be pinned to a step. The countdown
// setting and the 64.6 seconds left are in place before the lobby opens.
TEST_F(LobbyTest, TheHeaderChangesTwiceASecondAndTheCountdownRoundsItsSeconds)
{
    TwoTeams();
    Manager->ServerName = "base camp";
    Manager->DisplayCountdown = 1;
    Manager->Remaining = 64.6f;
    Player->GameReplicationInfo = NewBareObject<AGameReplicationInfo>("LobbyReplication");
    Player->GameReplicationInfo->MaxPlayers = 8;
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    // The 8 is the MaxPlayers set above. The 0 shows that the count does not come from the five
    // players of TwoTeams.
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_ServerName"), "BASE CAMP (0/8)") << "a client's counts";
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_MatchResult"), "WON BY ALPHA");
    const INT Reads = Manager->HeaderReads;
    // Five steps of 0.1 come to about 0.5 and bring no read; the sixth takes the total to about
    // 0.6 and brings exactly one.
    for (INT i = 0; i < 5; i++)
        Lobby->Update(0.1f);
    EXPECT_EQ(Manager->HeaderReads, Reads) << "not within half a second";
    Lobby->Update(0.1f);
    EXPECT_EQ(Manager->HeaderReads, Reads + 1);
    // 64.6 rounds to 65 seconds, which is one minute and five. Cutting off the fraction would have
    // given 1:04.
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_Countdown"), "1:05");
    // Time already run out shows as zero and not as a negative time. Six steps are enough to pass
    // the half second again.
    Manager->Remaining = -3.0f;
    for (INT i = 0; i < 6; i++)
        Lobby->Update(0.1f);
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_Countdown"), "0:00");

    // No player in state 1 hides the countdown, as does configuration 0,
    // whose change empties the match result too.
    Manager->Players.clear();
    Lobby->Update(0.1f);
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_Countdown"), "");
    // A player is back and DisplayCountdown is still 1, so the countdown that stays empty below is
    // down to the configuration.
    Manager->Players = {{"alpha"}};
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_START);
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_MatchResult"), "");
    for (INT i = 0; i < 6; i++)
        Lobby->Update(0.1f);
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_Countdown"), "");
    // The configuration change emptied this text at once, and the six steps since then have
    // covered a header refresh, which wrote it again.
    EXPECT_EQ(Text("P_MultiplayerLobby", "L_MatchResult"), "WON BY ALPHA");
    Player->GameReplicationInfo = nullptr;
}

// Presses buttons as a host, which is the manager's default, and looks at what each leaves behind:
// a console command, a section or a message box.
TEST_F(LobbyTest, TheButtonsSendTheirCommands)
{
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    auto* Launch = static_cast<MNU_CCheckable*>(Button("P_LobbyOptions_Main", "B_Launch"));
    // Empties what set-up and opening may have sent, so the comparison below can demand exactly
    // one command.
    Commands().clear();
    Launch->Click(); // a check box: checked by the click, unchecked by the lobby
    EXPECT_EQ(Commands(), std::vector<std::string>{"allpr"});
    EXPECT_EQ(Launch->m_bChecked, 0);
    Lobby->EnableLaunchButton(0);
    EXPECT_FALSE(Launch->IsEnabled());
    Lobby->EnableLaunchButton(1);
    EXPECT_TRUE(Launch->IsEnabled());
    Button("P_LobbyOptions_Main", "B_Level")->Click();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_LEVELSETUP);
    Button("P_LobbyOptions_Main", "B_Server_Setup")->Click();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_SERVERSETUP);
    Button("P_LobbyOptions_Main", "B_Options")->KeyDown((MNU_CWidget::TKey)1);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 100);
    EXPECT_STREQ(*Boxes.CurrentMsgBox()->Text, "End the session?");

    // The in-round menu closes on B or Start, on any element.
    Boxes.ClosePendingMsgBoxes();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_START);
    Lobby->DisplayLobby(1);
    EXPECT_EQ(Lobby->m_bShown, 1);
    // The key goes to B_Resume as a key press and not as a click, so the closing comes from the
    // key.
    Button("P_LobbyOptions_Start", "B_Resume")->KeyDown((MNU_CWidget::TKey)8);
    EXPECT_EQ(Lobby->m_bShown, 0);
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
}

// Runs the same short session once per name: open, launch, a few updates, close. Each pass builds
// its own package and lobby, so nothing carries over from the one before. Getting through the
// calls is most of the check; the display stack must also be empty after closing.
TEST_F(LobbyTest, AMissingPageOrButtonIsReportedAndSkipped)
{
    for (const char* Without : {"P_LobbyOptions_Main", "B_Launch", "A_LobbyServerInfo", "LST_PlayersAdv",
                                "icon_life", "P_MultiplayerLobby"})
    {
        SCOPED_TRACE(Without);
        TwoTeams();
        MakeLobby(LobbyPackage(Without));
        Lobby->NewServerState(0, 1);
        // Sent directly and not by a click, so it also runs in the pass that has no B_Launch to
        // press.
        Lobby->SendLaunchCommand();
        // Three steps of 0.3 make 0.9 seconds, enough to pass the half-second mark, so the header
        // refresh also runs on the incomplete pages.
        for (INT i = 0; i < 3; i++)
            Lobby->Update(0.3f);
        Lobby->DisplayLobby(0);
        EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
        // The same order as in TearDown: global, lobby, handlers, package. Setting Lobby and the
        // slot to null lets the next pass fill them and keeps TearDown from deleting them a second
        // time after the last one.
        g_pLobbyUIFlowManager = nullptr;
        delete Lobby;
        Lobby = nullptr;
        menupages::DropMenuHandlers();
        delete g_pMenuPackages[2];
        g_pMenuPackages[2] = nullptr;
    }
    // Log gathers lines over all the passes, so it is looked at once after the loop.
    EXPECT_FALSE(Log.Lines.empty());
}
