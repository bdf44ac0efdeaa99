// The 2D drawer: 10,000 tiles of one material, and a 1,000-glyph string's
// tiles over three page drawers re-targeted for the string, into a recording
// interface that copies every packet out as the device does. The reference
// is a straightforward packet writer: quadwords built by shifts into a
// std::vector per batch, the header filled at the flush, copied out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "render/util/FCanvasUtil.h"

namespace
{
constexpr INT Tiles = 10000;
constexpr INT Glyphs = 1000;
constexpr INT Pages = 3;

struct alignas(16) FQ
{
    QWORD Lo, Hi;
};

// Where the packets go: one growing list of quadwords, reserved once.
struct FPacketSink
{
    std::vector<FQ> Out;
    FPacketSink() { Out.reserve(64 * 1024); }
    void Take(const void* Data, INT Quadwords)
    {
        const size_t At = Out.size();
        Out.resize(At + Quadwords);
        std::memcpy(&Out[At], Data, (size_t)Quadwords * 16);
    }
};

class FSinkInterface : public FRenderInterface
{
public:
    FPacketSink Sink;
    INT SetDynamicStream(EVertexShader, FVertexStream* InStream) override
    {
        Stream = InStream;
        return 0;
    }
    void DrawPrimitiveOrtho(EPrimitiveType, INT, INT Length, INT, INT, INT, INT) override
    {
        void* Data;
        Stream->GetRawStreamData(&Data, 0);
        Sink.Take(Data, Length);
    }

private:
    FVertexStream* Stream = nullptr;
};

// A tile's corners and texels from its index.
struct FTileArgs
{
    FLOAT X1, Y1, X2, Y2, U1, V1, U2, V2;
};
FTileArgs TileOf(INT i)
{
    const FLOAT X = (FLOAT)(i % 600), Y = (FLOAT)(i % 440);
    return {X, Y, X + 8.0f, Y + 15.0f, (FLOAT)(i % 16) * 8.0f, (FLOAT)(i % 13) * 16.0f,
            (FLOAT)(i % 16) * 8.0f + 8.0f, (FLOAT)(i % 13) * 16.0f + 15.0f};
}
const FColor TileColor(255, 200, 100, 255);
// The glyph's page: the string's codes spread over three pages.
INT PageOf(INT i) { return (i * 7 + i / 5) % Pages; }

void EngineTiles(FSinkInterface& RI)
{
    FCanvasUtil Util(nullptr, &RI);
    for (INT i = 0; i < Tiles; i++)
    {
        const FTileArgs T = TileOf(i);
        Util.DrawTile(T.X1, T.Y1, T.X2, T.Y2, T.U1, T.V1, T.U2, T.V2, 0.0f, nullptr, TileColor);
    }
}

void EngineGlyphs(FSinkInterface& RI, FCanvasUtil* Drawers)
{
    for (INT p = 0; p < Pages; p++)
        Drawers[p].ReInit(nullptr, &RI);
    for (INT i = 0; i < Glyphs; i++)
    {
        const FTileArgs T = TileOf(i);
        Drawers[PageOf(i)].DrawTile(T.X1, T.Y1, T.X2, T.Y2, T.U1, T.V1, T.U2, T.V2, 0.0f, nullptr, TileColor);
    }
    for (INT p = 0; p < Pages; p++)
        Drawers[p].Flush();
}

// The reference writer: one batch of sprites in a vector, header at flush.
class FPlainWriter
{
public:
    explicit FPlainWriter(FPacketSink& InSink) : Sink(InSink) { Batch.reserve(400); }
    ~FPlainWriter() { Flush(); }
    void Tile(const FTileArgs& T, FColor C)
    {
        if (Batch.empty())
            Batch.resize(4);
        const FColor H(C.R / 2, C.G / 2, C.B / 2, C.A / 2);
        Vertex(T.X1, T.Y1, T.U1, T.V1, H);
        Vertex(T.X2, T.Y2, T.U2, T.V2, H);
        if (Batch.size() >= 4 + 3 * 126)
            Flush();
    }
    void Flush()
    {
        if (Batch.size() <= 4)
            return;
        const QWORD N = (Batch.size() - 4) / 3;
        Batch[0] = {(3 * N + 3) | 1ull << 28, (0x51000000ull + 3 * N + 3) << 32};
        Batch[1] = {(3 * N + 2) | 1ull << 15 | 1ull << 60, 0xE};
        Batch[2] = {0, 0x14};
        Batch[3] = {0x15E, 0};
        Sink.Take(Batch.data(), (INT)Batch.size());
        Batch.clear();
    }

private:
    FPacketSink& Sink;
    std::vector<FQ> Batch;
    static QWORD Field(FLOAT V) { return (QWORD)std::clamp((INT)V, 0, 0xFFFF); }
    void Vertex(FLOAT X, FLOAT Y, FLOAT U, FLOAT V, FColor C)
    {
        Batch.push_back({(QWORD)C.R | (QWORD)C.G << 8 | (QWORD)C.B << 16 | (QWORD)C.A << 24 | 0x3F800000ull << 32, 1});
        Batch.push_back({Field(U * 16) | Field(V * 16) << 16, 3});
        Batch.push_back({Field(28672 + 16 * X) | Field(28672 + 16 * Y) << 16 | 0xFFFFFFFFull << 32, 4});
    }
};

void PlainTiles(FPacketSink& Sink)
{
    FPlainWriter W(Sink);
    for (INT i = 0; i < Tiles; i++)
        W.Tile(TileOf(i), TileColor);
}

void PlainGlyphs(std::vector<FPlainWriter>& Writers)
{
    for (INT i = 0; i < Glyphs; i++)
        Writers[PageOf(i)].Tile(TileOf(i), TileColor);
    for (FPlainWriter& W : Writers)
        W.Flush();
}

bool SameQuadwords(const std::vector<FQ>& A, const std::vector<FQ>& B)
{
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(FQ)) == 0;
}

void BM_DrawerTiles(benchmark::State& State)
{
    FSinkInterface RI;
    for (auto _ : State)
    {
        RI.Sink.Out.clear();
        EngineTiles(RI);
        benchmark::DoNotOptimize(RI.Sink.Out.data());
    }
    FPacketSink Plain;
    PlainTiles(Plain);
    if (!SameQuadwords(RI.Sink.Out, Plain.Out))
        State.SkipWithError("the drawer's packets differ from the plain writer's");
    State.SetItemsProcessed(State.iterations() * Tiles);
}

void BM_PlainTiles(benchmark::State& State)
{
    FPacketSink Sink;
    for (auto _ : State)
    {
        Sink.Out.clear();
        PlainTiles(Sink);
        benchmark::DoNotOptimize(Sink.Out.data());
    }
    State.SetItemsProcessed(State.iterations() * Tiles);
}

void BM_DrawerGlyphs(benchmark::State& State)
{
    FSinkInterface RI;
    // The font's page drawers, one per page, made once and re-targeted.
    alignas(16) unsigned char Storage[sizeof(FCanvasUtil) * Pages];
    FCanvasUtil* Drawers = (FCanvasUtil*)Storage;
    for (INT p = 0; p < Pages; p++)
        new (&Drawers[p]) FCanvasUtil(nullptr, &RI);
    for (auto _ : State)
    {
        RI.Sink.Out.clear();
        EngineGlyphs(RI, Drawers);
        benchmark::DoNotOptimize(RI.Sink.Out.data());
    }
    for (INT p = 0; p < Pages; p++)
        Drawers[p].~FCanvasUtil();
    FPacketSink Plain;
    {
        std::vector<FPlainWriter> Writers(Pages, FPlainWriter(Plain));
        PlainGlyphs(Writers);
    }
    if (!SameQuadwords(RI.Sink.Out, Plain.Out))
        State.SkipWithError("the drawers' packets differ from the plain writers'");
    State.SetItemsProcessed(State.iterations() * Glyphs);
}

void BM_PlainGlyphs(benchmark::State& State)
{
    FPacketSink Sink;
    std::vector<FPlainWriter> Writers(Pages, FPlainWriter(Sink));
    for (auto _ : State)
    {
        Sink.Out.clear();
        PlainGlyphs(Writers);
        benchmark::DoNotOptimize(Sink.Out.data());
    }
    State.SetItemsProcessed(State.iterations() * Glyphs);
}

BENCHMARK(BM_DrawerTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawerGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainGlyphs)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"10,000 tiles of one material vs a plain packet writer", "BM_DrawerTiles", "BM_PlainTiles",
                           1.5},
                          {"1,000 glyphs over 3 page drawers vs plain writers", "BM_DrawerGlyphs", "BM_PlainGlyphs",
                           1.5}});
}
