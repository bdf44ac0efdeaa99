// Line and point checks against a terrain's grid, two triangles a quad along
// the quad's edge-turn bit, as the terrain is drawn.
#include <algorithm>

#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "world/XnActCol.h"

namespace
{
// The quad column or row of a heightmap coordinate, within [0, Last].
INT QuadOf(FLOAT V, INT Last)
{
    // Truncation goes toward zero before the clamp, so -0.5 and -3 both give quad 0. Callers pass
    // the vertex count less 2, as W vertices make W - 1 quads.
    return std::min(std::max(appTrunc(V), 0), Last);
}
} // namespace

// Cuts the line with each triangle's plane, then tests the point against the triangle's three
// edges. A set Result.Actor means that Result.Location already holds a hit to beat, so a caller
// must clear Actor before its first quad.
INT ATerrainInfo::LineCheckWithQuad(INT X, INT Y, FCheckResult& Result, FVector End, FVector Start, FVector Extent,
                                    INT bShowHidden)
{
    const INT W = HeightmapWidth;
    const INT Quad = X + Y * W;
    if (bDeleteMe || (!bShowHidden && !QuadBit(QuadVisibilityBits, Quad)))
        return 0;
    const FLOAT s = bUpsideDown ? -1.0f : 1.0f;
    // The box is not swept: the surface is raised by its half height instead (lowered when upside
    // down) and the centre line is tested against that.
    const FVector Lift(0, 0, s * Extent.Z);
    const FVector P[4] = {GridVertices(Quad) + Lift, GridVertices(Quad + 1) + Lift, GridVertices(Quad + W + 1) + Lift,
                          GridVertices(Quad + W) + Lift};
    // Corner numbers of each triangle (normal winding) with its edges.
    static const INT Clear[2][3] = {{0, 1, 2}, {0, 2, 3}};
    static const INT Turned[2][3] = {{0, 1, 3}, {3, 1, 2}};
    const INT(*Triangles)[3] = QuadBit(EdgeTurnBits, Quad) ? Turned : Clear;
    const FVector D = End - Start;
    INT Stored = 0;
    for (INT t = 0; t < 2; t++)
    {
        const FVector& A = P[Triangles[t][0]];
        const FVector& B = P[bUpsideDown ? Triangles[t][2] : Triangles[t][1]];
        const FVector& C = P[bUpsideDown ? Triangles[t][1] : Triangles[t][2]];
        const FVector N = ((B - A) ^ (C - A)).SafeNormal();
        const FLOAT PlaneW = A | N;
        // The line must run against the normal, so a triangle is struck from its front side only.
        // This also keeps the divisor below, which is -(N | D), above zero.
        if (!((N | D) < -0.0001f))
            continue;
        const FVector I = End + (Start - End) * ((PlaneW - (End | N)) / ((Start - End) | N));
        // The stored Location lies up to half a unit before its plane, so a second triangle met at
        // the same point, as on a shared edge, does not replace the first.
        if (Result.Actor && !((I - Start).SizeSquared() < (Result.Location - Start).SizeSquared()))
            continue;
        const FLOAT DD = D | D;
        const FLOAT T = ((I - Start) | D) / DD;
        if (T < 0.0f || T > 1.0f)
            continue;
        UBOOL bInside = 1;
        for (INT e = 0; e < 3 && bInside; e++)
        {
            const FVector& Va = P[Triangles[t][e]];
            const FVector& Vb = P[Triangles[t][(e + 1) % 3]];
            // M points out of the triangle across this edge. The edges stay in normal winding, so
            // s turns M back when N was flipped.
            const FVector M = ((Vb - Va) * s) ^ N;
            bInside = (M | I) - (M | Va) <= Extent.X;
        }
        if (!bInside)
            continue;
        Result.Normal = N;
        Result.Time = std::min(std::max(T - 0.5f / appSqrt(DD), 0.0f), 1.0f);
        Result.Location = Start + D * Result.Time;
        Result.Actor = this;
        if (Owner)
            Result.Normal = Result.Normal.TransformVectorBy(Owner->ToWorld());
        // Quad (10, 1) of a map 64 wide reads word 74 / 8 = 9, bits 8 to 11. Code 8 is neutral and
        // stands in for a missing word; code 10 gives ItemBase + 2.
        const INT CodeWord = (X + Y * (TerrainMap ? TerrainMap->USize : W)) / 8;
        const INT Code = CodeWord >= 0 && CodeWord < QuadItemCodes.Num()
                             ? (INT)((QuadItemCodes(CodeWord) >> (4 * (X % 8))) & 15)
                             : 8;
        Result.Item = ItemBase + (Code - 8);
        Result.Material = TerrainLayers[0].LayerMaterial;
        BYTE Greatest = 0;
        for (INT l = 1; l < TERRAIN_LAYERS && TerrainLayers[l].LayerMaterial; l++)
        {
            const BYTE Alpha = GetLayerAlpha(X, Y, l, nullptr);
            if (Alpha > Greatest)
            {
                Greatest = Alpha;
                Result.Material = TerrainLayers[l].LayerMaterial;
            }
        }
        Stored = 1;
    }
    return Stored;
}

UBOOL ATerrainInfo::LineCheck(FCheckResult& Result, FVector End, FVector Start, FVector Extent, INT bShowHidden)
{
    const INT W = HeightmapWidth, H = HeightmapHeight;
    // The last quad reads vertex W * H - 1 and LineCheckWithQuad does not check the index, so the
    // grid must be complete.
    if (!TerrainMap || !GridVertices.Num() || W < 2 || H < 2 || GridVertices.Num() < W * H)
        return 1;
    FVector HS = ThroughTerrainCoords(Start, WorldToHeightmap);
    FVector HE = ThroughTerrainCoords(End, WorldToHeightmap);
    const FLOAT E = Extent.TransformVectorBy(WorldToHeightmap).X;
    const FVector HD = HE - HS;
    const FLOAT Length2 = HD.SizeSquared();
    const FLOAT NX = Length2 < 1e-7f ? 0.0f : HD.X / appSqrt(Length2);
    const FLOAT NY = Length2 < 1e-7f ? 0.0f : HD.Y / appSqrt(Length2);
    HS.X -= NX * E, HS.Y -= NY * E;
    HE.X += NX * E, HE.Y += NY * E;
    if ((HS.X < 0 && HE.X < 0) || (HS.Y < 0 && HE.Y < 0) || (HS.X > W - 1 && HE.X > W - 1) ||
        (HS.Y > H - 1 && HE.Y > H - 1))
        return 1;

    // An actor left from an earlier check would pass for a stored hit and could hide the hits of
    // this one.
    Result.Actor = nullptr;
    UBOOL bHit = 0;
    const INT X0 = QuadOf(HS.X, W - 2), X1 = QuadOf(HE.X, W - 2);
    if (X0 == X1)
    {
        const INT Y0 = QuadOf(HS.Y, H - 2), Y1 = QuadOf(HE.Y, H - 2);
        if (Y0 == Y1)
            return LineCheckWithQuad(X0, Y0, Result, End, Start, Extent, bShowHidden) ? 0 : 1;
        const INT Step = Y1 > Y0 ? 1 : -1;
        INT HitRow = 0;
        for (INT y = Y0;; y += Step)
        {
            FLOAT A = HE.X + ((FLOAT)y - HE.Y) * (HE.X - HS.X) / (HE.Y - HS.Y);
            FLOAT B = HE.X + ((FLOAT)(y + 1) - HE.Y) * (HE.X - HS.X) / (HE.Y - HS.Y);
            if (A > B)
                std::swap(A, B);
            for (INT x = QuadOf(A - E, W - 2), Last = QuadOf(B + E, W - 2); x <= Last; x++)
                if (LineCheckWithQuad(x, y, Result, End, Start, Extent, bShowHidden) && !bHit)
                    bHit = 1, HitRow = y;
            // The box reaches E texels sideways, so a row further on may still hold a nearer hit.
            // With E = 0 one more row is scanned after the first hit.
            if (y == Y1 || (bHit && (FLOAT)std::abs(y - HitRow) > E))
                break;
        }
        return bHit ? 0 : 1;
    }
    const INT Step = X1 > X0 ? 1 : -1;
    INT HitColumn = 0;
    for (INT x = X0;; x += Step)
    {
        // A and B are the line's Y at the column's two sides. From (1, 1) to (5, 3), column 2
        // gives 1.5 and 2.0; with E = 0.5 that scans rows 1 and 2.
        FLOAT A = HE.Y + ((FLOAT)x - HE.X) * (HE.Y - HS.Y) / (HE.X - HS.X);
        FLOAT B = HE.Y + ((FLOAT)(x + 1) - HE.X) * (HE.Y - HS.Y) / (HE.X - HS.X);
        if (A > B)
            std::swap(A, B);
        for (INT y = QuadOf(A - E, H - 2), Last = QuadOf(B + E, H - 2); y <= Last; y++)
            if (LineCheckWithQuad(x, y, Result, End, Start, Extent, bShowHidden) && !bHit)
                bHit = 1, HitColumn = x;
        if (x == X1 || (bHit && (FLOAT)std::abs(x - HitColumn) > E))
            break;
    }
    return bHit ? 0 : 1;
}

UBOOL ATerrainInfo::PointCheck(FCheckResult& Result, FVector Location, FVector Extent, INT bShowHidden)
{
    const FVector Up(0, 0, Extent.Z);
    // Drops a line through the box from top to bottom. Its extent has no Z, so the surface is not
    // raised, and adding Extent.Z to the hit afterwards puts the box's centre above it.
    if (LineCheck(Result, Location - Up, Location + Up, FVector(Extent.X, Extent.Y, 0), bShowHidden))
        return 1;
    Result.Location.Z += Extent.Z;
    return 0;
}

void UTerrainPrimitive::Serialize(FArchive& Ar)
{
    UPrimitive::Serialize(Ar);
    UObject* Owner = OwnerTerrain;
    Ar << Owner;
    // A stored object of another class becomes null, and both checks then report no hit.
    OwnerTerrain = Cast<ATerrainInfo>(Owner);
}

UBOOL UTerrainPrimitive::LineCheck(FCheckResult& Result, AActor*, FVector End, FVector Start, FVector Extent, DWORD,
                                   DWORD)
{
    return OwnerTerrain ? OwnerTerrain->LineCheck(Result, End, Start, Extent, 0) : 1;
}

UBOOL UTerrainPrimitive::PointCheck(FCheckResult& Result, AActor*, FVector Location, FVector Extent, DWORD)
{
    return OwnerTerrain ? OwnerTerrain->PointCheck(Result, Location, Extent, 0) : 1;
}
