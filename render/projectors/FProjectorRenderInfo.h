// The shared render record of one projection, referenced by every receiver
// (BSP nodes, terrain sectors, actors) it is drawn on: what the projector
// froze when it attached, its placement for following receivers and the
// material chain that draws the projection over a receiver's own material.
#pragma once

#include "core/XnCoords.h"
#include "core/XnPSX2.h"
#include "core/XnArray.h"

class UObject;
class AActor;
class AProjector;
class FSceneNode;
class UMaterial;
class FArchive;

// Flags bits.
enum : DWORD
{
    PROJ_Perspective = 0x01, // the texture matrix is projective
    PROJ_OnUnlit = 0x02, // drawn on unlit surfaces too
    PROJ_Gradient = 0x04, // the gradient ramp is added
    PROJ_ReceiverAlpha = 0x08, // the receiver's alpha masks the projection
    PROJ_Detached = 0x10, // no projector pointer; drawn before the section's other projections
};

struct FProjectorRenderInfo
{
    INT ReferenceCount = 0;
    FLOAT LastRenderTime = 0.0f;
    FLOAT Expires = 0.0f; // appSeconds after which receivers drop it; 0 = never
    FLOAT FadeTime = 0.0f; // seconds of the fade ending at Expires; 0 = none
    UMaterial* Material = nullptr;
    UMaterial* GradientMaterial = nullptr;
    BYTE MaterialBlending = 0; // 0: not combined with the receiver's material
    BYTE FrameBufferBlending = 0;
    // World point to projected-texture and gradient-ramp coordinates,
    // refreshed by the projector whenever it recomputes them.
    FMatrix Matrix = FMatrix::Identity;
    FMatrix GradientMatrix = FMatrix::Identity;
    DWORD Flags = 0;
    AProjector* Projector = nullptr; // null for a detached record
    INT Moved = 0; // the projector is placed for a following receiver
    // The projector's own place when the record was made.
    FRotator SavedRotation{0, 0, 0};
    FVector SavedLocation{0, 0, 0};

    // A record of Projector's properties (none without one), listed in
    // g_ProjectorsRenderInfo.
    explicit FProjectorRenderInfo(AProjector* InProjector = nullptr, FLOAT InExpires = 0.0f);
    // Takes every occurrence out of g_ProjectorsRenderInfo.
    ~FProjectorRenderInfo();
    FProjectorRenderInfo(const FProjectorRenderInfo&) = delete;
    FProjectorRenderInfo& operator=(const FProjectorRenderInfo&) = delete;

    UBOOL IsActive() const { return Expires == 0.0f || (DOUBLE)Expires > appSeconds(); }

    // Places the projector for a draw on Actor when the projection follows
    // it (RelativeLocation and RelativeRotation: the projector's place
    // relative to the actor when attached); otherwise puts back a projector
    // an earlier call moved.
    void PreRender(AActor* Actor, FVector RelativeLocation, FRotator RelativeRotation);
    // The material drawing the projection over Base (the receiver's own
    // material, may be null): always the one shared final blend, rebuilt on
    // every call.
    UMaterial* GetMaterial(FSceneNode* SceneNode, UMaterial* Base);
};

// Every record alive.
extern TArray<FProjectorRenderInfo*> g_ProjectorsRenderInfo;

// Drops one receiver's reference; the record is freed (it lives in the
// engine heap) when the last one goes. A null record is ignored.
void ReleaseProjectorRenderInfo(FProjectorRenderInfo* RenderInfo);

// Passes the record's two object references when it is still active, so that
// what a live projection uses stays reachable; answers whether it was.
UBOOL SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo);
