// The gear room of PGZolvaManager: the four slot buttons, the equipment list
// of one slot with its weapon and gadget descriptions, and the lobby's
// grenade-launcher option.
#include "core/XnLocalize.h"
#include "game/XnKvGame.h"
#include "game/campaign/UKvGameManager.h"
#include "game/pawns/XnKvWeaponsManager.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_TextScroller.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MenuScreenLookup.h"
#include "menu/screens/PGEvenHandlers.h"
#include "menu/screens/PGZolvaManager.h"

namespace
{
typedef CMenuScreenLookup Lookup;

// The grenade launchers' category; gadgets are 6 and 7; a recon mission's
// secondary list keeps category 0 only.
constexpr BYTE PGCategoryGrenadeLauncher = 8;
constexpr BYTE PGCategorySidearm = 0;
// The pages of the open list, and those of the closed one.
const char* const PGListPages[] = {"P_PreGameGearWeapon", "P_PreGameGearWeaponDesc", "P_PreGameGearGadgetDesc"};
// Both names are needed, since DisplayGear puts the second page over the first and only the top of
// the stack is tested.
const char* const PGGearPages[] = {"P_PreGameGear", "P_PreGameGearTalvern"};

// Described by a text rather than statistics: the gadgets and the grenade
// launchers.
bool PGIsDescribedByText(BYTE Category)
{
    return Category == 6 || Category == 7 || Category == PGCategoryGrenadeLauncher;
}
} // namespace

const char* const PGZolvaManager::SlotButtons[EQUIPMENT_SLOTS] = {"B_PrimaryGun", "B_SecondaryGun",
                                                                  "B_PrimaryGadget", "B_SecondaryGadget"};

// Shows the gear section under the section buttons. In the front end the pages of the section
// before are popped first; the lobby has no "P_PreGame" to pop down to. Both gear pages go on the
// display stack only, so opening the section gives them no input, and the primary button drops its
// focus to match.
void PGZolvaManager::DisplayGear()
{
    if (!m_bLobbyMode)
        CleanSectionSelection();
    MNU_CPage* Gear = GearPage("P_PreGameGear");
    if (MNU_CFocusable* Primary = Lookup::FindFocusable(Gear, "B_PrimaryGun"))
        Primary->KillFocus();
    if (!m_pInteraction)
        return;
    m_pInteraction->PushPageForDisplay(Gear, 0);
    MNU_CPage* Talvern = GearPage("P_PreGameGearTalvern");
    m_pInteraction->PushPageForDisplay(Talvern, 0);
    if (Talvern && Talvern->m_pFocusedElement)
        Uncheck(Talvern->m_pFocusedElement);
}

// Brings the four slot buttons in line with the stored equipment. A recon mission switches the
// primary button off; for other missions it is switched on again, as the same page serves one
// mission after another.
void PGZolvaManager::RefreshEquipmentButtons()
{
    MNU_CPage* Gear = GearPage("P_PreGameGear");
    MNU_CFocusable* Primary = Lookup::FindFocusable(Gear, "B_PrimaryGun");
    if (!GGameManager)
        return;
    if (GGameManager->IsCurrentMissionRecon())
    {
        if (Primary)
        {
            Primary->Enable(false);
            // A disabled button must not remain the page's focused element, because
            // CancelWeaponListSelect gives the focus back to whatever is recorded there. Only the
            // record moves to the secondary button here; it is not given the focus.
            if (Gear->m_pFocusedElement == Primary)
            {
                Primary->KillFocus();
                Gear->m_pFocusedElement = Lookup::FindFocusable(Gear, "B_SecondaryGun");
            }
        }
    }
    else if (Primary)
        Primary->Enable(true);
    // Reading each slot from the game manager also undoes the preview that the description methods
    // leave on a button while the list is open.
    for (INT Slot = 0; Slot < EQUIPMENT_SLOTS; Slot++)
        SetupEquipmentButton((EWeapon_Slot)Slot, GGameManager->GetCurrentEquipment((EWeapon_Slot)Slot, m_bLobbyMode));
}

void PGZolvaManager::SetupEquipmentButton(EWeapon_Slot Slot, const FString& ClassName)
{
    // The slot indexes SlotButtons below, so a value past the four slots must stop here.
    if ((INT)Slot >= EQUIPMENT_SLOTS)
        return;
    // "Gear_None" stands for an empty slot and takes its label straight from the localization
    // instead of the weapons manager.
    const FString Name = ClassName == "Gear_None" ? FString(Localize("NONE", "ID_NAME", "Kv3rdWeapons"))
                                                  : UKvWeaponsManager::GetWeaponName(ClassName);
    MNU_CButtonInstance* Button = Lookup::FindButton(GearPage("P_PreGameGear"), SlotButtons[Slot]);
    if (!Button)
        return;
    Button->m_strDefaultLabel = *Name;
    // The button's own area holds its picture; no material, no picture.
    if (MNU_CImage* Item = ImageIn(Button->m_xLink.m_pArea, "I_Item"))
        Item->m_pMaterial = MNU_CUtil::FindMaterialInPackage(m_pPackage, *ClassName);
}

// Replaces the operative's page with the equipment list of the clicked slot.
// CancelWeaponListSelect is the counterpart that takes the list away and puts the operative's page
// back.
void PGZolvaManager::EquipmentButtonClicked(INT Id)
{
    // The button identifiers run in the order of the slots, as InitializeGear hands them out:
    // BUTTON_PrimaryGun + 2 gives slot 2, the primary gadget. Changing either order alone would
    // open the wrong list.
    if (Id >= BUTTON_PrimaryGun && Id <= BUTTON_SecondaryGadget)
        m_eCurrentSlot = (EWeapon_Slot)(Id - BUTTON_PrimaryGun);
    // With the gear room open, the top page is "P_PreGameGearTalvern"; it makes room for the list.
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(false);
    MNU_CPage* ListPage = GearPage("P_PreGameGearWeapon");
    if (m_pInteraction)
    {
        m_pInteraction->PushPageForDisplay(ListPage, 0);
        m_pInteraction->PushPageForInput(ListPage, 0);
    }
    // The list is filled before it gets the focus, since describing an item needs the selection
    // that is set here.
    PopulateEquipmentList(Lookup::FindList(ListPage, "SL_Weapons"), m_eCurrentSlot);
    // Its handler describes the highlighted item.
    if (MNU_CFocusable* List = Lookup::FindFocusable(ListPage, "SL_Weapons"))
        List->SetFocus();
}

// Fills the list with what may be carried in the slot and highlights the stored item. Each entry
// keeps a pointer to its FWeaponClass as user data, which SelectedWeapon casts back, so entries
// must not hold anything else and must not outlive those records.
void PGZolvaManager::PopulateEquipmentList(MNU_CList* List, EWeapon_Slot Slot)
{
    if (!List || !GGameManager || !GWeaponsManager)
        return;
    const FString Current = GGameManager->GetCurrentEquipment(Slot, m_bLobbyMode);
    List->RemoveAllItems();
    TArray<FWeaponClass*> Candidates;
    GWeaponsManager->GetWeaponInfoListBySlot(Candidates, Slot);
    const UBOOL bReconSecondary = Slot == WEAPONSLOT_Secondary && GGameManager->IsCurrentMissionRecon();
    const UBOOL bNoLaunchers = m_bLobbyMode && !GrenadeLaunchersAllowed();
    for (INT i = 0; i < Candidates.Num(); i++)
    {
        FWeaponClass* Candidate = Candidates(i);
        if (bReconSecondary && Candidate->Category != PGCategorySidearm)
            continue;
        if (bNoLaunchers && Candidate->Category == PGCategoryGrenadeLauncher)
            continue;
        List->m_lstItems.emplace_back(*UKvWeaponsManager::GetWeaponName(Candidate->ClassName), Candidate);
        // The index counts the entries added and not the candidates, so a skipped candidate leaves
        // no gap: if the first of three is filtered out, the second gets index 0.
        const INT Index = (INT)List->m_lstItems.size() - 1;
        // The first entry is the fallback for a stored item that is not in the list. A match
        // further on overrides it, so three entries with the stored one in second place go from
        // selection 0 to 1.
        if (Index == 0)
            List->m_nSelection = 0;
        if (Candidate->ClassName == Current)
            List->m_nSelection = Index;
    }
}

FWeaponClass* PGZolvaManager::SelectedWeapon() const
{
    MNU_CList* List = Lookup::FindList(GearPage("P_PreGameGearWeapon"), "SL_Weapons");
    // An empty list may still hold an old selection, so the index is checked at both ends before
    // it is used.
    if (!List || List->m_nSelection < 0 || List->m_nSelection >= (INT)List->m_lstItems.size())
        return nullptr;
    return static_cast<FWeaponClass*>(List->m_lstItems[List->m_nSelection].m_pUser);
}

void PGZolvaManager::RefreshWeaponDetails()
{
    // A slot whose list came out empty has nothing to describe.
    FWeaponClass* Weapon = SelectedWeapon();
    if (!Weapon)
        return;
    if (PGIsDescribedByText(Weapon->Category))
        DisplayGadgetDescription(Weapon);
    else
        DisplayWeaponDescription(Weapon);
}

// Lets the two description pages take turns on top of the list. Moving between items of one kind
// finds the right page already there and neither pops nor pushes; changing kind swaps them; just
// after opening there is nothing to hide and the page is only pushed.
void PGZolvaManager::ShowDescriptionPage(const char* Show, const char* Hide)
{
    if (!m_pDisplayStack || !m_pDisplayStack->Peek(false))
        return;
    // Read before the pop, because the pop changes what is on top.
    const bool bShown = Lookup::IsTop(m_pDisplayStack, Show);
    if (Lookup::IsTop(m_pDisplayStack, Hide))
        m_pDisplayStack->Pop(false);
    if (!bShown && m_pInteraction)
        m_pInteraction->PushPageForDisplay(GearPage(Show), 0);
}

void PGZolvaManager::DisplayWeaponDescription(FWeaponClass* Weapon)
{
    if (!Weapon)
        return;
    ShowDescriptionPage("P_PreGameGearWeaponDesc", "P_PreGameGearGadgetDesc");
    MNU_CPage* Desc = GearPage("P_PreGameGearWeaponDesc");
    // Range, damage and accuracy must keep this order: the labels below and the bar handlers made
    // in InitializeGear are matched to them by index alone.
    const INT Values[3] = {Weapon->Stats[WEAPONSTAT_Range], Weapon->Stats[WEAPONSTAT_Damage],
                           Weapon->Stats[WEAPONSTAT_Accuracy]};
    const char* const ValueLabels[3] = {"L_RangeValue", "L_DamageValue", "L_AccuracyValue"};
    for (INT i = 0; i < 3; i++)
    {
        Lookup::SetText(Desc, ValueLabels[i], *FString::Printf("%d", Values[i]));
        // The cast holds because InitializeGear puts nothing but KvZolvaGearBarHandler objects in
        // the array. Storing the value is enough, as the handler resizes its bar at the next draw.
        if (i < m_aGearBarHandlers.Num())
            static_cast<KvZolvaGearBarHandler*>(m_aGearBarHandlers(i))->m_iValue = Values[i];
    }
    Lookup::SetText(Desc, "L_ZoomValue", *Weapon->Extra);
    Lookup::SetText(Desc, "L_MagazineValue", *FString::Printf("%d", Weapon->Stats[WEAPONSTAT_Magazine]));
    Lookup::SetText(Desc, "L_SuppressedValue",
            *UKvAbstractGameManager::GetLocalizedBooleanOptions(Weapon->Stats[WEAPONSTAT_Suppressed] ? 1 : 0));
    // Only a preview on the slot's button; nothing is stored until AcceptWeaponListSelect, and
    // leaving the list puts the stored item back.
    SetupEquipmentButton(m_eCurrentSlot, Weapon->ClassName);
}

void PGZolvaManager::DisplayGadgetDescription(FWeaponClass* Gadget)
{
    if (!Gadget)
        return;
    ShowDescriptionPage("P_PreGameGearGadgetDesc", "P_PreGameGearWeaponDesc");
    MNU_CPage* Desc = GearPage("P_PreGameGearGadgetDesc");
    if (Desc)
    {
        // Moving from one gadget to the next keeps the page open, so it has to be started again by
        // hand, also when the hold at the end of the last text had stopped it.
        Desc->m_bPlaying = 1;
        Desc->SetTime(0.0f, false);
    }
    Lookup::SetText(Desc, "L_Description", *UKvWeaponsManager::GetWeaponDesc(Gadget->ClassName));
    // Reset comes after the new text is set, so that scrolling starts at the top of this text.
    if (m_pGadgetScroller)
        m_pGadgetScroller->Reset();
    SetupEquipmentButton(m_eCurrentSlot, Gadget->ClassName);
}

void PGZolvaManager::AcceptWeaponListSelect()
{
    // Nothing highlighted (an empty list): nothing is stored.
    if (FWeaponClass* Weapon = SelectedWeapon())
        if (GGameManager)
        {
            // A copy is handed over, which keeps the weapon's own record out of reach of the call.
            FString Name = Weapon->ClassName;
            GGameManager->SetCurrentEquipment(m_eCurrentSlot, Name, m_bLobbyMode);
        }
    // Storing has to come first: closing the list redraws the buttons from the stored equipment
    // and would show the old item otherwise.
    CancelWeaponListSelect(1);
    // The team page lists the same equipment, but it is built for the front end only.
    if (!m_bLobbyMode)
        RefreshTeamData();
}

// Closes the list and returns to the slot buttons. The display stack goes from gear, list,
// description to gear, operative's page; with bCloseList at 0 the stacks stay, and only the focus
// and the buttons are restored.
void PGZolvaManager::CancelWeaponListSelect(INT bCloseList)
{
    if (bCloseList && m_pDisplayStack)
    {
        // The description page is missing when the list was empty, so it is popped only if found
        // on top; an unconditional pop would take one page too many.
        if (Lookup::IsTop(m_pDisplayStack, "P_PreGameGearGadgetDesc") || Lookup::IsTop(m_pDisplayStack, "P_PreGameGearWeaponDesc"))
            m_pDisplayStack->Pop(false);
        m_pDisplayStack->Pop(false);
        if (m_pInputStack)
            m_pInputStack->Pop(false);
        if (m_pInteraction)
            m_pInteraction->PushPageForDisplay(GearPage("P_PreGameGearTalvern"), 0);
    }
    MNU_CPage* Gear = GearPage("P_PreGameGear");
    if (Gear && Gear->m_pFocusedElement)
    {
        Gear->m_pFocusedElement->SetFocus();
        Uncheck(Gear->m_pFocusedElement);
    }
    RefreshEquipmentButtons();
}

// Follows the lobby's grenade-launcher option while the menu is open. Nothing happens until the
// option differs from the value last seen, which makes it cheap to call often.
void PGZolvaManager::Update()
{
    if (!m_bLobbyMode)
        return;
    const INT bAllowed = GrenadeLaunchersAllowed();
    if (bAllowed == m_bGrenadeLaunchersAllowed)
        return;
    m_bGrenadeLaunchersAllowed = bAllowed;
    // Withdrawn launchers are replaced before any page is refreshed, so the buttons and the list
    // selection below already read the new equipment.
    if (!bAllowed && GGameManager)
        for (INT Slot = 0; Slot < EQUIPMENT_SLOTS; Slot++)
            GGameManager->ReplaceCurrentEquipment((EWeapon_Slot)Slot);
    bool bGearOnTop = false, bListOnTop = false;
    for (const char* Page : PGGearPages)
        bGearOnTop = bGearOnTop || Lookup::IsTop(m_pDisplayStack, Page);
    for (const char* Page : PGListPages)
        bListOnTop = bListOnTop || Lookup::IsTop(m_pDisplayStack, Page);
    if (bGearOnTop || bListOnTop)
        RefreshEquipmentButtons();
    if (!bListOnTop)
        return;
    if (MNU_CList* List = Lookup::FindList(GearPage("P_PreGameGearWeapon"), "SL_Weapons"))
    {
        // The list is rebuilt because the option filters its entries, and the description follows
        // because the highlighted item may have changed.
        PopulateEquipmentList(List, m_eCurrentSlot);
        RefreshWeaponDetails();
    }
}
