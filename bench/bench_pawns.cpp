// 64 terrorists walking across a floor (a built BSP) in one level for 600
// frames of 1/50 s, each owned by its AI controller: the level's tick, whose
// AI groups tick the pawns every other frame and step them through the
// catch-up list on the frames between, against a loop making the same
// physics step on the same pawns every frame through the engine pawn's step
// (APawn::performPhysics: the walking move, velocity and turn the game pawn
// shares). Both walks end with every pawn at the same place, checked before
// the ratio counts; counters give the heap allocations per pawn frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "game/pawns/XnKvPawn.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnController.h"

namespace
{
constexpr INT PawnCount = 64;
constexpr INT FrameCount = 600;
constexpr FLOAT FrameTime = 0.02f;

struct FWalkers
{
    ULevel* Level;
    std::vector<AKvPawn*> Pawns;
    std::vector<FVector> EngineEnd, ReferenceEnd;
};

FVector StartOf(INT i)
{
    return FVector(0, i * 60.0f, 42.15f);
}

void ResetPawns(FWalkers& S)
{
    S.Level->TimeSeconds = 0.0f;
    S.Level->GetLevelInfo()->TimeSeconds = 0.0f;
    S.Level->TickNextPawns.Count = 0;
    for (INT i = 0; i < PawnCount; i++)
    {
        AKvPawn* P = S.Pawns[i];
        S.Level->FarMoveActor(P, StartOf(i), 0, 1, 0, 0);
        P->SetBase(S.Level->GetLevelInfo(), FVector(0, 0, 1), 0);
        P->Physics = PHYS_Walking;
        P->Velocity = FVector(0, 0, 0);
        P->Acceleration = FVector(400, 0, 0);
        P->AvgPhysicsTime = 0.0f;
        P->m_fNextMovementNoiseTime = 0.0f;
        P->bJustTeleported = 0;
    }
}

FWalkers& Scene()
{
    static FWalkers* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FWalkers;
    ULevel* Level = NewBenchLevel();
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->bWorldGeometry = 1;
    Info->TimeDilation = 1.0f;
    FBspBuilder World;
    World.Solids.push_back(FBuilderBox(FBox(FVector(-100, -100, -100), FVector(20000, PawnCount * 60.0f, 0))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    APhysicsVolume* Volume = (APhysicsVolume*)Level->SpawnActor(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -950);
    Volume->GroundFriction = 8;
    BenchQuietBegin();
    for (INT i = 0; i < PawnCount; i++)
    {
        AController* Controller = (AController*)Level->SpawnActor(AKvAIController::StaticClass());
        AKvPawn* P = (AKvPawn*)Level->SpawnActor(AKvTerrorist::StaticClass(), NAME_None, StartOf(i), FRotator(0, 0, 0),
                                                 nullptr, 0, 0, Controller);
        P->bMovable = P->bCollideWorld = P->bIgnoreOutOfWorld = 1;
        P->SetCollisionSize(20, 40);
        P->PhysicsVolume = Volume;
        P->GroundSpeed = 300;
        P->AccelRate = 400;
        P->DesiredSpeed = 1;
        P->WalkSpeedFactor = 1;
        P->bPawnTickEnabled = 1;
        P->Role = ROLE_Authority;
        P->Controller = Controller;
        Controller->Pawn = P;
        S->Pawns.push_back(P);
    }
    BenchQuietEnd();
    // Filed in their groups as a loaded level files them: each pawn in its
    // controller's AI group.
    Level->RefileTickGroups();
    S->Level = Level;
    return *S;
}

void Walk(benchmark::State& State, UBOOL bReference)
{
    FWalkers& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long PawnFrames = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetPawns(S);
        GMalloc = &Counter;
        State.ResumeTiming();
        if (!bReference)
            for (INT Frame = 0; Frame < FrameCount; Frame++)
                S.Level->Tick(LEVELTICK_All, FrameTime);
        else
            for (INT Frame = 0; Frame < FrameCount; Frame++)
                for (AKvPawn* P : S.Pawns)
                    P->APawn::performPhysics(FrameTime);
        PawnFrames += (long)FrameCount * PawnCount;
        State.PauseTiming();
        GMalloc = Counter.Inner;
        std::vector<FVector>& End = bReference ? S.ReferenceEnd : S.EngineEnd;
        End.clear();
        for (AKvPawn* P : S.Pawns)
            End.push_back(P->Location);
        if (!S.EngineEnd.empty() && !S.ReferenceEnd.empty() && S.EngineEnd != S.ReferenceEnd)
            State.SkipWithError("the ticked walk and the stepped one end apart");
        if (S.Pawns[0]->Location.X < 1000.0f)
            State.SkipWithError("the pawns did not walk");
        State.ResumeTiming();
    }
    State.counters["HeapAllocsPerPawnFrame"] = (double)Counter.Calls / (double)(PawnFrames ? PawnFrames : 1);
    State.counters["ns/pawn frame"] =
        benchmark::Counter((double)PawnFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PawnsTicked(benchmark::State& State) { Walk(State, 0); }
void BM_PawnsStepped(benchmark::State& State) { Walk(State, 1); }

BENCHMARK(BM_PawnsTicked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PawnsStepped)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"64 AI pawns walking 600 frames: level tick vs their physics steps", "BM_PawnsTicked",
                           "BM_PawnsStepped", 1.3}});
}
