/*
 * Finds the set-up anew on each call; the base stores no pointer.
 */
#include "menu/screens/UCZolvaManager.h"

#include "menu/screens/CustomMenuManager.h"

SplitScreenMenuManager* UCZolvaEventHandler::Manager()
{
    return g_pCustomMenuManager ? g_pCustomMenuManager->m_pSplitScreenManager : nullptr;
}
