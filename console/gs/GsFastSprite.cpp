#include "console/gs/GsFastCompact.h"

namespace GsDraw
{
namespace
{
// The sprite's texture: its fetch, filter and levels.
thread_local FSpriteTexture GSpriteTex;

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
    const FFrameSetup& F = B.Frame;
    const bool Frame16 = F.Frame16;
    // A frame whose every bit is kept (depth written alone) is left as it is.
    if (!B.WriteFrame || (Frame16 ? F.Mask16 == 0xFFFF : F.Mask == ~0u))
        return true;
    if (!B.ReadFrame)
    {
        const DWORD V = Frame16 ? FrameValue<true, BLEND_NONE, true, false>(F, Colour, 0u, 0, B.WriteAlpha)
                                : FrameValue<false, BLEND_NONE, true, false>(F, Colour, 0u, 0, B.WriteAlpha);
        FillRectangle(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, V, 0);
        return true;
    }
    const bool WriteAlpha = B.WriteAlpha, DestTest = B.DestTest, Datm = S.Datm;
    auto Span = [&](DWORD* P, INT N) {
        if (!DestTest)
        {
            FrameValues(F, P, nullptr, Colour, P, 0, 0, nullptr, WriteAlpha, N);
            return;
        }
        FrameValues(F, GOut, nullptr, Colour, P, 0, 0, nullptr, WriteAlpha, N);
        for (INT i = 0; i < N; i++)
            if ((bool)(Frame16 ? P[i] & 0x8000 : P[i] >> 31) == Datm)
                P[i] = GOut[i];
    };
    if (ColoursRectangle(S, F))
        ColourRectangle(S, F, Colour, WriteAlpha, DestTest, Datm, X0, X1, Y0, Y1, Span);
    else
        MapRectangle(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, Span);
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
    auto Texels = [&](INT i, FV8& Row0, FV8& Row1) XN_INLINE {
        LoadRows((TexelRow + TL.X[Column + i]) & TL.UnitMask, Row0, Row1);
        Row0 = (Row0 & Keep) | Set, Row1 = (Row1 & Keep) | Set;
    };
    constexpr INT Group = Frame16 ? 16 : 8;
    // The group of pixels From to From + Group - 1 (From may be below 0):
    // made whole from its texel groups (in the same places), its pixels
    // outside the span kept. A dither past the span's is any.
    auto Partial = [&](INT From) XN_INLINE {
        const DWORD A = (FrameRow + FL.X[X0 + From]) & FL.UnitMask;
        const FV8I Lanes = FV8I{0, 1, 2, 3, 4, 5, 6, 7} + From;
        const FV8 In = (FV8)((Lanes >= 0) & (Lanes < N));
        alignas(32) INT D[2][Group] = {};
        if constexpr (Dithered)
            for (INT c = 0; c < Group; c++)
                if (From + c >= 0 && From + c < N)
                    D[0][c] = Dithers0[From + c], D[1][c] = Dithers1[From + c];
        if constexpr (Frame16)
        {
            const FV8 Put = (In & 0xFFFF) | ((FV8)((Lanes + 8 >= 0) & (Lanes + 8 < N)) & 0xFFFF0000u);
            FV8 Words0, Words1, Lo0, Lo1, Hi0, Hi1;
            LoadRows(A >> 1, Words0, Words1);
            const FV8 Stored0 = C.ReadFrame ? Words0 : FV8{}, Stored1 = C.ReadFrame ? Words1 : FV8{};
            // (A group's first eight columns before the texels' first are
            // all outside the span: any texels do.)
            Texels(Column + From < 0 ? From + 8 : From, Lo0, Lo1);
            Texels(From + 8, Hi0, Hi1);
            auto Value = [&](FV8 T, FV8 Stored, const INT* Ds) XN_INLINE {
                return FrameValue<true, Blend, Masked, Dithered>(F, T, Stored, (FV8I)Load8(Ds), Alpha) & 0xFFFF;
            };
            const FV8 V0 = Value(Lo0, Stored0 & 0xFFFF, D[0]) | Value(Hi0, Stored0 >> 16, D[0] + 8) << 16;
            const FV8 V1 = Value(Lo1, Stored1 & 0xFFFF, D[1]) | Value(Hi1, Stored1 >> 16, D[1] + 8) << 16;
            StoreRows(A >> 1, (V0 & Put) | (Words0 & ~Put), (V1 & Put) | (Words1 & ~Put));
        }
        else
        {
            FV8 Stored0, Stored1, T0, T1;
            LoadRows(A, Stored0, Stored1);
            Texels(From, T0, T1);
            const FV8 V0 = FrameValue<false, Blend, Masked, Dithered>(F, T0, C.ReadFrame ? Stored0 : FV8{},
                                                                      (FV8I)Load8(D[0]), Alpha);
            const FV8 V1 = FrameValue<false, Blend, Masked, Dithered>(F, T1, C.ReadFrame ? Stored1 : FV8{},
                                                                      (FV8I)Load8(D[1]), Alpha);
            StoreRows(A, Select(In, V0, Stored0), Select(In, V1, Stored1));
        }
    };
    INT i = 0;
    if (const INT Into = X0 & (Group - 1); Into && N > 0)
    {
        Partial(-Into);
        i = std::min(N, Group - Into);
    }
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
    if (i < N)
        Partial(i);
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

// Rows Y0 to Y1 of a copying sprite blended into a 32-bit frame, each row's
// V in RowVs: row pairs whose texel rows pair up go a group of 64 bytes at
// a time, a texel group's lanes the frame group's (the same places); other
// rows by CopyRow.
template <INT Blend, bool Masked>
XN_GS_WIDE void CopyPairsWide(const FState& S, const FBackEnd& B, const FCopy& C, const FSpriteLevel& L,
                              const INT* RowVs, INT Y0, INT Y1, INT X0, INT N)
{
    const FFrameSetup& F = B.Frame;
    const FTexture& T = S.Tex;
    const FGsLayout &TL = *C.Texels, &FL = *S.FLayout;
    BYTE* const Memory = GsLocalMemory();
    const __m512i Keep = _mm512_set1_epi32((INT)C.Keep), Set = _mm512_set1_epi32((INT)C.Set);
    const __m512i Kept = _mm512_set1_epi32((INT)(C.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    // The groups: from the one of X0, each its frame's and texels' column
    // parts, and the lanes of the first and last written.
    const INT Skip = X0 & 7, Groups = (Skip + N + 7) / 8;
    const DWORD *Fx = FL.X + (X0 - Skip), *Tx = TL.X + (L.Columns[0] - Skip);
    __mmask16 First = 0, Last = 0;
    for (INT k = 0; k < 16; k++)
    {
        First |= (__mmask16)((PairedColumn(k) >= Skip ? 1u : 0u) << k);
        Last |= (__mmask16)((PairedColumn(k) < Skip + N - 8 * (Groups - 1) ? 1u : 0u) << k);
    }
    const FGsRowParts Rows = GsRowParts(FL, S.Fbp, S.Fbw);
    for (INT y = Y0; y <= Y1; y++)
    {
        const INT R = CopiedRow(T, L, RowVs[y - Y0]);
        if ((y & 1) || y == Y1 || (R & 1) || CopiedRow(T, L, RowVs[y + 1 - Y0]) != R + 1)
        {
            CopyRow(S, B, C, L, R, y, X0, N, false);
            continue;
        }
        const DWORD TexelRow = GsDraw::TexelRow(TL, *L.Lv, (DWORD)R);
        const DWORD FrameRow = GsRowAddress(FL, Rows, (DWORD)y);
        for (INT g = 0; g < Groups; g++)
        {
            BYTE* M = Memory + (size_t)((FrameRow + Fx[8 * g]) & FL.UnitMask) * 4;
            const BYTE* Mt = Memory + (size_t)((TexelRow + Tx[8 * g]) & TL.UnitMask) * 4;
            const __m512i Texels = _mm512_ternarylogic_epi32(_mm512_loadu_si512((const void*)Mt), Keep, Set, 0xEA);
            const __mmask16 Put = (g ? (__mmask16)0xFFFF : First) & (g == Groups - 1 ? Last : (__mmask16)0xFFFF);
            _mm512_mask_storeu_epi32((void*)M, Put, BlendWide<Blend, Masked>(F, Texels, _mm512_loadu_si512((const void*)M), Kept));
        }
        y++;
    }
}

#if !defined(__clang__)
// The same into a 16-bit frame: its group of 16 columns from two texel
// groups, of its words' low and high pixels (in the same places).
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void CopyPairsWide16(const FState& S, const FBackEnd& B, const FCopy& C, const FSpriteLevel& L,
                                const INT* RowVs, INT Y0, INT Y1, INT X0, INT N)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::I FI;
    const FFrameSetup& F = B.Frame;
    const FTexture& T = S.Tex;
    const FGsLayout &TL = *C.Texels, &FL = *S.FLayout;
    BYTE* const Memory = GsLocalMemory();
    const FT Keep = FT{} + C.Keep, Set = FT{} + C.Set, Alpha = C.WriteAlpha ? ~FT{} : FT{};
    // The groups from the one of X0 (the first texel group's column may lie
    // 8 before the texels': any texels do there), the 16-bit lanes of the
    // first and last written, each lane's dither of rows from 0 and from 2.
    const INT Skip = X0 & 15, Groups = (Skip + N + 15) / 16, Tc = L.Columns[0] - Skip;
    const DWORD* Fx = FL.X + (X0 - Skip);
    const __mmask32 First = (__mmask32)~GLanesBelow16[(size_t)Skip],
                    Last = (__mmask32)GLanesBelow16[(size_t)(Skip + N - 16 * (Groups - 1))];
    FI D[2] = {};
    if constexpr (Dithered)
        for (INT h = 0; h < 2; h++)
            for (INT k = 0; k < 16; k++)
                D[h][k] = F.Dimx[(2 * h + ((k >> 1) & 1)) & 3][PairedColumn(k) & 3];
    const FGsRowParts Rows = GsRowParts(FL, S.Fbp, S.Fbw);
    for (INT y = Y0; y <= Y1; y++)
    {
        const INT R = CopiedRow(T, L, RowVs[y - Y0]);
        if ((y & 1) || y == Y1 || (R & 1) || CopiedRow(T, L, RowVs[y + 1 - Y0]) != R + 1)
        {
            CopyRow(S, B, C, L, R, y, X0, N, false);
            continue;
        }
        const DWORD TexelRow = GsDraw::TexelRow(TL, *L.Lv, (DWORD)R);
        const DWORD FrameRow = GsRowAddress(FL, Rows, (DWORD)y);
        const FI Dither = D[(y >> 1) & 1];
        for (INT g = 0; g < Groups; g++)
        {
            BYTE* M = Memory + (size_t)((FrameRow + Fx[16 * g]) & FL.UnitMask) * 2;
            const INT Column = Tc + 16 * g;
            auto Texels = [&](INT c) XN_INLINE {
                return (LoadL<16>(Memory + (size_t)((TexelRow + TL.X[c]) & TL.UnitMask) * 4) & Keep) | Set;
            };
            const FT Stored = C.ReadFrame ? LoadL<16>(M) : FT{};
            const FT Lo = FrameValue<true, Blend, Masked, Dithered>(F, Texels(Column < 0 ? Column + 8 : Column),
                                                                    Stored & 0xFFFF, Dither, Alpha);
            const FT Hi = FrameValue<true, Blend, Masked, Dithered>(F, Texels(Column + 8), Stored >> 16, Dither, Alpha);
            const __mmask32 Put = (g ? (__mmask32)~0u : First) & (g == Groups - 1 ? Last : (__mmask32)~0u);
            _mm512_mask_storeu_epi16((void*)M, Put, (__m512i)((Lo & 0xFFFF) | Hi << 16));
        }
        y++;
    }
}
#endif

struct FCopyRowsCall
{
    const FState& S;
    const FBackEnd& B;
    const FCopy& C;
    const FSpriteLevel& L;
    const INT* RowVs;
    INT Y0, Y1, X0, N;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16 && Blend != BLEND_NONE && !Dithered)
            CopyPairsWide<Blend, Masked>(S, B, C, L, RowVs, Y0, Y1, X0, N);
#if !defined(__clang__)
        if constexpr (Frame16)
            CopyPairsWide16<Blend, Masked, Dithered>(S, B, C, L, RowVs, Y0, Y1, X0, N);
#endif
    }
};

// Rows Y0 to Y1 of a copying sprite, each row's V in RowVs: two at a time
// where they and their texel rows pair up.
void CopyRows(const FState& S, const FBackEnd& B, const FCopy& C, const FSpriteLevel& L, const INT* RowVs, INT Y0,
              INT Y1, INT X0, INT N)
{
    const FFrameSetup& F = B.Frame;
#if defined(__clang__)
    const bool Wide = GWide && !F.Frame16 && F.Blend;
#else
    const bool Wide = GWide && (F.Frame16 || F.Blend);
#endif
    if (Wide)
    {
        ForFrame(F, (F.Frame16 ? F.Mask16 : F.Mask) || !C.WriteAlpha, FCopyRowsCall{S, B, C, L, RowVs, Y0, Y1, X0, N});
        return;
    }
    const FTexture& T = S.Tex;
    for (INT y = Y0; y <= Y1; y++)
    {
        const INT R = CopiedRow(T, L, RowVs[y - Y0]);
        if (!(y & 1) && y < Y1 && !(R & 1) && CopiedRow(T, L, RowVs[y + 1 - Y0]) == R + 1)
        {
            CopyRow(S, B, C, L, R, y++, X0, N, true);
            continue;
        }
        CopyRow(S, B, C, L, R, y, X0, N, false);
    }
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
thread_local INT GRowVs[SPAN];

/*-----------------------------------------------------------------------------
	Strips: bilinear one-level sprites of sixteen columns at most (effects'
	strips) whose rows go into the frame in pairs. A texel row's texels lie
	in one or two 64-byte groups of memory: both are loaded and the texels
	permuted into place (gathered where they lie further apart); each row
	is kept filtered across while the rows below read it. A batch of rows'
	colours is made first, each row placed at its columns of the frame's
	groups, then the batch goes into the frame a group of a row pair at a
	time, the pixels outside the sprite kept.
-----------------------------------------------------------------------------*/

// A row's colours in a batch: from the first group's first column, with
// room for the reads of sixteen lanes at each group.
constexpr INT STRIP_STRIDE = 48;
constexpr INT STRIP_ROWS = 32; // a batch (even)
alignas(64) thread_local DWORD GStripColours[STRIP_ROWS * STRIP_STRIDE];
thread_local INT GStripVs[STRIP_ROWS];
// Texel rows filtered across, a ring of slots (a batch fills two a row at
// most, and its first rows may read the last two of the batch before):
// each slot's red and blue, then green and alpha, sixteen lanes each; of
// strips of 8 pixels at most, both in the first sixteen lanes.
constexpr INT STRIP_SLOTS = 4 * STRIP_ROWS;
alignas(64) thread_local DWORD GStripLines[STRIP_SLOTS][32];

// What making a strip's texel rows takes, the same for each: Count (1 to
// 16) column parts of an address from First (lanes past Count First's),
// for each half of the level's columns.
struct FStripColumns
{
    __m512i Parts[2];
    DWORD First[2], Last[2];
    // Of strips of 8 pixels at most from 16 columns at most, for two texel
    // rows at once: each pixel's left column's part (Left) and right one's
    // (Right), lanes 0-7 and again 8-15.
    __m512i Left, Right;
};

struct FStripTexels
{
    const FFetch* Fetch;
    const FSpriteLevel* L;
    const FTexture* T;
    // The texture function as each channel's min(255, T x Mul / 128 + Add),
    // red and blue, green and alpha, in 16-bit halves.
    DWORD MulRb, MulGa, AddRb, AddGa;
    FStripColumns Columns;
    // The level's columns: their count, weights and the right ones' first
    // (see FSpriteLevel); Nearest: one texel a pixel (weights 16 and 0)
    // from one texel row a row.
    const DWORD *Wl, *Wr;
    INT K, Right;
    bool Nearest;
    // The next slot, and the last row's upper texel row (unwrapped; the least INT
    // before the first) with the slots of it and of the row below.
    INT Next, LastS, LastJ0, LastJ1;
    // The texture's row table (texel rows sixteen at a time where it is in
    // registers).
    FRowTable Rows;
};

// The stored texels of a row (unit address Row) at one half's columns, in
// sixteen lanes (past Count, any): their one or two 64-byte groups loaded
// and permuted, or gathered where they lie further apart.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i StripTexels(const FStripColumns& C, INT h, DWORD UnitMask, bool Wide,
                                                            DWORD Row)
{
    const DWORD First = (Row + C.First[h]) & UnitMask, Last = (Row + C.Last[h]) & UnitMask;
    const __m512i A = _mm512_and_si512(_mm512_add_epi32(_mm512_set1_epi32((INT)Row), C.Parts[h]),
                                       _mm512_set1_epi32((INT)UnitMask));
    // A group is 16 units of 32 bits, or 32 of 16.
    const INT Shift = Wide ? 4 : 5;
    const __m512i G = _mm512_maskz_srli_epi32(0xFFFF, A, (unsigned)Shift);
    const __mmask16 In0 = _mm512_cmpeq_epi32_mask(G, _mm512_set1_epi32((INT)(First >> Shift)));
    const __mmask16 In1 = _mm512_cmpeq_epi32_mask(G, _mm512_set1_epi32((INT)(Last >> Shift)));
    const BYTE* M = GsLocalMemory();
    __m512i T;
    if ((__mmask16)(In0 | In1) == (__mmask16)0xFFFF)
    {
        const __m512i G0 = _mm512_load_si512((const void*)(M + (size_t)(First >> Shift) * 64));
        const __m512i G1 = _mm512_load_si512((const void*)(M + (size_t)(Last >> Shift) * 64));
        const __m512i Word = Wide ? _mm512_and_si512(A, _mm512_set1_epi32(15))
                                  : _mm512_maskz_srli_epi32(0xFFFF, _mm512_and_si512(A, _mm512_set1_epi32(31)), 1);
        T = _mm512_permutex2var_epi32(G0, _mm512_mask_or_epi32(Word, (__mmask16)~In0, Word, _mm512_set1_epi32(16)), G1);
    }
    else
        T = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, Wide ? A : _mm512_maskz_srli_epi32(0xFFFF, A, 1), (const void*)M, 4);
    if (Wide)
        return T;
    return _mm512_and_si512(_mm512_maskz_srlv_epi32(0xFFFF, T, _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(A, _mm512_set1_epi32(1)), 4)),
                            _mm512_set1_epi32(0xFFFF));
}

// Stored 24- or 16-bit texels made colours, as ColoursOf does.
template <INT Format>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i StripTexelColours(const FFetch& F, __m512i T)
{
    const __m512i Ta0 = _mm512_set1_epi32((INT)F.Ta0);
    if constexpr (Format == TEXEL_24)
    {
        T = _mm512_and_si512(T, _mm512_set1_epi32(0xFFFFFF));
        const __mmask16 Zero = F.Aem ? _mm512_testn_epi32_mask(T, T) : 0;
        return _mm512_or_si512(T, _mm512_maskz_mov_epi32((__mmask16)~Zero, Ta0));
    }
    else
    {
        const __m512i Five = _mm512_set1_epi32(0x1F);
        const __m512i Rgb = _mm512_or_si512(
            _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(T, Five), 3),
                            _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, T, 5), Five), 11)),
            _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, T, 10), Five), 19));
        const __mmask16 Zero = F.Aem ? _mm512_testn_epi32_mask(T, _mm512_set1_epi32(0x7FFF)) : 0;
        __m512i A = _mm512_maskz_mov_epi32((__mmask16)~Zero, Ta0);
        A = _mm512_mask_mov_epi32(A, _mm512_test_epi32_mask(T, _mm512_set1_epi32(0x8000)), _mm512_set1_epi32((INT)F.Ta1));
        return _mm512_or_si512(Rgb, A);
    }
}

// The column parts of K (1 to 32) columns.
XN_GS_WIDE void PrepareStripColumns(FStripColumns& C, const DWORD* ColumnX, INT K)
{
    for (INT h = 0; h < 2; h++)
    {
        const DWORD* Parts = ColumnX + 16 * h;
        const INT Count = std::clamp(K - 16 * h, 1, 16);
        const __mmask16 Lanes = (__mmask16)((1u << Count) - 1);
        C.Parts[h] = _mm512_mask_blend_epi32(Lanes, _mm512_set1_epi32((INT)Parts[0]), _mm512_maskz_loadu_epi32(Lanes, Parts));
        C.First[h] = Parts[0], C.Last[h] = Parts[Count - 1];
    }
}

// The pair parts (see FStripColumns) of K (1 to 16) columns whose right
// ones start at Right.
XN_GS_WIDE void PrepareStripPairs(FStripColumns& C, const DWORD* ColumnX, INT K, INT Right)
{
    alignas(64) DWORD L[16], R[16];
    for (INT j = 0; j < 16; j++)
        L[j] = ColumnX[std::min(j & 7, K - 1)], R[j] = ColumnX[std::min(Right + (j & 7), K - 1)];
    C.Left = _mm512_load_si512((const void*)L), C.Right = _mm512_load_si512((const void*)R);
}

// Two texel rows' (unit addresses Row0 and Row1) stored 32-bit texels at
// the pixels' left columns (A) and right ones (B), lanes 0-7 the first
// row's and 8-15 the second's, where they all lie in the first row's one or
// two groups (answers false where they do not): both taken by one permute
// each from the two groups' loads.
XN_GS_WIDE [[gnu::always_inline]] inline bool StripTexelPair(const FStripColumns& C, DWORD UnitMask, DWORD Row0, DWORD Row1,
                                                            __m512i& A, __m512i& B)
{
    const DWORD First = ((Row0 + C.First[0]) & UnitMask) >> 4, Last = ((Row0 + C.Last[0]) & UnitMask) >> 4;
    const __m512i Rows = _mm512_mask_set1_epi32(_mm512_set1_epi32((INT)Row0), 0xFF00, (INT)Row1);
    const __m512i Mask = _mm512_set1_epi32((INT)UnitMask);
    const __m512i Aa = _mm512_and_si512(_mm512_add_epi32(Rows, C.Left), Mask);
    const __m512i Ab = _mm512_and_si512(_mm512_add_epi32(Rows, C.Right), Mask);
    const __m512i Ga = _mm512_maskz_srli_epi32(0xFFFF, Aa, 4), Gb = _mm512_maskz_srli_epi32(0xFFFF, Ab, 4);
    const __m512i G0 = _mm512_set1_epi32((INT)First), G1 = _mm512_set1_epi32((INT)Last);
    const __mmask16 A0 = _mm512_cmpeq_epi32_mask(Ga, G0), B0 = _mm512_cmpeq_epi32_mask(Gb, G0);
    if ((__mmask16)((A0 | _mm512_cmpeq_epi32_mask(Ga, G1)) & (B0 | _mm512_cmpeq_epi32_mask(Gb, G1))) != (__mmask16)0xFFFF)
        return false;
    const BYTE* M = GsLocalMemory();
    const __m512i M0 = _mm512_load_si512((const void*)(M + (size_t)First * 64));
    const __m512i M1 = _mm512_load_si512((const void*)(M + (size_t)Last * 64));
    const __m512i Fifteen = _mm512_set1_epi32(15), Sixteen = _mm512_set1_epi32(16);
    const __m512i Wa = _mm512_and_si512(Aa, Fifteen), Wb = _mm512_and_si512(Ab, Fifteen);
    A = _mm512_permutex2var_epi32(M0, _mm512_mask_or_epi32(Wa, (__mmask16)~A0, Wa, Sixteen), M1);
    B = _mm512_permutex2var_epi32(M0, _mm512_mask_or_epi32(Wb, (__mmask16)~B0, Wb, Sixteen), M1);
    return true;
}

// The weights of nearest texels: each pixel's texel whole, the next none.
alignas(64) constexpr std::array<DWORD, 16> GStripWhole = {
    0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010,
    0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010, 0x100010};
alignas(64) constexpr std::array<DWORD, 16> GStripNone{};

// Two filtered texel rows weighed down: 16 Upper + Fv (Lower - Upper) in
// 16-bit lanes is the sum Upper (16 - Fv) + Lower Fv (which fits 16 bits).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i StripDown(const DWORD* Upper, const DWORD* Lower, const DWORD* Fv)
{
    const __m512i U = _mm512_load_si512((const void*)Upper);
    return _mm512_add_epi16(_mm512_slli_epi16(U, 4), _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_load_si512((const void*)Lower), U),
                                                                        _mm512_set1_epi32((INT)*Fv)));
}

// The texture function of a strip's texels: none, an alpha of one value in
// place of theirs (AddGa's top byte), or each channel's min(255,
// T x Mul / 128 + Add).
enum
{
    STRIP_KEPT,
    STRIP_ALPHA,
    STRIP_COMBINED,
};

// The texel rows of a batch of rows of V coordinates Vs: each row's slots
// of its upper and lower texel rows (J0s, J1s; a row reading those of the
// row before shares them) and its weight down (Fvs, in both 16-bit
// halves); the new texel rows filtered across into their slots.
struct FStripRows
{
    alignas(64) INT J0s[STRIP_ROWS], J1s[STRIP_ROWS];
    alignas(64) DWORD Fvs[STRIP_ROWS];
};

// A batch's slots at once where each row's upper texel row is the row
// before's or the next one (the first row's likewise from the batch
// before, unless it starts the strip). StripLines' loop then gives each
// new texel row the next slot, and the last row's two texel rows hold the
// two slots before Next, so a row's slots are its upper texel row and the
// next plus one offset. Answers false for other rows.
XN_GS_WIDE [[gnu::always_inline]] inline bool RunningRows(FStripTexels& X, const INT* Vs, INT Rows, FStripRows& Out,
                                                         INT* Lines, INT* Slots, INT& Count)
{
    const INT M = X.L->M;
    const __mmask16 In0 = Rows >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << Rows) - 1);
    const __mmask16 In1 = Rows >= 32 ? (__mmask16)0xFFFF : Rows > 16 ? (__mmask16)((1u << (Rows - 16)) - 1) : (__mmask16)0;
    const __m512i Shift = _mm512_set1_epi32(M), Eight = _mm512_set1_epi32(8), One = _mm512_set1_epi32(1);
    const __m512i Sv0 = _mm512_sub_epi32(_mm512_maskz_srav_epi32(0xFFFF, _mm512_maskz_loadu_epi32(In0, Vs), Shift), Eight);
    const __m512i Sv1 = _mm512_sub_epi32(_mm512_maskz_srav_epi32(0xFFFF, _mm512_maskz_loadu_epi32(In1, Vs + 16), Shift), Eight);
    const __m512i S0 = _mm512_maskz_srai_epi32(0xFFFF, Sv0, 4), S1 = _mm512_maskz_srai_epi32(0xFFFF, Sv1, 4);
    // Each row's texel row less the row before's (the first row's checked
    // only after a batch).
    const bool First = X.LastS == std::numeric_limits<INT>::min();
    const __m512i Step0 = _mm512_sub_epi32(S0, _mm512_maskz_alignr_epi32(0xFFFF, S0, _mm512_set1_epi32(X.LastS), 15));
    const __m512i Step1 = _mm512_sub_epi32(S1, _mm512_maskz_alignr_epi32(0xFFFF, S1, S0, 15));
    const __mmask16 Check0 = In0 & (First ? (__mmask16)0xFFFE : (__mmask16)0xFFFF);
    if (_mm512_mask_cmple_epu32_mask(Check0, Step0, One) != Check0 || _mm512_mask_cmple_epu32_mask(In1, Step1, One) != In1)
        return false;
    const INT Last = ((Vs[Rows - 1] >> M) - 8) >> 4;
    const INT From = First ? ((Vs[0] >> M) - 8) >> 4 : X.LastS + 2, Off = X.Next - From;
    for (INT s = From; s <= Last + 1; s++)
        Lines[Count] = s, Slots[Count++] = (s + Off) & (STRIP_SLOTS - 1);
    const __m512i O = _mm512_set1_epi32(Off), O1 = _mm512_set1_epi32(Off + 1), Ring = _mm512_set1_epi32(STRIP_SLOTS - 1);
    _mm512_store_si512((void*)Out.J0s, _mm512_and_si512(_mm512_add_epi32(S0, O), Ring));
    _mm512_store_si512((void*)(Out.J0s + 16), _mm512_and_si512(_mm512_add_epi32(S1, O), Ring));
    _mm512_store_si512((void*)Out.J1s, _mm512_and_si512(_mm512_add_epi32(S0, O1), Ring));
    _mm512_store_si512((void*)(Out.J1s + 16), _mm512_and_si512(_mm512_add_epi32(S1, O1), Ring));
    const __m512i Fifteen = _mm512_set1_epi32(15);
    const __m512i F0 = _mm512_and_si512(Sv0, Fifteen), F1 = _mm512_and_si512(Sv1, Fifteen);
    _mm512_store_si512((void*)Out.Fvs, _mm512_or_si512(F0, _mm512_maskz_slli_epi32(0xFFFF, F0, 16)));
    _mm512_store_si512((void*)(Out.Fvs + 16), _mm512_or_si512(F1, _mm512_maskz_slli_epi32(0xFFFF, F1, 16)));
    X.Next += Last + 2 - From;
    X.LastS = Last, X.LastJ0 = (Last + Off) & (STRIP_SLOTS - 1), X.LastJ1 = (Last + 1 + Off) & (STRIP_SLOTS - 1);
    return true;
}

template <INT Format>
XN_GS_WIDE void StripLines(FStripTexels& X, const INT* Vs, INT Rows, FStripRows& Out)
{
    const FSpriteLevel& L = *X.L;
    const FLevel& Lv = *L.Lv;
    const FTexture& T = *X.T;
    const bool Two = L.N <= 8, Nearest = X.Nearest;
    INT Lines[2 * STRIP_ROWS], Slots[2 * STRIP_ROWS], Count = 0;
    INT* J0s = Out.J0s;
    INT* J1s = Out.J1s;
    DWORD* Fvs = Out.Fvs;
    if (Nearest || !RunningRows(X, Vs, Rows, Out, Lines, Slots, Count))
    {
        INT S = X.LastS, J0 = X.LastJ0, J1 = X.LastJ1, Next = X.Next;
        for (INT r = 0; r < Rows; r++)
        {
            const INT Sv = (Vs[r] >> L.M) - (Nearest ? 0 : 8), s = Sv >> 4;
            Fvs[r] = Nearest ? 0 : ((DWORD)Sv & 15) * 0x10001u;
            if (s != S && Nearest)
            {
                J0 = J1 = Next++ & (STRIP_SLOTS - 1);
                Lines[Count] = s, Slots[Count++] = J0;
                S = s;
            }
            else if (s != S)
            {
                if (s == S + 1)
                    J0 = J1;
                else
                {
                    J0 = Next++ & (STRIP_SLOTS - 1);
                    Lines[Count] = s, Slots[Count++] = J0;
                }
                J1 = Next++ & (STRIP_SLOTS - 1);
                Lines[Count] = s + 1, Slots[Count++] = J1;
                S = s;
            }
            J0s[r] = J0, J1s[r] = J1;
        }
        X.LastS = S, X.LastJ0 = J0, X.LastJ1 = J1, X.Next = Next;
    }
    // The new texel rows filtered across, as NarrowLine does.
    DWORD RowAt[2 * STRIP_ROWS];
    const FGsLayout& TL = *X.Fetch->Layout;
    if (X.Rows.Registers && Count > 8)
    {
        // Sixteen at a time (as TexelRow makes them), where there are a
        // few.
        for (INT k = 0; k < Count; k += 16)
        {
            const __mmask16 In = Count - k >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << (Count - k)) - 1);
            const __m512i Y = WrapWide(_mm512_maskz_loadu_epi32(In, (const void*)(Lines + k)), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV);
            _mm512_mask_storeu_epi32((void*)(RowAt + k), In, RowsWide(TL, Lv, X.Rows, Y, In));
        }
    }
    else
        for (INT k = 0; k < Count; k++)
            RowAt[k] = TexelRow(TL, Lv, (DWORD)Wrap(Lines[k], T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    {
        const FStripColumns& C = X.Columns;
        const DWORD UnitMask = TL.UnitMask;
        const bool Wide = TL.Bits == 32, Far = X.K > 16;
        const __m512i Right = _mm512_add_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                                               _mm512_set1_epi32(X.Right));
        const __m512i Low = _mm512_set1_epi32(0xFF00FF);
        __m512i Wa = _mm512_load_si512((const void*)X.Wl), Wb = _mm512_load_si512((const void*)X.Wr);
        if (Two)
            Wa = _mm512_maskz_shuffle_i64x2(0xFF, Wa, Wa, 0x44), Wb = _mm512_maskz_shuffle_i64x2(0xFF, Wb, Wb, 0x44);
        const FFetch& Fetch = *X.Fetch;
        const bool Pairs = Two && !Far && Wide;
        for (INT k = 0; k < Count; k++)
        {
            // Two texel rows from the same groups at once: each row's
            // channel pairs weighed across in one half of the lanes.
            __m512i Pa, Pb;
            if (Pairs && k + 1 < Count && StripTexelPair(C, UnitMask, RowAt[k], RowAt[k + 1], Pa, Pb))
            {
                if constexpr (Format != TEXEL_32)
                    Pa = StripTexelColours<Format>(Fetch, Pa), Pb = StripTexelColours<Format>(Fetch, Pb);
                const __m512i Rb = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(Pa, Low), Wa),
                                                    _mm512_mullo_epi16(_mm512_and_si512(Pb, Low), Wb));
                const __m512i Ga = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, Pa, 8), Low), Wa),
                                                    _mm512_mullo_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, Pb, 8), Low), Wb));
                _mm512_store_si512((void*)GStripLines[Slots[k]], _mm512_maskz_shuffle_i64x2(0xFF, Rb, Ga, 0x44));
                _mm512_store_si512((void*)GStripLines[Slots[k + 1]], _mm512_maskz_shuffle_i64x2(0xFF, Rb, Ga, 0xEE));
                k++;
                continue;
            }
            __m512i T0 = StripTexels(C, 0, UnitMask, Wide, RowAt[k]);
            __m512i T1 = Far ? StripTexels(C, 1, UnitMask, Wide, RowAt[k]) : _mm512_setzero_si512();
            if constexpr (Format != TEXEL_32)
            {
                T0 = StripTexelColours<Format>(Fetch, T0);
                if (Far)
                    T1 = StripTexelColours<Format>(Fetch, T1);
            }
            const __m512i A = T0, B = _mm512_permutex2var_epi32(T0, Right, T1);
            DWORD* Line = GStripLines[Slots[k]];
            if (Two)
            {
                // Red and blue of the eight columns, then green and alpha.
                const __m512i Ap = _mm512_and_si512(_mm512_maskz_shuffle_i64x2(0xFF, A, _mm512_maskz_srli_epi32(0xFFFF, A, 8), 0x44), Low);
                const __m512i Bp = _mm512_and_si512(_mm512_maskz_shuffle_i64x2(0xFF, B, _mm512_maskz_srli_epi32(0xFFFF, B, 8), 0x44), Low);
                _mm512_store_si512((void*)Line, _mm512_add_epi16(_mm512_mullo_epi16(Ap, Wa), _mm512_mullo_epi16(Bp, Wb)));
                continue;
            }
            _mm512_store_si512((void*)Line, _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(A, Low), Wa),
                                                             _mm512_mullo_epi16(_mm512_and_si512(B, Low), Wb)));
            _mm512_store_si512((void*)(Line + 16),
                               _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, A, 8), Low), Wa),
                                                _mm512_mullo_epi16(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, B, 8), Low), Wb)));
        }
    }
}

// The colours of Rows rows (an even number) of V coordinates Vs into Out
// (a row each STRIP_STRIDE, from entry Skip): their texel rows (see
// StripLines) filtered down, through the texture function (see below);
// strips of 8 pixels at most two rows a register.
template <INT Format, INT Function>
XN_GS_WIDE void StripColours(FStripTexels& X, const INT* Vs, INT Rows, DWORD* Out, INT Skip)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::U16 FH;
    const bool Two = X.L->N <= 8;
    // Nearest texels are the colours as they are (weighed 16 across and
    // down, the filters' sums are them times 256): of strips of 8 pixels
    // at most, two rows' texels a register, with no slots.
    const bool Nearest = X.Nearest && Two;
    FStripRows R;
    if (!Nearest)
        StripLines<Format>(X, Vs, Rows, R);
    const FSpriteLevel& L = *X.L;
    const FLevel& Lv = *L.Lv;
    const FGsLayout& TL = *X.Fetch->Layout;
    const INT Wmt = X.T->Wmt;
    const bool Wide = TL.Bits == 32;
    const FH MulRb = (FH)_mm512_set1_epi32((INT)X.MulRb), MulGa = (FH)_mm512_set1_epi32((INT)X.MulGa);
    const __m512i AddRb = _mm512_set1_epi32((INT)X.AddRb), AddGa = _mm512_set1_epi32((INT)X.AddGa);
    const __m512i Max = _mm512_set1_epi16(255);
    for (INT r = 0; r < Rows; r += Two ? 2 : 1)
    {
        FT C;
        if (Nearest)
        {
            const DWORD Row0 = TexelRow(TL, Lv, (DWORD)Wrap((Vs[r] >> L.M) >> 4, Wmt, Lv.H, Lv.MinV, Lv.MaxV));
            const DWORD Row1 = TexelRow(TL, Lv, (DWORD)Wrap((Vs[r + 1] >> L.M) >> 4, Wmt, Lv.H, Lv.MinV, Lv.MaxV));
            __m512i T = _mm512_maskz_shuffle_i64x2(0xFF, StripTexels(X.Columns, 0, TL.UnitMask, Wide, Row0),
                                                   StripTexels(X.Columns, 0, TL.UnitMask, Wide, Row1), 0x44);
            if constexpr (Format != TEXEL_32)
                T = StripTexelColours<Format>(*X.Fetch, T);
            C = (FT)T;
        }
        else
        {
            // Of two rows each one's red and blue, green and alpha in its
            // halves: the rows' red and blue together, then their green and
            // alpha.
            const __m512i C0 = StripDown(GStripLines[R.J0s[r]], GStripLines[R.J1s[r]], R.Fvs + r);
            const __m512i C1 = Two ? StripDown(GStripLines[R.J0s[r + 1]], GStripLines[R.J1s[r + 1]], R.Fvs + r + 1)
                                   : StripDown(GStripLines[R.J0s[r]] + 16, GStripLines[R.J1s[r]] + 16, R.Fvs + r);
            const FT Rb = Two ? (FT)_mm512_maskz_shuffle_i64x2(0xFF, C0, C1, 0x44) : (FT)C0;
            const FT Ga = Two ? (FT)_mm512_maskz_shuffle_i64x2(0xFF, C0, C1, 0xEE) : (FT)C1;
            C = ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
        }
        if constexpr (Function == STRIP_ALPHA)
            C = (FT)_mm512_ternarylogic_epi32(_mm512_set1_epi32(0xFFFFFF), (__m512i)C, AddGa, 0xCA);
        else if constexpr (Function == STRIP_COMBINED)
        {
            // Each channel min(255, C x Mul / 128 + Add).
            const FT Cr = (FT)_mm512_min_epu16(_mm512_add_epi16((__m512i)(((FH)(C & 0xFF00FF) * MulRb) >> 7), AddRb), Max);
            const FT Cg = (FT)_mm512_min_epu16(_mm512_add_epi16((__m512i)(((FH)((C >> 8) & 0xFF00FF) * MulGa) >> 7), AddGa), Max);
            C = Cr | Cg << 8;
        }
        DWORD* Row = Out + r * STRIP_STRIDE + Skip;
        if (Two)
        {
            _mm256_storeu_si256((__m256i*)Row, _mm512_maskz_extracti64x4_epi64(0xF, (__m512i)C, 0));
            _mm256_storeu_si256((__m256i*)(Row + STRIP_STRIDE), _mm512_maskz_extracti64x4_epi64(0xF, (__m512i)C, 1));
        }
        else
            _mm512_storeu_si512((void*)Row, (__m512i)C);
    }
}

// Where a strip's row pairs go into the frame: its groups of a row pair
// (three at most) and the pixels of each written.
struct FStripFrame
{
    const FGsLayout* FL;
    DWORD Fbp, Fbw;
    FGsRowParts Rows; // of a row's address (see RowOf)
    INT Y0, Y1; // the sprite's rows
    INT Groups;
    DWORD X[3]; // the groups' columns' parts of an address
    // Per group the lanes of the columns written (a 16-bit frame's word
    // columns and the columns 8 on apart).
    __mmask16 Lo[3], Hi[3];
    bool ReadFrame, WriteAlpha;
    // A 16-bit frame's strip of 8 pixels at most (Compact): its pixels of a
    // row pair gathered from the groups' words into the high halves of
    // sixteen 32-bit lanes (Gather; the second group's from 32), and per
    // group the words they go back to (Place: the low halves of the lanes)
    // and those written of the even and the odd row.
    bool Compact;
    alignas(64) _WORD Gather[32], Place[2][32];
    DWORD Words[2][2];
    // A 32-bit frame's strip of 8 pixels at most: per group the lanes its
    // pixels take of the row pair's two rows filtered down (the even row's
    // red and blue from 0, the odd row's from 16; green and alpha 8 on).
    alignas(64) DWORD Lanes[2][16];
};

// The unit address of row y, as GsRowAddress gives it (its parts of the
// frame's base and width made once).
[[gnu::always_inline]] inline DWORD RowOf(const FStripFrame& P, INT y)
{
    return GsRowAddress(*P.FL, P.Rows, (DWORD)y);
}

#if !defined(__clang__)
// Prepares a 16-bit frame's compact row pairs of N (at most 8) pixels from
// Skip into the first group: the row pair's pixels as sixteen lanes, the
// even row's then the odd row's.
void PrepareCompact(FStripFrame& P, INT Skip, INT N)
{
    P.Compact = true;
    std::memset(P.Gather, 0, sizeof(P.Gather));
    std::memset(P.Place, 0, sizeof(P.Place));
    std::memset(P.Words, 0, sizeof(P.Words));
    for (INT j = 0; j < 16; j++)
    {
        const INT Row = j >> 3, c = Skip + (j & 7), g = c >> 4, Column = c & 7;
        // A group's word 2k + h holds column PairedColumn(k) + 8h of row
        // (k >> 1) & 1.
        const INT k = (Column >> 1) * 4 + Row * 2 + (Column & 1), w = 2 * k + ((c >> 3) & 1);
        P.Gather[2 * j + 1] = (_WORD)(32 * g + w);
        if ((j & 7) < N)
        {
            P.Place[g][w] = (_WORD)(2 * j);
            P.Words[g][Row] |= 1u << w;
        }
    }
}

FCompactFrame CompactFrameOf(const FStripFrame& P)
{
    const FGsLayout& FL = *P.FL;
    return {FL.YInPage,
            (DWORD)FL.PageShiftY,
            P.Rows.Base,
            P.Rows.PageRow,
            FL.UnitMask,
            P.X[0],
            P.X[P.Groups - 1],
            P.Y0,
            P.Y1,
            P.Groups > 1,
            P.WriteAlpha,
            P.ReadFrame ? 0xAAAAAAAAu : 0u,
            {{P.Words[0][0], P.Words[0][1]}, {P.Words[1][0], P.Words[1][1]}},
            P.Gather,
            P.Place[0],
            P.Place[1]};
}

// Rows Y to Y + 2 Pairs - 1 (Y even) of a compact strip from their colours
// Cs (a row each STRIP_STRIDE, from column Skip).
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void CompactPairs(const FFrameSetup& Setup, const FStripFrame& Strip, const DWORD* Cs, INT Skip, INT Y, INT Pairs)
{
    const FFrameSetup F = Setup;
    const FCompactFrame P = CompactFrameOf(Strip);
    const __m512i Gather = _mm512_load_si512((const void*)P.Gather);
    const __m512i Place0 = _mm512_load_si512((const void*)P.Place0), Place1 = _mm512_load_si512((const void*)P.Place1);
    for (INT p = 0; p < Pairs; p++)
    {
        const DWORD* C0 = Cs + 2 * p * STRIP_STRIDE + Skip;
        CompactPair<Blend, Masked, Dithered>(F, P, Skip, Y + 2 * p, Two(C0, C0 + STRIP_STRIDE), Gather, Place0, Place1);
    }
}

// Prepares the compact strip's texels: answers false where a column lies
// outside the first and last columns' groups, or a column's part of an
// address and a row's share bits of a group (then a texel row's groups are
// not those of the first and last columns).
bool PrepareCompactTexels(FCompactTexels& C, const FStripTexels& X, const DWORD* ColumnX, INT N)
{
    const FGsLayout& TL = *X.Fetch->Layout;
    if (TL.PageShiftY > 6)
        return false;
    DWORD RowBits = 0;
    for (INT y = 0; y < (1 << TL.PageShiftY); y++)
        RowBits |= TL.YInPage[y] & 31;
    C.First = ColumnX[0], C.Last = ColumnX[X.K - 1];
    for (INT k = 0; k < X.K; k++)
        if ((ColumnX[k] & RowBits) || ((ColumnX[k] >> 5) != (C.First >> 5) && (ColumnX[k] >> 5) != (C.Last >> 5)))
            return false;
    C.TL = &TL, C.Lv = X.L->Lv, C.T = X.T, C.M = X.L->M, C.Nearest = X.Nearest;
    auto Word = [&](INT k) { return (_WORD)((ColumnX[k] & 31) + ((ColumnX[k] >> 5) == (C.First >> 5) ? 0 : 32)); };
    for (INT j = 0; j < 8; j++)
    {
        const INT i = j < N ? j : 0;
        C.Index[j] = C.Index[16 + j] = Word(i);
        C.Index[8 + j] = C.Index[24 + j] = Word(i + X.Right);
        C.Wu[j] = C.Wu[16 + j] = (_WORD)(j < N ? X.Wl[j] & 0xFFFF : 0);
        C.Wu[8 + j] = C.Wu[24 + j] = (_WORD)(j < N ? X.Wr[j] & 0xFFFF : 0);
    }
    C.MulRb = X.MulRb, C.MulGa = X.MulGa, C.AddRb = X.AddRb, C.AddGa = X.AddGa;
    C.Ta0 = (_WORD)(X.Fetch->Ta0 >> 24), C.Ta1 = (_WORD)(X.Fetch->Ta1 >> 24), C.Aem = X.Fetch->Aem;
    return true;
}

#endif

#if defined(__clang__)
// A group of both rows by the eight-lane body, for the sixteen-lane ones
// (clang takes the generic helpers' vectors as of another convention).
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
void PairGroupPlain(const FFrameSetup& F, BYTE* M, const DWORD* Cs0, const DWORD* Cs1, const DWORD* D0, const DWORD* D1,
                    bool ReadFrame, bool WriteAlpha, const DWORD* Put)
{
    PairGroup<8, Frame16, Blend, Masked, Dithered>(F, M, Cs0, Cs1, D0, D1, ReadFrame, WriteAlpha ? ~FV8{} : FV8{}, Put);
}
#endif

// Rows Y to Y + 2 Pairs - 1 (Y even) from their colours Cs (a row each
// STRIP_STRIDE, from the first group's column).
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void StripPairs(const FFrameSetup& F, const FStripFrame& P, const DWORD* Cs, INT Y, INT Pairs)
{
    constexpr INT Width = Frame16 ? 16 : 8; // a group's columns
    const FGsLayout& FL = *P.FL;
    const DWORD UnitMask = FL.UnitMask;
    BYTE* const Memory = GsLocalMemory();
    const __m512i Kept = _mm512_set1_epi32((INT)(P.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    const __m512i Order = _mm512_load_si512((const void*)GPairOrder.data());
#if !defined(__clang__)
    const FLanes<16>::U Alpha = P.WriteAlpha ? ~FLanes<16>::U{} : FLanes<16>::U{};
#endif
    for (INT p = 0; p < Pairs; p++)
    {
        const INT y = Y + 2 * p;
        // The lanes of the rows drawn (pixel pairs alternate between them).
        const __mmask16 Rows = y < P.Y0 ? 0xCCCC : y + 1 > P.Y1 ? 0x3333 : 0xFFFF;
        const DWORD Row = RowOf(P, y);
        const DWORD *C0 = Cs + 2 * p * STRIP_STRIDE, *C1 = C0 + STRIP_STRIDE;
        const DWORD *D0 = (const DWORD*)GNoDither.data(), *D1 = D0;
        if constexpr (Dithered)
            D0 = (const DWORD*)GDitherRows[y & 3], D1 = (const DWORD*)GDitherRows[(y + 1) & 3];
        for (INT g = 0; g < P.Groups; g++)
        {
            BYTE* M = Memory + (size_t)((Row + P.X[g]) & UnitMask) * (Frame16 ? 2 : 4);
            if constexpr (!Frame16 && Blend != BLEND_NONE)
            {
                const __m512i C = _mm512_permutex2var_epi32(_mm512_loadu_si512((const void*)(C0 + 8 * g)), Order,
                                                            _mm512_loadu_si512((const void*)(C1 + 8 * g)));
                _mm512_mask_storeu_epi32((void*)M, P.Lo[g] & Rows,
                                         BlendWide<Blend, Masked>(F, C, _mm512_loadu_si512((const void*)M), Kept));
            }
            else
            {
                // The bits written, where not all.
                const __mmask16 Lo = P.Lo[g] & Rows, Hi = Frame16 ? P.Hi[g] & Rows : Lo;
                alignas(64) DWORD Bits[16];
                const DWORD* Put = nullptr;
                if ((__mmask16)(Lo & Hi) != (__mmask16)0xFFFF)
                {
                    _mm512_store_si512((void*)Bits, _mm512_or_si512(_mm512_maskz_set1_epi32(Lo, 0xFFFF),
                                                                    _mm512_maskz_set1_epi32(Hi, (INT)0xFFFF0000u)));
                    Put = Bits;
                }
#if defined(__clang__)
                PairGroupPlain<Frame16, Blend, Masked, Dithered>(F, M, C0 + Width * g, C1 + Width * g, D0 + Width * g,
                                                                 D1 + Width * g, P.ReadFrame, P.WriteAlpha, Put);
#else
                PairGroup<16, Frame16, Blend, Masked, Dithered>(F, M, C0 + Width * g, C1 + Width * g, D0 + Width * g,
                                                                D1 + Width * g, P.ReadFrame, Alpha, Put);
#endif
            }
        }
    }
}

struct FStripCall
{
    const FFrameSetup& F;
    const FStripFrame& P;
    const DWORD* Cs;
    INT Y, Pairs;
    INT Skip;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
#if !defined(__clang__)
        if (Frame16 && P.Compact)
        {
            CompactPairs<Blend, Masked, Dithered>(F, P, Cs, Skip, Y, Pairs);
            return;
        }
#endif
        StripPairs<Frame16, Blend, Masked, Dithered>(F, P, Cs, Y, Pairs);
    }
};

// A group of a row pair of StripPairsDirect: its pixels' channel pairs
// (red and blue Rb, green and alpha Ga, as StripDown leaves them) blended
// into the frame at M, the lanes Put stored.
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline void DirectGroup(const FFrameSetup& F, BYTE* M, __m512i Rb, __m512i Ga, DWORD Alpha,
                                                         __mmask16 Put, __m512i Kept)
{
    Rb = _mm512_maskz_srli_epi16(~0u, Rb, 8), Ga = _mm512_maskz_srli_epi16(~0u, Ga, 8);
    _mm512_mask_storeu_epi32((void*)M, Put, BlendPairsWide<Blend, Masked>(F, Rb, Ga, Alpha, _mm512_loadu_si512((const void*)M), Kept));
}

// Rows Y to Y + Rows - 1 (Y even, Rows even) of V coordinates Vs of a strip
// of 32-bit texels of 8 pixels at most whose texture function sets one
// alpha (STRIP_ALPHA), blended into a 32-bit frame: each row's colours
// filtered down into one register, a row pair's channel pairs permuted
// into each of the frame's groups and blended as they are.
template <INT Blend, bool Masked>
XN_GS_WIDE void StripPairsDirect(const FFrameSetup& Setup, const FStripFrame& P, FStripTexels& X, const INT* Vs, INT Y,
                                 INT Rows)
{
    // (Copies: the frame's stores would otherwise reload them.)
    const FFrameSetup F = Setup;
    const FGsLayout& FL = *P.FL;
    const DWORD UnitMask = FL.UnitMask;
    const bool Two = P.Groups > 1;
    const DWORD X0 = P.X[0], X1 = P.X[Two ? 1 : 0];
    const __mmask16 Lo0 = P.Lo[0], Lo1 = P.Lo[Two ? 1 : 0];
    BYTE* const Memory = GsLocalMemory();
    // The row pairs' addresses, and their frame groups fetched while the
    // texel rows are made (a strip's groups lie a block or a page apart,
    // which the loads would otherwise wait for one by one).
    DWORD RowAs[STRIP_ROWS / 2];
    for (INT r = 0; r < Rows; r += 2)
    {
        const DWORD Row = RowAs[r / 2] = RowOf(P, Y + r);
        __builtin_prefetch(Memory + (size_t)((Row + X0) & UnitMask) * 4);
        if (Two)
            __builtin_prefetch(Memory + (size_t)((Row + X1) & UnitMask) * 4);
    }
    FStripRows R;
    StripLines<TEXEL_32>(X, Vs, Rows, R);
    const __m512i Kept = _mm512_set1_epi32((INT)(P.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    const DWORD Alpha = X.AddGa >> 24;
    const __m512i Rb0 = _mm512_load_si512((const void*)P.Lanes[0]), Rb1 = _mm512_load_si512((const void*)P.Lanes[1]);
    const __m512i Ga0 = _mm512_add_epi32(Rb0, _mm512_set1_epi32(8)), Ga1 = _mm512_add_epi32(Rb1, _mm512_set1_epi32(8));
    // A row pair reading the same two slots (most of an upscaled strip's):
    // the upper one times 16 and the lower less the upper placed at the
    // groups' lanes once, then each pair only weighed down (the lanes'
    // sums are StripDown's). (In a batch a row's upper slot fixes its
    // lower one.)
    __m512i U0 = Rb0, G0 = Rb0, D0 = Rb0, E0 = Rb0, U1 = Rb0, G1 = Rb0, D1 = Rb0, E1 = Rb0;
    INT Paired = -1;
    for (INT r = 0; r < Rows; r += 2)
    {
        const INT y = Y + r;
        const __mmask16 Drawn = y < P.Y0 ? 0xCCCC : y + 1 > P.Y1 ? 0x3333 : 0xFFFF;
        const DWORD Row = RowAs[r / 2];
        BYTE* const M0 = Memory + (size_t)((Row + X0) & UnitMask) * 4;
        BYTE* const M1 = Memory + (size_t)((Row + X1) & UnitMask) * 4;
        const INT J0 = R.J0s[r], J1 = R.J1s[r];
        if (J0 == R.J0s[r + 1])
        {
            if (J0 != Paired)
            {
                Paired = J0;
                const __m512i U = _mm512_load_si512((const void*)GStripLines[J0]);
                const __m512i U16 = _mm512_slli_epi16(U, 4);
                const __m512i D = _mm512_sub_epi16(_mm512_load_si512((const void*)GStripLines[J1]), U);
                // (A lane's index less its row's 16 is its column.)
                U0 = _mm512_maskz_permutexvar_epi32(0xFFFF, Rb0, U16), G0 = _mm512_maskz_permutexvar_epi32(0xFFFF, Ga0, U16);
                D0 = _mm512_maskz_permutexvar_epi32(0xFFFF, Rb0, D), E0 = _mm512_maskz_permutexvar_epi32(0xFFFF, Ga0, D);
                if (Two)
                {
                    U1 = _mm512_maskz_permutexvar_epi32(0xFFFF, Rb1, U16), G1 = _mm512_maskz_permutexvar_epi32(0xFFFF, Ga1, U16);
                    D1 = _mm512_maskz_permutexvar_epi32(0xFFFF, Rb1, D), E1 = _mm512_maskz_permutexvar_epi32(0xFFFF, Ga1, D);
                }
            }
            // Each lane's row's weight down (pixel pairs alternate rows).
            const __m512i Fv = _mm512_mask_set1_epi32(_mm512_set1_epi32((INT)R.Fvs[r]), 0xCCCC, (INT)R.Fvs[r + 1]);
            DirectGroup<Blend, Masked>(F, M0, _mm512_add_epi16(U0, _mm512_mullo_epi16(D0, Fv)),
                                       _mm512_add_epi16(G0, _mm512_mullo_epi16(E0, Fv)), Alpha, Lo0 & Drawn, Kept);
            if (Two)
                DirectGroup<Blend, Masked>(F, M1, _mm512_add_epi16(U1, _mm512_mullo_epi16(D1, Fv)),
                                           _mm512_add_epi16(G1, _mm512_mullo_epi16(E1, Fv)), Alpha, Lo1 & Drawn, Kept);
            continue;
        }
        const __m512i C0 = StripDown(GStripLines[J0], GStripLines[J1], R.Fvs + r);
        const __m512i C1 = StripDown(GStripLines[R.J0s[r + 1]], GStripLines[R.J1s[r + 1]], R.Fvs + r + 1);
        DirectGroup<Blend, Masked>(F, M0, _mm512_permutex2var_epi32(C0, Rb0, C1), _mm512_permutex2var_epi32(C0, Ga0, C1), Alpha,
                                   Lo0 & Drawn, Kept);
        if (Two)
            DirectGroup<Blend, Masked>(F, M1, _mm512_permutex2var_epi32(C0, Rb1, C1), _mm512_permutex2var_epi32(C0, Ga1, C1),
                                       Alpha, Lo1 & Drawn, Kept);
    }
}

struct FStripDirectCall
{
    const FFrameSetup& F;
    const FStripFrame& P;
    FStripTexels& X;
    const INT* Vs;
    INT Y, Rows, Skip;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16 && Blend != BLEND_NONE && !Dithered)
            StripPairsDirect<Blend, Masked>(F, P, X, Vs, Y, Rows);
        else
        {
            StripColours<TEXEL_32, STRIP_ALPHA>(X, Vs, Rows, GStripColours, Skip);
            StripPairs<Frame16, Blend, Masked, Dithered>(F, P, GStripColours, Y, Rows / 2);
        }
    }
};

// Draws a strip (see above): N pixels from X0 of rows Y0 to Y1, each row's
// V in RowVs.
void DrawStrip(const FState& S, const FBackEnd& B, FSpriteTexture& St, DWORD Colour, INT X0, INT N, INT Y0, INT Y1,
               const INT* RowVs)
{
    const FTexture& T = S.Tex;
    const FFrameSetup& F = B.Frame;
    FStripTexels X;
    X.Fetch = &St.Fetch;
    X.L = &St.Levels[0];
    X.T = &T;
    X.Next = 0, X.LastS = std::numeric_limits<INT>::min(), X.LastJ0 = X.LastJ1 = 0;
    const FGsLayout& TL = *T.Layout;
    PrepareRowTable(TL, X.Rows);
    const FSpriteLevel& L = St.Levels[0];
    X.Nearest = !St.Filter.Linear;
    alignas(64) DWORD ColumnX[32] = {};
    if (X.Nearest)
    {
        for (INT i = 0; i < N; i++)
            ColumnX[i] = T.Layout->X[L.Columns[i]];
        X.Wl = GStripWhole.data(), X.Wr = GStripNone.data(), X.K = N, X.Right = 0;
    }
    else
        X.Wl = L.Wl, X.Wr = L.Wr, X.K = L.K, X.Right = L.Right;
    PrepareStripColumns(X.Columns, X.Nearest ? ColumnX : L.ColumnX, X.K);
    if (N <= 8 && X.K <= 16)
        PrepareStripPairs(X.Columns, X.Nearest ? ColumnX : L.ColumnX, X.K, X.Right);
    INT Function = STRIP_KEPT;
    if (!KeepsTexels(T, Colour))
    {
        const DWORD Af = Colour >> 24;
        DWORD Mul[4], Add[4] = {0, 0, 0, 0};
        for (INT c = 0; c < 3; c++)
        {
            Mul[c] = T.Tfx == 1 ? 0x80 : (Colour >> (8 * c)) & 0xFF;
            Add[c] = T.Tfx >= 2 ? Af : 0;
        }
        Mul[3] = !T.Tcc ? 0 : T.Tfx == 0 ? Af : 0x80;
        Add[3] = !T.Tcc || T.Tfx == 2 ? Af : 0;
        X.MulRb = Mul[0] | Mul[2] << 16, X.MulGa = Mul[1] | Mul[3] << 16;
        X.AddRb = Add[0] | Add[2] << 16, X.AddGa = Add[1] | Add[3] << 16;
        Function = STRIP_COMBINED;
        // Of 32-bit texels the colour kept and the alpha one value: that
        // alpha in place of the texels'.
        if (St.Fetch.Format == TEXEL_32 && X.MulRb == 0x800080 && X.MulGa == 0x80 && !X.AddRb && !Add[1])
            Function = STRIP_ALPHA, X.AddGa = Add[3] << 24;
    }
    FStripFrame P;
    P.FL = S.FLayout, P.Fbp = S.Fbp, P.Fbw = S.Fbw;
    P.Rows = GsRowParts(*S.FLayout, S.Fbp, S.Fbw);
    P.Y0 = Y0, P.Y1 = Y1;
    P.ReadFrame = B.ReadFrame, P.WriteAlpha = B.WriteAlpha;
    const INT Width = F.Frame16 ? 16 : 8, G = X0 & ~(Width - 1), Skip = X0 - G;
    P.Groups = (Skip + N + Width - 1) / Width;
    for (INT g = 0; g < P.Groups; g++)
    {
        P.X[g] = S.FLayout->X[G + Width * g];
        P.Lo[g] = P.Hi[g] = 0;
        for (INT k = 0; k < 16; k++)
        {
            const INT c = Width * g + PairedColumn(k) - Skip;
            P.Lo[g] |= (__mmask16)((c >= 0 && c < N ? 1u : 0u) << k);
            P.Hi[g] |= (__mmask16)((c + 8 >= 0 && c + 8 < N ? 1u : 0u) << k);
        }
    }
    P.Compact = false;
    if (F.Dither)
        PrepareDither(F);
    const bool Masked = (F.Frame16 ? F.Mask16 : F.Mask) || !B.WriteAlpha;
    const INT Format = St.Fetch.Format;
#if !defined(__clang__)
    if (F.Frame16 && N <= 8)
    {
        PrepareCompact(P, Skip, N);
        // 16-bit texels: their colours made and put into the frame a row
        // pair at a time.
        FCompactTexels C;
        if (Format == TEXEL_16 && T.Layout->Bits == 16 && Function != STRIP_ALPHA &&
            PrepareCompactTexels(C, X, X.Nearest ? ColumnX : L.ColumnX, N))
        {
            ForFrame(F, Masked, FCompactStripCall{F, CompactFrameOf(P), C, RowVs, Skip, Function == STRIP_COMBINED});
            return;
        }
    }
#endif
    // 32-bit texels of one alpha blended into a 32-bit frame: each row
    // pair's colours straight into the frame.
    const bool Direct = !F.Frame16 && F.Blend && N <= 8 && Format == TEXEL_32 && Function == STRIP_ALPHA;
    if (Direct)
        for (INT g = 0; g < P.Groups; g++)
            for (INT k = 0; k < 16; k++)
            {
                const INT c = 8 * g + PairedColumn(k) - Skip;
                P.Lanes[g][k] = c >= 0 && c < N ? (DWORD)(((k >> 1) & 1) * 16 + c) : 0;
            }
    for (INT y = Y0 & ~1; y <= Y1; y += STRIP_ROWS)
    {
        const INT Rows = std::min(STRIP_ROWS, ((Y1 | 1) + 1) - y);
        // The rows' Vs; a batch's first or last row outside the sprite
        // takes its neighbour's.
        const INT* Vs = RowVs + (y - Y0);
        if (y < Y0 || y + Rows - 1 > Y1)
        {
            for (INT r = 0; r < Rows; r++)
                GStripVs[r] = RowVs[std::clamp(y + r, Y0, Y1) - Y0];
            Vs = GStripVs;
        }
        if (Direct)
        {
            ForFrame(F, Masked, FStripDirectCall{F, P, X, Vs, y, Rows, Skip});
            continue;
        }
        switch (Format * 3 + Function)
        {
        case TEXEL_32 * 3 + STRIP_KEPT: StripColours<TEXEL_32, STRIP_KEPT>(X, Vs, Rows, GStripColours, Skip); break;
        case TEXEL_32 * 3 + STRIP_ALPHA: StripColours<TEXEL_32, STRIP_ALPHA>(X, Vs, Rows, GStripColours, Skip); break;
        case TEXEL_32 * 3 + STRIP_COMBINED:
            StripColours<TEXEL_32, STRIP_COMBINED>(X, Vs, Rows, GStripColours, Skip);
            break;
        case TEXEL_24 * 3 + STRIP_KEPT: StripColours<TEXEL_24, STRIP_KEPT>(X, Vs, Rows, GStripColours, Skip); break;
        case TEXEL_24 * 3 + STRIP_COMBINED:
            StripColours<TEXEL_24, STRIP_COMBINED>(X, Vs, Rows, GStripColours, Skip);
            break;
        case TEXEL_16 * 3 + STRIP_KEPT: StripColours<TEXEL_16, STRIP_KEPT>(X, Vs, Rows, GStripColours, Skip); break;
        default: StripColours<TEXEL_16, STRIP_COMBINED>(X, Vs, Rows, GStripColours, Skip); break;
        }
        ForFrame(F, Masked, FStripCall{F, P, GStripColours, y, Rows / 2, Skip});
    }
}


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
        if (Uv && !Vs.Dr)
        {
            // V steps by a whole number a row (in 32 bits, which the values
            // fit: the sum wraps alike).
            const DWORD From = (DWORD)Va + (DWORD)Vs.Q, Step = (DWORD)Vs.Dq;
            for (INT k = 0; k <= Y1 - Y0; k++)
                GRowVs[k] = (INT)(From + (DWORD)k * Step);
        }
        else
            for (INT y = Y0; y <= Y1; y++)
            {
                GRowVs[y - Y0] = Uv ? Va + (INT)Vs.Q : StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, T.Th);
                Vs.Next();
            }
        // Bilinear one-level sampling where every pixel lies on a texel's
        // centre weighs that texel alone: it is nearest sampling.
        if (Filter.Linear && !Filter.F && OnCentres(GUs, N, Filter.M) && OnCentres(GRowVs, Y1 - Y0 + 1, Filter.M))
            Filter.Linear = false;
        // UV coordinates step evenly: their ends bound them.
        const INT Rows = Y1 - Y0 + 1;
        const INT U0 = Uv ? std::min(GUs[0], GUs[N - 1]) : *std::min_element(GUs, GUs + N);
        const INT U1 = Uv ? std::max(GUs[0], GUs[N - 1]) : *std::max_element(GUs, GUs + N);
        const INT V0 = Uv ? std::min(GRowVs[0], GRowVs[Rows - 1]) : *std::min_element(GRowVs, GRowVs + Rows);
        const INT V1 = Uv ? std::max(GRowVs[0], GRowVs[Rows - 1]) : *std::max_element(GRowVs, GRowVs + Rows);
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
    if (Copies)
    {
        CopyRows(S, B, Copy, St.Levels[0], GRowVs, Y0, Y1, X0, N);
        return true;
    }
    // Rows in pairs where no pixel is tested.
    const bool Pairs = Textured && B.WriteFrame && !B.AlphaTest && !B.DestTest && !B.DepthTest &&
                       (!B.WriteZ || B.ZElsewhere);
    // Narrow nearest sprites of 32-, 24- or 16-bit texels are strips too.
    const INT TexelBits = T.Layout->Bits, Format = St.Fetch.Format;
    if (Pairs && !Copies && !Filter.Linear && !Filter.F && GWide && N <= 16 && !(Attr & ATTR_FOG) &&
        (TexelBits == 32 || TexelBits == 16) && Format != TEXEL_8 && Format != TEXEL_4)
    {
        DrawStrip(S, B, St, Colour, X0, N, Y0, Y1, GRowVs);
        return true;
    }
    const bool Folded = Textured && !Copies && FoldsAlpha(T, St, Colour);
    auto RowV = [&](INT y) { return GRowVs[y - Y0]; };
    // Bilinear one-level texels reaching a 32-bit frame as they are: the
    // planar rows of a pair go straight into the frame.
    FSpriteLevel& L0 = St.Levels[0];
    const bool Planar = Pairs && Filter.Linear && L0.Planar && !Filter.F && !(Attr & ATTR_FOG) && KeepsTexels(T, Colour) &&
                        !B.Frame.Frame16 && !(X0 & 7);
    const FPlanarKernels Kernels = Planar ? PlanarKernels(B.Frame, *S.FLayout, X0, N, B.WriteAlpha) : FPlanarKernels{};
    INT PlanarY = -1;
    DWORD PlanarRow = 0;
    if (Pairs && Filter.Linear && !Filter.F && L0.Narrow && !(Attr & ATTR_FOG))
    {
        DrawStrip(S, B, St, Colour, X0, N, Y0, Y1, GRowVs);
        return true;
    }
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
    if (!Textured)
    {
        BackEndRectangle(B, X0, N, Y0, Y1, Flat);
        return true;
    }
    for (INT y = Y0; y <= Y1; y++)
    {
        if (Planar && !(y & 1) && y < Y1)
        {
            // (The next pair's row address is this pair's next.)
            if (y != PlanarY)
                PlanarRow = GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)y);
            const DWORD Row = PlanarRow;
            PlanarY = y + 2, PlanarRow = GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)y + 2);
            auto RowAt = [&](INT C) { return Wrap(C, T.Wmt, L0.Lv->H, L0.Lv->MinV, L0.Lv->MaxV); };
            const INT Sv0 = (RowV(y) >> L0.M) - 8, Sv1 = (RowV(y + 1) >> L0.M) - 8;
            const INT R0 = RowAt(Sv0 >> 4), R1 = RowAt((Sv0 >> 4) + 1), R2 = RowAt(Sv1 >> 4);
            const DWORD* H0 = LineOf(St, L0, R0);
            // A row on texel centres weighs its lower texel row by 0. (The
            // second pixel row mostly starts on the first one's lower texel
            // row: the line just made, which the next look-up leaves.)
            const DWORD* H1 = Sv0 & 15 ? LineOf(St, L0, R1) : H0;
            const DWORD* H2 = R2 == R0 ? H0 : Sv0 & 15 && R2 == R1 ? H1 : LineOf(St, L0, R2);
            const DWORD* H3 = Sv1 & 15 ? LineOf(St, L0, RowAt((Sv1 >> 4) + 1)) : H2;
            PlanarPairRows(Kernels, S, B.Frame, B.ReadFrame, B.WriteAlpha, y++, Row, PlanarRow, X0, N, H0, H1, H2, H3,
                           (DWORD)Sv0 & 15, (DWORD)Sv1 & 15);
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
