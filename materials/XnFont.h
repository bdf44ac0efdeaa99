// Bitmap fonts: texture pages with the glyphs placed on them as rectangles,
// and an optional table that maps character codes to other codes.
#pragma once

#include "core/XnArchive.h"
#include "core/XnClass.h"
#include "core/XnMap.h"

class UTexture;
class UFinalBlend;

// One glyph: its rectangle on the page texture, in texels; its size is also
// its size on screen in canvas units (16 bytes stored).
struct FFontCharacter
{
    INT StartU = 0;
    INT StartV = 0;
    INT USize = 0;
    INT VSize = 0;
};

struct FFontPage
{
    UTexture* Texture = nullptr;
    // The blend the page is drawn through; made at load, never stored.
    UFinalBlend* Material = nullptr;
    TArray<FFontCharacter> Characters;
};

FArchive& operator<<(FArchive& Ar, FFontCharacter& C);
// The texture reference and the glyphs; walks that neither load nor save
// (reference collectors) then see the blend too, which keeps it alive as
// long as the font.
FArchive& operator<<(FArchive& Ar, FFontPage& P);

template <> struct TArchiveTag<FFontCharacter> { static constexpr const char* Name = "FFontCharacter"; };
template <> struct TArchiveTag<FFontPage> { static constexpr const char* Name = "FFontPage"; };
template <> constexpr INT ArchiveStoredSize<FFontCharacter>() { return 16; }
template <> constexpr INT ArchiveStoredSize<FFontPage>() { return 2; }

class UFont : public UObject
{
    DECLARE_CLASS(UFont, UObject, 0, Engine)

public:
    INT CharsPerPage; // codes on each page; a font without a positive count has no glyph
    TArray<FFontPage> Pages;
    TMap<BYTE, BYTE> RemapTable;
    INT bRemapped; // every code goes through RemapTable first

    UFont() {}
    ~UFont() override { ConditionalDestroy(); }

    // Loading wraps each page in a blend (not under the content tool) and
    // reads the page images at once; a count of codes per page that is not
    // positive fails the load.
    void Serialize(FArchive& Ar) override;

    // The glyph of code C and its page, or null (no page, no such entry).
    const FFontCharacter* FindGlyph(BYTE C, const FFontPage** OutPage = nullptr) const;
    // The glyph's width in texels; 0 without a glyph.
    INT GlyphWidth(BYTE C) const
    {
        const FFontCharacter* Glyph = FindGlyph(C);
        return Glyph ? Glyph->USize : 0;
    }
};
