// Scratch stack against the standard library's monotonic buffer resource:
// a mark, N pushes of mixed sizes, then a pop (release). Prints the time
// ratio FMemStack / monotonic_buffer_resource for each N (below 1 is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory_resource>
#include <string>

#include "core/XnMem.h"
#include "core/ps2malloc.h"
#include "platform/FMallocAnsi.h"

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

// Keeps the time per iteration of every run, by benchmark name.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Iteration)
                Times[R.benchmark_name()] = R.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    malloc_init();
    GMalloc = &Malloc;
    GMalloc->Init();

    benchmark::Initialize(&argc, argv);
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    for (const char* Arg : {"64", "1024", "8192"})
    {
        const auto Stack = Reporter.Times.find(std::string("BM_FMemStack/") + Arg);
        const auto Reference = Reporter.Times.find(std::string("BM_MonotonicBuffer/") + Arg);
        if (Stack != Reporter.Times.end() && Reference != Reporter.Times.end() && Reference->second > 0)
            std::printf("ratio FMemStack / monotonic_buffer_resource, %s pushes: %.2f\n", Arg,
                        Stack->second / Reference->second);
    }
    benchmark::Shutdown();
    return 0;
}
