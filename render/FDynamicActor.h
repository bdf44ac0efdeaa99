// An actor as the scene draws it this frame: its render bounds and the
// ambient colour of where it stands.
#pragma once

#include "core/XnColor.h"
#include "core/XnGeometry.h"
#include "core/XnList.h"

class AActor;
class FLevelSceneNode;
class FDynamicLight;
class FRenderInterface;

// Least form: the placement and bounds are filled (the ambient colour
// stays black); drawing covers skeletal-mesh and static-mesh actors.
class FDynamicActor
{
public:
    AActor* Actor;
    // A mesh actor's instance's mesh-to-world, else the actor's
    // local-to-world.
    FMatrix LocalToWorld;
    // The primitive's render bounds placed in the world; an actor without
    // bounds is the point at its location.
    FBox BoundingBox;
    FSphere BoundingSphere;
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

    // Draws a static-mesh actor through its mesh; a skeletal-mesh actor
    // through its instance, first placing the visible static meshes attached
    // to its bones at their sockets. A new frame (the actor's last-rendered
    // tick differs from GTicks) first takes the model the instance chose at
    // its last draw.
    void Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI);
};
