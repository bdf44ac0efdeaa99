#include "render/util/FConvexVolume.h"

#include <cmath>

namespace
{
// The overlap of a shape centred at Centre whose reach along a plane's
// normal Reach(Plane) gives, with the volume's planes in order.
template <class FReach>
BYTE ConvexOverlap(const FConvexVolume& Volume, const FVector& Centre, FReach Reach)
{
    BYTE Result = CV_Inside;
    for (INT i = 0; i < Volume.NumPlanes; i++)
    {
        const FPlane& Plane = Volume.Planes[i];
        const FLOAT D = Plane.PlaneDot(Centre);
        const FLOAT R = Reach(Plane);
        if (D <= -R)
            continue;
        if (D > R)
            return CV_Outside;
        Result = CV_Crossing;
    }
    return Result;
}
} // namespace

BYTE FConvexVolume::SphereCheck(const FSphere& Sphere) const
{
    const FLOAT Radius = Sphere.W;
    return ConvexOverlap(*this, FVector(Sphere.X, Sphere.Y, Sphere.Z), [Radius](const FPlane&) { return Radius; });
}

BYTE FConvexVolume::BoxCheck(const FVector& Origin, const FVector& Extent) const
{
    return ConvexOverlap(*this, Origin, [&Extent](const FPlane& P) {
        return std::fabs(Extent.X * P.X) + std::fabs(Extent.Y * P.Y) + std::fabs(Extent.Z * P.Z);
    });
}

FPoly FConvexVolume::ClipPolygonPrecise(FPoly Polygon) const
{
    for (INT i = 0; i < NumPlanes; i++)
    {
        const FVector Normal(Planes[i].X, Planes[i].Y, Planes[i].Z);
        // The front of the reversed plane is the inside of this one.
        if (!Polygon.SplitPrecise(-Normal, Normal * Planes[i].W, 1))
        {
            Polygon.NumVertices = 0;
            break;
        }
    }
    return Polygon;
}
