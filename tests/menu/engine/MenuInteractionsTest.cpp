// The front end's and the mission's menu interactions on packages built in
// code: the pages they build and push, forced pages, the front end's tick
// (music fade, launch, briefing voice, pulled pad), leaving the system-link
// screens on a network loss, and the pause page.
#include <filesystem>
#include <string>
#include <vector>

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/PGZolvaManager.h"
#include "platform/PSX2Main.h"
#include "tests/fixtures/MenuPages.h"
#include "tests/menu/MenuFixture.h"
#include "tests/fixtures/MenuEngineFixture.h"

namespace
{
// One log for both the audio and the manager below, so a test can check the order of calls across
// the two.
std::vector<std::string> Said;
} // namespace

// Records the volume calls the front end's tick makes.
class UMenuTickAudio : public UMenuTestAudio
{
    DECLARE_CLASS(UMenuTickAudio, UMenuTestAudio, 0, Engine)
public:
    UMenuTickAudio() {}
    void SND_ChangeVolumeLinear_TypeSound(ESoundSlot Slot, INT Percent) override
    {
        Said.push_back("volume " + std::to_string(Slot) + " " + std::to_string(Percent));
    }
    void SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot) override
    {
        // The seconds are cut to a whole number, and the order is slot, percent, seconds: a fade
        // of slot 5 to 30 percent over 3 seconds reads "fade 5 30 3".
        Said.push_back("fade " + std::to_string(Slot) + " " + std::to_string(Percent) + " " +
                        std::to_string((INT)Seconds));
    }
    UBOOL PlaySound(AActor*, USound* Sound, INT Slot, INT) override
    {
        // Goes to Said and not to the inherited Calls, so that a sound lines up with the fades
        // around it.
        Said.push_back(std::string("play ") + (Sound ? Sound->GetName() : "None") + " " + std::to_string(Slot));
        return 1;
    }
};
IMPLEMENT_CLASS(UMenuTickAudio)

// Answers the menus' questions as each test sets them.
class UMenuTestManager : public UKvGameManager
{
    DECLARE_CLASS(UMenuTestManager, UKvGameManager, 0, Engine)
public:
    // With SoundIndex at -1 no briefing voice plays unless a test asks for one. Saves is how many
    // of the Slots are filled.
    INT SoundIndex = -1, Saves = 0, Slots = 3;
    UBOOL NetworkLost = 0;
    UMenuTestManager() {}
    INT GetSoundIndex(const FString&) override { return SoundIndex; }
    // The abstract manager's: no missions, no preview pictures.
    UTexture* GetMissionPreviewTexture(const FString& Map) override
    {
        return UKvAbstractGameManager::GetMissionPreviewTexture(Map);
    }
    FString GetPreviewTextureName(const FString& Map) override
    {
        return UKvAbstractGameManager::GetPreviewTextureName(Map);
    }
    void GetAvailableMissions(TArray<FString>&, EKvGameType) override {}
    // Only logs, so a test sees the moment of the launch without a mission starting.
    void LaunchCurrentMision() override { Said.push_back("launch"); }
    UBOOL IsNetworkDisconnectionOccured() override { return NetworkLost; }
    void DisplayNetworkDisconnectionMsgBox(INT NoPage) override
    {
        Said.push_back("network box " + std::to_string(NoPage));
    }
    INT IsCurrentControllerInserted() override { return 1; }
    void NotifyInGamePauseMenuDisplayed() override { Said.push_back("pause notice"); }
    INT GetTotalSaveSlots() override { return Slots; }
    INT GetSaveCount() override { return Saves; }
    // Save 0 took 1.5 and save 1 took 2.5, so a list that mixes up its rows shows the wrong time.
    FLOAT GetSaveMissionTime(INT i) override { return 1.5f + (FLOAT)i; }
    FString GetCurrentMissionObjectives() override { return FString("reach the roof"); }
};
IMPLEMENT_CLASS(UMenuTestManager)

namespace
{
using menupages::AddPageOf;

// Adds a manager, options, audio and player to the engine of the base fixture. A test calls Load
// with its packages and then drives the menus through the globals that Load fills.
class MenuInteractionsTest : public MenuEngineTest
{
protected:
    UMenuTestManager* Manager = nullptr;
    // This and KeptOptions are read when the fixture is constructed, before SetUp replaces the
    // globals, so TearDown can put the earlier values back.
    decltype(GGameManager) KeptManager = GGameManager;
    UKvGameOptions* KeptOptions = GGameOptions;
    UMenuTickAudio* TickAudio = nullptr;
    UKvZolvaInteraction* Menus = nullptr;
    AKvPlayerController* Player = nullptr;
    bool Loaded = false;

    void SetUp() override
    {
        // Must come first: it creates the Engine and the Viewport that are changed below.
        MenuEngineTest::SetUp();
        Manager = NewBareObject<UMenuTestManager>("MenuInteractionsManager");
        GGameManager = Manager;
        GGameOptions = NewBareObject<UKvGameOptions>("MenuInteractionsOptions");
        TickAudio = NewBareObject<UMenuTickAudio>("MenuInteractionsAudio");
        // Only the engine's pointer changes. The base's Audio field still holds the object that
        // was rooted, so the base's TearDown unroots the right one.
        Engine->Audio = TickAudio;
        Player = NewBareObject<AKvPlayerController>("MenuInteractionsPlayer");
        Viewport->Actor = Player;
        Said.clear();
        // The logs and the globals below outlive a test, so each test starts by resetting them.
        menutest::Log.clear();
        g_fstrLastKnownPage = FString();
        bIsPadErrMsgDisplayed = 0;
        iTickCount = 0;
        GDemoMovieID = 0;
    }
    void TearDown() override
    {
        // A test that unloads the menus itself clears Loaded, which keeps Unload from running a
        // second time here.
        if (Loaded)
            Menus->Unload();
        Master->MenuInteraction = nullptr;
        // Menus is still null when a test ends before its first Load.
        if (Menus)
            Menus->RemoveFromRoot();
        Viewport->Actor = nullptr;
        GGameManager = KeptManager;
        GGameOptions = KeptOptions;
        g_fstrLastKnownPage = FString();
        GSystemLinkGame = 0;
        GDemoMovieID = 0;
        bIsPadErrMsgDisplayed = 0;
        // Must come last, since it frees the Viewport whose Actor is cleared above.
        MenuEngineTest::TearDown();
    }
    // The shared package (boxes, pop-up) and the given packages at their
    // indices, then Load.
    template <class T>
    T* Load(std::vector<std::pair<INT, MNU_CPackage*>> Packages)
    {
        T* Interaction = MakeObject<T>();
        // A second Load in the same test drops the root of the interaction before it, so that
        // TearDown has just one left to release.
        if (Menus)
            Menus->RemoveFromRoot();
        Menus = Interaction;
        Menus->AddToRoot();
        Menus->Master = Master;
        // Master and interaction point at each other before the menus load.
        Master->MenuInteraction = Menus;
        MNU_CPackage* Shared = new MNU_CPackage("Shared");
        menupages::AddMsgBoxPage(*Shared);
        menupages::AddOptionsPage(*Shared);
        // Twelve empty slots, so an index given in Packages must lie between 0 and 11. Index 0
        // would replace the shared package. Assigning anew also clears what an earlier Load put
        // there.
        g_pMenuPackages.assign(12, nullptr);
        g_pMenuPackages[0] = Shared;
        for (auto& P : Packages)
            g_pMenuPackages[P.first] = P.second;
        // Runs once the package table is complete, because the screens take their packages from
        // it: the options manager, for one, holds the package at index 6.
        Menus->Load();
        Loaded = true;
        return Interaction;
    }
    static MNU_CPackage* FrontEnd()
    {
        // Just three pages. The campaign's own pages are left out, so a test can see that screen
        // accept a request but not what it would show.
        MNU_CPackage* P = new MNU_CPackage("FrontEnd");
        AddPageOf(*P, "P_PressStart", {"L_PressStart"});
        AddPageOf(*P, "P_Main", {"B_Campaign", "B_Custom", "B_Training", "B_Live", "B_splitscreen", "B_Options",
                                 "B_Movies", "B_SystemLink", "L_Profile"});
        AddPageOf(*P, "P_Link", {"B_Join"});
        return P;
    }
    static MNU_CPackage* InGame()
    {
        MNU_CPackage* P = new MNU_CPackage("InGame");
        AddPageOf(*P, "P_SingleEsc", {"B_Resume", "B_RetryBegining", "B_Save", "B_Load", "B_Briefing", "B_Abort",
                                      "B_Options", "L_GamePaused", "L_CurrentObjective"});
        AddPageOf(*P, "P_Debriefing", {"B_MainMenu", "B_RetryLast", "L_Debriefing", "B_AcceptOutcome", "B_Briefing",
                                       "B_Retry", "L_retryfrom", "SL_OperativeStats", "L_Title"});
        AddPageOf(*P, "P_SaveLoad", {"L_TITLE", "LST_SAVE"});
        AddPageOf(*P, "P_Endingframe", {"B_End"});
        return P;
    }
    static MNU_CPage* PageOf(INT Package, const char* Name)
    {
        // The cast is unchecked, so Name has to be that of a page and not of some other area.
        return static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[Package], Name));
    }
    static MNU_CFocusable* Focusable(MNU_CPage* Page, const char* Name)
    {
        // Also an unchecked cast: ask only for elements that can take focus, such as buttons.
        return static_cast<MNU_CFocusable*>(MNU_CUtil::FindElementInArea(Page, Name));
    }
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        // Runs from the bottom of the stack to the top, so {"P_PressStart", "P_Main"} means that
        // the main page lies over the press-start page.
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
};
} // namespace

TEST_F(MenuInteractionsTest, TheFrontEndShowsThePressStartPageOverItsBuiltScreens)
{
    // The front end's pages go at index 2 and the options package at index 6, the places the
    // checks below look in.
    Load<UKvZolvaInteractionMain>({{2, FrontEnd()}, {6, new MNU_CPackage("Options")}});
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_PressStart"});
    // Display and input have separate stacks, so a page can be shown without getting keys. Both
    // are checked wherever a page should do both.
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_PressStart"});
    EXPECT_TRUE(g_pVKBManager && g_pMemoryCardMenuManager && g_pMCProfileMenuManager && g_pStartMenuManager &&
                g_pPGZolvaManager && g_pCustomMenuManager && g_pCampaignMenuManager && g_pOptionsManager &&
                g_pSFMenuManager);
    EXPECT_EQ(g_pOptionsManager->m_pPackage, g_pMenuPackages[6]);
    EXPECT_EQ(g_pPGZolvaManager->m_bLobbyMode, 0);
    EXPECT_EQ(g_pXLZolvaManager, nullptr);

    // Only the campaign ("START GAME") and the options take focus.
    MNU_CPage* Main = PageOf(2, "P_Main");
    std::vector<std::string> Enabled;
    // IsFocusable guards the cast, as the page also holds labels. Names are gathered in the page's
    // element order, which the expected list follows.
    for (MNU_CElement* E : Main->m_lstElements)
        if (MNU_CUtil::IsFocusable(E) && static_cast<MNU_CFocusable*>(E)->IsEnabled())
            Enabled.push_back(E->m_szName);
    EXPECT_EQ(Enabled, (std::vector<std::string>{"B_Campaign", "B_Options", "B_SystemLink"}));
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Focusable(Main, "B_Campaign")->m_pWidget)->m_strDefaultLabel,
              "START GAME");
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(Focusable(Main, "B_Options")->m_pWidget)->m_strDefaultLabel,
              Localize("P_Main", "B_Options", "PregameMenus"));

    // The campaign's start and end pictures, without textures; the faces
    // and pad pictures in the options package.
    for (const char* Name : {"CAMPAIGNSTART", "CAMPAIGNEND"})
    {
        MNU_CMaterial* M = MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], Name);
        ASSERT_NE(M, nullptr) << Name;
        EXPECT_EQ(static_cast<MNU_CMaterialOstral*>(M)->m_pTexture, nullptr);
    }
    // Exactly the two pictures named above, so loading added no other material to this package.
    EXPECT_EQ(g_pMenuPackages[2]->m_lstMaterials.size(), 2u);
    EXPECT_NE(MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[6], "zoom_head_7"), nullptr);
    EXPECT_NE(MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[6], "controller_tumbstick"), nullptr);

    // The screens nothing in the front end opens go with the rest when some
    // caller made them.
    g_pServerMapListManager = new CServerUIMapListManager(g_pDisplayPageStack, g_pInputPageStack,
                                                          g_pMenuPackages[2], Menus);
    g_pXLZolvaManager = new XLZolvaManager(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2], Menus);
    g_pProfileMenuManager =
        new ProfileMenuManager(g_pVKBManager, Menus, g_pDisplayPageStack, g_pInputPageStack, nullptr, nullptr);
    Menus->Unload();
    // Tells TearDown that the menus are already unloaded.
    Loaded = false;
    EXPECT_TRUE(!g_pVKBManager && !g_pStartMenuManager && !g_pCampaignMenuManager && !g_pOptionsManager &&
                !g_pMCProfileMenuManager && !g_pMemoryCardMenuManager && !g_pServerMapListManager &&
                !g_pXLZolvaManager && !g_pProfileMenuManager);

    // Loaded again after a mission that asked for the main page: it shows
    // over the press-start page.
    g_fstrLastKnownPage = FString("Main");
    // Load reads the last known page, so it has to be set before this call. No options package is
    // given this time.
    Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_PressStart", "P_Main"}));
    EXPECT_STREQ(*g_fstrLastKnownPage, "Main") << "kept after use";
}

TEST_F(MenuInteractionsTest, ForcedPagesOpenTheirScreens)
{
    UKvZolvaInteractionMain* Main = Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    // A campaign not yet completed at any difficulty.
    if (!Manager->m_aCampaignMissions.Num())
        Manager->m_aCampaignMissions.AddItem(FString("Story"));
    EXPECT_TRUE(Main->ForceMenuPage(FString("campaigncomplete")));
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_PressStart", "P_Main"}));
    // The campaign screen accepted the veteran campaign (its pages are not
    // in this package).
    EXPECT_EQ(Manager->GetCurrentMissionGameType(), 1);
    // The difficulty was chosen by the forced page, not by the test, which has set none so far.
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Veteran);
    EXPECT_TRUE(Canvas->bCampaignComplete);

    // Type 1 is what the campaign screen set above, so this briefing belongs to the campaign and
    // does not pass through the custom missions menu.
    Manager->m_eCurrentMissionGameType = 1;
    Manager->m_eMissionDifficulty = 0;
    EXPECT_TRUE(Main->ForceMenuPage(FString("Briefing")));
    EXPECT_TRUE(Canvas->bBriefingNext);
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Veteran);
    // Another game's briefing opens the custom missions menu first, which
    // takes the game type and difficulty kept in the options.
    Manager->m_eCurrentMissionGameType = 2;
    GGameOptions->CustomMissionGameType = 4;
    GGameOptions->CustomMissionDifficulty = MISSION_Elite;
    EXPECT_TRUE(Main->ForceMenuPage(FString("Briefing")));
    EXPECT_EQ(Manager->GetCurrentMissionGameType(), 4);
    EXPECT_EQ(Manager->GetMissionDifficulty(), MISSION_Elite);

    // Without the online manager the system-link pages show the main page.
    const size_t Before = g_pDisplayPageStack->m_lstPages.size();
    EXPECT_TRUE(Main->ForceMenuPage(FString("CreateMatchSysLink")));
    // The page is pushed on top of what is there, so the stack grows by exactly one and nothing
    // below is removed.
    EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), Before + 1);
    EXPECT_STREQ(g_pDisplayPageStack->Peek(false)->m_szName, "P_Main");

    g_fstrLastKnownPage = FString("Options");
    // A name that opens no screen returns false and empties the last known page. That page was
    // filled just before so the emptying can be seen.
    EXPECT_FALSE(Main->ForceMenuPage(FString("Options")));
    EXPECT_EQ(g_fstrLastKnownPage, FString());
}

TEST_F(MenuInteractionsTest, TheFrontEndsTickFadesTheMusicLaunchesAndPlaysTheBriefingVoice)
{
    UKvZolvaInteractionMain* Main = Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    Main->NativeTick(0.0f); // the first tick after Load
    // Drops whatever the first tick logged, so the lists below hold only what each step causes.
    Said.clear();

    // Volume 6: slot 5 from 100 down to 60 over one second; the second fade
    // of the run jumps to 60.
    UKvZolvaInteractionMain::MusicFadeTime = 0.0f;
    // Volume 6 stands for 60 percent, so the fade covers 40 points in a second and each tick of
    // 0.25 takes off 10: 90, 80, 70, 60. The fifth tick stays at 60 and does not go below it.
    GGameOptions->m_byMusicVolume = 6;
    Main->bMusicFadePending = 1;
    for (INT i = 0; i < 5; i++)
        Main->NativeTick(0.25f);
    // The fourth tick reaches 1.0; the fifth passes it and ends the fade.
    EXPECT_EQ(Said,
              (std::vector<std::string>{"volume 5 90", "volume 5 80", "volume 5 70", "volume 5 60", "volume 5 60"}));
    EXPECT_FALSE(Main->bMusicFadePending);
    Said.clear();
    // MusicFadeTime is static and is not reset here. It is already past the one second, so a
    // single tick goes straight to 60 and no second slide is heard.
    Main->bMusicFadePending = 1;
    Main->NativeTick(0.25f);
    EXPECT_EQ(Said, std::vector<std::string>{"volume 5 60"});
    // At full volume nothing fades and the flag stays.
    Said.clear();
    GGameOptions->m_byMusicVolume = 10;
    Main->bMusicFadePending = 1;
    Main->NativeTick(0.25f);
    EXPECT_TRUE(Said.empty());
    EXPECT_TRUE(Main->bMusicFadePending);
    // The tick left the flag set, so it is cleared by hand before the next part.
    Main->bMusicFadePending = 0;

    // Launch delay 2.0 s: keys swallowed, the launch in the first tick that
    // reaches it.
    Main->bLaunching = 1;
    Main->LaunchTime = 0.0f;
    Main->LaunchDelay = 2.0f;
    // Three ticks of 0.5 reach 1.5, short of the delay of 2.0, so nothing may be logged yet. The
    // fourth tick lands on 2.0 and launches.
    for (INT i = 0; i < 3; i++)
    {
        // A true result means the key was consumed and goes no further while the launch is
        // pending.
        EXPECT_TRUE(Main->ProcessKeyEvent((EInputKey)0xC8, IST_Press, 0.0f));
        Main->NativeTick(0.5f);
    }
    EXPECT_TRUE(Said.empty());
    Main->NativeTick(0.5f);
    EXPECT_EQ(Said, std::vector<std::string>{"launch"});
    EXPECT_FALSE(Main->bLaunching);

    // The briefing voice: none for index -1 or past the sixteen voices; the
    // flag is cleared either way, and it waits while the briefing shows.
    for (INT i = 0; i < UKvZolvaInteractionMain::BriefingVoiceCount; i++)
        Main->BriefingVoices[i] = MakeObject<USound>(UObject::GetTransientPackage(), ("Voice" + std::to_string(i)).c_str());
    // Voices run from 0 to 15, so 16 is the first index past the end and 40 lies well beyond it.
    // Each must be turned away before the array is read.
    for (INT Index : {-1, 16, 40})
    {
        Said.clear();
        Manager->SoundIndex = Index;
        Main->bBriefingVoicePending = 1;
        Main->NativeTick(0.1f);
        EXPECT_TRUE(Said.empty()) << Index;
        EXPECT_FALSE(Main->bBriefingVoicePending);
    }
    // Index 3 is valid, so the only thing that holds the voice back in the first tick is
    // bBriefingNext. The flag must survive that tick for the voice to play in the next one.
    Manager->SoundIndex = 3;
    Main->bBriefingVoicePending = 1;
    Canvas->bBriefingNext = 1;
    Main->NativeTick(0.1f);
    EXPECT_TRUE(Main->bBriefingVoicePending);
    Canvas->bBriefingNext = 0;
    Main->NativeTick(0.1f);
    // The music in slot 5 is lowered to 30 percent over 3 seconds first, and then the voice starts
    // in slot 9.
    EXPECT_EQ(Said, (std::vector<std::string>{"fade 5 30 3", "play Voice3 9"}));

    // A lost network asks for its box.
    Said.clear();
    Manager->NetworkLost = 1;
    Main->NativeTick(0.1f);
    // The 0 is the NoPage argument the tick passes on.
    EXPECT_EQ(Said, std::vector<std::string>{"network box 0"});
}

TEST_F(MenuInteractionsTest, APulledPadOpensOneBoxAtATime)
{
    UKvZolvaInteractionMain* Main = Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    Player->SetPadErrValue(1);
    Main->NativeTick(0.1f);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 55);
    // The tick takes the error value back to 0 once it has opened the box, so a later 1 is a new
    // report.
    EXPECT_EQ(Player->GetPadErrValue(), 0);
    const KvZolvaMessageBoxManager::STMsgBoxParams* Box = g_pMsgBoxManager->CurrentMsgBox();
    EXPECT_STREQ(*Box->AcceptLabel, "CONTINUE");
    EXPECT_STREQ(*Box->CancelLabel, "CANCEL");
    EXPECT_EQ(Box->Priority, 3u);
    EXPECT_TRUE(Box->bKeyInput);
    // The pad is reported again while the box is still up. The queue must stay at one entry, or
    // the player would have to answer the same notice twice.
    Player->SetPadErrValue(1);
    Main->NativeTick(0.1f);
    EXPECT_EQ(g_pMsgBoxManager->m_Queue.Num(), 1) << "no second box";
    // Start answers it and re-arms the notice.
    g_pInputPageStack->KeyDown((MNU_CWidget::TKey)8);
    // -1 means that no box is showing.
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    EXPECT_FALSE(bIsPadErrMsgDisplayed);
    // The box's page has left the stack as well, and the page it covered is on top again.
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_PressStart"});
}

TEST_F(MenuInteractionsTest, ANetworkLossLeavesTheSystemLinkPages)
{
    UKvZolvaInteractionMain* Main = Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    // Builds the path a player takes, main page and then link page, on both stacks. The loss has
    // to unwind the two alike.
    Main->PushPageForDisplay(PageOf(2, "P_Main"), 1);
    Main->PushPageForInput(PageOf(2, "P_Main"), 1);
    Main->PushPageForDisplay(PageOf(2, "P_Link"), 1);
    Main->PushPageForInput(PageOf(2, "P_Link"), 1);
    Main->CurrentPageName = FString("P_Link");
    // Set here so that the check below can see it cleared.
    GSystemLinkGame = 1;
    g_pMsgBoxManager->DisplayMsgBox(3, FString(), FString("Lost"), 2, 1, nullptr, FString(), FString(), 0, 0);
    // Box 4 is queued behind box 3. Leaving the pages must remove the waiting box too, or it would
    // come up over the main page.
    g_pMsgBoxManager->DisplayMsgBox(4, FString(), FString("Waits"), 2, 0, nullptr, FString(), FString(), 0, 0);
    EXPECT_TRUE(Main->OnNetworkDisconnected());
    EXPECT_STREQ(*g_fstrLastKnownPage, "Main");
    EXPECT_FALSE(GSystemLinkGame) << "the main page's handler cleared it";
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    EXPECT_FALSE(g_pMsgBoxManager->IsMsgBoxDisplayed(4));
    // Only P_Link is taken off. The main page that was already below it is kept and not pushed a
    // second time.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_PressStart", "P_Main"}));
    EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_PressStart", "P_Main"}));
    // The current page name has to follow the stack, which now ends in P_Main.
    EXPECT_STREQ(*Main->CurrentPageName, "P_Main");
}

TEST_F(MenuInteractionsTest, StartInPlayOpensThePausePage)
{
    UKvZolvaInteractionInGame* Game = Load<UKvZolvaInteractionInGame>({{2, InGame()}, {3, new MNU_CPackage("O")}});
    ASSERT_NE(g_pSingleEsc, nullptr);
    ASSERT_NE(g_pDebrief, nullptr);
    // Unlike the front end, the in-game menus load with no page showing, so Peek gives null while
    // the mission is played.
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    EXPECT_NE(g_pIGMBoxHandler, nullptr);
    EXPECT_NE(g_pTextScroller, nullptr);
    EXPECT_FALSE(Focusable(g_pDebrief, "B_AcceptOutcome")->m_bVisible);

    // Other keys in play are the game's.
    EXPECT_FALSE(Game->ProcessKeyEvent((EInputKey)0xC8, IST_Press, 0.0f));
    // Key 0xD4 is Start. Its press is consumed here, unlike that of 0xC8 above, since it opens the
    // pause page.
    EXPECT_TRUE(Game->ProcessKeyEvent((EInputKey)0xD4, IST_Press, 0.0f));
    EXPECT_EQ(Names(g_pDisplayPageStack), std::vector<std::string>{"P_SingleEsc"});
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_SingleEsc"});
    for (const char* Off : {"B_Save", "B_Load", "B_Briefing", "B_RetryBegining"})
        EXPECT_FALSE(Focusable(g_pSingleEsc, Off)->IsEnabled()) << Off;
    EXPECT_TRUE(Focusable(g_pSingleEsc, "B_Abort")->IsEnabled()) << "the mission runs";
    // Stops the test if nothing was logged, because Said[0] on an empty vector is undefined.
    ASSERT_FALSE(Said.empty());
    EXPECT_EQ(Said[0], "pause notice");
    // The manager answers "reach the roof", and the page shows it in capitals.
    EXPECT_EQ(static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(g_pSingleEsc, "L_CurrentObjective")->m_pWidget)
                  ->m_strText,
              "REACH THE ROOF");

    // While the page shows every key is consumed; Start on it is menu key 8
    // to it, which closes it.
    menutest::EventLog Heard("Esc");
    // The handler on B_Resume records the keys that the page passes to this button, with the
    // menu's own key numbers.
    Focusable(g_pSingleEsc, "B_Resume")->PushEventHandler(&Heard);
    // The release of 0xCF arrives as key up 11, and the press of Start as key down 8. Both return
    // true, even though the first closes nothing.
    EXPECT_TRUE(Game->ProcessKeyEvent((EInputKey)0xCF, IST_Release, 0.0f));
    EXPECT_TRUE(Game->ProcessKeyEvent((EInputKey)0xD4, IST_Press, 0.0f));
    EXPECT_EQ(menutest::Log, (std::vector<std::string>{"Esc keyup 11 B_Resume", "Esc keydown 8 B_Resume"}));
    EXPECT_EQ(g_pDisplayPageStack->m_lstPages.size(), 0u);
    // Heard is a local of this test while the page is not, so its pointer is removed before the
    // object goes out of scope.
    Focusable(g_pSingleEsc, "B_Resume")->m_lstEventHandlers.pop_back();

    // Event 0: back to the demo disc's menu.
    Game->ThrowMenuEvent(1);
    // Event 1 leaves the movie number alone, so the 2 seen next comes from event 0.
    EXPECT_EQ(GDemoMovieID, 0);
    Game->ThrowMenuEvent(0);
    EXPECT_EQ(GDemoMovieID, 2);
    EXPECT_EQ(Viewport->Commands.back(), "start sonymenu");
}

TEST_F(MenuInteractionsTest, APulledPadPausesUnderItsBoxAndTheSavesListTheirTimes)
{
    UKvZolvaInteractionInGame* Game = Load<UKvZolvaInteractionInGame>({{2, InGame()}});
    Player->SetPadErrValue(1);
    // Three ticks must not look at the pad yet; the fourth does, so the error value set above has
    // to wait until then.
    for (INT i = 0; i < 3; i++)
        Game->NativeTick(0.1f);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr) << "checked every fourth tick";
    Game->NativeTick(0.1f);
    // The pause page is pushed first and the box over it, so the game is still paused once the box
    // has been answered.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_SingleEsc", "P_MsgBox"}));
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 55);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->AcceptLabel, "CONTINUE");
    // The answer goes to the in-game handler object, which the in-game menus create when they
    // load.
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Handler, (KvZolvaMessageBoxHandler*)g_pIGMBoxHandler);

    // Four slots with two saves give rows 0 and 1 a time, 1.5 and 2.5 printed with two decimals,
    // and rows 2 and 3 the text for an empty slot.
    Manager->Slots = 4;
    Manager->Saves = 2;
    Game->DisplayLoad();
    MNU_CList* List = static_cast<MNU_CList*>(
        MNU_CUtil::FindElementInArea(PageOf(2, "P_SaveLoad"), "LST_SAVE")->m_pWidget);
    const std::string Time = Localize("P_SaveLoad", "MISSIONTIME", "InGameMenus");
    const std::string Empty = Localize("P_SaveLoad", "EMPTY", "InGameMenus");
    ASSERT_EQ(List->m_lstItems.size(), 4u);
    EXPECT_EQ(List->m_lstItems[0].m_strName, Time + "1.50");
    EXPECT_EQ(List->m_lstItems[1].m_strName, Time + "2.50");
    EXPECT_EQ(List->m_lstItems[2].m_strName, Empty);
    EXPECT_EQ(List->m_lstItems[3].m_strName, Empty);
    // The selection counts from 0, so this is the second row, the last one that holds a save.
    EXPECT_EQ(List->m_nSelection, 1);
    EXPECT_EQ(List->m_nRowCount, 4);
    // The saves page goes in below the box that is already showing, so the notice stays on top and
    // must still be answered first.
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_SingleEsc", "P_SaveLoad", "P_MsgBox"}));
}

TEST_F(MenuInteractionsTest, TheFrontEndReadsItsUnlocalisedBanksWhole)
{
    // A file manager that records what is read, over the scratch root with
    // "..\" standing for it.
    struct FRecordingFiles : FFileManagerHost
    {
        std::vector<std::string> Opened;
        using FFileManagerHost::FFileManagerHost;
        static std::string Plain(const char* Name)
        {
            std::string S(Name);
            // Searching backwards from position 0 can only match at the start, so this tests for
            // the prefix. "..\Sounds\Music.SB2" becomes "Sounds\Music.SB2", and other names stay
            // as they are.
            return S.rfind("..\\", 0) == 0 ? S.substr(3) : S;
        }
        FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
        {
            // Keeps the name as it was asked for, before the prefix is cut and whether or not the
            // file opens. Banks that were not written to the scratch root therefore appear in the
            // list too.
            Opened.push_back(Name);
            return FFileManagerHost::CreateFileReader(Plain(Name).c_str(), Flags, Error);
        }
        // Cuts the prefix in the same way, so that a check for a file and the opening of it look
        // in the same place.
        INT FileExist(const char* Name) override { return FFileManagerHost::FileExist(Plain(Name).c_str()); }
    } Files(ScratchRoot().c_str());
    Put("Sounds/SFX_Menus.SB2", "localised elsewhere");
    Put("Sounds/int/SFX_Menus.SB2", "localised");
    // Of the banks expected below, this is the only one that exists on disk.
    Put("Sounds/Music.SB2", std::string(10000, 'm'));
    FFileManager* Saved = GFileManager;
    GFileManager = &Files;
    Load<UKvZolvaInteractionMain>({{2, FrontEnd()}});
    // The earlier manager returns as soon as the load is over: Files is a local, and the global
    // must not point at it after the test ends.
    GFileManager = Saved;
    std::vector<std::string> Banks;
    for (const std::string& Name : Files.Opened)
        if (Name.find("Sounds") != std::string::npos)
            Banks.push_back(Name);
    // The order matters as well as the names. SFX_Menus is written above in both places but must
    // not be among the banks opened here.
    EXPECT_EQ(Banks, (std::vector<std::string>{"..\\Sounds\\Bullet_PassBys.SB2", "..\\Sounds\\Music.SB2",
                                               "..\\Sounds\\Ambiences_Menus.SB2",
                                               "..\\Sounds\\X_Voices_Vorel_Briefs.SB2",
                                               "..\\Sounds\\X_Comm.SB2"}));
    // Removes the banks so that they are not left in the scratch root.
    std::filesystem::remove_all(std::filesystem::path(ScratchRoot()) / "Sounds");
}
