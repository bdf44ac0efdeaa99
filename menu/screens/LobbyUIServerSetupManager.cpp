/*
 * Lets the session options be edited in the lobby and commits them on "B_Accept". Display with
 * Create loads a new option set and fills the list, a click on the list opens the choices of the
 * current row, and AcceptOptions writes the result out before the player list returns. Escape goes
 * back without that write. The click handler reaches the manager through g_pLobbyUIFlowManager and
 * does nothing while that is null.
 */
#include "menu/screens/LobbyUIServerSetupManager.h"

#include <cstring>

#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"

bool KvZolvaServerSetupEventHandler::OnClick(MNU_CFocusable& Focusable)
{
    CLobbyUIFlowManager* Lobby = g_pLobbyUIFlowManager;
    if (!Lobby)
        return false;
    if (std::strcmp(Focusable.m_szName, "LST_Options") == 0)
        CSessionOptionManager::SelectCurrentOption(Lobby->m_ServerSetupManager.m_pList);
    else if (std::strcmp(Focusable.m_szName, "B_Accept") == 0)
    {
        Lobby->m_ServerSetupManager.AcceptOptions();
        Lobby->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    }
    return false;
}

bool KvZolvaServerSetupEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    if ((std::strcmp(Focusable.m_szName, "LST_Options") == 0 || std::strcmp(Focusable.m_szName, "B_Accept") == 0) &&
        g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    return false;
}

void CLobbyUIServerSetupManager::InitializePages(MNU_CEventHandler* LobbyHandler)
{
    InitializeSection("P_ServerSetup", new KvZolvaServerSetupEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage),
                      LobbyHandler);
    CMenuScreenLookup::Label(m_pPage, "B_Accept", "LobbyServerSetup", "B_Accept", "KvInGameMP");
}

void CLobbyUIServerSetupManager::Display(INT bShow, INT Create)
{
    if (!bShow)
    {
        HideSection("P_ServerSetup");
        return;
    }
    // Without Create the option set and the rows of the last showing stay as they were, and only
    // the page is brought up again.
    if (Create)
    {
        if (m_pList)
            m_pList->RemoveAllItems();
        delete m_pOptions;
        // A dedicated server takes the type of the game it is running; otherwise, and also without
        // a game manager, the type comes from the last chosen session settings.
        const INT GameType = GGameManager && GGameManager->IsDedicatedServer() ? GGameManager->GetCurrentGameType()
                                                                               : g_sLastChosenSessionSettings.m_eGameType;
        m_pOptions = CreateMatch_NewOptionSet(GameType);
        if (m_pOptions)
        {
            m_pOptions->LoadOptions();
            m_pOptions->FillOptionsList(m_pList);
        }
        CSessionOptionManager::RefreshOptionsList(m_pList);
    }
    ShowSection("A,ServerSetup_A,B,ServerSetup_B");
}

void CLobbyUIServerSetupManager::AcceptOptions()
{
    // The edits are accepted first, so that the profile save and the two writes after it come when
    // the new values are in place. The profile is saved even when there is no option set.
    if (m_pOptions)
        m_pOptions->AcceptOptions();
    if (GGameManager)
        GGameManager->SaveCurrentProfile();
    if (m_pOptions)
    {
        m_pOptions->SaveOptions();
        m_pOptions->SaveOptionsToRep();
    }
}
