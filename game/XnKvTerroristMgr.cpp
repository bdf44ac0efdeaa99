/*
 * Collects the level's hostage zones once and answers nearest-zone queries from that list. Init
 * walks the static actors to fill m_aHostageZones, and FindNearestZoneForHostage searches only
 * that list, so before Init it can offer no more than a terrorist's own zone. The exec functions
 * unpack script arguments and forward to these two methods.
 */
#include "game/XnKvTerroristMgr.h"

#include "game/XnKvNatives.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/pawns/XnKvCharts.h"
#include "game/pawns/XnKvPawn.h"
#include "world/XnLevel.h"

IMPLEMENT_CLASS(UKvTerroristMgr)

XN_GAME_NATIVE(UKvTerroristMgr, Init)
XN_GAME_NATIVE(UKvTerroristMgr, FindNearestZoneForHostage)

void UKvTerroristMgr::Destroy()
{
    m_aHostageZones.Empty();
    UKvAbstractTerroristMgr::Destroy();
}

void UKvTerroristMgr::Init(AActor* Actor)
{
    // The level's static actors come before its first dynamic one.
    ULevel* Level = Actor ? Actor->XLevel : nullptr;
    if (Level)
    {
        // Clamped to the actor count, so an iFirstDynamicActor beyond the list cannot push the
        // loop past its end.
        const INT End = Level->iFirstDynamicActor < Level->Actors.Num() ? Level->iFirstDynamicActor : Level->Actors.Num();
        for (INT i = 0; i < End; i++)
        {
            AKvDeploymentZone* Zone = Cast<AKvDeploymentZone>(Level->Actors(i));
            if (Zone && Zone->m_iMaxTerrorist != 0 && Zone->m_aHostageAI.Num())
                m_aHostageZones.AddItem(Zone);
        }
    }
    appMemcpy(KvCharts::m_stKillChart, m_stCorrectKillChart, sizeof(KvCharts::m_stKillChart));
}

AKvDeploymentZone* UKvTerroristMgr::FindNearestZoneForHostage(APawn* Pawn)
{
    if (!Pawn)
        return nullptr;
    AKvDeploymentZone* Best = nullptr;
    FLOAT BestDist = 0.0f;
    for (AKvDeploymentZone* Zone : m_aHostageZones)
    {
        if (!Zone || !Zone->HaveTerrorist())
            continue;
        const FLOAT Dist = (Zone->Location - Pawn->Location).SizeSquared();
        // The first zone that passes is taken whatever its distance; after that the strict
        // comparison keeps the earlier-listed zone on a tie. Squared distances sort as real ones
        // do.
        if (!Best || Dist < BestDist)
        {
            Best = Zone;
            BestDist = Dist;
        }
    }
    if (Best)
        return Best;
    // Only a terrorist knows the zone it came from.
    const AKvTerrorist* Terrorist = Cast<AKvTerrorist>(Pawn);
    return Terrorist ? Terrorist->m_DZone : nullptr;
}

void UKvTerroristMgr::execInit(FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Actor);
    P_FINISH;
    Init(Actor);
}

void UKvTerroristMgr::execFindNearestZoneForHostage(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(APawn, Pawn);
    P_FINISH;
    *(AKvDeploymentZone**)Result = FindNearestZoneForHostage(Pawn);
}
