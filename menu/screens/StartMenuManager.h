// The front end's first screens: the press-start page and the main menu
// (their event and page handlers, the main menu's answers to the training
// and pulled-pad boxes) and the start-menu overlay ("P_StartMenu") with its
// manager and handlers.
#pragma once

#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/framework/MNU_Handler.h"

class MNU_CFocusable;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;
class UKvZolvaInteractionMain;

// Set by the main menu's pulled-pad box while it is up.
extern BYTE bIsPadErrMsgDisplayed;

// The message-box ids of the main menu.
enum
{
    MSGBOX_Training = 50,
    MSGBOX_PadPulledOut = KvZolvaMessageBoxManager::PadRemovedId,
};

// Key Start on the press-start page leads to the main menu.
class KvZolvaPressStartHandler : public KvZolvaPageHandler
{
public:
    UKvZolvaInteraction* m_pInteraction;

    KvZolvaPressStartHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                             UKvZolvaInteraction* Interaction)
        : KvZolvaPageHandler(Display, Input, Package), m_pInteraction(Interaction)
    {
    }
    bool OnEscape(MNU_CFocusable&) override { return false; }
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
};

// While "P_PressStart" is entered the interaction's press-start flag is
// set; entering it makes the demo profile current; its first tick in the
// run starts the menu music unless the menus' loading started it already.
class KvPressStartPageHandler : public MNU_CPageHandler
{
public:
    UKvZolvaInteraction* m_pInteraction;
    // The music started: set once in a run, never cleared.
    static BYTE s_bMusicStarted;

    explicit KvPressStartPageHandler(UKvZolvaInteraction* Interaction) : m_pInteraction(Interaction) {}
    bool OnEnter(MNU_CPage& Page) override;
    bool OnExit(MNU_CPage& Page) override;
    bool OnTick(MNU_CPage& Page, FLOAT Seconds) override;
};

// The main menu's buttons, and the answers to the training box (50) and
// the pulled-pad box (55).
class KvZolvaMainMenuButtonHandler : public MNU_CEventHandler, public KvZolvaMessageBoxHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;

    KvZolvaMainMenuButtonHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
    {
    }
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
    void MsgBoxAccept(int Id) override;
    void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) override;
};

// Entering "P_Main" leaves the system-link and online modes; its tick
// keeps the navigation bar and the profile label up to date.
class KvZolvaMainMenuPageHandler : public MNU_CPageHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    UKvZolvaInteraction* m_pInteraction;

    KvZolvaMainMenuPageHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                               UKvZolvaInteraction* Interaction)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
    {
    }
    bool OnEnter(MNU_CPage& Page) override;
    bool OnTick(MNU_CPage& Page, FLOAT Seconds) override;
};

/*-----------------------------------------------------------------------------
	The start-menu overlay.
-----------------------------------------------------------------------------*/

class CStartMenuManager
{
public:
    // The overlay may not open over this context.
    static constexpr INT E_FAIL = (INT)0x80004005;

    MNU_CPage* m_pSavedNavPage = nullptr;
    FString m_strSavedNavFormat;
    FString m_strContextPage;
    MNU_CPage* m_pPage = nullptr;
    MNU_CFocusable* m_pResume = nullptr;
    MNU_CFocusable* m_pMainMenu = nullptr;
    MNU_CFocusable* m_pOptions = nullptr;
    MNU_CFocusable* m_pSignOutLive = nullptr;
    MNU_CFocusable* m_pFriends = nullptr;
    MNU_CFocusable* m_pPlayers = nullptr;
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteractionMain* m_pInteraction;
    INT m_bShown = 0;

    CStartMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                      UKvZolvaInteraction* Interaction);
    virtual ~CStartMenuManager() {}

    // 1 opens the overlay (or closes it when it is open), 0 closes it; 0, or
    // E_FAIL where it may not open.
    INT DisplayStartMenu(INT Show);
    void RefreshStartMenu() { ConfigureStartMenu(false); }
    // The buttons' states and label; true also focuses "B_Resume".
    void ConfigureStartMenu(bool bFocusResume);
    // Records the top displayed page as the context; whether the overlay
    // may open over it.
    bool IsValidContext();
    void UpdateNavigationBar();

    void OnClickResume();
    void OnClickMainMenu();
    void OnClickSignOutLive();
    void OnClickOptions() {}
    void OnClickFriendsList() {}
    void OnClickPlayersList() {}

private:
    void Close();
};

// The overlay's buttons, through g_pStartMenuManager.
class KvZolvaStartMenuEventHandler : public MNU_CEventHandler
{
public:
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
    bool OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key) override;
    bool OnSetFocus(MNU_CFocusable&) override { return false; }
};

// The overlay's hints on entering, its buttons refreshed every tick.
class KvZolvaStartMenuPageHandler : public MNU_CPageHandler
{
public:
    bool OnEnter(MNU_CPage& Page) override;
    bool OnExit(MNU_CPage&) override { return true; }
    bool OnTick(MNU_CPage& Page, FLOAT Seconds) override;
};

extern CStartMenuManager* g_pStartMenuManager;
