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
    // The BSP nodes get the projection clipped to the frustum.
    DWORD bClipBSP : 1;
    // Surfaces facing away are projected on too.
    DWORD bProjectOnBackfaces : 1;
    // Only faces turned upward take the projection on static meshes.
    DWORD bProjectOnlyUpward : 1;
    // Full opening angle of the frustum, in degrees.
    INT FOV;
    // The frustum's six planes, inside on their positive side.
    FPlane FrustumPlanes[6];

    AProjector() {}

    // The shared projector primitive.
    UPrimitive* GetPrimitive() const override;
};

// One vertex of a light projection on the BSP: texture coordinates in
// units of the surface material's size.
struct FLightProjectorVertex
{
    FVector Position;
    FLOAT U, V;
};

// One BSP node a light projection lies on: its vertices are
// [FirstVertex, EndVertex) of the projector's BspVertices, both -1 when the
// projector does not clip.
struct FLightProjectorNode
{
    INT iNode;
    FVector Normal;
    INT FirstVertex;
    INT EndVertex;
};

// A projector of light: it keeps the actors it lights and the BSP
// polygons it lies on.
class AKvLightProjector : public AProjector
{
    DECLARE_ENGINE_CLASS(AKvLightProjector, AProjector, 0, Engine)

public:
    TArray<AActor*> LitActors;
    TArray<FLightProjectorNode> BspNodes;
    TArray<FLightProjectorVertex> BspVertices;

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
