// Buttons, check boxes and radio buttons: poses per state, clicks, radio
// groups, shared templates and labels.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PackageFixture.h"
#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"

using namespace menutest;

namespace
{
// A template whose element "pose" sits at LEFT = the frame, one keyframe
// every 10 frames up to 70.
template <class TTemplate>
void Poses(TTemplate& t)
{
    t.SetName("tpl");
    std::vector<MNU_CKeyframe*> keys;
    // LEFT equals the frame, so a logged "draw pose 30,0" tells which frame was drawn. Eight keys
    // at 0 to 70 leave room for four unchecked poses and four checked ones.
    for (INT f = 0; f <= 70; f += 10)
        keys.push_back(RectKey(f, (SWORD)f));
    AddElement(t, "pose", keys);
    t.SetTime(0.0f, false);
}

// Puts one instance of a shared template on a page. The element holds the instance and the
// instance only links to the template, so several buttons can point at the same one. The single
// keyframe gives the element a position state.
template <class TElement, class TInstance>
TElement* AddButton(MNU_CArea& page, const char* name, MNU_CArea& tpl)
{
    TInstance* inst = new TInstance;
    inst->m_xLink.m_pArea = &tpl;
    TElement* e = new TElement(inst);
    e->SetName(name);
    e->InsertKeyframe(new MNU_CKeyframe(new MNU_CPosState));
    page.m_lstElements.push_back(e);
    return e;
}

// Log is shared by the event handlers and the drawing helpers, so it is emptied before each test.
// The tests compare it whole, and an entry left over would fail them.
class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { Log.clear(); }
};
} // namespace

TEST_F(ButtonTest, CheckBoxShowsTheFrameOfItsState)
{
    MNU_CCheckBox tpl;
    Poses(tpl);
    MNU_CPage page;
    MNU_CCheckable* box = AddButton<MNU_CCheckable, MNU_CCheckBoxInstance>(page, "box", tpl);
    EventLog h("h");
    // Pushed before the default element is selected, so that the focus event is logged as well.
    box->PushEventHandler(&h);
    MNU_CUtil::SelectDefaultElement(&page);
    // The frame is ten times the state index: selected is state 3, hence 30.
    EXPECT_EQ(tpl.GetCurrentFrame(), 30);
    box->Click();
    // A checked box adds 40 to the frame of its state: 40 + 30 = 70.
    EXPECT_EQ(tpl.GetCurrentFrame(), 70);
    EXPECT_TRUE(box->m_bChecked);
    EXPECT_EQ(Log, (std::vector<std::string>{"h setfocus box", "h click box"}));

    // Disabled: clicks are ignored, SetChecked still works.
    box->Enable(false);
    box->Click();
    EXPECT_TRUE(box->m_bChecked);
    box->SetChecked(false);
    EXPECT_EQ(tpl.GetCurrentFrame(), 30); // disabled but selected

    // A checked box on a four-state button template shows the unchecked pose.
    MNU_CButton plain;
    Poses(plain);
    MNU_CCheckable* odd = AddButton<MNU_CCheckable, MNU_CCheckBoxInstance>(page, "odd", plain);
    // The template type decides whether the checked poses are used. On this plain button template
    // the checked box shows 0 and, once focused, 30, not 40 and 70.
    odd->SetChecked(true);
    EXPECT_EQ(plain.GetCurrentFrame(), 0);
    odd->SetFocus();
    EXPECT_EQ(plain.GetCurrentFrame(), 30);
}

TEST_F(ButtonTest, RadioButtonsUncheckTheirGroup)
{
    MNU_CCheckBox tpl;
    Poses(tpl);
    MNU_CPage page;
    MNU_CRadioable* r[3];
    for (int i = 0; i < 3; i++)
        r[i] = AddButton<MNU_CRadioable, MNU_CRadioButtonInstance>(page, ("r" + std::to_string(i)).c_str(), tpl);
    MNU_CFocusable* plain = AddButton<MNU_CFocusable, MNU_CButtonInstance>(page, "plain", tpl);
    for (int i = 0; i < 2; i++)
    {
        // The group is found by walking neighbour links, so the three buttons are chained r0, r1,
        // r2 in both directions.
        r[i]->m_apNeighbors[MNU_CFocusable::DOWN] = r[i + 1];
        r[i + 1]->m_apNeighbors[MNU_CFocusable::UP] = r[i];
    }
    // A plain button at the end of the chain shares the links but is no radio button, and the walk
    // has to cope with it.
    r[0]->m_apNeighbors[MNU_CFocusable::UP] = plain;
    // The flags are written directly, which lets two members start out checked together.
    r[0]->m_bChecked = 1;
    r[1]->m_bChecked = 1;
    EventLog h("h");
    r[2]->PushEventHandler(&h);
    // Must reach beyond the direct neighbour: r1 is one step up from r2, and r0 is two.
    r[2]->Click();
    EXPECT_EQ((std::vector<int>{r[0]->m_bChecked, r[1]->m_bChecked, r[2]->m_bChecked}), (std::vector<int>{0, 0, 1}));
    // Clicking the radio button that is already checked neither unchecks it nor reports a second
    // click, so the log still holds one entry.
    r[2]->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"h click r2"});
    EXPECT_TRUE(r[2]->m_bChecked);

    // A radio button whose only neighbour is a plain button unchecks nothing.
    MNU_CRadioable* lone = AddButton<MNU_CRadioable, MNU_CRadioButtonInstance>(page, "lone", tpl);
    lone->m_apNeighbors[MNU_CFocusable::LEFT] = plain;
    lone->SetChecked(true);
    // Both stay checked because no link leads from lone to the group of r2.
    EXPECT_TRUE(r[2]->m_bChecked && lone->m_bChecked);
}

TEST_F(ButtonTest, InstancesOfOneTemplateDrawTheirOwnPoseAndLabels)
{
    MNU_CButton tpl;
    Poses(tpl);
    RecordingFont font;
    for (const char* name : {"T", "U"})
    {
        MNU_CText* text = new MNU_CText;
        text->m_pFont = &font;
        MNU_CElement* e = new MNU_CElement(text);
        e->SetName(name);
        MNU_CTextState* s = new MNU_CTextState;
        s->m_xRect = {0, 100, 0, 10};
        e->InsertKeyframe(new MNU_CKeyframe(s));
        tpl.m_lstElements.push_back(e);
    }
    // Run again because the two text elements joined the template after Poses had set its time.
    tpl.SetTime(0.0f, false);
    MNU_CPage page;
    MNU_CFocusable* a = AddButton<MNU_CFocusable, MNU_CButtonInstance>(page, "a", tpl);
    MNU_CFocusable* b = AddButton<MNU_CFocusable, MNU_CButtonInstance>(page, "b", tpl);
    MNU_CButtonInstance* bi = static_cast<MNU_CButtonInstance*>(b->m_pWidget);
    bi->m_strDefaultLabel = "dflt";
    // Only T gets a label of its own on b. U falls back to the default label, while a has neither
    // and keeps the template's text.
    bi->SetLabel("T", "own");
    a->SetFocus();
    b->Enable(false);
    page.SetTime(0.0f, false);
    page.Draw();
    // Focused a draws frame 30 and disabled b frame 20 from one template, so each instance has to
    // pose the template for its own draw. A pose set once for both would show the same frame
    // twice.
    EXPECT_EQ(Log, (std::vector<std::string>{"draw pose 30,0", "draw pose 20,0"}));
    EXPECT_EQ(font.Draws, (std::vector<std::string>{"New text@0,470", "New text@0,470", "own@0,470", "dflt@0,470"}));
    // The label and the state count are static, so drawing has to put them back. A label left
    // behind could carry over into whatever is drawn next.
    EXPECT_EQ(MNU_CDisplayStack::m_strLabel, nullptr);
    EXPECT_EQ(MNU_CDisplayStack::m_nStates, 0);
}

TEST_F(ButtonTest, StandardKeysAndKeyHandlingOff)
{
    MNU_CButton tpl;
    Poses(tpl);
    MNU_CPage page;
    MNU_CFocusable* a = AddButton<MNU_CFocusable, MNU_CButtonInstance>(page, "a", tpl);
    MNU_CFocusable* b = AddButton<MNU_CFocusable, MNU_CButtonInstance>(page, "b", tpl);
    a->m_apNeighbors[MNU_CFocusable::RIGHT] = b;
    EventLog h("h");
    // The handler sits on the page, yet the entries name the focused button, which shows that the
    // page passes on its element's events.
    page.PushEventHandler(&h);
    MNU_CUtil::SelectDefaultElement(&page);
    // Drops the focus event of the default selection, leaving only what the keys cause.
    Log.clear();
    page.KeyDown(MNU_CWidget::KEY_Confirm);
    page.KeyDown(MNU_CWidget::KEY_Back2);
    page.KeyDown(MNU_CWidget::KEY_Right);
    EXPECT_EQ(page.m_pFocusedElement, b);
    // With key handling off, b still reports key down and key up, but Confirm no longer turns into
    // a click.
    static_cast<MNU_CButtonInstance*>(b->m_pWidget)->m_bKeyHandling = 0;
    page.KeyDown(MNU_CWidget::KEY_Confirm);
    page.KeyUp(MNU_CWidget::KEY_Confirm);
    // The raw key comes first, then its meaning: 0 clicks, 9 escapes, and 7 moves the focus, with
    // a losing it before b gains it.
    EXPECT_EQ(Log, (std::vector<std::string>{"h keydown 0 a", "h click a", "h keydown 9 a", "h escape a",
                                             "h keydown 7 a", "h killfocus a", "h setfocus b", "h keydown 0 b",
                                             "h keyup 0 b"}));
}
