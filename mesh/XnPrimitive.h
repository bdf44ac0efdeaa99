// The primitives of meshes, in the form the actors need until the
// static-mesh code lands: static meshes colliding by their box. Meshes are
// mesh/XnMesh.h's; the primitive base and the level model are physics' own
// (physics/XnPrim.h, physics/XnModel.h).
#pragma once

#include "physics/XnModel.h"
#include "physics/XnPrim.h"

class UMeshInstance;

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
    // Named frames. Least form until static meshes load theirs: what a
    // caller placed.
    TArray<FStaticMeshTag> Tags;

    UStaticMesh() {}
    ~UStaticMesh() override { ConditionalDestroy(); }

    // Until the static-mesh collision lands the mesh collides as its
    // BoundingBox placed at the owner's Location (no rotation, no scale).
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    // The mesh's own bounds in mesh space, whatever the owner.
    FBox GetRenderBoundingBox(const AActor*) override { return BoundingBox; }
    FSphere GetRenderBoundingSphere(const AActor*) override { return BoundingSphere; }

    virtual UBOOL HasGlowMaterial();
    // The frame of the first tag of that name (case-insensitive), or null.
    FCoords* GetTag(const char* TagName);
};

class UConvexVolume : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UConvexVolume, UPrimitive, 0, Engine)
public:
    UConvexVolume() {}
    // Its stored box, whatever the owner (the volume's own box once its
    // faces are built).
    FBox GetRenderBoundingBox(const AActor*) override { return BoundingBox; }
};
