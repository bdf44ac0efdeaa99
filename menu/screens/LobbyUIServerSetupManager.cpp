#include "menu/screens/LobbyUIServerSetupManager.h"

#include <cstring>

#include "game/campaign/UKvGameManager.h"
#include "menu/XnKvMenuScreens.h"
#include "menu/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"

using Lookup = CMenuScreenLookup;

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

CLobbyUIServerSetupManager::CLobbyUIServerSetupManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                       MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

CLobbyUIServerSetupManager::~CLobbyUIServerSetupManager()
{
    delete m_pOptions;
}

void CLobbyUIServerSetupManager::InitializePages(MNU_CEventHandler* LobbyHandler)
{
    m_pPage = Lookup::FindPage(m_pPackage, "P_ServerSetup");
    m_pList = Lookup::FindList(m_pPage, "LST_Options");
    KvZolvaServerSetupEventHandler* Handler =
        new KvZolvaServerSetupEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage);
    m_pLobbyHandler = LobbyHandler;
    if (m_pPage)
    {
        MNU_CUtil::SelectDefaultElement(m_pPage);
        if (LobbyHandler)
            m_pPage->PushEventHandler(LobbyHandler);
    }
    Lookup::PushEventHandler(m_pPage, Handler);
    if (m_pList)
    {
        m_pList->UseAsColumn("L_OptionName");
        m_pList->UseAsColumn("L_OptionValue");
    }
    Lookup::Label(m_pPage, "B_Accept", "LobbyServerSetup", "B_Accept", "KvInGameMP");
}

void CLobbyUIServerSetupManager::Display(INT bShow, INT Create)
{
    if (!bShow)
    {
        if (Lookup::IsTop(m_pDisplayStack, "P_ServerSetup"))
        {
            m_pDisplayStack->Pop(false);
            if (m_pInputStack)
                m_pInputStack->Pop(false);
        }
        return;
    }
    if (Create)
    {
        if (m_pList)
            m_pList->RemoveAllItems();
        delete m_pOptions;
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
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->SetNavigationBar(FString("A,ServerSetup_A,B,ServerSetup_B"));
    if (m_pInteraction && m_pPage)
    {
        m_pInteraction->PushPageForDisplay(m_pPage, 0);
        m_pInteraction->PushPageForInput(m_pPage, 1);
    }
}

void CLobbyUIServerSetupManager::AcceptOptions()
{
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
