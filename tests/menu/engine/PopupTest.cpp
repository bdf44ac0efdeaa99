// The message boxes (queue by priority, layouts, answers, closing, raw keys)
// and the options pop-up (rows opening on ticks, position, answers) on pages
// built in code.
#include <string>
#include <vector>

#include "core/XnLocalize.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_Util.h"
#include "tests/fixtures/MenuPages.h"
#include "tests/fixtures/MenuEngineFixture.h"

namespace
{
// Exercises the message box queue and the options pop-up on real page stacks, calling the managers
// directly and through button clicks and stack key presses. Recording handlers append each answer
// to this vector, so a test reads from it which box or option answered and in what order. Both
// managers find their pages in one package and show them on the global display and input stacks,
// which SetUp creates and TearDown deletes. A manager ignores requests until its Initialize has
// succeeded. Time passes for the pop-up only when a test calls its Tick.
std::vector<std::string> Heard;

class FRecordingBoxHandler : public KvZolvaMessageBoxHandler
{
public:
    void MsgBoxAccept(int Id) override { Heard.push_back("accept " + std::to_string(Id)); }
    void MsgBoxCancel(int Id) override { Heard.push_back("cancel " + std::to_string(Id)); }
    // Called for a box shown with KeyInput set; the key's number is recorded in place of an accept
    // or cancel.
    void MsgBoxKeyInput(int Id, MNU_CWidget::TKey Key) override
    {
        Heard.push_back("key " + std::to_string(Id) + " " + std::to_string((INT)Key));
    }
};

// Records index and text together, so a test notices when the two drift apart.
class FRecordingOptionsHandler : public KvZolvaOptionsPopupHandler
{
public:
    void OptionsAccept(int I, const FString& V) override { Heard.push_back("accept " + std::to_string(I) + " " + *V); }
    void OptionsCancel(int I, const FString& V) override { Heard.push_back("cancel " + std::to_string(I) + " " + *V); }
    void OptionsChange(int I, const FString& V) override { Heard.push_back("change " + std::to_string(I) + " " + *V); }
};

class PopupTest : public MenuEngineTest
{
protected:
    UKvZolvaInteraction* Menus = nullptr;
    // Declared before the two managers, so it is destroyed after them and their page pointers stay
    // valid for as long as they live.
    MNU_CPackage Package{"Shared"};
    KvZolvaMessageBoxManager Boxes;
    KvOptionsPopupManager Popup;
    FRecordingBoxHandler Handler;
    // The page beneath a box or pop-up; finding it on top again shows that closing removed exactly
    // what was opened.
    MNU_CPage* Under = nullptr;

    void SetUp() override
    {
        MenuEngineTest::SetUp();
        Menus = MakeObject<UKvZolvaInteraction>();
        Menus->AddToRoot();
        g_pDisplayPageStack = new MNU_CPageStack(true, true);
        g_pInputPageStack = new MNU_CPageStack(false, false);
        menupages::AddMsgBoxPage(Package);
        menupages::AddOptionsPage(Package);
        Under = menupages::AddPageOf(Package, "P_Main", {"B_Go"});
        Heard.clear();
    }
    // The stacks go first, while the pages they point to still exist in Package. The handlers
    // collected in g_pMenuHandlers are freed here as well, and the list is emptied so that the
    // next test does not meet freed pointers.
    void TearDown() override
    {
        delete g_pDisplayPageStack;
        delete g_pInputPageStack;
        g_pDisplayPageStack = g_pInputPageStack = nullptr;
        for (MNU_CHandler* H : g_pMenuHandlers)
            delete H;
        g_pMenuHandlers.clear();
        Menus->RemoveFromRoot();
        MenuEngineTest::TearDown();
    }
    MNU_CPage* Page(const char* Name) { return static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(&Package, Name)); }
    // The cast is unchecked: the name must be that of a focusable element on the message box page.
    MNU_CFocusable* Button(const char* Name)
    {
        return static_cast<MNU_CFocusable*>(MNU_CUtil::FindElementInArea(Page("P_MsgBox"), Name));
    }
    // Reads what the page currently displays, not what the queue holds. The element's widget has
    // to be an MNU_CText, as the cast is not checked.
    std::string Text(const char* Name)
    {
        return static_cast<MNU_CText*>(MNU_CUtil::FindElementInArea(Page("P_MsgBox"), Name)->m_pWidget)->m_strText;
    }
    // Puts the id into the title, so the text on the page tells which box is drawn: id 3 gives
    // "Title 3". Buttons is the layout mask, and a non-zero KeyInput sends keys to the handler.
    void Show(int Id, unsigned Buttons, unsigned Priority, int KeyInput = 0, const char* Accept = "",
              const char* Cancel = "")
    {
        Boxes.DisplayMsgBox(Id, FString("Title ") + FString(std::to_string(Id).c_str()), FString("Text"), Buttons,
                            Priority, &Handler, FString(Accept), FString(Cancel), KeyInput, 0);
    }
    // Counts a page by name, so that a page pushed twice is noticed; looking at the top of the
    // stack alone would miss it.
    static size_t Count(const MNU_CPageStack* Stack, const char* Name)
    {
        size_t N = 0;
        for (const auto& M : Stack->m_lstPages)
            N += appStrcmp(M.m_pPage->m_szName, Name) == 0;
        return N;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // boxes that were not initialized.
    void InitBoxes() { ASSERT_TRUE(Boxes.Initialize(FString("P_MsgBox"), Menus, &Package)); }
};
} // namespace

// Requests 1, 3 and 2 carry priorities equal to their ids, so they must be answered as 3, 2, 1
// whatever the order they came in.
TEST_F(PopupTest, BoxesWaitByPriorityAndTheHighestShows)
{
    // Before Initialize a request is dropped.
    Show(1, 2, 1);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(1));
    InitBoxes();
    EXPECT_FALSE(Boxes.Initialize(FString("P_MsgBox"), Menus, &Package)) << "once only";

    g_pDisplayPageStack->Push(Under, true);
    g_pInputPageStack->Push(Under, true);
    Show(1, 2, 1);
    Show(3, 2, 3);
    Show(2, 2, 2);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 3);
    EXPECT_EQ(Text("L_Title"), "Title 3");
    EXPECT_EQ(Count(g_pDisplayPageStack, "P_MsgBox"), 1u) << "one box page on each stack";
    EXPECT_EQ(Count(g_pInputPageStack, "P_MsgBox"), 1u);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Page("P_MsgBox"));
    // Displayed here includes waiting: both boxes are in the queue while box 3 is on screen.
    EXPECT_TRUE(Boxes.IsMsgBoxDisplayed(1) && Boxes.IsMsgBoxDisplayed(2));
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 2);
    EXPECT_EQ(Text("L_Title"), "Title 2");
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 1);
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);
    EXPECT_EQ(Heard, (std::vector<std::string>{"accept 3", "accept 2", "accept 1"}));
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Under) << "the last answer leaves the screen as it was";
    EXPECT_EQ(g_pInputPageStack->Peek(false), Under);

    // Equal priorities: the first stays; a higher one replaces it on screen
    // and the first comes back after it.
    Heard.clear();
    // Boxes 5 and 7 share priority 5 and box 6 has priority 6. The screen shows 5, then 6, then 5
    // again, then 7: being displaced does not cost a box its place ahead of a later equal.
    Show(5, 2, 5);
    Show(7, 2, 5);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 5);
    Show(6, 2, 6);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 6);
    EXPECT_EQ(Count(g_pDisplayPageStack, "P_MsgBox"), 1u);
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 5);
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 7);

    // Closing a waiting box is silent; closing the shown one shows the next.
    Show(8, 2, 1);
    Boxes.CloseMsgBox(8);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(8));
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 7);
    Show(9, 2, 1);
    Boxes.CloseMsgBox(7);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 9);
    EXPECT_EQ(Count(g_pDisplayPageStack, "P_MsgBox"), 1u);
    Boxes.CloseMsgBox(9);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Under);
    Boxes.CloseMsgBox(42); // none: nothing
    // Box 7 was on screen too but was closed, not answered, so it adds no line.
    EXPECT_EQ(Heard, (std::vector<std::string>{"accept 6", "accept 5"})) << "closing calls no handler";

    // Dropping every box leaves the page on the stacks for the caller.
    Show(10, 2, 1);
    Show(11, 2, 1);
    Boxes.ClosePendingMsgBoxes();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);
    EXPECT_FALSE(Boxes.IsMsgBoxDisplayed(11));
    // Unlike CloseMsgBox on the last box, this empties the queue without popping the page.
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Page("P_MsgBox"));
}

// Layout bit 1 means no buttons, 2 the lone OK, 4 OK with Cancel. The test goes from what is
// shown, through labels and focus, to which answers each layout lets through.
TEST_F(PopupTest, TheLayoutDecidesButtonsFocusLabelsAndWhatTheAnswersDo)
{
    InitBoxes();
    MNU_CFocusable* OK = Button("B_OK");
    MNU_CFocusable* Alone = Button("B_OKALONE");
    MNU_CFocusable* Cancel = Button("B_CANCEL");
    auto Label = [](MNU_CFocusable* B) { return static_cast<MNU_CButtonInstance*>(B->m_pWidget)->m_strDefaultLabel; };
    auto Shown = [](MNU_CFocusable* B) { return B->m_bVisible && B->IsEnabled(); };
    // The last two rows combine bits: 6 is 2 + 4 and behaves as 2, and 3 is 1 + 2 and behaves as
    // 1.
    const struct
    {
        unsigned Buttons;
        bool OK, Alone, Cancel;
        const char* Hints;
    } Cases[] = {
        {1, false, false, false, ""},
        {2, false, true, false, "A,MsgBox_A"},
        {4, true, false, true, "B,MsgBox_B,A,MsgBox_A"},
        {6, false, true, false, "A,MsgBox_A"}, // the lowest bit wins
        {3, false, false, false, ""},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Buttons);
        Show(1, C.Buttons, 1, 0, "Yes", "No");
        EXPECT_EQ(Shown(OK), C.OK);
        EXPECT_EQ(Shown(Alone), C.Alone);
        EXPECT_EQ(Shown(Cancel), C.Cancel);
        EXPECT_STREQ(*Boxes.m_strNavigationHints, C.Hints);
        if (C.Alone)
        {
            EXPECT_EQ(Label(Alone), "Yes");
            EXPECT_EQ(Page("P_MsgBox")->m_pFocusedElement, Alone);
        }
        if (C.Cancel)
        {
            EXPECT_EQ(Label(OK), "Yes");
            EXPECT_EQ(Label(Cancel), "No");
            // With two buttons the focus starts on Cancel, so a confirm pressed at once declines.
            EXPECT_EQ(Page("P_MsgBox")->m_pFocusedElement, Cancel);
            EXPECT_TRUE(Cancel->IsSelected() && !Alone->IsSelected());
        }
        // Needed between rows: the boxes all have priority 1, so one left in the queue would keep
        // the next from being shown.
        Boxes.ClosePendingMsgBoxes();
    }
    // No layout bit: the buttons stay as the previous box left them.
    Show(1, 4, 1);
    Boxes.ClosePendingMsgBoxes();
    Show(2, 0, 1);
    EXPECT_TRUE(Shown(OK) && Shown(Cancel) && !Shown(Alone));
    Boxes.ClosePendingMsgBoxes();

    // Empty labels: the localised defaults.
    Show(3, 4, 1);
    EXPECT_EQ(Boxes.CurrentMsgBox()->AcceptLabel, FString(Localize("MsgBox", "DefaultAccept", "System")));
    EXPECT_EQ(Label(Cancel), Localize("MsgBox", "DefaultCancel", "System"));

    // The buttons answer through the page's handlers: Cancel cancels, the
    // back key too; a box without buttons, or with OK alone, cannot be
    // cancelled; without buttons nothing accepts either.
    Cancel->Click();
    EXPECT_EQ(Heard, std::vector<std::string>{"cancel 3"});
    // Box 4 is accepted by its button and box 5 cancelled by the back key. Box 6 has the lone OK,
    // so the back key leaves it up and the click accepts it. Box 7 has no buttons and ignores both
    // calls, which is why the list ends at "accept 6".
    Show(4, 4, 1);
    OK->Click();
    Show(5, 4, 1);
    Cancel->Escape();
    Show(6, 2, 1);
    Alone->Escape();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 6);
    Alone->Click();
    Show(7, 1, 1);
    Boxes.MsgBoxAccept();
    Boxes.MsgBoxCancel();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 7);
    EXPECT_EQ(Heard, (std::vector<std::string>{"cancel 3", "accept 4", "cancel 5", "accept 6"}));
    // Box 7 cannot be answered and would stay ahead of box 8, which has the same priority.
    Boxes.CloseMsgBox(7);

    // A box without a handler only closes.
    Boxes.DisplayMsgBox(8, FString(), FString(), 2, 1, nullptr, FString(), FString(), 0, 0);
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), -1);
}

// A box with KeyInput set works differently: keys reach the handler as numbers, the navigation bar
// is hidden, and the page and format the bar had are saved for later.
TEST_F(PopupTest, ThePadBoxHidesTheBarAndTakesEveryKey)
{
    InitBoxes();
    MNU_CPage* Box = Page("P_MsgBox");
    MNU_CElement* Bar = MNU_CUtil::FindElementInArea(Box, "A_Navigation");
    // Gives the bar a recognisable content before the box opens, so the three saved copies below
    // can be compared with it.
    Menus->NavigationPage = Under;
    Menus->NavigationFormat = FString("A,Go");
    g_pDisplayPageStack->Push(Under, true);
    g_pInputPageStack->Push(Under, true);
    Show(55, 2, 3, 1, "CONTINUE", "CANCEL");
    EXPECT_FALSE(Bar->m_bVisible);
    EXPECT_STREQ(*Boxes.m_strNavigationHints, "");
    EXPECT_EQ(KvZolvaMessageBoxManager::m_pOldNavPage, Under);
    EXPECT_STREQ(*m_strOldNavigationFormat, "A,Go");
    EXPECT_STREQ(*Boxes.m_strSavedHints, "A,Go");

    // Every key goes to the handler, OK does nothing.
    g_pInputPageStack->KeyDown(MNU_CWidget::KEY_Confirm);
    g_pInputPageStack->KeyDown((MNU_CWidget::TKey)8);
    // Called directly, it still does nothing for such a box: it stays up and the list holds the
    // two keys without an accept.
    Boxes.MsgBoxAccept();
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 55);
    EXPECT_EQ(Heard, (std::vector<std::string>{"key 55 0", "key 55 8"}));

    // A waiting request still clears the shown bar and sets the bar's
    // visibility by its own id.
    Show(12, 2, 1);
    EXPECT_TRUE(Bar->m_bVisible);
    EXPECT_EQ(Boxes.GetCurrentMsgBox(), 55);
}

// A missing page, a missing package and a page short of elements are each refused. The last line
// shows that a refusal does not use up the one permitted Initialize.
TEST_F(PopupTest, InitializeNeedsThePageAndEveryElement)
{
    MNU_CPackage Bare{"Bare"};
    // Has the three buttons and the title but not, for one, the navigation bar A_Navigation.
    menupages::AddPageOf(Bare, "P_MsgBox", {"B_OK", "B_OKALONE", "B_CANCEL", "L_Title"});
    EXPECT_FALSE(Boxes.Initialize(FString("P_MsgBox"), Menus, &Bare));
    EXPECT_FALSE(Boxes.Initialize(FString("P_None"), Menus, &Package));
    EXPECT_FALSE(Boxes.Initialize(FString("P_MsgBox"), Menus, nullptr));
    menupages::AddPageOf(Bare, "P_OptionPopup", {"LST_Options", "BoxList_UP_a"});
    EXPECT_FALSE(Popup.Initialize(FString("P_OptionPopup"), Menus, &Bare));
    EXPECT_TRUE(Boxes.Initialize(FString("P_MsgBox"), Menus, &Package));
}

// Follows one pop-up from opening to the back key, then opens a longer list to reach the limits on
// rows and index. Both refusals before Initialize come first, as they cannot be tested later.
TEST_F(PopupTest, TheOptionsOpenRowByRowAndReportTheHighlightedValue)
{
    MNU_CPoint P;
    TArray<FString> Five;
    for (const char* V : {"Easy", "Normal", "Hard", "Elite", "Custom"})
        new (Five) FString(V);
    EXPECT_FALSE(Popup.GetDisplayPosition((MNU_CList*)nullptr, P)) << "before Initialize";
    EXPECT_FALSE(Popup.DisplayOptions(P, Five, 0, nullptr));
    ASSERT_TRUE(Popup.Initialize(FString("P_OptionPopup"), Menus, &Package));
    // With a null button there is nothing to place the list against, and the fixed position 220,
    // 200 comes back. The later coordinates are all reckoned from it.
    ASSERT_TRUE(Popup.GetDisplayPosition((MNU_CButtonInstance*)nullptr, P));
    EXPECT_EQ(P.x, 220);
    EXPECT_EQ(P.y, 200);

    FRecordingOptionsHandler Options;
    TArray<FString> One;
    new (One) FString("Only");
    // A single option leaves nothing to choose, so the call returns false and pushes no page.
    EXPECT_FALSE(Popup.DisplayOptions(P, One, 0, &Options));
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), nullptr) << "nothing shown";

    g_pDisplayPageStack->Push(Under, true);
    g_pInputPageStack->Push(Under, true);
    ASSERT_TRUE(Popup.DisplayOptions(P, Five, 1, &Options));
    MNU_CPage* Pop = Page("P_OptionPopup");
    MNU_CList* List = Popup.m_pList;
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Pop);
    EXPECT_FALSE(g_pDisplayPageStack->m_lstPages.back().m_bExclusive) << "the screen below stays drawn";
    EXPECT_TRUE(g_pInputPageStack->m_lstPages.back().m_bExclusive);
    // The list opens with one row and grows to this target on later ticks; the selection is set at
    // once, even though row 1 is not yet visible.
    EXPECT_EQ(Popup.m_nTargetRows, 5);
    EXPECT_FLOAT_EQ(Popup.m_fInterval, 0.05f);
    EXPECT_EQ(List->m_nRowCount, 1);
    EXPECT_EQ(List->m_nSelection, 1);
    // Read afresh at each call, because the list moves up as it grows.
    auto Y = [&] { return static_cast<MNU_CPosState*>(List->m_pState)->m_xPoint.y; };
    EXPECT_EQ(Y(), 200);
    // The decorations frame the list: column a 20 left and 10 above it,
    // column b 256 further; the tiles as tall as the list.
    auto Rect = [&](INT I) { return static_cast<MNU_CRectState*>(Popup.m_apDecoWidgets[I]->m_pState)->m_xRect; };
    // From the list at 220, 200: 220 - 20 is 200 and 200 - 10 is 190; column b is at 200 + 256,
    // which is 456. The tile starts 16 below the top piece, at 206, and is 20 tall, the height of
    // one row.
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_UpA).LEFT, 200);
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_UpA).TOP, 190);
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_UpB).LEFT, 456);
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_TileA).TOP, 206);
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_TileA).BOTTOM - Rect(KvOptionsPopupManager::DECO_TileA).TOP, 20);

    // One row per 0.05 s, half a row up each time.
    Popup.Tick(0.05f);
    EXPECT_EQ(List->m_nRowCount, 1) << "the interval must be passed";
    // Four ticks longer than the interval add four rows to the first. The list rises 10 for each,
    // from 200 to 160, and the tiles grow to 5 rows of 20, which is 100.
    for (INT i = 0; i < 4; i++)
        Popup.Tick(0.06f);
    EXPECT_EQ(List->m_nRowCount, 5);
    EXPECT_EQ(Y(), 200 - 4 * 10);
    EXPECT_EQ(Rect(KvOptionsPopupManager::DECO_TileB).BOTTOM - Rect(KvOptionsPopupManager::DECO_TileB).TOP, 100);
    Popup.Tick(0.06f);
    EXPECT_EQ(List->m_nRowCount, 5) << "complete";

    // Moving reports the highlight; the back key reports the highlighted
    // value and closes; a later click reaches no handler.
    g_pInputPageStack->KeyDown(MNU_CWidget::KEY_Down);
    g_pInputPageStack->KeyDown(MNU_CWidget::KEY_Down);
    g_pInputPageStack->KeyDown(MNU_CWidget::KEY_Back);
    EXPECT_EQ(Heard, (std::vector<std::string>{"change 2 Hard", "change 3 Elite", "cancel 3 Elite"}));
    EXPECT_EQ(g_pDisplayPageStack->Peek(false), Under);
    EXPECT_EQ(Popup.m_pHandler, nullptr);
    // Closing took the page off both stacks, so it is put back by hand to have something to click.
    // The handler was cleared on closing, and the list stays at three entries.
    g_pDisplayPageStack->Push(Pop, false);
    g_pInputPageStack->Push(Pop, true);
    Popup.m_pListElement->Click();
    EXPECT_EQ(Heard.size(), 3u);

    // Nine options: seven rows at 0.01 s. An index outside the list selects
    // the first option, which a click then reports.
    TArray<FString> Nine;
    for (INT i = 0; i < 9; i++)
        new (Nine) FString(std::to_string(i).c_str());
    // Index 12 is past the nine options, so the selection falls back to 0.
    ASSERT_TRUE(Popup.DisplayOptions(P, Nine, 12, &Options));
    EXPECT_EQ(Popup.m_nTargetRows, 7);
    EXPECT_FLOAT_EQ(Popup.m_fInterval, 0.01f);
    EXPECT_EQ(List->m_nSelection, 0);
    // Ten ticks are more than the six needed to go from one row to seven, so this also shows that
    // growth stops at the target.
    for (INT i = 0; i < 10; i++)
        Popup.Tick(0.02f);
    EXPECT_EQ(List->m_nRowCount, 7);
    Popup.m_pListElement->Click();
    EXPECT_EQ(Heard.back(), "accept 0 0");
    // A negative index falls back to 0 as well, and the pop-up opens again after an accepted
    // answer.
    ASSERT_TRUE(Popup.DisplayOptions(P, Nine, -1, &Options));
    EXPECT_EQ(List->m_nSelection, 0);
}
