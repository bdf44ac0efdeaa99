#include "menu/screens/MemoryCardEventHandlers.h"

#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/MemoryCardMenuManager.h"

bool MemoryCardEventHandler::OnClick(MNU_CFocusable& Element)
{
    return g_pMemoryCardMenuManager && g_pMemoryCardMenuManager->ButtonClicked(Element.m_szName);
}
