// The GS stand-in's rasteriser against the plain one of the tests (which
// walks each bounding box and evaluates every pixel from the definitions),
// on the same primitives from the same memory, local memory checked equal
// after each pair: a 512 x 512 flat sprite, a 256 x 256 PSMT8 bilinear
// sprite, a 512 x 512 ALPHA 0x44 sprite, STQ-textured bilinear triangles of
// 10, 100 and 1000 pixels (about 256 K pixels each). Each reports Mpixel/s
// (the effects ask for about 9 Mpixel a frame). And the sprite program's
// clear strips against the same sprites sent as A+D, both through DMA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
// iteration.
struct FScene
{
    void (*Prepare)();
    std::vector<QWORD> Setup, Draw;
    double Pixels;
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

void PaletteTexture()
{
    for (DWORD y = 0; y < 256; y++)
        for (DWORD x = 0; x < 256; x++)
            GsWritePixel(SCE_GS_PSMT8, 8192, 4, x, y, (x * 7 + y * 3) & 255);
    for (DWORD j = 0; j < 256; j++)
        GsWritePixel(SCE_GS_PSMCT32, 12000, 1, j % 16, j / 16, j * 0x01030507u | 0x80000000u);
}

void CheckerTexture()
{
    for (DWORD y = 0; y < 64; y++)
        for (DWORD x = 0; x < 64; x++)
            GsWritePixel(SCE_GS_PSMCT32, 8192, 1, x, y, ((x / 8 + y / 8) % 2 ? 0x00F0E0D0u : 0x00203040u) | x << 24);
}

FScene SpriteScene(bool Textured, bool Blend)
{
    FScene S;
    FWrites Setup = Frame();
    FWrites Draw;
    if (Textured)
    {
        S.Prepare = PaletteTexture;
        // PSMT8 256 x 256 through a 32-bit CLUT, bilinear, drawn half a texel
        // off so that every pixel mixes four texels.
        Setup.push_back({GS_REG_TEX0_1, 8192 | (QWORD)4 << 14 | (QWORD)0x13 << 20 | (QWORD)8 << 26 |
                                            (QWORD)8 << 30 | (QWORD)1 << 34 | (QWORD)12000 << 37 | (QWORD)1 << 61});
        Setup.push_back({GS_REG_TEX1_1, 0x60});
        Draw = {{GS_REG_PRIM, 0x116},
                {GS_REG_RGBAQ, 0x80808080},
                {GS_REG_UV, 0},
                {GS_REG_XYZ2, Xyz(0, 0)},
                {GS_REG_UV, 256 * 16 | (QWORD)(256 * 16) << 16},
                {GS_REG_XYZ2, Xyz(256 * 16, 256 * 16)}};
        S.Pixels = 256 * 256;
    }
    else
    {
        S.Prepare = NoMemory;
        Setup.push_back({GS_REG_ALPHA_1, 0x44});
        Draw = {{GS_REG_PRIM, Blend ? 0x46u : 6u},
                {GS_REG_RGBAQ, 0x40305070},
                {GS_REG_XYZ2, Xyz(0, 0)},
                {GS_REG_XYZ2, Xyz(512 * 16, 512 * 16)}};
        S.Pixels = 512 * 512;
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
    S.Pixels = 0;
    for (INT j = 0; j < Cells; j++)
        for (INT i = 0; i < Cells; i++)
        {
            const double X = i * Leg, Y = j * Leg;
            Vertex(X, Y), Vertex(X + Leg, Y), Vertex(X, Y + Leg);
            Vertex(X + Leg, Y), Vertex(X + Leg, Y + Leg), Vertex(X, Y + Leg);
            S.Pixels += 2 * Area;
        }
    S.Draw = Packet(Draw);
    return S;
}

void Prepare(const FScene& S)
{
    GsHostReset();
    S.Prepare();
    Send(S.Setup);
}

// Draws the scene with the stand-in and the plain rasteriser from the same
// memory; answers whether local memory comes out the same.
bool SameAsReference(const FScene& S)
{
    Prepare(S);
    Send(S.Draw);
    const std::vector<BYTE> Fast(GsHostMemory(), GsHostMemory() + GS_MEMORY_SIZE);
    Prepare(S);
    GsRasterSetHook(GsReferenceDraw);
    Send(S.Draw);
    GsRasterSetHook(nullptr);
    return std::memcmp(Fast.data(), GsHostMemory(), GS_MEMORY_SIZE) == 0;
}

void Run(benchmark::State& State, const FScene& S, bool Reference)
{
    if (!Reference && !SameAsReference(S))
        State.SkipWithError("local memory differs from the plain rasteriser's");
    Prepare(S);
    GsRasterSetHook(Reference ? GsReferenceDraw : nullptr);
    for (auto _ : State)
    {
        Send(S.Draw);
        benchmark::ClobberMemory();
    }
    GsRasterSetHook(nullptr);
    State.counters["Mpixel/s"] = benchmark::Counter(S.Pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

const FScene& Flat()
{
    static const FScene S = SpriteScene(false, false);
    return S;
}
const FScene& Palette()
{
    static const FScene S = SpriteScene(true, false);
    return S;
}
const FScene& Alpha()
{
    static const FScene S = SpriteScene(false, true);
    return S;
}
const FScene& Triangles(INT Area)
{
    static const FScene S10 = TriangleScene(10), S100 = TriangleScene(100), S1000 = TriangleScene(1000);
    return Area == 10 ? S10 : Area == 100 ? S100 : S1000;
}

void BM_FlatSprite(benchmark::State& State) { Run(State, Flat(), false); }
void BM_FlatSpriteRef(benchmark::State& State) { Run(State, Flat(), true); }
void BM_PaletteSprite(benchmark::State& State) { Run(State, Palette(), false); }
void BM_PaletteSpriteRef(benchmark::State& State) { Run(State, Palette(), true); }
void BM_AlphaSprite(benchmark::State& State) { Run(State, Alpha(), false); }
void BM_AlphaSpriteRef(benchmark::State& State) { Run(State, Alpha(), true); }
void BM_Triangles(benchmark::State& State) { Run(State, Triangles((INT)State.range(0)), false); }
void BM_TrianglesRef(benchmark::State& State) { Run(State, Triangles((INT)State.range(0)), true); }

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
BENCHMARK(BM_FlatSpriteRef)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteSpriteRef)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaSpriteRef)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Triangles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrianglesRef)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Strips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripsAsSprites)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"512x512 flat sprite vs plain rasteriser", "BM_FlatSprite", "BM_FlatSpriteRef", 0.33},
                          {"256x256 PSMT8 bilinear sprite vs plain", "BM_PaletteSprite", "BM_PaletteSpriteRef", 0.33},
                          {"512x512 ALPHA 0x44 sprite vs plain", "BM_AlphaSprite", "BM_AlphaSpriteRef", 0.33},
                          {"STQ triangles of 10 px vs plain", "BM_Triangles/10", "BM_TrianglesRef/10", 1.0},
                          {"STQ triangles of 100 px vs plain", "BM_Triangles/100", "BM_TrianglesRef/100", 0.5},
                          {"STQ triangles of 1000 px vs plain", "BM_Triangles/1000", "BM_TrianglesRef/1000", 0.33},
                          {"sprite program strips vs the same A+D sprites", "BM_Strips", "BM_StripsAsSprites", 1.2}});
}
