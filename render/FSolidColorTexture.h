// A texture of one colour for the render device. Least form until the
// canvas utility's textures land: one texel of the colour, a cache id and
// its revision.
#pragma once

#include "core/XnCacheID.h"
#include "core/XnColor.h"
#include "render/XnRenderInterface.h"

class FSolidColorTexture : public FTexture
{
public:
    FColor Color;
    QWORD CacheId;

    explicit FSolidColorTexture(FColor InColor) : Color(InColor), CacheId(MakeCacheID(CID_RenderTexture)) {}
    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return 1; }
    INT GetWidth() override { return 1; }
    INT GetHeight() override { return 1; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return TEXF_RGBA8; }
};
