// walkReachable across a builder room (a floor with a 20-unit step halfway)
// for 50 pawns, each testing the far side, against the same level calls
// (hash bracket, moves, floor probes) made directly with the arguments
// recorded from one pass. Both passes end where the walk's last step stood,
// checked before timing; the engine's pass counts its heap allocations.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/RecordedLevel.h"
#include "physics/XnPawn.h"
#include "tools/BspBuilder.h"
#include "world/XnController.h"

namespace
{
constexpr INT PawnCount = 50;
constexpr FLOAT Across = 1400.0f;

struct FReachScene
{
    URecordedLevel* Level;
    std::vector<APawn*> Pawns;
    std::vector<FLevelCall> Calls;
    std::vector<FVector> Ends; // where each pawn's last step stood
};

FVector StartOf(INT i)
{
    return FVector(0, (FLOAT)i * 60.0f, 40.0f);
}

FVector DestOf(INT i)
{
    return StartOf(i) + FVector(Across, 0, 20.0f);
}

FReachScene& Scene()
{
    static FReachScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FReachScene;
    URecordedLevel* Level = (URecordedLevel*)NewBenchLevel(URecordedLevel::StaticClass());
    Level->GetLevelInfo()->bWorldGeometry = 1;
    FBspBuilder World;
    World.Solids.push_back(FBuilderBox(FBox(FVector(-100, -100, -100), FVector(700, PawnCount * 60.0f, 0))));
    World.Solids.push_back(FBuilderBox(FBox(FVector(700.5f, -100, -100), FVector(1600, PawnCount * 60.0f, 20))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    APhysicsVolume* Volume = (APhysicsVolume*)Level->SpawnActor(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -950);
    BenchQuietBegin();
    for (INT i = 0; i < PawnCount; i++)
    {
        APawn* P = (APawn*)Level->SpawnActor(APawn::StaticClass(), NAME_None, StartOf(i));
        P->bMovable = P->bCollideWorld = P->bIgnoreOutOfWorld = 1;
        P->SetCollisionSize(20, 40);
        P->SetCollision(1, 1, 1);
        P->PhysicsVolume = Volume;
        P->Physics = PHYS_Walking;
        P->bCanWalk = P->bCanJump = 1;
        P->JumpSpeed = 420;
        P->MaxFallSpeed = 600;
        P->Region.ZoneNumber = 1;
        P->Controller = (AController*)Level->SpawnActor(AAIController::StaticClass());
        S->Pawns.push_back(P);
    }
    BenchQuietEnd();
    S->Level = Level;
    // One pass's calls, and where each walk's last step stood (the start of
    // its last floor probe).
    Level->Record = &S->Calls;
    for (INT i = 0; i < PawnCount; i++)
    {
        const size_t First = S->Calls.size();
        if (!S->Pawns[(size_t)i]->walkReachable(DestOf(i), 0, nullptr, 0))
            return *S; // the benchmark reports it
        FVector End = StartOf(i);
        for (size_t c = First; c < S->Calls.size(); c++)
            if (S->Calls[c].Kind == FLevelCall::Probe)
                End = S->Calls[c].B;
        S->Ends.push_back(End);
    }
    Level->Record = nullptr;
    return *S;
}

void BM_WalkReachable(benchmark::State& State)
{
    FReachScene& S = Scene();
    if ((INT)S.Ends.size() != PawnCount)
        State.SkipWithError("a pawn could not reach the far side");
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Tests = 0;
    for (auto _ : State)
        for (INT i = 0; i < PawnCount; i++)
        {
            benchmark::DoNotOptimize(S.Pawns[(size_t)i]->walkReachable(DestOf(i), 0, nullptr, 0));
            Tests++;
        }
    GMalloc = Counter.Inner;
    State.counters["HeapAllocsPerTest"] = (double)Counter.Calls / (double)(Tests ? Tests : 1);
}

void BM_RecordedReachCalls(benchmark::State& State)
{
    FReachScene& S = Scene();
    if ((INT)S.Ends.size() != PawnCount)
        State.SkipWithError("a pawn could not reach the far side");
    for (auto _ : State)
    {
        S.Level->Replay(S.Calls);
        // walkReachable puts the pawns back the same way.
        for (INT i = 0; i < PawnCount; i++)
            S.Pawns[(size_t)i]->Location = StartOf(i);
    }
    // The replay's last moves end where the walks' last steps stood.
    S.Level->Replay(S.Calls);
    for (INT i = 0; i < PawnCount; i++)
    {
        if (!(S.Pawns[(size_t)i]->Location == S.Ends[(size_t)i]))
            State.SkipWithError("the replay and the walk end apart");
        S.Pawns[(size_t)i]->Location = StartOf(i);
    }
}

BENCHMARK(BM_WalkReachable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordedReachCalls)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"walkReachable across a builder room vs its level calls made directly", "BM_WalkReachable",
                           "BM_RecordedReachCalls", 1.3}});
}
