#include "physics/XnConvexVolume.h"

FArchive& operator<<(FArchive& Ar, FConvexVolumeFace& F)
{
    return Ar << F.Plane << F.Vertices;
}

FArchive& operator<<(FArchive& Ar, FConvexVolumeEdge& E)
{
    for (DWORD& W : E.Words)
        Ar.Serialize(&W, 4);
    return Ar;
}
