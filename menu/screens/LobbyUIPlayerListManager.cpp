/*
 * Shows the players of the session in the lobby, on a page with one list or a page with two team
 * lists, chosen by game type. Display picks and pushes the page, and Update rebuilds the rows from
 * the game manager's player list. Each row's item owns its player record, so rows have to be
 * removed through EmptyPlayerRows. Filling the rows also notes the local player's ready state and
 * team, which the ready and team switch commands use later. InitializePages must come first, as it
 * finds the pages, lists and icons.
 */
#include "menu/screens/LobbyUIPlayerListManager.h"

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "game/campaign/KvManagerLinks.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

using Lookup = CMenuScreenLookup;

namespace
{
// The game type assumed while there is no game manager. ModeOf gives MODE_None for it, and Update
// leaves a pending display waiting as long as it is reported.
constexpr INT PlayerListNoRules = 12;
// Tested in the replicated StatusFlags: a player with this bit set cannot switch teams.
constexpr BYTE PlayerReadyBit = 1 << 5;

// Indexed by the MAT_ constants, so a new icon needs its name here at the same position as its
// constant.
const char* const PlayerListMaterialNames[CLobbyUIPlayerListManager::MAT_Count] = {
    "icon_life", "icon_sound", "icon_talkall", "icon_talkteam", "MPLobby_iconhost", "icon_you", "icon_speed",
    "icon_nospeed"};

void SetUpPlayerColumns(MNU_CList* List)
{
    if (!List)
        return;
    // The four life columns and the three ping columns are each made in one run, because
    // UpdatePlayerInList addresses them as COL_Life + i and COL_Ping + i. The order here and the
    // COL_ constants must change together.
    List->UseAsColumn("I_Talking");
    for (INT i = 0; i < 4; i++)
        List->UseAsColumn(*FString::Printf("I_Life%d", i));
    List->UseAsColumn("L_Name");
    List->UseAsColumn("L_Kills");
    List->UseAsColumn("icon_you");
    for (INT i = 0; i < 3; i++)
        List->UseAsColumn(*FString::Printf("I_Ping%d", i));
}

// Deletes the records the items own, then the items.
void EmptyPlayerRows(MNU_CList* List)
{
    if (!List)
        return;
    // The records go first: once the items are removed, no pointer to them is left.
    for (MNU_CList::Item& Item : List->m_lstItems)
        delete static_cast<CLobbyUIPlayerListManager::STPlayerInfo*>(Item.m_pUser);
    List->RemoveAllItems();
}

// A list that shows its rows without a selected one.
void MakeDisplayOnly(MNU_CList* List)
{
    // UpdatePlayerInList still selects row 0 of a list, so without clearing both flags that row
    // would show as highlighted.
    if (List)
        List->m_nFlags &= (BYTE) ~(MNU_CList::FLAG_Highlight | MNU_CList::FLAG_HighlightUnfocused);
}

APlayerController* LocalPlayerController()
{
    return KvManager::FirstPlayer();
}

// The players of the session, sorted; the caller owns the records.
void SortedPlayers(TArray<CLobbyUIPlayerListManager::STPlayerInfo*>& Players)
{
    if (!GGameManager)
        return;
    GGameManager->GetPlayerList(Players);
    // Players(0) must exist before its address is taken, and fewer than two records need no
    // sorting.
    if (Players.Num() > 1)
        appQsort(&Players(0), Players.Num(), sizeof(Players(0)), CompareKills);
}
} // namespace

// The sort passes pointers to array elements that are pointers themselves, hence the double
// indirection. More kills come first and ties go by name without regard to case: bob with 5, Al
// with 9 and Ann with 5 end up as Al, Ann, bob.
int CompareKills(const void* A, const void* B)
{
    const CLobbyUIPlayerListManager::STPlayerInfo* Left = *static_cast<CLobbyUIPlayerListManager::STPlayerInfo* const*>(A);
    const CLobbyUIPlayerListManager::STPlayerInfo* Right =
        *static_cast<CLobbyUIPlayerListManager::STPlayerInfo* const*>(B);
    if (Left->iKills != Right->iKills)
        return Left->iKills > Right->iKills ? -1 : 1;
    return appStricmp(*Left->szName, *Right->szName);
}

CLobbyUIPlayerListManager::CLobbyUIPlayerListManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                     MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

CLobbyUIPlayerListManager::~CLobbyUIPlayerListManager()
{
    // All three lists are emptied whatever the mode, so the lists must still exist when the
    // manager is destroyed.
    EmptyPlayerRows(m_pPlayersList);
    EmptyPlayerRows(m_pTeam1List);
    EmptyPlayerRows(m_pTeam2List);
}

// Type 7 uses the team page and types 3, 5, 6 and 8 the single list. Any other type has no page,
// which makes Display wait instead of pushing one.
INT CLobbyUIPlayerListManager::ModeOf(INT GameType)
{
    switch (GameType)
    {
    case 7:
        return MODE_Team;
    case 3:
    case 5:
    case 6:
    case 8:
        return MODE_Single;
    default:
        return MODE_None;
    }
}

void CLobbyUIPlayerListManager::InitializePages(MNU_CEventHandler* LobbyHandler)
{
    MNU_CPage* Teams = m_apPages[MODE_Team] = Lookup::FindPage(m_pPackage, "P_LobbyPlayerListTeams");
    MNU_CPage* Single = m_apPages[MODE_Single] = Lookup::FindPage(m_pPackage, "P_LobbyPlayerListAdv");
    m_pTeam2List = Lookup::FindList(Teams, "LST_Team2");
    m_pTeam1List = Lookup::FindList(Teams, "LST_Team1");
    m_pGreenTeam = Lookup::FindText(Teams, "L_GreenTeam");
    m_pRedTeam = Lookup::FindText(Teams, "L_RedTeam");
    m_pPlayers = Lookup::FindText(Single, "L_Players");
    m_pPlayersList = Lookup::FindList(Single, "LST_PlayersAdv");
    for (INT i = 0; i < MAT_Count; i++)
    {
        m_apMaterials[i] = m_pPackage ? MNU_CUtil::FindMaterialInPackage(m_pPackage, PlayerListMaterialNames[i]) : nullptr;
        // A missing icon is only logged. Its entry stays null, the same value that
        // UpdatePlayerInList uses for an empty column.
        if (!m_apMaterials[i])
            GLog->Logf("Menu package %d has no material \"%s\"", Lookup::SlotOf(m_pPackage),
                       PlayerListMaterialNames[i]);
    }

    m_pLobbyHandler = LobbyHandler;
    // One handler of the list's own on both pages; the lobby's handler is
    // registered by the lobby.
    KvZolvaPlayerListEventHandler* Handler =
        new KvZolvaPlayerListEventHandler(m_pDisplayStack, m_pInputStack, m_pPackage);
    // On both pages the lobby's handler is pushed before the list's own.
    if (Teams)
    {
        MNU_CUtil::SelectDefaultElement(Teams);
        if (LobbyHandler)
            Teams->PushEventHandler(LobbyHandler);
    }
    Lookup::PushEventHandler(Teams, Handler);
    SetUpPlayerColumns(m_pTeam1List);
    SetUpPlayerColumns(m_pTeam2List);

    if (m_pGreenTeam)
        m_pGreenTeam->m_strText = Localize("Lobby", "L_GreenTeam", "KvInGameMP");
    if (m_pRedTeam)
        m_pRedTeam->m_strText = Localize("Lobby", "L_RedTeam", "KvInGameMP");
    if (m_pPlayers)
        m_pPlayers->m_strText = Localize("Lobby", "L_Players", "KvInGameMP");

    if (Single)
    {
        MNU_CUtil::SelectDefaultElement(Single);
        if (LobbyHandler)
            Single->PushEventHandler(LobbyHandler);
        Single->PushEventHandler(Handler);
    }
    SetUpPlayerColumns(m_pPlayersList);
}

void CLobbyUIPlayerListManager::Display(INT bShow, INT)
{
    // Must come before m_iMode is set again: EmptyPlayerList clears only the lists of the current
    // mode, so after a change of mode the old page would keep its rows.
    EmptyPlayerList();
    if (!bShow)
    {
        // Only the display stack is popped, because the page is never pushed for input.
        if (Lookup::IsTop(m_pDisplayStack, "P_LobbyPlayerListAdv") ||
            Lookup::IsTop(m_pDisplayStack, "P_LobbyPlayerListTeams"))
            m_pDisplayStack->Pop(false);
        return;
    }
    m_iMode = ModeOf(GGameManager ? GGameManager->GetCurrentGameType() : PlayerListNoRules);
    if (m_iMode == MODE_None)
    {
        // Update calls Display again once a game type is known.
        m_bPending = 1;
        return;
    }
    UpdateNavigationBar();
    // For display only: the input stays with the lobby's buttons.
    if (MNU_CPage* Page = m_apPages[m_iMode])
    {
        if (m_pInteraction)
            m_pInteraction->PushPageForDisplay(Page, 0);
        else if (m_pDisplayStack)
            m_pDisplayStack->Push(Page, false);
    }
    if (m_iMode == MODE_Team)
        FillTeamList();
    else
        FillAdversarialList();
}

// Rebuilds the rows when more than half a second has gathered, or at once when bForce is set. The
// mode stays the one that Display chose; it is worked out again only through a pending display.
void CLobbyUIPlayerListManager::Update(FLOAT DeltaTime, INT bForce)
{
    m_fRefreshTimer += DeltaTime;
    if (m_fRefreshTimer > 0.5f || bForce)
    {
        const INT GameType = GGameManager ? GGameManager->GetCurrentGameType() : PlayerListNoRules;
        if (m_bPending && GameType != PlayerListNoRules)
        {
            // Cleared before Display, which sets it again if the new game type has no page either.
            // With type 4, for example, the display stays pending and is tried again at the next
            // refresh.
            m_bPending = 0;
            m_fRefreshTimer = 0.0f;
            Display(1, 0);
        }
        else
        {
            EmptyPlayerList();
            if (m_iMode == MODE_Team)
                FillTeamList();
            else if (m_iMode == MODE_Single)
                FillAdversarialList();
            m_fRefreshTimer = 0.0f;
        }
    }
    // Runs on each call and not just on a refresh, because the ready state and the team lock that
    // choose the prompts can change in between.
    if (Lookup::IsTop(m_pDisplayStack, "P_LobbyPlayerListAdv") ||
        Lookup::IsTop(m_pDisplayStack, "P_LobbyPlayerListTeams"))
        UpdateNavigationBar();
}

void CLobbyUIPlayerListManager::EmptyPlayerList()
{
    if (m_iMode == MODE_Single)
        EmptyPlayerRows(m_pPlayersList);
    else if (m_iMode == MODE_Team)
    {
        EmptyPlayerRows(m_pTeam1List);
        EmptyPlayerRows(m_pTeam2List);
    }
}

void CLobbyUIPlayerListManager::FillAdversarialList()
{
    TArray<STPlayerInfo*> Players;
    SortedPlayers(Players);
    MakeDisplayOnly(m_pPlayersList);
    for (INT i = 0; i < Players.Num(); i++)
    {
        // Without the list the records have no owner.
        if (m_pPlayersList)
            UpdatePlayerInList(i, Players(i), m_pPlayersList);
        else
            delete Players(i);
    }
}

void CLobbyUIPlayerListManager::FillTeamList()
{
    TArray<STPlayerInfo*> Players;
    SortedPlayers(Players);
    MakeDisplayOnly(m_pTeam1List);
    MakeDisplayOnly(m_pTeam2List);
    INT Rows[2] = {0, 0};
    for (INT i = 0; i < Players.Num(); i++)
    {
        STPlayerInfo* Player = Players(i);
        // Team 3 goes to the second list and any other value to the first. The sorted order holds
        // within each list: players of teams 3, 2 and 3 give the second list the first and third
        // player, and the first list the second.
        const INT Side = Player->iTeam == 3 ? 1 : 0;
        MNU_CList* List = Side ? m_pTeam2List : m_pTeam1List;
        if (List)
            UpdatePlayerInList(Rows[Side]++, Player, List);
        else
            delete Player;
    }
}

// Takes over the record: it is stored in the new item and deleted when the list is emptied, so the
// caller must not use or delete it afterwards.
void CLobbyUIPlayerListManager::UpdatePlayerInList(INT, STPlayerInfo* Player, MNU_CList* List)
{
    List->m_lstItems.emplace_back(*Player->szName, Player);
    const INT Row = (INT)List->m_lstItems.size() - 1;
    if (List->m_lstItems.size() == 1)
        List->m_nSelection = 0;
    List->SetItemColumn(Row, COL_Name, *Player->szName.Caps());
    List->SetItemColumn(Row, COL_Kills, *FString::Printf("%d", Player->iKills));
    // These columns start out empty; the steps below set only the icons that apply to this player.
    for (INT Column : {(INT)COL_Talking, (INT)COL_You, COL_Ping + 0, COL_Ping + 1, COL_Ping + 2})
        List->SetItemColumn(Row, Column, (MNU_CMaterial*)nullptr);

    const FString LocalID = GGameManager ? GGameManager->GetLocalXUID() : FString();
    const bool bLocal = appStricmp(*Player->szPlayerID, *LocalID) == 0;
    if (bLocal)
    {
        m_bLocalReady = Player->bStatusA;
        m_iLocalTeam = Player->iTeam;
    }
    List->m_lstItems[Row].m_bMarked = Player->bStatusA;

    const FString Host = GGameManager ? GGameManager->GetHostName() : FString();
    // The host test comes first, so a local player who is also the host gets the host icon and not
    // the "you" icon.
    if (appStrcmp(*Player->szName.Caps(), *Host.Caps()) == 0)
        List->SetItemColumn(Row, COL_You, m_apMaterials[MAT_Host]);
    else if (bLocal)
        List->SetItemColumn(Row, COL_You, m_apMaterials[MAT_You]);

    // A ping of -1 shows the no-speed icon in all three columns.
    if (Player->iPing == -1)
        for (INT i = 0; i < 3; i++)
            List->SetItemColumn(Row, COL_Ping + i, m_apMaterials[MAT_NoSpeed]);
    else
    {
        // One bar is given for any other ping, a second below 200 and a third below 100: 250 shows
        // one bar, 150 two and 60 three.
        List->SetItemColumn(Row, COL_Ping, m_apMaterials[MAT_Speed]);
        if (Player->iPing < 200)
            List->SetItemColumn(Row, COL_Ping + 1, m_apMaterials[MAT_Speed]);
        if (Player->iPing < 100)
            List->SetItemColumn(Row, COL_Ping + 2, m_apMaterials[MAT_Speed]);
    }

    for (INT Column = COL_Life; Column <= COL_Name; Column++)
        List->SetItemColumn(Row, Column, (MNU_CMaterial*)nullptr);
    // Four icons at most: a lives value below 0 fills the four.
    const INT Lives = 4 - Player->iState;
    // State 0 gives four icons, 1 gives three, and 4 or more gives none, as the loop then never
    // runs.
    for (INT i = 0; i < Lives && i < 4; i++)
        List->SetItemColumn(Row, COL_Life + i, m_apMaterials[MAT_Life]);
}

void CLobbyUIPlayerListManager::UpdateNavigationBar()
{
    if (!g_pLobbyUIFlowManager || m_iMode == MODE_None)
        return;
    const char* Format;
    // The order of the tests matters: a dedicated server comes before the in-round menu, and both
    // come before the game mode, so the team prompts are left for a between-round lobby in team
    // mode.
    if (GGameManager && GGameManager->IsDedicatedServer())
        Format = "B,PlayerListDedicated_B,A,PlayerListDedicated_A";
    else if (g_pLobbyUIFlowManager->m_eButtonConfig == LOBBY_BUTTON_CONFIG_START)
        Format = "B,PlayerListStartMenu_B,A,PlayerListStartMenu_A";
    else if (m_iMode == MODE_Single)
        Format = "X,PlayerListAdv_X,B,PlayerListAdv_B,A,PlayerListAdv_A";
    else
    {
        APlayerController* Player = LocalPlayerController();
        APlayerReplicationInfo* Info = Player ? Player->PlayerReplicationInfo : nullptr;
        const bool bReady = Info && (Info->StatusFlags & PlayerReadyBit);
        const bool bLocked = GGameManager && GGameManager->AreTeamsLocked();
        // The Y prompt is offered only while the teams are unlocked and the player is not ready. A
        // player without replication info counts as not ready.
        Format = !bLocked && !bReady
                     ? "X,PlayerListTeam_X,Y,PlayerListTeam_Y,B,PlayerListTeam_B,A,PlayerListTeam_A"
                     : "X,PlayerListTeam_X,B,PlayerListTeam_B,A,PlayerListTeam_A";
    }
    g_pLobbyUIFlowManager->SetNavigationBar(FString(Format));
}

void CLobbyUIPlayerListManager::SendPlayerReadyCommand()
{
    // Sends the opposite of the state seen at the last fill: "pr 1" when not ready, "pr 0" when
    // ready. The stored state changes only when the rows are filled again.
    if (m_pInteraction)
        m_pInteraction->ConsoleCommand(FString::Printf("pr %d", m_bLocalReady == 0 ? 1 : 0));
    // Lifts the timer past the half-second limit, so the next Update rebuilds the rows without
    // waiting.
    m_fRefreshTimer += 1.5f;
}

void CLobbyUIPlayerListManager::SendPlayerSwitchTeamCommand()
{
    APlayerController* Player = LocalPlayerController();
    APlayerReplicationInfo* Info = Player ? Player->PlayerReplicationInfo : nullptr;
    // A switch needs replication info, a player who is not ready and a team game type; otherwise
    // the press is dropped without a message.
    if (!Info || (Info->StatusFlags & PlayerReadyBit) || !GGameManager ||
        !GGameManager->IsGameTypeTeamAdversarial(GGameManager->GetCurrentGameType()))
        return;
    UFunction* PickTeam = Player->FindFunction(FName("PickTeam", FNAME_Add));
    if (!PickTeam)
    {
        GLog->Logf(NAME_Warning, "The player's controller has no PickTeam: no team switch");
        return;
    }
    struct
    {
        // ProcessEvent hands this struct to the script function as its raw parameter block, so its
        // layout must match PickTeam's parameters. Team 2 asks for 3, and any other value asks for
        // 2.
        INT Team;
    } Parms{m_iLocalTeam == 2 ? 3 : 2};
    Player->ProcessEvent(PickTeam, &Parms);
}
