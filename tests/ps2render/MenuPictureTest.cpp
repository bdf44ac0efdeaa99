// The disc's menu pages through the menu interaction's post-render, the
// real drawer, render device and software rasteriser, against golden
// pictures: the shared page (background picture, title and navigation bar
// in the disc's pixmap font), the front end's main page, the mission's
// pause page under the pulled-pad box, the multiplayer lobby with its
// players and its set-up sections, the server map list, and the
// system-link match list and create-match pages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/Dma.h"
#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "engine/UKvGameOptions.h"
#include "game/campaign/UKvGameManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "materials/UKvTexturesManager.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/MatchListManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/OptionsMenuManager.h"
#include "menu/screens/SessionOption.h"
#include "menu/screens/XLZolvaManager.h"
#include "menu/screens/ServerUIMapListManager.h"
#include "platform/FFileManagerHost.h"
#include "ps2render/XnPS2TextureCache.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/support/SourceDir.h"
#include "tools/HudPackages.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

// A hosted session between rounds: four players of a deathmatch, the local
// one among them, and the server's name.
class UMenuPictureLobbyManager : public UKvGameManager
{
    DECLARE_CLASS(UMenuPictureLobbyManager, UKvGameManager, 0, Engine)
public:
    // The session's game type; the map the server plays.
    EKvGameType GameType = 6;
    FString PlayingMap;

    UMenuPictureLobbyManager() {}
    void GetPlayerList(TArray<STPlayerInfo*>& List) override
    {
        const struct
        {
            const char* Name;
            INT Kills, Ping, LivesUsed;
            BYTE bReady;
            const char* ID;
        } Players[] = {{"Ranger", 12, 40, 0, 1, "host"},
                       {"viper", 7, 150, 1, 0, "you"},
                       {"Echo", 7, -1, 2, 1, "echo"},
                       {"hawk", 2, 230, 4, 0, "hawk"}};
        for (const auto& P : Players)
        {
            STPlayerInfo* Info = new STPlayerInfo;
            Info->szName = P.Name;
            Info->iKills = P.Kills;
            Info->iPing = P.Ping;
            Info->iState = P.LivesUsed;
            Info->bStatusA = P.bReady;
            Info->szPlayerID = P.ID;
            List.AddItem(Info);
        }
    }
    EKvGameType GetCurrentGameType() const override { return GameType; }
    UBOOL IsLocalPlayerHosting() const override { return 1; }
    UBOOL IsDedicatedServer() const override { return 0; }
    FString GetLocalXUID() const override { return FString("you"); }
    FString GetHostName() const override { return FString("Ranger"); }
    FString GetServerName() const override { return FString("Sample server"); }
    FString GetLastMatchResult() const override { return FString(); }
    FString GetCurrentReplicatedGameType() const override { return FString("KvGame.KvDeathMatch"); }
    FString GetCurrentReplicatedMap() const override { return FString("Entry"); }
    EKvGameType GetGameTypeFromClassName(const FString&) const override { return GameType; }
    FString GetLocalizedGameType(EKvGameType Type) override
    {
        return FString(Type == 7 ? "Team survival" : "Survival");
    }
    FString GetLocalizedMissionName(const FString& Map) override { return Map; }
    INT GetDisplayCountdown() override { return 0; }
    FString GetCurrentMap() const override { return PlayingMap; }
    // What a level's script answers, from the disc's game-type table.
    UBOOL IsGameTypeAdversarial(EKvGameType Type) override { return Type >= 6 && Type <= 8; }
    UBOOL IsGameTypeTeamAdversarial(EKvGameType Type) override { return Type == 7; }
    UBOOL IsGameTypeCooperative(EKvGameType Type) override { return Type == 3 || Type == 5; }
};
IMPLEMENT_CLASS(UMenuPictureLobbyManager)

namespace
{
// The disc's root for the map lists too: "..\\maps\\*.vqm" lists its maps
// and "..\\Maps\\X.ini" is a map's mission file.
struct FMapListDiscFiles : FBesideFiles
{
    using FBesideFiles::FBesideFiles;
    static const char* Beside(const char* Name)
    {
        return Name[0] == '.' && Name[1] == '.' && Name[2] == '\\' ? Name + 3 : Name;
    }
    TArray<FString> FindFiles(const char* Pattern, INT Files, INT Directories) override
    {
        return FBesideFiles::FindFiles(Beside(Pattern), Files, Directories);
    }
    INT FileExist(const char* Name) override { return FBesideFiles::FileExist(Beside(Name)); }
};

// The disc's mission files, an empty map beside each and the missions'
// texts, written through the file manager in use.
void WriteMissionMaps()
{
    ASSERT_TRUE(WriteMissionFiles());
    for (const auto& Entry : std::filesystem::directory_iterator(ScratchRoot() + "/Maps"))
        if (Entry.path().extension() == ".ini")
            std::ofstream(ScratchRoot() + "/Maps/" + Entry.path().stem().string() + ".vqm");
    std::filesystem::copy_file(TestSourceDir() + "/system/SampleMissions.int", ScratchRoot() + "/SampleMissions.int",
                               std::filesystem::copy_options::overwrite_existing);
}

// The game manager over the disc's mission files without a level: the
// game-type questions a level's script answers are answered from the
// disc's game-type table instead.
class UMapListPictureManager : public UKvGameManager
{
    DECLARE_CLASS(UMapListPictureManager, UKvGameManager, 0, Engine)
public:
    UMapListPictureManager() {}
    UBOOL IsGameTypeAdversarial(EKvGameType Type) override { return Type >= 6 && Type <= 8; }
    UBOOL IsGameTypeTeamAdversarial(EKvGameType Type) override { return Type == 7; }
    FString GetLocalizedGameType(EKvGameType Type) override
    {
        return FString(Type == 7 ? "Team survival" : "Survival");
    }
};
IMPLEMENT_CLASS(UMapListPictureManager)

class MenuPicture : public FDeviceFrameTest
{
protected:
    UEngine* SavedEngine = nullptr;
    UCanvas* Canvas = nullptr;

    // The disc's menu files in the scratch root, its pictures and fonts in
    // memory, its texts from the repository; a 512 x 512 canvas on the
    // device.
    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        ASSERT_TRUE(WriteSampleMenuFiles());
        if (!FindObject<UTexture>(ANY_PACKAGE, "zoom_head_0"))
            AsLoaded(BuildMenuPictures());
        if (!FindObject<UFont>(ANY_PACKAGE, "Talvern8_15pt_PAL"))
            BuildSampleFont();
        for (const char* Texts : {"SYSTEM.int", "PregameMenus.int", "InGameMenus.int", "KvInGameMP.int"})
            std::filesystem::copy_file(TestSourceDir() + "/system/" + Texts, ScratchRoot() + "/" + Texts,
                                       std::filesystem::copy_options::overwrite_existing);
        SavedEngine = g_pEngine;
        g_pEngine = F.Engine;
        Canvas = OpenCanvas(F.Viewport);
    }
    void TearDown() override
    {
        g_pEngine = SavedEngine;
        F.Viewport->RI = nullptr;
        F.Viewport->Canvas = nullptr;
        delete Canvas;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // Menus of the class over the packages, loaded from the scratch root.
    template <class T>
    T* LoadMenus(const char* const* Packages, INT Count)
    {
        T* Menus = ConstructObject<T>(T::StaticClass());
        Menus->Master = F.Master;
        F.Master->MenuInteraction = Menus;
        for (INT i = 0; i < Count; i++)
            new (Menus->MenuPackages) FString(Packages[i]);
        FBesideFiles Files(ScratchRoot().c_str());
        FFileManager* SavedFiles = GFileManager;
        GFileManager = &Files;
        Menus->Load();
        GFileManager = SavedFiles;
        return Menus;
    }
    // The display stack through the interaction's post-render, against the
    // golden picture Name.
    void ExpectPicture(UKvZolvaInteraction* Menus, const char* Name)
    {
        PostRenderMenus(Menus, Canvas);
        ExpectFrame(Name);
    }
    void Unload(UKvZolvaInteraction* Menus)
    {
        Menus->Unload();
        F.Master->MenuInteraction = nullptr;
        delete Menus;
    }
};
} // namespace

TEST_F(MenuPicture, TheSharedPageWithItsNavigationBar)
{
    UKvZolvaInteraction* Menus = LoadMenus<UKvZolvaInteraction>(SampleMenuPackages, 2);
    ASSERT_EQ(g_pMenuPackages.size(), 2u);
    ASSERT_TRUE(g_pMenuPackages[0] && g_pMenuPackages[1]);
    MNU_CPage* Page = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[0], "P_Shared"));
    ASSERT_NE(Page, nullptr);
    EXPECT_TRUE(Menus->PushPageForDisplay(Page, 1));
    Menus->SetNavigationBar(Page, FString("A,SPStart_A,B,SPStart_B"), FString());
    EXPECT_EQ(Menus->NavigationPage, Page);
    ExpectPicture(Menus, "menu_shared_page");
    Unload(Menus);
}

// The front end's main page as the front end builds it (no movie plays
// here): the panel, the profile's line, START GAME with the focus bar, the
// disabled buttons in grey, OPTIONS, and the shared navigation bar.
TEST_F(MenuPicture, TheFrontEndsMainPage)
{
    UKvZolvaInteractionMain* Menus = LoadMenus<UKvZolvaInteractionMain>(FrontEndMenuPackages, 12);
    ASSERT_TRUE(Menus->ForceMenuPage(FString("Main")));
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_Main");
    ExpectPicture(Menus, "menu_front_end_main");
    Unload(Menus);
}

// The mission's packages under the in-game interaction: the message box and
// the options pop-up find every element they read, the in-game pages and
// the elements their set-up reads are there, and the pause page with the
// pulled-pad box over it draws: the box's one button labelled and focused,
// the pause page's disabled buttons greyed below it.
TEST_F(MenuPicture, ThePausePageUnderThePulledPadBox)
{
    UKvZolvaInteractionInGame* Menus = LoadMenus<UKvZolvaInteractionInGame>(InGameMenuPackages, 4);
    ASSERT_TRUE(g_pMenuPackages[0] && g_pMenuPackages[2]);
    EXPECT_TRUE(g_pMsgBoxManager->m_bInitialized);
    EXPECT_TRUE(g_pOptionsPopupManager->m_bInitialized);
    ASSERT_NE(g_pSingleEsc, nullptr);
    ASSERT_NE(g_pDebrief, nullptr);
    EXPECT_NE(g_pTextScroller, nullptr) << "the debriefing's scrolling text";
    MNU_CPage* SaveLoad = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], "P_SaveLoad"));
    ASSERT_NE(SaveLoad, nullptr);
    for (const char* Name : {"L_TITLE", "LST_SAVE"})
        EXPECT_NE(MNU_CUtil::FindElementInArea(SaveLoad, Name), nullptr) << Name;
    EXPECT_NE(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], "P_Endingframe"), nullptr);
    for (const char* Name : {"L_GamePaused", "L_CurrentObjective", "A_Navigation"})
        EXPECT_NE(MNU_CUtil::FindElementInArea(g_pSingleEsc, Name), nullptr) << Name;
    for (const char* Name : {"L_Title", "L_Debriefing", "L_retryfrom", "SL_OperativeStats", "B_MainMenu",
                             "B_RetryLast", "B_AcceptOutcome", "B_Briefing", "B_Retry"})
        EXPECT_NE(MNU_CUtil::FindElementInArea(g_pDebrief, Name), nullptr) << Name;
    // The options pop-up opens centred on the screen.
    MNU_CPoint At{0, 0};
    ASSERT_TRUE(g_pOptionsPopupManager->GetDisplayPosition((MNU_CList*)nullptr, At));
    EXPECT_EQ(At.x, 84);

    Menus->DisplayEsc();
    g_pMsgBoxManager->DisplayMsgBox(KvZolvaMessageBoxManager::PadRemovedId, FString(), FString("PAD PULLED OUT"),
                                    KvZolvaMessageBoxManager::MSGBOX_Accept, 3, nullptr, FString("CONTINUE"),
                                    FString("CANCEL"), 1, 0);
    ExpectPicture(Menus, "menu_pause_page");
    Unload(Menus);
}

// The multiplayer map's packages under its interaction: Start during play
// opens the lobby over the game with its in-round buttons in a column (not
// signed in: the online ones greyed, RESUME focused), and the gear room has
// the four slots its back key reads.
TEST_F(MenuPicture, TheMultiplayerLobbyOpenedByStart)
{
    UKvZolvaInteractionInGameMP* Menus = LoadMenus<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5);
    ASSERT_TRUE(g_pMenuPackages[0] && g_pMenuPackages[2] && g_pMenuPackages[4]);
    ASSERT_NE(g_pLobbyUIFlowManager, nullptr);
    ASSERT_NE(g_pLobbyUIFlowManager->m_pLobbyPage, nullptr);
    MNU_CPage* Gear = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], "P_GearRoom"));
    ASSERT_NE(Gear, nullptr);
    for (const char* Name : {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"})
        EXPECT_NE(MNU_CUtil::FindFocusableInArea(Gear, Name), nullptr) << Name;
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    EXPECT_TRUE(Menus->ProcessKeyEvent((EInputKey)0xD4, IST_Press, 0.0f));
    ASSERT_NE(g_pDisplayPageStack->Peek(false), nullptr);
    EXPECT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_LobbyOptions_Start");
    EXPECT_EQ(g_pLobbyUIFlowManager->m_eButtonConfig, 0);
    ExpectPicture(Menus, "menu_multiplayer_lobby");
    Unload(Menus);
}

// The lobby between rounds as the game manager reports server state 1: the
// header with the server's name and mode, the host's buttons (LEVEL focused,
// the online ones greyed) and the players sorted by kills with their life,
// host, local-player and connection icons, the ready ones pressed.
TEST_F(MenuPicture, TheLobbyBetweenRoundsWithItsPlayers)
{
    UKvZolvaInteractionInGameMP* Menus = LoadMenus<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5);
    ASSERT_NE(g_pLobbyUIFlowManager, nullptr);
    UMenuPictureLobbyManager* Manager =
        ConstructObject<UMenuPictureLobbyManager>(UMenuPictureLobbyManager::StaticClass());
    decltype(GGameManager) Kept = GGameManager;
    GGameManager = Manager;
    g_pLobbyUIFlowManager->NewServerState(0, 1);
    EXPECT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_LobbyPlayerListAdv");
    ExpectPicture(Menus, "menu_lobby_players");
    GGameManager = Kept;
    Unload(Menus);
}

// The command rose from the disc's HUD atlas on the 512 x 512 canvas: the
// four mirrored quarters of the ring round the centre and the highlight
// below it (the lower direction chosen).
TEST_F(MenuPicture, TheCommandRoseWithTheLowerDirectionChosen)
{
    if (!FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures"))
        AsLoaded(BuildHudTextures());
    UKvHudTextures* SavedAtlas = GHudTextures;
    // The rose's blend, made at the first draw (none draws before in this
    // process), keeps the disc's atlas texture, the same on a repeat.
    UKvHudTextures* Atlas = ConstructObject<UKvHudTextures>(UKvHudTextures::StaticClass());
    Atlas->Texture = FindObject<UTexture>(ANY_PACKAGE, "KvHudTextures");
    for (const FSampleRegion& R : SampleRoseRegions())
    {
        FSTextureInfo& Region = *new (Atlas->Regions) FSTextureInfo();
        Region.OriginX = R.X;
        Region.OriginY = R.Y;
        Region.Width = R.W;
        Region.Height = R.H;
    }
    Atlas->RoseTile = 0;
    Atlas->RoseHighlight = 1;
    GHudTextures = Atlas;
    UKvInteractionRoseDesVents* Rose =
        ConstructObject<UKvInteractionRoseDesVents>(UKvInteractionRoseDesVents::StaticClass());
    Rose->m_bShowSelected = 1;
    Rose->m_iSelected = 2;
    Rose->DrawRoseDesVents(Canvas, FColor(255, 255, 255, 255), FColor(255, 220, 80, 255), FColor(120, 120, 120, 255));
    ExpectFrame("hud_command_rose");
    GHudTextures = SavedAtlas;
    delete Rose;
    delete Atlas;
}

// The server map list from the multiplayer package over the disc's mission
// files: a team game's maps for a listen server (the current one selected,
// its players the listen limits) and the dedicated server's rotation of the
// two with their dedicated limits; each page's hints on itself (no screen
// asked for it).
TEST_F(MenuPicture, TheServerMapListInBothModes)
{
    FMapListDiscFiles Files(ScratchRoot().c_str());
    FFileManager* SavedFiles = GFileManager;
    GFileManager = &Files;
    ASSERT_NO_FATAL_FAILURE(WriteMissionMaps());
    for (const char* Texts : {"XBoxLive.int", "KvInGameMP.int"})
        std::filesystem::copy_file(TestSourceDir() + "/system/" + Texts, ScratchRoot() + "/" + Texts,
                                   std::filesystem::copy_options::overwrite_existing);
    GFileManager = SavedFiles;
    auto* SavedManager = GGameManager;
    UKvServerInfo* SavedServer = GServerOptions;
    GGameManager = ConstructObject<UMapListPictureManager>(UMapListPictureManager::StaticClass());
    GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
    GServerOptions->MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());

    UKvZolvaInteractionInGameMP* Menus = LoadMenus<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5);
    CServerUIMapListManager* MapList = g_pServerMapListManager;
    ASSERT_NE(MapList, nullptr);
    ASSERT_TRUE(MapList->m_pMapList && MapList->m_pDedicatedList);
    EXPECT_EQ(MapList->m_pMapList->m_lstColumns.size(), 2u) << "the headers' area is there";
    GFileManager = &Files;
    MapList->Display(1, FString("oldcity"), 0, 7, 2, 1, nullptr, nullptr);
    GFileManager = SavedFiles;
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_MapSelection");
    ASSERT_EQ(MapList->m_pMapList->m_lstItems.size(), 2u);
    EXPECT_EQ(MapList->m_pMapList->m_lstItems[MapList->m_pMapList->m_nSelection].m_strName, "Old City");
    ExpectPicture(Menus, "menu_map_selection");

    MapList->Display(0, FString(), 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    GServerOptions->MapList->Maps[0] = "SampleHunt";
    GServerOptions->MapList->Maps[1] = "oldcity";
    for (INT i = 0; i < 2; i++)
        GServerOptions->MapList->GameType[i] = "KvGame.KvTeamDeathMatchGame";
    MapList->m_bDedicated = 1;
    GFileManager = &Files;
    MapList->Display(1, FString(), 0, 7, 2, 1, nullptr, nullptr);
    GFileManager = SavedFiles;
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_DedicatedMapList");
    EXPECT_EQ(MapList->m_aRotation.Num(), 2);
    ExpectPicture(Menus, "menu_dedicated_map_list");

    Unload(Menus);
    GGameManager = SavedManager;
    GServerOptions = SavedServer;
}

namespace
{
// The look-up layer's reports of a page or element the package lacks.
struct FMissingElements : FOutputDevice
{
    std::vector<std::string> Lines;
    void Serialize(const char* V, EName) override
    {
        if (std::strstr(V, " has no "))
            Lines.push_back(V);
    }
};

// A hosted session between rounds of a team game for the multiplayer
// menus: the game manager, the game and server options, the texts the
// screens read, the look-up layer's reports kept; all put back after.
struct FHostedSession
{
    UMenuPictureLobbyManager* Manager;
    decltype(GGameManager) SavedManager = GGameManager;
    UKvGameOptions* SavedOptions = GGameOptions;
    UKvServerInfo* SavedServer = GServerOptions;
    FOutputDevice* SavedLog = GLog;
    STLastChosenSessionSettings SavedChosen = g_sLastChosenSessionSettings;
    FMissingElements Missing;

    FHostedSession()
    {
        for (const char* Texts : {"XBoxLive.int", "KvInGameMP.int", "SYSTEM.int"})
        {
            std::filesystem::copy_file(TestSourceDir() + "/system/" + Texts, ScratchRoot() + "/" + Texts,
                                       std::filesystem::copy_options::overwrite_existing);
            GConfig->Flush(1, Texts);
        }
        Manager = ConstructObject<UMenuPictureLobbyManager>(UMenuPictureLobbyManager::StaticClass());
        Manager->GameType = 7;
        Manager->PlayingMap = "oldcity";
        GGameManager = Manager;
        GGameOptions = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
        GGameOptions->m_szServerName = "Sample server";
        GGameOptions->m_iMaxPlayers = 12;
        GGameOptions->m_iRoundTime = 300;
        GGameOptions->m_iTimeBetweenRounds = 30;
        GGameOptions->SetFlag(GOFLAG_FriendlyFire, 1);
        GServerOptions = ConstructObject<UKvServerInfo>(UKvServerInfo::StaticClass());
        GServerOptions->MapList = ConstructObject<AKvMapList>(AKvMapList::StaticClass());
        GServerOptions->MapList->Maps[0] = "oldcity";
        GServerOptions->MapList->GameType[0] = "KvGame.KvTeamDeathMatchGame";
        g_sLastChosenSessionSettings.m_eGameType = 7;
        g_sLastChosenSessionSettings.SetMapName(FString("oldcity"));
        CMenuScreenLookup::ResetReports();
        GLog = &Missing;
    }
    ~FHostedSession()
    {
        GLog = SavedLog;
        CMenuScreenLookup::ResetReports();
        g_sLastChosenSessionSettings = SavedChosen;
        GGameManager = SavedManager;
        GGameOptions = SavedOptions;
        GServerOptions = SavedServer;
    }
};
} // namespace

// The system-link entry over the disc's multiplayer package: the match
// list finds every element and shows its one "no matches" row under empty
// details; the create-match page over it shows the six options of the
// session, the recommended number of players and the server's lag warning
// for more players than that; the
// texts they read are on the disc.
TEST_F(MenuPicture, TheSystemLinkMatchListAndCreateMatchPages)
{
    FHostedSession Session;
    UKvZolvaInteractionInGameMP* Menus = LoadMenus<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5);
    g_pXLZolvaManager = new XLZolvaManager(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
    g_pXLZolvaManager->DisplaySystemLink();
    ASSERT_TRUE(g_pMatchListManager && g_pCreateMatchManager);
    CMatchListManager* Matches = g_pMatchListManager;
    ASSERT_TRUE(Matches->m_pPage && Matches->m_pMatches && Matches->m_pSpeedIcon && Matches->m_pNoSpeedIcon);
    // The system-link list finds nothing and pushes nothing: the page goes up
    // as a search would show it, with the base's empty list.
    EXPECT_TRUE(Menus->PushPageForDisplay(Matches->m_pPage, 1));
    EXPECT_TRUE(Menus->PushPageForInput(Matches->m_pPage, 1));
    Matches->CMatchListManager::ClearSessions();
    ASSERT_EQ(Matches->m_pMatches->m_lstItems.size(), 1u);
    ExpectPicture(Menus, "menu_match_list");

    EXPECT_EQ(g_pCreateMatchManager->DisplayCreateMatch(1), 0);
    EXPECT_EQ(g_pCreateMatchManager->Update(0.0f), 0);
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_CreateMatch");
    EXPECT_EQ(g_pCreateMatchManager->m_pOptionsList->m_lstItems.size(), 6u);
    ExpectPicture(Menus, "menu_create_match");
    EXPECT_EQ(Session.Missing.Lines, std::vector<std::string>{});
    for (const char* Key : {"L_CreateMatchTitleSLink", "CalculatingMaxNumberOfPlayers", "MaximumPlayersRecommended",
                            "ServerAndClientLagMsg", "ClientLagMsg", "ServerLagMsg", "MapResetMsg",
                            "MapListResetMsg", "B_Accept", "L_MapListTitle"})
        EXPECT_EQ(std::string(Localize("CreateMatch", Key, "XBOXLive")).find("<?"), std::string::npos) << Key;
    EXPECT_EQ(std::string(Localize("MatchList", "NoMatchesFound", "XBOXLive")).find("<?"), std::string::npos);
    EXPECT_EQ(std::string(Localize("WinsockErrors", "WSAEACCES", "XBOXLive")).find("<?"), std::string::npos);

    delete g_pXLZolvaManager;
    g_pXLZolvaManager = nullptr;
    GSystemLinkGame = 0;
    Unload(Menus);
}

// The lobby's set-up sections from the disc's package as the host opens
// them between rounds of a team game: the server set-up beside the
// buttons with the game type's eight options read from the game options,
// and the level set-up's map selection over the lobby (the map being
// played left out). The server information finds its elements too.
TEST_F(MenuPicture, TheLobbysServerSetUpAndLevelSetUp)
{
    FMapListDiscFiles Files(ScratchRoot().c_str());
    FFileManager* SavedFiles = GFileManager;
    GFileManager = &Files;
    ASSERT_NO_FATAL_FAILURE(WriteMissionMaps());
    GFileManager = SavedFiles;
    FHostedSession Session;
    UKvZolvaInteractionInGameMP* Menus = LoadMenus<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5);
    CLobbyUIFlowManager* Lobby = g_pLobbyUIFlowManager;
    ASSERT_NE(Lobby, nullptr);
    Lobby->NewServerState(0, 1);

    Lobby->DisplaySection(LOBBYSECTION_SERVERINFO, 1);
    EXPECT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_ServerInfo");
    Lobby->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);

    // The host moves to a button and presses it.
    auto Press = [&](const char* Button) {
        ASSERT_TRUE(CMenuScreenLookup::FocusElement(Lobby->m_pMainPage, Button));
        CMenuScreenLookup::FindFocusable(Lobby->m_pMainPage, Button)->Click();
    };
    Press("B_Server_Setup");
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_ServerSetup");
    ASSERT_NE(Lobby->m_ServerSetupManager.m_pList, nullptr);
    EXPECT_EQ(Lobby->m_ServerSetupManager.m_pList->m_lstItems.size(), 8u);
    ExpectPicture(Menus, "menu_lobby_server_setup");
    CMenuScreenLookup::FindFocusable(Lobby->m_ServerSetupManager.m_pPage, "LST_Options")->Escape();
    EXPECT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_LobbyPlayerListTeams");

    GFileManager = &Files;
    Press("B_Level");
    GFileManager = SavedFiles;
    ASSERT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_MapSelection");
    ExpectPicture(Menus, "menu_lobby_level_setup");
    EXPECT_EQ(Session.Missing.Lines, std::vector<std::string>{});
    Unload(Menus);
}
