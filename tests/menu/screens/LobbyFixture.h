// The multiplayer lobby over a package built in code: the lobby frame page
// with its header texts and navigation bar, the three button pages of
// check-able buttons, the two player-list pages and the eight row icons; a
// local session of two teams of fake players, answered by a game manager
// from fields; the multiplayer interaction (not loaded) over its own page
// stacks, its console commands kept by the viewport.
#pragma once

#include <string>
#include <vector>

#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Material.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

// One fake player of the session.
struct FLobbyTestPlayer
{
    std::string Name;
    INT Kills = 0;
    INT Team = 2;
    INT Ping = 50;
    INT LivesUsed = 0;
    BYTE bReady = 0;
    std::string ID{};
};

class ULobbyTestManager : public UKvGameManager
{
    DECLARE_CLASS(ULobbyTestManager, UKvGameManager, 0, Engine)
public:
    std::vector<FLobbyTestPlayer> Players;
    EKvGameType GameType = 6;
    UBOOL bHosting = 1;
    UBOOL bDedicated = 0;
    UBOOL bTeamsLocked = 0;
    FString LocalID, HostName, ServerName;
    INT DisplayCountdown = 0;
    FLOAT Remaining = 0.0f;
    EServerState ServerState = 1;
    INT PlayerListCalls = 0;
    INT HeaderReads = 0;

    ULobbyTestManager() {}
    void GetPlayerList(TArray<STPlayerInfo*>& List) override;
    EKvGameType GetCurrentGameType() const override { return GameType; }
    UBOOL IsLocalPlayerHosting() const override { return bHosting; }
    UBOOL IsDedicatedServer() const override { return bDedicated; }
    UBOOL AreTeamsLocked() const override { return bTeamsLocked; }
    UBOOL IsGameTypeTeamAdversarial(EKvGameType Type) override { return Type == 7; }
    FString GetLocalXUID() const override { return LocalID; }
    FString GetHostName() const override { return HostName; }
    FString GetServerName() const override
    {
        const_cast<ULobbyTestManager*>(this)->HeaderReads++;
        return ServerName;
    }
    INT GetDisplayCountdown() override { return DisplayCountdown; }
    FLOAT GetRemainingTime() override { return Remaining; }
    EServerState GetServerState() const override { return ServerState; }
    FString GetLastMatchResult() const override { return FString("won by alpha"); }
    FString GetLocalizedMissionName(const FString& Map) override { return FString("Map ") + Map; }
    FString GetCurrentReplicatedMap() const override { return FString("dock"); }
};

// A material of the package that names itself.
class FLobbyTestMaterial : public MNU_CMaterial
{
public:
    void LoadTexture(MNU_CPackage*, const char*, const char*) override {}
    void ApplyDefaultMaterial(MNU_CMaterial*, MNU_CMaterial*) override {}
    MNU_CPoint GetTextureSize() const override { return MNU_CPoint{}; }
};

// The lobby's pages and row icons added to a package; Without names a page,
// element or icon left out.
void AddLobbyPages(MNU_CPackage& Package, const char* Without = nullptr);

class LobbyTest : public MenuEngineTest
{
protected:
    ULobbyTestManager* Manager = nullptr;
    UKvZolvaInteractionInGameMP* Menus = nullptr;
    AKvPlayerController* Player = nullptr;
    CLobbyUIFlowManager* Lobby = nullptr;
    MNU_CPackage* Package = nullptr;
    decltype(GGameManager) KeptManager = GGameManager;
    MNU_CPageStack* KeptDisplay = g_pDisplayPageStack;
    MNU_CPageStack* KeptInput = g_pInputPageStack;
    KvZolvaMessageBoxManager* KeptBoxes = g_pMsgBoxManager;
    MNU_CPackage BoxPackage{"Shared"};
    KvZolvaMessageBoxManager Boxes;
    FLineLog Log;
    FOutputDevice* SavedLog = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The lobby package; Without names a page or element it lacks.
    static MNU_CPackage* LobbyPackage(const char* Without = nullptr);
    // Makes the lobby over the package (in slot 2) and initialises it.
    void MakeLobby(MNU_CPackage* WithPackage = nullptr);
    // Alpha team (2): bravo 10 kills, Alpha 10, charlie 3; team 3: delta 7
    // and echo 1.
    void TwoTeams();

    static MNU_CPage* Page(const char* Name) { return CMenuScreenLookup::FindPage(2, Name); }
    static MNU_CFocusable* Button(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindFocusable(LobbyTest::Page(Page), Name);
    }
    static std::string Text(const char* Page, const char* Name)
    {
        MNU_CText* T = CMenuScreenLookup::FindText(LobbyTest::Page(Page), Name);
        return T ? T->m_strText : "<none>";
    }
    static std::string Label(const char* Page, const char* Name)
    {
        return CMenuScreenLookup::FindButton(LobbyTest::Page(Page), Name)->m_strDefaultLabel;
    }
    static std::vector<std::string> Names(const MNU_CPageStack* Stack)
    {
        std::vector<std::string> Out;
        for (const auto& M : Stack->m_lstPages)
            Out.push_back(M.m_pPage->m_szName);
        return Out;
    }
    std::vector<std::string>& Commands() { return Viewport->Commands; }
    // The rows of a list: "NAME kills" with the icons of a column range.
    static std::vector<std::string> Rows(const MNU_CList* List);
};
