/*
 * Captures an actor's placement and world bounds once, at construction, and later sends its draw
 * to the static mesh or the skeletal mesh instance. The bounds are not refreshed by Render, so a
 * record kept while its actor moves holds the old ones.
 */
#include "render/FDynamicActor.h"

#include <algorithm>

#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FSceneNode.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

INT FDynamicActor::bCylinderDisplay = 0;

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor), LocalToWorld(FMatrix::Identity), BoundingBox(0), BoundingSphere(FVector(0, 0, 0), 0.0f),
      AmbientColor(0, 0, 0, 0), Visible(0), Translucent(RequiresSorting(InActor))
{
    if (!Actor)
        return;
    // Only a DT_Mesh actor asks for an instance; with no instance the actor's own matrix is used
    // for the bounds as well.
    UMeshInstance* Instance = Actor->DrawType == DT_Mesh && Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
    LocalToWorld = Instance ? Instance->MeshToWorld() : Actor->LocalToWorld();
    if (UPrimitive* Primitive = Actor->GetPrimitive())
    {
        BoundingBox = Primitive->GetRenderBoundingBox(Actor).TransformBy(LocalToWorld);
        const FSphere Local = Primitive->GetRenderBoundingSphere(Actor);
        // The largest axis scale, so that a non-uniform scale never shrinks
        // the sphere.
        FLOAT Scale = 0.0f;
        // Compares squared row lengths and takes one root at the end. Axis scales 1, 2 and 3 give
        // 1, 4 and 9, so a local radius of 10 becomes 30.
        for (INT Axis = 0; Axis < 3; Axis++)
            Scale = std::max(Scale, FVector(LocalToWorld.M[Axis][0], LocalToWorld.M[Axis][1], LocalToWorld.M[Axis][2])
                                        .SizeSquared());
        BoundingSphere = FSphere(LocalToWorld.TransformFVector(Local), Local.W * appSqrt(Scale));
    }
    // Reached without a primitive or when its box is invalid. Box and sphere are replaced
    // together, so a sphere computed above is dropped too.
    if (!BoundingBox.IsValid)
    {
        BoundingBox = FBox(Actor->Location, Actor->Location);
        BoundingSphere = FSphere(Actor->Location, 0.0f);
    }
}

void FDynamicActor::Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI)
{
    // Static meshes return here, so the attachment, LOD and cylinder steps below apply to skeletal
    // actors alone.
    if (Actor && Actor->DrawType == DT_StaticMesh && Actor->StaticMesh)
    {
        Actor->StaticMesh->Render(this, SceneNode, Lights, RI);
        return;
    }
    if (!Actor || !Actor->Mesh)
        return;
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Actor->Mesh->MeshGetInstance(Actor));
    if (!Instance)
        return;
    // Static meshes attached to a bone or socket follow the last pose.
    if (USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Actor->Mesh))
        for (AActor* Other : Actor->Attached)
            if (Other && !Other->bHidden && Other->DrawType == DT_StaticMesh && Other->AttachmentBone != NAME_None)
                Skeletal->SetAttachmentLocation(Actor, Other);
    // Only the first draw in a tick passes this test. Further draws in the same tick leave
    // LodIndex alone, even if LastRenderedLod has changed since.
    if (Actor->LastRenderTick != (INT)GTicks)
    {
        Instance->LodIndex = Instance->LastRenderedLod;
        Actor->LastRenderTick = (INT)GTicks;
    }
    Instance->Render(this, SceneNode, Lights, RI);
    if (bCylinderDisplay && !Actor->IsA(ABrush::StaticClass()) && Actor->bCollideActors)
        Instance->DrawCollisionCylinders(SceneNode);
}
