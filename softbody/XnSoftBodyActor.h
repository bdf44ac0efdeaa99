// The actor that places a soft body in a level, ticks it and forwards hits
// to it; and the plain actor meant to hang on a soft body.
#pragma once

#include "materials/particles/XnRange.h"
#include "script/XnStack.h"
#include "softbody/XnSoftBody.h"
#include "world/XnActor.h"

class AKvSoftBodyActor : public AActor
{
    DECLARE_ENGINE_CLASS(AKvSoftBodyActor, AActor, 0, Engine)

public:
    // The explosion-hit counter the network brings; a change replays the
    // explosion stored below.
    BYTE ExplosionHitID;
    // Length scale of the direction CheckSBOwner hands an attached actor.
    FLOAT HitResponse;
    UKvSoftBody* SoftBody;
    // The actors hung on the body, edited by script; the body rebuilds its
    // own list from it every step.
    TArrayNoInit<FSBAttachment> Attachments;
    // Script data no native code reads.
    TArrayNoInit<FPlane> ScriptPlanesA;
    TArrayNoInit<FRangeVector> ScriptRanges;
    TArrayNoInit<FPlane> ScriptPlanesB;
    // The last explosion hit the network brought (world).
    FVector ExplosionLocation;
    FVector ExplosionMomentum;

    // Marks the actor for CheckSBOwner (bHasSoftBody).
    AKvSoftBodyActor();
    ~AKvSoftBodyActor() override { ConditionalDestroy(); }

    void Destroy() override;
    void PostEditChange() override {}
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    void PostEditMove() override;
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
    UPrimitive* GetPrimitive() const override;

    // The actor's own operations, in slot order.
    // Creates the body; the shapes' actor classes do it.
    virtual void Build() {}
    virtual void AttachedHit(AActor* Other, const FVector& Momentum);
    virtual void PreNetReceive();
    virtual void PostNetReceive();

    // Takes the actor off the list (its first entry) and asks the body to
    // drop it; the actor's base stays.
    void RemoveAttach(AActor* Removed);

    DECLARE_FUNCTION(execSBBulletHit)
    DECLARE_FUNCTION(execSBExplosionHit)
    DECLARE_FUNCTION(execRemoveAttach)
};

class AKvSBAttachment : public AActor
{
    DECLARE_ENGINE_CLASS(AKvSBAttachment, AActor, 0, Engine)

public:
    AKvSBAttachment() {}
    ~AKvSBAttachment() override { ConditionalDestroy(); }

    // Passes a hit Dir x Scale on to the soft body this actor hangs on and
    // answers the direction to push back along (length 500, owner frame);
    // zero when it hangs on no soft body.
    FVector CheckSBOwner(FVector Dir, FLOAT Scale);

    DECLARE_FUNCTION(execCheckSBOwner)
};

// ExplosionHitID as it stood before the network update in progress.
extern BYTE GExplosionHitID;
