// Focusables: flags, the handler dispatch rule, moving the focus, the first
// focus of a page and neighbour names.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/framework/MNU_Util.h"

using namespace menutest;

namespace
{
// Checks how focusable elements change state, report events and hand the focus on. Column builds
// the linked elements on the fixture's page, and the tests then drive them directly or through
// MNU_CUtil. The outcome is read from flags, return values and the shared Log, where widgets write
// "state" entries and handlers write event entries. Since Log is compared whole, the tests clear
// it after their setup steps.
class FocusTest : public ::testing::Test
{
protected:
    MNU_CPage Page;
    void SetUp() override { Log.clear(); }
    // A column of focusables linked UP and DOWN, top first.
    std::vector<MNU_CFocusable*> Column(std::initializer_list<const char*> names, bool ring = false)
    {
        std::vector<MNU_CFocusable*> out;
        for (const char* n : names)
            out.push_back(AddFocusable(Page, n));
        // Written as i + 1 < size because the size is unsigned: size - 1 would wrap around for an
        // empty list.
        for (size_t i = 0; i + 1 < out.size(); i++)
        {
            out[i]->m_apNeighbors[MNU_CFocusable::DOWN] = out[i + 1];
            out[i + 1]->m_apNeighbors[MNU_CFocusable::UP] = out[i];
        }
        // Closing the ring needs at least one name, as front() and back() are undefined on an
        // empty vector. A single element becomes its own neighbour.
        if (ring)
        {
            out.back()->m_apNeighbors[MNU_CFocusable::DOWN] = out.front();
            out.front()->m_apNeighbors[MNU_CFocusable::UP] = out.back();
        }
        return out;
    }
};
} // namespace

TEST_F(FocusTest, DisabledFocusableKeepsOnlyKeysAndLosingFocus)
{
    MNU_CFocusable* f = AddFocusable(Page, "b");
    EventLog h("h");
    f->PushEventHandler(&h);
    f->SetSelected(true);
    EXPECT_EQ(f->GetStateIndex(), 3);
    f->Enable(false);
    EXPECT_EQ(f->GetStateIndex(), 3); // disabled but still selected
    Log.clear();
    f->Click();
    f->Escape();
    f->SetFocus();
    f->SetPressed(true);
    // Deselecting this way is refused while disabled, so KillFocus below is the call that takes
    // the selection away.
    f->SetSelected(false);
    EXPECT_TRUE(Log.empty());
    f->KeyDown(MNU_CWidget::KEY_Confirm);
    // A number cast to a key reaches the handler unchanged.
    f->KeyUp((MNU_CWidget::TKey)12);
    f->KillFocus();
    // KillFocus updates the widget before it tells the handlers. With the selection gone, the
    // disabled state 2 shows, which state 3 had covered.
    EXPECT_EQ(Log, (std::vector<std::string>{"h keydown 0 b", "h keyup 12 b", "state b 2", "h killfocus b"}));
    EXPECT_FALSE(f->IsSelected());

    // Enabled: the state rule and each change told to the widget once.
    Log.clear();
    f->Enable(true);
    // Enabling twice leaves one "state b 0" entry, as the second call changes nothing.
    f->Enable(true);
    f->SetPressed(true);
    // Pressed outranks selected: the widget hears state 1 again, not 3.
    f->SetFocus();
    f->SetFocus(); // again: widget and handlers hear again
    EXPECT_EQ(Log, (std::vector<std::string>{"state b 0", "state b 1", "state b 1", "h setfocus b", "state b 1",
                                             "h setfocus b"}));
}

TEST_F(FocusTest, HandlersLastPushedFirstUntilOneConsumes)
{
    MNU_CFocusable* f = AddFocusable(Page, "b");
    EventLog first("first"), consumer("consumer", true), off("off", true), last("last");
    // This handler would consume the event too, but a disabled one is passed over, so the event
    // goes from last straight to consumer and never reaches first.
    off.m_bEnabled = 0;
    for (EventLog* h : {&first, &consumer, &off, &last})
        f->PushEventHandler(h);
    f->Click();
    EXPECT_EQ(Log, (std::vector<std::string>{"last click b", "consumer click b"}));
}

TEST_F(FocusTest, ChangeFocusSkipsDisabledAndStopsOnLoops)
{
    auto c = Column({"a", "b", "c", "d"});
    c[1]->Enable(false);
    c[0]->SetFocus();
    // The walk goes from a to disabled b and on to c, follows the same direction at each step, and
    // returns the element that now has the focus.
    EXPECT_EQ(c[0]->ChangeFocus(MNU_CFocusable::DOWN), c[2]);
    EXPECT_FALSE(c[0]->IsSelected());
    EXPECT_TRUE(c[2]->IsSelected());
    EXPECT_EQ(c[3]->ChangeFocus(MNU_CFocusable::DOWN), c[3]); // no neighbour

    // A chain back to the start changes nothing.
    c[3]->m_apNeighbors[MNU_CFocusable::RIGHT] = c[1];
    c[1]->m_apNeighbors[MNU_CFocusable::RIGHT] = c[3];
    c[2]->Enable(false);
    // Cleared after the setup, so the empty log at the end proves that neither failed move touched
    // a widget.
    Log.clear();
    EXPECT_EQ(c[3]->ChangeFocus(MNU_CFocusable::RIGHT), c[3]);
    // A ring of disabled focusables that does not hold the start ends.
    c[0]->m_apNeighbors[MNU_CFocusable::LEFT] = c[1];
    c[1]->m_apNeighbors[MNU_CFocusable::LEFT] = c[2];
    c[2]->m_apNeighbors[MNU_CFocusable::LEFT] = c[1];
    // The walk runs a, b, c, b and never meets a again, so comparing with the start alone would
    // loop forever.
    EXPECT_EQ(c[0]->ChangeFocus(MNU_CFocusable::LEFT), c[0]);
    EXPECT_TRUE(Log.empty());
}

TEST_F(FocusTest, SelectDefaultElement)
{
    MNU_CElement* plain = AddElement(Page, "plain", {RectKey(0, 0)});
    (void)plain;
    auto c = Column({"a", "b", "c"});
    c[2]->m_nFlags |= MNU_CFocusable::FLAG_Default;
    c[2]->Enable(false);
    c[0]->Enable(false);
    // The flag is written directly because SetSelected is ignored on a disabled focusable.
    c[0]->m_nFlags |= MNU_CFocusable::FLAG_Selected; // disabled: keeps it
    c[2]->m_nFlags |= MNU_CFocusable::FLAG_Selected;
    Log.clear();
    MNU_CUtil::SelectDefaultElement(&Page);
    EXPECT_EQ(Page.m_pFocusedElement, c[1]);
    // Both a and c are disabled, so DEFAULT on c does not count and b is chosen. The single entry
    // shows that the selected but disabled ones are not told to lose the focus.
    EXPECT_EQ(Log, (std::vector<std::string>{"state b 3"}));

    // An enabled DEFAULT one wins over the first enabled; other selected
    // enabled focusables lose the focus first.
    c[2]->Enable(true);
    MNU_CUtil::SelectDefaultElement(&Page);
    EXPECT_EQ(Page.m_pFocusedElement, c[2]);
    EXPECT_FALSE(c[1]->IsSelected());
    // Disabled a keeps its selected flag, as only enabled focusables are made to lose the focus.
    EXPECT_TRUE(c[0]->IsSelected());

    MNU_CPage empty;
    AddFocusable(empty, "x")->Enable(false);
    MNU_CUtil::SelectDefaultElement(&empty);
    // Without an enabled focusable there is no focused element, so callers have to expect null
    // here.
    EXPECT_EQ(empty.m_pFocusedElement, nullptr);
}

TEST_F(FocusTest, ResolveNeighborsKeepsFocusablesOnly)
{
    AddElement(Page, "Picture", {RectKey(0, 0)});
    MNU_CFocusable* a = AddFocusable(Page, "A");
    MNU_CFocusable* b = AddFocusable(Page, "B");
    MNU_CFocusable* b2 = AddFocusable(Page, "b");
    a->m_astrNeighborTags[MNU_CFocusable::DOWN] = "b";      // the first of that name, any case
    a->m_astrNeighborTags[MNU_CFocusable::UP] = "picture";  // not focusable: none
    a->m_astrNeighborTags[MNU_CFocusable::LEFT] = "nobody";
    b->m_astrNeighborTags[MNU_CFocusable::UP] = "A";
    b2->m_apNeighbors[MNU_CFocusable::RIGHT] = a;            // no name: cleared
    // Pointers are rebuilt from the names, so a link set by hand without a name does not survive.
    // Matching follows page order, which is why "b" finds B before b2.
    MNU_CUtil::ResolveNeighbors(&Page);
    EXPECT_EQ(a->m_apNeighbors[MNU_CFocusable::DOWN], b);
    EXPECT_EQ(a->m_apNeighbors[MNU_CFocusable::UP], nullptr);
    EXPECT_EQ(a->m_apNeighbors[MNU_CFocusable::LEFT], nullptr);
    EXPECT_EQ(b->m_apNeighbors[MNU_CFocusable::UP], a);
    EXPECT_EQ(b2->m_apNeighbors[MNU_CFocusable::RIGHT], nullptr);
    // A resolved name is emptied, so from here on the pointer alone holds the link.
    EXPECT_TRUE(a->m_astrNeighborTags[MNU_CFocusable::DOWN].empty());
}

TEST_F(FocusTest, UtilTypesAndBoxes)
{
    // The range starts at -1 to cover a value below the first type, which must count as not
    // rectangular.
    for (INT t = -1; t <= 10; t++)
    {
        const bool rect = t == 4 || t == 5 || t == 6 || t == 9;
        EXPECT_EQ(MNU_CUtil::IsRectState((MNU_CWidget::TType)t), rect) << t;
    }
    MNU_CArea area;
    MNU_CElement* e = AddElement(area, "e");
    static_cast<MNU_CRectState*>(e->m_pWidget->m_pState)->m_xRect = {100, 200, 50, 80};
    MNU_CRect r;
    MNU_CUtil::GetAreaBoundingBox(r, area);
    // The box starts at the origin and does not shrink to the element: LEFT 100 and TOP 50 still
    // give 0 and 0, while RIGHT and BOTTOM grow to 200 and 80.
    EXPECT_EQ((std::vector<int>{r.LEFT, r.RIGHT, r.TOP, r.BOTTOM}), (std::vector<int>{0, 200, 0, 80}));
    EXPECT_TRUE(MNU_CUtil::IsFocusable(AddFocusable(area, "l", MNU_CWidget::LIST)));
    EXPECT_FALSE(MNU_CUtil::IsFocusable(e));
    EXPECT_TRUE(MNU_CUtil::IsRadioable(AddFocusable(area, "r", MNU_CWidget::RADIOBUTTONINST)));
}
