// The stored render resources: vertex streams, index buffers and skin vertex
// buffers kept as objects of their own in packages. The program only loads,
// keeps and saves them; nothing draws from them.
#pragma once

#include "core/XnClass.h"
#include "render/XnStoredVertices.h"

// The base of the stored resources: one word no operation interprets.
class URenderResource : public UObject
{
    DECLARE_ABSTRACT_CLASS(URenderResource, UObject, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    DWORD ResourceWord = 0;

    URenderResource() {}
    ~URenderResource() override { ConditionalDestroy(); }

    // The common record, then ResourceWord.
    void Serialize(FArchive& Ar) override;
};

// A stream of elements: their size in memory, flags only stored, and the
// stream's kind code (1 vectors, 2 colours, 3 UVs, 4 vertex buffer,
// 5 position-normal-texture).
class UVertexStreamBase : public URenderResource
{
    DECLARE_ABSTRACT_CLASS(UVertexStreamBase, URenderResource, CLASS_Abstract, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    INT Stride = 0;
    DWORD StreamFlags = 0;
    INT StreamKind = 0;

    UVertexStreamBase() {}
    ~UVertexStreamBase() override { ConditionalDestroy(); }

    // The common record, then ResourceWord, Stride, StreamFlags, StreamKind.
    void Serialize(FArchive& Ar) override;

    // The first element's address; the elements' bytes by the class's own
    // element size (never Stride, which a package may store otherwise).
    virtual void* GetData() = 0;
    virtual INT GetDataSize() = 0;
};

// One concrete stream class over elements of type T; Size is the class's
// element size in memory, Kind its kind code.
template <class T, INT Size, INT Kind>
class TVertexStreamOf : public UVertexStreamBase
{
public:
    static constexpr INT ElementSize = Size;
    TArray<T> Data;

    TVertexStreamOf()
    {
        Stride = Size;
        StreamKind = Kind;
    }
    void Serialize(FArchive& Ar) override
    {
        UVertexStreamBase::Serialize(Ar);
        Ar << Data;
    }
    void* GetData() override { return Data.GetData(); }
    INT GetDataSize() override { return Data.Num() * Size; }
};

#define XN_DECLARE_VERTEX_STREAM(TClass, TElement, Size, Kind)                                                       \
    class TClass : public TVertexStreamOf<TElement, Size, Kind>                                                      \
    {                                                                                                                \
        DECLARE_ENGINE_CLASS(TClass, UVertexStreamBase, 0, Engine)                                                   \
                                                                                                                     \
    public:                                                                                                          \
        TClass() {}                                                                                                  \
        ~TClass() override { ConditionalDestroy(); }                                                                 \
        void Serialize(FArchive& Ar) override { TVertexStreamOf::Serialize(Ar); }                                   \
    };

XN_DECLARE_VERTEX_STREAM(UVertexStreamVECTOR, FVector, 16, 1)
XN_DECLARE_VERTEX_STREAM(UVertexStreamCOLOR, FColorHack, 4, 2)
XN_DECLARE_VERTEX_STREAM(UVertexStreamUV, FUV2Data, 8, 3)
XN_DECLARE_VERTEX_STREAM(UVertexStreamPosNormTex, FPosNormTexData, 48, 5)
XN_DECLARE_VERTEX_STREAM(UVertexBuffer, FUntransformedVertex, 64, 4)
#undef XN_DECLARE_VERTEX_STREAM

// Unsigned 16-bit indices.
class UIndexBuffer : public URenderResource
{
    DECLARE_ENGINE_CLASS(UIndexBuffer, URenderResource, 0, Engine)

public:
    TArray<_WORD> Indices;

    UIndexBuffer() {}
    ~UIndexBuffer() override { ConditionalDestroy(); }
    // The common record, ResourceWord, then Indices.
    void Serialize(FArchive& Ar) override;
};

class USkinVertexBuffer : public URenderResource
{
    DECLARE_ENGINE_CLASS(USkinVertexBuffer, URenderResource, 0, Engine)

public:
    TArray<FSkinVertex> Vertices;

    USkinVertexBuffer() {}
    ~USkinVertexBuffer() override { ConditionalDestroy(); }
    // The common record, ResourceWord, then Vertices.
    void Serialize(FArchive& Ar) override;
};
