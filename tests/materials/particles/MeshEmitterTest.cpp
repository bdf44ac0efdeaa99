// The mesh emitter: its extent and margins, and its draw of every section
// for every live particle with materials, transforms and lights.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "render/lighting/FDynamicLight.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "world/XnController.h"

namespace
{
INT CountMeshCalls(const FRecordingRenderInterface& RI, const std::string& Prefix)
{
    INT Count = 0;
    for (const std::string& Call : RI.Calls)
        Count += Call.rfind(Prefix, 0) == 0;
    return Count;
}

// The matrices of every SetTransform, in call order.
std::vector<std::vector<FLOAT>> Transforms(const FRecordingRenderInterface& RI)
{
    std::vector<std::vector<FLOAT>> Found;
    for (const std::string& Call : RI.Calls)
        if (Call.rfind("SetTransform(0,", 0) == 0)
        {
            std::vector<FLOAT> M;
            const char* P = Call.c_str() + 15;
            for (INT i = 0; i < 16; i++)
                M.push_back(strtof(P, (char**)&P));
            Found.push_back(M);
        }
    return Found;
}

class MeshEmitterTest : public ::testing::Test
{
protected:
    FCollisionFixture F;
    UNullViewport* Viewport = nullptr;
    APlayerController* Viewer = nullptr;
    AEmitter* Owner = nullptr;
    UStaticMesh* Mesh = nullptr;
    UMeshEmitter* E = nullptr;
    FRecordingRenderInterface RI;

    void SetUp() override
    {
        Viewport = NewBareObject<UNullViewport>("MeshEmitterViewport");
        Viewport->SizeX = 640, Viewport->SizeY = 448;
        Viewport->ScaleX = Viewport->ScaleY = 1.0f;
        Viewer = F.Spawn<APlayerController>();
        Viewer->RenderMode = 5;
        Viewport->Actor = Viewer;
        // A model with nodes: the views are solid.
        F.AddSolid(FBox(FVector(500, 500, -100), FVector(600, 600, -50)));
        Owner = F.Spawn<AEmitter>(FVector(0, 0, 0));
        Owner->ParticleMaterial = ConstructObject<UParticleMaterial>(UParticleMaterial::StaticClass(), F.Package);
        // A box from (-10, -20, 0) to (10, 20, 50) of two sections, the first
        // with a texture, and two texture-coordinate streams.
        Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package, FName("EmitterCrate"));
        Mesh->BoundingBox = FBox(FVector(-10, -20, 0), FVector(10, 20, 50));
        Mesh->Sections.AddZeroed(2);
        new (Mesh->UVStreams) FStaticMeshUVStream;
        new (Mesh->UVStreams) FStaticMeshUVStream;
        Mesh->Materials.AddZeroed(2);
        Mesh->Materials(0).Material = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package, FName("CrateSide"));
        E = ConstructObject<UMeshEmitter>(UMeshEmitter::StaticClass(), F.Package);
        E->StaticMesh = Mesh;
        E->MaxUpdateTime = 1e6f;
        E->CollisionExtent = FVector(1, 1, 0.5f);
        E->Initialize(4);
        E->Owner = Owner;
        Owner->Emitters.AddItem(E);
    }
    void TearDown() override
    {
        Viewport->Actor = nullptr;
        appFree(Viewport);
    }
    // Live particle Index at Location, of Size.
    void Live(INT Index, FVector Location, FVector Size = FVector(1, 1, 1))
    {
        FParticle& P = E->Particles(Index);
        P.Flags = PTF_Active;
        P.Location = Location;
        P.Size = Size;
        P.Color = FColor(10, 20, 30, 255);
        E->ActiveParticles = std::max(E->ActiveParticles, Index + 1);
    }
    INT Render(TList<FDynamicLight*>* Lights = nullptr, INT GlowPass = 0)
    {
        FCameraSceneNode Node(Viewport, Viewer, FVector(-200, 0, 0), FRotator(0, 0, 0), 90.0f, 0);
        RI.Calls.clear();
        return E->RenderParticles(nullptr, &Node, Lights, &RI, GlowPass);
    }
};
} // namespace

TEST_F(MeshEmitterTest, TheMeshSizesTheCollisionExtentAndTheBox)
{
    EXPECT_EQ(E->MeshExtent, FVector(10, 20, 25));
    EXPECT_EQ(E->ScaledCollisionExtent, FVector(10, 20, 12.5f));

    // A size scale of 1.5: the box grows by 2 x 1.5 x 25 on every side; the
    // owner's pivot (length 50) adds 1.5 x 50.
    E->bSizeScale = 1;
    E->SizeScale.AddItem({1.0f, 1.5f});
    E->UpdateParticles(0.0f);
    EXPECT_TRUE(E->BoundingBox.IsValid);
    EXPECT_EQ(E->BoundingBox.Max, FVector(75, 75, 75));
    Owner->PrePivot = FVector(0, 30, 40);
    E->UpdateParticles(0.0f);
    EXPECT_EQ(E->BoundingBox.Min, FVector(-150, -150, -150));
    EXPECT_EQ(E->BoundingBox.Max, FVector(150, 150, 150));
}

TEST_F(MeshEmitterTest, SectionsAreTheOuterLoopOverTheLiveParticles)
{
    Live(0, FVector(1, 0, 0));
    Live(1, FVector(2, 0, 0));
    Live(3, FVector(3, 0, 0)); // slot 2 is not live
    EXPECT_EQ(Render(), 6);
    EXPECT_EQ(CountMeshCalls(RI, "SetVertexStreams(0, 3)"), 1) << "the vertex stream and both UV streams, once";
    EXPECT_EQ(CountMeshCalls(RI, "SetIndexBuffer(0)"), 1);
    EXPECT_EQ(CountMeshCalls(RI, "SetMaterial(ParticleMaterial"), 2) << "once per section";
    const auto M = Transforms(RI);
    ASSERT_EQ(M.size(), 6u);
    const FLOAT Order[6] = {1, 2, 3, 1, 2, 3};
    for (INT i = 0; i < 6; i++)
        EXPECT_EQ(M[i][12], Order[i]) << i;
    // Section 0 takes its texture; section 1 has none and the default
    // material is no bitmap.
    EXPECT_EQ(Owner->ParticleMaterial->bMeshParticles, 1);
    EXPECT_EQ(Owner->ParticleMaterial->RenderMaterial, nullptr);
    EXPECT_EQ(CountMeshCalls(RI, "SetLight"), 0) << "the particle material draws unlit";

    // Nothing drawn, and nothing touched, in the glow pass, without live
    // particles or without a mesh.
    EXPECT_EQ(Render(nullptr, 1), 0);
    EXPECT_TRUE(RI.Calls.empty());
    E->StaticMesh = nullptr;
    EXPECT_EQ(Render(), 0);
    EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(MeshEmitterTest, ParticlesPlaceSizeAndSpinTheMesh)
{
    Owner->PrePivot = FVector(0, 0, 5);
    Owner->Location = FVector(100, 0, 0);
    Owner->Rotation = FRotator(0, 8192, 0);
    E->CoordinateSystem = PCS_Relative;
    Live(0, FVector(0, 10, 0), FVector(2, 2, 2));
    Render();
    auto M = Transforms(RI);
    ASSERT_FALSE(M.empty());
    // Pivot off, doubled, at the owner plus the particle; the owner's
    // rotation is not applied.
    const FLOAT Unturned[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 100, 10, -10, 1};
    for (INT i = 0; i < 16; i++)
        EXPECT_NEAR(M[0][i], Unturned[i], 1e-4f) << i;

    // A start spin of a quarter turn of yaw: X turns onto Y.
    E->bSpin = 1;
    E->Particles(0).StartSpin = FVector(16384, 0, 0);
    E->Particles(0).SpinRate = FVector(0, 0, 0);
    Render();
    M = Transforms(RI);
    ASSERT_FALSE(M.empty());
    EXPECT_NEAR(M[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(M[0][1], 2.0f, 1e-4f);
    EXPECT_NEAR(M[0][4], -2.0f, 1e-4f);
}

TEST_F(MeshEmitterTest, MeshMaterialsAreLitByTheFirstTwoListedLights)
{
    E->bUseMeshMaterials = 1;
    Owner->bUnlit = 1;
    Live(0, FVector(0, 0, 0));
    ALight* Lamps[3];
    FDynamicLight* Records[3];
    TList<FDynamicLight*>* List = nullptr;
    for (INT i = 2; i >= 0; i--)
    {
        Lamps[i] = F.Spawn<ALight>(FVector(0, 0, 100));
        Lamps[i]->LightBrightness = 64.0f * (i + 1);
        Records[i] = new FDynamicLight(Lamps[i]);
        List = new TList<FDynamicLight*>(Records[i], List);
    }
    EXPECT_EQ(Render(List), 2);
    EXPECT_FALSE(Owner->bUnlit) << "the lit mesh emitter clears its owner's unlit flag";
    EXPECT_EQ(CountMeshCalls(RI, "SetAmbientLight(0, 0, 0, 255)"), 1);
    std::vector<std::string> Set;
    for (const std::string& Call : RI.Calls)
        if (Call.rfind("SetLight(", 0) == 0 && Call.find("none") == std::string::npos)
            Set.push_back(Call.substr(0, 11));
    EXPECT_EQ(Set, (std::vector<std::string>{"SetLight(0,", "SetLight(1,"}));
    EXPECT_EQ(RI.Calls.back(), "SetLight(1, none)") << "the filled slots are cleared at the end";
    // Its own materials: section 0's texture, then the default material.
    EXPECT_EQ(CountMeshCalls(RI, "SetMaterial(Texture CrateSide)"), 1);

    // Modulated: through the shared colour modifier wrapping the section's
    // material; in a wireframe view through the shared wireframe shader.
    E->bModulateMaterial = 1;
    Render(List);
    EXPECT_EQ(CountMeshCalls(RI, "SetMaterial(ColorModifier"), 2);
    ASSERT_TRUE(UMeshEmitter::ColorModifier);
    Viewer->RenderMode = 1;
    Render(List);
    EXPECT_EQ(CountMeshCalls(RI, "SetMaterial(Shader"), 2);
    ASSERT_TRUE(UMeshEmitter::WireframeShader);
    EXPECT_TRUE(UMeshEmitter::WireframeShader->bWireframe);
    EXPECT_EQ(CountMeshCalls(RI, "SetLight("), 0) << "no lights in a wireframe view";
    EXPECT_EQ(CountMeshCalls(RI, "EnableLighting(0,"), 1) << "lighting is still set, off";

    while (List)
    {
        TList<FDynamicLight*>* Next = List->Next;
        delete List->Element;
        delete List;
        List = Next;
    }
}

TEST_F(MeshEmitterTest, WithoutAListTheTouchedLeavesLightTheMesh)
{
    E->bUseMeshMaterials = 1;
    Live(0, FVector(0, 0, 0));
    E->BoundingBox = FBox(FVector(-20, -20, -20), FVector(20, 20, 20));
    // One run of lights for every leaf: a dynamic light, a light without a
    // record (it takes a slot with no light), a static one and a directional
    // one (both passed over).
    ALight* Lights[4];
    for (INT i = 0; i < 4; i++)
        Lights[i] = F.Spawn<ALight>(FVector(0, 0, 50));
    Lights[0]->bLightIsDynamic = Lights[3]->bLightIsDynamic = 1;
    Lights[3]->LightEffect = 20;
    for (INT i : {0, 2, 3})
        Lights[i]->DynamicLight = new FDynamicLight(Lights[i]);
    UModel* Model = F.Level->Model;
    Model->Lights.Empty();
    for (ALight* Light : Lights)
        Model->Lights.AddItem(Light);
    Model->Lights.AddItem(nullptr);
    for (FLeaf& Leaf : Model->Leaves)
        Leaf.iPermeating = 0;
    TArray<INT> Touched;
    Model->BoxLeaves(E->BoundingBox, Touched);
    ASSERT_GT(Touched.Num(), 0);

    FCameraSceneNode Node(Viewport, Viewer, FVector(-200, 0, 0), FRotator(0, 0, 0), 90.0f, 0);
    FDynamicActor* Record = new FDynamicActor(Owner);
    RI.Calls.clear();
    EXPECT_EQ(E->RenderParticles(Record, &Node, nullptr, &RI, 0), 2);
    INT Lit = 0, Empty = 0;
    for (const std::string& Call : RI.Calls)
        if (Call.rfind("SetLight(", 0) == 0)
            (Call.find("none") == std::string::npos ? Lit : Empty)++;
    EXPECT_EQ(Lit, Touched.Num()) << "the dynamic light, once a leaf";
    // Eight cleared first, a no-light slot a leaf, then every filled slot
    // cleared at the end.
    EXPECT_EQ(Empty, 8 + Touched.Num() + 2 * Touched.Num());
    delete Record;
    for (INT i : {0, 2, 3})
    {
        delete Lights[i]->DynamicLight;
        Lights[i]->DynamicLight = nullptr;
    }

    // The particle material in render mode 7: no texture, lighting only.
    E->bUseMeshMaterials = 0;
    Viewer->RenderMode = 7;
    Render();
    EXPECT_EQ(Owner->ParticleMaterial->RenderMaterial, nullptr);
    EXPECT_EQ(RI.Calls.front().rfind("EnableLighting(0, 0, 0, none, 1,", 0), 0u) << RI.Calls.front();
}
