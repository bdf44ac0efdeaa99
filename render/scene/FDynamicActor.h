// An actor as the scene draws it: its placement, bounds, ambient colour and
// whether it belongs in the sorted pass, taken when the record is made, and
// its drawing by draw type with its attachments and debug overlays.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"
#include "core/XnList.h"

class AActor;
class FLevelSceneNode;
class FDynamicLight;
class FRenderInterface;

class alignas(16) FDynamicActor
{
public:
    AActor* Actor;
    // A mesh actor's instance's mesh-to-world, else the actor's
    // local-to-world.
    FMatrix LocalToWorld;
    // Of the whole LocalToWorld: negative for mirrored geometry.
    FLOAT Determinant;
    // The primitive's render bounds placed in the world (an emitter's
    // particle box); an actor without bounds is the point at its location.
    FBox BoundingBox;
    FSphere BoundingSphere;
    // The zones' ambient light with the actor's glow, scale and offset
    // (alpha 0); black with bNoAmbient.
    FColor AmbientColor;
    // Set by the level walk once the record is queued this frame, so that an
    // actor met in several leaves is queued once; the level pass clears it
    // on a kept record before the walk.
    INT Visible;
    // RequiresSorting at construction: drawn in the sorted translucent pass.
    INT Translucent;

    // Draws the hit volumes of colliding skeletal actors (off; nothing sets
    // it but a debugger).
    static INT bCylinderDisplay;

    explicit FDynamicActor(AActor* InActor);

    // Draws the actor with the lights that reach it (a list, may be null):
    // the heat-vision and fade-out rules, then by draw type (static mesh,
    // mesh with its bone attachments, soft body, rope, brush, sprite,
    // emitter), the attachments drawn with their owner and the debug
    // overlays the viewer's show flags ask for. The caller has pushed the
    // render state and set the cull mode.
    void Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI);
    // Draws the actor's glow: nothing in heat vision below heat 128; a
    // static mesh's glowing sections, a skeletal mesh's bone attachments
    // (the mesh instance's own glow draws nothing), an emitter's glow, a soft
    // body, then the attachments drawn with their owner (not for a mesh).
    // No debug overlays; the last-rendered tick is left.
    void RenderGlow(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI);
};

// True when the actor must be drawn in the sorted (translucent) pass: a
// static mesh with a sorting material (its attachments are not asked), never
// a mesh, a soft body with a sorting texture, every brush, anti-portal and
// emitter, else any attachment that sorts.
UBOOL RequiresSorting(AActor* Actor);
