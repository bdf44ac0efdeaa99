// The soft rope's Update (the step and the tube's rebuild) at 64 segments,
// 200 steps with wind, against a plain Verlet, noise and rod loop over
// std::vectors followed by a plain tube loop doing the same work (the same
// tangents, ring frames, texture lengths and caps); and the chain's biased
// rod relaxation of 64 links and 8 passes from a bent start, against a plain
// loop. Both pairs end with the same positions and tube vertices. Counter:
// the engine's heap allocations per rope Update after the first (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/SoftBodyReference.h"
#include "core/XnPackage.h"
#include "softbody/XnSBRope.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// SameRope compares floats exactly, so the reference loops must keep the engine's order of
// operations as well as its formulas. Regrouping a sum or swapping two steps here can make the
// check fail even when the maths is equal.
constexpr INT Segments = 64;
constexpr INT Steps = 200;
// Relaxations done in one timed iteration of the chain runs, each from the same bent start.
constexpr INT Relaxations = 200;

// Shared by every actor and by NoiseTables. It stays null until StartOnce has run, so both Run
// functions call that first.
ULevel* Level;

// Sets the engine up on the first call only. Level is assigned last and doubles as the done flag.
void StartOnce()
{
    if (Level)
        return;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
}

// A rope or chain actor of 64 segments of 10 with its body, in the wind.
template <class T>
T* NewRope()
{
    // The sizes go in before Build. Gravity and wind are set after it, through the SoftBody
    // pointer, which is read only once Build has run.
    T* Owner = (T*)UObject::StaticConstructObject(T::StaticClass());
    Owner->XLevel = Level;
    Owner->DrawScale = 1.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    Owner->CollisionRadius = 4.0f;
    Owner->NumSegments = Segments;
    Owner->SegmentLength = 10.0f;
    Owner->RopeRadius = 2.0f;
    Owner->TexUScale = 1.0f;
    Owner->TexVLength = 64.0f;
    Owner->Build();
    UKvSoftBody* Body = Owner->SoftBody;
    Body->Gravity = FVector(0, 0, -950);
    Body->WindMin = FVector(-40, -20, -5);
    Body->WindMax = FVector(60, 20, 5);
    Body->WindScaleU = 0.3f;
    Body->WindScaleV = 0.2f;
    Body->WindSpeedU = 3.0f;
    Body->WindSpeedV = 1.0f;
    Body->WindPhaseU = 10.0f;
    Body->WindPhaseV = 20.0f;
    return Owner;
}

// The body goes first because it is reached through its owner.
void Destroy(AKvSBRopeActor* Owner)
{
    Owner->SoftBody->ConditionalDestroy();
    Owner->ConditionalDestroy();
}

/*-----------------------------------------------------------------------------
	The reference: the same work over std::vectors.
-----------------------------------------------------------------------------*/

struct FV
{
    float x, y, z;
};
FV Add(FV a, FV b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
FV Sub(FV a, FV b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
FV Mul(FV a, float s) { return {a.x * s, a.y * s, a.z * s}; }
FV Cross(FV a, FV b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length2(FV a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
// The limit is on the squared length, so vectors shorter than about 0.0003 give zero instead of a
// division by almost nothing. RefTube relies on that zero to notice a fold.
FV Unit(FV a)
{
    const float s = Length2(a);
    if (s < 1e-7f)
        return {0, 0, 0};
    const float l = std::sqrt(s);
    return {a.x / l, a.y / l, a.z / l};
}

// Velocity is not stored: it is implied by P - Old. U and V are the vertex's noise coordinates for
// the wind, and a fixed vertex is skipped by both the wind and the Verlet step.
struct FRefVertex
{
    FV P, Old, Wind;
    float U, V;
    bool bFixed;
};
// A and B index FRefRope::Vertices; Length is the distance the rod is pulled back to.
struct FRefRod
{
    int A, B;
    float Length;
};
struct FRefTubeVertex
{
    FV P, N;
    float U, V;
};
struct FRefRope
{
    std::vector<FRefVertex> Vertices;
    std::vector<FRefRod> Rods;
    std::vector<FRefTubeVertex> Tube;
    FV Gravity, WindMin, WindMax;
    float ScaleU, ScaleV, SpeedU, SpeedV, PhaseU, PhaseV;
    // The smoothed time step, carried from one update to the next. It must start where the body's
    // own does, or the two ropes part on the first step.
    float Smooth = 0.03333f;
    int RodIterations;
    float Radius, UScale, VLength;
};

// Copies the body's state as it is at the call, so it has to be taken before the engine's first
// Update for both to start level. Wind can start at zero because RefUpdate sets it for each free
// vertex before using it.
FRefRope RefRope(const AKvSBRopeActor* Owner)
{
    const UKvSoftBody* Body = Owner->SoftBody;
    FRefRope R;
    for (const FSBVertex& V : Body->Vertices)
        R.Vertices.push_back({{V.Position.X, V.Position.Y, V.Position.Z},
                              {V.OldPosition.X, V.OldPosition.Y, V.OldPosition.Z},
                              {0, 0, 0},
                              V.U,
                              V.V,
                              V.IsFixed() != 0});
    for (const FSBLengthConstraint& Rod : Body->Rods)
        R.Rods.push_back({Rod.A, Rod.B, Rod.Length});
    R.Gravity = {Body->Gravity.X, Body->Gravity.Y, Body->Gravity.Z};
    R.WindMin = {Body->WindMin.X, Body->WindMin.Y, Body->WindMin.Z};
    R.WindMax = {Body->WindMax.X, Body->WindMax.Y, Body->WindMax.Z};
    R.ScaleU = Body->WindScaleU, R.ScaleV = Body->WindScaleV;
    R.SpeedU = Body->WindSpeedU, R.SpeedV = Body->WindSpeedV;
    R.PhaseU = Body->WindPhaseU, R.PhaseV = Body->WindPhaseV;
    R.RodIterations = Body->RodIterations;
    R.Radius = Owner->RopeRadius, R.UScale = Owner->TexUScale, R.VLength = Owner->TexVLength;
    // Seven vertices per ring and seven per cap: 65 rope vertices need 469. With this reserved,
    // the resize in RefTube does not allocate.
    R.Tube.reserve(7 * (R.Vertices.size()) + 14);
    return R;
}

// The rope's ring directions: D_k = B cos + A sin at k x 1.0472 rad.
constexpr float RingCos[6] = {1.0f, 0.499997879f, -0.500004241f, -1.0f, -0.499991517f, 0.500010604f};
// Written out as literals so that they match to the last bit. The fourth sine is not 0 because 3 x
// 1.0472 = 3.1416 lies just past pi.
constexpr float RingSin[6] = {0.0f, 0.866026628f, 0.866022955f, -7.34641021e-06f, -0.866030301f, -0.866019282f};

// Lays out one ring of seven vertices per rope vertex, then the two caps. With N = 64 the rings
// fill 0 to 454 and the caps 455 to 468. At least two rope vertices are needed, since the first
// tangent reads Vertices[1].
void RefTube(FRefRope& R)
{
    const int N = (int)R.Vertices.size() - 1;
    R.Tube.resize(7 * (N + 1) + 14);
    FRefTubeVertex* V = R.Tube.data();
    const float InvV = 1.0f / R.VLength;
    // Length along the rope so far, which gives the V coordinate. With links of 10 and a texture
    // length of 64, the fourth vertex gets 30 / 64 = 0.46875.
    float L = 0.0f;
    FV First{0, 0, 0}, Last{0, 0, 0};
    for (int k = 0; k <= N; k++)
    {
        const FV Pk = R.Vertices[k].P;
        FV T;
        if (k == 0)
            T = Unit(Sub(R.Vertices[1].P, Pk));
        else
        {
            const FV Back = Sub(Pk, R.Vertices[k - 1].P);
            L += std::sqrt(Length2(Back));
            if (k == N)
                T = Unit(Back);
            else
            {
                // An inner tangent halves the angle between the link coming in and the link going
                // out.
                const FV In = Unit(Back);
                T = Unit(Mul(Add(In, Unit(Sub(R.Vertices[k + 1].P, Pk))), 0.5f));
                // If the rope folds straight back, the two directions cancel and Unit returns
                // zero. The incoming direction then stands in, so the ring does not collapse to a
                // point.
                if (Length2(T) <= 0.01f)
                    T = In;
            }
        }
        if (k == 0)
            First = T;
        if (k == N)
            Last = T;
        // Crossing with the X axis fails when the tangent runs along it, so the Z axis takes over
        // from 0.99 up. For a rope hanging straight down, T = (0,0,-1) gives A = (0,1,0) and B =
        // (1,0,0).
        const FV A = Unit(std::fabs(T.x) < 0.99f ? Cross({1, 0, 0}, T) : Cross({0, 0, 1}, T));
        const FV B = Unit(Cross(T, A));
        const float Vk = L * InvV;
        for (int s = 0; s < 6; s++)
        {
            const FV D = Add(Mul(B, RingCos[s]), Mul(A, RingSin[s]));
            V[7 * k + s] = {Add(Pk, Mul(D, R.Radius)), D, (float)s / 6.0f * R.UScale, Vk};
        }
        // The seventh vertex repeats the first one's place and normal but ends the texture at
        // UScale. Without it the last face would run the texture backwards to 0.
        V[7 * k + 6] = V[7 * k];
        V[7 * k + 6].U = R.UScale;
    }
    const int Rim = 7 * (N + 1);
    // The start cap faces against the first tangent and the end cap along the last one, so both
    // face outwards.
    const FV Normals[2] = {{-First.x, -First.y, -First.z}, Last};
    const float Vs[2] = {0.0f, V[7 * N].V};
    const int Rings[2] = {0, 7 * N};
    const int Centres[2] = {0, N};
    for (int Cap = 0; Cap < 2; Cap++)
    {
        FRefTubeVertex* C = V + Rim + 7 * Cap;
        *C = {R.Vertices[Centres[Cap]].P, Normals[Cap], 0.0f, Vs[Cap]};
        // The caps reuse ring positions, so the rings must be complete by now. They need their own
        // vertices because their normals differ from the rings'.
        for (int s = 0; s < 6; s++)
            C[1 + s] = {V[Rings[Cap] + s].P, Normals[Cap], (float)s / 6.0f * R.UScale, Vs[Cap]};
    }
}

// One step in a fixed order: time step, wind, phases, Verlet, rods, clamp, tube. p and g are the
// tables from NoiseTables.
void RefUpdate(FRefRope& R, const std::vector<int>& p, const std::vector<float>& g)
{
    // Moves the step 5% of the way to 0.005 on each update: 0.03333 becomes about 0.03191 first,
    // and is very close to 0.005 after 200.
    R.Smooth = R.Smooth * (1.0f - 0.05f) + 0.05f * 0.005f;
    const float dt = R.Smooth;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        float a = std::fmod(R.ScaleU * (V.U + R.PhaseU), 256.0f);
        float b = std::fmod(R.ScaleV * (V.V + R.PhaseV), 256.0f);
        // Maps noise from -1..1 to 0..1, the blend between WindMin and WindMax. Noise of 0 gives a
        // wind x of -40 + 0.5 x 100 = 10.
        const float wx = 0.5f + 0.5f * RefNoise(p, g, a, b);
        // The three axes read the same noise at different places, so they vary apart. The shifts
        // add up: the z sample lies 102.46 and 91.34 from the x sample, before wrapping.
        a = std::fmod(a + 12.34f, 256.0f);
        b = std::fmod(b + 56.78f, 256.0f);
        const float wy = 0.5f + 0.5f * RefNoise(p, g, a, b);
        a = std::fmod(a + 90.12f, 256.0f);
        b = std::fmod(b + 34.56f, 256.0f);
        const float wz = 0.5f + 0.5f * RefNoise(p, g, a, b);
        V.Wind = {R.WindMin.x + wx * (R.WindMax.x - R.WindMin.x), R.WindMin.y + wy * (R.WindMax.y - R.WindMin.y),
                  R.WindMin.z + wz * (R.WindMax.z - R.WindMin.z)};
    }
    // Advanced after the wind is sampled, so this step's wind used the old phases.
    R.PhaseU = std::fmod(R.PhaseU + R.SpeedU * dt, 256.0f);
    R.PhaseV = std::fmod(R.PhaseV + R.SpeedV * dt, 256.0f);
    const float dt2 = dt * dt;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        const FV Acc = Add(Add(V.Wind, R.Gravity), {0, 0, 0});
        const FV P = V.P;
        // New place = 2P - Old + Acc x dt2. With P = 10, Old = 9, Acc = -950 and dt = 0.005 that
        // is 10.97625. P was copied first because it becomes Old below.
        V.P = Add(Sub(Mul(P, 2.0f), V.Old), Mul(Acc, dt2));
        V.P = {RefClamp(V.P.x), RefClamp(V.P.y), RefClamp(V.P.z)};
        V.Old = {RefClamp(P.x), RefClamp(P.y), RefClamp(P.z)};
    }
    // Each rod sees what the rods before it have already moved, so the result depends on rod order
    // as well as on the number of passes.
    for (int pass = 0; pass < R.RodIterations; pass++)
        for (const FRefRod& Rod : R.Rods)
        {
            FRefVertex& A = R.Vertices[Rod.A];
            FRefVertex& B = R.Vertices[Rod.B];
            const FV d = Sub(B.P, A.P);
            const float Len = std::sqrt(Length2(d));
            // Ends at the same point give no direction to push along and would divide by zero. One
            // end is nudged along x instead, and a later pass can then work on the rod. Written
            // this way, the test also catches a NaN length.
            if (!(Len > 0.0f))
            {
                (A.bFixed ? B : A).P.x += 0.1f;
                continue;
            }
            if (!A.bFixed && !B.bFixed)
            {
                // Both ends free: each takes half the error. A rod of 10 stretched to 12 moves
                // each end 1 unit inwards; a short rod makes K negative and pushes them apart.
                const float K = 0.5f * (Len - Rod.Length) / Len;
                A.P = Add(A.P, Mul(d, K));
                B.P = Sub(B.P, Mul(d, K));
            }
            else
            {
                // With one end held, the other takes the whole error, 2 units in the same example.
                const float K = (Len - Rod.Length) / Len;
                if (!A.bFixed)
                    A.P = Add(A.P, Mul(d, K));
                else
                    B.P = Sub(B.P, Mul(d, K));
            }
        }
    // The rods have moved vertices since the first clamp, so it is repeated before the tube is
    // built from them.
    for (FRefVertex& V : R.Vertices)
    {
        V.P = {RefClamp(V.P.x), RefClamp(V.P.y), RefClamp(V.P.z)};
        V.Old = {RefClamp(V.Old.x), RefClamp(V.Old.y), RefClamp(V.Old.z)};
    }
    RefTube(R);
}

// Exact on purpose, with no tolerance. A NaN equals nothing, so it counts as a difference.
bool Same(FV a, const FVector& b)
{
    return a.x == b.X && a.y == b.Y && a.z == b.Z;
}

bool SameRope(const UKvSBRope* Body, const FRefRope& R)
{
    for (size_t i = 0; i < R.Vertices.size(); i++)
        if (!Same(R.Vertices[i].P, Body->Vertices((INT)i).Position))
            return false;
    const TArray<FSBRenderVertex>& Tube = Body->RenderVertices.Vertices;
    // Checked before the loop, which indexes the engine's array by the reference's size.
    if ((size_t)Tube.Num() != R.Tube.size())
        return false;
    for (size_t i = 0; i < R.Tube.size(); i++)
    {
        const FSBRenderVertex& E = Tube((INT)i);
        const FRefTubeVertex& F = R.Tube[i];
        if (!Same(F.P, E.Position) || !Same(F.N, E.Normal) || F.U != E.U || F.V != E.V)
            return false;
    }
    return true;
}

// Flattens the gradient pairs: entry i lands at g[2i] and g[2i + 1].
void NoiseTables(std::vector<int>& p, std::vector<float>& g)
{
    const FPerlinNoise& Noise = Level->Noise;
    p.assign(Noise.Permutation, Noise.Permutation + FPerlinNoise::SIZE);
    g.clear();
    for (INT i = 0; i < FPerlinNoise::SIZE; i++)
        g.push_back(Noise.Gradient2[i][0]), g.push_back(Noise.Gradient2[i][1]);
}

// First proves on an untimed pair that both sides agree, then times one of them. Engine and plain
// runs share all the setup, so only the inner loop differs.
void RunRope(benchmark::State& State, bool bEngine)
{
    StartOnce();
    std::vector<int> p;
    std::vector<float> g;
    NoiseTables(p, g);
    {
        AKvSBRopeActor* Checked = NewRope<AKvSBRopeActor>();
        FRefRope Reference = RefRope(Checked);
        for (INT s = 0; s < Steps; s++)
        {
            Checked->SoftBody->Update();
            RefUpdate(Reference, p, g);
        }
        // After an error the timed loop below does not run, which leaves Done at 0; the counter at
        // the end guards against dividing by it.
        if (!SameRope((UKvSBRope*)Checked->SoftBody, Reference))
            State.SkipWithError("the rope and the reference end with different positions or tubes");
        Destroy(Checked);
    }

    long Done = 0;
    long Allocations = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        AKvSBRopeActor* Owner = NewRope<AKvSBRopeActor>();
        UKvSoftBody* Body = Owner->SoftBody;
        FRefRope R = RefRope(Owner);
        // The first update makes the render mesh and the tube's storage.
        Body->Update();
        RefUpdate(R, p, g);
        // Installed after the first update so that its allocations are not counted. The counter
        // lives only for this iteration, so GMalloc must be put back before the scope ends.
        FCountingMalloc Counter(GMalloc);
        GMalloc = &Counter;
        State.ResumeTiming();
        // Starts at 1 because the first update is already done, leaving 199 timed updates.
        for (INT s = 1; s < Steps; s++)
        {
            if (bEngine)
                Body->Update();
            else
                RefUpdate(R, p, g);
        }
        State.PauseTiming();
        GMalloc = Counter.Inner;
        Allocations += bEngine ? Counter.Calls : 0;
        benchmark::DoNotOptimize(R.Tube.data());
        Destroy(Owner);
        State.ResumeTiming();
        Done += Steps - 1;
    }
    // A rate divides Done by the elapsed time; inverting it gives the time per update.
    State.counters["NsPerUpdate"] =
        benchmark::Counter((double)Done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerUpdate"] = (double)Allocations / (double)(Done ? Done : 1);
}

/*-----------------------------------------------------------------------------
	The chain's relaxation.
-----------------------------------------------------------------------------*/

// The chain's vertices bent: each free one pushed sideways and down.
void Bend(TArray<FSBVertex>& Vertices)
{
    // Vertex 0 stays where it is. Vertex 8, for example, goes to (3, 6, -104). Neighbours end at
    // least 13 apart against a segment length of 10, so the rods have real work to do.
    for (INT k = 1; k < Vertices.Num(); k++)
        Vertices(k).Position = FVector(3.0f * (k % 7), 2.0f * (k % 5), -13.0f * k);
}

void RefNormalize(std::vector<FV>& P, const std::vector<bool>& Fixed, const std::vector<FRefRod>& Rods, int Passes)
{
    // With 8 passes this is pass 4, the fifth one run.
    const int Biased = Passes / 2;
    for (int Pass = 0; Pass < Passes; Pass++)
    {
        // The shares add up to 1, so the biased pass still corrects the full error but moves B
        // more. For a rod of 10 stretched to 13, A moves 0.6 and B 2.4, instead of 1.5 each.
        const float ShareA = Pass == Biased ? 0.2f : 0.5f, ShareB = Pass == Biased ? 0.8f : 0.5f;
        for (const FRefRod& Rod : Rods)
        {
            FV& A = P[Rod.A];
            FV& B = P[Rod.B];
            const FV D = Sub(B, A);
            const float Len = std::sqrt(Length2(D));
            if (!(Len > 0.0f))
            {
                (Fixed[Rod.A] ? B : A).x += 0.1f;
                continue;
            }
            const float E = (Len - Rod.Length) / Len;
            if (Fixed[Rod.A])
                B = Sub(B, Mul(D, E));
            else if (Fixed[Rod.B])
                A = Add(A, Mul(D, E));
            else
            {
                A = Add(A, Mul(Mul(D, E), ShareA));
                B = Sub(B, Mul(Mul(D, E), ShareB));
            }
        }
    }
}

// Unlike RunRope, it keeps one actor for the whole run and puts the bent positions back before
// each relaxation.
void RunChain(benchmark::State& State, bool bEngine)
{
    StartOnce();
    AKvSBChainActor* Owner = NewRope<AKvSBChainActor>();
    UKvSoftBody* Body = Owner->SoftBody;
    Bend(Body->Vertices);
    // Kept as whole vertices so that the timed loop can restore the body with one copy.
    const TArray<FSBVertex> Start = Body->Vertices;
    std::vector<FV> Bent, P;
    std::vector<bool> Fixed;
    std::vector<FRefRod> Rods;
    for (const FSBVertex& V : Start)
    {
        Bent.push_back({V.Position.X, V.Position.Y, V.Position.Z});
        Fixed.push_back(V.IsFixed() != 0);
    }
    for (const FSBLengthConstraint& Rod : Body->Rods)
        Rods.push_back({Rod.A, Rod.B, Rod.Length});

    P = Bent;
    Body->Normalize();
    RefNormalize(P, Fixed, Rods, Body->RodIterations);
    for (size_t i = 0; i < P.size(); i++)
        if (!Same(P[i], Body->Vertices((INT)i).Position))
            State.SkipWithError("the chain and the reference relax to different positions");

    long Done = 0;
    for (auto _ : State)
    {
        for (INT r = 0; r < Relaxations; r++)
        {
            if (bEngine)
            {
                // Without this, later rounds would start from an already relaxed chain. The copy
                // is inside the timed part on both sides, but this one moves whole FSBVertex
                // records and the plain one only positions.
                appMemcpy(Body->Vertices.GetData(), Start.GetData(), Start.Num() * (INT)sizeof(FSBVertex));
                Body->Normalize();
            }
            else
            {
                std::memcpy(P.data(), Bent.data(), Bent.size() * sizeof(FV));
                RefNormalize(P, Fixed, Rods, 8);
            }
        }
        benchmark::DoNotOptimize(P.data());
        benchmark::DoNotOptimize(Body->Vertices.GetData());
        Done += Relaxations;
    }
    State.counters["NsPerNormalize"] =
        benchmark::Counter((double)Done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Destroy(Owner);
}

void BM_RopeUpdate(benchmark::State& State) { RunRope(State, true); }
void BM_PlainRopeUpdate(benchmark::State& State) { RunRope(State, false); }
void BM_ChainNormalize(benchmark::State& State) { RunChain(State, true); }
void BM_PlainChainNormalize(benchmark::State& State) { RunChain(State, false); }

BENCHMARK(BM_RopeUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRopeUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainNormalize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainChainNormalize)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Each pair names its benchmarks by string, so these must match the functions registered
    // above; renaming one means changing both places.
    return RunBenchmarks(argc, argv,
                         {{"rope update (step and tube) at 64 segments vs plain loops", "BM_RopeUpdate",
                           "BM_PlainRopeUpdate", 1.5},
                          {"chain relaxation of 64 links x 8 passes vs a plain loop", "BM_ChainNormalize",
                           "BM_PlainChainNormalize", 1.5}});
}
