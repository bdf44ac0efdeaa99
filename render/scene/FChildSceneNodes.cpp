/*
 * Each constructor here works out a local-to-parent matrix and a starting zone, and the shared
 * level pass does the actual drawing. A mirror needs one more step: its polygons must be added
 * before Render, because they build the clip rectangle that both Render and the frustum read. The
 * sky and mirror views also leave the renderer ready for the parent's level, the one by clearing
 * depth, the other by restoring the parent's clip rectangle.
 */
#include "render/scene/FChildSceneNodes.h"

#include <algorithm>

#include "physics/XnModel.h"
#include "render/FRenderInterface.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The sky zone's local-to-parent: the zone actor's place to the origin, its
// rotation undone, then the parent's eye.
FMatrix SkyToParent(const FLevelSceneNode* Parent, INT Zone)
{
    const UModel* Model = Parent->Model;
    AActor* ZoneActor =
        Model && Zone >= 0 && Zone < UModel::MAX_ZONES ? (AActor*)Model->Zones[Zone].ZoneActor : nullptr;
    if (!ZoneActor && Parent->Level)
        ZoneActor = Parent->Level->GetLevelInfo();
    if (!ZoneActor)
        return FTranslationMatrix(Parent->ViewOrigin);
    // Matrices apply from left to right, so the actor's location is subtracted before its rotation
    // is undone. Without rotation, an actor at X 100 and an eye at X 500 take a sky point at X 110
    // to X 510.
    return ApplyInverseViewRotation(FTranslationMatrix(-ZoneActor->Location), ZoneActor->Rotation) *
           FTranslationMatrix(Parent->ViewOrigin);
}

// The other side's frame (A), then back out of this side's (B).
FMatrix WarpToParent(const AWarpZoneInfo* Warp)
{
    const AWarpZoneInfo* Other = Warp ? Warp->OtherSide : nullptr;
    if (!Other)
        return FMatrix::Identity;
    const FCoords& C = Warp->WarpCoords;
    // This is the inverse of C, made by transposing its axes, so it holds only while they are
    // orthonormal.
    const FCoords Transposed(-FVector(C.Origin | C.XAxis, C.Origin | C.YAxis, C.Origin | C.ZAxis),
                             FVector(C.XAxis.X, C.YAxis.X, C.ZAxis.X), FVector(C.XAxis.Y, C.YAxis.Y, C.ZAxis.Y),
                             FVector(C.XAxis.Z, C.YAxis.Z, C.ZAxis.Z));
    return Other->WarpCoords.Matrix() * Transposed.Matrix();
}

// Runs while the base class is being constructed, so a missing warp or other side has to be
// handled here; it gives zone 0.
INT OtherSideZone(const AWarpZoneInfo* Warp)
{
    return Warp && Warp->OtherSide ? Warp->OtherSide->Region.ZoneNumber : 0;
}
} // namespace

FMatrix MirrorMatrix(const FPlane& Plane)
{
    const FVector N(Plane.X, Plane.Y, Plane.Z);
    // Reflecting V through M turns -2WN into the translation +2WN, which needs a unit normal. With
    // N (1, 0, 0) and W 10, V.X is -20, the translation is 20, and a point at X 3 goes to 17.
    const FVector V = N * (-2.0f * Plane.W);
    const FVector Axes[3] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
    FVector M[3];
    for (INT a = 0; a < 3; a++)
        M[a] = Axes[a] - N * (2.0f * (Axes[a] | N));
    return FMatrix(FPlane(M[0].X, M[1].X, M[2].X, 0), FPlane(M[0].Y, M[1].Y, M[2].Y, 0),
                   FPlane(M[0].Z, M[1].Z, M[2].Z, 0), FPlane(V | M[0], V | M[1], V | M[2], 1));
}

FSkySceneNode::FSkySceneNode(FLevelSceneNode* InParent, INT InZone)
    : FLevelSceneNode(InParent, InZone, SkyToParent(InParent, InZone))
{
}

void FSkySceneNode::Render(FRenderInterface* RI)
{
    FLevelSceneNode::Render(RI);
    // The parent's level is drawn after its children: not hidden by the
    // sky's depths.
    RI->Clear(0, FColor(0, 0, 0, 255), 1, 1.0f, 1, 0);
}

FMirrorSceneNode::FMirrorSceneNode(FLevelSceneNode* InParent, const FPlane& InMirrorPlane, INT InZone,
                                   INT InSurfIndex)
    : FLevelSceneNode(InParent, InZone, MirrorMatrix(InMirrorPlane)), SurfIndex(InSurfIndex),
      MirrorPlane(InMirrorPlane)
{
    // Negating all four terms keeps the same plane and reflection but swaps its front. For the
    // plane X = 10 and an eye at X 3, the distance -7 becomes 7.
    if (InParent && MirrorPlane.PlaneDot(InParent->ViewOrigin) < 0.0f)
        MirrorPlane = FPlane(-MirrorPlane.X, -MirrorPlane.Y, -MirrorPlane.Z, -MirrorPlane.W);
}

void FMirrorSceneNode::AddMirrorPolygon(const FVector* Points, INT NumPoints)
{
    const FScreenRect Outer = ClipRectOf(Parent);
    FScreenRect Bounds{1.0f, 1.0f, -1.0f, -1.0f};
    for (INT i = 0; i < NumPoints; i++)
    {
        const FPlane P = Parent->WorldToScreen.TransformFPlane(FPlane(Points[i], 1.0f));
        // At or behind the eye the polygon's image has no bounds.
        if (!(P.W > 0.0f))
        {
            Bounds = Outer;
            break;
        }
        const FLOAT X = P.X / P.W, Y = P.Y / P.W;
        Bounds = i == 0 ? FScreenRect{X, Y, X, Y}
                        : FScreenRect{std::min(Bounds.MinX, X), std::min(Bounds.MinY, Y), std::max(Bounds.MaxX, X),
                                      std::max(Bounds.MaxY, Y)};
    }
    if (NumPoints <= 0)
        return;
    Bounds = {std::max(Bounds.MinX, Outer.MinX), std::max(Bounds.MinY, Outer.MinY), std::min(Bounds.MaxX, Outer.MaxX),
              std::min(Bounds.MaxY, Outer.MaxY)};
    // A polygon outside the bounds must not reach the union below: one spanning X 2 to 3 clips to
    // MinX 2, MaxX 1, and would stretch ClipRect to the screen's edge.
    if (Bounds.IsEmpty())
        return;
    if (!ClipRect.IsEmpty())
        Bounds = {std::min(ClipRect.MinX, Bounds.MinX), std::min(ClipRect.MinY, Bounds.MinY),
                  std::max(ClipRect.MaxX, Bounds.MaxX), std::max(ClipRect.MaxY, Bounds.MaxY)};
    ClipRect = Bounds;
}

void FMirrorSceneNode::Render(FRenderInterface* RI)
{
    if (ClipRect.IsEmpty())
        return;
    RI->SetClipRect(ClipRect.MinX, ClipRect.MinY, ClipRect.MaxX, ClipRect.MaxY);
    FLevelSceneNode::Render(RI);
    // Asks from Parent, since starting at this node would return its own ClipRect.
    const FScreenRect Outer = ClipRectOf(Parent);
    RI->SetClipRect(Outer.MinX, Outer.MinY, Outer.MaxX, Outer.MaxY);
}

FConvexVolume FMirrorSceneNode::GetViewFrustum()
{
    FConvexVolume Volume = ViewFrustumWithin(ClipRect.IsEmpty() ? FScreenRect() : ClipRect);

    // Only the mirror's front: the side of the parent's eye.
    if (Volume.NumPlanes < FConvexVolume::MAX_PLANES)
        Volume.Planes[Volume.NumPlanes++] = FPlane(-MirrorPlane.X, -MirrorPlane.Y, -MirrorPlane.Z, -MirrorPlane.W);
    return Volume;
}

FScreenRect ClipRectOf(FSceneNode* Node)
{
    // The nearest mirror is enough, because AddMirrorPolygon has already clipped its rectangle to
    // those of the mirrors above it.
    for (; Node; Node = Node->Parent)
        if (FMirrorSceneNode* Mirror = Node->GetMirrorSceneNode())
            return Mirror->ClipRect;
    return FScreenRect();
}

FWarpZoneSceneNode::FWarpZoneSceneNode(FLevelSceneNode* InParent, AWarpZoneInfo* InWarpZone)
    : FLevelSceneNode(InParent, OtherSideZone(InWarpZone), WarpToParent(InWarpZone))
{
    InvisibleZone = ViewZone;
}
