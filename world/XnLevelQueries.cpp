// The level's collision queries: line and point checks, and free spots.
#include "mesh/XnPrimitive.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnPawn.h"
#include "world/XnActCol.h"
#include "world/XnLevelPrivate.h"

/*-----------------------------------------------------------------------------
	Collision queries.
-----------------------------------------------------------------------------*/

namespace
{
// Bounds the hit store that MultiLineCheck keeps on the stack. Each source tests Count against it
// before it writes a record, so hits beyond it are dropped.
enum { MAX_LINE_HITS = 128 };

// Fits CompareHits to appQsort. The order it gives is also the order in which SingleLineCheck
// tries the hits.
int CompareHitRecords(const void* A, const void* B)
{
    return CompareHits((const FCheckResult*)A, (const FCheckResult*)B);
}

// The zone the level's model gives for a point; the level info stands for
// zones without a zone actor (and for everything without a model).
AZoneInfo* ZoneAt(ULevel* Level, FVector Point)
{
    FPointRegion Region(Level->GetLevelInfo());
    if (Level->Model)
        Level->Model->PointRegion(Region, Level->GetLevelInfo(), Point);
    return Region.Zone;
}

// A copy of Hit pushed on Mem in front of List.
FCheckResult* PushHit(FMemStack& Mem, const FCheckResult& Hit, AActor* Actor, FCheckResult* List)
{
    // The copy lives in Mem until the caller pops its mark, so a caller that wants to keep a hit
    // must copy it out before then.
    FCheckResult* Copy = new (New<FCheckResult>(Mem, 1, 16)) FCheckResult(Hit);
    Copy->Actor = Actor;
    Copy->Next = List;
    return Copy;
}

// Whether Hit is the source itself or on its chain of owners.
UBOOL IsSourceOrOwner(AActor* SourceActor, const AActor* Hit)
{
    // The walk goes up through Owner only: a weapon owned by a pawn matches a hit on that pawn,
    // but the pawn as source doesn't match a hit on its weapon. A null source matches nothing.
    return SourceActor && WalkActorChain(
                              SourceActor, [](const AActor* A) { return (const AActor*)A->Owner; },
                              [Hit](const AActor* A) { return A == Hit; });
}
} // namespace

// Asks the terrains, then the BSP model, then the actor hash, and returns the sorted hits as a
// list in Mem, or null for none. With TRACE_StopAtFirstHit a hit from one source skips the sources
// after it, so a nearer hit in a later source is then not looked for.
FCheckResult* ULevel::MultiLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent,
                                     ALevelInfo* LevelInfo, DWORD TraceFlags, AActor* SourceActor)
{
    // Constructed as they are found: most queries find a few of the 128.
    alignas(FCheckResult) BYTE HitStore[MAX_LINE_HITS * sizeof(FCheckResult)];
    FCheckResult* Hits = (FCheckResult*)HitStore;
    INT Count = 0;
    const FVector FullEnd = End;
    // The part of the full line that is still searched. A source measures Hit.Time along the
    // shortened line, so the time is multiplied by Scale to count along the full line: 0.4 found
    // at Scale 0.5 becomes 0.2.
    FLOAT Scale = 1.0f;
    // Each later source looks only a little past the nearest hit so far.
    auto Shorten = [&](FCheckResult& Hit, FLOAT Slack) {
        Hit.Time *= Scale;
        const FLOAT Distance = (Hit.Location - Start).Size();
        const FLOAT Reach = Hit.Time * (Distance + Slack) / (Distance + 0.0001f);
        Scale = Reach < 1.0f ? Reach : 1.0f;
        // Measured from FullEnd and not from the current End, since Scale is a fraction of the
        // full line.
        End = Start + (FullEnd - Start) * Scale;
        Count++;
    };

    // Lighting lines pass over terrain unless they ask for all hits.
    if ((TraceFlags & TRACE_Level) && (!(TraceFlags & TRACE_Lighting) || (TraceFlags & TRACE_AllHits)))
        for (INT z = 0; z < TerrainZones.Num() && Count < MAX_LINE_HITS; z++)
        {
            AZoneInfo* Zone = TerrainZones(z);
            for (INT t = 0; Zone && t < Zone->Terrains.Num() && Count < MAX_LINE_HITS; t++)
            {
                ATerrainInfo* Terrain = Zone->Terrains(t);
                // Count rises only in Shorten, so after a miss the next check builds its record in
                // the same slot.
                FCheckResult& Hit = *new (&Hits[Count]) FCheckResult(1.0f);
                // LineCheck answers nonzero for a miss. A hit outside the zone that lists the
                // terrain doesn't count either.
                if (!Terrain || Terrain->LineCheck(Hit, End, Start, Extent, 0) || ZoneAt(this, Hit.Location) != Zone)
                    continue;
                Hit.Actor = Terrain;
                Shorten(Hit, 20.0f);
            }
        }
    const UBOOL bStop = (TraceFlags & TRACE_StopAtFirstHit) != 0;
    if (!(Count && bStop))
    {
        // A null LevelInfo leaves the BSP out, which is what SingleLineCheck passes when
        // TRACE_Level is not set.
        UModel* BspModel = LevelInfo && LevelInfo->XLevel ? LevelInfo->XLevel->Model : nullptr;
        if ((TraceFlags & TRACE_Level) && BspModel && Count < MAX_LINE_HITS)
        {
            FCheckResult& Hit = *new (&Hits[Count]) FCheckResult(1.0f);
            if (!BspModel->LineCheck(Hit, nullptr, End, Start, Extent, 0, TraceFlags))
            {
                Hit.Actor = LevelInfo;
                Shorten(Hit, 5.0f);
            }
        }
        if (!(Count && bStop) && (TraceFlags & TRACE_Hash) && Hash)
            for (FCheckResult* Hit = Hash->ActorLineCheck(Mem, End, Start, Extent, TraceFlags,
                                                          TraceFlags & TRACE_NodeFlag, SourceActor);
                 Hit && Count < MAX_LINE_HITS; Hit = Hit->Next)
            {
                // The hash answers with a finished list, so End is not shortened again here. The
                // times still need Scale, because the hash was given the shortened line.
                new (&Hits[Count]) FCheckResult(*Hit);
                Hits[Count++].Time *= Scale;
            }
    }
    if (!Count)
        return nullptr;
    appQsort(Hits, Count, (INT)sizeof(FCheckResult), &CompareHitRecords);
    FCheckResult* Result = New<FCheckResult>(Mem, Count, 16);
    for (INT i = 0; i < Count; i++)
    {
        new (&Result[i]) FCheckResult(Hits[i]);
        // Records copied from the hash still carry their old Next pointers, and sorting has moved
        // them, so each link is set anew.
        Result[i].Next = i + 1 < Count ? &Result[i + 1] : nullptr;
    }
    return Result;
}

// Answers 1 when the line is clear and 0 when something was hit. On a clear line only Time and
// Actor of Hit are reset; its other fields keep what the caller had in them.
UBOOL ULevel::SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                              DWORD TraceFlags, FVector Extent)
{
    // MultiLineCheck doesn't read this flag itself but hands it on to the BSP model and the hash.
    TraceFlags |= TRACE_SingleResult;
    FMemStackMark Mark(GMem);
    ALevelInfo* Info = GetLevelInfo();
    FCheckResult* List = MultiLineCheck(GMem, End, Start, Extent, (TraceFlags & TRACE_Level) ? Info : nullptr,
                                        TraceFlags, SourceActor);
    const FCheckResult* Accepted = nullptr;
    for (const FCheckResult* Test = List; Test && !Accepted; Test = Test->Next)
    {
        if (IsSourceOrOwner(SourceActor, Test->Actor))
            continue;
        // MultiLineCheck gives BSP hits the level info as their actor, which tells them from
        // terrain and actor hits.
        const UBOOL bLevel = Test->Actor == (AActor*)Info;
        if (Test->Item != INDEX_NONE && bLevel && (TraceFlags & TRACE_Lighting) && Model)
        {
            // Fake backdrops let light through unless they say otherwise.
            const DWORD SurfFlags = Model->SurfaceFlagsOfNode(Test->Item);
            if ((SurfFlags & 0x80) && !(SurfFlags & 0x40000))
                continue;
        }
        // A lighting line is stopped by the level and by actors that cast shadows, other actors
        // being passed over. TRACE_AllHits, or a line without TRACE_Lighting, accepts whatever
        // comes first.
        if ((TraceFlags & TRACE_AllHits) || bLevel || (Test->Actor && Test->Actor->bCastsShadows) ||
            !(TraceFlags & TRACE_Lighting))
            Accepted = Test;
    }
    if (Accepted)
        Hit = *Accepted;
    else
    {
        Hit.Time = 1.0f;
        Hit.Actor = nullptr;
    }
    Mark.Pop();
    return Accepted == nullptr;
}

// Lists what overlaps the box, with the latest find in front: terrain, then BSP, then actors. An
// actor hit does not end the search even with bSingleResult, so a BSP or terrain overlap found
// after it becomes the head.
FCheckResult* ULevel::MultiPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                      ALevelInfo* LevelInfo, UBOOL bActors, UBOOL bOnlyWorldGeometry,
                                      UBOOL bSingleResult, AActor* SourceActor)
{
    DWORD ActorFlags = bOnlyWorldGeometry ? (DWORD)TRACE_World : (DWORD)TRACE_AllColliding;
    if (SourceActor && SourceActor->IsA(APawn::StaticClass()))
        ActorFlags |= TRACE_PawnMove;
    FCheckResult* List = nullptr;
    if (bActors && Hash)
        List = Hash->ActorPointCheck(Mem, Location, Extent, ActorFlags, ExtraNodeFlags, bSingleResult, SourceActor);
    // The BSP comes from the level of LevelInfo, while the terrains below come from this level's
    // own zones.
    UModel* BspModel = LevelInfo && LevelInfo->XLevel ? LevelInfo->XLevel->Model : nullptr;
    if (BspModel)
    {
        FCheckResult Hit(1.0f);
        if (!BspModel->PointCheck(Hit, nullptr, Location, Extent, 0))
        {
            List = PushHit(Mem, Hit, LevelInfo, List);
            if (bSingleResult)
                return List;
        }
    }
    if (Model)
    {
        ALevelInfo* Info = GetLevelInfo();
        for (FZoneProperties& Slot : Model->Zones)
        {
            AZoneInfo* Zone = Slot.ZoneActor ? Slot.ZoneActor : Info;
            if (!Zone || !Zone->bTerrainZone)
                continue;
            for (INT t = 0; t < Zone->Terrains.Num(); t++)
            {
                ATerrainInfo* Terrain = Zone->Terrains(t);
                FCheckResult Hit(1.0f);
                if (!Terrain || Terrain->PointCheck(Hit, Location, Extent, 0) || ZoneAt(this, Hit.Location) != Zone)
                    continue;
                List = PushHit(Mem, Hit, Terrain, List);
                if (bSingleResult)
                    return List;
            }
        }
    }
    return List;
}

// Answers 1 when something overlaps, the reverse of SinglePointCheck. The hash is asked too, but
// only with TRACE_World, plus TRACE_PawnMove when the source is a pawn.
UBOOL ULevel::EncroachingWorldGeometry(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                       ALevelInfo* LevelInfo, AActor* SourceActor)
{
    FMemStackMark Mark(GMem);
    FCheckResult* List = MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, LevelInfo, 1, 1, 1, SourceActor);
    // The record is copied before Pop gives its memory back; after that List is only compared with
    // null.
    if (List)
        Hit = *List;
    Mark.Pop();
    return List != nullptr;
}

UBOOL ULevel::SinglePointCheck(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                               ALevelInfo* LevelInfo, UBOOL bActors)
{
    return SinglePointCheck(Hit, nullptr, Location, Extent, ExtraNodeFlags, LevelInfo, bActors);
}

// Answers 1 when the place is free and leaves Hit untouched then. All overlaps are requested,
// because the nearest to Location is wanted and the list is not in order of distance.
UBOOL ULevel::SinglePointCheck(FCheckResult& Hit, AActor* IgnoreActor, FVector Location, FVector Extent,
                               DWORD ExtraNodeFlags, ALevelInfo* LevelInfo, UBOOL bActors)
{
    FMemStackMark Mark(GMem);
    const FCheckResult* Best = nullptr;
    // Every record of IgnoreActor is passed over (none when it is null);
    // the first of equally near overlaps stays.
    for (const FCheckResult* Test =
             MultiPointCheck(GMem, Location, Extent, ExtraNodeFlags, LevelInfo, bActors, 0, 0, nullptr);
         Test; Test = Test->Next)
    {
        if (IgnoreActor && Test->Actor == IgnoreActor)
            continue;
        if (!Best || (Test->Location - Location).SizeSquared() < (Best->Location - Location).SizeSquared())
            Best = Test;
    }
    if (Best)
        Hit = *Best;
    Mark.Pop();
    return Best == nullptr;
}

/*-----------------------------------------------------------------------------
	Free spots.
-----------------------------------------------------------------------------*/

namespace
{
UBOOL BlockedAt(ULevel* Level, FVector Location, FVector Extent, AActor* Actor)
{
    FCheckResult Scratch(1.0f);
    return Level->EncroachingWorldGeometry(Scratch, Location, Extent, 0, Level->GetLevelInfo(), Actor);
}
} // namespace

// Moves Location to a nearby place where the box fits and answers 1, or answers 0. Location may
// have been moved even when the answer is 0, so a caller that needs the old place must keep a
// copy.
UBOOL ULevel::FindSpot(FVector Extent, FVector& Location, UBOOL bSliceOnly, AActor* Actor)
{
    if (!BlockedAt(this, Location, Extent, Actor))
        return 1;
    // A point has no size from which to work out other places to try.
    if (Extent == FVector(0, 0, 0))
        return 0;
    const FVector Start = Location;
    INT bKeepTrying = 0;
    if (CheckSlice(Location, Extent, bKeepTrying, Actor))
        return 1;
    // CheckSlice asks to go on only when the thin slice itself was blocked. It has not moved
    // Location then, so the corner search below begins at Start.
    if (!bKeepTrying || bSliceOnly)
        return 0;

    // Four flat probes test the corners around Start. For an extent of 40 each probe reaches 20
    // from a centre 22 out, so it covers 2 to 42 on both axes.
    const FVector ProbeExtent(Extent.X * 0.5f, Extent.Y * 0.5f, 1.0f);
    INT Free = 0;
    for (INT I = -1; I <= 1 && Free < 2; I += 2)
        for (INT J = -1; J <= 1 && Free < 2; J += 2)
        {
            const FVector Offset(0.55f * Extent.X * I, 0.55f * Extent.Y * J, 0.0f);
            if (!BlockedAt(this, Start + Offset, ProbeExtent, Actor))
            {
                Free++;
                // Two free corners on one side add up: with an extent of 40, the two at negative X
                // move Location by 2 * -24.2 = -48.4 in X and cancel in Y. Diagonal corners cancel
                // out altogether.
                Location += Offset * 1.1f;
            }
        }
    if (Free == 0)
        return 0;
    if (Free == 1)
        Location = Start;
    if (BlockedAt(this, Location, Extent, Actor))
        return 0;
    FCheckResult Hit(1.0f);
    // Sweeps the box from the free place back towards Start and a fifth of the way past it. It
    // stops at the obstacle, so the result lies as near to Start as the box can get on that line.
    if (!SingleLineCheck(Hit, nullptr, Start + (Start - Location) * 0.2f, Location, TRACE_World, Extent))
        Location = Hit.Location;
    return 1;
}

// Tests a slice of the box at Location, looks for a floor below and sets the full box just above
// it. An answer of 0 with bKeepTrying clear means the slice fitted but the box did not, and
// Location may have moved.
UBOOL ULevel::CheckSlice(FVector& Location, FVector Extent, INT& bKeepTrying, AActor* Actor)
{
    const FVector Slice(Extent.X, Extent.Y, 1.0f);
    bKeepTrying = 0;
    if (BlockedAt(this, Location, Slice, Actor))
    {
        bKeepTrying = 1;
        return 0;
    }
    FCheckResult Hit(1.0f);
    // The line is two half heights long, so a time of 0.5 means a floor exactly one half height
    // below.
    const UBOOL bFloor = !SingleLineCheck(Hit, nullptr, Location - FVector(0, 0, 2.0f * Extent.Z), Location,
                                          TRACE_PawnMove | TRACE_World, Slice);
    const FVector Normal = bFloor ? Hit.Normal : FVector(0, 0, 0);
    if (bFloor && Hit.Time <= 0.5f)
    {
        // With Extent.Z 40 and time 0.25 the floor is 20 below; Z rises by 40 * 0.5 + 1 = 21,
        // which puts the centre 41 above the floor.
        Location.Z += Extent.Z * (1.0f - 2.0f * Hit.Time) + 1.0f;
        if (!BlockedAt(this, Location, Extent, Actor))
            return 1;
    }
    else
    {
        // The same sum lowers the box when the floor is farther away: 40 * (1 - 1.5) + 1 = -19 for
        // time 0.75. With no floor in reach it drops by one half height.
        if (bFloor)
            Location.Z += Extent.Z * (1.0f - 2.0f * Hit.Time) + 1.0f;
        else
            Location.Z -= Extent.Z;
        if (!BlockedAt(this, Location, Extent, Actor))
        {
            FCheckResult Up(1.0f);
            // Having been lowered, the box is swept up again and rests where it meets something
            // overhead. If it meets nothing, the lowered place stays.
            if (!SingleLineCheck(Up, nullptr, Location + FVector(0, 0, Extent.Z), Location,
                                 TRACE_PawnMove | TRACE_World, Extent))
                Location = Up.Location;
            return 1;
        }
    }
    // Last try: step away from a sloping floor. A normal of (0.6, 0, 0.8) with Extent.X 40 moves
    // the box 24 in X; a level floor or none gives no step.
    Location += FVector(Normal.X * Extent.X, Normal.Y * Extent.X, 0.0f);
    return !BlockedAt(this, Location, Extent, Actor);
}
