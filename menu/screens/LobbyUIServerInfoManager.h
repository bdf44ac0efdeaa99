// The lobby's server information (section 2): the session options of the
// running game, read-only, re-read from the replication info every second;
// shown to players who do not host.
#pragma once

#include "menu/screens/LobbyUIOptionsSection.h"

// Escape on the options list goes back to the player list.
class KvZolvaServerInfoEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnEscape(MNU_CFocusable& Focusable) override;
};

// The page is "P_ServerInfo".
class CLobbyUIServerInfoManager : public CLobbyUIOptionsSection
{
public:
    FLOAT m_fRefreshTimer = 0.0f;

    using CLobbyUIOptionsSection::CLobbyUIOptionsSection;

    void InitializePages(MNU_CEventHandler* LobbyHandler);
    // Shows the options of the current game type (a new set every time),
    // or hides the page; Create is not read.
    void Display(INT bShow, INT Create);
    // Re-reads the replicated options after more than a second, or at once
    // when forced.
    void Update(FLOAT DeltaTime, INT bForce);
};
