// The walking step's ledge check of 64 pawns on flat ground (a built BSP
// floor), 600 frames: the game pawn's CheckForLedges against a plain loop
// making the same two traces per pawn through SingleLineCheck (the probe
// ahead, then the look down) and taking the step when the floor is near.
// Both give every pawn's step of every frame; the sums of their lengths
// are checked equal before the ratio counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "game/pawns/XnKvPawn.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnController.h"

namespace
{
constexpr INT PawnCount = 64;
constexpr INT FrameCount = 600;
constexpr FLOAT FrameTime = 0.02f;

struct FLedgeScene
{
    ULevel* Level;
    std::vector<AKvPawn*> Pawns;
    // Each pawn's walking direction and step.
    std::vector<FVector> Directions;
};

FLedgeScene& Scene()
{
    static FLedgeScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FLedgeScene;
    ULevel* Level = NewBenchLevel();
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->bWorldGeometry = 1;
    FBspBuilder World;
    World.Solids.push_back(FBuilderBox(FBox(FVector(-5000, -5000, -100), FVector(5000, 5000, 0))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    BenchQuietBegin();
    for (INT i = 0; i < PawnCount; i++)
    {
        AController* Controller = (AController*)Level->SpawnActor(AKvAIController::StaticClass());
        const FVector Start((i % 8) * 300.0f - 1200.0f, (i / 8) * 300.0f - 1200.0f, 42.15f);
        AKvPawn* P = (AKvPawn*)Level->SpawnActor(AKvTerrorist::StaticClass(), NAME_None, Start, FRotator(0, 0, 0),
                                                 nullptr, 0, 0, Controller);
        P->SetCollisionSize(20, 40);
        P->GroundSpeed = 300;
        P->DesiredSpeed = 1;
        P->Controller = Controller;
        Controller->Pawn = P;
        S->Pawns.push_back(P);
        S->Directions.push_back(FRotator(0, i * 1024, 0).Vector());
    }
    BenchQuietEnd();
    S->Level = Level;
    return *S;
}

// The reference: the probe ahead, then the look down to H + 4 + max(r + d,
// 33); near, walkable ground takes the step (as the pawn's first two tests
// do on flat ground).
FVector PlainLedgeCheck(ULevel* Level, AActor* Mover, const FVector& AccelDir, const FVector& Delta)
{
    const FLOAT R = Mover->CollisionRadius, H = Mover->CollisionHeight, D = Delta.Size();
    const FVector Ahead = Mover->Location + Delta + AccelDir * R;
    FCheckResult Hit(1.0f);
    if (!Level->SingleLineCheck(Hit, Mover, Ahead, Mover->Location, 0x2de, FVector(0, 0, 0)))
        return Delta;
    const FLOAT Look = H + 4.0f + std::max(R + D, 33.0f);
    Hit = FCheckResult(1.0f);
    if (!Level->SingleLineCheck(Hit, Mover, Ahead - FVector(0, 0, Look), Ahead, 0xde, FVector(0, 0, 0)) &&
        Hit.Normal.Z >= 0.7f && Hit.Time * Look <= H + 37.0f)
        return Delta;
    return FVector(0, 0, 0);
}

void Check(benchmark::State& State, UBOOL bReference)
{
    FLedgeScene& S = Scene();
    static double EngineSum = 0.0, ReferenceSum = 0.0;
    double Sum = 0.0;
    for (auto _ : State)
    {
        Sum = 0.0;
        for (INT Frame = 0; Frame < FrameCount; Frame++)
            for (INT i = 0; i < PawnCount; i++)
            {
                AKvPawn* P = S.Pawns[i];
                const FVector Delta = S.Directions[i] * (P->GroundSpeed * FrameTime);
                INT bCheckedFall = 0, bMustJump = 0;
                const FVector Step = bReference ? PlainLedgeCheck(S.Level, P, S.Directions[i], Delta)
                                                : P->CheckForLedges(P, S.Directions[i], Delta, FVector(0, 0, -1),
                                                                    bCheckedFall, bMustJump, FrameTime);
                Sum += Step.Size();
            }
        benchmark::DoNotOptimize(Sum);
    }
    (bReference ? ReferenceSum : EngineSum) = Sum;
    if (EngineSum != 0.0 && ReferenceSum != 0.0 && EngineSum != ReferenceSum)
        State.SkipWithError("the ledge checks disagree");
    if (Sum == 0.0)
        State.SkipWithError("no pawn took a step");
    State.counters["ns/check"] = benchmark::Counter((double)State.iterations() * FrameCount * PawnCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LedgesPawn(benchmark::State& State) { Check(State, 0); }
void BM_LedgesPlain(benchmark::State& State) { Check(State, 1); }

BENCHMARK(BM_LedgesPawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgesPlain)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"64 walking pawns' ledge checks on flat ground, 600 frames: CheckForLedges vs two "
                           "traces each",
                           "BM_LedgesPawn", "BM_LedgesPlain", 1.3}});
}
