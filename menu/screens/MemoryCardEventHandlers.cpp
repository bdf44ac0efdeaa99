#include "menu/screens/MemoryCardEventHandlers.h"

#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/MemoryCardMenuManager.h"

bool MemoryCardEventHandler::OnClick(MNU_CFocusable& Element)
{
    // The shared page may show a message box of the box manager instead (a
    // pulled pad, an empty name): its buttons are that box's. The card's
    // state, which a finished or unshown flow leaves behind, must not answer
    // them (back to the list would close the page under the box).
    if (g_pMsgBoxManager && g_pMsgBoxManager->GetCurrentMsgBox() != -1)
        return false;
    return g_pMemoryCardMenuManager && g_pMemoryCardMenuManager->ButtonClicked(Element.m_szName);
}
