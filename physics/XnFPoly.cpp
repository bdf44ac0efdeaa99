#include "physics/XnFPoly.h"

#include "core/XnArchiveFields.h"

// Package versions that changed the polygon's form.
static constexpr INT VER_POLY_NO_PANS = 78;
static constexpr INT VER_POLY_LIGHTMAP_SCALE = 106;

FArchive& operator<<(FArchive& Ar, FPoly& Poly)
{
    const INT Licensee = StoredLicenseeVersion(Ar);
    INT NumVertices = Poly.NumVertices;
    Ar << AR_INDEX(NumVertices);
    if (NumVertices < 0 || NumVertices > FPOLY_MAX_VERTICES)
    {
        // The polygon holds at most 16 vertices; more would overrun it.
        Ar.SetCriticalError();
        return Ar;
    }
    Poly.NumVertices = NumVertices;
    Ar << Poly.Base << Poly.Normal << Poly.TextureU << Poly.TextureV;
    for (INT i = 0; i < Poly.NumVertices; i++)
        Ar << Poly.Vertex[i];
    Ar << Poly.PolyFlags << Poly.Actor << Poly.Material << Poly.ItemName;
    Ar << AR_INDEX(Poly.iLink) << AR_INDEX(Poly.iBrushPoly);
    if (Ar.Ver() < VER_POLY_NO_PANS)
    {
        // Old texture pans, folded into the base point.
        SWORD PanU = 0, PanV = 0;
        Ar << PanU << PanV;
        if (Ar.Loading)
        {
            const FLOAT SizeU = Poly.TextureU.SizeSquared(), SizeV = Poly.TextureV.SizeSquared();
            if (SizeU != 0.0f)
                Poly.Base = Poly.Base - Poly.TextureU * ((FLOAT)PanU / SizeU);
            if (SizeV != 0.0f)
                Poly.Base = Poly.Base - Poly.TextureV * ((FLOAT)PanV / SizeV);
        }
    }
    if (Licensee >= 6)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Poly.FloorIndexDown);
        else
            Ar << Poly.FloorIndexDown;
        Ar << Poly.CircumstantialType;
        if (Licensee < 16)
            SerializeDropped<INT>(Ar);
        Ar << Poly.bCircumstantial;
    }
    if (Licensee >= 7)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Poly.FloorIndexUp);
        else
            Ar << Poly.FloorIndexUp;
    }
    if (Ar.Ver() >= VER_POLY_LIGHTMAP_SCALE)
        Ar << Poly.LightMapScale;
    else if (Ar.Loading)
        Poly.LightMapScale = 32.0f;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FTags& Tags)
{
    return Ar << Tags.Coords << Tags.Name;
}
