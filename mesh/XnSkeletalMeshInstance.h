// Records of a skeletal mesh instance's animation state: channels, links to
// animation objects and the bone controllers, with their stored forms (the
// instance's own serialiser and the saved animation state use them).
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnName.h"

class UObject;

// One animation channel; every field 32 bits.
struct MeshAnimChannel
{
    FName ChannelName;
    INT LinkupIndex = 0;
    FName Sequence;
    FLOAT Rate = 0.0f;
    FLOAT Frame = 0.0f;
    FLOAT LastFrame = 0.0f;
    FLOAT TweenRate = 0.0f;
    FLOAT OldRate = 0.0f;
    FLOAT SequenceRate = 0.0f;
    FLOAT ReservedA = 0.0f;
    FLOAT ReservedB = 0.0f;
    INT bLoopEnded = 0;
    INT bLooping = 0;
    INT bHasNotifies = 0;
    INT bBlendingToAlpha = 0;
    INT ReservedC = 0;
    INT bReverse = 0;
    INT ReservedD = 0;
    INT bNotifyDisabled = 0;
    INT bGlobalPose = 0;
    FLOAT BlendAlpha = 0.0f;
    FLOAT BlendInTime = 0.0f;
    FLOAT BlendOutTime = 0.0f;
    FLOAT BlendToAlphaTime = 0.0f;
    FLOAT BlendToAlphaTarget = 0.0f;
    FLOAT TweenProgress = 0.0f;
    INT StartBone = 0;
    FLOAT TweenBaseFrame = 0.0f;
    FName TweenSequence;
};

// One linked animation object and the map from the mesh's bones to its
// tracks.
struct MeshAnimLinkup
{
    UObject* Anim = nullptr;
    UObject* LinkedMesh = nullptr;
    UObject* LinkObject = nullptr;
    TArray<INT> BoneMap;
};

struct MeshBoneScaler
{
    INT BoneIndex = 0;
    FName BoneName;
    FLOAT Scale = 0.0f;
    FLOAT Extra[11] = {};
    DWORD ExtraWord = 0;
};

struct MeshBoneDirector
{
    INT BoneIndex = 0;
    FName BoneName;
    FRotator TargetRotation{0, 0, 0};
    FRotator StartRotation{0, 0, 0};
    FVector LocationOffset{0, 0, 0};
    INT RotationSpace = 0;
    FLOAT RotationAlpha = 0.0f;
    FLOAT BlendTime = 0.0f;
    FLOAT BlendProgress = 0.0f;
    FLOAT LocationAlpha = 0.0f;
};

// The fields in record order, except that the fade's target comes before its
// time.
FArchive& operator<<(FArchive& Ar, MeshAnimChannel& C);
// The bone map first, then the three references.
FArchive& operator<<(FArchive& Ar, MeshAnimLinkup& L);
FArchive& operator<<(FArchive& Ar, MeshBoneScaler& S);
FArchive& operator<<(FArchive& Ar, MeshBoneDirector& D);

template <> struct TArchiveTag<MeshAnimChannel> { static constexpr const char* Name = "MeshAnimChannel"; };
template <> struct TArchiveTag<MeshAnimLinkup> { static constexpr const char* Name = "MeshAnimLinkup"; };
template <> struct TArchiveTag<MeshBoneScaler> { static constexpr const char* Name = "MeshBoneScaler"; };
template <> struct TArchiveTag<MeshBoneDirector> { static constexpr const char* Name = "MeshBoneDirector"; };
