/*
 * Moves a pawn for its controller, changes its size for crouching and tests whether it can get to
 * a place. Steering reads the controller's target, sets the pawn's acceleration and reports the
 * end of a move through the controller's MoveResult; the wall handlers answer a blocked move with
 * a jump or a detour point. The reachability tests push the real pawn through the level in steps
 * and then restore its location and velocity, so they must not be left halfway. Steering and
 * reachability share one arrival test, ReachedDestination, which checks horizontal distance first
 * and height second. The exec functions unpack script parameters and pass them on to the same
 * methods.
 */
#include "physics/XnPawn.h"

#include <algorithm>
#include <cmath>

#include "engine/KvTimers.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "script/XnNative.h"
#include "script/XnStack.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEditorDraw.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(APawn)
IMPLEMENT_CLASS(AScout)
IMPLEMENT_CLASS(AKvAbstractHostageMgr)

namespace
{
// Sends the pawn event Name with one float.
void SendFloatEvent(UObject* Receiver, FName Name, FLOAT Value)
{
    // ProcessEvent reads the parameters as a plain block of memory, so this layout must match the
    // parameter list of the script event.
    struct
    {
        FLOAT Value;
    } Parms{Value};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
}
} // namespace

/*-----------------------------------------------------------------------------
	Predicates.
-----------------------------------------------------------------------------*/

void APawn::RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA)
{
    AActor::RenderEditorSelected(SceneNode, RI, FDA);
    // The drawing hook is optional: while it is null only the base class draws.
    if (GActorEditorDraw.PawnLinks)
        GActorEditorDraw.PawnLinks(this, SceneNode, RI, FDA);
}

UBOOL APawn::IsFriend(INT OtherTeam) const
{
    // Only the low five bits of the team pick the mask bit, which keeps the shift in range; team
    // 33 therefore shares bit 1 with team 1. A pawn's own team is a friend whatever the mask says.
    return (FriendTeamMask & (1u << (OtherTeam & 31))) != 0 || OtherTeam == Team;
}

UBOOL APawn::IsLocallyControlled()
{
    return Controller && Controller->LocalPlayerController();
}

UBOOL APawn::IsHumanControlled() const
{
    return Controller && Controller->IsA(APlayerController::StaticClass());
}

UBOOL APawn::IsCrouched() const
{
    // Judged by the present size, not by bIsCrouched, so it also holds during a simulated crouch.
    // A dimension counts only if crouching really shrinks it below the class default.
    const AActor* Default = (const AActor*)GetClass()->GetDefaultObject();
    return (CollisionHeight == CrouchHeight && CollisionHeight < Default->CollisionHeight) ||
           (CollisionRadius == CrouchRadius && CollisionRadius < Default->CollisionRadius);
}

INT APawn::calcMoveFlags() const
{
    INT Flags = REACH_Common;
    if (bCanWalk)
        Flags |= REACH_Walk;
    if (bCanFly)
        Flags |= REACH_Fly;
    if (bCanJump)
        Flags |= REACH_Jump;
    if (bCanClimbLadders)
        Flags |= REACH_Ladder;
    // The controller's abilities count only when there is one.
    if (Controller)
    {
        if (Controller->bCanOpenDoors)
            Flags |= REACH_Door;
        if (Controller->bCanDoSpecial)
            Flags |= REACH_Special;
        if (Controller->bIsPlayer)
            Flags |= REACH_PlayerOnly;
    }
    return Flags;
}

UBOOL APawn::ShouldTrace(AActor* SourceActor, DWORD TraceFlags)
{
    // The order of these tests matters: this flag settles the answer alone, before the pawn's own
    // trace restrictions are looked at.
    if (TraceFlags & TRACE_NoTriggers)
        return PawnType != 1 && IsAlive();
    // Such a pawn is invisible to traces whose source is not itself a pawn; a trace without a
    // source passes on to the next tests.
    if (bOnlyAffectPawns && SourceActor && !SourceActor->GetPlayerPawn())
        return 0;
    if (TraceFlags & TRACE_Projectors)
        return bBlockSpecialTraces;
    if (TraceFlags & TRACE_AllHits)
        return (StaticMesh && DrawType == DT_StaticMesh) || (TraceFlags & TRACE_Pawns) != 0;
    return (TraceFlags & TRACE_Pawns) != 0;
}

/*-----------------------------------------------------------------------------
	Crouching.
-----------------------------------------------------------------------------*/

void APawn::Crouch(INT bClientSimulation)
{
    // Already at crouching size: returning here keeps the pivot from being shifted twice and the
    // event from being sent again.
    if (CollisionHeight == CrouchHeight && CollisionRadius == CrouchRadius)
        return;
    // Must be read before SetCollisionSize overwrites it.
    const FLOAT OldHeight = CollisionHeight;
    SetCollisionSize(CrouchRadius, CrouchHeight);
    // The height is measured from the centre, so the centre must sink by the difference to keep
    // the feet in place, and the pivot rises by as much to keep the mesh still. From 78 to 50 both
    // shift by 28.
    const FLOAT HeightAdjust = OldHeight - CrouchHeight;
    const FLOAT PivotZ = PrePivot.Z + HeightAdjust;
    SetPrePivot(FVector(0, 0, PivotZ));
    if (XLevel)
        XLevel->FarMoveActor(this, Location - FVector(0, 0, HeightAdjust), bClientSimulation, 0, 0, 0);
    // A simulated crouch changes size and position only, without flag or event, which is what
    // Reachable relies on. The move may also have destroyed the pawn.
    if (bClientSimulation || bDeleteMe)
        return;
    bCollisionChanged = 1;
    bIsCrouched = 1;
    static const FName StartCrouch("StartCrouch");
    SendFloatEvent(this, StartCrouch, PivotZ);
}

void APawn::UnCrouch(INT bClientSimulation)
{
    const AActor* Default = (const AActor*)GetClass()->GetDefaultObject();
    const FLOAT HeightAdjust = Default->CollisionHeight - CollisionHeight;
    // The pawn grows before the check, so that the room is tested with the standing size; each
    // failure below must shrink it again.
    SetCollisionSize(Default->CollisionRadius, Default->CollisionHeight);

    UBOOL bBlocked = 0;
    // Without a collision hash nothing can be in the way.
    if (!bClientSimulation && XLevel && XLevel->Hash)
    {
        // The hit list lives on GMem and is gone after Pop, so bBlocked has to be settled before
        // that.
        FMemStackMark Mark(GMem);
        for (FCheckResult* Hit = XLevel->Hash->ActorEncroachmentCheck(GMem, this, Location + FVector(0, 0, HeightAdjust),
                                                                      Rotation, TRACE_Pawns | TRACE_Movers | TRACE_Others,
                                                                      0);
             Hit && !bBlocked; Hit = Hit->Next)
            bBlocked = Hit->Actor != this && Hit->Actor && IsBlockedBy(Hit->Actor);
        Mark.Pop();
    }
    // Even with no blocker found the move itself can fail, and that counts as blocked too.
    if (bBlocked || !XLevel ||
        !XLevel->FarMoveActor(this, Location + FVector(0, 0, HeightAdjust), bClientSimulation, 0, 1, 0))
    {
        if (bDeleteMe)
            return;
        // No room to stand: back to crouching size. The location was not changed, so it needs no
        // repair.
        SetCollisionSize(CrouchRadius, CrouchHeight);
        // Keeps a player's input in step with the body, which is still down although standing up
        // was asked for.
        if (APlayerController* Player = Cast<APlayerController>(Controller))
        {
            bWantsToCrouch = 1;
            Player->bDuckInput = 1;
        }
        return;
    }
    if (bDeleteMe)
        return;
    // Sets the standing pivot outright instead of subtracting the crouch offset, so repeated
    // crouching cannot build up an error.
    SetPrePivot(FVector(0, 0, StandPrePivotZ));
    bCollisionChanged = 1;
    // As in Crouch, a simulated change leaves bIsCrouched alone and sends no event.
    if (bClientSimulation)
        return;
    bIsCrouched = 0;
    static const FName EndCrouch("EndCrouch");
    SendFloatEvent(this, EndCrouch, HeightAdjust);
}

/*-----------------------------------------------------------------------------
	Possession, animation hooks, destruction.
-----------------------------------------------------------------------------*/

void APawn::PawnPossessedBy(UObject* NewController)
{
    // An object that is no controller ends up as null here, and the pawn is then treated as having
    // none.
    Controller = Cast<AController>(NewController);
    NetPriority = 3.0f;
    if (Controller && Controller->PlayerReplicationInfo)
    {
        PlayerReplicationInfo = Controller->PlayerReplicationInfo;
        PlayerName = Controller->PlayerReplicationInfo->PlayerName;
    }
    if (Controller && Controller->IsA(APlayerController::StaticClass()))
    {
        // When NetMode is 0 the role is left as it was. A pawn not held by a player goes back to
        // its class default, undoing what an earlier player possession set.
        if (Level && Level->NetMode != 0)
            RemoteRole = ROLE_AutonomousProxy;
    }
    else
        RemoteRole = ((const AActor*)GetClass()->GetDefaultObject())->RemoteRole;
    SetOwner(Controller);
    // Has to come after Controller is set, because ChangeAnimation asks the new controller whether
    // it drives the animations itself.
    ChangeAnimation();
}

void APawn::ChangeAnimation()
{
    if (Controller && Controller->bControlAnimations)
        return;
    PlayWaiting();
    PlayMoving();
}

void APawn::NotifyAnimEnd(INT Channel)
{
    struct
    {
        INT Channel;
    } Parms{Channel};
    const FName AnimEnd(NAME_AnimEnd);
    // The controller comes first: if it listens for the event the pawn does not get it at all.
    if (Controller && IsProbed(Controller, AnimEnd))
    {
        Controller->ProcessEvent(Controller->FindFunctionChecked(AnimEnd), &Parms);
        return;
    }
    if (IsProbed(this, AnimEnd))
        ProcessEvent(FindFunctionChecked(AnimEnd), &Parms);
}

void APawn::ZeroMovementAlpha(INT FirstChannel, INT EndChannel, FLOAT Rate)
{
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(MeshInstance);
    if (!Instance)
        return;
    // Works over several calls. As long as a channel in the range still has weight, this call only
    // starts or continues fading it; a call that finds them all at zero stops and rewinds them.
    // Rewinding earlier would make a visible pose jump. EndChannel itself is not included.
    UBOOL bAllZero = 1;
    for (INT Channel = FirstChannel; Channel < EndChannel; Channel++)
        if (Instance->GetBlendAlpha(Channel) > 0.0f)
        {
            Instance->UpdateBlendAlpha(Channel, 0.0f, Rate);
            bAllZero = 0;
        }
    if (!bAllZero)
        return;
    for (INT Channel = FirstChannel; Channel < EndChannel; Channel++)
    {
        Instance->SetAnimRate(Channel, 0.0f);
        Instance->SetAnimFrame(Channel, 0.0f);
    }
}

void APawn::Destroy()
{
    if (XLevel)
        for (INT i = 0; i < XLevel->PawnList.Num();)
        {
            // After a removal the next entry moves into this index, so the index advances only
            // when nothing was removed. This must run before the base Destroy, or the level's list
            // would keep a pointer to a dead pawn.
            if (XLevel->PawnList(i).Pawn == this)
                XLevel->PawnList.Remove(i);
            else
                i++;
        }
    AActor::Destroy();
}

/*-----------------------------------------------------------------------------
	Steering.
-----------------------------------------------------------------------------*/

namespace
{
// The traces of the wall handlers.
constexpr DWORD WallTraceFlags = 0x286;
constexpr DWORD WallJumpTraceFlags = 0x86;

FLOAT SizeSquared2D(const FVector& V)
{
    return V.X * V.X + V.Y * V.Y;
}

FVector UnitOrZero(const FVector& V)
{
    return V.SizeSquared() < 0.0000001f ? FVector(0, 0, 0) : V.SafeNormal();
}
} // namespace

INT APawn::moveToward(const FVector& Dest, AActor* GoalActor)
{
    // The return value is 1 when the move is over, with the outcome in MoveResult, and 0 when it
    // should go on.
    if (!Controller)
        return 0;
    // During an adjustment Dest is a detour point, so the size and kind of the real goal must not
    // decide the arrival.
    if (Controller->bAdjusting)
        GoalActor = nullptr;
    FVector Direction = Dest - Location;
    if (Physics == PHYS_Walking)
        Direction.Z = 0.0f;
    else if (Physics == PHYS_Falling)
    {
        // Air control only under weaker gravity than the volume class's own.
        const APhysicsVolume* Volume = PhysicsVolume;
        const APhysicsVolume* Default = Volume ? (const APhysicsVolume*)Volume->GetClass()->GetDefaultObject() : nullptr;
        // Gravity is negative, so greater means weaker: with a class default of -1000 the volume
        // must be above -900 for any steering in the air.
        if (!Volume || !(Volume->Gravity.Z > 0.9f * Default->Gravity.Z))
            return 0;
        Acceleration = UnitOrZero(FVector(Direction.X, Direction.Y, 0)) * AccelRate;
        // Already sinking with the goal more than 33 units higher: the fall cannot reach it any
        // more, so the move ends with result 2.
        if (Velocity.Z < 0.0f && Dest.Z - Location.Z > 33.0f)
        {
            Controller->MoveResult = 2;
            return 1;
        }
        return 0;
    }
    else if (Physics == PHYS_Ladder && OnLadder)
    {
        if (ReachedDestination(Direction, GoalActor))
        {
            Acceleration = FVector(0, 0, 0);
            // Remembers the point reached, which lets ValidAnchor and actorReachable answer
            // quickly later.
            if (ANavigationPoint* Nav = Cast<ANavigationPoint>(GoalActor))
                Anchor = Nav;
            Controller->MoveResult = 1;
            return 1;
        }
        Acceleration = UnitOrZero(Direction);
        // Climbing on would lead away from a goal that lies lower and outside this ladder, so the
        // pawn lets go. Only the sign of the product matters, which is why the test can come
        // before the scaling by LadderSpeed.
        if (GoalActor && GoalActor->PhysicsVolume != OnLadder &&
            (Acceleration | (OnLadder->ClimbDir + OnLadder->FaceDir)) > 0.0f && GoalActor->Location.Z < Location.Z)
            setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
        Acceleration *= LadderSpeed;
        return 0;
    }

    // Walking zeroed Direction.Z: its length is the horizontal one.
    const FLOAT Horizontal = appSqrt(SizeSquared2D(Direction));
    // Walkers ignore the height, other modes measure the full distance.
    const FLOAT Distance = Physics == PHYS_Walking ? Horizontal : Direction.Size();
    // Such a flier can push only along its nose, and rotateToward does the turning. It therefore
    // keeps its acceleration on arrival instead of stopping.
    const UBOOL bFacingFlight = Physics == PHYS_Flying && !bFreeFlight;
    ANavigationPoint* GoalPoint = Cast<ANavigationPoint>(GoalActor);
    if (ReachedDestination(Dest.Z - Location.Z, Horizontal, GoalActor, GoalPoint))
    {
        if (!bFacingFlight)
            Acceleration = FVector(0, 0, 0);
        if (GoalPoint)
            Anchor = GoalPoint;
        Controller->MoveResult = 1;
        return 1;
    }
    // Asked before the arithmetic, so that nothing is kept across the call;
    // a move target that is the goal point is no pawn.
    AActor* MoveTarget = Controller->bAdjusting ? nullptr : Controller->MoveTarget;
    const APawn* TargetPawn = MoveTarget && MoveTarget != GoalPoint ? MoveTarget->GetPlayerPawn() : nullptr;
    // At distance zero the direction is left as the zero vector, which avoids a division by zero.
    const FVector Steer = bFacingFlight ? Rotation.Vector() : (Distance > 0.0f ? Direction / Distance : Direction);
    Acceleration = Steer * AccelRate;
    if (TargetPawn)
    {
        // When chasing a pawn, overlapping cylinders end the move; braking and drift correction
        // below are skipped.
        if (Distance < CollisionRadius + TargetPawn->CollisionRadius)
        {
            Controller->MoveResult = 1;
            return 1;
        }
        return 0;
    }

    const FLOAT Speed = Velocity.Size();
    if (!bFacingFlight && Speed > 100.0f)
    {
        // Steer against the drift across the wanted direction.
        const FVector V = Velocity / Speed;
        // Both vectors are units, so the correction grows with the angle between them: none when
        // aligned, and at speed 500 across the wanted direction a factor of 0.2 * 1 * 500 = 100.
        Acceleration -= (V - Steer) * (0.2f * (1.0f - (Steer | V)) * Speed);
    }
    // Braking starts when about 1.4 average physics steps are left: at speed 400 and 0.05 seconds
    // a step, that is 28 units.
    if (Distance < 1.4f * AvgPhysicsTime * Speed)
    {
        // The flag limits the cut to once; without it DesiredSpeed would be nearly halved on each
        // call near the goal.
        if (!bSlowedForArrival)
        {
            DesiredSpeed *= 0.51f;
            bSlowedForArrival = 1;
        }
        // Holds the approach to about 200 units a second: at speed 500 the factor is at most 0.4.
        if (Speed > 0.0f)
            DesiredSpeed = std::min(DesiredSpeed, 200.0f / Speed);
        // This flier cannot stop on a spot and would circle it, so being this near counts as
        // arrived.
        if (bFacingFlight)
        {
            Controller->MoveResult = 1;
            return 1;
        }
    }
    return 0;
}

void APawn::rotateToward(AActor* Focus, FVector FocalPoint)
{
    // Keeps the thrust along the nose while turning, the same rule as in moveToward.
    if (Physics == PHYS_Flying && !bFreeFlight)
        Acceleration = Rotation.Vector() * AccelRate;
    FVector Point = FocalPoint;
    if (Focus)
    {
        // The type test last: the path is rarely set.
        const UReachSpec* Path = Controller && Controller->MoveTarget == Focus ? Controller->CurrentPath : nullptr;
        // Only a moving pawn that follows a path to this very point looks parallel to the path;
        // looking at the point itself would swing the view when the pawn is off the line or close
        // to it.
        if (Path && Path->Start && !(Velocity == FVector(0, 0, 0)) && Cast<ANavigationPoint>(Focus))
            // Look along the path.
            Point = Location + (Focus->Location - Path->Start->Location);
        else
            Point = Focus->Location;
    }
    DesiredRotation = (Point - Location).Rotation();
    // Wraps the yaw into 0 to 65535, one full turn.
    DesiredRotation.Yaw &= 0xFFFF;
    // A walker keeps level unless its target is a pawn, which it may have to look up or down at.
    if (Physics == PHYS_Walking && (!Controller || !Controller->MoveTarget || !Controller->MoveTarget->GetPlayerPawn()))
        DesiredRotation.Pitch = 0;
}

void APawn::setMoveTimer(FLOAT MoveSize)
{
    if (!Controller)
        return;
    // Any mode other than flying is timed by the ground speed.
    const FLOAT Speed = (Physics == PHYS_Flying ? AirSpeed : GroundSpeed) * DesiredSpeed;
    // A pawn that cannot move at all gets the short timer too (not an
    // endless one).
    if (DesiredSpeed == 0.0f || Speed == 0.0f)
        Controller->MoveTimer = 0.5f;
    else
    {
        // Allows at least twice the ideal time plus a second: 800 units at speed 400 give 5
        // seconds. A walking pawn with WalkSpeedFactor 0.25 gets factor 4 and so 9 seconds.
        FLOAT Factor = 2.0f;
        if ((bIsWalking || bIsCrouched) && WalkSpeedFactor > 0.0f)
            Factor = std::max(2.0f, 1.0f / WalkSpeedFactor);
        Controller->MoveTimer = 1.0f + Factor * MoveSize / Speed;
    }
    if (Controller->bPreparingMove && Controller->PendingMoveActor)
        Controller->MoveTimer += 2.0f;
}

namespace
{
// The wall handlers' view of the destination and their box moves.
struct FWallProbe
{
    APawn* Pawn;
    ULevel* Level;
    FVector Extent;
    FVector Eye;
    FVector Destination;
    // The geometry that stands for the move target.
    AActor* Geometry;

    // Uses the controller and the level without testing them, so a pawn must have both before a
    // probe is made. Eye and extent are taken once here; moving the pawn or its destination
    // afterwards makes the probe stale.
    explicit FWallProbe(APawn* InPawn)
        : Pawn(InPawn), Level(InPawn->XLevel),
          Extent(InPawn->CollisionRadius, InPawn->CollisionRadius, InPawn->CollisionHeight),
          Eye(InPawn->Location + InPawn->GetEyeOffset()), Destination(InPawn->Controller->Destination),
          Geometry(InPawn->Controller->MoveTarget ? InPawn->Controller->MoveTarget->AssociatedLevelGeometry() : nullptr)
    {
    }
    FCheckResult Line(FVector From) const
    {
        FCheckResult Hit(1.0f);
        Level->SingleLineCheck(Hit, Pawn, Destination, From, WallTraceFlags);
        return Hit;
    }
    // The line from From to the destination ends on it (or meets nothing
    // when the target has no geometry).
    UBOOL Sees(FVector From) const { return Line(From).Actor == Geometry; }
    UBOOL BoxClear(FVector From, FVector To, DWORD Flags = WallTraceFlags) const
    {
        FCheckResult Hit(1.0f);
        Level->SingleLineCheck(Hit, Pawn, To, From, Flags, Extent);
        // A time of 1 means the box travelled the whole way.
        return Hit.Time == 1.0f;
    }
    // A clear box move to P and on from there by Forward: adjust to P.
    UBOOL StepTo(FVector P, FVector Forward) const
    {
        // The second move matters as much as the first: a spot that is free but still faces the
        // same wall would gain nothing.
        if (!BoxClear(Pawn->Location, P) || !BoxClear(P, P + Forward))
            return 0;
        Pawn->Controller->SetAdjustLocation(P);
        return 1;
    }
};
} // namespace

UBOOL APawn::PickWallAdjust(FVector WallHitNormal)
{
    // These tests also cover Pick3DWallAdjust, which does not repeat them.
    if (Physics == PHYS_Falling || !Controller || !XLevel)
        return 0;
    if (Physics == PHYS_Flying)
        return Pick3DWallAdjust(WallHitNormal);
    const FVector Dir = Controller->Destination - Location;
    const FLOAT Flat = FVector(Dir.X, Dir.Y, 0).Size();
    // A goal at or below body height and within the radius needs no way round. A goal straight
    // above or below gives no horizontal direction and would divide by zero next.
    if ((Dir.Z < CollisionHeight && Flat < CollisionRadius) || Flat == 0.0f)
        return 0;
    const FVector U(Dir.X / Flat, Dir.Y / Flat, 0);
    const FWallProbe Probe(this);
    // The sidestep is longer when the goal is hidden: with radius 40 it is 116 units instead of
    // 76.
    const FLOAT SideDist = Probe.Sees(Probe.Eye) ? 16.0f + 1.5f * CollisionRadius : 16.0f + 2.5f * CollisionRadius;
    // The horizontal direction turned by a right angle: heading (1, 0) gives the side (0, -1).
    const FVector S(U.Y, -U.X, 0);
    const FVector Offset = S * (1.4f * CollisionRadius);
    FLOAT Side;
    // Takes the side from which the eye, shifted by 1.4 radii, would see the goal. If neither side
    // sees it a sidestep is pointless, and the jump below is not tried either.
    if (Probe.Sees(Probe.Eye + Offset))
        Side = 1.0f;
    else if (Probe.Sees(Probe.Eye - Offset))
        Side = -1.0f;
    else
        return 0;
    const FVector Forward = U * 14.0f;

    // Jumping over the obstacle is preferred to walking round it.
    if (Physics == PHYS_Walking && bCanJump)
    {
        FCheckResult Up(1.0f);
        XLevel->SingleLineCheck(Up, this, Location + FVector(0, 0, 33.0f), Location, WallJumpTraceFlags,
                                Probe.Extent);
        // Requires more than half of the 33 units overhead to be free; the forward test then
        // starts from the height actually available.
        if (Up.Time > 0.5f)
        {
            const FVector Top = Location + FVector(0, 0, 33.0f * Up.Time);
            if (Probe.BoxClear(Top, Top + Forward))
            {
                // The hit normal points from the wall to the pawn, so its negative carries the
                // jump towards and over the obstacle.
                const FVector Away(-WallHitNormal.X, -WallHitNormal.Y, 0);
                Velocity = Away * GroundSpeed;
                Velocity.Z = JumpSpeed;
                Acceleration = Away * AccelRate;
                // The velocity is in place before the switch to falling, so the jump starts with
                // it. The result is 1 without any adjust location being set.
                setPhysics(PHYS_Falling, nullptr, FVector(0, 0, 1));
                return 1;
            }
        }
    }
    if (Probe.StepTo(Location + S * (SideDist * Side), Forward))
        return 1;
    // Reached when the chosen sidestep was blocked. With Side at -1 the other side has already
    // failed the view test; with +1 it was never looked at and now needs a completely clear line.
    if (Side < 0.0f || Probe.Line(Probe.Eye - Offset).Time != 1.0f)
        return 0;
    return Probe.StepTo(Location - S * SideDist, Forward);
}

UBOOL APawn::Pick3DWallAdjust(FVector)
{
    const FVector Dir = Controller->Destination - Location;
    const FLOAT Flat = FVector(Dir.X, Dir.Y, 0).Size();
    if (Dir.Z < CollisionHeight && Flat < CollisionRadius)
        return 0;
    const FWallProbe Probe(this);
    // Unlike the walking case a zero horizontal distance is allowed at first, because the vertical
    // steps do not need a direction.
    const FVector U = Flat > 0.0f ? FVector(Dir.X / Flat, Dir.Y / Flat, 0) : FVector(0, 0, 0);
    const FVector Up(0, 0, CollisionHeight);
    INT Tried = 0; // +1 up, -1 down
    // Close to the goal, within twice the collision height horizontally, a vertical step is tried
    // before any sidestep.
    if (Dir.Z < CollisionHeight && Flat * Flat < 4.0f * CollisionHeight * CollisionHeight)
    {
        // Remembers the vertical direction used, so that the end of the function does not try it a
        // second time.
        Tried = Location.Z >= Controller->Destination.Z ? 1 : -1;
        const FVector P = Location + Up * (FLOAT)Tried;
        if (Probe.StepTo(P, U * CollisionRadius))
            return 1;
    }
    if (Flat == 0.0f)
        return 0;
    // The goal is hidden and higher: rise by one height, but only if there is room for two, so
    // that the pawn does not end up right under a ceiling.
    if (!Probe.Sees(Probe.Eye) && Dir.Z > 0.0f && Probe.BoxClear(Location, Location + Up * 2.0f))
    {
        Controller->SetAdjustLocation(Location + Up);
        return 1;
    }
    const FLOAT SideDist = 16.0f + 1.5f * CollisionRadius;
    const FVector S(U.Y, -U.X, 0);
    const FVector Offset = S * (1.4f * CollisionRadius);
    const FVector Forward = U * 14.0f;
    FLOAT Side = 0.0f;
    if (Probe.Sees(Probe.Eye + Offset))
        Side = 1.0f;
    else if (Probe.Sees(Probe.Eye - Offset))
        Side = -1.0f;
    if (Side != 0.0f)
    {
        if (Probe.StepTo(Location + S * (SideDist * Side), Forward))
            return 1;
        if (Side > 0.0f)
        {
            // Ends the whole search, including the vertical steps below.
            if (Probe.Line(Probe.Eye - Offset).Time != 1.0f)
                return 0;
            if (Probe.StepTo(Location - S * SideDist, Forward))
                return 1;
        }
    }
    // The last resort is vertical. If nothing was tried above, both directions follow, up first;
    // after +1 only down is left, after -1 only up.
    if (Tried != 1 && Probe.StepTo(Location + Up, Forward))
        return 1;
    if (Tried == -1)
        return 0;
    return Probe.StepTo(Location - Up, Forward);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AActor::execMakeNoise(FFrame& Stack, void*)
{
    // The parameters are read from the script stream one after another, so the number, order and
    // types here must match the script declaration, up to P_FINISH.
    P_GET_FLOAT(Loudness);
    P_GET_BYTE(NoiseType);
    P_GET_BYTE(NoisePawnType);
    P_FINISH;
    stKvProfStats[KVPROF_AIHearCheck].start();
    // Both outcomes pass through the stop call below; an early return here would leave the
    // profiling timer running.
    if ((!Level || Level->NetMode != 3) && Instigator)
        CheckNoiseHearing(Loudness, NoiseType, NoisePawnType);
    stKvProfStats[KVPROF_AIHearCheck].stop();
}

void APawn::execNativeSetWalking(FFrame& Stack, void*)
{
    P_GET_UBOOL(bNewIsWalking);
    P_FINISH;
    // Compared as truth values, since a script bool may be any nonzero number. Without a change
    // the animations are not restarted.
    if ((bNewIsWalking != 0) == (bIsWalking != 0))
        return;
    bIsWalking = bNewIsWalking != 0;
    ChangeAnimation();
}

void APawn::execPawnPossessedBy(FFrame& Stack, void*)
{
    P_GET_OBJECT(UObject, NewController);
    P_FINISH;
    PawnPossessedBy(NewController);
}

void APawn::execUndoKarmaModif(FFrame& Stack, void*)
{
    P_FINISH;
    if (!Mesh)
        return;
    // Called for its effect on MeshInstance, which is tested afterwards because there may still be
    // none.
    Mesh->MeshGetInstance(this);
    if (MeshInstance)
        MeshInstance->UndoKarmaModif();
}

void APawn::execIsAlive(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsAlive();
}

void APawn::execIsWounded(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(UBOOL*)Result = IsWounded();
}

void APawn::execIsNeutral(FFrame& Stack, void* Result)
{
    // A null pawn from script gets the answer 0 instead of reaching the predicate; the enemy,
    // friend and destination queries below follow the same rule.
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(UBOOL*)Result = Other ? IsNeutral(Other) : 0;
}

void APawn::execIsEnemy(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(DWORD*)Result = Other ? IsEnemy(Other) : 0;
}

void APawn::execIsFriend(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Other);
    P_FINISH;
    *(UBOOL*)Result = Other ? IsFriend(Other) : 0;
}

void APawn::execReachedDestination(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Goal);
    P_FINISH;
    *(UBOOL*)Result = Goal ? ReachedDestination(Goal->Location - Location, Goal) : 0;
}


/*-----------------------------------------------------------------------------
	Reachability: simulated moves of the pawn itself, put back afterwards.
-----------------------------------------------------------------------------*/

namespace
{
enum : DWORD
{
    // Movers, the level and world geometry; stopping at the first hit.
    TRACE_PathSight = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry | TRACE_StopAtFirstHit,
    TRACE_PathWorld = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry,
    // What blocks a pawn's move.
    TRACE_PathBox = TRACE_PawnMove | TRACE_WorldGeometry | TRACE_Blocking | TRACE_Others | TRACE_Volumes | TRACE_Level,
};
constexpr FLOAT ReachStepHeight = 33.0f;
// Two units more than a step, so that a pawn standing slightly above the floor still finds it.
constexpr FLOAT ReachLedgeProbe = 35.0f;
constexpr FLOAT ReachFloorZ = 0.7f;
// The square of 1200 units, compared with squared distances to save the root.
constexpr FLOAT ReachRangeSquared = 1440000.0f;
// Bounds the simulated walk or flight: at 62 units a step it covers at most 6262 units.
constexpr INT ReachStepBudget = 101;

FVector GravityOf(const APawn* Pawn)
{
    return Pawn->PhysicsVolume ? Pawn->PhysicsVolume->Gravity : FVector(0, 0, 0);
}

// A warp-zone marker goal counts as reached once the pawn is in its zone.
UBOOL InMarkedWarpZone(const APawn* Pawn, AActor* Goal)
{
    // Any other goal, or a marker not tied to a zone, gives 0.
    const AWarpZoneMarker* Marker = Cast<AWarpZoneMarker>(Goal);
    return Marker && Marker->MarkedWarpZone && (AZoneInfo*)Marker->MarkedWarpZone == Pawn->Region.Zone;
}
} // namespace

FVector APawn::GetEyeOffset()
{
    struct
    {
        FVector ReturnValue;
    } Parms{FVector(0, 0, 0)};
    static const FName EyePosition("EyePosition");
    // Runs script on each call, so callers that need the offset repeatedly should keep it.
    ProcessEvent(FindFunctionChecked(EyePosition), &Parms);
    return Parms.ReturnValue;
}

INT APawn::Reachable(FVector Dest, AActor* GoalActor)
{
    stKvProfStats[KVPROF_PathReachable].start();
    // Tests with the crouched size, so that low passages count as reachable. A pawn that is
    // already crouched must not be stood up at the end, hence the second condition.
    const UBOOL bCrouchTest = bCanCrouch && !bIsCrouched;
    if (bCrouchTest)
        Crouch(1);
    INT Result = 0;
    // The volume is asked before the physics mode, so a pawn in a ladder volume takes the ladder
    // test even while walking or falling. A mode not listed here gives 0, which means not
    // reachable.
    if (Cast<ALadderVolume>(PhysicsVolume))
        Result = ladderReachable(Dest, 0, GoalActor);
    else if (Physics == PHYS_Walking || Physics == PHYS_Falling || Physics == PHYS_Ladder)
        Result = walkReachable(Dest, 0, GoalActor, 0);
    else if (Physics == PHYS_Flying)
        Result = flyReachable(Dest, 0, GoalActor);
    // Must follow the test, which has put the pawn back where it started; the size is then
    // restored around the right place.
    if (bCrouchTest)
        UnCrouch(1);
    stKvProfStats[KVPROF_PathReachable].stop();
    return Result;
}

INT APawn::walkMove(FVector Delta, FCheckResult& Hit, AActor* GoalActor, FLOAT Threshold, UBOOL bInBatch)
{
    // The moves run between MoveActorStart and MoveAttachedEnd. A caller that has already opened
    // this pair passes bInBatch, so that it is not nested.
    if (!bInBatch)
        XLevel->MoveActorStart(this);
    const FVector Start = Location;
    Delta.Z = 0.0f;
    // Makes every vertical move follow gravity, so stepping up means up against it.
    const FLOAT Down = GravityOf(this).Z <= 0.0f ? -1.0f : 1.0f;
    INT Result = STEP_Moved;
    XLevel->MoveActorPS2(this, Delta, Hit, 0, 1, 1);
    if (GoalActor && Hit.Actor == GoalActor)
        Result = STEP_ReachedGoal;
    else
    {
        // The point in front of the obstacle, to return to if the step up leads nowhere.
        const FVector Stopped = Location;
        if (Hit.Time < 1.0f)
        {
            // Only the distance that was not covered is tried again from the raised position.
            Delta = Delta * (1.0f - Hit.Time);
            // Up by a step against gravity, as a checked move: under a low
            // ceiling the pawn rises only as far as there is room.
            XLevel->MoveActorPS2(this, FVector(0, 0, -ReachStepHeight * Down), Hit, 0, 1, 1);
            XLevel->MoveActorPS2(this, Delta, Hit, 0, 1, 1);
            if (GoalActor && Hit.Actor == GoalActor)
                Result = STEP_ReachedGoal;
            else
            {
                XLevel->MoveActorPS2(this, FVector(0, 0, ReachStepHeight * Down), Hit, 0, 1, 1);
                // Came down on something too steep to stand on: the climb is undone and the step
                // counts as blocked.
                if (Hit.Time < 1.0f && Hit.Normal.Z < ReachFloorZ)
                {
                    Location = Stopped;
                    Result = STEP_Blocked;
                }
            }
        }
        if (Result == STEP_Moved)
        {
            const FVector Above = Location;
            XLevel->MoveActorPS2(this, FVector(0, 0, ReachLedgeProbe * Down), Hit, 0, 1, 1);
            // No floor within 35 units, or one too steep: the pawn is set back to the edge, not
            // left hanging below it. If there is a floor, a step that gained less than Threshold
            // is reported as blocked, or the walk could waste its budget rubbing along a wall.
            if (Hit.Time == 1.0f || Hit.Normal.Z < ReachFloorZ)
            {
                Location = Above;
                Result = STEP_Ledge;
            }
            else if (GoalActor && Hit.Actor == GoalActor)
                Result = STEP_ReachedGoal;
            else if ((Location - Start).SizeSquared() < Threshold * Threshold)
                Result = STEP_Blocked;
        }
    }
    if (!bInBatch)
        XLevel->MoveAttachedEnd(this);
    return Result;
}

INT APawn::flyMove(FVector Delta, AActor* GoalActor, FLOAT Threshold)
{
    const FVector Start = Location;
    FCheckResult Hit(1.0f);
    XLevel->MoveActor(this, Delta, Rotation, Hit, 1, 1, 0, 0, 0);
    if (GoalActor && Hit.Actor == GoalActor)
        return STEP_ReachedGoal;
    // A flier tries to rise by a step and go on, but needs no floor afterwards, so there is no
    // ledge result here.
    if (Hit.Time < 1.0f)
    {
        Delta = Delta * (1.0f - Hit.Time);
        XLevel->MoveActor(this, FVector(0, 0, ReachStepHeight), Rotation, Hit, 1, 1, 0, 0, 0);
        XLevel->MoveActor(this, Delta, Rotation, Hit, 1, 1, 0, 0, 0);
        if (GoalActor && Hit.Actor == GoalActor)
            return STEP_ReachedGoal;
    }
    // Measures the distance really gained in all three axes, so rising alone can count as
    // progress.
    return (Location - Start).SizeSquared() >= Threshold * Threshold ? STEP_Moved : STEP_Blocked;
}

INT APawn::FindJumpUp(FVector Delta, UBOOL bInBatch)
{
    if (!bInBatch)
        XLevel->MoveActorStart(this);
    const FVector Start = Location;
    FCheckResult Hit(1.0f);
    INT Result = walkMove(Delta, Hit, nullptr, 4.1f, 1);
    // Gives up the horizontal gain but keeps the height reached.
    if (Result == STEP_Blocked)
        Location = FVector(Start.X, Start.Y, Location.Z);
    else
    {
        FCheckResult Drop(1.0f);
        XLevel->MoveActorPS2(this, FVector(0, 0, -ReachStepHeight), Drop, 0, 1, 1);
        // 16.81 is 4.1 squared, the same minimum step as above but measured horizontally, so that
        // height alone does not pass for progress.
        if (SizeSquared2D(Location - Start) < 16.81f)
            Result = STEP_Blocked;
    }
    if (!bInBatch)
        XLevel->MoveAttachedEnd(this);
    return Result;
}

INT APawn::walkReachable(FVector Dest, INT ReachFlags, AActor* GoalActor, UBOOL bInBatch)
{
    if (!bInBatch)
        XLevel->MoveActorStart(this);
    INT Flags = ReachFlags | REACH_Walk;
    // The simulation moves the pawn itself, so both values must be put back on every way out; the
    // loop therefore leaves by break and not by return.
    const FVector RealLocation = Location;
    const FVector RealVelocity = Velocity;
    // A pawn of radius 34 takes steps of 62 if it can jump and of 34 if it cannot.
    FLOAT Step = std::max(CollisionRadius, bCanJump ? 62.0f : 12.0f);
    const FLOAT StepSquared = Step * Step;
    UBOOL bSuccess = 0;
    INT StepResult = STEP_Moved;
    for (INT Steps = 0; Steps < ReachStepBudget && StepResult == STEP_Moved; Steps++)
    {
        FVector Dir = Dest - Location;
        if (ReachedDestination(Dir, GoalActor))
        {
            bSuccess = 1;
            break;
        }
        Dir.Z = 0.0f;
        FCheckResult Hit(1.0f);
        // The last, shorter stretch goes straight to the goal and must gain 8 units; a full step
        // needs only 4.1.
        if (Dir.SizeSquared() < StepSquared)
            StepResult = walkMove(Dir, Hit, GoalActor, 8.0f, 1);
        else
        {
            Dir = Dir.SafeNormal() * Step;
            StepResult = walkMove(Dir, Hit, GoalActor, 4.1f, 1);
        }
        if (StepResult == STEP_Moved)
        {
            // A drop under the centre the full-size step stood over.
            FCheckResult Below(1.0f);
            const FVector Extent(CollisionRadius * 0.5f, CollisionRadius * 0.5f, CollisionHeight * 0.5f);
            // The half-size box ends 37 units below the feet: with height 78 its centre sinks by
            // 37 + 39 and its lower half adds 39, 115 in all. If it meets nothing, the way is
            // marked as needing a jump but the walk goes on.
            XLevel->SingleLineCheck(Below, this, Location - FVector(0, 0, 37.0f + CollisionHeight * 0.5f), Location,
                                    TRACE_PathSight, Extent);
            if (Below.Time == 1.0f)
                Flags |= REACH_Jump;
            continue;
        }
        if (StepResult == STEP_ReachedGoal)
        {
            bSuccess = 1;
            break;
        }
        // Zone 0 lies outside the world, so nothing further can be reached from here.
        if (Region.ZoneNumber == 0)
            break;
        if (bCanFly)
        {
            // The flight goes on from the point the walk got to, and carries over the flags
            // collected so far; a result of 0 means it failed.
            Flags = flyReachable(Dest, Flags, GoalActor);
            bSuccess = Flags != 0;
            break;
        }
        if (bCanJump)
        {
            Flags |= REACH_Jump;
            if (StepResult == STEP_Blocked)
            {
                // Inside this test's own hash bracket.
                StepResult = FindJumpUp(Dir, 1);
                if (StepResult == STEP_ReachedGoal)
                    bSuccess = 1;
            }
        }
        else if (StepResult == STEP_Ledge && Step > ReachStepHeight)
        {
            // A pawn that cannot jump tries again with shorter steps, which may find a floor the
            // long one passed over. The step shrinks once only; a second ledge ends the walk.
            Step = ReachStepHeight;
            StepResult = STEP_Moved;
        }
    }
    if (!bSuccess && InMarkedWarpZone(this, GoalActor))
        bSuccess = 1;
    Location = RealLocation;
    Velocity = RealVelocity;
    if (!bInBatch)
        XLevel->MoveAttachedEnd(this);
    return bSuccess ? Flags : 0;
}

INT APawn::flyReachable(FVector Dest, INT ReachFlags, AActor* GoalActor)
{
    const FVector RealLocation = Location;
    const FVector RealVelocity = Velocity;
    // Flight uses steps of at least 200 units, since it has no floor to follow.
    const FLOAT Step = std::max(CollisionRadius, 200.0f);
    UBOOL bSuccess = 0;
    INT StepResult = STEP_Moved;
    for (INT Steps = 0; Steps < ReachStepBudget && StepResult == STEP_Moved; Steps++)
    {
        const FVector Dir = Dest - Location;
        if (ReachedDestination(Dir, GoalActor))
        {
            bSuccess = 1;
            break;
        }
        if (Dir.SizeSquared() < Step * Step)
            StepResult = flyMove(Dir, GoalActor, 8.0f);
        else
            StepResult = flyMove(Dir.SafeNormal() * Step, GoalActor, 4.1f);
        if (StepResult == STEP_ReachedGoal)
            bSuccess = 1;
    }
    if (!bSuccess && InMarkedWarpZone(this, GoalActor))
        bSuccess = 1;
    // Moves back through the level instead of writing Location, matching the MoveActor calls used
    // on the way.
    XLevel->FarMoveActor(this, RealLocation, 1, 1, 0, 0);
    Velocity = RealVelocity;
    return bSuccess ? (ReachFlags | REACH_Fly) : 0;
}

INT APawn::ladderReachable(FVector Dest, INT ReachFlags, AActor* GoalActor)
{
    // Two climbers on one ladder, or a ladder point on the pawn's own ladder, are reachable
    // without simulation. Everything else, another ladder included, has to be walked.
    if (OnLadder && GoalActor && (GoalActor->Physics == PHYS_Ladder || Cast<ALadder>(GoalActor)))
    {
        if (ALadder* Ladder = Cast<ALadder>(GoalActor))
        {
            if (Ladder->MyLadder == OnLadder)
                return ReachFlags | REACH_Ladder;
        }
        else if (APawn* GoalPawn = GoalActor->GetPlayerPawn(); GoalPawn && GoalPawn->OnLadder == OnLadder)
            return ReachFlags | REACH_Ladder;
    }
    return walkReachable(Dest, ReachFlags, GoalActor, 0);
}

UBOOL APawn::jumpLanding(FVector TestVelocity, UBOOL bStayAtLanding)
{
    const FVector Start = Location;
    const FVector Gravity = GravityOf(this);
    const FVector ZoneVelocity = PhysicsVolume ? PhysicsVolume->ZoneVelocity : FVector(0, 0, 0);
    for (INT Steps = 1;; Steps++)
    {
        // Each round is a tenth of a second, with gravity applied before the move: a rise of 420
        // under gravity -950 becomes 325 and lifts the pawn 32.5 units.
        TestVelocity += Gravity * 0.1f;
        const FVector Delta = (TestVelocity + ZoneVelocity) * 0.1f;
        FCheckResult Hit(1.0f);
        XLevel->MoveActor(this, Delta, Rotation, Hit, 1, 1, 0, 0, 0);
        // Too fast to land unharmed by the pawn's own limit: the jump counts as failed, which
        // being back at the start tells the end of the function.
        if (TestVelocity.Z < -MaxFallSpeed)
        {
            XLevel->FarMoveActor(this, Start, 1, 1, 0, 0);
            break;
        }
        UBOOL bLanded = 0;
        if (Hit.Time < 1.0f)
        {
            if (Hit.Normal.Z >= ReachFloorZ)
                bLanded = 1;
            else
            {
                // Slide along the wall; a second wall gives the crease
                // between the two.
                const FVector OldNormal = Hit.Normal;
                // Only the displacement is bent along the wall. TestVelocity keeps its full value,
                // so the next round pushes against the wall again.
                FVector Slide = (Delta - OldNormal * (Delta | OldNormal)) * (1.0f - Hit.Time);
                if ((Slide | Delta) >= 0.0f)
                {
                    XLevel->MoveActor(this, Slide, Rotation, Hit, 1, 1, 0, 0, 0);
                    if (Hit.Time < 1.0f)
                    {
                        if (Hit.Normal.Z >= ReachFloorZ)
                            bLanded = 1;
                        const FVector Direction = Delta.SafeNormal();
                        FVector Crease;
                        // Walls facing each other leave only their common line, followed in the
                        // direction of travel; otherwise the slide follows the second wall and is
                        // dropped if it would turn back.
                        if ((OldNormal | Hit.Normal) <= 0.0f)
                        {
                            const FVector Along = (Hit.Normal ^ OldNormal).SafeNormal();
                            Crease = Along * (Along | Slide) * (1.0f - Hit.Time);
                            if ((Crease | Direction) < 0.0f)
                                Crease = -Crease;
                        }
                        else
                        {
                            Crease = (Slide - Hit.Normal * (Slide | Hit.Normal)) * (1.0f - Hit.Time);
                            if ((Crease | Direction) <= 0.0f)
                                Crease = FVector(0, 0, 0);
                        }
                        XLevel->MoveActor(this, Crease, Rotation, Hit, 1, 1, 0, 0, 0);
                        if (Hit.Normal.Z >= ReachFloorZ && Hit.Time < 1.0f)
                            bLanded = 1;
                    }
                }
            }
        }
        // Out of the world or out of time: back at the start, even when
        // this step landed.
        if (Region.ZoneNumber == 0 || Steps >= 36)
        {
            XLevel->FarMoveActor(this, Start, 1, 1, 0, 0);
            break;
        }
        if (bLanded)
            break;
    }
    // The scout keeps the hardest fall speed over all its jumps, failed ones included.
    if (AScout* Scout = Cast<AScout>(this))
        Scout->MaxLandingVelocity = std::max(Scout->MaxLandingVelocity, -TestVelocity.Z);
    // Must be read before the pawn is moved back. A failed jump is already at the start, so the
    // comparison gives 0.
    const FVector Landing = Location;
    if (!bStayAtLanding)
        XLevel->FarMoveActor(this, Start, 1, 1, 0, 0);
    return Landing != Start;
}

UBOOL APawn::ReachedDestination(FVector Dir, AActor* GoalActor)
{
    // Dir is the offset to the goal and not a unit vector: its height and horizontal length are
    // what gets compared.
    return ReachedDestination(Dir.Z, appSqrt(SizeSquared2D(Dir)), GoalActor, Cast<ANavigationPoint>(GoalActor));
}

[[gnu::always_inline]] inline UBOOL APawn::ReachedDestination(FLOAT DirZ, FLOAT Horizontal, AActor* GoalActor,
                                                              ANavigationPoint* Point)
{
    const APawn* GoalPawn = GoalActor && !Point ? GoalActor->GetPlayerPawn() : nullptr;
    const FLOAT R = CollisionRadius;
    // The horizontal reach first: most calls end there, before the heights.
    const UBOOL bPrecise = Point && Point->bReachPrecisely;
    // For a goal pawn some slack is added: two radii of 34 give 34 + 34 + 30 = 98 units, plus
    // DestinationOffset. A goal that does not block actors can be entered, so its radius is left
    // out.
    FLOAT Limit = R;
    if (Point)
        Limit = R + DestinationOffset;
    else if (GoalPawn)
        Limit = GoalActor->CollisionRadius + R + std::min(1.5f * R, 30.0f) + DestinationOffset;
    else if (GoalActor)
        Limit = (GoalActor->bBlockActors ? R + GoalActor->CollisionRadius : R) + DestinationOffset;
    if (bPrecise ? !(Horizontal < 10.0f) : Horizontal > Limit)
        return 0;
    return ReachedHeight(DirZ, GoalActor, Point, GoalPawn);
}

UBOOL APawn::ReachedHeight(FLOAT DirZ, AActor* GoalActor, ANavigationPoint* Point, const APawn* GoalPawn)
{
    const UBOOL bPrecise = Point && Point->bReachPrecisely;
    const FLOAT R = CollisionRadius;
    const FLOAT H = CollisionHeight;
    // Uses the standing height even while crouched. Crouched at 50 with 78 standing, Up is 106,
    // and from the feet that is 156, exactly what the standing pawn reaches.
    const FLOAT D = ((const AActor*)GetClass()->GetDefaultObject())->CollisionHeight;
    FLOAT Up = 2.0f * D - H;
    FLOAT Down = H;
    if (bPrecise)
        return std::fabs(DirZ) < Up;
    if (Point)
    {
        if (Physics == PHYS_Ladder && Cast<ALadder>(Point))
        {
            // Ladder points are matched more tightly, or a climber would count as arrived well
            // before the end.
            Up *= 0.5f;
            Down *= 0.5f;
        }
        else
        {
            // Widens the limits so that a point counts when its base and the pawn's feet differ by
            // at most 35 units, even if their heights are very different.
            Up = std::max(Up, ReachLedgeProbe + Point->CollisionHeight - H);
            Down = std::max(Down, ReachLedgeProbe + H - Point->CollisionHeight);
        }
    }
    else if (GoalPawn)
    {
        Up = std::max(Up, GoalActor->CollisionHeight);
        Down = std::max(Down, GoalActor->CollisionHeight);
    }
    else if (GoalActor)
    {
        Up += GoalActor->CollisionHeight;
        Down += GoalActor->CollisionHeight;
    }
    if ((DirZ > 0.0f && DirZ <= Up) || (DirZ <= 0.0f && -DirZ <= Down))
        return 1;
    // Beyond twice the limit no slope allowance is considered, which also saves the trace.
    if (std::fabs(DirZ) > 2.0f * (DirZ > 0.0f ? Up : Down))
        return 0;
    FCheckResult Hit(1.0f);
    XLevel->SingleLineCheck(Hit, this, Location - FVector(0, 0, 6.0f), Location, TRACE_PathWorld, FVector(R, R, H));
    // The allowance below applies only on a slope that can be stood on and is clearly not level.
    if (!(Hit.Normal.Z >= ReachFloorZ && Hit.Normal.Z < 0.95f))
        return 0;
    // The steepness from the floor normal: with Z at 0.8 it is the root of 1 / 0.64 - 1, that is
    // 0.75.
    const FLOAT Tangent = appSqrt(1.0f / (Hit.Normal.Z * Hit.Normal.Z) - 1.0f);
    // Downhill the centres may differ by what the slope falls across the pawn's radius: 78 + 34 *
    // 0.75 = 103.5 units.
    if (DirZ < 0.0f && -DirZ < D + R * Tangent)
        return 1;
    // A bare point has no size, so the default radius of a navigation point stands in for it.
    const FLOAT G = GoalActor
                        ? GoalActor->CollisionRadius
                        : ((const AActor*)ANavigationPoint::StaticClass()->GetDefaultObject())->CollisionRadius;
    // Uphill the allowance is given only to a goal wider than the pawn, whose cylinder rests
    // higher on the slope.
    return R < G && DirZ < D + (15.0f + G - R) * Tangent;
}

UBOOL APawn::ValidAnchor()
{
    // An anchor is usable only while the pawn is still standing at it, so it is tested again on
    // each call.
    return Anchor && !Anchor->bPathBlocked && !Anchor->bExcludedFromPaths &&
           ReachedDestination(Anchor->Location - Location, Anchor);
}

UBOOL APawn::pointReachable(FVector Dest, UBOOL bKnowVisible)
{
    // The range is horizontal here, while actorReachable measures it in all three axes.
    if (SizeSquared2D(Dest - Location) > ReachRangeSquared)
        return 0;
    if (!bKnowVisible)
    {
        FCheckResult Sight(1.0f);
        XLevel->SingleLineCheck(Sight, this, Dest, Location + GetEyeOffset(), TRACE_PathSight);
        if (Sight.Actor)
            return 0;
    }
    FCheckResult Hit(1.0f);
    // A single sweep with a box of half the size, not a simulated walk: it ignores floors and
    // small obstacles at the rim of the cylinder.
    XLevel->SingleLineCheck(Hit, this, Dest, Location, TRACE_PathBox,
                            FVector(CollisionRadius * 0.5f, CollisionRadius * 0.5f, CollisionHeight * 0.5f));
    return Hit.Time == 1.0f;
}

UBOOL APawn::actorReachable(AActor* Other, UBOOL bKnowVisible, UBOOL bNoAnchorCheck)
{
    if (!Other)
        return 0;
    // A shortcut for a pawn of radius 40 or less within 48 units of its own valid anchor, which
    // skips the traces. Callers that want the full test pass bNoAnchorCheck.
    if (!bNoAnchorCheck && Cast<ANavigationPoint>(Other) && CollisionRadius <= 40.0f && ValidAnchor() &&
        Other == Anchor && SizeSquared2D(Other->Location - Location) < 48.0f * 48.0f)
        return 1;
    const FLOAT DistSquared = (Other->Location - Location).SizeSquared();
    if (DistSquared > ReachRangeSquared)
        return 0;
    if (!bCanWalk && !bCanFly)
        return 0;
    if (!bKnowVisible)
    {
        FCheckResult Sight(1.0f);
        XLevel->SingleLineCheck(Sight, this, Other->Location, Location + GetEyeOffset(), TRACE_PathWorld);
        // A hit on the goal itself does not hide it.
        if (Sight.Time < 1.0f && Sight.Actor != Other)
            return 0;
    }
    if (Other->GetPlayerPawn())
    {
        // A pawn this near counts without a sweep: with both radii at 34 the limit is 34 + 85 =
        // 119 units.
        const FLOAT Reach = Other->CollisionRadius + 2.5f * CollisionRadius;
        if (DistSquared <= Reach * Reach)
            return 1;
    }
    FCheckResult Hit(1.0f);
    XLevel->SingleLineCheck(Hit, this, Other->Location, Location, TRACE_PathBox,
                            FVector(CollisionRadius * 0.5f, CollisionRadius * 0.5f, CollisionHeight * 0.5f));
    // Ending against the goal is as good as a free way, since a solid goal stops the box before
    // its centre.
    return Hit.Time == 1.0f || Hit.Actor == Other;
}
