/*
 * Builds the surroundings a session-screen test runs in and takes them down again. SetUp writes
 * the texts the options read and points the engine's globals at bare objects owned by the fixture,
 * and TearDown puts the former values back. In between, a test passes the package made by
 * Multiplayer to Load, which hangs it on a menu interaction, and may call RunGame or JoinGame to
 * give the options a session to read or write. Those calls rely on the level and player made in
 * SetUp, so they must come after it.
 */
#include "tests/menu/screens/SessionFixture.h"

#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Util.h"

IMPLEMENT_CLASS(USessionTestManager)
IMPLEMENT_CLASS(ASessionTestMPGame)

namespace
{
// A navigation bar of the buttons A, B, X and Y (texts only) on the page.
void AddSessionBar(MNU_CPackage& Package, MNU_CPage& Page)
{
    MNU_CArea* Bar = new MNU_CArea;
    // The page's name is part of the area's name, so each page gets a bar of its own in the
    // package, such as A_BarP_Parent.
    Bar->SetName((std::string("A_Bar") + Page.m_szName).c_str());
    for (const char* Name : {"A_Text", "B_Text", "X_Text", "Y_Text"})
        menupages::AddText(*Bar, Name);
    Package.m_lstAreas.push_back(Bar);
    MNU_CElement* Nav = menupages::AddAreaElement(Page, "A_Navigation");
    // The package holds the area; the element on the page only links to it.
    static_cast<MNU_CAreaInstance*>(Nav->m_pWidget)->m_xLink.m_pArea = Bar;
}
} // namespace

void SessionScreensTest::SetUp()
{
    MenuEngineTest::SetUp();
    Put("XBoxLive.int",
        "[SessionTitles]\nGameType=GAME TYPE\nMaxPlayers=PLAYERS\nTimePerRound=ROUND TIME\nTimeBetnRound=BREAK\n"
        "Minutes=min\nSeconds=s\nAutoBalanceTeams=BALANCE\nFriendlyFire=FRIENDLY FIRE\nLanguage=LANGUAGE\n"
        "[SessionOptions]\nOptionYes=YES\nOptionNo=NO\nBetweenRoundUnlimited=UNLIMITED\nLangEnglish=ENGLISH\n"
        "LangFrench=FRENCH\nLangGerman=GERMAN\nLangItalian=ITALIAN\nLangSpanish=SPANISH\nLangUnknown=?\n"
        "OptionDedicated=DEDICATED\nOptionNonDedicated=LISTEN\nDifficulty1=EASY\nDifficulty2=MEDIUM\n"
        "Difficulty3=HARD\n"
        "[CreateMatch]\nL_MapListTitle=MAPS\nL_MapName=MAP\nL_MapMaxPlayers=MAX\n");
    Put("KvInGameMP.int", "[LobbyLevelSetup]\nMsgMapListFull=FULL\nMsgNoMapsWereSelected=NONE CHOSEN\n"
                          "[Lobby]\nMsgNoMoreMapsCanBeSelected=NO MORE\n");
    // Read afresh: an earlier test may have read its own texts of these files.
    for (const char* File : {"XBoxLive.int", "KvInGameMP.int"})
        GConfig->Flush(1, File);
    Manager = NewBareObject<USessionTestManager>("SessionManager");
    // With these limits a request for at least 8 players yields Alpha and Bravo and drops Charlie,
    // whose limit is 4.
    Manager->Maps = {{"Alpha", 8}, {"Bravo", 16}, {"Charlie", 4}};
    // The Kept members copied the old globals when the fixture was constructed, so overwriting
    // them from here on loses nothing.
    GGameManager = Manager;
    GGameOptions = NewBareObject<UKvGameOptions>("SessionOptions");
    GServerOptions = NewBareObject<UKvServerInfo>("SessionServer");
    Rotation = NewBareObject<AKvMapList>("SessionRotation");
    GServerOptions->MapList = Rotation;
    Level = new FLevelFixture;
    Game = NewBareObject<UGameEngine>("SessionEngine");
    Game->Client = Client;
    Game->GLevel = Level->Level;
    g_pEngine = Game;
    Player = NewBareObject<AKvPlayerController>("SessionPlayer");
    Viewport->Actor = Player;
    g_sLastChosenSessionSettings = STLastChosenSessionSettings{};
    CSessionOptionManager::m_pCurrentOptionsList = nullptr;
    CMenuScreenLookup::ResetReports();
    SavedLog = GLog;
    // Redirected last, so that Log starts without lines from the steps above.
    GLog = &Log;
}

void SessionScreensTest::TearDown()
{
    GLog = SavedLog;
    // A test need not have made a manager: deleting null does nothing. Clearing the pointer keeps
    // the next test from finding this one.
    delete g_pServerMapListManager;
    g_pServerMapListManager = nullptr;
    // Null when the test never called Load.
    if (Menus)
    {
        Menus->Unload();
        Master->MenuInteraction = nullptr;
        Menus->RemoveFromRoot();
    }
    Viewport->Actor = nullptr;
    // Done before the level is deleted, because Game still points to it.
    g_pEngine = Engine;
    delete Level;
    GGameManager = KeptManager;
    GGameOptions = KeptOptions;
    GServerOptions = KeptServer;
    g_sLastChosenSessionSettings = KeptSettings;
    CSessionOptionManager::m_pCurrentOptionsList = nullptr;
    CMenuScreenLookup::ResetReports();
    MenuEngineTest::TearDown();
}

// Without is matched against the header texts, the two map pages' elements and A_MapListColumns;
// the bars, P_Parent and P_Options are built regardless. L_MapListCaption, for instance, is then
// lacking on P_DedicatedMapList alone.
MNU_CPackage* SessionScreensTest::Multiplayer(const char* Without)
{
    MNU_CPackage* P = new MNU_CPackage("Multiplayer");
    auto Kept = [Without](std::initializer_list<const char*> Names) {
        std::vector<const char*> Out;
        for (const char* N : Names)
            if (!Without || std::string(N) != Without)
                Out.push_back(N);
        return Out;
    };
    MNU_CArea* Headers = new MNU_CArea;
    Headers->SetName("A_Headers");
    for (const char* Name : Kept({"L_MapName", "L_MapMaxPlayers"}))
        menupages::AddText(*Headers, Name);
    P->m_lstAreas.push_back(Headers);
    auto AddMapPage = [&](const char* Name, const char* ListName, const char* Caption) {
        MNU_CPage* Page = menupages::AddPage(*P, Name);
        for (const char* E : Kept({ListName, "L_MapListTitle", Caption, "L_MatchGameType", "L_MatchServerType",
                                   "L_MatchMaxPlayers", "L_MatchGameTypeValue", "L_MatchServerTypeValue",
                                   "L_MatchMaxPlayersValue"}))
            if (E[0] == 'L' && E[1] == 'S')
            {
                // Only LST_Map and LST_MapList begin with LS, so they become focusable lists and
                // the other names texts.
                MNU_CFocusable* F = new MNU_CFocusable(new MNU_CList);
                F->SetName(E);
                Page->m_lstElements.push_back(F);
            }
            else
                menupages::AddText(*Page, E);
        if (!Without || std::string(Without) != "A_MapListColumns")
        {
            MNU_CElement* Columns = menupages::AddAreaElement(*Page, "A_MapListColumns");
            // Both map pages link to the same header area, so a header left out is lacking on
            // both.
            static_cast<MNU_CAreaInstance*>(Columns->m_pWidget)->m_xLink.m_pArea = Headers;
        }
        AddSessionBar(*P, *Page);
    };
    AddMapPage("P_MapSelection", "LST_Map", "L_MapSelectionCaption");
    AddMapPage("P_DedicatedMapList", "LST_MapList", "L_MapListCaption");
    MNU_CPage* Parent = menupages::AddPageOf(*P, "P_Parent", {"B_Level"});
    AddSessionBar(*P, *Parent);
    menupages::AddPageOf(*P, "P_Options", {"LST_Options"});
    return P;
}

void SessionScreensTest::Load(MNU_CPackage* Package)
{
    Menus = MakeObject<UKvZolvaInteraction>();
    Menus->AddToRoot();
    Menus->Master = Master;
    Master->MenuInteraction = Menus;
    MNU_CPackage* Shared = new MNU_CPackage("Shared");
    menupages::AddMsgBoxPage(*Shared);
    menupages::AddOptionsPage(*Shared);
    // Slot 1 stays null; slot 2 is the one Page() searches.
    g_pMenuPackages.assign(3, nullptr);
    g_pMenuPackages[0] = Shared;
    g_pMenuPackages[2] = Package;
    Menus->Load();
}

// A later call replaces the level's game info, and the replication info returned earlier is then
// no longer the session's.
AKvGameReplicationInfo* SessionScreensTest::RunGame(bool bPlain)
{
    AKvGameInfo* GameInfo = bPlain ? (AKvGameInfo*)NewBareObject<AKvGameInfo>("SessionPlainGame")
                                   : (AKvGameInfo*)NewBareObject<ASessionTestMPGame>("SessionGame");
    AKvGameReplicationInfo* Rep = NewBareObject<AKvGameReplicationInfo>("SessionGameRep");
    GameInfo->GameReplicationInfo = Rep;
    Level->Info->Game = GameInfo;
    return Rep;
}

AKvGameReplicationInfo* SessionScreensTest::JoinGame()
{
    // Separate from the game's own info, so a test can tell which of the two an option used.
    AKvGameReplicationInfo* Rep = NewBareObject<AKvGameReplicationInfo>("SessionLocalRep");
    Player->GameReplicationInfo = Rep;
    return Rep;
}

// Empty when there is no page stack or another page is in front.
std::vector<std::string> SessionScreensTest::Popup()
{
    std::vector<std::string> Out;
    if (g_pDisplayPageStack && g_pDisplayPageStack->Peek(false) == g_pOptionsPopupManager->m_pPage)
        for (const auto& Item : g_pOptionsPopupManager->m_pList->m_lstItems)
            Out.push_back(Item.m_strName);
    return Out;
}
