// Areas as timelines: keyframe selection, blending and holding, actions,
// ticking, frames, area instances and the display stack.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/framework/MNU_AreaInstance.h"

using namespace menutest;

namespace
{
// The tests build areas from a few keyframed elements, move their time with SetTime or Tick, and
// check which keyframe is current, what the blend gives and what was logged. SetTime with false
// places an area without running actions; with true, or through Tick on a playing area, the
// actions of a newly reached keyframe run. Frames last 100 ms unless a test changes that, so frame
// 10 lies at 1.0 s. The log and the display stack are shared between tests, so both are emptied
// first, and TearDown checks that each draw popped what it pushed.
class TimelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log.clear();
        MNU_CDisplayStack::m_nStates = 0;
    }
    void TearDown() override { EXPECT_EQ(MNU_CDisplayStack::m_nStates, 0); }
};

MNU_CAction* Goto(MNU_CArea& area, INT frame)
{
    MNU_CActionGotoFrame* a = new MNU_CActionGotoFrame;
    // The target is set as a pointer here; an action whose link has no area does nothing when it
    // runs.
    a->m_xLink.m_pArea = &area;
    a->m_nFrameIndex = frame;
    return a;
}

// An action that logs when it runs.
class LogAction : public MNU_CActionContinue
{
public:
    std::string Name;
    explicit LogAction(std::string name) : Name(std::move(name)) {}
    void Execute() override { Log.push_back("action " + Name); }
};
} // namespace

TEST_F(TimelineTest, KeyframesSelectHoldAndBlend)
{
    MNU_CArea area;
    MNU_CElement* none = AddElement(area, "none");
    // Two keyframes on frame 10: the later inserted is current from then on.
    MNU_CElement* e = AddElement(area, "e", {RectKey(0, 0), RectKey(10, 100, 0, MNU_CInterpolator::Linear), RectKey(10, 7), RectKey(20, 50)});
    MNU_CElement* held = AddElement(area, "held", {RectKey(0, 3), RectKey(10, 90)});
    // An element without keyframes has no state applied to it, so its position is compared with
    // what it was at the start.
    const SWORD before = Left(none);

    area.SetTime(0.5f, false);
    // -1 stands for no keyframe reached yet.
    EXPECT_EQ(none->m_nCurrentKeyframe, -1);
    EXPECT_EQ(e->m_nCurrentKeyframe, 0);
    // The curve comes from the keyframe being approached: the one at frame 10 is Linear, while the
    // start keyframe has the default None.
    EXPECT_EQ(Left(e), 50);  // linear half way from 0 to 100
    EXPECT_EQ(Left(held), 3); // curve None holds the start state ...
    area.SetTime(1.0f, false); // ... until the end keyframe's time, equal counts
    EXPECT_EQ(Left(held), 90);
    // The blend was heading for 100, the first of the two keyframes on frame 10. At 1.0 s the
    // second one, index 2, takes over and the position jumps to 7.
    EXPECT_EQ(e->m_nCurrentKeyframe, 2);
    EXPECT_EQ(Left(e), 7);
    area.SetTime(99.0f, false); // past the end the last state holds
    EXPECT_EQ(Left(e), 50);
    EXPECT_EQ(Left(none), before);

    area.Draw();
    // "none" has no current keyframe and is not drawn.
    EXPECT_EQ(Log, (std::vector<std::string>{"draw e 50,0", "draw held 90,0"}));
}

TEST_F(TimelineTest, KeyframeTimesAndCurrentFrame)
{
    MNU_CArea area;
    area.m_nFrameDuration = 40;
    MNU_CElement* e = AddElement(area, "e", {RectKey(10, 1)});
    // Frame 10 at 40 ms a frame starts at 400 ms, so 0.39 s is still before it.
    area.SetTime(0.39f, false);
    EXPECT_EQ(e->m_nCurrentKeyframe, -1);
    area.SetTime(0.4f, false);
    EXPECT_EQ(e->m_nCurrentKeyframe, 0);

    // Frame times past 32-bit products.
    MNU_CArea big;
    // 30000000 frames of 100 ms are 3000000000 ms, more than a signed 32-bit number holds. Both
    // times below are exact as floats.
    MNU_CElement* b = AddElement(big, "b", {RectKey(30000000, 1)});
    big.SetTime(2999999.0f, false);
    EXPECT_EQ(b->m_nCurrentKeyframe, -1);
    big.SetTime(3000000.0f, false);
    EXPECT_EQ(b->m_nCurrentKeyframe, 0);

    const struct
    {
        FLOAT time;
        // Rounded to the nearest frame: 0.25 s is 2.5 frames and gives 3, 0.125 s is 1.25 and
        // gives 1. Negative times give 0, and 1e9 s, which is 1e10 frames, is held at the largest
        // 32-bit value.
        INT frame;
    } cases[] = {{0.25f, 3}, {0.125f, 1}, {0.0f, 0}, {-3.0f, 0}, {0.3f, 3}, {1e7f, 100000000}, {1e9f, 2147483647}};
    for (const auto& c : cases)
    {
        MNU_CArea a;
        a.m_fTime = c.time;
        EXPECT_EQ(a.GetCurrentFrame(), c.frame) << c.time;
    }
}

TEST_F(TimelineTest, TickAdvancesOnlyPlayingAreas)
{
    MNU_CArea area;
    MNU_CElement* e = AddElement(area, "e", {RectKey(0, 0), RectKey(10, 10, 0, MNU_CInterpolator::Linear)});
    area.SetTime(0.0f, false);
    area.Tick(0.5f);
    EXPECT_EQ(area.m_fTime, 0.0f);
    EXPECT_EQ(Left(e), 0);
    area.m_bPlaying = 1;
    area.Tick(0.5f);
    EXPECT_EQ(Left(e), 5);
    area.Tick(5.0f);
    area.Tick(5.0f);
    // Time runs on past the last keyframe, 0.5 + 5 + 5, while the element keeps that keyframe's
    // state.
    EXPECT_EQ(area.m_fTime, 10.5f);
    EXPECT_EQ(Left(e), 10);
}

TEST_F(TimelineTest, ActionsRunWhereTheTimeLands)
{
    MNU_CArea area;
    MNU_CKeyframe* k0 = RectKey(0, 0);
    k0->m_lstActions.push_back(new LogAction("k0"));
    MNU_CKeyframe* k1 = RectKey(5, 0);
    k1->m_lstActions.push_back(new LogAction("k1"));
    MNU_CKeyframe* k2 = RectKey(10, 0);
    k2->m_lstActions.push_back(new LogAction("k2"));
    MNU_CActionStop* stop = new MNU_CActionStop;
    stop->m_xLink.m_pArea = &area;
    k2->m_lstActions.push_back(stop);
    k2->m_lstActions.push_back(new MNU_CActionGotoFrame); // unresolved: nothing
    AddElement(area, "e", {k0, k1, k2});

    area.SetTime(0.0f, false); // no actions
    area.m_bPlaying = 1;
    area.Tick(0.2f);  // same keyframe: none again
    // The time lands on 1.2 s. Only the keyframe found there counts, so "k1" is skipped; k2's
    // actions run in list order, and the one after the stop is still reached.
    area.Tick(1.0f);  // jumps over frame 5 to frame 10
    EXPECT_FALSE(area.m_bPlaying);
    area.SetTime(0.0f, true); // going back runs frame 0's again
    EXPECT_EQ(Log, (std::vector<std::string>{"action k2", "action k0"}));
}

TEST_F(TimelineTest, GotoFrameOnTheLastKeyframeLoops)
{
    MNU_CArea area;
    MNU_CKeyframe* k0 = RectKey(0, 0);
    k0->m_lstActions.push_back(new LogAction("start"));
    MNU_CKeyframe* k1 = RectKey(10, 100, 0, MNU_CInterpolator::Linear);
    k1->m_lstActions.push_back(Goto(area, 0));
    MNU_CElement* e = AddElement(area, "e", {k0, k1});
    // Placed without actions, so both "start" entries expected at the end come from jumps back to
    // frame 0.
    area.SetTime(0.0f, false);
    area.m_bPlaying = 1;
    area.Tick(0.5f);
    EXPECT_EQ(Left(e), 50);
    area.Tick(0.5f); // reaches frame 10: back to frame 0
    EXPECT_EQ(area.m_fTime, 0.0f);
    // The jump happens inside the tick, so the 100 of frame 10 is replaced before anything could
    // draw it.
    EXPECT_EQ(Left(e), 0);
    // The area is still playing after the jump, so another full second reaches frame 10 and loops
    // again.
    area.Tick(1.0f);
    EXPECT_EQ(Log, (std::vector<std::string>{"action start", "action start"}));
}

TEST_F(TimelineTest, BouncingGotoFramesEnd)
{
    // Frame 0 jumps to frame 10 and frame 10 back to 0.
    MNU_CArea area;
    MNU_CKeyframe* k0 = RectKey(0, 0);
    k0->m_lstActions.push_back(Goto(area, 10));
    MNU_CKeyframe* k1 = RectKey(10, 1);
    k1->m_lstActions.push_back(Goto(area, 0));
    AddElement(area, "e", {k0, k1});
    area.SetTime(0.0f, true);
    // Each jump sets the time from inside another SetTime. The depth has to be back at 0 once the
    // outer call returns, however the chain was cut short.
    EXPECT_EQ(area.m_nSetTimeDepth, 0);
    area.m_bPlaying = 1;
    area.Tick(2.0f);
    area.Draw();
    // One draw of the element. Which of the two frames the jumps end on is left open.
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(TimelineTest, DrawHandlersWrapTheWidget)
{
    MNU_CArea area;
    MNU_CElement* e = AddElement(area, "e", {RectKey(0, 0)});
    DrawLog a("a"), b("b", true), off("off", true);
    off.m_bEnabled = 0;
    e->PushDrawHandler(&a);
    e->PushDrawHandler(&b);
    e->PushDrawHandler(&off);
    area.SetTime(0.0f, false);
    area.Draw();
    // The handler pushed last comes first: "off" is disabled and passed over, "b" is heard before
    // and after the widget, and "a" below it is not heard.
    EXPECT_EQ(Log, (std::vector<std::string>{"b pre", "draw e 0,0", "b post"}));
    Log.clear();
    area.SetVisible(false, false);
    area.Draw();
    // The area is shown again, so the last draw stays empty because of the element's own flag
    // alone.
    area.SetVisible(true, true);
    e->m_bVisible = 0;
    area.Draw();
    EXPECT_TRUE(Log.empty());
}

TEST_F(TimelineTest, InstancesDrawAtTheirOwnPointOnly)
{
    MNU_CArea inner, middle, page;
    AddElement(inner, "leaf", {RectKey(0, 1, 2)});
    auto addInstance = [](MNU_CArea& in, MNU_CArea& shown, SWORD x, SWORD y) {
        MNU_CAreaInstance* inst = new MNU_CAreaInstance(false);
        inst->m_xLink.m_pArea = &shown;
        MNU_CPosState* s = new MNU_CPosState;
        s->m_xPoint = {x, y};
        MNU_CKeyframe* k = new MNU_CKeyframe(s);
        MNU_CElement* e = new MNU_CElement(inst);
        e->InsertKeyframe(k);
        in.m_lstElements.push_back(e);
        // Returned so that a caller can change the link afterwards.
        return inst;
    };
    addInstance(middle, inner, 100, 200);
    addInstance(page, middle, 10, 20);
    addInstance(page, inner, 0, 0)->m_xLink.m_pArea = nullptr; // unresolved: nothing
    // Each area keeps its own time. An area left out here would have no current keyframes, and its
    // elements would not be drawn.
    for (MNU_CArea* a : {&inner, &middle, &page})
        a->SetTime(0.0f, false);
    page.Draw();
    // The leaf at (1, 2) moves by the innermost instance's (100, 200) only; the outer (10, 20) is
    // not added.
    EXPECT_EQ(Log, std::vector<std::string>{"draw leaf 101,202"});

    // Box of the instance: the area's box (with the origin) at its point.
    MNU_CRect r;
    page.m_lstElements[0]->m_pWidget->GetBoundingBox(&r);
    // Unlike drawing, boxes add up through the levels. The leaf is 20 x 10 at (1, 2), so inner
    // reaches 21 x 12; at (100, 200) that makes middle reach 121 x 212; at (10, 20) the far corner
    // is (131, 232).
    EXPECT_EQ((std::vector<int>{r.LEFT, r.RIGHT, r.TOP, r.BOTTOM}), (std::vector<int>{10, 131, 20, 232}));
}

TEST_F(TimelineTest, SelfShowingAndDeepInstancesEnd)
{
    // An area that shows itself, synchronized: drawing, ticking and
    // measuring each enter it once more and stop.
    MNU_CArea self;
    AddElement(self, "leaf", {RectKey(0, 0)});
    MNU_CAreaInstance* inst = new MNU_CAreaInstance(false);
    inst->m_xLink.m_pArea = &self;
    inst->m_bSynchronized = 1;
    MNU_CElement* e = new MNU_CElement(inst);
    e->InsertKeyframe(new MNU_CKeyframe(new MNU_CPosState));
    self.m_lstElements.push_back(e);
    self.SetTime(0.0f, true);
    self.m_bPlaying = 1;
    self.Tick(0.1f);
    self.Draw();
    MNU_CRect r;
    inst->GetBoundingBox(&r);
    // The leaf is drawn twice: by the outer pass and by the single further entry through the
    // instance.
    EXPECT_EQ(Log.size(), 2u);
    // The count of walks under way has to return to 0, or later passes would take the area for one
    // already entered.
    EXPECT_EQ(self.m_nWalks, 0);

    // Twelve areas, each showing the next at (1, 0) more: the innermost
    // stored point (the tenth) applies past the stack's depth.
    Log.clear();
    // Sized once and never grown, because the links keep pointers to its elements.
    std::vector<MNU_CArea> chain(12);
    AddElement(chain[11], "deep", {RectKey(0, 0)});
    for (int i = 0; i < 11; i++)
    {
        MNU_CAreaInstance* link = new MNU_CAreaInstance(false);
        link->m_xLink.m_pArea = &chain[i + 1];
        static_cast<MNU_CPosState*>(link->m_pState)->m_xPoint.x = (SWORD)(i + 1);
        MNU_CPosState* s = new MNU_CPosState;
        s->m_xPoint.x = (SWORD)(i + 1);
        MNU_CElement* el = new MNU_CElement(link);
        el->InsertKeyframe(new MNU_CKeyframe(s));
        chain[i].m_lstElements.push_back(el);
    }
    for (MNU_CArea& a : chain)
        a.SetTime(0.0f, false);
    chain[0].Draw();
    // Eleven instances push the points 1 to 11, but the last finds the stack full, so 10 is used.
    // The matching pops still bring the count to 0 for TearDown.
    EXPECT_EQ(Log, std::vector<std::string>{"draw deep 10,0"});
}

TEST_F(TimelineTest, DisplayStackBounds)
{
    MNU_CPosState p;
    p.m_xPoint = {5, 6};
    MNU_CDisplayStack::Pop(); // empty: nothing
    EXPECT_EQ(MNU_CDisplayStack::m_nStates, 0);
    MNU_CDisplayStack::Push(&p);
    // A position state does not move; a rectangle does.
    MNU_CPosState pos, posOut;
    MNU_CDisplayStack::GetOffsetState(&posOut, &pos);
    EXPECT_EQ(posOut.m_xPoint.x, 0);
    MNU_CRectState rect, rectOut;
    MNU_CDisplayStack::GetOffsetState(&rectOut, &rect);
    EXPECT_EQ((std::vector<int>{rectOut.m_xRect.LEFT, rectOut.m_xRect.RIGHT, rectOut.m_xRect.TOP, rectOut.m_xRect.BOTTOM}),
              (std::vector<int>{5, 25, 26, 6}));
    // TearDown expects an empty stack, so the state pushed by hand has to come off.
    MNU_CDisplayStack::Pop();
}
