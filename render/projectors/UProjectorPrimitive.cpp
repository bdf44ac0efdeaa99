#include "render/projectors/UProjectorPrimitive.h"

#include "render/projectors/AKvLightProjector.h"
#include "world/XnActCol.h"

#include <cmath>

IMPLEMENT_CLASS(UProjectorPrimitive)
IMPLEMENT_CLASS(ULightProjectorPrimitive)

UProjectorPrimitive* GProjectorPrimitive = nullptr;
ULightProjectorPrimitive* GLightProjectorPrimitive = nullptr;

namespace
{
// How far a box of half-size Extent reaches across a plane of unit normal N.
FLOAT PushOut(const FPlane& N, const FVector& Extent)
{
    return std::fabs(N.X * Extent.X) + std::fabs(N.Y * Extent.Y) + std::fabs(N.Z * Extent.Z);
}

FLOAT Dot(const FPlane& N, const FVector& V)
{
    return N.X * V.X + N.Y * V.Y + N.Z * V.Z;
}

// The corner lying on each volume plane.
constexpr INT PlaneCorner[6] = {0, 0, 1, 2, 3, 4};
} // namespace

void UProjectorPrimitive::Destroy()
{
    GProjectorPrimitive = nullptr;
    UPrimitive::Destroy();
}

UBOOL UProjectorPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (!Owner)
        return 1;
    const AProjector* Projector = (const AProjector*)Owner;
    for (const FPlane& P : Projector->VolumePlanes)
        if (Dot(P, Location) - P.W < -PushOut(P, Extent))
            return 1;
    Result.Actor = Owner;
    Result.Normal = (GMath.IdentityCoords / Owner->Rotation).XAxis;
    Result.Location = Location;
    return 0;
}

UBOOL UProjectorPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                                     DWORD, DWORD)
{
    if (!Owner)
        return 1;
    const AProjector* Projector = (const AProjector*)Owner;
    const FVector D = End - Start;
    // Against each plane moved outward by the box's push-out (through its
    // corner), a point Start + D t lies at A + B t. The volume is convex, so
    // the crossings lying inside every other plane are the last entry and
    // the first exit along the line, when the entry comes first: the
    // nearest of them strictly ahead of Start is the hit (on equal times the
    // earlier plane's). Planes the segment runs parallel to cross nowhere.
    INT Entry = INDEX_NONE, Exit = INDEX_NONE;
    FLOAT EntryTime = 0.0f, ExitTime = 0.0f;
    UBOOL bStartInside = 1, bEndInside = 1, bParallelOutside = 0;
    for (INT i = 0; i < 6; i++)
    {
        const FPlane& P = Projector->VolumePlanes[i];
        const FLOAT Distance = Dot(P, Projector->VolumeCorners[PlaneCorner[i]]) - PushOut(P, Extent);
        const FLOAT A = Dot(P, Start) - Distance;
        const FLOAT B = Dot(P, D);
        bStartInside = bStartInside && A >= 0.0f;
        bEndInside = bEndInside && A + B >= 0.0f;
        if (std::fabs(B) <= 1e-5f)
        {
            bParallelOutside = bParallelOutside || A < 0.0f;
            continue;
        }
        const FLOAT T = -A / B;
        if (B > 0.0f && (Entry == INDEX_NONE || T > EntryTime))
            Entry = i, EntryTime = T;
        else if (B < 0.0f && (Exit == INDEX_NONE || T < ExitTime))
            Exit = i, ExitTime = T;
    }
    if (bStartInside && bEndInside)
    {
        const FLOAT SizeSquared = D.SizeSquared();
        Result.Time = 0.0f;
        Result.Location = Start;
        Result.Actor = Owner;
        Result.Primitive = nullptr;
        Result.Normal = SizeSquared < 1e-7f ? FVector(0, 0, 0) : D * (-1.0f / appSqrt(SizeSquared));
        return 0;
    }
    if (bParallelOutside || (Entry != INDEX_NONE && Exit != INDEX_NONE && EntryTime > ExitTime))
        return 1;
    const INT Best = Entry != INDEX_NONE && EntryTime > 0.0f ? Entry : Exit;
    const FLOAT Time = Best == Entry ? EntryTime : ExitTime;
    if (Best == INDEX_NONE || Time <= 0.0f)
        return 1;
    const FPlane& P = Projector->VolumePlanes[Best];
    const FVector N(P.X, P.Y, P.Z);
    Result.Time = Time;
    Result.Location = Start + D * Time;
    Result.Actor = Owner;
    Result.Primitive = nullptr;
    // The crossed plane's normal, turned against the sweep.
    Result.Normal = Best == Entry ? -N : N;
    return 0;
}

FBox UProjectorPrimitive::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? ((const AProjector*)Owner)->VolumeBox : BoundingBox;
}

FVector UProjectorPrimitive::GetEncroachExtent(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Max - Box.Min) * 0.5f;
}

FVector UProjectorPrimitive::GetEncroachCenter(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Min + Box.Max) * 0.5f;
}

void ULightProjectorPrimitive::Destroy()
{
    GLightProjectorPrimitive = nullptr;
    UProjectorPrimitive::Destroy();
}

FBox ULightProjectorPrimitive::GetRenderBoundingBox(const AActor* Owner)
{
    return Owner ? ((const AKvLightProjector*)Owner)->LocalBox : BoundingBox;
}
