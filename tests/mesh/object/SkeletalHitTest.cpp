// Per-bone hit volumes: the pivot list, the line check against the bone
// cylinders and the head sphere, the owner's hit-bone byte and the debug
// drawing of the volumes.
#include <gtest/gtest.h>

#include <vector>

#include "AnimFixture.h"
#include "render/scene/FDynamicActor.h"
#include "render/util/FLineBatcher.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "engine/XnViewport.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"

namespace
{
constexpr DWORD PER_BONE = 0x10000;

// 28 bones. Every bone's parent is the root, far below at (0, 0, -1000), so
// each volume runs from its bone steeply down. Bones with volumes stand
// 100 apart along X at Y 1000 (out of the way), except: bone 2 at the
// origin, bone 5 at (0, 100, 0), bone 6 at (0, -200, 0), the head (7) at
// (0, -230, 0).
struct FHitFixture
{
    USkeletalMesh* Mesh;
    AActor* Owner;
    USkeletalMeshInstance* Instance;
    std::vector<FVector> Pivots;

    explicit FHitFixture(USkeletalMesh* InMesh = NewMeshObject<USkeletalMesh>())
    {
        Mesh = InMesh;
        Mesh->LocalScale = FVector(1, 1, 1);
        for (INT i = 0; i < 28; i++)
            Pivots.push_back(FVector(100.0f * i, 1000, 0));
        Pivots[0] = FVector(0, 0, -1000);
        Pivots[2] = FVector(0, 0, 0);
        Pivots[5] = FVector(0, 100, 0);
        Pivots[6] = FVector(0, -200, 0);
        Pivots[7] = FVector(0, -230, 0);
        for (INT i = 0; i < 28; i++)
            AddBone(Mesh, i ? "Bone" : "Root", 0).Position = i ? Pivots[i] - Pivots[0] : Pivots[0];
        Owner = NewMeshObject<AActor>();
        Owner->DrawType = DT_Mesh;
        Owner->Mesh = Mesh;
        Owner->DrawScale = 1;
        Owner->DrawScale3D = FVector(1, 1, 1);
        Owner->bBlockActors = 1;
        Owner->CollisionRadius = 40;
        Owner->CollisionHeight = 80;
        Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Owner));
        GTicks++;
    }
    UBOOL Check(FCheckResult& Hit, FVector Start, FVector End, DWORD Flags = PER_BONE)
    {
        return Mesh->KvLineCheck(Hit, Owner, End, Start, FVector(0, 0, 0), Flags, 0);
    }
};

// The recording device that also keeps the ends of every line drawn.
struct FHitLineRI : FRecordingRenderInterface
{
    std::vector<FLineVertex> Ends;
    INT SetDynamicStream(EVertexShader Shader, FVertexStream* Stream) override
    {
        if (FLineBatcher* Batcher = dynamic_cast<FLineBatcher*>(Stream))
            Ends.insert(Ends.end(), &Batcher->Vertices(0), &Batcher->Vertices(0) + Batcher->Vertices.Num());
        return FRecordingRenderInterface::SetDynamicStream(Shader, Stream);
    }
};

// A skeletal mesh that hands out the instance the test gives it, when any.
class UHandingMesh : public USkeletalMesh
{
    DECLARE_ENGINE_CLASS(UHandingMesh, USkeletalMesh, 0, HitTest)
public:
    UMeshInstance* Handed = nullptr;
    UHandingMesh() {}
    UMeshInstance* MeshGetInstance(const AActor* Actor) override
    {
        return Handed ? Handed : USkeletalMesh::MeshGetInstance(Actor);
    }
};

void ExpectSameResult(const FCheckResult& A, const FCheckResult& B)
{
    EXPECT_EQ(A.Actor, B.Actor);
    EXPECT_EQ(A.Location, B.Location);
    EXPECT_EQ(A.Normal, B.Normal);
    EXPECT_EQ(A.Time, B.Time);
    EXPECT_EQ(A.Primitive, B.Primitive);
}
} // namespace
IMPLEMENT_CLASS(UHandingMesh)

TEST(SkeletalHit, ThePivotListFollowsThePose)
{
    FHitFixture F;
    F.Instance->BuildPivotsList();
    ASSERT_EQ(F.Instance->DebugBonePositions.Num(), 28);
    for (INT i = 0; i < 28; i++)
    {
        EXPECT_NEAR((F.Instance->DebugBonePositions(i) - F.Pivots[i]).Size(), 0.0f, 1e-3f) << i;
        EXPECT_EQ(F.Instance->DebugBoneParents(i), 0);
    }
    // The box holds every pivot, grown by 10.
    const FBox Plain(&F.Instance->DebugBonePositions(0), 28);
    EXPECT_EQ(F.Instance->PivotsBox.Min, Plain.Min - FVector(10, 10, 10));
    EXPECT_EQ(F.Instance->PivotsBox.Max, Plain.Max + FVector(10, 10, 10));
    EXPECT_TRUE(F.Instance->PivotsBox.IsValid);

    // Two checks in one frame build it once; the next frame builds it anew.
    FCheckResult Hit(1.0f, nullptr);
    F.Instance->DebugBonePositions(2) = FVector(5000, 5000, 5000);
    F.Check(Hit, FVector(0, -100, -5), FVector(0, 100, -5));
    EXPECT_EQ(F.Instance->DebugBonePositions(2), FVector(5000, 5000, 5000));
    GTicks++;
    F.Check(Hit, FVector(0, -100, -5), FVector(0, 100, -5));
    EXPECT_NEAR(F.Instance->DebugBonePositions(2).Size(), 0.0f, 1e-3f);
}

TEST(SkeletalHit, ChecksInOneFrameFollowThePlacementAndTheBaseFrame)
{
    FHitFixture F;
    FCheckResult Hit(1.0f, nullptr);
    const FVector Beside(-100, -300, 20), BesideEnd(100, 300, 20);
    F.Check(Hit, Beside, BesideEnd);
    F.Instance->DebugBonePositions(2) = FVector(5000, 5000, 5000);
    // A moved owner: the pose is kept, its placement follows the owner.
    F.Owner->Location = FVector(50, 0, 0);
    EXPECT_EQ(F.Check(Hit, Beside, BesideEnd), 1);
    EXPECT_EQ(F.Instance->DebugBonePositions(2), FVector(5000, 5000, 5000));
    EXPECT_EQ(F.Instance->CachedMeshCoords.Origin, FVector(-50, 0, 0));
    // The base channel on another frame: the pose and the pivots are made anew.
    F.Instance->Channels(0).Frame = 0.5f;
    EXPECT_EQ(F.Check(Hit, Beside, BesideEnd), 1);
    EXPECT_NEAR((F.Instance->DebugBonePositions(2) - FVector(50, 0, 0)).Size(), 0.0f, 1e-3f);
}

// A check in the tick its pose was made leaves the placement and the pose
// as a first check with the state it meets would (bit for bit), whether the
// state changed since the previous check or not: the placement's inputs,
// the field itself, the root-motion lock, the pose's caches.
TEST(SkeletalHit, ChecksInOneTickLeaveWhatAFirstCheckWould)
{
    using FStep = void (*)(FHitFixture&);
    struct FCase
    {
        const char* What;
        FStep Before, Change;
    } Cases[] = {
        {"nothing", nullptr, [](FHitFixture&) {}},
        {"the frame written since", nullptr, [](FHitFixture& F) { ((DWORD*)&F.Instance->CachedMeshCoords)[13] ^= 1; }},
        {"the mesh's offset", nullptr, [](FHitFixture& F) { F.Mesh->LocalOffset = FVector(0, 3, 0); }},
        {"the owner's draw scale", nullptr, [](FHitFixture& F) { F.Owner->DrawScale = 2.0f; }},
        {"root motion locked",
         nullptr,
         [](FHitFixture& F) {
             F.Owner->Physics = PHYS_RootMotion;
             F.Instance->bRootMotionLocked = 1;
             F.Instance->LockedRotation = FRotator(0, 9000, 0);
         }},
        // Made under the lock with the mesh transform (always applied then);
        // released, the skip flag holds.
        {"the lock released, the mesh transform skipped",
         [](FHitFixture& F) {
             F.Mesh->LocalOffset = FVector(0, 0, 7);
             F.Instance->bSkipMeshTransform = 1;
             F.Owner->Physics = PHYS_RootMotion;
             F.Instance->bRootMotionLocked = 1;
             F.Instance->LockedRotation = F.Owner->Rotation;
         },
         [](FHitFixture& F) {
             F.Owner->Physics = PHYS_None;
             F.Instance->bRootMotionLocked = 0;
         }},
        {"a bone cache emptied", nullptr, [](FHitFixture& F) { F.Instance->CachedBoneQuats.Empty(); }},
    };
    const FVector Start(-100, -300, 20), End(100, 300, 20);
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FCheckResult Hit(1.0f, nullptr);
        FHitFixture Changed;
        if (C.Before)
            C.Before(Changed);
        Changed.Check(Hit, Start, End);
        C.Change(Changed);
        Changed.Check(Hit, Start, End);

        FHitFixture First;
        if (C.Before)
            C.Before(First);
        C.Change(First);
        First.Check(Hit, Start, End);
        EXPECT_EQ(appMemcmp(&Changed.Instance->CachedMeshCoords, &First.Instance->CachedMeshCoords, sizeof(FCoords)), 0);
        EXPECT_EQ(Changed.Instance->CachedBoneQuats.Num(), 28);
        EXPECT_EQ(Changed.Instance->DebugBonePositions.Num(), 28);
    }
}

TEST(SkeletalHit, TheVolumesFollowAPivotListWrittenSince)
{
    // Checks share the volumes of one pivot list; one written in place since
    // (the skeleton's debug view refills it) gives volumes of its own.
    FHitFixture F;
    FCheckResult Hit(1.0f, nullptr);
    const FVector Start(-100, -100, -5), End(100, -100, -5);
    EXPECT_EQ(F.Check(Hit, Start, End), 1);
    // Bone 2 hung from bone 6: its volume lies along Y, across the segment.
    F.Instance->DebugBoneParents(2) = 6;
    EXPECT_EQ(F.Check(Hit, Start, End), 0);
    EXPECT_EQ(F.Owner->HitBone, 2);
    // Bone 2 raised: its volume leaves the segment.
    F.Instance->DebugBonePositions(2) = FVector(0, 0, 500);
    EXPECT_EQ(F.Check(Hit, Start, End), 1);
}

TEST(SkeletalHit, TheFirstBoneInOrderIsReported)
{
    struct FCase
    {
        const char* What;
        FVector Start, End;
        UBOOL bHit;
        INT Bone;
        FVector Location;
    } Cases[] = {
        {"bone 2 although bone 5 is nearer", {0, 300, -5}, {0, -100, -5}, 1, 2, {0, 17, -5}},
        {"bone 6 before the head", {0, -150, -5}, {0, -400, -5}, 1, 6, {0, -191.86f, -5}},
        {"the head alone", {-100, -230, 0}, {100, -230, 0}, 1, 7, {-12, -230, 0}},
        {"a start inside the head: its exit", {0, -230, 0}, {100, -230, 0}, 1, 7, {12, -230, 0}},
        {"the head beyond the end", {30, -230, 0}, {15, -230, 0}, 0, 0, {}},
        {"the head behind the start", {50, -230, 0}, {100, -230, 0}, 0, 0, {}},
        {"a vertical line into bone 2's cap", {0, 0, 500}, {0, 0, -500}, 1, 2, {0, 0, 0}},
        {"through the box, between the volumes", {-50, 40, -5}, {50, 40, -5}, 0, 0, {}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FHitFixture F;
        FCheckResult Hit(1.0f, nullptr);
        Hit.Item = 33;
        F.Owner->HitBone = 99;
        const UBOOL Missed = F.Check(Hit, C.Start, C.End);
        EXPECT_EQ(Missed, !C.bHit);
        EXPECT_EQ(F.Owner->HitBone, C.Bone);
        EXPECT_EQ(Hit.Item, 33);
        if (!C.bHit)
        {
            EXPECT_EQ(Hit.Actor, nullptr);
            continue;
        }
        EXPECT_EQ(Hit.Actor, F.Owner);
        EXPECT_EQ(Hit.Primitive, nullptr);
        EXPECT_NEAR((Hit.Location - C.Location).Size(), 0.0f, 0.05f);
        const FLOAT Time = ((Hit.Location - C.Start) | (C.End - C.Start)) / (C.End - C.Start).SizeSquared();
        EXPECT_NEAR(Hit.Time, Time, 1e-5f);
        EXPECT_GT(Hit.Time, 0.0f - 1e-6f);
        EXPECT_LE(Hit.Time, 1.0f);
    }
}

TEST(SkeletalHit, NormalsPointAwayFromTheVolume)
{
    FHitFixture F;
    FCheckResult Hit(1.0f, nullptr);
    ASSERT_EQ(F.Check(Hit, FVector(-100, -230, 0), FVector(100, -230, 0)), 0);
    EXPECT_NEAR((Hit.Normal - FVector(-1, 0, 0)).Size(), 0.0f, 1e-4f);
    ASSERT_EQ(F.Check(Hit, FVector(0, 300, -5), FVector(0, -100, -5)), 0);
    EXPECT_NEAR(Hit.Normal.Size(), 1.0f, 1e-4f);
    EXPECT_GT(Hit.Normal.Y, 0.99f);
}

TEST(SkeletalHit, OtherCallersGetTheCylinderCheck)
{
    const FVector Start(-200, 0, 0), End(200, 0, 0);
    struct FCase
    {
        const char* What;
        DWORD Flags;
        UBOOL bBlocks;
        BYTE Physics;
        UBOOL bResetsBone;
    } Cases[] = {
        {"no per-bone flag", 0, 1, 0, 0},
        {"an owner that does not block", PER_BONE, 0, 0, 0},
        {"a rigid-body owner", PER_BONE, 1, 12, 1},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FHitFixture F;
        F.Owner->bBlockActors = C.bBlocks;
        F.Owner->Physics = C.Physics;
        F.Owner->HitBone = 99;
        FCheckResult Expected(1.0f, nullptr), Hit(1.0f, nullptr);
        const UBOOL Plain = F.Mesh->UPrimitive::LineCheck(Expected, F.Owner, End, Start, FVector(0, 0, 0), 0, 0);
        ASSERT_EQ(Plain, 0) << "the cylinder is hit";
        EXPECT_EQ(F.Check(Hit, Start, End, C.Flags), Plain);
        ExpectSameResult(Hit, Expected);
        EXPECT_EQ(F.Owner->HitBone, C.bResetsBone ? 0 : 99);
    }
    // Without an owner the instance answers as the mesh's cylinder check.
    FHitFixture F;
    FCheckResult Hit(1.0f, nullptr);
    EXPECT_EQ(F.Instance->LineCheck(Hit, nullptr, End, Start, FVector(0, 0, 0), PER_BONE, 0), 1);
}

TEST(SkeletalHit, ALineBesideTheBoxTestsNoBone)
{
    FHitFixture F;
    FCheckResult Hit(1.0f, nullptr);
    F.Owner->HitBone = 99;
    // Above the box on Z only, crossing it on X and Y.
    EXPECT_EQ(F.Check(Hit, FVector(-100, -300, 20), FVector(100, 300, 20)), 1);
    EXPECT_EQ(F.Owner->HitBone, 99);
    // Within Z, it crosses bone 2's volume.
    EXPECT_EQ(F.Check(Hit, FVector(-100, -300, 0), FVector(100, 300, 0)), 0);
    EXPECT_EQ(F.Owner->HitBone, 2);
}

// The check uses the instance MeshGetInstance gives the owner: its own
// cached one (current, with bone 2 moved away since: bone 5 is hit) only
// while the owner is live and that instance is its own for this mesh; any
// other has a fresh pose (bone 2), and a non-skeletal one gets the cylinder
// check.
TEST(SkeletalHit, TheInstanceIsTheOneTheMeshGivesTheOwner)
{
    const FVector Start(0, -100, -5), End(0, 100, -5);
    struct FCase
    {
        const char* What;
        void (*Change)(FHitFixture&);
        BYTE HitBone;
    } Cases[] = {
        {"its own", [](FHitFixture&) {}, 5},
        // The mesh's shared instance, made for the first owner to ask.
        {"a dying owner", [](FHitFixture& F) { F.Owner->bDeleteMe = 1; }, 2},
        {"one of another mesh", [](FHitFixture& F) { NewMeshObject<USkeletalMesh>()->MeshGetInstance(F.Owner); }, 2},
        {"one of another actor", [](FHitFixture& F) { F.Instance->SetActor(NewMeshObject<AActor>()); }, 2},
        {"a non-skeletal one",
         [](FHitFixture& F) {
             UMeshInstance* Plain = NewMeshObject<ULodMeshInstance>();
             Plain->SetMesh(F.Mesh);
             Plain->SetActor(F.Owner);
             F.Owner->MeshInstance = Plain;
         },
         99},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        FHitFixture F;
        F.Instance->BuildPivotsList();
        F.Instance->DebugBonePositions(2) = FVector(5000, 5000, 5000);
        F.Owner->HitBone = 99;
        C.Change(F);
        FCheckResult Hit(1.0f, nullptr), Expected(1.0f, nullptr);
        EXPECT_EQ(F.Check(Hit, Start, End), 0);
        EXPECT_EQ(F.Owner->HitBone, C.HitBone);
        if (C.HitBone == 99)
        {
            F.Mesh->UPrimitive::LineCheck(Expected, F.Owner, End, Start, FVector(0, 0, 0), 0, 0);
            ExpectSameResult(Hit, Expected);
        }
        EXPECT_EQ(F.Owner->MeshInstance->GetMesh(), F.Mesh);
    }
    // A mesh class of its own may hand out another instance.
    UHandingMesh* Handing = NewMeshObject<UHandingMesh>();
    FHitFixture F(Handing);
    F.Instance->BuildPivotsList();
    F.Instance->DebugBonePositions(2) = FVector(5000, 5000, 5000);
    Handing->Handed = NewMeshObject<USkeletalMeshInstance>();
    Handing->Handed->SetMesh(Handing);
    Handing->Handed->SetActor(F.Owner);
    FCheckResult Hit(1.0f, nullptr);
    EXPECT_EQ(F.Check(Hit, Start, End), 0);
    EXPECT_EQ(F.Owner->HitBone, 2);
}

TEST(SkeletalHit, TheDebugDrawingOfTheVolumes)
{
    FHitFixture F;
    UNullViewport* Viewport = NewBareObject<UNullViewport>("HitViewport");
    Viewport->ScaleX = Viewport->ScaleY = 1.0f; // as a viewport is made
    FHitLineRI RI;
    Viewport->RI = &RI;
    FCameraSceneNode Scene(Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 16384, 0), 90.0f);
    F.Instance->DrawCollisionCylinders(&Scene);
    Viewport->RI = nullptr;
    const std::vector<FLineVertex>& Ends = RI.Ends;
    ASSERT_FALSE(Ends.empty());
    EXPECT_EQ(RI.Calls.front().rfind("SetTransform(0", 0), 0u);
    // Runs of one colour, in order: the box, bones 2-5, 6, 11-14 and 16-19,
    // 20-27, the head.
    struct FRun
    {
        FColor Color;
        INT Lines;
    };
    std::vector<FRun> Runs;
    for (size_t i = 0; i < Ends.size(); i += 2)
    {
        const FColor C = Ends[i].Color;
        if (Runs.empty() || Runs.back().Color.R != C.R || Runs.back().Color.G != C.G || Runs.back().Color.B != C.B)
            Runs.push_back({C, 0});
        Runs.back().Lines++;
    }
    ASSERT_EQ(Runs.size(), 6u);
    const FColor Colors[6] = {{255, 63, 63}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}};
    for (INT r = 0; r < 6; r++)
        EXPECT_EQ((DWORD)Runs[r].Color.R << 16 | Runs[r].Color.G << 8 | Runs[r].Color.B,
                  (DWORD)Colors[r].R << 16 | Colors[r].G << 8 | Colors[r].B)
            << r;
    const INT PerCylinder = Runs[2].Lines;
    EXPECT_EQ(Runs[0].Lines, 12);
    EXPECT_EQ(Runs[1].Lines, 4 * PerCylinder);
    EXPECT_EQ(Runs[3].Lines, 8 * PerCylinder);
    EXPECT_EQ(Runs[4].Lines, 8 * PerCylinder);
    EXPECT_EQ(Runs[5].Lines, 16);
    // The head circle faces the viewer (looking along +Y: it lies in X-Z).
    for (size_t i = Ends.size() - 32; i < Ends.size(); i++)
    {
        EXPECT_NEAR(Ends[i].Position.Y, -230.0f, 1e-3f);
        EXPECT_NEAR((Ends[i].Position - FVector(0, -230, 0)).Size(), 12.0f, 1e-3f);
    }
}
