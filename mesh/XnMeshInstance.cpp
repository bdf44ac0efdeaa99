#include "mesh/XnMeshInstance.h"

#include "core/XnMath.h"
#include "core/XnStandIns.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"

IMPLEMENT_CLASS(UStaticMesh)
IMPLEMENT_CLASS(UConvexVolume)
IMPLEMENT_CLASS(UMeshInstance)

/*-----------------------------------------------------------------------------
	Static meshes: their box at the owner.
-----------------------------------------------------------------------------*/

UBOOL UStaticMesh::PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD)
{
    if (!Owner || BoxPointCheck(Result, PlacedBox(BoundingBox, Owner), Location, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

UBOOL UStaticMesh::LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent, DWORD,
                             DWORD)
{
    if (!Owner || BoxLineCheck(Result, PlacedBox(BoundingBox, Owner), End, Start, Extent))
        return 1;
    Result.Actor = Owner;
    Result.Primitive = this;
    return 0;
}

FBox UStaticMesh::GetCollisionBoundingBox(const AActor* Owner) const
{
    return Owner ? PlacedBox(BoundingBox, Owner) : BoundingBox;
}

UBOOL UStaticMesh::HasGlowMaterial() { appNotBuiltYet("UStaticMesh::HasGlowMaterial"); }

FCoords* UStaticMesh::GetTag(const char* TagName)
{
    for (INT i = 0; i < Tags.Num(); i++)
        if (appStricmp(*Tags(i).Name, TagName) == 0)
            return &Tags(i).Coords;
    return nullptr;
}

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
