#include "render/FProjectorRenderInfo.h"

#include "core/XnArchive.h"

void SerializeActiveProjector(FArchive& Ar, FProjectorRenderInfo* RenderInfo)
{
    if (RenderInfo && RenderInfo->IsActive())
        Ar << RenderInfo->Material << RenderInfo->Projector;
}
