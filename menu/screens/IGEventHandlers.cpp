/*
 * Turns clicks and keys on the in-game pages into message boxes, page changes and console
 * commands. A choice that leaves or replaces the running game mostly goes in two steps: a page
 * handler raises a numbered box through DisplayInGameBox, and KvZolvaIGMBoxHandler::MsgBoxAccept
 * later carries out the action under the same id. The display and input page stacks are popped
 * together, so the page that is shown and the page that takes the pad stay in step. Saved games
 * are named by their row in the list, which is checked against the game manager's save count
 * before any load.
 */
#include "menu/screens/IGEventHandlers.h"

#include "core/XnLocalize.h"
#include "engine/XnViewport.h"
#include "game/XnKvGameInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/screens/MenuScreenLookup.h"
#include "platform/PSX2Main.h"
#include "world/XnController.h"

namespace
{
using IGLookup = CMenuScreenLookup;

const MNU_CWidget::TKey InGameKeyA = (MNU_CWidget::TKey)0;
const MNU_CWidget::TKey InGameKeyStart = (MNU_CWidget::TKey)8;

FString BoxText(const char* Key)
{
    return FString(Localize("MSGBOX", Key, "InGameMenus"));
}

// The first viewport's player, whose pulled pad the menus report.
APlayerController* PausedPlayer()
{
    UViewport* Viewport = MNU_OstralViewport();
    return Viewport ? Viewport->Actor : nullptr;
}

// Two records of the pulled pad are reset: the global flag and the player's own error value.
// Without a viewport or a player only the global flag is cleared.
void ClearPadNotice()
{
    bIsPadErrMsgDisplayed = 0;
    if (APlayerController* Player = PausedPlayer())
        Player->SetPadErrValue(0);
}

// Pops pages one at a time until the stack is empty.
void EmptyStack(MNU_CPageStack* Stack)
{
    // A null stack ends the loop at once, so a caller may hold only one of the two stacks.
    while (Stack && Stack->Peek(false))
        Stack->Pop(false);
}

void EmptyBoth(MNU_CPageStack* Display, MNU_CPageStack* Input)
{
    EmptyStack(Display);
    EmptyStack(Input);
}

// The selected row of the element's list; -1 when it is no list.
INT SelectedRow(MNU_CElement* Element)
{
    MNU_CWidget* Widget = Element ? Element->m_pWidget : nullptr;
    // The type is checked before the static_cast, which does no check of its own at run time;
    // other widgets and a missing element give -1.
    return Widget && Widget->GetType() == MNU_CWidget::LIST ? static_cast<MNU_CList*>(Widget)->m_nSelection : -1;
}

// Valid rows run from 0 to the save count less one: with 3 saves, rows 0 to 2 pass and 3 fails.
// The -1 of SelectedRow fails too, so its result can be passed on unchecked.
bool IsSave(INT Row)
{
    return GGameManager && Row >= 0 && Row < GGameManager->GetSaveCount();
}

// Both stacks emptied, then the game manager loads saved game Row.
void LoadSave(INT Row, MNU_CPageStack* Display, MNU_CPageStack* Input)
{
    // Checked before the stacks are emptied, so a bad row leaves the open menus as they were.
    if (!IsSave(Row))
        return;
    EmptyBoth(Display, Input);
    GGameManager->LoadGame(Row);
}

// After a save: loading is offered once there is a save; saving only while
// a slot is free, else the focus goes to the resume button.
void UpdateSaveButtons()
{
    MNU_CPage* Page = g_pSingleEsc;
    if (!Page || !GGameManager)
        return;
    IGLookup::Enable(Page, "B_Load", GGameManager->GetSaveCount() >= 1);
    // With 10 slots and 10 saves the difference is 0 and saving is turned off; with 9 saves it is
    // 1 and saving stays on.
    const bool bFree = GGameManager->GetTotalSaveSlots() - GGameManager->GetSaveCount() >= 1;
    MNU_CFocusable* Save = IGLookup::FindFocusable(Page, "B_Save");
    if (!Save)
        return;
    Save->Enable(bFree);
    if (bFree)
        return;
    // The disabled save button gives up the focus before the resume button takes it, so the pad is
    // not left on an entry that can no longer be used.
    Save->KillFocus();
    IGLookup::FocusElement(Page, "B_Resume");
}
} // namespace

void DisplayInGameBox(int Id)
{
    // Each row joins a box id to the keys of its title and text and to its priority. A new box
    // needs a row here and a case in MsgBoxAccept; an id without a row shows nothing.
    static const struct
    {
        int Id;
        const char* Title;
        const char* Text;
        unsigned Priority;
    } Boxes[] = {
        {IGBOX_LeavingForBriefing, "MBoxLeavingForBriefing_T", "MBoxLeavingForBriefing_M", 0},
        {IGBOX_Abort, "MBoxAbort_T", "MBoxAbort_M", 0},
        {IGBOX_MainMenu, "MBoxMAINMENU_T", "MBoxMAINMENU_M", 1},
        {IGBOX_Retry, "MBoxRETRY_T", "MBoxRETRY_M", 0},
        {IGBOX_Save, "MBoxRETRYSAVED_T", "MBoxRETRYSAVED_M", 0},
        {IGBOX_LoadGame, "MBOXLOADGAME_T", "MBOXLOADGAME_M", 0},
        {IGBOX_SaveProfile, "MBoxSaveGame_T", "MBoxSaveGame_M", 0},
    };
    if (!g_pMsgBoxManager)
        return;
    for (const auto& Box : Boxes)
    {
        if (Box.Id != Id)
            continue;
        FString Text = BoxText(Box.Text);
        if (Id == IGBOX_Save)
        {
            // The count is worked out each time the box is raised: 10 slots with 7 saves put "3 "
            // before the text. Without a game manager the count is 0.
            const INT Free = GGameManager ? GGameManager->GetTotalSaveSlots() - GGameManager->GetSaveCount() : 0;
            Text = FString::Printf("%i %s", Free, *Text);
        }
        g_pMsgBoxManager->DisplayMsgBox(Id, BoxText(Box.Title), Text, KvZolvaMessageBoxManager::MSGBOX_AcceptCancel,
                                        Box.Priority, g_pIGMBoxHandler, FString(), FString(), 0, 0);
        return;
    }
}

/*-----------------------------------------------------------------------------
	The boxes' answers.
-----------------------------------------------------------------------------*/

void KvZolvaIGMBoxHandler::MsgBoxAccept(int Id)
{
    switch (Id)
    {
    case IGBOX_LeavingForBriefing:
        m_pInteraction->ConsoleCommand(FString("start menu?page=Briefing"));
        break;
    case IGBOX_MainMenu:
        m_pInteraction->ConsoleCommand(FString("start menu?page=Main"));
        break;
    case IGBOX_Abort:
        // The mission is aborted first, and the pause command follows only if the level is still
        // paused at that point, the same test that Resume makes.
        UKvZolvaInteractionInGame::AbortMission();
        if (UKvZolvaInteractionInGame::IsLevelPaused())
            m_pInteraction->ConsoleCommand(FString("PauseESC"));
        break;
    case IGBOX_Retry:
        // The pages are taken down before the retry begins, so none of the old mission's menus
        // stay on either stack.
        EmptyBoth(m_pDisplayStack, m_pInputStack);
        if (GGameManager)
            GGameManager->RetryMission();
        break;
    case IGBOX_Save:
        if (GGameManager)
            GGameManager->SaveGame();
        // The save may have been the first one or may have used the last slot, so both the load
        // and the save button are judged again.
        UpdateSaveButtons();
        break;
    case IGBOX_LoadGame:
    {
        // The row is read from the list when the box is accepted, not remembered from the click
        // that raised it; LoadSave checks it again and does nothing when it is no longer a save.
        MNU_CPage* Page = IGLookup::FindPage(UKvZolvaInteractionInGame::PACKAGE_InGame, "P_SaveLoad");
        LoadSave(SelectedRow(IGLookup::FindElement(Page, "LST_SAVE")), m_pDisplayStack, m_pInputStack);
        break;
    }
    case IGBOX_SaveProfile:
        if (MCProfileMenuManager* Profiles = g_pMCProfileMenuManager)
        {
            // The profile information is fetched and the list filled before the page is displayed,
            // so it opens with current entries.
            Profiles->GetProfileInfoFromMC();
            Profiles->SetOperateState(2);
            Profiles->PopulateProfileList(g_Profiles);
            Profiles->Display();
        }
        break;
    default:
        break;
    }
}

void KvZolvaIGMBoxHandler::MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key)
{
    // Other boxes and other keys are ignored here; OK and Cancel come through MsgBoxAccept and
    // MsgBoxCancel instead.
    if (Id != KvZolvaMessageBoxManager::PadRemovedId || Key != InGameKeyStart)
        return;
    ClearPadNotice();
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->CloseMsgBox(g_pMsgBoxManager->GetCurrentMsgBox());
    // The hints are put back only if a page was remembered for them; otherwise the navigation bar
    // is left alone.
    if (KvZolvaMessageBoxManager::m_pOldNavPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(KvZolvaMessageBoxManager::m_pOldNavPage, m_strOldNavigationFormat,
                                         m_strOldNavigationStatusIcon);
}

/*-----------------------------------------------------------------------------
	The pause page.
-----------------------------------------------------------------------------*/

void KvZolvaSinglePlayerEscHandler::Resume(bool bResumeButton)
{
    if (bResumeButton)
        ClearPadNotice();
    // Both pops come before the test below, because IsTop must see the page that lay under the
    // pause page.
    m_pDisplayStack->Pop(false);
    m_pInputStack->Pop(false);
    // The game stays paused under the debriefing.
    if (IGLookup::IsTop(m_pDisplayStack, "P_Debriefing"))
        return;
    // The command is sent only while the level is paused, so closing the page over a running level
    // does not send it.
    if (UKvZolvaInteractionInGame::IsLevelPaused())
        m_pInteraction->ConsoleCommand(FString("PauseESC"));
}

bool KvZolvaSinglePlayerEscHandler::OnClick(MNU_CFocusable& Element)
{
    // Buttons are told apart by element name, so a name changed in the page data must be changed
    // here too; an unknown name does nothing.
    const char* Name = Element.m_szName;
    if (!appStrcmp(Name, "B_Resume"))
        Resume(true);
    else if (!appStrcmp(Name, "B_Save"))
        DisplayInGameBox(IGBOX_Save);
    else if (!appStrcmp(Name, "B_Load"))
        m_pInteraction->DisplayLoad();
    else if (!appStrcmp(Name, "B_Briefing"))
        DisplayInGameBox(IGBOX_LeavingForBriefing);
    else if (!appStrcmp(Name, "B_RetryBegining"))
        DisplayInGameBox(IGBOX_Retry);
    else if (!appStrcmp(Name, "B_Abort"))
        DisplayInGameBox(IGBOX_Abort);
    else if (!appStrcmp(Name, "B_Options"))
    {
        if (g_pOptionsManager)
            g_pOptionsManager->Display(nullptr);
    }
    else if (!appStrcmp(Name, "B_SignOutLive"))
        m_pInteraction->PendingLivePage = IGLookup::TopName(m_pDisplayStack);
    return false;
}

bool KvZolvaSinglePlayerEscHandler::OnEscape(MNU_CFocusable&)
{
    Resume(false);
    return false;
}

bool KvZolvaSinglePlayerEscHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    if (Key == InGameKeyStart)
        Resume(false);
    return false;
}

/*-----------------------------------------------------------------------------
	The saved games, the debriefing and the demo's end.
-----------------------------------------------------------------------------*/

bool KvZolvaLoadGamesListHandler::OnClick(MNU_CFocusable& Element)
{
    // The row is tested before the mission status, so a click on an empty list raises no box.
    // IsSave also proves that GGameManager is set, which the game type test below relies on.
    const INT Row = SelectedRow(&Element);
    if (!IsSave(Row))
        return false;
    const INT Status = UKvZolvaInteractionInGame::GetMissionStatus();
    // Asked while the mission runs, and after a won campaign mission.
    if (Status == 0 || (Status == 1 && GGameManager->GetCurrentMissionGameType() == 1))
        DisplayInGameBox(IGBOX_LoadGame);
    else
        LoadSave(Row, m_pDisplayStack, m_pInputStack);
    return false;
}

bool KvZolvaLoadGamesListHandler::OnEscape(MNU_CFocusable&)
{
    m_pDisplayStack->Pop(false);
    m_pInputStack->Pop(false);
    return false;
}

bool KvZolvaDebriefEventHandler::OnClick(MNU_CFocusable& Element)
{
    const char* Name = Element.m_szName;
    if (!appStrcmp(Name, "B_RetryLast"))
        m_pInteraction->DisplayLoad();
    else if (!appStrcmp(Name, "B_MainMenu"))
        DisplayInGameBox(IGBOX_MainMenu);
    else if (!appStrcmp(Name, "B_Briefing"))
        DisplayInGameBox(IGBOX_LeavingForBriefing);
    else if (!appStrcmp(Name, "B_Retry"))
        DisplayInGameBox(IGBOX_Retry);
    return false;
}

bool KvZolvaDebriefEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // In the demo, anything accepted on the debriefing ends it with the
    // ending movie.
    if (Key == InGameKeyA)
    {
        // The movie is chosen before the command that leaves the level, so the choice is in place
        // when the command runs.
        GDemoMovieID = 2;
        m_pInteraction->ConsoleCommand(FString("start sonymenu"));
    }
    return false;
}

bool KvZolvaAcceptOutcomeHandler::OnClick(MNU_CFocusable&)
{
    // Only the question is raised here; the profile page opens from MsgBoxAccept once the player
    // agrees.
    DisplayInGameBox(IGBOX_SaveProfile);
    return false;
}

bool KvZolvaSonyDemoFinishHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // Unlike the debriefing's key A, this leaves GDemoMovieID as it is.
    if (Key == InGameKeyA)
        m_pInteraction->ConsoleCommand(FString("start sonymenu"));
    return false;
}
