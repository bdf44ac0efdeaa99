/*
 * Reads and writes polygons in their several stored forms, and cuts or reverses them in memory.
 * The polygon operator picks its fields by package and licensee version, and UPolys runs it for
 * each element of its list. SplitPrecise cuts a polygon in place by having
 * SplitWithPlaneFastPrecise write both pieces to temporaries and taking back the front one. Vertex
 * order is the polygon's outline, so every step has to keep it.
 */
#include "physics/XnFPoly.h"

#include "core/XnArchiveFields.h"

// Package versions that changed the polygon's form.
static constexpr INT VER_POLY_NO_PANS = 78;
static constexpr INT VER_POLY_LIGHTMAP_SCALE = 106;

FArchive& operator<<(FArchive& Ar, FPoly& Poly)
{
    const INT Licensee = StoredLicenseeVersion(Ar);
    // The count is read into a local first, so a bad one never reaches the polygon.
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
            // Moving the base back along the axis adds the pan to the texture coordinate. With
            // TextureU (2, 0, 0) and PanU 8, the base moves by 2 * 8 / 4 = 4 against X, and 4 * 2
            // gives the 8 back. A zero axis is left out to avoid dividing by zero.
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
        // Licensee versions 6 to 15 store one more INT here; it has to be passed over to keep the
        // following fields in line.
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

/*-----------------------------------------------------------------------------
	Splitting and reversing.
-----------------------------------------------------------------------------*/

INT FPoly::SplitWithPlaneFastPrecise(const FPlane& Plane, FPoly* FrontPoly, FPoly* BackPoly) const
{
    // A vertex decides its side by the sign of its distance; the 0.01 band
    // only decides whether the polygon has a front or a back part.
    UBOOL Back[FPOLY_MAX_VERTICES];
    // Distances of 0.005 and -3 set only bBack, so the polygon counts as wholly behind; with all
    // within 0.01 it is coplanar.
    UBOOL bFront = 0, bBack = 0;
    for (INT i = 0; i < NumVertices; i++)
    {
        const FLOAT Dist = Plane.PlaneDot(Vertex[i]);
        Back[i] = Dist < 0.0f;
        bFront |= Dist > 0.01f;
        bBack |= Dist < -0.01f;
    }
    if (!bFront)
        return bBack ? SP_Back : SP_Coplanar;
    if (!bBack)
        return SP_Front;
    // Without a front polygon the call only classifies.
    if (!FrontPoly)
        return SP_Split;

    // Each piece takes its side's vertices and every crossing point.
    INT Crossings = 0, BackCount = 0;
    // Prev starts at the last vertex, so the closing edge is counted too.
    for (INT i = 0, Prev = NumVertices - 1; i < NumVertices; Prev = i++)
    {
        Crossings += Back[i] != Back[Prev];
        BackCount += Back[i];
    }
    // Every crossing adds a point to both pieces: a square with two vertices behind gives 2 + 2 =
    // 4 each. Sixteen vertices with one behind would give 15 + 2 = 17 in front, so SP_Split is
    // returned with neither piece written.
    if (NumVertices - BackCount + Crossings > FPOLY_MAX_VERTICES || BackCount + Crossings > FPOLY_MAX_VERTICES)
        return SP_Split;

    INT NumFront = 0, NumBack = 0;
    for (INT i = 0, Prev = NumVertices - 1; i < NumVertices; Prev = i++)
    {
        const FVector& P = Vertex[Prev];
        const FVector& V = Vertex[i];
        if (Back[i] != Back[Prev])
        {
            const FVector Edge = V - P;
            // How far along the edge the plane lies: ends at distances -1 and 3 give 1 / 4 = 0.25.
            // The ends are on different sides, so the divisor is not zero.
            const FLOAT T = (Plane.W - (P | Plane)) / (Edge | Plane);
            const FVector Cross = P + Edge * T;
            // The crossing point goes in before V, which keeps both outlines in order.
            FrontPoly->Vertex[NumFront++] = Cross;
            BackPoly->Vertex[NumBack++] = Cross;
        }
        if (Back[i])
            BackPoly->Vertex[NumBack++] = V;
        else
            FrontPoly->Vertex[NumFront++] = V;
    }
    for (FPoly* Piece : {FrontPoly, BackPoly})
    {
        // Besides vertices, a piece receives only these three fields.
        Piece->Base = Base;
        Piece->Normal = Normal;
        Piece->PolyFlags = PolyFlags;
    }
    FrontPoly->NumVertices = NumFront;
    BackPoly->NumVertices = NumBack;
    return SP_Split;
}

// Cuts away what lies behind the plane and returns the vertex count left. A result of 0 means the
// polygon is wholly behind; its vertices and NumVertices are then left as they were.
INT FPoly::SplitPrecise(const FVector& InNormal, const FVector& InBase, INT NoOverflow)
{
    const FPlane Plane(InNormal, InBase | InNormal);
    // With NoOverflow set, a polygon of 14 or more vertices is only tested, never cut.
    if (NoOverflow && NumVertices >= 14)
        return SplitWithPlaneFastPrecise(Plane, nullptr, nullptr) == SP_Back ? 0 : NumVertices;
    FPoly Front, Back;
    // Zero here is how the SP_Split case tells that no piece was written.
    Front.NumVertices = 0;
    switch (SplitWithPlaneFastPrecise(Plane, &Front, &Back))
    {
    case SP_Back:
        return 0;
    case SP_Split:
        // Nothing written: a piece would overflow, the polygon stays whole.
        if (Front.NumVertices)
        {
            for (INT i = 0; i < Front.NumVertices; i++)
                Vertex[i] = Front.Vertex[i];
            NumVertices = Front.NumVertices;
        }
        return NumVertices;
    default:
        return NumVertices;
    }
}

// Turns the polygon to face the other way. Normal and vertex order change together so they still
// agree; with an odd count the middle vertex stays put.
void FPoly::Reverse()
{
    Normal = -Normal;
    for (INT i = 0; i < NumVertices / 2; i++)
    {
        const FVector Swap = Vertex[i];
        Vertex[i] = Vertex[NumVertices - 1 - i];
        Vertex[NumVertices - 1 - i] = Swap;
    }
}

/*-----------------------------------------------------------------------------
	UPolys.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UPolys)

void UPolys::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (Ar.Transacting)
        return;
    Ar.CountBytes((DWORD)Element.Num() * (DWORD)sizeof(FPoly), (DWORD)Element.Capacity * (DWORD)sizeof(FPoly));
    INT Num = Element.Num();
    // The capacity is written equal to the count, and the value read back is not used.
    INT Capacity = Num;
    Ar << Num << Capacity;
    if (Ar.Loading)
    {
        // The stored count is checked before memory is set aside for it.
        if (!Ar.CheckStoredCount(Num, ArchiveStoredSize<FPoly>(), (INT)sizeof(FPoly)))
            return;
        Element.Empty(Num, TArchiveTag<FPoly>::Name);
        // A failed read leaves only the polygons read so far.
        for (INT i = 0; i < Num && !Ar.ErrorFlag; i++)
            Ar << Element(Element.AddZeroed());
        return;
    }
    for (FPoly& Poly : Element)
        Ar << Poly;
}
