// The actor scene node: one actor drawn over what the viewport already
// shows, from the camera's eye, without the level around it (the canvas's
// actor drawing, the first-person weapon). The canvas builds it with
// compressed depth, so the actor's screen depths are 1/1200 of what the same
// eye gives the level and it lands in front of it.
#pragma once

#include "core/XnList.h"
#include "render/scene/FSceneNode.h"

class FDynamicActor;
class FDynamicLight;

class FActorSceneNode : public FCameraSceneNode
{
public:
    AActor* Actor; // the actor drawn; not owned

    // The camera node of InViewActor at the eye, then the actor.
    FActorSceneNode(UViewport* InViewport, AActor* InActor, AActor* InViewActor, FVector InViewOrigin,
                    FRotator InViewRotation, FLOAT InFOV, INT bCompressDepth);

    // Draws a fresh record of the actor with the lights that reach it, under
    // the node's transforms; all scratch memory goes with the call.
    void Render(FRenderInterface* RI) override;
    // The same, drawing the record's glow.
    void RenderGlow(FRenderInterface* RI) override;
    FActorSceneNode* GetActorSceneNode() override { return this; }

    // The dynamic lights that reach the actor, on GSceneMem, most important
    // first (each light's SortKey set for this actor); empty outside a lit
    // view. They come from the model's lights permeating the leaves the
    // actor touches, each once: actor lights of a shared light group within
    // reach of Bounds' sphere, not yet baked into a static static mesh, and
    // not blocked on the line to the actor (asked through the level's actor
    // light cache, traced again when due).
    TList<FDynamicLight*>* GatherLights(const FDynamicActor& Bounds);

private:
    // Render's and RenderGlow's steps around the record's draw.
    void DrawActor(FRenderInterface* RI, UBOOL bGlow);
};
