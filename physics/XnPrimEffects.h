// The primitives of heat-shimmer and light-beam actors: never hit, they only
// bound the effect for drawing and culling. One primitive of each kind is
// shared by all actors of its class and made again after the garbage
// collector took it.
#pragma once

#include "physics/XnPrim.h"
#include "world/XnActor.h"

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
