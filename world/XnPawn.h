// APawn in the form the world needs before the pawn code lands: its
// possessing controller, its owned texts and its virtual defaults.
#pragma once

#include "world/XnActor.h"

// How a pawn was hurt; the values belong to the pawn code.
typedef INT eTypeOfDamage;

class APawn : public AActor
{
    DECLARE_ENGINE_CLASS(APawn, AActor, 0x800, Engine)

public:
    AController* Controller;
    DWORD bFreeWeapon : 1;
    DWORD bAnimateMovement : 1;
    DWORD : 30;
    BYTE HealthState;
    FLOAT CooldownTime;
    AActor* EngineWeapon;
    INT HitCount;
    INT HitMarksShown;
    INT LastHitKind;
    FVector LastHitLocation;
    FVector LastHitDirection;
    FStringNoInit PawnTexts[3];
    // The collision radius while crouched.
    FLOAT CrouchRadius;

    APawn() {}
    ~APawn() override { ConditionalDestroy(); }

    APawn* GetPlayerPawn() const override { return const_cast<APawn*>(this); }
    AActor* GetPawnOrColBoxOwner() const override { return const_cast<APawn*>(this); }
    // The actor's rules, but never blocked by bPawnsPassThrough actors.
    UBOOL IsBlockedBy(const AActor* Other) const override;
    // Until the pawn code lands: the living answer TRACE_NoTriggers, and
    // otherwise TRACE_Pawns sees a pawn.
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;

    UBOOL CheckOwnerUpdated() override;
    void TickSimulated(FLOAT DeltaSeconds) override;
    void TickSpecial(FLOAT DeltaSeconds) override;
    UBOOL PlayerControlled() override { return IsLocallyControlled(); }

    virtual INT TickNext(FLOAT, ELevelTick) { return 1; }
    virtual void UpdateMovementAnimation(FLOAT DeltaSeconds);
    virtual INT KvSeePawn(APawn*, INT) { return 0; }
    virtual INT KvLineOfSightTo(AActor*, INT) { return 0; }
    virtual INT KvTakeDamage(INT, INT, APawn*, FVector, FVector, eTypeOfDamage, INT) { return 1; }
    virtual void PlayWeaponAnimation() {}
    virtual void PlayMoving() {}
    virtual void PlayWaiting() {}

    // Alive while HealthState is below 4.
    UBOOL IsAlive() const { return HealthState < 4; }
    // Controlled by a local player.
    UBOOL IsLocallyControlled();
    // Turns the pawn toward the focus actor, or the point without one.
    void rotateToward(AActor* Focus, FVector FocalPoint);

    // Natives.
    DECLARE_FUNCTION(execNativeSetWalking)
    DECLARE_FUNCTION(execPawnPossessedBy)
    DECLARE_FUNCTION(execUndoKarmaModif)
    DECLARE_FUNCTION(execIsWounded)
    DECLARE_FUNCTION(execIsAlive)
    DECLARE_FUNCTION(execIsNeutral)
    DECLARE_FUNCTION(execIsEnemy)
    DECLARE_FUNCTION(execIsFriend)
    DECLARE_FUNCTION(execReachedDestination)
};

class AScout : public APawn
{
    DECLARE_ENGINE_CLASS(AScout, APawn, 0, Engine)
public:
    AScout() {}
};
