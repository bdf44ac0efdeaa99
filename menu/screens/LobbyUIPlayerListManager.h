// The lobby's player list: every player of the session with life icons,
// name, kills, a host or local-player mark and three connection bars,
// sorted by kills, in one list or in two team lists by game type, refilled
// twice a second; the ready toggle and the team switch go out from here.
#pragma once

#include "game/campaign/UKvAbstractGameManager.h"
#include "menu/screens/XLZolvaPageHandler.h"

class MNU_CList;
class MNU_CMaterial;
class MNU_CPage;
class MNU_CText;
class UKvZolvaInteraction;

// The player list's own handler: it lets every key through.
class KvZolvaPlayerListEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey) override { return false; }
};

// More kills first; equal kills by name, ignoring case, ascending. Takes
// two pointers to STPlayerInfo pointers (the qsort convention).
int CompareKills(const void* A, const void* B);

class CLobbyUIPlayerListManager
{
public:
    typedef UKvAbstractGameManager::STPlayerInfo STPlayerInfo;
    // The list layouts.
    enum
    {
        MODE_None = 0,
        MODE_Team = 1,
        MODE_Single = 2,
    };
    // The columns of every list, in this order.
    enum
    {
        COL_Talking = 0,
        COL_Life = 1, // four columns
        COL_Name = 5,
        COL_Kills = 6,
        COL_You = 7,
        COL_Ping = 8, // three columns
        COL_Count = 11,
    };
    // The materials of the package the rows use (the talking icons are
    // loaded and not shown).
    enum
    {
        MAT_Life,
        MAT_Sound,
        MAT_TalkAll,
        MAT_TalkTeam,
        MAT_Host,
        MAT_You,
        MAT_Speed,
        MAT_NoSpeed,
        MAT_Count,
    };

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CEventHandler* m_pLobbyHandler = nullptr; // not owned
    MNU_CList* m_pTeam2List = nullptr;            // "LST_Team2": team 3
    MNU_CList* m_pTeam1List = nullptr;            // "LST_Team1": team 2
    MNU_CList* m_pPlayersList = nullptr;          // "LST_PlayersAdv"
    MNU_CMaterial* m_apMaterials[MAT_Count] = {};
    MNU_CText* m_pGreenTeam = nullptr;
    MNU_CText* m_pRedTeam = nullptr;
    MNU_CText* m_pPlayers = nullptr;
    MNU_CPage* m_apPages[3] = {}; // by mode; slot 0 stays null
    INT m_iMode = MODE_None;
    // The local player's team and ready flag, from his row at every fill.
    INT m_iLocalTeam = 2;
    INT m_bLocalReady = 0;
    // The game type had no layout when the list was shown: retried.
    INT m_bPending = 0;
    FLOAT m_fRefreshTimer = 0.0f;

    CLobbyUIPlayerListManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                              UKvZolvaInteraction* Interaction);
    virtual ~CLobbyUIPlayerListManager();
    CLobbyUIPlayerListManager(const CLobbyUIPlayerListManager&) = delete;
    CLobbyUIPlayerListManager& operator=(const CLobbyUIPlayerListManager&) = delete;

    void InitializePages(MNU_CEventHandler* LobbyHandler);
    // Shows (nonzero) or hides the section; Flag is not read.
    void Display(INT bShow, INT Flag);
    // Refills twice a second, or at once when forced.
    void Update(FLOAT DeltaTime, INT bForce);
    // Toggles the local player's ready state ("pr %d") and refills on the
    // next frame.
    void SendPlayerReadyCommand();
    // Asks the game for the other team (script "PickTeam") while the local
    // player is not ready in a team game.
    void SendPlayerSwitchTeamCommand();
    // Who talks is not shown.
    void PlayerStartedTalking(unsigned char, int) {}
    void PlayerStoppedTalking(unsigned char) {}

    // The layout of a game type.
    static INT ModeOf(INT GameType);

private:
    void EmptyPlayerList();
    void FillAdversarialList();
    void FillTeamList();
    void UpdatePlayerInList(INT Row, STPlayerInfo* Player, MNU_CList* List);
    void UpdateNavigationBar();
};
