// The in-game menus' handlers: the pause page's buttons, the saved-games
// list, the debriefing and its accept-outcome button, the demo's closing
// page, and the one message-box handler that answers every in-game box.
// Every event hook returns false, so the element's default action follows.
#pragma once

#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/framework/MNU_Handler.h"

class MNU_CPageStack;
class UKvZolvaInteraction;
class UKvZolvaInteractionInGame;

// The in-game boxes' ids.
enum EInGameBox
{
    IGBOX_LeavingForBriefing = 39,
    IGBOX_Abort = 40,
    IGBOX_MainMenu = 41,
    IGBOX_Retry = 42,
    IGBOX_Save = 43,
    IGBOX_LoadGame = 44,
    IGBOX_SaveProfile = 52,
};

// Raises in-game box Id (OK and Cancel, answered by g_pIGMBoxHandler) with
// its title and text from section "MSGBOX" of "InGameMenus"; box 43's text
// begins with the number of free save slots.
void DisplayInGameBox(int Id);

class KvZolvaIGMBoxHandler : public KvZolvaMessageBoxHandler
{
public:
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    KvZolvaIGMBoxHandler(UKvZolvaInteraction* Interaction, MNU_CPageStack* Display, MNU_CPageStack* Input)
        : m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input)
    {
    }
    // What OK on each box does.
    void MsgBoxAccept(int Id) override;
    // Cancel only closes the box.
    void MsgBoxCancel(int) override {}
    // Start on the pulled-pad box closes it and puts the hints back.
    void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) override;
};

// The pause page's buttons; Start and escape resume play.
class KvZolvaSinglePlayerEscHandler : public KvZolvaPageHandler, public KvZolvaMessageBoxHandler
{
public:
    UKvZolvaInteractionInGame* m_pInteraction;
    KvZolvaSinglePlayerEscHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                  UKvZolvaInteractionInGame* Interaction)
        : KvZolvaPageHandler(Display, Input, Package), m_pInteraction(Interaction)
    {
    }
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
    void MsgBoxAccept(int) override {}

private:
    // Pops the pause page; unpauses unless the debriefing lies beneath.
    // The resume button also clears the pulled-pad notice.
    void Resume(bool bResumeButton);
};

// "LST_SAVE": a click loads the saved game of the selected row (asking
// first while the mission runs or after a won campaign mission); escape
// goes back to the page below.
class KvZolvaLoadGamesListHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteractionInGame* m_pInteraction;
    KvZolvaLoadGamesListHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteractionInGame* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
    {
    }
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// The debriefing's buttons; key A ends the demo with the ending movie.
class KvZolvaDebriefEventHandler : public MNU_CEventHandler
{
public:
    UKvZolvaInteractionInGame* m_pInteraction;
    explicit KvZolvaDebriefEventHandler(UKvZolvaInteractionInGame* Interaction) : m_pInteraction(Interaction) {}
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

// "B_AcceptOutcome": asks to save the profile (box 52).
class KvZolvaAcceptOutcomeHandler : public MNU_CEventHandler
{
public:
    UKvZolvaInteractionInGame* m_pInteraction;
    explicit KvZolvaAcceptOutcomeHandler(UKvZolvaInteractionInGame* Interaction) : m_pInteraction(Interaction) {}
    bool OnClick(MNU_CFocusable& Element) override;
};

// "P_Endingframe": key A goes back to the demo disc's menu.
class KvZolvaSonyDemoFinishHandler : public MNU_CEventHandler
{
public:
    UKvZolvaInteractionInGame* m_pInteraction;
    explicit KvZolvaSonyDemoFinishHandler(UKvZolvaInteractionInGame* Interaction) : m_pInteraction(Interaction) {}
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};
