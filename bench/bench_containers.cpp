// The engine's containers against the standard library: TArray appends
// against std::vector, and TMap with case-insensitive string keys against
// std::unordered_map using the same hash and comparison. Prints the ratio
// (engine time / reference time) of each pair at the end.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnMap.h"

namespace
{
// Measures append, insert and lookup, each as an engine benchmark and a standard library twin. The
// four map benchmarks share one table of names from Keys, held both as FString and as std::string
// so that neither side converts strings while timed. The append and insert benchmarks start from
// an empty container on every iteration, so growth and release are part of the time. The lookup
// benchmarks fill their map before the timed loop and then ask for every key once per iteration.
constexpr INT AppendCount = 1000000;
constexpr INT KeyCount = 100000;

// Must ignore case just as the comparison below does: two keys that compare equal have to hash
// alike, or a lookup would search the wrong bucket.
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
    // Index i means the same key in all four lists, apart from letter case.
    std::vector<FString> Stored, Queries;
    std::vector<std::string> StoredStd, QueriesStd;

    FKeys()
    {
        // A fixed seed gives the same keys on every run.
        DWORD Seed = 12345;
        auto Next = [&Seed] { return Seed = Seed * 1664525u + 1013904223u; };
        for (INT i = 0; i < KeyCount; i++)
        {
            char Key[64], Query[64];
            // The running index keeps every key distinct even where package numbers repeat, as in
            // package12.object_name_000345, so a filled map holds KeyCount entries.
            appSnprintf(Key, sizeof(Key), "package%u.object_name_%06i", Next() % 1000u, i);
            appStrcpy(Query, Key);
            // One bit of each random number decides whether a character is raised. Digits, dots
            // and underscores are unchanged by toupper.
            for (char* P = Key; *P; P++)
                if (Next() & 0x10000)
                    *P = (char)toupper((unsigned char)*P);
            // Carries on the same random sequence, so the query gets its own pattern of capitals.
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
    // Built on the first call, which the map benchmarks make before their timed loop.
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
        // No reserve, so the vector pays for its growth too.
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
        // The result is used without a null test, which holds only because every query matches a
        // stored key when case is ignored.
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
        // Relies on the key being present in the same way, since end() must not be dereferenced.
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

} // namespace

int main(int argc, char** argv)
{
    // The strings must match the registered function names; the engine's benchmark comes first in
    // each pair.
    return RunBenchmarks(argc, argv,
                         {{"TArray append vs std::vector", "BM_TArrayAppend", "BM_VectorAppend"},
                          {"TMap insert vs std::unordered_map", "BM_TMapInsert", "BM_UnorderedMapInsert"},
                          {"TMap lookup vs std::unordered_map", "BM_TMapFind", "BM_UnorderedMapFind", 1.5}});
}
