// Projections on the BSP:
// - the convex-volume node query for projector frusta (60 degrees, 400 units
//   deep, looking down at random places) in builder rooms of 100 and 1,000
//   solid boxes, against a plain loop over every node (the same box-plane
//   and facing test, then the same polygon filter); checked first: the
//   walk's nodes (a coplanar node comes through its chain and again as a
//   child) are among the loop's, but for chain members (the walk takes them
//   by their head's box test), and every node of the loop whose
//   polygon lies inside the searched box is among the walk's (the loop also
//   finds nodes whose plane, not polygon, crosses the box);
// - the in-place six-plane clip against a straightforward clip that builds
//   a new polygon for each plane (fixed buffers, no heap), on polygons of 3
//   to 16 vertices, outputs checked equal first;
// - the projector primitive's line check of 100,000 segments (a fifth of
//   them swept boxes) against one projector's volume, against a plain slab
//   test over the same six planes moved out by the extent, hits and times
//   checked equal first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "physics/XnModel.h"
#include "render/projectors/AProjector.h"
#include "world/XnActCol.h"
#include "tools/BspBuilder.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT FrustumCount = 500;

void StartObjects()
{
    static bool Started = false;
    if (!Started)
    {
        Started = true;
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
    }
}

DWORD GSeed = 56;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

struct FFrustumQuery
{
    FBox Box;
    FPlane Planes[6];
    FVector Direction;
};

// A pyramid from Apex along Dir (unit): near 10, far 400, half-angle 30
// degrees; planes inside positive.
FFrustumQuery MakeFrustum(const FVector& Apex, const FVector& Dir)
{
    const FVector Side = (fabsf(Dir.Z) < 0.9f ? (Dir ^ FVector(0, 0, 1)) : (Dir ^ FVector(1, 0, 0))).SafeNormal();
    const FVector Up = (Side ^ Dir).SafeNormal();
    const FLOAT Tan = 0.57735f;
    FVector Corners[8];
    for (INT i = 0; i < 8; i++)
    {
        const FLOAT Depth = i < 4 ? 10.0f : 400.0f;
        const FLOAT S = (i & 1 ? 1.0f : -1.0f) * Depth * Tan, U = (i & 2 ? 1.0f : -1.0f) * Depth * Tan;
        Corners[i] = Apex + Dir * Depth + Side * S + Up * U;
    }
    FFrustumQuery Q;
    Q.Box = FBox(Corners, 8);
    Q.Direction = Dir;
    const FVector Centre = Apex + Dir * 205.0f;
    // Each plane through three corners, turned to face the centre.
    const INT Faces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 1, 4}, {2, 3, 6}, {0, 2, 4}, {1, 3, 5}};
    for (INT f = 0; f < 6; f++)
    {
        FPlane P(Corners[Faces[f][0]], Corners[Faces[f][1]], Corners[Faces[f][2]]);
        if (P.PlaneDot(Centre) < 0.0f)
            P = FPlane(-P.X, -P.Y, -P.Z, -P.W);
        Q.Planes[f] = P;
    }
    return Q;
}

struct FProjectorRoom
{
    UModel* Model = nullptr;
    std::vector<FFrustumQuery> Queries;
};

FProjectorRoom& Room(INT Boxes)
{
    static std::vector<std::pair<INT, FProjectorRoom*>> Rooms;
    for (auto& Entry : Rooms)
        if (Entry.first == Boxes)
            return *Entry.second;
    StartObjects();
    FProjectorRoom* R = new FProjectorRoom;
    FBspBuilder Builder = RandomRoom(Boxes, 56);
    R->Model = Builder.Build();
    GSeed = 56;
    const FBox& Space = Builder.Room;
    for (INT i = 0; i < FrustumCount; i++)
    {
        const FVector Apex(Space.Min.X + Random(Space.Max.X - Space.Min.X), Space.Min.Y + Random(Space.Max.Y - Space.Min.Y),
                           300.0f + Random(200.0f));
        const FVector Dir = FVector(Random(1.0f) - 0.5f, Random(1.0f) - 0.5f, -1.0f).SafeNormal();
        R->Queries.push_back(MakeFrustum(Apex, Dir));
    }
    Rooms.push_back({Boxes, R});
    return *R;
}

// The polygon filter both ways share: a node stays when its surface has
// flag 0x1 or some vertex lies in front of every plane.
UBOOL KeepsPolygon(UModel* Model, const FBspNode& Node, const FPlane* Planes)
{
    if (Model->Surfs(Node.iSurf).PolyFlags & 0x1)
        return 1;
    for (INT p = 0; p < 6; p++)
    {
        UBOOL bInFront = 0;
        for (INT k = 0; k < Node.NumVertices && !bInFront; k++)
            bInFront = Planes[p].PlaneDot(Model->Points(Model->Verts(Node.iVertPool + k).pVertex)) > 0.0f;
        if (!bInFront)
            return 0;
    }
    return 1;
}

INT PlainQuery(UModel* Model, const FFrustumQuery& Q, TArray<INT>& Result)
{
    Result.Reset();
    const FVector Centre = (Q.Box.Min + Q.Box.Max) * 0.5f;
    const FVector Extent = (Q.Box.Max - Q.Box.Min) * 0.5f * 1.1f;
    for (INT i = 0; i < Model->Nodes.Num(); i++)
    {
        const FBspNode& Node = Model->Nodes(i);
        const FPlane& P = Node.Plane;
        const FLOAT Push = fabsf(P.X * Extent.X) + fabsf(P.Y * Extent.Y) + fabsf(P.Z * Extent.Z);
        const FLOAT Dist = P.PlaneDot(Centre);
        if (Dist > Push || Dist < -Push || (P | Q.Direction) >= 0.0f)
            continue;
        if (KeepsPolygon(Model, Node, Q.Planes))
            Result.AddItem(i);
    }
    return Result.Num();
}

INT WalkQuery(UModel* Model, FFrustumQuery& Q, TArray<INT>& Result)
{
    return Model->ConvexVolumeMultiCheck(Q.Box, Q.Planes, 6, Q.Direction, Result, 0.0f);
}

UBOOL PolygonInside(UModel* Model, const FBspNode& Node, const FFrustumQuery& Q)
{
    const FVector Centre = (Q.Box.Min + Q.Box.Max) * 0.5f;
    const FVector Extent = (Q.Box.Max - Q.Box.Min) * 0.5f * 1.1f;
    for (INT k = 0; k < Node.NumVertices; k++)
    {
        const FVector P = Model->Points(Model->Verts(Node.iVertPool + k).pVertex) - Centre;
        if (fabsf(P.X) > Extent.X || fabsf(P.Y) > Extent.Y || fabsf(P.Z) > Extent.Z)
            return 0;
    }
    return Node.NumVertices > 0;
}

void CheckQueries(FProjectorRoom& R)
{
    TArray<INT> A, B;
    INT Found = 0;
    std::vector<UBOOL> InAChain(R.Model->Nodes.Num(), 0);
    for (const FBspNode& Node : R.Model->Nodes)
        if (Node.iPlane != INDEX_NONE)
            InAChain[Node.iPlane] = 1;
    for (FFrustumQuery& Q : R.Queries)
    {
        WalkQuery(R.Model, Q, A);
        PlainQuery(R.Model, Q, B);
        std::vector<INT> Walk(A.begin(), A.end()), Plain(B.begin(), B.end());
        // A coplanar node is found through its chain and again as a child.
        std::sort(Walk.begin(), Walk.end());
        Walk.erase(std::unique(Walk.begin(), Walk.end()), Walk.end());
        std::sort(Plain.begin(), Plain.end());
        // A chain node goes by its head's box test, the loop by its own.
        UBOOL bSame = 1;
        for (INT i : Walk)
            if (!std::binary_search(Plain.begin(), Plain.end(), i) && !InAChain[i])
                bSame = 0;
        for (INT i : Plain)
            if (PolygonInside(R.Model, R.Model->Nodes(i), Q) && !std::binary_search(Walk.begin(), Walk.end(), i))
                bSame = 0;
        if (!bSame)
        {
            fprintf(stderr, "bench_projector: the walk and the plain loop disagree (%d vs %d nodes)\n", (INT)Walk.size(),
                    (INT)Plain.size());
            exit(1);
        }
        Found += (INT)Walk.size();
    }
    if (!Found)
    {
        fprintf(stderr, "bench_projector: no frustum reached a node\n");
        exit(1);
    }
}

void RunQuery(benchmark::State& State, UBOOL bWalk)
{
    FProjectorRoom& R = Room((INT)State.range(0));
    CheckQueries(R);
    TArray<INT> Result;
    FCountingMalloc Counter(GMalloc);
    GMalloc = &Counter;
    long Queries = 0;
    INT Nodes = 0;
    for (auto _ : State)
    {
        for (FFrustumQuery& Q : R.Queries)
            Nodes += bWalk ? WalkQuery(R.Model, Q, Result) : PlainQuery(R.Model, Q, Result);
        Queries += (long)R.Queries.size();
    }
    GMalloc = Counter.Inner;
    benchmark::DoNotOptimize(Nodes);
    State.counters["NsPerQuery"] =
        benchmark::Counter((double)Queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["BspNodes"] = (double)R.Model->Nodes.Num();
}

void BM_ConvexVolumeWalk(benchmark::State& State) { RunQuery(State, 1); }
void BM_ConvexVolumePlain(benchmark::State& State) { RunQuery(State, 0); }
BENCHMARK(BM_ConvexVolumeWalk)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexVolumePlain)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

/*-----------------------------------------------------------------------------
	The clip.
-----------------------------------------------------------------------------*/

constexpr INT MaxClip = 64;

// The straightforward clip: a new polygon per plane, same crossing rule.
INT PlainClip(const FVector* In, INT Count, const FPlane* Planes, FVector* Out)
{
    FVector Buffers[2][MaxClip];
    const FVector* Source = In;
    INT Num = Count;
    for (INT p = 0; p < 6 && Num; p++)
    {
        FVector* Dest = Buffers[p & 1];
        FLOAT Dist[MaxClip];
        for (INT i = 0; i < Num; i++)
            Dist[i] = Planes[p].PlaneDot(Source[i]);
        INT Made = 0;
        for (INT i = 0, Prev = Num - 1; i < Num; Prev = i++)
        {
            if ((Dist[i] > 0.0f && Dist[Prev] < 0.0f) || (Dist[i] < 0.0f && Dist[Prev] > 0.0f))
            {
                const FVector& A = Source[i];
                const FVector& B = Source[Prev];
                const FVector& N = Planes[p];
                const FLOAT T = (Planes[p].W - (B | N)) / ((A - B) | N);
                Dest[Made++] = B + (A - B) * T;
            }
            if (Dist[i] >= 0.0f)
                Dest[Made++] = Source[i];
        }
        Source = Dest;
        Num = Made;
    }
    for (INT i = 0; i < Num; i++)
        Out[i] = Source[i];
    return Num;
}

struct FClipCase
{
    std::vector<FVector> Polygon;
    FFrustumQuery Frustum;
};

std::vector<FClipCase>& ClipCases()
{
    static std::vector<FClipCase> Cases;
    if (!Cases.empty())
        return Cases;
    GSeed = 5656;
    for (INT i = 0; i < 2000; i++)
    {
        FClipCase C;
        const INT Sides = 3 + i % 14;
        const FVector Centre(Random(200) - 100, Random(200) - 100, -150.0f - Random(200));
        const FLOAT Radius = 30.0f + Random(200);
        for (INT k = 0; k < Sides; k++)
        {
            const FLOAT A = 6.2831853f * (FLOAT)k / (FLOAT)Sides;
            C.Polygon.push_back(Centre + FVector(cosf(A) * Radius, sinf(A) * Radius, Random(10)));
        }
        C.Frustum = MakeFrustum(FVector(Random(100) - 50, Random(100) - 50, 0), FVector(0, 0, -1));
        Cases.push_back(C);
    }
    return Cases;
}

void CheckClips()
{
    TArray<FVector> Work;
    FVector Out[MaxClip];
    for (FClipCase& C : ClipCases())
    {
        Work.Reset();
        for (const FVector& V : C.Polygon)
            Work.AddItem(V);
        ClipToFrustum(Work, C.Frustum.Planes);
        const INT Num = PlainClip(C.Polygon.data(), (INT)C.Polygon.size(), C.Frustum.Planes, Out);
        UBOOL bSame = Num == Work.Num();
        for (INT i = 0; bSame && i < Num; i++)
            bSame = Out[i] == Work(i);
        if (!bSame)
        {
            fprintf(stderr, "bench_projector: the clips disagree (%d vs %d vertices)\n", Work.Num(), Num);
            exit(1);
        }
    }
}

void RunClip(benchmark::State& State, UBOOL bInPlace)
{
    CheckClips();
    TArray<FVector> Work;
    FVector Out[MaxClip];
    long Clips = 0;
    INT Kept = 0;
    for (auto _ : State)
    {
        for (FClipCase& C : ClipCases())
        {
            if (bInPlace)
            {
                Work.Reset();
                Work.Add((INT)C.Polygon.size());
                appMemcpy(Work.GetData(), C.Polygon.data(), (INT)(C.Polygon.size() * sizeof(FVector)));
                ClipToFrustum(Work, C.Frustum.Planes);
                Kept += Work.Num();
            }
            else
                Kept += PlainClip(C.Polygon.data(), (INT)C.Polygon.size(), C.Frustum.Planes, Out);
        }
        Clips += (long)ClipCases().size();
    }
    benchmark::DoNotOptimize(Kept);
    State.counters["NsPerClip"] =
        benchmark::Counter((double)Clips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ClipInPlace(benchmark::State& State) { RunClip(State, 1); }
void BM_ClipPlain(benchmark::State& State) { RunClip(State, 0); }
BENCHMARK(BM_ClipInPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipPlain)->Unit(benchmark::kMicrosecond);
// Line checks against one projector: 60 degrees, 1,000 deep, looking down
// from 500 up; segments between random points of a box a little larger
// than the volume's.
constexpr INT SegmentCount = 100000;

struct FLineCase
{
    FVector Start, End, Extent;
};

struct FLineScene
{
    AProjector* Projector = nullptr;
    std::vector<FLineCase> Cases;
};

FLineScene& LineScene()
{
    static FLineScene Scene;
    if (Scene.Projector)
        return Scene;
    StartObjects();
    AProjector* P = ConstructObject<AProjector>(AProjector::StaticClass());
    P->Location = FVector(0, 0, 500);
    P->Rotation = FRotator(-16384, 0, 0);
    P->DrawScale = 1.0f;
    P->DrawScale3D = FVector(1, 1, 1);
    P->ProjectionFov = 60;
    P->ProjectionRange = 1000;
    P->CalcMatrix2(128, 128);
    Scene.Projector = P;
    const FBox& B = P->VolumeBox;
    const FVector Size = (B.Max - B.Min) * 1.5f, Low = B.Min - (B.Max - B.Min) * 0.25f;
    auto Point = [&] { return Low + FVector(Random(Size.X), Random(Size.Y), Random(Size.Z)); };
    GSeed = 106;
    for (INT i = 0; i < SegmentCount; i++)
    {
        FLineCase C{Point(), Point(), FVector(0, 0, 0)};
        if (i % 5 == 0)
            C.Extent = FVector(Random(30), Random(30), Random(30));
        Scene.Cases.push_back(C);
    }
    return Scene;
}

// The slab test: the segment's parameter range inside each moved-out plane,
// intersected; a start inside every plane reports the exit (time 0 when the
// end is inside too), else the entry, never behind the start.
UBOOL SlabLineCheck(const AProjector* P, const FLineCase& C, FLOAT& Time)
{
    static constexpr INT Corner[6] = {0, 0, 1, 2, 3, 4};
    const FVector D = C.End - C.Start;
    FLOAT Enter = -1e30f, Exit = 1e30f;
    UBOOL bStartInside = 1, bEndInside = 1;
    for (INT i = 0; i < 6; i++)
    {
        const FPlane& N = P->VolumePlanes[i];
        const FLOAT Reach = fabsf(N.X * C.Extent.X) + fabsf(N.Y * C.Extent.Y) + fabsf(N.Z * C.Extent.Z);
        const FVector& Q = P->VolumeCorners[Corner[i]];
        const FLOAT Distance = N.X * Q.X + N.Y * Q.Y + N.Z * Q.Z - Reach;
        const FLOAT A = N.X * C.Start.X + N.Y * C.Start.Y + N.Z * C.Start.Z - Distance;
        const FLOAT B = N.X * D.X + N.Y * D.Y + N.Z * D.Z;
        bStartInside = bStartInside && A >= 0.0f;
        bEndInside = bEndInside && A + B >= 0.0f;
        if (fabsf(B) <= 1e-5f)
        {
            if (A < 0.0f)
                Exit = -1.0f;
            continue;
        }
        const FLOAT T = -A / B;
        if (B > 0.0f)
            Enter = std::max(Enter, T);
        else
            Exit = std::min(Exit, T);
    }
    if (bStartInside && bEndInside)
        return Time = 0.0f, 1;
    if (Enter > Exit || Exit <= 0.0f)
        return 0;
    Time = bStartInside ? Exit : Enter;
    return Time > 0.0f;
}

void CheckLines()
{
    static bool Checked = false;
    if (Checked)
        return;
    Checked = true;
    FLineScene& S = LineScene();
    UPrimitive* Prim = S.Projector->GetPrimitive();
    INT Hits = 0;
    for (const FLineCase& C : S.Cases)
    {
        FCheckResult Hit;
        const UBOOL bHit = Prim->LineCheck(Hit, S.Projector, C.End, C.Start, C.Extent, 0, 0) == 0;
        FLOAT Time = 0.0f;
        const UBOOL bSlab = SlabLineCheck(S.Projector, C, Time);
        if (bHit != bSlab || (bHit && fabsf(Hit.Time - Time) > 1e-3f * std::max(1.0f, Time)))
        {
            fprintf(stderr, "bench_projector: the line checks disagree (%d %f vs %d %f)\n", bHit, Hit.Time, bSlab,
                    Time);
            exit(1);
        }
        Hits += bHit;
    }
    if (Hits < SegmentCount / 10 || Hits > SegmentCount * 9 / 10)
    {
        fprintf(stderr, "bench_projector: %d of the segments hit\n", Hits);
        exit(1);
    }
}

void RunLines(benchmark::State& State, UBOOL bPrimitive)
{
    CheckLines();
    FLineScene& S = LineScene();
    UPrimitive* Prim = S.Projector->GetPrimitive();
    FLOAT Sum = 0.0f;
    for (auto _ : State)
    {
        for (const FLineCase& C : S.Cases)
        {
            if (bPrimitive)
            {
                FCheckResult Hit;
                if (Prim->LineCheck(Hit, S.Projector, C.End, C.Start, C.Extent, 0, 0) == 0)
                    Sum += Hit.Time;
            }
            else
            {
                FLOAT Time;
                if (SlabLineCheck(S.Projector, C, Time))
                    Sum += Time;
            }
        }
    }
    benchmark::DoNotOptimize(Sum);
    State.SetItemsProcessed(State.iterations() * SegmentCount);
}

void BM_ProjectorLineCheck(benchmark::State& State) { RunLines(State, 1); }
void BM_SlabLineCheck(benchmark::State& State) { RunLines(State, 0); }
BENCHMARK(BM_ProjectorLineCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlabLineCheck)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"convex volume, 1,000 boxes, vs every node", "BM_ConvexVolumeWalk/1000",
                           "BM_ConvexVolumePlain/1000", 0.25},
                          {"convex volume, 100 boxes, vs every node", "BM_ConvexVolumeWalk/100",
                           "BM_ConvexVolumePlain/100"},
                          {"six-plane clip in place vs new polygon per plane", "BM_ClipInPlace", "BM_ClipPlain", 1.2},
                          {"projector line check of 100,000 segments vs a slab test", "BM_ProjectorLineCheck",
                           "BM_SlabLineCheck", 1.2}});
}
