/*
 * Reads and writes skeletal meshes, checks what was loaded, finishes the mesh for drawing, places
 * attached actors on bones and estimates memory use. On loading, Serialize takes the data in
 * through the operators below and ends with CheckLoaded, which throws the skeleton and models away
 * on a fault. PostLoad then works on data that passed: it rebuilds old meshes, makes missing
 * models, thins them and precaches the rest. SetAttachAlias fills three arrays matched by index,
 * and SetAttachmentLocation reads them together with the pose cached in the owner's mesh instance.
 */
#include "mesh/XnSkeletalMesh.h"

#include "core/FMalloc.h"
#include "core/XnArchiveFields.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"
#include "world/XnLevel.h"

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
    // The words go out one by one with no count before them.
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

FArchive& operator<<(FArchive& Ar, FSkelMeshSection& S)
{
    Ar << S.MaterialIndex << S.Word1 << S.MinWedgeIndex << S.MaxWedgeIndex << S.Word4;
    Ar << S.Word6 << S.Word7 << S.FirstFace << S.TotalFaces;
    // A persistent archive holds no SectionData; asking one for it would consume the bytes of the
    // next field and shift all that follows.
    if (!Ar.Persistent)
        Ar << S.SectionData;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FLODMeshSection& S)
{
    for (_WORD& W : S.Words)
        Ar << W;
    return Ar << S.Stream.Vertices << S.Stream.Revision << S.IndexBuffer;
}

// StreamVertexCount and SharedVertexCount are stored apart from the arrays and commands they
// bound, so reading alone does not make them agree. CheckLoaded compares them once the whole mesh
// is in.
FArchive& operator<<(FArchive& Ar, FStaticLODModel& M)
{
    Ar << M.SkinCommands << M.SkinPoints << M.StreamVertexCount;
    Ar << M.SmoothSections << M.RigidSections;
    Ar << M.SmoothIndexBuffer << M.RigidIndexBuffer;
    if (!Ar.Persistent)
    {
        Ar << M.SkinStream.ReservedObject;
        SerializeRecordRef(Ar, M.SkinStream.SkinOwner);
    }
    Ar << M.SkinStream.Revision << M.SkinStream.ReservedWord << M.SkinStream.bUseCallback;
    Ar << M.SkinStream.Vertices;
    // These four are lazy arrays: MemFootprint has to call Load on them before it counts their
    // elements.
    Ar << M.Influences << M.Wedges << M.Faces << M.Points;
    Ar << M.DisplayFactor << M.SwitchMargin << M.SharedVertexCount << M.MaxInfluences << M.LodAux[0] << M.LodAux[1];
    return Ar << M.ExtraIndices;
}

/*-----------------------------------------------------------------------------
	USkeletalMesh.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(USkeletalMesh)

namespace
{
// Keeps lazy arrays on disc while the mesh loads; restored also when the
// load throws.
struct FForcedLazyLoad
{
    // The member initializer runs before the constructor's body, so this holds the setting from
    // before it is forced to 1.
    INT Saved = GLazyLoad;
    FForcedLazyLoad() { GLazyLoad = 1; }
    ~FForcedLazyLoad() { GLazyLoad = Saved; }
};

// The licensee versions whose meshes carry extras after the raw arrays.
constexpr INT VER_SKELETAL_EXTRAS_FIRST = 8, VER_SKELETAL_EXTRAS_END = 15;
// Its top four bits are 15, the same as a shared slot copy, so CheckLoaded must test for the end
// word before it decodes the kind.
constexpr DWORD SKIN_END = 0xFFFFFFFFu;
} // namespace

void USkeletalMesh::Serialize(FArchive& Ar)
{
    FMemDebugScope MemDebug(MEMDEBUG_Mesh);
    ULodMesh::Serialize(Ar);
    Ar << OldPoints << RefBones;
    SerializeRecordRef(Ar, DefaultAnimation);
    Ar << SkelAuxWord;
    Ar << OldWeightGroups << OldBoneInfluences << TagAliases << TagBoneNames << TagCoords;
    if (LodVersion < LOD_VERSION_CURRENT)
    {
        // The older layout is read into locals only to move the archive past it. LodModels and the
        // raw arrays are not in this branch; PostLoad makes them.
        TArray<FLODMeshSection> OldSections[2];
        TArray<_WORD> OldWords;
        Ar << OldSections[0] << OldSections[1] << OldWords;
    }
    else
    {
        // Covers the models' own lazy arrays as well as the raw ones, and ends with this block, so
        // the fields after it are read under the former setting.
        FForcedLazyLoad Lazy;
        Ar << LodModels;
        SerializeRecordRef(Ar, DefaultAnimationMesh);
        Ar << RawPoints << RawWedges << RawFaces << RawInfluences << RawWedgeCollapse << RawFaceLevels;
    }
    const INT Licensee = StoredLicenseeVersion(Ar);
    if (Licensee >= VER_SKELETAL_EXTRAS_FIRST && Licensee < VER_SKELETAL_EXTRAS_END)
    {
        // Reached for versions 8 to 14, as the end value 15 is excluded. The values are dropped,
        // but they must be passed through to keep the archive in step.
        DWORD Words[2] = {0, 0};
        TArray<FString> Strings;
        FString String;
        Ar << Words[0] << Words[1] << Strings << String;
    }
    if (!Ar.Persistent)
    {
        Ar << OldVertInfIndex;
        for (FMeshLODChunk& Chunk : LodChunks)
            Ar << Chunk.Word << Chunk.IndexBuffer << Chunk.Sections;
        Ar << RefPoseInverse << PrecacheData;
    }
    if (Ar.Loading)
    {
        // The text is preset because CheckLoaded is skipped when the archive already reports an
        // error, and the throw still needs a message. CheckLoaded clears it first, so an empty
        // string afterwards means that the mesh passed.
        char Fault[256] = "the stored data is damaged";
        if (!Ar.ErrorFlag)
            CheckLoaded(Fault);
        if (Ar.ErrorFlag || Fault[0])
        {
            // Nothing of it may be followed: the mesh keeps no skeleton and
            // no model.
            RefBones.Empty();
            LodModels.Empty();
            appThrowf("%s: %s", GetFullName(), Fault);
        }
    }
}

#define MESH_FAULT(...)                                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        appSnprintf(Fault, (INT)sizeof(Fault), __VA_ARGS__);                                                           \
        return;                                                                                                        \
    } while (0)

namespace
{
// Whether a model's index buffer and sections stay inside its wedges.
UBOOL FacesInside(const FRawIndexBuffer& Buffer, const TArray<FSkelMeshSection>& Sections, INT Wedges,
                  const char*& What)
{
    // The comma expression sets What and returns 0. What is left alone on success, so the caller
    // may use it only after a failure.
    for (const _WORD Index : Buffer.Indices)
        if (Index >= Wedges)
            return What = "index buffer names a wedge past StreamVertexCount", 0;
    for (const FSkelMeshSection& S : Sections)
    {
        // Three indices make a face, and a remainder does not count: 10 indices give 3 faces, so a
        // section with FirstFace 2 and TotalFaces 2 fails, as 4 > 3.
        if ((INT)S.FirstFace + (INT)S.TotalFaces > Buffer.Indices.Num() / 3)
            return What = "section runs past its index buffer", 0;
        // A section without faces draws nothing, so its wedge range is not held against it.
        if (S.TotalFaces && (S.MinWedgeIndex >= Wedges || S.MaxWedgeIndex >= Wedges))
            return What = "section names a wedge past StreamVertexCount", 0;
    }
    return 1;
}
} // namespace

// Stops at the first fault, since MESH_FAULT returns from here. Fault is a reference to the whole
// array so that sizeof in the macro gives 256 and not the size of a pointer.
void USkeletalMesh::CheckLoaded(char (&Fault)[256]) const
{
    Fault[0] = 0;
    const INT NumBones = RefBones.Num();
    if (NumBones > MAX_SKELETAL_BONES)
        MESH_FAULT("RefBones holds %i bones, more than %i", NumBones, MAX_SKELETAL_BONES);
    for (INT i = 0; i < NumBones; i++)
    {
        const INT Parent = RefBones(i).Parent;
        // The root names itself and every other bone an earlier one; bone 3 may have parent 0, 1
        // or 2. This rules out cycles and lets a pass in index order find each parent already
        // done.
        if (i == 0 ? Parent != 0 : (Parent < 0 || Parent >= i))
            MESH_FAULT("RefBones(%i).Parent %i is not below the bone's index", i, Parent);
    }
    for (INT m = 0; m < LodModels.Num(); m++)
    {
        const FStaticLODModel& M = LodModels(m);
        const INT Wedges = M.StreamVertexCount, Shared = M.SharedVertexCount;
        if (Wedges < 0 || Shared < 0)
            MESH_FAULT("LodModels(%i): StreamVertexCount %i or SharedVertexCount %i is negative", m, Wedges, Shared);
        // The skinning commands: each wedge's command with its U and V, up
        // to the end word; every point, shared slot and bone they name must
        // exist.
        const TArray<DWORD>& C = M.SkinCommands;
        // Pos is the word being read, Point counts the commands that take a skin point, and Stored
        // counts those that also fill a shared slot.
        INT Pos = 0, Point = 0, Stored = 0;
        // An empty command list skips the loop and is accepted. One with any words must reach
        // SKIN_END, or Pos runs off the end and is reported.
        for (INT Wedge = 0; C.Num(); Wedge++)
        {
            if (Pos >= C.Num())
                MESH_FAULT("LodModels(%i).SkinCommands run past their end", m);
            const DWORD First = C(Pos);
            if (First == SKIN_END)
                break;
            if (Wedge >= Wedges)
                MESH_FAULT("LodModels(%i).SkinCommands make more than StreamVertexCount %i vertices", m, Wedges);
            const DWORD Kind = First >> 28;
            INT Words = 1;
            if (Kind == 15)
            {
                // The low 28 bits are an offset in floats, six to a slot. With 2 shared slots,
                // offset 6 passes, as 12 is not above 12, and offset 7 fails. The 64-bit type
                // keeps Shared * 6 from overflowing on a damaged count.
                const SQWORD Slot = First & 0x0FFFFFFF;
                if (Slot + 6 > (SQWORD)Shared * 6)
                    MESH_FAULT("LodModels(%i).SkinCommands copy float %i past the %i shared slots", m, (INT)Slot,
                               Shared);
            }
            else
            {
                // Kinds 0 to 7 have 1 to 8 bone words, and kinds 8 to 14 have 1 to 7 and also
                // store their result: kind 2 has three words, kind 9 two.
                Words = Kind < 8 ? (INT)Kind + 1 : (INT)Kind - 7;
                if (Pos + Words > C.Num())
                    MESH_FAULT("LodModels(%i).SkinCommands run past their end", m);
                for (INT k = 0; k < Words; k++)
                {
                    // The low 12 bits are an offset with eight units to a bone. With 3 bones, 16
                    // is the start of the last one and passes, as 24 is not above 24; 17 fails.
                    const INT Offset = (INT)(C(Pos + k) & 0xFFF);
                    if (Offset + 8 > NumBones * 8)
                        MESH_FAULT("LodModels(%i).SkinCommands name bone %i of %i", m, Offset / 8, NumBones);
                }
                if (Point++ >= M.SkinPoints.Num())
                    MESH_FAULT("LodModels(%i).SkinCommands use more than the %i SkinPoints", m, M.SkinPoints.Num());
                // The kind is tested first, so Stored goes up only for commands that store.
                if (Kind >= 8 && Stored++ >= Shared)
                    MESH_FAULT("LodModels(%i).SkinCommands store more than SharedVertexCount %i", m, Shared);
            }
            // The 2 is for U and V. A list cut off inside them leaves Pos at or past the end,
            // which the test at the top of the next turn reports.
            Pos += Words + 2;
        }
        const char* What = nullptr;
        if (!FacesInside(M.SmoothIndexBuffer, M.SmoothSections, Wedges, What) ||
            !FacesInside(M.RigidIndexBuffer, M.RigidSections, Wedges, What))
            MESH_FAULT("LodModels(%i): a %s", m, What);
    }
}

#undef MESH_FAULT

void USkeletalMesh::PostLoad()
{
    ULodMesh::PostLoad();
    if (LodVersion < LOD_VERSION_CURRENT)
    {
        // RawPoints is lazy and must be in memory before the rebuild.
        RawPoints.Load();
        ReconstructRawMesh();
    }
    if (LodModels.Num() == 0)
    {
        // Only a mesh that came without models gets these four. When the thinning below runs, it
        // removes model 3, then model 1, and stops with models 0 and 2 left.
        GenerateLodModel(0, 1.0f, 1.0f, 4, 0);
        GenerateLodModel(1, 0.7f, 0.5f, 1, 0);
        GenerateLodModel(2, 0.35f, 0.4f, 1, 0);
        GenerateLodModel(3, 0.1f, 0.17f, 1, 0);
    }
    // The console keeps every other model, counting down from the last,
    // while three or more remain.
    if (!GIsUCC)
        for (INT i = LodModels.Num() - 1; LodModels.Num() >= 3 && i >= 0; i -= 2)
            LodModels.Remove(i);
    // Comes last, when the set of models is final. Emptying first drops whatever Serialize read
    // into the array.
    PrecacheData.Empty();
    PreCachePS2SkeletalMesh(*this);
}

// Adds a socket or redefines the one of the same alias; a None name is refused with 0. TagAliases,
// TagBoneNames and TagCoords are matched by index, so an entry must be added to all three
// together.
INT USkeletalMesh::SetAttachAlias(FName Alias, FName BoneName, const FCoords& Offset)
{
    if (Alias == NAME_None || BoneName == NAME_None)
        return 0;
    const INT Index = TagAliases.FindItem(Alias);
    if (Index == INDEX_NONE)
    {
        TagAliases.AddItem(Alias);
        TagBoneNames.AddItem(BoneName);
        TagCoords.AddItem(Offset);
    }
    else if (TagBoneNames.Num() == TagAliases.Num() && TagCoords.Num() == TagAliases.Num())
    {
        TagBoneNames(Index) = BoneName;
        TagCoords(Index) = Offset;
    }
    return 1;
}

namespace
{
// The first bone of the name wins.
INT FindRefBone(const TArray<FMeshBone>& Bones, FName Name)
{
    for (INT i = 0; i < Bones.Num(); i++)
        if (Bones(i).Name == Name)
            return i;
    return INDEX_NONE;
}
} // namespace

// Moves Attached to the socket or bone its AttachmentBone names. Aliases are looked up first, so
// an alias hides a bone of the same name. Each return of 0 comes before Attached or the hash is
// touched.
INT USkeletalMesh::SetAttachmentLocation(AActor* Owner, AActor* Attached)
{
    if (!Owner || !Attached)
        return 0;
    const FName Name = Attached->AttachmentBone;
    // The identity stays in place when the name is a bone's own, which puts the socket right on
    // the bone.
    FCoords Offset = GMath.IdentityCoords;
    INT Bone = INDEX_NONE;
    const INT Alias = TagAliases.FindItem(Name);
    if (Alias != INDEX_NONE)
    {
        // An alias stored without its bone or offset is no socket.
        if (Alias >= TagBoneNames.Num() || Alias >= TagCoords.Num())
            return 0;
        Bone = FindRefBone(RefBones, TagBoneNames(Alias));
        Offset = TagCoords(Alias);
    }
    else
        Bone = FindRefBone(RefBones, Name);
    if (Bone == INDEX_NONE)
        return 0;
    // The result is not used: the instance is read back from Owner, and Cast turns one of another
    // class into null. The bone is then checked against the cached pose, which may hold fewer
    // bones than RefBones.
    MeshGetInstance(Owner);
    USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Owner->MeshInstance);
    if (!Instance || Bone >= Instance->CachedBoneCoords.Num())
        return 0;

    FCoords Socket = Offset.ApplyPivot(Instance->CachedBoneCoords(Bone));
    // Taken before Socket is turned, so RelativeRotation has no effect on where the actor lands.
    const FVector Shift = Attached->RelativeLocation.TransformVectorBy(Socket);
    const FCoords Turn = GMath.IdentityCoords / Attached->RelativeRotation;
    FCollisionHashBase* Hash = Attached->bCollideActors && Attached->XLevel ? Attached->XLevel->Hash : nullptr;
    // The hash files an actor by its place, so it has to be removed while the old Location still
    // stands and added again once Location and Rotation are both set. Nothing may return between
    // the two.
    if (Hash)
        Hash->RemoveActor(Attached);
    Socket.Origin += Shift;
    const FCoords& MeshCoords = Instance->CachedMeshCoords;
    // The same step from the cached coordinates through CachedMeshCoords that BuildPivotsList uses
    // for its bone positions.
    Attached->Location = (Socket.Origin - MeshCoords.Origin).TransformVectorBy(MeshCoords);
    Socket *= Turn;
    // Inverts Socket by swapping the rows and columns of its axes, with the negated origin carried
    // into those axes. This is a true inverse only while the axes are perpendicular and of unit
    // length.
    FCoords Inverse(-Socket.Origin.TransformVectorBy(Socket), FVector(Socket.XAxis.X, Socket.YAxis.X, Socket.ZAxis.X),
                    FVector(Socket.XAxis.Y, Socket.YAxis.Y, Socket.ZAxis.Y),
                    FVector(Socket.XAxis.Z, Socket.YAxis.Z, Socket.ZAxis.Z));
    Inverse *= MeshCoords;
    Attached->Rotation = Inverse.OrthoRotation();
    if (Hash)
        Hash->AddActor(Attached);
    return 1;
}

UClass* USkeletalMesh::MeshGetInstanceClass()
{
    return USkeletalMeshInstance::StaticClass();
}

namespace
{
template <typename T>
INT BytesOf(const TArray<T>& Array)
{
    // Counts elements in use, not spare capacity or memory that the elements own elsewhere.
    return Array.Num() * (INT)sizeof(T);
}
// The fixed amounts a mesh and a model add to the estimate.
constexpr INT MESH_OVERHEAD = (INT)sizeof(USkeletalMesh), MODEL_OVERHEAD = (INT)sizeof(FStaticLODModel);
} // namespace

// Estimates the bytes held by the mesh. Unless RenderDataOnly is set, it loads the lazy arrays to
// count them, so the call itself can bring raw data into memory.
INT USkeletalMesh::MemFootprint(INT RenderDataOnly)
{
    INT Bytes = 0;
    if (!RenderDataOnly)
    {
        RawPoints.Load();
        RawWedges.Load();
        RawFaces.Load();
        RawInfluences.Load();
        RawWedgeCollapse.Load();
        RawFaceLevels.Load();
        Bytes += BytesOf(RawPoints) + BytesOf(RawNormals) + BytesOf(RawWedges) + BytesOf(RawFaces) +
                 BytesOf(RawInfluences) + BytesOf(RawWedgeCollapse) + BytesOf(RawFaceLevels) + MESH_OVERHEAD;
        for (FStaticLODModel& M : LodModels)
        {
            M.Influences.Load();
            M.Wedges.Load();
            M.Faces.Load();
            M.Points.Load();
            Bytes += BytesOf(M.Influences) + BytesOf(M.Wedges) + BytesOf(M.Faces) + BytesOf(M.Points) + MODEL_OVERHEAD;
        }
    }
    // Render data is counted in both modes, and nothing here needs loading first.
    for (const FStaticLODModel& M : LodModels)
    {
        Bytes += BytesOf(M.SkinCommands) + BytesOf(M.SkinPoints) + BytesOf(M.SmoothSections) +
                 BytesOf(M.RigidSections) + BytesOf(M.ExtraIndices) + BytesOf(M.SmoothIndexBuffer.Indices) +
                 BytesOf(M.RigidIndexBuffer.Indices) + BytesOf(M.SkinStream.Vertices) + MODEL_OVERHEAD;
    }
    return Bytes + BytesOf(RefPoseInverse) + BytesOf(TagAliases) + BytesOf(TagBoneNames) + BytesOf(TagCoords) +
           MESH_OVERHEAD;
}
