/*
 * Extends the session screens' test environment to one where matches can be created, listed and
 * set up from a lobby. SetUp writes the localised texts and puts a recording game manager in place
 * of the base fixture's. A test then calls LoadAll, which builds the pages by hand in one package,
 * loads the menus over it and only then makes the map list manager. TearDown removes the screen
 * managers before the base fixture takes down what they were built over.
 */
#include "tests/menu/screens/MatchSetupFixture.h"

#include "core/FConfigCache.h"
#include "menu/framework/MNU_AreaInstance.h"

IMPLEMENT_CLASS(UMatchSetupTestManager)

namespace
{
// A navigation bar of the four buttons' texts on the page.
void AddMatchBar(MNU_CPackage& Package, MNU_CPage& Page)
{
    MNU_CArea* Bar = new MNU_CArea;
    // The page's name is part of the bar's, as in "A_MatchBarP_CreateMatch", because the bars of
    // several pages share one package.
    Bar->SetName((std::string("A_MatchBar") + Page.m_szName).c_str());
    for (const char* Name : {"A_Text", "B_Text", "X_Text", "Y_Text", "A_Image", "B_Image", "X_Image", "Y_Image"})
        menupages::AddText(*Bar, Name);
    Package.m_lstAreas.push_back(Bar);
    // The page only holds an instance that links to the bar; the area itself is listed in the
    // package.
    static_cast<MNU_CAreaInstance*>(menupages::AddAreaElement(Page, "A_Navigation")->m_pWidget)->m_xLink.m_pArea = Bar;
}
} // namespace

void MatchSetupTest::SetUp()
{
    SessionScreensTest::SetUp();
    Put("XBoxLive.int",
        "[SessionTitles]\nGameType=GAME TYPE\nMaxPlayers=PLAYERS\nTimeBetnRound=BREAK\n"
        "[SessionOptions]\nOptionYes=YES\nOptionNo=NO\nBetweenRoundUnlimited=UNLIMITED\n"
        "[CreateMatch]\nL_MapListTitle=maps\nL_CreateMatchTitleSLink=SYSTEM LINK MATCH\n"
        "CalculatingMaxNumberOfPlayers=CALCULATING\nMaximumPlayersRecommended=%d players, 100%\n"
        "ServerAndClientLagMsg=SERVER AND CLIENT LAG\nClientLagMsg=CLIENT LAG\nServerLagMsg=SERVER LAG\n"
        "MapResetMsg=Drop the map?\nMapListResetMsg=Drop the rotation?\nB_Accept=CREATE\n"
        "[MatchList]\nNoMatchesFound=NO MATCHES\n");
    Put("KvInGameMP.int", "[Lobby]\nMsgBoxTitleChangeMap=CHANGE MAP\nMsgChangeMap=Change?\n"
                          "MsgBoxTitleChangingMap=CHANGING\nMsgChangingMap=Please wait\n"
                          "[LobbyServerSetup]\nB_Accept=ACCEPT\n");
    // Drops any copy read earlier, so that the texts just written are the ones found.
    for (const char* File : {"XBoxLive.int", "KvInGameMP.int"})
        GConfig->Flush(1, File);
    Setup = NewBareObject<UMatchSetupTestManager>("MatchSetupManager");
    // The base fixture's maps are taken over before its manager is replaced. Both the fixture's
    // pointer and the global must then name the new manager, or tests and screens would look at
    // different ones.
    Setup->Maps = Manager->Maps;
    Manager = Setup;
    GGameManager = Setup;
}

void MatchSetupTest::TearDown()
{
    // This global is a second pointer to the lobby deleted next, so it is cleared and not deleted.
    g_pLobbyUIFlowManager = nullptr;
    delete Lobby;
    // A test that never made one of these managers leaves a null pointer, on which delete does
    // nothing.
    delete g_pXLZolvaManager;
    g_pXLZolvaManager = nullptr;
    delete g_pCreateMatchManager;
    g_pCreateMatchManager = nullptr;
    delete g_pMatchListManager;
    g_pMatchListManager = nullptr;
    GSignedInLive = 0;
    GSystemLinkGame = 0;
    g_fstrLastKnownPage = FString();
    SessionScreensTest::TearDown();
    for (const char* File : {"XBoxLive.int", "KvInGameMP.int"})
        GConfig->Flush(1, File);
}

// Without is handed on to AddLobbyPages alone; the other pages are built whatever it says.
void MatchSetupTest::LoadAll(const char* Without)
{
    MNU_CPackage* P = Multiplayer();
    MNU_CPage* Create = menupages::AddPageOf(
        *P, "P_CreateMatch", {"LST_CreateMatchOptions", "L_CreateMatchTitle", "L_MaxPlayerCalcStatus", "L_OversizedMsg", "B_Accept"});
    AddMatchBar(*P, *Create);
    MNU_CPage* Matches = menupages::AddPageOf(*P, "P_MatchList", {"LST_Matches"});
    AddMatchBar(*P, *Matches);
    MNU_CArea* Details = new MNU_CArea;
    Details->SetName("A_MatchDetails");
    for (const char* T : {"L_ServerName", "L_LevelValue", "L_DedicatedValue", "L_OversizedValue", "L_LockedTeamsValue",
                          "L_PrefLangValue", "L_DifficultyValue", "L_TimeLeftValue", "L_VoiceActiveValue"})
        menupages::AddText(*Details, T);
    P->m_lstAreas.push_back(Details);
    static_cast<MNU_CAreaInstance*>(menupages::AddAreaElement(*Matches, "A_MatchListServerInfo")->m_pWidget)
        ->m_xLink.m_pArea = Details;
    AddMatchBar(*P, *menupages::AddPage(*P, "P_LiveMain"));
    menupages::AddPageOf(*P, "P_ServerInfo", {"LST_Options"});
    menupages::AddPageOf(*P, "P_ServerSetup", {"LST_Options", "B_Accept"});
    // The lobby's pages; its frame's navigation bar as the lobby reads it.
    AddLobbyPages(*P, Without);
    Load(P);
    g_pServerMapListManager = new CServerUIMapListManager(g_pDisplayPageStack, g_pInputPageStack, P, Menus);
}
