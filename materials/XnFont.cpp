#include "materials/XnFont.h"

FArchive& operator<<(FArchive& Ar, FFontCharacter& C)
{
    return Ar << C.StartU << C.StartV << C.USize << C.VSize;
}

FArchive& operator<<(FArchive& Ar, FFontPage& P)
{
    Ar << P.Texture << P.Characters;
    // Only the walks that neither load nor save see the blend material: a
    // saved page holding it could not be read back, since loading makes it.
    if (!Ar.Loading && !Ar.Saving)
        Ar << P.Material;
    return Ar;
}
IMPLEMENT_CLASS(UFont)

INT UFont::GlyphWidth(BYTE Char) const
{
    if (IsRemapped)
    {
        const BYTE* Remapped = CharRemap.Find(Char);
        Char = Remapped ? *Remapped : (BYTE)' ';
    }
    if (CharactersPerPage <= 0)
        return 0;
    const INT Page = Char / CharactersPerPage;
    const INT Index = Char % CharactersPerPage;
    if (Page >= Pages.Num() || Index >= Pages(Page).Characters.Num())
        return 0;
    return Pages(Page).Characters(Index).USize;
}
