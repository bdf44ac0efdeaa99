// The collision and rendering primitive and the object classes that derive
// from it, in the form the actors need until the mesh, static-mesh and BSP
// code lands: UPrimitive with the collision cylinder, UMesh with its
// instances, static meshes colliding by their box, and the model's leaves,
// zone records and solid boxes standing in for its BSP.
#pragma once

#include "core/XnGeometry.h"
#include "core/XnClass.h"
#include "physics/XnModel.h"

class AActor;
class AZoneInfo;
struct FPointRegion;
class UMeshInstance;
struct FCheckResult;

// Box tests of the least primitives. A box of half-size Extent at Location
// against a solid Box: 0 on a strict overlap (touching faces do not
// overlap). A box of half-size Extent swept from Start to End: 0 when it
// enters Box, with the exact entry Time, the entry face's Normal and the
// centre's Location then; a start inside the box hits at Time 0.
UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, FVector Location, FVector Extent);
UBOOL BoxLineCheck(FCheckResult& Result, const FBox& Box, FVector End, FVector Start, FVector Extent);

class UPrimitive : public UObject
{
    DECLARE_ENGINE_CLASS(UPrimitive, UObject, 0, Engine)

public:
    FBox BoundingBox;
    FSphere BoundingSphere;

    UPrimitive() {}

    // 0 when something is hit, with Result filled. The base primitive is
    // the owner's collision cylinder (radius CollisionRadius, half height
    // CollisionHeight, about Location); without an owner nothing is hit.
    virtual UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                             DWORD ExtraNodeFlags);
    virtual UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                            DWORD ExtraNodeFlags, DWORD TraceFlags);
    virtual FBox GetRenderBoundingBox(const AActor*) { return BoundingBox; }
    virtual FSphere GetRenderBoundingSphere(const AActor*) { return BoundingSphere; }
    virtual FBox GetCollisionBoundingBox(const AActor* Owner) const;
    virtual void Illuminate(AActor*, INT) {}
    virtual FVector GetEncroachExtent(AActor* Owner);
    virtual FVector GetEncroachCenter(AActor* Owner);
};

class UMesh : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UMesh, UPrimitive, 0, Engine)

public:
    UMesh() {}

    // The actor's instance of this mesh, made on demand and kept in the
    // actor's MeshInstance.
    virtual UMeshInstance* MeshGetInstance(const AActor* Owner);
};

class UStaticMesh : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UStaticMesh, UPrimitive, 0, Engine)

public:
    UStaticMesh() {}

    // Until the static-mesh collision lands the mesh collides as its
    // BoundingBox placed at the owner's Location (no rotation, no scale).
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;

    virtual UBOOL HasGlowMaterial();
};

class UConvexVolume : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UConvexVolume, UPrimitive, 0, Engine)
public:
    UConvexVolume() {}
};

// One zone record of a model: its zone actor and the zones it sees.
struct FZoneProperties
{
    AZoneInfo* ZoneActor = nullptr;
    FZoneBits Connectivity;
};

// A solid box of the model until the BSP lands: what a query hits there
// reports node iNode (and that node's surface).
struct FModelSolid
{
    FBox Box;
    INT iNode;
};

class UModel : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UModel, UPrimitive, 0, Engine)

public:
    enum { MAX_ZONES = 128 };

    UObject* Polys;
    TArrayNoInit<FBspNode> Nodes;
    TArrayNoInit<FBspSurf> Surfs;
    TArrayNoInit<FLeaf> Leaves;
    INT NumZones;
    FZoneProperties Zones[MAX_ZONES];
    // The level model's solid geometry, in world space.
    TArrayNoInit<FModelSolid> Solids;

    UModel() {}
    ~UModel() override { ConditionalDestroy(); }

    // Without an owner the model is the level's geometry: its solid boxes.
    // With one it is that brush actor's model: its BoundingBox at the
    // owner's Location. Times are exact (no back-off); a line check fills
    // Material only with TRACE_Material.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;

    // Appends the BSP leaves the box touches.
    virtual void BoxLeaves(FBox Box, TArray<INT>& OutLeaves);
    // Rebuilds the bounds from the polygons.
    virtual void BuildBound();
    // The zone actor, leaf and zone number of a point; LevelZone stands for
    // zones without a zone actor. Until the BSP lands: zone 0 everywhere.
    virtual void PointRegion(FPointRegion& Result, AZoneInfo* LevelZone, FVector Location);
    // True when no world geometry lies between the points.
    virtual UBOOL FastLineCheck(FVector End, FVector Start);
    // The surface flags of node iNode; 0 for a node or surface outside the
    // model's arrays.
    DWORD SurfaceFlagsOfNode(INT iNode) const;
    // Releases the slack of the model's arrays.
    virtual void ShrinkModel() { Leaves.Shrink(); }
};
