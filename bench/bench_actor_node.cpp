// The actor scene node's light gathering with a warm actor light cache: 64
// actors, each touching 8 BSP leaves through which 16 lights permeate (each
// leaf lists 6 of them, so most are met in several leaves; one directional,
// one of another light group, some out of reach, one blocked in the cache),
// gathered by FActorSceneNode::GatherLights, against a plain loop doing the
// same leaf walk, range and group tests, duplicate check, cache lookups (a
// std::unordered_map copy of the cache) and sort into a std::vector. The
// light lists of both are checked equal first.
#include <benchmark/benchmark.h>

#include <new>
#include <unordered_map>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "bench/support/BenchMain.h"
#include "core/XnMem.h"
#include "physics/XnModel.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FActorSceneNode.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnController.h"

namespace
{
// Leaf l starts at light 2l, so 8 leaves go once round the 16 lights and each light lands in three
// of them: an actor in all leaves meets 48 entries for 16 lights.
constexpr INT ActorCount = 64, LeafCount = 8, LightCount = 16, LightsPerLeaf = 6;

// The seed is fixed, and each call of Random advances it, so one call more or fewer while building
// the scene changes everything placed after it.
DWORD GSeed = 110;
FLOAT Random(FLOAT Range)
{
    GSeed = GSeed * 1664525u + 1013904223u;
    return (FLOAT)(GSeed >> 8) / (FLOAT)(1u << 24) * Range;
}

// Index a names the same actor in Actors and Bounds. One Node serves all 64 actors, so its Actor
// must be set before each GatherLights call.
struct FNodeScene
{
    ULevel* Level = nullptr;
    UModel* Model = nullptr;
    UNullViewport* Viewport = nullptr;
    APlayerController* Viewer = nullptr;
    std::vector<AActor*> Actors;
    std::vector<FDynamicActor> Bounds;
    FActorSceneNode* Node = nullptr;
};

FNodeScene& Scene()
{
    static FNodeScene* S = [] {
        FNodeScene* Scene = new FNodeScene;
        BenchEngine();
        Scene->Level = NewBenchLevel();
        Scene->Level->TimeSeconds = 5.0f;
        Scene->Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass());
        Scene->Level->Model = Scene->Model;
        Scene->Viewer = (APlayerController*)UObject::StaticConstructObject(APlayerController::StaticClass());
        Scene->Viewer->XLevel = Scene->Level;
        Scene->Viewer->RenderMode = 5;
        Scene->Level->Actors.AddItem(Scene->Viewer);
        Scene->Viewport = NewBareObject<UNullViewport>("ActorNodeViewport");
        Scene->Viewport->SizeX = 640;
        Scene->Viewport->SizeY = 448;
        Scene->Viewport->ScaleX = Scene->Viewport->ScaleY = 1.0f;
        Scene->Viewport->Actor = Scene->Viewer;
        AActor* Lights[LightCount];
        for (INT i = 0; i < LightCount; i++)
        {
            AActor* A = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            A->bActorLight = 1;
            A->LightGroups = i == 5 ? 0x800 : 1;
            A->LightBrightness = 50.0f + Random(200.0f);
            A->LightEffect = i == 0 ? 20 : 0;
            FDynamicLight* L = new FDynamicLight(A);
            L->Position = FVector(Random(800.0f) - 400.0f, Random(800.0f) - 400.0f, Random(200.0f));
            L->Radius = 150.0f + Random(400.0f);
            L->Direction = FVector(0, 0, -1);
            A->DynamicLight = L;
            Lights[i] = A;
        }
        // Leaf l lists lights 2l to 2l + 5 (wrapping), each run ended by null.
        for (INT l = 0; l < LeafCount; l++)
        {
            FLeaf Leaf;
            // Read before the leaf's lights are appended. A run takes 7 entries with its null, so
            // in a model without lights leaf 0 starts at 0, leaf 1 at 7 and leaf 7 at 49.
            Leaf.iPermeating = Scene->Model->Lights.Num();
            Scene->Model->Leaves.AddItem(Leaf);
            for (INT k = 0; k < LightsPerLeaf; k++)
                Scene->Model->Lights.AddItem(Lights[(2 * l + k) % LightCount]);
            Scene->Model->Lights.AddItem(nullptr);
        }
        for (INT a = 0; a < ActorCount; a++)
        {
            AActor* A = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
            A->XLevel = Scene->Level;
            A->DrawType = DT_Mesh;
            A->LightGroups = 1;
            A->DrawScale = 1.0f;
            A->DrawScale3D = FVector(1, 1, 1);
            A->Location = FVector(Random(600.0f) - 300.0f, Random(600.0f) - 300.0f, 50.0f);
            for (INT l = 0; l < LeafCount; l++)
                A->Leaves.AddItem(l);
            Scene->Actors.push_back(A);
            FDynamicActor R(A);
            R.BoundingSphere = FSphere(A->Location, 40.0f);
            Scene->Bounds.push_back(R);
        }
        Scene->Node = new FActorSceneNode(Scene->Viewport, Scene->Actors[0], Scene->Viewer, FVector(-500, 0, 0),
                                          FRotator(0, 0, 0), 90.0f, 1);
        Scene->Node->Model = Scene->Model;
        // Warm the cache; then one light of each actor is blocked for good.
        FMemStackMark Mark(GSceneMem);
        for (INT a = 0; a < ActorCount; a++)
        {
            Scene->Node->Actor = Scene->Actors[(size_t)a];
            Scene->Node->GatherLights(Scene->Bounds[(size_t)a]);
        }
        Mark.Pop();
        // This must follow the warm-up, which makes the entries. An actor out of reach of light 3
        // may have none, hence the test.
        for (AActor* A : Scene->Actors)
            if (stActorLightCache* Entry = Scene->Level->ActorLightCache.Find(ActorLightCacheKey(A, Lights[3])))
                Entry->Lit = 0;
        return Scene;
    }();
    return *S;
}

struct FPlain
{
    std::unordered_map<uint64_t, INT> Lit;
    // Keys[n] is the sort key of List[n], highest first, so both are cleared and inserted into
    // together.
    std::vector<FDynamicLight*> List;
    std::vector<INT> Keys;
};

FPlain& Plain()
{
    static FPlain* P = [] {
        FPlain* Plain = new FPlain;
        FNodeScene& S = Scene();
        // Scene() has finished by now, so the copy holds the entries set to unlit. It is taken
        // once and doesn't follow later changes to the level's cache.
        for (TMap<QWORD, stActorLightCache>::TIterator It(S.Level->ActorLightCache); It; ++It)
            Plain->Lit[It.Key()] = It.Value().Lit;
        return Plain;
    }();
    return *P;
}

// The same tests as the node's, on a warm cache (no line checks).
void PlainLights(FNodeScene& S, FPlain& P, AActor* A, const FDynamicActor& R)
{
    P.List.clear();
    P.Keys.clear();
    const FVector Centre(R.BoundingSphere.X, R.BoundingSphere.Y, R.BoundingSphere.Z);
    for (INT iLeaf : A->Leaves)
        for (INT i = S.Model->Leaves(iLeaf).iPermeating; S.Model->Lights(i); i++)
        {
            FDynamicLight* L = S.Model->Lights(i)->DynamicLight;
            AActor* LA = L->Actor;
            // An actor in group 1 against light 5 gives 1 & 0x800 & 0x7FF = 0, so that light is
            // dropped.
            if (!LA->bActorLight || !(A->LightGroups & LA->LightGroups & 0x7FF))
                continue;
            const bool bDirectional = LA->LightEffect == 20;
            const FVector D = L->Position - Centre;
            const FLOAT D2 = D | D;
            // With a light radius of 200 and the sphere's 40, Reach is 240: a light 230 away
            // stays, one 250 away goes.
            const FLOAT Reach = L->Radius + R.BoundingSphere.W;
            if (!bDirectional && D2 > Reach * Reach)
                continue;
            bool bListed = false;
            for (FDynamicLight* Other : P.List)
                bListed |= Other == L;
            // Light 4 is in leaves 0, 1 and 2 and could otherwise be listed three times. A light
            // that failed the lookup isn't in List, so each later leaf that has it looks it up
            // again.
            if (bListed)
                continue;
            const auto Found = P.Lit.find(ActorLightCacheKey(A, LA));
            if (Found == P.Lit.end() || !Found->second)
                continue;
            // At brightness 100, radius 200 and distance 100 the key is 1024 * 100 * 0.75 = 76800.
            // Between the light's radius and Reach it turns negative, yet the light is still
            // listed. A directional light gets the largest INT and so comes first.
            const INT Key = bDirectional ? 0x7FFFFFFF
                                         : (INT)(0.5f + 1024.0f * LA->LightBrightness * (1.0f - D2 / (L->Radius * L->Radius)));
            size_t At = 0;
            // A light goes in front of those with an equal key: 200 into 300, 200 stops at index
            // 1. CheckedEqual compares order too, so this has to match GatherLights.
            while (At < P.Keys.size() && P.Keys[At] > Key)
                At++;
            P.Keys.insert(P.Keys.begin() + (long)At, Key);
            P.List.insert(P.List.begin() + (long)At, L);
        }
}

bool CheckedEqual()
{
    FNodeScene& S = Scene();
    FPlain& P = Plain();
    long Total = 0;
    for (INT a = 0; a < ActorCount; a++)
    {
        FMemStackMark Mark(GSceneMem);
        S.Node->Actor = S.Actors[(size_t)a];
        std::vector<FDynamicLight*> Engine;
        for (TList<FDynamicLight*>* Cell = S.Node->GatherLights(S.Bounds[(size_t)a]); Cell; Cell = Cell->Next)
            Engine.push_back(Cell->Element);
        // The list is copied out before the mark gives back the scene memory, and the pop comes
        // before the early return, so no mark stays open.
        Mark.Pop();
        PlainLights(S, P, S.Actors[(size_t)a], S.Bounds[(size_t)a]);
        if (Engine != P.List)
            return false;
        // Two empty lists would also compare equal, so the sum must lie between 128 and 1024, both
        // excluded.
        Total += (long)Engine.size();
    }
    // Most actors get several lights; none is traced again.
    return Total > ActorCount * 2 && Total < ActorCount * LightCount;
}

void BM_ActorNodeLights(benchmark::State& St)
{
    FNodeScene& S = Scene();
    // The check runs outside the timed loop; after SkipWithError the return leaves nothing
    // measured.
    if (!CheckedEqual())
    {
        St.SkipWithError("light lists differ");
        return;
    }
    long Handed = 0;
    for (auto _ : St)
        for (INT a = 0; a < ActorCount; a++)
        {
            FMemStackMark Mark(GSceneMem);
            S.Node->Actor = S.Actors[(size_t)a];
            // Walking the list is part of the measured work, and so are the mark and its pop for
            // each actor.
            for (TList<FDynamicLight*>* Cell = S.Node->GatherLights(S.Bounds[(size_t)a]); Cell; Cell = Cell->Next)
                Handed++;
            Mark.Pop();
        }
    benchmark::DoNotOptimize(Handed);
}
BENCHMARK(BM_ActorNodeLights);

void BM_PlainActorNodeLights(benchmark::State& St)
{
    FNodeScene& S = Scene();
    FPlain& P = Plain();
    long Handed = 0;
    for (auto _ : St)
        for (INT a = 0; a < ActorCount; a++)
        {
            PlainLights(S, P, S.Actors[(size_t)a], S.Bounds[(size_t)a]);
            Handed += (long)P.List.size();
        }
    benchmark::DoNotOptimize(Handed);
}
BENCHMARK(BM_PlainActorNodeLights);
} // namespace

int main(int argc, char** argv)
{
    // The names repeat those the BENCHMARK macros register, so a renamed function must be renamed
    // here too.
    return RunBenchmarks(argc, argv,
                         {{"Actor scene node lights, 8 leaves x 16 lights, warm cache", "BM_ActorNodeLights",
                           "BM_PlainActorNodeLights", 1.2}});
}
