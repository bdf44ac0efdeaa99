// The lobby's player list over a local session of fake players: sorting,
// row icons, the team split, the ready toggle and the team switch.
#include "tests/fixtures/EventStandIns.h"
#include "tests/menu/screens/LobbyFixture.h"

namespace
{
// A row's icons: life icons counted, the mark column and the three bars.
std::string Icons(const MNU_CList::Item& Item)
{
    // Both a row with too few columns and a column without a material read as "-", so short rows
    // are never indexed past their end.
    auto Name = [&Item](size_t Column) -> std::string {
        return Column < Item.m_lstColumns.size() && Item.m_lstColumns[Column].m_pMaterial
                   ? Item.m_lstColumns[Column].m_pMaterial->m_strName
                   : "-";
    };
    // Life icons can stand in columns 1 to 4, and each match adds one; the expected counts are
    // four less the lives used, so 3 used gives "1".
    INT Lives = 0;
    for (size_t C = 1; C <= 4; C++)
        Lives += Name(C) == "icon_life";
    return std::to_string(Lives) + " " + Name(7) + " " + Name(8) + " " + Name(9) + " " + Name(10);
}

std::vector<std::string> PickedTeams;
} // namespace

TEST_F(LobbyTest, TheSingleListSortsByKillsThenNameAndShowsEachPlayersIcons)
{
    TwoTeams();
    Manager->LocalID = "ID-A"; // compared ignoring case
    Manager->HostName = "BRAVO";
    MakeLobby();
    Lobby->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    MNU_CList* List = CMenuScreenLookup::FindList(Page("P_LobbyPlayerListAdv"), "LST_PlayersAdv");
    // Kills go down and equal kills fall back on the name, so Alpha comes before Bravo at 10. The
    // ready flag has no say: Delta, ready with 7, stays below both.
    EXPECT_EQ(Rows(List), (std::vector<std::string>{"ALPHA 10", "BRAVO 10", "DELTA 7 ready", "CHARLIE 3 ready",
                                                    "ECHO 1"}));
    EXPECT_EQ(List->m_lstItems[0].m_strName, "Alpha") << "the item keeps the name as it is";
    EXPECT_EQ(List->m_nSelection, 0);
    // The selection index above is 0, which names a real row; only these two cleared flags keep
    // the first row from looking chosen.
    EXPECT_EQ(List->m_nFlags & (MNU_CList::FLAG_Highlight | MNU_CList::FLAG_HighlightUnfocused), 0)
        << "no row is drawn as selected";
    // Lives used 3, 0, 1, 4, 2; pings -1, 150, 99, 200, 20; the local
    // player is Alpha, the host bravo.
    const std::vector<std::string> Expected = {
        "1 icon_you icon_nospeed icon_nospeed icon_nospeed", "4 MPLobby_iconhost icon_speed icon_speed -",
        "3 - icon_speed icon_speed icon_speed", "0 - icon_speed - -", "2 - icon_speed icon_speed icon_speed"};
    // The ping decides the bars: 20 and 99 give three, 150 two and 200 one, while -1 turns all
    // three into the no-speed icon.
    for (size_t i = 0; i < Expected.size(); i++)
        EXPECT_EQ(Icons(List->m_lstItems[i]), Expected[i]) << i;
    EXPECT_EQ(Lobby->m_PlayerListManager.m_iLocalTeam, 2);
    EXPECT_EQ(Lobby->m_PlayerListManager.m_bLocalReady, 0);

    // The host's mark wins over the local player's.
    Manager->HostName = "alpha";
    // No time passes here, so the half-second wait cannot bring the refill; the 1 passed as second
    // argument does.
    Lobby->m_PlayerListManager.Update(0.0f, 1);
    EXPECT_EQ(Icons(List->m_lstItems[0]), "1 MPLobby_iconhost icon_nospeed icon_nospeed icon_nospeed");
    // Bravo's mark has to go back to "-", which shows that a refill also clears icons that no
    // longer apply.
    EXPECT_EQ(Icons(List->m_lstItems[1]), "4 - icon_speed icon_speed -");
}

TEST_F(LobbyTest, ATeamGameSplitsThePlayersByTeam)
{
    TwoTeams();
    // The game type picks the page when the section is displayed, so it is set before that: 7
    // brings the page with two lists.
    Manager->GameType = 7;
    MakeLobby();
    Lobby->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_LobbyPlayerListTeams"});
    MNU_CPage* Teams = Page("P_LobbyPlayerListTeams");
    // Each team's list is ordered like the single one, by kills and then by name.
    EXPECT_EQ(Rows(CMenuScreenLookup::FindList(Teams, "LST_Team1")),
              (std::vector<std::string>{"ALPHA 10", "BRAVO 10", "CHARLIE 3 ready"}));
    EXPECT_EQ(Rows(CMenuScreenLookup::FindList(Teams, "LST_Team2")), (std::vector<std::string>{"DELTA 7 ready", "ECHO 1"}));
    EXPECT_EQ(Text("P_LobbyPlayerListTeams", "L_GreenTeam"), "GREEN");
    // Hiding empties both lists and takes the page off.
    Lobby->DisplaySection(LOBBYSECTION_EQUIPMENT, 1);
    // The page outlives its place on the stack, so the pointer taken earlier can still read the
    // emptied lists.
    EXPECT_TRUE(CMenuScreenLookup::FindList(Teams, "LST_Team1")->m_lstItems.empty());
    EXPECT_TRUE(CMenuScreenLookup::FindList(Teams, "LST_Team2")->m_lstItems.empty());
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
}

TEST_F(LobbyTest, TheListRefillsTwiceASecondAndAtOnceAfterTheReadyKey)
{
    TwoTeams();
    Manager->LocalID = "id-c";
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    // Displaying the lobby has already read the list, so later counts are taken relative to this
    // one.
    const INT Fills = Manager->PlayerListCalls;
    Lobby->m_PlayerListManager.Update(0.5f, 0);
    EXPECT_EQ(Manager->PlayerListCalls, Fills) << "not after exactly half a second";
    // Together with the 0.5 before it this makes 0.51 seconds, just over the limit.
    Lobby->m_PlayerListManager.Update(0.01f, 0);
    EXPECT_EQ(Manager->PlayerListCalls, Fills + 1);

    // Key X on a lobby button: the local player (charlie, ready) asks to be
    // not ready; the next frame refills.
    MNU_CFocusable* Level = Button("P_LobbyOptions_Main", "B_Level");
    Commands().clear();
    Level->KeyDown((MNU_CWidget::TKey)2);
    EXPECT_EQ(Commands(), std::vector<std::string>{"pr 0"});
    // The command is only recorded here, so the test plays the session's part and clears the flag
    // itself.
    Manager->Players[3].bReady = 0;
    // Only 0.01 seconds have passed since the last refill, so it is the key that makes this one
    // due.
    Lobby->m_PlayerListManager.Update(0.01f, 0);
    EXPECT_EQ(Manager->PlayerListCalls, Fills + 2);
    Commands().clear();
    Level->KeyDown((MNU_CWidget::TKey)2);
    // The request is the opposite of the flag last read: the refill saw charlie not ready, so the
    // same key now asks for ready.
    EXPECT_EQ(Commands(), std::vector<std::string>{"pr 1"});
}

TEST_F(LobbyTest, AGameTypeWithoutAListShowsNothingAndRetriesUntilThereIsOne)
{
    TwoTeams();
    Manager->GameType = 12;
    MakeLobby();
    Lobby->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    // The section counts as chosen although no page is up; the pending flag is what lets a later
    // update show the list.
    EXPECT_EQ(Lobby->m_PlayerListManager.m_bPending, 1);
    // Game type 12: no retry.
    Lobby->m_PlayerListManager.Update(1.0f, 0);
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    // For type 12 the session is not even asked for its players.
    EXPECT_EQ(Manager->PlayerListCalls, 0);
    // Another type without a list keeps retrying; a listed one shows.
    Manager->GameType = 4;
    Lobby->m_PlayerListManager.Update(1.0f, 0);
    EXPECT_EQ(Lobby->m_PlayerListManager.m_bPending, 1);
    Manager->GameType = 3;
    Lobby->m_PlayerListManager.Update(1.0f, 0);
    EXPECT_EQ(Lobby->m_PlayerListManager.m_bPending, 0);
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_LobbyPlayerListAdv"});
    // The update that finally shows the page also fills it, with no further wait.
    EXPECT_EQ(CMenuScreenLookup::FindList(Page("P_LobbyPlayerListAdv"), "LST_PlayersAdv")->m_lstItems.size(), 5u);
}

TEST_F(LobbyTest, TheNavigationBarAndTheTeamSwitchFollowTheLockAndTheReadyFlag)
{
    TwoTeams();
    Manager->GameType = 7;
    Manager->bHosting = 1;
    Manager->LocalID = "id-a";
    FEventStandInScope Events;
    // Stands in for the script event and notes its Team parameter as text, so the test sees which
    // team was asked for.
    Events.Add(AKvPlayerController::StaticClass(), "PickTeam", {{"Team", FStandInParm::Int}},
               [](UObject*, FFrame& Stack, void*) { PickedTeams.push_back(std::to_string(EventParm<INT>(Stack, "Team"))); });
    GIsScriptable = 1;
    PickedTeams.clear();
    // The ready bit is read from this replication info further down. Both bare objects are made
    // for this test alone, and the player's pointers to them are cleared at the end.
    Player->PlayerReplicationInfo = NewBareObject<APlayerReplicationInfo>("LobbyPlayerInfo");
    Player->Level = NewBareObject<ALevelInfo>("LobbyLevelInfo");
    Player->Level->bBegunPlay = 1;
    MakeLobby();
    Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
    Lobby->DisplayLobby(1);
    // The format is pairs of a button and a text key; the Y pair is the team switch and the one
    // that comes and goes below.
    EXPECT_STREQ(*Menus->NavigationFormat,
                 "X,PlayerListTeam_X,Y,PlayerListTeam_Y,B,PlayerListTeam_B,A,PlayerListTeam_A");
    MNU_CFocusable* Level = Button("P_LobbyOptions_Main", "B_Level");
    Level->KeyDown((MNU_CWidget::TKey)3);
    // Locked teams drop the hint, but the key still asks.
    Manager->bTeamsLocked = 1;
    // Neither time nor a forced refill is needed: the bar is worked out again on this plain
    // update.
    Lobby->m_PlayerListManager.Update(0.0f, 0);
    EXPECT_STREQ(*Menus->NavigationFormat, "X,PlayerListTeam_X,B,PlayerListTeam_B,A,PlayerListTeam_A");
    Level->KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(PickedTeams, (std::vector<std::string>{"3", "3"}));
    // Ready: neither the hint nor the switch.
    Manager->bTeamsLocked = 0;
    // Ready is bit 5 of the status flags here, value 32. The lock is lifted first, so this bit
    // alone explains the missing Y pair.
    Player->PlayerReplicationInfo->StatusFlags |= 1 << 5;
    Lobby->m_PlayerListManager.Update(0.0f, 0);
    EXPECT_STREQ(*Menus->NavigationFormat, "X,PlayerListTeam_X,B,PlayerListTeam_B,A,PlayerListTeam_A");
    Level->KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(PickedTeams.size(), 2u);
    // A global switch, put back so that later tests do not run with script events on.
    GIsScriptable = 0;
    Player->Level = nullptr;
    Player->PlayerReplicationInfo = nullptr;
}
