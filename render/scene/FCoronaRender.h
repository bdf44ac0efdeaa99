// FCoronaRender: the coronas of the lights seen (up to 64 at once) and the
// corona lights the level walk found visible this frame. One object,
// GCoronaRender, serves every view.
//
// Least form: the tables and AddVisibleLight. Fading, line checks and
// drawing come with the coronas' own code: until then RenderCoronas and
// RenderLensflares draw nothing and record their call as a stand-in.
#pragma once

#include "core/XnAnsi.h"
#include "core/XnVector.h"

class AActor;
class AKvGlowLight;
class FLevelSceneNode;
class FRenderInterface;

// One corona alive; a slot without an actor is free.
struct FCoronaSlot
{
    AActor* Actor;
    INT ActorIndex; // in its level's actor list
    FLOAT Brightness;
    AKvGlowLight* GlowLight;
    INT bChildNode; // made while a child view (sky zone) was drawn
    FVector Position;
    FLOAT TraceCountdown;
    INT bOccluded;
};

class FCoronaRender
{
public:
    enum { MAX_CORONAS = 64 };

    FCoronaSlot Coronas[MAX_CORONAS];
    // Corona lights found visible this frame; null entries are empty.
    AActor* VisibleLights[MAX_CORONAS];
    FLOAT LastTime;
    INT NextFreeSlot;
    INT NumVisibleLights;

    // Forgets every corona and visible light.
    void Reset() { appMemset(this, 0, (INT)sizeof(*this)); }

    // Adds Light to the visible lights unless it is there already. The
    // count wraps at 64: later lights overwrite the table from its start.
    void AddVisibleLight(AActor* Light);
    void RenderCoronas(FLevelSceneNode* SceneNode, FRenderInterface* RI);
    void RenderLensflares(FLevelSceneNode* SceneNode, FRenderInterface* RI);
};

// Constructed at start-up by the level pass's file.
extern FCoronaRender GCoronaRender;
