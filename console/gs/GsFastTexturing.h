// The fast paths' texturing of triangles (private to console/gs/GsFast*.cpp):
// each pixel its own texel coordinates, sampled a span at a time, sixteen
// pixels at a time where the processor has AVX-512.
#pragma once

#include "console/gs/GsFastTexels.h"

#include <cstring>

// Each file of the fast paths uses part of what is here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-const-variable"

namespace GsDraw
{
namespace
{

/*-----------------------------------------------------------------------------
	Triangle texturing: each pixel its own coordinates.
-----------------------------------------------------------------------------*/

// One texel's stored value of a layout of Bits.
template <INT Bits>
[[gnu::always_inline]] inline DWORD StoredAt(const FGsLayout& L, DWORD A)
{
    A &= L.UnitMask;
    if constexpr (Bits == 32)
        return *Unit32(A);
    else if constexpr (Bits == 16)
        return *Unit16(A);
    else if constexpr (Bits == 8)
        return GsLocalMemory()[A];
    else
        return (DWORD)(GsLocalMemory()[A >> 1] >> ((A & 1) * 4)) & 15;
}

// The stored texels of a span's pixels at coordinates Us, Vs of level M:
// nearest, one each in Out; linear, the four around each in Out, Out +
// SPAN, Out + 2 SPAN and Out + 3 SPAN (left and right of the upper row, of
// the lower) and their weights in Fu and Fv.
template <INT Bits, bool Linear>
XN_GS_KERNEL void SampleSpan(const FTexture& T, INT M, const INT* Us, const INT* Vs, INT N, DWORD* Out, DWORD* Fu,
                             DWORD* Fv)
{
    const FLevel& Lv = T.Levels[M];
    const FGsLayout& L = *T.Layout;
    auto Column = [&](INT C) { return L.X[(DWORD)Wrap(C, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK]; };
    auto Row = [&](INT C) { return TexelRow(L, Lv, (DWORD)Wrap(C, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV)); };
    for (INT i = 0; i < N; i++)
    {
        const INT U = Us[i] >> M, V = Vs[i] >> M;
        if constexpr (!Linear)
            Out[i] = StoredAt<Bits>(L, Row(V >> 4) + Column(U >> 4));
        else
        {
            const INT Su = U - 8, Sv = V - 8;
            const DWORD X0 = Column(Su >> 4), X1 = Column((Su >> 4) + 1);
            const DWORD R0 = Row(Sv >> 4), R1 = Row((Sv >> 4) + 1);
            Out[i] = StoredAt<Bits>(L, R0 + X0), Out[SPAN + i] = StoredAt<Bits>(L, R0 + X1);
            Out[2 * SPAN + i] = StoredAt<Bits>(L, R1 + X0), Out[3 * SPAN + i] = StoredAt<Bits>(L, R1 + X1);
            Fu[i] = (DWORD)Su & 15, Fv[i] = (DWORD)Sv & 15;
        }
    }
}

XN_GS_KERNEL void FilterQuads(const DWORD* Q, const DWORD* Fu, const DWORD* Fv, INT N, DWORD* Out)
{
    INT i = 0;
    for (; i + 8 <= N; i += 8)
        Store8(Out + i, Bilinear8(Load8(Q + i), Load8(Q + SPAN + i), Load8(Q + 2 * SPAN + i), Load8(Q + 3 * SPAN + i),
                                  Load8(Fu + i), Load8(Fv + i)));
    for (; i < N; i++)
        Out[i] = Bilinear(Q[i], Q[SPAN + i], Q[2 * SPAN + i], Q[3 * SPAN + i], Fu[i], Fv[i]);
}

// Sixteen texel coordinates wrapped by their CLAMP mode, as Wrap does.
// (The sixteen-lane helpers of triangles take the masked forms of
// intrinsics where GCC would see the plain ones' undefined lanes.)
XN_GS_WIDE [[gnu::always_inline]] inline __m512i WrapWide(__m512i C, INT Mode, INT Size, INT Min, INT Max)
{
    if (Mode == 0 || Mode == 3)
        return _mm512_or_si512(_mm512_and_si512(C, _mm512_set1_epi32(Mode == 0 ? Size - 1 : Min)),
                               _mm512_set1_epi32(Mode == 0 ? 0 : Max));
    const __m512i Lo = _mm512_set1_epi32(Mode == 1 ? 0 : Min), Hi = _mm512_set1_epi32(Mode == 1 ? Size - 1 : Max);
    // Below the low limit gives it, even where the limits cross.
    return _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(C, Lo), _mm512_maskz_min_epi32(0xFFFF, C, Hi), Lo);
}

// The address parts of sixteen wrapped rows of a level: by the page rows
// and the rows' part inside them (from registers where a page has 64 rows
// at most), and of sixteen wrapped columns.
struct FRowTable
{
    __m512i Part[4]; // YInPage's first 64 entries
    bool Registers;
};

// A page 64 or 128 columns wide: a column's part is its page's and the
// part of its place in the page (the layout's first entries, in registers).
struct FColumnTable
{
    __m512i Part[8];
    DWORD Page; // units a page
    INT Shift;  // log2 of the page's width
};

// Entry I (below 64) of a table of four registers.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i LookUp64(const __m512i* Part, __m512i I)
{
    return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(I, _mm512_set1_epi32(32)),
                                   _mm512_permutex2var_epi32(Part[0], I, Part[1]),
                                   _mm512_permutex2var_epi32(Part[2], I, Part[3]));
}

// A layout's row table (copied as bytes: callers need not be wide).
inline void PrepareRowTable(const FGsLayout& L, FRowTable& Rows)
{
    Rows.Registers = L.PageShiftY <= 6;
    std::memcpy((void*)Rows.Part, L.YInPage, sizeof(Rows.Part));
}

XN_GS_WIDE [[gnu::always_inline]] inline __m512i RowsWide(const FGsLayout& L, const FLevel& Lv, const FRowTable& Table,
                                                          __m512i Row, __mmask16 Lanes)
{
    Row = _mm512_and_si512(Row, _mm512_set1_epi32(GS_COORD_MASK));
    const __m512i InPage = _mm512_and_si512(Row, _mm512_set1_epi32((1 << L.PageShiftY) - 1));
    const __m512i Part = Table.Registers ? LookUp64(Table.Part, InPage)
                                         : _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, InPage,
                                                                       (const void*)L.YInPage, 4);
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32((INT)Lv.Base),
                                             _mm512_mullo_epi32(_mm512_maskz_srli_epi32(0xFFFF, Row, L.PageShiftY),
                                                                _mm512_set1_epi32((INT)Lv.PageRow))),
                            Part);
}

XN_GS_WIDE [[gnu::always_inline]] inline __m512i ColumnsWide(const FColumnTable& Table, __m512i Column)
{
    Column = _mm512_and_si512(Column, _mm512_set1_epi32(GS_COORD_MASK));
    const __m512i InPage = _mm512_and_si512(Column, _mm512_set1_epi32((1 << Table.Shift) - 1));
    __m512i Part = LookUp64(Table.Part, InPage);
    if (Table.Shift == 7)
        Part = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(InPage, _mm512_set1_epi32(64)), Part,
                                       LookUp64(Table.Part + 4, InPage));
    return _mm512_add_epi32(Part, _mm512_mullo_epi32(_mm512_maskz_srl_epi32(0xFFFF, Column, _mm_cvtsi32_si128(Table.Shift)),
                                                     _mm512_set1_epi32((INT)Table.Page)));
}

// Sixteen palette indices of an 8-bit layout at address parts Row and
// Column: the byte from its aligned word.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i IndicesWide(const FGsLayout& L, __m512i Row, __m512i Column,
                                                             __mmask16 Lanes)
{
    const __m512i Address = _mm512_and_si512(_mm512_add_epi32(Row, Column), _mm512_set1_epi32((INT)L.UnitMask));
    const __m512i Word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes,
                                                     _mm512_maskz_andnot_epi32(0xFFFF, _mm512_set1_epi32(3), Address),
                                                     (const void*)GsLocalMemory(), 1);
    const __m512i Shift = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(Address, _mm512_set1_epi32(3)), 3);
    return _mm512_and_si512(_mm512_maskz_srlv_epi32(0xFFFF, Word, Shift), _mm512_set1_epi32(255));
}

// The palette's colours of four sets of sixteen indices (0 to 255): their
// bytes in one vector, each channel's byte picked by two 128-byte permutes
// (LookUpWide's way), the channels interleaved back in order.
XN_GS_WIDE [[gnu::always_inline]] inline void PaletteWide(const FFetch& F, const __m512i* Index, __m512i* Out)
{
    __m512i I = _mm512_zextsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, Index[0]));
    I = _mm512_maskz_inserti32x4(0xFFFF, I, _mm512_maskz_cvtepi32_epi8(0xFFFF, Index[1]), 1);
    I = _mm512_maskz_inserti32x4(0xFFFF, I, _mm512_maskz_cvtepi32_epi8(0xFFFF, Index[2]), 2);
    I = _mm512_maskz_inserti32x4(0xFFFF, I, _mm512_maskz_cvtepi32_epi8(0xFFFF, Index[3]), 3);
    I = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, _mm512_load_si512((const void*)GLookUpOrder.data()), I);
    const __mmask64 High = _mm512_movepi8_mask(I);
    __m512i C[4];
    for (INT c = 0; c < 4; c++)
    {
        const BYTE* P = F.Planes[c];
        C[c] = _mm512_mask_blend_epi8(High,
                                      _mm512_permutex2var_epi8(_mm512_load_si512((const void*)P), I,
                                                               _mm512_load_si512((const void*)(P + 64))),
                                      _mm512_permutex2var_epi8(_mm512_load_si512((const void*)(P + 128)), I,
                                                               _mm512_load_si512((const void*)(P + 192))));
    }
    const __m512i Rg0 = _mm512_unpacklo_epi8(C[0], C[1]), Rg1 = _mm512_unpackhi_epi8(C[0], C[1]);
    const __m512i Ba0 = _mm512_unpacklo_epi8(C[2], C[3]), Ba1 = _mm512_unpackhi_epi8(C[2], C[3]);
    Out[0] = _mm512_unpacklo_epi16(Rg0, Ba0), Out[1] = _mm512_unpackhi_epi16(Rg0, Ba0);
    Out[2] = _mm512_unpacklo_epi16(Rg1, Ba1), Out[3] = _mm512_unpackhi_epi16(Rg1, Ba1);
}

// Sixteen texels of a layout at address parts Row and Column, made colours
// (TEXEL_32 or TEXEL_24 of a 32-bit layout, TEXEL_16 of a 16-bit one,
// TEXEL_8 through the palette).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelsWide(const FFetch& F, const FGsLayout& L, __m512i Row,
                                                            __m512i Column, __mmask16 Lanes)
{
    if (F.Format == TEXEL_8)
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, IndicesWide(L, Row, Column, Lanes),
                                           (const void*)F.Palette, 4);
    const __m512i Address = _mm512_and_si512(_mm512_add_epi32(Row, Column), _mm512_set1_epi32((INT)L.UnitMask));
    if (F.Format == TEXEL_16)
    {
        // The half of its aligned word.
        const __m512i Word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, _mm512_maskz_srli_epi32(0xFFFF, Address, 1),
                                                         (const void*)GsLocalMemory(), 4);
        const __m512i Shift = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(Address, _mm512_set1_epi32(1)), 4);
        const __m512i T = _mm512_and_si512(_mm512_maskz_srlv_epi32(0xFFFF, Word, Shift), _mm512_set1_epi32(0xFFFF));
        // Made a colour as ColoursOf does (in intrinsics: clang lets no
        // sixteen-lane function pass vectors to a function built without them).
        const __m512i Five = _mm512_set1_epi32(0x1F);
        const __m512i R = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(T, Five), 3);
        const __m512i G = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, T, 5), Five), 11);
        const __m512i B = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, T, 10), Five), 19);
        const __m512i Rgb = _mm512_or_si512(_mm512_or_si512(R, G), B);
        const __mmask16 Black = F.Aem ? _mm512_testn_epi32_mask(T, _mm512_set1_epi32(0x7FFF)) : 0;
        const __m512i A = _mm512_maskz_mov_epi32((__mmask16)~Black, _mm512_set1_epi32((INT)F.Ta0));
        return _mm512_or_si512(Rgb, _mm512_mask_mov_epi32(A, _mm512_test_epi32_mask(T, _mm512_set1_epi32(0x8000)),
                                                          _mm512_set1_epi32((INT)F.Ta1)));
    }
    __m512i T = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, Address, (const void*)GsLocalMemory(), 4);
    if (F.Format == TEXEL_24)
    {
        T = _mm512_and_si512(T, _mm512_set1_epi32(0xFFFFFF));
        const __mmask16 Black = F.Aem ? _mm512_cmpeq_epi32_mask(T, _mm512_setzero_si512()) : 0;
        T = _mm512_or_si512(T, _mm512_maskz_mov_epi32((__mmask16)~Black, _mm512_set1_epi32((INT)F.Ta0)));
    }
    return T;
}

// The tables of a level for sampling sixteen pixels at a time.
struct FWideLevel
{
    const FLevel* Lv;
    const FGsLayout* L;
    FRowTable Rows;
    FColumnTable Columns;
};

XN_GS_WIDE void PrepareWideLevel(const FTexture& T, INT M, FWideLevel& W)
{
    const FGsLayout& L = *T.Layout;
    W.Lv = &T.Levels[M];
    W.L = &L;
    PrepareRowTable(L, W.Rows);
    W.Columns.Shift = L.PageShiftX;
    for (INT q = 0; q < 8; q++)
        W.Columns.Part[q] = _mm512_loadu_si512((const void*)(L.X + 16 * q));
    W.Columns.Page = L.X[1 << L.PageShiftX] - L.X[0];
}

// Sixteen texel quads C (left and right of the upper row, of the lower)
// filtered as Bilinear does, by the weights of Su and Sv (1/16 texel, half
// a texel back).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i FilterWide(const __m512i* C, __m512i Su, __m512i Sv)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::U16 FH;
    const FT C00 = (FT)C[0], C10 = (FT)C[1], C01 = (FT)C[2], C11 = (FT)C[3];
    // The fractions in both halves of a lane; the weights from their one
    // product (all below 2^16).
    const FH Fu = (FH)(((FT)Su & 15) * 0x10001), Fv = (FH)(((FT)Sv & 15) * 0x10001);
    const FH W11 = Fu * Fv, W10 = (Fu << 4) - W11, W01 = (Fv << 4) - W11, W00 = 256 - (Fu << 4) - W01;
    // Two channels a lane, 16-bit products and sums (below 2^16).
    const FH Rb = (FH)(C00 & 0xFF00FF) * W00 + (FH)(C10 & 0xFF00FF) * W10 + (FH)(C01 & 0xFF00FF) * W01 +
                  (FH)(C11 & 0xFF00FF) * W11;
    const FH Ga = (FH)((C00 >> 8) & 0xFF00FF) * W00 + (FH)((C10 >> 8) & 0xFF00FF) * W10 +
                  (FH)((C01 >> 8) & 0xFF00FF) * W01 + (FH)((C11 >> 8) & 0xFF00FF) * W11;
    return (__m512i)((((FT)Rb >> 8) & 0xFF00FF) | ((FT)Ga & 0xFF00FF00));
}

// Sixteen pixels' colours of a layout's texels (PSMCT32, PSMCT24, PSMCT16,
// PSMCT16S and their depth formats, PSMT8) at coordinates U, V of the level (1/16 texel,
// shifted to the level already): each coordinate wrapped, its part of the
// address and the texels gathered, filtered as Bilinear does.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i SampleSixteen(const FFetch& F, const FTexture& T, const FWideLevel& W,
                                                               bool Linear, __m512i U, __m512i V, __mmask16 Lanes)
{
    const FLevel& Lv = *W.Lv;
    const FGsLayout& L = *W.L;
    if (!Linear)
        return TexelsWide(F, L,
                          RowsWide(L, Lv, W.Rows, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, V, 4), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes),
                          ColumnsWide(W.Columns, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, U, 4), T.Wms, Lv.W, Lv.MinU, Lv.MaxU)),
                          Lanes);
    const __m512i Su = _mm512_sub_epi32(U, _mm512_set1_epi32(8)), Sv = _mm512_sub_epi32(V, _mm512_set1_epi32(8));
    const __m512i One = _mm512_set1_epi32(1), U0 = _mm512_maskz_srai_epi32(0xFFFF, Su, 4), V0 = _mm512_maskz_srai_epi32(0xFFFF, Sv, 4);
    const __m512i X0 = ColumnsWide(W.Columns, WrapWide(U0, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
    const __m512i X1 = ColumnsWide(W.Columns, WrapWide(_mm512_add_epi32(U0, One), T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
    const __m512i R0 = RowsWide(L, Lv, W.Rows, WrapWide(V0, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes);
    const __m512i R1 = RowsWide(L, Lv, W.Rows, WrapWide(_mm512_add_epi32(V0, One), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes);
    __m512i C[4];
    if (F.Format == TEXEL_8)
    {
        const __m512i Index[4] = {IndicesWide(L, R0, X0, Lanes), IndicesWide(L, R0, X1, Lanes),
                                  IndicesWide(L, R1, X0, Lanes), IndicesWide(L, R1, X1, Lanes)};
        PaletteWide(F, Index, C);
    }
    else
    {
        C[0] = TexelsWide(F, L, R0, X0, Lanes), C[1] = TexelsWide(F, L, R0, X1, Lanes);
        C[2] = TexelsWide(F, L, R1, X0, Lanes), C[3] = TexelsWide(F, L, R1, X1, Lanes);
    }
    return FilterWide(C, Su, Sv);
}

// The least and greatest coordinate a wrap mode gives (Wrap's cases).
inline void WrapRange(INT Mode, INT Size, INT Min, INT Max, INT& Lo, INT& Hi)
{
    if (Mode <= 1)
        Lo = 0, Hi = Size - 1;
    else if (Mode == 2)
        Lo = std::min(Min, Max), Hi = std::max(Min, Max);
    else
        Lo = Max, Hi = Max | Min;
}

// A level whose wrapped columns and rows hold 64 texels at most (a small
// texture repeated or clamped): its texels as colours in four registers,
// entry (v - V0) << Shift | (u - U0), permuted out instead of gathered
// however far apart the pixels' texels lie.
struct FTexelTable
{
    INT U0, V0, Shift;
    __m512i Entry[4];
};

XN_GS_WIDE [[gnu::always_inline]] inline bool MakeTable(const FFetch& F, const FTexture& T, const FWideLevel& W,
                                                        FTexelTable& Tb)
{
    const FLevel& Lv = *W.Lv;
    INT U1, V1;
    WrapRange(T.Wms, Lv.W, Lv.MinU, Lv.MaxU, Tb.U0, U1);
    WrapRange(T.Wmt, Lv.H, Lv.MinV, Lv.MaxV, Tb.V0, V1);
    const INT Columns = U1 - Tb.U0 + 1, Rows = V1 - Tb.V0 + 1;
    if (Columns > 64 || Rows > 64)
        return false;
    Tb.Shift = 0;
    while ((1 << Tb.Shift) < Columns)
        Tb.Shift++;
    if (Rows << Tb.Shift > 64)
        return false;
    const __m512i Iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (INT q = 0; q < 4; q++)
    {
        const __m512i J = _mm512_add_epi32(Iota, _mm512_set1_epi32(16 * q));
        const __m512i U = _mm512_add_epi32(_mm512_set1_epi32(Tb.U0), _mm512_and_si512(J, _mm512_set1_epi32((1 << Tb.Shift) - 1)));
        const __m512i V = _mm512_add_epi32(_mm512_set1_epi32(Tb.V0), _mm512_maskz_srl_epi32(0xFFFF, J, _mm_cvtsi32_si128(Tb.Shift)));
        const __mmask16 In = _mm512_cmple_epi32_mask(U, _mm512_set1_epi32(U1)) & _mm512_cmple_epi32_mask(V, _mm512_set1_epi32(V1));
        Tb.Entry[q] = TexelsWide(F, *W.L, RowsWide(*W.L, Lv, W.Rows, V, In), ColumnsWide(W.Columns, U), In);
    }
    return true;
}

// Sixteen table entries of wrapped columns U and rows V.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TableAt(const FTexelTable& Tb, __m512i U, __m512i V)
{
    const __m512i I = _mm512_add_epi32(_mm512_sub_epi32(U, _mm512_set1_epi32(Tb.U0)),
                                       _mm512_maskz_sll_epi32(0xFFFF, _mm512_sub_epi32(V, _mm512_set1_epi32(Tb.V0)),
                                                              _mm_cvtsi32_si128(Tb.Shift)));
    return LookUp64(Tb.Entry, I);
}

// SampleSixteen's colours from the table.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i SampleTable(const FTexture& T, const FWideLevel& W, const FTexelTable& Tb,
                                                             bool Linear, __m512i U, __m512i V)
{
    const FLevel& Lv = *W.Lv;
    if (!Linear)
        return TableAt(Tb, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, U, 4), T.Wms, Lv.W, Lv.MinU, Lv.MaxU),
                       WrapWide(_mm512_maskz_srai_epi32(0xFFFF, V, 4), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const __m512i Su = _mm512_sub_epi32(U, _mm512_set1_epi32(8)), Sv = _mm512_sub_epi32(V, _mm512_set1_epi32(8));
    const __m512i One = _mm512_set1_epi32(1), U0 = _mm512_maskz_srai_epi32(0xFFFF, Su, 4), V0 = _mm512_maskz_srai_epi32(0xFFFF, Sv, 4);
    const __m512i X0 = WrapWide(U0, T.Wms, Lv.W, Lv.MinU, Lv.MaxU);
    const __m512i X1 = WrapWide(_mm512_add_epi32(U0, One), T.Wms, Lv.W, Lv.MinU, Lv.MaxU);
    const __m512i Y0 = WrapWide(V0, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV);
    const __m512i Y1 = WrapWide(_mm512_add_epi32(V0, One), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV);
    const __m512i C[4] = {TableAt(Tb, X0, Y0), TableAt(Tb, X1, Y0), TableAt(Tb, X0, Y1), TableAt(Tb, X1, Y1)};
    return FilterWide(C, Su, Sv);
}

// A level's two texel rows, V0 and V0 + 1 (wrapped), as colours at the
// unwrapped columns from Origin on, made up to End as the pixels reach
// them: where sixteen pixels' bilinear quads share their rows, they are
// permuted out of the rows' 32 columns from the leftmost instead of
// gathered one by one. Lines made Down are two texel columns, U0 and
// U0 + 1, at the unwrapped rows from Origin on (for spans that run down a
// texture's columns, as a floor in perspective turned a quarter does).
constexpr INT LINE_ROOM = SPAN + 64;
struct FTexelLines
{
    bool Made;
    INT Row, Origin, End; // Row: V0 (U0 of lines down)
    __m512i R0, R1;       // the rows' address parts (the columns', down)
    alignas(64) DWORD Line[2][LINE_ROOM];
};

template <bool Down>
XN_GS_WIDE [[gnu::always_inline]] inline void ExtendLines(const FFetch& F, const FTexture& T, const FWideLevel& W,
                                                          FTexelLines& Ls)
{
    const FLevel& Lv = *W.Lv;
    const __m512i C = _mm512_add_epi32(_mm512_set1_epi32(Ls.End), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    __m512i T0, T1;
    if constexpr (Down)
    {
        const __m512i Y = RowsWide(*W.L, Lv, W.Rows, WrapWide(C, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), 0xFFFF);
        T0 = TexelsWide(F, *W.L, Y, Ls.R0, 0xFFFF), T1 = TexelsWide(F, *W.L, Y, Ls.R1, 0xFFFF);
    }
    else
    {
        const __m512i X = ColumnsWide(W.Columns, WrapWide(C, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        T0 = TexelsWide(F, *W.L, Ls.R0, X, 0xFFFF), T1 = TexelsWide(F, *W.L, Ls.R1, X, 0xFFFF);
    }
    _mm512_storeu_si512((void*)(Ls.Line[0] + (Ls.End - Ls.Origin)), T0);
    _mm512_storeu_si512((void*)(Ls.Line[1] + (Ls.End - Ls.Origin)), T1);
    Ls.End += 16;
}

// The least and greatest of sixteen lanes.
XN_GS_WIDE [[gnu::always_inline]] inline void LeastMost(__m512i V, INT& Least, INT& Most)
{
    // Halves, quarters, pairs and neighbours folded onto each other.
    __m512i L = V, M = V, Ls, Ms;
    Ls = _mm512_maskz_shuffle_i32x4(0xFFFF, L, L, 0x4E), Ms = _mm512_maskz_shuffle_i32x4(0xFFFF, M, M, 0x4E);
    L = _mm512_maskz_min_epi32(0xFFFF, L, Ls), M = _mm512_maskz_max_epi32(0xFFFF, M, Ms);
    Ls = _mm512_maskz_shuffle_i32x4(0xFFFF, L, L, 0xB1), Ms = _mm512_maskz_shuffle_i32x4(0xFFFF, M, M, 0xB1);
    L = _mm512_maskz_min_epi32(0xFFFF, L, Ls), M = _mm512_maskz_max_epi32(0xFFFF, M, Ms);
    Ls = _mm512_maskz_shuffle_epi32(0xFFFF, L, (_MM_PERM_ENUM)0x4E), Ms = _mm512_maskz_shuffle_epi32(0xFFFF, M, (_MM_PERM_ENUM)0x4E);
    L = _mm512_maskz_min_epi32(0xFFFF, L, Ls), M = _mm512_maskz_max_epi32(0xFFFF, M, Ms);
    Ls = _mm512_maskz_shuffle_epi32(0xFFFF, L, (_MM_PERM_ENUM)0xB1), Ms = _mm512_maskz_shuffle_epi32(0xFFFF, M, (_MM_PERM_ENUM)0xB1);
    L = _mm512_maskz_min_epi32(0xFFFF, L, Ls), M = _mm512_maskz_max_epi32(0xFFFF, M, Ms);
    Least = _mm512_cvtsi512_si32(L), Most = _mm512_cvtsi512_si32(M);
}

// Makes the lines (across, or Down) those of texel row Row (column, down)
// and made from Lo to Hi + 1 at least (Hi - Lo below SPAN - 16), so that 32
// entries from any column between are read inside them: remade where they
// were another row's or do not reach Lo, moved on as far as Hi.
template <bool Down>
XN_GS_WIDE [[gnu::always_inline]] inline void ReachLines(const FFetch& F, const FTexture& T, const FWideLevel& W,
                                                         FTexelLines& Ls, INT Row, INT Lo, INT Hi)
{
    if (!Ls.Made || Row != Ls.Row || Lo < Ls.Origin || Lo > Ls.End || Hi - Ls.Origin + 64 > LINE_ROOM)
    {
        const FLevel& Lv = *W.Lv;
        // (Rows whose spans start further left, as the triangle's edge
        // runs, find the columns before them made.)
        const bool Left = Ls.Made && Row == Ls.Row && Lo < Ls.Origin;
        Ls.Made = true;
        Ls.Row = Row, Ls.Origin = Ls.End = Left ? Lo - 16 : Lo;
        if constexpr (Down)
        {
            Ls.R0 = ColumnsWide(W.Columns, WrapWide(_mm512_set1_epi32(Row), T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
            Ls.R1 = ColumnsWide(W.Columns, WrapWide(_mm512_set1_epi32(Row + 1), T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        }
        else
        {
            Ls.R0 = RowsWide(*W.L, Lv, W.Rows, WrapWide(_mm512_set1_epi32(Row), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), 0xFFFF);
            Ls.R1 = RowsWide(*W.L, Lv, W.Rows, WrapWide(_mm512_set1_epi32(Row + 1), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), 0xFFFF);
        }
    }
    while (Ls.End < Hi + 2)
        ExtendLines<Down>(F, T, W, Ls);
}

// Sixteen pixels' bilinear colours from lines (across, or Down) made from
// Lo on to 32 entries at least, each quad's first coordinate along them
// Along (from Lo, a difference below 16), weighed by Su and Sv.
template <bool Down>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i FilterLines(const FTexelLines& Ls, INT Lo, __m512i Along, __m512i Su,
                                                             __m512i Sv)
{
    const DWORD *P0 = Ls.Line[0] + (Lo - Ls.Origin), *P1 = Ls.Line[1] + (Lo - Ls.Origin);
    const __m512i I0 = _mm512_sub_epi32(Along, _mm512_set1_epi32(Lo)), I1 = _mm512_add_epi32(I0, _mm512_set1_epi32(1));
    const __m512i A0 = _mm512_loadu_si512((const void*)P0), B0 = _mm512_loadu_si512((const void*)(P0 + 16));
    const __m512i A1 = _mm512_loadu_si512((const void*)P1), B1 = _mm512_loadu_si512((const void*)(P1 + 16));
    // Line 0's texels at the quads' first coordinate and the next, line 1's.
    const __m512i L00 = _mm512_permutex2var_epi32(A0, I0, B0), L01 = _mm512_permutex2var_epi32(A0, I1, B0);
    const __m512i L10 = _mm512_permutex2var_epi32(A1, I0, B1), L11 = _mm512_permutex2var_epi32(A1, I1, B1);
    const __m512i C[4] = {L00, Down ? L10 : L01, Down ? L01 : L10, L11};
    return FilterWide(C, Su, Sv);
}

// Sixteen pixels' bilinear colours (as SampleSixteen gives them) into Out
// from the lines (across, or Down), made or moved on as needed; answers
// false where the pixels' quads do not share their rows (their columns,
// down) or span too many columns (rows).
template <bool Down>
XN_GS_WIDE [[gnu::always_inline]] inline bool SampleLines(const FFetch& F, const FTexture& T, const FWideLevel& W,
                                                          FTexelLines& Ls, __m512i U, __m512i V, __mmask16 Lanes,
                                                          __m512i& Out)
{
    const __m512i Su = _mm512_sub_epi32(U, _mm512_set1_epi32(8)), Sv = _mm512_sub_epi32(V, _mm512_set1_epi32(8));
    const __m512i U0 = _mm512_maskz_srai_epi32(0xFFFF, Su, 4), V0 = _mm512_maskz_srai_epi32(0xFFFF, Sv, 4);
    // The texel coordinate the lines share, and the one along them.
    const __m512i Shared = Down ? U0 : V0, Along = Down ? V0 : U0;
    const INT Row = _mm512_cvtsi512_si32(Shared);
    if (_mm512_mask_cmpneq_epi32_mask(Lanes, Shared, _mm512_set1_epi32(Row)))
        return false;
    INT Lo = _mm512_cvtsi512_si32(Along), Hi;
    // Columns never falling from lane to lane (as magnified spans run):
    // the first lane's and the last's; else the least and greatest.
    const __mmask16 After = Lanes & 0xFFFE;
    if (_mm512_mask_cmpge_epi32_mask(After, Along, _mm512_maskz_alignr_epi32(0xFFFF, Along, Along, 15)) == After)
        Hi = _mm512_cvtsi512_si32(_mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_set1_epi32(31 - __builtin_clz((unsigned)Lanes)), Along));
    else
        LeastMost(_mm512_mask_blend_epi32(Lanes, _mm512_set1_epi32(Lo), Along), Lo, Hi);
    // (Quads further apart read more texels into the lines than they use.)
    if (Hi - Lo > 16)
        return false;
    ReachLines<Down>(F, T, W, Ls, Row, Lo, Hi);
    Out = FilterLines<Down>(Ls, Lo, Along, Su, Sv);
    return true;
}

// Whether a texture's level is sampled sixteen pixels at a time.
inline bool SampledWide(const FFetch& F, const FTexture& T)
{
    return GWide && ((T.Layout->Bits == 32 && T.Layout->PageShiftX == 6 && (F.Format == TEXEL_32 || F.Format == TEXEL_24)) ||
                     (T.Layout->Bits == 16 && T.Layout->PageShiftX == 6 && F.Format == TEXEL_16) ||
                     (T.Layout->Bits == 8 && T.Layout->PageShiftX == 7 && F.Format == TEXEL_8));
}

// SampleTexels of the formats SampledWide takes, sixteen pixels at a time.
XN_GS_WIDE void SampleWide32(const FFetch& F, const FTexture& T, INT M, bool Linear, const INT* Us, const INT* Vs,
                             INT N, DWORD* Out)
{
    FWideLevel W;
    PrepareWideLevel(T, M, W);
    // (The table costs four gathers: not for a few pixels.)
    FTexelTable Table;
    const bool Tabled = N >= 32 && MakeTable(F, T, W, Table);
    const __m128i Shift = _mm_cvtsi32_si128(M);
    for (INT i = 0; i < N; i += 16)
    {
        const __mmask16 Lanes = N - i >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << (N - i)) - 1);
        const __m512i U = _mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Us + i), Shift);
        const __m512i V = _mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Vs + i), Shift);
        _mm512_mask_storeu_epi32(Out + i, Lanes,
                                 Tabled ? SampleTable(T, W, Table, Linear, U, V) : SampleSixteen(F, T, W, Linear, U, V, Lanes));
    }
}

// A span's texels of level M at coordinates Us, Vs.
void SampleTexels(const FFetch& F, const FTexture& T, INT M, bool Linear, const INT* Us, const INT* Vs, INT N,
                  DWORD* Out)
{
    // (Spans of a few pixels gain nothing from sixteen lanes.)
    if (N >= 8 && SampledWide(F, T))
    {
        SampleWide32(F, T, M, Linear, Us, Vs, N, Out);
        return;
    }
    DWORD* Stored = Linear ? GQuads : Out;
#define XN_SAMPLE(Bits)                                                                                               \
    case Bits:                                                                                                        \
        if (Linear)                                                                                                   \
            SampleSpan<Bits, true>(T, M, Us, Vs, N, Stored, GFu, GFv);                                                \
        else                                                                                                          \
            SampleSpan<Bits, false>(T, M, Us, Vs, N, Stored, GFu, GFv);                                               \
        break;
    switch (T.Layout->Bits)
    {
        XN_SAMPLE(32)
        XN_SAMPLE(16)
        XN_SAMPLE(8)
        XN_SAMPLE(4)
    }
#undef XN_SAMPLE
    if (!Linear)
    {
        ToColours(F, Out, N);
        return;
    }
    for (INT k = 0; k < 4; k++)
        ToColours(F, GQuads + k * SPAN, N);
    FilterQuads(GQuads, GFu, GFv, N, Out);
}
// Whether a triangle's STQ texture coordinates are 0 at every pixel: S and
// T 0 at each vertex (0 / Q is 0, or not a number where Q is 0, read as 0).
inline bool TexelsAtOrigin(const FGsVertex* V)
{
    for (INT i = 0; i < 3; i++)
        if (V[i].S != 0.0f || V[i].T != 0.0f)
            return false;
    return true;
}

// The colour of a texture's level M at (0, 0) by the texture function with
// the flat colour F, as the spans give every pixel there.
inline DWORD ColourAtOrigin(const FTexture& T, INT M, bool Linear, DWORD F)
{
    FFetch Fetch;
    PrepareFetch(T, Fetch);
    alignas(64) const INT Zero[16] = {};
    alignas(64) DWORD Texels[16] = {}, Colours[16];
    SampleTexels(Fetch, T, M, Linear, Zero, Zero, 1, Texels);
    return Combine(T, Colours, Texels, nullptr, F, 8)[0];
}
} // namespace
} // namespace GsDraw

#pragma GCC diagnostic pop
