// Bone controllers, bone queries, the mesh's scale and placement, and root
// motion.
#include <gtest/gtest.h>

#include "PoseFixture.h"
#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"

TEST(BoneControllers, ARotationBlendsInOverItsTime)
{
    const FRotator Target(0, 8000, 2000);
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    ASSERT_EQ(I->SetBoneRotation(FName("B3"), Target, 0, 1.0f, 0.5f), 1);
    ASSERT_EQ(I->BoneDirectors.Num(), 1);
    const MeshBoneDirector& D = I->BoneDirectors(0);
    EXPECT_EQ(D.BlendProgress, 0.0f);
    EXPECT_EQ(D.StartRotation, FRotator(0, 0, 0));
    EXPECT_EQ(D.BoneIndex, 3);
    fCurrentDeltaSeconds = 0.1f;
    for (INT Step = 1; Step <= 6; Step++)
    {
        F.Evaluate();
        const FLOAT Share = Step >= 5 ? 1.0f : 0.2f * Step;
        EXPECT_NEAR(D.BlendProgress, Share, 1e-6) << Step;
        EXPECT_NEAR(F.Actor->BoneBlendProgress, Share, 1e-6);
        // The same as a rotation without blend at that share of the target.
        FPoseFixture G;
        G.Instance->SetBoneRotation(FName("B3"), Target, 0, D.BlendProgress, 0);
        G.Evaluate();
        EXPECT_LT(CoordsError(I->CachedBoneCoords, G.Instance->CachedBoneCoords), 1e-6) << Step;
    }
    // It really turned the bone.
    FPoseFixture Plain;
    Plain.Evaluate();
    EXPECT_GT(CoordsError(I->CachedBoneCoords, Plain.Instance->CachedBoneCoords), 0.1f);

    // A new target restarts from the old one; the same target again keeps
    // the blend's progress and re-bases the start.
    I->SetBoneRotation(FName("B3"), FRotator(0, 0, 0), 0, 1.0f, 0.5f);
    EXPECT_EQ(D.BlendProgress, 0.0f);
    EXPECT_EQ(D.StartRotation, Target);
    F.Evaluate();
    I->SetBoneRotation(FName("B3"), FRotator(0, 0, 0), 0, 1.0f, 0.5f);
    EXPECT_NEAR(D.BlendProgress, 0.2f, 1e-6);
    EXPECT_EQ(D.StartRotation, FRotator(0, 6400, 1600));
    // Blend time 0 on an entry with a blend: at once, the blend time kept.
    I->SetBoneRotation(FName("B3"), Target, 0, 1.0f, 0);
    EXPECT_EQ(D.BlendProgress, 1.0f);
    EXPECT_EQ(D.BlendTime, 0.5f);
}

TEST(BoneControllers, DirectorEntriesAndScalers)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    // Location, then rotation: one entry, its rotation starting from zero.
    EXPECT_EQ(I->SetBoneLocation(FName("B2"), FVector(1, 2, 3), 1.0f), 1);
    EXPECT_EQ(I->BoneDirectors(0).RotationAlpha, 0.0f);
    EXPECT_EQ(I->SetBoneRotation(FName("B2"), FRotator(100, 0, 0), 0, 1.0f, 0), 1);
    ASSERT_EQ(I->BoneDirectors.Num(), 1);
    EXPECT_EQ(I->BoneDirectors(0).StartRotation, FRotator(0, 0, 0));
    EXPECT_EQ(I->BoneDirectors(0).LocationOffset, FVector(1, 2, 3));
    EXPECT_EQ(I->SetBoneRotation(FName("Nowhere"), FRotator(1, 0, 0), 0, 1, 0), 0);
    EXPECT_EQ(I->BoneDirectors.Num(), 1);

    // An alias resolves its bone; the entry is found again by the alias.
    F.Mesh->TagAliases.AddItem(FName("Hand"));
    F.Mesh->TagBoneNames.AddItem(FName("B4"));
    EXPECT_EQ(I->SetBoneDirection(FName("Hand"), FRotator(0, 100, 0), FVector(0, 0, 0), 1.0f), 1);
    EXPECT_EQ(I->SetBoneDirection(FName("Hand"), FRotator(0, 200, 0), FVector(1, 0, 0), 0.5f), 1);
    ASSERT_EQ(I->DirectionControllers.Num(), 1);
    EXPECT_EQ(I->DirectionControllers(0).BoneIndex, 4);
    EXPECT_EQ(I->DirectionControllers(0).TargetRotation, FRotator(0, 200, 0));
    EXPECT_EQ(I->DirectionControllers(0).LocationAlpha, 0.5f);

    // Scaler slots 0 to 256.
    EXPECT_EQ(I->SetBoneScale(256, 2.0f, FName("B1")), 1);
    EXPECT_EQ(I->BoneScalers.Num(), 257);
    EXPECT_EQ(I->BoneScalers.Capacity, 257);
    EXPECT_EQ(I->BoneScalers(5).BoneIndex, -1);
    EXPECT_EQ(I->BoneScalers(256).BoneIndex, 1);
    EXPECT_EQ(I->SetBoneScale(257, 2.0f, FName("B1")), 0);
    EXPECT_EQ(I->SetBoneScale(-1, 2.0f, FName("B1")), 0);
    I->SetBoneScale(3, 2.0f, FName("B2"));
    EXPECT_EQ(I->SetBoneScale(3, 3.0f, FName("Nowhere")), 1);
    EXPECT_EQ(I->BoneScalers(3).Scale, 2.0f) << "an unknown bone leaves the slot";
    EXPECT_EQ(I->SetBoneScale(3, 1.0f, FName("B2")), 1);
    EXPECT_EQ(I->BoneScalers(3).BoneIndex, -1);
    EXPECT_EQ(I->BoneScalers(3).BoneName, FName(NAME_None));
}

TEST(BoneControllers, HowEachKindMovesTheSkeleton)
{
    FPoseFixture Plain;
    Plain.Evaluate();
    const TArray<FCoords>& P = Plain.Instance->CachedBoneCoords;

    // A scaler scales the bone's axes, and with them what hangs below it.
    FPoseFixture F;
    F.Instance->SetBoneScale(0, 2.0f, FName("B1"));
    F.Evaluate();
    const TArray<FCoords>& S = F.Instance->CachedBoneCoords;
    EXPECT_NEAR(S(1).XAxis.Size(), 2.0f, 1e-5);
    EXPECT_NEAR((S(4).Origin - S(1).Origin).Size(), 2.0f * (P(4).Origin - P(1).Origin).Size(), 1e-4);
    EXPECT_EQ(S(1).Origin, P(1).Origin);

    // A location offset moves the bone in its parent's space.
    FPoseFixture L;
    L.Instance->SetBoneLocation(FName("B0"), FVector(0, 0, 5), 0.5f);
    L.Evaluate();
    EXPECT_NEAR(L.Instance->CachedBoneCoords(0).Origin.Z, P(0).Origin.Z + 2.5f, 1e-5);

    // Direction controllers: none on the root; on another bone, a world
    // rotation whatever the animation (with the mesh unrotated: the unit
    // axes turned by the inverse rotation).
    FPoseFixture D;
    D.Play(0, "A", 0.3f);
    D.Instance->SetBoneDirection(FName("B0"), FRotator(0, 16384, 0), FVector(9, 9, 9), 1.0f);
    D.Instance->SetBoneDirection(FName("B5"), FRotator(0, 16384, 0), FVector(0, 0, 2), 1.0f);
    D.Evaluate();
    const std::vector<RefPose::Bone> Ref = D.Reference("A", 0.3f);
    FCoords Expected = GMath.IdentityCoords;
    Expected *= GMath.IdentityCoords / FRotator(0, 16384, 0);
    const FCoords& B5 = D.Instance->CachedBoneCoords(5);
    for (INT i = 0; i < 3; i++)
    {
        for (INT b = 0; b < 5; b++)
            EXPECT_NEAR(D.Instance->CachedBoneCoords(b).Origin[i], Ref[b].Origin[i], 1e-5) << b;
        EXPECT_NEAR(D.Instance->CachedBoneCoords(0).XAxis[i], Ref[0].Axis[0][i], 1e-6);
        EXPECT_NEAR(B5.XAxis[i], Expected.XAxis[i], 1e-5);
        EXPECT_NEAR(B5.YAxis[i], Expected.YAxis[i], 1e-5);
        EXPECT_NEAR(B5.ZAxis[i], Expected.ZAxis[i], 1e-5);
    }
    EXPECT_NEAR(B5.Origin.Z, Ref[5].Origin[2] + 2.0f, 1e-5);
    EXPECT_NEAR(B5.Origin.X, Ref[5].Origin[0], 1e-5);
}

TEST(BoneQueries, WorldCoordinatesAndRotation)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    F.Actor->Location = FVector(100, 200, 300);
    F.Play(0, "A", 0.3f);
    // Refreshed on demand (the skeleton is empty yet).
    const FCoords C = I->GetBoneCoords(3, 0);
    ASSERT_EQ(I->CachedBoneCoords.Num(), 7);
    const FCoords& Bone = I->CachedBoneCoords(3);
    EXPECT_NEAR(C.Origin.X, 100 + Bone.Origin.X, 1e-4);
    EXPECT_NEAR(C.Origin.Z, 300 + Bone.Origin.Z, 1e-4);
    // The axes come out transposed: the bone's world axes.
    EXPECT_NEAR(C.XAxis.Y, Bone.YAxis.X, 1e-6);
    EXPECT_NEAR(C.ZAxis.X, Bone.XAxis.Z, 1e-6);
    // Outside the skeleton: the unit system.
    const FCoords U = I->GetBoneCoords(7, 0);
    EXPECT_EQ(U.Origin, FVector(0, 0, 0));
    EXPECT_EQ(U.XAxis, FVector(1, 0, 0));
    EXPECT_EQ(I->GetBoneCoords(0xFFFFFFFFu, 0).ZAxis, FVector(0, 0, 1));
    EXPECT_EQ(I->GetBoneRotation(7, 0), FRotator(0, 0, 0));

    // bNoUpdate reads the stale skeleton.
    GTicks++;
    I->Channels(0).Frame = 0.6f;
    const FVector Stale = I->GetBoneCoords(3, 1).Origin;
    EXPECT_NEAR(Stale.X, C.Origin.X, 1e-6);
    EXPECT_NE(I->GetBoneCoords(3, 0).Origin.X, Stale.X);

    // The root's rotation under a yaw of the owner.
    FPoseFixture R;
    R.Mesh->RefBones(0).Rotation = FQuat(0, 0, 0, 1);
    R.Actor->Rotation = FRotator(0, 4096, 0);
    const FRotator Rotation = R.Instance->GetBoneRotation(0, 0);
    EXPECT_NEAR(Rotation.Yaw, 4096, 2);
    EXPECT_NEAR(Rotation.Pitch, 0, 2);
}

TEST(BoneQueries, PlacementAndScale)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    F.Actor->Location = FVector(10, 20, 30);
    F.Actor->PrePivot = FVector(1, 1, 1);
    F.Actor->DrawScale = 2;
    F.Actor->DrawScale3D = FVector(1, 1, 3);
    const FVector P = I->MeshToWorld().TransformFVector(FVector(1, 1, 1));
    EXPECT_NEAR(P.X, 10 + 1 + 2, 1e-5);
    EXPECT_NEAR(P.Y, 20 + 1 + 2, 1e-5);
    EXPECT_NEAR(P.Z, 30 + 1 + 6, 1e-5);
    // The mesh's offset is taken off unless skipped; a locked root turns by
    // the locked rotation, not the owner's.
    F.Mesh->LocalOffset = FVector(1, 0, 0);
    EXPECT_NEAR(I->MeshToWorld().TransformFVector(FVector(1, 1, 1)).X, 11, 1e-5);
    I->bSkipMeshOffset = 1;
    EXPECT_NEAR(I->MeshToWorld().TransformFVector(FVector(1, 1, 1)).X, 13, 1e-5);
    I->bSkipMeshOffset = 0;
    F.Mesh->LocalOffset = FVector(0, 0, 0);
    F.Actor->DrawScale = 1;
    F.Actor->DrawScale3D = FVector(1, 1, 1);
    F.Actor->Rotation = FRotator(0, 16384, 0);
    I->bRootMotionLocked = 1;
    I->LockedRotation = FRotator(0, 0, 0);
    EXPECT_NEAR(I->MeshToWorld().TransformFVector(FVector(1, 0, 0)).X, 12, 1e-4);

    // The scale is the mesh's: every instance sees it.
    F.Mesh->BoundingSphere = FSphere(FVector(0, 0, 0), 64);
    I->SetScale(FVector(1, -3, 2));
    EXPECT_EQ(F.Mesh->LocalScale, FVector(1, -3, 2));
    EXPECT_FLOAT_EQ(F.Mesh->LodSetting(0), 64 * 0.0390625f * 3);
}

TEST(RootMotion, DeltasFromStoredValuesWithoutAnActor)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    I->SetActor(nullptr);
    I->bSkeletonDirty = 1;
    I->LastRootRotation = FRotator(5, 1000, 7);
    I->RootRotation = FRotator(0, 3000, 0);
    I->RootLocation = FVector(5, 0, 0);
    EXPECT_EQ(I->GetRootRotationDelta(), FRotator(0, -2000, 0));
    EXPECT_EQ(I->LastRootRotation, FRotator(0, 3000, 0));
    EXPECT_EQ(I->GetRootLocationDelta(), FVector(5, 0, 0));
    EXPECT_EQ(I->GetRootLocationDelta(), FVector(0, 0, 0)) << "nothing moved since";
    EXPECT_EQ(I->GetRootLocation(), FVector(5, 0, 0));
    // Locking without an actor answers 0, yet the flags change.
    I->RootMotionMode = 3;
    EXPECT_EQ(I->LockRootMotion(1, 1), 0);
    EXPECT_EQ(I->bRootMotionLocked, 1);
    EXPECT_EQ(I->bSkeletonDirty, 1);
    EXPECT_EQ(I->RootMotionMode, 3);
}

TEST(RootMotion, TheRootMovesTheActorAcrossLoops)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    F.Actor->Rotation = FRotator(0, 500, 0);
    F.Play(0, "Root", 0.0f);
    // (A root sample in the tick of the last full evaluation takes that
    // evaluation's root: start in a tick of its own.)
    GTicks++;
    ASSERT_EQ(I->LockRootMotion(1, 1), 1);
    EXPECT_EQ(I->RootMotionMode, 1);
    EXPECT_EQ(I->LockedRotation, FRotator(0, 500, 0));
    EXPECT_EQ(I->GetRootLocationDelta(), FVector(0, 0, 0)) << "the deltas restart at the lock";

    // Each step: the frame advances (the update marks the pose stale).
    auto Step = [&](FLOAT Frame) {
        GTicks++;
        I->Channels(0).Frame = Frame;
        I->bSkeletonDirty = 1;
        return I->GetRootLocationDelta();
    };
    // The lock frame's rotation turns the root's motion into the actor's
    // frame; measure along the root's own track through RootBoneCoords[0].
    const FVector First = Step(0.5f);
    EXPECT_NEAR(I->RootBoneCoords[0].Origin.X, 7.5f, 1e-4);
    EXPECT_NEAR(First.Size(), 7.5f, 1e-3);
    EXPECT_NEAR(Step(0.9f).Size(), 2.5f, 1e-3) << "past the last key the root unrolls";
    // Wrapped round: the delta still goes forwards and the lock restarts.
    EXPECT_NEAR(Step(0.1f).Size(), 1.5f, 1e-3);
    EXPECT_EQ(I->bRelockRootMotion, 0);
    EXPECT_NEAR(Step(0.2f).Size(), 1.5f, 1e-3);
    EXPECT_EQ(I->GetRootRotationDelta(), FRotator(0, 0, 0));

    // Releasing keeps the mode and the locked rotation.
    EXPECT_EQ(I->LockRootMotion(0, 7), 1);
    EXPECT_EQ(I->RootMotionMode, 1);
    EXPECT_EQ(I->bRootMotionLocked, 0);
    EXPECT_EQ(I->LockedRotation, FRotator(0, 500, 0));
}

TEST(RootMotion, ARemotePawnFollowsItsPhysicsMode)
{
    FPoseFixture F;
    APawn* Pawn = NewMeshObject<APawn>();
    Pawn->Level = NewMeshObject<ALevelInfo>();
    Pawn->DrawType = DT_Mesh;
    Pawn->Mesh = F.Mesh;
    Pawn->DrawScale = 1;
    Pawn->DrawScale3D = FVector(1, 1, 1);
    USkeletalMeshInstance* I = Cast<USkeletalMeshInstance>(F.Mesh->MeshGetInstance(Pawn));
    INT Count = 0;
    Pawn->Physics = PHYS_RootMotion;
    GTicks++;
    I->GetFrame(Pawn, nullptr, nullptr, 0, Count, 2);
    EXPECT_EQ(I->bRootMotionLocked, 1);
    EXPECT_EQ(I->RootMotionMode, 0) << "no deltas for the physics";
    Pawn->Physics = PHYS_Walking;
    GTicks++;
    I->GetFrame(Pawn, nullptr, nullptr, 0, Count, 2);
    EXPECT_EQ(I->bRootMotionLocked, 0);
    // Net mode 1 leaves it alone.
    Pawn->Level->NetMode = 1;
    Pawn->Physics = PHYS_RootMotion;
    GTicks++;
    I->GetFrame(Pawn, nullptr, nullptr, 0, Count, 2);
    EXPECT_EQ(I->bRootMotionLocked, 0);
}
