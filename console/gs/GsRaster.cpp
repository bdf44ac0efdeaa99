#include "console/gs/GsRaster.h"

#include "console/gs/GsMemory.h"
#include "console/host/GsHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using GsBits::Field;

SQWORD FloorDiv(SQWORD N, SQWORD D)
{
    const SQWORD Q = N / D;
    return (N % D) && ((N < 0) != (D < 0)) ? Q - 1 : Q;
}

// Floor division of a wide numerator by a positive divisor, with its
// remainder (0 <= R < D).
void FloorDivMod(__int128 N, SQWORD D, SQWORD& Q, SQWORD& R)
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

// A double to 1/16-texel fixed point: floor, saturated, 0 for not a number.
INT ToFixed(double D)
{
    if (!(D == D))
        return 0;
    if (D >= 1073741824.0)
        return 1 << 30;
    if (D <= -1073741824.0)
        return -(1 << 30);
    return (INT)std::floor(D);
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

/*-----------------------------------------------------------------------------
	Drawing state.
-----------------------------------------------------------------------------*/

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

FState GStates[2];
bool GStale[2] = {true, true};
FGsRasterStats GStats;
FGsRasterHook GHook;
bool GTracing;
std::vector<FGsTraceEntry> GTrace;

// The filter at a LOD (at most 16).
FFilter FilterAt(const FTexture& T, double Lod)
{
    if (!(Lod > 0))
        return {0, 0, T.Mmag};
    switch (T.Mmin)
    {
    case 2:
    case 4:
    {
        const INT M = (INT)std::floor(Lod + 0.5);
        return {M > T.Mxl ? T.Mxl : M, 0, T.Mmin == 4};
    }
    case 3:
    case 5:
    {
        const INT M = (INT)std::floor(Lod);
        if (M >= T.Mxl)
            return {T.Mxl, 0, T.Mmin == 5};
        return {M, (INT)std::floor(256.0 * (Lod - M)), T.Mmin == 5};
    }
    default: return {0, 0, (bool)(T.Mmin & 1)};
    }
}

void DecodeTexture(DWORD C, FTexture& T)
{
    const QWORD Tex0 = GsRegister(GS_REG_TEX0_1 + C), Tex1 = GsRegister(GS_REG_TEX1_1 + C);
    const QWORD Clamp = GsRegister(GS_REG_CLAMP_1 + C), Texa = GsRegister(GS_REG_TEXA);
    const QWORD Mip1 = GsRegister(GS_REG_MIPTBP1_1 + C), Mip2 = GsRegister(GS_REG_MIPTBP2_1 + C);
    T.Psm = (INT)Field(Tex0, 20, 6);
    T.Layout = GsLayoutOf(T.Psm);
    T.Tw = (INT)Field(Tex0, 26, 4);
    T.Th = (INT)Field(Tex0, 30, 4);
    T.Tw = T.Tw > 10 ? 10 : T.Tw;
    T.Th = T.Th > 10 ? 10 : T.Th;
    T.Tcc = Field(Tex0, 34, 1);
    T.Tfx = (INT)Field(Tex0, 35, 2);
    const INT Cpsm = (INT)Field(Tex0, 51, 4);
    T.Clut16 = GsLayoutOf(Cpsm) && GsLayoutOf(Cpsm)->Bits == 16;
    T.Csa = (INT)Field(Tex0, 56, 5);
    T.Clut = GsClutBuffer();
    T.Wms = (INT)Field(Clamp, 0, 2);
    T.Wmt = (INT)Field(Clamp, 2, 2);
    T.Ta0 = (INT)Field(Texa, 0, 8);
    T.Aem = Field(Texa, 15, 1);
    T.Ta1 = (INT)Field(Texa, 32, 8);
    T.Lcm = Field(Tex1, 0, 1);
    T.Mxl = (INT)Field(Tex1, 2, 3);
    T.Mxl = T.Mxl > 6 ? 6 : T.Mxl;
    T.Mmag = Field(Tex1, 5, 1);
    T.Mmin = (INT)Field(Tex1, 6, 3);
    T.L = (INT)Field(Tex1, 19, 2);
    T.K = (INT)Field(Tex1, 32, 12);
    if (T.K >= 2048)
        T.K -= 4096;
    const INT MinU = (INT)Field(Clamp, 4, 10), MaxU = (INT)Field(Clamp, 14, 10);
    const INT MinV = (INT)Field(Clamp, 24, 10), MaxV = (INT)Field(Clamp, 34, 10);
    for (INT m = 0; m < 7; m++)
    {
        FLevel& Lv = T.Levels[m];
        if (m == 0)
            Lv.Tbp = (DWORD)Field(Tex0, 0, 14), Lv.Tbw = (DWORD)Field(Tex0, 14, 6);
        else if (m < 4)
            Lv.Tbp = (DWORD)Field(Mip1, (m - 1) * 20, 14), Lv.Tbw = (DWORD)Field(Mip1, (m - 1) * 20 + 14, 6);
        else
            Lv.Tbp = (DWORD)Field(Mip2, (m - 4) * 20, 14), Lv.Tbw = (DWORD)Field(Mip2, (m - 4) * 20 + 14, 6);
        Lv.W = 1 << (T.Tw > m ? T.Tw - m : 0);
        Lv.H = 1 << (T.Th > m ? T.Th - m : 0);
        Lv.MinU = MinU >> m, Lv.MaxU = MaxU >> m, Lv.MinV = MinV >> m, Lv.MaxV = MaxV >> m;
        if (T.Layout)
        {
            const DWORD UnitsPerBlock = 2048 / (DWORD)T.Layout->Bits;
            Lv.Base = Lv.Tbp * UnitsPerBlock;
            Lv.PageRow = ((Lv.Tbw * 64 + (1u << T.Layout->PageShiftX) - 1) >> T.Layout->PageShiftX) * GS_PAGE_BLOCKS *
                         UnitsPerBlock;
        }
    }
    // The LOD matters per pixel only when it can change the filter or the
    // level; with LCM it is constant.
    const bool Mipmapped = T.Mmin >= 2 && T.Mmin <= 5;
    T.PerPixelLod = !T.Lcm && (Mipmapped || (bool)(T.Mmin & 1) != T.Mmag);
    T.Fixed = FilterAt(T, T.Lcm ? T.K / 16.0 : 0.0);
    if (!T.Lcm && !T.PerPixelLod)
        T.Fixed = {0, 0, T.Mmag};
}

void Decode(INT Ctx, FState& S)
{
    const DWORD C = (DWORD)Ctx;
    const QWORD Frame = GsRegister(GS_REG_FRAME_1 + C), Zbuf = GsRegister(GS_REG_ZBUF_1 + C);
    S.Fpsm = (INT)Field(Frame, 24, 6);
    S.FLayout = GsLayoutOf(S.Fpsm);
    // A frame of 8- or 4-bit pixels is not drawn.
    if (S.FLayout && S.FLayout->Bits < 16)
        S.FLayout = nullptr;
    S.Fbp = (DWORD)Field(Frame, 0, 9) * GS_PAGE_BLOCKS;
    S.Fbw = (DWORD)Field(Frame, 16, 6);
    S.FbMask = (DWORD)(Frame >> 32);
    S.Zpsm = 0x30 | (INT)Field(Zbuf, 24, 4);
    S.ZLayout = GsLayoutOf(S.Zpsm);
    S.Zbp = (DWORD)Field(Zbuf, 0, 9) * GS_PAGE_BLOCKS;
    S.ZWrite = !Field(Zbuf, 32, 1) && S.ZLayout;
    S.ZMax = S.Zpsm == SCE_GS_PSMZ32 ? 0xFFFFFFFF : S.Zpsm == SCE_GS_PSMZ24 ? 0xFFFFFF : 0xFFFF;

    const QWORD Offset = GsRegister(GS_REG_XYOFFSET_1 + C), Scissor = GsRegister(GS_REG_SCISSOR_1 + C);
    S.OfX = (INT)Field(Offset, 0, 16);
    S.OfY = (INT)Field(Offset, 32, 16);
    S.ScX0 = (INT)Field(Scissor, 0, 11);
    S.ScX1 = (INT)Field(Scissor, 16, 11);
    S.ScY0 = (INT)Field(Scissor, 32, 11);
    S.ScY1 = (INT)Field(Scissor, 48, 11);

    const QWORD Test = GsRegister(GS_REG_TEST_1 + C);
    S.Ate = Field(Test, 0, 1);
    S.Atst = (INT)Field(Test, 1, 3);
    S.Aref = (INT)Field(Test, 4, 8);
    S.Afail = (INT)Field(Test, 12, 2);
    S.Date = Field(Test, 14, 1);
    S.Datm = Field(Test, 15, 1);
    S.Ztst = Field(Test, 16, 1) ? (INT)Field(Test, 17, 2) : 1;
    if (!S.ZLayout)
        S.Ztst = 1;

    const QWORD Alpha = GsRegister(GS_REG_ALPHA_1 + C);
    S.BlendA = (INT)Field(Alpha, 0, 2);
    S.BlendB = (INT)Field(Alpha, 2, 2);
    S.BlendC = (INT)Field(Alpha, 4, 2);
    S.BlendD = (INT)Field(Alpha, 6, 2);
    S.Fix = (INT)Field(Alpha, 32, 8);
    S.Pabe = GsRegister(GS_REG_PABE) & 1;
    S.ColClamp = GsRegister(GS_REG_COLCLAMP) & 1;
    S.Fba = GsRegister(GS_REG_FBA_1 + C) & 1;
    S.Dither = (GsRegister(GS_REG_DTHE) & 1) && S.FLayout && S.FLayout->Bits == 16;
    const QWORD Dimx = GsRegister(GS_REG_DIMX);
    for (INT y = 0; y < 4; y++)
        for (INT x = 0; x < 4; x++)
        {
            const INT E = (INT)Field(Dimx, y * 16 + x * 4, 3);
            S.Dimx[y][x] = E >= 4 ? E - 8 : E;
        }
    const QWORD FogCol = GsRegister(GS_REG_FOGCOL);
    S.FogR = (INT)Field(FogCol, 0, 8);
    S.FogG = (INT)Field(FogCol, 8, 8);
    S.FogB = (INT)Field(FogCol, 16, 8);
    DecodeTexture(C, S.Tex);
}

const FState& StateOf(INT Ctx)
{
    if (GStale[Ctx])
    {
        Decode(Ctx, GStates[Ctx]);
        GStale[Ctx] = false;
    }
    return GStates[Ctx];
}

/*-----------------------------------------------------------------------------
	Texels.
-----------------------------------------------------------------------------*/

inline DWORD Rgba(INT R, INT G, INT B, INT A)
{
    return (DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24;
}

inline INT Channel(DWORD C, INT i)
{
    return (INT)((C >> (i * 8)) & 0xFF);
}

// A 16-bit colour widened; its alpha through TEXA.
inline DWORD Widen16(const FTexture& T, DWORD V)
{
    const DWORD Rgb = (V & 0x1F) << 3 | ((V >> 5) & 0x1F) << 11 | ((V >> 10) & 0x1F) << 19;
    const DWORD A = (V & 0x8000) ? (DWORD)T.Ta1 : (T.Aem && !(V & 0x7FFF)) ? 0 : (DWORD)T.Ta0;
    return Rgb | A << 24;
}

// A texel's value as a colour.
[[gnu::always_inline]] inline DWORD Decode(const FTexture& T, DWORD A)
{
    const DWORD* Clut = T.Clut;
    switch (T.Psm)
    {
    case SCE_GS_PSMCT32:
    case SCE_GS_PSMZ32: return GsLoad32(A);
    case SCE_GS_PSMCT24:
    case SCE_GS_PSMZ24:
    {
        const DWORD W = GsLoad32(A) & 0xFFFFFF;
        return W | (DWORD)((T.Aem && !W) ? 0 : T.Ta0) << 24;
    }
    case SCE_GS_PSMT8:
    {
        const DWORD I = GsLocalMemory()[A];
        return T.Clut16 ? Widen16(T, Clut[I]) : Clut[I];
    }
    case SCE_GS_PSMT4:
    {
        const DWORD I = GsLoad4(A) + (DWORD)T.Csa * 16;
        return T.Clut16 ? Widen16(T, Clut[I & 511]) : Clut[I & 255];
    }
    default: return Widen16(T, GsLoad16(A));
    }
}

// The unit address of row Y of a level (coordinates wrapped already): add
// the layout's part of x.
inline DWORD TexelRow(const FGsLayout& L, const FLevel& Lv, DWORD Y)
{
    Y &= GS_COORD_MASK;
    return Lv.Base + (Y >> L.PageShiftY) * Lv.PageRow + L.YInPage[Y & ((1u << L.PageShiftY) - 1)];
}

inline DWORD Texel(const FTexture& T, const FLevel& Lv, INT X, INT Y)
{
    const FGsLayout& L = *T.Layout;
    return Decode(T, (TexelRow(L, Lv, (DWORD)Y) + L.X[(DWORD)X & GS_COORD_MASK]) & L.UnitMask);
}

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

[[gnu::always_inline]] inline DWORD SampleLevel(const FTexture& T, INT M, INT U, INT V, bool Linear)
{
    const FLevel& Lv = T.Levels[M];
    U >>= M, V >>= M;
    if (!Linear)
        return Texel(T, Lv, Wrap(U >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU), Wrap(V >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const INT Su = U - 8, Sv = V - 8;
    const DWORD Fu = (DWORD)Su & 15, Fv = (DWORD)Sv & 15;
    // On a texel's centre the other three weigh nothing (copies 1:1 and 2:1).
    if (!(Fu | Fv))
        return Texel(T, Lv, Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU), Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const FGsLayout& L = *T.Layout;
    const DWORD X0 = L.X[(DWORD)Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
    const DWORD X1 = L.X[(DWORD)Wrap((Su >> 4) + 1, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
    const DWORD R0 = TexelRow(L, Lv, (DWORD)Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const DWORD R1 = TexelRow(L, Lv, (DWORD)Wrap((Sv >> 4) + 1, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const DWORD C00 = Decode(T, (R0 + X0) & L.UnitMask), C10 = Decode(T, (R0 + X1) & L.UnitMask);
    const DWORD C01 = Decode(T, (R1 + X0) & L.UnitMask), C11 = Decode(T, (R1 + X1) & L.UnitMask);
    // Two channels a word (red and blue, green and alpha): each weighted sum
    // stays below 2^16 since the weights add up to 256.
    const DWORD W00 = (16 - Fu) * (16 - Fv), W10 = Fu * (16 - Fv), W01 = (16 - Fu) * Fv, W11 = Fu * Fv;
    const DWORD Rb = (C00 & 0xFF00FF) * W00 + (C10 & 0xFF00FF) * W10 + (C01 & 0xFF00FF) * W01 + (C11 & 0xFF00FF) * W11;
    const DWORD Ga = ((C00 >> 8) & 0xFF00FF) * W00 + ((C10 >> 8) & 0xFF00FF) * W10 + ((C01 >> 8) & 0xFF00FF) * W01 +
                     ((C11 >> 8) & 0xFF00FF) * W11;
    return ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
}

// The texture's colour at (U, V) (1/16 texel) for a pixel whose Q is Q.
[[gnu::always_inline]] inline DWORD Sample(const FTexture& T, INT U, INT V, double Q)
{
    FFilter F = T.Fixed;
    if (T.PerPixelLod)
    {
        double Lod = T.K / 16.0;
        if (Q > 0)
            Lod += std::log2(1.0 / Q) * (double)(1 << T.L);
        F = FilterAt(T, Lod > 16.0 ? 16.0 : Lod);
    }
    const DWORD C0 = SampleLevel(T, F.M, U, V, F.Linear);
    if (!F.F)
        return C0;
    const DWORD C1 = SampleLevel(T, F.M + 1, U, V, F.Linear);
    DWORD Out = 0;
    for (INT i = 0; i < 4; i++)
        Out |= (DWORD)((Channel(C0, i) * (256 - F.F) + Channel(C1, i) * F.F) >> 8) << (i * 8);
    return Out;
}

/*-----------------------------------------------------------------------------
	Pixel pipeline.
-----------------------------------------------------------------------------*/

// Texture function: the texel T combined with the vertex colour F.
[[gnu::always_inline]] inline DWORD Combine(const FTexture& Tex, DWORD T, DWORD F)
{
    const INT Af = Channel(F, 3), At = Channel(T, 3);
    DWORD Rgb;
    if (Tex.Tfx == 1)
        Rgb = T & 0xFFFFFF;
    else
    {
        const INT Add = Tex.Tfx == 0 ? 0 : Af;
        Rgb = 0;
        for (INT i = 0; i < 3; i++)
        {
            const INT C = ((Channel(T, i) * Channel(F, i)) >> 7) + Add;
            Rgb |= (DWORD)(C > 255 ? 255 : C) << (i * 8);
        }
    }
    INT A = Af;
    if (Tex.Tcc)
    {
        A = Tex.Tfx == 0 ? (At * Af) >> 7 : Tex.Tfx == 2 ? At + Af : At;
        A = A > 255 ? 255 : A;
    }
    return Rgb | (DWORD)A << 24;
}

DWORD Fog(const FState& S, DWORD C, INT F)
{
    const INT R = (F * Channel(C, 0) + (255 - F) * S.FogR) >> 8;
    const INT G = (F * Channel(C, 1) + (255 - F) * S.FogG) >> 8;
    const INT B = (F * Channel(C, 2) + (255 - F) * S.FogB) >> 8;
    return Rgba(R, G, B, Channel(C, 3));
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

// A pixel's values before the pipeline.
struct FFragment
{
    DWORD Colour; // the vertex colour
    DWORD Z;
    INT F;
    INT U, V;     // 1/16 texel
    double Q;
};

// Where a row of the frame and the depth buffer starts.
struct FRow
{
    DWORD Frame, Z;
};

inline FRow RowOf(const FState& S, INT Y)
{
    return {GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y),
            S.ZLayout ? GsRowAddress(*S.ZLayout, S.Zbp, S.Fbw, (DWORD)Y) : 0};
}

// Whether drawing reads the frame's pixel: to blend, test its alpha, keep
// masked bits or a 24-bit frame's top byte.
inline bool ReadsFrame(const FState& S, DWORD Attr)
{
    return (Attr & ATTR_BLEND) || S.Date || S.FbMask || S.Fpsm == SCE_GS_PSMCT24 || (S.Ate && S.Afail == 3);
}

// The value the frame keeps for colour C drawn over its value Stored at
// (X, Y): blending, dithering, COLCLAMP, FBA, the format and the masks.
[[gnu::always_inline]] inline DWORD FrameValue(const FState& S, DWORD C, DWORD Stored, INT X, INT Y, bool Blend,
                                               bool WriteAlpha)
{
    const bool Frame16 = S.FLayout->Bits == 16;
    // Neither blended nor dithered, the channels stay as they are.
    if (!Blend && !S.Dither && !Frame16 && WriteAlpha && !S.FbMask && S.Fpsm != SCE_GS_PSMCT24)
        return S.Fba ? C | 0x80000000u : C;
    INT As = Channel(C, 3);
    INT Out[3];
    if (Blend && !(S.Pabe && As < 0x80))
    {
        DWORD Cd;
        if (Frame16)
            Cd = (Stored & 0x1F) << 3 | ((Stored >> 5) & 0x1F) << 11 | ((Stored >> 10) & 0x1F) << 19 |
                 ((Stored & 0x8000) ? 0x80u << 24 : 0);
        else
            Cd = S.Fpsm == SCE_GS_PSMCT24 ? (Stored & 0xFFFFFF) | 0x80u << 24 : Stored;
        const INT Cv = S.BlendC == 0 ? As : S.BlendC == 1 ? Channel(Cd, 3) : S.Fix;
        for (INT i = 0; i < 3; i++)
        {
            const INT Pick[3] = {Channel(C, i), Channel(Cd, i), 0};
            Out[i] = (((Pick[S.BlendA] - Pick[S.BlendB]) * Cv) >> 7) + Pick[S.BlendD];
        }
    }
    else
        Out[0] = Channel(C, 0), Out[1] = Channel(C, 1), Out[2] = Channel(C, 2);
    for (INT i = 0; i < 3; i++)
    {
        INT V = Out[i];
        if (S.Dither)
            V += S.Dimx[Y & 3][X & 3];
        Out[i] = S.ColClamp ? (V < 0 ? 0 : V > 255 ? 255 : V) : (V & 0xFF);
    }
    if (S.Fba)
        As |= 0x80;
    DWORD Mask = S.FbMask;
    if (!WriteAlpha)
        Mask |= 0xFF000000;
    if (Frame16)
    {
        const DWORD V = (DWORD)(Out[0] >> 3) | (DWORD)(Out[1] >> 3) << 5 | (DWORD)(Out[2] >> 3) << 10 |
                        (DWORD)(As >> 7) << 15;
        const DWORD M = ((Mask >> 3) & 0x1F) | ((Mask >> 11) & 0x1F) << 5 | ((Mask >> 19) & 0x1F) << 10 |
                        ((Mask >> 31) & 1) << 15;
        return (Stored & M) | (V & ~M);
    }
    if (S.Fpsm == SCE_GS_PSMCT24)
        Mask |= 0xFF000000;
    return (Stored & Mask) | (Rgba(Out[0], Out[1], Out[2], As) & ~Mask);
}

// Draws pixel (X, Y) (window coordinates, inside the scissor).
[[gnu::always_inline]] inline void Plot(const FState& S, const FRow& Row, INT X, INT Y, const FFragment& P, DWORD Attr,
                                         bool ReadFrame)
{
    DWORD C = P.Colour;
    if (Attr & ATTR_TEXTURE)
        C = Combine(S.Tex, Sample(S.Tex, P.U, P.V, P.Q), C);
    if (Attr & ATTR_FOG)
        C = Fog(S, C, P.F);
    bool WriteFrame = true, WriteZ = S.ZWrite, WriteAlpha = true;
    if (S.Ate && !Compare(S.Atst, Channel(C, 3), S.Aref))
    {
        switch (S.Afail)
        {
        case 0: return;
        case 1: WriteZ = false; break;
        case 2: WriteFrame = false; break;
        default: WriteZ = false, WriteAlpha = false; break;
        }
    }
    const FGsLayout& FL = *S.FLayout;
    const DWORD FAddr = (Row.Frame + FL.X[X]) & FL.UnitMask;
    const bool Frame16 = FL.Bits == 16;
    const DWORD Stored = ReadFrame ? (Frame16 ? GsLoad16(FAddr) : GsLoad32(FAddr)) : 0;
    if (S.Date && S.Fpsm != SCE_GS_PSMCT24 && (bool)(Frame16 ? Stored & 0x8000 : Stored >> 31) != S.Datm)
        return;
    if (S.Ztst != 1 || WriteZ)
    {
        const DWORD Z = P.Z > S.ZMax ? S.ZMax : P.Z;
        const DWORD ZAddr = (Row.Z + S.ZLayout->X[X]) & S.ZLayout->UnitMask;
        if (S.Ztst != 1)
        {
            DWORD Zd = S.ZLayout->Bits == 16 ? GsLoad16(ZAddr) : GsLoad32(ZAddr);
            if (S.Zpsm == SCE_GS_PSMZ24)
                Zd &= 0xFFFFFF;
            if (S.Ztst == 0 || (S.Ztst == 2 && Z < Zd) || (S.Ztst == 3 && Z <= Zd))
                return;
        }
        if (WriteZ)
        {
            if (S.ZLayout->Bits == 16)
                GsStore16(ZAddr, Z);
            else if (S.Zpsm == SCE_GS_PSMZ24)
                GsStore32(ZAddr, (GsLoad32(ZAddr) & 0xFF000000) | Z);
            else
                GsStore32(ZAddr, Z);
        }
    }
    if (!WriteFrame)
        return;
    const DWORD V = FrameValue(S, C, Stored, X, Y, Attr & ATTR_BLEND, WriteAlpha);
    if (Frame16)
        GsStore16(FAddr, V);
    else
        GsStore32(FAddr, V);
}

// A span of one colour with nothing to test or read: the frame's value is the
// same for every pixel.
inline bool FillsPlainly(const FState& S, DWORD Attr)
{
    return !(Attr & (ATTR_TEXTURE | ATTR_FOG)) && !ReadsFrame(S, Attr) && !S.Ate && S.Ztst == 1 && !S.ZWrite &&
           !S.Dither;
}

// Whether a texture modulated by a black colour (its alpha taken from the
// colour, or a zero alpha) leaves the texel without effect: such a sprite
// (the movie player's clear) is drawn in the plain colour, no texel read.
inline bool IgnoresTexture(const FState& S, DWORD Attr, DWORD Colour)
{
    return (Attr & ATTR_TEXTURE) && S.Tex.Tfx == 0 && (Colour & 0xFFFFFF) == 0 && (!S.Tex.Tcc || !(Colour >> 24));
}

void FillSpan(const FState& S, INT Y, INT X0, INT X1, DWORD Value)
{
    const FGsLayout& L = *S.FLayout;
    const DWORD Row = GsRowAddress(L, S.Fbp, S.Fbw, (DWORD)Y);
    if (L.Bits == 16)
        for (INT x = X0; x <= X1; x++)
            GsStore16((Row + L.X[x]) & L.UnitMask, Value);
    else
        for (INT x = X0; x <= X1; x++)
            GsStore32((Row + L.X[x]) & L.UnitMask, Value);
}

/*-----------------------------------------------------------------------------
	Primitives.
-----------------------------------------------------------------------------*/

inline DWORD ColourOf(const FGsVertex& V)
{
    return Rgba(V.R, V.G, V.B, V.A);
}

// 1/16-texel coordinates of s / q at a level-0 size of 2^Log texels.
inline INT StqFixed(double S, double Q, INT Log)
{
    return ToFixed(S / Q * (double)(1 << (Log + 4)));
}

void DrawSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Uv = Attr & ATTR_UV;
    const FGsVertex *A = &V[0], *B = &V[1];
    INT Xa = A->X - S.OfX, Xb = B->X - S.OfX, Ya = A->Y - S.OfY, Yb = B->Y - S.OfY;
    INT Ua = A->U, Ub = B->U, Va = A->V, Vb = B->V;
    double Sa = A->S, Sb = B->S, Ta = A->T, Tb = B->T;
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ua, Ub), std::swap(Sa, Sb);
    if (Ya > Yb)
        std::swap(Ya, Yb), std::swap(Va, Vb), std::swap(Ta, Tb);
    INT X0 = (INT)FloorDiv(Xa + 15, 16), X1 = (INT)FloorDiv(Xb + 15, 16) - 1;
    INT Y0 = (INT)FloorDiv(Ya + 15, 16), Y1 = (INT)FloorDiv(Yb + 15, 16) - 1;
    X0 = X0 < S.ScX0 ? S.ScX0 : X0;
    X1 = X1 > S.ScX1 ? S.ScX1 : X1;
    Y0 = Y0 < S.ScY0 ? S.ScY0 : Y0;
    Y1 = Y1 > S.ScY1 ? S.ScY1 : Y1;
    if (X0 > X1 || Y0 > Y1)
        return;
    GStats.Pixels += (QWORD)(X1 - X0 + 1) * (QWORD)(Y1 - Y0 + 1);
    FFragment P{};
    P.Colour = ColourOf(*B);
    P.Z = B->Z;
    P.F = B->F;
    P.Q = B->Q;
    if (IgnoresTexture(S, Attr, P.Colour))
        Attr &= ~(DWORD)ATTR_TEXTURE;
    if (FillsPlainly(S, Attr))
    {
        const DWORD Value = FrameValue(S, P.Colour, 0, 0, 0, false, true);
        for (INT y = Y0; y <= Y1; y++)
            FillSpan(S, y, X0, X1, Value);
        return;
    }
    const bool Read = ReadsFrame(S, Attr), Textured = Attr & ATTR_TEXTURE;
    const double Q = B->Q;
    FStep U{};
    U.Init((SQWORD)(Ub - Ua) * 16, Xb - Xa);
    const __int128 U0 = (__int128)(Ub - Ua) * (16 * X0 - Xa);
    for (INT y = Y0; y <= Y1; y++)
    {
        const FRow Row = RowOf(S, y);
        if (Textured)
        {
            if (Uv)
                P.V = Va + (INT)FloorDiv((SQWORD)(Vb - Va) * (16 * y - Ya), Yb - Ya);
            else
                P.V = StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, S.Tex.Th);
            U.Seek(U0);
        }
        for (INT x = X0; x <= X1; x++)
        {
            if (Textured)
            {
                if (Uv)
                    P.U = Ua + (INT)U.Q;
                else
                    P.U = StqFixed(Sa + (Sb - Sa) * ((double)(16 * x - Xa) / (double)(Xb - Xa)), Q, S.Tex.Tw);
                U.Next();
            }
            Plot(S, Row, x, y, P, Attr, Read);
        }
    }
}

void DrawTriangle(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Gouraud = Attr & ATTR_GOURAUD, Uv = Attr & ATTR_UV, Textured = Attr & ATTR_TEXTURE;
    SQWORD X[3], Y[3];
    for (INT i = 0; i < 3; i++)
        X[i] = V[i].X - S.OfX, Y[i] = V[i].Y - S.OfY;
    auto E = [&](INT a, INT b, SQWORD Px, SQWORD Py) { return (X[b] - X[a]) * (Py - Y[a]) - (Y[b] - Y[a]) * (Px - X[a]); };
    const SQWORD Area = E(0, 1, X[2], Y[2]);
    if (Area == 0)
        return;
    const SQWORD Sign = Area < 0 ? -1 : 1;
    // w_i(x, y) = C_i + A_i x + B_i y, per pixel.
    static const INT Edges[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    SQWORD Ce[3], Ae[3], Be[3], Bias[3];
    for (INT i = 0; i < 3; i++)
    {
        const INT a = Edges[i][0], b = Edges[i][1];
        Ce[i] = Sign * E(a, b, 0, 0);
        Ae[i] = Sign * -(Y[b] - Y[a]) * 16;
        Be[i] = Sign * (X[b] - X[a]) * 16;
        Bias[i] = (Ae[i] > 0 || (Ae[i] == 0 && Be[i] > 0)) ? 0 : 1;
    }
    const SQWORD W = Area * Sign;
    SQWORD MinY = Y[0], MaxY = Y[0];
    for (INT i = 1; i < 3; i++)
        MinY = Y[i] < MinY ? Y[i] : MinY, MaxY = Y[i] > MaxY ? Y[i] : MaxY;
    INT Y0 = (INT)FloorDiv(MinY + 15, 16), Y1 = (INT)FloorDiv(MaxY, 16);
    Y0 = Y0 < S.ScY0 ? S.ScY0 : Y0;
    Y1 = Y1 > S.ScY1 ? S.ScY1 : Y1;

    // The integer attributes the pixels need: colour when Gouraud, Z when
    // tested or written, fog with FGE, U and V with UV.
    enum
    {
        AR,
        AG,
        AB,
        AA,
        AZ,
        AF,
        AU,
        AV,
        ATTRS
    };
    bool Needed[ATTRS] = {Gouraud, Gouraud, Gouraud, Gouraud, S.Ztst > 1 || S.ZWrite, (bool)(Attr & ATTR_FOG),
                          Textured && Uv, Textured && Uv};
    INT Used[ATTRS], Count = 0;
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
            Used[Count++] = k;
    SQWORD Values[ATTRS][3];
    for (INT i = 0; i < 3; i++)
    {
        Values[AR][i] = V[i].R, Values[AG][i] = V[i].G, Values[AB][i] = V[i].B, Values[AA][i] = V[i].A;
        Values[AZ][i] = V[i].Z, Values[AF][i] = V[i].F, Values[AU][i] = V[i].U, Values[AV][i] = V[i].V;
    }
    FStep Step[ATTRS] = {};
    for (INT n = 0; n < Count; n++)
    {
        const INT k = Used[n];
        Step[k].Init(Values[k][0] * Ae[0] + Values[k][1] * Ae[1] + Values[k][2] * Ae[2], W);
    }
    const double Sv[3] = {V[0].S, V[1].S, V[2].S}, Tv[3] = {V[0].T, V[1].T, V[2].T}, Qv[3] = {V[0].Q, V[1].Q, V[2].Q};
    const bool Read = ReadsFrame(S, Attr), Plain = FillsPlainly(S, Attr) && !Gouraud;
    const DWORD Flat = ColourOf(V[2]);
    const DWORD PlainValue = Plain ? FrameValue(S, Flat, 0, 0, 0, false, true) : 0;

    FFragment P{};
    P.Colour = Flat;
    P.Z = V[2].Z;
    P.F = V[2].F;
    P.Q = V[2].Q;
    for (INT y = Y0; y <= Y1; y++)
    {
        // The pixels of the row where every w reaches its bias.
        SQWORD Lo = S.ScX0, Hi = S.ScX1;
        for (INT i = 0; i < 3 && Lo <= Hi; i++)
        {
            const SQWORD K = Bias[i] - Ce[i] - Be[i] * y;
            if (Ae[i] > 0)
            {
                const SQWORD From = -FloorDiv(-K, Ae[i]);
                Lo = From > Lo ? From : Lo;
            }
            else if (Ae[i] < 0)
            {
                const SQWORD To = FloorDiv(K, Ae[i]);
                Hi = To < Hi ? To : Hi;
            }
            else if (K > 0)
                Hi = Lo - 1;
        }
        if (Lo > Hi)
            continue;
        const INT X0 = (INT)Lo, X1 = (INT)Hi;
        GStats.Pixels += (QWORD)(X1 - X0 + 1);
        if (Plain)
        {
            FillSpan(S, y, X0, X1, PlainValue);
            continue;
        }
        const FRow Row = RowOf(S, y);
        SQWORD Wx[3];
        for (INT i = 0; i < 3; i++)
            Wx[i] = Ce[i] + Ae[i] * X0 + Be[i] * y;
        for (INT n = 0; n < Count; n++)
        {
            const INT k = Used[n];
            Step[k].Seek((__int128)Values[k][0] * Wx[0] + (__int128)Values[k][1] * Wx[1] + (__int128)Values[k][2] * Wx[2]);
        }
        for (INT x = X0; x <= X1; x++)
        {
            if (Gouraud)
                P.Colour = Rgba((INT)Step[AR].Q, (INT)Step[AG].Q, (INT)Step[AB].Q, (INT)Step[AA].Q);
            P.Z = (DWORD)Step[AZ].Q;
            P.F = (INT)Step[AF].Q;
            if (Textured)
            {
                if (Uv)
                    P.U = (INT)Step[AU].Q, P.V = (INT)Step[AV].Q;
                else
                {
                    const double Sn = Sv[0] * (double)Wx[0] + Sv[1] * (double)Wx[1] + Sv[2] * (double)Wx[2];
                    const double Tn = Tv[0] * (double)Wx[0] + Tv[1] * (double)Wx[1] + Tv[2] * (double)Wx[2];
                    const double Qn = Qv[0] * (double)Wx[0] + Qv[1] * (double)Wx[1] + Qv[2] * (double)Wx[2];
                    P.U = StqFixed(Sn, Qn, S.Tex.Tw);
                    P.V = StqFixed(Tn, Qn, S.Tex.Th);
                    P.Q = Qn / (double)W;
                }
            }
            Plot(S, Row, x, y, P, Attr, Read);
            for (INT n = 0; n < Count; n++)
                Step[Used[n]].Next();
            for (INT i = 0; i < 3; i++)
                Wx[i] += Ae[i];
        }
    }
}

void DrawLine(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Gouraud = Attr & ATTR_GOURAUD, Uv = Attr & ATTR_UV, Read = ReadsFrame(S, Attr);
    const FGsVertex *A = &V[0], *B = &V[1];
    SQWORD Xa = A->X - S.OfX, Ya = A->Y - S.OfY, Xb = B->X - S.OfX, Yb = B->Y - S.OfY;
    const bool XMajor = (Xb > Xa ? Xb - Xa : Xa - Xb) >= (Yb > Ya ? Yb - Ya : Ya - Yb);
    if (!XMajor)
        std::swap(Xa, Ya), std::swap(Xb, Yb);
    if (Xa == Xb)
        return;
    const DWORD Flat = ColourOf(*B);
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ya, Yb), std::swap(A, B);
    auto Along = [&](SQWORD Va, SQWORD Vb, SQWORD M) { return Va + FloorDiv((Vb - Va) * (16 * M - Xa), Xb - Xa); };
    FFragment P{};
    P.Q = V[1].Q;
    // Steps along the major axis outside the scissor draw nothing: skip them.
    const SQWORD Lo = XMajor ? S.ScX0 : S.ScY0, Hi = XMajor ? S.ScX1 : S.ScY1;
    for (SQWORD M = std::max(FloorDiv(Xa + 15, 16), Lo); 16 * M < Xb && M <= Hi; M++)
    {
        const SQWORD N = FloorDiv(Along(Ya, Yb, M) + 8, 16);
        const INT x = (INT)(XMajor ? M : N), y = (INT)(XMajor ? N : M);
        if (x < S.ScX0 || x > S.ScX1 || y < S.ScY0 || y > S.ScY1)
            continue;
        GStats.Pixels++;
        P.Colour = Gouraud ? Rgba((INT)Along(A->R, B->R, M), (INT)Along(A->G, B->G, M), (INT)Along(A->B, B->B, M),
                                  (INT)Along(A->A, B->A, M))
                           : Flat;
        P.Z = (DWORD)Along(A->Z, B->Z, M);
        P.F = (INT)Along(A->F, B->F, M);
        if (Uv)
            P.U = (INT)Along(A->U, B->U, M), P.V = (INT)Along(A->V, B->V, M);
        else
        {
            const double T = (double)(16 * M - Xa) / (double)(Xb - Xa), Q = V[1].Q;
            P.U = StqFixed(A->S + (B->S - A->S) * T, Q, S.Tex.Tw);
            P.V = StqFixed(A->T + (B->T - A->T) * T, Q, S.Tex.Th);
        }
        Plot(S, RowOf(S, y), x, y, P, Attr, Read);
    }
}

void DrawPoint(const FState& S, const FGsVertex& V, DWORD Attr)
{
    const INT x = (INT)FloorDiv(V.X - S.OfX + 8, 16), y = (INT)FloorDiv(V.Y - S.OfY + 8, 16);
    if (x < S.ScX0 || x > S.ScX1 || y < S.ScY0 || y > S.ScY1)
        return;
    GStats.Pixels++;
    FFragment P{ColourOf(V), V.Z, V.F, V.U, V.V, V.Q};
    if (!(Attr & ATTR_UV))
        P.U = StqFixed(V.S, V.Q, S.Tex.Tw), P.V = StqFixed(V.T, V.Q, S.Tex.Th);
    Plot(S, RowOf(S, y), x, y, P, Attr, ReadsFrame(S, Attr));
}

} // namespace

void GsRasterDraw(INT Type, const FGsVertex* V, DWORD Attr)
{
    GStats.Primitives[Type & 7]++;
    if (GTracing)
    {
        FGsTraceEntry E{};
        E.Type = Type;
        E.Attr = Attr;
        E.Count = Type == GS_PRIM_POINT ? 1 : Type == GS_PRIM_LINE || Type == GS_PRIM_SPRITE ? 2 : 3;
        std::memcpy(E.V, V, sizeof(FGsVertex) * (size_t)E.Count);
        GTrace.push_back(E);
    }
    if (GHook)
    {
        GHook(Type, V, Attr);
        return;
    }
    const FState& S = StateOf((Attr >> 9) & 1);
    // Texturing from a format the GS does not store draws untextured.
    if (!S.Tex.Layout)
        Attr &= ~(DWORD)ATTR_TEXTURE;
    if (!S.FLayout)
    {
        GStats.Undrawn++;
        return;
    }
    switch (Type)
    {
    case GS_PRIM_SPRITE: DrawSprite(S, V, Attr); break;
    case GS_PRIM_TRIANGLE: DrawTriangle(S, V, Attr); break;
    case GS_PRIM_LINE: DrawLine(S, V, Attr); break;
    case GS_PRIM_POINT: DrawPoint(S, V[0], Attr); break;
    default: break;
    }
}

FGsRasterStats& GsRasterStats()
{
    return GStats;
}

void GsRasterStateChanged()
{
    GStale[0] = GStale[1] = true;
}

void GsRasterSetHook(FGsRasterHook Hook)
{
    GHook = Hook;
}

void GsHostTrace(bool On)
{
    GTracing = On;
    GTrace.clear();
}

const std::vector<FGsTraceEntry>& GsHostTraced()
{
    return GTrace;
}
