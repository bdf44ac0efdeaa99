// The static mesh: a rigid mesh resource of render sections over one vertex
// stream, colour and texture-coordinate streams, index buffers, material
// slots, collision data (physics/XnStaticMeshCollision's) and lazily loaded
// source triangles; the per-actor instance with its static lighting and the
// projectors clipped to the mesh; and their records with their stored forms.
#pragma once

#include "core/XnLazyArray.h"
#include "core/XnMathArchive.h"
#include "physics/XnFPoly.h"
#include "physics/XnPrim.h"
#include "physics/XnStaticMeshCollision.h"
#include "render/FRawColorStream.h"
#include "render/FRawIndexBuffer.h"
#include "render/XnRenderInterface.h"

class UObject;
class UMaterial;
class UModel;
class AActor;
class AProjector;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
struct FProjectorRenderInfo;
template <class T>
class TList;

inline constexpr INT STATICMESH_MAX_UVS = 8;

struct FStaticMeshVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
};

// Positions and normals of a static mesh's vertices.
class FStaticMeshVertexStream : public TArrayVertexStream<FStaticMeshVertex>
{
public:
    // Position and normal, three floats each.
    INT GetComponents(FVertexComponent* Components) override;
};

// The mesh's own vertex colours: a raw colour stream reporting the second
// colour input.
class FStaticMeshColorStream : public FRawColorStream
{
public:
    INT GetComponents(FVertexComponent* Components) override;
};

// One material slot of a static mesh. OldEnableCollision is the editor's copy
// of EnableCollision (not a script property).
struct FStaticMeshMaterial
{
    UMaterial* Material = nullptr;
    UBOOL EnableCollision = 1;
    UBOOL OldEnableCollision = 1;
};

struct FStaticMeshUV
{
    FLOAT U = 0.0f, V = 0.0f;
};

class FStaticMeshUVStream : public TArrayVertexStream<FStaticMeshUV>
{
public:
    INT CoordinateIndex = 0;

    // One pair of floats in texture coordinate CoordinateIndex.
    INT GetComponents(FVertexComponent* Components) override;
};

struct FStaticMeshSection
{
    void* PS2Data = nullptr; // the device's packet block; never stored
    INT IsStrip = 0;
    _WORD FirstIndex = 0;
    _WORD MinVertexIndex = 0xFFFF;
    _WORD MaxVertexIndex = 0xFFFF;
    _WORD NumTriangles = 0;
    _WORD NumPrimitives = 0;
};

// Which vertices one light reaches: vertex i is bit i%8 of byte i/8. Applied
// is set when the light added to the lit colours.
struct FStaticMeshLightInfo
{
    AActor* LightActor = nullptr;
    TArray<BYTE> VisibilityBits;
    INT Applied = 0;
};

// A source triangle: up to eight texture-coordinate channels per corner.
struct FStaticMeshTriangle
{
    FVector Vertices[3];
    FStaticMeshUV UVs[3][STATICMESH_MAX_UVS];
    FColor Colors[3];
    INT MaterialIndex = 0;
    DWORD SmoothingMask = 0;
    INT NumUVs = 0;
};

FArchive& operator<<(FArchive& Ar, FStaticMeshVertex& V);
FArchive& operator<<(FArchive& Ar, FStaticMeshUV& UV);
FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S);
FArchive& operator<<(FArchive& Ar, FStaticMeshSection& S);
FArchive& operator<<(FArchive& Ar, FStaticMeshLightInfo& L);
// Positions, the channel count, each channel's three corners, the colours,
// the material index and the smoothing mask. A stored channel count outside
// 0 to 8 fails the load (both error flags).
FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T);

template <> struct TArchiveTag<FStaticMeshVertex> { static constexpr const char* Name = "FStaticMeshVertex"; };
template <> struct TArchiveTag<FStaticMeshUV> { static constexpr const char* Name = "FStaticMeshUV"; };
template <> struct TArchiveTag<FStaticMeshUVStream> { static constexpr const char* Name = "FStaticMeshUVStream"; };
template <> struct TArchiveTag<FStaticMeshSection> { static constexpr const char* Name = "FStaticMeshSection"; };
template <> struct TArchiveTag<FStaticMeshLightInfo> { static constexpr const char* Name = "FStaticMeshLightInfo"; };
template <> struct TArchiveTag<FStaticMeshTriangle> { static constexpr const char* Name = "FStaticMeshTriangle"; };
template <> constexpr INT ArchiveStoredSize<FStaticMeshTriangle>() { return 60; }

/*-----------------------------------------------------------------------------
	UStaticMesh.
-----------------------------------------------------------------------------*/

// The memory-debug categories of static-mesh serialisation: render meshes
// and collision-only meshes.
inline constexpr int MEMDEBUG_StaticMesh = 7;
inline constexpr int MEMDEBUG_CollisionMesh = 8;

class UStaticMesh : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UStaticMesh, UPrimitive, 0, Engine)

public:
    TArray<FStaticMeshSection> Sections;
    FStaticMeshVertexStream VertexStream;
    FStaticMeshColorStream ColorStream;
    // Stored, loaded and freed; nothing reads it.
    FStaticMeshColorStream SecondColorStream;
    TArray<FStaticMeshUVStream> UVStreams;
    FRawIndexBuffer IndexBuffer;
    FRawIndexBuffer WireframeIndexBuffer;
    TArray<FStaticMeshMaterial> Materials;
    TArray<FStaticMeshCollisionTriangle> CollisionTriangles;
    TArray<FStaticMeshCollisionNode> CollisionNodes;
    UModel* CollisionModel = nullptr;
    // Line checks, box checks may use CollisionModel; lit colours are
    // multiplied by ColorStream; IndexBuffer holds strips; no render
    // packets; collision data dropped after conversion; pawns based on it
    // climb stairs.
    DWORD UseSimpleLineCollision : 1;
    DWORD UseSimpleBoxCollision : 1;
    DWORD UseVertexColor : 1;
    DWORD : 1;
    DWORD UseStrips : 1;
    DWORD : 1;
    DWORD OnlyForCollision : 1;
    DWORD OnlyForRender : 1;
    DWORD IsStairMesh : 1;
    DWORD : 23;
    // Whether the collision data passed their check before first use: 0 not
    // checked yet, 1 sound, -1 refused (no triangle collision).
    INT CollisionDataState = 0;
    // Left on disc after loading; Load() reads it.
    TLazyArray<FStaticMeshTriangle> RawTriangles;
    // Kept through a load and a save; nothing reads them.
    INT ReservedWord = 0;
    UObject* ReservedObject = nullptr;
    TArray<FTags> Tags;

    UStaticMesh();
    ~UStaticMesh() override;

    void Destroy() override;
    // The primitive, sections, box, streams, index buffers, collision data,
    // source triangles (lazy), reserved fields, then (licensee 2 on) tags and
    // (licensee 18 on) the strip switch. A loaded render mesh is converted for
    // the device before its tags are read.
    void Serialize(FArchive& Ar) override;
    // Copies the first material's changed EnableCollision into its
    // OldEnableCollision.
    void PostEditChange() override;

    // The mesh's triangles as the owner places them, or its cylinder or
    // simplified model as the owner and the flags choose. A null owner hits
    // nothing.
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent,
                     DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // The mesh's box placed by the owner (grown by the collision model's);
    // without an owner, the mesh-space box.
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    // The mesh's own bounds in mesh space, whatever the owner.
    FBox GetRenderBoundingBox(const AActor*) override { return BoundingBox; }
    FSphere GetRenderBoundingSphere(const AActor*) override { return BoundingSphere; }
    // Which lights near the owner reach which vertices; then the lit colours.
    // ChangedOnly redoes only the lights flagged as changed.
    void Illuminate(AActor* Owner, INT ChangedOnly) override;
    // Half size and centre of the collision box.
    FVector GetEncroachExtent(AActor* Owner) override;
    FVector GetEncroachCenter(AActor* Owner) override;

    // The collision data are made by the tool that built the mesh: nothing.
    void Build();
    // Whether any material slot carries a glow modifier.
    UBOOL HasGlowMaterial();
    // The first tag of that name (letter case ignored), or null.
    FTags* GetTag(const FString& TagName);
    // Hands the draw to the static-mesh renderer.
    void Render(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI);

private:
    // Drops (logs, no primitives) sections that leave the index buffer or
    // index past the vertices.
    void CheckSections();
    void FreeSectionData();
};

/*-----------------------------------------------------------------------------
	UStaticMeshInstance.
-----------------------------------------------------------------------------*/

// One projector clipped to an actor's mesh: the triangles it touches.
struct FProjectorRenderInfoClipped
{
    FProjectorRenderInfo* RenderInfo = nullptr; // counted reference
    FRawIndexBuffer* IndexBuffer = nullptr;     // owned
    INT MinVertexIndex = 655350;
    INT MaxVertexIndex = 0;
    // The projector's place relative to the actor; set when the projector
    // follows it.
    FVector RelativeLocation{0, 0, 0};
    FRotator RelativeRotation{0, 0, 0};
};

// What one actor keeps of its static mesh: the lights reaching each vertex,
// the lit colours, their device packets and the projectors clipped to it.
class UStaticMeshInstance : public UObject
{
    DECLARE_ENGINE_CLASS(UStaticMeshInstance, UObject, 0, Engine)

public:
    TArray<FStaticMeshLightInfo> LightInfos;
    FRawColorStream ColorStream;
    // The device's colour packets; null until built.
    void* PS2LightingData = nullptr;
    // Never stored.
    TArray<FProjectorRenderInfoClipped> ClippedProjectors;

    UStaticMeshInstance() {}
    ~UStaticMeshInstance() override;

    // Frees the device's colour packets and the clipped projectors' buffers
    // and references.
    void Destroy() override;
    // The object, the colours, then the light infos.
    void Serialize(FArchive& Ar) override;

    virtual INT MemFootprint();
    // Clips the projector's frustum to the owner's mesh; keeps the touched
    // triangles (once per projector).
    virtual void AttachProjectorClipped(AActor* Owner, AProjector* Projector);
    virtual void DetachProjectorClipped(AProjector* Projector);
};
