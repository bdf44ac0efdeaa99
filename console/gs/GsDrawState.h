// The drawing state of a GS context as the rasteriser reads it (decoded from
// the registers once after they change), the drawing counts, and the small
// helpers of console/gs/GsRaster.h's definitions that both of the
// rasteriser's paths use: the general one (every pixel through the whole
// pipeline, the reference) and the fast ones (console/gs/GsFastRaster.h).
#pragma once

#include "console/gs/GsMemory.h"
#include "console/gs/GsRaster.h"

#include <algorithm>
#include <cmath>

namespace GsDraw
{
enum
{
    ATTR_GOURAUD = 0x08,
    ATTR_TEXTURE = 0x10,
    ATTR_FOG = 0x20,
    ATTR_BLEND = 0x40,
    ATTR_UV = 0x100,
};

struct FLevel
{
    DWORD Tbp, Tbw;
    INT W, H; // texels
    INT MinU, MaxU, MinV, MaxV;
    DWORD Base, PageRow; // units of the base block and of a row of pages
};

// How a pixel's texture is read at a given LOD: from level M, linear or
// nearest, blended with level M + 1 by F / 256 when F is not 0.
struct FFilter
{
    INT M, F;
    bool Linear;
};

// The texture a context samples, decoded from TEX0, TEX1, CLAMP, MIPTBP and
// TEXA.
struct FTexture
{
    INT Psm;
    const FGsLayout* Layout;
    INT Tw, Th; // log2 of level 0's size
    bool Tcc;
    INT Tfx;
    INT Wms, Wmt;
    bool Clut16;
    INT Csa;
    INT Ta0, Ta1;
    bool Aem;
    bool Lcm, Mmag;
    INT Mxl, Mmin, L, K;
    FLevel Levels[7];
    const DWORD* Clut;
    // Whether the LOD is needed per pixel; when not, Fixed is the filter.
    bool PerPixelLod;
    FFilter Fixed;
};

// The drawing state of one context, decoded from its registers.
struct FState
{
    INT Fpsm;
    const FGsLayout* FLayout;
    DWORD Fbp, Fbw, FbMask;
    INT Zpsm;
    const FGsLayout* ZLayout;
    DWORD Zbp, ZMax;
    bool ZWrite;
    INT OfX, OfY, ScX0, ScX1, ScY0, ScY1;
    bool Ate, Date, Datm;
    INT Atst, Aref, Afail, Ztst;
    INT BlendA, BlendB, BlendC, BlendD, Fix;
    bool Pabe, ColClamp, Dither, Fba;
    INT Dimx[4][4];
    INT FogR, FogG, FogB;
    FTexture Tex;
};

// The decoded state of context Ctx (0 or 1).
const FState& StateOf(INT Ctx);
// The decode that made context Ctx's state (it changes with every decode).
QWORD StateVersion(INT Ctx);
// The calling thread's decodes so far: a state it draws with stays as it
// is until the next. A worker (console/gs/GsWorkers.h) counts each state it
// is handed as one (StateReplaced).
QWORD StateDecodes();
void StateReplaced();
// The CLUT buffer's loads as the calling thread's drawing knows them (its
// entries change only with them): the EE's GsClutLoads, a worker's those
// of the last palette it was handed.
QWORD ClutVersion();
void SetClutVersion(QWORD Loads);
// The calling thread's counts of drawing (the EE's are GsRasterStats').
FGsRasterStats& Stats();

// The filter at a LOD (at most 16).
FFilter FilterAt(const FTexture& T, double Lod);

// The filter for a pixel whose Q is Q.
inline FFilter FilterFor(const FTexture& T, double Q)
{
    if (!T.PerPixelLod)
        return T.Fixed;
    double Lod = T.K / 16.0;
    if (Q > 0)
        Lod += std::log2(1.0 / Q) * (double)(1 << T.L);
    return FilterAt(T, Lod > 16.0 ? 16.0 : Lod);
}

inline SQWORD FloorDiv(SQWORD N, SQWORD D)
{
    const SQWORD Q = N / D;
    return (N % D) && ((N < 0) != (D < 0)) ? Q - 1 : Q;
}

// A sprite's corners ordered left to right and top to bottom, each with its
// texture coordinates, and the pixels it covers inside the scissor (empty
// when X0 > X1 or Y0 > Y1).
struct FSpriteRect
{
    INT Xa, Xb, Ya, Yb, Ua, Ub, Va, Vb;
    double Sa, Sb, Ta, Tb;
    INT X0, X1, Y0, Y1;
};

inline FSpriteRect SpriteRect(const FState& S, const FGsVertex* V)
{
    const FGsVertex &A = V[0], &B = V[1];
    FSpriteRect R{A.X - S.OfX, B.X - S.OfX, A.Y - S.OfY, B.Y - S.OfY, A.U, B.U, A.V, B.V, A.S, B.S, A.T, B.T, 0, 0, 0, 0};
    if (R.Xa > R.Xb)
        std::swap(R.Xa, R.Xb), std::swap(R.Ua, R.Ub), std::swap(R.Sa, R.Sb);
    if (R.Ya > R.Yb)
        std::swap(R.Ya, R.Yb), std::swap(R.Va, R.Vb), std::swap(R.Ta, R.Tb);
    R.X0 = std::max((INT)FloorDiv(R.Xa + 15, 16), S.ScX0);
    R.X1 = std::min((INT)FloorDiv(R.Xb + 15, 16) - 1, S.ScX1);
    R.Y0 = std::max((INT)FloorDiv(R.Ya + 15, 16), S.ScY0);
    R.Y1 = std::min((INT)FloorDiv(R.Yb + 15, 16) - 1, S.ScY1);
    return R;
}

// A triangle's edge functions in pixels, w_i(x, y) = Ce_i + Ae_i x + Be_i y
// (a pixel is inside where every w_i reaches Bias_i; the three sum to W),
// the columns its vertices span (MinX, MaxX, in 1/16 pixel) and the rows it
// can cover inside the scissor.
struct FTriangleEdges
{
    SQWORD Ce[3], Ae[3], Be[3], Bias[3], W;
    SQWORD MinX, MaxX;
    INT Y0, Y1;
};

// False for a triangle of no area, which draws nothing.
inline bool TriangleEdges(const FState& S, const FGsVertex* V, FTriangleEdges& T)
{
    SQWORD X[3], Y[3];
    for (INT i = 0; i < 3; i++)
        X[i] = V[i].X - S.OfX, Y[i] = V[i].Y - S.OfY;
    auto E = [&](INT a, INT b, SQWORD Px, SQWORD Py) { return (X[b] - X[a]) * (Py - Y[a]) - (Y[b] - Y[a]) * (Px - X[a]); };
    const SQWORD Area = E(0, 1, X[2], Y[2]);
    if (Area == 0)
        return false;
    const SQWORD Sign = Area < 0 ? -1 : 1;
    static const INT Edges[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (INT i = 0; i < 3; i++)
    {
        const INT a = Edges[i][0], b = Edges[i][1];
        T.Ce[i] = Sign * E(a, b, 0, 0);
        T.Ae[i] = Sign * -(Y[b] - Y[a]) * 16;
        T.Be[i] = Sign * (X[b] - X[a]) * 16;
        T.Bias[i] = (T.Ae[i] > 0 || (T.Ae[i] == 0 && T.Be[i] > 0)) ? 0 : 1;
    }
    T.W = Area * Sign;
    SQWORD MinY = Y[0], MaxY = Y[0];
    T.MinX = T.MaxX = X[0];
    for (INT i = 1; i < 3; i++)
    {
        MinY = std::min(MinY, Y[i]), MaxY = std::max(MaxY, Y[i]);
        T.MinX = std::min(T.MinX, X[i]), T.MaxX = std::max(T.MaxX, X[i]);
    }
    T.Y0 = std::max((INT)FloorDiv(MinY + 15, 16), S.ScY0);
    T.Y1 = std::min((INT)FloorDiv(MaxY, 16), S.ScY1);
    return true;
}

// Floor division of a wide numerator by a positive divisor, with its
// remainder (0 <= R < D).
inline void FloorDivMod(__int128 N, SQWORD D, SQWORD& Q, SQWORD& R)
{
    if (N >= INT64_MIN && N <= INT64_MAX)
    {
        const SQWORD M = (SQWORD)N;
        Q = M / D;
        R = M % D;
    }
    else
    {
        Q = (SQWORD)(N / D);
        R = (SQWORD)(N % D);
    }
    if (R < 0)
        Q--, R += D;
}

// An attribute that steps exactly: Q = floor(N / D) with remainder R, and
// N growing by Step at each Next.
struct FStep
{
    SQWORD Q, R, Dq, Dr, D;

    void Init(SQWORD Step, SQWORD Divisor)
    {
        D = Divisor;
        FloorDivMod(Step, D, Dq, Dr);
    }
    void Seek(__int128 N) { FloorDivMod(N, D, Q, R); }
    void Next()
    {
        Q += Dq;
        R += Dr;
        if (R >= D)
            Q++, R -= D;
    }
};

// A double to 1/16-texel fixed point: floor, saturated, 0 for not a number.
inline INT ToFixed(double D)
{
    if (!(D == D))
        return 0;
    if (D >= 1073741824.0)
        return 1 << 30;
    if (D <= -1073741824.0)
        return -(1 << 30);
    return (INT)std::floor(D);
}

// 1/16-texel coordinates of s / q at a level-0 size of 2^Log texels.
inline INT StqFixed(double S, double Q, INT Log)
{
    return ToFixed(S / Q * (double)(1 << (Log + 4)));
}

inline DWORD Rgba(INT R, INT G, INT B, INT A)
{
    return (DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24;
}

inline INT Channel(DWORD C, INT i)
{
    return (INT)((C >> (i * 8)) & 0xFF);
}

inline DWORD ColourOf(const FGsVertex& V)
{
    return Rgba(V.R, V.G, V.B, V.A);
}

// A 16-bit colour widened; its alpha through TEXA.
inline DWORD Widen16(const FTexture& T, DWORD V)
{
    const DWORD Rgb = (V & 0x1F) << 3 | ((V >> 5) & 0x1F) << 11 | ((V >> 10) & 0x1F) << 19;
    const DWORD A = (V & 0x8000) ? (DWORD)T.Ta1 : (T.Aem && !(V & 0x7FFF)) ? 0 : (DWORD)T.Ta0;
    return Rgb | A << 24;
}

// A texel coordinate wrapped by its CLAMP mode.
inline INT Wrap(INT C, INT Mode, INT Size, INT Min, INT Max)
{
    switch (Mode)
    {
    case 0: return C & (Size - 1);
    case 1: return C < 0 ? 0 : C >= Size ? Size - 1 : C;
    case 2: return C < Min ? Min : C > Max ? Max : C;
    default: return (C & Min) | Max;
    }
}

// The unit address of row Y of a level (coordinates wrapped already): add
// the layout's part of x.
inline DWORD TexelRow(const FGsLayout& L, const FLevel& Lv, DWORD Y)
{
    Y &= GS_COORD_MASK;
    return Lv.Base + (Y >> L.PageShiftY) * Lv.PageRow + L.YInPage[Y & ((1u << L.PageShiftY) - 1)];
}

// Whether drawing reads the frame's pixel: to blend, test its alpha, keep
// masked bits or a 24-bit frame's top byte.
inline bool ReadsFrame(const FState& S, DWORD Attr)
{
    return (Attr & ATTR_BLEND) || S.Date || S.FbMask || S.Fpsm == SCE_GS_PSMCT24 || (S.Ate && S.Afail == 3);
}

// Whether a texture modulated by a black colour (its alpha taken from the
// colour, or a zero alpha) leaves the texel without effect: such a sprite
// (the movie player's clear) is drawn in the plain colour, no texel read.
inline bool IgnoresTexture(const FState& S, DWORD Attr, DWORD Colour)
{
    return (Attr & ATTR_TEXTURE) && S.Tex.Tfx == 0 && (Colour & 0xFFFFFF) == 0 && (!S.Tex.Tcc || !(Colour >> 24));
}

inline bool Compare(INT Test, INT A, INT Ref)
{
    switch (Test)
    {
    case 0: return false;
    case 1: return true;
    case 2: return A < Ref;
    case 3: return A <= Ref;
    case 4: return A == Ref;
    case 5: return A >= Ref;
    case 6: return A > Ref;
    default: return A != Ref;
    }
}

} // namespace GsDraw
