/*
 * Turns held keys into a scroll offset for a text element. The event handler sets the direction,
 * the page handler's tick changes the offset once per interval, and the draw handler writes it
 * into the text's state. The three share one MNU_CTextScroller. Scrolling down also depends on the
 * flags that the text's last Draw left, so drawing feeds back into the next step.
 */
#include "menu/framework/MNU_TextScroller.h"

#include "core/XnAnsi.h"
#include "menu/framework/MNU_Element.h"
#include "menu/framework/MNU_Text.h"

namespace
{
MNU_CText* TextOf(MNU_CElement* element)
{
    if (element && element->m_pWidget && element->m_pWidget->GetType() == MNU_CWidget::TEXT)
        return static_cast<MNU_CText*>(element->m_pWidget);
    return nullptr;
}
} // namespace

void MNU_CTextScroller::Reset()
{
    m_nElapsed = 0;
    m_nOffset = 0;
    m_nDirection = DIR_None;
}

bool MNU_CTextScrollerPageHandler::OnTick(MNU_CPage&, FLOAT dt)
{
    MNU_CTextScroller& s = m_xScroller;
    if (s.m_nDirection == MNU_CTextScroller::DIR_None)
        return false;
    // Whole milliseconds: a dt of 0.0166 adds 16, and the fraction is dropped.
    s.m_nElapsed = appTrunc((FLOAT)s.m_nElapsed + 1000.0f * dt);
    if (s.m_nElapsed < s.m_nInterval)
        return false;
    if (s.m_nDirection == MNU_CTextScroller::DIR_Down)
    {
        // A text whose last line is drawn inside its rectangle stays.
        const MNU_CText* text = TextOf(s.m_pElement);
        const bool fits = text && (text->m_nFlags & MNU_CText::FLAG_LastLineReached) &&
                          !(text->m_nFlags & MNU_CText::FLAG_Overflow);
        if (!fits)
            s.m_nOffset += s.m_nStep;
    }
    else if (s.m_nOffset > 0)
        s.m_nOffset = s.m_nOffset - s.m_nStep < 0 ? 0 : s.m_nOffset - s.m_nStep;
    // Starts again from zero, so time beyond the interval is not carried over and one tick makes
    // at most one step.
    s.m_nElapsed = 0;
    return false;
}

bool MNU_CTextScrollerEventHandler::OnKeyDown(MNU_CFocusable&, MNU_CWidget::TKey key)
{
    if (key == m_nUpKey)
        m_xScroller.m_nDirection = MNU_CTextScroller::DIR_Up;
    else if (key == m_nDownKey)
        m_xScroller.m_nDirection = MNU_CTextScroller::DIR_Down;
    else
        return false;
    return true;
}

bool MNU_CTextScrollerEventHandler::OnKeyUp(MNU_CFocusable&, MNU_CWidget::TKey key)
{
    // Releasing either key stops the scrolling, even if the other is still held.
    if (key != m_nUpKey && key != m_nDownKey)
        return false;
    m_xScroller.m_nDirection = MNU_CTextScroller::DIR_None;
    return true;
}

bool MNU_CTextScrollerDrawHandler::OnPreDraw(const MNU_CElement&)
{
    // If the element no longer holds a text, nothing is written.
    if (MNU_CText* text = TextOf(m_xScroller.m_pElement))
        static_cast<MNU_CTextState*>(text->m_pState)->m_nScrollOffset = m_xScroller.m_nOffset;
    return false;
}
