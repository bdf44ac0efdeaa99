#include "console/gs/GsFastRaster.h"

#include <algorithm>
#include <cstring>

// The span loops are written for the compiler to vectorise (this file is
// built with -O3 and without contracted multiply-adds, so that the doubles
// of STQ come out as the general path's); the hottest have a second, AVX2
// body chosen when the processor starts the program.
#define XN_GS_KERNEL [[gnu::target_clones("avx2", "default")]]

namespace GsDraw
{
namespace
{
constexpr INT SPAN = GS_COORD_MASK + 1;

enum
{
    PIXEL_FRAME = 1, // the frame is written
    PIXEL_Z = 2,     // the depth is written
    PIXEL_ALPHA = 4, // the frame's alpha (FBMSK aside) is written
};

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

// What a texel fetch needs: the palette of an indexed texture holds its
// entries decoded (TEXA applied to a 16-bit CLUT, CSA's offset taken).
struct FFetch
{
    const BYTE* Mem;
    DWORD Mask;
    DWORD Ta0, Ta1;
    bool Aem;
    DWORD Palette[256];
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
    F.Mem = GsLocalMemory();
    F.Mask = T.Layout->UnitMask;
    F.Ta0 = (DWORD)T.Ta0 << 24;
    F.Ta1 = (DWORD)T.Ta1 << 24;
    F.Aem = T.Aem;
    if (T.Psm == SCE_GS_PSMT8)
        for (DWORD i = 0; i < 256; i++)
            F.Palette[i] = T.Clut16 ? Widen16(T, T.Clut[i]) : T.Clut[i];
    else if (T.Psm == SCE_GS_PSMT4)
        for (DWORD i = 0; i < 16; i++)
        {
            const DWORD I = i + (DWORD)T.Csa * 16;
            F.Palette[i] = T.Clut16 ? Widen16(T, T.Clut[I & 511]) : T.Clut[I & 255];
        }
}

template <INT Format>
[[gnu::always_inline]] inline DWORD Fetch(const FFetch& F, DWORD A)
{
    A &= F.Mask;
    if constexpr (Format == TEXEL_32)
    {
        DWORD V;
        std::memcpy(&V, F.Mem + (size_t)A * 4, 4);
        return V;
    }
    else if constexpr (Format == TEXEL_24)
    {
        DWORD V;
        std::memcpy(&V, F.Mem + (size_t)A * 4, 4);
        V &= 0xFFFFFF;
        return V | ((F.Aem && !V) ? 0 : F.Ta0);
    }
    else if constexpr (Format == TEXEL_16)
    {
        _WORD H;
        std::memcpy(&H, F.Mem + (size_t)A * 2, 2);
        const DWORD V = H;
        const DWORD Rgb = (V & 0x1F) << 3 | ((V >> 5) & 0x1F) << 11 | ((V >> 10) & 0x1F) << 19;
        return Rgb | ((V & 0x8000) ? F.Ta1 : (F.Aem && !(V & 0x7FFF)) ? 0 : F.Ta0);
    }
    else if constexpr (Format == TEXEL_8)
        return F.Palette[F.Mem[A]];
    else
        return F.Palette[(F.Mem[A >> 1] >> ((A & 1) * 4)) & 15];
}

// Bilinear weighting of four texels by Fu, Fv (sixteenths), two channels a
// word as the general path does.
[[gnu::always_inline]] inline DWORD Bilinear(DWORD C00, DWORD C10, DWORD C01, DWORD C11, DWORD Fu, DWORD Fv)
{
    const DWORD W00 = (16 - Fu) * (16 - Fv), W10 = Fu * (16 - Fv), W01 = (16 - Fu) * Fv, W11 = Fu * Fv;
    const DWORD Rb = (C00 & 0xFF00FF) * W00 + (C10 & 0xFF00FF) * W10 + (C01 & 0xFF00FF) * W01 + (C11 & 0xFF00FF) * W11;
    const DWORD Ga = ((C00 >> 8) & 0xFF00FF) * W00 + ((C10 >> 8) & 0xFF00FF) * W10 + ((C01 >> 8) & 0xFF00FF) * W01 +
                     ((C11 >> 8) & 0xFF00FF) * W11;
    return ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
}

// Two levels' colours mixed by F / 256.
XN_GS_KERNEL void MipBlend(DWORD* Out, const DWORD* Next, INT N, INT F)
{
    for (INT i = 0; i < N; i++)
    {
        DWORD C = 0;
        for (INT c = 0; c < 4; c++)
            C |= (DWORD)(((INT)((Out[i] >> (c * 8)) & 0xFF) * (256 - F) + (INT)((Next[i] >> (c * 8)) & 0xFF) * F) >> 8)
                 << (c * 8);
        Out[i] = C;
    }
}

/*-----------------------------------------------------------------------------
	Sprite texturing: U depends on x alone and V on y alone, so the texel
	columns a sprite reads are worked out once, and each texel row it reads is
	decoded once into a line of colours that the span's pixels pick from.
-----------------------------------------------------------------------------*/

struct FSpriteLevel
{
    INT M;
    const FLevel* Lv;
    INT K;                   // texel columns read
    DWORD Columns[2 * SPAN]; // their layout offsets, in order of first use
    _WORD Left[SPAN];        // per pixel: its (left) column's index
    _WORD Right[SPAN];       // linear: the column to the right's index
    BYTE Fu[SPAN];           // linear: the weight of the right column
    bool Contiguous;         // Left[i] = i (and Right[i] = i + 1)
    // The last two texel rows decoded.
    INT RowOf[2];
    DWORD Rows[2][2 * SPAN];
    INT Older;
};

struct FSpriteTexture
{
    FFetch Fetch;
    INT Format;
    FFilter Filter;
    FSpriteLevel Levels[2]; // level M, and M + 1 when blended
};

FSpriteTexture GSpriteTex;

// Column slots of a level, by texel column (generation-stamped).
INT GSlot[1024];
DWORD GSlotStamp[1024], GStamp;

DWORD ColumnSlot(FSpriteLevel& L, const FGsLayout& Layout, INT Column)
{
    if (GSlotStamp[Column] != GStamp)
    {
        GSlotStamp[Column] = GStamp;
        GSlot[Column] = L.K;
        L.Columns[L.K++] = Layout.X[Column];
    }
    return (DWORD)GSlot[Column];
}

// The columns of level L for the span's pixels of U coordinates Us.
void PrepareColumns(FSpriteLevel& L, const FTexture& T, const INT* Us, INT N, bool Linear)
{
    const FLevel& Lv = *L.Lv;
    const FGsLayout& Layout = *T.Layout;
    if (++GStamp == 0)
    {
        std::memset(GSlotStamp, 0, sizeof(GSlotStamp));
        GStamp = 1;
    }
    L.K = 0;
    L.Contiguous = true;
    L.RowOf[0] = L.RowOf[1] = -1;
    L.Older = 0;
    for (INT i = 0; i < N; i++)
    {
        const INT U = Us[i] >> L.M;
        if (!Linear)
        {
            L.Left[i] = (_WORD)ColumnSlot(L, Layout, Wrap(U >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
            L.Contiguous &= L.Left[i] == i;
            continue;
        }
        const INT Su = U - 8;
        L.Left[i] = (_WORD)ColumnSlot(L, Layout, Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        L.Right[i] = (_WORD)ColumnSlot(L, Layout, Wrap((Su >> 4) + 1, T.Wms, Lv.W, Lv.MinU, Lv.MaxU));
        L.Fu[i] = (BYTE)(Su & 15);
        L.Contiguous &= L.Left[i] == i && L.Right[i] == i + 1;
    }
}

template <INT Format>
XN_GS_KERNEL void DecodeRow(const FFetch& F, DWORD Row, const DWORD* Columns, INT K, DWORD* Out)
{
    for (INT k = 0; k < K; k++)
        Out[k] = Fetch<Format>(F, Row + Columns[k]);
}

// The decoded texel row R of a level (wrapped already).
const DWORD* TexelRowOf(FSpriteTexture& S, FSpriteLevel& L, const FTexture& T, INT R)
{
    for (INT j = 0; j < 2; j++)
        if (L.RowOf[j] == R)
            return L.Rows[j];
    const INT j = L.Older;
    L.Older ^= 1;
    L.RowOf[j] = R;
    const DWORD Row = TexelRow(*T.Layout, *L.Lv, (DWORD)R);
    switch (S.Format)
    {
    case TEXEL_32: DecodeRow<TEXEL_32>(S.Fetch, Row, L.Columns, L.K, L.Rows[j]); break;
    case TEXEL_24: DecodeRow<TEXEL_24>(S.Fetch, Row, L.Columns, L.K, L.Rows[j]); break;
    case TEXEL_16: DecodeRow<TEXEL_16>(S.Fetch, Row, L.Columns, L.K, L.Rows[j]); break;
    case TEXEL_8: DecodeRow<TEXEL_8>(S.Fetch, Row, L.Columns, L.K, L.Rows[j]); break;
    default: DecodeRow<TEXEL_4>(S.Fetch, Row, L.Columns, L.K, L.Rows[j]); break;
    }
    return L.Rows[j];
}

XN_GS_KERNEL void PickNearest(DWORD* Out, const DWORD* Row, const _WORD* Left, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = Row[Left[i]];
}

XN_GS_KERNEL void FilterContiguous(DWORD* Out, const DWORD* R0, const DWORD* R1, const BYTE* Fu, DWORD Fv, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = Bilinear(R0[i], R0[i + 1], R1[i], R1[i + 1], Fu[i], Fv);
}

XN_GS_KERNEL void FilterPicked(DWORD* Out, const DWORD* R0, const DWORD* R1, const _WORD* Left, const _WORD* Right,
                               const BYTE* Fu, DWORD Fv, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = Bilinear(R0[Left[i]], R0[Right[i]], R1[Left[i]], R1[Right[i]], Fu[i], Fv);
}

// The texture's colours of a sprite's span at V (1/16 texel).
void SpriteTexels(FSpriteTexture& S, const FTexture& T, INT V, INT N, DWORD* Out, DWORD* Scratch)
{
    for (INT l = 0; l < (S.Filter.F ? 2 : 1); l++)
    {
        FSpriteLevel& L = S.Levels[l];
        const FLevel& Lv = *L.Lv;
        DWORD* Dest = l ? Scratch : Out;
        const INT Vm = V >> L.M;
        if (!S.Filter.Linear)
        {
            const DWORD* Row = TexelRowOf(S, L, T, Wrap(Vm >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
            if (L.Contiguous)
                std::memcpy(Dest, Row, (size_t)N * 4);
            else
                PickNearest(Dest, Row, L.Left, N);
            continue;
        }
        const INT Sv = Vm - 8;
        const INT R0 = Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV), R1 = Wrap((Sv >> 4) + 1, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV);
        const DWORD* Row0 = TexelRowOf(S, L, T, R0);
        const DWORD* Row1 = TexelRowOf(S, L, T, R1);
        if (L.Contiguous)
            FilterContiguous(Dest, Row0, Row1, L.Fu, (DWORD)Sv & 15, N);
        else
            FilterPicked(Dest, Row0, Row1, L.Left, L.Right, L.Fu, (DWORD)Sv & 15, N);
    }
    if (S.Filter.F)
        MipBlend(Out, Scratch, N, S.Filter.F);
}

/*-----------------------------------------------------------------------------
	Triangle texturing: each pixel its own coordinates.
-----------------------------------------------------------------------------*/

template <INT Format, bool Linear>
XN_GS_KERNEL void SampleSpan(const FFetch& F, const FTexture& T, INT M, const INT* Us, const INT* Vs, INT N, DWORD* Out)
{
    const FLevel& Lv = T.Levels[M];
    const FGsLayout& L = *T.Layout;
    for (INT i = 0; i < N; i++)
    {
        const INT U = Us[i] >> M, V = Vs[i] >> M;
        if (!Linear)
        {
            const DWORD Row = TexelRow(L, Lv, (DWORD)Wrap(V >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
            Out[i] = Fetch<Format>(F, Row + L.X[(DWORD)Wrap(U >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK]);
            continue;
        }
        const INT Su = U - 8, Sv = V - 8;
        const DWORD X0 = L.X[(DWORD)Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
        const DWORD X1 = L.X[(DWORD)Wrap((Su >> 4) + 1, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
        const DWORD R0 = TexelRow(L, Lv, (DWORD)Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
        const DWORD R1 = TexelRow(L, Lv, (DWORD)Wrap((Sv >> 4) + 1, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
        Out[i] = Bilinear(Fetch<Format>(F, R0 + X0), Fetch<Format>(F, R0 + X1), Fetch<Format>(F, R1 + X0),
                          Fetch<Format>(F, R1 + X1), (DWORD)Su & 15, (DWORD)Sv & 15);
    }
}

void SampleSpanAny(const FFetch& F, const FTexture& T, INT Format, INT M, bool Linear, const INT* Us, const INT* Vs,
                   INT N, DWORD* Out)
{
#define XN_SAMPLE(Fmt)                                                                                                 \
    case Fmt:                                                                                                         \
        if (Linear)                                                                                                    \
            SampleSpan<Fmt, true>(F, T, M, Us, Vs, N, Out);                                                           \
        else                                                                                                          \
            SampleSpan<Fmt, false>(F, T, M, Us, Vs, N, Out);                                                          \
        break;
    switch (Format)
    {
        XN_SAMPLE(TEXEL_32)
        XN_SAMPLE(TEXEL_24)
        XN_SAMPLE(TEXEL_16)
        XN_SAMPLE(TEXEL_8)
        XN_SAMPLE(TEXEL_4)
    }
#undef XN_SAMPLE
}

/*-----------------------------------------------------------------------------
	Colour: the texture function and fog.
-----------------------------------------------------------------------------*/

template <INT Tfx, bool Tcc>
[[gnu::always_inline]] inline DWORD CombineOne(DWORD T, DWORD F)
{
    const INT Af = (INT)(F >> 24), At = (INT)(T >> 24);
    DWORD Rgb;
    if constexpr (Tfx == 1)
        Rgb = T & 0xFFFFFF;
    else
    {
        const INT Add = Tfx == 0 ? 0 : Af;
        Rgb = 0;
        for (INT c = 0; c < 3; c++)
        {
            const INT C = (((INT)((T >> (c * 8)) & 0xFF) * (INT)((F >> (c * 8)) & 0xFF)) >> 7) + Add;
            Rgb |= (DWORD)(C > 255 ? 255 : C) << (c * 8);
        }
    }
    INT A = Af;
    if constexpr (Tcc)
    {
        A = Tfx == 0 ? (At * Af) >> 7 : Tfx == 2 ? At + Af : At;
        A = A > 255 ? 255 : A;
    }
    return Rgb | (DWORD)A << 24;
}

// Texels (in place) combined with the vertex colours Fs, or the one colour F.
template <INT Tfx, bool Tcc>
XN_GS_KERNEL void CombineSpan(DWORD* C, const DWORD* Fs, DWORD F, INT N)
{
    if (Fs)
        for (INT i = 0; i < N; i++)
            C[i] = CombineOne<Tfx, Tcc>(C[i], Fs[i]);
    else
        for (INT i = 0; i < N; i++)
            C[i] = CombineOne<Tfx, Tcc>(C[i], F);
}

void Combine(const FTexture& T, DWORD* C, const DWORD* Fs, DWORD F, INT N)
{
    // Decal with the texel's alpha, and modulating by the unit colour 0x80,
    // leave the texel as it is.
    if (!Fs && T.Tcc && (T.Tfx == 1 || (T.Tfx == 0 && F == 0x80808080u)))
        return;
    switch (T.Tfx * 2 + T.Tcc)
    {
    case 0: CombineSpan<0, false>(C, Fs, F, N); break;
    case 1: CombineSpan<0, true>(C, Fs, F, N); break;
    case 2: CombineSpan<1, false>(C, Fs, F, N); break;
    case 3: CombineSpan<1, true>(C, Fs, F, N); break;
    case 4: CombineSpan<2, false>(C, Fs, F, N); break;
    case 5: CombineSpan<2, true>(C, Fs, F, N); break;
    case 6: CombineSpan<3, false>(C, Fs, F, N); break;
    default: CombineSpan<3, true>(C, Fs, F, N); break;
    }
}

[[gnu::always_inline]] inline DWORD FogOne(DWORD C, INT F, INT R, INT G, INT B)
{
    const INT Cr = (F * (INT)(C & 0xFF) + (255 - F) * R) >> 8;
    const INT Cg = (F * (INT)((C >> 8) & 0xFF) + (255 - F) * G) >> 8;
    const INT Cb = (F * (INT)((C >> 16) & 0xFF) + (255 - F) * B) >> 8;
    return (DWORD)Cr | (DWORD)Cg << 8 | (DWORD)Cb << 16 | (C & 0xFF000000);
}

XN_GS_KERNEL void FogSpan(DWORD* C, const BYTE* Fs, INT F, INT N, INT R, INT G, INT B)
{
    if (Fs)
        for (INT i = 0; i < N; i++)
            C[i] = FogOne(C[i], Fs[i], R, G, B);
    else
        for (INT i = 0; i < N; i++)
            C[i] = FogOne(C[i], F, R, G, B);
}

/*-----------------------------------------------------------------------------
	The frame's value: blending, dithering, COLCLAMP, FBA, the format and
	FBMSK.
-----------------------------------------------------------------------------*/

struct FFrameSetup
{
    bool Frame16, Ct24, Blend, Pabe, ColClamp, Fba, Dither;
    // Blend selectors as masks: A = Cs & A0 | Cd & A1, and so on.
    DWORD A0, A1, B0, B1, D0, D1, C0, C1, C2;
    DWORD Fix;
    DWORD Mask, MaskNoAlpha;     // kept bits of a 32-bit frame
    DWORD Mask16, Mask16NoAlpha; // of a 16-bit one
    INT Dimx[4][4];
};

void PrepareFrame(const FState& S, bool Blend, FFrameSetup& F)
{
    F.Frame16 = S.FLayout->Bits == 16;
    F.Ct24 = S.Fpsm == SCE_GS_PSMCT24;
    F.Blend = Blend;
    F.Pabe = S.Pabe;
    F.ColClamp = S.ColClamp;
    F.Fba = S.Fba;
    F.Dither = S.Dither;
    auto Sel = [](INT V, INT Which) { return V == Which ? ~0u : 0u; };
    F.A0 = Sel(S.BlendA, 0), F.A1 = Sel(S.BlendA, 1);
    F.B0 = Sel(S.BlendB, 0), F.B1 = Sel(S.BlendB, 1);
    F.D0 = Sel(S.BlendD, 0), F.D1 = Sel(S.BlendD, 1);
    F.C0 = Sel(S.BlendC, 0), F.C1 = Sel(S.BlendC, 1), F.C2 = S.BlendC >= 2 ? ~0u : 0u;
    F.Fix = (DWORD)S.Fix;
    auto To16 = [](DWORD M) {
        return ((M >> 3) & 0x1F) | ((M >> 11) & 0x1F) << 5 | ((M >> 19) & 0x1F) << 10 | ((M >> 31) & 1) << 15;
    };
    F.Mask = S.FbMask | (F.Ct24 ? 0xFF000000u : 0);
    F.MaskNoAlpha = S.FbMask | 0xFF000000u;
    F.Mask16 = To16(S.FbMask);
    F.Mask16NoAlpha = To16(S.FbMask | 0xFF000000u);
    std::memcpy(F.Dimx, S.Dimx, sizeof(F.Dimx));
}

// The frame's new value for colour C over Stored, Dither added to each
// channel.
template <bool Frame16, bool Blend>
[[gnu::always_inline]] inline DWORD FrameOf(const FFrameSetup& F, DWORD C, DWORD Stored, INT Dither, bool WriteAlpha)
{
    const DWORD As = C >> 24;
    INT Out[3];
    if constexpr (Blend)
    {
        DWORD Cd;
        if constexpr (Frame16)
            Cd = (Stored & 0x1F) << 3 | ((Stored >> 5) & 0x1F) << 11 | ((Stored >> 10) & 0x1F) << 19 |
                 ((Stored & 0x8000) ? 0x80u << 24 : 0);
        else
            Cd = F.Ct24 ? (Stored & 0xFFFFFF) | 0x80u << 24 : Stored;
        const INT Cv = (INT)((As & F.C0) | ((Cd >> 24) & F.C1) | (F.Fix & F.C2));
        const bool On = !(F.Pabe && As < 0x80);
        for (INT c = 0; c < 3; c++)
        {
            const DWORD Cs = (C >> (c * 8)) & 0xFF, D = (Cd >> (c * 8)) & 0xFF;
            const INT A = (INT)((Cs & F.A0) | (D & F.A1)), B = (INT)((Cs & F.B0) | (D & F.B1));
            const INT Dv = (INT)((Cs & F.D0) | (D & F.D1));
            Out[c] = On ? (((A - B) * Cv) >> 7) + Dv : (INT)Cs;
        }
    }
    else
        for (INT c = 0; c < 3; c++)
            Out[c] = (INT)((C >> (c * 8)) & 0xFF);
    for (INT c = 0; c < 3; c++)
    {
        const INT V = Out[c] + Dither;
        Out[c] = F.ColClamp ? (V < 0 ? 0 : V > 255 ? 255 : V) : (V & 0xFF);
    }
    const DWORD A = F.Fba ? As | 0x80 : As;
    if constexpr (Frame16)
    {
        const DWORD V = (DWORD)(Out[0] >> 3) | (DWORD)(Out[1] >> 3) << 5 | (DWORD)(Out[2] >> 3) << 10 | (A >> 7) << 15;
        const DWORD M = WriteAlpha ? F.Mask16 : F.Mask16NoAlpha;
        return (Stored & M) | (V & ~M);
    }
    else
    {
        const DWORD M = WriteAlpha ? F.Mask : F.MaskNoAlpha;
        return (Stored & M) | (((DWORD)Out[0] | (DWORD)Out[1] << 8 | (DWORD)Out[2] << 16 | A << 24) & ~M);
    }
}

// A span's frame values: colours Cs (or the one colour C) over Stored, the
// dither of its row (by x & 3), the alpha written where the flags say.
template <bool Frame16, bool Blend>
XN_GS_KERNEL void FrameSpan(const FFrameSetup& F, DWORD* Out, const DWORD* Cs, DWORD C, const DWORD* Stored,
                            const INT* Dither, INT X0, const BYTE* Flags, bool WriteAlpha, INT N)
{
    for (INT i = 0; i < N; i++)
        Out[i] = FrameOf<Frame16, Blend>(F, Cs ? Cs[i] : C, Stored[i], Dither[(X0 + i) & 3],
                                         Flags ? (bool)(Flags[i] & PIXEL_ALPHA) : WriteAlpha);
}

// Without flags, WriteAlpha says for every pixel whether its alpha is
// written.
void FrameValues(const FFrameSetup& F, DWORD* Out, const DWORD* Cs, DWORD C, const DWORD* Stored, INT Y, INT X0,
                 const BYTE* Flags, bool WriteAlpha, INT N)
{
    INT Dither[4] = {};
    if (F.Dither)
        for (INT x = 0; x < 4; x++)
            Dither[x] = F.Dimx[Y & 3][x];
    switch ((F.Frame16 ? 2 : 0) + (F.Blend ? 1 : 0))
    {
    case 0: FrameSpan<false, false>(F, Out, Cs, C, Stored, Dither, X0, Flags, WriteAlpha, N); break;
    case 1: FrameSpan<false, true>(F, Out, Cs, C, Stored, Dither, X0, Flags, WriteAlpha, N); break;
    case 2: FrameSpan<true, false>(F, Out, Cs, C, Stored, Dither, X0, Flags, WriteAlpha, N); break;
    default: FrameSpan<true, true>(F, Out, Cs, C, Stored, Dither, X0, Flags, WriteAlpha, N); break;
    }
}

/*-----------------------------------------------------------------------------
	Buffer rows: loads and stores of a span's pixels.
-----------------------------------------------------------------------------*/

XN_GS_KERNEL void LoadSpan32(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    const BYTE* M = GsLocalMemory();
    for (INT i = 0; i < N; i++)
        std::memcpy(&Out[i], M + (size_t)((Row + L.X[X0 + i]) & L.UnitMask) * 4, 4);
}

XN_GS_KERNEL void LoadSpan16(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    const BYTE* M = GsLocalMemory();
    for (INT i = 0; i < N; i++)
    {
        _WORD H;
        std::memcpy(&H, M + (size_t)((Row + L.X[X0 + i]) & L.UnitMask) * 2, 2);
        Out[i] = H;
    }
}

void LoadSpan(const FGsLayout& L, DWORD Row, INT X0, INT N, DWORD* Out)
{
    if (L.Bits == 16)
        LoadSpan16(L, Row, X0, N, Out);
    else
        LoadSpan32(L, Row, X0, N, Out);
}

// Stores the span's values where Flags has Bit (every pixel without flags).
XN_GS_KERNEL void StoreSpan32(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    BYTE* M = GsLocalMemory();
    for (INT i = 0; i < N; i++)
        if (!Flags || (Flags[i] & Bit))
            std::memcpy(M + (size_t)((Row + L.X[X0 + i]) & L.UnitMask) * 4, &V[i], 4);
}

XN_GS_KERNEL void StoreSpan16(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    BYTE* M = GsLocalMemory();
    for (INT i = 0; i < N; i++)
        if (!Flags || (Flags[i] & Bit))
        {
            const _WORD H = (_WORD)V[i];
            std::memcpy(M + (size_t)((Row + L.X[X0 + i]) & L.UnitMask) * 2, &H, 2);
        }
}

void StoreSpan(const FGsLayout& L, DWORD Row, INT X0, INT N, const DWORD* V, const BYTE* Flags, BYTE Bit)
{
    if (L.Bits == 16)
        StoreSpan16(L, Row, X0, N, V, Flags, Bit);
    else
        StoreSpan32(L, Row, X0, N, V, Flags, Bit);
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
    // The depth: one value for the primitive, or per pixel.
    DWORD Z;
    // Depth written by the primitive's own pass (a sprite's unconditional
    // constant), not span by span.
    bool ZElsewhere;
    FFrameSetup Frame;
};

// The span's buffers.
alignas(64) DWORD GColour[SPAN];
alignas(64) DWORD GScratch[SPAN];
alignas(64) DWORD GStored[SPAN];
alignas(64) DWORD GOut[SPAN];
alignas(64) DWORD GDepth[SPAN];
alignas(64) BYTE GFlags[SPAN];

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
    FrameValues(B.Frame, GOut, Cs, C, GStored, Y, X0, Flags, B.WriteAlpha, N);
    StoreSpan(FL, FRow, X0, N, GOut, Flags, PIXEL_FRAME);
}

/*-----------------------------------------------------------------------------
	Block walks: a rectangle of a buffer, whole blocks as runs of memory and
	the rest row by row. Order does not matter to the functions they apply:
	every pixel takes the same function of what it overwrites.
-----------------------------------------------------------------------------*/

// Applies Map to the stored values (widened to words) of every pixel of
// the rectangle, in place.
template <typename FMap>
void MapRectangle(const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT X1, INT Y0, INT Y1, const FMap& Map)
{
    BYTE* M = GsLocalMemory();
    const bool Bits16 = L.Bits == 16;
    const INT Bx = Bits16 ? 16 : 8, By = 8;
    const INT Units = GS_BLOCK_BYTES * 8 / L.Bits; // units of a block: 64 words or 128 halves
    INT y = Y0;
    while (y <= Y1)
    {
        const bool Band = !(y & (By - 1)) && y + By - 1 <= Y1;
        if (!Band)
        {
            const DWORD Row = GsRowAddress(L, Base, Bw, (DWORD)y);
            LoadSpan(L, Row, X0, X1 - X0 + 1, GScratch);
            Map(GScratch, X1 - X0 + 1);
            StoreSpan(L, Row, X0, X1 - X0 + 1, GScratch, nullptr, 0);
            y++;
            continue;
        }
        // A band of whole block rows: its partial blocks left and right row
        // by row, its whole blocks one run each.
        const INT First = (X0 + Bx - 1) & ~(Bx - 1), Last = ((X1 + 1) & ~(Bx - 1)) - 1;
        const DWORD Row = GsRowAddress(L, Base, Bw, (DWORD)y);
        if (First > Last)
        {
            for (INT r = 0; r < By; r++)
            {
                const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)(y + r));
                LoadSpan(L, R, X0, X1 - X0 + 1, GScratch);
                Map(GScratch, X1 - X0 + 1);
                StoreSpan(L, R, X0, X1 - X0 + 1, GScratch, nullptr, 0);
            }
            y += By;
            continue;
        }
        for (INT r = 0; r < By; r++)
        {
            const DWORD R = GsRowAddress(L, Base, Bw, (DWORD)(y + r));
            if (First > X0)
            {
                LoadSpan(L, R, X0, First - X0, GScratch);
                Map(GScratch, First - X0);
                StoreSpan(L, R, X0, First - X0, GScratch, nullptr, 0);
            }
            if (Last < X1)
            {
                LoadSpan(L, R, Last + 1, X1 - Last, GScratch);
                Map(GScratch, X1 - Last);
                StoreSpan(L, R, Last + 1, X1 - Last, GScratch, nullptr, 0);
            }
        }
        for (INT x = First; x <= Last; x += Bx)
        {
            // The block's first unit: its corner's address.
            const DWORD Unit = (Row + L.X[x]) & L.UnitMask;
            if (Bits16)
            {
                _WORD* P = (_WORD*)(M + (size_t)Unit * 2);
                for (INT i = 0; i < Units; i++)
                    GScratch[i] = P[i];
                Map(GScratch, Units);
                for (INT i = 0; i < Units; i++)
                    P[i] = (_WORD)GScratch[i];
            }
            else
                Map((DWORD*)(M + (size_t)Unit * 4), Units);
        }
        y += By;
    }
}

XN_GS_KERNEL void FillWords(DWORD* P, INT N, DWORD V)
{
    for (INT i = 0; i < N; i++)
        P[i] = V;
}

XN_GS_KERNEL void KeepAndSet(DWORD* P, INT N, DWORD Keep, DWORD V)
{
    for (INT i = 0; i < N; i++)
        P[i] = (P[i] & Keep) | V;
}

/*-----------------------------------------------------------------------------
	Set-up shared by sprites and triangles.
-----------------------------------------------------------------------------*/

// The back end's decisions for a primitive of colours whose alpha is Alpha
// when AlphaKnown. Answers false when nothing is drawn.
bool PrepareBackEnd(const FState& S, DWORD Attr, bool AlphaKnown, DWORD Alpha, FBackEnd& B)
{
    B.S = &S;
    B.ReadFrame = ReadsFrame(S, Attr);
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

/*-----------------------------------------------------------------------------
	Sprites.
-----------------------------------------------------------------------------*/

// The sprite's frame and depth through block walks: no texture, no dither,
// no per-pixel test. Answers false when it does not apply.
bool SpriteByBlocks(const FState& S, const FBackEnd& B, DWORD Colour, INT X0, INT X1, INT Y0, INT Y1)
{
    if (B.Frame.Dither || B.AlphaTest || B.DepthTest || (B.DestTest && B.WriteZ))
        return false;
    const bool Frame16 = B.Frame.Frame16;
    if (B.WriteZ)
    {
        const DWORD Z = B.Z;
        if (S.Zpsm == SCE_GS_PSMZ24)
            MapRectangle(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1,
                         [Z](DWORD* P, INT N) { KeepAndSet(P, N, 0xFF000000, Z); });
        else
            MapRectangle(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1, [Z](DWORD* P, INT N) { FillWords(P, N, Z); });
    }
    if (!B.WriteFrame)
        return true;
    const FFrameSetup& F = B.Frame;
    if (!B.ReadFrame)
    {
        const DWORD V = Frame16 ? FrameOf<true, false>(F, Colour, 0, 0, B.WriteAlpha)
                                : FrameOf<false, false>(F, Colour, 0, 0, B.WriteAlpha);
        MapRectangle(*S.FLayout, S.Fbp, S.Fbw, X0, X1, Y0, Y1, [V](DWORD* P, INT N) { FillWords(P, N, V); });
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

alignas(64) INT GUs[SPAN];

} // namespace

bool FastSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    if ((Attr & ATTR_BLEND) && (S.BlendA == 3 || S.BlendB == 3 || S.BlendD == 3))
        return false;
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
    const DWORD Z = Bv->Z;
    const INT Fog = Bv->F;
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
        Flat = FogOne(Flat, Fog, S.FogR, S.FogG, S.FogB);
    const bool AlphaKnown = !Textured || !T.Tcc;
    FBackEnd B;
    B.Z = Z > S.ZMax ? S.ZMax : Z;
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
    Stats().Paths[GS_PATH_SPANS]++;
    // An unconditional depth of one value goes in by blocks first (it shares
    // no memory with the frame or the texture).
    if (B.WriteZ && !B.AlphaTest && !B.DestTest && !B.DepthTest)
    {
        const DWORD Zc = B.Z;
        if (S.Zpsm == SCE_GS_PSMZ24)
            MapRectangle(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1,
                         [Zc](DWORD* P, INT N) { KeepAndSet(P, N, 0xFF000000, Zc); });
        else
            MapRectangle(*S.ZLayout, S.Zbp, S.Fbw, X0, X1, Y0, Y1, [Zc](DWORD* P, INT N) { FillWords(P, N, Zc); });
        B.ZElsewhere = true;
    }
    const INT N = X1 - X0 + 1;
    FSpriteTexture& St = GSpriteTex;
    if (Textured)
    {
        St.Format = TexelFormatOf(T.Psm);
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
    for (INT y = Y0; y <= Y1; y++)
    {
        if (!Textured)
        {
            BackEnd(B, y, X0, N, nullptr, Flat, nullptr);
            continue;
        }
        const INT Vy = Uv ? Va + (INT)FloorDiv((SQWORD)(Vb - Va) * (16 * y - Ya), Yb - Ya)
                          : StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, T.Th);
        SpriteTexels(St, T, Vy, N, GColour, GScratch);
        Combine(T, GColour, nullptr, Colour, N);
        if (Attr & ATTR_FOG)
            FogSpan(GColour, nullptr, Fog, N, S.FogR, S.FogG, S.FogB);
        BackEnd(B, y, X0, N, GColour, 0, nullptr);
    }
    return true;
}

/*-----------------------------------------------------------------------------
	Triangles.
-----------------------------------------------------------------------------*/

namespace
{
alignas(64) INT GVs[SPAN];
alignas(64) DWORD GGouraud[SPAN];
alignas(64) BYTE GFogs[SPAN];
alignas(64) INT GChannel[4][SPAN];

// The attribute's values along a span, stepping exactly.
XN_GS_KERNEL void StepSpan(FStep& St, INT* Out, INT N)
{
    if (St.Dq == 0 && St.Dr == 0)
    {
        for (INT i = 0; i < N; i++)
            Out[i] = (INT)St.Q;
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

XN_GS_KERNEL void StqSpan(const double* Sv, const double* Tv, const double* Qv, double W0, double W1, double W2,
                          double A0, double A1, double A2, INT N, double Su, double Sv16, INT* Us, INT* Vs)
{
    for (INT i = 0; i < N; i++)
    {
        const double w0 = W0 + (double)i * A0, w1 = W1 + (double)i * A1, w2 = W2 + (double)i * A2;
        const double Sn = Sv[0] * w0 + Sv[1] * w1 + Sv[2] * w2;
        const double Tn = Tv[0] * w0 + Tv[1] * w1 + Tv[2] * w2;
        const double Qn = Qv[0] * w0 + Qv[1] * w1 + Qv[2] * w2;
        Us[i] = ToFixed(Sn / Qn * Su);
        Vs[i] = ToFixed(Tn / Qn * Sv16);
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
    if ((Attr & ATTR_BLEND) && (S.BlendA == 3 || S.BlendB == 3 || S.BlendD == 3))
        return false;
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
    // Columns the triangle can cover (the rows' spans lie inside).
    const INT Bx0 = std::max((INT)FloorDiv(MinX, 16), S.ScX0), Bx1 = std::min((INT)FloorDiv(MaxX, 16) + 1, S.ScX1);
    if (Y0 > Y1 || Bx0 > Bx1)
    {
        // Nothing covered: the general path's walk finds no pixel either.
        return true;
    }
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
    FStep Step[ATTRS] = {};
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
            Step[k].Init(Values[k][0] * Ae[0] + Values[k][1] * Ae[1] + Values[k][2] * Ae[2], W);
    const double Sv[3] = {V[0].S, V[1].S, V[2].S}, Tv[3] = {V[0].T, V[1].T, V[2].T}, Qv[3] = {V[0].Q, V[1].Q, V[2].Q};

    const DWORD Flat = ColourOf(V[2]);
    const bool AlphaKnown = !Gouraud && (!Textured || !T.Tcc);
    FBackEnd B;
    B.Z = V[2].Z > S.ZMax ? S.ZMax : V[2].Z;
    if (!PrepareBackEnd(S, Attr, AlphaKnown, Flat >> 24, B))
    {
        // Drawn into nothing; count the pixels as the general path does.
        B.WriteFrame = B.WriteZ = false;
        B.AlphaTest = B.DestTest = B.DepthTest = false;
        B.ReadFrame = false;
    }
    Stats().Paths[GS_PATH_SPANS]++;
    FSpriteTexture& St = GSpriteTex;
    if (Textured)
        PrepareFetch(T, St.Fetch);
    const INT Format = Textured ? TexelFormatOf(T.Psm) : 0;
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
                Step[k].Seek((__int128)Values[k][0] * Wx[0] + (__int128)Values[k][1] * Wx[1] +
                             (__int128)Values[k][2] * Wx[2]);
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
        const BYTE* Fogs = nullptr;
        if (Attr & ATTR_FOG)
        {
            StepSpan(Step[AF], (INT*)GScratch, N);
            for (INT i = 0; i < N; i++)
                GFogs[i] = (BYTE)GScratch[i];
            Fogs = GFogs;
        }
        const DWORD* Cs;
        if (Textured)
        {
            if (Uv)
            {
                StepSpan(Step[AU], GUs, N);
                StepSpan(Step[AV], GVs, N);
            }
            else
                StqSpan(Sv, Tv, Qv, (double)Wx[0], (double)Wx[1], (double)Wx[2], (double)Ae[0], (double)Ae[1],
                        (double)Ae[2], N, (double)(1 << (T.Tw + 4)), (double)(1 << (T.Th + 4)), GUs, GVs);
            SampleSpanAny(St.Fetch, T, Format, Filter.M, Filter.Linear, GUs, GVs, N, GColour);
            if (Filter.F)
            {
                SampleSpanAny(St.Fetch, T, Format, Filter.M + 1, Filter.Linear, GUs, GVs, N, GOut);
                MipBlend(GColour, GOut, N, Filter.F);
            }
            Combine(T, GColour, Vertex, Flat, N);
            Cs = GColour;
        }
        else if (Vertex)
        {
            std::memcpy(GColour, Vertex, (size_t)N * 4);
            Cs = GColour;
        }
        else
        {
            for (INT i = 0; i < N; i++)
                GColour[i] = Flat;
            Cs = GColour;
        }
        if (Fogs)
            FogSpan(GColour, Fogs, 0, N, S.FogR, S.FogG, S.FogB);
        BackEnd(B, y, X0, N, Cs, 0, Zs);
    }
    return true;
}

} // namespace GsDraw
