// The collision and bounds interface of everything that can be hit or
// drawn. The base primitive is the owner's upright collision cylinder
// (radius CollisionRadius, half height CollisionHeight, about Location).
#pragma once

#include "core/XnClass.h"
#include "core/XnGeometry.h"

class AActor;
struct FCheckResult;

// Box tests of the least primitives. A box of half-size Extent at Location
// against a solid Box: 0 on a strict overlap (touching faces do not
// overlap). A box of half-size Extent swept from Start to End: 0 when it
// enters Box, with the exact entry Time, the entry face's Normal and the
// centre's Location then; a start inside the box hits at Time 0.
UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, FVector Location, FVector Extent);
UBOOL BoxLineCheck(FCheckResult& Result, const FBox& Box, FVector End, FVector Start, FVector Extent);
// Local moved to the owner's Location (no rotation, no scale); an empty box
// stays empty.
FBox PlacedBox(const FBox& Local, const AActor* Owner);

class UPrimitive : public UObject
{
    DECLARE_ENGINE_CLASS(UPrimitive, UObject, 0, Engine)

public:
    FBox BoundingBox;
    FSphere BoundingSphere;

    UPrimitive() : BoundingBox(0), BoundingSphere(FVector(0, 0, 0), 0.0f) {}

    // The object part, then the box (six floats and its valid byte) and the
    // sphere (centre and radius).
    void Serialize(FArchive& Ar) override;

    // 0 when something is hit, with Result filled; without an owner the
    // cylinder is nowhere and nothing is hit.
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
