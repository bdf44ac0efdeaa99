#include "console/gs/GsFastRaster.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

// The span kernels work on eight pixels at a time in vectors of eight 32-bit
// lanes, which the compiler maps onto the vector unit it builds for: each
// kernel has a plain x86-64 body (two SSE2 registers a vector) and an AVX2
// one, chosen when the program starts (clang, which builds the sanitizer
// runs, makes no clones of templates: it builds the plain body alone). This
// file is built without contracted multiply-adds, so that the doubles of STQ
// round as the general path's do.
// Lambdas that take or give vectors are always inlined: a call would pass
// them by another convention than the clone calling it uses.
// Where the processor has AVX-512 with byte permutes, the hottest kernels
// also have a body of sixteen lanes (one register), chosen at start-up as
// well.
#define XN_INLINE __attribute__((always_inline))
#if defined(__clang__)
#define XN_GS_KERNEL
#else
#define XN_GS_KERNEL [[gnu::target_clones("avx2", "default")]]
#endif
#define XN_GS_WIDE [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")]]

namespace GsDraw
{
namespace
{
constexpr INT SPAN = GS_COORD_MASK + 1;
// Slack past a span's buffers' last entry that whole vectors may read or
// write.
constexpr INT SLACK = 64;

bool WideOnThisProcessor()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vbmi");
}
const bool GWideAvailable = WideOnThisProcessor();
// Whether the sixteen-lane kernels are used.
bool GWide = GWideAvailable;

enum
{
    PIXEL_FRAME = 1, // the frame is written
    PIXEL_Z = 2,     // the depth is written
    PIXEL_ALPHA = 4, // the frame's alpha (FBMSK aside) is written
};

/*-----------------------------------------------------------------------------
	Eight lanes.
-----------------------------------------------------------------------------*/

// Lanes of L 32-bit values, and the same bytes as 16-bit lanes: eight
// (two SSE2 registers or one AVX2 one) or sixteen (one AVX-512 register).
template <INT L>
struct FLanes
{
    typedef DWORD U __attribute__((vector_size(L * 4)));
    typedef INT I __attribute__((vector_size(L * 4)));
    typedef _WORD U16 __attribute__((vector_size(L * 4)));
    typedef short S16 __attribute__((vector_size(L * 4)));
};
template <typename FT>
using FLanesOf = FLanes<(INT)(sizeof(FT) / 4)>;

typedef FLanes<8>::U FV8;
typedef FLanes<8>::I FV8I;
typedef FLanes<8>::U16 FV16;
typedef QWORD FV4Q __attribute__((vector_size(32)));
typedef double FV4D __attribute__((vector_size(32)));
typedef SQWORD FV4L __attribute__((vector_size(32)));
typedef INT FV4I __attribute__((vector_size(16)));

template <INT L>
[[gnu::always_inline]] inline typename FLanes<L>::U LoadL(const void* P)
{
    typename FLanes<L>::U V;
    std::memcpy(&V, P, sizeof(V));
    return V;
}
template <typename FT>
[[gnu::always_inline]] inline void StoreL(void* P, FT V)
{
    std::memcpy(P, &V, sizeof(V));
}
[[gnu::always_inline]] inline FV8 Load8(const DWORD* P)
{
    return LoadL<8>(P);
}
[[gnu::always_inline]] inline FV8 Load8(const INT* P)
{
    return LoadL<8>(P);
}
[[gnu::always_inline]] inline void Store8(DWORD* P, FV8 V)
{
    StoreL(P, V);
}
// A where Mask's lanes are set, else B.
template <typename FT>
[[gnu::always_inline]] inline FT Select(FT Mask, FT A, FT B)
{
    return (A & Mask) | (B & ~Mask);
}
template <typename FT>
[[gnu::always_inline]] inline FT Min255(FT V)
{
    return Select((FT)(V > 255u), FT{} + 255u, V);
}
// Signed lanes clamped to 0..255.
template <typename FI>
[[gnu::always_inline]] inline typename FLanesOf<FI>::U Clamp255(FI V)
{
    typedef typename FLanesOf<FI>::U FT;
    V &= ~(V < 0);
    return Select((FT)(V > 255), FT{} + 255u, (FT)V);
}

/*-----------------------------------------------------------------------------
	Where a primitive reads and writes.
-----------------------------------------------------------------------------*/

// Bytes [Lo, Hi) of local memory: the pages a buffer's pixels of a
// rectangle lie in. Hi past the memory's end means the buffer wraps.
struct FBytes
{
    QWORD Lo, Hi;
};

FBytes PagesOf(const FGsLayout& L, DWORD BaseBlock, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1)
{
    const QWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    const QWORD Base = (QWORD)BaseBlock * GS_BLOCK_BYTES, Page = GS_PAGE_BLOCKS * GS_BLOCK_BYTES;
    return {Base + ((QWORD)(Y0 >> L.PageShiftY) * PagesPerRow + (QWORD)(X0 >> L.PageShiftX)) * Page,
            Base + ((QWORD)(Y1 >> L.PageShiftY) * PagesPerRow + (QWORD)(X1 >> L.PageShiftX) + 1) * Page};
}

bool Overlap(const FBytes& A, const FBytes& B)
{
    return A.Lo < B.Hi && B.Lo < A.Hi;
}

// The pages level M of a texture can be read from: its size, or for the
// region modes any coordinate below 1024.
FBytes TexturePages(const FTexture& T, INT M)
{
    const FLevel& Lv = T.Levels[M];
    const INT U = T.Wms < 2 ? Lv.W - 1 : 1023, V = T.Wmt < 2 ? Lv.H - 1 : 1023;
    return PagesOf(*T.Layout, Lv.Tbp, Lv.Tbw, 0, U, 0, V);
}

/*-----------------------------------------------------------------------------
	Buffer rows: loads and stores of a span's pixels, as words. A group of
	pixels (8 of a 32-bit buffer from an x that is a multiple of 8, 16 of a
	16-bit or 8-bit one from a multiple of 16, 32 of a 4-bit one from a
	multiple of 32) lies at fixed offsets from its first pixel, in one block.
-----------------------------------------------------------------------------*/

typedef DWORD __attribute__((may_alias)) FUnit32;
typedef _WORD __attribute__((may_alias)) FUnit16;

constexpr BYTE GROUP32[8] = {0, 1, 4, 5, 8, 9, 12, 13};
constexpr BYTE GROUP16[16] = {0, 2, 8, 10, 16, 18, 24, 26, 1, 3, 9, 11, 17, 19, 25, 27};

inline FUnit32* Unit32(DWORD Unit)
{
    return (FUnit32*)(GsLocalMemory() + (size_t)Unit * 4);
}
inline FUnit16* Unit16(DWORD Unit)
{
    return (FUnit16*)(GsLocalMemory() + (size_t)Unit * 2);
}

// Eight 64-bit lanes of two vectors, picked.
#if defined(__clang__)
#define XN_PICK4Q(A, B, I0, I1, I2, I3) __builtin_shufflevector(A, B, I0, I1, I2, I3)
#else
#define XN_PICK4Q(A, B, I0, I1, I2, I3) __builtin_shuffle(A, B, FV4Q{I0, I1, I2, I3})
#endif

// The 64 bytes of an 8 x 2 group of a 32-bit buffer (16 x 2 of a 16-bit
// one, its pixels k and 8 + k a word) from an even row: the rows' pixel
// pairs alternate. Lo and Hi are its halves, the rows' eight words each.
[[gnu::always_inline]] inline void LoadRows(DWORD Unit, FV8& Row0, FV8& Row1)
{
    const BYTE* P = GsLocalMemory() + (size_t)Unit * 4;
    FV4Q A, B;
    std::memcpy(&A, P, sizeof(A));
    std::memcpy(&B, P + 32, sizeof(B));
    Row0 = (FV8)XN_PICK4Q(A, B, 0, 2, 4, 6);
    Row1 = (FV8)XN_PICK4Q(A, B, 1, 3, 5, 7);
}

[[gnu::always_inline]] inline void StoreRows(DWORD Unit, FV8 Row0, FV8 Row1)
{
    BYTE* P = GsLocalMemory() + (size_t)Unit * 4;
    const FV4Q A = XN_PICK4Q((FV4Q)Row0, (FV4Q)Row1, 0, 4, 1, 5), B = XN_PICK4Q((FV4Q)Row0, (FV4Q)Row1, 2, 6, 3, 7);
    std::memcpy(P, &A, sizeof(A));
    std::memcpy(P + 32, &B, sizeof(B));
}

// Eight texels or stored pixels of a 32-bit group: its pairs are every
// other 8 bytes of the 64 from the first (the others are the neighbouring
// row's).
[[gnu::always_inline]] inline FV8 LoadGroup32(DWORD Unit)
{
    const BYTE* P = GsLocalMemory() + (size_t)Unit * 4;
    FV4Q A, B;
    std::memcpy(&A, P, sizeof(A));
    std::memcpy(&B, P + 32, sizeof(B));
    return (FV8)XN_PICK4Q(A, B, 0, 2, 4, 6);
}

[[gnu::always_inline]] inline void StoreGroup32(DWORD Unit, FV8 V)
{
    FUnit32* P = Unit32(Unit);
    DWORD W[8];
    Store8(W, V);
    std::memcpy((void*)P, W, 8);
    std::memcpy((void*)(P + 4), W + 2, 8);
    std::memcpy((void*)(P + 8), W + 4, 8);
    std::memcpy((void*)(P + 12), W + 6, 8);
}

XN_GS_KERNEL void LoadSpan32(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    INT i = 0;
    for (; i < N && ((X0 + i) & 7); i++)
        Out[i] = *Unit32((Row + L.X[X0 + i]) & L.UnitMask);
    for (; i + 8 <= N; i += 8)
    {
        const FUnit32* P = Unit32((Row + L.X[X0 + i]) & L.UnitMask);
        std::memcpy(Out + i, (const void*)P, 8);
        std::memcpy(Out + i + 2, (const void*)(P + 4), 8);
        std::memcpy(Out + i + 4, (const void*)(P + 8), 8);
        std::memcpy(Out + i + 6, (const void*)(P + 12), 8);
    }
    for (; i < N; i++)
        Out[i] = *Unit32((Row + L.X[X0 + i]) & L.UnitMask);
}

XN_GS_KERNEL void LoadSpan16(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    INT i = 0;
    for (; i < N && ((X0 + i) & 15); i++)
        Out[i] = *Unit16((Row + L.X[X0 + i]) & L.UnitMask);
    for (; i + 16 <= N; i += 16)
    {
        // Pixels k and 8 + k share a word, the words at a 32-bit group's
        // offsets.
        const FV8 Words = LoadGroup32(((Row + L.X[X0 + i]) & L.UnitMask) >> 1);
        Store8(Out + i, Words & 0xFFFF);
        Store8(Out + i + 8, Words >> 16);
    }
    for (; i < N; i++)
        Out[i] = *Unit16((Row + L.X[X0 + i]) & L.UnitMask);
}

XN_GS_KERNEL void LoadSpan8(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    const BYTE* M = GsLocalMemory();
    INT i = 0;
    for (; i < N && ((X0 + i) & 15); i++)
        Out[i] = M[(Row + L.X[X0 + i]) & L.UnitMask];
    for (; i + 16 <= N; i += 16)
    {
        const BYTE* P = M + ((Row + L.X[X0 + i]) & L.UnitMask);
        for (INT k = 0; k < 16; k++)
            Out[i + k] = P[k];
    }
    for (; i < N; i++)
        Out[i] = M[(Row + L.X[X0 + i]) & L.UnitMask];
}

XN_GS_KERNEL void LoadSpan4(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    const BYTE* M = GsLocalMemory();
    auto One = [&](INT i) {
        const DWORD A = (Row + L.X[X0 + i]) & L.UnitMask;
        return (DWORD)(M[A >> 1] >> ((A & 1) * 4)) & 15;
    };
    INT i = 0;
    for (; i < N && ((X0 + i) & 31); i++)
        Out[i] = One(i);
    for (; i + 32 <= N; i += 32)
    {
        const BYTE* P = M + (((Row + L.X[X0 + i]) & L.UnitMask) >> 1);
        for (INT k = 0; k < 16; k++)
            Out[i + 2 * k] = P[k] & 15, Out[i + 2 * k + 1] = P[k] >> 4;
    }
    for (; i < N; i++)
        Out[i] = One(i);
}

void LoadSpan(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    switch (L.Bits)
    {
    case 32: LoadSpan32(L, Row, X0, N, Out); break;
    case 16: LoadSpan16(L, Row, X0, N, Out); break;
    case 8: LoadSpan8(L, Row, X0, N, Out); break;
    default: LoadSpan4(L, Row, X0, N, Out); break;
    }
}

// Stores the span's values where Flags has Bit (every pixel without flags).
XN_GS_KERNEL void StoreSpan32(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    auto One = [&](INT i) {
        if (!Flags || (Flags[i] & Bit))
            *Unit32((Row + L.X[X0 + i]) & L.UnitMask) = V[i];
    };
    INT i = 0;
    for (; i < N && ((X0 + i) & 7); i++)
        One(i);
    for (; i + 8 <= N; i += 8)
    {
        FUnit32* P = Unit32((Row + L.X[X0 + i]) & L.UnitMask);
        if (!Flags)
        {
            std::memcpy((void*)P, V + i, 8);
            std::memcpy((void*)(P + 4), V + i + 2, 8);
            std::memcpy((void*)(P + 8), V + i + 4, 8);
            std::memcpy((void*)(P + 12), V + i + 6, 8);
            continue;
        }
        for (INT k = 0; k < 8; k++)
            if (Flags[i + k] & Bit)
                P[GROUP32[k]] = V[i + k];
    }
    for (; i < N; i++)
        One(i);
}

XN_GS_KERNEL void StoreSpan16(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    auto One = [&](INT i) {
        if (!Flags || (Flags[i] & Bit))
            *Unit16((Row + L.X[X0 + i]) & L.UnitMask) = (_WORD)V[i];
    };
    INT i = 0;
    for (; i < N && ((X0 + i) & 15); i++)
        One(i);
    for (; i + 16 <= N; i += 16)
    {
        FUnit16* P = Unit16((Row + L.X[X0 + i]) & L.UnitMask);
        if (!Flags)
        {
            DWORD W[8];
            Store8(W, (Load8(V + i) & 0xFFFF) | Load8(V + i + 8) << 16);
            FUnit32* Q = (FUnit32*)P;
            std::memcpy((void*)Q, W, 8);
            std::memcpy((void*)(Q + 4), W + 2, 8);
            std::memcpy((void*)(Q + 8), W + 4, 8);
            std::memcpy((void*)(Q + 12), W + 6, 8);
            continue;
        }
        for (INT k = 0; k < 16; k++)
            if (Flags[i + k] & Bit)
                P[GROUP16[k]] = (_WORD)V[i + k];
    }
    for (; i < N; i++)
        One(i);
}

void StoreSpan(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    if (L.Bits == 16)
        StoreSpan16(L, Row, X0, N, V, Flags, Bit);
    else
        StoreSpan32(L, Row, X0, N, V, Flags, Bit);
}

/*-----------------------------------------------------------------------------
	Rectangle walks: whole pages (a row of them one run of memory) and
	whole blocks as runs, the rest row by row. Only for functions whose
	order does not matter: every pixel takes the same function of what it
	overwrites.
-----------------------------------------------------------------------------*/

// Calls Run(first unit, units) for each run of memory wholly inside the
// rectangle and Row(row address, x, count) for the rest. Base in blocks.
template <typename FRun, typename FRow>
void WalkRectangle(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, const FRun& Run,
                   const FRow& Row)
{
    const INT Bx = L.Bits == 32 ? 8 : 16, By = 8;
    const INT Pw = 1 << L.PageShiftX, Ph = 1 << L.PageShiftY;
    const INT UnitsPerBlock = GS_BLOCK_BYTES * 8 / L.Bits;
    const bool PageAligned = !(Base % GS_PAGE_BLOCKS);
    // Whole blocks of the band of block rows from y, and its partial ones
    // row by row.
    auto BlockBand = [&](INT y, INT From, INT To) {
        const INT First = (From + Bx - 1) & ~(Bx - 1), Last = ((To + 1) & ~(Bx - 1)) - 1;
        if (First > Last)
        {
            for (INT r = 0; r < By; r++)
                Row(GsRowAddress(L, Base, Bw, (DWORD)(y + r)), From, To - From + 1);
            return;
        }
        for (INT r = 0; r < By; r++)
        {
            const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)(y + r));
            if (First > From)
                Row(R, From, First - From);
            if (Last < To)
                Row(R, Last + 1, To - Last);
        }
        const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)y);
        for (INT x = First; x <= Last; x += Bx)
            Run((R + L.X[x]) & L.UnitMask, UnitsPerBlock);
    };
    INT y = Y0;
    while (y <= Y1)
    {
        if (!(y & (Ph - 1)) && y + Ph - 1 <= Y1 && PageAligned)
        {
            // A band of page rows: its whole pages one run, the rest by blocks.
            const INT First = (X0 + Pw - 1) & ~(Pw - 1), Last = ((X1 + 1) & ~(Pw - 1)) - 1;
            if (First <= Last)
            {
                // Pages of a row of them lie one after another.
                const DWORD PagesPerRow = (Bw * 64 + (DWORD)Pw - 1) >> L.PageShiftX;
                const DWORD Page = (DWORD)(y >> L.PageShiftY) * PagesPerRow + (DWORD)(First >> L.PageShiftX);
                const DWORD PageUnits = (DWORD)UnitsPerBlock * GS_PAGE_BLOCKS;
                Run((Base * (DWORD)UnitsPerBlock + Page * PageUnits) & L.UnitMask, (Last - First + 1) / Pw * (INT)PageUnits);
                for (INT b = 0; b < Ph; b += By)
                {
                    if (First > X0)
                        BlockBand(y + b, X0, First - 1);
                    if (Last < X1)
                        BlockBand(y + b, Last + 1, X1);
                }
                y += Ph;
                continue;
            }
        }
        if (!(y & (By - 1)) && y + By - 1 <= Y1)
        {
            BlockBand(y, X0, X1);
            y += By;
            continue;
        }
        Row(GsRowAddress(L, Base, Bw, (DWORD)y), X0, X1 - X0 + 1);
        y++;
    }
}

alignas(64) DWORD GWalk[SPAN];

XN_GS_KERNEL void Fill32(FUnit32* P, INT N, DWORD Value, DWORD Keep)
{
    INT i = 0;
    const FV8 V = FV8{} + Value;
    if (!Keep)
        for (; i + 8 <= N; i += 8)
            std::memcpy((void*)(P + i), &V, sizeof(V));
    for (; i < N; i++)
        P[i] = (P[i] & Keep) | Value;
}

XN_GS_KERNEL void Fill16(FUnit16* P, INT N, DWORD Value, DWORD Keep)
{
    INT i = 0;
    const FV8 V = FV8{} + (Value | Value << 16);
    if (!Keep)
        for (; i + 16 <= N; i += 16)
            std::memcpy((void*)(P + i), &V, sizeof(V));
    for (; i < N; i++)
        P[i] = (_WORD)((P[i] & Keep) | Value);
}

// Every pixel of the rectangle set to Value, keeping the bits of Keep.
void FillRectangle(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, DWORD Value, DWORD Keep)
{
    const bool Bits16 = L.Bits == 16;
    auto Run = [&](DWORD Unit, INT Count) {
        if (Bits16)
            Fill16(Unit16(Unit), Count, Value, Keep);
        else
            Fill32(Unit32(Unit), Count, Value, Keep);
    };
    auto Row = [&](DWORD R, INT X, INT N) {
        if (Keep)
            LoadSpan(L, R, X, N, GWalk);
        for (INT i = 0; i < N; i++)
            GWalk[i] = (GWalk[i] & Keep) | Value;
        StoreSpan(L, R, X, N, GWalk, nullptr, 0);
    };
    WalkRectangle(L, Base, Bw, X0, X1, Y0, Y1, Run, Row);
}

// Map(values, count) applied to every pixel of the rectangle, its stored
// values widened to words.
template <typename FMap>
void MapRectangle(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, const FMap& Map)
{
    auto Run = [&](DWORD Unit, INT Count) {
        if (L.Bits == 32)
        {
            // In place, a span's worth at a time.
            for (INT At = 0; At < Count; At += SPAN)
            {
                const INT N = std::min(SPAN, Count - At);
                std::memcpy(GWalk, (const void*)Unit32(Unit + (DWORD)At), (size_t)N * 4);
                Map(GWalk, N);
                std::memcpy((void*)Unit32(Unit + (DWORD)At), GWalk, (size_t)N * 4);
            }
            return;
        }
        for (INT At = 0; At < Count; At += SPAN)
        {
            const INT N = std::min(SPAN, Count - At);
            FUnit16* P = Unit16(Unit + (DWORD)At);
            for (INT i = 0; i < N; i++)
                GWalk[i] = P[i];
            Map(GWalk, N);
            for (INT i = 0; i < N; i++)
                P[i] = (_WORD)GWalk[i];
        }
    };
    auto Row = [&](DWORD R, INT X, INT N) {
        LoadSpan(L, R, X, N, GWalk);
        Map(GWalk, N);
        StoreSpan(L, R, X, N, GWalk, nullptr, 0);
    };
    WalkRectangle(L, Base, Bw, X0, X1, Y0, Y1, Run, Row);
}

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

// Stored texels (as LoadSpan gives them) made colours, in place.
template <INT Format>
XN_GS_KERNEL void Colours(const FFetch& F, DWORD* V, INT N)
{
    INT i = 0;
    if constexpr (Format == TEXEL_24 || Format == TEXEL_16)
    {
        for (; i + 8 <= N; i += 8)
        {
            FV8 T = Load8(V + i);
            if constexpr (Format == TEXEL_24)
            {
                T &= 0xFFFFFF;
                const FV8 A = F.Aem ? Select((FV8)(T == 0u), FV8{}, FV8{} + F.Ta0) : FV8{} + F.Ta0;
                T |= A;
            }
            else
            {
                const FV8 Rgb = (T & 0x1F) << 3 | ((T >> 5) & 0x1F) << 11 | ((T >> 10) & 0x1F) << 19;
                FV8 A = FV8{} + F.Ta0;
                if (F.Aem)
                    A = Select((FV8)((T & 0x7FFF) == 0u), FV8{}, A);
                A = Select((FV8)((T & 0x8000) != 0u), FV8{} + F.Ta1, A);
                T = Rgb | A;
            }
            Store8(V + i, T);
        }
    }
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

FSpriteTexture GSpriteTex;
// A texel row's palette indices and its colours at a level's columns
// before they are filtered across.
alignas(64) BYTE GIndices[2 * SPAN + SLACK];
alignas(64) DWORD GDecoded[2 * SPAN + SLACK];

void FindRuns(FSpriteLevel& L)
{
    L.Runs = 0;
    for (INT k = 0; k < L.K; k++)
        if (k == 0 || L.Columns[k] != L.Columns[k - 1] + 1)
            L.RunStart[L.Runs++] = k;
    L.RunStart[L.Runs] = L.K;
}

// The columns of level L for a span's pixels of U coordinates Us.
void PrepareColumns(FSpriteLevel& L, const FTexture& T, const INT* Us, INT N, bool Linear)
{
    const FLevel& Lv = *L.Lv;
    L.N = N;
    for (INT j = 0; j < ROW_SLOTS; j++)
        L.RowOf[j] = -1, L.Used[j] = 0;
    L.Clock = 0;
    L.Planar = false;
    auto Column = [&](INT C) { return Wrap(C, T.Wms, Lv.W, Lv.MinU, Lv.MaxU); };
    if (!Linear)
    {
        for (INT i = 0; i < N; i++)
            L.Columns[i] = Column((Us[i] >> L.M) >> 4);
        L.K = N;
        FindRuns(L);
        return;
    }
    bool Chained = true;
    for (INT i = 0; i < N; i++)
    {
        const INT Su = (Us[i] >> L.M) - 8;
        L.Columns[i] = Column(Su >> 4);
        L.Columns[N + i] = Column((Su >> 4) + 1);
        L.Fu[i] = (DWORD)Su & 15;
        L.Wl[i] = (16 - L.Fu[i]) * 0x10001u;
        L.Wr[i] = L.Fu[i] * 0x10001u;
        Chained &= i == 0 || L.Columns[N + i - 1] == L.Columns[i];
    }
    if (Chained)
    {
        L.Columns[N] = L.Columns[2 * N - 1];
        L.K = N + 1, L.Right = 1;
    }
    else
        L.K = 2 * N, L.Right = N;
    FindRuns(L);
    L.Planar = GWide && Chained;
    if (!L.Planar)
        return;
    // Word w of lane l of an unpacked pair of planes holds pixel position
    // 16 l + w (Lo) or 16 l + 8 + w (Hi) of the 64.
    for (INT b = 0; b * 64 < N; b++)
        for (INT h = 0; h < 2; h++)
            for (INT l = 0; l < 4; l++)
                for (INT w = 0; w < 8; w++)
                {
                    const INT t = b * 64 + GLookUpOrder[(size_t)(16 * l + 8 * h + w)];
                    const DWORD Fu = t < N ? L.Fu[t] : 0;
                    L.PlaneWeights[b][h][2 * (8 * l + w)] = (BYTE)(16 - Fu);
                    L.PlaneWeights[b][h][2 * (8 * l + w) + 1] = (BYTE)Fu;
                }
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
// 255 x 16), each 64 pixels in the order that interleaving the planes back
// into colours undoes: position 16 l + 4 q + j holds pixel 16 q + 4 l + j
// (GLookUpOrder). A pixel's left and right texels' channels are paired
// bytewise and weighted by one multiply-add.
constexpr INT PLANE = SPAN + SLACK; // 16-bit sums a plane

// Where the planes of 64 colours take each channel's byte from: position
// p of channel c, the colour of pixel GLookUpOrder[p] (its first 32 from
// the first pair of registers, the rest from the second).
constexpr std::array<std::array<BYTE, 64>, 4> PlaneTables()
{
    std::array<std::array<BYTE, 64>, 4> T{};
    for (INT c = 0; c < 4; c++)
        for (INT p = 0; p < 64; p++)
        {
            const INT t = GLookUpOrder[(size_t)p] & 31;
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

// The four planes of 64 palette indices' colours (the palette's planes in
// Palette, four registers a channel).
XN_GS_WIDE [[gnu::always_inline]] inline void PlanesOfIndices(const BYTE* I, const __m512i (*Palette)[4], __m512i Order,
                                                              __m512i* P)
{
    const __m512i X = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, Order, _mm512_loadu_si512((const void*)I));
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
        Where[GLookUpOrder[(size_t)p]] = (BYTE)p;
    for (INT p = 0; p < 64; p++)
    {
        const INT t = GLookUpOrder[(size_t)p];
        T[(size_t)p] = t == 63 ? (BYTE)(64 + Where[0]) : Where[(size_t)(t + 1)];
    }
    return T;
}
alignas(64) constexpr std::array<BYTE, 64> GNextPixel = NextPixelTable();

// A texel row filtered across into planes H: from its palette indices
// (Indices, the palette's planes in F) or its colours (Colours), each
// pixel's left texel at its entry and its right one at the next (the next
// 64's planes are made before these are filtered).
XN_GS_WIDE void AcrossPlanar(_WORD* H, const FFetch& F, const BYTE* Indices, const DWORD* Colours,
                             const BYTE (*Weights)[2][64], INT N)
{
    __m512i Palette[4][4], Tables[4];
    const __m512i Order = _mm512_load_si512((const void*)GLookUpOrder.data());
    for (INT c = 0; c < 4; c++)
    {
        Tables[c] = _mm512_load_si512((const void*)GPlaneTables[(size_t)c].data());
        for (INT q = 0; q < 4; q++)
            Palette[c][q] = _mm512_load_si512((const void*)(F.Planes[c] + 64 * q));
    }
    const __m512i NextPixel = _mm512_load_si512((const void*)GNextPixel.data());
    __m512i Left[4], Next[4];
    if (Indices)
        PlanesOfIndices(Indices, Palette, Order, Next);
    else
        PlanesOfColours(Colours, Tables, Next);
    for (INT i = 0, b = 0; i < N; i += 64, b++)
    {
        __m512i Right[4];
        for (INT c = 0; c < 4; c++)
            Left[c] = Next[c];
        if (Indices)
            PlanesOfIndices(Indices + i + 64, Palette, Order, Next);
        else
            PlanesOfColours(Colours + i + 64, Tables, Next);
        for (INT c = 0; c < 4; c++)
            Right[c] = _mm512_permutex2var_epi8(Left[c], NextPixel, Next[c]);
        const __m512i Lo = _mm512_load_si512((const void*)Weights[b][0]);
        const __m512i Hi = _mm512_load_si512((const void*)Weights[b][1]);
        for (INT c = 0; c < 4; c++)
        {
            _WORD* Out = H + c * PLANE + i;
            _mm512_store_si512((void*)Out, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(Left[c], Right[c]), Lo));
            _mm512_store_si512((void*)(Out + 32), _mm512_maddubs_epi16(_mm512_unpackhi_epi8(Left[c], Right[c]), Hi));
        }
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
        Lo[c] = (__m512i)((A0 * W0 + B0 * W1) >> 8);
        Hi[c] = (__m512i)((A1 * W0 + B1 * W1) >> 8);
    }
}

// Four planes of bytes interleaved into 64 colours in the pixels' order:
// pixels 16 q on in D[q].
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
// pixel i: pixels i + 16 q on in D[q].
XN_GS_WIDE [[gnu::always_inline]] inline void DownBatch(const _WORD* H0, const _WORD* H1, DWORD Fv, INT i, __m512i* D)
{
    __m512i Lo[4], Hi[4], V[4];
    DownWords(H0, H1, Fv, i, Lo, Hi);
    for (INT c = 0; c < 4; c++)
        V[c] = _mm512_packus_epi16(Lo[c], Hi[c]);
    Interleave(V, D);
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
        {
            IndexRow(S.Fetch, L, R, GIndices);
            AcrossPlanar((_WORD*)Line, S.Fetch, GIndices, nullptr, L.PlaneWeights, L.N);
        }
        else
        {
            DecodeRow(S.Fetch, L, R, GDecoded);
            AcrossPlanar((_WORD*)Line, S.Fetch, nullptr, GDecoded, L.PlaneWeights, L.N);
        }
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
        const DWORD* Row1 = LineOf(S, L, RowAt((Sv >> 4) + 1));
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

alignas(64) DWORD GQuads[4 * SPAN];
alignas(64) DWORD GFu[SPAN], GFv[SPAN];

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
// and the rows' part inside them (from registers where a page has 32 rows
// at most), and of sixteen wrapped columns.
struct FRowTable
{
    __m512i Lo, Hi; // YInPage's first 32 entries
    bool Registers;
};

// A page 64 columns wide (32-bit layouts): a column's part is its page's
// and the part of its place in the page (the layout's first 64 entries, in
// registers).
struct FColumnTable
{
    __m512i Part[4];
    DWORD Page; // units a page
};

XN_GS_WIDE [[gnu::always_inline]] inline __m512i RowsWide(const FGsLayout& L, const FLevel& Lv, const FRowTable& Table,
                                                          __m512i Row, __mmask16 Lanes)
{
    Row = _mm512_and_si512(Row, _mm512_set1_epi32(GS_COORD_MASK));
    const __m512i InPage = _mm512_and_si512(Row, _mm512_set1_epi32((1 << L.PageShiftY) - 1));
    const __m512i Part = Table.Registers
                             ? _mm512_permutex2var_epi32(Table.Lo, InPage, Table.Hi)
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
    const __m512i InPage = _mm512_and_si512(Column, _mm512_set1_epi32(63));
    const __m512i Part =
        _mm512_mask_blend_epi32(_mm512_test_epi32_mask(InPage, _mm512_set1_epi32(32)),
                                _mm512_permutex2var_epi32(Table.Part[0], InPage, Table.Part[1]),
                                _mm512_permutex2var_epi32(Table.Part[2], InPage, Table.Part[3]));
    return _mm512_add_epi32(
        Part, _mm512_mullo_epi32(_mm512_maskz_srli_epi32(0xFFFF, Column, 6), _mm512_set1_epi32((INT)Table.Page)));
}

// Sixteen texels of a 32-bit layout at address parts Row and Column, made
// colours (TEXEL_32 or TEXEL_24).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i TexelsWide(const FFetch& F, const FGsLayout& L, __m512i Row,
                                                            __m512i Column, __mmask16 Lanes)
{
    const __m512i Address = _mm512_and_si512(_mm512_add_epi32(Row, Column), _mm512_set1_epi32((INT)L.UnitMask));
    __m512i T = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), Lanes, Address, (const void*)GsLocalMemory(), 4);
    if (F.Format == TEXEL_24)
    {
        T = _mm512_and_si512(T, _mm512_set1_epi32(0xFFFFFF));
        const __mmask16 Black = F.Aem ? _mm512_cmpeq_epi32_mask(T, _mm512_setzero_si512()) : 0;
        T = _mm512_or_si512(T, _mm512_maskz_mov_epi32((__mmask16)~Black, _mm512_set1_epi32((INT)F.Ta0)));
    }
    return T;
}

// SampleTexels of a 32-bit layout's texels (PSMCT32, PSMCT24 and their
// depth formats), sixteen pixels at a time: each coordinate wrapped, its
// part of the address and the texels gathered, filtered as Bilinear does.
XN_GS_WIDE void SampleWide32(const FFetch& F, const FTexture& T, INT M, bool Linear, const INT* Us, const INT* Vs,
                             INT N, DWORD* Out)
{
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::U16 FH;
    const FLevel& Lv = T.Levels[M];
    const FGsLayout& L = *T.Layout;
    const __m128i Shift = _mm_cvtsi32_si128(M);
    FRowTable Table;
    Table.Registers = L.PageShiftY <= 5;
    if (Table.Registers)
        Table.Lo = _mm512_loadu_si512((const void*)L.YInPage), Table.Hi = _mm512_loadu_si512((const void*)(L.YInPage + 16));
    FColumnTable Columns;
    for (INT q = 0; q < 4; q++)
        Columns.Part[q] = _mm512_loadu_si512((const void*)(L.X + 16 * q));
    Columns.Page = L.X[64] - L.X[0];
    for (INT i = 0; i < N; i += 16)
    {
        const __mmask16 Lanes = N - i >= 16 ? (__mmask16)0xFFFF : (__mmask16)((1u << (N - i)) - 1);
        const __m512i U = _mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Us + i), Shift);
        const __m512i V = _mm512_maskz_sra_epi32(0xFFFF, _mm512_maskz_loadu_epi32(Lanes, Vs + i), Shift);
        if (!Linear)
        {
            _mm512_mask_storeu_epi32(Out + i, Lanes,
                                     TexelsWide(F, L,
                                                RowsWide(L, Lv, Table, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, V, 4), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes),
                                                ColumnsWide(Columns, WrapWide(_mm512_maskz_srai_epi32(0xFFFF, U, 4), T.Wms, Lv.W, Lv.MinU, Lv.MaxU)),
                                                Lanes));
            continue;
        }
        const __m512i Su = _mm512_sub_epi32(U, _mm512_set1_epi32(8)), Sv = _mm512_sub_epi32(V, _mm512_set1_epi32(8));
        const __m512i One = _mm512_set1_epi32(1), U0 = _mm512_maskz_srai_epi32(0xFFFF, Su, 4), V0 = _mm512_maskz_srai_epi32(0xFFFF, Sv, 4);
        const __m512i X0 = ColumnsWide(Columns, WrapWide(U0, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        const __m512i X1 = ColumnsWide(Columns, WrapWide(_mm512_add_epi32(U0, One), T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        const __m512i R0 = RowsWide(L, Lv, Table, WrapWide(V0, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes);
        const __m512i R1 = RowsWide(L, Lv, Table, WrapWide(_mm512_add_epi32(V0, One), T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), Lanes);
        const FT C00 = (FT)TexelsWide(F, L, R0, X0, Lanes), C10 = (FT)TexelsWide(F, L, R0, X1, Lanes);
        const FT C01 = (FT)TexelsWide(F, L, R1, X0, Lanes), C11 = (FT)TexelsWide(F, L, R1, X1, Lanes);
        const FT Fu = (FT)Su & 15, Fv = (FT)Sv & 15;
        // Two channels a lane, 16-bit products and sums (below 2^16).
        const FT P00 = (16 - Fu) * (16 - Fv), P10 = Fu * (16 - Fv), P01 = (16 - Fu) * Fv, P11 = Fu * Fv;
        const FH W00 = (FH)(P00 | P00 << 16), W10 = (FH)(P10 | P10 << 16), W01 = (FH)(P01 | P01 << 16),
                 W11 = (FH)(P11 | P11 << 16);
        const FH Rb = (FH)(C00 & 0xFF00FF) * W00 + (FH)(C10 & 0xFF00FF) * W10 + (FH)(C01 & 0xFF00FF) * W01 +
                      (FH)(C11 & 0xFF00FF) * W11;
        const FH Ga = (FH)((C00 >> 8) & 0xFF00FF) * W00 + (FH)((C10 >> 8) & 0xFF00FF) * W10 +
                      (FH)((C01 >> 8) & 0xFF00FF) * W01 + (FH)((C11 >> 8) & 0xFF00FF) * W11;
        _mm512_mask_storeu_epi32(Out + i, Lanes, (__m512i)((((FT)Rb >> 8) & 0xFF00FF) | ((FT)Ga & 0xFF00FF00)));
    }
}

// A span's texels of level M at coordinates Us, Vs.
void SampleTexels(const FFetch& F, const FTexture& T, INT M, bool Linear, const INT* Us, const INT* Vs, INT N,
                  DWORD* Out)
{
    // (Spans of a few pixels gain nothing from sixteen lanes.)
    if (GWide && N >= 8 && T.Layout->Bits == 32 && T.Layout->PageShiftX == 6 &&
        (F.Format == TEXEL_32 || F.Format == TEXEL_24))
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

/*-----------------------------------------------------------------------------
	The frame's value: blending, dithering, COLCLAMP, FBA, the format and
	FBMSK.
-----------------------------------------------------------------------------*/

struct FFrameSetup
{
    bool Frame16, Blend, Pabe, ColClamp, Dither;
    INT Mode; // ALPHA's A, B, C and D as the register holds them
    bool Plain;    // a 32-bit frame that keeps the colour as it is (alpha written)
    DWORD CdKeep, CdSet; // a 32-bit frame's colour: Stored & CdKeep | CdSet
    // Blend selectors as masks: A = Cs & A0 | Cd & A1, and so on.
    DWORD A0, A1, B0, B1, D0, D1, C0, C1, C2;
    DWORD Fix;
    DWORD FbaBit;                // FBA's 0x80 of the alpha, or 0
    DWORD Mask, MaskNoAlpha;     // kept bits of a 32-bit frame
    DWORD Mask16, Mask16NoAlpha; // of a 16-bit one
    INT Dimx[4][4];
};

void PrepareFrame(const FState& S, bool Blend, FFrameSetup& F)
{
    const bool Ct24 = S.Fpsm == SCE_GS_PSMCT24;
    F.Frame16 = S.FLayout->Bits == 16;
    F.Blend = Blend;
    F.Pabe = S.Pabe;
    F.ColClamp = S.ColClamp;
    F.Dither = S.Dither;
    F.CdKeep = Ct24 ? 0xFFFFFF : ~0u;
    F.CdSet = Ct24 ? 0x80000000u : 0;
    auto Sel = [](INT V, INT Which) { return V == Which ? ~0u : 0u; };
    F.A0 = Sel(S.BlendA, 0), F.A1 = Sel(S.BlendA, 1);
    F.B0 = Sel(S.BlendB, 0), F.B1 = Sel(S.BlendB, 1);
    F.D0 = Sel(S.BlendD, 0), F.D1 = Sel(S.BlendD, 1);
    F.C0 = Sel(S.BlendC, 0), F.C1 = Sel(S.BlendC, 1), F.C2 = S.BlendC >= 2 ? ~0u : 0u;
    F.Fix = (DWORD)S.Fix;
    F.Mode = S.BlendA | S.BlendB << 2 | S.BlendC << 4 | S.BlendD << 6;
    F.FbaBit = S.Fba ? 0x80 : 0;
    auto To16 = [](DWORD M) {
        return ((M >> 3) & 0x1F) | ((M >> 11) & 0x1F) << 5 | ((M >> 19) & 0x1F) << 10 | ((M >> 31) & 1) << 15;
    };
    F.Mask = S.FbMask | (Ct24 ? 0xFF000000u : 0);
    F.MaskNoAlpha = S.FbMask | 0xFF000000u;
    F.Mask16 = To16(S.FbMask);
    F.Mask16NoAlpha = To16(S.FbMask | 0xFF000000u);
    std::memcpy(F.Dimx, S.Dimx, sizeof(F.Dimx));
    F.Plain = !F.Frame16 && !Ct24 && !Blend && !F.Dither && !F.FbaBit && !S.FbMask;
}

// Blending as FrameOf takes it: none, any (the selectors from the set-up),
// or one ALPHA's A, B, C and D known to the compiler.
enum
{
    BLEND_NONE = -1,
    BLEND_ANY = 0x100,
};

template <INT Which, typename FT>
[[gnu::always_inline]] inline FT Pick(FT Cs, FT Cd)
{
    if constexpr (Which == 0)
        return Cs;
    else if constexpr (Which == 1)
        return Cd;
    else
        return FT{};
}

// The frame's new value for colour C over Stored, Dither added to each
// channel (with Dithered), the alpha written where WriteAlpha is set (lanes
// or words alike: masks of all ones or booleans); without Masked, no bit of
// the frame is kept.
template <bool Frame16, INT Blend, bool Masked, bool Dithered, typename FT, typename FI, typename FMask>
[[gnu::always_inline]] inline FT FrameOf(const FFrameSetup& F, FT C, FT Stored, FI Dither, FMask WriteAlpha)
{
    if constexpr (Frame16 && Blend == BLEND_NONE && sizeof(FT) != 4)
    {
        // Unblended into 16 bits, lanes at a time: red and blue, green and
        // alpha, each pair dithered and clamped as 16-bit lanes.
        FT Rb = C & 0x00FF00FF, Ga = (C >> 8) & 0x00FF00FF;
        if constexpr (Dithered)
        {
            typedef typename FLanesOf<FT>::S16 FS16;
            const FS16 D = (FS16)(((FT)Dither & 0xFFFF) | (FT)Dither << 16);
            FS16 Rb16 = (FS16)Rb + D, Ga16 = (FS16)Ga + D;
            if (F.ColClamp)
            {
                auto Clamp = [](FS16 V) XN_INLINE {
                    V &= ~(V < 0);
                    const FS16 Over = V > 255;
                    return (V & ~Over) | (255 & Over);
                };
                Rb16 = Clamp(Rb16), Ga16 = Clamp(Ga16);
            }
            else
                Rb16 &= 0xFF, Ga16 &= 0xFF;
            Rb = (FT)Rb16, Ga = (FT)Ga16;
        }
        const FT V = ((Rb >> 3) & 0x1F) | ((Ga << 2) & 0x3E0) | ((Rb >> 9) & 0x7C00) | (((C >> 24) | F.FbaBit) >> 7) << 15;
        if constexpr (!Masked)
            return V;
        const FT M = Select(WriteAlpha, FT{} + F.Mask16, FT{} + F.Mask16NoAlpha);
        return (Stored & M) | (V & ~M);
    }
    const FT As = C >> 24;
    FI Out0, Out1, Out2;
    if constexpr (Blend != BLEND_NONE)
    {
        FT Cd;
        if constexpr (Frame16)
            Cd = (Stored & 0x1F) << 3 | ((Stored >> 5) & 0x1F) << 11 | ((Stored >> 10) & 0x1F) << 19 |
                 (Stored & 0x8000) << 16;
        else
            Cd = (Stored & F.CdKeep) | F.CdSet;
        FI Cv;
        if constexpr (Blend == BLEND_ANY)
            Cv = (FI)((As & F.C0) | ((Cd >> 24) & F.C1) | (F.Fix & F.C2));
        else if constexpr (((Blend >> 4) & 3) == 0)
            Cv = (FI)As;
        else if constexpr (((Blend >> 4) & 3) == 1)
            Cv = (FI)(Cd >> 24);
        else
            Cv = (FI)(FT{} + F.Fix);
        FT On;
        if constexpr (sizeof(FT) == 4)
            On = (F.Pabe && As < 0x80) ? 0 : ~0u;
        else
            On = F.Pabe ? (FT)(As >= 0x80u) : ~FT{};
        auto Mix = [&](INT Shift) XN_INLINE {
            const FT Cs = (C >> Shift) & 0xFF, D = (Cd >> Shift) & 0xFF;
            FI A, B, Dv;
            if constexpr (Blend == BLEND_ANY)
            {
                A = (FI)((Cs & F.A0) | (D & F.A1)), B = (FI)((Cs & F.B0) | (D & F.B1));
                Dv = (FI)((Cs & F.D0) | (D & F.D1));
            }
            else
                A = (FI)Pick<Blend & 3>(Cs, D), B = (FI)Pick<(Blend >> 2) & 3>(Cs, D),
                Dv = (FI)Pick<(Blend >> 6) & 3>(Cs, D);
            return (FI)(((FT)((((A - B) * Cv) >> 7) + Dv) & On) | (Cs & ~On));
        };
        Out0 = Mix(0), Out1 = Mix(8), Out2 = Mix(16);
    }
    else
        Out0 = (FI)(C & 0xFF), Out1 = (FI)((C >> 8) & 0xFF), Out2 = (FI)((C >> 16) & 0xFF);
    // Channels of 0..255 neither blended nor dithered need no clamp.
    auto Clamp = [&](FI V) XN_INLINE -> FT {
        if constexpr (Dithered)
            V += Dither;
        if constexpr (!Dithered && Blend == BLEND_NONE)
            return (FT)V;
        else if constexpr (sizeof(FT) == 4)
            return (FT)(F.ColClamp ? (V < 0 ? 0 : V > 255 ? 255 : V) : (V & 0xFF));
        else
            return F.ColClamp ? Clamp255(V) : (FT)(V & 0xFF);
    };
    const FT O0 = Clamp(Out0), O1 = Clamp(Out1), O2 = Clamp(Out2);
    const FT A = As | F.FbaBit;
    FT M, V;
    if constexpr (Frame16)
    {
        V = (O0 >> 3) | (O1 >> 3) << 5 | (O2 >> 3) << 10 | (A >> 7) << 15;
        if constexpr (!Masked)
            return V;
        if constexpr (sizeof(FT) == 4)
            M = WriteAlpha ? F.Mask16 : F.Mask16NoAlpha;
        else
            M = Select(WriteAlpha, FT{} + F.Mask16, FT{} + F.Mask16NoAlpha);
    }
    else
    {
        V = O0 | O1 << 8 | O2 << 16 | A << 24;
        if constexpr (!Masked)
            return V;
        if constexpr (sizeof(FT) == 4)
            M = WriteAlpha ? F.Mask : F.MaskNoAlpha;
        else
            M = Select(WriteAlpha, FT{} + F.Mask, FT{} + F.MaskNoAlpha);
    }
    return (Stored & M) | (V & ~M);
}

// The same; a plain 32-bit frame (Masked covers FBA there) takes the
// colour as it is.
template <bool Frame16, INT Blend, bool Masked, bool Dithered, typename FT, typename FI, typename FMask>
[[gnu::always_inline]] inline FT FrameValue(const FFrameSetup& F, FT C, FT Stored, FI Dither, FMask WriteAlpha)
{
    if constexpr (Blend == BLEND_NONE && !Dithered && !Frame16 && !Masked)
        return C;
    else
        return FrameOf<Frame16, Blend, Masked, Dithered>(F, C, Stored, Dither, WriteAlpha);
}

// A span's frame values: colours Cs over Stored, with each pixel's dither,
// the alpha written where Alphas is all ones.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_KERNEL void FrameSpan(const FFrameSetup& F, DWORD* Out, const DWORD* Cs, const DWORD* Stored, const INT* Dithers,
                            const DWORD* Alphas, INT N)
{
    INT i = 0;
    for (; i + 8 <= N; i += 8)
        Store8(Out + i, FrameValue<Frame16, Blend, Masked, Dithered>(F, Load8(Cs + i), Load8(Stored + i),
                                                                  (FV8I)Load8(Dithers + i), Load8(Alphas + i)));
    for (; i < N; i++)
        Out[i] = FrameValue<Frame16, Blend, Masked, Dithered>(F, Cs[i], Stored[i], Dithers[i], (bool)Alphas[i]);
}

// Calls Fn.operator()<Frame16, Blend, Masked, Dithered>() for the set-up's
// frame: the blends the render device's effects use compiled apart, and
// any other.
template <bool Frame16, bool Masked, bool Dithered, typename FFn>
void ForBlend(const FFrameSetup& F, const FFn& Fn)
{
    if (!F.Blend)
    {
        Fn.template operator()<Frame16, BLEND_NONE, Masked, Dithered>();
        return;
    }
    switch (F.Mode)
    {
    case 0x44: Fn.template operator()<Frame16, 0x44, Masked, Dithered>(); break;
    case 0x48: Fn.template operator()<Frame16, 0x48, Masked, Dithered>(); break;
    case 0x68: Fn.template operator()<Frame16, 0x68, Masked, Dithered>(); break;
    case 0x89: Fn.template operator()<Frame16, 0x89, Masked, Dithered>(); break;
    default: Fn.template operator()<Frame16, BLEND_ANY, Masked, Dithered>(); break;
    }
}

// The same, Masked saying whether any bit of the frame is kept (for a
// 32-bit frame, also whether FBA sets the alpha's top bit; dithering comes
// with 16-bit frames only).
template <typename FFn>
void ForFrame(const FFrameSetup& F, bool Masked, const FFn& Fn)
{
    Masked |= !F.Frame16 && F.FbaBit;
    switch ((F.Frame16 ? 4 : 0) + (Masked ? 2 : 0) + (F.Dither ? 1 : 0))
    {
    case 0: ForBlend<false, false, false>(F, Fn); break;
    case 2: ForBlend<false, true, false>(F, Fn); break;
    case 4: ForBlend<true, false, false>(F, Fn); break;
    case 5: ForBlend<true, false, true>(F, Fn); break;
    case 6: ForBlend<true, true, false>(F, Fn); break;
    default: ForBlend<true, true, true>(F, Fn); break;
    }
}

// Masks that write every pixel's alpha, and none.
constexpr std::array<DWORD, SPAN> AllAlpha()
{
    std::array<DWORD, SPAN> A{};
    for (DWORD& B : A)
        B = ~0u;
    return A;
}
alignas(64) constexpr std::array<DWORD, SPAN> GAllAlpha = AllAlpha();
alignas(64) constexpr std::array<DWORD, SPAN> GNoAlpha{};
alignas(64) DWORD GAlphas[SPAN];
alignas(64) DWORD GOneColour[SPAN];
// Each row's dither by x, four rows of DIMX, and the matrix they are of;
// a row of zeros.
alignas(64) INT GDitherRows[4][SPAN + 4 + SLACK];
INT GDitherMatrix[4][4];
bool GDitherReady;
alignas(64) constexpr std::array<INT, SPAN + SLACK> GNoDither{};

// The rows of the set-up's dither matrix.
void PrepareDither(const FFrameSetup& F)
{
    if (GDitherReady && !std::memcmp(GDitherMatrix, F.Dimx, sizeof(GDitherMatrix)))
        return;
    std::memcpy(GDitherMatrix, F.Dimx, sizeof(GDitherMatrix));
    for (INT y = 0; y < 4; y++)
        for (INT x = 0; x < SPAN + 4 + SLACK; x++)
            GDitherRows[y][x] = F.Dimx[y][x & 3];
    GDitherReady = true;
}

struct FFrameCall
{
    const FFrameSetup& F;
    DWORD* Out;
    const DWORD *Cs, *Stored;
    const INT* Dithers;
    const DWORD* Alphas;
    INT N;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        FrameSpan<Frame16, Blend, Masked, Dithered>(F, Out, Cs, Stored, Dithers, Alphas, N);
    }
};

// The frame's values of N pixels from (X0, Y): colours Cs, or the one
// colour C when Cs is null. Without flags, WriteAlpha says for every pixel
// whether its alpha is written.
void FrameValues(const FFrameSetup& F, DWORD* Out, const DWORD* Cs, DWORD C, const DWORD* Stored, INT Y, INT X0,
                 const BYTE* Flags, bool WriteAlpha, INT N)
{
    const DWORD* Alphas = WriteAlpha ? GAllAlpha.data() : GNoAlpha.data();
    if (Flags)
    {
        for (INT i = 0; i < N; i++)
            GAlphas[i] = (Flags[i] & PIXEL_ALPHA) ? ~0u : 0;
        Alphas = GAlphas;
    }
    if (!Cs)
    {
        std::fill(GOneColour, GOneColour + N, C);
        Cs = GOneColour;
    }
    const INT* Dithers = GNoDither.data();
    if (F.Dither)
    {
        PrepareDither(F);
        Dithers = GDitherRows[Y & 3] + (X0 & 3);
    }
    ForFrame(F, (F.Frame16 ? F.Mask16 : F.Mask) || Alphas != GAllAlpha.data(),
             FFrameCall{F, Out, Cs, Stored, Dithers, Alphas, N});
}

// The span's buffers.
alignas(64) DWORD GColour[SPAN + SLACK];
alignas(64) DWORD GColour1[SPAN + SLACK];
alignas(64) DWORD GTexels[SPAN + SLACK];
alignas(64) DWORD GTexels1[SPAN + SLACK];
alignas(64) DWORD GScratch[SPAN + SLACK];
alignas(64) DWORD GStored[SPAN + SLACK];
alignas(64) DWORD GOut[SPAN + SLACK];
alignas(64) DWORD GDepth[SPAN + SLACK];
alignas(64) BYTE GFlags[SPAN];

/*-----------------------------------------------------------------------------
	Row pairs: rows y and y + 1 (y even) of a 32- or 16-bit frame share the
	64 bytes of each 8 columns (16 of a 16-bit frame), their pixel pairs
	alternating. Without tests per pixel, two rows of colours go into the
	frame a group of 64 bytes at a time.
-----------------------------------------------------------------------------*/

// The column whose pixel (a 16-bit frame's word column: pixels j and
// j + 8) is the group's word M; its row is (M >> 1) & 1.
constexpr INT PairedColumn(INT M)
{
    return (M >> 2) * 2 + (M & 1);
}

template <INT L, INT First, INT... K>
constexpr typename FLanes<L>::U PairMask(std::integer_sequence<INT, K...>)
{
    return typename FLanes<L>::U{(DWORD)((((First + K) >> 1) & 1) * L + PairedColumn(First + K))...};
}

// PairMask<16, 0> as a table, for the sixteen-lane bodies (clang takes a
// vector from a function of another target as of another convention).
constexpr std::array<DWORD, 16> PairOrder()
{
    std::array<DWORD, 16> T{};
    for (INT k = 0; k < 16; k++)
        T[(size_t)k] = (DWORD)(((k >> 1) & 1) * 16 + PairedColumn(k));
    return T;
}
alignas(64) constexpr std::array<DWORD, 16> GPairOrder = PairOrder();

// Words First to First + L - 1 of a group from its two rows' values.
template <INT L, INT First>
[[gnu::always_inline]] inline typename FLanes<L>::U Paired(const DWORD* Row0, const DWORD* Row1)
{
#if defined(__clang__)
    DWORD V[L];
    for (INT k = 0; k < L; k++)
        V[k] = (((First + k) >> 1) & 1 ? Row1 : Row0)[PairedColumn(First + k)];
    return LoadL<L>(V);
#else
    return __builtin_shuffle(LoadL<L>(Row0), LoadL<L>(Row1), PairMask<L, First>(std::make_integer_sequence<INT, L>{}));
#endif
}

struct FPairSpan
{
    const FGsLayout* FL;
    DWORD FrameRow; // the even row's
    DWORD NextRow;  // the next pair's, whose groups are fetched ahead
    INT X0, N;
    const DWORD *Cs0, *Cs1; // the rows' colours (with slack)
    const INT *Dithers0, *Dithers1;
    bool ReadFrame, WriteAlpha;
};

// Column i of both rows, pixel by pixel.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
[[gnu::always_inline]] inline void PairOne(const FFrameSetup& F, const FPairSpan& P, INT i)
{
    const FGsLayout& FL = *P.FL;
    const DWORD RowUnits = Frame16 ? 4 : 2; // the odd row's offset, in the frame's units
    for (INT r = 0; r < 2; r++)
    {
        const DWORD A = (P.FrameRow + RowUnits * (DWORD)r + FL.X[P.X0 + i]) & FL.UnitMask;
        const DWORD C = (r ? P.Cs1 : P.Cs0)[i];
        const INT D = Dithered ? (r ? P.Dithers1 : P.Dithers0)[i] : 0;
        if constexpr (Frame16)
        {
            const DWORD Stored = P.ReadFrame ? *Unit16(A) : 0;
            *Unit16(A) = (_WORD)FrameValue<true, Blend, Masked, Dithered>(F, C, Stored, D, P.WriteAlpha);
        }
        else
        {
            const DWORD Stored = P.ReadFrame ? *Unit32(A) : 0;
            *Unit32(A) = FrameValue<false, Blend, Masked, Dithered>(F, C, Stored, D, P.WriteAlpha);
        }
    }
}

template <INT L, bool Frame16, INT Blend, bool Masked, bool Dithered>
[[gnu::always_inline]] inline void PairBody(const FFrameSetup& F, const FPairSpan& P)
{
    typedef typename FLanes<L>::U FT;
    typedef typename FLanes<L>::I FI;
    const FGsLayout& FL = *P.FL;
    const FT Alpha = P.WriteAlpha ? ~FT{} : FT{};
    auto One = [&](INT i) { PairOne<Frame16, Blend, Masked, Dithered>(F, P, i); };
    constexpr INT Group = Frame16 ? 16 : 8;
    // Locals: the stores below could be to anything the span refers to.
    const INT N = P.N;
    const DWORD *Cs0 = P.Cs0, *Cs1 = P.Cs1, *X = FL.X + P.X0;
    const DWORD *Dithers0 = (const DWORD*)P.Dithers0, *Dithers1 = (const DWORD*)P.Dithers1;
    const DWORD Row = P.FrameRow, Next = P.NextRow, UnitMask = FL.UnitMask;
    const bool ReadFrame = P.ReadFrame;
    BYTE* const Memory = GsLocalMemory();
    INT i = 0;
    for (; i < N && ((P.X0 + i) & (Group - 1)); i++)
        One(i);
    for (; i + Group <= N; i += Group)
    {
        BYTE* M = Memory + (size_t)((Row + X[i]) & UnitMask) * (Frame16 ? 2 : 4);
        __builtin_prefetch(Memory + (size_t)((Next + X[i]) & UnitMask) * (Frame16 ? 2 : 4), 1);
        auto Dithers = [&]<INT First>(INT At) XN_INLINE {
            if constexpr (Dithered)
                return (FI)Paired<L, First>(Dithers0 + At, Dithers1 + At);
            else
                return FI{};
        };
        auto Part = [&]<INT First>() XN_INLINE {
            const FT Stored = ReadFrame ? LoadL<L>(M + First * 4) : FT{};
            FT V;
            if constexpr (Frame16)
            {
                const FT Lo = FrameValue<true, Blend, Masked, Dithered>(F, Paired<L, First>(Cs0 + i, Cs1 + i), Stored & 0xFFFF,
                                                                        Dithers.template operator()<First>(i), Alpha);
                const FT Hi = FrameValue<true, Blend, Masked, Dithered>(
                    F, Paired<L, First>(Cs0 + i + 8, Cs1 + i + 8), Stored >> 16, Dithers.template operator()<First>(i + 8),
                    Alpha);
                V = (Lo & 0xFFFF) | Hi << 16;
            }
            else
                V = FrameValue<false, Blend, Masked, Dithered>(F, Paired<L, First>(Cs0 + i, Cs1 + i), Stored,
                                                               Dithers.template operator()<First>(i), Alpha);
            StoreL(M + First * 4, V);
        };
        Part.template operator()<0>();
        if constexpr (L == 8)
            Part.template operator()<8>();
    }
    for (; i < N; i++)
        One(i);
}

template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_KERNEL void PairSpan(const FFrameSetup& F, const FPairSpan& P)
{
    PairBody<8, Frame16, Blend, Masked, Dithered>(F, P);
}

// One of A, B or D (Which) of the blend from source and frame channels
// (ANY: by the set-up's masks M0 and M1), sixteen lanes. Lambdas take no
// target: the sixteen-lane helpers are functions.
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i PickWide(INT Which, DWORD M0, DWORD M1, __m512i Cs, __m512i Cd)
{
    if constexpr (Blend == BLEND_ANY)
        return _mm512_or_si512(_mm512_and_si512(Cs, _mm512_set1_epi32((INT)M0)),
                               _mm512_and_si512(Cd, _mm512_set1_epi32((INT)M1)));
    else
        return Which == 0 ? Cs : Which == 1 ? Cd : _mm512_setzero_si512();
}

// A channel pair of the blend in 16-bit lanes: (A - B) C / 128 + D, the
// product the high half of (A - B) 128 x C 4 (Cv4); not where PABE finds
// the alpha below 0x80; wrapped to 8 bits without COLCLAMP (the pack that
// follows saturates).
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i MixWide(const FFrameSetup& F, __m512i C, __m512i Cs, __m512i Cd,
                                                         __m512i Cv4)
{
    const __m512i A = PickWide<Blend>(Blend & 3, F.A0, F.A1, Cs, Cd);
    const __m512i B = PickWide<Blend>((Blend >> 2) & 3, F.B0, F.B1, Cs, Cd);
    const __m512i D = PickWide<Blend>((Blend >> 6) & 3, F.D0, F.D1, Cs, Cd);
    typedef FLanes<16>::S16 FS16;
    __m512i Out = (__m512i)((FS16)_mm512_mulhi_epi16((__m512i)(((FS16)A - (FS16)B) << 7), Cv4) + (FS16)D);
    if (F.Pabe)
        Out = _mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(C, _mm512_set1_epi32((INT)0x80000000u)), Cs, Out);
    return F.ColClamp ? Out : (__m512i)((FLanes<16>::U)Out & 0x00FF00FF);
}

// Sixteen blended values of a 32-bit frame: each channel pair (red and
// blue, green and alpha) in 16-bit lanes, packed back to bytes.
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendWide(const FFrameSetup& F, __m512i C, __m512i Stored,
                                                           __m512i Kept)
{
    typedef FLanes<16>::U FT;
    const FT Cd = ((FT)Stored & F.CdKeep) | F.CdSet;
    const __m512i SRb = (__m512i)((FT)C & 0x00FF00FF), SGa = (__m512i)(((FT)C >> 8) & 0x00FF00FF);
    const __m512i DRb = (__m512i)(Cd & 0x00FF00FF), DGa = (__m512i)((Cd >> 8) & 0x00FF00FF);
    // A pixel's alpha in both halves of its word.
    const __m512i Spread = _mm512_set4_epi32((INT)0x800F800Fu, (INT)0x800B800Bu, (INT)0x80078007u, (INT)0x80038003u);
    const __m512i Fix = _mm512_set1_epi32((INT)(F.Fix * 0x10001u));
    __m512i Cv;
    if constexpr (Blend == BLEND_ANY)
        Cv = _mm512_or_si512(
            _mm512_or_si512(_mm512_and_si512(_mm512_shuffle_epi8(C, Spread), _mm512_set1_epi32((INT)F.C0)),
                            _mm512_and_si512(_mm512_shuffle_epi8((__m512i)Cd, Spread), _mm512_set1_epi32((INT)F.C1))),
            _mm512_and_si512(Fix, _mm512_set1_epi32((INT)F.C2)));
    else if constexpr (((Blend >> 4) & 3) == 0)
        Cv = _mm512_shuffle_epi8(C, Spread);
    else if constexpr (((Blend >> 4) & 3) == 1)
        Cv = _mm512_shuffle_epi8((__m512i)Cd, Spread);
    else
        Cv = Fix;
    Cv = (__m512i)((FLanes<16>::U16)Cv << 2);
    // The pack gives red, blue, green and alpha of four pixels a 128-bit
    // lane: the shuffle interleaves them.
    const __m512i Interleave = _mm512_set4_epi32(0x0F070E06, 0x0D050C04, 0x0B030A02, 0x09010800);
    __m512i V = _mm512_shuffle_epi8(
        _mm512_packus_epi16(MixWide<Blend>(F, C, SRb, DRb, Cv), MixWide<Blend>(F, C, SGa, DGa, Cv)), Interleave);
    // The alpha is the colour's, with FBA's bit.
    V = _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00FFFFFF), V, C, 0xCA);
    V = (__m512i)((FT)V | F.FbaBit << 24);
    if constexpr (Masked)
        V = _mm512_ternarylogic_epi32(Kept, Stored, V, 0xCA);
    return V;
}

template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void PairSpanWide(const FFrameSetup& F, const FPairSpan& P)
{
    if constexpr (Frame16 || Blend == BLEND_NONE)
    {
#if defined(__clang__)
        // clang takes the generic helpers' sixteen-lane vectors as of
        // another convention than this body's: the eight-lane body instead.
        PairSpan<Frame16, Blend, Masked, Dithered>(F, P);
#else
        PairBody<16, Frame16, Blend, Masked, Dithered>(F, P);
#endif
    }
    else
    {
        const FGsLayout& FL = *P.FL;
        const __m512i Kept = _mm512_set1_epi32((INT)(P.WriteAlpha ? F.Mask : F.MaskNoAlpha));
        const __m512i Order = _mm512_load_si512((const void*)GPairOrder.data());
        const INT N = P.N;
        const DWORD *Cs0 = P.Cs0, *Cs1 = P.Cs1, *X = FL.X + P.X0;
        const DWORD Row = P.FrameRow, Next = P.NextRow, UnitMask = FL.UnitMask;
        BYTE* const Memory = GsLocalMemory();
        INT i = 0;
        for (; i < N && ((P.X0 + i) & 7); i++)
            PairOne<false, Blend, Masked, false>(F, P, i);
        for (; i + 8 <= N; i += 8)
        {
            BYTE* M = Memory + (size_t)((Row + X[i]) & UnitMask) * 4;
            __builtin_prefetch(Memory + (size_t)((Next + X[i]) & UnitMask) * 4, 1);
            const __m512i C = _mm512_permutex2var_epi32(_mm512_loadu_si512((const void*)(Cs0 + i)), Order,
                                                        _mm512_loadu_si512((const void*)(Cs1 + i)));
            _mm512_storeu_si512((void*)M, BlendWide<Blend, Masked>(F, C, _mm512_loadu_si512((const void*)M), Kept));
        }
        for (; i < N; i++)
            PairOne<false, Blend, Masked, false>(F, P, i);
    }
}

struct FPairCall
{
    const FFrameSetup& F;
    const FPairSpan& P;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if (GWide)
            PairSpanWide<Frame16, Blend, Masked, Dithered>(F, P);
        else
            PairSpan<Frame16, Blend, Masked, Dithered>(F, P);
    }
};

// Rows Y and Y + 1 (Y even) of N pixels from X0, from their colours.
void PairRows(const FState& S, const FFrameSetup& F, bool ReadFrame, bool WriteAlpha, INT Y, INT X0, INT N,
              const DWORD* Cs0, const DWORD* Cs1)
{
    const INT *Dithers0 = GNoDither.data(), *Dithers1 = GNoDither.data();
    if (F.Dither)
    {
        PrepareDither(F);
        Dithers0 = GDitherRows[Y & 3] + (X0 & 3);
        Dithers1 = GDitherRows[(Y + 1) & 3] + (X0 & 3);
    }
    const FPairSpan P{S.FLayout, GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y),
                      GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y + 2), X0, N, Cs0, Cs1, Dithers0, Dithers1, ReadFrame,
                      WriteAlpha};
    ForFrame(F, (F.Frame16 ? F.Mask16 : F.Mask) || !WriteAlpha, FPairCall{F, P});
}

// Rows Y and Y + 1 (Y even, X0 a multiple of 8) of a bilinear sprite whose
// texels reach a 32-bit frame as they are, from their planar rows (H0 and
// H1 for row Y, H2 and H3 for Y + 1): each 64 pixels filtered down and put
// straight into the frame's groups; what is left of the span goes the
// usual way.
struct FPlanarPair
{
    const FPairSpan& P;
    const _WORD *H0, *H1, *H2, *H3;
    DWORD Fv0, Fv1;
};

// Where the frame's colours of a row pair's 64 columns (eight groups) go
// into planes: the bytes of row R's channel c for positions 16 l + 4 q + j
// (the planes' order) come from groups 2 q and 2 q + 1 by this table (byte
// 16 l + 4 c + j of the permute of the pair), then a 4 x 4 transpose of
// words within each 128-bit lane puts them in place.
constexpr std::array<std::array<BYTE, 64>, 2> FramePlaneTables()
{
    std::array<std::array<BYTE, 64>, 2> T{};
    for (INT r = 0; r < 2; r++)
        for (INT l = 0; l < 4; l++)
            for (INT c = 0; c < 4; c++)
                for (INT j = 0; j < 4; j++)
                {
                    const INT k = 4 * (l & 1) + j, m = (k >> 1) << 2 | r << 1 | (k & 1);
                    T[(size_t)r][(size_t)(16 * l + 4 * c + j)] = (BYTE)((l >> 1 ? 64 : 0) + 4 * m + c);
                }
    return T;
}
alignas(64) constexpr std::array<std::array<BYTE, 64>, 2> GFramePlaneTables = FramePlaneTables();

// The planes (bytes, the planes' order) of a row pair's 64 columns from
// their eight groups G: row r's channel c in P[r][c].
XN_GS_WIDE [[gnu::always_inline]] inline void FramePlanes(const __m512i* G, __m512i (*P)[4])
{
    for (INT r = 0; r < 2; r++)
    {
        const __m512i Table = _mm512_load_si512((const void*)GFramePlaneTables[(size_t)r].data());
        __m512i A[4];
        for (INT q = 0; q < 4; q++)
            A[q] = _mm512_permutex2var_epi8(G[2 * q], Table, G[2 * q + 1]);
        const __m512i T0 = _mm512_maskz_unpacklo_epi32(~(__mmask16)0, A[0], A[1]), T1 = _mm512_maskz_unpackhi_epi32(~(__mmask16)0, A[0], A[1]);
        const __m512i T2 = _mm512_maskz_unpacklo_epi32(~(__mmask16)0, A[2], A[3]), T3 = _mm512_maskz_unpackhi_epi32(~(__mmask16)0, A[2], A[3]);
        P[r][0] = _mm512_maskz_unpacklo_epi64(~(__mmask8)0, T0, T2);
        P[r][1] = _mm512_maskz_unpackhi_epi64(~(__mmask8)0, T0, T2);
        P[r][2] = _mm512_maskz_unpacklo_epi64(~(__mmask8)0, T1, T3);
        P[r][3] = _mm512_maskz_unpackhi_epi64(~(__mmask8)0, T1, T3);
    }
}

// One of A, B or D (Which) of the blend from source and frame channel
// values in 16-bit lanes (ANY: by the set-up's masks M0 and M1).
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i PickWords(INT Which, DWORD M0, DWORD M1, __m512i Cs, __m512i Cd)
{
    return PickWide<Blend>(Which, M0, M1, Cs, Cd);
}

// A channel's blend in 16-bit lanes: (A - B) C / 128 + D (Cv4 = 4 C), the
// source where Keep (PABE) is set, wrapped to 8 bits without COLCLAMP (the
// pack that follows saturates).
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendWords(const FFrameSetup& F, __m512i Cs, __m512i Cd, __m512i Cv4,
                                                            __mmask32 Keep)
{
    typedef FLanes<16>::S16 FS16;
    const __m512i A = PickWords<Blend>(Blend & 3, F.A0, F.A1, Cs, Cd);
    const __m512i B = PickWords<Blend>((Blend >> 2) & 3, F.B0, F.B1, Cs, Cd);
    const __m512i D = PickWords<Blend>((Blend >> 6) & 3, F.D0, F.D1, Cs, Cd);
    __m512i Out = (__m512i)((FS16)_mm512_mulhi_epi16((__m512i)(((FS16)A - (FS16)B) << 7), Cv4) + (FS16)D);
    if (F.Pabe)
        Out = _mm512_mask_blend_epi16(Keep, Out, Cs);
    return F.ColClamp ? Out : (__m512i)((FLanes<16>::U)Out & 0x00FF00FF);
}

// A row's 64 blended colours from its filtered channels (Lo and Hi) and
// the frame's planes Cd: pixels 16 q on in D[q].
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline void BlendRow(const FFrameSetup& F, const __m512i* Lo, const __m512i* Hi,
                                                       const __m512i* Cd, __m512i* D)
{
    const __m512i Zero = _mm512_setzero_si512(), Fix = _mm512_set1_epi16((short)(F.Fix << 2));
    __m512i V[4];
    for (INT h = 0; h < 2; h++)
    {
        const __m512i* S = h ? Hi : Lo;
        __m512i Dw[4];
        for (INT c = 0; c < 4; c++)
            Dw[c] = h ? _mm512_unpackhi_epi8(Cd[c], Zero) : _mm512_unpacklo_epi8(Cd[c], Zero);
        const __m512i As4 = _mm512_slli_epi16(S[3], 2), Ad4 = _mm512_slli_epi16(Dw[3], 2);
        __m512i Cv4;
        if constexpr (Blend == BLEND_ANY)
            Cv4 = _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(As4, _mm512_set1_epi32((INT)F.C0)),
                                                  _mm512_and_si512(Ad4, _mm512_set1_epi32((INT)F.C1))),
                                  _mm512_and_si512(Fix, _mm512_set1_epi32((INT)F.C2)));
        else if constexpr (((Blend >> 4) & 3) == 0)
            Cv4 = As4;
        else if constexpr (((Blend >> 4) & 3) == 1)
            Cv4 = Ad4;
        else
            Cv4 = Fix;
        const __mmask32 Keep = _mm512_cmplt_epu16_mask(S[3], _mm512_set1_epi16(0x80));
        for (INT c = 0; c < 3; c++)
        {
            const __m512i W = BlendWords<Blend>(F, S[c], Dw[c], Cv4, Keep);
            if (h)
                V[c] = _mm512_packus_epi16(V[c], W);
            else
                V[c] = W;
        }
        V[3] = h ? _mm512_packus_epi16(V[3], S[3]) : S[3];
    }
    V[3] = _mm512_or_si512(V[3], _mm512_set1_epi8((char)F.FbaBit));
    Interleave(V, D);
}

template <INT Blend, bool Masked>
XN_GS_WIDE void DownPairPlanar(const FFrameSetup& F, const FPlanarPair& Q, INT Batches)
{
    const FPairSpan& P = Q.P;
    const FGsLayout& FL = *P.FL;
    const __m512i Kept = _mm512_set1_epi32((INT)(P.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    // A group of 8 columns from the first or second half of its 16.
    const __m512i Order[2] = {_mm512_load_si512((const void*)GPairOrder.data()),
                              _mm512_add_epi32(_mm512_load_si512((const void*)GPairOrder.data()), _mm512_set1_epi32(8))};
    const DWORD *X = FL.X + P.X0, Row = P.FrameRow, Next = P.NextRow, UnitMask = FL.UnitMask;
    BYTE* const Memory = GsLocalMemory();
    for (INT b = 0; b < Batches; b++)
    {
        BYTE* M[8];
        __m512i G[8], D0[4], D1[4];
        for (INT g = 0; g < 8; g++)
        {
            M[g] = Memory + (size_t)((Row + X[64 * b + 8 * g]) & UnitMask) * 4;
            __builtin_prefetch(Memory + (size_t)((Next + X[64 * b + 8 * g]) & UnitMask) * 4, 1);
            if constexpr (Blend != BLEND_NONE || Masked)
                G[g] = _mm512_loadu_si512((const void*)M[g]);
        }
        if constexpr (Blend == BLEND_NONE)
        {
            DownBatch(Q.H0, Q.H1, Q.Fv0, 64 * b, D0);
            DownBatch(Q.H2, Q.H3, Q.Fv1, 64 * b, D1);
        }
        else
        {
            // Blended as planes: the frame's groups made planes too.
            __m512i Cd[2][4], Lo[4], Hi[4], Gd[8];
            for (INT g = 0; g < 8; g++)
                Gd[g] = (__m512i)(((FLanes<16>::U)G[g] & F.CdKeep) | F.CdSet);
            FramePlanes(Gd, Cd);
            DownWords(Q.H0, Q.H1, Q.Fv0, 64 * b, Lo, Hi);
            BlendRow<Blend>(F, Lo, Hi, Cd[0], D0);
            DownWords(Q.H2, Q.H3, Q.Fv1, 64 * b, Lo, Hi);
            BlendRow<Blend>(F, Lo, Hi, Cd[1], D1);
        }
        for (INT g = 0; g < 8; g++)
        {
            __m512i V = _mm512_permutex2var_epi32(D0[g >> 1], Order[g & 1], D1[g >> 1]);
            if constexpr (Masked)
                V = _mm512_ternarylogic_epi32(Kept, G[g], V, 0xCA);
            _mm512_storeu_si512((void*)M[g], V);
        }
    }
}

struct FPlanarPairCall
{
    const FFrameSetup& F;
    const FPlanarPair& Q;
    INT Batches;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16)
            DownPairPlanar<Blend, Masked>(F, Q, Batches);
    }
};

void PlanarPairRows(const FState& S, const FFrameSetup& F, bool ReadFrame, bool WriteAlpha, INT Y, INT X0, INT N,
                    const DWORD* H0, const DWORD* H1, const DWORD* H2, const DWORD* H3, DWORD Fv0, DWORD Fv1)
{
    const FPairSpan P{S.FLayout, GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y),
                      GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y + 2), X0, N, nullptr, nullptr, nullptr, nullptr,
                      ReadFrame, WriteAlpha};
    const FPlanarPair Q{P, (const _WORD*)H0, (const _WORD*)H1, (const _WORD*)H2, (const _WORD*)H3, Fv0, Fv1};
    const INT Batches = N / 64, Done = 64 * Batches;
    const bool Masked = F.Mask || !WriteAlpha;
    ForFrame(F, Masked, FPlanarPairCall{F, Q, Batches});
    if (Done == N)
        return;
    DownPlanar(GTexels, Q.H0, Q.H1, Fv0, Done, N);
    DownPlanar(GTexels1, Q.H2, Q.H3, Fv1, Done, N);
    PairRows(S, F, ReadFrame, WriteAlpha, Y, X0 + Done, N - Done, GTexels + Done, GTexels1 + Done);
}

/*-----------------------------------------------------------------------------
	The back of the pipeline for a span of colours: the tests, the depth and
	the frame.
-----------------------------------------------------------------------------*/

struct FBackEnd
{
    const FState* S;
    bool ReadFrame;
    // Decided for the whole primitive.
    bool WriteFrame, WriteZ, WriteAlpha;
    // Decided per pixel.
    bool AlphaTest, DestTest, DepthTest;
    // The depth of every pixel, where it is one value.
    DWORD Z;
    // The depth is written by a pass of its own (a sprite's unconditional
    // one value), not span by span.
    bool ZElsewhere;
    FFrameSetup Frame;
};


XN_GS_KERNEL void AlphaTestSpan(const DWORD* C, BYTE* Flags, INT N, INT Test, INT Ref, BYTE Fail)
{
    for (INT i = 0; i < N; i++)
        if (!Compare(Test, (INT)(C[i] >> 24), Ref))
            Flags[i] &= Fail;
}

// Draws a span of colours Cs (or the one colour C) with depths Zs (or the
// back end's one).
void BackEnd(const FBackEnd& B, INT Y, INT X0, INT N, const DWORD* Cs, DWORD C, const DWORD* Zs)
{
    const FState& S = *B.S;
    const FGsLayout& FL = *S.FLayout;
    const DWORD FRow = GsRowAddress(FL, S.Fbp, S.Fbw, (DWORD)Y);
    BYTE* Flags = nullptr;
    if (B.AlphaTest || B.DestTest || B.DepthTest)
    {
        Flags = GFlags;
        const BYTE All = (BYTE)((B.WriteFrame ? PIXEL_FRAME : 0) | (B.WriteZ ? PIXEL_Z : 0) | (B.WriteAlpha ? PIXEL_ALPHA : 0));
        std::memset(Flags, All, (size_t)N);
        if (B.AlphaTest)
        {
            static const BYTE Fail[4] = {0, PIXEL_FRAME | PIXEL_ALPHA, PIXEL_Z | PIXEL_ALPHA, PIXEL_FRAME};
            AlphaTestSpan(Cs, Flags, N, S.Atst, S.Aref, Fail[S.Afail]);
        }
    }
    if (B.ReadFrame)
        LoadSpan(FL, FRow, X0, N, GStored);
    if (B.DestTest)
    {
        const bool Frame16 = FL.Bits == 16;
        for (INT i = 0; i < N; i++)
            if ((bool)(Frame16 ? GStored[i] & 0x8000 : GStored[i] >> 31) != S.Datm)
                Flags[i] = 0;
    }
    if ((B.DepthTest || B.WriteZ) && !B.ZElsewhere)
    {
        const FGsLayout& ZL = *S.ZLayout;
        const DWORD ZRow = GsRowAddress(ZL, S.Zbp, S.Fbw, (DWORD)Y);
        DWORD* Z = GDepth;
        if (Zs)
            for (INT i = 0; i < N; i++)
                Z[i] = Zs[i] > S.ZMax ? S.ZMax : Zs[i];
        else
            for (INT i = 0; i < N; i++)
                Z[i] = B.Z;
        if (B.DepthTest || S.Zpsm == SCE_GS_PSMZ24)
        {
            LoadSpan(ZL, ZRow, X0, N, GScratch);
            if (B.DepthTest)
            {
                const DWORD Mask24 = S.Zpsm == SCE_GS_PSMZ24 ? 0xFFFFFF : 0xFFFFFFFF;
                for (INT i = 0; i < N; i++)
                {
                    const DWORD Zd = GScratch[i] & Mask24;
                    if (S.Ztst == 2 ? Z[i] < Zd : Z[i] <= Zd)
                        Flags[i] = 0;
                }
            }
            if (S.Zpsm == SCE_GS_PSMZ24)
                for (INT i = 0; i < N; i++)
                    Z[i] |= GScratch[i] & 0xFF000000;
        }
        if (B.WriteZ)
            StoreSpan(ZL, ZRow, X0, N, Z, Flags, PIXEL_Z);
    }
    if (!B.WriteFrame)
        return;
    // A 32-bit frame that takes the colours as they are.
    if (B.Frame.Plain && Cs && !Flags)
    {
        StoreSpan32(FL, FRow, X0, N, Cs, nullptr, 0);
        return;
    }
    FrameValues(B.Frame, GOut, Cs, C, GStored, Y, X0, Flags, B.WriteAlpha, N);
    StoreSpan(FL, FRow, X0, N, GOut, Flags, PIXEL_FRAME);
}

// The back end's decisions for a primitive whose colours' alpha is Alpha
// when AlphaKnown. Answers false when nothing is drawn.
bool PrepareBackEnd(const FState& S, DWORD Attr, bool AlphaKnown, DWORD Alpha, FBackEnd& B)
{
    B.S = &S;
    B.WriteFrame = true;
    B.WriteZ = S.ZWrite;
    B.WriteAlpha = true;
    B.AlphaTest = false;
    B.DestTest = S.Date && S.Fpsm != SCE_GS_PSMCT24;
    B.DepthTest = S.Ztst >= 2;
    B.ZElsewhere = false;
    if (S.Ztst == 0)
        return false;
    if (S.Ate)
    {
        if (!AlphaKnown)
            B.AlphaTest = true;
        else if (!Compare(S.Atst, (INT)Alpha, S.Aref))
            switch (S.Afail)
            {
            case 0: return false;
            case 1: B.WriteZ = false; break;
            case 2: B.WriteFrame = false; break;
            default: B.WriteZ = false, B.WriteAlpha = false; break;
            }
    }
    // No blending below alpha 0x80 with PABE; and blending that gives the
    // source colour ((Cs - X) 0x80 / 0x80 + X) is none.
    bool Blend = Attr & ATTR_BLEND;
    if (Blend && AlphaKnown)
    {
        const INT Cv = S.BlendC == 0 ? (INT)Alpha : S.BlendC >= 2 ? S.Fix : -1;
        if ((S.Pabe && Alpha < 0x80) || (S.BlendA == 0 && S.BlendB == S.BlendD && Cv == 0x80))
            Blend = false;
    }
    PrepareFrame(S, Blend, B.Frame);
    B.ReadFrame = ReadsFrame(S, Blend ? Attr : Attr & ~(DWORD)ATTR_BLEND);
    return true;
}

// An unconditional depth of one value, written in a pass of its own.
void FillDepth(const FState& S, DWORD Z, INT X0, INT X1, INT Y0, INT Y1)
{
    FillRectangle(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1, Z, S.Zpsm == SCE_GS_PSMZ24 ? 0xFF000000 : 0);
}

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

alignas(64) INT GUs[SPAN];
// Each row's V of a sprite.
INT GRowVs[SPAN];

} // namespace

bool FastSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Uv = Attr & ATTR_UV;
    const FGsVertex *A = &V[0], *Bv = &V[1];
    INT Xa = A->X - S.OfX, Xb = Bv->X - S.OfX, Ya = A->Y - S.OfY, Yb = Bv->Y - S.OfY;
    INT Ua = A->U, Ub = Bv->U, Va = A->V, Vb = Bv->V;
    double Sa = A->S, Sb = Bv->S, Ta = A->T, Tb = Bv->T;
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
        return true;
    const DWORD Colour = ColourOf(*Bv);
    const double Q = Bv->Q;
    if (IgnoresTexture(S, Attr, Colour))
        Attr &= ~(DWORD)ATTR_TEXTURE;
    const bool Textured = Attr & ATTR_TEXTURE;
    const FTexture& T = S.Tex;
    const FFilter Filter = Textured ? FilterFor(T, Q) : FFilter{};

    // What the sprite touches, and whether its order matters.
    const FBytes Frame = PagesOf(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1);
    const bool Depth = S.Ztst >= 2 || S.ZWrite;
    const FBytes ZPages = Depth ? PagesOf(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1) : FBytes{0, 0};
    if (Frame.Hi > GS_MEMORY_SIZE || ZPages.Hi > GS_MEMORY_SIZE || Overlap(Frame, ZPages))
        return false;
    if (Textured)
        for (INT l = 0; l < (Filter.F ? 2 : 1); l++)
        {
            const FBytes Tex = TexturePages(T, Filter.M + l);
            if (Tex.Hi > GS_MEMORY_SIZE || Overlap(Tex, Frame) || (S.ZWrite && Overlap(Tex, ZPages)))
                return false;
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
    const INT N = X1 - X0 + 1;
    FSpriteTexture& St = GSpriteTex;
    if (Textured)
    {
        St.Filter = Filter;
        PrepareFetch(T, St.Fetch);
        FStep U{};
        U.Init((SQWORD)(Ub - Ua) * 16, Xb - Xa);
        U.Seek((__int128)(Ub - Ua) * (16 * X0 - Xa));
        for (INT i = 0; i < N; i++)
        {
            const INT x = X0 + i;
            GUs[i] = Uv ? Ua + (INT)U.Q : StqFixed(Sa + (Sb - Sa) * ((double)(16 * x - Xa) / (double)(Xb - Xa)), Q, T.Tw);
            U.Next();
        }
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
    // Rows in pairs where no pixel is tested.
    const bool Pairs = Textured && B.WriteFrame && !B.AlphaTest && !B.DestTest && !B.DepthTest &&
                       (!B.WriteZ || B.ZElsewhere);
    if (Textured)
    {
        FStep Vs{};
        Vs.Init((SQWORD)(Vb - Va) * 16, Yb - Ya);
        Vs.Seek((__int128)(Vb - Va) * (16 * Y0 - Ya));
        for (INT y = Y0; y <= Y1; y++)
        {
            GRowVs[y - Y0] = Uv ? Va + (INT)Vs.Q : StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, T.Th);
            Vs.Next();
        }
    }
    auto RowV = [&](INT y) { return GRowVs[y - Y0]; };
    // Bilinear one-level texels reaching a 32-bit frame as they are: the
    // planar rows of a pair go straight into the frame.
    FSpriteLevel& L0 = St.Levels[0];
    const bool Planar = Pairs && Filter.Linear && L0.Planar && !Filter.F && !(Attr & ATTR_FOG) && KeepsTexels(T, Colour) &&
                        !B.Frame.Frame16 && !(X0 & 7);
    // The colours of row y: texels, the texture function and fog.
    auto RowColours = [&](INT y, DWORD* Texels, DWORD* Colours) {
        const DWORD* Cs = Combine(T, Colours, SpriteTexels(St, T, RowV(y), N, Texels, GScratch), nullptr, Colour, N);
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
            const DWORD* H1 = LineOf(St, L0, RowAt((Sv0 >> 4) + 1));
            const DWORD* H2 = LineOf(St, L0, RowAt(Sv1 >> 4));
            const DWORD* H3 = LineOf(St, L0, RowAt((Sv1 >> 4) + 1));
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

/*-----------------------------------------------------------------------------
	Triangles.
-----------------------------------------------------------------------------*/

namespace
{
alignas(64) INT GVs[SPAN];
alignas(64) INT GFogs[SPAN];
alignas(64) DWORD GGouraud[SPAN + SLACK];
alignas(64) INT GChannel[4][SPAN];

// The attribute's values along a span, stepping exactly.
XN_GS_KERNEL void StepSpan(FStep& St, INT* Out, INT N)
{
    if (St.Dq == 0 && St.Dr == 0)
    {
        std::fill(Out, Out + N, (INT)St.Q);
        return;
    }
    SQWORD Q = St.Q, R = St.R;
    const SQWORD Dq = St.Dq, Dr = St.Dr, D = St.D;
    for (INT i = 0; i < N; i++)
    {
        Out[i] = (INT)Q;
        Q += Dq;
        R += Dr;
        if (R >= D)
            Q++, R -= D;
    }
    St.Q = Q, St.R = R;
}

// ToFixed of four lanes: not a number 0, saturated, floored.
[[gnu::always_inline]] inline FV4I ToFixed4(FV4D D)
{
    const FV4D Limit = FV4D{} + 1073741824.0;
    D = (FV4D)((FV4L)D & (FV4L)(D == D));
    D = (FV4D)(((FV4L)D & (FV4L)(D < Limit)) | ((FV4L)Limit & ~(FV4L)(D < Limit)));
    D = (FV4D)(((FV4L)D & (FV4L)(D > -Limit)) | ((FV4L)-Limit & ~(FV4L)(D > -Limit)));
    const FV4I T = __builtin_convertvector(D, FV4I);
    return T + __builtin_convertvector(__builtin_convertvector(T, FV4D) > D, FV4I);
}

// The span's texel coordinates of STQ: the vertices' S, T and Q weighted by
// the edge functions from W0, W1, W2 (stepping by A0, A1, A2 a pixel;
// integers a double holds exactly), divided as the general path does.
XN_GS_KERNEL void StqSpan(const double* Sv, const double* Tv, const double* Qv, double W0, double W1, double W2,
                          double A0, double A1, double A2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    INT i = 0;
    const FV4D Step = {0, 1, 2, 3};
    for (; i + 4 <= N; i += 4)
    {
        const FV4D I = Step + (double)i;
        const FV4D w0 = W0 + I * A0, w1 = W1 + I * A1, w2 = W2 + I * A2;
        const FV4D Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const FV4D Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const FV4D Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        const FV4I U = ToFixed4(Sn / Qn * Su), V = ToFixed4(Tn / Qn * Sv16);
        std::memcpy(Us + i, &U, sizeof(U));
        std::memcpy(Vs + i, &V, sizeof(V));
    }
    for (; i < N; i++)
    {
        const double w0 = W0 + (double)i * A0, w1 = W1 + (double)i * A1, w2 = W2 + (double)i * A2;
        const double Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const double Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const double Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        Us[i] = ToFixed(Sn / Qn * Su);
        Vs[i] = ToFixed(Tn / Qn * Sv16);
    }
}

// ToFixed of eight lanes: not a number 0, saturated, floored.
XN_GS_WIDE [[gnu::always_inline]] inline __m256i ToFixedWide(__m512d D)
{
    const __m512d Limit = _mm512_set1_pd(1073741824.0);
    const __mmask8 Number = _mm512_cmp_pd_mask(D, D, _CMP_ORD_Q);
    const __m512d C = _mm512_maskz_max_pd(0xFF, _mm512_maskz_min_pd(0xFF, D, Limit),
                                          _mm512_sub_pd(_mm512_setzero_pd(), Limit));
    return _mm512_maskz_cvtpd_epi32(Number, _mm512_maskz_roundscale_pd(0xFF, C, _MM_FROUND_TO_NEG_INF));
}

// The same, eight lanes of doubles at a time.
XN_GS_WIDE void StqSpanWide(const double* Sv, const double* Tv, const double* Qv, double W0, double W1, double W2,
                            double A0, double A1, double A2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    typedef double FD __attribute__((vector_size(64)));
    const FD Step = {0, 1, 2, 3, 4, 5, 6, 7};
    for (INT i = 0; i < N; i += 8)
    {
        const __mmask8 Lanes = N - i >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (N - i)) - 1);
        const FD I = Step + (double)i;
        const FD w0 = W0 + I * A0, w1 = W1 + I * A1, w2 = W2 + I * A2;
        const FD Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const FD Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const FD Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        _mm256_mask_storeu_epi32(Us + i, Lanes, ToFixedWide((__m512d)(Sn / Qn * Su)));
        _mm256_mask_storeu_epi32(Vs + i, Lanes, ToFixedWide((__m512d)(Tn / Qn * Sv16)));
    }
}

XN_GS_KERNEL void PackGouraud(const INT* R, const INT* G, const INT* B, const INT* A, DWORD* Out, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = (DWORD)R[i] | (DWORD)G[i] << 8 | (DWORD)B[i] << 16 | (DWORD)A[i] << 24;
}
} // namespace

bool FastTriangle(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Gouraud = Attr & ATTR_GOURAUD, Uv = Attr & ATTR_UV, Textured = Attr & ATTR_TEXTURE;
    const FTexture& T = S.Tex;
    if (Textured && T.PerPixelLod)
        return false;
    SQWORD X[3], Y[3];
    for (INT i = 0; i < 3; i++)
        X[i] = V[i].X - S.OfX, Y[i] = V[i].Y - S.OfY;
    auto E = [&](INT a, INT b, SQWORD Px, SQWORD Py) { return (X[b] - X[a]) * (Py - Y[a]) - (Y[b] - Y[a]) * (Px - X[a]); };
    const SQWORD Area = E(0, 1, X[2], Y[2]);
    if (Area == 0)
        return true;
    const SQWORD Sign = Area < 0 ? -1 : 1;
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
    SQWORD MinY = Y[0], MaxY = Y[0], MinX = X[0], MaxX = X[0];
    for (INT i = 1; i < 3; i++)
    {
        MinY = Y[i] < MinY ? Y[i] : MinY, MaxY = Y[i] > MaxY ? Y[i] : MaxY;
        MinX = X[i] < MinX ? X[i] : MinX, MaxX = X[i] > MaxX ? X[i] : MaxX;
    }
    INT Y0 = (INT)FloorDiv(MinY + 15, 16), Y1 = (INT)FloorDiv(MaxY, 16);
    Y0 = Y0 < S.ScY0 ? S.ScY0 : Y0;
    Y1 = Y1 > S.ScY1 ? S.ScY1 : Y1;
    // The columns the triangle can cover (its rows' spans lie inside).
    const INT Bx0 = std::max((INT)FloorDiv(MinX, 16), S.ScX0), Bx1 = std::min((INT)FloorDiv(MaxX, 16) + 1, S.ScX1);
    if (Y0 > Y1 || Bx0 > Bx1)
        return true;
    const FFilter Filter = Textured ? T.Fixed : FFilter{};
    const FBytes Frame = PagesOf(*S.FLayout, S.Fbp, S.Fbw, Bx0, Bx1, Y0, Y1);
    const bool Depth = S.Ztst >= 2 || S.ZWrite;
    const FBytes ZPages = Depth ? PagesOf(*S.ZLayout, S.Zbp, S.Fbw, Bx0, Bx1, Y0, Y1) : FBytes{0, 0};
    if (Frame.Hi > GS_MEMORY_SIZE || ZPages.Hi > GS_MEMORY_SIZE || Overlap(Frame, ZPages))
        return false;
    if (Textured)
        for (INT l = 0; l < (Filter.F ? 2 : 1); l++)
        {
            const FBytes Tex = TexturePages(T, Filter.M + l);
            if (Tex.Hi > GS_MEMORY_SIZE || Overlap(Tex, Frame) || (S.ZWrite && Overlap(Tex, ZPages)))
                return false;
        }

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
    const bool NeedZ = S.Ztst > 1 || S.ZWrite;
    const bool Needed[ATTRS] = {Gouraud, Gouraud, Gouraud, Gouraud, NeedZ, (bool)(Attr & ATTR_FOG), Textured && Uv,
                                Textured && Uv};
    SQWORD Values[ATTRS][3];
    for (INT i = 0; i < 3; i++)
    {
        Values[AR][i] = V[i].R, Values[AG][i] = V[i].G, Values[AB][i] = V[i].B, Values[AA][i] = V[i].A;
        Values[AZ][i] = V[i].Z, Values[AF][i] = V[i].F, Values[AU][i] = V[i].U, Values[AV][i] = V[i].V;
    }
    // Each attribute's steps along x and down y (only the needed ones are
    // set and read); after the first row's seek, the steps move to each
    // row's start from where the last row's span ended.
    FStep Step[ATTRS], Down[ATTRS];
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
        {
            Step[k].Init(Values[k][0] * Ae[0] + Values[k][1] * Ae[1] + Values[k][2] * Ae[2], W);
            Down[k].Init(Values[k][0] * Be[0] + Values[k][1] * Be[1] + Values[k][2] * Be[2], W);
        }
    bool Placed = false;
    INT AtX = 0, AtY = 0;
    const double Sv[3] = {V[0].S, V[1].S, V[2].S}, Tv[3] = {V[0].T, V[1].T, V[2].T}, Qv[3] = {V[0].Q, V[1].Q, V[2].Q};

    const DWORD Flat = ColourOf(V[2]);
    const bool AlphaKnown = !Gouraud && (!Textured || !T.Tcc);
    FBackEnd B;
    B.Z = V[2].Z > S.ZMax ? S.ZMax : V[2].Z;
    if (!PrepareBackEnd(S, Attr, AlphaKnown, Flat >> 24, B))
    {
        // Drawn into nothing: the pixels are counted all the same.
        B.WriteFrame = B.WriteZ = false;
        B.AlphaTest = B.DestTest = B.DepthTest = B.ReadFrame = false;
    }
    Stats().Paths[GS_PATH_SPANS]++;
    FFetch& Fetch = GSpriteTex.Fetch;
    if (Textured)
        PrepareFetch(T, Fetch);
    const bool Draws = B.WriteFrame || B.WriteZ;
    for (INT y = Y0; y <= Y1; y++)
    {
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
        const INT X0 = (INT)Lo, N = (INT)(Hi - Lo + 1);
        Stats().Pixels += (QWORD)N;
        if (!Draws)
            continue;
        SQWORD Wx[3];
        for (INT i = 0; i < 3; i++)
            Wx[i] = Ce[i] + Ae[i] * X0 + Be[i] * y;
        for (INT k = 0; k < ATTRS; k++)
            if (Needed[k])
            {
                if (Placed)
                    Step[k].Move(X0 - AtX, Down[k], y - AtY);
                else
                    Step[k].Seek((__int128)Values[k][0] * Wx[0] + (__int128)Values[k][1] * Wx[1] +
                                 (__int128)Values[k][2] * Wx[2]);
            }
        // The spans below step every needed attribute across all N pixels.
        Placed = true, AtX = X0 + N, AtY = y;
        const DWORD* Vertex = nullptr;
        if (Gouraud)
        {
            for (INT c = 0; c < 4; c++)
                StepSpan(Step[AR + c], GChannel[c], N);
            PackGouraud(GChannel[0], GChannel[1], GChannel[2], GChannel[3], GGouraud, N);
            Vertex = GGouraud;
        }
        const DWORD* Zs = nullptr;
        if (NeedZ)
        {
            StepSpan(Step[AZ], (INT*)GDepth, N);
            Zs = GDepth;
        }
        const INT* Fogs = nullptr;
        if (Attr & ATTR_FOG)
        {
            StepSpan(Step[AF], GFogs, N);
            Fogs = GFogs;
        }
        if (Textured)
        {
            if (Uv)
            {
                StepSpan(Step[AU], GUs, N);
                StepSpan(Step[AV], GVs, N);
            }
            else
                (GWide && N >= 8 ? StqSpanWide : StqSpan)(Sv, Tv, Qv, (double)Wx[0], (double)Wx[1], (double)Wx[2], (double)Ae[0], (double)Ae[1],
                        (double)Ae[2], N, (double)(1 << (T.Tw + 4)), (double)(1 << (T.Th + 4)), GUs, GVs);
            SampleTexels(Fetch, T, Filter.M, Filter.Linear, GUs, GVs, N, GTexels);
            if (Filter.F)
            {
                SampleTexels(Fetch, T, Filter.M + 1, Filter.Linear, GUs, GVs, N, GOut);
                MipBlend(GTexels, GOut, N, Filter.F);
            }
            // Whole vectors: the buffers have slack.
            if (Combine(T, GColour, GTexels, Vertex, Flat, (N + 7) & ~7) != GColour)
                std::memcpy(GColour, GTexels, (size_t)N * 4);
        }
        else if (Vertex)
            std::memcpy(GColour, Vertex, (size_t)N * 4);
        else
            std::fill(GColour, GColour + N, Flat);
        if (Fogs)
            FogSpan(GColour, GColour, Fogs, 0, N, (DWORD)S.FogR, (DWORD)S.FogG, (DWORD)S.FogB);
        BackEnd(B, y, X0, N, GColour, 0, Zs);
    }
    return true;
}

} // namespace GsDraw

bool GsRasterSetWideKernels(bool On)
{
    GsDraw::GWide = On && GsDraw::GWideAvailable;
    return GsDraw::GWide;
}
