// The BSP draw lists of one frame: 20,000 visible nodes over 50 sections,
// each added with the 4 dynamic lights of the frame, into per-section draw
// lists with their light side lists on the scene memory stack, against
// appending the same nodes to std::vectors (one per section and one per
// section and light, kept between frames) after the same range tests. The
// node and light lists of both are checked equal first.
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
            FDynamicLight* L = new FDynamicLight(nullptr);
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

struct FPlainSection
{
    std::vector<INT> Nodes;
    INT Triangles = 0;
    // Per light, in the order of the frame's light list.
    std::vector<INT> LightNodes[LightCount];
};

struct FPlain
{
    std::vector<FPlainSection> Sections = std::vector<FPlainSection>(SectionCount);
};

void PlainFrame(FListScene& S, FPlain& P)
{
    for (FPlainSection& Section : P.Sections)
    {
        Section.Nodes.clear();
        Section.Triangles = 0;
        for (std::vector<INT>& L : Section.LightNodes)
            L.clear();
    }
    UModel* Model = S.Model;
    for (INT n = 0; n < Model->Nodes.Num(); n++)
    {
        const FBspNode& Node = Model->Nodes(n);
        if (Node.iFirstVertex == INDEX_NONE)
            continue;
        FPlainSection& Section = P.Sections[(size_t)Node.iSection];
        Section.Nodes.push_back(n);
        Section.Triangles += Node.NumVertices - 2;
        INT l = 0;
        for (TList<FDynamicLight*>* Cell = S.LightList; Cell; Cell = Cell->Next, l++)
        {
            const FDynamicLight* Light = Cell->Element;
            const FSphere& Sphere = Node.ExclusiveSphereBound;
            const FLOAT Reach = Light->Radius + Sphere.W;
            if ((Light->Position - FVector(Sphere.X, Sphere.Y, Sphere.Z)).SizeSquared() <= Reach * Reach)
                Section.LightNodes[l].push_back(n);
        }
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
            List->NumTriangles != Section.Triangles)
            return false;
        INT l = 0;
        for (TList<FDynamicLight*>* Cell = S.LightList; Cell; Cell = Cell->Next, l++)
        {
            const FBspLightDrawList* Found = nullptr;
            for (TList<FBspLightDrawList*>* L = List->DynamicLights; L; L = L->Next)
                if (L->Element->Light == Cell->Element)
                    Found = L->Element;
            const std::vector<INT> Nodes = Found ? std::vector<INT>(Found->Nodes, Found->Nodes + Found->NumNodes)
                                                 : std::vector<INT>();
            if (Nodes != Section.LightNodes[l])
                return false;
            Lit += (INT)Nodes.size();
        }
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
