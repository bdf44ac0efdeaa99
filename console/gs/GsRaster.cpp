/*
 * Turns GS primitives into pixels in local memory. GsRasterDraw counts and, when asked, records a
 * primitive, then passes it to the hook, the workers or GsRasterDrawWith, which tries the fast
 * paths before the general routines here. Those work out the covered pixels and the values
 * interpolated at them, and give Plot an FFragment to texture, fog, test, blend and store; spans
 * of one constant value bypass Plot. The hook and the general-only flag are shared state, changed
 * only after the workers are drained.
 */
#include "console/gs/GsRaster.h"

#include "console/gs/GsDrawState.h"
#include "console/gs/GsFastRaster.h"
#include "console/gs/GsWorkers.h"
#include "console/host/GsHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace GsDraw;

// While set, it takes primitives in place of both the workers and the rasteriser.
FGsRasterHook GHook;
bool GGeneralOnly;
bool GTracing;
// Grows by one entry a primitive while tracing is on, without a limit.
std::vector<FGsTraceEntry> GTrace;

/*-----------------------------------------------------------------------------
	Texels.
-----------------------------------------------------------------------------*/

// A texel's value as a colour.
[[gnu::always_inline]] inline DWORD Decode(const FTexture& T, DWORD A)
{
    // A is a masked address in the texture format's own units (words, halves, bytes or nibbles),
    // so it has no meaning for a format of another size.
    const DWORD* Clut = T.Clut;
    switch (T.Psm)
    {
    case SCE_GS_PSMCT32:
    case SCE_GS_PSMZ32: return GsLoad32(A);
    case SCE_GS_PSMCT24:
    case SCE_GS_PSMZ24:
    {
        const DWORD W = GsLoad32(A) & 0xFFFFFF;
        // These formats store no alpha. Ta0 supplies it, except that with Aem a wholly black texel
        // becomes transparent.
        return W | (DWORD)((T.Aem && !W) ? 0 : T.Ta0) << 24;
    }
    case SCE_GS_PSMT8:
    {
        const DWORD I = GsLocalMemory()[A];
        return T.Clut16 ? Widen16(T, Clut[I]) : Clut[I];
    }
    case SCE_GS_PSMT4:
    {
        // Csa picks a run of 16 entries: Csa 2 and index 5 give entry 37. The masks below wrap the
        // sum at 512 entries for a 16-bit palette and at 256 for a 32-bit one.
        const DWORD I = GsLoad4(A) + (DWORD)T.Csa * 16;
        return T.Clut16 ? Widen16(T, Clut[I & 511]) : Clut[I & 255];
    }
    default: return Widen16(T, GsLoad16(A));
    }
}

// X and Y must have been through Wrap for this level. The mask comes after the sum, so a texture
// running past the end of memory continues at its start.
inline DWORD Texel(const FTexture& T, const FLevel& Lv, INT X, INT Y)
{
    const FGsLayout& L = *T.Layout;
    return Decode(T, (TexelRow(L, Lv, (DWORD)Y) + L.X[(DWORD)X & GS_COORD_MASK]) & L.UnitMask);
}

// U and V are in 1/16 texel of level 0 whatever M is; the shift by M scales them to the level.
[[gnu::always_inline]] inline DWORD SampleLevel(const FTexture& T, INT M, INT U, INT V, bool Linear)
{
    const FLevel& Lv = T.Levels[M];
    U >>= M, V >>= M;
    if (!Linear)
        return Texel(T, Lv, Wrap(U >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU), Wrap(V >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    // Texel centres lie at 8 mod 16, so going back half a texel makes the quotient the left texel
    // and the remainder the right one's weight. U = 20 gives Su = 12: texel 0 weighs 4/16 and
    // texel 1 weighs 12/16.
    const INT Su = U - 8, Sv = V - 8;
    const DWORD Fu = (DWORD)Su & 15, Fv = (DWORD)Sv & 15;
    // On a texel's centre the other three weigh nothing (copies 1:1 and 2:1).
    if (!(Fu | Fv))
        return Texel(T, Lv, Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU), Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const FGsLayout& L = *T.Layout;
    // Both neighbours are wrapped separately, as the texel after the last may be the first again.
    // Two x parts and two row parts then make all four addresses.
    const DWORD X0 = L.X[(DWORD)Wrap(Su >> 4, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
    const DWORD X1 = L.X[(DWORD)Wrap((Su >> 4) + 1, T.Wms, Lv.W, Lv.MinU, Lv.MaxU) & GS_COORD_MASK];
    const DWORD R0 = TexelRow(L, Lv, (DWORD)Wrap(Sv >> 4, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const DWORD R1 = TexelRow(L, Lv, (DWORD)Wrap((Sv >> 4) + 1, T.Wmt, Lv.H, Lv.MinV, Lv.MaxV));
    const DWORD C00 = Decode(T, (R0 + X0) & L.UnitMask), C10 = Decode(T, (R0 + X1) & L.UnitMask);
    const DWORD C01 = Decode(T, (R1 + X0) & L.UnitMask), C11 = Decode(T, (R1 + X1) & L.UnitMask);
    // Two channels a word (red and blue, green and alpha): each weighted sum
    // stays below 2^16 since the weights add up to 256.
    const DWORD W00 = (16 - Fu) * (16 - Fv), W10 = Fu * (16 - Fv), W01 = (16 - Fu) * Fv, W11 = Fu * Fv;
    const DWORD Rb = (C00 & 0xFF00FF) * W00 + (C10 & 0xFF00FF) * W10 + (C01 & 0xFF00FF) * W01 + (C11 & 0xFF00FF) * W11;
    // Green and alpha were moved down before weighting, so the high bytes of their sums are
    // already in place; only Rb needs the shift back.
    const DWORD Ga = ((C00 >> 8) & 0xFF00FF) * W00 + ((C10 >> 8) & 0xFF00FF) * W10 + ((C01 >> 8) & 0xFF00FF) * W01 +
                     ((C11 >> 8) & 0xFF00FF) * W11;
    return ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
}

// The texture's colour at (U, V) (1/16 texel) for a pixel whose Q is Q.
[[gnu::always_inline]] inline DWORD Sample(const FTexture& T, INT U, INT V, double Q)
{
    const FFilter F = FilterFor(T, Q);
    const DWORD C0 = SampleLevel(T, F.M, U, V, F.Linear);
    // F.F is the next level's weight out of 256. At 64, channels 100 and 200 give (100 * 192 + 200
    // * 64) >> 8 = 125. At zero, level M + 1 is not touched.
    if (!F.F)
        return C0;
    const DWORD C1 = SampleLevel(T, F.M + 1, U, V, F.Linear);
    DWORD Out = 0;
    for (INT i = 0; i < 4; i++)
        Out |= (DWORD)((Channel(C0, i) * (256 - F.F) + Channel(C1, i) * F.F) >> 8) << (i * 8);
    return Out;
}

/*-----------------------------------------------------------------------------
	Pixel pipeline.
-----------------------------------------------------------------------------*/

// Texture function: the texel T combined with the vertex colour F.
[[gnu::always_inline]] inline DWORD Combine(const FTexture& Tex, DWORD T, DWORD F)
{
    const INT Af = Channel(F, 3), At = Channel(T, 3);
    DWORD Rgb;
    if (Tex.Tfx == 1)
        Rgb = T & 0xFFFFFF;
    else
    {
        // Channels multiply with 128 as one, so a vertex channel of 128 leaves the texel as it is
        // and larger ones brighten it, hence the clamp. Modes 2 and 3 add the vertex alpha on top.
        const INT Add = Tex.Tfx == 0 ? 0 : Af;
        Rgb = 0;
        for (INT i = 0; i < 3; i++)
        {
            const INT C = ((Channel(T, i) * Channel(F, i)) >> 7) + Add;
            Rgb |= (DWORD)(C > 255 ? 255 : C) << (i * 8);
        }
    }
    INT A = Af;
    if (Tex.Tcc)
    {
        // Without Tcc the vertex alpha stands. With it, mode 0 multiplies, mode 2 adds and the
        // other two take the texel's alpha.
        A = Tex.Tfx == 0 ? (At * Af) >> 7 : Tex.Tfx == 2 ? At + Af : At;
        A = A > 255 ? 255 : A;
    }
    return Rgb | (DWORD)A << 24;
}

// F weighs the pixel and 255 - F the fog colour, but the sum is divided by 256: at F = 255 a
// channel of 200 comes out as 199. Alpha passes through unfogged.
DWORD Fog(const FState& S, DWORD C, INT F)
{
    const INT R = (F * Channel(C, 0) + (255 - F) * S.FogR) >> 8;
    const INT G = (F * Channel(C, 1) + (255 - F) * S.FogG) >> 8;
    const INT B = (F * Channel(C, 2) + (255 - F) * S.FogB) >> 8;
    return Rgba(R, G, B, Channel(C, 3));
}

// A pixel's values before the pipeline.
struct FFragment
{
    DWORD Colour; // the vertex colour
    // Not yet limited to the depth format's range; Plot does that.
    DWORD Z;
    INT F;
    INT U, V;     // 1/16 texel
    // Only picks the mipmap level and filter; U and V have already been divided by their Q.
    double Q;
};

// Where a row of the frame and the depth buffer starts.
struct FRow
{
    // Unmasked unit addresses: the pixel's x part must be added before UnitMask is applied.
    DWORD Frame, Z;
};

inline FRow RowOf(const FState& S, INT Y)
{
    // The depth buffer has no width of its own and uses the frame's. Z is a placeholder when there
    // is no depth layout, so it must not be used then.
    return {GsRowAddress(*S.FLayout, S.Fbp, S.Fbw, (DWORD)Y),
            S.ZLayout ? GsRowAddress(*S.ZLayout, S.Zbp, S.Fbw, (DWORD)Y) : 0};
}

// The value the frame keeps for colour C drawn over its value Stored at
// (X, Y): blending, dithering, COLCLAMP, FBA, the format and the masks.
[[gnu::always_inline]] inline DWORD FrameValue(const FState& S, DWORD C, DWORD Stored, INT X, INT Y, bool Blend,
                                               bool WriteAlpha)
{
    const bool Frame16 = S.FLayout->Bits == 16;
    // Neither blended nor dithered, the channels stay as they are.
    if (!Blend && !S.Dither && !Frame16 && WriteAlpha && !S.FbMask && S.Fpsm != SCE_GS_PSMCT24)
        return S.Fba ? C | 0x80000000u : C;
    INT As = Channel(C, 3);
    INT Out[3];
    // With Pabe, a pixel whose alpha is below 0x80 replaces the stored colour instead of blending.
    if (Blend && !(S.Pabe && As < 0x80))
    {
        DWORD Cd;
        // Five-bit channels widen with zero low bits (31 becomes 248), and the alpha bit becomes
        // 0x80, which is one as a blend factor.
        if (Frame16)
            Cd = (Stored & 0x1F) << 3 | ((Stored >> 5) & 0x1F) << 11 | ((Stored >> 10) & 0x1F) << 19 |
                 ((Stored & 0x8000) ? 0x80u << 24 : 0);
        else
            Cd = S.Fpsm == SCE_GS_PSMCT24 ? (Stored & 0xFFFFFF) | 0x80u << 24 : Stored;
        const INT Cv = S.BlendC == 0 ? As : S.BlendC == 1 ? Channel(Cd, 3) : S.Fix;
        for (INT i = 0; i < 3; i++)
        {
            // Selector 3 is reserved: it reads as 0, as 2 does.
            const INT Pick[4] = {Channel(C, i), Channel(Cd, i), 0, 0};
            // (A - B) * C + D with 128 as one. Source 200 over stored 100 at factor 64, with D the
            // stored colour, gives (100 * 64 >> 7) + 100 = 150. The result may be negative or
            // above 255; the range is dealt with after dithering.
            Out[i] = (((Pick[S.BlendA] - Pick[S.BlendB]) * Cv) >> 7) + Pick[S.BlendD];
        }
    }
    else
        Out[0] = Channel(C, 0), Out[1] = Channel(C, 1), Out[2] = Channel(C, 2);
    for (INT i = 0; i < 3; i++)
    {
        INT V = Out[i];
        if (S.Dither)
            V += S.Dimx[Y & 3][X & 3];
        // Without clamping the channel wraps: 260 is kept as 4, where clamping gives 255.
        Out[i] = S.ColClamp ? (V < 0 ? 0 : V > 255 ? 255 : V) : (V & 0xFF);
    }
    // Set after blending, so the forced bit changes the stored alpha but not the blend factor.
    if (S.Fba)
        As |= 0x80;
    DWORD Mask = S.FbMask;
    if (!WriteAlpha)
        Mask |= 0xFF000000;
    if (Frame16)
    {
        const DWORD V = (DWORD)(Out[0] >> 3) | (DWORD)(Out[1] >> 3) << 5 | (DWORD)(Out[2] >> 3) << 10 |
                        (DWORD)(As >> 7) << 15;
        // The mask is given for 32-bit pixels, so it is packed like the colour: the top five bits
        // of each channel's mask and bit 31 for alpha. Set bits keep the stored value.
        const DWORD M = ((Mask >> 3) & 0x1F) | ((Mask >> 11) & 0x1F) << 5 | ((Mask >> 19) & 0x1F) << 10 |
                        ((Mask >> 31) & 1) << 15;
        return (Stored & M) | (V & ~M);
    }
    // The top byte of the word is not part of a 24-bit pixel and must survive the write.
    if (S.Fpsm == SCE_GS_PSMCT24)
        Mask |= 0xFF000000;
    return (Stored & Mask) | (Rgba(Out[0], Out[1], Out[2], As) & ~Mask);
}

// Draws pixel (X, Y) (window coordinates, inside the scissor).
[[gnu::always_inline]] inline void Plot(const FState& S, const FRow& Row, INT X, INT Y, const FFragment& P, DWORD Attr,
                                         bool ReadFrame)
{
    DWORD C = P.Colour;
    if (Attr & ATTR_TEXTURE)
        C = Combine(S.Tex, Sample(S.Tex, P.U, P.V, P.Q), C);
    if (Attr & ATTR_FOG)
        C = Fog(S, C, P.F);
    bool WriteFrame = true, WriteZ = S.ZWrite, WriteAlpha = true;
    // Uses the alpha left by texturing. Failing need not drop the pixel: Afail 0 does, 1 still
    // writes the frame, 2 still writes depth if enabled, and 3 writes colour without alpha or
    // depth.
    if (S.Ate && !Compare(S.Atst, Channel(C, 3), S.Aref))
    {
        switch (S.Afail)
        {
        case 0: return;
        case 1: WriteZ = false; break;
        case 2: WriteFrame = false; break;
        default: WriteZ = false, WriteAlpha = false; break;
        }
    }
    const FGsLayout& FL = *S.FLayout;
    // X indexes the table without wrapping, so it must lie in 0 to 2047.
    const DWORD FAddr = (Row.Frame + FL.X[X]) & FL.UnitMask;
    const bool Frame16 = FL.Bits == 16;
    // Without ReadFrame the stored value is taken as 0, so the caller must ask for the read
    // whenever a later step depends on it.
    const DWORD Stored = ReadFrame ? (Frame16 ? GsLoad16(FAddr) : GsLoad32(FAddr)) : 0;
    // Passes only pixels whose stored top alpha bit equals Datm. A 24-bit frame has no alpha to
    // test.
    if (S.Date && S.Fpsm != SCE_GS_PSMCT24 && (bool)(Frame16 ? Stored & 0x8000 : Stored >> 31) != S.Datm)
        return;
    // ZLayout may be null only when depth is neither tested nor written.
    if (S.Ztst != 1 || WriteZ)
    {
        // Clamped rather than truncated: losing high bits would turn a very large Z into a small
        // one and reverse its tests.
        const DWORD Z = P.Z > S.ZMax ? S.ZMax : P.Z;
        const DWORD ZAddr = (Row.Z + S.ZLayout->X[X]) & S.ZLayout->UnitMask;
        if (S.Ztst != 1)
        {
            DWORD Zd = S.ZLayout->Bits == 16 ? GsLoad16(ZAddr) : GsLoad32(ZAddr);
            if (S.Zpsm == SCE_GS_PSMZ24)
                Zd &= 0xFFFFFF;
            // Larger Z wins. Mode 0 rejects everything, mode 2 passes an equal value and mode 3
            // does not.
            if (S.Ztst == 0 || (S.Ztst == 2 && Z < Zd) || (S.Ztst == 3 && Z <= Zd))
                return;
        }
        if (WriteZ)
        {
            // Depth is stored before the WriteFrame check, since a pixel that failed the alpha
            // test may still write depth. The 24-bit case keeps the word's top byte and needs ZMax
            // to hold Z within 24 bits.
            if (S.ZLayout->Bits == 16)
                GsStore16(ZAddr, Z);
            else if (S.Zpsm == SCE_GS_PSMZ24)
                GsStore32(ZAddr, (GsLoad32(ZAddr) & 0xFF000000) | Z);
            else
                GsStore32(ZAddr, Z);
        }
    }
    if (!WriteFrame)
        return;
    const DWORD V = FrameValue(S, C, Stored, X, Y, Attr & ATTR_BLEND, WriteAlpha);
    if (Frame16)
        GsStore16(FAddr, V);
    else
        GsStore32(FAddr, V);
}

// A span of one colour with nothing to test or read: the frame's value is the
// same for every pixel.
inline bool FillsPlainly(const FState& S, DWORD Attr)
{
    // Fog, texture and dither vary by pixel, and a depth write would be lost in a plain fill.
    // Gouraud shading is not looked at here, so a caller that can have it must check it as well.
    return !(Attr & (ATTR_TEXTURE | ATTR_FOG)) && !ReadsFrame(S, Attr) && !S.Ate && S.Ztst == 1 && !S.ZWrite &&
           !S.Dither;
}

// X0 and X1 are both included and must lie inside the coordinate table. Value is already in the
// frame's format with masks applied.
void FillSpan(const FState& S, INT Y, INT X0, INT X1, DWORD Value)
{
    const FGsLayout& L = *S.FLayout;
    const DWORD Row = GsRowAddress(L, S.Fbp, S.Fbw, (DWORD)Y);
    if (L.Bits == 16)
        for (INT x = X0; x <= X1; x++)
            GsStore16((Row + L.X[x]) & L.UnitMask, Value);
    else
        for (INT x = X0; x <= X1; x++)
            GsStore32((Row + L.X[x]) & L.UnitMask, Value);
}

/*-----------------------------------------------------------------------------
	Primitives.
-----------------------------------------------------------------------------*/

void DrawSprite(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Uv = Attr & ATTR_UV;
    const FGsVertex* B = &V[1];
    // Pixel bounds X0 to Y1 are inclusive, while Xa to Yb are in 1/16 pixel. Nothing below tests
    // the scissor, so the bounds must come already clipped to it.
    auto [Xa, Xb, Ya, Yb, Ua, Ub, Va, Vb, Sa, Sb, Ta, Tb, X0, X1, Y0, Y1] = SpriteRect(S, V);
    if (X0 > X1 || Y0 > Y1)
        return;
    // Counts covered pixels, including those the tests in Plot later reject.
    Stats().Pixels += (QWORD)(X1 - X0 + 1) * (QWORD)(Y1 - Y0 + 1);
    FFragment P{};
    P.Colour = ColourOf(*B);
    P.Z = B->Z;
    P.F = B->F;
    P.Q = B->Q;
    // Done before FillsPlainly, so a sprite whose texture has no effect can still be filled by
    // spans.
    if (IgnoresTexture(S, Attr, P.Colour))
        Attr &= ~(DWORD)ATTR_TEXTURE;
    if (FillsPlainly(S, Attr))
    {
        const DWORD Value = FrameValue(S, P.Colour, 0, 0, 0, false, true);
        for (INT y = Y0; y <= Y1; y++)
            FillSpan(S, y, X0, X1, Value);
        return;
    }
    const bool Read = ReadsFrame(S, Attr), Textured = Attr & ATTR_TEXTURE;
    const double Q = B->Q;
    FStep U{};
    // A pixel is 16 position units, hence the factor. With Ub - Ua = 320 over Xb - Xa = 160, pixel
    // 3 from the left edge is at 320 * 48 / 160 = 96, which is texel 6. The stepper gives the same
    // floored quotient that FloorDiv gives for V.
    U.Init((SQWORD)(Ub - Ua) * 16, Xb - Xa);
    const __int128 U0 = (__int128)(Ub - Ua) * (16 * X0 - Xa);
    for (INT y = Y0; y <= Y1; y++)
    {
        const FRow Row = RowOf(S, y);
        if (Textured)
        {
            if (Uv)
                P.V = Va + (INT)FloorDiv((SQWORD)(Vb - Va) * (16 * y - Ya), Yb - Ya);
            else
                P.V = StqFixed(Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya)), Q, S.Tex.Th);
            // Each row starts again from the numerator of column X0, as U does not depend on y.
            U.Seek(U0);
        }
        for (INT x = X0; x <= X1; x++)
        {
            if (Textured)
            {
                if (Uv)
                    P.U = Ua + (INT)U.Q;
                else
                    P.U = StqFixed(Sa + (Sb - Sa) * ((double)(16 * x - Xa) / (double)(Xb - Xa)), Q, S.Tex.Tw);
                U.Next();
            }
            Plot(S, Row, x, y, P, Attr, Read);
        }
    }
}

// Solves the three edge functions for the span of each row, then steps the attributes along it.
// Unless Gouraud is on, the last vertex gives the colour.
void DrawTriangle(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Gouraud = Attr & ATTR_GOURAUD, Uv = Attr & ATTR_UV, Textured = Attr & ATTR_TEXTURE;
    // w_i(x, y) = C_i + A_i x + B_i y, per pixel.
    FTriangleEdges Edges;
    if (!TriangleEdges(S, V, Edges))
        return;
    const SQWORD *Ce = Edges.Ce, *Ae = Edges.Ae, *Be = Edges.Be, *Bias = Edges.Bias;
    const SQWORD W = Edges.W;
    const INT Y0 = Edges.Y0, Y1 = Edges.Y1;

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
    // Z is needed only by modes that compare, or for writing: mode 1 passes everything and mode 0
    // nothing, whatever Z is.
    bool Needed[ATTRS] = {Gouraud, Gouraud, Gouraud, Gouraud, S.Ztst > 1 || S.ZWrite, (bool)(Attr & ATTR_FOG),
                          Textured && Uv, Textured && Uv};
    INT Used[ATTRS], Count = 0;
    for (INT k = 0; k < ATTRS; k++)
        if (Needed[k])
            Used[Count++] = k;
    SQWORD Values[ATTRS][3];
    for (INT i = 0; i < 3; i++)
    {
        Values[AR][i] = V[i].R, Values[AG][i] = V[i].G, Values[AB][i] = V[i].B, Values[AA][i] = V[i].A;
        Values[AZ][i] = V[i].Z, Values[AF][i] = V[i].F, Values[AU][i] = V[i].U, Values[AV][i] = V[i].V;
    }
    FStep Step[ATTRS] = {};
    for (INT n = 0; n < Count; n++)
    {
        const INT k = Used[n];
        // An attribute at a pixel is the sum of vertex value times w_i, over W. One pixel to the
        // right adds A_i to each w_i, so the numerator grows by this constant.
        Step[k].Init(Values[k][0] * Ae[0] + Values[k][1] * Ae[1] + Values[k][2] * Ae[2], W);
    }
    const double Sv[3] = {V[0].S, V[1].S, V[2].S}, Tv[3] = {V[0].T, V[1].T, V[2].T}, Qv[3] = {V[0].Q, V[1].Q, V[2].Q};
    const bool Read = ReadsFrame(S, Attr), Plain = FillsPlainly(S, Attr) && !Gouraud;
    const DWORD Flat = ColourOf(V[2]);
    const DWORD PlainValue = Plain ? FrameValue(S, Flat, 0, 0, 0, false, true) : 0;

    FFragment P{};
    P.Colour = Flat;
    P.Z = V[2].Z;
    P.F = V[2].F;
    P.Q = V[2].Q;
    for (INT y = Y0; y <= Y1; y++)
    {
        // The pixels of the row where every w reaches its bias.
        SQWORD Lo = S.ScX0, Hi = S.ScX1;
        for (INT i = 0; i < 3 && Lo <= Hi; i++)
        {
            // The edge holds where Ae * x >= K. For Ae = 4 and K = 10 the first x is 3, the
            // quotient rounded up by negating twice; for Ae = -4 and K = -10 the last x is 2.
            // FloorDiv must therefore round down for negative divisors too.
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
        const INT X0 = (INT)Lo, X1 = (INT)Hi;
        Stats().Pixels += (QWORD)(X1 - X0 + 1);
        if (Plain)
        {
            FillSpan(S, y, X0, X1, PlainValue);
            continue;
        }
        const FRow Row = RowOf(S, y);
        SQWORD Wx[3];
        for (INT i = 0; i < 3; i++)
            Wx[i] = Ce[i] + Ae[i] * X0 + Be[i] * y;
        for (INT n = 0; n < Count; n++)
        {
            const INT k = Used[n];
            // Exact values at the span's first pixel, so no error carries over between rows. The
            // products are 128 bits wide because a 32-bit Z times an edge value may outgrow 64.
            Step[k].Seek((__int128)Values[k][0] * Wx[0] + (__int128)Values[k][1] * Wx[1] + (__int128)Values[k][2] * Wx[2]);
        }
        for (INT x = X0; x <= X1; x++)
        {
            if (Gouraud)
                P.Colour = Rgba((INT)Step[AR].Q, (INT)Step[AG].Q, (INT)Step[AB].Q, (INT)Step[AA].Q);
            // If Z or fog was not needed, its step was never set up and the value read here has no
            // effect on the pixel.
            P.Z = (DWORD)Step[AZ].Q;
            P.F = (INT)Step[AF].Q;
            if (Textured)
            {
                if (Uv)
                    P.U = (INT)Step[AU].Q, P.V = (INT)Step[AV].Q;
                else
                {
                    // S, T and Q must be interpolated before dividing for correct perspective. All
                    // three sums carry the factor W, which cancels in S / Q and T / Q; only the Q
                    // kept for filtering is divided by W.
                    const double Sn = Sv[0] * (double)Wx[0] + Sv[1] * (double)Wx[1] + Sv[2] * (double)Wx[2];
                    const double Tn = Tv[0] * (double)Wx[0] + Tv[1] * (double)Wx[1] + Tv[2] * (double)Wx[2];
                    const double Qn = Qv[0] * (double)Wx[0] + Qv[1] * (double)Wx[1] + Qv[2] * (double)Wx[2];
                    P.U = StqFixed(Sn, Qn, S.Tex.Tw);
                    P.V = StqFixed(Tn, Qn, S.Tex.Th);
                    P.Q = Qn / (double)W;
                }
            }
            Plot(S, Row, x, y, P, Attr, Read);
            // Steps and edge values move on together even when Plot rejects the pixel, or the rest
            // of the span would be shifted.
            for (INT n = 0; n < Count; n++)
                Step[Used[n]].Next();
            for (INT i = 0; i < 3; i++)
                Wx[i] += Ae[i];
        }
    }
}

// Walks the longer axis one pixel at a time and interpolates everything else, the other coordinate
// included, from the position along it.
void DrawLine(const FState& S, const FGsVertex* V, DWORD Attr)
{
    const bool Gouraud = Attr & ATTR_GOURAUD, Uv = Attr & ATTR_UV, Read = ReadsFrame(S, Attr);
    const FGsVertex *A = &V[0], *B = &V[1];
    SQWORD Xa = A->X - S.OfX, Ya = A->Y - S.OfY, Xb = B->X - S.OfX, Yb = B->Y - S.OfY;
    const bool XMajor = (Xb > Xa ? Xb - Xa : Xa - Xb) >= (Yb > Ya ? Yb - Ya : Ya - Yb);
    // From here Xa and Xb are the longer axis whichever it is, and Ya and Yb the shorter; x and y
    // are restored per pixel.
    if (!XMajor)
        std::swap(Xa, Ya), std::swap(Xb, Yb);
    if (Xa == Xb)
        return;
    // Taken before the ends are swapped: the flat colour belongs to the last vertex given, not to
    // the end with the larger coordinate.
    const DWORD Flat = ColourOf(*B);
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ya, Yb), std::swap(A, B);
    auto Along = [&](SQWORD Va, SQWORD Vb, SQWORD M) { return Va + FloorDiv((Vb - Va) * (16 * M - Xa), Xb - Xa); };
    FFragment P{};
    P.Q = V[1].Q;
    // Steps along the major axis outside the scissor draw nothing: skip them.
    const SQWORD Lo = XMajor ? S.ScX0 : S.ScY0, Hi = XMajor ? S.ScX1 : S.ScY1;
    // Starts at the first whole pixel at or after Xa and leaves out the far end: 5 to 40 draws
    // pixels 1 and 2, and 16 to 32 only pixel 1.
    for (SQWORD M = std::max(FloorDiv(Xa + 15, 16), Lo); 16 * M < Xb && M <= Hi; M++)
    {
        // Rounds the shorter axis to the nearest pixel, halves upwards: 23 gives 1 and 24 gives 2.
        const SQWORD N = FloorDiv(Along(Ya, Yb, M) + 8, 16);
        const INT x = (INT)(XMajor ? M : N), y = (INT)(XMajor ? N : M);
        // Skips rather than stops, because a slanted line can enter the scissor further on.
        if (x < S.ScX0 || x > S.ScX1 || y < S.ScY0 || y > S.ScY1)
            continue;
        Stats().Pixels++;
        P.Colour = Gouraud ? Rgba((INT)Along(A->R, B->R, M), (INT)Along(A->G, B->G, M), (INT)Along(A->B, B->B, M),
                                  (INT)Along(A->A, B->A, M))
                           : Flat;
        P.Z = (DWORD)Along(A->Z, B->Z, M);
        P.F = (INT)Along(A->F, B->F, M);
        if (Uv)
            P.U = (INT)Along(A->U, B->U, M), P.V = (INT)Along(A->V, B->V, M);
        else
        {
            // One Q, the last vertex's, serves the whole line. GsPrimitiveTexels makes the same
            // choice when it works out the pages read, so the two must stay in step.
            const double T = (double)(16 * M - Xa) / (double)(Xb - Xa), Q = V[1].Q;
            P.U = StqFixed(A->S + (B->S - A->S) * T, Q, S.Tex.Tw);
            P.V = StqFixed(A->T + (B->T - A->T) * T, Q, S.Tex.Th);
        }
        Plot(S, RowOf(S, y), x, y, P, Attr, Read);
    }
}

// Takes the nearest pixel, rounding halves upwards as lines do, and tests the scissor itself
// because Plot does not.
void DrawPoint(const FState& S, const FGsVertex& V, DWORD Attr)
{
    const INT x = (INT)FloorDiv(V.X - S.OfX + 8, 16), y = (INT)FloorDiv(V.Y - S.OfY + 8, 16);
    if (x < S.ScX0 || x > S.ScX1 || y < S.ScY0 || y > S.ScY1)
        return;
    Stats().Pixels++;
    FFragment P{ColourOf(V), V.Z, V.F, V.U, V.V, V.Q};
    if (!(Attr & ATTR_UV))
        P.U = StqFixed(V.S, V.Q, S.Tex.Tw), P.V = StqFixed(V.T, V.Q, S.Tex.Th);
    Plot(S, RowOf(S, y), x, y, P, Attr, ReadsFrame(S, Attr));
}

} // namespace

void GsRasterDraw(INT Type, const FGsVertex* V, DWORD Attr)
{
    Stats().Primitives[Type & 7]++;
    if (GTracing)
    {
        // Recorded before the hook and the layout check, so primitives that are hooked or dropped
        // appear too. Only the vertices this type uses are copied.
        FGsTraceEntry E{};
        E.Type = Type;
        E.Attr = Attr;
        E.Count = GsVertexCount(Type);
        std::memcpy(E.V, V, sizeof(FGsVertex) * (size_t)E.Count);
        GTrace.push_back(E);
    }
    if (GHook)
    {
        // Primitives already queued must reach memory before the hook handles a later one.
        GsWorkersDrain();
        GHook(Type, V, Attr);
        return;
    }
    // Bit 9 selects which of the two drawing contexts applies.
    const INT Ctx = (Attr >> 9) & 1;
    const FState& S = StateOf(Ctx);
    if (!S.FLayout)
    {
        Stats().Undrawn++;
        return;
    }
    if (GsWorkersOn())
    {
        GsWorkersDraw(Ctx, S, Type, V, Attr);
        return;
    }
    SetClutVersion(GsClutLoads());
    GsRasterDrawWith(S, Type, V, Attr);
}

// Takes its state as a parameter instead of looking it up, and goes past the hook, the trace and
// the primitive counter.
void GsRasterDrawWith(const FState& S, INT Type, const FGsVertex* V, DWORD Attr)
{
    // Texturing from a format the GS does not store draws untextured.
    if (!S.Tex.Layout)
        Attr &= ~(DWORD)ATTR_TEXTURE;
    if (!GGeneralOnly)
    {
        // A fast path that returns false must have drawn nothing, since the general routine then
        // draws the whole primitive. Lines and points have no fast path here.
        if (Type == GS_PRIM_SPRITE && FastSprite(S, V, Attr))
            return;
        if (Type == GS_PRIM_TRIANGLE && FastTriangle(S, V, Attr))
            return;
    }
    Stats().Paths[GS_PATH_GENERAL]++;
    switch (Type)
    {
    case GS_PRIM_SPRITE: DrawSprite(S, V, Attr); break;
    case GS_PRIM_TRIANGLE: DrawTriangle(S, V, Attr); break;
    case GS_PRIM_LINE: DrawLine(S, V, Attr); break;
    case GS_PRIM_POINT: DrawPoint(S, V[0], Attr); break;
    default: break;
    }
}

// Draining first finishes the primitives queued under the old setting before the new hook applies.
void GsRasterSetHook(FGsRasterHook Hook)
{
    GsWorkersDrain();
    GHook = Hook;
}

void GsRasterSetGeneralOnly(bool On)
{
    // The workers read it as they draw.
    GsWorkersDrain();
    GGeneralOnly = On;
}

// Clears the record when switching off as well as on, so traced entries must be read before
// tracing is stopped.
void GsHostTrace(bool On)
{
    GTracing = On;
    GTrace.clear();
}

// Refers to the live list: a later traced draw may move its entries, and GsHostTrace empties it.
const std::vector<FGsTraceEntry>& GsHostTraced()
{
    return GTrace;
}
