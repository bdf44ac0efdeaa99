/*
 * Finds the lobby page, gives it a handler and puts it on screen. InitializePages has to succeed
 * before DisplayLobby does anything; from then on the handler's tick passes frame time to the
 * global flow manager while the page is visible.
 */
#include "menu/XnLobbyUIFlowManager.h"

#include <cstring>

#include "menu/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"

CLobbyUIFlowManager* g_pLobbyUIFlowManager = nullptr;

void CLobbyUIFlowManager::InitializePages()
{
    if (!m_pLobbyPage)
        m_pLobbyPage = CMenuScreenLookup::FindPage(m_pPackage, "P_MultiplayerLobby");
    // Tested apart from the lookup, so a page already set still gets its handler, and repeated
    // calls never push a second one.
    if (m_pLobbyPage && !m_bPageHandlerPushed)
    {
        CMenuScreenLookup::PushPageHandler(
            m_pLobbyPage, new KvZolvaLobbyPageHandler(m_pDisplayStack, m_pInputStack, m_pPackage));
        m_bPageHandlerPushed = true;
    }
}

void CLobbyUIFlowManager::DisplayLobby(INT bShow)
{
    // Zero does not hide the lobby; it simply leaves the stacks unchanged.
    if (!bShow || !m_pLobbyPage || !m_pInteraction)
        return;
    MNU_CUtil::SelectDefaultElement(m_pLobbyPage);
    m_pInteraction->PushPageForDisplay(m_pLobbyPage, 1);
    m_pInteraction->PushPageForInput(m_pLobbyPage, 1);
}

bool KvZolvaLobbyPageHandler::OnTick(MNU_CPage& Page, FLOAT DeltaTime)
{
    // The name is compared exactly: the lobby's own page only.
    if (std::strcmp(Page.m_szName, "P_MultiplayerLobby") == 0 && Page.m_bVisible && g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->Update(DeltaTime);
    return true;
}
