/*
 * Turns the GS's registers into the FState the rasteriser reads, and does so lazily:
 * GsRasterStateChanged only marks both contexts stale, and the next StateOf decodes the one asked
 * for. DecodeState fills in the frame, depth, test and blend fields, then DecodeTexture the
 * texture's, settling a fixed filter through FilterAt. States, stale marks and versions are
 * globals without a lock, while decode counts, CLUT versions and statistics are kept per thread.
 */
#include "console/gs/GsDrawState.h"

#include "console/gs/GsWorkers.h"

#include "console/host/GsHost.h"

#include <cstring>
#include <vector>

namespace GsDraw
{
namespace
{
using GsBits::Field;

// The EE's decoded states.
FState GStates[2];
bool GStale[2] = {true, true};
// 0 until a context's first decode; both contexts number theirs from GDecodeCount, so no two
// decodes share a version.
QWORD GVersions[2];
QWORD GDecodeCount;
// Each drawing thread's own.
thread_local QWORD GDecodes;
thread_local QWORD GClutVersion;
thread_local FGsRasterStats GStats;

void DecodeTexture(DWORD C, FTexture& T)
{
    const QWORD Tex0 = GsRegister(GS_REG_TEX0_1 + C), Tex1 = GsRegister(GS_REG_TEX1_1 + C);
    const QWORD Clamp = GsRegister(GS_REG_CLAMP_1 + C), Texa = GsRegister(GS_REG_TEXA);
    const QWORD Mip1 = GsRegister(GS_REG_MIPTBP1_1 + C), Mip2 = GsRegister(GS_REG_MIPTBP2_1 + C);
    T.Psm = (INT)Field(Tex0, 20, 6);
    T.Layout = GsLayoutOf(T.Psm);
    T.Tw = (INT)Field(Tex0, 26, 4);
    T.Th = (INT)Field(Tex0, 30, 4);
    T.Tw = T.Tw > 10 ? 10 : T.Tw;
    T.Th = T.Th > 10 ? 10 : T.Th;
    T.Tcc = Field(Tex0, 34, 1);
    T.Tfx = (INT)Field(Tex0, 35, 2);
    const INT Cpsm = (INT)Field(Tex0, 51, 4);
    T.Clut16 = GsLayoutOf(Cpsm) && GsLayoutOf(Cpsm)->Bits == 16;
    T.Csa = (INT)Field(Tex0, 56, 5);
    // Only the pointer is kept: a palette load changes the entries without a new state version, so
    // ClutVersion has to be compared too.
    T.Clut = GsClutBuffer();
    T.Wms = (INT)Field(Clamp, 0, 2);
    T.Wmt = (INT)Field(Clamp, 2, 2);
    T.Ta0 = (INT)Field(Texa, 0, 8);
    T.Aem = Field(Texa, 15, 1);
    T.Ta1 = (INT)Field(Texa, 32, 8);
    T.Lcm = Field(Tex1, 0, 1);
    T.Mxl = (INT)Field(Tex1, 2, 3);
    T.Mxl = T.Mxl > 6 ? 6 : T.Mxl;
    T.Mmag = Field(Tex1, 5, 1);
    T.Mmin = (INT)Field(Tex1, 6, 3);
    T.L = (INT)Field(Tex1, 19, 2);
    // A signed 12-bit value in sixteenths of a level: 0xFF0 is 4080, less 4096 gives -16, a LOD of
    // -1.
    T.K = (INT)Field(Tex1, 32, 12);
    if (T.K >= 2048)
        T.K -= 4096;
    const INT MinU = (INT)Field(Clamp, 4, 10), MaxU = (INT)Field(Clamp, 14, 10);
    const INT MinV = (INT)Field(Clamp, 24, 10), MaxV = (INT)Field(Clamp, 34, 10);
    for (INT m = 0; m < 7; m++)
    {
        FLevel& Lv = T.Levels[m];
        // Level 0 comes from TEX0, 1 to 3 from MIPTBP1, 4 to 6 from MIPTBP2, 20 bits apiece: level
        // 5 has Tbp in bits 20-33 and Tbw in 34-39.
        if (m == 0)
            Lv.Tbp = (DWORD)Field(Tex0, 0, 14), Lv.Tbw = (DWORD)Field(Tex0, 14, 6);
        else if (m < 4)
            Lv.Tbp = (DWORD)Field(Mip1, (m - 1) * 20, 14), Lv.Tbw = (DWORD)Field(Mip1, (m - 1) * 20 + 14, 6);
        else
            Lv.Tbp = (DWORD)Field(Mip2, (m - 4) * 20, 14), Lv.Tbw = (DWORD)Field(Mip2, (m - 4) * 20 + 14, 6);
        Lv.W = 1 << (T.Tw > m ? T.Tw - m : 0);
        Lv.H = 1 << (T.Th > m ? T.Th - m : 0);
        Lv.MinU = MinU >> m, Lv.MaxU = MaxU >> m, Lv.MinV = MinV >> m, Lv.MaxV = MaxV >> m;
        if (T.Layout)
        {
            const FGsRowParts Rows = GsRowParts(*T.Layout, Lv.Tbp, Lv.Tbw);
            Lv.Base = Rows.Base, Lv.PageRow = Rows.PageRow;
        }
    }
    // The LOD matters per pixel only when it can change the filter or the
    // level; with LCM it is constant.
    const bool Mipmapped = T.Mmin >= 2 && T.Mmin <= 5;
    // With Mmin 1 and Mmag set, level 0 is read linearly on both sides of LOD 0, so no pixel needs
    // its own LOD.
    T.PerPixelLod = !T.Lcm && (Mipmapped || (bool)(T.Mmin & 1) != T.Mmag);
    T.Fixed = FilterAt(T, T.Lcm ? T.K / 16.0 : 0.0);
    if (!T.Lcm && !T.PerPixelLod)
        T.Fixed = {0, 0, T.Mmag};
}

void DecodeState(INT Ctx, FState& S)
{
    const DWORD C = (DWORD)Ctx;
    const QWORD Frame = GsRegister(GS_REG_FRAME_1 + C), Zbuf = GsRegister(GS_REG_ZBUF_1 + C);
    S.Fpsm = (INT)Field(Frame, 24, 6);
    S.FLayout = GsLayoutOf(S.Fpsm);
    // A frame of 8- or 4-bit pixels is not drawn.
    if (S.FLayout && S.FLayout->Bits < 16)
        S.FLayout = nullptr;
    S.Fbp = (DWORD)Field(Frame, 0, 9) * GS_PAGE_BLOCKS;
    S.Fbw = (DWORD)Field(Frame, 16, 6);
    S.FbMask = (DWORD)(Frame >> 32);
    // ZBUF holds only the low four bits of the format: 1 becomes 0x31, PSMZ24.
    S.Zpsm = 0x30 | (INT)Field(Zbuf, 24, 4);
    S.ZLayout = GsLayoutOf(S.Zpsm);
    S.Zbp = (DWORD)Field(Zbuf, 0, 9) * GS_PAGE_BLOCKS;
    S.ZWrite = !Field(Zbuf, 32, 1) && S.ZLayout;
    S.ZMax = S.Zpsm == SCE_GS_PSMZ32 ? 0xFFFFFFFF : S.Zpsm == SCE_GS_PSMZ24 ? 0xFFFFFF : 0xFFFF;

    const QWORD Offset = GsRegister(GS_REG_XYOFFSET_1 + C), Scissor = GsRegister(GS_REG_SCISSOR_1 + C);
    S.OfX = (INT)Field(Offset, 0, 16);
    S.OfY = (INT)Field(Offset, 32, 16);
    S.ScX0 = (INT)Field(Scissor, 0, 11);
    S.ScX1 = (INT)Field(Scissor, 16, 11);
    S.ScY0 = (INT)Field(Scissor, 32, 11);
    S.ScY1 = (INT)Field(Scissor, 48, 11);

    const QWORD Test = GsRegister(GS_REG_TEST_1 + C);
    S.Ate = Field(Test, 0, 1);
    S.Atst = (INT)Field(Test, 1, 3);
    S.Aref = (INT)Field(Test, 4, 8);
    S.Afail = (INT)Field(Test, 12, 2);
    S.Date = Field(Test, 14, 1);
    S.Datm = Field(Test, 15, 1);
    // 1 passes every pixel: taken when the test is off and, below, when there is no depth layout.
    S.Ztst = Field(Test, 16, 1) ? (INT)Field(Test, 17, 2) : 1;
    if (!S.ZLayout)
        S.Ztst = 1;

    const QWORD Alpha = GsRegister(GS_REG_ALPHA_1 + C);
    S.BlendA = (INT)Field(Alpha, 0, 2);
    S.BlendB = (INT)Field(Alpha, 2, 2);
    S.BlendC = (INT)Field(Alpha, 4, 2);
    S.BlendD = (INT)Field(Alpha, 6, 2);
    S.Fix = (INT)Field(Alpha, 32, 8);
    S.Pabe = GsRegister(GS_REG_PABE) & 1;
    S.ColClamp = GsRegister(GS_REG_COLCLAMP) & 1;
    S.Fba = GsRegister(GS_REG_FBA_1 + C) & 1;
    S.Dither = (GsRegister(GS_REG_DTHE) & 1) && S.FLayout && S.FLayout->Bits == 16;
    const QWORD Dimx = GsRegister(GS_REG_DIMX);
    for (INT y = 0; y < 4; y++)
        for (INT x = 0; x < 4; x++)
        {
            // Three-bit two's complement, -4 to 3: 5 becomes -3.
            const INT E = (INT)Field(Dimx, y * 16 + x * 4, 3);
            S.Dimx[y][x] = E >= 4 ? E - 8 : E;
        }
    const QWORD FogCol = GsRegister(GS_REG_FOGCOL);
    S.FogR = (INT)Field(FogCol, 0, 8);
    S.FogG = (INT)Field(FogCol, 8, 8);
    S.FogB = (INT)Field(FogCol, 16, 8);
    DecodeTexture(C, S.Tex);
}

} // namespace

FFilter FilterAt(const FTexture& T, double Lod)
{
    // The negated test also sends a LOD that is not a number to the magnification filter.
    if (!(Lod > 0))
        return {0, 0, T.Mmag};
    switch (T.Mmin)
    {
    case 2:
    case 4:
    {
        // The nearest level: 1.4 gives 1, 1.5 gives 2, capped at Mxl.
        const INT M = (INT)std::floor(Lod + 0.5);
        return {M > T.Mxl ? T.Mxl : M, 0, T.Mmin == 4};
    }
    case 3:
    case 5:
    {
        const INT M = (INT)std::floor(Lod);
        // At Mxl there is no further level to blend, so F is 0 and M + 1 stays within Levels.
        // Below it, LOD 2.25 gives M 2 and F 64.
        if (M >= T.Mxl)
            return {T.Mxl, 0, T.Mmin == 5};
        return {M, (INT)std::floor(256.0 * (Lod - M)), T.Mmin == 5};
    }
    default: return {0, 0, (bool)(T.Mmin & 1)};
    }
}

// The reference is into GStates, which the context's next decode overwrites in place, so don't
// hold it across register changes. Ctx is not range-checked.
const FState& StateOf(INT Ctx)
{
    if (GStale[Ctx])
    {
        DecodeState(Ctx, GStates[Ctx]);
        GStale[Ctx] = false;
        GDecodes++;
        GVersions[Ctx] = ++GDecodeCount;
    }
    return GStates[Ctx];
}

// Moves only when StateOf decodes, not when a register changes: call StateOf first, or a stale
// context still shows its old version.
QWORD StateVersion(INT Ctx)
{
    return GVersions[Ctx];
}

void StateReplaced()
{
    GDecodes++;
}

QWORD ClutVersion()
{
    return GClutVersion;
}

void SetClutVersion(QWORD Loads)
{
    GClutVersion = Loads;
}

QWORD StateDecodes()
{
    return GDecodes;
}

FGsRasterStats& Stats()
{
    return GStats;
}

} // namespace GsDraw

FGsRasterStats& GsRasterStats()
{
    // The workers' counts join the EE's once they are done.
    if (GsWorkersOn())
    {
        GsWorkersDrain();
        GsWorkersFoldStats(GsDraw::Stats());
    }
    return GsDraw::Stats();
}

// Both contexts go stale because TEXA, PABE, FOGCOL and others serve both; a run of changes costs
// each context one decode.
void GsRasterStateChanged()
{
    GsDraw::GStale[0] = GsDraw::GStale[1] = true;
}
