#include "menu/framework/FNT_Font.h"

#include <string>

#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"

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

bool FNT_CPixmapFont::Load(const char* directory, const char* name)
{
    SetName(name);
    const std::string path = std::string(directory ? directory : "") + (name ? name : "") + ".mft";
    FArchive* ar = GFileManager->CreateFileReader(path.c_str(), 0, GNull);
    if (!ar)
        return false;
    // The stored name replaces the requested one; it may lack its NUL.
    char stored[64];
    ar->Serialize(stored, sizeof stored);
    stored[sizeof stored - 1] = 0;
    SetName(stored);
    *ar << m_nSize;
    BYTE reserved[4];
    ar->Serialize(reserved, sizeof reserved);
    for (Glyph& g : m_axGlyphs)
    {
        BYTE b[6];
        ar->Serialize(b, sizeof b);
        g.m_nReserved = b[0];
        g.m_nWidth = b[1];
        g.m_nHeight = b[2];
        g.m_nXOffset = (SBYTE)b[3];
        g.m_nTop = (SBYTE)b[4];
        g.m_nAdvance = (SBYTE)b[5];
        *ar << g.m_fLeftU << g.m_fTopV << g.m_fRightU << g.m_fBottomV;
    }
    *ar << m_fUnderlineOffset << m_fUnderlineThickness << m_nTextureWidth << m_nTextureHeight;
    // The coverage must be in the file before its room is allocated.
    const SQWORD texels = (SQWORD)m_nTextureWidth * m_nTextureHeight;
    bool ok = !ar->GetError() && (SQWORD)ar->TotalSize() - ar->Tell() >= texels;
    if (ok)
    {
        delete[] m_pPixels;
        m_pPixels = new BYTE[(size_t)texels * 2];
        // The coverage is read into the upper half, then spread into pairs
        // from the front (each pair is written at or below what it reads).
        ar->Serialize(m_pPixels + texels, (INT)texels);
        for (SQWORD i = 0; i < texels; i++)
        {
            m_pPixels[2 * i + 1] = m_pPixels[texels + i];
            m_pPixels[2 * i] = 255;
        }
        ok = !ar->GetError();
    }
    ar->Close();
    delete ar;
    if (ok)
        InitializeRenderer();
    return ok;
}
