/*
 * Prepares, shows and hides the page of a lobby option section for the classes built on it.
 * InitializeSection has to run first, since ShowSection pushes the page it finds. ShowSection and
 * HideSection are a pair: one pushes on the display and input stacks, the other pops both.
 */
#include "menu/screens/LobbyUIOptionsSection.h"

#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/SessionOptionManager.h"

CLobbyUIOptionsSection::CLobbyUIOptionsSection(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                               UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

CLobbyUIOptionsSection::~CLobbyUIOptionsSection()
{
    // The option set is deleted with the section; a section that never made one holds null, which
    // delete ignores.
    delete m_pOptions;
}

void CLobbyUIOptionsSection::InitializeSection(const char* PageName, MNU_CEventHandler* Handler,
                                               MNU_CEventHandler* LobbyHandler)
{
    m_pPage = CMenuScreenLookup::FindPage(m_pPackage, PageName);
    m_pList = CMenuScreenLookup::FindList(m_pPage, "LST_Options");
    m_pLobbyHandler = LobbyHandler;
    if (m_pPage)
    {
        MNU_CUtil::SelectDefaultElement(m_pPage);
        // The lobby's handler goes on before the section's own, so the order of these two pushes
        // has to be kept.
        if (LobbyHandler)
            m_pPage->PushEventHandler(LobbyHandler);
    }
    CMenuScreenLookup::PushEventHandler(m_pPage, Handler);
    if (m_pList)
    {
        m_pList->UseAsColumn("L_OptionName");
        m_pList->UseAsColumn("L_OptionValue");
    }
}

void CLobbyUIOptionsSection::HideSection(const char* PageName)
{
    // With another page on top nothing is popped, so hiding a section that is not showing leaves
    // the other pages in place.
    if (!CMenuScreenLookup::IsTop(m_pDisplayStack, PageName))
        return;
    m_pDisplayStack->Pop(false);
    if (m_pInputStack)
        m_pInputStack->Pop(false);
}

void CLobbyUIOptionsSection::ShowSection(const char* NavigationBar)
{
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->SetNavigationBar(FString(NavigationBar));
    // The navigation bar above is set even when the page was not found; only the pushes need both
    // the page and the interaction.
    if (m_pInteraction && m_pPage)
    {
        m_pInteraction->PushPageForDisplay(m_pPage, 0);
        m_pInteraction->PushPageForInput(m_pPage, 1);
    }
}
