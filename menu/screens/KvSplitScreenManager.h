// SplitScreenMenuManager: the two-player set-up of a split-screen custom
// mission. Two columns of pages side by side, one per pad: a settings page
// with the player's face and equipment, from it an appearance page (the
// face), an equipment page (four items) and an option page (look inversion,
// vibration, two sensitivities, button scheme), and a waiting page once the
// player has confirmed. The first player's keys come through the input
// stack, the second's through g_pInputPageStack1. The choices are written
// at once into the mission description (faces, equipment) and the game
// options (control options); when both players have confirmed the game
// manager launches the split-screen mission.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "game/campaign/UKvAbstractGameManager.h"

class MNU_CPage;
class MNU_CPageStack;
class UKvZolvaInteraction;
struct FWeaponClass;

// The five rows of a player's option page.
enum Split_OptionButton
{
    SPLITOPTION_Invert = 0,       // "B_invert"
    SPLITOPTION_Vibration = 1,    // "B_vibration"
    SPLITOPTION_XSensitivity = 2, // "B_Xsenstivity"
    SPLITOPTION_YSensitivity = 3, // "B_Ysenstivity"
    SPLITOPTION_Scheme = 4,       // "B_controller"
};

class SplitScreenMenuManager
{
public:
    enum
    {
        PLAYERS = 2,
        SLOTS = 4,
        FACES = 8,
        OPTION_ROWS = 5,
        // The menu packages it reads: its pages and faces, the items'
        // pictures.
        PACKAGE_Pages = 2,
        PACKAGE_Items = 4,
        SENSITIVITY_Min = 1,
        SENSITIVITY_Max = 10,
        SCHEME_First = 1,
        SCHEME_Last = 3,
    };
    // The option rows' elements, by Split_OptionButton.
    static const char* const OptionRows[OPTION_ROWS];
    // The equipment page's item buttons, by weapon slot.
    static const char* const SlotButtons[SLOTS];

    // "zoom_head_0" to "zoom_head_7".
    TArray<FString> m_aFaces;
    // The catalogue's records offered for each slot (the catalogue owns
    // them), filled once by InitPages.
    TArray<FWeaponClass*> m_aSlotLists[SLOTS];
    // Each player's position in each slot's list.
    INT m_aGearIndex[PLAYERS][SLOTS];
    // The players who confirmed with "B_ok".
    INT m_iReadyCount;
    MNU_CPage* m_pBackground = nullptr;
    MNU_CPage* m_pSettings[PLAYERS] = {};
    MNU_CPage* m_pAppearance[PLAYERS] = {};
    MNU_CPage* m_pEquipment[PLAYERS] = {};
    MNU_CPage* m_pOption[PLAYERS] = {};
    MNU_CPage* m_pWaiting[PLAYERS] = {};
    UKvZolvaInteraction* m_pInteraction; // not owned
    MNU_CPageStack* m_pDisplayStack;     // shared by both players; not owned
    MNU_CPageStack* m_pInputStack;       // the first player's; not owned

    SplitScreenMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction);
    SplitScreenMenuManager(const SplitScreenMenuManager&) = delete;
    SplitScreenMenuManager& operator=(const SplitScreenMenuManager&) = delete;

    // Finds the pages, attaches one handler per page and fills the slot
    // lists; once, after construction.
    void InitPages();
    // Shows both columns over "P_split_bg" and resets every choice.
    void Display();
    // Resets one player's face, equipment or options and shows them.
    void InitFace(INT Player);
    void InitGear(INT Player);
    void InitOption(INT Player);
    // The appearance page's arrows at the ends of the face range: pressed
    // for the first player, focused for the second.
    void DelWithAppArrow(INT Player);
    // Moves a player's item in a slot by Step (1, -1, or 0 to refresh). A
    // slot whose list is empty keeps the name copied from the mission, shows
    // it with both arrows pressed, and steps change nothing.
    void DelWithGearChange(INT Player, EWeapon_Slot Slot, INT Step);
    // Shows one item on the player's equipment, settings and waiting pages.
    void SetupEquipmentButton(INT Player, EWeapon_Slot Slot, const FString& ClassName);
    // Writes one option row of the player from the game options.
    void SetOptionButtonValue(INT Player, Split_OptionButton Button);
    // The player's column back on its settings page.
    void ReturnToMainPage(INT Player);

    // The page switch of a player's column to Page: the second player's page
    // is swapped on top of the display stack and alone on
    // g_pInputPageStack1; the first player's is swapped under it (the second
    // player's page taken off and put back on top with its state).
    void SwitchPlayerPage(INT Player, MNU_CPage* Page);
    // The player's face picture on its settings, appearance and waiting
    // pages, then the appearance arrows.
    void ShowFace(INT Player);

    // Where the players' choices live; null for a player other than 1 or 2
    // or while the mission description or the game options are missing.
    static INT* FaceIndex(INT Player);
    static FString* Equipment(INT Player, INT Slot);
    static BYTE* Sensitivity(INT Player, bool bVertical);
    static INT* ControllerScheme(INT Player);
    // The game options' flag of the player's inversion or vibration; -1
    // for another player or row.
    static INT OptionFlag(INT Player, Split_OptionButton Button);
};
