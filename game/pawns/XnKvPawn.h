// The pawn family: the game's pawn and its team-member, terrorist and
// hostage kinds. Their state, in the script's declared order (booleans
// packed 32 to a word, bit 0 first), the per-frame tick with its catch-up
// step on the resting frames of the AI groups, and the movement physics the
// game adds to the engine pawn's: stance speeds, banking, ladders, and the
// native moves of the AI controllers. Animation, damage, senses and aim fill
// their virtual slots as their code lands.
#pragma once

#include <cstring>

#include "game/pawns/XnKvAIController.h"
#include "physics/XnPawn.h"

class USound;
class UMaterial;
class AKvDoor;
class AKvFootStep;
class AKvSoundReplicationInfo;
class AKvDeploymentZone;
class AKvHostageMgr;
class AKvEngineWeapon;
class USkeletalMeshInstance;

// A vector in an event's parameters as script lays it out: three floats
// (FVector fills a quadword).
struct FEventVector
{
    FLOAT X, Y, Z;
    FEventVector() = default;
    FEventVector(const FVector& V) : X(V.X), Y(V.Y), Z(V.Z) {}
    operator FVector() const { return FVector(X, Y, Z); }
};

// Runs Function on Receiver with the parameters of a native record packed
// as C++ lays out the same members in order (BYTE, INT, FLOAT, UBOOL, FName,
// object pointers, FEventVector, FRotator and other flat structs). Each
// parameter is written at the offset the script function gives it (a vector
// there fills an aligned quadword) and read back from there afterwards; a
// parameter past the record's end, or of a kind no record holds, starts at
// zero. The script's answer, if it declares one, is also copied into Answer
// (at most AnswerSize bytes, as the script keeps it). A function with more
// than 256 bytes of parameters is not run.
void ProcessPackedEvent(UObject* Receiver, UFunction* Function, void* Parms, INT ParmsSize, void* Answer = nullptr,
                        INT AnswerSize = 0);

// A script event of a game object; one its script does not declare
// is skipped (a question then keeps the answer's start value). The native
// record's members are written where the script function keeps its
// parameters (ProcessPackedEvent) and read back from there; the answer of a
// script that declares one is also copied into Answer (AnswerSize bytes).
template <class TParms>
inline void SendKvEvent(UObject* Receiver, const FName& Name, TParms* Parms, void* Answer = nullptr,
                        INT AnswerSize = 0)
{
    UFunction* Function = Receiver ? Receiver->FindFunction(Name) : nullptr;
    if (!Function)
        return;
    ProcessPackedEvent(Receiver, Function, Parms, (INT)sizeof(TParms), Answer, AnswerSize);
}

// A script event of a game object without parameters (skipped when its
// script does not declare it).
inline void SendKvEvent(UObject* Receiver, const FName& Name)
{
    UFunction* Function = Receiver ? Receiver->FindFunction(Name) : nullptr;
    if (Function)
        ProcessPackedEvent(Receiver, Function, nullptr, 0);
}

// The kind of pawn, kept in PawnType.
enum EPawnType : BYTE
{
    PAWN_TeamMember = 1,
    PAWN_Terrorist = 2,
    PAWN_Hostage = 3,
};

class AKvPawn : public APawn
{
    DECLARE_ENGINE_CLASS(AKvPawn, APawn, 0, KvEngine)
public:
    // The weapon animation a getter chooses and PlayWeaponAnimation plays:
    // the animation (None: none), the bone the weapon channel takes over
    // from, its blend-in time and rate, played once (an action) or looped
    // (a pose), backwards from its last frame.
    struct FSTWeaponAnim
    {
        FName m_AnimName;
        FName m_BoneName;
        FLOAT m_fTweenTime;
        FLOAT m_fRate;
        UBOOL m_bPlayOnce;
        UBOOL m_bBackward;
    };

    // Ring of queued special pending actions; the last queued and the last
    // delivered index (255: the ring is not read).
    BYTE m_eSpecialPendingAction[5];
    BYTE m_iPendingActionIn;
    BYTE m_iPendingActionOut;
    // Which arm channels carry the weapon animation (0 both, 1 the left
    // arm's, 2 the weapon channel, 3 none), as applied and as last seen.
    BYTE m_eWeaponAnimArms;
    BYTE m_iTeamPosition;
    BYTE m_eLastWeaponAnimArms;
    BYTE m_eSeenWeaponAnimArms;
    BYTE m_eLastHitPart;
    BYTE m_eSideLookDir;
    // The idle to play (0 the basic breathing one) and the basic idles left
    // before the next random one.
    BYTE m_iRandomWaitAnim;
    BYTE m_iBasicWaitsLeft;
    BYTE m_bOnFire;
    INT m_iHealthPoints;
    // The eye bone's index, -1 until looked up.
    INT m_iEyeBone;
    // First flag word.
    DWORD m_bIsClimbingStairs : 1;
    DWORD m_bStairsUpward : 1;
    DWORD m_bIsClimbingLadder : 1;
    DWORD m_bNoWaitAnim : 1;
    DWORD : 3;
    DWORD m_bIsKneeling : 1;
    DWORD m_bZoomedView : 1;
    DWORD m_bNoWeaponPose : 1;
    DWORD m_bNoTerroOption7 : 1;
    DWORD m_bWeaponAnimOnce : 1;
    DWORD m_bResetUpperBody : 1;
    DWORD m_bResetUpperBodyDone : 1;
    DWORD m_bWeaponAnimHeld : 1;
    DWORD m_bWeaponPoseLocked : 1;
    DWORD m_bReloadingWeapon : 1;
    DWORD m_bWeaponPoseToggle : 1;
    DWORD m_bChangingWeapon : 1;
    DWORD : 1;
    DWORD m_bSeenReloading : 1;
    DWORD m_bSeenChangingWeapon : 1;
    DWORD m_bSeenWeaponPoseToggle : 1;
    DWORD m_bTargetClose : 1;
    DWORD m_bLastWeaponRaised : 1;
    DWORD m_bPeekPending : 1;
    DWORD m_bPeekTransition : 1;
    DWORD : 1;
    DWORD m_bTrackActorAim : 1;
    DWORD m_bPlayingSpecialAnim : 1;
    DWORD m_bPlayingWeaponAction : 1;
    DWORD m_bPawnSpecificAnimOn : 1;
    // Second flag word.
    DWORD m_bKeepChannel1 : 1;
    DWORD m_bNoCircumstantialAction : 1;
    DWORD : 1;
    DWORD m_bWaitAfterStop : 1;
    DWORD m_bSkipMoving : 1;
    DWORD m_bTerroOption0 : 1;
    DWORD m_bTerroOption1 : 1;
    DWORD m_bSeenOnce : 1;
    DWORD : 6;
    DWORD m_bSideLook : 1;
    DWORD m_bNoRandomWait : 1;
    DWORD : 1;
    DWORD m_bSeePlayerEventFlag : 1;
    DWORD : 1;
    DWORD m_bHearPlayerEventFlag : 1;
    DWORD : 1;
    DWORD m_bArmored : 1;
    DWORD m_bJawOpen : 1;
    DWORD m_bLipSynching : 1;
    DWORD m_bHostageGrabbed : 1;
    DWORD m_bRelaxedIdle : 1;
    DWORD m_bHostageGrabFiring : 1;
    DWORD : 1;
    DWORD m_bHostageGrabWaiting : 1;
    DWORD : 3;
    // Third flag word.
    DWORD : 3;
    DWORD m_bNoHitBlur : 1;
    DWORD : 28;
    // Skills from the character template.
    FLOAT m_fSkillAssault;
    FLOAT m_fSkillDemolitions;
    FLOAT m_fSkillElectronics;
    FLOAT m_fSkillSniper;
    FLOAT m_fSkillStealth;
    FLOAT m_fSkillSelfControl;
    FLOAT m_fSkillLeadership;
    FLOAT m_fSkillObservation;
    FLOAT m_fWeaponBlockTime;
    // Speed limits by stance; 0 leaves the engine's limit.
    FLOAT m_fWalkingSpeed;
    FLOAT m_fRunningSpeed;
    FLOAT m_fCrouchWalkingSpeed;
    FLOAT m_fCrouchRunningSpeed;
    FLOAT m_fPeekingRatio;
    FLOAT m_fInvulnerableUntil;
    // Level time of the next movement-noise check.
    FLOAT m_fNextMovementNoiseTime;
    FLOAT m_fFiringPointTime;
    FLOAT m_fViewRotationTime;
    FLOAT m_fWeaponUpTime;
    FLOAT m_fLeftFootTrail;
    FLOAT m_fRightFootTrail;
    FLOAT m_fLipSyncLastTime;
    FLOAT m_fLipSyncInterval;
    FLOAT m_fEffectTime;
    AActor* m_pLadder;
    AKvDoor* m_Door;
    AActor* m_TrackedActor;
    USound* m_LipSyncSound;
    AKvSoundReplicationInfo* m_SoundRepInfo;
    FName m_WeaponAnimName;
    FName m_StandWaitAnim;
    FName m_SeePlayerEvent;
    FName m_HearPlayerEvent;
    UClass* m_LeftFootStepClass;
    UClass* m_RightFootStepClass;
    // Up the stairs the pawn is on.
    FVector m_vStairsDirection;
    FRotator m_rLastHitDirection;
    FRotator m_rPrevRotationOffset;
    FVector m_vFiringStartPoint;
    FRotator m_rViewRotation;
    // The impulse of the last hit, as script records it (the rag doll's).
    FVector LastHitImpulse;

    // Leaves what the object system filled from the defaults, names too,
    // but the per-level-time caches start empty: a time no level has, so
    // the first ask fills them, at level time 0 too.
    AKvPawn()
        : m_WeaponAnimName(E_NoInit), m_StandWaitAnim(E_NoInit), m_SeePlayerEvent(E_NoInit),
          m_HearPlayerEvent(E_NoInit)
    {
        m_fFiringPointTime = m_fViewRotationTime = -1.0f;
    }

    // Overrides, in slot order. SetBase keeps the engine's body until its
    // code lands.
    // Stores the rotation as given: no collision test.
    UBOOL SetRotation(FRotator NewRotation) override;
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    // Where the pawn looks from and to: a player's controller rotation (or
    // the rotation it is turning to) plus the look offset; another pawn's
    // eye bone, or its blended look offset, once per level time. Kept in
    // m_rViewRotation.
    FRotator GetViewRotation() override;
    // A door point is touched only when the cylinders really overlap.
    void BeginTouch(AActor* Other) override;
    // The engine pawn's, then the hit-direction indicators count down.
    void TickSpecial(FLOAT DeltaTime) override;
    void performPhysics(FLOAT DeltaTime) override;
    // Drawn in the heat vision of Viewer, a player looking through it: in
    // its view cone (widened by 10 degrees) and within 3500.
    UBOOL IsRelevantToPawnHeatVision(APawn* Viewer) override;
    INT TickNext(FLOAT DeltaTime, ELevelTick TickType) override;
    INT moveToward(const FVector& Dest, AActor* GoalActor) override;
    void SetPrePivot(FVector NewPrePivot) override;
    // The walking step's ledge filter (XnKvPawnLedges.cpp) for Mover, the
    // pawn or its collision box: Delta when there is ground ahead, else a
    // slide along the edge, a step back, a jump (bMustJump) or a stop.
    FVector CheckForLedges(AActor* Mover, FVector AccelDir, FVector Delta, FVector GravDir, INT& bCheckedFall,
                           INT& bMustJump, FLOAT DeltaTime) override;
    // The engine's base change, then the stairs: ClimbStairs on a stair
    // mesh, EndClimbStairs on leaving one.
    void SetBase(AActor* NewBase, FVector NewFloor = FVector(0, 0, 1), INT bNotifyActor = 1) override;
    void physLadder(FLOAT DeltaTime, INT Iterations) override;
    void physicsRotation(FLOAT DeltaTime, FVector OldVelocity) override;
    // The frame's movement animation (XnKvPawnAnim.cpp): queued special
    // actions, the effect timer, lip-sync, turning in place, the
    // directional blend, falling, the weapon raised or lowered.
    void UpdateMovementAnimation(FLOAT DeltaTime) override;
    // Whether the pawn sees Other now: fog, the seen-once and team rules,
    // then for the enemy a line of sight alone, for another pawn
    // CheckSeePawn (bFlag is passed on).
    INT KvSeePawn(APawn* Other, INT bFlag) override;
    // A clear line from the eyes to Other (CheckLineOfSight); the enemy's
    // sighting is remembered in the controller.
    INT KvLineOfSightTo(AActor* Other, INT bAlternate) override;
    // The engine's velocity update under the stance's speed limit, which
    // GroundSpeed keeps.
    void calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                      INT bBuoyant) override;

    // The family's own virtual operations, in slot order. Until their code
    // lands the getters find nothing and the movement sets are empty.
    virtual void UpdateAiming(FLOAT) {}
    // The peek flags into m_fPeekingRatio, the collision box leaned out and
    // the peek animation asked of script (XnKvPawnPeek.cpp).
    virtual void UpdatePeeking(FLOAT DeltaTime);
    // The rotation a shot leaves along: the view's.
    virtual FRotator GetFiringRotation() { return GetViewRotation(); }
    virtual UBOOL GetReloadWeaponAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL GetChangeWeaponAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL GetFireWeaponAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL GetThrowGrenadeAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL GetNormalWeaponAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL GetPawnSpecificAnimation(FSTWeaponAnim&) { return 0; }
    virtual UBOOL HasPawnSpecificWeaponAnimation() { return 0; }
    // The movement sets: MovementAnims (forward, left, back, right), the
    // turns, and which directions play backwards.
    virtual void AnimateClimbing();
    virtual void AnimateCrouchWalking();
    virtual void AnimateCrouchTurning();
    virtual void AnimateCrouchRunning();
    virtual void AnimateStandTurning();
    virtual void AnimateWalking();
    virtual void AnimateRunning();
    // Speaking Sound starts the lip synchronisation from now (the jaw moves
    // in the movement animation's update).
    virtual void StartLipSynch(USound* Sound);

    // Whether CheckForLedges would change the move Delta of Mover (nothing
    // it changes is kept).
    UBOOL IsOverLedge(AActor* Mover, FVector Delta, FLOAT DeltaTime);
    // Leans the collision box out to the side for a peeking ratio (-1 full
    // left .. 1 full right); InsufficientRoomToPeek when it does not fit.
    void UpdateColBoxPeeking(FLOAT Ratio);
    DECLARE_FUNCTION(execImmediateCrouch)

    // Sounds (XnKvPawnSound.cpp). Publishes the pawn's audio state on its
    // sound actor: for network clients (the authority in a network game with
    // a player that has a pawn) and, but on a dedicated server, as the
    // listener's switches (floor surface, movement, zone); true when it
    // wrote anything.
    UBOOL SetAudioInfo();
    // A shot's sound (EWeaponSound) through the sound actor: replicated by
    // a network authority, played standalone and on a listen server.
    void PawnWeaponSound(BYTE Sound);
    // Sound on the sound actor in Slot (none on a dedicated server, nor for
    // a locally controlled pawn when asked to skip it).
    void SendPlaySound(USound* Sound, BYTE Slot, UBOOL bSkipLocallyControlled);
    // A voice line to the game's player controllers the speaker reaches:
    // all for an AI terrorist or hostage and in a standalone game, else by
    // Audience (2 all, 1 the speaker's team number, 0 the speaker's team).
    void PlayVoices(USound* Line, BYTE Slot, BYTE Priority, BYTE Audience, UBOOL bWaitToFinish, FLOAT Delay);
    // A step of the foot at BoneName: the floor's material under it, a print
    // (or a trailing print after a print-leaving floor) through the level's
    // decal manager, then the script's PlaySurfaceSwitch.
    void FootStep(FName BoneName, UBOOL bLeftFoot);
    // Ends lip-synch and closes the jaw over 0.2 s.
    void StopLipSynch();
    // The movement code of the sound switches (13 special move, 8 and 9 on
    // stairs up and otherwise, 0 still, 1 walking, 2 running).
    BYTE MovementCode() const;
    // The floor material's surface kind, unwrapping modifiers in
    // FootStepMaterial; 0 without a material.
    BYTE FloorSurfaceType();
    DECLARE_FUNCTION(execSendPlaySound)
    DECLARE_FUNCTION(execPlayVoices)

    // A hit's twist of bone HitBone - 1 (and of the spine for the limbs'
    // first group), eased back, and the local player's view kick.
    void MoveHitBone(FRotator HitDirection, INT HitBone);
    // The rag doll's start from the last hit: its velocity, spin and
    // impulse line through the body. Nothing without KarmaParams.
    void SetupRagDoll(FVector Center);
    // Carries a point and a direction through bone Bone's skinning frame
    // into the pawn's local frame; (0, 0, 100) and (0, 1, 0) before the
    // instance has a pose.
    void TransformVectorNormalFromBoneToLocal(INT Bone, FVector* Vector, FVector* Normal);
    DECLARE_FUNCTION(execMoveHitBone)
    DECLARE_FUNCTION(execSetupRagDoll)
    DECLARE_FUNCTION(execTransformVectorNormalFromBoneToLocal)
    DECLARE_FUNCTION(execSetAudioInfo)
    DECLARE_FUNCTION(execFootStep)
    DECLARE_FUNCTION(execStartLipSynch)
    DECLARE_FUNCTION(execStopLipSynch)

    // Look and aim: bones turned over the body animation (the spine and
    // head follow the look, the clavicles point the weapon), Look relative
    // to the pawn, each angle first wrapped into a half turn either way.
    // bInstant: the bones take their rotation at once, else over 0.6 s.
    // Head, spine and arms follow Look: the weapon aims along it.
    void SetPawnLookAndAimDirection(FRotator Look, INT bInstant);
    // Head and spine follow Look; the arms follow only a steep pitch.
    void SetPawnLookDirection(FRotator Look, INT bInstant);
    // One of the two: aiming when asked (not on a ladder, not during a
    // weapon action), looking only in side-look mode while the weapon need
    // not follow the head.
    void PawnLook(FRotator Look, INT bAim, INT bInstant);
    // The clavicles for the weapon's arms pose at Pitch: locked to the look
    // (PitchFraction = |Pitch| / 12288), or following a steep look.
    void WeaponLock(INT Pitch, FLOAT PitchFraction, FLOAT BlendTime);
    void WeaponFollow(INT Pitch, FLOAT BlendTime);
    UBOOL WeaponShouldFollowHead();
    // The look offset as shown: a player's own, else blended from the
    // earlier one by RotationOffsetBlend.
    FRotator GetBlendedRotationOffset();
    // Sight (XnKvPawnSight.cpp). The traces from ViewLocation toward
    // Target's points (its location, head, two corners of its cylinder and
    // feet; for the enemy its head and location), the first clear one
    // wins and its point is left in SeenPoint; a hit of Target or of
    // AlsoAccepted counts as clear. bAlternate: the controller's
    // bSightCheckPhase picks the head trace alone or the body traces.
    UBOOL CheckLineOfSight(AActor* ViewActor, FVector& ViewLocation, INT bAlternate, AActor* Target,
                           FVector& TargetLocation, AActor* AlsoAccepted, FVector& SeenPoint);
    // Range (by the scope), view cone, the sight factors on SightRadius,
    // then the line of sight; the cone's margin is left in the controller's
    // SightMargin.
    UBOOL CheckSeePawn(APawn* Other, FVector& OtherLocation, INT bFlag);
    // The point of Other that sight aims at.
    FVector GetHeadLocation(AActor* Other);
    // The eyes: the eye bone's world position (a standalone game, or dead),
    // else the stance height above the location (70, 40 crouched, 20
    // kneeling), moved aside while peeking.
    FVector GetEyePosition();
    // Where bullets start, computed once per level time.
    FVector GetFiringStartPoint();
    // For a still AI team member: lowers the weapon when a teammate stands
    // close in front of it; false when its order keeps the weapon lowered.
    UBOOL LowerWeaponIfFacingATeammate();
    // Whether Goal is reachable, judged from From: range, a clear line from
    // the eyes there, then the pawn's reachability.
    UBOOL actorReachableFromLocation(AActor* Goal, FVector From);
    DECLARE_FUNCTION(execGetFiringStartPoint)
    DECLARE_FUNCTION(execChangeAnimation)
    // The weapon in hand, when it is the game's; the skeletal mesh's
    // instance, when the mesh is skeletal.
    AKvEngineWeapon* WeaponInHand();
    USkeletalMeshInstance* SkeletalInstance();

    // The rolls of a hit (appRand, appFrand): the stun grade of a stun
    // value on a body part (armour does not count), the wound points of a
    // kill value before multipliers, the attacker's wound multiplier (1 for
    // none or another kind), and the energy left after this body (the side
    // of a hit from Direction, armour). A body part outside 0..4 neither
    // stuns nor lets the bullet through, and its wound roll's threshold is 0.
    BYTE GetStunResult(INT StunValue, INT BodyPart, INT bArmored);
    INT GetWoundResult(INT KillValue, INT BodyPart);
    INT GetWoundMultipliers(AKvPawn* Attacker, INT BodyPart);
    INT GetThroughResult(INT KillValue, INT BodyPart, FVector Direction);
    // Whether a line from Point reaches the pawn's location, or else its
    // eyes (the script's eye position).
    UBOOL PawnCanBeHurtFrom(FVector Point);
    // A bullet's hit: the body part, wounds and stun, the player's feedback,
    // blood, the hit reaction and the script's and controller's events;
    // answers the energy that passes through the body.
    INT KvTakeDamage(INT KillValue, INT StunValue, APawn* InstigatedBy, FVector HitLocation, FVector Momentum,
                     eTypeOfDamage DamageType, INT PreviousHits) override;
    // The arm channels' animation (XnKvPawnWeaponAnim.cpp): the first
    // getter that applies (none in hand, pawn-specific, reload, change, fire,
    // grenade throw, the pose) fills a record, played on channel 14 and, for
    // a clavicle record, 15; an unchanged pose is not played again.
    void PlayWeaponAnimation() override;
    // A stance change: the weapon pose, the idle, the movement set.
    void ChangeAnimation() override;
    // The movement set for the stance (the idle without one).
    void PlayMoving() override;
    // The standing idle of a pawn without its own: m_StandWaitAnim looped.
    void PlayWaiting() override;

    // The random idle draw, on the authority only: the basic idle (0) while
    // basic idles are left (unless bForceNew), then a new count of 1 to 5
    // and a variant below NbWaitAnims; always 0 with m_bNoRandomWait.
    void SetRandomWaiting(INT NbWaitAnims, INT bForceNew);
    // The look-and-aim bones back to their rest rotation over 0.4 s.
    void ResetBoneRotation();

    DECLARE_FUNCTION(execGetStunResult)
    DECLARE_FUNCTION(execGetWoundResult)
    DECLARE_FUNCTION(execGetWoundMultipliers)
    DECLARE_FUNCTION(execGetThroughResult)
    DECLARE_FUNCTION(execPawnCanBeHurtFrom)
    DECLARE_FUNCTION(execNativeKvTakeDamage)
    // Tear gas blurs the view: steadily, or fading out over a time.
    DECLARE_FUNCTION(execTearGasAffected)
    DECLARE_FUNCTION(execTearGasAffectedFade)
    // The vision switches of a player's pawn: scope, night and heat vision.
    DECLARE_FUNCTION(execToggleScopeProperties)
    DECLARE_FUNCTION(execToggleNightProperties)
    DECLARE_FUNCTION(execToggleHeatProperties)
    DECLARE_FUNCTION(execKvGetViewRotation)
    DECLARE_FUNCTION(execGetRotationOffset)
    DECLARE_FUNCTION(execPawnLook)
    DECLARE_FUNCTION(execPawnLookAbsolute)
    DECLARE_FUNCTION(execPawnLookAt)
    DECLARE_FUNCTION(execPawnTrackActor)
    DECLARE_FUNCTION(execUpdatePawnTrackActor)

    // The AI's direct walk to a point, compared in the horizontal plane:
    // true when the move is over (the controller's MoveResult: 1 arrived
    // within 10 units, 2 out of time).
    UBOOL moveToPosition(const FVector& Dest);
    // A side-step around Blocker on the way to the controller's Destination
    // (AdjustLoc, bAdjusting): true when none is needed or one was chosen.
    UBOOL PickActorAdjust(AActor* Blocker);

protected:
    // The engine's velocity update under Limit (slowed on stairs), which
    // GroundSpeed keeps.
    void calcVelocityLimited(FLOAT Limit, FVector AccelDir, FLOAT DeltaTime, FLOAT Friction, INT bFluid, INT bBrake,
                             INT bBuoyant);

private:
    // The frame update's pieces: the special pending actions; standing
    // (turning in place) and moving (the directional blend), false when an
    // event destroyed the pawn; the weapon raised or lowered.
    void DeliverPendingActions();
    UBOOL StandStill(USkeletalMeshInstance* Instance, FLOAT DeltaTime, FLOAT Step);
    UBOOL MoveOn(USkeletalMeshInstance* Instance, FLOAT Step);
    void UpdateWeaponRaised(FLOAT DeltaTime);
    // Whether the lip-synched voice still plays (true without an audio
    // device); a remote player's look and upper-body reset as replicated.
    UBOOL LipSyncSoundPlays();
    void ShowReplicatedLook();
    // Whether the collision box can follow a turn to NewRotation: it fits
    // there, all the way, and not over a ledge when it checks ledges.
    UBOOL ColBoxMayTurn(const FRotator& NewRotation, FLOAT DeltaTime);

protected:
    // Falling plays the fall pose, on a ladder (when asked) a still frame of
    // the ladder pose, both with the arm channels off: true when one did.
    UBOOL PlayFallingOrLadderWait(UBOOL bLadderToo);
};

class AKvTalvern : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvTalvern, AKvPawn, 0, KvEngine)
public:
    // Aim wanted and applied, in 1/256 turn.
    BYTE m_iTargetAimPitch;
    BYTE m_iAimPitch;
    BYTE m_iTargetAimYaw;
    BYTE m_iAimYaw;
    BYTE m_bLevelAimWhenLowered;
    // 0 and 1: a pawn-specific weapon animation (0 backwards); 2 no gun.
    BYTE m_eGunState;
    INT m_iHUDTeamPosition;
    INT m_iRoundsHit;
    DWORD : 1;
    DWORD m_bSpecificAnimBackward : 1;
    DWORD m_bPeekLeftThrow : 1;
    DWORD : 1;
    DWORD m_bWeaponForcedDown : 1;
    DWORD m_bNoWaitAnimT : 1;
    DWORD : 1;
    DWORD m_bChangeAnimBackward : 1;
    DWORD : 24;
    FRotator m_rFiringRotation;
    FStringNoInit m_aTalvernTexts[4];
    // The member's identifier (the HUD keeps its teammates' display order
    // by it).
    INT m_iMemberId;

    AKvTalvern() {}
    ~AKvTalvern() override;

    // The wanted aim (the stairs' slope, level during a weapon action)
    // applied to the look when it changed.
    void UpdateAiming(FLOAT DeltaTime) override;
    // A player's view; an AI member's grenade throw or its own firing
    // rotation.
    FRotator GetFiringRotation() override;
    void AnimateStandTurning() override;

    // While its own animation runs (channel 18), a reload, change, shot or
    // throw ends it first.
    void PlayWeaponAnimation() override;
    // Weapon poses by the gun state and the weapon's poses, reloads at the
    // settings' rate, the change animations by the two weapons' categories,
    // fire, grenade-throw phases.
    UBOOL HasPawnSpecificWeaponAnimation() override;
    UBOOL GetPawnSpecificAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetReloadWeaponAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetChangeWeaponAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetFireWeaponAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetThrowGrenadeAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetNormalWeaponAnimation(FSTWeaponAnim& Anim) override;
    // Falling, ladder, crouched; the peek pose; a player's breathing idle,
    // else one of nine drawn idles.
    void PlayWaiting() override;

    virtual void PlayCrouchWaiting();
    virtual void PreNetReceive() {}
    virtual void PostNetReceive() {}
};

class AKvTerrorist : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvTerrorist, AKvPawn, 0, KvEngine)
public:
    // Below 4 weapon-ready poses, 4 relaxed, 5 relaxed without weapon pose.
    BYTE m_eAlertLevel;
    BYTE m_ePersonality;
    BYTE m_eStrategy;
    BYTE m_eSpawnStance;
    BYTE m_eFirePosture;
    BYTE m_eLastFirePosture;
    BYTE m_iAimPitch;
    BYTE m_iAimYaw;
    BYTE m_iRunShootYaw;
    INT m_iGroupID;
    INT m_iCurrentAimPitch;
    INT m_iCurrentAimYaw;
    DWORD m_bBoltRifleAnim : 1;
    DWORD m_bHaveFlashlight : 1;
    DWORD : 1;
    DWORD m_bSpawnedByZone : 1;
    DWORD m_bTerroOption3 : 1;
    DWORD m_bTerroOption4 : 1;
    DWORD m_bTerroOption2 : 1;
    DWORD m_bSprayFire : 1;
    DWORD m_bRunAndShoot : 1;
    // m_bRunAndShoot as the aiming last saw it.
    DWORD m_bRunAndShootSeen : 1;
    DWORD m_bCarriesRPG : 1;
    DWORD m_bNoWeaponChannels : 1;
    DWORD m_bPostureOnlyFire : 1;
    DWORD m_bArrested : 1;
    DWORD : 2;
    DWORD m_bLeftBlindFireEnded : 1;
    DWORD : 15;
    AKvTerroristAI* m_pTerroristAI;
    AKvDeploymentZone* m_DZone;
    UMaterial* m_SpawnSkin0;
    UMaterial* m_SpawnSkin1;
    FRotator m_rFiringRotation;
    FStringNoInit m_szTemplateName;
    FStringNoInit m_szPrimaryWeapon;
    FStringNoInit m_szGrenadeWeapon;

    AKvTerrorist() {}
    ~AKvTerrorist() override;
    // A kneeling, living terrorist that allows it can be arrested.
    void KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                     APlayerController* Asker) override;

    // The head's yaw and the body's pitch turned toward the wanted aim at
    // their top speeds, and the run-and-shoot channels.
    void UpdateAiming(FLOAT DeltaTime) override;
    // Toward the AI's target (or the stored rotation while running and
    // shooting).
    FRotator GetFiringRotation() override;
    // A new fire posture plays its animation on the peek channel (an ended
    // one plays the last posture's backwards).
    void UpdatePeeking(FLOAT DeltaTime) override;

    // Walking speeds from the gameplay settings: by stance, and standing
    // by whether the weapon is ready.
    void calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                      INT bBuoyant) override;
    // Movement sets by the weapon's readiness and stance.
    void AnimateCrouchRunning() override;
    void AnimateStandTurning() override;
    void AnimateWalking() override;
    void AnimateRunning() override;
    // A weapon in hand, not slung, alert below 4.
    UBOOL HasReadyWeapon();
    // Whether the controller aims while holding a hostage.
    UBOOL AimsWhileGrabbing();

    // No arm channels in a fire posture that owns them, without weapon
    // channels, running and shooting, or during its own animation.
    void PlayWeaponAnimation() override;
    // Poses by alert, stance and grip; reloads and shots by weapon kind.
    UBOOL GetReloadWeaponAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetFireWeaponAnimation(FSTWeaponAnim& Anim) override;
    UBOOL GetNormalWeaponAnimation(FSTWeaponAnim& Anim) override;
    // Falling, arrested, kneeling, crouched, ladder, the hold poses; else
    // only the idle variant is drawn (by alert).
    void PlayWaiting() override;

    virtual void PreNetReceive() {}
    virtual void PostNetReceive() {}
    virtual void PlayCrouchWaiting();
};

class AKvHostage : public AKvPawn
{
    DECLARE_ENGINE_CLASS(AKvHostage, AKvPawn, 0, KvEngine)
public:
    // 0 standing idle, 2 transitioned idle; the table index of the last
    // position animation.
    BYTE m_eIdleTransition;
    BYTE m_iPositionAnim;
    // The flags start a word of their own, as script lays them out.
    DWORD : 0;
    DWORD m_bHostageFlag0 : 1;
    DWORD m_bHostageFlag1 : 1;
    DWORD m_bType3SpecialAnim : 1;
    DWORD : 1;
    DWORD m_bHostageFlag4 : 1;
    DWORD m_bHostageFlag5 : 1;
    DWORD : 1;
    DWORD m_bHostageFlag7 : 1;
    DWORD m_bHostageFlag8 : 1;
    DWORD : 3;
    DWORD m_bHostageFlag12 : 1;
    DWORD m_bHostageFlag13 : 1;
    DWORD : 18;
    // The manager holding the animation table (referenced, not owned).
    AKvHostageMgr* m_pHostageMgr;
    AKvHostageAI* m_pHostageAI;
    APawn* m_pEscort;
    // Run animations forward, left, back, right; walk ones forward, back,
    // left, right; turn ones left, right.
    FName m_aRunAnims[4];
    FName m_aWalkAnims[4];
    FName m_aTurnAnims[2];

    // The idles of the manager's table by the hostage's flags and stance;
    // none without a manager or during a special animation.
    void PlayWaiting() override;
    // Plays entry Index of the manager's table: a special one-shot on
    // channel 1 or a looped idle on channel 0 (and, on a networked
    // authority, tells the clients).
    void SetAnimInfo(INT Index);

    // Movement sets from the hostage's own animation names.
    void AnimateCrouchWalking() override;
    void AnimateStandTurning() override;
    void AnimateWalking() override;
    void AnimateRunning() override;

    AKvHostage()
        : m_aRunAnims{FName(E_NoInit), FName(E_NoInit), FName(E_NoInit), FName(E_NoInit)},
          m_aWalkAnims{FName(E_NoInit), FName(E_NoInit), FName(E_NoInit), FName(E_NoInit)},
          m_aTurnAnims{FName(E_NoInit), FName(E_NoInit)}
    {
    }
    ~AKvHostage() override { ConditionalDestroy(); }

    // A free, living, friendly hostage that allows it can be taken along
    // (or, with m_bHostageFlag7, acted on as a pawn).
    void KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                     APlayerController* Asker) override;
    // A hostage without a mesh yet is set up (Spawned) first.
    void CheckForErrors() override;
    void PostBeginPlay() override;
    void Spawned() override {}
};
