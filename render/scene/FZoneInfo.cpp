/*
 * Builds the volumes that bound what is seen or hidden in a zone, and tests shapes against them.
 * The BSP walk extrudes zone portals into the far zone's Frustums, and anti-portal surfaces and
 * actors into AntiPortals; both Visible forms then read those lists. A volume therefore affects
 * only tests made after it was pushed, which ties the results to the walk's near-to-far order. In
 * every plane built here the positive side is outside the volume.
 */
#include "render/scene/FZoneInfo.h"

#include <new>

#include "core/XnMem.h"
#include "engine/XnViewport.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnModel.h"
#include "render/scene/FDynamicActor.h"
#include "render/scene/FSceneNode.h"
#include "render/scene/RenderLevel.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Whether a volume wholly containing a shape centred at Centre hides it: not
// when the shape's centre lies in the anti-portal actor's own shape.
UBOOL Hides(const FConvexVolume& Volume, const FVector& Centre)
{
    return !(Volume.AntiPortalVolume && Volume.AntiPortalVolume->IsPointInside(Centre, Volume.AntiPortalToWorld));
}

// The plane through the eye and an edge, A and B its ends taken from the
// eye: its normal is A x B made unit length (zero when too short).
FPlane EdgePlane(const FVector& Eye, const FVector& A, const FVector& B)
{
    const FVector U = (A ^ B).SafeNormal();
    return FPlane(U, Eye | U);
}

// Nothing deletes these volumes: their memory goes when RenderLevel pops its mark on GSceneMem, so
// no pointer to one may outlive the pass.
FConvexVolume* NewVolume()
{
    return new (New<FConvexVolume>(GSceneMem)) FConvexVolume;
}
} // namespace

UBOOL FZoneInfo::Visible(const FBox& Box, AActor* Actor, FBspSurf*, UViewport*)
{
    if (Actor && !Actor->bVisibleInZones)
        return 0;
    const FVector Centre = (Box.Min + Box.Max) * 0.5f;
    const FVector Extent = Box.Max - Centre;
    UBOOL bSeen = 0;
    // The check gives a mask: without CV_Inside the box is wholly out, without CV_Outside wholly
    // in, and a straddling box has both. One frustum is enough; an empty list sees nothing.
    for (TList<FConvexVolume*>* Cell = Frustums; Cell && !bSeen; Cell = Cell->Next)
        bSeen = (Cell->Element->BoxCheck(Centre, Extent) & CV_Inside) != 0;
    if (!bSeen)
        return 0;
    // PushScene adds at the head, so the newest volume containing the box settles the answer here,
    // while the sphere form runs on to the oldest.
    for (TList<FConvexVolume*>* Cell = AntiPortals; Cell; Cell = Cell->Next)
        if (!(Cell->Element->BoxCheck(Centre, Extent) & CV_Outside))
            return !Hides(*Cell->Element, Centre);
    return 1;
}

UBOOL FZoneInfo::Visible(const FSphere& Sphere, AActor* Actor, FBspSurf*, UViewport*)
{
    if (Actor && !Actor->bVisibleInZones)
        return 0;
    UBOOL bSeen = 0;
    for (TList<FConvexVolume*>* Cell = Frustums; Cell && !bSeen; Cell = Cell->Next)
        bSeen = (Cell->Element->SphereCheck(Sphere) & CV_Inside) != 0;
    if (!bSeen)
        return 0;
    const FVector Centre(Sphere.X, Sphere.Y, Sphere.Z);
    UBOOL bVisible = 1;
    for (TList<FConvexVolume*>* Cell = AntiPortals; Cell; Cell = Cell->Next)
        if (!(Cell->Element->SphereCheck(Sphere) & CV_Outside))
            bVisible = !Hides(*Cell->Element, Centre);
    return bVisible;
}

FConvexVolume* ExtrudePolygon(FRenderState& State, FPoly& Poly, INT bPortal)
{
    FLevelSceneNode* Node = State.SceneNode;
    const FVector O = Node->ViewOrigin;
    FConvexVolume* Volume = NewVolume();
    const INT Count = Poly.NumVertices;
    // Leaves before the centroid is divided by a zero count; the volume then has no planes.
    if (Count <= 0)
        return Volume;
    Volume->Planes[Volume->NumPlanes++] = FPlane(Poly.Normal, Poly.Vertex[0] | Poly.Normal);
    FVector Centroid(0, 0, 0);
    for (INT i = 0; i < Count; i++)
        Centroid += Poly.Vertex[i];
    Centroid /= (FLOAT)Count;
    // Stops one short of MAX_PLANES to keep a slot for the fog plane. A quad with four good edges
    // gives 1 + 4 = 5 planes, the count OpenNode compares against.
    for (INT i = 0; i < Count && Volume->NumPlanes < FConvexVolume::MAX_PLANES - 1; i++)
    {
        const FPlane Plane = EdgePlane(O, Poly.Vertex[(i + 1) % Count] - O, Poly.Vertex[i] - O);
        // The centroid must lie strictly inside. A degenerate edge has a zero normal, so its
        // distance is 0 and it adds no plane.
        if (Plane.PlaneDot(Centroid) < 0.0f)
            Volume->Planes[Volume->NumPlanes++] = Plane;
    }
    if (bPortal)
    {
        // Nothing beyond where the view zone's shown fog ends.
        const UModel* Model = State.Model;
        const INT Zone = Node->ViewZone;
        AZoneInfo* ZoneActor = Model && Zone >= 0 && Zone < UModel::MAX_ZONES && Model->Zones[Zone].ZoneActor
                                   ? Model->Zones[Zone].ZoneActor
                                   : State.Level->GetLevelInfo();
        const APlayerController* Viewer = Node->Viewport ? Node->Viewport->Actor : nullptr;
        if (ZoneActor && ZoneActor->bDistanceFog && Viewer && (Viewer->ShowFlags & SHOW_DistanceFog))
        {
            // The screen centre deprojected, less the eye, gives the view direction. The fog plane
            // stands square to it: with an end of 5000, a point 6000 straight ahead is at +1000,
            // outside.
            const FVector D = (Node->Deproject(FPlane(0, 0, 0, 1)) - O).SafeNormal();
            const FVector Far = O + D * ZoneActor->DistanceFogEnd;
            Volume->Planes[Volume->NumPlanes++] = FPlane(D, Far | D);
        }
    }
    return Volume;
}

FConvexVolume* ExtrudeAntiPortal(FVector ViewOrigin, FDynamicActor* Record)
{
    const FVector O = ViewOrigin;
    AActor* Actor = Record->Actor;
    UConvexVolume* Shape = Actor->AntiPortal;
    const FMatrix& L = Record->LocalToWorld;
    FConvexVolume* Volume = NewVolume();
    const INT NumFaces = Shape->Faces.Num();
    FLOAT* Dist = New<FLOAT>(GSceneMem, NumFaces);

    // The faces that look at the viewer close the volume towards it.
    const FMatrix Normals = L.TransposeAdjoint();
    // The transposed adjoint keeps normals square to their faces under uneven scale, but carries
    // the determinant's sign. Mirrored in X, a +X face's normal stays +X while the face moves to
    // -X; the factor -1 turns it outward again.
    const FLOAT Sign = L.Determinant() < 0.0f ? -1.0f : 1.0f;
    for (INT f = 0; f < NumFaces && Volume->NumPlanes < FConvexVolume::MAX_PLANES; f++)
    {
        const FPlane& Local = Shape->Faces(f).Plane;
        const FVector LocalNormal(Local.X, Local.Y, Local.Z);
        const FVector N = Normals.TransformNormal(LocalNormal).SafeNormal() * Sign;
        // With a unit normal, normal times W is a point on the local plane; moved to world space,
        // it fixes the new plane's W.
        const FVector P = L.TransformFVector(LocalNormal * Local.W);
        const FPlane World(N, P | N);
        Dist[f] = World.PlaneDot(O);
        if (Dist[f] > 0.0f)
            Volume->Planes[Volume->NumPlanes++] = World;
    }
    // The silhouette edges (between a face towards the viewer and one away
    // from it) bound its sides. An edge naming a face or a vertex its shape
    // lacks is skipped.
    for (const FConvexVolumeEdge& Edge : Shape->Edges)
    {
        // If the face loop stopped early, the volume is already full and this ends the loop at
        // once, so the unfilled Dist entries are never read.
        if (Volume->NumPlanes >= FConvexVolume::MAX_PLANES)
            break;
        const DWORD Face[2] = {Edge.Face(0), Edge.Face(1)};
        const DWORD Vertex[2] = {Edge.Vertex(0), Edge.Vertex(1)};
        // The face numbers are tested first because the vertex tests index Faces with them.
        if (Face[0] >= (DWORD)NumFaces || Face[1] >= (DWORD)NumFaces ||
            Vertex[0] >= (DWORD)Shape->Faces((INT)Face[0]).Vertices.Num() ||
            Vertex[1] >= (DWORD)Shape->Faces((INT)Face[1]).Vertices.Num())
            continue;
        if (!(Dist[Face[0]] * Dist[Face[1]] < 0.0f))
            continue;
        // s is the slot of the face towards the viewer: distances of -3 and 5 give s = 1, so Va
        // comes from face 0 and Vb from face 1. Swapping the two would flip the side plane's
        // normal and its outside.
        const INT s = Dist[Face[1]] > 0.0f ? 1 : 0;
        const FVector Va = L.TransformFVector(Shape->Faces((INT)Face[1 - s]).Vertices((INT)Vertex[1 - s]));
        const FVector Vb = L.TransformFVector(Shape->Faces((INT)Face[s]).Vertices((INT)Vertex[s]));
        Volume->Planes[Volume->NumPlanes++] = EdgePlane(O, Va - O, Vb - O);
    }
    // Hides needs both fields to spare shapes centred inside the actor's own shape.
    Volume->AntiPortalVolume = Shape;
    Volume->AntiPortalToWorld = L;
    return Volume;
}
