// The game manager's multiplayer session queries and actions, over a level
// of the mission fixture, the player's replication info (the client
// source) and the game's (the server source).
#include <gtest/gtest.h>

#include <string>

#include "engine/XnClient.h"
#include "engine/XnInteractionMaster.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/MenuPages.h"
#include "tests/game/MissionFixture.h"

namespace
{
class USessionTestMenu : public UKvZolvaInteraction
{
    DECLARE_CLASS(USessionTestMenu, UKvZolvaInteraction, 0, CampaignTest)
public:
    INT Disconnections = 0;
    USessionTestMenu() {}
    // Replaces the menus' own reaction with a count, so a test can tell whether the message box
    // handler passed the cancellation on.
    UBOOL OnNetworkDisconnected() override
    {
        Disconnections++;
        return 1;
    }
};
IMPLEMENT_CLASS(USessionTestMenu)

// Records the names it bans and the travels it is asked for.
class ASessionTestGame : public AKvGameInfo
{
    DECLARE_CLASS(ASessionTestGame, AKvGameInfo, 0, CampaignTest)
public:
    std::vector<std::string> Bans;
    ASessionTestGame() {}
};
IMPLEMENT_CLASS(ASessionTestGame)

std::vector<std::string> GTravels;
// SetUp clears GTravels but not this vector, so a test that reads it has to clear it first.
std::vector<std::string> GPlayerEvents;

// A voice-chat manager that records the states it is sent to.
class ASessionTestVoiceChat : public AActor
{
    DECLARE_CLASS(ASessionTestVoiceChat, AActor, 0, CampaignTest)
public:
    std::vector<std::string> States;
    ASessionTestVoiceChat() {}
    // The base class is not called: the state is only noted, and the actor does not change its
    // state.
    INT GotoState(FName State) override
    {
        States.push_back(*State);
        return 1;
    }
};
IMPLEMENT_CLASS(ASessionTestVoiceChat)

// Records the states it is told.
class FTestLobby : public CLobbyUIFlowManager
{
public:
    std::vector<std::string> States;
    // The lobby works without its pages here because the one call the tests look at is overridden
    // below.
    FTestLobby() : CLobbyUIFlowManager(nullptr, nullptr, nullptr, nullptr) {}
    void NewServerState(unsigned char Old, unsigned char New) override
    {
        // to_string prints the states as numbers, so a change from 0 to 4 is recorded as "0>4".
        States.push_back(std::to_string(Old) + ">" + std::to_string(New));
    }
};

void RegisterSessionEvents()
{
    static const bool Done = [] {
        struct FNameParms
        {
            FString Name;
        };
        AddEventStandIn(ASessionTestGame::StaticClass(), "BanPlayer", sizeof(FNameParms),
                        [](UObject* Self, FFrame& Stack, void*) {
                            ((ASessionTestGame*)Self)->Bans.push_back(*EventParms<FNameParms>(Stack).Name);
                        });
        struct FTravelParms
        {
            // URL comes first and the items flag second, as the recorder below reads them: a
            // travel to "Harbour?live" with items is noted as "Harbour?live 1".
            FString URL;
            UBOOL bItems;
        };
        AddEventStandIn(AMissionTestLevelInfo::StaticClass(), "ServerTravel", sizeof(FTravelParms),
                        [](UObject*, FFrame& Stack, void*) {
                            const FTravelParms& Parms = EventParms<FTravelParms>(Stack);
                            GTravels.push_back(std::string(*Parms.URL) + " " + std::to_string(Parms.bItems));
                        });
        for (const char* Name : {"SetPlayerInGameReady", "ServerSendBankToLoad", "ServerReadyToLoadWeaponSound"})
            AddEventStandIn(AMissionTestPlayer::StaticClass(), Name, 0, [](UObject*, FFrame& Stack, void*) {
                // One recorder serves the three events; the name of the function being run tells
                // them apart.
                GPlayerEvents.push_back(*Stack.Node->GetFName());
            });
        return true;
    }();
    (void)Done;
}
} // namespace

class SessionQueriesTest : public MissionTest
{
protected:
    MNU_CPackage BoxPackage{"Shared"};
    KvZolvaMessageBoxManager Boxes;
    // Taken at construction, before SetUp points the global at this fixture's own boxes. The voice
    // ban below is kept in the same way.
    KvZolvaMessageBoxManager* KeptBoxes = g_pMsgBoxManager;
    UBOOL KeptVoiceBan = GIsVoiceBanned;
    USessionTestMenu* Menu = nullptr;
    AMissionTestPlayer* Player = nullptr;
    ASessionTestGame* Session = nullptr;

    void SetUp() override
    {
        MissionTest::SetUp();
        RegisterSessionEvents();
        GTravels.clear();
        // The boxes are set up before the global shows them to the manager; on failure the
        // assertion leaves SetUp at once.
        ASSERT_TRUE(menupages::InitMsgBoxes(Boxes, BoxPackage));
        g_pMsgBoxManager = &Boxes;
        // Fresh server options for each test, so that no map list or name carries over.
        GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    }
    void TearDown() override
    {
        // Tests point this at a lobby on their own stack, which is gone by the time TearDown runs.
        g_pLobbyUIFlowManager = nullptr;
        // Boxes dies with the fixture, so the global must not go on pointing to it.
        g_pMsgBoxManager = KeptBoxes;
        menupages::DropMenuHandlers();
        GIsVoiceBanned = KeptVoiceBan;
        MissionTest::TearDown();
    }
    // A level in network mode NetMode, with a game when bGame, the player
    // and the menus.
    void InSession(BYTE NetMode, UBOOL bGame)
    {
        // Session stays null when bGame is false, so tests that use it have to ask for a game.
        AMissionTestLevelInfo* Info = AddLevel(NetMode);
        if (bGame)
        {
            Session = ConstructObject<ASessionTestGame>(ASessionTestGame::StaticClass());
            // The links are needed in both directions: the game knows its level, and the manager
            // reaches the game through the level info.
            Session->Level = Info;
            Info->Game = Session;
        }
        Player = AddPlayer(0);
        // The menus are found through the client's interaction master. A test that has not come
        // this far runs without menus, and several calls answer differently then.
        Game->Client->InteractionMaster->Client = Game->Client;
        Menu = ConstructObject<USessionTestMenu>(USessionTestMenu::StaticClass());
        Menu->Master = Game->Client->InteractionMaster;
        Game->Client->InteractionMaster->MenuInteraction = Menu;
    }
    AKvGameReplicationInfo* NewReplicationInfo()
    {
        return ConstructObject<AKvGameReplicationInfo>(AKvGameReplicationInfo::StaticClass());
    }
};

TEST_F(SessionQueriesTest, MaximumPlayersFollowTheBandwidthUnderTheCaps)
{
    // Max is the smaller of the cap and n, the number the bandwidth carries. The caps in these
    // rows are 8, or 16 with A, and 2 for cooperative play, or 4 with A. Oversized compares the
    // request with n and not with the cap: 13 against 12 is oversized, while 16 at the high
    // bandwidth is not, although Max is 8.
    const struct
    {
        INT A, bCooperative, B, Bandwidth, Requested, Max, Oversized;
    } Cases[] = {
        {0, 0, 0, 65536, 13, 8, 1},      // n = 12
        {0, 0, 1, 65536, 11, 8, 1},      // n = 10
        {1, 0, 0, 65536, 12, 12, 0},     // n = 12
        {0, 1, 0, 65536, 2, 2, 0},       //
        {0, 0, 0, 104857600, 16, 8, 0},  // far above every cap
        {0, 1, 0, 104857600, 16, 2, 0},  //
        {1, 0, 0, 104857600, 16, 16, 0}, //
        {1, 1, 1, 104857600, 16, 4, 0},  //
        {0, 0, 0, 0, 1, 0, 1},           // nothing fits
    };
    for (const auto& Case : Cases)
    {
        // The outputs start at -1, a value no row expects, so an output left unwritten fails.
        INT Max = -1, Oversized = -1;
        Manager->GetServerMaxPlayers(Case.A, Case.bCooperative, Case.B, Case.Bandwidth, Case.Requested, &Max,
                                     &Oversized);
        EXPECT_EQ(Max, Case.Max) << Case.A << Case.bCooperative << Case.B << " " << Case.Bandwidth;
        EXPECT_EQ(Oversized, Case.Oversized) << Case.A << Case.bCooperative << Case.B << " " << Case.Bandwidth;
    }
    // The session checks: online at 64 KiB, system link at 100 MiB; type 5
    // is cooperative.
    AddLevel();
    INT Max = 0;
    // The 13 players asked for exceed the 12 that 64 KiB carries, and the maximum is still the cap
    // of 8.
    EXPECT_TRUE(Manager->IsXLiveSessionOversized(GAMETYPE_Survival, 0, 0, 13, &Max));
    EXPECT_EQ(Max, 8);
    // The same 13 fit at 100 MiB, and the cooperative cap with A leaves 4.
    EXPECT_FALSE(Manager->IsSLinkSessionOversized(GAMETYPE_CoopTerroristHunt, 1, 0, 13, &Max));
    EXPECT_EQ(Max, 4);
}

TEST_F(SessionQueriesTest, JoinsSendEveryKeyOnlyWithMenus)
{
    Manager->m_szCurrentProfile = "Me";
    // Without menus: nothing sent; system link answers true, online false.
    EXPECT_TRUE(Manager->JoinSysLinkServer(FString("k"), FString("y"), FString("a"), FString("u"), FString("x")));
    EXPECT_FALSE(Manager->JoinLiveServer(FString(), FString(), FString(), FString(), FString(), FString(), 0.0f,
                                         0.0f, 0.0f, 0));
    EXPECT_TRUE(Game->Commands.empty());

    InSession(0, 0);
    // Empty values still send their keys, and Name comes from the current profile because this
    // call takes no player name.
    EXPECT_TRUE(Manager->JoinSysLinkServer(FString(), FString(), FString(), FString(), FString()));
    EXPECT_EQ(Game->Commands.back(),
              "START xbox.host.join?REMOTEXNKID=?REMOTEXNKEY=?REMOTEXNADDR=?Name=Me?XUID=?XNADDR=");
    GIsVoiceBanned = 1;
    // The ratings are rounded to the nearest whole number: 1499.5 is sent as 1500 and 20.4 as 20.
    // Here Name is the tag passed in and not the profile, and the last argument adds WasInvited.
    EXPECT_TRUE(Manager->JoinLiveServer(FString("k"), FString("y"), FString("a"), FString("Tag"), FString("u"),
                                        FString("x"), 1499.5f, 20.4f, 0.0f, 1));
    EXPECT_EQ(Game->Commands.back(), "START xbox.host.join?REMOTEXNKID=k?REMOTEXNKEY=y?REMOTEXNADDR=a?Name=Tag"
                                     "?XGAMERTAG=Tag?XUID=u?XNADDR=x?ISVOICEBANNED=true?EloC=1500?EloM=20?EloW=0"
                                     "?WasInvited=true?live");
    // Creating a system link server answers true without a command, so the count stays at the two
    // joins.
    EXPECT_TRUE(Manager->CreateSysLinkServer(FString(), FString(), FString()));
    EXPECT_EQ(Game->Commands.size(), 2u);
}

TEST_F(SessionQueriesTest, QueriesReadTheClientSourceThenTheServerSource)
{
    Manager->m_szCurrentProfile = "Host";
    // No level: every answer is empty.
    EXPECT_EQ(Manager->GetServerState(), 0);
    EXPECT_STREQ(*Manager->GetLastMatchResult(), "");
    EXPECT_STREQ(*Manager->GetHostName(), "");
    EXPECT_FALSE(Manager->IsLocalPlayerHosting());
    EXPECT_FALSE(Manager->AreTeamsLocked());

    InSession(2, 1);
    // The value starts with its own comma, because the two parts of a match result are joined
    // without a separator.
    AddFile("KvGameInfo.int", "[Game]\nRedWins=, red team wins\n");
    AKvGameReplicationInfo* Server = NewReplicationInfo();
    Server->m_eServerState = 4;
    // The first part is used as it stands. The second, set further down, is a key looked up in
    // [Game] of KvGameInfo.int.
    Server->m_aszLastMatchResult[0] = "Round 3";
    Server->m_bfFlags = AKvGameReplicationInfo::GRIFLAG_TeamsLocked;
    Session->GameReplicationInfo = Server;
    GServerOptions->ServerName = "Options server";
    EXPECT_EQ(Manager->GetServerState(), 4);
    EXPECT_STREQ(*Manager->GetLastMatchResult(), "Round 3");
    Server->m_aszLastMatchResult[1] = "RedWins";
    EXPECT_STREQ(*Manager->GetLastMatchResult(), "Round 3, red team wins");
    // On the hosting side the server's name comes from the server options and the host's name from
    // the current profile.
    EXPECT_STREQ(*Manager->GetServerName(), "Options server");
    EXPECT_STREQ(*Manager->GetHostName(), "Host");
    EXPECT_TRUE(Manager->IsLocalPlayerHosting());
    EXPECT_TRUE(Manager->IsLocalPlayerInSession());
    EXPECT_TRUE(Manager->AreTeamsLocked());
    EXPECT_TRUE(Manager->IsLocalPlayerVoiceBanned());

    // A joined client: the local replication info answers.
    AKvGameReplicationInfo* Client = NewReplicationInfo();
    Client->m_szHostName = "Remote host";
    Client->m_szServerName = "Remote server";
    // The client source is the player's own replication info. Dropping the game and going to mode
    // 3 makes this a joined client.
    Player->GameReplicationInfo = Client;
    Game->GLevel->GetLevelInfo()->Game = nullptr;
    Game->GLevel->GetLevelInfo()->NetMode = 3;
    // The local info was never given a state, so 0 shows that the server's 4 is no longer read.
    EXPECT_EQ(Manager->GetServerState(), 0);
    EXPECT_FALSE(Manager->AreTeamsLocked());
    EXPECT_STREQ(*Manager->GetServerName(), "Remote server");
    EXPECT_STREQ(*Manager->GetHostName(), "Remote host");
    EXPECT_FALSE(Manager->IsLocalPlayerHosting());
    EXPECT_TRUE(Manager->IsLocalPlayerInSession());
    EXPECT_STREQ(*Manager->GetLastMatchResult(), "");
    Manager->m_szCurrentProfile = "";
    EXPECT_FALSE(Manager->IsLocalPlayerVoiceBanned());
}

TEST_F(SessionQueriesTest, RotationQueriesReadTheEntryOfTheCurrentIndex)
{
    InSession(2, 1);
    AKvMapList* MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());
    GServerOptions->MapList = MapList;
    // The same index is used in the map list, in the client's type list and as the current map
    // number; the other entries stay empty, so a wrong index would show.
    MapList->Maps[5] = "Harbour";
    MapList->GameType[5] = "KvGame.KvDeathMatch";
    Game->CurrentMapNum = 5;
    EXPECT_STREQ(*Manager->GetCurrentReplicatedMap(), "Harbour");
    EXPECT_STREQ(*Manager->GetCurrentReplicatedGameType(), "KvGame.KvDeathMatch");

    // A client: the local replication info's type, the current map's name.
    AKvGameReplicationInfo* Client = NewReplicationInfo();
    Client->m_aGameTypeList[5] = "KvGame.KvTeamDeathMatchGame";
    Player->GameReplicationInfo = Client;
    // The client's map name is the current URL's without its extension. The map list still says
    // "Harbour", so "Docks" proves that the client source is asked first, even with a game
    // present.
    Game->CurrentURL.Map = "Docks.vqm";
    EXPECT_STREQ(*Manager->GetCurrentReplicatedMap(), "Docks");
    EXPECT_STREQ(*Manager->GetCurrentReplicatedGameType(), "KvGame.KvTeamDeathMatchGame");
    // With neither source the answers are empty, although the URL and the map list both still name
    // a map.
    Player->GameReplicationInfo = nullptr;
    Game->GLevel->GetLevelInfo()->Game = nullptr;
    EXPECT_STREQ(*Manager->GetCurrentReplicatedMap(), "");
    EXPECT_STREQ(*Manager->GetCurrentReplicatedGameType(), "");
}

TEST_F(SessionQueriesTest, BansGoThroughTheConsoleOrTheDedicatedServersGame)
{
    // Mode 3 is a client: having a game object is not enough to ban.
    InSession(3, 1);
    EXPECT_FALSE(Manager->BanPlayer(FString("Cheat")));
    Game->GLevel->GetLevelInfo()->NetMode = 2;
    EXPECT_TRUE(Manager->BanPlayer(FString("Cheat")));
    EXPECT_EQ(Game->Commands, std::vector<std::string>{"Ban Cheat"});
    // A dedicated client turns the same level into a dedicated server, and the ban then goes to
    // the game's BanPlayer event instead of the console.
    Game->DedicatedClient = Game->Client;
    EXPECT_TRUE(Manager->IsDedicatedServer());
    EXPECT_TRUE(Manager->BanPlayer(FString("Other")));
    EXPECT_EQ(Session->Bans, std::vector<std::string>{"Other"});
    // A dedicated server without a game has nowhere to send the ban, so the call fails.
    Game->GLevel->GetLevelInfo()->Game = nullptr;
    EXPECT_FALSE(Manager->BanPlayer(FString("Third")));

    // The travel is an event of the level info, so it still works after the game has been removed.
    Manager->ServerTravel(FString("Harbour?live"), 1);
    EXPECT_EQ(GTravels, std::vector<std::string>{"Harbour?live 1"});
}

TEST_F(SessionQueriesTest, TheDisconnectionBoxShowsOnceAndItsCancelForgetsIt)
{
    // The box takes its text from this key, so the file has to be there before the box is shown.
    AddFile("XBOXLive.int", "[WinsockErrors]\nWSAEACCES=Connection lost\n");
    Manager->OnNetworkDisconnected();
    EXPECT_TRUE(Manager->IsNetworkDisconnectionOccured());
    // Without menus nothing shows.
    Manager->DisplayNetworkDisconnectionMsgBox(0);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);

    InSession(2, 0);
    Manager->DisplayNetworkDisconnectionMsgBox(0);
    // The repeated call stands for a caller that asks again while the box is already open.
    Manager->DisplayNetworkDisconnectionMsgBox(0);
    const KvZolvaMessageBoxManager::STMsgBoxParams* Box = Boxes.CurrentMsgBox();
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->Id, 33);
    EXPECT_STREQ(*Box->Text, "Connection lost");
    EXPECT_EQ(Box->Buttons, 4u);
    EXPECT_EQ(Box->Priority, 2u);
    // Accept keeps the flag; cancel forgets it and tells the menus.
    g_GameManagerMsgBoxHandler.MsgBoxAccept(33);
    EXPECT_TRUE(Manager->IsNetworkDisconnectionOccured());
    // Another box's number is ignored: neither the flag nor the menus' count changes.
    g_GameManagerMsgBoxHandler.MsgBoxCancel(35);
    EXPECT_EQ(Menu->Disconnections, 0);
    // Cancelling the box's own number clears the flag and tells the menus exactly once.
    g_GameManagerMsgBoxHandler.MsgBoxCancel(33);
    EXPECT_FALSE(Manager->IsNetworkDisconnectionOccured());
    EXPECT_EQ(Menu->Disconnections, 1);

    Manager->OnNetworkDisconnected();
    // With 1 as its argument the call itself forgets the disconnection, without waiting for a
    // cancel.
    Manager->DisplayNetworkDisconnectionMsgBox(1);
    EXPECT_FALSE(Manager->IsNetworkDisconnectionOccured());
}

TEST_F(SessionQueriesTest, TheChosenSessionBecomesTheServersRotationAndSettings)
{
    AddLevel();
    AKvMapList* MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());
    GServerOptions->MapList = MapList;
    // A leftover from an earlier rotation: slots the new choice leaves empty have to be cleared,
    // not kept.
    MapList->Maps[7] = "Stale";
    UKvGameOptions& Options = *GGameOptions;
    // Type 5 is cooperative: the cooperative list, with a gap.
    Options.m_eMapRotationGameType = GAMETYPE_CoopTerroristHunt;
    // Entries 0 and 2 are filled and 1 is left open. The gap has to survive, since the entries are
    // copied by position and not closed up.
    Options.m_aCoopMapList[0] = "Harbour";
    Options.m_aCoopMapList[2] = "Docks";
    // Placed in the other list at the very index of the gap, so reading the wrong list would put
    // "Arena" into slot 1.
    Options.m_aAdvMapList[1] = "Arena";
    Options.m_iMaxPlayers = 4;
    // This value ends up as the server's number of secondary slots.
    Options.m_iSessionValue = 1;
    Options.m_iRoundTime = 600;
    Options.m_iSessionDifficulty = 3;
    Options.m_szServerName = "Ours";
    Options.m_Flags = (1u << GOFLAG_FriendlyFire) | (1u << GOFLAG_LockTeams) | (1u << GOFLAG_AutoTeamBalance);
    Manager->m_szCurrentProfile = "Me";
    // The page lives on this test's stack, so the global points to it just for the call.
    CServerUIMapListManager Page(nullptr, nullptr, nullptr, nullptr);
    g_pServerMapListManager = &Page;
    Manager->InitializeMultiplayerSettings();
    g_pServerMapListManager = nullptr;

    EXPECT_STREQ(*MapList->Maps[0], "Harbour");
    EXPECT_STREQ(*MapList->Maps[1], "");
    EXPECT_STREQ(*MapList->Maps[2], "Docks");
    EXPECT_STREQ(*MapList->Maps[7], "");
    EXPECT_STREQ(*MapList->GameType[2], "KvGame.KvCoopTerroristHuntGame");
    // An empty map slot gets no game type either, so map and type stay in step.
    EXPECT_STREQ(*MapList->GameType[1], "");
    EXPECT_EQ(GServerOptions->MaxPlayers, 4);
    EXPECT_EQ(GServerOptions->NbSecondarySlots, 1);
    EXPECT_EQ(GServerOptions->RoundTime, 600);
    EXPECT_EQ(GServerOptions->Difficulty, 3);
    EXPECT_STREQ(*GServerOptions->ServerName, "Ours");
    EXPECT_TRUE(GServerOptions->bFriendlyFire);
    EXPECT_TRUE(GServerOptions->bAutoBalanceTeams);
    EXPECT_FALSE(GServerOptions->bTeamsLocked);
    EXPECT_FALSE(GServerOptions->bDedicatedServer);
    // The remembered map is the first entry of the rotation, and the map list page is given the
    // same map and type.
    EXPECT_STREQ(g_sLastChosenSessionSettings.m_szMapName, "Harbour");
    EXPECT_EQ(g_sLastChosenSessionSettings.m_eGameType, GAMETYPE_CoopTerroristHunt);
    EXPECT_STREQ(*Page.m_szCurrentMap, "Harbour");
    EXPECT_EQ(Page.m_eGameType, GAMETYPE_CoopTerroristHunt);
    // The profile's name is added at the end of the current URL's options.
    EXPECT_STREQ(*Game->CurrentURL.Options.Last(), "Name=Me");
}

TEST_F(SessionQueriesTest, TheServerSwitchesToTheNextFilledEntryOfItsRotation)
{
    InSession(2, 1);
    AKvMapList* MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());
    GServerOptions->MapList = MapList;
    FTestLobby Lobby;
    // Index -1 means the entry after the current one: from 31 the search wraps round to 0, and
    // from 0 it passes the empty slots up to 5. The out-of-range indices 40 and -5 still reach the
    // single filled entry. With no filled entry there is no travel.
    const struct
    {
        INT Index, Current;
        std::vector<INT> Filled;
        UBOOL bSystemLink;
        INT Expected; // the entry travelled to; -1: none
    } Cases[] = {
        {-1, 31, {0, 7}, 1, 0},  {-1, 0, {0, 5}, 1, 5}, {40, 3, {8}, 0, 8},
        {-5, 3, {27}, 0, 27},    {0, 9, {}, 1, -1},
    };
    for (const auto& Case : Cases)
    {
        // The rows share one map list, so the former row's entries are emptied first.
        for (INT i = 0; i < MAP_ROTATION_SLOTS; i++)
            MapList->Maps[i] = "";
        for (INT Entry : Case.Filled)
            MapList->Maps[Entry] = FString::Printf("Map%i", Entry);
        Game->CurrentMapNum = Case.Current;
        // The lobby's m_bReconfigure carries the row's system link choice; when it is 0 the travel
        // gets "?live" added.
        Lobby.m_bReconfigure = Case.bSystemLink;
        GTravels.clear();
        // Closes the box the former row opened, so that the check at the end of this row sees a
        // box of its own.
        Boxes.CloseMsgBox(0);
        // Outside the lobby nothing changes.
        g_pLobbyUIFlowManager = nullptr;
        Manager->ServerSwitchToNextMap(Case.Index);
        EXPECT_TRUE(GTravels.empty());
        g_pLobbyUIFlowManager = &Lobby;
        Manager->ServerSwitchToNextMap(Case.Index);
        if (Case.Expected < 0)
        {
            EXPECT_TRUE(GTravels.empty()) << Case.Index;
            // Without a target the current map number must not move either.
            EXPECT_EQ(Game->CurrentMapNum, Case.Current);
            continue;
        }
        EXPECT_EQ(Game->CurrentMapNum, Case.Expected) << Case.Index;
        // Entry 5 on system link gives "Map5", entry 8 online "Map8?live"; the 0 that follows in
        // the record says that no items are carried.
        const std::string Map = "Map" + std::to_string(Case.Expected) + (Case.bSystemLink ? "" : "?live");
        EXPECT_EQ(GTravels, std::vector<std::string>{Map + " 0"}) << Case.Index;
        EXPECT_EQ(Boxes.GetCurrentMsgBox(), 0);
    }
}

TEST_F(SessionQueriesTest, AServerStateReloadsTheBanksOnlyWhenARoundBegins)
{
    InSession(2, 1);
    // The manager's sound calls now reach the fixture's recorder, whose event list is compared
    // below.
    Game->Audio = Audio;
    FTestLobby Lobby;
    g_pLobbyUIFlowManager = &Lobby;
    ALevelInfo* Info = Game->GLevel->GetLevelInfo();
    // Round states send the voice chat in game, the others between rounds.
    FName("BetweenRound");
    // Making the names here puts them in the name table before the manager asks for these states.
    FName("InGame");
    ASessionTestVoiceChat* VoiceChat = ConstructObject<ASessionTestVoiceChat>(ASessionTestVoiceChat::StaticClass());
    Info->VoiceChatManager = VoiceChat;
    // States 2 to 6 count as in game and the rest as between rounds, whatever the old state was;
    // here it is always 0.
    for (BYTE New = 0; New < 10; New++)
        Manager->NewServerState(0, New);
    EXPECT_EQ(VoiceChat->States,
              (std::vector<std::string>{"BetweenRound", "BetweenRound", "InGame", "InGame", "InGame", "InGame", "InGame",
                                        "BetweenRound", "BetweenRound", "BetweenRound"}));
    // Removed so that the rows below run as in a level without voice chat.
    Info->VoiceChatManager = nullptr;

    // Both states decide on the reload. Entering 2 from 1 reloads, staying in 2 does not. 3
    // reloads when it follows 2 but not when it follows 6. 6 reloads even after itself. 4 and 5
    // leave the banks alone, and 5 is the one new state in the table that ends play.
    const struct
    {
        BYTE Old, New;
        UBOOL bReload, bInPlay;
    } Cases[] = {
        {2, 2, 0, 1}, {1, 2, 1, 1}, {6, 3, 0, 1}, {2, 3, 1, 1}, {6, 6, 1, 1}, {0, 6, 1, 1}, {1, 4, 0, 1}, {1, 5, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        Audio->Events.clear();
        GPlayerEvents.clear();
        Lobby.States.clear();
        // The flag starts as the opposite of what the row expects, so the right value afterwards
        // proves that the call set it.
        Info->RenderFlags = Case.bInPlay ? 0 : ALevelInfo::RENDERFLAG_InPlay;
        Manager->NewServerState(Case.Old, Case.New);
        // One reload is exactly these two sounds in this order, together with two player events.
        const std::vector<std::string> Reload = {"reset but 5", "fade 5 3.0"};
        EXPECT_EQ(Audio->Events, Case.bReload ? Reload : std::vector<std::string>{}) << (INT)Case.Old << (INT)Case.New;
        EXPECT_EQ(GPlayerEvents.size(), Case.bReload ? 2u : 0u) << (INT)Case.Old << (INT)Case.New;
        EXPECT_EQ((Info->RenderFlags & ALevelInfo::RENDERFLAG_InPlay) != 0, (bool)Case.bInPlay);
        // The lobby hears of each change in the table once, whether or not the banks were
        // reloaded.
        EXPECT_EQ(Lobby.States, std::vector<std::string>{std::to_string(Case.Old) + ">" + std::to_string(Case.New)});
    }

    // Back to the lobby: the menus' sound, out of play, the player ready.
    Audio->Events.clear();
    GPlayerEvents.clear();
    // Going to state 1 is a path of its own: the sounds come in a fixed order, and the player gets
    // the ready event without the two bank events.
    Manager->NewServerState(3, 1);
    EXPECT_EQ(Audio->Events, (std::vector<std::string>{"bank 0", "stop", "reset all", "music"}));
    EXPECT_EQ(GPlayerEvents, std::vector<std::string>{"SetPlayerInGameReady"});
    EXPECT_FALSE(Info->RenderFlags & ALevelInfo::RENDERFLAG_InPlay);
    // States 0 and 7 on change nothing but the voice chat.
    Lobby.States.clear();
    Audio->Events.clear();
    // The lobby and sound records are emptied first, so that empty ones afterwards show that
    // neither state had an effect on them.
    Manager->NewServerState(1, 0);
    Manager->NewServerState(1, 9);
    EXPECT_TRUE(Lobby.States.empty());
    EXPECT_TRUE(Audio->Events.empty());

    // The map loading tells the lobby the server's state.
    AKvGameReplicationInfo* Server = NewReplicationInfo();
    // SetLobbyServerState has no former state to report, so it passes 0 as the old one and the
    // server's current state as the new: "0>4".
    Server->m_eServerState = 4;
    Session->GameReplicationInfo = Server;
    Manager->SetLobbyServerState();
    EXPECT_EQ(Lobby.States, std::vector<std::string>{"0>4"});
}

TEST_F(SessionQueriesTest, ThePlayerListHoldsTheNamedPlayersInTheLevelsOrder)
{
    InSession(2, 1);
    ALevelInfo* Info = Game->GLevel->GetLevelInfo();
    // Adds one entry to the level's list and hands it back, so that a caller can fill in the
    // fields that only some players need.
    auto AddPlayerInfo = [Info](const char* Name, INT Team, BYTE Status) {
        APlayerReplicationInfo* Player =
            ConstructObject<APlayerReplicationInfo>(APlayerReplicationInfo::StaticClass());
        Player->PlayerName = Name;
        Player->Team = Team;
        Player->StatusFlags = Status;
        Info->PlayerReplicationInfos.AddItem(Player);
        return Player;
    };
    // 0x26 is 0x20, 0x04 and 0x02 together, so the three status values below are all set. Birch
    // has 0x20 alone for the first and Cedar 0x02 alone for the second, which leaves 0x04 for the
    // third.
    APlayerReplicationInfo* First = AddPlayerInfo("Ash", 3, 0x26);
    First->Ping = -1;
    First->Kills = 7;
    First->SecondCount = 9;
    First->PlayerState = 2;
    First->PlayerFlag = 0x81;
    First->SecondName = "Second";
    First->ThirdName = "Third";
    First->PlayerXUID = "00AB";
    AddPlayerInfo("", 3, 0xFF); // not yet named: left out
    // A null entry in the level's list has to be passed over without ending the walk: Birch and
    // Cedar come after it.
    Info->PlayerReplicationInfos.AddItem(nullptr);
    AddPlayerInfo("Birch", 1, 0x20)->Ping = 150;
    AddPlayerInfo("Cedar", 0, 0x02);

    // The list is appended to, not emptied.
    TArray<UKvAbstractGameManager::STPlayerInfo*> List;
    // A null put in beforehand shows where the new entries start: it stays at index 0 and the
    // players follow from 1.
    List.AddItem(nullptr);
    Manager->GetPlayerList(List);
    // One entry from before and three named players; the unnamed one and the null add nothing.
    ASSERT_EQ(List.Num(), 4);
    EXPECT_EQ(List(0), nullptr);
    const UKvAbstractGameManager::STPlayerInfo& A = *List(1);
    EXPECT_STREQ(*A.szName, "Ash");
    EXPECT_STREQ(*A.szSecondName, "Second");
    EXPECT_STREQ(*A.szThirdName, "Third");
    EXPECT_STREQ(*A.szPlayerID, "00AB");
    // A ping of -1 is handed on unchanged, not raised to 0.
    EXPECT_EQ(A.iPing, -1);
    EXPECT_EQ(A.iKills, 7);
    EXPECT_EQ(A.iSecondCount, 9);
    EXPECT_EQ(A.iState, 2);
    EXPECT_EQ(A.byFlag, 0x81);
    EXPECT_EQ(A.iTeam, 3);
    EXPECT_EQ(A.bStatusA, 1);
    EXPECT_EQ(A.bStatusB, 1);
    EXPECT_EQ(A.bStatusC, 1);
    // The teams are not copied as they are: 1 and 0 both arrive as 2, while Ash's 3 stayed 3.
    const struct
    {
        const char* Name;
        INT Ping, Team;
        BYTE StatusA, StatusB, StatusC;
    } Rest[] = {{"Birch", 150, 2, 1, 0, 0}, {"Cedar", 0, 2, 0, 1, 0}};
    for (INT i = 0; i < 2; i++)
    {
        // Index 0 is the null and 1 is Ash, so these two start at 2.
        const UKvAbstractGameManager::STPlayerInfo& Entry = *List(i + 2);
        EXPECT_STREQ(*Entry.szName, Rest[i].Name);
        EXPECT_EQ(Entry.iPing, Rest[i].Ping);
        EXPECT_EQ(Entry.iTeam, Rest[i].Team);
        EXPECT_EQ(Entry.bStatusA, Rest[i].StatusA);
        EXPECT_EQ(Entry.bStatusB, Rest[i].StatusB);
        EXPECT_EQ(Entry.bStatusC, Rest[i].StatusC);
        // A player without an identifier gets an empty string.
        EXPECT_EQ(Entry.szPlayerID.Len(), 0);
    }
    // The call allocates the entries and leaves them to its caller, so they are deleted here,
    // starting after the null that the test put in itself.
    for (INT i = 1; i < List.Num(); i++)
        delete List(i);
}
