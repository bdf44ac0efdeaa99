/*
 * Lets the player choose, create and delete profiles by moving data between the game manager, a
 * list page, the on-screen keyboard and message boxes. LoginUsingCurrentProfile decides where the
 * player starts: at the after-login page, at the list, or at the keyboard when no profile exists.
 * Typed names come back through KeyBoardEntryAccepted and box answers through MsgBoxAccept, with
 * the box identifier telling which question was answered. The list rows double as the record of
 * profile names, so deletion reads its name from the highlighted row.
 */
#include "menu/screens/ProfileMenuManager.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/screens/MenuScreenLookup.h"

ProfileMenuManager* g_pProfileMenuManager = nullptr;

namespace
{
MNU_CList* ProfileList(MNU_CPage* Page)
{
    return Page ? CMenuScreenLookup::FindList(Page, "SL_Profiles") : nullptr;
}
} // namespace

ProfileMenuManager::ProfileMenuManager(VirtualKeyBoardManager* Keyboard, UKvZolvaInteraction* Interaction,
                                       MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPage* ListPage,
                                       MNU_CPage* AfterLogin)
    : m_pKeyboard(Keyboard), m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input),
      m_pListPage(ListPage), m_pAfterLogin(AfterLogin)
{
}

// With bHandled false no handler is registered, so the answer to the box does not come back to
// MsgBoxAccept.
void ProfileMenuManager::Box(int Id, const char* Title, const char* Text, unsigned Buttons, bool bHandled)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(Id, FString(Localize("PROFILES", Title, "PregameMenus")),
                                        FString(Localize("PROFILES", Text, "PregameMenus")), Buttons, 0,
                                        bHandled ? this : nullptr, FString(), FString(), 0, 0);
}

void ProfileMenuManager::OpenKeyboard(bool bCancelCloses, const FString& Preset)
{
    if (!m_pKeyboard)
        return;
    m_pKeyboard->Display(FString(Localize("PROFILES", "NEWPROFILE", "PregameMenus")), this, bCancelCloses, MAX_NAME);
    m_pKeyboard->SetText(Preset);
}

// Each stack is tested by itself, so a page already on top of one is not stacked there twice while
// the other still receives it. A null stack pointer counts as not showing the page.
void ProfileMenuManager::PushBoth(MNU_CPage* Page)
{
    if (!Page || !m_pInteraction)
        return;
    if (!m_pDisplayStack || m_pDisplayStack->Peek(false) != Page)
        m_pInteraction->PushPageForDisplay(Page, 1);
    if (!m_pInputStack || m_pInputStack->Peek(false) != Page)
        m_pInteraction->PushPageForInput(Page, 1);
}

void ProfileMenuManager::Display()
{
    PushBoth(m_pListPage);
    PopulateProfileList();
}

void ProfileMenuManager::PopulateProfileList()
{
    MNU_CList* List = ProfileList(m_pListPage);
    if (!List || !GGameManager)
        return;
    TArray<FString> Names;
    GGameManager->GetProfileList(Names);
    const FString Current = GGameManager->GetCurrentProfile();
    List->RemoveAllItems();
    for (INT i = 0; i < Names.Num(); i++)
    {
        List->m_lstItems.emplace_back(*Names(i), nullptr);
        // The size is 1 just after the first row goes in, which gives the list a valid highlight
        // before a match with the current profile can move it.
        if (List->m_lstItems.size() == 1)
            List->m_nSelection = 0;
        if (Current.Len() && appStricmp(*Current, *Names(i)) == 0)
            List->m_nSelection = i;
    }
    // Two profiles show two rows, six show four and the rest scroll.
    List->m_nRowCount = Names.Num() < 4 ? Names.Num() : 4;
}

void ProfileMenuManager::LoginUsingCurrentProfile(INT bFromPressStart)
{
    // Stays set while the player still has to pick or create a profile; it is cleared where the
    // after-login page is reached with a current profile.
    m_bLoginFromPressStart = bFromPressStart;
    if (!GGameManager)
        return;
    if (GGameManager->GetCurrentProfile().Len())
    {
        PushBoth(m_pAfterLogin);
        m_bLoginFromPressStart = 0;
        return;
    }
    TArray<FString> Names;
    GGameManager->GetProfileList(Names);
    if (Names.Num() == 0)
    {
        OpenKeyboard(false, FString(DefaultName));
        Box(MSGBOX_Create, "CREATETITLE", "CREATEMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, false);
        return;
    }
    // The after-login page goes below the list, so it is what remains once the list is popped.
    PushBoth(m_pAfterLogin);
    PushBoth(m_pListPage);
    PopulateProfileList();
    Box(MSGBOX_Select, "SELECTTITLE", "SELECTMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, false);
}

void ProfileMenuManager::KeyBoardEntryAccepted(const FString& Name)
{
    if (!GGameManager)
        return;
    TArray<FString> Names;
    GGameManager->GetProfileList(Names);
    bool Exists = false;
    for (INT i = 0; i < Names.Num(); i++)
        Exists = Exists || appStricmp(*Names(i), *Name) == 0;
    // A name that is taken but whose profile is not valid falls through to CreateProfile instead
    // of being refused.
    if (Exists && GGameManager->IsProfileValid(Name))
    {
        // MsgBoxAccept puts this name back on the keyboard so the player can edit it.
        m_strPendingName = Name;
        Box(MSGBOX_Exists, "PROFILEEXIST_TITLE", "PROFILEEXIST_MSG", KvZolvaMessageBoxManager::MSGBOX_Accept, true);
        return;
    }
    if (GGameManager->CreateProfile(Name))
    {
        PopulateProfileList();
        // Both stacks are emptied first, which leaves the after-login page as the sole page on
        // each.
        while (m_pDisplayStack && m_pDisplayStack->Peek(false))
            m_pDisplayStack->Pop(true);
        while (m_pInputStack && m_pInputStack->Peek(false))
            m_pInputStack->Pop(true);
        PushBoth(m_pAfterLogin);
        m_bLoginFromPressStart = 0;
        return;
    }
    // Names was read before the failed attempt, so zero means there is no profile to fall back on.
    if (Names.Num() == 0)
        PushBoth(CMenuScreenLookup::FindPage(2, "P_PressStart"));
    Box(MSGBOX_Error, "PROFILEERROR_TITLE", "PROFILEERROR_MSG", KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, true);
}

void ProfileMenuManager::KeyBoardEntryCanceled()
{
    Box(MSGBOX_Create, "CREATETITLE", "CREATEMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, false);
}

void ProfileMenuManager::DeleteSelectedProfile()
{
    MNU_CList* List = ProfileList(m_pListPage);
    if (!List || !GGameManager)
        return;
    const INT Row = List->m_nSelection;
    // The row goes only after the game manager has deleted the profile, so a failed deletion
    // leaves the list unchanged.
    if (Row >= 0 && Row < (INT)List->m_lstItems.size() &&
        GGameManager->DeleteProfile(FString(List->m_lstItems[Row].m_strName.c_str())))
        List->RemoveItem(Row);
    const INT Count = (INT)List->m_lstItems.size();
    List->m_nRowCount = Count < 4 ? Count : 4;
    if (Count == 0)
    {
        OpenKeyboard(false, FString(DefaultName));
        Box(MSGBOX_Create, "CREATETITLE", "CREATEMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, false);
    }
}

void ProfileMenuManager::MsgBoxAccept(int Id)
{
    if (Id == MSGBOX_Exists)
        OpenKeyboard(true, m_strPendingName);
    else if (Id == MSGBOX_Delete || Id == MSGBOX_DeleteToo)
        DeleteSelectedProfile();
}
