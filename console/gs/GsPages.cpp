// The pages of local memory a rectangle of a buffer takes, and those a
// texture's texels take.
#include "console/gs/GsWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace GsDraw;

void GsRectPages(FGsPages& P, const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1)
{
    if (X0 > X1 || Y0 > Y1)
        return;
    // Coordinates wrap at 2048: a rectangle past it takes the whole width.
    if (X1 - X0 >= GS_COORD_MASK || X1 > GS_COORD_MASK || X0 < 0)
        X0 = 0, X1 = GS_COORD_MASK;
    if (Y1 - Y0 >= GS_COORD_MASK || Y1 > GS_COORD_MASK || Y0 < 0)
        Y0 = 0, Y1 = GS_COORD_MASK;
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    // A base inside a page puts the page's blocks across two pages.
    const bool Straddles = Base % GS_PAGE_BLOCKS != 0;
    const DWORD First = Base / GS_PAGE_BLOCKS;
    for (DWORD Row = (DWORD)Y0 >> L.PageShiftY; Row <= (DWORD)Y1 >> L.PageShiftY; Row++)
        for (DWORD Column = (DWORD)X0 >> L.PageShiftX; Column <= (DWORD)X1 >> L.PageShiftX; Column++)
        {
            const DWORD Page = First + Row * PagesPerRow + Column;
            P.Add(Page % GS_PAGE_COUNT);
            if (Straddles)
                P.Add((Page + 1) % GS_PAGE_COUNT);
        }
}

bool GsRectSharesMemory(const FGsLayout& L, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1)
{
    if (X0 > X1 || Y0 > Y1)
        return false;
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    const DWORD Row0 = (DWORD)Y0 >> L.PageShiftY, Row1 = (DWORD)Y1 >> L.PageShiftY;
    const DWORD Column0 = (DWORD)X0 >> L.PageShiftX, Column1 = (DWORD)X1 >> L.PageShiftX;
    // Columns past the buffer's width are the next row of pages.
    if (Row1 > Row0 && Column1 >= PagesPerRow)
        return true;
    // Past 4 MB, memory starts again.
    return (Row1 - Row0) * PagesPerRow + (Column1 - Column0) + 1 > GS_PAGE_COUNT;
}

namespace
{
// The texels a level's coordinates [Lo, Hi] reach through its wrap mode.
void WrapRange(INT Mode, INT Size, INT Min, INT Max, INT& Lo, INT& Hi)
{
    switch (Mode)
    {
    case 0:
        // Across a repeat, every texel.
        if (Hi - Lo >= Size - 1 || (Lo & ~(Size - 1)) != (Hi & ~(Size - 1)))
            Lo = 0, Hi = Size - 1;
        else
            Lo &= Size - 1, Hi &= Size - 1;
        break;
    case 1:
        Lo = std::clamp(Lo, 0, Size - 1);
        Hi = std::clamp(Hi, 0, Size - 1);
        break;
    case 2:
        if (Min <= Max)
            Lo = std::clamp(Lo, Min, Max), Hi = std::clamp(Hi, Min, Max);
        else
            Lo = Max, Hi = Min;
        break;
    default: Lo = Max, Hi = Min | Max; break;
    }
}

// The pages of texture T that 1/16-texel coordinates [U0, U1] x [V0, V1]
// of level 0 reach (at every level it may read, nearest or linear).
void TexelPages(const FTexture& T, SQWORD U0, SQWORD U1, SQWORD V0, SQWORD V1, FGsPages& Out)
{
    const bool Mipmapped = T.Mmin >= 2 && T.Mmin <= 5;
    const INT Levels = Mipmapped ? T.Mxl + 1 : 1;
    for (INT m = 0; m < Levels; m++)
    {
        const FLevel& Lv = T.Levels[m];
        // A linear read takes the texel before and after too. (Coordinates
        // far out are as far as any wrap mode needs.)
        auto Texel = [m](SQWORD C) { return (INT)std::clamp<SQWORD>(C >> m >> 4, -(1 << 20), 1 << 20); };
        INT X0 = Texel(U0) - 1, X1 = Texel(U1) + 1;
        INT Y0 = Texel(V0) - 1, Y1 = Texel(V1) + 1;
        WrapRange(T.Wms, Lv.W, Lv.MinU, Lv.MaxU, X0, X1);
        WrapRange(T.Wmt, Lv.H, Lv.MinV, Lv.MaxV, Y0, Y1);
        GsRectPages(Out, *T.Layout, Lv.Tbp, Lv.Tbw, X0, Y0, X1, Y1);
    }
}
} // namespace

void GsTexturePages(const FTexture& T, FGsPages& Out)
{
    constexpr SQWORD Far = (SQWORD)1 << 40;
    TexelPages(T, -Far, Far, -Far, Far, Out);
}

void GsPrimitiveTexels(const FState& S, INT Type, const FGsVertex* V, DWORD Attr, FGsPages& Out)
{
    const INT N = GsVertexCount(Type);
    constexpr double Limit = 1073741824.0;
    SQWORD U0 = INT64_MAX, U1 = INT64_MIN, V0 = INT64_MAX, V1 = INT64_MIN;
    for (INT i = 0; i < N; i++)
    {
        SQWORD U = V[i].U, W = V[i].V;
        if (!(Attr & ATTR_UV))
        {
            // A sprite's and a line's Q is the last vertex's.
            const double Q = Type == GS_PRIM_TRIANGLE ? V[i].Q : V[N - 1].Q;
            const double Su = V[i].S / Q * (double)(1 << (S.Tex.Tw + 4));
            const double Tv = V[i].T / Q * (double)(1 << (S.Tex.Th + 4));
            if (!(Q > 0) || !(std::fabs(Su) < Limit) || !(std::fabs(Tv) < Limit))
            {
                GsTexturePages(S.Tex, Out);
                return;
            }
            U = (SQWORD)std::floor(Su), W = (SQWORD)std::floor(Tv);
        }
        U0 = std::min(U0, U), U1 = std::max(U1, U), V0 = std::min(V0, W), V1 = std::max(V1, W);
    }
    TexelPages(S.Tex, U0 - 16, U1 + 16, V0 - 16, V1 + 16, Out);
}
