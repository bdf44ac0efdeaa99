// The soft rope: its body hanging from a fixed top vertex, the hexagonal
// tube rebuilt after every step, its drawing, its hits by traces and
// bullets with their replication, its trace filter and net relevancy.
#include "softbody/XnSBRope.h"

#include <algorithm>
#include <cmath>

#include "core/FOutputDevice.h"
#include "core/XnGeometry.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "engine/XnEngine.h"
#include "render/FRenderInterface.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Simulates and draws a rope in its owner's frame. The actor's Build lays a row of vertices joined
// by rods, and after each simulation step the body turns those vertices into a closed, textured
// tube that Render draws. Hits take two calls: LineCheck finds a rod and stores its ends in
// HitVertices, then BulletHit pushes those ends and clears them. On a server BulletHit also passes
// the impulse to script. On a receiving machine PreNetReceive and PostNetReceive bracket the
// network update and replay the hit when the counter has changed.
IMPLEMENT_CLASS(UKvSBRope)
IMPLEMENT_CLASS(AKvSBRopeActor)

BYTE GBulletHitID2 = 0xFF;

namespace
{
// V over its length, or zero when it is nearly zero.
FVector RopeUnit(const FVector& V)
{
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V / appSqrt(SizeSquared);
}

// The ring's six directions are its first turned by k x 1.0472 rad about the
// tangent: D_k = B cos + A sin, with A and B the ring's frame.
constexpr FLOAT RopeRingCos[6] = {1.0f, 0.499997879f, -0.500004241f, -1.0f, -0.499991517f, 0.500010604f};
// The angle step is rounded slightly above a sixth of a turn, so the errors add up round the ring:
// entry 3 is -7.3e-06 instead of 0.
constexpr FLOAT RopeRingSin[6] = {0.0f, 0.866026628f, 0.866022955f, -7.34641021e-06f, -0.866030301f, -0.866019282f};

// Vertices of the tube of N segments: seven per ring and two caps of seven.
INT RopeTubeVertices(INT N)
{
    // Two segments give 7 * 3 + 14 = 35 vertices. The limit of 9359 gives 65534, while one segment
    // more would give 65541, past what a 16-bit index can reach.
    return 7 * (N + 1) + 14;
}
} // namespace

void SendReplicateBulletHit(AActor* Owner, const FVector& Impulse, const INT* Indices, INT NumIndices)
{
    UFunction* Event = Owner->FindFunctionChecked(FName("ReplicateBulletHit"));
    if (!Event || NumIndices < 0 || NumIndices > 5)
        return;
    alignas(16) BYTE Parms[96] = {};
    INT Set = 0;
    // Set counts the values placed so far: the first parameter takes the 12-byte impulse, each
    // later one a 4-byte index. A field that is skipped does not advance Set, so its value goes to
    // the next field that fits.
    for (UField* Field = Event->Children; Field && Set <= NumIndices; Field = Field->Next)
    {
        UProperty* Parm = Cast<UProperty>(Field);
        const INT Size = Set ? 4 : 12;
        if (!Parm || !(Parm->PropertyFlags & PF_Parm) || Parm->Offset < 0 || Parm->Offset + Size > (INT)sizeof(Parms))
            continue;
        appMemcpy(Parms + Parm->Offset, Set ? (const void*)&Indices[Set - 1] : (const void*)&Impulse, Size);
        Set++;
    }
    if (Event->PropertiesSize <= (INT)sizeof(Parms))
        Owner->ProcessEvent(Event, Parms);
}

UBOOL SegmentMeetsBox(const FBox& Box, const FVector& S, const FVector& D)
{
    FLOAT T[3];
    UBOOL bInside = 1;
    for (INT Axis = 0; Axis < 3; Axis++)
    {
        const FLOAT Start = S[Axis], Dir = D[Axis];
        T[Axis] = 0.0f;
        if (Start < Box.Min[Axis])
        {
            // A segment that starts outside a slab and runs parallel to it or away from it can't
            // enter. This also keeps a zero Dir out of the division below.
            if (Dir <= 0.0f)
                return 0;
            T[Axis] = (Box.Min[Axis] - Start) / Dir;
            bInside = 0;
        }
        else if (Start > Box.Max[Axis])
        {
            if (Dir >= 0.0f)
                return 0;
            T[Axis] = (Box.Max[Axis] - Start) / Dir;
            bInside = 0;
        }
    }
    if (bInside)
        return 1;
    const FLOAT Latest = std::max(T[0], std::max(T[1], T[2]));
    if (!(Latest >= 0.0f && Latest <= 1.0f))
        return 0;
    const FVector P = S + D * Latest;
    // On the axis entered last, P lies on the box's face itself, so the strict comparisons need
    // the 0.1 margin to pass.
    for (INT Axis = 0; Axis < 3; Axis++)
        if (!(P[Axis] > Box.Min[Axis] - 0.1f && P[Axis] < Box.Max[Axis] + 0.1f))
            return 0;
    return 1;
}

/*-----------------------------------------------------------------------------
	The body.
-----------------------------------------------------------------------------*/

UKvSBRope::UKvSBRope(AKvSoftBodyActor* Owner) : UKvSoftBody(Owner)
{
    Iterations = 1;
    RodIterations = 8;
    HitVertices[0] = HitVertices[1] = -1;
}

INT UKvSBRope::SegmentCount() const
{
    // The -1 for a missing or different owner fails the range test in UpdateBuffers, which is what
    // lets that method cast Actor to a rope actor afterwards.
    return Actor && Actor->IsA(AKvSBRopeActor::StaticClass()) ? ((AKvSBRopeActor*)Actor)->NumSegments : -1;
}

void UKvSBRope::Update()
{
    // The step comes first because the tube is built from the vertex positions; the other way
    // round it would be drawn one step behind.
    UKvSoftBody::Update();
    UpdateBuffers();
}

void UKvSBRope::UpdateBuffers()
{
    // The count is the owner's; it indexes the vertices, so it must still be
    // the one they were built for.
    const INT N = SegmentCount();
    if (N < 1 || N > SB_ROPE_MAX_SEGMENTS || N + 1 != Vertices.Num())
    {
        if (!bBufferFaultLogged)
            GLog->Logf(NAME_Warning, "%s: %i segments for %i vertices; the rope is not drawn", GetFullName(), N,
                       Vertices.Num());
        // Update comes here after every step, so the flag keeps a lasting mismatch from filling
        // the log.
        bBufferFaultLogged = 1;
        return;
    }
    const AKvSBRopeActor* Owner = (const AKvSBRopeActor*)Actor;
    // R is the first cap vertex. With N = 2 the rings fill 0 to 20, the start cap 21 to 27 and the
    // end cap 28 to 34.
    const INT R = 7 * (N + 1);

    // The indices depend on N alone, not on positions, so one filling serves every later step.
    // Each segment takes 6 quads * 2 triangles * 3 = 36 indices, and the two caps' 12 triangles
    // take the last 36.
    if (RenderIndices.Indices.Num() == 0)
    {
        RenderIndices.Indices.Empty(36 * (N + 1));
        RenderIndices.Indices.Add(36 * (N + 1));
        _WORD* Index = RenderIndices.Indices.GetTypedData();
        auto Triangle = [&Index](INT A, INT B, INT C) {
            *Index++ = (_WORD)A;
            *Index++ = (_WORD)B;
            *Index++ = (_WORD)C;
        };
        for (INT k = 0; k < N; k++)
            for (INT s = 0; s < 6; s++)
            {
                // At s = 5, a + 1 is the ring's seventh vertex, so no wrap is needed. The cap rims
                // have only six vertices and wrap with % 6.
                const INT a = 7 * k + s, b = 7 * (k + 1) + s;
                Triangle(a, a + 1, b);
                Triangle(b, a + 1, b + 1);
            }
        for (INT s = 0; s < 6; s++)
            Triangle(R + 1 + (s + 1) % 6, R + 1 + s, R);
        // The winding is the reverse of the start cap's because the two caps face opposite ways.
        for (INT s = 0; s < 6; s++)
            Triangle(R + 8 + s, R + 8 + (s + 1) % 6, R + 7);
        NextRevision(RenderIndices.Revision);
    }

    TArray<FSBRenderVertex>& Out = RenderVertices.Vertices;
    const INT Count = RopeTubeVertices(N);
    if (Out.Num() == 0)
        Out.Empty(Count);
    Out.Reset();
    Out.Add(Count);
    FSBRenderVertex* V = Out.GetTypedData();
    const FSBVertex* P = Vertices.GetTypedData();

    const FLOAT Radius = Owner->RopeRadius;
    const FLOAT UScale = Owner->TexUScale;
    const FLOAT InvVLength = 1.0f / Owner->TexVLength;
    FVector First(0, 0, 0), Last(0, 0, 0);
    FLOAT Length = 0.0f;
    for (INT k = 0; k <= N; k++)
    {
        const FVector& Pk = P[k].Position;
        FVector T;
        if (k == 0)
            T = RopeUnit(P[1].Position - Pk);
        else
        {
            const FVector Back = Pk - P[k - 1].Position;
            Length += Back.Size();
            if (k == N)
                T = RopeUnit(Back);
            else
            {
                const FVector In = RopeUnit(Back);
                // Averaging unit directions lets the ring halve the bend, however unequal the two
                // rods' lengths are.
                T = RopeUnit((In + RopeUnit(P[k + 1].Position - Pk)) * 0.5f);
                // T is either of unit length or zero here. It is zero when the rope folds straight
                // back and the two directions cancel; the incoming direction then keeps the ring
                // from collapsing to a point.
                if (T.SizeSquared() <= 0.01f)
                    T = In;
            }
        }
        if (k == 0)
            First = T;
        if (k == N)
            Last = T;
        // The X axis crossed with a tangent almost parallel to it would be close to zero, so Z
        // takes over there. For a rope hanging straight down, T = (0,0,-1) gives A = (0,1,0) and B
        // = (1,0,0).
        const FVector A = RopeUnit(std::fabs(T.X) < 0.99f ? FVector(1, 0, 0) ^ T : FVector(0, 0, 1) ^ T);
        const FVector B = RopeUnit(T ^ A);
        // V follows the rope's current length, not its rest length: 96 units down with TexVLength
        // 64 gives V = 1.5.
        const FLOAT Vk = Length * InvVLength;
        FSBRenderVertex* Ring = V + 7 * k;
        for (INT s = 0; s < 6; s++)
        {
            const FVector D = B * RopeRingCos[s] + A * RopeRingSin[s];
            Ring[s].Position = Pk + D * Radius;
            Ring[s].Normal = D;
            Ring[s].U = (FLOAT)s / 6.0f * UScale;
            Ring[s].V = Vk;
        }
        // The seam needs a vertex of its own: sharing vertex 0 would make the last face run its U
        // from 5/6 of UScale back to 0.
        Ring[6] = Ring[0];
        Ring[6].U = UScale;
    }

    // The caps: the end rings' positions facing along the rope's ends.
    const FLOAT VN = V[7 * N].V;
    const FSBRenderVertex* Rings[2] = {V, V + 7 * N};
    const FVector Normals[2] = {-First, Last};
    const FVector Centres[2] = {P[0].Position, P[N].Position};
    const FLOAT Vs[2] = {0.0f, VN};
    for (INT Cap = 0; Cap < 2; Cap++)
    {
        // The caps can't share the end rings' vertices, since a vertex carries one normal and the
        // rings' normals point outwards from the side.
        FSBRenderVertex* Centre = V + R + 7 * Cap;
        Centre->Position = Centres[Cap];
        Centre->Normal = Normals[Cap];
        Centre->U = 0.0f;
        Centre->V = Vs[Cap];
        for (INT s = 0; s < 6; s++)
        {
            FSBRenderVertex& Rim = Centre[1 + s];
            Rim.Position = Rings[Cap][s].Position;
            Rim.Normal = Normals[Cap];
            Rim.U = (FLOAT)s / 6.0f * UScale;
            Rim.V = Vs[Cap];
        }
    }
    NextRevision(RenderVertices.Revision);
}

void UKvSBRope::Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                       FRenderInterface* RI)
{
    // The tube's vertices are in the owner's frame, so the transform must be set before anything
    // is drawn.
    if (Actor)
    {
        FMatrix LocalToWorld = Actor->LocalToWorld();
        RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    }
    UKvSoftBody::Render(DynamicActor, SceneNode, Lights, RI);
    RenderBuffer(RenderVertices, RenderIndices, DynamicActor, SceneNode, Lights, RI);
}

void UKvSBRope::SerializeExtra(FArchive& Ar)
{
    // The buffers are never stored: a loaded body builds them afresh.
    if (Ar.IsLoading())
    {
        // Empty indices make the next UpdateBuffers lay them out again for the loaded segment
        // count.
        RenderVertices.Vertices.Empty();
        RenderIndices.Indices.Empty();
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

UBOOL UKvSBRope::LineCheck(FCheckResult& Result, AActor*, FVector End, FVector Start, FVector Extent, DWORD, DWORD)
{
    if (!Actor)
        return 1;
    const FMatrix WorldToLocal = Actor->WorldToLocal();
    const FMatrix LocalToWorld = Actor->LocalToWorld();
    const FVector LS = WorldToLocal.TransformFVector(Start);
    const FVector LE = WorldToLocal.TransformFVector(End);
    const FVector D = LE - LS;
    const FLOAT Radius = Actor->CollisionRadius + Extent.X;
    if (!SegmentMeetsBox(BoundingBox, LS, D))
        return 1;
    const INT NumVertices = Vertices.Num();
    // Rods stand in the order BuildBody adds them, top first, so when two are within reach the
    // upper one answers even if the lower is nearer the start.
    for (const FSBLengthConstraint& Rod : Rods)
    {
        // As unsigned values, negative indices become huge, so one comparison rejects both ends of
        // the range.
        if ((DWORD)Rod.A >= (DWORD)NumVertices || (DWORD)Rod.B >= (DWORD)NumVertices)
            continue;
        const FVector& PA = Vertices(Rod.A).Position;
        const FVector& PB = Vertices(Rod.B).Position;
        if (!(DistanceLineToLine(LS, LE, PA, PB) < Radius))
            continue;
        const FVector Middle = (PA + PB) * 0.5f;
        Result.Actor = Actor;
        Result.Location = LocalToWorld.TransformFVector(Middle);
        Result.Normal = LocalToWorld.TransformNormal(-RopeUnit(D));
        Result.Primitive = this;
        // A trace of no length: the time the clamp gives any other midpoint.
        const FLOAT Length = D.Size();
        // The time is measured to the rod's middle, not to the point of contact: a middle 30 away
        // on a trace of 120 gives 0.25. The clamp is needed because the middle can lie beyond the
        // trace's end.
        Result.Time = Length > 0.0f ? std::clamp((Middle - LS).Size() / Length, 0.0f, 1.0f) : 1.0f;
        HitVertices[0] = Rod.A;
        HitVertices[1] = Rod.B;
        return 0;
    }
    return 1;
}

void UKvSBRope::BulletHit(const FVector& Direction)
{
    if (HitVertices[0] == -1 || HitVertices[1] == -1 || !Actor)
        return;
    FVector Impulse = Actor->WorldToLocal().TransformNormal(Direction * AttachedHitScale);
    const FLOAT SizeSquared = Impulse.SizeSquared();
    // Any longer vector is brought to length 500, so one of length 20 is multiplied by 25. A
    // nearly zero one is left as it is, avoiding a division by almost nothing.
    if (SizeSquared >= 1e-7f)
        Impulse = Impulse * (500.0f / appSqrt(SizeSquared));
    const INT A = HitVertices[0], B = HitVertices[1];
    AddImpulse(A, Impulse);
    AddImpulse(B, Impulse);
    if (Actor->Level && (Actor->Level->NetMode == 1 || Actor->Level->NetMode == 2))
    {
        const INT Ends[2] = {A, B};
        // The impulse goes out already scaled and in the owner's frame, so BulletHitReplicated can
        // add it unchanged.
        SendReplicateBulletHit(Actor, Impulse, Ends, 2);
    }
    // Forgetting the rod means another BulletHit does nothing until a new LineCheck has hit.
    HitVertices[0] = HitVertices[1] = -1;
}

void UKvSBRope::BulletHitReplicated(const FVector& Impulse, INT A, INT B)
{
    if (A != -1)
        AddImpulse(A, Impulse);
    if (B != -1)
        AddImpulse(B, Impulse);
}

/*-----------------------------------------------------------------------------
	The actor.
-----------------------------------------------------------------------------*/

void AKvSBRopeActor::Build()
{
    // The count is tested before a body is created, so a refused count leaves SoftBody as it was.
    if (CanBuild())
        BuildBody(new (XLevel) UKvSBRope(this));
}

UBOOL AKvSBRopeActor::CanBuild()
{
    if (NumSegments >= 1 && NumSegments <= SB_ROPE_MAX_SEGMENTS)
        return 1;
    GLog->Logf(NAME_Warning, "%s: %i segments; a rope has 1 to %i, so it gets no body", GetFullName(), NumSegments,
               SB_ROPE_MAX_SEGMENTS);
    return 0;
}

void AKvSBRopeActor::BuildBody(UKvSBRope* Body)
{
    SoftBody = Body;
    Body->UpdateFromActor();
    Body->AddVertex(VERTEXFLAG_Fixed, FVector(0, 0, 0), 0.0f, 0.0f);
    // Vertices must be added from the top down, since UpdateBuffers takes neighbours in the array
    // as neighbours on the rope. Four segments of 25 put them at Z = -25, -50, -75 and -100, with
    // V from 0.25 to 1.
    for (INT k = 1; k <= NumSegments; k++)
        Body->AddVertex(VERTEXFLAG(0), FVector(0, 0, -k * SegmentLength), 0.0f, (FLOAT)k / (FLOAT)NumSegments);
    for (INT k = 0; k < NumSegments; k++)
        Body->AddRod(k, k + 1, SegmentLength);
}

void AKvSBRopeActor::PreNetReceive()
{
    AKvSoftBodyActor::PreNetReceive();
    // The old counter must be saved before the update overwrites it. The global holds one value
    // for all ropes, so PostNetReceive must follow for the same actor before another rope's
    // PreNetReceive.
    GBulletHitID2 = BulletHitID;
}

void AKvSBRopeActor::PostNetReceive()
{
    AKvSoftBodyActor::PostNetReceive();
    // Comparing the counter rather than the hit's data lets a second hit with the same rod and
    // impulse still be replayed.
    if (SoftBody && BulletHitID != GBulletHitID2 && SoftBody->IsA(UKvSBRope::StaticClass()))
        ((UKvSBRope*)SoftBody)->BulletHitReplicated(BulletHitImpulse, BulletHitVertices[0], BulletHitVertices[1]);
}

UBOOL AKvSBRopeActor::ShouldTrace(AActor*, DWORD TraceFlags)
{
    // This test comes before the body tests, so an all-hits trace is accepted even for a rope
    // without a body.
    if (TraceFlags & TRACE_AllHits)
        return 1;
    if (SoftBody && (TraceFlags & TRACE_Bullets))
        return 1;
    if (!SoftBody)
        return 0;
    if (TraceFlags & TRACE_Projectors)
        return bAcceptsProjectors;
    return 0;
}

UBOOL AKvSBRopeActor::IsNetRelevantFor(APlayerController*, AActor*, FVector SrcLocation)
{
    // The middle is that of the rope at rest below Location, not of its moving vertices. The
    // halving is in whole segments: five segments of 20 give a point 40 down.
    const FVector Middle = Location - FVector(0, 0, (FLOAT)(NumSegments / 2) * SegmentLength);
    UModel* Model = XLevel ? XLevel->Model : nullptr;
    return !Model || Model->FastLineCheck(Middle, SrcLocation);
}
