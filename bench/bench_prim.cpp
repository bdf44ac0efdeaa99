// The base primitive's cylinder checks: 10^6 random segments through the
// line check (most rejected per axis, some near misses, some hits) against
// a plain slab test of the same segments on the cylinder's box, and 10^6
// boxes through the point check against a plain overlap test of the boxes.
// The references answer the box; the checks of the engine answer the
// cylinder, so only the hits inside the cylinder are compared: every
// cylinder hit must be a box hit. Counters: ns per check and heap
// allocations per check (none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "mesh/XnPrimitive.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT CheckCount = 1000000;

// A fixed pseudo-random sequence (the same data for both sides).
struct FRandom
{
    uint32_t State = 12345u;
    FLOAT Next(FLOAT Lo, FLOAT Hi)
    {
        State = State * 1664525u + 1013904223u;
        return Lo + (Hi - Lo) * (FLOAT)(State >> 8) / (FLOAT)(1u << 24);
    }
    FVector Vector(FLOAT Lo, FLOAT Hi) { return FVector(Next(Lo, Hi), Next(Lo, Hi), Next(Lo, Hi)); }
};

struct FPrimScene
{
    UPrimitive* Primitive;
    AActor* Owner;
    std::vector<FVector> Starts, Ends, Points, Extents;
};

FPrimScene& Scene()
{
    static FPrimScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    S = new FPrimScene;
    S->Primitive = (UPrimitive*)UObject::StaticConstructObject(UPrimitive::StaticClass());
    S->Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
    S->Owner->Location = FVector(100, 50, 0);
    S->Owner->CollisionRadius = 30.0f;
    S->Owner->CollisionHeight = 60.0f;
    FRandom Random;
    // The cases take their room at once: growing them in steps would need
    // more of the engine heap than it has.
    for (std::vector<FVector>* Cases : {&S->Starts, &S->Ends, &S->Points, &S->Extents})
        Cases->reserve(CheckCount);
    for (INT i = 0; i < CheckCount; i++)
    {
        // Segments of up to 400 units somewhere in a 1,200-unit cube about
        // the cylinder: most pass far away, some close by, some through.
        const FVector Start = S->Owner->Location + Random.Vector(-600.0f, 600.0f);
        S->Starts.push_back(Start);
        S->Ends.push_back(Start + Random.Vector(-400.0f, 400.0f));
        S->Points.push_back(S->Owner->Location + Random.Vector(-120.0f, 120.0f));
        // Actor-like extents: the same half-size in X and Y.
        const FLOAT Side = Random.Next(0.0f, 20.0f);
        S->Extents.push_back(FVector(Side, Side, Random.Next(0.0f, 40.0f)));
    }
    return *S;
}

// The slab test of a segment against the box of the cylinder grown by the
// extent: 0 on a hit, with its entry time.
UBOOL SlabCheck(const FVector& Min, const FVector& Max, const FVector& Start, const FVector& End, FLOAT& Time)
{
    FLOAT T0 = 0.0f, T1 = 1.0f;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT S = Start[Axis], D = End[Axis] - S;
        if (D == 0.0f)
        {
            if (S < Min[Axis] || S > Max[Axis])
                return 1;
            continue;
        }
        const FLOAT Inv = 1.0f / D;
        FLOAT A = (Min[Axis] - S) * Inv, B = (Max[Axis] - S) * Inv;
        if (A > B)
        {
            const FLOAT Swap = A;
            A = B;
            B = Swap;
        }
        T0 = A > T0 ? A : T0;
        T1 = B < T1 ? B : T1;
        if (T0 > T1)
            return 1;
    }
    Time = T0;
    return 0;
}

void RunLines(benchmark::State& State, bool bEngine)
{
    FPrimScene& S = Scene();
    const FVector L = S.Owner->Location;
    const FVector Half(S.Owner->CollisionRadius, S.Owner->CollisionRadius, S.Owner->CollisionHeight);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Checks = 0, Hits = 0, Missed = 0;
    for (auto _ : State)
    {
        Hits = 0;
        for (INT i = 0; i < CheckCount; i++)
        {
            if (bEngine)
            {
                FCheckResult Hit(1.0f);
                Hits += !S.Primitive->LineCheck(Hit, S.Owner, S.Ends[i], S.Starts[i], FVector(0, 0, 0), 0, 0);
                benchmark::DoNotOptimize(Hit.Time);
            }
            else
            {
                FLOAT Time = 1.0f;
                Hits += !SlabCheck(L - Half, L + Half, S.Starts[i], S.Ends[i], Time);
                benchmark::DoNotOptimize(Time);
            }
        }
        Checks += CheckCount;
    }
    GMalloc = Counter.Inner;
    // Every cylinder hit lies in the box.
    for (INT i = 0; bEngine && i < CheckCount; i++)
    {
        FCheckResult Hit(1.0f);
        FLOAT Time;
        if (!S.Primitive->LineCheck(Hit, S.Owner, S.Ends[i], S.Starts[i], FVector(0, 0, 0), 0, 0))
            Missed += SlabCheck(L - Half, L + Half, S.Starts[i], S.Ends[i], Time);
    }
    if (Missed)
        State.SkipWithError("a cylinder hit outside its box");
    if (!Hits)
        State.SkipWithError("no hits");
    State.counters["NsPerCheck"] =
        benchmark::Counter((double)Checks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerCheck"] = (double)Counter.Calls / (double)(Checks ? Checks : 1);
    State.counters["Hits"] = (double)Hits;
}

void RunPoints(benchmark::State& State, bool bEngine)
{
    FPrimScene& S = Scene();
    const FVector L = S.Owner->Location;
    const FVector Half(S.Owner->CollisionRadius, S.Owner->CollisionRadius, S.Owner->CollisionHeight);
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    auto InBox = [&](INT i) {
        const FVector& P = S.Points[i];
        const FVector& E = S.Extents[i];
        return P.X + E.X > L.X - Half.X && P.X - E.X < L.X + Half.X && P.Y + E.Y > L.Y - Half.Y &&
               P.Y - E.Y < L.Y + Half.Y && P.Z + E.Z > L.Z - Half.Z && P.Z - E.Z < L.Z + Half.Z;
    };
    long Checks = 0, Hits = 0, Missed = 0;
    for (auto _ : State)
    {
        Hits = 0;
        for (INT i = 0; i < CheckCount; i++)
        {
            if (bEngine)
            {
                FCheckResult Hit(1.0f);
                Hits += !S.Primitive->PointCheck(Hit, S.Owner, S.Points[i], S.Extents[i], 0);
                benchmark::DoNotOptimize(Hit.Location);
            }
            else
                Hits += InBox(i);
        }
        Checks += CheckCount;
    }
    GMalloc = Counter.Inner;
    // Every cylinder overlap lies in the box.
    for (INT i = 0; bEngine && i < CheckCount; i++)
    {
        FCheckResult Hit(1.0f);
        if (!S.Primitive->PointCheck(Hit, S.Owner, S.Points[i], S.Extents[i], 0))
            Missed += !InBox(i);
    }
    if (Missed)
        State.SkipWithError("a cylinder overlap outside its box");
    if (!Hits)
        State.SkipWithError("no overlaps");
    State.counters["NsPerCheck"] =
        benchmark::Counter((double)Checks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerCheck"] = (double)Counter.Calls / (double)(Checks ? Checks : 1);
}

void BM_CylinderLineCheck(benchmark::State& State) { RunLines(State, true); }
void BM_BoxSlabTest(benchmark::State& State) { RunLines(State, false); }
void BM_CylinderPointCheck(benchmark::State& State) { RunPoints(State, true); }
void BM_BoxOverlapTest(benchmark::State& State) { RunPoints(State, false); }

BENCHMARK(BM_CylinderLineCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSlabTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylinderPointCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOverlapTest)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"cylinder line check of 10^6 segments vs a box slab test", "BM_CylinderLineCheck",
                           "BM_BoxSlabTest", 2.0},
                          {"cylinder point check of 10^6 boxes vs a box overlap test", "BM_CylinderPointCheck",
                           "BM_BoxOverlapTest", 2.0}});
}
