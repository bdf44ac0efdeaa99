// Sight and hearing among 200 AI controllers and 20 players:
// - a noise its maker repeats every frame (same place, no louder), which the
//   filter stops at once, against the same noise spread to every controller
//   each time (the maker's last noise forgotten first); the ratio is the
//   cost of a filtered noise over a spread one, with the heap allocations of
//   the filtered ones;
// - ShowSelf of the 20 players' pawns while none of the 220 controllers is
//   due to look, against a plain loop over the same list making the same
//   tests; both count the same (zero) sightings, checked.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "script/XnStack.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

namespace
{
enum { AIS = 200, PLAYERS = 20 };

struct FSenseScene
{
    ALevelInfo* Info;
    std::vector<AController*> Players;
    APawn* Maker;
};

template <class T>
T* Make(ULevel* Level, ALevelInfo* Info)
{
    T* Actor = (T*)UObject::StaticConstructObject(T::StaticClass(), Level->GetOuter());
    Actor->XLevel = Level;
    Actor->Level = Info;
    return Actor;
}

FSenseScene& Scene()
{
    static FSenseScene* S = nullptr;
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
    S = new FSenseScene;
    S->Info = Info;
    for (INT i = 0; i < AIS + PLAYERS; i++)
    {
        const bool bPlayer = i % (AIS / PLAYERS + 1) == 0; // spread through the list
        AController* C = bPlayer ? (AController*)Make<APlayerController>(Level, Info)
                                 : (AController*)Make<AAIController>(Level, Info);
        APawn* Pawn = Make<APawn>(Level, Info);
        Pawn->Location = FVector(100.0f * (FLOAT)(i % 20), 100.0f * (FLOAT)(i / 20), 0);
        Pawn->Controller = C;
        Pawn->Instigator = Pawn;
        C->Pawn = Pawn;
        C->bIsPlayer = bPlayer;
        C->bHearNoises = 1;
        C->SightCounter = 0.1f; // not due
        C->nextController = Info->ControllerList;
        Info->ControllerList = C;
        if (bPlayer)
            S->Players.push_back(C);
    }
    S->Maker = Info->ControllerList->Pawn;
    return *S;
}

void BM_FilteredNoise(benchmark::State& State)
{
    FSenseScene& S = Scene();
    S.Maker->NoiseTime = -1000.0f;
    S.Maker->CheckNoiseHearing(1000.0f, 1, 0); // recorded; its repeats are filtered
    const FLOAT Recorded = S.Maker->NoiseTime;
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Noises = 0;
    for (auto _ : State)
    {
        S.Maker->CheckNoiseHearing(1000.0f, 1, 0);
        Noises++;
    }
    GMalloc = Counter.Inner;
    if (S.Maker->NoiseTime != Recorded)
        State.SkipWithError("a repeated noise was spread");
    State.counters["HeapAllocsPerNoise"] = (double)Counter.Calls / (double)(Noises ? Noises : 1);
}

void BM_SpreadNoise(benchmark::State& State)
{
    FSenseScene& S = Scene();
    for (auto _ : State)
    {
        S.Maker->NoiseTime = -1000.0f;
        S.Maker->CheckNoiseHearing(1000.0f, 1, 0);
    }
    if (S.Maker->NoiseTime == -1000.0f)
        State.SkipWithError("the noise was not spread");
}

void BM_ShowSelf(benchmark::State& State)
{
    FSenseScene& S = Scene();
    for (auto _ : State)
        for (AController* Player : S.Players)
            Player->ShowSelf();
}

// The same walk and tests as ShowSelf, with nothing to send.
long PlainShowSelf(const FSenseScene& S)
{
    const FName SeePlayer(NAME_SeePlayer);
    long Seen = 0;
    for (const AController* Player : S.Players)
    {
        if (!Player->Pawn || !Player->XLevel || !Player->Level)
            continue;
        for (AController* C = S.Info->ControllerList; C; C = C->nextController)
            if (C != Player && (Player->bIsPlayer || C->bIsPlayer) && C->SightCounter < 0.0f &&
                IsProbed(C, SeePlayer) && C->Pawn && C->Pawn->KvSeePawn(Player->Pawn, 1))
                Seen++;
    }
    return Seen;
}

void BM_PlainSightLoop(benchmark::State& State)
{
    FSenseScene& S = Scene();
    if (PlainShowSelf(S) != 0)
        State.SkipWithError("a controller was due");
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainShowSelf(S));
}

BENCHMARK(BM_FilteredNoise);
BENCHMARK(BM_SpreadNoise);
BENCHMARK(BM_ShowSelf);
BENCHMARK(BM_PlainSightLoop);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"a filtered noise vs the same noise spread to 220 controllers", "BM_FilteredNoise",
                           "BM_SpreadNoise", 0.05},
                          {"ShowSelf of 20 players to 220 controllers none due, vs a plain loop", "BM_ShowSelf",
                           "BM_PlainSightLoop", 1.5}});
}
