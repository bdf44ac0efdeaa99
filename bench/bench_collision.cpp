// The level's line checks over a model of 64 solid boxes and 100, 1,000 and
// 8,000 actor cylinders, against a plain loop doing the same work (the
// model's own check for the world hit, then every cylinder up to 5 units
// past it; the nearest for the single check, all of them sorted for the
// multi check). The results are checked equal before timing. Counters give
// the time per query and the heap allocations per query (the checks use no
// heap).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "tools/BspBuilder.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

namespace
{
// Times line queries through a level's collision and through a plain loop over the same shapes.
// Scene builds one world per actor count and keeps it, CheckEqual runs both ways over all its
// lines and ends the process on a difference, and only then does Run time one of the two.
// LevelCheck and PlainLoop fill the same kind of hit records, so their results can be compared
// directly. Random numbers come from GSeed, which Scene resets before building, so the boxes are
// the same for every actor count.
class ABenchCylinder : public AActor
{
    DECLARE_ENGINE_CLASS(ABenchCylinder, AActor, 0, BenchCollision)
public:
    ABenchCylinder() {}
};

} // namespace

IMPLEMENT_CLASS(ABenchCylinder)

namespace
{
constexpr INT QueryCount = 1000;
// Boxes, cylinders and line starts all spread over 0 to Span in X and Y but stay in a thin band
// around zero in Z, so that lines have something to meet.
constexpr FLOAT Span = 4000.0f;

struct FLine
{
    FVector Start, End;
};

// The same shapes for the level and the plain loop.
struct FScene
{
    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;
    std::vector<AActor*> Cylinders;
    std::vector<FLine> Lines;
};

DWORD GSeed = 7;
// Steps the seed and keeps its top 24 bits, which a FLOAT holds exactly, so the result is at least
// 0 and stays below Range.
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// Returns the kept scene for this count or builds it. Scenes live on the heap, so the references
// handed out stay good when the list grows.
FScene& Scene(INT ActorCount)
{
    static std::vector<std::pair<INT, FScene*>> Scenes;
    for (auto& Entry : Scenes)
        if (Entry.first == ActorCount)
            return *Entry.second;
    GSeed = 7;
    FScene* S = new FScene;
    S->Level = NewBenchLevel();
    S->Info = S->Level->GetLevelInfo();
    // Boxes that would overlap an earlier one are left out.
    FBspBuilder World;
    // Runs until 64 boxes are accepted, so the number of tries, and of random numbers used,
    // depends on how many are refused.
    while (World.Solids.size() < 64)
    {
        const FVector Min(Random(Span), Random(Span), Random(200) - 100);
        const FBox Box(Min, Min + FVector(20 + Random(100), 20 + Random(100), 50 + Random(100)));
        UBOOL bApart = 1;
        for (const FBuilderBox& Other : World.Solids)
        {
            // One axis with a gap of more than 1 unit is enough to part two boxes. With an earlier
            // box ending at X 150, a new one starting at 150.5 is not parted on X, one starting at
            // 152 is.
            UBOOL bSeparate = 0;
            for (INT A = 0; A < 3; A++)
                bSeparate |= Box.Min[A] > Other.Box.Max[A] + 1.0f || Box.Max[A] < Other.Box.Min[A] - 1.0f;
            bApart &= bSeparate;
        }
        if (bApart)
            World.Solids.push_back(FBuilderBox(Box));
    }
    S->Level->Model = World.Build(S->Level);
    S->Level->SetActorCollision(1);
    for (INT i = 0; i < ActorCount; i++)
    {
        AActor* Actor = S->Level->SpawnActor(ABenchCylinder::StaticClass(), NAME_None,
                                             FVector(Random(Span), Random(Span), Random(100) - 50));
        Actor->SetCollisionSize(10 + Random(20), 20 + Random(30));
        Actor->SetCollision(1, 0, 0);
        S->Cylinders.push_back(Actor);
    }
    for (INT i = 0; i < QueryCount; i++)
    {
        const FVector Start(Random(Span), Random(Span), Random(100) - 50);
        // Lines reach at most 400 units in X and Y, so each crosses only a small part of the
        // scene.
        const FVector End = Start + FVector(Random(800) - 400, Random(800) - 400, Random(40) - 20);
        S->Lines.push_back({Start, End});
    }
    Scenes.push_back({ActorCount, S});
    return *S;
}

// The plain loop: the nearest box, then the cylinders up to 5 units past
// it, with the same primitive test the level's actors use.
struct FPlainHit
{
    FLOAT Time;
    // The level info stands for a hit on the world. The multi comparison matches this pointer, so
    // both ways must report the world with the same actor.
    AActor* Actor;
};

INT PlainLoop(FScene& S, const FLine& Line, UBOOL bSingle, FPlainHit* Out)
{
    const FVector Zero(0, 0, 0);
    FLOAT Scale = 1.0f;
    INT Count = 0;
    FCheckResult Best(1.0f);
    // LineCheck answers 0 for a hit, hence the negation.
    const UBOOL bWall = !S.Level->Model->LineCheck(Best, nullptr, Line.End, Line.Start, Zero, 0, TRACE_AllColliding);
    if (bWall)
    {
        const FLOAT D = (Best.Location - Line.Start).Size();
        // Stretches the hit time by 5 units of length, at most to the line's end. If the wall is
        // hit at Time 0.4 and D is 200, Scale becomes 0.4 * 205 / 200 = 0.41. The small term keeps
        // the division defined when the hit is at the start.
        Scale = std::min(1.0f, Best.Time * (D + 5.0f) / (D + 0.0001f));
        Out[Count++] = {Best.Time, S.Info};
    }
    const FVector End = Line.Start + (Line.End - Line.Start) * Scale;
    UPrimitive* Cylinder = S.Level->Engine->DefaultPrimitive;
    // Hit times do not pass 1, so 2 lets the first cylinder found replace this.
    FPlainHit Nearest{2.0f, nullptr};
    for (AActor* Actor : S.Cylinders)
    {
        FCheckResult Hit(1.0f);
        if (Cylinder->LineCheck(Hit, Actor, End, Line.Start, Zero, 0, 0))
            continue;
        // Hit.Time is a fraction of the shortened line, and Scale turns it back into one of the
        // full line: 0.5 at Scale 0.41 is 0.205. Without this it could not be compared with the
        // wall's time.
        const FPlainHit Found{Hit.Time * Scale, Actor};
        if (!bSingle)
            Out[Count++] = Found;
        else if (Found.Time < Nearest.Time)
            Nearest = Found;
    }
    if (bSingle && Nearest.Actor)
        Out[Count++] = Nearest;
    std::sort(Out, Out + Count, [](const FPlainHit& A, const FPlainHit& B) { return A.Time < B.Time; });
    // At most the wall and the nearest cylinder are here, already sorted, so the first is the
    // answer.
    if (bSingle && Count > 1)
        Count = 1;
    return Count;
}

INT LevelCheck(FScene& S, const FLine& Line, UBOOL bSingle, FPlainHit* Out)
{
    INT Count = 0;
    if (bSingle)
    {
        FCheckResult Hit(1.0f);
        if (!S.Level->SingleLineCheck(Hit, nullptr, Line.End, Line.Start, TRACE_AllColliding))
            Out[Count++] = {Hit.Time, Hit.Actor};
        return Count;
    }
    // The hit list is allocated from GMem, so the mark may be popped only after the loop has
    // copied the hits out.
    FMemStackMark Mark(GMem);
    for (FCheckResult* Hit = S.Level->MultiLineCheck(GMem, Line.End, Line.Start, FVector(0, 0, 0), S.Info,
                                                     TRACE_AllColliding, nullptr);
         Hit && Count < 128; Hit = Hit->Next)
        Out[Count++] = {Hit->Time, Hit->Actor};
    Mark.Pop();
    return Count;
}

// Both ways must agree on every query before anything is timed.
void CheckEqual(FScene& S, UBOOL bSingle)
{
    // A has room for the 128 hits at which LevelCheck stops.
    static FPlainHit A[130], B[1100];
    for (const FLine& Line : S.Lines)
    {
        const INT CountA = LevelCheck(S, Line, bSingle, A);
        const INT CountB = PlainLoop(S, Line, bSingle, B);
        // Hits of equal Time may come in either order (and either may be
        // the single one): compare by Time, then actor.
        auto Order = [](const FPlainHit& X, const FPlainHit& Y) {
            return X.Time < Y.Time || (X.Time == Y.Time && X.Actor < Y.Actor);
        };
        std::sort(A, A + CountA, Order);
        std::sort(B, B + CountB, Order);
        // The plain loop has no such stop, so its count is cut to 128 before comparing.
        bool Same = CountA == std::min(CountB, 128);
        for (INT i = 0; Same && i < CountA; i++)
            Same = A[i].Time == B[i].Time && (bSingle || A[i].Actor == B[i].Actor);
        if (!Same)
        {
            fprintf(stderr, "bench_collision: the level and the plain loop disagree (%d vs %d hits)\n", CountA, CountB);
            for (INT i = 0; i < CountA || i < CountB; i++)
                fprintf(stderr, "  %s %.9g | %s %.9g\n", i < CountA && A[i].Actor ? A[i].Actor->GetName() : "-",
                        i < CountA ? A[i].Time : 0.0f, i < CountB && B[i].Actor ? B[i].Actor->GetName() : "-",
                        i < CountB ? B[i].Time : 0.0f);
            exit(1);
        }
    }
}

void Run(benchmark::State& State, UBOOL bSingle, UBOOL bLevel)
{
    FScene& S = Scene((INT)State.range(0));
    // Building and checking come before the counting allocator goes in, so their allocations are
    // not counted.
    CheckEqual(S, bSingle);
    static FPlainHit Out[1100];
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Queries = 0;
    INT Hits = 0;
    for (auto _ : State)
    {
        for (const FLine& Line : S.Lines)
            Hits += bLevel ? LevelCheck(S, Line, bSingle, Out) : PlainLoop(S, Line, bSingle, Out);
        Queries += (long)S.Lines.size();
    }
    // Counter is a local, so GMalloc must be put back before this function returns.
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Hits);
    // A rate, inverted, gives elapsed seconds per query: 2 ms for 1,000 queries shows as 2
    // microseconds.
    State.counters["NsPerQuery"] = benchmark::Counter((double)Queries, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerQuery"] = (double)Counter.Calls / (double)(Queries ? Queries : 1);
}

void BM_SingleLineCheck(benchmark::State& State) { Run(State, 1, 1); }
void BM_SingleLinePlain(benchmark::State& State) { Run(State, 1, 0); }
void BM_MultiLineCheck(benchmark::State& State) { Run(State, 0, 1); }
void BM_MultiLinePlain(benchmark::State& State) { Run(State, 0, 0); }

// The arguments become part of the reported names, such as BM_SingleLineCheck/1000, which main
// uses to pair the results.
#define XN_COLLISION_BENCH(F)                                                                                        \
    BENCHMARK(F)->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
XN_COLLISION_BENCH(BM_SingleLineCheck)
XN_COLLISION_BENCH(BM_SingleLinePlain)
XN_COLLISION_BENCH(BM_MultiLineCheck)
XN_COLLISION_BENCH(BM_MultiLinePlain)
#undef XN_COLLISION_BENCH
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"single line check, 64 boxes + 1,000 cylinders, vs plain loop", "BM_SingleLineCheck/1000",
          "BM_SingleLinePlain/1000", 1.5},
         {"multi line check, 64 boxes + 1,000 cylinders, vs plain loop", "BM_MultiLineCheck/1000",
          "BM_MultiLinePlain/1000", 1.5},
         {"single line check, 100 cylinders, vs plain loop", "BM_SingleLineCheck/100", "BM_SingleLinePlain/100"},
         {"single line check, 8,000 cylinders, vs plain loop", "BM_SingleLineCheck/8000", "BM_SingleLinePlain/8000"},
         {"multi line check, 100 cylinders, vs plain loop", "BM_MultiLineCheck/100", "BM_MultiLinePlain/100"},
         {"multi line check, 8,000 cylinders, vs plain loop", "BM_MultiLineCheck/8000", "BM_MultiLinePlain/8000"}});
}
