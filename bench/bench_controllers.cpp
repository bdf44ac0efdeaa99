// 1,000 AI controllers in a latent MoveTo, polled through their state-code
// pump (ProcessState) for 1,000 ticks, against calling the pawns' steering
// step directly as often. Both run the same steering step toward a point
// 1,000 units away, never reached, so every poll steers. Counters give the time per poll and
// the heap allocations per poll (the polls use no heap).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "mesh/XnPrimitive.h"
#include "script/XnNative.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
constexpr INT ControllerCount = 1000;
constexpr INT TickCount = 1000;

struct FScene
{
    std::vector<AAIController*> Controllers;
};

// State code that is never reached: the wait holds the pump at its poll.
BYTE GStopCode[] = {EX_Stop, EX_Stop};

FScene& Scene()
{
    static FScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    RegisterEngineNatives();
    S = new FScene;
    ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    Level->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
    for (INT i = 0; i < ControllerCount; i++)
    {
        AAIController* AI = (AAIController*)Level->SpawnActor(AAIController::StaticClass());
        APawn* Pawn = (APawn*)Level->SpawnActor(APawn::StaticClass(), NAME_None, FVector((FLOAT)i, 0, 0));
        AI->Role = ROLE_Authority;
        AI->Pawn = Pawn;
        Pawn->Controller = AI;
        Pawn->MaxDesiredSpeed = 1.0f;
        Pawn->GroundSpeed = 400.0f;
        AI->MoveTimer = 1e9f;
        AI->Destination = FVector((FLOAT)i, 1000, 0);
        FStateFrame* Frame = AI->GetStateFrame();
        Frame->Code = GStopCode;
        Frame->LatentAction = 501;
        S->Controllers.push_back(AI);
    }
    return *S;
}

void Run(benchmark::State& State, bool bPump)
{
    FScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Polls = 0;
    for (auto _ : State)
    {
        for (INT Tick = 0; Tick < TickCount; Tick++)
            for (AAIController* AI : S.Controllers)
                if (bPump)
                    AI->ProcessState(0.03f);
                else
                    AI->Pawn->moveToward(AI->Destination, nullptr);
        Polls += (long)TickCount * (long)S.Controllers.size();
    }
    GMalloc = Counter.Inner;
    for (AAIController* AI : S.Controllers)
        if (AI->GetStateFrame()->LatentAction != 501)
            State.SkipWithError("a move ended");
    State.counters["NsPerPoll"] =
        benchmark::Counter((double)Polls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerPoll"] = (double)Counter.Calls / (double)(Polls ? Polls : 1);
}

void BM_MoveToPolls(benchmark::State& State) { Run(State, true); }
void BM_SteeringDirect(benchmark::State& State) { Run(State, false); }

BENCHMARK(BM_MoveToPolls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteeringDirect)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"1,000 AI controllers in MoveTo polled for 1,000 ticks vs the steering step alone",
                           "BM_MoveToPolls", "BM_SteeringDirect", 2.0}});
}
