// The light-projector pass: its render interface over a recording one, the
// light-view material, and the level pass's step that lights the scene with
// the viewer zone's light projectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "mesh/XnStaticMeshActor.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/projectors/XnLightProjectorPass.h"
#include "render/scene/RenderLevel.h"
#include "tests/fixtures/ProfileCounts.h"

namespace
{
// Keeps the last material set and, at every depth-bias step, the viewer's
// render mode and the viewport's letterbox switch.
class FPassWatcher : public FPassRecorder
{
public:
    UMaterial* LastMaterial = nullptr;
    UViewport* Viewport = nullptr;
    // Each pair is (RenderMode, bLetterbox) in call order. The list stays empty when no bias step
    // runs, which the tests take to mean that no additive pass was drawn.
    std::vector<std::pair<INT, INT>> AtBias;

    // Keeps the pointer before forwarding, so a test can take apart the material the pass built
    // from its input.
    INT SetMaterial(UMaterial* Material, FString* Error, UMaterial** ErrorMaterial) override
    {
        LastMaterial = Material;
        return FPassRecorder::SetMaterial(Material, Error, ErrorMaterial);
    }
    void IncrementZBias() override
    {
        // Without a viewport or a view actor there is nothing to sample, but the step is still
        // forwarded.
        if (Viewport && Viewport->Actor)
            AtBias.push_back({Viewport->Actor->RenderMode, Viewport->bLetterbox});
        FPassRecorder::IncrementZBias();
    }
    // Counts the recorded calls that start with Prefix. Searching backwards from position 0 can
    // match only at the start of the string, and each match adds 1.
    INT Count(const std::string& Prefix) const
    {
        INT N = 0;
        for (const std::string& C : Calls)
            N += C.rfind(Prefix, 0) == 0;
        return N;
    }
};

class LightProjectorPassTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FPassWatcher RI;
    AKvLightProjector* Light = nullptr;
    UKvLightBitmapMaterial* View = nullptr;

    void SetUp() override
    {
        // An instance that already exists is kept, so later tests share the first one.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        // The light view is handed only the viewport when it renders, so its calls reach the
        // watcher only if the viewport points to it.
        F.Viewport->RI = &RI;
        RI.Viewport = F.Viewport;
        // 600 ahead of the eye, 300 up, looking down.
        Light = F.Spawn<AKvLightProjector>(FVector(600, 0, 300));
        // A quarter turn is 16384 units, so this pitch of -90 degrees points the light along -Z.
        Light->Rotation = FRotator(-16384, 0, 0);
        Light->LightSize = 128.0f;
        Light->ProjectionFov = 60;
        Light->ProjectionRange = 1000;
        Light->LightColor = FColor(255, 255, 255, 255);
        // Comes after the placement and projection fields are set, so that the matrix is worked
        // out with their final values.
        Light->CalcMatrix();
        View = ConstructObject<UKvLightBitmapMaterial>(UKvLightBitmapMaterial::StaticClass(), F.Package);
        View->LightProjector = Light;
    }
    // The watcher is declared after F and so is destroyed before it. Without this step the
    // viewport would hold a dangling pointer while F is torn down.
    void TearDown() override { F.Viewport->RI = &F.RI; }

    // The class is a parameter because the light view treats an AStaticMeshActor differently from
    // another actor with the same draw type and a mesh of its own.
    AActor* MeshActor(UClass* Class, FVector Location)
    {
        AActor* A = F.Spawn<AActor>(Location, nullptr, Class);
        A->DrawType = DT_StaticMesh;
        A->StaticMesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
        return A;
    }
    // The level pass from the eye at the origin looking along +X.
    void Pass()
    {
        // Clears both records so that the checks after a pass see that pass alone. Profile counts
        // are not touched here, so callers restart those themselves.
        RI.Reset();
        RI.AtBias.clear();
        FCameraSceneNode Node = F.Camera();
        RenderLevel(&Node, &RI);
    }
};
} // namespace

TEST_F(LightProjectorPassTest, ThePassInterfaceForwardsDropsAndRewrites)
{
    FRecordingRenderInterface Wrapped;
    Wrapped.bEffectFlag6 = Wrapped.bHeatVision = Wrapped.bEffectsActive = 1;
    Wrapped.HeatIntensity = 7;
    Wrapped.MotionBlurIntensity = 9;
    {
        // P lives in its own block so that the calls made by its destructor can be checked
        // afterwards. Construction records nothing, as the empty call list below shows.
        FLightProjectorPassRenderInterface P(&Wrapped, Light, View);
        EXPECT_EQ(P.GetEffectFlags(), 0x01 | 0x02 | 0x40) << "light flag set, heat vision clear";
        // The intensities are taken over from the wrapped interface even though the heat-vision
        // flag is dropped.
        EXPECT_EQ(P.HeatIntensity, 7);
        EXPECT_EQ(P.MotionBlurIntensity, 9);
        FDynamicLight L(nullptr);
        P.EnableLighting(1, 1, 1, nullptr, 0, FSphere(FVector(0, 0, 0), 1.0f));
        P.SetLight(0, &L);
        P.SetAmbientLight(FColor(1, 2, 3, 4));
        P.SetDistanceFog(1, 0, 1, FColor(1, 2, 3, 4));
        P.SetGlobalColor(FColor(1, 2, 3, 4));
        P.SetCullMode(ECullMode(1));
        P.SetDetailTexture(nullptr);
        // The streamed front() is evaluated only when the check fails, so it is not called on an
        // empty list.
        EXPECT_TRUE(Wrapped.Calls.empty()) << Wrapped.Calls.front();
        // Of these five values only 5 is rewritten, to 6. That is why 6 appears twice in the
        // expected calls.
        for (INT Shader : {0, 4, 5, 6, 7})
            P.SetVertexStreams(EVertexShader(Shader), nullptr, 0);
        P.DrawPrimitive(EPrimitiveType(0), 1, 2, 3, 4);
        P.PushState();
        EXPECT_EQ(Wrapped.Calls,
                  (std::vector<std::string>{"SetVertexStreams(0, 0)", "SetVertexStreams(4, 0)",
                                            "SetVertexStreams(6, 0)", "SetVertexStreams(6, 0)",
                                            "SetVertexStreams(7, 0)", "DrawPrimitive(0, 1, 2, 3, 4)", "PushState"}));
        Wrapped.Calls.clear();
    }
    // The list was cleared just before the block ended, so these calls come from P's destructor:
    // light slots 0 to 7 are emptied in order, then the state is popped.
    std::vector<std::string> Closing;
    for (INT i = 0; i < 8; i++)
        Closing.push_back("SetLight(" + std::to_string(i) + ", none)");
    Closing.push_back("PopState");
    EXPECT_EQ(Wrapped.Calls, Closing);
}

TEST_F(LightProjectorPassTest, EveryMaterialBecomesTheAdditiveLightChain)
{
    Light->ProjectedMaterial = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    // A marker value: finding 3 in the chain's shadow matrix shows that it came from the light.
    Light->LightTextureMatrix.M[3][0] = 3.0f;
    UTexture* Receiver = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
    UShader* Shader = ConstructObject<UShader>(UShader::StaticClass(), F.Package);
    Shader->Diffuse = Receiver;
    UCombiner* Bare = ConstructObject<UCombiner>(UCombiner::StaticClass(), F.Package); // no diffuse
    // With no diffuse to offer, the combiner must fall back on its default material. All three
    // inputs therefore lead to the same Receiver.
    Bare->DefaultMaterial = Receiver;
    FLightProjectorPassRenderInterface P(&RI, Light, View);
    for (UMaterial* M : {(UMaterial*)Receiver, (UMaterial*)Shader, (UMaterial*)Bare})
    {
        P.SetMaterial(M, nullptr, nullptr);
        // The chain is walked from the outside in. The final blend holds the outer combiner, whose
        // first input is the inner combiner (receiver with projected texture) and whose second is
        // the light's view. The asserts stop the test before a null link is followed.
        UFinalBlend* Blend = Cast<UFinalBlend>(RI.LastMaterial);
        ASSERT_NE(Blend, nullptr);
        EXPECT_EQ(Blend->FrameBufferBlending, 4);
        EXPECT_TRUE(Blend->bZTest);
        UCombiner* Outer = Cast<UCombiner>(Blend->Material);
        ASSERT_NE(Outer, nullptr);
        UCombiner* Inner = Cast<UCombiner>(Outer->Material1);
        ASSERT_NE(Inner, nullptr);
        EXPECT_EQ(Inner->Material1, Receiver) << M->GetName();
        EXPECT_EQ(Inner->CombineOperation, 2);
        EXPECT_EQ(Outer->AlphaOperation, 3);
        UTexMatrix* Projected = Cast<UTexMatrix>(Inner->Material2);
        UTexMatrix* Shadow = Cast<UTexMatrix>(Outer->Material2);
        ASSERT_TRUE(Projected && Shadow);
        EXPECT_EQ(Projected->Material, Light->ProjectedMaterial);
        EXPECT_EQ(Shadow->Material, View);
        EXPECT_EQ(Shadow->TexCoordCount, 2);
        EXPECT_EQ(Shadow->M.M[3][0], 3.0f);
    }
}

TEST_F(LightProjectorPassTest, TheLightViewDrawsItsCastersOnlyWhileDirty)
{
    AActor* Gone = MeshActor(AActor::StaticClass(), FVector(600, 0, 0));
    AActor* Caster = MeshActor(AActor::StaticClass(), FVector(600, 20, 0));
    AActor* Static = MeshActor(AStaticMeshActor::StaticClass(), FVector(600, -20, 0));
    // Leaves an entry that is not null but is marked as destroyed, so the clean-up of the list has
    // to handle both kinds.
    Gone->bDeleteMe = 1;
    for (AActor* A : {(AActor*)nullptr, Gone, Caster, Static})
        Light->LitActors.AddItem(A);
    // A marker that must survive: drawing an actor into the light's view must not count as
    // rendering it on screen.
    Caster->LastRenderTick = 77;
    // Copied by value because a dirty Get() rewrites the light's own matrix.
    const FMatrix Before = Light->LightTextureMatrix;

    View->Get(FTime(0.0), F.Viewport);
    EXPECT_TRUE(RI.Calls.empty()) << "a clean view renders nothing";
    EXPECT_EQ(Light->LightTextureMatrix.M[0][0], Before.M[0][0]);

    // Location, flag and letterbox get recognisable values first, so that the checks below can
    // tell restored state from defaults.
    F.Viewer->Location = FVector(1, 2, 3);
    F.Viewer->ShowFlags |= 0x20000000;
    F.Viewport->bLetterbox = 1;
    View->SetDirty();
    View->Get(FTime(0.0), F.Viewport);
    // Rendering clears the flag, so another Get() has nothing to draw until SetDirty() is called
    // again.
    EXPECT_FALSE(View->Dirty);
    EXPECT_EQ(Light->LitActors.Num(), 2) << "the null and the destroyed entries went";
    EXPECT_EQ(Light->LitActors(0), Caster);
    EXPECT_EQ(Light->LitActors(1), Static) << "stays listed";
    EXPECT_GE(RI.Index(FPassRecorder::Placed(Caster)), 0);
    EXPECT_EQ(RI.Index(FPassRecorder::Placed(Static)), -1) << "static-mesh actors cast no shadow here";
    // The target must be bound before the first caster is drawn, and the post-processing has to
    // wait until the caster is in it.
    EXPECT_LT(RI.Index("SetRenderTargetShadowTexture"), RI.Index(FPassRecorder::Placed(Caster)));
    EXPECT_GT(RI.Index("ShadowPostProcessing"), RI.Index(FPassRecorder::Placed(Caster)));
    EXPECT_EQ(Caster->LastRenderTick, 77);
    EXPECT_NE(Light->LightTextureMatrix.M[0][0], Before.M[0][0]);
    // The view actor and viewport are as they were.
    EXPECT_EQ(F.Viewer->Location, FVector(1, 2, 3));
    EXPECT_EQ(F.Viewer->RenderMode, 5);
    EXPECT_TRUE(F.Viewer->ShowFlags & 0x20000000);
    EXPECT_EQ(F.Viewport->bLetterbox, 1);
    F.Viewport->bLetterbox = 0;

    // The light's point straight ahead maps to the middle of its view.
    const FVector Ahead = Light->Location + FVector(0, 0, -200);
    // The light stands at (600, 0, 300) looking down, so the point (600, 0, 100) lies on its axis.
    const FPlane T = Light->LightTextureMatrix.TransformFPlane(FPlane(Ahead.X, Ahead.Y, Ahead.Z, 1.0f));
    // Half a pixel is added to the middle: 0.5 + 0.5 / 640 = 0.50078 across, and 0.5 + 0.5 / 448 =
    // 0.50112 down.
    EXPECT_NEAR(T.X / T.Z, 0.5f + 0.5f / 640.0f, 1e-4f) << "divided by the view depth";
    EXPECT_NEAR(T.Y / T.Z, 0.5f + 0.5f / 448.0f, 1e-4f);
}

TEST_F(LightProjectorPassTest, TheLevelPassLightsWithTheViewerZonesLights)
{
    // The null entry comes first, so the pass has to step over it to reach the real light.
    F.Info->LightProjectors.AddItem(nullptr);
    F.Info->LightProjectors.AddItem(Light);
    // Switched on so that the 0 sampled at the bias step proves the pass turns it off, and the 1
    // read afterwards proves it is put back.
    F.Viewport->bLetterbox = 1;
    FProfileCounts Counts;
    Pass();
    EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 1);
    // Timed: the pass, the light's view (its actors and its BSP step) and
    // its additive pass (BSP and actors), once each.
    const auto Slots = {KVPROF_DynamicLightProjector, KVPROF_RenderShadowBuffer, KVPROF_RenderShadowBufferActors,
                        KVPROF_RenderShadowBufferBSP, KVPROF_AdditivePass,       KVPROF_AdditivePassActors,
                        KVPROF_AdditivePassBSP};
    EXPECT_EQ(Counts.Added(Slots), (std::vector<INT>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(RI.AtBias, (std::vector<std::pair<INT, INT>>{{16, 0}})) << "mode 16, no letterbox during the pass";
    EXPECT_EQ(F.Viewer->RenderMode, 5);
    EXPECT_EQ(F.Viewport->bLetterbox, 1);
    F.Viewport->bLetterbox = 0;
    // The pass light: directional, four sevenths of the light's colour.
    EXPECT_GE(RI.Index("SetLight(0, 0.571429 0.571429 0.571429 0.571429)"), 0);

    // Each case changes one thing from the working setup above, so that condition alone must keep
    // the light from being drawn.
    struct FCase
    {
        const char* What;
        INT RenderMode;
        UBOOL bHeat;
        FLOAT Size;
        FVector Location;
    } Cases[] = {
        {"render mode 7", 7, 0, 128.0f, FVector(600, 0, 300)},
        {"heat vision", 5, 1, 128.0f, FVector(600, 0, 300)},
        {"no size", 5, 0, 0.0f, FVector(600, 0, 300)},
        {"behind the eye", 5, 0, 128.0f, FVector(-3000, 0, 300)},
    };
    for (const FCase& C : Cases)
    {
        // Every varied field is written in each round, so a case inherits nothing from the one
        // before.
        F.Viewer->RenderMode = C.RenderMode;
        RI.bHeatVision = C.bHeat;
        Light->LightSize = C.Size;
        Light->Location = C.Location;
        Counts.Restart();
        Pass();
        EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 0) << C.What;
        EXPECT_TRUE(RI.AtBias.empty()) << C.What;
        // The outer timer is counted even when the light is rejected. The six inner ones stay at 0
        // because neither the light's view nor its additive pass begins.
        EXPECT_EQ(Counts.Added(Slots), (std::vector<INT>{1, 0, 0, 0, 0, 0, 0})) << C.What << ": the pass counts alone";
    }
    // Back to the setup that draws, so that in the next check only the zone's list can be the
    // reason for drawing nothing.
    F.Viewer->RenderMode = 5;
    RI.bHeatVision = 0;
    Light->LightSize = 128.0f;
    Light->Location = FVector(600, 0, 300);

    // Listed by another zone only: not drawn.
    F.Info->LightProjectors.Empty();
    AZoneInfo* Other = ConstructObject<AZoneInfo>(AZoneInfo::StaticClass(), F.Package);
    Other->LightProjectors.AddItem(Light);
    Pass();
    EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 0);
}

TEST_F(LightProjectorPassTest, FlickerAndDamagedNodeRecords)
{
    F.Info->LightProjectors.AddItem(Light);
    // Period 0: off while the clock is above 0, which then returns to 0.
    Light->FlickerPeriod = 0.0f;
    Light->FlickerClock = 0.5f;
    // The light is skipped in this pass, but its clock still runs and drops to 0, so the next pass
    // finds it lit.
    Pass();
    EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 0);
    EXPECT_EQ(Light->FlickerClock, 0.0f);
    Pass();
    EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 1);

    // Records naming no node of the model, or a node without a section,
    // leave the pass whole.
    F.SetRoom(FBox(FVector(-2000, -2000, -500), FVector(2000, 2000, 1000)));
    // Node 0 is read next, so an empty model must end the test here.
    ASSERT_GT(F.Model->Nodes.Num(), 0);
    const INT Section = F.Model->Nodes(0).iSection;
    F.Model->Nodes(0).iSection = INDEX_NONE;
    // -5 lies below the range and 1000000 beyond it, while 0 is a real node whose section was just
    // removed.
    for (INT Node : {-5, 0, 1000000})
        Light->LitNodes.AddItem(FLightProjectorNodeInfo{Node, FVector(0, 0, 1), -1, -1});
    Pass();
    // The bad records are passed over one by one; the light itself is still drawn.
    EXPECT_EQ(RI.Count("SetRenderTargetShadowTexture"), 1);
    F.Model->Nodes(0).iSection = Section;
    Light->LitNodes.Empty();
}
