// Deployment zones: the areas terrorists and hostages are spawned in, their
// shapes and waves, and the nodes of the path and random-point shapes.
// The base zone spawns terrorists from character templates, places and
// equips them, keeps the list of those that still count and answers
// script's questions about it and about its hostages. The area questions of
// rectangles and circles are the base's, which tells the two apart by class;
// the path, point and random-points shapes answer their own.
#pragma once

#include "world/XnActor.h"

class AKvTerrorist;
class AKvHostage;
class AKvHostageAI;
class AKvActionSpot;
class FKvCharTemplate;
class UMaterial;
class UMesh;

// A template slot: the template's name (empty: unused) and its chance in
// percent (after FirstInit, the running sum over the slots up to it).
struct FSTTemplate
{
    FStringNoInit m_szName;
    INT m_iChance;
};

class AKvDeploymentZone : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDeploymentZone, AActor, 0, KvEngine)
public:
    BYTE m_eAlertLevel;
    // Given to a terrorist whose spawn point gives no group.
    INT m_iGroupID;
    INT m_iMinTerrorist;
    // 0: the zone spawns none.
    INT m_iMaxTerrorist;
    // Copied (or combined) onto each spawned terrorist for its script.
    DWORD m_bTerroOption0 : 1;
    DWORD m_bTerroOption1 : 1;
    DWORD m_bTerroOption2 : 1;
    DWORD m_bTerroOption3 : 1;
    DWORD m_bTerroOption4 : 1;
    DWORD m_bTerroOption5 : 1;
    DWORD m_bTerroOption6 : 1;
    DWORD m_bTerroOption7 : 1;
    DWORD m_bTerroOption8 : 1;
    DWORD m_bFirstInitDone : 1;
    DWORD m_bKeepKneelingTerrorists : 1;
    // Tick prunes the list and raises TriggerNoTerroristsLeft when empty.
    DWORD m_bWatchTerrorists : 1;
    DWORD m_bSeePlayerEventFlag : 1;
    DWORD m_bHearPlayerEventFlag : 1;
    UMaterial* m_Skin0;
    UMaterial* m_Skin1;
    // None keeps the terrorist class's mesh.
    UMesh* m_Mesh;
    // None: from the template.
    FName m_TerroristTag;
    FName m_SeePlayerEvent;
    FName m_HearPlayerEvent;
    // The groups a terrorist of group 0 from this zone may call for backup.
    TArrayNoInit<INT> m_aiBackupGroups;
    TArrayNoInit<AKvHostage*> m_aHostages;
    TArrayNoInit<AKvHostageAI*> m_aHostageAI;
    TArrayNoInit<AKvActionSpot*> m_aActionSpots;
    // The terrorists it spawned that still count.
    TArrayNoInit<AKvTerrorist*> m_aTerrorists;
    TArrayNoInit<AKvHostage*> m_aAddedHostages;
    FSTTemplate m_Templates[5];
    // Location before the last MoveZone.
    FVector m_vPreviousLocation;

    AKvDeploymentZone() {}
    ~AKvDeploymentZone() override { ConditionalDestroy(); }
    void Destroy() override;

    // Prunes the dead (and kneeling) terrorists and raises
    // TriggerNoTerroristsLeft on every frame the list is empty, while
    // m_bWatchTerrorists is set (on a server only in game state 3).
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    // Placed in the editor: slot 0 is "Normal" at 100%.
    void Spawned() override;
    // Adds the weapon classes of the zone's templates to Names; whether one
    // of them equips gas masks.
    UBOOL GetUsedWeaponList(TArray<FString>& Names) override;
    void CheckForErrors() override {}
    // Selected: the rectangle or circle's outline, a line to each action spot.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;

    virtual INT GetNbOfTerroristToSpawn();
    // Once: the chances made running sums, the hostages' controllers
    // listed; then every call spawns a set of terrorists.
    virtual void FirstInit();
    virtual FVector FindRandomPointInArea();
    // Where the next terrorist goes; may also give its rotation, group and
    // stance (the base gives none of them).
    virtual FVector FindSpawningPoint(FRotator* Rotation, INT* GroupID, INT* Stance);
    virtual UBOOL IsPointInZone(FVector Point);
    virtual FVector FindClosestPointTo(FVector Point);
    // A terrorist of a template slot drawn by chance, placed, equipped and
    // listed; null when none could be made. Index selects the template's
    // tag and events.
    virtual AKvTerrorist* SpawnATerrorist(INT Index);
    virtual void InitTerroristAI(FKvCharTemplate& Template, AKvTerrorist* Terrorist, INT Index);

    // A live terrorist of the list stands in the zone (dead ones are
    // dropped on the way).
    UBOOL HaveTerrorist();
    // A live hostage is still the zone's.
    UBOOL HaveHostage();
    // Of the zone's hostages, the one nearest Point horizontally.
    AKvHostage* GetClosestHostage(FVector Point);
    // The list sorted by horizontal distance to Point, nearest first.
    void OrderTerroListFromDistanceTo(FVector Point);
    // Whether a terrorist fits at Location (which may move to the spot
    // found).
    UBOOL HavePlaceForPawnAt(FVector& Location);
    // One of the level's two terrorist classes, not the one given last
    // (over all zones) when there is a choice.
    UClass* GetTerroristClass();

    DECLARE_FUNCTION(execFirstInit)
    DECLARE_FUNCTION(execFindRandomPointInArea)
    DECLARE_FUNCTION(execIsPointInZone)
    DECLARE_FUNCTION(execFindClosestPointTo)
    DECLARE_FUNCTION(execHaveTerrorist)
    DECLARE_FUNCTION(execHaveHostage)
    DECLARE_FUNCTION(execAddHostage)
    DECLARE_FUNCTION(execOrderTerroListFromDistanceTo)
    DECLARE_FUNCTION(execGetClosestHostage)
    DECLARE_FUNCTION(execSpawnATerrorist)
    DECLARE_FUNCTION(execMoveZone)
};

// The terrorist class and the skin the zones gave last (one for the whole
// program; none at start).
extern UClass* GLastTerroristClass;
extern UMaterial* GLastTerroristSkin;

class AKvDZoneCircle : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneCircle, AKvDeploymentZone, 0, KvEngine)
public:
    // Radius around Location.
    FLOAT m_fRadius;
    AKvDZoneCircle() {}
    ~AKvDZoneCircle() override { ConditionalDestroy(); }
};

class AKvDZoneRectangle : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneRectangle, AKvDeploymentZone, 0, KvEngine)
public:
    // Sizes along world X and Y, centred on Location.
    FLOAT m_fWidth;
    FLOAT m_fDepth;
    AKvDZoneRectangle() {}
    ~AKvDZoneRectangle() override { ConditionalDestroy(); }
};

class AKvDZonePathNode;
class AKvDZoneRandomPointNode;
class AKvDZoneWave;

// A chain of nodes, each with a circle: terrorists appear near a random
// node, facing its direction.
class AKvDZonePath : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZonePath, AKvDeploymentZone, 0, KvEngine)
public:
    // The editor joins the last node to the first.
    DWORD m_bClosedPath : 1;
    // Selecting the path in the editor selects all its nodes.
    DWORD m_bSelectAllNodes : 1;
    // Terrorists after the first spawn beside the first one.
    DWORD m_bSpawnNearFirst : 1;
    // The nodes, in path order; the path creates and destroys them.
    TArrayNoInit<AKvDZonePathNode*> m_aNodes;

    AKvDZonePath() {}
    ~AKvDZonePath() override { ConditionalDestroy(); }
    void Destroy() override;
    // Placed in the editor: two nodes beside it.
    void Spawned() override;
    void PostScriptDestroyed() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override;
    FVector FindRandomPointInArea() override;
    FVector FindSpawningPoint(FRotator* Rotation, INT* GroupID, INT* Stance) override;
    UBOOL IsPointInZone(FVector) override { return 0; }
    FVector FindClosestPointTo(FVector Point) override;
    // Takes Node off the list and destroys it (unless already going).
    void DeleteANode(AKvDZonePathNode* Node);

private:
    // The random node and point of the random-point and spawning draws.
    FVector DrawNearNode(AKvDZonePathNode*& Node);
};

// One fixed spot with a stance; may serve a wave and carry a rectangle that
// only the inside and closest-point questions use.
class AKvDZonePoint : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZonePoint, AKvDeploymentZone, 0, KvEngine)
public:
    BYTE m_eStance;
    // A word of its own, as script lays it out.
    DWORD : 0;
    DWORD m_bUseArea : 1;
    FLOAT m_fAreaWidth;
    FLOAT m_fAreaDepth;
    // The wave the point serves.
    AKvDZoneWave* m_pWave;
    // Centre of the rectangle: where the point was placed.
    FVector m_vAreaCenter;

    AKvDZonePoint() {}
    ~AKvDZonePoint() override { ConditionalDestroy(); }
    void Spawned() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    // A wave that no longer lists the point is let go.
    void CheckForErrors() override;
    FVector FindRandomPointInArea() override { return Location; }
    FVector FindSpawningPoint(FRotator* Rotation, INT* GroupID, INT* Stance) override;
    UBOOL IsPointInZone(FVector Point) override;
    FVector FindClosestPointTo(FVector Point) override;
    // The base spawn; the terrorist also counts for the point's wave.
    AKvTerrorist* SpawnATerrorist(INT Index) override;
};

// A set of fixed spots: at mission start each terrorist gets one of its own,
// the flagged ones first.
class AKvDZoneRandomPoints : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneRandomPoints, AKvDeploymentZone, 0, KvEngine)
public:
    DWORD m_bSelectAllNodes : 1;
    // Set only while FirstInit runs.
    DWORD m_bInFirstInit : 1;
    TArrayNoInit<AKvDZoneRandomPointNode*> m_aNodes;
    // FirstInit's work lists: the nodes flagged to be used first, the rest.
    TArrayNoInit<AKvDZoneRandomPointNode*> m_aFirstNodes;
    TArrayNoInit<AKvDZoneRandomPointNode*> m_aOtherNodes;

    AKvDZoneRandomPoints() {}
    ~AKvDZoneRandomPoints() override { ConditionalDestroy(); }
    void Destroy() override;
    // Placed in the editor: one node beside it.
    void Spawned() override;
    void PostScriptDestroyed() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override {}
    // At most one terrorist a node.
    INT GetNbOfTerroristToSpawn() override;
    void FirstInit() override;
    FVector FindRandomPointInArea() override;
    FVector FindSpawningPoint(FRotator* Rotation, INT* GroupID, INT* Stance) override;
    UBOOL IsPointInZone(FVector) override { return 0; }
    FVector FindClosestPointTo(FVector Point) override;
    void DeleteANode(AKvDZoneRandomPointNode* Node);
};

// A zone that keeps terrorists coming during play through its spawning
// points; its starting points answer the area questions.
class AKvDZoneWave : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneWave, AKvDeploymentZone, 0, KvEngine)
public:
    // Added to the wave's size at difficulty 2 and 3.
    INT m_iExtraVeteran;
    INT m_iExtraElite;
    INT m_iNbSpawned;
    INT m_iNbToSpawn;
    // A batch comes when at most this many of the wave's terrorists count.
    INT m_iSpawnThreshold;
    TArrayNoInit<AKvDZonePoint*> m_aSpawningPoints;
    TArrayNoInit<AKvDZonePoint*> m_aStartingPoints;
    INT m_iMinBatch;
    INT m_iMaxBatch;
    INT m_iMinThreshold;
    INT m_iMaxThreshold;

    AKvDZoneWave() {}
    ~AKvDZoneWave() override { ConditionalDestroy(); }
    void Destroy() override;
    // Until the wave is complete: drops the terrorists that no longer count
    // (dead or kneeling) and spawns a batch whenever few enough are left;
    // then the base zone's tick.
    UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType) override;
    // The base drawing, the spawning and starting points' icons and, when
    // selected, a line to each point.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override {}
    // The wave spawns nobody at mission start.
    INT GetNbOfTerroristToSpawn() override { return 0; }
    // The base's, then the wave's size and first threshold (also when the
    // zone is not available in the game type).
    void FirstInit() override;
    // A random starting point; the zero vector with none.
    FVector FindRandomPointInArea() override;
    // A random spawning point, with its rotation; the zero vector with none.
    FVector FindSpawningPoint(FRotator* Rotation, INT* GroupID, INT* Stance) override;
    UBOOL IsPointInZone(FVector) override { return 0; }
    // The starting point nearest Point; the zero vector with none.
    FVector FindClosestPointTo(FVector Point) override;
    // One terrorist through a spawning point (those with a free action spot
    // first), sent to attack from an action spot; null when none spawned.
    AKvTerrorist* SpawnATerrorist(INT Index) override;
    // Point is one of the wave's spawning or starting points.
    UBOOL IsPointInWave(const AKvDZonePoint* Point) const;
};

class AKvDZonePathNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDZonePathNode, AActor, 0, KvEngine)
public:
    FLOAT m_fRadius;
    // The owner.
    AKvDZonePath* m_pPath;

    AKvDZonePathNode() {}
    ~AKvDZonePathNode() override { ConditionalDestroy(); }
    void PostScriptDestroyed() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override;
};

class AKvDZoneRandomPointNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDZoneRandomPointNode, AActor, 0, KvEngine)
public:
    BYTE m_eStance;
    INT m_iGroupID;
    // Used before the other nodes at mission start.
    DWORD m_bSpawnFirst : 1;
    // The owner.
    AKvDZoneRandomPoints* m_pZone;

    AKvDZoneRandomPointNode() {}
    ~AKvDZoneRandomPointNode() override { ConditionalDestroy(); }
    void PostScriptDestroyed() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override;
};
