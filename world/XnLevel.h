// The level: ULevelBase with the actor list, the tick groups and the travel
// address, and ULevel with the model, the level time, the collision hash,
// the lists of spawned and destroyed actors and the renderer's lists.
//
// ULevel's operations are defined over these files:
//   XnLevel.cpp         construction, archive, load and destroy, collision on
//                       and off, commands, level time, audibility and the
//                       noise tables
//   XnLevelZones.cpp    the sky zone's actors (with the actors' zones and
//                       volumes and the level info's natives)
//   XnLevelQueries.cpp  line and point checks, free spots
//   XnLevelMoves.cpp    moves, attached moves, encroachment
//   XnLevelSpawn.cpp    spawning actors, the view actor and the play actor
//   XnLevelDestroy.cpp  destroying actors, clean-up of the destroyed, the
//                       actor list's compaction and the tick groups' refile
//   XnLevTic.cpp        the frame tick and tick groups (with the actors' ticks)
#pragma once

#include "core/XnMap.h"
#include "engine/XnURL.h"
#include "world/XnActor.h"

class UEngine;
class FMemStack;
class UViewport;
class UPlayer;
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

// A pawn record of the level's pawn list: the pawn, a word the HUD does not
// read, and the pawn's score for the name the HUD shows over its head.
struct FPawnListEntry
{
    APawn* Pawn;
    INT Reserved;
    INT Score;
};

// A target record of the reticule and the HUD.
struct FActorTarget
{
    AActor* Actor;
    FVector Location;
};

// The renderer's answer whether a light reaches an actor: the level time of
// the last line check, its result (1: nothing in between) and where the
// actor stood then.
struct stActorLightCache
{
    FLOAT LastUpdateTime = 0.0f;
    INT Lit = 0;
    FVector LastLocation{0, 0, 0};
};

// How a sound is occluded between its source and the listener; of a fixed
// width, as stored values outside the list reach the level too.
enum ESoundOcclusion : INT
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
    // Set by every drawn frame of the level.
    INT bRenderedThisFrame;
    INT bDrawLightBeams;
    INT bSkinningMaterial;
    INT bDynamicActorPass;
    // The sky zone's actors, opaque first: a child view of the level draws
    // these alone (dead ones are dropped as it meets them).
    TArray<AActor*> SkyZoneActors;
    FBulletTracerManager* BulletTracers;
    TMap<FString, FString> LevelStrings;
    // The emitters attached to actors drawn by the running level pass
    // (emptied at the start of every pass, drawn after the bullet holes).
    TArray<AActor*> RenderActors;
    TArray<AZoneInfo*> TerrainZones;
    TArray<AKvLightProjector*> LightProjectors;
    TMap<QWORD, stActorLightCache> ActorLightCache;
    // The heat-shimmer actors the last level pass met (the engine's draw
    // reads it while bDynamicActorPass is set).
    TArray<FDynamicActor*> DynamicActors;
    TArray<FActorBound> ActorBounds;
    TArray<FActorQueueID> ActorQueueIDs;
    TArray<FPawnListEntry> PawnList;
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
    // Files every live dynamic actor in its tick group again, by its slot.
    void RefileTickGroups();
    // The swept move: 0 when refused or blocked at once; Hit names the
    // blocking hit (Time 1.0 for none).
    virtual UBOOL MoveActor(AActor* Actor, FVector Delta, FRotator NewRotation, FCheckResult& Hit, UBOOL bTest = 0,
                            UBOOL bIgnorePawns = 0, UBOOL bIgnoreBases = 0, UBOOL bNoFail = 0,
                            UBOOL bColBoxProbe = 0);
    // A batched pawn move: MoveActorStart, any number of MoveActorPS2, then
    // MoveAttachedEnd; the actor is out of the hash in between.
    virtual void MoveActorStart(AActor* Actor);
    virtual UBOOL MoveActorPS2(AActor* Actor, FVector Delta, FCheckResult& Hit, UBOOL bNoCheck = 0,
                               UBOOL bQuickTest = 0, UBOOL bIgnorePawns = 0);
    // Puts the attached actors at their places for the actor's present pose.
    virtual void MoveAttachedActor(AActor* Actor);
    virtual void MoveAttachedEnd(AActor* Actor);
    // The teleport: 1 when the actor was placed.
    virtual UBOOL FarMoveActor(AActor* Actor, FVector DestLocation, UBOOL bTest = 0, UBOOL bNoCheck = 0,
                               UBOOL bAttachedMove = 0, UBOOL bExactSpot = 0);
    virtual UBOOL DestroyActor(AActor* Actor, UBOOL bNetForce = 0);
    virtual void CleanupDestroyed(UBOOL bForce);
    virtual AActor* SpawnActor(UClass* Class, FName InName = NAME_None, FVector Location = FVector(0, 0, 0),
                               FRotator Rotation = FRotator(0, 0, 0), AActor* Template = nullptr,
                               UBOOL bNoCollisionFail = 0, UBOOL bRemoteOwned = 0, AActor* Owner = nullptr,
                               APawn* Instigator = nullptr);
    virtual ABrush* SpawnBrush();
    virtual void SpawnViewActor(UViewport* Viewport);
    // Logs a local player in through the game info and makes its player
    // controller: identity, the player's link, travelled actors and
    // properties; null (with the reason in Error) when the login fails.
    virtual APlayerController* SpawnPlayActor(UPlayer* Player, ENetRole RemoteRole, const FURL& URL, FString& Error);
    // Moves Location to a spot where a box of Extent fits the world
    // geometry; 0 when none is found. Actor is the queries' source.
    virtual UBOOL FindSpot(FVector Extent, FVector& Location, UBOOL bSliceOnly = 0, AActor* Actor = nullptr);
    // FindSpot's first try: rests the box on the floor under a thin slice
    // of it. bKeepTrying tells whether the slice itself was blocked.
    virtual UBOOL CheckSlice(FVector& Location, FVector Extent, INT& bKeepTrying, AActor* Actor);
    // True when the actor at that pose would overlap something.
    virtual UBOOL CheckEncroachment(AActor* Actor, FVector TestLocation, FRotator TestRotation, UBOOL bTouchNotify);
    // The single checks answer 1 when nothing was hit and 0 with the chosen
    // hit in Hit: the overlap nearest to Location (ignoring IgnoreActor's).
    virtual UBOOL SinglePointCheck(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                   ALevelInfo* LevelInfo, UBOOL bActors);
    virtual UBOOL SinglePointCheck(FCheckResult& Hit, AActor* IgnoreActor, FVector Location, FVector Extent,
                                   DWORD ExtraNodeFlags, ALevelInfo* LevelInfo, UBOOL bActors);
    // 1 when nothing is hit between Start and End; 0 with the first accepted
    // hit in Hit.
    virtual UBOOL SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                                  DWORD TraceFlags, FVector Extent = FVector(0, 0, 0));
    // 1 when the box overlaps world geometry, with the first overlap in Hit.
    virtual UBOOL EncroachingWorldGeometry(FCheckResult& Hit, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                           ALevelInfo* LevelInfo, AActor* SourceActor);
    // Everything a box at Location overlaps, on Mem: terrain (latest found
    // first), the BSP, then the actors; null when nothing.
    virtual FCheckResult* MultiPointCheck(FMemStack& Mem, FVector Location, FVector Extent, DWORD ExtraNodeFlags,
                                          ALevelInfo* LevelInfo, UBOOL bActors, UBOOL bOnlyWorldGeometry,
                                          UBOOL bSingleResult, AActor* SourceActor);
    // Every hit of the line or swept box from Start to End, on Mem, sorted
    // by Time along the full segment; null when nothing. A null LevelInfo
    // leaves the BSP out.
    virtual FCheckResult* MultiLineCheck(FMemStack& Mem, FVector End, FVector Start, FVector Extent,
                                         ALevelInfo* LevelInfo, DWORD TraceFlags, AActor* SourceActor);
    virtual void DetailChange(INT NewDetail);
    virtual void UpdateTime(ALevelInfo* Info);
    virtual UBOOL IsAudibleAt(FVector SoundLocation, FVector ListenerLocation, AActor* SourceActor,
                              ESoundOcclusion Occlusion);
    virtual FLOAT CalculateRadiusMultiplier(INT ZoneA, INT ZoneB);

    // Rebuilds every zone's terrain list.
    void UpdateTerrainArrays();
    // The first hit of List that blocks the moving actor, into Hit (1); else
    // whether any record could touch it.
    UBOOL MoveActorFirstBlocking(AActor* Actor, UBOOL bIgnorePawns, UBOOL bIgnoreBases, FCheckResult* List,
                                 FCheckResult& Hit);

    // Preparation after loading.
    // ZoneDistance from the model's zone connectivity: the length of the
    // shortest chain of connected zones, 255 for zones no chain joins (all
    // but the diagonal without a model).
    void ComputeZoneDistances();
    // Drops the actors without bKeepInActorList (from slot 2), then orders
    // the list: the level info and the brush, the static actors, the late
    // static ones, then the others, which go into fresh tick groups.
    void OrderActorList();
    // The sky zone's drawn actors: the opaque ones in reverse slot order,
    // then those that need sorting.
    void BuildSkyZoneActors();
};

// Whether the local player may not chat by voice; given to the player
// controller at login.
extern UBOOL GIsVoiceBanned;

// Set at every map load and level reset; makes the level tick send the
// game its round-time reset.
extern INT g_bInitialFadeFromBlack;
