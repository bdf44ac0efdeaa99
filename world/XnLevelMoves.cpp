// Owner, base and touch changes, moving actors (with their attached actors),
// encroachment and bumps.
#include "mesh/XnPrimitive.h"
#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevelPrivate.h"

/*-----------------------------------------------------------------------------
	Owner, base and touching.
-----------------------------------------------------------------------------*/

void AActor::SetOwner(AActor* NewOwner)
{
    // The old owner hears LostChild while Owner still names it, and the new one hears GainedChild
    // once Owner has changed, so each handler sees the link it is told about.
    if (Owner)
        SendEvent(Owner, Events().LostChild, this);
    Owner = NewOwner;
    if (NewOwner)
        SendEvent(NewOwner, Events().GainedChild, this);
    bNetUpdatePending = 1;
}

void AActor::SetBase(AActor* NewBase, FVector, INT bNotifyActor)
{
    // A base that already rides on this actor is refused, since it would close the chain into a
    // loop: with B on A, asking A to sit on B walks B, then A, finds this and returns with nothing
    // changed or sent.
    if (WalkActorChain(NewBase, [](const AActor* A) { return (const AActor*)A->Base; },
                       [this](const AActor* A) { return A == this; }))
        return;
    if (NewBase == Base)
        return;
    AActor* OldBase = Base;
    if (OldBase && (!OldBase->bWorldGeometry || OldBase->bAcceptsAttachments))
    {
        OldBase->Attached.RemoveItem(this);
        SendEvent(OldBase, Events().Detach, this);
    }
    Base = NewBase;
    // The actor's world matrix times the inverse of the base's gives its pose in the base's space,
    // which HardPlace multiplies by the base's later pose. Unrotated, an actor at X 130 on a base
    // at X 100 keeps 30, so a base at X 200 puts it at 230.
    if (NewBase && !NewBase->bWorldGeometry && AttachmentBone == NAME_None && bHardAttach)
        HardRelMatrix = (FRotationMatrix(Rotation) * FTranslationMatrix(Location)) *
                        (FTranslationMatrix(-NewBase->Location) * FInverseRotationMatrix(NewBase->Rotation));
    if (NewBase && (!NewBase->bWorldGeometry || NewBase->bAcceptsAttachments))
    {
        NewBase->Attached.AddItem(this);
        SendEvent(NewBase, Events().Attach, this);
    }
    if (bNotifyActor)
        SendEvent(this, Events().BaseChange);
}

void AActor::EndTouch(AActor* Other, UBOOL bNoNotifySelf)
{
    // Each side is told before its entry goes, so a handler still finds the other actor in
    // Touching. DestroyActor sets bNoNotifySelf: the dying actor gets no event, the toucher does.
    if (!bNoNotifySelf && Touching.ContainsItem(Other))
        SendEvent(this, Events().UnTouch, Other);
    Touching.RemoveItem(Other);
    if (Other->Touching.ContainsItem(this))
    {
        SendEvent(Other, Events().UnTouch, this);
        Other->Touching.RemoveItem(this);
    }
}

/*-----------------------------------------------------------------------------
	Moving actors.
-----------------------------------------------------------------------------*/

namespace
{
enum { MAX_TOUCH_CANDIDATES = 128 };

// Below this every component of a delta counts as none (the float with the
// bits 0x3727C5AC, 0.00001).
const FLOAT NearlyZero = 0.00001f;

UBOOL IsNearlyZero(const FVector& V)
{
    auto Small = [](FLOAT F) { return F < NearlyZero && F > -NearlyZero; };
    return Small(V.X) && Small(V.Y) && Small(V.Z);
}

// Whether Other is Actor or on Actor's chain of bases.
UBOOL IsOnBaseChain(const AActor* Actor, const AActor* Other)
{
    return WalkActorChain(
        Actor, [](const AActor* A) { return (const AActor*)A->Base; }, [Other](const AActor* A) { return A == Other; });
}

// The actors whose moves are under way, innermost last: an attached actor or
// a far-moved rider already in it is not moved again (a stored base loop).
struct FMoveChain
{
    enum { MAX_DEPTH = 64 };
    AActor* Actors[MAX_DEPTH];
    INT Depth = 0;

    UBOOL Contains(const AActor* Actor) const
    {
        for (INT i = 0; i < Depth; i++)
            if (Actors[i] == Actor)
                return 1;
        return 0;
    }
};
FMoveChain GMoveChain;

// Holds an actor in the move chain for the time of its move.
class FMoveChainEntry
{
public:
    // Past MAX_DEPTH the move still runs but is not recorded, and bPushed keeps the destructor
    // from popping an entry that belongs to an outer move.
    explicit FMoveChainEntry(AActor* Actor) : bPushed(GMoveChain.Depth < FMoveChain::MAX_DEPTH)
    {
        if (bPushed)
            GMoveChain.Actors[GMoveChain.Depth++] = Actor;
    }
    ~FMoveChainEntry()
    {
        if (bPushed)
            GMoveChain.Depth--;
    }

private:
    UBOOL bPushed;
};

// The move's trace flags from the moving actor.
DWORD MoveTraceFlags(const AActor* Actor, UBOOL bIgnorePawns, DWORD ActorExtra)
{
    DWORD Flags = 0;
    if (Actor->bCollideActors)
        Flags |= TRACE_Volumes | TRACE_Others | (bIgnorePawns ? 0u : (DWORD)TRACE_Pawns) | ActorExtra;
    if (Actor->bCollideWorld)
        Flags |= TRACE_World;
    if (Actor->bTraceNodeFlag)
        Flags |= TRACE_NodeFlag;
    return Flags;
}

FVector ExtentOf(const AActor* Actor)
{
    return FVector(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
}

// Touch candidates of a move: the actors hit before its blocking hit.
struct FTouchCandidates
{
    AActor* Actors[MAX_TOUCH_CANDIDATES];
    INT Num = 0;

    // Relies on the list being sorted by time, as it stops at the first hit not earlier than Time.
    // With hits at 0.2, 0.5 and 0.8 and a block at 0.5, only the first is kept, so the blocker is
    // no touch candidate.
    void AddBefore(const FCheckResult* List, FLOAT Time)
    {
        for (; List && List->Time < Time && Num < MAX_TOUCH_CANDIDATES; List = List->Next)
            Actors[Num++] = List->Actor;
    }
};

void RemoveFromHash(ULevel* Level, AActor* Actor)
{
    if (Actor->bCollideActors && Level->Hash)
        Level->Hash->RemoveActor(Actor);
}

void AddToHash(ULevel* Level, AActor* Actor)
{
    if (Actor->bCollideActors && Level->Hash)
        Level->Hash->AddActor(Actor);
}

// Untouches every toucher the actor no longer overlaps; the list is read
// afresh at every index, as EndTouch takes entries out.
void UntouchLeftBehind(AActor* Actor)
{
    for (INT i = 0; i < Actor->Touching.Num() && !Actor->bDeleteMe;)
    {
        AActor* Other = Actor->Touching(i);
        if (Other && !Actor->IsOverlapping(Other, nullptr))
            Actor->EndTouch(Other, 0);
        else
            i++;
    }
}

// The world pose of an attached actor for its base's present pose.
FCoords RelativeWorld(const AActor* Base, const AActor* Attached)
{
    FCoords Place = GMath.IdentityCoords / Attached->RelativeRotation;
    Place.Origin += Attached->RelativeLocation;
    Place *= Base->ToWorld();
    return Place;
}

// A rigidly attached actor's place for its base's present pose.
void HardPlace(const AActor* Base, const AActor* Attached, FVector& Location, FRotator& Rotation)
{
    const FMatrix Place = Attached->HardRelMatrix * (FRotationMatrix(Base->Rotation) * FTranslationMatrix(Base->Location));
    Location = FVector(Place.M[3][0], Place.M[3][1], Place.M[3][2]);
    // The columns of the matrix, not its rows, go in as the axes: XAxis takes M[0][0], M[1][0] and
    // M[2][0]. Swapping them would give the inverse turn.
    const FCoords Axes(Location, FVector(Place.M[0][0], Place.M[1][0], Place.M[2][0]),
                       FVector(Place.M[0][1], Place.M[1][1], Place.M[2][1]),
                       FVector(Place.M[0][2], Place.M[1][2], Place.M[2][2]));
    FCoords Turned = GMath.IdentityCoords;
    Turned *= Axes;
    Rotation = Turned.OrthoRotation();
}

// The base's rotation change, the two lowest bits of each component
// cleared first.
FRotator RotationDelta(const FRotator& Old, const FRotator& New)
{
    // The mask also drops whole turns, as only the low 16 bits stay. From 16383 to 16390 gives
    // 16388 - 16380 = 8; from 65532 to 4 gives -65528, the same turn as 8, because 65536 units
    // make a full circle.
    auto Part = [](INT NewValue, INT OldValue) {
        return (INT)(((DWORD)NewValue & 0xFFFCu) - ((DWORD)OldValue & 0xFFFCu));
    };
    return FRotator(Part(New.Pitch, Old.Pitch), Part(New.Yaw, Old.Yaw), Part(New.Roll, Old.Roll));
}

UBOOL SendBoolEvent(UObject* Receiver, FName Name, UObject* Param)
{
    // Laid out as the script function's parameters, the object and then the result. ReturnValue
    // starts at 0, so a handler that sets nothing answers no.
    struct
    {
        UObject* Param;
        UBOOL ReturnValue;
    } Parms{Param, 0};
    Receiver->ProcessEvent(Receiver->FindFunctionChecked(Name), &Parms);
    return Parms.ReturnValue;
}
void MoveAttachedAfterMove(ULevel* Level, AActor* Actor, FVector Delta, FRotator OldRotation);

// The sweep of the moving actor's enabled collision box: it may block the
// move (Hit), names the second actor bumped, and adds touch candidates.
void SweepColBox(ULevel* Level, AActor* Actor, const FVector& TestDelta, DWORD Flags, UBOOL bIgnorePawns,
                 UBOOL bIgnoreBases, FCheckResult& Hit, UBOOL& MaybeTouched, AActor*& SecondBumpActor,
                 FTouchCandidates& Candidates)
{
    AKvColBox* Box = Cast<AKvColBox>(Actor->ColBox);
    if (!Box)
        return;
    Box->m_bBlockedLastMove = 0;
    if (!Box->m_bColBoxEnabled || !(Actor->bCollideWorld || Actor->bBlockActors || Actor->bBlockPlayers))
        return;
    ALevelInfo* Info = Level->GetLevelInfo();
    // Both sweeps start at the box's present place, and their touch candidates are cut at
    // Hit.Time, the moving actor's own block, not at the box's. The lists lie on GMem and go when
    // the caller pops its mark.
    auto Sweep = [&](FVector End, FCheckResult& ColHit) {
        FCheckResult* List = Level->MultiLineCheck(GMem, End, Box->Location, ExtentOf(Box),
                                                   Box->bCollideWorld ? Info : nullptr, Flags | TRACE_ColBox, Box);
        MaybeTouched |= Level->MoveActorFirstBlocking(Box, bIgnorePawns, bIgnoreBases, List, ColHit);
        Candidates.AddBefore(List, Hit.Time);
    };
    FCheckResult ColHit(1.0f);
    Sweep(Box->Location + TestDelta, ColHit);
    if (ColHit.Actor)
    {
        Box->m_bBlockedLastMove = 1;
        SecondBumpActor = ColHit.Actor;
    }
    // A step of 0 stops the move even if the box met nothing. Hit then names the level info, but
    // the callers have already taken BumpActor from the actor's own sweep, so the bump's target
    // does not change.
    const FLOAT Step = Box->GetMaxStepUp(0, 0.0f);
    if (Step == 0.0f)
    {
        // No step left: blocked outright.
        Hit.Actor = Info;
        Hit.Time = 0.0f;
        Hit.Normal = FVector(0, 0, 0);
    }
    else if (ColHit.Actor && ColHit.Time < Hit.Time)
    {
        // Stepping up as far as the box may.
        ColHit.Actor = nullptr;
        // Cleared so that the second sweep alone decides. With the actor blocked at 0.6 and the
        // box at 0.4, a clear raised path leaves Hit at 0.6 and lifts the blocked mark, while a
        // raised hit at 0.5 replaces Hit.
        ColHit.Time = 1.0f;
        Sweep(Box->Location + TestDelta + FVector(0, 0, Step), ColHit);
        if (ColHit.Actor)
            SecondBumpActor = ColHit.Actor;
        else
            Box->m_bBlockedLastMove = 0;
        if (ColHit.Actor && ColHit.Time < Hit.Time)
            Hit = ColHit;
    }
}

// A finished move's bumps, its fake-backdrop notice (when it hit one),
// touches and untouches, in that order; every handler may destroy the
// actor, which ends the rest.
void NotifyMove(AActor* Actor, AActor* BumpActor, AActor* SecondBumpActor, UBOOL bHitFakeBackdrop,
                UBOOL MaybeTouched, const FTouchCandidates& Candidates, UBOOL bSkipJoined)
{
    // The bumped actor hears first, then the mover, with deletion tested in between because the
    // first handler may destroy either. Bases are left out, so an actor does not bump what it
    // stands on.
    for (AActor* Bumped : {BumpActor, SecondBumpActor})
    {
        if (Actor->bDeleteMe)
            return;
        if (!Bumped || Bumped->bDeleteMe || Bumped->bWorldGeometry || IsOnBaseChain(Actor, Bumped))
            continue;
        Bumped->NotifyBump(Actor);
        if (!Actor->bDeleteMe && !Bumped->bDeleteMe)
            Actor->NotifyBump(Bumped);
    }
    if (bHitFakeBackdrop && !Actor->bDeleteMe)
        Actor->ProcessEvent(Actor->FindFunctionChecked(FName("HitFakeBackDrop")), nullptr);
    // MoveActorFirstBlocking returns 0 at once for an actor that blocks nothing and ignores the
    // world, so the blocking flags are read here too; otherwise such an actor would begin no
    // touches.
    if (MaybeTouched || !Actor->bBlockActors || !Actor->bBlockPlayers)
        for (INT i = 0; i < Candidates.Num && !Actor->bDeleteMe; i++)
        {
            AActor* Other = Candidates.Actors[i];
            if (!Other || Other->bDeleteMe || Other == Actor || (bSkipJoined && Actor->IsJoinedTo(Other)) ||
                Actor->IsBlockedBy(Other))
                continue;
            Actor->BeginTouch(Other);
        }
    if (!Actor->bDeleteMe)
        UntouchLeftBehind(Actor);
}
} // namespace

UBOOL ULevel::MoveActorFirstBlocking(AActor* Actor, UBOOL bIgnorePawns, UBOOL bIgnoreBases, FCheckResult* List,
                                     FCheckResult& Hit)
{
    (void)bIgnorePawns;
    if (!Actor->bCollideWorld && !Actor->bBlockActors && !Actor->bBlockPlayers)
        return 0;
    UBOOL MaybeTouched = 0;
    // The list runs in order of time, so the first blocker found is the nearest. Riders and the
    // actor's own collision box move with it and must not stop it, while bases are passed over
    // only on request.
    for (FCheckResult* Test = List; Test; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (bIgnoreBases && IsOnBaseChain(Actor, Other))
            continue;
        if (Other && IsOnBaseChain(Other, Actor))
            continue;
        if (Other && (Other == Actor->ColBox || Actor == Other->ColBox))
            continue;
        MaybeTouched = 1;
        if (Other && Actor->IsBlockedBy(Other))
        {
            Hit = *Test;
            return 1;
        }
    }
    return MaybeTouched;
}

// Sweeps two units beyond Delta, shortens Delta to what is free, asks about encroachment for a
// moving brush, then sets the pose, carries the attached actors and sends the notices. It returns
// 0 for an actor that cannot move, was refused or destroyed, or was blocked at time 0. With bTest
// the pose still changes, but riders, encroachment, notices and render data are left out.
UBOOL ULevel::MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit, UBOOL bTest,
                        UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail, UBOOL bColBoxProbe)
{
    Hit = FCheckResult(1.0f);
    if (Actor->bStatic || !Actor->bMovable)
        return 0;
    const UBOOL bNoDelta = IsNearlyZero(Delta);
    if (bNoDelta)
    {
        if (NewRotation == Actor->Rotation)
            return 1;
        // A turn alone needs no sweep, as the swept box has no rotation. Attached actors must be
        // carried, and a blocking static mesh may turn away from what it touches, so those take
        // the long way.
        if (!Actor->Attached.Num() &&
            !(Actor->bBlockActors && Actor->DrawType == DT_StaticMesh && !Actor->bCollisionIgnoresRotation))
        {
            RemoveFromHash(this, Actor);
            Actor->Rotation = NewRotation;
            if (!bIgnoreBases)
                Actor->UpdateRelativeRotation();
            AddToHash(this, Actor);
            return 1;
        }
    }

    // The hit lists of this move lie on GMem until the mark is popped, so every return below pops
    // it first; Hit holds a copy and outlives them.
    FMemStackMark Mark(GMem);
    FMoveChainEntry Moving(Actor);
    const FLOAT DeltaSize = bNoDelta ? 0.0f : Delta.Size();
    const FVector Dir = DeltaSize > 0.0f ? Delta / DeltaSize : Delta;
    const FVector TestAdjust = Dir * 2.0f;
    const FVector TestDelta = Delta + TestAdjust;
    UBOOL bTouchNotify = 1;
    UBOOL MaybeTouched = 0;
    AActor* BumpActor = nullptr;
    AActor* SecondBumpActor = nullptr;
    FTouchCandidates Candidates;
    ALevelInfo* Info = GetLevelInfo();

    AKvColBox* ProbingBox = bColBoxProbe ? Cast<AKvColBox>(Actor) : nullptr;
    if (ProbingBox && !ProbingBox->CanStepUp(TestDelta))
    {
        Mark.Pop();
        return 0;
    }

    if ((Actor->bCollideActors || Actor->bCollideWorld) && !Actor->IsMovingBrush() && DeltaSize != 0.0f)
    {
        // A sweep collects the touches for NotifyMove. A moving brush is not swept, so for it the
        // flag stays 1 and CheckEncroachment begins the touches instead.
        bTouchNotify = 0;
        const DWORD Flags = MoveTraceFlags(Actor, bIgnorePawns, 0);
        FCheckResult* List = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, ExtentOf(Actor),
                                            Actor->bCollideWorld ? Info : nullptr, Flags, Actor);
        MaybeTouched = MoveActorFirstBlocking(Actor, bIgnorePawns, bIgnoreBases, List, Hit);
        BumpActor = Hit.Actor;
        Candidates.AddBefore(List, Hit.Time);

        SweepColBox(this, Actor, TestDelta, Flags, bIgnorePawns, bIgnoreBases, Hit, MaybeTouched, SecondBumpActor,
                    Candidates);
    }

    // A probe ends here, before the pose changes or a notice goes out. Its Hit.Time is still a
    // share of TestDelta, not of Delta.
    if (bColBoxProbe)
    {
        Mark.Pop();
        return Hit.Time > 0.0f;
    }

    if (Hit.Time < 1.0f && !bNoFail)
    {
        // Turns the hit time back into units along the lengthened sweep, then keeps two units
        // clear of the obstacle. With a Delta of 10 the sweep is 12: a hit at 0.5 gives Dist 6, a
        // Delta of 4 and a Hit.Time of 0.4; a hit at 0.1 gives Dist 1.2, so the actor stays put.
        // DeltaSize cannot be 0 in the division, as such a move is not swept and Hit.Time stays 1.
        const FLOAT Dist = Hit.Time * (DeltaSize + 2.0f);
        if (Hit.Actor && Hit.Actor->bHalfwayStop)
            Delta = Dir * (0.5f * Dist);
        else if (Dist <= 2.0f)
        {
            Delta = FVector(0, 0, 0);
            Hit.Time = 0.0f;
        }
        else
        {
            Delta = TestDelta * Hit.Time - TestAdjust;
            Hit.Time = (Dist - 2.0f) / DeltaSize;
        }
    }

    if (Actor->IsMovingBrush() && !bTest && !bNoFail &&
        CheckEncroachment(Actor, Actor->Location + Delta, NewRotation, bTouchNotify))
    {
        Mark.Pop();
        return 0;
    }
    // A handler of the encroachment may have destroyed the actor.
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }

    RemoveFromHash(this, Actor);
    Actor->Location += Delta;
    const FRotator OldRotation = Actor->Rotation;
    Actor->Rotation = NewRotation;
    // The pose must be set first, since the places of attached actors are worked out from the
    // base's present pose.
    if (Actor->Attached.Num() && !bTest)
        MoveAttachedAfterMove(this, Actor, Delta, OldRotation);
    // A handler in the riders' moves may have destroyed the actor. Putting it back would leave the
    // hash pointing at an actor the clean-up frees.
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    AddToHash(this, Actor);

    if (!bTest)
    {
        // The surface flags are looked up by node index, so a hit that is not on the level itself,
        // has no node or finds no Model is ruled out first.
        const UBOOL bHitFakeBackdrop = Hit.Actor == (AActor*)Info && Hit.Item != INDEX_NONE && Model &&
                                       (Model->SurfaceFlagsOfNode(Hit.Item) & 0x80);
        NotifyMove(Actor, BumpActor, SecondBumpActor, bHitFakeBackdrop, MaybeTouched, Candidates, bIgnoreBases);
    }
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    Actor->SetZone(bTest, 0);
    Mark.Pop();
    if (!bTest && !Actor->bDeleteMe)
        Actor->UpdateRenderData();
    return Hit.Time > 0.0f;
}

namespace
{
// The attached actors' moves inside a move of their base, which went by
// Delta from OldRotation to its present rotation.
void MoveAttachedAfterMove(ULevel* Level, AActor* Actor, FVector Delta, FRotator OldRotation)
{
    const UBOOL bTurned = OldRotation != Actor->Rotation;
    const FRotator RotDelta = bTurned ? RotationDelta(OldRotation, Actor->Rotation) : FRotator(0, 0, 0);
    const FCoords OldAxes = GMath.IdentityCoords / OldRotation;
    const FCoords NewAxes = GMath.IdentityCoords / Actor->Rotation;
    // Reads V's lengths along the old axes and lays them along the new ones. For a base turned
    // from yaw 0 to 16384, a quarter circle, (10, 0, 0) becomes (0, 10, 0), so the rider's Offset
    // is (-10, 10, 0).
    auto Turned = [&](const FVector& V) {
        return NewAxes.XAxis * (OldAxes.XAxis | V) + NewAxes.YAxis * (OldAxes.YAxis | V) +
               NewAxes.ZAxis * (OldAxes.ZAxis | V);
    };
    // Walked by index, the count read afresh: handlers may change the list.
    for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
    {
        AActor* Other = Actor->Attached(i);
        // If stored bases form a loop, A on B and B on A, moving A carries B, whose own pass finds
        // A in the chain and leaves it alone.
        if (!Other || Other->AttachmentBone != NAME_None || Other->bDeleteMe || GMoveChain.Contains(Other))
            continue;
        FCheckResult Scratch(1.0f);
        if (Other == Actor->ColBox)
        {
            const FCoords Place = RelativeWorld(Actor, Other);
            Level->MoveActor(Other, Place.Origin - Other->Location, Place.OrthoRotation() + RotDelta, Scratch, 0, 1, 1, 1, 0);
        }
        else if (Other->bHardAttach && !Other->bBlockActors && !Other->bBlockPlayers)
        {
            FVector Location;
            FRotator Rotation;
            HardPlace(Actor, Other, Location, Rotation);
            // The target is worked out afresh from HardRelMatrix, not added up from deltas, so a
            // rider held back once aims for its exact place again at the next move.
            Level->MoveActor(Other, Location - Other->Location, Rotation, Scratch, 0, 0, 1, 0, 0);
        }
        else
        {
            FRotator Rotation = Other->Rotation + RotDelta;
            FVector Offset(0, 0, 0);
            if (bTurned)
            {
                APawn* Pawn = Other->GetPlayerPawn();
                if (Pawn && Pawn->Controller)
                {
                    FRotator& View = Pawn->Controller->Rotation;
                    // A player's view turns with the base in pitch and yaw but not in roll, and
                    // the rider's own roll is put back too.
                    View = FRotator(View.Pitch, View.Yaw, View.Roll) + FRotator(RotDelta.Pitch, RotDelta.Yaw, 0);
                    Rotation.Roll = Other->Rotation.Roll;
                }
                Offset = Turned(Other->RelativeLocation) - Other->RelativeLocation;
            }
            // Not forced: an obstacle may stop the rider while the base goes on. The base itself
            // does not block it, as bIgnoreBases is set.
            Level->MoveActor(Other, Delta + Offset, Rotation, Scratch, 0, 0, 1, 0, 0);
        }
    }
}
} // namespace

void ULevel::MoveAttachedActor(AActor* Actor)
{
    // Unlike MoveAttachedAfterMove this knows no delta: it aims each rider at its stored relative
    // pose for where the actor now stands, so several small steps of the actor can be caught up in
    // one go.
    FMoveChainEntry Moving(Actor);
    for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
    {
        AActor* Other = Actor->Attached(i);
        if (!Other || Other->AttachmentBone != NAME_None || Other->bDeleteMe || GMoveChain.Contains(Other))
            continue;
        FCheckResult Scratch(1.0f);
        if (Other->bHardAttach && !Other->bBlockActors && !Other->bBlockPlayers && Other != Actor->ColBox)
        {
            FVector Location;
            FRotator Rotation;
            HardPlace(Actor, Other, Location, Rotation);
            MoveActor(Other, Location - Other->Location, Rotation, Scratch, 0, 0, 1, 0, 0);
            continue;
        }
        const FCoords Place = RelativeWorld(Actor, Other);
        const UBOOL bBox = Other == Actor->ColBox;
        MoveActor(Other, Place.Origin - Other->Location, Place.OrthoRotation(), Scratch, 0, bBox, 1, bBox, 0);
    }
}

// Opens a run of MoveActorPS2 steps, which MoveAttachedEnd closes. The actor stays out of the hash
// in between, so the steps need not take it out and file it again each time.
void ULevel::MoveActorStart(AActor* Actor)
{
    RemoveFromHash(this, Actor);
}

// Changes Location alone; riders, zone, render data and the hash wait for MoveAttachedEnd.
UBOOL ULevel::MoveActorPS2(AActor* Actor, FVector Delta, FCheckResult& Hit, UBOOL bNoCheck, UBOOL bQuickTest,
                           UBOOL bIgnorePawns)
{
    // With bNoCheck the caller's Hit is left as it is, and the return value below reads its Time,
    // so it must be filled in beforehand.
    if (!bNoCheck)
        Hit = FCheckResult(1.0f);
    FMemStackMark Mark(GMem);
    const FLOAT DeltaSize = Delta.Size();
    const FVector Dir = DeltaSize > 0.0f ? Delta / DeltaSize : Delta;
    const FVector TestAdjust = Dir * 2.0f;
    const FVector TestDelta = Delta + TestAdjust;
    UBOOL MaybeTouched = 0;
    AActor* BumpActor = nullptr;
    AActor* SecondBumpActor = nullptr;
    FTouchCandidates Candidates;
    ALevelInfo* Info = GetLevelInfo();

    if ((Actor->bCollideActors || Actor->bCollideWorld) && !Actor->IsMovingBrush() && DeltaSize != 0.0f && !bNoCheck)
    {
        const DWORD Flags = MoveTraceFlags(Actor, bIgnorePawns, TRACE_PawnMove);
        FCheckResult* List = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, ExtentOf(Actor),
                                            Actor->bCollideWorld ? Info : nullptr, Flags, Actor);
        // The quick test takes the first blocker only, and only for an actor with bBlockPlayers;
        // it collects no touches, sends no bumps and leaves out the collision box's sweep.
        if (bQuickTest)
        {
            if (Actor->bBlockPlayers)
                for (FCheckResult* Test = List; Test; Test = Test->Next)
                {
                    AActor* Other = Test->Actor;
                    if (Other && Other != Actor->ColBox && Other->ColBox != Actor && Actor->IsBlockedBy(Other))
                    {
                        Hit = *Test;
                        break;
                    }
                }
        }
        else
        {
            MaybeTouched = MoveActorFirstBlocking(Actor, 0, 0, List, Hit);
            BumpActor = Hit.Actor;
            Candidates.AddBefore(List, Hit.Time);
            SweepColBox(this, Actor, TestDelta, Flags, 0, 0, Hit, MaybeTouched, SecondBumpActor, Candidates);
        }
    }

    if (Hit.Time < 1.0f && !bNoCheck)
    {
        const FLOAT Dist = Hit.Time * (DeltaSize + 2.0f);
        if (Hit.Actor && Hit.Actor->bHalfwayStop)
            Delta = Dir * (0.5f * Dist);
        else if (Dist <= 2.0f)
        {
            Delta = FVector(0, 0, 0);
            Hit.Time = 0.0f;
        }
        else
        {
            Delta = TestDelta * Hit.Time - TestAdjust;
            Hit.Time = (Dist - 2.0f) / DeltaSize;
        }
    }
    // Runs even with bNoCheck, and before Location changes, so a refusal leaves the brush in
    // place.
    if (Actor->IsMovingBrush() && CheckEncroachment(Actor, Actor->Location + Delta, Actor->Rotation, 0))
    {
        Mark.Pop();
        return 0;
    }
    if (Actor->bDeleteMe)
    {
        Mark.Pop();
        return 0;
    }
    Actor->Location += Delta;

    if (!bNoCheck && !bQuickTest)
        NotifyMove(Actor, BumpActor, SecondBumpActor, 0, MaybeTouched, Candidates, 1);
    Mark.Pop();
    return Hit.Time > 0.0f;
}

void ULevel::MoveAttachedEnd(AActor* Actor)
{
    if (Actor->bDeleteMe)
        return;
    MoveAttachedActor(Actor);
    if (Actor->bDeleteMe)
        return;
    Actor->SetZone(0, 0);
    if (Actor->bDeleteMe)
        return;
    Actor->UpdateRenderData();
    // The hash comes last because the riders' moves and the zone change may run handlers that
    // destroy the actor, and a destroyed one must stay out of it.
    AddToHash(this, Actor);
}

UBOOL ULevel::FarMoveActor(AActor* Actor, FVector DestLocation, UBOOL bTest, UBOOL bNoCheck, UBOOL bAttachedMove,
                           UBOOL bExactSpot)
{
    if (Actor->bStatic || !Actor->bMovable)
        return 0;
    FMoveChainEntry Moving(Actor);
    RemoveFromHash(this, Actor);
    FVector NewLocation = DestLocation;
    UBOOL OK = 1;
    ALevelInfo* Info = GetLevelInfo();
    if (!bNoCheck && (Actor->bCollideWorld || (Actor->bCollideWhenPlacing && (!Info || Info->NetMode != 3))))
    {
        // FindSpot may shift NewLocation to a place where the actor fits; bExactSpot accepts no
        // shift. A refused move still goes on to AddToHash, which files the actor at its old
        // place.
        OK = FindSpot(ExtentOf(Actor), NewLocation, 0, Actor);
        if (bExactSpot && NewLocation != DestLocation)
            OK = 0;
    }
    if (OK && !bTest && !bNoCheck)
        OK = !CheckEncroachment(Actor, NewLocation, Actor->Rotation, 1);
    if (OK && !Actor->bDeleteMe)
    {
        if (!bTest)
        {
            Actor->bJustTeleported = 1;
            if (!bAttachedMove)
                Actor->SetBase(nullptr, FVector(0, 0, 1), 1);
            for (INT i = 0; i < Actor->Attached.Num() && !Actor->bDeleteMe; i++)
            {
                AActor* Other = Actor->Attached(i);
                // Riders go first, as their offset is taken from the actor's old Location: for a
                // jump from 100 to 500, a rider at 120 goes to 520. The 1 for bAttachedMove keeps
                // it on its base.
                if (Other && !Other->bDeleteMe && !GMoveChain.Contains(Other))
                    FarMoveActor(Other, NewLocation + (Other->Location - Actor->Location), 0, bNoCheck, 1, 0);
            }
        }
        // Handlers run since RemoveFromHash may have moved this actor and so filed it again; it
        // must come out before Location changes.
        if (Actor->OctreeNodes.Num() && Hash)
            Hash->RemoveActor(Actor);
        Actor->Location = NewLocation;
    }
    if (Actor->bDeleteMe)
        return 0;
    AddToHash(this, Actor);
    if (OK)
    {
        Actor->SetZone(bTest, 0);
        if (!bTest && !Actor->bDeleteMe)
            Actor->UpdateRenderData();
    }
    return OK;
}

// Walks one list twice: first each blocking actor is put to the script, which may refuse the move;
// only when none has refused are the overlapped actors sent EncroachedBy or touched. A result of 1
// means refused. A 0 also comes back when a handler destroyed Actor, so callers test bDeleteMe
// before going on.
UBOOL ULevel::CheckEncroachment(AActor* Actor, FVector TestLocation, FRotator TestRotation, UBOOL bTouchNotify)
{
    const UBOOL bMover = Actor->IsMovingBrush();
    if (!Actor->bCollideActors && !Actor->bBlockActors && !Actor->bBlockPlayers && !bMover)
        return 0;
    FMemStackMark Mark(GMem);
    FCheckResult* List =
        Hash ? Hash->ActorEncroachmentCheck(GMem, Actor, TestLocation, TestRotation, TRACE_AllColliding, 0) : nullptr;
    ALevelInfo* Info = GetLevelInfo();
    static const FName EncroachingOn("EncroachingOn"), EncroachedBy("EncroachedBy");
    auto Skipped = [&](AActor* Other) {
        return !Other || Other == Actor || Other == (AActor*)Info || Other->IsJoinedTo(Actor) ||
               Other->ColBox == Actor || Other->bDeleteMe;
    };
    for (FCheckResult* Test = List; Test && !Actor->bDeleteMe; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (Skipped(Other) || !Actor->IsBlockedBy(Other))
            continue;
        UBOOL Blocked = 1;
        if (bMover && !Other->IsMovingBrush())
        {
            Other->moveSmooth(TestLocation - Actor->Location);
            // Still in the way at the test pose? A missing primitive means
            // no overlap.
            const FVector OldLocation = Actor->Location;
            const FRotator OldRotation = Actor->Rotation;
            // The test pose is only lent for the overlap check and must be put back before
            // EncroachingOn, whose handler would otherwise see the actor already moved.
            Actor->Location = TestLocation;
            Actor->Rotation = TestRotation;
            FCheckResult Overlap(1.0f);
            // PointCheck answers nonzero when clear. For a volume with a brush, its shape is
            // tested against the mover's box; for anything else the mover's shape is tested
            // against the other actor's box.
            if (Other->Brush && Other->IsA(AVolume::StaticClass()))
            {
                UPrimitive* Primitive = Other->GetPrimitive();
                Blocked = Primitive && !Primitive->PointCheck(Overlap, Other, Actor->Location, ExtentOf(Actor), 0);
            }
            else
            {
                UPrimitive* Primitive = Actor->GetPrimitive();
                Blocked = Primitive && !Primitive->PointCheck(Overlap, Actor, Other->Location, ExtentOf(Other), 0);
            }
            if (!Blocked)
            {
                FCheckResult Scratch(1.0f);
                MoveActor(Other, -(TestLocation - OldLocation), Other->Rotation, Scratch, 0, 0, 0, 0, 0);
            }
            Actor->Location = OldLocation;
            Actor->Rotation = OldRotation;
        }
        if (Blocked && !Other->bDeleteMe && SendBoolEvent(Actor, EncroachingOn, Other))
        {
            Mark.Pop();
            return 1;
        }
    }
    if (bTouchNotify && !Actor->bDeleteMe)
        UntouchLeftBehind(Actor);
    for (FCheckResult* Test = List; Test && !Actor->bDeleteMe; Test = Test->Next)
    {
        AActor* Other = Test->Actor;
        if (Skipped(Other))
            continue;
        if (Actor->IsBlockedBy(Other))
            SendEvent(Other, EncroachedBy, Actor);
        else if (bTouchNotify)
            Actor->BeginTouch(Other);
    }
    Mark.Pop();
    return 0;
}

void AActor::NotifyBump(AActor* Other)
{
    static const FName Bump("Bump");
    SendEvent(this, Bump, Other);
}

void APawn::NotifyBump(AActor* Other)
{
    static const FName Bump("Bump"), NotifyBumpName("NotifyBump");
    // A bump by an actor whose base has a collision box, such as the box itself, is reported as
    // coming from that base. A controller that answers yes to NotifyBump keeps the pawn's own Bump
    // from being sent.
    AActor* Reported = Other->Base && Other->Base->ColBox ? Other->Base : Other;
    if (Controller && SendBoolEvent(Controller, NotifyBumpName, Reported))
        return;
    SendEvent(this, Bump, Reported);
}
