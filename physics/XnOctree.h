// The level's collision hash: a lazily split octree over a fixed cube,
// filing each colliding actor by its grown collision box, and the five
// actor queries that walk it.
#pragma once

#include "world/XnActCol.h"

class FCollisionOctree;

// One cube of the tree. A node does not know its cube: every walk passes it
// down as an FPlane (X, Y, Z the centre, W the half-size).
class FOctreeNode
{
public:
    TArray<AActor*> Actors;
    // Null for a leaf, else eight children allocated together; child i lies
    // on the + side of x when bit 4 is set, of y with bit 2, of z with bit 1.
    FOctreeNode* Children;

    FOctreeNode() : Children(nullptr) {}
    ~FOctreeNode();
    FOctreeNode(const FOctreeNode&) = delete;
    FOctreeNode& operator=(const FOctreeNode&) = delete;

    // Filing.
    void StoreActor(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox);
    void SingleNodeFilter(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox);
    void MultiNodeFilter(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox);
    // The nodes the filing rules give Box (single-node or many-node),
    // appended to Nodes without storing anything.
    void FilterTest(FBox* Box, INT bMany, TArray<FOctreeNode*>* Nodes, const FPlane* NodeBox);
    void RemoveAllActors(FCollisionOctree* Octree);
    void CheckIsEmpty();

    // The node steps of the queries.
    void ActorRadiusCheck(FCollisionOctree* Octree, const FPlane* NodeBox);
    void ActorOverlapCheck(FCollisionOctree* Octree, const FPlane* NodeBox);
    void ActorEncroachmentCheck(FCollisionOctree* Octree, const FPlane* NodeBox);
    void ActorPointCheck(FCollisionOctree* Octree, const FPlane* NodeBox, AActor* SourceActor);
    void ActorNonZeroExtentLineCheck(FCollisionOctree* Octree, const FPlane* NodeBox);
    void ActorZeroExtentLineCheck(FCollisionOctree* Octree, FLOAT tx0, FLOAT ty0, FLOAT tz0, FLOAT tx1, FLOAT ty1,
                                  FLOAT tz1, const FPlane* NodeBox);

private:
    void SplitAndRefile(AActor* Actor, FCollisionOctree* Octree, const FPlane* NodeBox);
    // The candidate test of both line walks; 1 when the node's work ends
    // (a hit under the stop-at-first-hit flag).
    UBOOL LineCandidate(FCollisionOctree* Octree, AActor* Actor, UBOOL bZeroExtent);
};

class FCollisionOctree : public FCollisionHashBase
{
public:
    FOctreeNode* RootNode;
    DWORD QueryStamp;
    FCheckResult* QueryResults;
    FMemStack* QueryMem;
    FVector QueryEnd;
    FVector QueryStart;
    FVector QueryDir;
    FVector QueryInvDir;
    FVector QueryExtent;
    DWORD QueryTraceFlags;
    DWORD QueryNodeFlags;
    AActor* QueryActor;
    FLOAT QueryRadiusSquared;
    FBox QueryBox;
    INT QueryKarmaOnly;
    FCheckResult* QueryNearest;
    FVector RayOrigin;
    INT RayMirror;
    // Set while a query walks the tree: the query members belong to it.
    UBOOL bInQuery;

    FCollisionOctree();
    ~FCollisionOctree() override;
    FCollisionOctree(const FCollisionOctree&) = delete;
    FCollisionOctree& operator=(const FCollisionOctree&) = delete;

    void Tick() override;
    void AddActor(AActor* Actor) override;
    void RemoveActor(AActor* Actor) override;
    FCheckResult* ActorLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent, DWORD TraceFlags,
                                 DWORD ExtraNodeFlags, AActor* SourceActor) override;
    FCheckResult* ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD TraceFlags,
                                  DWORD ExtraNodeFlags, UBOOL bSingleResult, AActor* SourceActor) override;
    FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD TraceFlags) override;
    FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, FVector Location, FRotator Rotation,
                                         DWORD TraceFlags, DWORD ExtraNodeFlags) override;
    FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, FBox* Box, UBOOL bKarmaOnly) override;
    void CheckActorNotReferenced(AActor*) override {}
    void CheckIsEmpty() override;
    void CheckActorLocations(ULevel* Level) override;

    // A hit copied onto the query's memory stack, at the head of the list.
    void RecordHit(const FCheckResult& Hit);

private:
    // Starts a query: the stamp advances, the result list empties; a query
    // already under way is a fatal error.
    void BeginQuery(FMemStack& Mem, const char* Name);
    void CheckNotInQuery(const char* Name) const;
};

// The root cube: centre (0, 0, 0), half-size 262144.
extern const FPlane RootNodeBox;
// Bytes held by octree structures.
extern INT GOctreeBytesUsed;
// Node steps run by the queries (a statistic; nothing resets it).
extern DWORD GOctreeNodeSteps;
// Debug lines and boxes that Tick draws; nothing adds to them.
extern TArray<FVector> TmpStart;
extern TArray<FVector> TmpEnd;
extern TArray<FBox> TmpBox;

// The child of the node whose cube holds the whole box, or -1 when the box
// straddles a centre plane.
INT FindChild(const FPlane* NodeBox, const FBox* Box);
// The children the box overlaps (strictly), in the order 7 down to 0, written
// to Out (room for eight); returns how many.
INT FindChildren(const FPlane* NodeBox, const FBox* Box, INT* Out);
// As FindChildren, but a box touching or lying on a centre plane reaches the
// children on both of its sides: what the queries visit.
INT FindTouchedChildren(const FPlane* NodeBox, const FBox* Box, INT* Out);
// Whether the node's cube lies inside the box (touching its faces counts).
UBOOL NodeIsInside(const FPlane* NodeBox, const FBox* Box);
// Whether every node of A is among the 32-bit node addresses of B.
UBOOL CompareArray(TArray<FOctreeNode*>* A, TArray<INT>* B);
// Whether the segment Start + t Dir, t in [0, 1], touches the box of that
// centre and half-size.
UBOOL LineBoxIntersect(const FVector& Center, const FVector& Extent, const FVector& Start, const FVector& Dir,
                       const FVector& InvDir);
