// Path pruning over a 16x16 lattice of navigation points (8 neighbours,
// random extra lengths): PrunePaths on every point in chain order against a
// reference that asks, for each path, a bounded Dijkstra whether a detour
// under 1.2 times its length exists, with the same "no harder" and
// direction tests and the same order of marking. Both leave the same paths,
// checked before timing; every pass starts from the whole lattice again.
#include <benchmark/benchmark.h>

#include <queue>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "tools/NavLattice.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
enum { SIZE = 16 };

struct FRefSpec
{
    // An index into the lattice's points, so that Graph, Best and Locations can be addressed
    // directly.
    INT End;
    INT Distance;
    const UReachSpec* Spec; // for the "no harder" test
    bool bPruned;
};

struct FPruneScene
{
    FNavLattice Lattice;
    // Copies of the lists, not of the specs: the pointers still lead to the shared objects whose
    // flags pruning changes.
    std::vector<TArray<UReachSpec*>> Whole; // each point's paths before pruning
    std::vector<FVector> Locations;
    std::vector<std::vector<FRefSpec>> Ref;  // the reference's graph before pruning
};

FPruneScene& Scene()
{
    static FPruneScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    S = new FPruneScene;
    S->Lattice = BuildNavLattice(SIZE, Info, UObject::CreatePackage(nullptr, "PruneLattice"), 11, 100);
    std::unordered_map<const ANavigationPoint*, INT> IndexOf;
    // Filled for all points before any path is converted, because paths also lead to points later
    // in the chain. An end not in the map would silently become index 0.
    for (size_t i = 0; i < S->Lattice.Points.size(); i++)
        IndexOf[S->Lattice.Points[i]] = (INT)i;
    for (ANavigationPoint* Nav : S->Lattice.Points)
    {
        S->Whole.push_back(Nav->ReachSpecs);
        S->Locations.push_back(Nav->Location);
        std::vector<FRefSpec> Specs;
        for (const UReachSpec* Spec : Nav->ReachSpecs)
            Specs.push_back({IndexOf[Spec->End], Spec->Distance, Spec, false});
        S->Ref.push_back(std::move(Specs));
    }
    return *S;
}

// Lists and flags must both be reset: the flag lives on the spec itself, so a restored list alone
// would still hold paths marked as pruned.
void RestoreLattice(FPruneScene& S)
{
    for (size_t i = 0; i < S.Lattice.Points.size(); i++)
        S.Lattice.Points[i]->ReachSpecs = S.Whole[i];
    for (UReachSpec* Spec : S.Lattice.Specs)
        Spec->bPruned = 0;
}

// The reference pruner: per path, a Dijkstra over the shortest walked length
// to each point, bounded by the limit.
struct FRefPruner
{
    // Only a reference, so the scene must outlive the pruner. Graph is its own copy and is cut
    // down in place.
    const std::vector<FVector>& Locations;
    std::vector<std::vector<FRefSpec>> Graph;
    std::vector<INT> Best;
    using FEntry = std::pair<INT, INT>; // walked length, point
    // Ordered by std::greater, so the shortest walked length comes out first, and the lower point
    // index on a tie.
    std::priority_queue<FEntry, std::vector<FEntry>, std::greater<FEntry>> Open;

    // A detour from Start through First to Straight's end.
    bool Detour(INT Start, const FRefSpec& Straight, const FRefSpec& First)
    {
        const INT Goal = Straight.End;
        const FVector Dir = Locations[(size_t)Goal] - Locations[(size_t)Start];
        // The comparisons with it are strict: for a path of 500 the limit is 600, so a detour of
        // 250 + 340 passes and one of 250 + 350 does not.
        const FLOAT Limit = 1.2f * (FLOAT)Straight.Distance;
        std::fill(Best.begin(), Best.end(), INT_MAX);
        Open = {};
        // The search starts at the far end of First with its length already walked, which forces
        // every detour found to begin with that path.
        Best[(size_t)First.End] = First.Distance;
        Open.push({First.Distance, First.End});
        while (!Open.empty())
        {
            // Taken by value, since pop destroys the entry that top refers to.
            const auto [Walked, Q] = Open.top();
            Open.pop();
            // Entries are not updated when a shorter way is found; a second one is pushed. If a
            // point was queued at 300 and then at 250, the 300 entry is dropped here.
            if (Walked != Best[(size_t)Q])
                continue;
            const FVector& At = Locations[(size_t)Q];
            // A point's first usable path to the goal decides for it.
            const FRefSpec* ToGoal = nullptr;
            // The last leg may run at a right angle to the straight direction (>= 0), while the
            // legs in between must make headway (> 0).
            for (const FRefSpec& S : Graph[(size_t)Q])
                if (!S.bPruned && S.End == Goal && (Dir | (Locations[(size_t)Goal] - At)) >= 0.0f)
                {
                    ToGoal = &S;
                    break;
                }
            if (ToGoal)
            {
                if ((FLOAT)Walked + (FLOAT)ToGoal->Distance < Limit && *ToGoal->Spec <= *Straight.Spec)
                    return true;
                // A point whose direct path fails is not expanded further, even if a longer way
                // round through its neighbours would pass.
                continue;
            }
            for (const FRefSpec& S : Graph[(size_t)Q])
            {
                // Refusing lengths of zero or less keeps walked lengths growing, so a point's
                // first valid pop is its shortest. The limit test also keeps the sum far from
                // overflow.
                if (S.bPruned || S.Distance <= 0 || !((FLOAT)Walked + (FLOAT)S.Distance < Limit) ||
                    S.End == Start || (Dir | (Locations[(size_t)S.End] - At)) <= 0.0f || !(*S.Spec <= *Straight.Spec))
                    continue;
                const INT Next = Walked + S.Distance;
                if (Next < Best[(size_t)S.End])
                {
                    Best[(size_t)S.End] = Next;
                    Open.push({Next, S.End});
                }
            }
        }
        return false;
    }

    INT Prune()
    {
        Best.assign(Graph.size(), INT_MAX);
        INT Pruned = 0;
        for (size_t P = 0; P < Graph.size(); P++)
        {
            std::vector<FRefSpec>& Specs = Graph[P];
            for (size_t i = 0; i < Specs.size(); i++)
                for (size_t j = 0; j < Specs.size(); j++)
                    if (j != i && !Specs[j].bPruned && *Specs[j].Spec <= *Specs[i].Spec &&
                        Detour((INT)P, Specs[i], Specs[j]))
                    {
                        // Marked but not erased yet, so the indexes stay valid. The mark takes
                        // effect at once: this path cannot be the first leg of a detour for the
                        // point's remaining paths.
                        Specs[i].bPruned = true;
                        Pruned++;
                        break;
                    }
            // Erased before the next point is handled, so later searches see the reduced graph.
            // The order of the kept paths is preserved, which SamePaths relies on.
            std::erase_if(Specs, [](const FRefSpec& S) { return S.bPruned; });
        }
        return Pruned;
    }
};

INT EnginePrune(FPruneScene& S)
{
    INT Pruned = 0;
    for (ANavigationPoint* Nav : S.Lattice.Points)
        Pruned += Nav->PrunePaths();
    return Pruned;
}

// Compares spec pointers position by position, so the same paths in another order count as
// different.
bool SamePaths(const FPruneScene& S, const FRefPruner& Ref)
{
    for (size_t i = 0; i < S.Lattice.Points.size(); i++)
    {
        const TArray<UReachSpec*>& Kept = S.Lattice.Points[i]->ReachSpecs;
        if (Kept.Num() != (INT)Ref.Graph[i].size())
            return false;
        for (INT k = 0; k < Kept.Num(); k++)
            if (Kept(k) != Ref.Graph[i][(size_t)k].Spec)
                return false;
    }
    return true;
}

void BM_PrunePaths(benchmark::State& State)
{
    FPruneScene& S = Scene();
    // An earlier call of this benchmark leaves the lattice pruned, so the check needs a fresh one.
    RestoreLattice(S);
    FRefPruner Check{S.Locations, S.Ref, {}, {}};
    const INT Expected = Check.Prune();
    // The order matters: EnginePrune has to run before SamePaths reads the lists. A count of zero
    // is refused because agreement would then prove nothing.
    if (EnginePrune(S) != Expected || !SamePaths(S, Check) || Expected == 0)
        State.SkipWithError("PrunePaths and the reference disagree");
    for (auto _ : State)
    {
        State.PauseTiming();
        // Without this, every pass after the first would time a lattice that is already pruned.
        RestoreLattice(S);
        State.ResumeTiming();
        benchmark::DoNotOptimize(EnginePrune(S));
    }
    State.counters["Pruned"] = (double)Expected;
}

void BM_BoundedDijkstraPrune(benchmark::State& State)
{
    FPruneScene& S = Scene();
    FRefPruner Ref{S.Locations, S.Ref, {}, {}};
    for (auto _ : State)
    {
        State.PauseTiming();
        // Prune erases from its graph, so each pass gets a new copy, made outside the timing.
        Ref.Graph = S.Ref;
        State.ResumeTiming();
        benchmark::DoNotOptimize(Ref.Prune());
    }
}

BENCHMARK(BM_PrunePaths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoundedDijkstraPrune)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"path pruning, 16x16 lattice, vs a bounded Dijkstra per path", "BM_PrunePaths",
                           "BM_BoundedDijkstraPrune", 2.0}});
}
