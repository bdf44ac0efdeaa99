// The soft body's step (Update: wind on, no actors, no shapes) of a 33 x 33
// cloth grid pinned along its top row (3 constraint passes of 2 rod passes)
// and of a 64-vertex rope (8 rod passes), 200 steps, against a plain
// Verlet, noise and rod loop over std::vectors doing the same work on the
// same data (the level's noise tables, the smoothed step time, the clamp,
// the box of the positions). Both end with the same positions. Counters:
// ns per step and the engine's heap allocations per step after the first
// (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/SoftBodyReference.h"
#include "core/XnPackage.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// One timed iteration measures 199 of these steps, since the first runs before the clock starts;
// the equality check runs all 200.
constexpr INT Steps = 200;

struct FShape
{
    INT Columns, Rows;
    INT Iterations, RodIterations;
};
// 1,089 vertices and 2,112 rods (33 * 32 along the rows and as many down the columns), gone over 3
// * 2 = 6 times a step.
const FShape Grid{33, 33, 3, 2};
// One column of 64 rows: 63 rods hang from a single fixed vertex and are gone over 1 * 8 = 8 times
// a step.
const FShape Line{1, 64, 1, 8};

ULevel* Level;
AKvSoftBodyActor* Owner;

// The library may call a benchmark function several times, so a set Level marks the start as done.
// The classes must be registered before the two objects are constructed from them. Every body then
// shares this level and its noise tables.
void StartOnce()
{
    if (Level)
        return;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
    Owner = (AKvSoftBodyActor*)UObject::StaticConstructObject(AKvSoftBodyActor::StaticClass());
    Owner->XLevel = Level;
    Owner->DrawScale = 1.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    Owner->CollisionRadius = 4.0f;
}

// The body of a shape: vertices 10 apart (the top row fixed), rods along
// the rows and the columns, wind on every axis.
UKvSoftBody* BuildBody(const FShape& S)
{
    UKvSoftBody* Body = new (Level->GetOuter()) UKvSoftBody(Owner);
    // Vertices go in row by row, so row r, column c gets index r * Columns + c, which the rods
    // below rely on: row 2, column 3 of the grid is 69. U and V are the column and the row, and so
    // decide where each vertex reads the wind noise.
    for (INT r = 0; r < S.Rows; r++)
        for (INT c = 0; c < S.Columns; c++)
            Body->AddVertex(r ? VERTEXFLAG(0) : VERTEXFLAG_Fixed, FVector(10.0f * c, 0, -10.0f * r), (FLOAT)c,
                            (FLOAT)r);
    for (INT r = 0; r < S.Rows; r++)
        for (INT c = 0; c < S.Columns; c++)
        {
            // The order of the rods is part of the result, because each rod works on positions
            // already moved by the rods before it. The two tests leave out the rods that would run
            // past the last column or row.
            const INT i = r * S.Columns + c;
            if (c + 1 < S.Columns)
                Body->AddRod(i, i + 1, 10.0f);
            if (r + 1 < S.Rows)
                Body->AddRod(i, i + S.Columns, 10.0f);
        }
    Body->Gravity = FVector(0, 0, -950);
    Body->WindMin = FVector(-40, -20, -5);
    Body->WindMax = FVector(60, 20, 5);
    Body->WindScaleU = 0.3f;
    Body->WindScaleV = 0.2f;
    Body->WindSpeedU = 3.0f;
    Body->WindSpeedV = 1.0f;
    Body->WindPhaseU = 10.0f;
    Body->WindPhaseV = 20.0f;
    Body->Iterations = S.Iterations;
    Body->RodIterations = S.RodIterations;
    return Body;
}

/*-----------------------------------------------------------------------------
	The reference: the same step over std::vectors.
-----------------------------------------------------------------------------*/

struct FRefVertex
{
    // RefBody fills these by position, so the order of the fields must match its braces.
    float P[3], Old[3], Wind[3];
    float U, V;
    bool bFixed;
};
struct FRefRod
{
    int A, B;
    float Length;
};
struct FRefBody
{
    std::vector<FRefVertex> Vertices;
    std::vector<FRefRod> Rods;
    float Gravity[3], WindMin[3], WindMax[3];
    float ScaleU, ScaleV, SpeedU, SpeedV, PhaseU, PhaseV;
    // The one starting value not copied from the body: it has to equal the engine's own start, or
    // the two runs drift apart from the first step.
    float Smooth = 0.03333f;
    int Iterations, RodIterations;
    float BoxMin[3], BoxMax[3];
};

// Must be taken from a body that has not been stepped, or both have to be at the same step, as
// positions, old positions and wind phases are copied as they stand. The rods keep their order.
FRefBody RefBody(const UKvSoftBody* Body)
{
    FRefBody R;
    for (const FSBVertex& V : Body->Vertices)
        R.Vertices.push_back({{V.Position.X, V.Position.Y, V.Position.Z},
                              {V.OldPosition.X, V.OldPosition.Y, V.OldPosition.Z},
                              {0, 0, 0},
                              V.U,
                              V.V,
                              V.IsFixed() != 0});
    for (const FSBLengthConstraint& Rod : Body->Rods)
        R.Rods.push_back({Rod.A, Rod.B, Rod.Length});
    const FVector* From[3] = {&Body->Gravity, &Body->WindMin, &Body->WindMax};
    float* To[3] = {R.Gravity, R.WindMin, R.WindMax};
    for (int k = 0; k < 3; k++)
        To[k][0] = From[k]->X, To[k][1] = From[k]->Y, To[k][2] = From[k]->Z;
    R.ScaleU = Body->WindScaleU, R.ScaleV = Body->WindScaleV;
    R.SpeedU = Body->WindSpeedU, R.SpeedV = Body->WindSpeedV;
    R.PhaseU = Body->WindPhaseU, R.PhaseV = Body->WindPhaseV;
    R.Iterations = Body->Iterations, R.RodIterations = Body->RodIterations;
    return R;
}

// Runs wind, phase, movement, rods, then clamp and box. SamePositions allows no tolerance, so even
// regrouping a float expression here can change a last bit and fail the check.
void RefStep(FRefBody& R, const std::vector<int>& p, const std::vector<float>& g)
{
    // The step time moves 5% of the way to 0.005 each step: 0.03333 becomes about 0.0319 after the
    // first one and keeps shrinking towards 0.005.
    R.Smooth = R.Smooth * (1.0f - 0.05f) + 0.05f * 0.005f;
    const float dt = R.Smooth;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        // The noise is read at the scaled vertex coordinate plus the phase, wrapped to 256. With U
        // = 4 and phase 10 the first coordinate is 0.3 * 14 = 4.2.
        float a = std::fmod(R.ScaleU * (V.U + R.PhaseU), 256.0f);
        float b = std::fmod(R.ScaleV * (V.V + R.PhaseV), 256.0f);
        const float wx = 0.5f + 0.5f * RefNoise(p, g, a, b);
        // The same noise is read again at a shifted place for each further axis, so the three wind
        // components do not rise and fall together. The shifts add up: the z sample lies 102.46
        // past the x sample in a.
        a = std::fmod(a + 12.34f, 256.0f);
        b = std::fmod(b + 56.78f, 256.0f);
        const float wy = 0.5f + 0.5f * RefNoise(p, g, a, b);
        a = std::fmod(a + 90.12f, 256.0f);
        b = std::fmod(b + 34.56f, 256.0f);
        const float wz = 0.5f + 0.5f * RefNoise(p, g, a, b);
        const float w[3] = {wx, wy, wz};
        // A weight of 0 gives WindMin and 1 gives WindMax. Noise of 0 gives weight 0.5, which on x
        // is -40 + 0.5 * 100 = 10.
        for (int k = 0; k < 3; k++)
            V.Wind[k] = R.WindMin[k] + w[k] * (R.WindMax[k] - R.WindMin[k]);
    }
    // The phases advance after the wind is read, so this step used the old ones. Moving this above
    // the loop would shift the wind by one step.
    R.PhaseU = std::fmod(R.PhaseU + R.SpeedU * dt, 256.0f);
    R.PhaseV = std::fmod(R.PhaseV + R.SpeedV * dt, 256.0f);
    const float dt2 = dt * dt;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        for (int k = 0; k < 3; k++)
        {
            const float Acc = (V.Wind[k] + R.Gravity[k]) + 0.0f;
            const float P = V.P[k];
            // Verlet keeps no velocity: P - Old carries it. With P = 100, Old = 99, Acc = -950 and
            // dt = 0.005 the new position is 101 - 950 * 0.000025 = 100.97625. P is saved
            // beforehand because Old must receive the position from before the move.
            V.P[k] = RefClamp((P * 2.0f - V.Old[k]) + Acc * dt2);
            V.Old[k] = RefClamp(P);
        }
    }
    for (int it = 0; it < R.Iterations; it++)
        for (int pass = 0; pass < R.RodIterations; pass++)
            for (const FRefRod& Rod : R.Rods)
            {
                FRefVertex& A = R.Vertices[Rod.A];
                FRefVertex& B = R.Vertices[Rod.B];
                const float d[3] = {B.P[0] - A.P[0], B.P[1] - A.P[1], B.P[2] - A.P[2]};
                const float Len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // Two ends at one point give no direction and would divide by zero. Nudging a free
                // end 0.1 along x gives the next pass a direction to work with; written this way
                // the test also catches a NaN length.
                if (!(Len > 0.0f))
                {
                    (A.bFixed ? B : A).P[0] += 0.1f;
                    continue;
                }
                const bool bBoth = !A.bFixed && !B.bFixed;
                // K is the share of d that each moving end takes. A rod of length 10 stretched to
                // 12 gives 0.5 * 2 / 12 when both ends are free, so each moves 1; with one end
                // fixed the other moves the whole 2. Rods along the pinned row are exactly 10
                // long, so their K is 0 and neither end moves.
                const float K = (bBoth ? 0.5f : 1.0f) * (Len - Rod.Length) / Len;
                for (int k = 0; k < 3; k++)
                {
                    if (bBoth || !A.bFixed)
                        A.P[k] += d[k] * K;
                    if (bBoth || A.bFixed)
                        B.P[k] -= d[k] * K;
                }
            }
    for (int k = 0; k < 3; k++)
        R.BoxMin[k] = R.BoxMax[k] = 0.0f;
    bool bFirst = true;
    for (FRefVertex& V : R.Vertices)
        for (int k = 0; k < 3; k++)
        {
            V.P[k] = RefClamp(V.P[k]);
            V.Old[k] = RefClamp(V.Old[k]);
            R.BoxMin[k] = bFirst || V.P[k] < R.BoxMin[k] ? V.P[k] : R.BoxMin[k];
            R.BoxMax[k] = bFirst || V.P[k] > R.BoxMax[k] ? V.P[k] : R.BoxMax[k];
            // Stays true through x, y and z of the first vertex, so all three axes start from a
            // real position and not from the zeros above; after k = 2 it is false for good.
            bFirst = bFirst && k < 2;
        }
}

// Exact comparison of the positions alone; old positions and the box are not looked at. A NaN on
// either side counts as a difference.
bool SamePositions(const UKvSoftBody* Body, const FRefBody& R)
{
    for (size_t i = 0; i < R.Vertices.size(); i++)
    {
        const FVector& P = Body->Vertices((INT)i).Position;
        if (P.X != R.Vertices[i].P[0] || P.Y != R.Vertices[i].P[1] || P.Z != R.Vertices[i].P[2])
            return false;
    }
    return true;
}

void Run(benchmark::State& State, const FShape& Shape, bool bEngine)
{
    StartOnce();
    const FPerlinNoise& Noise = Level->Noise;
    const std::vector<int> p(Noise.Permutation, Noise.Permutation + FPerlinNoise::SIZE);
    std::vector<float> g;
    // Gradient pairs are laid flat: entry i sits at g[2 * i] and g[2 * i + 1].
    for (INT i = 0; i < FPerlinNoise::SIZE; i++)
        g.push_back(Noise.Gradient2[i][0]), g.push_back(Noise.Gradient2[i][1]);
    // The check runs on its own pair of bodies before the timed loop, so it costs no measured
    // time. If it fails, SkipWithError makes the loop below run no iteration.
    UKvSoftBody* Checked = BuildBody(Shape);
    FRefBody Reference = RefBody(Checked);
    for (INT s = 0; s < Steps; s++)
    {
        Checked->Update();
        RefStep(Reference, p, g);
    }
    if (!SamePositions(Checked, Reference))
        State.SkipWithError("the step and the reference end at different positions");

    long Done = 0;
    long Allocations = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        UKvSoftBody* Body = BuildBody(Shape);
        FRefBody R = RefBody(Body);
        // The first step makes the render mesh.
        Body->Update();
        RefStep(R, p, g);
        // Put in place after the setup and the first step, so that it counts just the calls of the
        // 199 timed steps.
        FCountingMalloc Counter(GMalloc);
        GMalloc = &Counter;
        State.ResumeTiming();
        for (INT s = 1; s < Steps; s++)
        {
            if (bEngine)
                Body->Update();
            else
                RefStep(R, p, g);
        }
        State.PauseTiming();
        // Counter lives for one iteration, so GMalloc must point back at the inner allocator
        // before it goes out of scope. Doing it ahead of ConditionalDestroy also keeps the
        // teardown out of the count.
        GMalloc = Counter.Inner;
        Allocations += bEngine ? Counter.Calls : 0;
        // Makes the reference's result count as used, so that the compiler cannot drop its steps.
        benchmark::DoNotOptimize(R.Vertices.data());
        Body->ConditionalDestroy();
        State.ResumeTiming();
        Done += Steps - 1;
    }
    State.counters["NsPerStep"] =
        benchmark::Counter((double)Done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Done is still 0 when the check above failed, and the 1 avoids dividing by zero.
    State.counters["HeapAllocsPerStep"] = (double)Allocations / (double)(Done ? Done : 1);
}

void BM_SoftBodyGrid(benchmark::State& State) { Run(State, Grid, true); }
void BM_VerletGrid(benchmark::State& State) { Run(State, Grid, false); }
void BM_SoftBodyLine(benchmark::State& State) { Run(State, Line, true); }
void BM_VerletLine(benchmark::State& State) { Run(State, Line, false); }

BENCHMARK(BM_SoftBodyGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerletGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftBodyLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerletLine)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"soft-body step of a 33 x 33 grid vs a plain Verlet loop", "BM_SoftBodyGrid",
                           "BM_VerletGrid", 1.5},
                          {"soft-body step of a 64-vertex line vs a plain Verlet loop", "BM_SoftBodyLine",
                           "BM_VerletLine", 1.5}});
}
