#include "render/FDynamicActor.h"

#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "render/XnSceneHooks.h"
#include "render/scene/FSceneNode.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

INT FDynamicActor::bCylinderDisplay = 0;

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor), BoundingBox(0), BoundingSphere(FVector(0, 0, 0), 0.0f),
      AmbientColor(0, 0, 0, 0), Visible(0), Translucent(RequiresSorting(InActor))
{
}

void FDynamicActor::Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI)
{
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
    if (Actor->LastRenderTick != (INT)GTicks)
    {
        Instance->LodIndex = Instance->LastRenderedLod;
        Actor->LastRenderTick = (INT)GTicks;
    }
    Instance->Render(this, SceneNode, Lights, RI);
    if (bCylinderDisplay && !Actor->IsA(ABrush::StaticClass()) && Actor->bCollideActors)
        Instance->DrawCollisionCylinders(SceneNode);
}
