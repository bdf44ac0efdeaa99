// Font pages: one texture each, with the glyphs placed on it.
#pragma once

#include "core/XnArchive.h"
#include "core/XnClass.h"
#include "core/XnMap.h"

class UObject;

// One glyph: its rectangle on the page texture, in texels (16 bytes stored).
struct FFontCharacter
{
    INT StartU = 0;
    INT StartV = 0;
    INT USize = 0;
    INT VSize = 0;
};

struct FFontPage
{
    UObject* Texture = nullptr;
    TArray<FFontCharacter> Characters;
    // The blend material drawn with the page.
    UObject* Material = nullptr;
};

FArchive& operator<<(FArchive& Ar, FFontCharacter& C);
// The texture reference and the glyphs; archives that neither load nor save
// then see the blend material's reference. Minimal stand-in: a loaded page
// gets its blend material once the material classes exist.
FArchive& operator<<(FArchive& Ar, FFontPage& P);

template <> struct TArchiveTag<FFontCharacter> { static constexpr const char* Name = "FFontCharacter"; };
template <> struct TArchiveTag<FFontPage> { static constexpr const char* Name = "FFontPage"; };
template <> constexpr INT ArchiveStoredSize<FFontCharacter>() { return 16; }

// UFont: a font of pages. Least form until the fonts land: the class, so
// that fonts can be looked up and kept, with the glyph tables text measuring
// reads.
class UFont : public UObject
{
    DECLARE_ENGINE_CLASS(UFont, UObject, 0, Engine)

public:
    TArray<FFontPage> Pages;
    INT CharactersPerPage = 0;
    // Character to glyph, used while IsRemapped is set.
    TMap<BYTE, BYTE> CharRemap;
    UBOOL IsRemapped = 0;

    UFont() {}
    ~UFont() override { ConditionalDestroy(); }

    // The horizontal size of a character's glyph: a remapped font turns the
    // character through CharRemap first (one without an entry counts as a
    // space); 0 when its page or glyph does not exist.
    INT GlyphWidth(BYTE Char) const;
};
