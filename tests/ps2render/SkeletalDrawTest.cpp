// Drawing skeletal sections: the environment block each draw fills, the
// staged bones and the chain entry it adds; skinned vertices through DMA,
// VIF1, the static-mesh program and the GS; the sample chain's golden
// scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "console/Addr32.h"
#include "console/host/GsHost.h"
#include "core/XnPackage.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "ps2render/geometry/XnPS2StaticMeshRender.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "tests/fixtures/GoldenPicture.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"
#include "tests/ps2render/DeviceFrameFixture.h"
#include "tests/ps2render/StaticMeshFixture.h"
#include "tools/SampleDisc.h"

namespace
{
// A camera at Eye looking at Target, Z up: camera x right, y down, z ahead.
FMatrix SkinLookAt(const FVector& Eye, const FVector& Target)
{
    const FVector Ahead = (Target - Eye).SafeNormal();
    // The view must not be vertical: Ahead parallel to Z makes this cross product zero.
    const FVector Right = (Ahead ^ FVector(0, 0, 1)).SafeNormal();
    const FVector Up = Right ^ Ahead;
    // A point's third component is its distance ahead of Eye. From (0, -100, 10) towards (0, 0,
    // 5), the target lands at (0, 0, 100.1).
    return FMatrix(FPlane(Right.X, Up.X, Ahead.X, 0), FPlane(Right.Y, Up.Y, Ahead.Y, 0),
                   FPlane(Right.Z, Up.Z, Ahead.Z, 0), FPlane(-(Eye | Right), -(Eye | Up), -(Eye | Ahead), 1));
}

// Scaled by Scale, then moved to To.
FMatrix Moved(const FVector& To, FLOAT Scale = 1.0f)
{
    FMatrix M = FMatrix::Identity;
    for (INT i = 0; i < 3; i++)
        M.M[i][i] = Scale;
    // The move is not scaled: with Scale 2.5 and To (-70, 20, 0), the point (10, 0, 0) goes to
    // (-45, 20, 0).
    M.M[3][0] = To.X, M.M[3][1] = To.Y, M.M[3][2] = To.Z;
    return M;
}

// A frame turning points by Angle about Z around Pivot, then moving the
// pivot to At.
FCoords Turned(FLOAT Angle, const FVector& Pivot, const FVector& At)
{
    const FLOAT C = std::cos(Angle), S = std::sin(Angle);
    FCoords F(FVector(0, 0, 0), FVector(C, -S, 0), FVector(S, C, 0), FVector(0, 0, 1));
    // A point p goes to Origin plus its dot products with the three axes, so subtracting the
    // turned pivot from At makes the pivot land exactly on At. For an angle of 0 with At equal to
    // Pivot the origin is zero and the frame is the identity.
    F.Origin = At - FVector(F.XAxis | Pivot, F.YAxis | Pivot, F.ZAxis | Pivot);
    return F;
}

// A checker with squares of 8 texels.
UTexture* SkinTexture(const char* Name)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), (UObject*)UObject::GetTransientPackage(),
                                            FName(Name));
    T->Format = TEXF_RGBA8;
    T->Init(32, 32);
    BYTE* Texels = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT y = 0; y < 32; y++)
        for (INT x = 0; x < 32; x++)
        {
            // Texel (8, 0) is dark, (8, 8) is light again.
            const bool Dark = ((x / 8 + y / 8) & 1) != 0;
            BYTE* P = Texels + 4 * (y * 32 + x);
            P[0] = Dark ? 150 : 240, P[1] = Dark ? 60 : 200, P[2] = Dark ? 40 : 120, P[3] = 255;
        }
    return T;
}

// Each test starts with a placed camera, a bound texture and a precached triangle mesh on two
// bones. A test draws with Instance and Bones, then either calls Added to read the chain entries
// or End to run the frame to pixels.
class SkeletalDrawTest : public FDeviceFrameTest
{
protected:
    USkeletalMesh* Mesh = nullptr;
    USkeletalMeshInstance* Instance = nullptr;
    // Both are identity frames after SetUp; a test changes one to see its effect.
    TArray<FCoords> Bones;
    // Position in the chain, in quadwords, where Added starts reading. Tests move it forward to
    // leave earlier draws out.
    INT From = 0;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        F.Viewport->Actor->FieldOfView = 90.0f;
        HideSkeletalMesh = 0;
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        // A triangle on bone 0, both bones and bone 1; two sections.
        FSkinnedMeshBuilder B(2);
        const INT A = B.Vertex(FVector(-10, 0, 0), {{0, 1.0f}}, 0, 0);
        const INT C = B.Vertex(FVector(10, 0, 0), {{0, 0.5f}, {1, 0.5f}}, 1, 0);
        const INT D = B.Vertex(FVector(0, 0, 15), {{1, 1.0f}}, 0.5f, 1);
        // The same triangle in both windings, one face for each section.
        B.Face(A, C, D);
        B.Face(A, D, C);
        B.Section(0, 1);
        B.Section(1, 1);
        Mesh = B.Finish();
        // The mesh is prepared before the instance, whose own data is then built from both.
        PreCachePS2SkeletalMesh(*Mesh);
        Instance = FSkinnedMeshBuilder::Instance(Mesh);
        PreCachePS2SkeletalMeshInstance(*Mesh, Instance);
        Bones.Empty();
        Bones.AddItem(FCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)));
        Bones.AddItem(FCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)));
        FMatrix Camera = SkinLookAt(FVector(0, -100, 10), FVector(0, 0, 5));
        RI->SetTransform(TT_WorldToCamera, Camera);
        FMatrix Place = Moved(FVector(0, 0, 0));
        RI->SetTransform(TT_LocalToWorld, Place);
        RI->SetMaterial(SkinTexture("SkinDrawTexture"), nullptr, nullptr);
        // Closes the packet that setup was filling, so that From lies behind all of it.
        FlushDMA(1, 0);
        From = CurrentDeferredRenderer().Used();
    }
    void TearDown() override
    {
        // These switches and the environment map live outside the test, or are set by one test
        // only, and would change the draws of the next.
        HideSkeletalMesh = 0;
        RI->bHeatVision = RI->bHeatTableActive = RI->bColdActor = RI->bWeaponPass = 0;
        SavedEnvMap = nullptr;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    // The environment copies and the calls the chain got since From.
    struct FAdded
    {
        // Pointers into the chain itself, not copies, so they hold only until the frame is
        // initialised again.
        std::vector<const BYTE*> Envs;
        std::vector<DWORD> Calls;
    };
    FAdded Added() const
    {
        // Entries still in the open packet would otherwise be missed by the walk.
        FlushDMA(1, 0);
        FAdded Out;
        const FDeferredRenderer& R = CurrentDeferredRenderer();
        for (const BYTE* P = R.FirstBlock() + 16 * From; P < R.FirstBlock() + 16 * R.Used();)
        {
            // A DMA tag has its quadword count in the low 16 bits and its kind in bits 28 to 30.
            const DWORD Id = QwordWord(P, 0, 0) >> 28 & 7, Qwc = QwordWord(P, 0, 0) & 0xFFFF;
            // Nothing names an environment copy in the chain; it is recognised as a CNT of 50
            // quadwords whose first VIF code is FLUSHA.
            if (Id == DMATAG_CNT && Qwc == 50 && QwordWord(P, 0, 2) == (DWORD)VIFCODE_FLUSHA)
                Out.Envs.push_back(P);
            if (Id == DMATAG_CALL)
                Out.Calls.push_back(QwordWord(P, 0, 1));
            // The data of REF and CALL lies elsewhere, so only the tag is stepped over. A CNT of
            // 50 is followed by its data and advances 51 quadwords.
            P += 16 * (1 + (Id == DMATAG_REF || Id == DMATAG_CALL ? 0 : Qwc));
        }
        return Out;
    }
    // Word 0 of the instance data holds the address of the staged bones, the words after it the
    // chain address of each section.
    DWORD SectionEntry(INT s) const { return QwordWord(Instance->InstanceVU1Data.GetTypedData(), 0, 1 + s); }
    // The frame's chain through DMA, VIF1, VU1 and the GS, the bones staged
    // made live first (as presenting the frame does).
    void End()
    {
        // The order matters. Staged bones must be live before the kick, since the chain reads them
        // while it runs, and the DMA must have finished before InitializeFrame lets the chain be
        // reused.
        FlushDMA(1, 0);
        for (USkeletalMeshInstance* I : RI->SkeletalInstances)
            CopyStagedBoneMatrices(I);
        RI->SkeletalInstances.Empty();
        CurrentDeferredRenderer().KickFrame();
        WaitDma1();
        CurrentDeferredRenderer().InitializeFrame();
    }
};

TEST_F(SkeletalDrawTest, TheEnvironmentTheStagedBonesAndTheChainEntry)
{
    Bones(1).Origin = FVector(1, 2, 3);
    RI->RenderSkeletalMesh(Instance, 1, Bones, 0);
    FAdded A = Added();
    ASSERT_EQ(A.Envs.size(), 1u);
    ASSERT_FALSE(A.Calls.empty());
    // Other calls may come first; the section's own chain is the last one.
    EXPECT_EQ(A.Calls.back(), SectionEntry(1));
    const BYTE* Env = A.Envs[0];
    EXPECT_EQ(GetEnvFloat(Env, ENV_INSTANCE_COLOUR), 0.0f);
    EXPECT_EQ(GetEnvFloat(Env, ENV_CONSTANT_COLOUR), 128.0f);
    EXPECT_EQ(GetEnvInt(Env, ENV_CLIP_SWITCH), 0);
    EXPECT_EQ(GetEnvInt(Env, ENV_PASS), 0);
    // From BASE 546, two buffers of 239 quadwords end at 546 + 478 = 1024, the size of VU1 data
    // memory.
    EXPECT_EQ(QwordWord(Env, 50, 0), 0x020000EFu) << "OFFSET 239";
    EXPECT_EQ(QwordWord(Env, 50, 1), 0x03000222u) << "BASE 546";
    // Row vectors: the local transform applies first, so it stands on the left.
    const FMatrix LocalToCamera = SavedLocalToWorld * SavedWorldToCamera;
    EXPECT_EQ(std::memcmp(Env + ENV_LOCAL_TO_CAMERA, LocalToCamera.M, 64), 0);
    // Bone 1's staged rows; the instance listed for the present.
    const BYTE* Copy = Instance->InstanceVU1Data.GetTypedData();
    // Word 0 is a 32-bit address. Subtracting the block's own 32-bit address turns it into an
    // offset that works on a host pointer. Two 64-byte records are stepped over to reach bone 0,
    // so bone 1 is 64 bytes further and its row 3 holds the origin (1, 2, 3).
    const BYTE* Staging = Copy + (QwordWord(Copy, 0, 0) - PtrToAddr32(Copy)) + 2 * 64;
    EXPECT_EQ(QwordFloat(Staging + 64, 3, 1), 2.0f);
    EXPECT_EQ(RI->SkeletalInstances.Num(), 1);

    // A static mesh drawn next has its own buffers again.
    UStaticMesh* Strip = MakeStripMesh(4, {0, 1, 2, 3});
    PreCachePS2StaticMesh(Strip);
    RI->RenderStaticMesh(Strip, nullptr, 0, 0);
    // From has not moved, so the skeletal draw's copy is still in the list; back() takes the
    // static mesh's.
    A = Added();
    EXPECT_EQ(QwordWord(A.Envs.back(), 50, 0), 0x020000ECu);
    EXPECT_EQ(QwordWord(A.Envs.back(), 50, 1), 0x03000226u);

    // Two passes with an environment map.
    SavedEnvMap = SkinTexture("SkinEnvMap");
    From = CurrentDeferredRenderer().Used();
    RI->RenderSkeletalMesh(Instance, 0, Bones, 0);
    A = Added();
    EXPECT_EQ(A.Envs.size(), 2u);
    // The second environment is marked with pass -1, where an ordinary draw has 0.
    EXPECT_EQ(GetEnvInt(A.Envs[1], ENV_PASS), -1);
    SavedEnvMap = nullptr;

    // What draws nothing and stages nothing: hidden meshes, a section the
    // chain lacks, an instance without a chain.
    USkeletalMeshInstance* Bare = FSkinnedMeshBuilder::Instance(Mesh);
    // Emptied first, so that a count of 0 at the end shows that none of the three calls listed an
    // instance.
    RI->SkeletalInstances.Empty();
    From = CurrentDeferredRenderer().Used();
    HideSkeletalMesh = 1;
    RI->RenderSkeletalMesh(Instance, 0, Bones, 0);
    HideSkeletalMesh = 0;
    // The mesh has sections 0 and 1 only.
    RI->RenderSkeletalMesh(Instance, 2, Bones, 0);
    RI->RenderSkeletalMesh(Bare, 0, Bones, 0);
    A = Added();
    EXPECT_TRUE(A.Envs.empty() && A.Calls.empty());
    EXPECT_EQ(RI->SkeletalInstances.Num(), 0);
}

TEST_F(SkeletalDrawTest, HeatVisionBindsTheHeatTextures)
{
    // The texture bound in SetUp, kept because the draws below replace SavedMaterial.
    UMaterial* Own = SavedMaterial;
    RI->bHeatVision = RI->bHeatTableActive = 1;
    RI->HeatIntensity = 180;
    const struct
    {
        // bKeep goes into bColdActor and bFirstPerson into bWeaponPass. The third case sets both
        // and expects the material unchanged, so bColdActor wins.
        BYTE bKeep, bFirstPerson;
        UMaterial* Material;
    } Cases[] = {{0, 1, RI->HandHeatTexture}, {0, 0, RI->ActorHeatTexture}, {1, 1, Own}};
    for (const auto& C : Cases)
    {
        // Bound again each round, as the round before may have left a heat texture in its place.
        RI->SetMaterial(Own, nullptr, nullptr);
        RI->bColdActor = C.bKeep;
        RI->bWeaponPass = C.bFirstPerson;
        From = CurrentDeferredRenderer().Used();
        RI->RenderSkeletalMesh(Instance, 0, Bones, 0);
        EXPECT_EQ(SavedMaterial, C.Material) << (INT)C.bKeep << (INT)C.bFirstPerson;
        const FAdded A = Added();
        ASSERT_EQ(A.Envs.size(), 1u);
        if (C.bKeep)
        {
            EXPECT_EQ(GetEnvFloat(A.Envs[0], ENV_HEAT_DISTANCE + 12), 0.0f);
            // For an intensity of 180 this is 0.7 * 164 / 239, about 0.48.
            EXPECT_FLOAT_EQ(GetEnvFloat(A.Envs[0], ENV_HEAT_DISTANCE + 8), 0.7f * (180 - 16) / 239.0f);
        }
        else
            EXPECT_EQ(GetEnvFloat(A.Envs[0], ENV_HEAT_DISTANCE), 0.0f);
    }
}

TEST_F(SkeletalDrawTest, TheMirrorTurnsTheLocalZAxisOver)
{
    FMatrix Place = FMatrix::Identity;
    Place.M[2][0] = 0.1f, Place.M[2][2] = 0.9f; // a leaning Z axis
    Place.M[3][0] = 5, Place.M[3][2] = 12;
    RI->SetTransform(TT_LocalToWorld, Place);
    RI->RenderSkeletalMeshReflect(Instance, 0, Bones, 0, nullptr, 4.0f);
    // The whole Z row is negated, its X part too, while X and Y rows stay. The lean of 0.1 is
    // there to show this: with an upright axis the X part would be zero and prove nothing. The
    // height is mirrored about the plane at 4: 12 is 8 above it, 2 * 4 - 12 = -4 is 8 below.
    FMatrix Mirrored = Place;
    Mirrored.M[2][0] = -0.1f, Mirrored.M[2][2] = -0.9f;
    Mirrored.M[3][2] = 2 * 4.0f - 12.0f;
    const FMatrix Want = Mirrored * SavedWorldToCamera;
    const FAdded A = Added();
    ASSERT_EQ(A.Envs.size(), 1u);
    EXPECT_EQ(std::memcmp(A.Envs[0] + ENV_LOCAL_TO_CAMERA, Want.M, 64), 0);
    EXPECT_EQ(A.Calls.back(), SectionEntry(0));
}

TEST_F(SkeletalDrawTest, SkinnedVerticesFollowTheirBones)
{
    // Bone 1 lifted by 6 and moved 4 along X: the blended vertex takes half
    // of it, the third all of it.
    Bones(1).Origin = FVector(4, 0, 6);
    // Switched on before End, because the triangles are drawn only when the chain runs.
    GsHostTrace(true);
    RI->RenderSkeletalMesh(Instance, 0, Bones, 0);
    End();
    std::vector<FGsTraceEntry> Triangles;
    for (const FGsTraceEntry& T : GsHostTraced())
        if (T.Type == GS_PRIM_TRIANGLE)
            Triangles.push_back(T);
    GsHostTrace(false);
    // Section 0 has one face, so one triangle must arrive.
    ASSERT_EQ(Triangles.size(), 1u);

    // The block still holds what the draw filled in, so the expected pixels come from the same
    // matrix, centre and scale the program used.
    const BYTE* Env = VU1StaticMeshEnv;
    FMatrix ToCamera;
    std::memcpy(ToCamera.M, Env + ENV_LOCAL_TO_CAMERA, 64);
    const FLOAT Centre[2] = {GetEnvFloat(Env, ENV_CENTRE), GetEnvFloat(Env, ENV_CENTRE + 4)};
    const FLOAT Scale = GetEnvFloat(Env, ENV_SCALE);
    // A weight is stored as a fraction of 2^28 in the low 28 bits; the top four bits are masked
    // off. Using the stored value rather than 0.5 keeps its rounding in the expectation.
    const FLOAT Half = (FLOAT)(FSkinnedMeshBuilder::Influence(1, 0.5f) & 0x0FFFFFFF) / 268435456.0f;
    // With a half weight the second vertex ends near (12, 0, 3); the third takes the full move,
    // (0, 0, 15) + (4, 0, 6).
    const FVector Skinned[3] = {FVector(-10, 0, 0), FVector(10, 0, 0) + FVector(4, 0, 6) * Half,
                                FVector(4, 0, 21)};
    for (INT i = 0; i < 3; i++)
    {
        // Perspective by hand: camera X and Y divided by the depth, scaled and centred, within one
        // pixel.
        const FVector C = ToCamera.TransformFVector(Skinned[i]);
        EXPECT_NEAR(Triangles[0].V[i].X, Centre[0] + Scale * C.X / C.Z, 1.0f) << i;
        EXPECT_NEAR(Triangles[0].V[i].Y, Centre[1] + Scale * C.Y / C.Z, 1.0f) << i;
    }
}

// The disc's chain, precached once.
struct FSampleChain
{
    USkeletalMesh* Mesh;
    UTexture* Texture;
    FSampleChain()
    {
        UPackage* Package = UObject::CreatePackage(nullptr, "SkeletalScenes");
        Mesh = BuildSampleChainMesh(Package);
        PreCachePS2SkeletalMesh(*Mesh);
        Texture = SkinTexture("ChainSceneTexture");
    }
};
FSampleChain& SampleChain()
{
    // Built on the first call and shared by both scenes. Instances are made in each test, so no
    // pose carries over.
    static FSampleChain Chain;
    return Chain;
}

// The chain's seven bones bent about Z by Bend a joint (0: as it stands).
TArray<FCoords> ChainPose(FLOAT Bend)
{
    TArray<FCoords> Out;
    FVector Joint(0, 0, 0);
    for (INT b = 0; b < 7; b++)
    {
        // Each joint adds Bend to the ones before it, so bone 3 at 0.3 is turned by 0.9.
        const FLOAT Angle = Bend * b;
        Out.AddItem(Turned(Angle, FVector(10.0f * b, 0, 0), Joint));
        // Joint is where the bent chain has got to, while the pivot passed above is the joint's
        // resting place at 10 * b. Stepping 10 along the turned direction keeps the bones
        // connected: at 0.3, joint 2 is at (19.55, 2.96).
        Joint += FVector(10.0f * std::cos(Angle), 10.0f * std::sin(Angle), 0);
    }
    return Out;
}

TEST_F(SkeletalDrawTest, TheSampleChainInTwoPoses)
{
    FSampleChain& S = SampleChain();
    FMatrix Camera = SkinLookAt(FVector(0, -40, 130), FVector(0, 0, 0));
    RI->SetTransform(TT_WorldToCamera, Camera);
    RI->SetMaterial(S.Texture, nullptr, nullptr);
    // Straight above, bent below: two instances, each with its own bones.
    for (INT k = 0; k < 2; k++)
    {
        // Bones are staged in the instance and copied once, in End. With one instance for both
        // draws, the second pose would appear in both places.
        USkeletalMeshInstance* Chain = FSkinnedMeshBuilder::Instance(S.Mesh);
        PreCachePS2SkeletalMeshInstance(*S.Mesh, Chain);
        FMatrix Place = Moved(FVector(-70, k ? -60 : 20, 0), 2.5f);
        RI->SetTransform(TT_LocalToWorld, Place);
        TArray<FCoords> Pose = ChainPose(k ? 0.3f : 0.0f);
        for (INT s = 0; s < 2; s++)
            RI->RenderSkeletalMesh(Chain, s, Pose, 0);
    }
    End();
    // The buffer width is passed in the GS's units of 64 pixels.
    ExpectGoldenPicture("tests/ps2render/golden", "skeletal_chain_poses", RI->DrawnBase(), RI->Width / 64,
                        RI->FramePsm, 256, 256);
}

TEST_F(SkeletalDrawTest, TheSampleChainMirroredUnderAFloor)
{
    FSampleChain& S = SampleChain();
    FMatrix Camera = SkinLookAt(FVector(0, -110, 70), FVector(0, 0, 0));
    RI->SetTransform(TT_WorldToCamera, Camera);
    RI->SetMaterial(S.Texture, nullptr, nullptr);
    USkeletalMeshInstance* Chain = FSkinnedMeshBuilder::Instance(S.Mesh);
    PreCachePS2SkeletalMeshInstance(*S.Mesh, Chain);
    // Upright, 25 above the floor at 0; its mirror 25 below.
    FMatrix Place = Moved(FVector(-70, -10, 25), 2.5f);
    RI->SetTransform(TT_LocalToWorld, Place);
    TArray<FCoords> Pose = ChainPose(0.2f);
    for (INT s = 0; s < 2; s++)
    {
        // The upright draw and its mirror can share the instance because both use the same pose;
        // only the local transform differs.
        RI->RenderSkeletalMesh(Chain, s, Pose, 0);
        RI->RenderSkeletalMeshReflect(Chain, s, Pose, 0, nullptr, 0.0f);
    }
    End();
    ExpectGoldenPicture("tests/ps2render/golden", "skeletal_chain_mirror", RI->DrawnBase(), RI->Width / 64,
                        RI->FramePsm, 256, 256);
}
} // namespace
