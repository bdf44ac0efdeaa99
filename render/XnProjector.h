// The projector in the least form the collision code and the actors need
// until the projector code lands: its volume's world box, its render record
// and the flags receivers read, the one primitive every projector collides
// through (which answers from that box), and the light projector's list.
#pragma once

#include "mesh/XnPrimitive.h"
#include "render/FProjectorRenderInfo.h"
#include "world/XnActor.h"

class AProjector : public AActor
{
    DECLARE_ENGINE_CLASS(AProjector, AActor, 0, Engine)

public:
    // World bounds of the projection volume.
    FBox VolumeBox;
    // The shared record of the projection; null until it is projected.
    FProjectorRenderInfo* RenderInfo;
    // Static-mesh receivers clip the projection to their triangles.
    DWORD bClipStaticMesh : 1;
    // Receivers that follow their projections keep this projector's place
    // relative to them.
    DWORD bFollowReceivers : 1;

    AProjector() {}

    // The shared projector primitive.
    UPrimitive* GetPrimitive() const override;
};

// A projector of light: it keeps the actors it lights.
class AKvLightProjector : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvLightProjector, AProjector, 0, Engine)

public:
    TArray<AActor*> LitActors;

    AKvLightProjector() {}
    ~AKvLightProjector() override { ConditionalDestroy(); }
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
