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

// A texture the device reads whole.
class FTexture : public FRenderResource
{
};

// A texture made of several parts; answers itself as its interface.
class FCompositeTexture : public FRenderResource
{
public:
    virtual FCompositeTexture* GetCompositeTextureInterface() { return this; }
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
