// The restart in place puts every global of the engine layers back from its
// in-process snapshot: restoring it against one memcpy of the same number of
// bytes between two buffers. Prints the time ratio restore / memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "console/ProgramData.h"
#include "program/GlobalVars.h"

namespace
{
void BM_RestoreGlobals(benchmark::State& State)
{
    TakeGlobalsSnapshot();
    for (auto _ : State)
    {
        ProgramGlobalsRestore();
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * (int64_t)ProgramGlobalDataSize());
}

void BM_Memcpy(benchmark::State& State)
{
    const size_t Size = ProgramGlobalDataSize();
    std::vector<BYTE> From(Size, 1), To(Size);
    for (auto _ : State)
    {
        std::memcpy(To.data(), From.data(), Size);
        benchmark::ClobberMemory();
    }
    if (To != From)
        State.SkipWithError("the copy differs");
    State.SetBytesProcessed(State.iterations() * (int64_t)Size);
}

BENCHMARK(BM_RestoreGlobals);
BENCHMARK(BM_Memcpy);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"restore the engine globals vs one memcpy", "BM_RestoreGlobals", "BM_Memcpy", 2.0}});
}
