// The lobby's server set-up (section 1): the session options, editable by
// the host, written to the game options, the server options and the
// replication info on "B_Accept".
#pragma once

#include "menu/screens/LobbyUIOptionsSection.h"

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

// The page is "P_ServerSetup".
class CLobbyUIServerSetupManager : public CLobbyUIOptionsSection
{
public:
    using CLobbyUIOptionsSection::CLobbyUIOptionsSection;

    void InitializePages(MNU_CEventHandler* LobbyHandler);
    // Shows the page (with Create, a new option set loaded from the game
    // options) or hides it.
    void Display(INT bShow, INT Create);
    // "B_Accept": the edits to the game options, the profile, the server
    // options and the replication info.
    void AcceptOptions();
};
