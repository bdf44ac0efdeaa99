#include "menu/screens/LobbyUIServerInfoManager.h"

#include <cstring>

#include "game/campaign/UKvGameManager.h"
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

namespace
{
// The two columns of the options lists, the row made display-only.
void SetUpOptionColumns(MNU_CList* List)
{
    if (!List)
        return;
    List->UseAsColumn("L_OptionName");
    List->UseAsColumn("L_OptionValue");
}
} // namespace

bool KvZolvaServerInfoEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    if (std::strcmp(Focusable.m_szName, "LST_Options") == 0 && g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    return false;
}

CLobbyUIServerInfoManager::CLobbyUIServerInfoManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                     MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

CLobbyUIServerInfoManager::~CLobbyUIServerInfoManager()
{
    delete m_pOptions;
}

void CLobbyUIServerInfoManager::InitializePages(MNU_CEventHandler* LobbyHandler)
{
    m_pPage = Lookup::FindPage(m_pPackage, "P_ServerInfo");
    m_pList = Lookup::FindList(m_pPage, "LST_Options");
    KvZolvaServerInfoEventHandler* Handler =
        new KvZolvaServerInfoEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage);
    m_pLobbyHandler = LobbyHandler;
    if (m_pPage)
    {
        MNU_CUtil::SelectDefaultElement(m_pPage);
        if (LobbyHandler)
            m_pPage->PushEventHandler(LobbyHandler);
    }
    Lookup::PushEventHandler(m_pPage, Handler);
    SetUpOptionColumns(m_pList);
    // Read-only: no row is drawn as selected.
    if (m_pList)
        m_pList->m_nFlags &= (BYTE) ~(MNU_CList::FLAG_Highlight | MNU_CList::FLAG_HighlightUnfocused);
}

void CLobbyUIServerInfoManager::Display(INT bShow, INT)
{
    if (!bShow)
    {
        if (Lookup::IsTop(m_pDisplayStack, "P_ServerInfo"))
        {
            m_pDisplayStack->Pop(false);
            if (m_pInputStack)
                m_pInputStack->Pop(false);
        }
        return;
    }
    delete m_pOptions;
    m_pOptions = CreateMatch_NewOptionSet(GGameManager ? GGameManager->GetCurrentGameType() : 12);
    if (m_pList)
        m_pList->RemoveAllItems();
    if (m_pOptions)
    {
        m_pOptions->LoadOptionsFromRep();
        m_pOptions->FillOptionsList(m_pList);
    }
    CSessionOptionManager::RefreshOptionsList(m_pList);
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->SetNavigationBar(FString("B,ServerInfo_B"));
    if (m_pInteraction && m_pPage)
    {
        m_pInteraction->PushPageForDisplay(m_pPage, 0);
        m_pInteraction->PushPageForInput(m_pPage, 1);
    }
}

void CLobbyUIServerInfoManager::Update(FLOAT DeltaTime, INT bForce)
{
    m_fRefreshTimer += DeltaTime;
    if (m_fRefreshTimer <= 1.0f && !bForce)
        return;
    if (m_pOptions)
        m_pOptions->LoadOptionsFromRep();
    CSessionOptionManager::RefreshOptionsList(m_pList);
    m_fRefreshTimer = 0.0f;
}
