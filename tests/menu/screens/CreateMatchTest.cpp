// The create-match screen, the system-link entry and the match lists.
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "tests/menu/screens/MatchSetupFixture.h"

namespace
{
// Uses the shared stacks and the front-end package in slot 2. The tests that call this store the
// result in g_pCreateMatchManager.
CCreateMatchSLinkManager* NewCreateMatch(UKvZolvaInteraction* Menus)
{
    return new CCreateMatchSLinkManager(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
}
} // namespace

TEST_F(MatchSetupTest, ShowingTheCreateMatchPageNeedsItsPartsAndFillsItOnce)
{
    LoadAll();
    // A missing page, interaction or display stack: refused, nothing shown.
    {
        // Each of these three managers lacks exactly one part, so a refusal can be traced to that
        // part.
        CCreateMatchSLinkManager NoInteraction(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], nullptr);
        CCreateMatchSLinkManager NoStack(nullptr, g_pInputPageStack, g_pMenuPackages[2], Menus);
        MNU_CPackage Empty("Empty");
        CCreateMatchSLinkManager NoPage(g_pDisplayPageStack, g_pInputPageStack, &Empty, Menus);
        // The constant has its top bit set, so it is cast to the signed INT that the call returns;
        // as an INT it is negative.
        for (CCreateMatchSLinkManager* M : {&NoInteraction, &NoStack, &NoPage})
            EXPECT_EQ(M->DisplayCreateMatch(1), (INT)0x80004003);
    }
    // Checked before the parent page is pushed, so a page left behind by one of the refused calls
    // would show here.
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());

    CCreateMatchSLinkManager* Create = NewCreateMatch(Menus);
    g_pCreateMatchManager = Create;
    // The parent lies under the create page, which lets the hiding step below prove that it
    // removes its own page and nothing more.
    Menus->PushPageForDisplay(Page("P_Parent"), 1);
    EXPECT_EQ(Create->DisplayCreateMatch(1), 0);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_CreateMatch"}));
    EXPECT_EQ(Text("P_CreateMatch", "L_CreateMatchTitle"), "SYSTEM LINK MATCH");
    EXPECT_EQ(Text("P_CreateMatch", "L_MaxPlayerCalcStatus"), "CALCULATING");
    // The format is a flat list of pairs, a key letter followed by the name of its text.
    EXPECT_STREQ(*Menus->NavigationFormat, "B,SLinkCreateMatch_B,A,SLinkCreateMatch_A");
    MNU_CList* Options = List("P_CreateMatch", "LST_CreateMatchOptions");
    EXPECT_EQ(Options->m_lstItems.size(), 6u);
    EXPECT_EQ(Options->m_nRowCount, 6) << "every option row shows";
    // Again: only reloaded.
    CMenuScreenLookup::FindText(Page("P_CreateMatch"), "L_CreateMatchTitle")->m_strText = "kept";
    // The title was overwritten with a marker just before. Had the page been filled again the
    // marker would be gone, a second push would give three pages, and adding the options again
    // would give more than six rows.
    EXPECT_EQ(Create->DisplayCreateMatch(1), 0);
    EXPECT_EQ(Text("P_CreateMatch", "L_CreateMatchTitle"), "kept");
    EXPECT_EQ(Names(g_pDisplayPageStack).size(), 2u);
    EXPECT_EQ(Options->m_lstItems.size(), 6u);
    // Hidden: the list empties, the page leaves both stacks.
    EXPECT_EQ(Create->DisplayCreateMatch(0), 0);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_Parent"});
    EXPECT_TRUE(Options->m_lstItems.empty());
}

TEST_F(MatchSetupTest, TheRecommendationWarnsOfLagByTheOversizedFlagAndTheNumbers)
{
    LoadAll();
    CCreateMatchSLinkManager* Create = NewCreateMatch(Menus);
    g_pCreateMatchManager = Create;
    struct Case
    {
        UBOOL bOversized;
        INT Recommended, Max;
        const char* Text;
    };
    // Two separate tests make up the warning: the oversized flag gives the client part, and a
    // recommendation below the maximum gives the server part. So 1 with 6 of 8 names both, 0 with
    // 6 of 8 names only the server, and 8 or 9 of 8 without the flag gives no text.
    const Case Cases[] = {{1, 6, 8, "SERVER AND CLIENT LAG"},
                          {1, 8, 8, "CLIENT LAG"},
                          {0, 6, 8, "SERVER LAG"},
                          {0, 8, 8, ""},
                          {0, 9, 8, ""}};
    for (const Case& C : Cases)
    {
        Setup->bOversized = C.bOversized;
        Setup->Recommended = C.Recommended;
        // Set directly in the query parameters, so the option list need not be shown or changed
        // for each case.
        Create->m_QueryParams.m_iMaxPlayers = C.Max;
        Create->DisplayRecommendation();
        EXPECT_EQ(Text("P_CreateMatch", "L_OversizedMsg"), C.Text) << C.bOversized << " " << C.Recommended;
    }
    // The localised text is no format: its other percent sign stays.
    EXPECT_EQ(Text("P_CreateMatch", "L_MaxPlayerCalcStatus"), "9 players, 100%");
}

TEST_F(MatchSetupTest, AcceptingTheOptionsOpensTheMapListAndItsAnswersCreateTheMatch)
{
    LoadAll();
    CCreateMatchSLinkManager* Create = NewCreateMatch(Menus);
    g_pCreateMatchManager = Create;
    Menus->PushPageForDisplay(Page("P_Parent"), 1);
    // The last chosen settings are where the screen starts from: type 6 is what the set-up
    // receives once the options are accepted.
    g_sLastChosenSessionSettings.m_eGameType = 6;
    g_sLastChosenSessionSettings.SetMapName(FString("Bravo"));
    Create->DisplayCreateMatch(1);
    Create->AcceptMatchOptions();
    EXPECT_STREQ(*g_fstrLastKnownPage, "CreateMatchSysLink");
    EXPECT_EQ(Setup->GameType, 6);
    EXPECT_NE(Create->m_pGameTypeOptions, nullptr);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_CreateMatch", "P_MapSelection"}));
    // The manager registers itself as the list's listener. The steps below call MapListCancelled
    // and MapListAccepted themselves instead of working the list.
    EXPECT_EQ(g_pServerMapListManager->m_pNotify, (CServerUIMapListManagerNotify*)Create);
    EXPECT_EQ(g_pServerMapListManager->m_bExcludeCurrentMap, 0);

    // Leaving the list asks first; cancel keeps it, accept hides it.
    Create->MapListCancelled();
    // Box 36 is the question about leaving the list; the next test passes the same number to
    // MsgBoxAccept.
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 36);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Title, "MAPS");
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Text, "Drop the map?");
    g_pMsgBoxManager->MsgBoxCancel();
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_MapSelection");
    Create->MapListCancelled();
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Parent", "P_CreateMatch"}));
    EXPECT_TRUE(Setup->Heard.empty()) << "nothing created";

    // A type without a set (a dedicated rotation's first entry of type 12)
    // drops the old set and makes none.
    g_pServerMapListManager->m_bDedicated = 1;
    // The entry's type 12 wins over the last chosen type 6, as the set-up's game type shows after
    // the options are accepted again.
    g_pServerMapListManager->m_aRotation.AddItem(new STMapInfo{FString("8"), FString("Alpha"), 12});
    Create->AcceptMatchOptions();
    EXPECT_EQ(Setup->GameType, 12);
    EXPECT_EQ(Create->m_pGameTypeOptions, nullptr);

    // A dedicated server's rotation: the map option stays, the match is
    // created on the list's current map (the rotation's first).
    g_pServerMapListManager->Display(0, FString(), 0, 12, 16, 1, nullptr, nullptr);
    // Emptied so that the create line expected below is the only one recorded.
    Setup->Heard.clear();
    Create->m_pMapOption->SetMap(FString("Alpha"));
    // Set again after Display(), so the case does not depend on what that call left in the flag.
    g_pServerMapListManager->m_bDedicated = 1;
    g_pServerMapListManager->m_szCurrentMap = "Charlie";
    // Three different maps are in play, which shows where the name comes from: Alpha is in the
    // rotation, Charlie is the list's current map, and Bravo is the argument. Bravo is used in
    // neither this call nor the later one.
    Create->MapListAccepted(0, FString("Bravo"));
    EXPECT_EQ(Create->m_pMapOption->m_szMapName, FString("ALPHA"));
    // The mixed case shows that the name came from the rotation entry. The map option holds its
    // name in upper case, as the BRAVO of the next test shows.
    EXPECT_EQ(Setup->Heard, std::vector<std::string>{"create [xuid] [xnaddr] Alpha"});
    // Not dedicated: the map option takes the list's map.
    g_pServerMapListManager->m_bDedicated = 0;
    // The rotation holds plain pointers, so Empty() would drop the entry without freeing it.
    delete g_pServerMapListManager->m_aRotation(0);
    g_pServerMapListManager->m_aRotation.Empty();
    Create->MapListAccepted(0, FString("Bravo"));
    EXPECT_EQ(Create->m_pMapOption->m_szMapName, FString("CHARLIE"));
}

TEST_F(MatchSetupTest, WithoutTheMapListTheOptionsAreStillAcceptedAndTheMatchCreated)
{
    LoadAll();
    // The global is deleted and also set to null, because the manager under test finds the list
    // through it.
    delete g_pServerMapListManager;
    g_pServerMapListManager = nullptr;
    CCreateMatchSLinkManager* Create = NewCreateMatch(Menus);
    g_pCreateMatchManager = Create;
    g_sLastChosenSessionSettings.m_eGameType = 3;
    Create->AcceptMatchOptions();
    EXPECT_EQ(Setup->GameType, 3) << "the chosen type";
    EXPECT_NE(Create->m_pGameTypeOptions, nullptr);
    Create->m_pMapOption->SetMap(FString("Bravo"));
    // Without a list the map comes from the map option, so the match is created on BRAVO and the
    // Alpha passed here has no effect.
    Create->MapListAccepted(0, FString("Alpha"));
    // Accepting the box normally hides the list. With no list it must do nothing, and the single
    // create line below shows that it starts no second match.
    Create->MsgBoxAccept(36);
    EXPECT_EQ(Setup->Heard, std::vector<std::string>{"create [xuid] [xnaddr] BRAVO"});
}

TEST_F(MatchSetupTest, TheSystemLinkEntryReplacesItsManagersAndTheOnlineEntryWaitsForSignIn)
{
    LoadAll();
    g_pXLZolvaManager = new XLZolvaManager(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
    g_pXLZolvaManager->DisplaySystemLink();
    EXPECT_EQ(GSystemLinkGame, 1);
    ASSERT_NE(g_pMatchListManager, nullptr);
    ASSERT_NE(g_pCreateMatchManager, nullptr);
    EXPECT_STREQ(*Menus->NavigationFormat, "X,XLiveMatchList_X,Y,SLinkMatchList_Y,B,SLinkMatchList_B,A,SLinkMatchList_A");
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty()) << "the system-link list shows nothing";
    // Again: new managers (the old ones deleted; the sanitizer build sees a
    // use of them).
    g_pXLZolvaManager->DisplaySystemLink();
    ASSERT_NE(g_pCreateMatchManager, nullptr);
    // A page that displays shows that the second entry left a working manager in the global, not
    // just a pointer that is not null.
    EXPECT_EQ(g_pCreateMatchManager->DisplayCreateMatch(1), 0);

    // Not signed in: only the page to show after the sign-in.
    g_pXLZolvaManager->Display();
    // Before the sign-in the entry only notes the page's name and leaves the display stack alone;
    // the same call after the sign-in pushes the page.
    EXPECT_STREQ(*Menus->PendingLivePage, "LiveMain");
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    GSignedInLive = 1;
    g_pXLZolvaManager->Display();
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_LiveMain"});
    EXPECT_STREQ(*Menus->NavigationFormat, "X,LiveMain_X,B,LiveMain_B,A,LiveMain_A");

    // The entry's end takes both managers with it.
    delete g_pXLZolvaManager;
    // The test clears this pointer itself. The other two globals are cleared by the entry's
    // destructor, which the checks below rely on.
    g_pXLZolvaManager = nullptr;
    EXPECT_EQ(g_pCreateMatchManager, nullptr);
    EXPECT_EQ(g_pMatchListManager, nullptr);
}

TEST_F(MatchSetupTest, TheMatchListFindsNothingAndClearsToOneRow)
{
    LoadAll();
    CMatchListSystemLinkManager Matches(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
    // Searching and refreshing report the same failure code, a negative value once cast to INT,
    // while the calls in the loop below succeed.
    EXPECT_EQ(Matches.SearchSessions(), (INT)0x80350001);
    EXPECT_EQ(Matches.RefreshSessions(), (INT)0x80350001);
    // A braced list is evaluated from left to right, so the match list is displayed before the
    // other calls run.
    for (INT Result : {Matches.DisplayMatchList(1), Matches.JoinSelectedSession(), Matches.ClearSessions(),
                       Matches.CloseSearch(), Matches.Update(0.1f)})
        EXPECT_EQ(Result, 0);
    MNU_CList* Rows = List("P_MatchList", "LST_Matches");
    EXPECT_TRUE(Rows->m_lstItems.empty()) << "the system-link kind's clearing does nothing";
    // Two stale rows are put in by hand, so that one remaining row proves they were removed and
    // not just added to.
    Rows->m_lstItems.emplace_back("old", nullptr);
    Rows->m_lstItems.emplace_back("older", nullptr);
    // The qualified name calls the base version and skips the system-link override, which leaves
    // the list as it is.
    Matches.CMatchListManager::ClearSessions();
    ASSERT_EQ(Rows->m_lstItems.size(), 1u);
    EXPECT_EQ(Rows->m_lstItems[0].m_lstColumns[0].m_strText, "NO MATCHES");
    EXPECT_EQ(Rows->m_nSelection, 0);
    EXPECT_EQ(Rows->m_nRowCount, 1);
    // Its search parameters start as a new search's.
    EXPECT_EQ(Matches.m_SearchParams.m_iQueryKind, 1);
    EXPECT_EQ(Matches.m_SearchParams.m_iMaxPlayers, 16);
}
