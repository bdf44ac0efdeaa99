/*
 * Finds the in-game menu pages in the loaded packages, attaches handlers and localized labels to
 * them, and opens them over a running mission. InitPages has to run first, because it fills the
 * global page pointers and managers that the other methods read; UnInitPages clears them again.
 * Key events and the tick both lead to DisplayEsc, which pauses the level, refreshes the page from
 * the game's state and pushes it on the display and input stacks. From then on the display stack
 * decides whether a key is kept from the game. Pages and widgets are found by name, and the setup
 * of a page that is not found is skipped.
 */
#include "menu/interaction/XnKvZolvaInteractionInGame.h"

#include "core/XnLocalize.h"
#include "engine/XnEventNames.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/XnKvGameInfo.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaHandlers.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_TextScroller.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/IGEventHandlers.h"
#include "platform/PSX2Main.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UKvZolvaInteractionInGame)

MNU_CPage* g_pSingleEsc = nullptr;
MNU_CPage* g_pDebrief = nullptr;
MNU_CTextScroller* g_pTextScroller = nullptr;
KvZolvaIGMBoxHandler* g_pIGMBoxHandler = nullptr;
INT iTickCount = 0;

namespace
{
constexpr BYTE StartKey = 0xD4;
constexpr BYTE EscapeKey = 0x1B;
// The left and right shoulder keys scroll the debriefing text.
constexpr MNU_CWidget::TKey ScrollUpKey = (MNU_CWidget::TKey)10;
constexpr MNU_CWidget::TKey ScrollDownKey = (MNU_CWidget::TKey)11;

MNU_CPage* InGamePage(const char* Name)
{
    // The in-game package sits at index 2, so at least three packages must be loaded; with fewer,
    // a null package is passed on instead of indexing past the end.
    MNU_CPackage* Package = g_pMenuPackages.size() > UKvZolvaInteractionInGame::PACKAGE_InGame
                                ? g_pMenuPackages[UKvZolvaInteractionInGame::PACKAGE_InGame]
                                : nullptr;
    return MNU_CUtil::FindPageInPackage(Package, Name);
}

// A button's label, or a text's text.
void SetInGameLabel(MNU_CPage* Page, const char* Name, const FString& Text)
{
    MNU_CElement* Element = MNU_CUtil::FindElementInArea(Page, Name);
    if (!Element || !Element->m_pWidget)
        return;
    // The button test comes first, and a plain text is recognised by its type tag, which is what
    // makes the static_cast below valid. A widget of another kind keeps its contents, so a wrong
    // name in a label list has no visible effect and raises no error.
    if (MNU_CButtonInstance* Button = dynamic_cast<MNU_CButtonInstance*>(Element->m_pWidget))
        Button->m_strDefaultLabel = *Text;
    else if (Element->m_pWidget->GetType() == MNU_CWidget::TEXT)
        static_cast<MNU_CText*>(Element->m_pWidget)->m_strText = *Text;
}

// The label from the page's section of the in-game texts.
void LocalizeLabel(MNU_CPage* Page, const char* Section, const char* Name)
{
    // The element's name doubles as the localization key: "B_Resume" on the pause page takes the
    // entry B_Resume of section P_SingleEsc in InGameMenus. Renaming a widget therefore means
    // renaming its text entry too.
    SetInGameLabel(Page, Name, FString(Localize(Section, Name, "InGameMenus")));
}

void EnableInGame(MNU_CPage* Page, const char* Name, bool bEnable)
{
    if (MNU_CFocusable* F = MNU_CUtil::FindFocusableInArea(Page, Name))
        F->Enable(bEnable);
}

// Gives null for a missing element, an element without a widget and a widget that is not a list,
// so callers need only one test before they use the list.
MNU_CList* ListOf(MNU_CElement* Element)
{
    return Element && Element->m_pWidget && Element->m_pWidget->GetType() == MNU_CWidget::LIST
               ? static_cast<MNU_CList*>(Element->m_pWidget)
               : nullptr;
}

// The cast yields null when there is no engine or when it is not a UGameEngine, so callers must
// expect a null level.
ULevel* CurrentLevel()
{
    UGameEngine* Game = Cast<UGameEngine>(g_pEngine);
    return Game ? Game->GLevel : nullptr;
}

// Looks at the display stack only; the input stack plays no part in deciding who gets a key.
bool IsPageShown()
{
    return g_pDisplayPageStack && g_pDisplayPageStack->Peek(false);
}
} // namespace

INT UKvZolvaInteractionInGame::GetMissionStatus()
{
    // Each link from level to objective manager may be absent, and any gap gives 0. A caller
    // therefore cannot tell a running mission from a level whose game is not an AKvGameInfo.
    ULevel* Level = CurrentLevel();
    ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
    AKvGameInfo* Game = Info ? Cast<AKvGameInfo>(Info->Game) : nullptr;
    return Game && Game->m_pMissionObjectiveMgr ? Game->m_pMissionObjectiveMgr->m_eMissionStatus : 0;
}

UBOOL UKvZolvaInteractionInGame::IsLevelPaused()
{
    ULevel* Level = CurrentLevel();
    return Level && Level->IsPaused();
}

void UKvZolvaInteractionInGame::AbortMission()
{
    ULevel* Level = CurrentLevel();
    ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
    AGameInfo* Game = Info ? Info->Game : nullptr;
    if (UFunction* Event = Game ? Game->FindFunction(KvABSTRACT_AbortMission) : nullptr)
        Game->ProcessEvent(Event, nullptr);
}

/*-----------------------------------------------------------------------------
	Pages.
-----------------------------------------------------------------------------*/

void UKvZolvaInteractionInGame::InitPages()
{
    // Both pointers must be set before InitESC and InitDebrief, which read the globals and return
    // at once when they are null.
    g_pSingleEsc = InGamePage("P_SingleEsc");
    g_pDebrief = InGamePage("P_Debriefing");
    InitESC();
    InitDebrief();
    // The options manager may already exist when this runs. It is then handed the current stacks,
    // package and interaction rather than being built a second time, and InitializePages runs in
    // either case.
    if (!g_pOptionsManager)
        g_pOptionsManager = new COptionsMenuManager(g_pDisplayPageStack, g_pInputPageStack,
                                                    g_pMenuPackages.size() > PACKAGE_Options
                                                        ? g_pMenuPackages[PACKAGE_Options]
                                                        : nullptr,
                                                    this);
    else
        g_pOptionsManager->Reattach(g_pDisplayPageStack, g_pInputPageStack,
                                    g_pMenuPackages.size() > PACKAGE_Options ? g_pMenuPackages[PACKAGE_Options] : nullptr,
                                    this);
    g_pOptionsManager->InitializePages(false);
    InitLoad();
    // Created once and kept until UnInitPages deletes it. NativeTick passes this handler to the
    // message box shown for a pulled pad.
    if (!g_pIGMBoxHandler)
        g_pIGMBoxHandler = new KvZolvaIGMBoxHandler(this, g_pDisplayPageStack, g_pInputPageStack);
}

void UKvZolvaInteractionInGame::InitESC()
{
    MNU_CPage* Page = g_pSingleEsc;
    if (!Page)
        return;
    // Selects the page's default element as its starting focus; DisplayEsc does this again each
    // time the page opens.
    MNU_CUtil::SelectDefaultElement(Page);
    MNU_CPackage* Package = g_pMenuPackages[PACKAGE_InGame];
    KvZolvaSinglePlayerEscHandler* Events =
        new KvZolvaSinglePlayerEscHandler(g_pDisplayPageStack, g_pInputPageStack, Package, this);
    KvNavigationPageHandler* Navigation = new KvNavigationPageHandler(this, FString("A,SPStart_A,B,SPStart_B"), Page);
    Page->PushEventHandler(Events);
    Page->PushPageHandler(Navigation);
    // Handlers are recorded in the shared list as well as pushed on the page. UnInitPages does not
    // delete them itself, so a handler added here has to be put in the list too.
    g_pMenuHandlers.push_back(Events);
    g_pMenuHandlers.push_back(Navigation);
    for (const char* Name : {"B_Resume", "B_RetryBegining", "B_Save", "B_Load", "B_Briefing", "B_Abort", "B_Options",
                             "L_GamePaused"})
        LocalizeLabel(Page, "P_SingleEsc", Name);
    EnableInGame(Page, "B_Briefing", false);
    EnableInGame(Page, "B_RetryBegining", false);
    // The end page of the demo is optional: where the package lacks it, the pause page is still
    // fully set up.
    if (MNU_CPage* Ending = InGamePage("P_Endingframe"))
    {
        KvZolvaSonyDemoFinishHandler* Finish = new KvZolvaSonyDemoFinishHandler(this);
        Ending->PushEventHandler(Finish);
        g_pMenuHandlers.push_back(Finish);
    }
}

void UKvZolvaInteractionInGame::InitDebrief()
{
    MNU_CPage* Page = g_pDebrief;
    if (!Page)
        return;
    MNU_CUtil::SelectDefaultElement(Page);
    KvZolvaDebriefEventHandler* Events = new KvZolvaDebriefEventHandler(this);
    Page->PushEventHandler(Events);
    g_pMenuHandlers.push_back(Events);
    LocalizeLabel(Page, "P_Debriefing", "B_MainMenu");
    LocalizeLabel(Page, "P_Debriefing", "B_RetryLast");

    if (MNU_CElement* Text = MNU_CUtil::FindElementInArea(Page, "L_Debriefing"))
    {
        // A scroller left from an earlier setup is freed before the new one takes over the global;
        // deleting null does nothing on the first pass.
        delete g_pTextScroller;
        g_pTextScroller = new MNU_CTextScroller(Text, 10, 2);
        // Three handlers share the one scroller: one takes the shoulder keys, one draws and one
        // follows the page's ticks. The key and tick handlers go on the page, while the draw
        // handler goes on the text element itself.
        MNU_CTextScrollerEventHandler* Scroll =
            new MNU_CTextScrollerEventHandler(*g_pTextScroller, ScrollUpKey, ScrollDownKey);
        MNU_CTextScrollerDrawHandlerOstral* Draw = new MNU_CTextScrollerDrawHandlerOstral(*g_pTextScroller);
        MNU_CTextScrollerPageHandler* Ticks = new MNU_CTextScrollerPageHandler(*g_pTextScroller);
        Page->PushEventHandler(Scroll);
        Page->PushPageHandler(Ticks);
        Text->PushDrawHandler(Draw);
        g_pMenuHandlers.push_back(Scroll);
        g_pMenuHandlers.push_back(Draw);
        g_pMenuHandlers.push_back(Ticks);
    }
    LocalizeLabel(Page, "P_Debriefing", "B_AcceptOutcome");
    if (MNU_CFocusable* Accept = MNU_CUtil::FindFocusableInArea(Page, "B_AcceptOutcome"))
    {
        // This handler is pushed on the accept button alone, not on the page, so the page's other
        // buttons do not go through it.
        KvZolvaAcceptOutcomeHandler* Outcome = new KvZolvaAcceptOutcomeHandler(this);
        Accept->PushEventHandler(Outcome);
        g_pMenuHandlers.push_back(Outcome);
    }
    LocalizeLabel(Page, "P_Debriefing", "B_Briefing");
    LocalizeLabel(Page, "P_Debriefing", "B_Retry");
    LocalizeLabel(Page, "P_Debriefing", "L_retryfrom");
    // Names the child widgets that serve as the columns of the operatives' table. They are given
    // in the order name, four life icons, then the kill and shooting figures.
    if (MNU_CList* Stats = ListOf(MNU_CUtil::FindElementInArea(Page, "SL_OperativeStats")))
        for (const char* Column : {"L_OperativeName", "I_Life0", "I_Life1", "I_Life2", "I_Life3", "L_KillCount",
                                   "L_HitAverage", "L_ShotCount", "L_HitCount"})
            Stats->UseAsColumn(Column);
    LocalizeLabel(Page, "P_Debriefing", "L_Title");
    // All five buttons start disabled and hidden, even though their labels and handlers are
    // already in place. Whatever shows the debriefing has to enable and reveal the ones that apply
    // to the outcome.
    for (const char* Name : {"B_MainMenu", "B_Retry", "B_RetryLast", "B_Briefing", "B_AcceptOutcome"})
        if (MNU_CFocusable* Button = MNU_CUtil::FindFocusableInArea(Page, Name))
        {
            Button->Enable(false);
            Button->m_bVisible = 0;
        }
    // The label starts out empty, which overrides the localized text given to it above.
    SetInGameLabel(Page, "L_retryfrom", FString());
}

void UKvZolvaInteractionInGame::InitLoad()
{
    MNU_CPage* Page = InGamePage("P_SaveLoad");
    if (!Page)
        return;
    MNU_CUtil::SelectDefaultElement(Page);
    LocalizeLabel(Page, "P_SaveLoad", "L_TITLE");
    KvNavigationPageHandler* Navigation = new KvNavigationPageHandler(this, FString("A,LOAD_A,B,LOAD_B"), Page);
    Page->PushPageHandler(Navigation);
    // The page is usable without the list: only the handler for choosing a save depends on it,
    // while the title and navigation are set up regardless.
    if (MNU_CFocusable* List = MNU_CUtil::FindFocusableInArea(Page, "LST_SAVE"))
    {
        KvZolvaLoadGamesListHandler* Games =
            new KvZolvaLoadGamesListHandler(g_pDisplayPageStack, g_pInputPageStack, this);
        List->PushEventHandler(Games);
        g_pMenuHandlers.push_back(Games);
    }
    g_pMenuHandlers.push_back(Navigation);
}

void UKvZolvaInteractionInGame::UnInitPages()
{
    // Each owned object is deleted and its pointer set to null, because InitPages creates the
    // options manager and the box handler only when their pointers are null. The two memory card
    // managers are released here as well, although InitPages does not create them.
    delete g_pOptionsManager;
    g_pOptionsManager = nullptr;
    delete g_pMemoryCardMenuManager;
    g_pMemoryCardMenuManager = nullptr;
    delete g_pMCProfileMenuManager;
    g_pMCProfileMenuManager = nullptr;
    delete g_pIGMBoxHandler;
    g_pIGMBoxHandler = nullptr;
    // The pages belong to their package, so the pointers are only dropped, not deleted. With
    // g_pSingleEsc null, DisplayEsc does nothing and the start and escape keys no longer open a
    // menu.
    g_pSingleEsc = nullptr;
    g_pDebrief = nullptr;
    delete g_pTextScroller;
    g_pTextScroller = nullptr;
}

void UKvZolvaInteractionInGame::DisplayLoad()
{
    MNU_CPage* Page = InGamePage("P_SaveLoad");
    MNU_CList* List = ListOf(MNU_CUtil::FindElementInArea(Page, "LST_SAVE"));
    if (!List || !GGameManager)
        return;
    // The list gets one row for each slot, used or not. With 5 slots and 2 saves, rows 0 and 1
    // show the mission time to two decimals and rows 2 to 4 show the localized EMPTY text.
    const INT Used = GGameManager->GetSaveCount();
    const INT Slots = GGameManager->GetTotalSaveSlots();
    const FString Empty(Localize("P_SaveLoad", "EMPTY", "InGameMenus"));
    const FString Prefix(Localize("P_SaveLoad", "MISSIONTIME", "InGameMenus"));
    List->RemoveAllItems();
    List->m_nRowCount = Slots;
    for (INT i = 0; i < Slots; i++)
    {
        char Row[256];
        if (i < Used)
            appSnprintf(Row, sizeof(Row), "%s%.2f", *Prefix, GGameManager->GetSaveMissionTime(i));
        else
            appSnprintf(Row, sizeof(Row), "%s", *Empty);
        List->m_lstItems.emplace_back(Row, nullptr);
    }
    // Puts the selection on the last used row: 2 saves select row 1, and no saves select row 0.
    List->m_nSelection = Used >= 1 ? Used - 1 : 0;
    PushPageForDisplay(Page, 1);
    PushPageForInput(Page, 1);
}

void UKvZolvaInteractionInGame::DisplayEsc()
{
    MNU_CPage* Page = g_pSingleEsc;
    if (!Page)
        return;
    // The rumble durations are zeroed before the pause, so that a rumble started in play does not
    // carry on behind the menu.
    if (UViewport* Viewport = FirstViewport())
        Viewport->SetRumbleDuration(0, 0, 0, 0);
    ULevel* Level = CurrentLevel();
    // The command is sent only while the level is running, since this method can also be reached
    // when something else has already paused it.
    if (Level && !Level->IsPaused())
        ConsoleCommand(FString("PauseESC"));

    // A finished mission shows its outcome in place of the objectives. Otherwise the current
    // objectives appear in capitals, and if there are none the label keeps the text it had before.
    const INT Outcome = GetMissionStatus();
    if (Outcome == 1)
        SetInGameLabel(Page, "L_CurrentObjective", FString(Localize("P_Debriefing", "MISSIONSUCCESS", "InGameMenus")));
    else if (Outcome == 2)
        SetInGameLabel(Page, "L_CurrentObjective", FString(Localize("P_Debriefing", "MISSIONFAILED", "InGameMenus")));
    else if (GGameManager)
    {
        const FString Objectives = GGameManager->GetCurrentMissionObjectives();
        if (Objectives.Len())
            SetInGameLabel(Page, "L_CurrentObjective", Objectives.Caps());
    }

    EnableInGame(Page, "B_Save", true);
    if (GGameManager)
    {
        const FString Mission = GGameManager->GetCurrentMission();
        const bool bTraining = GGameManager->IsMissionATraining(Mission) != 0;
        const bool bFirst = appStricmp(*Mission, *GGameManager->GetMissionByCampaignIndex(0, 0)) == 0;
        EnableInGame(Page, "B_Load", GGameManager->GetSaveCount() > 0 && !bTraining && !bFirst);
        EnableInGame(Page, "B_Briefing", !bTraining);
    }
    // Aborting is offered only while the status is 0, that is, before the mission has succeeded or
    // failed.
    EnableInGame(Page, "B_Abort", Outcome == 0);
    // The page remembers its focus from the last time it was open, so the old element must lose it
    // before the default one is selected.
    if (Page->m_pFocusedElement)
        Page->m_pFocusedElement->KillFocus();
    MNU_CUtil::SelectDefaultElement(Page);
    EnableInGame(Page, "B_Save", false);
    EnableInGame(Page, "B_Load", false);
    EnableInGame(Page, "B_Briefing", false);
    PushPageForDisplay(Page, 1);
    PushPageForInput(Page, 1);
}

/*-----------------------------------------------------------------------------
	Keys, the tick and events.
-----------------------------------------------------------------------------*/

UBOOL UKvZolvaInteractionInGame::ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta)
{
    // Any key event counts as activity, releases included, so the idle counters restart before the
    // key is looked at.
    IdleTime = 0.0f;
    IdleCount = 0;
    UBOOL Result = 0;
    const bool bPress = Action == IST_Press || Action == IST_Hold;
    if (bPress && (Key == StartKey || Key == EscapeKey) && g_pSingleEsc)
    {
        if (IsPageShown())
            Result = UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
        else
        {
            // The base class still sees the key, but its result is dropped: opening the pause page
            // always uses the key up. The game manager is told before the page appears.
            UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
            if (GGameManager)
                GGameManager->NotifyInGamePauseMenuDisplayed();
            DisplayEsc();
            return 1;
        }
    }
    else if (bPress && (Key == StartKey || Key == EscapeKey))
        ; // no pause page: the game has the key
    else if (bPress)
    {
        // The base class may open or close a page while it handles the key, so the stack is
        // checked after the call. With no page showing afterwards the result stays 0 and the game
        // gets the press, even if the base class reported it as handled.
        const UBOOL Mapped = UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
        if (IsPageShown())
            Result = Mapped;
    }
    else
        Result = UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
    // While any page shows the game receives no key.
    return IsPageShown() ? 1 : Result;
}

void UKvZolvaInteractionInGame::NativeTick(FLOAT DeltaTime)
{
    // Both connection checks run on every tick, so the game manager is called again for as long as
    // the condition lasts. The argument of the second call tells it whether a page is already
    // showing.
    if (GGameManager && !GGameManager->IsCurrentControllerInserted())
        GGameManager->DisplayLostControllerMsgBox((BYTE)GGameManager->GetLockedController());
    if (GGameManager && GGameManager->IsNetworkDisconnectionOccured())
        GGameManager->DisplayNetworkDisconnectionMsgBox(IsPageShown() ? 0 : 1);
    // The pad is checked on every fourth tick: the count climbs 1, 2, 3, 4, the check runs at 4
    // and the count returns to 0.
    iTickCount++;
    if (iTickCount >= 4)
    {
        UViewport* Viewport = FirstViewport();
        APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
        if (Player && Player->GetPadErrValue() == 1 && !bIsPadErrMsgDisplayed)
        {
            // Clearing the error and setting the flag keep the same pulled pad from raising a
            // second box. The flag is only set here, so a later box depends on it being cleared
            // elsewhere.
            Player->SetPadErrValue(0);
            bIsPadErrMsgDisplayed = 1;
            // The pause page goes up before the message box, and only if no page shows, so the
            // mission is paused under the box without the page being pushed twice.
            if (!IsPageShown())
            {
                if (GGameManager)
                    GGameManager->NotifyInGamePauseMenuDisplayed();
                DisplayEsc();
            }
            if (g_pMsgBoxManager)
                g_pMsgBoxManager->DisplayMsgBox(KvZolvaMessageBoxManager::PadRemovedId, FString(),
                                                FString(Localize("P_Main", "MsgPadPulledOut_PAL", "PregameMenus")),
                                                KvZolvaMessageBoxManager::MSGBOX_Accept, 3, g_pIGMBoxHandler,
                                                FString("CONTINUE"), FString("CANCEL"), 1, 0);
        }
        iTickCount = 0;
    }
    UKvZolvaInteraction::NativeTick(DeltaTime);
}

void UKvZolvaInteractionInGame::ThrowMenuEvent(EMenuEvent Event)
{
    if (Event != 0)
        return;
    // The movie number is set before the command is issued, so it is already in place when the
    // menu starts.
    GDemoMovieID = 2;
    ConsoleCommand(FString("start sonymenu"));
}

UBOOL UKvZolvaInteractionInGame::OnLiveDisconnected()
{
    // The Live pages are left only if they are the current context; the disconnection is reported
    // as handled either way.
    if (IsLiveMenuContext())
        ExitLiveMenuContext();
    return 1;
}

UBOOL UKvZolvaInteractionInGame::ExitLiveMenuContext()
{
    return PopMenuContext(&UKvZolvaInteraction::IsLiveMenuContext, 0);
}
