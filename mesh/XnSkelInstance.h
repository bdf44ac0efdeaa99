// Skeletal meshes in the least form the frame ticks need: the mesh class,
// and the instance with its skeleton evaluation and the pawn's hit marks.
// The skeletal mesh code replaces them.
#pragma once

#include "mesh/XnMeshInstance.h"

class USkeletalMesh : public UMesh
{
    DECLARE_ENGINE_CLASS(USkeletalMesh, UMesh, 0, Engine)
public:
    USkeletalMesh() {}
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

    USkeletalMeshInstance() : HitMarkCount(0), HitMarks{} {}

    // Evaluates the skeleton without drawing; recorded.
    void GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* Verts, INT Size, INT& LODRequest,
                  DWORD TaskFlags) override;
};
