// The primitives of meshes: the static mesh with what its collision reads
// (its vertices, material slots, collision triangles and tree, simplified
// collision model and flags; the collision itself is
// physics/XnStaticMeshCollision's). Meshes are mesh/XnMesh.h's; the
// primitive base and the level model are physics' own (physics/XnPrim.h,
// physics/XnModel.h).
#pragma once

#include "mesh/XnStaticMesh.h"
#include "physics/XnModel.h"
#include "physics/XnPrim.h"
#include "physics/XnStaticMeshCollision.h"

class UMeshInstance;
class UMaterial;
class AProjector;

// A named frame of a static mesh, in mesh space.
struct FStaticMeshTag
{
    FName Name;
    FCoords Coords;
};

class UStaticMesh : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UStaticMesh, UPrimitive, 0, Engine)

public:
    FStaticMeshVertexStream VertexStream;
    TArray<FStaticMeshMaterial> Materials;
    TArray<FStaticMeshCollisionTriangle> CollisionTriangles;
    TArray<FStaticMeshCollisionNode> CollisionNodes;
    UModel* CollisionModel = nullptr;
    DWORD UseSimpleLineCollision : 1;
    DWORD UseSimpleBoxCollision : 1;
    DWORD : 30;
    // Whether the collision data passed their check before first use: 0 not
    // checked yet, 1 sound, -1 refused (no triangle collision).
    INT CollisionDataState = 0;
    // Named frames. Least form until static meshes load theirs: what a
    // caller placed.
    TArray<FStaticMeshTag> Tags;

    ~UStaticMesh() override { ConditionalDestroy(); }

    UStaticMesh() : UseSimpleLineCollision(0), UseSimpleBoxCollision(1) {}

    // The mesh's triangles as the owner places them, or its cylinder or
    // simplified model as the owner and the flags choose. A null owner hits
    // nothing.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // The mesh's box placed by the owner (grown by the collision model's);
    // without an owner, the mesh-space box.
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    // The mesh's own bounds in mesh space, whatever the owner.
    FBox GetRenderBoundingBox(const AActor*) override { return BoundingBox; }
    FSphere GetRenderBoundingSphere(const AActor*) override { return BoundingSphere; }

    virtual UBOOL HasGlowMaterial();
    // The frame of the first tag of that name (case-insensitive), or null.
    FCoords* GetTag(const char* TagName);
};

// An actor's own data of its static mesh. Least form until static meshes
// land: the projections laid on it, clipped to the mesh when it draws.
class UStaticMeshInstance : public UObject
{
    DECLARE_ENGINE_CLASS(UStaticMeshInstance, UObject, 0, Engine)

public:
    // Lit colours (empty until lighting fills them).
    TArray<FColor> ColorStream;
    TArray<AProjector*> ClippedProjectors;

    UStaticMeshInstance() {}
    ~UStaticMeshInstance() override { ConditionalDestroy(); }
    // Keeps the projector for clipping to the owner's mesh (once).
    void AttachProjectorClipped(AActor* Owner, AProjector* Projector);
};
