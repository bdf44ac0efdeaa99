// The level's collision hash: the interface the level and the actors use,
// and the factory of the level's hash.
#pragma once

#include "core/XnMem.h"
#include "world/XnActor.h"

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
    virtual FCheckResult* ActorRadiusCheck(FMemStack& Mem, FVector Location, FLOAT Radius,
                                           DWORD ExtraNodeFlags) = 0;
    virtual FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, FVector Location,
                                                 FRotator Rotation, DWORD TraceFlags, DWORD ExtraNodeFlags) = 0;
    virtual void CheckActorNotReferenced(AActor*) {}
};

// A new, empty collision hash for a level; the level owns it.
FCollisionHashBase* GNewCollisionHash();
