// A pawn with an enabled collision box walking 1,000 steps of 10 units past
// 200 touchable actors: MoveActor against its own sweeps and hash updates
// called directly (the pawn's and the box's line checks, the hash removal
// and filing, the location update); and the same walk batched
// (MoveActorStart, 4 x MoveActorPS2, MoveAttachedEnd) against 4 MoveActor
// calls. Counters give the heap allocations per step (none).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "mesh/XnPrimitive.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
// One pass is 1,000 steps of 10 units, 10,000 in all, which takes the pawn beyond the last actor
// at x = 199 * 50 = 9,950. Keep the count a multiple of four, or the batched mode would walk
// further than the other two.
constexpr INT StepCount = 1000;
constexpr FLOAT StepSize = 10.0f;

struct FScene
{
    ULevel* Level;
    APawn* Pawn;
    AKvColBox* Box;
};

// Builds the level on the first call and hands back the same one afterwards, so the three
// benchmarks walk the same pawn, box and actors.
FScene& Scene()
{
    static FScene* S = nullptr;
    if (S)
        return *S;
    S = new FScene;
    ULevel* Level = NewBenchLevel();
    Level->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
    Level->SetActorCollision(1);
    // 200 touchable actors beside the walk, 50 units apart.
    for (INT i = 0; i < 200; i++)
    {
        // Even actors stand at y = -40 and odd ones at y = 40. With a radius of 20 they reach in
        // to 20 units from the walk's line, while the pawn reaches out 15, so it passes between
        // them without contact.
        AActor* Actor = Level->SpawnActor(AActor::StaticClass(), NAME_None,
                                          FVector(i * 50.0f, (i & 1) ? 40.0f : -40.0f, 0));
        Actor->SetCollisionSize(20, 20);
        Actor->SetCollision(1, 0, 0);
    }
    APawn* Pawn = (APawn*)Level->SpawnActor(APawn::StaticClass());
    Pawn->bMovable = Pawn->bCollideWorld = 1;
    Pawn->SetCollisionSize(15, 40);
    Pawn->SetCollision(1, 1, 1);
    AKvColBox* Box = (AKvColBox*)Level->SpawnActor(AKvColBox::StaticClass(), NAME_None, FVector(-30, 0, 20));
    Box->bMovable = 1;
    Box->SetCollisionSize(10, 10);
    // Pawn and box are linked both ways, through Owner and ColBox, and the box is then based on
    // the pawn with the same offset it was spawned at.
    Box->Owner = Pawn;
    Pawn->ColBox = Box;
    Box->SetBase(Pawn);
    Box->RelativeLocation = FVector(-30, 0, 20);
    Box->m_bColBoxEnabled = 1;
    Box->SetCollision(1, 1, 1);
    S->Level = Level;
    S->Pawn = Pawn;
    S->Box = Box;
    return *S;
}

// Puts the pawn back at the origin for the next pass. Walk calls it with the timer paused and
// before the counting allocator goes in, so neither figure includes the jump.
void Reset(FScene& S)
{
    FCheckResult Hit(1.0f);
    S.Level->FarMoveActor(S.Pawn, FVector(0, 0, 0), 0, 1, 0, 0);
}

// Mode 0 calls MoveActor, mode 1 makes the line checks and hash updates by hand, and mode 2
// batches four steps between a start and an end call.
void Walk(benchmark::State& State, INT Mode)
{
    FScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long Steps = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Reset(S);
        // The counter is a local that wraps the real allocator, so GMalloc must point back at
        // Counter.Inner before this function returns.
        GMalloc = &Counter;
        State.ResumeTiming();
        const FVector Step(StepSize, 0, 0);
        FCheckResult Hit(1.0f);
        for (INT i = 0; i < StepCount; i += (Mode == 2 ? 4 : 1))
        {
            if (Mode == 0)
                S.Level->MoveActor(S.Pawn, Step, S.Pawn->Rotation, Hit);
            else if (Mode == 1)
            {
                // The sweeps and hash updates of one step, called directly.
                FMemStackMark Mark(GMem);
                // Both sweeps look 2 units past the step, so a 10-unit step is checked over 12.
                const FVector End = S.Pawn->Location + Step + FVector(2, 0, 0);
                S.Level->MultiLineCheck(GMem, End, S.Pawn->Location, FVector(15, 15, 40), S.Level->GetLevelInfo(),
                                        0xDF, S.Pawn);
                S.Level->MultiLineCheck(GMem, S.Box->Location + Step + FVector(2, 0, 0), S.Box->Location,
                                        FVector(10, 10, 10), S.Level->GetLevelInfo(), 0x2000DF, S.Box);
                // The actor leaves the hash while Location still holds the place it was filed at,
                // and is filed again once Location has changed.
                S.Level->Hash->RemoveActor(S.Pawn);
                S.Pawn->Location += Step;
                S.Level->Hash->AddActor(S.Pawn);
                S.Level->Hash->RemoveActor(S.Box);
                S.Box->Location += Step;
                S.Level->Hash->AddActor(S.Box);
                // Releases the hit lists of both sweeps, so GMem does not grow over the 1,000
                // steps.
                Mark.Pop();
            }
            else if (Mode == 2)
            {
                // The start and end calls are paid once per 40 units here, not once per 10.
                S.Level->MoveActorStart(S.Pawn);
                for (INT k = 0; k < 4; k++)
                    S.Level->MoveActorPS2(S.Pawn, Step, Hit);
                S.Level->MoveAttachedEnd(S.Pawn);
            }
        }
        Steps += StepCount;
        State.PauseTiming();
        GMalloc = Counter.Inner;
        // A full walk ends at x = 10,000; the one unit of slack allows for float rounding over
        // 1,000 additions.
        if (S.Pawn->Location.X < StepCount * StepSize - 1.0f)
            State.SkipWithError("the walk was blocked");
        State.ResumeTiming();
    }
    State.counters["HeapAllocsPerStep"] = (double)Counter.Calls / (double)(Steps ? Steps : 1);
}

void BM_MoveActorWalk(benchmark::State& State) { Walk(State, 0); }
void BM_SweepsAndHashWalk(benchmark::State& State) { Walk(State, 1); }
void BM_BatchedWalk(benchmark::State& State) { Walk(State, 2); }

BENCHMARK(BM_MoveActorWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepsAndHashWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchedWalk)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Rows refer to the benchmarks by their registered names, so a renamed function has to be
    // renamed here too.
    return RunBenchmarks(argc, argv,
                         {{"pawn with box walking past 200 actors: MoveActor vs its sweeps and hash updates",
                           "BM_MoveActorWalk", "BM_SweepsAndHashWalk", 2.0},
                          {"the same walk batched (start, 4 x PS2, end) vs 4 MoveActor calls", "BM_BatchedWalk",
                           "BM_MoveActorWalk", 0.8}});
}
