// The create-match screen, the system-link entry, the match lists and the
// lobby's set-up sections over the set-up screens' environment (game,
// server and replication options, the map list pages): a game manager that
// also records the server it is asked to create, the travels and switches,
// and keeps the current game type; the package gains the create-match,
// match-list, online and set-up pages and the lobby's.
#pragma once

#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MatchListManager.h"
#include "menu/screens/XLZolvaManager.h"
#include "tests/menu/screens/LobbyFixture.h"
#include "tests/menu/screens/SessionFixture.h"

class UMatchSetupTestManager : public USessionTestManager
{
    DECLARE_CLASS(UMatchSetupTestManager, USessionTestManager, 0, Engine)
public:
    std::vector<std::string> Heard;
    EKvGameType GameType = 6;
    UBOOL bOversized = 0;
    INT Recommended = 8;

    UMatchSetupTestManager() {}
    EKvGameType GetCurrentGameType() const override { return GameType; }
    void SetCurrentGameType(EKvGameType Type) override { GameType = Type; }
    UBOOL IsSLinkSessionOversized(EKvGameType, INT, INT, INT, INT* Out) override
    {
        *Out = Recommended;
        return bOversized;
    }
    UBOOL CreateSysLinkServer(const FString& ID, const FString& Address, const FString& Map) override
    {
        Heard.push_back("create [" + std::string(*ID) + "] [" + *Address + "] " + *Map);
        return 1;
    }
    FString GetLocalXUID() const override { return FString("xuid"); }
    FString GetLocalXNADDR() const override { return FString("xnaddr"); }
    void ServerTravel(const FString& URL, INT bItems) override
    {
        Heard.push_back("travel " + std::string(*URL) + " " + std::to_string(bItems));
    }
    void ServerSwitchToNextMap(INT Index) override { Heard.push_back("switch " + std::to_string(Index)); }
};

class MatchSetupTest : public SessionScreensTest
{
protected:
    UMatchSetupTestManager* Setup = nullptr;
    CLobbyUIFlowManager* Lobby = nullptr;

    void SetUp() override;
    void TearDown() override;
    // The set-up package, the menus loaded over it, the map list made.
    void LoadAll(const char* Without = nullptr);
    static std::string Text(const char* Page, const char* Name)
    {
        MNU_CText* T = CMenuScreenLookup::FindText(SessionScreensTest::Page(Page), Name);
        return T ? T->m_strText : "<none>";
    }
};
