// Reach specs: the paths of the navigation network, how one is measured
// with the path-building scout, how two compare and their debug colour.
#include <algorithm>
#include <cmath>

#include "core/XnMath.h"
#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The scout's probe sizes: the first that passes sets the path's size, the
// taller one replaces it when it passes too.
constexpr FLOAT ProbeRadius = 40.0f;
constexpr FLOAT ProbeHeights[2] = {60.0f, 85.0f};
constexpr DWORD TRACE_ReachSight = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry;

// Puts the scout at Start: lifted clear of a based point or a ladder and
// lowered back, else at the point itself; a walking scout then stands on
// the floor under it. 0 when it cannot be placed.
UBOOL PlaceScout(ULevel* Level, APawn* Scout, ANavigationPoint* Start)
{
    UBOOL bPlaced = 0;
    if (Start->Base || Cast<ALadder>(Start))
    {
        // The lift makes the two bottoms level and adds the scout's extra radius. A 40 by 60 scout
        // at a point of radius 30 and height 50 is lifted 10 + 10 = 20, then moved down by the
        // same 20.
        const FLOAT Lift = (Scout->CollisionHeight - Start->CollisionHeight) +
                           std::max(0.0f, Scout->CollisionRadius - Start->CollisionRadius);
        if (Level->FarMoveActor(Scout, Start->Location + FVector(0, 0, Lift), 0, 0, 0, 0))
        {
            FCheckResult Hit(1.0f);
            Level->MoveActor(Scout, FVector(0, 0, -Lift), Scout->Rotation, Hit, 0, 0, 0, 0, 0);
            bPlaced = 1;
        }
    }
    if (!bPlaced && !Level->FarMoveActor(Scout, Start->Location, 0, 0, 0, 0))
        return 0;
    if (Scout->Physics == PHYS_Walking)
    {
        FCheckResult Hit(1.0f);
        Level->MoveActor(Scout, FVector(0, 0, -Start->CollisionHeight), Scout->Rotation, Hit, 0, 0, 0, 0, 0);
    }
    return 1;
}
} // namespace

void UReachSpec::Init()
{
    Distance = CollisionRadius = CollisionHeight = MaxLandingVelocity = 0;
    ReachFlags = 0;
    bPruned = 0;
    bForced = 0;
    Start = End = nullptr;
}

// Gives the scout fixed walking abilities, which stay set afterwards, and measures the path
// between PrePath and PostPath. The result is kept in a local so that both points get their
// PostPath on failure too.
INT UReachSpec::defineFor(ANavigationPoint* InStart, ANavigationPoint* InEnd, APawn* Scout)
{
    Start = InStart;
    End = InEnd;
    Scout->Physics = PHYS_Walking;
    Scout->JumpSpeed = 420.0f;
    Scout->bCanWalk = 1;
    Scout->bCanJump = 1;
    Scout->bCanClimbLadders = 1;
    Scout->bCanFly = 0;
    Scout->GroundSpeed = 600.0f;
    Scout->MaxFallSpeed = 590.0f;
    Start->PrePath();
    End->PrePath();
    const INT Result = findBestReachable(Scout);
    Start->PostPath();
    End->PostPath();
    return Result;
}

INT UReachSpec::findBestReachable(APawn* Scout)
{
    ULevel* Level = Scout->XLevel;
    Scout->SetCollisionSize(ProbeRadius, ProbeHeights[0]);
    if (!PlaceScout(Level, Scout, Start))
        return 0;
    AScout* TheScout = Cast<AScout>(Scout);
    if (TheScout)
        TheScout->MaxLandingVelocity = 0.0f;

    FCheckResult Sight(1.0f);
    // Time stays 1 when nothing is in the way. The first line starts at the top of Start; only if
    // that is blocked does a second one, from the scout's own place, decide.
    Level->SingleLineCheck(Sight, Scout, End->Location, Start->Location + FVector(0, 0, Start->CollisionHeight),
                           TRACE_ReachSight);
    if (Sight.Time != 1.0f)
    {
        FCheckResult Again(1.0f);
        Level->SingleLineCheck(Again, Scout, End->Location, Scout->Location, TRACE_ReachSight);
        if (Again.Time != 1.0f)
            return 0;
    }
    const INT Flags = Scout->actorReachable(End, 1, 1);
    if (!Flags)
        return 0;
    // Landing speed and flags are taken here, before the taller probe runs, so they describe the
    // walk of the 60 high scout. Up to this point a failure leaves the spec's measures as they
    // were.
    MaxLandingVelocity = TheScout ? appTrunc(TheScout->MaxLandingVelocity) : 0;
    ReachFlags = (DWORD)Flags;

    FLOAT BestHeight = ProbeHeights[0];
    Scout->SetCollisionSize(ProbeRadius, ProbeHeights[1]);
    // The scout must be placed again, since the first walk and the new size make its old place
    // useless. A failure here only keeps the height at 60; the path still counts.
    if (PlaceScout(Level, Scout, Start) && Scout->actorReachable(End, 1, 1))
        BestHeight = ProbeHeights[1];
    CollisionRadius = appTrunc(ProbeRadius);
    CollisionHeight = appTrunc(BestHeight);
    Distance = appTrunc((End->Location - Start->Location).Size());
    return 1;
}

// True when this path is no harder to use than Other: at least as wide and high, with no flag
// Other lacks. A landing speed up to 590 is accepted even if Other's is lower, so 500 against 300
// passes and 600 against 300 does not. Two paths can each fail against the other.
UBOOL UReachSpec::operator<=(const UReachSpec& Other) const
{
    return CollisionRadius >= Other.CollisionRadius && CollisionHeight >= Other.CollisionHeight &&
           (ReachFlags | Other.ReachFlags) == Other.ReachFlags &&
           MaxLandingVelocity <= std::max(Other.MaxLandingVelocity, 590);
}

FPlane UReachSpec::PathColor() const
{
    // The first match wins, so the order of the tests ranks the flags when a path has several.
    if (ReachFlags & REACH_Blocked)
        return FPlane(1, 0, 0, 0);
    if (ReachFlags & (0x800 | REACH_Common))
        return FPlane(1, 1, 0, 0);
    if (ReachFlags & REACH_Proscribed)
        return FPlane(1, 0, 0, 0);
    if (ReachFlags & REACH_Special)
        return FPlane(1, 0, 1, 0);
    if (ReachFlags & REACH_Ladder)
        return FPlane(1, 0.5f, 1, 0);
    if (CollisionRadius >= 40 && CollisionHeight >= 85 && !(ReachFlags & REACH_Fly))
        return FPlane(1, 1, 1, 0);
    return FPlane(0, 0, 1, 0);
}

// Looks only at direct paths out of this point. With several to the same Dest the first in the
// list is returned.
UReachSpec* ANavigationPoint::GetReachSpecTo(ANavigationPoint* Dest)
{
    for (UReachSpec* Spec : ReachSpecs)
        if (Spec && Spec->End == Dest)
            return Spec;
    return nullptr;
}
