// AEmitter: the actor of a particle system, and its particle emitters. Least
// form until the particles land: the flag its native Kill sets, and of each
// particle emitter what reloading a saved game touches.
#pragma once

#include "core/XnList.h"
#include "world/XnActor.h"

class UParticleEmitter : public UObject
{
    DECLARE_ENGINE_CLASS(UParticleEmitter, UObject, 0, Engine)

public:
    // Spawning held back until the emitter's timers run again; the delay
    // before it starts and the time left of it (a reloaded game restarts
    // a held emitter whose time had run out).
    DWORD bSpawnHeld : 1;
    // Set by the emitter actor's tick after it updates the emitter, cleared
    // when the emitter is drawn (or held back in heat vision).
    DWORD bDrawn : 1;
    DWORD : 30;
    FLOAT SpawnDelay;
    FLOAT SpawnTimeLeft;

    UParticleEmitter() {}
};

class AEmitter : public AActor
{
    DECLARE_ENGINE_CLASS(AEmitter, AActor, 0, Engine)

public:
    DWORD bKilled : 1;
    DWORD : 31;
    TArrayNoInit<UParticleEmitter*> Emitters;
    // The box around the particles, kept by the emitter.
    FBox BoundingBox;

    AEmitter() {}
    // The actor's editor overlays, then the emitter's sprite.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    // Stops producing particles. Least form: sets the flag.
    void Kill() { bKilled = 1; }
    // Draws the particle emitters (Glow 1 in the glow pass). Least form:
    // draws nothing.
    void Render(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*, INT) {}
};
