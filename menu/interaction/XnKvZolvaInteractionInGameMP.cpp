/*
 * Sets up the lobby, gear, map list and options managers for a multiplayer map and routes keys and
 * ticks between them and the running game. InitPages creates the global managers or reuses
 * existing ones, and the other methods work through those globals, testing each for null before
 * use. DisplayLobby is the common way in, reached from the start and escape keys and from the
 * pulled-pad check in NativeTick. Unlike the single-player menu, opening it sends no pause command
 * from here. The two small handlers at the end link the gear room and the lobby page back to the
 * lobby manager.
 */
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"

#include <cstring>

#include "core/XnLocalize.h"
#include "engine/XnViewport.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/screens/LobbyUIFlowManager.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGZolvaManager.h"

IMPLEMENT_CLASS(UKvZolvaInteractionInGameMP)

namespace
{
// These are compared with the raw key code passed to ProcessKeyEvent, not with the menu's own
// mapped key values.
constexpr BYTE MPStartKey = 0xD4;
constexpr BYTE MPEscapeKey = 0x1B;
constexpr BYTE MPBackKey = 0xCB;
constexpr BYTE MPConfirmKey = 0xC8;
constexpr BYTE MPRightShoulderKey = 0xCF;
constexpr BYTE MPLeftShoulderKey = 0xCE;
// The lobby's button set while a game runs: disconnect, main menu, resume.
constexpr ELOBBY_BUTTON_CONFIG MPInGameButtons = LOBBY_BUTTON_CONFIG_START;

bool IsMPPageShown()
{
    return g_pDisplayPageStack && g_pDisplayPageStack->Peek(false);
}

// A spectator camera event on the controller; one its script class does not
// declare is skipped.
void SendSpectatorEvent(APlayerController* Player, const char* Name, void* Parms)
{
    if (UFunction* Function = Player->FindFunction(FName(Name, FNAME_Add)))
        Player->ProcessEvent(Function, Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	Pages.
-----------------------------------------------------------------------------*/

void UKvZolvaInteractionInGameMP::InitPages()
{
    // Package indexes are particular to each interaction class: here 2 is the multiplayer package
    // and options are at 4, while in a single-player mission 2 is the in-game package and options
    // are at 3.
    MNU_CPackage* Multiplayer = CMenuScreenLookup::Package(PACKAGE_Multiplayer);
    if (!g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager = new CLobbyUIFlowManager(g_pDisplayPageStack, g_pInputPageStack, Multiplayer, this);
    g_pLobbyUIFlowManager->InitializePages();

    // The gear handler has to exist before the gear manager's pages are initialized, because it is
    // passed to that call. A new one is made and registered on each InitPages, even when the
    // manager itself is reused.
    KvZolvaGearRoomEventHandler* Gear =
        new KvZolvaGearRoomEventHandler(g_pDisplayPageStack, g_pInputPageStack, Multiplayer);
    CMenuScreenLookup::Register(Gear);

    if (!g_pPGZolvaManager)
        g_pPGZolvaManager = new PGZolvaManager(g_pDisplayPageStack, g_pInputPageStack, this);
    // Lobby mode: the gear pages show over the lobby.
    g_pPGZolvaManager->InitializePages(1, Gear);

    if (!g_pServerMapListManager)
        g_pServerMapListManager =
            new CServerUIMapListManager(g_pDisplayPageStack, g_pInputPageStack, Multiplayer, this);

    // The options menu outlives the page teardown: kept from an earlier
    // load, it takes this load's stacks and package.
    if (!g_pOptionsManager)
        g_pOptionsManager = new COptionsMenuManager(g_pDisplayPageStack, g_pInputPageStack,
                                                    CMenuScreenLookup::Package(PACKAGE_Options), this);
    else
        g_pOptionsManager->Reattach(g_pDisplayPageStack, g_pInputPageStack,
                                    CMenuScreenLookup::Package(PACKAGE_Options), this);
    // Runs for a new and a reattached manager alike, after it has received this load's stacks and
    // package.
    g_pOptionsManager->InitializePages(false);

    if (!g_pIGMBoxHandler)
        g_pIGMBoxHandler = new KvZolvaIGMBoxHandler(this, g_pDisplayPageStack, g_pInputPageStack);
}

void UKvZolvaInteractionInGameMP::UnInitPages()
{
    // Each pointer is set to null after the delete because InitPages builds these managers only
    // when it finds null. A pointer left behind would make the next load use a deleted object.
    delete g_pLobbyUIFlowManager;
    g_pLobbyUIFlowManager = nullptr;
    delete g_pPGZolvaManager;
    g_pPGZolvaManager = nullptr;
    delete g_pServerMapListManager;
    g_pServerMapListManager = nullptr;
}

void UKvZolvaInteractionInGameMP::DisplayLobby()
{
    // The game manager is told first, and also when there is no lobby to show.
    if (GGameManager)
        GGameManager->NotifyInGamePauseMenuDisplayed();
    // Without a lobby (its package failed) only the game manager hears it.
    if (g_pLobbyUIFlowManager)
    {
        // The button set is chosen before the lobby is displayed, so that it opens with the
        // in-game buttons.
        g_pLobbyUIFlowManager->SetLobbyButtonConfig(MPInGameButtons);
        g_pLobbyUIFlowManager->DisplayLobby(1);
    }
}

/*-----------------------------------------------------------------------------
	Keys, the tick and disconnections.
-----------------------------------------------------------------------------*/

UBOOL UKvZolvaInteractionInGameMP::ProcessKeyEvent(EInputKey Key, EInputAction Action, FLOAT Delta)
{
    // While any page shows the game receives no key.
    if (IsMPPageShown())
    {
        // The base class handles the key for the menu, but its result is ignored: the key is
        // reported as used even if no menu element wanted it.
        UKvZolvaInteraction::ProcessKeyEvent(Key, Action, Delta);
        return 1;
    }
    // With no page open only a fresh press matters. Holds and releases go straight to the game, so
    // keeping the start key down does not open the lobby again.
    if (Action != IST_Press)
        return 0;
    if (Key == MPStartKey || Key == MPEscapeKey)
    {
        DisplayLobby();
        return 1;
    }
    // Ordinary game keys leave here, before the local player is looked up.
    if (Key != MPBackKey && Key != MPConfirmKey && Key != MPRightShoulderKey && Key != MPLeftShoulderKey)
        return 0;
    // The spectator's camera keys; without a local player (none yet) or
    // while he plays they are the game's.
    AKvPlayerController* Player = Cast<AKvPlayerController>(AActor::GetLocalPlayerController());
    if (!Player || !Player->bSpectating)
        return 0;
    if (Key == MPBackKey)
        SendSpectatorEvent(Player, "SpectatorPrevCameraMode", nullptr);
    else if (Key == MPConfirmKey)
    {
        // ProcessEvent reads this memory as the script function's parameters, so the fields must
        // match the function's declaration in type and order. This also holds for the struct used
        // for the view target below.
        struct
        {
            INT Mode;
        } Parms{1};
        SendSpectatorEvent(Player, "SpectatorNextCameraMode", &Parms);
    }
    else
    {
        struct
        {
            // One event serves both shoulder keys: the right one sends 1.0 and the left one 0.0.
            FLOAT Direction;
        } Parms{Key == MPRightShoulderKey ? 1.0f : 0.0f};
        SendSpectatorEvent(Player, "SpectatorNextViewTarget", &Parms);
    }
    // A spectator's camera key is used up even when the script lacks the event, since
    // SendSpectatorEvent reports nothing back.
    return 1;
}

void UKvZolvaInteractionInGameMP::NativeTick(FLOAT DeltaTime)
{
    // The call is repeated on every tick until the controller is back in place.
    if (GGameManager && !GGameManager->IsCurrentControllerInserted())
        GGameManager->DisplayLostControllerMsgBox((BYTE)GGameManager->GetLockedController());
    // The argument is fixed at 0 here, whereas the single-player menu passes 1 when no page is
    // showing.
    if (GGameManager && GGameManager->IsNetworkDisconnectionOccured())
        GGameManager->DisplayNetworkDisconnectionMsgBox(0);
    // A pulled pad, every tick: the lobby opens under the pad's box.
    UViewport* Viewport = FirstViewport();
    APlayerController* Player = Viewport ? Viewport->Actor : nullptr;
    // The flag blocks a further box while one is pending. It is set here but not cleared, so
    // another pulled pad is announced only after something else resets it.
    if (Player && Player->GetPadErrValue() == 1 && !bIsPadErrMsgDisplayed)
    {
        Player->SetPadErrValue(0);
        bIsPadErrMsgDisplayed = 1;
        if (!IsMPPageShown())
            DisplayLobby();
        if (g_pMsgBoxManager)
            g_pMsgBoxManager->DisplayMsgBox(KvZolvaMessageBoxManager::PadRemovedId, FString(),
                                            FString(Localize("P_Main", "MsgPadPulledOut_PAL", "PregameMenus")),
                                            KvZolvaMessageBoxManager::MSGBOX_Accept, 3, g_pIGMBoxHandler,
                                            FString("CONTINUE"), FString("CANCEL"), 1, 0);
    }
    // The base class ticks last, after any lobby or message box opened above is on the stacks.
    UKvZolvaInteraction::NativeTick(DeltaTime);
}

UBOOL UKvZolvaInteractionInGameMP::OnNetworkDisconnected()
{
    // The page is remembered before the disconnect command, and both name the same page, so they
    // have to be changed together.
    g_fstrLastKnownPage = FString("Main");
    ConsoleCommand(FString("DISCONNECT?page=Main"));
    return 1;
}

UBOOL UKvZolvaInteractionInGameMP::ExitLiveMenuContext()
{
    // This and the system link exit below differ only in the predicate that picks out the pages of
    // the context being left.
    return PopMenuContext(&UKvZolvaInteraction::IsLiveMenuContext, 0);
}

UBOOL UKvZolvaInteractionInGameMP::ExitSystemLinkMenuContext()
{
    return PopMenuContext(&UKvZolvaInteraction::IsSystemLinkMenuContext, 0);
}

bool KvZolvaGearRoomEventHandler::OnEscape(MNU_CFocusable& Focusable)
{
    // The names are compared exactly: the four weapon and gadget slots.
    for (const char* Slot : {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"})
        if (std::strcmp(Focusable.m_szName, Slot) == 0)
        {
            // Without a lobby manager the slot is still recognised, but nothing is shown. The
            // search ends at the first match because the four names are distinct.
            if (g_pLobbyUIFlowManager)
                g_pLobbyUIFlowManager->DisplaySection(LOBBYSECTION_PLAYERLIST, 1);
            break;
        }
    return false;
}

// The lobby advances only through this tick, so it stands still while its page is hidden or the
// manager is gone.
bool KvZolvaLobbyPageHandler::OnTick(MNU_CPage& Page, FLOAT DeltaTime)
{
    // The name is compared exactly: the lobby's own page only.
    if (std::strcmp(Page.m_szName, "P_MultiplayerLobby") == 0 && Page.m_bVisible && g_pLobbyUIFlowManager)
        g_pLobbyUIFlowManager->Update(DeltaTime);
    return true;
}
