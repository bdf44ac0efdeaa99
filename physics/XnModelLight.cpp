#include "physics/XnModelLight.h"

static constexpr INT VER_LIGHTMAP_TEXTURE_SIZES = 119;
static constexpr INT VER_LIGHTMAP_PALETTE = 122;

FArchive& operator<<(FArchive& Ar, FLightBitmap& B)
{
    Ar << B.Owner << B.Bits;
    return Ar << B.Values[0] << B.Values[1] << B.Values[6] << B.Values[2] << B.Values[3] << B.Values[4]
              << B.Values[5];
}

FArchive& operator<<(FArchive& Ar, FLightMap& L)
{
    for (INT& Index : L.Indices)
        Ar << AR_INDEX(Index);
    Ar << L.Transform << L.Vectors[0] << L.Vectors[1] << L.Scalars[0] << L.Scalars[1] << L.Word;
    return Ar << L.Bitmaps << L.Owner << L.LastValue;
}

FArchive& operator<<(FArchive& Ar, FStaticLightMapTexture& T)
{
    if (Ar.Ver() >= VER_LIGHTMAP_PALETTE)
        for (FColor& C : T.Palette)
            Ar << C;
    {
        // The texels are read at once: light maps are uploaded as soon as the
        // level is loaded.
        const INT SavedHackFlags = GUglyHackFlags, SavedLazyLoad = GLazyLoad;
        GUglyHackFlags |= HACK_LoadLazyAtOnce;
        GLazyLoad = 0;
        Ar << T.Data[0] << T.Data[1];
        GUglyHackFlags = SavedHackFlags;
        GLazyLoad = SavedLazyLoad;
    }
    Ar << T.Format << T.Width << T.Height << T.Revision;
    if (Ar.Loading && T.Data[0].Num())
        T.Data[1].Empty();
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FLightMapTexture& T)
{
    Ar << T.Owner << T.LightMaps << T.CacheId << T.Revision << T.StaticTexture;
    if (Ar.Ver() >= VER_LIGHTMAP_TEXTURE_SIZES)
        Ar << T.SizeX << T.SizeY;
    return Ar;
}
