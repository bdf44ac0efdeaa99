/*
 * Binds a match list to its page in a menu package and keeps that list's empty state. The
 * constructor looks up the page, the list on it and the icons, and registers the columns that
 * ClearSessions later fills by index. The page, list and icon pointers can stay null, so the
 * methods test the page and list before use. Closing a search empties the details, resets the
 * search parameters and leaves one placeholder row.
 */
#include "menu/screens/MatchListManager.h"

#include "core/XnLocalize.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/XLZolvaMatchListUtil.h"

using Lookup = CMenuScreenLookup;

namespace
{
// Returns null both for a null package and for a missing name; either case is logged, so a wrong
// package shows up in the log instead of stopping the menu.
MNU_CMaterial* MatchListMaterial(MNU_CPackage* Package, const char* Name)
{
    MNU_CMaterial* Found = Package ? MNU_CUtil::FindMaterialInPackage(Package, Name) : nullptr;
    if (!Found)
        GLog->Logf("Menu package %d has no material \"%s\"", Lookup::SlotOf(Package), Name);
    return Found;
}
} // namespace

STGetSessionsQuery_Params CMatchListManager::InitialSearchParams()
{
    STGetSessionsQuery_Params Params{};
    Params.m_iQueryKind = 1;
    Params.m_iMaxPlayers = 16;
    return Params;
}

CMatchListManager::CMatchListManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                     UKvZolvaInteraction* Interaction)
    : m_SearchParams(InitialSearchParams()), m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package),
      m_pInteraction(Interaction)
{
    m_pPage = Package ? Lookup::FindPage(Package, "P_MatchList") : nullptr;
    // The columns are registered in the order ClearSessions counts on: 0 and 1 take text, 2 to 4
    // take materials.
    m_pMatches = Lookup::FindList(m_pPage, "LST_Matches");
    // The row's columns: the match's name, its players, three connection
    // bars.
    if (m_pMatches)
        for (const char* Column : {"L_MatchName", "L_MatchPlayers", "I_Ping0", "I_Ping1", "I_Ping2"})
            m_pMatches->UseAsColumn(Column);
    m_pSpeedIcon = MatchListMaterial(Package, "icon_speed");
    m_pNoSpeedIcon = MatchListMaterial(Package, "icon_nospeed");
}

CMatchListManager::~CMatchListManager()
{
    // The base's own close: the object is of the base type here.
    CloseSearchHere();
    m_aSessions.Empty();
}

INT CMatchListManager::SetSearchParams(const STGetSessionsQuery_Params& Params)
{
    m_SearchParams = Params;
    return MATCHLIST_OK;
}

INT CMatchListManager::ClearSessions()
{
    if (m_pMatches)
    {
        m_pMatches->RemoveAllItems();
        m_pMatches->m_lstItems.emplace_back("", nullptr);
        // The selection moves to row 0 when the placeholder is the sole row, so the list has a
        // valid selection.
        if (m_pMatches->m_lstItems.size() == 1)
            m_pMatches->m_nSelection = 0;
        const FString None(Localize("MatchList", "NoMatchesFound", "XBOXLive"));
        m_pMatches->SetItemColumn(0, 0, *None);
        m_pMatches->SetItemColumn(0, 1, "");
        // The cast picks the material overload of SetItemColumn, since a bare nullptr would also
        // fit a text pointer.
        for (INT Column = 2; Column <= 4; Column++)
            m_pMatches->SetItemColumn(0, Column, (MNU_CMaterial*)nullptr);
        const INT Items = (INT)m_pMatches->m_lstItems.size();
        // At most three rows are shown; the single placeholder gives 1.
        m_pMatches->m_nRowCount = Items < 3 ? Items : 3;
    }
    MatchUtil_ClearServerDetails(m_pPackage);
    return MATCHLIST_OK;
}

INT CMatchListManager::Update(FLOAT)
{
    if (m_pPage && m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(m_pPage, m_szNavigation, FString());
    return MATCHLIST_OK;
}

INT CMatchListManager::CloseSearch()
{
    MatchUtil_ClearServerDetails(m_pPackage);
    m_SearchParams = InitialSearchParams();
    // A virtual call, so a derived list clears itself in its own way.
    return ClearSessions();
}

INT CMatchListManager::CloseSearchHere()
{
    MatchUtil_ClearServerDetails(m_pPackage);
    m_SearchParams = InitialSearchParams();
    // The qualified name rules out virtual dispatch, which the destructor relies on.
    return CMatchListManager::ClearSessions();
}

CMatchListSystemLinkManager::~CMatchListSystemLinkManager()
{
    m_aSessionIDs.Empty();
    m_apSessionIDs.Empty();
    m_apSessionKeys.Empty();
    m_apHostAddresses.Empty();
}
