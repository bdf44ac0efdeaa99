// Skeletal meshes in the least form the frame ticks and bone attachment
// need: the mesh class with the names of its reference bones, and the
// instance with its bone lookup, skeleton evaluation and the pawn's hit
// marks. The skeletal mesh code replaces them.
#pragma once

#include "mesh/XnMeshInstance.h"

class USkeletalMesh : public UMesh
{
    DECLARE_ENGINE_CLASS(USkeletalMesh, UMesh, 0, Engine)
public:
    // The reference skeleton's bone names, by bone index.
    TArrayNoInit<FName> RefBoneNames;

    USkeletalMesh() {}
    ~USkeletalMesh() override { ConditionalDestroy(); }

    // The owner's instance of this mesh: kept in its MeshInstance, made
    // when that is missing or belongs to another mesh.
    UMeshInstance* MeshGetInstance(const AActor* Owner) override;
};

// One hit mark: its placement on the mesh and its age.
struct FHitMark
{
    FMatrix Placement;
    FLOAT Age;
};

class USkeletalMeshInstance : public UMeshInstance
{
    DECLARE_ENGINE_CLASS(USkeletalMeshInstance, UMeshInstance, 0, Engine)
public:
    enum { MAX_HIT_MARKS = 3 };

    INT HitMarkCount;
    FHitMark HitMarks[MAX_HIT_MARKS];

    USkeletalMesh* SkelMesh;

    USkeletalMeshInstance() : HitMarkCount(0), HitMarks{}, SkelMesh(nullptr) {}

    UMesh* GetMesh() override { return (UMesh*)SkelMesh; }
    void SetMesh(UMesh* Mesh) override { SkelMesh = Cast<USkeletalMesh>((UObject*)Mesh); }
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
