/*
 * Lets every projector collide through one shared primitive that holds no per-projector data. Each
 * check takes the projector from its Owner argument and tests that projector's VolumeBox, so the
 * box must be current before a check runs.
 */
#include "render/XnProjector.h"

#include "world/XnActCol.h"

IMPLEMENT_CLASS(AProjector)
IMPLEMENT_CLASS(AKvLightProjector)
IMPLEMENT_CLASS(UProjectorPrimitive)

UProjectorPrimitive* GProjectorPrimitive = nullptr;

UPrimitive* AProjector::GetPrimitive() const
{
    if (!GProjectorPrimitive)
    {
        GProjectorPrimitive = (UProjectorPrimitive*)StaticConstructObject(UProjectorPrimitive::StaticClass(),
                                                                         (UObject*)GetTransientPackage());
        // The root set keeps the object from garbage collection, which cannot see this plain
        // global pointer.
        GProjectorPrimitive->AddToRoot();
    }
    return GProjectorPrimitive;
}

namespace
{
const AProjector* ProjectorOf(const AActor* Owner)
{
    return Owner && Owner->IsA(AProjector::StaticClass()) ? (const AProjector*)Owner : nullptr;
}
} // namespace

UBOOL UProjectorPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    const AProjector* Projector = ProjectorOf(Owner);
    // A check answers 1 for a miss and 0 for a hit, so Result gets its actor and primitive only on
    // a hit.
    if (!Projector || BoxPointCheck(Result, Projector->VolumeBox, Location, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

UBOOL UProjectorPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                                     DWORD, DWORD)
{
    const AProjector* Projector = ProjectorOf(Owner);
    if (!Projector || BoxLineCheck(Result, Projector->VolumeBox, End, Start, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

FBox UProjectorPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    const AProjector* Projector = ProjectorOf(Owner);
    // Owners that are not projectors, null included, get the primitive's own box.
    return Projector ? Projector->VolumeBox : BoundingBox;
}
