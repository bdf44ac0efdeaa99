// The level's hash until the octree lands: a plain list of the actors (an
// actor in it has one node entry, as the octree would give it at least one);
// every query walks the whole list with cylinder boxes.
#include "world/XnActCol.h"

namespace
{
FBox CylinderBox(const AActor* Actor, FVector Location, FVector Extent)
{
    const FVector Half(Actor->CollisionRadius + Extent.X, Actor->CollisionRadius + Extent.Y,
                       Actor->CollisionHeight + Extent.Z);
    return FBox(Location - Half, Location + Half);
}

UBOOL Inside(const FBox& Box, FVector Point)
{
    return Point.X > Box.Min.X && Point.X < Box.Max.X && Point.Y > Box.Min.Y && Point.Y < Box.Max.Y &&
           Point.Z > Box.Min.Z && Point.Z < Box.Max.Z;
}

// Entry time of the segment into the box, or a value above 1 when it misses.
FLOAT SegmentEntry(const FBox& Box, FVector Start, FVector End)
{
    FLOAT Enter = 0.0f, Leave = 1.0f;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT S = Start[Axis], D = End[Axis] - S;
        if (D == 0.0f)
        {
            if (S <= Box.Min[Axis] || S >= Box.Max[Axis])
                return 2.0f;
            continue;
        }
        FLOAT T0 = (Box.Min[Axis] - S) / D, T1 = (Box.Max[Axis] - S) / D;
        if (T0 > T1)
        {
            const FLOAT Swap = T0;
            T0 = T1;
            T1 = Swap;
        }
        Enter = T0 > Enter ? T0 : Enter;
        Leave = T1 < Leave ? T1 : Leave;
        if (Enter > Leave)
            return 2.0f;
    }
    return Enter;
}

class FCollisionHashList : public FCollisionHashBase
{
public:
    void Tick() override {}

    void AddActor(AActor* Actor) override
    {
        if (Actor->OctreeNodes.Num())
            return;
        Members.AddItem(Actor);
        Actor->OctreeNodes.AddItem(0);
    }

    void RemoveActor(AActor* Actor) override
    {
        if (Members.RemoveItem(Actor))
            Actor->OctreeNodes.Empty();
    }

    FCheckResult* ActorLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent, DWORD TraceFlags,
                                 DWORD, AActor* SourceActor) override
    {
        FCheckResult* Result = nullptr;
        for (AActor* Actor : Members)
        {
            if (Actor == SourceActor || !Actor->ShouldTrace(SourceActor, TraceFlags))
                continue;
            const FLOAT Time = SegmentEntry(CylinderBox(Actor, Actor->Location, Extent), Start, End);
            if (Time > 1.0f)
                continue;
            if ((TraceFlags & TRACE_StopAtFirstHit) && Result && Result->Time <= Time)
                continue;
            FCheckResult* Hit = Push(Mem, Actor, (TraceFlags & TRACE_StopAtFirstHit) ? nullptr : Result);
            Hit->Time = Time;
            Hit->Location = Start + (End - Start) * Time;
            Result = Hit;
        }
        return Result;
    }

    FCheckResult* ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD TraceFlags, DWORD,
                                  UBOOL bSingleResult, AActor* SourceActor) override
    {
        FCheckResult* Result = nullptr;
        for (AActor* Actor : Members)
            if (Actor != SourceActor && Actor->ShouldTrace(SourceActor, TraceFlags) &&
                Inside(CylinderBox(Actor, Actor->Location, Extent), Location))
            {
                Result = Push(Mem, Actor, Result);
                Result->Location = Location;
                if (bSingleResult)
                    break;
            }
        return Result;
    }

    FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD) override
    {
        FCheckResult* Result = nullptr;
        for (AActor* Actor : Members)
            if ((Actor->Location - Location).SizeSquared() < Radius * Radius)
                Result = Push(Mem, Actor, Result);
        return Result;
    }

    FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Mover, FVector Location, FRotator, DWORD,
                                         DWORD) override
    {
        FCheckResult* Result = nullptr;
        const FVector Extent(Mover->CollisionRadius, Mover->CollisionRadius, Mover->CollisionHeight);
        for (AActor* Actor : Members)
            if (Actor != Mover && Inside(CylinderBox(Actor, Actor->Location, Extent), Location))
                Result = Push(Mem, Actor, Result);
        return Result;
    }

private:
    TArray<AActor*> Members;

    static FCheckResult* Push(FMemStack& Mem, AActor* Actor, FCheckResult* Next)
    {
        FCheckResult* Hit = new (New<FCheckResult>(Mem)) FCheckResult(0.0f, Next);
        Hit->Actor = Actor;
        return Hit;
    }
};
} // namespace

FCollisionHashBase* GNewCollisionHash()
{
    return new FCollisionHashList;
}
