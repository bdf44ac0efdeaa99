// What an actor keeps of its static mesh, against plain loops doing the same
// tests on the same data (results checked equal before timing):
// - the lights' visibility bits of a 2,000-vertex mesh (turned, scaled and
//   moved) under 8 point lights, every light marked changed so each pass
//   redoes all eight: without shadows (facing tests only), then with each
//   facing vertex's shadow trace going to a level that records it and
//   answers from the trace's end; the reference transforms each vertex and
//   normal the same way and fills one std::vector<uint8_t> of bits per light;
// - a projector clipped to 30,000 indices of a rolling 151 x 151 grid (as a
//   strip, rows joined by repeated indices, and as a list), attached and
//   detached each pass; the reference runs the same facing, upward and
//   frustum tests into a std::vector of indices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "physics/XnModel.h"
#include "render/projectors/AProjector.h"
#include "world/XnActCol.h"

// A level whose line checks are recorded (start, end) and answered blocked
// for about a third of them, from the end point alone.
class UTraceTallyLevel : public ULevel
{
    DECLARE_ENGINE_CLASS(UTraceTallyLevel, ULevel, 0, BenchLevel)
public:
    // Start and end of each check lie side by side, two entries per trace, in call order. The list
    // grows until a caller clears it.
    std::vector<FVector> Traces;
    UTraceTallyLevel() {}
    // Returns nonzero for a clear line and leaves the FCheckResult untouched.
    UBOOL SingleLineCheck(FCheckResult&, AActor*, const FVector& End, const FVector& Start, DWORD,
                          FVector) override
    {
        Traces.push_back(Start);
        Traces.push_back(End);
        // Only the truncated end point counts, so two callers tracing to the same point get the
        // same answer. An end at (10.7, 4.2) gives 14 % 3 = 2, clear; one at (12.9, 3.1) gives 15
        // % 3 = 0, blocked. A negative remainder is nonzero and so also clear.
        return ((INT)End.X + (INT)End.Y) % 3 != 0;
    }
};
IMPLEMENT_CLASS(UTraceTallyLevel)

namespace
{
// The grid has 151 x 151 = 22,801 vertices, which a _WORD index can address. ClipIndices must stay
// a multiple of three so that the list form ends on a whole triangle.
constexpr INT GridSide = 151, LightCount = 8, MeshVertices = 2000, ClipIndices = 30000;

// A fixed start makes every run use the same data.
DWORD GSeed = 61;
FLOAT Random(FLOAT Range)
{
    // The product is meant to wrap in unsigned arithmetic. The upper 24 bits are kept, which a
    // FLOAT holds exactly, so the result runs from 0 up to but not including Range.
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

AStaticMeshActor* NewOwner(UTraceTallyLevel* Level, UStaticMesh* Mesh)
{
    AStaticMeshActor* Owner = (AStaticMeshActor*)UObject::StaticConstructObject(AStaticMeshActor::StaticClass());
    Owner->XLevel = Level;
    Owner->StaticMesh = Mesh;
    Owner->DrawType = DT_StaticMesh;
    // An offset, a turn and an uneven scale together make the comparison sensitive to every part
    // of the transform, normals included.
    Owner->Location = FVector(300, -200, 40);
    Owner->Rotation = FRotator(1200, 9000, -700);
    Owner->DrawScale = 1.5f;
    Owner->DrawScale3D = FVector(1, 1.2f, 0.9f);
    Owner->bStatic = Owner->bStaticLit = 1;
    Owner->LightGroups = 1;
    // Leaf 0 is the single leaf that LightScene gives its model.
    Owner->Leaves.AddItem(0);
    return Owner;
}

/*-----------------------------------------------------------------------------
	Lighting.
-----------------------------------------------------------------------------*/

struct FLightScene
{
    UTraceTallyLevel* Level;
    AStaticMeshActor* Owner;
    std::vector<AActor*> Lights;
    // One bit set per light with one bit per vertex, refilled by every plain pass.
    std::vector<std::vector<uint8_t>> PlainBits;
};

// The scene is built on the first call and kept for the rest of the run, so both lighting
// benchmarks work on the same mesh, lights and instance.
FLightScene& LightScene()
{
    static FLightScene* Scene = [] {
        FLightScene* S = new FLightScene;
        S->Level = (UTraceTallyLevel*)NewBenchLevel(UTraceTallyLevel::StaticClass());
        UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
        S->Level->Model = Model;
        new (Model->Leaves) FLeaf;
        Model->Leaves(0).iPermeating = 0;

        // A rolling sheet: normals mostly up, some turned well away.
        UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
        for (INT i = 0; i < MeshVertices; i++)
        {
            FStaticMeshVertex V;
            // Fifty columns and forty rows, 8 units apart. Vertex 123 is column 23 of row 2, at X
            // = 23 * 8 - 200 = -16 and Y = 2 * 8 - 160 = -144.
            V.Position = FVector((FLOAT)(i % 50) * 8.0f - 200.0f, (FLOAT)(i / 50) * 8.0f - 160.0f, Random(20.0f));
            // The normals are not of unit length, so both sides have to normalise them after the
            // transform. The order in which the Random calls of one argument list run is up to the
            // compiler, so another compiler may build another sheet; both sides still read the
            // same one.
            V.Normal = FVector(Random(2.0f) - 1.0f, Random(2.0f) - 1.0f, Random(1.6f) - 0.4f);
            Mesh->VertexStream.Vertices.AddItem(V);
        }
        // The farthest possible vertex is about sqrt(200^2 + 160^2 + 10^2) = 256.3 from this
        // centre, so 260 encloses the sheet. Enlarge it along with the grid.
        Mesh->BoundingSphere = FSphere(FVector(0, 0, 10), 260.0f);
        S->Owner = NewOwner(S->Level, Mesh);

        for (INT l = 0; l < LightCount; l++)
        {
            AActor* Light = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            Light->LightType = 1;
            Light->LightRadius = 100.0f;
            Light->LightGroups = 1;
            Light->bLightingDirty = 1;
            // Six lights hang 150 to 350 above the owner and two sit 200 below it, which gives
            // both facing and averted vertices. CheckLightingEqual aborts if all bits come out
            // alike.
            Light->Location = S->Owner->Location + FVector(Random(800.0f) - 400.0f, Random(800.0f) - 400.0f,
                                                           l < 6 ? 150.0f + Random(200.0f) : -200.0f);
            Model->Lights.AddItem(Light);
            S->Lights.push_back(Light);
        }
        // The null entry closes the run of lights that starts at iPermeating, index 0.
        Model->Lights.AddItem(nullptr);
        // The first pass makes the instance; the passes timed redo every
        // (changed) light on it.
        Mesh->Illuminate(S->Owner, 0);
        // Each light needs (2000 + 7) / 8 = 250 bytes. Sizing them here leaves PlainLighting
        // nothing to allocate.
        S->PlainBits.assign(LightCount, std::vector<uint8_t>((MeshVertices + 7) / 8));
        return S;
    }();
    return *Scene;
}

// The limit applies to the squared length, so a vector shorter than about 0.0003 becomes zero
// instead of being divided by almost nothing. A zero normal then passes the facing test, because 0
// < 0 is false.
FVector SafeUnitPlain(const FVector& V)
{
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V * (1.0f / appSqrt(SizeSquared));
}

void PlainLighting(FLightScene& S, bool bShadows)
{
    const FMatrix M = S.Owner->LocalToWorld();
    const TArray<FStaticMeshVertex>& Vertices = S.Owner->StaticMesh->VertexStream.Vertices;
    for (INT l = 0; l < LightCount; l++)
    {
        const FVector Light = S.Lights[l]->Location;
        // Vertex i has bit i & 7 of byte i >> 3: vertex 13 is bit 5 of byte 1.
        std::vector<uint8_t>& Bits = S.PlainBits[l];
        // Bits are only ever set below, so those of the previous pass must go first.
        std::fill(Bits.begin(), Bits.end(), 0);
        for (INT i = 0; i < Vertices.Num(); i++)
        {
            const FVector P = M.TransformFVector(Vertices(i).Position);
            const FVector N = SafeUnitPlain(M.TransformNormal(Vertices(i).Normal));
            // Only a strictly negative product is rejected; a vertex seen exactly edge-on counts
            // as facing the light.
            if (((Light - P) | N) < 0.0f)
                continue;
            FCheckResult Hit(1.0f);
            // Without shadows the line check is never reached, so no trace is recorded, and
            // CheckLightingEqual insists on that. With shadows the trace runs from the light to a
            // point 4 units short of the vertex, which keeps it from ending on the vertex's own
            // surface.
            if (!bShadows ||
                S.Level->SingleLineCheck(Hit, nullptr, P + SafeUnitPlain(Light - P) * 4.0f, Light, 0x197, FVector(0, 0, 0)))
                Bits[i >> 3] |= (uint8_t)(1 << (i & 7));
        }
    }
}

void CheckLightingEqual(FLightScene& S, bool bShadows)
{
    // The flag stays set after the check and so also selects the mode of the timed Illuminate
    // passes. That is why each benchmark runs this check before its loop.
    S.Owner->bShadowCast = bShadows;
    S.Level->Traces.clear();
    S.Owner->StaticMesh->Illuminate(S.Owner, 1);
    // This has to be a copy, since the plain loop records into the same list.
    const std::vector<FVector> EngineTraces = S.Level->Traces;
    S.Level->Traces.clear();
    PlainLighting(S, bShadows);
    const UStaticMeshInstance* Instance = S.Owner->StaticMeshInstance;
    // The traces must agree in number, order and exact coordinates, so the plain loop has to visit
    // lights and vertices in the engine's order. The last term catches a shadow flag that had no
    // effect.
    bool bSame = Instance->LightInfos.Num() == LightCount && EngineTraces == S.Level->Traces &&
                 (bShadows ? !EngineTraces.empty() : EngineTraces.empty());
    INT Lit = 0;
    // The loop stops at the first difference, so the lit count printed on failure may cover only
    // some of the lights.
    for (INT l = 0; bSame && l < LightCount; l++)
    {
        const FStaticMeshLightInfo& Info = Instance->LightInfos(l);
        bSame = Info.LightActor == S.Lights[l] &&
                std::vector<uint8_t>(Info.VisibilityBits.begin(), Info.VisibilityBits.end()) == S.PlainBits[l];
        for (const uint8_t Byte : S.PlainBits[l])
            Lit += __builtin_popcount(Byte);
    }
    // With no bit or all 16,000 bits set, equal results would prove little, so that aborts as
    // well.
    if (!bSame || Lit == 0 || Lit == LightCount * MeshVertices)
    {
        std::fprintf(stderr, "static lighting differs from the plain loop (shadows %d, %d lit)\n", bShadows, Lit);
        std::abort();
    }
}

void BM_Illuminate(benchmark::State& State)
{
    FLightScene& S = LightScene();
    const bool bShadows = State.range(0) != 0;
    CheckLightingEqual(S, bShadows);
    for (auto _ : State)
    {
        // Without this the list would grow with every pass. A cleared vector keeps its capacity,
        // so after the check recording should not need to allocate.
        S.Level->Traces.clear();
        S.Owner->StaticMesh->Illuminate(S.Owner, 1);
        benchmark::DoNotOptimize(S.Owner->StaticMeshInstance->LightInfos.GetData());
    }
}

void BM_PlainLighting(benchmark::State& State)
{
    FLightScene& S = LightScene();
    const bool bShadows = State.range(0) != 0;
    CheckLightingEqual(S, bShadows);
    for (auto _ : State)
    {
        S.Level->Traces.clear();
        PlainLighting(S, bShadows);
        benchmark::DoNotOptimize(S.PlainBits.data());
    }
}

/*-----------------------------------------------------------------------------
	Clipping.
-----------------------------------------------------------------------------*/

struct FClipScene
{
    AStaticMeshActor* Owner;
    UStaticMeshInstance* Instance;
    AProjector* Projector;
    // Both index forms are kept here, and UseIndices copies one of them into the mesh.
    TArray<_WORD> Strip, List;
    std::vector<_WORD> Plain;
    INT PlainMin = 0, PlainMax = 0;
};

FClipScene& ClipScene()
{
    static FClipScene* Scene = [] {
        FClipScene* S = new FClipScene;
        UTraceTallyLevel* Level = (UTraceTallyLevel*)NewBenchLevel(UTraceTallyLevel::StaticClass());
        UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
        for (INT y = 0; y < GridSide; y++)
            for (INT x = 0; x < GridSide; x++)
            {
                FStaticMeshVertex V;
                // X and Y run from -750 to 750 in steps of 10, and the height stays within 60
                // either way. Vertex (x, y) has index y * 151 + x, on which the index loops below
                // rely.
                V.Position = FVector(x * 10.0f - 750.0f, y * 10.0f - 750.0f,
                                     60.0f * std::sin(x * 0.21f) * std::cos(y * 0.17f));
                Mesh->VertexStream.Vertices.AddItem(V);
            }
        // Rows of strip joined by two repeated indices, cut at 30,000.
        for (INT y = 0; y + 1 < GridSide && S->Strip.Num() < ClipIndices; y++)
        {
            if (y)
            {
                // Repeating the last index of one row and the first of the next yields four
                // triangles with a repeated corner, which draw nothing. The even count of two also
                // keeps every row starting at an even position, so its winding does not flip.
                const _WORD RowEnd = S->Strip.Last();
                S->Strip.AddItem(RowEnd);
                S->Strip.AddItem((_WORD)(y * GridSide));
            }
            for (INT x = 0; x < GridSide; x++)
            {
                S->Strip.AddItem((_WORD)(y * GridSide + x));
                S->Strip.AddItem((_WORD)((y + 1) * GridSide + x));
            }
        }
        while (S->Strip.Num() > ClipIndices)
            S->Strip.Remove(S->Strip.Num() - 1);
        for (INT q = 0; S->List.Num() < ClipIndices; q++)
        {
            // Each row has 150 cells, so cell 151 is x = 1, y = 1.
            const INT x = q % (GridSide - 1), y = q / (GridSide - 1);
            // For that cell A, B, C, D are 152, 153, 303, 304. The triangles A C B and B C D wind
            // the same way as the strip's, once its odd triangles are swapped.
            const _WORD A = (_WORD)(y * GridSide + x), B = (_WORD)(A + 1), C = (_WORD)(A + GridSide),
                        D = (_WORD)(C + 1);
            for (const _WORD I : {A, C, B, B, C, D})
                S->List.AddItem(I);
        }
        S->Owner = NewOwner(Level, Mesh);
        S->Instance = (UStaticMeshInstance*)UObject::StaticConstructObject(UStaticMeshInstance::StaticClass());
        // Illuminate is not run for this scene, so the instance is made and attached by hand.
        S->Owner->StaticMeshInstance = S->Instance;

        // Looking steeply down on a part of the sheet both index sets cover,
        // inside six planes boxing its world bounds (inside: normal . V >= W).
        const FMatrix M = S->Owner->LocalToWorld();
        // The box starts out empty and grows by each corner. The corners span rows 10 to 30 of the
        // grid; the list fills whole cell rows up to row 33, so it covers them too.
        FBox Part(0);
        for (const FVector& Corner : {FVector(-300, -650, 0), FVector(300, -650, 0), FVector(-300, -450, 0),
                                      FVector(300, -450, 0)})
            Part += M.TransformFVector(Corner);
        AProjector* P = (AProjector*)UObject::StaticConstructObject(AProjector::StaticClass());
        P->Location = FVector(Part.Min.X, Part.Min.Y, 600);
        // With 65,536 units to a full turn, the pitch of -14000 is about 77 degrees downward.
        P->Rotation = FRotator(-14000, 3000, 0);
        P->VolumePlanes[0] = FPlane(1, 0, 0, Part.Min.X);
        P->VolumePlanes[1] = FPlane(-1, 0, 0, -Part.Max.X);
        P->VolumePlanes[2] = FPlane(0, 1, 0, Part.Min.Y);
        P->VolumePlanes[3] = FPlane(0, -1, 0, -Part.Max.Y);
        // This plane and the next keep heights from -300 to 500: -Z >= -500 means Z <= 500.
        P->VolumePlanes[4] = FPlane(0, 0, 1, -300);
        P->VolumePlanes[5] = FPlane(0, 0, -1, -500);
        P->ProjectionRecord = new (appMalloc(sizeof(FProjectorRenderInfo), "Bench")) FProjectorRenderInfo;
        // The count starts at one for the scene itself, so the record has a holder even while
        // nothing is attached.
        P->ProjectionRecord->ReferenceCount = 1;
        P->ProjectionRecord->Projector = P;
        S->Projector = P;
        // A strip of 30,000 indices holds at most 29,998 triangles of three indices each, so the
        // plain loop never has to reallocate.
        S->Plain.reserve(ClipIndices * 3);
        return S;
    }();
    return *Scene;
}

void PlainClip(FClipScene& S, bool bStrips)
{
    const FMatrix M = S.Owner->LocalToWorld();
    const TArray<_WORD>& Indices = S.Owner->StaticMesh->IndexBuffer.Indices;
    const TArray<FStaticMeshVertex>& Vertices = S.Owner->StaticMesh->VertexStream.Vertices;
    // The projector's viewing direction in world space.
    const FVector X = (GMath.IdentityCoords / S.Projector->Rotation).XAxis;
    // 1.48353 radians are 85 degrees, so Limit is about -0.087. A triangle is kept only if its
    // normal points back at the projector within 85 degrees.
    const FLOAT Limit = -appCos(1.48353f);
    S.Plain.clear();
    // Higher than any _WORD, so the first index kept always replaces it.
    S.PlainMin = 655350;
    S.PlainMax = 0;
    const INT Step = bStrips ? 1 : 3;
    for (INT s = 0; s + 2 < Indices.Num(); s += Step)
    {
        _WORD I[3] = {Indices(s), Indices(s + 1), Indices(s + 2)};
        if (I[0] == I[1] || I[1] == I[2] || I[0] == I[2])
            continue;
        // Every second triangle of a strip winds the other way. Indices 0, 151, 1, 152 give 0 151
        // 1 and then 151 1 152, which becomes 1 151 152.
        if (bStrips && (s & 1))
            std::swap(I[0], I[1]);
        const FVector V0 = M.TransformFVector(Vertices(I[0]).Position), V1 = M.TransformFVector(Vertices(I[1]).Position),
                      V2 = M.TransformFVector(Vertices(I[2]).Position);
        FVector N = (V0 - V1) ^ (V2 - V1);
        const FLOAT Size = N.Size();
        // A triangle without area keeps its near-zero normal; its product with X is then about 0,
        // above Limit, and it is dropped below.
        if (Size >= 1e-7f)
            N = N / Size;
        if ((N | X) >= Limit)
            continue;
        bool bOutside = false;
        // A triangle is rejected only when all three corners lie behind the same plane. One that
        // straddles a plane is kept whole, not cut.
        for (const FPlane& Plane : S.Projector->VolumePlanes)
            bOutside = bOutside || ((Plane | V0) - Plane.W < 0.0f && (Plane | V1) - Plane.W < 0.0f &&
                                    (Plane | V2) - Plane.W < 0.0f);
        if (bOutside)
            continue;
        // Three indices are written per triangle, after any swap, so a strip also comes out as a
        // list.
        for (const _WORD Index : I)
        {
            S.Plain.push_back(Index);
            S.PlainMin = std::min<INT>(S.PlainMin, Index);
            S.PlainMax = std::max<INT>(S.PlainMax, Index);
        }
    }
}

void UseIndices(FClipScene& S, bool bStrips)
{
    UStaticMesh* Mesh = S.Owner->StaticMesh;
    // The engine and PlainClip both read the indices from the mesh, so this choice holds for both
    // until the next call.
    Mesh->IndexBuffer.Indices = bStrips ? S.Strip : S.List;
    Mesh->UseStrips = bStrips;
}

void CheckClipEqual(FClipScene& S, bool bStrips)
{
    UseIndices(S, bStrips);
    S.Instance->AttachProjectorClipped(S.Owner, S.Projector);
    PlainClip(S, bStrips);
    bool bSame = S.Instance->ClippedProjectors.Num() == 1;
    if (bSame)
    {
        // The reference points into the instance's array, so the comparison has to be finished
        // before the projector is detached.
        const FProjectorRenderInfoClipped& E = S.Instance->ClippedProjectors(0);
        const TArray<_WORD>& Kept = E.IndexBuffer->Indices;
        bSame = std::vector<_WORD>(Kept.begin(), Kept.end()) == S.Plain && E.MinVertexIndex == S.PlainMin &&
                E.MaxVertexIndex == S.PlainMax;
    }
    S.Instance->DetachProjectorClipped(S.Projector);
    // Counted in triangles: 29,998 for the strip, 10,000 for the list.
    const size_t Candidates = bStrips ? ClipIndices - 2 : ClipIndices / 3;
    // More than half of the candidates kept also aborts, because the rejecting tests would then
    // hardly be exercised. For the list, 5,001 kept triangles give 10,002 > 10,000.
    if (!bSame || S.Plain.empty() || S.Plain.size() / 3 * 2 > Candidates)
    {
        std::fprintf(stderr, "clipping differs from the plain loop (strips %d, %zu indices kept)\n", bStrips,
                     S.Plain.size());
        std::abort();
    }
}

void BM_AttachClipped(benchmark::State& State)
{
    FClipScene& S = ClipScene();
    const bool bStrips = State.range(0) != 0;
    // Besides comparing, this leaves the wanted index form in the mesh and the instance without
    // projectors, which is the state the loop starts from.
    CheckClipEqual(S, bStrips);
    for (auto _ : State)
    {
        S.Instance->AttachProjectorClipped(S.Owner, S.Projector);
        benchmark::DoNotOptimize(S.Instance->ClippedProjectors.GetData());
        // Detaching belongs to the timed work and keeps entries from piling up between passes.
        S.Instance->DetachProjectorClipped(S.Projector);
    }
}

void BM_PlainClip(benchmark::State& State)
{
    FClipScene& S = ClipScene();
    const bool bStrips = State.range(0) != 0;
    CheckClipEqual(S, bStrips);
    for (auto _ : State)
    {
        PlainClip(S, bStrips);
        benchmark::DoNotOptimize(S.Plain.data());
    }
}

// For the lighting pair, argument 1 turns shadows on; for the clipping pair it selects the strip
// over the list.
BENCHMARK(BM_Illuminate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLighting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttachClipped)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The benchmarks are looked up by their registered names, which include the argument: Arg(0)
    // of BM_Illuminate is BM_Illuminate/0.
    return RunBenchmarks(argc, argv,
                         {{"Illuminate 2,000 vertices x 8 lights, no shadows, vs plain loop", "BM_Illuminate/0",
                           "BM_PlainLighting/0", 1.5},
                          {"Illuminate 2,000 vertices x 8 lights, recorded traces, vs plain loop", "BM_Illuminate/1",
                           "BM_PlainLighting/1", 1.5},
                          {"projector clipped to a 30,000-index list vs plain loop", "BM_AttachClipped/0",
                           "BM_PlainClip/0", 1.5},
                          {"projector clipped to a 30,000-index strip vs plain loop", "BM_AttachClipped/1",
                           "BM_PlainClip/1", 1.5}});
}
