// The cloth patch: its grid built from the actor's sizes and pins, the
// static mesh of one serpentine strip refilled after every step, its
// drawing through the device, its hits by traces and bullets with their
// replication, and the trace filter of patches and doors.
#include "softbody/XnSBPatch.h"

#include <algorithm>

#include "core/FOutputDevice.h"
#include "core/XnGeometry.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMesh.h"
#include "ps2render/XnPS2HandOver.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/geometry/XnPS2Particles.h"
#include "render/FRenderInterface.h"
#include "render/scene/FDynamicActor.h"
#include "softbody/XnSBRope.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Builds a cloth as a grid of vertices and rods, turns its moving vertices into a drawable strip
// mesh, and lets traces and bullets push it. Vertex (i, j) lies at i + j * (columns + 1) in
// building, meshing and hit tests alike, so a change of that layout has to be made in each. Update
// refills the mesh that Render draws. LineCheck leaves the corners of the quad it met in
// HitVertices and BulletHit uses them up, so a trace has to come before the push. On the receiving
// side a changed hit id repeats the push.
IMPLEMENT_CLASS(UKvSBPatch)
IMPLEMENT_CLASS(AKvSBPatchActor)

BYTE GBulletHitID = 0xFF;

namespace
{
// Whether the innermost material of Material's modifier chain hides in heat
// vision, as static-mesh sections test it.
UBOOL PatchHiddenInHeat(UMaterial* Material)
{
    UMaterial* Inner = Material;
    // The depth limit ends the walk even if the modifiers form a loop.
    for (INT Depth = 0; Inner && Inner->IsA(UModifier::StaticClass()) && Depth < 64; Depth++)
        Inner = ((UModifier*)Inner)->Material;
    return Inner && Inner->bHiddenInThermal;
}
} // namespace

/*-----------------------------------------------------------------------------
	The body.
-----------------------------------------------------------------------------*/

UKvSBPatch::UKvSBPatch()
{
    // -1 marks an unused slot, since 0 is a valid vertex.
    HitVertices[0] = HitVertices[1] = HitVertices[2] = HitVertices[3] = -1;
}

UKvSBPatch::UKvSBPatch(AKvSoftBodyActor* Owner) : UKvSoftBody(Owner)
{
    Iterations = 3;
    RodIterations = 2;
    HitVertices[0] = HitVertices[1] = HitVertices[2] = HitVertices[3] = -1;
}

AKvSBPatchActor* UKvSBPatch::PatchOwner() const
{
    return Actor && Actor->IsA(AKvSBPatchActor::StaticClass()) ? (AKvSBPatchActor*)Actor : nullptr;
}

INT UKvSBPatch::GridVertices() const
{
    const AKvSBPatchActor* Owner = PatchOwner();
    if (!Owner || Owner->NumColumns < 1 || Owner->NumRows < 1)
        return -1;
    // Worked out in 64 bits, because large sizes overflow 32: 99999 x 99999 quads have 10000000000
    // vertices. The -1 for an unusable grid cannot equal a vertex count.
    const SQWORD N = ((SQWORD)Owner->NumColumns + 1) * ((SQWORD)Owner->NumRows + 1);
    return N <= SB_PATCH_MAX_VERTICES ? (INT)N : -1;
}

// Guards the code that indexes Vertices by the owner's sizes, which may have changed since the
// body was built. The warning is given once per body until a load clears the flag.
UBOOL UKvSBPatch::GridMatches()
{
    const INT N = GridVertices();
    if (N >= 0 && N == Vertices.Num())
        return 1;
    if (!bBufferFaultLogged)
    {
        const AKvSBPatchActor* Owner = PatchOwner();
        GLog->Logf(NAME_Warning, "%s: %i x %i for %i vertices; the cloth keeps its mesh and takes no hits",
                   GetFullName(), Owner ? Owner->NumColumns : 0, Owner ? Owner->NumRows : 0, Vertices.Num());
    }
    bBufferFaultLogged = 1;
    return 0;
}

void UKvSBPatch::Update()
{
    // The step comes first, so the mesh shows the positions it has just produced.
    UKvSoftBody::Update();
    UpdateBuffers();
}

UStaticMesh* UKvSBPatch::PrepareMesh(INT I, INT Triangles)
{
    if (!PseudoMesh)
    {
        char Name[1024];
        appSprintf(Name, "%s_pseudo", GetFullName());
        PseudoMesh = new (this, FName(Name), 0x00080004) UStaticMesh();
    }
    UStaticMesh* Mesh = PseudoMesh;
    if (Mesh->Sections.Num() == 0)
    {
        FStaticMeshSection& Section = Mesh->Sections(Mesh->Sections.AddZeroed());
        Section.IsStrip = 1;
        Section.FirstIndex = 0;
        Section.MinVertexIndex = 0;
        Section.MaxVertexIndex = (_WORD)(I - 1);
        Section.NumTriangles = (_WORD)Triangles;
        Section.NumPrimitives = (_WORD)(I - 2);
        Mesh->Materials.Empty();
        // The actor's texture is read when the section is made, and Render draws with the material
        // held here.
        Mesh->Materials(Mesh->Materials.AddZeroed()).Material = Actor ? Actor->Texture : nullptr;
    }
    return Mesh;
}

// Expects PseudoMesh to exist, so PrepareMesh goes first. The N new entries hold no useful values
// until the caller has written each of them, as UpdateBuffers does.
void UKvSBPatch::RefillStreams(INT N)
{
    // The arrays keep their storage from tick to tick.
    UStaticMesh* Mesh = PseudoMesh;
    Mesh->VertexStream.Vertices.Reset();
    Mesh->VertexStream.Vertices.Add(N);
    if (Mesh->UVStreams.Num() != 1)
    {
        Mesh->UVStreams.Empty();
        new (Mesh->UVStreams) FStaticMeshUVStream;
    }
    FStaticMeshUVStream& UVs = Mesh->UVStreams(0);
    UVs.Vertices.Reset();
    UVs.Vertices.Add(N);
    NextRevision(UVs.Revision);
}

void UKvSBPatch::UpdateBuffers()
{
    // The sizes are the owner's; they index the vertices, so they must still
    // be the ones the body was built with.
    if (!GridMatches())
        return;
    const AKvSBPatchActor* Owner = PatchOwner();
    const INT C = Owner->NumColumns, R = Owner->NumRows, Row = C + 1;
    const INT I = 2 * Row * R;
    UStaticMesh* Mesh = PrepareMesh(I, 2 * C * R);

    // The grid's connections do not change, so the indices are made once. For 2 x 2 quads they are
    // 0 3 1 4 2 5, then 5 8 4 7 3 6: the doubled 5 makes two triangles without area, which carry
    // the strip into the next row without a restart.
    if (Mesh->IndexBuffer.Indices.Num() == 0)
    {
        // The records are not filled; the device's conversion drops them.
        Mesh->RawTriangles.Empty();
        Mesh->RawTriangles.AddZeroed(2 * C * R);
        TArray<_WORD>& Indices = Mesh->IndexBuffer.Indices;
        Indices.Add(I);
        _WORD* Index = Indices.GetTypedData();
        // Rows left to right, then right to left: a turn repeats the last
        // column's vertex.
        for (INT j = 0; j < R; j++)
            for (INT k = 0; k <= C; k++)
            {
                const INT i = j % 2 ? C - k : k;
                *Index++ = (_WORD)(i + j * Row);
                *Index++ = (_WORD)(i + (j + 1) * Row);
            }
    }

    // GridMatches has shown that N equals (C + 1) * (R + 1), so the loops below fill both streams
    // completely.
    const INT N = Vertices.Num();
    RefillStreams(N);
    FStaticMeshVertex* Out = Mesh->VertexStream.Vertices.GetTypedData();
    FStaticMeshUV* UV = Mesh->UVStreams(0).Vertices.GetTypedData();
    const FSBVertex* V = Vertices.GetTypedData();
    const FLOAT UScale = Owner->TexUScale, VScale = Owner->TexVScale;
    for (INT j = 0; j <= R; j++)
        for (INT i = 0; i <= C; i++)
        {
            const INT v = i + j * Row;
            const FVector P = V[v].Position;
            // Up, right, down, left; each pair of neighbours next in that
            // order adds the unit of its cross product.
            const UBOOL Has[4] = {j > 0, i < C, j < R, i > 0};
            // Entries for neighbours outside the grid are not filled in, so the sum below must
            // test both flags of a pair before using them.
            FVector D[4];
            if (Has[0])
                D[0] = V[v - Row].Position - P;
            if (Has[1])
                D[1] = V[v + 1].Position - P;
            if (Has[2])
                D[2] = V[v + Row].Position - P;
            if (Has[3])
                D[3] = V[v - 1].Position - P;
            FVector Sum(0, 0, 0);
            // A corner has one such pair, an edge vertex two and an inner vertex four; as each
            // adds a unit vector, larger quads do not weigh more. On a flat, freshly built cloth
            // with positive spacings, right (1, 0, 0) and down (0, 0, -1) give the normal (0, 1,
            // 0).
            for (INT n = 0; n < 4; n++)
                if (Has[n] && Has[(n + 1) % 4])
                    Sum += PatchUnit(D[n] ^ D[(n + 1) % 4]);
            Out[v].Position = P;
            Out[v].Normal = PatchUnit(Sum);
            UV[v].U = V[v].U * UScale;
            UV[v].V = V[v].V * VScale;
        }
    NextRevision(RenderVertices.Revision);
}

void UKvSBPatch::Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI)
{
    UKvSoftBody::Render(DynamicActor, SceneNode, Lights, RI);
    if (!PseudoMesh || !Actor)
        return;
    UMaterial* Material = PseudoMesh->Materials.Num() ? PseudoMesh->Materials(0).Material : nullptr;
    // Tested before the lights and material are set, so a hidden cloth leaves no device state
    // behind.
    if (RI->bHeatVision && PatchHiddenInHeat(Material))
        return;
    PreCachePS2SoftBody(this);
    bPrecached = 1;
    FMatrix LocalToWorld = Actor->LocalToWorld();
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    RI->SetMaterial(Material, nullptr, nullptr);
    RI->EnableLighting(1, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    INT NumLights = 0;
    // The number of lights set is kept so that the same slots can be cleared after the draw.
    for (TList<FDynamicLight*>* Light = Lights; Light; Light = Light->Next)
        RI->SetLight(NumLights++, Light->Element);
    RI->SetAmbientLight(DynamicActor ? DynamicActor->AmbientColor : FColor(0, 0, 0, 0));
    if (PSX2RenderInterface)
        PSX2Render_RenderStaticMesh(PseudoMesh, nullptr, 0, 0);
    for (INT k = 0; k < NumLights; k++)
        RI->SetLight(k, nullptr);
}

void UKvSBPatch::SerializeExtra(FArchive& Ar)
{
    // The buffers are never stored.
    if (Ar.IsLoading())
    {
        RenderVertices.Vertices.Empty();
        RenderIndices.Indices.Empty();
        // Lets the loaded body report a size mismatch once more.
        bBufferFaultLogged = 0;
        return;
    }
    if (Ar.IsSaving())
        return;
    Ar << RenderVertices.Vertices;
    Ar.Serialize(&RenderVertices.Revision, 4);
    Ar << RenderIndices;
}

/*-----------------------------------------------------------------------------
	Hits.
-----------------------------------------------------------------------------*/

UBOOL UKvSBPatch::MeetsTriangle(const FVector& LS, const FVector& U, const FVector& P0, const FVector& P1,
                                const FVector& P2, const FVector& Normal, FLOAT& T)
{
    // The callers pass a unit vector as U, so they read T as a distance in the cloth's own frame.
    // The two barycentric outputs are not needed.
    FLOAT BU, BV;
    return IntersectRayWithTriangle(LS, U, P0, P1, P2, Normal, T, BU, BV);
}

void UKvSBPatch::TakeHit(FCheckResult& Result, const FVector& LS, const FVector& U, FLOAT T, FLOAT Len, INT Q0,
                         INT Q1, INT Q2, INT Q3)
{
    const FMatrix LocalToWorld = Actor->LocalToWorld();
    Result.Actor = Actor;
    Result.Location = LocalToWorld.TransformFVector(LS + U * T);
    // The reported normal faces back along the trace and does not depend on the cloth's surface.
    Result.Normal = LocalToWorld.TransformNormal(-U);
    Result.Primitive = this;
    Result.Material = Actor->Texture;
    // A hit 30 along a trace of length 120 gives 0.25. T is a distance in the local frame, so Len
    // has to be measured there too.
    Result.Time = std::clamp(T / Len, 0.0f, 1.0f);
    // Replaces the corners left by an earlier trace; BulletHit will push these.
    HitVertices[0] = Q0;
    HitVertices[1] = Q1;
    HitVertices[2] = Q2;
    HitVertices[3] = Q3;
}

// Returns 0 for a hit and 1 for none. The trace is brought into the cloth's frame, so vertices are
// tested where they are stored, and the search ends with the first quad accepted, going column by
// column.
UBOOL UKvSBPatch::LineCheck(FCheckResult& Result, AActor*, FVector End, FVector Start, FVector, DWORD, DWORD)
{
    if (!Actor)
        return 1;
    const FMatrix WorldToLocal = Actor->WorldToLocal();
    const FVector LS = WorldToLocal.TransformFVector(Start);
    const FVector D = WorldToLocal.TransformFVector(End) - LS;
    const FLOAT Len = D.Size();
    const FVector U = PatchUnit(D);
    // The box test is the cheap one and goes first: traces that miss the box skip the grid test
    // and its possible warning.
    if (!SegmentMeetsBox(BoundingBox, LS, D) || !GridMatches())
        return 1;
    const AKvSBPatchActor* Owner = PatchOwner();
    const INT C = Owner->NumColumns, R = Owner->NumRows;
    const FSBVertex* V = Vertices.GetTypedData();
    for (INT i = 0; i < C; i++)
        for (INT j = 0; j < R; j++)
        {
            // With 4 columns, quad i = 1, j = 2 has the corners 11, 12, 16 and 17. Its two
            // triangles share the diagonal from Q1 to Q2.
            const INT Q0 = i + j * (C + 1), Q1 = Q0 + 1, Q2 = Q0 + C + 1, Q3 = Q0 + C + 2;
            const FVector &P0 = V[Q0].Position, &P1 = V[Q1].Position, &P2 = V[Q2].Position, &P3 = V[Q3].Position;
            FLOAT T;
            // A quad whose first half is met beyond the trace's end is passed
            // over whole.
            UBOOL bMet = MeetsTriangle(LS, U, P0, P2, P1, PatchUnit((P1 - P0) ^ (P2 - P0)), T);
            if (!bMet)
                bMet = MeetsTriangle(LS, U, P3, P1, P2, PatchUnit((P2 - P3) ^ (P1 - P3)), T);
            if (bMet && T < Len)
            {
                TakeHit(Result, LS, U, T, Len, Q0, Q1, Q2, Q3);
                return 0;
            }
        }
    return 1;
}

void UKvSBPatch::BulletHit(const FVector& Direction)
{
    if (!Actor)
        return;
    // The impulse is turned into the cloth's frame and brought to length 500: (3, 0, 4) becomes
    // (300, 0, 400). AttachedHitScale therefore affects its direction through the sign, not its
    // final strength, unless the product is so small that it is left as it is.
    FVector Impulse = Actor->WorldToLocal().TransformNormal(Direction * AttachedHitScale);
    const FLOAT SizeSquared = Impulse.SizeSquared();
    if (SizeSquared >= 1e-7f)
        Impulse = Impulse * (500.0f / appSqrt(SizeSquared));
    // The count, then the pushed vertices, the rest 0.
    INT Sent[5] = {0, 0, 0, 0, 0};
    for (INT& Vertex : HitVertices)
        if (Vertex != -1)
        {
            // Each slot is emptied once used, so a second bullet without a new trace pushes
            // nothing. Corners 11, 12, 16, 17 make Sent 4, 11, 12, 16, 17; the count is raised
            // first because slot 0 holds it.
            AddImpulse(Vertex, Impulse);
            Sent[0]++;
            Sent[Sent[0]] = Vertex;
            Vertex = -1;
        }
    if (Actor->Level && (Actor->Level->NetMode == 1 || Actor->Level->NetMode == 2))
        SendReplicateBulletHit(Actor, Impulse, Sent, 5);
}

void UKvSBPatch::BulletHitReplicated(const FVector& Impulse, INT A, INT B, INT C, INT D)
{
    // No transform is applied, so the impulse must already be in the cloth's frame, the form in
    // which BulletHit sends it.
    for (INT Vertex : {A, B, C, D})
        if (Vertex != -1)
            AddImpulse(Vertex, Impulse);
}

/*-----------------------------------------------------------------------------
	The actor.
-----------------------------------------------------------------------------*/

void AKvSBPatchActor::Build()
{
    const INT C = NumColumns, R = NumRows;
    const SQWORD N = ((SQWORD)C + 1) * ((SQWORD)R + 1);
    // Checked before a body is made, since the vertex loop divides by C and R.
    if (C < 1 || R < 1 || N > SB_PATCH_MAX_VERTICES)
    {
        GLog->Logf(NAME_Warning, "%s: %i x %i quads; a patch needs at least one of each and at most %i vertices, so it "
                                 "gets no body",
                   GetFullName(), C, R, SB_PATCH_MAX_VERTICES);
        return;
    }
    UKvSBPatch* Body = new (XLevel) UKvSBPatch(this);
    SoftBody = Body;
    Body->UpdateFromActor();
    for (INT j = 0; j <= R; j++)
        for (INT i = 0; i <= C; i++)
        {
            // A vertex is fixed if at least one pin covers it, so corner, row and column pins may
            // overlap freely.
            const UBOOL bFixed = (bPinTopLeft && i == 0 && j == 0) || (bPinTopRight && i == C && j == 0) ||
                                 (bPinBottomLeft && i == 0 && j == R) || (bPinBottomRight && i == C && j == R) ||
                                 (bPinTopRow && j == 0) || (bPinBottomRow && j == R) || (bPinLeftColumn && i == 0) ||
                                 (bPinRightColumn && i == C);
            // Row by row, which produces the index i + j * (C + 1) used elsewhere. With spacings
            // 10 and 8, vertex i = 1, j = 2 starts at (10, 0, -16): the cloth hangs down Z in the
            // plane Y = 0, and its U and V run from 0 to 1.
            Body->AddVertex(bFixed ? VERTEXFLAG_Fixed : VERTEXFLAG(0), FVector(i * ColumnSpacing, 0, -j * RowSpacing),
                            (FLOAT)i / (FLOAT)C, (FLOAT)j / (FLOAT)R);
        }
    // Fetched after the last AddVertex, because a growing array may move its storage.
    const FSBVertex* V = Body->Vertices.GetTypedData();
    for (INT j = 0; j <= R; j++)
        for (INT i = 0; i <= C; i++)
        {
            const INT v = i + j * (C + 1);
            // Joining each vertex to its right and lower neighbour makes every rod once: 2 x 2
            // quads without pins get 12. A rod between two fixed vertices is left out, as neither
            // end could move.
            if (i != C && !(V[v].IsFixed() && V[v + 1].IsFixed()))
                Body->AddRod(v, v + 1, ColumnSpacing);
            if (j != R && !(V[v].IsFixed() && V[v + C + 1].IsFixed()))
                Body->AddRod(v, v + C + 1, RowSpacing);
        }
}

void AKvSBPatchActor::PreNetReceive()
{
    AKvSoftBodyActor::PreNetReceive();
    // Remembers the id from before the update for PostNetReceive to compare. The variable is
    // shared by all patches, so the two calls for one actor must not be interleaved with those for
    // another.
    GBulletHitID = BulletHitID;
}

void AKvSBPatchActor::PostNetReceive()
{
    AKvSoftBodyActor::PostNetReceive();
    // The id tells a new hit from an old one even when impulse and vertices are the same as
    // before. A test for difference, not for a larger value, also survives the byte wrapping from
    // 255 to 0.
    if (SoftBody && BulletHitID != GBulletHitID && SoftBody->IsA(UKvSBPatch::StaticClass()))
        ((UKvSBPatch*)SoftBody)
            ->BulletHitReplicated(BulletHitImpulse, BulletHitVertices[0], BulletHitVertices[1], BulletHitVertices[2],
                                  BulletHitVertices[3]);
}

UBOOL AKvSBPatchActor::ShouldTrace(AActor* Other, DWORD TraceFlags)
{
    return ShouldTraceBulletTarget(this, Other, TraceFlags);
}
