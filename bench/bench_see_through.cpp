// Heat vision's see-through candidates: 8,000 actors of a level, one in
// twenty a warm pawn with a mesh (some of them the viewer's own, hidden, out
// of range or outside the view), the others cold pawns, warm actors that are
// no pawns and plain actors, all around the camera, selected by the engine's
// CollectSeeThroughCandidates against a plain loop making the same tests in
// the same order (the range by the distance, the view by the mesh's sphere
// placed by its mesh-to-world matrix against each frustum plane) and
// recording each candidate the same way. Both are checked to pick the same
// actors first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "engine/XnGameDraw.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "physics/XnPawn.h"
#include "render/scene/FDynamicActor.h"
#include "render/util/FConvexVolume.h"
#include "world/XnController.h"

// A pawn mesh with one instance placed at the actor it was last asked for,
// its bounds a sphere of 40 about the origin.
class UBenchSeeThroughInstance : public UMeshInstance
{
    DECLARE_CLASS(UBenchSeeThroughInstance, UMeshInstance, 0, Engine)
public:
    const AActor* Current = nullptr;
    UBenchSeeThroughInstance() {}
    FMatrix MeshToWorld() override { return FTranslationMatrix(Current->Location); }
};
IMPLEMENT_CLASS(UBenchSeeThroughInstance)

class UBenchSeeThroughMesh : public UMesh
{
    DECLARE_CLASS(UBenchSeeThroughMesh, UMesh, 0, Engine)
public:
    UBenchSeeThroughInstance* Instance = nullptr;
    UBenchSeeThroughMesh() {}
    UMeshInstance* MeshGetInstance(const AActor* Actor) override
    {
        Instance->Current = Actor;
        return Instance;
    }
    FSphere GetRenderBoundingSphere(const AActor*) override { return FSphere(FVector(0, 0, 0), 40.0f); }
};
IMPLEMENT_CLASS(UBenchSeeThroughMesh)

namespace
{
constexpr INT ActorCount = 8000;

DWORD GSeed = 113;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

struct FSeeThroughScene
{
    ULevel* Level = nullptr;
    APlayerController* Viewer = nullptr;
    FVector Camera{0, 0, 0};
    // A 90-degree view down +X from the camera.
    FConvexVolume Frustum;

    FSeeThroughScene()
    {
        Level = NewBenchLevel();
        UBenchSeeThroughMesh* Mesh = ConstructObject<UBenchSeeThroughMesh>(UBenchSeeThroughMesh::StaticClass());
        Mesh->Instance = ConstructObject<UBenchSeeThroughInstance>(UBenchSeeThroughInstance::StaticClass());
        Viewer = ConstructObject<APlayerController>(APlayerController::StaticClass());
        Viewer->XLevel = Level;
        Level->Actors.AddItem(Viewer);
        const FLOAT H = 1.0f / std::sqrt(2.0f);
        const FPlane Planes[] = {FPlane(-1, 0, 0, 0), FPlane(-H, H, 0, 0), FPlane(-H, -H, 0, 0), FPlane(-H, 0, H, 0),
                                 FPlane(-H, 0, -H, 0)};
        for (const FPlane& Plane : Planes)
            Frustum.Planes[Frustum.NumPlanes++] = Plane;
        INT Warm = 0;
        for (INT i = 0; i < ActorCount; i++)
        {
            const INT Kind = i % 20;
            // Pawns for the warm one and three cold ones; the rest plain.
            AActor* Actor = Kind < 4 ? ConstructObject<APawn>(APawn::StaticClass())
                                     : ConstructObject<AActor>(AActor::StaticClass());
            Actor->XLevel = Level;
            Actor->Location = FVector(Random(9000.0f) - 3000.0f, Random(9000.0f) - 4500.0f, Random(400.0f) - 200.0f);
            Actor->CollisionRadius = 20.0f;
            if (Kind < 6)
            {
                Actor->Mesh = Mesh;
                Actor->DrawType = DT_Mesh;
            }
            // Warm: the pawn, and two actors that are no pawns.
            Actor->HeatValue = Kind == 0 || Kind == 4 || Kind == 5 ? 200 : 40;
            if (Kind == 0)
            {
                Warm++;
                if (Warm % 10 == 0)
                    Actor->Owner = Viewer;
                else if (Warm % 7 == 0)
                    Actor->bHidden = 1;
            }
            Level->Actors.AddItem(Actor);
        }
    }
};

FSeeThroughScene& Scene()
{
    static FSeeThroughScene* S = [] {
        BenchQuietBegin();
        FSeeThroughScene* New = new FSeeThroughScene;
        BenchQuietEnd();
        return New;
    }();
    return *S;
}

// The same tests in the same order, written out in one loop.
void PlainSelection(const FSeeThroughScene& S, TArray<FDynamicActor>& Out)
{
    const TArray<AActor*>& Actors = S.Level->Actors;
    for (INT i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor || Actor->HeatValue < 128 || Actor->bHidden || Actor->GetPlayerPawn() != Actor || !Actor->Mesh)
            continue;
        if (Actor->Owner && Actor->Owner == S.Viewer)
            continue;
        const FVector Offset = Actor->Location - S.Camera;
        if (std::sqrt(Offset | Offset) - Actor->CollisionRadius >= 3500.0f)
            continue;
        const FSphere Local = Actor->Mesh->GetRenderBoundingSphere(Actor);
        const FMatrix M = Actor->Mesh->MeshGetInstance(Actor)->MeshToWorld();
        FLOAT Longest = 0.0f;
        for (INT Row = 0; Row < 3; Row++)
            Longest = std::max(Longest, std::sqrt(M.M[Row][0] * M.M[Row][0] + M.M[Row][1] * M.M[Row][1] +
                                                  M.M[Row][2] * M.M[Row][2]));
        const FVector Centre = M.TransformFVector(FVector(Local.X, Local.Y, Local.Z));
        const FLOAT Radius = Local.W * Longest;
        bool bOutside = false;
        for (INT p = 0; p < S.Frustum.NumPlanes && !bOutside; p++)
            bOutside = S.Frustum.Planes[p].PlaneDot(Centre) > Radius;
        if (!bOutside)
            new (Out) FDynamicActor(Actor);
    }
}

void EngineSelection(const FSeeThroughScene& S, TArray<FDynamicActor>& Out)
{
    CollectSeeThroughCandidates(S.Level, S.Viewer, S.Camera, S.Frustum, Out);
}

bool SameActors(const TArray<FDynamicActor>& A, const TArray<FDynamicActor>& B)
{
    if (A.Num() != B.Num())
        return false;
    for (INT i = 0; i < A.Num(); i++)
        if (A(i).Actor != B(i).Actor)
            return false;
    return true;
}

template <void (*Select)(const FSeeThroughScene&, TArray<FDynamicActor>&)>
void BM_Select(benchmark::State& State)
{
    FSeeThroughScene& S = Scene();
    TArray<FDynamicActor> Engine, Plain;
    EngineSelection(S, Engine);
    PlainSelection(S, Plain);
    // Some warm pawns are taken, and the viewer's own, the hidden, the far
    // and those behind are not.
    if (Engine.Num() < 20 || Engine.Num() >= ActorCount / 20 || !SameActors(Engine, Plain))
    {
        State.SkipWithError("the engine and the plain loop pick different actors");
        return;
    }
    TArray<FDynamicActor> Out;
    for (auto _ : State)
    {
        Select(S, Out);
        benchmark::DoNotOptimize(Out.GetData());
        Out.Empty();
    }
    State.counters["candidates"] = (double)Engine.Num();
}

void BM_PlainSeeThroughSelection(benchmark::State& State)
{
    BM_Select<PlainSelection>(State);
}
void BM_SeeThroughSelection(benchmark::State& State)
{
    BM_Select<EngineSelection>(State);
}
} // namespace

BENCHMARK(BM_PlainSeeThroughSelection);
BENCHMARK(BM_SeeThroughSelection);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"see-through candidates of 8,000 actors vs a plain loop", "BM_SeeThroughSelection",
                           "BM_PlainSeeThroughSelection", 1.5}});
}
