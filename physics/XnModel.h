// The BSP model of a level or of a brush, and its records: nodes,
// surfaces, vertex references, leaves, zone masks and the vertex sections the
// renderer draws, with their stored forms.
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnSArray.h"
#include "physics/XnFPoly.h"
#include "physics/XnModelLight.h"
#include "physics/XnPrim.h"
#include "render/projectors/FProjectorRenderInfo.h"
#include "render/XnRenderInterface.h"

class AActor;
class AKvLightProjector;
class FDynamicActor;
class FLevelSceneNode;
class FRenderInterface;
class UShader;
class AZoneInfo;
struct FPointRegion;

// A 128-bit zone mask: zone n is bit (n mod 32) of word n / 32.
struct FZoneBits
{
    DWORD Words[4] = {0, 0, 0, 0};

    UBOOL Contains(INT Zone) const { return (Words[Zone >> 5] >> (Zone & 31)) & 1u; }
    void Set(INT Zone) { Words[Zone >> 5] |= 1u << (Zone & 31); }
    void ClearAll() { Words[0] = Words[1] = Words[2] = Words[3] = 0; }
    BYTE GetByte(INT Index) const { return (BYTE)(Words[Index >> 2] >> ((Index & 3) * 8)); }
    void SetByte(INT Index, BYTE Value)
    {
        const DWORD Shift = (DWORD)(Index & 3) * 8;
        Words[Index >> 2] = (Words[Index >> 2] & ~(0xFFu << Shift)) | ((DWORD)Value << Shift);
    }
    // Keeps the zones both masks hold.
    FZoneBits& operator&=(const FZoneBits& Other)
    {
        for (INT i = 0; i < 4; i++)
            Words[i] &= Other.Words[i];
        return *this;
    }
    UBOOL Any() const { return (Words[0] | Words[1] | Words[2] | Words[3]) != 0; }
    bool operator==(const FZoneBits& Other) const
    {
        return Words[0] == Other.Words[0] && Words[1] == Other.Words[1] && Words[2] == Other.Words[2] &&
               Words[3] == Other.Words[3];
    }
};

// One projection attached to a node, with the node polygon clipped to it.
struct FBspNodeProjectorInfo
{
    FProjectorRenderInfo* RenderInfo = nullptr;
    TSArray<FVector> Vertices;
};

struct FBspNode
{
    FPlane Plane{0, 0, 0, 0};
    FZoneBits ZoneMask;
    INT iVertPool = 0;
    INT iSurf = 0;
    INT iBack = -1;
    INT iFront = -1;
    INT iPlane = -1;
    INT iCollisionBound = -1;
    INT iRenderBound = -1;
    INT iSection = -1;
    INT iFirstVertex = -1;
    INT iLightMap = -1;
    INT iLeaf[2] = {-1, -1};
    FSphere ExclusiveSphereBound{FVector(0, 0, 0), 0.0f};
    BYTE iZone[2] = {0, 0};
    BYTE NumVertices = 0;
    BYTE NodeFlags = 0;
    TSArray<FBspNodeProjectorInfo> Projectors; // run time only
    void* RenderPacket = nullptr;              // the device's patch; run time only
};

// The polygon of one node of a reflective surface, with the 2D line through
// each edge (A, B, C: A*x + B*y + C is positive left of the edge).
struct FReflectPoly
{
    INT NumVertices;
    FVector* Vertices;
    FLOAT (*EdgeLines)[3];
};

// The reflection polygons of a surface, one per node of it in the order of
// its node list; one block of memory.
struct FReflectInfo
{
    INT Count;
    FReflectPoly* Polys;
};

struct FBspSurf
{
    UObject* Material = nullptr;
    DWORD PolyFlags = 0;
    INT pBase = 0;
    INT vNormal = 0;
    INT vTextureU = 0;
    INT vTextureV = 0;
    INT iBrushPoly = -1;
    UObject* Actor = nullptr;
    TSArray<INT> Nodes; // rebuilt after loading, never stored
    FPlane Plane{0, 0, 0, 0};
    FLOAT LightMapScale = 0.0f;
    SBYTE FloorIndexDown = -1;
    SBYTE FloorIndexUp = -1;
    BYTE CircumstantialType = 0;
    BYTE bCircumstantial = 0;
    FReflectInfo* ReflectInfo = nullptr; // run time only

    FBspSurf() = default;
    ~FBspSurf() { FreeReflectInfo(); }
    void FreeReflectInfo();
};

struct FVert
{
    INT pVertex = 0;
    INT iSide = -1;
};

struct FLeaf
{
    INT iZone = 0;
    INT iPermeating = -1;
};

// In memory as the renderer takes it (48 bytes); stored with the normal last.
struct FBspVertex
{
    FVector Position;
    FVector Normal;
    FLOAT U, V;
    FLOAT U2, V2;
};
static_assert(sizeof(FBspVertex) == 48);

class FBspVertexStream : public TArrayVertexStream<FBspVertex>
{
public:
    // Position, normal and both texture-coordinate pairs.
    INT GetComponents(FVertexComponent* Components) override;
};

struct FBspSection
{
    FBspVertexStream Vertices;
    INT NumNodes = 0;
    UObject* Material = nullptr;
    DWORD PolyFlags = 0;
    INT iLightMapTexture = -1;
};

// Below licensee version 9 one 64-bit word (zones 0 to 63); from 9 on a raw
// byte count (16 when written) and that many bytes, bit b of byte j being
// zone 8j + b. Stored bytes beyond the sixteenth are read and ignored.
FArchive& operator<<(FArchive& Ar, FZoneBits& Bits);
// Archives that neither load nor save see a live projection's references and
// its clipped polygon; an expired entry passes nothing.
FArchive& operator<<(FArchive& Ar, FBspNodeProjectorInfo& Info);
FArchive& operator<<(FArchive& Ar, FBspNode& Node);
FArchive& operator<<(FArchive& Ar, FBspSurf& Surf);
FArchive& operator<<(FArchive& Ar, FVert& Vert);
FArchive& operator<<(FArchive& Ar, FLeaf& Leaf);
FArchive& operator<<(FArchive& Ar, FBspVertex& Vertex);
FArchive& operator<<(FArchive& Ar, FBspSection& Section);

template <> struct TArchiveTag<FBspNode> { static constexpr const char* Name = "FBspNode"; };
template <> struct TArchiveTag<FBspSurf> { static constexpr const char* Name = "FBspSurf"; };
template <> struct TArchiveTag<FVert> { static constexpr const char* Name = "FVert"; };
template <> struct TArchiveTag<FLeaf> { static constexpr const char* Name = "FLeaf"; };
template <> struct TArchiveTag<FBspVertex> { static constexpr const char* Name = "FBspVertex"; };
template <> struct TArchiveTag<FBspSection> { static constexpr const char* Name = "FBspSection"; };
template <> constexpr INT ArchiveStoredSize<FBspNode>() { return 71; }
template <> constexpr INT ArchiveStoredSize<FBspSurf>() { return 25; }
template <> constexpr INT ArchiveStoredSize<FBspSection>() { return 17; }
template <> constexpr INT ArchiveStoredSize<FLeaf>() { return 11; }
template <> constexpr INT ArchiveStoredSize<FBspVertex>() { return 40; }

/*-----------------------------------------------------------------------------
	UModel.
-----------------------------------------------------------------------------*/

// One zone of a model.
struct FZoneProperties
{
    AZoneInfo* ZoneActor = nullptr; // null for the default zone
    DWORD ZoneValue = 0;            // kept with the zone, not read here
    FZoneBits Connectivity;         // zones this one connects to
    FZoneBits Visibility;           // zones visible from this one
};

// The stack of the box-leaves descent: it grows to the largest node count
// met and never shrinks.
extern TArray<INT> NodeCache;

class UModel : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UModel, UPrimitive, 0, Engine)

public:
    enum { MAX_ZONES = 128, MAX_NODE_VERTICES = 32 };

    UPolys* Polys;
    TArrayNoInit<FBspNode> Nodes; // node 0 is the root
    TArrayNoInit<FVert> Verts;
    TArrayNoInit<FVector> Vectors;
    TArrayNoInit<FVector> Points;
    TArrayNoInit<FBspSurf> Surfs;
    TArrayNoInit<FBox> Bounds;
    // Leaf-hull runs of the box checks: node references (bit 30 set: the
    // plane negated), -1, then the leaf's box as six floats.
    TArrayNoInit<INT> LeafHulls;
    TArrayNoInit<FLeaf> Leaves;
    // Null-terminated runs of the lights of each leaf.
    TArrayNoInit<AActor*> Lights;
    TArrayNoInit<FBspSection> Sections;
    TArrayNoInit<FLightMapTexture> LightMapTextures;
    TArrayNoInit<FLightMap> LightMaps;
    // The light maps dynamic lights touched last frame (never stored; the
    // level pass refreshes and empties it).
    TArrayNoInit<INT> DynamicLightMaps;
    INT RootOutside; // 1: the space outside the root is empty
    INT Linked;
    INT NumSharedSides;
    INT NumZones;
    FZoneProperties Zones[MAX_ZONES];
    TArrayNoInit<INT> ReflectSurfs;

    UModel();
    ~UModel() override { ConditionalDestroy(); }

    // Rebuilds what the stored form leaves out (surface node lists,
    // reflection polygons), has the render device precache every node and
    // frees the light maps and section vertices.
    void PostLoad() override;
    // Releases the nodes' projections first.
    void Destroy() override;
    // Loading checks every count and index the walks rely on: a model that
    // fails is left empty and the load throws, naming the model and field.
    void Serialize(FArchive& Ar) override;

    // The collision queries (0: a hit). Without an owner the model stands
    // in the world as stored; with one, placed by its LocalToWorld.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // BoundingBox, carried by the owner's LocalToWorld when there is one.
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    // The stored box, whatever the owner.
    FBox GetRenderBoundingBox(const AActor*) override { return BoundingBox; }
    FVector GetEncroachExtent(AActor* Owner) override;
    FVector GetEncroachCenter(AActor* Owner) override;
    // A model never stands in for a collision cylinder.
    virtual UBOOL UseCylinderCollision(const AActor*) { return 0; }
    // Nothing to relight: a model's lighting is its light maps.
    void Illuminate(AActor*, INT) override {}
    // Outlines the polygons of a brush actor's model (Owner's actor, an
    // ABrush): volumes and brushes that move in every view, other static
    // brushes only in wireframe views or while highlighted. Lines are in
    // the brush's colour, halved unless highlighted with show flag 0x20000.
    void Render(FDynamicActor* Owner, FLevelSceneNode* SceneNode, FRenderInterface* RI);
    // The one shader every brush outline is drawn with: made on first use,
    // let go at each garbage collection.
    static UShader* BrushWireframeShader;
    // The zone actor, leaf and zone number of a point; Zone stands for zones
    // without a zone actor. A point on a plane lies in front of it.
    void PointRegion(FPointRegion& Result, AZoneInfo* Zone, FVector Location) const;
    // 1 when the segment lies wholly in empty space.
    BYTE FastLineCheck(FVector End, FVector Start);

    // Releases projections, nodes, bounds, hulls, leaves, vertex
    // references, lights, light maps, their textures and sections; with
    // EmptySurfInfo also vectors, points and surfaces; with EmptyPolys a
    // fresh empty UPolys. Zones: none in use, each connected only to itself
    // and seeing all; their ZoneValue stays.
    void EmptyModel(INT EmptySurfInfo, INT EmptyPolys);
    // Capacity down to count for the arrays that grow while editing.
    void ShrinkModel();
    // Records Polys for undo (no undo buffer exists here).
    using UObject::Modify;
    void Modify(INT);
    // Bounds from the vertices of Polys; without polygons the box becomes
    // empty and the sphere stays.
    void BuildBound();
    // The leaves Box reaches (strictly: touching a plane reaches no
    // further), a node's back leaf before its front leaf. Leaves keeps its
    // capacity.
    void BoxLeaves(FBox Box, TArray<INT>& Leaves);
    // The surface flags of node iNode; 0 for a node or surface outside the
    // model's arrays.
    DWORD SurfaceFlagsOfNode(INT iNode) const;

    // The nodes in a convex volume that face Direction (normal . Direction
    // below Threshold): those whose plane passes through Box grown by a
    // tenth, less those whose polygon lies wholly outside one of the
    // Planes (inside on their positive side) unless their surface has flag
    // 0x1. Result is emptied first; answers its count.
    INT ConvexVolumeMultiCheck(FBox& Box, FPlane* Planes, INT NumPlanes, FVector Direction, TArray<INT>& Result,
                               FLOAT Threshold);
    // Hangs a projection on node iNode (after dropping the node's expired
    // ones); the caller added the reference it hands over. FrustumPlanes
    // (six, inside positive) clips the node polygon to the projection; null
    // covers the whole node. A projection clipped to nothing is dropped.
    void AttachProjector(INT iNode, FProjectorRenderInfo* RenderInfo, FPlane* FrustumPlanes);
    // Appends node iNode's polygon, clipped and with texture coordinates,
    // to the light projector's lists when the surface faces the light.
    void AttachLightProjector(AKvLightProjector* LightProjector, INT iNode, FPlane* FrustumPlanes);

private:
    // Every projection of every node released, last first.
    void ReleaseProjectors();
    // The render device's patches of the nodes freed.
    void ReleaseNodePatches();
    // Whether every stored index lies inside its array; sets Error to the
    // first fault found.
    UBOOL IsSound(char (&Error)[256]) const;
};

// Builds Surf's reflection polygons when it is reflective (0x80000), else
// clears its ReflectInfo; the edge lines are PostLoad's.
void ProcessReflectSurf(UModel* Model, FBspSurf& Surf);
// The reflective surface with an outline polygon holding Point in plan view
// (on the positive side of each edge line) whose first vertex lies strictly
// below Point, by less than MaxDistance (0: no limit) and 100000; the
// nearest wins, the first found on equal distances. Answers that vertex's
// height, 0 with Surf null when none qualifies.
FLOAT FindReflectionSurface(UModel* Model, FVector Point, FBspSurf*& Surf, FLOAT MaxDistance);
// The descent behind UModel::BoxLeaves, from node iNode.
void BoxLeavesRecurse(UModel* Model, INT iNode, FVector Origin, FVector Extent, TArray<INT>& Leaves);
// The descent behind UModel::ConvexVolumeMultiCheck, from node iNode:
// appends the facing nodes whose plane the box (Location, Extent) touches,
// each coplanar chain in order, front subtrees before back ones.
void BoxPointMultiCheckWorker(UModel* Model, INT iNode, FVector Location, FVector Extent, FVector Direction,
                              TArray<INT>& Result, FLOAT Threshold);
