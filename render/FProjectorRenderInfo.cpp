/*
 * Handles the shared projection record's lifetime by reference count, its object references during
 * serialization, and the material it draws with.
 */
#include "render/FProjectorRenderInfo.h"

#include "core/XnArchive.h"
#include "core/FMalloc.h"
#include "core/XnStandIns.h"
#include "materials/XnMaterial.h"

void FProjectorRenderInfo::PreRender(AActor*, FVector, FRotator)
{
    RecordStandInCall("FProjectorRenderInfo::PreRender", Projector);
}

UMaterial* FProjectorRenderInfo::GetMaterial(FSceneNode*, UMaterial*)
{
    return Cast<UMaterial>(Material);
}

UBOOL SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo)
{
    // An expired record passes neither reference, so it does not keep its material or projector
    // reachable through this call.
    if (!RenderInfo || !RenderInfo->IsActive())
        return 0;
    Ar << RenderInfo->Material << RenderInfo->Projector;
    return 1;
}

void ReleaseProjectorRenderInfo(FProjectorRenderInfo* RenderInfo)
{
    if (RenderInfo && --RenderInfo->ReferenceCount == 0)
    {
        // appFree only returns memory, so the destructor is run by hand first.
        RenderInfo->~FProjectorRenderInfo();
        appFree(RenderInfo);
    }
}
