// The name table against std::unordered_map<std::string, INT> with the same
// case-insensitive hash and comparison: 100,000 names interned, then
// 1,000,000 lookups of existing names spelt in a different letter case.
// Prints the ratio (name table time / reference time) at the end.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnMap.h"
#include "core/XnName.h"

namespace
{
constexpr INT NameCount = 100000;
constexpr INT LookupCount = 1000000;

struct FCaseInsensitiveHash
{
    size_t operator()(const std::string& Key) const { return appStrihash(Key.c_str()); }
};
struct FCaseInsensitiveEqual
{
    bool operator()(const std::string& A, const std::string& B) const { return appStricmp(A.c_str(), B.c_str()) == 0; }
};
typedef std::unordered_map<std::string, INT, FCaseInsensitiveHash, FCaseInsensitiveEqual> FReferenceMap;

// Object-like names ("StaticMeshActor1234", "Door_Metal_12" ...) and the
// queries, each a stored name in another letter case.
struct FNames
{
    std::vector<std::string> Stored, Queries;

    FNames()
    {
        static const char* const Words[] = {"StaticMesh", "Actor", "Door", "Metal", "Light", "Sound", "Trigger",
                                            "Pawn", "Weapon", "Texture", "Shader", "Volume", "Path", "Node",
                                            "Emitter", "Camera", "Mover", "Brush", "Decal", "Material"};
        DWORD Seed = 12345;
        auto Next = [&Seed] { return Seed = Seed * 1664525u + 1013904223u; };
        for (INT i = 0; i < NameCount; i++)
        {
            char Text[64];
            const DWORD A = (Next() >> 8) % 20, B = (Next() >> 8) % 20;
            if (Next() & 0x100)
                appSnprintf(Text, sizeof(Text), "%s%s%i", Words[A], Words[B], i);
            else
                appSnprintf(Text, sizeof(Text), "%s_%s_%i", Words[A], Words[B], i);
            Stored.emplace_back(Text);
        }
        for (INT i = 0; i < LookupCount; i++)
        {
            std::string Query = Stored[(Next() >> 8) % NameCount];
            for (char& C : Query)
                if (Next() & 0x10000)
                    C = (char)((Next() & 0x20000) ? toupper((unsigned char)C) : tolower((unsigned char)C));
            Queries.push_back(Query);
        }
    }
};

const FNames& Names()
{
    static FNames Instance;
    return Instance;
}

UBOOL NoList(TArray<BYTE>& Result, const char*)
{
    // One line: enough for the prune to run and release the pool.
    Result.AddItem('N');
    return 1;
}

// A fresh table with the fixed names only. 100,000 names do not fit the
// pool, so the table first runs a prune, as the game does after its first
// map: new entries are heap blocks from then on. The prune reports the heap;
// that report is not part of any benchmark.
void StartEmptyTable()
{
    FName::StaticInit();
    BenchQuietBegin();
    GNameListLoader = NoList;
    FName::DeleteEntry(-1);
    GNameListLoader = nullptr;
    BenchQuietEnd();
}

void InternAll()
{
    for (const std::string& Name : Names().Stored)
        FName(Name.c_str());
}

void BM_NameTableLookup(benchmark::State& State)
{
    const FNames& N = Names();
    StartEmptyTable();
    InternAll();
    for (auto _ : State)
    {
        INT Sum = 0;
        for (const std::string& Query : N.Queries)
            Sum += FName(Query.c_str(), FNAME_Find).GetIndex();
        benchmark::DoNotOptimize(Sum);
    }
    FName::StaticExit();
}

void BM_UnorderedMapLookup(benchmark::State& State)
{
    const FNames& N = Names();
    FReferenceMap Map;
    for (INT i = 0; i < NameCount; i++)
        Map.emplace(N.Stored[i], i);
    for (auto _ : State)
    {
        INT Sum = 0;
        for (const std::string& Query : N.Queries)
            Sum += Map.find(Query)->second;
        benchmark::DoNotOptimize(Sum);
    }
}

void BM_NameTableIntern(benchmark::State& State)
{
    Names();
    for (auto _ : State)
    {
        State.PauseTiming();
        StartEmptyTable();
        State.ResumeTiming();
        InternAll();
        State.PauseTiming();
        FName::StaticExit();
        State.ResumeTiming();
    }
}

void BM_UnorderedMapIntern(benchmark::State& State)
{
    const FNames& N = Names();
    for (auto _ : State)
    {
        FReferenceMap Map;
        for (INT i = 0; i < NameCount; i++)
            Map.emplace(N.Stored[i], i);
        benchmark::DoNotOptimize(Map.size());
    }
}

BENCHMARK(BM_NameTableLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameTableIntern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapIntern)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"name lookup (1M, mixed case) vs unordered_map", "BM_NameTableLookup", "BM_UnorderedMapLookup", 1.5},
                          {"interning (100k) vs unordered_map", "BM_NameTableIntern", "BM_UnorderedMapIntern"}});
}
