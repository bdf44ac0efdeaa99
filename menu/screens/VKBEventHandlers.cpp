/*
 * Passes the keyboard page's input to VirtualKeyBoardManager and keeps the viewport's keyboard
 * flag in step with the page's enter, exit and overlap events.
 */
#include "menu/screens/VKBEventHandlers.h"

#include "engine/XnViewport.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/screens/VirtualKeyBoardManager.h"

namespace
{
// The fixed false lets the page hooks return this call directly; without a viewport nothing is
// set.
bool SetVkbViewportFlag(INT On)
{
    if (UViewport* Viewport = MNU_OstralViewport())
        Viewport->bVirtualKeyboard = On;
    return false;
}
} // namespace

bool KvZolvaVKBInputHandler::OnClick(MNU_CFocusable&)
{
    m_pManager->ButtonClicked(VKB_Accept);
    return true;
}

bool KvZolvaVKBInputHandler::OnEscape(MNU_CFocusable&)
{
    m_pManager->UserCancels();
    return false;
}

bool KvZolvaVKBInputHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    // A key with a case is consumed by returning true; other keys stay free for further handlers.
    switch ((INT)Key)
    {
    case 3: m_pManager->ButtonClicked(VKB_Delete); return true;
    case 11: m_pManager->ButtonClicked(VKB_NextPage); return true;
    case 10: m_pManager->ButtonClicked(VKB_PreviousPage); return true;
    case 14: m_pManager->ButtonClicked(VKB_StickMoved); return true;
    default: return false;
    }
}

bool KvZolvaVKBPageHandler::OnEnter(MNU_CPage&)
{
    return SetVkbViewportFlag(1);
}
// Being covered cleared the flag, so uncovering has to set it again.
bool KvZolvaVKBPageHandler::OnUnOverlapped(MNU_CPage&, MNU_CPage&)
{
    return SetVkbViewportFlag(1);
}
bool KvZolvaVKBPageHandler::OnExit(MNU_CPage&)
{
    return SetVkbViewportFlag(0);
}
bool KvZolvaVKBPageHandler::OnOverlapped(MNU_CPage&, MNU_CPage&)
{
    return SetVkbViewportFlag(0);
}
