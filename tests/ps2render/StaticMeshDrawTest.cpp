// Drawing static-mesh sections: the environment block each draw fills, the
// program it makes resident, and what it adds to the frame's chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "console/Addr32.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/effects/XnPS2ShadowBuffer.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/vu1/XnVU1Programs.h"
#include "render/lighting/FDynamicLight.h"
#include "render/PSX2RenderHeat.h"
#include "render/projectors/AProjector.h"
#include "tests/fixtures/BareLightActor.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/StaticMeshFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
// What the frame's chain holds after a point: environment blocks (the copy
// in the chain) and calls (their address).
struct FChainItem
{
    bool Env;
    // Points into the frame's buffer, not at the shared template, so it still shows what a draw
    // sent after later draws have changed the template.
    const BYTE* Block;
    DWORD Addr;
};

class StaticMeshDrawTest : public FDeviceFrameTest
{
protected:
    UStaticMesh* Mesh = nullptr;
    UStaticMeshInstance* Instance = nullptr;
    // Position in the frame's chain, in quadwords, from which Added starts reading.
    INT From = 0;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        RI->Lock(F.Viewport);
        // These globals outlive a test, so each one starts from known values. Identity matrices
        // make mesh, world and camera space the same unless a test sets its own.
        SavedLocalToWorld = SavedWorldToCamera = SavedCameraToScreen = FMatrix::Identity;
        SavedMaterial = nullptr;
        SavedTextureInfo[0] = nullptr;
        SavedEnvMap = nullptr;
        SavedEnvMapMask = 0;
        SavedSelfIllumination = nullptr;
        SavedPolyFlags = 0;
        HideStaticMesh = NoDynamicLighting = 0;
        // Two patches: 40 distinct vertices.
        std::vector<_WORD> Strip;
        for (INT i = 0; i < 40; i++)
            Strip.push_back((_WORD)i);
        Mesh = MakeStripMesh(40, Strip);
        PreCachePS2StaticMesh(Mesh);
        Instance = (UStaticMeshInstance*)UObject::StaticConstructObject(UStaticMeshInstance::StaticClass(),
                                                                        (UObject*)UObject::GetTransientPackage());
        // Flushed before the position is taken, so that what locking and precaching put in the
        // chain is not counted as a draw's.
        FlushDMA(1, 0);
        From = CurrentDeferredRenderer().Used();
    }
    void TearDown() override
    {
        // Undoes the state that tests switch on, before the base fixture takes down the device.
        RI->bHeatVision = RI->bNightVision = 0;
        RI->bHeatTableActive = RI->bGlowTargetActive = 0;
        RI->CurrentMeshModifier = nullptr;
        SavedEnvMap = nullptr;
        SavedEnvMapMask = 0;
        SavedLightModulate = 1.0f;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }

    // The chain's items added since SetUp (or the last Mark).
    std::vector<FChainItem> Added() const
    {
        std::vector<FChainItem> Out;
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        // Walks the chain tag by tag. Blocks that are neither an environment block nor a call are
        // stepped over and not reported.
        const BYTE* P = R.FirstBlock() + 16 * From;
        const BYTE* End = R.FirstBlock() + 16 * R.Used();
        while (P < End)
        {
            QWORD Lo, Hi;
            std::memcpy(&Lo, P, 8);
            std::memcpy(&Hi, P + 8, 8);
            // In the tag's low half, bits 0 to 15 are the quadword count, bits 28 to 30 the id and
            // the upper 32 bits the address. The high half carries two VIF codes.
            const DWORD Id = (Lo >> 28) & 7, Qwc = Lo & 0xFFFF;
            // Size alone could match some other block, so the two VIF codes are compared too. Such
            // a block moves the walk on by 51 quadwords, its tag included.
            if (Id == DMATAG_CNT && Qwc == 50 && (DWORD)Hi == VIFCODE_FLUSHA && (DWORD)(Hi >> 32) == 0x6C310000u)
                Out.push_back({true, P, 0});
            else if (Id == DMATAG_CALL)
                Out.push_back({false, nullptr, (DWORD)(Lo >> 32)});
            // A ref tag's data lies elsewhere.
            P += 16 * (1 + (Id == DMATAG_REF ? 0 : Qwc));
        }
        return Out;
    }
    // Makes the next Added leave out everything up to now. Items fetched earlier keep their
    // pointers.
    void Mark() { From = CurrentDeferredRenderer().Used(); }
    static INT Uploads(const std::vector<FChainItem>& Items, INT Program)
    {
        INT N = 0;
        // A program is uploaded by a call to its packet, so it is told from a patch call only by
        // the address. The bool adds 1 for each match.
        for (const FChainItem& I : Items)
            N += !I.Env && I.Addr == PtrToAddr32(VU1ProgramPacket(Program).Packet);
        return N;
    }
    static FLOAT EnvF(INT Offset) { return GetEnvFloat(VU1StaticMeshEnv, Offset); }
    static INT EnvI(INT Offset) { return GetEnvInt(VU1StaticMeshEnv, Offset); }
    void Update(INT Lighting = 1)
    {
        // The flag is cleared by the update, so the projection values are due again only after the
        // next viewport change. The 1.2 is the factor by which the guard band is divided.
        RI->UpdateVU1StaticMeshEnv(VU1StaticMeshEnv, Lighting, RI->ViewportChanged[VIEWPORT_CHANGED_STATIC_MESH],
                                   1.2f);
    }
};

TEST_F(StaticMeshDrawTest, TheBlocksAreFramedWithTheirTemplates)
{
    const BYTE* Env = VU1StaticMeshEnv;
    // The count of 50 is the 49 quadwords that the UNPACK writes and one of VIF codes behind them.
    // That last one is quadword 50, as the tag itself is quadword 0.
    EXPECT_EQ(QwordWord(Env, 0, 0), 0x10000032u) << "cnt, QWC 50";
    EXPECT_EQ(QwordWord(Env, 0, 2), 0x13000000u);
    EXPECT_EQ(QwordWord(Env, 0, 3), 0x6C310000u) << "UNPACK V4-32 NUM 49 to 0";
    EXPECT_EQ(QwordWord(Env, 50, 0), 0x020000ECu) << "OFFSET 236";
    EXPECT_EQ(QwordWord(Env, 50, 1), 0x03000226u) << "BASE 550";
    EXPECT_EQ(QwordWord(Env, 50, 2), 0x15000000u) << "MSCALF 0";
    EXPECT_EQ(EnvF(0x13C), 1.0f);
    EXPECT_EQ(EnvF(0x138), SCALEZ);
    const struct
    {
        const BYTE* Block;
        INT Offset;
        DWORD Prim, NReg, Regs;
    } Templates[] = {{VU1StaticMeshEnv, 0x140, 0x7C, 3, 0x412}, {VU1StaticMeshEnv, 0x150, 0x7D, 3, 0x412},
                     {VU1StaticMeshEnv, 0x160, 0x7D, 1, 0xE},   {VU1BSPEnv, 0x140, 0x5D, 3, 0x412},
                     {VU1BSPEnv, 0x150, 0x5D, 3, 0x412},        {VU1BSPEnv, 0x290, 0x4D, 3, 0x412}};
    // Offsets count from the block's own tag, so 0x140 is quadword 20. Each template is a GIF tag.
    for (const auto& T : Templates)
    {
        QWORD Lo;
        std::memcpy(&Lo, T.Block + T.Offset, 8);
        EXPECT_EQ(Lo & 0xFFFF, 0x8000u) << std::hex << T.Offset << ": NLOOP 0, EOP";
        EXPECT_EQ((Lo >> 46) & 1, 1u) << "PRE";
        // The low three bits of PRIM give the primitive: 0x7C is a triangle strip, 0x7D, 0x5D and
        // 0x4D are fans.
        EXPECT_EQ((Lo >> 47) & 0x7FF, T.Prim) << std::hex << T.Offset;
        EXPECT_EQ(Lo >> 60, T.NReg);
        // One hex digit per register, read from the lowest, so NREG must equal the number of
        // digits: 0x412 has three and 0xE one.
        EXPECT_EQ(GetEnvInt(T.Block, T.Offset + 8), (INT)T.Regs);
        EXPECT_EQ(GetEnvInt(T.Block, T.Offset + 12), 0);
    }
}

TEST_F(StaticMeshDrawTest, TheViewportSetsCentreProjectionAndGuardBand)
{
    F.Viewport->Actor->FieldOfView = 80.0f;
    RI->SetViewport(0, 0, 512, 512);
    Update();
    EXPECT_EQ(RI->ViewportChanged[VIEWPORT_CHANGED_STATIC_MESH], 0);
    // The factor of 16 is there because GS coordinates have four fraction bits. Here 256.5 + 1792
    // = 2048.5 gives 32776.
    EXPECT_FLOAT_EQ(EnvF(ENV_CENTRE), 16.0f * (256.5000005f + 1792.0f));
    EXPECT_FLOAT_EQ(EnvF(ENV_SCALE), 16.0f * RI->ProjectionScale);
    EXPECT_FLOAT_EQ(EnvF(ENV_PROJECTION), RI->ProjectionScale);
    EXPECT_FLOAT_EQ(EnvF(ENV_GUARD_BAND), 32768.0f / 1.2f);
    // Comes to 8 / 1.2, about 6.67: how much wider than the view the guard band is.
    const FLOAT K = 32768.0f / 1.2f / 4096.0f;
    EXPECT_FLOAT_EQ(EnvF(ENV_GUARD_BAND + 8), K);
    // Dividing by 360 and not 180 takes half the angle, widened by 6 percent: 80 x 1.06 / 2 = 42.4
    // degrees, with a tangent of about 0.913.
    const FLOAT Tx = std::tan(F.Viewport->Actor->FieldOfView * 1.06f * PI / 360.0f);
    EXPECT_FLOAT_EQ(EnvF(ENV_GUARD_PLANES + 8), -1.0f) << "z >= 0";
    EXPECT_FLOAT_EQ(EnvF(ENV_GUARD_PLANES + 3 * 16), 1.0f);
    // Points inside a plane give a value of zero or less, so this one keeps x up to Tx x K times
    // z, about 6.09 z.
    EXPECT_FLOAT_EQ(EnvF(ENV_GUARD_PLANES + 3 * 16 + 8), -Tx * K);
}

TEST_F(StaticMeshDrawTest, LightsGoToRecordsDirectionalFirst)
{
    // A mesh turned a quarter about Z and moved: world X is its -Y.
    SavedLocalToWorld = FMatrix(FPlane(0, 1, 0, 0), FPlane(-1, 0, 0, 0), FPlane(0, 0, 1, 0), FPlane(10, 20, 30, 1));
    FBareLightActor SunActor(20);
    FDynamicLight Point(nullptr), Sun(nullptr);
    // Less the mesh's translation this is (0, 5, 0), which is five times the mesh's X axis, so the
    // record must read (5, 0, 0).
    Point.Position = FVector(10, 25, 30);
    Point.Radius = 50.0f;
    Point.Color = FPlane(0.5f, 0.25f, 1.0f, 0);
    Sun.Actor = SunActor.Actor;
    // Given with length 2 so that the check below for a unit vector shows the normalising as well
    // as the change of sign.
    Sun.Direction = FVector(-2, 0, 0);
    Sun.Color = FPlane(1, 1, 1, 0);
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
    RI->SetAmbientLight(FColor(100, 60, 20, 255));
    // The point light is put in the first slot and the sun in the second, so the records can only
    // come out directional first if they are sorted by kind.
    RI->SetLight(0, &Point);
    RI->SetLight(1, &Sun);
    Update();
    EXPECT_EQ(EnvI(ENV_DIRECTIONAL_COUNT), 1);
    EXPECT_EQ(EnvI(ENV_POINT_COUNT), 1);
    // Half of the byte value: 100, 60 and 20 become 50, 30 and 10. Light colours are scaled by 128
    // instead, so the point light's 0.5 becomes 64.
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT), 50.0f);
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT + 4), 30.0f);
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT + 8), 10.0f);
    // Record 0: towards the sun (world +X), mesh-local -Y, unit.
    EXPECT_NEAR(EnvF(ENV_LIGHTS + 16), 0.0f, 1e-6f);
    EXPECT_NEAR(EnvF(ENV_LIGHTS + 20), -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(EnvF(ENV_LIGHTS + 32), 128.0f);
    // Record 1: the point light, mesh-local, (radius, 0, 2 / radius, 0).
    const INT Rec = ENV_LIGHTS + ENV_LIGHT_BYTES;
    EXPECT_NEAR(EnvF(Rec), 5.0f, 1e-5f);
    EXPECT_NEAR(EnvF(Rec + 4), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(EnvF(Rec + 16), 50.0f);
    // 2 / 50, from the radius.
    EXPECT_FLOAT_EQ(EnvF(Rec + 24), 0.04f);
    EXPECT_FLOAT_EQ(EnvF(Rec + 32), 64.0f);
    EXPECT_FLOAT_EQ(EnvF(Rec + 40), 128.0f);

    // Lighting off on the interface: a flat 64 and no lights; not lit at
    // all: no ambient and no lights either.
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere());
    Update();
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT + 4), 64.0f);
    EXPECT_EQ(EnvI(ENV_DIRECTIONAL_COUNT) + EnvI(ENV_POINT_COUNT), 0);
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
    Update(0);
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT + 4), 0.0f);
    EXPECT_EQ(EnvI(ENV_DIRECTIONAL_COUNT) + EnvI(ENV_POINT_COUNT), 0);
    // The device was handed the addresses of locals, so they are taken out of its slots before the
    // locals go out of scope.
    RI->SetLight(0, nullptr);
    RI->SetLight(1, nullptr);
}

TEST_F(StaticMeshDrawTest, TheMeshModifierAndThePans)
{
    UEModifier* Modifier = ConstructObject<UEModifier>(UEModifier::StaticClass());
    Modifier->Mode = 2;
    // All values differ, so a parameter written to the wrong place shows up. The third is 4, whose
    // reciprocal is exact in a float.
    const FLOAT P[7] = {1, 2, 4, 5, 6, 7, 8};
    std::memcpy(Modifier->Parameters, P, sizeof(P));
    RI->SetCurrentMeshModifier(Modifier);
    SavedUPan = 0.25f;
    Update();
    EXPECT_EQ(EnvI(0x30C), 2);
    EXPECT_FLOAT_EQ(EnvF(0x2F4), 0.25f) << "1 / P2";
    EXPECT_FLOAT_EQ(EnvF(0x2F8), 1.0f);
    EXPECT_FLOAT_EQ(EnvF(0x308), 8.0f);
    EXPECT_FLOAT_EQ(EnvF(ENV_PAN), 0.25f);
    // The same object stays current and only its mode changes, so this shows that each update
    // reads the modifier afresh. Mode 0 has to clear all 32 bytes, or the old parameters would
    // stay in the block.
    Modifier->Mode = 0;
    Update();
    for (INT Off = 0x2F0; Off < 0x310; Off += 4)
        EXPECT_EQ(EnvI(Off), 0) << std::hex << Off;
    // Neither SetUp nor TearDown resets this global, so the test does it for the ones that follow.
    SavedUPan = 0.0f;
}

TEST_F(StaticMeshDrawTest, ProgramsFollowHeatVisionAndTheGlowTarget)
{
    EXPECT_EQ(RI->CurrentProgram, VU1_PROGRAM_STATIC_MESH) << "resident after SetRes";
    const struct
    {
        const char* Name;
        bool Heat, Table, Glow;
        INT Program;
    } Cases[] = {
        {"normal", false, false, false, VU1_PROGRAM_STATIC_MESH},
        {"heat vision with its table", true, true, false, VU1_PROGRAM_THERMAL},
        {"heat vision without the table", true, false, false, VU1_PROGRAM_STATIC_MESH},
        {"glow target", false, false, true, VU1_PROGRAM_GLOW},
    };
    // The order of the cases matters, because each starts with the program the last one left
    // resident. The first needs no upload and each of the other three needs one.
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        RI->bHeatVision = C.Heat;
        RI->bHeatTableActive = C.Table;
        RI->bGlowTargetActive = C.Glow;
        Mark();
        const INT Before = RI->CurrentProgram;
        RI->RenderStaticMesh(Mesh, nullptr, 0, 0);
        // Drawn twice so that the count shows a resident program is not uploaded again.
        RI->RenderStaticMesh(Mesh, nullptr, 0, 0);
        EXPECT_EQ(RI->CurrentProgram, C.Program);
        EXPECT_EQ(Uploads(Added(), C.Program), Before == C.Program ? 0 : 1);
    }
    // Heat vision with the table: its parameters, and the draw's heat.
    RI->bHeatVision = RI->bHeatTableActive = 1;
    // The glow flag is still set from the last case, and the heat values are expected all the
    // same.
    RI->HeatIntensity = 255;
    RI->RenderStaticMesh(Mesh, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(EnvF(0x70), 1000.0f);
    EXPECT_FLOAT_EQ(EnvF(0xA8), 210.0f);
    EXPECT_FLOAT_EQ(EnvF(0x78), 0.7f);
    EXPECT_FLOAT_EQ(EnvF(0x7C), 0.0f);
    EXPECT_FLOAT_EQ(EnvF(ENV_AMBIENT), 128.0f);
    // SetUp's matrices are all identity, so the direction is the same in mesh space as in camera
    // space.
    EXPECT_FLOAT_EQ(EnvF(0x68), -1.0f) << "towards the camera, mesh-local";
}

TEST_F(StaticMeshDrawTest, TheDrawAddsTheBlockThenThePatchesOrTheChainEntry)
{
    const auto Patches = SectionPatches(Mesh->Sections(0));
    ASSERT_EQ(Patches.size(), 2u);
    // Without an instance: constant colour 128, one call per patch.
    RI->RenderStaticMesh(Mesh, nullptr, 0, 0);
    std::vector<FChainItem> Items = Added();
    ASSERT_EQ(Items.size(), 3u);
    EXPECT_TRUE(Items[0].Env);
    // The two colour factors trade places with the instance: 0 and 128 without one, 1 and 0 with
    // one.
    EXPECT_EQ(GetEnvFloat(Items[0].Block, ENV_INSTANCE_COLOUR), 0.0f);
    EXPECT_EQ(GetEnvFloat(Items[0].Block, ENV_CONSTANT_COLOUR), 128.0f);
    EXPECT_EQ(GetEnvInt(Items[0].Block, ENV_CLIP_SWITCH), 0);
    EXPECT_EQ(Items[1].Addr, PtrToAddr32(Patches[0]));
    EXPECT_EQ(Items[2].Addr, PtrToAddr32(Patches[1]));

    // With an instance: its chain is built, one call of its entry.
    Mark();
    RI->RenderStaticMesh(Mesh, Instance, 0, 0);
    ASSERT_NE(Instance->PS2LightingData, nullptr);
    Items = Added();
    ASSERT_EQ(Items.size(), 2u);
    EXPECT_EQ(GetEnvFloat(Items[0].Block, ENV_INSTANCE_COLOUR), 1.0f);
    EXPECT_EQ(GetEnvFloat(Items[0].Block, ENV_CONSTANT_COLOUR), 0.0f);
    // The first word of the lighting data is the address for section 0. One call to it stands in
    // for the call per patch made without an instance.
    DWORD Entry;
    std::memcpy(&Entry, Instance->PS2LightingData, 4);
    EXPECT_EQ(Items[1].Addr, Entry);

    // A section without PS2 data, or hidden meshes, add nothing; the chain
    // is built all the same.
    FStaticMeshSection* List = new (Mesh->Sections) FStaticMeshSection;
    // Added after SetUp's precache, so it has no PS2 data. The count of 1 keeps it from looking
    // like a section with nothing to draw.
    List->NumPrimitives = 1;
    Mark();
    RI->RenderStaticMesh(Mesh, nullptr, 1, 0);
    HideStaticMesh = 1;
    // A new instance, because the other one already has its chain and could not show that a hidden
    // draw builds it.
    UStaticMeshInstance* Fresh = (UStaticMeshInstance*)UObject::StaticConstructObject(
        UStaticMeshInstance::StaticClass(), (UObject*)UObject::GetTransientPackage());
    RI->RenderStaticMesh(Mesh, Fresh, 0, 0);
    HideStaticMesh = 0;
    EXPECT_TRUE(Added().empty());
    EXPECT_NE(Fresh->PS2LightingData, nullptr);
}

TEST_F(StaticMeshDrawTest, TheProjectorPassAndNightVision)
{
    AProjector* Projector = ConstructObject<AProjector>(AProjector::StaticClass());
    // Each plane is marked by its index, so the checks below can tell which planes were taken and
    // in what order. Planes 0 and 5 are not used.
    for (INT i = 0; i < 6; i++)
        Projector->VolumePlanes[i] = FPlane((FLOAT)i, 0, 0, 10.0f * i);
    SavedProjector = Projector;
    SavedWorldToCamera = FMatrix(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 5, 1));
    // The last argument is the pass, and 1 draws the projector's. The projector is cleared right
    // after, since the fixture does not reset it.
    RI->RenderStaticMesh(Mesh, Instance, 0, 1);
    SavedProjector = nullptr;
    const std::vector<FChainItem> Items = Added();
    ASSERT_EQ(Items.size(), 2u);
    const BYTE* Env = Items[0].Block;
    EXPECT_EQ(GetEnvInt(Env, ENV_LAST_PLANE), 8);
    EXPECT_FLOAT_EQ(GetEnvFloat(Env, ENV_DEPTH_BIAS), 100.0f);
    EXPECT_FLOAT_EQ(GetEnvFloat(Env, ENV_AMBIENT), 128.0f);
    EXPECT_EQ(GetEnvInt(Env, ENV_PASS), 1);
    // Planes 2, 4, 3, 1, negated in x, y, z, in camera space (moved 5 along
    // z: d -= 5 c, c being 0 here).
    const INT Order[4] = {2, 4, 3, 1};
    for (INT k = 0; k < 4; k++)
    {
        EXPECT_FLOAT_EQ(GetEnvFloat(Env, ENV_PROJECTOR_PLANES + 16 * k), -(FLOAT)Order[k]) << k;
        // The distance keeps its sign while the normal is negated: plane 2 goes in as (2, 0, 0,
        // 20) and comes out as (-2, 0, 0, 20).
        EXPECT_FLOAT_EQ(GetEnvFloat(Env, ENV_PROJECTOR_PLANES + 16 * k + 12), 10.0f * Order[k]) << k;
    }

    Mark();
    RI->bNightVision = 1;
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
    RI->SetAmbientLight(FColor(100, 100, 100, 255));
    RI->RenderStaticMesh(Mesh, Instance, 0, 0);
    // Half of 100, plus the 32 that night vision adds, makes 82.
    EXPECT_FLOAT_EQ(GetEnvFloat(Added()[0].Block, ENV_AMBIENT), 50.0f + 32.0f);
}

TEST_F(StaticMeshDrawTest, AnEnvironmentMapDrawsTwiceAndTheMaskedPassesRestoreTheBlock)
{
    UTexture* Base = ConstructObject<UTexture>(UTexture::StaticClass());
    Base->Format = TEXF_P8;
    Base->Init(16, 16);
    UTexture* Shiny = ConstructObject<UTexture>(UTexture::StaticClass());
    Shiny->Format = TEXF_P8;
    Shiny->Init(32, 32);
    UShader* Shader = ConstructObject<UShader>(UShader::StaticClass());
    Shader->Diffuse = Base;
    Shader->Specular = Shiny;
    for (const bool Masked : {false, true})
    {
        SCOPED_TRACE(Masked ? "masked" : "unmasked");
        // The mask decides the order of the passes: without one the base is drawn first, with one
        // the environment map is.
        Shader->SpecularityMask = Masked ? Base : nullptr;
        RI->SetMaterial(Shader, nullptr, nullptr);
        ASSERT_EQ(SavedEnvMap, Shiny);
        RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
        RI->SetAmbientLight(FColor(40, 40, 40, 255));
        SavedTextureMatrix = FMatrix::Identity;
        Mark();
        RI->RenderStaticMesh(Mesh, Instance, 0, 0);
        // Back at -1 after the draw, so that a later draw is not taken for part of this one.
        EXPECT_EQ(EnvMapPass, -1);
        const std::vector<FChainItem> Items = Added();
        ASSERT_EQ(Items.size(), 4u) << "two passes of block and chain entry";
        const BYTE* First = Items[0].Block;
        const BYTE* Second = Items[2].Block;
        EXPECT_EQ(GetEnvInt(Masked ? First : Second, ENV_PASS), -1) << "the environment-map pass";
        EXPECT_EQ(GetEnvInt(Masked ? Second : First, ENV_PASS), 0);
        if (Masked)
        {
            // With a mask the environment-map pass comes first and changes the shared block, so
            // the base pass must put its values back. Ambient is again half of 40.
            EXPECT_EQ(std::memcmp(Second + ENV_AMBIENT, VU1StaticMeshEnv + ENV_AMBIENT, 24), 0);
            EXPECT_FLOAT_EQ(GetEnvFloat(Second, ENV_AMBIENT), 20.0f);
            EXPECT_FLOAT_EQ(GetEnvFloat(Second, ENV_TEXTURE_SCALE), RI->ProjectionScale)
                << "the base texture's scale again";
            EXPECT_EQ(SavedEnvMapMask, 0);
        }
    }
}

TEST_F(StaticMeshDrawTest, TheHeatCallsSetTheDevicesHeatState)
{
    PSX2Render_SetHeatTableActive(true);
    PSX2Render_SetHeatIntensity(0x1A5);
    EXPECT_TRUE(RI->bHeatTableActive);
    // Only the low byte is kept: 0x1A5 becomes 0xA5.
    EXPECT_EQ(RI->HeatIntensity, 0xA5);
    PSX2Render_SetHeatReferenceMaterial(nullptr);
    EXPECT_EQ(SavedMaterial, RI->HeatReferenceTexture) << "null binds the default reference";
    PSX2Render_SetHeatTableActive(false);
}

TEST_F(StaticMeshDrawTest, BracketsKeepTheirStateAndRefuseNesting)
{
    EXPECT_EQ(RI->StartBumpProcessing(3.0f), 1);
    // Opening the bracket does not choose a pass; it stays at -1 until SetBumpProcessingPass is
    // called, and closing the bracket brings it back there.
    EXPECT_EQ(BumpPass, -1);
    RI->SetBumpProcessingPass(2);
    FDynamicLight Point(nullptr);
    Point.Position = FVector(1, 2, 3);
    Point.Radius = 10.0f;
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere());
    RI->SetLight(0, &Point);
    RI->RenderStaticMesh(Mesh, nullptr, 0, 0);
    RI->SetLight(0, nullptr);
    EXPECT_EQ(EnvI(ENV_BUMP), 1);
    EXPECT_EQ(EnvI(ENV_BUMP + 4), 2);
    // A hundredth of the 3.0 given when the bracket was opened.
    EXPECT_FLOAT_EQ(EnvF(ENV_BUMP + 8), 0.03f);
    EXPECT_FLOAT_EQ(EnvF(ENV_BUMP + 16 + 8), 3.0f) << "the first point light's position";
    RI->EndBumpProcessing();
    EXPECT_FALSE(RI->bBumpActive);
    EXPECT_EQ(BumpPass, -1);

    // Out of order: fatal.
    FThrowingError Throwing;
    // Throwing is a local, so the previous handler must be back in GError before the test returns.
    FOutputDeviceError* Kept = GError;
    GError = &Throwing;
    EXPECT_NE(FatalMessage([&] { RI->EndBumpProcessing(); }), "");
    // No fur bracket is open at this point, so setting a pass has to fail.
    EXPECT_NE(FatalMessage([&] { RI->SetFurPass(1); }), "");
    RI->StartBumpProcessing(1.0f);
    EXPECT_NE(FatalMessage([&] { RI->StartBumpProcessing(1.0f); }), "");
    // The refused second start leaves the first bracket open, so it still has to be closed, and
    // closing it is no error.
    RI->EndBumpProcessing();
    GError = Kept;
}
} // namespace
