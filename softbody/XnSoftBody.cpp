#include "softbody/XnSoftBody.h"

FArchive& operator<<(FArchive& Ar, FSBVertex& V)
{
    Ar << V.Flags << V.Position << V.OldPosition << V.Vectors[0] << V.Vectors[1] << V.Vectors[2];
    return Ar << V.Values[0] << V.Values[1];
}

FArchive& operator<<(FArchive& Ar, FSBLengthConstraint& C)
{
    return Ar << C.Particle1 << C.Particle2 << C.RestLength;
}

FArchive& operator<<(FArchive& Ar, FSBCollSphere& S)
{
    return Ar << S.Values[0] << S.Values[1] << S.Values[2] << S.Values[3];
}

FArchive& operator<<(FArchive& Ar, FSBCollPlane& P)
{
    return Ar << P.Values[0] << P.Values[1] << P.Values[2] << P.Values[3];
}

FArchive& operator<<(FArchive& Ar, FSBCollBox& B)
{
    return Ar << B.Vectors[0] << B.Vectors[1] << B.Flag;
}

FArchive& operator<<(FArchive& Ar, FSBAttachment& A)
{
    return Ar << A.Actor << A.Values[0] << A.Values[1] << A.Values[2];
}

FArchive& operator<<(FArchive& Ar, FSBRenderVertex& V)
{
    return Ar << V.Position << V.Normal << V.U << V.V;
}

INT FSBRenderVertexBuffer::GetComponents(FVertexComponent* Components)
{
    return GetPositionNormalUVComponents(Components);
}
