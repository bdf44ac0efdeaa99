// The skeletal mesh instance in the least form the frame ticks and bone
// attachment need: its bone lookup, skeleton evaluation and the pawn's hit
// marks. The skeletal instance code replaces it.
#pragma once

#include "mesh/XnSkeletalMesh.h"

// One hit mark: its placement on the mesh and its age.
struct FHitMark
{
    FMatrix Placement;
    FLOAT Age;
};

class USkeletalMeshInstance : public ULodMeshInstance
{
    DECLARE_ENGINE_CLASS(USkeletalMeshInstance, ULodMeshInstance, CLASS_Transient, Engine)
public:
    enum { MAX_HIT_MARKS = 3 };

    INT HitMarkCount;
    FHitMark HitMarks[MAX_HIT_MARKS];

    USkeletalMeshInstance() : HitMarkCount(0), HitMarks{} {}

    // The index of the reference bone of that name; negative when the mesh
    // has none.
    virtual INT MatchRefBone(FName BoneName);
    // A channel's blend alpha (0 out of range), a step of it toward Target
    // by at most Step, and its play rate. Neutral until the channels land.
    virtual FLOAT GetBlendAlpha(INT) { return 0.0f; }
    virtual void UpdateBlendAlpha(INT, FLOAT, FLOAT) {}
    virtual void SetAnimRate(INT, FLOAT) {}
    // Locks (1) or unlocks (0) the root bone's motion to the actor, keeping
    // Mode. Neutral until root motion lands.
    virtual void LockRootMotion(INT, INT) {}
    // Evaluates the skeleton without drawing; recorded.
    void GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* Verts, INT Size, INT& LODRequest,
                  DWORD TaskFlags) override;
};
