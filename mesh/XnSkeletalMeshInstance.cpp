#include "mesh/XnSkeletalMeshInstance.h"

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
