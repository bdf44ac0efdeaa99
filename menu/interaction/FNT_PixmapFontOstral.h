// The menu fonts drawn through the engine: pixmap fonts as one textured quad
// per character from an engine texture made of their coverage, external
// fonts through an engine font and the canvas's string drawing, and the font
// factory the engine binding gives the font server.
#pragma once

#include "menu/framework/FNT_Font.h"

class FArchive;
class UFont;
class UTexture;

class FNT_CFactoryOstral : public FNT_CFactory
{
public:
    // Pixmap and external fonts; null for vector fonts and unknown types.
    FNT_CFont* MakeFont(FNT_CFont::EType type) const override;
};

class FNT_CPixmapFontOstral : public FNT_CPixmapFont
{
public:
    UTexture* m_pTexture = nullptr; // not owned; kept alive through Serialize

    // The coverage becomes an 8-bit texture in the transient package, named
    // after the font, over a white palette whose alpha is the index; the
    // pixel buffer is freed.
    void InitializeRenderer() override;
    // At most count characters, stopping at the text's end; characters
    // outside 32..127 draw nothing and advance 0. The underline spans the
    // whole text.
    void DrawString(const char* text, int x, int y, float scale, unsigned int colour, bool bold, bool italic,
                    bool underline, int count) const override;
    void Serialize(FArchive& ar);
};

class FNT_CExternalFontOstral : public FNT_CExternalFont
{
public:
    UFont* m_pFont = nullptr; // not owned; kept alive through Serialize

    // The engine font of that name, lower case ("_pal" added to the Talvern
    // fonts); false, with a warning, when there is none.
    bool Load(const char* directory, const char* name) override;
    void DrawString(const char* text, int x, int y, float scale, unsigned int colour, bool bold, bool italic,
                    bool underline, int count) const override;
    // Widths of the engine font's glyphs; 0 without an engine font.
    INT GetCharLength(char c) const override;
    // Up to the end of the text or its first line feed; 0 without a viewport.
    INT GetStringLength(const char* text) const override;
    void Serialize(FArchive& ar);
};
