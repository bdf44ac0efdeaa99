// Deployment zones: the areas terrorists and hostages are spawned in, their
// shapes and waves, and the nodes of the path and random-point shapes.
// The base zone spawns terrorists from character templates, places and
// equips them, keeps the list of those that still count and answers
// script's questions about it and about its hostages. The shapes' own
// geometry is not built yet: the base answers its Location as the random
// point and the closest point, and a point within CollisionRadius
// (horizontally) as inside.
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
    FLOAT m_fRadius;
    AKvDZoneCircle() {}
};

class AKvDZonePath : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZonePath, AKvDeploymentZone, 0, KvEngine)
public:
    DWORD m_bClosedPath : 1;
    DWORD m_bSelectAllNodes : 1;
    // Terrorists after the first spawn beside the first one.
    DWORD m_bSpawnNearFirst : 1;
    AKvDZonePath() {}
};

class AKvDZonePoint : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZonePoint, AKvDeploymentZone, 0, KvEngine)
public:
    AKvDZonePoint() {}
};

class AKvDZoneRandomPoints : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneRandomPoints, AKvDeploymentZone, 0, KvEngine)
public:
    AKvDZoneRandomPoints() {}
};

class AKvDZoneRectangle : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneRectangle, AKvDeploymentZone, 0, KvEngine)
public:
    // Sizes along world X and Y, centred on Location.
    FLOAT m_fWidth;
    FLOAT m_fDepth;
    AKvDZoneRectangle() {}
};

class AKvDZoneWave : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneWave, AKvDeploymentZone, 0, KvEngine)
public:
    AKvDZoneWave() {}
};

class AKvDZonePathNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDZonePathNode, AActor, 0, KvEngine)
public:
    AKvDZonePathNode() {}
};

class AKvDZoneRandomPointNode : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDZoneRandomPointNode, AActor, 0, KvEngine)
public:
    AKvDZoneRandomPointNode() {}
};
