// PGZolvaManager: the pre-game planning screen and its gear room. In the
// front end ("P_PreGame" with the section buttons "B_Team", "B_Gear" and
// "B_Start") it shows the current mission's title, orders, briefing, map,
// location and team beside the section that has the focus, and launches
// the mission; in the multiplayer lobby only its gear pages exist. The gear
// room shows the equipment of the four slots, opens a list of the items a
// slot allows, describes and previews the highlighted one and stores the
// chosen one through the game manager.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "game/campaign/UKvAbstractGameManager.h"

class MNU_CEventHandler;
class MNU_CArea;
class MNU_CFocusable;
class MNU_CHandler;
class MNU_CImage;
class MNU_CList;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class MNU_CTextScroller;
class UKvZolvaInteraction;
class UKvZolvaInteractionMain;
class UViewport;
class KvZolvaTeamInfoDrawHandler;
struct FWeaponClass;

class PGZolvaManager
{
public:
    // The menu packages it reads (entries of g_pMenuPackages).
    enum
    {
        PACKAGE_FrontEnd = 2,
        PACKAGE_LobbyGear = 3,
        PACKAGE_FrontEndGear = 4,
    };
    // The identifiers its button handlers carry.
    enum
    {
        BUTTON_Team = 0,
        BUTTON_Back = 1,
        BUTTON_Gear = 2,
        BUTTON_PrimaryGun = 3,
        BUTTON_SecondaryGun = 4,
        BUTTON_PrimaryGadget = 5,
        BUTTON_SecondaryGadget = 6,
        BUTTON_Start = 7,
    };
    enum
    {
        TEAM_AREAS = 3,
        EQUIPMENT_SLOTS = 4
    };

    // The slot buttons of "P_PreGameGear", in slot order.
    static const char* const SlotButtons[EQUIPMENT_SLOTS];

    MNU_CPageStack* m_pDisplayStack; // not owned
    MNU_CPageStack* m_pInputStack;   // not owned
    // The gear pages' package: entry 3 in the lobby, 4 in the front end.
    MNU_CPackage* m_pPackage = nullptr;
    INT m_bLobbyMode = 0;
    // Pushed on the four slot buttons after their own handler; not owned.
    MNU_CEventHandler* m_pGearEventHandler = nullptr;
    // The server's grenade-launcher option as last seen.
    INT m_bGrenadeLaunchersAllowed = 1;
    MNU_CTextScroller* m_pBriefingScroller = nullptr; // owned
    MNU_CTextScroller* m_pGadgetScroller = nullptr;   // owned
    UKvZolvaInteraction* m_pInteraction;             // not owned
    // The slot whose equipment list is open.
    EWeapon_Slot m_eCurrentSlot = WEAPONSLOT_Primary;
    // Range, damage and accuracy bars (owned).
    TArray<MNU_CHandler*> m_aGearBarHandlers;
    // The three operative areas' handlers (g_pMenuHandlers owns them).
    KvZolvaTeamInfoDrawHandler* m_apTeamInfoHandlers[TEAM_AREAS] = {};

    PGZolvaManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction);
    ~PGZolvaManager();
    PGZolvaManager(const PGZolvaManager&) = delete;
    PGZolvaManager& operator=(const PGZolvaManager&) = delete;

    // Builds the pages' handlers, labels and pictures once: the front end's
    // planning pages (lobby mode 0) or only the gear pages (1).
    void InitializePages(INT bLobbyMode, MNU_CEventHandler* GearHandler);
    // Opens the screen: in the front end "P_PreGame" with the briefing
    // beside it; in the lobby the gear pages over it, the input untouched.
    void Display();
    void DisplayTeam();
    void DisplayIntel();
    void DisplayGear();
    // Pops both stacks down to "P_PreGame"; a stack without it is left as
    // it is.
    void CleanSectionSelection();
    void RefreshData();
    void RefreshIntelData();
    void RefreshTeamData();
    void ButtonClicked(INT Id);
    void CancelSelection(INT Id);

    // The gear room.
    // Follows the server's grenade-launcher option in the lobby.
    void Update();
    void RefreshEquipmentButtons();
    void SetupEquipmentButton(EWeapon_Slot Slot, const FString& ClassName);
    void EquipmentButtonClicked(INT Id);
    void PopulateEquipmentList(MNU_CList* List, EWeapon_Slot Slot);
    void EquipmentListChanged() { RefreshWeaponDetails(); }
    // Describes the highlighted item; nothing without one.
    void RefreshWeaponDetails();
    void DisplayWeaponDescription(FWeaponClass* Weapon);
    void DisplayGadgetDescription(FWeaponClass* Gadget);
    // Stores the highlighted item; with none nothing is stored, the list
    // closes all the same.
    void AcceptWeaponListSelect();
    void CancelWeaponListSelect(INT bCloseList);

    // 1 when the session allows grenade launchers: the local player's game
    // replication info, else the running game's, else allowed.
    static INT GrenadeLaunchersAllowed();
    // Clears the check mark of a check-able element.
    static void Uncheck(MNU_CFocusable* Element);

private:
    // The image of that name in an area (a button's own area); null without.
    static MNU_CImage* ImageIn(MNU_CArea* Area, const char* Name);
    // The interaction as the front end's (launch and briefing voice); null
    // in the lobby.
    UKvZolvaInteractionMain* FrontEnd() const;
    static UViewport* FirstViewport();
    void InitializeMainPage();
    void InitializeTeam();
    void InitializeGear();
    // A page of the front end's package or of the gear package.
    MNU_CPage* FrontEndPage(const char* Name) const;
    MNU_CPage* GearPage(const char* Name) const;
    // Pops Stack down to Page (by name) when it holds the page.
    static void PopTo(MNU_CPageStack* Stack, const char* Page);
    // The highlighted catalogue record of "SL_Weapons"; null without one.
    FWeaponClass* SelectedWeapon() const;
    // A scroller of the page's text (nullptr without it): its keys on
    // KeysPage's focusables, its clip on the text, its tick on the page.
    MNU_CTextScroller* MakeScroller(MNU_CPage* Page, const char* Text, MNU_CPage* KeysPage);
    // Swaps the one description page on top of the display stack for Show.
    void ShowDescriptionPage(const char* Show, const char* Hide);
};

extern PGZolvaManager* g_pPGZolvaManager;
