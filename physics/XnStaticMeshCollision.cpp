#include "physics/XnStaticMeshCollision.h"

#include "core/XnArchiveFields.h"

FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionTriangle& T)
{
    for (FPlane& P : T.Planes)
        Ar << P;
    for (_WORD& Index : T.VertexIndices)
        SerializeIndexWidened(Ar, Index);
    SerializeIndexWidened(Ar, T.MaterialIndex);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshCollisionNode& N)
{
    SerializeIndexWidened(Ar, N.TriangleIndex);
    SerializeIndexWidened(Ar, N.CoplanarIndex);
    SerializeIndexWidened(Ar, N.ChildIndices[0]);
    SerializeIndexWidened(Ar, N.ChildIndices[1]);
    return Ar << N.BoundingBox;
}
