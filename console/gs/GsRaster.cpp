#include "console/gs/GsRaster.h"

#include "console/gs/GsMemory.h"
#include "console/host/GsHost.h"

#include <cstring>
#include <vector>

namespace
{
using GsBits::Field;

INT FloorDiv(SQWORD N, SQWORD D)
{
    SQWORD Q = N / D;
    if ((N % D) && ((N < 0) != (D < 0)))
        Q--;
    return (INT)Q;
}

// The texture a context samples, decoded from TEX0, TEX1, CLAMP and TEXA.
struct FTexture
{
    INT Psm;
    const FGsLayout* Layout;
    DWORD Tbp, Tbw;
    INT Tw, Th; // log2 of width and height
    bool Tcc;
    INT Tfx;
    INT Wms, Wmt, MinU, MaxU, MinV, MaxV;
    INT Cpsm, Csa;
    INT Ta0, Ta1;
    bool Aem;
};

// The drawing state of one context, decoded from its registers.
struct FState
{
    // Frame and depth buffers.
    INT Fpsm;
    const FGsLayout* FLayout;
    DWORD Fbp, Fbw, FbMask;
    INT Zpsm;
    const FGsLayout* ZLayout;
    DWORD Zbp, ZMax;
    bool ZWrite;
    // Offset and scissor, the offset in 12.4, the scissor in pixels.
    INT OfX, OfY, ScX0, ScX1, ScY0, ScY1;
    // Tests.
    bool Ate, Date, Datm;
    INT Atst, Aref, Afail, Ztst;
    // Blending and the frame's write.
    INT BlendA, BlendB, BlendC, BlendD, Fix;
    bool Pabe, ColClamp, Dither, Fba;
    INT Dimx[4][4];
    FTexture Tex;
};

FState GStates[2];
bool GStale[2] = {true, true};
FGsRasterStats GStats;
bool GTracing;
std::vector<FGsTraceEntry> GTrace;

void Decode(INT Ctx, FState& S)
{
    const DWORD C = (DWORD)Ctx;
    const QWORD Frame = GsRegister(GS_REG_FRAME_1 + C), Zbuf = GsRegister(GS_REG_ZBUF_1 + C);
    S.Fpsm = (INT)Field(Frame, 24, 6);
    S.FLayout = GsLayoutOf(S.Fpsm);
    S.Fbp = (DWORD)Field(Frame, 0, 9) * GS_PAGE_BLOCKS;
    S.Fbw = (DWORD)Field(Frame, 16, 6);
    S.FbMask = (DWORD)(Frame >> 32);
    S.Zpsm = 0x30 | (INT)Field(Zbuf, 24, 4);
    S.ZLayout = GsLayoutOf(S.Zpsm);
    S.Zbp = (DWORD)Field(Zbuf, 0, 9) * GS_PAGE_BLOCKS;
    S.ZWrite = !Field(Zbuf, 32, 1);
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
    // Depth testing off draws as ALWAYS.
    S.Ztst = Field(Test, 16, 1) ? (INT)Field(Test, 17, 2) : 1;

    const QWORD Alpha = GsRegister(GS_REG_ALPHA_1 + C);
    S.BlendA = (INT)Field(Alpha, 0, 2);
    S.BlendB = (INT)Field(Alpha, 2, 2);
    S.BlendC = (INT)Field(Alpha, 4, 2);
    S.BlendD = (INT)Field(Alpha, 6, 2);
    S.Fix = (INT)Field(Alpha, 32, 8);
    S.Pabe = GsRegister(GS_REG_PABE) & 1;
    S.ColClamp = GsRegister(GS_REG_COLCLAMP) & 1;
    S.Fba = GsRegister(GS_REG_FBA_1 + C) & 1;
    // Dithering applies to 16-bit frames only.
    S.Dither = (GsRegister(GS_REG_DTHE) & 1) && S.FLayout && S.FLayout->Bits == 16;
    const QWORD Dimx = GsRegister(GS_REG_DIMX);
    for (INT y = 0; y < 4; y++)
        for (INT x = 0; x < 4; x++)
        {
            const INT E = (INT)Field(Dimx, y * 16 + x * 4, 3);
            S.Dimx[y][x] = E >= 4 ? E - 8 : E;
        }

    FTexture& T = S.Tex;
    const QWORD Tex0 = GsRegister(GS_REG_TEX0_1 + C), Clamp = GsRegister(GS_REG_CLAMP_1 + C);
    const QWORD Texa = GsRegister(GS_REG_TEXA);
    T.Psm = (INT)Field(Tex0, 20, 6);
    T.Layout = GsLayoutOf(T.Psm);
    T.Tbp = (DWORD)Field(Tex0, 0, 14);
    T.Tbw = (DWORD)Field(Tex0, 14, 6);
    T.Tw = (INT)Field(Tex0, 26, 4);
    T.Th = (INT)Field(Tex0, 30, 4);
    T.Tw = T.Tw > 10 ? 10 : T.Tw;
    T.Th = T.Th > 10 ? 10 : T.Th;
    T.Tcc = Field(Tex0, 34, 1);
    T.Tfx = (INT)Field(Tex0, 35, 2);
    T.Cpsm = (INT)Field(Tex0, 51, 4);
    T.Csa = (INT)Field(Tex0, 56, 5);
    T.Wms = (INT)Field(Clamp, 0, 2);
    T.Wmt = (INT)Field(Clamp, 2, 2);
    T.MinU = (INT)Field(Clamp, 4, 10);
    T.MaxU = (INT)Field(Clamp, 14, 10);
    T.MinV = (INT)Field(Clamp, 24, 10);
    T.MaxV = (INT)Field(Clamp, 34, 10);
    T.Ta0 = (INT)Field(Texa, 0, 8);
    T.Aem = Field(Texa, 15, 1);
    T.Ta1 = (INT)Field(Texa, 32, 8);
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

// A colour in 8-bit channels, R lowest, as the pipeline carries it.
inline DWORD Rgba(INT R, INT G, INT B, INT A)
{
    return (DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24;
}

// A 16-bit colour widened; its alpha through TEXA.
inline DWORD Widen16(const FTexture& T, DWORD V)
{
    const DWORD Rgb = (V & 0x1F) << 3 | ((V >> 5) & 0x1F) << 11 | ((V >> 10) & 0x1F) << 19;
    const DWORD A = (V & 0x8000) ? (DWORD)T.Ta1 : (T.Aem && !(V & 0x7FFF)) ? 0 : (DWORD)T.Ta0;
    return Rgb | A << 24;
}

// The texel (U, V) (whole texels, inside the texture) as a colour.
DWORD Texel(const FTexture& T, INT U, INT V)
{
    const DWORD A = GsUnitAddress(*T.Layout, T.Tbp, T.Tbw, (DWORD)U, (DWORD)V);
    DWORD Index;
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
    case SCE_GS_PSMT8: Index = GsLocalMemory()[A]; break;
    case SCE_GS_PSMT4: Index = GsLoad4(A) + (DWORD)T.Csa * 16; break;
    default: return Widen16(T, GsLoad16(A));
    }
    if (GsLayoutOf(T.Cpsm) && GsLayoutOf(T.Cpsm)->Bits == 16)
        return Widen16(T, GsClutEntry((INT)(Index & 511)));
    return GsClutEntry((INT)(Index & 255));
}

// Wraps a texel coordinate by the clamp mode.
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

// The colour at texture coordinates (U, V) in 1/16 texels, nearest texel.
DWORD Sample(const FTexture& T, INT U, INT V)
{
    const INT X = Wrap(U >> 4, T.Wms, 1 << T.Tw, T.MinU, T.MaxU);
    const INT Y = Wrap(V >> 4, T.Wmt, 1 << T.Th, T.MinV, T.MaxV);
    return Texel(T, X, Y);
}

/*-----------------------------------------------------------------------------
	Pixel pipeline.
-----------------------------------------------------------------------------*/

inline INT Channel(DWORD C, INT i)
{
    return (INT)((C >> (i * 8)) & 0xFF);
}

// Texture function: the texel T combined with the vertex colour F.
DWORD Combine(const FTexture& Tex, DWORD T, DWORD F)
{
    INT Out[4];
    const INT Af = Channel(F, 3), At = Channel(T, 3);
    for (INT i = 0; i < 3; i++)
    {
        const INT Ct = Channel(T, i), Cf = Channel(F, i);
        INT C;
        switch (Tex.Tfx)
        {
        case 0: C = (Ct * Cf) >> 7; break;
        case 1: C = Ct; break;
        default: C = ((Ct * Cf) >> 7) + Af; break;
        }
        Out[i] = C > 255 ? 255 : C;
    }
    if (!Tex.Tcc)
        Out[3] = Af;
    else
        switch (Tex.Tfx)
        {
        case 0: Out[3] = (At * Af) >> 7; break;
        case 2: Out[3] = At + Af > 255 ? 255 : At + Af; break;
        default: Out[3] = At; break;
        }
    if (Out[3] > 255)
        Out[3] = 255;
    return Rgba(Out[0], Out[1], Out[2], Out[3]);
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

// The frame's stored value widened to a colour (a 24-bit frame reads alpha
// 0x80, a 16-bit one 0x80 or 0).
inline DWORD FrameColour(const FState& S, DWORD Stored)
{
    if (S.FLayout->Bits == 16)
        return (Stored & 0x1F) << 3 | ((Stored >> 5) & 0x1F) << 11 | ((Stored >> 10) & 0x1F) << 19 |
               ((Stored & 0x8000) ? 0x80u << 24 : 0);
    return S.Fpsm == SCE_GS_PSMCT24 ? (Stored & 0xFFFFFF) | 0x80u << 24 : Stored;
}

// Draws pixel (X, Y) (window coordinates, inside the scissor) of colour C and
// depth Z through the tests, blending and the frame's format.
void Plot(const FState& S, INT X, INT Y, DWORD C, DWORD Z, bool Blend)
{
    GStats.Pixels++;
    INT As = Channel(C, 3);
    bool WriteFrame = true, WriteZ = S.ZWrite, WriteAlpha = true;
    if (S.Ate && !Compare(S.Atst, As, S.Aref))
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
    const DWORD FAddr = GsUnitAddress(FL, S.Fbp, S.Fbw, (DWORD)X, (DWORD)Y);
    const bool Frame16 = FL.Bits == 16;
    const DWORD Stored = Frame16 ? GsLoad16(FAddr) : GsLoad32(FAddr);
    if (S.Date && S.Fpsm != SCE_GS_PSMCT24 && (bool)(Frame16 ? Stored & 0x8000 : Stored >> 31) != S.Datm)
        return;
    if (Z > S.ZMax)
        Z = S.ZMax;
    DWORD ZAddr = 0;
    if (S.Ztst != 1 || WriteZ)
    {
        ZAddr = GsUnitAddress(*S.ZLayout, S.Zbp, S.Fbw, (DWORD)X, (DWORD)Y);
        if (S.Ztst != 1)
        {
            DWORD Zd = S.ZLayout->Bits == 16 ? GsLoad16(ZAddr) : GsLoad32(ZAddr);
            if (S.Zpsm == SCE_GS_PSMZ24)
                Zd &= 0xFFFFFF;
            if (S.Ztst == 0 || (S.Ztst == 2 && Z < Zd) || (S.Ztst == 3 && Z <= Zd))
                return;
        }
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
    if (!WriteFrame)
        return;

    const DWORD Cd = FrameColour(S, Stored);
    INT Out[3];
    const bool Mix = Blend && !(S.Pabe && As < 0x80);
    const INT Cv = S.BlendC == 0 ? As : S.BlendC == 1 ? Channel(Cd, 3) : S.Fix;
    for (INT i = 0; i < 3; i++)
    {
        const INT Cs = Channel(C, i), D = Channel(Cd, i);
        INT V = Cs;
        if (Mix)
        {
            const INT Pa = S.BlendA == 0 ? Cs : S.BlendA == 1 ? D : 0;
            const INT Pb = S.BlendB == 0 ? Cs : S.BlendB == 1 ? D : 0;
            const INT Pd = S.BlendD == 0 ? Cs : S.BlendD == 1 ? D : 0;
            V = (((Pa - Pb) * Cv) >> 7) + Pd;
        }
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
        GsStore16(FAddr, (Stored & M) | (V & ~M));
        return;
    }
    if (S.Fpsm == SCE_GS_PSMCT24)
        Mask |= 0xFF000000;
    const DWORD V = Rgba(Out[0], Out[1], Out[2], As);
    GsStore32(FAddr, (Stored & Mask) | (V & ~Mask));
}

/*-----------------------------------------------------------------------------
	Primitives.
-----------------------------------------------------------------------------*/

void DrawSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Textured = Attr & 0x10, Blend = Attr & 0x40, Uv = Attr & 0x100;
    INT Xa = V[0].X - S.OfX, Xb = V[1].X - S.OfX, Ya = V[0].Y - S.OfY, Yb = V[1].Y - S.OfY;
    INT Ua = V[0].U, Ub = V[1].U, Va = V[0].V, Vb = V[1].V;
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ua, Ub);
    if (Ya > Yb)
        std::swap(Ya, Yb), std::swap(Va, Vb);
    // Pixels with Xa <= 16x < Xb, inside the scissor.
    INT X0 = FloorDiv(Xa + 15, 16), X1 = FloorDiv(Xb + 15, 16) - 1;
    INT Y0 = FloorDiv(Ya + 15, 16), Y1 = FloorDiv(Yb + 15, 16) - 1;
    X0 = X0 < S.ScX0 ? S.ScX0 : X0;
    X1 = X1 > S.ScX1 ? S.ScX1 : X1;
    Y0 = Y0 < S.ScY0 ? S.ScY0 : Y0;
    Y1 = Y1 > S.ScY1 ? S.ScY1 : Y1;
    if (X0 > X1 || Y0 > Y1)
        return;
    const FGsVertex& Last = V[1];
    const DWORD Colour = Rgba(Last.R, Last.G, Last.B, Last.A);
    if (Textured && !Uv)
    {
        GStats.Undrawn++;
        return;
    }
    for (INT y = Y0; y <= Y1; y++)
    {
        const INT TexV = Va + FloorDiv((SQWORD)(Vb - Va) * (16 * y - Ya), Yb - Ya);
        for (INT x = X0; x <= X1; x++)
        {
            DWORD C = Colour;
            if (Textured)
            {
                const INT TexU = Ua + FloorDiv((SQWORD)(Ub - Ua) * (16 * x - Xa), Xb - Xa);
                C = Combine(S.Tex, Sample(S.Tex, TexU, TexV), Colour);
            }
            Plot(S, x, y, C, Last.Z, Blend);
        }
    }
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
    const FState& S = StateOf((Attr >> 9) & 1);
    if (!S.FLayout || S.FLayout->Bits < 16 || !S.ZLayout || (S.Tex.Psm != SCE_GS_PSMCT32 && (Attr & 0x10)))
    {
        GStats.Undrawn++;
        return;
    }
    if (Type == GS_PRIM_SPRITE)
        DrawSprite(S, V, Attr);
    else
        GStats.Undrawn++;
}

FGsRasterStats& GsRasterStats()
{
    return GStats;
}

void GsRasterStateChanged()
{
    GStale[0] = GStale[1] = true;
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
