/*
 * Plays bone animation for one skinned mesh: links animation objects to the mesh's skeleton, finds
 * sequences by name and moves a set of channels through them. Lookups search the links in order
 * and link the mesh's default animation first when there are none. Each channel stores a link
 * index, a sequence name and a frame position from 0 to 1, with negative positions meaning a tween
 * into the first frame. PlayAnim sets these values up, and UpdateAnimation advances them in time
 * slices that end at a tween's arrival, a notify or the sequence's end. Handlers called on the way
 * may grow the channels, change the links or replace the instance, so pointers and references must
 * be fetched again after each one.
 */
#include "mesh/XnSkeletalMeshInstance.h"

#include <algorithm>
#include <cmath>

#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "world/XnActor.h"

// Reading and writing share this one field order, so a field added or moved here changes the
// layout for both.
FArchive& operator<<(FArchive& Ar, MeshAnimChannel& C)
{
    Ar << C.ChannelName << C.LinkupIndex << C.Sequence;
    Ar << C.Rate << C.Frame << C.LastFrame << C.TweenRate << C.OldRate << C.SequenceRate << C.ReservedA
       << C.ReservedB;
    Ar << C.bLoopEnded << C.bLooping << C.bHasNotifies << C.bBlendingToAlpha << C.ReservedC << C.bReverse
       << C.ReservedD << C.bNotifyDisabled << C.bGlobalPose;
    Ar << C.BlendAlpha << C.BlendInTime << C.BlendOutTime;
    Ar << C.BlendToAlphaTarget << C.BlendToAlphaTime;
    return Ar << C.TweenProgress << C.StartBone << C.TweenBaseFrame << C.TweenSequence;
}

FArchive& operator<<(FArchive& Ar, MeshAnimLinkup& L)
{
    return Ar << L.BoneMap << L.Anim << L.LinkedMesh << L.LinkObject;
}

FArchive& operator<<(FArchive& Ar, MeshBoneScaler& S)
{
    Ar << S.BoneIndex << S.BoneName << S.Scale;
    for (FLOAT& F : S.Extra)
        Ar << F;
    return Ar << S.ExtraWord;
}

FArchive& operator<<(FArchive& Ar, MeshBoneDirector& D)
{
    Ar << D.BoneIndex << D.BoneName << D.TargetRotation << D.StartRotation << D.LocationOffset;
    return Ar << D.RotationSpace << D.RotationAlpha << D.BlendTime << D.BlendProgress << D.LocationAlpha;
}

/*-----------------------------------------------------------------------------
	USkeletalMeshInstance.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(USkeletalMeshInstance)

FLOAT fCurrentDeltaSeconds = 0.0f;

// A persistent archive gets just the base class's data. Channels, bone controls and the cached
// pose are run-time state and go to the other kinds of archive.
void USkeletalMeshInstance::Serialize(FArchive& Ar)
{
    ULodMeshInstance::Serialize(Ar);
    if (Ar.Persistent)
        return;
    Ar << Channels << BoneScalers << BoneDirectors << LodIndex << LodMetric;
    Ar << CachedBoneQuats << CachedBonePositions << SavedInts << DebugBonePositions << DebugBoneParents;
    Ar << CachedBoneCoords << InstanceVU1Data;
}

void USkeletalMeshInstance::SetActor(AActor* InActor)
{
    ULodMeshInstance::SetActor(InActor);
    if (!InActor || !InActor->SavedAnimInfo)
        return;
    // A loaded reference of another class (damaged data) is not ours to use
    // or free.
    UKvAnimInfo* Info = Cast<UKvAnimInfo>((UObject*)InActor->SavedAnimInfo);
    // Cleared before the type is checked, so the actor keeps no pointer to an object that is freed
    // below, and a second SetActor cannot apply the same state twice.
    InActor->SavedAnimInfo = nullptr;
    if (!Info)
        return;
    Info->Give(this);
    delete Info;
}

// Resolves a name to an index in RefBones, or INDEX_NONE. Aliases are searched first, so an alias
// wins over a bone of the same name.
INT USkeletalMeshInstance::MatchRefBone(FName BoneName)
{
    USkeletalMesh* Skel = SkelMesh();
    if (!Skel || BoneName == NAME_None)
        return INDEX_NONE;
    for (INT i = 0; i < Skel->TagAliases.Num(); i++)
        if (Skel->TagAliases(i) == BoneName)
        {
            // The alias is swapped for its bone's name and the bone search below does the rest.
            // With no matching entry in TagBoneNames the alias itself is searched for as a bone
            // name.
            if (i < Skel->TagBoneNames.Num())
                BoneName = Skel->TagBoneNames(i);
            // One step only: the name found is not looked up as an alias again.
            break;
        }
    for (INT i = 0; i < Skel->RefBones.Num(); i++)
        if (Skel->RefBones(i).Name == BoneName)
            return i;
    return INDEX_NONE;
}

/*-----------------------------------------------------------------------------
	Links and sequence lookup.
-----------------------------------------------------------------------------*/

INT LinkAnimBonesToMesh(USkeletalMesh* Mesh, const UMeshAnimation* Anim, TArray<INT>& BoneMap)
{
    // BoneMap gets one entry per reference bone, so it is indexed by mesh bone and holds the
    // animation's track, or INDEX_NONE where there is none. Mesh bones root, arm, hand against
    // tracks hand, root give 1, -1, 0 and the answer 2. With a null mesh or animation the map is
    // left empty.
    BoneMap.Empty();
    if (!Mesh || !Anim)
        return 0;
    INT Matched = 0;
    for (const FMeshBone& Bone : Mesh->RefBones)
    {
        INT Track = INDEX_NONE;
        // The search ends at the first track of that name, so a later duplicate is ignored.
        for (INT t = 0; t < Anim->AnimBones.Num() && Track < 0; t++)
            if (Anim->AnimBones(t).Name == Bone.Name)
                Track = t;
        BoneMap.AddItem(Track);
        Matched += Track >= 0;
    }
    return Matched;
}

namespace
{
UMeshAnimation* AnimOf(const MeshAnimLinkup& Link)
{
    return (UMeshAnimation*)Link.Anim;
}
// The opaque sequence handles of the interface are FMeshAnimSeq pointers. GetAnimIndexed hands out
// the address of an array element, so a handle must not be kept across a change to that
// animation's sequence list.
FMeshAnimSeq* SeqOf(void* Handle)
{
    return (FMeshAnimSeq*)Handle;
}
} // namespace

// The cached pose, scalers, directors and controllers belong to the old skeleton and are dropped.
// Links and channels stay; each link's bone map is rebuilt for the new mesh, or left as it is when
// the new mesh is null.
void USkeletalMeshInstance::SetMesh(UMesh* NewMesh)
{
    Mesh = NewMesh;
    CachedBoneQuats.Empty();
    CachedBonePositions.Empty();
    CachedBoneCoords.Empty();
    BoneScalers.Empty();
    BoneDirectors.Empty();
    DirectionControllers.Empty();
    if (NewMesh)
        ActualizeAnimLinkups();
}

// Adds a link unless this animation already has one, so repeated calls do not pile up. A null
// animation is accepted as nothing to do and also answers 1.
INT USkeletalMeshInstance::SetSkelAnim(UMeshAnimation* Anim, USkeletalMesh* LinkedMesh)
{
    if (!Anim)
        return 1;
    if (LinkIndexOf(Anim) < 0)
    {
        MeshAnimLinkup& Link = *new (AnimLinkups) MeshAnimLinkup();
        Link.Anim = Anim;
        Link.LinkedMesh = LinkedMesh;
    }
    ActualizeAnimLinkups();
    return 1;
}

// Channels keep their LinkupIndex, which is why its readers check it against the list's length.
// The next lookup by name finds the list empty and links the mesh's default animation again.
void USkeletalMeshInstance::ClearSkelAnims()
{
    AnimLinkups.Empty();
}

void USkeletalMeshInstance::ActualizeAnimLinkups()
{
    // LinkedMesh records which mesh the bone map was built for, so the costly name matching runs
    // only for links whose mesh has changed.
    for (MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim && Link.LinkedMesh != (UObject*)Mesh)
        {
            LinkAnimBonesToMesh(SkelMesh(), AnimOf(Link), Link.BoneMap);
            Link.LinkedMesh = Mesh;
        }
}

// Channels store this index. Links can be appended freely, but removing or reordering them would
// make channels point at another animation.
INT USkeletalMeshInstance::LinkIndexOf(const UMeshAnimation* Anim) const
{
    for (INT i = 0; i < AnimLinkups.Num(); i++)
        if (AnimLinkups(i).Anim == (const UObject*)Anim)
            return i;
    return INDEX_NONE;
}

// Works only while there are no links at all: once any animation has been linked by hand, the
// default is no longer added.
void USkeletalMeshInstance::LinkDefaultAnimation()
{
    if (AnimLinkups.Num())
        return;
    if (USkeletalMesh* Skel = SkelMesh())
        if (Skel->DefaultAnimation)
            SetSkelAnim(Skel->DefaultAnimation, Skel->DefaultAnimationMesh);
}

// The first link that has the sequence wins, so the order of linking decides between two
// animations with the same sequence name.
UMeshAnimation* USkeletalMeshInstance::FindAnimObjectForSequence(FName Sequence)
{
    LinkDefaultAnimation();
    for (const MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim && AnimOf(Link)->GetAnimSeq(Sequence))
            return AnimOf(Link);
    return nullptr;
}

// Must walk the links in the same order as FindAnimObjectForSequence: PlayAnim and SetAnimSequence
// call both and rely on the record belonging to the animation found.
void* USkeletalMeshInstance::GetAnimNamed(FName Sequence)
{
    LinkDefaultAnimation();
    for (const MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim)
            if (FMeshAnimSeq* Seq = AnimOf(Link)->GetAnimSeq(Sequence))
                return Seq;
    return nullptr;
}

// The animation of the channel's link. A missing channel, an index out of range or an empty link
// falls back to the mesh's default animation, which may be null.
UMeshAnimation* USkeletalMeshInstance::CurrentSkelAnim(INT Channel)
{
    LinkDefaultAnimation();
    if (IsValidChannel(Channel))
    {
        const INT Link = Channels(Channel).LinkupIndex;
        if (Link >= 0 && Link < AnimLinkups.Num() && AnimLinkups(Link).Anim)
            return AnimOf(AnimLinkups(Link));
    }
    USkeletalMesh* Skel = SkelMesh();
    return Skel ? Skel->DefaultAnimation : nullptr;
}

// Index counts within channel 0's current animation; anything outside its list gives null.
void* USkeletalMeshInstance::GetAnimIndexed(INT Index)
{
    UMeshAnimation* Anim = CurrentSkelAnim(0);
    return Anim && Index >= 0 && Index < Anim->Sequences.Num() ? &Anim->Sequences(Index) : nullptr;
}

INT USkeletalMeshInstance::GetAnimCount()
{
    LinkDefaultAnimation();
    INT Count = 0;
    for (const MeshAnimLinkup& Link : AnimLinkups)
        if (Link.Anim)
            Count += AnimOf(Link)->Sequences.Num();
    return Count;
}

FName USkeletalMeshInstance::AnimGetName(void* Seq)
{
    return Seq ? SeqOf(Seq)->Name : FName(NAME_None);
}

// The first group stands for the sequence here, while AnimIsInGroup tests them all.
FName USkeletalMeshInstance::AnimGetGroup(void* Seq)
{
    return Seq && SeqOf(Seq)->GroupNames.Num() ? SeqOf(Seq)->GroupNames(0) : FName(NAME_None);
}

UBOOL USkeletalMeshInstance::AnimIsInGroup(void* Seq, FName Group)
{
    if (Seq)
        for (const FName& Name : SeqOf(Seq)->GroupNames)
            if (Name == Group)
                return 1;
    return 0;
}

FLOAT USkeletalMeshInstance::AnimGetFrameCount(void* Seq)
{
    return Seq ? (FLOAT)SeqOf(Seq)->FrameCount : 0.0f;
}

FLOAT USkeletalMeshInstance::AnimGetRate(void* Seq)
{
    return Seq ? (FLOAT)SeqOf(Seq)->FrameRate : 0.0f;
}

INT USkeletalMeshInstance::AnimGetNotifyCount(void* Seq)
{
    return Seq ? SeqOf(Seq)->Notifies.Num() : 0;
}

namespace
{
// The one range check for the notify accessors below: a null sequence or bad index gives null,
// which they turn into 0 or null.
const FMeshAnimNotify* NotifyOf(void* Seq, INT i)
{
    return Seq && i >= 0 && i < SeqOf(Seq)->Notifies.Num() ? &SeqOf(Seq)->Notifies(i) : nullptr;
}
} // namespace

FLOAT USkeletalMeshInstance::AnimGetNotifyTime(void* Seq, INT i)
{
    const FMeshAnimNotify* Notify = NotifyOf(Seq, i);
    return Notify ? Notify->Time : 0.0f;
}

const char* USkeletalMeshInstance::AnimGetNotifyText(void* Seq, INT i)
{
    const FMeshAnimNotify* Notify = NotifyOf(Seq, i);
    return Notify ? *Notify->FunctionName : nullptr;
}

UObject* USkeletalMeshInstance::AnimGetNotifyObject(void* Seq, INT i)
{
    const FMeshAnimNotify* Notify = NotifyOf(Seq, i);
    return Notify ? Notify->NotifyObject : nullptr;
}

/*-----------------------------------------------------------------------------
	Channels.
-----------------------------------------------------------------------------*/

UBOOL USkeletalMeshInstance::GrowChannels(INT Channel)
{
    // MAX_CHANNEL is itself a valid index, so there can be MAX_CHANNEL + 1 channels.
    if (Channel < 0 || Channel > MAX_CHANNEL)
        return 0;
    if (Channels.Num() <= Channel)
    {
        // New channels start zeroed: asking for channel 3 when one exists adds three. The array
        // may move, so a channel reference taken before this call must not be used after it.
        Channels.AddZeroed(Channel + 1 - Channels.Num());
        Channels.Shrink();
    }
    return 1;
}

// Only records the goal; UpdateAnimation does the moving. A time of 0 or less jumps to the target
// in the next update with a positive time step.
void USkeletalMeshInstance::BlendToAlpha(INT Channel, FLOAT TargetAlpha, FLOAT TimeInterval)
{
    if (!IsValidChannel(Channel))
        return;
    MeshAnimChannel& C = Channels(Channel);
    C.BlendToAlphaTarget = TargetAlpha;
    C.BlendToAlphaTime = TimeInterval;
    C.bBlendingToAlpha = 1;
}

FName USkeletalMeshInstance::GetAnimSequence(INT Channel)
{
    return IsValidChannel(Channel) ? Channels(Channel).Sequence : FName(NAME_None);
}

// Switches the sequence but leaves Frame and Rate alone, unlike PlayAnim. An unknown name leaves
// the channel as it was.
void USkeletalMeshInstance::SetAnimSequence(INT Channel, FName Sequence)
{
    if (!IsValidChannel(Channel))
        return;
    UMeshAnimation* Anim = FindAnimObjectForSequence(Sequence);
    FMeshAnimSeq* Seq = SeqOf(GetAnimNamed(Sequence));
    // A sequence without frames has no rate per frame.
    if (!Anim || !Seq || Seq->FrameCount == 0)
        return;
    MeshAnimChannel& C = Channels(Channel);
    C.LinkupIndex = LinkIndexOf(Anim);
    C.Sequence = Sequence;
    // Positions run from 0 to 1 over the whole sequence, so this is sequence lengths per second:
    // 60 frames at 30 per second give 0.5.
    C.SequenceRate = (FLOAT)Seq->FrameRate / (FLOAT)Seq->FrameCount;
    C.bHasNotifies = Seq->Notifies.Num() != 0;
}

// Moves the alpha by Step towards Target and lands on it when within one step, so it cannot swing
// around the target. With target 1 and step 0.25, 0.5 becomes 0.75 and 0.9 becomes 1.
void USkeletalMeshInstance::UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step)
{
    if (!IsValidChannel(Channel))
        return;
    FLOAT& Alpha = Channels(Channel).BlendAlpha;
    if (std::fabs(Alpha - Target) <= Step)
        Alpha = Target;
    else
        Alpha += Target <= Alpha ? -Step : Step;
}

void USkeletalMeshInstance::SetAnimFrame(INT Channel, FLOAT Frame)
{
    if (IsValidChannel(Channel))
        Channels(Channel).Frame = Frame;
}

FLOAT USkeletalMeshInstance::GetBlendAlpha(INT Channel)
{
    return IsValidChannel(Channel) ? Channels(Channel).BlendAlpha : 0.0f;
}

void USkeletalMeshInstance::SetBlendAlpha(INT Channel, FLOAT Alpha)
{
    if (IsValidChannel(Channel))
        Channels(Channel).BlendAlpha = std::clamp(Alpha, 0.0f, 1.0f);
}

// Rate is a multiple of the sequence's own speed, so SequenceRate must be set before. The sign
// moves into bReverse because AdvanceChannel reads a negative stored rate as following the owner's
// speed: -2 at a SequenceRate of 0.5 stores 1 with bReverse set.
void USkeletalMeshInstance::SetAnimRate(INT Channel, FLOAT Rate)
{
    if (!IsValidChannel(Channel))
        return;
    MeshAnimChannel& C = Channels(Channel);
    C.Rate = std::fabs(Rate * C.SequenceRate);
    C.bReverse = Rate < 0.0f;
}

void USkeletalMeshInstance::CopyAnimation(INT From, INT To)
{
    // Growing comes before the two references are taken, since it may move the array. The start
    // bone, blend times, global-pose flag and notify switch are not copied and stay the target's
    // own.
    if (!IsValidChannel(From) || !GrowChannels(To))
        return;
    const MeshAnimChannel& F = Channels(From);
    MeshAnimChannel& T = Channels(To);
    T.Sequence = F.Sequence;
    T.LinkupIndex = F.LinkupIndex;
    T.Rate = F.Rate;
    T.SequenceRate = F.SequenceRate;
    T.Frame = F.Frame;
    T.BlendAlpha = F.BlendAlpha;
    T.LastFrame = F.LastFrame;
    T.bHasNotifies = F.bHasNotifies;
    T.bLoopEnded = F.bLoopEnded;
    T.bLooping = F.bLooping;
    T.TweenRate = F.TweenRate;
    T.OldRate = F.OldRate;
    T.bBlendingToAlpha = F.bBlendingToAlpha;
    T.BlendToAlphaTarget = F.BlendToAlphaTarget;
    T.BlendToAlphaTime = F.BlendToAlphaTime;
}

// Stored as a disabling flag, so a new zeroed channel sends notifies. Growing the channel lets the
// switch be set before anything plays on it, and PlayAnim leaves it alone.
INT USkeletalMeshInstance::EnableChannelNotify(INT Channel, INT bEnable)
{
    if (!GrowChannels(Channel))
        return 0;
    Channels(Channel).bNotifyDisabled = bEnable == 0;
    return 1;
}

INT USkeletalMeshInstance::SetBlendParams(INT Channel, FLOAT BlendAlpha, FLOAT InTime, FLOAT OutTime, FName BoneName,
                                          INT bGlobalPose)
{
    // Channel 0 is the base that the others blend over and takes no blend settings, though the
    // call may still create it.
    if (!GrowChannels(Channel) || Channel == 0)
        return 0;
    const INT Bone = MatchRefBone(BoneName);
    MeshAnimChannel& C = Channels(Channel);
    // A name that matches no bone or alias, None included, starts the blend at the root and so
    // covers the whole skeleton.
    C.StartBone = Bone < 0 ? 0 : Bone;
    C.BlendAlpha = BlendAlpha;
    C.BlendInTime = std::min(InTime, 1.0f);
    C.BlendOutTime = std::min(OutTime, 1.0f);
    C.bGlobalPose = bGlobalPose != 0;
    // Ends a running BlendToAlpha, which would otherwise pull the alpha just set towards its old
    // target.
    C.bBlendingToAlpha = 0;
    return 1;
}

// An empty sequence name is what makes IsAnimating answer 0. Link index, loop flags, start bone
// and notify switch are kept.
void USkeletalMeshInstance::ClearChannel(INT Channel)
{
    if (!IsValidChannel(Channel))
        return;
    MeshAnimChannel& C = Channels(Channel);
    C.Sequence = NAME_None;
    C.Frame = C.Rate = C.TweenRate = C.BlendAlpha = 0.0f;
    C.BlendToAlphaTarget = C.BlendToAlphaTime = 0.0f;
    C.bBlendingToAlpha = 0;
}

FLOAT USkeletalMeshInstance::GetActiveAnimFrame(INT Channel)
{
    return IsValidChannel(Channel) ? Channels(Channel).Frame : 0.0f;
}

FLOAT USkeletalMeshInstance::GetActiveAnimRate(INT Channel)
{
    return IsValidChannel(Channel) ? Channels(Channel).Rate : 0.0f;
}

FName USkeletalMeshInstance::GetActiveAnimSequence(INT Channel)
{
    return IsValidChannel(Channel) ? Channels(Channel).Sequence : FName(NAME_None);
}

UBOOL USkeletalMeshInstance::IsAnimLooping(INT Channel)
{
    return IsValidChannel(Channel) && Channels(Channel).bLooping;
}

// Standing exactly on the last frame counts as past it. A tweening channel, with its negative
// position, does not.
UBOOL USkeletalMeshInstance::IsAnimPastLastFrame(INT Channel)
{
    return IsValidChannel(Channel) && !(Channels(Channel).Frame < Channels(Channel).LastFrame);
}

// The animation runs on and stops at LastFrame when it next gets there; a channel already beyond
// LastFrame is set back to it by the next advance.
INT USkeletalMeshInstance::AnimStopLooping(INT Channel)
{
    if (!IsValidChannel(Channel))
        return 0;
    Channels(Channel).bLooping = 0;
    Channels(Channel).bLoopEnded = 0;
    return 1;
}

// Answers the sequence's stored frames per second, not the channel's playing speed, and 30 when
// there is no usable channel, sequence or rate.
FLOAT USkeletalMeshInstance::GetAnimRateOnChannel(INT Channel)
{
    if (!GrowChannels(Channel))
        return 30.0f;
    const FMeshAnimSeq* Seq = SeqOf(GetAnimNamed(Channels(Channel).Sequence));
    return Seq && Seq->FrameRate ? (FLOAT)Seq->FrameRate : 30.0f;
}

/*-----------------------------------------------------------------------------
	Playback.
-----------------------------------------------------------------------------*/

FLOAT USkeletalMeshInstance::OwnerSpeed() const
{
    return Actor ? Actor->Velocity.Size() : 0.0f;
}

FMeshAnimSeq* USkeletalMeshInstance::KeepChannelSequence(INT Channel, UMeshAnimation* Anim)
{
    // The slow path of ChannelSequence: looks the name up and stores the record with everything
    // needed to tell later whether it still holds. A failed lookup clears just the animation
    // pointer, which is enough to make the next comparison fail.
    const FName Sequence = Channels(Channel).Sequence;
    FMeshAnimSeq* Record = Anim->GetAnimSeq(Sequence);
    if (Record)
    {
        if (Channel >= KeptRecords.Num())
            KeptRecords.AddZeroed(Channel + 1 - KeptRecords.Num());
        KeptRecords(Channel) = {Anim,          Sequence, Anim->SequenceHash.Generation, Anim->Sequences.GetTypedData(),
                                Anim->Sequences.Num(), Record};
    }
    else if (Channel < KeptRecords.Num())
        KeptRecords(Channel).Anim = nullptr;
    return Record;
}

// Sets a channel up to play. Positions below 0 are the tween, 0 to 1 the sequence. Answers 0 for a
// bad channel, an unknown sequence, no actor, no frames, or a negative rate without looping.
// TweenTime above 0 is seconds, -1 takes the speed from the previous animation, and any other
// value starts at once.
INT USkeletalMeshInstance::PlayAnim(INT Channel, FName Sequence, FLOAT PlayRate, FLOAT TweenTime, INT bLooping,
                                    INT bReverse, INT bAbsoluteRate)
{
    if (!GrowChannels(Channel))
        return 0;
    const FMeshAnimSeq* Seq = SeqOf(GetAnimNamed(Sequence));
    if (!Seq || !Actor)
        return 0;
    UMeshAnimation* Anim = FindAnimObjectForSequence(Sequence);
    if (!Anim)
        return 0;
    Channels(Channel).LinkupIndex = LinkIndexOf(Anim);
    const INT N = Seq->FrameCount;
    const FLOAT R = (FLOAT)Seq->FrameRate;
    if (N <= 0 || (!bLooping && PlayRate < 0.0f))
        return 0;
    if (bLooping && Channels(Channel).Sequence == Sequence && Channels(Channel).bLooping &&
        Actor->IsAnimating(Channel))
    {
        // Already looping it: only the speed changes.
        MeshAnimChannel& C = Channels(Channel);
        C.SequenceRate = R / (FLOAT)N;
        C.Rate = bAbsoluteRate ? PlayRate : PlayRate * C.SequenceRate;
        C.bLoopEnded = 0;
        // Position and tween are left alone, so a loop may be requested every tick without
        // restarting. OldRate still follows the speed for a later tween of -1.
        C.OldRate = C.Rate;
        return 1;
    }
    // A tween starts one frame's length before 0. With 10 frames and a TweenTime of 0.2 it starts
    // at -0.1 and moves at 1 / (0.2 * 10) = 0.5 per second, arriving after 0.2 seconds.
    const FLOAT FirstFrame = -1.0f / (FLOAT)N;
    MeshAnimChannel& C = Channels(Channel);
    if (!bLooping && PlayRate == 0.0f)
    {
        // A pure tween into the sequence's first frame.
        C.SequenceRate = R / (FLOAT)N;
        C.Sequence = Sequence;
        C.LastFrame = 0.0f;
        C.bHasNotifies = C.bLoopEnded = C.bLooping = 0;
        C.Rate = C.OldRate = 0.0f;
        // Without a tween time, position and both rates are 0: the channel holds the first frame
        // and does not count as animating.
        C.TweenRate = TweenTime > 0.0f ? 1.0f / (TweenTime * (FLOAT)N) : 0.0f;
        C.Frame = TweenTime > 0.0f ? FirstFrame : 0.0f;
        return 1;
    }
    C.Sequence = Sequence;
    C.SequenceRate = R / (FLOAT)N;
    // An absolute rate is already in sequence lengths per second; a relative one is a multiple of
    // the sequence's own speed.
    C.Rate = bAbsoluteRate ? PlayRate : PlayRate * C.SequenceRate;
    // The position of the last frame: 0.9 for 10 frames. A single frame gives 0 and takes the
    // branch below, except in a non-looping reverse run, whose end is 1.
    C.LastFrame = !bLooping && bReverse ? 1.0f : 1.0f - 1.0f / (FLOAT)N;
    C.bLooping = bLooping != 0;
    C.bHasNotifies = Seq->Notifies.Num() != 0;
    C.bLoopEnded = 0;
    C.bReverse = bReverse;
    if (C.LastFrame == 0.0f)
    {
        // One frame: the tween is all there is.
        C.bHasNotifies = 0;
        C.OldRate = 0.0f;
        // The start is -1 here, so 1 / TweenTime covers it in TweenTime seconds; the fallback of
        // 10 takes a tenth of a second.
        C.TweenRate = TweenTime > 0.0f ? 1.0f / TweenTime : 10.0f;
        C.Frame = FirstFrame;
        C.Rate = 0.0f;
    }
    else if (TweenTime > 0.0f)
    {
        C.TweenRate = 1.0f / (TweenTime * (FLOAT)N);
        C.Frame = FirstFrame;
    }
    else if (TweenTime == -1.0f)
    {
        // At the speed of the animation before.
        C.Frame = FirstFrame;
        // OldRate still holds the previous animation's rate, as it is overwritten only at the end.
        // A negative one followed the owner's speed and is worked out from the speed now, with
        // half the new rate as its least value. With none, the tween takes 0.025 seconds.
        if (C.OldRate > 0.0f)
            C.TweenRate = C.OldRate;
        else if (C.OldRate < 0.0f)
            C.TweenRate = std::max(0.5f * C.Rate, -C.OldRate * OwnerSpeed());
        else
            C.TweenRate = 1.0f / (0.025f * (FLOAT)N);
    }
    else
    {
        C.TweenRate = 0.0f;
        C.Frame = bLooping ? 0.0001f : 0.001f;
    }
    C.OldRate = C.Rate;
    return 1;
}

// The update's helpers are inline: they run for every channel of every
// animated actor each tick.

inline FMeshAnimSeq* USkeletalMeshInstance::ChannelSequence(INT Channel)
{
    // Finds the channel's record without a name lookup in the usual case; null when the channel's
    // link is missing or empty.
    const MeshAnimChannel& C = Channels(Channel);
    if (C.LinkupIndex < 0 || C.LinkupIndex >= AnimLinkups.Num() || !AnimLinkups(C.LinkupIndex).Anim)
        return nullptr;
    UMeshAnimation* Anim = AnimOf(AnimLinkups(C.LinkupIndex));
    if (Channel < KeptRecords.Num())
    {
        // The kept pointer leads into the animation's sequence array, so animation, generation,
        // array address and length must all match before the record itself is read. The name
        // comparison therefore has to stay last.
        const FKeptRecord& Kept = KeptRecords(Channel);
        if (Kept.Anim == Anim && Kept.Sequence == C.Sequence && Kept.Generation == Anim->SequenceHash.Generation &&
            Kept.List == Anim->Sequences.GetTypedData() && Kept.ListNum == Anim->Sequences.Num() &&
            Kept.Record->Name == C.Sequence)
            return Kept.Record;
    }
    return KeepChannelSequence(Channel, Anim);
}

// A negative OwnerCurrent means not yet worked out. The answer is then reused for later passes and
// channels, as long as no handler has run in between.
inline UBOOL USkeletalMeshInstance::OwnerAnimates(INT Channel, FChannelSequence& Seq)
{
    // The owner asks its current instance: while that is this one, ask here.
    if (Seq.OwnerCurrent < 0)
        Seq.OwnerCurrent = Actor->MeshInstance == this && Actor->Mesh == Mesh && Mesh && Actor->DrawType == DT_Mesh &&
                           !Actor->IsPendingKill();
    return Seq.OwnerCurrent ? IsAnimating(Channel) : Actor->IsAnimating(Channel);
}

// Advances one channel to its next event or to the end of the time. Answers 0 when the channel is
// done, and 1 when another pass should go on with what is left in Remaining. Each handler call is
// the last use of C, because the handler may move the channel array.
[[gnu::always_inline]] inline UBOOL USkeletalMeshInstance::AdvanceChannel(INT i, FLOAT& Remaining, FChannelSequence& Seq)
{
    MeshAnimChannel& C = Channels(i);
    const FLOAT Old = C.Frame;
    if (Old < 0.0f)
    {
        const FLOAT New = Old + C.TweenRate * Remaining;
        C.Frame = New;
        if (New < 0.0f)
            return 0;
        // Keeps the time left after the tween reached 0. From -0.1 at 0.5 per second, 0.3 seconds
        // lead to 0.05; a third of the way lies past 0, so 0.1 seconds remain for the sequence.
        Remaining = Remaining * New / (New - Old);
        C.Frame = 0.0f;
        if (C.Rate == 0.0f)
        {
            // A pure tween ends the animation when it arrives.
            AnimEndChannel = i;
            if (!C.bNotifyDisabled)
                Seq.Forget(), Actor->NotifyAnimEnd(i);
        }
        return 1;
    }
    // A negative rate follows the owner's speed.
    const FLOAT New =
        C.Rate < 0.0f ? Old + Remaining * std::max(0.3f, -C.Rate * OwnerSpeed()) : Old + C.Rate * Remaining;
    // With a rate of -0.005, an owner moving at 200 advances the position by 1 per second; for a
    // slow or standing owner the floor of 0.3 applies.
    C.Frame = New;
    // Channels above 0 send notifies only while they dominate the blend; channel 0 does so at any
    // alpha.
    if (C.bHasNotifies && Actor->Mesh && !C.bNotifyDisabled && (i == 0 || C.BlendAlpha > 0.5f))
    {
        // bKnown is kept apart from the record because null is also an answer, and need not be
        // looked up again in the next pass.
        if (!Seq.bKnown)
            Seq.Record = ChannelSequence(i), Seq.bKnown = 1;
        if (Seq.Record)
        {
            // The nearest notify passed; the rest of the time goes on from it.
            const FMeshAnimNotify* Next = nullptr;
            for (const FMeshAnimNotify& N : Seq.Record->Notifies)
                if (Old < N.Time && N.Time <= New && (!Next || N.Time < Next->Time))
                    Next = &N;
            if (Next)
            {
                // Going from 0.2 to 0.6 in 0.1 seconds with a notify at 0.5 leaves 0.025 seconds.
                // The next pass starts exactly on the notify's time, and the strict comparison
                // with Old keeps it from firing again.
                Remaining = Remaining * (New - Next->Time) / (New - Old);
                C.Frame = Next->Time;
                if (UAnimNotify* Notify = Cast<UAnimNotify>(Next->NotifyObject))
                {
                    NotifyChannel = i;
                    // Dropped before the call, since the handler may change the links, the mesh or
                    // the sequence and make the kept answers stale.
                    Seq.Forget();
                    Notify->Notify(this, Actor);
                }
                return 1;
            }
        }
    }
    if (C.Frame < C.LastFrame)
        return 0;
    if (C.bLooping)
    {
        // Between LastFrame and 1 the loop is on its closing stretch and all the time is used.
        // From 1 on it wraps to 0 and keeps the rest: 0.95 to 1.05 in 0.2 seconds leaves 0.1.
        if (New < 1.0f)
            Remaining = 0.0f;
        else
        {
            C.Frame = 0.0f;
            Remaining = Remaining * (New - 1.0f) / (New - Old);
        }
        // True only in the pass that crosses LastFrame, so the end is reported once per lap and
        // not again on the closing stretch.
        if (Old < C.LastFrame)
        {
            AnimEndChannel = i;
            if (!C.bNotifyDisabled)
                Seq.Forget(), Actor->NotifyAnimEnd(i);
        }
        return 1;
    }
    C.Frame = C.LastFrame;
    // The share of the time past the last frame. The comparison also prevents a division by zero
    // when the position did not move.
    Remaining = New > Old ? Remaining * (New - C.LastFrame) / (New - Old) : 0.0f;
    AnimEndChannel = i;
    const FLOAT RateBefore = C.Rate;
    C.Rate = 0.0f;
    // Told after the rate is cleared: a handler that plays on finds the
    // channel idle, and its animation gets the rest of the time.
    if (!C.bNotifyDisabled && RateBefore > 0.0f)
        Seq.Forget(), Actor->NotifyAnimEnd(i);
    return 1;
}

INT USkeletalMeshInstance::UpdateAnimation(FLOAT DeltaSeconds)
{
    // Runs every channel's blend and playback for one tick. If MESHINST_Replaced appears in Status
    // on the way, the loops stop and the instance deletes itself at the end, so a caller must not
    // touch it afterwards without knowing it is still there.
    SetStatus(MESHINST_Updating);
    fCurrentDeltaSeconds = DeltaSeconds;
    bSkeletonDirty = 1;
    // Handlers run inside may grow the channels, relink or replace the mesh:
    // each pass reads its channel afresh by index.
    FChannelSequence Seq;
    for (INT i = 0; i < Channels.Num() && !(Status & MESHINST_Replaced); i++)
    {
        MeshAnimChannel& C = Channels(i);
        if (C.bBlendingToAlpha && C.LinkupIndex >= 0 && DeltaSeconds > 0.0f)
        {
            if (C.BlendToAlphaTime <= 0.0f)
            {
                // No time left: at the target at once.
                C.BlendAlpha = C.BlendToAlphaTarget;
                C.BlendToAlphaTime = 0.0f;
            }
            else
            {
                // Dividing by the time still left makes the change linear. From 0 to 1 in 0.4
                // seconds with ticks of 0.1, the first step is a quarter of 1 and the second a
                // third of 0.75, both 0.25. The cap at 1 lands on the target when the tick is
                // longer than the time left.
                const FLOAT Step = std::min(DeltaSeconds / C.BlendToAlphaTime, 1.0f);
                C.BlendAlpha += Step * (C.BlendToAlphaTarget - C.BlendAlpha);
                C.BlendToAlphaTime = std::max(C.BlendToAlphaTime - DeltaSeconds, 0.0f);
            }
            if (C.BlendToAlphaTime == 0.0f)
                C.bBlendingToAlpha = 0;
        }
        FLOAT Remaining = DeltaSeconds;
        Seq.Record = nullptr, Seq.bKnown = 0;
        // At most four slices per channel and tick, so a handler that keeps starting animations
        // cannot hold the update forever; time left after the fourth is dropped. All conditions
        // are tested before each slice because the last handler may have changed any of them.
        for (INT Pass = 0; Pass < 4; Pass++)
        {
            if (i >= Channels.Num() || Channels(i).LinkupIndex < 0 || Remaining <= 0.0f || !Actor ||
                !OwnerAnimates(i, Seq) || (Status & MESHINST_Replaced))
                break;
            if (!AdvanceChannel(i, Remaining, Seq))
                break;
        }
    }
    if (Status & MESHINST_Replaced)
    {
        // Replaced while updating: nothing may touch this instance after.
        delete this;
        return 1;
    }
    SetStatus(0);
    return 1;
}

INT USkeletalMeshInstance::StopAnimating(INT bClearAllButBase)
{
    // Every channel, the base included, loses its rates and alpha but keeps its position, and no
    // animation end is reported.
    for (MeshAnimChannel& C : Channels)
        C.Rate = C.TweenRate = C.BlendAlpha = 0.0f;
    if (bClearAllButBase)
    {
        BoneDirectors.Empty();
        DirectionControllers.Empty();
        BoneScalers.Empty();
        // Starts at 1: the base channel keeps its sequence name, so its pose can still be told.
        for (INT i = 1; i < Channels.Num(); i++)
        {
            Channels(i).BlendAlpha = 0.0f;
            Channels(i).Sequence = NAME_None;
        }
    }
    return 1;
}

INT USkeletalMeshInstance::FreezeAnimAt(FLOAT Time, INT Channel)
{
    if (!IsValidChannel(Channel))
        return 0;
    const FMeshAnimSeq* Seq = SeqOf(GetAnimNamed(Channels(Channel).Sequence));
    // Time comes in frames and is turned into a position: frame 15 of 60 gives 0.25. Without a
    // sequence it is taken as a position already.
    if (Seq && Seq->FrameCount > 0.0001f)
        Time /= (FLOAT)Seq->FrameCount;
    MeshAnimChannel& C = Channels(Channel);
    C.Frame = std::clamp(Time, 0.0f, 1.0f);
    // With both rates 0 the channel no longer counts as animating, so UpdateAnimation leaves the
    // position where it is.
    C.Rate = C.TweenRate = 0.0f;
    return 1;
}

INT USkeletalMeshInstance::AnimForcePose(FName Sequence, FLOAT Frame, FLOAT Delta, INT Channel)
{
    if (!GrowChannels(Channel))
        return 0;
    UMeshAnimation* Anim = FindAnimObjectForSequence(Sequence);
    if (!Anim)
        return 0;
    const FMeshAnimSeq* Seq = Anim->GetAnimSeq(Sequence);
    // Delta is the distance just moved to reach Frame, so the notifies between Start and Frame are
    // the ones to fire. The end left behind is excluded and the end reached included, so adjoining
    // steps do not fire one twice.
    const FLOAT Start = Frame - Delta;
    for (INT n = 0; Seq && n < Seq->Notifies.Num(); n++)
    {
        // Moving forward across the loop point makes Start negative. Frame 0.05 with Delta 0.1
        // gives Start -0.05, and notifies after 0.95 fire as well.
        const FLOAT T = Seq->Notifies(n).Time;
        const UBOOL bPassed = Delta > 0.0f ? (Start < T && T <= Frame) || T > 1.0f + Start
                              : Delta < 0.0f ? Frame <= T && T < Start
                                             : 0;
        if (bPassed)
            if (UAnimNotify* Notify = Cast<UAnimNotify>(Seq->Notifies(n).NotifyObject))
                Notify->Notify(this, Actor);
    }
    // Checked again, and the link index looked up only now, because the notifies above may have
    // changed the channels or the links.
    if (!IsValidChannel(Channel))
        return 0;
    MeshAnimChannel& C = Channels(Channel);
    C.LinkupIndex = LinkIndexOf(Anim);
    C.Frame = Frame;
    C.Sequence = Sequence;
    return 1;
}

UBOOL USkeletalMeshInstance::IsAnimating(INT Channel)
{
    if (!IsValidChannel(Channel) || Channels(Channel).Sequence == NAME_None)
        return 0;
    const MeshAnimChannel& C = Channels(Channel);
    // The sign of the position selects the rate that counts: TweenRate during a tween, Rate within
    // the sequence. A tween towards a sequence of rate 0 is therefore animating until it arrives.
    return C.Frame < 0.0f ? C.TweenRate != 0.0f : C.Rate != 0.0f;
}

UBOOL USkeletalMeshInstance::IsAnimTweening(INT Channel)
{
    return IsValidChannel(Channel) && Channels(Channel).Frame < 0.0f && IsAnimating(Channel);
}

void USkeletalMeshInstance::UndoKarmaModif()
{
    // Setting the counts directly, rather than calling Empty, drops the entries without releasing
    // their storage here.
    KarmaBoneModifs.Count = 0;
    BoneDirectors.Count = 0;
}
