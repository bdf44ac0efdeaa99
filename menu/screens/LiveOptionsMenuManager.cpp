/*
 * Shows eight head pictures in a list and turns the selected row into a set number and a head
 * number in the game options. InitializePages has to run first, because the other methods work on
 * the pages and the list it finds. Each show rebuilds the rows and then selects the stored
 * appearance. A click ends in SelectAppearance, which stores the choice, applies it to a running
 * level, saves the profile and hides the page.
 */
#include "menu/screens/LiveOptionsMenuManager.h"

#include "core/XnLocalize.h"
#include "engine/XnGame.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/LiveOptionsMenuEventHandlers.h"
#include "menu/screens/MenuScreenLookup.h"
#include "world/XnActor.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

// A row is not its own head number: rows 1 and 2 hold heads 2 and 1. Row 6, for instance, means
// set 1 with head 1.
const BYTE CLiveOptionsMenuManager::RowHeads[APPEARANCE_Rows] = {0, 2, 1, 3, 0, 2, 1, 3};

namespace
{
typedef CMenuScreenLookup Lookup;

constexpr const char* LiveOptionsFile = "PregameMenus";
constexpr const char* LiveOptionsMovie = "P_Menus\\BG_options.bik";

ALevelInfo* LiveOptionsLevelInfo()
{
    UGameEngine* Game = Cast<UGameEngine>(g_pEngine);
    return Game && Game->GLevel ? Game->GLevel->GetLevelInfo() : nullptr;
}
} // namespace

void CLiveOptionsMenuManager::InitializePages()
{
    m_pSubPage = Lookup::FindPage(m_pPackage, "P_OptionsSubPage");
    m_pAppearancePage = Lookup::FindPage(m_pPackage, "P_OptionsLive_AppearanceSelect");
    m_pAppearanceList = Lookup::FindList(m_pAppearancePage, "LST_BodyPart");
    Lookup::Label(m_pSubPage, "L_Title", "P_Options", "L_Title", LiveOptionsFile);
    Lookup::Label(m_pSubPage, "L_Section", "P_Options", "L_LIVETITLE", LiveOptionsFile);
    if (m_pAppearancePage)
        MNU_CUtil::SelectDefaultElement(m_pAppearancePage);
    Lookup::PushEventHandler(m_pAppearancePage, new KvZolvaLiveOptionsSelectPartEventHandler(m_pDisplayStack, m_pInputStack));
    if (m_pAppearanceList)
        m_pAppearanceList->UseAsColumn("I_BodyPartValue");
    if (m_pSubPage && m_pInteraction)
        m_pInteraction->SetBgVid(m_pSubPage, "PH_Vid", FString(LiveOptionsMovie), nullptr);
}

void CLiveOptionsMenuManager::DisplayAppearanceOption(INT bShow)
{
    if (!m_pAppearancePage)
        return;
    // Each stack is popped only while the expected page is on top, so hiding twice does not take
    // off pages of other screens. The frame page comes last because it lies under the appearance
    // page, and it was pushed for display only.
    if (!bShow)
    {
        if (m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pAppearancePage)
            m_pDisplayStack->Pop(false);
        if (m_pInputStack && m_pInputStack->Peek(false) == m_pAppearancePage)
            m_pInputStack->Pop(false);
        if (m_pSubPage && m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pSubPage)
            m_pDisplayStack->Pop(false);
        return;
    }
    // Showing a page that is already on top only rebuilds its rows.
    const bool bOnTop = (m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pAppearancePage) ||
                        (m_pInputStack && m_pInputStack->Peek(false) == m_pAppearancePage);
    if (!bOnTop && m_pInteraction)
    {
        if (m_pSubPage)
        {
            m_pInteraction->PushPageForDisplay(m_pSubPage, 1);
            m_pInteraction->SetNavigationBar(m_pSubPage, FString("B,PG_B"), FString());
        }
        m_pInteraction->PushPageForDisplay(m_pAppearancePage, 0);
        m_pInteraction->PushPageForInput(m_pAppearancePage, 0);
    }
    if (!m_pAppearanceList)
        return;
    m_pAppearanceList->RemoveAllItems();
    for (INT Row = 0; Row < APPEARANCE_Rows; Row++)
    {
        m_pAppearanceList->m_lstItems.emplace_back("", nullptr);
        // Row 0 is the fallback that stays selected when SelectCurrentHead finds no match.
        if (Row == 0)
            m_pAppearanceList->m_nSelection = 0;
        char Name[32];
        appSnprintf(Name, sizeof(Name), "zoom_head_%d", Row);
        // A missing picture leaves its row without one.
        m_pAppearanceList->SetItemColumn(Row, 0, MNU_CUtil::FindMaterialInPackage(m_pPackage, Name));
    }
    SelectCurrentHead();
}

void CLiveOptionsMenuManager::SelectCurrentHead()
{
    if (!GGameOptions || !m_pAppearanceList)
        return;
    // The set is AppearanceSet, the head AppearanceHead.
    const INT First = GGameOptions->m_byAppearance == 1 ? APPEARANCE_Rows / 2 : 0;
    // Each head occurs once in either half, so only the stored set's half is searched: set 1 with
    // head 2 starts at row 4 and ends on row 5.
    for (INT Row = First; Row < First + APPEARANCE_Rows / 2; Row++)
        if (RowHeads[Row] == GGameOptions->m_byHead)
            m_pAppearanceList->m_nSelection = Row;
}

void CLiveOptionsMenuManager::SelectAppearance()
{
    const INT Row = m_pAppearanceList ? m_pAppearanceList->m_nSelection : -1;
    if (Row >= 0 && Row < APPEARANCE_Rows && GGameOptions)
    {
        GGameOptions->m_byAppearance = Row < APPEARANCE_Rows / 2 ? 0 : 1;
        GGameOptions->m_byHead = RowHeads[Row];
        // Without a level the choice is only stored. FNAME_Find does not create the name, and a
        // player without the event is skipped.
        if (LiveOptionsLevelInfo())
            if (APlayerController* Player = AActor::GetLocalPlayerController())
                if (UFunction* Event = Player->FindFunction(FName("InitMultiPlayerAppearance", FNAME_Find)))
                    Player->ProcessEvent(Event, nullptr);
        if (GGameManager)
            GGameManager->SaveCurrentProfile();
    }
    // The page closes even when no valid row was selected.
    DisplayAppearanceOption(0);
}
