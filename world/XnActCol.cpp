// The level's hash until the octree lands: a plain list of the colliding
// actors, each query testing every one of them by the octree's rules (the
// octree's own results must equal these). An actor in the list has one
// node entry, as the octree gives a filed actor at least one.
#include "world/XnActCol.h"

#include "mesh/XnPrimitive.h"

namespace
{
// Whether the segment Start + t Dir, t in [0, 1], touches the box of that
// centre and half-size (touching counts).
UBOOL LineBoxIntersect(const FVector& Center, const FVector& Extent, const FVector& Start, const FVector& Dir)
{
    const FVector T = Start - Center;
    FLOAT TMin = 0.0f, TMax = 1.0f;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT Inv = Dir[Axis] != 0.0f ? 1.0f / Dir[Axis] : 1.0f / 0.00001f;
        const FLOAT AbsInv = Inv < 0.0f ? -Inv : Inv;
        const FLOAT E1 = -T[Axis] * Inv - Extent[Axis] * AbsInv, E2 = -T[Axis] * Inv + Extent[Axis] * AbsInv;
        TMin = E1 > TMin ? E1 : TMin;
        TMax = E2 < TMax ? E2 : TMax;
        if (TMax < TMin)
            return 0;
    }
    return 1;
}

UBOOL BoxesIntersect(const FBox& A, const FBox& B)
{
    return A.Min.X <= B.Max.X && B.Min.X <= A.Max.X && A.Min.Y <= B.Max.Y && B.Min.Y <= A.Max.Y &&
           A.Min.Z <= B.Max.Z && B.Min.Z <= A.Max.Z;
}

class FCollisionHashList : public FCollisionHashBase
{
public:
    void Tick() override {}

    void AddActor(AActor* Actor) override
    {
        // A destroyed actor is never filed.
        if (Actor->bDeleteMe || Actor->OctreeNodes.Num())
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
                                 DWORD ExtraNodeFlags, AActor* SourceActor) override
    {
        const FVector Dir = End - Start;
        FCheckResult* Result = nullptr;
        for (INT i = 0; i < Members.Num(); i++)
        {
            AActor* Actor = Members(i);
            if (IsSourceOrOwner(SourceActor, Actor) || !Actor->ShouldTrace(SourceActor, TraceFlags))
                continue;
            UPrimitive* Primitive = Actor->GetPrimitive();
            if (!Primitive)
                continue;
            const FBox Box = Primitive->GetCollisionBoundingBox(Actor);
            if (!Box.IsValid || !LineBoxIntersect((Box.Min + Box.Max) * 0.5f, (Box.Max - Box.Min) * 0.5f + Extent,
                                                  Start, Dir))
                continue;
            FCheckResult Test(1.0f);
            if (Primitive->LineCheck(Test, Actor, End, Start, Extent, ExtraNodeFlags, TraceFlags))
                continue;
            Result = Push(Mem, Test, Result);
            if (TraceFlags & TRACE_StopAtFirstHit)
                break;
        }
        if (Result && (TraceFlags & TRACE_SingleResult))
        {
            FCheckResult* Nearest = Result;
            for (FCheckResult* Hit = Result->Next; Hit; Hit = Hit->Next)
                if (Hit->Time < Nearest->Time)
                    Nearest = Hit;
            Nearest->Next = nullptr;
            Result = Nearest;
        }
        return Result;
    }

    FCheckResult* ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD TraceFlags, DWORD,
                                  UBOOL bSingleResult, AActor* SourceActor) override
    {
        const FBox Query(Location - Extent, Location + Extent);
        FCheckResult* Result = nullptr;
        for (INT i = 0; i < Members.Num(); i++)
        {
            AActor* Actor = Members(i);
            if (!Actor->ShouldTrace(SourceActor, TraceFlags))
                continue;
            UPrimitive* Primitive = Actor->GetPrimitive();
            FCheckResult Test(1.0f);
            if (!Primitive || !BoxesIntersect(Primitive->GetCollisionBoundingBox(Actor), Query) ||
                Primitive->PointCheck(Test, Actor, Location, Extent, 0))
                continue;
            Result = Push(Mem, Test, Result);
            if (bSingleResult)
                break;
        }
        return Result;
    }

    FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD) override
    {
        FCheckResult* Result = nullptr;
        for (INT i = 0; i < Members.Num(); i++)
        {
            AActor* Actor = Members(i);
            UPrimitive* Primitive = Actor->GetPrimitive();
            if (!Primitive)
                continue;
            const FBox Box = Primitive->GetCollisionBoundingBox(Actor);
            if (((Box.Min + Box.Max) * 0.5f - Location).SizeSquared() < Radius * Radius)
            {
                FCheckResult Test(1.0f);
                Test.Actor = Actor;
                Result = Push(Mem, Test, Result);
            }
        }
        return Result;
    }

    FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Mover, FVector Location, FRotator Rotation,
                                         DWORD TraceFlags, DWORD) override
    {
        UPrimitive* MoverPrimitive = Mover->GetPrimitive();
        if (!MoverPrimitive)
            return nullptr;
        // The actor is tested in the given pose and put back afterwards.
        const FVector OldLocation = Mover->Location;
        const FRotator OldRotation = Mover->Rotation;
        Mover->Location = Location;
        Mover->Rotation = Rotation;
        const FBox Query = MoverPrimitive->GetCollisionBoundingBox(Mover);
        FCheckResult* Result = nullptr;
        for (INT i = 0; Query.IsValid && i < Members.Num(); i++)
        {
            AActor* Actor = Members(i);
            if (Actor->IsJoinedTo(Mover) || !Actor->ShouldTrace(Mover, TraceFlags) ||
                (Mover->IsMovingBrush() && Actor->bWorldGeometry))
                continue;
            UPrimitive* Primitive = Actor->GetPrimitive();
            FCheckResult Test(1.0f);
            if (!Primitive || !BoxesIntersect(Primitive->GetCollisionBoundingBox(Actor), Query) ||
                !Mover->IsOverlapping(Actor, &Test))
                continue;
            Test.Actor = Actor;
            Test.Primitive = nullptr;
            Result = Push(Mem, Test, Result);
        }
        Mover->Location = OldLocation;
        Mover->Rotation = OldRotation;
        return Result;
    }

private:
    TArray<AActor*> Members;

    static UBOOL IsSourceOrOwner(AActor* SourceActor, const AActor* Actor)
    {
        return SourceActor && WalkActorChain(
                                  SourceActor, [](const AActor* A) { return (const AActor*)A->Owner; },
                                  [Actor](const AActor* A) { return A == Actor; });
    }

    static FCheckResult* Push(FMemStack& Mem, const FCheckResult& Hit, FCheckResult* Next)
    {
        FCheckResult* Copy = new (New<FCheckResult>(Mem, 1, 16)) FCheckResult(Hit);
        Copy->Next = Next;
        return Copy;
    }
};
} // namespace

FCollisionHashBase* GNewCollisionHash()
{
    return new FCollisionHashList;
}
