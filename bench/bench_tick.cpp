// The level tick against plain loops: a level of 100, 1,000 and 8,000
// actors that never tick (plus AI controllers) measures the tick's own cost
// per actor against one virtual Tick call per actor from a std::vector of
// the same actors. The level of 8,000 actors holds 8,801 entries, past the
// 8,000 beyond which a level compacts its list and files every actor in a
// tick group again at the end of each frame: its reference does that too,
// in a std::vector (the bare loop stays beside it for information). The
// authoritative path (timers, no script, no physics) is a baseline in ns per
// actor; an owner chain of 1,000 actors that needs one retry pass per link
// is the worst case of deferral. Every run counts the heap allocations of
// its steady frames.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
void StartObjects()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
}

template <class T>
T* NewObject()
{
    return (T*)UObject::StaticConstructObject(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
}

enum class EKind
{
    NeverTick,
    Authoritative,
};

enum { MaxActors = 8000 };

// One pool of actors and controllers shared by every level (the name table
// has room for one set).
struct FPool
{
    std::vector<AActor*> Actors;
    std::vector<AAIController*> Controllers;
    FPool()
    {
        StartObjects();
        for (INT i = 0; i < MaxActors; i++)
            Actors.push_back(NewObject<AActor>());
        for (INT i = 0; i < MaxActors / 10; i++)
            Controllers.push_back(NewObject<AAIController>());
    }
};

FPool& Pool()
{
    static FPool Instance;
    return Instance;
}

// A new level with its level info.
ULevel* NewLevel()
{
    Pool();
    ULevel* Level = NewObject<ULevel>();
    ALevelInfo* Info = NewObject<ALevelInfo>();
    Info->TimeDilation = 1.0f;
    Info->bNeverTick = 1;
    Info->Level = Info;
    Info->XLevel = Level;
    Level->Actors.AddItem(Info);
    return Level;
}

// Puts a pooled actor into a group of the level, untouched by earlier runs.
void Place(ULevel* Level, AActor* Actor, INT Group)
{
    Actor->Level = Level->GetLevelInfo();
    Actor->XLevel = Level;
    Actor->Owner = nullptr;
    Actor->bNeverTick = 0;
    Actor->bTicked = 1;
    Actor->Role = ROLE_Authority;
    Actor->TimerRate = 0.0f;
    Actor->TickGroupIndex = Group;
    Level->TickGroups[Group].GroupActors.AddItem(Level->Actors.AddItem(Actor));
}

// A level with Count actors in group 2 and one AI controller for every ten
// actors, split over the AI groups.
ULevel* MakeLevel(INT Count, EKind Kind)
{
    ULevel* Level = NewLevel();
    for (INT i = 0; i < Count; i++)
    {
        AActor* Actor = Pool().Actors[i];
        Place(Level, Actor, 2);
        if (Kind == EKind::NeverTick)
            Actor->bNeverTick = 1;
        else
        {
            Actor->TimerRate = 0.5f;
            Actor->bTimerLoop = 1;
        }
    }
    for (INT i = 0; i < Count / 10; i++)
    {
        AAIController* Controller = Pool().Controllers[i];
        Place(Level, Controller, i & 1);
        Controller->bHearNoises = Kind == EKind::Authoritative;
        Level->TickGroups[i & 1].ControllerCount++;
    }
    return Level;
}

// Runs the frames, counting the heap blocks of the steady ones; Reset, when
// given, runs untimed before each frame.
void RunFrames(benchmark::State& State, ULevel* Level, INT PerFrameItems, const std::function<void()>& Reset = {})
{
    // Warm: scratch chunks, array slack.
    for (INT i = 0; i < 2; i++)
    {
        if (Reset)
            Reset();
        Level->Tick(LEVELTICK_All, 0.03f);
    }
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Frames = 0;
    for (auto _ : State)
    {
        if (Reset)
        {
            State.PauseTiming();
            Reset();
            State.ResumeTiming();
        }
        Level->Tick(LEVELTICK_All, 0.03f);
        Frames++;
    }
    GMalloc = Counter.Inner;
    State.SetItemsProcessed((int64_t)Frames * PerFrameItems);
    State.counters["allocs/frame"] = Frames ? (double)Counter.Calls / (double)Frames : 0.0;
    State.counters["ticks/frame"] = Frames ? (double)Counter.Tags / (double)Frames : 0.0;
    State.counters["ns/actor"] =
        benchmark::Counter((double)Frames * PerFrameItems, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LevelTickNeverTick(benchmark::State& State)
{
    const INT Count = (INT)State.range(0);
    ULevel* Level = MakeLevel(Count, EKind::NeverTick);
    RunFrames(State, Level, Count);
}

// The level's entries from slot First on, in a std::vector.
std::vector<AActor*> Entries(ULevel* Level, INT First)
{
    return std::vector<AActor*>(&Level->Actors(First), &Level->Actors(0) + Level->Actors.Num());
}

// The same actors and controllers, each given its virtual Tick from a
// std::vector, with nothing else.
void BM_VirtualCallLoop(benchmark::State& State)
{
    const INT Count = (INT)State.range(0);
    ULevel* Level = MakeLevel(Count, EKind::NeverTick);
    const std::vector<AActor*> Objects = Entries(Level, 1);
    for (auto _ : State)
    {
        INT Progress = 0;
        for (AActor* Actor : Objects)
            Progress += Actor->Tick(0.03f, LEVELTICK_All);
        benchmark::DoNotOptimize(Progress);
    }
    State.SetItemsProcessed((int64_t)State.iterations() * Count);
}

// Tick groups as a plain program keeps them: member slots and controller
// counts.
struct FPlainGroups
{
    std::vector<INT> Members[3];
    BYTE Controllers[3] = {};

    // The AI group with fewer controllers (for a controller) or members;
    // group 1 on a tie.
    INT Emptier(AActor* Actor) const
    {
        const UBOOL bController = Actor->IsController();
        const size_t Size0 = bController ? Controllers[0] : Members[0].size();
        const size_t Size1 = bController ? Controllers[1] : Members[1].size();
        return Size0 < Size1 ? 0 : 1;
    }
};

// A list of more than 8,000 entries drops its empty and destroyed slots,
// and files each actor left in the group of its owner, else in an AI group
// when its class derives directly from the AI controller, else in group 2.
void CompactAndFile(std::vector<AActor*>& Actors, FPlainGroups& Groups)
{
    static const FName AIController("KvAIController");
    if (Actors.size() <= 8000)
        return;
    for (INT g = 0; g < 3; g++)
    {
        Groups.Members[g].clear();
        Groups.Controllers[g] = 0;
    }
    size_t Write = 0;
    for (AActor* Actor : Actors)
    {
        if (!Actor || Actor->bDeleteMe)
            continue;
        INT Group = 2;
        if (Actor->Owner)
        {
            Group = Actor->Owner->TickGroupIndex;
            if (Group == 3)
                Group = Groups.Emptier(Actor);
            else if (Group < 0 || Group > 2)
                Group = 2;
        }
        else if (UClass* Super = Actor->GetClass()->GetSuperClass(); Super && Super->GetFName() == AIController)
            Group = Groups.Emptier(Actor);
        Actor->TickGroupIndex = Group;
        Groups.Members[Group].push_back((INT)Write);
        Groups.Controllers[Group] += (BYTE)(Actor->IsController() ? 1 : 0);
        Actors[Write++] = Actor;
    }
    Actors.resize(Write);
}

// The frame of the level's list as a plain program writes it: every entry
// (the level info first) gets its virtual Tick, then the list is compacted
// and the groups filed again. Its groups are checked equal to the level's
// after one frame of the level.
void BM_VirtualCallLoopCompacting(benchmark::State& State)
{
    const INT Count = (INT)State.range(0);
    ULevel* Level = MakeLevel(Count, EKind::NeverTick);
    std::vector<AActor*> Objects = Entries(Level, 0);
    FPlainGroups Groups;
    for (auto _ : State)
    {
        INT Progress = 0;
        for (AActor* Actor : Objects)
            Progress += Actor->Tick(0.03f, LEVELTICK_All);
        CompactAndFile(Objects, Groups);
        benchmark::DoNotOptimize(Progress);
    }
    State.SetItemsProcessed((int64_t)State.iterations() * Count);
    Level->Tick(LEVELTICK_All, 0.03f);
    for (INT g = 0; g < 3; g++)
    {
        const TArray<INT>& Engine = Level->TickGroups[g].GroupActors;
        if (std::vector<INT>(&Engine(0), &Engine(0) + Engine.Num()) != Groups.Members[g] ||
            Level->TickGroups[g].ControllerCount != Groups.Controllers[g])
            State.SkipWithError("the tick groups differ from the level's");
    }
}

void BM_LevelTickAuthoritative(benchmark::State& State)
{
    const INT Count = (INT)State.range(0);
    ULevel* Level = MakeLevel(Count, EKind::Authoritative);
    RunFrames(State, Level, Count);
}

void BM_OwnerChainDeferral(benchmark::State& State)
{
    constexpr INT Count = 1000;
    ULevel* Level = NewLevel();
    std::vector<AActor*> Chain;
    for (INT i = 0; i < Count; i++)
    {
        AActor* Actor = Pool().Actors[i];
        Place(Level, Actor, 2);
        Chain.push_back(Actor);
    }
    // The root sits last; the links zigzag out from the middle so that
    // every retry pass, whichever way it runs, can tick just one more link.
    AActor* Previous = Chain[Count - 1];
    for (INT i = 1; i < Count; i++)
    {
        const INT Slot = (i & 1) ? (Count / 2 - 1) - (i - 1) / 2 : (Count / 2 - 1) + i / 2;
        Chain[Slot]->Owner = Previous;
        Previous = Chain[Slot];
    }
    // A pass writes the members back in the order they ticked, which puts
    // the chain in order for the next frame: every frame starts from the
    // slot order again.
    TArray<INT> SlotOrder;
    for (INT i = 0; i < Level->TickGroups[2].GroupActors.Num(); i++)
        SlotOrder.AddItem(Level->TickGroups[2].GroupActors(i));
    RunFrames(State, Level, Count, [&] {
        for (INT i = 0; i < SlotOrder.Num(); i++)
            Level->TickGroups[2].GroupActors(i) = SlotOrder(i);
    });
}

BENCHMARK(BM_LevelTickNeverTick)->Arg(100)->Arg(1000)->Arg(8000);
BENCHMARK(BM_VirtualCallLoop)->Arg(100)->Arg(1000)->Arg(8000);
BENCHMARK(BM_VirtualCallLoopCompacting)->Arg(8000);
BENCHMARK(BM_LevelTickAuthoritative)->Arg(100)->Arg(1000)->Arg(8000);
BENCHMARK(BM_OwnerChainDeferral)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"level tick, 100 never-ticking actors vs a virtual call each", "BM_LevelTickNeverTick/100",
                           "BM_VirtualCallLoop/100", 2.0},
                          {"level tick, 1,000 never-ticking actors vs a virtual call each",
                           "BM_LevelTickNeverTick/1000", "BM_VirtualCallLoop/1000", 2.0},
                          {"level tick, 8,000 never-ticking actors vs a virtual call each and compaction",
                           "BM_LevelTickNeverTick/8000", "BM_VirtualCallLoopCompacting/8000", 2.0},
                          {"level tick, 8,000 never-ticking actors vs a bare virtual call each",
                           "BM_LevelTickNeverTick/8000", "BM_VirtualCallLoop/8000"}});
}
