// A 1 x 1 texture of one colour: the white behind 2D and 3D lines, and
// wherever a plain colour is drawn as a texture. No stored form.
#pragma once

#include "core/XnCacheID.h"
#include "core/XnColor.h"
#include "render/XnRenderInterface.h"

class FSolidColorTexture : public FTexture
{
public:
    FColor Color;
    INT Revision;
    QWORD CacheId;

    explicit FSolidColorTexture(FColor InColor)
        : Color(InColor), Revision(1), CacheId(MakeCacheID(CID_RenderTexture))
    {
    }

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetWidth() override { return 1; }
    INT GetHeight() override { return 1; }
    INT GetFirstMip() override { return 0; }
    INT GetNumMips() override { return 1; }
    ETextureFormat GetFormat() override { return TEXF_RGBA8; }
    INT GetUClamp() override { return 0; }
    INT GetVClamp() override { return 0; }
    // The one texel, for any level.
    void* GetRawTextureData(INT /*MipIndex*/) override { return &Color; }
    // Writes the texel's four bytes, whatever stride and format are asked.
    void GetTextureData(INT /*MipIndex*/, void* Dest, INT /*DestStride*/, ETextureFormat /*DestFormat*/,
                        UBOOL /*bColorMips*/) override
    {
        appMemcpy(Dest, &Color, sizeof(Color));
    }
};
