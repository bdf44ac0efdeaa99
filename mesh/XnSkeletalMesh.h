// Skeletal meshes: USkeletalMesh, the shared resource of a skinned
// character (reference skeleton, raw mesh, level-of-detail models, attach
// aliases, default animation), and its records: bones, old weight data,
// skin points, the animated vertex streams, sections and the models.
#pragma once

#include "core/XnLazyArray.h"
#include "core/XnName.h"
#include "mesh/XnLodMesh.h"
#include "render/FRawIndexBuffer.h"

class UObject;
class UMeshAnimation;
class AActor;

struct FMeshBone
{
    FName Name;
    DWORD Flags = 0;
    FQuat Rotation{0, 0, 0, 1};
    FVector Position{0, 0, 0};
    FLOAT Length = 0.0f;
    FLOAT Size[3] = {0.0f, 0.0f, 0.0f};
    INT Parent = 0;
    INT ChildCount = 0;
};

struct VBoneInfluence
{
    _WORD BoneWeight = 0;
    _WORD BoneIndex = 0;
};

struct VertInfIndex
{
    _WORD Words[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct VWeightIndex
{
    TArray<_WORD> PointIndices;
    INT WeightBase = 0;
};

struct FSkinPoint
{
    FVector Point{0, 0, 0};
    FMeshNorm Normal;
};

// One animated vertex: 48 bytes in memory, 32 stored.
struct FAnimMeshVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
    FLOAT U = 0.0f, V = 0.0f;
};
static_assert(sizeof(FAnimMeshVertex) == 48);

// A stream of animated vertices whose reported size may be cut to a part of
// them (the partial size, while bPartial is set).
class FAnimMeshVertexStream : public FVertexStream
{
public:
    void* ReservedPointer = nullptr;
    TArray<FAnimMeshVertex> Vertices;
    QWORD CacheId;
    INT Revision = 0;
    INT bPartial = 0;
    INT ReservedWord = 0;
    INT PartialSize = 0;

    FAnimMeshVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(FAnimMeshVertex); }
    INT GetSize() override { return (INT)sizeof(FAnimMeshVertex) * GetPartialSize(); }
    // Position, normal, one texture-coordinate pair.
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override;
    // The vertices reported: all, or the partial size when set (never more
    // than there are).
    virtual INT GetPartialSize();
    // Below 0: the whole stream again (answers the vertex count); else the
    // partial size, clamped to the vertex count (answered).
    virtual INT SetPartialSize(INT Size);
};

class USkeletalMeshInstance;

// The skinned stream of a model or an instance. With bUseCallback its size
// and data come from SkinOwner's skinning; else from its own vertices.
class FSkinVertexStream : public FVertexStream
{
public:
    UObject* ReservedObject = nullptr;
    USkeletalMeshInstance* SkinOwner = nullptr;
    QWORD CacheId;
    INT Revision = 0;
    INT ReservedWord = 0;
    INT bUseCallback = 0;
    TArray<FAnimMeshVertex> Vertices;

    FSkinVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(FAnimMeshVertex); }
    INT GetSize() override;
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    // Null for a callback stream: it has no data of its own.
    void GetRawStreamData(void** Dest, INT FirstVertex) override;
};

// A vertex for skinning in a vertex program: position, normal, texture
// coordinates, a four-byte value and three floats; 48 bytes.
struct FVSAnimMeshVertex
{
    FLOAT Position[3];
    FLOAT Normal[3];
    FLOAT U, V;
    DWORD Packed;
    FLOAT Extra[3];
};
static_assert(sizeof(FVSAnimMeshVertex) == 48);

// The second stream of a model, for vertex-program skinning; nothing fills
// it, so it reports size 0. Never stored.
class FVSSkinVertexStream : public FVertexStream
{
public:
    DWORD ReservedWord = 0;
    QWORD CacheId;
    INT Revision = 0;
    TArray<FVSAnimMeshVertex> Vertices;

    FVSSkinVertexStream() : CacheId(MakeCacheID(CID_RenderVertices)) {}

    QWORD GetCacheId() override { return CacheId; }
    INT GetRevision() override { return Revision; }
    INT GetStride() override { return (INT)sizeof(FVSAnimMeshVertex); }
    INT GetSize() override { return GetStride() * Vertices.Num(); }
    INT GetComponents(FVertexComponent* Components) override;
    void GetStreamData(void* Dest) override;
    void GetRawStreamData(void** Dest, INT FirstVertex) override;
};

// Ten 16-bit words in memory; the sixth is never stored.
struct FSkelMeshSection
{
    _WORD MaterialIndex = 0;
    _WORD Word1 = 0;
    _WORD MinWedgeIndex = 0;
    _WORD MaxWedgeIndex = 0;
    _WORD Word4 = 0;
    _WORD PS2PatchCount = 0; // the render device's patches in SectionData
    _WORD Word6 = 0;
    _WORD Word7 = 0;
    _WORD FirstFace = 0;
    _WORD TotalFaces = 0;
    TArray<BYTE> SectionData; // the device's patches; in-memory archives only
};

// Nine words, a vertex stream (its vertices, then its revision) and an
// index buffer.
struct FLODMeshSection
{
    _WORD Words[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    FAnimMeshVertexStream Stream;
    FRawIndexBuffer IndexBuffer;
};

// One level of detail of a skeletal mesh.
struct FStaticLODModel
{
    TArray<DWORD> SkinCommands;
    TArray<FSkinPoint> SkinPoints;
    INT StreamVertexCount = 0;
    TArray<FSkelMeshSection> SmoothSections;
    TArray<FSkelMeshSection> RigidSections;
    FRawIndexBuffer SmoothIndexBuffer;
    FRawIndexBuffer RigidIndexBuffer;
    FSkinVertexStream SkinStream;
    FVSSkinVertexStream VSSkinStream; // never stored
    TArray<_WORD> ExtraIndices;
    TLazyArray<FVertInfluence> Influences;
    TLazyArray<FMeshWedge> Wedges;
    TLazyArray<FMeshFace> Faces;
    TLazyArray<FVector> Points;
    FLOAT DisplayFactor = 0.0f;
    FLOAT SwitchMargin = 0.0f;
    INT SharedVertexCount = 0;
    INT MaxInfluences = 0;
    DWORD LodAux[2] = {0, 0};
};

FArchive& operator<<(FArchive& Ar, FMeshBone& B);
FArchive& operator<<(FArchive& Ar, VBoneInfluence& I);
FArchive& operator<<(FArchive& Ar, VertInfIndex& I);
FArchive& operator<<(FArchive& Ar, VWeightIndex& W);
FArchive& operator<<(FArchive& Ar, FSkinPoint& P);
FArchive& operator<<(FArchive& Ar, FAnimMeshVertex& V);
FArchive& operator<<(FArchive& Ar, FSkelMeshSection& S);
FArchive& operator<<(FArchive& Ar, FLODMeshSection& S);
FArchive& operator<<(FArchive& Ar, FStaticLODModel& M);

template <> struct TArchiveTag<FMeshBone> { static constexpr const char* Name = "FMeshBone"; };
template <> struct TArchiveTag<VBoneInfluence> { static constexpr const char* Name = "VBoneInfluence"; };
template <> struct TArchiveTag<VertInfIndex> { static constexpr const char* Name = "VertInfIndex"; };
template <> struct TArchiveTag<VWeightIndex> { static constexpr const char* Name = "VWeightIndex"; };
template <> struct TArchiveTag<FSkinPoint> { static constexpr const char* Name = "FSkinPoint"; };
template <> struct TArchiveTag<FAnimMeshVertex> { static constexpr const char* Name = "FAnimMeshVertex"; };
template <> struct TArchiveTag<FSkelMeshSection> { static constexpr const char* Name = "FSkelMeshSection"; };
template <> struct TArchiveTag<FLODMeshSection> { static constexpr const char* Name = "FLODMeshSection"; };
template <> constexpr INT ArchiveStoredSize<FStaticLODModel>() { return 61; }
template <> constexpr INT ArchiveStoredSize<FSkelMeshSection>() { return 18; }
template <> constexpr INT ArchiveStoredSize<FLODMeshSection>() { return 28; }
template <> constexpr INT ArchiveStoredSize<FAnimMeshVertex>() { return 32; }
template <> struct TArchiveTag<FStaticLODModel> { static constexpr const char* Name = "FStaticLODModel"; };

// Carried only by in-memory archives; nothing reads it.
struct FMeshLODChunk
{
    DWORD Word = 0;
    FRawIndexBuffer IndexBuffer;
    TArray<FLODMeshSection> Sections;
};

// The most bones a skeleton may have.
inline constexpr INT MAX_SKELETAL_BONES = 512;

class USkeletalMesh : public ULodMesh
{
    DECLARE_ENGINE_CLASS(USkeletalMesh, ULodMesh, 0x40, Engine)

public:
    TLazyArray<FVector> RawPoints;
    TLazyArray<FMeshNorm> RawNormals; // computed, never stored
    TLazyArray<FMeshWedge> RawWedges;
    TLazyArray<VTriangle> RawFaces;
    TLazyArray<FVertInfluence> RawInfluences;
    TLazyArray<_WORD> RawWedgeCollapse;
    TLazyArray<_WORD> RawFaceLevels;
    // Bone 0 is the root; a bone's parent comes before it.
    TArray<FMeshBone> RefBones;
    INT SkelAuxWord;
    // Index 0 the most detailed; at least one after PostLoad.
    TArray<FStaticLODModel> LodModels;
    TArray<FVector> OldPoints;
    TArray<VWeightIndex> OldWeightGroups;
    TArray<VBoneInfluence> OldBoneInfluences;
    UMeshAnimation* DefaultAnimation;
    USkeletalMesh* DefaultAnimationMesh;
    FMeshLODChunk LodChunks[4];
    // Per bone, the inverse of its reference system; filled on first need.
    TArray<FCoords> RefPoseInverse;
    TArray<VertInfIndex> OldVertInfIndex;
    // Alias i stands for bone TagBoneNames(i), offset by TagCoords(i).
    TArray<FName> TagAliases;
    TArray<FName> TagBoneNames;
    TArray<FCoords> TagCoords;
    // The render device's chain of this mesh (its PS2 chain).
    TArray<BYTE> PrecacheData;

    USkeletalMesh() {}
    ~USkeletalMesh() override { ConditionalDestroy(); }
    // Names an attachment socket: Alias stands for BoneName offset by Offset
    // (in the bone's frame). An alias given again is moved, unless the alias
    // arrays differ in length. 0 when either name is None, else 1.
    INT SetAttachAlias(FName Alias, FName BoneName, const FCoords& Offset);
    // Places Attached at the socket its attach-bone name names (an alias
    // first, else a bone) in Owner's last evaluated pose, offset by its
    // relative location and rotation; 1 when placed, 0 (nothing changed)
    // when there is no such socket or no pose for it.
    INT SetAttachmentLocation(AActor* Owner, AActor* Attached);

    // The raw arrays and the models' lazy arrays stay on disc until their
    // Load(). A skeleton or model that later code could not follow safely
    // fails the load, naming the object and the field.
    void Serialize(FArchive& Ar) override;
    // Converts old data, generates missing models, keeps every other model
    // for the console and hands the mesh to the render device's precache.
    void PostLoad() override;
    UClass* MeshGetInstanceClass() override;
    INT MemFootprint(INT RenderDataOnly) override;
    // The per-bone line check for Owner: with bit 0x10000 of ExtraNodeFlags
    // and a blocking owner, the bone volumes of its instance (after a box
    // test of the pivots); otherwise the plain cylinder check.
    virtual UBOOL KvLineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                              DWORD ExtraNodeFlags, DWORD TraceFlags);
    // The bounds the owner's instance answers (the mesh's own, in mesh
    // space).
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;

    // Builds or rebuilds model LodIndex (0 to 8) from the raw mesh: the
    // triangles kept at Reduction (1: all, 0: removes the model when it is
    // the last), wedges and points renumbered in first-use order, weights
    // normalised, normals and the skinning stream, index buffer and sections.
    void GenerateLodModel(INT LodIndex, FLOAT Reduction, FLOAT DisplayFactor, INT MaxInfluences, INT SortFaces);
    // Converts old data (LodVersion below 2) into the raw arrays and drops
    // the old arrays.
    void ReconstructRawMesh();

private:
    // Empty when the mesh is sound, else what is wrong with it.
    void CheckLoaded(char (&Fault)[256]) const;
};

// The steps of model generation.
// Influences by point, then heavier first, then by bone: 1 when A sorts after
// B, -1 before, 0 equal.
INT CompareBoneWeight(const FVertInfluence* A, const FVertInfluence* B);
// One packed normal per raw point (nothing without raw triangles).
void CalculateRawNormals(USkeletalMesh* Mesh);
void RecalculateNormals(FStaticLODModel* M);
void LODModelErase(FStaticLODModel* M);
// Greedy reordering of the faces for vertex reuse.
void CoherenceFaceSort(FStaticLODModel* M);
// Wedges and points renumbered in first use by the faces (unused ones
// dropped; influences of dropped points get point 65535), influences sorted
// and each point's weights normalised to sum 1.
void ModelDataReSort(FStaticLODModel* M);
// The command stream (influence or reuse words, U, V per wedge, then the end
// word), the index buffer and the material sections.
void CreateSkinningStream(FStaticLODModel* M, USkeletalMesh* Mesh);

// Skins model LodIndex of the instance with its cached pose into Dest (the
// model's StreamVertexCount records of 48 bytes). An instance never posed
// skins with the reference pose (the points as stored).
void ComputeSkinVerts(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, void* Dest, INT Stride, INT& Count);
// One skinning frame per bone: the pose composed with the inverse reference
// pose (unit frames for bones the pose does not cover).
void BuildSkinningFrames(const USkeletalMeshInstance* Instance, const USkeletalMesh* Mesh, TArray<FCoords>& Frames);

