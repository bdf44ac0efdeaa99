// The level: ULevelBase with the actor list, the tick groups and the travel
// address, and ULevel with the model, the level time, the collision hash,
// the lists of spawned and destroyed actors and the renderer's lists.
//
// ULevel's operations are defined over three files:
//   XnLevel.cpp   construction, archive, load and destroy, collision on and
//                 off, commands, level time, audibility and the noise tables
//   XnLevAct.cpp  spawning and destroying actors, clean-up of the destroyed,
//                 placement, encroachment and line checks (with the actor's
//                 zone, volume, owner, base and touch changes)
//   XnLevTic.cpp  the frame tick and tick groups (with the actors' ticks)
#pragma once

#include "core/XnMap.h"
#include "engine/XnURL.h"
#include "world/XnActor.h"

class UEngine;
class UViewport;
class FBulletTracerManager;
class AKvLightProjector;
class FDynamicActor;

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

// An actor still to tick in this frame (a node of the level's NewlySpawned
// list, on GEngineMem).
struct FActorLink
{
    AActor* Actor;
    FActorLink* Next;
};

// A deferred tick-group member: its index in Actors (a node on GEngineMem).
struct FDeferredTick
{
    INT Index;
    FDeferredTick* Next;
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

// A target record of the reticule and the HUD.
struct FActorTarget
{
    AActor* Actor;
    FVector Location;
};

// The renderer's lighting cache entry of an actor.
struct stActorLightCache
{
    FLOAT Brightness;
    FLOAT Time;
};

// How a sound is occluded between its source and the listener.
enum ESoundOcclusion
{
    OCCLUSION_Default = 0,
    OCCLUSION_None = 1,
    OCCLUSION_BSP = 2,
    OCCLUSION_StaticMeshes = 3,
};

// The gradient-noise tables of a level: a permutation and the 3-, 2- and
// 1-dimensional gradients, each 2 x 256 + 2 entries.
struct FPerlinNoise
{
    enum { BASE = 256, SIZE = 2 * BASE + 2 };
    INT Permutation[SIZE];
    FLOAT Gradient3[SIZE][3];
    FLOAT Gradient2[SIZE][2];
    FLOAT Gradient1[SIZE];

    // Builds the tables from the program's random sequence as it stands.
    FPerlinNoise();
};

// Whether the object's class or a superclass has that name (for classes
// whose records the game code registers).
UBOOL IsOfClassNamed(const UObject* Object, const char* Name);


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
    FDeferredTick* DeferredTicks;
    void* NetworkDriver;
    UEngine* Engine;
    FURL LevelURL;

    ULevelBase();
    ~ULevelBase() override { ConditionalDestroy(); }

    void Serialize(FArchive& Ar) override;
    void Destroy() override;

    // Puts the actor found at Actors(Index) into a tick group; always 0.
    INT AddActor(AActor* Actor, INT Index);
    // Moves a member to another group; its index stays in the old group's
    // list until that group's next pass drops it.
    void MoveGroupActor(AActor* Actor, INT Index, INT FromGroup, INT ToGroup);
    // The AI group holding fewer controllers (for a controller) or fewer
    // members; group 0 only when strictly smaller.
    INT EmptierAIGroup(AActor* Actor) const;
};

class ULevel : public ULevelBase
{
    DECLARE_ENGINE_CLASS(ULevel, ULevelBase, 0, Engine)

public:
    enum { MAX_ZONES = 128, COMPACT_THRESHOLD = 8000, DESTROY_BATCH = 128 };

    UModel* Model;
    UObject* TextBlocks[16];
    FLOAT TimeSeconds;
    TMap<FString, FString> TravelInfo;
    FPerlinNoise Noise;
    FCollisionHashBase* Hash;
    AActor* FirstDeleted;
    // Actors spawned during the running tick.
    FActorLink* NewlySpawned;
    INT InTick;
    INT FrameParity;
    INT iFirstDynamicActor;
    BYTE ZoneDistance[MAX_ZONES][MAX_ZONES];
    INT bDrawZeroExtentLineChecks;
    INT bDrawExtentLineChecks;
    INT bDrawPointChecks;
    INT bPostRenderInteractions;
    INT bDrawLightBeams;
    INT bSkinningMaterial;
    INT bDynamicActorPass;
    TArray<AActor*> SkyZoneActors;
    FBulletTracerManager* BulletTracers;
    TMap<FString, FString> LevelStrings;
    TArray<AActor*> RenderActors;
    TArray<AZoneInfo*> TerrainZones;
    TArray<AKvLightProjector*> LightProjectors;
    TMap<QWORD, stActorLightCache> ActorLightCache;
    TArray<FDynamicActor*> DynamicActors;
    TArray<FActorBound> ActorBounds;
    TArray<FActorQueueID> ActorQueueIDs;
    TArray<FActorTarget> ReticuleTargets;
    TArray<FActorTarget> HUDTargets;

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

    // Overrides of UObject.
    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
    void Destroy() override;
    void Modify() override;

    // The level's own operations, in slot order.
    virtual void SetActorCollision(UBOOL bCollision, UBOOL bSkipRemoval = 0);
    virtual void ReconcileActors();
    virtual void RememberActors();
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar);
    virtual void ShrinkLevel();
    virtual void CompactActors();
    virtual UBOOL DestroyActor(AActor* Actor, UBOOL bNetForce = 0);
    virtual void CleanupDestroyed(UBOOL bForce);
    virtual AActor* SpawnActor(UClass* Class, FName InName = NAME_None, FVector Location = FVector(0, 0, 0),
                               FRotator Rotation = FRotator(0, 0, 0), AActor* Template = nullptr,
                               UBOOL bNoCollisionFail = 0, UBOOL bRemoteOwned = 0, AActor* Owner = nullptr,
                               APawn* Instigator = nullptr);
    virtual ABrush* SpawnBrush();
    virtual void SpawnViewActor(UViewport* Viewport);
    // Moves Location to a free spot for a box of the given extent; false when
    // none is found.
    virtual UBOOL FindSpot(FVector Extent, FVector& Location, UBOOL bCheckActors = 0, AActor* IgnoreActor = nullptr);
    // True when the actor at that pose would overlap something.
    virtual UBOOL CheckEncroachment(AActor* Actor, FVector TestLocation, FRotator TestRotation, UBOOL bTouchNotify);
    // 1 when nothing is hit between Start and End; 0 with the hit in Hit.
    virtual UBOOL SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                                  DWORD TraceFlags, FVector Extent = FVector(0, 0, 0));
    virtual void DetailChange(INT NewDetail);
    virtual void UpdateTime(ALevelInfo* Info);
    virtual UBOOL IsAudibleAt(FVector SoundLocation, FVector ListenerLocation, AActor* SourceActor,
                              ESoundOcclusion Occlusion);
    virtual FLOAT CalculateRadiusMultiplier(INT ZoneA, INT ZoneB);

    // Rebuilds every zone's terrain list.
    void UpdateTerrainArrays();
};

// Set at every map load and level reset; makes the level tick send the
// game its round-time reset.
extern INT g_bInitialFadeFromBlack;
