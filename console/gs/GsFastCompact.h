// Compact strips (private to console/gs/GsFastSprite.cpp): strips of 8
// pixels at most into a 16-bit frame, a row pair's sixteen pixels read,
// made and written as sixteen lanes; of 16-bit texels, each row's texels
// taken from their groups by word permutes.
#pragma once

#include "console/gs/GsFastPixels.h"

#if !defined(__clang__)
namespace GsDraw
{
namespace
{
// A compact strip's frame (see FStripFrame) as the row loop's locals (the frame's stores
// would otherwise have the loop read the set-up again each row pair).
struct FCompactFrame
{
    const DWORD* YInPage;
    DWORD PageShift, RowBase, PageRow, UnitMask;
    DWORD X0, X1; // the first and last groups' columns' parts of an address
    INT Y0, Y1;
    bool Two, WriteAlpha;
    __mmask32 Read; // the words read of the frame (none where it is not)
    DWORD Words[2][2];
    const _WORD *Gather, *Place0, *Place1; // see FStripFrame
    // The unit address of row y (see RowOf).
    [[gnu::always_inline]] DWORD Row(INT y) const
    {
        const DWORD Y = (DWORD)y & GS_COORD_MASK;
        return RowBase + (Y >> PageShift) * PageRow + YInPage[Y & ((1u << PageShift) - 1)];
    }
};

// Eight lanes from each of two rows.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i Two(const void* Row0, const void* Row1)
{
    return _mm512_maskz_inserti64x4(0xFF, _mm512_maskz_loadu_epi64(0x0F, Row0), _mm256_loadu_si256((const __m256i*)Row1), 1);
}

// Rows y and y + 1 (y even) of a compact strip (see PrepareCompact) from
// their sixteen colours Cs (the even row's eight, then the odd row's):
// the row pair's pixels read, made and written back as sixteen lanes, those
// of rows outside the sprite left.
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE [[gnu::always_inline]] inline void CompactPair(const FFrameSetup& F, const FCompactFrame& P, INT Skip, INT y,
                                                          __m512i Cs, __m512i Gather, __m512i Place0, __m512i Place1)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::I FI;
    const DWORD UnitMask = P.UnitMask;
    BYTE* const Memory = GsLocalMemory();
    const FT Alpha = P.WriteAlpha ? ~FT{} : FT{};
    const bool Even = y >= P.Y0, Odd = y + 1 <= P.Y1;
    const DWORD Row = P.Row(y);
    BYTE* M0 = Memory + (size_t)((Row + P.X0) & UnitMask) * 2;
    BYTE* M1 = Memory + (size_t)((Row + P.X1) & UnitMask) * 2;
    // The pixels' words in the high halves of their lanes (none where the
    // frame is not read).
    const __m512i Words = _mm512_maskz_permutex2var_epi16(P.Read, _mm512_loadu_si512((const void*)M0),
                                                          Gather, _mm512_loadu_si512((const void*)M1));
    FI D{};
    if constexpr (Dithered)
        D = (FI)Two(GDitherRows[y & 3] + Skip, GDitherRows[(y + 1) & 3] + Skip);
    FT V;
    if constexpr (Blend != BLEND_NONE && !Dithered)
    {
        // Blended as into a 32-bit frame (the same channels, clamped or
        // wrapped alike), then made 16-bit: the stored channels each a
        // byte's top five bits (alpha its top bit) by one multishift.
        const __m512i Cd = _mm512_and_si512(_mm512_maskz_multishift_epi64_epi8(~0ull, _mm512_set1_epi64(0x3837322D1817120Dll), Words),
                                            _mm512_set1_epi32((INT)0x80F8F8F8u));
        const __m512i C = BlendWide<Blend, false>(F, Cs, Cd, Cd);
        // Each channel's top five bits (alpha's top one) summed into place.
        const __m512i Fives = _mm512_and_si512(_mm512_srli_epi16(C, 3), _mm512_set1_epi32(0x101F1F1F));
        V = (FT)_mm512_madd_epi16(_mm512_maddubs_epi16(Fives, _mm512_set1_epi32(0x02012001)), _mm512_set1_epi32(0x04000001));
        if constexpr (Masked)
        {
            const FT M = FT{} + (P.WriteAlpha ? F.Mask16 : F.Mask16NoAlpha);
            V = (FT)_mm512_ternarylogic_epi32((__m512i)M, _mm512_maskz_srli_epi32(0xFFFF, Words, 16), (__m512i)V, 0xCA);
        }
    }
    else
        V = FrameValue<true, Blend, Masked, Dithered>(F, (FT)Cs, (FT)_mm512_maskz_srli_epi32(0xFFFF, Words, 16), D, Alpha);
    const __m512i Packed = (__m512i)V;
    _mm512_mask_storeu_epi16((void*)M0, (Even ? P.Words[0][0] : 0) | (Odd ? P.Words[0][1] : 0),
                             _mm512_permutexvar_epi16(Place0, Packed));
    if (P.Two)
        _mm512_mask_storeu_epi16((void*)M1, (Even ? P.Words[1][0] : 0) | (Odd ? P.Words[1][1] : 0),
                                 _mm512_permutexvar_epi16(Place1, Packed));
}

/*-----------------------------------------------------------------------------
	Compact strips of 16-bit texels: each row's texels taken from their
	groups by one word permute (a group holds two texel rows, so both rows
	a bilinear row reads often come from the same two group loads), made
	colours and weighed as 16-bit lanes of one channel a quarter, and each
	row pair's colours put straight into the frame.
-----------------------------------------------------------------------------*/

struct FCompactTexels
{
    const FGsLayout* TL;
    const FLevel* Lv;
    const FTexture* T;
    INT M;
    bool Nearest;
    // The first and last columns' parts of an address: a texel row's
    // groups are those of these columns.
    DWORD First, Last;
    // Words 0-7 of a row's lanes: the pixels' left texels, 8-15 their right
    // ones, each its word of the two groups (the second's from 32) before
    // the row's own part; words 16-31 the same for the lower texel row.
    alignas(64) _WORD Index[32];
    // Of nearest texels: word 2 j + 1 that of pixel j's texel (the upper
    // row's eight, then the lower row's; see CompactNearest).
    alignas(64) _WORD Near[32];
    // The lanes' weights across.
    alignas(64) _WORD Wu[32];
    // The texture function (where Combined) per channel quarter (red,
    // green, blue, alpha): min(255, C x Mul / 128 + Add).
    alignas(64) _WORD Mul[32], Add[32];
    // The same in channel pairs (red and blue, green and alpha).
    DWORD MulRb, MulGa, AddRb, AddGa;
    _WORD Ta0, Ta1;
    bool Aem;
};

// A compact strip's texels as the row loop's locals (see FCompactFrame).
struct FCompactRows
{
    const DWORD* YInPage;
    DWORD PageShift, Base, PageRow, UnitMask;
    DWORD First, Last; // see FCompactTexels
    INT Mode, H, MinV, MaxV, M;
    bool Aem;
    _WORD Ta0, Ta1;
    DWORD MulRb, MulGa, AddRb, AddGa;
    __m512i Index, Near, Wu, Mul, Add;
    // The unit address of texel row s, wrapped (see TexelRow).
    [[gnu::always_inline]] DWORD Row(INT s) const
    {
        const DWORD Y = (DWORD)Wrap(s, Mode, H, MinV, MaxV) & GS_COORD_MASK;
        return Base + (Y >> PageShift) * PageRow + YInPage[Y & ((1u << PageShift) - 1)];
    }
};

XN_GS_WIDE FCompactRows CompactRowsOf(const FCompactTexels& C)
{
    const FGsLayout& TL = *C.TL;
    const FLevel& Lv = *C.Lv;
    const FTexture& T = *C.T;
    return {TL.YInPage,
            (DWORD)TL.PageShiftY,
            Lv.Base,
            Lv.PageRow,
            TL.UnitMask,
            C.First,
            C.Last,
            T.Wmt,
            Lv.H,
            Lv.MinV,
            Lv.MaxV,
            C.M,
            C.Aem,
            C.Ta0,
            C.Ta1,
            C.MulRb,
            C.MulGa,
            C.AddRb,
            C.AddGa,
            _mm512_load_si512((const void*)C.Index),
            _mm512_load_si512((const void*)C.Near),
            _mm512_load_si512((const void*)C.Wu),
            _mm512_load_si512((const void*)C.Mul),
            _mm512_load_si512((const void*)C.Add)};
}

// The 64-byte group of 16-bit unit address A (masked by UnitMask).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelGroup(DWORD A, DWORD UnitMask)
{
    return _mm512_load_si512((const void*)(GsLocalMemory() + (size_t)((A & UnitMask) >> 5) * 64));
}

// The words Index picks from texel rows Ra (its first sixteen) and Rb (the
// rest), only the odd ones where Odd: from Ra's groups and, where Rb lies
// in others, from Rb's.
template <bool Odd>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelWords(const FCompactRows& C, __m512i Index, DWORD Ra, DWORD Rb)
{
    constexpr __mmask32 All = Odd ? 0xAAAAAAAAu : ~0u;
    const DWORD UnitMask = C.UnitMask;
    Index = _mm512_add_epi16(Index, _mm512_mask_set1_epi16(_mm512_set1_epi16((short)(Ra & 31)), (__mmask32)0xFFFF0000u,
                                                           (short)(Rb & 31)));
    __m512i X = _mm512_maskz_permutex2var_epi16(All, TexelGroup(Ra + C.First, UnitMask), Index, TexelGroup(Ra + C.Last, UnitMask));
    if ((Ra ^ Rb) >> 5)
        X = _mm512_mask_blend_epi16((__mmask32)0xFFFF0000u, X,
                                    _mm512_maskz_permutex2var_epi16(All & 0xFFFF0000u, TexelGroup(Rb + C.First, UnitMask), Index,
                                                                    TexelGroup(Rb + C.Last, UnitMask)));
    return X;
}

// A compact strip's row between texel rows Ra and Rb, Fv (1/16) down: its
// eight colours' red, green, blue and alpha, a channel a quarter of 16-bit
// lanes (0 to 255).
template <bool Combined>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i CompactRow(const FCompactRows& C, DWORD Ra, DWORD Rb, DWORD Fv)
{
    const __m512i X = TexelWords<false>(C, C.Index, Ra, Rb);
    // The texels' channels, as ColoursOf makes them.
    const __m512i Five = _mm512_set1_epi16(0xF8);
    const __m512i R = _mm512_and_si512(_mm512_slli_epi16(X, 3), Five);
    const __m512i G = _mm512_and_si512(_mm512_srli_epi16(X, 2), Five);
    const __m512i B = _mm512_and_si512(_mm512_srli_epi16(X, 7), Five);
    const __mmask32 Zero = C.Aem ? _mm512_testn_epi16_mask(X, _mm512_set1_epi16(0x7FFF)) : 0;
    const __m512i A = _mm512_mask_set1_epi16(_mm512_maskz_set1_epi16((__mmask32)~Zero, (short)C.Ta0), _mm512_movepi16_mask(X),
                                             (short)C.Ta1);
    // Each lane's weight, across times down; the four quarters (left and
    // right texels of the upper and lower rows) summed.
    const __m512i W = _mm512_mullo_epi16(C.Wu,
                                         _mm512_mask_set1_epi16(_mm512_set1_epi16((short)(16 - Fv)), (__mmask32)0xFFFF0000u,
                                                                (short)Fv));
    const __m512i Pr = _mm512_mullo_epi16(R, W), Pg = _mm512_mullo_epi16(G, W);
    const __m512i Pb = _mm512_mullo_epi16(B, W), Pa = _mm512_mullo_epi16(A, W);
    const __m512i Rg = _mm512_add_epi16(_mm512_maskz_shuffle_i64x2(0xFF, Pr, Pg, 0x44), _mm512_maskz_shuffle_i64x2(0xFF, Pr, Pg, 0xEE));
    const __m512i Ba = _mm512_add_epi16(_mm512_maskz_shuffle_i64x2(0xFF, Pb, Pa, 0x44), _mm512_maskz_shuffle_i64x2(0xFF, Pb, Pa, 0xEE));
    __m512i Sum = _mm512_srli_epi16(_mm512_add_epi16(_mm512_maskz_shuffle_i64x2(0xFF, Rg, Ba, 0x88), _mm512_maskz_shuffle_i64x2(0xFF, Rg, Ba, 0xDD)), 8);
    if constexpr (Combined)
        Sum = _mm512_min_epu16(_mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(Sum, C.Mul), 7), C.Add),
                               _mm512_set1_epi16(255));
    return Sum;
}

// A compact strip's nearest rows at Va and Vb (1/16 texel): their sixteen
// colours (Va's eight, then Vb's), as ColoursOf makes them.
template <bool Combined>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i CompactNearest(const FCompactRows& C, INT Va, INT Vb)
{
    const DWORD Ra = C.Row((Va >> C.M) >> 4), Rb = C.Row((Vb >> C.M) >> 4);
    // Each pixel's texel in the high half of its lane.
    const __m512i X = TexelWords<true>(C, C.Near, Ra, Rb);
    // Red, green and blue each a byte's top five bits by one multishift;
    // the alpha TA1 where the texel's top bit is set, else TA0 (0 for a
    // black texel under AEM).
    const __m512i Rgb = _mm512_and_si512(_mm512_maskz_multishift_epi64_epi8(~0ull, _mm512_set1_epi64(0x3837322D1817120Dll), X),
                                         _mm512_set1_epi32(0x00F8F8F8));
    const __mmask16 Zero = C.Aem ? _mm512_testn_epi32_mask(X, _mm512_set1_epi32(0x7FFF0000)) : 0;
    const __m512i A = _mm512_mask_set1_epi32(_mm512_maskz_set1_epi32((__mmask16)~Zero, (INT)((DWORD)C.Ta0 << 24)),
                                             _mm512_movepi32_mask(X), (INT)((DWORD)C.Ta1 << 24));
    __m512i Colours = _mm512_or_si512(Rgb, A);
    if constexpr (Combined)
    {
        // Each channel min(255, C x Mul / 128 + Add), in channel pairs.
        const __m512i Max = _mm512_set1_epi16(255);
        const __m512i Rb = _mm512_min_epu16(
            _mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(_mm512_and_si512(Colours, _mm512_set1_epi32(0xFF00FF)),
                                                                  _mm512_set1_epi32((INT)C.MulRb)),
                                               7),
                             _mm512_set1_epi32((INT)C.AddRb)),
            Max);
        const __m512i Ga = _mm512_min_epu16(
            _mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(Colours, 8), _mm512_set1_epi32((INT)C.MulGa)), 7),
                             _mm512_set1_epi32((INT)C.AddGa)),
            Max);
        Colours = _mm512_or_si512(Rb, _mm512_slli_epi16(Ga, 8));
    }
    return Colours;
}

// Where a row pair's colours come from in their channels (see CompactRow):
// byte c of the even row's pixel j from 16 c + 2 j, of the odd row's from
// 64 on.
constexpr std::array<BYTE, 64> CompactPackOrder()
{
    std::array<BYTE, 64> O{};
    for (INT r = 0; r < 2; r++)
        for (INT j = 0; j < 8; j++)
            for (INT c = 0; c < 4; c++)
                O[(size_t)(32 * r + 4 * j + c)] = (BYTE)(64 * r + 16 * c + 2 * j);
    return O;
}
alignas(64) constexpr std::array<BYTE, 64> GCompactPackOrder = CompactPackOrder();

// Rows Y0 to Y1 of a compact strip of 16-bit texels, each row's V in
// RowVs (rows outside the sprite in a pair take their neighbour's).
template <bool Combined, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void CompactStrip(const FFrameSetup& Setup, const FCompactFrame& Frame, const FCompactTexels& Texels,
                             const INT* RowVs, INT Skip)
{
    const FFrameSetup F = Setup;
    const FCompactFrame P = Frame;
    const FCompactRows C = CompactRowsOf(Texels);
    const __m512i Gather = _mm512_load_si512((const void*)P.Gather);
    const __m512i Place0 = _mm512_load_si512((const void*)P.Place0), Place1 = _mm512_load_si512((const void*)P.Place1);
    const __m512i Pack = _mm512_load_si512((const void*)GCompactPackOrder.data());
    const INT Y0 = P.Y0, Y1 = P.Y1;
    if (Texels.Nearest)
    {
        for (INT y = Y0 & ~1; y <= Y1; y += 2)
            CompactPair<Blend, Masked, Dithered>(
                F, P, Skip, y, CompactNearest<Combined>(C, RowVs[std::max(y, Y0) - Y0], RowVs[std::min(y + 1, Y1) - Y0]), Gather,
                Place0, Place1);
        return;
    }
    // The texel rows and weights down of up to 64 rows at a time first (a
    // row outside the sprite in a pair takes its neighbour's): the row
    // pairs' loads then wait on no scalar work.
    constexpr INT BATCH = 64;
    DWORD Ras[BATCH], Rbs[BATCH], Fvs[BATCH];
    for (INT Y = Y0 & ~1; Y <= Y1; Y += BATCH)
    {
        const INT Rows = std::min(BATCH, ((Y1 | 1) + 1) - Y);
        for (INT r = 0; r < Rows; r++)
        {
            const INT Sv = (RowVs[std::clamp(Y + r, Y0, Y1) - Y0] >> C.M) - 8;
            Ras[r] = C.Row(Sv >> 4), Rbs[r] = C.Row((Sv >> 4) + 1), Fvs[r] = (DWORD)Sv & 15;
        }
        for (INT r = 0; r < Rows; r += 2)
        {
            const __m512i C0 = CompactRow<Combined>(C, Ras[r], Rbs[r], Fvs[r]);
            const __m512i C1 = CompactRow<Combined>(C, Ras[r + 1], Rbs[r + 1], Fvs[r + 1]);
            CompactPair<Blend, Masked, Dithered>(F, P, Skip, Y + r, _mm512_permutex2var_epi8(C0, Pack, C1), Gather, Place0,
                                                 Place1);
        }
    }
}

struct FCompactStripCall
{
    const FFrameSetup& F;
    FCompactFrame P;
    const FCompactTexels& C;
    const INT* RowVs;
    INT Skip;
    bool Combined;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (Frame16)
        {
            if (Combined)
                CompactStrip<true, Blend, Masked, Dithered>(F, P, C, RowVs, Skip);
            else
                CompactStrip<false, Blend, Masked, Dithered>(F, P, C, RowVs, Skip);
        }
    }
};
} // namespace
} // namespace GsDraw
#endif
