// APawn in the form the world needs before the pawn code lands: its
// possessing controller, the steering fields the controllers' moves set,
// its owned texts and its virtual defaults, with stand-ins for the steering
// the pawn code brings (moveToward, setMoveTimer, PickWallAdjust).
#pragma once

#include "world/XnActor.h"

// How a pawn was hurt; the values belong to the pawn code.
typedef INT eTypeOfDamage;

class ANavigationPoint;

class APawn : public AActor
{
    DECLARE_ENGINE_CLASS(APawn, AActor, 0x800, Engine)

public:
    // The pawn's flag word (bits of the pawn code).
    DWORD : 1;
    DWORD bIsWalking : 1;
    DWORD : 1;
    DWORD bIsCrouched : 1;
    DWORD : 2;
    DWORD bSlowedForArrival : 1;
    DWORD : 25;
    // Fraction of full speed the controller asks for, and its ceiling.
    FLOAT DesiredSpeed;
    FLOAT MaxDesiredSpeed;
    // Extra distance at which a goal counts as reached; the radius of the
    // next path segment.
    FLOAT DestinationOffset;
    FLOAT NextPathRadius;
    FLOAT GroundSpeed;
    FLOAT AirSpeed;
    // Speed factor when walking or crouched.
    FLOAT WalkSpeedFactor;
    AController* Controller;
    // The navigation point the pawn is known to stand at.
    ANavigationPoint* Anchor;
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
    // Reports a bump (of a collision box: of its pawn) to the controller
    // first; "Bump" when it does not handle it.
    void NotifyBump(AActor* Other) override;

    UBOOL CheckOwnerUpdated() override;
    void TickSimulated(FLOAT DeltaSeconds) override;
    void TickSpecial(FLOAT DeltaSeconds) override;
    UBOOL PlayerControlled() override { return IsLocallyControlled(); }

    virtual INT TickNext(FLOAT, ELevelTick) { return 1; }
    // One steering step toward Dest; true on arrival (the controller's
    // MoveResult then says how). Until the pawn code lands: recorded, and
    // arriving when GStandInMoveArrives says so.
    virtual INT moveToward(const FVector& Dest, AActor* Goal);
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
    // The controller's MoveTimer for a move of that length.
    void setMoveTimer(FLOAT Distance);
    // Looks for a way around an obstacle and gives it to the controller
    // (SetAdjustLocation); false when there is none. Until the pawn code
    // lands: recorded, answering GStandInWallAdjust.
    UBOOL PickWallAdjust(FVector HitNormal);
    // Whether the anchor is usable. Until the pawn code lands: an anchor
    // that is not being destroyed.
    UBOOL ValidAnchor();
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

// What the steering stand-ins answer: arrival of moveToward, and whether
// PickWallAdjust finds a way (placing the adjust point at
// GStandInWallAdjustPoint).
extern UBOOL GStandInMoveArrives;
extern UBOOL GStandInWallAdjust;
extern FVector GStandInWallAdjustPoint;
// The destination of the latest moveToward stand-in call.
extern FVector GStandInMoveDest;
