// The fast paths' frame values (private to console/gs/GsFast*.cpp):
// blending, dithering, the format and FBMSK, rows in pairs, and planar row
// pairs of bilinear sprites.
#pragma once

#include "console/gs/GsFastTexturing.h"

// Each file of the fast paths uses part of what is here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-const-variable"

namespace GsDraw
{
namespace
{

} // namespace

// The state the fast paths' files share, each drawing thread its own.
alignas(64) inline thread_local DWORD GAlphas[SPAN];
alignas(64) inline thread_local DWORD GOneColour[SPAN];
// Each row's dither by x, four rows of DIMX, and the matrix they are of.
alignas(64) inline thread_local INT GDitherRows[4][SPAN + 4 + SLACK];
inline thread_local INT GDitherMatrix[4][4];
inline thread_local bool GDitherReady;
// The span's buffers.
alignas(64) inline thread_local DWORD GColour[SPAN + SLACK];
alignas(64) inline thread_local DWORD GColour1[SPAN + SLACK];
alignas(64) inline thread_local DWORD GTexels[SPAN + SLACK];
alignas(64) inline thread_local DWORD GTexels1[SPAN + SLACK];
alignas(64) inline thread_local DWORD GScratch[SPAN + SLACK];
alignas(64) inline thread_local DWORD GStored[SPAN + SLACK];
alignas(64) inline thread_local DWORD GOut[SPAN + SLACK];
alignas(64) inline thread_local DWORD GDepth[SPAN + SLACK];
alignas(64) inline thread_local BYTE GFlags[SPAN];

namespace
{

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

// Attr without blending where the blend gives the source colour itself
// (A and B one selector, D the source): the frame is not read for it.
inline DWORD WithoutIdleBlend(const FState& S, DWORD Attr)
{
    return S.BlendA == S.BlendB && S.BlendD == 0 ? Attr & ~(DWORD)ATTR_BLEND : Attr;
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
    case 0x40: Fn.template operator()<Frame16, 0x40, Masked, Dithered>(); break;
    case 0x44: Fn.template operator()<Frame16, 0x44, Masked, Dithered>(); break;
    case 0x48: Fn.template operator()<Frame16, 0x48, Masked, Dithered>(); break;
    case 0x68: Fn.template operator()<Frame16, 0x68, Masked, Dithered>(); break;
    case 0x09: Fn.template operator()<Frame16, 0x09, Masked, Dithered>(); break;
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
// A row of zeros.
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

/*-----------------------------------------------------------------------------
	Row pairs: rows y and y + 1 (y even) of a 32- or 16-bit frame share the
	64 bytes of each 8 columns (16 of a 16-bit frame), their pixel pairs
	alternating. Without tests per pixel, two rows of colours go into the
	frame a group of 64 bytes at a time.
-----------------------------------------------------------------------------*/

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

// One group of both rows at M from the colours (and dithers) of its first
// column on. With Put, only the bits Put sets take the new values (a group
// the span covers in part); the others keep the memory's.
template <INT L, bool Frame16, INT Blend, bool Masked, bool Dithered>
[[gnu::always_inline]] inline void PairGroup(const FFrameSetup& F, BYTE* M, const DWORD* Cs0, const DWORD* Cs1,
                                             const DWORD* Dithers0, const DWORD* Dithers1, bool ReadFrame,
                                             typename FLanes<L>::U Alpha, const DWORD* Put)
{
    typedef typename FLanes<L>::U FT;
    typedef typename FLanes<L>::I FI;
    auto Dithers = [&]<INT First>(INT At) XN_INLINE {
        if constexpr (Dithered)
            return (FI)Paired<L, First>(Dithers0 + At, Dithers1 + At);
        else
            return FI{};
    };
    auto Part = [&]<INT First>() XN_INLINE {
        const FT Memory = ReadFrame || Put ? LoadL<L>(M + First * 4) : FT{};
        const FT Stored = ReadFrame ? Memory : FT{};
        FT V;
        if constexpr (Frame16)
        {
            const FT Lo = FrameValue<true, Blend, Masked, Dithered>(F, Paired<L, First>(Cs0, Cs1), Stored & 0xFFFF,
                                                                    Dithers.template operator()<First>(0), Alpha);
            const FT Hi = FrameValue<true, Blend, Masked, Dithered>(F, Paired<L, First>(Cs0 + 8, Cs1 + 8), Stored >> 16,
                                                                    Dithers.template operator()<First>(8), Alpha);
            V = (Lo & 0xFFFF) | Hi << 16;
        }
        else
            V = FrameValue<false, Blend, Masked, Dithered>(F, Paired<L, First>(Cs0, Cs1), Stored,
                                                           Dithers.template operator()<First>(0), Alpha);
        if (Put)
        {
            const FT Mask = LoadL<L>(Put + First);
            V = (V & Mask) | (Memory & ~Mask);
        }
        StoreL(M + First * 4, V);
    };
    Part.template operator()<0>();
    if constexpr (L == 8)
        Part.template operator()<8>();
}

template <INT L, bool Frame16, INT Blend, bool Masked, bool Dithered>
[[gnu::always_inline]] inline void PairBody(const FFrameSetup& F, const FPairSpan& P)
{
    typedef typename FLanes<L>::U FT;
    const FGsLayout& FL = *P.FL;
    const FT Alpha = P.WriteAlpha ? ~FT{} : FT{};
    constexpr INT Group = Frame16 ? 16 : 8;
    // Locals: the stores below could be to anything the span refers to.
    const INT N = P.N;
    const DWORD *Cs0 = P.Cs0, *Cs1 = P.Cs1, *X = FL.X + P.X0;
    const DWORD *Dithers0 = (const DWORD*)P.Dithers0, *Dithers1 = (const DWORD*)P.Dithers1;
    const DWORD Row = P.FrameRow, Next = P.NextRow, UnitMask = FL.UnitMask;
    const bool ReadFrame = P.ReadFrame;
    BYTE* const Memory = GsLocalMemory();
    // The pixels From to To - 1 of one group: its colours gathered in a
    // group's order, the pixels outside the span kept.
    auto Partial = [&](INT From, INT To) XN_INLINE {
        const INT G = (P.X0 + From) & ~(Group - 1), Skip = P.X0 - G;
        if constexpr (Frame16 && L == 16)
            if (To - From == 8 && !((Skip + From) & 7))
            {
                // Half a 16-bit group (an effect's strip): the low or the
                // high halves of its words alone, the others kept.
                const bool High = Skip + From == 8;
                BYTE* M = Memory + (size_t)((Row + FL.X[G]) & UnitMask) * 2;
                const FT Words = LoadL<16>(M), Stored = ReadFrame ? (High ? Words >> 16 : Words & 0xFFFF) : FT{};
                typename FLanes<16>::I D{};
                if constexpr (Dithered)
                    D = (typename FLanes<16>::I)Paired<16, 0>(Dithers0 + From, Dithers1 + From);
                const FT V = FrameValue<true, Blend, Masked, Dithered>(F, Paired<16, 0>(Cs0 + From, Cs1 + From), Stored, D,
                                                                       Alpha) & 0xFFFF;
                StoreL(M, High ? (Words & 0xFFFF) | V << 16 : (Words & 0xFFFF0000) | V);
                return;
            }
        // (Sixteen lanes of a 16-bit frame load a group's high halves from
        // its ninth colour: sixteen words, of which the first eight count.)
        alignas(64) DWORD C0[24] = {}, C1[24] = {}, D0[24] = {}, D1[24] = {}, Put[16];
        for (INT i = From; i < To; i++)
        {
            const INT c = i + Skip;
            C0[c] = Cs0[i], C1[c] = Cs1[i];
            if constexpr (Dithered)
                D0[c] = Dithers0[i], D1[c] = Dithers1[i];
        }
        const INT Lo = From + Skip, Hi = To + Skip;
        for (INT k = 0; k < 16; k++)
        {
            const INT c = PairedColumn(k);
            if constexpr (Frame16)
                Put[k] = (c >= Lo && c < Hi ? 0xFFFFu : 0u) | (c + 8 >= Lo && c + 8 < Hi ? 0xFFFF0000u : 0u);
            else
                Put[k] = c >= Lo && c < Hi ? ~0u : 0u;
        }
        BYTE* M = Memory + (size_t)((Row + FL.X[G]) & UnitMask) * (Frame16 ? 2 : 4);
        PairGroup<L, Frame16, Blend, Masked, Dithered>(F, M, C0, C1, D0, D1, ReadFrame, Alpha, Put);
    };
    INT i = 0;
    if (const INT Into = P.X0 & (Group - 1); Into && N > 0)
    {
        i = std::min(N, Group - Into);
        Partial(0, i);
    }
    for (; i + Group <= N; i += Group)
    {
        BYTE* M = Memory + (size_t)((Row + X[i]) & UnitMask) * (Frame16 ? 2 : 4);
        __builtin_prefetch(Memory + (size_t)((Next + X[i]) & UnitMask) * (Frame16 ? 2 : 4), 1);
        PairGroup<L, Frame16, Blend, Masked, Dithered>(F, M, Cs0 + i, Cs1 + i, Dithers0 + i, Dithers1 + i, ReadFrame,
                                                       Alpha, nullptr);
    }
    if (i < N)
        Partial(i, N);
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

// Each pixel's alpha in both halves of its word.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i SpreadAlphaWide(__m512i C)
{
    return _mm512_shuffle_epi8(C, _mm512_set4_epi32((INT)0x800F800Fu, (INT)0x800B800Bu, (INT)0x80078007u, (INT)0x80038003u));
}

// Sixteen blended colours of a 32-bit frame over its stored ones (Cd, as
// the set-up keeps them) from the source's channel pairs in 16-bit lanes,
// red and blue (SRb) and green and alpha (SGa), its alphas spread (As) and
// its colours C (PABE reads their alpha), packed back to bytes; the alpha
// is left to the caller.
template <INT Blend>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendChannelsWide(const FFrameSetup& F, __m512i C, __m512i As,
                                                                   __m512i SRb, __m512i SGa, __m512i Cd)
{
    typedef FLanes<16>::U FT;
    const __m512i DRb = (__m512i)((FT)Cd & 0x00FF00FF), DGa = (__m512i)(((FT)Cd >> 8) & 0x00FF00FF);
    const __m512i Fix = _mm512_set1_epi32((INT)(F.Fix * 0x10001u));
    __m512i Cv;
    if constexpr (Blend == BLEND_ANY)
        Cv = _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(As, _mm512_set1_epi32((INT)F.C0)),
                                             _mm512_and_si512(SpreadAlphaWide(Cd), _mm512_set1_epi32((INT)F.C1))),
                             _mm512_and_si512(Fix, _mm512_set1_epi32((INT)F.C2)));
    else if constexpr (((Blend >> 4) & 3) == 0)
        Cv = As;
    else if constexpr (((Blend >> 4) & 3) == 1)
        Cv = SpreadAlphaWide(Cd);
    else
        Cv = Fix;
    Cv = (__m512i)((FLanes<16>::U16)Cv << 2);
    // The pack gives red, blue, green and alpha of four pixels a 128-bit
    // lane: the shuffle interleaves them.
    const __m512i Interleave = _mm512_set4_epi32(0x0F070E06, 0x0D050C04, 0x0B030A02, 0x09010800);
    return _mm512_shuffle_epi8(
        _mm512_packus_epi16(MixWide<Blend>(F, C, SRb, DRb, Cv), MixWide<Blend>(F, C, SGa, DGa, Cv)), Interleave);
}

// Sixteen blended values of a 32-bit frame: each channel pair (red and
// blue, green and alpha) in 16-bit lanes, packed back to bytes.
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendWide(const FFrameSetup& F, __m512i C, __m512i Stored,
                                                           __m512i Kept)
{
    typedef FLanes<16>::U FT;
    const __m512i Cd = (__m512i)(((FT)Stored & F.CdKeep) | F.CdSet);
    __m512i V = BlendChannelsWide<Blend>(F, C, SpreadAlphaWide(C), (__m512i)((FT)C & 0x00FF00FF),
                                         (__m512i)(((FT)C >> 8) & 0x00FF00FF), Cd);
    // The alpha is the colour's, with FBA's bit.
    V = _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00FFFFFF), V, C, 0xCA);
    V = (__m512i)((FT)V | F.FbaBit << 24);
    if constexpr (Masked)
        V = _mm512_ternarylogic_epi32(Kept, Stored, V, 0xCA);
    return V;
}

// BlendWide of sixteen source colours of one alpha (A) given as channel
// pairs in 16-bit lanes, red and blue (SRb) and green and any (SGa), as
// filters leave them: no unpacking, the alpha's parts set up once.
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendPairsWide(const FFrameSetup& F, __m512i SRb, __m512i SGa, DWORD A,
                                                                __m512i Stored, __m512i Kept)
{
    typedef FLanes<16>::U FT;
    const __m512i Cd = (__m512i)(((FT)Stored & F.CdKeep) | F.CdSet);
    __m512i V = BlendChannelsWide<Blend>(F, _mm512_set1_epi32((INT)(A << 24)), _mm512_set1_epi32((INT)(A * 0x10001u)),
                                         SRb, SGa, Cd);
    // The alpha is the source's, with FBA's bit.
    V = _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00FFFFFF), V, _mm512_set1_epi32((INT)((A | F.FbaBit) << 24)), 0xCA);
    if constexpr (Masked)
        V = _mm512_ternarylogic_epi32(Kept, Stored, V, 0xCA);
    return V;
}

// Count pixels of both rows of the 32-bit group at M from column Lo on,
// colours Cs0 and Cs1, blended: the colours placed at their columns, stored
// in the lanes of the pixels covered only.
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline void PairPartialWide(const FFrameSetup& F, BYTE* M, const DWORD* Cs0,
                                                             const DWORD* Cs1, INT Lo, INT Count, __m512i Kept)
{
    alignas(64) DWORD C0[16] = {}, C1[16] = {};
    for (INT k = 0; k < Count; k++)
        C0[Lo + k] = Cs0[k], C1[Lo + k] = Cs1[k];
    __mmask16 Put = 0;
    for (INT k = 0; k < 16; k++)
        Put |= (__mmask16)((PairedColumn(k) >= Lo && PairedColumn(k) < Lo + Count) << k);
    const __m512i C = _mm512_permutex2var_epi32(_mm512_load_si512((const void*)C0),
                                                _mm512_load_si512((const void*)GPairOrder.data()),
                                                _mm512_load_si512((const void*)C1));
    _mm512_mask_storeu_epi32((void*)M, Put, BlendWide<Blend, Masked>(F, C, _mm512_loadu_si512((const void*)M), Kept));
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
        if (const INT Into = P.X0 & 7; Into && N > 0)
        {
            i = std::min(N, 8 - Into);
            PairPartialWide<Blend, Masked>(F, Memory + (size_t)((Row + FL.X[P.X0 - Into]) & UnitMask) * 4, Cs0, Cs1,
                                           Into, i, Kept);
        }
        for (; i + 8 <= N; i += 8)
        {
            BYTE* M = Memory + (size_t)((Row + X[i]) & UnitMask) * 4;
            __builtin_prefetch(Memory + (size_t)((Next + X[i]) & UnitMask) * 4, 1);
            const __m512i C = _mm512_permutex2var_epi32(_mm512_loadu_si512((const void*)(Cs0 + i)), Order,
                                                        _mm512_loadu_si512((const void*)(Cs1 + i)));
            _mm512_storeu_si512((void*)M, BlendWide<Blend, Masked>(F, C, _mm512_loadu_si512((const void*)M), Kept));
        }
        if (i < N)
            PairPartialWide<Blend, Masked>(F, Memory + (size_t)((Row + X[i]) & UnitMask) * 4, Cs0 + i, Cs1 + i, 0,
                                           N - i, Kept);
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
// (the planes' order: pixel 16 q + x, x the same for every q) come from
// groups 2 q and 2 q + 1 by this table (byte 16 l + 4 c + j of the permute
// of the pair), then a 4 x 4 transpose of words within each 128-bit lane
// puts them in place.
constexpr std::array<std::array<BYTE, 64>, 2> FramePlaneTables()
{
    std::array<std::array<BYTE, 64>, 2> T{};
    for (INT r = 0; r < 2; r++)
        for (INT l = 0; l < 4; l++)
            for (INT c = 0; c < 4; c++)
                for (INT j = 0; j < 4; j++)
                {
                    const INT x = GPlanarOrder[(size_t)(16 * l + j)], k = x & 7;
                    const INT m = (k >> 1) << 2 | r << 1 | (k & 1);
                    T[(size_t)r][(size_t)(16 * l + 4 * c + j)] = (BYTE)((x >> 3 ? 64 : 0) + 4 * m + c);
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
// pack that follows saturates). Usual: no PABE, COLCLAMP.
template <INT Blend, bool Usual>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i BlendWords(const FFrameSetup& F, __m512i Cs, __m512i Cd, __m512i Cv4,
                                                            __mmask32 Keep)
{
    typedef FLanes<16>::S16 FS16;
    const __m512i A = PickWords<Blend>(Blend & 3, F.A0, F.A1, Cs, Cd);
    const __m512i B = PickWords<Blend>((Blend >> 2) & 3, F.B0, F.B1, Cs, Cd);
    const __m512i D = PickWords<Blend>((Blend >> 6) & 3, F.D0, F.D1, Cs, Cd);
    __m512i Out = (__m512i)((FS16)_mm512_mulhi_epi16((__m512i)(((FS16)A - (FS16)B) << 7), Cv4) + (FS16)D);
    if (Usual)
        return Out;
    if (F.Pabe)
        Out = _mm512_mask_blend_epi16(Keep, Out, Cs);
    return F.ColClamp ? Out : (__m512i)((FLanes<16>::U)Out & 0x00FF00FF);
}

// A row's 64 blended colours from its filtered channels (Lo and Hi) and
// the frame's planes Cd, as Interleave leaves them in D (Usual: no PABE,
// COLCLAMP, no FBA).
template <INT Blend, bool Usual>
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
        const __mmask32 Keep = Usual ? 0 : _mm512_cmplt_epu16_mask(S[3], _mm512_set1_epi16(0x80));
        for (INT c = 0; c < 3; c++)
        {
            const __m512i W = BlendWords<Blend, Usual>(F, S[c], Dw[c], Cv4, Keep);
            if (h)
                V[c] = _mm512_packus_epi16(V[c], W);
            else
                V[c] = W;
        }
        V[3] = h ? _mm512_packus_epi16(V[3], S[3]) : S[3];
    }
    if (!Usual)
        V[3] = _mm512_or_si512(V[3], _mm512_set1_epi8((char)F.FbaBit));
    Interleave(V, D);
}

// The units of the eight groups of 64 columns from a multiple of 64 into a
// PSMCT32 page: the first row of its blocks (0, 1, 4, 5, 16, 17, 20, 21).
alignas(32) constexpr std::array<DWORD, 8> GPageGroups = {0, 64, 256, 320, 1024, 1088, 1280, 1344};

// Whether the N columns from X0 of a frame lie in groups of 64 as
// GPageGroups has them (each 64 a page's width).
inline bool PagedGroups(const FGsLayout& FL, INT X0, INT N)
{
    if (X0 & 63)
        return false;
    for (INT i = 0; i + 64 <= N; i += 64)
        for (INT g = 0; g < 8; g++)
            if (FL.X[X0 + i + 8 * g] != FL.X[X0 + i] + GPageGroups[(size_t)g])
                return false;
    return true;
}

// The groups of the 64 columns from X's in row Row (Paged: see
// PagedGroups, each from the first one's address, made before the stores
// that could otherwise be the column parts').
template <bool Paged>
struct FGroupsAt
{
    BYTE* Row;
    const DWORD* X;
    BYTE* First;
    [[gnu::always_inline]] FGroupsAt(BYTE* R, const DWORD* Xs) : Row(R), X(Xs), First(R + (size_t)Xs[0] * 4) {}
    [[gnu::always_inline]] BYTE* operator[](INT g) const
    {
        if constexpr (Paged)
            return First + GPageGroups[(size_t)g] * 4;
        else
            return Row + (size_t)X[8 * g] * 4;
    }
};

// What DownPairPlanar's batches share.
struct FPlanarRows
{
    BYTE *Base, *Ahead; // the row pair's frame row and the next pair's
    const DWORD* X;     // the column parts of the span's first column
    const _WORD *H0, *H1, *H2, *H3;
    DWORD Fv0, Fv1;
    __m512i Kept, Fba;
};

// Batch b of DownPairPlanar, the frame's groups G read: the next batch's
// groups read into Next first (when there is one).
template <INT Blend, bool Masked, bool Usual, bool Paged, bool Shared>
XN_GS_WIDE [[gnu::always_inline]] inline void PlanarBatch(const FFrameSetup& F, const FPlanarRows& R, INT b, INT Batches,
                                                          const __m512i* G, __m512i* Next)
{
    constexpr bool Reads = Blend != BLEND_NONE || Masked;
    const DWORD* X = R.X + 64 * b;
    const FGroupsAt<Paged> Here(R.Base, X), There(R.Ahead, X);
    // The next pair's groups: into L2 where this pair reads its own (into
    // L1 they pushed this pair's out: a pair's groups share a few sets).
    for (INT g = 0; g < 8; g++)
        __builtin_prefetch(There[g], Reads ? 0 : 1, Reads ? 2 : 3);
    // The next batch's groups read before this one's stores (a page back:
    // the same low address bits).
    if (Reads && b + 1 < Batches)
    {
        const FGroupsAt<Paged> After(R.Base, X + 64);
        for (INT g = 0; g < 8; g++)
            Next[g] = _mm512_loadu_si512((const void*)After[g]);
    }
    const INT i = 64 * b;
    // (The second row's upper texel row mostly the first one's lower: its
    // planes loaded once.)
    const _WORD* H2 = Shared ? R.H1 : R.H2;
    __m512i D0[4], D1[4];
    if constexpr (Blend == BLEND_NONE)
    {
        DownColours(R.H0, R.H1, R.Fv0, i, D0);
        DownColours(H2, R.H3, R.Fv1, i, D1);
    }
    else
    {
        // Blended as planes: the frame's groups made planes too.
        __m512i Cd[2][4], Lo[4], Hi[4], Gd[8];
        for (INT g = 0; g < 8; g++)
            Gd[g] = !Usual && F.CdSet ? (__m512i)(((FLanes<16>::U)G[g] & F.CdKeep) | F.CdSet) : G[g];
        FramePlanes(Gd, Cd);
        DownWords(R.H0, R.H1, R.Fv0, i, Lo, Hi);
        BlendRow<Blend, Usual>(F, Lo, Hi, Cd[0], D0);
        DownWords(H2, R.H3, R.Fv1, i, Lo, Hi);
        BlendRow<Blend, Usual>(F, Lo, Hi, Cd[1], D1);
    }
    // Each register of the rows' colours holds two groups' rows.
    for (INT g = 0; g < 8; g++)
    {
        __m512i V = g & 1 ? _mm512_maskz_unpackhi_epi64(0xFF, D0[g >> 1], D1[g >> 1])
                          : _mm512_maskz_unpacklo_epi64(0xFF, D0[g >> 1], D1[g >> 1]);
        if constexpr (Blend == BLEND_NONE && !Usual)
            V = _mm512_or_si512(V, R.Fba);
        if constexpr (Masked)
            V = _mm512_ternarylogic_epi32(R.Kept, G[g], V, 0xCA);
        _mm512_storeu_si512((void*)Here[g], V);
    }
}

// Usual: rows halfway between texel rows (Fv 8), and for a blend no PABE,
// COLCLAMP, a 32-bit frame and no FBA (the set-up's choices known to the
// compiler). Paged: the frame's groups as PagedGroups has them. The frame's
// groups are within memory (FastSprite's pages), so their addresses are not
// wrapped. The batches go in twos, each one's frame groups in registers of
// its own.
template <INT Blend, bool Masked, bool Usual, bool Paged, bool Shared>
XN_GS_WIDE void DownPairPlanar(const FFrameSetup& F, const FPlanarPair& Q, INT Batches)
{
    constexpr bool Reads = Blend != BLEND_NONE || Masked;
    const FPairSpan& P = Q.P;
    FPlanarRows R;
    R.Base = GsLocalMemory() + (size_t)P.FrameRow * 4;
    R.Ahead = GsLocalMemory() + (size_t)(P.NextRow & P.FL->UnitMask) * 4;
    R.X = P.FL->X + P.X0;
    R.H0 = Q.H0, R.H1 = Q.H1, R.H2 = Q.H2, R.H3 = Q.H3;
    R.Fv0 = Usual ? 8 : Q.Fv0, R.Fv1 = Usual ? 8 : Q.Fv1;
    R.Kept = _mm512_set1_epi32((INT)(P.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    R.Fba = _mm512_set1_epi32((INT)(F.FbaBit << 24));
    __m512i A[8] = {}, B[8] = {};
    if constexpr (Reads)
    {
        const FGroupsAt<Paged> First(R.Base, R.X);
        for (INT g = 0; g < 8; g++)
            A[g] = _mm512_loadu_si512((const void*)First[g]);
    }
    for (INT b = 0; b < Batches; b += 2)
    {
        PlanarBatch<Blend, Masked, Usual, Paged, Shared>(F, R, b, Batches, A, B);
        if (b + 1 < Batches)
            PlanarBatch<Blend, Masked, Usual, Paged, Shared>(F, R, b + 1, Batches, B, A);
    }
}

// A sprite's planar pair kernels, chosen once for its frame set-up: the
// usual one (see DownPairPlanar) and the other.
typedef void (*FPlanarKernel)(const FFrameSetup&, const FPlanarPair&, INT);
struct FPlanarKernels
{
    FPlanarKernel Usual, Other, Shared;
};

struct FPlanarKernelsOf
{
    const FFrameSetup& F;
    bool Paged;
    FPlanarKernels& K;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16)
        {
            const bool Usual = !F.FbaBit && (Blend == BLEND_NONE || (!F.Pabe && F.ColClamp && !F.CdSet));
            if (Paged)
            {
                K.Other = DownPairPlanar<Blend, Masked, false, true, false>;
                K.Usual = Usual ? DownPairPlanar<Blend, Masked, true, true, false> : K.Other;
                K.Shared = Usual ? DownPairPlanar<Blend, Masked, true, true, true> : K.Other;
            }
            else
            {
                K.Other = DownPairPlanar<Blend, Masked, false, false, false>;
                K.Usual = Usual ? DownPairPlanar<Blend, Masked, true, false, false> : K.Other;
                K.Shared = Usual ? DownPairPlanar<Blend, Masked, true, false, true> : K.Other;
            }
        }
    }
};

// The kernels for a sprite's N columns from X0 (a multiple of 8) of the
// frame.
FPlanarKernels PlanarKernels(const FFrameSetup& F, const FGsLayout& FL, INT X0, INT N, bool WriteAlpha)
{
    FPlanarKernels K{};
    ForFrame(F, F.Mask || !WriteAlpha, FPlanarKernelsOf{F, PagedGroups(FL, X0, N), K});
    return K;
}

// Rows Y and Y + 1 (frame rows at Row and Next, Next the row pair's after):
// see FPlanarPair.
void PlanarPairRows(const FPlanarKernels& K, const FState& S, const FFrameSetup& F, bool ReadFrame, bool WriteAlpha,
                    INT Y, DWORD Row, DWORD Next, INT X0, INT N, const DWORD* H0, const DWORD* H1, const DWORD* H2,
                    const DWORD* H3, DWORD Fv0, DWORD Fv1)
{
    const FPairSpan P{S.FLayout, Row, Next, X0, N, nullptr, nullptr, nullptr, nullptr, ReadFrame, WriteAlpha};
    const FPlanarPair Q{P, (const _WORD*)H0, (const _WORD*)H1, (const _WORD*)H2, (const _WORD*)H3, Fv0, Fv1};
    const INT Batches = N / 64, Done = 64 * Batches;
    (Fv0 == 8 && Fv1 == 8 ? (H1 == H2 ? K.Shared : K.Usual) : K.Other)(F, Q, Batches);
    if (Done == N)
        return;
    DownPlanar(GTexels, Q.H0, Q.H1, Fv0, Done, N);
    DownPlanar(GTexels1, Q.H2, Q.H3, Fv1, Done, N);
    PairRows(S, F, ReadFrame, WriteAlpha, Y, X0 + Done, N - Done, GTexels + Done, GTexels1 + Done);
}
} // namespace
} // namespace GsDraw

#pragma GCC diagnostic pop
