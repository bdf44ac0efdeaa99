// The lobby's server information, server set-up and level set-up over the
// session: what each writes to the game options, the server options and
// the replication info, and the change of map with its boxes.
#include "tests/menu/screens/MatchSetupFixture.h"

namespace
{
// The thermal-vision option of a set.
CSessionOptionThermalVision* ThermalOf(CSessionOptionManager* Set)
{
    for (INT i = 0; Set && i < Set->m_aOptions.Num(); i++)
        if (auto* Option = dynamic_cast<CSessionOptionThermalVision*>(Set->m_aOptions(i)))
            return Option;
    return nullptr;
}
} // namespace

class LobbySetupTest : public MatchSetupTest
{
protected:
    AKvGameReplicationInfo* Rep = nullptr;

    // A hosted session of game type 6 with its lobby open on the player list.
    void OpenLobby()
    {
        LoadAll();
        Rep = RunGame();
        Setup->bHosting = 1;
        g_sLastChosenSessionSettings.m_eGameType = 6;
        GGameOptions->SetFlag(GOFLAG_ThermalVision, 1);
        GServerOptions->bAllowThermalVision = 1;
        Rep->m_bfRuleFlags |= AKvGameReplicationInfo::GRIRULE_AllowThermalVision;
        GServerOptions->TimeBetweenRounds = 45;
        Lobby = new CLobbyUIFlowManager(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
        g_pLobbyUIFlowManager = Lobby;
        Lobby->InitializePages();
        Lobby->SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
        Lobby->DisplayLobby(1);
    }
    // Thermal vision allowed in the game options, the server options and
    // the replication info.
    std::string Thermal() const
    {
        return std::to_string(GGameOptions->GetFlag(GOFLAG_ThermalVision)) + " " +
               std::to_string((INT)GServerOptions->bAllowThermalVision) + " " +
               std::to_string((Rep->m_bfRuleFlags & AKvGameReplicationInfo::GRIRULE_AllowThermalVision) ? 1 : 0);
    }
};

TEST_F(LobbySetupTest, TheServerSetUpKeepsItsEditsOnlyOnAccept)
{
    OpenLobby();
    Lobby->DisplaySection(LOBBYSECTION_SERVERSETUP, 1);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_ServerSetup");
    EXPECT_EQ(Rep->m_fTimeBetweenRounds, 0.0f) << "unlimited while the host edits";
    CSessionOptionThermalVision* Option = ThermalOf(Lobby->m_ServerSetupManager.m_pOptions);
    ASSERT_NE(Option, nullptr);
    EXPECT_EQ(Option->m_iValue, 1) << "loaded from the game options";

    // Escape: none of the three hears of the edit; the break comes back.
    Option->m_iValue = 0;
    CMenuScreenLookup::FindFocusable(Page("P_ServerSetup"), "B_Accept")->Escape();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Thermal(), "1 1 1");
    EXPECT_EQ(Rep->m_fTimeBetweenRounds, 45.0f);

    // Every entry reloads; accept writes all three and goes back.
    Lobby->DisplaySection(LOBBYSECTION_SERVERSETUP, 1);
    Option = ThermalOf(Lobby->m_ServerSetupManager.m_pOptions);
    EXPECT_EQ(Option->m_iValue, 1);
    Option->m_iValue = 0;
    CMenuScreenLookup::FindFocusable(Page("P_ServerSetup"), "B_Accept")->Click();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Thermal(), "0 0 0");
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_LobbyPlayerListAdv");
}

TEST_F(LobbySetupTest, TheServerInformationReReadsTheSessionAfterMoreThanASecond)
{
    OpenLobby();
    Setup->bHosting = 0;
    CMenuScreenLookup::FindFocusable(Page("P_LobbyOptions_Main"), "B_Server_Setup")->Click();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_SERVERINFO);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_ServerInfo");
    CSessionOptionThermalVision* Option = ThermalOf(Lobby->m_ServerInfoManager.m_pOptions);
    ASSERT_NE(Option, nullptr);
    EXPECT_EQ(Option->m_iValue, 1) << "read from the replication info";
    Rep->m_bfRuleFlags &= ~AKvGameReplicationInfo::GRIRULE_AllowThermalVision;
    Lobby->Update(1.0f);
    EXPECT_EQ(Option->m_iValue, 1) << "not after exactly a second";
    Lobby->Update(0.01f);
    EXPECT_EQ(Option->m_iValue, 0);
    // Escape on the list goes back to the players.
    CMenuScreenLookup::FindFocusable(Page("P_ServerInfo"), "LST_Options")->Escape();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Names(g_pDisplayPageStack).back(), "P_LobbyPlayerListAdv");
}

TEST_F(LobbySetupTest, TheLevelSetUpChangesTheMapOnlyAfterItsBox)
{
    OpenLobby();
    Setup->PlayingMap = "Alpha";
    Lobby->DisplaySection(LOBBYSECTION_LEVELSETUP, 1);
    EXPECT_EQ(Rep->m_fTimeBetweenRounds, 0.0f);
    EXPECT_EQ(g_pServerMapListManager->m_pNotify, (CServerUIMapListManagerNotify*)&Lobby->m_LevelSetupManager);
    EXPECT_EQ(g_pServerMapListManager->m_bExcludeCurrentMap, 1);
    CLobbyUILevelSetupManager& Level = Lobby->m_LevelSetupManager;

    // The current map again: saved, no box, no travel.
    Level.MapListAccepted(0, FString("ALPHA"));
    EXPECT_EQ(Setup->Saved.size(), 1u);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    EXPECT_TRUE(Setup->Heard.empty());
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Rep->m_fTimeBetweenRounds, 45.0f);

    // Another map: box 102; cancel goes back unsaved.
    Lobby->DisplaySection(LOBBYSECTION_LEVELSETUP, 1);
    Level.MapListAccepted(1, FString("Bravo"));
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 102);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Title, "CHANGE MAP");
    g_pMsgBoxManager->MsgBoxCancel();
    EXPECT_EQ(Lobby->m_eSection, LOBBYSECTION_PLAYERLIST);
    EXPECT_EQ(Setup->Saved.size(), 1u);
    EXPECT_TRUE(Setup->Heard.empty());

    // Accepted: saved, travel without "?live" (not signed in), the waiting
    // box without buttons.
    Lobby->DisplaySection(LOBBYSECTION_LEVELSETUP, 1);
    g_pServerMapListManager->m_szCurrentMap = "Bravo";
    Level.MapListAccepted(1, FString("Bravo"));
    g_pMsgBoxManager->MsgBoxAccept();
    EXPECT_EQ(Setup->Saved.size(), 2u);
    EXPECT_EQ(Setup->Heard, std::vector<std::string>{"travel Bravo 0"});
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 0);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->Text, "Please wait");
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Buttons, (unsigned)KvZolvaMessageBoxManager::MSGBOX_NoButton);

    // Signed in the address asks for the online service; a dedicated server
    // switches to the accepted row.
    Setup->Heard.clear();
    Lobby->m_bReconfigure = 0;
    Level.ChangeMap();
    Setup->bDedicatedServer = 1;
    Level.ChangeMap();
    EXPECT_EQ(Setup->Heard, (std::vector<std::string>{"travel Bravo?live 0", "switch 1"}));
}
