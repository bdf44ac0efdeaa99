// Actor drawing in the level pass with a warm actor light cache: 500 mesh
// actors, each in one leaf of 8 lights (some out of reach, some of another
// light group, one directional, one blocked in the cache), drawn through
// RenderActor, against a plain loop doing the same range, group and sort-key
// tests with a std::unordered_map cache and a sorted std::vector per actor,
// pushing and popping the render state, setting the cull mode and drawing
// each record (heat value, time stamps, attachments) as the engine does. The light lists of both are checked equal first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "console/Addr32.h"
#include "core/XnMem.h"
#include "physics/XnModel.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/lighting/FDynamicLight.h"
#include "render/FRenderInterface.h"
#include "render/PSX2RenderHeat.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"

namespace
{
constexpr INT ActorCount = 500, LightsPerLeaf = 8, LeafCount = 50;

DWORD GSeed = 102;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// Counts state pushes and cull-mode changes.
class FStateCountingRI : public FRenderInterface
{
public:
    long States = 0, Culls = 0;
    void PushState() override { States++; }
    void PopState() override { States++; }
    void SetCullMode(ECullMode) override { Culls++; }
};

// A level view without a viewport: the records draw nothing of their own.
struct FBareNode : FLevelSceneNode
{
    FBareNode() : FLevelSceneNode((UViewport*)nullptr) {}
};

struct FLightScene
{
    ULevel* Level = nullptr;
    UModel* Model = nullptr;
    std::vector<FDynamicLight*> Lights;
    std::vector<TList<FDynamicLight*>*> LeafLights;
    std::vector<FDynamicActor> Records;
    FLevelSceneNode* Node = nullptr;
    FStateCountingRI RI;
    FRenderState* State = nullptr;
};

FLightScene& Scene()
{
    static FLightScene* S = [] {
        FLightScene* Scene = new FLightScene;
        BenchEngine();
        Scene->Level = NewBenchLevel();
        Scene->Level->TimeSeconds = 5.0f;
        Scene->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
        Scene->Level->Model = Scene->Model;
        for (INT l = 0; l < LeafCount; l++)
            new (Scene->Model->Leaves) FLeaf;
        // Each leaf lists 8 lights around its centre at (1000 l, 0, 0).
        Scene->LeafLights.assign(LeafCount, nullptr);
        for (INT l = 0; l < LeafCount; l++)
            for (INT i = 0; i < LightsPerLeaf; i++)
            {
                AActor* A = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
                A->bActorLight = 1;
                A->LightGroups = i == 5 ? 0x800 : 1;
                A->LightBrightness = 50.0f + Random(200.0f);
                A->LightEffect = i == 0 ? 20 : 0;
                FDynamicLight* L = new FDynamicLight(A);
                L->Position = FVector(1000.0f * l + Random(600.0f) - 300.0f, Random(600.0f) - 300.0f, Random(200.0f));
                L->Radius = 150.0f + Random(300.0f);
                L->Direction = FVector(0, 0, -1);
                Scene->Lights.push_back(L);
                Scene->LeafLights[l] = new TList<FDynamicLight*>(L, Scene->LeafLights[l]);
            }
        Scene->Records.reserve(ActorCount);
        for (INT a = 0; a < ActorCount; a++)
        {
            AActor* A = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            A->XLevel = Scene->Level;
            A->DrawType = DT_Mesh;
            A->LightGroups = 1;
            A->DrawScale = 1.0f;
            A->DrawScale3D = FVector(1, 1, 1);
            const INT Leaf = a % LeafCount;
            A->Location = FVector(1000.0f * Leaf + Random(400.0f) - 200.0f, Random(400.0f) - 200.0f, 50.0f);
            A->Leaves.AddItem(Leaf);
            FDynamicActor R(A);
            R.BoundingSphere = FSphere(A->Location, 40.0f);
            Scene->Records.push_back(R);
        }
        Scene->Node = new FBareNode;
        Scene->State = new FRenderState;
        Scene->State->SceneNode = Scene->Node;
        Scene->State->RI = &Scene->RI;
        Scene->State->Level = Scene->Level;
        Scene->State->Model = Scene->Model;
        Scene->State->LeafLights = Scene->LeafLights.data();
        // Warm the cache; then one light of each leaf is blocked for good.
        {
            FMemStackMark Mark(GSceneMem);
            for (FDynamicActor& R : Scene->Records)
                RenderActor(*Scene->State, &R);
            Mark.Pop();
        }
        for (FDynamicActor& R : Scene->Records)
        {
            AActor* Blocked = Scene->LeafLights[R.Actor->Leaves(0)]->Element->Actor;
            const QWORD Key = ActorLightCacheKey(R.Actor, Blocked);
            if (stActorLightCache* Entry = Scene->Level->ActorLightCache.Find(Key))
                Entry->Lit = 0;
        }
        return Scene;
    }();
    return *S;
}

/*-----------------------------------------------------------------------------
	The plain loop.
-----------------------------------------------------------------------------*/

struct FPlainCacheEntry
{
    FLOAT LastUpdateTime;
    INT Lit;
    FVector LastLocation;
};

struct FPlain
{
    std::unordered_map<uint64_t, FPlainCacheEntry> Cache;
    std::vector<FDynamicLight*> List;
    std::vector<INT> Keys;
    INT Untraced = 0; // answers a line check would have to give
};

FPlain& Plain()
{
    static FPlain* P = [] {
        FPlain* Plain = new FPlain;
        FLightScene& S = Scene();
        for (TMap<QWORD, stActorLightCache>::TIterator It(S.Level->ActorLightCache); It; ++It)
            Plain->Cache[It.Key()] = {It.Value().LastUpdateTime, It.Value().Lit, It.Value().LastLocation};
        return Plain;
    }();
    return *P;
}

// The same tests as the engine's, on a warm cache (no line checks: the
// age of each answer is checked, and none is old).
void PlainLights(FLightScene& S, FPlain& P, const FDynamicActor& R)
{
    AActor* A = R.Actor;
    P.List.clear();
    P.Keys.clear();
    const FVector Centre(R.BoundingSphere.X, R.BoundingSphere.Y, R.BoundingSphere.Z);
    for (INT Leaf : A->Leaves)
        for (TList<FDynamicLight*>* Cell = S.LeafLights[Leaf]; Cell; Cell = Cell->Next)
        {
            FDynamicLight* L = Cell->Element;
            AActor* LA = L->Actor;
            if (!LA->bActorLight || !(A->LightGroups & LA->LightGroups & 0x7FF))
                continue;
            const bool bDirectional = LA->LightEffect == 20;
            const FVector D = L->Position - Centre;
            const FLOAT D2 = D | D;
            const FLOAT Reach = L->Radius + R.BoundingSphere.W;
            if (!bDirectional && D2 > Reach * Reach)
                continue;
            bool bListed = false;
            for (FDynamicLight* Other : P.List)
                bListed |= Other == L;
            if (bListed)
                continue;
            // A warm cache: every answer is found and younger than the half
            // second after which a moved actor is traced again (the check of
            // both passes asserts it).
            const auto Found = P.Cache.find(ActorLightCacheKey(A, LA));
            if (Found == P.Cache.end() || S.Level->TimeSeconds - Found->second.LastUpdateTime > 0.5f)
            {
                P.Untraced++;
                continue;
            }
            if (!Found->second.Lit)
                continue;
            const INT Key =
                bDirectional ? 0x7FFFFFFF : (INT)(0.5f + 1024.0f * LA->LightBrightness * (1.0f - D2 / (L->Radius * L->Radius)));
            size_t At = 0;
            while (At < P.Keys.size() && P.Keys[At] > Key)
                At++;
            P.Keys.insert(P.Keys.begin() + (long)At, Key);
            P.List.insert(P.List.begin() + (long)At, L);
        }
}

// What drawing a record of an actor with nothing of its own to draw does
// besides its lights: the heat value handed on, the time stamps, the walk of
// its attachments.
void PlainDrawRecord(FLightScene& S, AActor* A, long& Handed)
{
    S.RI.HeatIntensity = A->HeatValue;
    PSX2Render_SetHeatIntensity(A->HeatValue);
    A->LastRenderTime = A->Level ? A->Level->TimeSeconds : 0.0f;
    for (INT i = 0; i < A->Attached.Num(); i++)
        Handed += A->Attached(i) != nullptr;
    A->LastRenderTick = (INT)(DWORD)GTicks;
}

void PlainPass(FLightScene& S, FPlain& P, long& Handed)
{
    for (const FDynamicActor& R : S.Records)
    {
        S.RI.PushState();
        PlainLights(S, P, R);
        S.RI.SetCullMode(R.Determinant * S.Node->Determinant < 0.0f ? CM_Mirrored : CM_Normal);
        Handed += (long)P.List.size();
        PlainDrawRecord(S, R.Actor, Handed);
        S.RI.PopState();
    }
}

bool CheckedEqual()
{
    FLightScene& S = Scene();
    FPlain& P = Plain();
    FMemStackMark Mark(GSceneMem);
    struct FPopAtEnd
    {
        FMemStackMark& Mark;
        ~FPopAtEnd() { Mark.Pop(); }
    } PopAtEnd{Mark};
    long Total = 0;
    for (FDynamicActor& R : S.Records)
    {
        std::vector<FDynamicLight*> Engine;
        for (TList<FDynamicLight*>* Cell = ActorLightList(*S.State, &R); Cell; Cell = Cell->Next)
            Engine.push_back(Cell->Element);
        PlainLights(S, P, R);
        if (Engine != P.List)
            return false;
        Total += (long)Engine.size();
    }
    // Most actors get a few lights; none is traced again.
    return Total > ActorCount && Total < ActorCount * LightsPerLeaf && P.Untraced == 0;
}

void BM_RenderActorLights(benchmark::State& St)
{
    FLightScene& S = Scene();
    if (!CheckedEqual())
    {
        St.SkipWithError("light lists differ");
        return;
    }
    for (auto _ : St)
    {
        FMemStackMark Mark(GSceneMem);
        for (FDynamicActor& R : S.Records)
            RenderActor(*S.State, &R);
        benchmark::DoNotOptimize(S.RI.States);
        Mark.Pop();
    }
}
BENCHMARK(BM_RenderActorLights);

void BM_PlainActorLights(benchmark::State& St)
{
    FLightScene& S = Scene();
    FPlain& P = Plain();
    long Handed = 0;
    for (auto _ : St)
    {
        PlainPass(S, P, Handed);
        benchmark::DoNotOptimize(Handed);
    }
}
BENCHMARK(BM_PlainActorLights);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"RenderActor 500 mesh actors x 8 lights, warm cache", "BM_RenderActorLights",
                           "BM_PlainActorLights", 1.0}});
}
