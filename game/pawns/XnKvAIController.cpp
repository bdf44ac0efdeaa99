/*
 * Moves a pawn along routes and to points through latent actions: a native sets the destination,
 * the timer and a latent code, and the matching poll then drives the pawn until it clears that
 * code. The route lives in RouteCache with m_iRouteCacheIndex as the current leg, so a route must
 * be found before FollowPath starts. Bumps into walls and actors reach the same walk through
 * bAdjusting, AdjustLoc, MoveTimer and the latent code, and MoveResult tells how it ended. The
 * remaining methods answer questions about places: whether one can be walked to, where to wait
 * near an actor and which way to run from an enemy.
 */
#include "game/pawns/XnKvAIController.h"

#include <cmath>

#include "game/XnKvNatives.h"
#include "game/objects/XnKvInteractiveObject.h"
#include "game/objects/XnKvLadder.h"
#include "game/pawns/XnKvPawn.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(AKvAIController)
IMPLEMENT_CLASS(AKvTalvernAI)
IMPLEMENT_CLASS(AKvTerroristAI)
IMPLEMENT_CLASS(AKvTalvernTeam)
IMPLEMENT_CLASS(AKvEnvironmentNode)

XN_GAME_NATIVE(AKvAIController, PollMoveToPosition)
XN_GAME_NATIVE(AKvAIController, PollFollowPath)
XN_GAME_NATIVE(AKvAIController, PollFollowPathBlocked)
XN_GAME_NATIVE(AKvAIController, MakePathToRun)
XN_GAME_NATIVE(AKvAIController, FollowPath)
XN_GAME_NATIVE(AKvAIController, PickActorAdjust)
XN_GAME_NATIVE(AKvAIController, FollowPathTo)
XN_GAME_NATIVE(AKvAIController, CanWalkTo)
XN_GAME_NATIVE(AKvAIController, MoveToPosition)
XN_GAME_NATIVE(AKvAIController, FindNearbyWaitSpot)
XN_GAME_NATIVE(AKvAIController, ActorReachableFromLocation)

namespace
{
// A route is read as up to 16 entries of RouteCache, and a null entry ends a shorter one.
enum
{
    ROUTE_LENGTH = 16,
    // The engine's latent moves a wall bump also adjusts.
    LATENT_EngineMoveTo = 501,
    LATENT_EngineMoveToward = 503,
};

// An object without a state frame reads as 0, the same as no latent action running.
INT LatentMoveOf(const UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame ? Frame->LatentAction : 0;
}

void SetLatentMove(UObject* Object, INT Action)
{
    if (FStateFrame* Frame = Object->GetStateFrame())
        Frame->LatentAction = Action;
}

// V made unit length, or as it is when shorter than 1e-7.
FVector UnitOrAsIs(const FVector& V)
{
    // Dividing by a length near zero would blow up the result, so such a vector passes through
    // unchanged.
    const FLOAT Length = V.Size();
    return Length < 1e-7f ? V : V / Length;
}

// The distance from Point to the segment Start-End.
FLOAT DistanceToSegment(const FVector& Point, const FVector& Start, const FVector& End)
{
    const FVector Along = End - Start;
    // The dot product is not divided by the length, so it is compared with the squared length. For
    // a segment from 0 to 10 on X and the point (4, 3), it is 40 against 100: 0.4 of the way, at
    // distance 3. A segment of zero length leaves by the first return, before the division.
    const FLOAT Projection = (Point - Start) | Along;
    if (Projection <= 0.0f)
        return (Point - Start).Size();
    const FLOAT LengthSquared = Along.SizeSquared();
    if (Projection >= LengthSquared)
        return (Point - End).Size();
    return (Point - (Start + Along * (Projection / LengthSquared))).Size();
}

// A probe event (AnimEnd, Falling) only while the receiver's state probes it.
void SendProbedEvent(UObject* Receiver, const char* Name, void* Parms)
{
    const FName Event(Name);
    if (!IsProbed(Receiver, Event))
        return;
    if (UFunction* Function = Receiver->FindFunction(Event))
        Receiver->ProcessEvent(Function, Parms);
}

// The route search's rating of a node to run to: away from the enemy, near
// (by the search's weight); nodes the enemy sees, the anchor and ladder
// markers are not candidates.
FLOAT FindBestNodeToRun(ANavigationPoint* Node, APawn* Pawn, FLOAT)
{
    // MakePathToRun gives a cost to nodes the enemy can see, so any cost other than 0 rules a node
    // out as a goal. A rating of 0 means no candidate.
    if (Node->TraversalCost != 0 || Node == Pawn->Anchor || Node->IsA(AKvLadder::StaticClass()))
        return 0.0f;
    const APawn* Enemy = Pawn->Controller ? Pawn->Controller->Enemy : nullptr;
    if (!Enemy)
        return 0.0f;
    const FVector Away = UnitOrAsIs(Pawn->Location - Enemy->Location);
    const FVector Toward = UnitOrAsIs(Node->Location - Pawn->Location);
    // The dot product of the two unit directions is 1 straight away from the enemy and negative
    // toward it. At weight 500 a node straight away rates 0.002, one 60 degrees aside 0.001. A
    // weight of 0 or less counts as 1, which avoids a division by zero.
    return (Away | Toward) / (FLOAT)(Node->SearchWeight > 0 ? Node->SearchWeight : 1);
}
} // namespace

UBOOL AKvAIController::SetLocation(FVector NewLocation, UBOOL)
{
    // The place is written directly, with no collision test, and the call succeeds every time.
    Location = NewLocation;
    return 1;
}

/*-----------------------------------------------------------------------------
	Route walks.
-----------------------------------------------------------------------------*/

UBOOL AKvAIController::NextRouteStep()
{
    // The index moves before it is tested, so a walk prepared with -1 starts at entry 0. Callers
    // must have checked Pawn, and a 0 returned means the route has ended.
    const INT Index = ++m_iRouteCacheIndex;
    if (Index < 0 || Index >= ROUTE_LENGTH || !RouteCache[Index])
        return 0;
    Pawn->DesiredSpeed = 1.0f;
    MoveTarget = RouteCache[Index];
    Destination = MoveTarget->Location;
    // The time allowed for a leg comes from its length, so Destination has to be set first.
    Pawn->setMoveTimer((Destination - Pawn->Location).Size());
    // An actor in focus keeps the pawn's gaze; only without one does it look where it is going.
    if (!Focus)
        FocalPoint = Destination;
    return 1;
}

void AKvAIController::FollowPath(BYTE Pace, FName Label, UBOOL bContinue)
{
    if (!Pawn)
        return;
    PathEndLabel = Label;
    const INT Current = m_iRouteCacheIndex;
    // A fresh walk starts before entry 0. A continued one goes on from the current entry if the
    // pawn is still anchored there, and otherwise has to find its place again.
    if (!bContinue)
        m_iRouteCacheIndex = -1;
    else if (Current < 0 || Current >= ROUTE_LENGTH || RouteCache[Current] != Pawn->Anchor)
    {
        // The anchor further along: the walk resumes after it; off the
        // route, a new route to the same goal.
        INT Index = Current + 1 > 0 ? Current + 1 : 0;
        // Looks only ahead of the current entry. With the current one 2 and the anchor at 4, the
        // index becomes 4 and the walk goes on to 5.
        while (Index < ROUTE_LENGTH && RouteCache[Index] && RouteCache[Index] != Pawn->Anchor)
            Index++;
        if (Index < ROUTE_LENGTH && RouteCache[Index])
            m_iRouteCacheIndex = Index;
        else
        {
            if (!FindPath(FVector(0, 0, 0), RouteGoal, 1))
                return;
            // Entry 0 of the new route is taken as reached, so the walk goes on with entry 1.
            m_iRouteCacheIndex = 0;
        }
    }
    // Nothing left to walk to (the anchor ends the route): nothing starts.
    const INT Next = m_iRouteCacheIndex + 1;
    // Tested before any latent state is touched, so a walk with nothing ahead leaves the
    // controller without a new latent action.
    if (Next >= ROUTE_LENGTH || !RouteCache[Next])
        return;
    Pawn->bSlowedForArrival = 0;
    Pawn->DesiredSpeed = Pawn->MaxDesiredSpeed;
    SetLatentMove(this, KVLATENT_FollowPath);
    bAdjusting = 0;
    NextRouteStep();
    struct
    {
        BYTE Pace;
    } Parms{Pace};
    // The latent code and the first leg are in place before script hears of the movement.
    // Destination and MoveTarget are read again afterwards, so changes made by the event count.
    SendKvEvent(this, FName("KvSetMovement"), &Parms);
    // Script may have taken the pawn away.
    if (Pawn)
        Pawn->moveToward(Destination, MoveTarget);
}

void AKvAIController::execFollowPath(FFrame& Stack, void*)
{
    // The pace is evaluated into a whole word and cut to its low byte later, so a value wider than
    // a byte has room.
    DWORD PaceWord = 3;
    Stack.Step(Stack.Object, &PaceWord);
    P_GET_NAME(Label);
    P_GET_UBOOL(bContinue);
    P_FINISH;
    FollowPath((BYTE)(PaceWord & 0xFF), Label, bContinue);
}

void AKvAIController::execFollowPathTo(FFrame& Stack, void*)
{
    P_GET_VECTOR(Dest);
    DWORD PaceWord = 3;
    Stack.Step(Stack.Object, &PaceWord);
    P_GET_OBJECT_OPTX(AActor, Goal, nullptr);
    P_FINISH;
    // The controller marks the route's end at Dest.
    XLevel->FarMoveActor(this, Dest, 0, 0, 0, 0);
    // Without a goal actor the controller itself, just moved to Dest, serves as the end of the
    // route.
    MoveTarget = Goal ? FindPath(FVector(0, 0, 0), Goal, 1) : FindPath(Dest, this, 1);
    if (!MoveTarget)
    {
        SetLatentMove(this, 0);
        MoveResult = 2;
        return;
    }
    AActor* End = Goal ? Goal : this;
    // The end goes into the first free entry, after the last node: a route of three nodes gets it
    // at entry 3. NextRouteStep then walks to that actor's location, past the last node. A route
    // that fills all 16 entries gets no end.
    for (AActor*& Entry : RouteCache)
        if (!Entry || Entry == this)
        {
            Entry = End;
            break;
        }
    FollowPath((BYTE)(PaceWord & 0xFF), NAME_None, 0);
}

void AKvAIController::execPollFollowPath(FFrame&, void*)
{
    // A negative MoveTimer is also how AdjustFromWall calls off a walk: it is turned into a failed
    // result here.
    if (!Pawn || MoveTimer < 0.0f)
    {
        SetLatentMove(this, 0);
        MoveResult = 2;
        return;
    }
    // While a side-step runs, the route waits. Once AdjustLoc is reached the flag drops, and the
    // next poll heads for the leg's destination again.
    if (bAdjusting)
    {
        bAdjusting = !Pawn->moveToward(AdjustLoc, nullptr);
        return;
    }
    // Cleared first, so the value read below comes from this one move. A move that is over without
    // a result of 1 ends the whole walk as failed.
    MoveResult = 0;
    if (!Pawn->moveToward(Destination, MoveTarget))
        return;
    if (MoveResult != 1)
    {
        SetLatentMove(this, 0);
        MoveResult = 2;
        return;
    }
    const INT Index = m_iRouteCacheIndex;
    // The reached node becomes the anchor, which lets a continued FollowPath find its place. The
    // last entry may be a plain actor or the controller, hence the cast.
    if (Index >= 0 && Index < ROUTE_LENGTH)
        if (ANavigationPoint* Reached = Cast<ANavigationPoint>(RouteCache[Index]))
            Pawn->Anchor = Reached;
    // The next leg starts within the same poll, so the pawn does not pause at a node.
    if (NextRouteStep())
        Pawn->moveToward(Destination, MoveTarget);
    else
        SetLatentMove(this, 0);
}

void AKvAIController::execPollFollowPathBlocked(FFrame&, void*)
{
    // Gives up the blocked leg by moving on to the next entry and handing over to the normal poll.
    // At the end of the route the latent action stops.
    SetLatentMove(this, Pawn && NextRouteStep() ? KVLATENT_FollowPath : 0);
}

UBOOL AKvAIController::PickActorAdjust(AActor* Blocker)
{
    if (!Pawn || !Blocker)
        return 0;
    const FLOAT DX = Destination.X - Blocker->Location.X;
    const FLOAT DY = Destination.Y - Blocker->Location.Y;
    // Measured on the ground only, against twice the blocker's radius. With radius 30 the limit is
    // 60 units: an offset of 50 gives 2500 < 3600, so the destination counts as occupied.
    if (DX * DX + DY * DY < 4.0f * Blocker->CollisionRadius * Blocker->CollisionRadius)
    {
        // The blocker stands on the destination: a walk skips it.
        const INT Latent = LatentMoveOf(this);
        SetLatentMove(this, Latent == KVLATENT_FollowPath || Latent == KVLATENT_FollowPathBlocked
                                ? KVLATENT_FollowPathBlocked
                                : 0);
        return 0;
    }
    AKvPawn* GamePawn = Cast<AKvPawn>(Pawn);
    return GamePawn && GamePawn->PickActorAdjust(Blocker);
}

void AKvAIController::execPickActorAdjust(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(AActor, Blocker);
    P_FINISH;
    *(DWORD*)Result = PickActorAdjust(Blocker);
}

/*-----------------------------------------------------------------------------
	Moves to a point.
-----------------------------------------------------------------------------*/

void AKvAIController::execMoveToPosition(FFrame& Stack, void*)
{
    P_GET_VECTOR(Position);
    P_GET_ROTATOR(Facing);
    P_FINISH;
    // Starts at 0, which the poll reads as no result yet.
    MoveResult = 0;
    AKvPawn* GamePawn = Cast<AKvPawn>(Pawn);
    if (!GamePawn)
    {
        MoveResult = 2;
        return;
    }
    MoveTarget = nullptr;
    GamePawn->bSlowedForArrival = 0;
    GamePawn->DesiredSpeed = GamePawn->MaxDesiredSpeed;
    GamePawn->setMoveTimer((Position - GamePawn->Location).Size());
    SetLatentMove(this, KVLATENT_MoveToPosition);
    Destination = Position;
    // A focus actor would win over FocalPoint, so it is cleared for the wanted facing to take
    // effect.
    Focus = nullptr;
    // The pawn arrives looking along Facing.
    FocalPoint = Destination + Facing.Vector() * 200.0f;
    bAdjusting = 0;
    // The return value is not used; the poll asks again and ends the action on arrival.
    GamePawn->moveToPosition(Destination);
}

void AKvAIController::execPollMoveToPosition(FFrame&, void*)
{
    AKvPawn* GamePawn = Cast<AKvPawn>(Pawn);
    if (!GamePawn)
    {
        MoveResult = 2;
        SetLatentMove(this, 0);
        return;
    }
    if (bAdjusting)
        bAdjusting = !GamePawn->moveToPosition(AdjustLoc);
    // A side-step that finishes in this poll goes straight on to the real destination.
    if (!bAdjusting && GamePawn->moveToPosition(Destination))
        SetLatentMove(this, 0);
    // An action that ended without a recorded result counts as failed, so script does not see 0
    // after the move.
    if (LatentMoveOf(this) == 0 && MoveResult == 0)
        MoveResult = 2;
}

void AKvAIController::AdjustFromWall(FVector HitNormal, AActor* HitActor)
{
    const INT Latent = LatentMoveOf(this);
    // Only these moves read the adjustment made here; for any other latent action the bump changes
    // nothing.
    if (Latent != LATENT_EngineMoveTo && Latent != LATENT_EngineMoveToward && Latent != KVLATENT_FollowPath)
        return;
    if (!Pawn)
        return;
    AKvIORotatingDoor* Door = Cast<AKvIORotatingDoor>(HitActor);
    if (Door && MoveTarget && MoveTarget->IsA(AKvDoor::StaticClass()))
    {
        // A 64-unit side-step along the door's leaf, toward the door node's
        // side.
        bAdjusting = 1;
        // The sign of the cross product tells on which side of the leaf the node lies, and Up
        // turns the hit normal to suit. With the leaf along +X, the node at +Y and the normal -Y,
        // Up is +1 and the step goes 64 units toward -X; the mirrored case gives -X too.
        const FVector Leaf = Door->Rotation.Vector();
        const FVector Way = MoveTarget->Location - Pawn->Location;
        const FVector Up(0, 0, Way.X * Leaf.Y - Way.Y * Leaf.X < 0.0f ? 1.0f : -1.0f);
        AdjustLoc = Pawn->Location + (HitNormal ^ Up) * 64.0f;
        return;
    }
    // A second bump during a side-step means it did not help, so the move is called off through
    // the timer.
    if (bAdjusting)
        MoveTimer = -1.0f;
    else
    {
        bAdjusting = 1;
        if (!Pawn->PickWallAdjust(HitNormal))
            MoveTimer = -1.0f;
        else if (!Pawn->IsAnimating(0))
        {
            struct
            {
                INT Channel;
            } Parms{0};
            // A pawn standing without animation gets the event as though channel 0 had just
            // finished.
            SendProbedEvent(this, "AnimEnd", &Parms);
        }
    }
    // Pawn is tested again, since the event above runs script that may have taken it away.
    if (Pawn && Pawn->Physics == PHYS_Falling)
        SendProbedEvent(Pawn, "Falling", nullptr);
}

/*-----------------------------------------------------------------------------
	Questions about places.
-----------------------------------------------------------------------------*/

UBOOL AKvAIController::CanWalkTo(FVector Dest, INT)
{
    if (!Pawn)
        return 0;
    FCheckResult Floor(1.0f);
    // Looks for the floor from Dest down to 200 units below it.
    XLevel->SingleLineCheck(Floor, Pawn, Dest - FVector(0, 0, 200), Dest, 0x86);
    // Inside solid geometry, or over nothing within 200 units.
    if (Floor.Time == 0.0f || Floor.Time >= 1.0f)
        return 0;
    // This is where the pawn's centre would be on that floor. Both ends are raised by 33 so the
    // sweep passes over low steps, and the raise cancels out in the height test. For a pawn of
    // height 80 centred at 82.4, a floor at 20 gives 135.4 against 115.4 and passes; one at 40
    // does not.
    const FVector End = Floor.Location + FVector(0, 0, Pawn->CollisionHeight + 2.4f + 33.0f);
    const FVector Start = Pawn->Location + FVector(0, 0, 33.0f);
    // Another floor level.
    if (std::fabs(End.Z - Start.Z) >= 33.0f)
        return 0;
    FCheckResult Sweep(1.0f);
    const FVector Extent(Pawn->CollisionRadius, Pawn->CollisionRadius, Pawn->CollisionHeight);
    // The sweep uses the pawn's full collision size, so a gap too narrow for it counts as blocked.
    return XLevel->SingleLineCheck(Sweep, Pawn, End, Start, 0x296, Extent);
}

void AKvAIController::execCanWalkTo(FFrame& Stack, void* Result)
{
    P_GET_VECTOR(Dest);
    P_GET_INT_OPTX(Unused, 0);
    P_FINISH;
    *(DWORD*)Result = CanWalkTo(Dest, Unused);
}

FVector AKvAIController::FindNearbyWaitSpot(AActor* Target)
{
    if (!Target || !Pawn)
        return FVector(0, 0, 0);
    const FVector Ahead = Target->Rotation.Vector();
    // At the top of the ladder the pawn is on, wait in front of the marker;
    // elsewhere behind it.
    const AKvLadder* Ladder = Cast<AKvLadder>(Target);
    const UBOOL bFront = m_pawn && m_pawn->m_pLadder == Target && Ladder && Ladder->m_bIsTopOfLadder;
    const FLOAT Side = bFront ? 1.0f : -1.0f;
    // A, 100 units from the target, is where all three probes start; B, at 500, is the spot
    // wanted.
    FVector A = Target->Location + Ahead * (100.0f * Side);
    FVector B = Target->Location + Ahead * (500.0f * Side);
    // Both ends take the pawn's height, so the probes run level even when the target is higher or
    // lower.
    A.Z = B.Z = Pawn->Location.Z;
    const FVector Box(40, 40, 60);
    FVector Best(0, 0, 0);
    FLOAT BestDistance = 0.0f;
    // A clear probe to B over a floor gives B; a blocked one the farthest
    // hit so far.
    auto Probe = [&](const FVector& To, FLOAT FloorDepth, UBOOL bFirst) {
        FCheckResult Hit(1.0f);
        if (XLevel->SingleLineCheck(Hit, Pawn, To, A, 0x86, Box))
        {
            // A clear way without floor below its end is refused, and leaves Best as it was.
            FCheckResult Floor(1.0f);
            XLevel->SingleLineCheck(Floor, Pawn, To - FVector(0, 0, FloorDepth), To, 0x86);
            return Floor.Time < 1.0f;
        }
        const FLOAT Distance = (Hit.Location - A).Size();
        if (bFirst || Distance > BestDistance)
        {
            Best = Hit.Location;
            BestDistance = Distance;
        }
        return false;
    };
    if (Probe(B, 120.0f, 1))
        return B;
    // Then a quarter turn to each side, starting from A again and accepting a floor down to 200
    // units instead of 120.
    for (const INT Turn : {16384, -16384})
    {
        const FRotator Aside(Target->Rotation.Pitch, Target->Rotation.Yaw + Turn, Target->Rotation.Roll);
        B = A + Aside.Vector() * 500.0f;
        B.Z = Pawn->Location.Z;
        if (Probe(B, 200.0f, 0))
            return B;
    }
    // The farthest blocked point is the fallback. It stays the zero vector when all three probes
    // were clear but without a floor.
    return Best;
}

void AKvAIController::execFindNearbyWaitSpot(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Target);
    P_GET_VECTOR_REF(Spot);
    P_FINISH;
    const FVector Found = FindNearbyWaitSpot(Target);
    FLOAT* Out = (FLOAT*)SpotAddr;
    Out[0] = Found.X;
    Out[1] = Found.Y;
    Out[2] = Found.Z;
}

UBOOL AKvAIController::MakePathToRun()
{
    if (!Pawn || !Enemy)
        return 0;
    Pawn->clearPaths();
    // Nodes the enemy sees cost more the nearer they are to it.
    const FVector EnemyAt = Enemy->Location;
    for (ANavigationPoint* Node = Level->NavigationPointList; Node; Node = Node->NextNavigationPoint)
    {
        const INT Distance = appTrunc((EnemyAt - Node->Location).Size());
        FCheckResult Hit(1.0f);
        // A clear line to a node within 10000 units gives it a cost: 7000 at distance 3000, 1 at
        // 9999. The search can still route through it at that price, but FindBestNodeToRun refuses
        // it as the goal.
        if (Distance < 10000 && XLevel->SingleLineCheck(Hit, Enemy, EnemyAt, Node->Location, 0x286))
            Node->TraversalCost = 10000 - Distance;
    }
    // The first entry is tested as well, because the checks below read its location.
    if (Pawn->findPathToward(nullptr, FVector(0, 0, 0), &FindBestNodeToRun, 0, 0.0f) <= 0.0f || !RouteCache[0])
        return 0;
    // The first two legs must not pass the enemy.
    const FLOAT EnemyDistance = (EnemyAt - Pawn->Location).Size();
    // A leg is refused only if it comes within 500 units of the enemy and more than 10 nearer than
    // the pawn already is. With the enemy 300 away, a leg passing at 295 is allowed and one at 280
    // is not, so a pawn already close can still leave.
    auto PassesEnemy = [&](const FVector& From, const FVector& To) {
        const FLOAT Passing = DistanceToSegment(EnemyAt, From, To);
        return Passing < 500.0f && Passing < EnemyDistance - 10.0f;
    };
    // A refusal leaves the found route in RouteCache, so callers must go by the result and not by
    // the cache.
    if (PassesEnemy(Pawn->Location, RouteCache[0]->Location))
        return 0;
    if (RouteCache[1] && PassesEnemy(RouteCache[0]->Location, RouteCache[1]->Location))
        return 0;
    return 1;
}

void AKvAIController::execMakePathToRun(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(DWORD*)Result = MakePathToRun();
}

void AKvAIController::execActorReachableFromLocation(FFrame& Stack, void* Result)
{
    // Without a goal, or with either pawn pointer empty, the answer is 0 and no reach test is
    // made.
    P_GET_OBJECT(AActor, Goal);
    P_GET_VECTOR(From);
    P_FINISH;
    *(DWORD*)Result = Goal && Pawn && m_pawn && m_pawn->actorReachableFromLocation(Goal, From);
}
