/*
 * Runs the on-screen keyboard from opening to the client's callback. Initialize attaches the
 * handlers and loads the characters, Display opens the page for one client, and the handlers then
 * report through ButtonClicked and UserCancels. Pointing and typing meet in the page's animation:
 * AnalogInputChanged sets its time from the stick, and AcceptSelection reads the current frame
 * back as the key number. Display empties the text and sets the length limit that SetText cuts to,
 * so a preset text must be set after Display.
 */
#include "menu/screens/VirtualKeyBoardManager.h"

#include <cmath>

#include "core/XnLocalize.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Element.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/VKBEventHandlers.h"

VirtualKeyBoardManager* g_pVKBManager = nullptr;

namespace
{
constexpr const char* VkbPageName = "P_VirtualKeyBoard";

// The optional texts Section/Base, Section/Base1, Base2, ... up to the first
// empty one after Base (an empty Base itself is skipped).
template <typename Fn> void ReadNumberedKeys(const char* Section, const char* Base, Fn&& Each)
{
    if (const char* First = Localize(Section, Base, "VirtualKeyBoard", nullptr, 1); First[0])
        Each(FString(First));
    // The first missing number ends the list: with Base1 and Base3 but no Base2, Base3 is never
    // read.
    for (INT i = 1;; i++)
    {
        char Key[64];
        appSnprintf(Key, sizeof(Key), "%s%i", Base, i);
        const char* Text = Localize(Section, Key, "VirtualKeyBoard", nullptr, 1);
        if (!Text[0])
            break;
        Each(FString(Text));
    }
}
} // namespace

VirtualKeyBoardManager::VirtualKeyBoardManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                               UKvZolvaInteraction* Interaction, MNU_CPackage* Package)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
    // No package in its slot: the loader reported it already.
    m_pPage = Package ? CMenuScreenLookup::FindPage(Package, VkbPageName) : nullptr;
    // Without a page the element pointers keep their null defaults, which is why the other methods
    // test them before use.
    if (!m_pPage)
        return;
    // The labels count from 1 and the array from 0: L_1 goes to m_pKeys[0], L_26 to m_pKeys[25].
    for (INT k = 1; k <= KEY_COUNT; k++)
    {
        char Name[16];
        appSnprintf(Name, sizeof(Name), "L_%i", k);
        m_pKeys[k - 1] = CMenuScreenLookup::FindText(m_pPage, Name);
    }
    m_pTitle = CMenuScreenLookup::FindText(m_pPage, "L_Title");
    m_pEntry = CMenuScreenLookup::FindText(m_pPage, "L_Text");
    m_pAccept = CMenuScreenLookup::FindElement(m_pPage, "L_Accept");
}

void VirtualKeyBoardManager::Initialize()
{
    if (m_pPage)
    {
        MNU_CUtil::SelectDefaultElement(m_pPage);
        CMenuScreenLookup::PushPageHandler(m_pPage, new KvZolvaVKBPageHandler(this));
        CMenuScreenLookup::PushEventHandler(m_pPage, new KvZolvaVKBInputHandler(m_pDisplayStack, m_pInputStack, this));
        CMenuScreenLookup::PushPageHandler(
            m_pPage, new KvNavigationPageHandler(m_pInteraction, FString("A,VKB_A,B,VKB_B,Y,VKB_Y"), m_pPage));
        CMenuScreenLookup::Label(m_pPage, "L_Accept", "PregameMenus");
    }
    // Runs even without a page, since the characters and page names do not depend on one and
    // PopulateVKB skips null keys.
    InitializeCharPages();
    if (m_pPage && m_pInteraction)
        m_pInteraction->SetBgVid(m_pPage, "PH_Vid", FString("P_Menus\\BG_multiplayer.bik"), nullptr);
}

void VirtualKeyBoardManager::InitializeCharPages()
{
    // The characters and, below, the page names are emptied first, so a repeated call does not
    // append them a second time.
    m_strCharacters = FString();
    ReadNumberedKeys("VKB", "VKBChars", [this](const FString& Text) { m_strCharacters += Text; });
    m_PageNames.Empty();
    ReadNumberedKeys("VKBPAGES", "VKBPAGE", [this](const FString& Text) { m_PageNames.AddItem(Text); });
    m_nCurrentPage = 0;
    // Whole pages only, as the division drops the rest: 60 characters give 2 pages, and the last 8
    // are not reachable.
    m_nPageCount = m_strCharacters.Len() / KEY_COUNT;
    PopulateVKB();
}

void VirtualKeyBoardManager::PopulateVKB()
{
    for (INT k = 0; k < KEY_COUNT; k++)
    {
        if (!m_pKeys[k])
            continue;
        // The pages lie end to end in one string: on page 1 the third key, k = 2, shows character
        // 28.
        const INT At = m_nCurrentPage * KEY_COUNT + k;
        if (m_nPageCount > 0 && At < m_strCharacters.Len())
            m_pKeys[k]->m_strText = std::string(1, (*m_strCharacters)[At]);
        else
            m_pKeys[k]->m_strText.clear();
    }
    SetPageSwitchLabels();
}

FString VirtualKeyBoardManager::PageName(INT Page) const
{
    if (Page >= 0 && Page < m_PageNames.Num() && m_PageNames(Page).Len())
        return m_PageNames(Page);
    return FString(Localize(VkbPageName, "STRNOTFOUND", "PregameMenus"));
}

void VirtualKeyBoardManager::SetPageSwitchLabels()
{
    if (!m_pPage)
        return;
    // At least 1, so that the remainder below never divides by zero; both labels then name page 0.
    const INT Count = m_nPageCount > 0 ? m_nPageCount : 1;
    // Wraps the same way as ButtonClicked, so each label names the page its button will open. With
    // 3 pages, page 0 has 2 before it and page 2 has 0 after it.
    const INT Previous = m_nCurrentPage == 0 ? Count - 1 : m_nCurrentPage - 1;
    const INT Next = (m_nCurrentPage + 1) % Count;
    CMenuScreenLookup::SetText(m_pPage, "L_TriggerLeft", *PageName(Previous));
    CMenuScreenLookup::SetText(m_pPage, "L_TriggerRight", *PageName(Next));
}

// The entry line holds its own copy of the text, so whatever changes m_strText must call this
// afterwards.
void VirtualKeyBoardManager::ShowText()
{
    if (m_pEntry)
        m_pEntry->m_strText = *m_strText;
}

void VirtualKeyBoardManager::Display(const FString& Title, KvZolvaVKBResultHandler* Handler, int bCancelCloses,
                                     int MaxLength)
{
    m_pResultHandler = Handler;
    m_bCancelCloses = bCancelCloses;
    m_nMaxLength = MaxLength;
    if (m_pTitle)
        m_pTitle->m_strText = *Title;
    if (m_pInteraction && m_pPage)
    {
        m_pInteraction->PushPageForDisplay(m_pPage, 1);
        m_pInteraction->PushPageForInput(m_pPage, 1);
    }
    // The frame has to stay where AnalogInputChanged puts it, because AcceptSelection takes it for
    // the pointed key.
    if (m_pPage)
        m_pPage->m_bPlaying = 0;
    m_strText = FString();
    ShowText();
    m_bTypingStarted = 0;
    m_nCurrentPage = 0;
    PopulateVKB();
}

void VirtualKeyBoardManager::SetText(const FString& Text)
{
    // A limit of zero or less leaves the text empty. m_bTypingStarted is not touched, so after
    // Display the preset still counts as untyped.
    m_strText = Text.Left(m_nMaxLength > 0 ? m_nMaxLength : 0);
    ShowText();
}

void VirtualKeyBoardManager::ButtonClicked(EKEYBOARDButtonID Id)
{
    switch (Id)
    {
    case VKB_StickMoved:
        AnalogInputChanged();
        break;
    case VKB_Accept:
        AcceptSelection();
        break;
    case VKB_Delete:
        // Deleting counts as editing, so the next key appends instead of replacing the preset.
        // From "Bob", deleting and typing "x" gives "Box"; typing "x" at once gives just "x".
        m_bTypingStarted = 1;
        if (m_strText.Len())
            m_strText = m_strText.Left(m_strText.Len() - 1);
        ShowText();
        if (m_pInteraction)
            m_pInteraction->PlayMenuSound(m_pInteraction->BackSound);
        break;
    case VKB_NextPage:
    case VKB_PreviousPage:
        // Without a full page there is nothing to switch to.
        if (m_nPageCount <= 0)
            break;
        if (Id == VKB_NextPage)
            m_nCurrentPage = (m_nCurrentPage + 1) % m_nPageCount;
        else
            m_nCurrentPage = m_nCurrentPage == 0 ? m_nPageCount - 1 : m_nCurrentPage - 1;
        if (m_pInteraction)
            m_pInteraction->PlayMenuSound(m_pInteraction->FocusSound);
        PopulateVKB();
        break;
    }
}

void VirtualKeyBoardManager::AnalogInputChanged()
{
    if (!m_pPage || !m_pInteraction)
        return;
    const FLOAT Angle = m_pInteraction->LastAnalogValue;
    FLOAT Time = 0.0f;
    if (Angle < 0.0f)
    {
        if (m_pAccept)
            m_pAccept->m_bVisible = 1;
        // Forgets the last key, so pointing at the same one again after a rest plays the focus
        // sound again.
        m_nPointedKey = -1;
    }
    else
    {
        // Each key covers 360 / 26, about 13.8 degrees, and rounding up makes the first one key 1:
        // an angle of 20 gives 1.44, so key 2.
        INT k = (INT)std::ceil((FLOAT)KEY_COUNT * Angle / 360.0f);
        // Keeps the frame within the keys even if the angle runs over: 370 would give 27 and is
        // cut to 26.
        k = k < 0 ? 0 : k > KEY_COUNT ? KEY_COUNT : k;
        // The start of frame k, scaled down by 1000: a frame duration of 50 and key 4 give 0.2.
        Time = (FLOAT)(m_pPage->m_nFrameDuration * k) / 1000.0f;
        if (m_pAccept)
            m_pAccept->m_bVisible = 0;
        // Small movements within one key stay silent; the sound plays only when the key changes.
        if (k != m_nPointedKey)
        {
            m_nPointedKey = k;
            m_pInteraction->PlayMenuSound(m_pInteraction->FocusSound);
        }
    }
    m_pPage->SetTime(Time, true);
}

// Undoes the two pushes made by Display, one on each stack.
void VirtualKeyBoardManager::PopBoth()
{
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(false);
    if (m_pInputStack)
        m_pInputStack->Pop(false);
}

void VirtualKeyBoardManager::AcceptSelection()
{
    if (!m_pPage)
        return;
    const INT Frame = m_pPage->GetCurrentFrame();
    // Frames 1 to 26 index m_pKeys below, so anything outside 0 to 26 must stop here.
    if (Frame < 0 || Frame > KEY_COUNT)
        return;
    if (Frame > 0)
    {
        if (m_strText.Len() >= m_nMaxLength || !m_pKeys[Frame - 1])
            return;
        const FString Character(m_pKeys[Frame - 1]->m_strText.c_str());
        // The first key replaces a text preset with SetText; later ones are added to it.
        if (!m_bTypingStarted)
        {
            m_bTypingStarted = 1;
            m_strText = Character;
        }
        else
            m_strText += Character;
        ShowText();
        return;
    }
    // Frame 0 accepts the text, but an empty one only brings up a message: the keyboard stays open
    // and the client stays registered.
    if (m_strText.Len() == 0)
    {
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->DisplayMsgBox(0, FString(Localize(VkbPageName, "VKBEMPTY_T", "PregameMenus")),
                                            FString(Localize(VkbPageName, "VKBEMPTY_M", "PregameMenus")),
                                            KvZolvaMessageBoxManager::MSGBOX_Accept, 0, nullptr, FString(),
                                            FString(), 0, 0);
        return;
    }
    // The pages are popped before the callback, so that a keyboard opened from inside it is not
    // the one closed.
    PopBoth();
    KvZolvaVKBResultHandler* Handler = m_pResultHandler;
    // A copy, because the callback may call Display, which empties m_strText while the client is
    // still reading its argument.
    const FString Text = m_strText;
    if (Handler)
        Handler->KeyBoardEntryAccepted(Text);
    // The client may have opened the keyboard again from its callback.
    if (m_pResultHandler == Handler)
        m_pResultHandler = nullptr;
}

void VirtualKeyBoardManager::UserCancels()
{
    // With the flag set the keyboard closes without calling the client. With it clear the client
    // is told instead, and the keyboard stays open and registered.
    if (m_bCancelCloses)
    {
        PopBoth();
        m_pResultHandler = nullptr;
    }
    else if (m_pResultHandler)
        m_pResultHandler->KeyBoardEntryCanceled();
}
