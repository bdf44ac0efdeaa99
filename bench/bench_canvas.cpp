// The 2D drawer: 10,000 tiles of one material, and a 1,000-glyph string's
// tiles over three page drawers re-targeted for the string, into a recording
// interface that copies every packet out as the device does. The reference
// is a straightforward packet writer: quadwords built by shifts into a
// std::vector per batch, the header filled at the flush, copied out. Then
// the canvas's text: a 64-character line on a three-page font drawn 10,000
// times, against a plain loop that looks the same glyphs up and writes the
// same quads with the plain writers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Tiles = 10000;
constexpr INT Glyphs = 1000;
constexpr INT Pages = 3;

// Two 8-byte halves fill the 16 bytes with no padding, so Take can copy raw packet memory into the
// list and SameQuadwords can compare it byte for byte.
struct alignas(16) FQ
{
    QWORD Lo, Hi;
};

// Where the packets go: one growing list of quadwords, reserved once.
struct FPacketSink
{
    std::vector<FQ> Out;
    // The largest scene fits without growing: 10,000 tiles take six quadwords each, and 159
    // batches add four header quadwords apiece, which makes 60,636 of the 65,536 reserved.
    FPacketSink() { Out.reserve(64 * 1024); }
    void Take(const void* Data, INT Quadwords)
    {
        const size_t At = Out.size();
        Out.resize(At + Quadwords);
        std::memcpy(&Out[At], Data, (size_t)Quadwords * 16);
    }
};

// Drawing takes two calls in a fixed order: SetDynamicStream remembers the stream, then
// DrawPrimitiveOrtho pulls its raw data and treats Length as a count of quadwords. Stream is null
// until the first call, so a draw must not come before it.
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
// The moduli keep X below 600 and Y below 440 while the texel cell changes with each tile. For i =
// 601, X is 1 and Y is 161, U runs from 72 to 80 and V from 48 to 63.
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
    // There is no explicit flush here. The comparison in BM_DrawerTiles counts on the last, partly
    // filled batch leaving when Util goes out of scope, as it does for the plain writer.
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
        // PageOf repeats 0, 1, 2, 0, 1, so neighbouring glyphs go to different drawers. Pages 0
        // and 1 get 400 glyphs each and page 2 gets 200, enough for batches to fill and leave in
        // the middle of the string.
        Drawers[PageOf(i)].DrawTile(T.X1, T.Y1, T.X2, T.Y2, T.U1, T.V1, T.U2, T.V2, 0.0f, nullptr, TileColor);
    }
    // The leftovers go out in page order. PlainGlyphs uses the same order, and the packet lists
    // would differ otherwise.
    for (INT p = 0; p < Pages; p++)
        Drawers[p].Flush();
}

// The reference writer: one batch of sprites in a vector, header at flush.
class FPlainWriter
{
public:
    // A full batch is 4 + 3 * 126 = 382 quadwords, so a writer built here does not outgrow the 400
    // reserved.
    explicit FPlainWriter(FPacketSink& InSink) : Sink(InSink) { Batch.reserve(400); }
    ~FPlainWriter() { Flush(); }
    void Tile(const FTileArgs& T, FColor C)
    {
        // The first four quadwords are only held open here, because the header contains the vertex
        // count, which is not known until Flush.
        if (Batch.empty())
            Batch.resize(4);
        // Integer halving of each channel: TileColor's 255, 200, 100, 255 goes out as 127, 100,
        // 50, 127.
        const FColor H(C.R / 2, C.G / 2, C.B / 2, C.A / 2);
        Vertex(T.X1, T.Y1, T.U1, T.V1, H);
        Vertex(T.X2, T.Y2, T.U2, T.V2, H);
        // A tile adds two vertices of three quadwords, so the limit of 126 vertices is met exactly
        // after 63 tiles. Testing after both vertices keeps a tile from being split between
        // batches.
        if (Batch.size() >= 4 + 3 * 126)
            Flush();
    }
    void Flush()
    {
        // Four quadwords or fewer means no vertices, so a second flush, or the destructor's after
        // an explicit one, emits nothing.
        if (Batch.size() <= 4)
            return;
        const QWORD N = (Batch.size() - 4) / 3;
        // Both counts cover what follows their own quadword. A full batch has N = 126 and 382
        // quadwords, so the first header quadword counts 381 and the second 380.
        Batch[0] = {(3 * N + 3) | 1ull << 28, (0x51000000ull + 3 * N + 3) << 32};
        Batch[1] = {(3 * N + 2) | 1ull << 15 | 1ull << 60, 0xE};
        Batch[2] = {0, 0x14};
        Batch[3] = {0x15E, 0};
        Sink.Take(Batch.data(), (INT)Batch.size());
        // The batch must end up empty, not cut back to four, because Tile makes room for the
        // header only when it finds the batch empty.
        Batch.clear();
    }

private:
    FPacketSink& Sink;
    std::vector<FQ> Batch;
    // The conversion drops the fraction, and the clamp keeps the result within 16 bits so that it
    // cannot spill into the field packed above it.
    static QWORD Field(FLOAT V) { return (QWORD)std::clamp((INT)V, 0, 0xFFFF); }
    void Vertex(FLOAT X, FLOAT Y, FLOAT U, FLOAT V, FColor C)
    {
        Batch.push_back({(QWORD)C.R | (QWORD)C.G << 8 | (QWORD)C.B << 16 | (QWORD)C.A << 24 | 0x3F800000ull << 32, 1});
        Batch.push_back({Field(U * 16) | Field(V * 16) << 16, 3});
        // Positions are in sixteenths with an offset of 28672 added: X = 12 becomes 28672 + 192 =
        // 28864.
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
    // The writers outlive this call and are used again for the next pass, so their leftovers are
    // flushed here and not left to the destructors.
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
    // The check runs after the timed loop and looks at the last pass only, since the sink is
    // cleared at the start of each one.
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
    // The drawers are built in place in raw aligned storage, so their destructors have to be
    // called by hand after the loop, while RI is still alive.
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
    // The writers are copies of one empty writer and share its reference to Sink, so their packets
    // interleave in one list as the drawers' do. The temporary has nothing to flush when it dies.
    std::vector<FPlainWriter> Writers(Pages, FPlainWriter(Sink));
    for (auto _ : State)
    {
        Sink.Out.clear();
        PlainGlyphs(Writers);
        benchmark::DoNotOptimize(Sink.Out.data());
    }
    State.SetItemsProcessed(State.iterations() * Glyphs);
}

// The text scene: a canvas on a 640 x 480 viewport whose interface copies
// the packets out, and a font of three pages of 86 codes (widths 5 to 9).
constexpr INT Strings = 10000;
struct FTextScene
{
    FSinkInterface RI;
    UCanvas* Canvas;
    UFont* Font;
    char Line[65];
};

// Builds the scene on the first call and returns the same one afterwards, so both text benchmarks
// use one font and line. Names, classes and the object system are started before any object is
// constructed.
FTextScene& TextScene()
{
    static FTextScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    S = new FTextScene;
    UNullViewport* Viewport = NewBareObject<UNullViewport>("TextBenchViewport");
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
    Viewport->RI = &S->RI;
    S->Canvas = (UCanvas*)UObject::StaticConstructObject(UCanvas::StaticClass());
    S->Canvas->AddToRoot();
    S->Canvas->Viewport = Viewport;
    S->Canvas->Update();
    S->Canvas->Style = 1;
    S->Canvas->DrawColor = TileColor;
    S->Font = (UFont*)UObject::StaticConstructObject(UFont::StaticClass(), UObject::GetTransientPackage(),
                                                     FName("BenchFont_PAL"));
    S->Font->AddToRoot();
    // Three pages of 86 cover 258 codes, so any byte value lands on a page: 255 is page 2, index
    // 83.
    S->Font->CharsPerPage = 86;
    for (INT Page = 0; Page < Pages; Page++)
    {
        // This form of new appends to the array and constructs the page there. P is used only
        // until the next append, which may move the elements.
        FFontPage& P = *new (S->Font->Pages) FFontPage;
        P.Texture = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass());
        P.Material = (UFinalBlend*)UObject::StaticConstructObject(UFinalBlend::StaticClass());
        for (INT i = 0; i < 86; i++)
            P.Characters.AddItem(FFontCharacter{(i % 16) * 8, (i / 16) * 16, 5 + i % 5, 15});
    }
    // Codes stay between 33 and 252, so no zero ends the line early. They start 33, 70, 107, 144,
    // 181, 218 and so touch all three pages.
    for (INT i = 0; i < 64; i++)
        S->Line[i] = (char)(33 + (i * 37) % 220);
    S->Line[64] = 0;
    return *S;
}

void EngineText(FTextScene& S)
{
    S.RI.Sink.Out.clear();
    S.Canvas->DrawString(S.Font, 12, 40, S.Line, S.Canvas->DrawColor.Plane(), 0, 0, 0, 0);
}

// The plain loop: each character's glyph looked up by its page and index,
// its quad written to its page's writer, the pages flushed in order.
void PlainText(FTextScene& S, FPacketSink& Sink, std::vector<FPlainWriter>& Writers)
{
    Sink.Out.clear();
    // The colour takes the same trip through Plane that DrawString's argument does, so any
    // rounding is the same on both sides.
    const FColor Color(S.Canvas->DrawColor.Plane());
    INT Pen = 0;
    for (const char* C = S.Line; *C; C++)
    {
        // The BYTE cast matters for codes above 127, which are negative where char is signed. Code
        // 181 gives page 2, index 9: a glyph at U 72, V 0, nine wide.
        const INT Code = (BYTE)*C, Page = Code / S.Font->CharsPerPage, Index = Code % S.Font->CharsPerPage;
        if (Page >= S.Font->Pages.Num() || Index >= S.Font->Pages(Page).Characters.Num())
            continue;
        const FFontCharacter& G = S.Font->Pages(Page).Characters(Index);
        const FLOAT X = (FLOAT)(12 + Pen), Y = 40.0f;
        Writers[Page].Tile({X, Y, X + (FLOAT)G.USize, Y + (FLOAT)G.VSize, (FLOAT)G.StartU, (FLOAT)G.StartV,
                            (FLOAT)(G.StartU + G.USize), (FLOAT)(G.StartV + G.VSize)},
                           Color);
        Pen += G.USize;
    }
    // Each page holds some of the 64 characters, so none reaches the 63 tiles of a full batch. All
    // packets therefore leave here, in page order.
    for (FPlainWriter& W : Writers)
        W.Flush();
}

void BM_DrawString(benchmark::State& State)
{
    FTextScene& S = TextScene();
    for (auto _ : State)
        for (INT i = 0; i < Strings; i++)
        {
            EngineText(S);
            benchmark::DoNotOptimize(S.RI.Sink.Out.data());
        }
    FPacketSink Plain;
    std::vector<FPlainWriter> Writers(Pages, FPlainWriter(Plain));
    PlainText(S, Plain, Writers);
    if (!SameQuadwords(S.RI.Sink.Out, Plain.Out))
        State.SkipWithError("the string's packets differ from the plain loop's");
    State.SetItemsProcessed(State.iterations() * Strings);
}

void BM_PlainText(benchmark::State& State)
{
    FTextScene& S = TextScene();
    FPacketSink Sink;
    std::vector<FPlainWriter> Writers(Pages, FPlainWriter(Sink));
    for (auto _ : State)
        for (INT i = 0; i < Strings; i++)
        {
            PlainText(S, Sink, Writers);
            benchmark::DoNotOptimize(Sink.Out.data());
        }
    State.SetItemsProcessed(State.iterations() * Strings);
}

BENCHMARK(BM_DrawerTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawerGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"10,000 tiles of one material vs a plain packet writer", "BM_DrawerTiles", "BM_PlainTiles",
                           1.5},
                          {"1,000 glyphs over 3 page drawers vs plain writers", "BM_DrawerGlyphs", "BM_PlainGlyphs",
                           1.5},
                          {"DrawString, 64 characters on 3 pages, x10,000 vs a plain loop", "BM_DrawString",
                           "BM_PlainText", 1.5}});
}
