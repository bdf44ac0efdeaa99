#include "render/XnStaticMeshRender.h"

#include "core/XnStandIns.h"
#include "mesh/XnStaticMesh.h"
#include "render/scene/FDynamicActor.h"
#include "world/XnActor.h"

void CalculateLighting(UStaticMesh* StaticMesh, UStaticMeshInstance* Instance, AActor*)
{
    // Runs from the end because Remove moves later entries down: removing 1 of 0, 1, 2 puts old 2
    // at index 1, already checked.
    for (INT i = Instance->LightInfos.Num() - 1; i >= 0; i--)
        if (!Instance->LightInfos(i).LightActor)
            Instance->LightInfos.Remove(i);
    RecordStandInCall("CalculateLighting", StaticMesh);
}

void RenderStaticMesh(FDynamicActor* Actor, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*)
{
    // A null Actor is recorded as a null object.
    RecordStandInCall("RenderStaticMesh", Actor ? Actor->Actor : nullptr);
}
