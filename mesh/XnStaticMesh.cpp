/*
 * Loads, checks and lights static meshes, and clips projectors to their triangles. Loading reads
 * the streams and sections in a fixed order, then disables sections whose indices do not fit
 * before the PS2 data is prepared. Lighting collects the lights near an actor, records for each
 * one which vertices it reaches, and stores this in the actor's mesh instance before the colours
 * are calculated. The instance also holds one index list per attached projector, together with a
 * counted reference to the projector's record, which is given back on expiry, detachment or
 * destruction.
 */
#include "mesh/XnStaticMesh.h"

#include <algorithm>

#include "core/FMalloc.h"
#include "core/XnMath.h"
#include "core/XnMem.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMeshActor.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "render/projectors/AProjector.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

FArchive& operator<<(FArchive& Ar, FStaticMeshVertex& V)
{
    return Ar << V.Position << V.Normal;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshUV& UV)
{
    return Ar << UV.U << UV.V;
}

// The caller supplies an array with room for the two entries; the return value says how many were
// filled.
INT FStaticMeshVertexStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_Float3, FVF_Normal};
    return 2;
}

INT FStaticMeshUVStream::GetComponents(FVertexComponent* Components)
{
    // The stream's channel selects the texture coordinate set, so channel 1 takes the one after
    // FVF_TexCoord0.
    Components[0] = {CT_Float2, FVF_TexCoord0 + CoordinateIndex};
    return 1;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S)
{
    return Ar << S.Vertices << S.CoordinateIndex << S.Revision;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshSection& S)
{
    // The order of the fields is the stored layout; changing it would misread existing packages.
    return Ar << S.IsStrip << S.FirstIndex << S.MinVertexIndex << S.MaxVertexIndex << S.NumTriangles
              << S.NumPrimitives;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L)
{
    // Any object loads here; the instance drops what is no actor.
    UObject* Light = L.LightActor;
    // Reads through a plain object pointer, so a reference to another class arrives intact and can
    // be tested later. UStaticMeshInstance::Serialize makes that test and nulls the wrong ones;
    // until then the pointer must not be used as an actor.
    Ar << Light;
    L.LightActor = reinterpret_cast<AActor*>(Light);
    return Ar << L.VisibilityBits << L.Applied;
}

FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T)
{
    Ar << T.Vertices[0] << T.Vertices[1] << T.Vertices[2];
    // The count is read into a local and reaches the triangle only after the range check, so a bad
    // value does not stay in T.
    INT NumUVs = T.NumUVs;
    Ar << NumUVs;
    if (NumUVs < 0 || NumUVs > STATICMESH_MAX_UVS)
    {
        // The triangle holds eight channels; more would overrun it.
        Ar.SetCriticalError();
        return Ar;
    }
    T.NumUVs = NumUVs;
    // Coordinates are stored channel by channel: the three corners of channel 0, then the three of
    // channel 1.
    for (INT Channel = 0; Channel < T.NumUVs; Channel++)
        for (INT Corner = 0; Corner < 3; Corner++)
            Ar << T.UVs[Corner][Channel];
    return Ar << T.Colors[0] << T.Colors[1] << T.Colors[2] << T.MaterialIndex << T.SmoothingMask;
}

INT FStaticMeshColorStream::GetComponents(FVertexComponent* Components)
{
    Components[0] = {CT_Color, FVF_Specular};
    return 1;
}

/*-----------------------------------------------------------------------------
	UStaticMesh.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UStaticMesh)

UStaticMesh::UStaticMesh()
    : UseSimpleLineCollision(0), UseSimpleBoxCollision(1), UseVertexColor(0), UseStrips(0), OnlyForCollision(0),
      OnlyForRender(0), IsStairMesh(0)
{
}

// Destruction has to start here, while the object still is a UStaticMesh; in a base destructor the
// virtual call would no longer reach the Destroy below.
UStaticMesh::~UStaticMesh()
{
    ConditionalDestroy();
}

// Frees the PS2 data each section owns. The pointers are cleared, so calling it again, as on a
// load followed by Destroy, does nothing.
void UStaticMesh::FreeSectionData()
{
    for (FStaticMeshSection& Section : Sections)
        if (Section.PS2Data)
        {
            appFree(Section.PS2Data);
            Section.PS2Data = nullptr;
        }
}

// The section data goes first, while the Sections array is certain to be intact.
void UStaticMesh::Destroy()
{
    FreeSectionData();
    UPrimitive::Destroy();
}

namespace
{
// Keeps the source triangles on disc while the mesh loads; restored also
// when the load throws.
struct FStaticMeshLazyLoad
{
    // Initialised before the constructor body runs, so it holds the value from before the switch
    // and the destructor can put it back.
    INT Saved = GLazyLoad;
    FStaticMeshLazyLoad() { GLazyLoad = 1; }
    ~FStaticMeshLazyLoad() { GLazyLoad = Saved; }
};

// The licensee versions from which tags and the stored strip switch exist.
constexpr INT VER_STATICMESH_TAGS = 2, VER_STATICMESH_STRIPS = 18;
} // namespace

// Reads or writes the mesh in one fixed order, with the parts that came later at the end, behind
// version checks. After loading, the sections are checked before anything is built from them.
void UStaticMesh::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(OnlyForCollision ? MEMDEBUG_CollisionMesh : MEMDEBUG_StaticMesh);
    if (Ar.Loading)
        FreeSectionData(); // the sections read now replace these
    UPrimitive::Serialize(Ar);
    Ar << Sections << BoundingBox;
    Ar << VertexStream.Vertices << VertexStream.Revision;
    Ar << ColorStream << SecondColorStream << UVStreams << IndexBuffer << WireframeIndexBuffer;
    SerializeRecordRef(Ar, CollisionModel);
    Ar << CollisionTriangles << CollisionNodes;
    {
        // The scope covers the source triangles alone; the setting is back before the next field
        // is read.
        FStaticMeshLazyLoad Lazy;
        Ar << RawTriangles;
    }
    Ar << ReservedWord << ReservedObject;
    if (Ar.Loading)
    {
        // Must come before the PS2 step, so that it meets sections already checked against the
        // buffers. Meshes used for collision alone and failed loads skip that step.
        CheckSections();
        if (!OnlyForCollision && !Ar.ErrorFlag)
            PreCachePS2StaticMesh(this);
    }
    // Older packages have no tags, and reading them anyway would take the bytes of whatever
    // follows.
    if (Ar.LicenseeVersion >= VER_STATICMESH_TAGS)
        Ar << Tags;
    if (Ar.LicenseeVersion >= VER_STATICMESH_STRIPS && (Ar.Loading || Ar.Saving))
    {
        // The switch passes through an INT and its lowest bit is kept, so any other stored bits
        // are ignored. Archives that neither load nor save skip it.
        INT Strips = UseStrips;
        Ar << Strips;
        UseStrips = Strips & 1;
    }
}

// Disables each section that would read outside the index or vertex buffer. The section stays in
// the array with no primitives, so the numbering of the others does not change.
void UStaticMesh::CheckSections()
{
    const INT NumIndices = IndexBuffer.Indices.Num(), NumVertices = VertexStream.Vertices.Num();
    for (INT i = 0; i < Sections.Num(); i++)
    {
        FStaticMeshSection& S = Sections(i);
        if (!S.NumPrimitives)
            continue;
        // Ten primitives need 12 indices as a strip, where each triangle after the first adds one,
        // and 30 as a list.
        const INT Count = S.IsStrip ? S.NumPrimitives + 2 : S.NumPrimitives * 3;
        const char* Fault = nullptr;
        // The range is tested before the loop reads any index from it. A section that ends exactly
        // at the last index passes.
        if (S.FirstIndex + Count > NumIndices)
            Fault = "runs past the index buffer";
        else
            for (INT k = S.FirstIndex; k < S.FirstIndex + Count && !Fault; k++)
                if (IndexBuffer.Indices(k) >= NumVertices)
                    Fault = "indexes past the vertices";
        if (Fault)
        {
            GLog->Logf(NAME_Warning, "%s: section %i (%i indices from %i) %s; it is not drawn", GetFullName(), i,
                       Count, (INT)S.FirstIndex, Fault);
            S.NumPrimitives = 0;
        }
    }
}

// Rebuilds the mesh after every edit, whether or not a collision flag changed.
void UStaticMesh::PostEditChange()
{
    UPrimitive::PostEditChange();
    for (FStaticMeshMaterial& M : Materials)
        if (M.EnableCollision != M.OldEnableCollision)
        {
            M.OldEnableCollision = M.EnableCollision;
            break;
        }
    Build();
}

// Half the size of the collision box along each axis: a box from 0 to 10 gives 5. Together with
// GetEncroachCenter it describes the same box as centre and extent.
FVector UStaticMesh::GetEncroachExtent(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Max - Box.Min) * 0.5f;
}

FVector UStaticMesh::GetEncroachCenter(AActor* Owner)
{
    const FBox Box = GetCollisionBoundingBox(Owner);
    return (Box.Min + Box.Max) * 0.5f;
}

UBOOL UStaticMesh::HasGlowMaterial()
{
    for (const FStaticMeshMaterial& M : Materials)
        if (UEGlow::RetreiveGlowModifier(M.Material))
            return 1;
    return 0;
}

// Compares names without regard to case and returns the first match, or null. The pointer leads
// into the Tags array, so it holds only until that array changes.
FTags* UStaticMesh::GetTag(const FString& TagName)
{
    for (FTags& Tag : Tags)
        if (appStricmp(*Tag.Name, *TagName) == 0)
            return &Tag;
    return nullptr;
}

void UStaticMesh::Render(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                         FRenderInterface* RI)
{
    RenderStaticMesh(Actor, SceneNode, Lights, RI);
}

/*-----------------------------------------------------------------------------
	Static lighting.
-----------------------------------------------------------------------------*/

namespace
{
// A light's effect that shines along its rotation's X axis from afar.
constexpr BYTE LIGHTEFFECT_Directional = 20;
// The flags of the shadow traces of static lighting.
constexpr DWORD STATICLIGHT_TraceFlags = 0x197;

// The unit vector of V, or zero when V is nearly zero.
FVector SafeUnit(const FVector& V)
{
    // Vectors shorter than about 0.0003 count as zero, which avoids dividing by a vanishing
    // length.
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V * (1.0f / appSqrt(SizeSquared));
}

// Creates the instance in the owner's outer and hooks it up, replacing the owner's link to any
// earlier instance.
UStaticMeshInstance* NewInstance(AActor* Owner)
{
    UStaticMeshInstance* Instance =
        (UStaticMeshInstance*)UObject::StaticConstructObject(UStaticMeshInstance::StaticClass(), Owner->GetOuter());
    Owner->StaticMeshInstance = Instance;
    return Instance;
}

// The lights of the leaves the owner touches that may reach its bounds.
void CollectLights(AActor* Owner, const FVector& Centre, FLOAT Radius, TArray<AActor*>& Lights)
{
    // An owner without a level or model gets no lights.
    UModel* Model = Owner->XLevel ? Owner->XLevel->Model : nullptr;
    if (!Model)
        return;
    for (const INT iLeaf : Owner->Leaves)
    {
        if (iLeaf < 0 || iLeaf >= Model->Leaves.Num())
            continue;
        // A leaf's lights form a run in Model->Lights that starts here and ends at a null entry;
        // the loop also stops at the array's end.
        const INT First = Model->Leaves(iLeaf).iPermeating;
        if (First == INDEX_NONE)
            continue;
        for (INT i = First; i >= 0 && i < Model->Lights.Num() && Model->Lights(i); i++)
        {
            AActor* Light = Model->Lights(i);
            // Lights without a type, lights about to be deleted and dynamic ones take no part in
            // static lighting.
            if (!Light->LightType || Light->IsPendingKill() || Light->bLightIsDynamic)
                continue;
            // Owner and light must share one of the low eleven group bits: groups 1 and 2 have
            // none in common, 3 and 2 do. The list is searched because one light can appear in
            // several leaves.
            if (!(Owner->LightGroups & Light->LightGroups & 0x7FF) || Lights.ContainsItem(Light))
                continue;
            // Two spheres touch when their centres are closer than the sum of the radii; comparing
            // squares saves the root. A directional light is taken at any distance.
            const FLOAT Reach = Light->WorldLightRadius() + Radius;
            if (Light->LightEffect == LIGHTEFFECT_Directional || (Light->Location - Centre).SizeSquared() < Reach * Reach)
                Lights.AddItem(Light);
        }
    }
}

// Sets one bit per vertex that Light reaches.
void FillVisibility(UStaticMesh* Mesh, AActor* Owner, const FMatrix& M, AActor* Light, FStaticMeshLightInfo& Info)
{
    const UBOOL bDirectional = Light->LightEffect == LIGHTEFFECT_Directional;
    // The light's X axis in world space, the way a directional light shines.
    const FVector D = (GMath.IdentityCoords / Light->Rotation).XAxis;
    const TArray<FStaticMeshVertex>& Vertices = Mesh->VertexStream.Vertices;
    for (INT i = 0; i < Vertices.Num(); i++)
    {
        const FVector P = M.TransformFVector(Vertices(i).Position);
        const FVector N = SafeUnit(M.TransformNormal(Vertices(i).Normal));
        UBOOL bLit;
        // Vertices that face away are dark without a trace. For a directional light that means the
        // normal points along D, for others that it points away from the light. A zero normal
        // gives 0 in both tests and counts as facing.
        if (bDirectional ? (D | N) > 0.0f : ((Light->Location - P) | N) < 0.0f)
            bLit = 0;
        else if (!Owner->bShadowCast)
            bLit = 1;
        else
        {
            // The trace runs between the light, or a far point against D, and a point 4 units off
            // the vertex. The gap keeps the surface the vertex lies on from blocking its own
            // light.
            FCheckResult Hit(1.0f);
            if (bDirectional)
                bLit = Owner->XLevel->SingleLineCheck(Hit, nullptr, P - D * 262144.0f, P - D * 4.0f,
                                                      STATICLIGHT_TraceFlags);
            else
                bLit = Owner->XLevel->SingleLineCheck(Hit, nullptr, P + SafeUnit(Light->Location - P) * 4.0f,
                                                      Light->Location, STATICLIGHT_TraceFlags);
        }
        // Vertex 10 sets bit 2 of byte 1. Bits are set and not cleared, so the caller must pass
        // them zeroed.
        if (bLit)
            Info.VisibilityBits(i >> 3) |= (BYTE)(1 << (i & 7));
    }
}
} // namespace

// Lights the mesh for one actor. With ChangedOnly, a clean owner keeps its instance and loses just
// the entries of changed lights; otherwise a new instance is made. CalculateLighting then turns
// the visibility entries into colours.
void UStaticMesh::Illuminate(AActor* Owner, INT ChangedOnly)
{
    AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Owner);
    if (MeshActor && !MeshActor->bStaticLit)
        return;
    // An actor that is neither static nor marked for static lighting drops its instance, so no old
    // baked colours stay attached.
    if (!Owner->bStatic && !Owner->bStaticLighting)
    {
        Owner->StaticMeshInstance = nullptr;
        return;
    }
    // Actors hidden in the editor return before anything is touched, so their dirty flag survives
    // for a later call.
    if (Owner->bHiddenEd || Owner->bHiddenEdGroup)
        return;

    const FMatrix M = Owner->LocalToWorld();
    const FSphere S = GetRenderBoundingSphere(Owner);
    const FVector Centre = M.TransformFVector(S);
    // The longest matrix row is the largest axis scale. With scales 1, 2 and 3 this finds 9, and
    // the sphere's radius is multiplied by 3, enough to enclose the mesh in every direction.
    FLOAT AxisSquared = 0.0f;
    for (INT Row = 0; Row < 3; Row++)
        AxisSquared = std::max(AxisSquared, FVector(M.M[Row][0], M.M[Row][1], M.M[Row][2]).SizeSquared());
    TArray<AActor*> Lights;
    CollectLights(Owner, Centre, S.W * appSqrt(AxisSquared), Lights);

    const INT NumVertices = VertexStream.Vertices.Num();
    UStaticMeshInstance* Instance = Owner->StaticMeshInstance;
    if (ChangedOnly && !Owner->bLightingDirty && Instance)
    {
        // Runs backwards so that a removal does not shift entries still to be visited. Clean
        // lights keep their entries; a changed light gets a new one below if it still reaches the
        // owner, and otherwise stays gone.
        for (INT i = Instance->LightInfos.Num() - 1; i >= 0; i--)
        {
            AActor* Light = Instance->LightInfos(i).LightActor;
            if (Light && Light->bLightingDirty)
                Instance->LightInfos.Remove(i);
        }
        NextRevision(Instance->ColorStream.Revision);
    }
    else
    {
        Instance = NewInstance(Owner);
        // One zeroed colour per vertex.
        Instance->ColorStream.Colors.AddZeroed(NumVertices);
        NextRevision(Instance->ColorStream.Revision);
    }

    for (AActor* Light : Lights)
    {
        if (ChangedOnly && !Owner->bLightingDirty && !Light->bLightingDirty)
            continue;
        FStaticMeshLightInfo* Info = new (Instance->LightInfos) FStaticMeshLightInfo;
        Info->LightActor = Light;
        // One bit per vertex, rounded up to whole bytes: 10 vertices take (10 + 7) / 8 = 2.
        Info->VisibilityBits.AddZeroed((NumVertices + 7) / 8);
        FillVisibility(this, Owner, M, Light, *Info);
    }
    // Comes after the loop because it needs the entries of all lights.
    CalculateLighting(this, Instance, Owner);
    // The lights' own dirty flags are left as they are, since other actors lit by them may still
    // have to look at them.
    Owner->bLightingDirty = 0;
}

/*-----------------------------------------------------------------------------
	UStaticMeshInstance.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UStaticMeshInstance)

namespace
{
// Deletes the index buffer the entry owns and gives back its reference to the projector record.
// The entry itself stays in the array; removing it is left to the caller.
void ReleaseClipped(FProjectorRenderInfoClipped& Entry)
{
    delete Entry.IndexBuffer;
    Entry.IndexBuffer = nullptr;
    ReleaseProjectorRenderInfo(Entry.RenderInfo);
    Entry.RenderInfo = nullptr;
}
} // namespace

UStaticMeshInstance::~UStaticMeshInstance()
{
    ConditionalDestroy();
}

void UStaticMeshInstance::Destroy()
{
    // The lighting data is owned by the instance, and clearing the pointer keeps a second call
    // from freeing it twice.
    if (PS2LightingData)
    {
        appFree(PS2LightingData);
        PS2LightingData = nullptr;
    }
    // The clipped projectors' buffers and references go with the instance
    // (else they would outlive it).
    for (FProjectorRenderInfoClipped& Entry : ClippedProjectors)
        ReleaseClipped(Entry);
    ClippedProjectors.Empty();
    UObject::Destroy();
}

void UStaticMeshInstance::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_StaticMesh);
    UObject::Serialize(Ar);
    Ar << ColorStream << LightInfos;
    if (Ar.Loading)
        // A light reference to anything but an actor is damaged data: the
        // info goes with the next lighting.
        for (FStaticMeshLightInfo& Info : LightInfos)
            if (Info.LightActor && !((UObject*)Info.LightActor)->IsA(AActor::StaticClass()))
                Info.LightActor = nullptr;
}

// Colours count by allocated capacity, lights and projectors by the number of elements times the
// size of their structs.
INT UStaticMeshInstance::MemFootprint()
{
    return (INT)sizeof(UStaticMeshInstance) + LightInfos.Num() * (INT)sizeof(FStaticMeshLightInfo) +
           ColorStream.Colors.Capacity * (INT)sizeof(FColor) +
           ClippedProjectors.Num() * (INT)sizeof(FProjectorRenderInfoClipped);
}

namespace
{
// Whether the strip or list triangle at S faces the projector and lies in
// its frustum; I holds its indices (the first two swapped at odd strip
// places).
UBOOL ProjectorTouches(AProjector* Projector, AActor* Owner, const FMatrix& M, const FVector& ProjectorX,
                       const TArray<FStaticMeshVertex>& Vertices, const _WORD (&I)[3])
{
    const FVector V[3] = {M.TransformFVector(Vertices(I[0]).Position), M.TransformFVector(Vertices(I[1]).Position),
                          M.TransformFVector(Vertices(I[2]).Position)};
    // The winding decides which way this normal points, and both facing tests below depend on it;
    // this is why the caller swaps the indices of odd strip triangles.
    FVector N = (V[0] - V[1]) ^ (V[2] - V[1]);
    const FLOAT Size = N.Size();
    // A triangle without area keeps its near-zero normal, and the facing test then rejects it
    // because 0 is above the limit.
    if (Size >= 1e-7f)
        N = N / Size;
    // A Z of 0.5 means the face may tilt up to 60 degrees from straight up.
    if ((Projector->ProjectorFlags & AProjector::bOnlyUpFacing) && !Owner->bNoUpwardOnlyProjectors && N.Z < 0.5f)
        return 0;
    // Faces turned more than 85 degrees from the projection are left bare.
    static const FLOAT FacingLimit = -appCos(1.48353f);
    // The limit is about -0.087. A face looking straight at the projector gives -1 and passes; one
    // seen edge-on gives 0 and fails.
    if ((N | ProjectorX) >= FacingLimit)
        return 0;
    // Rejects a triangle when all its corners lie behind the same plane. One that is outside
    // without meeting this condition is kept, so the test may keep too much but does not drop a
    // triangle that reaches into the volume.
    for (const FPlane& Plane : Projector->VolumePlanes)
        if ((Plane | V[0]) - Plane.W < 0.0f && (Plane | V[1]) - Plane.W < 0.0f && (Plane | V[2]) - Plane.W < 0.0f)
            return 0;
    return 1;
}
} // namespace

// Collects the triangles of the owner's mesh that the projector touches into an index list of its
// own. Expired entries are cleared first, and a projector that is already attached or touches
// nothing adds no entry.
void UStaticMeshInstance::AttachProjectorClipped(AActor* Owner, AProjector* Projector)
{
    const DOUBLE Now = appSeconds();
    for (INT i = 0; i < ClippedProjectors.Num();)
    {
        FProjectorRenderInfo* Info = ClippedProjectors(i).RenderInfo;
        // An expiry time of 0 means the entry does not run out. After a removal the index stays
        // put, because the next entry has moved into its place.
        if (Info->Expires != 0.0f && (DOUBLE)Info->Expires <= Now)
        {
            ReleaseClipped(ClippedProjectors(i));
            ClippedProjectors.Remove(i);
            continue;
        }
        Info->LastRenderTime = (FLOAT)Now;
        i++;
    }
    FProjectorRenderInfo* RenderInfo = Projector->ProjectionRecord;
    if (!RenderInfo)
        return;
    // Keeps the list to one entry per record, which allows DetachProjectorClipped to stop at its
    // first match.
    for (const FProjectorRenderInfoClipped& Entry : ClippedProjectors)
        if (Entry.RenderInfo == RenderInfo)
            return;

    FProjectorRenderInfoClipped Entry;
    Entry.RenderInfo = RenderInfo;
    // The entry takes its reference before the triangles are tested; ReleaseClipped gives it back
    // if none is kept.
    RenderInfo->ReferenceCount++;
    Entry.IndexBuffer = new FRawIndexBuffer;
    NextRevision(Entry.IndexBuffer->Revision);

    const FMatrix M = Owner->LocalToWorld();
    UStaticMesh* Mesh = Owner->StaticMesh;
    const TArray<_WORD>& Indices = Mesh->IndexBuffer.Indices;
    const TArray<FStaticMeshVertex>& Vertices = Mesh->VertexStream.Vertices;
    const FVector ProjectorX = (GMath.IdentityCoords / Projector->Rotation).XAxis;
    // The kept indices gather in scratch memory (three per candidate at
    // most) and go to the buffer at once: it grows by a few elements a time.
    const INT Step = Mesh->UseStrips ? 1 : 3;
    // Ten indices hold 8 strip triangles or 3 list triangles. The lower limit matters for strips
    // with fewer than two indices, where the difference would be negative.
    const INT Candidates = Mesh->UseStrips ? std::max(Indices.Num() - 2, 0) : Indices.Num() / 3;
    FMemStackMark Mark(GMem);
    _WORD* Kept = New<_WORD>(GMem, Candidates * 3);
    INT NumKept = 0;
    // A list's last triangle must be whole too: both walks stop where fewer
    // than three indices are left.
    for (INT s = 0; s < Indices.Num() - 2; s += Step)
    {
        _WORD I[3] = {Indices(s), Indices(s + 1), Indices(s + 2)};
        // Repeated indices make a triangle without area, as strips use to join separate pieces.
        if (I[0] == I[1] || I[1] == I[2] || I[0] == I[2])
            continue;
        // ProjectorTouches reads the vertices without a check of its own, so the indices are
        // tested here.
        if (I[0] >= Vertices.Num() || I[1] >= Vertices.Num() || I[2] >= Vertices.Num())
            continue;
        // Every second triangle of a strip runs the other way round. Strip 0, 1, 2, 3 gives 0, 1,
        // 2 and then 2, 1, 3, so the kept triangles form a plain list with one winding.
        if (Mesh->UseStrips && (s & 1))
        {
            const _WORD First = I[0];
            I[0] = I[1];
            I[1] = First;
        }
        if (!ProjectorTouches(Projector, Owner, M, ProjectorX, Vertices, I))
            continue;
        for (const _WORD Index : I)
        {
            Kept[NumKept++] = Index;
            Entry.MinVertexIndex = std::min<INT>(Entry.MinVertexIndex, Index);
            Entry.MaxVertexIndex = std::max<INT>(Entry.MaxVertexIndex, Index);
        }
    }
    if (NumKept)
    {
        Entry.IndexBuffer->Indices.Add(NumKept);
        appMemcpy(Entry.IndexBuffer->Indices.GetData(), Kept, NumKept * (INT)sizeof(_WORD));
    }
    // Returns the scratch memory Kept lies in, so this must follow the copy above.
    Mark.Pop();
    if (!Entry.IndexBuffer->Indices.Num())
    {
        ReleaseClipped(Entry);
        return;
    }
    // For an owner that carries its projectors along, the projector's place is also stored
    // relative to the owner.
    if (Owner->bProjectorsFollow && (Projector->ProjectorFlags & AProjector::bRelativeToMovers))
    {
        const FMatrix Ra = FRotationMatrix(Owner->Rotation), Rp = FRotationMatrix(Projector->Rotation);
        const FMatrix RaT = Ra.Transpose();
        // The transposed rotation is the inverse one, so this turns the world offset into the
        // owner's own axes.
        Entry.RelativeLocation = RaT.TransformNormal(Projector->Location - Owner->Location);
        // The projector's axes as seen from the owner: if both have the same rotation, the product
        // is the identity and the relative rotation is zero.
        const FMatrix Relative = Rp * RaT;
        const FCoords Axes(FVector(0, 0, 0), FVector(Relative.M[0][0], Relative.M[0][1], Relative.M[0][2]),
                           FVector(Relative.M[1][0], Relative.M[1][1], Relative.M[1][2]),
                           FVector(Relative.M[2][0], Relative.M[2][1], Relative.M[2][2]));
        Entry.RelativeRotation = Axes.OrthoRotation();
    }
    ClippedProjectors.AddItem(Entry);
}

// Finds the entry by the projector's current record, so it must be called while the projector
// still holds the record it was attached with.
void UStaticMeshInstance::DetachProjectorClipped(AProjector* Projector)
{
    for (INT i = 0; i < ClippedProjectors.Num(); i++)
        if (ClippedProjectors(i).RenderInfo == Projector->ProjectionRecord)
        {
            // Release comes before removal, since the array entry holds the pointers to be freed.
            ReleaseClipped(ClippedProjectors(i));
            ClippedProjectors.Remove(i);
            return;
        }
}
