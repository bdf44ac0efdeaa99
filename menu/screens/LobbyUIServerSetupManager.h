// The lobby's server set-up (section 1): the session options, editable by
// the host, written to the game options, the server options and the
// replication info on "B_Accept".
#pragma once

#include "menu/screens/XLZolvaPageHandler.h"

class CSessionOptionManager;
class MNU_CList;
class MNU_CPage;
class UKvZolvaInteraction;

// The list opens a row's choices, "B_Accept" keeps the edits, escape drops
// them; both go back to the player list.
class KvZolvaServerSetupEventHandler : public XLZolvaEventHandler
{
public:
    using XLZolvaEventHandler::XLZolvaEventHandler;
    bool OnSetFocus(MNU_CFocusable&) override { return false; }
    bool OnClick(MNU_CFocusable& Focusable) override;
    bool OnEscape(MNU_CFocusable& Focusable) override;
};

class CLobbyUIServerSetupManager
{
public:
    CSessionOptionManager* m_pOptions = nullptr; // owned
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CEventHandler* m_pLobbyHandler = nullptr; // not owned
    MNU_CPage* m_pPage = nullptr;                 // "P_ServerSetup"
    MNU_CList* m_pList = nullptr;                 // "LST_Options"

    CLobbyUIServerSetupManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                               UKvZolvaInteraction* Interaction);
    ~CLobbyUIServerSetupManager();
    CLobbyUIServerSetupManager(const CLobbyUIServerSetupManager&) = delete;
    CLobbyUIServerSetupManager& operator=(const CLobbyUIServerSetupManager&) = delete;

    void InitializePages(MNU_CEventHandler* LobbyHandler);
    // Shows the page (with Create, a new option set loaded from the game
    // options) or hides it.
    void Display(INT bShow, INT Create);
    // "B_Accept": the edits to the game options, the profile, the server
    // options and the replication info.
    void AcceptOptions();
};
