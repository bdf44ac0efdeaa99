/*
 * Loads and saves bitmap fonts and looks up glyphs in them. Serialize handles the pages, then the
 * codes per page, then the remap table; on load it also narrows each page's reference to a
 * texture, builds the page's blend and reads the images of the pages a code can reach. FindGlyph
 * works from those arrays: it remaps the code if asked, then splits it into a page and an index on
 * that page.
 */
#include "materials/XnFont.h"

#include "core/XnLazyArray.h"
#include "materials/XnTexture.h"

IMPLEMENT_CLASS(UFont)

FArchive& operator<<(FArchive& Ar, FFontCharacter& C)
{
    return Ar << C.StartU << C.StartV << C.USize << C.VSize;
}

namespace
{
// A typed reference through the archive as an object reference, copied bit
// for bit (the classes derive from UObject alone, at offset 0): a walk may
// hand back any value, which is checked where it is used, never cast here.
template <class T>
void SerializeReference(FArchive& Ar, T*& Reference)
{
    static_assert(sizeof(T*) == sizeof(UObject*));
    UObject* Object;
    appMemcpy(&Object, &Reference, sizeof(Object));
    Ar << Object;
    appMemcpy(&Reference, &Object, sizeof(Object));
}
} // namespace

FArchive& operator<<(FArchive& Ar, FFontPage& P)
{
    SerializeReference(Ar, P.Texture);
    Ar << P.Characters;
    if (!Ar.IsLoading() && !Ar.IsSaving())
        SerializeReference(Ar, P.Material);
    return Ar;
}

void UFont::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // The switch is global, so a throw before the restore below must put it back first, as both of
    // them do.
    const INT SavedLazyLoad = GLazyLoad;
    GLazyLoad = 0;

    INT PageCount = Pages.Num();
    Ar << AR_INDEX(PageCount);
    if (Ar.IsLoading())
    {
        Pages.Empty();
        if (!Ar.CheckStoredCount(PageCount, ArchiveStoredSize<FFontPage>(), (INT)sizeof(FFontPage)))
        {
            GLazyLoad = SavedLazyLoad;
            appThrowf("%s: the stored page count %i is damaged", GetFullName(), PageCount);
        }
        Pages.Empty(PageCount);
        for (INT i = 0; i < PageCount; i++)
            new (Pages) FFontPage();
    }
    for (FFontPage& Page : Pages)
    {
        Ar << Page;
        if (!Ar.IsLoading())
            continue;
        // A reference to anything but a texture draws nothing.
        UObject* Referenced;
        appMemcpy(&Referenced, &Page.Texture, sizeof(Referenced));
        Page.Texture = Cast<UTexture>(Referenced);
        if (!GIsUCC)
        {
            UFinalBlend* Blend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
            Blend->Material = Page.Texture;
            Blend->FrameBufferBlending = 2;
            Blend->bZWrite = 0;
            Blend->bZTest = 0;
            Page.Material = Blend;
        }
    }

    Ar << CharsPerPage;
    if (Ar.IsLoading() && CharsPerPage <= 0)
    {
        GLazyLoad = SavedLazyLoad;
        appThrowf("%s: %i characters per page", GetFullName(), CharsPerPage);
    }
    // Codes are bytes, so a page that starts at 256 or later is out of reach: with 64 codes per
    // page only pages 0 to 3 load here.
    if (Ar.IsLoading())
        for (INT Page = 0; Page < Pages.Num() && Page * CharsPerPage < 256; Page++)
            if (UTexture* Texture = Pages(Page).Texture)
                for (FMipmap& Mip : Texture->Mips)
                    Mip.DataArray.Load();
    GLazyLoad = SavedLazyLoad;

    INT PairCount = RemapTable.Num();
    Ar << AR_INDEX(PairCount);
    if (Ar.IsLoading())
    {
        RemapTable.Empty();
        // The lazy-load switch is already restored by now, so this throw needs no restore of its
        // own.
        if (!Ar.CheckStoredCount(PairCount, 2, 2))
            appThrowf("%s: the stored remap count %i is damaged", GetFullName(), PairCount);
        for (INT i = 0; i < PairCount && !Ar.ErrorFlag; i++)
        {
            BYTE Code = 0, Replacement = 0;
            Ar << Code << Replacement;
            RemapTable.Set(Code, Replacement);
        }
    }
    else
        for (auto& Pair : RemapTable.PairList)
            Ar << Pair.Key << Pair.Value;
    Ar << bRemapped;
}

const FFontCharacter* UFont::FindGlyph(BYTE C, const FFontPage** OutPage) const
{
    if (bRemapped)
    {
        // A code without an entry becomes a space, not itself, so a remapped font must list even
        // the codes it leaves unchanged.
        const BYTE* Remapped = RemapTable.Find(C);
        C = Remapped ? *Remapped : (BYTE)' ';
    }
    // Keeps the division below from a zero count in a font that did not pass the check in
    // Serialize.
    if (CharsPerPage <= 0)
        return nullptr;
    // With 64 codes per page, code 200 is page 3, index 8. The last page may hold fewer glyphs
    // than that, hence the check of both bounds.
    const INT Page = C / CharsPerPage;
    const INT Index = C - Page * CharsPerPage;
    if (Page >= Pages.Num() || Index >= Pages(Page).Characters.Num())
        return nullptr;
    if (OutPage)
        *OutPage = &Pages(Page);
    return &Pages(Page).Characters(Index);
}
