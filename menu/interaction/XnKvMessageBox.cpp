/*
 * Runs the message boxes on a single shared page, refilled for each box. DisplayMsgBox puts a
 * request in a queue sorted by ascending priority, and the last entry is the one on screen. The
 * page's event handler turns clicks and the back key into MsgBoxAccept or MsgBoxCancel, which go
 * through Answer: it takes the page down, tells the box's handler and shows the next entry.
 * CloseMsgBox removes a box by id without an answer. m_bDisplayed and the last queue entry
 * together say what is shown, so they must change together with the page stacks.
 */
#include "menu/interaction/XnKvMessageBox.h"

#include "core/XnLocalize.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"

KvZolvaMessageBoxManager* g_pMsgBoxManager = nullptr;
KvOptionsPopupManager* g_pOptionsPopupManager = nullptr;
MNU_CPage* KvZolvaMessageBoxManager::m_pOldNavPage = nullptr;

namespace
{
constexpr const char* MsgBoxPageName = "P_MsgBox";

// The element's widget when it is a text.
MNU_CText* TextOf(MNU_CElement* Element)
{
    // The type test is what makes the static cast below valid.
    if (!Element || !Element->m_pWidget || Element->m_pWidget->GetType() != MNU_CWidget::TEXT)
        return nullptr;
    return static_cast<MNU_CText*>(Element->m_pWidget);
}

// Both flags move together, so a button hidden by the layout is disabled as well.
void ShowButton(MNU_CFocusable* Button, bool bShow)
{
    Button->m_bVisible = bShow;
    Button->Enable(bShow);
}

void SetDefaultLabel(MNU_CFocusable* Button, const FString& Label)
{
    // A button whose widget is of another kind keeps its label; nothing is reported.
    if (Button->m_pWidget && MNU_CUtil::IsFocusable(Button))
        if (MNU_CButtonInstance* Instance = dynamic_cast<MNU_CButtonInstance*>(Button->m_pWidget))
            Instance->m_strDefaultLabel = *Label;
}

// The page's focus moves to the button.
void MoveFocus(MNU_CPage* Page, MNU_CFocusable* Button)
{
    // The old element gives up selection and focus before the new one takes it, so two buttons are
    // not left highlighted. The page may have no focused element yet.
    if (MNU_CFocusable* Old = Page->m_pFocusedElement)
    {
        Old->SetSelected(false);
        Old->KillFocus();
    }
    Button->SetFocus();
    Page->m_pFocusedElement = Button;
}

void PopBothStacks()
{
    if (g_pDisplayPageStack)
        g_pDisplayPageStack->Pop(false);
    if (g_pInputPageStack)
        g_pInputPageStack->Pop(false);
}

// Pushes a pop-up's page: through the interaction (below other boxes), or
// straight on the stacks when it has none.
void PushPopupPage(UKvZolvaInteraction* Interaction, MNU_CPage* Page, bool bDisplayExclusive, bool bInputExclusive)
{
    if (Interaction)
    {
        Interaction->PushPageForDisplay(Page, bDisplayExclusive);
        Interaction->PushPageForInput(Page, bInputExclusive);
        return;
    }
    if (g_pDisplayPageStack)
        g_pDisplayPageStack->Push(Page, bDisplayExclusive);
    if (g_pInputPageStack)
        g_pInputPageStack->Push(Page, bInputExclusive);
}

// Shows the hints of the box entering, and those from before it as it goes.
class CMessageBoxPageHandler : public MNU_CPageHandler
{
public:
    KvZolvaMessageBoxManager* m_pManager;
    explicit CMessageBoxPageHandler(KvZolvaMessageBoxManager* Manager) : m_pManager(Manager) {}
    // The hints come from ConfigureMsgBox, so a box must be configured before its page is pushed.
    bool OnEnter(MNU_CPage& Page) override
    {
        if (m_pManager->m_pInteraction)
            m_pManager->m_pInteraction->SetNavigationBar(&Page, m_pManager->m_strNavigationHints, FString());
        return true;
    }
    bool OnExit(MNU_CPage& Page) override
    {
        if (m_pManager->m_pInteraction)
            m_pManager->m_pInteraction->SetNavigationBar(&Page, m_pManager->m_strSavedHints, FString());
        return true;
    }
};

// The buttons' answers and the raw keys of boxes that take them.
class CMessageBoxEventHandler : public MNU_CEventHandler
{
public:
    KvZolvaMessageBoxManager* m_pManager;
    explicit CMessageBoxEventHandler(KvZolvaMessageBoxManager* Manager) : m_pManager(Manager) {}
    bool OnClick(MNU_CFocusable& Element) override
    {
        // The two OK buttons belong to different layouts but give the same answer. Names are
        // compared without regard to case, and a click on any other element is swallowed.
        if (appStricmp(Element.m_szName, "B_OK") == 0 || appStricmp(Element.m_szName, "B_OKALONE") == 0)
            m_pManager->MsgBoxAccept();
        else if (appStricmp(Element.m_szName, "B_CANCEL") == 0)
            m_pManager->MsgBoxCancel();
        return true;
    }
    bool OnEscape(MNU_CFocusable&) override
    {
        m_pManager->MsgBoxCancel();
        return true;
    }
    bool OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key) override
    {
        if (m_pManager->m_Queue.Num())
        {
            // The last entry is the shown box, so the key goes to its handler and not to those of
            // waiting boxes.
            const KvZolvaMessageBoxManager::STMsgBoxParams* Box = m_pManager->m_Queue.Last();
            if (Box->bKeyInput && Box->Handler)
                Box->Handler->MsgBoxKeyInput(Box->Id, Key);
        }
        return true;
    }
};
} // namespace

/*-----------------------------------------------------------------------------
	Message boxes.
-----------------------------------------------------------------------------*/

KvZolvaMessageBoxManager::~KvZolvaMessageBoxManager()
{
    // The queue owns its boxes; their handlers belong to the callers and are left alone.
    for (STMsgBoxParams* Box : m_Queue)
        delete Box;
}

bool KvZolvaMessageBoxManager::Initialize(const FString& PageName, UKvZolvaInteraction* Interaction,
                                          MNU_CPackage* Package)
{
    if (m_bInitialized)
        return false;
    m_pInteraction = Interaction;
    m_pPackage = Package;
    // m_bInitialized is set only at the very end, so after a missing page or element DisplayMsgBox
    // keeps dropping requests and Initialize may be called again.
    if (!(m_pPage = MNU_CUtil::FindPageInPackage(Package, *PageName)))
        return false;
    MNU_CUtil::SelectDefaultElement(m_pPage);
    if (!(m_pOK = MNU_CUtil::FindFocusableInArea(m_pPage, "B_OK")) || !(m_pOKAlone = MNU_CUtil::FindFocusableInArea(m_pPage, "B_OKALONE")) ||
        !(m_pCancel = MNU_CUtil::FindFocusableInArea(m_pPage, "B_CANCEL")) ||
        !(m_pTitle = TextOf(MNU_CUtil::FindElementInArea(m_pPage, "L_Title"))) ||
        !(m_pMessage = TextOf(MNU_CUtil::FindElementInArea(m_pPage, "L_MSG"))))
        return false;
    CMessageBoxEventHandler* Events = new CMessageBoxEventHandler(this);
    CMessageBoxPageHandler* Pages = new CMessageBoxPageHandler(this);
    g_pMenuHandlers.push_back(Events);
    g_pMenuHandlers.push_back(Pages);
    m_pPage->PushEventHandler(Events);
    m_pPage->PushPageHandler(Pages);
    m_bInitialized = true;
    return true;
}

void KvZolvaMessageBoxManager::DisplayMsgBox(int Id, const FString& Title, const FString& Text, unsigned Buttons,
                                             unsigned Priority, KvZolvaMessageBoxHandler* Handler,
                                             const FString& AcceptLabel, const FString& CancelLabel, int bKeyInput,
                                             int bExclusive)
{
    if (!m_bInitialized)
        return;
    if (m_pInteraction)
    {
        m_pOldNavPage = m_pInteraction->NavigationPage;
        m_strOldNavigationFormat = m_pInteraction->NavigationFormat;
        m_strOldNavigationStatusIcon = FString(); // the interaction keeps no status icon
        m_pInteraction->SetNavigationBar(m_pPage, FString(), FString());
    }
    if (MNU_CElement* Bar = MNU_CUtil::FindElementInArea(m_pPage, "A_Navigation"))
        Bar->m_bVisible = Id != PadRemovedId;

    STMsgBoxParams* Box = new STMsgBoxParams{
        Id,
        Title,
        Text,
        Buttons,
        Priority,
        Handler,
        AcceptLabel.Len() ? AcceptLabel : FString(Localize("MsgBox", "DefaultAccept", "System")),
        CancelLabel.Len() ? CancelLabel : FString(Localize("MsgBox", "DefaultCancel", "System")),
        bKeyInput,
        bExclusive};
    // Read before the insertion, since afterwards the last entry may be the new box itself.
    STMsgBoxParams* Highest = m_Queue.Num() ? m_Queue.Last() : nullptr;
    // Before the first of equal or higher priority: the oldest of the
    // highest priority stays last, and shown.
    INT Index = 0;
    // With priorities 1, 3, 3 queued, a new 3 goes to index 1, before both others, and waits for
    // them; a new 4 goes to index 3, the end, and is shown at once.
    while (Index < m_Queue.Num() && m_Queue(Index)->Priority < Priority)
        Index++;
    m_Queue.InsertItem(Box, Index);

    if (m_bDisplayed)
    {
        // A box of equal or lower priority only waits; ShowLast brings it up when those after it
        // have gone.
        if (!Highest || Highest->Priority >= Priority)
            return;
        // The page comes down before ConfigureMsgBox runs, because the exit handler uses
        // m_strSavedHints, which ConfigureMsgBox overwrites.
        PopBothStacks(); // the shown box leaves the screen; it stays queued
    }
    ConfigureMsgBox(Box);
    m_bDisplayed = true;
    // Input is exclusive for every box; the caller's flag decides only whether the pages below
    // stay drawn.
    PushPopupPage(m_pInteraction, m_pPage, bExclusive != 0, true);
}

void KvZolvaMessageBoxManager::ConfigureMsgBox(const STMsgBoxParams* Box)
{
    if (m_pInteraction)
        m_strSavedHints = m_pInteraction->NavigationFormat;
    // The bits are tested from the lowest up, so Buttons 6 (2 + 4) gives the single OK button and
    // not the pair.
    if (Box->Buttons & MSGBOX_NoButton)
    {
        ShowButton(m_pCancel, false);
        ShowButton(m_pOK, false);
        ShowButton(m_pOKAlone, false);
        m_strNavigationHints = FString();
    }
    else if (Box->Buttons & MSGBOX_Accept)
    {
        ShowButton(m_pCancel, false);
        ShowButton(m_pOK, false);
        ShowButton(m_pOKAlone, true);
        SetDefaultLabel(m_pOKAlone, Box->AcceptLabel);
        MoveFocus(m_pPage, m_pOKAlone);
        m_strNavigationHints = FString("A,MsgBox_A");
    }
    else if (Box->Buttons & MSGBOX_AcceptCancel)
    {
        ShowButton(m_pOKAlone, false);
        ShowButton(m_pCancel, true);
        SetDefaultLabel(m_pCancel, Box->CancelLabel);
        ShowButton(m_pOK, true);
        SetDefaultLabel(m_pOK, Box->AcceptLabel);
        // Focus starts on Cancel, so a hasty press on a two-button box does not accept it.
        MoveFocus(m_pPage, m_pCancel);
        m_strNavigationHints = FString("B,MsgBox_B,A,MsgBox_A");
    }
    // Without any of the three, buttons, focus and hints stay as the
    // previous box left them.
    if (Box->Id == PadRemovedId)
        m_strNavigationHints = FString();
    m_pTitle->m_strText = *Box->Title;
    m_pMessage->m_strText = *Box->Text;
}

void KvZolvaMessageBoxManager::PopPage()
{
    PopBothStacks();
}

// Shows the last queued box after the previous one has left the stacks. With the flag set, only a
// positive bExclusive hides the pages below; without it any non-zero value does, so -1 differs
// between the two.
void KvZolvaMessageBoxManager::ShowLast(bool bExclusiveByFlag)
{
    if (!m_Queue.Num())
        return;
    STMsgBoxParams* Next = m_Queue.Last();
    ConfigureMsgBox(Next);
    m_bDisplayed = true;
    PushPopupPage(m_pInteraction, m_pPage, bExclusiveByFlag ? Next->bExclusive > 0 : Next->bExclusive != 0, true);
}

void KvZolvaMessageBoxManager::Answer(bool bAccept)
{
    // The box leaves the screen and the queue before its handler runs, so the handler may clear
    // the queue without freeing this record; it is deleted here once the call is over.
    STMsgBoxParams* Box = m_Queue.Last();
    PopPage();
    m_Queue.Remove(m_Queue.Num() - 1);
    // m_bDisplayed is still set during the call. When no other box is queued, one requested by the
    // handler is therefore only queued, and ShowLast at the end puts it on screen.
    if (Box->Handler)
    {
        if (bAccept)
            Box->Handler->MsgBoxAccept(Box->Id);
        else
            Box->Handler->MsgBoxCancel(Box->Id);
    }
    m_bDisplayed = false;
    delete Box;
    ShowLast(true);
}

void KvZolvaMessageBoxManager::MsgBoxAccept()
{
    if (!m_Queue.Num())
        return;
    const STMsgBoxParams* Box = m_Queue.Last();
    // Boxes without buttons, or taking raw keys, are ended by code through CloseMsgBox or
    // ClosePendingMsgBoxes, not by this answer.
    if ((Box->Buttons & MSGBOX_NoButton) || Box->bKeyInput)
        return;
    Answer(true);
}

void KvZolvaMessageBoxManager::MsgBoxCancel()
{
    if (!m_Queue.Num())
        return;
    // A box with only OK cannot be cancelled.
    const STMsgBoxParams* Box = m_Queue.Last();
    if ((Box->Buttons & MSGBOX_NoButton) || !(Box->Buttons & MSGBOX_AcceptCancel) || Box->bKeyInput)
        return;
    Answer(false);
}

void KvZolvaMessageBoxManager::CloseMsgBox(int Id)
{
    INT Index = 0;
    // The search runs from the lowest priority up. With ids 7, 9, 7 queued, closing 7 removes the
    // waiting one at index 0 and the shown box stays.
    while (Index < m_Queue.Num() && m_Queue(Index)->Id != Id)
        Index++;
    if (Index == m_Queue.Num())
        return;
    STMsgBoxParams* Box = m_Queue(Index);
    if (Index != m_Queue.Num() - 1)
    {
        m_Queue.Remove(Index);
        delete Box;
        return;
    }
    if (!m_bDisplayed)
        return;
    m_bDisplayed = false;
    MNU_CPage* Top = g_pDisplayPageStack ? g_pDisplayPageStack->Peek(false) : nullptr;
    // Pop takes whatever page is on top, so it is called only when that is the box page; otherwise
    // a page opened over the box would be lost.
    if (Top && appStricmp(Top->m_szName, MsgBoxPageName) == 0)
        PopBothStacks();
    // The record must be gone before ShowLast, which shows whatever is last in the queue.
    m_Queue.Remove(Index);
    delete Box;
    ShowLast(false);
}

void KvZolvaMessageBoxManager::ClosePendingMsgBoxes()
{
    // No handler is told, and the stacks are not touched.
    for (STMsgBoxParams* Box : m_Queue)
        delete Box;
    m_Queue.Empty();
    m_bDisplayed = false;
}

int KvZolvaMessageBoxManager::GetCurrentMsgBox() const
{
    // The flag is tested too, so a queued box that is not on screen gives -1.
    return m_bDisplayed && m_Queue.Num() ? m_Queue.Last()->Id : -1;
}

bool KvZolvaMessageBoxManager::IsMsgBoxDisplayed(int Id) const
{
    for (const STMsgBoxParams* Box : m_Queue)
        if (Box->Id == Id)
            return true;
    return false;
}

const KvZolvaMessageBoxManager::STMsgBoxParams* KvZolvaMessageBoxManager::CurrentMsgBox() const
{
    // The record stays owned by the queue: the pointer is good only until the box is answered,
    // closed or cleared.
    return m_bDisplayed && m_Queue.Num() ? m_Queue.Last() : nullptr;
}
