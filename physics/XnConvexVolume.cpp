/*
 * Loads and saves convex volumes and tests points against their faces in world space.
 */
#include "physics/XnConvexVolume.h"

IMPLEMENT_CLASS(UConvexVolume)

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

void UConvexVolume::Serialize(FArchive& Ar)
{
    UPrimitive::Serialize(Ar);
    Ar << Faces << Edges << LocalBox;
}

UBOOL UConvexVolume::IsPointInside(FVector Point, const FMatrix& LocalToWorld) const
{
    // The transposed adjoint keeps normals perpendicular to their faces under uneven scaling, but
    // turns them round when the transform mirrors, hence the flip below.
    const FMatrix TA = LocalToWorld.TransposeAdjoint();
    const UBOOL bMirrored = LocalToWorld.Determinant() < 0.0f;
    for (const FConvexVolumeFace& Face : Faces)
    {
        const FPlane& P = Face.Plane;
        FVector N = TA.TransformNormal(FVector(P.X, P.Y, P.Z)).SafeNormal();
        if (bMirrored)
            N = -N;
        // Normal times W is a point on the plane: (0, 0, 1) with W 5 gives (0, 0, 5).
        const FVector Base = LocalToWorld.TransformFVector(FVector(P.X * P.W, P.Y * P.W, P.Z * P.W));
        if ((N | Point) - (N | Base) > 0.0f)
            return 0;
    }
    return 1;
}
