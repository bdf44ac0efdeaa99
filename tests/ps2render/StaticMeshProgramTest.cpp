// Static-mesh sections drawn through the whole path: the frame's chain,
// DMA, VIF1, the static-mesh programs and the GS; the colours and clipping
// the programs give, and the sample meshes' golden scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/host/GsHost.h"
#include "console/vu1/Vu1.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "render/lighting/FDynamicLight.h"
#include "tests/fixtures/BareLightActor.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/LoadedTextures.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/StaticMeshFixture.h"
#include "core/XnPackage.h"
#include "tools/SampleDisc.h"

namespace
{
// A camera at Eye looking at Target, Z up: camera x right, y up, z ahead.
FMatrix LookAt(const FVector& Eye, const FVector& Target)
{
    const FVector Ahead = (Target - Eye).SafeNormal();
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

// A turn of Yaw radians about Z, then a move to At.
FMatrix Placement(const FVector& At, FLOAT Yaw)
{
    const FLOAT C = std::cos(Yaw), S = std::sin(Yaw);
    return FMatrix(FPlane(C, S, 0, 0), FPlane(-S, C, 0, 0), FPlane(0, 0, 1, 0), FPlane(At.X, At.Y, At.Z, 1));
}

UTexture* Checker(const char* Name, FColor A, FColor B)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                            FName(Name));
    T->Format = TEXF_RGBA8;
    T->Init(32, 32);
    BYTE* Texels = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 32; y++)
        for (INT x = 0; x < 32; x++)
        {
            const FColor C = ((x / 8 + y / 8) & 1) ? A : B;
            BYTE* P = Texels + 4 * (y * 32 + x);
            P[0] = C.R, P[1] = C.G, P[2] = C.B, P[3] = C.A;
        }
    return T;
}

// The sample disc's crate and fence, converted once, with instances whose
// baked colours vary by vertex.
struct FSampleScene
{
    UStaticMesh* Crate;
    UStaticMesh* Fence;
    UStaticMeshInstance* CrateLight;
    UStaticMeshInstance* FenceLight;
    UTexture* Wood;
    UTexture* Shine;

    FSampleScene()
    {
        UPackage* Package = UObject::CreatePackage(nullptr, "StaticMeshScenes");
        Crate = BuildSampleCrate(Package);
        Fence = BuildSampleStripFence(Package);
        AsLoaded(Package);
        PreCachePS2StaticMesh(Crate);
        PreCachePS2StaticMesh(Fence);
        CrateLight = Instance(Crate->VertexStream.Vertices.Num(), 70);
        FenceLight = Instance(Fence->VertexStream.Vertices.Num(), 20);
        Wood = Checker("SceneWood", FColor(200, 150, 90), FColor(120, 80, 40));
        Shine = Checker("SceneShine", FColor(90, 120, 255), FColor(20, 30, 60));
    }
    static UStaticMeshInstance* Instance(INT Vertices, INT Base)
    {
        UStaticMeshInstance* I = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass());
        for (INT v = 0; v < Vertices; v++)
            I->ColorStream.Colors.AddItem(FColor((BYTE)(Base + 3 * v), (BYTE)(Base + 40), (BYTE)(Base + 60 - v)));
        return I;
    }
};

FSampleScene& Samples()
{
    static FSampleScene S;
    return S;
}

class StaticMeshProgramTest : public FDeviceFrameTest
{
protected:
    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        F.Viewport->Actor->FieldOfView = 90.0f;
        HideStaticMesh = NoDynamicLighting = 0;
    }
    void TearDown() override
    {
        RI->bHeatVision = 0;
        RI->bHeatTableActive = 0;
        for (INT i = 0; i < 4; i++)
            RI->SetLight(i, nullptr);
        NoDynamicLighting = 0;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // Locks a frame of a 256 x 256 viewport in the screen's top-left
    // corner, seen from Eye towards Target.
    void Begin(const FVector& Eye, const FVector& Target)
    {
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        FMatrix Camera = LookAt(Eye, Target);
        RI->SetTransform(TT_WorldToCamera, Camera);
    }
    // Draws every section of Mesh placed by Where with Material.
    void Draw(UStaticMesh* Mesh, UStaticMeshInstance* Instance, const FMatrix& Where, UMaterial* Material)
    {
        FMatrix LocalToWorld = Where;
        RI->SetTransform(TT_LocalToWorld, LocalToWorld);
        RI->SetMaterial(Material, nullptr, nullptr);
        for (INT s = 0; s < Mesh->Sections.Num(); s++)
            RI->RenderStaticMesh(Mesh, Instance, s, 0);
    }
    // Sends the frame's chain through DMA, VIF1, VU1 and the GS; the next
    // frame starts a chain of its own.
    void End()
    {
        FlushDMA(1, 0);
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
    // The crate before the fence, seen from above.
    void SampleScene(UMaterial* Material)
    {
        FSampleScene& S = Samples();
        Begin(FVector(10, -110, 100), FVector(0, 50, 20));
        Draw(S.Crate, S.CrateLight, Placement(FVector(-50, 0, 0), 0.5f), Material);
        Draw(S.Fence, S.FenceLight, Placement(FVector(-100, 110, 0), 0.2f), Material);
        End();
    }
    // The triangles traced since GsHostTrace(true) (the frame's clear is a
    // sprite); the trace stops.
    static std::vector<FGsTraceEntry> Triangles()
    {
        std::vector<FGsTraceEntry> Out;
        for (const FGsTraceEntry& T : GsHostTraced())
            if (T.Type == GS_PRIM_TRIANGLE)
                Out.push_back(T);
        GsHostTrace(false);
        return Out;
    }
    void ExpectScene(const char* Name)
    {
        ExpectGoldenPicture("tests/ps2render/golden", Name, RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 256, 256);
    }
};

TEST_F(StaticMeshProgramTest, UnlitPatchesShowTheirChainColoursOrGrey)
{
    UStaticMesh* Mesh = MakeStripMesh(4, {0, 1, 2, 3});
    for (INT v = 0; v < 4; v++)
        Mesh->VertexStream.Vertices(v).Position = FVector(v & 1 ? 20.0f : -20.0f, 0, v & 2 ? 20.0f : -20.0f);
    PreCachePS2StaticMesh(Mesh);
    UStaticMeshInstance* Instance = FSampleScene::Instance(4, 50);
    NoDynamicLighting = 1;
    for (UStaticMeshInstance* I : {Instance, (UStaticMeshInstance*)nullptr})
    {
        SCOPED_TRACE(I ? "chain" : "no chain");
        GsHostTrace(true);
        Begin(FVector(0, -200, 0), FVector(0, 0, 0));
        Draw(Mesh, I, FMatrix::Identity, nullptr);
        End();
        const std::vector<FGsTraceEntry> Traced = Triangles();
        ASSERT_EQ(Traced.size(), 2u);
        for (const FGsTraceEntry& T : Traced)
            for (const FGsVertex& V : T.V)
            {
                // The vertex's index from its position: x by bit 0, z by bit 1.
                const INT Middle = 16 * (2048 - 128) + 8; // the viewport's centre
                const INT X = V.X > Middle ? 1 : 0, Up = V.Y < Middle ? 2 : 0;
                const FColor Want = I ? I->ColorStream.Colors(X | Up) : FColor(128, 128, 128);
                EXPECT_EQ(V.R, Want.R);
                EXPECT_EQ(V.G, Want.G);
                EXPECT_EQ(V.B, Want.B);
                EXPECT_EQ(V.A, 128);
            }
    }
}

TEST_F(StaticMeshProgramTest, ASectionWithoutATextureDrawsUntexturedWhateverTheLastDrawLeft)
{
    // The same quad with a texture, then with no material (and no default
    // one: no texture at all), then textured again. The registers of the
    // untextured draw set no texture, so its primitives must not read one:
    // the GS still holds the first draw's.
    UStaticMesh* Mesh = MakeStripMesh(4, {0, 1, 2, 3});
    for (INT v = 0; v < 4; v++)
        Mesh->VertexStream.Vertices(v).Position = FVector(v & 1 ? 20.0f : -20.0f, 0, v & 2 ? 20.0f : -20.0f);
    PreCachePS2StaticMesh(Mesh);
    NoDynamicLighting = 1;
    GsHostTrace(true);
    Begin(FVector(0, -200, 0), FVector(0, 0, 0));
    const struct
    {
        UMaterial* Material;
        bool bTextured;
    } Draws[] = {{Samples().Wood, true}, {nullptr, false}, {Samples().Wood, true}};
    for (const auto& D : Draws)
        Draw(Mesh, nullptr, FMatrix::Identity, D.Material);
    End();
    const std::vector<FGsTraceEntry> Traced = Triangles();
    ASSERT_EQ(Traced.size(), 6u);
    // TME, bit 4 of the primitive's attributes.
    for (size_t i = 0; i < Traced.size(); i++)
        EXPECT_EQ((Traced[i].Attr & 0x10) != 0, Draws[i / 2].bTextured) << "triangle " << i;
}

TEST_F(StaticMeshProgramTest, ClippingKeepsEveryVertexInsideTheGuardBand)
{
    // A wide ribbon from behind the camera to far beside it.
    std::vector<_WORD> Strip;
    for (INT i = 0; i < 12; i++)
        Strip.push_back((_WORD)i);
    UStaticMesh* Mesh = MakeStripMesh(12, Strip);
    for (INT i = 0; i < 12; i++)
        Mesh->VertexStream.Vertices(i).Position = FVector(-3000.0f + 600.0f * (i / 2), -400.0f + 150.0f * (i / 2),
                                                          (i & 1) ? 40.0f : -40.0f);
    PreCachePS2StaticMesh(Mesh);
    GsHostTrace(true);
    Begin(FVector(0, 0, 0), FVector(0, 1, 0));
    Draw(Mesh, nullptr, FMatrix::Identity, nullptr);
    End();
    const std::vector<FGsTraceEntry> Traced = Triangles();
    ASSERT_FALSE(Traced.empty()) << "the part in view is drawn";
    // The band: |x / z| <= tx k, with k = 8 / 1.2.
    const FLOAT Centre = GetEnvFloat(VU1StaticMeshEnv, ENV_CENTRE), Scale = GetEnvFloat(VU1StaticMeshEnv, ENV_SCALE);
    const FLOAT Reach = Scale * std::tan(90.0f * 1.06f * PI / 360.0f) * 8.0f / 1.2f + 16.0f;
    for (const FGsTraceEntry& T : Traced)
        for (const FGsVertex& V : T.V)
        {
            EXPECT_LE(std::fabs(V.X - Centre), Reach);
            EXPECT_LE(std::fabs(V.Y - Centre), Reach);
        }
}

TEST_F(StaticMeshProgramTest, AnEntryThatIsNotTheProgramsIsFatal)
{
    Begin(FVector(0, 0, 0), FVector(0, 1, 0));
    FThrowingError Throwing;
    FOutputDeviceError* Kept = GError;
    GError = &Throwing;
    const std::string Message = FatalMessage([] { Vu1Call(5, 550); });
    GError = Kept;
    EXPECT_NE(Message.find("static-mesh program: no entry at instruction 5"), std::string::npos) << Message;
}

TEST_F(StaticMeshProgramTest, TheSampleMeshesLit)
{
    FDynamicLight Sun(nullptr), Lamp(nullptr);
    FBareLightActor SunActor(20);
    Sun.Actor = SunActor.Actor;
    Sun.Direction = FVector(0.5f, 0.7f, -0.5f);
    Sun.Color = FPlane(0.6f, 0.6f, 0.5f, 0);
    Lamp.Position = FVector(-40, 100, 60);
    Lamp.Radius = 160.0f;
    Lamp.Color = FPlane(0.8f, 0.4f, 0.2f, 0);
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
    RI->SetAmbientLight(FColor(40, 40, 50, 255));
    RI->SetLight(0, &Sun);
    RI->SetLight(1, &Lamp);
    SampleScene(Samples().Wood);
    ExpectScene("static_mesh_lit");
    // A second run leaves the same picture.
    const std::vector<BYTE> First = FramePicture(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 256, 256);
    SampleScene(Samples().Wood);
    EXPECT_EQ(FramePicture(RI->DrawnBase(), RI->Width / 64, RI->FramePsm, 256, 256), First);
}

TEST_F(StaticMeshProgramTest, TheSampleMeshesUnlit)
{
    NoDynamicLighting = 1;
    SampleScene(Samples().Wood);
    ExpectScene("static_mesh_unlit");
}

TEST_F(StaticMeshProgramTest, TheSampleMeshesEnvironmentMapped)
{
    UShader* Shader = ConstructObject<UShader>(UShader::StaticClass());
    Shader->Diffuse = Samples().Wood;
    Shader->Specular = Samples().Shine;
    NoDynamicLighting = 1;
    SampleScene(Shader);
    ExpectScene("static_mesh_envmap");
}

TEST_F(StaticMeshProgramTest, TheSampleMeshesInHeatVision)
{
    RI->bHeatVision = 1;
    RI->bHeatTableActive = 1;
    RI->HeatIntensity = 180;
    SampleScene(RI->HeatReferenceTexture);
    ExpectScene("static_mesh_heat");
}
} // namespace
