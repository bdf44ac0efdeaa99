// A vertex stream of one 32-bit colour per vertex, kept and stored by static
// meshes and their per-actor lighting. Its cache id is made when it is
// constructed and never stored.
#pragma once

#include "core/XnMathArchive.h"
#include "render/XnRenderInterface.h"

class FRawColorStream : public FVertexStream
{
public:
    TArray<FColor> Colors;
    QWORD CacheId;
    INT Revision;

    FRawColorStream() : CacheId(MakeCacheID(CID_RenderVertices)), Revision(0) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(FColor); }
    INT GetSize() override { return Colors.Count * (INT)sizeof(FColor); }
    // One colour, the first colour input.
    INT GetComponents(FVertexComponent* Components) override
    {
        Components[0] = {CT_Color, FVF_Diffuse};
        return 1;
    }
    void GetStreamData(void* Dest) override
    {
        if (Colors.Count)
            appMemcpy(Dest, Colors.GetData(), GetSize());
    }
    void GetRawStreamData(void** Dest, INT FirstVertex) override { *Dest = &Colors.GetTypedData()[FirstVertex]; }
};

// The colours (compact count, 4 bytes each), then the revision.
inline FArchive& operator<<(FArchive& Ar, FRawColorStream& Stream)
{
    return Ar << Stream.Colors << Stream.Revision;
}
