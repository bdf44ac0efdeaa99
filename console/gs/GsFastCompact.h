// Compact strips (private to console/gs/GsFastSprite.cpp): strips of 8
// pixels at most into a 16-bit frame. Of 16-bit texels, four rows at a time
// as channel planes of 16-bit lanes, each row's texels taken from their
// groups by word permutes; of others, a row pair's sixteen colours read,
// made and written as sixteen lanes.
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
	Compact strips of 16-bit texels, four rows at a time: each row's texels
	taken from their groups by one word permute (a group holds two texel
	rows, so both rows a bilinear row reads often come from the same two
	group loads), and the four rows' pixels made, blended and packed as
	channel planes of 16-bit lanes.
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
    // The lanes' weights across.
    alignas(64) _WORD Wu[32];
    // The texture function (where Combined) in channel pairs (red and
    // blue, green and alpha): min(255, C x Mul / 128 + Add).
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
    bool Aem, KeepRgb;
    _WORD Ta0, Ta1;
    DWORD MulRb, MulGa, AddRb, AddGa;
    __m512i Index, Wu;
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
            C.MulRb == 0x800080 && (C.MulGa & 0xFFFF) == 0x80 && !C.AddRb && !(C.AddGa & 0xFFFF),
            C.Ta0,
            C.Ta1,
            C.MulRb,
            C.MulGa,
            C.AddRb,
            C.AddGa,
            _mm512_load_si512((const void*)C.Index),
            _mm512_load_si512((const void*)C.Wu)};
}

// The unit addresses of sixteen texel rows T, wrapped (as Wrap and
// TexelRow make them; a page of 64 rows at most, Part its YInPage).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelRows(const FCompactRows& C, __m512i T, const __m512i* Part)
{
    const __m512i Y = _mm512_and_si512(WrapWide(T, C.Mode, C.H, C.MinV, C.MaxV), _mm512_set1_epi32(GS_COORD_MASK));
    const __m512i In = _mm512_and_si512(Y, _mm512_set1_epi32((INT)((1u << C.PageShift) - 1)));
    const __m512i Parts = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(In, _mm512_set1_epi32(32)),
                                                  _mm512_permutex2var_epi32(Part[0], In, Part[1]),
                                                  _mm512_permutex2var_epi32(Part[2], In, Part[3]));
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32((INT)C.Base),
                                             _mm512_mullo_epi32(_mm512_maskz_srl_epi32(0xFFFF, Y, _mm_cvtsi32_si128((INT)C.PageShift)),
                                                                _mm512_set1_epi32((INT)C.PageRow))),
                            Parts);
}

// The 64-byte group of 16-bit unit address A (masked by UnitMask).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelGroup(DWORD A, DWORD UnitMask)
{
    return _mm512_load_si512((const void*)(GsLocalMemory() + (size_t)((A & UnitMask) >> 5) * 64));
}

// The words Index picks from texel rows Ra (its first sixteen) and Rb (the
// rest), those of Lanes only (the others 0): from Ra's groups and, where Rb
// lies in others, from Rb's.
template <__mmask32 Lanes>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelWords(const FCompactRows& C, __m512i Index, DWORD Ra, DWORD Rb)
{
    const DWORD UnitMask = C.UnitMask;
    Index = _mm512_add_epi16(Index, _mm512_mask_set1_epi16(_mm512_set1_epi16((short)(Ra & 31)), (__mmask32)0xFFFF0000u,
                                                           (short)(Rb & 31)));
    __m512i X = _mm512_maskz_permutex2var_epi16(Lanes, TexelGroup(Ra + C.First, UnitMask), Index, TexelGroup(Ra + C.Last, UnitMask));
    if ((Ra ^ Rb) >> 5)
        X = _mm512_mask_blend_epi16((__mmask32)0xFFFF0000u, X,
                                    _mm512_maskz_permutex2var_epi16(Lanes & 0xFFFF0000u, TexelGroup(Rb + C.First, UnitMask), Index,
                                                                    TexelGroup(Rb + C.Last, UnitMask)));
    return X;
}

// Red, green, blue and alpha of sixteen-bit lanes: a lane's value of each
// channel (0 to 255).
struct FPlanes
{
    __m512i R, G, B, A;
};

// Texel words X's channels, as ColoursOf makes them.
XN_GS_WIDE [[gnu::always_inline]] inline FPlanes TexelPlanes(const FCompactRows& C, __m512i X)
{
    const __m512i Five = _mm512_set1_epi16(0xF8);
    const __mmask32 Zero = C.Aem ? _mm512_testn_epi16_mask(X, _mm512_set1_epi16(0x7FFF)) : 0;
    return {_mm512_and_si512(_mm512_slli_epi16(X, 3), Five), _mm512_and_si512(_mm512_srli_epi16(X, 2), Five),
            _mm512_and_si512(_mm512_srli_epi16(X, 7), Five),
            _mm512_mask_set1_epi16(_mm512_maskz_set1_epi16((__mmask32)~Zero, (short)C.Ta0), _mm512_movepi16_mask(X), (short)C.Ta1)};
}

// The texture function of one channel: min(255, V x Mul / 128 + Add).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TextureFunction(__m512i V, DWORD Mul, DWORD Add)
{
    return _mm512_min_epu16(_mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(V, _mm512_set1_epi16((short)Mul)), 7),
                                             _mm512_set1_epi16((short)Add)),
                            _mm512_set1_epi16(255));
}

// (Red, green and blue are kept as they are where each is multiplied by
// 128 and nothing added, as a grey of 128 modulating does.)
template <bool Combined>
XN_GS_WIDE [[gnu::always_inline]] inline FPlanes Function(const FCompactRows& C, FPlanes P)
{
    if constexpr (Combined)
    {
        if (!C.KeepRgb)
            P.R = TextureFunction(P.R, C.MulRb & 0xFFFF, C.AddRb & 0xFFFF), P.G = TextureFunction(P.G, C.MulGa & 0xFFFF, C.AddGa & 0xFFFF),
            P.B = TextureFunction(P.B, C.MulRb >> 16, C.AddRb >> 16);
        P.A = TextureFunction(P.A, C.MulGa >> 16, C.AddGa >> 16);
    }
    return P;
}

// A quad's rows in its planes: lanes 8 q + j hold pixel j of row
// y + GQuadRow[q] (a row pair's two rows in quarters 0 and 2, the next
// pair's in 1 and 3).
constexpr INT GQuadRow[4] = {0, 2, 1, 3};

// Lane 8 q + j of a quad's planes: word 2 GQuadRow[q] (a DWORD of its row's).
constexpr std::array<_WORD, 32> QuadDownOrder()
{
    std::array<_WORD, 32> O{};
    for (INT l = 0; l < 32; l++)
        O[(size_t)l] = (_WORD)(2 * GQuadRow[l >> 3]);
    return O;
}
alignas(64) constexpr std::array<_WORD, 32> GQuadDownOrder = QuadDownOrder();

// A quad of bilinear rows, tap by tap: each row's upper and lower texel
// rows' words (left and right texels, see TexelWords) taken by its own
// permute, then the four rows' words put four rows to a vector, one vector
// a tap (upper left, upper right, lower left, lower right; the rows'
// quarters as GQuadRow has them), so that a pixel's four weighed texels
// lie in one lane of four vectors and are summed as they are. A channel of
// five bits is weighed as it is stored: 8 c times a weight, summed, over
// 256, is c times it, summed, over 32. Fvs: the rows' weights down (row
// order); Wl, Wr: the pixels' weights across in each quarter.
template <bool Combined>
XN_GS_WIDE [[gnu::always_inline]] inline FPlanes BilinearTaps(const FCompactRows& C, const DWORD* Ras, const DWORD* Rbs,
                                                              const DWORD* Fvs, __m512i Wl, __m512i Wr)
{
    const __m512i X0 = TexelWords<~0u>(C, C.Index, Ras[0], Rbs[0]), X1 = TexelWords<~0u>(C, C.Index, Ras[1], Rbs[1]);
    const __m512i X2 = TexelWords<~0u>(C, C.Index, Ras[2], Rbs[2]), X3 = TexelWords<~0u>(C, C.Index, Ras[3], Rbs[3]);
    // Rows 0 and 2's upper texels, then their lower ones; rows 1 and 3's.
    const __m512i U02 = _mm512_maskz_shuffle_i64x2(0xFF, X0, X2, 0x44), L02 = _mm512_maskz_shuffle_i64x2(0xFF, X0, X2, 0xEE);
    const __m512i U13 = _mm512_maskz_shuffle_i64x2(0xFF, X1, X3, 0x44), L13 = _mm512_maskz_shuffle_i64x2(0xFF, X1, X3, 0xEE);
    const __m512i Taps[4] = {_mm512_maskz_shuffle_i64x2(0xFF, U02, U13, 0x88), _mm512_maskz_shuffle_i64x2(0xFF, U02, U13, 0xDD),
                             _mm512_maskz_shuffle_i64x2(0xFF, L02, L13, 0x88), _mm512_maskz_shuffle_i64x2(0xFF, L02, L13, 0xDD)};
    // Each quarter's weight down (of its row), and the taps' weights.
    const __m512i Down = _mm512_maskz_permutexvar_epi16(~0u, _mm512_load_si512((const void*)GQuadDownOrder.data()),
                                                        _mm512_zextsi128_si512(_mm_loadu_si128((const __m128i*)Fvs)));
    const __m512i Up = _mm512_sub_epi16(_mm512_set1_epi16(16), Down);
    const __m512i W[4] = {_mm512_mullo_epi16(Wl, Up), _mm512_mullo_epi16(Wr, Up), _mm512_mullo_epi16(Wl, Down),
                          _mm512_mullo_epi16(Wr, Down)};
    const __m512i Five = _mm512_set1_epi16(31);
    __m512i R = _mm512_setzero_si512(), G = R, B = R, A = R;
    for (INT k = 0; k < 4; k++)
    {
        const __m512i X = Taps[k];
        R = _mm512_add_epi16(R, _mm512_mullo_epi16(_mm512_and_si512(X, Five), W[k]));
        G = _mm512_add_epi16(G, _mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi16(X, 5), Five), W[k]));
        B = _mm512_add_epi16(B, _mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi16(X, 10), Five), W[k]));
        A = _mm512_add_epi16(A, _mm512_mullo_epi16(TexelPlanes(C, X).A, W[k]));
    }
    return Function<Combined>(C, {_mm512_srli_epi16(R, 5), _mm512_srli_epi16(G, 5), _mm512_srli_epi16(B, 5), _mm512_srli_epi16(A, 8)});
}

// A quad of nearest rows on texel rows Rs (in row order).
template <bool Combined>
XN_GS_WIDE [[gnu::always_inline]] inline FPlanes NearestQuad(const FCompactRows& C, const DWORD* Rs, __m512i Index)
{
    const __m512i X = _mm512_or_si512(TexelWords<0x00FF00FFu>(C, Index, Rs[0], Rs[1]), TexelWords<0xFF00FF00u>(C, Index, Rs[2], Rs[3]));
    return Function<Combined>(C, TexelPlanes(C, X));
}

// A compact strip's frame for its quads (see FCompactFrame): per quarter
// of the planes the frame's words gathered, and where a row pair's pixels
// go back.
struct FCompactQuad
{
    __m512i Gather, Place0, Place1;
    __mmask32 Read;
    __m512i Dither[2]; // of a quad from a row 4 n, and 4 n + 2
};

// Lane 8 q + j of the planes from word 2 (8 h + j) + 1 of FCompactFrame's
// gather (h the row of the pair).
constexpr std::array<_WORD, 32> QuadGatherOrder()
{
    std::array<_WORD, 32> O{};
    for (INT l = 0; l < 32; l++)
        O[(size_t)l] = (_WORD)(2 * ((l & 7) + 8 * (GQuadRow[l >> 3] & 1)) + 1);
    return O;
}
alignas(64) constexpr std::array<_WORD, 32> GQuadGatherOrder = QuadGatherOrder();

// A place's word 2 (8 h + j) (see FCompactFrame) as lane 8 (2 h) + j.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i QuadPlace(__m512i V)
{
    return _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(V, 1), _mm512_set1_epi16(7)),
                           _mm512_and_si512(V, _mm512_set1_epi16(16)));
}

template <bool Dithered>
XN_GS_WIDE FCompactQuad CompactQuadOf(const FCompactFrame& P, INT Skip)
{
    FCompactQuad Q;
    Q.Gather = _mm512_permutexvar_epi16(_mm512_load_si512((const void*)GQuadGatherOrder.data()),
                                        _mm512_load_si512((const void*)P.Gather));
    Q.Place0 = QuadPlace(_mm512_load_si512((const void*)P.Place0));
    Q.Place1 = QuadPlace(_mm512_load_si512((const void*)P.Place1));
    Q.Read = P.Read ? ~0u : 0u;
    if constexpr (Dithered)
        for (INT n = 0; n < 2; n++)
        {
            alignas(64) _WORD D[32];
            for (INT l = 0; l < 32; l++)
                D[l] = (_WORD)GDitherRows[(2 * n + GQuadRow[l >> 3]) & 3][Skip + (l & 7)];
            Q.Dither[n] = _mm512_load_si512((const void*)D);
        }
    return Q;
}

// A channel's plane blended, (A - B) C / 128 + D, the product the high
// half of (A - B) 128 x C 4 (Cv4); the source's where On is clear.
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i MixPlane(const FFrameSetup& F, __m512i Cs, __m512i Cd, __m512i Cv4, __mmask32 On)
{
    const __m512i A = PickWide<Blend>(Blend & 3, F.A0, F.A1, Cs, Cd);
    const __m512i B = PickWide<Blend>((Blend >> 2) & 3, F.B0, F.B1, Cs, Cd);
    const __m512i D = PickWide<Blend>((Blend >> 6) & 3, F.D0, F.D1, Cs, Cd);
    return _mm512_mask_blend_epi16(On, Cs, _mm512_add_epi16(_mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(A, B), 7), Cv4), D));
}

// A channel's plane clamped to 0..255 (COLCLAMP), else wrapped.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i ClampPlane(const FFrameSetup& F, __m512i V)
{
    return F.ColClamp ? _mm512_min_epi16(_mm512_max_epi16(V, _mm512_setzero_si512()), _mm512_set1_epi16(255))
                      : _mm512_and_si512(V, _mm512_set1_epi16(255));
}

// Rows y to y + 3 (y even) of a compact strip from their planes S: the
// frame's words read, blended, dithered and packed as sixteen-bit lanes, and
// the rows inside the sprite written back.
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE [[gnu::always_inline]] inline void CompactQuad(const FFrameSetup& F, const FCompactFrame& P, const FCompactQuad& Q,
                                                          INT y, const FPlanes& S)
{
    const DWORD UnitMask = P.UnitMask;
    BYTE* const Memory = GsLocalMemory();
    const DWORD Row0 = P.Row(y), Row1 = P.Row(y + 2);
    BYTE* M00 = Memory + (size_t)((Row0 + P.X0) & UnitMask) * 2;
    BYTE* M01 = Memory + (size_t)((Row0 + P.X1) & UnitMask) * 2;
    BYTE* M10 = Memory + (size_t)((Row1 + P.X0) & UnitMask) * 2;
    BYTE* M11 = Memory + (size_t)((Row1 + P.X1) & UnitMask) * 2;
    const __m512i D = _mm512_or_si512(
        _mm512_maskz_permutex2var_epi16(Q.Read & 0x00FF00FFu, _mm512_loadu_si512((const void*)M00), Q.Gather,
                                        _mm512_loadu_si512((const void*)M01)),
        _mm512_maskz_permutex2var_epi16(Q.Read & 0xFF00FF00u, _mm512_loadu_si512((const void*)M10), Q.Gather,
                                        _mm512_loadu_si512((const void*)M11)));
    __m512i R = S.R, G = S.G, B = S.B;
    if constexpr (Blend != BLEND_NONE)
    {
        // The stored channels, as FrameOf makes them.
        const __m512i Five = _mm512_set1_epi16(0xF8);
        const __m512i Rd = _mm512_and_si512(_mm512_slli_epi16(D, 3), Five);
        const __m512i Gd = _mm512_and_si512(_mm512_srli_epi16(D, 2), Five);
        const __m512i Bd = _mm512_and_si512(_mm512_srli_epi16(D, 7), Five);
        const __m512i Ad = _mm512_and_si512(_mm512_srli_epi16(D, 8), _mm512_set1_epi16(0x80));
        const __m512i Fix = _mm512_set1_epi16((short)F.Fix);
        __m512i Cv;
        if constexpr (Blend == BLEND_ANY)
            Cv = _mm512_ternarylogic_epi32(_mm512_and_si512(S.A, _mm512_set1_epi32((INT)F.C0)),
                                           _mm512_and_si512(Ad, _mm512_set1_epi32((INT)F.C1)),
                                           _mm512_and_si512(Fix, _mm512_set1_epi32((INT)F.C2)), 0xFE);
        else if constexpr (((Blend >> 4) & 3) == 0)
            Cv = S.A;
        else if constexpr (((Blend >> 4) & 3) == 1)
            Cv = Ad;
        else
            Cv = Fix;
        // The source where PABE finds its alpha below 0x80.
        const __m512i Cv4 = _mm512_slli_epi16(Cv, 2);
        const __mmask32 On = F.Pabe ? _mm512_cmpge_epu16_mask(S.A, _mm512_set1_epi16(0x80)) : ~0u;
        R = MixPlane<Blend>(F, R, Rd, Cv4, On), G = MixPlane<Blend>(F, G, Gd, Cv4, On), B = MixPlane<Blend>(F, B, Bd, Cv4, On);
    }
    if constexpr (Dithered)
    {
        const __m512i Dither = Q.Dither[(y >> 1) & 1];
        R = _mm512_add_epi16(R, Dither), G = _mm512_add_epi16(G, Dither), B = _mm512_add_epi16(B, Dither);
    }
    if constexpr (Blend != BLEND_NONE || Dithered)
    {
        R = ClampPlane(F, R), G = ClampPlane(F, G), B = ClampPlane(F, B);
    }
    // Each channel's top five bits (the alpha's top one, with FBA's) in
    // place.
    __m512i V = _mm512_srli_epi16(R, 3);
    V = _mm512_ternarylogic_epi32(_mm512_slli_epi16(G, 2), _mm512_set1_epi16(0x3E0), V, 0xEA);
    V = _mm512_ternarylogic_epi32(_mm512_slli_epi16(B, 7), _mm512_set1_epi16(0x7C00), V, 0xEA);
    V = _mm512_ternarylogic_epi32(_mm512_slli_epi16(_mm512_or_si512(S.A, _mm512_set1_epi16((short)F.FbaBit)), 8),
                                  _mm512_set1_epi16((short)0x8000), V, 0xEA);
    if constexpr (Masked)
        V = _mm512_ternarylogic_epi32(_mm512_set1_epi16((short)(P.WriteAlpha ? F.Mask16 : F.Mask16NoAlpha)), D, V, 0xCA);
    const bool Even0 = y >= P.Y0, Odd0 = y + 1 <= P.Y1, Even1 = y + 2 <= P.Y1, Odd1 = y + 3 <= P.Y1;
    const __m512i Eight = _mm512_set1_epi16(8);
    _mm512_mask_storeu_epi16((void*)M00, (Even0 ? P.Words[0][0] : 0) | (Odd0 ? P.Words[0][1] : 0),
                             _mm512_permutexvar_epi16(Q.Place0, V));
    if (P.Two)
        _mm512_mask_storeu_epi16((void*)M01, (Even0 ? P.Words[1][0] : 0) | (Odd0 ? P.Words[1][1] : 0),
                                 _mm512_permutexvar_epi16(Q.Place1, V));
    _mm512_mask_storeu_epi16((void*)M10, (Even1 ? P.Words[0][0] : 0) | (Odd1 ? P.Words[0][1] : 0),
                             _mm512_permutexvar_epi16(_mm512_add_epi16(Q.Place0, Eight), V));
    if (P.Two)
        _mm512_mask_storeu_epi16((void*)M11, (Even1 ? P.Words[1][0] : 0) | (Odd1 ? P.Words[1][1] : 0),
                                 _mm512_permutexvar_epi16(_mm512_add_epi16(Q.Place1, Eight), V));
}

// Rows Y0 to Y1 of a compact strip of 16-bit texels, each row's V in
// RowVs.
template <bool Nearest, bool Combined, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void CompactQuads(const FFrameSetup& Setup, const FCompactFrame& Frame, const FCompactTexels& Texels,
                             const INT* RowVs, INT Skip)
{
    const FFrameSetup F = Setup;
    const FCompactFrame P = Frame;
    const FCompactRows C = CompactRowsOf(Texels);
    const FCompactQuad Q = CompactQuadOf<Dithered>(P, Skip);
    const INT Y0 = P.Y0, Y1 = P.Y1;
    // Nearest: each pixel's texel word in all four quarters.
    const __m512i NearIndex = _mm512_maskz_shuffle_i64x2(0xFF, C.Index, C.Index, 0xA0);
    // Bilinear: the pixels' weights across, left and right, in each quarter.
    const __m512i Wl = _mm512_maskz_shuffle_i64x2(0xFF, C.Wu, C.Wu, 0x00), Wr = _mm512_maskz_shuffle_i64x2(0xFF, C.Wu, C.Wu, 0x55);
    // The texel rows and weights down of up to 64 rows at a time first,
    // sixteen at once: the quads' loads then wait on no scalar work.
    constexpr INT BATCH = 64;
    alignas(64) DWORD Ras[BATCH], Rbs[BATCH], Fvs[BATCH];
    const __m512i Part[4] = {_mm512_loadu_si512((const void*)C.YInPage), _mm512_loadu_si512((const void*)(C.YInPage + 16)),
                             _mm512_loadu_si512((const void*)(C.YInPage + 32)), _mm512_loadu_si512((const void*)(C.YInPage + 48))};
    const __m512i Lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (INT Y = Y0 & ~1; Y <= Y1; Y += BATCH)
    {
        const INT Rows = std::min(BATCH, (Y1 - Y + 4) & ~3);
        for (INT r = 0; r < Rows; r += 16)
        {
            // Sixteen rows' Vs (of RowVs from index I; 0 for rows outside
            // the sprite, which are not written).
            const INT First = Y + r - Y0;
            const __m512i I = _mm512_add_epi32(_mm512_set1_epi32(First), Lanes);
            const __mmask16 In = _mm512_cmpge_epi32_mask(I, _mm512_setzero_si512()) &
                                 _mm512_cmple_epi32_mask(I, _mm512_set1_epi32(Y1 - Y0));
            const __m512i V = _mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(In, (const void*)(RowVs + First)),
                                                     _mm_cvtsi32_si128(C.M));
            if constexpr (Nearest)
                _mm512_store_si512((void*)(Ras + r), TexelRows(C, _mm512_maskz_srai_epi32(0xFFFF, V, 4), Part));
            else
            {
                const __m512i Sv = _mm512_sub_epi32(V, _mm512_set1_epi32(8)), T = _mm512_maskz_srai_epi32(0xFFFF, Sv, 4);
                _mm512_store_si512((void*)(Ras + r), TexelRows(C, T, Part));
                _mm512_store_si512((void*)(Rbs + r), TexelRows(C, _mm512_add_epi32(T, _mm512_set1_epi32(1)), Part));
                _mm512_store_si512((void*)(Fvs + r), _mm512_and_si512(Sv, _mm512_set1_epi32(15)));
            }
        }
        for (INT r = 0; r < Rows; r += 4)
        {
            FPlanes S;
            if constexpr (Nearest)
                S = NearestQuad<Combined>(C, Ras + r, NearIndex);
            else
                S = BilinearTaps<Combined>(C, Ras + r, Rbs + r, Fvs + r, Wl, Wr);
            CompactQuad<Blend, Masked, Dithered>(F, P, Q, Y + r, S);
        }
    }
}

template <bool Combined, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void CompactStrip(const FFrameSetup& F, const FCompactFrame& P, const FCompactTexels& C, const INT* RowVs, INT Skip)
{
    if (C.Nearest)
        CompactQuads<true, Combined, Blend, Masked, Dithered>(F, P, C, RowVs, Skip);
    else
        CompactQuads<false, Combined, Blend, Masked, Dithered>(F, P, C, RowVs, Skip);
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
