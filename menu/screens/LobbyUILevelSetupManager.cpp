/*
 * Lets the host pick a map in the shared server map list and moves the server to it. Display opens
 * that list with this object as its listener, and the answer comes back through MapListAccepted or
 * MapListCancelled. Accepting the running map only saves the list; another map first raises a
 * confirmation box, whose acceptance saves and then changes the map. Every path that does not
 * change the map ends in the lobby's player list.
 */
#include "menu/screens/LobbyUILevelSetupManager.h"

#include "core/XnLocalize.h"
#include "engine/XnEngine.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "world/XnEngineClasses.h"

namespace
{
FString LevelSetupText(const char* Key)
{
    return FString(Localize("Lobby", Key, "KvInGameMP"));
}

void BackToPlayerList()
{
    if (g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
}
} // namespace

CLobbyUILevelSetupManager::CLobbyUILevelSetupManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                                     MNU_CPackage* Package, UKvZolvaInteraction* Interaction)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pPackage(Package), m_pInteraction(Interaction)
{
}

void CLobbyUILevelSetupManager::Display(INT bShow, INT Create)
{
    CServerUIMapListManager* MapList = g_pServerMapListManager;
    if (!MapList)
        return;
    // Set before both the hiding and the showing call, so the shared list has the server kind in
    // either case.
    MapList->m_bDedicated = GGameManager && GGameManager->IsDedicatedServer();
    if (!bShow)
    {
        MapList->Display(0, FString(), 0, 12, 16, 1, nullptr, nullptr);
        return;
    }
    if (Create)
    {
        // The server's current map, by the engine's index into the rotation.
        AKvMapList* Rotation = GServerOptions ? GServerOptions->MapList : nullptr;
        // The mask keeps the index within 0 to 31: a map number of 33 reads entry 1.
        if (Rotation && g_pEngine)
            g_sLastChosenSessionSettings.SetMapName(Rotation->Maps[g_pEngine->CurrentMapNum & 31]);
    }
    MapList->Display(1, GGameManager ? GGameManager->GetCurrentMap() : FString(), 1,
                     g_sLastChosenSessionSettings.m_eGameType, GGameOptions ? GGameOptions->m_iMaxPlayers : 16, 0,
                     CMenuScreenLookup::FindPage(m_pPackage, "P_MultiplayerLobby"), this);
}

void CLobbyUILevelSetupManager::MapListAccepted(int MapIndex, const FString& Map)
{
    // Stored before the box is raised, because MsgBoxAccept receives only the box's id and
    // ChangeMap still needs the row.
    m_iMapIndex = MapIndex;
    const FString Current = GGameManager ? GGameManager->GetCurrentMap() : FString();
    // The comparison ignores case, so a map name that differs only in capitals counts as the
    // running map and raises no box.
    if (appStricmp(*Map, *Current) != 0)
    {
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->DisplayMsgBox(MSGBOX_ChangeMap, LevelSetupText("MsgBoxTitleChangeMap"),
                                            LevelSetupText("MsgChangeMap"),
                                            KvZolvaMessageBoxManager::MSGBOX_AcceptCancel, 0, this, FString(),
                                            FString(), 0, 0);
        return;
    }
    if (g_pServerMapListManager)
        g_pServerMapListManager->SaveMapList();
    BackToPlayerList();
}

void CLobbyUILevelSetupManager::MapListCancelled()
{
    BackToPlayerList();
}

void CLobbyUILevelSetupManager::MsgBoxAccept(int Id)
{
    if (Id != MSGBOX_ChangeMap)
        return;
    // Saving comes before ChangeMap, which may start the travel.
    if (g_pServerMapListManager)
        g_pServerMapListManager->SaveMapList();
    ChangeMap();
}

// Nothing is saved here; the accepted row stays in m_iMapIndex until the next acceptance
// overwrites it.
void CLobbyUILevelSetupManager::MsgBoxCancel(int Id)
{
    if (Id == MSGBOX_ChangeMap)
        BackToPlayerList();
}

void CLobbyUILevelSetupManager::ChangeMap()
{
    if (!GGameManager)
        return;
    // A dedicated server switches by row number, any other host travels by map name.
    if (GGameManager->IsDedicatedServer())
        GGameManager->ServerSwitchToNextMap(m_iMapIndex);
    else
    {
        FString Address = g_pServerMapListManager ? g_pServerMapListManager->GetCurrentMap() : FString();
        // m_bReconfigure is 0 once the player is signed in; the address then becomes the map name
        // followed by "?live".
        if (g_pLobbyUIFlowManager && !g_pLobbyUIFlowManager->m_bReconfigure)
            Address += "?live";
        GGameManager->ServerTravel(Address, 0);
    }
    // The dedicated server's switch raises the same box.
    if (g_pMsgBoxManager && !g_pMsgBoxManager->IsMsgBoxDisplayed(MSGBOX_ChangingMap))
        g_pMsgBoxManager->DisplayMsgBox(MSGBOX_ChangingMap, LevelSetupText("MsgBoxTitleChangingMap"),
                                        LevelSetupText("MsgChangingMap"), KvZolvaMessageBoxManager::MSGBOX_NoButton,
                                        0, nullptr, FString(), FString(), 0, 0);
}
