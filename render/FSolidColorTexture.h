// A texture of one colour for the render device. Least form until the
// device's textures land: the colour, a cache id and its revision.
#pragma once

#include "core/XnCacheID.h"
#include "core/XnColor.h"
#include "materials/XnRenderResource.h"

class FSolidColorTexture : public FRenderResource
{
public:
    FColor Color;
    QWORD CacheId;

    explicit FSolidColorTexture(FColor InColor) : Color(InColor), CacheId(MakeCacheID(CID_RenderTexture)) {}
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
};
