// The engine's containers against the standard library: TArray appends
// against std::vector, and TMap with case-insensitive string keys against
// std::unordered_map using the same hash and comparison. Prints the ratio
// (engine time / reference time) of each pair at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/XnMap.h"
#include "core/ps2malloc.h"
#include "platform/FMallocAnsi.h"

namespace
{
constexpr INT AppendCount = 1000000;
constexpr INT KeyCount = 100000;

struct FCaseInsensitiveHash
{
    size_t operator()(const std::string& Key) const { return appStrihash(Key.c_str()); }
};
struct FCaseInsensitiveEqual
{
    bool operator()(const std::string& A, const std::string& B) const { return appStricmp(A.c_str(), B.c_str()) == 0; }
};
typedef std::unordered_map<std::string, INT, FCaseInsensitiveHash, FCaseInsensitiveEqual> FReferenceMap;

// Object-path-like keys in mixed letter case; queries spell each key in a
// different case from the one stored.
struct FKeys
{
    std::vector<FString> Stored, Queries;
    std::vector<std::string> StoredStd, QueriesStd;

    FKeys()
    {
        DWORD Seed = 12345;
        auto Next = [&Seed] { return Seed = Seed * 1664525u + 1013904223u; };
        for (INT i = 0; i < KeyCount; i++)
        {
            char Key[64], Query[64];
            appSnprintf(Key, sizeof(Key), "package%u.object_name_%06i", Next() % 1000u, i);
            appStrcpy(Query, Key);
            for (char* P = Key; *P; P++)
                if (Next() & 0x10000)
                    *P = (char)toupper((unsigned char)*P);
            for (char* P = Query; *P; P++)
                if (Next() & 0x10000)
                    *P = (char)toupper((unsigned char)*P);
            Stored.emplace_back(Key);
            Queries.emplace_back(Query);
            StoredStd.emplace_back(Key);
            QueriesStd.emplace_back(Query);
        }
    }
};

const FKeys& Keys()
{
    static FKeys Instance;
    return Instance;
}

void BM_TArrayAppend(benchmark::State& State)
{
    for (auto _ : State)
    {
        TArray<INT> Array;
        for (INT i = 0; i < AppendCount; i++)
            Array.AddItem(i);
        benchmark::DoNotOptimize(Array.GetData());
    }
}

void BM_VectorAppend(benchmark::State& State)
{
    for (auto _ : State)
    {
        std::vector<INT> Array;
        for (INT i = 0; i < AppendCount; i++)
            Array.push_back(i);
        benchmark::DoNotOptimize(Array.data());
    }
}

void BM_TMapInsert(benchmark::State& State)
{
    const FKeys& K = Keys();
    for (auto _ : State)
    {
        TMap<FString, INT> Map;
        for (INT i = 0; i < KeyCount; i++)
            Map.Set(K.Stored[i], i);
        benchmark::DoNotOptimize(Map.Num());
    }
}

void BM_UnorderedMapInsert(benchmark::State& State)
{
    const FKeys& K = Keys();
    for (auto _ : State)
    {
        FReferenceMap Map;
        for (INT i = 0; i < KeyCount; i++)
            Map[K.StoredStd[i]] = i;
        benchmark::DoNotOptimize(Map.size());
    }
}

void BM_TMapFind(benchmark::State& State)
{
    const FKeys& K = Keys();
    TMap<FString, INT> Map;
    for (INT i = 0; i < KeyCount; i++)
        Map.Set(K.Stored[i], i);
    for (auto _ : State)
    {
        INT Sum = 0;
        for (INT i = 0; i < KeyCount; i++)
            Sum += *Map.Find(K.Queries[i]);
        benchmark::DoNotOptimize(Sum);
    }
}

void BM_UnorderedMapFind(benchmark::State& State)
{
    const FKeys& K = Keys();
    FReferenceMap Map;
    for (INT i = 0; i < KeyCount; i++)
        Map[K.StoredStd[i]] = i;
    for (auto _ : State)
    {
        INT Sum = 0;
        for (INT i = 0; i < KeyCount; i++)
            Sum += Map.find(K.QueriesStd[i])->second;
        benchmark::DoNotOptimize(Sum);
    }
}

BENCHMARK(BM_TArrayAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMapFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);

// Console output plus the time per iteration of every run, for the ratios.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Iteration)
                Times[R.benchmark_name()] = R.GetAdjustedRealTime();
    }

    void PrintRatio(const char* Label, const char* Engine, const char* Reference, double Target) const
    {
        const auto E = Times.find(Engine), R = Times.find(Reference);
        if (E == Times.end() || R == Times.end() || R->second <= 0.0)
            return;
        const double Ratio = E->second / R->second;
        if (Target > 0.0)
            std::printf("%-34s %6.2fx  (target <= %.2fx: %s)\n", Label, Ratio, Target, Ratio <= Target ? "met" : "MISSED");
        else
            std::printf("%-34s %6.2fx\n", Label, Ratio);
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nengine / reference time:\n");
    Reporter.PrintRatio("TArray append vs std::vector", "BM_TArrayAppend", "BM_VectorAppend", 0.0);
    Reporter.PrintRatio("TMap insert vs std::unordered_map", "BM_TMapInsert", "BM_UnorderedMapInsert", 0.0);
    Reporter.PrintRatio("TMap lookup vs std::unordered_map", "BM_TMapFind", "BM_UnorderedMapFind", 1.5);
    return 0;
}
