/*
 * Answers collision and bounds queries on a mesh instance by passing them, arguments unchanged, to
 * the mesh it serves. Each query fetches that mesh through MeshOf, which reports a fatal error
 * naming the operation and the instance when there is none.
 */
#include "mesh/XnMeshInstance.h"

#include "core/XnMath.h"
#include "core/XnStandIns.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

IMPLEMENT_CLASS(UMeshInstance)

/*-----------------------------------------------------------------------------
	The mesh instance: forwarding to its mesh.
-----------------------------------------------------------------------------*/

namespace
{
// The instance's mesh; the forwarding operations need one.
UMesh* MeshOf(UMeshInstance* Instance, const char* What)
{
    UMesh* Mesh = Instance->GetMesh();
    if (!Mesh)
        appErrorf("%s: the mesh instance %s has no mesh", What, Instance->GetFullName());
    return Mesh;
}
} // namespace

// The mesh receives the owner but not this instance. A mesh that answers by asking its owner's
// instance needs an instance class overriding the query, or the two would call each other without
// end.
UBOOL UMeshInstance::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                                DWORD ExtraNodeFlags)
{
    return MeshOf(this, "PointCheck")->PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
}

UBOOL UMeshInstance::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                               DWORD ExtraNodeFlags, DWORD TraceFlags)
{
    return MeshOf(this, "LineCheck")->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

FBox UMeshInstance::GetRenderBoundingBox(const AActor* Owner)
{
    return MeshOf(this, "GetRenderBoundingBox")->GetRenderBoundingBox(Owner);
}

FSphere UMeshInstance::GetRenderBoundingSphere(const AActor* Owner)
{
    return MeshOf(this, "GetRenderBoundingSphere")->GetRenderBoundingSphere(Owner);
}

FBox UMeshInstance::GetCollisionBoundingBox(const AActor* Owner)
{
    return MeshOf(this, "GetCollisionBoundingBox")->GetCollisionBoundingBox(Owner);
}
