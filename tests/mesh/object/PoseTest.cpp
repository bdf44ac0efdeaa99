// Pose evaluation against the plain reference evaluator: sampling, the
// per-tick cache, blending channels, tweening, global poses, the root
// sample and the debug outputs.
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PoseFixture.h"
#include "materials/XnCanvas.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnController.h"
#include "world/XnLevel.h"

// A canvas that keeps the text printed on it and where its pen stood.
class URecordingCanvas : public UCanvas
{
    DECLARE_CLASS(URecordingCanvas, UCanvas, 0, MeshTest)
public:
    struct FLine
    {
        std::string Text;
        FLOAT X, Y;
        FColor Colour;
    };
    std::vector<FLine> Lines;

    URecordingCanvas() {}
    // Font and centring are ignored. Position and colour are copied at the time of the call, and
    // the pen is not advanced, so any movement of PosY seen by a test was made by the code that
    // prints.
    void WrappedPrintf(UFont*, UBOOL, const char* Format, ...) override
    {
        char Text[4096];
        va_list Args;
        va_start(Args, Format);
        appVsnprintf(Text, (INT)sizeof(Text), Format, Args);
        va_end(Args);
        Lines.push_back({Text, PosX, PosY, DrawColor});
    }
};
IMPLEMENT_CLASS(URecordingCanvas)

namespace
{
// Bound for PoseError, which is the worst single component of any bone's origin or axes, not an
// average.
constexpr FLOAT Tolerance = 1e-5f;

using FLocalQ = std::vector<RefPose::Quat>;
using FLocalP = std::vector<std::array<float, 3>>;

// The reference pose of the mesh (no animation).
void ReferenceBones(const USkeletalMesh* Mesh, FLocalQ& Q, FLocalP& P)
{
    // Emptied first because tests reuse the same vectors. The result is local to each parent and
    // has to go through Compose before it can be compared with cached bones.
    Q.clear();
    P.clear();
    for (const FMeshBone& B : Mesh->RefBones)
    {
        Q.push_back({B.Rotation.X, B.Rotation.Y, B.Rotation.Z, B.Rotation.W});
        P.push_back({B.Position.X, B.Position.Y, B.Position.Z});
    }
}

// Whether bone b lies in the subtree of Start.
bool InSubtree(const USkeletalMesh* Mesh, INT b, INT Start)
{
    // Climbs from b through the parents. Start is tested before the root, so Start 0 accepts every
    // bone; the root is its own parent, so without the second test the climb would not end. Bone 6
    // reaches 5 in one step; bone 3 goes 2, 0 and is outside 5's subtree.
    for (INT a = b;; a = Mesh->RefBones(a).Parent)
    {
        if (a == Start)
            return true;
        if (a == 0)
            return false;
    }
}

} // namespace

TEST(Pose, OneChannelMatchesTheReference)
{
    // The frames cover the first key, places between keys and, for "B", time 5.94 (0.99 of 6),
    // past its last stored key at 5.
    for (const char* Sequence : {"A", "B"})
        for (FLOAT Frame : {0.0f, 0.3f, 0.55f, 0.99f})
        {
            FPoseFixture F;
            F.Play(0, Sequence, Frame);
            F.Evaluate();
            EXPECT_LT(PoseError(F.Instance, F.Reference(Sequence, Frame)), Tolerance) << Sequence << " " << Frame;
            EXPECT_EQ(F.Instance->bPoseCacheValid, 1);
            // Reversed: sampled at the mirrored time.
            F.Instance->Channels(0).bReverse = 1;
            // With Frame 0.3 the channel stands at 0.85 while the expected pose is taken forward
            // at 0.15, so the test fails if the reverse flag is ignored.
            F.Play(0, Sequence, 1.0f - Frame * 0.5f);
            F.Evaluate();
            EXPECT_LT(PoseError(F.Instance, F.Reference(Sequence, Frame * 0.5f)), Tolerance) << Sequence << " rev";
        }
    // The mesh's inverse reference pose is made once.
    FPoseFixture F;
    // Nothing plays on this fixture; evaluating it is enough to have the mesh's inverse list
    // filled.
    F.Evaluate();
    ASSERT_EQ(F.Mesh->RefPoseInverse.Num(), 7);
    FLocalQ Q;
    FLocalP P;
    ReferenceBones(F.Mesh, Q, P);
    const std::vector<RefPose::Bone> Ref = F.Compose(Q, P);
    for (INT b = 0; b < 7; b++)
    {
        // The inverse takes the bone's reference origin to 0.
        const FVector O(Ref[b].Origin[0], Ref[b].Origin[1], Ref[b].Origin[2]);
        const FCoords& Inv = F.Mesh->RefPoseInverse(b);
        // Applying the inverse means turning the point into its axes and then adding its origin,
        // so this sum is where the bone's reference origin lands.
        EXPECT_LT((Inv.Origin + O.TransformVectorBy(Inv)).Size(), 1e-4) << b;
    }
}

TEST(Pose, OneEvaluationPerTickAndFrame)
{
    FPoseFixture F;
    // Starts without any channel to show that evaluation makes channel 0 itself, with room for
    // exactly one.
    F.Instance->Channels.Empty();
    F.Evaluate();
    ASSERT_EQ(F.Instance->Channels.Num(), 1) << "channel 0 made";
    EXPECT_EQ(F.Instance->Channels.Capacity, 1);
    FLocalQ Q;
    FLocalP P;
    ReferenceBones(F.Mesh, Q, P);
    EXPECT_LT(PoseError(F.Instance, F.Compose(Q, P)), Tolerance) << "nothing plays: the reference pose";

    F.Play(0, "A", 0.3f);
    F.Evaluate();
    // A planted value no pose would produce: it survives only if the next call does not rebuild
    // the skeleton. GetFrame is called directly because Evaluate would start a new tick.
    F.Instance->CachedBoneCoords(3).Origin = FVector(999, 0, 0);
    INT Count = 0;
    F.Instance->GetFrame(F.Actor, nullptr, nullptr, 0, Count, 2);
    EXPECT_EQ(F.Instance->CachedBoneCoords(3).Origin.X, 999.0f) << "same tick, same frame: kept";
    // The tick is unchanged, so a new frame on the channel has to be enough to discard the cached
    // pose, the planted value included.
    F.Instance->Channels(0).Frame = 0.4f;
    F.Instance->GetFrame(F.Actor, nullptr, nullptr, 0, Count, 2);
    EXPECT_LT(PoseError(F.Instance, F.Reference("A", 0.4f)), Tolerance) << "another frame: evaluated";
    F.Evaluate();
    // The answer covers the tick of the evaluation and the one after it, so it turns to 0 on the
    // second increment below.
    EXPECT_EQ(F.Instance->WasSkeletonUpdated(), 1);
    GTicks++;
    EXPECT_EQ(F.Instance->WasSkeletonUpdated(), 1) << "the tick after";
    GTicks++;
    EXPECT_EQ(F.Instance->WasSkeletonUpdated(), 0) << "two ticks on";
}

// The mesh's placement is made again within a tick whenever one of its
// inputs changed, and when the field was written since: the same bits as a
// first evaluation with those inputs.
TEST(Pose, ThePlacementFollowsEveryInputWithinATick)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FPoseFixture&);
    };
    // Each entry disturbs the inputs in one way after a pose was made. Pitch, yaw and roll appear
    // apart because a comparison that left out one component would still pass the others.
    const FCase Cases[] = {
        {"location", [](FPoseFixture& F) { F.Actor->Location.Y += 3.0f; }},
        {"pre-pivot", [](FPoseFixture& F) { F.Actor->PrePivot.Z = -2.0f; }},
        {"rotation", [](FPoseFixture& F) { F.Actor->Rotation.Yaw += 4096; }},
        {"roll", [](FPoseFixture& F) { F.Actor->Rotation.Roll += 4096; }},
        {"draw scale", [](FPoseFixture& F) { F.Actor->DrawScale = 1.5f; }},
        {"draw scale 3D", [](FPoseFixture& F) { F.Actor->DrawScale3D.X = 2.0f; }},
        {"mesh scale", [](FPoseFixture& F) { F.Mesh->LocalScale.Z = 0.5f; }},
        {"mesh offset", [](FPoseFixture& F) { F.Mesh->LocalOffset = FVector(0, 1, 2); }},
        {"mesh rotation", [](FPoseFixture& F) { F.Mesh->LocalRotation.Pitch = 2000; }},
        {"mesh roll", [](FPoseFixture& F) { F.Mesh->LocalRotation.Roll = 2000; }},
        {"mesh transform skipped", [](FPoseFixture& F) { F.Instance->bSkipMeshTransform = 1; }},
        {"root motion's rotation",
         [](FPoseFixture& F) {
             // Under the lock the placement must follow LockedRotation in place of the actor's own
             // rotation.
             F.Instance->bRootMotionLocked = 1;
             F.Instance->LockedRotation = FRotator(0, 9000, 0);
         }},
        {"root motion's roll",
         [](FPoseFixture& F) {
             // The locked rotation equals the actor's but for 50 units of roll, so only that small
             // difference can trigger a new placement.
             F.Instance->bRootMotionLocked = 1;
             F.Instance->LockedRotation = F.Actor->Rotation;
             F.Instance->LockedRotation.Roll += 50;
         }},
    };
    // Location, rotation, mesh rotation and mesh offset are given values other than zero, so the
    // placement is built from all of them before a case changes one.
    auto Setup = [](FPoseFixture& F) {
        F.Actor->Location = FVector(10, 20, 30);
        F.Actor->Rotation = FRotator(100, 2000, 300);
        F.Mesh->LocalRotation = FRotator(0, 16384, 0);
        F.Mesh->LocalOffset = FVector(1, 0, 0);
        F.Play(0, "A", 0.3f);
    };
    for (const FCase& Case : Cases)
    {
        // This fixture makes its placement, has the input changed, and is asked again in the same
        // tick. The second one has the change from the start and evaluates once; it supplies the
        // expected value.
        FPoseFixture Changed;
        Setup(Changed);
        Changed.Evaluate();
        const FCoords Before = Changed.Instance->CachedMeshCoords;
        Case.Change(Changed);
        INT Count = 0;
        Changed.Instance->GetFrame(Changed.Actor, nullptr, nullptr, 0, Count, 2);

        FPoseFixture First;
        Setup(First);
        Case.Change(First);
        First.Evaluate();
        // Compared as raw bytes, so even a difference in the last bit of one component fails.
        EXPECT_EQ(appMemcmp(&Changed.Instance->CachedMeshCoords, &First.Instance->CachedMeshCoords, sizeof(FCoords)), 0)
            << Case.Name;
        // Guards the case itself: if the change did not alter the placement, the equality above
        // would hold even with a stale one.
        EXPECT_NE(appMemcmp(&Changed.Instance->CachedMeshCoords, &Before, sizeof(FCoords)), 0) << Case.Name;
    }
    // Written since, in any word (the last is a fourth one): made again
    // from the same inputs.
    for (INT Word = 0; Word < 16; Word += 5)
    {
        FPoseFixture F;
        Setup(F);
        F.Evaluate();
        const FCoords Made = F.Instance->CachedMeshCoords;
        ((DWORD*)&F.Instance->CachedMeshCoords)[Word] ^= 1;
        INT Count = 0;
        // No input has changed here, only one bit of the stored result, so the stored placement
        // itself has to be checked for the difference to be found.
        F.Instance->GetFrame(F.Actor, nullptr, nullptr, 0, Count, 2);
        EXPECT_EQ(appMemcmp(&F.Instance->CachedMeshCoords, &Made, sizeof(FCoords)), 0) << Word;
    }
}

TEST(Pose, ChannelsBlendByWeightFromTheirStartBones)
{
    FLocalQ QA, QB;
    FLocalP PA, PB;
    struct FCase
    {
        const char* What;
        FLOAT Alpha, BlendInTime, Frame;
        INT StartBone, bGlobalPose;
        FLOAT ExpectWeight;
    };
    // The expected weight is the alpha times how far the blend-in has come: frame 0.1 of a
    // blend-in of 0.25 gives 0.4. A blend-in of 0 means the alpha counts in full.
    const FCase Cases[] = {
        {"alpha 0 adds nothing", 0.0f, 0, 0.5f, 0, 0, 0},
        {"alpha 0 with a global pose adds nothing", 0.0f, 0, 0.5f, 2, 1, 0},
        {"alpha 1 from bone 5: bones 5 and 6 only", 1.0f, 0, 0.5f, 5, 0, 1},
        {"blend-in 0.25 at 0.1: weight 0.4", 1.0f, 0.25f, 0.1f, 0, 0, 0.4f},
        {"half weight from bone 2", 0.5f, 0, 0.5f, 2, 0, 0.5f},
    };
    for (const FCase& Case : Cases)
    {
        FPoseFixture F;
        F.Play(0, "A", 0.3f);
        MeshAnimChannel& C = F.Play(1, "B", Case.Frame);
        C.BlendAlpha = Case.Alpha;
        C.BlendInTime = Case.BlendInTime;
        C.StartBone = Case.StartBone;
        C.bGlobalPose = Case.bGlobalPose;
        F.Evaluate();
        // Sampled afresh for each case, because the blend below writes its result back into QA and
        // PA.
        F.ReferenceLocal("A", 0.3f, QA, PA);
        F.ReferenceLocal("B", Case.Frame, QB, PB);
        // The expectation is built on local poses: bones under the start bone are blended and the
        // rest keep channel 0's values. Composing afterwards carries a changed parent down to its
        // children.
        for (INT b = 0; b < 7; b++)
            if (InSubtree(F.Mesh, b, Case.StartBone) && Case.ExpectWeight > 0)
                RefPose::Blend(QA[b], PA[b].data(), QB[b], PB[b].data(), Case.ExpectWeight);
        EXPECT_LT(PoseError(F.Instance, F.Compose(QA, PA)), Tolerance) << Case.What;
    }

    // A negative frame while blending in: nothing from the channel.
    FPoseFixture F;
    F.Play(0, "A", 0.3f);
    // Evaluated once before channel 1 exists, so a cached pose of "A" is present when the negative
    // frame arrives.
    F.Evaluate();
    MeshAnimChannel& C = F.Play(1, "B", -0.1f);
    C.BlendAlpha = 1;
    C.BlendInTime = 0.25f;
    F.Evaluate();
    EXPECT_LT(PoseError(F.Instance, F.Reference("A", 0.3f)), Tolerance);

    // Over bones no earlier channel set: from the reference pose.
    FPoseFixture G;
    // With no linkup channel 0 sets no bones although it has a sequence, which leaves channel 1 as
    // the first to reach them.
    G.Play(0, "A", 0.3f).LinkupIndex = -1;
    G.Play(1, "B", 0.5f).BlendAlpha = 0.5f;
    G.Evaluate();
    ReferenceBones(G.Mesh, QA, PA);
    G.ReferenceLocal("B", 0.5f, QB, PB);
    // At alpha 0.5 the result lies halfway between the reference pose and "B"; a channel taken at
    // full weight for being first would give "B" alone.
    for (INT b = 0; b < 7; b++)
        RefPose::Blend(QA[b], PA[b].data(), QB[b], PB[b].data(), 0.5f);
    EXPECT_LT(PoseError(G.Instance, G.Compose(QA, PA)), Tolerance);
}

TEST(Pose, AGlobalPoseChannelBendsItsStartBone)
{
    FPoseFixture F;
    F.Play(0, "A", 0.3f);
    MeshAnimChannel& C = F.Play(1, "B", 0.5f);
    C.BlendAlpha = 1;
    C.StartBone = 2;
    C.bGlobalPose = 1;
    F.Evaluate();
    // Both sequences are composed on their own from the root. That gives bone 2's orientation in
    // B's full hierarchy, which differs from B's local rotation placed under A's root.
    const std::vector<RefPose::Bone> A = F.Reference("A", 0.3f), B = F.Reference("B", 0.5f);
    const TArray<FCoords>& Bones = F.Instance->CachedBoneCoords;
    // Bone 2 takes the rotation it has in the channel's own hierarchy and
    // keeps its place; its child follows in the channel's pose.
    for (INT i = 0; i < 3; i++)
    {
        EXPECT_NEAR(Bones(2).Origin[i], A[2].Origin[i], 1e-4);
        EXPECT_NEAR(Bones(2).XAxis[i], B[2].Axis[0][i], 1e-4);
        EXPECT_NEAR(Bones(2).ZAxis[i], B[2].Axis[2][i], 1e-4);
        EXPECT_NEAR(Bones(3).YAxis[i], B[3].Axis[1][i], 1e-4);
        // Bone 1 hangs from the root beside bone 2, so the channel starting at bone 2 must not
        // touch it; the tolerance is tighter here.
        EXPECT_NEAR(Bones(1).XAxis[i], A[1].Axis[0][i], 1e-6) << "outside the channel";
    }
    // The cached local rotation is rederived to give the bent bone.
    FCoords Local = FQuaternionCoords(F.Instance->CachedBoneQuats(2));
    // Bone 2's parent is bone 0, so placing the local rotation under bone 0 must give back the
    // bent axes. A local rotation left as sampled from the channel would not match them.
    Local = Local.ApplyPivot(Bones(0));
    EXPECT_NEAR(Local.XAxis.X, Bones(2).XAxis.X, 1e-4);
    EXPECT_NEAR(Local.YAxis.Z, Bones(2).YAxis.Z, 1e-4);
}

TEST(Pose, TweensFromTheCachedPoseTowardsTheFirstKey)
{
    FLocalQ Q, QB;
    FLocalP P, PB;
    for (INT bReverse = 0; bReverse < 2; bReverse++)
    {
        FPoseFixture F;
        F.Play(0, "A", 0.3f);
        F.Evaluate();
        // Q and P hold what the instance has cached, and they go on standing for it: each tween
        // step below updates them in place.
        F.ReferenceLocal("A", 0.3f, Q, P);
        // The target: B's first key, or its last (time 5 of 6) reversed.
        F.ReferenceLocal("B", bReverse ? 5.0f / 6.0f : 0.0f, QB, PB);

        MeshAnimChannel& C = F.Play(0, "B", -0.1f);
        // The flag is set after Play and before the evaluation, since it decides which end of the
        // sequence is the target.
        C.bReverse = bReverse;
        F.Evaluate();
        EXPECT_FLOAT_EQ(C.TweenBaseFrame, -0.1f) << "-1 / 10 frames";
        EXPECT_EQ(C.TweenProgress, 0.0f);
        EXPECT_EQ(C.TweenSequence, FName("B"));
        // At progress 0 the pose has not moved yet, although the channel already names the new
        // sequence.
        EXPECT_LT(PoseError(F.Instance, F.Compose(Q, P)), Tolerance) << "p 0: the cached pose";

        // Progress goes from 0 to 0.5 to 0.75. Each step starts from the pose the previous one
        // left, so the share to blend is the gain over what remained: (0.75 - 0.5) / (1 - 0.5) =
        // 0.5, the same in both passes.
        for (FLOAT Expected : {0.5f, 0.75f})
        {
            C.Frame = C.TweenBaseFrame * 0.5f;
            F.Evaluate();
            EXPECT_FLOAT_EQ(C.TweenProgress, Expected);
            for (INT b = 0; b < 7; b++)
                RefPose::Blend(Q[b], P[b].data(), QB[b], PB[b].data(), 0.5f);
            EXPECT_LT(PoseError(F.Instance, F.Compose(Q, P)), Tolerance) << Expected << " rev " << bReverse;
        }
        // A frame that jumped out of the range restarts the bookkeeping.
        C.Frame = -0.5f;
        // -0.5 lies further back than the start of the tween at -0.1, so it cannot be progress
        // along it; the base and the progress are set as for a new tween.
        F.Evaluate();
        EXPECT_EQ(C.TweenProgress, 0.0f);
        EXPECT_FLOAT_EQ(C.TweenBaseFrame, -0.1f);
    }

    // Tweening into a sequence that is not there holds the cached pose.
    FPoseFixture F;
    F.Play(0, "A", 0.3f);
    F.Evaluate();
    // The name is written straight into the channel, not through Play, because no such sequence
    // exists to be set up.
    F.Instance->Channels(0).Sequence = FName("Nowhere");
    F.Instance->Channels(0).Frame = -0.05f;
    F.Evaluate();
    EXPECT_LT(PoseError(F.Instance, F.Reference("A", 0.3f)), Tolerance);
}

TEST(Pose, RootSampleLockAndEmptiedTracks)
{
    FPoseFixture F;
    USkeletalMeshInstance* I = F.Instance;
    // With identity lock coordinates, RootLocation can be compared directly with the sampled root
    // position.
    I->RootLockCoords = GMath.IdentityCoords;
    F.Play(0, "Root", 0.5f);
    F.Evaluate();
    // Mode 3 in the same tick gives that evaluation's root, sampling nothing.
    I->Channels(0).Frame = 0.6f;
    INT Count = 0;
    I->GetFrame(F.Actor, nullptr, nullptr, 0, Count, 3);
    // Frame 0.5 of track time 3 is 1.5, halfway between the keys at 5 and 10. Sampling again at
    // frame 0.6 would have given 9.
    EXPECT_NEAR(I->RootLocation.X, 7.5f, 1e-4);
    EXPECT_EQ(I->bSkeletonDirty, 0);
    // In a new tick it samples the root only (time 1.8: 5 + 0.8 * 5).
    I->CachedBoneCoords(4).Origin = FVector(999, 0, 0);
    // Evaluate moves to a new tick, so the earlier root no longer serves. The value planted in
    // bone 4 shows whether the other bones were built as well.
    F.Evaluate(3);
    EXPECT_NEAR(I->RootLocation.X, 9.0f, 1e-4);
    EXPECT_NEAR(I->RootBoneCoords[0].Origin.X, 9.0f, 1e-4);
    EXPECT_EQ(I->CachedBoneCoords(4).Origin.X, 999.0f) << "no skeleton";
    // Mode 3 never marks the tick as evaluated.
    I->GetFrame(F.Actor, nullptr, nullptr, 0, Count, 2);
    // Had the root-only call counted as this tick's evaluation, the full call would have kept the
    // planted 999.
    EXPECT_NE(I->CachedBoneCoords(4).Origin.X, 999.0f);

    // A locked root keeps its origin.
    I->bRootMotionLocked = 1;
    // The stored origin is unlike anything "Root" can sample, since that sequence keeps the root's
    // Y and Z at 0.
    I->LockedRootBoneCoords[0].Origin = FVector(1, 2, 3);
    I->LockedRotation = FRotator(0, 0, 0);
    F.Evaluate();
    EXPECT_EQ(I->CachedBoneCoords(0).Origin, FVector(1, 2, 3));

    // A track emptied at load samples as the bone's reference pose.
    FPoseFixture G;
    G.Play(0, "Holes", 0.5f);
    G.Evaluate();
    // Bone 3 has no keys; bones before and after it are compared too, so a slip in track order
    // would show.
    EXPECT_LT(PoseError(G.Instance, G.Reference("Holes", 0.5f)), Tolerance);
}

TEST(Pose, ThePoolOfSamplesIsNeverOverrun)
{
    // 300 bones, two full channels: 600 samples for 512 records.
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    UMeshAnimation* Anim = NewMeshObject<UMeshAnimation>();
    for (INT b = 0; b < 300; b++)
    {
        char Name[16];
        appSprintf(Name, "Bone%i", b);
        AddBone(Mesh, Name, b ? b - 1 : 0);
        new (Anim->AnimBones) FNamedBone{FName(Name), 0};
    }
    for (INT s = 0; s < 2; s++)
    {
        AddSequence(Anim, s ? "Two" : "One");
        MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
        Chunk.TrackTime = 1;
        // Each sequence holds one key, at X 1 for "One" and X 2 for "Two", so a bone's position
        // tells which channel it came from.
        for (INT b = 0; b < 300; b++)
            AddTrack(Chunk, {FQuat(0, 0, 0, 1)}, {FVector(1.0f + s, 0, 0)});
    }
    Mesh->DefaultAnimation = Anim;
    AAnimTestActor* Actor = NewMeshObject<AAnimTestActor>();
    Actor->DrawType = DT_Mesh;
    Actor->Mesh = Mesh;
    USkeletalMeshInstance* I = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Actor));
    I->PlayAnim(0, FName("One"), 1, 0, 0, 0, 0);
    I->PlayAnim(1, FName("Two"), 1, 0, 0, 0, 0);
    // At full weight the second channel replaces the first wherever it was sampled, so no bone
    // ends up between 1 and 2.
    I->Channels(1).BlendAlpha = 1;
    GTicks++;
    INT Count = 0;
    I->GetFrame(Actor, nullptr, nullptr, 0, Count, 2);
    // The second channel's first 212 bones made it; the rest keep the first's.
    EXPECT_EQ(I->CachedBonePositions(211).X, 2.0f);
    // The first channel takes 300 records and leaves 512 - 300 = 212, enough for bones 0 to 211.
    // Bone 212 is the first to go without.
    EXPECT_EQ(I->CachedBonePositions(212).X, 1.0f);
    EXPECT_EQ(I->CachedBonePositions(299).X, 1.0f);

    // The 257th bone given a director is refused, as is any once full.
    for (INT b = 0; b < 256; b++)
    {
        char Name[16];
        appSprintf(Name, "Bone%i", b);
        // Each name is a different bone, so each call takes up a director of its own until the
        // list is full.
        ASSERT_EQ(I->SetBoneRotation(FName(Name), FRotator(0, 1, 0), 0, 1, 0), 1);
    }
    EXPECT_EQ(I->SetBoneRotation(FName("Bone256"), FRotator(0, 1, 0), 0, 1, 0), 0);
    EXPECT_EQ(I->SetBoneLocation(FName("Bone3"), FVector(1, 0, 0), 1), 0) << "even for a bone it has";
    // The two refused calls must not have added an entry.
    EXPECT_EQ(I->BoneDirectors.Num(), 256);
}

TEST(Pose, DebugOutputs)
{
    FPoseFixture F;
    UNullViewport* Viewport = NewBareObject<UNullViewport>("Viewport");
    URecordingCanvas* Canvas = NewMeshObject<URecordingCanvas>();
    Viewport->Canvas = Canvas;
    FCameraSceneNode Node(Viewport, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.0f);
    F.Play(0, "A", 0.3f);
    // Half weight makes channel 1 the weighted one, set against channel 0 in the colour checks
    // below.
    F.Play(1, "B", 0.2f).BlendAlpha = 0.5f;
    // This channel exists but has no sequence, and so must not produce a statistics line.
    F.Play(2, "B", 0.2f).Sequence = NAME_None;

    Viewport->bShowSkeleton = 1;
    // The tick is advanced by hand because Evaluate passes no scene node, and the debug outputs
    // need the one made above.
    GTicks++;
    INT Count = 0;
    F.Instance->GetFrame(F.Actor, &Node, nullptr, 0, Count, 2);
    ASSERT_EQ(F.Instance->DebugBonePositions.Num(), 7);
    EXPECT_EQ(F.Instance->DebugBonePositions(6), F.Instance->CachedBoneCoords(6).Origin);
    EXPECT_EQ(F.Instance->DebugBoneParents(6), 5);

    // The statistics lines: one per channel with a sequence.
    APlayerController* Player = NewMeshObject<APlayerController>();
    // The statistics flag is read through the viewport's player, its level and the level's engine,
    // so this whole chain has to be in place before the flag can be switched.
    Player->XLevel = NewMeshObject<ULevel>();
    Player->XLevel->Engine = NewMeshObject<UNullEngine>();
    Viewport->Actor = Player;
    Canvas->PosY = 100;
    // The pen is set to 100 before this call, and with the flag off it must still be there for the
    // positions checked below.
    F.Instance->GetFrame(F.Actor, &Node, nullptr, 0, Count, 2);
    EXPECT_TRUE(Canvas->Lines.empty()) << "flag off";
    Player->XLevel->Engine->bShowAnimStats = 1;
    F.Instance->GetFrame(F.Actor, &Node, nullptr, 0, Count, 2);
    ASSERT_EQ(Canvas->Lines.size(), 2u);
    // The first line is printed 3 below the pen and each line then moves it up by 4: 103, 99, and
    // 95 left at the end.
    EXPECT_EQ(Canvas->Lines[0].Y, 100.0f + 3);
    EXPECT_EQ(Canvas->Lines[1].Y, 100.0f + 3 - 4);
    EXPECT_EQ(Canvas->PosY, 100.0f + 3 - 2 * 4);
    EXPECT_EQ(Canvas->Lines[1].X, 4.0f);
    EXPECT_EQ(Canvas->Lines[0].Colour, FColor(255, 255, 0, 255)) << "unweighted, forward";
    EXPECT_EQ(Canvas->Lines[1].Colour, FColor(255, 255, 255, 255)) << "weighted, forward";
    // The full text is compared, so the layout and number of decimals count too: frame 0.2 shows
    // as 0.20 and the alpha with six places.
    const std::string Expected = std::string(" Anim: [[1] (") + F.Actor->GetName() +
                                 ") Seq:{B} animframe: 0.20 frames: 10 tweening 0 alpha 0.500000 rate 0.000000 bone: 0]";
    EXPECT_EQ(Canvas->Lines[1].Text, Expected);
}
