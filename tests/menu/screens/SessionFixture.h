// The multiplayer set-up screens' tests: a game manager that answers from
// fields (cooperative types 3 and 5, a map list, the dedicated-server
// answer) and records the map lists it is given; the game options, the
// server options with their rotation, a level whose game info and
// replication info the tests choose, the local player's replication info;
// a menu interaction loaded with the message box and options pop-up and a
// multiplayer package in slot 2 holding the two map-list pages and a
// parent page with a navigation bar.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/ServerUIMapListManager.h"
#include "menu/screens/SessionOptionManager.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

class USessionTestManager : public UKvGameManager
{
    DECLARE_CLASS(USessionTestManager, UKvGameManager, 0, Engine)
public:
    // The maps of every game type with their player limits, in order; the
    // limits asked for filter them.
    std::vector<std::pair<std::string, INT>> Maps;
    UBOOL bDedicatedServer = 0;
    UBOOL bHosting = 0;
    FString PlayingMap, ReplicatedMap, ReplicatedGameType;
    // What SaveMapList was given ("<type>: A B ...") and what was locked.
    std::vector<std::string> Saved;
    INT Locks = 0;

    USessionTestManager() {}
    UBOOL IsGameTypeCooperative(EKvGameType GameType) override { return GameType == 3 || GameType == 5; }
    FString GetLocalizedGameType(EKvGameType GameType) override { return FString::Printf("Type %d", GameType); }
    FString GetGameTypeClassName(EKvGameType GameType) const override { return FString::Printf("Class%d", GameType); }
    EKvGameType GetGameTypeFromClassName(const FString& Name) const override
    {
        return Name.Len() > 5 ? appAtoi(*Name + 5) : 12;
    }
    FString GetLocalizedMissionName(const FString& Map) override { return FString("The ") + Map.Caps(); }
    void GetMapList(EKvGameType, INT MinPlayers, TArray<FString>& List, TArray<INT>& Limits, INT) override
    {
        List.Empty();
        for (const auto& [Name, Limit] : Maps)
            if (Limit >= MinPlayers)
            {
                List.AddItem(FString(Name.c_str()));
                Limits.AddItem(Limit);
            }
    }
    void SaveMapList(const TArray<FString>& List, EKvGameType GameType) override
    {
        std::string Line = std::to_string(GameType) + ":";
        for (INT i = 0; i < List.Num(); i++)
            Line += std::string(" ") + *List(i);
        Saved.push_back(Line);
    }
    UBOOL IsDedicatedServer() const override { return bDedicatedServer; }
    UBOOL IsLocalPlayerHosting() const override { return bHosting; }
    FString GetCurrentMap() const override { return PlayingMap; }
    FString GetCurrentReplicatedMap() const override { return ReplicatedMap; }
    FString GetCurrentReplicatedGameType() const override { return ReplicatedGameType; }
    void LockOnCurrentController(INT) override { Locks++; }
};

class ASessionTestMPGame : public AKvMultiPlayerGameInfo
{
    DECLARE_CLASS(ASessionTestMPGame, AKvMultiPlayerGameInfo, 0, Engine)
public:
    ASessionTestMPGame() {}
};

// Records the map list's answers.
struct FMapListAnswers : CServerUIMapListManagerNotify
{
    std::vector<std::string> Heard;
    void MapListAccepted(int Row, const FString& Map) override
    {
        Heard.push_back("accepted " + std::to_string(Row) + " " + *Map);
    }
    void MapListCancelled() override { Heard.push_back("cancelled"); }
};

class SessionScreensTest : public MenuEngineTest
{
protected:
    USessionTestManager* Manager = nullptr;
    decltype(GGameManager) KeptManager = GGameManager;
    UKvGameOptions* KeptOptions = GGameOptions;
    UKvServerInfo* KeptServer = GServerOptions;
    STLastChosenSessionSettings KeptSettings = g_sLastChosenSessionSettings;
    UGameEngine* Game = nullptr;
    FLevelFixture* Level = nullptr;
    AKvMapList* Rotation = nullptr;
    AKvPlayerController* Player = nullptr;
    UKvZolvaInteraction* Menus = nullptr;
    FLineLog Log;
    FOutputDevice* SavedLog = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The multiplayer package; Without names an element its pages lack.
    static MNU_CPackage* Multiplayer(const char* Without = nullptr);
    // Loads the menus over the shared package and the multiplayer one.
    void Load(MNU_CPackage* Package);

    // The session's game info (a multiplayer one unless bPlain) with a
    // replication info of the game's; returns the replication info.
    AKvGameReplicationInfo* RunGame(bool bPlain = false);
    // The local player's replication info.
    AKvGameReplicationInfo* JoinGame();

    static MNU_CPage* Page(const char* Name) { return CMenuScreenLookup::FindPage(2, Name); }
    static MNU_CList* List(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindList(SessionScreensTest::Page(Page), Name);
    }
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
    // Column C of every row.
    static std::vector<std::string> Column(const MNU_CList* List, INT C)
    {
        std::vector<std::string> Out;
        for (const auto& Item : List->m_lstItems)
            Out.push_back(C < (INT)Item.m_lstColumns.size() ? Item.m_lstColumns[C].m_strText : "");
        return Out;
    }
    // The options pop-up's entries, and the one highlighted.
    static std::vector<std::string> Popup();
    static INT PopupSelection() { return g_pOptionsPopupManager->m_pList->m_nSelection; }
    static void Key(INT Code) { g_pInputPageStack->KeyDown((MNU_CWidget::TKey)Code); }
};
