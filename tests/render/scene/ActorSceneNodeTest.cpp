#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "materials/XnCanvas.h"
#include "physics/XnModel.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FActorSceneNode.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/RenderLevel.h"

namespace
{
// Notes GDontUseWBuffer at every push of the render state.
class FWBufferRecorder : public FPassRecorder
{
public:
    std::vector<INT> Seen;
    void PushState() override
    {
        Seen.push_back(GDontUseWBuffer);
        FPassRecorder::PushState();
    }
};

// A model of two leaves whose permeating lights the test lists; the actor
// drawn touches both.
class ActorSceneNodeTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    UModel* Model = nullptr;
    std::vector<AActor*> LightActors;

    void SetUp() override
    {
        Model = ConstructObject<UModel>(UModel::StaticClass(), F.Package);
        new (Model->Leaves) FLeaf;
        new (Model->Leaves) FLeaf;
    }
    void TearDown() override
    {
        for (AActor* A : LightActors)
        {
            delete A->DynamicLight;
            A->DynamicLight = nullptr;
        }
    }
    // A light actor of that radius and brightness at Position, with its
    // dynamic light record.
    AActor* Light(const char* Name, FVector Position, FLOAT Radius, FLOAT Brightness = 100.0f, BYTE Effect = 0)
    {
        AActor* A = (AActor*)F.Level->SpawnActor(ALevelTestActor::StaticClass(), FName(Name), Position);
        A->bActorLight = 1;
        A->LightGroups = 1;
        A->LightBrightness = Brightness;
        A->LightEffect = Effect;
        A->DynamicLight = new FDynamicLight(A);
        A->DynamicLight->Position = Position;
        A->DynamicLight->Radius = Radius;
        A->DynamicLight->Direction = FVector(0, 0, -1);
        LightActors.push_back(A);
        return A;
    }
    // The model's light list: each leaf's lights, each run ended by null.
    void Permeate(const std::vector<std::vector<AActor*>>& PerLeaf)
    {
        Model->Lights.Empty();
        for (size_t i = 0; i < PerLeaf.size(); i++)
        {
            Model->Leaves((INT)i).iPermeating = PerLeaf[i].empty() ? -1 : Model->Lights.Num();
            for (AActor* A : PerLeaf[i])
                Model->Lights.AddItem(A);
            if (!PerLeaf[i].empty())
                Model->Lights.AddItem(nullptr);
        }
    }
    // A sprite actor at Location touching both leaves.
    AActor* Drawn(FVector Location = FVector(0, 0, 0))
    {
        AActor* A = F.Spawn(Location);
        A->DrawType = DT_Sprite;
        A->LightGroups = 1;
        A->Leaves.Empty();
        A->Leaves.AddItem(0);
        A->Leaves.AddItem(1);
        return A;
    }
    FActorSceneNode Node(AActor* A, INT bCompress = 1)
    {
        FActorSceneNode N(F.Viewport, A, F.Viewer, FVector(-200, 0, 0), FRotator(0, 0, 0), 90.0f, bCompress);
        N.Model = Model;
        return N;
    }
    // The names of the lights reaching A, measured from a sphere of radius
    // 10 at its location.
    std::vector<std::string> Names(AActor* A)
    {
        FMemStackMark Mark(GSceneMem);
        FDynamicActor Bounds(A);
        Bounds.BoundingSphere = FSphere(A->Location, 10.0f);
        FActorSceneNode N = Node(A);
        std::vector<std::string> Out;
        for (TList<FDynamicLight*>* Cell = N.GatherLights(Bounds); Cell; Cell = Cell->Next)
            Out.push_back(Cell->Element->Actor->GetName());
        Mark.Pop();
        return Out;
    }
};
} // namespace

TEST_F(ActorSceneNodeTest, KindQueriesAndCompressedDepth)
{
    AActor* A = Drawn();
    FActorSceneNode N = Node(A);
    FSceneNode* Base = &N;
    EXPECT_EQ(Base->GetLevelSceneNode(), &N);
    EXPECT_EQ(Base->GetCameraSceneNode(), &N);
    EXPECT_EQ(Base->GetActorSceneNode(), &N);
    EXPECT_EQ(Base->GetSkySceneNode(), nullptr);
    EXPECT_EQ(Base->GetMirrorSceneNode(), nullptr);
    EXPECT_EQ(Base->GetWarpZoneSceneNode(), nullptr);
    EXPECT_EQ(N.Actor, A);
    EXPECT_EQ(N.ViewActor, F.Viewer);

    // Depths 1/1200 of a camera node's with the same eye.
    const FCameraSceneNode Camera(F.Viewport, F.Viewer, FVector(-200, 0, 0), FRotator(0, 0, 0), 90.0f);
    for (const FVector& P : {FVector(0, 0, 0), FVector(500, 30, -20), FVector(-150, 10, 5)})
    {
        const FPlane Near = N.Project(P), Normal = Camera.Project(P);
        EXPECT_NEAR(Near.W, Normal.W, 1e-3f);
        EXPECT_NEAR(Near.Z * 1200.0f, Normal.Z, 1e-5f);
    }
}

TEST_F(ActorSceneNodeTest, LightsOnlyInALitView)
{
    AActor* A = Drawn();
    Permeate({{Light("Lamp", FVector(30, 0, 0), 100.0f)}, {}});
    struct FCase
    {
        INT Mode;
        INT Option;
        bool bLit;
    } Cases[] = {{5, 0, true}, {7, 0, true}, {8, 0, true}, {16, 1, true}, {16, 0, false}, {1, 1, false},
                 {6, 1, false}, {13, 1, false}};
    for (const FCase& C : Cases)
    {
        F.Viewer->RenderMode = C.Mode;
        F.Viewer->ViewMisc1 = C.Option;
        EXPECT_EQ(Names(A).size(), C.bLit ? 1u : 0u) << C.Mode << " " << C.Option;
    }
}

TEST_F(ActorSceneNodeTest, LightsInReachEachOnceMostImportantFirst)
{
    AActor* A = Drawn();
    AActor* Edge = Light("Edge", FVector(110, 0, 0), 100.0f);        // exactly radius + sphere radius away
    AActor* Beyond = Light("Beyond", FVector(110.01f, 0, 0), 100.0f); // just out of reach
    AActor* Sun = Light("Sun", FVector(1e6f, 0, 0), 1.0f, 1.0f, 20); // directional: never out of reach
    AActor* NearA = Light("NearA", FVector(50, 0, 0), 100.0f);
    AActor* NearB = Light("NearB", FVector(0, 50, 0), 100.0f); // the same key, met later
    AActor* Grouped = Light("OtherGroup", FVector(10, 0, 0), 100.0f);
    Grouped->LightGroups = 0x802; // no shared bit among the low 11
    AActor* Dark = Light("NoActorLight", FVector(10, 0, 0), 100.0f);
    Dark->bActorLight = 0;
    AActor* Unlit = Light("NoRecord", FVector(10, 0, 0), 100.0f);
    delete Unlit->DynamicLight;
    Unlit->DynamicLight = nullptr;
    // NearA permeates both leaves: listed once.
    Permeate({{Edge, NearA, Grouped, Dark}, {Unlit, Beyond, NearB, NearA, Sun}});

    F.Level->TimeSeconds = 3.0f;
    EXPECT_EQ(Names(A), (std::vector<std::string>{"Sun", "NearB", "NearA", "Edge"}));
    EXPECT_EQ(Sun->DynamicLight->SortKey, 0x7FFFFFFF);
    EXPECT_EQ(NearA->DynamicLight->SortKey, (INT)(0.5f + 1024.0f * 100.0f * 0.75f));
    // Every light that passed the cheap tests was traced once, the sun from
    // 65536 units back along its direction.
    EXPECT_EQ(F.Level->LineChecks, 4);
    EXPECT_EQ(F.Level->LineFlags, 0x304u);
    EXPECT_EQ(F.Level->LineStart, A->Location);
    EXPECT_EQ(F.Level->LineEnd, FVector(0, 0, 65536));
    const stActorLightCache* Entry = F.Level->ActorLightCache.Find(ActorLightCacheKey(A, Sun));
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->LastUpdateTime, 3.0f);

    // The cache answers while the actor stands still; a blocked line keeps a
    // light out.
    F.Level->TimeSeconds = 50.0f;
    EXPECT_EQ(Names(A).size(), 4u);
    EXPECT_EQ(F.Level->LineChecks, 4);
    F.Level->ActorLightCache.Empty();
    F.Level->bLineBlocked = 1;
    EXPECT_TRUE(Names(A).empty());
}

TEST_F(ActorSceneNodeTest, BakedStaticMeshesTakeOnlyDynamicOrChangedLights)
{
    AActor* Steady = Light("Steady", FVector(20, 0, 0), 100.0f);
    AActor* Moving = Light("Moving", FVector(20, 0, 0), 100.0f);
    Moving->DynamicLight->Dynamic = 1;
    AActor* Changed = Light("Changed", FVector(20, 0, 0), 100.0f);
    Changed->DynamicLight->Changed = 1;
    Permeate({{Steady, Moving, Changed}, {}});
    AActor* Crate = Drawn();
    Crate->DrawType = DT_StaticMesh;
    Crate->bStatic = 1;
    EXPECT_EQ(Names(Crate), (std::vector<std::string>{"Changed", "Moving"}));
    Crate->bLightingDirty = 1;
    EXPECT_EQ(Names(Crate).size(), 3u);
}

TEST_F(ActorSceneNodeTest, RenderDrawsAFreshRecordUnderTheNodesTransforms)
{
    AActor* Lamp = Light("Lamp", FVector(30, 0, 0), 100.0f);
    Permeate({{Lamp}, {}});
    AActor* A = Drawn();
    A->bStatic = 1;
    ASSERT_EQ(A->RenderData, nullptr);
    FActorSceneNode N = Node(A);
    F.RI.Reset();
    Lamp->DynamicLight->SortKey = -5;
    N.Render(&F.RI);
    const std::vector<std::string>& Calls = F.RI.Done();
    ASSERT_GE(Calls.size(), 4u);
    EXPECT_EQ(Calls[0], "PushState");
    EXPECT_EQ(Calls[1].rfind("SetTransform(1,", 0), 0u);
    EXPECT_EQ(Calls[2].rfind("SetTransform(2,", 0), 0u);
    EXPECT_EQ(Calls.back(), "PopState");
    EXPECT_NE(Lamp->DynamicLight->SortKey, -5) << "the lamp was gathered";

    // The first render of a static actor leaves its kept record; later
    // renders measure the lights from that record's sphere.
    FDynamicActor* Kept = A->RenderData;
    ASSERT_NE(Kept, nullptr);
    Kept->BoundingSphere = FSphere(FVector(5000, 0, 0), 1.0f);
    Lamp->DynamicLight->SortKey = -5;
    N.Render(&F.RI);
    EXPECT_EQ(A->RenderData, Kept);
    EXPECT_EQ(Lamp->DynamicLight->SortKey, -5) << "out of reach of the kept sphere";
}

TEST_F(ActorSceneNodeTest, TheCanvasDrawsActorsThroughTheNode)
{
    FWBufferRecorder RI;
    F.Viewport->RI = &RI;
    UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
    Canvas->Viewport = F.Viewport;
    F.Viewport->CameraLocation = FVector(-300, 0, 0);
    AActor* A = Drawn();

    Canvas->DrawActor(A, 0, 1);
    EXPECT_EQ(RI.Seen.size() ? RI.Seen[0] : -1, 0);
    // Compressed depth: the projection's third row's depth term is
    // 1.0000781 / 1200.
    char Expected[64];
    snprintf(Expected, sizeof(Expected), " %g 1 0 0 %g 0)", 1.0000781f / 1200.0f, -1.0000781f / 1200.0f);
    EXPECT_TRUE(std::any_of(RI.Calls.begin(), RI.Calls.end(),
                            [&](const std::string& Call) { return Call.find(Expected) != std::string::npos; }));

    RI.Seen.clear();
    Canvas->DrawActorGlow(A, 0, 1);
    ASSERT_FALSE(RI.Seen.empty());
    EXPECT_EQ(RI.Seen[0], 1) << "set while the glow renders";
    EXPECT_EQ(GDontUseWBuffer, 0);

    // Without a render interface or a viewer nothing is drawn.
    RI.Reset();
    F.Viewport->RI = nullptr;
    Canvas->DrawActor(A, 0, 1);
    F.Viewport->RI = &RI;
    F.Viewport->Actor = nullptr;
    Canvas->DrawActorGlow(A, 0, 1);
    F.Viewport->Actor = F.Viewer;
    EXPECT_TRUE(RI.Done().empty());
    F.Viewport->RI = &F.RI;
}
