#include "console/gs/GsFastPixels.h"

namespace GsDraw
{
namespace
{
// The sprite's texture: its fetch, filter and levels.
FSpriteTexture GSpriteTex;

/*-----------------------------------------------------------------------------
	Sprites.
-----------------------------------------------------------------------------*/

// The sprite's frame and depth by rectangle walks: no texture, no dither,
// no test per pixel but the destination alpha's without depth. Answers
// false when that does not apply.
bool SpriteByBlocks(const FState& S, const FBackEnd& B, DWORD Colour, INT X0, INT X1, INT Y0, INT Y1)
{
    if (B.Frame.Dither || B.AlphaTest || B.DepthTest || (B.DestTest && B.WriteZ))
        return false;
    if (B.WriteZ)
        FillDepth(S, B.Z, X0, X1, Y0, Y1);
    if (!B.WriteFrame)
        return true;
    const FFrameSetup& F = B.Frame;
    const bool Frame16 = F.Frame16;
    if (!B.ReadFrame)
    {
        const DWORD V = Frame16 ? FrameValue<true, BLEND_NONE, true, false>(F, Colour, 0u, 0, B.WriteAlpha)
                                : FrameValue<false, BLEND_NONE, true, false>(F, Colour, 0u, 0, B.WriteAlpha);
        FillRectangle(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, V, 0);
        return true;
    }
    const bool WriteAlpha = B.WriteAlpha, DestTest = B.DestTest, Datm = S.Datm;
    MapRectangle(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, [&](DWORD* P, INT N) {
        if (!DestTest)
        {
            FrameValues(F, P, nullptr, Colour, P, 0, 0, nullptr, WriteAlpha, N);
            return;
        }
        FrameValues(F, GOut, nullptr, Colour, P, 0, 0, nullptr, WriteAlpha, N);
        for (INT i = 0; i < N; i++)
            if ((bool)(Frame16 ? P[i] & 0x8000 : P[i] >> 31) == Datm)
                P[i] = GOut[i];
    });
    return true;
}

// Sprites that copy: texels read nearest from one level, each pixel's
// column the one after its left neighbour's and in the same place of its
// group, a texel's colour a fixed change of its value (T & Keep | Set), no
// fog, no test per pixel and the depth written elsewhere. Each span goes
// straight from the texture's groups to the frame's.
struct FCopy
{
    const FGsLayout* Texels;
    DWORD Keep, Set;
    bool ReadFrame, WriteAlpha;
};

template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_KERNEL void CopySpan(const FFrameSetup& F, const FCopy& C, DWORD TexelRow, INT Column, const FGsLayout& FL,
                           DWORD FrameRow, INT X0, INT N, const INT* Dithers)
{
    const FGsLayout& TL = *C.Texels;
    const FV8 Keep = FV8{} + C.Keep, Set = FV8{} + C.Set, Alpha = C.WriteAlpha ? ~FV8{} : FV8{};
    auto One = [&](INT i) {
        const DWORD T = (*Unit32((TexelRow + TL.X[Column + i]) & TL.UnitMask) & C.Keep) | C.Set;
        const DWORD A = (FrameRow + FL.X[X0 + i]) & FL.UnitMask;
        if constexpr (Frame16)
        {
            const DWORD Stored = C.ReadFrame ? *Unit16(A) : 0;
            *Unit16(A) = (_WORD)FrameValue<true, Blend, Masked, Dithered>(F, T, Stored, Dithers[i], C.WriteAlpha);
        }
        else
        {
            const DWORD Stored = C.ReadFrame ? *Unit32(A) : 0;
            *Unit32(A) = FrameValue<false, Blend, Masked, Dithered>(F, T, Stored, Dithers[i], C.WriteAlpha);
        }
    };
    auto Texels = [&](INT i) XN_INLINE {
        return (LoadGroup32((TexelRow + TL.X[Column + i]) & TL.UnitMask) & Keep) | Set;
    };
    constexpr INT Group = Frame16 ? 16 : 8;
    INT i = 0;
    for (; i < N && ((X0 + i) & (Group - 1)); i++)
        One(i);
    for (; i + Group <= N; i += Group)
    {
        const DWORD A = (FrameRow + FL.X[X0 + i]) & FL.UnitMask;
        if constexpr (Frame16)
        {
            // Pixels k and 8 + k share a word of the group.
            const FV8 Words = C.ReadFrame ? LoadGroup32(A >> 1) : FV8{};
            const FV8 Lo = FrameValue<true, Blend, Masked, Dithered>(F, Texels(i), Words & 0xFFFF, (FV8I)Load8(Dithers + i), Alpha);
            const FV8 Hi =
                FrameValue<true, Blend, Masked, Dithered>(F, Texels(i + 8), Words >> 16, (FV8I)Load8(Dithers + i + 8), Alpha);
            StoreGroup32(A >> 1, (Lo & 0xFFFF) | Hi << 16);
        }
        else
        {
            const FV8 Stored = C.ReadFrame ? LoadGroup32(A) : FV8{};
            StoreGroup32(A, FrameValue<false, Blend, Masked, Dithered>(F, Texels(i), Stored, (FV8I)Load8(Dithers + i), Alpha));
        }
    }
    for (; i < N; i++)
        One(i);
}

// The same for two rows from an even one, texel rows and frame rows alike:
// each group the 64 bytes of both rows.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_KERNEL void CopyPairSpan(const FFrameSetup& F, const FCopy& C, DWORD TexelRow, INT Column, const FGsLayout& FL,
                               DWORD FrameRow, INT X0, INT N, const INT* Dithers0, const INT* Dithers1)
{
    const FGsLayout& TL = *C.Texels;
    const FV8 Keep = FV8{} + C.Keep, Set = FV8{} + C.Set, Alpha = C.WriteAlpha ? ~FV8{} : FV8{};
    const DWORD RowUnits = Frame16 ? 4 : 2; // the odd row's offset, in the frame's units
    auto One = [&](INT i) {
        for (INT r = 0; r < 2; r++)
        {
            const DWORD T =
                (*Unit32((TexelRow + 2 * (DWORD)r + TL.X[Column + i]) & TL.UnitMask) & C.Keep) | C.Set;
            const DWORD A = (FrameRow + RowUnits * (DWORD)r + FL.X[X0 + i]) & FL.UnitMask;
            const INT D = (r ? Dithers1 : Dithers0)[i];
            if constexpr (Frame16)
            {
                const DWORD Stored = C.ReadFrame ? *Unit16(A) : 0;
                *Unit16(A) = (_WORD)FrameValue<true, Blend, Masked, Dithered>(F, T, Stored, D, C.WriteAlpha);
            }
            else
            {
                const DWORD Stored = C.ReadFrame ? *Unit32(A) : 0;
                *Unit32(A) = FrameValue<false, Blend, Masked, Dithered>(F, T, Stored, D, C.WriteAlpha);
            }
        }
    };
    auto Texels = [&](INT i, FV8& Row0, FV8& Row1) XN_INLINE {
        LoadRows((TexelRow + TL.X[Column + i]) & TL.UnitMask, Row0, Row1);
        Row0 = (Row0 & Keep) | Set, Row1 = (Row1 & Keep) | Set;
    };
    constexpr INT Group = Frame16 ? 16 : 8;
    INT i = 0;
    for (; i < N && ((X0 + i) & (Group - 1)); i++)
        One(i);
    for (; i + Group <= N; i += Group)
    {
        const DWORD A = (FrameRow + FL.X[X0 + i]) & FL.UnitMask;
        if constexpr (Frame16)
        {
            FV8 Words0 = {}, Words1 = {}, Lo0, Lo1, Hi0, Hi1;
            if (C.ReadFrame)
                LoadRows(A >> 1, Words0, Words1);
            Texels(i, Lo0, Lo1);
            Texels(i + 8, Hi0, Hi1);
            auto Value = [&](FV8 T, FV8 Stored, const INT* D) XN_INLINE {
                return FrameValue<true, Blend, Masked, Dithered>(F, T, Stored, (FV8I)Load8(D), Alpha) & 0xFFFF;
            };
            StoreRows(A >> 1,
                      Value(Lo0, Words0 & 0xFFFF, Dithers0 + i) | Value(Hi0, Words0 >> 16, Dithers0 + i + 8) << 16,
                      Value(Lo1, Words1 & 0xFFFF, Dithers1 + i) | Value(Hi1, Words1 >> 16, Dithers1 + i + 8) << 16);
        }
        else
        {
            FV8 Stored0 = {}, Stored1 = {}, T0, T1;
            if (C.ReadFrame)
                LoadRows(A, Stored0, Stored1);
            Texels(i, T0, T1);
            StoreRows(A, FrameValue<false, Blend, Masked, Dithered>(F, T0, Stored0, (FV8I)Load8(Dithers0 + i), Alpha),
                      FrameValue<false, Blend, Masked, Dithered>(F, T1, Stored1, (FV8I)Load8(Dithers1 + i), Alpha));
        }
    }
    for (; i < N; i++)
        One(i);
}

struct FCopyPairCall
{
    const FFrameSetup& F;
    const FCopy& C;
    DWORD TexelRow;
    INT Column;
    const FGsLayout& FL;
    DWORD FrameRow;
    INT X0, N;
    const INT *Dithers0, *Dithers1;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        CopyPairSpan<Frame16, Blend, Masked, Dithered>(F, C, TexelRow, Column, FL, FrameRow, X0, N, Dithers0,
                                                       Dithers1);
    }
};

struct FCopyCall
{
    const FFrameSetup& F;
    const FCopy& C;
    DWORD TexelRow;
    INT Column;
    const FGsLayout& FL;
    DWORD FrameRow;
    INT X0, N;
    const INT* Dithers;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        CopySpan<Frame16, Blend, Masked, Dithered>(F, C, TexelRow, Column, FL, FrameRow, X0, N, Dithers);
    }
};

// Whether the sprite's pixels copy their texels (see FCopy); fills Copy.
bool CopiesTexels(const FState& S, const FBackEnd& B, const FSpriteTexture& St, DWORD Attr, DWORD Colour, INT X0,
                  INT N, FCopy& Copy)
{
    const FTexture& T = S.Tex;
    const FSpriteLevel& L = St.Levels[0];
    const INT Format = St.Fetch.Format;
    if (St.Filter.Linear || St.Filter.F || (Attr & ATTR_FOG) || (Format != TEXEL_32 && Format != TEXEL_24) ||
        L.Runs != 1 || L.K != N || ((L.Columns[0] - X0) & 7) || !B.WriteFrame || B.AlphaTest || B.DestTest ||
        B.DepthTest || (B.WriteZ && !B.ZElsewhere))
        return false;
    // The texture function leaves the texel's RGB: decal, or modulating by
    // 0x80; its alpha is the colour's (TCC 0), or the texel's.
    const DWORD Af = Colour >> 24;
    if (T.Tfx != 1 && !(T.Tfx == 0 && (Colour & 0xFFFFFF) == 0x808080))
        return false;
    const bool TexelAlpha = T.Tcc && (T.Tfx == 1 || Af == 0x80);
    if (T.Tcc && !TexelAlpha)
        return false;
    Copy.Texels = T.Layout;
    if (!TexelAlpha)
        Copy.Keep = 0xFFFFFF, Copy.Set = Af << 24;
    else if (Format == TEXEL_24)
    {
        if (T.Aem)
            return false;
        Copy.Keep = 0xFFFFFF, Copy.Set = St.Fetch.Ta0;
    }
    else
        Copy.Keep = ~0u, Copy.Set = 0;
    Copy.ReadFrame = B.ReadFrame;
    Copy.WriteAlpha = B.WriteAlpha;
    return true;
}

// The texel row a copying sprite's row at V (1/16 texel) reads.
INT CopiedRow(const FTexture& T, const FSpriteLevel& L, INT V)
{
    return Wrap((V >> L.M) >> 4, T.Wmt, L.Lv->H, L.Lv->MinV, L.Lv->MaxV);
}

// A copying sprite's row Y, from texel row R; with Pair, rows Y and Y + 1
// (Y even) from R and R + 1 (R even).
void CopyRow(const FState& S, const FBackEnd& B, const FCopy& C, const FSpriteLevel& L, INT R, INT Y, INT X0, INT N,
             bool Pair)
{
    const DWORD TexelRow = GsDraw::TexelRow(*S.Tex.Layout, *L.Lv, (DWORD)R);
    const FFrameSetup& F = B.Frame;
    const FGsLayout& FL = *S.FLayout;
    const DWORD FrameRow = GsRowAddress(FL, S.Fbp, S.Fbw, (DWORD)Y);
    const INT *Dithers = GNoDither.data(), *Dithers1 = GNoDither.data();
    if (F.Dither)
    {
        PrepareDither(F);
        Dithers = GDitherRows[Y & 3] + (X0 & 3);
        Dithers1 = GDitherRows[(Y + 1) & 3] + (X0 & 3);
    }
    const bool Masked = (F.Frame16 ? F.Mask16 : F.Mask) || !C.WriteAlpha;
    if (Pair)
        ForFrame(F, Masked, FCopyPairCall{F, C, TexelRow, L.Columns[0], FL, FrameRow, X0, N, Dithers, Dithers1});
    else
        ForFrame(F, Masked, FCopyCall{F, C, TexelRow, L.Columns[0], FL, FrameRow, X0, N, Dithers});
}

// Whether the texture function leaves nearest texels of a 16- or 24-bit
// texture their colour and changes only their alpha (decal, or modulating
// by RGB 0x80): that alpha is then one of TEXA's two (or AEM's 0), which
// the fetch St gives changed already, and the texels go on as they are.
bool FoldsAlpha(const FTexture& T, FSpriteTexture& St, DWORD Colour)
{
    FFetch& F = St.Fetch;
    if (St.Filter.Linear || St.Filter.F || (F.Format != TEXEL_16 && F.Format != TEXEL_24) ||
        !(T.Tfx == 1 || (T.Tfx == 0 && (Colour & 0xFFFFFF) == 0x808080)))
        return false;
    const DWORD Af = Colour >> 24;
    if (!T.Tcc)
        F.Ta0 = F.Ta1 = Af << 24, F.Aem = false;
    else if (T.Tfx == 0)
    {
        F.Ta0 = CombineOne<0, true>(F.Ta0, Colour) & 0xFF000000;
        F.Ta1 = CombineOne<0, true>(F.Ta1, Colour) & 0xFF000000;
    }
    return true;
}

// Each row's V of a sprite.
INT GRowVs[SPAN];

// Whether each of the N coordinates (1/16 texel) lies on a texel's centre
// at level M, where bilinear sampling gives one texel the whole weight.
bool OnCentres(const INT* C, INT N, INT M)
{
    DWORD Fractions = 0;
    for (INT i = 0; i < N; i++)
        Fractions |= (DWORD)((C[i] >> M) - 8);
    return !(Fractions & 15);
}

} // namespace

bool FastSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    Attr = WithoutIdleBlend(S, Attr);
    const bool Uv = Attr & ATTR_UV;
    const FGsVertex* Bv = &V[1];
    // Plain locals, not bindings: the lambdas below capture them.
    const FSpriteRect R = SpriteRect(S, V);
    const INT Xa = R.Xa, Xb = R.Xb, Ya = R.Ya, Yb = R.Yb, Ua = R.Ua, Ub = R.Ub, Va = R.Va, Vb = R.Vb;
    const double Sa = R.Sa, Sb = R.Sb, Ta = R.Ta, Tb = R.Tb;
    const INT X0 = R.X0, X1 = R.X1, Y0 = R.Y0, Y1 = R.Y1;
    if (X0 > X1 || Y0 > Y1)
        return true;
    const DWORD Colour = ColourOf(*Bv);
    const double Q = Bv->Q;
    if (IgnoresTexture(S, Attr, Colour))
        Attr &= ~(DWORD)ATTR_TEXTURE;
    const bool Textured = Attr & ATTR_TEXTURE;
    const FTexture& T = S.Tex;
    FFilter Filter = Textured ? FilterFor(T, Q) : FFilter{};

    // What the sprite touches, and whether its order matters.
    const FBytes Frame = PagesOf(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1);
    const bool Depth = S.Ztst >= 2 || S.ZWrite;
    const FBytes ZPages = Depth ? PagesOf(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1) : FBytes{0, 0};
    if (Frame.Hi > GS_MEMORY_SIZE || ZPages.Hi > GS_MEMORY_SIZE || Overlap(Frame, ZPages))
        return false;
    // The texture coordinates of the columns and rows, and the texels they
    // read: none of them may lie in the pages drawn.
    const INT N = X1 - X0 + 1;
    if (Textured)
    {
        FStep U{};
        U.Init((SQWORD)(Ub - Ua) * 16, Xb - Xa);
        U.Seek((__int128)(Ub - Ua) * (16 * X0 - Xa));
        for (INT i = 0; i < N; i++)
        {
            const INT x = X0 + i;
            GUs[i] = Uv ? Ua + (INT)U.Q : StqFixed(Sa + (Sb - Sa) * ((double)(16 * x - Xa) / (double)(Xb - Xa)), Q, T.Tw);
            U.Next();
        }
        FStep Vs{};
        Vs.Init((SQWORD)(Vb - Va) * 16, Yb - Ya);
        Vs.Seek((__int128)(Vb - Va) * (16 * Y0 - Ya));
        for (INT y = Y0; y <= Y1; y++)
        {
            GRowVs[y - Y0] = Uv ? Va + (INT)Vs.Q : StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, T.Th);
            Vs.Next();
        }
        // Bilinear one-level sampling where every pixel lies on a texel's
        // centre weighs that texel alone: it is nearest sampling.
        if (Filter.Linear && !Filter.F && OnCentres(GUs, N, Filter.M) && OnCentres(GRowVs, Y1 - Y0 + 1, Filter.M))
            Filter.Linear = false;
        const INT U0 = *std::min_element(GUs, GUs + N), U1 = *std::max_element(GUs, GUs + N);
        const INT V0 = *std::min_element(GRowVs, GRowVs + (Y1 - Y0 + 1)),
                  V1 = *std::max_element(GRowVs, GRowVs + (Y1 - Y0 + 1));
        for (INT l = 0; l < (Filter.F ? 2 : 1); l++)
        {
            const INT M = Filter.M + l;
            const FLevel& Lv = T.Levels[M];
            const FTexelRect Read = TexelsRead(T, M, Filter.Linear, U0, U1, V0, V1);
            const FBytes Tex = PagesOf(*T.Layout, Lv.Tbp, Lv.Tbw, Read.U0, Read.U1, Read.V0, Read.V1);
            if (Tex.Hi > GS_MEMORY_SIZE || Overlap(Tex, Frame) || (S.ZWrite && Overlap(Tex, ZPages)))
                return false;
        }
    }

    // The colour, where it is the same for every pixel; the alpha, where
    // that is.
    DWORD Flat = Colour;
    if (!Textured && (Attr & ATTR_FOG))
        Flat = FogOne<DWORD>(Flat, Bv->F, (DWORD)S.FogR, (DWORD)S.FogG, (DWORD)S.FogB);
    const bool AlphaKnown = !Textured || !T.Tcc;
    FBackEnd B;
    B.Z = Bv->Z > S.ZMax ? S.ZMax : Bv->Z;
    Stats().Pixels += (QWORD)(X1 - X0 + 1) * (QWORD)(Y1 - Y0 + 1);
    if (!PrepareBackEnd(S, Attr, AlphaKnown, Flat >> 24, B))
    {
        Stats().Paths[GS_PATH_BLOCKS]++;
        return true;
    }
    if (!Textured && SpriteByBlocks(S, B, Flat, X0, X1, Y0, Y1))
    {
        Stats().Paths[GS_PATH_BLOCKS]++;
        return true;
    }
    // An unconditional depth of one value goes in first (it shares no
    // memory with the frame or the texture).
    if (B.WriteZ && !B.AlphaTest && !B.DestTest && !B.DepthTest)
    {
        FillDepth(S, B.Z, X0, X1, Y0, Y1);
        B.ZElsewhere = true;
    }
    FSpriteTexture& St = GSpriteTex;
    if (Textured)
    {
        St.Filter = Filter;
        PrepareFetch(T, St.Fetch);
        for (INT l = 0; l < (Filter.F ? 2 : 1); l++)
        {
            FSpriteLevel& L = St.Levels[l];
            L.M = Filter.M + l;
            L.Lv = &T.Levels[L.M];
            PrepareColumns(L, T, GUs, N, Filter.Linear);
        }
    }
    FCopy Copy;
    const bool Copies = Textured && CopiesTexels(S, B, St, Attr, Colour, X0, N, Copy);
    Stats().Paths[Copies ? GS_PATH_COPIES : GS_PATH_SPANS]++;
    const bool Folded = Textured && !Copies && FoldsAlpha(T, St, Colour);
    // Rows in pairs where no pixel is tested.
    const bool Pairs = Textured && B.WriteFrame && !B.AlphaTest && !B.DestTest && !B.DepthTest &&
                       (!B.WriteZ || B.ZElsewhere);
    auto RowV = [&](INT y) { return GRowVs[y - Y0]; };
    // Bilinear one-level texels reaching a 32-bit frame as they are: the
    // planar rows of a pair go straight into the frame.
    FSpriteLevel& L0 = St.Levels[0];
    const bool Planar = Pairs && Filter.Linear && L0.Planar && !Filter.F && !(Attr & ATTR_FOG) && KeepsTexels(T, Colour) &&
                        !B.Frame.Frame16 && !(X0 & 7);
    // The colours of row y: texels, the texture function and fog.
    auto RowColours = [&](INT y, DWORD* Texels, DWORD* Colours) {
        const DWORD* Ts = SpriteTexels(St, T, RowV(y), N, Texels, GScratch);
        const DWORD* Cs = Folded ? Ts : Combine(T, Colours, Ts, nullptr, Colour, N);
        if (Attr & ATTR_FOG)
        {
            FogSpan(Colours, Cs, nullptr, Bv->F, N, (DWORD)S.FogR, (DWORD)S.FogG, (DWORD)S.FogB);
            Cs = Colours;
        }
        return Cs;
    };
    for (INT y = Y0; y <= Y1; y++)
    {
        if (!Textured)
        {
            BackEnd(B, y, X0, N, nullptr, Flat, nullptr);
            continue;
        }
        if (Copies)
        {
            // Two rows at a time where they and their texel rows pair up.
            const INT R = CopiedRow(T, St.Levels[0], RowV(y));
            if (!(y & 1) && y < Y1 && !(R & 1) && CopiedRow(T, St.Levels[0], RowV(y + 1)) == R + 1)
            {
                CopyRow(S, B, Copy, St.Levels[0], R, y++, X0, N, true);
                continue;
            }
            CopyRow(S, B, Copy, St.Levels[0], R, y, X0, N, false);
            continue;
        }
        if (Planar && !(y & 1) && y < Y1)
        {
            auto RowAt = [&](INT C) { return Wrap(C, T.Wmt, L0.Lv->H, L0.Lv->MinV, L0.Lv->MaxV); };
            const INT Sv0 = (RowV(y) >> L0.M) - 8, Sv1 = (RowV(y + 1) >> L0.M) - 8;
            const DWORD* H0 = LineOf(St, L0, RowAt(Sv0 >> 4));
            // A row on texel centres weighs its lower texel row by 0.
            const DWORD* H1 = Sv0 & 15 ? LineOf(St, L0, RowAt((Sv0 >> 4) + 1)) : H0;
            const DWORD* H2 = LineOf(St, L0, RowAt(Sv1 >> 4));
            const DWORD* H3 = Sv1 & 15 ? LineOf(St, L0, RowAt((Sv1 >> 4) + 1)) : H2;
            PlanarPairRows(S, B.Frame, B.ReadFrame, B.WriteAlpha, y++, X0, N, H0, H1, H2, H3, (DWORD)Sv0 & 15,
                           (DWORD)Sv1 & 15);
            continue;
        }
        const DWORD* Cs = RowColours(y, GTexels, GColour);
        if (Pairs && !(y & 1) && y < Y1)
        {
            const DWORD* Cs1 = RowColours(y + 1, GTexels1, GColour1);
            PairRows(S, B.Frame, B.ReadFrame, B.WriteAlpha, y++, X0, N, Cs, Cs1);
            continue;
        }
        BackEnd(B, y, X0, N, Cs, 0, nullptr);
    }
    return true;
}

} // namespace GsDraw
