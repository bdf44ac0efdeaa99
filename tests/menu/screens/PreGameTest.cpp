// Pre-game planning in the front end: the pages built once, the screen
// opened on the briefing, the sections beside "P_PreGame", leaving the
// screen, the start and its launch, and the team page.
#include <algorithm>
#include <tuple>

#include "menu/screens/PGEvenHandlers.h"
#include "menu/screens/PGZolvaManager.h"
#include "tests/menu/screens/PreGameFixture.h"

namespace
{
using Lookup = CMenuScreenLookup;

// Builds one planning screen per test over the two page stacks of the base fixture. The manager
// gets its missions, texts and operatives first, because InitializePages makes the pictures once
// from what is there at that moment; later changes to the manager reach the pages only through
// calls such as Display or RefreshTeamData.
class PreGameScreenTest : public PreGameTest
{
protected:
    PGZolvaManager* PG = nullptr;

    void SetUp() override
    {
        PreGameTest::SetUp();
        // "alpha" differs from "Alpha" only in case, which gives the picture building a duplicate
        // to drop.
        Manager->Missions = {"Alpha", "Bravo", "alpha"};
        Manager->Objectives = FString("secure the room");
        Manager->Briefing = FString("Go in quietly.");
        Manager->Location = FString("Old town");
        // The empty strings are slots without an item: the first operative lacks a fourth item,
        // the second a secondary gun. The second also carries the same gadget twice.
        Manager->Operatives = {{"KvTest.Rifle", "KvTest.Pistol", "KvTest.Grenade", ""},
                               {"KvTest.Carbine", "", "KvTest.Flash", "KvTest.Flash"}};
        Manager->m_szCurrentMission = FString("Alpha");
        for (INT Slot = 0; Slot < 4; Slot++)
            Manager->Equipment[Slot] = FString("Gear_None");
        // PG and the global name the same object, so handlers that go through the global act on
        // the manager the tests inspect.
        PG = g_pPGZolvaManager = new PGZolvaManager(g_pDisplayPageStack, g_pInputPageStack, Menus);
        PG->InitializePages(0, nullptr);
    }
    // The identifier of the button handler on an element; -1 without one.
    static INT IdOf(MNU_CFocusable* Element)
    {
        // An element may carry several handlers, so the cast picks out the first of the button
        // kind. The result for none is -1 because 0 is a real identifier, that of "B_Team".
        for (MNU_CEventHandler* H : Element->m_lstEventHandlers)
            if (auto* Id = dynamic_cast<KvZolvaPGButtonIDHandler*>(H))
                return Id->m_iID;
        return -1;
    }
    // The cast is unchecked, so Name must be a check-able element such as "B_Gear"; "B_Start" is a
    // plain button and must not be passed.
    static bool Checked(INT Slot, const char* Page, const char* Name)
    {
        return static_cast<MNU_CCheckable*>(Focusable(Slot, Page, Name))->m_bChecked != 0;
    }
};
} // namespace

TEST_F(PreGameScreenTest, InitializePagesGivesButtonsTheirIdsAndThePackagesTheirPictures)
{
    // Slot is the index into g_pMenuPackages: 2 holds the main, team and briefing pages, 4 the
    // gear pages. The identifiers run from 0 to 7 across both packages without a repeat.
    const struct
    {
        INT Slot;
        const char* Page;
        const char* Button;
        INT Id;
    } Cases[] = {{2, "P_PreGame", "B_Team", 0},          {2, "P_PreGameTeam", "B_Back", 1},
                 {2, "P_PreGame", "B_Gear", 2},          {4, "P_PreGameGear", "B_PrimaryGun", 3},
                 {4, "P_PreGameGear", "B_SecondaryGun", 4}, {4, "P_PreGameGear", "B_PrimaryGadget", 5},
                 {4, "P_PreGameGear", "B_SecondaryGadget", 6}, {2, "P_PreGame", "B_Start", 7}};
    for (const auto& C : Cases)
        EXPECT_EQ(IdOf(Focusable(C.Slot, C.Page, C.Button)), C.Id) << C.Button;
    EXPECT_EQ(Lookup::FindButton(Page(2, "P_PreGame"), "B_Team")->m_strDefaultLabel, "TEAM");
    EXPECT_EQ(Text(4, "P_PreGameGearWeaponDesc", "L_Magazine"), "MAGAZINE");

    // One briefing picture per mission name (letter case ignored), and one
    // picture per weapon and gadget class in the gear package.
    std::vector<std::string> Materials;
    for (MNU_CMaterial* M : g_pMenuPackages[2]->m_lstMaterials)
        Materials.push_back(static_cast<MNU_CMaterialOstral*>(M)->m_strName);
    // Comparing the whole list checks the order and also that "alpha" added no third entry.
    EXPECT_EQ(Materials, (std::vector<std::string>{"B_Alpha", "B_Bravo"}));
    for (const char* Class : {"KvTest.Rifle", "KvTest.Carbine", "KvTest.Pistol", "KvTest.Launcher", "KvTest.Grenade",
                              "KvTest.Flash"})
        EXPECT_NE(MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[4], Class), nullptr) << Class;
    // Together with the six names found above, a count of six rules out duplicates, although
    // "KvTest.Flash" is carried twice. "KvTest.Launcher" is carried by nobody, so the pictures do
    // not depend on the operatives' items.
    EXPECT_EQ(g_pMenuPackages[4]->m_lstMaterials.size(), 6u);
    // The message is evaluated only when the check fails, so Log.Lines[0] is not read from an
    // empty list.
    EXPECT_TRUE(Log.Lines.empty()) << Log.Lines[0];
}

TEST_F(PreGameScreenTest, DisplayOpensOnTheBriefingWhicheverButtonHadTheFocus)
{
    for (const char* Before : {"B_Start", "B_Team", "B_Gear"})
    {
        // A page beneath the screen on both stacks shows that Display adds its pages on top and
        // leaves the others.
        g_pDisplayPageStack->Push(Page(2, "P_Main"), true);
        g_pInputPageStack->Push(Page(2, "P_Main"), true);
        // "B_Start" is a plain button; the section buttons are check-able.
        // Left focused (and checked) by the last visit of the screen.
        MNU_CPage* Main = Page(2, "P_PreGame");
        // Focus is moved by hand through the flag and the pointer, so no focus handler runs and no
        // section page is pushed before Display. The old element loses its flag first, or two
        // elements would count as selected.
        if (Main->m_pFocusedElement)
            Main->m_pFocusedElement->m_nFlags &= (BYTE)~MNU_CFocusable::FLAG_Selected;
        Main->m_pFocusedElement = Focusable(2, "P_PreGame", Before);
        Main->m_pFocusedElement->m_nFlags |= MNU_CFocusable::FLAG_Selected;
        // The cast gives null for "B_Start", which has no check mark; the check on m_bChecked
        // below then passes without testing anything.
        MNU_CCheckable* Focused = dynamic_cast<MNU_CCheckable*>(Main->m_pFocusedElement);
        if (Focused)
            Focused->m_bChecked = 1;
        PG->Display();
        EXPECT_EQ(Names(g_pDisplayPageStack), (std::vector<std::string>{"P_Main", "P_PreGame", "P_PreGameBriefing"}))
            << Before;
        EXPECT_EQ(Names(g_pInputPageStack), (std::vector<std::string>{"P_Main", "P_PreGame"})) << Before;
        EXPECT_EQ(Page(2, "P_PreGame")->m_pFocusedElement, Focusable(2, "P_PreGame", "B_Start")) << Before;
        EXPECT_TRUE(!Focused || !Focused->m_bChecked) << Before;
        // Both stacks are emptied for the next round, whose "P_Main" would otherwise land on top
        // of the three pages of this one.
        while (g_pDisplayPageStack->Peek(false))
            g_pDisplayPageStack->Pop(false);
        while (g_pInputPageStack->Peek(false))
            g_pInputPageStack->Pop(false);
    }
    EXPECT_TRUE(Menus->bBriefingVoicePending) << "the briefing voice is asked for";
}

TEST_F(PreGameScreenTest, TheMissionsTextsMapAndTeamFillThePages)
{
    PG->Display();
    // The title comes from the mission's display name, the order line is the objectives in upper
    // case, and the briefing and location keep their spelling.
    EXPECT_EQ(Text(2, "P_PreGame", "L_Title"), "Name of Alpha");
    EXPECT_EQ(Text(2, "P_PreGame", "L_Order"), "SECURE THE ROOM");
    EXPECT_EQ(Text(2, "P_PreGameBriefing", "L_Briefing"), "Go in quietly.");
    EXPECT_EQ(Text(2, "P_PreGameBriefing", "L_location"), "Old town");
    // This compares pointers: the image must use the package's own material, found under "B_" plus
    // the mission name.
    EXPECT_EQ(static_cast<MNU_CImage*>(Lookup::FindElement(Page(2, "P_PreGameBriefing"), "I_Map")->m_pWidget)
                  ->m_pMaterial,
              MNU_CUtil::FindMaterialInPackage(g_pMenuPackages[2], "B_Alpha"));
    EXPECT_TRUE(Focusable(2, "P_PreGame", "B_Team")->IsEnabled());

    // Two operatives: two areas shown, the third hidden; each area shows
    // its own lines when drawn.
    MNU_CPage* Team = Page(2, "P_PreGameTeam");
    const BYTE Visible[3] = {1, 1, 0};
    // Area names count from 1 while the handlers and this loop count from 0, so i = 2 looks up
    // "A_Talvern3", the area left hidden with two operatives.
    for (INT i = 0; i < 3; i++)
        EXPECT_EQ(Lookup::FindElement(Team, *FString::Printf("A_Talvern%d", i + 1))->m_bVisible, Visible[i]) << i;
    // The class "KvTest.Rifle" is shown as "Rifle", without its package. An empty slot keeps its
    // label with the trailing space, as in "ITEM 2: ".
    const struct
    {
        INT Area;
        const char* Line;
        const char* Text;
    } Lines[] = {{0, "L_Primary", "PRIMARY: Rifle"}, {0, "L_Secondary", "SECONDARY: Pistol"},
                 {0, "L_Item1", "ITEM 1: Grenade"},  {0, "L_Item2", "ITEM 2: "},
                 {1, "L_Primary", "PRIMARY: Carbine"}, {1, "L_Secondary", "SECONDARY: "}};
    // One info area serves every operative, so its lines hold the texts of whoever was drawn last.
    // That is why OnPreDraw runs before each read: without it, the row for area 1 would still read
    // "PRIMARY: Rifle".
    MNU_CArea* Info = MNU_CUtil::FindAreaInPackage(g_pMenuPackages[2], "A_TalvernInfo");
    for (const auto& L : Lines)
    {
        MNU_CElement* Area = Lookup::FindElement(Team, *FString::Printf("A_Talvern%d", L.Area + 1));
        PG->m_apTeamInfoHandlers[L.Area]->OnPreDraw(*Area);
        EXPECT_EQ(static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(Info, L.Line)->m_pWidget)->m_strText, L.Text)
            << L.Area << " " << L.Line;
    }

    // Empty orders and location keep the texts; a recon mission has no team
    // page.
    Manager->Objectives = FString();
    // Display runs a second time over the filled pages. Only the title follows the new mission;
    // the two emptied strings must not blank the lines already there.
    Manager->Location = FString();
    Manager->bRecon = 1;
    Manager->m_szCurrentMission = FString("Bravo");
    PG->Display();
    EXPECT_EQ(Text(2, "P_PreGame", "L_Title"), "Name of Bravo");
    EXPECT_EQ(Text(2, "P_PreGame", "L_Order"), "SECURE THE ROOM");
    EXPECT_EQ(Text(2, "P_PreGameBriefing", "L_location"), "Old town");
    EXPECT_FALSE(Focusable(2, "P_PreGame", "B_Team")->IsEnabled());
}

TEST_F(PreGameScreenTest, AFourthOperativeIsNotShown)
{
    // There are three areas and three handlers, indices 0 to 2, so the fourth entry has nowhere to
    // go and must be left out.
    Manager->Operatives.assign(4, {"KvTest.Rifle", "", "", ""});
    // Works without Display, since the pages and handlers exist from InitializePages on.
    PG->RefreshTeamData();
    for (INT i = 0; i < 3; i++)
        EXPECT_EQ(Lookup::FindElement(Page(2, "P_PreGameTeam"), *FString::Printf("A_Talvern%d", i + 1))->m_bVisible, 1);
    EXPECT_EQ(PG->m_apTeamInfoHandlers[2]->m_sPrimary, FString("PRIMARY: Rifle"));
}

TEST_F(PreGameScreenTest, FocusShowsEachSectionBesideTheMainPageAndEscapeComesBack)
{
    g_pDisplayPageStack->Push(Page(2, "P_Main"), true);
    g_pInputPageStack->Push(Page(2, "P_Main"), true);
    PG->Display();
    // The part of the display stack that stays while sections change. The input stack equals it
    // throughout, because sections are pushed for display only.
    const std::vector<std::string> Base{"P_Main", "P_PreGame"};
    auto With = [&](std::initializer_list<const char*> Section) {
        std::vector<std::string> Out = Base;
        Out.insert(Out.end(), Section.begin(), Section.end());
        return Out;
    };
    // The rows run in order on the same stacks, so each focus must take away the section before
    // it. "B_Gear" comes twice, to be entered once from the team page and once from the briefing;
    // its section consists of two pages, which must go together.
    const struct
    {
        const char* Button;
        std::vector<std::string> Display;
    } Sections[] = {{"B_Team", With({"P_PreGameTeam"})},
                    {"B_Gear", With({"P_PreGameGear", "P_PreGameGearTalvern"})},
                    {"B_Start", With({"P_PreGameBriefing"})},
                    {"B_Gear", With({"P_PreGameGear", "P_PreGameGearTalvern"})}};
    for (const auto& S : Sections)
    {
        Lookup::FocusElement(Page(2, "P_PreGame"), S.Button);
        EXPECT_EQ(Names(g_pDisplayPageStack), S.Display) << S.Button;
        EXPECT_EQ(Names(g_pInputPageStack), Base) << "the input stays with the section buttons";
    }
    // A click on a section button only clears its check mark.
    static_cast<MNU_CCheckable*>(Focusable(2, "P_PreGame", "B_Gear"))->m_bChecked = 1;
    // The focus is still on "B_Gear" from the last row, so the click finds its section open and
    // must leave it open.
    Focusable(2, "P_PreGame", "B_Gear")->Click();
    EXPECT_FALSE(Checked(2, "P_PreGame", "B_Gear"));
    EXPECT_EQ(Names(g_pDisplayPageStack), With({"P_PreGameGear", "P_PreGameGearTalvern"}));

    // Escape on a slot button or on "B_Back" shows the briefing again.
    for (const auto& [Slot, PageName, Button] :
         {std::tuple{4, "P_PreGameGear", "B_SecondaryGadget"}, std::tuple{2, "P_PreGameTeam", "B_Back"}})
    {
        Lookup::FocusElement(Page(2, "P_PreGame"), Slot == 4 ? "B_Gear" : "B_Team");
        Focusable(Slot, PageName, Button)->Escape();
        EXPECT_EQ(Names(g_pDisplayPageStack), With({"P_PreGameBriefing"})) << Button;
    }

    // Escape on a section button leaves: the screen and the page beneath
    // it close, the voice stops, the music comes back.
    Manager->SoundIndex = 3;
    // The index must equal the manager's SoundIndex, since the voice to stop is looked up by it;
    // hence "stop Voice3" below.
    Menus->BriefingVoices[3] = MakeObject<USound>(UObject::GetTransientPackage(), "Voice3");
    Menus->bBriefingVoicePending = 1;
    // Drops the calls made so far, so the list below holds just those of leaving, in their order:
    // the fade first, then the stop.
    GPreGameCalls.clear();
    Focusable(2, "P_PreGame", "B_Start")->Escape();
    EXPECT_TRUE(Names(g_pDisplayPageStack).empty());
    EXPECT_TRUE(Names(g_pInputPageStack).empty());
    EXPECT_FALSE(Menus->bBriefingVoicePending);
    EXPECT_EQ(GPreGameCalls, (std::vector<std::string>{"fade 5 to 100 over 2.0", "stop Voice3"}));
}

TEST_F(PreGameScreenTest, CleaningTheSectionsLeavesAStackWithoutTheScreenAlone)
{
    g_pDisplayPageStack->Push(Page(2, "P_Main"), true);
    // "P_PreGame" is not on the stack. Cleaning removes sections from above that page, so without
    // it nothing may be popped, not even a section page such as this one.
    g_pDisplayPageStack->Push(Page(2, "P_PreGameTeam"), false);
    PG->CleanSectionSelection();
    PG->DisplayGear();
    EXPECT_EQ(Names(g_pDisplayPageStack),
              (std::vector<std::string>{"P_Main", "P_PreGameTeam", "P_PreGameGear", "P_PreGameGearTalvern"}));
    EXPECT_TRUE(Names(g_pInputPageStack).empty());
}

TEST_F(PreGameScreenTest, StartFadesLocksAndLaunchesOnceOneDelayAfterTheLastClick)
{
    PG->Display();
    GPreGameCalls.clear();
    MNU_CFocusable* Start = Focusable(2, "P_PreGame", "B_Start");
    Start->Click();
    // The music returns to full volume while the other sound fades to nothing, both over 2.0
    // seconds, and the lock comes last; the launch itself has to wait for the ticks.
    EXPECT_EQ(GPreGameCalls, (std::vector<std::string>{"fade 5 to 100 over 2.0", "fade 9 to 0 over 2.0", "lock 0"}));
    EXPECT_TRUE(Menus->bLaunching);
    GPreGameCalls.clear();
    // Two ticks of 0.5 use up one of the two seconds. The second click restarts the delay: 2.0 /
    // 0.25 = 8 more ticks, where the first click alone would have launched after 4.
    Menus->NativeTick(0.5f);
    Menus->NativeTick(0.5f);
    Start->Click(); // one second after the first
    INT Ticks = 0;
    // The limit of 10 ends the loop when no launch comes, so that the test fails on the count and
    // does not hang.
    while (std::find(GPreGameCalls.begin(), GPreGameCalls.end(), "launch") == GPreGameCalls.end() && Ticks < 10)
    {
        Menus->NativeTick(0.25f);
        Ticks++;
    }
    EXPECT_EQ(Ticks, 8) << "2.0 s after the second click";
    // Another 2.0 seconds, a full delay, would bring out a second launch left over from either
    // click.
    for (INT i = 0; i < 8; i++)
        Menus->NativeTick(0.25f);
    EXPECT_EQ(std::count(GPreGameCalls.begin(), GPreGameCalls.end(), "launch"), 1);
}
