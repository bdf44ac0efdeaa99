// The BSP draw lists of one frame: 20,000 visible nodes over 50 sections,
// each added with the 4 dynamic lights of the frame, into per-section draw
// lists with their light side lists on the scene memory stack, against a
// plain AddNode appending to std::vectors kept between frames. The plain one
// does what adding a node asks: it checks the node index, the node's section
// and the list's room, leaves out a node without a polygon, gives lights only
// to a lit, light-mapped section, skips lights that are missing, not dynamic
// or excluded from geometry, tests directional lights by the node's plane and
// the others by its bounding sphere, finds the light's list by a linear
// search and reads the node's projection count (the scene has none, so the
// projection upkeep is not timed). The node
// and light lists of both are checked equal first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <new>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnMem.h"
#include "physics/XnModel.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FBspDrawList.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT SectionCount = 50, NodeCount = 20000, LightCount = 4;

DWORD GSeed = 142;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

struct FListScene
{
    UModel* Model = nullptr;
    std::vector<FDynamicLight*> Lights;
    TList<FDynamicLight*>* LightList = nullptr;
};

FListScene& Scene()
{
    static FListScene* S = [] {
        FListScene* Scene = new FListScene;
        FName::StaticInit();
        RegisterEngineClasses();
        UObject::StaticInit();
        // The scene stack as the renderer sets it up.
        if (!GSceneMem.ChunkBytes)
            GSceneMem.Init(32768);
        UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
        Scene->Model = Model;
        new (Model->Surfs) FBspSurf;
        for (INT s = 0; s < SectionCount; s++)
        {
            FBspSection* Section = new (Model->Sections) FBspSection;
            Section->NumNodes = NodeCount / SectionCount;
            Section->iLightMapTexture = 0;
        }
        // Nodes of a 2,000 x 2,000 floor, sections interleaved, some without
        // a polygon.
        for (INT n = 0; n < NodeCount; n++)
        {
            FBspNode* Node = new (Model->Nodes) FBspNode;
            Node->Plane = FPlane(0, 0, 1, 0);
            Node->iSurf = 0;
            Node->iSection = n % SectionCount;
            Node->iFirstVertex = n % 17 == 0 ? INDEX_NONE : 4 * n;
            Node->NumVertices = (BYTE)(3 + n % 4);
            Node->ExclusiveSphereBound = FSphere(FVector(Random(2000.0f), Random(2000.0f), 0), 10.0f + Random(30.0f));
        }
        for (INT l = 0; l < LightCount; l++)
        {
            AActor* A = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            FDynamicLight* L = new FDynamicLight(A);
            L->Position = FVector(Random(2000.0f), Random(2000.0f), 100.0f);
            L->Radius = 300.0f + Random(300.0f);
            L->Dynamic = 1;
            Scene->Lights.push_back(L);
            Scene->LightList = new TList<FDynamicLight*>(L, Scene->LightList);
        }
        return Scene;
    }();
    return *S;
}

/*-----------------------------------------------------------------------------
	The plain lists.
-----------------------------------------------------------------------------*/

struct FPlainLightNodes
{
    const FDynamicLight* Light = nullptr; // null: free, kept for its vector's capacity
    std::vector<INT> Nodes;
    INT Triangles = 0;
};

struct FPlainSection
{
    std::vector<INT> Nodes;
    INT Triangles = 0;
    std::vector<FPlainLightNodes> Lights;
    INT ProjectedNodes = 0;

    void Clear()
    {
        Nodes.clear();
        Triangles = 0;
        ProjectedNodes = 0;
        for (FPlainLightNodes& L : Lights)
        {
            L.Light = nullptr;
            L.Nodes.clear();
            L.Triangles = 0;
        }
    }

    FPlainLightNodes& LightNodes(const FDynamicLight* Light)
    {
        for (FPlainLightNodes& L : Lights)
            if (L.Light == Light)
                return L;
        for (FPlainLightNodes& L : Lights)
            if (!L.Light)
            {
                L.Light = Light;
                return L;
            }
        Lights.emplace_back();
        Lights.back().Light = Light;
        return Lights.back();
    }
};

bool PlainLightReaches(const UModel& Model, const FBspNode& Node, const FDynamicLight& Light)
{
    if (Light.Actor && Light.Actor->LightEffect == 20)
    {
        const FLOAT D = (-Light.Direction) | FVector(Node.Plane.X, Node.Plane.Y, Node.Plane.Z);
        if (D > 0.0f)
            return true;
        return D < 0.0f && Node.iSurf >= 0 && Node.iSurf < Model.Surfs.Num() &&
               (Model.Surfs(Node.iSurf).PolyFlags & 0x100);
    }
    const FSphere& Sphere = Node.ExclusiveSphereBound;
    const FLOAT Reach = Light.Radius + Sphere.W;
    return (Light.Position - FVector(Sphere.X, Sphere.Y, Sphere.Z)).SizeSquared() <= Reach * Reach;
}

void PlainAddNode(const UModel& Model, INT iSection, FPlainSection& List, INT iNode, TList<FDynamicLight*>* Lights)
{
    if (iNode < 0 || iNode >= Model.Nodes.Num())
        return;
    const FBspNode& Node = Model.Nodes(iNode);
    const FBspSection& Section = Model.Sections(iSection);
    if (Node.iSection != iSection || (INT)List.Nodes.size() >= Section.NumNodes)
        return;
    if (Node.iFirstVertex != INDEX_NONE)
    {
        const INT Triangles = Node.NumVertices - 2;
        List.Nodes.push_back(iNode);
        List.Triangles += Triangles;
        if (!(Section.PolyFlags & 0x00400000) && Section.iLightMapTexture != INDEX_NONE)
            for (TList<FDynamicLight*>* Cell = Lights; Cell; Cell = Cell->Next)
            {
                const FDynamicLight* Light = Cell->Element;
                if (!Light || !Light->Dynamic || (Light->Actor && Light->Actor->bExcludeGeometry) ||
                    !PlainLightReaches(Model, Node, *Light))
                    continue;
                FPlainLightNodes& LightNodes = List.LightNodes(Light);
                LightNodes.Nodes.push_back(iNode);
                LightNodes.Triangles += Triangles;
            }
    }
    // The projection upkeep would follow; the scene's nodes carry none, which
    // the check of both frames asserts.
    List.ProjectedNodes += Node.Projectors.Num > 0;
}

struct FPlain
{
    std::vector<FPlainSection> Sections = std::vector<FPlainSection>(SectionCount);
};

void PlainFrame(FListScene& S, FPlain& P)
{
    for (FPlainSection& Section : P.Sections)
        Section.Clear();
    const UModel& Model = *S.Model;
    for (INT n = 0; n < Model.Nodes.Num(); n++)
    {
        const INT iSection = Model.Nodes(n).iSection;
        PlainAddNode(Model, iSection, P.Sections[(size_t)iSection], n, S.LightList);
    }
}

void EngineFrame(FListScene& S, FBspDrawList** Lists)
{
    for (INT s = 0; s < SectionCount; s++)
        Lists[s] = FBspDrawList::Create(S.Model, s);
    for (INT n = 0; n < S.Model->Nodes.Num(); n++)
        Lists[S.Model->Nodes(n).iSection]->AddNode(n, S.LightList);
}

bool CheckedEqual()
{
    FListScene& S = Scene();
    FPlain P;
    PlainFrame(S, P);
    FMemStackMark Mark(GSceneMem);
    FBspDrawList* Lists[SectionCount];
    EngineFrame(S, Lists);
    struct FPopAtEnd
    {
        FMemStackMark& Mark;
        ~FPopAtEnd() { Mark.Pop(); }
    } PopAtEnd{Mark};
    INT Lit = 0;
    for (INT s = 0; s < SectionCount; s++)
    {
        const FBspDrawList* List = Lists[s];
        const FPlainSection& Section = P.Sections[(size_t)s];
        if (std::vector<INT>(List->Nodes, List->Nodes + List->NumNodes) != Section.Nodes ||
            List->NumTriangles != Section.Triangles || List->Projectors || Section.ProjectedNodes)
            return false;
        INT Listed = 0;
        for (TList<FBspLightDrawList*>* L = List->DynamicLights; L; L = L->Next, Listed++)
        {
            const FBspLightDrawList* Found = L->Element;
            const FPlainLightNodes* Plain = nullptr;
            for (const FPlainLightNodes& Candidate : Section.Lights)
                if (Candidate.Light && Candidate.Light == Found->Light)
                    Plain = &Candidate;
            if (!Plain || std::vector<INT>(Found->Nodes, Found->Nodes + Found->NumNodes) != Plain->Nodes ||
                Found->NumTriangles != Plain->Triangles)
                return false;
            Lit += Found->NumNodes;
        }
        for (const FPlainLightNodes& Candidate : Section.Lights)
            Listed -= Candidate.Light != nullptr;
        if (Listed != 0)
            return false;
    }
    return Lit > 0;
}

void BM_DrawListAddNode(benchmark::State& St)
{
    FListScene& S = Scene();
    if (!CheckedEqual())
    {
        St.SkipWithError("lists differ");
        return;
    }
    FBspDrawList* Lists[SectionCount];
    for (auto _ : St)
    {
        FMemStackMark Mark(GSceneMem);
        EngineFrame(S, Lists);
        benchmark::DoNotOptimize(Lists[0]->NumNodes);
        Mark.Pop();
    }
}
BENCHMARK(BM_DrawListAddNode);

void BM_PlainVectorAddNode(benchmark::State& St)
{
    FListScene& S = Scene();
    FPlain P;
    for (auto _ : St)
    {
        PlainFrame(S, P);
        benchmark::DoNotOptimize(P.Sections[0].Nodes.data());
    }
}
BENCHMARK(BM_PlainVectorAddNode);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"BSP draw lists: 20,000 nodes, 50 sections, 4 lights", "BM_DrawListAddNode",
                           "BM_PlainVectorAddNode", 1.2}});
}
