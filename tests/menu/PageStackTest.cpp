// Pages on stacks: exclusive and overlapping pushes, pops that uncover,
// drawing, ticking and keys from the base page up, and the focus after keys.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Util.h"

using namespace menutest;

namespace
{
// Three pages share one log, and each test drives a stack over them and reads what the pages,
// widgets and handlers wrote there. SetUp gives each page a focusable and parks it at time 1.0,
// past a frame 0 whose action logs "time0", so a rewind by the stack becomes visible. Tests make
// stack calls and then Take() hands over the log and empties it, so an expectation covers just the
// calls since the last Take().
class PageStackTest : public ::testing::Test
{
protected:
    MNU_CPage P1, P2, P3;
    PageLog Notes;
    MNU_CFocusable* Focus[3];
    void SetUp() override
    {
        MNU_CPage* pages[] = {&P1, &P2, &P3};
        for (int i = 0; i < 3; i++)
        {
            const std::string name = "P" + std::to_string(i + 1);
            pages[i]->SetName(name.c_str());
            pages[i]->PushPageHandler(&Notes);
            // Frame 0's action logs a restart; the page starts past it.
            Focus[i] = AddFocusable(*pages[i], ("b" + name).c_str());
            Focus[i]->m_lstKeyframes[0]->m_lstActions.push_back(new Restart(name));
            // Frame 1 is current at time 1.0. Without it the page would still stand on frame 0's
            // keyframe, and a rewind would run no action, since actions run when the current
            // keyframe changes.
            Focus[i]->InsertKeyframe(RectKey(1, 0));
            pages[i]->SetTime(1.0f, false);
            MNU_CUtil::SelectDefaultElement(pages[i]);
        }
        // Drops what the set-up steps may have logged, so that a test starts from an empty log.
        Log.clear();
    }
    class Restart : public MNU_CActionContinue
    {
    public:
        std::string Name;
        explicit Restart(std::string n) : Name(std::move(n)) {}
        void Execute() override { Log.push_back(Name + " time0"); }
    };
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // The swap leaves Log empty, which is what lets consecutive expectations stay independent.
        out.swap(Log);
        return out;
    }
    // Draws and ticks, keeping only the draws and ticks logged.
    std::vector<std::string> Shown(MNU_CPageStack& s)
    {
        Log.clear();
        s.Draw();
        // A tick of zero length is heard by the page handlers but moves no time, so no keyframe
        // changes and no action adds to the log.
        s.Tick(0.0f);
        return Take();
    }
};
} // namespace

TEST_F(PageStackTest, OverlapExclusivePushAndPopUncovering)
{
    MNU_CPageStack s(true, true);
    s.Push(&P1, false); // the first page is exclusive
    EXPECT_EQ(Take(), (std::vector<std::string>{"P1 enter", "P1 time0"}));
    EXPECT_TRUE(P1.m_bPlaying);
    EXPECT_TRUE(s.m_lstPages[0].m_bExclusive);

    s.Push(&P2, false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"P1 overlapped P2", "P2 enter", "P2 time0"}));
    // All draws come from the base page upward, so P2 lands over P1.
    EXPECT_EQ(Shown(s), (std::vector<std::string>{"draw bP1 0,0", "draw bP2 0,0", "P1 tick", "P2 tick"}));
    EXPECT_EQ(s.Peek(true), &P1);
    EXPECT_EQ(s.Peek(false), &P2);
    s.KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(Take(), std::vector<std::string>{}); // no handler: nothing heard, but P2's widget got it
    EventLog keys("keys");
    P2.PushEventHandler(&keys);
    s.KeyDown((MNU_CWidget::TKey)3);
    EXPECT_EQ(Take(), std::vector<std::string>{"keys keydown 3 bP2"});

    s.Push(&P3, true);
    // An exclusive push takes the covered pages out from the top down before the new page enters.
    EXPECT_EQ(Take(), (std::vector<std::string>{"P2 exit", "P1 exit", "P3 enter", "P3 time0"}));
    EXPECT_EQ(Shown(s), (std::vector<std::string>{"draw bP3 0,0", "P3 tick"}));
    EXPECT_EQ(s.Peek(true), &P3);

    // The pushes rewound both pages to frame 0. Moving them off it again, without actions, makes
    // the rewind in Pop show up as "time0".
    P1.SetTime(1.0f, false);
    P2.SetTime(1.0f, false);
    s.Pop(false);
    // Uncovering rewinds a page before it enters, the reverse of a push, where "enter" comes
    // first. Both pages down to the exclusive P1 come back, lowest first.
    EXPECT_EQ(Take(), (std::vector<std::string>{"P3 exit", "P1 time0", "P1 enter", "P2 time0", "P2 enter"}));
    EXPECT_FALSE(P3.m_bPlaying);
    EXPECT_EQ(s.m_nBaseIndex, 0);
    EXPECT_EQ(s.m_nCount, 2);
}

TEST_F(PageStackTest, PopAllDownToTheExclusivePage)
{
    MNU_CPageStack s(true, true);
    s.Push(&P1, true);
    s.Push(&P2, false);
    s.Push(&P3, false);
    Take();
    s.Pop(true);
    // Three pops in a row: P3 leaves and tells P2, then P1; P2 leaves and tells P1; P1 has nobody
    // below it to tell.
    EXPECT_EQ(Take(), (std::vector<std::string>{"P3 exit", "P2 unoverlapped P3", "P1 unoverlapped P3", "P2 exit",
                                               "P1 unoverlapped P2", "P1 exit"}));
    EXPECT_EQ(s.m_nCount, 0);
    EXPECT_EQ(s.m_nBaseIndex, 0);
    EXPECT_FALSE(P1.m_bPlaying || P2.m_bPlaying || P3.m_bPlaying);

    // An empty stack: pop, peek, keys, draw and tick do nothing.
    s.Pop(false);
    s.Pop(true);
    s.KeyDown(MNU_CWidget::KEY_Confirm);
    s.KeyUp(MNU_CWidget::KEY_Confirm);
    EXPECT_EQ(s.Peek(true), nullptr);
    EXPECT_EQ(s.Peek(false), nullptr);
    EXPECT_EQ(Shown(s), std::vector<std::string>{});
}

TEST_F(PageStackTest, QuietStackKeepsTimeAndNotifiesNobody)
{
    P1.m_fTime = 2.5f;
    // P2 starts as playing and P1 does not, so the checks at the end show that a quiet stack
    // neither starts nor stops a page.
    P2.m_bPlaying = 1;
    MNU_CPageStack s(false, false);
    s.Push(&P1, true);
    s.Push(&P2, true);
    s.Pop(false);
    EXPECT_EQ(Take(), std::vector<std::string>{});
    EXPECT_EQ(P1.m_fTime, 2.5f);
    EXPECT_FALSE(P1.m_bPlaying);
    EXPECT_TRUE(P2.m_bPlaying);
}

TEST_F(PageStackTest, FocusFollowsTheSelectedElementAfterKeys)
{
    MNU_CFocusable* second = AddFocusable(P1, "second");
    // The link goes one way, from the first element down to the second.
    Focus[0]->m_apNeighbors[MNU_CFocusable::DOWN] = second;
    MNU_CPageStack s(false, false);
    s.Push(&P1, true);
    EXPECT_EQ(P1.m_pFocusedElement, Focus[0]);
    s.KeyDown(MNU_CWidget::KEY_Down);
    EXPECT_EQ(P1.m_pFocusedElement, second);
    EXPECT_TRUE(second->IsSelected());
    s.KeyUp(MNU_CWidget::KEY_Down);
    EXPECT_EQ(P1.m_pFocusedElement, second);

    // A key that leaves nothing selected keeps the focused element.
    second->KillFocus();
    s.KeyDown((MNU_CWidget::TKey)2);
    EXPECT_EQ(P1.m_pFocusedElement, second);

    // No focused element: keys are dropped.
    P1.m_pFocusedElement = nullptr;
    Log.clear();
    s.KeyDown(MNU_CWidget::KEY_Down);
    EXPECT_EQ(P1.m_pFocusedElement, nullptr);
    EXPECT_EQ(Take(), std::vector<std::string>{});
}
