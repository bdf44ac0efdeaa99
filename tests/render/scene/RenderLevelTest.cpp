#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/XnMem.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/KvTimers.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/XnTerrainInfo.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "tests/fixtures/SkeletalDrawRecorder.h"
#include "render/projectors/AKvLightProjector.h"
#include "render/scene/FChildSceneNodes.h"
#include "render/scene/FDynamicActor.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FCoronaRender.h"
#include "render/scene/RenderLevel.h"
#include "tools/SampleDisc.h"

namespace
{
UTexture* Texels(UObject* Outer, INT Size, BYTE Format, BYTE Value)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), Outer);
    T->Format = Format;
    T->Init(Size, Size);
    std::memset(T->Mips(0).DataArray.GetData(), Value, (size_t)T->Mips(0).DataArray.Num());
    return T;
}

// What a test makes lives in the fixture's package, which goes with it.
class RenderLevelTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FSkeletalDrawRecorder Device;
    UStaticMesh* Mesh = nullptr;
    UStaticMesh* Glass = nullptr;

    void SetUp() override
    {
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        Mesh = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass(), F.Package);
    }
    void TearDown() override
    {
        GNightVisionActive = 0;
    }
    // A static-mesh actor of that name at Location.
    AStaticMeshActor* Crate(const char* Name, FVector Location)
    {
        AStaticMeshActor* A = (AStaticMeshActor*)F.Level->SpawnActor(AStaticMeshActor::StaticClass(), FName(Name), Location);
        A->DrawType = DT_StaticMesh;
        // Those named "Glass..." are drawn in the sorted pass.
        if (std::strncmp(Name, "Glass", 5) == 0 && !Glass)
            Glass = TranslucentMesh(F.Package);
        A->StaticMesh = std::strncmp(Name, "Glass", 5) == 0 ? Glass : Mesh;
        A->UpdateRenderData();
        return A;
    }
    // The room as zone 1, whose actor lists a drawn terrain and ocean and
    // clears to its fog colour.
    AZoneInfo* TerrainRoom()
    {
        const FBox Room(FVector(-2000, -2000, -500), FVector(2000, 2000, 1000));
        F.SetRoom(Room);
        AZoneInfo* Zone = F.AddZone(1, Room);
        Zone->bTerrainZone = 1;
        Zone->bDistanceFog = Zone->bClearToFogColor = 1;
        Zone->DistanceFogColor = FColor(10, 20, 30, 40);
        ATerrainInfo* Terrain = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass(), F.Package);
        Terrain->TerrainMap = Texels(F.Package, 16, TEXF_G16, 0x80);
        Terrain->TerrainScale = FVector(64, 64, 64);
        Terrain->PostEditChange();
        Terrain->TerrainLayers[0].LayerMaterial = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), F.Package);
        Terrain->TerrainLayers[0].AlphaTexture = Texels(F.Package, 16, TEXF_L8, 255);
        Terrain->TerrainLayers[0].ScaleU = Terrain->TerrainLayers[0].ScaleV = 1.0f;
        Terrain->InitExecution();
        Zone->Terrains.AddItem(Terrain);
        AEOceanInfo* Ocean = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass(), F.Package);
        Ocean->OceanTexture = Texels(F.Package, 16, TEXF_RGBA8, 90);
        Ocean->SizeX = Ocean->SizeY = 512.0f;
        Ocean->PostEditChange();
        Zone->Oceans.AddItem(Ocean);
        return Zone;
    }
};
} // namespace

TEST_F(RenderLevelTest, ATopLevelPassDrawsInItsFixedOrder)
{
    AZoneInfo* Zone = TerrainRoom();
    AKvLightProjector* Light = F.Spawn<AKvLightProjector>(FVector(600, 0, 300));
    Light->Rotation = FRotator(-16384, 0, 0);
    Light->LightSize = 128.0f;
    Light->ProjectionFov = 60;
    Light->ProjectionRange = 1000;
    Zone->LightProjectors.AddItem(Light);
    AActor* Opaque = Crate("Crate", FVector(500, 0, 0));
    AActor* GlassFar = Crate("GlassFar", FVector(900, 0, 0));
    AActor* GlassNear = Crate("GlassNear", FVector(300, 0, 0));
    const std::string Drawn = FPassRecorder::Placed(Opaque), DrawnFar = FPassRecorder::Placed(GlassFar),
                      DrawnNear = FPassRecorder::Placed(GlassNear);
    AActor* Chain = F.Spawn<AActor>(FVector(600, 100, 0), nullptr, ALevelTestActor::StaticClass());
    Chain->DrawType = DT_Mesh;
    Chain->Mesh = BuildSampleChainMesh(F.Package, "SceneChain");
    Chain->UpdateRenderData();
    F.CoronaInSlot(FVector(400, 0, 0));

    struct FCase
    {
        const char* What;
        UBOOL bNightVision;
    } Cases[] = {{"plain", 0}, {"night vision", 1}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        F.RI.bReadsDeviceChain = true;
        F.RI.Reset();
        F.RI.bNightVision = C.bNightVision;
        Device.Device->bDepthBlurEnabled = 1;
        Device.Device->CurrentProgram = VU1_PROGRAM_STATIC_MESH;
        FCameraSceneNode Node = F.Camera();
        ASSERT_EQ(Node.ViewZone, 1);
        Node.Render(&F.RI);
        const std::vector<std::string> Order = {
            "Clear(1, (10, 20, 30, 40)",           // the view zone's fog colour
            "Terrain",                             // its terrain
            "Ocean",                               // its ocean
            Drawn,                                 // the opaque actors
            "Skeletal",                            // the mesh actors
            "SetRenderTargetShadowTexture",        // the light projectors
            DrawnFar,                              // the translucent items, back to front
            DrawnNear,
            "DrawPrimitive(0, 1, 2, -1, -1)",      // the corona quad
            "DrawPrimitiveOrtho",                  // the lens flares, the camera's, after the level
        };
        INT Last = -1;
        for (const std::string& Step : Order)
        {
            const INT At = F.RI.Index(Step);
            EXPECT_GT(At, Last) << Step;
            Last = At;
        }
        // The depth blur runs on the device in a vision mode: its strips
        // make the sprite program resident.
        EXPECT_EQ(Device.Device->CurrentProgram == VU1_PROGRAM_SPRITE, (bool)C.bNightVision);
        EXPECT_EQ(F.RI.Count(Drawn), 1) << "filed under several leaves, queued once";
        EXPECT_EQ(F.RI.Count(DrawnFar), 1);
        EXPECT_EQ(F.RI.Count(DrawnNear), 1);
        EXPECT_GT(F.RI.Index("DrawPrimitive(0, 1, 2,"), F.RI.Index(DrawnNear));
    }
    F.RI.bNightVision = 0;
}

TEST_F(RenderLevelTest, HeatVisionClearsToBlueAndSkipsTheLightProjectors)
{
    // A warm crate: heat vision draws only actors with heat.
    AActor* Warm = Crate("Crate", FVector(500, 0, 0));
    Warm->HeatValue = 200;
    F.RI.bHeatVision = 1;
    Device.Device->bDepthBlurEnabled = 1;
    FCameraSceneNode Node = F.Camera();
    ASSERT_EQ(Node.ViewZone, 0);
    RenderLevel(&Node, &F.RI);
    F.RI.bHeatVision = 0;
    EXPECT_EQ(F.RI.Count("Clear("), 1);
    EXPECT_GE(F.RI.Index("Clear(1, (0, 0, 255, 0), 0, 0, 0, 0)"), 0);
    EXPECT_EQ(F.RI.Index("SetRenderTargetShadowTexture"), -1);
    EXPECT_GE(F.RI.Index(FPassRecorder::Placed(Warm)), 0) << "a loose actor of the whole level";
    EXPECT_EQ(Device.Device->CurrentProgram, VU1_PROGRAM_SPRITE) << "the depth blur's strips";

    // Without heat vision the whole level clears to black once, and the
    // light projectors run in render mode 5 only.
    F.RI.Reset();
    F.Viewer->RenderMode = 7;
    RenderLevel(&Node, &F.RI);
    EXPECT_EQ(F.RI.Count("Clear("), 1);
    EXPECT_GE(F.RI.Index("Clear(1, (0, 0, 0, 0), 0, 0, 0, 0)"), 0);
    EXPECT_EQ(F.RI.Index("SetRenderTargetShadowTexture"), -1);
}

TEST_F(RenderLevelTest, AChildViewOfALevelWithSkyActorsDrawsThemAlone)
{
    TerrainRoom();
    AStaticMeshActor* Level = Crate("Crate", FVector(500, 0, 0));
    AStaticMeshActor* First = Crate("SkyFirst", FVector(0, 0, 900));
    AStaticMeshActor* Dead = Crate("SkyDead", FVector(0, 0, 900));
    AStaticMeshActor* Next = Crate("SkyNext", FVector(0, 0, 900));
    AStaticMeshActor* Corona = Crate("SkyCorona", FVector(0, 0, 900));
    Corona->bCorona = 1;
    Corona->Skins.AddItem(Texels(F.Package, 8, TEXF_RGBA8, 255));
    Corona->Region.ZoneNumber = 1;
    // A dead entry: its name index lies past the name table's end (its own
    // name comes back after the pass: the object hash files it under it).
    const FName DeadName = Dead->GetFName();
    const INT Past = FName::Names.Num() + 10;
    std::memcpy((void*)&Dead->Name, &Past, sizeof(Past));
    for (AActor* A : {(AActor*)First, (AActor*)Dead, (AActor*)Next, (AActor*)Corona, (AActor*)nullptr})
        F.Level->SkyZoneActors.AddItem(A);

    FCameraSceneNode Parent = F.Camera();
    FSkySceneNode Child(&Parent, 1);
    GCoronaRender.Reset();
    GCoronaRender.NumVisibleLights = 0;
    GCoronaRender.NextFreeSlot = 0;
    const BYTE* Top = GSceneMem.Cursor;
    const INT ChildPasses = stKvProfStats[KVPROF_SkyboxDraw].StopCount;
    RenderLevel(&Child, &F.RI);
    std::memcpy((void*)&Dead->Name, &DeadName, sizeof(FName));
    EXPECT_EQ(stKvProfStats[KVPROF_SkyboxDraw].StopCount, ChildPasses + 1) << "timed as a child pass";

    // The two live sky actors (both placed alike); the dead entry and the
    // corona are not drawn, nor the level's crate.
    EXPECT_EQ(F.RI.Count(FPassRecorder::Placed(First)), 2);
    EXPECT_EQ(F.RI.Count("SetTransform(0,"), 2);
    EXPECT_EQ(F.Level->SkyZoneActors.Num(), 3) << "the dead and the null entry went";
    EXPECT_TRUE(First->bUnlit && First->bNoAmbient);
    EXPECT_EQ(F.RI.Index("Clear("), -1);
    EXPECT_EQ(F.RI.Index("Terrain"), -1);
    // The corona light was seen: it owns a slot of the child view, and was
    // taken off the visible table again.
    EXPECT_EQ(GCoronaRender.Coronas[0].Actor, Corona);
    EXPECT_EQ(GCoronaRender.Coronas[0].bChildNode, 1);
    EXPECT_EQ(GCoronaRender.NumVisibleLights, 1);
    EXPECT_EQ(GCoronaRender.VisibleLights[0], nullptr);
    EXPECT_NE(GSceneMem.Cursor, Top) << "the path's memory goes with the parent's mark";

    // A mirror view of the same level walks it: the level's crate is drawn.
    EXPECT_EQ(F.RI.Index(FPassRecorder::Placed(Level)), -1);
    F.RI.Reset();
    FMirrorSceneNode Mirror(&Parent, FPlane(1, 0, 0, 1000), 0, 0);
    RenderLevel(&Mirror, &F.RI);
    EXPECT_EQ(F.RI.Count(FPassRecorder::Placed(Level)), 1);
}

TEST_F(RenderLevelTest, TheMainPathReleasesItsSceneMemoryAndKeepsStaticRecords)
{
    TerrainRoom();
    AStaticMeshActor* Static = Crate("Crate", FVector(500, 0, 0));
    Static->bStatic = 1;
    FCameraSceneNode Node = F.Camera();
    RenderLevel(&Node, &F.RI); // the chunks are there from now on
    const BYTE* Top = GSceneMem.Cursor;
    const auto* Chunks = GSceneMem.Chunks;
    FDynamicActor* Kept = Static->RenderData;
    ASSERT_NE(Kept, nullptr);
    F.RI.Reset();
    RenderLevel(&Node, &F.RI);
    EXPECT_EQ(GSceneMem.Cursor, Top);
    EXPECT_EQ(GSceneMem.Chunks, Chunks);
    EXPECT_EQ(Static->RenderData, Kept) << "reused";
    EXPECT_EQ(F.RI.Count(FPassRecorder::Placed(Static)), 1) << "queued again in the next frame";
}

TEST_F(RenderLevelTest, AMirrorsViewRedrawsOnlyTheLightProjectorsItsBoundsSee)
{
    AZoneInfo* Zone = TerrainRoom();
    AKvLightProjector* Light = F.Spawn<AKvLightProjector>(FVector(600, 0, 300));
    Light->Rotation = FRotator(-16384, 0, 0);
    Light->LightSize = 128.0f;
    Light->ProjectionFov = 60;
    Light->ProjectionRange = 1000;
    Zone->LightProjectors.AddItem(Light);
    FCameraSceneNode Parent = F.Camera();
    ASSERT_EQ(Parent.ViewZone, 1);
    // A mirror 2000 ahead: the light's spot below it is seen near the
    // screen's middle, reflected.
    struct FCase
    {
        const char* What;
        FScreenRect Bounds;
        INT Passes;
    } Cases[] = {{"whole screen", FScreenRect(), 1},
                 {"around the middle", FScreenRect{-0.2f, -0.4f, 0.2f, 0.1f}, 1},
                 {"a top corner", FScreenRect{0.8f, 0.8f, 1.0f, 1.0f}, 0}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FMirrorSceneNode Mirror(&Parent, FPlane(-1, 0, 0, -2000), 1, 0);
        Mirror.ClipRect = C.Bounds;
        F.RI.Reset();
        RenderLevel(&Mirror, &F.RI);
        EXPECT_EQ(F.RI.Count("SetRenderTargetShadowTexture"), C.Passes);
    }
}
