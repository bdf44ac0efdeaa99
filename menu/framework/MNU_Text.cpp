/*
 * Lays out and draws a text line by line inside its rectangle. Draw takes the text or the label
 * set on the display stack, shortens or wraps it if the flags ask for that, then places each line
 * by alignment, line number and scroll offset. Wrap only puts newlines into the string, so wrapped
 * and hand-broken texts share one drawing loop. Draw also leaves two result flags in m_nFlags,
 * which tell whether the last line was drawn and whether the text runs too low.
 */
#include "menu/framework/MNU_Text.h"

#include "core/XnAnsi.h"
#include "core/XnArchiveFields.h"
#include "menu/framework/FNT_Font.h"
#include "menu/framework/MNU_DisplayStack.h"

#include <cstring>
#include <string_view>

// A height of 12 with a font of size 24 gives 0.5. Reads m_pFont unchecked, so callers test it
// first.
FLOAT MNU_CText::Scale(FLOAT height) const
{
    if (!m_pFont->IsScalable() || m_pFont->m_nSize == 0)
        return 1.0f;
    return height / (FLOAT)m_pFont->m_nSize;
}

// With room for five equal characters, "abc defg" becomes "abc\ndefg" and "abcdefg" becomes
// "abcde\nfg". Without a font the string is untouched and the count is 0.
INT MNU_CText::Wrap(std::string& s) const
{
    if (!m_pFont)
        return 0;
    const MNU_CTextState* own = static_cast<const MNU_CTextState*>(m_pState);
    const INT width = own->m_xRect.RIGHT - own->m_xRect.LEFT;
    const FLOAT scale = Scale(own->m_fHeight);
    INT lines = 1, sum = 0;
    size_t lineStart = 0, i = 0;
    ptrdiff_t lastSpace = -1;
    while (i < s.size())
    {
        if (s[i] == '\n')
        {
            lines++;
            sum = 0;
            lineStart = ++i;
            lastSpace = -1;
            continue;
        }
        // The sum stays in unscaled font units and is scaled only for the comparison, so no
        // rounding builds up.
        sum += m_pFont->GetCharLength(s[i]);
        if ((FLOAT)sum * scale <= (FLOAT)width)
        {
            if (s[i] == ' ')
                lastSpace = (ptrdiff_t)i;
            i++;
            continue;
        }
        // A space that no longer fits turns into the line break itself.
        if (s[i] == ' ')
        {
            s[i] = '\n';
            i++;
        }
        else if (lastSpace > (ptrdiff_t)lineStart)
        {
            // Breaks at the last space that fitted and goes back to the character after it, which
            // is then measured again on the new line.
            s[lastSpace] = '\n';
            i = (size_t)lastSpace + 1;
        }
        else if (i <= lineStart)
        {
            // A character wider than the line stays alone on it.
            i++;
            // The sum is kept, so the next character overflows as well and the break goes in
            // before it.
            continue;
        }
        else
        {
            s.insert(i, 1, '\n');
            i++;
        }
        // The index is already past the new newline, so the branch for existing newlines does not
        // count it twice.
        lines++;
        sum = 0;
        lineStart = i;
        lastSpace = -1;
    }
    return lines;
}

void MNU_CText::Draw()
{
    if (!m_pFont)
        return;
    const MNU_CTextState* own = static_cast<const MNU_CTextState*>(m_pState);
    MNU_CTextState st;
    // Drawing uses the offset copy, while wrapping and shortening measure with the widget's own
    // state.
    MNU_CDisplayStack::GetOffsetState(&st, own);
    const FLOAT scale = Scale(st.m_fHeight);
    // The text as it stands; a copy only where it is cut short or wrapped
    // (a text drawn every frame takes no heap call).
    std::string_view s = MNU_CDisplayStack::m_strLabel ? std::string_view(MNU_CDisplayStack::m_strLabel) : m_strText;
    std::string edited;

    INT lineCount;
    // Ellipsis takes precedence when wrapping is set too.
    if (m_nFlags & FLAG_Ellipsis)
    {
        const INT room = own->m_xRect.RIGHT - own->m_xRect.LEFT - m_pFont->GetStringLength("...");
        const FLOAT escale = Scale(own->m_fHeight);
        INT sum = 0;
        for (size_t i = 0; i < s.size() && s[i] != '\n'; i++)
        {
            sum += m_pFont->GetCharLength(s[i]);
            if ((FLOAT)sum * escale > (FLOAT)room)
            {
                edited.assign(s.substr(0, i)).append("...");
                s = edited;
                break;
            }
        }
        lineCount = 1;
    }
    else if (m_nFlags & FLAG_Wrapping)
    {
        edited.assign(s);
        lineCount = Wrap(edited);
        // The view is taken after Wrap, whose inserts can move the string's buffer.
        s = edited;
    }
    else
    {
        lineCount = 1;
        for (char c : s)
            lineCount += c == '\n';
    }

    const bool bold = m_nFlags & FLAG_Bold, italics = m_nFlags & FLAG_Italics, underlined = m_nFlags & FLAG_Underlined;
    // Turns the rectangle's downward coordinates into upward ones on a height of 480: a TOP of 100
    // becomes 380.
    const INT top = 480 - st.m_xRect.TOP;
    const INT bottom = 480 - st.m_xRect.BOTTOM;
    INT lineNo = 1, lastY = 0;
    size_t i = 0;
    for (;;)
    {
        // Empty lines are not drawn but still raise the line number, so they keep their space.
        while (i < s.size() && s[i] == '\n')
        {
            lineNo++;
            i++;
        }
        if (i >= s.size())
            break;
        const size_t start = i;
        while (i < s.size() && s[i] != '\n')
            i++;
        // The line with its end marked: on the stack where it fits.
        char shortLine[256];
        std::string longLine;
        const size_t length = i - start;
        const char* line = shortLine;
        if (length < sizeof(shortLine))
        {
            std::memcpy(shortLine, s.data() + start, length);
            shortLine[length] = 0;
        }
        else
            line = (longLine = s.substr(start, length)).c_str();
        const INT w = appTrunc(scale * (FLOAT)m_pFont->GetStringLength(line));
        INT x = st.m_xRect.LEFT;
        if (m_nAlignment == CENTER)
            x = st.m_xRect.LEFT + (st.m_xRect.RIGHT - st.m_xRect.LEFT - w) / 2;
        else if (m_nAlignment == RIGHT)
            x = st.m_xRect.RIGHT - w;
        const INT y = appTruncWord((FLOAT)st.m_nScrollOffset + (FLOAT)top - (FLOAT)lineNo * st.m_fHeight +
                                   (FLOAT)lineCount * (st.m_fOffsetY * st.m_fHeight));
        // Noted before clipping, so a line that is clipped away still counts for the overflow
        // test.
        lastY = y;
        if (m_nFlags & FLAG_Clipping)
        {
            if (y < bottom)
                break;
            // A line is skipped unless its full height fits below the top edge.
            if (y == bottom || (FLOAT)y > (FLOAT)top - st.m_fHeight)
                continue;
        }
        // The shadow goes first so that the text covers it.
        if (st.m_nShadowOffsetX || st.m_nShadowOffsetY)
            m_pFont->DrawString(line, x + st.m_nShadowOffsetX, y + st.m_nShadowOffsetY, scale, st.m_nShadowColor, bold,
                                italics, underlined, (int)length);
        m_pFont->DrawString(line, x, y, scale, st.m_nColor, bold, italics, underlined, (int)length);
        m_nFlags = lineNo == lineCount ? (BYTE)(m_nFlags | FLAG_LastLineReached) : (BYTE)(m_nFlags & ~FLAG_LastLineReached);
    }
    const bool overflow = (FLOAT)lastY < 480.0f - ((FLOAT)st.m_xRect.BOTTOM - scale * (FLOAT)m_pFont->m_nSize);
    m_nFlags = overflow ? (BYTE)(m_nFlags | FLAG_Overflow) : (BYTE)(m_nFlags & ~FLAG_Overflow);
}
