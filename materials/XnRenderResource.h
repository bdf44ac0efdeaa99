// The base of every render resource (textures, vertex streams, index
// buffers): the render device keys its caches by a resource's 64-bit cache id
// and rebuilds an entry when the resource's revision changes.
#pragma once

#include "core/CoreTypes.h"

class FRenderResource
{
public:
    // Sets up the table of operations only; the derived resource holds its
    // cache id and revision.
    FRenderResource() = default;
    virtual ~FRenderResource() = default;

    virtual QWORD GetCacheId() = 0;
    virtual INT GetRevision() = 0;
};
