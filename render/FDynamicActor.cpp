#include "render/FDynamicActor.h"

#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "platform/FMemFileManagerPSX2.h"
#include "world/XnActor.h"

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor), BoundingBox(0), BoundingSphere(FVector(0, 0, 0), 0.0f),
      AmbientColor(0, 0, 0, 0)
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
    if (Actor->LastRenderTick != (INT)GTicks)
    {
        Instance->LodIndex = Instance->LastRenderedLod;
        Actor->LastRenderTick = (INT)GTicks;
    }
    Instance->Render(this, SceneNode, Lights, RI);
}
