/*
 * Keeps the session options of one game type as an owned, ordered set and passes each bulk
 * operation on to its options in the order they were added. A derived manager's constructor fills
 * the set, and that order also becomes the row order on screen. FillOptionsList ties each row to
 * its option through the row's user pointer, which RefreshOptionsList and SelectCurrentOption
 * later follow back. SelectCurrentOption remembers the list it was called for, so that
 * OptionSelected can redraw the values once a choice is made.
 */
#include "menu/screens/SessionOptionManager.h"

#include "engine/XnEngine.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_List.h"

// Shared by every manager, so one choice at a time can be pending; null means none is.
MNU_CList* CSessionOptionManager::m_pCurrentOptionsList = nullptr;

CSessionOptionManager::~CSessionOptionManager()
{
    RemoveAllOptions();
}

// The set takes ownership: pass an option made with new, and add it once, since RemoveAllOptions
// deletes each entry.
void CSessionOptionManager::AddOption(CSessionOption* Option)
{
    Option->m_pOwner = this;
    m_aOptions.AddItem(Option);
}

void CSessionOptionManager::RemoveAllOptions()
{
    // Rows filled earlier still point at the options deleted here, so refill or clear such a list
    // before refreshing it or selecting from it.
    for (INT i = 0; i < m_aOptions.Num(); i++)
        delete m_aOptions(i);
    m_aOptions.Empty();
}

void CSessionOptionManager::LoadOptions()
{
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->LoadOption();
}

void CSessionOptionManager::AcceptOptions()
{
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->AcceptOption();
}

void CSessionOptionManager::SaveOptions()
{
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->SaveOption();
    // Written once, after the loop, so the saved configuration holds what every option has just
    // copied.
    if (GServerOptions)
        GServerOptions->SaveConfig(0x4000, nullptr);
}

void CSessionOptionManager::LoadOptionsFromRep()
{
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->LoadOptionFromRep();
}

void CSessionOptionManager::SaveOptionsToRep()
{
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->SaveOptionToRep();
}

void CSessionOptionManager::RetrieveOptions(STGetSessionsQuery_Params* Query)
{
    // Options add their bits to the query's field mask, so bits already set in it stay set.
    for (INT i = 0; i < m_aOptions.Num(); i++)
        m_aOptions(i)->RetrieveOption(Query);
}

void CSessionOptionManager::FillOptionsList(MNU_CList* List)
{
    if (!List)
        return;
    List->RemoveAllItems();
    // Sets only the titles in column 0; the values in column 1 appear with the next
    // RefreshOptionsList.
    for (INT i = 0; i < m_aOptions.Num(); i++)
    {
        List->m_lstItems.emplace_back("", nullptr);
        const INT Row = (INT)List->m_lstItems.size() - 1;
        if (List->m_lstItems.size() == 1)
            List->m_nSelection = 0;
        FString Title;
        m_aOptions(i)->GetOptionTitle(Title);
        List->SetItemColumn(Row, 0, *Title);
        List->m_lstItems[Row].m_pUser = m_aOptions(i);
    }
}

void CSessionOptionManager::RefreshOptionsList(MNU_CList* List)
{
    if (!List)
        return;
    // Rows without an option behind them are skipped.
    for (INT Row = 0; Row < (INT)List->m_lstItems.size(); Row++)
        if (CSessionOption* Option = static_cast<CSessionOption*>(List->m_lstItems[Row].m_pUser))
        {
            FString Value;
            Option->GetOptionValue(Value);
            List->SetItemColumn(Row, 1, *Value);
        }
}

void CSessionOptionManager::OptionSelected()
{
    if (!m_pCurrentOptionsList)
        return;
    RefreshOptionsList(m_pCurrentOptionsList);
    // Forgetting the list makes a further call do nothing until another row is chosen.
    m_pCurrentOptionsList = nullptr;
}

void CSessionOptionManager::SelectCurrentOption(MNU_CList* List)
{
    if (!List || List->m_lstItems.empty())
        return;
    const INT Row = List->m_nSelection;
    if (Row < 0 || Row >= (INT)List->m_lstItems.size())
        return;
    CSessionOption* Option = static_cast<CSessionOption*>(List->m_lstItems[Row].m_pUser);
    if (!Option)
        return;
    // Set before SelectOption, because a yes/no option flips at once and an OptionSelected
    // arriving during that call must find the list.
    m_pCurrentOptionsList = List;
    MNU_CPoint Point{0, 0};
    if (g_pOptionsPopupManager)
        g_pOptionsPopupManager->GetDisplayPosition(List, Point);
    Option->SelectOption(Point);
}

/*-----------------------------------------------------------------------------
	The sets per game type.
-----------------------------------------------------------------------------*/

namespace
{
void AddCoopOptions(CSessionOptionManager& Set)
{
    Set.AddOption(new CSessionOptionTimeBetnRounds);
    Set.AddOption(new CSessionOptionFriendlyFire);
    Set.AddOption(new CSessionOptionPunishTeamKiller);
    Set.AddOption(new CSessionOptionDifficulty);
    Set.AddOption(new CSessionOptionGrenadeLaunchers);
    Set.AddOption(new CSessionOptionThermalVision);
}

// The options every adversarial set opens with: the break, the round time
// and, on a dedicated server, the rounds per match.
void AddAdversarialTimes(CSessionOptionManager& Set, int bUnlimitedAllowed)
{
    Set.AddOption(new CSessionOptionTimeBetnRounds);
    Set.AddOption(new CSessionOptionTimePerRound(bUnlimitedAllowed));
    // Checked only while the set is built. On a dedicated server the survival set has five rows
    // with grenade launchers at row 3; otherwise it has four, with them at row 2.
    if (GGameManager && GGameManager->IsDedicatedServer())
        Set.AddOption(new CSessionOptionRoundsPerMatch);
}
} // namespace

CSessionOptionManagerCoopMission::CSessionOptionManagerCoopMission()
{
    AddCoopOptions(*this);
}

CSessionOptionManagerCoopTerroristHunt::CSessionOptionManagerCoopTerroristHunt()
{
    AddCoopOptions(*this);
}

CSessionOptionManagerAdversarialSurvival::CSessionOptionManagerAdversarialSurvival()
{
    AddAdversarialTimes(*this, 1);
    AddOption(new CSessionOptionGrenadeLaunchers);
    AddOption(new CSessionOptionThermalVision);
}

CSessionOptionManagerAdversarialTeamSurvival::CSessionOptionManagerAdversarialTeamSurvival()
{
    AddAdversarialTimes(*this, 1);
    AddOption(new CSessionOptionFriendlyFire);
    AddOption(new CSessionOptionPunishTeamKiller);
    AddOption(new CSessionOptionLockTeams);
    AddOption(new CSessionOptionGrenadeLaunchers);
    AddOption(new CSessionOptionThermalVision);
    AddOption(new CSessionOptionAutoBalanceTeams);
}

CSessionOptionManagerSharpShooter::CSessionOptionManagerSharpShooter()
{
    // Passing 0 withholds the unlimited round time that both survival sets offer.
    AddAdversarialTimes(*this, 0);
    AddOption(new CSessionOptionGrenadeLaunchers);
    AddOption(new CSessionOptionThermalVision);
}
