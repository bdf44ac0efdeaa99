// Terrain on a 256 x 256 heightmap (rolling hills, scale 64):
// - line checks, long diagonals across 100 quad columns and short
//   verticals through one quad, against a brute-force loop over every quad
//   in the segment's box in heightmap space with the same quad test; hits,
//   misses and times are checked equal first, and the walk allocates
//   nothing;
// - a whole-grid Update against a plain loop producing the same grid
//   positions, quad normals and sector vertices (smoothed normals, colours,
//   texel centres), boxes and triangle lists, checked equal first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "world/XnActCol.h"

namespace
{
// Vertices along each side, which makes 255 quads per side. Quad indices therefore end at 254.
constexpr INT Size = 256;
constexpr FLOAT Scale = 64.0f;
constexpr INT LineCount = 400;

// The seed is fixed, so a given build draws the same lines on every run. Random drops the low 8
// bits of the state and divides the remaining 24 by 2^24, so results run from 0 up to but not
// including Range.
DWORD GSeed = 62;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// Extent is the half-size of a box swept from Start to End; zero makes it a plain line.
struct FLine
{
    FVector Start, End, Extent;
};

struct FTerrainSet
{
    ATerrainInfo* Terrain = nullptr;
    std::vector<FLine> Long, Short;
};

// Builds the terrain and both line sets on the first call and returns the same ones afterwards, so
// every benchmark here shares them and repeated runs do not pay for setup again.
FTerrainSet& Set()
{
    static FTerrainSet* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    S = new FTerrainSet;
    UTexture* Map = ConstructObject<UTexture>(UTexture::StaticClass());
    Map->Format = TEXF_G16;
    Map->Init(Size, Size);
    _WORD* Heights = (_WORD*)Map->Mips(0).DataArray.GetData();
    // Heights stay inside 16 bits: the hills swing 6,000 either side of 32,767 and the slope adds
    // at most 20 * 255 = 5,100, so values lie between 26,767 and 43,867.
    for (INT Y = 0; Y < Size; Y++)
        for (INT X = 0; X < Size; X++)
            Heights[X + Y * Size] =
                (_WORD)(32767 + 6000.0f * std::sin((FLOAT)X * 0.07f) * std::cos((FLOAT)Y * 0.05f) + 20 * X);
    ATerrainInfo* T = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass());
    T->TerrainMap = Map;
    T->TerrainScale = FVector(Scale, Scale, Scale);
    // The map and scale must be set before this call; the short lines below already read
    // GridVertices to find the surface.
    T->PostEditChange();
    T->AddToRoot();
    S->Terrain = T;
    // Long: 100 quad columns and up to 60 rows, sloping down through the
    // hills' band (some hit, some pass above); boxed every other one.
    const FLOAT Half = Size / 2 * Scale;
    for (INT i = 0; i < LineCount; i++)
    {
        // The margins keep long lines one quad inside the grid. Half is 8,192, so X starts between
        // -8,128 and 1,728, and 100 quads (6,400 units) further on is still below 8,128. Rows work
        // the same way with 60 quads.
        const FLOAT X = -Half + Scale + Random((Size - 102) * Scale), Y = -Half + Scale + Random((Size - 62) * Scale);
        // Direction changes every two lines and the box every line, so four consecutive lines
        // cover both directions, each with and without a box.
        const FLOAT Dir = i % 4 < 2 ? 1.0f : -1.0f;
        const FVector Start(Dir > 0 ? X : X + 100 * Scale, Y, 2000.0f + Random(1500.0f));
        const FVector End(Start.X + Dir * 100 * Scale, Y + Random(60 * Scale), Start.Z - 2000.0f - Random(2500.0f));
        const FLOAT Box = i % 2 ? 8.0f + Random(30.0f) : 0.0f;
        S->Long.push_back({Start, End, FVector(Box, Box, Box)});
    }
    // Short: straight down inside one quad, every other one through the
    // surface, the others stopping above it.
    for (INT i = 0; i < LineCount; i++)
    {
        // QX and QY run from 1 to 253, which leaves out the border quads. The 0.25 to 0.75 offset
        // keeps the line away from quad edges, so the brute-force box holds just this one quad.
        const INT QX = 1 + (INT)Random(Size - 3), QY = 1 + (INT)Random(Size - 3);
        const FVector At(-Half + (QX + 0.25f + Random(0.5f)) * Scale, -Half + (QY + 0.25f + Random(0.5f)) * Scale, 0);
        // This is the height of the quad's corner vertex, not of the surface under the line; the
        // end points 300 above and 200 below it leave room for the difference.
        const FLOAT Z = T->GridVertices(QX + QY * Size).Z;
        S->Short.push_back({At + FVector(0, 0, Z + 400.0f), At + FVector(0, 0, Z + (i % 2 ? 300.0f : -200.0f)),
                            FVector(0, 0, 0)});
    }
    return *S;
}

// The reference: every quad of the segment's box (lengthened and widened by
// the box's half-width, as the walk does), nearest hit kept by the quad
// test itself.
UBOOL BruteLineCheck(ATerrainInfo* T, FCheckResult& Result, const FLine& L)
{
    const INT W = T->HeightmapWidth, H = T->HeightmapHeight;
    const FVector HS = ThroughTerrainCoords(L.Start, T->WorldToHeightmap);
    const FVector HE = ThroughTerrainCoords(L.End, T->WorldToHeightmap);
    // Only X is used, for rows as well as columns, which relies on the box being as wide in Y as
    // in X. At 64 units a quad, a half-width of 32 widens the search by half a quad.
    const FLOAT E = L.Extent.TransformVectorBy(T->WorldToHeightmap).X;
    // The ranges are clamped to real quads, the last being W - 2 and H - 2. A segment wholly off
    // the grid gives an empty range and so counts as a miss.
    const INT X0 = std::max(0, (INT)std::floor(std::min(HS.X, HE.X) - E));
    const INT X1 = std::min(W - 2, (INT)std::floor(std::max(HS.X, HE.X) + E));
    const INT Y0 = std::max(0, (INT)std::floor(std::min(HS.Y, HE.Y) - E));
    const INT Y1 = std::min(H - 2, (INT)std::floor(std::max(HS.Y, HE.Y) + E));
    Result.Actor = nullptr;
    UBOOL bHit = 0;
    // The loop does not stop at the first hit, since a later quad in this order may be struck
    // nearer the start.
    for (INT Y = Y0; Y <= Y1; Y++)
        for (INT X = X0; X <= X1; X++)
            bHit |= T->LineCheckWithQuad(X, Y, Result, L.End, L.Start, L.Extent, 0);
    // Follows LineCheck's convention, where 0 means something was hit.
    return bHit ? 0 : 1;
}

void CheckLines(const std::vector<FLine>& Lines, INT& Hits)
{
    ATerrainInfo* T = Set().Terrain;
    Hits = 0;
    for (const FLine& L : Lines)
    {
        // Both results start at time 1, the end of the segment, so the two searches begin with the
        // same limit.
        FCheckResult Walk(1.0f), Brute(1.0f);
        const UBOOL bWalk = T->LineCheck(Walk, L.End, L.Start, L.Extent, 0) == 0;
        // The tolerance is a distance turned into a fraction of the line: half a unit is about
        // 0.0008 on a 600-unit vertical, and under 0.0001 on a diagonal of 6,400 units or more.
        const UBOOL bBrute = BruteLineCheck(T, Brute, L) == 0;
        // Two hits less than the half-unit back-off apart may come in either
        // order; nothing else may differ.
        if (bWalk != bBrute ||
            (bWalk && std::fabs(Walk.Time - Brute.Time) > 0.5f / (L.End - L.Start).Size() + 1e-5f))
        {
            fprintf(stderr, "bench_terrain: the walk and the brute-force loop disagree\n");
            exit(1);
        }
        Hits += bWalk;
    }
    // A set that only hits or only misses would leave one outcome unchecked, so it is refused.
    if (!Hits || Hits == (INT)Lines.size())
    {
        fprintf(stderr, "bench_terrain: the lines all hit or all miss (%d)\n", Hits);
        exit(1);
    }
}

void RunLines(benchmark::State& State, UBOOL bLong, UBOOL bWalk)
{
    FTerrainSet& S = Set();
    const std::vector<FLine>& Lines = bLong ? S.Long : S.Short;
    INT Hits;
    CheckLines(Lines, Hits);
    // Counting starts after CheckLines, so only the timed loop's allocations are counted. GMalloc
    // must be put back before this local object goes out of scope.
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Checks = 0;
    INT Found = 0;
    for (auto _ : State)
    {
        for (const FLine& L : Lines)
        {
            FCheckResult Hit(1.0f);
            // Both calls return 0 on a hit, so the sum grows with misses. It serves only to keep
            // the results in use; the reported hit count comes from CheckLines.
            Found += bWalk ? S.Terrain->LineCheck(Hit, L.End, L.Start, L.Extent, 0) : BruteLineCheck(S.Terrain, Hit, L);
        }
        Checks += (long)Lines.size();
    }
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Found);
    if (bWalk && Counter.Calls)
        State.SkipWithError("the line check allocated");
    // The two flags together turn the count into time per check: 400 checks in 40 microseconds
    // come out as 100 nanoseconds.
    State.counters["NsPerCheck"] =
        benchmark::Counter((double)Checks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["Hits"] = Hits;
    State.counters["Allocs"] = (double)Counter.Calls;
}

void BM_TerrainLongWalk(benchmark::State& State) { RunLines(State, 1, 1); }
void BM_TerrainLongBrute(benchmark::State& State) { RunLines(State, 1, 0); }
void BM_TerrainShortWalk(benchmark::State& State) { RunLines(State, 0, 1); }
void BM_TerrainShortBrute(benchmark::State& State) { RunLines(State, 0, 0); }
BENCHMARK(BM_TerrainLongWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainLongBrute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainShortWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainShortBrute)->Unit(benchmark::kMicrosecond);

/*-----------------------------------------------------------------------------
	The whole-grid update.
-----------------------------------------------------------------------------*/

struct FPlainGrid
{
    // Grid arrays are indexed X + Y * width. Quads share the index of their lowest corner, so the
    // last row and column of QuadNormals have no quad and stay unfilled.
    std::vector<FVector> Positions, VertexNormals;
    std::vector<FTerrainNormalPair> QuadNormals;
    // Per sector of the terrain, in its order: its vertices and indices.
    std::vector<std::vector<FTerrainVertex>> SectorVertices;
    std::vector<std::vector<_WORD>> SectorIndices;
    std::vector<FBox> SectorBounds;
};

// What Update produces, straight: positions from the heightmap, the two
// triangle normals of each quad, each vertex's normal once (its quads'
// normals summed and made a unit vector), then each sector's vertices
// (position, normal, white, texel centre), box and triangle list, read
// from those arrays.
void PlainUpdate(ATerrainInfo* T, FPlainGrid& G)
{
    const INT W = T->HeightmapWidth, H = T->HeightmapHeight;
    const _WORD* Heights = (const _WORD*)T->TerrainMap->Mips(0).DataArray.GetData();
    const FCoords& C = T->HeightmapToWorld;
    G.Positions.resize(W * H);
    G.QuadNormals.resize(W * H);
    G.VertexNormals.resize(W * H);
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
            G.Positions[X + Y * W] = ThroughTerrainCoords(FVector((FLOAT)X, (FLOAT)Y, Heights[X + Y * W]), C);
    for (INT Y = 0; Y < H - 1; Y++)
        for (INT X = 0; X < W - 1; X++)
        {
            const INT q = X + Y * W;
            const FVector &P00 = G.Positions[q], &P10 = G.Positions[q + 1], &P01 = G.Positions[q + W],
                          &P11 = G.Positions[q + W + 1];
            FTerrainNormalPair& N = G.QuadNormals[q];
            // The bit picks the diagonal that splits the quad: P10 to P01 when set, P00 to P11
            // otherwise. The operands are ordered so that, with X and Y ascending in world space,
            // a flat quad gives normals pointing up Z in either case.
            if (ATerrainInfo::QuadBit(T->EdgeTurnBits, q))
            {
                N.FirstNormal = ((P10 - P00) ^ (P01 - P00)).SafeNormal();
                N.SecondNormal = ((P10 - P01) ^ (P11 - P01)).SafeNormal();
            }
            else
            {
                N.FirstNormal = ((P10 - P00) ^ (P11 - P00)).SafeNormal();
                N.SecondNormal = ((P11 - P00) ^ (P01 - P00)).SafeNormal();
            }
        }
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
        {
            FVector Sum(0, 0, 0);
            // A vertex touches up to four quads, and those off the grid are skipped: vertex (0, 0)
            // keeps only quad (0, 0). Both normals of a quad are added, even where just one of its
            // triangles meets the vertex.
            const INT Quads[4][2] = {{X, Y}, {X - 1, Y}, {X, Y - 1}, {X - 1, Y - 1}};
            for (const auto& Q : Quads)
                if (Q[0] >= 0 && Q[0] <= W - 2 && Q[1] >= 0 && Q[1] <= H - 2)
                {
                    const FTerrainNormalPair& N = G.QuadNormals[Q[0] + Q[1] * W];
                    Sum += N.FirstNormal + N.SecondNormal;
                }
            G.VertexNormals[X + Y * W] = Sum.SafeNormal();
        }
    const INT Sectors = T->TerrainSectors.Num();
    G.SectorVertices.resize(Sectors);
    G.SectorIndices.resize(Sectors);
    G.SectorBounds.resize(Sectors);
    for (INT s = 0; s < Sectors; s++)
    {
        const UTerrainSector* Sector = T->TerrainSectors(s);
        // A row of quads has one more vertex than quads, so a sector of 16 x 16 quads holds 17 *
        // 17 = 289 vertices.
        const INT Columns = Sector->QuadColumns, Rows = Sector->QuadRows, Row = Columns + 1;
        std::vector<FTerrainVertex>& Vertices = G.SectorVertices[s];
        Vertices.resize(Row * (Rows + 1));
        FBox Bounds(0);
        for (INT y = 0; y <= Rows; y++)
            for (INT x = 0; x <= Columns; x++)
            {
                const INT X = Sector->FirstColumn + x, Y = Sector->FirstRow + y, g = X + Y * W;
                FTerrainVertex& V = Vertices[x + y * Row];
                V.Position = G.Positions[g];
                V.Normal = G.VertexNormals[g];
                V.Color = FColor(255, 255, 255, 255);
                // The half moves the coordinate to the middle of a texel: with 256 columns, X = 0
                // gives 0.5 / 256, about 0.002, and X = 255 about 0.998.
                V.U = ((FLOAT)X + 0.5f) / (FLOAT)W;
                V.V = ((FLOAT)Y + 0.5f) / (FLOAT)H;
                Bounds += V.Position;
            }
        G.SectorBounds[s] = Bounds;
        std::vector<_WORD>& Indices = G.SectorIndices[s];
        Indices.clear();
        // Indices count from the start of the vertex stream, not of the sector. They are 16-bit,
        // so this offset plus the sector's vertices must stay within 65,536.
        const INT Base = Sector->StreamOffset;
        for (INT y = 0; y < Rows; y++)
            for (INT x = 0; x < Columns; x++)
            {
                // With Base 0 and Row 17, the quad at x = 2, y = 1 has corners 19, 20, 36 and 37.
                const _WORD V00 = (_WORD)(Base + x + y * Row), V10 = (_WORD)(V00 + 1);
                const _WORD V01 = (_WORD)(V00 + Row), V11 = (_WORD)(V01 + 1);
                // The triangles must split along the same diagonal as the quad normals above.
                // Corner order matters too, as CheckUpdate compares the lists entry by entry.
                if (ATerrainInfo::QuadBit(T->EdgeTurnBits, (Sector->FirstColumn + x) + (Sector->FirstRow + y) * W))
                    Indices.insert(Indices.end(), {V00, V01, V10, V01, V11, V10});
                else
                    Indices.insert(Indices.end(), {V00, V01, V11, V00, V11, V10});
            }
    }
}

// Compares floats exactly, without tolerance, so even a change in the order of additions on either
// side can make this fail.
void CheckUpdate()
{
    ATerrainInfo* T = Set().Terrain;
    FPlainGrid G;
    T->Update(0.0f, 0, 0, 0, 0, 0);
    PlainUpdate(T, G);
    const INT W = T->HeightmapWidth;
    UBOOL bSame = 1;
    for (INT i = 0; bSame && i < W * T->HeightmapHeight; i++)
    {
        bSame = T->GridVertices(i) == G.Positions[i];
        // Normals are compared only where a quad exists: index 255 is the last column of row 0 and
        // is skipped, while 256 starts row 1.
        if (i % W < W - 1 && i / W < T->HeightmapHeight - 1)
            bSame = bSame && T->QuadNormals(i).FirstNormal == G.QuadNormals[i].FirstNormal &&
                    T->QuadNormals(i).SecondNormal == G.QuadNormals[i].SecondNormal;
    }
    for (INT s = 0; bSame && s < T->TerrainSectors.Num(); s++)
    {
        UTerrainSector* Sector = T->TerrainSectors(s);
        const FTerrainVertex* V = Sector->StreamVertices();
        const std::vector<FTerrainVertex>& Plain = G.SectorVertices[s];
        for (size_t i = 0; bSame && i < Plain.size(); i++)
            bSame = V[i].Position == Plain[i].Position && V[i].Normal == Plain[i].Normal &&
                    V[i].Color == Plain[i].Color && V[i].U == Plain[i].U && V[i].V == Plain[i].V;
        // The index counts must match before the next loop runs, which keeps it from reading past
        // the end of the sector's list.
        bSame = bSame && Sector->SectorBounds.Min == G.SectorBounds[s].Min &&
                Sector->SectorBounds.Max == G.SectorBounds[s].Max &&
                Sector->SectorIndices.Indices.Num() == (INT)G.SectorIndices[s].size();
        for (size_t i = 0; bSame && i < G.SectorIndices[s].size(); i++)
            bSame = Sector->SectorIndices.Indices((INT)i) == G.SectorIndices[s][i];
    }
    if (!bSame)
    {
        fprintf(stderr, "bench_terrain: Update and the plain loop disagree\n");
        exit(1);
    }
}

void RunUpdate(benchmark::State& State, UBOOL bEngine)
{
    CheckUpdate();
    ATerrainInfo* T = Set().Terrain;
    // Kept outside the loop so its arrays are reused; passes after the first do not pay for
    // growing them.
    FPlainGrid G;
    for (auto _ : State)
    {
        if (bEngine)
            T->Update(0.0f, 0, 0, 0, 0, 0);
        else
            PlainUpdate(T, G);
        // Makes the compiler treat the written grid as observed, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    State.counters["Vertices"] = (double)(T->HeightmapWidth * T->HeightmapHeight);
}

void BM_TerrainUpdate(benchmark::State& State) { RunUpdate(State, 1); }
void BM_TerrainUpdatePlain(benchmark::State& State) { RunUpdate(State, 0); }
BENCHMARK(BM_TerrainUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainUpdatePlain)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"terrain line check, 100-quad diagonals, vs every quad", "BM_TerrainLongWalk",
                           "BM_TerrainLongBrute", 0.1},
                          {"terrain line check, one-quad verticals, vs every quad", "BM_TerrainShortWalk",
                           "BM_TerrainShortBrute", 1.2},
                          {"terrain whole-grid update vs plain loop", "BM_TerrainUpdate", "BM_TerrainUpdatePlain",
                           1.5}});
}
