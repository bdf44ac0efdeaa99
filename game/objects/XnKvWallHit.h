// Impact effects: the base of the pooled effect actors, the wall hit of one
// surface kind (its sound and sparks, pooled by the level loader and moved
// to every impact of its kind), the grenade's mark on the floor and the
// bullet's fly-by sweeping its whiz past the listener.
#pragma once

#include "world/XnActor.h"

class AEmitter;
class ULevel;
class USound;
class UTexture;

// When the last spark burst of any wall hit started (engine seconds); below
// 0 until the first burst is asked for, which then finds it just set.
extern DOUBLE GLastSparksTime;

class AKvDecalsBase : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDecalsBase, AActor, 0, Engine)
public:
    AKvDecalsBase() {}
};

class AKvWallHit : public AKvDecalsBase
{
    DECLARE_ENGINE_CLASS(AKvWallHit, AKvDecalsBase, 0, Engine)

public:
    // The AI noise of an impact; how the last bullet met the surface
    // (EHitType) and whether its sound plays (a repeated hit of one shot is
    // silent), both written before each trigger.
    BYTE m_eNoiseType;
    BYTE m_eHitType;
    DWORD : 0;
    DWORD m_bPlaySound : 1;
    DWORD : 31;
    USound* m_ImpactSound;
    USound* m_ExitSound;
    USound* m_RicochetSound;
    // The class of the sparks emitter of this surface kind; none: no sparks.
    UClass* m_SparksClass;
    TArrayNoInit<UTexture*> m_DecalTextures;

    AKvWallHit() {}
    ~AKvWallHit() override { ConditionalDestroy(); }
    void Spawned() override {}

    // The sound of the hit type in slot 3 where the actor stands.
    virtual void SpawnSound();
    // Counts as drawn, then replays the pooled sparks of its kind (at most
    // one burst a half second in the whole game).
    virtual void SpawnEffects();

    // Plays the effect where the actor stands: the AI noise (with an
    // instigator, not on a client), then, unless on a dedicated server, the
    // sound and the sparks. Nothing without an audio subsystem.
    void TriggerSFX();
};

// A grenade's mark: a permanent type-4 decal on the floor below it.
class AKvGrenadeDecal : public AKvDecalsBase
{
    DECLARE_ENGINE_CLASS(AKvGrenadeDecal, AKvDecalsBase, 0, KvEngine)
public:
    UTexture* m_DecalTexture;
    AKvGrenadeDecal() {}
    void Spawned() override;
};

// A bullet's fly-by: the sound source sweeps from m_vFizzStart along
// m_vFizzDirection over m_fFizzLength in 0.2 s and stays at m_vFizzEnd.
class AKvBulletFizz : public AActor
{
    DECLARE_ENGINE_CLASS(AKvBulletFizz, AActor, 0, KvEngine)
public:
    FLOAT m_fFizzLength;
    FLOAT m_fFizzTime;
    FVector m_vFizzStart;
    FVector m_vFizzEnd;
    FVector m_vFizzPosition;
    FVector m_vFizzDirection;
    AKvBulletFizz() {}
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
};

// The impact-effect pools: per surface kind its class, one pooled impact
// actor and its sparks emitter; the first loopbound slots are used. The
// engine fills them for a loaded level and empties them through the game's
// hooks.
enum { WALLHIT_SLOTS = 25, WALLHIT_KINDS = 22 };
extern UClass* WallHitClassName[WALLHIT_SLOTS];
extern AKvWallHit* AllWallHit[WALLHIT_SLOTS];
extern AEmitter* AllmSparksIn[WALLHIT_SLOTS];
extern INT loopbound;
// Fills the pools in the level.
void InitAllWallHit(ULevel* Level);
// Empties them: when the front end runs again, nothing of the last level
// stays reachable through them.
void EmptyWallHitPools();
// The collector's visit of the pools (installed as GSerializeAllHit).
void SerializeAllHit(FArchive& Ar, DWORD KeepFlags, DWORD TagFlag, TArray<UClass*>* ClassList);
