// The multiplayer map's menu interaction on packages built in code: Start
// opens the lobby (or only tells the game manager when there is no lobby),
// a spectator's camera keys, the pulled pad, the lobby's page handler, the
// gear room's back key and a lost network; and the command rose drawn
// from an atlas built in code.
#include <algorithm>
#include <string>
#include <vector>

#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/PGZolvaManager.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"
#include "tests/menu/MenuFixture.h"

namespace
{
std::vector<std::string> MPHeard;
} // namespace

// Hears the pause notice; answers that the pad is in.
class UMPMenuTestManager : public UKvGameManager
{
    DECLARE_CLASS(UMPMenuTestManager, UKvGameManager, 0, Engine)
public:
    UMPMenuTestManager() {}
    UTexture* GetMissionPreviewTexture(const FString& Map) override
    {
        // The qualified call runs the UKvAbstractGameManager version directly, past any override
        // in UKvGameManager.
        return UKvAbstractGameManager::GetMissionPreviewTexture(Map);
    }
    FString GetPreviewTextureName(const FString& Map) override
    {
        return UKvAbstractGameManager::GetPreviewTextureName(Map);
    }
    void GetAvailableMissions(TArray<FString>&, EKvGameType) override {}
    // Reports no loss, so the lost-network test has to call OnNetworkDisconnected itself.
    UBOOL IsNetworkDisconnectionOccured() override { return 0; }
    // The pad stays reported as present, so a pulled pad in these tests comes from the player's
    // error value alone.
    INT IsCurrentControllerInserted() override { return 1; }
    void NotifyInGamePauseMenuDisplayed() override { MPHeard.push_back("pause notice"); }
};
IMPLEMENT_CLASS(UMPMenuTestManager)

namespace
{
using menupages::AddPageOf;

// The lobby with the calls it hears.
class FRecordingLobby : public CLobbyUIFlowManager
{
public:
    using CLobbyUIFlowManager::CLobbyUIFlowManager;
    // Recorded before the base call, so the line is in the list even when the base finds no page
    // to work on, as after Load(true).
    void SetLobbyButtonConfig(ELOBBY_BUTTON_CONFIG Config) override
    {
        MPHeard.push_back("buttons " + std::to_string(Config));
        CLobbyUIFlowManager::SetLobbyButtonConfig(Config);
    }
    void DisplayLobby(INT bShow) override
    {
        MPHeard.push_back("lobby " + std::to_string(bShow));
        CLobbyUIFlowManager::DisplayLobby(bShow);
    }
    // Recorded but not passed on: a test sees that section 3 was asked for, while the base class
    // does nothing about it.
    void DisplaySection(ELOBBYSECTION Section, INT bShow) override
    {
        MPHeard.push_back("section " + std::to_string(Section) + " " + std::to_string(bShow));
    }
    // Tenths of a second, truncated to an integer, keep the text free of float digits: 0.1 gives
    // "update 1" and 0.5 gives "update 5". The base update is not run.
    void Update(FLOAT DeltaTime) override { MPHeard.push_back("update " + std::to_string((INT)(DeltaTime * 10.0f))); }
};

// Adds one line for a script event. Parm names the parameter to read from the frame, or is null
// for an event without one. "next mode" carries an INT, the other event with a parameter a FLOAT,
// so the type is chosen by name; a new event with an INT needs its own case here. The float is cut
// to three characters: 1.0 prints as "1.000000" and becomes "1.0".
void SpectatorEvent(const char* Name, FFrame& Stack, const char* Parm)
{
    std::string Line = Name;
    if (Parm && std::string(Name) == "next mode")
        Line += " " + std::to_string(EventParm<INT>(Stack, Parm));
    else if (Parm)
        Line += " " + std::to_string(EventParm<FLOAT>(Stack, Parm)).substr(0, 3);
    MPHeard.push_back(Line);
}
void PrevCameraMode(UObject*, FFrame& Stack, void*) { SpectatorEvent("prev mode", Stack, nullptr); }
void NextCameraMode(UObject*, FFrame& Stack, void*) { SpectatorEvent("next mode", Stack, "Mode"); }
void NextViewTarget(UObject*, FFrame& Stack, void*) { SpectatorEvent("next target", Stack, "Direction"); }

class MultiplayerMenusTest : public MenuEngineTest
{
protected:
    UMPMenuTestManager* Manager = nullptr;
    decltype(GGameManager) KeptManager = GGameManager;
    AKvPlayerController* Player = nullptr;
    // Null until Load runs; TearDown skips the unloading when a test never loaded.
    UKvZolvaInteractionInGameMP* Menus = nullptr;
    // A second pointer to the object in g_pLobbyUIFlowManager, for comparing. The lobby is deleted
    // through the global, so this one must not be used after UnInitPages or a delete in a test.
    FRecordingLobby* Lobby = nullptr;
    FEventStandInScope Events;
    UBOOL KeptScriptable = GIsScriptable;

    // Installs the manager, a player with a level in play, and the three spectator events. The
    // parameter names and types given to Events.Add must match what the native functions read
    // through SpectatorEvent. The logs, the pad flag and the last known page are reset too, since
    // they are globals that outlive a test.
    void SetUp() override
    {
        MenuEngineTest::SetUp();
        GIsScriptable = 1;
        Manager = NewBareObject<UMPMenuTestManager>("MPMenusManager");
        GGameManager = Manager;
        Player = NewBareObject<AKvPlayerController>("MPMenusPlayer");
        // Actors hear events while their level plays.
        Player->Level = NewBareObject<ALevelInfo>("MPMenusLevelInfo");
        Player->Level->bBegunPlay = 1;
        Viewport->Actor = Player;
        Events.Add(AKvPlayerController::StaticClass(), "SpectatorPrevCameraMode", 0, &PrevCameraMode);
        Events.Add(AKvPlayerController::StaticClass(), "SpectatorNextCameraMode", {{"Mode", FStandInParm::Int}},
                   &NextCameraMode);
        Events.Add(AKvPlayerController::StaticClass(), "SpectatorNextViewTarget",
                   {{"Direction", FStandInParm::Float}}, &NextViewTarget);
        MPHeard.clear();
        menutest::Log.clear();
        bIsPadErrMsgDisplayed = 0;
        g_fstrLastKnownPage = FString();
    }
    // The menus are unloaded while the manager and the viewport's actor are still installed, and
    // the two null checks come after that because they test what the unloading did. They also hold
    // for a test that deleted the lobby itself. The globals are restored last.
    void TearDown() override
    {
        if (Menus)
        {
            Menus->Unload();
            Master->MenuInteraction = nullptr;
            Menus->RemoveFromRoot();
        }
        EXPECT_EQ(g_pLobbyUIFlowManager, nullptr) << "UnInitPages deletes the lobby";
        EXPECT_EQ(g_pServerMapListManager, nullptr);
        Viewport->Actor = nullptr;
        GGameManager = KeptManager;
        GIsScriptable = KeptScriptable;
        bIsPadErrMsgDisplayed = 0;
        g_fstrLastKnownPage = FString();
        MenuEngineTest::TearDown();
    }
    // The shared package and, unless bNoMultiplayer, the multiplayer
    // package with the lobby and the gear room; a recording lobby.
    void Load(bool bNoMultiplayer = false)
    {
        Menus = MakeObject<UKvZolvaInteractionInGameMP>();
        Menus->AddToRoot();
        Menus->Master = Master;
        Master->MenuInteraction = Menus;
        MNU_CPackage* Shared = new MNU_CPackage("Shared");
        menupages::AddMsgBoxPage(*Shared);
        menupages::AddOptionsPage(*Shared);
        // Five slots, of which 0, 2 and 4 are filled: shared, multiplayer and options. Slots 1 and
        // 3 stay null, and so does 2 with bNoMultiplayer.
        g_pMenuPackages.assign(5, nullptr);
        g_pMenuPackages[0] = Shared;
        if (!bNoMultiplayer)
        {
            MNU_CPackage* Multiplayer = new MNU_CPackage("Multiplayer");
            AddPageOf(*Multiplayer, "P_MultiplayerLobby", {"L_ServerName"});
            AddPageOf(*Multiplayer, "P_LobbyOptions_Start", {"B_Disconnect", "B_MainMenu", "B_Resume"});
            AddPageOf(*Multiplayer, "P_GearRoom",
                      {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget", "B_Done"});
            g_pMenuPackages[2] = Multiplayer;
        }
        g_pMenuPackages[4] = new MNU_CPackage("Options");
        // Must be in the global before Menus->Load(), which keeps a lobby it finds there; set
        // afterwards, the recording lobby would not be the one the menus were loaded with.
        Lobby = new FRecordingLobby(g_pDisplayPageStack, g_pInputPageStack,
                                    bNoMultiplayer ? nullptr : g_pMenuPackages[2], Menus);
        g_pLobbyUIFlowManager = Lobby;
        Menus->Load();
        // Drops whatever loading itself recorded, so a test's list starts with its own first
        // action.
        MPHeard.clear();
    }
    // Searches slot 2, so it is for tests that loaded the multiplayer package; Load(true) leaves
    // that slot null.
    static MNU_CPage* PageOf(const char* Name)
    {
        return static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], Name));
    }
    // Page names from the bottom of the stack to the top: a message box over the lobby comes last.
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
    // Sends one key as the engine would and returns whether the menus consumed it; false leaves
    // the key to the game.
    UBOOL Press(INT Key, EInputAction Action = IST_Press)
    {
        return Menus->ProcessKeyEvent((EInputKey)Key, Action, 0.0f);
    }
};
} // namespace

// Pins which globals the menus create, keep and drop. UnInitPages is called by hand here, and
// TearDown still calls Unload afterwards, so unloading has to cope with pages that are already
// gone.
TEST_F(MultiplayerMenusTest, InitPagesBuildsTheScreensAndUnInitPagesDropsTheLobbyOnly)
{
    Load();
    EXPECT_EQ(g_pLobbyUIFlowManager, Lobby) << "an existing lobby is kept";
    EXPECT_NE(g_pServerMapListManager, nullptr);
    ASSERT_NE(g_pPGZolvaManager, nullptr);
    EXPECT_EQ(g_pPGZolvaManager->m_bLobbyMode, 1);
    ASSERT_NE(g_pOptionsManager, nullptr);
    EXPECT_EQ(g_pOptionsManager->m_pPackage, g_pMenuPackages[4]);
    EXPECT_NE(g_pIGMBoxHandler, nullptr);
    EXPECT_EQ(PageOf("P_MultiplayerLobby")->m_lstPageHandlers.size(), 1u) << "the lobby's page handler";
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr) << "the game has the screen";
    // Engine errors are not shown.
    Menus->DisplayEngineError(FString("lost"));
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), -1);
    Menus->UnInitPages();
    EXPECT_EQ(g_pLobbyUIFlowManager, nullptr);
    EXPECT_EQ(g_pPGZolvaManager, nullptr);
    EXPECT_NE(g_pOptionsManager, nullptr) << "left as it is";
    EXPECT_NE(g_pIGMBoxHandler, nullptr);
}

// The four recorded lines give the order: the game manager hears of the pause before the lobby
// gets its button set, is shown and is asked for section 3.
TEST_F(MultiplayerMenusTest, StartOpensTheLobbyAndThenGoesToItsPage)
{
    Load();
    // Releases and repeats with no page are the game's, Start's too.
    for (EInputAction Action : {IST_Release, IST_Hold})
        for (INT Key : {0xD4, 0x1B, 0xC8})
            EXPECT_FALSE(Press(Key, Action)) << Key << " action " << Action;
    EXPECT_TRUE(MPHeard.empty());

    EXPECT_TRUE(Press(0xD4));
    EXPECT_EQ(MPHeard, (std::vector<std::string>{"pause notice", "buttons 0", "lobby 1", "section 3 1"}));
    const std::vector<std::string> Shown = {"P_MultiplayerLobby", "P_LobbyOptions_Start"};
    EXPECT_EQ(Names(g_pDisplayPageStack), Shown);
    EXPECT_EQ(Names(g_pInputPageStack), Shown);

    // With the lobby shown (its resume button focused) every key goes to
    // it and is consumed: Start as menu key 8 (which closes the in-round
    // lobby), a release too.
    menutest::EventLog Keys("Lobby");
    MNU_CFocusable* Focused = PageOf("P_LobbyOptions_Start")->m_pFocusedElement;
    ASSERT_NE(Focused, nullptr);
    const std::string Name = Focused->m_szName;
    Focused->PushEventHandler(&Keys);
    MPHeard.clear();
    EXPECT_TRUE(Press(0xD4));
    EXPECT_TRUE(Press(0xCF, IST_Release));
    EXPECT_EQ(menutest::Log, (std::vector<std::string>{"Lobby keydown 8 " + Name, "Lobby keyup 11 " + Name}));
    EXPECT_EQ(MPHeard, std::vector<std::string>{"lobby 0"}) << "Start closes the in-round lobby; no second one opens";
    // The log object lives on this test's stack and the page does not, so it has to come off the
    // button before the test returns.
    Focused->m_lstEventHandlers.pop_back();
}

// Two degrees of absence. With a lobby that has no package the calls are still made but no page
// appears; with a null lobby manager just the pause notice remains. The key is consumed in both
// cases.
TEST_F(MultiplayerMenusTest, WithoutALobbyStartOnlyTellsTheGameManager)
{
    // No multiplayer package: the lobby has no page to show.
    Load(true);
    EXPECT_TRUE(Press(0x1B));
    EXPECT_EQ(MPHeard, (std::vector<std::string>{"pause notice", "buttons 0", "lobby 1", "section 3 1"}));
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr);
    // No lobby manager at all.
    MPHeard.clear();
    delete g_pLobbyUIFlowManager;
    g_pLobbyUIFlowManager = nullptr;
    EXPECT_TRUE(Press(0xD4));
    EXPECT_EQ(MPHeard, std::vector<std::string>{"pause notice"});
}

TEST_F(MultiplayerMenusTest, ASpectatorsKeysSteerHisCamera)
{
    Load();
    struct Case
    {
        INT Key;
        const char* Event;
    };
    const Case Cases[] = {
        {0xCB, "prev mode"}, {0xC8, "next mode 1"}, {0xCF, "next target 1.0"}, {0xCE, "next target 0.0"}};
    // Not spectating: the game has them.
    for (const Case& C : Cases)
        EXPECT_FALSE(Press(C.Key)) << C.Key;
    EXPECT_TRUE(MPHeard.empty());
    Player->bSpectating = 1;
    for (const Case& C : Cases)
    {
        MPHeard.clear();
        EXPECT_TRUE(Press(C.Key)) << C.Key;
        EXPECT_EQ(MPHeard, std::vector<std::string>{C.Event}) << C.Key;
    }
    // Other keys stay the game's; with no local player the keys are too.
    EXPECT_FALSE(Press(0xC9));
    Viewport->Actor = nullptr;
    MPHeard.clear();
    EXPECT_FALSE(Press(0xCF));
    EXPECT_TRUE(MPHeard.empty());
}

// The tick reads the player's error value and resets it to 0, so each pull has to be set again.
// The first pull opens the lobby exactly as Start does and then puts box 55 on top of it.
TEST_F(MultiplayerMenusTest, APulledPadOpensTheLobbyUnderItsBoxOnce)
{
    Load();
    Player->SetPadErrValue(1);
    Menus->NativeTick(0.1f);
    EXPECT_EQ(Player->GetPadErrValue(), 0);
    EXPECT_EQ(MPHeard, (std::vector<std::string>{"pause notice", "buttons 0", "lobby 1", "section 3 1"}));
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_MultiplayerLobby", "P_LobbyOptions_Start", "P_MsgBox"}));
    EXPECT_EQ(g_pMsgBoxManager->GetCurrentMsgBox(), 55);
    EXPECT_EQ(g_pMsgBoxManager->CurrentMsgBox()->Handler, (KvZolvaMessageBoxHandler*)g_pIGMBoxHandler);
    EXPECT_STREQ(*g_pMsgBoxManager->CurrentMsgBox()->AcceptLabel, "CONTINUE");

    // A second pull while the box is open: nothing.
    MPHeard.clear();
    Player->SetPadErrValue(1);
    Menus->NativeTick(0.1f);
    // The queue is counted as well as the page, because a second request could wait unseen behind
    // the first.
    EXPECT_EQ(g_pMsgBoxManager->m_Queue.Num(), 1);
    EXPECT_TRUE(MPHeard.empty());

    // Answered, then pulled again with the lobby shown: only the box.
    g_pInputPageStack->KeyDown((MNU_CWidget::TKey)8);
    EXPECT_FALSE(bIsPadErrMsgDisplayed);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_MultiplayerLobby", "P_LobbyOptions_Start"}));
    g_pDisplayPageStack->Tick(0.1f);
    EXPECT_EQ(MPHeard, std::vector<std::string>{"update 1"}) << "the lobby's page drives it";
    MPHeard.clear();
    Player->SetPadErrValue(1);
    Menus->NativeTick(0.1f);
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_MultiplayerLobby", "P_LobbyOptions_Start", "P_MsgBox"}));
    // Counts the one line that would betray a second opening of the lobby, and leaves other lobby
    // calls free to occur.
    EXPECT_EQ(std::count(MPHeard.begin(), MPHeard.end(), "pause notice"), 0);
}

// The handler is called directly, without a stack tick. OnTick returns true whether or not it
// updated the lobby, so the recorded "update" line is what tells the cases apart.
TEST_F(MultiplayerMenusTest, TheLobbysPageHandlerDrivesOnlyTheVisibleLobbyPage)
{
    Load();
    KvZolvaLobbyPageHandler Handler(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2]);
    MNU_CPage* LobbyPage = PageOf("P_MultiplayerLobby");
    EXPECT_TRUE(Handler.OnTick(*LobbyPage, 0.5f));
    EXPECT_EQ(MPHeard, std::vector<std::string>{"update 5"});
    MPHeard.clear();
    LobbyPage->m_bVisible = 0;
    EXPECT_TRUE(Handler.OnTick(*LobbyPage, 0.5f));
    EXPECT_TRUE(Handler.OnTick(*PageOf("P_GearRoom"), 0.5f));
    // The name counts exactly.
    MNU_CPackage Other("Other");
    MNU_CPage* Lower = AddPageOf(Other, "P_multiplayerlobby", {});
    EXPECT_TRUE(Handler.OnTick(*Lower, 0.5f));
    EXPECT_TRUE(MPHeard.empty());
    EXPECT_TRUE(Handler.OnEnter(*LobbyPage));
    EXPECT_TRUE(Handler.OnExit(*LobbyPage));
}

// Each of the four gear slots asks for section 3 on the back key, while B_Done does nothing. The
// return value is false throughout, even with the lobby deleted, so it cannot be used to tell
// whether the list was shown.
TEST_F(MultiplayerMenusTest, BackFromAGearSlotShowsThePlayerList)
{
    Load();
    KvZolvaGearRoomEventHandler Gear(g_pDisplayPageStack, g_pInputPageStack, g_pMenuPackages[2]);
    MNU_CPage* Room = PageOf("P_GearRoom");
    for (const char* Slot : {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"})
    {
        MPHeard.clear();
        EXPECT_FALSE(Gear.OnEscape(*MNU_CUtil::FindFocusableInArea(Room, Slot))) << Slot;
        EXPECT_EQ(MPHeard, std::vector<std::string>{"section 3 1"}) << Slot;
    }
    MPHeard.clear();
    EXPECT_FALSE(Gear.OnEscape(*MNU_CUtil::FindFocusableInArea(Room, "B_Done")));
    EXPECT_TRUE(MPHeard.empty());
    delete g_pLobbyUIFlowManager;
    g_pLobbyUIFlowManager = nullptr;
    EXPECT_FALSE(Gear.OnEscape(*MNU_CUtil::FindFocusableInArea(Room, "B_PrimaryGun"))) << "no lobby";
}

// The page name is stored and also sent in the disconnect command. The final size of 1 shows that
// the two calls together issued a single command.
TEST_F(MultiplayerMenusTest, ALostNetworkGoesBackToTheMainPage)
{
    Load();
    EXPECT_TRUE(Menus->OnNetworkDisconnected());
    EXPECT_STREQ(*g_fstrLastKnownPage, "Main");
    ASSERT_FALSE(Viewport->Commands.empty());
    EXPECT_EQ(Viewport->Commands.back(), "DISCONNECT?page=Main");
    EXPECT_TRUE(Menus->OnLiveDisconnected());
    EXPECT_EQ(Viewport->Commands.size(), 1u) << "the online service's loss does nothing";
}

// The options manager outlives an unload, while the second Load builds new packages and a new
// interaction. The checks fail if any of its pointers still refers to the first load's objects,
// including the separate package pointer inside m_LiveOptions.
TEST_F(MultiplayerMenusTest, TheKeptOptionsMenuTakesTheNextLoadsPackageAndStacks)
{
    Load();
    COptionsMenuManager* Kept = g_pOptionsManager;
    ASSERT_NE(Kept, nullptr);
    // The same steps as TearDown, needed here because the next Load overwrites Menus and TearDown
    // then unloads just the second one.
    Menus->Unload();
    Master->MenuInteraction = nullptr;
    Menus->RemoveFromRoot();
    EXPECT_EQ(g_pOptionsManager, Kept) << "the multiplayer menus keep it";
    Load();
    ASSERT_EQ(g_pOptionsManager, Kept);
    EXPECT_EQ(Kept->m_pPackage, g_pMenuPackages[4]);
    EXPECT_EQ(Kept->m_pDisplayStack, g_pDisplayPageStack);
    EXPECT_EQ(Kept->m_pInputStack, g_pInputPageStack);
    EXPECT_EQ(Kept->m_pInteraction, Menus);
    EXPECT_EQ(Kept->m_LiveOptions.m_pPackage, g_pMenuPackages[4]);
    EXPECT_EQ(Kept->m_pOptionsPage, nullptr) << "this package has no pages";
    EXPECT_EQ(Kept->m_aButtonWidgets.Num(), 0);
}
