// FZoneInfo: the visibility of one zone in a level pass: the volumes
// through which the zone is seen (the view frustum in the viewer's zone, the
// extrusions of the zone portals that lead to it) and the occlusion volumes
// of the anti-portals in it. Cells and volumes live on GSceneMem. Terrain
// and ocean drawing cull their pieces through it.
#pragma once

#include "core/XnList.h"
#include "mesh/XnTerrainInfo.h"
#include "render/util/FConvexVolume.h"

struct FRenderState;
class FDynamicActor;

class FZoneInfo final : public FVisibilityInterface
{
public:
    TList<FConvexVolume*>* Frustums = nullptr;    // empty: the zone is not reached
    TList<FConvexVolume*>* AntiPortals = nullptr;

    // True when some part of the shape lies inside a frustum and no
    // anti-portal volume hides it; false for an actor not visible in zones.
    // An anti-portal actor's volume does not hide a shape whose centre lies
    // in the actor's own shape. The box form takes the first anti-portal
    // volume wholly containing the box; in the sphere form the last one
    // wholly containing the sphere decides. Surf and Viewport are not used.
    UBOOL Visible(const FBox& Box, AActor* Actor, FBspSurf* Surf, UViewport* Viewport) override;
    UBOOL Visible(const FSphere& Sphere, AActor* Actor, FBspSurf* Surf, UViewport* Viewport) override;
};

// A new volume on GSceneMem bounded by the polygon's plane and the planes
// through the viewer and each edge (at most 31 planes; a polygon wound the
// other way as the viewer sees it gets no edge planes); for a portal, when
// the view zone's fog is shown, everything beyond the fog's end is outside
// too.
FConvexVolume* ExtrudePolygon(FRenderState& State, FPoly& Poly, INT bPortal);
// A new volume on GSceneMem: the region behind an anti-portal actor's shape
// as seen from ViewOrigin (its faces toward the viewer and the planes of its
// silhouette edges; at most 32), carrying the shape and its placement.
FConvexVolume* ExtrudeAntiPortal(FVector ViewOrigin, FDynamicActor* Record);
