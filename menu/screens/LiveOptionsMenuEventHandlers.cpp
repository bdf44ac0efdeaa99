/*
 * Passes list clicks and escape on to the live options object inside g_pOptionsManager; without
 * that global both do nothing, and clicks on elements other than LST_BodyPart are ignored.
 */
#include "menu/screens/LiveOptionsMenuEventHandlers.h"

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/OptionsMenuManager.h"

bool KvZolvaLiveOptionsSelectPartEventHandler::OnClick(MNU_CFocusable& Element)
{
    if (g_pOptionsManager && appStrcmp(Element.m_szName, "LST_BodyPart") == 0)
        g_pOptionsManager->m_LiveOptions.SelectAppearance();
    return false;
}

bool KvZolvaLiveOptionsSelectPartEventHandler::OnEscape(MNU_CFocusable&)
{
    if (g_pOptionsManager)
        g_pOptionsManager->m_LiveOptions.DisplayAppearanceOption(0);
    return false;
}
