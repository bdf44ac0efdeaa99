/*
 * Keeps the requested message boxes in one array sorted by ascending priority, whose last entry is
 * the box shown. DisplayMsgBox inserts at the sorted place, CloseMsgBox removes by id, and the
 * queries read the same array, so whatever is last after a removal becomes the shown box.
 */
#include "menu/XnKvMessageBox.h"

#include "core/XnLocalize.h"

KvZolvaMessageBoxManager* g_pMsgBoxManager = nullptr;
KvOptionsPopupManager* g_pOptionsPopupManager = nullptr;

void KvZolvaMessageBoxManager::DisplayMsgBox(int Id, const FString& Title, const FString& Text, unsigned Style,
                                             unsigned Priority, KvZolvaMessageBoxHandler* Handler,
                                             const FString& AcceptLabel, const FString& CancelLabel, int bKeyInput,
                                             int bExclusive)
{
    STMsgBoxParams Box{Id,
                       Title,
                       Text,
                       Style,
                       Priority,
                       Handler,
                       AcceptLabel.Len() ? AcceptLabel : FString(Localize("MsgBox", "DefaultAccept", "System")),
                       CancelLabel.Len() ? CancelLabel : FString(Localize("MsgBox", "DefaultCancel", "System")),
                       bKeyInput,
                       bExclusive};
    // Before the first box of equal or higher priority: the shown one stays
    // shown unless the new one outranks it.
    INT Index = 0;
    // Stops at the first equal priority, so equals show in the order they were asked for: with 1,
    // 3, 3 queued, a new 3 goes to index 1 and waits below both, while a 4 goes to index 3 and
    // shows at once.
    while (Index < Queue.Num() && Queue(Index).Priority < Priority)
        Index++;
    Queue.InsertItem(Box, Index);
}

void KvZolvaMessageBoxManager::CloseMsgBox(int Id)
{
    // Runs from the end because Remove shifts later entries down; every box sharing the id goes.
    for (INT i = Queue.Num() - 1; i >= 0; i--)
        if (Queue(i).Id == Id)
            Queue.Remove(i);
}

UBOOL KvZolvaMessageBoxManager::IsMsgBoxDisplayed(int Id)
{
    for (const STMsgBoxParams& Box : Queue)
        if (Box.Id == Id)
            return 1;
    return 0;
}

int KvZolvaMessageBoxManager::GetCurrentMsgBox() const
{
    return Queue.Num() ? Queue.Last().Id : -1;
}

// The pointer is into the queue's own storage, so use it before the next DisplayMsgBox or
// CloseMsgBox.
const KvZolvaMessageBoxManager::STMsgBoxParams* KvZolvaMessageBoxManager::CurrentMsgBox() const
{
    return Queue.Num() ? &Queue.Last() : nullptr;
}
