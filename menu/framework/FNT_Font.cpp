#include "menu/framework/FNT_Font.h"

INT FNT_CPixmapFont::GetCharLength(char c) const
{
    const SBYTE s = (SBYTE)c;
    return s < FirstChar ? 0 : m_axGlyphs[s - FirstChar].m_nAdvance;
}

INT FNT_CPixmapFont::GetStringLength(const char* text) const
{
    INT sum = 0;
    for (; (SBYTE)*text >= FirstChar; text++)
        sum += m_axGlyphs[(SBYTE)*text - FirstChar].m_nAdvance;
    return sum;
}
