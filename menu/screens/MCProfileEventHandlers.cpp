/*
 * Forwards a pick, the back key and key code 2 from the card's profile list to the profile menu
 * manager, returning false each time.
 */
#include "menu/screens/MCProfileEventHandlers.h"

#include "menu/screens/MCProfileMenuManager.h"

bool MCProfileListEventHandler::OnClick(MNU_CFocusable&)
{
    m_pManager->ProfileListBoxAccept();
    return false;
}

bool MCProfileListEventHandler::OnEscape(MNU_CFocusable&)
{
    m_pManager->ProfileListBoxBack();
    return false;
}

bool MCProfileListEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    if ((INT)Key == 2)
        m_pManager->ProfileListBoxCreate();
    return false;
}
