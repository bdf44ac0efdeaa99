/*
 * Sets up and takes down the world each lobby test runs in. SetUp swaps the engine's globals for
 * objects of the test, MakeLobby then puts a package into slot 2 and starts a lobby on it, and
 * TearDown deletes what was made and puts the saved globals back. The pages come from
 * AddLobbyPages, where one name can be left out to see how the lobby copes. The fake manager
 * answers the lobby from plain fields, so a test changes the session by writing to them. TwoTeams
 * fills in the players and Rows turns a list into strings to compare.
 */
#include "tests/menu/screens/LobbyFixture.h"

#include "core/FConfigCache.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Util.h"

IMPLEMENT_CLASS(ULobbyTestManager)

void ULobbyTestManager::GetPlayerList(TArray<STPlayerInfo*>& List)
{
    PlayerListCalls++;
    for (const FLobbyTestPlayer& P : Players)
    {
        STPlayerInfo* Info = new STPlayerInfo;
        Info->szName = P.Name.c_str();
        Info->iKills = P.Kills;
        Info->iTeam = P.Team;
        Info->iPing = P.Ping;
        Info->iState = P.LivesUsed;
        Info->bStatusA = P.bReady;
        Info->szPlayerID = P.ID.c_str();
        List.AddItem(Info);
    }
}

namespace
{
using namespace menupages;

// An area instance named Element on the page showing a new area of texts.
void AddAreaOf(MNU_CPackage& Package, MNU_CPage& Page, const char* Element, std::initializer_list<const char*> Texts,
               const char* Without)
{
    MNU_CArea* Shown = new MNU_CArea;
    // The area's own name joins the page and the element, as in
    // "Area_P_MultiplayerLobbyA_Navigation", so areas of different pages do not clash in the
    // package.
    Shown->SetName((std::string("Area_") + Page.m_szName + Element).c_str());
    for (const char* T : Texts)
        if (!Without || std::string(T) != Without)
            AddText(*Shown, T);
    Package.m_lstAreas.push_back(Shown);
    // The package holds the area, and the page holds only an instance that points at it. The cast
    // relies on AddAreaElement having made an area instance.
    static_cast<MNU_CAreaInstance*>(AddAreaElement(Page, Element)->m_pWidget)->m_xLink.m_pArea = Shown;
}

MNU_CPage* AddListPage(MNU_CPackage& Package, const char* Name, std::initializer_list<const char*> Elements,
                       const char* Without)
{
    std::vector<const char*> Kept;
    for (const char* E : Elements)
        if (!Without || std::string(E) != Without)
            Kept.push_back(E);
    MNU_CPage* Page = AddPage(Package, Name);
    for (const char* E : Kept)
    {
        const std::string N = E;
        // rfind from position 0 can match only at the start, so this is a prefix test: "LST_Team1"
        // becomes a focusable list and "L_GreenTeam" a plain text.
        if (N.rfind("LST_", 0) == 0)
        {
            MNU_CFocusable* F = new MNU_CFocusable(new MNU_CList);
            F->SetName(E);
            Page->m_lstElements.push_back(F);
        }
        else
            AddText(*Page, E);
    }
    return Page;
}
} // namespace

// The caller owns the new package. Once MakeLobby has put it in slot 2, TearDown deletes it with
// the other slots.
MNU_CPackage* LobbyTest::LobbyPackage(const char* Without)
{
    MNU_CPackage* P = new MNU_CPackage("Multiplayer");
    AddLobbyPages(*P, Without);
    return P;
}

void AddLobbyPages(MNU_CPackage& Package, const char* Without)
{
    MNU_CPackage* P = &Package;
    // A null Without leaves nothing out. Otherwise the whole name must match, so "B_Level" does
    // not remove a longer name that starts with it.
    auto Wanted = [Without](const char* Name) { return !Without || std::string(Name) != Without; };
    if (Wanted("P_MultiplayerLobby"))
    {
        MNU_CPage* Frame = AddListPage(*P, "P_MultiplayerLobby", {"L_Countdown", "L_MatchResult", "L_ServerName"},
                                       Without);
        AddAreaOf(*P, *Frame, "A_LobbyServerInfo", {"L_ModeName", "L_MapName", "L_MapTitle", "L_ModeTitle"},
                  Without);
        AddImage(*Frame, "PH_Vid", 640, 480);
        AddAreaOf(*P, *Frame, "A_Navigation",
                  {"A_Text", "B_Text", "X_Text", "Y_Text", "A_Image", "B_Image", "X_Image", "Y_Image"}, Without);
    }
    const std::pair<const char*, std::vector<const char*>> ButtonPages[] = {
        {"P_LobbyOptions_Main",
         {"B_PlayersList", "B_FriendsList", "B_Launch", "B_Server_Setup", "B_Level", "B_Equipment", "B_Options",
          "B_Statistics"}},
        {"P_LobbyOptions_Dedicated",
         {"B_PlayersList", "B_FriendsList", "B_Launch", "B_Server_Setup", "B_Level", "B_Options", "B_Statistics"}},
        {"P_LobbyOptions_Start",
         {"B_PlayersList", "B_FriendsList", "B_Options", "B_Disconnect", "B_MainMenu", "B_Resume", "B_Statistics"}},
    };
    for (const auto& [Name, Buttons] : ButtonPages)
    {
        if (!Wanted(Name))
            continue;
        MNU_CPage* Page = AddPage(*P, Name);
        for (const char* B : Buttons)
            if (Wanted(B))
                AddCheckable(*Page, B);
        // The first button is the page's default.
        static_cast<MNU_CFocusable*>(Page->m_lstElements.front())->m_nFlags |= MNU_CFocusable::FLAG_Default;
    }
    if (Wanted("P_LobbyPlayerListTeams"))
        AddListPage(*P, "P_LobbyPlayerListTeams", {"LST_Team1", "LST_Team2", "L_GreenTeam", "L_RedTeam"}, Without);
    if (Wanted("P_LobbyPlayerListAdv"))
        AddListPage(*P, "P_LobbyPlayerListAdv", {"L_Players", "LST_PlayersAdv"}, Without);
    for (const char* Icon : {"icon_life", "icon_sound", "icon_talkall", "icon_talkteam", "MPLobby_iconhost",
                             "icon_you", "icon_speed", "icon_nospeed"})
        if (Wanted(Icon))
        {
            FLobbyTestMaterial* M = new FLobbyTestMaterial;
            M->m_strName = Icon;
            P->m_lstMaterials.push_back(M);
        }
}

void LobbyTest::SetUp()
{
    MenuEngineTest::SetUp();
    Put("KvInGameMP.int", "[Lobby]\nB_Server_Setup=SERVER SETUP\nB_Server_SetupClient=SERVER INFO\n"
                          "B_Level=LEVEL\nB_LevelDedicated=MAP ROTATION\nL_GreenTeam=GREEN\nL_RedTeam=RED\n"
                          "L_Players=PLAYERS\nL_MapTitle=MAP:\nL_ModeTitle=MODE:\n"
                          "MsgBoxTitleConfirmQuitLobby=QUIT\nMsgConfirmQuitLobby=End the session?\n"
                          "MsgConfirmQuitLobbyClient=Leave the session?\nMsgBoxTitleConfirmSignoutLobby=SIGN OUT\n"
                          "MsgConfirmSignoutLobby=Sign out?\n");
    // Drops any cached copy of the file, so the texts just written are the ones looked up.
    GConfig->Flush(1, "KvInGameMP.int");
    Manager = NewBareObject<ULobbyTestManager>("LobbyManager");
    GGameManager = Manager;
    Player = NewBareObject<AKvPlayerController>("LobbyPlayer");
    Viewport->Actor = Player;
    Menus = MakeObject<UKvZolvaInteractionInGameMP>();
    // Rooted so that garbage collection leaves it alone while the test runs; TearDown takes it off
    // the root again.
    Menus->AddToRoot();
    Menus->Master = Master;
    g_pDisplayPageStack = new MNU_CPageStack(true, true);
    g_pInputPageStack = new MNU_CPageStack(false, false);
    // Five empty slots. MakeLobby fills slot 2, which is also where the fixture's Page() looks.
    g_pMenuPackages.assign(5, nullptr);
    ASSERT_TRUE(menupages::InitMsgBoxes(Boxes, BoxPackage));
    g_pMsgBoxManager = &Boxes;
    GSignedInLive = 0;
    CMenuScreenLookup::ResetReports();
    SavedLog = GLog;
    // Redirected last, so Log holds what is logged after the set-up and not during it.
    GLog = &Log;
}

void LobbyTest::TearDown()
{
    // The texts written here are read afresh by the next test that writes
    // its own.
    for (const char* File : {"KvInGameMP.int", "XBoxLive.int"})
        GConfig->Flush(1, File);
    GLog = SavedLog;
    // The global goes first so that it never points at a deleted lobby. The lobby then goes before
    // the package and the page stacks it was given pointers to.
    g_pLobbyUIFlowManager = nullptr;
    delete Lobby;
    menupages::DropMenuHandlers();
    // Slots that were not filled are null, and deleting null does nothing.
    for (MNU_CPackage* P : g_pMenuPackages)
        delete P;
    g_pMenuPackages.clear();
    delete g_pDisplayPageStack;
    delete g_pInputPageStack;
    // The Kept values were read when the fixture was constructed, before SetUp replaced the
    // globals.
    g_pDisplayPageStack = KeptDisplay;
    g_pInputPageStack = KeptInput;
    g_pMsgBoxManager = KeptBoxes;
    Menus->RemoveFromRoot();
    Viewport->Actor = nullptr;
    GGameManager = KeptManager;
    GSignedInLive = 0;
    CMenuScreenLookup::ResetReports();
    MenuEngineTest::TearDown();
}

// Overwrites Lobby and slot 2 without deleting what they held, so a second call in one test must
// come after the first lobby and package are gone.
void LobbyTest::MakeLobby(MNU_CPackage* WithPackage)
{
    Package = WithPackage ? WithPackage : LobbyPackage();
    g_pMenuPackages[2] = Package;
    Lobby = new CLobbyUIFlowManager(g_pDisplayPageStack, g_pInputPageStack, Package, Menus);
    g_pLobbyUIFlowManager = Lobby;
    Lobby->InitializePages();
}

void LobbyTest::TwoTeams()
{
    // Fields run name, kills, team, ping, lives used, ready, ID: delta has 7 kills in team 3, ping
    // 99, one life used, and is ready. The order is not sorted, bravo and Alpha tie on 10 kills,
    // and Alpha's ping is -1.
    Manager->Players = {
        {"bravo", 10, 2, 150, 0, 0, "id-b"}, {"delta", 7, 3, 99, 1, 1, "id-d"},
        {"Alpha", 10, 2, -1, 3, 0, "id-a"},  {"charlie", 3, 2, 200, 4, 1, "id-c"},
        {"echo", 1, 3, 20, 2, 0, "id-e"},
    };
}

std::vector<std::string> LobbyTest::Rows(const MNU_CList* List)
{
    std::vector<std::string> Out;
    for (const MNU_CList::Item& Item : List->m_lstItems)
    {
        // Column 6 exists only from seven columns up; shorter rows fall back to the item's name. A
        // marked row with "BRAVO" and "10" in columns 5 and 6 reads "BRAVO 10 ready".
        std::string Row = Item.m_lstColumns.size() > 6
                              ? Item.m_lstColumns[5].m_strText + " " + Item.m_lstColumns[6].m_strText
                              : Item.m_strName;
        if (Item.m_bMarked)
            Row += " ready";
        Out.push_back(Row);
    }
    return Out;
}
