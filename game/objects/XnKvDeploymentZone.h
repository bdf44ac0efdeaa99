// Deployment zones: the areas terrorists and hostages are spawned in, their
// shapes and waves, and the nodes of the path and random-point shapes.
// Records only until the zones' code lands (the backup groups and the room
// test the terrorists' backup calls use).
#pragma once

#include "world/XnActor.h"

class AKvDeploymentZone : public AActor
{
    DECLARE_ENGINE_CLASS(AKvDeploymentZone, AActor, 0, KvEngine)
public:
    // The groups a terrorist of group 0 from this zone may call for backup.
    TArrayNoInit<INT> m_aiBackupGroups;
    AKvDeploymentZone() {}
    ~AKvDeploymentZone() override { ConditionalDestroy(); }

    // Whether a terrorist fits at Location (which may move to the spot
    // found).
    UBOOL HavePlaceForPawnAt(FVector& Location);
};

class AKvDZoneCircle : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZoneCircle, AKvDeploymentZone, 0, KvEngine)
public:
    AKvDZoneCircle() {}
};

class AKvDZonePath : public AKvDeploymentZone
{
    DECLARE_ENGINE_CLASS(AKvDZonePath, AKvDeploymentZone, 0, KvEngine)
public:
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
