#include "mesh/XnStaticMesh.h"

FArchive& operator<<(FArchive& Ar, FStaticMeshVertex& V)
{
    return Ar << V.Position << V.Normal;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshUV& UV)
{
    return Ar << UV.U << UV.V;
}

INT FStaticMeshVertexStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Float3, FVF_Normal};
    return 2;
}

INT FStaticMeshUVStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Float2, FVF_TexCoord0 + CoordinateIndex};
    return 1;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S)
{
    return Ar << S.Vertices << S.CoordinateIndex << S.Revision;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshSection& S)
{
    return Ar << S.IsStrip << S.FirstIndex << S.MinVertexIndex << S.MaxVertexIndex << S.NumTriangles
              << S.NumPrimitives;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L)
{
    return Ar << L.LightActor << L.VisibilityBits << L.Value;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T)
{
    Ar << T.Vertices[0] << T.Vertices[1] << T.Vertices[2];
    INT NumUVs = T.NumUVs;
    Ar << NumUVs;
    if (NumUVs < 0 || NumUVs > STATICMESH_MAX_UVS)
    {
        // The triangle holds eight channels; more would overrun it.
        Ar.SetCriticalError();
        return Ar;
    }
    T.NumUVs = NumUVs;
    for (INT Channel = 0; Channel < T.NumUVs; Channel++)
        for (INT Corner = 0; Corner < 3; Corner++)
            Ar << T.UVs[Corner][Channel];
    return Ar << T.Colors[0] << T.Colors[1] << T.Colors[2] << T.MaterialIndex << T.SmoothingMask;
}
