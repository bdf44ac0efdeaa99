/*
 * Runs the multiplayer lobby menu: a lobby page with a header and countdown, one of three button
 * pages on top of it, and one open section at a time. A change of server state picks the button
 * configuration first and then shows or hides the lobby, since showing relies on the button table
 * that the configuration fills. Clicks and keys arrive in one shared handler, which finds the
 * lobby through g_pLobbyUIFlowManager and switches sections or sends commands. Update refreshes
 * the texts on two timers and passes time on to the open section. InitializePages must come before
 * all of this, as it finds the pages and texts.
 */
#include "menu/screens/LobbyUIFlowManager.h"

#include <cstring>

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/campaign/KvManagerLinks.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_HourGlass.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGZolvaManager.h"
#include "menu/screens/XLZolvaMatchListUtil.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

using Lookup = CMenuScreenLookup;

// The lobby's event handler reads this on every event and does nothing while it is null.
CLobbyUIFlowManager* g_pLobbyUIFlowManager = nullptr;

// SetLobbyButtonConfig indexes this with the BTN_ values, so the order has to match that enum.
const char* const CLobbyUIFlowManager::ButtonNames[BTN_Count] = {
    "B_PlayersList", "B_FriendsList", "B_Launch",     "B_Server_Setup", "B_Level",     "B_Equipment",
    "B_Options",     "B_Disconnect",  "B_MainMenu",   "B_Resume",       "B_Statistics"};

namespace
{
const char* const LobbyFile = "KvInGameMP";

FString LobbyText(const char* Key)
{
    return FString(Localize("Lobby", Key, LobbyFile));
}

void SetLobbyText(MNU_CText* Text, const FString& Value)
{
    if (Text)
        Text->m_strText = *Value;
}

// The buttons each configuration takes from its page.
struct FLobbyButtonSet
{
    const char* Page;
    // Only the first Count entries are meaningful; the rest are zero-filled and must not be read
    // as buttons.
    INT Buttons[8];
    INT Count;
};
// The configuration value is the index, so the rows have to stay in the order of
// ELOBBY_BUTTON_CONFIG.
const FLobbyButtonSet LobbyButtonSets[3] = {
    {"P_LobbyOptions_Start",
     {CLobbyUIFlowManager::BTN_PlayersList, CLobbyUIFlowManager::BTN_FriendsList, CLobbyUIFlowManager::BTN_Options,
      CLobbyUIFlowManager::BTN_Disconnect, CLobbyUIFlowManager::BTN_MainMenu, CLobbyUIFlowManager::BTN_Resume,
      CLobbyUIFlowManager::BTN_Statistics},
     7},
    {"P_LobbyOptions_Dedicated",
     {CLobbyUIFlowManager::BTN_PlayersList, CLobbyUIFlowManager::BTN_FriendsList, CLobbyUIFlowManager::BTN_Launch,
      CLobbyUIFlowManager::BTN_ServerSetup, CLobbyUIFlowManager::BTN_Level, CLobbyUIFlowManager::BTN_Options,
      CLobbyUIFlowManager::BTN_Statistics},
     7},
    {"P_LobbyOptions_Main",
     {CLobbyUIFlowManager::BTN_PlayersList, CLobbyUIFlowManager::BTN_FriendsList, CLobbyUIFlowManager::BTN_Launch,
      CLobbyUIFlowManager::BTN_ServerSetup, CLobbyUIFlowManager::BTN_Level, CLobbyUIFlowManager::BTN_Equipment,
      CLobbyUIFlowManager::BTN_Options, CLobbyUIFlowManager::BTN_Statistics},
     8},
};

// The labels InitializePages gives each button page, by element name.
const char* const MainPageLabels[] = {"B_Equipment", "B_Launch", "B_Server_Setup", "B_PlayersList",
                                      "B_FriendsList", "B_Level", "B_Options", "B_Statistics"};
// B_Level is left out because DisplayLobbyFrame gives it a text of its own on a dedicated server.
const char* const DedicatedPageLabels[] = {"B_Server_Setup", "B_PlayersList", "B_FriendsList",
                                           "B_Options",      "B_Statistics",  "B_Launch"};
const char* const StartPageLabels[] = {"B_PlayersList", "B_FriendsList", "B_Options", "B_Disconnect",
                                       "B_MainMenu",    "B_Resume",      "B_Statistics"};

// Without a game manager the answer is no, so the lobby then shows the client's view.
bool IsHosting()
{
    return GGameManager && GGameManager->IsLocalPlayerHosting();
}

bool IsDedicated()
{
    return GGameManager && GGameManager->IsDedicatedServer();
}

// Pops the stack until the page is on top or the stack is empty; then pops
// once more.
void PopThrough(MNU_CPageStack* Stack, const char* Page)
{
    if (!Stack)
        return;
    // With a section page over a button page over the lobby page, two pops bring the lobby page to
    // the top and the last pop below removes it as well.
    while (Stack->Peek(false) && !Lookup::IsTop(Stack, Page))
        Stack->Pop(false);
    if (Stack->Peek(false))
        Stack->Pop(false);
}
} // namespace

// The four section managers work on the same two stacks as the lobby, so pages they push there are
// also taken off when DisplayLobby unwinds them.
CLobbyUIFlowManager::CLobbyUIFlowManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                                         UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction),
      m_ServerSetupManager(Display, Input, Package, Interaction), m_PlayerListManager(Display, Input, Package, Interaction),
      m_ServerInfoManager(Display, Input, Package, Interaction), m_LevelSetupManager(Display, Input, Package, Interaction)
{
}

CLobbyUIFlowManager::~CLobbyUIFlowManager() {}

// Gives null for a value outside the three configurations as well as for a page that was not
// found, so callers have to cope with null.
MNU_CPage* CLobbyUIFlowManager::ButtonPage(ELOBBY_BUTTON_CONFIG Config) const
{
    switch (Config)
    {
    case LOBBY_BUTTON_CONFIG_START:
        return m_pStartPage;
    case LOBBY_BUTTON_CONFIG_DEDICATED:
        return m_pDedicatedPage;
    case LOBBY_BUTTON_CONFIG_MAIN:
        return m_pMainPage;
    default:
        return nullptr;
    }
}

// Compares names with the full table instead of m_apButtons, so the answer does not depend on the
// current configuration.
bool CLobbyUIFlowManager::IsLobbyButton(const MNU_CFocusable* Focusable) const
{
    if (!Focusable)
        return false;
    for (const char* Name : ButtonNames)
        if (std::strcmp(Focusable->m_szName, Name) == 0)
            return true;
    return false;
}

void CLobbyUIFlowManager::CacheWidgets()
{
    m_pLobbyPage = Lookup::FindPage(m_pPackage, "P_MultiplayerLobby");
    m_pMainPage = Lookup::FindPage(m_pPackage, "P_LobbyOptions_Main");
    m_pDedicatedPage = Lookup::FindPage(m_pPackage, "P_LobbyOptions_Dedicated");
    m_pStartPage = Lookup::FindPage(m_pPackage, "P_LobbyOptions_Start");
    // These texts are looked up inside the lobby page, so the page has to be found first. The mode
    // and map names sit in an area of that page and need the area search.
    m_pCountdown = Lookup::FindText(m_pLobbyPage, "L_Countdown");
    m_pMatchResult = Lookup::FindText(m_pLobbyPage, "L_MatchResult");
    m_pServerName = Lookup::FindText(m_pLobbyPage, "L_ServerName");
    m_pModeName = MatchUtil_FindAreaText(m_pLobbyPage, "A_LobbyServerInfo", "L_ModeName");
    m_pMapName = MatchUtil_FindAreaText(m_pLobbyPage, "A_LobbyServerInfo", "L_MapName");
}

void CLobbyUIFlowManager::InitializePages()
{
    CacheWidgets();

    // One handler object serves the three button pages and is handed to the section managers
    // below, so it is registered once, apart from the pages it is pushed on.
    KvZolvaLobbyEventHandler* Handler = new KvZolvaLobbyEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage);
    Lookup::Register(Handler);
    for (MNU_CPage* Page : {m_pMainPage, m_pDedicatedPage, m_pStartPage})
        if (Page)
        {
            Page->PushEventHandler(Handler);
            MNU_CUtil::SelectDefaultElement(Page);
        }

    Lookup::PushPageHandler(m_pLobbyPage, new KvZolvaLobbyPageHandler(m_pDisplayStack, m_pInputStack, m_pPackage));

    for (const char* Name : MainPageLabels)
        Lookup::Label(m_pMainPage, Name, "Lobby", Name, LobbyFile);
    for (const char* Name : DedicatedPageLabels)
        Lookup::Label(m_pDedicatedPage, Name, "Lobby", Name, LobbyFile);
    for (const char* Name : StartPageLabels)
        Lookup::Label(m_pStartPage, Name, "Lobby", Name, LobbyFile);

    SetLobbyText(m_pCountdown, FString());
    for (const char* Caption : {"L_MapTitle", "L_ModeTitle"})
        SetLobbyText(MatchUtil_FindAreaText(m_pLobbyPage, "A_LobbyServerInfo", Caption), LobbyText(Caption));

    if (m_pInteraction && m_pLobbyPage)
        m_pInteraction->SetBgVid(m_pLobbyPage, "PH_Vid", FString("P_Menus\\BG_multiplayer.bik"), nullptr);

    m_ServerSetupManager.InitializePages(Handler);
    m_PlayerListManager.InitializePages(Handler);
    m_ServerInfoManager.InitializePages(Handler);
    m_LevelSetupManager.InitializePages(Handler);
}

void CLobbyUIFlowManager::SetLobbyButtonConfig(ELOBBY_BUTTON_CONFIG Config)
{
    // The value is stored before the range check; one outside the three configurations leaves the
    // button table as it was.
    m_eButtonConfig = Config;
    if (Config < LOBBY_BUTTON_CONFIG_START || Config > LOBBY_BUTTON_CONFIG_MAIN)
        return;
    // The sets differ, so the table is emptied first. Otherwise, after a change from the main to
    // the start configuration, EnableButton would still reach the launch button of the main page.
    for (MNU_CFocusable*& Button : m_apButtons)
        Button = nullptr;
    const FLobbyButtonSet& Set = LobbyButtonSets[Config];
    MNU_CPage* Page = ButtonPage(Config);
    for (INT i = 0; i < Set.Count; i++)
        m_apButtons[Set.Buttons[i]] = Lookup::FindFocusable(Page, ButtonNames[Set.Buttons[i]]);
    // UpdateCountdown returns early in this configuration and would leave an old countdown
    // standing, so the text is cleared here.
    if (Config == LOBBY_BUTTON_CONFIG_START)
    {
        SetLobbyText(m_pCountdown, FString());
        SetLobbyText(m_pMatchResult, FString());
    }
    if (m_pInteraction && m_pLobbyPage)
        m_pInteraction->DisplayNavigationBar(m_pLobbyPage, Config != LOBBY_BUTTON_CONFIG_START);
}

void CLobbyUIFlowManager::SetNavigationBar(const FString& Format)
{
    if (m_pInteraction && m_pLobbyPage)
        m_pInteraction->SetNavigationBar(m_pLobbyPage, Format, FString());
}

// Does nothing for a button the current configuration lacks, so callers need not know which page
// is in use. Button has to be a BTN_ value below BTN_Count.
void CLobbyUIFlowManager::EnableButton(INT Button, bool bEnable)
{
    if (m_apButtons[Button])
        m_apButtons[Button]->Enable(bEnable);
}

void CLobbyUIFlowManager::FocusButton(MNU_CPage* Page, const char* Name)
{
    if (Page)
        Lookup::FocusElement(Page, Name);
}

// Sets captions and button states by the local player's role, then pushes the lobby page. It works
// on m_apButtons, so the configuration has to be set beforehand.
void CLobbyUIFlowManager::DisplayLobbyFrame()
{
    if (IsDedicated())
        Lookup::Label(m_pDedicatedPage, "B_Level", "Lobby", "B_LevelDedicated", LobbyFile);
    if (IsHosting())
    {
        EnableButton(BTN_Launch, true);
        EnableButton(BTN_Level, true);
    }
    else
    {
        EnableButton(BTN_Launch, false);
        EnableButton(BTN_Level, false);
        // For a client this button opens the server information instead of the set-up, hence the
        // other caption. The focus moves to the statistics button, away from the launch and level
        // buttons just disabled. The start configuration has no such button and skips this.
        if (m_apButtons[BTN_ServerSetup])
        {
            MNU_CPage* Page = ButtonPage(m_eButtonConfig);
            FocusButton(Page, "B_Statistics");
            Lookup::Label(Page, "B_Server_Setup", "Lobby", "B_Server_SetupClient", LobbyFile);
        }
    }
    if (m_pInteraction && m_pLobbyPage)
    {
        m_pInteraction->PushPageForDisplay(m_pLobbyPage, 1);
        m_pInteraction->PushPageForInput(m_pLobbyPage, 1);
    }
}

void CLobbyUIFlowManager::DisplayLobby(INT bShow)
{
    if (!bShow)
    {
        // This test protects the stacks: PopThrough empties a stack that does not hold the lobby
        // page, so hiding a lobby that is not shown must not get that far.
        if (!m_bShown)
            return;
        // Message boxes, statistics and the weapon list are closed by their own managers before
        // the stacks are unwound beneath them.
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->ClosePendingMsgBoxes();
        CStatsUIFlowManager::HideAll();
        if (g_pPGZolvaManager)
            g_pPGZolvaManager->CancelWeaponListSelect(0);
        PopThrough(m_pDisplayStack, "P_MultiplayerLobby");
        PopThrough(m_pInputStack, "P_MultiplayerLobby");
        m_bShown = 0;
        return;
    }
    // A second show starts from unwound stacks, so the lobby's pages do not end up on them twice.
    if (m_bShown)
        DisplayLobby(0);
    DisplayLobbyFrame();
    // Has to follow the frame: without a sign-in it disables the statistics button, which the
    // frame may have focused, and then moves the focus elsewhere.
    ConfigureLobbyButtons();
    if (MNU_CPage* Buttons = ButtonPage(m_eButtonConfig); Buttons && m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(Buttons, 0);
        m_pInteraction->PushPageForInput(Buttons, 1);
    }
    // The bar follows the button configuration: the in-round menu has none.
    if (m_pInteraction && m_pLobbyPage)
        m_pInteraction->DisplayNavigationBar(m_pLobbyPage, m_eButtonConfig != LOBBY_BUTTON_CONFIG_START);
    // Hiding does not reset m_eSection, so this first leaves the section open at the last hide and
    // then enters the player list.
    DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
    m_bShown = 1;
    // 1.5 exceeds the header's limit of 0.5 by itself, so the texts are filled at once and not
    // only after the timer has run.
    UpdateServerHeader(1.5f);
}

void CLobbyUIFlowManager::ConfigureLobbyButtons()
{
    // Without a sign-in m_bReconfigure stays set, and Update calls this method again as soon as
    // GSignedInLive is non-zero.
    const bool bSignedIn = GSignedInLive != 0;
    m_bReconfigure = !bSignedIn;
    for (INT Button : {(INT)BTN_FriendsList, (INT)BTN_PlayersList, (INT)BTN_Statistics, (INT)BTN_Disconnect})
        EnableButton(Button, bSignedIn);
    if (bSignedIn)
        return;
    // The focused button may just have been disabled, so the focus goes to one that does not
    // depend on the sign-in. On the main page the level button is enabled for the host only, so a
    // client gets the server set-up button instead.
    MNU_CPage* Page = ButtonPage(m_eButtonConfig);
    switch (m_eButtonConfig)
    {
    case LOBBY_BUTTON_CONFIG_START:
        FocusButton(Page, "B_Resume");
        break;
    case LOBBY_BUTTON_CONFIG_DEDICATED:
        FocusButton(Page, "B_Server_Setup");
        break;
    case LOBBY_BUTTON_CONFIG_MAIN:
        FocusButton(Page, IsHosting() ? "B_Level" : "B_Server_Setup");
        break;
    default:
        break;
    }
}

// The old section is left before the new one is entered, because both may push and pop on the same
// stacks. Choosing the section that is already open closes it and opens it afresh.
void CLobbyUIFlowManager::DisplaySection(ELOBBYSECTION Section, INT Flag)
{
    LeaveSection(m_eSection);
    m_eSection = Section;
    EnterSection(Section, Flag);
}

void CLobbyUIFlowManager::LeaveSection(ELOBBYSECTION Section)
{
    switch (Section)
    {
    case LOBBYSECTION_EQUIPMENT:
        // The equipment screen may have several pages open, so both stacks are popped until one of
        // the three button pages is on top. The Peek test ends the loop on an empty stack.
        for (MNU_CPageStack* Stack : {m_pDisplayStack, m_pInputStack})
            while (Stack && Stack->Peek(false) && !Lookup::IsTop(Stack, "P_LobbyOptions_Main") &&
                   !Lookup::IsTop(Stack, "P_LobbyOptions_Dedicated") && !Lookup::IsTop(Stack, "P_LobbyOptions_Start"))
                Stack->Pop(false);
        break;
    case LOBBYSECTION_SERVERSETUP:
        // Replicates the configured time again, or 0 without server options, in place of the 0
        // that EnterSection sent when this section opened. The level set-up does the same.
        ReplicateTimeBetweenRounds(GServerOptions ? GServerOptions->TimeBetweenRounds : 0);
        m_ServerSetupManager.Display(0, 0);
        break;
    case LOBBYSECTION_SERVERINFO:
        m_ServerInfoManager.Display(0, 0);
        break;
    case LOBBYSECTION_PLAYERLIST:
        m_PlayerListManager.Display(0, 0);
        break;
    case LOBBYSECTION_LEVELSETUP:
        ReplicateTimeBetweenRounds(GServerOptions ? GServerOptions->TimeBetweenRounds : 0);
        m_LevelSetupManager.Display(0, 0);
        break;
    default:
        break;
    }
}

void CLobbyUIFlowManager::ReplicateTimeBetweenRounds(INT Seconds)
{
    m_TimeBetweenRounds.m_iValue = Seconds;
    m_TimeBetweenRounds.SaveOptionToRep();
}

void CLobbyUIFlowManager::EnterSection(ELOBBYSECTION Section, INT Flag)
{
    switch (Section)
    {
    case LOBBYSECTION_EQUIPMENT:
        SetNavigationBar(FString("B,PG_B"));
        if (g_pPGZolvaManager)
            g_pPGZolvaManager->Display();
        break;
    case LOBBYSECTION_SERVERSETUP:
        // The time is replicated as 0 for as long as the section is open; LeaveSection puts the
        // configured value back, so the two calls belong together.
        ReplicateTimeBetweenRounds(0);
        m_ServerSetupManager.Display(1, Flag);
        break;
    case LOBBYSECTION_SERVERINFO:
        m_ServerInfoManager.Display(1, Flag);
        break;
    case LOBBYSECTION_PLAYERLIST:
        // Releases the button that opened the previous section, which would otherwise stay checked
        // while the player list shows.
        ClearLobbyButtonStates();
        m_PlayerListManager.Display(1, Flag);
        break;
    case LOBBYSECTION_LEVELSETUP:
        ReplicateTimeBetweenRounds(0);
        m_LevelSetupManager.Display(1, Flag);
        break;
    default:
        break;
    }
}

// Only the new state counts; the old one is ignored. A state that shows the lobby on a player's
// machine sets the configuration first, because DisplayLobby takes the button page from it.
void CLobbyUIFlowManager::NewServerState(EServerState, EServerState New)
{
    const bool bDedicated = IsDedicated();
    switch (New)
    {
    case 1:
        if (bDedicated)
        {
            // The configuration has to come before the EnableButton calls, since it fills the
            // table they work on.
            SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_DEDICATED);
            EnableButton(BTN_ServerSetup, true);
            EnableButton(BTN_Level, true);
            EnableButton(BTN_Launch, true);
        }
        else
            SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
        DisplayLobby(1);
        break;
    case 5:
        // A dedicated server keeps its present lobby in this state.
        if (!bDedicated)
        {
            SetLobbyButtonConfig(LOBBY_BUTTON_CONFIG_MAIN);
            DisplayLobby(1);
        }
        break;
    case 2:
    case 3:
        // The lobby is hidden everywhere, but a dedicated server shows it again at once with fewer
        // usable buttons.
        DisplayLobby(0);
        if (!bDedicated)
            break;
        DisplayLobby(1);
        // These calls have to follow DisplayLobby, whose frame may enable the level and launch
        // buttons again. The focus then moves to the options button, which stays usable.
        EnableButton(BTN_ServerSetup, false);
        EnableButton(BTN_Level, false);
        EnableButton(BTN_Launch, false);
        FocusButton(m_pDedicatedPage, "B_Options");
        break;
    default:
        // In the remaining states the lobby disappears for players, while a dedicated server keeps
        // it.
        if (!bDedicated)
            DisplayLobby(0);
        break;
    }
}

void CLobbyUIFlowManager::Update(FLOAT DeltaTime)
{
    // Completes a set-up made without a sign-in: once signed in, the disabled buttons are enabled
    // and the flag is cleared, so this runs once per sign-in wait.
    if (m_bReconfigure && GSignedInLive)
    {
        m_bReconfigure = 0;
        ConfigureLobbyButtons();
    }
    UpdateCountdown(DeltaTime);
    UpdateServerHeader(DeltaTime);
    if (m_eSection == LOBBYSECTION_PLAYERLIST)
        m_PlayerListManager.Update(DeltaTime, 0);
    else if (m_eSection == LOBBYSECTION_SERVERINFO)
        m_ServerInfoManager.Update(DeltaTime, 0);
    if (g_pPGZolvaManager)
        g_pPGZolvaManager->Update();
}

void CLobbyUIFlowManager::UpdateServerHeader(FLOAT DeltaTime)
{
    // The texts are rebuilt only when the summed time passes 0.5, not on each call. With steps of
    // 0.2 the third call reaches 0.6 and refreshes.
    m_fHeaderTimer += DeltaTime;
    if (m_fHeaderTimer <= 0.5f)
        return;
    m_fHeaderTimer = 0.0f;
    if (!GGameManager)
        return;
    FString Name = GGameManager->GetServerName().Caps();
    ALevelInfo* Info = KvManager::LevelInfo();
    APlayerController* Player = KvManager::FirstPlayer();
    // The game object exists only where the game is hosted, so a client takes the player count
    // from the level info and the maximum from the replicated game info. With 3 of 16 players the
    // name ends in "(3/16)"; if neither source exists, no count is added.
    if (Info && Info->Game)
        Name += FString::Printf(" (%i/%i)", Info->Game->NumPlayers, Info->Game->MaxPlayers);
    else if (Player && Player->GameReplicationInfo)
        Name += FString::Printf(" (%i/%i)", Info ? Info->NumPlayers : 0, Player->GameReplicationInfo->MaxPlayers);
    SetLobbyText(m_pServerName, Name);
    // The replicated value is a class name, so it is turned into a game type before the localized
    // text can be found.
    const FString Mode = GGameManager->GetLocalizedGameType(
        GGameManager->GetGameTypeFromClassName(GGameManager->GetCurrentReplicatedGameType()));
    SetLobbyText(m_pModeName, Mode.Caps());
    SetLobbyText(m_pMapName, GGameManager->GetLocalizedMissionName(GGameManager->GetCurrentReplicatedMap()));
    SetLobbyText(m_pMatchResult, GGameManager->GetLastMatchResult().Caps());
}

void CLobbyUIFlowManager::UpdateCountdown(FLOAT DeltaTime)
{
    // The start configuration shows no countdown; SetLobbyButtonConfig has already cleared the
    // text.
    if (m_eButtonConfig == LOBBY_BUTTON_CONFIG_START || !GGameManager)
        return;
    bool bShow = GGameManager->GetDisplayCountdown() != 0;
    // In this state a countdown with no players listed is not shown, even if the game manager asks
    // for it.
    if (bShow && GGameManager->GetServerState() == 1)
    {
        TArray<UKvAbstractGameManager::STPlayerInfo*> Players;
        GGameManager->GetPlayerList(Players);
        if (Players.Num() == 0)
            bShow = false;
        // The list entries are deleted here, as only their number was needed; without this each
        // call would leak them.
        for (INT i = 0; i < Players.Num(); i++)
            delete Players(i);
    }
    // Hiding takes effect at once, while a new time below waits for the timer.
    if (!bShow)
    {
        SetLobbyText(m_pCountdown, FString());
        return;
    }
    m_fCountdownTimer += DeltaTime;
    if (m_fCountdownTimer <= 0.5f)
        return;
    FString Text;
    // Adding 0.5 before the cast rounds to the nearest whole number: 12.6 becomes 13 and 12.4
    // becomes 12.
    MatchUtil_ConvertTimeToString((INT)(GGameManager->GetRemainingTime() + 0.5f), Text);
    SetLobbyText(m_pCountdown, Text);
    m_fCountdownTimer = 0.0f;
}

void CLobbyUIFlowManager::SendLaunchCommand()
{
    // Releases the button so that it does not stay pressed after the command. The cast of a null
    // entry gives null, so a configuration without a launch button is skipped.
    if (MNU_CCheckable* Launch = dynamic_cast<MNU_CCheckable*>(m_apButtons[BTN_Launch]); Launch && Launch->m_bChecked)
        Launch->SetChecked(false);
    // A dedicated server launches by calling the game's ForceLaunch event directly and logs a
    // warning if there is no game or no such event. Otherwise a console command is sent.
    if (IsDedicated())
    {
        ALevelInfo* Info = KvManager::LevelInfo();
        AGameInfo* Game = Info ? Info->Game : nullptr;
        UFunction* ForceLaunch = Game ? Game->FindFunction(FName("ForceLaunch", FNAME_Add)) : nullptr;
        if (ForceLaunch)
            Game->ProcessEvent(ForceLaunch, nullptr);
        else
            GLog->Logf(NAME_Warning, "No game info with ForceLaunch: the dedicated server does not launch");
        return;
    }
    if (m_pInteraction)
        m_pInteraction->ConsoleCommand(FString("allpr"));
}

void CLobbyUIFlowManager::EnableLaunchButton(INT bEnable)
{
    // A client's launch button stays as DisplayLobbyFrame left it, disabled, whatever the caller
    // asks.
    if (IsHosting())
        EnableButton(BTN_Launch, bEnable != 0);
}

void CLobbyUIFlowManager::SendMainMenuCommand()
{
    if (!g_pMsgBoxManager)
        return;
    // This only asks the question. The lobby passes itself as the receiver, and a refusal comes
    // back to MsgBoxCancel with the same id. Host and client get different wordings.
    g_pMsgBoxManager->DisplayMsgBox(MSGBOX_QuitLobby, LobbyText("MsgBoxTitleConfirmQuitLobby"),
                                    LobbyText(IsHosting() ? "MsgConfirmQuitLobby" : "MsgConfirmQuitLobbyClient"),
                                    KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, 0, this, FString(), FString(), 0,
                                    0);
}

void CLobbyUIFlowManager::SendSignOutCommand()
{
    // Without a sign-in there is nothing to sign out from, so no question is asked.
    if (!GSignedInLive || !g_pMsgBoxManager)
        return;
    g_pMsgBoxManager->DisplayMsgBox(MSGBOX_SignOutLobby, LobbyText("MsgBoxTitleConfirmSignoutLobby"),
                                    LobbyText("MsgConfirmSignoutLobby"), KvZolvaMessageBoxManager::MSGBOX_AcceptCancel,
                                    0, this, FString(), FString(), 0, 0);
}

void CLobbyUIFlowManager::MsgBoxCancel(int Id)
{
    // The button that raised the question is still checked, so it is released when the player
    // declines. Other ids are ignored.
    if (Id == MSGBOX_QuitLobby || Id == MSGBOX_SignOutLobby)
        ClearLobbyButtonStates();
}

void CLobbyUIFlowManager::ClearLobbyButtonStates()
{
    // Goes through the whole table: entries that the configuration left null, or that are not
    // checkable, fail the cast. Buttons that are already unchecked are left alone, so SetChecked
    // runs only for a real change.
    for (INT Button : {(INT)BTN_ServerSetup, (INT)BTN_FriendsList, (INT)BTN_Level, (INT)BTN_PlayersList,
                       (INT)BTN_Equipment, (INT)BTN_Launch, (INT)BTN_Options, (INT)BTN_Disconnect,
                       (INT)BTN_MainMenu, (INT)BTN_Resume, (INT)BTN_Statistics})
        if (MNU_CCheckable* Checkable = dynamic_cast<MNU_CCheckable*>(m_apButtons[Button]);
            Checkable && Checkable->m_bChecked)
            Checkable->SetChecked(false);
}

/*-----------------------------------------------------------------------------
	The lobby's event handler.
-----------------------------------------------------------------------------*/

bool KvZolvaLobbyEventHandler::OnClick(MNU_CFocusable& Focusable)
{
    CLobbyUIFlowManager* Lobby = g_pLobbyUIFlowManager;
    if (!Lobby)
        return false;
    const char* Name = Focusable.m_szName;
    // Buttons are told apart by name, so the same branch serves a button on whichever of the three
    // pages it appears. The server set-up button leads the host to the settings and a client to
    // the information section.
    if (std::strcmp(Name, "B_Launch") == 0)
        Lobby->SendLaunchCommand();
    else if (std::strcmp(Name, "B_Server_Setup") == 0)
        Lobby->DisplaySection(IsHosting() ? LOBBYSECTION_SERVERSETUP : LOBBYSECTION_SERVERINFO, 1);
    else if (std::strcmp(Name, "B_Level") == 0)
        Lobby->DisplaySection(LOBBYSECTION_LEVELSETUP, 1);
    else if (std::strcmp(Name, "B_Equipment") == 0)
        Lobby->DisplaySection(LOBBYSECTION_EQUIPMENT, 1);
    else if (std::strcmp(Name, "B_PlayersList") == 0)
    {
        // While the sign-in is awaited, this button is disabled and the button states are left as
        // they are.
        if (!Lobby->m_bReconfigure)
            Lobby->ClearLobbyButtonStates();
    }
    else if (std::strcmp(Name, "B_Options") == 0)
    {
        if (g_pOptionsManager)
            g_pOptionsManager->Display(Lobby->m_pLobbyPage);
        // The options screen is not a lobby section, so DisplaySection does not run and the button
        // has to be released here.
        Lobby->ClearLobbyButtonStates();
    }
    else if (std::strcmp(Name, "B_Disconnect") == 0)
        Lobby->SendSignOutCommand();
    else if (std::strcmp(Name, "B_MainMenu") == 0)
        Lobby->SendMainMenuCommand();
    else if (std::strcmp(Name, "B_Resume") == 0)
        Lobby->DisplayLobby(0);
    return false;
}

bool KvZolvaLobbyEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    CLobbyUIFlowManager* Lobby = g_pLobbyUIFlowManager;
    if (!Lobby)
        return false;
    const char* Name = Focusable.m_szName;
    // Only these three buttons are released on escape; for other elements nothing changes.
    if (std::strcmp(Name, "B_MainMenu") == 0 || std::strcmp(Name, "B_Disconnect") == 0 ||
        std::strcmp(Name, "B_Resume") == 0)
        Lobby->ClearLobbyButtonStates();
    return false;
}

bool KvZolvaLobbyEventHandler::OnKeyDown(MNU_CFocusable& Focusable, MNU_CWidget::TKey Key)
{
    CLobbyUIFlowManager* Lobby = g_pLobbyUIFlowManager;
    if (!Lobby)
        return false;
    const INT Code = (INT)Key;
    const ELOBBY_BUTTON_CONFIG Config = Lobby->m_eButtonConfig;
    // Tested before the button check below, so in the start configuration these keys close the
    // lobby whichever element has the focus.
    if ((Code == 1 || Code == 8) && Config == LOBBY_BUTTON_CONFIG_START)
    {
        Lobby->DisplayLobby(0);
        return false;
    }
    // The section managers received this handler too, so the remaining keys are limited to
    // elements named as lobby buttons.
    if (!Lobby->IsLobbyButton(&Focusable))
        return false;
    // Ready and team change work in the main configuration only; a dedicated server's page has
    // neither.
    if (Code == 2 && Config == LOBBY_BUTTON_CONFIG_MAIN)
        Lobby->m_PlayerListManager.SendPlayerReadyCommand();
    else if (Code == 3 && Config == LOBBY_BUTTON_CONFIG_MAIN)
        Lobby->m_PlayerListManager.SendPlayerSwitchTeamCommand();
    else if ((Code == 1 || Code == 9) &&
             (Config == LOBBY_BUTTON_CONFIG_DEDICATED || Config == LOBBY_BUTTON_CONFIG_MAIN))
        Lobby->SendMainMenuCommand();
    return false;
}
