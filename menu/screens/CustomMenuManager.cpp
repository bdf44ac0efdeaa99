/*
 * Runs the custom mission pages, where the player picks a game type, a map and a difficulty and
 * then starts. Buttons carry a handler with an identifier, which passes focus, click and escape
 * events to the global manager. A pick is written to the game manager, RefreshData rebuilds the
 * texts and the mission list from it, and BackToSummary unwinds both page stacks to the main page
 * and shows the summary again. Start copies the picks to the game options, from which Display
 * restores them at the next opening. InitializePages has to come first, since it attaches the
 * handlers and creates the split-screen manager.
 */
#include "menu/screens/CustomMenuManager.h"

#include "core/XnLocalize.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/KvSplitScreenManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGZolvaManager.h"

// The button handlers reach the manager through this pointer and do nothing while it is null.
CustomMenuManager* g_pCustomMenuManager = nullptr;

namespace
{
typedef CMenuScreenLookup CustomLookup;

constexpr const char* CustomMenuFile = "PregameMenus";
constexpr const char* CustomBgMovie = "P_Menus\\BG_multiplayer.bik";
constexpr const char* CustomMainPage = "P_CustomMission";

// The difficulties' and game types' buttons and pictures.
const char* const CustomDifficultyButtons[3] = {"B_Recruit", "B_Veteran", "B_Elite"};
// Rows are read with Difficulty - 1, so they must stay in the order Recruit, Veteran, Elite. The
// first column goes to the page's "_a" image and the second to its "_b" image.
const char* const CustomDifficultyPictures[3][2] = {
    {"D_Recruit_a", "D_Recruit_b"}, {"D_Veteran_a", "D_Veteran_b"}, {"D_Elite_a", "D_Elite_b"}};

// Sets the page's image to the front end's material of that name (none for
// a null name).
void CustomSetPicture(MNU_CPage* Page, const char* Element, const char* Material)
{
    MNU_CElement* Found = CustomLookup::FindElement(Page, Element);
    // An element that is missing, or that holds another kind of widget, leaves the page unchanged.
    MNU_CImage* Image = Found ? dynamic_cast<MNU_CImage*>(Found->m_pWidget) : nullptr;
    if (!Image)
        return;
    Image->m_pMaterial = Material ? MNU_CUtil::FindMaterialInPackage(
                                        CustomLookup::Package(CustomMenuManager::PACKAGE_FrontEnd), Material)
                                  : nullptr;
}

// A button labelled from (page, button, file) that reports to the manager
// with its identifier.
void CustomPrepareButton(MNU_CPage* Page, const char* Button, INT Id)
{
    CustomLookup::Label(Page, Button, CustomMenuFile);
    // Each button gets a handler of its own, because the identifier is all that tells the manager
    // which button sent the event.
    CustomLookup::PushEventHandler(CustomLookup::FindFocusable(Page, Button), new KvZolvaCustomButtonIDHandler(Id));
}

void CustomSelectDefault(MNU_CPage* Page)
{
    if (Page)
        MNU_CUtil::SelectDefaultElement(Page);
}

// The mission name an item of "SL_Maps" carries; null without one.
const FString* CustomItemMission(const MNU_CList* List, INT Index)
{
    // The range test also covers a list with no items or no selection. The string returned belongs
    // to the list item and dies with it in EmptyMissionList.
    if (!List || Index < 0 || Index >= (INT)List->m_lstItems.size())
        return nullptr;
    return static_cast<const FString*>(List->m_lstItems[Index].m_pUser);
}

// Pops pages until the named one is on top, comparing names without regard to case.
void CustomPopTo(MNU_CPageStack* Stack, const char* Name)
{
    if (!Stack)
        return;
    // The stack is searched before anything is popped: if the page were not in it, the loop below
    // would throw away every other page looking for it.
    bool bHolds = false;
    for (const MNU_CPageStack::ManagedPage& Entry : Stack->m_lstPages)
        bHolds = bHolds || appStricmp(Entry.m_pPage->m_szName, Name) == 0;
    while (bHolds && !CustomLookup::IsTop(Stack, Name))
        Stack->Pop(false);
}
} // namespace

CustomMenuManager::CustomMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction)
{
}

// The list items point to strings allocated by PopulateMissionList, and nothing but
// EmptyMissionList frees them.
CustomMenuManager::~CustomMenuManager()
{
    EmptyMissionList();
}

MNU_CPage* CustomMenuManager::Page(const char* Name)
{
    return CustomLookup::FindPage(PACKAGE_FrontEnd, Name);
}

/*-----------------------------------------------------------------------------
	Building and opening.
-----------------------------------------------------------------------------*/

void CustomMenuManager::InitializePages()
{
    // Meant to run once, as each call pushes new handlers onto the same pages and buttons.
    MNU_CPage* Main = Page(CustomMainPage);
    CustomSelectDefault(Main);
    CustomLookup::Label(Main, "L_Title", CustomMenuFile);
    if (Main && m_pInteraction)
        CustomLookup::PushPageHandler(
            Main, new KvNavigationPageHandler(m_pInteraction, FString("A,CUSTOMMISSION_A,B,CUSTOMMISSION_B,"), Main));

    CustomPrepareButton(Main, "B_GameType", BUTTON_GameType);
    MNU_CPage* GameTypes = Page("P_CustomMissionGameType");
    CustomSelectDefault(GameTypes);
    CustomPrepareButton(GameTypes, "B_Practice", BUTTON_Practice);
    CustomPrepareButton(GameTypes, "B_TerroHunt", BUTTON_TerroHunt);
    CustomPrepareButton(Main, "B_Map", BUTTON_Map);
    MNU_CPage* Missions = Page("P_CustomMissionMap");
    CustomSelectDefault(Missions);
    // This handler sits on the page, not on a button: one identifier serves every mission, and the
    // selection in "SL_Maps" tells which is meant.
    CustomLookup::PushEventHandler(Missions, new KvZolvaCustomButtonIDHandler(BUTTON_Mission));
    CustomPrepareButton(Main, "B_Difficulty", BUTTON_Difficulty);
    MNU_CPage* Difficulties = Page("P_MissionDifficulty");
    CustomSelectDefault(Difficulties);
    // The identifiers must follow the order of CustomDifficultyButtons. For d = 2 "B_Elite" gets
    // BUTTON_Recruit + 2, which ButtonClicked turns back into a difficulty by the same offset.
    for (INT d = 0; d < 3; d++)
        CustomPrepareButton(Difficulties, CustomDifficultyButtons[d], BUTTON_Recruit + d);
    CustomPrepareButton(Main, "B_Start", BUTTON_Start);
    if (Main && m_pInteraction)
        m_pInteraction->SetBgVid(Main, "PH_Vid", FString(CustomBgMovie), nullptr);

    // A later call keeps the existing split-screen manager.
    if (!m_pSplitScreenManager)
    {
        m_pSplitScreenManager = new SplitScreenMenuManager(m_pDisplayStack, m_pInputStack, m_pInteraction);
        m_pSplitScreenManager->InitPages();
    }
}

void CustomMenuManager::Display()
{
    MNU_CPage* Main = Page(CustomMainPage);
    // The title depends on m_bSplitScreen, so that flag has to be set before the page is
    // displayed.
    CustomLookup::Label(Main, "L_Title", CustomMainPage, m_bSplitScreen ? "L_TitleSplit" : "L_Title", CustomMenuFile);
    if (m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(Main, 1);
        m_pInteraction->PushPageForInput(Main, 1);
    }
    if (GGameManager && GGameOptions)
    {
        GGameManager->SetMissionDifficulty((EMissionDifficulty)GGameOptions->CustomMissionDifficulty);
        // The game type is restored before the missions are fetched, because the query below asks
        // for the current type.
        GGameManager->SetCurrentMissionGameType(GGameOptions->CustomMissionGameType);
        TArray<FString> Offered;
        GGameManager->GetAvailableMissions(Offered, GGameManager->GetCurrentMissionGameType());
        INT Found = -1;
        // The search stops at the first match. If A, B and C are offered and B was played last,
        // Found becomes 1 and B is restored; if D was last, Found stays -1 and A is taken.
        for (INT i = 0; i < Offered.Num() && Found < 0; i++)
            if (appStricmp(*Offered(i), *GGameOptions->LastCustomMission) == 0)
                Found = i;
        // A game type that offers nothing keeps the current mission.
        if (Found >= 0)
            GGameManager->SetCurrentMission(GGameOptions->LastCustomMission);
        else if (Offered.Num())
            GGameManager->SetCurrentMission(Offered(0));
    }
    // Follows the restoring above, since the texts and the list's selection come from the game
    // manager's current values. The mission picture in turn needs that selection, so it is
    // refreshed afterwards.
    RefreshData();
    RefreshMissionImage();
    CleanSectionSelection();
    if (Main)
        PGZolvaManager::Uncheck(Main->m_pFocusedElement);
    // The summary is pushed for display only, so input stays with the buttons of the main page.
    if (m_pInteraction)
        m_pInteraction->PushPageForDisplay(Page("P_MissionMain"), 0);
    CustomSelectDefault(Main);
}

/*-----------------------------------------------------------------------------
	The summary and the mission list.
-----------------------------------------------------------------------------*/

void CustomMenuManager::RefreshData()
{
    if (!GGameManager)
        return;
    const FString GameType = GGameManager->GetLocalizedGameType(GGameManager->GetCurrentMissionGameType());
    CustomLookup::SetText(Page(CustomMainPage), "L_CurrentGameType", *GameType);
    // The list is rebuilt each time because the missions offered depend on the game type. Emptying
    // it first frees the old strings and prevents duplicate rows.
    EmptyMissionList();
    PopulateMissionList();
    MNU_CPage* Summary = Page("P_MissionMain");
    const FString Mission = GGameManager->GetCurrentMission();
    CustomLookup::SetText(Summary, "L_CurrentMission", *GGameManager->GetLocalizedMissionName(Mission));
    CustomLookup::SetText(Summary, "L_CurrentDifficulty",
                          *GGameManager->GetLocalizedDifficulty(GGameManager->GetMissionDifficulty()));
    CustomSetPicture(Summary, "I_CurrentMission", *GGameManager->GetPreviewTextureName(Mission));
}

void CustomMenuManager::PopulateMissionList()
{
    MNU_CList* List = CustomLookup::FindList(Page("P_CustomMissionMap"), "SL_Maps");
    if (!List || !GGameManager)
        return;
    const FString Current = GGameManager->GetCurrentMission();
    TArray<FString> Offered;
    GGameManager->GetAvailableMissions(Offered, GGameManager->GetCurrentMissionGameType());
    for (INT i = 0; i < Offered.Num(); i++)
    {
        const FString Name = GGameManager->GetLocalizedMissionName(Offered(i));
        // Each item owns a heap copy of the mission's internal name beside the localised name it
        // shows, so a click can be traced back to the mission. EmptyMissionList must free it as
        // the same type.
        List->m_lstItems.emplace_back(*Name, new FString(Offered(i)));
        const INT Index = (INT)List->m_lstItems.size() - 1;
        // The first mission is selected as a fallback, and the current one replaces it if found.
        // With three missions and the third one current, the selection goes from 0 to 2.
        if (Index == 0)
            List->m_nSelection = 0;
        if (appStricmp(*Offered(i), *Current) == 0)
            List->m_nSelection = Index;
    }
}

void CustomMenuManager::EmptyMissionList()
{
    // The pages may be gone already when the front end is torn down.
    MNU_CPage* Missions = MNU_CUtil::FindPageInPackage(CustomLookup::Package(PACKAGE_FrontEnd), "P_CustomMissionMap");
    MNU_CElement* Element = Missions ? MNU_CUtil::FindElementInArea(Missions, "SL_Maps") : nullptr;
    MNU_CList* List = Element ? dynamic_cast<MNU_CList*>(Element->m_pWidget) : nullptr;
    if (!List)
        return;
    // The strings are freed before the items are removed, because afterwards no pointer to them
    // would be left.
    for (MNU_CList::Item& Item : List->m_lstItems)
    {
        delete static_cast<FString*>(Item.m_pUser);
        Item.m_pUser = nullptr;
    }
    List->RemoveAllItems();
}

/*-----------------------------------------------------------------------------
	Pictures of the highlighted entry.
-----------------------------------------------------------------------------*/

void CustomMenuManager::RefreshMissionImage()
{
    MNU_CPage* Missions = Page("P_CustomMissionMap");
    MNU_CList* List = CustomLookup::FindList(Missions, "SL_Maps");
    const FString* Mission = List ? CustomItemMission(List, List->m_nSelection) : nullptr;
    // Without a valid selection the picture shown before stays in place.
    if (Mission && GGameManager)
        CustomSetPicture(Missions, "I_CurrentMission", *GGameManager->GetPreviewTextureName(*Mission));
}

// An identifier other than the two game types clears both pictures, as a null name removes the
// material.
void CustomMenuManager::RefreshGameTypeImage(INT Id)
{
    MNU_CPage* GameTypes = Page("P_CustomMissionGameType");
    const bool bPractice = Id == BUTTON_Practice, bHunt = Id == BUTTON_TerroHunt;
    CustomSetPicture(GameTypes, "I_CurrentGameType_a", bPractice ? "GT_Practice_a" : bHunt ? "GT_TerroHunt_a" : nullptr);
    CustomSetPicture(GameTypes, "I_CurrentGameType_b", bPractice ? "GT_Practice_b" : bHunt ? "GT_TerroHunt_b" : nullptr);
}

void CustomMenuManager::RefreshDifficultyImage(EMissionDifficulty Difficulty)
{
    MNU_CPage* Difficulties = Page("P_MissionDifficulty");
    // Guards the table lookups below. A value outside Recruit to Elite, such as MISSION_None,
    // clears both pictures instead of indexing past the table.
    const bool bKnown = Difficulty >= MISSION_Recruit && Difficulty <= MISSION_Elite;
    CustomSetPicture(Difficulties, "I_CurrentDifficulty_a", bKnown ? CustomDifficultyPictures[Difficulty - 1][0] : nullptr);
    CustomSetPicture(Difficulties, "I_CurrentDifficulty_b", bKnown ? CustomDifficultyPictures[Difficulty - 1][1] : nullptr);
}

/*-----------------------------------------------------------------------------
	The buttons.
-----------------------------------------------------------------------------*/

void CustomMenuManager::ButtonClicked(INT Id)
{
    switch (Id)
    {
    case BUTTON_GameType:
        DisplayGameType();
        return;
    case BUTTON_Map:
    {
        // Any section still open is closed first, so sub-pages do not pile up over the main page.
        CleanSectionSelection();
        MNU_CPage* Missions = Page("P_CustomMissionMap");
        if (m_pInteraction)
        {
            m_pInteraction->PushPageForDisplay(Missions, 0);
            m_pInteraction->PushPageForInput(Missions, 0);
        }
        // The selection is the current mission when the list holds it, so the picture matches the
        // highlighted row as the page opens.
        RefreshMissionImage();
        return;
    }
    case BUTTON_Difficulty:
        DisplayDifficulty();
        return;
    case BUTTON_Start:
        // Start is the one identifier that leaves the switch; every other case returns, so the
        // code below it belongs to Start alone.
        break;
    case BUTTON_Recruit:
    case BUTTON_Veteran:
    case BUTTON_Elite:
        // The button's offset is carried over to the difficulty: BUTTON_Elite is 2 above
        // BUTTON_Recruit and so gives MISSION_Recruit + 2. Both enumerations must keep the same
        // order.
        if (GGameManager)
            GGameManager->SetMissionDifficulty((EMissionDifficulty)(Id - BUTTON_Recruit + MISSION_Recruit));
        // The texts are refreshed before the summary is pushed, so it appears with the new choice.
        RefreshData();
        BackToSummary();
        return;
    case BUTTON_Practice:
    case BUTTON_TerroHunt:
        if (GGameManager)
            GGameManager->SetCurrentMissionGameType(Id == BUTTON_Practice ? GAMETYPE_PracticeMode : GAMETYPE_TerroristHunt);
        RefreshData();
        BackToSummary();
        return;
    case BUTTON_Mission:
    {
        MNU_CList* List = CustomLookup::FindList(Page("P_CustomMissionMap"), "SL_Maps");
        // A click without a valid selection changes no mission but still returns to the summary.
        const FString* Mission = List ? CustomItemMission(List, List->m_nSelection) : nullptr;
        // The copy is freed as RefreshData empties the list: copy it first.
        if (Mission && GGameManager)
            GGameManager->SetCurrentMission(FString(*Mission));
        RefreshData();
        BackToSummary();
        return;
    }
    default:
        return;
    }

    // Start: the choices kept in the game options, then planning or the
    // split-screen set-up.
    BackToSummary();
    if (GGameManager)
    {
        if (GGameOptions)
        {
            // These three fields are the ones Display reads back. They are filled before
            // SaveCurrentProfile is called below.
            GGameOptions->CustomMissionDifficulty = (BYTE)GGameManager->GetMissionDifficulty();
            GGameOptions->CustomMissionGameType = GGameManager->GetCurrentMissionGameType();
            GGameOptions->LastCustomMission = GGameManager->GetCurrentMission();
        }
        GGameManager->SetUpPlayerEquipment();
        GGameManager->SaveCurrentProfile();
    }
    // In split-screen mode the set-up page takes the place of planning, which is not opened from
    // here even if the split-screen manager is missing.
    if (m_bSplitScreen)
    {
        if (m_pSplitScreenManager)
            m_pSplitScreenManager->Display();
    }
    else if (g_pPGZolvaManager)
        g_pPGZolvaManager->Display();
}

// Moving the focus only changes the preview pictures; nothing is chosen until the click. The main
// page's section buttons have no preview and are ignored.
void CustomMenuManager::ButtonFocusChange(INT Id)
{
    if (Id >= BUTTON_Recruit && Id <= BUTTON_Elite)
        RefreshDifficultyImage((EMissionDifficulty)(Id - BUTTON_Recruit + MISSION_Recruit));
    else if (Id == BUTTON_Practice || Id == BUTTON_TerroHunt)
        RefreshGameTypeImage(Id);
    else if (Id == BUTTON_Mission)
        RefreshMissionImage();
}

void CustomMenuManager::CancelSelection(INT Id)
{
    // The ranges rely on the order of the identifiers: the main page's buttons run from
    // BUTTON_GameType to BUTTON_Start, the sub-pages' entries from BUTTON_Recruit to
    // BUTTON_Mission. A new identifier has to go into the right group. Escape leaves the screen
    // from the first group and returns to the summary from the second.
    if (Id >= BUTTON_GameType && Id <= BUTTON_Start)
    {
        if (m_pDisplayStack)
            m_pDisplayStack->Pop(true);
        if (m_pInputStack)
            m_pInputStack->Pop(true);
    }
    else if (Id >= BUTTON_Recruit && Id <= BUTTON_Mission)
        BackToSummary();
}

// Shared ending of a pick, a cancelled section and Start. The stacks are unwound before the
// summary is pushed, so it lands directly above the main page and is never there twice.
void CustomMenuManager::BackToSummary()
{
    CleanSectionSelection();
    if (MNU_CPage* Main = Page(CustomMainPage))
        PGZolvaManager::Uncheck(Main->m_pFocusedElement);
    if (m_pInteraction)
        m_pInteraction->PushPageForDisplay(Page("P_MissionMain"), 0);
}

/*-----------------------------------------------------------------------------
	Sub-pages.
-----------------------------------------------------------------------------*/

void CustomMenuManager::DisplaySubPage(const char* PageName, const char* Button)
{
    // Removes the summary or another section from above the main page, so only one of them is open
    // at a time.
    CleanSectionSelection();
    MNU_CPage* Sub = Page(PageName);
    if (m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(Sub, 0);
        // Unlike the summary, a sub-page also takes the input, until CleanSectionSelection pops
        // it.
        m_pInteraction->PushPageForInput(Sub, 0);
    }
    // No button stands for the current value: the page keeps its focus.
    if (Button)
        CustomLookup::FocusElement(Sub, Button);
}

// Opens the page with the focus on the current difficulty. A value outside Recruit to Elite passes
// null, which leaves the focus as it was.
void CustomMenuManager::DisplayDifficulty()
{
    const INT Difficulty = GGameManager ? (INT)GGameManager->GetMissionDifficulty() : 0;
    DisplaySubPage("P_MissionDifficulty", Difficulty >= MISSION_Recruit && Difficulty <= MISSION_Elite
                                              ? CustomDifficultyButtons[Difficulty - MISSION_Recruit]
                                              : nullptr);
}

// Works like DisplayDifficulty: the current game type's button gets the focus, and a type with no
// button here passes null.
void CustomMenuManager::DisplayGameType()
{
    const INT GameType = GGameManager ? (INT)GGameManager->GetCurrentMissionGameType() : 0;
    DisplaySubPage("P_CustomMissionGameType", GameType == GAMETYPE_PracticeMode     ? "B_Practice"
                                              : GameType == GAMETYPE_TerroristHunt ? "B_TerroHunt"
                                                                                    : nullptr);
}

// Each stack is unwound on its own because their depths differ. With the summary showing, the
// display stack has a page above the main one while the input stack does not.
void CustomMenuManager::CleanSectionSelection()
{
    CustomPopTo(m_pDisplayStack, CustomMainPage);
    CustomPopTo(m_pInputStack, CustomMainPage);
}

/*-----------------------------------------------------------------------------
	The buttons' handler.
-----------------------------------------------------------------------------*/

bool KvZolvaCustomButtonIDHandler::OnSetFocus(MNU_CFocusable&)
{
    // The manager is looked up at each event and not stored in the handler, so a handler can exist
    // while there is no manager.
    if (g_pCustomMenuManager)
        g_pCustomMenuManager->ButtonFocusChange(m_iID);
    return false;
}

bool KvZolvaCustomButtonIDHandler::OnClick(MNU_CFocusable&)
{
    if (g_pCustomMenuManager)
        g_pCustomMenuManager->ButtonClicked(m_iID);
    return false;
}

// Escape carries the identifier of the element it came from, which is how CancelSelection tells
// leaving the screen from closing a section.
bool KvZolvaCustomButtonIDHandler::OnEscape(MNU_CFocusable&)
{
    if (g_pCustomMenuManager)
        g_pCustomMenuManager->CancelSelection(m_iID);
    return false;
}
