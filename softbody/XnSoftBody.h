// Soft bodies: point masses joined by rods, relaxed against static shapes
// and the actors near them, carrying attached actors. The records, the
// primitive UKvSoftBody that holds one body, and the render vertices the
// shapes draw with.
//
// UKvSoftBody's operations are defined over these files:
//   XnSoftBody.cpp           records, construction, building, stored form
//   XnSoftBodyStep.cpp       the tick and the simulation step
//   XnSoftBodyCollision.cpp  actors and static shapes pushing vertices
//   XnSoftBodyHits.cpp       attachments, hits, bounds and drawing
#pragma once

#include "core/XnList.h"
#include "core/XnMathArchive.h"
#include "mesh/XnPrimitive.h"
#include "render/XnRenderInterface.h"

class AActor;
class AKvSoftBodyActor;
class UStaticMesh;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class FRawIndexBuffer;
class FOutputDevice;

// The bits of FSBVertex::Flags.
enum VERTEXFLAG : DWORD
{
    VERTEXFLAG_Fixed = 0x1,
};

// A point mass. Velocity is implicit: Position - OldPosition.
struct FSBVertex
{
    DWORD Flags = 0;
    FVector Position{0, 0, 0};
    FVector OldPosition{0, 0, 0};
    FVector Acceleration{0, 0, 0};
    FVector WindForce{0, 0, 0};
    // Summed impulses, folded into the acceleration once per step.
    FVector Impulse{0, 0, 0};
    // Texture coordinates, also the vertex's place in the wind's noise.
    FLOAT U = 0.0f;
    FLOAT V = 0.0f;

    UBOOL IsFixed() const { return Flags & VERTEXFLAG_Fixed; }
};

// A rod: vertices A and B kept Length apart.
struct FSBLengthConstraint
{
    INT A = 0;
    INT B = 0;
    FLOAT Length = 0.0f;
};

// A sphere of centre (X, Y, Z) and radius W, in the owner's frame.
struct FSBCollSphere
{
    FLOAT X = 0.0f, Y = 0.0f, Z = 0.0f, W = 0.0f;
};

// A half-space: points P with (X, Y, Z) | P < W lie behind the plane.
struct FSBCollPlane
{
    FLOAT X = 0.0f, Y = 0.0f, Z = 0.0f, W = 0.0f;
};

struct FSBCollBox
{
    FBox Box{0};
};

// An actor hung on vertex Vertex, turned by the directions to the vertices
// |XVertex| and |ZVertex| (0: none; negative: the direction reversed).
struct FSBAttachment
{
    AActor* Actor = nullptr;
    INT Vertex = 0;
    INT XVertex = 0;
    INT ZVertex = 0;
};

// An actor near the body during one step: where it will be 0.08 s ahead and
// its velocity, both in the owner's frame. Never stored.
struct FSBLocalActor
{
    AActor* Actor = nullptr;
    FVector Location{0, 0, 0};
    FVector Velocity{0, 0, 0};
};

// 48 bytes in memory, 32 stored.
struct FSBRenderVertex
{
    FVector Position{0, 0, 0};
    FVector Normal{0, 0, 0};
    FLOAT U = 0.0f, V = 0.0f;
};
static_assert(sizeof(FSBRenderVertex) == 48);

class FSBRenderVertexBuffer : public TArrayVertexStream<FSBRenderVertex>
{
public:
    // Position, normal, one texture-coordinate pair.
    INT GetComponents(FVertexComponent* Components) override;
};

FArchive& operator<<(FArchive& Ar, FSBVertex& V);
FArchive& operator<<(FArchive& Ar, FSBLengthConstraint& C);
FArchive& operator<<(FArchive& Ar, FSBCollSphere& S);
FArchive& operator<<(FArchive& Ar, FSBCollPlane& P);
FArchive& operator<<(FArchive& Ar, FSBCollBox& B);
FArchive& operator<<(FArchive& Ar, FSBAttachment& A);
FArchive& operator<<(FArchive& Ar, FSBRenderVertex& V);

template <> constexpr INT ArchiveStoredSize<FSBVertex>() { return 72; }
template <> constexpr INT ArchiveStoredSize<FSBLengthConstraint>() { return 12; }
template <> constexpr INT ArchiveStoredSize<FSBCollSphere>() { return 16; }
template <> constexpr INT ArchiveStoredSize<FSBCollPlane>() { return 16; }
template <> constexpr INT ArchiveStoredSize<FSBCollBox>() { return 25; }
template <> constexpr INT ArchiveStoredSize<FSBRenderVertex>() { return 32; }
template <> struct TArchiveTag<FSBVertex> { static constexpr const char* Name = "FSBVertex"; };
template <> struct TArchiveTag<FSBLengthConstraint> { static constexpr const char* Name = "FSBLengthConstraint"; };
template <> struct TArchiveTag<FSBCollSphere> { static constexpr const char* Name = "FSBCollSphere"; };
template <> struct TArchiveTag<FSBCollPlane> { static constexpr const char* Name = "FSBCollPlane"; };
template <> struct TArchiveTag<FSBCollBox> { static constexpr const char* Name = "FSBCollBox"; };
template <> struct TArchiveTag<FSBAttachment> { static constexpr const char* Name = "FSBAttachment"; };
template <> struct TArchiveTag<FSBRenderVertex> { static constexpr const char* Name = "FSBRenderVertex"; };

// Every coordinate of a vertex's position stays within this of the owner's
// origin (the rod relaxation alone may move it further for one step).
inline constexpr FLOAT SB_COORD_LIMIT = 2000.0f;
// The most collision and rod passes a step makes (stored counts beyond are
// cut to it as they load).
inline constexpr INT SB_MAX_PASSES = 32;

// A coordinate clamped to the limit; one that is not a number (stored
// floats) becomes 0.
inline FLOAT SBClampCoord(FLOAT V)
{
    if (V >= -SB_COORD_LIMIT && V <= SB_COORD_LIMIT)
        return V;
    return V < 0.0f ? -SB_COORD_LIMIT : V > 0.0f ? SB_COORD_LIMIT : 0.0f;
}

inline void SBClampVector(FVector& V)
{
    V.X = SBClampCoord(V.X);
    V.Y = SBClampCoord(V.Y);
    V.Z = SBClampCoord(V.Z);
}

class UKvSoftBody : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UKvSoftBody, UPrimitive, 0, Engine)

public:
    // The stored form's version; how long after its last draw a body keeps
    // stepping (seconds); the weight of a new frame time in the smoothed
    // step time.
    static const INT currentVersion;
    static const FLOAT tickFadeOut;
    static const FLOAT dTDamping;

    INT Version;
    AKvSoftBodyActor* Actor;
    // The vertices' box grown by the owner's collision radius (owner frame).
    FBox Bounds;
    // The owner's placement at the end of the last step.
    FRotator LastRotation;
    FVector LastLocation;
    TArrayNoInit<FSBVertex> Vertices;
    TArrayNoInit<FSBLengthConstraint> Rods;
    TArrayNoInit<FSBCollPlane> CollPlanes;
    TArrayNoInit<FSBCollBox> CollBoxes;
    TArrayNoInit<FSBCollSphere> CollSpheres;
    TArrayNoInit<FSBAttachment> Attachments;
    FVector Gravity;
    // The wind's acceleration at noise 0 and at noise 1, per axis.
    FVector WindMin;
    FVector WindMax;
    FLOAT WindScaleU;
    FLOAT WindScaleV;
    FLOAT WindSpeedU;
    FLOAT WindSpeedV;
    INT bCollideWithActors;
    INT bAttachXPrimary;
    INT bAttachZAlongX;
    INT bUseBonePills;
    // Gravity is given in world axes.
    INT bLocalGravity;
    // Share of a vertex's velocity a static shape takes on contact.
    FLOAT Friction;
    // Share of a touching actor's velocity handed to what it pushes.
    FLOAT PushFactor;
    // Passes of collision then rods per step, and rod passes in each.
    INT Iterations;
    INT RodIterations;
    INT bRodCollision;
    FLOAT DragFactor;
    FLOAT AttachedHitScale;
    FLOAT WindPhaseU;
    FLOAT WindPhaseV;
    TArrayNoInit<FSBLocalActor> LocalActors;
    // Level time of the last draw.
    FLOAT LastRenderTime;
    FLOAT DeltaTime;
    FLOAT SmoothDeltaTime;
    // The static mesh the shapes that draw as meshes fill; made by the first
    // step.
    UStaticMesh* PseudoMesh;
    BYTE bPrecached;
    // The shape logged that it could not fill its buffers (once per body).
    BYTE bBufferFaultLogged;
    // The one purge of attachments without an actor ran since the last load.
    INT bAttachmentsPurged;

    // Before loading: the stored fields come from the stored form.
    UKvSoftBody();
    // A body built by its owner's shape.
    explicit UKvSoftBody(AKvSoftBodyActor* Owner);
    ~UKvSoftBody() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;

    // The queries of the primitive (XnSoftBodyHits.cpp).
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;
    FBox GetCollisionBoundingBox(const AActor* Owner) const override;
    FVector GetEncroachExtent(AActor* Owner) override;

    // The body's own operations, in slot order.
    // Stamps the level time of the draw; draws nothing itself.
    virtual void Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                        FRenderInterface* RI);
    // Lets a shape fill its render buffers.
    virtual void UpdateBuffers() {}
    // Draws a triangle list from the two buffers with the owner's texture.
    virtual void RenderBuffer(FSBRenderVertexBuffer& Vertices, FRawIndexBuffer& Indices, FDynamicActor* DynamicActor,
                              FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI);
    virtual void UpdateFromActor() {}
    // The shape's own stored data, after the body's.
    virtual void SerializeExtra(FArchive&) {}
    // The owner's tick: one step while the body was drawn in the last
    // tickFadeOut seconds (XnSoftBodyStep.cpp).
    virtual void Tick();
    virtual void Update();
    virtual void FindCollidingActors();
    virtual void UpdateWind();
    virtual void UpdateDrag();
    virtual void AccumulateForces();
    virtual void Solver();
    virtual void SatisfyConstraints();
    // One collision pass: actors, then the static shapes
    // (XnSoftBodyCollision.cpp).
    virtual void Collision();
    virtual INT MoveVertexOutCylinder(INT Vertex, INT LocalActor, FLOAT HalfHeight, FLOAT Radius);
    virtual INT MoveSubDivOutCylinder(INT A, INT B, INT LocalActor, FLOAT HalfHeight, FLOAT Radius);
    virtual INT MoveVertexOutPill(INT Vertex, INT LocalActor, FVector& Start, FVector& End, FLOAT Radius);
    // The rod relaxation passes.
    virtual void Normalize();
    // Moves and turns the attached actors onto their vertices.
    virtual void UpdateAttachments();
    virtual void UpdateBounds();
    // Impulse / SmoothDeltaTime added to the vertex's impulse; nothing for a
    // vertex outside the body.
    virtual void AddImpulse(INT Vertex, const FVector& Impulse);
    // A hit on an attached actor (world momentum).
    virtual void AttachedHit(AActor* Other, const FVector& Momentum);
    virtual void BulletHit(const FVector&) {}
    // Every vertex pushed away from the world location; a server tells
    // script to replicate it.
    virtual void ExplosionHit(const FVector& Location, const FVector& Momentum);
    virtual void ExplosionHitReplicated(const FVector& Location, const FVector& Momentum);
    virtual void DumpRaw(FOutputDevice&) {}
    // The building operations of the shapes (XnSoftBody.cpp).
    virtual void AddVertex(VERTEXFLAG Flags, const FVector& Position, FLOAT U, FLOAT V);
    // A rod (A, B) is added once; (B, A) is another rod.
    virtual void AddRod(INT A, INT B, FLOAT Length);
    // Adds the actor's attachment unless it has one; sets its base to the
    // owner either way.
    virtual void AddAttachment(AActor* Actor, INT Vertex, INT XVertex, INT ZVertex);
    virtual void RemoveAttachment(AActor* Actor);

    // The rods and attachments naming a vertex outside the body are
    // dropped, with one log line naming the body; answers how many.
    INT DropInvalidIndices();
};
