// The shared render record of one projection, referenced by every receiver
// (BSP nodes, terrain sectors, actors) it is drawn on.
#pragma once

#include "core/XnCoords.h"
#include "core/XnPSX2.h"

class UObject;
class AActor;
class FSceneNode;
class UMaterial;
struct FVector;
struct FRotator;

// Minimal stand-in: the fields the stored records and the garbage collector's
// walk need; the full record comes with the projector code.
struct FProjectorRenderInfo
{
    INT ReferenceCount = 0;
    FLOAT LastRenderTime = 0.0f;
    FLOAT Expires = 0.0f; // appSeconds after which receivers drop it; 0 = never
    UObject* Material = nullptr;
    UObject* Projector = nullptr;
    // World point to projected-texture and gradient-ramp coordinates,
    // refreshed by the projector whenever it recomputes them.
    FMatrix Matrix = FMatrix::Identity;
    FMatrix GradientMatrix = FMatrix::Identity;
    // The projector's place when the record was made.
    FRotator SavedRotation{0, 0, 0};
    FVector SavedLocation{0, 0, 0};
    // 0x02: drawn on unlit surfaces too; 0x10: drawn before the section's
    // other projections.
    DWORD Flags = 0;

    UBOOL IsActive() const { return Expires == 0.0f || (DOUBLE)Expires > appSeconds(); }

    // Places the projection for a draw on Actor (a following receiver's
    // relative place). Least form: recorded as a stand-in call.
    void PreRender(AActor* Actor, FVector RelativeLocation, FRotator RelativeRotation);
    // The material drawing the projection over Base. Least form: the
    // projection's own material.
    UMaterial* GetMaterial(FSceneNode* SceneNode, UMaterial* Base);
};

// Drops one receiver's reference; the record is freed (it lives in the
// engine heap) when the last one goes. A null record is ignored.
void ReleaseProjectorRenderInfo(FProjectorRenderInfo* RenderInfo);

// Passes the record's two object references when it is still active, so that
// what a live projection uses stays reachable; answers whether it was.
class FArchive;
UBOOL SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo);
