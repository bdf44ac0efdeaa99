// Visibility: the convex volume's box and sphere checks of 10,000 boxes and
// spheres against a 6-plane frustum, against a plain loop of all six dot
// products with no early exit (the same answers, checked equal first); and
// the BSP walk of a random 20,000-node tree holding 500 actors, filing the
// section draw list, against the same walk as plain recursion
// (bench/support/PlainBspWalk.h: the same tests, filing and queueing; the
// same nodes in the same order and the same actors, checked equal first). The walk's heap allocations a pass must be the
// reference's (the actors' records' own); everything else lives on
// GSceneMem.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "bench/support/PlainBspWalk.h"
#include "core/XnMem.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FBspDrawList.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/LevelFixture.h"
#include "world/XnController.h"

namespace
{
// A deterministic generator of floats in [Min, Max).
struct FRandom
{
    DWORD Seed;
    FLOAT operator()(FLOAT Min, FLOAT Max)
    {
        Seed = Seed * 1664525u + 1013904223u;
        return Min + (Max - Min) * (FLOAT)(Seed >> 8) / (FLOAT)(1u << 24);
    }
};

/*-----------------------------------------------------------------------------
	Box and sphere checks.
-----------------------------------------------------------------------------*/

constexpr INT ShapeCount = 10000;

struct FShapes
{
    FConvexVolume Frustum;
    std::vector<FVector> Origins, Extents;
    std::vector<FSphere> Spheres;
};

FPlane UnitPlane(FVector Normal, FLOAT W)
{
    const FLOAT Length = Normal.Size();
    return FPlane(Normal / Length, W / Length);
}

// A view frustum along +X (near 10, far 10000, 90 degrees across, 70 up and
// down) and shapes strewn about it: inside, crossing and outside.
const FShapes& Shapes()
{
    static const FShapes Data = [] {
        FShapes S;
        const FPlane Planes[6] = {UnitPlane(FVector(-1, 0, 0), -10),    UnitPlane(FVector(1, 0, 0), 10000),
                                  UnitPlane(FVector(-1, 1, 0), 0),      UnitPlane(FVector(-1, -1, 0), 0),
                                  UnitPlane(FVector(-0.7f, 0, 1), 0),   UnitPlane(FVector(-0.7f, 0, -1), 0)};
        for (const FPlane& P : Planes)
            S.Frustum.Planes[S.Frustum.NumPlanes++] = P;
        FRandom R{7};
        for (INT i = 0; i < ShapeCount; i++)
        {
            const FVector Centre(R(-2000, 12000), R(-9000, 9000), R(-7000, 7000));
            S.Origins.push_back(Centre);
            S.Extents.push_back(FVector(R(1, 300), R(1, 300), R(1, 300)));
            S.Spheres.push_back(FSphere(Centre, R(1, 300)));
        }
        return S;
    }();
    return Data;
}

// The reference answer of a shape reaching Reach(plane) about Centre: every
// plane's distance taken, then the bits.
template <class FReach>
BYTE PlainOverlap(const FConvexVolume& Volume, const FVector& Centre, FReach Reach)
{
    UBOOL bOutsideOne = 0, bCrossing = 0;
    for (INT i = 0; i < Volume.NumPlanes; i++)
    {
        const FPlane& P = Volume.Planes[i];
        const FLOAT D = P.X * Centre.X + P.Y * Centre.Y + P.Z * Centre.Z - P.W;
        const FLOAT Push = Reach(P);
        bOutsideOne |= D > Push;
        bCrossing |= D > -Push;
    }
    return bOutsideOne ? 2 : bCrossing ? 3 : 1;
}

BYTE PlainBox(const FConvexVolume& Volume, const FVector& Origin, const FVector& Extent)
{
    return PlainOverlap(Volume, Origin, [&Extent](const FPlane& P) {
        return std::fabs(Extent.X * P.X) + std::fabs(Extent.Y * P.Y) + std::fabs(Extent.Z * P.Z);
    });
}

BYTE PlainSphere(const FConvexVolume& Volume, const FSphere& Sphere)
{
    return PlainOverlap(Volume, FVector(Sphere.X, Sphere.Y, Sphere.Z), [&Sphere](const FPlane&) { return Sphere.W; });
}

// The answers of one kind of check for every shape.
std::vector<BYTE> Answers(INT bSphere, INT bEngine)
{
    const FShapes& S = Shapes();
    std::vector<BYTE> Out(ShapeCount);
    for (INT i = 0; i < ShapeCount; i++)
        Out[i] = bSphere ? (bEngine ? S.Frustum.SphereCheck(S.Spheres[i]) : PlainSphere(S.Frustum, S.Spheres[i]))
                         : (bEngine ? S.Frustum.BoxCheck(S.Origins[i], S.Extents[i])
                                    : PlainBox(S.Frustum, S.Origins[i], S.Extents[i]));
    return Out;
}

void RunChecks(benchmark::State& State, INT bSphere, INT bEngine)
{
    if (Answers(bSphere, 1) != Answers(bSphere, 0))
    {
        State.SkipWithError("the volume's checks and the plain loop answer differently");
        return;
    }
    const FShapes& S = Shapes();
    for (auto _ : State)
    {
        INT Sum = 0;
        for (INT i = 0; i < ShapeCount; i++)
            Sum += bSphere ? (bEngine ? S.Frustum.SphereCheck(S.Spheres[i]) : PlainSphere(S.Frustum, S.Spheres[i]))
                           : (bEngine ? S.Frustum.BoxCheck(S.Origins[i], S.Extents[i])
                                      : PlainBox(S.Frustum, S.Origins[i], S.Extents[i]));
        benchmark::DoNotOptimize(Sum);
    }
}

void BM_BoxCheck(benchmark::State& State) { RunChecks(State, 0, 1); }
void BM_BoxPlain(benchmark::State& State) { RunChecks(State, 0, 0); }
void BM_SphereCheck(benchmark::State& State) { RunChecks(State, 1, 1); }
void BM_SpherePlain(benchmark::State& State) { RunChecks(State, 1, 0); }

/*-----------------------------------------------------------------------------
	The BSP walk.
-----------------------------------------------------------------------------*/

constexpr INT WalkNodes = 20000, WalkActors = 500;
constexpr FLOAT WorldHalf = 16384.0f;

struct FWalkWorld
{
    ULevel* Level = nullptr;
    UModel* Model = nullptr;
    UNullViewport* Viewport = nullptr;
    APlayerController* Viewer = nullptr;
};

// A random tree: cells split breadth first at a random plane across a
// random axis until there are WalkNodes nodes; each node's polygon is its
// cell's cross-section, its bound that rectangle's sphere; the cells left
// are leaves of zone 1. Actors stand at random in the leaves.
FWalkWorld& WalkWorld()
{
    static FWalkWorld* World = nullptr;
    if (World)
        return *World;
    World = new FWalkWorld;
    World->Level = NewBenchLevel();
    World->Level->Actors.AddItem(nullptr); // the default brush's slot
    UModel* Model = World->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
    World->Level->Model = Model;
    Model->NumZones = 2;
    new (Model->Surfs) FBspSurf;
    FBspSection& Section = *new (Model->Sections) FBspSection;

    struct FCell
    {
        FBox Box;
        INT Parent, Side;
    };
    std::vector<FCell> Queue{{FBox(FVector(-WorldHalf, -WorldHalf, -WorldHalf), FVector(WorldHalf, WorldHalf, WorldHalf)),
                              INDEX_NONE, 0}};
    FRandom R{11};
    size_t Head = 0;
    while (Model->Nodes.Num() < WalkNodes)
    {
        const FCell Cell = Queue[Head++];
        const INT A = (INT)R(0, 3) % 3;
        const FLOAT At = R(Cell.Box.Min[A] + (Cell.Box.Max[A] - Cell.Box.Min[A]) * 0.25f,
                           Cell.Box.Max[A] - (Cell.Box.Max[A] - Cell.Box.Min[A]) * 0.25f);
        FVector Normal(0, 0, 0);
        Normal[A] = R(0, 1) < 0.5f ? 1.0f : -1.0f;
        FBox Slice = Cell.Box;
        Slice.Min[A] = Slice.Max[A] = At;
        const INT iNode = Model->Nodes.Num();
        FBspNode& Node = *new (Model->Nodes) FBspNode;
        Node.Plane = FPlane(Normal, At * Normal[A]);
        Node.iSurf = 0;
        Node.iSection = 0;
        Node.iFirstVertex = 0;
        Node.NumVertices = 4;
        Node.ZoneMask.Set(1);
        Node.iZone[0] = Node.iZone[1] = 1;
        const FVector Centre = (Slice.Min + Slice.Max) * 0.5f;
        Node.ExclusiveSphereBound = FSphere(Centre, (Slice.Max - Centre).Size());
        Section.NumNodes++;
        if (Cell.Parent != INDEX_NONE)
            (Cell.Side ? Model->Nodes(Cell.Parent).iFront : Model->Nodes(Cell.Parent).iBack) = iNode;
        for (INT Side = 0; Side < 2; Side++)
        {
            FBox Half = Cell.Box;
            // The front (Side 1) is where the plane's distance is positive.
            const UBOOL bUpper = (Side == 1) == (Normal[A] > 0.0f);
            (bUpper ? Half.Min[A] : Half.Max[A]) = At;
            Queue.push_back(FCell{Half, iNode, Side});
        }
    }
    for (; Head < Queue.size(); Head++)
    {
        FLeaf Leaf;
        Leaf.iZone = 1;
        Leaf.iPermeating = INDEX_NONE;
        Model->Nodes(Queue[Head].Parent).iLeaf[Queue[Head].Side] = Model->Leaves.AddItem(Leaf);
    }

    ALevelInfo* Info = World->Level->GetLevelInfo();
    for (INT i = 0; i < WalkActors; i++)
    {
        AActor* Actor = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
        Actor->XLevel = World->Level;
        Actor->Level = Info;
        Actor->DrawType = DT_Sprite;
        Actor->Location = FVector(R(-WorldHalf, WorldHalf), R(-WorldHalf, WorldHalf), R(-WorldHalf, WorldHalf));
        INT iNode = 0, iLeaf = INDEX_NONE;
        while (iNode != INDEX_NONE)
        {
            const FBspNode& Node = Model->Nodes(iNode);
            const INT Side = Node.Plane.PlaneDot(Actor->Location) > 0.0f;
            iLeaf = Node.iLeaf[Side];
            iNode = Side ? Node.iFront : Node.iBack;
        }
        Actor->Leaves.AddItem(iLeaf);
        World->Level->Actors.AddItem(Actor);
    }

    World->Viewport = NewBareObject<UNullViewport>("WalkViewport");
    World->Viewport->SizeX = 640;
    World->Viewport->SizeY = 448;
    World->Viewport->ScaleX = World->Viewport->ScaleY = 1.0f;
    World->Viewer = (APlayerController*)UObject::StaticConstructObject(APlayerController::StaticClass());
    World->Viewer->XLevel = World->Level;
    World->Viewer->Level = Info;
    World->Viewer->ShowFlags = SHOW_Actors | SHOW_Bsp;
    World->Viewport->Actor = World->Viewer;
    return *World;
}

FCameraSceneNode WalkEye(FWalkWorld& World)
{
    return FCameraSceneNode(World.Viewport, World.Viewer, FVector(0, 0, 0), FRotator(0, 8192, 0), 90.0f);
}

// The pass's state before the walk: the actors filed under their leaves
// (Filed, made once), the view zone seen through the view frustum.
void StartState(FRenderState& S, FWalkWorld& World, FLevelSceneNode& Node, TList<INT>** Filed)
{
    S.VisibleZones.ClearAll();
    S.SceneNode = &Node;
    S.Level = World.Level;
    S.Model = World.Model;
    S.ActorRecords = NewZeroed<FDynamicActor*>(GSceneMem, World.Level->Actors.Num());
    S.LeafActors = Filed;
    S.ZoneList = new (New<TList<INT>>(GSceneMem)) TList<INT>(Node.ViewZone, nullptr);
    S.VisibleZones.Set(Node.ViewZone);
    FConvexVolume* Frustum = new (New<FConvexVolume>(GSceneMem)) FConvexVolume(Node.GetViewFrustum());
    S.ZoneInfo(Node.ViewZone).Frustums = new (New<TList<FConvexVolume*>>(GSceneMem)) TList<FConvexVolume*>(Frustum, nullptr);
}

TList<INT>** FiledActors(FWalkWorld& World)
{
    static TList<INT>** Filed = [&] {
        TList<INT>** Lists = NewZeroed<TList<INT>*>(GSceneMem, World.Model->Leaves.Num());
        for (INT i = 2; i < World.Level->Actors.Num(); i++)
            for (INT Leaf : World.Level->Actors(i)->Leaves)
                Lists[Leaf] = new (New<TList<INT>>(GSceneMem)) TList<INT>(i, Lists[Leaf]);
        return Lists;
    }();
    return Filed;
}

struct FWalkResult
{
    std::vector<INT> Nodes;
    std::vector<AActor*> Actors;
    long Allocs = 0;
};

// One pass of the walk (bEngine) or of the reference; what it found.
FWalkResult WalkOnce(INT bEngine)
{
    FWalkWorld& World = WalkWorld();
    TList<INT>** Filed = FiledActors(World);
    FCameraSceneNode Eye = WalkEye(World);
    FWalkResult Result;
    FMemStackMark Mark(GSceneMem);
    FRenderState S;
    StartState(S, World, Eye, Filed);
    if (bEngine)
        WalkBsp(S);
    else
        FPlainBspWalk(S).Walk();
    if (const FBspDrawList* List = S.SectionDrawLists[0])
        Result.Nodes.assign(List->Nodes, List->Nodes + List->NumNodes);
    for (INT i = 2; i < World.Level->Actors.Num(); i++)
        if (S.ActorRecords[i] && S.ActorRecords[i]->Visible)
            Result.Actors.push_back(World.Level->Actors(i));
    Mark.Pop();
    return Result;
}

// One pass of the walk or the reference over a fresh state.
void WalkPass(INT bEngine, FWalkWorld& World, FLevelSceneNode& Eye, TList<INT>** Filed)
{
    FMemStackMark Mark(GSceneMem);
    FRenderState S;
    StartState(S, World, Eye, Filed);
    if (bEngine)
        WalkBsp(S);
    else
        FPlainBspWalk(S).Walk();
    benchmark::DoNotOptimize(S.OpaqueActors);
    Mark.Pop();
}

// Counts the heap allocations other than the scene memory stack's chunks.
struct FNonSceneCounter : FCountingMalloc
{
    using FCountingMalloc::FCountingMalloc;
    void* Malloc(unsigned int Size, const char* Tag) override
    {
        if (Tag && std::strcmp(Tag, "MemChunk") == 0)
            return Inner->Malloc(Size, Tag);
        return FCountingMalloc::Malloc(Size, Tag);
    }
};

// The heap allocations of a pass outside GSceneMem (the actors' records
// make their own).
long PassAllocs(INT bEngine, FWalkWorld& World, FLevelSceneNode& Eye, TList<INT>** Filed)
{
    FNonSceneCounter Counter(GMalloc);
    GMalloc = &Counter;
    for (INT i = 0; i < 4; i++)
        WalkPass(bEngine, World, Eye, Filed);
    GMalloc = Counter.Inner;
    return Counter.Calls / 4;
}

void RunWalk(benchmark::State& State, INT bEngine)
{
    const FWalkResult Engine = WalkOnce(1), Plain = WalkOnce(0);
    if (Engine.Nodes != Plain.Nodes || Engine.Actors != Plain.Actors || Engine.Nodes.size() < 1000 ||
        Engine.Actors.size() < 10)
    {
        State.SkipWithError("the walk and the plain traversal find different things");
        return;
    }
    FWalkWorld& World = WalkWorld();
    TList<INT>** Filed = FiledActors(World);
    FCameraSceneNode Eye = WalkEye(World);
    const long Beyond = PassAllocs(1, World, Eye, Filed) - PassAllocs(0, World, Eye, Filed);
    for (auto _ : State)
        WalkPass(bEngine, World, Eye, Filed);
    State.counters["nodes drawn"] = (double)Engine.Nodes.size();
    State.counters["actors queued"] = (double)Engine.Actors.size();
    State.counters["walk allocs/pass beyond the reference's"] = (double)Beyond;
    if (Beyond)
        State.SkipWithError("the walk allocates on the heap beyond its records");
}

void BM_WalkBsp(benchmark::State& State) { RunWalk(State, 1); }
void BM_WalkPlain(benchmark::State& State) { RunWalk(State, 0); }
} // namespace

BENCHMARK(BM_BoxCheck);
BENCHMARK(BM_BoxPlain);
BENCHMARK(BM_SphereCheck);
BENCHMARK(BM_SpherePlain);
BENCHMARK(BM_WalkBsp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkPlain)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"box checks of 10,000 boxes, 6-plane frustum, vs all dot products", "BM_BoxCheck",
                           "BM_BoxPlain", 1.0},
                          {"sphere checks of 10,000 spheres, 6-plane frustum, vs all dot products", "BM_SphereCheck",
                           "BM_SpherePlain", 1.0},
                          {"BSP walk, 20,000 random nodes, 500 actors, vs plain recursion", "BM_WalkBsp",
                           "BM_WalkPlain", 1.2}});
}
