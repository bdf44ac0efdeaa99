// 100 pawns walking 1,000 steps over the level's own moves (collision hash,
// a built BSP of a floor and a step), against the same level calls made
// directly with the arguments recorded from a walk; and the physics step of
// 8,000 actors in mode 0 against the same test written plainly (a virtual
// call and the step's three inputs read per actor), and against one empty
// virtual call per actor (the floor, not judged).
// Counters give the heap allocations per pawn step (none).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/RecordedLevel.h"
#include "core/XnPackage.h"
#include "engine/KvTimers.h"
#include "physics/XnPawn.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

namespace
{
// A pawn whose ledge filter lets every move through.
class AWalkerPawn : public APawn
{
    DECLARE_ENGINE_CLASS(AWalkerPawn, APawn, 0, BenchPhysics)
public:
    AWalkerPawn() {}
    FVector CheckForLedges(AActor*, FVector, FVector Delta, FVector, INT&, INT&, FLOAT) override { return Delta; }
};
} // namespace

IMPLEMENT_CLASS(AWalkerPawn)

namespace
{
constexpr INT PawnCount = 100;
constexpr INT StepCount = 1000;
constexpr FLOAT StepTime = 0.05f;
constexpr INT IdleCount = 8000;

struct FWalkScene
{
    URecordedLevel* Level;
    std::vector<APawn*> Pawns;
    std::vector<AActor*> Idle;
    std::vector<FLevelCall> Calls;
    std::vector<FVector> EngineEnd, ReferenceEnd;
};

FVector StartOf(INT i)
{
    return FVector(0, i * 60.0f, 42.15f);
}

void ResetPawns(FWalkScene& S)
{
    for (INT i = 0; i < PawnCount; i++)
    {
        APawn* P = S.Pawns[i];
        S.Level->FarMoveActor(P, StartOf(i), 0, 1, 0, 0);
        P->SetBase(S.Level->GetLevelInfo(), FVector(0, 0, 1), 0);
        P->Physics = PHYS_Walking;
        P->Velocity = FVector(0, 0, 0);
        P->Acceleration = FVector(400, 0, 0);
        P->bJustTeleported = 0;
    }
}

FWalkScene& Scene()
{
    static FWalkScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FWalkScene;
    URecordedLevel* Level = (URecordedLevel*)NewBenchLevel(URecordedLevel::StaticClass());
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->bWorldGeometry = 1;
    // A floor and, halfway, a 20-unit step.
    FBspBuilder World;
    World.Solids.push_back(FBuilderBox(FBox(FVector(-100, -100, -100), FVector(500, PawnCount * 60.0f, 0))));
    World.Solids.push_back(FBuilderBox(FBox(FVector(500.5f, -100, -100), FVector(1500, PawnCount * 60.0f, 20))));
    Level->Model = World.Build(Level);
    Level->SetActorCollision(1);
    APhysicsVolume* Volume = (APhysicsVolume*)Level->SpawnActor(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -950);
    Volume->GroundFriction = 8;
    BenchQuietBegin();
    for (INT i = 0; i < PawnCount; i++)
    {
        APawn* P = (APawn*)Level->SpawnActor(AWalkerPawn::StaticClass(), NAME_None, StartOf(i));
        P->bMovable = P->bCollideWorld = P->bIgnoreOutOfWorld = 1;
        P->SetCollisionSize(20, 40);
        P->SetCollision(1, 1, 1);
        P->PhysicsVolume = Volume;
        P->GroundSpeed = 20;
        P->AccelRate = 400;
        P->DesiredSpeed = 1;
        P->Controller = (AController*)Level->SpawnActor(AAIController::StaticClass());
        S->Pawns.push_back(P);
    }
    for (INT i = 0; i < IdleCount; i++)
        S->Idle.push_back(Level->SpawnActor(AActor::StaticClass(), NAME_None, FVector(0, -1000, 0)));
    BenchQuietEnd();
    S->Level = Level;
    // The calls of one walk, recorded.
    ResetPawns(*S);
    Level->Record = &S->Calls;
    for (INT Step = 0; Step < StepCount; Step++)
        for (APawn* P : S->Pawns)
            P->performPhysics(StepTime);
    Level->Record = nullptr;
    return *S;
}

void Walk(benchmark::State& State, UBOOL bReference)
{
    FWalkScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long Steps = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        ResetPawns(S);
        GMalloc = &Counter;
        State.ResumeTiming();
        if (!bReference)
            for (INT Step = 0; Step < StepCount; Step++)
                for (APawn* P : S.Pawns)
                    P->performPhysics(StepTime);
        else
            S.Level->Replay(S.Calls);
        Steps += (long)StepCount * PawnCount;
        State.PauseTiming();
        GMalloc = Counter.Inner;
        std::vector<FVector>& End = bReference ? S.ReferenceEnd : S.EngineEnd;
        End.clear();
        for (APawn* P : S.Pawns)
            End.push_back(P->Location);
        if (!S.EngineEnd.empty() && !S.ReferenceEnd.empty() && S.EngineEnd != S.ReferenceEnd)
            State.SkipWithError("the walk and its recorded calls end apart");
        if (S.Pawns[0]->Location.X < 500.0f)
            State.SkipWithError("the walk did not pass the step");
        State.ResumeTiming();
    }
    State.counters["HeapAllocsPerStep"] = (double)Counter.Calls / (double)(Steps ? Steps : 1);
    State.counters["ns/step"] = benchmark::Counter((double)Steps, benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert);
}

void BM_PawnsWalking(benchmark::State& State) { Walk(State, 0); }
void BM_RecordedLevelCalls(benchmark::State& State) { Walk(State, 1); }

// The idle step written plainly: the dispatch (one virtual call) and the
// step's three inputs read to find the actor idle (no mode routine, no
// turn, no touch waiting), counted as the step counts its runs.
INT PlainIdleTest(const std::vector<AActor*>& Actors)
{
    INT Idle = 0;
    for (AActor* Actor : Actors)
    {
        Actor->PostEditMove();
        const FRotator& Turn = Actor->RotationRate;
        Idle += Actor->Physics == PHYS_None && ((Turn.Pitch | Turn.Yaw | Turn.Roll) & 0xFFFF) == 0 &&
                !Actor->PendingTouch;
        stKvProfStats[KVPROF_ActorPhysics].stop();
    }
    return Idle;
}

void BM_IdleActorsStep(benchmark::State& State)
{
    // One step first: every actor stays put, every step is counted, and the
    // plain idle test finds them all idle.
    FWalkScene& S = Scene();
    const INT RunsBefore = stKvProfStats[KVPROF_ActorPhysics].StopCount;
    for (AActor* Actor : S.Idle)
        Actor->performPhysics(StepTime);
    if (stKvProfStats[KVPROF_ActorPhysics].StopCount - RunsBefore != (INT)S.Idle.size() ||
        PlainIdleTest(S.Idle) != (INT)S.Idle.size())
        State.SkipWithError("the idle actors are not all idle, or their steps were not all counted");
    for (AActor* Actor : S.Idle)
        if (Actor->Location != FVector(0, -1000, 0))
            State.SkipWithError("an idle actor moved");
    for (auto _ : State)
        for (AActor* Actor : S.Idle)
            Actor->performPhysics(StepTime);
}

void BM_OneVirtualCallEach(benchmark::State& State)
{
    FWalkScene& S = Scene();
    for (auto _ : State)
        for (AActor* Actor : S.Idle)
            Actor->PostEditMove();
}

void BM_PlainIdleTest(benchmark::State& State)
{
    FWalkScene& S = Scene();
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainIdleTest(S.Idle));
}

BENCHMARK(BM_PawnsWalking)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedLevelCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleActorsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneVirtualCallEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainIdleTest)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"100 pawns walking 1,000 steps vs their level calls made directly", "BM_PawnsWalking",
                           "BM_RecordedLevelCalls", 1.3},
                          {"8,000 actors' physics step in mode 0 vs the plain idle test", "BM_IdleActorsStep",
                           "BM_PlainIdleTest", 1.5},
                          // The floor: a call that reads nothing of the record (not judged).
                          {"8,000 actors' physics step in mode 0 vs one virtual call each", "BM_IdleActorsStep",
                           "BM_OneVirtualCallEach", 0}});
}
