// The engine heap against the host C library's allocator on the same random
// sequence of malloc, free and realloc: small blocks (8 to 256 bytes) and
// large ones (1 KB to 64 KB). Prints the time ratio heap / C library.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "core/ps2malloc.h"

#include <malloc.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{

enum class EOp : unsigned char
{
    Malloc,
    Free,
    Realloc
};

struct FOp
{
    EOp Kind;
    unsigned Slot;
    unsigned Size;
};

// A valid sequence over a pool of slots: an empty slot is filled, a full one
// freed or resized; every block is freed at the end, so each pass starts
// from the same state.
std::vector<FOp> MakeOps(size_t Count, unsigned Slots, unsigned MinSize, unsigned MaxSize, unsigned Seed)
{
    std::mt19937 Rng(Seed);
    std::uniform_int_distribution<unsigned> SizeOf(MinSize, MaxSize);
    std::vector<bool> Full(Slots, false);
    std::vector<FOp> Ops;
    Ops.reserve(Count + Slots);
    for (size_t i = 0; i < Count; ++i)
    {
        const unsigned Slot = Rng() % Slots;
        if (!Full[Slot])
        {
            Ops.push_back({EOp::Malloc, Slot, SizeOf(Rng)});
            Full[Slot] = true;
        }
        else if (Rng() & 1)
        {
            Ops.push_back({EOp::Free, Slot, 0});
            Full[Slot] = false;
        }
        else
            Ops.push_back({EOp::Realloc, Slot, SizeOf(Rng)});
    }
    for (unsigned Slot = 0; Slot < Slots; ++Slot)
        if (Full[Slot])
            Ops.push_back({EOp::Free, Slot, 0});
    return Ops;
}

struct FEngineHeap
{
    static void* Malloc(size_t Size) { return dlmalloc(Size); }
    static void* Realloc(void* Block, size_t Size) { return dlrealloc(Block, Size); }
    static void Free(void* Block) { dlfree(Block); }
};

struct FHostHeap
{
    static void* Malloc(size_t Size) { return std::malloc(Size); }
    static void* Realloc(void* Block, size_t Size) { return std::realloc(Block, Size); }
    static void Free(void* Block) { std::free(Block); }
};

template <typename Heap>
void Replay(const std::vector<FOp>& Ops, std::vector<void*>& Slots)
{
    void** Slot = Slots.data();
    for (const FOp& Op : Ops)
    {
        switch (Op.Kind)
        {
        case EOp::Malloc:
            Slot[Op.Slot] = Heap::Malloc(Op.Size);
            *static_cast<char*>(Slot[Op.Slot]) = 1;
            break;
        case EOp::Realloc:
            Slot[Op.Slot] = Heap::Realloc(Slot[Op.Slot], Op.Size);
            *static_cast<char*>(Slot[Op.Slot]) = 2;
            break;
        case EOp::Free:
            Heap::Free(Slot[Op.Slot]);
            break;
        }
    }
    benchmark::DoNotOptimize(Slots.data());
    benchmark::ClobberMemory();
}

const std::vector<FOp>& SmallOps()
{
    static const std::vector<FOp> Ops = MakeOps(200000, 2000, 8, 256, 1);
    return Ops;
}

const std::vector<FOp>& LargeOps()
{
    static const std::vector<FOp> Ops = MakeOps(40000, 300, 1024, 65536, 2);
    return Ops;
}

template <typename Heap>
void BM_Mix(benchmark::State& State, const std::vector<FOp>& (*Ops)())
{
    const std::vector<FOp>& Sequence = Ops();
    std::vector<void*> Slots(2000, nullptr);
    for (auto _ : State)
        Replay<Heap>(Sequence, Slots);
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * Sequence.size()));
}

void BM_SmallHeap(benchmark::State& State) { BM_Mix<FEngineHeap>(State, SmallOps); }
void BM_SmallLibc(benchmark::State& State) { BM_Mix<FHostHeap>(State, SmallOps); }
void BM_LargeHeap(benchmark::State& State) { BM_Mix<FEngineHeap>(State, LargeOps); }
void BM_LargeLibc(benchmark::State& State) { BM_Mix<FHostHeap>(State, LargeOps); }
BENCHMARK(BM_SmallHeap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallLibc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeHeap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeLibc)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Like the engine heap, the C library keeps what it was given: without
    // this its timings swing with the kernel calls of giving memory back.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    return RunBenchmarks(argc, argv,
                         {{"small mix (8-256 B): engine heap vs C library", "BM_SmallHeap", "BM_SmallLibc", 1.25},
                          {"large mix (1-64 KB): engine heap vs C library", "BM_LargeHeap", "BM_LargeLibc"}},
                         false);
}
