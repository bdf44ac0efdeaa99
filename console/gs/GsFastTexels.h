// The fast paths' texels (private to console/gs/GsFast*.cpp): fetch and
// decoding, the palette's look-up, filtering, sprites' texel rows, the
// texture function and fog.
#pragma once

#include "console/gs/GsFastKernels.h"

// Each file of the fast paths uses part of what is here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-const-variable"

namespace GsDraw
{
// The state the fast paths' files share.
// A texel row's palette indices and its colours at a level's columns
// before they are filtered across.
alignas(64) inline thread_local BYTE GIndices[2 * SPAN + SLACK];
alignas(64) inline thread_local DWORD GDecoded[2 * SPAN + SLACK];
// Sampling's texel quads and weights, and a span's texel columns.
alignas(64) inline thread_local DWORD GQuads[4 * SPAN];
alignas(64) inline thread_local DWORD GFu[SPAN], GFv[SPAN];
alignas(64) inline thread_local INT GUs[SPAN];

namespace
{

/*-----------------------------------------------------------------------------
	Texels.
-----------------------------------------------------------------------------*/

enum ETexelFormat
{
    TEXEL_32,
    TEXEL_24,
    TEXEL_16,
    TEXEL_8, // through the palette
    TEXEL_4,
};

// What turns stored texels into colours: TEXA, and the palette of an
// indexed texture with its entries decoded (TEXA applied to a 16-bit CLUT,
// CSA's offset taken).
struct FFetch
{
    INT Format;
    const FGsLayout* Layout;
    DWORD Ta0, Ta1;
    bool Aem;
    DWORD Palette[256];
    // The palette's bytes by channel, for the sixteen-lane look-up.
    alignas(64) BYTE Planes[4][256];
};

INT TexelFormatOf(INT Psm)
{
    switch (Psm)
    {
    case SCE_GS_PSMCT32:
    case SCE_GS_PSMZ32: return TEXEL_32;
    case SCE_GS_PSMCT24:
    case SCE_GS_PSMZ24: return TEXEL_24;
    case SCE_GS_PSMT8: return TEXEL_8;
    case SCE_GS_PSMT4: return TEXEL_4;
    default: return TEXEL_16;
    }
}

void PrepareFetch(const FTexture& T, FFetch& F)
{
    F.Format = TexelFormatOf(T.Psm);
    F.Layout = T.Layout;
    F.Ta0 = (DWORD)T.Ta0 << 24;
    F.Ta1 = (DWORD)T.Ta1 << 24;
    F.Aem = T.Aem;
    if (T.Psm == SCE_GS_PSMT8)
    {
        for (DWORD i = 0; i < 256; i++)
        {
            F.Palette[i] = T.Clut16 ? Widen16(T, T.Clut[i]) : T.Clut[i];
            for (INT c = 0; c < 4; c++)
                F.Planes[c][i] = (BYTE)(F.Palette[i] >> (c * 8));
        }
    }
    else if (T.Psm == SCE_GS_PSMT4)
        for (DWORD i = 0; i < 16; i++)
        {
            const DWORD I = i + (DWORD)T.Csa * 16;
            F.Palette[i] = T.Clut16 ? Widen16(T, T.Clut[I & 511]) : T.Clut[I & 255];
        }
}

// Lanes of stored 24- or 16-bit texels made colours.
template <INT Format, typename FT>
[[gnu::always_inline]] inline FT ColoursOf(const FFetch& F, FT T)
{
    if constexpr (Format == TEXEL_24)
    {
        T &= 0xFFFFFF;
        const FT A = F.Aem ? Select((FT)(T == 0u), FT{}, FT{} + F.Ta0) : FT{} + F.Ta0;
        return T | A;
    }
    else
    {
        const FT Rgb = (T & 0x1F) << 3 | ((T >> 5) & 0x1F) << 11 | ((T >> 10) & 0x1F) << 19;
        FT A = FT{} + F.Ta0;
        if (F.Aem)
            A = Select((FT)((T & 0x7FFF) == 0u), FT{}, A);
        A = Select((FT)((T & 0x8000) != 0u), FT{} + F.Ta1, A);
        return Rgb | A;
    }
}

// Stored texels (as LoadSpan gives them) made colours, in place.
template <INT Format>
XN_GS_KERNEL void Colours(const FFetch& F, DWORD* V, INT N)
{
    INT i = 0;
    if constexpr (Format == TEXEL_24 || Format == TEXEL_16)
        for (; i + 8 <= N; i += 8)
            Store8(V + i, ColoursOf<Format>(F, Load8(V + i)));
    for (; i < N; i++)
    {
        const DWORD T = V[i];
        if constexpr (Format == TEXEL_24)
        {
            const DWORD W = T & 0xFFFFFF;
            V[i] = W | ((F.Aem && !W) ? 0 : F.Ta0);
        }
        else if constexpr (Format == TEXEL_16)
        {
            const DWORD Rgb = (T & 0x1F) << 3 | ((T >> 5) & 0x1F) << 11 | ((T >> 10) & 0x1F) << 19;
            V[i] = Rgb | ((T & 0x8000) ? F.Ta1 : (F.Aem && !(T & 0x7FFF)) ? 0 : F.Ta0);
        }
        else if constexpr (Format == TEXEL_8 || Format == TEXEL_4)
            V[i] = F.Palette[T];
    }
}

void ToColours(const FFetch& F, DWORD* V, INT N)
{
    switch (F.Format)
    {
    case TEXEL_32: break;
    case TEXEL_24: Colours<TEXEL_24>(F, V, N); break;
    case TEXEL_16: Colours<TEXEL_16>(F, V, N); break;
    case TEXEL_8: Colours<TEXEL_8>(F, V, N); break;
    default: Colours<TEXEL_4>(F, V, N); break;
    }
}

// Where the look-up below takes its indices from so that its unpacking,
// which interleaves within 128-bit lanes, gives the colours in order:
// position 16 l + 4 q + j takes index 16 q + 4 l + j.
constexpr std::array<BYTE, 64> LookUpOrder()
{
    std::array<BYTE, 64> O{};
    for (INT l = 0; l < 4; l++)
        for (INT q = 0; q < 4; q++)
            for (INT j = 0; j < 4; j++)
                O[(size_t)(16 * l + 4 * q + j)] = (BYTE)(16 * q + 4 * l + j);
    return O;
}
alignas(64) constexpr std::array<BYTE, 64> GLookUpOrder = LookUpOrder();

// The order of planar rows' positions (see PLANE below): interleaving the
// planes gives each 128-bit lane two pixels of one 8-column group and the
// same two of the next, so that a row pair's groups are one 64-bit unpack
// of its two rows away: position 16 l + 4 q + j holds pixel
// 16 q + 2 l + (j & 1) + 8 (j >> 1).
constexpr std::array<BYTE, 64> PlanarOrder()
{
    std::array<BYTE, 64> O{};
    for (INT l = 0; l < 4; l++)
        for (INT q = 0; q < 4; q++)
            for (INT j = 0; j < 4; j++)
                O[(size_t)(16 * l + 4 * q + j)] = (BYTE)(16 * q + 2 * l + (j & 1) + 8 * (j >> 1));
    return O;
}
alignas(64) constexpr std::array<BYTE, 64> GPlanarOrder = PlanarOrder();

// The palette's colours of N indices (whole groups of 64: the lines have
// slack): each channel's byte picked by two 128-byte permutes, then the
// channels interleaved.
XN_GS_WIDE void LookUpWide(const FFetch& F, const BYTE* Indices, INT N, DWORD* Out)
{
    __m512i Table[4][4];
    for (INT c = 0; c < 4; c++)
        for (INT q = 0; q < 4; q++)
            Table[c][q] = _mm512_load_si512((const void*)(F.Planes[c] + 64 * q));
    const __m512i Order = _mm512_load_si512((const void*)GLookUpOrder.data());
    for (INT i = 0; i < N; i += 64)
    {
        const __m512i I = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, Order, _mm512_loadu_si512((const void*)(Indices + i)));
        const __mmask64 High = _mm512_movepi8_mask(I);
        __m512i C[4];
        for (INT c = 0; c < 4; c++)
            C[c] = _mm512_mask_blend_epi8(High, _mm512_permutex2var_epi8(Table[c][0], I, Table[c][1]),
                                          _mm512_permutex2var_epi8(Table[c][2], I, Table[c][3]));
        const __m512i Rg0 = _mm512_unpacklo_epi8(C[0], C[1]), Rg1 = _mm512_unpackhi_epi8(C[0], C[1]);
        const __m512i Ba0 = _mm512_unpacklo_epi8(C[2], C[3]), Ba1 = _mm512_unpackhi_epi8(C[2], C[3]);
        _mm512_storeu_si512((void*)(Out + i), _mm512_unpacklo_epi16(Rg0, Ba0));
        _mm512_storeu_si512((void*)(Out + i + 16), _mm512_unpackhi_epi16(Rg0, Ba0));
        _mm512_storeu_si512((void*)(Out + i + 32), _mm512_unpacklo_epi16(Rg1, Ba1));
        _mm512_storeu_si512((void*)(Out + i + 48), _mm512_unpackhi_epi16(Rg1, Ba1));
    }
}

// Bilinear weighting of four texels by Fu, Fv (sixteenths), two channels a
// lane as the general path does.
[[gnu::always_inline]] inline DWORD Bilinear(DWORD C00, DWORD C10, DWORD C01, DWORD C11, DWORD Fu, DWORD Fv)
{
    const DWORD W00 = (16 - Fu) * (16 - Fv), W10 = Fu * (16 - Fv), W01 = (16 - Fu) * Fv, W11 = Fu * Fv;
    const DWORD Rb = (C00 & 0xFF00FF) * W00 + (C10 & 0xFF00FF) * W10 + (C01 & 0xFF00FF) * W01 + (C11 & 0xFF00FF) * W11;
    const DWORD Ga = ((C00 >> 8) & 0xFF00FF) * W00 + ((C10 >> 8) & 0xFF00FF) * W10 + ((C01 >> 8) & 0xFF00FF) * W01 +
                     ((C11 >> 8) & 0xFF00FF) * W11;
    return ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
}

// The same with 16-bit products: a channel times a weight, and the four
// weighted channels' sum, stay below 2^16.
[[gnu::always_inline]] inline FV8 Bilinear8(FV8 C00, FV8 C10, FV8 C01, FV8 C11, FV8 Fu, FV8 Fv)
{
    auto Pair = [](FV8 W) XN_INLINE { return (FV16)(W | W << 16); };
    const FV16 W00 = Pair((16 - Fu) * (16 - Fv)), W10 = Pair(Fu * (16 - Fv)), W01 = Pair((16 - Fu) * Fv),
               W11 = Pair(Fu * Fv);
    const FV16 Rb = (FV16)(C00 & 0xFF00FF) * W00 + (FV16)(C10 & 0xFF00FF) * W10 + (FV16)(C01 & 0xFF00FF) * W01 +
                    (FV16)(C11 & 0xFF00FF) * W11;
    const FV16 Ga = (FV16)((C00 >> 8) & 0xFF00FF) * W00 + (FV16)((C10 >> 8) & 0xFF00FF) * W10 +
                    (FV16)((C01 >> 8) & 0xFF00FF) * W01 + (FV16)((C11 >> 8) & 0xFF00FF) * W11;
    return (((FV8)Rb >> 8) & 0xFF00FF) | ((FV8)Ga & 0xFF00FF00);
}

// Two levels' colours mixed by F / 256.
XN_GS_KERNEL void MipBlend(DWORD* Out, const DWORD* Next, INT N, INT F)
{
    auto Mix = [F](auto A, auto B) XN_INLINE {
        decltype(A) C{};
        for (INT c = 0; c < 32; c += 8)
            C |= ((((A >> c) & 0xFF) * (DWORD)(256 - F) + ((B >> c) & 0xFF) * (DWORD)F) >> 8) << c;
        return C;
    };
    INT i = 0;
    for (; i + 8 <= N; i += 8)
        Store8(Out + i, Mix(Load8(Out + i), Load8(Next + i)));
    for (; i < N; i++)
        Out[i] = Mix(Out[i], Next[i]);
}

/*-----------------------------------------------------------------------------
	Sprite texturing: U depends on x alone and V on y alone, so the texel
	columns of a sprite's pixels are worked out once, and each texel row it
	reads is decoded once into a line of colours (nearest), or a line of
	colours filtered across (linear) that its rows filter down.
-----------------------------------------------------------------------------*/

// Texel rows a level keeps: a row pair's (up to two a row).
constexpr INT ROW_SLOTS = 4;

struct FSpriteLevel
{
    INT M;
    const FLevel* Lv;
    INT N; // pixels of a row
    // The texel columns decoded: each pixel's (nearest), or each pixel's
    // left one and then the right ones (linear): from Right on, or one on
    // where a pixel's right column is the next pixel's left (Right 1).
    INT K, Right;
    INT Columns[2 * SPAN + 1];
    // Narrow (linear, sixteen lanes, 16 pixels and 32 columns at most, 32-,
    // 24- or 16-bit texels): each column's part of a texel's address, for
    // NarrowLine.
    bool Narrow;
    alignas(64) DWORD ColumnX[32];
    DWORD Fu[SPAN]; // linear: the weight of the right column
    // Linear: the weights of the left and right columns (16 - Fu and Fu)
    // in both 16-bit halves.
    alignas(64) DWORD Wl[SPAN + SLACK];
    alignas(64) DWORD Wr[SPAN + SLACK];
    // Sixteen lanes, linear, chained: texel rows are kept as planes (see
    // AcrossPlanar), with each 64 pixels' weights as the planes' byte pairs
    // take them.
    bool Planar;
    alignas(64) BYTE PlaneWeights[SPAN / 64 + 1][2][64];
    // Planar palette rows: each 64 positions' indices (the next 64 read
    // ahead, so one group more) from Pieces 16-byte pieces of the row, 16
    // columns from a multiple of 16 each, at column parts PieceX; PieceOrder
    // picks each position's byte (in the planes' order) from them.
    INT Pieces;
    alignas(64) BYTE PieceOrder[SPAN / 64 + 1][64];
    DWORD PieceX[SPAN / 64 + 1][8];
    // Runs of neighbouring columns: each its first entry (the runs' ends
    // follow one another).
    INT Runs, RunStart[2 * SPAN + 2];
    // The texel rows kept: which (-1 none), when last used, and their
    // colours (nearest) or their red and blue, green and alpha filtered
    // across (linear: from Line and from Line + SPAN + SLACK).
    INT RowOf[ROW_SLOTS];
    QWORD Used[ROW_SLOTS];
    QWORD Clock;
    alignas(64) DWORD Lines[ROW_SLOTS][2 * (SPAN + SLACK)];
};

struct FSpriteTexture
{
    FFetch Fetch;
    FFilter Filter;
    FSpriteLevel Levels[2]; // level M, and M + 1 when blended
};


void FindRuns(FSpriteLevel& L)
{
    L.Runs = 0;
    for (INT k = 0; k < L.K; k++)
        if (k == 0 || L.Columns[k] != L.Columns[k - 1] + 1)
            L.RunStart[L.Runs++] = k;
    L.RunStart[L.Runs] = L.K;
}

// A planar palette level's pieces (see FSpriteLevel): false where some 64
// positions' columns lie in more than 8 of them.
XN_GS_WIDE bool PreparePieces(FSpriteLevel& L, const FGsLayout& TL)
{
    const INT* const Columns = L.Columns;
    const INT Last = L.K - 1, Groups = (L.N + 63) / 64;
    const __m512i Order = _mm512_load_si512((const void*)GPlanarOrder.data());
    INT Pieces = 1;
    for (INT b = 0; b <= Groups; b++)
    {
        INT Chunks[8], Count = 0;
        alignas(64) BYTE At[64];
        for (INT p = 0, s = 0; p < 64; p++)
        {
            const INT C = Columns[std::min(64 * b + p, Last)];
            // Mostly the piece of the position before.
            if (!Count || Chunks[s] != C >> 4)
            {
                s = 0;
                while (s < Count && Chunks[s] != C >> 4)
                    s++;
                if (s == Count)
                {
                    if (Count == 8)
                        return false;
                    Chunks[Count++] = C >> 4;
                }
            }
            At[p] = (BYTE)(16 * s + (C & 15));
        }
        for (INT s = 0; s < 8; s++)
            L.PieceX[b][s] = TL.X[Chunks[s < Count ? s : 0] << 4];
        _mm512_store_si512((void*)L.PieceOrder[b],
                           _mm512_maskz_permutexvar_epi8(~(__mmask64)0, Order, _mm512_load_si512((const void*)At)));
        Pieces = std::max(Pieces, Count);
    }
    L.Pieces = Pieces;
    return true;
}

// A planar level's weights (see FSpriteLevel): word w of lane l of an
// unpacked pair of planes holds pixel position 16 l + w (Lo) or
// 16 l + 8 + w (Hi) of the 64, its left and right texels' weights a byte
// each (16 and 0 past the span).
XN_GS_WIDE void PreparePlaneWeights(FSpriteLevel& L)
{
    const __m512i Order = _mm512_load_si512((const void*)GPlanarOrder.data()), Sixteen = _mm512_set1_epi8(16);
    for (INT b = 0; b * 64 < L.N; b++)
    {
        alignas(64) BYTE Fu[64];
        for (INT k = 0; k < 4; k++)
        {
            const INT Count = std::clamp(L.N - (64 * b + 16 * k), 0, 16);
            const __m512i V = _mm512_maskz_loadu_epi32((__mmask16)((1u << Count) - 1), L.Fu + 64 * b + 16 * k);
            _mm512_mask_cvtepi32_storeu_epi8(Fu + 16 * k, (__mmask16)0xFFFF, V);
        }
        const __m512i Right = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, Order, _mm512_load_si512((const void*)Fu));
        const __m512i Left = _mm512_sub_epi8(Sixteen, Right);
        _mm512_store_si512((void*)L.PlaneWeights[b][0], _mm512_maskz_unpacklo_epi8(~(__mmask64)0, Left, Right));
        _mm512_store_si512((void*)L.PlaneWeights[b][1], _mm512_maskz_unpackhi_epi8(~(__mmask64)0, Left, Right));
    }
}

// The columns of level L for a span's pixels of U coordinates Us.
void PrepareColumns(FSpriteLevel& L, const FTexture& T, const INT* Us, INT N, bool Linear)
{
    const FLevel& Lv = *L.Lv;
    L.N = N;
    for (INT j = 0; j < ROW_SLOTS; j++)
        L.RowOf[j] = -1, L.Used[j] = 0;
    L.Clock = 0;
    L.Planar = L.Narrow = false;
    // (Locals: the stores below could otherwise be the texture's and the
    // level's fields.)
    const INT Wms = T.Wms, W = Lv.W, MinU = Lv.MinU, MaxU = Lv.MaxU, M = L.M;
    auto Column = [=](INT C) { return Wrap(C, Wms, W, MinU, MaxU); };
    INT* const Columns = L.Columns;
    if (!Linear)
    {
        for (INT i = 0; i < N; i++)
            Columns[i] = Column((Us[i] >> M) >> 4);
        L.K = N;
        FindRuns(L);
        return;
    }
    bool Chained = true;
    DWORD *const Fus = L.Fu, *const Wl = L.Wl, *const Wr = L.Wr;
    for (INT i = 0, Before = 0; i < N; i++)
    {
        const INT Su = (Us[i] >> M) - 8, Left = Column(Su >> 4), Right = Column((Su >> 4) + 1);
        const DWORD Fu = (DWORD)Su & 15;
        Columns[i] = Left;
        Columns[N + i] = Right;
        Fus[i] = Fu;
        Wl[i] = (16 - Fu) * 0x10001u;
        Wr[i] = Fu * 0x10001u;
        Chained &= i == 0 || Before == Left;
        Before = Right;
    }
    if (Chained)
    {
        L.Columns[N] = L.Columns[2 * N - 1];
        L.K = N + 1, L.Right = 1;
    }
    else
        L.K = 2 * N, L.Right = N;
    FindRuns(L);
    // Planes are made 64 pixels at a time: narrower spans filter sixteen
    // lanes at a time.
    L.Planar = GWide && Chained && N >= 64;
    const INT Format = TexelFormatOf(T.Psm);
    L.Narrow = GWide && N <= 16 && L.K <= 32 && Format != TEXEL_8 && Format != TEXEL_4 &&
               (T.Layout->Bits == 32 || T.Layout->Bits == 16);
    if (L.Narrow)
        for (INT k = 0; k < L.K; k++)
            L.ColumnX[k] = T.Layout->X[L.Columns[k]];
    if (L.Planar && Format == TEXEL_8)
        L.Planar = PreparePieces(L, *T.Layout);
    if (L.Planar)
        PreparePlaneWeights(L);
}

// Colours of Count texels of a row from column Column on.
template <INT Format>
XN_GS_KERNEL void DecodeRun(const FFetch& F, DWORD Row, INT Column, INT Count, DWORD* Out)
{
    LoadSpan(*F.Layout, Row, Column, Count, Out);
    Colours<Format>(F, Out, Count);
}

// Palette indices of Count texels of a row from column Column on: 16 bytes
// in a row from a multiple of 16.
void IndexRun(const FGsLayout& L, DWORD Row, DWORD Ahead, INT Column, INT Count, BYTE* Out)
{
    const BYTE* M = GsLocalMemory();
    INT i = 0;
    for (; i < Count && ((Column + i) & 15); i++)
        Out[i] = M[(Row + L.X[Column + i]) & L.UnitMask];
    for (; i + 16 <= Count; i += 16)
    {
        std::memcpy(Out + i, M + ((Row + L.X[Column + i]) & L.UnitMask), 16);
        __builtin_prefetch(M + ((Ahead + L.X[Column + i]) & L.UnitMask));
    }
    for (; i < Count; i++)
        Out[i] = M[(Row + L.X[Column + i]) & L.UnitMask];
}

// The palette's colours of N indices.
void LookUp(const FFetch& F, const BYTE* Indices, INT N, DWORD* Out)
{
    if (GWide)
    {
        LookUpWide(F, Indices, N, Out);
        return;
    }
    for (INT i = 0; i < N; i++)
        Out[i] = F.Palette[Indices[i]];
}

// Texel row R's palette indices at the level's columns.
// Texel row R's palette indices at the level's columns; the row four on
// (its blocks' next 64 bytes) is fetched ahead.
void IndexRow(const FFetch& F, const FSpriteLevel& L, INT R, BYTE* Out)
{
    const DWORD Row = TexelRow(*F.Layout, *L.Lv, (DWORD)R), Ahead = TexelRow(*F.Layout, *L.Lv, (DWORD)R + 4);
    for (INT r = 0; r < L.Runs; r++)
    {
        const INT k = L.RunStart[r];
        IndexRun(*F.Layout, Row, Ahead, L.Columns[k], L.RunStart[r + 1] - k, Out + k);
    }
}

// Texel row R's colours at the level's columns.
void DecodeRow(const FFetch& F, const FSpriteLevel& L, INT R, DWORD* Out)
{
    const DWORD Row = TexelRow(*F.Layout, *L.Lv, (DWORD)R);
    if (F.Format == TEXEL_8)
    {
        IndexRow(F, L, R, GIndices);
        LookUp(F, GIndices, L.K, Out);
        return;
    }
    // Columns mostly apart (a sprite that skips texels): each texel on its
    // own, then all made colours at once.
    if (L.Runs * 2 > L.K)
    {
        const FGsLayout& TL = *F.Layout;
        const BYTE* M = GsLocalMemory();
        for (INT k = 0; k < L.K; k++)
        {
            const DWORD A = (Row + TL.X[L.Columns[k]]) & TL.UnitMask;
            Out[k] = TL.Bits == 32 ? *Unit32(A) : TL.Bits == 16 ? *Unit16(A) : (DWORD)(M[A >> 1] >> ((A & 1) * 4)) & 15;
        }
        ToColours(F, Out, L.K);
        return;
    }
    for (INT r = 0; r < L.Runs; r++)
    {
        const INT k = L.RunStart[r], Count = L.RunStart[r + 1] - k;
        switch (F.Format)
        {
        case TEXEL_32: LoadSpan32(*F.Layout, Row, L.Columns[k], Count, Out + k); break;
        case TEXEL_24: DecodeRun<TEXEL_24>(F, Row, L.Columns[k], Count, Out + k); break;
        case TEXEL_16: DecodeRun<TEXEL_16>(F, Row, L.Columns[k], Count, Out + k); break;
        default: DecodeRun<TEXEL_4>(F, Row, L.Columns[k], Count, Out + k); break;
        }
    }
}

// A texel row filtered across: each pixel's left column (C) and right one
// (C + Right) weighted by Wl and Wr, red and blue into Rb, green and alpha
// into Ga, as 16-bit sums (at most 255 x 16). Whole vectors: the lines have
// slack.
template <INT L>
[[gnu::always_inline]] inline void AcrossBody(DWORD* Rb, DWORD* Ga, const DWORD* C, INT Right, const DWORD* Wl,
                                              const DWORD* Wr, INT N)
{
    typedef typename FLanes<L>::U FT;
    typedef typename FLanes<L>::U16 FH;
    for (INT i = 0; i < N; i += L)
    {
        const FT A = LoadL<L>(C + i), B = LoadL<L>(C + i + Right);
        const FH Wa = (FH)LoadL<L>(Wl + i), Wb = (FH)LoadL<L>(Wr + i);
        StoreL(Rb + i, (FT)((FH)(A & 0xFF00FF) * Wa + (FH)(B & 0xFF00FF) * Wb));
        StoreL(Ga + i, (FT)((FH)((A >> 8) & 0xFF00FF) * Wa + (FH)((B >> 8) & 0xFF00FF) * Wb));
    }
}

XN_GS_KERNEL void Across(DWORD* Rb, DWORD* Ga, const DWORD* C, INT Right, const DWORD* Wl, const DWORD* Wr, INT N)
{
    AcrossBody<8>(Rb, Ga, C, Right, Wl, Wr, N);
}

XN_GS_WIDE void AcrossWide(DWORD* Rb, DWORD* Ga, const DWORD* C, INT Right, const DWORD* Wl, const DWORD* Wr, INT N)
{
    AcrossBody<16>(Rb, Ga, C, Right, Wl, Wr, N);
}

// Two rows filtered across, filtered down by Fv (sixteenths): the
// bilinear colours, the general path's to the bit (its four weighted
// texels' sum is the same sum regrouped; no 16-bit sum overflows).
template <INT L>
[[gnu::always_inline]] inline void DownBody(DWORD* Out, const DWORD* Rb0, const DWORD* Ga0, const DWORD* Rb1,
                                            const DWORD* Ga1, DWORD Fv, INT N)
{
    typedef typename FLanes<L>::U FT;
    typedef typename FLanes<L>::U16 FH;
    const FH W0 = (FH)(FT{} + (16 - Fv) * 0x10001u), W1 = (FH)(FT{} + Fv * 0x10001u);
    for (INT i = 0; i < N; i += L)
    {
        const FT Rb = (FT)((FH)LoadL<L>(Rb0 + i) * W0 + (FH)LoadL<L>(Rb1 + i) * W1);
        const FT Ga = (FT)((FH)LoadL<L>(Ga0 + i) * W0 + (FH)LoadL<L>(Ga1 + i) * W1);
        StoreL(Out + i, ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00));
    }
}

XN_GS_KERNEL void Down(DWORD* Out, const DWORD* Rb0, const DWORD* Ga0, const DWORD* Rb1, const DWORD* Ga1, DWORD Fv,
                       INT N)
{
    DownBody<8>(Out, Rb0, Ga0, Rb1, Ga1, Fv, N);
}

XN_GS_WIDE void DownWide(DWORD* Out, const DWORD* Rb0, const DWORD* Ga0, const DWORD* Rb1, const DWORD* Ga1, DWORD Fv,
                         INT N)
{
    DownBody<16>(Out, Rb0, Ga0, Rb1, Ga1, Fv, N);
}

// Planar rows (sixteen lanes, linear, chained columns): a texel row's
// channels filtered across are four planes of 16-bit sums (at most
// 255 x 16), each 64 pixels in GPlanarOrder. A pixel's left and right
// texels' channels are paired bytewise and weighted by one multiply-add.
constexpr INT PLANE = SPAN + SLACK; // 16-bit sums a plane

// Where the planes of 64 colours take each channel's byte from: position
// p of channel c, the colour of pixel GPlanarOrder[p] (its first 32 from
// the first pair of registers, the rest from the second).
constexpr std::array<std::array<BYTE, 64>, 4> PlaneTables()
{
    std::array<std::array<BYTE, 64>, 4> T{};
    for (INT c = 0; c < 4; c++)
        for (INT p = 0; p < 64; p++)
        {
            const INT t = GPlanarOrder[(size_t)p] & 31;
            T[(size_t)c][(size_t)p] = (BYTE)((t >= 16 ? 64 : 0) + 4 * (t & 15) + c);
        }
    return T;
}
alignas(64) constexpr std::array<std::array<BYTE, 64>, 4> GPlaneTables = PlaneTables();
// The positions whose pixel is among the second 32.
constexpr __mmask64 SECOND_HALF = 0xFF00FF00FF00FF00ull;

// The four planes of 64 colours from C.
XN_GS_WIDE [[gnu::always_inline]] inline void PlanesOfColours(const DWORD* C, const __m512i* Tables, __m512i* P)
{
    const __m512i Z0 = _mm512_loadu_si512((const void*)C), Z1 = _mm512_loadu_si512((const void*)(C + 16));
    const __m512i Z2 = _mm512_loadu_si512((const void*)(C + 32)), Z3 = _mm512_loadu_si512((const void*)(C + 48));
    for (INT c = 0; c < 4; c++)
        P[c] = _mm512_mask_blend_epi8(SECOND_HALF, _mm512_permutex2var_epi8(Z0, Tables[c], Z1),
                                      _mm512_permutex2var_epi8(Z2, Tables[c], Z3));
}

// Four 16-byte pieces at addresses A[0] to A[3] in a register.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i FourPieces(const BYTE* const* A)
{
    const __m256i Lo = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)A[0])),
                                               _mm_loadu_si128((const __m128i*)A[1]), 1);
    const __m256i Hi = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)A[2])),
                                               _mm_loadu_si128((const __m128i*)A[3]), 1);
    return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(Lo), Hi, 1);
}

// The palette indices of 64 positions of a planar level's texel row (at
// address Row) from group b's pieces, in the planes' order: the first four
// pieces put together in two steps (128-bit halves, then the 256-bit ones),
// and the fifth broadcast or the last four likewise.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i PieceIndices(const FSpriteLevel& L, const BYTE* M, DWORD Row, DWORD Mask,
                                                              INT b)
{
    const DWORD* X = L.PieceX[b];
    const BYTE* A[8];
    for (INT s = 0; s < 8; s++)
        A[s] = M + ((Row + X[s]) & Mask);
    const __m512i Low = FourPieces(A);
    const __m512i High =
        L.Pieces > 5 ? FourPieces(A + 4) : _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128((const __m128i*)A[4]));
    return _mm512_permutex2var_epi8(Low, _mm512_load_si512((const void*)L.PieceOrder[b]), High);
}

// The four planes of 64 palette indices' colours, X in the planes' order
// (the palette's planes in Palette, four registers a channel).
XN_GS_WIDE [[gnu::always_inline]] inline void PlanesOfIndices(__m512i X, const __m512i (*Palette)[4], __m512i* P)
{
    const __mmask64 High = _mm512_movepi8_mask(X);
    for (INT c = 0; c < 4; c++)
        P[c] = _mm512_mask_blend_epi8(High, _mm512_permutex2var_epi8(Palette[c][0], X, Palette[c][1]),
                                      _mm512_permutex2var_epi8(Palette[c][2], X, Palette[c][3]));
}

// Where each position's next pixel is in the planes of 64 pixels (the
// 64th's: the first of the next 64, from the second register).
constexpr std::array<BYTE, 64> NextPixelTable()
{
    std::array<BYTE, 64> Where{}, T{};
    for (INT p = 0; p < 64; p++)
        Where[GPlanarOrder[(size_t)p]] = (BYTE)p;
    for (INT p = 0; p < 64; p++)
    {
        const INT t = GPlanarOrder[(size_t)p];
        T[(size_t)p] = t == 63 ? (BYTE)(64 + Where[0]) : Where[(size_t)(t + 1)];
    }
    return T;
}
alignas(64) constexpr std::array<BYTE, 64> GNextPixel = NextPixelTable();

// What AcrossPlanar's batches share.
struct FAcross
{
    _WORD* H;
    const FFetch* F;
    const FSpriteLevel* L;
    const BYTE* M;
    DWORD Row, Mask;
    const DWORD* Colours;
    __m512i Palette[4][4], Tables[4], NextPixel;
};

// Batch b (pixels 64 b on) of AcrossPlanar: the planes of its 64 left
// texels in Left, those of the next 64 made into Next first.
template <bool Indexed>
XN_GS_WIDE [[gnu::always_inline]] inline void AcrossBatch(const FAcross& A, INT b, const __m512i* Left, __m512i* Next)
{
    const FSpriteLevel& L = *A.L;
    const INT i = 64 * b;
    if (i + 64 >= L.N)
    {
        const INT k = std::min(i + 64, L.K - 1);
        const DWORD C = Indexed ? A.F->Palette[A.M[(A.Row + A.F->Layout->X[L.Columns[k]]) & A.Mask]] : A.Colours[k];
        for (INT c = 0; c < 4; c++)
            Next[c] = _mm512_set1_epi8((char)(C >> (8 * c)));
    }
    else if constexpr (Indexed)
        PlanesOfIndices(PieceIndices(L, A.M, A.Row, A.Mask, b + 1), A.Palette, Next);
    else
        PlanesOfColours(A.Colours + i + 64, A.Tables, Next);
    __m512i Right[4];
    for (INT c = 0; c < 4; c++)
        Right[c] = _mm512_permutex2var_epi8(Left[c], A.NextPixel, Next[c]);
    const __m512i Lo = _mm512_load_si512((const void*)L.PlaneWeights[b][0]);
    const __m512i Hi = _mm512_load_si512((const void*)L.PlaneWeights[b][1]);
    for (INT c = 0; c < 4; c++)
    {
        _WORD* Out = A.H + c * PLANE + i;
        _mm512_store_si512((void*)Out, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(Left[c], Right[c]), Lo));
        _mm512_store_si512((void*)(Out + 32), _mm512_maddubs_epi16(_mm512_unpackhi_epi8(Left[c], Right[c]), Hi));
    }
}

// A texel row of level L filtered across into planes H: from its palette
// indices (read at address Row, the palette's planes in F) or its colours
// (Colours), each pixel's left texel at its entry and its right one at the
// next (the next 64's planes are made before these are filtered; past the
// last 64, only their first texel is used: the last pixel's right one,
// where the row ends with whole 64s). The batches go in twos, each one's
// left texels in registers of its own.
template <bool Indexed>
XN_GS_WIDE void AcrossPlanar(_WORD* H, const FFetch& F, const FSpriteLevel& L, DWORD Row, const DWORD* Colours)
{
    FAcross A;
    A.H = H, A.F = &F, A.L = &L, A.M = GsLocalMemory(), A.Row = Row, A.Mask = F.Layout->UnitMask, A.Colours = Colours;
    for (INT c = 0; c < 4; c++)
    {
        if constexpr (Indexed)
            for (INT q = 0; q < 4; q++)
                A.Palette[c][q] = _mm512_load_si512((const void*)(F.Planes[c] + 64 * q));
        else
            A.Tables[c] = _mm512_load_si512((const void*)GPlaneTables[(size_t)c].data());
    }
    A.NextPixel = _mm512_load_si512((const void*)GNextPixel.data());
    __m512i P0[4], P1[4];
    if constexpr (Indexed)
        PlanesOfIndices(PieceIndices(L, A.M, Row, A.Mask, 0), A.Palette, P0);
    else
        PlanesOfColours(Colours, A.Tables, P0);
    const INT Batches = (L.N + 63) / 64;
    for (INT b = 0; b < Batches; b += 2)
    {
        AcrossBatch<Indexed>(A, b, P0, P1);
        if (b + 1 < Batches)
            AcrossBatch<Indexed>(A, b + 1, P1, P0);
    }
}

// 64 pixels of two planar rows filtered down by Fv, from pixel i: each
// channel's values (0 to 255) as 16-bit lanes, the planes' positions 16 l
// + j (j < 8) in Lo, 16 l + 8 + j in Hi.
XN_GS_WIDE [[gnu::always_inline]] inline void DownWords(const _WORD* H0, const _WORD* H1, DWORD Fv, INT i, __m512i* Lo,
                                                        __m512i* Hi)
{
    typedef FLanes<16>::U16 FH;
    const FH W0 = (FH)(FLanes<16>::U{} + (16 - Fv) * 0x10001u), W1 = (FH)(FLanes<16>::U{} + Fv * 0x10001u);
    for (INT c = 0; c < 4; c++)
    {
        const _WORD *A = H0 + c * PLANE + i, *B = H1 + c * PLANE + i;
        const FH A0 = (FH)_mm512_loadu_si512((const void*)A), B0 = (FH)_mm512_loadu_si512((const void*)B);
        const FH A1 = (FH)_mm512_loadu_si512((const void*)(A + 32)), B1 = (FH)_mm512_loadu_si512((const void*)(B + 32));
        // Halfway between texel rows (a 1:1 sprite on whole texels), the
        // weights are 8 and 8.
        Lo[c] = (__m512i)(Fv == 8 ? (A0 + B0) >> 5 : (A0 * W0 + B0 * W1) >> 8);
        Hi[c] = (__m512i)(Fv == 8 ? (A1 + B1) >> 5 : (A1 * W0 + B1 * W1) >> 8);
    }
}

// Four planes of bytes interleaved into 64 colours, sixteen each of D[q]:
// pixels 16 q on, lane l holding pixels 2 l and 2 l + 1 and the same of the
// next group (2 l + 8, 2 l + 9).
XN_GS_WIDE [[gnu::always_inline]] inline void Interleave(const __m512i* V, __m512i* D)
{
    const __m512i Rg0 = _mm512_unpacklo_epi8(V[0], V[1]), Rg1 = _mm512_unpackhi_epi8(V[0], V[1]);
    const __m512i Ba0 = _mm512_unpacklo_epi8(V[2], V[3]), Ba1 = _mm512_unpackhi_epi8(V[2], V[3]);
    D[0] = _mm512_unpacklo_epi16(Rg0, Ba0);
    D[1] = _mm512_unpackhi_epi16(Rg0, Ba0);
    D[2] = _mm512_unpacklo_epi16(Rg1, Ba1);
    D[3] = _mm512_unpackhi_epi16(Rg1, Ba1);
}

// 64 pixels of two planar rows filtered down by Fv into colours, from
// pixel i: pixels i + 16 q on in D[q], as Interleave leaves them.
XN_GS_WIDE [[gnu::always_inline]] inline void DownColours(const _WORD* H0, const _WORD* H1, DWORD Fv, INT i, __m512i* D)
{
    __m512i Lo[4], Hi[4], V[4];
    DownWords(H0, H1, Fv, i, Lo, Hi);
    for (INT c = 0; c < 4; c++)
        V[c] = _mm512_packus_epi16(Lo[c], Hi[c]);
    Interleave(V, D);
}

// The same in the pixels' order.
XN_GS_WIDE [[gnu::always_inline]] inline void DownBatch(const _WORD* H0, const _WORD* H1, DWORD Fv, INT i, __m512i* D)
{
    DownColours(H0, H1, Fv, i, D);
    const __m512i InOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    for (INT q = 0; q < 4; q++)
        D[q] = _mm512_maskz_permutexvar_epi64(0xFF, InOrder, D[q]);
}

// Two planar rows filtered down into colours, pixels From to N (whole
// batches of 64 from From).
XN_GS_WIDE void DownPlanar(DWORD* Out, const _WORD* H0, const _WORD* H1, DWORD Fv, INT From, INT N)
{
    for (INT i = From; i < N; i += 64)
    {
        __m512i D[4];
        DownBatch(H0, H1, Fv, i, D);
        for (INT q = 0; q < 4; q++)
            _mm512_storeu_si512((void*)(Out + i + 16 * q), D[q]);
    }
}

// Count (at most 16) stored texels of a row at column parts ColumnX, as
// sixteen words in Out (0 past Count).
XN_GS_WIDE [[gnu::always_inline]] inline void NarrowTexels(const FGsLayout& TL, const DWORD* ColumnX, DWORD Row, INT Count,
                                                           DWORD* Out)
{
    const __mmask16 Lanes = Count >= 16 ? (__mmask16)0xFFFF : Count <= 0 ? (__mmask16)0 : (__mmask16)((1u << Count) - 1);
    const __m512i A = _mm512_and_si512(_mm512_add_epi32(_mm512_set1_epi32((INT)Row), _mm512_maskz_loadu_epi32(Lanes, ColumnX)),
                                       _mm512_set1_epi32((INT)TL.UnitMask));
    __m512i T;
    if (TL.Bits == 32)
        T = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, A, (const void*)GsLocalMemory(), 4);
    else
    {
        // A 16-bit texel from its aligned word.
        const __m512i Word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, _mm512_maskz_srli_epi32(0xFFFF, A, 1),
                                                         (const void*)GsLocalMemory(), 4);
        const __m512i Shift = _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(A, _mm512_set1_epi32(1)), 4);
        T = _mm512_and_si512(_mm512_maskz_srlv_epi32(0xFFFF, Word, Shift), _mm512_set1_epi32(0xFFFF));
    }
    _mm512_store_si512((void*)Out, T);
}

// The texels T (K of them, then slack) made colours and filtered across
// as Across does: each pixel's left one at its entry, its right one Right on.
template <INT Format>
[[gnu::always_inline]] inline void NarrowAcross(DWORD* Rb, DWORD* Ga, const FFetch& F, const FSpriteLevel& L, DWORD* T)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::U16 FH;
    if constexpr (Format != TEXEL_32)
        for (INT h = 0; h < 32; h += 16)
            StoreL(T + h, ColoursOf<Format>(F, LoadL<16>(T + h)));
    const FT A = LoadL<16>(T), B = LoadL<16>(T + L.Right);
    const FH Wa = (FH)LoadL<16>(L.Wl), Wb = (FH)LoadL<16>(L.Wr);
    StoreL(Rb, (FT)((FH)(A & 0xFF00FF) * Wa + (FH)(B & 0xFF00FF) * Wb));
    StoreL(Ga, (FT)((FH)((A >> 8) & 0xFF00FF) * Wa + (FH)((B >> 8) & 0xFF00FF) * Wb));
}

// A narrow level's texel row (its address Row) decoded and filtered across
// in one pass, as DecodeRow and Across do: red and blue into Rb, green and
// alpha into Ga.
XN_GS_WIDE void NarrowLine(DWORD* Rb, DWORD* Ga, const FFetch& F, const FSpriteLevel& L, DWORD Row)
{
    alignas(64) DWORD T[32];
    NarrowTexels(*F.Layout, L.ColumnX, Row, L.K, T);
    // (The texels of most strips, 8 pixels wide, are the first sixteen.)
    if (L.K > 16)
        NarrowTexels(*F.Layout, L.ColumnX + 16, Row, L.K - 16, T + 16);
    else
        _mm512_store_si512((void*)(T + 16), _mm512_setzero_si512());
    switch (F.Format)
    {
    case TEXEL_32: NarrowAcross<TEXEL_32>(Rb, Ga, F, L, T); break;
    case TEXEL_24: NarrowAcross<TEXEL_24>(Rb, Ga, F, L, T); break;
    default: NarrowAcross<TEXEL_16>(Rb, Ga, F, L, T); break;
    }
}

// The line of texel row R (wrapped already) of a level: kept, or decoded
// (and filtered across) into the slot used longest ago.
DWORD* LineOf(FSpriteTexture& S, FSpriteLevel& L, INT R)
{
    INT j = 0;
    for (INT k = 0; k < ROW_SLOTS; k++)
    {
        if (L.RowOf[k] == R)
        {
            L.Used[k] = ++L.Clock;
            return L.Lines[k];
        }
        j = L.Used[k] < L.Used[j] ? k : j;
    }
    L.RowOf[j] = R;
    L.Used[j] = ++L.Clock;
    DWORD* Line = L.Lines[j];
    if (!S.Filter.Linear)
    {
        DecodeRow(S.Fetch, L, R, Line);
        return Line;
    }
    if (L.Planar)
    {
        if (S.Fetch.Format == TEXEL_8)
            AcrossPlanar<true>((_WORD*)Line, S.Fetch, L, TexelRow(*S.Fetch.Layout, *L.Lv, (DWORD)R), nullptr);
        else
        {
            DecodeRow(S.Fetch, L, R, GDecoded);
            AcrossPlanar<false>((_WORD*)Line, S.Fetch, L, 0, GDecoded);
        }
        return Line;
    }
    if (L.Narrow)
    {
        NarrowLine(Line, Line + SPAN + SLACK, S.Fetch, L, TexelRow(*S.Fetch.Layout, *L.Lv, (DWORD)R));
        return Line;
    }
    DecodeRow(S.Fetch, L, R, GDecoded);
    (GWide ? AcrossWide : Across)(Line, Line + SPAN + SLACK, GDecoded, L.Right, L.Wl, L.Wr, L.N);
    return Line;
}

// The texture's colours of a sprite's span at V (1/16 texel): in Out, or
// (nearest, one level) a kept line itself, which stays until two more rows
// are read.
const DWORD* SpriteTexels(FSpriteTexture& S, const FTexture& T, INT V, INT N, DWORD* Out, DWORD* Scratch)
{
    for (INT l = 0; l < (S.Filter.F ? 2 : 1); l++)
    {
        FSpriteLevel& L = S.Levels[l];
        const FLevel& Lv = *L.Lv;
        DWORD* Dest = l ? Scratch : Out;
        const INT Vm = V >> L.M;
        auto RowAt = [&](INT C) { return Wrap(C, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV); };
        if (!S.Filter.Linear)
        {
            const DWORD* Row = LineOf(S, L, RowAt(Vm >> 4));
            if (!S.Filter.F)
                return Row;
            std::memcpy(Dest, Row, (size_t)N * 4);
            continue;
        }
        const INT Sv = Vm - 8;
        const DWORD* Row0 = LineOf(S, L, RowAt(Sv >> 4));
        // A row on texel centres weighs the lower texel row by 0.
        const DWORD* Row1 = Sv & 15 ? LineOf(S, L, RowAt((Sv >> 4) + 1)) : Row0;
        if (L.Planar)
            DownPlanar(Dest, (const _WORD*)Row0, (const _WORD*)Row1, (DWORD)Sv & 15, 0, N);
        else
            (GWide ? DownWide : Down)(Dest, Row0, Row0 + SPAN + SLACK, Row1, Row1 + SPAN + SLACK, (DWORD)Sv & 15, N);
    }
    if (S.Filter.F)
        MipBlend(Out, Scratch, N, S.Filter.F);
    return Out;
}

/*-----------------------------------------------------------------------------
	Colour: the texture function and fog.
-----------------------------------------------------------------------------*/

// Texel T combined with the vertex colour F (lanes or words alike).
template <INT Tfx, bool Tcc, typename FT>
[[gnu::always_inline]] inline FT CombineOne(FT T, FT F)
{
    const FT Af = F >> 24, At = T >> 24;
    FT Rgb;
    if constexpr (Tfx == 1)
        Rgb = T & 0xFFFFFF;
    else
    {
        const FT Add = Tfx == 0 ? FT{} : Af;
        Rgb = FT{};
        for (INT c = 0; c < 24; c += 8)
        {
            FT C = ((((T >> c) & 0xFF) * ((F >> c) & 0xFF)) >> 7) + Add;
            if constexpr (sizeof(FT) == 4)
                C = C > 255 ? 255 : C;
            else
                C = Min255(C);
            Rgb |= C << c;
        }
    }
    FT A = Af;
    if constexpr (Tcc)
    {
        A = Tfx == 0 ? (At * Af) >> 7 : Tfx == 2 ? At + Af : At;
        if constexpr (sizeof(FT) == 4)
            A = A > 255 ? 255 : A;
        else
            A = Min255(A);
    }
    return Rgb | A << 24;
}

// Texels Ts combined with the vertex colours Fs, or the one colour F.
template <INT Tfx, bool Tcc>
XN_GS_KERNEL void CombineSpan(DWORD* C, const DWORD* Ts, const DWORD* Fs, DWORD F, INT N)
{
    INT i = 0;
    for (; i + 8 <= N; i += 8)
        Store8(C + i, CombineOne<Tfx, Tcc>(Load8(Ts + i), Fs ? Load8(Fs + i) : FV8{} + F));
    for (; i < N; i++)
        C[i] = CombineOne<Tfx, Tcc>(Ts[i], Fs ? Fs[i] : F);
}

// Whether the texture function leaves a texel as it is with the one vertex
// colour F: decal with the texel's alpha, and modulating by the unit colour
// 0x80.
inline bool KeepsTexels(const FTexture& T, DWORD F)
{
    return T.Tcc && (T.Tfx == 1 || (T.Tfx == 0 && F == 0x80808080u));
}

// The colours of texels Ts with the vertex colours: in C, or Ts themselves.
const DWORD* Combine(const FTexture& T, DWORD* C, const DWORD* Ts, const DWORD* Fs, DWORD F, INT N)
{
    if (!Fs && KeepsTexels(T, F))
        return Ts;
    switch (T.Tfx * 2 + T.Tcc)
    {
    case 0: CombineSpan<0, false>(C, Ts, Fs, F, N); break;
    case 1: CombineSpan<0, true>(C, Ts, Fs, F, N); break;
    case 2: CombineSpan<1, false>(C, Ts, Fs, F, N); break;
    case 3: CombineSpan<1, true>(C, Ts, Fs, F, N); break;
    case 4: CombineSpan<2, false>(C, Ts, Fs, F, N); break;
    case 5: CombineSpan<2, true>(C, Ts, Fs, F, N); break;
    case 6: CombineSpan<3, false>(C, Ts, Fs, F, N); break;
    default: CombineSpan<3, true>(C, Ts, Fs, F, N); break;
    }
    return C;
}

template <typename FT>
[[gnu::always_inline]] inline FT FogOne(FT C, FT F, DWORD R, DWORD G, DWORD B)
{
    const FT Cr = (F * (C & 0xFF) + (255 - F) * R) >> 8;
    const FT Cg = (F * ((C >> 8) & 0xFF) + (255 - F) * G) >> 8;
    const FT Cb = (F * ((C >> 16) & 0xFF) + (255 - F) * B) >> 8;
    return Cr | Cg << 8 | Cb << 16 | (C & 0xFF000000);
}

// Colours Cs fogged into C by the fog values Fs, or the one value F.
XN_GS_KERNEL void FogSpan(DWORD* C, const DWORD* Cs, const INT* Fs, DWORD F, INT N, DWORD R, DWORD G, DWORD B)
{
    INT i = 0;
    for (; i + 8 <= N; i += 8)
        Store8(C + i, FogOne<FV8>(Load8(Cs + i), Fs ? Load8(Fs + i) : FV8{} + F, R, G, B));
    for (; i < N; i++)
        C[i] = FogOne<DWORD>(Cs[i], Fs ? (DWORD)Fs[i] : F, R, G, B);
}
} // namespace
} // namespace GsDraw

#pragma GCC diagnostic pop
