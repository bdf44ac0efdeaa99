/*
 * Builds a small skeleton and its animations in code, plays them through the engine's mesh
 * instance, and works out the same pose with the plain RefPose functions for comparison. The
 * constructor makes mesh, animation, actor and instance in that order, since each step uses the
 * one before. A test then puts sequences on channels with Play, runs Evaluate, and compares the
 * instance's cached bones with Reference through PoseError. Both sides read the same packed keys,
 * so rounding in the packing does not count as a pose error.
 */
#include "PoseFixture.h"

#include <cmath>

FQuat AxisAngle(FVector Axis, FLOAT Angle)
{
    // The axis is normalised first, so callers may pass one of any length; the half angle in sine
    // and cosine is what makes the quaternion turn by the full Angle.
    const FVector A = Axis.SafeNormal();
    const FLOAT S = std::sin(Angle * 0.5f);
    return FQuat(A.X * S, A.Y * S, A.Z * S, std::cos(Angle * 0.5f));
}

FQuatComp ToComp(const FQuat& Q)
{
    // Maps -1..1 onto -32767..32767, so components must come from a unit quaternion to fit the 16
    // bits. Rounding is to the nearest step: 0.5 gives 16383.5, stored as 16384.
    auto C = [](FLOAT F) { return (SWORD)std::lround(F * 32767.0f); };
    return FQuatComp{C(Q.X), C(Q.Y), C(Q.Z), C(Q.W)};
}

FVectorComp ToComp(const FVector& V)
{
    // Positions are kept in hundredths, so 13.0 is stored as 1300 and the 16 bits reach about 327
    // units either way.
    auto C = [](FLOAT F) { return (SWORD)std::lround(F * 100.0f); };
    return FVectorComp{C(V.X), C(V.Y), C(V.Z)};
}

AnalogTrack& AddTrack(MotionChunk& Chunk, const std::vector<FQuat>& Rotations, const std::vector<FVector>& Positions,
                      const std::vector<BYTE>& Times)
{
    // Placement new on the array appends to it. The returned reference points into Chunk.Tracks,
    // so a later AddTrack on the same chunk may leave it dangling.
    AnalogTrack& T = *new (Chunk.Tracks) AnalogTrack();
    for (const FQuat& Q : Rotations)
        new (T.KeyQuats) FQuatComp(ToComp(Q));
    for (const FVector& V : Positions)
        new (T.KeyPositions) FVectorComp(ToComp(V));
    for (BYTE Time : Times)
        new (T.KeyTimes) BYTE(Time);
    // Without stored times the key count comes from the rotations; positions may be fewer, as in
    // "Holes" with two rotations and one position.
    if (Times.empty())
        T.UniformKeyCount = (DWORD)Rotations.size();
    return T;
}

namespace
{
// A parent comes before its children, and the root is its own parent; walks up the tree must stop
// at 0.
const INT Parents[] = {0, 0, 0, 2, 1, 4, 5};
constexpr INT NumBones = 7;

MotionChunk& AddChunk(UMeshAnimation* Anim, const char* Name, FLOAT TrackTime)
{
    // Sequence and chunk are appended together. Finish filling the returned chunk before adding
    // the next, because growing MotionChunks may move it.
    AddSequence(Anim, Name, 10, 30);
    MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
    Chunk.TrackTime = TrackTime;
    return Chunk;
}

// Key k of bone b of a moving sequence: a turn about a tilted axis and an
// offset that grows with the key.
FQuat MovingRotation(INT b, INT k, FLOAT Speed)
{
    // Bone 2, key 3 at speed 1 turns by 0.2 + 1.05 + 0.2 = 1.45 radians. The axis has Y fixed at
    // 1, so it cannot vanish.
    return AxisAngle(FVector(0.3f * b, 1.0f, 0.5f + 0.1f * k), Speed * (0.2f + 0.35f * k + 0.1f * b));
}
FVector MovingPosition(INT b, INT k)
{
    // Bone 2, key 3 stands at (13, 1, 1.5). The values are multiples of 0.5, which the packed form
    // holds exactly.
    return FVector(10.0f + k, 2.0f * b - k, 0.5f * k);
}
} // namespace

FPoseFixture::FPoseFixture()
{
    Mesh = NewMeshObject<USkeletalMesh>();
    for (INT b = 0; b < NumBones; b++)
    {
        char Name[8] = {'B', (char)('0' + b), 0};
        FMeshBone& Bone = AddBone(Mesh, Name, Parents[b]);
        Bone.Rotation = AxisAngle(FVector(1, 0.2f * b, 0), 0.1f * b);
        Bone.Position = FVector(b ? 8.0f : 0.0f, 1.0f, 0.0f);
    }
    Mesh->LocalScale = FVector(1, 1, 1);
    Anim = NewMeshObject<UMeshAnimation>();
    // Same names in the same order as the mesh's bones, so track b belongs to mesh bone b;
    // ReferenceLocal indexes both with one number.
    for (const FMeshBone& Bone : Mesh->RefBones)
        new (Anim->AnimBones) FNamedBone{Bone.Name, 0};

    MotionChunk& A = AddChunk(Anim, "A", 4.0f);
    for (INT b = 0; b < NumBones; b++)
        AddTrack(A, {MovingRotation(b, 0, 1), MovingRotation(b, 1, 1), MovingRotation(b, 2, 1), MovingRotation(b, 3, 1)},
                 {MovingPosition(b, 0), MovingPosition(b, 1), MovingPosition(b, 2), MovingPosition(b, 3)});
    MotionChunk& B = AddChunk(Anim, "B", 6.0f);
    // The keys are shuffled and turn the other way at twice the angle, so "B" cannot be mistaken
    // for "A". The last key at 5 leaves a stretch before the track's end at 6.
    for (INT b = 0; b < NumBones; b++)
        AddTrack(B, {MovingRotation(b, 3, -2), MovingRotation(b, 1, -2), MovingRotation(b, 0, -2)},
                 {MovingPosition(b, 2), MovingPosition(b, 0), MovingPosition(b, 1)}, {0, 2, 5});
    MotionChunk& Root = AddChunk(Anim, "Root", 3.0f);
    AddTrack(Root, {FQuat(0, 0, 0, 1), FQuat(0, 0, 0, 1), FQuat(0, 0, 0, 1)},
             {FVector(0, 0, 0), FVector(5, 0, 0), FVector(10, 0, 0)});
    // Starts at 1 because the root's track was added above; tracks must be appended in bone order.
    for (INT b = 1; b < NumBones; b++)
        AddTrack(Root, {Mesh->RefBones(b).Rotation}, {Mesh->RefBones(b).Position});
    MotionChunk& Holes = AddChunk(Anim, "Holes", 4.0f);
    // Bone 3 still gets a track, only without keys, so that tracks 4 to 6 keep their indices.
    for (INT b = 0; b < NumBones; b++)
        if (b == 3)
            new (Holes.Tracks) AnalogTrack();
        else
            AddTrack(Holes, {MovingRotation(b, 0, 1), MovingRotation(b, 1, 1)}, {MovingPosition(b, 0)});
    Mesh->DefaultAnimation = Anim;

    Actor = NewMeshObject<AAnimTestActor>();
    Actor->DrawType = DT_Mesh;
    Actor->Mesh = Mesh;
    Actor->DrawScale = 1.0f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Actor));
}

MeshAnimChannel& FPoseFixture::Play(INT Channel, const char* Sequence, FLOAT Frame)
{
    // Grows just far enough: with one channel present, asking for channel 2 adds two. Added
    // channels start zeroed, and the returned reference lets the caller set weights and flags; it
    // may dangle once a later Play grows the array.
    if (Instance->Channels.Num() <= Channel)
        Instance->Channels.AddZeroed(Channel + 1 - Instance->Channels.Num());
    Instance->SetAnimSequence(Channel, FName(Sequence));
    MeshAnimChannel& C = Instance->Channels(Channel);
    // Written after the sequence is set, so the requested frame stands whatever SetAnimSequence
    // did to it.
    C.Frame = Frame;
    return C;
}

void FPoseFixture::Evaluate(DWORD Mode)
{
    // A new tick keeps the pose cached in the previous one from being handed back. Tests that want
    // the same tick call GetFrame themselves.
    GTicks++;
    INT Count = 0;
    Instance->GetFrame(Actor, nullptr, nullptr, 0, Count, Mode);
}

void FPoseFixture::ReferenceLocal(const char* Sequence, FLOAT Frame, std::vector<RefPose::Quat>& Q,
                                  std::vector<std::array<float, 3>>& P) const
{
    // The result is used without a check, so the sequence must exist in the animation.
    const MotionChunk* M = Anim->GetMovement(FName(Sequence));
    Q.resize(NumBones);
    P.resize(NumBones);
    for (INT b = 0; b < NumBones; b++)
    {
        const AnalogTrack& T = M->Tracks(b);
        // A track without keys falls back to the bone's reference pose. Otherwise the frame, a
        // fraction of the sequence, is scaled to track time: 0.5 of "B" is time 3.
        if (T.KeyQuats.Num == 0)
        {
            const FMeshBone& Bone = Mesh->RefBones(b);
            Q[b] = {Bone.Rotation.X, Bone.Rotation.Y, Bone.Rotation.Z, Bone.Rotation.W};
            P[b] = {Bone.Position.X, Bone.Position.Y, Bone.Position.Z};
            continue;
        }
        RefPose::Sample(T, M->TrackTime, M->TrackTime * Frame, Q[b], P[b].data());
    }
}

std::vector<RefPose::Bone> FPoseFixture::Compose(const std::vector<RefPose::Quat>& Q,
                                                 const std::vector<std::array<float, 3>>& P) const
{
    std::vector<RefPose::Bone> Out(NumBones);
    // The cast relies on std::array<float, 3> lying in memory as three plain floats, one bone
    // after another.
    RefPose::Compose(*Mesh, Q.data(), (const float(*)[3])P.data(), Out.data());
    return Out;
}

std::vector<RefPose::Bone> FPoseFixture::Reference(const char* Sequence, FLOAT Frame) const
{
    std::vector<RefPose::Quat> Q;
    std::vector<std::array<float, 3>> P;
    ReferenceLocal(Sequence, Frame, Q, P);
    return Compose(Q, P);
}

FLOAT PoseError(const USkeletalMeshInstance* Instance, const std::vector<RefPose::Bone>& Ref)
{
    // A differing bone count starts the error at 1e9, which fails any sensible tolerance, while
    // the loop still stays within both lists.
    FLOAT Error = Instance->CachedBoneCoords.Num() == (INT)Ref.size() ? 0.0f : 1e9f;
    for (INT b = 0; b < Instance->CachedBoneCoords.Num() && b < (INT)Ref.size(); b++)
    {
        const FCoords& C = Instance->CachedBoneCoords(b);
        const FVector* Axes[3] = {&C.XAxis, &C.YAxis, &C.ZAxis};
        for (INT i = 0; i < 3; i++)
        {
            Error = std::fmax(Error, std::fabs(C.Origin[i] - Ref[b].Origin[i]));
            for (INT j = 0; j < 3; j++)
                Error = std::fmax(Error, std::fabs((*Axes[i])[j] - Ref[b].Axis[i][j]));
        }
    }
    return Error;
}

FLOAT CoordsError(const TArray<FCoords>& A, const TArray<FCoords>& B)
{
    // Unlike PoseError this returns at once on differing counts, so the loop can index both arrays
    // by A's size; two empty arrays give 0.
    if (A.Num() != B.Num())
        return 1e9f;
    FLOAT Error = 0;
    for (INT b = 0; b < A.Num(); b++)
        for (INT i = 0; i < 3; i++)
        {
            Error = std::fmax(Error, std::fabs(A(b).Origin[i] - B(b).Origin[i]));
            Error = std::fmax(Error, std::fabs(A(b).XAxis[i] - B(b).XAxis[i]));
            Error = std::fmax(Error, std::fabs(A(b).YAxis[i] - B(b).YAxis[i]));
            Error = std::fmax(Error, std::fabs(A(b).ZAxis[i] - B(b).ZAxis[i]));
        }
    return Error;
}
