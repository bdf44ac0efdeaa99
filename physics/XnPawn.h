// APawn: the engine class of every actor a controller drives: team
// relations, movement capabilities and speeds, the crouched size, its
// virtual operations and natives. Its world bodies (zone changes, bumps, the
// frame ticks) are in world/; the movement modes in XnPhysic.cpp.
#pragma once

#include "world/XnActor.h"

// How a pawn was hurt; the values belong to the pawn code.
typedef INT eTypeOfDamage;

class ANavigationPoint;
class ALadderVolume;
class APlayerReplicationInfo;
class AKvPawnReplicationInfo;
class USound;

// Reach flags: what a path needs and what a pawn can do.
enum EReachSpecFlags
{
    REACH_Walk = 1,
    REACH_Fly = 2,
    REACH_Jump = 8,
    REACH_Door = 16,
    REACH_Special = 32,
    REACH_Ladder = 64,
    REACH_Proscribed = 128,
    REACH_Common = 256,
    REACH_PlayerOnly = 512,
    // Closed for now by a mover or door; outside every pawn's mask.
    REACH_Blocked = 0x400,
};

// One simulated step of the reachability tests.
enum EStepResult
{
    STEP_Blocked = 0,
    STEP_Moved = 1,
    STEP_Ledge = 2,
    STEP_ReachedGoal = 5,
};

// A route search's rating of a point as destination: (point, pawn, best
// weight so far); a search ends once the best weight reaches 1.0.
typedef FLOAT (*FRouteRating)(ANavigationPoint* Node, APawn* Pawn, FLOAT BestWeight);
// The rating used without one: 1.0 for the point marked bSearchGoal.
FLOAT FindEndPoint(ANavigationPoint* Node, APawn* Pawn, FLOAT BestWeight);
// The random destination's rating: a random number, plus 1000 for a point
// marked bSearchGoal.
FLOAT FindRandomPath(ANavigationPoint* Node, APawn* Pawn, FLOAT BestWeight);

// Up to 32 candidate points by a key, smallest first; a local of its users.
struct FSortedPathList
{
    enum { MAX_POINTS = 32 };
    ANavigationPoint* Path[MAX_POINTS];
    INT Dist[MAX_POINTS];
    INT NumPoints = 0;

    // Inserts before every held key not smaller; a full list drops its
    // last entry (nothing changes when every held key is smaller).
    void addPath(ANavigationPoint* Node, INT InDist);
    // The first point the pawn sees and reaches directly; null when none.
    ANavigationPoint* findStartAnchor(APawn* Searcher);
    // The first point from which the goal (or EndLocation) is seen and
    // reached; with bAnyVisible, else the first one seen; the pawn ends
    // where it started.
    ANavigationPoint* findEndAnchor(APawn* Searcher, AActor* GoalActor, FVector EndLocation, UBOOL bAnyVisible);
};

class APawn : public AActor
{
    DECLARE_ENGINE_CLASS(APawn, AActor, 0x800, Engine)

public:
    // The kind of pawn: kind 1 is never seen by the no-triggers traces (and
    // aim assistance skips kinds 1 and 3).
    BYTE PawnType;
    // 0 healthy, 1 to 3 wounded, 4 and above not alive (5: out of the
    // fight, skipped by aim assistance).
    BYTE HealthState;
    // Non-zero while the pawn fires (raised weapon, short weapon tweens).
    BYTE bIsFiring;
    // The grenade animation asked for: 1 throw, 2 pull the pin, 3 and 4
    // throw while peeking left and right; 0 none.
    BYTE GrenadeThrowPhase;
    // How hard the player pushes the stick while walking (0..255).
    BYTE AnalogWalkRate;
    // Physics as the last animation update saw it.
    BYTE OldPhysics;
    // Per movement direction (forward, left, back, right): played backwards.
    BYTE MovementAnimReversed[4];
    // Nonzero: the collision box never limits how high the pawn steps up.
    BYTE StepUpOverride;
    // Team number; its low five bits select the bit of the masks.
    INT Team;
    DWORD FriendTeamMask;
    DWORD EnemyTeamMask;
    // The pawn's flag word, bit n as the script's booleans lay it out.
    DWORD : 1;
    DWORD bIsWalking : 1;
    DWORD bWantsToCrouch : 1;
    DWORD bIsCrouched : 1;
    DWORD bTryToUncrouch : 1;
    DWORD bCanCrouch : 1;
    DWORD bSlowedForArrival : 1;
    DWORD bCanJump : 1;
    DWORD bCanWalk : 1;
    DWORD bCanFly : 1;
    DWORD bCanClimbLadders : 1;
    DWORD bFreeFlight : 1;
    // At a ledge: back away from its face rather than slide along it, and
    // then end the AI's move.
    DWORD bAvoidLedges : 1;
    DWORD bStopAtLedges : 1;
    DWORD bSimulateGravity : 1;
    DWORD bKeepVelocity : 1;
    DWORD bCanWalkOffLedges : 1;
    // Peeking round a corner, and to which side.
    DWORD bIsPeeking : 1;
    DWORD bPeekLeft : 1;
    // Cleared when a move message of the player puts the pawn where its
    // client says it is.
    DWORD bServerMovePending : 1;
    // Controlled by a human player; ticks at all (a clear flag stops the
    // game pawn's whole tick).
    DWORD bIsPlayer : 1;
    DWORD bPawnTickEnabled : 1;
    // Set by the renderer just before it destroys the actor of an unseen
    // dead body; soft bodies no longer collide with it. A body with
    // bRemoveWhenUnseen goes once out of view for 60 ticks (or at once with
    // bRemoveNow), at its next draw.
    DWORD bRemoved : 1;
    DWORD bRemoveWhenUnseen : 1;
    DWORD bRemoveNow : 1;
    DWORD : 1;
    DWORD bAnchorSearchFailed : 1;
    DWORD : 5;
    // Fraction of full speed the controller asks for, and its ceiling.
    FLOAT DesiredSpeed;
    FLOAT MaxDesiredSpeed;
    // Running average of physics step lengths, seconds.
    FLOAT AvgPhysicsTime;
    // Extra distance at which a goal counts as reached; the radius of the
    // next path segment.
    FLOAT DestinationOffset;
    FLOAT NextPathRadius;
    // Seconds left before a lapsing crouch request ends.
    FLOAT UncrouchTime;
    FLOAT GroundSpeed;
    // Yaw at the last animation update; seconds for a movement channel to
    // blend fully in or out.
    FLOAT OldRotYaw;
    FLOAT MovementBlendTime;
    FLOAT AirSpeed;
    FLOAT LadderSpeed;
    FLOAT AccelRate;
    FLOAT JumpSpeed;
    // Fraction of AccelRate a falling pawn may steer with.
    FLOAT AirControl;
    // Speed factor when walking or crouched.
    FLOAT WalkSpeedFactor;
    FLOAT MaxFallSpeed;
    // Sight: the base range, the cosine of the view cone's half-angle.
    FLOAT SightRadius;
    FLOAT PeripheralVision;
    // The collision size while crouched, and the pivot height standing.
    FLOAT CrouchHeight;
    FLOAT CrouchRadius;
    FLOAT StandPrePivotZ;
    AController* Controller;
    // The navigation point the pawn is known to stand at.
    ANavigationPoint* Anchor;
    APlayerReplicationInfo* PlayerReplicationInfo;
    // The game's per-pawn replicated state (hit-direction indicators).
    AKvPawnReplicationInfo* PawnReplicationInfo;
    // The ladder volume being climbed.
    ALadderVolume* OnLadder;
    // Directional movement animations (forward, left, back, right) and the
    // turn-in-place ones.
    FName MovementAnims[4];
    FName TurnLeftAnim;
    FName TurnRightAnim;
    // Acceleration at the last animation update.
    FVector OldAcceleration;
    FVector LastAnchorFailLocation;
    // The normal of the floor under the pawn.
    FVector Floor;
    // Acceleration at the end of the last physics step.
    FVector LastAcceleration;
    DWORD bFreeWeapon : 1;
    DWORD bAnimateMovement : 1;
    // The stance the game's animation code works from: no weapon pose, the
    // weapon up, the weapon-blocked test on, turning in place, the stance
    // of the last animation update, movement channels started, movement
    // kept under a special animation.
    DWORD bWeaponSlung : 1;
    DWORD bWeaponRaised : 1;
    DWORD bCheckWeaponBlocked : 1;
    DWORD bTurningRight : 1;
    DWORD bTurningLeft : 1;
    DWORD bWasCrouched : 1;
    DWORD bWasWalking : 1;
    DWORD bWasOnGround : 1;
    DWORD bMovementAnimsReady : 1;
    DWORD bMoveWhileSpecialAnim : 1;
    // Equipped by a deployment zone: a gas mask; a zone option for script.
    DWORD bHasGasMask : 1;
    DWORD bTerroOption8 : 1;
    DWORD : 18;
    FLOAT CooldownTime;
    AActor* EngineWeapon;
    // The weapon being switched to.
    AActor* PendingWeapon;
    INT HitCount;
    INT HitMarksShown;
    INT LastHitKind;
    FVector LastHitLocation;
    FVector LastHitDirection;
    // Where the pawn's eyes are, in the world.
    FVector EyeLocation;
    // Added to the controller's rotation where the pawn aims.
    FRotator RotationOffset;
    // The replication info's name, taken on possession; a team member's own
    // name (the player's reticule shows it on friends); a text of the pawn's
    // script.
    FStringNoInit PlayerName;
    FStringNoInit CharacterName;
    FStringNoInit PawnText;
    // The last noise the pawn instigated: level time, loudness, where its
    // maker stood and its type.
    FLOAT NoiseTime;
    FLOAT NoiseLoudness;
    FVector NoiseLocation;
    BYTE NoiseType;
    // Non-zero: skeletal rendering measures how brightly the pawn is lit
    // into its LightLevel.
    BYTE bMeasureLightLevel;
    // How visible the pawn is to others' sight (128 neutral).
    BYTE Visibility;
    // Strength of the decaying screen effect drawn over the player's view
    // (0..235).
    BYTE EffectAlpha;
    // Nonzero while the player is firing (the fire input).
    BYTE LastWeaponSound;
    // How the pawn hears: along a clear line, anywhere in its own zone, in
    // the zones connected to its own, and muffled noises through walls.
    DWORD bLOSHearing : 1;
    DWORD bSameZoneHearing : 1;
    DWORD bAdjacentZoneHearing : 1;
    DWORD bMuffledHearing : 1;
    // A blast of this pawn's hurts friends, neutrals (in network games); its
    // bullets hit them (else they stop at them unharmed).
    DWORD bCanHurtFriends : 1;
    DWORD bCanHurtNeutrals : 1;
    // A terrorist's shots leave along its view, not its firing rotation.
    DWORD bFireAlongView : 1;
    // The actors that travel with the pawn (its kit), in slot order.
    AActor* TravellingActors[4];
    // A grenade's effect on the pawn: its kind (3 the flash-bang) and the
    // seconds left of it; a screen flash waiting for the next draw.
    BYTE GrenadeEffectType;
    FLOAT GrenadeEffectTime;
    DWORD bFlashPending : 1;
    DWORD : 31;
    // Where the flash went off, its place on the screen (pixels) and its
    // distance from the camera (x 0.001), written by the draw that takes it
    // up; the strength of the screen flash (10 at the start); the sounds of
    // the deafness's start and end.
    FVector FlashLocation;
    FLOAT FlashScreenX;
    FLOAT FlashScreenY;
    FLOAT FlashDistance;
    FLOAT FlashLevel;
    USound* FlashSound;
    USound* FlashRecoverSound;
    // The floor tag under the pawn when it is viewed (the viewport's copy).
    INT FloorTag;
    // The material under the last footstep (none: none was hit).
    UMaterial* FootStepMaterial;
    // Editor data: a selected pawn shows lines to the actors tagged so.
    FName LinkTag;

    // Leaves what the object system filled from the defaults, names too.
    APawn()
        : MovementAnims{FName(E_NoInit), FName(E_NoInit), FName(E_NoInit), FName(E_NoInit)}, TurnLeftAnim(E_NoInit),
          TurnRightAnim(E_NoInit), LinkTag(E_NoInit)
    {
    }
    ~APawn() override { ConditionalDestroy(); }

    // Overrides of AActor, in slot order.
    void Destroy() override;
    APawn* GetPlayerPawn() const override { return const_cast<APawn*>(this); }
    AActor* GetPawnOrColBoxOwner() const override { return const_cast<APawn*>(this); }
    // The actor's rules, but never blocked by bPawnsPassThrough actors.
    UBOOL IsBlockedBy(const AActor* Other) const override;
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    // Reports a bump (of a collision box: of its pawn) to the controller
    // first; "Bump" when it does not handle it.
    void NotifyBump(AActor* Other) override;
    void NotifyAnimEnd(INT Channel) override;
    UBOOL CheckOwnerUpdated() override;
    void TickSimulated(FLOAT DeltaSeconds) override;
    void TickSpecial(FLOAT DeltaSeconds) override;
    UBOOL PlayerControlled() override { return IsLocallyControlled(); }
    // The actor's selection overlays, then the link lines.
    void RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;
    void performPhysics(FLOAT DeltaSeconds) override;
    void processHitWall(FVector HitNormal, AActor* HitActor) override;
    void processLanded(FVector HitNormal, AActor* HitActor, FLOAT RemainingTime, INT Iterations) override;
    void physFalling(FLOAT DeltaTime, INT Iterations) override;
    void SmoothHitWall(FVector HitNormal, AActor* HitActor) override;
    void stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit) override;
    void CheckForErrors() override {}

    // The pawn's own virtual operations, in slot order.
    virtual INT TickNext(FLOAT, ELevelTick) { return 1; }
    // One steering step toward Dest (sets Acceleration); true when the move
    // is over (the controller's MoveResult: 1 reached, 2 abandoned).
    virtual INT moveToward(const FVector& Dest, AActor* Goal);
    virtual void SetPrePivot(FVector NewPrePivot) { PrePivot = NewPrePivot; }
    // The move walking makes in place of Delta (the game's pawn filters
    // ledges); may set bMustJump.
    virtual FVector CheckForLedges(AActor*, FVector, FVector, FVector, INT&, INT&, FLOAT) { return FVector(0, 0, 0); }
    virtual void physLadder(FLOAT DeltaTime, INT Iterations);
    virtual void physicsRotation(FLOAT, FVector) {}
    virtual void UpdateMovementAnimation(FLOAT) {}
    virtual INT KvSeePawn(APawn*, INT) { return 0; }
    virtual INT KvLineOfSightTo(AActor*, INT) { return 0; }
    virtual void calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid,
                              INT bBrake, INT bBuoyant);
    virtual INT KvTakeDamage(INT, INT, APawn*, FVector, FVector, eTypeOfDamage, INT) { return 1; }
    virtual void PlayWeaponAnimation() {}
    virtual void ChangeAnimation();
    virtual void PlayMoving() {}
    virtual void PlayWaiting() {}

    // Alive while HealthState is below 4; wounded from 1 to 3.
    UBOOL IsAlive() const { return HealthState < 4; }
    UBOOL IsWounded() const { return HealthState >= 1 && HealthState <= 3; }
    // Team relations: a team's bit (its low five bits) in the masks; a pawn
    // of the same team counts as friend too.
    UBOOL IsFriend(INT OtherTeam) const;
    UBOOL IsFriend(const APawn* Other) const { return IsFriend(Other->Team); }
    // The masked bit itself (non-zero for true).
    DWORD IsEnemy(const APawn* Other) const { return EnemyTeamMask & (1u << (Other->Team & 31)); }
    UBOOL IsNeutral(const APawn* Other) const { return !IsFriend(Other) && !IsEnemy(Other); }
    // Controlled by a local player.
    UBOOL IsLocallyControlled();
    UBOOL IsHumanControlled() const;
    // At the crouch size and smaller than the class default.
    UBOOL IsCrouched() const;
    // To the crouch size and back, keeping the feet where they are; in
    // client simulation neither the flag, the event nor the room test.
    void Crouch(INT bClientSimulation);
    void UnCrouch(INT bClientSimulation);
    // Fades the movement channels [First, End) out at Rate, freezing them on
    // frame 0 one call after every alpha is 0.
    void ZeroMovementAlpha(INT FirstChannel, INT EndChannel, FLOAT Rate);
    // Runs the movement of the present mode for deltaTime (nothing under
    // 0.0003 s); Iterations counts the sub-steps already used.
    void startNewPhysics(FLOAT DeltaTime, INT Iterations);
    // One walking move: velocity, ledge filter, sweep, step-up and slides,
    // floor probe and adjustment, slope slide, ledge stop or fall.
    void physWalking(FLOAT DeltaTime, INT Iterations);
    void physFlying(FLOAT DeltaTime, INT Iterations);
    // The reach flags the pawn can use.
    INT calcMoveFlags() const;
    // Takes the controller (None or a non-controller: none).
    void PawnPossessedBy(UObject* NewController);
    // The controller's MoveTimer for a move of that length.
    void setMoveTimer(FLOAT Distance);
    // Looks for a way around an obstacle: a jump, or a point beside (or
    // for fliers above or below) it given to the controller
    // (SetAdjustLocation); false, changing nothing, when there is none.
    UBOOL PickWallAdjust(FVector HitNormal);
    UBOOL Pick3DWallAdjust(FVector HitNormal);
    // The anchor is set, usable as one and reached where the pawn stands.
    UBOOL ValidAnchor();
    // Whether a goal Dir away (from Location) counts as reached.
    UBOOL ReachedDestination(FVector Dir, AActor* Goal);
    // The eyes' offset from Location, as the script's "EyePosition" says.
    FVector GetEyeOffset();

    // Reachability (XnPawn.cpp): simulated moves of the pawn itself, put
    // back afterwards. The tests answer the reach flags the way needs, 0
    // when it cannot be made; bInBatch: the caller has taken the pawn out
    // of the collision hash.
    INT Reachable(FVector Dest, AActor* GoalActor);
    INT walkReachable(FVector Dest, INT ReachFlags, AActor* GoalActor, UBOOL bInBatch);
    INT flyReachable(FVector Dest, INT ReachFlags, AActor* GoalActor);
    INT ladderReachable(FVector Dest, INT ReachFlags, AActor* GoalActor);
    // Single steps (EStepResult); the pawn stays where the step ended.
    INT walkMove(FVector Delta, FCheckResult& Hit, AActor* GoalActor, FLOAT Threshold, UBOOL bInBatch);
    INT flyMove(FVector Delta, AActor* GoalActor, FLOAT Threshold);
    INT FindJumpUp(FVector Delta, UBOOL bInBatch);
    // A simulated fall from here at TestVelocity: 1 when it came to rest
    // elsewhere than the start.
    UBOOL jumpLanding(FVector TestVelocity, UBOOL bStayAtLanding);
    // The cheap tests: range, sight and a clear straight box; 1 or 0.
    UBOOL pointReachable(FVector Dest, UBOOL bKnowVisible);
    UBOOL actorReachable(AActor* Other, UBOOL bKnowVisible, UBOOL bNoAnchorCheck);

    // Route finding (XnRoute.cpp): fills the controller's RouteCache toward
    // Goal (or Dest); 0.0 when there is no route, else the best weight (1.0
    // for the end anchor) or the straight distance when the pawn may go
    // directly.
    FLOAT findPathToward(AActor* Goal, FVector Dest, FRouteRating Rating, INT bClearPaths, FLOAT BestWeight);
    // The best-first search from Start over the specs MoveFlags may use;
    // raises *Weight; the best destination or null.
    ANavigationPoint* breadthPathTo(FRouteRating Rating, ANavigationPoint* Start, INT MoveFlags, FLOAT* Weight);
    // Clears the search state of every point of the level's chain.
    void clearPaths();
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

private:
    // ReachedDestination from Dir's height and horizontal length, with the
    // goal as a navigation point (null when it is none); inline in
    // XnPawn.cpp, where the steering asks it every tick.
    UBOOL ReachedDestination(FLOAT DirZ, FLOAT Horizontal, AActor* Goal, ANavigationPoint* GoalPoint);
    // Its part for a goal within horizontal reach: the heights.
    UBOOL ReachedHeight(FLOAT DirZ, AActor* Goal, ANavigationPoint* GoalPoint, const APawn* GoalPawn);
};

class AScout : public APawn
{
    DECLARE_ENGINE_CLASS(AScout, APawn, 0, Engine)
public:
    // The largest landing speed a simulated fall met.
    FLOAT MaxLandingVelocity;
    AScout() {}
    // Drops the scout from Start onto walkable floor (at most ten drops of
    // 100, sliding off steep slopes); 0 when refused there or no floor.
    UBOOL findStart(FVector Start);
};

// The game's hostage manager base: an actor with nothing of its own.
class AKvAbstractHostageMgr : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractHostageMgr, AActor, 0, Engine)
public:
    AKvAbstractHostageMgr() {}
};

