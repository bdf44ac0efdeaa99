// The cloth patch's Update (the step and the mesh's refill with its
// normals) at 16 x 16 quads with its top row pinned, and the strip door's at
// 8 strips of 12 segments, 200 steps each with wind, against plain Verlet,
// noise and rod loops over std::vectors followed by plain loops filling the
// positions, normals and texture coordinates the same way. Each pair ends
// with the same positions and normals. Counters: the engine's heap calls per
// update in the step (none) and in the mesh's refill (its vertex stream, its
// UV-stream list and that stream's UVs are released and made again).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/SoftBodyReference.h"
#include "core/XnPackage.h"
#include "mesh/XnStaticMesh.h"
#include "softbody/XnSBPatch.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
constexpr INT Steps = 200;

// Created once by StartOnce and shared by every cloth as its XLevel. NoiseTables also reads its
// noise, so StartOnce has to run first.
ULevel* Level;

void StartOnce()
{
    if (Level)
        return;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    Level = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass());
}

// A patch of 16 x 16 quads of 8 hanging from its top row, or a door of 8
// strips of 12 segments, in the wind.
template <class T>
T* NewCloth()
{
    // The type alone picks the shape. The patch has 17 * 17 = 289 grid vertices, the door 8 * 2 *
    // 13 = 208, because its strips share none.
    T* Owner = (T*)UObject::StaticConstructObject(T::StaticClass());
    Owner->XLevel = Level;
    Owner->DrawScale = 1.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    Owner->CollisionRadius = 4.0f;
    const bool bDoor = std::is_same_v<T, AKvSBStripDoorActor>;
    Owner->NumColumns = bDoor ? 8 : 16;
    Owner->NumRows = bDoor ? 12 : 16;
    Owner->ColumnSpacing = bDoor ? 12.0f : 8.0f;
    Owner->RowSpacing = 8.0f;
    Owner->bPinTopRow = 1;
    Owner->TexUScale = 2.0f;
    Owner->TexVScale = 1.5f;
    Owner->Build();
    // The body is fetched only after Build. Its gravity and wind must be set before RefCloth
    // copies them, or the two sides would simulate different weather.
    UKvSoftBody* Body = Owner->SoftBody;
    Body->Gravity = FVector(0, 0, -950);
    Body->WindMin = FVector(-40, -60, -5);
    Body->WindMax = FVector(60, 80, 5);
    Body->WindScaleU = 0.3f;
    Body->WindScaleV = 0.2f;
    Body->WindSpeedU = 3.0f;
    Body->WindSpeedV = 1.0f;
    Body->WindPhaseU = 10.0f;
    Body->WindPhaseV = 20.0f;
    return Owner;
}

void Destroy(AKvSBPatchActor* Owner)
{
    // Destruction goes from the inside out, since the mesh is reached through the body and the
    // body through the owner. The mesh pointer may still be null if no update has run.
    if (Owner->SoftBody->PseudoMesh)
        Owner->SoftBody->PseudoMesh->ConditionalDestroy();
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
FV Unit(FV a)
{
    const float s = Length2(a);
    // The limit applies to the squared length, so vectors shorter than about 0.0003 become zero
    // and are not divided by a tiny length.
    if (s < 1e-7f)
        return {0, 0, 0};
    const float l = std::sqrt(s);
    return {a.x / l, a.y / l, a.z / l};
}
FV Clamped(FV a) { return {RefClamp(a.x), RefClamp(a.y), RefClamp(a.z)}; }

struct FRefVertex
{
    FV P, Old, Wind;
    float U, V;
    bool bFixed;
};
struct FRefRod
{
    int A, B;
    float Length;
};
struct FRefCloth
{
    bool bDoor;
    int C, R;
    std::vector<FRefVertex> Vertices;
    std::vector<FRefRod> Rods;
    // The mesh: positions, normals, texture coordinates.
    std::vector<FV> Positions, Normals;
    std::vector<float> Us, Vs;
    FV Min, Max;
    FV Gravity, WindMin, WindMax;
    float ScaleU, ScaleV, SpeedU, SpeedV, PhaseU, PhaseV;
    // RefCloth does not copy this start value from the body, so it has to equal the one the body
    // begins with for the exact comparison to hold.
    float Smooth = 0.03333f;
    int Iterations, RodIterations;
    float UScale, VScale;
};

// Takes a snapshot of a freshly built cloth. It must be made before the first Update, because
// Smooth starts from its initial value and not from the body's current one.
FRefCloth RefCloth(const AKvSBPatchActor* Owner, bool bDoor)
{
    const UKvSoftBody* Body = Owner->SoftBody;
    FRefCloth R;
    R.bDoor = bDoor;
    R.C = Owner->NumColumns;
    R.R = Owner->NumRows;
    for (const FSBVertex& V : Body->Vertices)
        R.Vertices.push_back({{V.Position.X, V.Position.Y, V.Position.Z},
                              {V.OldPosition.X, V.OldPosition.Y, V.OldPosition.Z},
                              {0, 0, 0},
                              V.U,
                              V.V,
                              V.IsFixed() != 0});
    // The rods keep the body's order. Each is solved on positions already moved by earlier rods,
    // so another order would end in other positions.
    for (const FSBLengthConstraint& Rod : Body->Rods)
        R.Rods.push_back({Rod.A, Rod.B, Rod.Length});
    R.Gravity = {Body->Gravity.X, Body->Gravity.Y, Body->Gravity.Z};
    R.WindMin = {Body->WindMin.X, Body->WindMin.Y, Body->WindMin.Z};
    R.WindMax = {Body->WindMax.X, Body->WindMax.Y, Body->WindMax.Z};
    R.ScaleU = Body->WindScaleU, R.ScaleV = Body->WindScaleV;
    R.SpeedU = Body->WindSpeedU, R.SpeedV = Body->WindSpeedV;
    R.PhaseU = Body->WindPhaseU, R.PhaseV = Body->WindPhaseV;
    R.Iterations = Body->Iterations, R.RodIterations = Body->RodIterations;
    R.UScale = Owner->TexUScale, R.VScale = Owner->TexVScale;
    const size_t N = R.Vertices.size();
    R.Positions.resize(N), R.Normals.resize(N), R.Us.resize(N), R.Vs.resize(N);
    return R;
}

// One step in fixed order: smooth the time step, sample the wind, advance its phases, integrate,
// then satisfy the rods and take the bounds. SameCloth compares exactly, so even the order of the
// float operations counts.
void RefStep(FRefCloth& R, const std::vector<int>& p, const std::vector<float>& g)
{
    // The time step moves 5% of the way towards 0.005 at each call: 0.03333 becomes about 0.03191
    // at the first.
    R.Smooth = R.Smooth * (1.0f - 0.05f) + 0.05f * 0.005f;
    const float dt = R.Smooth;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        float a = std::fmod(R.ScaleU * (V.U + R.PhaseU), 256.0f);
        float b = std::fmod(R.ScaleV * (V.V + R.PhaseV), 256.0f);
        // Noise is turned into a weight between the wind limits. A noise of 0 gives 0.5, which
        // with x limits of -40 and 60 is a wind of 10.
        const float wx = 0.5f + 0.5f * RefNoise(p, g, a, b);
        // The three axes read the same noise at shifted points, and the shifts add up: z is
        // sampled 102.46 and 91.34 away from x, before wrapping at 256.
        a = std::fmod(a + 12.34f, 256.0f);
        b = std::fmod(b + 56.78f, 256.0f);
        const float wy = 0.5f + 0.5f * RefNoise(p, g, a, b);
        a = std::fmod(a + 90.12f, 256.0f);
        b = std::fmod(b + 34.56f, 256.0f);
        const float wz = 0.5f + 0.5f * RefNoise(p, g, a, b);
        V.Wind = {R.WindMin.x + wx * (R.WindMax.x - R.WindMin.x), R.WindMin.y + wy * (R.WindMax.y - R.WindMin.y),
                  R.WindMin.z + wz * (R.WindMax.z - R.WindMin.z)};
    }
    // The phases advance after sampling, so this step's wind uses the old ones. The wrap keeps
    // them from growing without limit and losing precision.
    R.PhaseU = std::fmod(R.PhaseU + R.SpeedU * dt, 256.0f);
    R.PhaseV = std::fmod(R.PhaseV + R.SpeedV * dt, 256.0f);
    const float dt2 = dt * dt;
    for (FRefVertex& V : R.Vertices)
    {
        if (V.bFixed)
            continue;
        const FV Acc = Add(Add(V.Wind, R.Gravity), {0, 0, 0});
        // The position before the move is kept because it becomes Old. Velocity is not stored; it
        // is the difference between P and Old. From rest, gravity alone lowers a vertex by about
        // 0.97 in the first step.
        const FV P = V.P;
        V.P = Clamped(Add(Sub(Mul(P, 2.0f), V.Old), Mul(Acc, dt2)));
        V.Old = Clamped(P);
    }
    for (int it = 0; it < R.Iterations; it++)
    {
        // Clamping comes before the rods in each iteration, so what the last rod pass writes stays
        // unclamped until the next step.
        for (FRefVertex& V : R.Vertices)
            if (!V.bFixed)
                V.P = Clamped(V.P), V.Old = Clamped(V.Old);
        for (int pass = 0; pass < R.RodIterations; pass++)
            for (const FRefRod& Rod : R.Rods)
            {
                FRefVertex& A = R.Vertices[Rod.A];
                FRefVertex& B = R.Vertices[Rod.B];
                const FV d = Sub(B.P, A.P);
                const float Len = std::sqrt(Length2(d));
                // Coinciding ends give no direction and would divide by zero, so one end is nudged
                // along x and the rod waits for the next pass. Written this way, the test also
                // catches a NaN length.
                if (!(Len > 0.0f))
                {
                    (A.bFixed ? B : A).P.x += 0.1f;
                    continue;
                }
                if (!A.bFixed && !B.bFixed)
                {
                    // Each end takes half the error. A rod of length 8 stretched to 10 gives K =
                    // 0.1, so both ends move 1 inwards. A compressed rod gives a negative K and
                    // pushes them apart.
                    const float K = 0.5f * (Len - Rod.Length) / Len;
                    A.P = Add(A.P, Mul(d, K));
                    B.P = Sub(B.P, Mul(d, K));
                }
                else
                {
                    // The free end takes the whole error: the same stretched rod gives K = 0.2 and
                    // a move of 2. If A is fixed, B moves without its own flag being tested.
                    const float K = (Len - Rod.Length) / Len;
                    if (!A.bFixed)
                        A.P = Add(A.P, Mul(d, K));
                    else
                        B.P = Sub(B.P, Mul(d, K));
                }
            }
    }
    // The bounds start from the first vertex, so the cloth must have at least one. They include
    // fixed vertices and are not compared by SameCloth.
    R.Min = R.Max = R.Vertices[0].P;
    for (const FRefVertex& V : R.Vertices)
    {
        R.Min = {std::min(R.Min.x, V.P.x), std::min(R.Min.y, V.P.y), std::min(R.Min.z, V.P.z)};
        R.Max = {std::max(R.Max.x, V.P.x), std::max(R.Max.y, V.P.y), std::max(R.Max.z, V.P.z)};
    }
}

// The grid's mesh: each normal the unit sum of the units of the crossed
// neighbour pairs (up, right, down, left in turn).
void RefPatchMesh(FRefCloth& R)
{
    // A row of C quads has C + 1 vertices, so with 16 columns the vertex below v is v + 17.
    const int C = R.C, Rows = R.R, Row = C + 1;
    for (int j = 0; j <= Rows; j++)
        for (int i = 0; i <= C; i++)
        {
            const int v = i + j * Row;
            const FV P = R.Vertices[v].P;
            const bool Has[4] = {j > 0, i < C, j < Rows, i > 0};
            const int Other[4] = {v - Row, v + 1, v + Row, v - 1};
            // Entries for missing neighbours stay unset, and the loop below reads a pair only when
            // both of its flags are true.
            FV D[4];
            for (int n = 0; n < 4; n++)
                if (Has[n])
                    D[n] = Sub(R.Vertices[Other[n]].P, P);
            FV Sum{0, 0, 0};
            // The last pair wraps from left back to up. An inner vertex sums four normals, one on
            // an edge two and a corner one. Taking units first gives each the same weight whatever
            // its area.
            for (int n = 0; n < 4; n++)
                if (Has[n] && Has[(n + 1) % 4])
                    Sum = Add(Sum, Unit(Cross(D[n], D[(n + 1) % 4])));
            R.Positions[v] = P;
            R.Normals[v] = Unit(Sum);
            R.Us[v] = R.Vertices[v].U * R.UScale;
            R.Vs[v] = R.Vertices[v].V * R.VScale;
        }
}

// The door's mesh: strip by strip, each side's vertex with its partner.
void RefDoorMesh(FRefCloth& R)
{
    const int S = R.C, N = R.R;
    for (int s = 0; s < S; s++)
    {
        const int b = 2 * (N + 1) * s;
        for (int k = 0; k <= N; k++)
        {
            // A strip's left side is stored downwards and its right side back upwards. With 12
            // segments, the first strip pairs 0 with 25 and 12 with 13, so the vertex above is L -
            // 1 on the left but Rt + 1 on the right.
            const int L = b + k, Rt = b + 2 * N + 1 - k;
            const FV PL = R.Vertices[L].P, PR = R.Vertices[Rt].P;
            const FV ToR = Sub(PR, PL), ToL = Sub(PL, PR);
            FV SumL{0, 0, 0}, SumR{0, 0, 0};
            // The segment above and the one below each add a normal, so the two ends of a strip
            // get just one. The cross operands are swapped between the sides so that both normals
            // face the same way.
            if (k > 0)
            {
                SumL = Add(SumL, Unit(Cross(Sub(R.Vertices[L - 1].P, PL), ToR)));
                SumR = Add(SumR, Unit(Cross(ToL, Sub(R.Vertices[Rt + 1].P, PR))));
            }
            if (k < N)
            {
                SumL = Add(SumL, Unit(Cross(ToR, Sub(R.Vertices[L + 1].P, PL))));
                SumR = Add(SumR, Unit(Cross(Sub(R.Vertices[Rt - 1].P, PR), ToL)));
            }
            R.Positions[L] = PL, R.Normals[L] = Unit(SumL);
            R.Positions[Rt] = PR, R.Normals[Rt] = Unit(SumR);
            // U comes from the strip number and not from the vertex. Strip 3 of 8 with a scale of
            // 2 runs from 0.75 to 1.0, where strip 4 begins.
            R.Us[L] = (float)s / (float)S * R.UScale;
            R.Us[Rt] = (float)(s + 1) / (float)S * R.UScale;
            R.Vs[L] = R.Vertices[L].V * R.VScale;
            R.Vs[Rt] = R.Vertices[Rt].V * R.VScale;
        }
    }
}

void RefUpdate(FRefCloth& R, const std::vector<int>& p, const std::vector<float>& g)
{
    RefStep(R, p, g);
    if (R.bDoor)
        RefDoorMesh(R);
    else
        RefPatchMesh(R);
}

bool Same(FV a, const FVector& b)
{
    // Equality is exact, with no tolerance, so a reference loop that merely rounds differently
    // fails the check.
    return a.x == b.X && a.y == b.Y && a.z == b.Z;
}

bool SameCloth(const UKvSBPatch* Body, const FRefCloth& R)
{
    const UStaticMesh* Mesh = Body->PseudoMesh;
    // The count is tested first because the loop indexes the mesh's streams with the reference's
    // vertex numbers.
    if (!Mesh || (size_t)Mesh->VertexStream.Vertices.Num() != R.Vertices.size())
        return false;
    for (size_t i = 0; i < R.Vertices.size(); i++)
    {
        const FStaticMeshVertex& E = Mesh->VertexStream.Vertices((INT)i);
        const FStaticMeshUV& UV = Mesh->UVStreams(0).Vertices((INT)i);
        if (!Same(R.Vertices[i].P, Body->Vertices((INT)i).Position) || !Same(R.Positions[i], E.Position) ||
            !Same(R.Normals[i], E.Normal) || R.Us[i] != UV.U || R.Vs[i] != UV.V)
            return false;
    }
    return true;
}

void NoiseTables(std::vector<int>& p, std::vector<float>& g)
{
    const FPerlinNoise& Noise = Level->Noise;
    p.assign(Noise.Permutation, Noise.Permutation + FPerlinNoise::SIZE);
    g.clear();
    // The gradient pairs are flattened, so entry i is found at g[2 * i] and g[2 * i + 1].
    for (INT i = 0; i < FPerlinNoise::SIZE; i++)
        g.push_back(Noise.Gradient2[i][0]), g.push_back(Noise.Gradient2[i][1]);
}

template <class T>
void RunCloth(benchmark::State& State, bool bEngine)
{
    const bool bDoor = std::is_same_v<T, AKvSBStripDoorActor>;
    StartOnce();
    std::vector<int> p;
    std::vector<float> g;
    NoiseTables(p, g);
    {
        // An untimed check runs both sides in lockstep for all 200 steps. If they differ, the
        // error makes the timed loop below run no iterations.
        T* Checked = NewCloth<T>();
        FRefCloth Reference = RefCloth(Checked, bDoor);
        for (INT s = 0; s < Steps; s++)
        {
            Checked->SoftBody->Update();
            RefUpdate(Reference, p, g);
        }
        if (!SameCloth((UKvSBPatch*)Checked->SoftBody, Reference))
            State.SkipWithError("the cloth and the reference end with different positions, normals or UVs");
        Destroy(Checked);
    }

    long Done = 0, StepCalls = 0, MeshCalls = 0;
    for (auto _ : State)
    {
        // Each iteration gets a new cloth outside the timing, so every measured run starts from
        // the same state.
        State.PauseTiming();
        T* Owner = NewCloth<T>();
        UKvSBPatch* Body = (UKvSBPatch*)Owner->SoftBody;
        FRefCloth R = RefCloth(Owner, bDoor);
        // The first update makes the mesh, its strip and section.
        Body->Update();
        // The reference makes the first step too, so both sides enter the timed part at the same
        // point.
        RefUpdate(R, p, g);
        FCountingMalloc Counter(GMalloc);
        // Counting starts only after the first update, which keeps the mesh's creation out of the
        // figures.
        GMalloc = &Counter;
        State.ResumeTiming();
        for (INT s = 1; s < Steps; s++)
        {
            if (bEngine)
            {
                // Update's two halves, counted apart.
                const long Before = Counter.Calls;
                // The qualified name bypasses virtual dispatch and runs the base class's step
                // alone. UpdateBuffers is then called by hand, which lets the heap calls of the
                // two be told apart.
                Body->UKvSoftBody::Update();
                StepCalls += Counter.Calls - Before;
                Body->UpdateBuffers();
            }
            else
                RefUpdate(R, p, g);
        }
        State.PauseTiming();
        // The allocator must be put back before Counter goes out of scope, or GMalloc would point
        // at a dead object. Destroy also runs uncounted this way.
        GMalloc = Counter.Inner;
        MeshCalls += bEngine ? Counter.Calls : 0;
        benchmark::DoNotOptimize(R.Normals.data());
        Destroy(Owner);
        State.ResumeTiming();
        Done += Steps - 1;
    }
    // MeshCalls has gathered the totals so far; taking away the step's share leaves the mesh
    // refill's.
    MeshCalls -= StepCalls;
    // The rate would be updates per second, and inverting it gives time per update. Done adds 199
    // per iteration because the first step is not timed.
    State.counters["NsPerUpdate"] =
        benchmark::Counter((double)Done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Done is still zero when the check has failed, so the divisor falls back to 1.
    State.counters["StepHeapCallsPerUpdate"] = (double)StepCalls / (double)(Done ? Done : 1);
    State.counters["MeshHeapCallsPerUpdate"] = (double)MeshCalls / (double)(Done ? Done : 1);
}

void BM_PatchUpdate(benchmark::State& State) { RunCloth<AKvSBPatchActor>(State, true); }
void BM_PlainPatchUpdate(benchmark::State& State) { RunCloth<AKvSBPatchActor>(State, false); }
void BM_StripDoorUpdate(benchmark::State& State) { RunCloth<AKvSBStripDoorActor>(State, true); }
void BM_PlainStripDoorUpdate(benchmark::State& State) { RunCloth<AKvSBStripDoorActor>(State, false); }

BENCHMARK(BM_PatchUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPatchUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripDoorUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStripDoorUpdate)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"cloth patch update (step and mesh) at 16 x 16 vs plain loops", "BM_PatchUpdate",
                           "BM_PlainPatchUpdate", 1.5},
                          {"strip door update (step and mesh) at 8 strips x 12 vs plain loops", "BM_StripDoorUpdate",
                           "BM_PlainStripDoorUpdate", 1.5}});
}
