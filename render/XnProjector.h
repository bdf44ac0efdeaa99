// The projector in the least form the collision code needs until the
// projector code lands: its volume's world box and the one primitive every
// projector collides through, which answers from that box.
#pragma once

#include "mesh/XnPrimitive.h"
#include "world/XnActor.h"

class AProjector : public AActor
{
    DECLARE_ENGINE_CLASS(AProjector, AActor, 0, Engine)

public:
    // World bounds of the projection volume.
    FBox VolumeBox;

    AProjector() {}

    // The shared projector primitive.
    UPrimitive* GetPrimitive() const override;
};

class UProjectorPrimitive : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UProjectorPrimitive, UPrimitive, 0, Engine)

public:
    UProjectorPrimitive() {}

    // The owning projector's VolumeBox; other owners are hit nowhere.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
};

// The one projector primitive; made on first use.
extern UProjectorPrimitive* GProjectorPrimitive;
