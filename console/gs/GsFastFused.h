// Fused spans (private to console/gs/GsFastTriangle.cpp): a triangle's rows
// of 32 pixels or more drawn sixteen pixels at a time in one pass (colours,
// texture coordinates, texels and the texture function), with the
// sixteen-lane helpers the small triangles share.
#pragma once

#include "console/gs/GsFastPixels.h"

namespace GsDraw
{
namespace
{
// ToFixed of eight lanes: not a number 0, saturated, floored.
XN_GS_WIDE [[gnu::always_inline]] inline __m256i ToFixedWide(__m512d D)
{
    const __m512d Limit = _mm512_set1_pd(1073741824.0);
    const __mmask8 Number = _mm512_cmp_pd_mask(D, D, _CMP_ORD_Q);
    const __m512d C = _mm512_maskz_max_pd(0xFF, _mm512_maskz_min_pd(0xFF, D, Limit),
                                          _mm512_sub_pd(_mm512_setzero_pd(), Limit));
    return _mm512_maskz_cvt_roundpd_epi32(Number, C, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// Eight lanes of doubles.
typedef double FV8D __attribute__((vector_size(64)));

// The texture coordinates of eight pixels of edge functions w0, w1, w2 into
// lanes Lanes of Us and Vs, divided as the general path does.
XN_GS_WIDE [[gnu::always_inline]] inline void StoreStqEight(const double* Sv, const double* Tv, const double* Qv, FV8D w0,
                                                            FV8D w1, FV8D w2, double Su, double Sv16, __mmask8 Lanes,
                                                            INT* Us, INT* Vs)
{
    const FV8D Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
    const FV8D Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
    const FV8D Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
    _mm256_mask_storeu_epi32(Us, Lanes, ToFixedWide((__m512d)(Sn / Qn * Su)));
    _mm256_mask_storeu_epi32(Vs, Lanes, ToFixedWide((__m512d)(Tn / Qn * Sv16)));
}

// StqSpan's texture coordinates along a row (the general path's
// arithmetic), eight lanes of doubles at a time.
XN_GS_WIDE void StqSpanWide(const double* Sv, const double* Tv, const double* Qv, double W0, double W1, double W2,
                            double A0, double A1, double A2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    const FV8D Step = {0, 1, 2, 3, 4, 5, 6, 7};
    for (INT i = 0; i < N; i += 8)
    {
        const __mmask8 Lanes = N - i >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N - i)) - 1);
        const FV8D I = Step + (double)i;
        StoreStqEight(Sv, Tv, Qv, W0 + I * A0, W1 + I * A1, W2 + I * A2, Su, Sv16, Lanes, Us + i, Vs + i);
    }
}

// Sixteen lanes of an attribute that steps exactly along a row: lane i
// holds the row start's value and i steps, kept as a quotient and a
// remainder of the divisor (below 2^31, so that remainders add up in
// 32-bit lanes).
struct FLaneSteps
{
    alignas(64) DWORD Q[16];
    alignas(64) DWORD R[16];
    DWORD Q16, R16; // sixteen steps
};

void PrepareLaneSteps(const FStep& S, FLaneSteps& L)
{
    // i steps of the remainder from 0 (Dr below D: one carry a step).
    DWORD Q = 0, R = 0;
    const DWORD Dq = (DWORD)S.Dq, Dr = (DWORD)S.Dr, D = (DWORD)S.D;
    for (INT i = 0; i < 16; i++)
    {
        L.Q[i] = Q, L.R[i] = R;
        Q += Dq, R += Dr;
        const DWORD Carry = R >= D;
        Q += Carry, R -= Carry * D;
    }
    L.Q16 = Q, L.R16 = R;
}

// What a triangle's fused spans draw with. The stepped attributes: the
// colour's four channels (Gouraud), depth, fog, then U and V (UV).
struct FFused
{
    INT Attrs, FirstUv, DepthAt, FogAt; // (-1: not stepped)
    FLaneSteps Steps[8];
    DWORD D;
    bool Gouraud, Textured, Uv, Linear;
    INT M, Tfx;
    bool Tcc;
    DWORD Flat;
    const FTexture* T;
    const FFetch* Fetch;
    FWideLevel Level;
    double Sv[3], Tv[3], Qv[3], Su, Sv16;
};
thread_local FFused GFused;
// A triangle's texel lines: across its texture's rows, and down its columns.
thread_local FTexelLines GLines, GLinesDown;

// Sixteen-lane helpers are functions: lambdas take no target.
// Products of 8-bit channels in 16-bit lanes, over 128.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i Product(__m512i A, __m512i B)
{
    return _mm512_srli_epi16(_mm512_mullo_epi16(A, B), 7);
}

// The texture function of sixteen texels T with colours F, as CombineOne:
// the channels' products in 16-bit lanes, two channels a lane.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i CombineWide(INT Tfx, bool Tcc, __m512i T, __m512i F)
{
    const __m512i Low = _mm512_set1_epi32(0x00FF00FF), Top = _mm512_set1_epi32((INT)0xFF000000);
    const __m512i At = _mm512_maskz_srli_epi32(0xFFFF, T, 24), Af = _mm512_maskz_srli_epi32(0xFFFF, F, 24);
    __m512i Rgb, Ga = _mm512_setzero_si512();
    if (Tfx == 1)
        Rgb = _mm512_maskz_andnot_epi32(0xFFFF, Top, T);
    else
    {
        const __m512i Add = Tfx == 0 ? _mm512_setzero_si512() : _mm512_or_si512(Af, _mm512_maskz_slli_epi32(0xFFFF, Af, 16));
        const __m512i Max = _mm512_set1_epi16(255);
        const __m512i Rb = _mm512_min_epu16(
            _mm512_add_epi16(Product(_mm512_and_si512(T, Low), _mm512_and_si512(F, Low)), Add), Max);
        Ga = _mm512_min_epu16(_mm512_add_epi16(Product(_mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, T, 8), Low),
                                                       _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, F, 8), Low)),
                                               Add),
                              Max);
        Rgb = _mm512_or_si512(Rb, _mm512_and_si512(_mm512_maskz_slli_epi32(0xFFFF, Ga, 8), _mm512_set1_epi32(0xFF00)));
    }
    __m512i A = Af;
    if (Tcc)
        A = Tfx == 0 ? _mm512_maskz_srli_epi32(0xFFFF, Ga, 16)
                     : Tfx == 2 ? _mm512_maskz_min_epu32(0xFFFF, _mm512_add_epi32(At, Af), _mm512_set1_epi32(255)) : At;
    return _mm512_or_si512(Rgb, _mm512_maskz_slli_epi32(0xFFFF, A, 24));
}

// A vertex value weighted by edge functions W0, W1, W2, summed in order.
XN_GS_WIDE [[gnu::always_inline]] inline __m512d Weighted(const double* C, __m512d W0, __m512d W1, __m512d W2)
{
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(C[0]), W0), _mm512_mul_pd(_mm512_set1_pd(C[1]), W1)),
                         _mm512_mul_pd(_mm512_set1_pd(C[2]), W2));
}

// A row's STQ quotients: each pixel's edge functions, eight lanes of them
// stepped sixteen pixels at a time (integers a double holds exactly). Where
// the vertices share their Q, each product of it and an edge function, and
// their sums, are exact while Q's significand times the edge functions' sum
// (no pixel's edge function is negative or above it) stays below 2^53: Qn
// is Q times that sum, one value for the row, and the coordinates' scales
// are taken into the divisors (exactly: powers of two).
//
// Where besides each product of S and of T with an edge function, and their
// sums, are exact (the vertices' values integers times one power of two, the
// greatest times the sum below 2^53), and T does not change along the row,
// every pixel of the row has one V, and a column's U is that of any other
// row whose S there is the same exact value (S not changing down the
// triangle, as on a rectangle facing the view): the U of the triangle's
// columns are kept from row to row.
//
// Where Q's products are exact (or Q one value), its vertices' of one sign,
// and it does not change along the row, nor S (T) with exact products, every
// pixel of the row has one U (V), as a floor in perspective turned a
// quarter has: only the other coordinate is divided pixel by pixel, by the
// row's one Qn (FlatQ).
struct FStqRow
{
    __m512d W[2][3], A16[3];
    bool OneQ, Exact, FlatQ, FlatU, FlatV;
    __m512d DivU, DivV, Qn;
    __m256i U, V; // the row's one U, V (each lane)
};

// What a triangle's rows share (made at its first fused row): whether Q is
// one value and the products exact, the divisors and S's units, the texel
// table where its texture fits one; and the U of its columns Lo to Hi - 1
// where Held, with where the row they were made from started (column X,
// edge functions W).
struct FStqKept
{
    bool Made, OneQ, Exact, FlatQ, FlatU, FlatV;
    // Rows whose exact T does not change along them (Q one value), where T's
    // products or sums are not exact: each row's pixels' T lie within Margin
    // of its first pixel's, and it has one V where both ends of that give one.
    bool BoundV, SExact;
    double Margin;
    double DivU, DivV;
    SQWORD SUnits[3];
    bool Tabled;
    FTexelTable Table;
    bool Held;
    INT X, Lo, Hi;
    SQWORD W[3];
    alignas(64) INT U[SPAN + 16];
};
thread_local FStqKept GStqKept;

// Vertex values C as integers Units times one power of two, where the
// greatest of them times Sum stays below 2^53 (C are floats' values).
inline bool ExactUnits(const double* C, double Sum, SQWORD* Units)
{
    INT Low = 1 << 30;
    for (INT k = 0; k < 3; k++)
        if (C[k] != 0)
        {
            INT Exponent;
            const QWORD Significand = (QWORD)std::fabs(std::frexp(C[k], &Exponent) * 0x1p24);
            if (Exponent < -200 || Exponent > 200)
                return false;
            Low = std::min(Low, Exponent - 24 + __builtin_ctzll(Significand));
        }
    if (Low == 1 << 30)
    {
        Units[0] = Units[1] = Units[2] = 0;
        return true;
    }
    for (INT k = 0; k < 3; k++)
        if (std::fabs(std::ldexp(C[k], -Low)) * Sum >= 0x1p53)
            return false;
    for (INT k = 0; k < 3; k++)
        Units[k] = (SQWORD)std::ldexp(C[k], -Low);
    return true;
}

XN_GS_WIDE [[gnu::always_inline]] inline void PrepareStqRow(const FFused& K, const double* W, const double* A, FStqRow& R)
{
    const __m512d Step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    for (INT k = 0; k < 3; k++)
    {
        R.W[0][k] = _mm512_add_pd(_mm512_set1_pd(W[k]), _mm512_mul_pd(Step, _mm512_set1_pd(A[k])));
        R.W[1][k] = _mm512_add_pd(_mm512_set1_pd(W[k]), _mm512_mul_pd(_mm512_add_pd(Step, _mm512_set1_pd(8.0)), _mm512_set1_pd(A[k])));
        R.A16[k] = _mm512_set1_pd(16.0 * A[k]);
    }
    FStqKept& C = GStqKept;
    if (!C.Made)
    {
        // (The edge functions' sum is the triangle's, at every pixel.)
        const double Q = K.Qv[0], Sum = W[0] + W[1] + W[2];
        INT Exponent;
        // (Q is a float's value: its significand an integer below 2^24.)
        QWORD Significand = (QWORD)std::fabs(std::frexp(Q, &Exponent) * 0x1p24);
        Significand >>= Significand ? __builtin_ctzll(Significand) : 0;
        SQWORD TUnits[3], QUnits[3];
        C.Made = true, C.Held = false;
        C.OneQ = K.Qv[1] == Q && K.Qv[2] == Q && Significand && Exponent > -200 && Exponent < 200 &&
                 A[0] + A[1] + A[2] == 0 && Sum >= 1 && (double)Significand * Sum < 0x1p53;
        C.DivU = Q * Sum / K.Su, C.DivV = Q * Sum / K.Sv16;
        // (Units that do not change along a row: their products with the
        // edge functions' steps sum to 0.)
        auto Along = [&](const SQWORD* Units) {
            return (__int128)Units[0] * (SQWORD)A[0] + (__int128)Units[1] * (SQWORD)A[1] + (__int128)Units[2] * (SQWORD)A[2] == 0;
        };
        const bool SExact = ExactUnits(K.Sv, Sum, C.SUnits), TExact = ExactUnits(K.Tv, Sum, TUnits);
        C.Exact = C.OneQ && SExact && TExact && Along(TUnits);
        const bool QFlat = C.OneQ || (((K.Qv[0] > 0 && K.Qv[1] > 0 && K.Qv[2] > 0) || (K.Qv[0] < 0 && K.Qv[1] < 0 && K.Qv[2] < 0)) &&
                                      ExactUnits(K.Qv, Sum, QUnits) && Along(QUnits));
        C.FlatQ = QFlat && !C.OneQ;
        C.FlatU = QFlat && SExact && Along(C.SUnits);
        C.FlatV = QFlat && TExact && Along(TUnits);
        // (Each pixel's T, three rounded products summed with a rounding
        // each, lies within 3 units in the last place of the products'
        // magnitudes' sum (at most the vertices' magnitudes times Sum) of
        // the exact T: twice that of the first pixel's, far inside Margin.)
        SQWORD TAny[3];
        C.SExact = SExact;
        C.BoundV = C.OneQ && !C.FlatV && std::isfinite(K.Tv[0]) && std::isfinite(K.Tv[1]) && std::isfinite(K.Tv[2]) &&
                   ExactUnits(K.Tv, 1, TAny) && Along(TAny);
        C.Margin = (std::fabs(K.Tv[0]) + std::fabs(K.Tv[1]) + std::fabs(K.Tv[2])) * Sum * 0x1p-48;
    }
    R.OneQ = C.OneQ, R.Exact = C.Exact, R.FlatQ = C.FlatQ, R.FlatU = C.FlatU, R.FlatV = C.FlatV;
    R.DivU = _mm512_set1_pd(C.DivU), R.DivV = _mm512_set1_pd(C.DivV);
    if (C.BoundV)
    {
        // The first pixel's T as Weighted gives it; division and floor keep
        // the order, so the row has one V where both ends' floors are one.
        const double Tn = K.Tv[0] * W[0] + K.Tv[1] * W[1] + K.Tv[2] * W[2];
        const __m256i Ends = ToFixedWide(_mm512_div_pd(_mm512_setr_pd(Tn - C.Margin, Tn + C.Margin, 0, 0, 0, 0, 0, 0), R.DivV));
        if (_mm256_extract_epi32(Ends, 0) == _mm256_extract_epi32(Ends, 1))
            R.FlatV = true, R.Exact = C.SExact;
    }
}

// Eight lanes of STQ texture coordinates, as StqSpanWide gives them, at
// the pixels of edge functions W (with Flat, the row's one U or V where it
// has one).
template <bool Flat = true>
XN_GS_WIDE [[gnu::always_inline]] inline void StqEight(const FFused& K, const FStqRow& R, const __m512d* W, __m256i& U,
                                                       __m256i& V)
{
    const bool FlatU = Flat && R.FlatU, FlatV = Flat && R.FlatV;
    if (FlatU && FlatV)
    {
        U = R.U, V = R.V;
        return;
    }
    const __m512d Qn = R.OneQ ? _mm512_setzero_pd() : Flat && R.FlatQ ? R.Qn : Weighted(K.Qv, W[0], W[1], W[2]);
    U = FlatU ? R.U
              : ToFixedWide(R.OneQ ? _mm512_div_pd(Weighted(K.Sv, W[0], W[1], W[2]), R.DivU)
                                   : _mm512_mul_pd(_mm512_div_pd(Weighted(K.Sv, W[0], W[1], W[2]), Qn), _mm512_set1_pd(K.Su)));
    V = FlatV ? R.V
              : ToFixedWide(R.OneQ ? _mm512_div_pd(Weighted(K.Tv, W[0], W[1], W[2]), R.DivV)
                                   : _mm512_mul_pd(_mm512_div_pd(Weighted(K.Tv, W[0], W[1], W[2]), Qn), _mm512_set1_pd(K.Sv16)));
}

// The U of columns From to To - 1 of a row starting at column X0 (edge
// functions W there, steps A) into the kept columns.
XN_GS_WIDE void StqColumns(const FFused& K, const FStqRow& R, INT X0, const double* W, const double* A, INT From, INT To)
{
    const __m512d Step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    for (INT x = From; x < To; x += 8)
    {
        const __m512d At = _mm512_add_pd(_mm512_set1_pd((double)(x - X0)), Step);
        __m512d E[3];
        for (INT k = 0; k < 3; k++)
            E[k] = _mm512_add_pd(_mm512_set1_pd(W[k]), _mm512_mul_pd(At, _mm512_set1_pd(A[k])));
        const __mmask8 Lanes = To - x >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (To - x)) - 1);
        _mm256_mask_storeu_epi32(GStqKept.U + x, Lanes, ToFixedWide(_mm512_div_pd(Weighted(K.Sv, E[0], E[1], E[2]), R.DivU)));
    }
}

// Makes the kept U of a row's columns X0 to X0 + N - 1 (edge functions W
// at X0, steps A): those of earlier rows where their S is the row's.
XN_GS_WIDE void KeepStqColumns(const FFused& K, const FStqRow& R, INT X0, INT N, const double* W, const double* A)
{
    FStqKept& C = GStqKept;
    __int128 Change = 0;
    for (INT k = 0; k < 3; k++)
        Change += (__int128)C.SUnits[k] * ((SQWORD)W[k] + (SQWORD)(C.X - X0) * (SQWORD)A[k] - C.W[k]);
    if (!C.Held || Change != 0 || X0 > C.Hi || X0 + N < C.Lo)
    {
        C.Held = true;
        C.X = C.Lo = C.Hi = X0;
        for (INT k = 0; k < 3; k++)
            C.W[k] = (SQWORD)W[k];
    }
    if (X0 < C.Lo)
        StqColumns(K, R, X0, W, A, X0, C.Lo), C.Lo = X0;
    if (X0 + N > C.Hi)
        StqColumns(K, R, X0, W, A, C.Hi, X0 + N), C.Hi = X0 + N;
}

// The lanes of an attribute stepping from the quotient Q and remainder R
// of its value at the first (of divisor D), which move on by sixteen.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i NextLanes(const FLaneSteps& L, DWORD D, DWORD& Q, DWORD& R)
{
    const __m512i Rest = _mm512_add_epi32(_mm512_set1_epi32((INT)R), _mm512_load_si512((const void*)L.R));
    const __m512i Base = _mm512_add_epi32(_mm512_set1_epi32((INT)Q), _mm512_load_si512((const void*)L.Q));
    Q += L.Q16, R += L.R16;
    if (R >= D)
        Q++, R -= D;
    return _mm512_mask_add_epi32(Base, _mm512_cmpge_epu32_mask(Rest, _mm512_set1_epi32((INT)D)), Base, _mm512_set1_epi32(1));
}

// Sixteen lanes of two halves of eight.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i Halves(__m256i Lo, __m256i Hi)
{
    return _mm512_maskz_inserti64x4(0xFF, _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), Lo, 0), Hi, 1);
}

// Sixteen pixels' stepped attributes (Lanes of them): depths and fog into
// Zs and Fogs where stepped; answers their colours (Gouraud, or flat).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i StepSixteen(const FFused& K, DWORD* Q, DWORD* R, __mmask16 Lanes, DWORD* Zs,
                                                             INT* Fogs)
{
    if (K.DepthAt >= 0)
    {
        const INT k = K.DepthAt;
        _mm512_mask_storeu_epi32(Zs, Lanes, NextLanes(K.Steps[k], K.D, Q[k], R[k]));
    }
    if (K.FogAt >= 0)
    {
        const INT k = K.FogAt;
        _mm512_mask_storeu_epi32(Fogs, Lanes, NextLanes(K.Steps[k], K.D, Q[k], R[k]));
    }
    if (!K.Gouraud)
        return _mm512_set1_epi32((INT)K.Flat);
    const __m512i R8 = NextLanes(K.Steps[0], K.D, Q[0], R[0]), G8 = NextLanes(K.Steps[1], K.D, Q[1], R[1]);
    const __m512i B8 = NextLanes(K.Steps[2], K.D, Q[2], R[2]), A8 = NextLanes(K.Steps[3], K.D, Q[3], R[3]);
    return _mm512_or_si512(_mm512_or_si512(R8, _mm512_maskz_slli_epi32(0xFFFF, G8, 8)),
                           _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, B8, 16), _mm512_maskz_slli_epi32(0xFFFF, A8, 24)));
}

// A bilinear row of one V (unshifted) from its kept columns X0 to X0 + N -
// 1: their U run one way (floors of one exact line's quotients), so the
// texel columns of sixteen pixels are their first's and last's, and the
// lines across are made to reach the row's once; each sixteen pixels'
// quads are permuted out of them (gathered where they span more than 17
// columns). Answers false, drawing nothing, where the row's columns are
// more than the lines hold.
XN_GS_WIDE bool KeptRow(const FFused& K, DWORD* Q, DWORD* R, INT X0, INT N, INT V, bool AsTexels, DWORD* Out,
                        DWORD* Zs, INT* Fogs)
{
    const INT* Us = GStqKept.U + X0;
    auto Column = [&](INT i) { return ((Us[i] >> K.M) - 8) >> 4; };
    const INT First = Column(0), Last = Column(N - 1);
    if (std::abs(Last - First) > SPAN - 32)
        return false;
    const INT Sv = (V >> K.M) - 8;
    FTexelLines& Ls = GLines;
    ReachLines<false>(*K.Fetch, *K.T, K.Level, Ls, Sv >> 4, std::min(First, Last), std::max(First, Last));
    const __m128i Shift = _mm_cvtsi32_si128(K.M);
    const __m512i Eight = _mm512_set1_epi32(8), Svs = _mm512_set1_epi32(Sv);
    for (INT i = 0; i < N; i += 16)
    {
        const INT n = std::min(N - i, 16);
        const __mmask16 Lanes = (__mmask16)(0xFFFFu >> (16 - n));
        __m512i C = StepSixteen(K, Q, R, Lanes, Zs + i, Fogs + i);
        const __m512i Su = _mm512_sub_epi32(_mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Us + i), Shift), Eight);
        const INT A = Column(i), B = Column(i + n - 1), Lo = std::min(A, B);
        __m512i Texels;
        if (std::max(A, B) - Lo > 16)
            Texels = SampleSixteen(*K.Fetch, *K.T, K.Level, true, _mm512_add_epi32(Su, Eight), _mm512_add_epi32(Svs, Eight), Lanes);
        else
            Texels = FilterLines<false>(Ls, Lo, _mm512_maskz_srai_epi32(0xFFFF, Su, 4), Su, Svs);
        _mm512_mask_storeu_epi32(Out + i, Lanes, AsTexels ? Texels : CombineWide(K.Tfx, K.Tcc, Texels, C));
    }
    return true;
}

// The texels of a row of one V (shifted to the level) in a table whose
// texel rows hold 32 entries at most: each texel row it reads (two where
// bilinear, V's and the next, wrapped) lies inside one pair of the table's
// registers, from Offset on (its entry in the table less the pair's first).
struct FTableRow
{
    __m512i Lo[2], Hi[2];
    INT Offset[2];
    __m512i Sv; // V less half a texel (bilinear)
};

XN_GS_WIDE [[gnu::always_inline]] inline bool PrepareTableRow(const FTexture& T, const FWideLevel& W, const FTexelTable& Tb,
                                                             bool Linear, INT V, FTableRow& R)
{
    if (Tb.Shift > 5)
        return false;
    const FLevel& Lv = *W.Lv;
    const INT Sv = Linear ? V - 8 : V;
    R.Sv = _mm512_set1_epi32(Sv);
    for (INT r = 0; r < (Linear ? 2 : 1); r++)
    {
        const INT Y = _mm512_cvtsi512_si32(WrapWide(_mm512_set1_epi32((Sv >> 4) + r), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
        const INT Entry = (Y - Tb.V0) << Tb.Shift;
        R.Lo[r] = Tb.Entry[2 * (Entry >> 5)], R.Hi[r] = Tb.Entry[2 * (Entry >> 5) + 1];
        R.Offset[r] = Entry & 31;
    }
    return true;
}

// The entries of wrapped columns X in texel row r. (Each column's place in
// its texel row is below 2^Shift: inside the pair.)
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TableRowAt(const FTexelTable& Tb, const FTableRow& R, INT r, __m512i X)
{
    return _mm512_permutex2var_epi32(R.Lo[r], _mm512_add_epi32(X, _mm512_set1_epi32(R.Offset[r] - Tb.U0)), R.Hi[r]);
}

// SampleTable's colours of sixteen pixels of the row at columns U (shifted).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i SampleTableRow(const FTexture& T, const FWideLevel& W, const FTexelTable& Tb,
                                                                const FTableRow& R, bool Linear, __m512i U)
{
    const FLevel& Lv = *W.Lv;
    if (!Linear)
        return TableRowAt(Tb, R, 0, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, U, 4), T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
    const __m512i Su = _mm512_sub_epi32(U, _mm512_set1_epi32(8)), U0 = _mm512_maskz_srai_epi32(0xFFFF, Su, 4);
    const __m512i X0 = WrapWide(U0, T.Wms, Lv.W, Lv.MinU, Lv.MaxU);
    const __m512i X1 = WrapWide(_mm512_add_epi32(U0, _mm512_set1_epi32(1)), T.Wms, Lv.W, Lv.MinU, Lv.MaxU);
    const __m512i C[4] = {TableRowAt(Tb, R, 0, X0), TableRowAt(Tb, R, 0, X1), TableRowAt(Tb, R, 1, X0), TableRowAt(Tb, R, 1, X1)};
    return FilterWide(C, Su, R.Sv);
}

// N colours of a row into Out, and their depths and fog into Zs and Fogs
// where stepped: the stepped attributes from the row start's quotients Q
// and remainders R (moved along), STQ from the edge functions W at the row
// start and their steps A.
XN_GS_WIDE void FusedSpan(const FFused& K, DWORD* Q, DWORD* R, const double* W, const double* A, INT X0, INT N,
                          DWORD* Out, DWORD* Zs, INT* Fogs)
{
    const __m128i Shift = _mm_cvtsi32_si128(K.M);
    // (The table is made at the triangle's first row, before its STQ values.)
    FStqKept& Shared = GStqKept;
    if (!Shared.Made)
    {
        Shared.Tabled = K.Textured && MakeTable(*K.Fetch, *K.T, K.Level, Shared.Table);
        GLinesDown.Made = false;
    }
    FStqRow Row;
    PrepareStqRow(K, W, A, Row);
    if (K.Textured && !K.Uv && (Row.FlatQ || Row.FlatU || Row.FlatV))
    {
        // (The row's first pixel's, in each lane.)
        Row.Qn = _mm512_set1_pd(_mm512_cvtsd_f64(Weighted(K.Qv, Row.W[0][0], Row.W[0][1], Row.W[0][2])));
        __m256i U, V;
        StqEight<false>(K, Row, Row.W[0], U, V);
        Row.U = _mm256_set1_epi32(_mm256_cvtsi256_si32(U)), Row.V = _mm256_set1_epi32(_mm256_cvtsi256_si32(V));
    }
    // The row's one V and its columns' kept U.
    const bool Kept = K.Textured && !K.Uv && Row.Exact;
    __m512i RowV = _mm512_setzero_si512();
    if (Kept)
    {
        // (Such rows have one V: FlatV.)
        RowV = _mm512_set1_epi32(_mm256_cvtsi256_si32(Row.V));
        KeepStqColumns(K, Row, X0, N, W, A);
    }
    // (The lines stay made from row to row of a triangle.)
    FTexelLines &Lines = GLines, &LinesDown = GLinesDown;
    // A texture function that gives the texels as they are: decal with
    // their alpha, or modulate by a flat 0x80 in every channel.
    const bool AsTexels = K.Tcc && (K.Tfx == 1 || (K.Tfx == 0 && !K.Gouraud && K.Flat == 0x80808080u));
    const bool Tabled = Shared.Tabled;
    const FTexelTable& Table = Shared.Table;
    if (Kept && K.Linear && !Tabled && KeptRow(K, Q, R, X0, N, _mm512_cvtsi512_si32(RowV), AsTexels, Out, Zs, Fogs))
        return;
    // Kept rows from the table: their one V's texel rows picked once.
    FTableRow TableRow;
    TableRow.Sv = _mm512_setzero_si512(); // (read only where ByRow)
    const bool ByRow = Kept && Tabled &&
                       PrepareTableRow(*K.T, K.Level, Table, K.Linear, _mm512_cvtsi512_si32(RowV) >> K.M, TableRow);
    for (INT i = 0; i < N; i += 16)
    {
        const __mmask16 Lanes = N - i >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << (N - i)) - 1);
        __m512i C = StepSixteen(K, Q, R, Lanes, Zs + i, Fogs + i);
        if (K.Textured)
        {
            __m512i U, Vv;
            if (K.Uv)
            {
                const INT k = K.FirstUv;
                U = NextLanes(K.Steps[k], K.D, Q[k], R[k]), Vv = NextLanes(K.Steps[k + 1], K.D, Q[k + 1], R[k + 1]);
            }
            else if (Kept)
            {
                U = _mm512_maskz_loadu_epi32(Lanes, GStqKept.U + X0 + i);
                Vv = RowV;
            }
            else
            {
                // The second eight only where the span reaches them.
                __m256i U0, V0, U1 = _mm256_setzero_si256(), V1 = _mm256_setzero_si256();
                StqEight(K, Row, Row.W[0], U0, V0);
                if (N - i > 8)
                    StqEight(K, Row, Row.W[1], U1, V1);
                U = Halves(U0, U1);
                Vv = Halves(V0, V1);
                for (INT h = 0; h < 2; h++)
                    for (INT k = 0; k < 3; k++)
                        Row.W[h][k] = _mm512_add_pd(Row.W[h][k], Row.A16[k]);
            }
            U = _mm512_maskz_sra_epi32(0xFFFF, U, Shift), Vv = _mm512_maskz_sra_epi32(0xFFFF, Vv, Shift);
            __m512i Texels;
            if (ByRow)
                Texels = SampleTableRow(*K.T, K.Level, Table, TableRow, K.Linear, U);
            else if (Tabled)
                Texels = SampleTable(*K.T, K.Level, Table, K.Linear, U, Vv);
            // (Where the row has one U, the lines down take whatever those
            // across would.)
            else if (!K.Linear || !((!Row.FlatU && SampleLines<false>(*K.Fetch, *K.T, K.Level, Lines, U, Vv, Lanes, Texels)) ||
                                    SampleLines<true>(*K.Fetch, *K.T, K.Level, LinesDown, U, Vv, Lanes, Texels)))
                Texels = SampleSixteen(*K.Fetch, *K.T, K.Level, K.Linear, U, Vv, Lanes);
            C = AsTexels ? Texels : CombineWide(K.Tfx, K.Tcc, Texels, C);
        }
        _mm512_mask_storeu_epi32(Out + i, Lanes, C);
    }
}
} // namespace
} // namespace GsDraw
