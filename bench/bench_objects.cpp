// The object table against the standard library: finding objects by name and
// outer among 200,000 objects whose names are shared by many outers, against
// std::unordered_multimap keyed by name; and IsA along a 10-deep class chain,
// alternating the tested object's class so the one-entry cache misses,
// against dynamic_cast over a 10-deep C++ hierarchy.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"

namespace
{
constexpr INT OuterCount = 100;
constexpr INT NameCount = 2000; // each name in every outer: 200,000 objects
constexpr INT LookupCount = 1000000;

// A plain object class with no data of its own. FWorld creates all its 200,000 named objects from
// it, so the class test in a lookup succeeds and the search by name and outer is what gets
// measured.
class UBenchObj : public UObject
{
    DECLARE_CLASS(UBenchObj, UObject, 0, BenchPkg)
public:
    UBenchObj() {}
};

// Declares one link of the class chain. Each level derives from the one before, so UBenchLevel2 is
// 8 links above UBenchLevel10 and 3 above UBenchLevel5, the two classes BM_IsAChain tests.
#define BENCH_LEVEL(N, Super)                                                                                        \
    class UBenchLevel##N : public Super                                                                              \
    {                                                                                                                \
        DECLARE_CLASS(UBenchLevel##N, Super, 0, BenchPkg)                                                            \
    public:                                                                                                          \
        UBenchLevel##N() {}                                                                                          \
    };
BENCH_LEVEL(1, UObject)
BENCH_LEVEL(2, UBenchLevel1)
BENCH_LEVEL(3, UBenchLevel2)
BENCH_LEVEL(4, UBenchLevel3)
BENCH_LEVEL(5, UBenchLevel4)
BENCH_LEVEL(6, UBenchLevel5)
BENCH_LEVEL(7, UBenchLevel6)
BENCH_LEVEL(8, UBenchLevel7)
BENCH_LEVEL(9, UBenchLevel8)
BENCH_LEVEL(10, UBenchLevel9)
#undef BENCH_LEVEL
} // namespace

IMPLEMENT_CLASS(UBenchObj)
IMPLEMENT_CLASS(UBenchLevel1)
IMPLEMENT_CLASS(UBenchLevel2)
IMPLEMENT_CLASS(UBenchLevel3)
IMPLEMENT_CLASS(UBenchLevel4)
IMPLEMENT_CLASS(UBenchLevel5)
IMPLEMENT_CLASS(UBenchLevel6)
IMPLEMENT_CLASS(UBenchLevel7)
IMPLEMENT_CLASS(UBenchLevel8)
IMPLEMENT_CLASS(UBenchLevel9)
IMPLEMENT_CLASS(UBenchLevel10)

namespace
{
// The reference's key: a name and its outer, as the engine's objects are named.
struct FRefKey
{
    // The name's table index, which makes the comparison one of integers and not of text.
    INT Name;
    UObject* Outer;
    bool operator==(const FRefKey& Other) const { return Name == Other.Name && Outer == Other.Outer; }
};
struct FRefKeyHash
{
    size_t operator()(const FRefKey& Key) const
    {
        // The multiplication runs before the xor. It spreads neighbouring name indexes over the
        // whole 64 bits, and the xor then separates the 100 objects that share a name by their
        // outer's address.
        return std::hash<size_t>()((size_t)Key.Name * 0x9E3779B97F4A7C15ull ^ (size_t)Key.Outer);
    }
};

// The data both lookup benchmarks share: the engine's objects, a map holding the same pointers,
// and one fixed list of queries. The constructor fills them in that order and then compares the
// two sides.
struct FWorld
{
    std::vector<UObject*> Outers;
    std::vector<FName> Names;
    std::vector<std::pair<INT, INT>> Queries; // (outer, name)
    std::unordered_map<FRefKey, UObject*, FRefKeyHash> Reference;

    FWorld()
    {
        // Names are set up before objects, and both before the first FName or package is made
        // below.
        FName::StaticInit();
        UObject::StaticInit();
        for (INT i = 0; i < OuterCount; i++)
        {
            char Text[32];
            appSnprintf(Text, sizeof(Text), "Outer%i", i);
            Outers.push_back(new (nullptr, FName(Text)) UPackage);
        }
        for (INT i = 0; i < NameCount; i++)
        {
            char Text[32];
            appSnprintf(Text, sizeof(Text), "Thing_%i", i);
            Names.push_back(FName(Text));
        }
        // Room for all 200,000 entries up front, so the map does not rehash while it is filled.
        Reference.reserve((size_t)OuterCount * NameCount);
        // Outers vary fastest, so the 100 objects that share a name are created one after another.
        for (INT n = 0; n < NameCount; n++)
            for (INT o = 0; o < OuterCount; o++)
            {
                UObject* Obj = UObject::StaticConstructObject(UBenchObj::StaticClass(), Outers[o], Names[n]);
                Reference.emplace(FRefKey{Names[n].GetIndex(), Outers[o]}, Obj);
            }
        // A fixed seed gives the same queries in every run; the DWORD arithmetic wraps on
        // overflow, as the generator needs.
        DWORD Seed = 777;
        for (INT i = 0; i < LookupCount; i++)
        {
            Seed = Seed * 1664525u + 1013904223u;
            // One draw supplies both indexes, and the shifts drop the low bits, which repeat
            // quickly in such a generator. The first seed becomes 2,307,240,148: shifted by 8 it
            // gives outer 56, shifted by 12 it gives name 1,291.
            Queries.emplace_back((INT)((Seed >> 8) % OuterCount), (INT)((Seed >> 12) % NameCount));
        }
        // Both sides find the same objects.
        for (const auto& Q : Queries)
            if (UObject::StaticFindObject(UBenchObj::StaticClass(), Outers[Q.first], Names[Q.second]) !=
                FindReference(Q, UBenchObj::StaticClass()))
            {
                // Timings of two lookups that disagree would mean nothing, so the run ends here.
                fprintf(stderr, "bench_objects: the engine and the reference found different objects\n");
                abort();
            }
    }
    // Looks the pair up and then applies the class test, to match the class argument of
    // StaticFindObject. Returns null when the key is missing or the object is of another class.
    UObject* FindReference(const std::pair<INT, INT>& Q, UClass* Class) const
    {
        auto It = Reference.find(FRefKey{Names[Q.second].GetIndex(), Outers[Q.first]});
        return It != Reference.end() && It->second->IsA(Class) ? It->second : nullptr;
    }
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so the set-up and
// the comparison are not measured.
FWorld& World()
{
    static FWorld Instance;
    return Instance;
}

void BM_StaticFindObject(benchmark::State& State)
{
    FWorld& W = World();
    UClass* Class = UBenchObj::StaticClass();
    for (auto _ : State)
    {
        INT Found = 0;
        // Runs the whole query list per iteration; counting the results and passing the count on
        // keeps the lookups from being optimised away.
        for (const auto& Q : W.Queries)
            Found += UObject::StaticFindObject(Class, W.Outers[Q.first], W.Names[Q.second]) != nullptr;
        benchmark::DoNotOptimize(Found);
    }
}

void BM_UnorderedMapFind(benchmark::State& State)
{
    FWorld& W = World();
    UClass* Class = UBenchObj::StaticClass();
    for (auto _ : State)
    {
        INT Found = 0;
        for (const auto& Q : W.Queries)
            Found += W.FindReference(Q, Class) != nullptr;
        benchmark::DoNotOptimize(Found);
    }
}

// The C++ hierarchy of the same depth.
struct FLevel1
{
    // The virtual destructor makes the hierarchy polymorphic, which dynamic_cast needs to cast
    // from base to derived.
    virtual ~FLevel1() = default;
};
struct FLevel2 : FLevel1 {};
struct FLevel3 : FLevel2 {};
struct FLevel4 : FLevel3 {};
struct FLevel5 : FLevel4 {};
struct FLevel6 : FLevel5 {};
struct FLevel7 : FLevel6 {};
struct FLevel8 : FLevel7 {};
struct FLevel9 : FLevel8 {};
struct FLevel10 : FLevel9 {};

constexpr INT TestCount = 1000000;

void BM_IsAChain(benchmark::State& State)
{
    // Called for its side effect: the name and object systems must be running before the two
    // objects below are constructed.
    World();
    UObject* Deep = UObject::StaticConstructObject(UBenchLevel10::StaticClass(), UObject::GetTransientPackage());
    UObject* Mid = UObject::StaticConstructObject(UBenchLevel5::StaticClass(), UObject::GetTransientPackage());
    UObject* const Objects[2] = {Deep, Mid};
    // Both objects derive from UBenchLevel2, so every test succeeds and Hits ends at 1,000,000 per
    // iteration.
    UClass* Base = UBenchLevel2::StaticClass();
    for (auto _ : State)
    {
        INT Hits = 0;
        for (INT i = 0; i < TestCount; i++)
            Hits += Objects[i & 1]->IsA(Base);
        benchmark::DoNotOptimize(Hits);
    }
}

void BM_DynamicCastChain(benchmark::State& State)
{
    FLevel10 Deep;
    FLevel5 Mid;
    FLevel1* Objects[2] = {&Deep, &Mid};
    // Lets the array's contents escape, so the compiler cannot settle the casts from the known
    // types of Deep and Mid.
    benchmark::DoNotOptimize(Objects);
    for (auto _ : State)
    {
        INT Hits = 0;
        for (INT i = 0; i < TestCount; i++)
            Hits += dynamic_cast<FLevel2*>(Objects[i & 1]) != nullptr;
        benchmark::DoNotOptimize(Hits);
    }
}

BENCHMARK(BM_StaticFindObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsAChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicCastChain)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"find by name and outer (200k objects) vs unordered_map", "BM_StaticFindObject",
                           "BM_UnorderedMapFind"},
                          {"IsA along a 10-deep chain vs dynamic_cast", "BM_IsAChain", "BM_DynamicCastChain"}});
}
