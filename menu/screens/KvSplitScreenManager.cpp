/*
 * Runs the set-up pages of a two-player game, with one column of pages for each player. Both
 * players' pages share one display stack, while the second player's pad has its own input stack,
 * g_pInputPageStack1. Faces and equipment are written straight into the mission description and
 * options into the game options; the pages are then redrawn from those stored values. InitPages
 * must come before Display, since it finds the pages, attaches their handlers and fills the weapon
 * lists, and Display then resets the choices of both players. Players are numbered 1 and 2 in
 * calls but 0 and 1 in the arrays.
 */
#include "menu/screens/KvSplitScreenManager.h"

#include "core/XnLocalize.h"
#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "engine/UKvMissionDescription.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/UCZolvaMainEventHandler.h"

namespace
{
typedef CMenuScreenLookup SplitLookup;

// These name tables are indexed by player number less one, so the first entry belongs to player 1.
const char* const SplitSettingsPages[2] = {"P_splitp1_settings", "P_splitp2_settings"};
const char* const SplitAppearancePages[2] = {"P_splitp1_settings_appearance", "P_splitp2_settings_appearance"};
const char* const SplitEquipmentPages[2] = {"P_splitp1_settings_equipment", "P_splitp2_settings_equipment"};
const char* const SplitOptionPages[2] = {"P_splitp1_option", "P_splitp2_option"};
const char* const SplitWaitingPages[2] = {"P_splitp1_Waiting", "P_splitp2_Waiting"};

// Guards the Player - 1 index used throughout: a player number of 0 would otherwise read before
// the start of the page arrays.
bool SplitValidPlayer(INT Player)
{
    return Player == 1 || Player == 2;
}

// Makes Material the picture of the page's image; a missing image is
// reported and skipped.
void SplitSetPicture(MNU_CPage* Page, const char* Element, MNU_CMaterial* Material)
{
    MNU_CElement* Found = SplitLookup::FindElement(Page, Element);
    // An element that holds another kind of widget fails the cast and is left untouched.
    if (MNU_CImage* Image = Found ? dynamic_cast<MNU_CImage*>(Found->m_pWidget) : nullptr)
        Image->m_pMaterial = Material;
}

void SplitSetPressed(MNU_CPage* Page, const char* Element, bool bPressed)
{
    if (MNU_CFocusable* Found = SplitLookup::FindFocusable(Page, Element))
        Found->SetPressed(bPressed);
}

void SplitSelectDefault(MNU_CPage* Page)
{
    if (Page)
        MNU_CUtil::SelectDefaultElement(Page);
}

// The numbered element of a slot or row: Base followed by Index + 1.
FString SplitNumbered(const char* Base, INT Index)
{
    // Slots and rows count from 0 but the page elements from 1: "B_arrows_left" with index 0 gives
    // "B_arrows_left1".
    return FString::Printf("%s%d", Base, Index + 1);
}
} // namespace

// Indexed by Split_OptionButton in SetOptionButtonValue, so the order here has to follow that
// enumeration.
const char* const SplitScreenMenuManager::OptionRows[OPTION_ROWS] = {"B_invert", "B_vibration", "B_Xsenstivity",
                                                                      "B_Ysenstivity", "B_controller"};
// Indexed by weapon slot, in the same order as the items of FOperativeEquipment.
const char* const SplitScreenMenuManager::SlotButtons[SLOTS] = {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget",
                                                                "B_SecondaryGadget"};

SplitScreenMenuManager::SplitScreenMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                               UKvZolvaInteraction* Interaction)
    : m_iReadyCount(0), m_pInteraction(Interaction), m_pDisplayStack(Display), m_pInputStack(Input)
{
    // The face names run from "zoom_head_0" to FACES - 1 and are the material names that ShowFace
    // looks up, so a face index is also its place in this list.
    for (INT i = 0; i < FACES; i++)
        m_aFaces.AddItem(FString::Printf("zoom_head_%d", i));
    for (INT p = 0; p < PLAYERS; p++)
        for (INT s = 0; s < SLOTS; s++)
            m_aGearIndex[p][s] = 0;
}

/*-----------------------------------------------------------------------------
	Where the choices live.
-----------------------------------------------------------------------------*/

INT* SplitScreenMenuManager::FaceIndex(INT Player)
{
    // A bad player number or a missing mission description gives null, which callers must test.
    // Otherwise the pointer leads into the description itself, so writing through it changes the
    // stored choice.
    if (!SplitValidPlayer(Player) || !GKvMissionDescription)
        return nullptr;
    return Player == 1 ? &GKvMissionDescription->SplitFaceIndex1 : &GKvMissionDescription->SplitFaceIndex2;
}

FString* SplitScreenMenuManager::Equipment(INT Player, INT Slot)
{
    if (!SplitValidPlayer(Player) || Slot < 0 || Slot >= SLOTS || !GKvMissionDescription)
        return nullptr;
    // Taken by reference, so the pointer returned below leads to the stored kit and not to a local
    // copy.
    FOperativeEquipment& Kit =
        Player == 1 ? GKvMissionDescription->SplitPlayer1Equipment : GKvMissionDescription->SplitPlayer2Equipment;
    return &Kit.Items[Slot];
}

// Gives the place of one player's sensitivity in the game options, the vertical axis when
// bVertical is set. It is null for a bad player number or without game options.
BYTE* SplitScreenMenuManager::Sensitivity(INT Player, bool bVertical)
{
    if (!SplitValidPlayer(Player) || !GGameOptions)
        return nullptr;
    if (Player == 1)
        return bVertical ? &GGameOptions->SplitYAxisSensitivity1 : &GGameOptions->SplitXAxisSensitivity1;
    return bVertical ? &GGameOptions->SplitYAxisSensitivity2 : &GGameOptions->SplitXAxisSensitivity2;
}

INT* SplitScreenMenuManager::ControllerScheme(INT Player)
{
    if (!SplitValidPlayer(Player) || !GGameOptions)
        return nullptr;
    return Player == 1 ? &GGameOptions->SplitControllerScheme1 : &GGameOptions->SplitControllerScheme2;
}

// Only the invert and vibration rows are kept as flags. The other rows give -1, which is no flag,
// so callers ask for these two rows only.
INT SplitScreenMenuManager::OptionFlag(INT Player, Split_OptionButton Button)
{
    if (!SplitValidPlayer(Player))
        return -1;
    if (Button == SPLITOPTION_Invert)
        return Player == 1 ? GOFLAG_SplitInvertMouse1 : GOFLAG_SplitInvertMouse2;
    if (Button == SPLITOPTION_Vibration)
        return Player == 1 ? GOFLAG_SplitControllerVibration1 : GOFLAG_SplitControllerVibration2;
    return -1;
}

/*-----------------------------------------------------------------------------
	Pages.
-----------------------------------------------------------------------------*/

void SplitScreenMenuManager::InitPages()
{
    // Pages are looked up once and kept. One that is not found stays null, and Display skips a
    // null background or settings page when it pushes.
    m_pBackground = SplitLookup::FindPage(PACKAGE_Pages, "P_split_bg");
    for (INT p = 0; p < PLAYERS; p++)
    {
        m_pSettings[p] = SplitLookup::FindPage(PACKAGE_Pages, SplitSettingsPages[p]);
        m_pAppearance[p] = SplitLookup::FindPage(PACKAGE_Pages, SplitAppearancePages[p]);
        m_pEquipment[p] = SplitLookup::FindPage(PACKAGE_Pages, SplitEquipmentPages[p]);
        m_pOption[p] = SplitLookup::FindPage(PACKAGE_Pages, SplitOptionPages[p]);
        m_pWaiting[p] = SplitLookup::FindPage(PACKAGE_Pages, SplitWaitingPages[p]);
    }
    MNU_CPackage* Package = SplitLookup::Package(PACKAGE_Pages);
    for (INT p = 0; p < PLAYERS; p++)
    {
        SplitSelectDefault(m_pSettings[p]);
        // Each handler is given p + 1, the player number that the manager's methods expect, not
        // the array index.
        SplitLookup::PushEventHandler(m_pSettings[p], new UCZolvaSplitMainEventHandler(m_pDisplayStack, m_pInputStack,
                                                                                        Package, p + 1));
    }
    for (INT p = 0; p < PLAYERS; p++)
    {
        SplitSelectDefault(m_pAppearance[p]);
        // The button of the section this page belongs to is shown pressed; the option pages do the
        // same with "B_option".
        SplitSetPressed(m_pAppearance[p], "B_appearance", true);
        SplitLookup::PushEventHandler(m_pAppearance[p], new UCZolvaSplitAppEventHandler(m_pDisplayStack, m_pInputStack,
                                                                                         Package, p + 1));
    }
    for (INT p = 0; p < PLAYERS; p++)
        SplitLookup::PushEventHandler(m_pEquipment[p], new UCZolvaSplitGearEventHandler(m_pDisplayStack, m_pInputStack,
                                                                                         Package, p + 1));
    for (INT p = 0; p < PLAYERS; p++)
    {
        SplitSetPressed(m_pOption[p], "B_option", true);
        SplitLookup::PushEventHandler(m_pOption[p], new UCZolvaSplitOptionEventHandler(m_pDisplayStack, m_pInputStack,
                                                                                        Package, p + 1));
    }
    for (INT p = 0; p < PLAYERS; p++)
        SplitLookup::PushEventHandler(m_pWaiting[p], new UCZolvaSplitWaitEventHandler(m_pDisplayStack, m_pInputStack,
                                                                                       Package, p + 1));
    // One list of weapon classes for each slot, which the arrows later step through. Without a
    // weapons manager the lists stay empty, and DelWithGearChange then keeps the mission's item.
    if (GWeaponsManager)
        for (INT s = 0; s < SLOTS; s++)
            GWeaponsManager->GetWeaponInfoListBySlot(m_aSlotLists[s], (EWeapon_Slot)s);
}

void SplitScreenMenuManager::Display()
{
    // The push order matters: background, player 1's page, then player 2's page on top.
    // SwitchPlayerPage relies on this order to find the page it has to replace.
    if (m_pDisplayStack && m_pBackground)
        m_pDisplayStack->Push(m_pBackground, true);
    if (m_pInputStack && m_pBackground)
        m_pInputStack->Push(m_pBackground, true);
    if (m_pSettings[0])
    {
        if (m_pDisplayStack)
            m_pDisplayStack->Push(m_pSettings[0], false);
        if (m_pInputStack)
            m_pInputStack->Push(m_pSettings[0], false);
    }
    if (m_pSettings[1])
    {
        if (m_pDisplayStack)
            m_pDisplayStack->Push(m_pSettings[1], false);
        // The second player's page goes on his own input stack, so each pad moves through its own
        // column while both pages are shown together.
        if (g_pInputPageStack1)
            g_pInputPageStack1->Push(m_pSettings[1], false);
    }
    for (INT p = 0; p < PLAYERS; p++)
    {
        SplitSelectDefault(m_pSettings[p]);
        SplitSelectDefault(m_pWaiting[p]);
    }
    // Every opening of the menu starts afresh: faces, equipment and options chosen earlier are
    // overwritten with their defaults.
    InitFace(1);
    InitFace(2);
    InitGear(1);
    InitGear(2);
    InitOption(1);
    InitOption(2);
    // No player counts as ready when the menu opens.
    m_iReadyCount = 0;
}

void SplitScreenMenuManager::SwitchPlayerPage(INT Player, MNU_CPage* Page)
{
    // A null page is refused before anything is popped, so a page that was not found leaves the
    // player where he was.
    if (!SplitValidPlayer(Player) || !Page || !m_pDisplayStack)
        return;
    // Player 2's page is on top of the display stack, so one pop and one push replace it.
    if (Player == 2)
    {
        m_pDisplayStack->Pop(false);
        if (g_pInputPageStack1)
            g_pInputPageStack1->Pop(false);
        m_pDisplayStack->Push(Page, false);
        if (g_pInputPageStack1)
            g_pInputPageStack1->Push(Page, false);
        return;
    }
    // Player 1's page lies under player 2's, which has to be lifted off and put back. With
    // background, S1 and S2 on the stack and a switch to A1, S2 is remembered, S2 and S1 are
    // popped, then A1 and S2 are pushed, giving background, A1, S2.
    MNU_CPage* Second = m_pDisplayStack->Peek(false);
    m_pDisplayStack->Pop(false);
    m_pDisplayStack->Pop(false);
    // Only player 1's input stack changes here; player 2's page is the same as before, so his
    // input stack is left alone.
    if (m_pInputStack)
        m_pInputStack->Pop(false);
    m_pDisplayStack->Push(Page, false);
    if (m_pInputStack)
        m_pInputStack->Push(Page, false);
    // Putting the second page back on top restores the order that the next switch depends on.
    if (Second)
        m_pDisplayStack->Push(Second, false);
}

void SplitScreenMenuManager::ReturnToMainPage(INT Player)
{
    if (SplitValidPlayer(Player))
        SwitchPlayerPage(Player, m_pSettings[Player - 1]);
}

/*-----------------------------------------------------------------------------
	Faces.
-----------------------------------------------------------------------------*/

void SplitScreenMenuManager::InitFace(INT Player)
{
    // The stored face is reset before ShowFace reads it. Without a mission description both steps
    // do nothing.
    if (INT* Face = FaceIndex(Player))
        *Face = 0;
    ShowFace(Player);
}

void SplitScreenMenuManager::ShowFace(INT Player)
{
    const INT* Face = FaceIndex(Player);
    // An index outside the list of names leaves the pictures and arrows as they were.
    if (!Face || *Face < 0 || *Face >= m_aFaces.Num())
        return;
    MNU_CMaterial* Picture = MNU_CUtil::FindMaterialInPackage(SplitLookup::Package(PACKAGE_Pages), *m_aFaces(*Face));
    const INT p = Player - 1;
    // The same picture is set on the settings, appearance and waiting pages, so whichever one the
    // player opens next already shows the chosen face.
    SplitSetPicture(m_pSettings[p], "I_Preview", Picture);
    SplitSetPicture(m_pAppearance[p], "I_BodyPartValue", Picture);
    SplitSetPicture(m_pWaiting[p], "I_Preview", Picture);
    DelWithAppArrow(Player);
}

// Marks the arrow that can go no further: the left one at face 0, the right one at face FACES - 1,
// neither in between.
void SplitScreenMenuManager::DelWithAppArrow(INT Player)
{
    const INT* Face = FaceIndex(Player);
    if (!Face)
        return;
    MNU_CPage* Page = m_pAppearance[Player - 1];
    MNU_CFocusable* Left = SplitLookup::FindFocusable(Page, "B_arrows_left");
    MNU_CFocusable* Right = SplitLookup::FindFocusable(Page, "B_arrows_right");
    if (!Left || !Right)
        return;
    if (Player == 1)
    {
        // Both arrows are set each time, so moving from face 0 to face 1 also releases the left
        // arrow.
        Left->SetPressed(*Face == 0);
        Right->SetPressed(*Face == FACES - 1);
        return;
    }
    // The second player's column marks the ends with the focus state.
    if (*Face == 0)
    {
        // Exactly one arrow holds the focus at an end of the list, and the other one is made to
        // drop it.
        Left->SetFocus();
        Right->KillFocus();
    }
    else if (*Face == FACES - 1)
    {
        Right->SetFocus();
        Left->KillFocus();
    }
    else
    {
        // Between the ends both focus marks are cleared, which removes the mark left by the end
        // the player has just moved away from.
        Left->KillFocus();
        Right->KillFocus();
    }
}

/*-----------------------------------------------------------------------------
	Equipment.
-----------------------------------------------------------------------------*/

void SplitScreenMenuManager::InitGear(INT Player)
{
    // Copies the mission's own equipment to the player, finds each item's place in its slot list,
    // then draws the buttons.
    if (!SplitValidPlayer(Player))
        return;
    const INT p = Player - 1;
    for (INT s = 0; s < SLOTS; s++)
    {
        FString* Item = Equipment(Player, s);
        if (!Item)
            return;
        *Item = GKvMissionDescription->m_PlayerEquipment.Items[s];
        // Class names are compared without regard to case, and null list entries are skipped. When
        // the item is the third entry, i is 2 and stepping starts from there.
        for (INT i = 0; i < m_aSlotLists[s].Num(); i++)
            if (m_aSlotLists[s](i) && appStricmp(*m_aSlotLists[s](i)->ClassName, **Item) == 0)
            {
                m_aGearIndex[p][s] = i;
                break;
            }
    }
    // A step of 0 moves nothing; it only sets the arrows, the button and the pictures for the
    // current item. This runs after the first loop, when the items and indexes of all slots are in
    // place.
    for (INT s = 0; s < SLOTS; s++)
        DelWithGearChange(Player, (EWeapon_Slot)s, 0);
    SplitSelectDefault(m_pEquipment[p]);
}

// Step is 1 for the next item and -1 for the one before; any other value redraws the current one.
// The list does not wrap round at its ends.
void SplitScreenMenuManager::DelWithGearChange(INT Player, EWeapon_Slot Slot, INT Step)
{
    FString* Item = Equipment(Player, Slot);
    if (!Item)
        return;
    MNU_CPage* Page = m_pEquipment[Player - 1];
    const FString Left = SplitNumbered("B_arrows_left", Slot), Right = SplitNumbered("B_arrows_right", Slot);
    const TArray<FWeaponClass*>& List = m_aSlotLists[Slot];
    const INT Count = List.Num();
    if (Count == 0)
    {
        // Nothing to step through: the mission's item stays, both ends shown.
        SplitSetPressed(Page, *Left, true);
        SplitSetPressed(Page, *Right, true);
        SetupEquipmentButton(Player, Slot, *Item);
        return;
    }
    // A reference, so the moves below change the stored place in the list.
    INT& Index = m_aGearIndex[Player - 1][Slot];
    // The index is brought into range before it is used: with 4 entries, a stored 6 becomes 3 and
    // a stored -1 becomes 0.
    Index = Index < 0 ? 0 : Index >= Count ? Count - 1 : Index;
    // With 4 entries, step 1 takes index 2 to 3, and another step 1 leaves it at 3. Step -1 at
    // index 0 stays there in the same way.
    if (Step == 1 && Index < Count - 1)
        Index++;
    else if (Step == -1 && Index > 0)
        Index--;
    SplitSetPressed(Page, *Left, Index == 0);
    // A list with a single entry is at both ends at once; the test for 0 then marks only the left
    // arrow.
    SplitSetPressed(Page, *Right, Index != 0 && Index == Count - 1);
    // A null entry has no class name to take, so the item stored before is kept and drawn.
    if (List(Index))
        *Item = List(Index)->ClassName;
    SetupEquipmentButton(Player, Slot, *Item);
}

void SplitScreenMenuManager::SetupEquipmentButton(INT Player, EWeapon_Slot Slot, const FString& ClassName)
{
    if (!SplitValidPlayer(Player) || (INT)Slot >= SLOTS)
        return;
    // "Gear_None" stands for an empty slot and takes its label from the localised text; other
    // classes are named by the weapons manager.
    const FString Text = appStricmp(*ClassName, "Gear_None") == 0 ? FString(Localize("NONE", "ID_NAME", "Kv3rdWeapons"))
                                                                    : UKvWeaponsManager::GetWeaponName(ClassName);
    // Pictures are found by class name in the items package, so an item's picture must carry the
    // name of its class.
    MNU_CMaterial* Picture = MNU_CUtil::FindMaterialInPackage(SplitLookup::Package(PACKAGE_Items), *ClassName);
    const INT p = Player - 1;
    if (MNU_CButtonInstance* Button = SplitLookup::FindButton(m_pEquipment[p], SlotButtons[Slot]))
    {
        Button->m_strDefaultLabel = *Text;
        // The button's own area holds its picture.
        MNU_CElement* Inner = Button->m_xLink.m_pArea ? MNU_CUtil::FindElementInArea(Button->m_xLink.m_pArea, "I_Item")
                                                      : nullptr;
        if (MNU_CImage* Image = Inner ? dynamic_cast<MNU_CImage*>(Inner->m_pWidget) : nullptr)
            Image->m_pMaterial = Picture;
    }
    // Slot 0 becomes "I_item1". The settings and waiting pages are updated with the equipment
    // page, so their summaries show the current kit.
    const FString Slotted = SplitNumbered("I_item", Slot);
    SplitSetPicture(m_pSettings[p], *Slotted, Picture);
    SplitSetPicture(m_pWaiting[p], *Slotted, Picture);
}

/*-----------------------------------------------------------------------------
	Options.
-----------------------------------------------------------------------------*/

void SplitScreenMenuManager::InitOption(INT Player)
{
    // Sensitivity and ControllerScheme return null under just these conditions, so after this test
    // their results can be dereferenced without another check.
    if (!SplitValidPlayer(Player) || !GGameOptions)
        return;
    // The defaults are: axis not inverted, vibration on, both sensitivities 5 and the first
    // controller scheme.
    GGameOptions->SetFlag(OptionFlag(Player, SPLITOPTION_Invert), 0);
    GGameOptions->SetFlag(OptionFlag(Player, SPLITOPTION_Vibration), 1);
    *Sensitivity(Player, false) = 5;
    *Sensitivity(Player, true) = 5;
    *ControllerScheme(Player) = SCHEME_First;
    // The rows are drawn after the values are stored, because SetOptionButtonValue reads each
    // value back from the game options.
    for (INT b = 0; b < OPTION_ROWS; b++)
        SetOptionButtonValue(Player, (Split_OptionButton)b);
    SplitSelectDefault(m_pOption[Player - 1]);
}

// Redraws one option row from its stored value and changes no option itself, so a caller must
// store the new value first.
void SplitScreenMenuManager::SetOptionButtonValue(INT Player, Split_OptionButton Button)
{
    // Button is used below as an index into OptionRows, so numbers outside the rows are turned
    // away here.
    if (!SplitValidPlayer(Player) || !GGameOptions || (INT)Button < 0 || (INT)Button >= OPTION_ROWS)
        return;
    MNU_CPage* Page = m_pOption[Player - 1];
    FString Name, Value;
    switch (Button)
    {
    case SPLITOPTION_Invert:
    case SPLITOPTION_Vibration:
        Name = Localize("P_OptionsInput", Button == SPLITOPTION_Invert ? "InvertMouse" : "ControllerVibration",
                        "PregameMenus");
        Value = UKvAbstractGameManager::GetLocalizedBooleanOptions(GGameOptions->GetFlag(OptionFlag(Player, Button)));
        break;
    case SPLITOPTION_XSensitivity:
    case SPLITOPTION_YSensitivity:
    {
        const bool bVertical = Button == SPLITOPTION_YSensitivity;
        const INT Level = *Sensitivity(Player, bVertical);
        Name = Localize("P_OptionsInput", bVertical ? "YAxisSensitivity" : "XAxisSensitivity", "PregameMenus");
        Value = FString::Printf("%d", Level);
        // Only the two sensitivity rows have numbered arrows: the horizontal axis uses
        // "B_arrows_left1" and "B_arrows_right1", the vertical axis those ending in 2.
        const INT Row = bVertical ? 1 : 0;
        // An arrow is shown pressed when the level has reached its end of the range, and released
        // again once the level moves away.
        SplitSetPressed(Page, *SplitNumbered("B_arrows_left", Row), Level == SENSITIVITY_Min);
        SplitSetPressed(Page, *SplitNumbered("B_arrows_right", Row), Level == SENSITIVITY_Max);
        break;
    }
    // The range check and the cases above leave only the controller row for this branch.
    default:
    {
        const INT Scheme = *ControllerScheme(Player);
        Name = Localize("P_Options", "B_Controller", "PregameMenus");
        // Schemes 1 and 2 have their own texts, and any other value is shown as "ButtonConfig3".
        Value = Localize("ControllerScheme", Scheme == 1 ? "ButtonConfig1" : Scheme == 2 ? "ButtonConfig2" : "ButtonConfig3",
                         "KvMenu");
        break;
    }
    }
    // The name and the value are two separate labels of the same button; a row missing from the
    // page is skipped, while the stored option stays in force.
    if (MNU_CButtonInstance* Row = SplitLookup::FindButton(Page, OptionRows[Button]))
    {
        Row->SetLabel("Cation1", *Name);
        Row->SetLabel("Cation2", *Value);
    }
}
