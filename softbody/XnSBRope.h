// Soft ropes and chains: a chain of vertices hanging from a fixed top vertex
// down the owner's -Z axis. A rope draws as a hexagonal tube rebuilt after
// every step; a chain draws one link mesh per rod and relaxes its rods with
// a bias toward its top. Both take bullet hits on their rods and replay them
// on clients.
//
//   XnSBRope.cpp   the rope: building, tube mesh, drawing, hits, filters
//   XnSBChain.cpp  the chain: biased relaxation, links, its filter
#pragma once

#include "render/FRawIndexBuffer.h"
#include "softbody/XnSoftBodyActor.h"

class APlayerController;
class UStaticMesh;

// The most segments a rope's tube can have: 7 (N + 1) + 14 vertices must be
// reachable by 16-bit indices.
inline constexpr INT SB_ROPE_MAX_SEGMENTS = 9359;

class UKvSBRope : public UKvSoftBody
{
    DECLARE_ENGINE_CLASS(UKvSBRope, UKvSoftBody, 0, KvEngine)

public:
    // The end vertices of the rod the last line check hit (-1: none).
    INT HitVertices[2];
    // The tube: ring k (k = 0 .. N) at vertices 7k .. 7k + 6 (the seventh
    // repeats the first at U = TexUScale), then the start cap's centre and
    // ring, then the end cap's.
    FSBRenderVertexBuffer RenderVertices;
    FRawIndexBuffer RenderIndices;

    UKvSBRope() { HitVertices[0] = HitVertices[1] = -1; }
    explicit UKvSBRope(AKvSoftBodyActor* Owner);
    ~UKvSBRope() override { ConditionalDestroy(); }

    // The step, then the tube.
    void Update() override;
    // Rebuilds the tube from the vertices; the indices only once. Nothing
    // (one log line per body) when the owner's segment count no longer
    // matches the vertices.
    void UpdateBuffers() override;
    // Sets the owner's transform and draws the buffers.
    void Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI) override;
    // The buffers only for walks that neither load nor save.
    void SerializeExtra(FArchive& Ar) override;
    void DumpRaw(FOutputDevice&) override {}
    // 0 when the trace passes within the owner's radius (+ the extent's X)
    // of a rod: the first such rod, remembered in HitVertices.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // Pushes the remembered rod's ends along the world direction (length
    // 500); a server hands the hit to script to replicate.
    void BulletHit(const FVector& Direction) override;
    // The owner-frame impulse added to each of the two vertices not -1.
    virtual void BulletHitReplicated(const FVector& Impulse, INT A, INT B);

    // The owner's segment count the tube is built for; the vertices it has
    // must number one more.
    INT SegmentCount() const;
};

class AKvSBRopeActor : public AKvSoftBodyActor
{
    DECLARE_ENGINE_CLASS(AKvSBRopeActor, AKvSoftBodyActor, 0, KvEngine)

public:
    // The replicated bullet hit: a counter, the two vertices and the
    // owner-frame impulse.
    BYTE BulletHitID;
    INT NumSegments;
    INT BulletHitVertices[2];
    // Texture U after one turn round the tube; rope length per texture V.
    FLOAT TexUScale;
    FLOAT TexVLength;
    // Rest length of every rod; radius of the drawn tube.
    FLOAT SegmentLength;
    FLOAT RopeRadius;
    FVector BulletHitImpulse;

    AKvSBRopeActor() {}
    ~AKvSBRopeActor() override { ConditionalDestroy(); }

    // The body hanging straight down -Z: NumSegments rods of SegmentLength
    // below a fixed top. A count outside 1 .. SB_ROPE_MAX_SEGMENTS makes no
    // body (one log line).
    void Build() override;
    void PostEditChange() override {}
    void PreNetReceive() override;
    void PostNetReceive() override;
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;

    // The actor's own operations, in slot order.
    // Relevant when the level's BSP leaves the line from the viewer's
    // source to the rope's middle clear.
    virtual UBOOL IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, FVector SrcLocation);

protected:
    // Whether NumSegments can make a body; logs one line when not.
    UBOOL CanBuild();
    // Hangs the new body's vertices and rods and makes it the actor's.
    void BuildBody(UKvSBRope* Body);
};

class UKvSBChain : public UKvSBRope
{
    DECLARE_ENGINE_CLASS(UKvSBChain, UKvSBRope, 0, KvEngine)

public:
    UKvSBChain() {}
    explicit UKvSBChain(AKvSoftBodyActor* Owner) : UKvSBRope(Owner) {}
    ~UKvSBChain() override { ConditionalDestroy(); }

    // The rope's relaxation, except that in the middle pass a rod with two
    // free ends moves its lower end four fifths of the way.
    void Normalize() override;
    // One link mesh per rod, or the rods as debug lines without a mesh.
    void Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI) override;
    void UpdateBuffers() override {}
    void DumpRaw(FOutputDevice&) override {}
};

class AKvSBChainActor : public AKvSBRopeActor
{
    DECLARE_ENGINE_CLASS(AKvSBChainActor, AKvSBRopeActor, 0, KvEngine)

public:
    // Drawn once per link.
    UStaticMesh* LinkMesh;

    AKvSBChainActor() {}
    ~AKvSBChainActor() override { ConditionalDestroy(); }

    void Build() override;
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
};

// BulletHitID as it stood before the network update in progress (shared by
// every rope and chain).
extern BYTE GBulletHitID2;

// The slab test of a segment from S along D against Box: passes when S is
// inside, or when the entry point at the latest entry time (0 to 1) lies
// strictly inside the box grown by 0.1.
UBOOL SegmentMeetsBox(const FBox& Box, const FVector& S, const FVector& D);
// Hands a bullet hit to the owner's script event "ReplicateBulletHit": the
// impulse, then the ints (at most five), each where the event's parameters
// lie.
void SendReplicateBulletHit(AActor* Owner, const FVector& Impulse, const INT* Indices, INT NumIndices);
// The trace filter of chains, patches and strip doors: all-hit and
// projector traces; with a body, bullet traces, and others from a bullet
// when the actor is a projectile target.
UBOOL ShouldTraceBulletTarget(AKvSoftBodyActor* Self, AActor* Other, DWORD TraceFlags);
