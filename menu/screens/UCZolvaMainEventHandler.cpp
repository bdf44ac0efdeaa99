/*
 * Turns clicks, focus changes and keys on the split-screen set-up pages into calls on the set-up's
 * SplitScreenMenuManager, which each hook fetches through Manager() and checks for null before
 * using it. The handler's m_iPlayer picks the page and the settings, so the same code serves both
 * columns. The settings page is the hub: its buttons lead out with SwitchPlayerPage, and the other
 * pages come back with ReturnToMainPage. The columns share m_iReadyCount, which confirming raises
 * and leaving the waiting page lowers; the mission launches when a confirmation brings it to
 * PLAYERS.
 */
#include "menu/screens/UCZolvaMainEventHandler.h"

#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/KvSplitScreenManager.h"

namespace
{
// Compares with appStrcmp, whose zero result means equal, so the literals in the hooks must match
// the element names in the menu package.
bool UCIsNamed(const MNU_CFocusable& Element, const char* Name)
{
    return appStrcmp(Element.m_szName, Name) == 0;
}

// The player's page of the set-up's array; null for another player.
MNU_CPage* UCPlayerPage(MNU_CPage* const* Pages, INT Player)
{
    // Players count from 1 and the array from 0: player 2 reads Pages[1]. The test comes first, so
    // no other number indexes the array.
    return Player == 1 || Player == 2 ? Pages[Player - 1] : nullptr;
}

// Shows or hides the page's named elements.
void UCShow(MNU_CPage* Page, std::initializer_list<const char*> Names, bool bShow)
{
    // A null page makes every lookup null, and a name the page lacks is skipped, so callers may
    // pass either.
    for (const char* Name : Names)
        if (MNU_CElement* Element = Page ? MNU_CUtil::FindElementInArea(Page, Name) : nullptr)
            Element->m_bVisible = bShow;
}

// The weapon slot of an item button; -1 for another element.
INT UCSlotOf(const MNU_CFocusable& Element)
{
    // The index found here is later cast to EWeapon_Slot and, plus one, names the arrows, so the
    // order of SlotButtons must agree with both.
    for (INT s = 0; s < SplitScreenMenuManager::SLOTS; s++)
        if (UCIsNamed(Element, SplitScreenMenuManager::SlotButtons[s]))
            return s;
    return -1;
}
} // namespace

/*-----------------------------------------------------------------------------
	The settings page.
-----------------------------------------------------------------------------*/

bool UCZolvaSplitMainEventHandler::OnClick(MNU_CFocusable& Element)
{
    SplitScreenMenuManager* Split = Manager();
    if (!Split)
        return false;
    if (UCIsNamed(Element, "B_appearance"))
        Split->SwitchPlayerPage(m_iPlayer, UCPlayerPage(Split->m_pAppearance, m_iPlayer));
    else if (UCIsNamed(Element, "B_equipment"))
        Split->SwitchPlayerPage(m_iPlayer, UCPlayerPage(Split->m_pEquipment, m_iPlayer));
    else if (UCIsNamed(Element, "B_option"))
        Split->SwitchPlayerPage(m_iPlayer, UCPlayerPage(Split->m_pOption, m_iPlayer));
    else if (UCIsNamed(Element, "B_ok"))
    {
        // The count rises before the test, so the player confirming now is included. With PLAYERS
        // at 2, going from 0 to 1 shows the waiting page, and going from 1 to 2 launches.
        Split->m_iReadyCount++;
        if (Split->m_iReadyCount < SplitScreenMenuManager::PLAYERS)
            Split->SwitchPlayerPage(m_iPlayer, UCPlayerPage(Split->m_pWaiting, m_iPlayer));
        else if (GGameManager)
            GGameManager->LaunchSplitScreenMision();
    }
    return false;
}

bool UCZolvaSplitMainEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // Only the first player leaves: both columns and the background go.
    if (Key != MNU_CWidget::KEY_Back || m_iPlayer != 1)
        return false;
    // Each stack is tested by itself, so a missing one does not keep the others from being popped.
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(true);
    if (m_pInputStack)
        m_pInputStack->Pop(true);
    if (g_pInputPageStack1)
        g_pInputPageStack1->Pop(true);
    return false;
}

/*-----------------------------------------------------------------------------
	The appearance page.
-----------------------------------------------------------------------------*/

bool UCZolvaSplitAppEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    SplitScreenMenuManager* Split = Manager();
    // Points at the stored index itself, so the step below changes the setting directly.
    INT* Face = SplitScreenMenuManager::FaceIndex(m_iPlayer);
    if (!Split || !Face)
        return false;
    if (Key == MNU_CWidget::KEY_Right || Key == MNU_CWidget::KEY_Left)
    {
        // The step is worked out in a copy and stored only when in range. The ends do not wrap:
        // Left at 0 gives -1 and Right at the last face gives FACES, and both leave the face as it
        // was.
        const INT Next = *Face + (Key == MNU_CWidget::KEY_Right ? 1 : -1);
        if (Next < 0 || Next >= SplitScreenMenuManager::FACES)
            return false;
        *Face = Next;
        // ShowFace is given only the player, so the new index has to be stored before this call.
        Split->ShowFace(m_iPlayer);
    }
    else if (Key == MNU_CWidget::KEY_Confirm || Key == MNU_CWidget::KEY_Back)
        Split->ReturnToMainPage(m_iPlayer);
    return false;
}

/*-----------------------------------------------------------------------------
	The equipment page.
-----------------------------------------------------------------------------*/

bool UCZolvaSplitGearEventHandler::OnSetFocus(MNU_CFocusable& Element)
{
    SplitScreenMenuManager* Split = Manager();
    MNU_CPage* Page = Split ? UCPlayerPage(Split->m_pEquipment, m_iPlayer) : nullptr;
    if (!Page)
        return false;
    // The hook is told only which element gains the focus, not which one had it, so all eight
    // arrows are hidden before the right pair is shown.
    UCShow(Page,
           {"B_arrows_left1", "B_arrows_left2", "B_arrows_left3", "B_arrows_left4", "B_arrows_right1", "B_arrows_right2",
            "B_arrows_right3", "B_arrows_right4"},
           false);
    // An element that is no item button gives -1 and leaves all arrows hidden. Slot 2 shows
    // B_arrows_left3 and B_arrows_right3; the formatted names are temporaries that live until
    // UCShow returns.
    const INT Slot = UCSlotOf(Element);
    if (Slot >= 0)
        UCShow(Page, {*FString::Printf("B_arrows_left%d", Slot + 1), *FString::Printf("B_arrows_right%d", Slot + 1)},
               true);
    return false;
}

bool UCZolvaSplitGearEventHandler::OnClick(MNU_CFocusable& Element)
{
    // The cast gives null for an element that cannot be checked, which is then left alone.
    if (MNU_CCheckable* Item = dynamic_cast<MNU_CCheckable*>(&Element))
        Item->SetChecked(false);
    return false;
}

bool UCZolvaSplitGearEventHandler::OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key)
{
    SplitScreenMenuManager* Split = Manager();
    if (!Split)
        return false;
    // Slot may be -1 here, so it is tested before the cast to EWeapon_Slot. Going back does not
    // depend on it and works from any element.
    const INT Slot = UCSlotOf(Element);
    if ((Key == MNU_CWidget::KEY_Right || Key == MNU_CWidget::KEY_Left) && Slot >= 0)
        Split->DelWithGearChange(m_iPlayer, (EWeapon_Slot)Slot, Key == MNU_CWidget::KEY_Right ? 1 : -1);
    else if (Key == MNU_CWidget::KEY_Confirm || Key == MNU_CWidget::KEY_Back)
        Split->ReturnToMainPage(m_iPlayer);
    return false;
}

/*-----------------------------------------------------------------------------
	The option page.
-----------------------------------------------------------------------------*/

bool UCZolvaSplitOptionEventHandler::OnSetFocus(MNU_CFocusable& Element)
{
    SplitScreenMenuManager* Split = Manager();
    MNU_CPage* Page = Split ? UCPlayerPage(Split->m_pOption, m_iPlayer) : nullptr;
    if (!Page)
        return false;
    // Same order as on the equipment page: hide both pairs, then show the focused row's. Pair 1
    // belongs to the X row, pair 2 to the Y row.
    UCShow(Page, {"B_arrows_left1", "B_arrows_left2", "B_arrows_right1", "B_arrows_right2"}, false);
    if (UCIsNamed(Element, "B_Xsenstivity"))
        UCShow(Page, {"B_arrows_left1", "B_arrows_right1"}, true);
    else if (UCIsNamed(Element, "B_Ysenstivity"))
        UCShow(Page, {"B_arrows_left2", "B_arrows_right2"}, true);
    return false;
}

bool UCZolvaSplitOptionEventHandler::OnClick(MNU_CFocusable& Element)
{
    SplitScreenMenuManager* Split = Manager();
    if (!Split || !GGameOptions)
        return false;
    if (UCIsNamed(Element, "B_invert") || UCIsNamed(Element, "B_vibration"))
    {
        const Split_OptionButton Row = UCIsNamed(Element, "B_invert") ? SPLITOPTION_Invert : SPLITOPTION_Vibration;
        // Each player has a separate flag for each row; a negative number means there is none to
        // toggle.
        const INT Flag = SplitScreenMenuManager::OptionFlag(m_iPlayer, Row);
        if (Flag < 0)
            return false;
        // The flag is changed first, because SetOptionButtonValue gets only the player and the
        // row, not the new value.
        GGameOptions->SetFlag(Flag, !GGameOptions->GetFlag(Flag));
        Split->SetOptionButtonValue(m_iPlayer, Row);
    }
    else if (UCIsNamed(Element, "B_controller"))
    {
        // The scheme is changed in place: 1 becomes 2, 2 becomes 3, and 3 or any value outside the
        // range becomes 1.
        INT* Scheme = SplitScreenMenuManager::ControllerScheme(m_iPlayer);
        if (!Scheme)
            return false;
        *Scheme = *Scheme == 1 ? 2 : *Scheme == 2 ? 3 : 1;
        Split->SetOptionButtonValue(m_iPlayer, SPLITOPTION_Scheme);
    }
    return false;
}

bool UCZolvaSplitOptionEventHandler::OnKeyDown(MNU_CFocusable& Element, MNU_CWidget::TKey Key)
{
    SplitScreenMenuManager* Split = Manager();
    if (!Split)
        return false;
    // Unlike on the appearance and equipment pages, Confirm does not leave from here; it fails the
    // key test below and changes nothing.
    if (Key == MNU_CWidget::KEY_Back)
    {
        Split->ReturnToMainPage(m_iPlayer);
        return false;
    }
    const bool bX = UCIsNamed(Element, "B_Xsenstivity"), bY = UCIsNamed(Element, "B_Ysenstivity");
    if ((Key != MNU_CWidget::KEY_Right && Key != MNU_CWidget::KEY_Left) || (!bX && !bY))
        return false;
    // bY also picks the axis: false gives the player's X level, true the Y level.
    BYTE* Level = SplitScreenMenuManager::Sensitivity(m_iPlayer, bY);
    if (!Level)
        return false;
    // The bound is tested before the step, so the byte cannot run past it. With bounds 1 and 10,
    // Right at 10 changes nothing, Left at 2 gives 1, and Left at 1 fails the test 1 >= 2.
    if (Key == MNU_CWidget::KEY_Right && *Level < SplitScreenMenuManager::SENSITIVITY_Max)
        (*Level)++;
    else if (Key == MNU_CWidget::KEY_Left && *Level >= SplitScreenMenuManager::SENSITIVITY_Min + 1)
        (*Level)--;
    // The row is written again even at a bound.
    Split->SetOptionButtonValue(m_iPlayer, bY ? SPLITOPTION_YSensitivity : SPLITOPTION_XSensitivity);
    return false;
}

/*-----------------------------------------------------------------------------
	The waiting page.
-----------------------------------------------------------------------------*/

bool UCZolvaSplitWaitEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    SplitScreenMenuManager* Split = Manager();
    if (!Split || Key != MNU_CWidget::KEY_Back)
        return false;
    // Undoes the increment made by B_ok. Without it this player would still count as ready, and
    // the next confirmation could launch the mission too early.
    Split->m_iReadyCount--;
    Split->ReturnToMainPage(m_iPlayer);
    return false;
}
