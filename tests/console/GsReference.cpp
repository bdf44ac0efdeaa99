/*
 * Draws one primitive at a time by working out every covered pixel from scratch. GsReferenceDraw
 * copies the drawing context's registers into an FRegs, then Sprite, Triangle, Line or the point
 * case finds the covered pixels and fills an FPixel for each. Shade takes that pixel through
 * texture, fog, the tests, blending and the write. Some registers, such as TEXA, FOGCOL and DIMX,
 * are read when needed instead of from the copy. Texture, depth and blend reads see what earlier
 * pixels wrote, so the order of pixels is part of the result.
 */
#include "GsReference.h"

#include <algorithm>
#include <cmath>

namespace
{
// N has to stay below 64, since shifting a 64-bit one by 64 is undefined.
QWORD Bits(QWORD V, INT Shift, INT N)
{
    return (V >> Shift) & ((1ull << N) - 1);
}

// Rounds towards minus infinity where C++ division truncates towards zero: Floor(-1, 16) is -1,
// not 0. Coordinates left of or above the origin need this to land on the right pixel. D must not
// be zero.
SQWORD Floor(SQWORD N, SQWORD D)
{
    SQWORD Q = N / D;
    if ((N % D) && ((N < 0) != (D < 0)))
        Q--;
    return Q;
}

// The sum is taken in 128 bits because a 32-bit depth times an edge weight can outgrow 64 bits.
// Only the quotient has to fit an SQWORD.
SQWORD Floor128(__int128 N, SQWORD D)
{
    __int128 Q = N / D;
    if ((N % D) && ((N < 0) != (D < 0)))
        Q--;
    return (SQWORD)Q;
}

// Dividing by a zero Q gives NaN or infinity, and casting either to INT is undefined. NaN becomes
// 0 and the rest is held within 2^30 either way, which also leaves room for the small offsets the
// filter adds.
INT Fixed(double D)
{
    if (std::isnan(D))
        return 0;
    return (INT)std::clamp(std::floor(D), -1073741824.0, 1073741824.0);
}

// U and V are in sixteenths of a texel at level 0. Q serves only to choose the level of detail, as
// the primitives have already divided by it. F is the fog weight, where 255 keeps nearly all of
// the pixel's own colour.
struct FPixel
{
    INT R, G, B, A;
    DWORD Z;
    INT F;
    INT U, V;
    double Q;
};

// Everything a pixel needs, read from the registers at each primitive.
struct FRegs
{
    // 0 or 1, added to the first context's register number, so the two contexts' registers must be
    // adjacent.
    DWORD Ctx;
    QWORD Frame, Zbuf, Test, Alpha, Tex0, Tex1, Clamp, Mip1, Mip2;
    // The offsets are in sixteenths of a pixel like the vertices; the scissor bounds below are
    // whole pixels, both ends included.
    INT OfX, OfY;
    INT ScX0, ScX1, ScY0, ScY1;
};

FRegs Read(DWORD Attr)
{
    FRegs R;
    R.Ctx = (Attr >> 9) & 1;
    R.Frame = GsRegister(GS_REG_FRAME_1 + R.Ctx);
    R.Zbuf = GsRegister(GS_REG_ZBUF_1 + R.Ctx);
    R.Test = GsRegister(GS_REG_TEST_1 + R.Ctx);
    R.Alpha = GsRegister(GS_REG_ALPHA_1 + R.Ctx);
    R.Tex0 = GsRegister(GS_REG_TEX0_1 + R.Ctx);
    R.Tex1 = GsRegister(GS_REG_TEX1_1 + R.Ctx);
    R.Clamp = GsRegister(GS_REG_CLAMP_1 + R.Ctx);
    R.Mip1 = GsRegister(GS_REG_MIPTBP1_1 + R.Ctx);
    R.Mip2 = GsRegister(GS_REG_MIPTBP2_1 + R.Ctx);
    const QWORD Off = GsRegister(GS_REG_XYOFFSET_1 + R.Ctx), Sc = GsRegister(GS_REG_SCISSOR_1 + R.Ctx);
    R.OfX = (INT)Bits(Off, 0, 16), R.OfY = (INT)Bits(Off, 32, 16);
    R.ScX0 = (INT)Bits(Sc, 0, 11), R.ScX1 = (INT)Bits(Sc, 16, 11);
    R.ScY0 = (INT)Bits(Sc, 32, 11), R.ScY1 = (INT)Bits(Sc, 48, 11);
    return R;
}

/*-----------------------------------------------------------------------------
	Texture.
-----------------------------------------------------------------------------*/

INT TexW(const FRegs& R)
{
    // The base-2 logarithm of the width, not the width itself, capped at 10 for 1024 texels.
    return std::min<INT>((INT)Bits(R.Tex0, 26, 4), 10);
}
INT TexH(const FRegs& R)
{
    return std::min<INT>((INT)Bits(R.Tex0, 30, 4), 10);
}

// Five-bit channels are multiplied by 8, so 31 becomes 248 and not 255. Alpha comes from TEXA:
// bits 32 to 39 when the top bit is set, else bits 0 to 7, except that an all-zero texel gets
// alpha 0 when TEXA bit 15 is set.
void Rgba16(DWORD V, INT C[4])
{
    const QWORD Texa = GsRegister(GS_REG_TEXA);
    C[0] = (INT)(V & 31) * 8, C[1] = (INT)((V >> 5) & 31) * 8, C[2] = (INT)((V >> 10) & 31) * 8;
    if (V & 0x8000)
        C[3] = (INT)Bits(Texa, 32, 8);
    else
        C[3] = (Bits(Texa, 15, 1) && (V & 0x7FFF) == 0) ? 0 : (INT)Bits(Texa, 0, 8);
}

void Texel(const FRegs& R, INT Level, INT X, INT Y, INT C[4])
{
    DWORD Tbp, Tbw;
    // Each MIPTBP register packs three levels of 20 bits, a 14-bit base and a 6-bit width. Level
    // 5, for instance, starts at bit 20 of Mip2.
    if (Level == 0)
        Tbp = (DWORD)Bits(R.Tex0, 0, 14), Tbw = (DWORD)Bits(R.Tex0, 14, 6);
    else if (Level < 4)
        Tbp = (DWORD)Bits(R.Mip1, (Level - 1) * 20, 14), Tbw = (DWORD)Bits(R.Mip1, (Level - 1) * 20 + 14, 6);
    else
        Tbp = (DWORD)Bits(R.Mip2, (Level - 4) * 20, 14), Tbw = (DWORD)Bits(R.Mip2, (Level - 4) * 20 + 14, 6);
    const INT Psm = (INT)Bits(R.Tex0, 20, 6);
    const DWORD V = GsReadPixel(Psm, Tbp, Tbw, (DWORD)X, (DWORD)Y);
    const INT Cpsm = (INT)Bits(R.Tex0, 51, 4);
    const bool Clut16 = Cpsm == SCE_GS_PSMCT16 || Cpsm == SCE_GS_PSMCT16S;
    DWORD Word = V;
    switch (Psm)
    {
    case SCE_GS_PSMT8: Word = Clut16 ? GsClutEntry((INT)V) : GsClutEntry((INT)V & 255); break;
    case SCE_GS_PSMT4:
    {
        // The palette offset counts in steps of 16 entries: offset 3 with texel 5 reads entry 53.
        // The index then wraps at 512 entries for a 16-bit palette and at 256 otherwise.
        const INT I = (INT)V + (INT)Bits(R.Tex0, 56, 5) * 16;
        Word = Clut16 ? GsClutEntry(I & 511) : GsClutEntry(I & 255);
        break;
    }
    default: break;
    }
    const bool Indexed = Psm == SCE_GS_PSMT8 || Psm == SCE_GS_PSMT4;
    // For an indexed texture the palette entry's format decides the unpacking, not the width of
    // the index.
    const bool Is16 = Indexed ? Clut16 : GsTransferBits(Psm) == 16;
    if (Is16)
    {
        Rgba16(Word, C);
        return;
    }
    for (INT i = 0; i < 4; i++)
        C[i] = (INT)((Word >> (8 * i)) & 255);
    // A 24-bit texel holds no alpha, so it is made from TEXA as for a 16-bit texel with its top
    // bit clear.
    if (!Indexed && GsTransferBits(Psm) == 24)
    {
        const QWORD Texa = GsRegister(GS_REG_TEXA);
        C[3] = (Bits(Texa, 15, 1) && (Word & 0xFFFFFF) == 0) ? 0 : (INT)Bits(Texa, 0, 8);
    }
}

// Mode 0 needs Size to be a power of two and wraps negatives too: -1 in 64 gives 63. In the last
// mode Min is a mask and Max the bits forced on: with 15 and 32, coordinate 50 becomes 34.
INT WrapCoord(INT C, INT Mode, INT Size, INT Min, INT Max)
{
    if (Mode == 0)
        return C & (Size - 1);
    if (Mode == 1)
        return std::clamp(C, 0, Size - 1);
    if (Mode == 2)
        return C < Min ? Min : C > Max ? Max : C;
    return (C & Min) | Max;
}

void Level(const FRegs& R, INT M, INT U, INT V, bool Linear, INT C[4])
{
    // A side stops shrinking at one texel, so a long thin texture can go on through further
    // levels.
    const INT W = 1 << std::max(TexW(R) - M, 0), H = 1 << std::max(TexH(R) - M, 0);
    const INT Wms = (INT)Bits(R.Clamp, 0, 2), Wmt = (INT)Bits(R.Clamp, 2, 2);
    const INT MinU = (INT)Bits(R.Clamp, 4, 10) >> M, MaxU = (INT)Bits(R.Clamp, 14, 10) >> M;
    const INT MinV = (INT)Bits(R.Clamp, 24, 10) >> M, MaxV = (INT)Bits(R.Clamp, 34, 10) >> M;
    U >>= M;
    V >>= M;
    auto WrapU = [&](INT X) { return WrapCoord(X, Wms, W, MinU, MaxU); };
    auto WrapV = [&](INT Y) { return WrapCoord(Y, Wmt, H, MinV, MaxV); };
    if (!Linear)
    {
        Texel(R, M, WrapU(U >> 4), WrapV(V >> 4), C);
        return;
    }
    // Texel centres lie half a texel in, hence the 8. U of 20 becomes 12, which mixes texel 0 by
    // 4/16 and texel 1 by 12/16. For negative values the shift and the mask still agree: -3 is
    // texel -1 with fraction 13.
    const INT Uu = U - 8, Vv = V - 8, Fu = Uu & 15, Fv = Vv & 15;
    INT T[4][4];
    Texel(R, M, WrapU(Uu >> 4), WrapV(Vv >> 4), T[0]);
    Texel(R, M, WrapU((Uu >> 4) + 1), WrapV(Vv >> 4), T[1]);
    Texel(R, M, WrapU(Uu >> 4), WrapV((Vv >> 4) + 1), T[2]);
    Texel(R, M, WrapU((Uu >> 4) + 1), WrapV((Vv >> 4) + 1), T[3]);
    for (INT i = 0; i < 4; i++)
        C[i] = (T[0][i] * (16 - Fu) * (16 - Fv) + T[1][i] * Fu * (16 - Fv) + T[2][i] * (16 - Fu) * Fv +
                T[3][i] * Fu * Fv) /
               256;
}

void SampleTexture(const FRegs& R, const FPixel& P, INT C[4])
{
    const bool Lcm = Bits(R.Tex1, 0, 1), Mmag = Bits(R.Tex1, 5, 1);
    const INT Mxl = std::min<INT>((INT)Bits(R.Tex1, 2, 3), 6), Mmin = (INT)Bits(R.Tex1, 6, 3);
    const INT L = (INT)Bits(R.Tex1, 19, 2);
    INT K = (INT)Bits(R.Tex1, 32, 12);
    // Sign-extends the 12-bit K, which has four fraction bits: 4080 becomes -16, a bias of -1.0.
    if (K >= 2048)
        K -= 4096;
    double Lod = K / 16.0;
    // A Q of zero or less has no usable logarithm, so the level then rests on K alone.
    if (!Lcm && P.Q > 0)
        Lod += std::log2(1.0 / P.Q) * (double)(1 << L);
    // Keeps a tiny Q from giving a level too large to cast to INT.
    Lod = std::min(Lod, 16.0);
    // At or below level 0 the texture is magnified, so Mmag picks the filter and the mip levels
    // are left alone.
    if (!(Lod > 0))
        return Level(R, 0, P.U, P.V, Mmag, C);
    // Rounds to the nearest level, halves upwards: 1.5 reads level 2 unless Mxl is lower.
    if (Mmin == 2 || Mmin == 4)
        return Level(R, std::min((INT)std::floor(Lod + 0.5), Mxl), P.U, P.V, Mmin == 4, C);
    if (Mmin == 3 || Mmin == 5)
    {
        const INT M = (INT)std::floor(Lod);
        if (M >= Mxl)
            return Level(R, Mxl, P.U, P.V, Mmin == 5, C);
        // The share of the next level in 256ths: a Lod of 1.25 gives 64, so level 1 counts 192 and
        // level 2 counts 64.
        const INT F = (INT)std::floor(256.0 * (Lod - M));
        INT A[4], B[4];
        Level(R, M, P.U, P.V, Mmin == 5, A);
        Level(R, M + 1, P.U, P.V, Mmin == 5, B);
        for (INT i = 0; i < 4; i++)
            C[i] = (A[i] * (256 - F) + B[i] * F) / 256;
        return;
    }
    Level(R, 0, P.U, P.V, Mmin & 1, C);
}

/*-----------------------------------------------------------------------------
	Pipeline.
-----------------------------------------------------------------------------*/

bool Pass(INT Test, INT A, INT Ref)
{
    // Rows are the test method, columns are below, equal and above the reference. Row 5 passes
    // equal and above.
    static const bool Table[8][3] = {{false, false, false}, {true, true, true},   {true, false, false},
                                     {true, true, false},   {false, true, false}, {false, true, true},
                                     {false, false, true},  {true, false, true}};
    return Table[Test][A < Ref ? 0 : A == Ref ? 1 : 2];
}

// X and Y must already have passed the scissor, which is not checked here. The alpha test comes
// before the destination alpha and depth tests, and both of those can still drop a pixel that it
// let through in part.
void Shade(const FRegs& R, DWORD Attr, INT X, INT Y, FPixel P)
{
    INT C[4] = {P.R, P.G, P.B, P.A};
    if (Attr & 0x10)
    {
        INT T[4];
        SampleTexture(R, P, T);
        const INT Tfx = (INT)Bits(R.Tex0, 35, 2);
        for (INT i = 0; i < 3; i++)
        {
            // 128 stands for one: a texel of 200 times a colour of 128 stays 200. Brighter
            // products can reach 508, hence the cap at 255.
            const INT Mod = T[i] * C[i] / 128;
            C[i] = std::min(255, Tfx == 0 ? Mod : Tfx == 1 ? T[i] : Mod + P.A);
        }
        // With this bit clear the texture's alpha is ignored and the vertex alpha stays.
        if (Bits(R.Tex0, 34, 1))
            C[3] = std::min(255, Tfx == 0 ? T[3] * P.A / 128 : Tfx == 2 ? T[3] + P.A : T[3]);
    }
    if (Attr & 0x20)
    {
        const QWORD FogCol = GsRegister(GS_REG_FOGCOL);
        // Dividing by 256 with weights that sum to 255 darkens slightly: F of 255 turns 200 into
        // 199.
        for (INT i = 0; i < 3; i++)
            C[i] = (P.F * C[i] + (255 - P.F) * (INT)Bits(FogCol, 8 * i, 8)) / 256;
    }
    const INT Fpsm = (INT)Bits(R.Frame, 24, 6);
    const DWORD Fbp = (DWORD)Bits(R.Frame, 0, 9) * 32, Fbw = (DWORD)Bits(R.Frame, 16, 6);
    bool FrameOn = true, ZOn = !Bits(R.Zbuf, 32, 1), AlphaOn = true;
    // Failing does not always drop the pixel: 0 does, 1 still writes colour, 2 only depth, and 3
    // colour without its alpha.
    if (Bits(R.Test, 0, 1) && !Pass((INT)Bits(R.Test, 1, 3), C[3], (INT)Bits(R.Test, 4, 8)))
    {
        const INT Fail = (INT)Bits(R.Test, 12, 2);
        if (Fail == 0)
            return;
        if (Fail == 1)
            ZOn = false;
        else if (Fail == 2)
            FrameOn = false;
        else
            ZOn = false, AlphaOn = false;
    }
    const bool F16 = GsTransferBits(Fpsm) == 16, F24 = Fpsm == SCE_GS_PSMCT24;
    const DWORD Old = GsReadPixel(Fpsm, Fbp, Fbw, (DWORD)X, (DWORD)Y);
    // A 24-bit frame is written back as a 32-bit word, so the whole word is read to preserve the
    // top byte.
    const DWORD OldWord = F24 ? (GsReadPixel(SCE_GS_PSMCT32, Fbp, Fbw, (DWORD)X, (DWORD)Y)) : Old;
    if (Bits(R.Test, 14, 1) && !F24 && (F16 ? Bits(Old, 15, 1) : Bits(Old, 31, 1)) != Bits(R.Test, 15, 1))
        return;
    // The register holds only the low four bits of the depth format; 0x30 supplies the rest.
    const INT Zpsm = 0x30 | (INT)Bits(R.Zbuf, 24, 4);
    const bool ZKnown = GsIsKnownFormat(Zpsm);
    const DWORD Zbp = (DWORD)Bits(R.Zbuf, 0, 9) * 32;
    const QWORD ZMax = Zpsm == SCE_GS_PSMZ32 ? 0xFFFFFFFFu : Zpsm == SCE_GS_PSMZ24 ? 0xFFFFFFu : 0xFFFFu;
    // Depth too large for the format is clamped, not cut: 0x12345 in a 16-bit buffer is tested and
    // stored as 0xFFFF.
    const DWORD Z = (DWORD)std::min<QWORD>(P.Z, ZMax);
    INT Ztst = Bits(R.Test, 16, 1) ? (INT)Bits(R.Test, 17, 2) : 1;
    // With an unknown depth format the pixel passes and no depth memory is touched.
    if (!ZKnown)
        Ztst = 1, ZOn = false;
    if (Ztst != 1)
    {
        // The depth buffer has no width of its own here and uses the frame's.
        const DWORD Zd = GsReadPixel(Zpsm, Zbp, Fbw, (DWORD)X, (DWORD)Y);
        if (Ztst == 0 || (Ztst == 2 && !(Z >= Zd)) || (Ztst == 3 && !(Z > Zd)))
            return;
    }
    // Must come before the FrameOn return, or an alpha failure that keeps only depth would write
    // nothing.
    if (ZOn)
        GsWritePixel(Zpsm, Zbp, Fbw, (DWORD)X, (DWORD)Y, Z);
    if (!FrameOn)
        return;
    INT D[4];
    if (F16)
        D[0] = (INT)(Old & 31) * 8, D[1] = (INT)((Old >> 5) & 31) * 8, D[2] = (INT)((Old >> 10) & 31) * 8,
        D[3] = (Old & 0x8000) ? 128 : 0;
    else
        for (INT i = 0; i < 4; i++)
            D[i] = (INT)((Old >> (8 * i)) & 255);
    // No stored alpha in a 24-bit frame, so the destination factor counts as one.
    if (F24)
        D[3] = 128;
    // With PABE on, a pixel whose alpha is below 128 is written unblended.
    const bool Blend = (Attr & 0x40) && !((GsRegister(GS_REG_PABE) & 1) && C[3] < 128);
    const INT Sel[3] = {(INT)Bits(R.Alpha, 0, 2), (INT)Bits(R.Alpha, 2, 2), (INT)Bits(R.Alpha, 6, 2)};
    const INT Cb = (INT)Bits(R.Alpha, 4, 2);
    const INT Factor = Cb == 0 ? C[3] : Cb == 1 ? D[3] : (INT)Bits(R.Alpha, 32, 8);
    const bool Dither = (GsRegister(GS_REG_DTHE) & 1) && F16;
    INT Out[3];
    for (INT i = 0; i < 3; i++)
    {
        auto Pick = [&](INT S) { return S == 0 ? C[i] : S == 1 ? D[i] : 0; };
        // Computes (A - B) * Factor / 128 + D, where a selector above 1 picks zero. With ALPHA
        // 0x44, source 200 over 100 at alpha 64 gives 150. Floor matters when A is below B, as
        // truncating would round the other way.
        INT V = Blend ? (INT)Floor((SQWORD)(Pick(Sel[0]) - Pick(Sel[1])) * Factor, 128) + Pick(Sel[2]) : C[i];
        if (Dither)
        {
            // A 4 by 4 matrix indexed by the low two bits of Y and X, holding signed three-bit
            // offsets: 5 means -3.
            const INT E = (INT)Bits(GsRegister(GS_REG_DIMX), 16 * (Y & 3) + 4 * (X & 3), 3);
            V += E >= 4 ? E - 8 : E;
        }
        // Without COLCLAMP the sum wraps: 260 becomes 4.
        Out[i] = (GsRegister(GS_REG_COLCLAMP) & 1) ? std::clamp(V, 0, 255) : V & 255;
    }
    // Applied after blending, so the forced top bit changes the stored alpha but not the blend
    // factor.
    INT As = C[3] | ((GsRegister(GS_REG_FBA_1 + R.Ctx) & 1) ? 128 : 0);
    // Set bits are those of the old pixel that survive the write.
    DWORD Keep = (DWORD)(R.Frame >> 32);
    if (!AlphaOn || F24)
        Keep |= 0xFF000000u;
    DWORD New, Write;
    if (F16)
    {
        New = (DWORD)(Out[0] / 8) | (DWORD)(Out[1] / 8) << 5 | (DWORD)(Out[2] / 8) << 10 | (DWORD)(As / 128) << 15;
        // Packs the 32-bit mask to match the 16-bit pixel, taking the upper five bits of each
        // colour's mask and bit 31 for alpha.
        DWORD K16 = 0;
        for (INT i = 0; i < 3; i++)
            K16 |= (DWORD)Bits(Keep, 8 * i + 3, 5) << (5 * i);
        K16 |= (DWORD)Bits(Keep, 31, 1) << 15;
        Write = (Old & K16) | (New & ~K16);
        GsWritePixel(Fpsm, Fbp, Fbw, (DWORD)X, (DWORD)Y, Write);
        return;
    }
    New = (DWORD)Out[0] | (DWORD)Out[1] << 8 | (DWORD)Out[2] << 16 | (DWORD)As << 24;
    Write = (OldWord & Keep) | (New & ~Keep);
    GsWritePixel(SCE_GS_PSMCT32, Fbp, Fbw, (DWORD)X, (DWORD)Y, Write);
}

bool InScissor(const FRegs& R, SQWORD X, SQWORD Y)
{
    return X >= R.ScX0 && X <= R.ScX1 && Y >= R.ScY0 && Y <= R.ScY1;
}

/*-----------------------------------------------------------------------------
	Primitives.
-----------------------------------------------------------------------------*/

SQWORD Lerp(SQWORD A, SQWORD B, SQWORD T, SQWORD Span)
{
    // Rounds down even when falling: from 10 to 0, one step of 16 gives 9. Span must not be zero,
    // which callers ensure by skipping empty extents.
    return A + Floor((B - A) * T, Span);
}

// Colour, depth, fog and Q come from the second vertex for the whole sprite; only the texture
// coordinates vary.
void Sprite(const FRegs& R, const FGsVertex* V, DWORD Attr)
{
    FGsVertex A = V[0], B = V[1];
    SQWORD Xa = A.X - R.OfX, Xb = B.X - R.OfX, Ya = A.Y - R.OfY, Yb = B.Y - R.OfY;
    double Sa = A.S, Sb = B.S, Ta = A.T, Tb = B.T;
    SQWORD Ua = A.U, Ub = B.U, Va = A.V, Vb = B.V;
    // Each axis is sorted alone and takes its own texture coordinate along, so a sprite given
    // backwards comes out mirrored instead of lost.
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ua, Ub), std::swap(Sa, Sb);
    if (Ya > Yb)
        std::swap(Ya, Yb), std::swap(Va, Vb), std::swap(Ta, Tb);
    for (SQWORD y = Floor(Ya, 16); y <= Floor(Yb, 16); y++)
        for (SQWORD x = Floor(Xa, 16); x <= Floor(Xb, 16); x++)
        {
            // The left and top edges are in, the right and bottom out, so touching sprites share
            // no pixel: 8 to 40 covers pixels 1 and 2. An empty extent lets nothing through, which
            // keeps the divisions below from a zero span.
            if (!(Xa <= 16 * x && 16 * x < Xb && Ya <= 16 * y && 16 * y < Yb) || !InScissor(R, x, y))
                continue;
            FPixel P{B.R, B.G, B.B, B.A, B.Z, B.F, 0, 0, B.Q};
            if (Attr & 0x100)
                P.U = (INT)Lerp(Ua, Ub, 16 * x - Xa, Xb - Xa), P.V = (INT)Lerp(Va, Vb, 16 * y - Ya, Yb - Ya);
            else
            {
                const double S = Sa + (Sb - Sa) * ((double)(16 * x - Xa) / (double)(Xb - Xa));
                const double T = Ta + (Tb - Ta) * ((double)(16 * y - Ya) / (double)(Yb - Ya));
                // Scales to sixteenths of a texel: a width of 64 has TexW 6, and 1 << 10 is 64 *
                // 16.
                P.U = Fixed(S / (double)B.Q * (double)(1 << (TexW(R) + 4)));
                P.V = Fixed(T / (double)B.Q * (double)(1 << (TexH(R) + 4)));
            }
            Shade(R, Attr, (INT)x, (INT)y, P);
        }
}

void Triangle(const FRegs& R, const FGsVertex* V, DWORD Attr)
{
    SQWORD X[3], Y[3];
    for (INT i = 0; i < 3; i++)
        X[i] = V[i].X - R.OfX, Y[i] = V[i].Y - R.OfY;
    auto Edge = [&](INT a, INT b, SQWORD Px, SQWORD Py) {
        return (X[b] - X[a]) * (Py - Y[a]) - (Y[b] - Y[a]) * (Px - X[a]);
    };
    const SQWORD Area = Edge(0, 1, X[2], Y[2]);
    // Leaving here keeps Sum, the divisor below, from being zero.
    if (Area == 0)
        return;
    // Makes inside weights positive whichever way the vertices wind.
    const SQWORD Sign = Area < 0 ? -1 : 1;
    // Pair i is the edge opposite vertex i, so W[i] is that vertex's weight.
    const INT Pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    const SQWORD MinX = std::min({X[0], X[1], X[2]}), MaxX = std::max({X[0], X[1], X[2]});
    const SQWORD MinY = std::min({Y[0], Y[1], Y[2]}), MaxY = std::max({Y[0], Y[1], Y[2]});
    const bool Gouraud = Attr & 0x08;
    for (SQWORD y = Floor(MinY, 16); y <= Floor(MaxY, 16) + 1; y++)
        for (SQWORD x = Floor(MinX, 16); x <= Floor(MaxX, 16) + 1; x++)
        {
            if (!InScissor(R, x, y))
                continue;
            SQWORD W[3];
            bool Inside = true;
            for (INT i = 0; i < 3; i++)
            {
                const INT a = Pairs[i][0], b = Pairs[i][1];
                W[i] = Sign * Edge(a, b, 16 * x, 16 * y);
                // How the weight changes with x and y. A pixel exactly on an edge counts only if
                // the weight grows to the right, or downwards along a horizontal edge, so two
                // triangles sharing an edge do not both draw it.
                const SQWORD Dx = -Sign * (Y[b] - Y[a]), Dy = Sign * (X[b] - X[a]);
                const bool TopLeft = Dx > 0 || (Dx == 0 && Dy > 0);
                Inside &= W[i] > 0 || (W[i] == 0 && TopLeft);
            }
            if (!Inside)
                continue;
            const SQWORD Sum = W[0] + W[1] + W[2];
            auto Interp = [&](SQWORD A0, SQWORD A1, SQWORD A2) {
                return Floor128((__int128)A0 * W[0] + (__int128)A1 * W[1] + (__int128)A2 * W[2], Sum);
            };
            // Flat shading takes the last vertex's colour, while depth and fog are interpolated
            // either way.
            const FGsVertex& F = V[2];
            FPixel P;
            P.R = (INT)(Gouraud ? Interp(V[0].R, V[1].R, V[2].R) : F.R);
            P.G = (INT)(Gouraud ? Interp(V[0].G, V[1].G, V[2].G) : F.G);
            P.B = (INT)(Gouraud ? Interp(V[0].B, V[1].B, V[2].B) : F.B);
            P.A = (INT)(Gouraud ? Interp(V[0].A, V[1].A, V[2].A) : F.A);
            P.Z = (DWORD)Interp(V[0].Z, V[1].Z, V[2].Z);
            P.F = (INT)Interp(V[0].F, V[1].F, V[2].F);
            P.Q = F.Q;
            if (Attr & 0x100)
                P.U = (INT)Interp(V[0].U, V[1].U, V[2].U), P.V = (INT)Interp(V[0].V, V[1].V, V[2].V);
            else
            {
                // S, T and Q are summed separately and divided per pixel, which makes the mapping
                // perspective-correct. Sum cancels out of Sn / Qn, so only P.Q needs dividing by
                // it.
                double Sn = 0, Tn = 0, Qn = 0;
                for (INT i = 0; i < 3; i++)
                {
                    Sn += (double)V[i].S * (double)W[i];
                    Tn += (double)V[i].T * (double)W[i];
                    Qn += (double)V[i].Q * (double)W[i];
                }
                P.U = Fixed(Sn / Qn * (double)(1 << (TexW(R) + 4)));
                P.V = Fixed(Tn / Qn * (double)(1 << (TexH(R) + 4)));
                P.Q = Qn / (double)Sum;
            }
            Shade(R, Attr, (INT)x, (INT)y, P);
        }
}

void Line(const FRegs& R, const FGsVertex* V, DWORD Attr)
{
    FGsVertex A = V[0], B = V[1];
    SQWORD Xa = A.X - R.OfX, Ya = A.Y - R.OfY, Xb = B.X - R.OfX, Yb = B.Y - R.OfY;
    const bool XMajor = std::llabs(Xb - Xa) >= std::llabs(Yb - Ya);
    // From here Xa and Xb are the longer axis, whichever that is; x and y are sorted out again in
    // the loop.
    if (!XMajor)
        std::swap(Xa, Ya), std::swap(Xb, Yb);
    if (Xa == Xb)
        return;
    // Taken before the ends are swapped, so flat colour follows the second vertex as given, not
    // the rightmost.
    const FGsVertex Last = B;
    if (Xa > Xb)
        std::swap(Xa, Xb), std::swap(Ya, Yb), std::swap(A, B);
    for (SQWORD M = Floor(Xa, 16); M <= Floor(Xb, 16); M++)
    {
        // The far end is left out after sorting, so direction does not change which pixels are
        // covered.
        if (!(Xa <= 16 * M && 16 * M < Xb))
            continue;
        const SQWORD T = 16 * M - Xa, Span = Xb - Xa;
        // Adding 8 rounds the minor axis to the nearest pixel: 24 sixteenths gives pixel 2.
        const SQWORD N = Floor(Lerp(Ya, Yb, T, Span) + 8, 16);
        const SQWORD x = XMajor ? M : N, y = XMajor ? N : M;
        if (!InScissor(R, x, y))
            continue;
        const bool Gouraud = Attr & 0x08;
        FPixel P;
        P.R = (INT)(Gouraud ? Lerp(A.R, B.R, T, Span) : Last.R);
        P.G = (INT)(Gouraud ? Lerp(A.G, B.G, T, Span) : Last.G);
        P.B = (INT)(Gouraud ? Lerp(A.B, B.B, T, Span) : Last.B);
        P.A = (INT)(Gouraud ? Lerp(A.A, B.A, T, Span) : Last.A);
        P.Z = (DWORD)Lerp(A.Z, B.Z, T, Span);
        P.F = (INT)Lerp(A.F, B.F, T, Span);
        P.Q = V[1].Q;
        if (Attr & 0x100)
            P.U = (INT)Lerp(A.U, B.U, T, Span), P.V = (INT)Lerp(A.V, B.V, T, Span);
        else
        {
            const double F = (double)T / (double)Span;
            P.U = Fixed((A.S + (B.S - A.S) * F) / (double)V[1].Q * (double)(1 << (TexW(R) + 4)));
            P.V = Fixed((A.T + (B.T - A.T) * F) / (double)V[1].Q * (double)(1 << (TexH(R) + 4)));
        }
        Shade(R, Attr, (INT)x, (INT)y, P);
    }
}

} // namespace

// V must hold two vertices for a sprite or line, three for a triangle and one for a point. Other
// types draw nothing.
void GsReferenceDraw(INT Type, const FGsVertex* V, DWORD Attr)
{
    const FRegs R = Read(Attr);
    if (!GsIsKnownFormat((INT)Bits(R.Frame, 24, 6)) || GsTransferBits((INT)Bits(R.Frame, 24, 6)) < 16)
        return;
    // An unreadable texture format draws the primitive untextured instead of dropping it.
    if (!GsIsKnownFormat((INT)Bits(R.Tex0, 20, 6)))
        Attr &= ~0x10u;
    switch (Type)
    {
    case GS_PRIM_SPRITE: Sprite(R, V, Attr); break;
    case GS_PRIM_TRIANGLE: Triangle(R, V, Attr); break;
    case GS_PRIM_LINE: Line(R, V, Attr); break;
    case GS_PRIM_POINT:
    {
        // A point goes to its nearest pixel, halves upwards, unlike the corners of a sprite.
        const SQWORD x = Floor(V[0].X - R.OfX + 8, 16), y = Floor(V[0].Y - R.OfY + 8, 16);
        if (!InScissor(R, x, y))
            break;
        FPixel P{V[0].R, V[0].G, V[0].B, V[0].A, V[0].Z, V[0].F, V[0].U, V[0].V, V[0].Q};
        if (!(Attr & 0x100))
            P.U = Fixed(V[0].S / (double)V[0].Q * (double)(1 << (TexW(R) + 4))),
            P.V = Fixed(V[0].T / (double)V[0].Q * (double)(1 << (TexH(R) + 4)));
        Shade(R, Attr, (INT)x, (INT)y, P);
        break;
    }
    default: break;
    }
}
