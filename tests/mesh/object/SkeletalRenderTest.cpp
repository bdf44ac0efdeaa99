// Drawing skeletal-mesh actors through a recording render interface: the
// calls of a draw, the level of detail of the next frame, the light level,
// heat vision, projections and the debug views.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimFixture.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexModifier.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "core/FMalloc.h"
#include "core/XnStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
using FCalls = std::vector<std::string>;

// The recording device that also keeps the ends of every line drawn.
struct FLineRecordingRI : FRecordingRenderInterface
{
    // Two entries per line, in drawing order. They pile up over several draws, because
    // FRenderScene::Render clears only the calls; a test that draws twice empties this itself.
    std::vector<FLineVertex> LineEnds;
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        // Streams that are not line batches give null here and are only passed on. The vertices
        // are copied, so the record does not depend on what later happens to the batch.
        if (FLineBatcher* Batcher = dynamic_cast<FLineBatcher*>(Stream))
            LineEnds.insert(LineEnds.end(), &Batcher->Vertices(0), &Batcher->Vertices(0) + Batcher->Vertices.Num());
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
};

// A one-bone mesh of three models (display factors 10, 5, 0, margin 0.5),
// each of 250 stream vertices and two sections of one face, materials in
// slots 0 and 1 (the first marks the stencil), drawn by a pawn 100 units in
// front of a 640-pixel camera at the origin whose controller renders lit
// (mode 5). LodSettings give the metric 420 x [0] / [1] at that distance.
// The first model skins its three wedges on the bone; the render device
// reads its draws back.
struct FRenderScene
{
    // Declared first, so it exists before the constructor body makes the mesh and instance, and is
    // destroyed after the other members.
    FSkeletalDrawRecorder Device;
    USkeletalMesh* Mesh;
    APawn* Pawn;
    USkeletalMeshInstance* Instance;
    UNullViewport* Viewport;
    APlayerController* Viewer;
    UShader* Materials[2];
    FLevelSceneNode* Scene;
    // A placeholder until the constructor has made the pawn and can assign the real record.
    FDynamicActor DA{nullptr};
    FLineRecordingRI RI;

    FRenderScene()
    {
        Mesh = NewMeshObject<USkeletalMesh>();
        AddBone(Mesh, "Root", 0);
        Mesh->LocalScale = FVector(1, 1, 1);
        const FLOAT Factors[3] = {10, 5, 0};
        for (FLOAT Factor : Factors)
        {
            FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
            // At 48 bytes a vertex this gives the 12000-byte stream that the first test expects.
            M.StreamVertexCount = 250;
            M.DisplayFactor = Factor;
            M.SwitchMargin = 0.5f;
            for (INT s = 0; s < 2; s++)
            {
                FSkelMeshSection& S = *new (M.SmoothSections) FSkelMeshSection();
                S.MaterialIndex = (_WORD)s;
                S.TotalFaces = 1;
            }
            // The indices run 0 1 2 0 1 2: two faces over the same three wedges, the second
            // belonging to section 1 through its FirstFace below.
            for (INT i = 0; i < 6; i++)
                M.SmoothIndexBuffer.Indices.AddItem((_WORD)(i % 3));
            M.SmoothSections(1).FirstFace = 1;
        }
        FStaticLODModel& First = Mesh->LodModels(0);
        for (INT i = 0; i < 3; i++)
        {
            // Each wedge adds three words: one influence word for bone 0, then U and V. Three
            // wedges and the end word make 10 words.
            const FLOAT U = (FLOAT)i, V = 0.0f;
            DWORD Bits[2];
            // The stream holds floats as their raw bits, so they are copied; a conversion to DWORD
            // would turn 1.0 into the integer 1.
            appMemcpy(&Bits[0], &U, 4);
            appMemcpy(&Bits[1], &V, 4);
            for (const DWORD Word : {0x0FFFF000u, Bits[0], Bits[1]})
                First.SkinCommands.AddItem(Word);
            new (First.SkinPoints) FSkinPoint();
        }
        // The end word closes the command list; without it the reader would run past the last
        // wedge.
        First.SkinCommands.AddItem(0xFFFFFFFFu);
        for (INT s = 0; s < 2; s++)
        {
            Materials[s] = NewMeshObject<UShader>(s ? "Cloth" : "Skin");
            Mesh->Materials.AddItem(Materials[s]);
            FMeshMaterial& Entry = Mesh->LodMeshMaterials(Mesh->LodMeshMaterials.AddZeroed());
            Entry.MaterialIndex = s;
        }
        Materials[0]->bStencilWriter = 1;
        // 7 lies between the factors 5 and 10, so unless a test changes it, the first draw chooses
        // model 1 for the next frame.
        SetMetric(7.0f);

        Pawn = NewMeshObject<APawn>();
        Pawn->DrawType = DT_Mesh;
        Pawn->Mesh = Mesh;
        Pawn->DrawScale = 1;
        Pawn->DrawScale3D = FVector(1, 1, 1);
        Pawn->Location = FVector(100, 0, 0);
        // With room for one light, the first test can pass two and see that only the first is set.
        Pawn->MaxLights = 1;
        Pawn->bAllowLOD = 1;
        Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));

        Viewport = NewBareObject<UNullViewport>("RenderViewport");
        Viewport->SizeX = 640;
        Viewer = NewMeshObject<APlayerController>();
        Viewer->FieldOfView = 90;
        Viewer->RenderMode = 5;
        Viewport->Actor = Viewer;
        Scene = new FCameraSceneNode(Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
        // The bounding sphere and ambient colour are then set by hand, because the expected
        // lighting calls spell out exactly these numbers.
        DA = FDynamicActor(Pawn);
        DA.BoundingSphere = FSphere(FVector(100, 0, 0), 30);
        DA.AmbientColor = FColor(10, 20, 30, 0);
    }
    // Scene comes from a plain new and belongs to this struct; the mesh objects are not deleted
    // here.
    ~FRenderScene() { delete Scene; }

    void SetMetric(FLOAT Metric)
    {
        // The divisor is 420, so 420 x Metric / 420 gives back the argument: SetMetric(7) yields a
        // metric of 7. The floats go in as raw bits because LodSettings is also read as integers.
        const FLOAT Settings[5] = {Metric, 420.0f, 0, 0, 99.0f};
        for (INT i = 0; i < 5; i++)
            appMemcpy(&Mesh->LodSettings[i], &Settings[i], 4);
    }
    void Render(TList<FDynamicLight*>* Lights = nullptr)
    {
        // Each call counts as a new frame, and both logs are cleared, so a test sees the calls and
        // draws of its latest Render only. Instance->Render is called directly, without
        // FDynamicActor::Render, and LodIndex therefore keeps the value the test gave it.
        GTicks++;
        RI.Calls.clear();
        Device.Clear();
        Instance->Render(&DA, Scene, Lights, &RI);
    }
    std::vector<FSkeletalDrawRead> Draws() const { return Device.Draws(Instance); }
    // The recorded calls whose text starts with one of the prefixes.
    FCalls Only(std::initializer_list<const char*> Prefixes) const
    {
        FCalls Out;
        // The order of the calls is kept. A call matching two prefixes would be listed twice, so
        // the prefixes passed together must not overlap.
        for (const std::string& Call : RI.Calls)
            for (const char* Prefix : Prefixes)
                if (Call.rfind(Prefix, 0) == 0)
                    Out.push_back(Call);
        return Out;
    }
};

// Builds the expected text of the stencil call made for a section. Ref is 0x80 for a material that
// marks the stencil and 0 for one that does not.
const std::string StencilSection(DWORD Ref)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "SetStencilOp(8, 0x%x, 0x80, 1, 1, 3, 0x80)", Ref);
    return Text;
}
} // namespace

TEST(SkeletalRender, ALitTwoSectionDrawRecordsItsCallsInOrder)
{
    FRenderScene F;
    FDynamicLight Lights[2] = {FDynamicLight(nullptr), FDynamicLight(nullptr)};
    Lights[0].Color = FPlane(1, 0.5f, 0.25f, 1);
    // The list is linked from the back: First holds Lights[0] and points to Second. The nodes live
    // on the stack and must outlast the draws that use them.
    TList<FDynamicLight*> Second(&Lights[1]), First(&Lights[0], &Second);
    ClearStandInCalls();
    F.Render(&First);

    ASSERT_FALSE(F.RI.Calls.empty());
    // The last row of the matrix is the pawn's location. Only the start of the text is compared,
    // since the call goes on after it.
    EXPECT_EQ(F.RI.Calls[0].rfind("SetTransform(0, 1 0 0 0 0 1 0 0 0 0 1 0 100 0 0 1)", 0), 0u) << F.RI.Calls[0];
    // The full sequence after the transform, so an extra, missing or reordered call fails. The
    // light call with none that follows the sections undoes the one set before them.
    const FCalls Expected = {
        "EnableLighting(1, 0, 1, none, 0, 100 0 0 30)",
        "SetLight(0, 1 0.5 0.25 1)", // one light allowed
        "SetAmbientLight(10, 20, 30, 0)",
        "SetDynamicStream(0, 12000, 48)",
        "SetDynamicIndexBuffer(0, 1)", // the precache left the device's patches only
        "SetMaterial(Shader Skin)",
        StencilSection(0x80), // top-level scene, stencil-marking material
        "SetMaterial(Shader Cloth)",
        StencilSection(0),
        "SetLight(0, none)",
        "SetStencilOp(8, 0x80, 0x80, 1, 1, 1, 0x80)",
        "SetLight(0, none)",
    };
    EXPECT_EQ(FCalls(F.RI.Calls.begin() + 1, F.RI.Calls.end()), Expected);
    const auto Draws = F.Draws();
    ASSERT_EQ(Draws.size(), 2u);
    for (INT s = 0; s < 2; s++)
    {
        EXPECT_EQ(Draws[s].Section, s);
        EXPECT_EQ(Draws[s].Pass(), 0);
    }
    // One bone staged by each of the two section draws makes two entries.
    EXPECT_EQ(F.Device.Device->SkeletalInstances.Num(), 2) << "its bones staged by each draw";
    EXPECT_EQ(F.Instance->SkinStream.SkinOwner, F.Instance);

    // Mesh and instance were precached once, on the first draw: words 0-2,
    // one bone's two matrices, per section a patch of one bone (its ref and
    // call) and the return.
    const BYTE* Chain = F.Instance->InstanceVU1Data.GetTypedData();
    F.Render(&First);
    // The same address after a second draw shows that the chain was kept and not rebuilt.
    EXPECT_EQ(F.Instance->InstanceVU1Data.GetTypedData(), Chain);
    // One bone and two sections give 16 + 16 x (8 + 6) = 240 bytes.
    EXPECT_EQ(F.Instance->InstanceVU1Data.Num(), 16 + 16 * (8 + 2 * 3));
}

TEST(SkeletalRender, LightingFollowsTheRenderModeAndTheUnlitOwner)
{
    struct FCase
    {
        INT Mode, ViewMisc1, bUnlitOwner;
        const char* Lighting;
    };
    // Mode 16 is lit only when ViewMisc1 is set. Mode 7 is lit as well, but passes 1 as its fifth
    // argument. The unlit calls carry zeros in place of the bounding sphere.
    const FCase Cases[] = {
        {7, 0, 0, "EnableLighting(1, 0, 1, none, 1, 100 0 0 30)"},
        {16, 1, 0, "EnableLighting(1, 0, 1, none, 0, 100 0 0 30)"},
        {16, 0, 0, "EnableLighting(0, 0, 0, none, 0, 0 0 0 0)"},
        {1, 0, 0, "EnableLighting(0, 0, 0, none, 0, 0 0 0 0)"},
        {5, 0, 1, "EnableLighting(0, 0, 0, none, 0, 0 0 0 0)"}, // lit as its unlit owner
    };
    for (const FCase& Case : Cases)
    {
        FRenderScene F;
        F.Viewer->RenderMode = Case.Mode;
        F.Viewer->ViewMisc1 = Case.ViewMisc1;
        if (Case.bUnlitOwner)
        {
            // The pawn itself is not unlit; the owner's flag counts because bLightingFromOwner is
            // set below.
            AActor* Owner = NewMeshObject<AAnimTestActor>();
            Owner->bUnlit = 1;
            F.Pawn->Owner = Owner;
            F.Pawn->bLightingFromOwner = 1;
        }
        F.Render();
        EXPECT_EQ(F.Only({"EnableLighting"}), FCalls{Case.Lighting}) << Case.Mode;
    }
    // Interface bit 0 suppresses the lighting set-up altogether.
    FRenderScene F;
    F.RI.bEffectFlag0 = 1;
    F.Render();
    EXPECT_TRUE(F.Only({"EnableLighting", "SetAmbientLight"}).empty());
}

TEST(SkeletalRender, TheModelOfTheNextFrame)
{
    // A model is left for a coarser one only when the metric falls below its factor by more than
    // the margin. From model 0 that is 10 - 0.5 = 9.5, so 9.7 stays and 9.4 moves to model 1. A
    // metric of 3 skips straight to model 2, and 11 returns from model 2 to 0.
    struct FCase
    {
        FLOAT Metric;
        INT Current, Expected;
    };
    // Factors 10 and 5, margin 0.5.
    const FCase Cases[] = {{7, 0, 1}, {9.7f, 0, 0}, {9.4f, 0, 1}, {3, 0, 2}, {11, 2, 0}, {0, 0, 2}};
    for (const FCase& Case : Cases)
    {
        FRenderScene F;
        F.SetMetric(Case.Metric);
        F.Instance->LodIndex = Case.Current;
        F.Render();
        EXPECT_NEAR(F.Instance->LodMetric, Case.Metric, 1e-3f);
        // Despite its name, LastRenderedLod holds the choice for the next frame, while LodIndex is
        // the model drawn now.
        EXPECT_EQ(F.Instance->LastRenderedLod, Case.Expected) << Case.Metric;
        EXPECT_EQ(F.Instance->LodIndex, Case.Current) << "drawn with the current model";
    }
    {
        // A metric of 0 / 0 keeps the model; so does a single model.
        FRenderScene F;
        const FLOAT Zero[2] = {0, 0};
        appMemcpy(&F.Mesh->LodSettings[0], &Zero[0], 4);
        appMemcpy(&F.Mesh->LodSettings[1], &Zero[1], 4);
        // Starting from the middle model tells keeping it apart from falling back to the first or
        // the last.
        F.Instance->LodIndex = 1;
        F.Render();
        EXPECT_EQ(F.Instance->LastRenderedLod, 1);
        FRenderScene G;
        // Only model 0 is left. With all three models, the metric of 3 would have chosen model 2.
        G.Mesh->LodModels.Remove(1, 2);
        G.SetMetric(3);
        G.Render();
        EXPECT_EQ(G.Instance->LastRenderedLod, 0);
    }
    {
        // LOD not allowed: model 0; a limit picks its model; bit 0 leaves the
        // choice alone.
        FRenderScene F;
        F.SetMetric(3);
        F.Pawn->bAllowLOD = 0;
        // Both the metric and the current model speak for 2, so a result of 0 can come only from
        // the pawn's flag.
        F.Instance->LodIndex = 2;
        F.Render();
        EXPECT_EQ(F.Instance->LastRenderedLod, 0);
        F.Pawn->bAllowLOD = 1;
        // The limit is one above the index it selects: 2 gives model 1, although the metric alone
        // would give model 2.
        F.Instance->LodLimit = 2;
        F.Render();
        EXPECT_EQ(F.Instance->LastRenderedLod, 1);
        // 7 is no valid model here, so finding it again shows that the draw wrote nothing.
        F.Instance->LastRenderedLod = 7;
        F.RI.bEffectFlag0 = 1;
        F.Render();
        EXPECT_EQ(F.Instance->LastRenderedLod, 7);
    }
    {
        // The scene's actor takes the choice at the first draw of a frame only.
        FRenderScene F;
        F.SetMetric(3);
        F.Pawn->bAllowLOD = 0;
        F.Instance->LodIndex = 2;
        GTicks++;
        // These draws go through FDynamicActor::Render, because that is where LodIndex takes over
        // the earlier choice.
        F.DA.Render(F.Scene, nullptr, &F.RI);
        EXPECT_EQ(F.Instance->LodIndex, F.Instance->LastRenderedLod) << "the first frame's choice";
        F.Instance->LodIndex = 2;
        // GTicks has not moved since the last draw, so the 2 set by hand must survive.
        F.DA.Render(F.Scene, nullptr, &F.RI);
        EXPECT_EQ(F.Instance->LodIndex, 2) << "same frame";
        // On a new tick LodIndex is replaced by the choice of the draw before, which is 0 because
        // the pawn does not allow LOD.
        GTicks++;
        F.DA.Render(F.Scene, nullptr, &F.RI);
        EXPECT_EQ(F.Instance->LodIndex, 0) << "drawn with model 0 from the second frame on";
    }
}

TEST(SkeletalRender, APawnsLightLevel)
{
    FRenderScene F;
    F.Pawn->bMeasureLightLevel = 1;
    F.DA.AmbientColor = FColor(255, 255, 255, 0);
    F.Render();
    EXPECT_EQ(F.Pawn->LightLevel, 255) << "white ambient alone";
    // Black ambient adds nothing, so the levels measured after this come from the light alone.
    F.DA.AmbientColor = FColor(0, 0, 0, 0);
    F.Render();
    EXPECT_EQ(F.Pawn->LightLevel, 0) << "black ambient, no lights";

    // A quarter-white cylinder light straight above, within reach, at full
    // intensity 2; a directional white one counts whole.
    AActor* LightActor = NewMeshObject<AAnimTestActor>();
    LightActor->LightEffect = 17;
    LightActor->LightRadius = 10.0f;
    LightActor->Location = F.Pawn->Location + FVector(0, 0, 100);
    FDynamicLight Light(LightActor);
    Light.Color = FPlane(0.25f, 0.25f, 0.25f, 1);
    TList<FDynamicLight*> List(&Light);
    F.Render(&List);
    // 0.25 x 2 is half of full, and 0.5 x 255 = 127.5, hence the tolerance of 1 around 127.
    EXPECT_NEAR(F.Pawn->LightLevel, 127, 1) << "half of full";
    LightActor->LightEffect = 20;
    Light.Color = FPlane(1, 1, 1, 1);
    F.Render(&List);
    EXPECT_EQ(F.Pawn->LightLevel, 255);

    // 9 is a marker: the same light gave 255 a moment ago, so a draw that still measured would
    // overwrite it.
    F.Pawn->LightLevel = 9;
    F.Pawn->bMeasureLightLevel = 0;
    F.Render(&List);
    EXPECT_EQ(F.Pawn->LightLevel, 9) << "not asked";
}

TEST(SkeletalRender, HeatVisionMaterialsAndTheColdByte)
{
    // Made only if no earlier test has done so, and then left in place for the tests that follow.
    if (!GGlobalTempObjects)
        GGlobalTempObjects = NewMeshObject<UGlobalTempObjects>();
    {
        FRenderScene F;
        F.RI.bHeatVision = 1;
        F.Pawn->HeatValue = 200;
        F.Render();
        const FCalls Materials = F.Only({"SetMaterial"});
        ASSERT_EQ(Materials.size(), 2u);
        EXPECT_EQ(Materials[0].rfind("SetMaterial(FinalBlend ", 0), 0u) << Materials[0];
        EXPECT_EQ(F.Only({"EnableLighting(0"}).size(), 2u) << "lighting off for each heat-vision section";
        EXPECT_EQ(F.Draws().size(), 2u);
        // A HeatValue of 200 does not count as cold; the second scene uses 0, which does.
        EXPECT_EQ(F.Device.Device->bColdActor, 0);

        // The blend's chain and its registration.
        UFinalBlend* Blend = FindObject<UFinalBlend>(ANY_PACKAGE, Materials[0].substr(23, Materials[0].size() - 24).c_str());
        // The name is cut out of the recorded call: "SetMaterial(" and "FinalBlend " take 12 + 11
        // = 23 characters, and the closing bracket is the 24th dropped.
        ASSERT_TRUE(Blend);
        EXPECT_TRUE(Blend->bZWrite && Blend->bZTest && !Blend->bAlphaTest);
        // The materials are nested: the final blend wraps a texture matrix, which wraps the
        // environment map.
        UTexMatrix* Matrix = Cast<UTexMatrix>(Blend->Material);
        ASSERT_TRUE(Matrix);
        EXPECT_EQ(Matrix->M.M[2][0], -0.5f);
        UTexEnvMap* EnvMap = Cast<UTexEnvMap>(Matrix->Material);
        ASSERT_TRUE(EnvMap);
        EXPECT_EQ(EnvMap->EnvMapType, 2);
        EXPECT_TRUE(Blend->bRunTime && Matrix->bRunTime && EnvMap->bRunTime);
    }
    {
        // Cold actors; a section whose innermost material is hidden in heat
        // vision is skipped; reflections stay off under the device's heat.
        FRenderScene F;
        F.RI.bHeatVision = 1;
        F.Device.Device->bHeatVision = 1;
        F.Pawn->HeatValue = 0;
        // The wrapper itself is not marked hidden. The section is skipped only if the draw looks
        // through it to the shader inside, which gets the flag below.
        UModifier* Wrapper = NewMeshObject<UModifier>();
        Wrapper->Material = F.Materials[1];
        F.Mesh->Materials(1) = Wrapper;
        F.Materials[1]->bHiddenInThermal = 1;
        F.Render();
        const auto Draws = F.Draws();
        ASSERT_EQ(Draws.size(), 1u);
        EXPECT_EQ(Draws[0].Section, 0);
        EXPECT_EQ(F.Device.Device->bColdActor, 1);
        F.Device.Device->bHeatVision = 0;
    }
}

TEST(SkeletalRender, WireframeAndTheSkinningModifier)
{
    if (!GGlobalTempObjects)
        GGlobalTempObjects = NewMeshObject<UGlobalTempObjects>();
    FRenderScene F;
    F.Viewer->RenderMode = 1;
    F.Render();
    FCalls Materials = F.Only({"SetMaterial"});
    ASSERT_EQ(Materials.size(), 2u);
    // The mesh's two sections use different shaders, so equal texts mean that both were replaced
    // by the same one.
    EXPECT_EQ(Materials[0], Materials[1]) << "one shared wireframe shader";
    EXPECT_NE(Materials[0], "SetMaterial(Shader Skin)");

    F.Viewer->RenderMode = 5;
    // The switch for the skinning modifier lies on the level, and the pawn needs one to refer to.
    F.Pawn->XLevel = NewMeshObject<ULevel>();
    F.Pawn->XLevel->bSkinningMaterial = 1;
    F.Render();
    Materials = F.Only({"SetMaterial"});
    ASSERT_EQ(Materials.size(), 2u);
    EXPECT_EQ(Materials[0].rfind("SetMaterial(GPUSkinningMaterial ", 0), 0u) << Materials[0];
    // The modifier takes the stencil mark of the material it wraps.
    EXPECT_EQ(F.Only({"SetStencilOp(8, 0x80, 0x80, 1, 1, 3"}).size(), 1u);
}

TEST(SkeletalRender, AnExpiredProjectionIsDroppedAndTheNextStillDrawn)
{
    FRenderScene F;
    F.Viewer->ShowFlags = 0x20000000u;
    UShader* Projected = NewMeshObject<UShader>("Splat");
    // Adds one projection to the pawn. The count of 1 stands for the pawn's own entry, and the
    // surviving record is given back at the end of the test.
    auto Record = [&](FLOAT Expires) {
        FProjectorRenderInfo* Info = new (appMalloc(sizeof(FProjectorRenderInfo), "FProjectorRenderInfo"))
            FProjectorRenderInfo();
        Info->ReferenceCount = 1;
        Info->Expires = Expires;
        Info->Material = Projected;
        FProjectorRelativeRenderInfo& Entry = F.Pawn->Projectors(F.Pawn->Projectors.AddZeroed());
        Entry.RenderInfo = Info;
    };
    // The expired record goes in first, so removing it during the draw shifts the next one into
    // its place; a loop that moved on regardless would miss it. An Expires of 0 means that the
    // record does not run out.
    Record((FLOAT)appSeconds() - 1.0f);
    Record(0.0f);
    F.Render();
    ASSERT_EQ(F.Pawn->Projectors.Num(), 1);
    EXPECT_EQ(F.Pawn->Projectors(0).RenderInfo->Expires, 0.0f);
    // Ordinary section draws have pass 0 and projector draws pass 1, which is how the two are told
    // apart.
    INT ProjectorDraws = 0;
    for (const FSkeletalDrawRead& Draw : F.Draws())
        ProjectorDraws += Draw.Pass() == 1;
    EXPECT_EQ(ProjectorDraws, 2) << "the remaining record on both sections";
    EXPECT_EQ(F.Only({"SetMaterial(FinalBlend"}).size(), 2u);
    // Each of the two sections pushes the state, sets the bias and pops the state: 2 x 3 = 6
    // calls.
    EXPECT_EQ(F.Only({"PushState", "SetZBias(1)", "PopState"}).size(), 6u);
    ReleaseProjectorRenderInfo(F.Pawn->Projectors(0).RenderInfo);
    // The entry is removed right after its record was released, so the pawn keeps no pointer to
    // it.
    F.Pawn->Projectors.Empty();
}

TEST(SkeletalRender, WhatDrawsNothing)
{
    FRenderScene F;
    // The flag is global, so it is put back straight after the draw and before any check.
    gGlowReflectOnlyMode = 1;
    F.Render();
    gGlowReflectOnlyMode = 0;
    EXPECT_TRUE(F.RI.Calls.empty());

    // Hidden meshes and a model without stream vertices: the transform only.
    F.Viewport->bHideMeshes = 1;
    F.Render();
    ASSERT_EQ(F.RI.Calls.size(), 1u);
    EXPECT_EQ(F.RI.Calls[0].rfind("SetTransform", 0), 0u);
    F.Viewport->bHideMeshes = 0;
    // Model 0 is the one being drawn: the direct Render leaves LodIndex alone, even though the
    // metric has chosen model 1.
    F.Mesh->LodModels(0).StreamVertexCount = 0;
    F.Render();
    EXPECT_EQ(F.RI.Calls.size(), 1u);

    F.Mesh->LodModels.Empty();
    F.Render();
    EXPECT_TRUE(F.RI.Calls.empty()) << "no model";
    EXPECT_TRUE(F.Draws().empty());
}

TEST(SkeletalRender, ASectionWithoutAMaterialEntryDrawsWithSlotZero)
{
    FRenderScene F;
    // The mesh has only slots 0 and 1, so 9 has no entry and the section falls back to the Skin
    // shader.
    F.Mesh->LodModels(0).SmoothSections(1).MaterialIndex = 9;
    F.Render();
    // The extra brackets are needed because the macro would otherwise split the braced list at its
    // comma.
    EXPECT_EQ(F.Only({"SetMaterial"}), (FCalls{"SetMaterial(Shader Skin)", "SetMaterial(Shader Skin)"}));
}

TEST(SkeletalRender, TheBoundsAndSkeletonViews)
{
    FRenderScene F;
    F.Viewport->bShowBounds = 1;
    F.Render();
    // 12 edges and 3 circles of 16 segments make 60 lines, each with two ends: 120 entries.
    ASSERT_EQ(F.RI.LineEnds.size(), 2u * (12 + 3 * 16)) << "the box's edges and three circles";
    for (const FLineVertex& End : F.RI.LineEnds)
        EXPECT_EQ(End.Color, FColor(72, 90, 255, 255));
    // The box takes the first 2 x 12 = 24 entries, so entry 24 is the first point of a circle and
    // must lie one radius, 30, from the centre.
    EXPECT_NEAR((F.RI.LineEnds[2 * 12].Position - FVector(100, 0, 0)).Size(), 30.0f, 1e-3f) << "on the sphere";

    // Render does not empty this list, so without the clear the bounds lines would be counted
    // again.
    F.RI.LineEnds.clear();
    F.Viewport->bShowBounds = 0;
    F.Viewport->bShowSkeleton = 1;
    F.Render();
    // One bone: no bone lines, only the line from the origin.
    ASSERT_EQ(F.RI.LineEnds.size(), 2u);
    EXPECT_EQ(F.RI.LineEnds[0].Color, FColor(220, 0, 245, 0));
}

TEST(SkeletalRender, BoneAttachmentsFollowTheLastPose)
{
    FRenderScene F;
    AActor* Attached[3];
    for (AActor*& A : Attached)
    {
        A = NewMeshObject<AActor>();
        A->DrawType = DT_StaticMesh;
        A->AttachmentBone = FName("Root");
        A->RelativeLocation = FVector(0, 0, 3);
        // A marker position: an actor still found here was not moved by the draw.
        A->Location = FVector(-1, -1, -1);
        F.Pawn->Attached.AddItem(A);
    }
    // Of the three actors only the first can be placed: this one is hidden and the next is drawn
    // as a sprite.
    Attached[1]->bHidden = 1;
    Attached[2]->DrawType = DT_Sprite;
    // Placed by the frame's record, from the pose before it: none on the
    // first.
    GTicks++;
    FDynamicActor(F.Pawn).Render(F.Scene, nullptr, &F.RI);
    EXPECT_EQ(Attached[0]->Location, FVector(-1, -1, -1));
    GTicks++;
    FDynamicActor(F.Pawn).Render(F.Scene, nullptr, &F.RI);
    // The pawn stands at (100, 0, 0) and the actor's offset from the bone is (0, 0, 3), which
    // together give (100, 0, 3).
    EXPECT_NEAR((Attached[0]->Location - FVector(100, 0, 3)).Size(), 0.0f, 1e-3f);
    EXPECT_EQ(Attached[1]->Location, FVector(-1, -1, -1)) << "hidden";
    EXPECT_EQ(Attached[2]->Location, FVector(-1, -1, -1)) << "not a static mesh";
}
