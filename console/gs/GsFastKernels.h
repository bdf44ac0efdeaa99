// The fast paths' shared part (private to console/gs/GsFast*.cpp): lanes
// and their kernels, the pages a primitive reads and writes, memory walks by
// span and rectangle.
#pragma once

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
// runs, makes no clones of templates: it builds the plain body alone). The
// fast paths' files are built without contracted multiply-adds, so that the
// doubles of STQ round as the general path's do.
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

// Each file of the fast paths uses part of what is here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-const-variable"

namespace GsDraw
{
namespace
{
constexpr INT SPAN = GS_COORD_MASK + 1;
// Slack past a span's buffers' last entry that whole vectors may read or
// write.
constexpr INT SLACK = 64;
} // namespace

// The state the fast paths' files share (one of each, however many files
// use it).
inline bool WideOnThisProcessor()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vbmi");
}
inline const bool GWideAvailable = WideOnThisProcessor();
// Whether the sixteen-lane kernels are used.
inline bool GWide = GWideAvailable;
// A rectangle walk's span.
alignas(64) inline thread_local DWORD GWalk[SPAN];

namespace
{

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

// The pages level M of a texture can be read from: the texel coordinates
// its wrap modes give (its size; REGION_CLAMP's limits, which may cross;
// REGION_REPEAT's (c & MIN) | MAX).
FBytes TexturePages(const FTexture& T, INT M)
{
    const FLevel& Lv = T.Levels[M];
    auto First = [](INT Mode, INT Min, INT Max) { return Mode < 2 ? 0 : Mode == 2 ? std::min(Min, Max) : Max; };
    auto Last = [](INT Mode, INT Size, INT Min, INT Max) {
        return Mode < 2 ? Size - 1 : Mode == 2 ? std::max(Min, Max) : Min | Max;
    };
    return PagesOf(*T.Layout, Lv.Tbp, Lv.Tbw, First(T.Wms, Lv.MinU, Lv.MaxU), Last(T.Wms, Lv.W, Lv.MinU, Lv.MaxU),
                   First(T.Wmt, Lv.MinV, Lv.MaxV), Last(T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
}

// The texels of a level a primitive reads along one axis, wrapped by the
// axis's mode: from the range [Lo, Hi] of its pixels' coordinates (1/16
// texel of level 0), [First, Last] holds every texel coordinate read
// (the whole range of the mode where the texels read are not one run).
void AxisTexels(INT Lo, INT Hi, INT M, bool Linear, INT Mode, INT Size, INT Min, INT Max, INT& First, INT& Last)
{
    INT A = Lo >> M, B = Hi >> M;
    if (Linear)
        A = (A - 8) >> 4, B = ((B - 8) >> 4) + 1;
    else
        A >>= 4, B >>= 4;
    if (Mode == 0)
    {
        const INT Wa = A & (Size - 1), Wb = B & (Size - 1);
        const bool Whole = B - A + 1 >= Size || Wa > Wb;
        First = Whole ? 0 : Wa, Last = Whole ? Size - 1 : Wb;
    }
    else if (Mode == 3)
        First = Max, Last = Min | Max; // (C & MIN) | MAX
    else
    {
        // Clamps are monotonic (crossed region limits give one or the other).
        const INT Wa = Wrap(A, Mode, Size, Min, Max), Wb = Wrap(B, Mode, Size, Min, Max);
        First = std::min(Wa, Wb), Last = std::max(Wa, Wb);
    }
}

// The rectangle of texels of level M that pixels of coordinates
// [U0, U1] x [V0, V1] (1/16 texel of level 0) read.
struct FTexelRect
{
    INT U0, U1, V0, V1;
};

FTexelRect TexelsRead(const FTexture& T, INT M, bool Linear, INT U0, INT U1, INT V0, INT V1)
{
    const FLevel& Lv = T.Levels[M];
    FTexelRect R;
    AxisTexels(U0, U1, M, Linear, T.Wms, Lv.W, Lv.MinU, Lv.MaxU, R.U0, R.U1);
    AxisTexels(V0, V1, M, Linear, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV, R.V0, R.V1);
    return R;
}

// The range of a coordinate s / q of STQ over a primitive whose pixels
// weigh its vertices' values (the pixels' s / q lie between the vertices'
// when every q is positive), in 1/16 texel at a level-0 size of 2^Log,
// widened past the doubles' rounding. Answers false where it is not known.
bool StqRange(const FLOAT* S, const FLOAT* Q, INT Count, INT Log, INT& Lo, INT& Hi)
{
    double A = 0, B = 0;
    for (INT i = 0; i < Count; i++)
    {
        if (!(Q[i] > 0) || !std::isfinite(Q[i]) || !std::isfinite(S[i]))
            return false;
        const double R = (double)S[i] / (double)Q[i] * (double)(1 << (Log + 4));
        A = i ? std::min(A, R) : R, B = i ? std::max(B, R) : R;
    }
    const double Slack = (std::fabs(A) + std::fabs(B)) * 0x1p-30;
    Lo = ToFixed(A - Slack), Hi = ToFixed(B + Slack);
    return true;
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

// The column whose pixel (a 16-bit buffer's word column: pixels j and
// j + 8) is word M of a group of two rows (below); its row is (M >> 1) & 1.
constexpr INT PairedColumn(INT M)
{
    return (M >> 2) * 2 + (M & 1);
}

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
    for (; i < N && ((X0 + i) & 7); i++)
        Out[i] = *Unit16((Row + L.X[X0 + i]) & L.UnitMask);
    while (i + 8 <= N)
    {
        // Pixels k and 8 + k share a word, the words at a 32-bit group's
        // offsets: a whole group, or the half of one the span covers.
        const INT Into = (X0 + i) & 15;
        const FV8 Words = LoadGroup32(((Row + L.X[X0 + i - Into]) & L.UnitMask) >> 1);
        if (!Into && i + 16 <= N)
        {
            Store8(Out + i, Words & 0xFFFF);
            Store8(Out + i + 8, Words >> 16);
            i += 16;
            continue;
        }
        Store8(Out + i, Into ? Words >> 16 : Words & 0xFFFF);
        i += 8;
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
// All ones in the lanes of eight pixels whose flags have Bit.
[[gnu::always_inline]] inline FV8 FlagMask8(const BYTE* Flags, BYTE Bit)
{
    typedef BYTE FB8 __attribute__((vector_size(8)));
    FB8 F;
    std::memcpy(&F, Flags, sizeof(F));
    return (FV8)__builtin_convertvector((F & Bit) != 0, FV8I);
}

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
        const DWORD Unit = (Row + L.X[X0 + i]) & L.UnitMask;
        StoreGroup32(Unit, Select(FlagMask8(Flags + i, Bit), Load8(V + i), LoadGroup32(Unit)));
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
    for (; i < N && ((X0 + i) & 7); i++)
        One(i);
    // Half a group the span covers: the low halves of its words (its first
    // eight pixels) or the high ones, the others kept.
    auto Half = [&](INT Into) XN_INLINE {
        const DWORD Unit = ((Row + L.X[X0 + i - Into]) & L.UnitMask) >> 1;
        const FV8 Keep = (FV8{} + (Into ? 0xFFFFu : 0xFFFF0000u)) | (Flags ? ~FlagMask8(Flags + i, Bit) : FV8{});
        const FV8 Values = Into ? Load8(V + i) << 16 : Load8(V + i) & 0xFFFF;
        StoreGroup32(Unit, Select(Keep, LoadGroup32(Unit), Values));
    };
    if (i + 8 <= N && ((X0 + i) & 15))
    {
        Half(8);
        i += 8;
    }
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
        // Pixels k and 8 + k share a word.
        const DWORD Unit = ((Row + L.X[X0 + i]) & L.UnitMask) >> 1;
        const FV8 Words = (Load8(V + i) & 0xFFFF) | Load8(V + i + 8) << 16;
        const FV8 Mask = (FlagMask8(Flags + i, Bit) & 0xFFFF) | (FlagMask8(Flags + i + 8, Bit) & 0xFFFF0000);
        StoreGroup32(Unit, Select(Mask, Words, LoadGroup32(Unit)));
    }
    if (i + 8 <= N)
    {
        Half(0);
        i += 8;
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
// rectangle and Row(row address, x, count) for the rest, or Pair(even row's
// address, x, count) for that row and the next where Pair answers true.
// Base in blocks.
template <typename FRun, typename FRow, typename FPair>
void WalkRectangle(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, const FRun& Run,
                   const FRow& Row, const FPair& Pair)
{
    const INT Bx = L.Bits == 32 ? 8 : 16, By = 8;
    const INT Pw = 1 << L.PageShiftX, Ph = 1 << L.PageShiftY;
    const INT UnitsPerBlock = GS_BLOCK_BYTES * 8 / L.Bits;
    const bool PageAligned = !(Base % GS_PAGE_BLOCKS);
    // Whole blocks of the band of block rows from y, and its partial ones
    // row by row.
    auto BlockBand = [&](INT y, INT From, INT To) {
        const INT First = (From + Bx - 1) & ~(Bx - 1), Last = ((To + 1) & ~(Bx - 1)) - 1;
        // Columns X to X + N - 1 of the band's rows.
        auto Rows = [&](INT X, INT N) {
            for (INT r = 0; r < By; r += 2)
            {
                const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)(y + r));
                if (!Pair(R, X, N))
                    Row(R, X, N), Row(GsRowAddress(L, Base, Bw, (DWORD)(y + r + 1)), X, N);
            }
        };
        if (First > Last)
        {
            Rows(From, To - From + 1);
            return;
        }
        if (First > From)
            Rows(From, First - From);
        if (Last < To)
            Rows(Last + 1, To - Last);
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
        const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)y);
        if (!(y & 1) && y < Y1 && Pair(R, X0, X1 - X0 + 1))
        {
            y += 2;
            continue;
        }
        Row(R, X0, X1 - X0 + 1);
        y++;
    }
}

// Rows y and y + 1 (y even, Row the even one's address) of columns X to
// X + N - 1 set to Value keeping the bits of Keep, a group of both rows'
// 64 bytes at a time (a group's words outside the columns kept).
XN_GS_KERNEL void FillPairs(const FGsLayout& L, DWORD Row, INT X, INT N, DWORD Value, DWORD Keep)
{
    const bool Bits16 = L.Bits == 16;
    const INT Group = Bits16 ? 16 : 8;
    const FV8 Word = FV8{} + (Bits16 ? (Value & 0xFFFF) * 0x10001u : Value);
    const FV8 Kept = FV8{} + (Bits16 ? (Keep & 0xFFFF) * 0x10001u : Keep);
    // Each word's column (its low half's, of a 16-bit buffer).
    const FV8I C0 = {PairedColumn(0), PairedColumn(1), PairedColumn(2),  PairedColumn(3),
                     PairedColumn(4), PairedColumn(5), PairedColumn(6),  PairedColumn(7)};
    const FV8I C1 = C0 + 4;
    for (INT G = X & ~(Group - 1); G < X + N; G += Group)
    {
        const INT Lo = std::max(X, G) - G, Hi = std::min(X + N, G + Group) - G;
        auto Put = [&](FV8I C) XN_INLINE {
            const FV8 In = (FV8)((C >= Lo) & (C < Hi));
            if (!Bits16)
                return In;
            return (In & 0xFFFF) | ((FV8)((C + 8 >= Lo) & (C + 8 < Hi)) & 0xFFFF0000u);
        };
        const DWORD Unit = (Row + L.X[G]) & L.UnitMask;
        BYTE* P = GsLocalMemory() + (size_t)Unit * (Bits16 ? 2 : 4);
        const FV8 Put0 = Put(C0), Put1 = Put(C1);
        const FV8 M0 = LoadL<8>(P), M1 = LoadL<8>(P + 32);
        StoreL(P, Select(Put0, (M0 & Kept) | Word, M0));
        StoreL(P + 32, Select(Put1, (M1 & Kept) | Word, M1));
    }
}

// A group's lanes (16-bit ones of a 16-bit buffer) of the columns below c,
// c from 0 to the group's width.
constexpr std::array<DWORD, 17> LanesBelow(bool Bits16)
{
    std::array<DWORD, 17> T{};
    for (INT c = 0; c <= (Bits16 ? 16 : 8); c++)
        for (INT k = 0; k < 16; k++)
        {
            if (!Bits16 && PairedColumn(k) < c)
                T[(size_t)c] |= 1u << k;
            if (Bits16 && PairedColumn(k) < c)
                T[(size_t)c] |= 1u << (2 * k);
            if (Bits16 && PairedColumn(k) + 8 < c)
                T[(size_t)c] |= 1u << (2 * k + 1);
        }
    return T;
}
constexpr std::array<DWORD, 17> GLanesBelow32 = LanesBelow(false), GLanesBelow16 = LanesBelow(true);

// A group of 64 bytes at P set to Word in the lanes Put (16-bit lanes for a
// 16-bit frame), keeping the bits Kept (read only where Keep has bits).
XN_GS_WIDE [[gnu::always_inline]] inline void FillGroup(BYTE* P, bool Bits16, DWORD Put, __m512i Word, DWORD Keep,
                                                        __m512i Kept)
{
    __m512i V = Word;
    if (Keep)
        V = _mm512_ternarylogic_epi32(_mm512_loadu_si512((const void*)P), Kept, Word, 0xEA);
    if (Bits16)
        _mm512_mask_storeu_epi16((void*)P, (__mmask32)Put, V);
    else
        _mm512_mask_storeu_epi32((void*)P, (__mmask16)Put, V);
}

// FillPairs in sixteen lanes: each group's columns stored under a mask (read
// only where bits are kept).
XN_GS_WIDE void FillPairsWide(const FGsLayout& L, DWORD Row, INT X, INT N, DWORD Value, DWORD Keep)
{
    const bool Bits16 = L.Bits == 16;
    const INT Group = Bits16 ? 16 : 8;
    const __m512i Word = _mm512_set1_epi32((INT)(Bits16 ? (Value & 0xFFFF) * 0x10001u : Value));
    const __m512i Kept = _mm512_set1_epi32((INT)(Bits16 ? (Keep & 0xFFFF) * 0x10001u : Keep));
    const DWORD* Below = Bits16 ? GLanesBelow16.data() : GLanesBelow32.data();
    for (INT G = X & ~(Group - 1); G < X + N; G += Group)
    {
        const INT Lo = std::max(X, G) - G, Hi = std::min(X + N, G + Group) - G;
        const DWORD Put = Below[Hi] & ~Below[Lo];
        FillGroup(GsLocalMemory() + (size_t)((Row + L.X[G]) & L.UnitMask) * (Bits16 ? 2 : 4), Bits16, Put, Word, Keep,
                  Kept);
    }
}

// Rows Y0 to Y1 of columns X0 to X1 set as FillPairs sets them, two rows a
// group of 64 bytes at a time (a row outside the rectangle kept by lanes):
// for rectangles holding no whole block across, the whole walk in one call.
XN_GS_WIDE void FillNarrowWide(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, DWORD Value,
                               DWORD Keep)
{
    const bool Bits16 = L.Bits == 16;
    const INT Group = Bits16 ? 16 : 8;
    const __m512i Word = _mm512_set1_epi32((INT)(Bits16 ? (Value & 0xFFFF) * 0x10001u : Value));
    const __m512i Kept = _mm512_set1_epi32((INT)(Bits16 ? (Keep & 0xFFFF) * 0x10001u : Keep));
    const DWORD* Below = Bits16 ? GLanesBelow16.data() : GLanesBelow32.data();
    // The lanes of the even row and of the odd one (pixel pairs alternate).
    const DWORD Even = Bits16 ? 0x0F0F0F0Fu : 0x3333u, Odd = Bits16 ? 0xF0F0F0F0u : 0xCCCCu;
    const FGsRowParts Parts = GsRowParts(L, Base, Bw);
    BYTE* const Memory = GsLocalMemory();
    for (INT y = Y0 & ~1; y <= Y1; y += 2)
    {
        const DWORD Rows = y < Y0 ? Odd : y + 1 > Y1 ? Even : ~0u;
        const DWORD Row = GsRowAddress(L, Parts, (DWORD)y);
        for (INT G = X0 & ~(Group - 1); G <= X1; G += Group)
        {
            const INT Lo = std::max(X0, G) - G, Hi = std::min(X1 + 1, G + Group) - G;
            const DWORD Put = Below[Hi] & ~Below[Lo] & Rows;
            FillGroup(Memory + (size_t)((Row + L.X[G]) & L.UnitMask) * (Bits16 ? 2 : 4), Bits16, Put, Word, Keep, Kept);
        }
    }
}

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
    if (const INT Bx = Bits16 ? 16 : 8; GWide && (Bits16 || L.Bits == 32) && ((X0 + Bx - 1) & ~(Bx - 1)) + Bx - 1 > X1)
    {
        FillNarrowWide(L, Base, Bw, X0, X1, Y0, Y1, Value, Keep);
        return;
    }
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
    auto Pair = [&](DWORD R, INT X, INT N) {
        if (GWide)
            FillPairsWide(L, R, X, N, Value, Keep);
        else
            FillPairs(L, R, X, N, Value, Keep);
        return true;
    };
    WalkRectangle(L, Base, Bw, X0, X1, Y0, Y1, Run, Row, Pair);
}

// WalkRectangle with Run taking whole blocks and pages, and Map(values,
// count) the spans of the rows of blocks covered in part, their stored
// values widened to words.
template <typename FRun, typename FMap>
void MapRows(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, const FRun& Run, const FMap& Map)
{
    auto Row = [&](DWORD R, INT X, INT N) {
        LoadSpan(L, R, X, N, GWalk);
        Map(GWalk, N);
        StoreSpan(L, R, X, N, GWalk, nullptr, 0);
    };
    WalkRectangle(L, Base, Bw, X0, X1, Y0, Y1, Run, Row, [](DWORD, INT, INT) { return false; });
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
    MapRows(L, Base, Bw, X0, X1, Y0, Y1, Run, Map);
}
} // namespace
} // namespace GsDraw

#pragma GCC diagnostic pop
