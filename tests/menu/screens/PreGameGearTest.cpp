// The gear room: the statistic bars and the gadget description's hold, the
// slot buttons, the equipment list with its previews, descriptions, escape
// and accept, a recon mission's slots, a slot with nothing to offer, and
// the lobby's grenade-launcher option.
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPlayerController.h"
#include "menu/screens/PGEvenHandlers.h"
#include "menu/screens/PGZolvaManager.h"
#include "tests/menu/screens/PreGameFixture.h"

namespace
{
using Lookup = CMenuScreenLookup;

// Opens the gear room over the fixture's packages and reads its state back through the pages and
// stacks. Tests that need the manager call Open themselves, after changing whatever it should find
// at start.
class GearRoomTest : public PreGameTest
{
protected:
    // Null until Open. The same object is held by g_pPGZolvaManager, through which the fixture's
    // TearDown deletes it, so tests must not delete it.
    PGZolvaManager* PG = nullptr;

    void SetUp() override
    {
        PreGameTest::SetUp();
        // The four items cover different cases: a path in the wrong letter case that must still
        // match KvTest.Carbine, a class absent from the catalogue, the explicit "nothing" entry,
        // and an ordinary gadget.
        Manager->Equipment[0] = FString("kvtest.carbine");
        Manager->Equipment[1] = FString("KvTest.Missing");
        Manager->Equipment[2] = FString("Gear_None");
        Manager->Equipment[3] = FString("KvTest.Flash");
    }
    void Open(INT bLobby, MNU_CEventHandler* GearHandler = nullptr)
    {
        PG = g_pPGZolvaManager = new PGZolvaManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
        PG->InitializePages(bLobby, GearHandler);
        PG->Display();
    }
    // Reads the mode from the manager, so this and the helpers built on it need Open to have run.
    INT Gear() const { return PG->m_bLobbyMode ? 3 : 4; }
    MNU_CButtonInstance* SlotButton(INT Slot) const
    {
        return Lookup::FindButton(Page(Gear(), "P_PreGameGear"), PGZolvaManager::SlotButtons[Slot]);
    }
    MNU_CMaterial* SlotPicture(INT Slot) const
    {
        // Goes through the button's own area, since "I_Item" exists once per button and the page
        // alone would not tell them apart.
        MNU_CArea* Own = SlotButton(Slot)->m_xLink.m_pArea;
        return static_cast<MNU_CImage*>(MNU_CUtil::FindElementInArea(Own, "I_Item")->m_pWidget)->m_pMaterial;
    }
    MNU_CList* List() const { return Lookup::FindList(Page(Gear(), "P_PreGameGearWeapon"), "SL_Weapons"); }
    MNU_CFocusable* ListElement() const { return Focusable(Gear(), "P_PreGameGearWeapon", "SL_Weapons"); }
    // Hands the key straight to the list, bypassing the input stack; which page has input must be
    // checked separately.
    void Key(MNU_CWidget::TKey K) const { List()->OnKeyDown(ListElement(), K); }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> Out;
        for (const MNU_CList::Item& I : List()->m_lstItems)
            Out.push_back(I.m_strName);
        return Out;
    }
    // The display stack's pages above "P_PreGameGear".
    std::vector<std::string> GearStack() const
    {
        std::vector<std::string> All = Names(g_pDisplayPageStack), Out;
        bool bAbove = false;
        for (const std::string& N : All)
        {
            if (bAbove)
                Out.push_back(N);
            // Updated after the push, so the gear page itself is left out. The stack
            // {P_PreGameGear, P_PreGameGearTalvern} gives just {P_PreGameGearTalvern}, and a stack
            // without the gear page gives an empty result.
            bAbove = bAbove || N == "P_PreGameGear";
        }
        return Out;
    }
};
} // namespace

TEST_F(GearRoomTest, BarsAreCutInProportionToTheirValue)
{
    MNU_CPage* Desc = Page(4, "P_PreGameGearWeaponDesc");
    MNU_CElement* Bar = Lookup::FindElement(Desc, "I_RangeBarValue");
    MNU_CImageState* State = static_cast<MNU_CImageState*>(Bar->m_pWidget->m_pState);
    const struct
    {
        // The widths fit 177 * Value / 100 with the fraction dropped: 33 gives 58.41, hence 58,
        // and 50 gives 88.5, hence 88. The full width is 177 although the fixture's image is 200
        // wide.
        INT Value, Width;
    } Cases[] = {{0, 0}, {33, 58}, {50, 88}, {100, 177}};
    for (const auto& C : Cases)
    {
        KvZolvaGearBarHandler Handler;
        Handler.m_iValue = C.Value;
        // A left edge other than 0 shows that the width is measured from it: at value 50 the right
        // edge has to be 100.
        State->m_xRect.LEFT = 12;
        Handler.OnPreDraw(*Bar);
        EXPECT_EQ(State->m_xRect.RIGHT - State->m_xRect.LEFT, C.Width) << C.Value;
        EXPECT_FLOAT_EQ(State->m_fTilingU, 0.69f * (FLOAT)C.Value / 100.0f) << C.Value;
    }
}

TEST_F(GearRoomTest, TheGadgetPageHoldsEightSecondsOnceItsTextEndIsShown)
{
    MNU_CPage* Desc = Page(4, "P_PreGameGearGadgetDesc");
    MNU_CText* Text = Lookup::FindText(Desc, "L_Description");
    // Any start other than 0 will do; it tells a held page, still at 3, from a restarted one, back
    // at 0.
    Desc->m_fTime = 3.0f;
    Desc->m_bPlaying = 1;

    KvZolvaPGGearGadgetPageHandler Held;
    Text->m_nFlags = 0;
    EXPECT_TRUE(Held.OnTick(*Desc, 1.0f));
    EXPECT_EQ(Desc->m_bPlaying, 1) << "plays until the end is shown";
    EXPECT_FLOAT_EQ(Held.m_fHoldTime, 0.0f);
    // The flag starts the hold, so the second that passed before it does not count towards the
    // eight.
    Text->m_nFlags = MNU_CText::FLAG_LastLineReached;
    Held.OnTick(*Desc, 7.99f);
    EXPECT_EQ(Desc->m_bPlaying, 0) << "7.99 s still holds";
    EXPECT_FLOAT_EQ(Desc->m_fTime, 3.0f);

    // A new handler starts with no time held, so this single tick reaches exactly eight seconds.
    // The text's flag is still set and the page still stopped from the step before.
    KvZolvaPGGearGadgetPageHandler Restarts;
    Restarts.OnTick(*Desc, 8.0f);
    EXPECT_EQ(Desc->m_bPlaying, 1);
    EXPECT_FLOAT_EQ(Desc->m_fTime, 0.0f);
    EXPECT_FLOAT_EQ(Restarts.m_fHoldTime, 0.0f);

    // Hidden (or another page): no hold, playing.
    Desc->m_bVisible = 0;
    // Stopped by hand so that the return to playing is visible. Held is reused because its earlier
    // hold had not run out.
    Desc->m_bPlaying = 0;
    Held.OnTick(*Desc, 1.0f);
    EXPECT_FLOAT_EQ(Held.m_fHoldTime, 0.0f);
    EXPECT_EQ(Desc->m_bPlaying, 1);
}

TEST_F(GearRoomTest, SlotButtonsShowTheStoredItemsAndTheListPreviewsDescribesAndStores)
{
    Open(0);
    EXPECT_EQ(SlotButton(0)->m_strDefaultLabel, "Carbine");
    EXPECT_EQ(SlotPicture(0), MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[4], "KvTest.Carbine"));
    EXPECT_EQ(SlotButton(2)->m_strDefaultLabel, "NOTHING") << "Gear_None";
    EXPECT_EQ(SlotPicture(2), nullptr);

    Lookup::FocusElement(Page(2, "P_PreGame"), "B_Gear");
    EXPECT_EQ(GearStack(), std::vector<std::string>{"P_PreGameGearTalvern"});

    // The primary list: the stored item highlighted, its statistics shown.
    Focusable(4, "P_PreGameGear", "B_PrimaryGun")->Click();
    // Only category 1 is offered here, in catalogue order, which puts the stored carbine at index
    // 1.
    EXPECT_EQ(Items(), (std::vector<std::string>{"Rifle", "Carbine"}));
    EXPECT_EQ(List()->m_nSelection, 1);
    EXPECT_EQ(GearStack(), (std::vector<std::string>{"P_PreGameGearWeapon", "P_PreGameGearWeaponDesc"}));
    EXPECT_EQ(Lookup::TopName(g_pInputPageStack), FString("P_PreGameGearWeapon"));
    const struct
    {
        const char* Label;
        const char* Value;
    } Values[] = {{"L_RangeValue", "100"}, {"L_DamageValue", "33"},    {"L_AccuracyValue", "0"},
                  {"L_ZoomValue", "x4"},   {"L_MagazineValue", "30"}, {"L_SuppressedValue", "YES"}};
    for (const auto& V : Values)
        EXPECT_EQ(Text(4, "P_PreGameGearWeaponDesc", V.Label), V.Value) << V.Label;
    // Handler 1 belongs to the damage bar. The carbine's 100, 33 and 0 all differ, so a mixed-up
    // bar would show.
    EXPECT_EQ(static_cast<KvZolvaGearBarHandler*>(PG->m_aGearBarHandlers(1))->m_iValue, 33);

    // Moving the highlight previews; escape puts the stored item back.
    Key(MNU_CWidget::KEY_Up);
    EXPECT_EQ(SlotButton(0)->m_strDefaultLabel, "Rifle");
    EXPECT_EQ(Text(4, "P_PreGameGearWeaponDesc", "L_SuppressedValue"), "NO");
    Key(MNU_CWidget::KEY_Back);
    EXPECT_EQ(SlotButton(0)->m_strDefaultLabel, "Carbine");
    EXPECT_EQ(GearStack(), std::vector<std::string>{"P_PreGameGearTalvern"});
    EXPECT_EQ(Lookup::TopName(g_pInputPageStack), FString("P_PreGame"));

    // The secondary list: the stored item is not offered, so the first is
    // highlighted; a weapon and a gadget swap their description pages.
    Focusable(4, "P_PreGameGear", "B_SecondaryGun")->Click();
    // Weapons come before gadgets: the pistol and the launcher from the first list, then the
    // grenade and the flash from the second.
    EXPECT_EQ(Items(), (std::vector<std::string>{"Pistol", "Launcher", "Grenade", "Flash"}));
    EXPECT_EQ(List()->m_nSelection, 0);
    // Starting on the pistol, the highlight goes launcher, grenade, launcher, pistol, launcher.
    // This covers gadget to gadget as well as both changes of page, and ends on the launcher,
    // which the accept step below depends on.
    const struct
    {
        MNU_CWidget::TKey Key;
        const char* Description;
    } Moves[] = {{MNU_CWidget::KEY_Down, "P_PreGameGearGadgetDesc"},
                 {MNU_CWidget::KEY_Down, "P_PreGameGearGadgetDesc"},
                 {MNU_CWidget::KEY_Up, "P_PreGameGearGadgetDesc"},
                 {MNU_CWidget::KEY_Up, "P_PreGameGearWeaponDesc"},
                 {MNU_CWidget::KEY_Down, "P_PreGameGearGadgetDesc"}};
    for (const auto& M : Moves)
    {
        Key(M.Key);
        // Exactly two pages are expected, so a description left behind under its successor would
        // fail here.
        EXPECT_EQ(GearStack(), (std::vector<std::string>{"P_PreGameGearWeapon", M.Description}))
            << List()->m_nSelection;
    }
    EXPECT_EQ(Text(4, "P_PreGameGearGadgetDesc", "L_Description"), "Fires grenades.") << "the launcher";

    // Accept stores the highlighted item and shows it on the team page.
    Manager->Operatives = {{"KvTest.Rifle", "KvTest.Launcher", "", ""}};
    GPreGameCalls.clear();
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(GPreGameCalls, std::vector<std::string>{"store 1 KvTest.Launcher 0"});
    EXPECT_EQ(SlotButton(1)->m_strDefaultLabel, "Launcher");
    EXPECT_EQ(GearStack(), std::vector<std::string>{"P_PreGameGearTalvern"});
    EXPECT_EQ(PG->m_apTeamInfoHandlers[0]->m_sSecondary, FString("SECONDARY: Launcher"));
}

TEST_F(GearRoomTest, AReconMissionHasNoPrimaryWeaponAndOnlyCategoryZeroSidearms)
{
    // Set before Open, which is when the buttons are enabled and the first focus is chosen.
    Manager->bRecon = 1;
    Open(0);
    MNU_CPage* Gear = Page(4, "P_PreGameGear");
    EXPECT_FALSE(Focusable(4, "P_PreGameGear", "B_PrimaryGun")->IsEnabled());
    // With the primary button disabled, focus has to start on the next slot.
    EXPECT_EQ(Gear->m_pFocusedElement, Focusable(4, "P_PreGameGear", "B_SecondaryGun"));
    Focusable(4, "P_PreGameGear", "B_SecondaryGun")->Click();
    // The launcher, category 8, and both gadgets drop out, leaving the one sidearm of category 0.
    EXPECT_EQ(Items(), std::vector<std::string>{"Pistol"});
}

TEST_F(GearRoomTest, ASlotWithNothingToOfferDescribesAndStoresNothing)
{
    // Emptied before Open; the weapons remain, which shows that this slot does not fall back on
    // them.
    GWeaponsManager->GadgetClasses.Empty();
    Open(0);
    Lookup::FocusElement(Page(2, "P_PreGame"), "B_Gear");
    GPreGameCalls.clear();
    Focusable(4, "P_PreGameGear", "B_PrimaryGadget")->Click();
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(GearStack(), std::vector<std::string>{"P_PreGameGearWeapon"}) << "no description";
    // Accepting with no item highlighted still closes the list, but must not reach the game
    // manager.
    Key(MNU_CWidget::KEY_Confirm);
    EXPECT_TRUE(GPreGameCalls.empty());
    EXPECT_EQ(GearStack(), std::vector<std::string>{"P_PreGameGearTalvern"});
}

TEST_F(GearRoomTest, TheLobbyShowsOnlyTheGearPagesAndFollowsTheServersLaunchers)
{
    AKvPlayerController* Player = NewBareObject<AKvPlayerController>("GearRoomPlayer");
    AKvGameReplicationInfo* Session = NewBareObject<AKvGameReplicationInfo>("GearRoomSession");
    Session->m_bfFlags = AKvGameReplicationInfo::GRIFLAG_AllowGrenadeLaunchers;
    Player->GameReplicationInfo = Session;
    // The screen finds the session's launcher flag by way of the viewport's player, so both
    // objects are linked before Open.
    Viewport->Actor = Player;
    MNU_CEventHandler LobbyHandler;
    // Gives the input stack a known page, so the check below can show that the lobby's gear room
    // leaves input alone.
    g_pInputPageStack->Push(Page(2, "P_Main"), true);

    Open(1, &LobbyHandler);
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_PreGameGear", "P_PreGameGearTalvern"}));
    EXPECT_EQ(Names(g_pInputPageStack), std::vector<std::string>{"P_Main"});
    // The last handler in the list is the first asked, which lets the lobby answer a key before
    // the gear room does.
    EXPECT_EQ(Focusable(3, "P_PreGameGear", "B_PrimaryGun")->m_lstEventHandlers.back(), &LobbyHandler)
        << "asked first";
    // A slot button's escape is the lobby's.
    Focusable(3, "P_PreGameGear", "B_PrimaryGun")->Escape();
    EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_PreGameGear", "P_PreGameGearTalvern"}));

    Focusable(3, "P_PreGameGear", "B_SecondaryGun")->Click();
    EXPECT_EQ(Items(), (std::vector<std::string>{"Pistol", "Launcher", "Grenade", "Flash"}));
    GPreGameCalls.clear();
    // Withdrawing permission while the list is open asks for a replacement in all four slots,
    // whatever they hold, and rebuilds the list without the launcher.
    Session->m_bfFlags = 0;
    PG->Update();
    EXPECT_EQ(GPreGameCalls, (std::vector<std::string>{"replace 0", "replace 1", "replace 2", "replace 3"}));
    EXPECT_EQ(Items(), (std::vector<std::string>{"Pistol", "Grenade", "Flash"}));
    GPreGameCalls.clear();
    // No change since the last Update, so no request. The next one restores the launcher to the
    // list, and the single check afterwards covers both calls.
    PG->Update();
    Session->m_bfFlags = AKvGameReplicationInfo::GRIFLAG_AllowGrenadeLaunchers;
    PG->Update();
    EXPECT_TRUE(GPreGameCalls.empty()) << "nothing replaced back";
    EXPECT_EQ(Items(), (std::vector<std::string>{"Pistol", "Launcher", "Grenade", "Flash"}));
    // Undone here because the fixture's TearDown does not reset the viewport's actor.
    Viewport->Actor = nullptr;
}
