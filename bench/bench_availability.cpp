// The game-type availability pass over a freshly loaded level: 5,000 actors,
// 500 of them left out of the game type and spread through the list, each
// withdrawn (hidden, without collision, out of the list) one removal at a
// time; against one pass that filters the same actors into a new list. Both
// file the tick groups again afterwards. A load-time baseline, no target.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr INT ActorCount = 5000;
constexpr INT UnavailableEvery = 10;
constexpr BYTE GameType = 1;

class ABenchPlaced : public AActor
{
    DECLARE_ENGINE_CLASS(ABenchPlaced, AActor, 0, BenchAvailability)
public:
    ABenchPlaced() {}
};
} // namespace

IMPLEMENT_CLASS(ABenchPlaced)

namespace
{
struct FPlacedLevel
{
    ULevel* Level;
    std::vector<AActor*> Loaded;

    FPlacedLevel()
    {
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
        ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
        Info->Level = Info;
        Info->XLevel = Level;
        Loaded.push_back(Info);
        for (INT i = 1; i < ActorCount; i++)
        {
            AActor* Actor = (AActor*)UObject::StaticConstructObject(ABenchPlaced::StaticClass());
            Actor->XLevel = Level;
            Actor->Level = Info;
            Actor->GameTypeExclusion[0] = i % UnavailableEvery == 0;
            Loaded.push_back(Actor);
        }
    }
    // The list as loaded: the first tenth static, every actor visible and
    // colliding.
    void Reset()
    {
        Level->Actors.Empty();
        for (AActor* Actor : Loaded)
        {
            Level->Actors.AddItem(Actor);
            Actor->bHidden = Actor->bHiddenUnavailable = 0;
            Actor->bCollideActors = Actor->bBlockActors = Actor->bBlockPlayers = 1;
        }
        Level->iFirstDynamicActor = ActorCount / 10;
    }
};

FPlacedLevel& Placed()
{
    static FPlacedLevel Level;
    return Level;
}

std::vector<AActor*> ListOf(ULevel* Level)
{
    return std::vector<AActor*>(Level->Actors.begin(), Level->Actors.end());
}

// The same withdrawal as one filtering pass.
void FilterOnce(ULevel* Level, BYTE Type)
{
    TArray<AActor*> Kept;
    Kept.Empty(Level->Actors.Num());
    INT RemovedStatic = 0;
    for (INT i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (i > 0 && Actor && !Actor->IsAvailableInGameType(Type))
        {
            Actor->bHidden = Actor->bHiddenUnavailable = 1;
            Actor->SetCollision(0, 0, 0);
            RemovedStatic += i < Level->iFirstDynamicActor ? 1 : 0;
            continue;
        }
        Kept.AddItem(Actor);
    }
    Level->Actors.Empty();
    for (AActor* Actor : Kept)
        Level->Actors.AddItem(Actor);
    Level->iFirstDynamicActor -= RemovedStatic;
    Level->RefileTickGroups();
}

// Both passes leave the same list (checked once, before timing).
bool SameResults()
{
    static const bool Same = [] {
        FPlacedLevel& P = Placed();
        P.Reset();
        AGameInfo::ProcessKvAvailabilty(P.Level, GameType);
        const std::vector<AActor*> Pass = ListOf(P.Level);
        const INT PassFirst = P.Level->iFirstDynamicActor;
        P.Reset();
        FilterOnce(P.Level, GameType);
        return Pass == ListOf(P.Level) && PassFirst == P.Level->iFirstDynamicActor &&
               (INT)Pass.size() == ActorCount - (ActorCount - 1) / UnavailableEvery;
    }();
    return Same;
}

void BM_AvailabilityPass(benchmark::State& State)
{
    if (!SameResults())
        State.SkipWithError("the passes left different lists");
    FPlacedLevel& P = Placed();
    for (auto _ : State)
    {
        State.PauseTiming();
        P.Reset();
        State.ResumeTiming();
        AGameInfo::ProcessKvAvailabilty(P.Level, GameType);
    }
}

void BM_FilterPass(benchmark::State& State)
{
    if (!SameResults())
        State.SkipWithError("the passes left different lists");
    FPlacedLevel& P = Placed();
    for (auto _ : State)
    {
        State.PauseTiming();
        P.Reset();
        State.ResumeTiming();
        FilterOnce(P.Level, GameType);
    }
}

BENCHMARK(BM_AvailabilityPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterPass)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"availability pass, 5,000 actors, 500 left out, vs one filtering pass",
                           "BM_AvailabilityPass", "BM_FilterPass"}});
}
