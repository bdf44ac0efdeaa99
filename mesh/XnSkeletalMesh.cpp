#include "mesh/XnSkeletalMesh.h"

FArchive& operator<<(FArchive& Ar, FMeshBone& B)
{
    Ar << B.Name << B.Flags << B.Rotation << B.Position << B.Length << B.Size[0] << B.Size[1] << B.Size[2];
    // The child count comes before the parent index in the file.
    return Ar << B.ChildCount << B.Parent;
}

FArchive& operator<<(FArchive& Ar, VBoneInfluence& I)
{
    return Ar << I.BoneWeight << I.BoneIndex;
}

FArchive& operator<<(FArchive& Ar, VertInfIndex& I)
{
    for (_WORD& W : I.Words)
        Ar << W;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, VWeightIndex& W)
{
    return Ar << W.PointIndices << W.WeightBase;
}

FArchive& operator<<(FArchive& Ar, FSkinPoint& P)
{
    return Ar << P.Point << P.Normal;
}

FArchive& operator<<(FArchive& Ar, FAnimMeshVertex& V)
{
    return Ar << V.Position << V.Normal << V.U << V.V;
}

INT FAnimMeshVertexStream::GetComponents(FVertexComponent* Components)
{
    return GetPositionNormalUVComponents(Components);
}

FArchive& operator<<(FArchive& Ar, FSkelMeshSection& S)
{
    Ar << S.MaterialIndex << S.Word1 << S.MinWedgeIndex << S.MaxWedgeIndex << S.Word4;
    Ar << S.Word6 << S.Word7 << S.FirstFace << S.TotalFaces;
    if (!Ar.Persistent)
        Ar << S.SectionData;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FLODMeshSection& S)
{
    for (_WORD& W : S.Words)
        Ar << W;
    if (!Ar.Persistent)
        Ar << S.Stream.Vertices << S.Stream.Revision << S.IndexBuffer;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FStaticLODModel& M)
{
    Ar << M.SkinCommands << M.SkinPoints << M.StreamVertexCount;
    Ar << M.SmoothSections << M.RigidSections;
    Ar << M.SmoothIndexBuffer << M.RigidIndexBuffer;
    if (!Ar.Persistent)
        Ar << M.SkinStream.ReservedObject << M.SkinStream.SkinOwner;
    Ar << M.SkinStream.Revision << M.SkinStream.ReservedWord << M.SkinStream.bUseCallback;
    Ar << M.SkinStream.Vertices;
    Ar << M.Influences << M.Wedges << M.Faces << M.Points;
    Ar << M.DisplayFactor << M.SwitchMargin << M.SharedVertexCount << M.MaxInfluences << M.LodAux[0] << M.LodAux[1];
    if (!Ar.Persistent)
        Ar << M.ExtraIndices;
    return Ar;
}
