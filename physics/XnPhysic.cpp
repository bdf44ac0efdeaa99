// The physics step: dispatch by mode for actors, movers and pawns, mode
// changes, base search, replayed steps and the physics natives; walking,
// the velocity update and stepping up; falling, landing, wall hits and the
// smooth move; whether a volume encompasses a point.
//
// Events raised inside a step may destroy the actor: every routine re-reads
// bDeleteMe after an event or a move and then stops touching the actor.

#include <cmath>

#include "engine/XnEngine.h"
#include "engine/KvTimers.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnModel.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "platform/FMemFileManagerPSX2.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The modes with a routine of their own in an actor's step.
constexpr DWORD ActorModeRoutines =
    (1u << PHYS_RootMotion) | (1u << PHYS_Trailer) | (1u << PHYS_Falling) | (1u << PHYS_Projectile);

// Trace flags of the base search and the floor probe.
constexpr DWORD BaseTraceFlags = 0xDF;
// The bits of BaseTraceFlags plus 0x800000. Keep the two in step, since SearchBase and the floor
// probe of physWalking both decide what the actor stands on.
constexpr DWORD FloorTraceFlags = 0x8000DF;

// A rotator counts as zero when the low 16 bits of each component are.
UBOOL IsZeroTurn(const FRotator& R)
{
    // OR merges the three components, so one mask tests them together. A rate of exactly 65536
    // reads as zero here, and the actor and mover steps then skip physicsRotation for it.
    return ((R.Pitch | R.Yaw | R.Roll) & 0xFFFF) == 0;
}

UBOOL IsNearlyZero(const FVector& V)
{
    return std::fabs(V.X) < 1e-5f && std::fabs(V.Y) < 1e-5f && std::fabs(V.Z) < 1e-5f;
}

// X and Y take the radius and Z the height, giving the box that the traces and FindSpot calls in
// this file sweep or fit.
FVector CollisionExtent(const AActor* Actor)
{
    return FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
}

void SendEvent(UObject* Receiver, const FName& Name, void* Parms = nullptr)
{
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), Parms);
}

// Serves the head of the PostTouch queue: "PostTouch" to it, then the next
// in the queue moves up.
void DeliverPostTouch(AActor* Actor)
{
    // One entry is served per step. With A queueing B and B queueing C, this step serves B and
    // leaves A pointing at C; C waits for the next step.
    if (!Actor->PendingTouch)
        return;
    static const FName PostTouch("PostTouch");
    struct
    {
        AActor* Other;
    } Parms{Actor};
    SendEvent(Actor->PendingTouch, PostTouch, &Parms);
    // PendingTouch is read again because the PostTouch event runs script that may have changed or
    // emptied the queue.
    if (AActor* Head = Actor->PendingTouch)
    {
        Actor->PendingTouch = Head->PendingTouch;
        Head->PendingTouch = nullptr;
    }
}

// The downward base search of setPhysics and FindBase.
void SearchBase(AActor* Actor)
{
    if (!Actor->XLevel)
        return;
    FCheckResult Hit(1.0f);
    // The end point comes before the start point in this call. The sweep reaches 8 units down, so
    // a floor further below gives no base.
    Actor->XLevel->SingleLineCheck(Hit, Actor, Actor->Location + FVector(0, 0, -8.0f), Actor->Location,
                                   BaseTraceFlags, CollisionExtent(Actor));
    // SetBase is called only on a change, so finding the current base again has no side effects.
    if (Hit.Actor != Actor->Base)
        Actor->SetBase(Hit.Actor, Hit.Normal, 1);
}

USkeletalMeshInstance* SkeletalInstance(AActor* Actor)
{
    if (!Actor->Mesh || !Actor->Mesh->IsA(USkeletalMesh::StaticClass()))
        return nullptr;
    return Cast<USkeletalMeshInstance>(Actor->Mesh->MeshGetInstance(Actor));
}

// The walls a slide meets after the first: a corner turns the move along
// the crease (against DesiredDir reversed), a second wall slides it on (a
// slide against DesiredDir stops it).
FVector TwoWallAdjust(FVector Delta, const FVector& DesiredDir, const FCheckResult& Hit, const FVector& OldHitNormal)
{
    const FVector HitNormal = Hit.Normal;
    // A dot product of zero or less means the walls stand at a right angle or closer, an inner
    // corner. Above zero they face roughly the same way and the second is treated like a single
    // wall.
    if ((OldHitNormal | HitNormal) <= 0.0f)
    {
        // The cross product of the normals runs along the crease. For upright walls facing +X and
        // +Y it is vertical, so a purely horizontal Delta projects to zero and the actor stops in
        // the corner.
        const FVector Dir = (HitNormal ^ OldHitNormal).SafeNormal();
        Delta = Dir * ((Delta | Dir) * (1.0f - Hit.Time));
        if ((Delta | DesiredDir) < 0.0f)
            Delta = -Delta;
    }
    else
    {
        // Removes the part of the move that goes into the wall and keeps the untravelled share.
        // Delta (10,0,0) against normal (-0.6,0.8,0) becomes (6.4,4.8,0), and with Hit.Time 0.5
        // that leaves (3.2,2.4,0).
        Delta = (Delta - HitNormal * (Delta | HitNormal)) * (1.0f - Hit.Time);
        if ((Delta | DesiredDir) <= 0.0f)
            Delta = FVector(0, 0, 0);
    }
    return Delta;
}

// Flattens Hit.Normal in place to a horizontal unit vector.
FVector FlattenNormal(FCheckResult& Hit)
{
    // Callers rely on the change to Hit itself as well as on the return value: a slide computed
    // from the flat normal stays horizontal, so walking into a leaning wall gives no lift.
    Hit.Normal.Z = 0.0f;
    Hit.Normal = Hit.Normal.SafeNormal();
    return Hit.Normal;
}
} // namespace

/*-----------------------------------------------------------------------------
	Dispatch.
-----------------------------------------------------------------------------*/

namespace
{
// An actor's step past the idle test: its mode's routine, its turn and the
// touch it waits for. Kept out of line so the idle test needs no frame.
[[gnu::noinline]] void StepActiveActor(AActor* Actor, DWORD Mode, FLOAT DeltaSeconds)
{
    // A mode without a routine falls through to the turn and the touch, since an actor may be here
    // only for its RotationRate or its PendingTouch.
    switch (Mode)
    {
    case PHYS_RootMotion: Actor->physRootMotion(DeltaSeconds); break;
    case PHYS_Trailer: Actor->physTrailer(DeltaSeconds); break;
    case PHYS_Falling: Actor->physFalling(DeltaSeconds, 0); break;
    case PHYS_Projectile: Actor->physProjectile(DeltaSeconds, 0); break;
    default: break;
    }
    if (Actor->bDeleteMe)
        return;
    if (!IsZeroTurn(Actor->RotationRate))
        Actor->physicsRotation(DeltaSeconds);
    if (!Actor->bDeleteMe)
        DeliverPostTouch(Actor);
}
} // namespace

void AActor::performPhysics(FLOAT DeltaSeconds)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_ActorPhysics]);
    // Most actors have no mode routine, no turn and nothing waiting: their
    // step ends after these three reads (three cache lines of the record).
    const DWORD Mode = Physics;
    // The Mode < 32 test must come first, because shifting a 32-bit value by 32 or more is
    // undefined. Modes left out of the mask, such as PHYS_Walking, do not move a plain actor.
    const UBOOL bMoves = Mode < 32 && ((1u << Mode) & ActorModeRoutines);
    if (bMoves || !IsZeroTurn(RotationRate) || PendingTouch)
        StepActiveActor(this, Mode, DeltaSeconds);
}

// Inside the brush placed at the volume: its point check hits.
UBOOL AVolume::Encompasses(FVector Point)
{
    if (!Brush)
        return 0;
    FCheckResult Hit(1.0f);
    // PointCheck answers 0 for a hit, hence the comparison with 0. The zero extent tests the bare
    // point rather than a box around it.
    return Brush->PointCheck(Hit, this, Point, FVector(0, 0, 0), 0) == 0;
}

void AMover::performPhysics(FLOAT DeltaSeconds)
{
    FKvTimerScope Timer(stKvProfStats[KVPROF_MoverPhysics]);
    switch (Physics)
    {
    case PHYS_Trailer: physTrailer(DeltaSeconds); break;
    case PHYS_MovingBrush: physMovingBrush(DeltaSeconds); break;
    case PHYS_Falling: physFalling(DeltaSeconds, 0); break;
    case PHYS_Projectile: physProjectile(DeltaSeconds, 0); break;
    default: break;
    }
    if (bDeleteMe)
        return;
    // While bInterpolating is set, the turn by RotationRate is held back; the move of the current
    // mode has already run in the switch above.
    if (!IsZeroTurn(RotationRate) && !bInterpolating)
        physicsRotation(DeltaSeconds);
    if (!bDeleteMe)
        DeliverPostTouch(this);
}

void APawn::performPhysics(FLOAT DeltaSeconds)
{
    // Zone 0 stands for being outside the world. A player's pawn skips its whole step there, while
    // other pawns get the event again on each step that still finds them outside.
    if (bCollideWorld && Region.ZoneNumber == 0 && !bIgnoreOutOfWorld)
    {
        if (Controller && Controller->bIsPlayer)
            return;
        static const FName FellOutOfWorld("FellOutOfWorld");
        SendEvent(this, FellOutOfWorld);
        return;
    }
    FKvTimerScope Timer(stKvProfStats[KVPROF_PawnPhysics]);
    // Kept before the step because the mode routines overwrite Velocity, and the turn further down
    // needs the value from before the move.
    const FVector OldVelocity = Velocity;

    if (Physics == PHYS_Walking)
    {
        if (bWantsToCrouch && !bIsCrouched)
            Crouch(0);
        else if (bWantsToCrouch && bIsCrouched && bTryToUncrouch)
        {
            // Runs out the crouch that processHitWall started with UncrouchTime 0.5. At 30 steps a
            // second it lasts about 15 steps; then bWantsToCrouch drops and the check after the
            // move stands the pawn up in the same step.
            UncrouchTime -= DeltaSeconds;
            if (UncrouchTime <= 0.0f)
            {
                bWantsToCrouch = 0;
                bTryToUncrouch = 0;
            }
        }
    }
    else if (bIsCrouched)
        UnCrouch(0);
    if (bDeleteMe)
        return;

    // Iterations starts at 0 for each step. A landing passes its count on through processLanded,
    // so a fall resumed within the step shares the limit of FallSubSteps.
    startNewPhysics(DeltaSeconds, 0);
    if (bDeleteMe)
        return;
    bSimulateGravity = Physics == PHYS_Falling || Physics == PHYS_Walking;

    // Checked a second time because the move may have left walking mode, or the timer above may
    // just have withdrawn the wish to crouch.
    if (bIsCrouched && (Physics != PHYS_Walking || !bWantsToCrouch))
    {
        UnCrouch(0);
        if (bDeleteMe)
            return;
    }

    if (Controller)
    {
        Controller->MoveTimer -= DeltaSeconds;
        if (Physics != PHYS_None && Physics != 11 && Physics != 12 &&
            (Rotation != DesiredRotation || RotationRate.Roll > 0 || IsHumanControlled()))
            physicsRotation(DeltaSeconds, OldVelocity);
        if (bDeleteMe)
            return;
    }
    LastAcceleration = Acceleration;
    // A running average that gives the newest step a fifth of the weight: an average of 0.030
    // followed by a step of 0.050 becomes 0.034.
    AvgPhysicsTime = 0.8f * AvgPhysicsTime + 0.2f * DeltaSeconds;
    DeliverPostTouch(this);
}

void APawn::startNewPhysics(FLOAT DeltaTime, INT Iterations)
{
    // Drops slivers of time, including the zero that some landings pass as their remainder. It
    // also keeps DeltaTime away from zero for the routines below, where physWalking and the
    // falling code divide by it.
    if (DeltaTime < 0.0003f)
        return;
    switch (Physics)
    {
    case PHYS_RootMotion: physRootMotion(DeltaTime); break;
    case PHYS_Ladder: physLadder(DeltaTime, Iterations); break;
    case PHYS_Flying: physFlying(DeltaTime, Iterations); break;
    case PHYS_Falling: physFalling(DeltaTime, Iterations); break;
    case PHYS_Walking:
        if (!Controller || Controller->RemoteRole != ROLE_AutonomousProxy)
            physWalking(DeltaTime, Iterations);
        break;
    default: break;
    }
}

/*-----------------------------------------------------------------------------
	Mode changes and the base.
-----------------------------------------------------------------------------*/

void AActor::setPhysics(BYTE NewPhysics, AActor* NewFloor, FVector NewFloorV)
{
    // Asking for the current mode does nothing at all, so a NewFloor passed along with it is
    // ignored. Mode 12 can be left only for PHYS_None.
    if (Physics == NewPhysics || (Physics == 12 && NewPhysics != PHYS_None))
        return;
    if (Physics == PHYS_RootMotion)
        if (USkeletalMeshInstance* Instance = SkeletalInstance(this))
        {
            Instance->LockRootMotion(0, 1);
            if (GetPlayerPawn() && XLevel)
            {
                // FindSpot takes the wanted place in Spot and writes the fitting one back. The
                // player's pawn is moved there before the new mode takes over, because root motion
                // may have left it where its cylinder does not fit.
                FVector Spot = Location;
                if (XLevel->FindSpot(CollisionExtent(this), Spot, 0, this))
                    XLevel->FarMoveActor(this, Spot, 0, 0, 0, 0);
                if (bDeleteMe)
                    return;
            }
        }
    // Set before the base changes, so that script run by SetBase or by the volume's event already
    // sees the new mode.
    Physics = NewPhysics;
    if (NewPhysics == PHYS_Walking || NewPhysics == PHYS_None || NewPhysics == PHYS_RootMotion ||
        NewPhysics == PHYS_Rotating)
    {
        // These modes rest on something. Without a floor from the caller the base is searched for
        // just below; a floor that already is the base needs no call.
        if (!NewFloor)
            SearchBase(this);
        else if (NewFloor != Base)
            SetBase(NewFloor, NewFloorV, 1);
        if (bDeleteMe)
            return;
        // Locked only after the base is settled and bDeleteMe read, since SetBase may have ended
        // the actor.
        if (NewPhysics == PHYS_RootMotion)
            if (USkeletalMeshInstance* Instance = SkeletalInstance(this))
                Instance->LockRootMotion(1, 1);
    }
    else if (Base)
    {
        SetBase(nullptr, FVector(0, 0, 1), 1);
        if (bDeleteMe)
            return;
    }
    if (NewPhysics == PHYS_None || NewPhysics == PHYS_Rotating)
    {
        Velocity = FVector(0, 0, 0);
        Acceleration = FVector(0, 0, 0);
    }
    // The volume hears of the change last, when mode, base and velocity are settled. Its script
    // may change them again or destroy the actor, so callers must read bDeleteMe and Physics anew
    // afterwards.
    if (PhysicsVolume)
    {
        static const FName PhysicsChangedFor("PhysicsChangedFor");
        struct
        {
            AActor* Other;
        } Parms{this};
        SendEvent(PhysicsVolume, PhysicsChangedFor, &Parms);
    }
}

void AActor::FindBase()
{
    SearchBase(this);
}

void AActor::AutonomousPhysics(FLOAT DeltaSeconds)
{
    // Cuts each component to tenths, toward zero: 3.47 becomes 3.4 and -3.47 becomes -3.4.
    // Anything under 0.1 becomes exactly zero, which calcVelocity takes as the sign to brake.
    Acceleration = FVector(0.1f * truncf(10.0f * Acceleration.X), 0.1f * truncf(10.0f * Acceleration.Y),
                           0.1f * truncf(10.0f * Acceleration.Z));
    if (Physics != PHYS_None)
        performPhysics(DeltaSeconds);
    if (bDeleteMe || !GetPlayerPawn())
        return;
    static const FLOAT SmoothingRate = 8.0f;
    // Frames since the last draw; the counter wraps in 32 bits.
    const INT SinceDrawn = (INT)((DWORD)GTicks - (DWORD)LastRenderTick);
    // The unsigned difference survives the wrap: a counter of 5 against a last draw at 0xFFFFFFFE
    // gives 7. From 61 on, the smoothed place jumps straight to the real one.
    if (SinceDrawn < 61)
    {
        const FLOAT EngineDelta = g_pEngine ? g_pEngine->LastDeltaSeconds : 0.0f;
        // At a step of 1/60 s, Alpha is about 0.13 and closes that share of the gap. From 0.125 s
        // upwards it is held at 1, since a larger value would overshoot Location.
        const FLOAT Alpha = EngineDelta * SmoothingRate < 1.0f ? EngineDelta * SmoothingRate : 1.0f;
        SmoothedLocation.X += (Location.X - SmoothedLocation.X) * Alpha;
        SmoothedLocation.Y += (Location.Y - SmoothedLocation.Y) * Alpha;
        // Height is copied without smoothing, so only X and Y trail behind.
        SmoothedLocation.Z = Location.Z;
    }
    else
        SmoothedLocation = Location;
}

/*-----------------------------------------------------------------------------
	Walking.
-----------------------------------------------------------------------------*/

void APawn::calcVelocity(FVector AccelDir, FLOAT DeltaTime, FLOAT MaxSpeed, FLOAT Friction, INT bFluid, INT bBrake,
                         INT)
{
    const UBOOL bSlow = bIsWalking || bIsCrouched;
    if (bBrake && Acceleration.X == 0.0f && Acceleration.Y == 0.0f && Acceleration.Z == 0.0f)
    {
        // Braking runs in slices of 0.03 s so that the result depends less on the frame rate, and
        // Velocity ends as the mean over the step. With speed 400, friction 8 and 0.05 s, the
        // slices reach 208 and 141.4, weighted 0.6 and 0.4, which gives about 181.
        const FVector OldVel = Velocity;
        FVector Sum(0, 0, 0);
        FLOAT Left = DeltaTime;
        const FLOAT Slice = 0.03f;
        while (Left > Slice)
        {
            Velocity = Velocity - Velocity * (2.0f * Slice * Friction);
            // A slice that has turned the velocity round adds nothing to the mean. High friction
            // causes that: above about 16.7 the factor of a full slice goes negative.
            if ((Velocity | OldVel) > 0.0f)
                Sum = Sum + Velocity * (Slice / DeltaTime);
            Left -= Slice;
        }
        Velocity = Velocity - Velocity * (2.0f * Left * Friction);
        if ((Velocity | OldVel) > 0.0f)
            Sum = Sum + Velocity * (Left / DeltaTime);
        Velocity = Sum;
        // Below a speed of 10 (100 squared) the pawn stops outright instead of creeping toward
        // zero.
        if ((OldVel | Velocity) < 0.0f || Velocity.SizeSquared() < 100.0f)
            Velocity = FVector(0, 0, 0);
    }
    else
    {
        const FLOAT Speed = Velocity.Size();
        const FLOAT AccelLimit = bSlow ? AccelRate * WalkSpeedFactor : AccelRate;
        // The cap is written to Acceleration itself, so it lasts beyond this call; walking slowly
        // or crouching lowers it by WalkSpeedFactor.
        if (Acceleration.Size() > AccelLimit)
            Acceleration = AccelDir * AccelLimit;
        // Turns the velocity toward AccelDir without costing speed to a pawn that already heads
        // that way. With DeltaTime * Friction at 0.1, a velocity of (300,0) steered toward +Y
        // becomes (270,30).
        Velocity = Velocity - (Velocity - AccelDir * Speed) * (DeltaTime * Friction);
    }
    // bFluid is 0 or 1 and switches on a second drag, which physFlying uses and physWalking does
    // not. After braking the acceleration is zero, so only a steered pawn gains speed here.
    Velocity = Velocity * (1.0f - DeltaTime * Friction * (FLOAT)bFluid) + Acceleration * DeltaTime;
    // DesiredSpeed scales the limit only for pawns no human controls. It applies before
    // WalkSpeedFactor, so the two multiply.
    if (!IsHumanControlled())
        MaxSpeed *= DesiredSpeed;
    const FLOAT SpeedLimit = bSlow ? MaxSpeed * WalkSpeedFactor : MaxSpeed;
    if (Velocity.Size() > SpeedLimit)
        Velocity = Velocity.SafeNormal() * SpeedLimit;
}

// One walking step: velocity, ledge check, horizontal move with step-up and wall slides, then a
// probe that settles the pawn on the floor or starts a fall. Velocity is finally measured from the
// distance really covered. A pawn without a controller does not walk.
void APawn::physWalking(FLOAT DeltaTime, INT)
{
    if (!Controller || !XLevel)
        return;
    ULevel* const Level = XLevel;
    Velocity.Z = 0.0f;
    Acceleration.Z = 0.0f;
    const FVector AccelDir = Acceleration.SafeNormal();
    APhysicsVolume* const Volume = PhysicsVolume;
    const FLOAT GroundFriction = Volume ? Volume->GroundFriction : 0.0f;
    calcVelocity(AccelDir, DeltaTime, GroundSpeed, GroundFriction, 0, 1, 0);
    if (bDeleteMe)
        return;

    // A copy, so that the zone's push moves the pawn without entering Velocity before the
    // measurement at the end.
    FVector MoveVelocity(Velocity.X, Velocity.Y, 0);
    if (Volume)
    {
        const FVector& Zone = Volume->ZoneVelocity;
        // A human's pawn is pushed by a zone of any speed, others only above 300 units a second
        // (90000 squared). The push is 25 * DeltaTime of the zone's speed: zone 100 at 0.02 s adds
        // 50. Its vertical part is ignored.
        if (!(Zone.X == 0.0f && Zone.Y == 0.0f && Zone.Z == 0.0f) &&
            (IsHumanControlled() || Zone.SizeSquared() > 90000.0f))
        {
            MoveVelocity.X += 25.0f * DeltaTime * Zone.X;
            MoveVelocity.Y += 25.0f * DeltaTime * Zone.Y;
        }
    }
    const FVector GravDir(0, 0, Volume && Volume->Gravity.Z > 0.0f ? 1.0f : -1.0f);
    // 35 when gravity points down and -35 when it points up, so adding it to Z moves against
    // gravity and subtracting it probes along gravity.
    FLOAT StepHeight = (FLOAT)(INT)(-(GravDir.Z * 35.0f));

    bJustTeleported = 0;
    FCheckResult Hit(1.0f);
    // The reference for the measured velocity, and the place a pawn that may not leave a ledge is
    // put back to.
    const FVector OldLocation = Location;
    FVector Delta(MoveVelocity.X * DeltaTime, MoveVelocity.Y * DeltaTime, 0);
    INT bCheckedFall = 0, bMustJump = 0;

    // A standing pawn with a base has nothing to do. Without a base it goes on to the floor probe,
    // which finds one or starts the fall.
    if (IsNearlyZero(Delta))
    {
        if (Base)
            return;
        Level->MoveActorStart(this);
    }
    else
    {
        Level->MoveActorStart(this);
        const FVector D1 = CheckForLedges(this, AccelDir, Delta, GravDir, bCheckedFall, bMustJump, DeltaTime);
        AKvColBox* Box = Cast<AKvColBox>(ColBox);
        if (Box && Box->m_bCheckLedges && Box->m_bColBoxEnabled)
        {
            const FVector D2 = CheckForLedges(Box, AccelDir, Delta, GravDir, bCheckedFall, bMustJump, DeltaTime);
            if (D2.Size() > 10.0f && Controller)
                Controller->MoveTimer = -1.0f;
            const UBOOL bZero1 = D1.X == 0.0f && D1.Y == 0.0f && D1.Z == 0.0f;
            const UBOOL bZero2 = D2.X == 0.0f && D2.Y == 0.0f && D2.Z == 0.0f;
            // The pawn and its box must both allow the move: a zero answer from either stops it,
            // otherwise the longer of the two is taken.
            Delta = bZero1 || bZero2 ? FVector(0, 0, 0) : D1.Size() > D2.Size() ? D1 : D2;
        }
        else
            Delta = D1;
        if (bDeleteMe)
            return;

        Level->MoveActorPS2(this, Delta, Hit, 0, 0, 0);
        if (bDeleteMe)
            return;
        if (Hit.Time < 1.0f)
        {
            const FVector DesiredDir = Delta.SafeNormal();
            UBOOL bEnd = 0;
            // A normal this flat means a wall within about 5 degrees of upright. Below 0.7 a
            // walking pawn meets a ramp too steep to climb and keeps the first hit; from 0.7 up
            // the move is repeated with a rise, 8 units for a Delta of 10 and a normal Z of 0.8.
            if (std::fabs(Hit.Normal.Z) < 0.08f)
            {
                // A wall: climb it. The raise is a checked move, so a low
                // ceiling stops it rather than putting the pawn in solid.
                Level->MoveActorPS2(this, FVector(0, 0, StepHeight), Hit, 0, 0, 0);
                // The pawn may now stand 35 higher, so the floor probe below has to cover that
                // raise as well as a step down of the usual height.
                StepHeight *= 2.0f;
                if (!bDeleteMe)
                    Level->MoveActorPS2(this, Delta, Hit, 0, 0, 0);
            }
            else if (Hit.Normal.Z < 0.7f && Physics == PHYS_Walking)
            {
            }
            else
                Level->MoveActorPS2(this, Delta + FVector(0, 0, Delta.Size() * Hit.Normal.Z), Hit, 0, 0, 0);
            if (bDeleteMe)
                return;
            // Script run by the moves may have started a fall; the slides along the wall are for
            // walking only.
            if (Physics == PHYS_Falling)
                bEnd = 1;
            if (!bEnd && Hit.Time < 1.0f)
            {
                const FVector OldHitNormal = FlattenNormal(Hit);
                const FVector OldDelta = Delta;
                Delta = (Delta - OldHitNormal * (Delta | OldHitNormal)) * (1.0f - Hit.Time);
                if ((Delta | OldDelta) >= 0.0f)
                {
                    Level->MoveActorPS2(this, Delta, Hit, 0, 0, 0);
                    if (bDeleteMe)
                        return;
                    if (Hit.Time < 1.0f)
                    {
                        // Reported before the next adjustment, so the controller can react to the
                        // wall. The handler may destroy the pawn, hence the test that follows.
                        processHitWall(Hit.Normal, Hit.Actor);
                        if (bDeleteMe)
                            return;
                        Delta = TwoWallAdjust(Delta, DesiredDir, Hit, OldHitNormal);
                        Level->MoveActorPS2(this, Delta, Hit, 0, 0, 0);
                        if (bDeleteMe)
                            return;
                    }
                }
            }
        }
        // The end of the wall handling.
        processHitWall(Hit.Normal, Hit.Actor);
        if (bDeleteMe)
            return;
        // The wall handling put the pawn into a fall, so no floor is probed. If the Falling event
        // answers by switching to flying, the pawn starts straight up at AirSpeed.
        if (Physics == PHYS_Falling)
        {
            static const FName Falling("Falling");
            SendEvent(this, Falling);
            if (bDeleteMe)
                return;
            if (Physics == PHYS_Flying)
            {
                Velocity = FVector(0, 0, AirSpeed);
                Acceleration = FVector(0, 0, AccelRate);
            }
            Level->MoveAttachedEnd(this);
            return;
        }
    }

    // The floor probe.
    const FVector Extent = CollisionExtent(this);
    FLOAT ProbeHeight = StepHeight;
    FCheckResult Probe(1.0f);
    Level->SingleLineCheck(Probe, this, Location - FVector(0, 0, ProbeHeight), Location, FloorTraceFlags, Extent);
    // Hit carries the probe's answer on, so the tests below read one variable whether or not a
    // settling move replaces it.
    Hit = Probe;
    Floor = Hit.Normal;
    // Measured along gravity, so it is never negative when gravity is up.
    const FLOAT FloorDist = Hit.Time * std::fabs(ProbeHeight);

    // Moving into a slope too steep to stand on pushes the pawn back down along its surface. For
    // normal (0.8,0,0.6) the push is (15.84,0,-21.12): downhill, with no part into the slope.
    if (Hit.Normal.Z < 0.7f && !IsNearlyZero(Delta) && (Delta | Hit.Normal) < 0.0f)
    {
        const FVector Up(0, 0, 33.0f);
        const FVector Normal = Hit.Normal;
        Level->MoveActorPS2(this, -(Up - Normal * (Up | Normal)), Hit, 0, 0, 0);
        if (bDeleteMe)
            return;
        // The move may have changed the mode; a pawn that no longer walks must not take a new base
        // here.
        if (Hit.Actor != Base && Physics == PHYS_Walking)
        {
            SetBase(Hit.Actor, Hit.Normal, 1);
            if (bDeleteMe)
                return;
        }
    }
    else if (Hit.Time < 1.0f && (Hit.Actor != Base || FloorDist > 2.4f))
    {
        // Lowers the pawn onto a new base, or onto the old one when the gap exceeds 2.4. Between
        // 1.9 and 2.4 above its own base it is left alone, which avoids small corrections on every
        // step.
        Level->MoveActorPS2(this, GravDir * FloorDist, Hit, 1, 0, 0);
        if (bDeleteMe)
            return;
        if (Hit.Actor != Base && Physics == PHYS_Walking)
        {
            SetBase(Hit.Actor, Hit.Normal, 1);
            if (bDeleteMe)
                return;
        }
    }
    else if (Hit.Time < 1.0f && FloorDist < 1.9f)
    {
        // Kept a little above the floor, away from it along gravity.
        Level->MoveActorPS2(this, GravDir * -(2.15f - FloorDist), Hit, 1, 0, 0);
        if (bDeleteMe)
            return;
        // The lift moves away from the floor and may meet nothing, which would read as no floor in
        // the test below. A gap of 1.0 was raised by 1.15 to 2.15, the middle of the band that
        // needs no correction.
        Hit.Time = 0.0f;
    }

    if (!bMustJump && Hit.Time < 1.0f && Hit.Normal.Z >= 0.7f)
    {
        const FLOAT Friction = Volume ? Volume->GroundFriction : 0.0f;
        // Only a sloping floor with little grip makes the pawn slide: normal Z 0.9 with friction 4
        // gives 3.6 and holds, with friction 3 it gives 2.7 and slides.
        if (Hit.Normal.Z < 1.0f && Hit.Normal.Z * Friction < 3.3f && Volume)
        {
            // The lower limit keeps the division below away from zero: friction 0 counts as 0.5,
            // and the divisor is then 1.
            const FLOAT F = Friction > 0.5f ? Friction : 0.5f;
            const FVector S = Volume->Gravity * DeltaTime * (1.0f / (2.0f * F)) * DeltaTime;
            const FVector Slide = S - Hit.Normal * (S | Hit.Normal);
            if ((Slide | S) >= 0.0f)
            {
                Level->MoveActorPS2(this, Slide, Hit, 0, 0, 0);
                if (bDeleteMe)
                    return;
            }
        }
    }
    else
    {
        // A pawn walking slowly or crouched that may not leave ledges is put back where the step
        // began, and its controller's MoveTimer is set to run out. A teleport or bMustJump
        // overrides this and lets it fall.
        if (!bJustTeleported && !bMustJump && !bCanWalkOffLedges && (bIsWalking || bIsCrouched))
        {
            Velocity = FVector(0, 0, 0);
            Acceleration = FVector(0, 0, 0);
            Level->FarMoveActor(this, OldLocation, 0, 0, 0, 0);
            if (!bDeleteMe && Controller)
                Controller->MoveTimer = -1.0f;
            return;
        }
        Velocity.Z = 0.0f;
        static const FName Falling("Falling");
        SendEvent(this, Falling);
        if (bDeleteMe)
            return;
        // The event comes first, so script can choose another mode. Only a pawn still walking is
        // sent into the fall.
        if (Physics == PHYS_Walking)
        {
            setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
            if (bDeleteMe)
                return;
        }
        Level->MoveAttachedEnd(this);
        return;
    }

    Level->MoveAttachedEnd(this);
    if (bDeleteMe)
        return;
    // Measuring the real distance makes a blocked pawn lose its speed. A teleport would give a
    // huge value, and bKeepVelocity protects a velocity set on purpose for this one step.
    if (!bJustTeleported && !bKeepVelocity)
        Velocity = (Location - OldLocation) / DeltaTime;
    bKeepVelocity = 0;
    Velocity.Z = 0.0f;
}

/*-----------------------------------------------------------------------------
	Stepping up.
-----------------------------------------------------------------------------*/

namespace
{
// The step-up shared by actors and pawns; bPawnRamp: a pawn that is walking
// makes no move along a steep ramp and goes on with the caller's hit.
void StepUpActor(AActor* Actor, FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit,
                 UBOOL bPawnWalking)
{
    ULevel* const Level = Actor->XLevel;
    if (!Level)
        return;
    // The final downward move undoes the raise made at a wall and sets the actor on whatever it
    // climbed.
    const FVector Down = GravDir * 33.0f;
    // All moves share the caller's Hit, so each one overwrites the last result. The answer is
    // false once a move has ended the actor.
    auto Move = [&](const FVector& D) {
        Level->MoveActor(Actor, D, Actor->Rotation, Hit, 0, 0, 0, 0, 0);
        return !Actor->bDeleteMe;
    };
    const FVector StartDelta = Delta;
    // The order matters: up by 33 first, then forward, so that a low step is passed over. With a
    // ramp the rise is part of the move itself.
    if (std::fabs(Hit.Normal.Z) < 0.08f)
    {
        if (!Move(-Down) || !Move(Delta))
            return;
    }
    else if (!(bPawnWalking && Hit.Normal.Z < 0.7f))
    {
        if (!Move(Delta + FVector(0, 0, Delta.Size() * Hit.Normal.Z)))
            return;
    }
    if (Hit.Time < 1.0f)
    {
        // A further wall after good progress is treated as the next stair: down, then another
        // stepUp. For a Delta of 20 this takes a Hit.Time above 0.36; with 12 units or less it
        // cannot happen. Calling stepUp on the actor lets a pawn's mode be read afresh.
        if (std::fabs(Hit.Normal.Z) < 0.08f && Hit.Time * Delta.SizeSquared() > 144.0f)
        {
            if (!Move(Down))
                return;
            Actor->stepUp(GravDir, DesiredDir, Delta * (1.0f - Hit.Time), Hit);
            return;
        }
        Actor->processHitWall(Hit.Normal, Hit.Actor);
        // A fall started by the wall handler takes over from here, so the closing downward move is
        // skipped too.
        if (Actor->bDeleteMe || Actor->Physics == PHYS_Falling)
            return;
        const FVector OldHitNormal = FlattenNormal(Hit);
        Delta = (Delta - OldHitNormal * (Delta | OldHitNormal)) * (1.0f - Hit.Time);
        if ((Delta | StartDelta) >= 0.0f)
        {
            if (!Move(Delta))
                return;
            if (Hit.Time < 1.0f)
            {
                Actor->processHitWall(Hit.Normal, Hit.Actor);
                if (Actor->bDeleteMe || Actor->Physics == PHYS_Falling)
                    return;
                if (!Move(TwoWallAdjust(Delta, DesiredDir, Hit, OldHitNormal)))
                    return;
            }
        }
    }
    Move(Down);
}
} // namespace

void AActor::stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit)
{
    StepUpActor(this, GravDir, DesiredDir, Delta, Hit, 0);
}

void APawn::stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit)
{
    StepUpActor(this, GravDir, DesiredDir, Delta, Hit, Physics == PHYS_Walking);
}

/*-----------------------------------------------------------------------------
	Falling, landing and wall hits.
-----------------------------------------------------------------------------*/

namespace
{
// The events' parameter blocks are laid out as script lays them out; a
// vector fills its 16-byte slot, as FVector does.
void SendHitWall(AActor* Actor, const FVector& HitNormal, AActor* Wall)
{
    static const FName HitWall("HitWall");
    struct
    {
        FVector HitNormal;
        AActor* Wall;
    } Parms{HitNormal, Wall};
    SendEvent(Actor, HitWall, &Parms);
}

void SendLanded(AActor* Actor, const FVector& HitNormal)
{
    static const FName Landed("Landed");
    struct
    {
        FVector HitNormal;
    } Parms{HitNormal};
    SendEvent(Actor, Landed, &Parms);
}

// The controller's answer: true when it handled the landing.
UBOOL SendNotifyLanded(AController* Controller, const FVector& HitNormal)
{
    static const FName NotifyLanded("NotifyLanded");
    struct
    {
        FVector HitNormal;
        // The answer sits after the parameters, where script writes it. It starts at 0, so an
        // event that sets nothing counts as not handled.
        UBOOL ReturnValue;
    } Parms{HitNormal, 0};
    SendEvent(Controller, NotifyLanded, &Parms);
    return Parms.ReturnValue;
}

UBOOL SendNotifyHitWall(AController* Controller, const FVector& HitNormal, AActor* Wall)
{
    static const FName NotifyHitWall("NotifyHitWall");
    struct
    {
        FVector HitNormal;
        AActor* Wall;
        UBOOL ReturnValue;
    } Parms{HitNormal, Wall, 0};
    SendEvent(Controller, NotifyHitWall, &Parms);
    return Parms.ReturnValue;
}

FVector Horizontal(const FVector& V)
{
    return FVector(V.X, V.Y, 0);
}

// The sub-steps of a fall, shared by actors and pawns (Pawn set: the pawn's
// rules). Answers 1 when the loop ran out, so the caller restores the
// acceleration; 0 after a landing, a teleport or a destruction.
UBOOL FallSubSteps(AActor* A, APawn* Pawn, FLOAT DeltaTime, INT Iterations, FVector& OldAcceleration,
                   FLOAT MaxSpeed2D)
{
    ULevel* const Level = A->XLevel;
    // Read once for the whole fall: a volume entered during the sub-steps has no effect on gravity
    // or zone velocity until the next step.
    APhysicsVolume* const Volume = A->PhysicsVolume;
    const FVector Gravity = Volume ? Volume->Gravity : FVector(0, 0, 0);
    const FVector ZoneVelocity = Volume ? Volume->ZoneVelocity : FVector(0, 0, 0);
    const FLOAT TerminalVelocity = Volume ? Volume->TerminalVelocity : 0.0f;
    FCheckResult Hit(1.0f);
    FLOAT RemainingTime = DeltaTime;
    INT Bounces = 0;
    // The limit of 8 includes the passes the caller already used. Time left over when it is
    // reached is dropped.
    while (RemainingTime > 0.0f && Iterations < 8)
    {
        Iterations++;
        // Splits the time so that no pass exceeds 0.05 s and no tiny remainder is left: 0.08 runs
        // as 0.04 twice, 0.12 as 0.05 and then 0.035 twice.
        const FLOAT TimeTick =
            RemainingTime <= 0.05f ? RemainingTime : (RemainingTime * 0.5f < 0.05f ? RemainingTime * 0.5f : 0.05f);
        RemainingTime -= TimeTick;
        const FVector OldLocation = A->Location;
        A->bJustTeleported = 0;
        FVector OldVelocity = A->Velocity;
        // Half the gain gives the mean velocity of the pass, which is what the distance needs; the
        // end of the loop makes up the other half. From rest at gravity -1000 over 0.05 s the mean
        // is -25, and the closing speed becomes 2 * -25 - 0 = -50.
        A->Velocity = A->Velocity + (A->Acceleration + Gravity) * 0.5f * TimeTick;
        // Zero means no limit, which is what plain actors pass. The cap scales X and Y alone, so
        // falling speed is untouched.
        if (MaxSpeed2D > 0.0f)
        {
            const FLOAT Speed2D = Horizontal(A->Velocity).Size();
            if (Speed2D > MaxSpeed2D)
            {
                const FVector Capped = Horizontal(A->Velocity) * (MaxSpeed2D / Speed2D);
                A->Velocity = FVector(Capped.X, Capped.Y, A->Velocity.Z);
            }
        }
        const FVector Adjusted = (A->Velocity + ZoneVelocity) * TimeTick;
        if (!Pawn && A->Region.ZoneNumber == 0)
        {
            Level->FarMoveActor(A, A->Location + Adjusted, 0, 1, 0, 0);
            return 0;
        }
        Level->MoveActor(A, Adjusted, A->Rotation, Hit, 0, 0, 0, 0, 0);
        if (A->bDeleteMe)
            return 0;
        if (Hit.Time < 1.0f)
        {
            if (!Pawn && A->bBounce)
            {
                SendHitWall(A, Hit.Normal, Hit.Actor);
                if (A->bDeleteMe || A->Physics == PHYS_None)
                    return 0;
                // Only the first two bounces give their unused time back, so an actor caught
                // between surfaces cannot keep extending the loop.
                if (Bounces++ < 2)
                    RemainingTime += TimeTick * (1.0f - Hit.Time);
            }
            else if (Hit.Normal.Z >= 0.7f)
            {
                RemainingTime += TimeTick * (1.0f - Hit.Time);
                // The speed at impact is measured only when enough was travelled; dividing by a
                // very short time would turn rounding errors into large speeds.
                if (!A->bJustTeleported && Hit.Time > 0.1f && Hit.Time * TimeTick > 0.003f)
                    A->Velocity = (A->Location - OldLocation) / (TimeTick * Hit.Time);
                // The time left after impact goes on to the landing, and a pawn spends it in its
                // new mode within the same step.
                A->processLanded(Hit.Normal, Hit.Actor, RemainingTime, Iterations);
                return 0;
            }
            else
            {
                if (Pawn && OldAcceleration.X == 0.0f && OldAcceleration.Y == 0.0f && OldAcceleration.Z == 0.0f &&
                    Cast<AAIController>(Pawn->Controller))
                {
                    // An AI pawn dropping past a wall steers along its fall.
                    A->Acceleration = Horizontal(A->Velocity).SafeNormal() * Pawn->AccelRate;
                    // The saved value is replaced as well, because the caller restores it after
                    // the loop and would otherwise undo the steering at once.
                    OldAcceleration = A->Acceleration;
                }
                else
                    A->processHitWall(Hit.Normal, Hit.Actor);
                if (A->bDeleteMe)
                    return 0;
                const FVector OldHitNormal = Hit.Normal;
                FVector Delta = (Adjusted - OldHitNormal * (Adjusted | OldHitNormal)) * (1.0f - Hit.Time);
                if ((Delta | Adjusted) >= 0.0f)
                {
                    // A plain actor keeps only half of a slide that leads upward along a wall.
                    if (!Pawn && Delta.Z > 0.0f)
                        Delta = Delta * 0.5f;
                    Level->MoveActor(A, Delta, A->Rotation, Hit, 0, 0, 0, 0, 0);
                    if (A->bDeleteMe)
                        return 0;
                    if (Hit.Time < 1.0f)
                    {
                        if (Hit.Normal.Z >= 0.7f)
                        {
                            A->processLanded(Hit.Normal, Hit.Actor, 0.0f, Iterations);
                            return 0;
                        }
                        A->processHitWall(Hit.Normal, Hit.Actor);
                        if (A->bDeleteMe)
                            return 0;
                        const FVector NewNormal = Hit.Normal;
                        Delta = TwoWallAdjust(Delta, Adjusted.SafeNormal(), Hit, OldHitNormal);
                        // Wedged between two facing walls, neither of them sloping upward, and
                        // with no vertical slide left, the actor counts as landed, or it would
                        // hang there falling forever. Worked out before the next move, which
                        // overwrites Hit.
                        const UBOOL bDitch = OldHitNormal.Z <= 0.0f && NewNormal.Z <= 0.0f && Delta.Z == 0.0f &&
                                             (NewNormal | OldHitNormal) < 0.0f;
                        Level->MoveActor(A, Delta, A->Rotation, Hit, 0, 0, 0, 0, 0);
                        if (A->bDeleteMe)
                            return 0;
                        if (bDitch || Hit.Normal.Z >= 0.7f)
                        {
                            A->processLanded(Hit.Normal, Hit.Actor, 0.0f, Iterations);
                            return 0;
                        }
                    }
                }
                // The horizontal speed really reached replaces the old one, so that doubling and
                // subtracting below does not give back the speed lost at the wall.
                OldVelocity.X = (A->Location.X - OldLocation.X) / TimeTick;
                OldVelocity.Y = (A->Location.Y - OldLocation.Y) / TimeTick;
            }
        }
        if (!A->bJustTeleported && (Pawn || !A->bBounce))
        {
            A->Velocity = (A->Location - OldLocation) / TimeTick - ZoneVelocity;
            // Turns the mean velocity into the final one. Skipped when a falling actor now drops
            // more slowly than before, since something held it up and the measured speed is the
            // better value.
            if (A->Velocity.Z < OldVelocity.Z || OldVelocity.Z >= 0.0f)
                A->Velocity = A->Velocity * 2.0f - OldVelocity;
            if (A->Velocity.SizeSquared() > TerminalVelocity * TerminalVelocity)
                A->Velocity = A->Velocity.SafeNormal() * TerminalVelocity;
        }
    }
    return 1;
}
} // namespace

void AActor::physFalling(FLOAT DeltaTime, INT Iterations)
{
    // Unlike a projectile, which is destroyed outside the world, a falling actor gets an event and
    // its script decides.
    if (Region.ZoneNumber == 0 && !bIgnoreOutOfWorld)
    {
        static const FName FellOutOfWorld("FellOutOfWorld");
        SendEvent(this, FellOutOfWorld);
        return;
    }
    FVector OldAcceleration = Acceleration;
    if (FallSubSteps(this, nullptr, DeltaTime, Iterations, OldAcceleration, 0.0f))
        Acceleration = OldAcceleration;
}

void APawn::physFalling(FLOAT DeltaTime, INT Iterations)
{
    FVector OldAcceleration = Acceleration;
    Acceleration.Z = 0.0f;
    FLOAT Control = AirControl;
    // Looks where steering would carry the pawn during this step. If something is in the way, air
    // control is dropped, so a pawn cannot push itself against a wall while it falls.
    if (Control > 0.05f && XLevel)
    {
        const FVector AccelDir = Acceleration.SafeNormal();
        const FVector Reach = Horizontal((Velocity + AccelDir * Control * AccelRate) * DeltaTime);
        FCheckResult Probe(1.0f);
        XLevel->SingleLineCheck(Probe, this, Location + Reach, Location, 0x286, CollisionExtent(this));
        if (Probe.Actor)
            Control = 0.0f;
    }
    FLOAT MaxAccel = AccelRate * Control;
    FLOAT MaxSpeed2D = 0.0f;
    const FLOAT Speed2D = Horizontal(Velocity).Size();
    // A pawn with hardly any horizontal speed gets enough extra to reach about 10 in this step:
    // speed 4 at 0.05 s adds 120.
    if (Speed2D < 10.0f && Control > 0.0f)
        MaxAccel += (10.0f - Speed2D) / DeltaTime;
    else if (Speed2D >= GroundSpeed)
    {
        // At or above GroundSpeed, steering may turn the pawn but not speed it up, so its present
        // speed becomes the cap. Without real control the acceleration shrinks to 1.
        if (Control <= 0.05f)
            MaxAccel = 1.0f;
        else
            MaxSpeed2D = Speed2D;
    }
    if (Acceleration.Size() > MaxAccel)
        Acceleration = Acceleration.SafeNormal() * MaxAccel;
    // The limits above are for this step only. The original acceleration returns if the pawn is
    // still falling; after a landing the value chosen there stays.
    if (FallSubSteps(this, this, DeltaTime, Iterations, OldAcceleration, MaxSpeed2D))
        Acceleration = OldAcceleration;
}

void AActor::processLanded(FVector HitNormal, AActor* HitActor, FLOAT, INT)
{
    // Such a volume throws the actor back with its zone velocity plus 80 upward. No event is sent,
    // and the actor goes on falling.
    if (PhysicsVolume && PhysicsVolume->bBounceVelocity && !IsNearlyZero(PhysicsVolume->ZoneVelocity))
    {
        Velocity = PhysicsVolume->ZoneVelocity + FVector(0, 0, 80);
        return;
    }
    SendLanded(this, HitNormal);
    // The Landed script may have picked another mode, which must not be overwritten with
    // PHYS_None.
    if (bDeleteMe || Physics != PHYS_Falling)
        return;
    setPhysics(PHYS_None, HitActor, HitNormal);
    if (!bDeleteMe)
        Velocity = FVector(0, 0, 0);
}

void APawn::processLanded(FVector HitNormal, AActor* HitActor, FLOAT RemainingTime, INT Iterations)
{
    if (!XLevel)
        return;
    FCheckResult Support(1.0f);
    XLevel->SingleLineCheck(Support, this, Location - FVector(0, 0, 8.0f + 0.2f * CollisionHeight), Location, 0x297,
                            CollisionExtent(this) * 0.9f);
    // The probe used 0.9 of the cylinder and went 8 plus a fifth of its height down, so touching
    // an edge with the rim does not count as ground.
    if (Support.Time == 1.0f)
    {
        // Hardly any ground under the cylinder: nudged aside, still falling.
        FVector Spot = Location;
        // Only a spot that differs from the present one counts; otherwise the landing goes on as
        // normal, since the pawn could not be freed. The larger extent leaves some room around it.
        if (XLevel->FindSpot(CollisionExtent(this) * 1.1f, Spot, 0, this) && Spot != Location)
        {
            XLevel->FarMoveActor(this, Spot, 0, 0, 0, 0);
            if (bDeleteMe)
                return;
            // A random push of up to 30 each way makes it unlikely that the pawn drops onto the
            // same edge again.
            Velocity.X += 60.0f * appFrand() - 30.0f;
            Velocity.Y += 60.0f * appFrand() - 30.0f;
            return;
        }
    }
    Floor = HitNormal;
    // The controller is asked first, and the pawn's own Landed event is sent only when there is no
    // controller or it did not handle the landing.
    if (!Controller || !SendNotifyLanded(Controller, HitNormal))
        SendLanded(this, HitNormal);
    if (bDeleteMe)
        return;
    if (Physics == PHYS_Falling)
    {
        setPhysics(PHYS_Walking, HitActor, HitNormal);
        if (bDeleteMe)
            return;
    }
    // Keeps the direction but cuts the length to 1, so the walk in the remaining time starts with
    // almost no push of its own.
    if (Physics == PHYS_Walking)
        Acceleration = Acceleration.SafeNormal();
    startNewPhysics(RemainingTime, Iterations);
    // A pawn without a controller that has come to rest is tilted to match the slope; the move of
    // zero length only turns it.
    if (bDeleteMe || Controller || Physics != PHYS_None)
        return;
    FCheckResult Turn(1.0f);
    XLevel->MoveActor(this, FVector(0, 0, 0), FindSlopeRotation(HitNormal, Rotation), Turn, 0, 0, 0, 0, 0);
}

void AActor::processHitWall(FVector HitNormal, AActor* HitActor)
{
    if (!HitActor || HitActor->GetPlayerPawn())
        return;
    SendHitWall(this, HitNormal, HitActor);
}

void APawn::processHitWall(FVector HitNormal, AActor* HitActor)
{
    if (!HitActor || HitActor->GetPlayerPawn())
        return;
    if (!Controller)
    {
        SendHitWall(this, HitNormal, HitActor);
        return;
    }
    // A controlled pawn that is not trying to move reports no walls, so being pushed against one
    // raises no event.
    if (Acceleration.X == 0.0f && Acceleration.Y == 0.0f && Acceleration.Z == 0.0f)
        return;
    FVector Dir = (Controller->Destination - Location).SafeNormal();
    if (Physics == PHYS_Walking)
    {
        Dir.Z = 0.0f;
        HitNormal.Z = 0.0f;
    }
    // The dot product is -1 for a head-on hit and nears 0 for a graze. With MinHitWall at -0.5, a
    // hit of -0.3 is ignored and one of -0.8 is reported.
    if (Controller->MinHitWall < (Dir | HitNormal))
        return;
    if (SendNotifyHitWall(Controller, HitNormal, HitActor) || bDeleteMe)
        return;
    // In the air, or against a moving brush, neither crouching nor a path around the wall is
    // tried; the event alone goes out.
    if (Physics == PHYS_Falling || HitActor->IsMovingBrush())
    {
        SendHitWall(this, HitNormal, HitActor);
        return;
    }
    if (Physics == PHYS_Walking && !IsHumanControlled() && bCanCrouch && !IsCrouched() && XLevel)
    {
        // Would the pawn pass crouched? First 33 up, then where it stands.
        const FVector CrouchExtent(CrouchRadius, CrouchRadius, CrouchHeight);
        for (const FLOAT Up : {33.0f, 0.0f})
        {
            // Shifts the centre so that the crouched cylinder has its feet where the standing one
            // has them: heights 80 and 40 put it 40 lower. The first try is 33 above that, the
            // height of a step.
            const FVector Start = Location + FVector(0, 0, Up + CrouchHeight - CollisionHeight);
            const FVector End = Start + Dir * CollisionRadius;
            FCheckResult Line(1.0f);
            // A thin line comes first and rules out a blocked way; only then is the crouched size
            // swept along the same path.
            XLevel->SingleLineCheck(Line, this, End, Start, 0x286, FVector(0, 0, 0));
            if (Line.Actor)
                continue;
            FCheckResult Sweep(1.0f);
            XLevel->SingleLineCheck(Sweep, this, End, Start, 0x86, CrouchExtent);
            if (!Sweep.Actor)
            {
                // The crouch itself happens at the start of the next walking step in
                // performPhysics. bTryToUncrouch marks it as temporary and lets UncrouchTime end
                // it.
                bWantsToCrouch = 1;
                bTryToUncrouch = 1;
                UncrouchTime = 0.5f;
                return;
            }
        }
    }
    Controller->AdjustFromWall(HitNormal, HitActor);
    if (!bDeleteMe)
        SendHitWall(this, HitNormal, HitActor);
}

void AActor::SmoothHitWall(FVector HitNormal, AActor* HitActor)
{
    // Unlike processHitWall, this does not leave out a null actor or a player's pawn.
    SendHitWall(this, HitNormal, HitActor);
}

void APawn::SmoothHitWall(FVector HitNormal, AActor* HitActor)
{
    if (Controller)
    {
        if (Physics == PHYS_Walking)
            HitNormal.Z = 0.0f;
        if (SendNotifyHitWall(Controller, HitNormal, HitActor) || bDeleteMe)
            return;
    }
    SendHitWall(this, HitNormal, HitActor);
}

UBOOL AActor::moveSmooth(FVector Delta)
{
    if (!XLevel)
        return 0;
    FCheckResult Hit(1.0f);
    // Result is the answer of this first move and is returned on every path below, even when a
    // later slide gets further.
    const UBOOL Result = XLevel->MoveActor(this, Delta, Rotation, Hit, 0, 0, 0, 0, 0);
    if (bDeleteMe || Hit.Time >= 1.0f)
        return Result;
    const FVector GravDir(0, 0, PhysicsVolume && PhysicsVolume->Gravity.Z > 0.0f ? 1.0f : -1.0f);
    const FVector DesiredDir = Delta.SafeNormal();
    const FLOAT UpDown = GravDir | DesiredDir;
    // A step up is tried only at a near-upright wall and for a move that runs mostly across
    // gravity. One falling 30 degrees or more, or rising more than about 12, slides along the wall
    // instead.
    if (std::fabs(Hit.Normal.Z) < 0.2f && UpDown < 0.5f && UpDown > -0.2f)
    {
        stepUp(GravDir, DesiredDir, Delta * (1.0f - Hit.Time), Hit);
        return Result;
    }
    const FVector OldHitNormal = Hit.Normal;
    FVector Slide = (Delta - OldHitNormal * (Delta | OldHitNormal)) * (1.0f - Hit.Time);
    if ((Slide | Delta) < 0.0f)
        return Result;
    XLevel->MoveActor(this, Slide, Rotation, Hit, 0, 0, 0, 0, 0);
    if (bDeleteMe || Hit.Time >= 1.0f)
        return Result;
    // Sent only for a second wall; a single slide along the first one raises no event from here.
    SmoothHitWall(Hit.Normal, Hit.Actor);
    if (bDeleteMe)
        return Result;
    Slide = TwoWallAdjust(Slide, DesiredDir, Hit, OldHitNormal);
    XLevel->MoveActor(this, Slide, Rotation, Hit, 0, 0, 0, 0, 0);
    return Result;
}

FRotator AActor::FindSlopeRotation(FVector FloorNormal, FRotator NewRotation)
{
    // Up to about 18 degrees of slope the actor stays level. The zero test covers a missing
    // normal, which has no direction to tilt to.
    if (FloorNormal.Z < 0.95f && !IsNearlyZero(FloorNormal))
    {
        const FVector YawDir = (GMath.IdentityCoords / FRotator(0, NewRotation.Yaw, NewRotation.Roll)).XAxis;
        // The heading is laid into the floor plane, and its pitch becomes the actor's. For normal
        // (0.6,0,0.8) and yaw 0 it is (0.64,0,-0.48), about 37 degrees down. The sideways vector
        // across it gives the roll, here 0.
        const FVector PitchDir = YawDir - FloorNormal * (YawDir | FloorNormal);
        return FRotator(PitchDir.Rotation().Pitch, NewRotation.Yaw, (PitchDir ^ FloorNormal).Rotation().Pitch);
    }
    return FRotator(0, NewRotation.Yaw, 0);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AActor::execMoveSmooth(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Delta);
    P_FINISH;
    // Cleared first, so that afterwards the flag tells whether this very move teleported the
    // actor.
    bJustTeleported = 0;
    *(UBOOL*)Result = moveSmooth(Delta);
}

void AActor::execSetPhysics(FFrame& Stack, void*)
{
    P_GET_BYTE(NewPhysics);
    P_FINISH;
    // Script names no floor, so for the modes that rest on something setPhysics searches for the
    // base itself.
    setPhysics(NewPhysics, nullptr, FVector(0, 0, 1));
}

void AActor::execAutonomousPhysics(FFrame& Stack, void*)
{
    P_GET_FLOAT(DeltaSeconds);
    P_FINISH;
    AutonomousPhysics(DeltaSeconds);
}

/*-----------------------------------------------------------------------------
	Projectiles, trailers, root motion and the rotation step.
-----------------------------------------------------------------------------*/

namespace
{
// Bounces in one step that give time back.
constexpr INT MaxTimedBounces = 2;

// Rotators compared on the low 16 bits of each component: a turn of 65536
// is no turn.
UBOOL IsSameTurn(const FRotator& A, const FRotator& B)
{
    return ((A.Pitch ^ B.Pitch) & 0xFFFF) == 0 && ((A.Yaw ^ B.Yaw) & 0xFFFF) == 0 && ((A.Roll ^ B.Roll) & 0xFFFF) == 0;
}
} // namespace

void AActor::physProjectile(FLOAT DeltaTime, INT Iterations)
{
    if (Region.ZoneNumber == 0 && !bIgnoreOutOfWorld)
    {
        XLevel->DestroyActor(this, 0);
        return;
    }
    bJustTeleported = 0;
    const FVector OldLocation = Location;
    INT NumBounces = 0;
    FLOAT RemainingTime = DeltaTime;
    FCheckResult Hit(1.0f);
    // Runs again only when a bounce hands time back. Two bounces may do so, which makes three
    // passes at most.
    while (RemainingTime > 0.0f)
    {
        Iterations++;
        Velocity += Acceleration * RemainingTime;
        BoundProjectileVelocity();
        const FLOAT TimeTick = RemainingTime;
        RemainingTime = 0.0f;
        // Every pass moves by the whole step's time.
        XLevel->MoveActor(this, Velocity * DeltaTime, Rotation, Hit, 0, 0, 0, 0, 0);
        // After a teleport the hit belongs to the place the projectile left, so it is not
        // reported.
        if (Hit.Time < 1.0f && !bDeleteMe && !bJustTeleported)
        {
            SendHitWall(this, Hit.Normal, Hit.Actor);
            if (bDeleteMe)
                return;
            // The HitWall script has already run and may have set the new Velocity; the next pass
            // moves with it.
            if (bBounce)
            {
                if (NumBounces < MaxTimedBounces)
                    RemainingTime = TimeTick * (1.0f - Hit.Time);
                NumBounces++;
                if (Physics == PHYS_Falling)
                {
                    physFalling(RemainingTime, Iterations);
                    if (bDeleteMe)
                        return;
                }
            }
        }
        if (bDeleteMe)
            return;
    }
    // No time passed: the velocity stays.
    if (!bBounce && !bJustTeleported && DeltaTime > 0.0f)
        Velocity = (Location - OldLocation) / DeltaTime;
}

void AActor::physTrailer(FLOAT)
{
    // A trailer with a base is left where its base holds it.
    if (!Owner || Base)
        return;
    XLevel->FarMoveActor(this, Owner->Location, 0, 1, 0, 0);
    // The move may have run script, so Owner is read again before its velocity is used. Sprites
    // are not turned.
    if (bDeleteMe || DrawType == DT_Sprite || !Owner)
        return;
    // Pointing away from where the owner heads; straight up at rest.
    const FRotator NewRot = IsNearlyZero(Owner->Velocity) ? FRotator(16384, 0, 0) : (-Owner->Velocity).Rotation();
    FCheckResult Hit(1.0f);
    XLevel->MoveActor(this, FVector(0, 0, 0), NewRot, Hit, 0, 0, 0, 0, 0);
}

void AActor::physRootMotion(FLOAT DeltaTime)
{
    // Only a skeletal mesh's instance carries root motion; anything else stops.
    USkeletalMeshInstance* Instance = nullptr;
    if (Mesh && Mesh->IsA(USkeletalMesh::StaticClass()))
    {
        Mesh->MeshGetInstance(this);
        Instance = Cast<USkeletalMeshInstance>(MeshInstance);
    }
    if (!Instance)
    {
        Velocity = FVector(0, 0, 0);
        Acceleration = FVector(0, 0, 0);
        return;
    }
    const FVector OldLocation = Location;
    // In mode 0 nothing moves, and the measurement below then leaves a velocity of zero.
    if (Instance->RootMotionMode != 0)
    {
        // The rotation delta first: the location query moves the reference on.
        const FRotator RotDelta = Instance->GetRootRotationDelta();
        // Added as unsigned numbers because signed overflow is undefined; angles wrap around
        // anyway.
        const FRotator NewRot((INT)((DWORD)Rotation.Pitch + (DWORD)RotDelta.Pitch),
                              (INT)((DWORD)Rotation.Yaw + (DWORD)RotDelta.Yaw),
                              (INT)((DWORD)Rotation.Roll + (DWORD)RotDelta.Roll));
        FCheckResult Hit(1.0f);
        XLevel->MoveActor(this, Instance->GetRootLocationDelta(), NewRot, Hit, 0, 0, 0, 0, 0);
        if (bDeleteMe)
            return;
    }
    // Makes the animated rotation the wanted one, so that physicsRotation, which may follow in the
    // same step, does not turn the actor back.
    DesiredRotation = Rotation;
    // No time passed: the velocity stays.
    if (!bJustTeleported && DeltaTime > 0.0f)
        Velocity = (Location - OldLocation) / DeltaTime;
}

INT AActor::fixedTurn(INT Current, INT Desired, INT DeltaRate)
{
    if (DeltaRate == 0)
        return Current & 65535;
    // Sums in unsigned arithmetic: any rate wraps instead of overflowing.
    const DWORD C = (DWORD)Current & 65535, D = (DWORD)Desired & 65535;
    // The magnitude is taken in unsigned arithmetic, since negating the lowest INT directly would
    // overflow.
    const DWORD Rate = DeltaRate < 0 ? 0u - (DWORD)DeltaRate : (DWORD)DeltaRate;
    // Stays at the current angle when neither rotation flag is set.
    DWORD Result = C;
    if (bFixedRotationDir)
    {
        // Spins freely without a target and wraps at either end: 100 with a rate of -200 gives
        // 65436.
        if (!bRotateToDesired)
            Result = C + (DWORD)DeltaRate;
        else if (DeltaRate > 0)
        {
            // Forward to D, the longer way if need be.
            const DWORD Span = (D < C ? D + 65536 : D) - C;
            Result = C + (Rate < Span ? Rate : Span);
        }
        else
        {
            const DWORD Span = (C < D ? C + 65536 : C) - D;
            Result = C - (Rate < Span ? Rate : Span);
        }
    }
    else if (bRotateToDesired)
    {
        // The shorter way at the rate's magnitude.
        if (C > D)
            Result = C - D < 32768 ? C - std::min(C - D, Rate) : C + std::min(D + 65536 - C, Rate);
        else
            Result = D - C < 32768 ? C + std::min(D - C, Rate) : C - std::min(C + 65536 - D, Rate);
    }
    // Brings a sum past the end back into 0..65535. From 65000 to 500 at rate 2000 the shorter way
    // is up by 1036, giving 66036, which the mask turns into 500.
    return (INT)(Result & 65535);
}

void AActor::physicsRotation(FLOAT DeltaTime)
{
    if (!bRotateToDesired && !bFixedRotationDir)
        return;
    // Arrival counts on the low 16 bits, so a desired component outside
    // 0..65535 is reached too.
    if (bRotateToDesired && IsSameTurn(Rotation, DesiredRotation))
        return;
    FRotator NewRot = Rotation;
    // Rates are per second and cut to whole units, so a component that yields less than one unit
    // in a step does not turn in it.
    const FRotator DeltaRot(appTrunc((FLOAT)RotationRate.Pitch * DeltaTime), appTrunc((FLOAT)RotationRate.Yaw * DeltaTime),
                            appTrunc((FLOAT)RotationRate.Roll * DeltaTime));
    auto Turn = [&](INT& New, INT Desired, INT Delta) {
        // With a target, a component already there is left alone even if it has a rate.
        if (Delta != 0 && (!bRotateToDesired || Desired != New))
            New = fixedTurn(New, Desired, Delta);
    };
    Turn(NewRot.Yaw, DesiredRotation.Yaw, DeltaRot.Yaw);
    Turn(NewRot.Pitch, DesiredRotation.Pitch, DeltaRot.Pitch);
    Turn(NewRot.Roll, DesiredRotation.Roll, DeltaRot.Roll);
    if (NewRot != Rotation)
    {
        FCheckResult Hit(1.0f);
        // The turn goes through MoveActor with no distance, so the level can refuse it. That is
        // why arrival is tested below on Rotation, not on NewRot.
        XLevel->MoveActor(this, FVector(0, 0, 0), NewRot, Hit, 0, 0, 0, 0, 0);
        if (bDeleteMe)
            return;
        bCollisionChanged = 1;
    }
    // Sent once on arrival: on later steps the early return above finds the rotation already
    // reached.
    if (bRotateToDesired && IsSameTurn(Rotation, DesiredRotation))
    {
        static const FName EndedRotation("EndedRotation");
        SendEvent(this, EndedRotation);
    }
}

/*-----------------------------------------------------------------------------
	Flying and ladders.
-----------------------------------------------------------------------------*/

namespace
{
// A zone velocity carries a pawn that is not a player's only above this
// speed (squared).
constexpr FLOAT CarryingZoneSpeedSquared = 90000.0f;
// How far a climber at the bottom probes for the floor before stepping off.
constexpr FLOAT StepOffProbe = 33.0f;

FVector GravityDir(const APhysicsVolume* Volume)
{
    // Down is the default for no volume and for zero gravity, so callers get a unit vector in each
    // case.
    return FVector(0, 0, Volume && Volume->Gravity.Z > 0.0f ? 1.0f : -1.0f);
}
} // namespace

void APawn::physFlying(FLOAT DeltaTime, INT)
{
    if (bCollideWorld && Region.ZoneNumber == 0 && !bIgnoreOutOfWorld)
    {
        // A player's pawn waits out of the world; any other is removed.
        if (Controller && Controller->bIsPlayer)
            return;
        XLevel->DestroyActor(this, 0);
        return;
    }
    APhysicsVolume* Volume = PhysicsVolume;
    // Flying has no braking. With zero acceleration the drag still works twice, once in the
    // steering and once as fluid, so the speed shrinks by (1 - DeltaTime * friction) squared.
    calcVelocity(Acceleration.SafeNormal(), DeltaTime, AirSpeed, 0.5f * (Volume ? Volume->FluidFriction : 0.0f), 1, 0,
                 0);
    if (bDeleteMe)
        return;
    bJustTeleported = 0;
    FVector OldLocation = Location;
    const FVector ZoneVelocity = Volume ? Volume->ZoneVelocity : FVector(0, 0, 0);
    const FVector MoveVelocity =
        IsHumanControlled() || ZoneVelocity.SizeSquared() > CarryingZoneSpeedSquared ? Velocity + ZoneVelocity : Velocity;
    FVector Delta = MoveVelocity * DeltaTime;
    FCheckResult Hit(1.0f);
    XLevel->MoveActor(this, Delta, Rotation, Hit, 0, 0, 0, 0, 0);
    if (bDeleteMe)
        return;
    if (Hit.Time >= 1.0f)
        Floor = FVector(0, 0, 1);
    else
    {
        Floor = Hit.Normal;
        const FVector GravDir = GravityDir(PhysicsVolume);
        const FVector DesiredDir = Delta.SafeNormal();
        // Measured on Velocity rather than Delta, so a zone's push does not decide whether a step
        // up is tried.
        const FLOAT UpDown = GravDir | Velocity.SafeNormal();
        if (std::fabs(Hit.Normal.Z) < 0.2f && UpDown > -0.2f && UpDown < 0.5f)
        {
            // A step up: its height is left out of the measured velocity.
            const FLOAT StartZ = Location.Z;
            stepUp(GravDir, DesiredDir, Delta * (1.0f - Hit.Time), Hit);
            if (bDeleteMe)
                return;
            // Raising the reference by the height climbed cancels it out. A climb of 20 in 0.05 s
            // would otherwise be taken for a rise of 400 a second.
            OldLocation.Z += Location.Z - StartZ;
        }
        else
        {
            processHitWall(Hit.Normal, Hit.Actor);
            if (bDeleteMe)
                return;
            const FVector OldHitNormal = Hit.Normal;
            FVector D = (Delta - Hit.Normal * (Delta | Hit.Normal)) * (1.0f - Hit.Time);
            if ((D | Delta) >= 0.0f)
            {
                XLevel->MoveActor(this, D, Rotation, Hit, 0, 0, 0, 0, 0);
                if (bDeleteMe)
                    return;
                if (Hit.Time < 1.0f)
                {
                    processHitWall(Hit.Normal, Hit.Actor);
                    if (bDeleteMe)
                        return;
                    XLevel->MoveActor(this, TwoWallAdjust(D, DesiredDir, Hit, OldHitNormal), Rotation, Hit, 0, 0, 0,
                                      0, 0);
                    if (bDeleteMe)
                        return;
                }
            }
        }
    }
    if (!bJustTeleported && !bKeepVelocity && DeltaTime > 0.0f)
        Velocity = (Location - OldLocation) / DeltaTime;
    bKeepVelocity = 0;
}

// Ladder movement is built anew each step from the acceleration: press against the ladder, climb,
// then deal with leaving it at the top or the bottom. Each move may clear OnLadder, so it is read
// again before use.
void APawn::physLadder(FLOAT DeltaTime, INT Iterations)
{
    Velocity = FVector(0, 0, 0);
    // Kept because OnLadder may be gone once the pawn leaves the volume, while the way over the
    // top still needs its facing.
    ALadderVolume* Ladder = OnLadder;
    FLOAT RemainingTime = DeltaTime;
    FCheckResult Hit(1.0f);
    // Every move may take the pawn out of the volume or end it.
    auto Move = [&](const FVector& Delta) {
        XLevel->MoveActor(this, Delta, Rotation, Hit, 0, 0, 0, 0, 0);
        return !bDeleteMe;
    };
    if (OnLadder && Controller && !(Acceleration.X == 0.0f && Acceleration.Y == 0.0f && Acceleration.Z == 0.0f))
    {
        // Pushing toward the ladder and pushing up both count as climbing up; pushing away or down
        // counts as climbing down.
        const UBOOL bClimbUp = (Acceleration | (OnLadder->FaceDir + OnLadder->ClimbDir)) > 0.0f;
        if (!OnLadder->bNoFaceMoves && bClimbUp)
        {
            Velocity = OnLadder->FaceDir * GroundSpeed;
            if (!Move(OnLadder->FaceDir * DeltaTime * GroundSpeed))
                return;
            RemainingTime = DeltaTime * (1.0f - Hit.Time);
            if (!OnLadder)
            {
                setPhysics(PHYS_Walking, nullptr, FVector(0, 0, 1));
                if (!bDeleteMe)
                    startNewPhysics(RemainingTime, Iterations + 1);
                return;
            }
            // The approach met nothing and used the whole step. Climbing starts only once the
            // ladder blocks the way and leaves time over.
            if (RemainingTime == 0.0f)
                return;
        }

        Velocity = OnLadder->ClimbDir * (bClimbUp ? LadderSpeed : -LadderSpeed);
        const FVector Delta = Velocity * RemainingTime;
        if (!Move(Delta))
            return;
        RemainingTime *= 1.0f - Hit.Time;

        if (!OnLadder)
        {
            const FVector Gravity = PhysicsVolume ? PhysicsVolume->Gravity : FVector(0, 0, 0);
            // Leaving the volume while moving along gravity means the bottom was passed, so the
            // pawn falls; otherwise it has reached the top.
            if ((Delta | Gravity) > 0.0f)
            {
                setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
                return;
            }
            // Over the top: up, forward, down by the lift and the climb,
            // forward again; each move whatever the last one hit.
            const FVector Up = Delta.SafeNormal() * (1.1f * CollisionHeight);
            const FVector FaceDir = Ladder ? Ladder->FaceDir : FVector(0, 0, 0);
            // If nothing blocks, the pawn ends 3 units ahead and without the height of this climb:
            // radius 30 gives 15 forward and then -12. Lifting before moving forward clears the
            // edge.
            if (!Move(Up) || !Move(FaceDir * (0.5f * CollisionRadius)) || !Move(-(Up + Delta)) ||
                !Move(FaceDir * (3.0f - 0.5f * CollisionRadius)))
                return;
            Velocity = FVector(0, 0, 0);
            setPhysics(PHYS_Walking, nullptr, FVector(0, 0, 1));
            if (!bDeleteMe)
                startNewPhysics(RemainingTime, Iterations + 1);
            return;
        }

        if (Hit.Time < 1.0f && Hit.Actor && Hit.Actor->bWorldGeometry)
        {
            // Feet on the ground: step away from the ladder (toward it when
            // climbing up), over a step if need be.
            const FVector OldLocation = Location;
            const FVector D = OnLadder->FaceDir * (GroundSpeed * RemainingTime * (bClimbUp ? 1.0f : -1.0f));
            if (!Move(D))
                return;
            if (Hit.Time < 1.0f)
            {
                stepUp(GravityDir(PhysicsVolume), D.SafeNormal(), D, Hit);
                if (bDeleteMe)
                    return;
                // The step up may have changed the mode through a wall event; a pawn still inside
                // the volume goes back to climbing.
                if (OnLadder && Physics != PHYS_Ladder)
                    setPhysics(PHYS_Ladder, nullptr, FVector(0, 0, 1));
                if (bDeleteMe)
                    return;
            }
            // Only a step with time left can be measured; the test also keeps the division away
            // from zero.
            if (RemainingTime > 0.0f)
                Velocity = (Location - OldLocation) / RemainingTime;
        }
        else if (!OnLadder->bNoFaceMoves && !bClimbUp)
        {
            // At the bottom: step off when the floor is near.
            const FVector ClimbDir = OnLadder->ClimbDir;
            const FVector FaceDir = OnLadder->FaceDir;
            if (!Move(-ClimbDir * StepOffProbe))
                return;
            // Saved because the next moves overwrite Hit, and the way back up must match the way
            // down: with 0.25 the pawn sank 8.25 and rises 8.25.
            const FLOAT Down = Hit.Time;
            if (Down == 1.0f && !Move(FaceDir * (DeltaTime * GroundSpeed)))
                return;
            if (!Move(ClimbDir * (StepOffProbe * Down)))
                return;
            if (!OnLadder)
                setPhysics(PHYS_Walking, nullptr, FVector(0, 0, 1));
            return;
        }
    }
    // Nothing steers a pawn without a controller, so it lets go of the ladder and falls.
    if (!Controller && !bDeleteMe)
        setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
}
