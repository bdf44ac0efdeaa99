// Soft-body collision by projection: vertices inside the actors near the
// body (upright cylinders, or bone capsules of still characters) or inside
// its static planes, boxes and spheres move to the surface; the step's
// integration turns the move into velocity.
#include <cmath>

#include "core/XnMem.h"
#include "engine/XnEngineNames.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "physics/XnPawn.h"
#include "softbody/XnSoftBody.h"
#include "softbody/XnSoftBodyActor.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Trace flags of the query for actors near the body.
constexpr DWORD TRACE_SoftBodyActors = 0x31;
// Horizontal speed squared up to which a character is its bone capsules.
constexpr FLOAT StillSpeedSquared = 50.0f;
// Rods collide with a cylinder this much shorter at the top.
constexpr FLOAT RodTopClearance = 20.0f;

// The capsule radius of a bone (0 beyond the radius table, as for the
// bones without a volume).
FLOAT BoneRadius(INT Bone)
{
    // The index is checked at both ends because skeletons may have more bones than the table has
    // entries.
    return Bone >= 0 && Bone < USkeletalMeshInstance::NUM_HIT_RADII ? USkeletalMeshInstance::m_fCylindersRadius[Bone]
                                                                    : 0.0f;
}
} // namespace

void UKvSoftBody::FindCollidingActors()
{
    // This method only appends to LocalActors, so an early return leaves the list as it was.
    if (!Actor || !Actor->XLevel || !Actor->XLevel->Hash || !bCollideWithActors)
        return;
    const FMatrix W = Actor->WorldToLocal();
    const FMatrix L = Actor->LocalToWorld();
    // The query wants a world-aligned box as centre and half size. Bounds are in the owner's
    // frame, so they are transformed first: a side from 10 to 50 gives centre 30 and extent 20.
    const FBox World = Bounds.TransformBy(L);
    const FVector Center = (World.Min + World.Max) * 0.5f;
    const FVector Extent = (World.Max - World.Min) * 0.5f;
    // The hit list lives in GMem until Pop, so what the step needs is copied into LocalActors and
    // no Hit may be used afterwards.
    FMemStackMark Mark(GMem);
    for (FCheckResult* Hit = Actor->XLevel->Hash->ActorPointCheck(GMem, Center, Extent, TRACE_SoftBodyActors, 0, 0,
                                                                   nullptr);
         Hit; Hit = Hit->Next)
    {
        AActor* Other = Hit->Actor;
        if (!Other || Other == Actor)
            continue;
        const APawn* Pawn = Other->GetPlayerPawn();
        if (Pawn && Pawn->bRemoved)
            continue;
        FSBLocalActor& Local = *new (LocalActors) FSBLocalActor();
        Local.Actor = Other;
        // An actor moving at 500 units a second is placed 40 units ahead. The location takes the
        // full transform, while the velocity is a direction and must not pick up the owner's
        // translation.
        Local.Location = W.TransformFVector(Other->Location + Other->Velocity * 0.08f);
        Local.Velocity = W.TransformNormal(Other->Velocity);
    }
    Mark.Pop();
}

// Actors push first and static shapes second, so where the two disagree the static shape has the
// last word in a pass. Fixed vertices are skipped in both halves.
void UKvSoftBody::Collision()
{
    const INT NumVertices = Vertices.Num();
    for (INT i = 0; i < LocalActors.Num(); i++)
    {
        AActor* Other = LocalActors(i).Actor;
        INT Hit = 0;
        const UBOOL bSkeletal = Other->Mesh && Other->Mesh->IsA(USkeletalMesh::StaticClass());
        FLOAT Radius = Other->CollisionRadius;
        UBOOL bCylinder = 1;
        if (bUseBonePills && bSkeletal)
        {
            // Speeds are compared squared, so the limit is about 7.07 units a second. Z is left
            // out, so a character moving straight up or down still counts as still. A faster one
            // becomes a cylinder of half its radius, for example 24 becomes 12.
            if (Other->Velocity.X * Other->Velocity.X + Other->Velocity.Y * Other->Velocity.Y <= StillSpeedSquared)
            {
                // Cleared before the instance is known, so a still character without one pushes
                // nothing in this pass.
                bCylinder = 0;
                USkeletalMeshInstance* Instance = (USkeletalMeshInstance*)Other->Mesh->MeshGetInstance(Other);
                if (Instance)
                {
                    // Must run before the two lists are read, since they describe the current
                    // pose.
                    Instance->BuildPivotsList();
                    const FMatrix W = Actor->WorldToLocal();
                    const TArray<FVector>& Pivots = Instance->DebugBonePositions;
                    const TArray<INT>& Parents = Instance->DebugBoneParents;
                    // Each bone is a capsule from its pivot to its parent's, so the root at index
                    // 0 has none of its own. A missing parent pivot collapses the capsule to a
                    // point at the bone.
                    for (INT k = 1; k < Pivots.Num(); k++)
                    {
                        const INT Parent = Parents.IsValidIndex(k) ? Parents(k) : 0;
                        FVector S = W.TransformFVector(Pivots(k));
                        FVector End = W.TransformFVector(Pivots.IsValidIndex(Parent) ? Pivots(Parent) : Pivots(k));
                        // The owner's collision radius acts as padding, so a bone of radius 0
                        // still pushes vertices that far away.
                        const FLOAT R = BoneRadius(k) + Actor->CollisionRadius;
                        for (INT v = 0; v < NumVertices; v++)
                            if (!Vertices(v).IsFixed())
                                Hit |= MoveVertexOutPill(v, i, S, End, R);
                    }
                }
            }
            else
                Radius = Other->CollisionRadius * 0.5f;
        }
        if (bCylinder)
        {
            for (INT v = 0; v < NumVertices; v++)
                if (!Vertices(v).IsFixed())
                    Hit |= MoveVertexOutCylinder(v, i, Other->CollisionHeight, Radius);
            // Catches an actor that slips between two vertices without touching either. Rods are
            // not tested against bone capsules.
            if (bRodCollision)
                for (INT r = 0; r < Rods.Num(); r++)
                    Hit |= MoveSubDivOutCylinder(Rods(r).A, Rods(r).B, i, Other->CollisionHeight, Radius);
        }
        // Hit gathers every contact, so script is told once per actor in a pass, however many
        // vertices moved. The event takes one actor, so the address of Param serves as its
        // parameter block.
        if (Hit)
            if (UFunction* Event = Actor->FindFunctionChecked(ENGINE_CollidedBy))
            {
                AActor* Param = Other;
                Actor->ProcessEvent(Event, &Param);
            }
    }

    for (FSBVertex& Vertex : Vertices)
    {
        if (Vertex.IsFixed())
            continue;
        FVector& P = Vertex.Position;
        // Called after a shape has moved P. Pulling OldPosition towards Position shrinks the
        // implied velocity: with 10, 4 and a Friction of 0.25, OldPosition becomes 5.5 and the
        // velocity drops from 6 to 4.5. Pushes by actors do not pass through here.
        auto Pushed = [&]() {
            Vertex.OldPosition += (Vertex.Position - Vertex.OldPosition) * Friction;
            SBClampVector(Vertex.Position);
            SBClampVector(Vertex.OldPosition);
        };
        for (const FSBCollPlane& Plane : CollPlanes)
        {
            // Signed distance, given a normal of unit length. For the normal (0, 0, 1) and W 5, a
            // vertex at height 3 has distance -2 and is raised by 2 onto the plane.
            const FLOAT Dist = Plane.X * P.X + Plane.Y * P.Y + Plane.Z * P.Z - Plane.W;
            if (Dist < 0.0f)
            {
                P += FVector(Plane.X, Plane.Y, Plane.Z) * -Dist;
                Pushed();
            }
        }
        for (const FSBCollBox& Shape : CollBoxes)
        {
            const FBox& Box = Shape.Box;
            // The comparisons are strict, so a vertex already put on a face is outside and is not
            // pushed again.
            if (!(P.X > Box.Min.X && P.X < Box.Max.X && P.Y > Box.Min.Y && P.Y < Box.Max.Y && P.Z > Box.Min.Z &&
                  P.Z < Box.Max.Z))
                continue;
            // Gives the signed move to the nearer face: between 0 and 10, position 3 gives -3 and
            // position 8 gives +2. The exact middle goes to Max.
            auto Nearer = [](FLOAT Pos, FLOAT Min, FLOAT Max) { return Pos - Min < Max - Pos ? Min - Pos : Max - Pos; };
            const FLOAT DX = Nearer(P.X, Box.Min.X, Box.Max.X);
            const FLOAT DY = Nearer(P.Y, Box.Min.Y, Box.Max.Y);
            const FLOAT DZ = Nearer(P.Z, Box.Min.Z, Box.Max.Z);
            // Leaves through the closest face by moving along one axis only. On a tie the later
            // axis wins, so equal X and Y moves take Y.
            if (std::fabs(DX) < std::fabs(DY) && std::fabs(DX) < std::fabs(DZ))
                P.X += DX;
            else if (std::fabs(DY) < std::fabs(DZ))
                P.Y += DY;
            else
                P.Z += DZ;
            Pushed();
        }
        for (const FSBCollSphere& Sphere : CollSpheres)
        {
            const FVector D = P - FVector(Sphere.X, Sphere.Y, Sphere.Z);
            const FLOAT R = D.Size();
            // A vertex exactly at the centre has no direction to leave by and stays; the test also
            // prevents a division by zero. With W 10 and R 4 the factor is 1.5, which moves the
            // vertex 6 further out, onto the surface.
            if (R > 0.0f && R < Sphere.W)
            {
                P += D * ((Sphere.W - R) / R);
                Pushed();
            }
        }
    }
}

INT UKvSoftBody::MoveVertexOutCylinder(INT Vertex, INT LocalActor, FLOAT HalfHeight, FLOAT Radius)
{
    // A reference into the array, so P stays valid only while nothing adds vertices.
    FVector& P = Vertices(Vertex).Position;
    const FVector C = LocalActors(LocalActor).Location;
    const FLOAT Top = C.Z + HalfHeight, Bottom = C.Z - HalfHeight;
    const FLOAT DX = P.X - C.X, DY = P.Y - C.Y;
    const FLOAT DistSq = DX * DX + DY * DY;
    const FLOAT Dist = appSqrt(DistSq);
    if (!(P.Z < Top && P.Z > Bottom && Dist < Radius))
        return 0;
    const FLOAT Pen = Radius - Dist, Up = Top - P.Z, Down = P.Z - Bottom;
    // Takes the shortest way out. With Radius 20, Dist 5 and the top 3 above, the side is 15 away,
    // so the vertex goes to the top.
    if (Up < Pen && Up < Down)
        P.Z = Top;
    else if (Down < Pen && Down < Up)
        P.Z = Bottom;
    else if (DistSq >= 1e-7f)
        P += FVector(DX, DY, 0) * (Pen / Dist);
    SBClampVector(P);
    // Given on every contact, even when a vertex on the axis had no sideways direction and did not
    // move. Each further pass that still finds contact adds it again.
    AddImpulse(Vertex, LocalActors(LocalActor).Velocity * PushFactor);
    return 1;
}

INT UKvSoftBody::MoveSubDivOutCylinder(INT A, INT B, INT LocalActor, FLOAT HalfHeight, FLOAT Radius)
{
    if (!Vertices.IsValidIndex(A) || !Vertices.IsValidIndex(B))
        return 0;
    FSBVertex& VA = Vertices(A);
    FSBVertex& VB = Vertices(B);
    if (VA.IsFixed() && VB.IsFixed())
        return 0;
    // The midpoint stands for the whole rod, so contact elsewhere along it goes unnoticed here.
    const FVector M = (VA.Position + VB.Position) * 0.5f;
    const FVector C = LocalActors(LocalActor).Location;
    // With HalfHeight 40 and the centre at 0, the tested span is -40 to 20. A cylinder with
    // HalfHeight 10 or less has no span left and never touches a rod.
    const FLOAT Top = C.Z + HalfHeight - RodTopClearance, Bottom = C.Z - HalfHeight;
    const FLOAT DX = M.X - C.X, DY = M.Y - C.Y;
    const FLOAT DistSq = DX * DX + DY * DY;
    const FLOAT Dist = appSqrt(DistSq);
    if (!(M.Z < Top && M.Z > Bottom && Dist < Radius))
        return 0;
    const FLOAT Pen = Radius - Dist, Up = Top - M.Z, Down = M.Z - Bottom;
    FVector Move(0, 0, 0);
    if (Up < Pen && Up < Down)
        Move = FVector(0, 0, Up);
    else if (Down < Pen && Down < Up)
        Move = FVector(0, 0, -Down);
    else if (DistSq >= 1e-7f)
        Move = FVector(DX, DY, 0) * (Pen / Dist);
    // Each free end takes the full move, which carries the midpoint to the surface. With one end
    // fixed the midpoint covers only half of it: a move of 6 shifts it by 3.
    for (FSBVertex* End : {&VA, &VB})
        if (!End->IsFixed())
            End->Position += Move;
    SBClampVector(VA.Position);
    SBClampVector(VB.Position);
    // Each end gets half, so a rod receives in total what a single vertex would.
    const FVector Push = LocalActors(LocalActor).Velocity * PushFactor * 0.5f;
    AddImpulse(A, Push);
    AddImpulse(B, Push);
    return 1;
}

// Only moves the vertex. The local actor's index is unused, so a capsule passes on no velocity and
// PushFactor has no effect.
INT UKvSoftBody::MoveVertexOutPill(INT Vertex, INT, FVector& Start, FVector& End, FLOAT Radius)
{
    FVector& P = Vertices(Vertex).Position;
    FLOAT T = 0.0f;
    // Also sets T, the place along the segment from which Q is worked out, so this call must come
    // first.
    const FLOAT D = DistancePointToLine(Start, End, P, T);
    if (!(D < Radius))
        return 0;
    const FVector Q = Start + (End - Start) * T;
    // A vertex on the axis has no outward direction, and normalising a zero vector would divide by
    // zero. The small nudge in X does not reach the surface; it only gives a later pass something
    // to work with.
    if (P == Q)
        P.X += 0.1f;
    else
        P = Q + (P - Q) / (P - Q).Size() * Radius;
    SBClampVector(P);
    return 1;
}
