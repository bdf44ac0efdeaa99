// The collision primitives of projectors and light projectors: one object of
// each class, shared by all their actors, answering from the volume the
// owning projector has computed (its six planes, eight corners and box).
#pragma once

#include "physics/XnPrim.h"

class UProjectorPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UProjectorPrimitive, UPrimitive, 0, Engine)

public:
    UProjectorPrimitive() {}
    ~UProjectorPrimitive() override { ConditionalDestroy(); }

    // Clears GProjectorPrimitive, so the next projector asking makes another.
    void Destroy() override;
    // Whether a box of half-size Extent at Location reaches into the
    // volume (a face touching a plane counts); a hit reports the owner's
    // forward axis and Location.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    // Where a box of half-size Extent swept from Start toward End first
    // meets the volume: time 0 at Start when the whole segment lies inside,
    // else the nearest crossing ahead of Start (also beyond End, time above
    // 1), with the crossed plane's normal turned against the sweep.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // The owner's VolumeBox as it is.
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    // Half the collision box's size and its middle (zero for an empty box).
    FVector GetEncroachExtent(AActor* Owner) override;
    FVector GetEncroachCenter(AActor* Owner) override;
};

class ULightProjectorPrimitive : public UProjectorPrimitive
{
    DECLARE_ENGINE_CLASS(ULightProjectorPrimitive, UProjectorPrimitive, 0, Engine)

public:
    ULightProjectorPrimitive() {}
    ~ULightProjectorPrimitive() override { ConditionalDestroy(); }

    // Clears GLightProjectorPrimitive and GProjectorPrimitive.
    void Destroy() override;
    // The light projector's LocalBox.
    FBox GetRenderBoundingBox(const AActor* Owner) override;
};

// The one object of each; null until asked for and after it is destroyed.
extern UProjectorPrimitive* GProjectorPrimitive;
extern ULightProjectorPrimitive* GLightProjectorPrimitive;
