// Static-mesh collision against plain loops over every triangle, on the
// same queries, results checked equal before timing:
// - zero-extent lines on meshes of 12 (a cube), 1,000, 2,000 and 10,000
//   triangles (spheres of 100 on a lattice), against each triangle's plane
//   crossing and edge-plane test in mesh space;
// - swept boxes of extent (20, 20, 40) and boxes at rest on the 2,000, against
//   the clip of every triangle in turn (warm world copy of a static owner);
//   also reported: a cold entry each query and a moving owner.
// Counters: time and heap allocations per query.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "core/XnCache.h"
#include "physics/XnStaticMeshCollision.h"
#include "tools/MeshCollisionBuilder.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT QueryCount = 1000;

DWORD GSeed = 53;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

struct FQuery
{
    // Both points are in world space.
    FVector Start, End;
};

// The plain loop's own copy of the world data (as the entry holds it).
struct FLoopCopy
{
    // Owns the memory into which Data points. A copied FLoopCopy would still point into the block
    // of the original, so it has to stay where it was filled.
    std::vector<BYTE> Block;
    FCachedCollisionData* Data = nullptr;
    void Take(AActor* Owner, UStaticMesh* Mesh)
    {
        // Header, faces and vertices follow one another in a single block, sized from the mesh's
        // counts, so the mesh must be built before this call. The 16 extra bytes leave room for
        // the alignment below.
        Block.assign(FCachedCollisionData::HeaderBytes + FCachedCollisionData::FaceBytes * Mesh->CollisionTriangles.Num() +
                         FCachedCollisionData::VertexBytes * Mesh->VertexStream.Vertices.Num() + 16,
                     0);
        // Rounds up to the next multiple of 16, skipping at most 15 bytes: an address ending in
        // 0x08 moves to 0x10.
        BYTE* Aligned = (BYTE*)(((uintptr_t)Block.data() + 15) & ~(uintptr_t)15);
        Data = new (Aligned) FCachedCollisionData(Owner, Mesh);
    }
};

struct FScene
{
    UStaticMesh* Mesh = nullptr;
    AActor* Owner = nullptr;  // static
    AActor* Moving = nullptr; // not static, same place
    std::vector<FQuery> Queries;
    // Taken from Owner. Moving stands in the same place, so the matrix fits both.
    FMatrix WorldToLocal;
    FLoopCopy Copy;
};

void StartOnce()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    // Names come first, then classes, then the object system; Scene creates its objects only after
    // all of them.
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    GCache.Init(1 << 22, 1024, nullptr, 0);
}

AActor* NewOwner(UStaticMesh* Mesh, UBOOL bStatic)
{
    AActor* Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
    // Both owners of a scene get this same placement, so their answers can be required to be
    // identical. The yaw of 8192 is 45 degrees.
    Owner->Location = FVector(100, -50, 20);
    Owner->Rotation = FRotator(0, 8192, 0);
    Owner->DrawScale = 1.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    Owner->bStatic = bStatic;
    Owner->StaticMesh = Mesh;
    Owner->DrawType = DT_StaticMesh;
    return Owner;
}

// Whether a line end lies within 0.002 of a node's plane: the walk does not
// class a line as crossing a plane that near, the loop may (those queries
// are left out of the comparison set).
UBOOL NearANodePlane(const FScene& S, const FQuery& Q)
{
    const FVector A = S.WorldToLocal.TransformFVector(Q.Start), B = S.WorldToLocal.TransformFVector(Q.End);
    // The margin of 0.01 is wider than the 0.002 tested below, so a node that the segment only
    // just misses is still examined.
    const FVector Lo(fminf(A.X, B.X) - 0.01f, fminf(A.Y, B.Y) - 0.01f, fminf(A.Z, B.Z) - 0.01f);
    const FVector Hi(fmaxf(A.X, B.X) + 0.01f, fmaxf(A.Y, B.Y) + 0.01f, fmaxf(A.Z, B.Z) + 0.01f);
    for (const FStaticMeshCollisionNode& Node : S.Mesh->CollisionNodes)
    {
        // Only planes of nodes whose box the segment may reach matter.
        const FBox& Box = Node.BoundingBox;
        // A gap on one axis is enough to rule a node out. Without this test the endless planes of
        // far triangles would throw away many harmless queries.
        if (Box.Min.X > Hi.X || Box.Max.X < Lo.X || Box.Min.Y > Hi.Y || Box.Max.Y < Lo.Y || Box.Min.Z > Hi.Z ||
            Box.Max.Z < Lo.Z)
            continue;
        const FPlane& Plane = S.Mesh->CollisionTriangles(Node.TriangleIndex).Plane;
        if (fabsf(Plane.PlaneDot(A)) < 0.002f || fabsf(Plane.PlaneDot(B)) < 0.002f)
            return 1;
    }
    return 0;
}

// Scenes are built on demand and kept by triangle count. The list holds pointers, so references
// handed out earlier stay valid as it grows.
FScene& Scene(INT Triangles)
{
    static std::vector<std::pair<INT, FScene*>> Scenes;
    for (auto& Entry : Scenes)
        if (Entry.first == Triangles)
            return *Entry.second;
    StartOnce();
    // Starting the sequence over makes a scene depend on its triangle count alone, not on which
    // benchmarks ran before it.
    GSeed = 53;
    FScene* S = new FScene;
    S->Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    // Box queries must meet the triangles themselves, since the plain loops clip against those.
    S->Mesh->UseSimpleBoxCollision = 0;
    FMeshCollisionBuilder B;
    B.bBalanced = 1;
    FLOAT Reach = 60.0f;
    if (Triangles == 12)
        B.AddCube(FVector(0, 0, 0), 50);
    else
    {
        // Spheres of 100 triangles, 150 apart on a square lattice.
        const INT Count = Triangles / 100, Side = (INT)ceilf(sqrtf((FLOAT)Count));
        // For 2,000 triangles Count is 20 and Side is ceil(4.47) = 5, a lattice of five by four
        // spheres.
        for (INT i = 0; i < Count; i++)
            B.AddSphere(FVector((FLOAT)(i % Side) * 150.0f, (FLOAT)(i / Side) * 150.0f, 0), 40.0f + Random(20), 6, 10);
        Reach = (FLOAT)Side * 150.0f;
    }
    B.Build(S->Mesh);
    S->Owner = NewOwner(S->Mesh, 1);
    S->Moving = NewOwner(S->Mesh, 0);
    S->WorldToLocal = S->Owner->WorldToLocal();
    // The copy is made from the finished mesh and the placed owner, so it has to follow both.
    S->Copy.Take(S->Owner, S->Mesh);
    const FMatrix ToWorld = S->Owner->LocalToWorld();
    // A rejected query is replaced by a new draw, so every scene ends up with exactly QueryCount
    // of them.
    while ((INT)S->Queries.size() < QueryCount)
    {
        // Lines start in mesh space up to 60 outside the lattice: with Reach 750, from -60 to 810.
        // The owner's matrix then carries them to where the mesh stands in the world.
        const FVector A(Random(Reach + 120) - 60, Random(Reach + 120) - 60, Random(200) - 100);
        const FVector D(Random(600) - 300, Random(600) - 300, Random(200) - 100);
        const FQuery Q{ToWorld.TransformFVector(A), ToWorld.TransformFVector(A + D)};
        if (!NearANodePlane(*S, Q))
            S->Queries.push_back(Q);
    }
    Scenes.push_back({Triangles, S});
    return *S;
}

FLOAT PulledBack(FLOAT Time, const FQuery& Q)
{
    const FLOAT Len = (Q.End - Q.Start).Size();
    // The pull-back is a tenth of the line, held between 0.1 and 4 units, written as a fraction of
    // the length. A line of 20 gives 0.1, which is 2 units; a line of 200 gives 4 / 200 = 0.02, so
    // a hit at 0.5 is reported at 0.48.
    const FLOAT Back = 0.1f < 0.1f / Len ? 0.1f / Len : 0.1f < 4.0f / Len ? 0.1f : 4.0f / Len;
    Time -= Back;
    // A hit closer to the start than the pull-back is reported at 0.
    return Time < 0.0f ? 0.0f : Time < 1.0f ? Time : 1.0f;
}

// The references: every triangle in turn. Each answers the query's Time as
// the mesh reports it (1 for none).
FLOAT PlainLine(const FScene& S, const FQuery& Q)
{
    const FVector A = S.WorldToLocal.TransformFVector(Q.Start), B = S.WorldToLocal.TransformFVector(Q.End);
    // Starts above 1 so that a crossing exactly at the end of the line is still accepted.
    FLOAT Best = 2.0f;
    for (const FStaticMeshCollisionTriangle& T : S.Mesh->CollisionTriangles)
    {
        const FLOAT D0 = T.Plane.PlaneDot(A), D1 = T.Plane.PlaneDot(B);
        // The ends must lie on opposite sides, each at least 0.001 from the plane; the direction
        // of crossing does not matter. D1 - D0 is therefore at least 0.002 in size and the
        // division below cannot be by zero.
        if ((D0 > -0.001f && D1 > -0.001f) || (D0 < 0.001f && D1 < 0.001f))
            continue;
        // With D0 = 5 and D1 = -15 the crossing is at -5 / -20 = 0.25.
        const FLOAT Time = -D0 / (D1 - D0);
        // Only a nearer crossing is worth the edge test; of equal ones the first triangle wins.
        if (Time >= Best)
            continue;
        const FVector P = A + (B - A) * Time;
        // The crossing point must lie strictly behind all three edge planes, so a point exactly on
        // an edge is a miss.
        if (T.EdgePlanes[0].PlaneDot(P) < 0 && T.EdgePlanes[1].PlaneDot(P) < 0 && T.EdgePlanes[2].PlaneDot(P) < 0)
            Best = Time;
    }
    return Best <= 1.0f ? PulledBack(Best, Q) : 1.0f;
}

FLOAT PlainSweep(const FScene& S, const FQuery& Q, const FVector& Extent)
{
    FLOAT Best = 1.0f;
    for (INT i = 0; i < S.Mesh->CollisionTriangles.Num(); i++)
    {
        // Best is passed in as the limit, so each triangle can only shorten the sweep left by
        // those before it. The query stays in world space here, because the copied data does too.
        FClippedLine Clip(Q.Start, Q.End, Extent, Best);
        if (ClipWithTriangle(S.Copy.Data, &S.Mesh->CollisionTriangles(i), (_WORD)i, Clip) && Clip.bEntered)
            Best = Clip.T0;
    }
    return Best < 1.0f ? PulledBack(Best, Q) : 1.0f;
}

FLOAT PlainRest(const FScene& S, const FQuery& Q, const FVector& Extent)
{
    // A box at rest has no time of contact, so the first triangle touched settles the answer. Only
    // the query's Start is used.
    for (INT i = 0; i < S.Mesh->CollisionTriangles.Num(); i++)
    {
        FClippedBox Clip(Q.Start, Extent, 100000.0f, FVector(0, 0, 0));
        if (ClipWithTriangle(S.Copy.Data, &S.Mesh->CollisionTriangles(i), (_WORD)i, Clip))
            return 0.0f;
    }
    return 1.0f;
}

const FVector BoxExtent(20, 20, 40);

// The numeric values appear as the kind in the error messages.
enum EKind
{
    KIND_Line,
    KIND_Sweep,
    KIND_Rest,
};

FLOAT MeshQuery(FScene& S, const FQuery& Q, EKind Kind, AActor* Owner)
{
    FCheckResult Hit(1.0f);
    switch (Kind)
    {
    case KIND_Line:
        // LineCheck returns nonzero for a miss. Mapping that to 1 gives the mesh and the plain
        // loops one common answer to compare.
        return S.Mesh->LineCheck(Hit, Owner, Q.End, Q.Start, FVector(0, 0, 0), 0, 0) ? 1.0f : Hit.Time;
    case KIND_Sweep:
        return S.Mesh->LineCheck(Hit, Owner, Q.End, Q.Start, BoxExtent, 0, 0) ? 1.0f : Hit.Time;
    default:
        // PointCheck only tells whether the box touches, so 0 stands for contact, as in PlainRest.
        return S.Mesh->PointCheck(Hit, Owner, Q.Start, BoxExtent, 0) ? 1.0f : 0.0f;
    }
}

FLOAT PlainQuery(const FScene& S, const FQuery& Q, EKind Kind)
{
    return Kind == KIND_Line ? PlainLine(S, Q) : Kind == KIND_Sweep ? PlainSweep(S, Q, BoxExtent) : PlainRest(S, Q, BoxExtent);
}

void CheckEqual(FScene& S, EKind Kind)
{
    INT Hits = 0;
    for (const FQuery& Q : S.Queries)
    {
        const FLOAT A = MeshQuery(S, Q, Kind, S.Owner), B = PlainQuery(S, Q, Kind), C = MeshQuery(S, Q, Kind, S.Moving);
        // The times must match to the last bit, with no tolerance. The loops therefore have to
        // compute them with the same steps as the mesh, PulledBack included.
        if (A != B || A != C)
        {
            fprintf(stderr, "bench_static_mesh: the mesh and the plain loop disagree (kind %d: %.9g, %.9g, moving %.9g)\n",
                    (INT)Kind, A, B, C);
            exit(1);
        }
        // A pulled-back time is below 1 for any hit, so 1 is left to mean a miss.
        Hits += A < 1.0f;
    }
    // The comparison means something only when the queries hit now and then.
    if (Hits == 0 || Hits == (INT)S.Queries.size())
    {
        fprintf(stderr, "bench_static_mesh: %d of %d queries hit (kind %d)\n", Hits, (INT)S.Queries.size(), (INT)Kind);
        exit(1);
    }
}

enum EWay
{
    WAY_Mesh,
    WAY_Plain,
    WAY_Cold,   // the mesh with its cache entry flushed before each query
    WAY_Moving, // the mesh placed by a moving owner
};

void Run(benchmark::State& State, EKind Kind, EWay Way)
{
    FScene& S = Scene((INT)State.range(0));
    // This also queries the mesh through the static owner, so the warm runs do not start on an
    // untouched cache entry. It comes before the counter, which keeps its allocations out of the
    // figures.
    CheckEqual(S, Kind);
    FCountingMalloc Counter(GMalloc);
    // From here until GMalloc is put back, allocations made through it are counted.
    GMalloc = &Counter;
    long Queries = 0;
    FLOAT Sum = 0.0f;
    for (auto _ : State)
    {
        for (const FQuery& Q : S.Queries)
        {
            // The flush happens inside the timed loop, so the cold figures include its cost.
            if (Way == WAY_Cold)
                GCache.Flush(0, 0, 1);
            // Adding up the answers gives the loop a result that is used, so the queries cannot be
            // optimised away.
            Sum += Way == WAY_Plain ? PlainQuery(S, Q, Kind) : MeshQuery(S, Q, Kind, Way == WAY_Moving ? S.Moving : S.Owner);
        }
        Queries += (long)S.Queries.size();
    }
    // Counter lives on this stack frame, so GMalloc must stop pointing at it before the function
    // returns.
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Sum);
    // An inverted rate is time divided by queries, in seconds: 1,000,000 queries in 0.5 s give
    // 5e-7, which the console shows as 500n.
    State.counters["NsPerQuery"] =
        benchmark::Counter((double)Queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerQuery"] = (double)Counter.Calls / (double)(Queries ? Queries : 1);
    // The counts come from the built mesh, not from the benchmark's argument.
    State.counters["Triangles"] = (double)S.Mesh->CollisionTriangles.Num();
    State.counters["Vertices"] = (double)S.Mesh->VertexStream.Vertices.Num();
}

void BM_MeshLine(benchmark::State& State) { Run(State, KIND_Line, WAY_Mesh); }
void BM_PlainLine(benchmark::State& State) { Run(State, KIND_Line, WAY_Plain); }
void BM_MeshSweep(benchmark::State& State) { Run(State, KIND_Sweep, WAY_Mesh); }
void BM_PlainSweep(benchmark::State& State) { Run(State, KIND_Sweep, WAY_Plain); }
void BM_MeshSweepCold(benchmark::State& State) { Run(State, KIND_Sweep, WAY_Cold); }
void BM_MeshSweepMoving(benchmark::State& State) { Run(State, KIND_Sweep, WAY_Moving); }
void BM_MeshRest(benchmark::State& State) { Run(State, KIND_Rest, WAY_Mesh); }
void BM_PlainRest(benchmark::State& State) { Run(State, KIND_Rest, WAY_Plain); }
void BM_MeshRestCold(benchmark::State& State) { Run(State, KIND_Rest, WAY_Cold); }
void BM_MeshRestMoving(benchmark::State& State) { Run(State, KIND_Rest, WAY_Moving); }

// Lines run at four sizes to show how the cost grows with the triangle count.
BENCHMARK(BM_MeshLine)->Arg(12)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLine)->Arg(12)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The macro supplies its own semicolon, so its uses have none.
#define XN_MESH_BENCH(F) BENCHMARK(F)->Arg(2000)->Unit(benchmark::kMicrosecond);
XN_MESH_BENCH(BM_MeshSweep)
XN_MESH_BENCH(BM_PlainSweep)
XN_MESH_BENCH(BM_MeshSweepCold)
XN_MESH_BENCH(BM_MeshSweepMoving)
XN_MESH_BENCH(BM_MeshRest)
XN_MESH_BENCH(BM_PlainRest)
XN_MESH_BENCH(BM_MeshRestCold)
XN_MESH_BENCH(BM_MeshRestMoving)
#undef XN_MESH_BENCH
} // namespace

int main(int argc, char** argv)
{
    // Several engine runs share one reference: the warm, cold and moving sweeps are all set
    // against BM_PlainSweep/2000.
    return RunBenchmarks(
        argc, argv,
        {{"static mesh line, 2,000 triangles, vs every triangle", "BM_MeshLine/2000", "BM_PlainLine/2000", 0.2},
         {"static mesh line, 12 triangles, vs every triangle", "BM_MeshLine/12", "BM_PlainLine/12"},
         {"static mesh line, 1,000 triangles, vs every triangle", "BM_MeshLine/1000", "BM_PlainLine/1000"},
         {"static mesh line, 10,000 triangles, vs every triangle", "BM_MeshLine/10000", "BM_PlainLine/10000"},
         {"static mesh swept box, 2,000, warm static, vs clip loop", "BM_MeshSweep/2000", "BM_PlainSweep/2000", 0.3},
         {"static mesh swept box, 2,000, cold entry, vs clip loop", "BM_MeshSweepCold/2000", "BM_PlainSweep/2000"},
         {"static mesh swept box, 2,000, moving owner, vs clip loop", "BM_MeshSweepMoving/2000", "BM_PlainSweep/2000"},
         {"static mesh box at rest, 2,000, warm static, vs clip loop", "BM_MeshRest/2000", "BM_PlainRest/2000", 0.3},
         {"static mesh box at rest, 2,000, cold entry, vs clip loop", "BM_MeshRestCold/2000", "BM_PlainRest/2000"},
         {"static mesh box at rest, 2,000, moving owner, vs clip loop", "BM_MeshRestMoving/2000", "BM_PlainRest/2000"}});
}
