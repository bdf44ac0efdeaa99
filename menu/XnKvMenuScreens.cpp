/*
 * Defines two menu-context flags, both off at start, and the answers to the pad-removed box.
 * Accept, cancel and the key path each clear bIsPadErrMsgDisplayed, but only for that box's id.
 */
#include "menu/XnKvMenuScreens.h"

#include "core/XnLocalize.h"
#include "menu/framework/MNU_PageStack.h"

UBOOL GSystemLinkGame = 0;
UBOOL GBrowsingInLiveMenus = 0;

void CPadBoxAnswer::MsgBoxAccept(int Id)
{
    if (Id == KvZolvaMessageBoxManager::PadRemovedId)
        bIsPadErrMsgDisplayed = 0;
}

void CPadBoxAnswer::MsgBoxCancel(int Id)
{
    MsgBoxAccept(Id);
}

void CPadBoxAnswer::MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key)
{
    // The box takes raw keys: confirm, back or Start answers it.
    if (Id != KvZolvaMessageBoxManager::PadRemovedId ||
        (Key != MNU_CWidget::KEY_Confirm && Key != MNU_CWidget::KEY_Back && Key != (MNU_CWidget::TKey)8))
        return;
    bIsPadErrMsgDisplayed = 0;
    // The key path closes the box itself; accept and cancel leave the queue alone.
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->CloseMsgBox(Id);
}
