// An index buffer of unsigned 16-bit indices, kept and stored by meshes,
// terrain sectors and their projector records. Its cache id is made when it
// is constructed and never stored.
#pragma once

#include "render/XnRenderInterface.h"

class FRawIndexBuffer : public FIndexBuffer
{
public:
    TArray<_WORD> Indices;
    QWORD CacheId;
    INT Revision;

    FRawIndexBuffer() : CacheId(MakeCacheID(CID_RenderIndices)), Revision(0) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetSize() override { return Indices.Count * (INT)sizeof(_WORD); }
    void GetContents(void* Dest) override
    {
        if (Indices.Count)
            appMemcpy(Dest, Indices.GetData(), GetSize());
    }
    INT GetIndexSize() override { return (INT)sizeof(_WORD); }
    // Strip building and vertex-cache ordering are the mesh tools' work: the
    // indices stay as stored (no strips made: 0).
    virtual INT Stripify() { return 0; }
    virtual void CacheOptimize() {}
};

// The indices (compact count, 2 bytes each), then the revision.
inline FArchive& operator<<(FArchive& Ar, FRawIndexBuffer& Buffer)
{
    return Ar << Buffer.Indices << Buffer.Revision;
}
