// UKvTerroristMgr: the mission's terrorist manager. At mission start it
// gathers the deployment zones that guard hostages and sets the live kill
// chart back to the correct one; later it tells script which of those
// zones a hostage should be taken to.
#pragma once

#include "world/XnEngineClasses.h"

class AKvDeploymentZone;

class UKvTerroristMgr : public UKvAbstractTerroristMgr
{
    DECLARE_ENGINE_CLASS(UKvTerroristMgr, UKvAbstractTerroristMgr, 0, KvEngine)
public:
    // Numbers the terrorists' backup calls.
    INT m_iBackupCallCount;
    // The level's zones that spawn terrorists and hold hostages (Init
    // appends; the list is never emptied by it).
    TArrayNoInit<AKvDeploymentZone*> m_aHostageZones;

    UKvTerroristMgr() {}
    ~UKvTerroristMgr() override { ConditionalDestroy(); }
    void Destroy() override;

    // Lists the static zones of Actor's level that may spawn terrorists and
    // have hostage controllers; copies the correct kill chart over the live
    // one.
    void Init(AActor* Actor);
    // Of the listed zones with a live terrorist inside, the one nearest
    // Pawn; else a terrorist's own spawning zone; else null.
    AKvDeploymentZone* FindNearestZoneForHostage(APawn* Pawn);

    DECLARE_FUNCTION(execInit)
    DECLARE_FUNCTION(execFindNearestZoneForHostage)
};
