/*
 * Drives one tick of an active memory-card flow; with no manager or no active flow it does
 * nothing.
 */
#include "menu/screens/MemoryCardPageHandlers.h"

#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "platform/UPSX2McManager.h"

bool MemoryCardPageHandler::OnTick(MNU_CPage&, FLOAT)
{
    MemoryCardManager* Mc = MemoryCardManager::mMemoryCardManager;
    if (!Mc || !Mc->active)
        return true;
    if (gMcManager)
    {
        gMcManager->WaitStatus(0);
        gMcManager->CheckStatus();
    }
    // Read once, after the poll, so Update and Operating both work on the same state.
    const INT State = Mc->state;
    if (g_pMemoryCardMenuManager)
    {
        g_pMemoryCardMenuManager->Update(State);
        g_pMemoryCardMenuManager->Operating(State);
    }
    return true;
}
