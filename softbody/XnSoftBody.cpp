/*
 * Builds, edits and stores the data of a soft body. The building methods append vertices, rods and
 * attachments, and Serialize passes the same lists through an archive in a fixed order that is the
 * stored form. Rods and attachments refer to vertices by index, so reordering the vertices would
 * silently rewire the body. After a load, repairs run once all the lists are in: attached objects
 * that are not actors are cleared, entries with bad indices are dropped and pass counts are
 * capped.
 */
#include "softbody/XnSoftBody.h"

#include "core/FOutputDevice.h"
#include "softbody/XnSoftBodyActor.h"

IMPLEMENT_CLASS(UKvSoftBody)

const INT UKvSoftBody::currentVersion = 12;
const FLOAT UKvSoftBody::tickFadeOut = 5.0f;
const FLOAT UKvSoftBody::dTDamping = 0.05f;

FArchive& operator<<(FArchive& Ar, FSBVertex& V)
{
    // Field order is the stored layout. The total must match ArchiveStoredSize: 4 bytes of flags,
    // five vectors of 12 and two floats of 4 make 72.
    Ar << V.Flags << V.Position << V.OldPosition << V.Acceleration << V.WindForce << V.Impulse;
    return Ar << V.U << V.V;
}

FArchive& operator<<(FArchive& Ar, FSBLengthConstraint& C)
{
    return Ar << C.A << C.B << C.Length;
}

FArchive& operator<<(FArchive& Ar, FSBCollSphere& S)
{
    return Ar << S.X << S.Y << S.Z << S.W;
}

FArchive& operator<<(FArchive& Ar, FSBCollPlane& P)
{
    return Ar << P.X << P.Y << P.Z << P.W;
}

FArchive& operator<<(FArchive& Ar, FSBCollBox& B)
{
    return Ar << B.Box;
}

namespace
{
// The object an attachment names, as it is stored: a loaded reference may
// name an object of another class (UKvSoftBody::Serialize drops it), so it
// is copied, never cast.
UObject* AttachedObject(const FSBAttachment& A)
{
    UObject* Object;
    appMemcpy(&Object, &A.Actor, sizeof(Object));
    return Object;
}
} // namespace

FArchive& operator<<(FArchive& Ar, FSBAttachment& A)
{
    UObject* Attached = AttachedObject(A);
    Ar << Attached;
    appMemcpy(&A.Actor, &Attached, sizeof(Attached));
    return Ar << A.Vertex << A.XVertex << A.ZVertex;
}

FArchive& operator<<(FArchive& Ar, FSBRenderVertex& V)
{
    return Ar << V.Position << V.Normal << V.U << V.V;
}

INT FSBRenderVertexBuffer::GetComponents(FVertexComponent* Components)
{
    return GetPositionNormalUVComponents(Components);
}

/*-----------------------------------------------------------------------------
	Construction.
-----------------------------------------------------------------------------*/

UKvSoftBody::UKvSoftBody()
{
    // Each phase starts at a random point in a span of 256. Both are stored, so a load replaces
    // these values.
    WindPhaseU = 256.0f * appFrand();
    WindPhaseV = 256.0f * appFrand();
    // Starts further back than tickFadeOut: at level time 0 the last draw seems 10 seconds old
    // against a limit of 5, so a body waits for its first draw before it steps.
    LastRenderTime = -10.0f;
    // The smoothed time must not start at zero, because AddImpulse divides by it and may be called
    // before the first step.
    DeltaTime = SmoothDeltaTime = 0.03333f;
    AttachedHitScale = 1.0f;
    bAttachmentsPurged = 0;
    PseudoMesh = nullptr;
}

UKvSoftBody::UKvSoftBody(AKvSoftBodyActor* Owner) : UKvSoftBody()
{
    Version = currentVersion;
    Iterations = 1;
    RodIterations = 1;
    Actor = Owner;
    if (Owner)
    {
        // Starting from the owner's present placement keeps the first step from seeing a jump from
        // some other place.
        LastRotation = Owner->Rotation;
        LastLocation = Owner->Location;
    }
}

/*-----------------------------------------------------------------------------
	Building.
-----------------------------------------------------------------------------*/

void UKvSoftBody::AddVertex(VERTEXFLAG Flags, const FVector& Position, FLOAT U, FLOAT V)
{
    FSBVertex& Vertex = *new (Vertices) FSBVertex();
    Vertex.Flags = Flags;
    // Equal positions mean zero velocity, so a new vertex starts at rest.
    Vertex.Position = Vertex.OldPosition = Position;
    Vertex.U = U;
    Vertex.V = V;
}

void UKvSoftBody::AddRod(INT A, INT B, FLOAT Length)
{
    // A linear search per call, so building a body costs time that grows with the square of its
    // rods. On a repeat the first Length stays.
    for (const FSBLengthConstraint& Rod : Rods)
        if (Rod.A == A && Rod.B == B)
            return;
    Rods.AddItem(FSBLengthConstraint{A, B, Length});
}

void UKvSoftBody::AddAttachment(AActor* Attached, INT Vertex, INT XVertex, INT ZVertex)
{
    // The whole list is searched by actor alone, so a second call with other vertices leaves the
    // first entry as it was.
    UBOOL bFound = 0;
    for (const FSBAttachment& Attachment : Attachments)
        bFound |= Attachment.Actor == Attached;
    if (!bFound)
        Attachments.AddItem(FSBAttachment{Attached, Vertex, XVertex, ZVertex});
    if (Attached)
        Attached->Base = Actor;
}

void UKvSoftBody::RemoveAttachment(AActor* Attached)
{
    // Stops at the first match, since removing shifts the later entries down. The actor's Base is
    // left as it is.
    for (INT i = 0; i < Attachments.Num(); i++)
        if (Attachments(i).Actor == Attached)
        {
            Attachments.Remove(i);
            return;
        }
}

void UKvSoftBody::AddImpulse(INT Vertex, const FVector& Impulse)
{
    if (!Vertices.IsValidIndex(Vertex))
        return;
    // Dividing by the step time turns a velocity change into an acceleration: an impulse of 1 at
    // 0.03333 s adds about 30.
    Vertices(Vertex).Impulse += Impulse / SmoothDeltaTime;
}

/*-----------------------------------------------------------------------------
	Stored form.
-----------------------------------------------------------------------------*/

void UKvSoftBody::Serialize(FArchive& Ar)
{
    // Cleared for every archive, saving included, not just on a load.
    bAttachmentsPurged = 0;
    UPrimitive::Serialize(Ar);
    Ar << Iterations << RodIterations;
    // Read through a plain object pointer so that the class can be checked before the cast.
    UObject* Owner = Actor;
    Ar << Owner;
    // A stored reference to an object of another class names no owner.
    Actor = Owner && Owner->IsA(AKvSoftBodyActor::StaticClass()) ? (AKvSoftBodyActor*)Owner : nullptr;
    Ar << Version;
    Ar << Vertices << Rods << CollPlanes << Attachments;
    Ar << Gravity << WindMin << WindMax;
    Ar << WindScaleU << WindScaleV << WindSpeedU << WindSpeedV << bCollideWithActors << bUseBonePills;
    Ar << WindPhaseU << WindPhaseV << Friction;
    Ar << CollBoxes << CollSpheres;
    Ar << Bounds;
    Ar << PushFactor << bAttachXPrimary << bAttachZAlongX << bRodCollision;
    Ar << LastRotation << LastLocation;
    Ar << DragFactor << AttachedHitScale;
    // The test needs the version as stored: a form of version 11 has no such field, and reading
    // one would shift everything after it. Version is therefore raised to the current one only
    // further down.
    if (Version >= 12)
        Ar << bLocalGravity;
    else if (Ar.IsLoading())
        bLocalGravity = 0;
    // Still sees the stored Version, so a shape can choose its own fields by it.
    SerializeExtra(Ar);
    if (Ar.IsLoading())
    {
        Version = currentVersion;
        // Only the pointer is cleared here; the entry stays in the list with its vertices.
        for (FSBAttachment& Attachment : Attachments)
            if (UObject* Attached = AttachedObject(Attachment); Attached && !Attached->IsA(AActor::StaticClass()))
                Attachment.Actor = nullptr;
        DropInvalidIndices();
        // Each count is cut on its own: 40 collision and 3 rod passes become 32 and 3.
        if (Iterations > SB_MAX_PASSES || RodIterations > SB_MAX_PASSES)
        {
            GLog->Logf(NAME_Warning, "%s: %i collision and %i rod passes a step; cut to %i", GetFullName(), Iterations,
                       RodIterations, SB_MAX_PASSES);
            Iterations = Iterations > SB_MAX_PASSES ? SB_MAX_PASSES : Iterations;
            RodIterations = RodIterations > SB_MAX_PASSES ? SB_MAX_PASSES : RodIterations;
        }
    }
    // An archive that neither loads nor saves is walking references, as garbage collection does.
    // PseudoMesh is not passed to the archive, so its flags are cleared by hand to keep it from
    // being collected.
    if (!Ar.IsLoading() && !Ar.IsSaving() && PseudoMesh)
        PseudoMesh->ClearFlags(OF_Unreachable | OF_SerializeRouted);
}

INT UKvSoftBody::DropInvalidIndices()
{
    INT Dropped = 0;
    // Walks backwards so that a removal shifts only entries already checked.
    for (INT i = Rods.Num() - 1; i >= 0; i--)
        if (!Vertices.IsValidIndex(Rods(i).A) || !Vertices.IsValidIndex(Rods(i).B))
        {
            Rods.Remove(i);
            Dropped++;
        }
    for (INT i = Attachments.Num() - 1; i >= 0; i--)
        if (!Vertices.IsValidIndex(Attachments(i).Vertex))
        {
            Attachments.Remove(i);
            Dropped++;
        }
    if (Dropped)
        GLog->Logf(NAME_Warning, "%s: %i rods and attachments name vertices outside its %i; dropped", GetFullName(),
                   Dropped, Vertices.Num());
    return Dropped;
}
