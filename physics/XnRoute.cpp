// Route finding: the pawn's start and end anchors, the best-first search
// over the reach specs its size and abilities may use, and the route cache
// the controller walks. A search keeps its state in the navigation points
// and uses no heap.
#include "core/XnMath.h"
#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Also the ceiling of a usable route: a path is taken only if its total is below the end point's
// weight, so a total of 10000000 or more never enters an unreached point.
constexpr INT UnreachedWeight = 10000000;
// This is 1200 squared, compared with squared distances to save the square root.
constexpr INT AnchorRangeSquared = 1440000;
constexpr INT InsertionStepLimit = 501;
constexpr DWORD TRACE_RouteSight = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry | TRACE_StopAtFirstHit;
constexpr DWORD TRACE_RouteFloor =
    TRACE_PawnMove | TRACE_WorldGeometry | TRACE_Blocking | TRACE_Others | TRACE_Volumes | TRACE_Level |
    TRACE_Movers | TRACE_Pawns;

// Sums of costs and weights stop at the ends of the 32-bit range.
INT SaturatingAdd(INT A, INT B)
{
    // The sum is made in 64 bits, where two 32-bit values cannot overflow, and clamped afterwards.
    // INT_MAX plus 1 gives INT_MAX instead of a negative weight that would look like the best
    // route.
    const SQWORD Sum = (SQWORD)A + (SQWORD)B;
    return Sum > INT_MAX ? INT_MAX : Sum < INT_MIN ? INT_MIN : (INT)Sum;
}

INT TruncatedDistanceSquared(const FVector& A, const FVector& B)
{
    return appTrunc((A - B).SizeSquared());
}

// The point script's extra cost of a forced path into it; 0 without an
// answer.
INT SpecialCost(ANavigationPoint* End, APawn* Pawn, UReachSpec* Spec)
{
    static const FName SpecialCostName("SpecialCost");
    UFunction* Function = End->FindFunction(SpecialCostName);
    if (!Function)
        return 0;
    // The fields are the script function's parameters in order, with the return value last.
    // ProcessEvent works on this memory directly, so order and types must match the script's
    // declaration.
    struct
    {
        APawn* Pawn;
        UReachSpec* Path;
        INT ReturnValue;
    } Parms{Pawn, Spec, 0};
    End->ProcessEvent(Function, &Parms);
    return Parms.ReturnValue;
}

// Whether Point is on the forward chain from First (which ends at null).
UBOOL OnChain(const ANavigationPoint* First, const ANavigationPoint* Point)
{
    for (const ANavigationPoint* N = First; N; N = N->NextInSearch)
        if (N == Point)
            return 1;
    return 0;
}
} // namespace

FLOAT FindEndPoint(ANavigationPoint* Node, APawn*, FLOAT)
{
    // The rating used when the caller gives none. Since breadthPathTo stops at 1, the search ends
    // as soon as it visits the marked goal.
    return Node->bSearchGoal ? 1.0f : 0.0f;
}

void ANavigationPoint::ClearSearchState()
{
    // The high weight lets the first path that arrives win, and a null PrevInSearch tells
    // breadthPathTo that the point is not yet linked into its list.
    SearchWeight = UnreachedWeight;
    NextInSearch = PrevInSearch = SearchParent = nullptr;
    bSearchGoal = 0;
    TraversalCost = BaseCost;
}

void APawn::clearPaths()
{
    for (ANavigationPoint* N = Level ? Level->NavigationPointList : nullptr; N; N = N->NextNavigationPoint)
        N->ClearSearchState();
}

/*-----------------------------------------------------------------------------
	Candidate lists.
-----------------------------------------------------------------------------*/

void FSortedPathList::addPath(ANavigationPoint* Node, INT InDist)
{
    INT i = NumPoints;
    // The list runs from near to far. A distance beyond the last entry skips the scan and goes to
    // the end; otherwise i stops at the first entry not below InDist. Adding 200 to 100, 200, 300
    // gives i = 1, ahead of the equal one.
    if (NumPoints == 0 || Dist[NumPoints - 1] >= InDist)
        for (i = 0; i < NumPoints && Dist[i] < InDist; i++)
        {
        }
    if (i >= MAX_POINTS)
        return;
    // Entries move back from the end so that none is overwritten before it is copied. When the
    // list is full the farthest one drops out.
    for (INT j = NumPoints < MAX_POINTS ? NumPoints : MAX_POINTS - 1; j > i; j--)
    {
        Path[j] = Path[j - 1];
        Dist[j] = Dist[j - 1];
    }
    Path[i] = Node;
    Dist[i] = InDist;
    if (NumPoints < MAX_POINTS)
        NumPoints++;
}

ANavigationPoint* FSortedPathList::findStartAnchor(APawn* Searcher)
{
    ULevel* Level = Searcher->XLevel;
    // Nearest first, so the first point that passes is the answer. The line checks come before
    // actorReachable and spare it for points out of sight.
    for (INT i = 0; i < NumPoints; i++)
    {
        ANavigationPoint* N = Path[i];
        if (N->bExcludedFromPaths)
            continue;
        FCheckResult Hit(1.0f);
        Level->SingleLineCheck(Hit, Searcher, N->Location, Searcher->Location, TRACE_RouteSight);
        if (Hit.Actor)
        {
            Hit = FCheckResult(1.0f);
            Level->SingleLineCheck(Hit, Searcher, N->Location + FVector(0, 0, N->CollisionHeight),
                                   Searcher->Location + FVector(0, 0, Searcher->CollisionHeight), TRACE_RouteSight);
        }
        if (!Hit.Actor && Searcher->actorReachable(N, 1, 1))
            return N;
    }
    return nullptr;
}

ANavigationPoint* FSortedPathList::findEndAnchor(APawn* Searcher, AActor* GoalActor, FVector EndLocation,
                                                 UBOOL bAnyVisible)
{
    ULevel* Level = Searcher->XLevel;
    // The reach tests below start from the candidate points, so the searcher itself is moved to
    // each in turn. Its real place is kept here and restored before returning.
    const FVector RealLocation = Searcher->Location;
    ANavigationPoint* Fallback = nullptr;
    ANavigationPoint* Answer = nullptr;
    for (INT i = 0; i < NumPoints && !Answer; i++)
    {
        ANavigationPoint* N = Path[i];
        if (N->bExcludedFromPaths)
            continue;
        FCheckResult Hit(1.0f);
        Level->SingleLineCheck(Hit, Searcher, EndLocation, N->Location, TRACE_RouteSight);
        // A line stopped by the goal itself has arrived, so the point is accepted without a reach
        // test.
        if (Hit.Actor && GoalActor && Hit.Actor == GoalActor)
        {
            Answer = N;
            break;
        }
        if (Hit.Actor)
        {
            const FVector Raised = N->Location + FVector(0, 0, N->CollisionHeight);
            const FVector Target = GoalActor ? EndLocation + FVector(0, 0, GoalActor->CollisionHeight) : EndLocation;
            Hit = FCheckResult(1.0f);
            Level->SingleLineCheck(Hit, Searcher, Target, Raised, TRACE_RouteSight);
            if (Hit.Actor)
                continue;
        }
        // The height difference sets the searcher's bottom level with the point's: a half height
        // of 80 at a point of 50 puts the centre 30 higher. A point where it does not fit is
        // skipped.
        if (!Level->FarMoveActor(Searcher, N->Location + FVector(0, 0, Searcher->CollisionHeight - N->CollisionHeight),
                                 1, 1, 0, 0))
            continue;
        if (GoalActor ? Searcher->actorReachable(GoalActor, 1, 1) : Searcher->pointReachable(EndLocation, 1))
            Answer = N;
        else if (bAnyVisible && !Fallback)
            Fallback = N;
    }
    if (Searcher->Location != RealLocation)
        Level->FarMoveActor(Searcher, RealLocation, 1, 1, 0, 0);
    return Answer ? Answer : Fallback;
}

/*-----------------------------------------------------------------------------
	The search.
-----------------------------------------------------------------------------*/

FLOAT APawn::findPathToward(AActor* Goal, FVector Dest, FRouteRating Rating, INT bClearPaths, FLOAT BestWeight)
{
    // Returns 0 when there is no route. Otherwise the result is the rating of the point found, or
    // a plain distance when one anchor serves both ends, so only its being above 0 compares
    // between calls.
    NextPathRadius = 0.0f;
    AController* C = Controller;
    if (!C || !Level || !Level->NavigationPointList)
        return 0.0f;

    // A falling goal counts as the place it is falling from.
    if (Goal && Physics != PHYS_Flying)
        if (APawn* GoalPawn = Cast<APawn>(Goal); GoalPawn && GoalPawn->Physics == PHYS_Falling)
        {
            const FVector Was = GoalPawn->Location;
            GoalPawn->jumpLanding(GoalPawn->Velocity, 0);
            Dest = Was;
            Goal = nullptr;
        }

    const FVector RealLocation = Location;
    FLOAT StartDist = 0.0f;
    FLOAT EndDist = 0.0f;
    ANavigationPoint* EndAnchor = nullptr;
    if (Goal)
    {
        Dest = Goal->Location;
        if (Physics == PHYS_Walking)
        {
            FCheckResult Hit(1.0f);
            XLevel->SingleLineCheck(Hit, this, Goal->Location - FVector(0, 0, 1000.0f), Goal->Location,
                                    TRACE_RouteFloor, FVector(CollisionRadius, CollisionRadius, CollisionHeight));
            // Time is the part of the 1000 unit sweep done before the hit: 0.05 puts Dest 50 below
            // the goal's centre. With no floor Time stays 1 and Dest is 1000 below.
            Dest.Z = Goal->Location.Z - 1000.0f * Hit.Time;
        }
        if (ANavigationPoint* Point = Cast<ANavigationPoint>(Goal))
            EndAnchor = Point;
        else if (APawn* GoalPawn = Cast<APawn>(Goal); GoalPawn && GoalPawn->ValidAnchor())
        {
            EndAnchor = GoalPawn->Anchor;
            EndDist = (EndAnchor->Location - Dest).Size();
        }
    }
    if (Anchor && !ValidAnchor())
        Anchor = nullptr;

    // The point list is walked only if an anchor is missing. With a Rating no end anchor is
    // needed, because the rating picks the end.
    if (!Anchor || (!EndAnchor && !Rating))
    {
        // Repeats no failed anchor search while the pawn is within about 3.2 units (the root of
        // 10) of the place where it failed.
        if (bAnchorSearchFailed && (Location - LastAnchorFailLocation).SizeSquared() < 10.0f)
            return 0.0f;
        FSortedPathList StartList;
        FSortedPathList EndList;
        for (ANavigationPoint* N = Level->NavigationPointList; N; N = N->NextNavigationPoint)
        {
            // Clearing comes before the blocked test, so blocked points lose their old search
            // state as well.
            if (bClearPaths)
                N->ClearSearchState();
            if (N->bPathBlocked)
                continue;
            if (!Anchor)
                if (const INT D = TruncatedDistanceSquared(Location, N->Location); D < AnchorRangeSquared)
                    StartList.addPath(N, D);
            if (!EndAnchor && !Rating)
                if (const INT D = TruncatedDistanceSquared(Dest, N->Location); D < AnchorRangeSquared)
                    EndList.addPath(N, D);
        }
        if (!Anchor)
        {
            Anchor = StartList.findStartAnchor(this);
            if (!Anchor)
            {
                bAnchorSearchFailed = 1;
                LastAnchorFailLocation = Location;
                return 0.0f;
            }
            StartDist = (Anchor->Location - Location).Size();
            // A pawn already touching its anchor counts as there. With radii 34 and 40, a distance
            // of 70 becomes 0, and SetRouteCache then leaves the anchor out of the route.
            if (StartDist <= CollisionRadius + Anchor->CollisionRadius && !Anchor->bReachPrecisely)
                StartDist = 0.0f;
        }
        if (!EndAnchor && !Rating)
        {
            if (EndList.NumPoints)
                EndAnchor = EndList.findEndAnchor(this, Goal, Dest, Goal && C->AcceptNearbyPath(Goal));
            if (!EndAnchor)
                return 0.0f;
            EndDist = (EndAnchor->Location - Dest).Size();
        }
        if (EndAnchor == Anchor)
        {
            // One point for start and end: straight to the goal, or through
            // the point when the goal lies beyond it.
            UBOOL bStraight;
            if (ReachedDestination(Anchor->Location - Location, Goal))
            {
                if (!Goal)
                    return 0.0f;
                bStraight = 1;
            }
            else
            {
                const FVector ToDest = (Dest - Anchor->Location).SafeNormal();
                const FVector ToPawn = (Location - Anchor->Location).SafeNormal();
                // Straight when the pawn and Dest lie in nearly the same direction from the
                // anchor, within about 26 degrees; going through the anchor would then be a
                // detour.
                bStraight = (ToDest | ToPawn) > 0.9f;
            }
            C->RouteCache[0] = bStraight ? Goal : Anchor;
            C->RouteCache[1] = nullptr;
            C->RouteGoal = C->RouteCache[0];
            return (Location - Dest).Size();
        }
    }
    else if (bClearPaths)
        clearPaths();

    // The mark must come after the clearing above, which would wipe it.
    if (EndAnchor)
        EndAnchor->bSearchGoal = 1;
    XLevel->FarMoveActor(this, RealLocation, 1, 1, 0, 0);
    // Starting at StartDist makes the walk to the anchor part of each point's weight.
    Anchor->SearchWeight = appTrunc(StartDist);
    ANavigationPoint* Best = breadthPathTo(Rating ? Rating : &FindEndPoint, Anchor, calcMoveFlags(), &BestWeight);
    if (!Best)
        return 0.0f;
    C->SetRouteCache(Best, StartDist, EndDist);
    return BestWeight;
}

ANavigationPoint* APawn::breadthPathTo(FRouteRating Rating, ANavigationPoint* Start, INT MoveFlags, FLOAT* Weight)
{
    if (!Start)
        return nullptr;
    const INT Radius = appTrunc(bCanCrouch ? CrouchRadius : CollisionRadius);
    // A pawn that can crouch is measured crouched, so paths too low for it standing stay open.
    const INT Height = appTrunc(bCanCrouch ? CrouchHeight : CollisionHeight);
    const INT MaxFall = appTrunc(MaxFallSpeed);
    // Paths lower than the class's standing height cost their distance
    // times this; a pawn that cannot walk slowly (factor 0 or below) skips
    // them.
    const UBOOL bCanWalkLow = WalkSpeedFactor > 0.0f;
    // A walking factor of 0.5 gives 2.2, so a low path of 100 costs 220 plus the end point's
    // TraversalCost.
    const FLOAT LowFactor = bCanWalkLow ? 1.1f / WalkSpeedFactor : 0.0f;
    const FLOAT DefaultHeight = ((const APawn*)GetClass()->GetDefaultObject())->CollisionHeight;

    ANavigationPoint* Best = nullptr;
    INT Passes = 0;
    // LastAdd is a second place to start insertions from, so that long lists need not be scanned
    // from Current. NumNodes and Advanced steer it towards the middle of the waiting points.
    ANavigationPoint* LastAdd = Start;
    INT NumNodes = 1;
    INT Advanced = 0;
    for (ANavigationPoint* Current = Start; Current; Current = Current->NextInSearch)
    {
        const FLOAT W = Rating(Current, this, *Weight);
        if (W > *Weight)
        {
            *Weight = W;
            Best = Current;
        }
        // Tested when a point is visited, not when it is first linked, so a cheaper way to the
        // goal found in between still counts.
        if (*Weight >= 1.0f)
            return Best;
        const INT Old = Passes++;
        // From the 252nd visit on, any rating above 0 is good enough to stop. Otherwise the count
        // goes back to 200 and the test comes again 52 visits later.
        if (Old >= 251)
        {
            if (*Weight > 0.0f)
                return Best;
            Passes = 200;
        }
        // A blocked point is still rated, so it can end a route but not lead on to others.
        if (!Current->bPathBlocked)
            for (UReachSpec* Spec : Current->ReachSpecs)
            {
                // The low ten flag bits are abilities the path demands. Flags 5 against move flags
                // 1 give 5 and 1, so the path is skipped; against 7 both sides are 5 and it
                // passes.
                if (!Spec || !Spec->End || Spec->CollisionRadius < Radius || Spec->CollisionHeight < Height ||
                    (Spec->ReachFlags & 0x3FF) != (Spec->ReachFlags & (DWORD)MoveFlags) ||
                    Spec->MaxLandingVelocity > MaxFall)
                    continue;
                ANavigationPoint* End = Spec->End;
                INT Cost;
                if (Spec->bForced && End->bScriptedPathCost)
                    Cost = SaturatingAdd(Spec->Distance, SpecialCost(End, this, Spec));
                else if ((FLOAT)Spec->CollisionHeight >= DefaultHeight)
                    Cost = SaturatingAdd(Spec->Distance, End->TraversalCost);
                else if (bCanWalkLow)
                    Cost = appTrunc((FLOAT)End->TraversalCost + LowFactor * (FLOAT)Spec->Distance);
                else
                    continue;
                const INT NewWeight = SaturatingAdd(Cost, Current->SearchWeight);
                // Equal totals keep the older parent. A point is linked again only for a strictly
                // lower weight.
                if (NewWeight >= End->SearchWeight)
                    continue;
                End->SearchParent = Current;
                // A point already in the list is taken out first, then put back at the place of
                // its lower weight.
                if (ANavigationPoint* Prev = End->PrevInSearch)
                {
                    Prev->NextInSearch = End->NextInSearch;
                    if (End->NextInSearch)
                        End->NextInSearch->PrevInSearch = Prev;
                    if (LastAdd == End)
                    {
                        if (NewWeight < Prev->SearchWeight)
                            LastAdd = Prev;
                    }
                    else if (LastAdd->SearchWeight < End->SearchWeight && NewWeight < LastAdd->SearchWeight)
                        NumNodes--;
                }
                else if (LastAdd->SearchWeight < NewWeight)
                    NumNodes++;
                else
                    NumNodes--;
                // Written only now because the counting above compares with the old weight; the
                // choice of From below needs the new one.
                End->SearchWeight = NewWeight;

                // In order, before every point of equal weight after From.
                ANavigationPoint* From = LastAdd->SearchWeight < NewWeight ? LastAdd : Current;
                // Exceeding the step limit gives up the whole search, and findPathToward then
                // returns 0.
                for (INT Steps = 0; From->NextInSearch && From->NextInSearch->SearchWeight < NewWeight;
                     From = From->NextInSearch)
                    if (++Steps > InsertionStepLimit)
                        return nullptr;
                ANavigationPoint* Next = From->NextInSearch;
                if (Next != End)
                {
                    if (Next)
                        Next->PrevInSearch = End;
                    End->NextInSearch = Next;
                    From->NextInSearch = End;
                    End->PrevInSearch = From;
                }
            }
        // A start with three new neighbours, all heavier than it, brings NumNodes from 1 to 4 and
        // here to 5, so LastAdd moves on by 5 / 2 = 2 points.
        NumNodes++;
        while (Advanced < NumNodes / 2)
        {
            Advanced++;
            if (LastAdd->NextInSearch)
                LastAdd = LastAdd->NextInSearch;
        }
    }
    return Best;
}

void AController::SetRouteCache(ANavigationPoint* EndPath, FLOAT StartDist, FLOAT EndDist)
{
    RouteGoal = EndPath;
    if (!EndPath)
        return;
    // The weight already holds the way to the start anchor, so only the last stretch from the end
    // point to the goal is added.
    RouteLength = (FLOAT)EndPath->SearchWeight + EndDist;
    // The parent links, reversed into a forward chain; a point met again
    // (a search over stale or negative weights can leave a loop) ends it.
    EndPath->NextInSearch = nullptr;
    // NextInSearch now changes from search order to route order. The end's link had to be cleared
    // first, as OnChain and the cache loop rely on the null there.
    ANavigationPoint* First = EndPath;
    while (First->SearchParent && !OnChain(First, First->SearchParent))
    {
        First->SearchParent->NextInSearch = First;
        First = First->SearchParent;
    }
    // A StartDist of 0 means the pawn is at the first point already, so the route begins with the
    // next one, unless the first is also the last.
    if (!Pawn || StartDist <= 0.0f)
    {
        if (First->NextInSearch)
            First = First->NextInSearch;
    }
    else if (ANavigationPoint* Second = First->NextInSearch)
    {
        // Cut the corner to the second point when it is in reach.
        const FLOAT ToSecond = (Second->Location - Pawn->Location).Size();
        const FLOAT Leg = (Second->Location - First->Location).Size();
        // With StartDist 300 and Leg 500 the limit is 0.85 * 800 = 680: a second point 600 away is
        // tested, one 700 away is not.
        if (ToSecond < 1200.0f && ToSecond < 0.85f * (StartDist + Leg))
        {
            FCheckResult Hit(1.0f);
            XLevel->SingleLineCheck(Hit, this, Second->Location, Pawn->Location, TRACE_RouteSight);
            if (!Hit.Actor && Pawn->actorReachable(Second, 1, 1))
                First = Second;
        }
    }
    // Entries past the end of the route become null. A route longer than the cache is cut off,
    // while RouteGoal still names its real end.
    ANavigationPoint* Point = First;
    for (AActor*& Entry : RouteCache)
    {
        Entry = Point;
        Point = Point ? Point->NextInSearch : nullptr;
    }
    if (Pawn && RouteCache[1])
    {
        ANavigationPoint* From = Cast<ANavigationPoint>(RouteCache[0]);
        ANavigationPoint* To = Cast<ANavigationPoint>(RouteCache[1]);
        // The points may have no direct path between them, and the radius is then 0.
        UReachSpec* Spec = From && To ? From->GetReachSpecTo(To) : nullptr;
        Pawn->NextPathRadius = Spec ? (FLOAT)Spec->CollisionRadius : 0.0f;
    }
}
