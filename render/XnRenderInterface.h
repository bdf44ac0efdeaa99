// The kinds of render resource the renderer reads through their virtual
// operations: vertex streams (with the layout of their vertices), index
// buffers, plain textures and composite textures.
#pragma once

#include "core/XnArchive.h"
#include "core/XnCacheID.h"
#include "materials/XnRenderResource.h"

// Component types and functions of a vertex layout, in the render
// interface's numbering.
enum EComponentType
{
    CT_Float3 = 1,
    CT_Float2 = 2,
    CT_Color = 4,
    CT_SkinNormal = 5, // the normal of vertex-program skinning
};
enum EFixedVertexFunction
{
    FVF_Position = 0,
    FVF_Normal = 1,
    FVF_Diffuse = 2,
    FVF_Specular = 3,
    FVF_TexCoord0 = 4,
    FVF_TexCoord1 = 5,
    FVF_TexCoord2 = 6,
};

// One entry of a vertex stream's layout.
struct FVertexComponent
{
    INT Type;
    INT Function;
};

class FVertexStream : public FRenderResource
{
public:
    virtual INT GetStride() = 0;
    virtual INT GetSize() = 0;
    // Fills the layout; answers the number of components.
    virtual INT GetComponents(FVertexComponent* Components) = 0;
    // Copies GetSize() bytes of vertex data to Dest.
    virtual void GetStreamData(void* Dest) = 0;
    // Points Dest at vertex FirstVertex of the stream's own data.
    virtual void GetRawStreamData(void** Dest, INT FirstVertex) = 0;
};

class FIndexBuffer : public FRenderResource
{
public:
    virtual INT GetSize() = 0;
    virtual void GetContents(void* Dest) = 0;
    virtual INT GetIndexSize() = 0;
};

class FTexture;
class FCubemap;
class FCompositeTexture;
class FRenderTarget;
class UTexture;
class UCubemap;

// Texture formats (one byte): 0 palette indices, 3/7/8 the DXT block
// formats, 5 32-bit colour, 10 16-bit, 13/14 4-bit indices, 15 8-bit indices
// (14 and 15 padded to 16 bytes).
enum ETextureFormat : BYTE
{
    TEXF_P8 = 0,
    TEXF_RGBA7 = 1,
    TEXF_RGB16 = 2,
    TEXF_DXT1 = 3,
    TEXF_RGB8 = 4,
    TEXF_RGBA8 = 5,
    TEXF_NODATA = 6,
    TEXF_DXT3 = 7,
    TEXF_DXT5 = 8,
    TEXF_L8 = 9,
    TEXF_G16 = 10,
    TEXF_RRRGGGBBB = 11,
    TEXF_CxV8U8 = 12,
    TEXF_P4 = 13,
    TEXF_P4_PADDED = 14,
    TEXF_P8_PADDED = 15,
};

// Every texture resource: its interfaces, sizes, format, clamps and mip
// range. The defaults are the neutral answers of a resource that holds no
// texels (the light-map textures keep them).
class FBaseTexture : public FRenderResource
{
public:
    virtual FBaseTexture* GetBaseTextureInterface() { return this; }
    virtual FCubemap* GetCubemapInterface() { return nullptr; }
    virtual FTexture* GetTextureInterface() { return nullptr; }
    virtual FCompositeTexture* GetCompositeTextureInterface() { return nullptr; }
    virtual FRenderTarget* GetRenderTargetInterface() { return nullptr; }
    virtual INT GetWidth() { return 0; }
    virtual INT GetHeight() { return 0; }
    virtual INT GetFirstMip() { return 0; }
    virtual INT GetNumMips() { return 0; }
    virtual ETextureFormat GetFormat() { return TEXF_P8; }
    virtual void* GetPS2LightmapPalette(INT /*Channel*/) { return nullptr; }
    virtual void* GetPS2LightmapNVPalette(INT /*Channel*/) { return nullptr; }
    virtual INT GetUClamp() { return 0; }
    virtual INT GetVClamp() { return 0; }
};

// A texture the device reads a mip at a time.
class FTexture : public FBaseTexture
{
public:
    FTexture* GetTextureInterface() override { return this; }
    // The stored bytes of a mip; null when there are none.
    virtual void* GetRawTextureData(INT /*MipIndex*/) { return nullptr; }
    // Writes a mip into Dest (rows DestStride bytes apart) in DestFormat.
    virtual void GetTextureData(INT /*MipIndex*/, void* /*Dest*/, INT /*DestStride*/, ETextureFormat /*DestFormat*/,
                                UBOOL /*bColorMips*/)
    {
    }
    virtual void FreeTextureData(INT /*MipIndex*/) {}
    virtual UTexture* GetUTexture() { return nullptr; }
};

// Six faces.
class FCubemap : public FBaseTexture
{
public:
    FCubemap* GetCubemapInterface() override { return this; }
    virtual FTexture* GetFace(INT /*Face*/) { return nullptr; }
    virtual UCubemap* GetCubemap() { return nullptr; }
};

class FLightMapTexture;

// A texture made of several parts; answers itself as its interface.
class FCompositeTexture : public FBaseTexture
{
public:
    FCompositeTexture* GetCompositeTextureInterface() override { return this; }
    // A light-map page answers itself; other composites null.
    virtual FLightMapTexture* GetLightMapTextureInterface() { return nullptr; }
};

// Position, normal and one texture-coordinate pair: the layout of the
// animated-mesh and soft-body vertices. Answers the number of components.
inline INT GetPositionNormalUVComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Float3, FVF_Normal};
    Components[2] = {CT_Float2, FVF_TexCoord0};
    return 3;
}

// A vertex stream over a TArray of records of Stride bytes, with the cache id
// it took at construction and its revision. Derived streams name the layout.
template <typename TVertex>
class TArrayVertexStream : public FVertexStream
{
public:
    TArray<TVertex> Vertices;
    QWORD CacheId;
    INT Revision;

    TArrayVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)), Revision(0) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(TVertex); }
    INT GetSize() override { return Vertices.Count * (INT)sizeof(TVertex); }
    void GetStreamData(void* Dest) override
    {
        if (Vertices.Count)
            appMemcpy(Dest, Vertices.GetData(), GetSize());
    }
    void GetRawStreamData(void** Dest, INT FirstVertex) override { *Dest = &Vertices.GetTypedData()[FirstVertex]; }
};
