// The collision and bounds interface of everything that can be hit or
// drawn. The base primitive is the owner's upright collision cylinder
// (radius CollisionRadius, half height CollisionHeight, about Location).
// The heat-shimmer and light-beam primitives are never hit: they only bound
// their effects for drawing and culling.
#pragma once

#include "core/XnClass.h"
#include "core/XnGeometry.h"
#include "world/XnActor.h"

struct FCheckResult;

// The order of hits by Time: -1, 0 or 1.
INT CompareHits(const FCheckResult* A, const FCheckResult* B);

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
    // cylinder is nowhere and nothing is hit. The point check's Location is
    // the tested box moved out until it touches the cylinder: through the
    // top or bottom (X and Y kept) when that is the shorter way out, else
    // sideways away from the axis (Z kept).
    virtual UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                             DWORD ExtraNodeFlags);
    virtual UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                            DWORD ExtraNodeFlags, DWORD TraceFlags);
    // The bounds of the cylinder grown by 1: the render box about the
    // owner's local origin, the collision box in the world; the sphere
    // through the cylinder's rim. Without an owner the stored bounds.
    virtual FBox GetRenderBoundingBox(const AActor* Owner);
    virtual FSphere GetRenderBoundingSphere(const AActor* Owner);
    virtual FBox GetCollisionBoundingBox(const AActor* Owner) const;
    virtual void Illuminate(AActor*, INT) {}
    // The owner's cylinder size and centre; zero vectors without an owner.
    virtual FVector GetEncroachExtent(AActor* Owner);
    virtual FVector GetEncroachCenter(AActor* Owner);
};

/*-----------------------------------------------------------------------------
	Effect primitives: one object of each kind, shared by all actors of its
	class and made again after the garbage collector took it.
-----------------------------------------------------------------------------*/

class UHeatShimmerPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UHeatShimmerPrimitive, UPrimitive, 0, Engine)
public:
    UHeatShimmerPrimitive() {}
    ~UHeatShimmerPrimitive() override { ConditionalDestroy(); }
    void Destroy() override;
    UBOOL PointCheck(FCheckResult&, AActor*, FVector, FVector, DWORD) override { return 1; }
    UBOOL LineCheck(FCheckResult&, AActor*, FVector, FVector, FVector, DWORD, DWORD) override { return 1; }
    // The cube of half-side r = the half-diagonal of the shimmer's
    // rectangle, about the actor's local origin; the sphere of radius r.
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
};

class ULightBeamPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(ULightBeamPrimitive, UPrimitive, 0, Engine)
public:
    ULightBeamPrimitive() {}
    ~ULightBeamPrimitive() override { ConditionalDestroy(); }
    void Destroy() override;
    UBOOL PointCheck(FCheckResult&, AActor*, FVector, FVector, DWORD) override { return 1; }
    UBOOL LineCheck(FCheckResult&, AActor*, FVector, FVector, FVector, DWORD, DWORD) override { return 1; }
    // The beam along local X, widening away from its apex: (0, -Wy, -Wz) to
    // (BeamLength, Wy, Wz); the sphere about its middle through that corner.
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
};

class AKvHeatShimmer : public AActor
{
    DECLARE_ENGINE_CLASS(AKvHeatShimmer, AActor, 0, Engine)
public:
    // The full sides of the shimmer's rectangle.
    FLOAT ShimmerWidth;
    FLOAT ShimmerHeight;
    AKvHeatShimmer() {}
    ~AKvHeatShimmer() override { ConditionalDestroy(); }
    UPrimitive* GetPrimitive() const override;
};

class AKvLightBeam : public AActor
{
    DECLARE_ENGINE_CLASS(AKvLightBeam, AActor, 0, Engine)
public:
    // Length along local X from the origin; full width and height at the
    // origin; how far behind the origin the sides meet.
    FLOAT BeamLength;
    FLOAT BeamWidth;
    FLOAT BeamHeight;
    FLOAT BeamApexDistance;
    AKvLightBeam() {}
    ~AKvLightBeam() override { ConditionalDestroy(); }
    UPrimitive* GetPrimitive() const override;
};

// The shared primitives; null until first asked for and after collection.
extern UHeatShimmerPrimitive* GHeatShimmerPrimitive;
extern ULightBeamPrimitive* GLightBeamPrimitive;
