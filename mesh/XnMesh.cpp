#include "mesh/XnMesh.h"

FArchive& operator<<(FArchive& Ar, FMeshVert& V)
{
    return Ar << V.Packed;
}

FArchive& operator<<(FArchive& Ar, FMeshNorm& N)
{
    return Ar << N.Packed;
}

FArchive& operator<<(FArchive& Ar, FMeshFace& F)
{
    return Ar << F.WedgeIndex[0] << F.WedgeIndex[1] << F.WedgeIndex[2] << F.MaterialIndex;
}

FArchive& operator<<(FArchive& Ar, FMeshWedge& W)
{
    return Ar << W.PointIndex << W.U << W.V;
}

FArchive& operator<<(FArchive& Ar, FMeshTri& T)
{
    for (_WORD& W : T.Words)
        Ar << W;
    for (DWORD& V : T.Values)
        Ar << V;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FMeshMaterial& M)
{
    return Ar << M.Word << M.MaterialIndex;
}

FArchive& operator<<(FArchive& Ar, FVertInfluence& I)
{
    return Ar << I.Weight << I.PointIndex << I.BoneIndex;
}

FArchive& operator<<(FArchive& Ar, VTriangle& T)
{
    return Ar << T.WedgeIndex[0] << T.WedgeIndex[1] << T.WedgeIndex[2] << T.MaterialIndex << T.AuxMaterialIndex
              << T.SmoothingMask;
}
