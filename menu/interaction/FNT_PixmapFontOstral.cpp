/*
 * Draws menu text through the engine and makes the two kinds of font it can draw. A pixmap font
 * has to pass through InitializeRenderer first, which turns its pixel buffer into a texture;
 * DrawString then lays out one quad per glyph and draws nothing while there is no texture. An
 * external font gets its engine font from Load and leaves the layout to the canvas. Menu y runs
 * upward on a screen 480 units high, so both DrawString methods subtract it from 480.
 */
#include "menu/interaction/FNT_PixmapFontOstral.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// Shared by the pixmap fonts, so DrawString must point it at its own texture on each call.
UFinalBlend* GPixmapFontBlend = nullptr;

FColor PackedColor(unsigned int c)
{
    // The lowest byte is the first component and the highest is alpha: 0x804020FF gives 255, 32,
    // 64 and alpha 128.
    return FColor((BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), (BYTE)(c >> 24));
}
} // namespace

FNT_CFont* FNT_CFactoryOstral::MakeFont(FNT_CFont::EType type) const
{
    switch (type)
    {
    case FNT_CFont::Pixmap: return new FNT_CPixmapFontOstral;
    case FNT_CFont::External: return new FNT_CExternalFontOstral;
    default: return nullptr;
    }
}

/*-----------------------------------------------------------------------------
	Pixmap fonts.
-----------------------------------------------------------------------------*/

void FNT_CPixmapFontOstral::InitializeRenderer()
{
    m_pTexture = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                           FName(m_szName, FNAME_Add), 0);
    m_pTexture->Format = TEXF_P8;
    m_pTexture->Init(m_nTextureWidth, m_nTextureHeight);
    m_pTexture->PostLoad();
    m_pTexture->bBlendedAlpha = 1;
    // The coverage (second byte of each pair), texel after texel.
    FMipmap& mip = m_pTexture->Mips(0);
    const INT texels = (INT)m_nTextureWidth * m_nTextureHeight;
    // The smaller size bounds the loop, so it stays inside the mip's array even if that holds
    // fewer than width times height bytes.
    const INT bytes = mip.DataArray.Num() < texels ? mip.DataArray.Num() : texels;
    for (INT i = 0; i < bytes; i++)
        mip.DataArray(i) = m_pPixels ? m_pPixels[2 * i + 1] : 0;
    UPalette* palette = ConstructObject<UPalette>(UPalette::StaticClass());
    palette->Colors.Empty(256);
    // With white in each entry the tint is left to the vertex colour; only alpha follows the
    // coverage.
    for (INT i = 0; i < 256; i++)
        palette->Colors.AddItem(FColor(255, 255, 255, (BYTE)i));
    // The call may hand back a different palette object, so the texture has to take the returned
    // pointer.
    palette = palette->ReplaceWithExisting();
    palette->Colors.Shrink();
    m_pTexture->Palette = palette;
    delete[] m_pPixels;
    // Once this is null, another call would fill its new texture with zero coverage instead of
    // reading freed memory.
    m_pPixels = nullptr;
}

void FNT_CPixmapFontOstral::DrawString(const char* text, int x, int y, float s, unsigned int colour, bool bold,
                                       bool italic, bool underline, int count) const
{
    UViewport* viewport = MNU_OstralViewport();
    if (!viewport || !viewport->RI || !m_pTexture || !text)
        return;
    const UCanvas* canvas = viewport->Canvas;
    const FLOAT sx = canvas ? canvas->StretchX : 1.0f, sy = canvas ? canvas->StretchY : 1.0f;
    // Italic shifts only the top corners, by a quarter of the '@' width: if that is 16 at scale 1,
    // each glyph leans 4 units to the right, whatever its own width.
    const FLOAT k = italic ? 0.25f * (FLOAT)m_axGlyphs['@' - FirstChar].m_nWidth * s : 0.0f;
    UFinalBlend* blend = MNU_OstralBlend(GPixmapFontBlend);
    blend->Material = m_pTexture;
    blend->FrameBufferBlending = 2;
    const FColor c = PackedColor(colour);
    FCanvasUtil util(viewport, viewport->RI, 1, 0);
    INT pen = x;
    for (INT i = 0; i < count && text[i]; i++)
    {
        const BYTE code = (BYTE)text[i];
        if (code < FirstChar || code >= FirstChar + GlyphCount)
            continue;
        const Glyph& g = m_axGlyphs[code - FirstChar];
        // The quad reaches half a unit past the glyph on both sides: pen 100, offset 2 and width
        // 10 at scale 1 give 101.5 to 112.5.
        const FLOAT left = (FLOAT)pen + s * ((FLOAT)g.m_nXOffset - 0.5f);
        const FLOAT right = (FLOAT)pen + s * ((FLOAT)g.m_nXOffset + (FLOAT)g.m_nWidth + 0.5f);
        const FLOAT top = 480.0f - ((FLOAT)y + s * ((FLOAT)g.m_nTop + 0.5f));
        const FLOAT h = s * ((FLOAT)g.m_nHeight + 1.0f);
        // Bold draws the glyph a second time, one scaled unit further right, without widening the
        // advance.
        for (INT pass = 0; pass < (bold ? 2 : 1); pass++)
        {
            const FLOAT l = left + (FLOAT)pass * s, r = right + (FLOAT)pass * s;
            util.DrawQuad(sx * (l + k), sy * top, g.m_fLeftU, g.m_fTopV, c, sx * (r + k), sy * top, g.m_fRightU,
                          g.m_fTopV, c, sx * r, sy * top + h, g.m_fRightU, g.m_fBottomV, c, sx * l, sy * top + h,
                          g.m_fLeftU, g.m_fBottomV, c, 0.0f, blend, 0.0f);
        }
        // The pen is cut to a whole number after each glyph, so fractions are lost and not carried
        // on: at scale 0.5 an advance of 7 moves it from 100 to 103, then to 106.
        pen = (INT)((FLOAT)pen + s * (FLOAT)g.m_nAdvance);
    }
    if (underline)
    {
        const Glyph& g = m_axGlyphs['_' - FirstChar];
        const FLOAT w = (FLOAT)m_pTexture->MaterialUSize(), hgt = (FLOAT)m_pTexture->MaterialVSize();
        const FLOAT length = (FLOAT)GetStringLength(text);
        util.DrawTile((FLOAT)x - 0.5f * s, 480.0f - ((FLOAT)y + s * (m_fUnderlineOffset - m_fUnderlineThickness)),
                      (FLOAT)x + s * (length + 0.5f), 480.0f - ((FLOAT)y + s * m_fUnderlineOffset), g.m_fLeftU * w,
                      g.m_fTopV * hgt, g.m_fRightU * w, g.m_fBottomV * hgt, 0.0f, blend, c);
    }
}

void FNT_CPixmapFontOstral::Serialize(FArchive& ar)
{
    // Loading and saving archives are passed over; the reference is meant for walks such as the
    // garbage collector's.
    if (!ar.IsLoading() && !ar.IsSaving() && m_pTexture)
        SerializeRecordRef(ar, m_pTexture);
}

/*-----------------------------------------------------------------------------
	External fonts.
-----------------------------------------------------------------------------*/

bool FNT_CExternalFontOstral::Load(const char*, const char* name)
{
    std::string lower = name ? name : "";
    for (char& ch : lower)
        ch = (char)tolower((unsigned char)ch);
    // The Talvern fonts come in their PAL height.
    if (lower.find("talvern") != std::string::npos)
        lower += "_pal";
    // The search below reads m_szName, so the changed name must be stored first: "Menu.Talvern12"
    // is looked up as "menu.talvern12_pal".
    SetName(lower.c_str());
    // A name without a package is looked for among the loaded fonts (the
    // loader takes "any package" only with a dotted name).
    UObject* found = strchr(m_szName, '.')
                         ? UObject::StaticLoadObject(UFont::StaticClass(), ANY_PACKAGE, m_szName, nullptr, 2, nullptr)
                         : UObject::StaticFindObject(UFont::StaticClass(), ANY_PACKAGE, m_szName);
    m_pFont = Cast<UFont>(found);
    if (!m_pFont && GWarn)
        GWarn->Logf("Cast of NULL to %s failed", UFont::StaticClass()->GetName());
    return m_pFont != nullptr;
}

INT FNT_CExternalFontOstral::GetCharLength(char c) const
{
    // The cast keeps characters above 127 from turning negative where char is signed.
    return m_pFont ? m_pFont->GlyphWidth((BYTE)c) : 0;
}

INT FNT_CExternalFontOstral::GetStringLength(const char* text) const
{
    if (!m_pFont || !text || !MNU_OstralViewport())
        return 0;
    INT sum = 0;
    for (; *text && *text != '\n'; text++)
        sum += m_pFont->GlyphWidth((BYTE)*text);
    return sum;
}

void FNT_CExternalFontOstral::DrawString(const char* text, int x, int y, float, unsigned int colour, bool, bool, bool,
                                         int count) const
{
    UViewport* viewport = MNU_OstralViewport();
    if (!m_pFont || !viewport || !viewport->Canvas || !text || count <= 0)
        return;
    const FPlane c((FLOAT)(colour & 0xFF) / 255.0f, (FLOAT)((colour >> 8) & 0xFF) / 255.0f,
                   (FLOAT)((colour >> 16) & 0xFF) / 255.0f, (FLOAT)(colour >> 24) / 255.0f);
    // The result is measured downward from the top: y 100 with size 20 and offset 0 becomes 360.
    // Scale, bold, italic and underline have no effect on external fonts.
    viewport->Canvas->DrawString(m_pFont, x, 480 - (y + m_nSize) + m_nOffsetY, text, c, 0, 0, 0, count);
}

void FNT_CExternalFontOstral::Serialize(FArchive& ar)
{
    if (!ar.IsLoading() && !ar.IsSaving() && m_pFont)
        SerializeRecordRef(ar, m_pFont);
}
