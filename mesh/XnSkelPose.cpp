// Pose evaluation of a skeletal instance, its bone controllers and bone
// queries, the mesh-to-world transform and root motion.
#include <bit>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/FMalloc.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "mesh/XnSkelAnim.h"
#include "mesh/XnSkelCurrent.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/scene/FSceneNode.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// One sampled bone transform of a channel.
struct Twitch
{
    FQuat Rotation;
    FVector Position;
    INT BoneIndex;
    INT ChannelIndex;
};

// A global-pose channel's start bone: the system it has in the channel's
// own hierarchy, blended over the composed skeleton.
struct Bend
{
    FCoords Coords;
    INT BoneIndex;
    INT ChannelIndex;
    INT bTween;
    FLOAT TweenWeight;
};

// Bounds the records of one evaluation over its channels together, one per sampled bone and
// channel. With 100 mapped bones per channel, five whole-body channels take 500 records and a
// sixth gets the last 12.
enum { MAX_TRAFOHEAPSIZE = 512 };

// Fill state of a bone in one evaluation.
enum : BYTE
{
    // None means nothing has set the bone in this evaluation, so step 14.1 puts it back to the
    // reference pose. Set means its cached local pose was written. Hold keeps the cached pose of
    // the last evaluation by being anything other than None.
    FILL_None = 0,
    FILL_Set = 1,
    FILL_Hold = 2,
};

// The working records of one evaluation, shared by every instance: the
// pool of samples and the per-bone and per-channel scratch. Made on the
// first evaluation and kept (never freed), so evaluations allocate nothing
// once the arrays have grown.
struct FPoseScratch
{
    Twitch TrafoHeapArray[MAX_TRAFOHEAPSIZE];
    // The number of records in use. They lie in channel order, and step 12 relies on that to lay
    // higher channels over lower ones.
    INT Cursor = 0;
    UBOOL bOverflow = 0;
    BYTE FillState[MAX_SKELETAL_BONES];
    // Marks the start bone of the channel being sampled and the bones below it. One pass over
    // rising indices fills it from each parent's mark, so a parent must come before its children.
    BYTE InChannel[MAX_SKELETAL_BONES];
    TArray<FQuat> GlobalRotations;
    TArray<FVector> GlobalPositions;
    // The channel whose pose the Global arrays and GlobalStart hold, or -1. It lets
    // SetupChannelPose run once per channel, not once per bone.
    INT GlobalChannel = -1;
    FCoords GlobalStart;
    TArray<Bend> Bends;
    // Set while an evaluation uses the pool.
    UBOOL bBusy = 0;

    // The next record, or null once the pool is full.
    Twitch* Take(INT Bone, INT Channel)
    {
        // A full pool must not stop the evaluation. Callers skip the bone on null, and the flag
        // leads to one warning after sampling, not one per bone.
        if (Cursor >= MAX_TRAFOHEAPSIZE)
        {
            bOverflow = 1;
            return nullptr;
        }
        Twitch* T = &TrafoHeapArray[Cursor++];
        T->BoneIndex = Bone;
        T->ChannelIndex = Channel;
        return T;
    }
};

FPoseScratch& PoseScratch()
{
    static FPoseScratch* Scratch = new (appMalloc(sizeof(FPoseScratch), "FPoseScratch")) FPoseScratch;
    return *Scratch;
}

// Clears the pool's busy flag when the evaluation ends, also on a throw.
struct FPoolUse
{
    FPoseScratch& S;
    explicit FPoolUse(FPoseScratch& InS) : S(InS)
    {
        // The pool belongs to all instances, so a second evaluation started inside a first would
        // overwrite its records. GetFrame may call itself through LockRootMotion, but does so
        // before EvaluatePose claims the pool.
        if (S.bBusy)
            appErrorf("Pose evaluations overlap on the sample pool");
        S.bBusy = 1;
    }
    ~FPoolUse() { S.bBusy = 0; }
    FPoolUse(const FPoolUse&) = delete;
    FPoolUse& operator=(const FPoolUse&) = delete;
};

FLOAT Clamp01(FLOAT F)
{
    return F < 0.0f ? 0.0f : F > 1.0f ? 1.0f : F;
}

// A channel's weight over the layers below it, with its blend-in ramp.
FLOAT ChannelWeight(const MeshAnimChannel& C)
{
    // BlendInTime is in the units of Frame. With BlendAlpha 0.8, BlendInTime 0.2 and Frame 0.05
    // the weight is 0.8 * 0.05 / 0.2 = 0.2. A tweening channel (negative Frame) with a blend-in
    // weighs 0; without one it has its full BlendAlpha.
    if (C.BlendInTime > 0.0f)
    {
        if (C.Frame < 0.0f)
            return 0.0f;
        if (C.Frame < C.BlendInTime)
            return C.BlendAlpha * C.Frame / C.BlendInTime;
    }
    return C.BlendAlpha;
}

FCoords QuatCoords(const FQuat& Q, const FVector& Origin)
{
    FCoords C = FQuaternionCoords(Q);
    C.Origin = Origin;
    return C;
}

// The unit system turned by the inverse of R, then taken through Frame.
FCoords RotatedAxes(const FRotator& R, const FCoords& Frame)
{
    // The result replaces the whole system, origin included, so a caller that wants to turn a bone
    // in place saves the origin and puts it back.
    const FCoords D = GMath.IdentityCoords / R;
    FCoords Result = GMath.IdentityCoords;
    Result *= D;
    Result *= Frame;
    return Result;
}

void NormalizeAxes(FCoords& C)
{
    C.XAxis.Normalize();
    C.YAxis.Normalize();
    C.ZAxis.Normalize();
}

// The sampled rotation and position of a track, or the bone's reference
// pose for a track that cannot be sampled.
void SampleOrReference(const FMeshBone& Bone, const MotionChunk* Chunk, INT Track, FLOAT Time, Twitch& T,
                       USkeletalMeshInstance* Instance, INT bRootOnly, INT bReverse, INT bLooping)
{
    if (!GetTrackRotPos(Chunk, Track, Time, T.Rotation, T.Position, Instance, bRootOnly, bReverse, bLooping))
    {
        T.Rotation = Bone.Rotation;
        T.Position = Bone.Position;
    }
}

// The bone's stat line's colour: reversed or not, weighted or not.
FColor StatColour(const MeshAnimChannel& C)
{
    // The colour follows BlendAlpha alone. Channel 0 is sampled and copied at full weight whatever
    // its alpha, so its line can have the unweighted colour while it drives the pose.
    if (C.BlendAlpha > 0.0f)
        return C.bReverse ? FColor(255, 255, 155, 255) : FColor(255, 255, 255, 255);
    return C.bReverse ? FColor(155, 255, 0, 255) : FColor(255, 255, 0, 255);
}
} // namespace

// Formats a line onto the canvas at X with the colour, then moves the
// current line up.
void DrawStat(UCanvas* Canvas, FColor Colour, INT X, const char* Format, ...) XN_PRINTF(4, 5);
void DrawStat(UCanvas* Canvas, FColor Colour, INT X, const char* Format, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Format);
    appVsnprintf(Text, (INT)sizeof(Text), Format, Args);
    va_end(Args);
    Canvas->DrawColor = Colour;
    Canvas->PosX = (FLOAT)X;
    // The finished text goes through "%s", so a percent sign that came in with a name is not read
    // as a format again.
    Canvas->WrappedPrintf(Canvas->Font, 0, "%s", Text);
    Canvas->PosY -= 4.0f;
}

/*-----------------------------------------------------------------------------
	Pose evaluation.
-----------------------------------------------------------------------------*/

FCoords USkeletalMeshInstance::PlacementCoords(const AActor* Owner, const FRotator& Rotation,
                                               UBOOL bMeshTransform) const
{
    const ULodMesh* LodMesh = Cast<ULodMesh>((UObject*)Mesh);
    FCoords C = GMath.IdentityCoords;
    // Built from the world side: the owner's position is taken off first, then come the rotations
    // and last the scale. Leaving out the mesh transform drops LocalRotation but still applies
    // LocalScale. LocalOffset is not added here; UpdateMeshCoords does that for the drawn
    // placement, while RootLockCoords goes without it.
    C.Origin = -(Owner->Location + Owner->PrePivot);
    C *= Rotation;
    if (bMeshTransform && LodMesh)
        C *= LodMesh->LocalRotation;
    const FVector LocalScale = LodMesh ? LodMesh->LocalScale : FVector(1, 1, 1);
    C *= FScale(LocalScale * Owner->DrawScale3D * Owner->DrawScale, 0.0f, 0);
    return C;
}

void USkeletalMeshInstance::UpdateMeshCoords(const AActor* Owner, USkeletalMesh* Skel)
{
    // Most evaluations of a tick find the inputs unchanged.
    const FRotator& Rotation = bRootMotionLocked ? LockedRotation : Owner->Rotation;
    // While root motion is locked the mesh keeps the rotation recorded at the lock and applies the
    // mesh transform whatever the skip flag says, so the actor can turn without turning the mesh a
    // second time.
    const INT SkipMeshTransform = bRootMotionLocked ? 0 : bSkipMeshTransform;
    if (PlacementInputsSame(Owner, Skel, Rotation, SkipMeshTransform))
    {
        RestorePlacement();
        return;
    }
    const UBOOL bMeshTransform = !SkipMeshTransform;
    CachedMeshCoords = PlacementCoords(Owner, Rotation, bMeshTransform);
    if (bMeshTransform)
        CachedMeshCoords.Origin += Skel->LocalOffset;
    // This record must hold everything the placement was computed from. An input added to
    // PlacementCoords has to be added here and to PlacementInputsSame as well, or a change of it
    // would bring back an outdated placement. The values stand in the order of the struct's
    // fields.
    PlacementFrom = {Skel,          SkipMeshTransform, Owner->DrawScale,  Owner->Location,    Owner->PrePivot,
                     Owner->DrawScale3D, Skel->LocalScale,  Skel->LocalOffset, Rotation, Skel->LocalRotation};
    PlacementMade = CachedMeshCoords;
}

void USkeletalMeshInstance::GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector*, INT, INT&, DWORD Mode)
{
    USkeletalMesh* Skel = SkelMesh();
    if (!Skel)
        return;
    const INT NumBones = Skel->RefBones.Num();
    if (NumBones > MAX_SKELETAL_BONES)
    {
        // Loading refuses such skeletons; one built otherwise is not posed.
        GLog->Logf(NAME_Warning, "%s: %i bones; at most %i are posed", GetFullName(), NumBones, MAX_SKELETAL_BONES);
        return;
    }
    const SQWORD Tick = (SQWORD)GTicks;

    // 1-2. The base channel, and the per-tick cache.
    if (Channels.Num() == 0)
    {
        // The code below reads Channels(0) without asking, so an instance without channels gets a
        // zeroed one.
        Channels.AddZeroed(1);
        Channels.Shrink();
    }
    const FLOAT BaseFrame = Channels(0).Frame;
    // A pose is reused within a tick as long as the base channel has not moved. The frames are
    // compared exactly, so the smallest step of channel 0 brings a new evaluation.
    UBOOL bFresh = LastPoseTick == Tick && LastPoseFrame == BaseFrame;
    LastPoseFrame = BaseFrame;
    // A root-only evaluation (mode 3) leaves LastPoseTick alone, since it does not compose the
    // skeleton. Stamping it would make later calls in the tick take an old skeleton for a current
    // one.
    if (Mode != 3)
        LastPoseTick = Tick;
    else
        bFresh = 0;

    // 3. The local pose caches start from the reference pose (also when
    // they hold another count: state restored for another skeleton).
    if (CachedBoneQuats.Num() != NumBones || CachedBonePositions.Num() != NumBones)
    {
        CachedBoneQuats.Empty(NumBones);
        CachedBonePositions.Empty(NumBones);
        for (const FMeshBone& Bone : Skel->RefBones)
        {
            CachedBoneQuats.AddItem(Bone.Rotation);
            CachedBonePositions.AddItem(Bone.Position);
        }
        // A zero base forces the next tween to start over. With Frame -0.1 the share in step 9
        // becomes 1 - (-0.1 / 0), which is infinite, thus above 1 and treated as a restart.
        for (MeshAnimChannel& C : Channels)
            C.TweenBaseFrame = 0.0f;
    }

    // 4. Links made for another mesh, and the mesh's placement.
    for (MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim && Link.LinkedMesh != (UObject*)Skel)
        {
            LinkAnimBonesToMesh(Skel, (UMeshAnimation*)Link.Anim, Link.BoneMap);
            Link.LinkedMesh = Skel;
        }
    // Done even when the pose is reused, because the owner can move within a tick. It must come
    // before EvaluatePose, whose world-space controllers read CachedMeshCoords.
    if (Owner)
        UpdateMeshCoords(Owner, Skel);

    // 5. A remote pawn follows its physics mode's root-motion lock.
    if (Mode != 3 && Owner && Owner->IsA(APawn::StaticClass()) && !((APawn*)Owner)->IsLocallyControlled() &&
        Owner->Level && Owner->Level->NetMode != 1)
    {
        // LockRootMotion can call GetFrame again with mode 3. The mode test above keeps that inner
        // call from getting here, so the nesting ends after one level.
        if (Owner->Physics == PHYS_RootMotion && !bRootMotionLocked)
            LockRootMotion(1, 0);
        else if (Owner->Physics != PHYS_RootMotion && bRootMotionLocked)
            LockRootMotion(0, 0);
    }

    // 6. The skeleton, and the mesh's inverse reference pose.
    if (CachedBoneCoords.Num() != NumBones)
    {
        CachedBoneCoords.Empty(NumBones);
        CachedBoneCoords.Add(NumBones);
        // The new entries hold no pose yet, so the cached answer cannot stand even if tick and
        // frame match.
        bFresh = 0;
    }
    if (Skel->RefPoseInverse.Num() != NumBones)
    {
        // Kept on the mesh, so instances of the same mesh share it and the first evaluation to
        // find it missing builds it.
        TArray<FCoords>& Inverse = Skel->RefPoseInverse;
        Inverse.Empty(NumBones);
        Inverse.Add(NumBones);
        for (INT i = 0; i < NumBones; i++)
        {
            const FMeshBone& Bone = Skel->RefBones(i);
            Inverse(i) = QuatCoords(Bone.Rotation, Bone.Position);
            if (i > 0)
                Inverse(i) = Inverse(i).ApplyPivot(Inverse(Bone.Parent));
        }
        // Inverting needs its own pass. Done in the loop above, it would leave children composing
        // with a parent that is already inverted.
        for (FCoords& C : Inverse)
            C = C.PivotInverse();
    }

    // 7. A fresh skeleton goes to the debug outputs.
    if (!bFresh)
        EvaluatePose(Skel, NumBones, Mode, Tick);

    // 15. Debug outputs.
    if (UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr)
        ShowPoseDebug(Owner, Viewport, Skel, NumBones);
}

// Steps 8 to 14 of the evaluation: samples every channel into the local
// pose and composes the skeleton.
void USkeletalMeshInstance::EvaluatePose(USkeletalMesh* Skel, INT NumBones, DWORD Mode, SQWORD Tick)
{
    FPoseScratch& S = PoseScratch();
    FPoolUse Use(S);

    // 8. Start.
    DebugBonePositions.Empty();
    CurrentSkelAnim(0);
    // (Every record taken is written whole before it is read, so the pool
    // needs no clearing.)
    S.Cursor = 0;
    S.bOverflow = 0;
    appMemset(S.FillState, FILL_None, NumBones);
    S.GlobalChannel = -1;
    S.Bends.Reset();

    // 9. Sample every channel.
    for (INT c = 0; Mode != 3 && c < Channels.Num(); c++)
    {
        MeshAnimChannel& C = Channels(c);
        // The base channel is the bottom layer and plays in full, so its BlendAlpha does not
        // silence it. Other channels are skipped at 0 or below.
        const FLOAT Alpha = c == 0 ? 1.0f : C.BlendAlpha;
        if (C.LinkupIndex < 0 || C.LinkupIndex >= AnimLinkups.Num() || Alpha <= 0.0f)
            continue;
        MeshAnimLinkup& Link = AnimLinkups(C.LinkupIndex);
        UMeshAnimation* Anim = (UMeshAnimation*)Link.Anim;
        if (Link.BoneMap.Num() == 0 || !Anim)
            continue;
        // A negative Frame means the channel is still on its way to its first key, which needs a
        // pose to start from. Before the first whole evaluation there is none, and the channel is
        // sampled directly with the frame clamped.
        const UBOOL bTweening = C.Frame < 0.0f && bPoseCacheValid;
        const MotionChunk* M = Anim->GetMovement(C.Sequence);
        const FMeshAnimSeq* Q = Anim->GetAnimSeq(C.Sequence);
        // Frame is a share of the sequence. With TrackTime 30 and Frame 0.25 the time is 7.5, or
        // 22.5 when reversed. The clamp takes a Frame of -0.1 to time 0, or to 30 in reverse.
        const FLOAT Time = Q && M ? M->TrackTime * Clamp01(C.bReverse ? 1.0f - C.Frame : C.Frame) : 0.0f;
        if (!M && !bTweening)
            continue;
        const INT MapBones = Link.BoneMap.Num() < NumBones ? Link.BoneMap.Num() : NumBones;

        // The bones of the channel: its start bone and every bone below.
        for (INT b = 0; b < NumBones; b++)
            S.InChannel[b] = b == C.StartBone ? 1 : b == 0 ? 0 : S.InChannel[Skel->RefBones(b).Parent];

        if (!bTweening)
        {
            if (M->Tracks.Num == 0)
                continue;
            for (INT b = 0; b < MapBones; b++)
            {
                // The track that moves mesh bone b. A negative entry means the animation has none
                // for it, and the bone is left to the other channels.
                const INT k = Link.BoneMap(b);
                if (!S.InChannel[b] || k < 0)
                    continue;
                if (!C.bGlobalPose)
                {
                    if (Twitch* T = S.Take(b, c))
                        SampleOrReference(Skel->RefBones(b), M, k, Time, *T, this, 0, C.bReverse, C.bLooping);
                    continue;
                }
                if (S.GlobalChannel != c)
                {
                    SetupChannelPose(*Skel, S.GlobalStart, C.StartBone, S.GlobalRotations, S.GlobalPositions, M,
                                     &Link, Time, this);
                    S.GlobalChannel = c;
                }
                // The start bone shall face as it does in the channel's own hierarchy, whatever
                // its parent does here. That can be settled only after the parent is composed, so
                // it waits as a bend for step 14.4. The root has no parent and is taken as an
                // ordinary record, like the bones below the start bone.
                if (b > 0 && b == C.StartBone)
                    S.Bends.AddItem(Bend{S.GlobalStart, b, c, 0, Alpha});
                else if (k < S.GlobalRotations.Num())
                    if (Twitch* T = S.Take(b, c))
                    {
                        T->Rotation = S.GlobalRotations(k);
                        T->Position = S.GlobalPositions(k);
                    }
            }
            continue;
        }

        if (!Q)
        {
            // Tweening into a sequence that is not there holds the pose.
            appMemset(S.FillState, FILL_Hold, NumBones);
            continue;
        }
        if (!M)
            continue;

        // Tween bookkeeping: p is the share of the remaining way covered
        // since the previous evaluation.
        FLOAT p = 1.0f - C.Frame / C.TweenBaseFrame;
        // A different sequence or a share outside 0 to 1 starts a new tween. Otherwise, with
        // TweenBaseFrame -0.4 and Frame -0.3, p is 1 - 0.75 = 0.25, a quarter of the way left.
        if (C.TweenSequence != C.Sequence || p < 0.0f || p > 1.0f)
        {
            // The first evaluation of a tween has p 0 and repeats the cached pose. With 10 frames
            // the base is -0.1, so a next Frame of -0.05 gives p 0.5, while one still below -0.1
            // gives a negative p and holds the pose again.
            C.TweenBaseFrame = -1.0f / (FLOAT)Q->FrameCount;
            C.TweenSequence = C.Sequence;
            p = 0.0f;
            C.TweenProgress = 0.0f;
        }
        else
        {
            C.TweenBaseFrame = C.Frame;
            // Adds up the shares to the whole way covered. After p 0.25 and then 0.5 it is 0.25 +
            // 0.75 * 0.5 = 0.625, which is also 1 - 0.15 / 0.4 for a tween gone from -0.4 to
            // -0.15.
            C.TweenProgress += (1.0f - C.TweenProgress) * p;
        }
        for (INT b = 0; b < MapBones; b++)
        {
            const INT k = Link.BoneMap(b);
            if (!S.InChannel[b] || k < 0)
                continue;
            if (C.bGlobalPose && b == C.StartBone && b != 0)
            {
                if (S.GlobalChannel != c)
                {
                    SetupChannelPose(*Skel, S.GlobalStart, C.StartBone, S.GlobalRotations, S.GlobalPositions, M,
                                     &Link, 0.0f, this);
                    S.GlobalChannel = c;
                }
                // A bend turns the newly composed bone and not last evaluation's result, so it
                // needs the whole progress of the tween, not the latest step p.
                S.Bends.AddItem(Bend{S.GlobalStart, b, c, 1, C.TweenProgress});
                continue;
            }
            // Towards the sequence's first key (its last when reversed);
            // a track without keys aims at the reference pose.
            FQuat Target = Skel->RefBones(b).Rotation;
            FVector TargetPosition = Skel->RefBones(b).Position;
            if (k < M->Tracks.Num)
            {
                const AnalogTrack& Track = M->Tracks(k);
                const INT Keys = TrackKeyCount(Track);
                if (Keys)
                {
                    const INT Key = C.bReverse ? Keys - 1 : 0;
                    Target = DecodeQuat(Track.KeyQuats(Key));
                    // A track may have a single position for all its rotations. Reversed with 20
                    // rotations and one position, this takes rotation 19 and position 0.
                    TargetPosition = DecodePosition(Track.KeyPositions(Track.KeyPositions.Num < 2 ? 0 : Key));
                }
            }
            if (Twitch* T = S.Take(b, c))
            {
                // The cache still holds the last evaluation's pose here, because records are not
                // combined before step 12. Each step therefore covers share p of what remains from
                // the pose last reached.
                const FQuat& From = CachedBoneQuats(b);
                const FVector& FromPosition = CachedBonePositions(b);
                T->Rotation = NormalizeQuat(SlerpQuat(From, AlignQuat(Target, From), p));
                T->Position = FromPosition + (TargetPosition - FromPosition) * p;
            }
        }
    }

    // 10. The root sample of root motion.
    if (Mode == 3 && S.Cursor == 0 && LastPoseTick != Tick && Channels.Num() && AnimLinkups.Num())
    {
        // Needed only when the skeleton has not been posed this tick; otherwise the cached root
        // pose is from this tick and is used as it is. The sample is taken with bRootOnly set,
        // which carries the root on across a loop.
        const MeshAnimChannel& C = Channels(0);
        if (C.LinkupIndex >= 0 && C.LinkupIndex < AnimLinkups.Num())
        {
            MeshAnimLinkup& Link = AnimLinkups(C.LinkupIndex);
            UMeshAnimation* Anim = (UMeshAnimation*)Link.Anim;
            const MotionChunk* M = Anim ? Anim->GetMovement(C.Sequence) : nullptr;
            if (M && Link.BoneMap.Num() && Link.BoneMap(0) >= 0)
            {
                const FLOAT Time = Anim->GetAnimSeq(C.Sequence) ? M->TrackTime * Clamp01(C.Frame) : 0.0f;
                if (Twitch* T = S.Take(0, 0))
                    SampleOrReference(Skel->RefBones(0), M, Link.BoneMap(0), Time, *T, this, 1, 0, 0);
            }
        }
    }

    // 11. A pool too small leaves the bones it could not take out.
    if (S.bOverflow)
        GLog->Logf(NAME_Warning, "Plase enlarge the MAX_TRAFOHEAPSIZE");

    // 12. Combine the records over the cached local pose.
    for (INT r = 0; r < S.Cursor; r++)
    {
        const Twitch& T = S.TrafoHeapArray[r];
        const INT b = T.BoneIndex;
        if (T.ChannelIndex == 0)
        {
            // Channel 0 overwrites the cache, so its bones carry nothing over from earlier
            // evaluations except through a tween's record.
            CachedBoneQuats(b) = T.Rotation;
            CachedBonePositions(b) = T.Position;
            S.FillState[b] = FILL_Set;
            continue;
        }
        const FLOAT W = ChannelWeight(Channels(T.ChannelIndex));
        // A partial weight on a bone that no lower channel set must blend over the reference pose.
        // Over the cached pose the blends would pile up: at weight 0.5 the bone would be 50% there
        // after one evaluation, 75% after two, and so on.
        if ((W < 1.0f && S.FillState[b] == FILL_None) || PoseOverride)
        {
            CachedBoneQuats(b) = Skel->RefBones(b).Rotation;
            CachedBonePositions(b) = Skel->RefBones(b).Position;
            S.FillState[b] = FILL_Set;
        }
        if (W <= 0.0f)
            continue;
        if (W >= 1.0f)
        {
            CachedBoneQuats(b) = T.Rotation;
            CachedBonePositions(b) = T.Position;
            S.FillState[b] = FILL_Set;
            continue;
        }
        const FQuat From = CachedBoneQuats(b);
        // Q and -Q are the same rotation, but a slerp between the wrong pair goes the long way
        // round, hence the alignment first.
        CachedBoneQuats(b) = NormalizeQuat(SlerpQuat(From, AlignQuat(T.Rotation, From), W));
        CachedBonePositions(b) = CachedBonePositions(b) + (T.Position - CachedBonePositions(b)) * W;
    }

    if (Mode == 3)
    {
        // 13. The root only.
        RootBoneCoords[0] = QuatCoords(CachedBoneQuats(0), CachedBonePositions(0));
        // Entry 0 is the root in the mesh's space, entry 1 the same root taken through the
        // placement that LockRootMotion stored. The root location and rotation handed out come
        // from entry 1.
        RootBoneCoords[1] = RootBoneCoords[0];
        RootBoneCoords[1] *= RootLockCoords;
        RootLocation = RootBoneCoords[1].Origin;
        RootRotation = RootBoneCoords[1].OrthoRotation();
        // RefreshRootSample evaluates again only once this flag is set anew.
        bSkeletonDirty = 0;
        return;
    }

    // 14.1 Local systems; bones no channel set show the reference pose.
    for (INT b = 0; b < NumBones; b++)
    {
        // A bone that a channel set earlier but none sets now returns to the reference pose here;
        // without this it would stay frozen in its last pose. PoseOverride forces the reference
        // pose on all bones.
        if (S.FillState[b] == FILL_None || PoseOverride)
        {
            CachedBoneQuats(b) = Skel->RefBones(b).Rotation;
            CachedBonePositions(b) = Skel->RefBones(b).Position;
        }
        CachedBoneCoords(b) = QuatCoords(CachedBoneQuats(b), CachedBonePositions(b));
    }
    // Under root motion the actor does the travelling. Pinning the origin where it was at the lock
    // keeps the mesh from moving away from the actor; the root's rotation stays as sampled.
    if (bRootMotionLocked)
        CachedBoneCoords(0).Origin = LockedRootBoneCoords[0].Origin;
    // From here on a negative Frame can tween, since the caches hold a whole pose. The root-only
    // branch returns before this.
    bPoseCacheValid = 1;

    // 14.2 Scalers and directors on the local systems.
    ApplyLocalControllers(NumBones);

    // 14.3 The hierarchy, with the bends and the world-space controllers
    // of each bone once it is placed.
    const UBOOL bWorldControllers = DirectionControllers.Num() || KarmaBoneModifs.Num();
    // The root is already in mesh space, so the walk starts at 1, and world-space controllers do
    // not reach bone 0 from here. Parents come before children, and a bone gets its bends and
    // controllers before the next one is composed, so the changes carry down to its children.
    for (INT b = 1; b < NumBones; b++)
    {
        const FCoords& Parent = CachedBoneCoords(Skel->RefBones(b).Parent);
        CachedBoneCoords(b) = CachedBoneCoords(b).ApplyPivot(Parent);
        for (const Bend& B : S.Bends)
        {
            if (B.BoneIndex != b)
                continue;
            // 14.4 Slerp the composed rotation towards the bend's.
            FLOAT W = ChannelWeight(Channels(B.ChannelIndex));
            // A tweening bend fades in: a channel weight of 0.5 with 40% of the tween done gives
            // 0.2.
            if (B.bTween)
                W *= B.TweenWeight;
            if (W <= 0.0f)
                continue;
            const FQuat Current = FCoordsQuaternion(CachedBoneCoords(b));
            const FQuat Goal = AlignQuat(FCoordsQuaternion(B.Coords), Current);
            FCoords& Bone = CachedBoneCoords(b);
            // A bend turns the bone about its own joint, so the composed position is kept.
            const FVector Origin = Bone.Origin;
            Bone = FQuaternionCoords(NormalizeQuat(SlerpQuat(Current, Goal, W)));
            Bone.Origin = Origin;
            // The local rotation that gives this system under the parent.
            const FCoords T = TransposeCoords(Bone);
            const FCoords& P = CachedBoneCoords(Skel->RefBones(b).Parent);
            FCoords Local;
            Local.XAxis = P.XAxis * T.XAxis.X + P.YAxis * T.XAxis.Y + P.ZAxis * T.XAxis.Z;
            Local.YAxis = P.XAxis * T.YAxis.X + P.YAxis * T.YAxis.Y + P.ZAxis * T.YAxis.Z;
            Local.ZAxis = P.XAxis * T.ZAxis.X + P.YAxis * T.ZAxis.Y + P.ZAxis * T.ZAxis.Z;
            Local.Origin = FVector(0, 0, 0);
            // Written back so that the local cache agrees with the bent bone; a later tween starts
            // from the cache.
            CachedBoneQuats(b) = NormalizeQuat(FCoordsQuaternion(Local));
        }
        if (bWorldControllers)
            ApplyWorldControllers(b);
    }
}

// The skeleton and the channels' stat lines for a viewport that shows them.
void USkeletalMeshInstance::ShowPoseDebug(AActor* Owner, UViewport* Viewport, USkeletalMesh* Skel, INT NumBones)
{
    if (Viewport->bShowSkeleton)
    {
        // EvaluatePose empties this list, and RefreshCurrentPivots accepts it only with as many
        // points as bones, so points of an earlier pose are not taken for current ones.
        DebugBonePositions.Empty(CachedBoneCoords.Num());
        DebugBoneParents.Empty(CachedBoneCoords.Num());
        for (INT b = 0; b < CachedBoneCoords.Num(); b++)
        {
            DebugBonePositions.AddItem(CachedBoneCoords(b).Origin);
            DebugBoneParents.AddItem(b < NumBones ? Skel->RefBones(b).Parent : 0);
        }
    }
    UCanvas* Canvas = Viewport->Canvas;
    AActor* ViewActor = (AActor*)Viewport->Actor;
    UEngine* Engine = ViewActor && ViewActor->XLevel ? ViewActor->XLevel->Engine : nullptr;
    if (!Canvas || !Engine || !Engine->bShowAnimStats || Channels.Num() == 0)
        return;
    Canvas->PosY += 3.0f;
    for (INT c = 0; c < Channels.Num(); c++)
    {
        const MeshAnimChannel& C = Channels(c);
        if (C.Sequence == NAME_None)
            continue;
        void* Seq = GetAnimNamed(C.Sequence);
        char Line[1024];
        appSprintf(Line, "[%i] (%s) Seq:{%s} animframe: %4.2f frames: %i tweening %i alpha %f rate %f bone: %i", c,
                   Owner ? Owner->GetName() : "None", *C.Sequence, (double)C.Frame,
                   Seq ? (INT)AnimGetFrameCount(Seq) : 1, (INT)IsAnimTweening(c), (double)C.BlendAlpha,
                   (double)C.Rate, C.StartBone);
        DrawStat(Canvas, StatColour(C), 4, " Anim: [%s]", Line);
    }
}

/*-----------------------------------------------------------------------------
	Bone controllers.
-----------------------------------------------------------------------------*/

MeshBoneDirector* USkeletalMeshInstance::FindDirector(TArray<MeshBoneDirector>& List, FName BoneName)
{
    if (List.Num() >= 256)
        return nullptr;
    const INT Bone = MatchRefBone(BoneName);
    if (Bone < 0)
        return nullptr;
    // An entry is reused by name, so a bone has at most one director in a list. The pointer goes
    // into the array, and a later addition may move it: use it before the next call.
    for (MeshBoneDirector& D : List)
        if (D.BoneName == BoneName)
            return &D;
    MeshBoneDirector& D = List(List.AddZeroed());
    D.BoneName = BoneName;
    D.BoneIndex = Bone;
    return &D;
}

INT USkeletalMeshInstance::SetBoneRotation(FName BoneName, FRotator Rotation, INT Space, FLOAT Alpha, FLOAT BlendTime)
{
    MeshBoneDirector* D = FindDirector(BoneDirectors, BoneName);
    if (!D)
        return 0;
    D->RotationSpace = Space;
    D->RotationAlpha = Alpha;
    // Restart from the rotation shown now, with the new weight.
    if (D->BlendProgress == 1.0f)
        D->StartRotation = D->TargetRotation;
    else
        D->StartRotation += ((D->TargetRotation - D->StartRotation) * Alpha) * D->BlendProgress;
    if (BlendTime != 0.0f || D->BlendTime == 0.0f)
    {
        // With a blend time of 0 the director is at its target at once, which is what progress 1
        // stands for.
        D->BlendTime = BlendTime;
        if (BlendTime == 0.0f)
            D->BlendProgress = 1.0f;
        // Only a new target starts the blend again. A caller may repeat the same rotation every
        // tick without setting the progress back to 0.
        if (D->TargetRotation != Rotation)
        {
            if (BlendTime != 0.0f)
                D->BlendProgress = 0.0f;
            if (Actor)
                Actor->BoneBlendProgress = D->BlendProgress;
            D->StartRotation = D->TargetRotation;
        }
    }
    else
        D->BlendProgress = 1.0f;
    // Stored last, because the comparison and the start rotation above need the previous target.
    D->TargetRotation = Rotation;
    return 1;
}

INT USkeletalMeshInstance::SetBoneLocation(FName BoneName, FVector Offset, FLOAT Alpha)
{
    MeshBoneDirector* D = FindDirector(BoneDirectors, BoneName);
    if (!D)
        return 0;
    // Shares the director with SetBoneRotation, so an offset and a rotation can act on one bone
    // together. On a new entry the rotation weight is 0 and the offset acts alone.
    D->LocationAlpha = Alpha;
    D->LocationOffset = Offset;
    return 1;
}

INT USkeletalMeshInstance::SetBoneDirection(FName BoneName, FRotator Rotation, FVector Offset, FLOAT Alpha)
{
    MeshBoneDirector* D = FindDirector(DirectionControllers, BoneName);
    if (!D)
        return 0;
    // One weight serves both rotation and offset. The entry goes into a list of its own, which
    // ApplyWorldControllers applies in world space after the bone is composed.
    D->RotationSpace = 0;
    D->RotationAlpha = Alpha;
    D->LocationAlpha = Alpha;
    D->TargetRotation = Rotation;
    D->LocationOffset = Offset;
    return 1;
}

INT USkeletalMeshInstance::SetBoneScale(INT Slot, FLOAT Scale, FName BoneName)
{
    if (Slot < 0 || Slot > 256)
        return 0;
    if (Slot >= BoneScalers.Num())
    {
        // Asking for slot 4 with two entries present adds three, slots 2 to 4. A zeroed index
        // would name the root bone, so the new slots are marked as unused.
        const INT First = BoneScalers.AddZeroed(Slot + 1 - BoneScalers.Num());
        for (INT i = First; i < BoneScalers.Num(); i++)
            BoneScalers(i).BoneIndex = INDEX_NONE;
        BoneScalers.Shrink();
    }
    MeshBoneScaler& S = BoneScalers(Slot);
    if (Scale == 1.0f || BoneName == NAME_None)
    {
        S.BoneIndex = INDEX_NONE;
        S.BoneName = NAME_None;
        return 1;
    }
    const INT Bone = MatchRefBone(BoneName);
    // An unknown bone leaves the slot as it was, and the call still answers 1.
    if (Bone >= 0)
    {
        S.BoneIndex = Bone;
        S.BoneName = BoneName;
        S.Scale = Scale;
    }
    return 1;
}

void USkeletalMeshInstance::ApplyLocalControllers(INT NumBones)
{
    for (const MeshBoneScaler& S : BoneScalers)
        if (S.BoneIndex >= 0 && S.BoneIndex < NumBones)
        {
            FCoords& C = CachedBoneCoords(S.BoneIndex);
            // The axes are scaled before the hierarchy is composed, so the bones below take on the
            // scale too.
            C.XAxis *= S.Scale;
            C.YAxis *= S.Scale;
            C.ZAxis *= S.Scale;
        }
    for (MeshBoneDirector& D : BoneDirectors)
    {
        if (D.BoneIndex < 0 || D.BoneIndex >= NumBones)
            continue;
        FCoords& C = CachedBoneCoords(D.BoneIndex);
        if (D.RotationAlpha > 0.0f)
        {
            if (D.BlendTime > 0.0f && D.BlendProgress < 1.0f)
            {
                // Progress grows by the share of the blend time that has passed: 0.1 seconds of a
                // 0.5 second blend add 0.2. It stops at 1.
                D.BlendProgress += fCurrentDeltaSeconds / D.BlendTime;
                if (D.BlendProgress > 1.0f)
                    D.BlendProgress = 1.0f;
                if (Actor)
                    Actor->BoneBlendProgress = D.BlendProgress;
            }
            // The weight scales the rotator. From start 0 to a target yaw of 8000 with weight 0.5,
            // progress 0.25 gives yaw 1000 and a finished blend gives 4000. Without a blend time
            // the weighted target applies directly.
            FRotator R;
            if (D.BlendTime > 0.0f && D.BlendProgress < 1.0f)
                R = D.StartRotation + ((D.TargetRotation - D.StartRotation) * D.RotationAlpha) * D.BlendProgress;
            else if (D.BlendTime > 0.0f)
                R = (D.TargetRotation * D.RotationAlpha) * D.BlendProgress;
            else
                R = D.TargetRotation * D.RotationAlpha;
            const FVector Origin = C.Origin;
            C = RotatedAxes(R, TransposeCoords(C));
            C.Origin = Origin;
        }
        // The system is still local to the parent here, so the offset runs along the parent's
        // axes.
        if (D.LocationAlpha > 0.0f)
            C.Origin += D.LocationOffset * D.LocationAlpha;
    }
}

void USkeletalMeshInstance::ApplyWorldControllers(INT Bone)
{
    // Both lists may name the same bone. KarmaBoneModifs come second, so their rotation or
    // location replaces what a direction controller set.
    for (INT List = 0; List < 2; List++)
        for (const MeshBoneDirector& D : List == 0 ? DirectionControllers : KarmaBoneModifs)
        {
            if (D.BoneIndex != Bone)
                continue;
            FCoords& C = CachedBoneCoords(Bone);
            if (D.RotationAlpha > 0.0f)
            {
                const FVector Origin = C.Origin;
                // The axes are made anew from the placement and the target, and the animated
                // rotation is dropped. The weight shortens the target and does not blend with the
                // animation: 0.5 of yaw 16384 is yaw 8192. Normalising removes the scale that
                // comes with the placement.
                C = TransposeCoords(CachedMeshCoords);
                C *= GMath.IdentityCoords / (D.TargetRotation * D.RotationAlpha);
                NormalizeAxes(C);
                C.Origin = Origin;
            }
            if (D.LocationAlpha > 0.0f)
            {
                // The inverse placement takes world values into mesh space. A direction
                // controller's offset is a weighted shift, while a Karma entry gives a world
                // location that replaces the origin, its weight serving just as a switch.
                const FCoords I = CachedMeshCoords.Inverse();
                if (List == 0)
                    C.Origin += D.LocationOffset.TransformVectorBy(I) * D.LocationAlpha;
                else
                    C.Origin = (D.LocationOffset - I.Origin).TransformVectorBy(I);
            }
        }
}

/*-----------------------------------------------------------------------------
	Bone queries.
-----------------------------------------------------------------------------*/

FCoords USkeletalMeshInstance::GetBoneCoords(DWORD BoneIndex, INT bNoUpdate)
{
    FMemDebugScope Scope(12);
    if (!bNoUpdate && (CachedBoneCoords.Num() == 0 || LastPoseTick < (SQWORD)GTicks) && Actor)
    {
        INT Count = 0;
        GetFrame(Actor, nullptr, nullptr, 0, Count, 2);
    }
    // The index is unsigned, so a -1 from a failed bone lookup becomes a huge number and gets the
    // identity as well.
    if (BoneIndex >= (DWORD)CachedBoneCoords.Num())
        return GMath.IdentityCoords;
    // Taken after the evaluation above, which may reallocate the array and leave an earlier
    // reference dangling.
    const FCoords& Bone = CachedBoneCoords(BoneIndex);
    const FMatrix M = MeshToWorld();
    const FMatrix T = Bone.Matrix() * M;
    FCoords Result;
    Result.XAxis = T.TransformNormal(FVector(1, 0, 0));
    Result.YAxis = T.TransformNormal(FVector(0, 1, 0));
    Result.ZAxis = T.TransformNormal(FVector(0, 0, 1));
    NormalizeAxes(Result);
    // The axes lose their scale through normalising, but the position must keep the mesh's scale,
    // so it is mapped separately.
    Result.Origin = M.TransformFVector(Bone.Origin);
    return Result;
}

FRotator USkeletalMeshInstance::GetBoneRotation(DWORD BoneIndex, INT)
{
    // The second argument is ignored: unlike GetBoneCoords, this brings an old pose up to date
    // whatever the caller passes.
    if ((CachedBoneCoords.Num() == 0 || LastPoseTick < (SQWORD)GTicks) && Actor)
    {
        INT Count = 0;
        GetFrame(Actor, nullptr, nullptr, 0, Count, 2);
    }
    if (BoneIndex >= (DWORD)CachedBoneCoords.Num())
        return FRotator(0, 0, 0);
    FCoords C = TransposeCoords(CachedBoneCoords(BoneIndex));
    C *= CachedMeshCoords;
    return C.OrthoRotation();
}

INT USkeletalMeshInstance::WasSkeletonUpdated()
{
    // The previous tick counts too, so an instance not yet evaluated in this tick still answers
    // yes. Root-only evaluations do not count.
    return CachedBoneCoords.Num() && LastPoseTick >= (SQWORD)GTicks - 1;
}

void USkeletalMeshInstance::SetScale(FVector NewScale)
{
    ULodMesh* LodMesh = Cast<ULodMesh>((UObject*)Mesh);
    if (!LodMesh)
        return;
    // The scale is set on the mesh, so it shows on its other instances too. PlacementInputsSame
    // compares it, and the next evaluation makes a new placement.
    LodMesh->LocalScale = NewScale;
    FLOAT Largest = fabsf(NewScale.X);
    if (fabsf(NewScale.Y) > Largest)
        Largest = fabsf(NewScale.Y);
    if (fabsf(NewScale.Z) > Largest)
        Largest = fabsf(NewScale.Z);
    // Absolute values let a mirrored axis count by its size. With a sphere W of 64 and scale (1,
    // -2, 1) the factor is 64 * 0.0390625 * 2 = 5.
    const FLOAT Factor = LodMesh->BoundingSphere.W * 0.0390625f * Largest;
    // Copies the float's four bytes as they are; an assignment might convert the value to the
    // element's type.
    appMemcpy(&LodMesh->LodSettings[0], &Factor, 4);
}

/*-----------------------------------------------------------------------------
	Root motion.
-----------------------------------------------------------------------------*/

void USkeletalMeshInstance::RefreshRootSample()
{
    if (bSkeletonDirty && Actor)
    {
        INT Count = 0;
        GetFrame(Actor, nullptr, nullptr, 0, Count, 3);
    }
}

INT USkeletalMeshInstance::LockRootMotion(INT bLock, INT Mode)
{
    // Set first so that RefreshRootSample below really evaluates. Without an actor the lock flag
    // still changes, but the answer is 0.
    bSkeletonDirty = 1;
    bRootMotionLocked = bLock;
    LastSampleTime = 0.0f;
    if (!Actor)
        return 0;
    // Must be ready before the root is sampled, because the evaluation takes the root through it.
    RootLockCoords = PlacementCoords(Actor, Actor->Rotation, !bSkipMeshTransform);
    if (bLock == 1)
    {
        RootMotionMode = Mode;
        LockedRotation = Actor->Rotation;
    }
    RefreshRootSample();
    // The last values start equal to the present ones, so a delta asked for right after the lock
    // is zero.
    LastRootLocation = RootLocation;
    LockedRootBoneCoords[0] = RootBoneCoords[0];
    LockedRootBoneCoords[1] = RootBoneCoords[1];
    LastRootRotation = RootRotation;
    bRelockRootMotion = 0;
    return 1;
}

FVector USkeletalMeshInstance::GetRootLocation()
{
    RefreshRootSample();
    return RootLocation;
}

FRotator USkeletalMeshInstance::GetRootRotation()
{
    RefreshRootSample();
    return RootRotation;
}

FVector USkeletalMeshInstance::GetRootLocationDelta()
{
    RefreshRootSample();
    const FVector Delta = RootLocation - LastRootLocation;
    LastRootLocation = RootLocation;
    // The delta is taken before locking again, since LockRootMotion moves LastRootLocation to the
    // new root. A jump between the old and new root is thus left out of the deltas.
    if (bRelockRootMotion)
        LockRootMotion(1, RootMotionMode);
    return Delta;
}

FRotator USkeletalMeshInstance::GetRootRotationDelta()
{
    RefreshRootSample();
    // Unsigned subtraction wraps where signed would be undefined. The order is last minus present:
    // from yaw 100 to 300 the result is -200. Pitch and roll are reported as 0.
    const INT Yaw = (INT)((DWORD)LastRootRotation.Yaw - (DWORD)RootRotation.Yaw);
    LastRootRotation = RootRotation;
    return FRotator(0, Yaw, 0);
}
