// FConvexVolume: the renderer's convex region, up to 32 planes whose common
// back side is the region. A plain value: built in place, copied, pushed on
// the scene memory stack when it must outlive a call.
//
// Least form: the record and its construction. The overlap tests and the
// polygon clip come with the convex volumes' own code; until then nothing
// builds planes into a volume, and every volume contains everything.
#pragma once

#include "core/XnCoords.h"

class UConvexVolume;

class alignas(16) FConvexVolume
{
public:
    enum { MAX_PLANES = 32 };

    // A point P is inside plane i when Planes[i] . P - W < 0.
    FPlane Planes[MAX_PLANES];
    INT NumPlanes;
    // The anti-portal actor's own shape and placement, for the occlusion
    // volume of an anti-portal actor; null otherwise.
    UConvexVolume* AntiPortalVolume;
    FMatrix AntiPortalToWorld;

    // No planes: contains everything. The planes and the matrix are left
    // as they are.
    FConvexVolume() : NumPlanes(0), AntiPortalVolume(nullptr) {}
};
