/*
 * Shows the running game's session options in the lobby as a list to look at, not to edit. Display
 * builds a new option set for the current game type, loads it from the replicated values and fills
 * the list; Update then reads those values again at intervals. Both work on m_pOptions and
 * m_pList, so Update has nothing to load until Display has made a set.
 */
#include "menu/screens/LobbyUIServerInfoManager.h"

#include <cstring>

#include "game/campaign/UKvGameManager.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"

bool KvZolvaServerInfoEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    if (std::strcmp(Focusable.m_szName, "LST_Options") == 0 && g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    return false;
}

void CLobbyUIServerInfoManager::InitializePages(MNU_CEventHandler* LobbyHandler)
{
    InitializeSection("P_ServerInfo", new KvZolvaServerInfoEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage),
                      LobbyHandler);
    // Read-only: no row is drawn as selected.
    if (m_pList)
        m_pList->m_nFlags &= (BYTE) ~(MNU_CList::FLAG_Highlight | MNU_CList::FLAG_HighlightUnfocused);
}

void CLobbyUIServerInfoManager::Display(INT bShow, INT)
{
    if (!bShow)
    {
        HideSection("P_ServerInfo");
        return;
    }
    delete m_pOptions;
    m_pOptions = CreateMatch_NewOptionSet(GGameManager ? GGameManager->GetCurrentGameType() : 12);
    if (m_pList)
        m_pList->RemoveAllItems();
    if (m_pOptions)
    {
        // The values are loaded before the rows are made, so the list starts out with the
        // replicated state.
        m_pOptions->LoadOptionsFromRep();
        m_pOptions->FillOptionsList(m_pList);
    }
    CSessionOptionManager::RefreshOptionsList(m_pList);
    ShowSection("B,ServerInfo_B");
}

void CLobbyUIServerInfoManager::Update(FLOAT DeltaTime, INT bForce)
{
    m_fRefreshTimer += DeltaTime;
    // With frames of 0.25 s the fourth brings the timer to exactly 1.0 and still returns; the
    // fifth, at 1.25, refreshes. A forced call restarts the interval too.
    if (m_fRefreshTimer <= 1.0f && !bForce)
        return;
    if (m_pOptions)
        m_pOptions->LoadOptionsFromRep();
    CSessionOptionManager::RefreshOptionsList(m_pList);
    m_fRefreshTimer = 0.0f;
}
