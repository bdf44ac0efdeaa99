// Terrain sectors and the ocean on VU1:
// - the terrain program: 64 sectors of 8 x 8 quads in three layers after one
//   environment block, each layer's chain called as the frame's chain calls
//   it: the DMA walk, VIF1's unpacks (the alphas through the write mask), the
//   program's grid, transform, texture coordinates, clip test and projection
//   into strip packets, which are counted, not drawn; against a plain loop
//   making the same packet words from the same block; the packets are
//   checked to draw the same primitives before timing (Mvertices/s);
// - the ocean program: a 64 x 64 grid wholly in view from its block, against
//   a plain loop making the same packets (cells/s), checked the same way;
// - UpdateOceanPattern against a plain double loop over the 28 x 28 grid
//   with wrapped indices; the heights are checked equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/GsTrace.h"
#include "console/Addr32.h"
#include "console/Dma.h"
#include "console/Kernel.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "core/FMalloc.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnVU1Env.h"
#include "ps2render/effects/XnPS2Ocean.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnPS2Terrain.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"
#include "ps2render/vu1/XnVU1Programs.h"

namespace
{
// Copies the bit pattern instead of converting the value, since the packets carry floats as raw
// words: Bits(1.0f) is 0x3F800000.
DWORD Bits(FLOAT F)
{
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
}

// Rounds by adding 0.5 and truncating, so 2.4 gives 2 and 2.5 gives 3. The negated test sends
// negative values and NaN to 0, and the upper test answers Max before the cast, which is undefined
// for a float beyond the range of INT.
DWORD Saturate(FLOAT F, DWORD Max)
{
    const FLOAT R = F + 0.5f;
    return !(R >= 1.0f) ? 0u : R >= (FLOAT)Max ? Max : (DWORD)(INT)R;
}

// Sends a chain at Chain through channel 1 and waits.
void KickChain(const BYTE* Chain)
{
    // The chain's address has to be in place before the write to the control register, which
    // starts the transfer.
    DmaPutReg(D1_TADR, PtrToAddr32(Chain));
    DmaPutReg(D_STAT, 2);
    DmaPutReg(D1_CHCR, 0x145);
}

void Upload(const FVU1ProgramPacket& Program)
{
    KickChain(Program.Packet);
}

void ResetStandIns()
{
    GsHostReset();
    DmaHostReset();
    Vif1Reset();
    Vu1Reset();
}

/*-----------------------------------------------------------------------------
	Terrain.
-----------------------------------------------------------------------------*/

constexpr INT SectorsX = 8, Sectors = SectorsX * SectorsX, Layers = 3, Columns = 9, Vertices = Columns * Columns;
// Each layer takes 48 bytes of header, 112 of chain and 96 of alphas, 256 in all; the 512 bytes
// the layers share are 176 of heights and 336 of colours.
constexpr INT SectorBytes = 256 * Layers + 512;
// One tag, then three quadwords for each of a strip's 18 vertices: 55.
constexpr INT StripQwords = 1 + 3 * 2 * Columns;

// The camera 700 above the grid's middle looking down: the whole terrain of
// 64 x 64 heightmap units (scaled by 8) in view.
struct FTerrainValues
{
    // Points are row vectors, so x runs from 0 * 8 - 256 = -256 to 64 * 8 - 256 = 256. A height of
    // 1000 lands at depth 1400 - 50 = 1350.
    FLOAT Matrix[4][4] = {{8, 0, 0, 0}, {0, 8, 0, 0}, {0, 0, -0.05f, 0}, {-256, -256, 1400, 1}};
    FLOAT Tex[4][4] = {{0.25f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 1, 1}};
    FLOAT Centre = 16.0f * 2048.5f, Scale = 16.0f * 256.0f, ScaleZ = 33553920.0f;
    FLOAT TexScale[2] = {1.0f, 1.0f};
    FLOAT Fog[3] = {0.1f, 1000.0f, 3550.0f};
};
// Both the environment block and FTerrainReference read these values, so a change here reaches
// both sides of the comparison.
const FTerrainValues GTerrain;

struct FTerrainScene
{
    BYTE* Blocks = nullptr;
    BYTE* Chain = nullptr;
    BYTE Env[VU1_TERRAIN_ENV_BYTES] = {};

    // Repeatable heights from 1000 to 1000 + 37 * 28 = 2036, which keeps depths between 1298.2 and
    // 1350. Sector 1, vertex 2 gives (7 + 26) % 29 = 4, so 1148.
    _WORD Height(INT s, INT i) const
    {
        return (_WORD)(1000 + 37 * ((s * 7 + i * 13) % 29));
    }
    FTerrainScene()
    {
        Blocks = (BYTE*)appMalloc(SectorBytes * Sectors, "BenchTerrain");
        std::memset(Blocks, 0, (size_t)SectorBytes * Sectors);
        // With three layers the parts start at 0, 144, 480, 656 and 992 and end at SectorBytes,
        // 1280. FTerrainReference::Layer repeats these offsets and has to change with them.
        const INT Headers = 0, Chains = 48 * Layers, Heights = 160 * Layers, Colours = Heights + 176,
                  Alphas = Colours + 336;
        for (INT s = 0; s < Sectors; s++)
        {
            BYTE* D = Blocks + (size_t)SectorBytes * s;
            for (INT i = 0; i < Vertices; i++)
            {
                const _WORD H = Height(s, i);
                std::memcpy(D + Heights + 2 * i, &H, 2);
                BYTE* C = D + Colours + 4 * i;
                // The 255 is not the alpha drawn: each layer's own alphas are unpacked over it.
                C[0] = (BYTE)(40 + i), C[1] = (BYTE)(100 + s), C[2] = (BYTE)(120 - i), C[3] = 255;
            }
            for (INT l = 0; l < Layers; l++)
            {
                BYTE* Header = D + Headers + 48 * l;
                // The third word is 0x8012, the low word of a strip's tag: 18 vertices and the
                // end-of-packet bit.
                PutWords(Header, Columns, 0, 2 * Columns | 0x8000u, 0);
                // The sector's corner in heightmap units: sector 10 starts at x = 8 * 2 = 16, y =
                // 8 * 1 = 8.
                PutWords(Header + 16, Bits((FLOAT)(8 * (s % SectorsX))), Bits((FLOAT)(8 * (s / SectorsX))), Columns,
                         Layers);
                PutWords(Header + 32, Bits(1.0f + l), Bits(2.0f), 0, 0);
                for (INT i = 0; i < Vertices; i++)
                    D[Alphas + 96 * l + i] = (BYTE)((i * 3 + l * 40 + s) & 127);
                BYTE* Chain = D + Chains + 112 * l;
                // The tag refers to data elsewhere in the block and carries the unpack for it in
                // its own upper half.
                PutQword(Chain, DmaTag(DMATAG_REF, 3, PtrToAddr32(Header)), VifCodes(0, VifUnpack(3, 0, 3, 0, true)));
                // Twelve quadwords are 96 heights, but only 81 are vertices; the rest is whatever
                // follows them in the block. Unpacked from address 3, this surplus runs into
                // address 84 = 3 + 81, where the colours start, so the colours have to come
                // afterwards and overwrite it.
                PutQword(Chain + 16, DmaTag(DMATAG_REF, 12, PtrToAddr32(D + Heights)),
                         VifCodes(0, VifUnpack(0, 1, 96, 3, true, true)));
                PutQword(Chain + 32, DmaTag(DMATAG_REF, 24, PtrToAddr32(D + Colours)),
                         VifCodes(0, VifUnpack(3, 2, 96, 84, true, true)));
                // The alphas go to the colours' address through the mask, so they have to come
                // after them; sent first, they would be overwritten by the colours' 255.
                PutQword(Chain + 48, DmaTag(DMATAG_REF, 6, PtrToAddr32(D + Alphas + 96 * l)),
                         VifCodes(0, VifUnpack(0, 2, 96, 84, true, true, true)));
                // MSCNT resumes the program only after the layer's four unpacks, and RET takes the
                // DMA back to the tag after the frame chain's CALL.
                PutQword(Chain + 64, DmaTag(DMATAG_RET, 0), VifCodes(0, VIFCODE_MSCNT));
            }
        }
        // The environment block as a set-up draw leaves it.
        const FTerrainValues& E = GTerrain;
        // Of the 21 quadwords after this tag the unpack takes 20, from 0x10 up to 0x150. VIF1 then
        // reads the last one as codes, not as data.
        PutQword(Env, DmaTag(DMATAG_CNT, 21), VifCodes(VIFCODE_FLUSHA, VifUnpack(3, 0, 20, 0, false)));
        std::memcpy(Env + 0x10, E.Matrix, 64);
        std::memcpy(Env + 0x50, E.Tex, 64);
        PutWords(Env + 0x90, Bits(E.Centre), Bits(E.Centre), 0, 0);
        PutWords(Env + 0xA0, Bits(E.Scale), Bits(E.Scale), Bits(E.ScaleZ), Bits(1.0f));
        PutWords(Env + 0xB0, Bits(E.TexScale[0]), Bits(E.TexScale[1]), Bits(1.0f), Bits(256.0f));
        // Three registers a vertex, listed in 0x412 from its lowest digit: texture coordinates,
        // colour, then position with fog. FTerrainReference fills its vertex words in the same
        // order.
        const QWORD Strip = (QWORD)(2 * Columns) | 1u << 15 | (QWORD)1 << 46 | (QWORD)0x7C << 47 | (QWORD)3 << 60;
        PutQword(Env + 0xC0, Strip, 0x412);
        PutQword(Env + 0xD0, (QWORD)1 << 15 | (QWORD)1 << 46 | (QWORD)0x7D << 47 | (QWORD)3 << 60, 0x412);
        const FLOAT T = 1.06f;
        // The first row gives -z for a camera-space point; the others compare x or y with 1.06 *
        // z. All five come out negative for every vertex here, as x and y stay within 256 of zero
        // and z is at least 1298.2.
        const FLOAT Planes[5][4] = {{0, 0, -1, 0}, {0, 1, -T, 0}, {0, -1, -T, 0}, {1, 0, -T, 0}, {-1, 0, -T, 0}};
        std::memcpy(Env + 0xF0, Planes, sizeof(Planes));
        PutWords(Env + 0x140, Bits(E.Fog[0]), Bits(E.Fog[1]), Bits(E.Fog[2]), 0);
        PutQword(Env + 0x150, VifCodes(0x02000000u + 395, 0x03000000u + 232), VifCodes(0x15000000u, 0));

        // The frame's chain: the block, then every sector's layers.
        Chain = (BYTE*)appMalloc(16 * (2 + 22 + Sectors * Layers + 1), "BenchTerrainChain");
        BYTE* At = Chain;
        PutQword(At, DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, 0));
        std::memcpy(At + 16, Env, sizeof(Env));
        At += 16 + sizeof(Env);
        // Layer 0 of every sector goes before layer 1 of any. BM_ReferenceTerrain walks them in
        // the same order, and the two have to change together.
        for (INT l = 0; l < Layers; l++)
            for (INT s = 0; s < Sectors; s++, At += 16)
                PutQword(At, DmaTag(DMATAG_CALL, 0, PtrToAddr32(Blocks + (size_t)SectorBytes * s + Chains + 112 * l)),
                         0);
        PutQword(At, DmaTag(DMATAG_END, 0), 0);
        // Writes the data cache back, so that the DMA, which reads memory, finds the finished
        // blocks and chain.
        FlushCache(0);
    }
};

FTerrainScene& TerrainScene()
{
    // Built on the first call and kept for the life of the process, as the chains hold addresses
    // into its blocks. The reset belongs to the building, so the upload has to come after it.
    static FTerrainScene* Scene = [] {
        ResetStandIns();
        return new FTerrainScene;
    }();
    // The terrain program is made resident before each run (the ocean's may
    // be).
    Upload(VU1TerrainCode);
    return *Scene;
}

// The same packets from the block in plain loops: per layer of a sector, its
// rows' strips.
struct FTerrainReference
{
    // One layer's vertices at three quadwords each, computed once. An inner row is then copied
    // into two strips, as the second row of one and the first row of the next.
    DWORD Vertex[Vertices][12];

    // Recomputes one layer from the block alone, then cuts it into strips. Out needs room for 8
    // strips of 55 quadwords, 1760 words, which is also the caller's stride.
    void Layer(const BYTE* Block, INT Layer, DWORD* Out)
    {
        const FTerrainValues& E = GTerrain;
        const BYTE* Header = Block + 48 * Layer;
        FLOAT OffsetX, OffsetY, OriginU, OriginV;
        std::memcpy(&OffsetX, Header + 16, 4);
        std::memcpy(&OffsetY, Header + 20, 4);
        std::memcpy(&OriginU, Header + 32, 4);
        std::memcpy(&OriginV, Header + 36, 4);
        const BYTE* Heights = Block + 160 * Layers;
        const BYTE* Colours = Heights + 176;
        const BYTE* Alphas = Colours + 336 + 96 * Layer;
        for (INT r = 0; r < Columns; r++)
            for (INT c = 0; c < Columns; c++)
            {
                const INT i = r * Columns + c;
                _WORD H;
                std::memcpy(&H, Heights + 2 * i, 2);
                const FLOAT X = OffsetX + (FLOAT)c, Y = OffsetY + (FLOAT)r, Z = (FLOAT)H;
                FLOAT P[3], Tx[2];
                for (INT j = 0; j < 3; j++)
                    P[j] = X * E.Matrix[0][j] + Y * E.Matrix[1][j] + Z * E.Matrix[2][j] + E.Matrix[3][j];
                for (INT j = 0; j < 2; j++)
                    Tx[j] = (X * E.Tex[0][j] + Y * E.Tex[1][j] + Z * E.Tex[2][j] + E.Tex[3][j] -
                             (j ? OriginV : OriginU)) *
                            E.TexScale[j];
                // The floor keeps the division defined for a depth of zero or less.
                const FLOAT W = 1.0f / (P[2] > 1e-6f ? P[2] : 1e-6f);
                DWORD* V = Vertex[i];
                V[0] = Bits(Tx[0] * W), V[1] = Bits(Tx[1] * W), V[2] = Bits(W), V[3] = 0;
                V[4] = Colours[4 * i], V[5] = Colours[4 * i + 1], V[6] = Colours[4 * i + 2], V[7] = Alphas[i];
                // Vertex 0 of sector 0 has x = -256 and depth 1350: 32776 - 4096 * 256 / 1350 is
                // 31999.3, stored as 31999 sixteenths of a pixel.
                V[8] = Saturate(E.Centre + E.Scale * P[0] * W, 0xFFFF);
                V[9] = Saturate(E.Centre + E.Scale * P[1] * W, 0xFFFF);
                V[10] = Saturate(E.ScaleZ * W, 0x0FFFFFFF);
                // At depth 1350 the fog is 255 - 350 * 0.1 = 220; the shift by 4 puts it in its
                // field of the position quadword, as 3520.
                V[11] = Saturate(255.0f - (P[2] - E.Fog[1]) * E.Fog[0], 255) << 4;
            }
        // The environment block's strip tag in 32-bit words: its bits 46, 47 and 60 are bits 14,
        // 15 and 28 of the second word.
        const DWORD Tag[4] = {0x8000u | (2 * Columns), (DWORD)(1u << 14 | 0x7Cu << 15 | 3u << 28), 0x412, 0};
        for (INT r = 0; r + 1 < Columns; r++, Out += 4 * StripQwords)
        {
            std::memcpy(Out, Tag, 16);
            // Even k takes row r and odd k row r + 1, with the column moving on every second
            // vertex: k = 0, 1, 2 are (r, 0), (r + 1, 0), (r, 1). The 4 words skipped are the tag.
            for (INT k = 0; k < 2 * Columns; k++)
                std::memcpy(Out + 4 + 12 * k, Vertex[(r + (k & 1)) * Columns + k / 2], 48);
        }
    }
};

constexpr INT RowsPerLayer = Columns - 1;
constexpr size_t TerrainPacketWords = (size_t)Sectors * Layers * RowsPerLayer * StripQwords * 4;

void BM_TerrainProgram(benchmark::State& State)
{
    const FTerrainScene& S = TerrainScene();
    Vu1HostCountKicks(true);
    for (auto _ : State)
        KickChain(S.Chain);
    // Counting has to be off again before BM_ReferenceTerrain traces this chain, because that
    // check needs the packets drawn.
    Vu1HostCountKicks(false);
    // Counts grid vertices, 64 * 3 * 81 = 15552 a pass, though the strips carry 144 a layer
    // because inner rows are sent twice. The reference counts the same way, so the rates compare.
    State.counters["Mvertices/s"] = benchmark::Counter((double)State.iterations() * Sectors * Layers * Vertices / 1e6,
                                                       benchmark::Counter::kIsRate);
}

void BM_ReferenceTerrain(benchmark::State& State)
{
    const FTerrainScene& S = TerrainScene();
    static FTerrainReference R;
    static std::vector<DWORD> Packets(TerrainPacketWords);
    for (auto _ : State)
    {
        DWORD* Out = Packets.data();
        for (INT l = 0; l < Layers; l++)
            for (INT s = 0; s < Sectors; s++, Out += 4 * RowsPerLayer * StripQwords)
                R.Layer(S.Blocks + (size_t)SectorBytes * s, l, Out);
        benchmark::DoNotOptimize(Packets.data());
    }
    State.counters["Mvertices/s"] = benchmark::Counter((double)State.iterations() * Sectors * Layers * Vertices / 1e6,
                                                       benchmark::Counter::kIsRate);
    // The check follows the timed loop, so its cost stays out of the figures. It traces the whole
    // engine chain, then the reference's packets fed straight to the GIF, strip by strip.
    const auto Engine = Traced([&] { KickChain(S.Chain); });
    const auto Plain = Traced([&] {
        for (size_t p = 0; p < TerrainPacketWords; p += 4 * StripQwords)
            GifFeed(GIF_PATH1, (const BYTE*)&Packets[p], StripQwords);
    });
    // A strip of 18 vertices draws 16 triangles, so 64 * 3 * 8 * 16 = 24576 are expected. The
    // count also rejects two traces that agree only because both are empty.
    if (Engine.size() != (size_t)Sectors * Layers * RowsPerLayer * (2 * Columns - 2) || !SameTrace(Engine, Plain))
        State.SkipWithError("the terrain program and the reference draw different primitives");
}

/*-----------------------------------------------------------------------------
	The ocean.
-----------------------------------------------------------------------------*/

constexpr INT OceanCells = 64;

struct FOceanScene
{
    BYTE* Chain = nullptr;

    FOceanScene()
    {
        // The block is written in the global and then copied into the chain, so a later change to
        // the global does not reach what KickChain sends.
        BYTE* const B = VU1OceanEnv;
        std::memset(B, 0, VU1_OCEAN_ENV_BYTES);
        PutQword(B, DmaTag(DMATAG_CNT, VU1_OCEAN_ENV_BYTES / 16 - 1), VifCodes(VIFCODE_FLUSHA, 0x6CD10000u));
        // Only moves the grid to depth 1000. ReferenceOcean reads just that depth from the matrix,
        // so a rotation or scale here would have to be added there too.
        const FLOAT M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1000, 1}};
        std::memcpy(B + OCEAN_ENV_LOCAL_TO_CAMERA, M, 64);
        PutWords(B + OCEAN_ENV_SIZES, Bits(1000.0f), Bits(1000.0f), 0, Bits(1.0f));
        PutWords(B + OCEAN_ENV_CELLS, OceanCells, OceanCells, 0, 0);
        // The grid's edges lie 500 * 256 / 1000 = 128 from the centre, at 128.5 and 384.5 in a
        // frame of 512, so no cell leaves the view.
        PutWords(B + OCEAN_ENV_VIEW, Bits(256.5f), Bits(256.5f), Bits(256.0f), Bits(1.0f));
        PutWords(B + OCEAN_ENV_FRAME, Bits(512.0f), Bits(512.0f), 0, Bits(1.0f));
        PutWords(B + OCEAN_ENV_COLOUR, 50, 75, 100, 127);
        PutWords(B + OCEAN_ENV_TEXTURE, Bits(64.0f), Bits(64.0f), 0, Bits(1.0f));
        PutQword(B + OCEAN_ENV_FIRST_TAG, 1 | (QWORD)1 << 46 | (QWORD)0x11B << 47 | (QWORD)1 << 60, 1);
        PutQword(B + OCEAN_ENV_TEMPLATE, 0x2000000000008000ull, 0x53);
        // Heights are multiples of 0.25 up to 2.5, so the sixteenths ReferenceOcean turns them
        // into are whole numbers.
        for (INT k = 0; k < OCEAN_CELLS; k++)
            PutFloat(B + OCEAN_ENV_HEIGHTS + 4 * k, 0.25f * (FLOAT)((k * 5) % 11));
        PutQword(B + OCEAN_ENV_LAST_QWORD, VifCodes(0x02000200u, 0x03000000u), VifCodes(0x15000000u, 0));
        Chain = (BYTE*)appMalloc(16 * (1 + VU1_OCEAN_ENV_BYTES / 16 + 1), "BenchOceanChain");
        PutQword(Chain, DmaTag(DMATAG_CNT, 0), VifCodes(VIFCODE_FLUSHA, 0));
        std::memcpy(Chain + 16, B, VU1_OCEAN_ENV_BYTES);
        PutQword(Chain + 16 + VU1_OCEAN_ENV_BYTES, DmaTag(DMATAG_END, 0), 0);
        FlushCache(0);
    }
};

FOceanScene& OceanScene()
{
    static FOceanScene* Scene = [] {
        ResetStandIns();
        return new FOceanScene;
    }();
    // The ocean program is made resident before each run (the terrain's may
    // be).
    Upload(VU1OceanCode);
    return *Scene;
}

// The same packets in a plain loop over the grid: the block's values, each
// cell's two triangles, packets of 30 cells.
size_t ReferenceOcean(const BYTE* B, DWORD* Out)
{
    auto F = [B](INT Offset) {
        FLOAT V;
        std::memcpy(&V, B + Offset, 4);
        return V;
    };
    const FLOAT A = F(OCEAN_ENV_SIZES), Bs = F(OCEAN_ENV_SIZES + 4), Z = F(OCEAN_ENV_LOCAL_TO_CAMERA + 0x38);
    const FLOAT Cx = F(OCEAN_ENV_VIEW), Cy = F(OCEAN_ENV_VIEW + 4), S = F(OCEAN_ENV_VIEW + 8);
    const FLOAT Tw = F(OCEAN_ENV_TEXTURE), Th = F(OCEAN_ENV_TEXTURE + 4);
    const FLOAT Dx = A / OceanCells, Dy = Bs / OceanCells, Ox = 2048.0f - 256.0f, Oy = 2048.0f - 256.0f;
    const FLOAT* H = (const FLOAT*)(B + OCEAN_ENV_HEIGHTS);
    // One depth serves every vertex, since the grid is flat to the camera: 1048576 / 1000 is cut
    // to 1048.
    const DWORD Depth = (DWORD)(INT)(1048576.0f / Z);
    size_t Words = 0;
    INT InPacket = 0;
    DWORD* Packet = Out;
    // Writes the three header quadwords once the packet's cell count is known, then moves on to
    // the next packet. With no cells it does nothing, so the call after the loops is harmless when
    // the last packet has just been closed.
    auto Close = [&] {
        if (!InPacket)
            return;
        std::memcpy(Packet, B + OCEAN_ENV_FIRST_TAG, 16);
        std::memcpy(Packet + 4, B + OCEAN_ENV_COLOUR, 16);
        std::memcpy(Packet + 8, B + OCEAN_ENV_TEMPLATE, 16);
        // Replaces the template's low 16 bits with the end bit and the vertex count: 30 cells give
        // 0x8000 | 180 = 0x80B4.
        Packet[8] = (Packet[8] & ~0xFFFFu) | 0x8000u | (DWORD)(6 * InPacket);
        Words += 4 * (3 + 12 * (size_t)InPacket);
        Packet = Out + Words;
        InPacket = 0;
    };
    for (INT j = 0; j < OceanCells; j++)
        for (INT i = 0; i < OceanCells; i++)
        {
            const FLOAT X = -A / 2 + i * Dx, Y = -Bs / 2 + j * Dy;
            // The 28 x 28 heights repeat across the 64 x 64 cells: cell i = 30, j = 1 uses index
            // 28 + 2 = 30.
            const INT K = 28 * (j % 28) + i % 28;
            DWORD C[4][4];
            const INT Cdx[4] = {0, 1, 1, 0}, Cdy[4] = {0, 0, 1, 1}, Step[4] = {0, 1, 29, 28};
            for (INT c = 0; c < 4; c++)
            {
                const FLOAT Px = X + Cdx[c] * Dx, Py = Y + Cdy[c] * Dy;
                const FLOAT Sx = Px * S / Z + Cx, Sy = Py * S / Z + Cy;
                // The remainder wraps past the last height: from K = 783, step 1 reads index 0.
                // For cell 0, corner 1 gives 16 * (1 + 1.25) = 36.
                C[c][0] = (DWORD)(INT)(16.0f * ((i + Cdx[c]) * Tw / OceanCells + H[(K + Step[c]) % 784]));
                C[c][1] = (DWORD)(INT)(16.0f * ((j + Cdy[c]) * Th / OceanCells));
                C[c][2] = (DWORD)(INT)(16.0f * (Sx + Ox));
                C[c][3] = (DWORD)(INT)(16.0f * (Sy + Oy));
            }
            DWORD* V = Packet + 12 + 48 * InPacket;
            // Two triangles, 0-1-2 and 2-3-0, share the diagonal between corners 0 and 2.
            for (const INT c : {0, 1, 2, 2, 3, 0})
            {
                V[0] = C[c][0], V[1] = C[c][1], V[2] = 0, V[3] = 0;
                V[4] = C[c][2], V[5] = C[c][3], V[6] = Depth, V[7] = 0;
                V += 8;
            }
            if (++InPacket == 30)
                Close();
        }
    Close();
    return Words;
}

void BM_OceanProgram(benchmark::State& State)
{
    const FOceanScene& S = OceanScene();
    Vu1HostCountKicks(true);
    for (auto _ : State)
        KickChain(S.Chain);
    Vu1HostCountKicks(false);
    State.counters["cells/s"] =
        benchmark::Counter((double)State.iterations() * OceanCells * OceanCells, benchmark::Counter::kIsRate);
}

void BM_ReferenceOcean(benchmark::State& State)
{
    const FOceanScene& S = OceanScene();
    // Room for 4096 / 30 + 1 = 137 full packets; the grid fills 136 and leaves 16 cells for the
    // last.
    static std::vector<DWORD> Packets((size_t)(OceanCells * OceanCells / 30 + 1) * 4 * (3 + 12 * 30));
    size_t Words = 0;
    for (auto _ : State)
    {
        Words = ReferenceOcean(S.Chain + 16, Packets.data());
        benchmark::DoNotOptimize(Packets.data());
    }
    State.counters["cells/s"] =
        benchmark::Counter((double)State.iterations() * OceanCells * OceanCells, benchmark::Counter::kIsRate);
    const auto Engine = Traced([&] { KickChain(S.Chain); });
    const auto Plain = Traced([&] {
        for (size_t w = 0; w < Words;)
        {
            // Packets differ in length, so each one's cell count is taken back from its tag to
            // find where the next begins.
            const DWORD Cells = (Packets[w + 8] & 0x7FFF) / 6;
            GifFeed(GIF_PATH1, (const BYTE*)&Packets[w], 3 + 12 * Cells);
            w += 4 * (3 + 12 * (size_t)Cells);
        }
    });
    if (Engine.size() != 2u * OceanCells * OceanCells || !SameTrace(Engine, Plain))
        State.SkipWithError("the ocean program and the reference draw different primitives");
}

/*-----------------------------------------------------------------------------
	The ripple step.
-----------------------------------------------------------------------------*/

// The two fields as a drop and a few steps leave them.
void StartRipples(FLOAT* Heights, FLOAT* Velocities)
{
    for (INT i = 0; i < OCEAN_CELLS; i++)
        Heights[i] = (FLOAT)((i * 7) % 13), Velocities[i] = 0.01f * (FLOAT)(i % 5);
}

// All velocities are updated before any height moves. In a single loop, later cells would see
// neighbours already stepped.
void PlainRippleStep(FLOAT* H, FLOAT* V, FLOAT TimeStep)
{
    for (INT r = 0; r < 28; r++)
        for (INT c = 0; c < 28; c++)
        {
            // Adding 28 first keeps the remainder from going negative: row -1 becomes 27.
            auto At = [H](INT R, INT C) { return H[((R + 28) % 28) * 28 + (C + 28) % 28]; };
            // The weights add up to one, 4 / 12 + 4 / 6, so a level field gets no push: at height
            // 3 throughout, 1 + 2 - 3 = 0.
            const FLOAT Diagonal = At(r - 1, c - 1) + At(r - 1, c + 1) + At(r + 1, c - 1) + At(r + 1, c + 1);
            const FLOAT Edge = At(r - 1, c) + At(r + 1, c) + At(r, c - 1) + At(r, c + 1);
            V[r * 28 + c] += TimeStep / 20.0f * (Diagonal / 12.0f + Edge / 6.0f - H[r * 28 + c]);
        }
    for (INT i = 0; i < OCEAN_CELLS; i++)
        H[i] += V[i];
}

void BM_UpdateOceanPattern(benchmark::State& State)
{
    if (!g_pEnvBump0)
    {
        g_pEnvBump0 = (FLOAT*)appMalloc(OCEAN_CELLS * sizeof(FLOAT), "OceanBumpMap0");
        g_pEnvBump1 = (FLOAT*)appMalloc(OCEAN_CELLS * sizeof(FLOAT), "OceanBumpMap1");
    }
    StartRipples(g_pEnvBump0, g_pEnvBump1);
    for (auto _ : State)
    {
        UpdateOceanPattern(0.001f);
        benchmark::DoNotOptimize(g_pEnvBump0);
    }
    State.SetItemsProcessed(State.iterations() * OCEAN_CELLS);
}

void BM_ReferenceOceanPattern(benchmark::State& State)
{
    static FLOAT H[OCEAN_CELLS], V[OCEAN_CELLS], Block[OCEAN_CELLS];
    StartRipples(H, V);
    for (auto _ : State)
    {
        PlainRippleStep(H, V, 0.001f);
        std::memcpy(Block, H, sizeof(H));
        benchmark::DoNotOptimize(Block);
    }
    State.SetItemsProcessed(State.iterations() * OCEAN_CELLS);
    // Five steps from the same start give the same heights.
    if (!g_pEnvBump0)
        return;
    // The timed loops have moved both pairs of fields on, so both start afresh here.
    StartRipples(H, V);
    StartRipples(g_pEnvBump0, g_pEnvBump1);
    for (INT s = 0; s < 5; s++)
    {
        PlainRippleStep(H, V, 0.5f);
        UpdateOceanPattern(0.5f);
    }
    // Keeps the largest difference at any cell; the limit of 1e-4 leaves room for rounding when
    // sums are taken in another order.
    FLOAT Most = 0.0f;
    for (INT i = 0; i < OCEAN_CELLS; i++)
        Most = std::max(Most, std::fabs(H[i] - g_pEnvBump0[i]));
    if (!(Most < 1e-4f))
        State.SkipWithError("UpdateOceanPattern and the plain loop step differently");
}

BENCHMARK(BM_TerrainProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OceanProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceOcean)->Unit(benchmark::kMicrosecond);
// Comes before its reference, which compares heights only if this benchmark has allocated the
// fields; benchmarks run in the order of registration by default.
BENCHMARK(BM_UpdateOceanPattern)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceOceanPattern)->Unit(benchmark::kMicrosecond);
} // namespace

// The names have to match the registered functions exactly, as RunBenchmarks looks up the times by
// name.
int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"terrain program: 64 sectors x 3 layers through DMA, VIF1 and VU1 vs a plain loop",
                           "BM_TerrainProgram", "BM_ReferenceTerrain", 1.5},
                          {"ocean program: 64 x 64 cells from its block vs a plain loop", "BM_OceanProgram",
                           "BM_ReferenceOcean", 1.5},
                          {"UpdateOceanPattern vs a plain double loop over 28 x 28", "BM_UpdateOceanPattern",
                           "BM_ReferenceOceanPattern", 1.2}});
}
