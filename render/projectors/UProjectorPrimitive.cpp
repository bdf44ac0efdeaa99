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
    // The planes moved outward by the box's push-out, through their corners.
    FLOAT Distance[6];
    for (INT i = 0; i < 6; i++)
    {
        const FPlane& P = Projector->VolumePlanes[i];
        Distance[i] = Dot(P, Projector->VolumeCorners[PlaneCorner[i]]) - PushOut(P, Extent);
    }
    auto Inside = [&](INT i, const FVector& X) { return Dot(Projector->VolumePlanes[i], X) - Distance[i] >= 0.0f; };

    UBOOL bAllInside = 1;
    for (INT i = 0; i < 6 && bAllInside; i++)
        bAllInside = Inside(i, Start) && Inside(i, End);
    if (bAllInside)
    {
        const FVector Back = Start - End;
        const FLOAT SizeSquared = Back.SizeSquared();
        Result.Time = 0.0f;
        Result.Location = Start;
        Result.Actor = Owner;
        Result.Primitive = nullptr;
        Result.Normal = SizeSquared < 1e-7f ? FVector(0, 0, 0) : Back * (1.0f / appSqrt(SizeSquared));
        return 0;
    }

    const FVector D = End - Start;
    INT Best = INDEX_NONE;
    FVector BestPoint(0, 0, 0);
    FLOAT BestDistSquared = 0.0f;
    for (INT i = 0; i < 6; i++)
    {
        const FPlane& P = Projector->VolumePlanes[i];
        const FLOAT Along = Dot(P, D);
        if (std::fabs(Along) <= 1e-5f)
            continue;
        const FVector Point = Start + D * ((Distance[i] - Dot(P, Start)) / Along);
        if (((Point - Start) | D) <= 0.0f)
            continue;
        UBOOL bCandidate = 1;
        for (INT j = 0; j < 6 && bCandidate; j++)
            bCandidate = j == i || Inside(j, Point);
        const FLOAT DistSquared = (Point - Start).SizeSquared();
        if (bCandidate && (Best == INDEX_NONE || DistSquared < BestDistSquared))
            Best = i, BestPoint = Point, BestDistSquared = DistSquared;
    }
    if (Best == INDEX_NONE)
        return 1;
    const FPlane& P = Projector->VolumePlanes[Best];
    const FVector N(P.X, P.Y, P.Z);
    Result.Time = ((BestPoint - Start) | D) / (D | D);
    Result.Location = BestPoint;
    Result.Actor = Owner;
    Result.Primitive = nullptr;
    Result.Normal = (N | D) > 0.0f ? -N : N;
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
