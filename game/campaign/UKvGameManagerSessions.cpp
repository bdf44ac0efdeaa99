// The game manager's multiplayer session queries and actions.
#include <cmath>

#include "core/XnLocalize.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvReplicationInfo.h"
#include "game/campaign/KvManagerLinks.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/XnKvMenuScreens.h"
#include "menu/XnKvZolvaInteraction.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

namespace
{
// The local player's game replication info (any class).
AGameReplicationInfo* ClientSource()
{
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

BYTE NetMode()
{
    ALevelInfo* Info = KvManager::LevelInfo();
    return Info ? Info->NetMode : 0;
}
} // namespace

FString UKvGameManager::GetLastMatchResult() const
{
    AGameReplicationInfo* Source = ClientSource();
    if (!Source)
        Source = ServerSource();
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(Source);
    if (GetCurrentGameMode() == GAMEMODE_Cooperative || !Replicated)
        return FString();
    FString Result = Replicated->m_aszLastMatchResult[0];
    if (Replicated->m_aszLastMatchResult[1].Len())
        Result += Localize("Game", *Replicated->m_aszLastMatchResult[1], "KvGameInfo");
    return Result;
}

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
    KvManager::Command(FString::Printf(
        "START xbox.host.join?REMOTEXNKID=%s?REMOTEXNKEY=%s?REMOTEXNADDR=%s?Name=%s?XGAMERTAG=%s?XUID=%s?XNADDR=%s"
        "?ISVOICEBANNED=%s?EloC=%.0f?EloM=%.0f?EloW=%.0f?WasInvited=%s?live",
        *A, *B, *C, *D, *D, *E, *F, TrueFalse(GIsVoiceBanned), EloC, EloM, EloW, TrueFalse(bWasInvited)));
    return 1;
}

UBOOL UKvGameManager::JoinSysLinkServer(const FString& A, const FString& B, const FString& C, const FString& D,
                                        const FString& E)
{
    if (GetBaseMenu())
        KvManager::Command(FString::Printf(
            "START xbox.host.join?REMOTEXNKID=%s?REMOTEXNKEY=%s?REMOTEXNADDR=%s?Name=%s?XUID=%s?XNADDR=%s", *A, *B,
            *C, *GetLocalPlayerName(), *D, *E));
    return 1;
}

UBOOL UKvGameManager::IsSLinkSessionOversized(EKvGameType GameType, INT A, INT B, INT Requested, INT* MaxPlayers)
{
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
    if (!IsDedicatedServer())
    {
        if (UKvZolvaInteraction* Menu = GetBaseMenu())
            Menu->ConsoleCommand(FString::Printf("Ban %s", *Name));
        return 1;
    }
    AKvGameInfo* Game = KvManager::GameInfo();
    if (!Game)
        return 0;
    struct
    {
        FString Name;
    } Parms{Name};
    Game->ProcessEvent(Game->FindFunctionChecked(FName("BanPlayer")), &Parms);
    return 1;
}

FString UKvGameManager::GetServerName() const
{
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
    struct
    {
        FString URL;
        UBOOL bItems;
    } Parms{URL, bItems};
    Info->ProcessEvent(Info->FindFunctionChecked(FName("ServerTravel")), &Parms);
}

FString UKvGameManager::GetCurrentReplicatedMap() const
{
    if (Cast<AKvGameReplicationInfo>(ClientSource()))
        return GetCurrentMap();
    AKvMapList* MapList = GServerOptions ? GServerOptions->MapList : nullptr;
    if (KvManager::GameInfo() && MapList && g_pEngine)
        return MapList->Maps[g_pEngine->CurrentMapNum & (MAP_ROTATION_SLOTS - 1)];
    return FString();
}

FString UKvGameManager::GetCurrentReplicatedGameType() const
{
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
    AKvGameReplicationInfo* Replicated = Cast<AKvGameReplicationInfo>(ClientSource());
    if (!Replicated)
        Replicated = Cast<AKvGameReplicationInfo>(ServerSource());
    return Replicated && (Replicated->m_bfFlags & AKvGameReplicationInfo::GRIFLAG_TeamsLocked);
}
