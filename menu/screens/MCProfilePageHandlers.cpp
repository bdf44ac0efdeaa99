/*
 * Passes each page tick to the manager's ShowProfileInfo and continues.
 */
#include "menu/screens/MCProfilePageHandlers.h"

#include "menu/screens/MCProfileMenuManager.h"

bool MCProfilePageHandler::OnTick(MNU_CPage&, FLOAT)
{
    m_pManager->ShowProfileInfo();
    return true;
}
