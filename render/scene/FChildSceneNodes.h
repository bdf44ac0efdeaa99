// The child views a level pass opens while it walks the level: the sky zone
// laid around the viewer, the level reflected in a mirror, and the level seen
// from the other end of a warp zone. Each is a level node derived from its
// parent through a local-to-parent matrix (FLevelSceneNode's child
// constructor); none has a view actor. The pass renders each once and
// deletes it.
#pragma once

#include "render/scene/FSceneNode.h"

class AWarpZoneInfo;

// The reflection in the plane of the points p with p.N = W: p goes to
// p - 2N(p.N - W). A plane of zero normal gives the identity.
FMatrix MirrorMatrix(const FPlane& Plane);

// The sky zone InZone seen from the parent's eye: the zone, taken relative
// to its zone actor (the level info when the zone has none) and with that
// actor's rotation undone, is laid around the eye. Its render clears depth
// and stencil after the sky, never colour, so the parent's level is drawn
// over it.
class FSkySceneNode : public FLevelSceneNode
{
public:
    FSkySceneNode(FLevelSceneNode* InParent, INT InZone);
    void Render(FRenderInterface* RI) override;
    FSkySceneNode* GetSkySceneNode() override { return this; }
};

// The level reflected in a mirror surface's plane, seen from the zone InZone;
// its determinant has the opposite sign of its parent's.
//
// With no stencil to mask it, the view is bounded by the mirror itself: it
// draws only inside ClipRect, the screen bounds of the mirror's polygons as
// the parent sees them (within the parent's own bounds), and its frustum
// holds only what is seen through that rectangle on the mirror's front (what
// lies behind the mirror would be reflected in front of it). The parent's
// level, drawn after it, covers the rest of the rectangle.
class FMirrorSceneNode : public FLevelSceneNode
{
public:
    INT SurfIndex;      // the BSP surface of the mirror shown
    FPlane MirrorPlane; // the mirror's plane, the parent's eye on its front
    FScreenRect ClipRect{1.0f, 1.0f, -1.0f, -1.0f};

    FMirrorSceneNode(FLevelSceneNode* InParent, const FPlane& InMirrorPlane, INT InZone, INT InSurfIndex);
    // Grows ClipRect over a polygon of the mirror: all of the parent's
    // bounds when a point is not in front of the parent's eye.
    void AddMirrorPolygon(const FVector* Points, INT NumPoints);
    // The level pass inside ClipRect (nothing when it is empty); then the
    // parent's bounds again.
    void Render(FRenderInterface* RI) override;
    FConvexVolume GetViewFrustum() override;
    FMirrorSceneNode* GetMirrorSceneNode() override { return this; }
};

// The screen rectangle a node draws in: the nearest mirror view's among it
// and its parents, else the whole screen.
FScreenRect ClipRectOf(FSceneNode* Node);

// The level seen through a warp zone: a point near the other side, in that
// side's frame, is placed at the same spot relative to this side. The view
// starts in the other side's zone and does not draw that zone itself (the
// other warp zone seen from inside).
class FWarpZoneSceneNode : public FLevelSceneNode
{
public:
    FWarpZoneSceneNode(FLevelSceneNode* InParent, AWarpZoneInfo* InWarpZone);
    FWarpZoneSceneNode* GetWarpZoneSceneNode() override { return this; }
};
