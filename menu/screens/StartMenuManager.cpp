/*
 * Takes the player from the press-start page to the main menu, opens a screen for the main menu's
 * buttons, and runs the start-menu overlay that opens over other pages. Pages live on a display
 * stack and an input stack, which the code pushes and pops side by side. The overlay's handlers
 * hold no state and reach their manager through g_pStartMenuManager. Opening the overlay first
 * records the page below it, and the button states are worked out from that name until it closes.
 * The navigation bar is shared by all these pages, so the overlay saves its page and format and
 * puts them back.
 */
#include "menu/screens/StartMenuManager.h"

#include "core/XnLocalize.h"
#include "engine/XnEngine.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/SpecialFeatureMenuManager.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnController.h"

using Lookup = CMenuScreenLookup;

BYTE bIsPadErrMsgDisplayed = 0;
BYTE KvPressStartPageHandler::s_bMusicStarted = 0;
CStartMenuManager* g_pStartMenuManager = nullptr;

namespace
{
constexpr MNU_CWidget::TKey KeyX = (MNU_CWidget::TKey)2;
constexpr MNU_CWidget::TKey KeyStart = (MNU_CWidget::TKey)8;
constexpr const char* MainHints = "A,Main_A";
constexpr const char* StartMenuHints = "A,SPStart_A,B,SPStart_B";

// The pages the overlay may not open over, and the option pages where its
// options button is off.
const char* const NoOverlayPages[] = {"P_PressStart", "P_MsgBox", "P_OptionPopup", "P_SigningIn", "P_SignIn",
                                      "P_Passcode"};
const char* const OptionPages[] = {"P_Options",      "P_OptionsSubPage", "P_OptionsInput", "P_OptionsController",
                                   "P_OptionsVideo", "P_OptionsSound",   "P_OptionsLive",
                                   "P_OptionsLive_AppearanceSelect"};
const char* const FriendPages[] = {"P_FriendsList", "P_FriendOptions"};
const char* const PlayerPages[] = {"P_RecentPlayers", "P_RecentPlayerOptions", "P_RecentPlayerFeedback"};

// Compares whole names without regard to case, so "P_Options" does not cover "P_OptionsVideo" and
// each page needs its own entry. The array's size is deduced, so a table can grow without a count
// to update.
template <size_t N> bool IsOneOf(const FString& Name, const char* const (&Names)[N])
{
    for (const char* Each : Names)
        if (appStricmp(*Name, Each) == 0)
            return true;
    return false;
}

// The result can be null, and the code that uses it tests for that.
UKvZolvaInteractionMain* FrontEnd(UKvZolvaInteraction* Interaction)
{
    return Cast<UKvZolvaInteractionMain>(Interaction);
}

APlayerController* FirstPlayer()
{
    UViewport* Viewport = MNU_OstralViewport();
    return Viewport ? Viewport->Actor : nullptr;
}

UAudioSubsystem* Audio()
{
    return g_pEngine ? g_pEngine->Audio : nullptr;
}

// Pops the stack once; false when nothing was popped.
bool PopOnce(MNU_CPageStack* Stack)
{
    const size_t Before = Stack->m_lstPages.size();
    Stack->Pop(false);
    return Stack->m_lstPages.size() < Before;
}
} // namespace

/*-----------------------------------------------------------------------------
	The press-start page.
-----------------------------------------------------------------------------*/

bool KvZolvaPressStartHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // Both stacks are required before either is popped, so one cannot lose its page while the
    // other keeps it.
    if (Key != KeyStart || !m_pDisplayStack || !m_pInputStack)
        return false;
    m_pDisplayStack->Pop(true);
    m_pInputStack->Pop(true);
    if (MNU_CPage* Main = Lookup::FindPage(m_pPackage, "P_Main"))
        if (m_pInteraction)
        {
            // The pop may have uncovered the main page already. Testing each stack separately
            // pushes it only where it is not on top, so it does not land there twice in a row.
            if (m_pInputStack->Peek(false) != Main)
                m_pInteraction->PushPageForInput(Main, 1);
            if (m_pDisplayStack->Peek(false) != Main)
                m_pInteraction->PushPageForDisplay(Main, 1);
        }
    if (g_pProfileMenuManager)
        g_pProfileMenuManager->LoginUsingCurrentProfile(1);
    if (UKvZolvaInteractionMain* Main = FrontEnd(m_pInteraction))
        Main->bMusicFadePending = 1;
    return false;
}

bool KvPressStartPageHandler::OnEnter(MNU_CPage&)
{
    if (UKvZolvaInteractionMain* Main = FrontEnd(m_pInteraction))
        Main->bInPressStart = 1;
    if (GGameManager)
        GGameManager->InitProfiles();
    return false;
}

bool KvPressStartPageHandler::OnExit(MNU_CPage&)
{
    if (UKvZolvaInteractionMain* Main = FrontEnd(m_pInteraction))
        Main->bInPressStart = 0;
    return false;
}

bool KvPressStartPageHandler::OnTick(MNU_CPage&, FLOAT)
{
    if (!s_bMusicStarted)
    {
        // Set before the audio is looked up, so the run makes one attempt only; later ticks skip
        // this block even if nothing could be played.
        s_bMusicStarted = 1;
        // Unforced: the menus' loading has started the music when the
        // viewport had a player, and a forced play would start a second copy.
        UKvZolvaInteractionMain* Main = FrontEnd(m_pInteraction);
        if (Audio() && Main)
            Audio()->PlayMusic(Main->MenuMusic, 0);
    }
    return true;
}

/*-----------------------------------------------------------------------------
	The main menu.
-----------------------------------------------------------------------------*/

bool KvZolvaMainMenuButtonHandler::OnClick(MNU_CFocusable& Element)
{
    // Each branch tests its manager first, so a button whose manager does not exist opens nothing.
    // The campaign branch closes the video in either case.
    const char* Name = Element.m_szName;
    if (appStrcmp(Name, "B_Campaign") == 0)
    {
        if (g_pCampaignMenuManager)
            g_pCampaignMenuManager->Display();
        UViewport* Viewport = MNU_OstralViewport();
        if (Viewport && Viewport->RenderDevice)
            Viewport->RenderDevice->CloseVideo(Viewport->Canvas);
    }
    else if (appStrcmp(Name, "B_Custom") == 0 || appStrcmp(Name, "B_splitscreen") == 0)
    {
        if (g_pCustomMenuManager)
        {
            // Two buttons share this manager. The flag is written for both, so an earlier
            // split-screen choice does not linger, and it is written before Display so the screen
            // opens in the right mode.
            g_pCustomMenuManager->m_bSplitScreen = appStrcmp(Name, "B_splitscreen") == 0;
            g_pCustomMenuManager->Display();
        }
    }
    else if (appStrcmp(Name, "B_Training") == 0)
    {
        // Nothing is launched here. The box gets this object as its handler, and the launch waits
        // for MsgBoxAccept with the same id.
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->DisplayMsgBox(MSGBOX_Training,
                                            FString(Localize("P_Main", "MSGBOXTRAINING_T", "PregameMenus")),
                                            FString(Localize("P_Main", "MSGBOXTRAINING_M", "PregameMenus")),
                                            KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, 0, this, FString(),
                                            FString(), 0, 0);
    }
    else if (appStrcmp(Name, "B_SystemLink") == 0)
    {
        if (g_pXLZolvaManager)
            g_pXLZolvaManager->DisplaySystemLink();
    }
    else if (appStrcmp(Name, "B_Profiles") == 0)
    {
        if (g_pProfileMenuManager)
            g_pProfileMenuManager->Display();
    }
    else if (appStrcmp(Name, "B_Options") == 0)
    {
        if (g_pOptionsManager)
            g_pOptionsManager->Display(nullptr);
    }
    else if (appStrcmp(Name, "B_Movies") == 0)
    {
        if (g_pSFMenuManager)
            g_pSFMenuManager->Display();
    }
    return false;
}

bool KvZolvaMainMenuButtonHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // The online screens come back to the page the player left.
    if (Key == KeyX && m_pInteraction)
        m_pInteraction->PendingLivePage = Lookup::TopName(m_pDisplayStack);
    return false;
}

void KvZolvaMainMenuButtonHandler::MsgBoxAccept(int Id)
{
    if (Id != MSGBOX_Training || !GGameManager)
        return;
    GGameManager->LaunchTraining();
    GGameManager->LockOnCurrentController(0);
}

void KvZolvaMainMenuButtonHandler::MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key)
{
    if (Id != MSGBOX_PadPulledOut || Key != KeyStart)
        return;
    // The main menu's tick blanks the hints while either this flag or the player's pad error value
    // is set, so both have to be cleared.
    bIsPadErrMsgDisplayed = 0;
    if (APlayerController* Player = FirstPlayer())
        Player->SetPadErrValue(0);
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->CloseMsgBox(g_pMsgBoxManager->GetCurrentMsgBox());
    // The kept page and format go back to the bar once the box has been told to close. Without a
    // kept page the bar is left as it is.
    if (KvZolvaMessageBoxManager::m_pOldNavPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(KvZolvaMessageBoxManager::m_pOldNavPage, m_strOldNavigationFormat,
                                         FString());
}

bool KvZolvaMainMenuPageHandler::OnEnter(MNU_CPage& Page)
{
    if (appStrcmp(Page.m_szName, "P_Main") == 0)
    {
        // The overlay reads this flag too: ConfigureStartMenu takes the state and the label of
        // "B_SignOutLive" from it.
        GSystemLinkGame = 0;
        GBrowsingInLiveMenus = 0;
    }
    return false;
}

bool KvZolvaMainMenuPageHandler::OnTick(MNU_CPage& Page, FLOAT)
{
    if (appStrcmp(Page.m_szName, "P_Main") != 0)
        return true;
    if (m_pInteraction)
    {
        APlayerController* Player = FirstPlayer();
        // The hints stay blank while a pad error stands. Once it is cleared, the empty format no
        // longer equals MainHints, so the next tick writes them back; after that the comparison
        // saves setting the bar on every tick.
        if ((Player && Player->GetPadErrValue() == 1) || bIsPadErrMsgDisplayed)
            m_pInteraction->SetNavigationBar(&Page, FString(), FString());
        else if (appStricmp(*m_pInteraction->NavigationFormat, MainHints) != 0)
            m_pInteraction->SetNavigationBar(&Page, FString(MainHints), FString());
    }
    if (GGameManager)
    {
        const FString Profile = GGameManager->GetCurrentProfile();
        // An empty profile name leaves the label with its previous text.
        if (Profile.Len())
            Lookup::SetText(&Page, "L_Profile", *Profile);
    }
    return true;
}

/*-----------------------------------------------------------------------------
	The start-menu overlay.
-----------------------------------------------------------------------------*/

CStartMenuManager::CStartMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                     UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(FrontEnd(Interaction))
{
    // Without the page no handler is attached and the button pointers stay null; DisplayStartMenu
    // then answers a request to open with E_FAIL.
    m_pPage = Lookup::FindPage(Package, "P_StartMenu");
    if (!m_pPage)
        return;
    MNU_CUtil::SelectDefaultElement(m_pPage);
    // The handlers are given no pointer to this object. They act on g_pStartMenuManager, which is
    // not set here, so whoever creates the manager has to assign it.
    Lookup::PushEventHandler(m_pPage, new KvZolvaStartMenuEventHandler);
    Lookup::PushPageHandler(m_pPage, new KvZolvaStartMenuPageHandler);
    // Ties each button's name to the member that keeps it. A button the page lacks leaves its
    // member null, and ConfigureStartMenu skips it.
    struct
    {
        const char* Name;
        MNU_CFocusable** Slot;
    } Buttons[] = {{"B_Resume", &m_pResume},         {"B_MainMenu", &m_pMainMenu}, {"B_Options", &m_pOptions},
                   {"B_SignOutLive", &m_pSignOutLive}, {"B_Friends", &m_pFriends},   {"B_Players", &m_pPlayers}};
    for (const auto& Button : Buttons)
    {
        *Button.Slot = Lookup::FindFocusable(m_pPage, Button.Name);
        if (*Button.Slot)
            Lookup::Label(m_pPage, Button.Name, "PregameMenus");
    }
    Lookup::Label(m_pPage, "L_StartMenuTitle", "PregameMenus");
}

INT CStartMenuManager::DisplayStartMenu(INT Show)
{
    // Opening needs both tests to pass: the overlay is neither on top nor marked as shown. If it
    // is shown but covered by another page, the call falls through to Close, which does nothing
    // there, and still returns 0. So 0 does not prove that the overlay opened or closed.
    if (Show && !Lookup::IsTop(m_pDisplayStack, "P_StartMenu") && !m_bShown)
    {
        // IsValidContext has to run before the push, because it records the top page; afterwards
        // the top would be the overlay itself.
        if (!IsValidContext() || !m_pPage || !m_pInteraction || !m_pInputStack)
            return E_FAIL;
        // Saved before ConfigureStartMenu, which replaces the bar's hints with the overlay's own.
        m_pSavedNavPage = m_pInteraction->NavigationPage;
        m_strSavedNavFormat = m_pInteraction->NavigationFormat;
        ConfigureStartMenu(true);
        m_pInteraction->PushPageForInput(m_pPage, 0);
        m_pInteraction->PushPageForDisplay(m_pPage, 0);
        m_bShown = 1;
        return 0;
    }
    Close();
    return 0;
}

void CStartMenuManager::Close()
{
    // Only an overlay on top is closed; otherwise the pops below would remove some other page.
    if (!Lookup::IsTop(m_pDisplayStack, "P_StartMenu") || !m_pInputStack)
        return;
    m_pInputStack->Pop(false);
    m_pDisplayStack->Pop(false);
    m_bShown = 0;
    if (m_pInteraction)
        m_pInteraction->SetNavigationBar(m_pSavedNavPage, m_strSavedNavFormat, FString());
}

bool CStartMenuManager::IsValidContext()
{
    // An empty stack gives an empty context name.
    m_strContextPage = Lookup::TopName(m_pDisplayStack);
    // The name has been recorded by now, even when the answer is false.
    if (!m_strContextPage.Len() || IsOneOf(m_strContextPage, NoOverlayPages))
        return false;
    // Over these two pages the overlay also needs a valid current profile; over other permitted
    // pages it does not.
    if (appStricmp(*m_strContextPage, "P_VirtualKeyBoard") == 0 || appStricmp(*m_strContextPage, "P_Profiles") == 0)
        return GGameManager && GGameManager->IsProfileValid(GGameManager->GetCurrentProfile());
    return true;
}

// Runs once on opening and again on ticks while the overlay is visible, so the buttons follow
// changes in the sign-in and system-link flags. The context name stays the one recorded on
// opening.
void CStartMenuManager::ConfigureStartMenu(bool bFocusResume)
{
    if (!m_pPage)
        return;
    // Buttons that lead to where the player already is are turned off. Over "P_FriendsList" while
    // signed in, for example, friends is off, but players, options and main menu are on.
    if (m_pMainMenu)
        m_pMainMenu->Enable(appStricmp(*m_strContextPage, "P_Main") != 0);
    if (m_pOptions)
        m_pOptions->Enable(!IsOneOf(m_strContextPage, OptionPages));
    if (m_pSignOutLive)
        m_pSignOutLive->Enable(!GSystemLinkGame);
    if (m_pFriends)
        m_pFriends->Enable(GSignedInLive && !IsOneOf(m_strContextPage, FriendPages));
    if (m_pPlayers)
        m_pPlayers->Enable(GSignedInLive && !IsOneOf(m_strContextPage, PlayerPages));
    if (m_pSignOutLive)
        Lookup::Label(m_pPage, "B_SignOutLive", "P_StartMenu", GSystemLinkGame ? "B_SignOutLive" : "B_SignInLive",
                      "PregameMenus");
    if (m_pResume)
    {
        MNU_CFocusable* Focused = m_pPage->m_pFocusedElement;
        // This comes after the Enable calls so that it sees the new states. If the sign-in flag
        // drops while "B_Friends" has the focus, that button has just been disabled, and the focus
        // moves to resume in the same call. A tick with an enabled focused button leaves the
        // player's choice alone.
        if (!Focused || !Focused->IsEnabled() || bFocusResume)
        {
            // The old element gives up its focus before resume takes it, so the two are not
            // focused together.
            if (Focused && Focused != m_pResume)
                Focused->KillFocus();
            m_pPage->m_pFocusedElement = m_pResume;
            m_pResume->SetFocus();
        }
    }
    if (m_pInteraction && appStricmp(*m_pInteraction->NavigationFormat, StartMenuHints) != 0)
        m_pInteraction->SetNavigationBar(m_pPage, FString(StartMenuHints), FString());
}

// Sets the bar without comparing formats, unlike ConfigureStartMenu, so entering the page also
// makes the overlay the bar's page when the hints already match.
void CStartMenuManager::UpdateNavigationBar()
{
    if (m_pInteraction && m_pPage)
        m_pInteraction->SetNavigationBar(m_pPage, FString(StartMenuHints), FString());
}

void CStartMenuManager::OnClickResume()
{
    DisplayStartMenu(0);
}

void CStartMenuManager::OnClickMainMenu()
{
    if (Audio())
        Audio()->StopAllSounds();
    // The overlay is closed first, so that the walk below starts from the page under it.
    DisplayStartMenu(0);
    if (!m_pDisplayStack || !m_pInputStack)
        return;
    // Walks the display stack down to "P_Main", or until it is empty if that page is not on it.
    while (MNU_CPage* Top = m_pDisplayStack->Peek(false))
    {
        if (appStricmp(Top->m_szName, "P_Main") == 0)
            break;
        // Some pages are only displayed, so the input stack is popped only when it has the same
        // page on top. With the special features page on both stacks and the credits on display
        // alone, the credits leave one stack, then the features page leaves both.
        if (m_pInputStack->Peek(false) == Top)
            m_pInputStack->Pop(false);
        // A page handler that keeps the stack as it was ends the walk.
        if (!PopOnce(m_pDisplayStack))
            break;
    }
}

void CStartMenuManager::OnClickSignOutLive()
{
    if (m_pInteraction)
        m_pInteraction->PendingLivePage = Lookup::TopName(m_pDisplayStack);
}

bool KvZolvaStartMenuEventHandler::OnClick(MNU_CFocusable& Element)
{
    CStartMenuManager* M = g_pStartMenuManager;
    if (!M)
        return false;
    const char* Name = Element.m_szName;
    // The name only picks the method, and the call is made in one place below. An unknown name
    // therefore returns false without touching the manager, and a known one returns true.
    void (CStartMenuManager::*Click)() = nullptr;
    if (appStrcmp(Name, "B_Resume") == 0)
        Click = &CStartMenuManager::OnClickResume;
    else if (appStrcmp(Name, "B_MainMenu") == 0)
        Click = &CStartMenuManager::OnClickMainMenu;
    else if (appStrcmp(Name, "B_Options") == 0)
        Click = &CStartMenuManager::OnClickOptions;
    else if (appStrcmp(Name, "B_SignOutLive") == 0)
        Click = &CStartMenuManager::OnClickSignOutLive;
    else if (appStrcmp(Name, "B_Friends") == 0)
        Click = &CStartMenuManager::OnClickFriendsList;
    else if (appStrcmp(Name, "B_Players") == 0)
        Click = &CStartMenuManager::OnClickPlayersList;
    if (!Click)
        return false;
    (M->*Click)();
    return true;
}

bool KvZolvaStartMenuEventHandler::OnEscape(MNU_CFocusable&)
{
    // Passing 0 can only close. A late event that arrives after the overlay has gone cannot open
    // it again, as 1 could.
    if (g_pStartMenuManager)
        g_pStartMenuManager->DisplayStartMenu(0);
    return false;
}

bool KvZolvaStartMenuEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    if (Key != KeyStart || !g_pStartMenuManager)
        return false;
    g_pStartMenuManager->DisplayStartMenu(0);
    return true;
}

bool KvZolvaStartMenuPageHandler::OnEnter(MNU_CPage& Page)
{
    if (g_pStartMenuManager && appStrcmp(Page.m_szName, "P_StartMenu") == 0)
        g_pStartMenuManager->UpdateNavigationBar();
    return true;
}

bool KvZolvaStartMenuPageHandler::OnTick(MNU_CPage& Page, FLOAT)
{
    // The visibility test matters because a refresh also sets the navigation bar: a hidden overlay
    // would otherwise put its hints over those of the page being shown.
    if (g_pStartMenuManager && Page.m_bVisible && appStrcmp(Page.m_szName, "P_StartMenu") == 0)
        g_pStartMenuManager->RefreshStartMenu();
    return true;
}
