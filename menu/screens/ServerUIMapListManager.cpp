/*
 * Runs the multiplayer map choice on two pages: a selection page listing the maps a game type
 * allows, and a dedicated server page listing the rotation. Display stores the match settings and
 * the object to notify, then opens the rotation when m_bDedicated is set and the selection page
 * otherwise. In dedicated mode a chosen map is appended to m_aRotation and the rotation page
 * returns; in the other mode the choice goes straight to the notify object. Lists show display
 * names, and m_MapNames turns them back into file names, so a name has to pass through
 * GetMapDisplayName before GetMapFileName can find it. The two event handlers at the end turn
 * clicks, escapes and keys into calls on the manager.
 */
#include "menu/screens/ServerUIMapListManager.h"

#include <cstring>

#include "core/XnLocalize.h"
#include "engine/XnEngine.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_AreaInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/screens/SessionOption.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "world/XnEngineClasses.h"

CServerUIMapListManager* g_pServerMapListManager = nullptr;

namespace
{
const char* const MapSelectHints = "B,LevelSetupMapSelect_B,A,LevelSetupMapSelect_A";
const char* const MapListHints =
    "X,LevelSetupMapList_X,B,LevelSetupMapList_B,Y,LevelSetupMapList_Y,A,LevelSetupMapList_A";
// Differs from MapListHints in the A entry; it is shown when the highlighted map is not the one
// being played.
const char* const MapListJumpHints =
    "X,LevelSetupMapList_X,B,LevelSetupMapList_B,Y,LevelSetupMapList_Y,A,LevelSetupMapList_A_Jump";
const char* const MapListMovie = "P_Menus\\BG_multiplayer.bik";
constexpr MNU_CWidget::TKey MapListKeyX = (MNU_CWidget::TKey)2;
constexpr MNU_CWidget::TKey MapListKeyY = (MNU_CWidget::TKey)3;

// A text of the page when it has one (captions and values are optional).
MNU_CText* MapListText(MNU_CArea* Area, const char* Name)
{
    // The widget type is tested before the cast, so an element of that name holding another kind
    // of widget counts as missing.
    MNU_CElement* Found = Area ? MNU_CUtil::FindElementInArea(Area, Name) : nullptr;
    return Found && Found->m_pWidget && Found->m_pWidget->GetType() == MNU_CWidget::TEXT
               ? static_cast<MNU_CText*>(Found->m_pWidget)
               : nullptr;
}

// The element's name is also its key in the "CreateMatch" section, so renaming an element on the
// page means renaming its localized entry too.
void MapListCaption(MNU_CArea* Area, const char* Name)
{
    if (MNU_CText* Text = MapListText(Area, Name))
        Text->m_strText = Localize("CreateMatch", Name, "XBOXLive");
}

void MapListSetText(MNU_CText* Text, const FString& Value)
{
    if (Text)
        Text->m_strText = *Value;
}

// A row outside the list or a column the row does not have gives an empty string, so a page
// without the player column needs no special case here.
FString MapListColumn(const MNU_CList& List, INT Row, INT Column)
{
    if (Row < 0 || Row >= (INT)List.m_lstItems.size())
        return FString();
    const auto& Columns = List.m_lstItems[Row].m_lstColumns;
    return Column < (INT)Columns.size() ? FString(Columns[Column].m_strText.c_str()) : FString();
}

bool HasSelection(const MNU_CList* List)
{
    return List && List->m_nSelection >= 0 && List->m_nSelection < (INT)List->m_lstItems.size();
}

// Asks about the running process, which is a different question from the manager's m_bDedicated. A
// true result also proves that GGameManager exists, and callers dereference it on that strength.
bool IsDedicatedServerProcess()
{
    return GGameManager && GGameManager->IsDedicatedServer();
}

void MapListBox(INT Id, const FString& Title, const FString& Text)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(Id, Title, Text, KvZolvaMessageBoxManager::MSGBOX_Accept, 0, nullptr,
                                        FString(), FString(), 0, 0);
}

// The page's map list with its columns: "L_MapName" first, and
// "L_MapMaxPlayers" when the page has the headers' area (whose two headers
// are captioned). A missing list or header is reported.
MNU_CList* PrepareMapListPage(MNU_CPage* Page, const char* ListName, const char* Caption,
                              MNU_CText** Values)
{
    // The order of the UseAsColumn calls fixes the column numbers: the name becomes column 0 and
    // the player limit, added further down, column 1. Code that reads rows back depends on this.
    MNU_CList* List = CMenuScreenLookup::FindList(Page, ListName);
    if (List)
        List->UseAsColumn("L_MapName");
    MapListCaption(Page, "L_MapListTitle");
    MapListCaption(Page, Caption);
    for (const char* Name : {"L_MatchGameType", "L_MatchServerType", "L_MatchMaxPlayers"})
        MapListCaption(Page, Name);
    const char* const ValueNames[3] = {"L_MatchGameTypeValue", "L_MatchServerTypeValue", "L_MatchMaxPlayersValue"};
    // All three entries are overwritten on every call, with null for a missing text, so the array
    // can be reused for the second page without keeping the first page's pointers.
    for (INT i = 0; i < 3; i++)
        if ((Values[i] = MapListText(Page, ValueNames[i])))
            Values[i]->m_strText.clear();
    MNU_CElement* Columns = MNU_CUtil::FindElementInArea(Page, "A_MapListColumns");
    if (!Columns)
        return List;
    // The headers sit in an area that the page merely links to, so the link is followed before
    // they are looked up. Another widget type leaves Headers null and both headers are reported as
    // missing.
    MNU_CArea* Headers = Columns->m_pWidget && Columns->m_pWidget->GetType() == MNU_CWidget::AREAINST
                             ? static_cast<MNU_CAreaInstance*>(Columns->m_pWidget)->m_xLink.m_pArea
                             : nullptr;
    for (const char* Header : {"L_MapName", "L_MapMaxPlayers"})
    {
        if (MapListText(Headers, Header))
            MapListCaption(Headers, Header);
        else
            CMenuScreenLookup::ReportMissing(CMenuScreenLookup::SlotOf(Page), Page->m_szName, Header);
    }
    if (List)
        List->UseAsColumn("L_MapMaxPlayers");
    return List;
}
} // namespace

/*-----------------------------------------------------------------------------
	Construction.
-----------------------------------------------------------------------------*/

CServerUIMapListManager::CServerUIMapListManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                 MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
{
    MNU_CText* Values[3] = {};
    if ((m_pMapSelectionPage = CMenuScreenLookup::FindPage(Package, "P_MapSelection")))
    {
        m_pMapList = PrepareMapListPage(m_pMapSelectionPage, "LST_Map", "L_MapSelectionCaption", Values);
        m_pGameTypeText = Values[0];
        m_pServerTypeText = Values[1];
        m_pMaxPlayersText = Values[2];
    }
    if ((m_pDedicatedPage = CMenuScreenLookup::FindPage(Package, "P_DedicatedMapList")))
    {
        m_pDedicatedList = PrepareMapListPage(m_pDedicatedPage, "LST_MapList", "L_MapListCaption", Values);
        m_pDedicatedGameTypeText = Values[0];
        m_pDedicatedServerTypeText = Values[1];
        m_pDedicatedMaxPlayersText = Values[2];
    }

    // The handlers work only while the map list shows.
    if (m_pMapSelectionPage)
        MNU_CUtil::SelectDefaultElement(m_pMapSelectionPage);
    // Both handlers are made even when their page was not found, because Display switches
    // m_bEnabled on them without a null test.
    m_pMapSelectionHandler = new KvZolvaMapSelectionEventHandler(Display, Input, Package, this);
    CMenuScreenLookup::PushEventHandler(m_pMapSelectionPage, m_pMapSelectionHandler);
    m_pMapSelectionHandler->m_bEnabled = 0;
    if (m_pInteraction && m_pMapSelectionPage)
        m_pInteraction->SetBgVid(m_pMapSelectionPage, "PH_Vid", FString(MapListMovie), nullptr);
    if (m_pDedicatedPage)
        MNU_CUtil::SelectDefaultElement(m_pDedicatedPage);
    m_pDedicatedHandler = new KvZolvaDedicatedMapListEventHandler(Display, Input, Package, this);
    CMenuScreenLookup::PushEventHandler(m_pDedicatedPage, m_pDedicatedHandler);
    m_pDedicatedHandler->m_bEnabled = 0;
    if (m_pInteraction && m_pDedicatedPage)
        m_pInteraction->SetBgVid(m_pDedicatedPage, "PH_Vid", FString(MapListMovie), nullptr);

    // Starting values from the last chosen session; Display replaces all three each time it shows
    // the list.
    m_szCurrentMap = g_sLastChosenSessionSettings.m_szMapName;
    m_eGameType = g_sLastChosenSessionSettings.m_eGameType;
    m_iMaxPlayers = GGameOptions ? GGameOptions->m_iMaxPlayers : 0;
}

CServerUIMapListManager::~CServerUIMapListManager()
{
    EmptyRotation();
}

// The rotation owns its entries, so they are deleted before the array drops the pointers. The name
// cache goes with them, so file names can be looked up again only after a list has been refilled
// through GetMapDisplayName.
void CServerUIMapListManager::EmptyRotation()
{
    for (INT i = 0; i < m_aRotation.Num(); i++)
        delete m_aRotation(i);
    m_aRotation.Empty();
    m_MapNames.Empty();
}

/*-----------------------------------------------------------------------------
	Showing and hiding.
-----------------------------------------------------------------------------*/

void CServerUIMapListManager::Display(int bShow, FString CurrentMap, int bExcludeCurrentMap, INT GameType,
                                      int MaxPlayers, int bExclusiveDisplay, MNU_CPage* Parent,
                                      CServerUIMapListManagerNotify* Notify)
{
    // Hiding disables the handlers and pops a stack only if one of the two map pages is on top of
    // it, so a page that something else has put above them is left alone. The navigation hints
    // saved when the list was shown are then restored.
    if (!bShow)
    {
        m_pMapSelectionHandler->m_bEnabled = 0;
        m_pDedicatedHandler->m_bEnabled = 0;
        for (MNU_CPageStack* Stack : {m_pDisplayStack, m_pInputStack})
        {
            MNU_CPage* Top = Stack ? Stack->Peek(false) : nullptr;
            if (Top && (Top == m_pMapSelectionPage || Top == m_pDedicatedPage))
                Stack->Pop(false);
        }
        if (m_pInteraction)
            m_pInteraction->SetNavigationBar(m_pParentPage, m_szSavedNavigation, FString());
        return;
    }
    // The settings have to be stored before either page is opened, since the loading and display
    // calls below read the game type, player limit, current map and parent from the members.
    m_pMapSelectionHandler->m_bEnabled = 1;
    m_pDedicatedHandler->m_bEnabled = 1;
    m_pParentPage = Parent;
    m_bExclusiveDisplay = bExclusiveDisplay;
    m_eGameType = GameType;
    m_iMaxPlayers = MaxPlayers;
    m_szCurrentMap = CurrentMap;
    m_bExcludeCurrentMap = bExcludeCurrentMap;
    m_pNotify = Notify;
    // Must be read before the display calls, which set hints of their own; read later, it would
    // restore the map list's hints on hiding.
    m_szSavedNavigation = m_pInteraction ? FString(m_pInteraction->NavigationFormat) : FString();
    if (m_bDedicated)
    {
        // The rotation is loaded before the page is shown because the display step searches the
        // rows for the map being played.
        LoadDedicatedServerMapList();
        DisplayDedicatedMapList(1);
    }
    else
        DisplayMapSelection();
}

// Hints go to the parent page when Display was given one, and to the map page itself otherwise.
MNU_CPage* CServerUIMapListManager::HintPage(MNU_CPage* Own) const
{
    return m_pParentPage ? m_pParentPage : Own;
}

void CServerUIMapListManager::WriteValues(MNU_CText* GameType, MNU_CText* ServerType, MNU_CText* MaxPlayers,
                                          bool bDedicated)
{
    MapListSetText(GameType, GGameManager ? GGameManager->GetLocalizedGameType(m_eGameType) : FString());
    MapListSetText(ServerType, FString(Localize("SessionOptions", bDedicated ? "OptionDedicated" : "OptionNonDedicated",
                                                "XBoxLive")));
    MapListSetText(MaxPlayers, FString::Printf("%i", m_iMaxPlayers));
}

void CServerUIMapListManager::PopBoth()
{
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(false);
    if (m_pInputStack)
        m_pInputStack->Pop(false);
}

// List must not be null. With 12 maps a dedicated server process shows 8 rows and any other shows
// 5; with 3 maps both show 3.
void CServerUIMapListManager::SetVisibleRows(MNU_CList* List)
{
    const INT Limit = IsDedicatedServerProcess() ? 8 : 5;
    const INT Count = (INT)List->m_lstItems.size();
    List->m_nRowCount = Count < Limit ? Count : Limit;
}

void CServerUIMapListManager::DisplayMapSelection()
{
    WriteValues(m_pGameTypeText, m_pServerTypeText, m_pMaxPlayersText, m_bDedicated != 0);
    if (!m_pMapList)
        return;
    // The list is filled before any page is pushed, so an empty result can end in a message box
    // without an empty page having been opened.
    LoadMapSelection(m_eGameType, m_iMaxPlayers);
    if (m_pMapList->m_lstItems.empty())
    {
        MapListBox(MSGBOX_MapList, FString(Localize("Lobby", "MsgBoxTitleNoMoreMapsCanBeSelected", "KvInGameMP")),
                   FString(Localize("Lobby", "MsgNoMoreMapsCanBeSelected", "KvInGameMP")));
        return;
    }
    MNU_CUtil::SelectDefaultElement(m_pMapSelectionPage);
    if (m_pInteraction)
    {
        m_pInteraction->SetNavigationBar(HintPage(m_pMapSelectionPage), FString(MapSelectHints), FString());
        m_pInteraction->PushPageForDisplay(m_pMapSelectionPage, m_bExclusiveDisplay);
        m_pInteraction->PushPageForInput(m_pMapSelectionPage, 1);
    }
}

void CServerUIMapListManager::LoadMapSelection(INT GameType, int MaxPlayers)
{
    if (!m_pMapList)
        return;
    TArray<FString> Maps;
    TArray<INT> Limits;
    if (GGameManager)
        GGameManager->GetMapList(GameType, MaxPlayers, Maps, Limits, m_bDedicated);
    m_pMapList->RemoveAllItems();
    const bool bTwoColumns = m_pMapList->m_lstColumns.size() >= 2;
    // Maps and Limits run in parallel and are indexed by i, while the list is indexed by Row,
    // because leaving out the current map shifts later rows. With maps A, B, C and B excluded, C
    // has i = 2 and takes its limit from Limits(2), but lands in row 1.
    for (INT i = 0; i < Maps.Num(); i++)
    {
        const bool bCurrent = appStricmp(*Maps(i), *m_szCurrentMap) == 0;
        if (bCurrent && m_bExcludeCurrentMap)
            continue;
        const FString Name = GetMapDisplayName(Maps(i));
        m_pMapList->m_lstItems.emplace_back(*Name, nullptr);
        const INT Row = (INT)m_pMapList->m_lstItems.size() - 1;
        if (Row == 0)
            m_pMapList->m_nSelection = 0;
        m_pMapList->SetItemColumn(Row, 0, *Name);
        // A map for which the game manager returned no limit is listed with 0.
        if (bTwoColumns)
            m_pMapList->SetItemColumn(Row, 1, *FString::Printf("%i", i < Limits.Num() ? Limits(i) : 0));
        // Comes after the row 0 default so that the current map, when it is listed, takes the
        // highlight.
        if (bCurrent)
            m_pMapList->m_nSelection = Row;
    }
    SetVisibleRows(m_pMapList);
    // After sorting, a row number need not match an index into Maps, so SelectCurrentMap
    // identifies the map by the text in the row.
    m_pMapList->Sort();
}

void CServerUIMapListManager::DisplayDedicatedMapList(int bFindCurrent)
{
    WriteValues(m_pDedicatedGameTypeText, m_pDedicatedServerTypeText, m_pDedicatedMaxPlayersText, true);
    if (!m_pDedicatedPage)
        return;
    MNU_CUtil::SelectDefaultElement(m_pDedicatedPage);
    if (m_pInteraction)
    {
        m_pInteraction->SetNavigationBar(HintPage(m_pDedicatedPage), FString(MapListHints), FString());
        m_pInteraction->PushPageForDisplay(m_pDedicatedPage, m_bExclusiveDisplay);
        m_pInteraction->PushPageForInput(m_pDedicatedPage, 1);
    }
    // The search for the playing map is made only in a dedicated server process and on request.
    // Callers that pass 0 keep the highlight the list already has.
    if (!IsDedicatedServerProcess() || !bFindCurrent || !m_pDedicatedList)
        return;
    const FString Playing = GGameManager->GetCurrentMap();
    bool bFound = false;
    // Rows hold display names, so each is turned back into a file name before the comparison. The
    // search stops at the first match, which matters when the same map is in the rotation twice.
    for (INT Row = 0; Row < (INT)m_pDedicatedList->m_lstItems.size() && !bFound; Row++)
        if (appStricmp(*GetMapFileName(MapListColumn(*m_pDedicatedList, Row, 0)), *Playing) == 0)
        {
            m_pDedicatedList->m_nSelection = Row;
            bFound = true;
        }
    if (m_pParentPage && m_pInteraction)
        m_pInteraction->SetNavigationBar(m_pParentPage, FString(bFound ? MapListHints : MapListJumpHints), FString());
}

/*-----------------------------------------------------------------------------
	The dedicated server's rotation.
-----------------------------------------------------------------------------*/

void CServerUIMapListManager::LoadDedicatedServerMapList()
{
    // Rebuilds the rotation from the server options' map list, keeping the slot order. Without
    // that list or the game manager the loop does not run and the page ends up empty.
    if (m_pDedicatedList)
        m_pDedicatedList->RemoveAllItems();
    EmptyRotation();
    AKvMapList* Rotation = GServerOptions ? GServerOptions->MapList : nullptr;
    for (INT Slot = 0; Rotation && GGameManager && Slot < MAX_ROTATION; Slot++)
    {
        // Unused slots may lie between used ones, so the loop skips them instead of stopping at
        // the first.
        if (!Rotation->Maps[Slot].Len() || !Rotation->GameType[Slot].Len())
            continue;
        const FString Map = FString(Rotation->Maps[Slot]).Caps();
        TArray<FString> Maps;
        TArray<INT> Limits;
        // The slot's game type is tested above merely for being filled in; the maps are fetched
        // for the manager's own game type and player limit. A slot whose map is not among them is
        // dropped, and a kept entry is stored with m_eGameType.
        GGameManager->GetMapList(m_eGameType, m_iMaxPlayers, Maps, Limits, m_bDedicated);
        for (INT i = 0; i < Maps.Num(); i++)
            if (appStricmp(*Maps(i), *Map) == 0)
            {
                // The limit is kept as text, ready for the list column. A match at i = 2 with just
                // two limits returned stores "0".
                m_aRotation.AddItem(new STMapInfo{FString::Printf("%i", i < Limits.Num() ? Limits(i) : 0), Map,
                                                  m_eGameType});
                break;
            }
    }
    RefreshDedicatedServerMapList();
}

// Row i stands for m_aRotation(i). This list is not sorted, unlike the selection list, because
// RemoveSelectedDedicatedServerMap uses one row number for both. Each refresh moves the highlight
// back to row 0.
void CServerUIMapListManager::RefreshDedicatedServerMapList()
{
    if (!m_pDedicatedList)
        return;
    m_pDedicatedList->RemoveAllItems();
    const bool bTwoColumns = m_pDedicatedList->m_lstColumns.size() >= 2;
    for (INT i = 0; i < m_aRotation.Num(); i++)
    {
        m_pDedicatedList->m_lstItems.emplace_back("", nullptr);
        if (i == 0)
            m_pDedicatedList->m_nSelection = 0;
        m_pDedicatedList->SetItemColumn(i, 0, *GetMapDisplayName(m_aRotation(i)->m_szMapName));
        if (bTwoColumns)
            m_pDedicatedList->SetItemColumn(i, 1, *m_aRotation(i)->m_szMaxPlayers);
    }
    SetVisibleRows(m_pDedicatedList);
}

void CServerUIMapListManager::RemoveSelectedDedicatedServerMap()
{
    if (!m_pDedicatedList || m_pDedicatedList->m_lstItems.empty())
        return;
    if (HasSelection(m_pDedicatedList))
    {
        // Copied before the removal, because the same number is needed afterwards for the rotation
        // entry and the new highlight.
        const INT Row = m_pDedicatedList->m_nSelection;
        m_pDedicatedList->RemoveItem(Row);
        if (Row < m_aRotation.Num())
        {
            // The entry is freed first, since Remove takes its pointer out of the array.
            delete m_aRotation(Row);
            m_aRotation.Remove(Row);
        }
        const INT Left = (INT)m_pDedicatedList->m_lstItems.size();
        // The highlight stays at the same position, or moves up when the last row went. Removing
        // row 1 of 4 leaves 3 rows and highlights row 1; removing row 3 of 4 highlights row 2.
        if (Left)
            m_pDedicatedList->m_nSelection = Row < Left ? Row : Row - 1;
    }
    SetVisibleRows(m_pDedicatedList);
}

/*-----------------------------------------------------------------------------
	Choices.
-----------------------------------------------------------------------------*/

void CServerUIMapListManager::SelectCurrentMap()
{
    if (!HasSelection(m_pMapList))
        return;
    const INT Row = m_pMapList->m_nSelection;
    // The row holds the display name, so it is translated back; the notify object and the rotation
    // both work with file names.
    m_szCurrentMap = GetMapFileName(MapListColumn(*m_pMapList, Row, 0));
    // Outside dedicated mode the pages are not popped here; closing them is up to the notify
    // object.
    if (!m_bDedicated)
    {
        if (m_pNotify)
            m_pNotify->MapListAccepted(Row, m_szCurrentMap);
        return;
    }
    PopBoth();
    // The rotation is limited to MAX_ROTATION entries, the number of slots
    // LoadDedicatedServerMapList reads. A full rotation is shown again unchanged, with a message
    // box raised after it.
    if (m_aRotation.Num() < MAX_ROTATION)
    {
        const FString Players = m_pMapList->m_lstColumns.size() >= 2 ? MapListColumn(*m_pMapList, Row, 1) : FString();
        m_aRotation.AddItem(new STMapInfo{Players, m_szCurrentMap, m_eGameType});
        // The refresh highlights row 0, and the 0 passed to the display call leaves that highlight
        // in place instead of searching for the playing map.
        RefreshDedicatedServerMapList();
        DisplayDedicatedMapList(0);
        return;
    }
    DisplayDedicatedMapList(0);
    MapListBox(MSGBOX_MapList, FString(), FString(Localize("LobbyLevelSetup", "MsgMapListFull", "KvInGameMP")));
}

void CServerUIMapListManager::SelectCurrentMapListItem()
{
    // An empty rotation cannot be accepted: the player gets a message box and the notify object
    // hears nothing from this call.
    if (!m_aRotation.Num())
    {
        MapListBox(MSGBOX_NoMapsSelected,
                   FString(Localize("LobbyLevelSetup", "MsgBoxTitleNoMapsWereSelected", "KvInGameMP")),
                   FString(Localize("LobbyLevelSetup", "MsgNoMapsWereSelected", "KvInGameMP")));
        return;
    }
    if (m_pNotify && HasSelection(m_pDedicatedList))
        m_pNotify->MapListAccepted(m_pDedicatedList->m_nSelection,
                                   GetMapFileName(MapListColumn(*m_pDedicatedList, m_pDedicatedList->m_nSelection, 0)));
}

// Keeps the hints in step with the highlight in a dedicated server process: the plain hints on the
// map being played, the jump hints on another one. The parent page carries them, so without a
// parent nothing changes.
void CServerUIMapListManager::ChangedCurrentMapListItem()
{
    if (!IsDedicatedServerProcess() || !m_pDedicatedList || m_pDedicatedList->m_lstItems.empty() || !m_pParentPage ||
        !m_pInteraction)
        return;
    const FString Selected = GetMapFileName(MapListColumn(*m_pDedicatedList, m_pDedicatedList->m_nSelection, 0));
    const bool bPlaying = appStricmp(*Selected, *GGameManager->GetCurrentMap()) == 0;
    m_pInteraction->SetNavigationBar(m_pParentPage, FString(bPlaying ? MapListHints : MapListJumpHints), FString());
}

void CServerUIMapListManager::MsgBoxAccept(int Id)
{
    if (Id == MSGBOX_NoMapsSelected && m_pNotify)
        m_pNotify->MapListCancelled();
}

/*-----------------------------------------------------------------------------
	Names and map lists.
-----------------------------------------------------------------------------*/

FString CServerUIMapListManager::GetMapDisplayName(const FString& Map)
{
    // The first request for a map asks the game manager and caches the answer. The cached pair is
    // also what GetMapFileName searches in reverse, so filling a list through this method is what
    // makes its rows translatable.
    for (const auto& Pair : m_MapNames.PairList)
        if (appStricmp(*Pair.Key, *Map) == 0)
            return Pair.Value;
    const FString Name = GGameManager ? GGameManager->GetLocalizedMissionName(Map) : FString();
    m_MapNames.Set(Map, Name);
    return Name;
}

FString CServerUIMapListManager::GetMapFileName(const FString& DisplayName)
{
    // Searches by value, so if two maps share a display name the one met first is returned. A name
    // that was not cached gives an empty string.
    for (const auto& Pair : m_MapNames.PairList)
        if (appStricmp(*Pair.Value, *DisplayName) == 0)
            return Pair.Key;
    return FString();
}

// In dedicated mode the first rotation entry counts as the current map; with an empty rotation, or
// outside that mode, it is the last map stored in m_szCurrentMap.
FString CServerUIMapListManager::GetCurrentMap() const
{
    return m_bDedicated && m_aRotation.Num() ? m_aRotation(0)->m_szMapName : m_szCurrentMap;
}

void CServerUIMapListManager::LoadMapList(BYTE Mode)
{
    if (Mode != GAMEMODE_Cooperative && Mode != GAMEMODE_Adversarial)
        return;
    AKvMapList* Rotation = GServerOptions ? GServerOptions->MapList : nullptr;
    if (!Rotation || !GGameOptions || !GGameManager)
        return;
    const bool bCooperative = Mode == GAMEMODE_Cooperative;
    // Points at the option array itself rather than a copy, and the loop below reads MAX_ROTATION
    // entries from it.
    const FStringNoInit* Saved = bCooperative ? GGameOptions->m_aCoopMapList : GGameOptions->m_aAdvMapList;
    const BYTE SavedType = bCooperative ? GGameOptions->m_eCoopMapListGameType : GGameOptions->m_eAdvMapListGameType;
    const FString ClassName = GGameManager->GetGameTypeClassName(SavedType);
    // Every slot is written, so nothing of an earlier rotation survives. A blank saved map still
    // receives the game type name, which is why LoadDedicatedServerMapList has to test the map
    // name as well.
    for (INT i = 0; i < MAX_ROTATION; i++)
    {
        Rotation->Maps[i] = Saved[i];
        Rotation->GameType[i] = ClassName;
    }
    GGameOptions->m_eMapRotationGameType = SavedType;
}

void CServerUIMapListManager::SaveMapList()
{
    if (!GGameManager)
        return;
    TArray<FString> Maps;
    if (m_bDedicated)
    {
        // An empty rotation is not saved, so it does not replace what was stored before.
        if (!m_aRotation.Num())
            return;
        for (INT i = 0; i < m_aRotation.Num(); i++)
            Maps.AddItem(m_aRotation(i)->m_szMapName);
    }
    else
        Maps.AddItem(m_szCurrentMap);
    GGameManager->SaveMapList(Maps, m_eGameType);
}

/*-----------------------------------------------------------------------------
	The handlers.
-----------------------------------------------------------------------------*/

bool KvZolvaMapSelectionEventHandler::OnClick(MNU_CFocusable& Focusable)
{
    // The handler sits on the whole page, so events from its other elements are told apart by name
    // and ignored.
    if (std::strcmp(Focusable.m_szName, "LST_Map") != 0)
        return false;
    if (GGameManager)
        GGameManager->LockOnCurrentController(0);
    m_pManager->SelectCurrentMap();
    return false;
}

bool KvZolvaMapSelectionEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    if (std::strcmp(Focusable.m_szName, "LST_Map") != 0)
        return false;
    // In dedicated mode escaping returns to the rotation page with its highlight kept. Otherwise
    // the notify object is told and no page is popped here.
    if (m_pManager->m_bDedicated)
    {
        if (m_pDisplayStack)
            m_pDisplayStack->Pop(false);
        if (m_pInputStack)
            m_pInputStack->Pop(false);
        m_pManager->DisplayDedicatedMapList(0);
    }
    else if (m_pManager->m_pNotify)
        m_pManager->m_pNotify->MapListCancelled();
    return false;
}

// Rechecks the hints when the rotation list receives the focus, since the highlighted map decides
// which set applies.
bool KvZolvaDedicatedMapListEventHandler::OnSetFocus(MNU_CFocusable& Focusable)
{
    if (std::strcmp(Focusable.m_szName, "LST_MapList") == 0)
        m_pManager->ChangedCurrentMapListItem();
    return false;
}

bool KvZolvaDedicatedMapListEventHandler::OnClick(MNU_CFocusable& Focusable)
{
    if (std::strcmp(Focusable.m_szName, "LST_MapList") != 0)
        return false;
    if (GGameManager)
        GGameManager->LockOnCurrentController(0);
    m_pManager->SelectCurrentMapListItem();
    return false;
}

bool KvZolvaDedicatedMapListEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    // Leaves both stacks as they are; the notify object decides what follows the cancellation.
    if (std::strcmp(Focusable.m_szName, "LST_MapList") == 0 && m_pManager->m_pNotify)
        m_pManager->m_pNotify->MapListCancelled();
    return false;
}

// The keys work whichever element has the focus, as the focusable is not examined. X replaces the
// rotation page with the selection page, popping first so that the two do not pile up; Y removes
// the highlighted map.
bool KvZolvaDedicatedMapListEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey Key)
{
    if (Key == MapListKeyX)
    {
        if (m_pDisplayStack)
            m_pDisplayStack->Pop(false);
        if (m_pInputStack)
            m_pInputStack->Pop(false);
        m_pManager->DisplayMapSelection();
    }
    else if (Key == MapListKeyY)
        m_pManager->RemoveSelectedDedicatedServerMap();
    return false;
}
