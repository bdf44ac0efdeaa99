// The lobby's server information (section 2): the session options of the
// running game, read-only, re-read from the replication info every second;
// shown to players who do not host.
#pragma once

#include "menu/screens/XLZolvaPageHandler.h"

class CSessionOptionManager;
class MNU_CList;
class MNU_CPage;
class UKvZolvaInteraction;

// Escape on the options list goes back to the player list.
class KvZolvaServerInfoEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnEscape(MNU_CFocusable& Focusable) override;
};

class CLobbyUIServerInfoManager
{
public:
    CSessionOptionManager* m_pOptions = nullptr; // owned
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CEventHandler* m_pLobbyHandler = nullptr; // not owned
    MNU_CList* m_pList = nullptr;                 // "LST_Options"
    MNU_CPage* m_pPage = nullptr;                 // "P_ServerInfo"
    FLOAT m_fRefreshTimer = 0.0f;

    CLobbyUIServerInfoManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                              UKvZolvaInteraction* Interaction);
    virtual ~CLobbyUIServerInfoManager();
    CLobbyUIServerInfoManager(const CLobbyUIServerInfoManager&) = delete;
    CLobbyUIServerInfoManager& operator=(const CLobbyUIServerInfoManager&) = delete;

    void InitializePages(MNU_CEventHandler* LobbyHandler);
    // Shows the options of the current game type (a new set every time),
    // or hides the page; Create is not read.
    void Display(INT bShow, INT Create);
    // Re-reads the replicated options after more than a second, or at once
    // when forced.
    void Update(FLOAT DeltaTime, INT bForce);
};
