/*
 * Opens system-link or online play from the menu. The system-link path builds a match list and a
 * create-match manager, keeps them in globals and shows the list; the online path pushes the main
 * page or leaves a request for after the sign-in. This entry owns both globals: a new system-link
 * visit replaces them and the destructor deletes them.
 */
#include "menu/screens/XLZolvaManager.h"

#include "game/XnKvGame.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Handler.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/CreateMatchManager.h"
#include "menu/screens/MatchListManager.h"
#include "menu/screens/MenuScreenLookup.h"

XLZolvaManager* g_pXLZolvaManager = nullptr;
CMatchListManager* g_pMatchListManager = nullptr;
CCreateMatchManager* g_pCreateMatchManager = nullptr;

XLZolvaManager::XLZolvaManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                               UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

XLZolvaManager::~XLZolvaManager()
{
    // Looping by reference lets the null reach the array itself; deleting an entry that was never
    // filled does nothing.
    for (MNU_CHandler*& Handler : m_apHandlers)
    {
        delete Handler;
        Handler = nullptr;
    }
    for (MNU_CHandler*& Handler : m_apMoreHandlers)
    {
        delete Handler;
        Handler = nullptr;
    }
    delete g_pCreateMatchManager;
    g_pCreateMatchManager = nullptr;
    delete g_pMatchListManager;
    g_pMatchListManager = nullptr;
}

void XLZolvaManager::DisplaySystemLink()
{
    MNU_CPage* MatchList = CMenuScreenLookup::FindPage(m_pPackage, "P_MatchList");
    // The global is null while the replacement is being built, so the deleted manager cannot be
    // reached through it meanwhile.
    delete g_pMatchListManager;
    g_pMatchListManager = nullptr;
    g_pMatchListManager = new CMatchListSystemLinkManager(m_pDisplayStack, m_pInputStack, m_pPackage, m_pInteraction);
    delete g_pCreateMatchManager;
    g_pCreateMatchManager = nullptr;
    g_pCreateMatchManager = new CCreateMatchSLinkManager(m_pDisplayStack, m_pInputStack, m_pPackage, m_pInteraction);
    if (m_pInteraction && MatchList)
        m_pInteraction->SetNavigationBar(
            MatchList, FString("X,XLiveMatchList_X,Y,SLinkMatchList_Y,B,SLinkMatchList_B,A,SLinkMatchList_A"),
            FString());
    // Shown only once both managers exist and the hints are set.
    g_pMatchListManager->DisplayMatchList(1);
    GSystemLinkGame = 1;
}

void XLZolvaManager::Display()
{
    if (!m_pInteraction)
        return;
    // Signed out, nothing is pushed; only the page name is left with the interaction.
    if (!GSignedInLive)
    {
        m_pInteraction->PendingLivePage = FString("LiveMain");
        return;
    }
    MNU_CPage* Page = CMenuScreenLookup::FindPage(m_pPackage, "P_LiveMain");
    if (Page)
        m_pInteraction->SetNavigationBar(Page, FString("X,LiveMain_X,B,LiveMain_B,A,LiveMain_A"), FString());
    m_pInteraction->PushPageForDisplay(Page, 1);
    m_pInteraction->PushPageForInput(Page, 1);
}
