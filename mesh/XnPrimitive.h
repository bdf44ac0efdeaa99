// The collision and rendering primitive and the object classes that derive
// from it, in the form the actors need until the mesh, static-mesh and BSP
// code lands: UPrimitive with its answers, UMesh with its instances, and the
// model's leaves and zone records.
#pragma once

#include "core/XnGeometry.h"
#include "core/XnClass.h"
#include "physics/XnModel.h"

class AActor;
class AZoneInfo;
struct FPointRegion;
class UMeshInstance;
struct FCheckResult;

class UPrimitive : public UObject
{
    DECLARE_ENGINE_CLASS(UPrimitive, UObject, 0, Engine)

public:
    FBox BoundingBox;
    FSphere BoundingSphere;

    UPrimitive() {}

    // 0 when something is hit; the base primitive is hit nowhere.
    virtual UBOOL PointCheck(FCheckResult&, AActor*, FVector, FVector, DWORD) { return 1; }
    virtual UBOOL LineCheck(FCheckResult&, AActor*, FVector, FVector, FVector, DWORD, DWORD) { return 1; }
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

class UModel : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UModel, UPrimitive, 0, Engine)

public:
    enum { MAX_ZONES = 128 };

    UObject* Polys;
    TArrayNoInit<FLeaf> Leaves;
    INT NumZones;
    FZoneProperties Zones[MAX_ZONES];

    UModel() {}
    ~UModel() override { ConditionalDestroy(); }

    // Appends the BSP leaves the box touches.
    virtual void BoxLeaves(FBox Box, TArray<INT>& OutLeaves);
    // Rebuilds the bounds from the polygons.
    virtual void BuildBound();
    // The zone actor, leaf and zone number of a point; LevelZone stands for
    // zones without a zone actor. Until the BSP lands: zone 0 everywhere.
    virtual void PointRegion(FPointRegion& Result, AZoneInfo* LevelZone, FVector Location);
    // True when no world geometry lies between the points; until the BSP
    // lands nothing does.
    virtual UBOOL FastLineCheck(FVector End, FVector Start);
    // Releases the slack of the model's arrays.
    virtual void ShrinkModel() { Leaves.Shrink(); }
};
