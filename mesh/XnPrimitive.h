// The primitives of meshes, in the form the actors need until the mesh and
// static-mesh code lands: UMesh with its instances and static meshes
// colliding by their box. The primitive base and the level model are
// physics' own (physics/XnPrim.h, physics/XnModel.h).
#pragma once

#include "physics/XnModel.h"
#include "physics/XnPrim.h"

class UMeshInstance;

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
