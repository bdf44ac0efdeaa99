// The screens' look-up layer: pages and elements by name in the loaded
// packages, one log line per missing name, handlers pushed and owned,
// labels from the localised texts.
#include <string>
#include <vector>

#include "core/FConfigCache.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Text.h"
#include "menu/screens/MenuScreenLookup.h"
#include "tests/fixtures/MenuEngineFixture.h"
#include "tests/fixtures/MenuPages.h"

namespace
{
using Lookup = CMenuScreenLookup;

// Runs the look-up layer against one small package that sits in slot 2 of a four-slot package
// table. SetUp writes the texts, builds the pages and then points the global log at Log, so a test
// can check both what a look-up returns and which lines it leaves. The package table, handler
// list, log pointer and record of reported names are globals shared with other tests, so TearDown
// puts each of them back or empties it.
class MenuScreenLookupTest : public MenuEngineTest
{
protected:
    FLineLog Log;
    FOutputDevice* SavedLog = nullptr;
    MNU_CPackage* Front = nullptr;

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        Put("ScreenTexts.int", "[P_Main]\nB_Campaign=CAMPAIGN\nL_Profile=NO PROFILE\n[Other]\nKey=FROM ELSEWHERE\n");
        GConfig->Flush(1, "ScreenTexts.int");
        Front = new MNU_CPackage("FrontEnd");
        // The prefix goes with the kind the tests expect: B_ is found as a button, L_ as a text
        // and SL_ as a list.
        menupages::AddPageOf(*Front, "P_Main", {"B_Campaign", "B_Options", "L_Profile", "SL_Features"});
        menupages::AddPageOf(*Front, "P_Credits", {});
        // Slots 0, 1 and 3 stay null, so a test can ask for an empty slot (3) as well as one past
        // the end (40).
        g_pMenuPackages.assign(4, nullptr);
        g_pMenuPackages[2] = Front;
        // Reported names outlive a single test. Without this reset, a name already logged by an
        // earlier test would stay silent here and the line counts would come out short.
        Lookup::ResetReports();
        SavedLog = GLog;
        // Swapped in last, so lines logged while the fixture is being built don't count in a test.
        GLog = &Log;
    }
    void TearDown() override
    {
        // Log is a member and dies with the fixture, so the global pointer must leave it first.
        GLog = SavedLog;
        menupages::DropMenuHandlers();
        delete Front;
        // Slot 2 still holds the deleted package's address until this clear, so no look-up may
        // come between the two.
        g_pMenuPackages.clear();
        Lookup::ResetReports();
        MenuEngineTest::TearDown();
    }
    MNU_CPage* Main() { return Lookup::FindPage(2, "P_Main"); }
};
} // namespace

TEST_F(MenuScreenLookupTest, FindsPagesAndElementsWithoutRegardToCaseAndByKind)
{
    MNU_CPage* Page = Lookup::FindPage(2, "p_main");
    ASSERT_NE(Page, nullptr);
    EXPECT_STREQ(Page->m_szName, "P_Main");
    // The overload taking a package and the one taking a slot number must reach the same page
    // object.
    EXPECT_EQ(Lookup::FindPage(Front, "P_CREDITS"), Lookup::FindPage(2, "P_Credits"));
    EXPECT_EQ(Lookup::SlotOf(Page), 2);
    EXPECT_STREQ(Lookup::FindElement(Page, "b_campaign")->m_szName, "B_Campaign");
    EXPECT_NE(Lookup::FindButton(Page, "B_Options"), nullptr);
    EXPECT_NE(Lookup::FindText(Page, "L_PROFILE"), nullptr);
    EXPECT_NE(Lookup::FindList(Page, "sl_features"), nullptr);
    // A list answers to two kinds: it is found as a list and as a focusable.
    EXPECT_NE(Lookup::FindFocusable(Page, "SL_Features"), nullptr);
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(MenuScreenLookupTest, AMissingNameIsOneLogLineNamingSlotPageAndElement)
{
    MNU_CPage* Page = Main();
    // Every way of asking for something the package lacks, twice: null each
    // time, one line per name.
    for (int Round = 0; Round < 2; Round++)
    {
        EXPECT_EQ(Lookup::FindElement(Page, "L_Missing"), nullptr);
        EXPECT_EQ(Lookup::FindButton(Page, "L_Missing"), nullptr);
        EXPECT_FALSE(Lookup::Label(Page, "L_Missing", "ScreenTexts"));
        EXPECT_FALSE(Lookup::Enable(Page, "L_Missing", true));
        EXPECT_EQ(Lookup::FindPage(2, "P_Nowhere"), nullptr);
        EXPECT_EQ(Lookup::FindPage(3, "P_Main"), nullptr) << "an empty slot";
        EXPECT_EQ(Lookup::FindPage(40, "P_Main"), nullptr) << "past the slots";
        // The wrong kind: a text is no button, list or focusable.
        EXPECT_EQ(Lookup::FindButton(Page, "L_Profile"), nullptr);
        EXPECT_EQ(Lookup::FindFocusable(Page, "L_Profile"), nullptr);
        EXPECT_EQ(Lookup::FindList(Page, "B_Options"), nullptr);
    }
    // Ten failing look-ups a round, twenty in all, leave six lines in the order the names first
    // failed. The four calls for L_Missing share one line, and so do the two for L_Profile. An
    // element of the wrong kind is worded just like a missing one.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{
                             "Menu package 2: page \"P_Main\" has no element \"L_Missing\"",
                             "Menu package 2 has no page \"P_Nowhere\"",
                             "Menu package 3 has no page \"P_Main\"",
                             "Menu package 40 has no page \"P_Main\"",
                             "Menu package 2: page \"P_Main\" has no element \"L_Profile\"",
                             "Menu package 2: page \"P_Main\" has no element \"B_Options\"",
                         }));

    // Under a page that is missing (reported by its own look-up) every step
    // does nothing and adds no line.
    Log.Lines.clear();
    // No line comes from this call either: the loop already reported P_Nowhere, and clearing
    // Log.Lines doesn't make the look-up layer forget that.
    MNU_CPage* None = Lookup::FindPage(2, "P_Nowhere");
    EXPECT_EQ(Lookup::FindElement(None, "B_Campaign"), nullptr);
    EXPECT_FALSE(Lookup::Label(None, "B_Campaign", "ScreenTexts"));
    EXPECT_FALSE(Lookup::SetText(None, "B_Campaign", "X"));
    EXPECT_FALSE(Lookup::FocusElement(None, "B_Campaign"));
    EXPECT_TRUE(Log.Lines.empty());

    // Forgotten reports come again.
    Lookup::ResetReports();
    Lookup::FindPage(2, "P_Nowhere");
    EXPECT_EQ(Log.Lines.size(), 1u);
}

TEST_F(MenuScreenLookupTest, HandlersArePushedAndOwnedEvenWithoutAPage)
{
    MNU_CPage* Page = Main();
    // The test never deletes these four; TearDown does so through DropMenuHandlers, even for the
    // two whose push returns false.
    auto* Events = new MNU_CEventHandler;
    auto* Pages = new MNU_CPageHandler;
    auto* Orphan = new MNU_CEventHandler;
    auto* OrphanPage = new MNU_CPageHandler;
    EXPECT_TRUE(Lookup::PushEventHandler(Page, Events));
    EXPECT_TRUE(Lookup::PushPageHandler(Page, Pages));
    MNU_CPage* None = Lookup::FindPage(2, "P_Nowhere");
    EXPECT_FALSE(Lookup::PushEventHandler(None, Orphan));
    EXPECT_FALSE(Lookup::PushPageHandler(None, OrphanPage));
    // Owned by the menus' list either way: DropMenuHandlers deletes them.
    EXPECT_EQ(g_pMenuHandlers, (std::vector<MNU_CHandler*>{Events, Pages, Orphan, OrphanPage}));
    // On every focusable of the page, the page handler on the page.
    for (const char* Name : {"B_Campaign", "B_Options", "SL_Features"})
        EXPECT_EQ(Lookup::FindFocusable(Page, Name)->m_lstEventHandlers, std::vector<MNU_CEventHandler*>{Events});
    EXPECT_EQ(Page->m_lstPageHandlers, std::vector<MNU_CPageHandler*>{Pages});
}

TEST_F(MenuScreenLookupTest, LabelsComeFromPageElementAndFile)
{
    MNU_CPage* Page = Main();
    EXPECT_TRUE(Lookup::Label(Page, "b_campaign", "ScreenTexts")) << "the page's name is the section";
    EXPECT_EQ(Lookup::FindButton(Page, "B_Campaign")->m_strDefaultLabel, "CAMPAIGN");
    EXPECT_TRUE(Lookup::Label(Page, "L_Profile", "ScreenTexts"));
    EXPECT_EQ(Lookup::FindText(Page, "L_Profile")->m_strText, "NO PROFILE");
    // The long form names section and key itself, so B_Options gets the text of Key under [Other],
    // not one from its own page's section.
    EXPECT_TRUE(Lookup::Label(Page, "B_Options", "Other", "Key", "ScreenTexts"));
    EXPECT_EQ(Lookup::FindButton(Page, "B_Options")->m_strDefaultLabel, "FROM ELSEWHERE");
    // A list takes no label.
    EXPECT_FALSE(Lookup::SetText(Page, "SL_Features", "X"));
    // The refused list is the one line here; the three labels that were found logged nothing.
    EXPECT_EQ(Log.Lines.size(), 1u);
}

TEST_F(MenuScreenLookupTest, FocusMovesToTheNamedElementAndTopsCompareWithoutCase)
{
    MNU_CPage* Page = Main();
    ASSERT_TRUE(Lookup::FocusElement(Page, "B_Campaign"));
    // The second move has to deselect the first button as well as select its own, which the checks
    // below tell apart.
    ASSERT_TRUE(Lookup::FocusElement(Page, "B_Options"));
    EXPECT_EQ(Page->m_pFocusedElement, Lookup::FindFocusable(Page, "B_Options"));
    EXPECT_TRUE(Page->m_pFocusedElement->IsSelected());
    EXPECT_FALSE(Lookup::FindFocusable(Page, "B_Campaign")->IsSelected());

    MNU_CPageStack Stack(false, false);
    // An empty stack and a null one both answer false, and the top name of an empty stack is an
    // empty string.
    EXPECT_FALSE(Lookup::IsTop(&Stack, "P_Main"));
    EXPECT_FALSE(Lookup::IsTop(nullptr, "P_Main"));
    EXPECT_EQ(Lookup::TopName(&Stack), FString());
    Stack.Push(Page, true);
    EXPECT_TRUE(Lookup::IsTop(&Stack, "p_MAIN"));
    EXPECT_EQ(Lookup::TopName(&Stack), FString("P_Main"));
}
