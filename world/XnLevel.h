// The level: ULevelBase with the actor list and the tick groups, and ULevel
// with the model, the level time and the collision hash.
#pragma once

#include "world/XnActor.h"

class UEngine;
class FBulletTracerManager;

// An array that remembers the object owning it, so that changes can be
// reported to an undo recorder (the game installs none).
template <class T>
class TTransArray : public TArray<T>
{
public:
    explicit TTransArray(UObject* InOwner = nullptr) : Owner(InOwner) {}
    UObject* GetOwner() const { return Owner; }

private:
    UObject* Owner;
};

// A bound record of the renderer, per actor.
struct FActorBound
{
    AActor* Actor;
    FBox Bound;
};

// A queue record of the renderer, per actor.
struct FActorQueueID
{
    AActor* Actor;
    INT QueueID;
};

class ULevelBase : public UObject
{
    DECLARE_ABSTRACT_CLASS(ULevelBase, UObject, 0x1, Engine)
    static void InternalConstructor(void* X)
    {
        if (X)
            UObject::InternalConstructor(X);
    }

public:
    // One tick group: its members, parity, controller count and pending time.
    struct LevelGroup
    {
        TArray<INT> GroupActors;
        BYTE Parity;
        BYTE ControllerCount;
        FLOAT PendingDelta;

        LevelGroup() : Parity(0), ControllerCount(0), PendingDelta(0.0f) {}
    };

    TTransArray<AActor*> Actors;
    LevelGroup TickGroups[3];
    TArray<APawn*> TickNextPawns;
    INT CurrentAIGroup;
    INT CurrentTickGroup;
    void* DeferredTicks;
    void* NetworkDriver;
    UEngine* Engine;

    ULevelBase();
    ~ULevelBase() override { ConditionalDestroy(); }
};

class ULevel : public ULevelBase
{
    DECLARE_ENGINE_CLASS(ULevel, ULevelBase, 0, Engine)

public:
    UModel* Model;
    UObject* TextBlocks[16];
    FLOAT TimeSeconds;
    FCollisionHashBase* Hash;
    AActor* FirstDeleted;
    void* NewlySpawned;
    INT InTick;
    INT FrameParity;
    INT iFirstDynamicActor;
    TArray<AActor*> SkyZoneActors;
    FBulletTracerManager* BulletTracers;
    TArray<AActor*> RenderActors;
    TArray<AZoneInfo*> TerrainZones;
    TArray<FActorBound> ActorBounds;
    TArray<FActorQueueID> ActorQueueIDs;

    ULevel();
    ~ULevel() override { ConditionalDestroy(); }

    // The level info in slot 0 of the actor list, or null.
    ALevelInfo* GetLevelInfo() const;

    // The frame: level time, then the tick groups, the interactions and
    // the clean-up of destroyed actors.
    virtual void Tick(ELevelTick TickType, FLOAT DeltaSeconds);
    // Ticks the group CurrentTickGroup.
    void TickGroup(ELevelTick TickType, FLOAT DeltaSeconds);
    // Whether a pause is set and its delay has passed.
    virtual UBOOL IsPaused();
};

// Set at every map load and level reset; makes the level tick send the
// game its round-time reset.
extern INT g_bInitialFadeFromBlack;
