/*
 * Turns focus, click and escape events on the special features' two pages into calls on the
 * manager passed to the handler's constructor, telling the buttons apart by their exact names.
 * Each method returns false, whatever the manager did.
 */
#include "menu/screens/SpecialFeatureEventHandlers.h"

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/SpecialFeatureMenuManager.h"

bool SpecialFeatureEventHandler::OnClick(MNU_CFocusable& Element)
{
    if (appStrcmp(Element.m_szName, "B_previews") == 0)
        m_pManager->DisplaySection(SF_Previews);
    else if (appStrcmp(Element.m_szName, "B_cinematics") == 0)
        m_pManager->DisplaySection(SF_Movies);
    return false;
}

bool SpecialFeatureEventHandler::OnEscape(MNU_CFocusable&)
{
    m_pManager->Exit();
    return false;
}

bool SpecialFeatureListBoxHandler::OnSetFocus(MNU_CFocusable&)
{
    m_pManager->ListBoxFocusChange();
    return false;
}

bool SpecialFeatureListBoxHandler::OnClick(MNU_CFocusable&)
{
    m_pManager->ListBoxAccept();
    return false;
}

bool SpecialFeatureListBoxHandler::OnEscape(MNU_CFocusable&)
{
    m_pManager->ListBoxCancel();
    return false;
}
