// The strip door: strips of two sides hanging from their fixed tops, each
// with its own wind; one strip of triangles through all of them; the
// patch's line check over the strips' quads.
//
// Strip s owns the 2 (N + 1) vertices from b = 2 s (N + 1): its left side
// top to bottom (b + k at height k), then its right side bottom to top
// (b + 2N + 1 - k at height k).
#include "core/FOutputDevice.h"
#include "mesh/XnStaticMesh.h"
#include "softbody/XnSBPatch.h"

IMPLEMENT_CLASS(UKvSBStripDoor)
IMPLEMENT_CLASS(AKvSBStripDoorActor)

INT UKvSBStripDoor::GridVertices() const
{
    const AKvSBPatchActor* Owner = PatchOwner();
    if (!Owner || Owner->NumColumns < 1 || Owner->NumRows < 1)
        return -1;
    const SQWORD N = (SQWORD)Owner->NumColumns * 2 * ((SQWORD)Owner->NumRows + 1);
    return N <= SB_PATCH_MAX_VERTICES ? (INT)N : -1;
}

void UKvSBStripDoor::UpdateBuffers()
{
    if (!GridMatches())
        return;
    const AKvSBPatchActor* Owner = PatchOwner();
    const INT S = Owner->NumColumns, N = Owner->NumRows, Side = N + 1;
    const INT I = 2 * S * (N + 2) - 2;
    UStaticMesh* Mesh = PrepareMesh(I, 2 * S * (N + 1) - 2);

    if (Mesh->IndexBuffer.Indices.Num() == 0)
    {
        Mesh->RawTriangles.Empty();
        Mesh->RawTriangles.AddZeroed(2 * S * (N + 1) - 2);
        TArray<_WORD>& Indices = Mesh->IndexBuffer.Indices;
        Indices.Add(I);
        _WORD* Index = Indices.GetTypedData();
        // Even strips top to bottom, odd ones bottom to top; the joins
        // repeat the last index of one strip and the first of the next.
        for (INT s = 0; s < S; s++)
        {
            const INT b = 2 * Side * s;
            if (s > 0)
                *Index++ = (_WORD)(s % 2 ? b + N : b);
            for (INT n = 0; n <= N; n++)
            {
                const INT k = s % 2 ? N - n : n;
                *Index++ = (_WORD)(b + k);
                *Index++ = (_WORD)(b + 2 * N + 1 - k);
            }
            if (s < S - 1)
            {
                *Index = Index[-1];
                Index++;
            }
        }
        NextRevision(RenderIndices.Revision);
    }

    RefillStreams(Vertices.Num());
    FStaticMeshVertex* Out = Mesh->VertexStream.Vertices.GetTypedData();
    FStaticMeshUV* UV = Mesh->UVStreams(0).Vertices.GetTypedData();
    const FSBVertex* V = Vertices.GetTypedData();
    const FLOAT UScale = Owner->TexUScale, VScale = Owner->TexVScale;
    for (INT s = 0; s < S; s++)
    {
        const INT b = 2 * Side * s;
        const FLOAT ULeft = (FLOAT)s / (FLOAT)S * UScale, URight = (FLOAT)(s + 1) / (FLOAT)S * UScale;
        for (INT k = 0; k <= N; k++)
        {
            // A left vertex sums up x right and right x down, a right one
            // down x left and left x up (right and left: the partner).
            const INT L = b + k, R = b + 2 * N + 1 - k;
            const FVector PL = V[L].Position, PR = V[R].Position;
            FVector SumL(0, 0, 0), SumR(0, 0, 0);
            const FVector ToR = PR - PL, ToL = PL - PR;
            if (k > 0)
            {
                SumL += PatchUnit((V[L - 1].Position - PL) ^ ToR);
                SumR += PatchUnit(ToL ^ (V[R + 1].Position - PR));
            }
            if (k < N)
            {
                SumL += PatchUnit(ToR ^ (V[L + 1].Position - PL));
                SumR += PatchUnit((V[R - 1].Position - PR) ^ ToL);
            }
            Out[L].Position = PL;
            Out[L].Normal = PatchUnit(SumL);
            UV[L].U = ULeft;
            UV[L].V = V[L].V * VScale;
            Out[R].Position = PR;
            Out[R].Normal = PatchUnit(SumR);
            UV[R].U = URight;
            UV[R].V = V[R].V * VScale;
        }
    }
    NextRevision(RenderVertices.Revision);
}

UBOOL UKvSBStripDoor::LineCheck(FCheckResult& Result, AActor*, FVector End, FVector Start, FVector, DWORD, DWORD)
{
    if (!Actor)
        return 1;
    const FMatrix WorldToLocal = Actor->WorldToLocal();
    const FVector LS = WorldToLocal.TransformFVector(Start);
    const FVector D = WorldToLocal.TransformFVector(End) - LS;
    const FLOAT Len = D.Size();
    const FVector U = PatchUnit(D);
    if (!SegmentMeetsBox(BoundingBox, LS, D) || !GridMatches())
        return 1;
    const AKvSBPatchActor* Owner = PatchOwner();
    const INT S = Owner->NumColumns, N = Owner->NumRows;
    const FSBVertex* V = Vertices.GetTypedData();
    for (INT s = 0; s < S; s++)
        for (INT j = 0; j < N; j++)
        {
            const INT b = 2 * (N + 1) * s;
            const INT A = b + j, A1 = A + 1, B = b + 2 * N + 1 - j, B1 = B - 1;
            const FVector &PA = V[A].Position, &PA1 = V[A1].Position, &PB = V[B].Position, &PB1 = V[B1].Position;
            FLOAT T;
            // The halves share the diagonal A1-B; the first half's normal is
            // taken from A, A1 and B1.
            UBOOL bMet = MeetsTriangle(LS, U, PA, PA1, PB, PatchUnit((PB1 - PA) ^ (PA1 - PA)), T);
            if (!bMet)
                bMet = MeetsTriangle(LS, U, PB1, PB, PA1, PatchUnit((PA1 - PB1) ^ (PB1 - PB)), T);
            if (bMet && T < Len)
            {
                TakeHit(Result, LS, U, T, Len, A, A1, B1, B);
                return 0;
            }
        }
    return 1;
}

void AKvSBStripDoorActor::Build()
{
    const INT S = NumColumns, N = NumRows;
    const FLOAT W = ColumnSpacing, L = RowSpacing;
    if (S < 1 || N < 1 || W == 0.0f || (SQWORD)S * 2 * ((SQWORD)N + 1) > SB_PATCH_MAX_VERTICES)
    {
        GLog->Logf(NAME_Warning, "%s: %i strips of %i segments, %g wide; a door needs at least one of each, a width "
                                 "and at most %i vertices, so it gets no body",
                   GetFullName(), S, N, W, SB_PATCH_MAX_VERTICES);
        return;
    }
    UKvSBStripDoor* Body = new (XLevel) UKvSBStripDoor(this);
    SoftBody = Body;
    Body->UpdateFromActor();
    for (INT s = 0; s < S; s++)
    {
        // Each strip's U is its own place in the wind's noise.
        const FLOAT U0 = appFrand(), U1 = U0 + W / ((FLOAT)S * W);
        const FLOAT X0 = (FLOAT)s * W, X1 = (FLOAT)(s + 1) * W;
        Body->AddVertex(VERTEXFLAG_Fixed, FVector(X0, 0, 0), U0, 0.0f);
        for (INT k = 1; k <= N; k++)
            Body->AddVertex(VERTEXFLAG(0), FVector(X0, 0, -k * L), U0, -(FLOAT)k / (FLOAT)N);
        for (INT k = N; k >= 1; k--)
            Body->AddVertex(VERTEXFLAG(0), FVector(X1, 0, -k * L), U1, -(FLOAT)k / (FLOAT)N);
        Body->AddVertex(VERTEXFLAG_Fixed, FVector(X1, 0, 0), U1, 0.0f);
        const INT b = 2 * (N + 1) * s;
        for (INT j = 0; j < N; j++)
        {
            Body->AddRod(b + j, b + j + 1, L);
            Body->AddRod(b + 2 * N + 1 - j, b + 2 * N - j, L);
        }
        for (INT k = 1; k <= N; k++)
            Body->AddRod(b + k, b + 2 * N + 1 - k, W);
    }
}
