// Sequence lookup of an animation set (GetAnimSeq, its 64-chain hash by
// name index) against a std::unordered_map from name index to sequence
// index over the same 200 sequences: 100,000 lookups, three of four hits
// and one a name no sequence has. Both sum the frame counts found; the sums
// must match. After the first lookup GetAnimSeq must not allocate.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/FMalloc.h"
#include "core/XnObj.h"
#include "mesh/XnMeshAnimation.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT SequenceCount = 200, LookupCount = 100000;

struct FAnimSet
{
    UMeshAnimation* Anim;
    std::vector<FName> Queries;
    std::unordered_map<INT, INT> Reference;

    FAnimSet()
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        Anim = (UMeshAnimation*)UObject::StaticConstructObject(UMeshAnimation::StaticClass());
        // The set's names come in a row, as a package's name table gives
        // them; the missing names after them.
        std::vector<FName> Misses;
        for (INT i = 0; i < SequenceCount; i++)
        {
            char Text[32];
            appSnprintf(Text, sizeof(Text), "Seq_%i", i);
            FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
            Seq.Name = FName(Text);
            Seq.FrameCount = (_WORD)(i + 1);
            Reference.emplace(Seq.Name.GetIndex(), i);
        }
        for (INT i = 0; i < SequenceCount; i++)
        {
            char Text[32];
            appSnprintf(Text, sizeof(Text), "Missing_%i", i);
            Misses.push_back(FName(Text));
        }
        DWORD Seed = 4321;
        for (INT i = 0; i < LookupCount; i++)
        {
            Seed = Seed * 1664525u + 1013904223u;
            const INT Pick = (INT)((Seed >> 8) % SequenceCount);
            Queries.push_back((Seed & 0x3000) == 0 ? Misses[Pick] : Anim->Sequences(Pick).Name);
        }
    }
};

FAnimSet& Set()
{
    static FAnimSet Instance;
    return Instance;
}

INT EngineSum()
{
    FAnimSet& S = Set();
    INT Sum = 0;
    for (const FName& Name : S.Queries)
        if (const FMeshAnimSeq* Seq = S.Anim->GetAnimSeq(Name))
            Sum += Seq->FrameCount;
    return Sum;
}

INT ReferenceSum()
{
    FAnimSet& S = Set();
    INT Sum = 0;
    for (const FName& Name : S.Queries)
    {
        const auto It = S.Reference.find(Name.GetIndex());
        if (It != S.Reference.end())
            Sum += S.Anim->Sequences(It->second).FrameCount;
    }
    return Sum;
}

void BM_GetAnimSeq(benchmark::State& State)
{
    FAnimSet& S = Set();
    S.Anim->GetAnimSeq(S.Queries[0]);
    if (EngineSum() != ReferenceSum())
        State.SkipWithError("the lookups disagree");
    FCountingMalloc Counting(GMalloc);
    GMalloc = &Counting;
    for (auto _ : State)
        benchmark::DoNotOptimize(EngineSum());
    GMalloc = Counting.Inner;
    if (Counting.Calls)
        State.SkipWithError("GetAnimSeq allocated after its first lookup");
}

void BM_UnorderedMapSeq(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(ReferenceSum());
}

BENCHMARK(BM_GetAnimSeq)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnorderedMapSeq)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"GetAnimSeq (200 sequences, hits and misses) vs unordered_map", "BM_GetAnimSeq",
                           "BM_UnorderedMapSeq", 2.0}});
}
