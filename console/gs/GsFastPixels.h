// The fast paths' back end (private to console/gs/GsFast*.cpp): the tests
// and writes of spans, sixteen columns at a time where it can, and of row
// pairs.
#pragma once

#include "console/gs/GsFastFrame.h"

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

// The span's depths: each pixel's of Zs saturated to ZMax, or the one
// depth Z.
XN_GS_KERNEL void DepthsOf(DWORD* Out, const DWORD* Zs, DWORD Z, DWORD ZMax, INT N)
{
    if (!Zs)
    {
        std::fill(Out, Out + N, Z);
        return;
    }
    for (INT i = 0; i < N; i++)
        Out[i] = std::min(Zs[i], ZMax);
}

// The depth test: the pixels whose depth Z lies below the stored one
// (Mask of it compared), or at it for GREATER, lose their flags.
XN_GS_KERNEL void DepthTestSpan(const DWORD* Z, const DWORD* Stored, DWORD Mask, bool Greater, BYTE* Flags, INT N)
{
    if (Greater)
        for (INT i = 0; i < N; i++)
            Flags[i] = Z[i] <= (Stored[i] & Mask) ? 0 : Flags[i];
    else
        for (INT i = 0; i < N; i++)
            Flags[i] = Z[i] < (Stored[i] & Mask) ? 0 : Flags[i];
}

// Draws a span of colours Cs (or the one colour C) with depths Zs (or the
// back end's one), a stage at a time.
void BackEndSpan(const FBackEnd& B, INT Y, INT X0, INT N, const DWORD* Cs, DWORD C, const DWORD* Zs)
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
        DepthsOf(Z, Zs, B.Z, S.ZMax, N);
        if (B.DepthTest || S.Zpsm == SCE_GS_PSMZ24)
        {
            LoadSpan(ZL, ZRow, X0, N, GScratch);
            if (B.DepthTest)
                DepthTestSpan(Z, GScratch, S.Zpsm == SCE_GS_PSMZ24 ? 0xFFFFFF : 0xFFFFFFFF, S.Ztst == 3, Flags, N);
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

/*-----------------------------------------------------------------------------
	The back end sixteen pixels at a time: a 32- or 16-bit frame and a
	32-, 24- or 16-bit depth buffer, no alpha or destination test, from a
	column that is a multiple of 16 (two groups of a 32-bit buffer, one of
	a 16-bit one). A pixel outside the span or failing the depth test is
	written back as it was.
-----------------------------------------------------------------------------*/

// The dword positions of two groups' pixels (sixteen lanes), and the lane
// whose pixel each position of the first group, or the second, holds.
alignas(64) constexpr DWORD GGroupsOrder[16] = {0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29};
alignas(64) constexpr DWORD GGroupPlaces[2][16] = {{0, 1, 0, 0, 2, 3, 0, 0, 4, 5, 0, 0, 6, 7, 0, 0},
                                                   {8, 9, 8, 8, 10, 11, 8, 8, 12, 13, 8, 8, 14, 15, 8, 8}};
constexpr __mmask16 GROUP_PLACES = 0x3333;

// Sixteen pixels of the groups at P0 and P1.
XN_GS_WIDE [[gnu::always_inline]] inline __m512i Groups(const BYTE* P0, const BYTE* P1)
{
    return _mm512_permutex2var_epi32(_mm512_loadu_si512((const void*)P0), _mm512_load_si512((const void*)GGroupsOrder),
                                     _mm512_loadu_si512((const void*)P1));
}

XN_GS_WIDE [[gnu::always_inline]] inline void PutGroups(BYTE* P0, BYTE* P1, __m512i V)
{
    _mm512_mask_storeu_epi32((void*)P0, GROUP_PLACES,
                             _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_load_si512((const void*)GGroupPlaces[0]), V));
    _mm512_mask_storeu_epi32((void*)P1, GROUP_PLACES,
                             _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_load_si512((const void*)GGroupPlaces[1]), V));
}

// A 16-bit buffer's sixteen columns of a row from x (a multiple of 16),
// from its group at P (columns k and 8 + k share the word at the group's
// position k; the next row's in the other eight words), and back (the
// values' low halves).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i Row16(const BYTE* P)
{
    const __m512i Words = _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_load_si512((const void*)GGroupsOrder),
                                                         _mm512_loadu_si512((const void*)P));
    return _mm512_mask_srli_epi32(_mm512_and_si512(Words, _mm512_set1_epi32(0xFFFF)), 0xFF00,
                                  _mm512_maskz_shuffle_i32x4(0xFFFF, Words, Words, 0x44), 16);
}

XN_GS_WIDE [[gnu::always_inline]] inline void PutRow16(BYTE* P, __m512i V)
{
    const __m512i Packed =
        _mm512_or_si512(_mm512_and_si512(V, _mm512_set1_epi32(0xFFFF)),
                        _mm512_maskz_slli_epi32(0xFFFF, _mm512_maskz_shuffle_i32x4(0xFFFF, V, V, 0xEE), 16));
    _mm512_mask_storeu_epi32((void*)P, GROUP_PLACES,
                             _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_load_si512((const void*)GGroupPlaces[0]), Packed));
}

// A 16-bit buffer's group at P of a row pair's sixteen columns as two
// halves in the group's order (columns 0 to 7 from the words' low halves,
// 8 to 15 from their high ones), and back.
XN_GS_WIDE [[gnu::always_inline]] inline void PairHalves16(const BYTE* P, __m512i Half[2])
{
    const __m512i Words = _mm512_loadu_si512((const void*)P);
    Half[0] = _mm512_and_si512(Words, _mm512_set1_epi32(0xFFFF));
    Half[1] = _mm512_maskz_srli_epi32(0xFFFF, Words, 16);
}

XN_GS_WIDE [[gnu::always_inline]] inline void PutPairHalves16(BYTE* P, const __m512i Half[2])
{
    _mm512_storeu_si512((void*)P, _mm512_or_si512(_mm512_and_si512(Half[0], _mm512_set1_epi32(0xFFFF)),
                                                  _mm512_maskz_slli_epi32(0xFFFF, Half[1], 16)));
}

// The depth test and write of the pixels Lanes of sixteen from column x
// (a multiple of 16) of the depth buffer's row ZRow, of depths Z: answers
// those that pass.
XN_GS_WIDE [[gnu::always_inline]] inline __mmask16 DepthWide(const FBackEnd& B, DWORD ZRow, INT x, __mmask16 Lanes,
                                                            __m512i Z)
{
    const FState& S = *B.S;
    const FGsLayout& ZL = *S.ZLayout;
    BYTE* const Memory = GsLocalMemory();
    __mmask16 Pass = Lanes;
    if (ZL.Bits == 16)
    {
        BYTE* P = Memory + (size_t)(((ZRow + ZL.X[x]) & ZL.UnitMask) >> 1) * 4;
        const __m512i Stored = Row16(P);
        if (B.DepthTest)
            Pass = S.Ztst == 3 ? _mm512_mask_cmpgt_epu32_mask(Lanes, Z, Stored) : _mm512_mask_cmpge_epu32_mask(Lanes, Z, Stored);
        if (B.WriteZ && Pass)
            PutRow16(P, _mm512_mask_blend_epi32(Pass, Stored, Z));
        return Pass;
    }
    BYTE* P0 = Memory + (size_t)((ZRow + ZL.X[x]) & ZL.UnitMask) * 4;
    BYTE* P1 = Memory + (size_t)((ZRow + ZL.X[x + 8]) & ZL.UnitMask) * 4;
    const __m512i Stored = Groups(P0, P1);
    const bool Z24 = S.Zpsm == SCE_GS_PSMZ24;
    if (B.DepthTest)
    {
        const __m512i Than = Z24 ? _mm512_and_si512(Stored, _mm512_set1_epi32(0xFFFFFF)) : Stored;
        Pass = S.Ztst == 3 ? _mm512_mask_cmpgt_epu32_mask(Lanes, Z, Than) : _mm512_mask_cmpge_epu32_mask(Lanes, Z, Than);
    }
    if (B.WriteZ && Pass)
    {
        // PSMZ24 keeps the stored top byte.
        if (Z24)
            Z = _mm512_ternarylogic_epi32(_mm512_set1_epi32((INT)0xFF000000u), Stored, Z, 0xEA);
        PutGroups(P0, P1, _mm512_mask_blend_epi32(Pass, Stored, Z));
    }
    return Pass;
}

// A span's values V from i on in Lanes (the first lanes before the span
// where i is negative).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i SpanLanes(const DWORD* V, INT i, __mmask16 Lanes)
{
    return i < 0 ? _mm512_maskz_expandloadu_epi32(Lanes, (const void*)V)
                 : _mm512_maskz_loadu_epi32(Lanes, (const void*)(V + i));
}

// Sixteen colours as the frame takes them over its Stored ones: blended, or
// with FBA's bit (Fba), under FBMSK's kept bits (Kept).
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline __m512i FrameColours(const FFrameSetup& F, __m512i Colour, __m512i Stored,
                                                              __m512i Kept, __m512i Fba)
{
    if constexpr (Blend != BLEND_NONE)
        return BlendWide<Blend, Masked>(F, Colour, Stored, Kept);
    else if constexpr (Masked)
        return _mm512_ternarylogic_epi32(Kept, Stored, _mm512_or_si512(Colour, Fba), 0xCA);
    else
        return _mm512_or_si512(Colour, Fba);
}

// Sixteen columns' colours into the frame's groups at P0 and P1 where Pass:
// blended, or with FBA's bit (Fba), under FBMSK's kept bits (Kept).
template <INT Blend, bool Masked>
XN_GS_WIDE [[gnu::always_inline]] inline void PutColours(const FFrameSetup& F, BYTE* P0, BYTE* P1, __m512i Colour,
                                                         __mmask16 Pass, __m512i Kept, __m512i Fba)
{
    const __m512i Stored = Groups(P0, P1);
    PutGroups(P0, P1, _mm512_mask_blend_epi32(Pass, Stored, FrameColours<Blend, Masked>(F, Colour, Stored, Kept, Fba)));
}

// Sixteen columns' colours into a 16-bit frame's group at P where Pass,
// the row's dither by column in Dithers (from x). The frame's value comes
// from the generic lanes (gcc's; clang takes their sixteen-lane vectors by
// another convention here, so its builds keep 16-bit frames on the span
// back end).
#if defined(__clang__)
constexpr bool WIDE_FRAME16 = false;
#else
constexpr bool WIDE_FRAME16 = true;
#endif
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE [[gnu::always_inline]] inline void PutColours16(const FFrameSetup& F, BYTE* P, __m512i Colour, __mmask16 Pass,
                                                          const INT* Dithers, INT x, bool WriteAlpha)
{
#if !defined(__clang__)
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::I FI;
    const __m512i Stored = Row16(P);
    FI D{};
    if constexpr (Dithered)
        D = (FI)_mm512_loadu_si512((const void*)(Dithers + x));
    const __m512i V =
        (__m512i)FrameValue<true, Blend, Masked, Dithered>(F, (FT)Colour, (FT)Stored, D, WriteAlpha ? ~FT{} : FT{});
    PutRow16(P, _mm512_mask_blend_epi32(Pass, Stored, V));
#else
    (void)F, (void)P, (void)Colour, (void)Pass, (void)Dithers, (void)x, (void)WriteAlpha;
#endif
}

template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void BackEndWide(const FBackEnd& B, INT Y, INT X0, INT N, const DWORD* Cs, DWORD C, const DWORD* Zs)
{
    const FState& S = *B.S;
    const FFrameSetup& F = B.Frame;
    const FGsLayout& FL = *S.FLayout;
    const DWORD FRow = GsRowAddress(FL, S.Fbp, S.Fbw, (DWORD)Y);
    const DWORD ZRow = GsRowAddress(*S.ZLayout, S.Zbp, S.Fbw, (DWORD)Y);
    const __m512i Kept = _mm512_set1_epi32((INT)(B.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    const __m512i ZMax = _mm512_set1_epi32((INT)S.ZMax), Fba = _mm512_set1_epi32((INT)(F.FbaBit << 24));
    // The row's dither by column (groups start on multiples of 4).
    const INT* Dithers = nullptr;
    if constexpr (Dithered)
    {
        PrepareDither(F);
        Dithers = GDitherRows[Y & 3];
    }
    BYTE* const Memory = GsLocalMemory();
    // Sixteen columns from x (a multiple of 16), the span's in Lanes.
    for (INT x = X0 & ~15; x < X0 + N; x += 16)
    {
        const INT i = x - X0, Before = std::max(-i, 0), After = std::max(i + 16 - N, 0);
        const __mmask16 Lanes = (__mmask16)((0xFFFFu << Before) & (0xFFFFu >> After));
        __mmask16 Pass = Lanes;
        if (B.DepthTest || B.WriteZ)
            Pass = DepthWide(B, ZRow, x, Lanes,
                             Zs ? _mm512_maskz_min_epu32(0xFFFF, SpanLanes(Zs, i, Lanes), ZMax) : _mm512_set1_epi32((INT)B.Z));
        if (!B.WriteFrame || !Pass)
            continue;
        const __m512i Colour = Cs ? SpanLanes(Cs, i, Lanes) : _mm512_set1_epi32((INT)C);
        if constexpr (Frame16)
            PutColours16<Blend, Masked, Dithered>(F, Memory + (size_t)(((FRow + FL.X[x]) & FL.UnitMask) >> 1) * 4, Colour,
                                                  Pass, Dithers, x, B.WriteAlpha);
        else
            PutColours<Blend, Masked>(F, Memory + (size_t)((FRow + FL.X[x]) & FL.UnitMask) * 4,
                                      Memory + (size_t)((FRow + FL.X[x + 8]) & FL.UnitMask) * 4, Colour, Pass, Kept, Fba);
    }
}

struct FBackEndWideCall
{
    const FBackEnd& B;
    INT Y, X0, N;
    const DWORD* Cs;
    DWORD C;
    const DWORD* Zs;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        BackEndWide<Frame16, Blend, Masked, Dithered>(B, Y, X0, N, Cs, C, Zs);
    }
};

// Whether the back end takes sixteen columns at a time (of colours, where
// Colours, else of one colour).
bool BackEndTakesWide(const FBackEnd& B, bool Colours)
{
    const FState& S = *B.S;
    // (Colours stored as they are, untested, go straight to the frame.)
    const bool Stored = B.Frame.Plain && Colours && !B.DepthTest;
    return GWide && !Stored && !B.AlphaTest && !B.DestTest && !B.ZElsewhere &&
           (S.FLayout->Bits == 32 || (WIDE_FRAME16 && S.FLayout->Bits == 16)) &&
           (!(B.DepthTest || B.WriteZ) || S.ZLayout->Bits >= 16);
}

// Draws a span of colours Cs (or the one colour C) with depths Zs (or the
// back end's one): sixteen columns at a time where the back end allows.
void BackEnd(const FBackEnd& B, INT Y, INT X0, INT N, const DWORD* Cs, DWORD C, const DWORD* Zs)
{
    if (!BackEndTakesWide(B, Cs != nullptr))
    {
        BackEndSpan(B, Y, X0, N, Cs, C, Zs);
        return;
    }
    ForFrame(B.Frame, B.Frame.Mask || !B.WriteAlpha, FBackEndWideCall{B, Y, X0, N, Cs, C, Zs});
}

/*-----------------------------------------------------------------------------
	A rectangle of one colour over a 32-bit frame it reads (blended, or
	under FBMSK): whole blocks and pages sixteen pixels at a time in place,
	the rows of blocks it covers in part as spans.
-----------------------------------------------------------------------------*/

// N units of the frame from P (N a multiple of 16) given colour C as
// BackEndWide gives it, under kept bits Kept; where DestTest, only those
// whose alpha's top bit is Datm.
template <INT Blend, bool Masked>
XN_GS_WIDE void ColourUnitsWide(const FFrameSetup& F, DWORD* P, INT N, DWORD C, DWORD Kept, bool DestTest, bool Datm)
{
    const __m512i Colour = _mm512_set1_epi32((INT)C), KeptV = _mm512_set1_epi32((INT)Kept),
                  Fba = _mm512_set1_epi32((INT)(F.FbaBit << 24));
    const __mmask16 Flip = Datm ? 0 : 0xFFFF;
    for (INT i = 0; i < N; i += 16)
    {
        const __m512i Stored = _mm512_loadu_si512((const void*)(P + i));
        const __m512i V = FrameColours<Blend, Masked>(F, Colour, Stored, KeptV, Fba);
        const __mmask16 Put = DestTest ? (__mmask16)(_mm512_movepi32_mask(Stored) ^ Flip) : (__mmask16)0xFFFF;
        _mm512_mask_storeu_epi32((void*)(P + i), Put, V);
    }
}

typedef void (*FColourUnits)(const FFrameSetup&, DWORD*, INT, DWORD, DWORD, bool, bool);
struct FColourUnitsOf
{
    FColourUnits& K;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        if constexpr (!Frame16 && !Dithered)
            K = ColourUnitsWide<Blend, Masked>;
    }
};

// Whether ColourRectangle takes the frame of S and F.
bool ColoursRectangle(const FState& S, const FFrameSetup& F)
{
    return GWide && !F.Frame16 && !F.Dither && S.FLayout->Bits == 32;
}

// Columns X0 to X1 of rows Y0 to Y1 of S's frame (one ColoursRectangle
// takes) given the one colour C as the frame stage gives it, the alpha
// written where WriteAlpha; where DestTest, only the pixels whose alpha's
// top bit is Datm. The rows of blocks covered in part go through Span
// (values, count), which gives the same.
template <typename FSpan>
void ColourRectangle(const FState& S, const FFrameSetup& F, DWORD C, bool WriteAlpha, bool DestTest, bool Datm,
                     INT X0, INT X1, INT Y0, INT Y1, const FSpan& Span)
{
    FColourUnits Units = nullptr;
    ForFrame(F, F.Mask || !WriteAlpha, FColourUnitsOf{Units});
    const DWORD Kept = WriteAlpha ? F.Mask : F.MaskNoAlpha;
    auto Run = [&](DWORD Unit, INT Count) { Units(F, Unit32(Unit), Count, C, Kept, DestTest, Datm); };
    MapRows(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, Run, Span);
}

// A row's colours Cs and depths Zs (or the back end's one depth) of its
// pixels X0 to X0 + N - 1.
struct FHeldRow
{
    INT X0, N;
    const DWORD* Cs;
    const DWORD* Zs;
};

/*-----------------------------------------------------------------------------
	The back end of two rows at once: an even row and the next, sixteen
	columns of each at a time. A 32-bit buffer's group holds eight columns
	of both rows (their pixel pairs alternating), a 16-bit one's sixteen:
	the rows' values are interleaved into the groups' order, and each group
	read and written whole. Rectangles of one colour go a row pair at a
	time the same way.
-----------------------------------------------------------------------------*/

// Two rows' sixteen values A and B (or masks) in the order of the group
// of their first eight columns (H 0) or of the next eight (H 1).
XN_GS_WIDE [[gnu::always_inline]] inline __m512i InPairOrder(__m512i A, __m512i B, INT H)
{
    const __m512i Order = _mm512_add_epi32(_mm512_load_si512((const void*)GPairOrder.data()), _mm512_set1_epi32(8 * H));
    return _mm512_permutex2var_epi32(A, Order, B);
}

// The lanes of group H holding pixels of the rows' lanes A and B.
XN_GS_WIDE [[gnu::always_inline]] inline __mmask16 PairLanes(__mmask16 A, __mmask16 B, INT H)
{
    if ((A & B) == 0xFFFF)
        return 0xFFFF;
    return _mm512_movepi32_mask(InPairOrder(_mm512_movm_epi32(A), _mm512_movm_epi32(B), H));
}

// A row's lanes of the sixteen columns from x: its pixels X0 to X0 + N - 1.
inline __mmask16 RowLanes(INT x, INT X0, INT N)
{
    const INT i = x - X0, Before = std::min(std::max(-i, 0), 16), After = std::min(std::max(i + 16 - N, 0), 16);
    return (__mmask16)((0xFFFFu << Before) & (0xFFFFu >> After));
}

// A 16-bit frame's group at P of both rows' sixteen columns, colours C in
// the group's order by halves (columns 0 to 7 in the words' low halves, 8
// to 15 in their high ones), where Pass.
template <INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE [[gnu::always_inline]] inline void PutPair16(const FFrameSetup& F, BYTE* P, const __m512i C[2],
                                                       const __mmask16 Pass[2], INT Y, bool WriteAlpha)
{
#if !defined(__clang__)
    typedef FLanes<16>::U FT;
    typedef FLanes<16>::I FI;
    __m512i Half[2];
    PairHalves16(P, Half);
    for (INT h = 0; h < 2; h++)
    {
        if (!Pass[h])
            continue;
        FI D{};
        if constexpr (Dithered)
            D = (FI)InPairOrder(_mm512_loadu_si512((const void*)GDitherRows[Y & 3]),
                                _mm512_loadu_si512((const void*)GDitherRows[(Y + 1) & 3]), h);
        const __m512i V =
            (__m512i)FrameValue<true, Blend, Masked, Dithered>(F, (FT)C[h], (FT)Half[h], D, WriteAlpha ? ~FT{} : FT{});
        Half[h] = _mm512_mask_blend_epi32(Pass[h], Half[h], V);
    }
    PutPairHalves16(P, Half);
#else
    (void)F, (void)P, (void)C, (void)Pass, (void)Y, (void)WriteAlpha;
#endif
}

// The groups of rows Y (even) and Y + 1 at column x (a multiple of 16), row
// addresses FRow and ZRow: the depths Z and colours C in each group's order
// (the frame's group, or half of a 16-bit one, of columns x to x + 7, then
// of x + 8 to x + 15), drawn where Pass; Pass left with those that passed
// the depth test.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE [[gnu::always_inline]] inline void PairGroupsWide(const FBackEnd& B, DWORD FRow, DWORD ZRow, INT Y, INT x,
                                                            __mmask16 Pass[2], const __m512i Z[2], const __m512i C[2])
{
    const FState& S = *B.S;
    const FFrameSetup& F = B.Frame;
    const FGsLayout &FL = *S.FLayout, &ZL = *S.ZLayout;
    BYTE* const Memory = GsLocalMemory();
    if (B.DepthTest || B.WriteZ)
    {
        if (ZL.Bits == 16)
        {
            BYTE* P = Memory + (size_t)(((ZRow + ZL.X[x]) & ZL.UnitMask) >> 1) * 4;
            __m512i Stored[2], New[2];
            PairHalves16(P, Stored);
            for (INT h = 0; h < 2; h++)
            {
                if (B.DepthTest)
                    Pass[h] = S.Ztst == 3 ? _mm512_mask_cmpgt_epu32_mask(Pass[h], Z[h], Stored[h])
                                          : _mm512_mask_cmpge_epu32_mask(Pass[h], Z[h], Stored[h]);
                New[h] = _mm512_mask_blend_epi32(Pass[h], Stored[h], Z[h]);
            }
            if (B.WriteZ && (Pass[0] | Pass[1]))
                PutPairHalves16(P, New);
        }
        else
            for (INT h = 0; h < 2; h++)
            {
                BYTE* P = Memory + (size_t)((ZRow + ZL.X[x + 8 * h]) & ZL.UnitMask) * 4;
                const __m512i Stored = _mm512_loadu_si512((const void*)P);
                const bool Z24 = S.Zpsm == SCE_GS_PSMZ24;
                __m512i Zh = Z[h];
                if (B.DepthTest)
                {
                    const __m512i Than = Z24 ? _mm512_and_si512(Stored, _mm512_set1_epi32(0xFFFFFF)) : Stored;
                    Pass[h] = S.Ztst == 3 ? _mm512_mask_cmpgt_epu32_mask(Pass[h], Zh, Than)
                                          : _mm512_mask_cmpge_epu32_mask(Pass[h], Zh, Than);
                }
                if (B.WriteZ && Pass[h])
                {
                    // PSMZ24 keeps the stored top byte.
                    if (Z24)
                        Zh = _mm512_ternarylogic_epi32(_mm512_set1_epi32((INT)0xFF000000u), Stored, Zh, 0xEA);
                    _mm512_storeu_si512((void*)P, _mm512_mask_blend_epi32(Pass[h], Stored, Zh));
                }
            }
    }
    if (!B.WriteFrame)
        return;
    if constexpr (Frame16)
    {
        if (Pass[0] | Pass[1])
            PutPair16<Blend, Masked, Dithered>(F, Memory + (size_t)(((FRow + FL.X[x]) & FL.UnitMask) >> 1) * 4, C, Pass,
                                               Y, B.WriteAlpha);
        return;
    }
    const __m512i Kept = _mm512_set1_epi32((INT)(B.WriteAlpha ? F.Mask : F.MaskNoAlpha));
    const __m512i Fba = _mm512_set1_epi32((INT)(F.FbaBit << 24));
    for (INT h = 0; h < 2; h++)
    {
        if (!Pass[h])
            continue;
        BYTE* P = Memory + (size_t)((FRow + FL.X[x + 8 * h]) & FL.UnitMask) * 4;
        const __m512i Stored = _mm512_loadu_si512((const void*)P);
        const __m512i V = FrameColours<Blend, Masked>(F, C[h], Stored, Kept, Fba);
        _mm512_storeu_si512((void*)P, _mm512_mask_blend_epi32(Pass[h], Stored, V));
    }
}

// Rows Y (even) and Y + 1, R0 and R1, drawn as BackEndWide draws each.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void BackEndPairWide(const FBackEnd& B, INT Y, const FHeldRow& R0, const FHeldRow& R1)
{
    const FState& S = *B.S;
    const DWORD FRow = GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y);
    const DWORD ZRow = GsRowAddress(*S.ZLayout, S.Zbp, S.Fbw, (DWORD)Y);
    const __m512i ZMax = _mm512_set1_epi32((INT)S.ZMax);
    const INT First = std::min(R0.X0, R1.X0) & ~15, End = std::max(R0.X0 + R0.N, R1.X0 + R1.N);
    if constexpr (Dithered)
        PrepareDither(B.Frame);
    for (INT x = First; x < End; x += 16)
    {
        const __mmask16 L0 = RowLanes(x, R0.X0, R0.N), L1 = RowLanes(x, R1.X0, R1.N);
        if (!(L0 | L1))
            continue;
        const INT i0 = x - R0.X0, i1 = x - R1.X0;
        __mmask16 Pass[2] = {PairLanes(L0, L1, 0), PairLanes(L0, L1, 1)};
        __m512i Z[2] = {_mm512_set1_epi32((INT)B.Z), _mm512_set1_epi32((INT)B.Z)};
        if (R0.Zs && (B.DepthTest || B.WriteZ))
        {
            const __m512i Z0 = _mm512_maskz_min_epu32(0xFFFF, SpanLanes(R0.Zs, i0, L0), ZMax),
                          Z1 = _mm512_maskz_min_epu32(0xFFFF, SpanLanes(R1.Zs, i1, L1), ZMax);
            Z[0] = InPairOrder(Z0, Z1, 0), Z[1] = InPairOrder(Z0, Z1, 1);
        }
        const __m512i C0 = SpanLanes(R0.Cs, i0, L0), C1 = SpanLanes(R1.Cs, i1, L1);
        const __m512i C[2] = {InPairOrder(C0, C1, 0), InPairOrder(C0, C1, 1)};
        PairGroupsWide<Frame16, Blend, Masked, Dithered>(B, FRow, ZRow, Y, x, Pass, Z, C);
    }
}

// Rows Y0 to Y1 of N pixels from X0 in the one colour C with the back end's
// one depth: row pairs a group at a time, each group's lanes and values
// worked out once.
template <bool Frame16, INT Blend, bool Masked, bool Dithered>
XN_GS_WIDE void RectangleWide(const FBackEnd& B, INT X0, INT N, INT Y0, INT Y1, DWORD C)
{
    const FState& S = *B.S;
    const FGsLayout &FL = *S.FLayout, &ZL = *S.ZLayout;
    const INT First = X0 & ~15, End = X0 + N;
    if constexpr (Dithered)
        PrepareDither(B.Frame);
    // The lanes of the first group and of the last (the others whole).
    const __mmask16 LFirst = RowLanes(First, X0, N), LLast = RowLanes((End - 1) & ~15, X0, N);
    const __mmask16 PFirst[2] = {PairLanes(LFirst, LFirst, 0), PairLanes(LFirst, LFirst, 1)},
                    PLast[2] = {PairLanes(LLast, LLast, 0), PairLanes(LLast, LLast, 1)};
    const __m512i Z[2] = {_mm512_set1_epi32((INT)B.Z), _mm512_set1_epi32((INT)B.Z)};
    const __m512i Cs[2] = {_mm512_set1_epi32((INT)C), _mm512_set1_epi32((INT)C)};
    INT y = Y0;
    if (y & 1)
        FBackEndWideCall{B, y++, X0, N, nullptr, C, nullptr}.template operator()<Frame16, Blend, Masked, Dithered>();
    for (; y < Y1; y += 2)
    {
        const DWORD FRow = GsRowAddress(FL, S.Fbp, S.Fbw, (DWORD)y), ZRow = GsRowAddress(ZL, S.Zbp, S.Fbw, (DWORD)y);
        for (INT x = First; x < End; x += 16)
        {
            __mmask16 Pass[2] = {0xFFFF, 0xFFFF};
            if (x == First)
                Pass[0] = PFirst[0], Pass[1] = PFirst[1];
            if (x + 16 >= End)
                Pass[0] &= PLast[0], Pass[1] &= PLast[1];
            PairGroupsWide<Frame16, Blend, Masked, Dithered>(B, FRow, ZRow, y, x, Pass, Z, Cs);
        }
    }
    if (y == Y1)
        FBackEndWideCall{B, y, X0, N, nullptr, C, nullptr}.template operator()<Frame16, Blend, Masked, Dithered>();
}

struct FBackEndPairCall
{
    const FBackEnd& B;
    INT Y;
    const FHeldRow &R0, &R1;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        BackEndPairWide<Frame16, Blend, Masked, Dithered>(B, Y, R0, R1);
    }
};

// The back end of a batch's Count rows, each row's colours at Cs + At and
// its depths at Zs + At (or the back end's one depth): an even row and the
// next one after it drawn as a pair where the back end takes sixteen
// columns at a time (half the group loads and stores of rows alone).
template <typename FRow>
struct FBackEndRowsCall
{
    const FBackEnd& B;
    const FRow* Rows;
    INT Count;
    const DWORD* Cs;
    const DWORD* Zs;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        for (INT r = 0; r < Count; r++)
        {
            const FRow& R = Rows[r];
            if (!(R.Y & 1) && r + 1 < Count && Rows[r + 1].Y == R.Y + 1)
            {
                const FRow& Next = Rows[r + 1];
                const FHeldRow R0{R.X0, R.N, Cs + R.At, Zs ? Zs + R.At : nullptr},
                    R1{Next.X0, Next.N, Cs + Next.At, Zs ? Zs + Next.At : nullptr};
                BackEndPairWide<Frame16, Blend, Masked, Dithered>(B, R.Y, R0, R1);
                r++;
            }
            else
                FBackEndWideCall{B, R.Y, R.X0, R.N, Cs + R.At, 0, Zs ? Zs + R.At : nullptr}
                    .template operator()<Frame16, Blend, Masked, Dithered>();
        }
    }
};

struct FRectangleCall
{
    const FBackEnd& B;
    INT X0, N, Y0, Y1;
    DWORD C;
    template <bool Frame16, INT Blend, bool Masked, bool Dithered>
    void operator()() const
    {
        RectangleWide<Frame16, Blend, Masked, Dithered>(B, X0, N, Y0, Y1, C);
    }
};

// Draws rows Y0 to Y1 of N pixels from X0 in the one colour C with the
// back end's one depth.
void BackEndRectangle(const FBackEnd& B, INT X0, INT N, INT Y0, INT Y1, DWORD C)
{
    if (!BackEndTakesWide(B, false))
    {
        for (INT y = Y0; y <= Y1; y++)
            BackEndSpan(B, y, X0, N, nullptr, C, nullptr);
        return;
    }
    ForFrame(B.Frame, B.Frame.Mask || !B.WriteAlpha, FRectangleCall{B, X0, N, Y0, Y1, C});
}

template <typename FRow>
void BackEndRows(const FBackEnd& B, const FRow* Rows, INT Count, const DWORD* Cs, const DWORD* Zs)
{
    if (BackEndTakesWide(B, true))
        ForFrame(B.Frame, B.Frame.Mask || !B.WriteAlpha, FBackEndRowsCall<FRow>{B, Rows, Count, Cs, Zs});
    else
        for (INT r = 0; r < Count; r++)
            BackEndSpan(B, Rows[r].Y, Rows[r].X0, Rows[r].N, Cs + Rows[r].At, 0, Zs ? Zs + Rows[r].At : nullptr);
}

// Rows drawn in pairs where the back end takes sixteen columns at a time:
// an even row's colours and depths wait in one of two buffers for the next
// row's (drawn alone where that does not come).
alignas(64) inline thread_local DWORD GRowColours[2][SPAN + SLACK];
alignas(64) inline thread_local DWORD GRowDepths[2][SPAN + SLACK];
struct FRowPairs
{
    bool Held = false;
    INT Y = 0, Buffer = 0; // the held row, and its buffers
    FHeldRow Row = {};
    // The buffers the next row's values go to.
    INT Free() const { return Held ? 1 - Buffer : 0; }
};

// Draws the held row alone.
void DrawHeldRow(FRowPairs& P, const FBackEnd& B)
{
    if (P.Held)
        BackEnd(B, P.Y, P.Row.X0, P.Row.N, P.Row.Cs, 0, P.Row.Zs);
    P.Held = false;
}

// Row Y's colours of pixels X0 to X0 + N - 1 in GRowColours[Buffer] (a
// buffer P.Free() gave), and its depths in GRowDepths[Buffer] where
// Stepped: drawn with the held row, or held, or drawn.
void BackEndRow(FRowPairs& P, const FBackEnd& B, INT Y, INT X0, INT N, INT Buffer, bool Stepped)
{
    const FHeldRow Row{X0, N, GRowColours[Buffer], Stepped ? GRowDepths[Buffer] : nullptr};
    if (P.Held && Y == P.Y + 1)
    {
        ForFrame(B.Frame, B.Frame.Mask || !B.WriteAlpha, FBackEndPairCall{B, P.Y, P.Row, Row});
        P.Held = false;
        return;
    }
    DrawHeldRow(P, B);
    if (!(Y & 1) && BackEndTakesWide(B, true))
    {
        P.Held = true, P.Y = Y, P.Buffer = Buffer, P.Row = Row;
        return;
    }
    BackEnd(B, Y, X0, N, Row.Cs, 0, Row.Zs);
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
} // namespace
} // namespace GsDraw

#pragma GCC diagnostic pop
