// The game manager's multiplayer session queries and actions.
#include <cmath>

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnURL.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/KvManagerLinks.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/XLErrorCodes.h"
#include "sound/XnAudioSubsystem.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

namespace
{
// The local player's game replication info (any class).
AGameReplicationInfo* ClientSource()
{
    // Null covers both a missing player and a player without replication info, so callers test a
    // single pointer. The class is left open here, and each caller casts to the one it needs.
    APlayerController* Player = KvManager::FirstPlayer();
    return Player ? Player->GameReplicationInfo : nullptr;
}

// The running game's replication info (any class).
AGameReplicationInfo* ServerSource()
{
    AKvGameInfo* Game = KvManager::GameInfo();
    return Game ? Game->GameReplicationInfo : nullptr;
}

const char* TrueFalse(UBOOL bValue)
{
    return bValue ? "true" : "false";
}

// A missing level reads as mode 0, which makes both IsLocalPlayerHosting and
// IsLocalPlayerInSession answer no.
BYTE NetMode()
{
    ALevelInfo* Info = KvManager::LevelInfo();
    return Info ? Info->NetMode : 0;
}
} // namespace

// The source is chosen before the cast. A local player's replication info of another class
// therefore gives an empty result and does not fall back to the running game's.
FString UKvGameManager::GetLastMatchResult() const
{
    AGameReplicationInfo* Source = ClientSource();
    if (!Source)
        Source = ServerSource();
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(Source);
    if (GetCurrentGameMode() == GAMEMODE_Cooperative || !Replicated)
        return FString();
    // Entry 0 is used as it stands, while entry 1 is a key looked up in the "Game" section of
    // "KvGameInfo" and appended to it. An empty key skips the lookup.
    FString Result = Replicated->m_aszLastMatchResult[0];
    if (Replicated->m_aszLastMatchResult[1].Len())
        Result += Localize("Game", *Replicated->m_aszLastMatchResult[1], "KvGameInfo");
    return Result;
}

// Only the running game's replication info is asked, so without a running game the state reads 0,
// whatever the local player's info holds.
EServerState UKvGameManager::GetServerState() const
{
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ServerSource());
    return Replicated ? Replicated->m_eServerState : 0;
}

UBOOL UKvGameManager::JoinLiveServer(const FString& A, const FString& B, const FString& C, const FString& D,
                                     const FString& E, const FString& F, FLOAT EloC, FLOAT EloM, FLOAT EloW,
                                     INT bWasInvited)
{
    if (!const_cast<UKvGameManager*>(this)->GetBaseMenu())
        return 0;
    // The arguments must keep the order of the format's placeholders, because nothing matches them
    // by name. D is passed twice, for Name and for XGAMERTAG. "%.0f" sends the ratings as whole
    // numbers: 1512.6 becomes "1513". The 1 returned afterwards says that the command was issued,
    // not that the join succeeded.
    KvManager::Command(FString::Printf(
        "START xbox.host.join?REMOTEXNKID=%s?REMOTEXNKEY=%s?REMOTEXNADDR=%s?Name=%s?XGAMERTAG=%s?XUID=%s?XNADDR=%s"
        "?ISVOICEBANNED=%s?EloC=%.0f?EloM=%.0f?EloW=%.0f?WasInvited=%s?live",
        *A, *B, *C, *D, *D, *E, *F, TrueFalse(GIsVoiceBanned), EloC, EloM, EloW, TrueFalse(bWasInvited)));
    return 1;
}

UBOOL UKvGameManager::JoinSysLinkServer(const FString& A, const FString& B, const FString& C, const FString& D,
                                        const FString& E)
{
    // The player's name is the current profile's here, where the live join takes it from an
    // argument. No gamertag, ratings, voice ban or "?live" option goes along.
    if (GetBaseMenu())
        KvManager::Command(FString::Printf(
            "START xbox.host.join?REMOTEXNKID=%s?REMOTEXNKEY=%s?REMOTEXNADDR=%s?Name=%s?XUID=%s?XNADDR=%s", *A, *B,
            *C, *GetLocalPlayerName(), *D, *E));
    return 1;
}

UBOOL UKvGameManager::IsSLinkSessionOversized(EKvGameType GameType, INT A, INT B, INT Requested, INT* MaxPlayers)
{
    // Starts at 0, so the session counts as fitting unless GetServerMaxPlayers sets it. The
    // caller's MaxPlayers pointer is handed straight on. The live variant below makes the same
    // call and differs only in its fourth argument, 65536 instead of 104857600.
    INT Oversized = 0;
    GetServerMaxPlayers(A, IsGameTypeCooperative(GameType), B, 104857600, Requested, MaxPlayers, &Oversized);
    return Oversized;
}

UBOOL UKvGameManager::IsXLiveSessionOversized(EKvGameType GameType, INT A, INT B, INT Requested, INT* MaxPlayers)
{
    INT Oversized = 0;
    GetServerMaxPlayers(A, IsGameTypeCooperative(GameType), B, 65536, Requested, MaxPlayers, &Oversized);
    return Oversized;
}

void UKvGameManager::DisplayNetworkDisconnectionMsgBox(INT bClearOnly)
{
    // Clearing touches only the flag that OnNetworkDisconnected sets; a box already on screen
    // stays. Showing the box, in turn, leaves the flag set.
    if (bClearOnly)
    {
        m_bfManagerFlags &= ~MANAGERFLAG_NetworkDisconnected;
        return;
    }
    enum { MSGBOX_NetworkDisconnection = 33 };
    if (!GetBaseMenu() || !g_pMsgBoxManager || g_pMsgBoxManager->IsMsgBoxDisplayed(MSGBOX_NetworkDisconnection))
        return;
    g_pMsgBoxManager->DisplayMsgBox(MSGBOX_NetworkDisconnection, FString(), GetErrorMessage(0x8033000A, 0),
                                    KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, 2, &g_GameManagerMsgBoxHandler,
                                    FString(), FString(), 0, 0);
}

UBOOL UKvGameManager::BanPlayer(const FString& Name)
{
    if (!IsLocalPlayerHosting())
        return 0;
    // A host that is not dedicated bans through the menu's console command; a dedicated one calls
    // the running game's script function instead.
    if (!IsDedicatedServer())
    {
        if (UKvZolvaInteraction* Menu = GetBaseMenu())
            Menu->ConsoleCommand(FString::Printf("Ban %s", *Name));
        return 1;
    }
    AKvGameInfo* Game = KvManager::GameInfo();
    if (!Game)
        return 0;
    // ProcessEvent hands this block to the script function as its raw parameters, so the members
    // must match that function's parameters in order, type and size.
    struct
    {
        FString Name;
    } Parms{Name};
    Game->ProcessEvent(Game->FindFunctionChecked(FName("BanPlayer")), &Parms);
    return 1;
}

FString UKvGameManager::GetServerName() const
{
    // A running game settles the source: without server options the name is then empty, and the
    // replicated name is not tried.
    if (KvManager::GameInfo())
        return GServerOptions ? GServerOptions->ServerName : FString();
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ClientSource());
    return Replicated ? Replicated->m_szServerName : FString();
}

void UKvGameManager::ServerTravel(const FString& URL, INT bItems)
{
    ALevelInfo* Info = KvManager::LevelInfo();
    if (!Info)
        return;
    // The same raw parameter block as in BanPlayer. The flag is stored as a UBOOL because script
    // booleans have that size; a C++ bool would change the layout.
    struct
    {
        FString URL;
        UBOOL bItems;
    } Parms{URL, (UBOOL)bItems};
    Info->ProcessEvent(Info->FindFunctionChecked(FName("ServerTravel")), &Parms);
}

FString UKvGameManager::GetCurrentReplicatedMap() const
{
    // The replication info only decides which source applies. The name itself comes from the last
    // travel address through GetCurrentMap, not from the replicated data.
    if (Cast<AKvGameReplicationInfo>(ClientSource()))
        return GetCurrentMap();
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    // The mask keeps the index within the rotation and equals a remainder only because the slot
    // count is a power of two. With 32 slots, 33 reads entry 1 and -1 reads entry 31.
    if (KvManager::GameInfo() && MapList && g_pEngine)
        return MapList->Maps[g_pEngine->CurrentMapNum & (MAP_ROTATION_SLOTS - 1)];
    return FString();
}

FString UKvGameManager::GetCurrentReplicatedGameType() const
{
    // Both sources below are read at this same entry, the engine's own map number. Without an
    // engine it is entry 0.
    const INT Index = g_pEngine ? g_pEngine->CurrentMapNum & (MAP_ROTATION_SLOTS - 1) : 0;
    if (AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ClientSource()))
        return Replicated->m_aGameTypeList[Index];
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    if (KvManager::GameInfo() && MapList)
        return MapList->GameType[Index];
    return FString();
}

FString UKvGameManager::GetHostName() const
{
    if (KvManager::GameInfo())
        return GetLocalPlayerName();
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ClientSource());
    return Replicated ? Replicated->m_szHostName : FString();
}

UBOOL UKvGameManager::IsLocalPlayerHosting() const
{
    // These are Unreal's net modes: 1 is a dedicated server, 2 a listen server, 3 a client and 0
    // standalone. A client is thus in a session without hosting it.
    const BYTE Mode = NetMode();
    return Mode == 1 || Mode == 2;
}

UBOOL UKvGameManager::IsLocalPlayerInSession() const
{
    const BYTE Mode = NetMode();
    return Mode >= 1 && Mode <= 3;
}

UBOOL UKvGameManager::IsDedicatedServer() const
{
    return g_pEngine && g_pEngine->DedicatedClient;
}

UBOOL UKvGameManager::AreTeamsLocked() const
{
    // The cast comes before the fallback here, unlike in GetLastMatchResult, so a player's
    // replication info of another class still lets the running game's be tried.
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ClientSource());
    if (!Replicated)
        Replicated = Cast<AKvGameReplicationInfo>(ServerSource());
    return Replicated && (Replicated->m_bfFlags & AKvGameReplicationInfo::GRIFLAG_TeamsLocked);
}

void UKvGameManager::InitializeMultiplayerSettings()
{
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    // The whole rotation is emptied first, since the copy below writes only filled slots and would
    // otherwise leave maps of an earlier session in the gaps. This happens even when there are no
    // options to copy from.
    if (MapList)
        for (INT i = 0; i < MAP_ROTATION_SLOTS; i++)
            MapList->Maps[i] = MapList->GameType[i] = "";
    if (!GGameOptions)
        return;
    UKvGameOptions& Options = *GGameOptions;
    const EKvGameType GameType = Options.m_eMapRotationGameType;
    const FStringNoInit* Maps = IsGameTypeCooperative(GameType) ? Options.m_aCoopMapList : Options.m_aAdvMapList;
    const FString ClassName = GetGameTypeClassName(GameType);
    if (MapList)
        for (INT i = 0; i < MAP_ROTATION_SLOTS; i++)
            if (Maps[i].Len())
            {
                // Slots keep their positions and are not packed: maps in slots 0 and 2 leave slot
                // 1 empty, and ServerSwitchToNextMap steps over it.
                MapList->Maps[i] = Maps[i];
                MapList->GameType[i] = ClassName;
            }
    if (UKvServerInfo* Server = GServerOptions)
    {
        Server->MaxPlayers = Options.m_iMaxPlayers;
        Server->NbSecondarySlots = Options.m_iSessionValue;
        Server->Language = Options.m_iLanguage;
        Server->RoundTime = Options.m_iRoundTime;
        Server->RoundsPerMatch = Options.m_iRoundsPerMatch;
        Server->TimeBetweenRounds = Options.m_iTimeBetweenRounds;
        Server->Difficulty = Options.m_iSessionDifficulty;
        Server->ServerName = Options.m_szServerName;
        Server->bDedicatedServer = Options.GetFlag(GOFLAG_DedicatedServer);
        Server->bFriendlyFire = Options.GetFlag(GOFLAG_FriendlyFire);
        Server->bPunishTeamKiller = Options.GetFlag(GOFLAG_PunishTeamKillers);
        Server->bVoiceChat = Options.GetFlag(GOFLAG_VoiceChat);
        Server->bAllowGrenadeLaunchers = Options.GetFlag(GOFLAG_GrenadeLaunchers);
        Server->bAllowThermalVision = Options.GetFlag(GOFLAG_ThermalVision);
        Server->bAutoBalanceTeams = Options.GetFlag(GOFLAG_AutoTeamBalance);
    }

    // The menus' last choice holds a map name of up to 31 characters; a
    // longer one is refused there.
    const FString FirstMap = MapList ? FString(MapList->Maps[0]) : FString();
    g_sLastChosenSessionSettings.SetMapName(FirstMap);
    if (g_pServerMapListManager)
        g_pServerMapListManager->m_szCurrentMap = FirstMap;
    if (UGameEngine* Engine = KvManager::GameEngine())
    {
        g_sLastChosenSessionSettings.m_eGameType = GameType;
        if (g_pServerMapListManager)
            g_pServerMapListManager->m_eGameType = GameType;
        // The option must be in the URL before the save, which writes that URL's Name entry to the
        // "DefaultPlayer" section of "User".
        Engine->CurrentURL.AddOption(*FString::Printf("Name=%s", *m_szCurrentProfile));
        Engine->CurrentURL.SaveURLConfig("DefaultPlayer", "Name", "User");
    }
}

// Voice chat and the in-play flag follow different rules. States 2 to 6 put voice chat in
// "InGame", but state 5 clears the flag while 2, 3, 4 and 6 set it. A state outside 1 to 6 changes
// voice chat only, and the lobby is not told.
void UKvGameManager::NewServerState(EServerState Old, EServerState New)
{
    ALevelInfo* Info = KvManager::LevelInfo();
    // FNAME_Find looks a name up without adding it, so a name not yet registered comes back as
    // NAME_None. Unless both names exist, voice chat keeps its state.
    const FName BetweenRound("BetweenRound", FNAME_Find);
    const FName InGame("InGame", FNAME_Find);
    if (BetweenRound != NAME_None && InGame != NAME_None && Info && Info->VoiceChatManager)
        Info->VoiceChatManager->GotoState(New >= 2 && New <= 6 ? InGame : BetweenRound);

    UAudioSubsystem* Audio = g_pEngine ? g_pEngine->Audio : nullptr;
    APlayerController* Player = KvManager::FirstPlayer();
    auto SetInPlay = [Info](UBOOL bInPlay) {
        if (Info)
            Info->RenderFlags = bInPlay ? Info->RenderFlags | ALevelInfo::RENDERFLAG_InPlay
                                        : Info->RenderFlags & ~ALevelInfo::RENDERFLAG_InPlay;
    };
    auto TellLobby = [Old, New] {
        if (g_pLobbyUIFlowManager)
            g_pLobbyUIFlowManager->NewServerState(Old, New);
    };
    switch (New)
    {
    case 1:
        if (Audio)
        {
            Audio->SetBankInfo((EKvSoundState)0);
            // The stop has to precede PlayMusic, or it would also hit the music just started.
            Audio->StopAllSounds();
            Audio->SND_ResetVolume_AllTypeSound();
            Audio->PlayMusic(m_MenuStopSound, 0);
        }
        SetInPlay(0);
        TellLobby();
        KvManager::Event(Player, "SetPlayerInGameReady");
        break;
    case 2:
    case 3:
    case 6:
        // A round begins: the weapons' sound banks load again, the music
        // fades out.
        if ((New == 6 || (New == 2 && Old != 2) || (New == 3 && Old != 6)) && Audio)
        {
            // State 6 always gets here, state 2 unless it was already 2, and state 3 unless it
            // follows 6. Going 2, 6, 3 therefore loads on entering 6 and not again on 3, while
            // going from 2 straight to 3 loads at 3.
            KvManager::Event(Player, "ServerSendBankToLoad");
            KvManager::Event(Player, "ServerReadyToLoadWeaponSound");
            // Slot 5 is left out of the volume reset because the next call fades it over three
            // seconds and then stops it.
            Audio->SND_ResetVolume_ButOneTypeSound((ESoundSlot)5);
            Audio->SND_FadeSoundAndStop(3.0f, (ESoundSlot)5);
        }
        SetInPlay(1);
        TellLobby();
        GMalloc->FreeExtraMem();
        break;
    case 4:
        SetInPlay(1);
        TellLobby();
        break;
    case 5:
        SetInPlay(0);
        TellLobby();
        break;
    default:
        break;
    }
}

void UKvGameManager::ServerSwitchToNextMap(INT Index)
{
    if (!g_pLobbyUIFlowManager || !g_pEngine)
        return;
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    // Any index comes into the rotation's 0 to 31, a negative one too.
    INT Entry = (Index == -1 ? g_pEngine->CurrentMapNum + 1 : Index) % MAP_ROTATION_SLOTS;
    // A C++ remainder keeps the sign of its left operand, so an Index of -5 gives -5 here and
    // becomes 27. At the upper end, -1 with the current map at 31 gives 32 and wraps to 0.
    if (Entry < 0)
        Entry += MAP_ROTATION_SLOTS;
    INT Probes = 0;
    // The chosen entry is tested first, then those after it, at most one full round. Starting at
    // 30 with only entry 3 filled takes five steps: 31, 0, 1, 2, 3. A missing map list counts as
    // all empty, so the loop runs out and the return below comes before MapList is dereferenced.
    while (Probes < MAP_ROTATION_SLOTS && !(MapList && MapList->Maps[Entry].Len()))
    {
        Entry = (Entry + 1) % MAP_ROTATION_SLOTS;
        Probes++;
    }
    if (Probes == MAP_ROTATION_SLOTS)
    {
        GLog->Logf(NAME_Warning, "No map to switch the server to: its rotation is empty");
        return;
    }
    // Stored before the travel, so the replicated map and game type queries, and the next call
    // with -1, count from the entry actually taken and not from the one asked for.
    g_pEngine->CurrentMapNum = Entry;
    // A copy, so that the "?live" appended below does not end up in the rotation entry.
    FString Map = MapList->Maps[Entry];
    if (!g_pLobbyUIFlowManager->m_bReconfigure)
        Map += "?live";
    ServerTravel(Map, 0);
    if (g_pMsgBoxManager)
        g_pMsgBoxManager->DisplayMsgBox(0, FString(Localize("Lobby", "MsgBoxTitleChangingMap", "KvInGameMP")),
                                        FString(Localize("Lobby", "MsgChangingMap", "KvInGameMP")),
                                        KvZolvaMessageBoxManager::MSGBOX_NoButton, 0, nullptr, FString(), FString(),
                                        0, 0);
}

void UKvGameManager::NotifyChatterStartedTalking(BYTE Index, INT A, INT B)
{
    // The lobby's player list gets only Index and A; B goes to the base class, which is called
    // with or without a lobby.
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->m_PlayerListManager.PlayerStartedTalking(Index, A);
    Super::NotifyChatterStartedTalking(Index, A, B);
}

void UKvGameManager::NotifyChatterStoppedTalking(BYTE Index)
{
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->m_PlayerListManager.PlayerStoppedTalking(Index);
    Super::NotifyChatterStoppedTalking(Index);
}

void UKvGameManager::SetLobbyServerState()
{
    // Sends the current state to the lobby alone, with 0 as the old one. It goes round this
    // class's own NewServerState, so sound, voice chat and the in-play flag stay as they are.
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->NewServerState(0, GetServerState());
}
