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
