// Static-mesh drawing, against plain code doing the same work on the same
// data (results checked equal before timing):
// - DrawSortedSection of a 5,000-triangle translucent section, its sorted
//   indices read through GetSize and GetContents as a device reads them;
//   against std::sort of the same triangle records by farthest squared
//   distance (the two orders agree up to the sort's 1.0 band);
// - CalculateLighting of 2,000 vertices under 8 directional lights; against
//   a plain loop of the same placing, sampling and saturating.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "render/FRenderInterface.h"
#include "render/lighting/FDynamicLight.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"

namespace
{
// Vertices belongs to the lighting scene alone; the sorted section has 3 * 5,000 = 15,000 of its
// own.
constexpr INT Triangles = 5000, Vertices = 2000, LightCount = 8;

// Both scenes draw from this one generator, so their data depends on which is built first. Each
// benchmark and its reference share a scene, so a comparison is not affected.
std::mt19937 GRandom(97);
FLOAT Random(FLOAT Range)
{
    return (FLOAT)(GRandom() >> 8) / (FLOAT)(1u << 24) * Range;
}

// Reads the sorted section's indices as the device would.
class FReadingRI : public FRenderInterface
{
public:
    // Holds the last buffer handed over; BM_DrawSortedSection checks the order from here.
    std::vector<_WORD> Indices;
    INT SetDynamicIndexBuffer(FIndexBuffer* Buffer, INT) override
    {
        // A null buffer is ignored and the indices read before it stay available.
        if (Buffer)
        {
            // GetSize counts bytes, two per index, so 15,000 indices come as 30,000 bytes. The
            // room has to exist before GetContents writes into it.
            Indices.resize((size_t)Buffer->GetSize() / 2);
            Buffer->GetContents(Indices.data());
        }
        return 0;
    }
};

// A view with no viewport: only its eye is read.
struct FEyeNode : FLevelSceneNode
{
    // The cast names the pointer type, so that the constructor taking a viewport is chosen.
    FEyeNode() : FLevelSceneNode((UViewport*)nullptr) {}
};

struct FSortScene
{
    UStaticMesh* Mesh;
    AStaticMeshActor* Actor;
    FDynamicActor* Record;
    FLevelSceneNode* Node;
    UMaterial* Glass;
    FReadingRI RI;
};

FSortScene& SortScene()
{
    // Built on the first call and never freed; the sorting benchmark and its reference both use
    // it.
    static FSortScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    GSceneMem.Init(32768);
    S = new FSortScene;
    S->Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    // Objects held only by this plain struct are unknown to the garbage collector, so they are
    // rooted.
    S->Mesh->AddToRoot();
    // Every triangle has three vertices of its own, and index i simply names vertex i. A vertex
    // therefore identifies its triangle, on which the check in BM_DrawSortedSection depends.
    for (INT i = 0; i < 3 * Triangles; i++)
    {
        FStaticMeshVertex V;
        V.Position = FVector(Random(2000.0f) - 1000.0f, Random(2000.0f) - 1000.0f, Random(400.0f));
        S->Mesh->VertexStream.Vertices.AddItem(V);
        S->Mesh->IndexBuffer.Indices.AddItem((_WORD)(i % 65536 == i ? i : 0));
    }
    FStaticMeshSection* Section = new (S->Mesh->Sections) FStaticMeshSection;
    Section->NumTriangles = Section->NumPrimitives = Triangles;
    UTexture* Glass = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass());
    Glass->bBlendedAlpha = 1;
    Glass->AddToRoot();
    S->Glass = Glass;
    new (S->Mesh->Materials) FStaticMeshMaterial;
    S->Mesh->Materials(0).Material = Glass;
    S->Actor = (AStaticMeshActor*)UObject::StaticConstructObject(AStaticMeshActor::StaticClass());
    S->Actor->AddToRoot();
    S->Actor->StaticMesh = S->Mesh;
    S->Actor->DrawType = DT_StaticMesh;
    S->Actor->Location = FVector(100, 50, 0);
    S->Actor->Rotation = FRotator(0, 3000, 0);
    S->Actor->DrawScale = 1.0f;
    S->Actor->DrawScale3D = FVector(1, 1, 1);
    // Made after the actor is placed, because PlainSort takes LocalToWorld from the record and not
    // from the actor.
    S->Record = new FDynamicActor(S->Actor);
    S->Node = new FEyeNode;
    // The eye is outside the cloud of triangles, whose lowest X after the turn is about 100 - 1243
    // = -1143.
    S->Node->ViewOrigin = FVector(-1500, 300, 200);
    return *S;
}

struct FSortRecord
{
    // Squared distance from the eye to the farthest of the three corners.
    FLOAT DistanceSquared;
    _WORD A, B, C;
};

// The same triangles ordered by std::sort, farthest first.
void PlainSort(FSortScene& S, std::vector<FSortRecord>& Records, std::vector<_WORD>& Out)
{
    // Bringing the eye into mesh space once saves transforming 15,000 vertices. The distances stay
    // true because the actor has a scale of 1.
    const FVector V = S.Record->LocalToWorld.Inverse().TransformFVector(S.Node->ViewOrigin);
    const TArray<FStaticMeshVertex>& Verts = S.Mesh->VertexStream.Vertices;
    const TArray<_WORD>& Indices = S.Mesh->IndexBuffer.Indices;
    // The caller owns both vectors, and clearing keeps their capacity, so later passes need no
    // allocation.
    Records.clear();
    for (INT t = 0; t < Triangles; t++)
    {
        const _WORD a = Indices(3 * t), b = Indices(3 * t + 1), c = Indices(3 * t + 2);
        Records.push_back({std::max({(Verts(a).Position - V).SizeSquared(), (Verts(b).Position - V).SizeSquared(),
                                     (Verts(c).Position - V).SizeSquared()}),
                           a, b, c});
    }
    // Triangles at equal distance may come out in any order, since std::sort is not stable.
    std::sort(Records.begin(), Records.end(),
              [](const FSortRecord& X, const FSortRecord& Y) { return X.DistanceSquared > Y.DistanceSquared; });
    Out.clear();
    for (const FSortRecord& R : Records)
        Out.insert(Out.end(), {R.A, R.B, R.C});
}

void BM_DrawSortedSection(benchmark::State& State)
{
    FSortScene& S = SortScene();
    std::vector<FSortRecord> Records;
    std::vector<_WORD> Plain;
    PlainSort(S, Records, Plain);
    DrawSortedSection(S.Node, S.Record, S.Mesh, 0, S.Glass, &S.RI);
    // The same triangles; each farther than the next but within the band.
    std::vector<FLOAT> Distance(3 * Triangles);
    // Only the slot of the first corner is filled. The lookup below therefore relies on the sorted
    // section keeping each triangle's corners in their original order.
    for (const FSortRecord& R : Records)
        Distance[R.A] = R.DistanceSquared; // each vertex in one triangle
    bool Same = S.RI.Indices.size() == Plain.size();
    // A triangle may be farther than the one before it by less than 1.0 in squared distance: after
    // 2500.0, a value of 2500.7 passes and 2501.5 fails.
    for (size_t t = 1; Same && t < S.RI.Indices.size() / 3; t++)
        Same = Distance[S.RI.Indices[3 * t]] - Distance[S.RI.Indices[3 * t - 3]] < 1.0f;
    // Sorted copies show that every index came through exactly once; the drawing order was tested
    // above.
    std::vector<_WORD> A = S.RI.Indices, B = Plain;
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    if (!Same || A != B)
    {
        // The benchmark is reported as failed and returns before its timing loop.
        State.SkipWithError("the sorted section and std::sort differ");
        return;
    }
    for (auto _ : State)
    {
        DrawSortedSection(S.Node, S.Record, S.Mesh, 0, S.Glass, &S.RI);
        benchmark::DoNotOptimize(S.RI.Indices.data());
    }
}

void BM_StdSortSection(benchmark::State& State)
{
    FSortScene& S = SortScene();
    // Kept outside the loop, so that only the first pass pays for their growth.
    std::vector<FSortRecord> Records;
    std::vector<_WORD> Plain;
    for (auto _ : State)
    {
        PlainSort(S, Records, Plain);
        benchmark::DoNotOptimize(Plain.data());
    }
}

/*-----------------------------------------------------------------------------
	Lighting.
-----------------------------------------------------------------------------*/

struct FLightScene
{
    UStaticMesh* Mesh;
    AStaticMeshActor* Owner;
    UStaticMeshInstance* Instance;
    std::vector<FDynamicLight*> Lights;
};

FLightScene& LightScene()
{
    static FLightScene* S = nullptr;
    if (S)
        return *S;
    BenchEngine();
    S = new FLightScene;
    S->Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    S->Mesh->AddToRoot();
    for (INT i = 0; i < Vertices; i++)
    {
        FStaticMeshVertex V;
        V.Position = FVector(Random(200.0f), Random(200.0f), Random(200.0f));
        // Z is 1 before normalising, so every normal leans upward and none can be zero.
        V.Normal = FVector(Random(2.0f) - 1.0f, Random(2.0f) - 1.0f, 1.0f).SafeNormal();
        S->Mesh->VertexStream.Vertices.AddItem(V);
        // The casts wrap at 256, which varies red and alpha from vertex to vertex: vertex 300 gets
        // red 44 and alpha 2100 - 2048 = 52.
        S->Mesh->ColorStream.Colors.AddItem(FColor((BYTE)i, 200, 100, (BYTE)(i * 7)));
    }
    // Makes the light be multiplied by the colours above, which the last loop of PlainLighting
    // repeats.
    S->Mesh->UseVertexColor = 1;
    S->Owner = (AStaticMeshActor*)UObject::StaticConstructObject(AStaticMeshActor::StaticClass());
    S->Owner->AddToRoot();
    S->Owner->StaticMesh = S->Mesh;
    S->Owner->bStaticLit = 1;
    S->Owner->Location = FVector(300, -200, 40);
    S->Owner->Rotation = FRotator(1200, 9000, -700);
    S->Owner->DrawScale = 1.5f;
    S->Owner->DrawScale3D = FVector(1, 1.2f, 0.9f);
    S->Instance = (UStaticMeshInstance*)UObject::StaticConstructObject(UStaticMeshInstance::StaticClass());
    S->Instance->AddToRoot();
    // One colour per vertex has to exist beforehand, as the check reads 2,000 of them from here.
    S->Instance->ColorStream.Colors.AddZeroed(Vertices);
    for (INT l = 0; l < LightCount; l++)
    {
        AActor* Light = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
        Light->AddToRoot();
        Light->LightEffect = 20;
        FDynamicLight* D = new FDynamicLight(Light);
        // The lights shine downward onto normals that lean upward, so most vertices receive some
        // light.
        D->Direction = FVector(Random(2.0f) - 1.0f, Random(2.0f) - 1.0f, -1.0f).SafeNormal();
        // Red lies between 0.2 and 0.7 and blue rises from 0 to 0.7 over the eight lights, so
        // swapped channels or lights would show up.
        D->Color = FPlane(0.2f + Random(0.5f), 0.3f, 0.1f * l, 1.0f);
        D->Dynamic = D->Changed = 0;
        // The light infos name only the actor; this pointer leads from there to the light that is
        // sampled.
        Light->DynamicLight = D;
        S->Lights.push_back(D);
        FStaticMeshLightInfo& Info = *new (S->Instance->LightInfos) FStaticMeshLightInfo;
        Info.LightActor = Light;
        // Each byte has one bit cleared, a different one for each light. For b = 3 and l = 2 that
        // is bit 5, so light 2 misses vertex 3 * 8 + 5 = 29. Every light thus skips an eighth of
        // the vertices, which exercises the test of the bits.
        for (INT b = 0; b < (Vertices + 7) / 8; b++)
            Info.VisibilityBits.AddItem((BYTE)(0xFF ^ (1 << (b + l) % 8)));
    }
    return *S;
}

// The same placing, sampling, saturating and modulating, in plain loops.
void PlainLighting(FLightScene& S, std::vector<FColor>& Out)
{
    const FMatrix M = S.Owner->LocalToWorld();
    // Lights add onto these values, so every pass has to begin from black.
    Out.assign(Vertices, FColor(0, 0, 0, 0));
    // Placing the vertices once up front serves all eight lights.
    std::vector<FVector> P(Vertices), N(Vertices);
    for (INT v = 0; v < Vertices; v++)
    {
        P[v] = M.TransformFVector(S.Mesh->VertexStream.Vertices(v).Position);
        N[v] = M.TransformNormal(S.Mesh->VertexStream.Vertices(v).Normal).SafeNormal();
    }
    for (INT l = 0; l < LightCount; l++)
    {
        const FDynamicLight& D = *S.Lights[l];
        const BYTE* Bits = (const BYTE*)S.Instance->LightInfos(l).VisibilityBits.GetData();
        for (INT v = 0; v < Vertices; v++)
        {
            if (!(Bits[v >> 3] & (1 << (v & 7))))
                continue;
            const FLOAT I = D.SampleIntensity(P[v], N[v]);
            BYTE* Channels[3] = {&Out[v].R, &Out[v].G, &Out[v].B};
            const FLOAT Colours[3] = {D.Color.X, D.Color.Y, D.Color.Z};
            // Each light's share is clamped and cut to a whole number before it is added, and the
            // sum stops at 255. A full-strength light with colour 0.3 gives 38.25, so 38. Adding
            // in floats and rounding once at the end would give other bytes.
            for (INT c = 0; c < 3; c++)
                *Channels[c] = (BYTE)std::min(255, *Channels[c] + (INT)std::clamp(127.5f * I * Colours[c], 0.0f, 255.0f));
        }
    }
    // The vertex colour is applied after all lights, once the sums are capped. Shifting by 8
    // divides by 256, not 255: full light on a green of 200 gives 255 * 200 >> 8 = 199. Alpha is
    // taken from the vertex and not lit.
    for (INT v = 0; v < Vertices; v++)
    {
        const FColor& C = S.Mesh->ColorStream.Colors(v);
        Out[v].R = (BYTE)((Out[v].R * C.R) >> 8);
        Out[v].G = (BYTE)((Out[v].G * C.G) >> 8);
        Out[v].B = (BYTE)((Out[v].B * C.B) >> 8);
        Out[v].A = C.A;
    }
}

void BM_CalculateLighting(benchmark::State& State)
{
    FLightScene& S = LightScene();
    std::vector<FColor> Plain;
    PlainLighting(S, Plain);
    CalculateLighting(S.Mesh, S.Instance, S.Owner);
    // The colours must agree byte for byte, alpha included.
    if (std::memcmp(Plain.data(), S.Instance->ColorStream.Colors.GetData(), sizeof(FColor) * Vertices) != 0)
    {
        State.SkipWithError("CalculateLighting and the plain loop lit differently");
        return;
    }
    for (auto _ : State)
    {
        CalculateLighting(S.Mesh, S.Instance, S.Owner);
        benchmark::DoNotOptimize(S.Instance->ColorStream.Colors.GetData());
    }
}

void BM_PlainLighting(benchmark::State& State)
{
    FLightScene& S = LightScene();
    // Reused by all passes, so allocation is not timed again and again.
    std::vector<FColor> Plain;
    for (auto _ : State)
    {
        PlainLighting(S, Plain);
        benchmark::DoNotOptimize(Plain.data());
    }
}

// These take no argument, so the names listed in main carry no slash and number.
BENCHMARK(BM_DrawSortedSection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortSection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculateLighting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLighting)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"DrawSortedSection of 5,000 translucent triangles vs std::sort", "BM_DrawSortedSection",
                           "BM_StdSortSection", 1.5},
                          {"CalculateLighting 2,000 vertices x 8 lights vs plain loop", "BM_CalculateLighting",
                           "BM_PlainLighting", 1.2}});
}
