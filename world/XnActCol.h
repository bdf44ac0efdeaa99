// The level's collision hash: the interface the level and the actors use,
// and the factory of the level's hash.
#pragma once

#include "core/XnMem.h"
#include "world/XnActor.h"

class UPrimitive;
class UMaterial;

// Trace flags of the level's collision queries and of the actors' trace
// filters: one 32-bit mask for every line, point and encroachment check.
enum ETraceFlags : DWORD
{
    TRACE_Pawns = 0x00000001,
    TRACE_Movers = 0x00000002,
    TRACE_Level = 0x00000004,
    TRACE_Volumes = 0x00000008,
    TRACE_Others = 0x00000010,
    TRACE_ProjTargets = 0x00000020,
    TRACE_Blocking = 0x00000040,
    TRACE_WorldGeometry = 0x00000080,
    TRACE_Lighting = 0x00000100,
    TRACE_StopAtFirstHit = 0x00000200,
    TRACE_SingleResult = 0x00000400,
    TRACE_Material = 0x00001000,
    TRACE_AllHits = 0x00002000,
    TRACE_Projectors = 0x00008000,
    TRACE_NodeFlag = 0x00010000,
    TRACE_LineOfSight = 0x00020000,
    TRACE_DamageCheck = 0x00040000,
    TRACE_NoTriggers = 0x00080000,
    TRACE_ColBox = 0x00200000,
    TRACE_Bullets = 0x00400000,
    TRACE_PawnMove = 0x00800000,

    // The world geometry; everything that collides; the actor kinds that
    // make a line check ask the collision hash.
    TRACE_World = TRACE_Movers | TRACE_Level | TRACE_WorldGeometry,
    TRACE_AllColliding = TRACE_Pawns | TRACE_Movers | TRACE_Level | TRACE_Volumes | TRACE_Others | TRACE_WorldGeometry,
    TRACE_Hash = TRACE_Pawns | TRACE_Movers | TRACE_Volumes | TRACE_Others | TRACE_WorldGeometry,
};

// One hit of a collision query; lists of hits are linked through Next.
// One hit; 16-byte aligned as the memory stacks that hold hit lists align.
struct alignas(16) FCheckResult
{
    FCheckResult* Next;
    AActor* Actor;
    FVector Location;
    FVector Normal;
    UPrimitive* Primitive;
    FLOAT Time;   // 1.0: no hit
    INT Item;     // BSP node hit; INDEX_NONE for none
    UMaterial* Material;

    explicit FCheckResult(FLOAT InTime = 1.0f, FCheckResult* InNext = nullptr)
        : Next(InNext), Actor(nullptr), Location(0, 0, 0), Normal(0, 0, 0), Primitive(nullptr), Time(InTime),
          Item(INDEX_NONE), Material(nullptr)
    {
    }
};

// The interface the level holds its collision hash by; the octree is its
// only implementation.
class FCollisionHashBase
{
public:
    // Hashes live in the engine heap.
    void* operator new(size_t Size) { return appMalloc((DWORD)Size, "FCollisionOctree"); }
    void operator delete(void* Hash) { appFree(Hash); }

    virtual ~FCollisionHashBase() {}
    virtual void Tick() = 0;
    virtual void AddActor(AActor* Actor) = 0;
    virtual void RemoveActor(AActor* Actor) = 0;
    virtual FCheckResult* ActorLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent,
                                         DWORD TraceFlags, DWORD ExtraNodeFlags, AActor* SourceActor) = 0;
    virtual FCheckResult* ActorPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD TraceFlags,
                                          DWORD ExtraNodeFlags, UBOOL bSingleResult, AActor* SourceActor) = 0;
    virtual FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius, DWORD TraceFlags) = 0;
    virtual FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, FVector Location,
                                                 FRotator Rotation, DWORD TraceFlags, DWORD ExtraNodeFlags) = 0;
    // The actors whose filed box touches Box, but Actor; with bKarmaOnly
    // only those that block rigid bodies and have parameters for it.
    virtual FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, FBox* Box, UBOOL bKarmaOnly) = 0;
    // Debugging checks; they change nothing.
    virtual void CheckActorNotReferenced(AActor* Actor) = 0;
    virtual void CheckIsEmpty() = 0;
    virtual void CheckActorLocations(ULevel* Level) = 0;
};

// A new, empty collision hash for a level; the level owns it.
FCollisionHashBase* GNewCollisionHash();
