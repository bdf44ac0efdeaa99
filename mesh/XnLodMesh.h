// Level-of-detail meshes: ULodMesh, the stored base of every skeletal mesh
// (placement, materials, the old progressive-mesh data and the LOD
// settings), and ULodMeshInstance, the per-actor instance with its mesh,
// actor and update guard.
#pragma once

#include "mesh/XnMeshInstance.h"

class UMaterial;

// The LodVersion of current data; older data is converted after loading.
inline constexpr INT LOD_VERSION_CURRENT = 2;

class ULodMesh : public UMesh
{
    DECLARE_ENGINE_CLASS(ULodMesh, UMesh, 0x40, Engine)

public:
    INT LodVersion;
    DWORD LodAuxWord;
    TArrayNoInit<FMeshVert> PackedVerts;
    TArrayNoInit<UMaterial*> Materials;
    FVector LocalScale;
    FVector LocalOffset;
    FRotator LocalRotation;
    TArrayNoInit<_WORD> LodFaceLevels;
    TArrayNoInit<FMeshFace> LodFaces;
    TArrayNoInit<_WORD> LodWedgeCollapse;
    TArrayNoInit<FMeshWedge> LodWedges;
    TArrayNoInit<FMeshMaterial> LodMeshMaterials;
    // [0], [1], [4]: floats of the renderer's LOD metric; [2]: the fewest
    // points a reduced model keeps; [3], [5]: stored only.
    DWORD LodSettings[6];

    ULodMesh() {}
    ~ULodMesh() override { ConditionalDestroy(); }

    // Saving writes LodVersion 2; old data (LodVersion below 2) carries two
    // arrays more, read and dropped.
    void Serialize(FArchive& Ar) override;
    UClass* MeshGetInstanceClass() override;
    // An estimate of the mesh's memory in bytes.
    virtual INT MemFootprint(INT /*RenderDataOnly*/) { return 0; }

    // A float setting of the LOD metric ([0], [1] or [4]).
    FLOAT LodSetting(INT i) const
    {
        FLOAT F;
        appMemcpy(&F, &LodSettings[i], 4);
        return F;
    }
    // The fewest points a reduced model keeps ([2], a signed integer).
    INT LodMinPoints() const { return (INT)LodSettings[2]; }
};

// The instance's update guard (Status): inside UpdateAnimation, and
// replaced during it (the instance frees itself when the update returns).
enum : INT
{
    MESHINST_Updating = 1,
    MESHINST_Replaced = 2,
};

class ULodMeshInstance : public UMeshInstance
{
    DECLARE_ENGINE_CLASS(ULodMeshInstance, UMeshInstance, CLASS_Transient, Engine)

public:
    UMesh* Mesh;
    AActor* Actor;
    INT Status;
    SQWORD LastPoseTick;
    FLOAT LastPoseFrame;
    INT bWireframe;
    INT bSkipMeshOffset;
    INT bSkipMeshTransform;

    ULodMeshInstance() {}
    ~ULodMeshInstance() override { ConditionalDestroy(); }

    // Only the primitive's data: the mesh, actor and status are never
    // stored nor reported.
    void Serialize(FArchive& Ar) override;

    AActor* GetActor() override { return Actor; }
    void SetActor(AActor* InActor) override { Actor = InActor; }
    UMesh* GetMesh() override { return Mesh; }
    void SetMesh(UMesh* InMesh) override { Mesh = InMesh; }
    void SetStatus(INT InStatus) override { Status = InStatus; }
    INT GetStatus() override { return Status; }
    void GetFrame(AActor*, FLevelSceneNode*, FVector*, INT, INT&, DWORD) override {}
    UMaterial* GetMaterial(INT, AActor*) override { return nullptr; }
    // The posed vertices into Buffer (Stride bytes apart), Count of them.
    virtual void GetMeshVerts(AActor* /*Owner*/, FVector* /*Buffer*/, INT /*Stride*/, INT& /*Count*/) {}
};
