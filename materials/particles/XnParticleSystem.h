// The emitter actor: owns a list of particle emitters, ticks them (start
// delays, warm-up, updates, actor forces, automatic reset, self-destruction
// when everything is dead, a time limit for spawning), keeps the union of
// their boxes for visibility and draws them with a shared particle material
// that projectors write into.
#pragma once

#include "materials/particles/XnParticleEmitter.h"

class UParticleMaterial;

// AEmitter::EmitterActorFlags.
enum EEmitterActorFlags : BYTE
{
    AF_ForceCollision = 0x01, // collision switched on for actor forces
    AF_HasProjectedEmitters = 0x02,
    AF_SpawnedAtRunTime = 0x04,
    AF_Finished = 0x08, // all dead and nothing more to do
};

class AEmitter : public AActor
{
    DECLARE_ENGINE_CLASS(AEmitter, AActor, 0, Engine)

public:
    DWORD bAutoDestroy : 1; // destroyed once all particles are dead
    DWORD bAutoReset : 1;   // restarted after a delay once all are dead
    DWORD bUnusedFlag2 : 1;
    DWORD bHeatHaze : 1; // its object name holds "_disturb"
    DWORD : 28;
    FLOAT SpawnDuration; // seconds of spawning; 0 unlimited
    TArrayNoInit<UParticleEmitter*> Emitters;
    FRangeVector GlobalOffsetRange;
    FRange ResetDelayRange;
    INT Initialized;
    BYTE EmitterActorFlags; // EEmitterActorFlags
    FLOAT ForceRadius;      // the collision cylinder asked for actor forces
    FLOAT ForceHeight;
    FLOAT ResetTimeLeft;
    FLOAT SpawnTimeLeft;
    UParticleMaterial* ParticleMaterial; // shared by the emitters
    FBox BoundingBox;                    // world space, of the live emitters
    FBox RenderBox;                      // last handed to the renderer
    FVector GlobalOffset;

    AEmitter() {}
    ~AEmitter() override;

    void PostLoad() override;
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    void Spawned() override;
    void PostScriptDestroyed() override;
    // The actor's editor overlays, then the emitter's sprite.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;

    virtual void Initialize();
    // Hands up to four projectors over the actor to the particle material;
    // returns how many.
    virtual INT CheckForProjectors();
    // Nothing spawns any more; the actor destroys itself once the last
    // particle dies.
    virtual void Kill();

    // Draws the emitters (GlowPass 1 in the glow pass).
    void Render(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI, INT GlowPass);
    // Some emitter has a glow material.
    UBOOL HasGlowingEmitter() const;

    DECLARE_FUNCTION(execKill)
};

// The emitter actor's natives found by name; null for any other name.
const Native* FindEngineAEmitterNative(const char* Name);
