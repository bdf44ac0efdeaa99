// FConvexVolume: the renderer's convex region, up to 32 planes whose common
// back side is the region. A plain value: built in place, copied, pushed on
// the scene memory stack when it must outlive a call. View frustums, the
// volumes seen through zone portals and the occlusion volumes behind
// anti-portals are convex volumes.
#pragma once

#include "core/XnCoords.h"
#include "physics/XnFPoly.h"

class UConvexVolume;

// Answers of the overlap tests: bit 0 some part inside, bit 1 some part
// outside.
enum EConvexVolumeCheck : BYTE
{
    CV_Inside = 1,   // wholly inside
    CV_Outside = 2,  // wholly outside at least one plane
    CV_Crossing = 3, // crossing at least one plane, outside none
};

class alignas(16) FConvexVolume
{
public:
    enum { MAX_PLANES = 32 };

    // A point P is inside plane i when Planes[i] . P - W < 0. Builders
    // append at NumPlanes and stop at 32.
    FPlane Planes[MAX_PLANES];
    INT NumPlanes;
    // The anti-portal actor's own shape and placement, for the occlusion
    // volume of an anti-portal actor; null otherwise.
    UConvexVolume* AntiPortalVolume;
    FMatrix AntiPortalToWorld;

    // No planes: contains everything. The planes and the matrix are left
    // as they are.
    FConvexVolume() : NumPlanes(0), AntiPortalVolume(nullptr) {}

    // The planes are taken in order; the first that has the shape wholly
    // outside answers 2 at once. Touching a plane from inside counts as
    // inside it, touching it from outside as crossing.
    BYTE SphereCheck(const FSphere& Sphere) const;
    // An axis-aligned box by its centre and half-size.
    BYTE BoxCheck(const FVector& Origin, const FVector& Extent) const;
    // The part of Polygon inside every plane; NumVertices 0 when nothing is
    // left.
    FPoly ClipPolygonPrecise(FPoly Polygon) const;
};
