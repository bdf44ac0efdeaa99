// Scratch stack against the standard library's monotonic buffer resource:
// a mark, N pushes of mixed sizes, then a pop (release). Prints the time
// ratio FMemStack / monotonic_buffer_resource for each N (below 1 is faster).
#include <benchmark/benchmark.h>

#include <memory_resource>

#include "bench/support/BenchMain.h"
#include "core/XnMem.h"

namespace
{
constexpr INT Sizes[16] = {8, 24, 64, 12, 128, 40, 16, 256, 32, 96, 4, 48, 200, 20, 72, 160};

void BM_FMemStack(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    FMemStack Mem;
    Mem.Init(65536);
    for (auto _ : State)
    {
        FMemStackMark Mark(Mem);
        for (int Index = 0; Index < Count; Index++)
        {
            BYTE* Block = Mem.PushBytes(Sizes[Index & 15], 16);
            benchmark::DoNotOptimize(Block);
        }
        Mark.Pop();
    }
    Mem.FreeChunks(nullptr);
    FMemStack::Exit();
}

void BM_MonotonicBuffer(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    // The same first 64 KB as a chunk of the scratch stack, then the heap.
    alignas(16) static std::byte Initial[65536 - FMemStack::HeaderBytes];
    std::pmr::monotonic_buffer_resource Resource(Initial, sizeof(Initial), std::pmr::new_delete_resource());
    for (auto _ : State)
    {
        for (int Index = 0; Index < Count; Index++)
        {
            void* Block = Resource.allocate(static_cast<size_t>(Sizes[Index & 15]), 16);
            benchmark::DoNotOptimize(Block);
        }
        Resource.release();
    }
}

BENCHMARK(BM_FMemStack)->Arg(64)->Arg(1024)->Arg(8192);
BENCHMARK(BM_MonotonicBuffer)->Arg(64)->Arg(1024)->Arg(8192);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"64 pushes: FMemStack vs monotonic buffer", "BM_FMemStack/64", "BM_MonotonicBuffer/64", 1.0},
                          {"1024 pushes: FMemStack vs monotonic buffer", "BM_FMemStack/1024", "BM_MonotonicBuffer/1024", 1.0},
                          {"8192 pushes: FMemStack vs monotonic buffer", "BM_FMemStack/8192", "BM_MonotonicBuffer/8192", 1.0}});
}
