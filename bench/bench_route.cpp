// Route finding on lattices of navigation points (8 neighbours, random
// extra costs): findPathToward from one corner to the other, its pawn
// standing at its anchor, against a std::priority_queue Dijkstra over the
// same points and paths: it clears the points' weights along the chain as
// the search does, keeps its distances in them, and tests each path for the
// pawn (size, fall speed, reach flags) as it meets it, stopping at the goal.
// Both answer the goal's distance, checked equal (also against a Dijkstra
// over a prepared edge list). Counters give the searches the 501-step
// insertion bound ended and the heap allocations per search.
#include <benchmark/benchmark.h>

#include <climits>
#include <queue>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "tools/NavLattice.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
struct FRouteScene
{
    FNavLattice Lattice;
    APawn* Pawn;
    AAIController* Controller;
    // The reference's graph: per point, its usable edges (end, cost).
    std::vector<std::vector<std::pair<INT, INT>>> Edges;
};

ULevel* RouteLevel()
{
    static ULevel* Level = nullptr;
    if (Level)
        return Level;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    return Level;
}

FRouteScene& Scene(INT Size)
{
    static std::unordered_map<INT, FRouteScene*> Scenes;
    if (FRouteScene* S = Scenes[Size])
        return *S;
    ULevel* Level = RouteLevel();
    ALevelInfo* Info = Level->GetLevelInfo();
    FRouteScene* S = new FRouteScene;
    char PackageName[32];
    appSnprintf(PackageName, sizeof(PackageName), "RouteLattice%d", Size);
    S->Lattice = BuildNavLattice(Size, Info, UObject::CreatePackage(nullptr, PackageName), 7, 300);
    S->Pawn = (APawn*)UObject::StaticConstructObject(APawn::StaticClass(), Level->GetOuter());
    S->Controller = (AAIController*)UObject::StaticConstructObject(AAIController::StaticClass(), Level->GetOuter());
    S->Pawn->Controller = S->Controller;
    S->Controller->Pawn = S->Pawn;
    S->Pawn->XLevel = Level;
    S->Pawn->Level = Info;
    S->Pawn->bMovable = 1;
    S->Pawn->bCanWalk = 1;
    S->Pawn->SetCollisionSize(20, 40);
    S->Pawn->MaxFallSpeed = 600;
    S->Pawn->WalkSpeedFactor = 0.5f;
    S->Pawn->Location = S->Lattice.At(0, 0)->Location;
    S->Pawn->Anchor = S->Lattice.At(0, 0);
    // The usability test is the search's, applied once: every lattice path
    // passes it.
    std::unordered_map<const ANavigationPoint*, INT> IndexOf;
    for (size_t i = 0; i < S->Lattice.Points.size(); i++)
        IndexOf[S->Lattice.Points[i]] = (INT)i;
    const DWORD Moves = (DWORD)S->Pawn->calcMoveFlags();
    S->Edges.resize(S->Lattice.Points.size());
    for (size_t i = 0; i < S->Lattice.Points.size(); i++)
        for (const UReachSpec* Spec : S->Lattice.Points[i]->ReachSpecs)
            if (Spec->CollisionRadius >= 20 && Spec->CollisionHeight >= 40 && !(Spec->ReachFlags & 0x3FF & ~Moves) &&
                Spec->MaxLandingVelocity <= 600)
                S->Edges[i].push_back({IndexOf[Spec->End], Spec->Distance + Spec->End->BaseCost});
    Scenes[Size] = S;
    return *S;
}

// Over the prepared edge list: the check of the answers only.
INT Dijkstra(const FRouteScene& S, INT Start, INT Goal, std::vector<INT>& Dist)
{
    Dist.assign(S.Edges.size(), INT_MAX);
    using FEntry = std::pair<INT, INT>;
    std::priority_queue<FEntry, std::vector<FEntry>, std::greater<FEntry>> Open;
    Dist[(size_t)Start] = 0;
    Open.push({0, Start});
    while (!Open.empty())
    {
        const auto [D, Index] = Open.top();
        Open.pop();
        if (Index == Goal)
            return D;
        if (D != Dist[(size_t)Index])
            continue;
        for (const auto& [To, Cost] : S.Edges[(size_t)Index])
            if (D + Cost < Dist[(size_t)To])
            {
                Dist[(size_t)To] = D + Cost;
                Open.push({D + Cost, To});
            }
    }
    return INT_MAX;
}

// The level's chain is the scene's lattice (each lattice made hangs itself
// from the one level info).
FRouteScene& UseScene(INT Size)
{
    FRouteScene& S = Scene(Size);
    S.Pawn->Level->NavigationPointList = S.Lattice.Points[0];
    return S;
}

void BM_FindPathToward(benchmark::State& State)
{
    const INT Size = (INT)State.range(0);
    FRouteScene& S = UseScene(Size);
    ANavigationPoint* Goal = S.Lattice.At(Size - 1, Size - 1);
    std::vector<INT> Dist;
    const INT Expected = Dijkstra(S, 0, Size * Size - 1, Dist);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Searches = 0, Bounded = 0;
    for (auto _ : State)
    {
        if (S.Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 1, 0.0f) == 0.0f)
            Bounded++;
        else if (Goal->SearchWeight != Expected)
            State.SkipWithError("the search and Dijkstra disagree");
        Searches++;
    }
    GMalloc = Counter.Inner;
    State.counters["Bounded"] = (double)Bounded;
    State.counters["HeapAllocsPerSearch"] = (double)Counter.Calls / (double)(Searches ? Searches : 1);
}

using FOpenEntry = std::pair<INT, ANavigationPoint*>;
using FOpenQueue = std::priority_queue<FOpenEntry, std::vector<FOpenEntry>, std::greater<FOpenEntry>>;

// Over the points themselves, as a search of the level would run.
INT ObjectDijkstra(const FRouteScene& S, ANavigationPoint* Start, ANavigationPoint* Goal, FOpenQueue& Open)
{
    for (ANavigationPoint* N = S.Pawn->Level->NavigationPointList; N; N = N->NextNavigationPoint)
        N->SearchWeight = INT_MAX;
    const APawn* Pawn = S.Pawn;
    const INT Radius = appTrunc(Pawn->CollisionRadius), Height = appTrunc(Pawn->CollisionHeight);
    const INT MaxFall = appTrunc(Pawn->MaxFallSpeed);
    const DWORD Moves = (DWORD)S.Pawn->calcMoveFlags();
    Open = FOpenQueue();
    Start->SearchWeight = 0;
    Open.push({0, Start});
    while (!Open.empty())
    {
        const auto [D, Point] = Open.top();
        Open.pop();
        if (Point == Goal)
            return D;
        if (D != Point->SearchWeight)
            continue;
        for (const UReachSpec* Spec : Point->ReachSpecs)
        {
            if (Spec->CollisionRadius < Radius || Spec->CollisionHeight < Height || (Spec->ReachFlags & 0x3FF & ~Moves) ||
                Spec->MaxLandingVelocity > MaxFall)
                continue;
            ANavigationPoint* End = Spec->End;
            const INT Weight = D + Spec->Distance + End->TraversalCost;
            if (Weight < End->SearchWeight)
            {
                End->SearchWeight = Weight;
                Open.push({Weight, End});
            }
        }
    }
    return INT_MAX;
}

void BM_PriorityQueueDijkstra(benchmark::State& State)
{
    const INT Size = (INT)State.range(0);
    FRouteScene& S = UseScene(Size);
    ANavigationPoint* Start = S.Lattice.At(0, 0);
    ANavigationPoint* Goal = S.Lattice.At(Size - 1, Size - 1);
    std::vector<INT> Dist;
    FOpenQueue Open;
    if (ObjectDijkstra(S, Start, Goal, Open) != Dijkstra(S, 0, Size * Size - 1, Dist))
        State.SkipWithError("the two Dijkstras disagree");
    INT Answer = 0;
    for (auto _ : State)
    {
        Answer = ObjectDijkstra(S, Start, Goal, Open);
        benchmark::DoNotOptimize(Answer);
    }
    // The search's state as a search leaves it.
    for (ANavigationPoint* N : S.Lattice.Points)
        N->ClearSearchState();
}

BENCHMARK(BM_FindPathToward)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriorityQueueDijkstra)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"route search, 32x32 lattice, vs a priority-queue Dijkstra", "BM_FindPathToward/32",
                           "BM_PriorityQueueDijkstra/32", 2.0},
                          {"route search, 64x64 lattice, vs a priority-queue Dijkstra", "BM_FindPathToward/64",
                           "BM_PriorityQueueDijkstra/64"}});
}
