// The model's collision queries. Until the BSP checks land the level
// model collides as its solid boxes and a brush's model as its box at the
// owner.
#include "physics/XnModel.h"

#include "world/XnActCol.h"
#include "world/XnActor.h"

UBOOL UModel::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (Owner)
    {
        if (BoxPointCheck(Result, PlacedBox(BoundingBox, Owner), Location, Extent))
            return 1;
        Result.Actor = Owner;
        Result.Primitive = this;
        return 0;
    }
    for (const FModelSolid& Solid : Solids)
        if (!BoxPointCheck(Result, Solid.Box, Location, Extent))
        {
            Result.Item = Solid.iNode;
            Result.Primitive = this;
            return 0;
        }
    return 1;
}

UBOOL UModel::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                        DWORD TraceFlags)
{
    if (Owner)
    {
        if (BoxLineCheck(Result, PlacedBox(BoundingBox, Owner), End, Start, Extent))
            return 1;
        Result.Actor = Owner;
        Result.Primitive = this;
        return 0;
    }
    // The nearest entry over every solid.
    const FModelSolid* Best = nullptr;
    FCheckResult BestHit(1.0f);
    for (const FModelSolid& Solid : Solids)
    {
        FCheckResult Hit(1.0f);
        if (!BoxLineCheck(Hit, Solid.Box, End, Start, Extent) && (!Best || Hit.Time < BestHit.Time))
        {
            Best = &Solid;
            BestHit = Hit;
        }
    }
    if (!Best)
        return 1;
    Result.Time = BestHit.Time;
    Result.Location = BestHit.Location;
    Result.Normal = BestHit.Normal;
    Result.Item = Best->iNode;
    Result.Primitive = this;
    if (TraceFlags & TRACE_Material)
    {
        const INT iSurf = Best->iNode >= 0 && Best->iNode < Nodes.Num() ? Nodes(Best->iNode).iSurf : INDEX_NONE;
        Result.Material = iSurf >= 0 && iSurf < Surfs.Num() ? (UMaterial*)Surfs(iSurf).Material : nullptr;
    }
    return 0;
}

FBox UModel::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? PlacedBox(BoundingBox, Owner) : BoundingBox;
}

void UModel::PointRegion(FPointRegion& Result, AZoneInfo* LevelZone, FVector)
{
    Result = FPointRegion(LevelZone);
}
UBOOL UModel::FastLineCheck(FVector End, FVector Start)
{
    FCheckResult Hit(1.0f);
    return LineCheck(Hit, nullptr, End, Start, FVector(0, 0, 0), 0, 0);
}
