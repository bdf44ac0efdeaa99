/*
 * Shows the special features on two page stacks, one for display and one for input. The
 * constructor looks the pages up, InitPages attaches the handlers, and Display pushes the main
 * page; from then on the handlers' events drive the manager. DisplaySection refills one list for
 * the previews and the movies, so m_eSection has to tell what its rows stand for. Leaving the list
 * or the screen first unwinds both stacks to the main page.
 */
#include "menu/screens/SpecialFeatureMenuManager.h"

#include <algorithm>

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/SpecialFeatureEventHandlers.h"

using Lookup = CMenuScreenLookup;

SpecialFeatureMenuManager* g_pSFMenuManager = nullptr;

// The one preview: the publisher's trailer movie on the disc.
const FSpecialFeaturePreview PreviewFileNames[] = {{"PUBLISHER TRAILER", "VRQ_Logo_PAL.pss"}};
const INT PreviewCount = (INT)(sizeof(PreviewFileNames) / sizeof(PreviewFileNames[0]));

namespace
{
constexpr INT FrontEndSlot = 2;

// The reserved section 1 falls to the default and gets the main title.
const char* TitleKey(ESFSectionID Section)
{
    switch (Section)
    {
    case SF_Previews:
        return "PREVIEWSTITLE";
    case SF_Movies:
        return "MOVIESTITLE";
    default:
        return "MAINTITLE";
    }
}

bool Holds(const MNU_CPageStack* Stack, const MNU_CPage* Page)
{
    for (const MNU_CPageStack::ManagedPage& Each : Stack->m_lstPages)
        if (Each.m_pPage == Page)
            return true;
    return false;
}

// Pops until the page is on top; nothing when the stack does not hold it.
void PopUntil(MNU_CPageStack* Stack, const MNU_CPage* Page)
{
    if (!Stack || !Page || !Holds(Stack, Page))
        return;
    while (Stack->Peek(false) && Stack->Peek(false) != Page)
    {
        // A pop can leave the stack as tall as it was; without this check the loop would then
        // never end.
        const size_t Before = Stack->m_lstPages.size();
        Stack->Pop(false);
        if (Stack->m_lstPages.size() >= Before)
            return;
    }
}

// The first row of an empty list becomes the selection, so callers clear the list before they fill
// it.
void AddItem(MNU_CList* List, const char* Label, void* Data)
{
    List->m_lstItems.emplace_back(Label, Data);
    if (List->m_lstItems.size() == 1)
        List->m_nSelection = 0;
}
} // namespace

SpecialFeatureMenuManager::SpecialFeatureMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                     UKvZolvaInteraction* Interaction)
    : m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input)
{
    m_pMainPage = Lookup::FindPage(FrontEndSlot, "P_SpecialFeatures");
    m_pSubPage = Lookup::FindPage(FrontEndSlot, "P_SpecialSubPage");
    m_pCreditsPage = Lookup::FindPage(FrontEndSlot, "P_Credits");
    m_pList = Lookup::FindList(m_pSubPage, "SL_Features");
}

void SpecialFeatureMenuManager::InitPages()
{
    if (m_pMainPage)
        MNU_CUtil::SelectDefaultElement(m_pMainPage);
    if (m_pSubPage)
        MNU_CUtil::SelectDefaultElement(m_pSubPage);
    Lookup::PushEventHandler(m_pMainPage, new SpecialFeatureEventHandler(this));
    Lookup::PushEventHandler(m_pSubPage, new SpecialFeatureListBoxHandler(this));
    for (const char* Name : {"L_Title", "B_previews", "B_cinematics"})
        Lookup::Label(m_pMainPage, Name, "PregameMenus");
    if (!m_pMainPage)
        return;
    Lookup::PushPageHandler(m_pMainPage, new KvNavigationPageHandler(m_pInteraction, FString("A,SF_A,B,SF_B"),
                                                                     m_pMainPage));
    if (m_pInteraction && Lookup::FindElement(m_pMainPage, "PH_Vid"))
        m_pInteraction->SetBgVid(m_pMainPage, "PH_Vid", FString("P_Menus\\BG_features.bik"), nullptr);
}

void SpecialFeatureMenuManager::Display()
{
    if (!m_pMainPage || !m_pInteraction)
        return;
    m_pInteraction->PushPageForDisplay(m_pMainPage, 1);
    m_pInteraction->PushPageForInput(m_pMainPage, 1);
    DisplaySection(SF_Main);
}

void SpecialFeatureMenuManager::DisplaySection(ESFSectionID Section)
{
    m_eSection = Section;
    if (!m_pInteraction)
        return;
    // The credits go on the display stack alone, so input stays with the page below. The list page
    // goes on both stacks and takes the input.
    if (Section == SF_Main)
        m_pInteraction->PushPageForDisplay(m_pCreditsPage, 0);
    else if (m_pSubPage && m_pList)
    {
        m_pInteraction->PushPageForDisplay(m_pSubPage, 0);
        m_pInteraction->PushPageForInput(m_pSubPage, 0);
        // Old rows must go first, because ListBoxAccept reads a row's number as a campaign index.
        m_pList->RemoveAllItems();
        if (Section == SF_Previews)
            for (INT i = 0; i < PreviewCount; i++)
                AddItem(m_pList, PreviewFileNames[i].Label, (void*)PreviewFileNames[i].File);
        else if (Section == SF_Movies && GGameManager)
        {
            // Every mission up to the furthest reached in any difficulty.
            INT Reached = 0;
            for (INT Difficulty = MISSION_Recruit; Difficulty <= MISSION_Elite; Difficulty++)
                Reached = std::max(Reached, GGameManager->GetCampaignMissionIndex((EMissionDifficulty)Difficulty));
            // Reached is an index, not a count, so the loop includes it. If the best difficulty
            // gives 4, rows 0 to 4 are added, five missions; 0 still gives one row.
            for (INT i = 0; i <= Reached; i++)
            {
                const FString Name = GGameManager->GetLocalizedMissionName(GGameManager->GetMissionByCampaignIndex(i, 0));
                AddItem(m_pList, *Name, nullptr);
            }
        }
    }
    Lookup::Label(m_pMainPage, "L_MovieName", "P_SpecialFeatures", TitleKey(Section), "PregameMenus");
}

void SpecialFeatureMenuManager::ListBoxAccept()
{
    // A selection of -1 means no row is chosen. Only movie rows stand for missions, so a row of
    // another section ends here.
    if (!m_pList || m_pList->m_nSelection == -1 || m_eSection != SF_Movies || !GGameManager)
        return;
    GGameManager->SetCurrentMission(GGameManager->GetMissionByCampaignIndex(m_pList->m_nSelection, 0));
}

void SpecialFeatureMenuManager::BackToMainPage()
{
    // Each stack is unwound on its own, because the two can hold different pages: the credits are
    // on the display stack only.
    PopUntil(m_pDisplayStack, m_pMainPage);
    PopUntil(m_pInputStack, m_pMainPage);
    if (MNU_CFocusable* Focused = m_pMainPage ? m_pMainPage->m_pFocusedElement : nullptr)
        if (MNU_CCheckable* Check = dynamic_cast<MNU_CCheckable*>(Focused))
            Check->SetChecked(false);
}

void SpecialFeatureMenuManager::ListBoxCancel()
{
    // This pops the credits along with the list page, so the main section is shown again to put
    // them back: main, credits, list becomes main, then main, credits.
    BackToMainPage();
    DisplaySection(SF_Main);
}

void SpecialFeatureMenuManager::Exit()
{
    // Bringing the main page to the top first lets the loop below recognise it and take it off
    // with one more pop.
    BackToMainPage();
    // Only the main page itself leaves; a stack without it keeps its pages.
    for (MNU_CPageStack* Stack : {m_pDisplayStack, m_pInputStack})
        if (Stack && m_pMainPage && Stack->Peek(false) == m_pMainPage)
            Stack->Pop(false);
}
