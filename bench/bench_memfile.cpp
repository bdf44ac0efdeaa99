// 1 MB saved into the in-memory file and read back (16 KB blocks compressed
// at level 9, copied into IOP memory and out again, inflated) against zlib
// alone on the same 16 KB blocks, called as the file calls it: one deflate
// stream at level 9 reset for each block, and uncompress for each block.
// Prints the time ratio in-memory file / zlib (below 1 is faster).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/host/IopService.h"
#include "platform/FMemFileManagerPSX2.h"
#include "platform/SndRpc.h"

namespace
{
constexpr INT DataSize = 1 << 20;
constexpr INT Piece = 4096; // the size of one archive call

// Text-like bytes: words of a small vocabulary with numbers, which compress
// about as well as saved level data.
std::vector<BYTE> MakeData()
{
    static const char* const Words[] = { "Actor", "Location", "Rotation", "None", "Pawn", "Trigger", "Light",
                                         "Mover", "bHidden", "Tag", "Event", "Health", "Velocity", "Mesh",
                                         "DrawScale", "Level", "Controller", "State", "Timer", "Physics" };
    std::vector<BYTE> Out;
    Out.reserve(DataSize);
    DWORD Seed = 2024;
    char Number[16];
    while ((INT)Out.size() < DataSize)
    {
        Seed = Seed * 1664525u + 1013904223u;
        const char* Word = Words[(Seed >> 16) % 20];
        Out.insert(Out.end(), Word, Word + std::strlen(Word));
        std::snprintf(Number, sizeof(Number), "=%u;", (Seed >> 8) % 4096);
        Out.insert(Out.end(), Number, Number + std::strlen(Number));
    }
    Out.resize(DataSize);
    return Out;
}

const std::vector<BYTE>& Data()
{
    static const std::vector<BYTE> Bytes = MakeData();
    return Bytes;
}

void BM_MemFile(benchmark::State& State)
{
    // The IOP side as start-up brings it up, once.
    static const bool IopStarted = (IopServiceStart(), SND_fn_eInitRPC(), true);
    (void)IopStarted;
    FMemFileManagerPSX2* Manager = FMemFileManagerPSX2::Get();
    const std::vector<BYTE>& Source = Data();
    std::vector<BYTE> Back(DataSize);
    for (auto _ : State)
    {
        FArchive* Writer = Manager->CreateFileWriter("", 0, nullptr);
        for (INT At = 0; At < DataSize; At += Piece)
            Writer->Serialize((void*)(Source.data() + At), Piece);
        delete Writer;
        FArchive* Reader = Manager->CreateFileReader("", 0, nullptr);
        if (!Reader)
        {
            State.SkipWithError("the save did not fit");
            break;
        }
        for (INT At = 0; At < DataSize; At += Piece)
            Reader->Serialize(Back.data() + At, Piece);
        delete Reader;
        benchmark::DoNotOptimize(Back.data());
    }
    if (Back != Source)
        State.SkipWithError("read back differs");
    State.counters["stored"] = Manager->LastSize;
    State.SetBytesProcessed(State.iterations() * (int64_t)DataSize);
}

void BM_Zlib(benchmark::State& State)
{
    const std::vector<BYTE>& Source = Data();
    constexpr INT Blocks = DataSize / MEMFILE_BLOCK_SIZE;
    const uLong Bound = compressBound(MEMFILE_BLOCK_SIZE);
    std::vector<BYTE> Compressed(Blocks * Bound), Back(DataSize);
    std::vector<uLongf> Sizes(Blocks);
    uLongf Stored = 0;
    for (auto _ : State)
    {
        Stored = 0;
        z_stream Deflate = {};
        if (deflateInit(&Deflate, 9) != Z_OK)
            State.SkipWithError("deflateInit failed");
        for (INT B = 0; B < Blocks; B++)
        {
            deflateReset(&Deflate);
            Deflate.next_in = (Bytef*)Source.data() + B * MEMFILE_BLOCK_SIZE;
            Deflate.avail_in = MEMFILE_BLOCK_SIZE;
            Deflate.next_out = Compressed.data() + B * Bound;
            Deflate.avail_out = (uInt)Bound;
            if (deflate(&Deflate, Z_FINISH) != Z_STREAM_END)
                State.SkipWithError("deflate failed");
            Sizes[B] = Deflate.total_out;
            Stored += Sizes[B];
        }
        deflateEnd(&Deflate);
        for (INT B = 0; B < Blocks; B++)
        {
            uLongf Produced = MEMFILE_BLOCK_SIZE;
            if (uncompress(Back.data() + B * MEMFILE_BLOCK_SIZE, &Produced, Compressed.data() + B * Bound, Sizes[B]) !=
                Z_OK)
                State.SkipWithError("uncompress failed");
        }
        benchmark::DoNotOptimize(Back.data());
    }
    if (Back != Source)
        State.SkipWithError("read back differs");
    State.counters["stored"] = (double)Stored;
    State.SetBytesProcessed(State.iterations() * (int64_t)DataSize);
}

BENCHMARK(BM_MemFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"1 MB in-memory file vs zlib, level 9, 16 KB blocks", "BM_MemFile", "BM_Zlib", 1.2}});
}
