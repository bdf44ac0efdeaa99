// Text layout: lines, wrapping, the ellipsis, alignment, clipping with its
// two results, shadows and labels; then the text scroller on top of it.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PackageFixture.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_TextScroller.h"

using namespace menutest;

namespace
{
// A text at LEFT 0, TOP 100, with a 10-unit font of size 10 (scale 1).
struct TextSet
{
    // Layout tests draw a text through this set and compare the "text@x,y" entries that the font
    // logged. Font stands before Text, which keeps a pointer to it, so it is built first and
    // destroyed last; State refers into Text and has to follow it.
    RecordingFont Font;
    MNU_CText Text;
    MNU_CTextState& State = *static_cast<MNU_CTextState*>(Text.m_pState);
    TextSet(const char* text, SWORD width, SWORD height = 100, BYTE flags = 0)
    {
        Text.m_pFont = &Font;
        Text.m_strText = text;
        Text.m_nFlags = flags;
        // The order is LEFT, RIGHT, TOP, BOTTOM. The rectangle's y grows downward while drawn y
        // grows upward: with TOP 100 the first 10-unit line is drawn at 370, the next at 360.
        State.m_xRect = {0, width, 100, (SWORD)(100 + height)};
    }
    std::vector<std::string> Draw()
    {
        // Some tests draw the same set twice, so entries of the earlier draw have to go.
        Font.Draws.clear();
        Text.Draw();
        return Font.Draws;
    }
};
} // namespace

TEST(TextTest, LinesWrappingAndEllipsis)
{
    TextSet two("ab\ncd", 100);
    EXPECT_EQ(two.Draw(), (std::vector<std::string>{"ab@0,370", "cd@0,360"}));
    TextSet third("\n\nx", 100);
    // Empty lines draw nothing but still take their height: 370 less two lines of 10 gives 350.
    EXPECT_EQ(third.Draw(), std::vector<std::string>{"x@0,350"});

    TextSet words("abcd efgh ijkl", 100, 100, MNU_CText::FLAG_Wrapping);
    // Ten characters fit in 100 units. The "i" would be the eleventh, so the break goes back to
    // the last space, which is not drawn.
    EXPECT_EQ(words.Draw(), (std::vector<std::string>{"abcd efgh@0,370", "ijkl@0,360"}));
    std::string s = "abcd efgh ijkl";
    // Wrap writes the breaks into the string it is given and returns the number of lines, so it
    // gets a copy here.
    EXPECT_EQ(words.Text.Wrap(s), 2);
    const struct
    {
        const char* in;
        SWORD width;
        const char* out;
        INT lines;
    } wraps[] = {
        {"abcdefgh", 35, "abc\ndef\ngh", 3},  // no space: before the first that does not fit
        {"ab", 5, "a\nb", 2},                 // wider than the line: alone on it
        {"ab cd", 30, "ab\ncd", 2},           // the space that does not fit becomes the break
        {"a\nbcd", 20, "a\nbc\nd", 3},
        {"", 20, "", 1},
    };
    for (const auto& w : wraps)
    {
        // Wrap is called directly, so the set needs no wrapping flag. In the "a\nbcd" case "bc"
        // takes exactly the 20 units there are and stays together: equal width fits.
        TextSet t(w.in, w.width);
        std::string text = w.in;
        EXPECT_EQ(t.Text.Wrap(text), w.lines) << w.in;
        EXPECT_EQ(text, w.out) << w.in;
    }

    TextSet abc("ABC\nDEF", 55, 100, MNU_CText::FLAG_Ellipsis | MNU_CText::FLAG_Wrapping);
    // The first line alone would fit at 30 units, but more text follows, so it gets the dots.
    // "ABC..." would need 60 of the 55 units, "AB..." needs 50.
    EXPECT_EQ(abc.Draw(), std::vector<std::string>{"AB...@0,370"});
    TextSet fits("AB", 55, 100, MNU_CText::FLAG_Ellipsis);
    EXPECT_EQ(fits.Draw(), std::vector<std::string>{"AB@0,370"});
}

TEST(TextTest, AlignmentShadowLabelAndScale)
{
    TextSet centre("abc", 31);
    centre.Text.m_nAlignment = MNU_CText::CENTER;
    EXPECT_EQ(centre.Draw(), std::vector<std::string>{"abc@0,370"}); // the half unit is dropped
    centre.Text.m_nAlignment = MNU_CText::RIGHT;
    // The right edge leaves 31 - 30 = 1 unit on the left.
    EXPECT_EQ(centre.Draw(), std::vector<std::string>{"abc@1,370"});

    TextSet shadow("a\nb", 100);
    shadow.State.m_nShadowOffsetX = 2;
    shadow.State.m_nShadowOffsetY = 2;
    shadow.State.m_nShadowColor = 7;
    // Each line's shadow is drawn right before the line itself, so the text covers it. The offset
    // is added to the drawn position: 370 + 2 = 372.
    EXPECT_EQ(shadow.Draw(), (std::vector<std::string>{"a@2,372 c7", "a@0,370", "b@2,362 c7", "b@0,360"}));

    TextSet label("own", 100);
    MNU_CDisplayStack::m_strLabel = "label";
    EXPECT_EQ(label.Draw(), std::vector<std::string>{"label@0,370"});
    // The label is static and replaces the string of texts being drawn, so leaving it set would
    // change later draws in this and other tests.
    MNU_CDisplayStack::m_strLabel = nullptr;
    EXPECT_EQ(label.Text.m_strText, "own");

    // Height 20 on a size-10 font draws at scale 2; size 0 at scale 1.
    TextSet big("a", 100);
    big.State.m_fHeight = 20.0f;
    // The line is now 20 units high, which puts it at 360 instead of 370.
    EXPECT_EQ(big.Draw(), std::vector<std::string>{"a@0,360 s2.000000"});
    big.Font.m_nSize = 0;
    // The height of 20 still decides the position; only the scale falls back to 1, as there is no
    // font size to divide by.
    EXPECT_EQ(big.Draw(), std::vector<std::string>{"a@0,360"});
    big.Text.m_pFont = nullptr;
    EXPECT_EQ(big.Draw(), std::vector<std::string>{});
}

TEST(TextTest, ClippingAndItsResults)
{
    TextSet five("1\n2\n3\n4\n5", 100, 21, MNU_CText::FLAG_Clipping);
    EXPECT_EQ(five.Draw(), (std::vector<std::string>{"1@0,370", "2@0,360"}));
    EXPECT_FALSE(five.Text.m_nFlags & MNU_CText::FLAG_LastLineReached);
    EXPECT_TRUE(five.Text.m_nFlags & MNU_CText::FLAG_Overflow);
    TextSet edge("1\n2\n3", 100, 20, MNU_CText::FLAG_Clipping);
    EXPECT_EQ(edge.Draw(), std::vector<std::string>{"1@0,370"}); // line 2 on the bottom edge
    TextSet one("1", 100, 21, MNU_CText::FLAG_Clipping);
    one.Draw();
    EXPECT_TRUE(one.Text.m_nFlags & MNU_CText::FLAG_LastLineReached);
    EXPECT_FALSE(one.Text.m_nFlags & MNU_CText::FLAG_Overflow);
}

TEST(TextTest, ScrollerStepsAtItsInterval)
{
    MNU_CElement element(new MNU_CText);
    MNU_CText* text = static_cast<MNU_CText*>(element.m_pWidget);
    // One step of 10 units for every 100 ms that a direction is held.
    MNU_CTextScroller scroller(&element, 100, 10);
    MNU_CTextScrollerEventHandler keys(scroller, (MNU_CWidget::TKey)2, (MNU_CWidget::TKey)3);
    MNU_CTextScrollerPageHandler ticks(scroller);
    MNU_CTextScrollerDrawHandler draws(scroller);
    MNU_CPage page;
    MNU_CFocusable f(new RecordingWidget("f"));

    EXPECT_FALSE(keys.OnKeyDown(f, MNU_CWidget::KEY_Down)); // not its keys
    EXPECT_TRUE(keys.OnKeyDown(f, (MNU_CWidget::TKey)3));
    std::vector<INT> offsets;
    for (int i = 0; i < 5; i++)
    {
        EXPECT_FALSE(ticks.OnTick(page, 0.03f));
        // Offset and elapsed time are packed into one number: 10030 means offset 10 and 30 ms
        // elapsed. The fourth tick reaches 120 ms, steps once and sets the elapsed time to 0, so
        // the 20 ms left over are dropped.
        offsets.push_back(scroller.m_nOffset * 1000 + scroller.m_nElapsed);
    }
    EXPECT_EQ(offsets, (std::vector<INT>{30, 60, 90, 10000, 10030}));
    draws.OnPreDraw(element);
    // The offset reaches the text's state through the draw handler, just before the element is
    // drawn.
    EXPECT_EQ(static_cast<MNU_CTextState*>(text->m_pState)->m_nScrollOffset, 10);

    // Down on a text that fits its rectangle does not move it.
    text->m_nFlags = MNU_CText::FLAG_LastLineReached;
    ticks.OnTick(page, 0.2f);
    EXPECT_EQ(scroller.m_nOffset, 10);
    text->m_nFlags = MNU_CText::FLAG_LastLineReached | MNU_CText::FLAG_Overflow;
    ticks.OnTick(page, 0.2f);
    // The tick spans two intervals but moves a single step, from 10 to 20.
    EXPECT_EQ(scroller.m_nOffset, 20);

    // Up: never below 0; releasing a key stops.
    scroller.m_nOffset = 5;
    keys.OnKeyDown(f, (MNU_CWidget::TKey)2);
    ticks.OnTick(page, 0.1f);
    // A full step from 5 would give -5, which is held at 0.
    EXPECT_EQ(scroller.m_nOffset, 0);
    ticks.OnTick(page, 0.1f);
    EXPECT_EQ(scroller.m_nOffset, 0);
    EXPECT_FALSE(keys.OnKeyUp(f, MNU_CWidget::KEY_Up));
    // Key 2 was pressed last, yet releasing key 3 stops the movement too: either of the two keys
    // ends it.
    EXPECT_TRUE(keys.OnKeyUp(f, (MNU_CWidget::TKey)3));
    EXPECT_EQ(scroller.m_nDirection, MNU_CTextScroller::DIR_None);
    scroller.m_nOffset = 7;
    scroller.Reset();
    EXPECT_EQ(scroller.m_nOffset, 0);
}
