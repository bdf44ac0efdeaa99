// Fonts of the menu library: the font interface, glyph fonts with a glyph
// table for the characters 32 to 127, pixmap fonts cut from one coverage
// bitmap, and external fonts that wrap an engine font.
#pragma once

#include "console/BaseTypes.h"
#include "menu/framework/MNU_Geometry.h"
#include "menu/framework/MNU_Visitor.h"

class FNT_CFont
{
public:
    // The order of the font-type tag table.
    enum EType : INT
    {
        Pixmap = 0,
        Vector = 1,
        External = 2
    };

    char m_szName[64] = {};
    BYTE m_nSize = 0; // nominal pixel height

    FNT_CFont() = default;
    virtual ~FNT_CFont() {}
    FNT_CFont(const FNT_CFont&) = delete;
    FNT_CFont& operator=(const FNT_CFont&) = delete;
    virtual bool Load(const char* directory, const char* name) = 0;
    // y upwards from the bottom of the 480-unit menu screen.
    virtual void DrawString(const char* text, int x, int y, float scale, unsigned int colour, bool bold, bool italic,
                            bool underline, int count) const = 0;
    // Advance of one character in unscaled pixels.
    virtual INT GetCharLength(char c) const = 0;
    // Advance of the text up to the end of its line.
    virtual INT GetStringLength(const char* text) const = 0;
    virtual bool IsScalable() const = 0;
    virtual EType GetType() const = 0;
    virtual void Accept(MNU_CVisitor& visitor) { visitor.VisitFont(this); }

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
};

class FNT_CGlyphFont : public FNT_CFont
{
public:
    enum
    {
        FirstChar = 32,
        GlyphCount = 96
    };
    struct Glyph
    {
        BYTE m_nReserved = 0;
        BYTE m_nWidth = 0;
        BYTE m_nHeight = 0;
        SBYTE m_nXOffset = 0; // pen to the bitmap's left edge
        SBYTE m_nTop = 0;     // baseline up to the bitmap's top edge
        SBYTE m_nAdvance = 0;
        FLOAT m_fLeftU = 0.0f, m_fTopV = 0.0f, m_fRightU = 0.0f, m_fBottomV = 0.0f;
    };

    Glyph m_axGlyphs[GlyphCount];
    FLOAT m_fUnderlineOffset = 0.0f;
    FLOAT m_fUnderlineThickness = 0.0f;
};

class FNT_CPixmapFont : public FNT_CGlyphFont
{
public:
    _WORD m_nTextureWidth = 0;
    _WORD m_nTextureHeight = 0;
    BYTE* m_pPixels = nullptr; // (255, coverage) per texel, until the renderer takes it

    ~FNT_CPixmapFont() override { delete[] m_pPixels; }
    // Reads directory + name + ".mft" through the engine's file manager, then
    // hands the coverage to the renderer. False when the file is missing,
    // cannot be read, or holds less coverage than its texture size asks.
    bool Load(const char* directory, const char* name) override;
    // 0 for characters below 32 as signed characters (control characters and
    // every byte from 128 up).
    INT GetCharLength(char c) const override;
    INT GetStringLength(const char* text) const override;
    bool IsScalable() const override { return true; }
    EType GetType() const override { return Pixmap; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitPixmapFont(this); }
    // Takes the loaded coverage for drawing; the library has no renderer.
    virtual void InitializeRenderer() {}
};

class FNT_CExternalFont : public FNT_CFont
{
public:
    INT m_nOffsetY = 0; // pixels

    bool Load(const char*, const char* name) override
    {
        SetName(name);
        return true;
    }
    void DrawString(const char*, int, int, float, unsigned int, bool, bool, bool, int) const override {}
    INT GetCharLength(char) const override { return 0; }
    INT GetStringLength(const char*) const override { return 0; }
    bool IsScalable() const override { return false; }
    EType GetType() const override { return External; }
    void Accept(MNU_CVisitor& visitor) override { visitor.VisitExternalFont(this); }
};

// Makes unloaded fonts by type.
class FNT_CFactory
{
public:
    virtual ~FNT_CFactory() {}
    virtual FNT_CFont* MakeFont(FNT_CFont::EType type) const = 0;
};
