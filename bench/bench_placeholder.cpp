/*
 * Times an empty loop body, giving the harness itself something to run.
 */
#include <benchmark/benchmark.h>
static void BM_Nothing(benchmark::State& State) { for (auto _ : State) benchmark::DoNotOptimize(0); }
BENCHMARK(BM_Nothing);
BENCHMARK_MAIN();
