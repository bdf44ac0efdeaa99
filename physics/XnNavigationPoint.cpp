// Navigation points' own operations: recording their paths (measured,
// forced, proscribed, ladder, door and warp-zone paths), pruning redundant
// ones, reviewing reachability, and what a new or moved point tells the
// level. No operation here drives a whole build: tools/PathBuilder does.
#include <algorithm>

#include "core/FOutputDevice.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Class flag of points that must stand on a base and keep apart from
// others.
constexpr DWORD CLASS_NavigationBase = 0x200;
// Paths are measured up to 1200 units.
constexpr FLOAT MaxPathDistSquared = 1440000.0f;

// Without GWarn the message is dropped and the caller carries on.
void MapCheck(INT Type, AActor* Actor, const char* Message)
{
    if (GWarn)
        GWarn->MapCheck_Add(Type, Actor, Message);
}

// Makes a path record owned by the level's outer object, or by the transient package when the
// point has no level. The recording methods hold one such record as a spare and make another only
// after handing it to a path list.
UReachSpec* NewReachSpec(ANavigationPoint* Point)
{
    UObject* Outer = Point->XLevel ? Point->XLevel->GetOuter() : (UObject*)UObject::GetTransientPackage();
    return ConstructObject<UReachSpec>(UReachSpec::StaticClass(), Outer, NAME_None, 4);
}

// The fraction is cut off: 99.9 units become 99.
INT TruncDistance(const AActor* A, const AActor* B)
{
    return appTrunc((A->Location - B->Location).Size());
}

// A path set by rule (not measured), appended to Start's paths.
void AddRulePath(UReachSpec* Spec, ANavigationPoint* Start, ANavigationPoint* End, INT Radius, INT Height,
                 DWORD Flags, INT Distance)
{
    Spec->Init();
    Spec->CollisionRadius = Radius;
    Spec->CollisionHeight = Height;
    Spec->ReachFlags = Flags;
    Spec->Start = Start;
    Spec->End = End;
    Spec->Distance = Distance;
    Start->ReachSpecs.AddItem(Spec);
}

// Removes the paths marked bPruned, from the last down, and gives back the
// spare capacity.
void RemovePruned(TArray<UReachSpec*>& Specs)
{
    // Going down keeps the indices still to be visited valid, since a removal shifts only the
    // entries after it.
    for (INT i = Specs.Num() - 1; i >= 0; i--)
        if (Specs(i) && Specs(i)->bPruned)
            Specs.Remove(i);
    Specs.Shrink();
}

// The movers of a door's chain, each once (a chain that loops is walked up
// to its first repeat).
template <class F>
void ForEachDoorMover(AMover* First, F&& Visit)
{
    TArray<AMover*> Seen;
    for (AMover* Mover = First; Mover && !Seen.ContainsItem(Mover); Mover = Mover->Follower)
    {
        Seen.AddItem(Mover);
        Visit(Mover);
    }
}
} // namespace

/*-----------------------------------------------------------------------------
	Lifetime and edits.
-----------------------------------------------------------------------------*/

void ANavigationPoint::Destroy()
{
    AActor::Destroy();
}

// The point's paths, and so the level's network, are out of date.
void ANavigationPoint::Spawned()
{
    if (Level)
        Level->bPathsRebuilt = 0;
    bPathsDirty = 1;
}

// A moved point needs its paths measured again just as a new one does.
void ANavigationPoint::PostEditMove()
{
    Spawned();
}

// Cuts the point out of the lists and drops its paths. Emptying the array releases the pointers,
// without destroying the path objects here.
void ANavigationPoint::ClearPaths()
{
    NextNavigationPoint = nullptr;
    NextInSearch = nullptr;
    PrevInSearch = nullptr;
    SearchParent = nullptr;
    ReachSpecs.Empty();
}

// The volume's list head is cleared while MyLadder is still known. Each ladder clears just its own
// link, so the list is fully taken apart once all its ladders have been through here.
void ALadder::ClearPaths()
{
    ANavigationPoint::ClearPaths();
    if (MyLadder)
        MyLadder->LadderList = nullptr;
    NextLadder = nullptr;
    MyLadder = nullptr;
}

/*-----------------------------------------------------------------------------
	Names and rules.
-----------------------------------------------------------------------------*/

UBOOL ANavigationPoint::IsIdentifiedAs(FName ActorName)
{
    return ActorName == GetFName();
}

// Together with the overrides below, this lets a ProscribedPaths entry name the thing a point
// stands for, such as a warp zone, script, mover or ladder volume. ForcedPaths does not go through
// here: it matches the point's own name only.
UBOOL AWarpZoneMarker::IsIdentifiedAs(FName ActorName)
{
    return ActorName == GetFName() || (MarkedWarpZone && ActorName == MarkedWarpZone->GetFName());
}

UBOOL AAIMarker::IsIdentifiedAs(FName ActorName)
{
    return ActorName == GetFName() || (MarkedScript && ActorName == MarkedScript->GetFName());
}

UBOOL ADoor::IsIdentifiedAs(FName ActorName)
{
    return ActorName == GetFName() || (MyDoor && ActorName == MyDoor->GetFName());
}

UBOOL AAutoLadder::IsIdentifiedAs(FName ActorName)
{
    return ActorName == GetFName() || (MyLadder && ActorName == MyLadder->GetFName());
}

// Returns 0 when a path may be measured, 1 when none may be, and 2 when Nav is named in
// ProscribedPaths and the ban itself is to be recorded. Direction and distance are tested first,
// so a named point more than 1200 units away yields 1 and leaves no record.
UBOOL ANavigationPoint::ProscribedPathTo(ANavigationPoint* Nav)
{
    const FVector Delta = Nav->Location - Location;
    // The dot product is positive just for points ahead of the facing direction. A point exactly
    // to the side gives 0 and is refused like one behind.
    if (bForwardPathsOnly && (Rotation.Vector() | Delta) <= 0.0f)
        return 1;
    if (Delta.SizeSquared() > MaxPathDistSquared)
        return 1;
    for (FName Name : ProscribedPaths)
        if (Name != NAME_None && Nav->IsIdentifiedAs(Name))
            return 2;
    return 0;
}

UBOOL ALadder::ProscribedPathTo(ANavigationPoint* Nav)
{
    // Ladders of the same volume get ladder paths instead.
    ALadder* Other = Cast<ALadder>(Nav);
    if (Other && MyLadder && Other->MyLadder == MyLadder)
        return 1;
    return ANavigationPoint::ProscribedPathTo(Nav);
}

/*-----------------------------------------------------------------------------
	Recording paths.
-----------------------------------------------------------------------------*/

void ANavigationPoint::addReachSpecs(APawn* Scout, INT bOnlyChanged)
{
    // Marking this point dirty makes every pair pass the dirty test below, which turns a run for
    // changed points into a full one.
    if (!bOnlyChanged)
        bPathsDirty = 1;
    UReachSpec* Spec = NewReachSpec(this);

    if (!Base && !bNoBaseRequired && (GetClass()->ClassFlags & CLASS_NavigationBase))
        MapCheck(0, this, "Navigation point not on valid base, or too close to steep slope");
    if (Base && Base->bNotNavigationBase)
        MapCheck(0, this, *FString::Printf("This type of NavigationPoint cannot be based on %s", Base->GetName()));
    if (Region.ZoneNumber == 0)
        MapCheck(0, this, "Navigation point imbedded in level geometry");

    // The placement checks above need no level, so they are reported even when no paths can be
    // recorded.
    if (!XLevel)
        return;
    for (INT i = 0; i < XLevel->Actors.Num(); i++)
    {
        ANavigationPoint* Nav = Cast<ANavigationPoint>(XLevel->Actors(i));
        // A pair is worked out when either end is dirty, so an unchanged point still gets a path
        // to a moved one. Points marked bPathSourceOnly are refused as destinations but may have
        // paths of their own.
        if (!Nav || Nav == this || Nav->bDeleteMe || Nav->bExcludedFromPaths || Nav->bPathSourceOnly ||
            (!bPathsDirty && !Nav->bPathsDirty))
            continue;
        // The limit is a squared distance: points 8 units apart give 64 and are reported, points 9
        // apart give 81 and are not.
        if ((Location - Nav->Location).SizeSquared() < 80.0f && (Nav->GetClass()->ClassFlags & CLASS_NavigationBase))
            MapCheck(1, this, "May be too close to other navigation points");

        const UBOOL Proscribed = ProscribedPathTo(Nav);
        // The spare record is used again after a candidate that gave no path, so it is initialised
        // for each one.
        Spec->Init();
        // The banned pair goes into the list as a record flagged REACH_Proscribed. The continue
        // also means that a ban by name wins over an entry in ForcedPaths.
        if (Proscribed == 2)
        {
            Spec->ReachFlags = REACH_Proscribed;
            Spec->Start = this;
            Spec->End = Nav;
            ReachSpecs.AddItem(Spec);
            Spec = NewReachSpec(this);
            continue;
        }
        UBOOL bForced = 0;
        for (FName Name : ForcedPaths)
            bForced |= Name != NAME_None && Name == Nav->GetFName();
        // A forced path is recorded even with bNoAutoPaths set or when ProscribedPathTo returned
        // 1, for instance because the point is too far away. It is not measured but entered with
        // radius 40 and height 85.
        if (bForced)
        {
            AddRulePath(Spec, this, Nav, 40, 85, REACH_Common, TruncDistance(this, Nav));
            Spec->bForced = 1;
            // The destination receives the record after its fields are filled, so it can adjust
            // them.
            Nav->SetupForcedPath(Scout, Spec);
            Spec = NewReachSpec(this);
        }
        else if (!bNoAutoPaths && Proscribed == 0 && Spec->defineFor(this, Nav, Scout) == 1)
        {
            ReachSpecs.AddItem(Spec);
            Spec = NewReachSpec(this);
        }
    }
}

void ALadder::addReachSpecs(APawn* Scout, INT bOnlyChanged)
{
    UReachSpec* Spec = NewReachSpec(this);
    // Set before the ladder loop, because that loop applies the same dirty test as the base
    // method.
    if (!bOnlyChanged)
        bPathsDirty = 1;
    if (MyLadder && XLevel)
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
        {
            ALadder* Other = Cast<ALadder>(XLevel->Actors(i));
            if (!Other || Other == this || Other->MyLadder != MyLadder || (!bPathsDirty && !Other->bPathsDirty))
                continue;
            // One direction per call: the other ladder adds the way back when its own paths are
            // recorded.
            AddRulePath(Spec, this, Other, 40, 85, REACH_Ladder, TruncDistance(this, Other));
            Spec = NewReachSpec(this);
        }
    // The base method runs after the ladder paths are in, and the loop below then goes over its
    // results. With the start at height 200 and CollisionHeight 80, a jump path ending below 120
    // is marked; it stays in the list until CleanUpPruned.
    ANavigationPoint::addReachSpecs(Scout, bOnlyChanged);
    // No jumping down off the foot of a ladder.
    for (UReachSpec* Path : ReachSpecs)
        if (Path && (Path->ReachFlags & REACH_Jump) && Path->Start && Path->End &&
            Path->End->Location.Z < Path->Start->Location.Z - Path->Start->CollisionHeight)
            Path->bPruned = 1;
}

void AWarpZoneMarker::addReachSpecs(APawn* Scout, INT bOnlyChanged)
{
    UReachSpec* Spec = NewReachSpec(this);
    // A marker that stands for no zone has no warp path.
    if (MarkedWarpZone && XLevel)
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
        {
            // The match is on the other zone's WarpTag against this zone's OtherSideName, ignoring
            // case. It works one way: a path back needs the other zone to name this one.
            AWarpZoneMarker* Other = Cast<AWarpZoneMarker>(XLevel->Actors(i));
            if (!Other || Other == this || !Other->MarkedWarpZone ||
                appStricmp(*FString(*Other->MarkedWarpZone->WarpTag), *MarkedWarpZone->OtherSideName) != 0 ||
                (!bPathsDirty && !Other->bPathsDirty))
                continue;
            // The length is a fixed 100, however far apart the two markers lie, and the break
            // leaves a marker with at most one warp path.
            AddRulePath(Spec, this, Other, 40, 40, REACH_Special, 100);
            break;
        }
    ANavigationPoint::addReachSpecs(Scout, bOnlyChanged);
}

void APlayerStart::addReachSpecs(APawn* Scout, INT bOnlyChanged)
{
    ANavigationPoint::addReachSpecs(Scout, bOnlyChanged);
    if (!Scout || !XLevel)
        return;
    // The size is set before the move, so the start is tried with a scout of radius 40 and height
    // 85. The scout keeps that size and, if the move succeeds, that place.
    Scout->SetCollisionSize(40.0f, 85.0f);
    if (!XLevel->FarMoveActor(Scout, Location, 1))
        MapCheck(0, this, "PlayerStart is not useable");
}

/*-----------------------------------------------------------------------------
	Ladders and doors.
-----------------------------------------------------------------------------*/

void ALadder::InitForPathFinding()
{
    MyLadder = nullptr;
    if (XLevel)
        for (INT i = 0; i < XLevel->Actors.Num() && !MyLadder; i++)
        {
            // The first volume in actor order wins. It counts as holding the ladder if it contains
            // either the ladder's centre or the point CollisionHeight below it.
            ALadderVolume* Volume = Cast<ALadderVolume>(XLevel->Actors(i));
            if (Volume && (Volume->Encompasses(Location) ||
                           Volume->Encompasses(Location - FVector(0, 0, CollisionHeight))))
                MyLadder = Volume;
        }
    if (!MyLadder)
    {
        MapCheck(1, this, "Ladder is not in a LadderVolume");
        return;
    }
    // A ladder already listed stays where it is (pushed again it would link
    // to itself).
    for (ALadder* Listed = MyLadder->LadderList; Listed; Listed = Listed->NextLadder)
        if (Listed == this)
            return;
    // Pushes at the front: ladders initialised as A then B are listed as B, A.
    NextLadder = MyLadder->LadderList;
    MyLadder->LadderList = this;
}

void ADoor::InitForPathFinding()
{
    // A door without a tag returns before MyDoor is reset, so it keeps the value it had.
    if (DoorTag == NAME_None)
        return;
    MyDoor = nullptr;
    if (XLevel)
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
        {
            AMover* Mover = Cast<AMover>(XLevel->Actors(i));
            if (!Mover || Mover == MyDoor)
                continue;
            // The first mover found by tag leads. Once it is known, movers sharing its GroupTag
            // join even if their own Tag differs; an empty GroupTag is excluded, or all movers
            // without a group would join.
            const UBOOL bJoins = Mover->Tag == DoorTag ||
                                 (MyDoor && MyDoor->GroupTag != NAME_None && Mover->GroupTag == MyDoor->GroupTag);
            if (!bJoins)
                continue;
            Mover->MyMarker = this;
            if (!MyDoor)
            {
                MyDoor = Mover;
                Mover->Leader = Mover;
                // Ends the chain here, dropping what an earlier run may have linked behind this
                // mover.
                Mover->Follower = nullptr;
            }
            else
            {
                Mover->Leader = MyDoor;
                // Each further mover goes in directly behind the leader, so movers found as A, B,
                // C are chained A, C, B.
                Mover->Follower = MyDoor->Follower;
                MyDoor->Follower = Mover;
            }
        }
    if (!MyDoor)
        MapCheck(1, this, "No Mover found for this Door");
}

// Takes the door's movers out of collision so that the scout can be measured through a closed
// doorway. The flag tells PostPath that there is something to put back.
void ADoor::PrePath()
{
    ForEachDoorMover(MyDoor, [this](AMover* Mover) {
        if (Mover->bCollideActors && Mover->bBlockActors)
        {
            Mover->SetCollision(0, Mover->bBlockActors, Mover->bBlockPlayers);
            bDoorCollisionSuspended = 1;
        }
    });
}

void ADoor::PostPath()
{
    // A door whose movers were left alone in PrePath has nothing to restore.
    if (!bDoorCollisionSuspended)
        return;
    ForEachDoorMover(MyDoor,
                     [](AMover* Mover) { Mover->SetCollision(1, Mover->bBlockActors, Mover->bBlockPlayers); });
}

// Flags the paths leaving this door, then those arriving at it. The arriving ones belong to other
// points and are found by walking the level's list, so this has to run after all those points have
// recorded their paths.
void ADoor::PostaddReachSpecs(APawn*)
{
    for (UReachSpec* Spec : ReachSpecs)
        if (Spec)
            Spec->ReachFlags |= REACH_Door;
    if (!Level)
        return;
    for (ANavigationPoint* Nav = Level->NavigationPointList; Nav; Nav = Nav->NextNavigationPoint)
        for (UReachSpec* Spec : Nav->ReachSpecs)
            if (Spec && Spec->End == this)
                Spec->ReachFlags |= REACH_Door;
}

AActor* ADoor::AssociatedLevelGeometry()
{
    return MyDoor;
}

// Any mover of the chain counts, whereas AssociatedLevelGeometry names only the leader.
UBOOL ADoor::HasAssociatedLevelGeometry(AActor* Other)
{
    UBOOL bFound = 0;
    if (Other)
        ForEachDoorMover(MyDoor, [&](AMover* Mover) { bFound |= Mover == Other; });
    return bFound;
}

/*-----------------------------------------------------------------------------
	Pruning and review.
-----------------------------------------------------------------------------*/

INT ANavigationPoint::PrunePaths()
{
    // Marking and removing are separate steps, so the path array does not change while the nested
    // loops index it.
    const INT Pruned = MarkRedundantPaths(nullptr);
    CleanUpPruned();
    return Pruned;
}

// Marks each path that a detour through another neighbour can replace, and returns how many it
// marked. Paths ending at KeepEnd are exempt; null exempts none.
INT ANavigationPoint::MarkRedundantPaths(const AActor* KeepEnd)
{
    INT Pruned = 0;
    for (INT i = 0; i < ReachSpecs.Num(); i++)
    {
        UReachSpec* Straight = ReachSpecs(i);
        if (!Straight || !Straight->End || (KeepEnd && Straight->End == KeepEnd))
            continue;
        for (INT j = 0; j < ReachSpecs.Num(); j++)
        {
            UReachSpec* First = ReachSpecs(j);
            // A path already pruned cannot serve as the first leg of a detour, so two paths cannot
            // each be dropped in favour of the other.
            if (j == i || !First || First->bPruned || !First->End || !(*First <= *Straight) ||
                !First->End->FindAlternatePath(Straight, First->Distance))
                continue;
            Straight->bPruned = 1;
            Pruned++;
            break;
        }
    }
    return Pruned;
}

// Searches depth first for a way from this point to the end of StraightPath, with Accumulated as
// the length walked so far. The whole detour must stay under 1.2 times the straight length: for a
// path of 1000, legs of 500 and 650 pass, legs of 500 and 750 do not. Each leg must also compare
// as <= to the straight path.
INT ANavigationPoint::FindAlternatePath(UReachSpec* StraightPath, INT Accumulated)
{
    ANavigationPoint* Goal = StraightPath->End;
    ANavigationPoint* Source = StraightPath->Start;
    if (!Goal || !Source)
        return 0;
    const FVector Dir = Goal->Location - Source->Location;
    const FLOAT Limit = 1.2f * (FLOAT)StraightPath->Distance;
    // A direct path to the goal settles the answer either way, before longer routes are tried.
    for (UReachSpec* Spec : ReachSpecs)
        if (Spec && !Spec->bPruned && Spec->End == Goal)
        {
            // A negative product means this point already lies beyond the goal, so the detour
            // would have to turn back.
            if ((Dir | (Goal->Location - Location)) < 0.0f)
                continue;
            return (FLOAT)Accumulated + (FLOAT)Spec->Distance < Limit && *Spec <= *StraightPath;
        }
    for (UReachSpec* Spec : ReachSpecs)
    {
        // Requiring a positive length makes the total grow with each step, so the recursion ends
        // at the limit even where paths form a loop.
        if (!Spec || Spec->bPruned || Spec->Distance <= 0 || !Spec->End ||
            !((FLOAT)Accumulated + (FLOAT)Spec->Distance < Limit) || !(*Spec <= *StraightPath))
            continue;
        // Each step must gain ground in the direction of the straight path and must not return to
        // its start.
        if (Spec->End == Source || (Dir | (Spec->End->Location - Location)) <= 0.0f)
            continue;
        if (Spec->End->FindAlternatePath(StraightPath, Accumulated + Spec->Distance))
            return 1;
    }
    return 0;
}

void ANavigationPoint::CleanUpPruned()
{
    RemovePruned(ReachSpecs);
}

// Checks that each listed point can reach this one. A failure is only reported, and the result is
// 1 in every case.
UBOOL ANavigationPoint::ReviewPath(APawn*)
{
    if (!bReachableFromAll || !Level)
        return 1;
    for (ANavigationPoint* Nav = Level->NavigationPointList; Nav; Nav = Nav->NextNavigationPoint)
    {
        // Weights left by the previous search would make CanReach turn back early, so they are
        // cleared before each starting point.
        for (ANavigationPoint* Clear = Level->NavigationPointList; Clear; Clear = Clear->NextNavigationPoint)
            Clear->SearchWeight = 0;
        if (!Nav->CanReach(this, 10000000.0f))
            MapCheck(0, Nav, *FString::Printf("Cannot reach %s from this node!", GetName()));
    }
    return 1;
}

// Spends MaxDist along the paths and remembers in SearchWeight the budget a point was last
// searched with. A point entered with 500 left is skipped when met again with 300 but searched
// anew with 700. Callers must clear the weights first.
INT ANavigationPoint::CanReach(ANavigationPoint* Dest, FLOAT MaxDist)
{
    // A point entered again with no more budget than before is not searched
    // again (so cycles of paths without length end).
    if ((FLOAT)SearchWeight >= MaxDist)
        return 0;
    SearchWeight = appTrunc(MaxDist);
    // Tested before the destination, so arriving with exactly nothing left counts as not reached.
    if (MaxDist <= 0.0f)
        return 0;
    if (this == Dest)
        return 1;
    for (UReachSpec* Spec : ReachSpecs)
        // A stored negative length would raise the budget: it counts as none.
        if (Spec && Spec->End && Spec->End->CanReach(Dest, MaxDist - (FLOAT)std::max(Spec->Distance, 0)))
            return 1;
    return 0;
}

/*-----------------------------------------------------------------------------
	Associated geometry of plain actors.
-----------------------------------------------------------------------------*/

AActor* AActor::AssociatedLevelGeometry()
{
    return bWorldGeometry ? this : nullptr;
}

// A plain actor stands for itself alone, and only when bWorldGeometry is set.
UBOOL AActor::HasAssociatedLevelGeometry(AActor* Other)
{
    return bWorldGeometry && Other == this;
}
