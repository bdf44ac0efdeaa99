// Impact effects: the base of the pooled effect actors, the wall hit of one
// surface kind (a decal, a sound and a sparks emitter, pooled by the level
// loader), the grenade's mark and the bullet's fly-by. Least forms until
// their code lands: the class of a wall hit's sparks emitter.
#pragma once

#include "world/XnActor.h"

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
    // The class of the sparks emitter of this surface kind; none: no sparks.
    UClass* m_SparksClass;
    // How often the effect was played.
    INT m_iTriggered;

    AKvWallHit() {}

    // Plays the effect where the actor stands. Until the wall hits' effects
    // land: it counts the times it was asked.
    void TriggerSFX() { m_iTriggered++; }
};

class AKvGrenadeDecal : public AKvDecalsBase
{
    DECLARE_ENGINE_CLASS(AKvGrenadeDecal, AKvDecalsBase, 0, KvEngine)
public:
    AKvGrenadeDecal() {}
};

class AKvBulletFizz : public AActor
{
    DECLARE_ENGINE_CLASS(AKvBulletFizz, AActor, 0, KvEngine)
public:
    AKvBulletFizz() {}
};
