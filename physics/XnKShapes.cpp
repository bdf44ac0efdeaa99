/*
 * Stores each shape as its transform and then its dimensions or vertices, so the streaming order
 * here is the format.
 */
#include "physics/XnKShapes.h"

FArchive& operator<<(FArchive& Ar, FKSphereElem& E)
{
    return Ar << E.TM << E.Radius;
}

FArchive& operator<<(FArchive& Ar, FKCylinderElem& E)
{
    return Ar << E.TM << E.Radius << E.Height;
}

FArchive& operator<<(FArchive& Ar, FKBoxElem& E)
{
    return Ar << E.TM << E.X << E.Y << E.Z;
}

FArchive& operator<<(FArchive& Ar, FKConvexElem& E)
{
    return Ar << E.TM << E.VertexData;
}
