// A skeletal instance's whole animation state held for a saved game: copied
// from the instance before the save and stored with the level; after loading,
// given back to the instance the first time its actor gets it, then freed.
#pragma once

#include "mesh/XnSkeletalMeshInstance.h"

class UKvAnimInfo : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAnimInfo, UObject, 0x40, Engine)

public:
    using BloodStain = USkeletalMeshInstance::BloodStain;
    enum { NUM_BLOOD_STAINS = USkeletalMeshInstance::NUM_BLOOD_STAINS };

    TArray<MeshAnimLinkup> AnimLinkups;
    TArray<FCoords> CachedBoneCoords;
    FCoords CachedMeshCoords;
    FRotator LockedRotation;
    INT RootMotionMode;
    INT LodIndex;
    INT LastRenderedLod;
    FLOAT LodMetric;
    TArray<MeshAnimChannel> Channels;
    TArray<MeshBoneScaler> BoneScalers;
    TArray<MeshBoneDirector> BoneDirectors;
    TArray<MeshBoneDirector> DirectionControllers;
    TArray<MeshBoneDirector> KarmaBoneModifs;
    INT NotifyChannel;
    INT AnimEndChannel;
    TArray<FQuat> CachedBoneQuats;
    TArray<FVector> CachedBonePositions;
    TArray<INT> SavedInts;
    FLOAT SavedFloatA;
    FName SavedNameA;
    UObject* SavedObject;
    FLOAT SavedFloatB;
    INT bPoseCacheValid;
    FLOAT LastSampleTime;
    FName SavedNameB;
    INT bRootMotionLocked;
    FVector RootLocation;
    FRotator RootRotation;
    FVector LastRootLocation;
    FRotator LastRootRotation;
    FCoords RootLockCoords;
    INT bSkeletonDirty;
    INT bRelockRootMotion;
    FCoords LockedRootBoneCoords[2];
    FCoords RootBoneCoords[2];
    INT SavedInt;
    BloodStain BloodStains[NUM_BLOOD_STAINS];

    // A fresh state counts as neither post-loaded nor waiting for it.
    UKvAnimInfo();
    ~UKvAnimInfo() override { ConditionalDestroy(); }

    // Copies the instance's animation state.
    void Take(USkeletalMeshInstance* Instance);
    // Copies the state into the instance. A saved state is not trusted: a
    // channel's link past the links becomes -1 (still until played again),
    // and cached bone arrays whose count is not the instance's mesh's bone
    // count are dropped, with bPoseCacheValid 0 (the pose is then evaluated
    // afresh).
    void Give(USkeletalMeshInstance* Instance);
    void Serialize(FArchive& Ar) override;
};
