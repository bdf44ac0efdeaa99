// The GS stand-in's rasteriser against the memory limit and against plain
// loops: a 512 x 512 flat PSMCT32 sprite beside memset of its bytes, a
// point-sampled 512 x 512 PSMCT32 copy sprite beside memcpy of its bytes, a
// 256 x 256 PSMT8 bilinear sprite through a CLUT (and the same blended with
// ALPHA 0x44) beside memcpy of the bytes it writes, and each sprite beside
// the span loop a good engineer would write for it over linear memory (its
// pixels checked equal to the stand-in's); STQ-textured bilinear triangles
// of 10, 100 and 1000 pixels (about 256 K pixels each), the scene's small
// triangles (about 12, 80 and 600 pixels, fogged, depth tested, blended;
// no reference: the triangles' own cost is what they show) and a full-screen
// effect pass (one colour channel through a CLUT, blended, depth tested)
// beside memcpy of the bytes they write. Every scene is also drawn by the
// plain rasteriser of the tests first: local memory must come out the same.
// And the sprite program's clear strips against the same sprites sent as
// A+D, both through DMA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "tests/console/GsReference.h"

namespace
{
using FWrites = std::vector<std::pair<DWORD, QWORD>>;

// A+D for GIF path 2: one tag per 32767 writes at most, EOP on the last.
std::vector<QWORD> Packet(const FWrites& Writes)
{
    std::vector<QWORD> Q;
    for (size_t At = 0; At < Writes.size(); At += 32767)
    {
        const size_t N = std::min<size_t>(32767, Writes.size() - At);
        Q.push_back(N | (QWORD)(At + N == Writes.size()) << 15 | (QWORD)1 << 60);
        Q.push_back(0xE);
        for (size_t i = At; i < At + N; i++)
            Q.push_back(Writes[i].second), Q.push_back(Writes[i].first);
    }
    return Q;
}

void Send(const std::vector<QWORD>& Q)
{
    GifFeed(GIF_PATH2, (const BYTE*)Q.data(), Q.size() / 2);
}

QWORD Xyz(DWORD X, DWORD Y, DWORD Z = 0)
{
    return X | (QWORD)Y << 16 | (QWORD)Z << 32;
}

DWORD FloatBits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// A scene: memory and registers set up once, then primitives drawn each
// iteration; its plain loop over linear memory, when it has one.
struct FScene
{
    void (*Prepare)();
    std::vector<QWORD> Setup, Draw;
    QWORD Pixels = 0;                   // drawn each iteration
    void (*Plain)(DWORD* Frame) = nullptr; // the plain loop: a 512-wide frame
    INT Width = 0, Height = 0;          // of the pixels it writes, from (0, 0)
};

enum
{
    COPY_BLOCK = 4096,  // a 512 x 512 PSMCT32 picture (1 MB in)
    PALETTE_BLOCK = 8192, // 256 x 256 PSMT8 (2 MB in)
    CLUT_BLOCK = 12000,
    CHANNEL_BLOCK = 8192, // 512 x 128 PSMT8 (2 MB in)
};

FWrites Frame()
{
    return {{GS_REG_FRAME_1, 0 | (QWORD)8 << 16},
            {GS_REG_ZBUF_1, 300 | (QWORD)1 << 32},
            {GS_REG_XYOFFSET_1, 0},
            {GS_REG_SCISSOR_1, 511 << 16 | (QWORD)511 << 48},
            {GS_REG_PRMODECONT, 1},
            {GS_REG_COLCLAMP, 1},
            {GS_REG_TEST_1, 0x30000}};
}

void NoMemory() {}

// The textures, also kept in linear arrays for the plain loops.
std::vector<BYTE> GIndices(256 * 256);
std::vector<DWORD> GClut(256), GPicture(512 * 512), GBackground(512 * 512);

DWORD Background(DWORD x, DWORD y)
{
    return (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
}

void PaletteTexture()
{
    for (DWORD y = 0; y < 256; y++)
        for (DWORD x = 0; x < 256; x++)
        {
            GIndices[y * 256 + x] = (BYTE)((x * 7 + y * 3) & 255);
            GsWritePixel(SCE_GS_PSMT8, PALETTE_BLOCK, 4, x, y, GIndices[y * 256 + x]);
        }
    // CSM1 keeps entry j at position j with bits 3 and 4 exchanged.
    for (DWORD j = 0; j < 256; j++)
    {
        GClut[j] = j * 0x01030507u | 0x80000000u;
        const DWORD P = (j & 0xE7) | (j & 0x10) >> 1 | (j & 0x08) << 1;
        GsWritePixel(SCE_GS_PSMCT32, CLUT_BLOCK, 1, P % 16, P / 16, GClut[j]);
    }
    // The frame under the sprite.
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
        {
            GBackground[y * 512 + x] = Background(x, y);
            GsWritePixel(SCE_GS_PSMCT32, 0, 8, x, y, Background(x, y));
        }
}

void CopyTexture()
{
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
        {
            GPicture[y * 512 + x] = (x * 0x01020304u) ^ (y * 0x0A0B0C0Du);
            GsWritePixel(SCE_GS_PSMCT32, COPY_BLOCK, 8, x, y, GPicture[y * 512 + x]);
        }
}

void CheckerTexture()
{
    for (DWORD y = 0; y < 64; y++)
        for (DWORD x = 0; x < 64; x++)
            GsWritePixel(SCE_GS_PSMCT32, 8192, 1, x, y, ((x / 8 + y / 8) % 2 ? 0x00F0E0D0u : 0x00203040u) | x << 24);
}

/*-----------------------------------------------------------------------------
	The plain loops: what a good engineer would write for each sprite over
	a linear 512-wide frame.
-----------------------------------------------------------------------------*/

constexpr DWORD FlatColour = 0x40305070;

void PlainFlat(DWORD* F)
{
    for (INT y = 0; y < 512; y++)
        for (INT x = 0; x < 512; x++)
            F[y * 512 + x] = FlatColour;
}

void PlainCopy(DWORD* F)
{
    for (INT y = 0; y < 512; y++)
        for (INT x = 0; x < 512; x++)
            F[y * 512 + x] = GPicture[y * 512 + x];
}

// Bilinear between texel centres half a texel apart: the four texels
// around each pixel weigh a quarter each (REPEAT at 256).
template <bool Blend>
void PlainPalette(DWORD* F)
{
    const BYTE* I = GIndices.data();
    const DWORD* C = GClut.data();
    for (INT y = 0; y < 256; y++)
    {
        const INT V0 = ((y - 1) & 255) * 256, V1 = y * 256;
        for (INT x = 0; x < 256; x++)
        {
            const INT U0 = (x - 1) & 255, U1 = x;
            const DWORD C00 = C[I[V0 + U0]], C10 = C[I[V0 + U1]], C01 = C[I[V1 + U0]], C11 = C[I[V1 + U1]];
            const DWORD Rb = ((C00 & 0xFF00FF) + (C10 & 0xFF00FF) + (C01 & 0xFF00FF) + (C11 & 0xFF00FF)) * 64;
            const DWORD Ga = (((C00 >> 8) & 0xFF00FF) + ((C10 >> 8) & 0xFF00FF) + ((C01 >> 8) & 0xFF00FF) +
                              ((C11 >> 8) & 0xFF00FF)) * 64;
            const DWORD T = ((Rb >> 8) & 0xFF00FF) | (Ga & 0xFF00FF00);
            if (!Blend)
            {
                F[y * 512 + x] = T;
                continue;
            }
            const DWORD D = F[y * 512 + x];
            const INT As = (INT)(T >> 24);
            DWORD Out = T & 0xFF000000;
            for (INT c = 0; c < 24; c += 8)
            {
                const INT Cs = (INT)((T >> c) & 255), Cd = (INT)((D >> c) & 255);
                const INT V = (((Cs - Cd) * As) >> 7) + Cd;
                Out |= (DWORD)(V < 0 ? 0 : V > 255 ? 255 : V) << c;
            }
            F[y * 512 + x] = Out;
        }
    }
}

FScene SpriteScene(INT Kind)
{
    enum
    {
        FLAT,
        COPY,
        PALETTE,
        PALETTE_BLENDED,
    };
    FScene S;
    FWrites Setup = Frame();
    FWrites Draw;
    switch (Kind)
    {
    case FLAT:
        S.Prepare = NoMemory;
        Draw = {{GS_REG_PRIM, 6u},
                {GS_REG_RGBAQ, FlatColour},
                {GS_REG_XYZ2, Xyz(0, 0)},
                {GS_REG_XYZ2, Xyz(512 * 16, 512 * 16)}};
        S.Plain = PlainFlat;
        S.Width = S.Height = 512;
        break;
    case COPY:
        // Decal with the texel's alpha, nearest, texel centres: a copy.
        S.Prepare = CopyTexture;
        Setup.push_back({GS_REG_TEX0_1, COPY_BLOCK | (QWORD)8 << 14 | (QWORD)9 << 26 | (QWORD)9 << 30 |
                                            (QWORD)1 << 34 | (QWORD)1 << 35});
        Setup.push_back({GS_REG_TEX1_1, 0});
        Draw = {{GS_REG_PRIM, 0x116},
                {GS_REG_RGBAQ, 0x80808080},
                {GS_REG_UV, 8 | 8 << 16},
                {GS_REG_XYZ2, Xyz(0, 0)},
                {GS_REG_UV, (512 * 16 + 8) | (QWORD)(512 * 16 + 8) << 16},
                {GS_REG_XYZ2, Xyz(512 * 16, 512 * 16)}};
        S.Plain = PlainCopy;
        S.Width = S.Height = 512;
        break;
    default:
        // PSMT8 256 x 256 through a 32-bit CLUT, bilinear, drawn half a texel
        // off so that every pixel mixes four texels.
        S.Prepare = PaletteTexture;
        Setup.push_back({GS_REG_ALPHA_1, 0x44});
        Setup.push_back({GS_REG_TEX0_1, PALETTE_BLOCK | (QWORD)4 << 14 | (QWORD)0x13 << 20 | (QWORD)8 << 26 |
                                            (QWORD)8 << 30 | (QWORD)1 << 34 | (QWORD)CLUT_BLOCK << 37 | (QWORD)1 << 61});
        Setup.push_back({GS_REG_TEX1_1, 0x60});
        Draw = {{GS_REG_PRIM, Kind == PALETTE ? 0x116u : 0x156u},
                {GS_REG_RGBAQ, 0x80808080},
                {GS_REG_UV, 0},
                {GS_REG_XYZ2, Xyz(0, 0)},
                {GS_REG_UV, 256 * 16 | (QWORD)(256 * 16) << 16},
                {GS_REG_XYZ2, Xyz(256 * 16, 256 * 16)}};
        S.Plain = Kind == PALETTE ? PlainPalette<false> : PlainPalette<true>;
        S.Width = S.Height = 256;
        break;
    }
    S.Setup = Packet(Setup);
    S.Draw = Packet(Draw);
    return S;
}

// Right triangles of legs L pixels tiling the frame in pairs, perspective
// textured (Q from 1 to 1/2 across the frame).
FScene TriangleScene(double Area)
{
    FScene S;
    S.Prepare = CheckerTexture;
    FWrites Setup = Frame();
    Setup.push_back({GS_REG_TEX0_1, 8192 | (QWORD)1 << 14 | (QWORD)6 << 26 | (QWORD)6 << 30 | (QWORD)1 << 34});
    Setup.push_back({GS_REG_TEX1_1, 0x60});
    Setup.push_back({GS_REG_PRIM, 0x1B}); // triangle, Gouraud, textured, STQ
    S.Setup = Packet(Setup);
    const double Leg = std::sqrt(2 * Area);
    const INT Cells = (INT)(512 / Leg);
    FWrites Draw;
    auto Vertex = [&](double X, double Y) {
        const FLOAT Q = (FLOAT)(1.0 - X / 1024.0);
        Draw.push_back({GS_REG_ST, FloatBits((FLOAT)(X / 256.0) * Q) | (QWORD)FloatBits((FLOAT)(Y / 256.0) * Q) << 32});
        Draw.push_back({GS_REG_RGBAQ, (QWORD)(128 + (INT)X / 8) | 0x80808000 | (QWORD)FloatBits(Q) << 32});
        Draw.push_back({GS_REG_XYZ2, Xyz((DWORD)(X * 16), (DWORD)(Y * 16))});
    };
    for (INT j = 0; j < Cells; j++)
        for (INT i = 0; i < Cells; i++)
        {
            const double X = i * Leg, Y = j * Leg;
            Vertex(X, Y), Vertex(X + Leg, Y), Vertex(X, Y + Leg);
            Vertex(X + Leg, Y), Vertex(X + Leg, Y + Leg), Vertex(X, Y + Leg);
        }
    S.Draw = Packet(Draw);
    return S;
}


// A full-screen effect pass: a quarter-size PSMT8 picture (128 x 48 of a
// 512 x 128 texture) stretched over 512 x 448 pixels by two STQ triangles
// of one Q, bilinear through a CLUT, each pixel's one colour channel
// (FBMSK) blended as Cd As + Cs (ALPHA 0x09) over the frame, depth tested
// GEQUAL against a 16-bit depth buffer and written.
void ChannelTexture()
{
    for (DWORD y = 0; y < 128; y++)
        for (DWORD x = 0; x < 512; x++)
            GsWritePixel(SCE_GS_PSMT8, CHANNEL_BLOCK, 8, x, y, (x * 13 + y * 5 + (x * y >> 3)) & 255);
    for (DWORD j = 0; j < 256; j++)
        GsWritePixel(SCE_GS_PSMCT32, CLUT_BLOCK, 1, j % 16, j / 16, j * 0x00010203u | (j >> 1) << 24);
    for (DWORD y = 0; y < 448; y++)
        for (DWORD x = 0; x < 512; x++)
        {
            GsWritePixel(SCE_GS_PSMCT32, 0, 8, x, y, Background(x, y));
            GsWritePixel(SCE_GS_PSMZ16S, 300 * 32, 8, x, y, (x + y) & 1023);
        }
}

FScene ChannelScene(DWORD Mask)
{
    FScene S;
    S.Prepare = ChannelTexture;
    FWrites Setup = {{GS_REG_FRAME_1, 0 | (QWORD)8 << 16 | (QWORD)Mask << 32},
                     {GS_REG_ZBUF_1, 300 | (QWORD)0xA << 24},
                     {GS_REG_XYOFFSET_1, 0},
                     {GS_REG_SCISSOR_1, 511 << 16 | (QWORD)447 << 48},
                     {GS_REG_PRMODECONT, 1},
                     {GS_REG_COLCLAMP, 1},
                     {GS_REG_TEST_1, 0x50000},
                     {GS_REG_ALPHA_1, 0x09},
                     {GS_REG_TEX0_1, CHANNEL_BLOCK | (QWORD)8 << 14 | (QWORD)0x13 << 20 | (QWORD)9 << 26 |
                                         (QWORD)7 << 30 | (QWORD)1 << 34 | (QWORD)CLUT_BLOCK << 37 | (QWORD)1 << 61},
                     {GS_REG_TEX1_1, 0x60},
                     {GS_REG_PRIM, 0x53}};
    S.Setup = Packet(Setup);
    FWrites Draw;
    const FLOAT Q = 0.125f;
    auto Vertex = [&](DWORD X, DWORD Y, FLOAT U, FLOAT V) {
        Draw.push_back({GS_REG_ST, FloatBits(U * Q) | (QWORD)FloatBits(V * Q) << 32});
        Draw.push_back({GS_REG_RGBAQ, 0x80808080u | (QWORD)FloatBits(Q) << 32});
        Draw.push_back({GS_REG_XYZ2, Xyz(X * 16, Y * 16, 1024)});
    };
    const FLOAT U0 = 6.5f / 512, U1 = 134.5f / 512, V0 = 0.5f / 128, V1 = 48.5f / 128;
    Vertex(0, 0, U0, V0), Vertex(512, 0, U1, V0), Vertex(0, 448, U0, V1);
    Vertex(512, 0, U1, V0), Vertex(512, 448, U1, V1), Vertex(0, 448, U0, V1);
    S.Draw = Packet(Draw);
    return S;
}

// Effect strips: sprites 8 pixels wide, bilinear from one level, drawn
// side by side. GLOW up-samples a 128 x 128 PSMCT32 picture four times
// (a quarter texel a pixel) over 512 x 512 pixels as 64 strips, decal with
// a fixed alpha, added with FIX (ALPHA 0x68); ADD reads a 256 x 256 one a
// texel a pixel from a quarter texel off, strips from x = 8k + 2 and
// 8k + 7 of 255 rows from an even and an odd row, added with the colour's
// alpha (ALPHA 0x48); HALF reads a PSMCT16S picture a texel across and
// two down into a PSMCT16S frame, modulated and blended (ALPHA 0x44);
// COPIES reads the 256 x 256 one 1:1 on texel centres (copies), decal, added
// with the colour's alpha (ALPHA 0x48), 64 strips of 254 rows; FILLS puts
// 64 flat strips of one colour into a PSMCT16S frame.
enum
{
    STRIP_BLOCK = 4096, // 256 x 256 PSMCT32 or 512 x 512 PSMCT16S (512 KB in)
};

void StripTexture32()
{
    for (DWORD y = 0; y < 256; y++)
        for (DWORD x = 0; x < 256; x++)
            GsWritePixel(SCE_GS_PSMCT32, STRIP_BLOCK, 4, x, y, (x * 0x01030507u) ^ (y * 0x07050301u) ^ (x * y));
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
            GsWritePixel(SCE_GS_PSMCT32, 0, 8, x, y, Background(x, y));
}

void StripTexture16()
{
    for (DWORD y = 0; y < 512; y++)
        for (DWORD x = 0; x < 512; x++)
        {
            GsWritePixel(SCE_GS_PSMCT16S, STRIP_BLOCK, 8, x, y, (x * 0x0713u) ^ (y * 0x3107u) ^ (x * y >> 2));
            GsWritePixel(SCE_GS_PSMCT16S, 0, 8, x, y, Background(x, y) & 0xFFFF);
        }
}

FScene StripScene(INT Kind)
{
    enum
    {
        GLOW,
        ADD,
        HALF,
        COPIES,
        FILLS,
    };
    FScene S;
    FWrites Setup = Frame();
    Setup.push_back({GS_REG_CLAMP_1, 5});
    Setup.push_back({GS_REG_TEX1_1, 0x60});
    FWrites Draw;
    // A strip from column X0 and row Y0 to Y1 (inclusive), its first
    // pixel's texture coordinates (U, V) stepping by Du and Dv a pixel.
    auto Strip = [&](DWORD X0, DWORD Y0, DWORD Y1, DWORD U, DWORD V, DWORD Du, DWORD Dv) {
        Draw.push_back({GS_REG_UV, U | (QWORD)V << 16});
        Draw.push_back({GS_REG_XYZ2, Xyz(16 * X0, 16 * Y0)});
        Draw.push_back({GS_REG_UV, (U + 8 * Du) | (QWORD)(V + (Y1 + 1 - Y0) * Dv) << 16});
        Draw.push_back({GS_REG_XYZ2, Xyz(16 * (X0 + 8), 16 * (Y1 + 1))});
    };
    switch (Kind)
    {
    case GLOW:
        S.Prepare = StripTexture32;
        Setup.push_back({GS_REG_ALPHA_1, 0x68 | (QWORD)32 << 32});
        Setup.push_back({GS_REG_TEX0_1, STRIP_BLOCK | (QWORD)4 << 14 | (QWORD)7 << 26 | (QWORD)7 << 30 | (QWORD)1 << 35});
        Draw = {{GS_REG_PRIM, 0x156}, {GS_REG_RGBAQ, 0x20000000}};
        for (DWORD k = 0; k < 64; k++)
            Strip(8 * k, 0, 511, 8 + 32 * k, 8, 4, 4);
        break;
    case ADD:
        S.Prepare = StripTexture32;
        Setup.push_back({GS_REG_ALPHA_1, 0x48 | (QWORD)128 << 32});
        Setup.push_back({GS_REG_TEX0_1, STRIP_BLOCK | (QWORD)4 << 14 | (QWORD)8 << 26 | (QWORD)8 << 30 | (QWORD)1 << 35});
        Draw = {{GS_REG_PRIM, 0x156}, {GS_REG_RGBAQ, 0x24000000}};
        for (DWORD k = 0; k < 30; k++)
        {
            Strip(8 * k + 2, 0, 254, 12 + 128 * k, 8, 16, 16);
            Strip(8 * k + 7, 1, 255, 4 + 128 * k, 8, 16, 16);
        }
        break;
    case COPIES:
        S.Prepare = StripTexture32;
        Setup.push_back({GS_REG_ALPHA_1, 0x48});
        Setup.push_back({GS_REG_TEX0_1, STRIP_BLOCK | (QWORD)4 << 14 | (QWORD)8 << 26 | (QWORD)8 << 30 | (QWORD)1 << 35});
        Draw = {{GS_REG_PRIM, 0x156}, {GS_REG_RGBAQ, 0x50000000}};
        for (DWORD k = 0; k < 64; k++)
            Strip(8 * k, 0, 253, 8 + 128 * (k & 31), 8, 16, 16);
        break;
    case FILLS:
        S.Prepare = StripTexture16;
        Setup[0] = {GS_REG_FRAME_1, 0 | (QWORD)8 << 16 | (QWORD)SCE_GS_PSMCT16S << 24};
        Draw = {{GS_REG_PRIM, 0x6}, {GS_REG_RGBAQ, 0x80336699}};
        for (DWORD k = 0; k < 64; k++)
            Strip(8 * k, 0, 511, 0, 0, 0, 0);
        break;
    case HALF:
        S.Prepare = StripTexture16;
        Setup[0] = {GS_REG_FRAME_1, 0 | (QWORD)8 << 16 | (QWORD)SCE_GS_PSMCT16S << 24};
        Setup.push_back({GS_REG_ALPHA_1, 0x44});
        Setup.push_back({GS_REG_TEX0_1, STRIP_BLOCK | (QWORD)8 << 14 | (QWORD)SCE_GS_PSMCT16S << 20 | (QWORD)9 << 26 |
                                            (QWORD)9 << 30 | (QWORD)1 << 34});
        Draw = {{GS_REG_PRIM, 0x156}, {GS_REG_RGBAQ, 0x24808080}};
        for (DWORD k = 0; k < 60; k++)
        {
            Strip(8 * k + 2, 0, 255, 3 + 128 * k, 0, 16, 32);
            Strip(8 * k + 7, 1, 255, 13 + 128 * k, 32, 16, 32);
        }
        break;
    }
    S.Setup = Packet(Setup);
    S.Draw = Packet(Draw);
    return S;
}

void Prepare(const FScene& S)
{
    GsHostReset();
    S.Prepare();
    Send(S.Setup);
}

// Draws the scene with the stand-in and the plain rasteriser of the tests
// from the same memory, and answers whether local memory comes out the same;
// counts the pixels an iteration draws; and, for a scene with a plain loop,
// whether its pixels are the stand-in's.
bool Checked(FScene& S, std::string& Error)
{
    Prepare(S);
    GsRasterStats() = {};
    Send(S.Draw);
    S.Pixels = GsRasterStats().Pixels;
    const std::vector<BYTE> Fast(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    Prepare(S);
    GsRasterSetHook(GsReferenceDraw);
    Send(S.Draw);
    GsRasterSetHook(nullptr);
    if (std::memcmp(Fast.data(), GsHostMemory(), GS_MEMORY_SIZE) != 0)
    {
        Error = "local memory differs from the plain rasteriser's";
        return false;
    }
    if (!S.Plain)
        return true;
    std::vector<DWORD> Linear(GBackground);
    S.Plain(Linear.data());
    for (INT y = 0; y < S.Height; y++)
        for (INT x = 0; x < S.Width; x++)
            if (GsReadPixel(SCE_GS_PSMCT32, 0, 8, (DWORD)x, (DWORD)y) != Linear[(size_t)y * 512 + (size_t)x])
            {
                Error = "the plain loop's pixels differ from the stand-in's";
                return false;
            }
    return true;
}

// The scene, checked once: Error says what failed (empty when nothing did).
FScene& Scene(INT Which, std::string& Error)
{
    static FScene Scenes[] = {SpriteScene(0), SpriteScene(1), SpriteScene(2), SpriteScene(3),
                              TriangleScene(10), TriangleScene(100), TriangleScene(1000),
                              ChannelScene(0xFFFF00FFu), StripScene(0), StripScene(1), StripScene(2),
                              StripScene(3), StripScene(4)};
    static std::string Errors[13];
    static bool Done[13];
    if (!Done[Which])
    {
        Done[Which] = true;
        Checked(Scenes[Which], Errors[Which]);
    }
    Error = Errors[Which];
    return Scenes[Which];
}

// Draws a checked scene with the stand-in (Error: what the check found).
void RunScene(benchmark::State& State, const FScene& S, const std::string& Error)
{
    if (!Error.empty())
        State.SkipWithError(Error.c_str());
    Prepare(S);
    for (auto _ : State)
    {
        Send(S.Draw);
        benchmark::ClobberMemory();
    }
    State.counters["Mpixel/s"] = benchmark::Counter((double)S.Pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void Run(benchmark::State& State, INT Which)
{
    std::string Error;
    const FScene& S = Scene(Which, Error);
    RunScene(State, S, Error);
}

// The scene's plain loop over a linear frame holding the same background.
void RunPlain(benchmark::State& State, INT Which)
{
    std::string Error;
    FScene& S = Scene(Which, Error);
    if (!Error.empty())
        State.SkipWithError(Error.c_str());
    std::vector<DWORD> Linear(GBackground);
    for (auto _ : State)
    {
        S.Plain(Linear.data());
        benchmark::ClobberMemory();
    }
    State.counters["Mpixel/s"] = benchmark::Counter((double)S.Pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// The memory limit: memset or memcpy of the bytes a scene writes.
void RunMemory(benchmark::State& State, INT Which, bool Copy)
{
    std::string Error;
    const size_t Bytes = Scene(Which, Error).Pixels * 4;
    std::vector<BYTE> From(Bytes, 0x5A), To(Bytes);
    for (auto _ : State)
    {
        if (Copy)
            std::memcpy(To.data(), From.data(), Bytes);
        else
            std::memset(To.data(), (int)(State.iterations() & 255), Bytes);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)Bytes);
}

enum
{
    SCENE_FLAT,
    SCENE_COPY,
    SCENE_PALETTE,
    SCENE_PALETTE_BLENDED,
    SCENE_TRIANGLES10,
    SCENE_TRIANGLES100,
    SCENE_TRIANGLES1000,
    SCENE_CHANNEL,
    SCENE_STRIPS_GLOW,
    SCENE_STRIPS_ADD,
    SCENE_STRIPS_HALF,
    SCENE_STRIPS_COPIES,
    SCENE_STRIPS_FILLS,
};

void BM_FlatSprite(benchmark::State& State) { Run(State, SCENE_FLAT); }
void BM_FlatSpritePlain(benchmark::State& State) { RunPlain(State, SCENE_FLAT); }
void BM_FlatSpriteMemset(benchmark::State& State) { RunMemory(State, SCENE_FLAT, false); }
void BM_CopySprite(benchmark::State& State) { Run(State, SCENE_COPY); }
void BM_CopySpritePlain(benchmark::State& State) { RunPlain(State, SCENE_COPY); }
void BM_CopySpriteMemcpy(benchmark::State& State) { RunMemory(State, SCENE_COPY, true); }
void BM_PaletteSprite(benchmark::State& State) { Run(State, SCENE_PALETTE); }
void BM_PaletteSpritePlain(benchmark::State& State) { RunPlain(State, SCENE_PALETTE); }
void BM_PaletteSpriteMemcpy(benchmark::State& State) { RunMemory(State, SCENE_PALETTE, true); }
void BM_BlendedSprite(benchmark::State& State) { Run(State, SCENE_PALETTE_BLENDED); }
void BM_BlendedSpritePlain(benchmark::State& State) { RunPlain(State, SCENE_PALETTE_BLENDED); }
void BM_BlendedSpriteMemcpy(benchmark::State& State) { RunMemory(State, SCENE_PALETTE_BLENDED, true); }
INT TriangleScene(const benchmark::State& State)
{
    return State.range(0) == 10 ? SCENE_TRIANGLES10 : State.range(0) == 100 ? SCENE_TRIANGLES100 : SCENE_TRIANGLES1000;
}
void BM_Triangles(benchmark::State& State) { Run(State, TriangleScene(State)); }
void BM_TrianglesMemcpy(benchmark::State& State) { RunMemory(State, TriangleScene(State), true); }
void BM_ChannelPass(benchmark::State& State) { Run(State, SCENE_CHANNEL); }
void BM_ChannelPassMemcpy(benchmark::State& State) { RunMemory(State, SCENE_CHANNEL, true); }
void BM_EffectStrips(benchmark::State& State) { Run(State, SCENE_STRIPS_GLOW + (INT)State.range(0)); }
void BM_EffectStripsMemcpy(benchmark::State& State) { RunMemory(State, SCENE_STRIPS_GLOW + (INT)State.range(0), true); }

// The scene's small triangles: about Area pixels each, perspective STQ,
// bilinear, one colour and one fog at the three vertices, depth varying,
// tested GEQUAL against a 16-bit depth buffer and written, blended 0x44.
FScene SmallScene(double Area)
{
    FScene S;
    S.Prepare = [] {
        CheckerTexture();
        for (DWORD y = 0; y < 448; y++)
            for (DWORD x = 0; x < 512; x++)
            {
                GsWritePixel(SCE_GS_PSMCT32, 0, 8, x, y, Background(x, y));
                GsWritePixel(SCE_GS_PSMZ16S, 300 * 32, 8, x, y, (x * 7 + y) & 1023);
            }
    };
    FWrites Setup = {{GS_REG_FRAME_1, 0 | (QWORD)8 << 16},
                     {GS_REG_ZBUF_1, 300 | (QWORD)0xA << 24},
                     {GS_REG_XYOFFSET_1, 0},
                     {GS_REG_SCISSOR_1, 511 << 16 | (QWORD)447 << 48},
                     {GS_REG_PRMODECONT, 1},
                     {GS_REG_COLCLAMP, 1},
                     {GS_REG_TEST_1, 0x50000},
                     {GS_REG_ALPHA_1, 0x44},
                     {GS_REG_FOGCOL, 0x406080},
                     {GS_REG_TEX0_1, 8192 | (QWORD)1 << 14 | (QWORD)6 << 26 | (QWORD)6 << 30 | (QWORD)1 << 34},
                     {GS_REG_TEX1_1, 0x60},
                     {GS_REG_PRIM, 0x7B}};
    S.Setup = Packet(Setup);
    const double Leg = std::sqrt(2 * Area);
    FWrites Draw;
    DWORD Seed = 12345;
    auto Jitter = [&] {
        Seed = Seed * 1664525u + 1013904223u;
        return (double)(Seed >> 28) / 16.0;
    };
    auto Vertex = [&](double X, double Y) {
        const FLOAT Q = (FLOAT)(1.0 - X / 1024.0 - Y / 2048.0);
        Draw.push_back({GS_REG_ST, FloatBits((FLOAT)(X / 128.0) * Q) | (QWORD)FloatBits((FLOAT)(Y / 128.0) * Q) << 32});
        Draw.push_back({GS_REG_RGBAQ, 0x80808080u | (QWORD)FloatBits(Q) << 32});
        Draw.push_back({GS_REG_FOG, (QWORD)0x90 << 56});
        Draw.push_back({GS_REG_XYZ2, Xyz((DWORD)(X * 16), (DWORD)(Y * 16), (DWORD)(X * 40 + Y * 20) & 0xFFFF)});
    };
    for (double Y = 0; Y + Leg < 448; Y += Leg)
        for (double X = 0; X + Leg < 512; X += Leg)
        {
            const double X0 = X + Jitter(), Y0 = Y + Jitter(), X1 = X + Leg + Jitter(), Y1 = Y + Leg + Jitter();
            Vertex(X0, Y0), Vertex(X1, Y0 + Jitter()), Vertex(X0 + Jitter(), Y1);
            Vertex(X1, Y0 + Jitter()), Vertex(X1 + Jitter(), Y1), Vertex(X0 + Jitter(), Y1);
        }
    S.Draw = Packet(Draw);
    return S;
}

void BM_SceneTriangles(benchmark::State& State)
{
    static FScene Scenes[3] = {SmallScene(12), SmallScene(80), SmallScene(600)};
    FScene& S = Scenes[State.range(0) == 12 ? 0 : State.range(0) == 80 ? 1 : 2];
    std::string Error;
    Checked(S, Error);
    RunScene(State, S, Error);
}
BENCHMARK(BM_SceneTriangles)->Arg(12)->Arg(80)->Arg(600)->Unit(benchmark::kMicrosecond);

/*-----------------------------------------------------------------------------
	Strips against A+D sprites, both through DMA channel 1.
-----------------------------------------------------------------------------*/

constexpr INT StripCount = 64; // 512 x 8 each: 64 sprites

alignas(16) BYTE GArena[1 << 20];

struct FChainBuilder
{
    BYTE* P;
    void Put(QWORD Lo, QWORD Hi)
    {
        std::memcpy(P, &Lo, 8);
        std::memcpy(P + 8, &Hi, 8);
        P += 16;
    }
    void Words(DWORD A, DWORD B, DWORD C, DWORD D) { Put(A | (QWORD)B << 32, C | (QWORD)D << 32); }
};

// Answers the chain's first qword: registers and the program's upload, then
// the strips (Strips) or the same sprites as A+D packets.
BYTE* StripChain(bool Strips)
{
    static BYTE* Chains[2];
    if (Chains[Strips])
        return Chains[Strips];
    BYTE* Base = GArena + (Strips ? 0 : (1 << 19));
    FChainBuilder B{Base + 64};
    // The program's upload packet, called.
    FChainBuilder Program{Base};
    Program.Put(0x60000002, 0x01000404 | (QWORD)0x20000000 << 32);
    Program.Words(0, 0x05000000, 0, 0x4A010000);
    Program.Words(0x50315556, 12, 0, 0);
    const FLOAT Origin = (FLOAT)((16 * (4096 - 512) / 2) / 16);
    const QWORD Regs[][2] = {{GS_REG_FRAME_1, 0 | (QWORD)8 << 16},
                             {GS_REG_ZBUF_1, 300 | (QWORD)1 << 32},
                             {GS_REG_XYOFFSET_1, (QWORD)(4096 - 512) * 8 | (QWORD)(4096 - 512) * 8 << 32},
                             {GS_REG_SCISSOR_1, 511 << 16 | (QWORD)511 << 48},
                             {GS_REG_PRMODECONT, 1},
                             {GS_REG_TEST_1, 0x30000}};
    B.Put(7 | (QWORD)1 << 28, (QWORD)(0x50000000 | 7) << 32);
    B.Put(6 | (QWORD)1 << 15 | (QWORD)1 << 60, 0xE);
    for (const auto& R : Regs)
        B.Put(R[1], R[0]);
    B.Put(5ull << 28 | (QWORD)PtrToAddr32(Base) << 32, 0);
    for (INT s = 0; s < StripCount; s++)
    {
        const DWORD Colour = 0x80000000u | (DWORD)s * 0x030201u;
        if (Strips)
        {
            B.Put(1ull << 28, 0);
            B.Put(6 | 1ull << 28, 0);
            B.Words(0x01000101, 0x13000000, 0, 0x6C040000);
            B.Put(1 | (QWORD)1 << 15 | (QWORD)1 << 46 | (QWORD)6 << 47 | (QWORD)3 << 60, 0x551);
            B.Words(Colour & 255, (Colour >> 8) & 255, (Colour >> 16) & 255, Colour >> 24);
            B.Words(FloatBits(512), FloatBits(8), 0, FloatBits(64));
            B.Words(FloatBits(Origin), FloatBits(Origin + 8.0f * s), 0, 0);
            B.Words(0x11000000, 0x15000000, 0x10000000, 0);
        }
        else
        {
            // The same 64 sprites, a packet of 1 + 3 x 64 A+D qwords after PRIM.
            const DWORD N = 1 + 3 * 64;
            B.Put((N + 1) | 1ull << 28, (QWORD)(0x50000000 | (N + 1)) << 32);
            B.Put(N | (QWORD)1 << 15 | (QWORD)1 << 60, 0xE);
            B.Put(6, GS_REG_PRIM);
            for (INT k = 0; k < 64; k++)
            {
                const DWORD X = (DWORD)((Origin + 8.0f * k) * 16), Y = (DWORD)((Origin + 8.0f * s) * 16);
                B.Put(Colour, GS_REG_RGBAQ);
                B.Put(Xyz(X, Y), GS_REG_XYZ2);
                B.Put(Xyz(X + 128, Y + 128), GS_REG_XYZ2);
            }
        }
    }
    B.Put(7ull << 28, 0);
    Chains[Strips] = Base + 64;
    return Chains[Strips];
}

void RunChain(const BYTE* First)
{
    DmaPutReg(D1_QWC, 0);
    DmaPutReg(D1_TADR, PtrToAddr32(First));
    DmaPutReg(D1_CHCR, 0x145);
}

void Strips(benchmark::State& State, bool AsStrips)
{
    GsHostReset();
    RunChain(StripChain(!AsStrips));
    const std::vector<BYTE> Other(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    GsHostReset();
    RunChain(StripChain(AsStrips));
    if (std::memcmp(Other.data(), GsHostMemory(), GS_MEMORY_SIZE) != 0)
        State.SkipWithError("strips and A+D sprites draw differently");
    for (auto _ : State)
    {
        RunChain(StripChain(AsStrips));
        benchmark::ClobberMemory();
    }
    State.counters["Mpixel/s"] = benchmark::Counter(512.0 * 8 * StripCount * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Strips(benchmark::State& State) { Strips(State, true); }
void BM_StripsAsSprites(benchmark::State& State) { Strips(State, false); }

BENCHMARK(BM_FlatSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatSpritePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatSpriteMemset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopySprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopySpritePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopySpriteMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteSpritePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteSpriteMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendedSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendedSpritePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendedSpriteMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Triangles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrianglesMemcpy)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChannelPassMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectStrips)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectStripsMemcpy)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Strips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripsAsSprites)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"512x512 flat sprite vs memset of its bytes", "BM_FlatSprite", "BM_FlatSpriteMemset", 2.0},
         {"512x512 flat sprite vs a plain span loop", "BM_FlatSprite", "BM_FlatSpritePlain"},
         {"512x512 PSMCT32 copy sprite vs memcpy of its bytes", "BM_CopySprite", "BM_CopySpriteMemcpy", 4.0},
         {"512x512 PSMCT32 copy sprite vs a plain span loop", "BM_CopySprite", "BM_CopySpritePlain"},
         {"256x256 PSMT8 bilinear CLUT sprite vs memcpy", "BM_PaletteSprite", "BM_PaletteSpriteMemcpy", 8.0},
         {"256x256 PSMT8 bilinear CLUT sprite vs a plain loop", "BM_PaletteSprite", "BM_PaletteSpritePlain"},
         {"the same blended (ALPHA 0x44) vs memcpy", "BM_BlendedSprite", "BM_BlendedSpriteMemcpy", 8.0},
         {"the same blended (ALPHA 0x44) vs a plain loop", "BM_BlendedSprite", "BM_BlendedSpritePlain"},
         {"STQ triangles of 10 px vs memcpy of their bytes", "BM_Triangles/10", "BM_TrianglesMemcpy/10"},
         {"STQ triangles of 100 px vs memcpy of their bytes", "BM_Triangles/100", "BM_TrianglesMemcpy/100"},
         {"STQ triangles of 1000 px vs memcpy of their bytes", "BM_Triangles/1000", "BM_TrianglesMemcpy/1000"},
         {"full-screen PSMT8 channel pass vs memcpy of its bytes", "BM_ChannelPass", "BM_ChannelPassMemcpy"},
         {"effect strips: glow (PSMCT32, FIX) vs memcpy", "BM_EffectStrips/0", "BM_EffectStripsMemcpy/0"},
         {"effect strips: added (PSMCT32, unaligned) vs memcpy", "BM_EffectStrips/1", "BM_EffectStripsMemcpy/1"},
         {"effect strips: PSMCT16S into PSMCT16S, blended, vs memcpy", "BM_EffectStrips/2", "BM_EffectStripsMemcpy/2"},
         {"effect strips: PSMCT32 copies, added, vs memcpy", "BM_EffectStrips/3", "BM_EffectStripsMemcpy/3"},
         {"effect strips: flat into PSMCT16S vs memcpy", "BM_EffectStrips/4", "BM_EffectStripsMemcpy/4"},
         {"sprite program strips vs the same A+D sprites", "BM_Strips", "BM_StripsAsSprites", 1.2}});
}
