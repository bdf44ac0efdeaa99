#include "render/FProjectorRenderInfo.h"

#include "core/XnArchive.h"

UBOOL SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo)
{
    if (!RenderInfo || !RenderInfo->IsActive())
        return 0;
    Ar << RenderInfo->Material << RenderInfo->Projector;
    return 1;
}
