/*
 * Reads the memory card's slots into g_Profiles, lists them on the profile page and turns a pick
 * into a memory-card flow. GetProfileInfoFromMC fills the table and Display shows whatever the
 * table holds, so the read has to come first for current rows. ProfileListBoxAccept takes the
 * selected row as the slot number, and m_eOperateState decides which flow Start begins. Row, table
 * index and slot number must therefore stay the same number.
 */
#include "menu/screens/MCProfileMenuManager.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/IGEventHandlers.h"
#include "menu/screens/MCProfileEventHandlers.h"
#include "menu/screens/MCProfilePageHandlers.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "menu/screens/MenuScreenLookup.h"

TArray<stProfileInfo> g_Profiles;
MCProfileMenuManager* g_pMCProfileMenuManager = nullptr;

namespace
{
using CardMenu = MemoryCardMenuManager;
constexpr const char* ProfileListPage = "P_memorycard";

// A text of the area of that name in the package; null when either is
// missing.
MNU_CText* AreaText(MNU_CPackage* Package, const char* Area, const char* Name)
{
    if (!Package)
        return nullptr;
    // Names are compared ignoring case. An element with the right name that is not a text is
    // passed over and the search goes on, so the cast below is only reached for a text widget.
    for (MNU_CArea* A : Package->m_lstAreas)
        if (A && appStricmp(A->m_szName, Area) == 0)
            for (MNU_CElement* E : A->m_lstElements)
                if (E && appStricmp(E->m_szName, Name) == 0 && E->m_pWidget &&
                    E->m_pWidget->GetType() == MNU_CWidget::TEXT)
                    return static_cast<MNU_CText*>(E->m_pWidget);
    return nullptr;
}

// Gives an empty string for a row outside the list or a column the row does not have, so callers
// can pass a selection of -1. Column has to be 0 or more.
std::string ColumnText(const MNU_CList& List, INT Row, INT Column)
{
    if (Row < 0 || Row >= (INT)List.m_lstItems.size())
        return std::string();
    const auto& Columns = List.m_lstItems[Row].m_lstColumns;
    return Column < (INT)Columns.size() ? Columns[Column].m_strText : std::string();
}

// Title and Text are keys in the PROFILES section, not the words shown. Without a box manager
// nothing appears and Handler gets no answer.
void ProfileBox(int Id, const char* Title, const char* Text, unsigned Buttons, KvZolvaMessageBoxHandler* Handler)
{
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(Id, FString(Localize("PROFILES", Title, "PregameMenus")),
                                        FString(Localize("PROFILES", Text, "PregameMenus")), Buttons, 0, Handler,
                                        FString(), FString(), 0, 0);
}
} // namespace

MCProfileMenuManager::MCProfileMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                           UKvZolvaInteraction* Interaction)
    : m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input)
{
}

MCProfileMenuManager::~MCProfileMenuManager()
{
    // The global is cleared only while it still points to this manager's handler, and before the
    // delete, so it is not left dangling and a handler set by someone else stays.
    if (m_pOwnBoxHandler && g_pIGMBoxHandler == m_pOwnBoxHandler)
        g_pIGMBoxHandler = nullptr;
    delete m_pOwnBoxHandler;
}

void MCProfileMenuManager::InitPages()
{
    // No package in its slot: the loader reported it already.
    MNU_CPackage* Package = CMenuScreenLookup::Package(PACKAGE_Profiles);
    m_pPage = Package ? CMenuScreenLookup::FindPage(Package, ProfileListPage) : nullptr;
    if (m_pPage)
    {
        MNU_CUtil::SelectDefaultElement(m_pPage);
        CMenuScreenLookup::PushEventHandler(m_pPage, new MCProfileListEventHandler(m_pDisplayStack, m_pInputStack, this));
        CMenuScreenLookup::PushPageHandler(m_pPage, new MCProfilePageHandler(this));
    }
    // An existing handler is left in place; m_pOwnBoxHandler then stays null and the destructor
    // has nothing to delete.
    if (!g_pIGMBoxHandler)
        g_pIGMBoxHandler = m_pOwnBoxHandler = new KvZolvaIGMBoxHandler(m_pInteraction, m_pDisplayStack, m_pInputStack);
}

bool MCProfileMenuManager::GetProfileInfoFromMC()
{
    g_Profiles.Empty();
    MemoryCardManager* Card = MemoryCardManager::Create();
    INT Free = 0, Formatted = 0;
    if (!Card->CheckMCardState(0, Free, Formatted))
    {
        // Blank entries are added even without a card, so the table has SLOT_COUNT entries on both
        // paths and the list can still be drawn.
        for (INT i = 0; i < CardMenu::SLOT_COUNT; i++)
            new (g_Profiles) stProfileInfo();
        Card->state = CardMenu::MC_CHECKING_NOCARD;
        if (g_pMemoryCardMenuManager)
            g_pMemoryCardMenuManager->Update(CardMenu::MC_CHECKING_NOCARD);
        return false;
    }
    CardMenu::RefreshSlotInfo();
    for (INT i = 0; i < CardMenu::SLOT_COUNT; i++)
    {
        stProfileInfo* Info = new (g_Profiles) stProfileInfo();
        // The entry is already in the table, so skipping leaves it blank instead of closing the
        // gap. With slots 0 and 2 used, entry 1 is blank and entry 2 is still slot 2.
        if (CardMenu::SlotState[i] != 1)
            continue;
        Info->bUsed = 1;
        Info->ProfileName = CardMenu::SlotProfileName[i];
        Info->SaveDate = CardMenu::SlotSaveDate[i];
        Info->AccountName = CardMenu::SlotAccountName[i];
        Info->Password = CardMenu::SlotPassword[i];
        Info->TimePlayed = CardMenu::SlotTimePlayed[i];
        Info->PlayerCampaign[0] = CardMenu::SlotPlayerCampaign0[i];
        Info->PlayerCampaign[1] = CardMenu::SlotPlayerCampaign1[i];
        Info->PlayerCampaign[2] = CardMenu::SlotPlayerCampaign2[i];
    }
    return true;
}

void MCProfileMenuManager::PopulateProfileList(TArray<stProfileInfo>& Profiles)
{
    MNU_CList* List = CMenuScreenLookup::FindList(m_pPage, "SL_Profiles");
    if (!List)
        return;
    List->RemoveAllItems();
    // ShowProfileInfo and ProfileListBoxAccept read the name as column 0 without asking for its
    // number, so it has to stay the first column.
    const INT Name = List->UseAsColumn("L_Profile_Name");
    const INT Time = List->UseAsColumn("L_Play_Time");
    const INT Date = List->UseAsColumn("L_Save_Date");
    for (INT i = 0; i < Profiles.Num(); i++)
    {
        List->m_lstItems.emplace_back("", nullptr);
        const INT Row = (INT)List->m_lstItems.size() - 1;
        if (Row == 0)
            List->m_nSelection = 0;
        const stProfileInfo& Info = Profiles(i);
        // A free slot is marked by the word EMPTY in its name column. ProfileListBoxAccept
        // recognises it by that word, not by bUsed, so the two texts must match.
        if (Info.bUsed)
        {
            List->SetItemColumn(Row, Name, *Info.ProfileName);
            List->SetItemColumn(Row, Time, *Info.TimePlayed);
            List->SetItemColumn(Row, Date, *Info.SaveDate);
        }
        else
            List->SetItemColumn(Row, Name, "EMPTY");
    }
    // At most four rows are visible: ten profiles give 4, three give 3, none gives 0.
    List->m_nRowCount = Profiles.Num() < 4 ? Profiles.Num() : 4;
    // An empty table selects -1, which ShowProfileInfo and ProfileListBoxAccept both reject.
    List->m_nSelection = Profiles.Num() ? 0 : -1;
    ShowProfileInfo();
}

void MCProfileMenuManager::ShowProfileInfo()
{
    MNU_CList* List = m_pPage ? CMenuScreenLookup::FindList(m_pPage, "SL_Profiles") : nullptr;
    // Without a valid selection the detail texts keep what they last showed.
    if (!List || List->m_nSelection < 0 || List->m_nSelection >= (INT)List->m_lstItems.size())
        return;
    MNU_CPackage* Package = CMenuScreenLookup::Package(PACKAGE_Profiles);
    if (MNU_CText* Name = AreaText(Package, "A_profile_info", "L_namevalue"))
        Name->m_strText = ColumnText(*List, List->m_nSelection, 0);
    if (MNU_CText* Online = AreaText(Package, "A_profile_info", "L_onlinevalue"))
        Online->m_strText = ColumnText(*List, List->m_nSelection, 2);
}

void MCProfileMenuManager::Display()
{
    if (m_pPage && m_pInteraction)
    {
        // The two stacks are checked separately, so a second call does not push the page twice and
        // a page on top of only one stack is added to the other.
        if (!CMenuScreenLookup::IsTop(m_pDisplayStack, ProfileListPage))
            m_pInteraction->PushPageForDisplay(m_pPage, 0);
        if (!CMenuScreenLookup::IsTop(m_pInputStack, ProfileListPage))
            m_pInteraction->PushPageForInput(m_pPage, 0);
    }
    // The rows are rebuilt even when the page was already up, so Display also serves as a refresh.
    PopulateProfileList(g_Profiles);
}

void MCProfileMenuManager::PopList()
{
    // Each stack is popped only while the list is its top page; otherwise a page lying over it
    // would be removed instead.
    if (CMenuScreenLookup::IsTop(m_pDisplayStack, ProfileListPage))
        m_pDisplayStack->Pop(false);
    if (CMenuScreenLookup::IsTop(m_pInputStack, ProfileListPage))
        m_pInputStack->Pop(false);
}

void MCProfileMenuManager::Start(INT State)
{
    // The list goes first: if the flow put a page of its own on top, the checks in PopList would
    // fail and the list would stay underneath.
    PopList();
    CardMenu::StartFlow(State);
}

void MCProfileMenuManager::ProfileListBoxAccept()
{
    MNU_CList* List = CMenuScreenLookup::FindList(m_pPage, "SL_Profiles");
    if (!List)
        return;
    // A click without a selected row, or on a row beyond the card's slots,
    // would make a save write outside the slot tables.
    const INT Row = List->m_nSelection;
    if (Row < 0 || Row >= (INT)List->m_lstItems.size() || Row >= CardMenu::SLOT_COUNT)
        return;
    // Start passes on only a state, so the slot has to be set before it is called. It is set even
    // if the pick then starts nothing, as when loading from an empty row.
    CardMenu::iCurSlot = Row;
    const std::string Name = ColumnText(*List, Row, 0);
    // A blank name is not a free slot, which reads EMPTY, so no flow is started for it and the
    // error box appears.
    if (Name.empty())
    {
        ProfileBox(MSGBOX_ProfileError, "PROFILEERRORLOAD_TITLE", "PROFILEERRORLOAD_MSG",
                   KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, this);
        return;
    }
    const bool Empty = appStricmp(Name.c_str(), "EMPTY") == 0;
    switch (m_eOperateState)
    {
    case MCPROFILE_Save:
        // A free slot can go on to the save checks, while a used one takes the overwrite flow.
        Start(Empty ? CardMenu::MC_SAVE_CHECKING_INFO : CardMenu::MC_SAVE_OVERWRITE);
        break;
    case MCPROFILE_Load:
        // Loading needs a used slot; a pick on an empty one leaves the list open.
        if (!Empty)
            Start(CardMenu::MC_LOAD_CHECKING);
        break;
    case MCPROFILE_Choose:
        if (Empty)
            break;
        // The profile is created under the row's name before the load flow starts.
        if (GGameManager)
            GGameManager->CreateProfile(FString(Name.c_str()));
        Start(CardMenu::MC_LOAD_CHECKING);
        // Start has already taken the list off the stacks, so the main page is added to each one
        // where it is not on top. Nothing is pushed if the page is not found.
        if (MNU_CPage* Main = CMenuScreenLookup::FindPage(2, "P_Main"); Main && m_pInteraction)
        {
            if (!CMenuScreenLookup::IsTop(m_pInputStack, "P_Main"))
                m_pInteraction->PushPageForInput(Main, 1);
            if (!CMenuScreenLookup::IsTop(m_pDisplayStack, "P_Main"))
                m_pInteraction->PushPageForDisplay(Main, 1);
        }
        break;
    default:
        break;
    }
}

void MCProfileMenuManager::ProfileListBoxBack()
{
    // The list can be left only with a valid current profile. Without one, or without a game
    // manager, it stays up and a box is shown over it.
    if (GGameManager && GGameManager->IsProfileValid(GGameManager->GetCurrentProfile()))
        PopList();
    else
        ProfileBox(0, "SELECTTITLE", "SELECTMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, nullptr);
}

void MCProfileMenuManager::KeyBoardEntryCanceled()
{
    // No handler is passed, so the answer to this box does not come back to the manager.
    ProfileBox(MSGBOX_CreateProfile, "CREATETITLE", "CREATEMSG", KvZolvaMessageBoxManager::MSGBOX_Accept, nullptr);
}
