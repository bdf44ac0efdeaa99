// UTexture: a bitmap material. Least form: the class, so that loaders and
// the HUD's texture manager can name it, and its face to the render device.
#pragma once

#include "core/XnCacheID.h"
#include "materials/XnMaterial.h"
#include "materials/XnRenderResource.h"

// What the render device caches of a texture, by its id (given when first
// asked for).
class FTextureRenderInterface : public FRenderResource
{
public:
    QWORD CacheId = 0;
    QWORD GetCacheId() override
    {
        if (!CacheId)
            CacheId = MakeCacheID(CID_RenderTexture);
        return CacheId;
    }
    INT GetRevision() override { return 0; }
};

class UTexture : public UMaterial
{
    DECLARE_CLASS(UTexture, UMaterial, 0, Engine)

public:
    FTextureRenderInterface RenderInterface;

    UTexture() {}
    FRenderResource* GetRenderInterface() { return &RenderInterface; }
};
