/*
 * Serializes the vertex records field by field, the same code loading and saving. The order of the
 * fields is the stored layout, so changing it breaks existing data and the sizes ArchiveStoredSize
 * gives.
 */
#include "render/XnStoredVertices.h"

FArchive& operator<<(FArchive& Ar, FPosNormTexData& V)
{
    Ar << V.Position << V.Normal;
    for (FLOAT& T : V.TexData)
        Ar << T;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FUV2Data& V)
{
    return Ar << V.U << V.V;
}

FArchive& operator<<(FArchive& Ar, FColorHack& V)
{
    return Ar << V.Bytes[0] << V.Bytes[1] << V.Bytes[2] << V.Bytes[3];
}

FArchive& operator<<(FArchive& Ar, FUntransformedVertex& V)
{
    // Two 12-byte vectors and five 4-byte values make the 44 stored bytes.
    Ar << V.Position << V.Normal;
    for (DWORD& W : V.Values)
        Ar << W;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FSkinVertex& V)
{
    Ar << V.Position << V.Normal;
    for (DWORD& W : V.Values)
        Ar << W;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FProjectorRelativeRenderInfo& P)
{
    if (!Ar.Loading && !Ar.Saving)
        SerializeActiveProjector(Ar, P.RenderInfo);
    return Ar;
}
