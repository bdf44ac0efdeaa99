/*
 * Checks how a single actor is lit and drawn: which lights of its leaf reach it and in what order,
 * when a line trace decides, and which render state surrounds the drawing. The fixture builds an
 * FRenderState by hand around a one-leaf model, so the functions under test run without a whole
 * level pass. Lights are pushed onto the leaf's list, actors are placed in that leaf, and a record
 * with a fixed sphere joins the two. The list cells live in GSceneMem and are valid only until the
 * mark taken in SetUp is popped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "console/Addr32.h"
#include "core/XnMem.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "ps2render/XnPS2FrameState.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/RenderLevel.h"

namespace
{
// Notes the no-clip flag whenever a world transform is set (the bounds
// overlay sets one while the actor draws).
class FNoClipRecorder : public FPassRecorder
{
public:
    // -1 means that no world transform has been set yet, which keeps that case apart from a flag
    // of 0.
    INT SeenNoClip = -1;
    void SetTransform(ETransformType Type, FMatrix& M) override
    {
        // Other transform kinds are let through without a note. If several world transforms are
        // set, the last one counts.
        if (Type == TT_LocalToWorld)
            SeenNoClip = GStaticMeshNoClip;
        FPassRecorder::SetTransform(Type, M);
    }
};

// One leaf holding the test's lights; the actor touches it.
class RenderActorTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FMemStackMark* Mark = nullptr;
    FRenderState* State = nullptr;
    UModel* Model = nullptr;
    // Indexed by leaf number; each entry is the head of that leaf's list, and null means no
    // lights.
    TList<FDynamicLight*>* LeafLights[1] = {nullptr};
    std::vector<FDynamicLight*> Lights;
    FCameraSceneNode* Node = nullptr;

    void SetUp() override
    {
        // Taken before anything is allocated from GSceneMem, so that popping it in TearDown
        // releases all the list cells together.
        Mark = new FMemStackMark(GSceneMem);
        Model = ConstructObject<UModel>(UModel::StaticClass(), F.Package);
        // Appends one leaf to the array. Its index is 0, the number that Lit() and LeafLights use.
        new (Model->Leaves) FLeaf;
        Node = new FCameraSceneNode(F.Camera());
        State = new FRenderState;
        State->SceneNode = Node;
        State->RI = &F.RI;
        State->Level = F.Level;
        State->Model = Model;
        State->LeafLights = LeafLights;
    }
    void TearDown() override
    {
        for (FDynamicLight* L : Lights)
            delete L;
        delete State;
        delete Node;
        Mark->Pop();
        delete Mark;
        // The flag is global, so it is cleared here in case a test leaves it set.
        GStaticMeshNoClip = 0;
    }
    // A light of that radius and brightness at Position, listed at the head
    // of the leaf (so the last one added is met first).
    FDynamicLight* Light(const char* Name, FVector Position, FLOAT Radius, FLOAT Brightness = 100.0f,
                         BYTE Effect = 0)
    {
        AActor* A = (AActor*)F.Level->SpawnActor(ALevelTestActor::StaticClass(), FName(Name), Position);
        A->bActorLight = 1;
        A->LightGroups = 1;
        A->LightBrightness = Brightness;
        A->LightEffect = Effect;
        // The actor's light fields are set before the light is built from it. Position, radius and
        // direction are then overwritten, so that distances and sort keys come out exact.
        FDynamicLight* L = new FDynamicLight(A);
        L->Position = Position;
        L->Radius = Radius;
        L->Direction = FVector(1, 0, 0);
        Lights.push_back(L);
        LeafLights[0] = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(L, LeafLights[0]);
        return L;
    }
    // An actor in the leaf, its sphere of radius 10 at Location.
    AActor* Lit(FVector Location, BYTE DrawType = DT_Sprite)
    {
        AActor* A = F.Spawn(Location);
        A->DrawType = DrawType;
        A->DrawScale = 1.0f;
        A->DrawScale3D = FVector(1, 1, 1);
        A->LightGroups = 1;
        // Drops any leaves found when the actor was spawned, so that leaf 0 is its only one.
        A->Leaves.Empty();
        A->Leaves.AddItem(0);
        return A;
    }
    // The fixed sphere replaces the bounds worked out by the constructor. A light of radius 100
    // therefore reaches an actor up to 110 away.
    FDynamicActor Record(AActor* A)
    {
        FDynamicActor R(A);
        R.BoundingSphere = FSphere(A->Location, 10.0f);
        return R;
    }
    // The names of the lights handed over, in order.
    std::vector<std::string> Names(AActor* A)
    {
        FDynamicActor R = Record(A);
        std::vector<std::string> Out;
        for (TList<FDynamicLight*>* Cell = ActorLightList(*State, &R); Cell; Cell = Cell->Next)
            Out.push_back(Cell->Element->Actor->GetName());
        return Out;
    }
};
} // namespace

TEST_F(RenderActorTest, LightsInReachOrderedByImportance)
{
    AActor* A = Lit(FVector(0, 0, 0));
    Light("Edge", FVector(110, 0, 0), 100.0f);        // exactly radius + sphere radius away
    Light("Beyond", FVector(110.01f, 0, 0), 100.0f);   // just out of reach
    Light("Sun", FVector(1e5f, 0, 0), 1.0f, 1.0f, 20); // directional: always, first
    Light("NearA", FVector(50, 0, 0), 100.0f);
    Light("NearB", FVector(0, 50, 0), 100.0f); // the same key, met earlier
    FDynamicLight* Grouped = Light("OtherGroup", FVector(10, 0, 0), 100.0f);
    // 0x802 is bits 1 and 11, while the actor has only bit 0.
    Grouped->Actor->LightGroups = 0x802; // no shared bit among the low 11
    FDynamicLight* Dark = Light("NoActorLight", FVector(10, 0, 0), 100.0f);
    Dark->Actor->bActorLight = 0;

    // Equal keys: NearA, met after NearB, goes first.
    EXPECT_EQ(Names(A), (std::vector<std::string>{"Sun", "NearA", "NearB", "Edge"}));
    // Lights is in creation order: 0 is Edge, 2 is Sun, 3 is NearA. A directional light gets the
    // largest INT as its key and so sorts ahead of the others.
    EXPECT_EQ(Lights[2]->SortKey, 0x7FFFFFFF);
    // The key is brightness times 1024 times (1 - distance² / radius²). At distance 50 and radius
    // 100 that is 102400 * 0.75 = 76800.
    EXPECT_EQ(Lights[3]->SortKey, (INT)(0.5f + 1024.0f * 100.0f * 0.75f));
    // At distance 110 the square is 1.21, so the key is 102400 * -0.21 + 0.5, cut to -21503. The
    // light is still listed because reach also includes the actor's sphere.
    EXPECT_EQ(Lights[0]->SortKey, (INT)(0.5f + 1024.0f * 100.0f * (1.0f - 1.21f))) << "negative past the radius";

    // NearA listed once more at the head: met first, handed over once.
    LeafLights[0] = new (New<TList<FDynamicLight*>>(GSceneMem)) TList<FDynamicLight*>(Lights[3], LeafLights[0]);
    // NearA is now met before NearB, and of two equal keys the one met later goes first, so the
    // pair swaps. The second NearA cell is dropped.
    EXPECT_EQ(Names(A), (std::vector<std::string>{"Sun", "NearB", "NearA", "Edge"}));
}

TEST_F(RenderActorTest, BakedAndUnlitActors)
{
    FDynamicLight* Steady = Light("Steady", FVector(20, 0, 0), 100.0f);
    FDynamicLight* Moving = Light("Moving", FVector(20, 0, 0), 100.0f);
    Moving->Dynamic = 1;
    FDynamicLight* Changed = Light("Changed", FVector(20, 0, 0), 100.0f);
    Changed->Changed = 1;
    (void)Steady;

    AActor* Crate = Lit(FVector(0, 0, 0), DT_StaticMesh);
    Crate->bStatic = 1;
    // The keys are equal and Changed is met first, being the last one added, so Moving ends up
    // ahead of it.
    EXPECT_EQ(Names(Crate), (std::vector<std::string>{"Moving", "Changed"})) << "the steady light is baked in";
    // Dirty lighting means the baked result no longer counts, so the steady light is handed over
    // as well.
    Crate->bLightingDirty = 1;
    EXPECT_EQ(Names(Crate).size(), 3u);

    // An unlit lighting actor: no lights, also for those lit from it.
    AActor* Lamp = Lit(FVector(0, 0, 0));
    Lamp->bUnlit = 1;
    AActor* Shade = Lit(FVector(0, 0, 0));
    Shade->Owner = Lamp;
    Shade->bLightingFromOwner = 1;
    // Used as a probe: a light that is looked at gets a new key, here 102400 * (1 - 0.04) = 98304,
    // so a 0 that stays shows the list was not built.
    Steady->SortKey = 0;
    for (AActor* A : {Lamp, Shade})
    {
        F.RI.Reset();
        FDynamicActor R = Record(A);
        RenderActor(*State, &R);
        EXPECT_EQ(Steady->SortKey, 0) << A->GetName() << ": no light was looked at";
    }
    // Shade itself is not unlit, so once it stops taking its lighting from Lamp the lights are
    // examined again.
    Shade->bLightingFromOwner = 0;
    FDynamicActor R = Record(Shade);
    RenderActor(*State, &R);
    EXPECT_NE(Steady->SortKey, 0);
}

TEST_F(RenderActorTest, MeshActorsAskTheLightCache)
{
    UScriptedLevel* Level = F.Level;
    // The lamp is met first, the sun last.
    FDynamicLight* Sun = Light("Sun", FVector(0, 0, 0), 1.0f, 1.0f, 20);
    FDynamicLight* Lamp = Light("Lamp", FVector(50, 0, 0), 100.0f);
    Sun->Direction = FVector(0, 0, -1);
    AActor* A = Lit(FVector(0, 0, 0), DT_Mesh);
    Level->TimeSeconds = 10.0f;
    Level->bLineBlocked = 1;
    EXPECT_TRUE(Names(A).empty()) << "both blocked";
    // One trace for each light. LineStart and LineEnd keep the last one, which is the sun's
    // because it was added first and is met last.
    EXPECT_EQ(Level->LineChecks, 2);
    EXPECT_EQ(Level->LineFlags, 0x304u);
    EXPECT_EQ(Level->LineStart, A->Location);
    EXPECT_EQ(Level->LineEnd, FVector(0, 0, 65536)) << "back along the sun's direction";
    // The key pairs the actor with the light's actor, so each light has its own cached answer.
    const QWORD Key = ActorLightCacheKey(A, Lamp->Actor);
    ASSERT_NE(Level->ActorLightCache.Find(Key), nullptr);
    EXPECT_EQ(Level->ActorLightCache.Find(Key)->LastUpdateTime, 10.0f);

    // Moved less than a unit on every axis: the answer is kept forever.
    Level->bLineBlocked = 0;
    A->Location = FVector(0.99f, -0.99f, 0.5f);
    Level->TimeSeconds = 100.0f;
    // The line is free now, but the cached "blocked" still holds because no axis has moved a whole
    // unit, however much time has passed.
    EXPECT_TRUE(Names(A).empty());
    EXPECT_EQ(Level->LineChecks, 2);

    // Moved a unit: traced again once more than half a second has passed
    // since the last trace.
    A->Location = FVector(1, 0, 0);
    // Exactly 0.5 seconds after the trace at 10.0 is not yet more than half a second, so the old
    // answer stands; 10.51 is late enough.
    Level->TimeSeconds = 10.5f;
    EXPECT_TRUE(Names(A).empty());
    EXPECT_EQ(Level->LineChecks, 2);
    Level->TimeSeconds = 10.51f;
    EXPECT_EQ(Names(A), (std::vector<std::string>{"Sun", "Lamp"}));
    EXPECT_EQ(Level->LineChecks, 4);
    EXPECT_EQ(Level->ActorLightCache.Find(Key)->LastLocation, FVector(1, 0, 0));
    // Tracing again updates the two existing entries and adds none.
    EXPECT_EQ(Level->ActorLightCache.Num(), 2);
}

TEST_F(RenderActorTest, CullModeAndTheNoClipHint)
{
    FNoClipRecorder RI;
    State->RI = &RI;
    F.Viewport->RI = &RI;
    F.Viewport->bShowBounds = 1;
    auto Cube = [&](FLOAT Half) {
        UStaticMesh* Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
        Mesh->BoundingBox = FBox(FVector(-Half, -Half, -Half), FVector(Half, Half, Half));
        // The factor 1.74 is just above the square root of 3, so the sphere encloses the cube's
        // corners: 50 gives 87.
        Mesh->BoundingSphere = FSphere(FVector(0, 0, 0), Half * 1.74f);
        return Mesh;
    };
    UStaticMesh* Small = Cube(50.0f);
    UStaticMesh* Huge = Cube(5000.0f);
    const struct
    {
        const char* What;
        FVector Location;
        UStaticMesh* Mesh;
        INT NoClip;
    } Cases[] = {
        {"wholly inside", FVector(1000, 0, 0), Small, 1},
        {"across the sides", FVector(1000, 0, 0), Huge, 0},
        {"behind the eye", FVector(-1000, 0, 0), Small, 0},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.What);
        AActor* A = Lit(C.Location, DT_StaticMesh);
        A->StaticMesh = C.Mesh;
        // Built directly instead of through Record(), whose fixed sphere of 10 would hide the
        // difference in mesh size.
        FDynamicActor R(A);
        RI.SeenNoClip = -1;
        RenderActor(*State, &R);
        EXPECT_EQ(RI.SeenNoClip, C.NoClip);
        EXPECT_EQ(GStaticMeshNoClip, 0) << "only while the actor draws";
        EXPECT_EQ(RI.Index("SetCullMode(0)"), 1) << "right after the push";
    }

    // A mirrored record in a plain view is drawn with the cull mode flipped.
    AActor* A = Lit(FVector(1000, 0, 0), DT_Sprite);
    FDynamicActor R(A);
    R.Determinant = -1.0f;
    RI.Reset();
    RenderActor(*State, &R);
    EXPECT_EQ(RI.Index("SetCullMode(1)"), 1);
    EXPECT_EQ(RI.Calls.back(), "PopState");
    // RI is local to this test, so the viewport must stop pointing to it before the test returns.
    F.Viewport->RI = &F.RI;
    F.Viewport->bShowBounds = 0;
}

TEST_F(RenderActorTest, TheLevelGlowPassDrawsBothListsIntoTheGlowTarget)
{
    AActor* Unsorted = Lit(FVector(1000, 0, 0));
    AActor* Sorted = Lit(FVector(1000, 0, 0));
    FDynamicActor* Records[2] = {new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Unsorted),
                                 new (New<FDynamicActor>(GSceneMem)) FDynamicActor(Sorted)};
    Records[0]->Determinant = -1.0f; // mirrored
    // The sorted list holds actor numbers that are looked up in ActorRecords, while the unsorted
    // list points to its records directly.
    const INT SortedIndex = F.Level->Actors.FindItem(Sorted);
    State->ActorRecords = New<FDynamicActor*>(GSceneMem, F.Level->Actors.Num());
    for (INT i = 0; i < F.Level->Actors.Num(); i++)
        State->ActorRecords[i] = nullptr;
    State->ActorRecords[SortedIndex] = Records[1];
    State->GlowActors = new (New<TList<FDynamicActor*>>(GSceneMem)) TList<FDynamicActor*>(Records[0], nullptr);
    State->SortedGlowActors = new (New<TList<INT>>(GSceneMem)) TList<INT>(-1, nullptr);
    // Pushed in front of the -1 cell, so the list reads SortedIndex, then -1.
    State->SortedGlowActors = new (New<TList<INT>>(GSceneMem)) TList<INT>(SortedIndex, State->SortedGlowActors);
    // Both stamps start at 0, so the 4 expected afterwards can only come from the glow pass.
    Unsorted->LastRenderTime = Sorted->LastRenderTime = 0.0f;
    F.Info->TimeSeconds = 4.0f;

    RenderLevelGlow(Node, &F.RI, State);
    const std::vector<std::string> Calls = F.RI.Done();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front(), "SetRenderTargetGlowTexture");
    EXPECT_EQ(Calls.back(), "GlowPostProcessing");
    EXPECT_EQ(F.RI.Count("PushState"), 2) << "the negative number is skipped";
    EXPECT_EQ(F.RI.Count("PopState"), 2);
    // Index 0 is the target and 1 the push, so the flipped cull mode at 2 belongs to the first
    // record drawn, from the unsorted list.
    EXPECT_EQ(F.RI.Index("SetCullMode(1)"), 2) << "the mirrored record first";
    EXPECT_EQ(Unsorted->LastRenderTime, 4.0f);
    EXPECT_EQ(Sorted->LastRenderTime, 4.0f);

    // Heat vision: no target, nothing drawn.
    F.RI.Reset();
    F.RI.bHeatVision = 1;
    RenderLevelGlow(Node, &F.RI, State);
    EXPECT_TRUE(F.RI.Done().empty());
    F.RI.bHeatVision = 0;
}
