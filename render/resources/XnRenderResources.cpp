/*
 * Loads and saves the stored render resources through the archive. Each Serialize runs its base's
 * first, and the order of the calls is the stored layout, so moving, adding or dropping one breaks
 * the reading of packages already saved.
 */
#include "render/resources/XnRenderResources.h"

IMPLEMENT_CLASS(URenderResource)
IMPLEMENT_CLASS(UVertexStreamBase)
IMPLEMENT_CLASS(UVertexStreamVECTOR)
IMPLEMENT_CLASS(UVertexStreamCOLOR)
IMPLEMENT_CLASS(UVertexStreamUV)
IMPLEMENT_CLASS(UVertexStreamPosNormTex)
IMPLEMENT_CLASS(UVertexBuffer)
IMPLEMENT_CLASS(UIndexBuffer)
IMPLEMENT_CLASS(USkinVertexBuffer)

void URenderResource::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar.ByteOrderSerialize(&ResourceWord, sizeof(ResourceWord));
}

void UVertexStreamBase::Serialize(FArchive& Ar)
{
    URenderResource::Serialize(Ar);
    // Loading overwrites the Stride and StreamKind that the concrete stream's constructor set.
    Ar.ByteOrderSerialize(&Stride, sizeof(Stride));
    Ar.ByteOrderSerialize(&StreamFlags, sizeof(StreamFlags));
    Ar.ByteOrderSerialize(&StreamKind, sizeof(StreamKind));
}

void UIndexBuffer::Serialize(FArchive& Ar)
{
    URenderResource::Serialize(Ar);
    Ar << Indices;
}

void USkinVertexBuffer::Serialize(FArchive& Ar)
{
    URenderResource::Serialize(Ar);
    Ar << Vertices;
}
