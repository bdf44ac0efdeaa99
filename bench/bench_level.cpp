// Actor churn in a level: 2,000 live actors, 50 spawns and 50 destroys a
// frame and the end-of-frame clean-up, for 1,000 frames; against the same
// bookkeeping written plainly: the object system's construction and deletion
// of the same actors, an actor list of their own (a destroyed actor's slot is
// cleared and every actor it owned loses its owner; the list is compacted and
// the destroyed freed at the frame's end). Counters give the time per spawn
// and per destroy and the largest actor list seen.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <deque>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr INT LiveCount = 2000;
constexpr INT PerFrame = 50;
constexpr INT FrameCount = 1000;

class ABenchActor : public AActor
{
    DECLARE_ENGINE_CLASS(ABenchActor, AActor, 0, BenchLevel)
public:
    ABenchActor() {}
};
} // namespace

IMPLEMENT_CLASS(ABenchActor)

namespace
{
void StartOnce()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
}

// Spawned actors take names from a ring larger than the live and the
// destroyed-but-unfreed actors together, so a name comes back only after its
// last holder is freed and the name table stays bounded.
FName NextName()
{
    constexpr INT RingSize = 4096;
    static std::vector<FName> Ring;
    static INT Next = 0;
    if (Ring.empty())
        for (INT i = 0; i < RingSize; i++)
        {
            char Text[32];
            snprintf(Text, sizeof(Text), "BenchActor_%d", i);
            Ring.push_back(FName(Text));
        }
    const FName Name = Ring[Next];
    Next = (Next + 1) % RingSize;
    return Name;
}

// Processor time of the process, as the ratio is taken.
double Seconds()
{
    return (double)std::clock() / CLOCKS_PER_SEC;
}

void BM_LevelChurn(benchmark::State& State)
{
    StartOnce();
    double SpawnTime = 0, DestroyTime = 0;
    INT MaxActors = 0;
    long long Spawns = 0, Destroys = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        ULevel* Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
        ALevelInfo* Info = (ALevelInfo*)UObject::StaticConstructObject(ALevelInfo::StaticClass());
        Info->Level = Info;
        Info->XLevel = Level;
        Level->Actors.AddItem(Info);
        Level->iFirstDynamicActor = 1;
        std::deque<AActor*> Live;
        for (INT i = 0; i < LiveCount; i++)
            Live.push_back(Level->SpawnActor(ABenchActor::StaticClass(), NextName()));
        State.ResumeTiming();

        for (INT Frame = 0; Frame < FrameCount; Frame++)
        {
            const double T0 = Seconds();
            for (INT i = 0; i < PerFrame; i++)
                Live.push_back(Level->SpawnActor(ABenchActor::StaticClass(), NextName()));
            const double T1 = Seconds();
            for (INT i = 0; i < PerFrame; i++)
            {
                Level->DestroyActor(Live.front());
                Live.pop_front();
            }
            Level->CleanupDestroyed(0);
            const double T2 = Seconds();
            SpawnTime += T1 - T0;
            DestroyTime += T2 - T1;
            Spawns += PerFrame;
            Destroys += PerFrame;
            if (Level->Actors.Num() > MaxActors)
                MaxActors = Level->Actors.Num();
        }

        State.PauseTiming();
        Level->CleanupDestroyed(1);
        for (AActor* Actor : Level->Actors)
            if (Actor && Actor != Info)
                delete Actor;
        delete Info;
        delete Level;
        State.ResumeTiming();
    }
    State.counters["SpawnNs"] = SpawnTime * 1e9 / (double)Spawns;
    State.counters["DestroyNs"] = DestroyTime * 1e9 / (double)Destroys;
    State.counters["MaxActors"] = MaxActors;
}

void BM_ListChurn(benchmark::State& State)
{
    StartOnce();
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    std::vector<AActor*> Actors, Destroyed;
    for (auto _ : State)
    {
        State.PauseTiming();
        Actors.clear();
        for (INT i = 0; i < LiveCount; i++)
            Actors.push_back((AActor*)UObject::StaticConstructObject(ABenchActor::StaticClass(), Outer, NextName()));
        State.ResumeTiming();
        for (INT Frame = 0; Frame < FrameCount; Frame++)
        {
            for (INT i = 0; i < PerFrame; i++)
                Actors.push_back((AActor*)UObject::StaticConstructObject(ABenchActor::StaticClass(), Outer, NextName()));
            // The oldest go: their slots are the first live ones.
            size_t Slot = 0;
            for (INT i = 0; i < PerFrame; i++)
            {
                while (!Actors[Slot])
                    Slot++;
                AActor* Dead = Actors[Slot];
                Actors[Slot] = nullptr;
                for (AActor* Other : Actors)
                    if (Other && Other->Owner == Dead)
                        Other->Owner = nullptr;
                Destroyed.push_back(Dead);
            }
            std::erase(Actors, nullptr);
            for (AActor* Dead : Destroyed)
                delete Dead;
            Destroyed.clear();
        }
        State.PauseTiming();
        for (AActor* Actor : Actors)
            delete Actor;
        State.ResumeTiming();
    }
}

BENCHMARK(BM_LevelChurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListChurn)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"level churn (2,000 live, 50 spawns and destroys a frame) vs a plain actor list",
                           "BM_LevelChurn", "BM_ListChurn"}});
}
